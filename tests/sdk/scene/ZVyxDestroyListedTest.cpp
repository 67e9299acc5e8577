// Destroying what a scene or an object lists: the lists afterwards read as if they had never held
// it, and walks of them touch nothing freed (run under ASan).
#include "sdk/scene/ZVyxDeformer.h"
#include "sdk/scene/ZVyxMaterial.h"
#include "sdk/scene/ZVyxMesh.h"
#include "sdk/scene/ZVyxNode.h"
#include "sdk/scene/ZVyxPose.h"
#include "sdk/scene/ZVyxScene.h"
#include "sdk/scene/ZVyxSceneRoot.h"
#include "sdk/scene/ZVyxShape.h"
#include "sdk/scene/ZVyxTexture.h"
#include "sdk/scene/ZVyxVideo.h"
#include "tests/support/CharacterClasses.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace vyxplugins_200602;

namespace
{
using ZVyxDestroyListedTest = vyxtest::CharacterSceneFixture;

// What a scene shows of its lists: the counts of every kind and the names of its takes.
struct SceneListing
{
    std::vector<int> counts;
    std::vector<std::string> takes;
    bool operator==(const SceneListing&) const = default;
};

SceneListing ListScene(ZVyxScene& scene)
{
    ZVyxSceneRoot* root = scene.GetSceneRoot();
    SceneListing listing;
    listing.counts = {root->GetNodeCount(),      root->GetMaterialCount(),    root->GetTextureCount(),
                      root->GetVideoCount(),     root->GetGenericNodeCount(), root->GetListedObjectCount(),
                      scene.GetDeformerCount(0), scene.GetConstraintCount(),  scene.GetCharacterCount(),
                      scene.GetPoseCount()};
    ZStringArray names;
    scene.FillTakeNameArray(names);
    for (const ZString* name : names)
        listing.takes.push_back(name->Buffer());
    ZStringArrayDeleteAll(names);
    return listing;
}

// The first node under the scene's root uses the object as a source, which enters it in the scene.
bool ConnectToFirstNode(ZVyxScene& scene, ZVyxObject* object)
{
    ZVyxNode* node = scene.GetRootNode()->GetChild(0);
    return node && node->GetPropertyHandler()->ConnectSrc(object->GetPropertyHandler());
}

// The material and texture slots of the layers of the first node's geometry, by address only.
std::vector<const void*> FirstNodeLayerSlots(ZVyxScene& scene)
{
    std::vector<const void*> slots;
    const ZVyxGeometry* geometry = GetGeometryOf(scene.GetRootNode()->GetChild(0));
    for (int l = 0; geometry && l < geometry->GetLayerCount(); ++l)
    {
        const ZVyxLayer* layer = geometry->GetLayer(l);
        if (const ZVyxLayerElementMaterial* materials = layer->GetMaterials())
            for (const ZVyxMaterial* material : materials->GetDirectArray())
                slots.push_back(material);
        if (const ZVyxLayerElementTexture* textures = layer->GetTextures())
            for (const ZVyxTexture* texture : textures->GetDirectArray())
                slots.push_back(texture);
    }
    return slots;
}

// The destroy calls that rows of one kind share.
bool DestroyMaterial(ZVyxSdkManager& m, ZVyxObject* o) { return m.DestroyMaterial(static_cast<ZVyxMaterial*>(o)); }
bool DestroyTexture(ZVyxSdkManager& m, ZVyxObject* o) { return m.DestroyTexture(static_cast<ZVyxTexture*>(o)); }
bool DestroyObject(ZVyxSdkManager& m, ZVyxObject* o) { return m.DestroyObject(o); }

// Each kind a scene lists, entered the ways a program or a reader enters it, then destroyed
// through the manager while the scene still lists it.
TEST_F(ZVyxDestroyListedTest, DestroyingAListedObjectTakesItOutOfTheScene)
{
    struct Row
    {
        const char* kind;
        const char* name; // full name, looked up by name afterwards when the kind has lookups
        ZVyxObject* (*enter)(ZVyxSdkManager&, ZVyxScene&);
        bool (*destroy)(ZVyxSdkManager&, ZVyxObject*);
    };
    const Row rows[] = {
        {"material listed by a reader", "Material::Red",
         [](ZVyxSdkManager& m, ZVyxScene& s) -> ZVyxObject*
         {
             ZVyxMaterial* material = m.CreateMaterial("Red");
             s.GetSceneRoot()->AddMaterial(material);
             return material;
         },
         DestroyMaterial},
        {"material used twice", "Material::Red",
         [](ZVyxSdkManager& m, ZVyxScene& s) -> ZVyxObject*
         {
             ZVyxMaterial* material = m.CreateMaterial("Red");
             EXPECT_TRUE(ConnectToFirstNode(s, material));
             s.GetSceneRoot()->AddMaterial(material);
             return material;
         },
         DestroyMaterial},
        {"material of a mesh layer", "Material::Red",
         [](ZVyxSdkManager& m, ZVyxScene& s) -> ZVyxObject*
         {
             ZVyxMaterial* material = m.CreateMaterial("Red");
             ZVyxMesh* mesh = m.CreateMesh();
             s.GetRootNode()->GetChild(0)->SetNodeAttribute(mesh);
             EXPECT_GE(mesh->AddMaterial(material, 0), 0);
             return material;
         },
         DestroyMaterial},
        {"texture of a mesh layer in two scenes", "Texture::Wood",
         [](ZVyxSdkManager& m, ZVyxScene& s) -> ZVyxObject*
         {
             ZVyxTexture* texture = m.CreateTexture("Wood");
             ZVyxMesh* mesh = m.CreateMesh();
             s.GetRootNode()->GetChild(0)->SetNodeAttribute(mesh);
             EXPECT_GE(mesh->AddTexture(texture, 0), 0);
             ZVyxScene* other = m.CreateScene();
             EXPECT_TRUE(other->GetRootNode()->AddChild(m.CreateNode("Other")));
             EXPECT_TRUE(ConnectToFirstNode(*other, texture));
             return texture;
         },
         DestroyTexture},
        {"texture used by a node", "Texture::Wood",
         [](ZVyxSdkManager& m, ZVyxScene& s) -> ZVyxObject*
         {
             ZVyxTexture* texture = m.CreateTexture("Wood");
             EXPECT_TRUE(ConnectToFirstNode(s, texture));
             return texture;
         },
         DestroyTexture},
        {"video listed by a reader", "Video::Clip",
         [](ZVyxSdkManager& m, ZVyxScene& s) -> ZVyxObject*
         {
             ZVyxVideo* video = m.CreateVideo("Clip");
             s.GetSceneRoot()->AddVideo(video);
             s.GetSceneRoot()->AddVideo(video);
             return video;
         },
         [](ZVyxSdkManager& m, ZVyxObject* o) { return m.DestroyVideo(static_cast<ZVyxVideo*>(o)); }},
        {"generic node", "Rig",
         [](ZVyxSdkManager& m, ZVyxScene& s) -> ZVyxObject*
         {
             ZVyxGenericNode* generic = m.CreateGenericNode("Rig");
             EXPECT_TRUE(s.AddGenericNode(generic));
             return generic;
         },
         [](ZVyxSdkManager& m, ZVyxObject* o)
         { return m.DestroyGenericNode(static_cast<ZVyxGenericNode*>(o)); }},
        {"deformer", "Deformer::Skin",
         [](ZVyxSdkManager& m, ZVyxScene& s) -> ZVyxObject*
         {
             ZVyxDeformer* deformer = m.CreateDeformer("Skin", "Skin");
             EXPECT_TRUE(s.AddDeformer(deformer));
             return deformer;
         },
         DestroyObject},
        {"constraint", "Constraint::Aim",
         [](ZVyxSdkManager& m, ZVyxScene& s) -> ZVyxObject*
         {
             ZVyxObject* aim = m.CreateConstraint("Aim", eConstraintAim);
             EXPECT_TRUE(s.AddConstraint(aim));
             return aim;
         },
         DestroyObject},
        {"character", "Constraint::Hero",
         [](ZVyxSdkManager&, ZVyxScene& s) -> ZVyxObject*
         { return s.GetCharacter(s.CreateCharacter("Hero")); },
         DestroyObject},
        {"pose", "Pose::Bind",
         [](ZVyxSdkManager& m, ZVyxScene& s) -> ZVyxObject*
         {
             ZVyxPose* pose = m.CreatePose("Bind", true);
             s.AddPose(pose);
             return pose;
         },
         [](ZVyxSdkManager& m, ZVyxObject* o) { return m.DestroyPose(static_cast<ZVyxPose*>(o)); }},
        {"node", "Model::Leg",
         [](ZVyxSdkManager& m, ZVyxScene& s) -> ZVyxObject*
         {
             ZVyxNode* leg = m.CreateNode("Leg");
             EXPECT_TRUE(s.GetRootNode()->GetChild(0)->AddChild(leg));
             return leg;
         },
         [](ZVyxSdkManager& m, ZVyxObject* o) { return m.DestroyNode(static_cast<ZVyxNode*>(o), true); }},
    };
    // A generic node asks for a name among every registry.
    ZVyxGenericNode* probe = mManager->CreateGenericNode("Probe");
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.kind);
        ZVyxScene* scene = mManager->CreateScene();
        ASSERT_NE(scene, nullptr);
        ASSERT_TRUE(scene->GetRootNode()->AddChild(mManager->CreateNode("Body")));
        ZVyxSceneRoot* root = scene->GetSceneRoot();
        const SceneListing before = ListScene(*scene);

