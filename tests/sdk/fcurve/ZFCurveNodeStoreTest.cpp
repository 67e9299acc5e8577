// Channel trees written into VYX files (binary and ASCII) and read back: names, user names,
// layers, time-warp ids, matching of child blocks, the layer-type rules and hostile input.
#include "sdk/base/ZSortedKeyValueSet.h"
#include "sdk/fcurve/ZFCurveNode.h"
#include "sdk/io/ZVyx.h"
#include "sdk/object/ZDataType.h"

#include "tests/sdk/fcurve/FCurveTestUtil.h"
#include "tests/support/MemoryVyx.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

using namespace vyxplugins_200602_ZFCurve;
using vyxplugins_200602::ZVyx;
using vyxplugins_200602_ZBaselib::ZDataType;
using vyxplugins_200602_ZBaselib::ZSortedKeyValueSet;
using namespace fctest;
using MemoryFile = vyxtest::MemoryVyx;

namespace
{
ZDataType* DataType(const char* name)
{
    return ZDataType::FindByName(name);
}

// A take-like tree: "Transform" holding translation (keys), rotation and scaling nodes.
ZFCurveNode* MakeTree()
{
    // The cast picks an overload. Create takes its second argument either as a ZDataType pointer
    // or as the name of a type, so a bare nullptr would be ambiguous. The root ends up with no
    // data type and just groups the three transform nodes.
    ZFCurveNode* root = ZFCurveNode::Create("Transform", static_cast<ZDataType*>(nullptr));
    for (const char* name : {"Lcl Translation", "Lcl Rotation", "Lcl Scaling"})
    {
        ZFCurveNode* child = ZFCurveNode::CreateForDataType(DataType(name), name);
        // CreateForDataType builds the X, Y and Z nodes but leaves them without curves. Without
        // this call the curve taken from translation X below would be null.
        child->CreateMissingCurves();
        root->Add(child);
    }
    ZFCurve* x = root->Get(0)->Get(0)->GetFCurve();
    // Translation X holds 1 at time 0 and 4 at time 1. The round trip later looks for a count of
    // two and for the 4 in the second key.
    AddKey(*x, 0, 1.0f);
    AddKey(*x, 1, 4.0f, KFCURVE_INTERPOLATION_LINEAR);
    double s[3] = {1, 2, 3};
    // Three different values, so that a component read into the wrong place shows up: the round
    // trip expects 2 at index 1.
    root->Get(2)->SetDefaultValues(s);
    return root;
}

// Empty shape of MakeTree to read into.
ZFCurveNode* MakeShape()
{
    // CreateMissingCurves is left out here on purpose of the tests: the leaves start with null
    // curves, so a curve found after reading was made by the reader and not by this helper.
    ZFCurveNode* root = ZFCurveNode::Create("Transform", static_cast<ZDataType*>(nullptr));
    for (const char* name : {"Lcl Translation", "Lcl Rotation", "Lcl Scaling"})
        root->Add(ZFCurveNode::CreateForDataType(DataType(name), name));
    return root;
}

// The channels of a tree written as children of the file's top level.
void StoreChildren(ZVyx& file, const ZFCurveNode* root, bool onlyDefaults = false)
{
    // The root itself is not written. The file gets one "Channel" block per child at its top
    // level, which is the layout ReadChildren expects when it passes the root as the parent to
    // match against.
    for (int i = 0; i < root->GetCount(); ++i)
        root->Get(i)->Store(file, onlyDefaults, true, true, "Channel", false, false);
}

void ReadChildren(ZVyx& file, ZFCurveNode* root)
{
    // One call consumes one block and returns the node it filled; null ends the loop. Null does
    // not say why reading stopped, so a caller that cares also has to look at the file's last
    // error.
    while (ZFCurveNode::ReadChannel(file, root, false, true, false))
    {
    }
}
} // namespace

