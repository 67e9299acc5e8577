/*
 * Tests the layers of a mesh: the element slots, the materials and textures put into them, normals
 * and control points, and how a geometry's materials and textures are registered with a scene
 * root. The objects come from the fixture's mManager, are changed through the mesh or the layer,
 * and are read back through counts, positions and names. An add answers the object's position in
 * its layer, or -1 when it is refused. Registration follows the mesh's scene root, which is set
 * directly or reaches the mesh through the node tree.
 */
#include "tests/support/SceneFixture.h"
#include "sdk/scene/ZVyxMaterial.h"
#include "sdk/scene/ZVyxMesh.h"
#include "sdk/scene/ZVyxNode.h"
#include "sdk/scene/ZVyxSceneRoot.h"
#include "sdk/scene/ZVyxTexture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace vyxplugins_200602;

namespace
{
class ZVyxLayerTest : public vyxtest::SceneFixture
{
protected:
    // The roots are built on mManager, so they are deleted before the base fixture does its own
    // tear down.
    void TearDown() override
    {
        for (ZVyxSceneRoot* root : mRoots) delete root;
        SceneFixture::TearDown();
    }
    // The fixture keeps ownership of the root and deletes it in TearDown, so a test must not
    // delete it.
    ZVyxSceneRoot* CreateRoot()
    {
        mRoots.push_back(new ZVyxSceneRoot(mManager));
        return mRoots.back();
    }
    // A node whose property object has the objects connected as sources.
    ZVyxNode* NodeConnectedTo(std::initializer_list<ZVyxTakeNodeContainer*> objects)
    {
        ZVyxNode* node = mManager->CreateNode("Holder");
        for (ZVyxTakeNodeContainer* object : objects)
            EXPECT_TRUE(node->GetPropertyHandler()->ConnectSrc(object->GetPropertyHandler()));
        // A failed connection is reported but the node is still returned, because gtest's ASSERT
        // macros cannot be used in a function that returns a value.
        return node;
    }
    std::vector<ZVyxSceneRoot*> mRoots;
};
} // namespace

TEST_F(ZVyxLayerTest, ElementSlotsAndCopies)
{
    ZVyxLayer layer;
    // A new layer has no element in slots 0 to 7.
    for (int type = 0; type <= 7; ++type) EXPECT_EQ(layer.GetElement(type), nullptr) << type;
    // The setter hands back the element with its own type, so the test can go on using it without
    // a cast.
    ZVyxLayerElementTexture* textures = layer.SetTextures(new ZVyxLayerElementTexture);
    EXPECT_EQ(textures->GetReferenceMode(), eINDEX_TO_DIRECT);
    EXPECT_EQ(textures->GetBlendMode(), 0);
    EXPECT_EQ(textures->GetAlpha(), 1.0);
    // Values away from the defaults 0 and 1.0 checked above, so a copy that merely made a new
    // element would be noticed.
    textures->SetBlendMode(2);
    textures->SetAlpha(0.5);
    textures->SetName("wood");
    textures->GetIndexArray().Add(7);
    ZVyxLayerElementUV* uvs = layer.SetUVs(new ZVyxLayerElementUV);
    uvs->SetMappingMode(eBY_POLYGON_VERTEX);
    uvs->GetDirectArray().Add(ZgeVector2(0.25, 0.75));
    EXPECT_EQ(uvs->GetReferenceMode(), eDIRECT);
    EXPECT_EQ(layer.GetElement(eTEXTURE), textures);
    EXPECT_EQ(layer.GetElement(eUV), uvs);

    ZVyxLayer copy;
    // The source has no normals, so the assignment must also empty slots that are filled only in
    // the target.
    copy.SetNormals(new ZVyxLayerElementNormal);
    copy = layer;
    EXPECT_EQ(copy.GetNormals(), nullptr) << "the old elements go";
    ASSERT_NE(copy.GetTextures(), nullptr);
    // A different pointer with equal contents: the copy has elements of its own.
    EXPECT_NE(copy.GetTextures(), textures);
    EXPECT_EQ(copy.GetTextures()->GetBlendMode(), 2);
    EXPECT_EQ(copy.GetTextures()->GetAlpha(), 0.5);
    EXPECT_STREQ(copy.GetTextures()->GetName().Buffer(), "wood");
    EXPECT_EQ(copy.GetTextures()->GetIndexArray().GetAt(0), 7);
    EXPECT_EQ(copy.GetUVs()->GetMappingMode(), eBY_POLYGON_VERTEX);
    EXPECT_EQ(copy.GetUVs()->GetDirectArray()[0][1], 0.75);
    EXPECT_STREQ(GetMappingModeName(eBY_POLYGON_VERTEX), "ByPolygonVertex");
    EXPECT_STREQ(GetReferenceModeName(eINDEX_TO_DIRECT), "IndexToDirect");
    // A value without a name gives null, so callers have to check before using the string.
    EXPECT_EQ(GetMappingModeName(5), nullptr);
}

