/*
 * Checks how clashing names are made unique and turned back, first on bare strategies and then on
 * whole scenes. A strategy remembers the names it was given, so the first of a clash keeps its
 * name and later ones get a mark; results thus depend on the order of the records or of the nodes
 * in the tree. Duplicates are marked with _ncl1_, case clashes with _ncl2_ and name spaces with
 * _NSclash, each followed by a number or bit masks. In the scene tests a run such as Rename(2) or
 * Rename(1) writes marks, and Rename(7) takes them off.
 */
#include "tests/support/SceneFixture.h"
#include "sdk/scene/ZVyxMaterial.h"
#include "sdk/scene/ZVyxNode.h"
#include "sdk/scene/ZVyxPose.h"
#include "sdk/scene/ZVyxRenaming.h"
#include "sdk/scene/ZVyxScene.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace vyxplugins_200602;

namespace
{
class ZVyxRenamingTest : public vyxtest::OneSceneFixture
{
protected:
    ZVyxNode* Child(ZVyxNode* parent, const char* name)
    {
        ZVyxNode* node = mManager->CreateNode(name);
        EXPECT_TRUE(parent->AddChild(node));
        return node;
    }
    ZVyxNode* Child(const char* name) { return Child(mScene->GetRootNode(), name); }
    // Makes a new renamer for each call, so nothing counted in one run is carried by that object
    // into the next.
    void Rename(int mode)
    {
        ZVyxSceneRenamer renamer(mScene);
        renamer.RenameFor(mode);
    }
};

// Encodes the names in order with one strategy.
std::vector<std::string> Encode(ZVyxRenamingStrategy& strategy, const std::vector<std::string>& names)
{
    std::vector<std::string> out;
    for (const std::string& name : names)
    {
        ZVyxObjectName record(name.c_str());
        strategy.EncodeName(record);
        out.push_back(record.GetCurrentName());
    }
    return out;
}

// Returns the name whether or not a change was reported, because characters can be replaced
// without one: "a-b c" comes back as "a_b_c" with changed false.
std::string Decode(const char* name, bool* changed = nullptr)
{
    ZVyxRenamingStrategy strategy(true);
    ZVyxObjectName record(name);
    const bool result = strategy.DecodeName(record);
    if (changed) *changed = result;
    return record.GetCurrentName();
}
} // namespace

TEST(ZVyxRenaming, StripClassPrefix)
{
    EXPECT_STREQ(StripClassPrefix("Model::Box"), "Box");
    EXPECT_STREQ(StripClassPrefix("Box"), "Box");
    EXPECT_STREQ(StripClassPrefix("A::B::C"), "B::C");
    EXPECT_STREQ(StripClassPrefix(nullptr), "");
    // A name of 5000 characters has to come back whole, so no fixed length may cut it.
    std::string longName("Model::");
    longName.append(5000, 'x');
    EXPECT_EQ(std::string(StripClassPrefix(longName.c_str())), std::string(5000, 'x'));
}

TEST(ZVyxRenaming, NumberStrategyCountsPerName)
{
    ZNumberRenamingStrategy strategy;
    std::vector<std::string> got;
    for (const char* name : {"Box", "Box", "box", "Box", "Box1"})
    {
        ZVyxObjectName record(name);
        const bool changed = strategy.Rename(record);
        got.push_back(std::string(record.GetCurrentName()) + (changed ? "*" : ""));
    }
    // The new names are not remembered, so an original Box1 stays, and case counts.
    EXPECT_EQ(got, (std::vector<std::string>{"Box", "Box1*", "box", "Box2*", "Box1"}));
    // Clearing forgets the counts, so the next Box is a first one again and keeps its name.
    strategy.Clear();
    ZVyxObjectName again("Box");
    EXPECT_FALSE(strategy.Rename(again));
    ZRenamingStrategy* clone = strategy.Clone();
    ASSERT_NE(clone, nullptr);
    ZVyxObjectName fresh("Box");
    EXPECT_FALSE(clone->Rename(fresh)); // a clone starts empty
    delete clone;
}