// The parameter is true for a binary file and false for an ASCII one. Checks on the written text
// run for false alone, while the checks on the tree read back run for both.
class ChannelStorage : public ::testing::TestWithParam<bool>
{
};

TEST_P(ChannelStorage, RoundTripWithShortNamesAndLayers)
{
    ZFCurveNode* tree = MakeTree();
    // The layer gets id 2 although it is the first one made, so a reader that numbered layers by
    // position would give 1 and fail below. Its single key sits on Y, a channel that has no keys
    // in the base.
    ZFCurveNode* layer = tree->Get(0)->CreateLayer(2);
    AddKey(*layer->Get(1)->GetFCurve(), 0.5, 7.0f);
    const double r[3] = {10, 20, 30};
    tree->Get(1)->SetDefaultValues(r);

    MemoryFile mem(GetParam());
    ASSERT_TRUE(mem.Write([&](ZVyx& f) { StoreChildren(f, tree); }));
    if (!GetParam())
    {
        const std::string text = mem.Text();
        // The nodes are named "Lcl Translation" and "Lcl Rotation", but the file holds the short
        // names. Reading therefore has to match "T" and "R" through the data types of the nodes in
        // the shape.
        EXPECT_NE(text.find("Channel: \"T\""), std::string::npos) << text;
        EXPECT_NE(text.find("Channel: \"R\""), std::string::npos);
        EXPECT_NE(text.find("LayerChannel"), std::string::npos);
        // These nodes have user names equal to their names, and in that case the field is left out
        // of the file.
        EXPECT_EQ(text.find("UserName"), std::string::npos);
    }

    ZVyx file;
    ASSERT_TRUE(mem.Open(file));
    ZFCurveNode* read = MakeShape();
    ReadChildren(file, read);
    // ReadChildren stops in the same way at the end of the file and at a refused block, so the
    // error is checked before the contents. The count of 3 after it shows that the blocks filled
    // the nodes of the shape and added none.
    EXPECT_NE(file.GetLastErrorID(), ZVyx::eInvalidData);
    ASSERT_EQ(read->GetCount(), 3);
    ZFCurveNode* t = read->Get(0);
    ASSERT_NE(t->Get(0)->GetFCurve(), nullptr);
    EXPECT_EQ(t->Get(0)->GetFCurve()->KeyGetCount(), 2);
    EXPECT_FLOAT_EQ(t->Get(0)->GetFCurve()->KeyGetValue(1), 4.0f);
    EXPECT_EQ(t->GetLayerType(), KFCL_ADD);
    EXPECT_EQ(read->Get(1)->GetLayerType(), KFCL_EULER_XYZ);
    EXPECT_EQ(read->Get(2)->GetLayerType(), KFCL_MULT);
    double v[3];
    read->Get(1)->GetDefaultValues(v);
    EXPECT_DOUBLE_EQ(v[2], 30);
    read->Get(2)->GetDefaultValues(v);
    EXPECT_DOUBLE_EQ(v[1], 2);

    // The layer chain comes back with its id, shared names and structure.
    ZFCurveNode* member = t->GetNextLayer();
    ASSERT_NE(member, nullptr);
    EXPECT_EQ(member->GetLayerId(), 2);
    EXPECT_EQ(member->GetLayer0Node(), t);
    EXPECT_STREQ(member->GetName(), "Lcl Translation");
    ASSERT_EQ(member->GetCount(), 3);
    // The link to the base exists on the layer's children too: Y of the layer points to Y of the
    // base node, and not to the translation node that heads the chain.
    EXPECT_EQ(member->Get(1)->GetLayer0Node(), t->Get(1));
    EXPECT_EQ(member->Get(1)->GetLayerId(), 2);
    EXPECT_EQ(member->Get(1)->GetFCurve()->KeyGetCount(), 1);
    double layered[3], expected[3];
    // Evaluation at 0.5, the time of the layer's key, is compared with the tree that was written.
    // This covers base keys, layer key and layer type together, where the checks above look at
    // them one by one.
    t->EvaluateLayered(layered, Sec(0.5), nullptr, false);
    tree->Get(0)->EvaluateLayered(expected, Sec(0.5), nullptr, false);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(layered[i], expected[i], 1e-5);
    delete read;
    delete tree;
}