TEST_F(ZVyxLayerTest, AddMaterialCreatesLayersAndRefusesASecondAdd)
{
    ZVyxMesh* mesh = mManager->CreateMesh();
    // One layer exists beforehand. Adding to layer 3 then creates layers 1, 2 and 3, which makes
    // four, and those below the target get no material element.
    mesh->CreateLayer();
    ZVyxMaterial* material = mManager->CreateMaterial("Red");
    ZVyxTexture* texture = mManager->CreateTexture("Wood");
    EXPECT_EQ(mesh->AddMaterial(material, 3), 0);
    EXPECT_EQ(mesh->GetLayerCount(), 4);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(mesh->GetLayer(i)->GetMaterials(), nullptr) << i;
    ZVyxLayerElementMaterial* element = mesh->GetLayer(3)->GetMaterials();
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->GetMappingMode(), eNO_MAPPING_INFORMATION);
    EXPECT_EQ(element->GetReferenceMode(), eDIRECT);
    // The same object again is treated differently by kind: a material is refused with -1, while a
    // texture answers the position it already has, here 0. Neither add makes the count grow.
    EXPECT_EQ(mesh->AddMaterial(material, 3), -1);
    EXPECT_EQ(mesh->AddTexture(texture, 3), 0);
    EXPECT_EQ(mesh->AddTexture(texture, 3), 0);
    EXPECT_EQ(mesh->AddMaterial(material, -1), -1);
    EXPECT_EQ(mesh->GetMaterialCount(3), 1);
    EXPECT_EQ(mesh->GetMaterial(0, 3), material);
    // A position past the end gives null.
    EXPECT_EQ(mesh->GetMaterial(1, 3), nullptr);
    EXPECT_EQ(mesh->GetTextureCount(3), 1);
    // Layer 4 does not exist and layer 0 has no texture element; both count as zero textures.
    EXPECT_EQ(mesh->GetTextureCount(4), 0);
    EXPECT_EQ(mesh->GetTextureCount(0), 0);
}

