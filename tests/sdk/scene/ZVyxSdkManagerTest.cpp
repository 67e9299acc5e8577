#include "tests/support/CharacterClasses.h"
#include "sdk/io/ZVyxMediaConverter.h"
#include "sdk/object/ZVyxProperty.h"
#include "sdk/object/ZWorld.h"
#include "sdk/scene/ZVyxCameraSwitcher.h"
#include "sdk/scene/ZVyxDeformer.h"
#include "sdk/scene/ZVyxMaterial.h"
#include "sdk/scene/ZVyxNode.h"
#include "sdk/scene/ZVyxNull.h"
#include "sdk/scene/ZVyxPose.h"
#include "sdk/scene/ZVyxTexture.h"
#include "sdk/scene/ZVyxVideo.h"
#include "sdk/scene/ZVyxScene.h"
#include "sdk/scene/ZVyxSdkManager.h"
#include "sdk/scene/ZVyxSkeleton.h"
#include "tests/support/CountingHooks.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

using namespace vyxplugins_200602;
using vyxplugins_200602_ZBaselib::GetSdkBaseStartCount;

namespace
{
int sMyNodesDestroyed = 0;

class MyNode : public ZVyxNode
{
public:
    MyNode(ZVyxSdkManager* manager, const char* name) : ZVyxNode(manager, name) {}
    ~MyNode() override { ++sMyNodesDestroyed; }
};

class MyManager : public ZVyxSdkManager
{
public:
    ZVyxNode* AllocateNode(const char* name) override { return new MyNode(this, name); }
};

class RefusingManager : public ZVyxSdkManager
{
public:
    ZVyxNode* AllocateNode(const char*) override { return nullptr; }
};
} // namespace

TEST(ZVyxSdkManagerLife, StartUpOnceShutDownAfterTheLastManager)
{
    // A first manager registers what stays registered for the process (data types).
    ZVyxSdkManager::Create()->Destroy();
    ASSERT_EQ(GetSdkBaseStartCount(), 0);
    vyxtest::CountingHooks hooks;
    using Hooks = vyxtest::CountingHooks;
    ZVyxSdkManager* first = ZVyxSdkManager::Create();
    const int firstCreate = Hooks::Allocations();
    EXPECT_EQ(GetSdkBaseStartCount(), 1);
    EXPECT_EQ(ZVyxSdkManager::GetLiveManagerCount(), 1);
    Hooks::Reset();
    ZVyxSdkManager* second = ZVyxSdkManager::Create();
    const int secondCreate = Hooks::Allocations();
    EXPECT_EQ(GetSdkBaseStartCount(), 1); // the start-up ran once
    EXPECT_EQ(ZVyxSdkManager::GetLiveManagerCount(), 2);
    // The first manager also built the handle pool, the memory pools and the world.
    EXPECT_GT(firstCreate, secondCreate);
    first->CreateNode("A");
    second->CreateNode("B");
    Hooks::Reset();
    first->Destroy();
    const int firstFrees = Hooks::sFrees;
    EXPECT_EQ(GetSdkBaseStartCount(), 1); // still served for the second
    EXPECT_NE(vyxplugins_200602_ZBaselib::GetGlobalWorld(), nullptr);
    Hooks::Reset();
    second->Destroy();
    EXPECT_EQ(GetSdkBaseStartCount(), 0);
    EXPECT_EQ(vyxplugins_200602_ZBaselib::GetGlobalWorld(), nullptr);
    // The last one also released the global services.
    EXPECT_GT(Hooks::sFrees, firstFrees);
}