        ZVyxObject* object = row.enter(*mManager, *scene);
        ASSERT_NE(object, nullptr);
        ASSERT_NE(ListScene(*scene), before) << "the scene does not list it";
        std::vector<const void*> slots = FirstNodeLayerSlots(*scene);
        ASSERT_TRUE(row.destroy(*mManager, object));

        // Its layer slots are empty, the others where they were.
        for (const void*& slot : slots)
            if (slot == object) slot = nullptr;
        EXPECT_EQ(FirstNodeLayerSlots(*scene), slots);

        // Every list reads as before; walks that visit every listed object (takes, names, lookups)
        // meet nothing freed.
        EXPECT_EQ(ListScene(*scene), before);
        EXPECT_FALSE(root->IsNameInUse(probe, row.name));
        EXPECT_EQ(root->FindMaterial(row.name), nullptr);
        EXPECT_EQ(root->FindTexture(row.name), nullptr);
        EXPECT_EQ(root->FindVideo(row.name), nullptr);
        EXPECT_EQ(root->FindGenericNode(row.name), nullptr);
        EXPECT_EQ(scene->FindDeformer(row.name), nullptr);
        EXPECT_TRUE(scene->CreateTake("After"));
        EXPECT_TRUE(scene->SetCurrentTake("After"));
        scene->ConnectLayerMaterialsToNodes();
        scene->ConnectLayerTexturesToNodes();
        scene->CreateVideosForFiles();
        std::vector<std::string> takes = before.takes;
        takes.push_back("After");
        EXPECT_EQ(ListScene(*scene).takes, takes);
        // Any other scene the row made is walked too, then goes.
        while (mManager->GetSceneCount() > 1)
        {
            ZVyxScene* other = mManager->GetScene(mManager->GetSceneCount() - 1);
            EXPECT_TRUE(other->CreateTake("After"));
            other->ConnectLayerTexturesToNodes();
            ListScene(*other);
            ASSERT_TRUE(mManager->DestroyScene(other, true));
        }
        ASSERT_TRUE(mManager->DestroyScene(scene, true));
    }
}