// A layer with many materials and textures still refuses a material added twice and answers a
// texture's first position, also after its arrays were changed from outside.
TEST_F(ZVyxLayerTest, SecondAddsFoundAmongManyObjects)
{
    ZVyxMesh* mesh = mManager->CreateMesh();
    constexpr int kCount = 48;
    std::vector<ZVyxMaterial*> materials;
    std::vector<ZVyxTexture*> textures;
    for (int i = 0; i < kCount; ++i)
    {
        materials.push_back(mManager->CreateMaterial(("M" + std::to_string(i)).c_str()));
        textures.push_back(mManager->CreateTexture(("T" + std::to_string(i)).c_str()));
        // The returned positions must match i, because the steps below work out where entries end
        // up from this order.
        ASSERT_EQ(mesh->AddMaterial(materials[i], 0), i);
        ASSERT_EQ(mesh->AddTexture(textures[i], 0), i);
    }
    ZVyxLayer* layer = mesh->GetLayer(0);
    // The steps build on each other: each one changes the arrays as the step before left them.
    const struct
    {
        const char* mChange;
        std::function<void()> mApply;
    } steps[] = {
        {"as added", [] {}},
        {"first entries removed through the arrays",
         [&] {
             // Object 0 is gone now and the others move down by one, so materials[5] is found at
             // 4. A lookup that remembered the old positions would answer 5.
             layer->GetMaterials()->GetDirectArray().RemoveAt(0);
             layer->GetTextures()->GetDirectArray().RemoveAt(0);
         }},
        {"entries replaced through arrays kept from before",
         [&] {
             auto& m = layer->GetMaterials()->GetDirectArray();
             auto& t = layer->GetTextures()->GetDirectArray();
             // A lookup between taking the references and writing through them. The writes below
             // must still be noticed, although no array is fetched again after this call.
             EXPECT_EQ(mesh->AddTexture(textures[5], 0), 4);
             // After the shift, position 10 held materials[11]. Now materials[0] is found there
             // and materials[11] is no longer in the array; the textures change in the same way.
             m.SetAt(10, materials[0]);
             t.SetAt(10, textures[0]);
         }},
    };
    for (const auto& step : steps)
    {
        SCOPED_TRACE(step.mChange);
        step.mApply();
        // Rounds enough for the lookup tables to be made and used.
        for (int round = 0; round < 6; ++round)
            for (int i = 0; i < kCount; ++i)
            {
                // Read without changing, which would drop the tables.
                const ZVyxLayerElementMaterial* seenMaterials = layer->GetMaterials();
                const ZVyxLayerElementTexture* seenTextures = layer->GetTextures();
                const int materialAt = seenMaterials->GetDirectArray().Find(materials[i]);
                const int textureAt = seenTextures->GetDirectArray().Find(textures[i]);
                // A plain search of the array gives the expected answer, including -1 for an
                // object that has been taken out.
                EXPECT_EQ(layer->GetMaterials()->FindPointer(materials[i]), materialAt) << i;
                // Only objects still present are added again. An absent one would be appended and
                // would change the counts and positions that later rounds rely on.
                if (materialAt >= 0)
                {
                    EXPECT_EQ(mesh->AddMaterial(materials[i], 0), -1) << i;
                }
                if (textureAt >= 0)
                {
                    EXPECT_EQ(mesh->AddTexture(textures[i], 0), textureAt) << i;
                }
            }
    }
    // The ones replaced are added anew, at the end.
    const int count = mesh->GetMaterialCount(0);
    // 48 entries less the one removed leave 47, and replacing kept that size, so both adds answer
    // 47.
    EXPECT_EQ(mesh->AddMaterial(materials[11], 0), count);
    EXPECT_EQ(mesh->AddTexture(textures[11], 0), count);
}

TEST_F(ZVyxLayerTest, LayersByType)
{
    ZVyxMesh* mesh = mManager->CreateMesh();
    for (int i = 0; i < 4; ++i) mesh->CreateLayer();
    // Only layers 1 and 3 get UVs, so the position among UV layers differs from the layer index.
    mesh->GetLayer(1)->SetUVs(new ZVyxLayerElementUV);
    mesh->GetLayer(3)->SetUVs(new ZVyxLayerElementUV);
    EXPECT_EQ(mesh->GetLayerCountByType(eUV), 2);
    // Turns a position among the UV layers into a layer index: 0 gives 1, 1 gives 3, and 2 is past
    // the end.
    EXPECT_EQ(mesh->GetLayerIndexByType(0, eUV), 1);
    EXPECT_EQ(mesh->GetLayerIndexByType(1, eUV), 3);
    EXPECT_EQ(mesh->GetLayerIndexByType(2, eUV), -1);
    EXPECT_EQ(mesh->GetLayerByType(1, eUV), mesh->GetLayer(3));
    // The opposite direction. Layer 0 exists but has no UVs and layer 4 does not exist; both
    // answer -1.
    EXPECT_EQ(mesh->GetLayerTypedIndex(0, eUV), -1);
    EXPECT_EQ(mesh->GetLayerTypedIndex(2, eUV), 0);
    EXPECT_EQ(mesh->GetLayerTypedIndex(3, eUV), 1);
    EXPECT_EQ(mesh->GetLayerTypedIndex(4, eUV), -1);
    EXPECT_EQ(mesh->GetLayer(-1), nullptr);
}

