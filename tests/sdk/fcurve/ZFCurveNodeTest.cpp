// Channel trees: shape by data type, navigation, names, curves, values over the tree, callbacks.
#include "sdk/fcurve/ZFCurveNode.h"
#include "sdk/object/ZDataType.h"
#include "sdk/object/ZHandle.h"
#include "sdk/object/ZObject.h"
#include "sdk/object/ZProperty.h"

#include "tests/sdk/fcurve/FCurveTestUtil.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace vyxplugins_200602_ZFCurve;
using vyxplugins_200602_ZBaselib::ZDataType;
using namespace fctest;

namespace
{
// EXPECT is used because the function returns a value: a failing ASSERT expands to a return
// without one and would not compile here. A missing type is reported by name and null is passed
// on.
ZDataType* Type(const char* name)
{
    ZDataType* type = ZDataType::FindByName(name);
    EXPECT_NE(type, nullptr) << name;
    return type;
}

// A transform tree: root "Transform" with "Lcl Translation", "Lcl Rotation", "Lcl Scaling".
ZFCurveNode* MakeTransform()
{
    ZFCurveNode* root = ZFCurveNode::Create("Transform", static_cast<ZDataType*>(nullptr));
    for (const char* name : {"Lcl Translation", "Lcl Rotation", "Lcl Scaling"})
    {
        ZFCurveNode* child = ZFCurveNode::CreateForDataType(Type(name), name);
        // Curves go to the nine X, Y and Z leaves. The three transform nodes and the root stay
        // without one, which the channel counts in later tests depend on.
        child->CreateMissingCurves();
        root->Add(child);
    }
    return root;
}

// Records what a node reports through its callback. The bits are OR-ed together over the calls, so
// a test that wants those of one event has to clear them first.
struct ChangeLog
{
    int calls = 0;
    int bits = 0;
    static void Callback(ZFCurveNode*, ZFCurveNodeCallbackRecord* record, void* data)
    {
        // The callback is a static function and knows its object just through the data pointer.
        // The same pointer has to be given to RemoveCallback.
        auto* self = static_cast<ChangeLog*>(data);
        ++self->calls;
        self->bits |= record->mChangeBits;
    }
};
} // namespace

// One row of expected results. The names array is read up to the number of children, so its
// remaining entries may be null.
struct DataTypeShape
{
    const char* type;
    int layerType;
    int children;
    const char* names[4];
};

TEST(ZFCurveNodeTree, CreateForDataTypeShapesTheTree)
{
    // Rotation types give Euler layers, scaling types multiply and the rest add. A fourth child
    // has a single blank as its name, not an empty string, and a plain number has no children at
    // all and would hold its curve itself.
    const DataTypeShape cases[] = {
        {"Lcl Rotation", KFCL_EULER_XYZ, 3, {"X", "Y", "Z", nullptr}},
        {"Rotation", KFCL_EULER_XYZ, 3, {"X", "Y", "Z", nullptr}},
        {"Lcl Scaling", KFCL_MULT, 3, {"X", "Y", "Z", nullptr}},
        {"Scaling UV", KFCL_MULT, 3, {"X", "Y", "Z", nullptr}},
        {"Lcl Translation", KFCL_ADD, 3, {"X", "Y", "Z", nullptr}},
        {"ColorAndAlpha", KFCL_ADD, 4, {"X", "Y", "Z", " "}},
        {"Lcl Quaternion", KFCL_ADD, 4, {"X", "Y", "Z", " "}},
        {"Number", KFCL_ADD, 0, {nullptr}},
    };
    for (const DataTypeShape& c : cases)
    {
        SCOPED_TRACE(c.type);
        ZFCurveNode* node = ZFCurveNode::CreateForDataType(Type(c.type), "N");
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->GetLayerType(), c.layerType);
        ASSERT_EQ(node->GetCount(), c.children);
        for (int i = 0; i < c.children; ++i)
        {
            EXPECT_STREQ(node->Get(i)->GetName(), c.names[i]);
            EXPECT_EQ(node->Get(i)->GetParent(), node);
            EXPECT_EQ(node->Get(i)->GetFCurve(), nullptr);
            EXPECT_EQ(node->Get(i)->GetDataType(), nullptr);
        }
        EXPECT_STREQ(node->GetDataTypeName(), c.type);
        delete node;
    }
}

TEST(ZFCurveNodeTree, MatrixTypeGetsSixteenChildrenWithBlankNames)
{
    ZFCurveNode* node = ZFCurveNode::CreateForDataType(Type("Matrix"), "M");
    ASSERT_EQ(node->GetCount(), 16);
    // The last child stands beyond X, Y and Z and has the same blank name as the fourth child of a
    // colour or quaternion, so such children can be told apart by index but not by name.
    EXPECT_STREQ(node->Get(15)->GetName(), " ");
    delete node;
}

TEST(ZFCurveNodeTree, TimeWarpNodesHaveAnEmptyUserName)
{
    ZFCurveNode* warp = ZFCurveNode::Create("Warp", "TimeWarp");
    ZFCurveNode* plain = ZFCurveNode::Create("Plain", "Number");
    // The user name normally starts as a copy of the name, as the plain node shows. The TimeWarp
    // data type is the exception: the name "Warp" is not copied.
    EXPECT_STREQ(warp->GetUserName(), "");
    EXPECT_STREQ(plain->GetUserName(), "Plain");
    EXPECT_EQ(plain->GetDataType(), Type("Number"));
    EXPECT_EQ(plain->GetFlags(), KFCURVENODE_DEFAULT_FLAGS);
    delete warp;
    delete plain;
}

