/*
 * Checks a scene as a whole: what a new one contains, how its root registers objects, and how
 * takes, clearing and destruction act on them. Each test starts with a fresh scene made by the
 * manager and reads results from the scene, its root and the manager's own counts, which reveal
 * leaks and lost nodes. The registries count uses, so an object added twice has to be released
 * twice. Many registered objects live on the test's stack, so a test must take them out before
 * they go out of scope. Takes belong to the single objects; the scene creates, selects and removes
 * them across its members.
 */
#include "tests/support/CharacterClasses.h"
#include "sdk/scene/ZVyxCameraSwitcher.h"
#include "sdk/scene/ZVyxGlobalCameraSettings.h"
#include "sdk/scene/ZVyxNode.h"
#include "sdk/scene/ZVyxNull.h"
#include "sdk/scene/ZVyxScene.h"
#include "sdk/scene/ZVyxSkeleton.h"
#include "sdk/scene/ZVyxTakeNodeContainer.h"
#include "sdk/scene/ZVyxVideo.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace vyxplugins_200602;

namespace
{
// A scene's own nodes: its root, the camera switcher and the seven producer camera nodes.
constexpr int kSceneNodeCount = 9;
// A registrable take node container of a given object type, standing in for the materials,
// textures and videos of the geometry and media issues.
class TakeObject : public ZVyxTakeNodeContainer
{
public:
    // The default take node is made in the body, once mError, whose address the base was given,
    // has been constructed. It is also why take counts in these tests start at 1.
    TakeObject(int type, const char* name) : ZVyxTakeNodeContainer(nullptr, name, &mError), mType(type)
    {
        CreateDefaultTakeNode();
    }
    // The tests pass 3 for materials, 2 for textures, 5 for videos and 10 for a generic node.
    int GetObjectType() const override { return mType; }
    // Take nodes here carry no channels, as the tests look only at their names, their number and
    // which one is current.
    void InitTakeNodeChannels(ZVyxTakeNode*) override {}
    ZVyxProperty* CreatePropertyHandle(ZProperty*) override { return nullptr; }

private:
    static constexpr const char* kTexts[1] = {"Take node error"};
    ZErrorStatus mError{kTexts, 1};
    int mType;
};

// Returns the names by value so that tests can compare them with a plain vector. The strings
// filled in belong to the caller, so they are copied first and then deleted.
std::vector<std::string> TakeNames(const ZVyxScene& scene)
{
    ZStringArray names;
    scene.FillTakeNameArray(names);
    std::vector<std::string> out;
    for (ZString* name : names) out.push_back(name->Buffer());
    ZStringArrayDeleteAll(names);
    return out;
}

class ZVyxSceneTest : public vyxtest::CharacterSceneFixture
{
protected:
    // The base setup comes first because the scene is made by the manager it provides. A failed
    // ASSERT in SetUp keeps Google Test from running the test body, so tests may use mScene
    // without checking it.
    void SetUp() override
    {
        SceneFixture::SetUp();
        mScene = mManager->CreateScene();
        ASSERT_NE(mScene, nullptr);
        mRoot = mScene->GetSceneRoot();
    }
    ZVyxScene* mScene = nullptr;
    ZVyxSceneRoot* mRoot = nullptr;
};
} // namespace

TEST_F(ZVyxSceneTest, NewScene)
{
    ZVyxNode* root = mScene->GetRootNode();
    ASSERT_NE(root, nullptr);
    EXPECT_STREQ(root->GetName(), "Model::RootNode");
    EXPECT_EQ(root->GetChildCount(), 0);
    ZVyxNode* switcher = mScene->GetCameraSwitcherNode();
    ASSERT_NE(switcher, nullptr);
    EXPECT_STREQ(switcher->GetName(), "Model::Camera Switcher");
    EXPECT_EQ(switcher->GetParent(), nullptr);
    EXPECT_FALSE(switcher->GetVisibility());
    EXPECT_EQ(switcher->GetShadingMode(), 1);
    ASSERT_NE(switcher->GetCameraSwitcher(), nullptr);
    // The switcher is part of the scene but not of the root's registry, and it has no parent
    // either. Walking down from the root node does not reach it.
    EXPECT_EQ(switcher->GetSceneRoot(), nullptr);
    EXPECT_EQ(TakeNames(*mScene), std::vector<std::string>{"Default"});
    // A new scene has the take "Default" but no take chosen as current, so the name is empty.
    EXPECT_STREQ(mScene->GetCurrentTakeName(), "");
    EXPECT_EQ(mScene->GetSceneInfo(), nullptr);
    ASSERT_NE(mScene->GetGlobalCameraSettings(), nullptr);
    EXPECT_EQ(mScene->GetGlobalCameraSettings()->GetProducerTopNode()->GetParent(), nullptr);
    EXPECT_EQ(mRoot->GetNodeCount(), 1);
    // The manager counts all nine nodes while the scene root counts one, the root node. Later
    // tests compare with this number to find nodes that were leaked or lost.
    EXPECT_EQ(mManager->GetNodeCount(), kSceneNodeCount);
}