TEST_F(ZVyxLayerTest, IndexModeCountsTheDistinctIndicesUpToTheConnectedTextures)
{
    ZVyxTexture* textures[3] = {mManager->CreateTexture("A"), mManager->CreateTexture("B"),
                                mManager->CreateTexture("C")};
    // The indices 0, 2, 2, 0 hold two distinct values. With three textures connected the count is
    // 2, with one connected it is held to 1, and without a node there are no connections to count,
    // so it is 0.
    struct Case
    {
        int connected;
        bool attached;
        int expected;
    } cases[] = {{3, true, 2}, {1, true, 1}, {3, false, 0}};
    for (const Case& c : cases)
    {
        ZVyxMesh* mesh = mManager->CreateMesh();
        mesh->CreateLayer();
        ZVyxLayerElementTexture* element = mesh->GetLayer(0)->SetTextures(new ZVyxLayerElementTexture);
        element->SetReferenceMode(eINDEX);
        for (int index : {0, 2, 2, 0}) element->GetIndexArray().Add(index);
        // Starts without sources, since the number to connect differs from case to case.
        ZVyxNode* node = NodeConnectedTo({});
        for (int i = 0; i < c.connected; ++i) node->GetPropertyHandler()->ConnectSrc(textures[i]->GetPropertyHandler());
        if (c.attached) node->SetNodeAttribute(mesh);
        EXPECT_EQ(mesh->GetTextureCount(0), c.expected) << c.connected << c.attached;
        EXPECT_EQ(mesh->GetTexture(0, 0), c.attached ? textures[0] : nullptr);
        // GetTexture goes by the connections, so the first position after the last connected
        // texture gives null.
        EXPECT_EQ(mesh->GetTexture(c.connected, 0), nullptr);
        node->SetNodeAttribute(nullptr);
    }
}

TEST_F(ZVyxLayerTest, FindIndexComparesFullNamesCaseSensitively)
{
    ZVyxMesh* mesh = mManager->CreateMesh();
    ZVyxTexture* texture = mManager->CreateTexture("wood");
    ZVyxMaterial* material = mManager->CreateMaterial("red");
    // Takes position 0, so a search for "wood" has to answer 1.
    mesh->AddTexture(mManager->CreateTexture("other"), 0);
    mesh->AddTexture(texture, 0);
    mesh->AddMaterial(material, 0);
    EXPECT_EQ(mesh->FindTextureIndex("wood", 0), 1);
    // The name is found with or without its type prefix.
    EXPECT_EQ(mesh->FindTextureIndex("Texture::wood", 0), 1);
    EXPECT_EQ(mesh->FindTextureIndex("Wood", 0), -1);
    // A null name and a layer that does not exist both answer -1.
    EXPECT_EQ(mesh->FindTextureIndex(nullptr, 0), -1);
    EXPECT_EQ(mesh->FindTextureIndex("wood", 1), -1);
    EXPECT_EQ(mesh->FindMaterialIndex("red", 0), 0);
    EXPECT_EQ(mesh->FindMaterialIndex("Material::red", 0), 0);
    EXPECT_EQ(mesh->FindMaterialIndex("wood", 0), -1);
}

