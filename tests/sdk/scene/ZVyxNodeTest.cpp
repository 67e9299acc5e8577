/*
 * Exercises the node class: hierarchy, scene membership, attributes, display settings and copying.
 * AddChild rests on a connection between the two nodes' property objects, so both routes refuse
 * the same links, and the refusing parent keeps the error for GetLastErrorID. A subtree joins and
 * leaves a scene root together with its parent, and names must be unique there. An attribute
 * belongs to one node at a time, hears about that node's takes and may add a channel to each.
 * CopyFrom brings these parts together, giving the target its own attribute and limits but the
 * same referenced nodes.
 */
#include "tests/support/CharacterClasses.h"
#include "sdk/object/ZVyxProperty.h"
#include "sdk/scene/ZVyxCamera.h"
#include "sdk/scene/ZVyxCameraSwitcher.h"
#include "sdk/scene/ZVyxLight.h"
#include "sdk/scene/ZVyxLimits.h"
#include "sdk/character/ZVyxMarker.h"
#include "sdk/scene/ZVyxMesh.h"
#include "sdk/scene/ZVyxNurb.h"
#include "sdk/scene/ZVyxVideo.h"
#include "sdk/scene/ZVyxNode.h"
#include "sdk/scene/ZVyxNull.h"
#include "sdk/scene/ZVyxSceneRoot.h"
#include "sdk/scene/ZVyxSkeleton.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>

using namespace vyxplugins_200602;
using namespace vyxplugins_200602_ZFCurve;
using vyxplugins_200602_ZBaselib::ZTime;

namespace
{
// An attribute of any type that counts the takes it was told about.
class CountingAttribute : public ZVyxNodeAttribute
{
public:
    // Passes a null manager to the base and is used as a local variable. A test must detach it
    // from the node before it goes out of scope.
    explicit CountingAttribute(EAttributeType type) : ZVyxNodeAttribute(nullptr), mType(type) {}
    EAttributeType GetAttributeType() const override { return mType; }
    // Counts calls without looking at which take was passed, so a test compares totals with the
    // number of takes.
    void TakeNodeAdded(ZVyxTakeNode*) override { ++mAdded; }
    void TakeNodeRemoved(ZVyxTakeNode*) override { ++mRemoved; }
    // Reported as is. The node reads it to choose its multi-take setting, which lets one class
    // stand for several kinds.
    EAttributeType mType;
    int mAdded = 0;
    int mRemoved = 0;
};

using vyxtest::Seconds;

class ZVyxNodeTest : public vyxtest::CharacterSceneFixture
{
protected:
    // Callers give the bare name; GetName then answers with the Model:: prefix, as in Model::B for
    // B.
    ZVyxNode* Node(const char* name) { return mManager->CreateNode(name); }
};
} // namespace

// Records the state from which the other tests start, including what a node without an attribute
// answers about its type.
TEST_F(ZVyxNodeTest, NewNodeState)
{
    ZVyxNode* node = Node("Arm");
    EXPECT_EQ(node->GetShadingMode(), 3);
    EXPECT_EQ(node->GetMultiTake(), 1);
    EXPECT_FALSE(node->GetMultiLayer());
    EXPECT_EQ(node->mCullingMode, 0);
    EXPECT_TRUE(node->GetVisibility());
    EXPECT_EQ(node->GetVisibilityValue(), 1.0);
    EXPECT_EQ(node->GetProperties()->GetShow(), true);
    // No attribute is attached, and the node still reports one type name and one flag, both Null.
    EXPECT_STREQ(node->GetTypeName().Buffer(), "Null");
    ASSERT_EQ(node->GetTypeFlags().GetCount(), 1);
    EXPECT_STREQ(node->GetTypeFlags().GetStringAt(0)->Buffer(), "Null");
    EXPECT_EQ(node->GetSceneRoot(), nullptr);
    EXPECT_EQ(node->GetProperties()->GetOwnerObject(), node);
    ZVyxTakeNode* take = node->GetDefaultTakeNode();
    EXPECT_NE(take->GetLclScalingZ(), nullptr);
    // The take hands out the very curve that hangs in its channel tree, so a key added through
    // either route is seen by the other.
    EXPECT_EQ(take->GetVisibility(), take->GetCurveNode()->FindByPath("Visibility")->GetFCurve());
}