TEST_F(ZVyxSceneTest, CountedRegistries)
{
    TakeObject red(3, "Material::Red");
    EXPECT_TRUE(mRoot->AddMaterial(&red));
    // A second add of the same object succeeds but only raises its use count, so the registry
    // still holds one entry.
    EXPECT_TRUE(mRoot->AddMaterial(&red));
    EXPECT_EQ(mRoot->GetMaterialCount(), 1);
    // False does not mean that nothing happened: one of the two uses is gone, and the message says
    // that the material stays. The next removal takes the last use and returns true.
    EXPECT_FALSE(mRoot->RemoveMaterial(&red));
    EXPECT_STREQ(mRoot->GetLastErrorString(), "Material still in use.");
    EXPECT_EQ(mRoot->FindMaterial("Material::Red"), &red);
    EXPECT_EQ(mRoot->FindMaterialIndex("Material::Red"), 0);
    EXPECT_TRUE(mRoot->RemoveMaterial(&red));
    EXPECT_EQ(mRoot->GetMaterialCount(), 0);
    EXPECT_FALSE(mRoot->RemoveMaterial(&red));
    EXPECT_STREQ(mRoot->GetLastErrorString(), "Material not found.");

    TakeObject wood(2, "Texture::Wood");
    EXPECT_FALSE(mRoot->RemoveTexture(&wood));
    EXPECT_STREQ(mRoot->GetLastErrorString(), "Texture not found.");

    TakeObject clip(5, "Video::Clip");
    TakeObject other(5, "Video::Clip");
    EXPECT_TRUE(mRoot->AddVideo(&clip));
    // A different object of a registered name is refused for videos, and the count stays at 1. The
    // material and texture registries accept repeated names, as the lookup test further down
    // relies on.
    EXPECT_FALSE(mRoot->AddVideo(&other));
    EXPECT_EQ(mRoot->GetLastErrorID(), 10);
    EXPECT_STREQ(mRoot->GetLastErrorString(), "Video name clash.");
    EXPECT_EQ(mRoot->GetVideoCount(), 1);
    // The same object again is no clash. It now has two uses, which is why it is removed twice at
    // the end of the test.
    EXPECT_TRUE(mRoot->AddVideo(&clip));

    // Covers an index beyond an empty registry, a negative one, the one just past the only video,
    // and the first of an empty registry.
    const ZVyxTakeNodeContainer* outOfRange[] = {mRoot->GetMaterial(5), mRoot->GetTexture(-1), mRoot->GetVideo(1),
                                                 mRoot->GetGenericNode(0)};
    for (const ZVyxTakeNodeContainer* got : outOfRange) EXPECT_EQ(got, nullptr);
    EXPECT_STREQ(mRoot->GetLastErrorString(), "Parameter is out of range.");
    EXPECT_EQ(mRoot->GetNode(1), nullptr);
    EXPECT_STREQ(mRoot->GetLastErrorString(), "Parameter is out of range.");
    // Releasing every use before the objects go.
    mRoot->RemoveVideo(&clip);
    mRoot->RemoveVideo(&clip);
}