TEST_F(ZVyxLayerTest, SceneRootRegistrationsFollowTheGeometry)
{
    ZVyxSceneRoot* first = CreateRoot();
    ZVyxSceneRoot* second = CreateRoot();
    ZVyxMesh* mesh = mManager->CreateMesh();
    ZVyxMaterial* material = mManager->CreateMaterial("M");
    ZVyxTexture* texture = mManager->CreateTexture("T");
    mesh->AddMaterial(material, 0);
    mesh->AddTexture(texture, 1);
    EXPECT_EQ(first->GetMaterialCount(), 0) << "nothing registered without a root";

    mesh->SetSceneRoot(first);
    // Setting the same root again must not register the objects a second time.
    mesh->SetSceneRoot(first);
    EXPECT_EQ(first->FindMaterial(material->GetName()), material);
    EXPECT_EQ(first->FindTexture(texture->GetName()), texture);
    // Registered once: the first release empties the registry.
    mesh->AddTexture(texture, 1);
    ZVyxMaterial* later = mManager->CreateMaterial("Later");
    // Position 0, as this is the first material in layer 2.
    EXPECT_EQ(mesh->AddMaterial(later, 2), 0);
    EXPECT_EQ(first->GetMaterialCount(), 2) << "an add with a root registers at once";

    // Moving to another root releases everything from the first one and registers it with the
    // second.
    mesh->SetSceneRoot(second);
    EXPECT_EQ(first->GetMaterialCount(), 0);
    EXPECT_EQ(first->GetTextureCount(), 0);
    EXPECT_EQ(second->GetMaterialCount(), 2);
    EXPECT_EQ(second->GetTextureCount(), 1);
    EXPECT_TRUE(second->RemoveTexture(texture)) << "counted once";

    // Elements in index mode are not counted.
    mesh->GetLayer(0)->GetMaterials()->SetReferenceMode(eINDEX);
    // Layer 0 is in index mode now, so detaching passes over its material and releases only the
    // one in layer 2. The count goes from 2 to 1.
    mesh->DetachFromSceneRoot();
    EXPECT_EQ(second->GetMaterialCount(), 1);
    EXPECT_EQ(mesh->GetSceneRoot(), nullptr);
}

TEST_F(ZVyxLayerTest, CopyLayersSharesTheObjectsWithoutRegistering)
{
    ZVyxSceneRoot* root = CreateRoot();
    ZVyxMesh* mesh = mManager->CreateMesh();
    ZVyxMesh* copy = mManager->CreateMesh();
    // Only the target has a root, so a registration made by the copying would show up in this
    // root's count.
    copy->SetSceneRoot(root);
    ZVyxMaterial* material = mManager->CreateMaterial("M");
    mesh->AddMaterial(material, 1);
    // The target's own layer is replaced and not kept in front: the result has two layers, not
    // three.
    copy->CreateLayer();
    copy->CopyLayers(*mesh);
    EXPECT_EQ(copy->GetLayerCount(), 2);
    EXPECT_EQ(copy->GetMaterial(0, 1), material);
    EXPECT_EQ(root->GetMaterialCount(), 0);
    copy->DestroyAllLayers();
    EXPECT_EQ(copy->GetLayerCount(), 0);
}

TEST_F(ZVyxLayerTest, InitNormalsByPointOrByCorner)
{
    // With five control points, 0 and -2 both give one normal for each point. A count of 5 equals
    // the number of points and is also mapped by vertex, while 8 differs and is mapped by polygon
    // corner.
    struct Case
    {
        int count;
        int size;
        EMappingMode mode;
    } cases[] = {{0, 5, eBY_VERTICE}, {8, 8, eBY_POLYGON_VERTEX}, {5, 5, eBY_VERTICE}, {-2, 5, eBY_VERTICE}};
    for (const Case& c : cases)
    {
        ZVyxMesh* mesh = mManager->CreateMesh();
        mesh->InitControlPoints(5);
        mesh->InitNormals(c.count);
        ZVyxLayerElementNormal* normals = mesh->GetLayer(0)->GetNormals();
        // The test creates no layer itself, so layer 0 and its normals must come from the init
        // calls.
        ASSERT_NE(normals, nullptr);
        EXPECT_EQ(normals->GetMappingMode(), c.mode) << c.count;
        EXPECT_EQ(normals->GetReferenceMode(), eDIRECT);
        ASSERT_EQ(normals->GetDirectArray().GetCount(), c.size) << c.count;
        // All four components start at zero, the last one included.
        for (const ZgeTVector& n : normals->GetDirectArray()) EXPECT_EQ(n, ZgeTVector(0.0, 0.0, 0.0, 0.0));
    }
}