TEST(ZFCurveNodeTree, FindByPathUsesShortNamesAndIgnoresCase)
{
    ZFCurveNode* root = MakeTransform();
    ZFCurveNode* t = root->Get(0);
    EXPECT_EQ(root->FindByPath("T/X"), t->Get(0));
    EXPECT_EQ(root->FindByPath("R/Z"), root->Get(1)->Get(2));
    EXPECT_EQ(root->FindByPath("S/y"), root->Get(2)->Get(1));
    EXPECT_EQ(root->FindByPath("lcl translation/x"), t->Get(0));
    // A missing level gives null; a name deeper in the tree is found through the subtree.
    EXPECT_EQ(root->FindByPath("T/W"), nullptr);
    // An X does exist below the root, but the first level "Q" matches nothing, so the path ends
    // there. A path is not satisfied by its last part alone.
    EXPECT_EQ(root->FindByPath("Q/X"), nullptr);
    EXPECT_EQ(root->FindByPath("X"), t->Get(0));
    // The short names count only for the transform data types.
    ZFCurveNode* plain = ZFCurveNode::Create("Translation", "Translation");
    root->Add(plain);
    EXPECT_EQ(root->FindByPath("T"), t);
    delete root;
}

// The search goes child by child, each child before its own subtree and an earlier child's
// subtree before a later child: the first match in that order wins, at any depth.
TEST(ZFCurveNodeTree, FindByPathTakesTheFirstMatchInDepthFirstOrder)
{
    // The tree is Root with First, ROLL and Inner as children. First holds Roll, which holds
    // another Inner, and ROLL holds roll. Names repeat at different depths and differ in case so
    // that the order of the search decides the result.
    ZFCurveNode* root = ZFCurveNode::Create("Root", "Root");
    ZFCurveNode* first = ZFCurveNode::Create("First", "First");
    ZFCurveNode* deep = ZFCurveNode::Create("Roll", "Roll");
    ZFCurveNode* deeper = ZFCurveNode::Create("Inner", "Inner");
    ZFCurveNode* second = ZFCurveNode::Create("ROLL", "ROLL");
    ZFCurveNode* secondChild = ZFCurveNode::Create("roll", "roll");
    ZFCurveNode* last = ZFCurveNode::Create("Inner", "Inner");
    first->Add(deep);
    deep->Add(deeper);
    second->Add(secondChild);
    root->Add(first);
    root->Add(second);
    root->Add(last);
    EXPECT_EQ(root->FindByPath("roll"), deep);     // in the first child's subtree, ahead of the second child
    EXPECT_EQ(root->FindByPath("inner"), deeper);  // two levels down in the first child, ahead of the last
    EXPECT_EQ(second->FindByPath("Roll"), secondChild); // a node is not its own match
    EXPECT_EQ(root->FindByPath("First/Roll/Inner"), deeper);
    // "ROLL" first matches the Roll under First, because case is ignored and that subtree comes
    // earlier. Inner is then searched below that node. The exact-case ROLL has no Inner, so
    // starting from it would give null.
    EXPECT_EQ(root->FindByPath("ROLL/Inner"), deeper); // each level searches from the last match
    EXPECT_EQ(root->FindByPath("Pitch"), nullptr);
    EXPECT_EQ(last->FindByPath("Inner"), nullptr); // no children: nothing
    delete root;
}