// The material and texture slots of every layer of the geometry and of its shapes.
std::vector<const void*> LayerSlots(ZVyxGeometry& geometry)
{
    std::vector<const void*> slots;
    const auto add = [&slots](const ZVyxLayerContainer& layers)
    {
        for (int l = 0; l < layers.GetLayerCount(); ++l)
        {
            const ZVyxLayer* layer = layers.GetLayer(l);
            if (const ZVyxLayerElementMaterial* materials = layer->GetMaterials())
                for (const ZVyxMaterial* material : materials->GetDirectArray()) slots.push_back(material);
            if (const ZVyxLayerElementTexture* textures = layer->GetTextures())
                for (const ZVyxTexture* texture : textures->GetDirectArray()) slots.push_back(texture);
        }
    };
    add(geometry);
    for (int s = 0; s < geometry.GetShapeCount(); ++s) add(*geometry.GetShape(s));
    return slots;
}

// A material or texture that a layer holds where no scene counts it (its geometry in no scene, a
// layer filled directly or by index, a shape's layer) leaves the layer when destroyed: the
// geometry put in a scene afterwards, and the scene's walks, meet nothing freed (under ASan).
TEST_F(ZVyxDestroyListedTest, DestroyingWhatALayerHoldsEmptiesTheSlotInOrOutOfAScene)
{
    struct Row
    {
        const char* kind;
        bool inScene; // the mesh is the first node's before the object is destroyed
        // Places the object to destroy, and another material beside it, in the mesh's layers.
        ZVyxObject* (*place)(ZVyxSdkManager&, ZVyxMesh&);
    };
    const Row rows[] = {
        {"material of a mesh in no scene", false,
         [](ZVyxSdkManager& m, ZVyxMesh& mesh) -> ZVyxObject*
         {
             ZVyxMaterial* red = m.CreateMaterial("Red");
             EXPECT_GE(mesh.AddMaterial(red, 0), 0);
             return red;
         }},
        {"texture of a mesh in no scene", false,
         [](ZVyxSdkManager& m, ZVyxMesh& mesh) -> ZVyxObject*
         {
             ZVyxTexture* wood = m.CreateTexture("Wood");
             EXPECT_GE(mesh.AddTexture(wood, 0), 0);
             return wood;
         }},
        {"texture put straight into the layer of a mesh in a scene", true,
         [](ZVyxSdkManager& m, ZVyxMesh& mesh) -> ZVyxObject*
         {
             EXPECT_GE(mesh.AddTexture(m.CreateTexture("Stone"), 0), 0);
             ZVyxTexture* wood = m.CreateTexture("Wood");
             mesh.GetLayer(0)->GetTextures()->GetDirectArray().Add(wood);
             return wood;
         }},
        {"material referred to by index only", false,
         [](ZVyxSdkManager& m, ZVyxMesh& mesh) -> ZVyxObject*
         {
             ZVyxMaterial* red = m.CreateMaterial("Red");
             EXPECT_GE(mesh.AddMaterial(red, 0), 0);
             mesh.GetLayer(0)->GetMaterials()->SetReferenceMode(eINDEX);
             return red;
         }},
        {"material of a shape of a mesh in a scene", true,
         [](ZVyxSdkManager& m, ZVyxMesh& mesh) -> ZVyxObject*
         {
             ZVyxShape* shape = m.CreateShape();
             ZVyxMaterial* red = m.CreateMaterial("Red");
             EXPECT_GE(shape->AddMaterial(red, 0), 0);
             EXPECT_GE(mesh.AddShape(shape, "Smile"), 0);
             return red;
         }},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.kind);
        ZVyxScene* scene = mManager->CreateScene();
        ASSERT_NE(scene, nullptr);
        ZVyxNode* body = mManager->CreateNode("Body");
        ASSERT_TRUE(scene->GetRootNode()->AddChild(body));
        ZVyxMesh* mesh = mManager->CreateMesh();
        ASSERT_NE(mesh, nullptr);
        if (row.inScene) body->SetNodeAttribute(mesh);
        ASSERT_GE(mesh->AddMaterial(mManager->CreateMaterial("Kept"), 0), 0);
        ZVyxObject* object = row.place(*mManager, *mesh);
        ASSERT_NE(object, nullptr);
        std::vector<const void*> slots = LayerSlots(*mesh);
        ASSERT_NE(std::find(slots.begin(), slots.end(), object), slots.end());
        const bool isTexture = dynamic_cast<ZVyxTexture*>(object) != nullptr;
        ASSERT_TRUE(isTexture ? mManager->DestroyTexture(static_cast<ZVyxTexture*>(object))
                              : mManager->DestroyMaterial(static_cast<ZVyxMaterial*>(object)));

        for (const void*& slot : slots)
            if (slot == object) slot = nullptr;
        EXPECT_EQ(LayerSlots(*mesh), slots);
        if (!row.inScene) body->SetNodeAttribute(mesh);
        ZVyxSceneRoot* root = scene->GetSceneRoot();
        EXPECT_EQ(root->FindMaterial("Material::Red"), nullptr);
        EXPECT_EQ(root->FindTexture("Texture::Wood"), nullptr);
        ListScene(*scene);
        scene->ConnectLayerMaterialsToNodes();
        scene->ConnectLayerTexturesToNodes();
        ASSERT_TRUE(mManager->DestroyScene(scene, true));
    }
}