TEST(ZVyxRenaming, EncodeMarksClashesByMode)
{
    struct Case
    {
        int mode;
        bool skipCaseClash;
        std::vector<std::string> in, out;
    };
    // Built by appending, which GCC 12 does not misread.
    std::string upper31(31, 'a'), lower31(31, 'a'), wideUpper("A"), wideLower("a");
    upper31 += 'B';
    lower31 += 'b';
    wideUpper.append(31, 'x').append("A");
    wideLower.append(31, 'x').append("a");
    std::string upperMarked = upper31, wideMarked = wideUpper;
    upperMarked += "_ncl2_ul-2147483648";
    wideMarked += "_ncl2_ul2";
    // A case clash takes the spelling of the first name seen, plus masks of the letters that
    // differ. The ul mask has a bit for each letter that is upper in the first name and lower in
    // this one, lu the reverse. After Foo, foo differs at position 0, giving ul1; FOO differs at 1
    // and 2, giving lu with 2 + 4 = 6. Mode 1 marks only duplicates, mode 2 only case clashes, and
    // mode 0 both.
    const Case cases[] = {
        {0, false, {"Foo", "foo", "FOO"}, {"Foo", "Foo_ncl2_ul1", "Foo_ncl2_lu6"}},
        {0, false, {"Box", "Box", "Box"}, {"Box", "Box_ncl1_1", "Box_ncl1_2"}},
        {1, false, {"Foo", "foo", "Foo"}, {"Foo", "foo", "Foo_ncl1_1"}},
        {2, false, {"Foo", "Foo", "fOo"}, {"Foo", "Foo", "Foo_ncl2_ul1lu2"}},
        {0, true, {"Foo", "foo"}, {"Foo", "foo"}},
        // Bit 31 prints as a negative 32-bit number; position 32 folds onto bit 0.
        {0, false, {upper31, lower31}, {upper31, upperMarked}},
        {0, false, {wideUpper, wideLower}, {wideUpper, wideMarked}},
    };
    for (const Case& c : cases)
    {
        ZVyxRenamingStrategy strategy(false);
        strategy.SetClashMode(c.mode);
        strategy.SetSkipCaseClash(c.skipCaseClash);
        EXPECT_EQ(Encode(strategy, c.in), c.out) << c.in[1] << " mode " << c.mode;
    }
}