TEST(ZVyxSdkManagerLife, MemoryAllocatorRefusedWhileAManagerLives)
{
    using namespace vyxplugins_200602_ZBaselib;
    const ZAllocatorRecord current{nullptr, ZMemoryHooks::mMalloc, ZMemoryHooks::mCalloc, ZMemoryHooks::mRealloc,
                                   ZMemoryHooks::mFree};
    ZAllocatorRecord counting{nullptr, &vyxtest::CountingHooks::Malloc, &vyxtest::CountingHooks::Calloc,
                              &vyxtest::CountingHooks::Realloc, &vyxtest::CountingHooks::Free};
    ZVyxSdkManager* manager = ZVyxSdkManager::Create();
    EXPECT_FALSE(ZVyxSdkManager::SetMemoryAllocator(&counting));
    EXPECT_EQ(ZMemoryHooks::mMalloc, current.mMalloc);
    manager->Destroy();
    EXPECT_FALSE(ZVyxSdkManager::SetMemoryAllocator(nullptr));
    ZAllocatorRecord partial = counting;
    partial.mFree = nullptr;
    EXPECT_FALSE(ZVyxSdkManager::SetMemoryAllocator(&partial));
    EXPECT_TRUE(ZVyxSdkManager::SetMemoryAllocator(&counting));
    EXPECT_EQ(ZMemoryHooks::mMalloc, &vyxtest::CountingHooks::Malloc);
    EXPECT_TRUE(ZVyxSdkManager::SetMemoryAllocator(&current));
}

TEST(ZVyxSdkManagerLife, SubclassFactoryMakesItsOwnNodes)
{
    sMyNodesDestroyed = 0;
    MyManager* manager = new MyManager;
    ZVyxNode* node = manager->CreateNode("Arm");
    ASSERT_NE(dynamic_cast<MyNode*>(node), nullptr);
    EXPECT_STREQ(node->GetName(), "Model::Arm");
    EXPECT_EQ(manager->GetNode(0), node);
    manager->Destroy();
    EXPECT_EQ(sMyNodesDestroyed, 1);

    RefusingManager* refusing = new RefusingManager;
    EXPECT_EQ(refusing->CreateNode("Arm"), nullptr);
    EXPECT_EQ(refusing->GetNodeCount(), 0);
    refusing->Destroy();
}

using ZVyxSdkManagerTest = vyxtest::SceneFixture;

TEST_F(ZVyxSdkManagerTest, SlotsOfKindsNotBuiltYetGiveNull)
{
    // The front ends come with the VYX format library, which this binary does not link
    // (tests/sdk/formats/vyx/SdkManagerFrontEndsTest.cpp makes them).
    EXPECT_EQ(mManager->CreateExporter(), nullptr);
    EXPECT_EQ(mManager->CreateImporter(), nullptr);
    // Markers, constraints and the character kinds come once the characters library registers;
    // the character (type 7) is made by its scene, types outside 1 to 6 never.
    {
        const vyxtest::CharacterClassesGuard none(nullptr);
        EXPECT_EQ(mManager->CreateMarker(), nullptr);
        for (int type = 0; type <= 8; ++type) EXPECT_EQ(mManager->CreateConstraint("C", type), nullptr) << type;
    }
    {
        const vyxtest::CharacterClassesGuard registered;
        for (int type : {0, 7, 8}) EXPECT_EQ(mManager->CreateConstraint("C", type), nullptr) << type;
    }
    EXPECT_EQ(mManager->GetExporterCount(), 0);
    EXPECT_EQ(mManager->GetImporterCount(), 0);
    EXPECT_EQ(mManager->GetConstraintCount(), 0);
    EXPECT_EQ(mManager->GetNodeAttributeCount(), 0);
}

TEST_F(ZVyxSdkManagerTest, SceneMakesNoCharacterKindsBeforeTheyAreRegistered)
{
    const vyxtest::CharacterClassesGuard none(nullptr);
    ZVyxScene* scene = mManager->CreateScene();
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(scene->CreateCharacter("Hero"), -1);
    EXPECT_EQ(scene->CreateControlSetPlug("Plug"), -1);
    EXPECT_EQ(scene->CreateCharacterPose("Pose"), -1);
    EXPECT_EQ(scene->GetCharacterCount(), 0);
    EXPECT_EQ(scene->GetControlSetPlugCount(), 0);
    EXPECT_EQ(scene->GetCharacterPoseCount(), 0);
}