// A property given again to the object that lists it stays listed once, and goes once with the
// object (a double destruction shows under ASan): properties made at run time, made on first use,
// bound at construction, an object list, one taken out and given back. One another object owns is
// not listed: both objects would destroy it.
TEST_F(ZVyxDestroyListedTest, APropertyAddedAgainIsListedAndDestroyedOnce)
{
    using vyxplugins_200602_ZBaselib::ePropertyTypeDouble;
    struct Row
    {
        const char* kind;
        ZVyxObject* (*make)(ZVyxSdkManager&);
        ZProperty* (*property)(ZVyxSdkManager&, ZObject*);
        bool takenOutFirst;
        int listed; // times the object lists it afterwards
    };
    const auto makeNode = [](ZVyxSdkManager& m) -> ZVyxObject* { return m.CreateNode("Arm"); };
    const auto makeUser = [](ZVyxSdkManager&, ZObject* h)
    { return h->CreateProperty("Extra", ePropertyTypeDouble, nullptr, false, true, nullptr, false); };
    const Row rows[] = {
        {"user property of a node", makeNode, makeUser, false, 1},
        {"node property made on first use", makeNode,
         [](ZVyxSdkManager&, ZObject* h) { return h->FindProperty("Lcl Rotation"); }, false, 1},
        {"material colour bound at construction",
         [](ZVyxSdkManager& m) -> ZVyxObject* { return m.CreateMaterial("Red"); },
         [](ZVyxSdkManager&, ZObject* h) { return h->FindProperty("Diffuse"); }, false, 1},
        {"texture's video list", [](ZVyxSdkManager& m) -> ZVyxObject* { return m.CreateTexture("Wood"); },
         [](ZVyxSdkManager&, ZObject* h) { return h->FindProperty("VideoProperty"); }, false, 1},
        {"user property taken out and given back", makeNode, makeUser, true, 1},
        {"user property of another node", makeNode,
         [](ZVyxSdkManager& m, ZObject*)
         {
             return m.CreateNode("Leg")->GetPropertyHandler()->CreateProperty(
                 "Extra", ePropertyTypeDouble, nullptr, false, true, nullptr, false);
         },
         false, 0},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.kind);
        ZVyxObject* object = row.make(*mManager);
        ASSERT_NE(object, nullptr);
        ZObject* handler = object->GetPropertyHandler();
        ZProperty* property = row.property(*mManager, handler);
        ASSERT_NE(property, nullptr);
        if (row.takenOutFirst)
        {
            ASSERT_TRUE(handler->RemoveProperty(handler->IndexOfProperty(property)));
            EXPECT_EQ(handler->IndexOfProperty(property), -1);
            EXPECT_EQ(handler->AddProperty(property), -1);
        }
        const int count = handler->GetPropertyCount();
        const int at = handler->IndexOfProperty(property);
        EXPECT_EQ(at >= 0, row.listed == 1);
        for (int again = 0; again < 2; ++again)
            EXPECT_EQ(handler->AddProperty(property), -1);
        EXPECT_EQ(handler->GetPropertyCount(), count);
        EXPECT_EQ(handler->IndexOfProperty(property), at);
        int listed = 0;
        for (int i = 0; i < handler->GetPropertyCount(); ++i)
            listed += handler->GetProperty(i) == property;
        EXPECT_EQ(listed, row.listed);
        // The object goes first, then whatever else the row made.
        if (object->GetObjectType() == eVyxObjectNode)
        {
            EXPECT_TRUE(mManager->DestroyNode(static_cast<ZVyxNode*>(object), true));
        }
        mManager->DestroyAllObjects();
    }
}
} // namespace