// Covers direct and recursive counting, index limits and the name rules of FindChild.
TEST_F(ZVyxNodeTest, HierarchyCountsAndFindChild)
{
    ZVyxNode* root = Node("Root");
    ZVyxNode* a = Node("A");
    ZVyxNode* b = Node("B");
    ASSERT_TRUE(root->AddChild(a));
    ASSERT_TRUE(root->AddChild(b));
    for (const char* name : {"A1", "A2", "arm"}) ASSERT_TRUE(a->AddChild(Node(name)));
    EXPECT_EQ(root->GetChildCount(false), 2);
    // The two direct children plus the three below A.
    EXPECT_EQ(root->GetChildCount(true), 5);
    EXPECT_EQ(root->GetChild(1), b);
    // An index equal to the count or below zero gives null, so callers need no range check of
    // their own.
    EXPECT_EQ(root->GetChild(2), nullptr);
    EXPECT_EQ(root->GetChild(-1), nullptr);
    EXPECT_EQ(a->GetParent(), root);
    EXPECT_EQ(root->GetParent(), nullptr);
    // The part before :: is ignored, so even Texture::B finds Model::B. The rest must match in
    // case: Arm does not find arm. Without the recursive flag, A2 is not found because it sits one
    // level further down.
    struct Case
    {
        const char* name;
        bool recursive;
        const char* found;
    } cases[] = {
        {"B", false, "Model::B"},        {"Model::B", false, "Model::B"}, {"Texture::B", false, "Model::B"},
        {"A2", false, nullptr},          {"A2", true, "Model::A2"},       {"Arm", true, nullptr},
        {"b", false, nullptr},           {"Model::arm", true, "Model::arm"},
    };
    for (const Case& c : cases)
    {
        ZVyxNode* found = root->FindChild(c.name, c.recursive);
        // EXPECT_STREQ treats two null pointers as equal, so rows that expect nothing need no
        // branch of their own.
        EXPECT_STREQ(found ? found->GetName() : nullptr, c.found) << c.name;
    }
    // The rename leaves the earlier name in place beside the new one. A plain search for B now
    // fails, while the search with the third argument set still finds the node by it.
    b->SetName("Model::Renamed", false);
    EXPECT_EQ(root->FindChild("B"), nullptr);
    EXPECT_EQ(root->FindChild("B", false, true), b);
}

// A node has at most one parent, so adding it elsewhere is a move and the old parent's count drops
// to 0.
TEST_F(ZVyxNodeTest, AddChildMovesAndRemoveChildDetaches)
{
    ZVyxNode* p1 = Node("P1");
    ZVyxNode* p2 = Node("P2");
    ZVyxNode* c = Node("C");
    EXPECT_FALSE(p1->AddChild(nullptr));
    ASSERT_TRUE(p1->AddChild(c));
    ASSERT_TRUE(p2->AddChild(c));
    EXPECT_EQ(p1->GetChildCount(), 0);
    EXPECT_EQ(c->GetParent(), p2);
    // RemoveChild returns the node it detached, and null when given null.
    EXPECT_EQ(p2->RemoveChild(c), c);
    EXPECT_EQ(c->GetParent(), nullptr);
    EXPECT_EQ(p2->RemoveChild(nullptr), nullptr);
}

// Builds A above B above C and then tries links that would close the chain. Each refusal must
// leave the tree as it was, so the check has to come before any detaching.
TEST_F(ZVyxNodeTest, CyclesAreRefusedWithoutLosingTheOldParent)
{
    ZVyxNode* a = Node("A");
    ZVyxNode* b = Node("B");
    ZVyxNode* c = Node("C");
    ASSERT_TRUE(a->AddChild(b));
    ASSERT_TRUE(b->AddChild(c));
    EXPECT_FALSE(a->AddChild(a));
    // A node without children still may not become its own child.
    EXPECT_FALSE(c->AddChild(c));
    // A is two levels above C, so looking at C's immediate parent would not be enough to catch
    // this.
    EXPECT_FALSE(c->AddChild(a));
    EXPECT_STREQ(c->GetLastErrorString(), "Operation with a target of the entity would generate a cyclic graph");
    EXPECT_FALSE(c->AddChild(b));
    EXPECT_EQ(b->GetParent(), a);
    // A raw connection of the property objects is refused the same way.
    EXPECT_FALSE(c->GetProperties()->ConnectSrc(a->GetProperties(), 0));
    // After the failed links the top still has no parent and the bottom still has no children, so
    // nothing was half connected.
    EXPECT_EQ(a->GetParent(), nullptr);
    EXPECT_EQ(c->GetChildCount(), 0);
}