TEST_P(ChannelStorage, OnlyDefaultsWritesNeitherKeysNorLayers)
{
    ZFCurveNode* tree = MakeTree();
    // The tree now has both keys and a layer, so their absence after reading comes from the
    // onlyDefaults argument and not from a tree that had nothing to write.
    tree->Get(0)->CreateLayer(1);
    MemoryFile mem(GetParam());
    ASSERT_TRUE(mem.Write([&](ZVyx& f) { StoreChildren(f, tree, true); }));
    ZVyx file;
    ASSERT_TRUE(mem.Open(file));
    ZFCurveNode* read = MakeShape();
    ReadChildren(file, read);
    // The curve still has to exist, since its default value was stored. It is 0 and not the 1 or 4
    // of the keys, so key values did not leak into the default.
    EXPECT_EQ(read->Get(0)->Get(0)->GetFCurve()->KeyGetCount(), 0);
    EXPECT_FLOAT_EQ(read->Get(0)->Get(0)->GetFCurve()->GetValue(), 0.0f);
    EXPECT_EQ(read->Get(0)->GetNextLayer(), nullptr);

    // The version-5 form keeps the keys and still leaves the layers out.
    MemoryFile keys(GetParam());
    ASSERT_TRUE(keys.Write(
        [&](ZVyx& f)
        {
            for (int i = 0; i < tree->GetCount(); ++i)
                tree->Get(i)->StoreWithoutLayerChannel(f, true, true, "Channel", false, false);
        }));
    ZVyx second;
    ASSERT_TRUE(keys.Open(second));
    // A fresh shape is needed, because the first one has already been filled by the file above and
    // would mix the two results.
    ZFCurveNode* again = MakeShape();
    ReadChildren(second, again);
    EXPECT_EQ(again->Get(0)->Get(0)->GetFCurve()->KeyGetCount(), 2);
    EXPECT_EQ(again->Get(0)->GetNextLayer(), nullptr);
    delete again;
    delete read;
    delete tree;
}

TEST_P(ChannelStorage, UserNamesAndCreatedNodes)
{
    ZFCurveNode* top = ZFCurveNode::Create("Visibility", "Visibility");
    top->CreateMissingCurves();
    ZFCurveNode* renamed = ZFCurveNode::Create("Weight", "Weight");
    renamed->SetUserName("Heaviness");
    renamed->CreateMissingCurves();
    MemoryFile mem(GetParam());
    ASSERT_TRUE(mem.Write(
        [&](ZVyx& f)
        {
            top->Store(f, false, false, false, "Channel", false, false);
            renamed->Store(f, false, false, false, "Channel", false, false);
        }));
    if (!GetParam())
    {
        const std::string text = mem.Text();
        // Equal results from find and rfind mean at most one occurrence, as both give npos when
        // the text is absent. The search for "Heaviness" below rules out that case. The one field
        // belongs to the renamed node; the other node's user name equals its name.
        EXPECT_EQ(text.find("UserName"), text.rfind("UserName")) << "one user name only";
        EXPECT_NE(text.find("Heaviness"), std::string::npos);
    }
    ZVyx file;
    ASSERT_TRUE(mem.Open(file));
    // ReadTopChannel has no parent to match against: it builds a new node for the next block and
    // the caller deletes it. With two blocks in the file the third call returns null.
    ZFCurveNode* a = ZFCurveNode::ReadTopChannel(file, false, false);
    ZFCurveNode* b = ZFCurveNode::ReadTopChannel(file, false, false);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(ZFCurveNode::ReadTopChannel(file, false, false), nullptr);
    EXPECT_STREQ(a->GetName(), "Visibility");
    EXPECT_STREQ(a->GetUserName(), "Visibility");
    EXPECT_STREQ(b->GetUserName(), "Heaviness");
    EXPECT_NE(a->GetFCurve(), nullptr);
    // The node was created with a type name, but none comes back from the file, so a node read
    // this way has no data type even though it does have its curve.
    EXPECT_EQ(a->GetDataType(), nullptr);
    delete a;
    delete b;
    delete renamed;
    delete top;
}

