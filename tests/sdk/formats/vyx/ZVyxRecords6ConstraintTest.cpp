// Constraint records written by the VYX 6 writer and read back: every kind with its objects,
// weights and offsets, in binary and ASCII; the option that leaves constraints out; the parent
// constraint's "Offset" field.
#include "tests/support/CharacterClasses.h"
#include "LaidFile.h"
#include "SceneFiles.h"
#include "WriterFixture.h"
#include "sdk/character/ZVyxConstraintAim.h"
#include "sdk/character/ZVyxConstraintParent.h"
#include "sdk/character/ZVyxConstraintPosition.h"
#include "sdk/character/ZVyxConstraintSingleChainIK.h"
#include "sdk/formats/vyx/ZVyxReader6.h"
#include "sdk/object/ZProperty.h"
#include "sdk/scene/ZVyxNode.h"
#include "sdk/scene/ZVyxNull.h"
#include "sdk/scene/ZVyxScene.h"
#include "sdk/scene/ZVyxSceneRoot.h"
#include "sdk/scene/ZVyxSdkManager.h"
#include "tests/support/TempHome.h"
#include "tests/support/TempFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

using namespace vyxplugins_200602;
using namespace vyxplugins_200602_ZBaselib;

namespace
{
// A null object becomes "-", so a role that was never set still gives text to compare and no null
// pointer reaches the string concatenations in Collect.
const char* NameOf(const ZVyxObject* object)
{
    return object ? object->GetName() : "-";
}

// The objects a constraint ties, by role, and every number of its properties.
struct ConstraintValues
{
    int type = 0;
    // The roles as one text in a fixed order. For "Pos" in BuildScene it is "on A src B 25.500000
    // src C 74.500000"; std::to_string prints six decimals, so smaller differences vanish here and
    // are left to the property map.
    std::string objects;
    std::map<std::string, std::vector<double>> properties;
};

// The object must be a constraint whose class fits its reported type, since the static_casts check
// nothing. A type with no case leaves the text empty but still gets its properties collected.
ConstraintValues Collect(ZVyxObject* object)
{
    ConstraintValues out;
    auto* constraint = static_cast<ZVyxConstraint*>(object);
    out.type = constraint->GetConstraintType();
    std::string& o = out.objects;
    switch (out.type)
    {
    case eConstraintPosition:
    case eConstraintRotation:
    case eConstraintScale:
    {
        auto* trs = static_cast<ZVyxConstraintTRS*>(constraint);
        o = std::string("on ") + NameOf(trs->GetConstrainedObject());
        // Sources go in by index, so a file that brings them back in another order fails the
        // comparison too.
        for (int i = 0; i < trs->GetSourceCount(); ++i)
            o += std::string(" src ") + NameOf(trs->GetSource(i)) + " " + std::to_string(trs->GetSourceWeight(trs->GetSource(i)));
        break;
    }
    case eConstraintParent:
    {
        auto* parent = static_cast<ZVyxConstraintParent*>(constraint);
        o = std::string("on ") + NameOf(parent->GetConstrainedObject());
        for (int i = 0; i < parent->GetSourceCount(); ++i)
        {
            const ZgeTVector t = parent->GetTranslationOffset(parent->GetSource(i));
            const ZgeTVector r = parent->GetRotationOffset(parent->GetSource(i));
            // Just translation 0 and 2 and rotation 1 enter the text: source A of "Par" gives "
            // src A t 1.500000,3.500000 r 20.000000". The weights and the other components can be
            // compared through the properties alone.
            o += std::string(" src ") + NameOf(parent->GetSource(i)) + " t " + std::to_string(t[0]) + "," +
                 std::to_string(t[2]) + " r " + std::to_string(r[1]);
        }
        break;
    }
    case eConstraintSingleChainIK:
    {
        auto* ik = static_cast<ZVyxConstraintSingleChainIK*>(constraint);
        o = std::string("first ") + NameOf(ik->GetFirstJoint()) + " end " + NameOf(ik->GetEndJoint()) + " effector " +
            NameOf(ik->GetEffector());
        break;
    }
    case eConstraintAim:
    {
        auto* aim = static_cast<ZVyxConstraintAim*>(constraint);
        o = std::string("on ") + NameOf(aim->GetConstrainedObject()) + " up " + NameOf(aim->GetWorldUpObject());
        for (int i = 0; i < aim->GetAimAtObjectCount(); ++i)
            o += std::string(" at ") + NameOf(aim->GetAimAtObject(i)) + " " +
                 std::to_string(aim->GetAimAtObjectWeight(aim->GetAimAtObject(i)));
        break;
    }
    }
    ZDynamicArrayTemplate<ZProperty*> properties(16);
    object->GetPropertyList(properties);
    for (int i = 0; i < properties.GetCount(); ++i)
    {
        // Zeroed anew for each property, so components that a value does not fill compare as 0
        // instead of keeping numbers from the property before. No property may hold more than
        // four.
        double v[4] = {0, 0, 0, 0};
        properties[i]->GetValueAsDoubles(v);
        out.properties[properties[i]->GetName()] = {v[0], v[1], v[2], v[3]};
    }
    return out;
}

// Keyed by constraint name, so constraints with equal names would fold into the last one. The six
// names in BuildScene differ, and the first test checks for six entries.
std::map<std::string, ConstraintValues> CollectScene(ZVyxScene* scene)
{
    std::map<std::string, ConstraintValues> out;
    for (int i = 0; i < scene->GetConstraintCount(); ++i)
        out[scene->GetConstraint(i)->GetName()] = Collect(scene->GetConstraint(i));
    return out;
}

class ConstraintRoundTrip : public vyxtest::CharacterSceneFixture
{
protected:
    // Nodes hang directly below the root, which the child count of 4 in the option test relies on.
    // A failed AddChild is reported with EXPECT, since a fatal ASSERT needs a function that
    // returns void.
    ZVyxNode* Node(ZVyxScene* scene, const char* name)
    {
        ZVyxNode* node = mManager->CreateNode(name);
        EXPECT_TRUE(scene->GetRootNode()->AddChild(node));
        node->SetNodeAttribute(mManager->CreateNull());
        return node;
    }
    template <class T> T* Make(ZVyxScene* scene, const char* name, int type)
    {
        auto* constraint = static_cast<T*>(mManager->CreateConstraint(name, type));
        EXPECT_TRUE(scene->AddConstraint(constraint));
        return constraint;
    }
    // Every kind, each with its own objects, weights and offsets.
    ZVyxScene* BuildScene()
    {
        ZVyxScene* scene = mManager->CreateScene();
        ZVyxNode* a = Node(scene, "A");
        ZVyxNode* b = Node(scene, "B");
        ZVyxNode* c = Node(scene, "C");
        ZVyxNode* d = Node(scene, "D");
        const int trsTypes[] = {eConstraintPosition, eConstraintRotation, eConstraintScale};
        const char* trsNames[] = {"Pos", "Rot", "Scl"};
        for (int i = 0; i < 3; ++i)
        {
            auto* trs = Make<ZVyxConstraintTRS>(scene, trsNames[i], trsTypes[i]);
            trs->SetConstrainedObject(a);
            // The first weight is 25.5, 26.5 and 27.5 in turn, so weights swapped between the
            // three constraints would show.
            trs->AddSource(b, 25.5 + i);
            trs->AddSource(c, 74.5);
        }
        auto* parent = Make<ZVyxConstraintParent>(scene, "Par", eConstraintParent);
        parent->SetConstrainedObject(d);
        parent->AddSource(a, 60.0);
        parent->AddSource(b, 40.0);
        // The components of each translation differ from one another, and so do those of A's
        // rotation, so mixed-up axes or sources would show in the comparison.
        parent->SetTranslationOffset(a, ZgeTVector(1.5, 2.5, 3.5, 0.0));
        parent->SetRotationOffset(a, ZgeTVector(10.0, 20.0, 30.0, 0.0));
        parent->SetTranslationOffset(b, ZgeTVector(-1.0, -2.0, -3.0, 0.0));
        parent->SetRotationOffset(b, ZgeTVector(0.0, 45.0, 0.0, 0.0));
        auto* ik = Make<ZVyxConstraintSingleChainIK>(scene, "Leg", eConstraintSingleChainIK);
        ik->SetFirstJoint(a);
        ik->SetEndJoint(b);
        ik->SetEffector(c);
        auto* aim = Make<ZVyxConstraintAim>(scene, "Look", eConstraintAim);
        aim->SetConstrainedObject(a);
        aim->AddAimAtObject(d, 80.0);
        aim->SetWorldUpObject(c);
        // Collect's text for an aim leaves this offset out, so it can reach the comparison through
        // the properties alone.
        aim->SetOffset(ZgeTVector(5.0, 6.0, 7.0, 0.0));
        return scene;
    }
    ZVyxScene* Read(const std::string& path, bool constraints = true)
    {
        ZStreamOptionsVyx options;
        options.SetOption(ZStreamOptionsVyx::eConstraints, constraints);
        return vyxtest::ReadSceneFile(mManager, path, options);
    }
    vyxtest::TempHome mHome;
};

// Equal sizes plus every written name found means both maps hold the same constraints; the
// properties are matched the same way. A failing ASSERT leaves this helper but not the calling
// test, which goes on to its next step.
void ExpectSame(const std::map<std::string, ConstraintValues>& read,
                const std::map<std::string, ConstraintValues>& written, bool exact)
{
    ASSERT_EQ(read.size(), written.size());
    for (const auto& [name, before] : written)
    {
        SCOPED_TRACE(name);
        auto found = read.find(name);
        ASSERT_NE(found, read.end());
        EXPECT_EQ(found->second.type, before.type);
        EXPECT_EQ(found->second.objects, before.objects);
        ASSERT_EQ(found->second.properties.size(), before.properties.size());
        for (const auto& [key, value] : before.properties)
        {
            auto got = found->second.properties.find(key);
            ASSERT_NE(got, found->second.properties.end()) << key;
            for (size_t k = 0; k < value.size(); ++k)
            {
                // Without exact, the tolerance is relative above 1 and absolute below: 80 may be
                // off by 8e-11, while 0.5 may be off by 1e-12. Binary files are held to equality,
                // ASCII files to the tolerance.
                if (exact)
                    EXPECT_EQ(got->second[k], value[k]) << key << " " << k;
                else
                    EXPECT_NEAR(got->second[k], value[k], 1e-12 * std::fmax(1.0, std::fabs(value[k]))) << key << " " << k;
            }
        }
    }
}
} // namespace