// The cycle check walks up from the new parent and through the child's subtree in step, and
// answers when either walk ends: each row links a child below a parent in a fresh pair of trees,
// A-B-C-D-E with leaves S1 to S3 below A, and X-Y-Z with a leaf W below X.
TEST_F(ZVyxNodeTest, CycleCheckAnswersWhicheverWalkEndsFirst)
{
    // The first seven rows are refused and the other six linked. Both groups mix deep and shallow
    // parents, so either walk gets to be the one that ends first.
    const struct
    {
        const char* mParent;
        const char* mChild;
        bool mLinked;
    } rows[] = {
        {"E", "A", false},  // the top of a deep chain with more below it than above the parent
        {"E", "C", false},  //
        {"E", "D", false},  // the parent's own parent
        {"D", "B", false},  //
        {"Y", "X", false},  //
        {"A", "A", false},  // itself
        {"E", "E", false},  // itself, without children
        {"E", "X", true},   // a small subtree below a deep parent: its walk ends first
        {"S1", "X", true},  //
        {"A", "X", true},   // a parent at the top: the walk up ends first
        {"B", "D", true},   // a grandchild with a child moves up
        {"X", "C", true},   // a subtree from the other tree, below its top
        {"C", "Z", true},   // a leaf
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(std::string(row.mParent) + " <- " + row.mChild);
        // Twelve new nodes for each row, looked up by name, so a link made in one row cannot
        // influence the next.
        std::map<std::string, ZVyxNode*> nodes;
        const char* const names[] = {"A", "B", "C", "D", "E", "S1", "S2", "S3", "X", "Y", "Z", "W"};
        for (const char* name : names) nodes[name] = Node(name);
        const char* const links[][2] = {{"A", "B"},  {"B", "C"},  {"C", "D"}, {"D", "E"}, {"A", "S1"},
                                        {"A", "S2"}, {"A", "S3"}, {"X", "Y"}, {"Y", "Z"}, {"X", "W"}};
        for (const auto& link : links) ASSERT_TRUE(nodes[link[0]]->AddChild(nodes[link[1]]));
        ZVyxNode* parent = nodes[row.mParent];
        ZVyxNode* child = nodes[row.mChild];
        // Null when the child is the top of its tree. A refused row must bring back exactly this
        // value.
        ZVyxNode* before = child->GetParent();
        EXPECT_EQ(parent->AddChild(child), row.mLinked);
        EXPECT_EQ(child->GetParent(), row.mLinked ? parent : before);
        if (!row.mLinked)
        {
            // The error is recorded on the node that was asked to take the child, not on the
            // child.
            EXPECT_EQ(parent->GetLastErrorID(), ZVyxNode::eCyclicGraph);
        }
        // The map holds every node of the row, so each is destroyed singly, whichever tree the new
        // link has put it in.
        for (auto& entry : nodes) mManager->DestroyNode(entry.second, false);
    }
}

// Follows the scene's node count as subtrees come and go: 1 for the root node alone, 3 with A and
// A1, 4 with Other, and back to 1 when A is removed with what is below it.
TEST_F(ZVyxNodeTest, SubtreeEntersAndLeavesTheParentsScene)
{
    ZVyxSceneRoot sceneRoot(mManager);
    ZVyxNode* top = sceneRoot.GetRootNode();
    ASSERT_NE(top, nullptr);
    EXPECT_STREQ(top->GetName(), "Model::RootNode");
    EXPECT_EQ(sceneRoot.GetNodeCount(), 1);
    ZVyxNode* a = Node("A");
    ZVyxNode* a1 = Node("A1");
    // Linked while neither node is in a scene, so that the next call has to register two nodes at
    // once.
    ASSERT_TRUE(a->AddChild(a1));
    ASSERT_TRUE(top->AddChild(a));
    EXPECT_EQ(a1->GetSceneRoot(), &sceneRoot);
    EXPECT_EQ(sceneRoot.GetNodeCount(), 3);
    // A node still registered in the scene cannot be connected below it without leaving first.
    ZVyxNode* other = Node("Other");
    ASSERT_TRUE(top->AddChild(other));
    // Other is already registered as a child of the root node, and a raw connection does not
    // unregister it first. The refusal is recorded on A, the would-be parent.
    EXPECT_FALSE(a->GetProperties()->ConnectSrc(other->GetProperties(), 0));
    EXPECT_EQ(a->GetLastErrorID(), ZVyxNode::eChildRefused);
    // AddChild takes it out first, so the move works.
    EXPECT_TRUE(a->AddChild(other));
    EXPECT_EQ(other->GetSceneRoot(), &sceneRoot);
    EXPECT_EQ(sceneRoot.GetNodeCount(), 4);
    top->RemoveChild(a);
    EXPECT_EQ(a->GetSceneRoot(), nullptr);
    EXPECT_EQ(other->GetSceneRoot(), nullptr);
    EXPECT_EQ(sceneRoot.GetNodeCount(), 1);
}