// The manager keeps the registries it makes and destroys only its own, once.
TEST_F(ZVyxSdkManagerTest, MediaConverterRegistriesBelongToTheirManager)
{
    ZMediaConverterRegistry* registry = mManager->CreateMediaConverterRegistry();
    ASSERT_NE(registry, nullptr);
    EXPECT_EQ(registry->GetManager(), mManager);
    EXPECT_EQ(mManager->GetMediaConverterRegistryCount(), 1);
    ZMediaConverterRegistry stranger(mManager);
    EXPECT_FALSE(mManager->DestroyMediaConverterRegistry(&stranger));
    EXPECT_TRUE(mManager->DestroyMediaConverterRegistry(registry));
    EXPECT_EQ(mManager->GetMediaConverterRegistryCount(), 0);
    // One left for the manager's own destruction to free (the leak check sees it otherwise).
    EXPECT_NE(mManager->CreateMediaConverterRegistry(), nullptr);
}

TEST_F(ZVyxSdkManagerTest, CreationNamesAndRegisters)
{
    EXPECT_STREQ(mManager->CreateNode("Arm")->GetName(), "Model::Arm");
    EXPECT_STREQ(mManager->CreateNode("")->GetName(), "Model::Name");
    EXPECT_STREQ(mManager->CreateNode("Texture::Leg")->GetName(), "Model::Leg");
    EXPECT_EQ(mManager->GetNodeCount(), 3);
    EXPECT_EQ(mManager->GetNode(3), nullptr);
    EXPECT_EQ(mManager->GetNode(-1), nullptr);
    ZVyxNull* null = mManager->CreateNull();
    ZVyxSkeleton* skeleton = mManager->CreateSkeleton();
    ZVyxCameraSwitcher* switcher = mManager->CreateCameraSwitcher();
    ASSERT_TRUE(null && skeleton && switcher);
    EXPECT_EQ(mManager->GetNodeAttributeCount(), 3);
    EXPECT_EQ(mManager->GetNodeAttribute(2), switcher);
    // Each node answers its 69 handles, by name, when asked, and the manager keeps them; user
    // properties need a name and a label.
    for (int i = 0; i < 3; ++i)
    {
        ZVyxNode* node = mManager->GetNode(i);
        ASSERT_EQ(node->GetPropertyCount(), 69);
        for (const char* name : {"QuaternionInterpolate", "LookAtProperty", "Show", "Lcl Translation", "Visibility"})
        {
            ZVyxProperty* handle = node->FindPropertyByName(name);
            ASSERT_NE(handle, nullptr) << name;
            EXPECT_EQ(handle->GetProperty(), node->GetPropertyHandler()->FindProperty(name)) << name;
        }
    }
    EXPECT_EQ(mManager->GetPropertyHandleCount(), 3 * 69);
    EXPECT_EQ(mManager->CreateUserProperty("P", "Number", nullptr), nullptr);
    EXPECT_EQ(mManager->CreateUserProperty(nullptr, "Number", "P"), nullptr);
    EXPECT_NE(mManager->CreateUserProperty("P", nullptr, "P"), nullptr);
    EXPECT_EQ(mManager->CreateProperty(nullptr), nullptr);
    EXPECT_EQ(mManager->GetPropertyHandleCount(), 3 * 69 + 1);
}