// The name index answers as the search does, for names it holds, names it leaves to the search
// (paths, the transform letters, bytes above ASCII) and names added or changed since.
TEST(ZFCurveNodeTree, NameIndexFindsWhatTheSearchFinds)
{
    ZFCurveNode* root = ZFCurveNode::Create("Root", "Root");
    root->Add(MakeTransform()); // Transform / Lcl Translation, Lcl Rotation, Lcl Scaling / X, Y, Z
    ZFCurveNode* roll = ZFCurveNode::Create("Roll", "Roll");
    roll->Add(ZFCurveNode::Create("Inner", "Inner"));
    root->Add(roll);
    // This child makes the empty name findable in the table below. The empty tree at the end of
    // the test shows that the empty name is not otherwise a match.
    root->Add(ZFCurveNode::Create("", ""));
    root->Add(ZFCurveNode::Create("weight", "weight"));
    root->Add(ZFCurveNode::Create("WEIGHT", "WEIGHT"));
    struct Row
    {
        const char* name;
        bool found;
    };
    // Expected answers that look odd at first: "T" is found but "t" is not, since the transform
    // letters are case-sensitive while ordinary names are not. "Root" is not found because a node
    // is not its own match. "Rol" and "Rolls" guard against partial matches.
    const Row rows[] = {{"roll", true},        {"ROLL", true},       {"inner", true},   {"x", true},
                        {"Z", true},           {"W", false},         {"T", true},       {"R", true},
                        {"S", true},           {"t", false},         {"transform", true}, {"Root", false},
                        {"Rol", false},        {"Rolls", false},     {"", true},        {"Weight", true},
                        {"Roll/Inner", true},  {"Inner/Roll", false}, {"lcl scaling/y", true},
                        {"\xC9t\xE9", false}};
    {
        ZFCurveNodeNameIndex index(root);
        for (const Row& row : rows)
        {
            // The search and the index are both held against the table, so a mistake common to the
            // two would still be noticed.
            EXPECT_EQ(root->FindByPath(row.name) != nullptr, row.found) << row.name;
            EXPECT_EQ(index.Finds(row.name), row.found) << row.name;
        }
        // Told of what it adds; finds what others add or destroy without being told.
        index.Added(root->AddNew("Fresh", true));
        EXPECT_TRUE(index.Finds("FRESH"));
        EXPECT_NE(root->Get(root->GetCount() - 1)->GetFCurve(), nullptr);
        // Pitch goes in two levels down without a call to Added, so the index has to notice the
        // change by itself before it can answer.
        root->Get(1)->Get(0)->Add(ZFCurveNode::Create("Pitch", "Pitch"));
        EXPECT_TRUE(index.Finds("pitch"));
        // The last child is Fresh, which the index was told about. Once it is destroyed the index
        // must drop its entry and not look at the old node.
        delete root->Get(root->GetCount() - 1);
        EXPECT_FALSE(index.Finds("fresh"));
    }
    // A name above ASCII may fold onto a letter as the locale has it: the search answers.
    root->Add(ZFCurveNode::Create("\xC9t\xE9", "\xC9t\xE9"));
    // From here on the search is the reference and not the table, because the last row, listed as
    // not found, is now in the tree.
    ZFCurveNodeNameIndex index(root);
    for (const Row& row : rows)
        EXPECT_EQ(index.Finds(row.name), root->FindByPath(row.name) != nullptr) << row.name;
    EXPECT_TRUE(index.Finds("\xC9t\xE9"));
    delete root;
    // An empty tree finds nothing, not even the empty name.
    ZFCurveNode* empty = ZFCurveNode::Create("Root", "Root");
    ZFCurveNodeNameIndex none(empty);
    EXPECT_FALSE(none.Finds(""));
    EXPECT_FALSE(none.Finds("Root"));
    delete empty;
}

TEST(ZFCurveNodeTree, FindIndexIgnoresCaseAndTheLinkedPropertyNameWins)
{
    ZFCurveNode* root = MakeTransform();
    EXPECT_EQ(root->FindIndex("lcl translation"), 0);
    EXPECT_EQ(root->FindIndex("LCL ROTATION"), 1);
    EXPECT_EQ(root->FindIndex("Lcl Scale"), -1);

    // A lambda without captures converts to the plain function pointer wanted here. While it is
    // installed the name comes from this function and the property is not read, which is why the
    // address of an int can stand in for a property.
    ZFCurveNode::SetPropertyNameFunction([](const vyxplugins_200602_ZBaselib::ZProperty*) -> const char*
                                         { return "Renamed"; });
    int fakeProperty = 0;
    root->Get(2)->SetLinkedProperty(reinterpret_cast<vyxplugins_200602_ZBaselib::ZProperty*>(&fakeProperty));
    EXPECT_EQ(root->FindIndex("renamed"), 2);
    // The linked name replaces the node's own name in look-ups and does not add to it, so the old
    // name finds nothing until the link is removed.
    EXPECT_EQ(root->FindIndex("Lcl Scaling"), -1);
    // Back to the property's own name before the fake property can be read.
    root->Get(2)->SetLinkedProperty(nullptr);
    ZFCurveNode::SetPropertyNameFunction(nullptr);
    EXPECT_EQ(root->FindIndex("Lcl Scaling"), 2);
    delete root;
}

TEST(ZFCurveNodeTree, ALinkedPropertyLendsItsOwnNameAndRenamesFollow)
{
    using namespace vyxplugins_200602_ZBaselib;
    // The handle pool is global and another test may have made it. It is destroyed at the end only
    // if it was created here.
    const bool ownPool = ZHandlePool::GetGlobal() == nullptr;
    if (ownPool)
    {
        ASSERT_TRUE(ZHandlePool::CreateGlobal());
    }
    {
        // The inner block makes the object and its property go away before the pool is destroyed
        // below.
        ZObject owner;
        ZProperty* property =
            owner.CreateProperty("Intensity", ePropertyTypeDouble, nullptr, true, false, nullptr, false);
        ASSERT_NE(property, nullptr);
        ZFCurveNode* root = MakeTransform();
        ZFCurveNode* node = root->Get(2);
        node->SetLinkedProperty(property);
        EXPECT_STREQ(node->GetName(), "Intensity");
        EXPECT_EQ(root->FindIndex("intensity"), 2);
        EXPECT_EQ(root->FindIndex("Lcl Scaling"), -1);
        // The rename is done on the property and nothing is called on the node. The new name shows
        // at once, so the node asks the property each time and keeps no copy, while its own name
        // survives for the moment the link is removed.
        ASSERT_TRUE(property->SetName("Glow", false));
        EXPECT_STREQ(node->GetName(), "Glow");
        EXPECT_EQ(root->FindByPath("GLOW"), node);
        node->SetLinkedProperty(nullptr);
        EXPECT_STREQ(node->GetName(), "Lcl Scaling");
        delete root;
    }
    if (ownPool) ZHandlePool::DestroyGlobal();
}