// Two nodes named X at different depths are allowed outside a scene but cannot both be registered
// in one.
TEST_F(ZVyxNodeTest, SubtreeWithANameClashIsNotConnected)
{
    ZVyxSceneRoot sceneRoot(mManager);
    ZVyxNode* sub = Node("Sub");
    ZVyxNode* x1 = Node("X");
    ZVyxNode* holder = Node("Holder");
    ZVyxNode* x2 = Node("X");
    ASSERT_TRUE(sub->AddChild(x1));
    ASSERT_TRUE(sub->AddChild(holder));
    // The second X goes under Holder, so the clash is only met partway through the subtree, after
    // other nodes have been looked at.
    ASSERT_TRUE(holder->AddChild(x2));
    EXPECT_FALSE(sub->SetSceneRoot(&sceneRoot, ZVyxNode::eAddSubtree));
    EXPECT_EQ(sub->GetLastErrorID(), ZVyxNode::eNodeNameClash);
    EXPECT_STREQ(sub->GetLastErrorString(), "Node name clash");
    // All or nothing: nodes met before the clash must not remain registered, so the count is still
    // that of the root node alone.
    EXPECT_EQ(sceneRoot.GetNodeCount(), 1);
    // The same subtree through the other entry point. The link must be given up too, and the error
    // now appears on the root node, which was asked to take the child.
    EXPECT_FALSE(sceneRoot.GetRootNode()->AddChild(sub));
    EXPECT_EQ(sub->GetParent(), nullptr);
    EXPECT_EQ(sub->GetSceneRoot(), nullptr);
    EXPECT_EQ(sceneRoot.GetNodeCount(), 1);
    EXPECT_EQ(sceneRoot.GetRootNode()->GetLastErrorID(), ZVyxNode::eNodeNameClash);
    EXPECT_TRUE(sub->SetSceneRoot(nullptr, ZVyxNode::eAddSubtree)); // its own scene root: true at once
}

// Uses a camera switcher because attaching one gives each take of the node a camera index channel,
// so the attribute's movements can be read from the takes.
TEST_F(ZVyxNodeTest, AttributeAttachMoveAndDetachWithTheirChannels)
{
    ZVyxNode* a = Node("A");
    ZVyxNode* b = Node("B");
    // Gives B a second take beside its default one, so the loops below cover more than the default
    // take.
    b->CreateTakeNode("Take 001");
    ZVyxCameraSwitcher* switcher = mManager->CreateCameraSwitcher();
    // SetNodeAttribute returns the attribute it replaced; A had none, so null.
    EXPECT_EQ(a->SetNodeAttribute(switcher), nullptr);
    EXPECT_EQ(a->SetNodeAttribute(switcher), nullptr); // the same one: nothing changes
    EXPECT_EQ(a->GetCameraSwitcher(), switcher);
    EXPECT_EQ(a->GetNull(), nullptr);
    EXPECT_EQ(switcher->GetNode(), a);
    ASSERT_NE(a->GetDefaultTakeNode()->GetCameraIndex(), nullptr);
    EXPECT_EQ(a->GetDefaultTakeNode()->GetCameraIndex()->GetValue(), 1.0f);
    // Attaching to B is enough to take the switcher from A. A loses both the attribute and the
    // channel, without a call of its own.
    b->SetNodeAttribute(switcher);
    EXPECT_EQ(a->GetNodeAttribute(), nullptr);
    EXPECT_EQ(a->GetDefaultTakeNode()->GetCameraIndex(), nullptr);
    EXPECT_EQ(switcher->GetNode(), b);
    for (int t = 0; t < 2; ++t) EXPECT_NE(b->GetTakeNode(t)->GetCameraIndex(), nullptr);
    // Takes made later copy the channel.
    EXPECT_NE(b->CreateTakeNode("Take 002")->GetCameraIndex(), nullptr);
    // Detaching returns the attribute to the caller and does not destroy it.
    EXPECT_EQ(b->SetNodeAttribute(nullptr), switcher);
    // Three takes by now, and the channel must go from each, including the one made after the
    // attachment.
    for (int t = 0; t < 3; ++t) EXPECT_EQ(b->GetTakeNode(t)->GetCameraIndex(), nullptr);
    EXPECT_EQ(switcher->GetNode(), nullptr);
    switcher->DisconnectFromNode(); // detached already: nothing
}

// Runs one node through five kinds of attribute. Light and camera switch multi-take off, the other
// three leave it at 1, and detaching restores 1.
TEST_F(ZVyxNodeTest, AttributeTypeDecidesMultiTakeAndMultiLayer)
{
    struct Case
    {
        ZVyxNodeAttribute::EAttributeType type;
        int multiTake;
    } cases[] = {
        {ZVyxNodeAttribute::eLIGHT, 0},   {ZVyxNodeAttribute::eCAMERA, 0}, {ZVyxNodeAttribute::eNULL, 1},
        {ZVyxNodeAttribute::eSKELETON, 1}, {ZVyxNodeAttribute::eMESH, 1},
    };
    ZVyxNode* node = Node("N");
    // With the default take this makes two, which is where the 2 in both counters comes from.
    node->CreateTakeNode("A");
    for (const Case& c : cases)
    {
        CountingAttribute attribute(c.type);
        node->SetNodeAttribute(&attribute);
        EXPECT_EQ(node->GetMultiTake(), c.multiTake) << c.type;
        EXPECT_FALSE(node->GetMultiLayer());
        EXPECT_EQ(attribute.mAdded, 2);
        // Needed in every pass: the attribute is a local of the loop body, and the node must not
        // keep a pointer to it.
        node->SetNodeAttribute(nullptr);
        EXPECT_EQ(attribute.mRemoved, 2);
        EXPECT_EQ(node->GetMultiTake(), 1);
    }
}