// Handles made together and destroyed last first are each found beside the slot the one
// before left; any other order, a repeat and a handle made later are found all the same.
TEST_F(ZVyxSdkManagerTest, DestroyedHandlesLeaveTheOthersInOrder)
{
    const int before = mManager->GetPropertyHandleCount();
    std::vector<ZVyxProperty*> a, b;
    for (std::vector<ZVyxProperty*>* list : {&a, &b})
        for (int i = 0; i < 10; ++i)
        {
            std::string name(1, list == &a ? 'A' : 'B');
            name += std::to_string(i);
            list->push_back(mManager->CreateUserProperty(name.c_str(), "Number", name.c_str()));
            ASSERT_NE(list->back(), nullptr);
        }
    for (int i = 9; i >= 5; --i)
        EXPECT_TRUE(mManager->DestroyPropertyHandle(a[i])) << i;
    EXPECT_TRUE(mManager->DestroyPropertyHandle(b[0]));
    EXPECT_TRUE(mManager->DestroyPropertyHandle(a[4]));
    EXPECT_TRUE(mManager->DestroyPropertyHandle(b[9]));
    EXPECT_TRUE(mManager->DestroyPropertyHandle(a[3]));
    EXPECT_FALSE(mManager->DestroyPropertyHandle(a[3]));
    EXPECT_STREQ(mManager->GetLastErrorString(), "Object not found");
    ZVyxProperty* c = mManager->CreateUserProperty("C", "Number", "C");
    EXPECT_TRUE(mManager->DestroyPropertyHandle(b[5]));
    const std::vector<ZVyxProperty*> left = {a[0], a[1], a[2], b[1], b[2], b[3], b[4], b[6], b[7], b[8], c};
    ASSERT_EQ(mManager->GetPropertyHandleCount(), before + int(left.size()));
    for (size_t i = 0; i < left.size(); ++i)
        EXPECT_EQ(mManager->GetPropertyHandle(before + int(i)), left[i]) << i;
}

TEST_F(ZVyxSdkManagerTest, DestroyingWhatTheManagerDoesNotHold)
{
    ZVyxNode* node = mManager->CreateNode("A");
    ZVyxNull* null = mManager->CreateNull();
    ZVyxProperty* handle = mManager->CreateUserProperty("P", "Number", "P");
    EXPECT_TRUE(mManager->DestroyNodeAttribute(null));
    EXPECT_FALSE(mManager->DestroyNodeAttribute(null));
    EXPECT_STREQ(mManager->GetLastErrorString(), "Object not found");
    EXPECT_EQ(mManager->GetLastErrorID(), 0);
    EXPECT_TRUE(mManager->DestroyPropertyHandle(handle));
    EXPECT_FALSE(mManager->DestroyPropertyHandle(handle));
    EXPECT_FALSE(mManager->DestroyNode(nullptr, true));
    EXPECT_FALSE(mManager->DestroyObject(nullptr));
    EXPECT_FALSE(mManager->DestroyExporter(nullptr));
    EXPECT_TRUE(mManager->DestroyNode(node, false));
    EXPECT_FALSE(mManager->DestroyNode(node, false));
    EXPECT_EQ(mManager->GetNodeCount(), 0);
}

TEST_F(ZVyxSdkManagerTest, DestroyNodeRecursiveTakesTheSubtreeAndAttribute)
{
    ZVyxNode* root = mManager->CreateNode("Root");
    ZVyxNode* keep = mManager->CreateNode("Keep");
    ZVyxNode* children[3];
    for (int i = 0; i < 3; ++i)
    {
        children[i] = mManager->CreateNode(("C" + std::to_string(i)).c_str());
        ASSERT_TRUE(root->AddChild(children[i]));
        ZVyxNode* grandchild = mManager->CreateNode(("G" + std::to_string(i)).c_str());
        ASSERT_TRUE(children[i]->AddChild(grandchild));
        grandchild->SetNodeAttribute(mManager->CreateSkeleton());
    }
    root->SetNodeAttribute(mManager->CreateNull());
    root->SetLookAtNode(keep);
    ASSERT_EQ(mManager->GetNodeCount(), 8);
    ASSERT_EQ(mManager->GetNodeAttributeCount(), 4);
    EXPECT_TRUE(mManager->DestroyNode(root, true));
    EXPECT_EQ(mManager->GetNodeCount(), 1);
    EXPECT_EQ(mManager->GetNode(0), keep);
    EXPECT_EQ(mManager->GetNodeAttributeCount(), 0);
}