// Every kind comes back with its objects, weights, offsets and every property, in both encodings.
TEST_F(ConstraintRoundTrip, EveryKindComesBackInBothEncodings)
{
    ZVyxScene* scene = BuildScene();
    // Taken before the first write, so a writer that altered the scene could not change the
    // expected values along with it.
    const auto written = CollectScene(scene);
    ASSERT_EQ(written.size(), 6u);
    for (int mode : {ZVyxWriterVyx6::eBinary, ZVyxWriterVyx6::eAscii})
    {
        SCOPED_TRACE(mode);
        const std::string path = mHome.Path() + "/constraints.vyx";
        ASSERT_TRUE(vyxtest::WriteSceneFile(mManager, scene, path, mode));
        ExpectSame(CollectScene(Read(path)), written, mode == ZVyxWriterVyx6::eBinary);
    }
}

// Sources renamed after they were added come back with their weights and offsets: the file names
// their per-source properties by the sources' current names.
TEST_F(ConstraintRoundTrip, RenamedSourcesKeepTheirWeightsAndOffsets)
{
    ZVyxScene* scene = BuildScene();
    ZVyxSceneRoot* root = scene->GetSceneRoot();
    // A to D become A2 to D2 while already attached to the constraints; the name test leaves the
    // node called "RootNode" alone.
    for (int i = 0; i < root->GetNodeCount(); ++i)
        if (ZVyxNode* node = root->GetNode(i); std::string(node->GetName()) != "RootNode")
            node->SetName((std::string(node->GetName()) + "2").c_str(), true);
    const std::string path = mHome.Path() + "/renamed.vyx";
    ASSERT_TRUE(vyxtest::WriteSceneFile(mManager, scene, path, ZVyxWriterVyx6::eAscii));
    const std::string text = vyxtest::Slurp(path);
    EXPECT_NE(text.find("\"B2.Weight\""), std::string::npos);
    // The search includes the opening quote and the dot, so "B2.Weight" cannot match it; a hit
    // would mean the name from before the renaming was written.
    EXPECT_EQ(text.find("\"B.Weight\""), std::string::npos);
    // The expected values are gathered after the renaming, so the object text must name A2 to D2.
    // The file is ASCII, hence the tolerance.
    ExpectSame(CollectScene(Read(path)), CollectScene(scene), false);
}