// The hooks run once per take, so with no takes there is nothing to report and the link itself
// must still be made. This test connects and disconnects from the attribute's side.
TEST_F(ZVyxNodeTest, AttachingToANodeWithoutTakesCallsNoTakeHook)
{
    CountingAttribute attribute(ZVyxNodeAttribute::eNULL);
    ZVyxNode* node = Node("N");
    // Removes the default take as well, since the zero count expected below allows for none.
    node->ClearTakeNodes();
    attribute.ConnectToNode(node);
    EXPECT_EQ(attribute.GetNode(), node);
    EXPECT_EQ(attribute.mAdded, 0);
    attribute.DisconnectFromNode();
    EXPECT_EQ(attribute.GetNode(), nullptr);
}

// The attribute outlives its node here, so both the attribute and the scene root have to be told
// when the node goes.
TEST_F(ZVyxNodeTest, DestroyedNodeLeavesNoPointerInItsAttributeOrScene)
{
    ZVyxSceneRoot sceneRoot(mManager);
    ZVyxNode* node = sceneRoot.GetRootNode();
    ZVyxNull* null = mManager->CreateNull();
    node->SetNodeAttribute(null);
    // Destroys the scene's own root node, the hardest case for the scene root, which holds a
    // pointer to it besides counting it.
    ASSERT_TRUE(mManager->DestroyNode(node, false));
    EXPECT_EQ(null->GetNode(), nullptr);
    EXPECT_EQ(sceneRoot.GetNodeCount(), 0);
    EXPECT_EQ(sceneRoot.GetRootNode(), nullptr);
    ZVyxNode* other = Node("Other");
    // The freed attribute can be attached again. Null comes back because Other had no attribute to
    // replace.
    EXPECT_EQ(other->SetNodeAttribute(null), nullptr);
    EXPECT_EQ(null->GetNode(), other);
}

// The interval is the union over the node and everything below it, taken from the curves of the
// current take.
TEST_F(ZVyxNodeTest, AnimationIntervalCoversTheSubtree)
{
    ZVyxNode* root = Node("Root");
    ZVyxNode* child = Node("Child");
    ZVyxNode* grandchild = Node("Grandchild");
    root->AddChild(child);
    child->AddChild(grandchild);
    // Preset to times that no key uses, so the check after the failed call can tell that the start
    // was left untouched.
    ZTime start = Seconds(10), stop = Seconds(11);
    EXPECT_FALSE(root->GetAnimationInterval(start, stop));
    EXPECT_EQ(start.Get(), Seconds(10).Get());
    ZFCurveKey key;
    key.Set(Seconds(2), 1.0f);
    child->GetCurrentTakeNode()->GetLclTranslationX()->KeyAdd(Seconds(2), key);
    key.Set(Seconds(20), 1.0f);
    // The key is two levels down and on the visibility curve, so neither depth nor kind of channel
    // may be skipped.
    grandchild->GetCurrentTakeNode()->GetVisibility()->KeyAdd(Seconds(20), key);
    EXPECT_TRUE(root->GetAnimationInterval(start, stop));
    // The start comes from the child's key at 2 s and the stop from the grandchild's at 20 s. The
    // root has no key itself.
    EXPECT_EQ(start.Get(), Seconds(2).Get());
    EXPECT_EQ(stop.Get(), Seconds(20).Get());
}