TEST(ZVyxRenaming, DecodeRemovesMarks)
{
    struct Case
    {
        const char* in;
        const char* out;
        bool changed;
    };
    // Decoding applies the masks in reverse: ul1 lowers letter 0, so Foo becomes foo, and lu6
    // raises letters 1 and 2, so it becomes FOO. Marks can be stacked, and one call removes them
    // all. With nothing before the mark the name is kept.
    const Case cases[] = {
        {"Box_ncl1_3", "Box", true},
        {"Box", "Box", false},
        {"Foo_ncl2_ul1", "foo", true},
        {"Foo_ncl2_lu6", "FOO", true},
        {"Foo_ncl2_ul1_ncl1_1", "foo", true},
        {"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaB_ncl2_ul-2147483648", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaab", true},
        // A bracketed number before the mark is cut with it; other brackets keep the name.
        {"Box(2)_ncl1_1", "Box", true},
        {"Box(x)_ncl1_1", "Box_x__ncl1_1", false},
        {"_ncl1_1", "_ncl1_1", false},
        // Characters outside letters, digits and the separator become "_".
        {"a-b c", "a_b_c", false},
        {"ns:a", "ns:a", false},
    };
    for (const Case& c : cases)
    {
        // Starts as the opposite of the expected answer, so a flag that Decode failed to set would
        // be noticed.
        bool changed = !c.changed;
        EXPECT_EQ(Decode(c.in, &changed), c.out) << c.in;
        EXPECT_EQ(changed, c.changed) << c.in;
    }
}

TEST(ZVyxRenaming, ReplaceInvalidCharsKeepsTheNameSpace)
{
    ZVyxRenamingStrategy strategy(true);
    // The name is cut at its last separator. The string keeps only "the_name", while the part
    // before it is cleaned in the same way and held by the strategy for GetNameSpacePrefix.
    ZString name("my ns:sub-ns:the name");
    strategy.ReplaceInvalidChars(name, "_", false);
    EXPECT_STREQ(name.Buffer(), "the_name");
    EXPECT_STREQ(strategy.GetNameSpacePrefix(), "my_ns:sub_ns");
    ZString plain("x.y");
    strategy.ReplaceInvalidChars(plain, "_", false);
    EXPECT_STREQ(plain.Buffer(), "x_y");
    EXPECT_STREQ(strategy.GetNameSpacePrefix(), "");
}

TEST_F(ZVyxRenamingTest, UniqueNamesRoundTrip)
{
    ZVyxNode* a = Child("Box");
    ZVyxNode* b = Child("Box");
    ZVyxNode* c = Child("box");
    Rename(2);
    EXPECT_STREQ(a->GetName(), "Model::Box");
    EXPECT_STREQ(b->GetName(), "Model::Box_ncl1_1");
    EXPECT_STREQ(c->GetName(), "Model::Box_ncl2_ul1");
    Rename(7);
    EXPECT_STREQ(a->GetName(), "Model::Box");
    EXPECT_STREQ(b->GetName(), "Model::Box");
    EXPECT_STREQ(c->GetName(), "Model::box");
}

TEST_F(ZVyxRenamingTest, CaseClashesSkippedAndKindsApart)
{
    ZVyxNode* foo = Child("Foo");
    ZVyxNode* lower = Child("foo");
    ZVyxNode* box = Child("Box");
    // The material shares its name with a node, but each kind is counted apart, so neither gets a
    // mark.
    ZVyxMaterial* material = mManager->CreateMaterial("Box");
    ASSERT_TRUE(mScene->GetSceneRoot()->AddMaterial(material));
    Rename(12);
    EXPECT_STREQ(foo->GetName(), "Model::Foo");
    EXPECT_STREQ(lower->GetName(), "Model::foo");
    Rename(2);
    EXPECT_STREQ(lower->GetName(), "Model::Foo_ncl2_ul1");
    EXPECT_STREQ(box->GetName(), "Model::Box");
    EXPECT_STREQ(material->GetName(), "Material::Box");
}

// The modes that keep case clashes still cut a name's own "::" before the duplicates are
// counted, so a name set raw as "A::Box" clashes with "Box"; name spaces follow the final names.
TEST_F(ZVyxRenamingTest, DuplicatesCountedAfterPrefixing)
{
    struct Row
    {
        int mode;
        const char* leg;   // the second "ns:Leg"
        const char* space; // its name space
    };
    // Mode 4 also marks the name space both "ns:Leg" nodes share under one parent.
    const Row rows[] = {{4, "Model::ns_NSclash1:Leg_ncl1_1", "ns_NSclash1"}, {12, "Model::ns:Leg_ncl1_1", "ns"}};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.mode);
        // Nodes of the previous row would clash with the new ones. Going from the last child to
        // the first keeps the remaining indices valid during removal.
        for (int i = mScene->GetRootNode()->GetChildCount() - 1; i >= 0; --i)
            mScene->GetRootNode()->RemoveChild(mScene->GetRootNode()->GetChild(i));
        ZVyxNode* raw = Child("Box");
        // With false the name is stored as given, so a second "::" stays in it. Once "A::" is cut
        // this node is the first Box, and the plain one after it gets the mark.
        raw->SetName("Model::A::Box", false);
        ZVyxNode* plain = Child("Box");
        ZVyxNode* spaced = Child("ns:Leg");
        ZVyxNode* spacedAgain = Child("ns:Leg");
        Rename(row.mode);
        EXPECT_STREQ(raw->GetName(), "Model::Box");
        EXPECT_STREQ(plain->GetName(), "Model::Box_ncl1_1");
        EXPECT_STREQ(spaced->GetName(), "Model::ns:Leg");
        EXPECT_STREQ(spacedAgain->GetName(), row.leg);
        EXPECT_STREQ(spacedAgain->GetNameRecord().GetNameSpace(), row.space);
        EXPECT_STREQ(plain->GetNameRecord().GetNameSpace(), "");
    }
}

