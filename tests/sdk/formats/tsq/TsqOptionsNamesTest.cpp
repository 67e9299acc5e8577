// The TSQ option set and the short names given to nodes and materials before a TSQ export.
#include "sdk/formats/tsq/ZStreamOptionstsq.h"
#include "sdk/formats/tsq/ZTsqNames.h"
#include "sdk/formats/vyx/ZVyxFormatClasses.h"
#include "sdk/object/ZClassInfo.h"
#include "sdk/scene/ZVyxMaterial.h"
#include "sdk/scene/ZVyxNode.h"
#include "sdk/scene/ZVyxSdkManager.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace
{
using namespace vyxplugins_200602;
using namespace vyxplugins_200602_ZBaselib;

TEST(TsqOptions, ResetGivesTheTableOfDefaults)
{
    // Parent holds the index of another row, or 0 in rows that name none. The links can chain:
    // "Copy Textures" (2) points to "Texture Mapping" (8), which points to "Materials" (7), whose
    // parent is 0.
    const struct
    {
        int index, value, direction, parent;
        const char* label;
    } kRows[] = {{1, 0, 2, 0, "Create Reference Node"}, {2, 1, 1, 8, "Copy Textures"},
                 {7, 1, 2, 0, "Materials"},     {8, 1, 2, 7, "Texture Mapping"},
                 {9, 1, 2, 0, "Anim"},          {10, 1, 2, 0, "Geometries"},   {11, 1, 2, 0, "Lights"},
                 {12, 1, 2, 0, "Camera"},       {13, 1, 2, 0, "Ambient Light"}, {14, 1, 2, 0, "Rescale"},
                 {15, 0, 0, 0, "Reduce Keys"},  {16, 1, 2, 0, "Smooth Group"}, {17, 1, 1, 0, "UV per polygon"}};
    ZStreamOptionstsq options;
    // The first pass checks the state left by construction, the second the state left by Reset()
    // after each listed value was flipped, so both must agree with the same table.
    for (int pass = 0; pass < 2; ++pass)
    {
        for (const auto& row : kRows)
        {
            SCOPED_TRACE(row.label);
            EXPECT_EQ(options.GetOptionValue(row.index), row.value);
            EXPECT_TRUE(options.IsOptionDefined(row.index));
            EXPECT_EQ(options.GetOptionDirection(row.index), row.direction);
            EXPECT_EQ(options.GetOptionStyle(row.index), 1);
            EXPECT_EQ(options.GetOptionParent(row.index), row.parent);
            EXPECT_STREQ(options.GetOptionLabel(row.index).Buffer(), row.label);
        }
        // Indices 3 to 6 are a gap inside the numbering: they read as 0 like an option that is
        // off, so only IsOptionDefined() tells the two apart.
        for (int index = 3; index <= 6; ++index)
        {
            EXPECT_EQ(options.GetOptionValue(index), 0) << index;
            EXPECT_FALSE(options.IsOptionDefined(index)) << index;
        }
        // 0 and 18 lie just outside the table's range of 1 to 17; reading them must give 0.
        EXPECT_EQ(options.GetOptionValue(0), 0);
        EXPECT_EQ(options.GetOptionValue(18), 0);
        // Changed values come back on reset.
        for (const auto& row : kRows)
            options.SetOptionValue(row.index, 1 - row.value);
        options.Reset();
    }
}

TEST(TsqOptions, OnlyOneCountsAsOnAndTheClassIsAnExchangeOptionSet)
{
    ZStreamOptionstsq* options = ZStreamOptionstsq::Create();
    ASSERT_NE(options, nullptr);
    // Each pair is a stored value and whether IsOn() should accept it. 2 and -1 are nonzero yet
    // count as off, so a plain truth test would fail here.
    const int kValues[][2] = {{1, 1}, {0, 0}, {2, 0}, {-1, 0}};
    for (const auto& row : kValues)
    {
        options->SetOptionValue(ZStreamOptionstsq::eRescale, row[0]);
        EXPECT_EQ(options->IsOn(ZStreamOptionstsq::eRescale), row[1] == 1) << row[0];
    }
    EXPECT_TRUE(options->Is(ZClassIdOf_ZStreamOptionsBase));
    EXPECT_TRUE(options->Is(ZClassIdOf_ZStreamOptionstsq));
    EXPECT_FALSE(options->Is(ZClassIdOf_ZStreamOptionsMotion));
    options->Destroy();
}

// The strategy comes in by reference because it remembers the names it has issued; repeated calls
// with one strategy are what produce numbered names. The result is returned as a std::string, so
// it outlives the local record.
std::string Renamed(ZRenamingStrategyTSQ& strategy, const char* name, int limit)
{
    ZVyxObjectName record(name);
    record.SetCurrentName(name);
    strategy.RenameWithLimit(record, limit);
    return record.GetCurrentName();
}

TEST(TsqNames, StrategyCutsAndNumbers)
{
    // The expected names show a base cut to three bytes below the limit, which leaves room for a
    // number: limit 10 keeps 7 bytes ("Cylinde"), limit 15 keeps 12 ("MaterialNumb"). Text up to
    // the last "::" is dropped first, case matters, and an empty name becomes "Name".
    const struct
    {
        std::vector<const char*> names;
        int limit;
        std::vector<std::string> expected;
    } kCases[] = {
        {{"Cylinder01", "Cylinder02", "Cylinder03"}, 10, {"Cylinde", "Cylinde1", "Cylinde2"}},
        {{"Model::Box01"}, 10, {"Box01"}},
        {{"a::b::c"}, 10, {"c"}},
        {{"box", "Box"}, 10, {"box", "Box"}},
        {{"Teapot001", "Teapot001"}, 10, {"Teapot0", "Teapot01"}},
        {{"MaterialNumber01"}, 15, {"MaterialNumb"}},
        {{"Sphere", "Sphere"}, 15, {"Sphere", "Sphere1"}},
        // Box, Box, Box1: the third may not take the name the second was given.
        {{"Box", "Box", "Box1"}, 10, {"Box", "Box1", "Box11"}},
        // A numbered name held already is skipped.
        {{"Ab1", "Ab", "Ab"}, 10, {"Ab1", "Ab", "Ab2"}},
        {{"", ""}, 10, {"Name", "Name1"}},
        // A cut falls where a UTF-8 character begins: "Bøne_é" is 8 bytes, 7 fall inside "é".
        {{"Bøne_é", "Bøne_é"}, 10, {"Bøne_", "Bøne_1"}},
        {{"节点节点节点"}, 10, {"节点"}},
        {{"aaaaaaaaé", "aaaaaaaaé"}, 10, {"aaaaaaa", "aaaaaaa1"}},
    };
    for (const auto& c : kCases)
    {
        // Each case needs a fresh strategy. With a shared one, the "Box" issued in the "box",
        // "Box" case would still be held, and the later "Box" case would not get its first name
        // unchanged.
        ZRenamingStrategyTSQ strategy;
        for (size_t i = 0; i < c.names.size(); ++i)
            EXPECT_EQ(Renamed(strategy, c.names[i], c.limit), c.expected[i]) << c.names[i] << " #" << i;
    }
}

// Once the number outgrows three digits the base gives up bytes to stay within ten: "Cylinde" +
// 999, then "Cylind" + 1000, then "Cylin" + 10000.
TEST(TsqNames, ThousandsOfRepeatsStayDistinctAndShort)
{
    ZRenamingStrategyTSQ strategy;
    std::set<std::string> issued;
    for (int i = 0; i < 12000; ++i)
    {
        const std::string name = Renamed(strategy, "Cylinder", ZRenamingStrategyTSQ::kObjectLimit);
        EXPECT_LE(name.size(), 10u) << i;
        // insert() reports false in second when the name is already in the set, so a repeat fails
        // at the call that issued it.
        EXPECT_TRUE(issued.insert(name).second) << name;
    }
    EXPECT_EQ(issued.count("Cylinde999"), 1u);
    EXPECT_EQ(issued.count("Cylind1000"), 1u);
    EXPECT_EQ(issued.count("Cylin10000"), 1u);
    // A name shortened for a long number is cut where a UTF-8 character begins too.
    ZRenamingStrategyTSQ accented;
    // "aaaaaé" is 7 bytes and fits uncut at first. The 1001st call needs four digits, leaving 6
    // bytes, which would split the two-byte "é"; the cut drops back to 5, giving a 9-byte name.
    std::string last;
    for (int i = 0; i <= 1000; ++i)
        last = Renamed(accented, "aaaaaé", ZRenamingStrategyTSQ::kObjectLimit);
    EXPECT_EQ(last, "aaaaa1000");
}

TEST(TsqNames, SceneNodesThenMaterialsShareOneStrategy)
{
    ZVyxSdkManager* manager = ZVyxSdkManager::Create();
    ZVyxNode* nodes[] = {manager->CreateNode("Cylinder01"), manager->CreateNode("Cylinder02"),
                         manager->CreateNode("Sphere"), manager->CreateNode("a::b::c")};
    // This "Sphere" repeats a node's name on purpose, to show that nodes and materials draw on the
    // same set of issued names.
    ZVyxMaterial* materials[] = {manager->CreateMaterial("Sphere"), manager->CreateMaterial("MaterialNumber01")};
    RenameForTsq(manager);
    // The limit applies to the part after "Model::", so the full names may be longer than ten
    // bytes.
    const char* kNodeNames[] = {"Model::Cylinde", "Model::Cylinde1", "Model::Sphere", "Model::c"};
    for (int i = 0; i < 4; ++i)
        EXPECT_STREQ(nodes[i]->GetName(), kNodeNames[i]);
    EXPECT_STREQ(GetTsqName(nodes[3]->GetName()).Buffer(), "c");
    // The node took "Sphere" first, so the material gets the number; renaming materials before
    // nodes would swap the two.
    EXPECT_STREQ(materials[0]->GetName(), "Material::Sphere1");
    EXPECT_STREQ(materials[1]->GetName(), "Material::MaterialNumb");
    // The node and material pointers came from this manager, so their names are read before it is
    // destroyed.
    manager->Destroy();
}
} // namespace