TEST_P(ChannelStorage, BodyFieldsMatchInAnyCaseAndOrderAndNoLonger)
{
    // Field names as the file spells them, in the writer's order or reversed, among decoys that
    // share a prefix with a field: a body reads the same whatever the spelling and order.
    const struct
    {
        int spelling; // 0 as written, 1 lower case, 2 upper case
        bool reversed;
    } rows[] = {{0, false}, {1, true}, {2, false}, {2, true}};
    for (const auto& row : rows)
    {
        // Only the real fields go through this helper. The decoys "Defaults" and "Keys" are
        // written with fixed spelling, and they would give a default of 99 or a key count of 5 if
        // names were matched by prefix.
        auto spell = [&](const char* name)
        {
            std::string s(name);
            // The cast matters because tolower and toupper are undefined for negative values other
            // than EOF, which a plain char may hold.
            for (char& c : s)
                c = row.spelling == 1 ? char(std::tolower(static_cast<unsigned char>(c)))
                    : row.spelling == 2 ? char(std::toupper(static_cast<unsigned char>(c)))
                                        : c;
            return s;
        };
        const std::vector<std::function<void(ZVyx&)>> fields = {
            [&](ZVyx& f) { f.FieldWriteNamedS(spell("UserName").c_str(), "Alias"); },
            [&](ZVyx& f) { f.FieldWriteNamedD(spell("Default").c_str(), 2.5); },
            [&](ZVyx& f) { f.FieldWriteNamedD("Defaults", 99.0); },
            [&](ZVyx& f) { f.FieldWriteNamedI(spell("KeyVer").c_str(), 4005); },
            [&](ZVyx& f) { f.FieldWriteNamedI(spell("KeyCount").c_str(), 1); },
            [&](ZVyx& f) { f.FieldWriteNamedI("Keys", 5); },
            [&](ZVyx& f)
            {
                // One key record: time, value and an interpolation letter, where 'L' has to come
                // back as linear. In the reversed rows this record stands before KeyCount and
                // KeyVer, so the reader cannot count on having passed them first.
                f.FieldWriteBegin(spell("Key").c_str());
                f.FieldWriteT(vyxplugins_200602_ZBaselib::ZTime(46186158000));
                f.FieldWriteD(4.0);
                f.FieldWriteC('L');
                f.FieldWriteEnd();
            },
            [&](ZVyx& f)
            {
                f.FieldWriteBegin(spell("Color").c_str());
                for (double c : {0.25, 0.5, 0.75})
                    f.FieldWriteD(c);
                f.FieldWriteEnd();
            },
            [&](ZVyx& f) { f.FieldWriteNamedI(spell("LayerType").c_str(), 2); }};
        MemoryFile mem(GetParam());
        ASSERT_TRUE(mem.Write(
            [&](ZVyx& f)
            {
                f.FieldWriteBegin("Channel");
                f.FieldWriteS("Weight");
                f.FieldWriteBlockBegin();
                f.FieldWriteBegin(spell("Channel").c_str());
                f.FieldWriteS("X");
                f.FieldWriteBlockBegin();
                // With nine fields the reversed index runs from 8 down to 0. Reversing also puts
                // each decoy ahead of the real field it resembles, so both a first-match and a
                // last-match mistake would be caught.
                for (size_t i = 0; i < fields.size(); ++i)
                    fields[row.reversed ? fields.size() - 1 - i : i](f);
                f.FieldWriteBlockEnd();
                f.FieldWriteEnd();
                f.FieldWriteBlockEnd();
                f.FieldWriteEnd();
            }));
        // The lambda returns void because a failing ASSERT expands to a plain return. That return
        // leaves the lambda alone, so the test body carries on after a null curve or a wrong key
        // count.
        auto expectCurve = [](const ZFCurve* curve)
        {
            ASSERT_NE(curve, nullptr);
            EXPECT_FLOAT_EQ(curve->GetValue(), 2.5f);
            ASSERT_EQ(curve->KeyGetCount(), 1);
            EXPECT_EQ(curve->KeyGetTime(0).Get(), 46186158000);
            EXPECT_FLOAT_EQ(curve->KeyGetValue(0), 4.0f);
            EXPECT_EQ(curve->KeyGetInterpolation(0), KFCURVE_INTERPOLATION_LINEAR);
            EXPECT_FLOAT_EQ(curve->GetColor()[2], 0.75f);
        };
        ZVyx file;
        ASSERT_TRUE(mem.Open(file));
        ZFCurveNode* node = ZFCurveNode::ReadTopChannel(file, false, true);
        ASSERT_NE(node, nullptr);
        ASSERT_EQ(node->GetCount(), 1);
        const ZFCurveNode* x = node->Get(0);
        EXPECT_STREQ(x->GetName(), "X");
        EXPECT_STREQ(x->GetUserName(), "Alias");
        EXPECT_EQ(x->GetLayerType(), 2);
        expectCurve(x->GetFCurve());
        delete node;
        // The curve read alone, its fields looked up by name, is the same.
        ZFCurve curve;
        ZVyx again;
        ASSERT_TRUE(mem.Open(again));
        // A second file object starts again at the top, since the first has already read past the
        // blocks. The two steps enter the outer and then the inner block, and the inner name may
        // be stored as "channel" or "CHANNEL", so this lookup has to ignore case as well.
        ASSERT_TRUE(again.FieldReadBegin("Channel") && again.FieldReadBlockBegin());
        ASSERT_TRUE(again.FieldReadBegin("Channel") && again.FieldReadBlockBegin());
        ASSERT_TRUE(curve.RetrieveIfPresent(again, false, true));
        expectCurve(&curve);
    }
}