// These calls are shortcuts to properties and channels, so each is written through the node and
// read back from where the value ends up.
TEST_F(ZVyxNodeTest, DisplaySettingsAndShortcuts)
{
    ZVyxNode* node = Node("N");
    node->SetVisibility(false);
    EXPECT_FALSE(node->GetVisibility());
    EXPECT_FALSE(node->GetProperties()->GetShow());
    // The numeric setter works after visibility was switched off: the value reads 0.25 and the
    // channel of the default take gets it too.
    node->SetVisibilityValue(0.25);
    EXPECT_EQ(node->GetVisibilityValue(), 0.25);
    EXPECT_EQ(node->GetDefaultTakeNode()->GetVisibility()->GetValue(), 0.25f);
    // The vector is spread over three separate double properties, Y taking the 2. The fourth
    // component passed as 0 comes back as 1, because there is no property to hold it.
    node->SetPreferedAngle(ZgeTVector(1, 2, 3, 0));
    EXPECT_EQ(node->GetProperties()->FindProperty("PreferedAngleY")->GetValueAsDouble(), 2.0);
    EXPECT_EQ(node->GetPreferedAngle().mData[3], 1.0);
    node->SetDefaultLclRotation(ZgeTVector(10, 20, 30, 1));
    EXPECT_EQ(node->GetDefaultLclRotation().mData[2], 30.0);
    EXPECT_EQ(node->GetDefaultTakeNode()->GetLclRotationZ()->GetValue(), 30.0f);
}

// Checks two kinds of per-node bookkeeping: the flag, with its optional descent into children, and
// the list of links to characters.
TEST_F(ZVyxNodeTest, FlagsAndCharacterLinks)
{
    ZVyxNode* root = Node("Root");
    ZVyxNode* child = Node("Child");
    root->AddChild(child);
    child->SetFlagged(true);
    EXPECT_FALSE(root->IsFlagged(false));
    // The root itself is not flagged; the recursive form answers for anything below it.
    EXPECT_TRUE(root->IsFlagged(true));
    // The recursive form of the setter clears the child's flag as well.
    root->SetFlagged(false, true);
    EXPECT_FALSE(child->IsFlagged());

    auto* character = reinterpret_cast<ZVyxCharacter*>(root); // only compared, never used
    root->AddCharacterLink(character, 0, 5, 0);
    root->AddCharacterLink(character, 3, 2, 13);
    EXPECT_EQ(root->GetCharacterLinkCount(), 2);
    // A link is found only when the pointer and all three numbers match, and the answer is its
    // index in order of adding.
    EXPECT_EQ(root->FindCharacterLink(character, 3, 2, 13), 1);
    EXPECT_EQ(root->FindCharacterLink(nullptr, 3, 2, 13), -1);
    ZVyxCharacter* c = nullptr;
    int kind = -1, index = -1, sub = -1;
    EXPECT_TRUE(root->GetCharacterLink(1, &c, &kind, &index, &sub));
    EXPECT_EQ(kind, 3);
    EXPECT_EQ(sub, 13);
    EXPECT_FALSE(root->GetCharacterLink(2, &c, &kind, &index, &sub));
    // All four output pointers are required: with a valid index but a null among them, the call
    // fails.
    EXPECT_FALSE(root->GetCharacterLink(0, &c, nullptr, &index, &sub));
    // Returns the index the link had. A second removal of the same link gives -1.
    EXPECT_EQ(root->RemoveCharacterLink(character, 0, 5, 0), 0);
    EXPECT_EQ(root->RemoveCharacterLink(character, 0, 5, 0), -1);
    // Leaves no link behind, since the pointer does not refer to a real character.
    root->RemoveCharacterLink(character, 3, 2, 13);
}

// The names are kept as given, prefix included, in the order added. An index past the end gives
// null.
TEST_F(ZVyxNodeTest, ChildNamesReadFromFiles)
{
    ZVyxNode* node = Node("N");
    node->AddChildName("Model::A");
    node->AddChildName("Model::B");
    EXPECT_EQ(node->GetChildNameCount(), 2);
    EXPECT_STREQ(node->GetChildName(1), "Model::B");
    EXPECT_EQ(node->GetChildName(2), nullptr);
}

// Sets every copied part to something other than its default, so a part left out of the copy shows
// up as a default on the target.
TEST_F(ZVyxNodeTest, CopyFromTakesAttributeDisplayAndTakes)
{
    ZVyxNode* source = Node("Source");
    ZVyxNode* target = Node("Target");
    ZVyxNode* aim = Node("Aim");
    source->SetLookAtNode(aim);
    // The fourth component is kept as given, unlike vectors read from the node's properties, whose
    // W comes back as 1.
    source->SetPostTargetRotation(ZgeTVector(1, 2, 3, 4));
    ZVyxSkeleton* skeleton = mManager->CreateSkeleton();
    skeleton->SetSkeletonType(ZVyxSkeleton::eLIMB);
    skeleton->SetLimbLength(3.0);
    source->SetNodeAttribute(skeleton);
    source->SetShadingMode(5);
    source->mCullingMode = 2;
    source->SetVisibility(false);
    source->CreateTakeNode("Walk");
    ZVyxNull* null = mManager->CreateNull();
    target->SetNodeAttribute(null);
    // Taken with both the skeleton and the null in existence. Copying adds a second skeleton and
    // destroys the null, so the total must not move.
    const int attributes = mManager->GetNodeAttributeCount();

    target->CopyFrom(*source);
    // The reference is copied as a reference: both nodes now aim at the same target.
    EXPECT_EQ(target->GetLookAtNode(), aim);
    EXPECT_EQ(target->GetPostTargetRotation().mData[3], 4.0);
    ASSERT_NE(target->GetSkeleton(), nullptr);
    // The attribute is duplicated, not shared or moved. The source keeps its own, and the copy has
    // the same limb length.
    EXPECT_NE(target->GetSkeleton(), skeleton);
    EXPECT_EQ(target->GetSkeleton()->GetLimbLength(), 3.0);
    EXPECT_EQ(mManager->GetNodeAttributeCount(), attributes); // the null was replaced and destroyed
    EXPECT_EQ(target->GetShadingMode(), 5);
    EXPECT_EQ(target->mCullingMode, 2);
    EXPECT_FALSE(target->GetVisibility());
    EXPECT_EQ(target->GetTakeNodeCount(), 2);
    EXPECT_STREQ(target->GetTakeNodeName(1), "Walk");
    // The name is taken over too, so the target no longer answers to its own.
    EXPECT_STREQ(target->GetName(), "Model::Source");
}