TEST_F(ZVyxRenamingTest, SeparatorsConvertBothWays)
{
    ZVyxNode* node = Child("a_b");
    // Turning "_" into ":" makes the part before it a name space, which the node reports until
    // mode 17 turns it back.
    Rename(16);
    EXPECT_STREQ(node->GetName(), "Model::a:b");
    EXPECT_STREQ(node->GetNameSpace(), "a");
    Rename(17);
    EXPECT_STREQ(node->GetName(), "Model::a_b");
}

TEST_F(ZVyxRenamingTest, NameSpaceClashesMarkedAndRemoved)
{
    ZVyxNode* a = Child("ns:a");
    ZVyxNode* b = Child("ns:b");
    // Takes over the marked part of its parent b, so the two still share one name space after b is
    // renamed.
    ZVyxNode* below = Child(b, "ns:d");
    ZVyxNode* p = Child("other:p");
    ZVyxNode* c = Child(p, "other:c");
    // Below "other:p" its part was no clash; beside it, it is.
    ZVyxNode* beside = Child("other:x");
    Rename(1);
    EXPECT_STREQ(beside->GetName(), "Model::other_NSclash1:x");
    EXPECT_STREQ(a->GetName(), "Model::ns:a");
    EXPECT_STREQ(b->GetName(), "Model::ns_NSclash1:b");
    EXPECT_STREQ(b->GetNameSpace(), "ns_NSclash1");
    EXPECT_STREQ(below->GetName(), "Model::ns_NSclash1:d");
    EXPECT_STREQ(below->GetNameSpace(), "ns_NSclash1");
    // A part shared with an ancestor is no clash.
    EXPECT_STREQ(c->GetName(), "Model::other:c");
    Rename(7);
    EXPECT_STREQ(b->GetName(), "Model::ns:b");
    EXPECT_STREQ(b->GetNameSpace(), "ns");
    EXPECT_STREQ(below->GetName(), "Model::ns:d");
}

TEST_F(ZVyxRenamingTest, RemovingMarksLeavesUnmarkedNames)
{
    ZVyxRenamingStrategy strategy(true);
    ZVyxNode* node = Child("Box_NSclash");
    // Both marked parts of the name space are cut, 2 and 3 alike. The node above has _NSclash
    // without a number and in its own name, and stays as it is.
    ZVyxNode* marked = Child("a_NSclash2:b_NSclash3:c");
    strategy.RemoveNameSpaceClashMarks(mScene->GetRootNode());
    EXPECT_STREQ(node->GetName(), "Model::Box_NSclash");
    EXPECT_STREQ(marked->GetName(), "Model::a:b:c");
    EXPECT_STREQ(marked->GetNameSpace(), "a:b");
}

TEST_F(ZVyxRenamingTest, PoseEntriesFollowTheirNodes)
{
    ZVyxNode* first = Child("Bone");
    ZVyxNode* second = Child("Bone");
    ZVyxPose* pose = mManager->CreatePose("Bind", true);
    ASSERT_NE(pose, nullptr);
    mScene->AddPose(pose);
    ZgeMatrix m;
    EXPECT_EQ(pose->Add("Bone", first, m, false), 0);
    // Same bare name as entry 0 but another node, so it gets its own entry. After a rename the
    // entry takes its node's name without the prefix: "Model::Bone" becomes "Bone_ncl1_1".
    EXPECT_EQ(pose->Add("Model::Bone", second, m, false), 1);
    Rename(2);
    EXPECT_STREQ(pose->GetNodeName(0), "Bone");
    EXPECT_STREQ(pose->GetNodeName(1), "Bone_ncl1_1");
    Rename(7);
    EXPECT_STREQ(second->GetName(), "Model::Bone");
    EXPECT_STREQ(pose->GetNodeName(1), "Bone");
}