TEST_P(ChannelStorage, ChildBlocksMatchByNameTypeAndParenthesis)
{
    ZFCurveNode* parent = ZFCurveNode::Create("P", static_cast<ZDataType*>(nullptr));
    ZFCurveNode* leaf = parent->FindOrCreate("Leaf", true);
    MemoryFile mem(GetParam());
    ASSERT_TRUE(mem.Write(
        [&](ZVyx& f)
        {
            // "Leaf (old)" holds a child block that the leaf does not have.
            f.FieldWriteBegin("Channel");
            // The name matches "Leaf" because the text from the parenthesis on is ignored, along
            // with the two blanks in front of it.
            f.FieldWriteS("Leaf  (old)");
            f.FieldWriteBlockBegin();
            f.FieldWriteNamedD("Default", 3.5);
            f.FieldWriteBegin("Channel");
            f.FieldWriteS("Unknown");
            f.FieldWriteBlockBegin();
            f.FieldWriteNamedD("Default", 9.0);
            f.FieldWriteBlockEnd();
            f.FieldWriteEnd();
            f.FieldWriteBlockEnd();
            f.FieldWriteEnd();
            // A rotation written as "R" found through the data type.
            f.FieldWriteBegin("Channel");
            f.FieldWriteS("R");
            f.FieldWriteBlockBegin();
            f.FieldWriteBlockEnd();
            f.FieldWriteEnd();
        }));
    // Adding this node after the write changes nothing in the file, which was built from literals.
    // It has to be in place before reading, though, because its data type is what lets "R" find
    // it.
    ZFCurveNode* rotation = ZFCurveNode::CreateForDataType(DataType("Lcl Rotation"), "Lcl Rotation");
    parent->Add(rotation);
    ZVyx file;
    ASSERT_TRUE(mem.Open(file));
    EXPECT_EQ(ZFCurveNode::ReadChannel(file, parent, false, true, false), leaf);
    EXPECT_FLOAT_EQ(leaf->GetFCurve()->GetValue(), 3.5f);
    EXPECT_EQ(leaf->GetCount(), 0);
    // Getting the rotation here shows that the first call left the file just past the whole "Leaf"
    // block, with the unknown inner block skipped. Its 9.0 did not overwrite the 3.5, and no node
    // was added for it.
    EXPECT_EQ(ZFCurveNode::ReadChannel(file, parent, false, true, false), rotation);
    EXPECT_EQ(parent->GetCount(), 2);
    delete parent;
}