// The camera switcher's node destroyed through the manager, alone or under a parent: the scene
// lets go of it, takes and lists still work, and Clear gives it a new switcher.
TEST_F(ZVyxDestroyListedTest, DestroyingTheSwitcherNodeLeavesTheSceneWithoutIt)
{
    for (const bool underParent : {false, true})
    {
        SCOPED_TRACE(underParent ? "under a parent" : "alone");
        ZVyxScene* scene = mManager->CreateScene();
        ZVyxNode* switcher = scene->GetCameraSwitcherNode();
        ASSERT_NE(switcher, nullptr);
        ZVyxNode* parent = nullptr;
        if (underParent)
        {
            parent = mManager->CreateNode("Holder");
            parent->AddChild(switcher);
        }
        const int nodes = mManager->GetNodeCount();
        EXPECT_TRUE(mManager->DestroyNode(underParent ? parent : switcher, true));
        EXPECT_EQ(mManager->GetNodeCount(), nodes - (underParent ? 2 : 1));
        EXPECT_EQ(scene->GetCameraSwitcherNode(), nullptr);
        EXPECT_TRUE(scene->CreateTake("After"));
        EXPECT_EQ(ListScene(*scene).takes, (std::vector<std::string>{"Default", "After"}));
        scene->Clear();
        ZVyxNode* made = scene->GetCameraSwitcherNode();
        ASSERT_NE(made, nullptr);
        ASSERT_NE(made->GetCameraSwitcher(), nullptr);
        EXPECT_EQ(made->GetCameraSwitcher()->GetDefaultCameraIndex(), 1);
        EXPECT_TRUE(mManager->DestroyScene(scene, true));
    }
}