// Every typed getter answers its own kinds only: one row per attribute kind, one column per getter.
TEST_F(ZVyxNodeTest, TypedGettersAnswerTheirKindsOnly)
{
    using Make = ZVyxNodeAttribute* (*)(ZVyxSdkManager*);
    const struct
    {
        const char* what;
        Make make;
        // One letter per getter expected to answer. Mesh, nurb and patch have G as well, because
        // the geometry getter answers for all three besides their own getters.
        const char* answers; // getters that answer it, in the order of the columns below
    } rows[] = {
        {"null", [](ZVyxSdkManager* m) -> ZVyxNodeAttribute* { return m->CreateNull(); }, "N"},
        {"marker", [](ZVyxSdkManager* m) -> ZVyxNodeAttribute* { return m->CreateMarker(); }, "K"},
        {"skeleton", [](ZVyxSdkManager* m) -> ZVyxNodeAttribute* { return m->CreateSkeleton(); }, "S"},
        {"mesh", [](ZVyxSdkManager* m) -> ZVyxNodeAttribute* { return m->CreateMesh(); }, "GM"},
        {"nurb", [](ZVyxSdkManager* m) -> ZVyxNodeAttribute* { return m->CreateNurb(); }, "GU"},
        {"patch", [](ZVyxSdkManager* m) -> ZVyxNodeAttribute* { return m->CreatePatch(); }, "GP"},
        {"camera", [](ZVyxSdkManager* m) -> ZVyxNodeAttribute* { return m->CreateCamera(); }, "C"},
        {"switcher", [](ZVyxSdkManager* m) -> ZVyxNodeAttribute* { return m->CreateCameraSwitcher(); }, "W"},
        {"light", [](ZVyxSdkManager* m) -> ZVyxNodeAttribute* { return m->CreateLight(); }, "L"},
        {"optical reference", [](ZVyxSdkManager* m) -> ZVyxNodeAttribute* { return m->CreateOpticalReference(); },
         "O"},
        {"none", [](ZVyxSdkManager*) -> ZVyxNodeAttribute* { return nullptr; }, ""},
    };
    for (const auto& r : rows)
    {
        ZVyxNode* node = Node(r.what);
        // Null for the last row, which checks that no getter answers on a node without an
        // attribute.
        ZVyxNodeAttribute* a = r.make(mManager);
        node->SetNodeAttribute(a);
        const struct
        {
            char column;
            // Held as the common base type, so that results of different getter types fit in one
            // table and can be compared with the attribute that was attached.
            const ZVyxNodeAttribute* got;
        } columns[] = {
            {'N', node->GetNull()},   {'K', node->GetMarker()},         {'S', node->GetSkeleton()},
            {'G', node->GetGeometry()}, {'M', node->GetMesh()},         {'U', node->GetNurb()},
            {'P', node->GetPatch()},  {'C', node->GetCamera()},         {'W', node->GetCameraSwitcher()},
            {'L', node->GetLight()},  {'O', node->GetOpticalReference()},
        };
        for (const auto& c : columns)
        {
            // The letter's presence in the row's string is the expected answer. Each kind is tried
            // against each getter, so a getter that answers too much fails as well as one that
            // answers too little.
            const bool answers = std::strchr(r.answers, c.column) != nullptr;
            EXPECT_EQ(c.got != nullptr, answers) << r.what << " getter " << c.column;
            if (answers)
            {
                // The getter must return the attached object itself.
                EXPECT_EQ(c.got, a) << r.what;
            }
        }
    }
}