// Materials and textures looked up by name answer what a search of the registry in its order
// would, after each change of the registry or of a registered object's name, and then again
// after enough lookups that an index answers them.
TEST_F(ZVyxSceneTest, NameLookupsAnswerTheFirstRegisteredOfTheName)
{
    // Both registries go through the same steps, reached through the small functions below, so a
    // failure in one alone stands out in the trace.
    for (const bool textures : {false, true})
    {
        const char* const prefix = textures ? "Texture::" : "Material::";
        SCOPED_TRACE(prefix);
        ZVyxSceneRoot* root = mRoot;
        auto add = [root, textures](ZVyxTakeNodeContainer* o) {
            return textures ? root->AddTexture(o) : root->AddMaterial(o);
        };
        auto remove = [root, textures](ZVyxTakeNodeContainer* o) {
            return textures ? root->RemoveTexture(o) : root->RemoveMaterial(o);
        };
        auto count = [root, textures] { return textures ? root->GetTextureCount() : root->GetMaterialCount(); };
        auto at = [root, textures](int i) {
            // The cast holds because this test registers nothing but TakeObject instances in these
            // two registries.
            return static_cast<TakeObject*>(textures ? root->GetTexture(i) : root->GetMaterial(i));
        };
        auto find = [root, textures](const char* name) {
            return textures ? root->FindTexture(name) : root->FindMaterial(name);
        };
        // Owns the objects for the whole round, including those already taken out of the registry.
        // Growing the vector moves the owning pointers but not the objects, so the addresses held
        // by the registry stay valid.
        std::vector<std::unique_ptr<TakeObject>> objects;
        auto named = [prefix](const char* stem) { return std::string(prefix) + stem; };
        auto make = [&objects, &named, textures](const char* stem) {
            // The object type has to suit the registry: 2 for textures, 3 for materials.
            objects.push_back(std::make_unique<TakeObject>(textures ? 2 : 3, named(stem).c_str()));
            return objects.back().get();
        };
        // Twelve, two of them sharing a name, so that lookups outgrow a plain search.
        const char* const stems[] = {"A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "Twin", "Twin"};
        for (const char* stem : stems) ASSERT_TRUE(add(make(stem)));
        // The steps run in this order on one registry, each starting from what the one before
        // left. Moving or dropping a step changes which object the later ones act on.
        const struct
        {
            const char* mChange;
            std::function<bool()> mApply;
        } steps[] = {
            {"as registered", [] { return true; }},
            {"a later one renamed to an earlier one's name",
             [&] {
                 // The rename goes to the object, not through the registry. "J" disappears, and
                 // "B" must still give the object at index 1, which stands before the renamed one.
                 at(9)->SetName(named("B").c_str(), false);
                 return true;
             }},
            {"the first twin renamed away",
             [&] {
                 // Index 10 is the first "Twin", so the answer for that name moves on to the
                 // second one, while "Single" becomes known.
                 at(10)->SetName(named("Single").c_str(), false);
                 return true;
             }},
            {"an early one removed", [&] { return remove(at(1)); }},
            {"a new one of a taken name", [&] { return add(make("C")); }},
            {"a new name", [&] { return add(make("K")); }},
            {"one added a second time", [&] { return add(at(0)); }},
            {"its second use released", [&] { return !remove(at(0)); }},
            {"the first removed", [&] { return remove(at(0)); }},
            {"a new one renamed before it is added",
             [&] {
                 // Made as "L" but already named "A" when added, so the lookup has to use the name
                 // at that moment and not the one from construction.
                 TakeObject* made = make("L");
                 made->SetName(named("A").c_str(), false);
                 return add(made);
             }},
            {"a removed one renamed and added again",
             [&] {
                 // The object leaves and returns under a new name, behind the existing "Twin".
                 // That one must still be found first, and the old name must not lead to the
                 // returned object.
                 TakeObject* gone = at(0);
                 if (!remove(gone)) return false;
                 gone->SetName(named("Twin").c_str(), false);
                 return add(gone);
             }},
        };
        // "Gone" is not given to any object, and the empty stem leaves the bare prefix, so both
        // test a miss. "J" turns into a miss after the first rename.
        const char* const sought[] = {"A", "B", "C", "D", "J", "K", "Twin", "Single", "Gone", ""};
        for (const auto& step : steps)
        {
            SCOPED_TRACE(step.mChange);
            ASSERT_TRUE(step.mApply());
            // Rounds enough for the index to be made and used.
            for (int round = 0; round < 6; ++round)
                for (const char* stem : sought)
                {
                    // Each answer is compared with a plain walk from index 0 that stops at the
                    // first match. With no match it leaves null and -1, just what the two lookups
                    // are expected to return.
                    const std::string name = named(stem);
                    ZVyxTakeNodeContainer* first = nullptr;
                    int firstAt = -1;
                    for (int i = 0; i < count() && !first; ++i)
                        if (name == at(i)->GetName()) first = at(firstAt = i);
                    EXPECT_EQ(find(name.c_str()), first) << name;
                    if (!first)
                    {
                        EXPECT_STREQ(root->GetLastErrorString(), textures ? "Texture not found." : "Material not found.");
                    }
                    if (!textures)
                    {
                        // Asked for materials only. With two objects of one name the index has to
                        // be that of the first, in line with the pointer above.
                        EXPECT_EQ(root->FindMaterialIndex(name.c_str()), firstAt) << name;
                    }
                }
            // A null name is a miss like any other.
            EXPECT_EQ(find(nullptr), nullptr);
        }
        while (count() > 0) remove(at(0));
    }
}

// A video meets, in registry order, either itself or another of its name: only the latter is
// a clash. Asked of a registry long enough that its names are looked up in an index.
TEST_F(ZVyxSceneTest, VideoClashIsTheFirstVideoOfTheName)
{
    std::vector<std::unique_ptr<TakeObject>> videos;
    auto make = [&videos](const std::string& name) {
        videos.push_back(std::make_unique<TakeObject>(5, name.c_str()));
        return videos.back().get();
    };
    // Twelve distinct names, V0 to V11; a repeated one would be refused as a clash.
    for (int i = 0; i < 12; ++i) ASSERT_TRUE(mRoot->AddVideo(make("Video::V" + std::to_string(i))));
    // Repeated lookups get the index made before any name changes, so the cases below also meet an
    // index that was built with the old names.
    for (int round = 0; round < 6; ++round) EXPECT_EQ(mRoot->FindVideo("Video::V3"), videos[3].get());
    // A later video renamed to an earlier one's name: the earlier one still adds, the later clashes.
    videos[9]->SetName("Video::V2", false);
    TakeObject* renamedLater = make("Video::Free");
    // The object had a free name when made but is called V7 by the time it is added, and that name
    // belongs to videos[7].
    renamedLater->SetName("Video::V7", false);
    const struct
    {
        const char* mCase;
        TakeObject* mVideo;
        bool mAdded;
    } cases[] = {
        {"a new video of a taken name", make("Video::V5"), false},
        {"a new video renamed to a taken name before it is added", renamedLater, false},
        {"a new name", make("Video::V12"), true},
        {"a registered video again", videos[4].get(), true},
        {"the first of a shared name", videos[2].get(), true},
        {"a later one of a shared name", videos[9].get(), false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mCase);
        // Without this, the clash of an earlier row would still be the last error when a
        // successful row expects -1.
        mRoot->GetError().ClearError();
        EXPECT_EQ(mRoot->AddVideo(c.mVideo), c.mAdded);
        EXPECT_EQ(mRoot->GetLastErrorID(), c.mAdded ? -1 : ZVyxSceneRoot::eVideoNameClash);
    }
    // Only V12 was new, so 12 becomes 13. The two registered videos that were added again gained a
    // use, not an entry.
    EXPECT_EQ(mRoot->GetVideoCount(), 13);
    while (mRoot->GetVideoCount() > 0) mRoot->Forget(mRoot->GetVideo(0));
}

TEST_F(ZVyxSceneTest, NodeRegistryErrors)
{
    // Known to the manager but attached to no scene, so removing it from this root has to fail.
    ZVyxNode* node = mManager->CreateNode("Free");
    EXPECT_FALSE(mRoot->AddNode(nullptr));
    EXPECT_STREQ(mRoot->GetLastErrorString(), "Node is null.");
    EXPECT_FALSE(mRoot->AddNode(mScene->GetRootNode()));
    EXPECT_STREQ(mRoot->GetLastErrorString(), "Node is already owned by the entity.");
    // Nor may another scene's registry hold it as well: destroyed, it would leave only one.
    ZVyxScene* other = mManager->CreateScene();
    EXPECT_FALSE(other->GetSceneRoot()->AddNode(mScene->GetRootNode()));
    EXPECT_STREQ(other->GetSceneRoot()->GetLastErrorString(), "Node is already owned by the entity.");
    // The one node is the other scene's own root node; the refused one left no trace.
    EXPECT_EQ(other->GetSceneRoot()->GetNodeCount(), 1);
    EXPECT_FALSE(mRoot->RemoveNode(node));
    EXPECT_STREQ(mRoot->GetLastErrorString(), "Node does not belong to the entity.");
    EXPECT_EQ(mRoot->GetDeformerCount(3), 0);
    // Removing a null deformer counts as success, unlike adding a null node above.
    EXPECT_TRUE(mRoot->RemoveDeformer(nullptr));
    EXPECT_EQ(GetConstraintPropertyClassId(8), -1);
    EXPECT_FALSE(IsValidConstraintType(0));
}

TEST_F(ZVyxSceneTest, CreateTakeClashOnOneMaterialStillAddsElsewhere)
{
    ZVyxNode* arm = mManager->CreateNode("Arm");
    ASSERT_TRUE(mScene->GetRootNode()->AddChild(arm));
    TakeObject red(3, "Material::Red");
    TakeObject wood(2, "Texture::Wood");
    mRoot->AddMaterial(&red);
    mRoot->AddTexture(&wood);
    // Gives the material the take in advance, which makes it the one object that clashes in the
    // call below.
    ASSERT_NE(red.CreateTakeNode("Walk"), nullptr);
    // False reports the clash but undoes nothing: the node, the root, the switcher and the texture
    // have the new take, as the loop below checks.
    EXPECT_FALSE(mScene->CreateTake("Walk"));
    EXPECT_STREQ(mScene->GetLastErrorString(), "At least one node, texture or material already has a take called Walk");
    EXPECT_EQ(mScene->GetLastErrorID(), 0);
    for (ZVyxTakeNodeContainer* c : {static_cast<ZVyxTakeNodeContainer*>(arm),
                                     static_cast<ZVyxTakeNodeContainer*>(mScene->GetRootNode()),
                                     static_cast<ZVyxTakeNodeContainer*>(mScene->GetCameraSwitcherNode()),
                                     static_cast<ZVyxTakeNodeContainer*>(&wood)})
    {
        // "Default" and "Walk" make 2, with the new take at index 1. The switcher is included
        // although it is not registered with the root.
        ASSERT_EQ(c->GetTakeNodeCount(), 2);
        EXPECT_STREQ(c->GetTakeNodeName(1), "Walk");
    }
    // Still two, so the clash did not give the material a second "Walk".
    EXPECT_EQ(red.GetTakeNodeCount(), 2);
    EXPECT_EQ(TakeNames(*mScene), (std::vector<std::string>{"Default", "Walk"}));
    // By now every one of these objects has "Walk", including the material that had it first, so
    // the removal succeeds in full.
    EXPECT_TRUE(mScene->RemoveTake("Walk"));
    EXPECT_EQ(TakeNames(*mScene), std::vector<std::string>{"Default"});
    // The default take is not removed and the call reports failure, though each object has a take
    // of that name.
    EXPECT_FALSE(mScene->RemoveTake("Default"));
    EXPECT_STREQ(mScene->GetLastErrorString(), "Not all nodes, textures and materials have a take called Default");
    // Recreated everywhere alike.
    EXPECT_TRUE(mScene->CreateTake("Run"));
    EXPECT_TRUE(mScene->SetCurrentTake("Run"));
    for (ZVyxTakeNodeContainer* c : {static_cast<ZVyxTakeNodeContainer*>(arm), static_cast<ZVyxTakeNodeContainer*>(&red),
                                     static_cast<ZVyxTakeNodeContainer*>(&wood)})
        EXPECT_STREQ(c->GetCurrentTakeNodeName(), "Run");
    // Both objects live on the stack and the scene outlives them, so they must leave the registry
    // here.
    mRoot->RemoveMaterial(&red);
    mRoot->RemoveTexture(&wood);
}

// A take no object has is refused and changes nothing; an empty name makes none current.
TEST_F(ZVyxSceneTest, SetCurrentTakeToAMissingNameChangesNothing)
{
    ZVyxNode* arm = mManager->CreateNode("Arm");
    mScene->GetRootNode()->AddChild(arm);
    ASSERT_TRUE(mScene->CreateTake("Walk"));
    ASSERT_TRUE(mScene->SetCurrentTake("Walk"));
    // The name is looked for before anything is switched, so a failure leaves the scene and its
    // nodes on "Walk" instead of on no take.
    EXPECT_FALSE(mScene->SetCurrentTake("missing"));
    EXPECT_STREQ(mScene->GetCurrentTakeName(), "Walk");
    EXPECT_STREQ(mScene->GetLastErrorString(), "No node, texture or material has a take called missing");
    for (ZVyxNode* node : {arm, mScene->GetRootNode(), mScene->GetCameraSwitcherNode()})
        EXPECT_STREQ(node->GetCurrentTakeNodeName(), "Walk");
    // An empty name is a valid request, not a missing take: it succeeds, clears the scene's
    // current name and puts the nodes back on take node 0.
    EXPECT_TRUE(mScene->SetCurrentTake(""));
    EXPECT_STREQ(mScene->GetCurrentTakeName(), "");
    for (ZVyxNode* node : {arm, mScene->GetRootNode(), mScene->GetCameraSwitcherNode()})
        EXPECT_EQ(node->GetCurrentTakeNodeIndex(), 0);
}

// Generic nodes, constraints and characters get no take from CreateTake: made current, the take
// is set on each that has it, and one without it stays on its take node 0 without failing the scene.
TEST_F(ZVyxSceneTest, TakesMadeByTheSceneBecomeCurrentWhateverFollowsThem)
{
    ZVyxNode* arm = mManager->CreateNode("Arm");
    ASSERT_TRUE(mScene->GetRootNode()->AddChild(arm));
    ZVyxGenericNode* generic = mManager->CreateGenericNode("Rig");
    ASSERT_TRUE(mScene->AddGenericNode(generic));
    // The constraint is used only through its take nodes here, so the base type is enough.
    auto* aim = static_cast<ZVyxTakeNodeContainer*>(mManager->CreateConstraint("Aim", eConstraintAim));
    ASSERT_TRUE(mScene->AddConstraint(aim));
    ASSERT_EQ(mScene->CreateCharacter("Hero"), 0);
    auto* hero = static_cast<ZVyxTakeNodeContainer*>(mScene->GetCharacter(0));
    ASSERT_TRUE(mScene->CreateTake("Walk"));
    // Added by hand after the scene made its takes. The aim can thus follow the scene to "Walk",
    // while the generic node and the character have no such take.
    ASSERT_NE(aim->CreateTakeNode("Walk"), nullptr); // the aim alone has it
    EXPECT_TRUE(mScene->SetCurrentTake("Walk"));
    EXPECT_STREQ(mScene->GetCurrentTakeName(), "Walk");
    const struct
    {
        ZVyxTakeNodeContainer* container;
        const char* current;
    } rows[] = {{arm, "Walk"}, {aim, "Walk"}, {generic, "Default"}, {hero, "Default"}};
    // The last two rows report "Default", the name of their take node 0, although selecting "Walk"
    // succeeded for the scene.
    for (const auto& row : rows)
        EXPECT_STREQ(row.container->GetCurrentTakeNodeName(), row.current) << row.container->GetName();
    // A name no object has fails, and the aim stays on its take.
    EXPECT_FALSE(mScene->SetCurrentTake("Run"));
    EXPECT_STREQ(mScene->GetLastErrorString(), "No node, texture or material has a take called Run");
    EXPECT_STREQ(aim->GetCurrentTakeNodeName(), "Walk");
}

TEST_F(ZVyxSceneTest, TakeInformationFollowsTheTakes)
{
    ZVyxTakeInfo info;
    info.mName = "Walk";
    info.mComments = "first";
    // Information is accepted only for a take the scene has. The same call succeeds once "Walk"
    // has been created.
    EXPECT_FALSE(mScene->SetTakeInfo(info));
    EXPECT_EQ(mScene->GetTakeInfoCount(), 0);
    mScene->CreateTake("Walk");
    EXPECT_TRUE(mScene->SetTakeInfo(info));
    info.mComments = "second";
    // The name is the key: a second entry for "Walk" replaces the first, so the count stays 1 and
    // the comment reads "second".
    EXPECT_TRUE(mScene->SetTakeInfo(info));
    EXPECT_EQ(mScene->GetTakeInfoCount(), 1);
    ASSERT_NE(mScene->GetTakeInfo(ZString("Walk")), nullptr);
    EXPECT_STREQ(mScene->GetTakeInfo(ZString("Walk"))->mComments.Buffer(), "second");
    // Names are compared with regard to case, so "walk" finds nothing.
    EXPECT_EQ(mScene->GetTakeInfo(ZString("walk")), nullptr);
    EXPECT_TRUE(mScene->HasTakeName(ZString("Walk")));
    EXPECT_FALSE(mScene->HasTakeName(ZString("Run")));
}

TEST_F(ZVyxSceneTest, ClearKeepsRootSwitcherAndMaterials)
{
    ZVyxNode* root = mScene->GetRootNode();
    ZVyxNode* switcher = mScene->GetCameraSwitcherNode();
    ZVyxNode* arm = mManager->CreateNode("Arm");
    root->AddChild(arm);
    // A grandchild of the root shows that clearing destroys the whole tree and not just the root's
    // direct children.
    arm->AddChild(mManager->CreateNode("Hand"));
    TakeObject red(3, "Material::Red");
    mRoot->AddMaterial(&red);
    mScene->CreateTake("Walk");
    mScene->SetCurrentTake("Walk");
    // From here on the scene is moved away from its defaults one setting at a time, so that each
    // check after Clear has something to prove.
    switcher->SetName("Model::Renamed", false);
    switcher->GetCameraSwitcher()->SetDefaultCameraIndex(4);
    mScene->GetGlobalLightSettings()->SetFogEnable(true);
    mScene->GetGlobalTimeSettings()->SetTimeMode(3);
    mScene->SetSceneInfo(mManager->CreateSceneInfo());
    ZVyxTakeInfo info;
    info.mName = "Walk";
    mScene->SetTakeInfo(info);

    mScene->Clear();
    EXPECT_EQ(mScene->GetRootNode(), root);
    EXPECT_EQ(root->GetChildCount(), 0);
    // The root node survives but "Walk" is taken off it, which leaves the default take alone.
    EXPECT_EQ(root->GetTakeNodeCount(), 1);
    EXPECT_EQ(mScene->GetCameraSwitcherNode(), switcher);
    EXPECT_STREQ(switcher->GetName(), "Model::Camera Switcher");
    EXPECT_EQ(switcher->GetTakeNodeCount(), 1);
    EXPECT_EQ(switcher->GetCameraSwitcher()->GetDefaultCameraIndex(), 1); // as a new scene's
    // "Arm" and "Hand" were destroyed, not merely detached, as detached nodes would make it 11.
    EXPECT_EQ(mManager->GetNodeCount(), kSceneNodeCount);
    EXPECT_EQ(mRoot->GetMaterialCount(), 1);
    EXPECT_FALSE(mScene->GetGlobalLightSettings()->GetFogEnable());
    EXPECT_EQ(mScene->GetGlobalTimeSettings()->GetTimeMode(), 6);
    EXPECT_EQ(mScene->GetSceneInfo(), nullptr);
    // The scene information was destroyed with the manager's knowledge, not just dropped by the
    // scene.
    EXPECT_EQ(mManager->GetSceneInfoCount(), 0);
    EXPECT_STREQ(mScene->GetCurrentTakeName(), "");
    EXPECT_EQ(mScene->GetTakeInfoCount(), 0);
    // Clear keeps materials registered, so the one on the stack still has to be released by hand.
    mRoot->RemoveMaterial(&red);
}

TEST_F(ZVyxSceneTest, SettingTheCurrentSwitcherNodeKeepsIt)
{
    ZVyxNode* switcher = mScene->GetCameraSwitcherNode();
    // Giving the scene the node it already has must not run the path that destroys the old
    // switcher, or the scene would keep a dangling pointer.
    mScene->SetCameraSwitcherNode(switcher);
    EXPECT_EQ(mScene->GetCameraSwitcherNode(), switcher);
    EXPECT_EQ(mManager->GetNodeCount(), kSceneNodeCount);
    EXPECT_STREQ(switcher->GetName(), "Model::Camera Switcher"); // still alive under ASan
    ZVyxNode* replacement = mManager->CreateNode("Camera Switcher");
    mScene->SetCameraSwitcherNode(replacement);
    EXPECT_EQ(mScene->GetCameraSwitcherNode(), replacement);
    // One node was created and the old switcher destroyed, so 9 + 1 - 1 is 9 again. The scene
    // takes charge of the switcher it is given.
    EXPECT_EQ(mManager->GetNodeCount(), kSceneNodeCount);
}

// What a read leaves on the switcher does not outlast Clear: a switcher node given to the scene
// (a file's) gives way to a new one, and the scene's own forgets its camera names.
TEST_F(ZVyxSceneTest, ClearLeavesASwitcherAsNew)
{
    // Read from the untouched scene, so that both rounds compare with the index a new switcher
    // has.
    const int newIndex = mScene->GetCameraSwitcherNode()->GetCameraSwitcher()->GetDefaultCameraIndex();
    EXPECT_EQ(newIndex, 1);
    for (const bool given : {false, true})
    {
        SCOPED_TRACE(given ? "given" : "own");
        ZVyxNode* switcher = mScene->GetCameraSwitcherNode();
        if (given)
        {
            switcher = mManager->CreateNode("Camera Switcher");
            // A plain node has no camera switcher of its own, and the calls through
            // GetCameraSwitcher below need one.
            switcher->SetNodeAttribute(mManager->CreateCameraSwitcher());
            mScene->SetCameraSwitcherNode(switcher);
        }
        // Marks the node itself, while the camera name and index below mark its attribute. Both
        // have to be gone if Clear makes a new node.
        switcher->SetDefaultLclTranslation(ZgeTVector(1.0, 2.0, 3.0, 1.0));
        switcher->GetCameraSwitcher()->AddCameraName("Model::Eye");
        switcher->GetCameraSwitcher()->SetDefaultCameraIndex(3);
        mScene->Clear();
        ZVyxNode* after = mScene->GetCameraSwitcherNode();
        ASSERT_NE(after, nullptr);
        if (given)
        {
            // The translation tells the nodes apart. Comparing addresses would not, because a new
            // node may get the memory of the destroyed one.
            EXPECT_EQ(after->GetDefaultLclTranslation().mData[0], 0.0);
        }
        else
        {
            EXPECT_EQ(after, switcher);
        }
        EXPECT_EQ(mManager->GetNodeCount(), kSceneNodeCount);
        // Nine nodes less the root leave eight attributes. A higher count would mean that the
        // attribute of a replaced switcher was left behind.
        EXPECT_EQ(mManager->GetNodeAttributeCount(), kSceneNodeCount - 1); // no attribute on the root
        EXPECT_STREQ(after->GetName(), "Model::Camera Switcher");
        ASSERT_NE(after->GetCameraSwitcher(), nullptr);
        EXPECT_EQ(after->GetCameraSwitcher()->GetCameraNameCount(), 0);
        EXPECT_EQ(after->GetCameraSwitcher()->GetDefaultCameraIndex(), newIndex);
    }
}

TEST_F(ZVyxSceneTest, PosesAndCharacterKinds)
{
    auto* pose = reinterpret_cast<ZVyxPose*>(mScene); // only kept and compared
    EXPECT_TRUE(mScene->AddPose(pose));
    EXPECT_EQ(mScene->GetPoseCount(), 1);
    EXPECT_TRUE(mScene->RemovePose(pose));
    // The first removal took the pose out, so the same pointer is now unknown and refused. With
    // the list empty, index 0 fails as well.
    EXPECT_FALSE(mScene->RemovePose(pose));
    EXPECT_FALSE(mScene->RemovePoseAt(0));
    EXPECT_EQ(mScene->GetPose(0), nullptr);
    // Characters, control-set plugs and character poses are made and kept by the scene.
    EXPECT_EQ(mScene->CreateCharacter("Hero"), 0);
    // Each kind has its own numbering, so the first plug and the first character pose are also
    // number 0.
    EXPECT_EQ(mScene->CreateControlSetPlug("Plug"), 0);
    EXPECT_EQ(mScene->CreateCharacterPose("Pose"), 0);
    EXPECT_EQ(mScene->GetCharacterCount(), 1);
    EXPECT_NE(mScene->GetControlSetPlug(0), nullptr);
    EXPECT_EQ(mScene->GetControlSetPlug(1), nullptr);
    mScene->DestroyCharacter(0);
    EXPECT_EQ(mScene->GetCharacterCount(), 0);
}

TEST_F(ZVyxSceneTest, DestroySceneWithAndWithoutItsTree)
{
    ZVyxNode* root = mScene->GetRootNode();
    root->AddChild(mManager->CreateNode("Arm"));
    ASSERT_EQ(mManager->GetNodeCount(), kSceneNodeCount + 1);
    // With false the tree is left to the manager: of 10 nodes, the switcher and the seven
    // producers go, and the root and "Arm" remain.
    EXPECT_TRUE(mManager->DestroyScene(mScene, false));
    EXPECT_EQ(mManager->GetNodeCount(), 2); // the switcher and producers went, the root and its child stay
    // The surviving root no longer points to the scene root, which was destroyed with its scene.
    EXPECT_EQ(root->GetSceneRoot(), nullptr);
    // The pointer is stale by now. The manager refuses it because the scene is no longer among its
    // own.
    EXPECT_FALSE(mManager->DestroyScene(mScene, false));
    ZVyxScene* second = mManager->CreateScene();
    second->GetRootNode()->AddChild(mManager->CreateNode("Leg"));
    // With true the root and "Leg" go too, so the 2 nodes counted next are those left by the first
    // scene.
    EXPECT_TRUE(mManager->DestroyScene(second, true));
    EXPECT_EQ(mManager->GetNodeCount(), 2);
    EXPECT_EQ(mManager->GetSceneCount(), 0);
    mScene = mManager->CreateScene(); // the manager destroys this one with itself
}

TEST_F(ZVyxSceneTest, NodesByAttributeTypeAndNameSpaces)
{
    ZVyxNode* root = mScene->GetRootNode();
    ZVyxNode* a = mManager->CreateNode("A");
    ZVyxNode* b = mManager->CreateNode("B");
    ZVyxNode* c = mManager->CreateNode("C");
    // B is added before A on purpose, so the order of the children differs from the order of
    // creation.
    root->AddChild(b);
    root->AddChild(a);
    a->AddChild(c);
    a->SetNodeAttribute(mManager->CreateNull());
    c->SetNodeAttribute(mManager->CreateNull());
    b->SetNodeAttribute(mManager->CreateSkeleton());
    ZDynamicArrayTemplate<ZVyxNode*> nodes;
    nodes.Add(root); // emptied first
    mRoot->FillNodeArrayByAttributeType(nodes, ZVyxNodeAttribute::eNULL, true);
    ASSERT_EQ(nodes.GetCount(), 2);
    EXPECT_EQ(nodes[0], a);
    // "C" is found one level further down and follows its parent.
    EXPECT_EQ(nodes[1], c);
    mRoot->FillNodeArrayByAttributeType(nodes, ZVyxNodeAttribute::eSKELETON, false);
    ASSERT_EQ(nodes.GetCount(), 1);
    EXPECT_EQ(nodes[0], b);

    TakeObject red(3, "Material::Red");
    mRoot->AddMaterial(&red);
    TakeObject texture(2, "Texture::T");
    // Names are compared with their prefix: the node created as "B" is called "Model::B".
    EXPECT_FALSE(mScene->IsNameUnique(a, "Model::B"));
    EXPECT_TRUE(mScene->IsNameUnique(a, "Model::Z"));
    // A registered object's own name counts as taken even when that object is the one asking.
    EXPECT_FALSE(mScene->IsNameUnique(&red, "Material::Red"));
    // The same text is free for a texture, as names only compete within one kind of object.
    EXPECT_TRUE(mScene->IsNameUnique(&texture, "Material::Red"));
    mRoot->RemoveMaterial(&red);
}

TEST_F(ZVyxSceneTest, ClearReleasesGenericNodesUsedTwice)
{
    TakeObject generic(10, "Rig");
    ASSERT_TRUE(mRoot->AddGenericNode(&generic));
    // One entry with two uses, so a single release would not remove it.
    ASSERT_TRUE(mRoot->AddGenericNode(&generic));
    EXPECT_EQ(mScene->GetGenericNodeCount(), 1);
    EXPECT_EQ(mRoot->FindGenericNode("Rig"), &generic);
    mScene->Clear(); // ends although one release leaves a use behind
    // The registry has to be empty here, because the generic node is on the stack and disappears
    // before the scene does.
    EXPECT_EQ(mScene->GetGenericNodeCount(), 0);
}