// The subtree's nodes and attributes lie among others in the manager's lists: a recursive destroy
// takes exactly them out, keeps the others in their order, and the lists work as before after it.
TEST_F(ZVyxSdkManagerTest, DestroyNodeRecursiveKeepsTheOthersInOrder)
{
    ZVyxNode* top = mManager->CreateNode("Top");
    ZVyxNode* others[4];
    ZVyxNodeAttribute* otherAttributes[4];
    ZVyxNode* parent = top;
    for (int i = 0; i < 4; ++i)
    {
        others[i] = mManager->CreateNode(("Other" + std::to_string(i)).c_str());
        otherAttributes[i] = mManager->CreateNull();
        ZVyxNode* link = mManager->CreateNode(("Link" + std::to_string(i)).c_str());
        ASSERT_TRUE(parent->AddChild(link));
        link->SetNodeAttribute(mManager->CreateSkeleton());
        parent = link;
    }
    ASSERT_TRUE(top->AddChild(mManager->CreateNode("Leaf")));
    ASSERT_EQ(mManager->GetNodeCount(), 10);
    ASSERT_EQ(mManager->GetNodeAttributeCount(), 8);
    EXPECT_TRUE(mManager->DestroyNode(top, true));
    ASSERT_EQ(mManager->GetNodeCount(), 4);
    ASSERT_EQ(mManager->GetNodeAttributeCount(), 4);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(mManager->GetNode(i), others[i]) << i;
        EXPECT_EQ(mManager->GetNodeAttribute(i), otherAttributes[i]) << i;
    }
    EXPECT_TRUE(mManager->DestroyNode(others[1], false));
    EXPECT_FALSE(mManager->DestroyNode(others[1], true));
    EXPECT_TRUE(mManager->DestroyNodeAttribute(otherAttributes[2]));
    EXPECT_EQ(mManager->GetNodeCount(), 3);
    EXPECT_EQ(mManager->GetNode(1), others[2]);
    EXPECT_EQ(mManager->GetNodeAttributeCount(), 3);
    EXPECT_EQ(mManager->GetNodeAttribute(2), otherAttributes[3]);
}

TEST_F(ZVyxSdkManagerTest, DestroyNodeWithoutRecursionLeavesChildrenParentless)
{
    ZVyxNode* root = mManager->CreateNode("Root");
    ZVyxNode* child[3];
    for (int i = 0; i < 3; ++i)
    {
        child[i] = mManager->CreateNode(("C" + std::to_string(i)).c_str());
        root->AddChild(child[i]);
    }
    ZVyxNull* null = mManager->CreateNull();
    root->SetNodeAttribute(null);
    EXPECT_TRUE(mManager->DestroyNode(root, false));
    EXPECT_EQ(mManager->GetNodeCount(), 3);
    for (ZVyxNode* c : child) EXPECT_EQ(c->GetParent(), nullptr);
    // The attribute stays with the manager, no longer attached to a node.
    EXPECT_EQ(mManager->GetNodeAttributeCount(), 1);
    EXPECT_EQ(null->GetNode(), nullptr);
}

TEST_F(ZVyxSdkManagerTest, DestroyingAnAttachedAttributeDetachesItFirst)
{
    ZVyxNode* node = mManager->CreateNode("Cam");
    ZVyxCameraSwitcher* switcher = mManager->CreateCameraSwitcher();
    node->SetNodeAttribute(switcher);
    ASSERT_NE(node->GetDefaultTakeNode()->GetCameraIndex(), nullptr);
    EXPECT_TRUE(mManager->DestroyNodeAttribute(switcher));
    EXPECT_EQ(node->GetNodeAttribute(), nullptr);
    EXPECT_STREQ(node->GetTypeName().Buffer(), "Null");
    // Its channel went with it.
    EXPECT_EQ(node->GetDefaultTakeNode()->GetCameraIndex(), nullptr);
}