// CopyFrom takes both pivot sets (set 0 through its setters, so that the copy evaluates as the
// source) and the three limits, which stay bound to the copy.
TEST_F(ZVyxNodeTest, CopyFromTakesPivotSetsAndLimits)
{
    ZVyxNode* source = Node("Source");
    ZVyxNode* target = Node("Target");
    for (int set = 0; set < 2; ++set)
    {
        // Scales the first component so the sets differ: rotation offset X is 1 in set 0 and 2 in
        // set 1. Copying one set over the other would be noticed.
        const double k = set + 1.0;
        source->SetRotationOffset(set, ZgeTVector(1 * k, 2, 3));
        source->SetRotationPivot(set, ZgeTVector(4 * k, 5, 6));
        source->SetRotationPivotUpdateOffset(set, ZgeTVector(7 * k, 8, 9));
        source->SetPreRotation(set, ZgeTVector(90 * k, 0, -45));
        source->SetPostRotation(set, ZgeTVector(10 * k, 20, 30));
        source->SetScalingPivot(set, ZgeTVector(-1 * k, -2, -3));
        source->SetScalingPivotUpdateOffset(set, ZgeTVector(-4 * k, -5, -6));
    }
    source->SetDefaultLclTranslation(ZgeTVector(1, 2, 3));
    source->SetDefaultLclRotation(ZgeTVector(10, 20, 30));
    ZVyxLimitsAccessor from(&source->GetLimits());
    from.SetEnable(eLIMIT_TRANSLATION, true);
    from.SetMinimum(eLIMIT_TRANSLATION, ZgeTVector(-1, -1, -1));
    from.SetMaximum(eLIMIT_TRANSLATION, ZgeTVector(0.5, 1.5, 2.5));
    // Active on X and Z only. With the default translation (1, 2, 3) and maximum (0.5, 1.5, 2.5),
    // X is held to 0.5 and Z to 2.5, while Y stays at 2.
    source->GetLimits().mTranslationLimits.SetLimitMaximumActive(true, false, true);
    from.SetEnable(eLIMIT_ROTATION, true);
    from.SetMaximum(eLIMIT_ROTATION, ZgeTVector(45, 45, 45));
    // Only Y is limited, at 45. The default rotation has 20 there, so this limit is copied without
    // changing the evaluation.
    source->GetLimits().mRotationLimits.SetLimitMaximumActive(false, true, false);

    target->CopyFrom(*source);
    // Gives the target the same default transform by hand, so the comparison of global matrices at
    // the end depends on pivots, rotations and limits.
    target->SetDefaultLclTranslation(ZgeTVector(1, 2, 3));
    target->SetDefaultLclRotation(ZgeTVector(10, 20, 30));
    using Getter = ZgeTVector (ZVyxNode::*)(int) const;
    // Member function pointers let one loop compare seven getters over two sets and three axes.
    // The stream text names the set and axis of a mismatch.
    for (Getter get : {Getter(&ZVyxNode::GetRotationOffset), Getter(&ZVyxNode::GetRotationPivot),
                       Getter(&ZVyxNode::GetRotationPivotUpdateOffset), Getter(&ZVyxNode::GetPreRotation),
                       Getter(&ZVyxNode::GetPostRotation), Getter(&ZVyxNode::GetScalingPivot),
                       Getter(&ZVyxNode::GetScalingPivotUpdateOffset)})
        for (int set = 0; set < 2; ++set)
            for (int a = 0; a < 3; ++a)
                EXPECT_EQ((target->*get)(set)[a], (source->*get)(set)[a]) << "set " << set << " axis " << a;
    ZVyxLimitsAccessor to(&target->GetLimits());
    EXPECT_TRUE(to.GetEnable(eLIMIT_TRANSLATION));
    EXPECT_TRUE(to.GetEnable(eLIMIT_ROTATION));
    bool x, y, z;
    target->GetLimits().mTranslationLimits.GetLimitMaximumActive(x, y, z);
    // The middle flag is off, so this also catches a copy that simply switches on all three axes.
    EXPECT_TRUE(x && !y && z);
    EXPECT_EQ(to.GetMaximum(eLIMIT_TRANSLATION)[2], 2.5);
    EXPECT_EQ(to.GetMaximum(eLIMIT_ROTATION)[1], 45.0);
    // The limits keep a pointer to their node. Copying that pointer along with the values would
    // leave the target's limits bound to the source.
    EXPECT_EQ(target->GetLimits().GetNode(), target);
    // The copy evaluates as the source: pivots, rotations and the clamped translation.
    const double* want = source->GetGlobalFromDefaultTake().GetConstData();
    const double* got = target->GetGlobalFromDefaultTake().GetConstData();
    // Compares all sixteen matrix elements. The small tolerance allows for rounding in the
    // rotation products.
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(got[i], want[i], 1e-12) << i;
}