TEST_F(ZVyxLayerTest, SetControlPointAtGrowsPointsAndNormals)
{
    ZVyxMesh* mesh = mManager->CreateMesh();
    mesh->InitControlPoints(3);
    mesh->SetControlPointAt(ZgeTVector(1, 2, 3), ZgeTVector(0, 1, 0), 9);
    EXPECT_EQ(mesh->GetControlPointCount(), 3) << "nothing without a normal element";
    // Zero makes one normal for each of the three points, so both arrays start from the same size.
    mesh->InitNormals(0);
    mesh->SetControlPointAt(ZgeTVector(1, 2, 3), ZgeTVector(0, 1, 0), 9);
    // A negative index changes nothing: the counts stay at the 10 that index 9 called for.
    mesh->SetControlPointAt(ZgeTVector(4, 5, 6), ZgeTVector(1, 0, 0), -1);
    ASSERT_EQ(mesh->GetControlPointCount(), 10);
    ASSERT_EQ(mesh->GetLayer(0)->GetNormals()->GetDirectArray().GetCount(), 10);
    // The entries between the old end and the new index, 3 to 8, are filled with zeros in both
    // arrays.
    for (int i = 3; i < 9; ++i)
    {
        EXPECT_EQ(mesh->GetControlPoints()[i], ZgeTVector(0, 0, 0, 0)) << i;
        EXPECT_EQ(mesh->GetNormals()[i], ZgeTVector(0, 0, 0, 0)) << i;
    }
    EXPECT_EQ(mesh->GetControlPoints()[9], ZgeTVector(1, 2, 3));
    EXPECT_EQ(mesh->GetNormals()[9], ZgeTVector(0, 1, 0));
}

TEST_F(ZVyxLayerTest, NodesCarryTheirGeometrysRegistrationsBetweenScenes)
{
    ZVyxSceneRoot* first = CreateRoot();
    ZVyxSceneRoot* second = CreateRoot();
    ZVyxNode* parent = mManager->CreateNode("Parent");
    ZVyxNode* node = mManager->CreateNode("Holder");
    parent->AddChild(node);
    ZVyxMesh* mesh = mManager->CreateMesh();
    ZVyxMaterial* material = mManager->CreateMaterial("M");
    mesh->AddMaterial(material, 0);
    node->SetNodeAttribute(mesh);

    // The mesh hangs on a child of the node being added, so the scene root has to reach it down
    // the whole branch.
    first->GetRootNode()->AddChild(parent);
    EXPECT_EQ(mesh->GetSceneRoot(), first);
    EXPECT_EQ(first->FindMaterial("Material::M"), material);
    // Removing the branch releases the registrations, which leaves the mesh free to join another
    // scene.
    first->GetRootNode()->RemoveChild(parent);
    EXPECT_EQ(mesh->GetSceneRoot(), nullptr);
    EXPECT_EQ(first->GetMaterialCount(), 0);
    second->GetRootNode()->AddChild(parent);
    EXPECT_EQ(second->GetMaterialCount(), 1);
    EXPECT_EQ(first->GetMaterialCount(), 0);

    // A root that empties its registries leaves no geometry pointing at it.
    second->Clear();
    EXPECT_EQ(mesh->GetSceneRoot(), nullptr);
    // The mesh has no root any more, so detaching it must leave the emptied registry at zero.
    node->SetNodeAttribute(nullptr);
    EXPECT_EQ(second->GetMaterialCount(), 0);
}