TEST_F(ZVyxSdkManagerTest, DestroyingTheManagerDestroysEverything)
{
    // Under LeakSanitizer this test fails when anything the manager made survives it.
    ZVyxNode* a = mManager->CreateNode("A");
    ZVyxNode* b = mManager->CreateNode("B");
    a->AddChild(b);
    b->SetLookAtNode(a);
    a->SetNodeAttribute(mManager->CreateSkeleton());
    b->SetNodeAttribute(mManager->CreateCameraSwitcher());
    a->CreateTakeNode("Take 001");
    ZVyxProperty* user = mManager->CreateUserProperty("Tint", "Color", "Tint");
    user->SetFlag(ZVyxProperty::kFlagAnimatable, true);
    b->AddProperty(user);
    mManager->Destroy();
    mManager = nullptr;
}

TEST_F(ZVyxSdkManagerTest, HandlesOutliveTheirNodeWithoutItsProperties)
{
    ZVyxNode* node = mManager->CreateNode("Arm");
    ZVyxProperty* visibility = node->FindPropertyByName("Visibility");
    ASSERT_NE(visibility, nullptr);
    const int handles = mManager->GetPropertyHandleCount();
    ASSERT_TRUE(mManager->DestroyNode(node, true));
    EXPECT_EQ(mManager->GetPropertyHandleCount(), handles);
    // Under ASan: the handle no longer reads the freed property.
    EXPECT_EQ(visibility->GetProperty(), nullptr);
    EXPECT_TRUE(visibility->GetName().IsEmpty());
    double value = -1.0;
    visibility->GetDouble(value);
    EXPECT_EQ(value, -1.0);
}

// The same for every other kind with handles: each handle stays with the manager and reads nothing
// of the freed properties, whether the object goes on its own or with the manager.
TEST_F(ZVyxSdkManagerTest, HandlesOutliveEveryKindWithoutItsProperties)
{
    using Create = ZVyxTakeNodeContainer* (*)(ZVyxSdkManager&);
    using Destroy = bool (*)(ZVyxSdkManager&, ZVyxTakeNodeContainer*);
    const struct
    {
        const char* kind;
        Create create;
        Destroy destroy;
    } rows[] = {
        {"material", [](ZVyxSdkManager& m) -> ZVyxTakeNodeContainer* { return m.CreateMaterial("M"); },
         [](ZVyxSdkManager& m, ZVyxTakeNodeContainer* o) { return m.DestroyMaterial(static_cast<ZVyxMaterial*>(o)); }},
        {"texture", [](ZVyxSdkManager& m) -> ZVyxTakeNodeContainer* { return m.CreateTexture("T"); },
         [](ZVyxSdkManager& m, ZVyxTakeNodeContainer* o) { return m.DestroyTexture(static_cast<ZVyxTexture*>(o)); }},
        {"video", [](ZVyxSdkManager& m) -> ZVyxTakeNodeContainer* { return m.CreateVideo("V"); },
         [](ZVyxSdkManager& m, ZVyxTakeNodeContainer* o) { return m.DestroyVideo(static_cast<ZVyxVideo*>(o)); }},
        {"generic node", [](ZVyxSdkManager& m) -> ZVyxTakeNodeContainer* { return m.CreateGenericNode("G"); },
         [](ZVyxSdkManager& m, ZVyxTakeNodeContainer* o) { return m.DestroyGenericNode(static_cast<ZVyxGenericNode*>(o)); }},
        {"pose", [](ZVyxSdkManager& m) -> ZVyxTakeNodeContainer* { return m.CreatePose("P", false); },
         [](ZVyxSdkManager& m, ZVyxTakeNodeContainer* o) { return m.DestroyPose(static_cast<ZVyxPose*>(o)); }},
        {"deformer", [](ZVyxSdkManager& m) -> ZVyxTakeNodeContainer* { return m.CreateDeformer("D", "Skin"); },
         [](ZVyxSdkManager& m, ZVyxTakeNodeContainer* o) { return m.DestroyObject(o); }},
    };
    // Generic nodes and poses have only the properties their file gives them.
    const auto withHandles = [](ZVyxTakeNodeContainer* object) {
        if (!object) return;
        if (ZObject* handler = object->GetPropertyHandler(); handler && handler->GetPropertyCount() == 0)
            handler->CreateProperty("Extra", vyxplugins_200602_ZBaselib::ePropertyTypeDouble, nullptr, false, true,
                                    nullptr, false);
        object->CreatePropertyHandles();
    };
    // One of each, with its handles, left to go with a manager of its own: under ASan, none
    // forgets a handle the manager freed first.
    ZVyxSdkManager* other = ZVyxSdkManager::Create();
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.kind);
        ZVyxTakeNodeContainer* object = row.create(*mManager);
        ASSERT_NE(object, nullptr);
        withHandles(object);
        ASSERT_GT(object->GetPropertyCount(), 0);
        ZVyxProperty* handle = object->GetProperty(0);
        ASSERT_NE(handle->GetProperty(), nullptr);
        const int handles = mManager->GetPropertyHandleCount();
        ASSERT_TRUE(row.destroy(*mManager, object));
        EXPECT_EQ(mManager->GetPropertyHandleCount(), handles);
        EXPECT_EQ(handle->GetProperty(), nullptr);
        EXPECT_TRUE(handle->GetName().IsEmpty());
        // Reads every handle's name.
        EXPECT_EQ(mManager->FindUserProperty("Nothing"), nullptr);
        withHandles(row.create(*other));
    }
    other->Destroy();
}