TEST_P(ChannelStorage, TimeWarpIdsGoThroughTheRegistry)
{
    ZFCurveNode* warp = ZFCurveNode::Create("Warp", "TimeWarp");
    warp->CreateMissingCurves();
    warp->AddReference(); // the registry's owner keeps it
    ZSortedKeyValueSet registry;
    // The registry maps an id to the address of a node stored as an integer. It is a local
    // variable, so the global pointer to it has to be reset before the test ends.
    registry.Add(7, reinterpret_cast<uintptr_t>(warp));
    SetTimeWarpRegistry(&registry);
    int id = 0;
    EXPECT_TRUE(FindTimeWarpId(warp, id));
    EXPECT_EQ(id, 7);
    EXPECT_EQ(FindTimeWarpById(7), warp);
    EXPECT_EQ(FindTimeWarpById(8), nullptr);

    ZFCurveNode* tree = MakeTree();
    tree->Get(0)->SetTimeWarp(warp);
    MemoryFile mem(GetParam());
    ASSERT_TRUE(mem.Write([&](ZVyx& f) { StoreChildren(f, tree); }));
    ZVyx file;
    ASSERT_TRUE(mem.Open(file));
    ZFCurveNode* read = MakeShape();
    ReadChildren(file, read);
    EXPECT_EQ(read->Get(0)->GetTimeWarp(), warp);
    EXPECT_EQ(read->Get(1)->GetTimeWarp(), nullptr);
    // A new node starts at zero references. One was added by hand above, one is held by the
    // written tree and one by the tree read back, which makes 3. Deleting the trees drops two, and
    // ReleaseReference at the end gives up the last.
    EXPECT_EQ(warp->GetReferenceCount(), 3);
    delete read;
    delete tree;
    SetTimeWarpRegistry(nullptr);
    EXPECT_EQ(FindTimeWarpById(7), nullptr);
    ZFCurveNode::ReleaseReference(warp);
}