// With constraints left out of the read, the file's constraints are dropped and its nodes stay.
TEST_F(ConstraintRoundTrip, TheOptionLeavesConstraintsOut)
{
    const std::string path = mHome.Path() + "/constraints.vyx";
    ASSERT_TRUE(vyxtest::WriteSceneFile(mManager, BuildScene(), path, ZVyxWriterVyx6::eBinary));
    ZVyxScene* read = Read(path, false);
    EXPECT_EQ(read->GetConstraintCount(), 0);
    EXPECT_EQ(read->GetRootNode()->GetChildCount(), 4);
}

namespace
{
using ParentOffsetTest = vyxtest::LaidFileTest;

// Puts three strings and three rising numbers into one field. An x of 10 gives 10, 11, 12, and the
// test expects the first and last of these as the rotation for version 100.
void OffsetProperty(vyxtest::Lay& l, const char* name, double x)
{
    l.f.FieldWriteBegin("Property");
    for (const char* v : {name, "Translation", "A+"})
        l.f.FieldWriteS(v);
    for (double v : {x, x + 1, x + 2})
        l.f.FieldWriteD(v);
    l.f.FieldWriteEnd();
}
} // namespace

// From "Version" 101 on, "Offset" overrides the first source's rotation and translation offsets
// (rotation first); before, the property block's offsets stand.
TEST_F(ParentOffsetTest, OffsetFieldFromVersion101)
{
    for (int version : {100, 101})
    {
        SCOPED_TRACE(version);
        // A new scene per version keeps the count of constraints at one and stops offsets from the
        // first pass from reaching the second.
        mScene = mManager->CreateScene();
        ASSERT_TRUE(ReadLaid([&](vyxtest::Lay& l) {
            l.Definitions({"Constraint"});
            l.Block("Objects", {}, [&] {
                // No node and no connection is laid, so source A exists here just as the prefix of
                // two property names.
                l.Block("Constraint", {"Constraint::Par", "Parent-Child"}, [&] {
                    l.S("Type", {"Parent-Child"});
                    l.Block("Properties60", {}, [&] {
                        OffsetProperty(l, "A.Offset T", 1.0);
                        OffsetProperty(l, "A.Offset R", 10.0);
                    });
                    l.I("Version", {version});
                    // Of the nine numbers, 40 to 42 are the rotation and 50 to 52 the translation.
                    // None equals a number from the property block, 1 to 3 and 10 to 12, so the
                    // checks below can tell which of the two won.
                    l.D("Offset", {40, 41, 42, 50, 51, 52, 0, 0, 0});
                });
            });
        })) << mReader->GetStatusText();
        ASSERT_EQ(mScene->GetConstraintCount(), 1);
        ZObject* properties = mScene->GetConstraint(0)->GetPropertyHandler();
        double t[4] = {}, r[4] = {};
        ASSERT_NE(properties->FindProperty("A.Offset T"), nullptr);
        ASSERT_NE(properties->FindProperty("A.Offset R"), nullptr);
        properties->FindProperty("A.Offset T")->GetValueAsDoubles(t);
        properties->FindProperty("A.Offset R")->GetValueAsDoubles(r);
        EXPECT_EQ(r[0], version == 101 ? 40.0 : 10.0);
        EXPECT_EQ(r[2], version == 101 ? 42.0 : 12.0);
        EXPECT_EQ(t[0], version == 101 ? 50.0 : 1.0);
        EXPECT_EQ(t[1], version == 101 ? 51.0 : 2.0);
    }
}