// A child another manager holds cannot be destroyed here: it leaves the node, the walk ends and
// the result says so. Run apart under an alarm, so that a walk that never ends fails the test.
TEST_F(ZVyxSdkManagerTest, DestroyNodeLeavesAForeignChildAndEnds)
{
    EXPECT_EXIT(
        {
            alarm(10);
            ZVyxSdkManager* other = ZVyxSdkManager::Create();
            ZVyxNode* root = mManager->CreateNode("Root");
            ZVyxNode* own = mManager->CreateNode("Own");
            ZVyxNode* foreign = other->CreateNode("Foreign");
            const bool added = root->AddChild(own) && root->AddChild(foreign);
            const bool result = mManager->DestroyNode(root, true);
            const bool ok = added && !result && foreign->GetParent() == nullptr && other->GetNodeCount() == 1 &&
                            mManager->GetNodeCount() == 0;
            other->Destroy();
            std::_Exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// Handles made together come from one allocation, each answering its own property; they are
// destroyed one by one in any order, and the block goes with the last of them.
TEST_F(ZVyxSdkManagerTest, HandlesMadeTogetherShareOneBlockUntilTheLastGoes)
{
    using vyxplugins_200602_ZBaselib::ZObject;
    using vyxplugins_200602_ZBaselib::ZProperty;
    ZObject* handler = mManager->CreateNode("Arm")->GetPropertyHandler();
    ZProperty* const p0 = handler->GetProperty(0);
    ZProperty* const p1 = handler->GetProperty(1);
    ZProperty* const p2 = handler->GetProperty(2);
    struct Row
    {
        ZProperty* properties[3];
        int allocations; // handle memory: one block, or one per handle
    };
    for (const Row& row : {Row{{p0, p1, p2}, 1}, Row{{p2, nullptr, p0}, 2}})
    {
        const int registered = mManager->GetPropertyHandleCount();
        ZVyxProperty* handles[3] = {};
        vyxtest::CountingHooks hooks;
        mManager->CreateProperties(row.properties, 3, handles);
        EXPECT_EQ(hooks.sMallocs, row.allocations);
        int made = 0;
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_EQ(handles[i] ? handles[i]->GetProperty() : nullptr, row.properties[i]);
            made += handles[i] ? 1 : 0;
        }
        EXPECT_EQ(mManager->GetPropertyHandleCount(), registered + made);
        // Under ASan: no handle is freed before its destruction, nor the block before the last.
        for (int i : {1, 2, 0})
        {
            if (!handles[i]) continue;
            ZVyxProperty* handle = handles[i];
            EXPECT_TRUE(mManager->DestroyPropertyHandle(handle));
        }
        EXPECT_EQ(hooks.sFrees, row.allocations);
        EXPECT_EQ(mManager->GetPropertyHandleCount(), registered);
    }
}