// A scene root made on its own, in no scene, registers what its nodes connect; the manager takes
// what it destroys out of it as out of a scene's root (a lookup would otherwise meet it freed).
TEST_F(ZVyxDestroyListedTest, DestroyedObjectsLeaveARootMadeOnItsOwn)
{
    ZVyxSceneRoot root(mManager);
    ZVyxNode* node = mManager->CreateNode("User");
    ASSERT_TRUE(root.GetRootNode()->AddChild(node));
    ZVyxTexture* wood = mManager->CreateTexture("Wood");
    ZVyxMaterial* red = mManager->CreateMaterial("Red");
    ZVyxMaterial* kept = mManager->CreateMaterial("Kept");
    ASSERT_TRUE(node->GetPropertyHandler()->ConnectSrc(wood->GetPropertyHandler()));
    ASSERT_TRUE(node->GetPropertyHandler()->ConnectSrc(red->GetPropertyHandler()));
    ASSERT_TRUE(node->GetPropertyHandler()->ConnectSrc(kept->GetPropertyHandler()));
    ASSERT_EQ(root.GetTextureCount(), 1);
    ASSERT_EQ(root.GetMaterialCount(), 2);

    ASSERT_TRUE(mManager->DestroyTexture(wood));
    ASSERT_TRUE(mManager->DestroyMaterial(red));
    EXPECT_EQ(root.GetTextureCount(), 0);
    EXPECT_EQ(root.GetMaterialCount(), 1);
    EXPECT_EQ(root.FindTexture("Texture::Wood"), nullptr);
    EXPECT_EQ(root.FindMaterial("Material::Red"), nullptr);
    EXPECT_EQ(root.FindMaterial("Material::Kept"), kept);
}