TEST(ZFCurveNodeTree, AddSortedInsertsByNameWithoutCase)
{
    ZFCurveNode root("root", "root", nullptr);
    root.AddSorted(ZFCurveNode::Create("a", static_cast<ZDataType*>(nullptr)));
    root.AddSorted(ZFCurveNode::Create("c", static_cast<ZDataType*>(nullptr)));
    // The result is the index where the node went in: b lands between a at 0 and c at 1, so it is
    // 1. C then goes in at 2, in front of c, and d at the end at 4.
    EXPECT_EQ(root.AddSorted(ZFCurveNode::Create("b", static_cast<ZDataType*>(nullptr))), 1);
    // Equal but for case: goes before the existing child.
    EXPECT_EQ(root.AddSorted(ZFCurveNode::Create("C", static_cast<ZDataType*>(nullptr))), 2);
    EXPECT_EQ(root.AddSorted(ZFCurveNode::Create("d", static_cast<ZDataType*>(nullptr))), 4);
    const char* order[] = {"a", "b", "C", "c", "d"};
    ASSERT_EQ(root.GetCount(), 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_STREQ(root.Get(i)->GetName(), order[i]);
    // AddSorted does not make the node the parent; delete the children by hand.
    EXPECT_EQ(root.Get(0)->GetParent(), nullptr);
    // These children have no parent, so deleting one would not take it out of the list. It has to
    // be removed first, or the root would keep a pointer to a deleted node.
    while (root.GetCount() > 0)
    {
        ZFCurveNode* child = root.Get(0);
        root.Remove(0);
        delete child;
    }
}

TEST(ZFCurveNodeTree, ChildrenAreOwnedUnlessFlagged)
{
    ZFCurveNode* root = ZFCurveNode::Create("root", static_cast<ZDataType*>(nullptr));
    ZFCurveNode* a = root->FindOrCreate("a", true);
    ASSERT_NE(a, nullptr);
    EXPECT_NE(a->GetFCurve(), nullptr);
    // The look-up ignores case, so asking for "A" returns the existing node and no second child is
    // made.
    EXPECT_EQ(root->FindOrCreate("A"), a);
    EXPECT_TRUE(root->IsChild(a));
    ZFCurveNode* b = a->FindOrCreate("b");
    EXPECT_FALSE(root->IsChild(b));
    EXPECT_TRUE(root->IsChild(b, true));
    // Deleting a child takes it out of its parent.
    delete a;
    EXPECT_EQ(root->GetCount(), 0);

    ZFCurveNode shared("shared", "shared", nullptr);
    // The flag has to be set before Add. The child then gets no parent and Clear just drops it
    // from the list; otherwise Clear would delete a node that lives on the stack.
    root->SetChildrenNotOwned(true);
    root->Add(&shared);
    EXPECT_EQ(shared.GetParent(), nullptr);
    root->Clear();
    EXPECT_EQ(root->GetCount(), 0);
    delete root;
}

TEST(ZFCurveNodeTree, GetTRSCurvesNeedsAllNine)
{
    ZFCurveNode* root = MakeTransform();
    ZFCurve *t[3], *r[3], *s[3];
    EXPECT_TRUE(root->GetTRSCurves(t, r, s));
    EXPECT_EQ(t[1], root->Get(0)->Get(1)->GetFCurve());
    EXPECT_EQ(r[2], root->Get(1)->Get(2)->GetFCurve());
    EXPECT_EQ(s[0], root->Get(2)->Get(0)->GetFCurve());
    // Removing rotation Y leaves X and Z. The slot for Y comes back null, so the curves are placed
    // by channel and Z does not move up to fill the gap. The output arrays are written even when
    // the result is false.
    root->Get(1)->Delete(1);
    EXPECT_FALSE(root->GetTRSCurves(t, r, s));
    EXPECT_EQ(r[1], nullptr);
    delete root;
}

TEST(ZFCurveNodeTree, SetFCurveWithTheCurrentCurveChangesNothing)
{
    ZFCurveNode node("n", "n", nullptr);
    ChangeLog log;
    node.AddCallback(&ChangeLog::Callback, &log);
    ZFCurve* curve = ZFCurve::Create();
    // There was no curve before, so null comes back. This first change is reported with the curve
    // bit; setting the same curve again is not reported and does not count as a change.
    EXPECT_EQ(node.SetFCurve(curve), nullptr);
    EXPECT_EQ(log.calls, 1);
    EXPECT_EQ(log.bits, KFCURVENODE_CHANGE_FCURVE);
    EXPECT_EQ(node.SetFCurve(curve), nullptr);
    EXPECT_EQ(log.calls, 1);
    // The previous curve is handed back unless destroyed.
    ZFCurve* second = ZFCurve::Create();
    // Without the second argument the old curve is returned and belongs to the caller, which
    // destroys it on the next line. With true the node destroys the old one itself and returns
    // null.
    EXPECT_EQ(node.SetFCurve(second), curve);
    ZFCurve::Destroy(curve);
    EXPECT_EQ(node.SetFCurve(ZFCurve::Create(), true), nullptr);
    // Three of the four calls changed the curve, and the repeated one left the counter alone.
    EXPECT_EQ(node.GetChangeCounter(), 3);

    // Disabled callbacks collect the bits and fire once when enabled again.
    node.EnableCallbacks(false);
    node.SetMarked(true);
    node.SetFCurve(nullptr, true);
    EXPECT_EQ(log.calls, 3);
    // Cleared so that the value checked below holds just the bits gathered while callbacks were
    // off. The two changes made in that time arrive as one call with both bits set.
    log.bits = 0;
    node.EnableCallbacks(true);
    EXPECT_EQ(log.calls, 4);
    EXPECT_EQ(log.bits, KFCURVENODE_CHANGE_MARKED | KFCURVENODE_CHANGE_FCURVE);
    // The log is declared after the node and so is destroyed first. Removing the callback keeps
    // the node from reporting to an object that is gone.
    node.RemoveCallback(&ChangeLog::Callback, &log);
    EXPECT_TRUE(node.AreCallbacksEnabled());
}

TEST(ZFCurveNodeTree, ValuesOverTheTreeFollowChannelOrder)
{
    ZFCurveNode* root = MakeTransform();
    // A curve on the root gives it a channel of its own in addition to the nine leaves, which
    // makes ten.
    root->SetFCurve(ZFCurve::Create());
    EXPECT_EQ(root->GetChannelCount(), 10);
    double in[10] = {0.5, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    // The setters and getters return the position just past the last value they used, so ten
    // values give in + 10. The order is the root, then the children in turn: 0.5 goes to the root,
    // 1 to 3 to translation and 4 to rotation X, as checked below.
    EXPECT_EQ(root->SetDefaultValues(in), in + 10);
    double out[10] = {};
    EXPECT_EQ(root->GetDefaultValues(out), out + 10);
    for (int i = 0; i < 10; ++i)
        EXPECT_DOUBLE_EQ(out[i], in[i]);
    EXPECT_FLOAT_EQ(root->Get(1)->Get(0)->GetFCurve()->GetValue(), 4.0f);

    root->AddKeyToChannels(Sec(0), in);
    double later[10];
    for (int i = 0; i < 10; ++i)
        later[i] = in[i] + 10;
    root->AddKeyToChannels(Sec(1), later);
    // Ten channels with a key at each of two times give 20 keys, and that is also why the minimum
    // and maximum per curve below are both 2.
    EXPECT_EQ(root->KeyGetCount(), 20);
    const ZFCurve* x = root->Get(0)->Get(0)->GetFCurve();
    EXPECT_EQ(x->KeyGetInterpolation(0), KFCURVE_INTERPOLATION_CUBIC);
    EXPECT_EQ(x->KeyGetTangentMode(0), KFCURVE_TANGEANT_AUTO);
    EXPECT_EQ(root->EvaluateChannels(out, Sec(1)), out + 10);
    for (int i = 0; i < 10; ++i)
        EXPECT_NEAR(out[i], later[i], 1e-5);

    int curves, total, minimum, maximum;
    root->GetKeyStatistics(curves, total, minimum, maximum);
    EXPECT_EQ(curves, 10);
    EXPECT_EQ(total, 20);
    EXPECT_EQ(minimum, 2);
    EXPECT_EQ(maximum, 2);
    EXPECT_EQ(root->GetFirstKeyTime(), Sec(0));
    EXPECT_EQ(root->GetLastKeyTime(), Sec(1));
    EXPECT_TRUE(AllKeysHaveInterpolation(root, KFCURVE_INTERPOLATION_CUBIC, false));
    EXPECT_FALSE(AllKeysHaveInterpolation(root, KFCURVE_INTERPOLATION_CONSTANT, false));

    ZFCurveNode empty("e", "e", nullptr);
    empty.CreateMissingCurves();
    // Without keys the answer is false even for the mask of all interpolations, so true means that
    // there were keys to look at. The first key time is minus infinity in the same situation.
    EXPECT_FALSE(AllKeysHaveInterpolation(&empty, KFCURVE_INTERPOLATION_ALL, false));
    EXPECT_EQ(empty.GetFirstKeyTime(), ZTime(KTIME_MINUS_INFINITE));
    delete root;
}

TEST(ZFCurveNodeTree, CloneCopiesStructureNamesAndKeys)
{
    ZFCurveNode* root = MakeTransform();
    ZFCurve* x = root->Get(0)->Get(0)->GetFCurve();
    AddKey(*x, 0, 1.0f);
    AddKey(*x, 1, 2.0f);
    root->SetRotationOrder(4);
    ZFCurveNode* copy = root->Clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetCount(), 3);
    EXPECT_STREQ(copy->Get(1)->GetName(), "Lcl Rotation");
    EXPECT_EQ(copy->Get(1)->GetLayerType(), KFCL_EULER_XYZ);
    EXPECT_EQ(copy->GetRotationOrder(), 4);
    ZFCurve* cx = copy->Get(0)->Get(0)->GetFCurve();
    ASSERT_NE(cx, nullptr);
    // The clone owns a separate curve with the same two keys, so editing one tree does not touch
    // the other.
    EXPECT_NE(cx, x);
    EXPECT_EQ(cx->KeyGetCount(), 2);

    // With the third argument true the leaves get curves but no keys; with it false they get no
    // curves, and CreateMissingCurves has to fill them in.
    ZFCurveNode* empty = root->Clone(false, false, true, -1);
    EXPECT_EQ(empty->Get(0)->Get(0)->GetFCurve()->KeyGetCount(), 0);
    ZFCurveNode* bare = root->Clone(false, false, false, -1);
    EXPECT_FALSE(bare->HasAllLeafCurves());
    bare->CreateMissingCurves();
    EXPECT_TRUE(bare->HasAllLeafCurves());

    // A copy shares the names.
    ZFCurveNode* shared = root->Clone(true, false, false, -1);
    // The user name is changed after both copies exist. The one cloned with sharing shows the new
    // name, while the plain clone keeps the old one.
    root->Get(0)->SetUserName("Moved");
    EXPECT_STREQ(shared->Get(0)->GetUserName(), "Moved");
    EXPECT_STREQ(copy->Get(0)->GetUserName(), "Lcl Translation");
    EXPECT_EQ(shared->GetSourceNode(), root);
    delete shared;
    delete bare;
    delete empty;
    delete copy;
    delete root;
}

TEST(ZFCurveNodeTree, ExtrapolationSettersRespectTheLock)
{
    ZFCurveNode node("n", "n", nullptr);
    // A node without a curve has nothing to set, and the call returns false.
    EXPECT_FALSE(node.SetPostExtrapolation(KFCURVE_EXTRAPOLATION_REPETITION));
    node.CreateMissingCurves();
    node.LockEvaluation();
    EXPECT_TRUE(node.IsEvaluationLocked());
    // The second argument says whether the lock is respected. With true the locked node refuses
    // the change; with false it is made in spite of the lock.
    EXPECT_FALSE(node.SetPostExtrapolation(KFCURVE_EXTRAPOLATION_REPETITION, true));
    EXPECT_TRUE(node.SetPostExtrapolation(KFCURVE_EXTRAPOLATION_REPETITION, false));
    node.UnlockEvaluation();
    EXPECT_TRUE(node.SetPreExtrapolationCount(3, true));
    EXPECT_EQ(node.GetFCurve()->GetPostExtrapolation(), KFCURVE_EXTRAPOLATION_REPETITION);
    EXPECT_EQ(node.GetFCurve()->GetPreExtrapolationCount(), 3);
}

// Callers keep what they found in a tree while the structure stamp holds still, so every call
// that changes what a look-up or a layered evaluation walks moves it, and evaluation, keys and
// values (which the callers read live) leave it where it is.
TEST(ZFCurveNodeTree, StructureStampMovesAtEveryStructuralChange)
{
    // The operations are plain function pointers, so their lambdas cannot capture. That is why
    // fakeProperty below is static: a lambda can use it without a capture.
    struct Case
    {
        const char* what;
        bool moves;
        void (*run)(ZFCurveNode* root);
    };
    static int fakeProperty = 0;
    const Case cases[] = {
        {"Add", true,
         [](ZFCurveNode* r) { r->Add(ZFCurveNode::Create("Extra", static_cast<ZDataType*>(nullptr))); }},
        {"AddSorted", true,
         [](ZFCurveNode* r) { r->AddSorted(ZFCurveNode::Create("A", static_cast<ZDataType*>(nullptr))); }},
        {"Remove", true,
         [](ZFCurveNode* r)
         {
             // The first child is taken out and put back at the end, so the order becomes
             // rotation, scaling, translation and Get(1) is now scaling. Its X is then removed and
             // deleted by hand, because Remove does not delete the node.
             ZFCurveNode* child = r->Get(0);
             r->Remove(0);
             r->Add(child);
             ZFCurveNode* leaf = r->Get(1)->Get(0);
             r->Get(1)->Remove(0);
             delete leaf;
         }},
        {"Delete", true, [](ZFCurveNode* r) { r->Get(1)->Delete(2); }},
        {"RemoveChild", true, [](ZFCurveNode* r) { r->RemoveChild(r->Get(2)); }},
        {"Clear", true, [](ZFCurveNode* r) { r->Get(0)->Clear(); }},
        {"delete", true, [](ZFCurveNode* r) { delete r->Get(0)->Get(1); }},
        {"SetFCurve", true, [](ZFCurveNode* r) { r->SetFCurve(ZFCurve::Create()); }},
        {"SetFCurve(null)", true, [](ZFCurveNode* r) { r->Get(0)->Get(0)->SetFCurve(nullptr, true); }},
        {"ReplaceFCurve", true, [](ZFCurveNode* r) { r->Get(0)->Get(0)->ReplaceFCurve(ZFCurve::Create()); }},
        {"SetLayerType", true, [](ZFCurveNode* r) { r->Get(0)->SetLayerType(KFCL_MULT); }},
        {"SetNextLayer", true,
         [](ZFCurveNode* r)
         { r->Get(0)->Get(0)->SetNextLayer(ZFCurveNode::Create("X", static_cast<ZDataType*>(nullptr))); }},
        {"CreateLayer", true, [](ZFCurveNode* r) { r->Get(0)->CreateLayer(1); }},
        {"EnsureLayer", true, [](ZFCurveNode* r) { r->Get(0)->EnsureLayer(3); }},
        {"RemoveLayer", true,
         [](ZFCurveNode* r)
         {
             r->Get(0)->CreateLayer(1);
             // CreateLayer has already moved the stamp, so the outer comparison would pass even if
             // RemoveLayer did nothing to it. A second reading between the two steps ties the
             // check to the removal. The copying, matching and merging cases below do the same.
             const uint64_t before = ZFCurveNode::GetStructureStamp();
             r->Get(0)->RemoveLayer(1);
             EXPECT_GT(ZFCurveNode::GetStructureStamp(), before);
         }},
        {"SetTimeWarp", true,
         [](ZFCurveNode* r)
         {
             // The new warp has no references of its own, so the one taken by SetTimeWarp is what
             // holds it, and it is not deleted here.
             ZFCurveNode* warp = ZFCurveNode::Create("Warp", static_cast<ZDataType*>(nullptr));
             warp->SetFCurve(ZFCurve::Create());
             r->Get(1)->SetTimeWarp(warp);
         }},
        {"SetQuaternionInterpolation", true,
         [](ZFCurveNode* r) { r->Get(1)->SetQuaternionInterpolation(true); }},
        {"SetLinkedProperty", true,
         [](ZFCurveNode* r)
         {
             r->Get(2)->SetLinkedProperty(
                 reinterpret_cast<vyxplugins_200602_ZBaselib::ZProperty*>(&fakeProperty));
             r->Get(2)->SetLinkedProperty(nullptr);
         }},
        {"SetPropertyNameFunction", true,
         [](ZFCurveNode*) { ZFCurveNode::SetPropertyNameFunction(nullptr); }},
        {"LinkToSource", true,
         [](ZFCurveNode* r)
         {
             ZFCurveNode* other = ZFCurveNode::Create("Other", static_cast<ZDataType*>(nullptr));
             r->Get(0)->LinkToSource(other);
             delete other;
         }},
        {"CopyNodeValues moving curves", true,
         [](ZFCurveNode* r)
         {
             ZFCurveNode* source = ZFCurveNode::Create("X", static_cast<ZDataType*>(nullptr));
             source->SetFCurve(ZFCurve::Create());
             const uint64_t before = ZFCurveNode::GetStructureStamp();
             // With true the curve is handed over and not copied, which leaves the source without
             // one. Two nodes change, and a kept pointer to the source's curve would no longer be
             // reached through it.
             r->Get(0)->Get(0)->CopyNodeValues(source, true);
             EXPECT_GT(ZFCurveNode::GetStructureStamp(), before);
             EXPECT_EQ(source->GetFCurve(), nullptr);
             delete source;
         }},
        {"MatchLayers", true,
         [](ZFCurveNode* r)
         {
             ZFCurveNode* source = r->Get(0)->Clone();
             source->CreateLayer(1);
             const uint64_t before = ZFCurveNode::GetStructureStamp();
             r->Get(0)->MatchLayers(source, false);
             EXPECT_GT(ZFCurveNode::GetStructureStamp(), before);
             delete source;
         }},
        {"MergeLayers", true,
         [](ZFCurveNode* r)
         {
             ZFCurveNode* t = r->Get(0);
             t->CreateLayer(1);
             const uint64_t before = ZFCurveNode::GetStructureStamp();
             ZFCurveNode::MergeLayers(t, nullptr, 0,
                                      KFCURVENODE_MERGE_REPLACE_TARGET | KFCURVENODE_MERGE_REMOVE_LAYERS,
                                      Sec(0), Sec(1), Sec(0.5), nullptr, nullptr, false);
             EXPECT_GT(ZFCurveNode::GetStructureStamp(), before);
         }},
        {"evaluation", false,
         [](ZFCurveNode* r)
         {
             // The transform tree has nine channels, so 16 values leave room. The calls cover
             // cached and uncached evaluation at different times where the default arguments
             // differ from the explicit ones.
             double v[16];
             r->EvaluateLayered(v, Sec(0.5));
             r->EvaluateLayered(v, Sec(0.25), nullptr, false);
             r->EvaluateChannels(v, Sec(0.75));
         }},
        {"keys and values", false,
         [](ZFCurveNode* r)
         {
             AddKey(*r->Get(0)->Get(0)->GetFCurve(), 0.5, 3.0f);
             const double values[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
             r->SetDefaultValues(values);
             r->AddKeyToChannels(Sec(2), values);
             r->Get(1)->SetPendingValue(Sec(1), values, 0);
             r->SetMarked(true, true, false, -1);
             r->SetUserName("Renamed by user");
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ZFCurveNode* root = MakeTransform();
        // The stamp is shared by the whole program and building the tree has moved it, so it is
        // read after MakeTransform. Otherwise the cases that expect no movement would fail.
        const uint64_t before = ZFCurveNode::GetStructureStamp();
        c.run(root);
        if (c.moves)
            EXPECT_GT(ZFCurveNode::GetStructureStamp(), before);
        else
            EXPECT_EQ(ZFCurveNode::GetStructureStamp(), before);
        const uint64_t kept = ZFCurveNode::GetStructureStamp();
        delete root;
        // Deleting the tree is a structural change too: a caller still holding nodes from it must
        // see the stamp move. This holds after the cases that left it alone as well.
        EXPECT_GT(ZFCurveNode::GetStructureStamp(), kept);
    }
}

// Names of every length round the block's own room (23 characters), with user names that equal
// the name, differ from it or are empty; copies share them, clones and reads hold their own.
TEST(ZFCurveNodeTree, NamesAndUserNamesOfAnyLengthStayApartFromClones)
{
    const std::string inRoom(23, 'a'), pastRoom(24, 'b'), long1(300, 'c');
    struct NameBlockRow
    {
        std::string name, userName, renamedUser;
    };
    // The renames cross the limit both ways, from 23 characters to 24 and back, and also go to and
    // from the empty name, so the storage has to change between the block's own room and a longer
    // one.
    const NameBlockRow rows[] = {
        {"", "", "u"},
        {"X", "X", ""},
        {inRoom, inRoom, pastRoom},
        {pastRoom, pastRoom, inRoom},
        {long1, "short user", long1},
        {"short", long1, "short"},
        {inRoom, "", pastRoom},
    };
    for (const NameBlockRow& row : rows)
    {
        SCOPED_TRACE(row.name.size());
        ZFCurveNode node(row.name.c_str(), row.userName.c_str(), Type("Number"));
        EXPECT_EQ(std::string(node.GetName()), row.name);
        EXPECT_EQ(std::string(node.GetUserName()), row.userName);

        ZFCurveNode* copy = ZFCurveNode::Create(node);
        ZFCurveNode* clone = node.Clone();
        ASSERT_NE(copy, nullptr);
        ASSERT_NE(clone, nullptr);
        EXPECT_EQ(copy->GetDataType(), Type("Number"));
        copy->SetUserName(row.renamedUser.c_str());
        // The copy shares the names and the linked property; the clone keeps what the node had.
        EXPECT_EQ(std::string(node.GetUserName()), row.renamedUser);
        int fakeProperty = 0;
        // While the fake property is linked just the pointers are compared. Asking for a name here
        // would read the int as a property, so the link is cleared before names are used again.
        node.SetLinkedProperty(reinterpret_cast<vyxplugins_200602_ZBaselib::ZProperty*>(&fakeProperty));
        EXPECT_EQ(copy->GetLinkedProperty(), node.GetLinkedProperty());
        node.SetLinkedProperty(nullptr);
        // A node linked to the copy's source shares the same names.
        ZFCurveNode linked("other", "other", nullptr);
        // The source is a copy of the first node, so the link joins the same set of names. The
        // name "other" is given up, and a user name set here is seen by the first node.
        linked.LinkToSource(copy);
        EXPECT_EQ(std::string(linked.GetName()), row.name);
        linked.SetUserName("through the link");
        EXPECT_STREQ(node.GetUserName(), "through the link");
        // Puts back the value that the checks further down expect, after the link overwrote it for
        // the nodes sharing it.
        copy->SetUserName(row.renamedUser.c_str());
        EXPECT_EQ(std::string(clone->GetUserName()), row.userName);
        EXPECT_EQ(std::string(clone->GetName()), row.name);
        // The user name given back as itself, and the name as the user name.
        node.SetUserName(node.GetUserName());
        EXPECT_EQ(std::string(copy->GetUserName()), row.renamedUser);
        node.SetUserName(node.GetName());
        EXPECT_EQ(std::string(copy->GetUserName()), row.name);
        // The shared names have to outlive this node, because the first node and the linked one
        // still use them. The linked node itself goes at the end of the pass.
        delete copy;
        EXPECT_EQ(std::string(node.GetName()), row.name);
        delete clone;
    }
}

// A child held as the time warp of a sibling goes with the tree whichever of the two the tree
// deletes first (ASan sees a child deleted twice or read after its deletion).
TEST(ZFCurveNodeTree, ATreeWhoseChildWarpsASiblingIsDeletedOnce)
{
    for (const bool warpFirst : {true, false})
    {
        SCOPED_TRACE(warpFirst);
        ZFCurveNode* root = ZFCurveNode::Create("root", static_cast<ZDataType*>(nullptr));
        ZFCurveNode* warp = ZFCurveNode::Create("warp", "TimeWarp");
        ZFCurveNode* node = ZFCurveNode::Create("node", static_cast<ZDataType*>(nullptr));
        ZFCurveNode* other = ZFCurveNode::Create("other", static_cast<ZDataType*>(nullptr));
        // Row 0 puts the warp after the node that uses it and row 1 puts it before, so whichever
        // end Clear starts from, both deletion orders are run.
        ZFCurveNode* const order[2][3] = {{other, node, warp}, {warp, node, other}};
        for (ZFCurveNode* child : order[warpFirst ? 1 : 0])
            root->Add(child);
        ASSERT_TRUE(node->SetTimeWarp(warp));
        // The count covers the use as a time warp but not the ownership by the parent. The warp
        // therefore has two holders, of which one is counted, and Clear has to settle both with a
        // single deletion.
        EXPECT_EQ(warp->GetReferenceCount(), 1);
        const uint64_t before = ZFCurveNode::GetStructureStamp();
        root->Clear();
        EXPECT_EQ(root->GetCount(), 0);
        EXPECT_GT(ZFCurveNode::GetStructureStamp(), before);
        delete root;
    }
}