namespace
{
using ParentRecordTest = vyxtest::WriterFixture;
} // namespace

// The parent constraint's record ends with "Version" 101 and the first source's offsets, rotation
// first, then three zeros; without a source it has neither.
TEST_F(ParentRecordTest, OffsetOfTheFirstSourceRotationFirst)
{
    auto* parent = static_cast<ZVyxConstraintParent*>(mManager->CreateConstraint("Par", eConstraintParent));
    ASSERT_TRUE(mScene->AddConstraint(parent));
    const std::string empty = Block(Write(), "Constraint: \"Constraint::Par\"");
    // Shows that a record was found at all; on an empty string the two checks for absence would
    // pass without meaning anything.
    ASSERT_NE(empty.find("Properties60"), std::string::npos);
    EXPECT_EQ(empty.find("Version"), std::string::npos);
    EXPECT_EQ(empty.find("Offset:"), std::string::npos);
    ZVyxNode* a = AddNode(mScene->GetRootNode(), "A");
    ZVyxNode* b = AddNode(mScene->GetRootNode(), "B");
    parent->AddSource(a, 60.0);
    parent->AddSource(b, 40.0);
    parent->SetTranslationOffset(a, ZgeTVector(1.5, 2.5, 3.5, 0.0));
    parent->SetRotationOffset(a, ZgeTVector(10.0, 20.0, 30.0, 0.0));
    parent->SetTranslationOffset(b, ZgeTVector(-1.0, -2.0, -3.0, 0.0));
    const std::string record = Block(Write(), "Constraint: \"Constraint::Par\"");
    // The closing brace is part of the text, so a field written after "Offset" would break the
    // match.
    const std::string tail = "        Version: 101\n        Offset: 10,20,30,1.5,2.5,3.5,0,0,0\n    }\n";
    // Without this, a record shorter than the tail would make the subtraction below wrap, and
    // substr would throw.
    ASSERT_GE(record.size(), tail.size());
    EXPECT_EQ(record.substr(record.size() - tail.size()), tail);
    EXPECT_NE(record.find("\"B.Offset T\", \"Translation\", \"A+\",-1,-2,-3"), std::string::npos) << record;
}