TEST_P(ChannelStorage, ASelfReferencingTimeWarpIsRefused)
{
    // Two registered warps whose blocks name each other, and one naming itself.
    ZFCurveNode* holder = ZFCurveNode::Create("Warps", static_cast<ZDataType*>(nullptr));
    ZFCurveNode* a = holder->FindOrCreate("A", true);
    ZFCurveNode* b = holder->FindOrCreate("B", true);
    ZSortedKeyValueSet registry;
    registry.Add(1, reinterpret_cast<uintptr_t>(a));
    registry.Add(2, reinterpret_cast<uintptr_t>(b));
    SetTimeWarpRegistry(&registry);
    MemoryFile mem(GetParam());
    ASSERT_TRUE(mem.Write(
        [&](ZVyx& f)
        {
            // The blocks in order: A takes id 2, which is B, and is accepted. B takes id 1, which
            // is A and already warped by B, so that would close a loop. A then takes id 1, which
            // is itself.
            const char* names[] = {"A", "B", "A"};
            const int ids[] = {2, 1, 1};
            for (int i = 0; i < 3; ++i)
            {
                f.FieldWriteBegin("Channel");
                f.FieldWriteS(names[i]);
                f.FieldWriteBlockBegin();
                f.FieldWriteNamedI("TimeWarpID", ids[i]);
                f.FieldWriteBlockEnd();
                f.FieldWriteEnd();
            }
        }));
    ZVyx file;
    ASSERT_TRUE(mem.Open(file));
    EXPECT_EQ(ZFCurveNode::ReadChannel(file, holder, false, false, false), a);
    EXPECT_EQ(a->GetTimeWarp(), b);
    EXPECT_NE(file.GetLastErrorID(), ZVyx::eInvalidData);
    // A refused warp does not fail the channel: the node is still returned, its warp stays as it
    // was, and the file carries the error. For B that means null; for the second A block it means
    // keeping B from the first.
    EXPECT_EQ(ZFCurveNode::ReadChannel(file, holder, false, false, false), b);
    EXPECT_EQ(b->GetTimeWarp(), nullptr);
    EXPECT_EQ(file.GetLastErrorID(), ZVyx::eInvalidData);
    EXPECT_EQ(ZFCurveNode::ReadChannel(file, holder, false, false, false), a);
    EXPECT_EQ(a->GetTimeWarp(), b);
    // Evaluation ends.
    double v[2] = {};
    // The holder has two channels, so the returned pointer is two past the start. A loop among the
    // warps would keep this call from coming back.
    EXPECT_EQ(holder->EvaluateLayered(v, Sec(1), nullptr, false), v + 2);
    SetTimeWarpRegistry(nullptr);
    a->SetTimeWarp(nullptr);
    delete holder;
}

TEST_P(ChannelStorage, NestingUpToTheContainerLimitReadsBack)
{
    // The container keeps blocks to 200 levels; the channel reader holds to the same bound, so
    // whatever the container accepts reads back whole, without recursion past that bound.
    MemoryFile mem(GetParam(), 1 << 22);
    const int depth = 190;
    ASSERT_TRUE(mem.Write(
        [&](ZVyx& f)
        {
            for (int i = 0; i < depth; ++i)
            {
                f.FieldWriteBegin("Channel");
                f.FieldWriteS("N");
                f.FieldWriteBlockBegin();
            }
            for (int i = 0; i < depth; ++i)
            {
                f.FieldWriteBlockEnd();
                f.FieldWriteEnd();
            }
        }));
    ZVyx file;
    ASSERT_TRUE(mem.Open(file));
    ZFCurveNode* top = ZFCurveNode::ReadTopChannel(file, false, false);
    ASSERT_NE(top, nullptr);
    int levels = 0;
    // The walk follows first children and relies on Get(0) giving null at the leaf. 190 nested
    // blocks must give 190 nodes, the top one included.
    for (ZFCurveNode* n = top; n; n = n->Get(0))
        ++levels;
    EXPECT_EQ(levels, depth);
    EXPECT_NE(file.GetLastErrorID(), ZVyx::eInvalidData);
    delete top;
}

INSTANTIATE_TEST_SUITE_P(BinaryAndAscii, ChannelStorage, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info)
                         { return info.param ? "Binary" : "Ascii"; });

TEST(ChannelStorageVersions, ScalingLosesItsLayerTypeInSectionsOfVersion4000)
{
    ZFCurveNode* node = ZFCurveNode::CreateForDataType(DataType("Lcl Scaling"), "Lcl Scaling");
    node->CreateMissingCurves();
    // The file has to be ASCII, because the version is changed by editing its text.
    MemoryFile mem(false);
    ASSERT_TRUE(mem.Write([&](ZVyx& f) { node->Store(f, false, false, true, "Channel", false, false); }));
    for (int version : {4000, 6000})
    {
        SCOPED_TRACE(version);
        std::string text = mem.Text();
        const std::string from = "VYXVersion: 6000";
        size_t at = text.find(from);
        ASSERT_NE(at, std::string::npos) << text.substr(0, 400);
        // Both version numbers have four digits, so the replacement keeps the length of the text.
        // The pass with 6000 writes back the same text and serves as the control for the edited
        // one.
        text.replace(at, from.size(), "VYXVersion: " + std::to_string(version));
        MemoryFile edited(false);
        edited.SetText(text);
        ZVyx file;
        ASSERT_TRUE(edited.Open(file)) << file.GetLastErrorString();
        ASSERT_EQ(file.GetCurrentSectionVersion(), version);
        ZFCurveNode* shape = ZFCurveNode::Create("Transform", static_cast<ZDataType*>(nullptr));
        ZFCurveNode* scaling = ZFCurveNode::CreateForDataType(DataType("Lcl Scaling"), "Lcl Scaling");
        shape->Add(scaling);
        EXPECT_EQ(ZFCurveNode::ReadChannel(file, shape, false, true, false), scaling);
        // The shape's node starts out as KFCL_MULT from its data type, so KFCL_NOLAYER under
        // version 4000 is set by the read and is not a leftover.
        EXPECT_EQ(scaling->GetLayerType(), version == 4000 ? KFCL_NOLAYER : KFCL_MULT);
        delete shape;
    }
    delete node;
}

TEST(ChannelStorageHostile, ALayerWiderThanItsBaseIsEvaluatedAndMergedSafely)
{
    // The base has one channel; the file's layer brings forty.
    MemoryFile mem(true);
    ASSERT_TRUE(mem.Write(
        [](ZVyx& f)
        {
            f.FieldWriteBegin("Channel");
            f.FieldWriteS("Weight");
            f.FieldWriteBlockBegin();
            f.FieldWriteNamedD("Default", 1.0);
            f.FieldWriteNamedI("LayerType", KFCL_ADD);
            f.FieldWriteBegin("LayerChannel");
            f.FieldWriteS("Weight");
            f.FieldWriteBlockBegin();
            f.FieldWriteNamedI("LayerID", 1);
            for (int i = 0; i < 40; ++i)
            {
                f.FieldWriteBegin("Channel");
                // Built in two steps: the one-expression form trips a false -Wrestrict.
                std::string name = std::to_string(i);
                name.insert(0, 1, 'C');
                f.FieldWriteS(name.c_str());
                f.FieldWriteBlockBegin();
                f.FieldWriteNamedD("Default", 2.0);
                f.FieldWriteNamedI("LayerID", 1);
                f.FieldWriteBlockEnd();
                f.FieldWriteEnd();
            }
            f.FieldWriteBlockEnd();
            f.FieldWriteEnd();
            f.FieldWriteBlockEnd();
            f.FieldWriteEnd();
        }));
    ZVyx file;
    ASSERT_TRUE(mem.Open(file));
    ZFCurveNode* node = ZFCurveNode::ReadTopChannel(file, false, false);
    ASSERT_NE(node, nullptr);
    ASSERT_NE(node->GetNextLayer(), nullptr);
    EXPECT_EQ(node->GetNextLayer()->GetCount(), 40);
    // The output buffers are sized for the base, which has one channel: v is a single double. Code
    // that wrote one value per layer channel would store 40 and run past the end, so the width has
    // to come from the base, as the expected result of 1 says.
    double total[4] = {};
    double v = 0;
    node->EvaluateLayered(&v, Sec(0), nullptr, false);
    EXPECT_EQ(EvaluateLayerStack(node, total, Sec(0)), 1);
    node->LayerValueForTotal(total, &v, Sec(0), 1);
    // Merging walks the same uneven pair of nodes over a time range with a step, and has to report
    // success though 40 layer channels face one base channel.
    EXPECT_TRUE(ZFCurveNode::MergeLayers(node, nullptr, 0, KFCURVENODE_MERGE_REPLACE_TARGET, Sec(0), Sec(0.1),
                                         ZTime(1539538600), nullptr, nullptr, true));
    delete node;
}
