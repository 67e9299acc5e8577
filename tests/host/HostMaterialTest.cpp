/*
 * Checks the material part of the scene text: numbered bitmaps and materials, multi-materials that
 * refer to earlier numbers, editor slots and the UVW-map modifier. One test reads a canonical
 * scene, compares its dump and follows the references between the loaded objects; the other feeds
 * in lines at and past each limit. A reference must become the same shared object wherever its
 * number is used, not a copy.
 */
#include "host/HostMaterial.h"
#include "host/OrvScene.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
using namespace orvhost;

// Materials shared by two nodes, a multi-material with an empty slot, an editor slot and a
// UVW-map modifier, in canonical form.
const char* kMaterialScene = R"(orvscene 1
fps 30
unit 1 1
app-id 1
range 0 16000
time 0
ambient 0 0 0
render 640 480
bitmap 0 "Wood" "maps/wood.jpg" 2 2 1 0.5 0 0 0.25 0 1 2
stdmtl 0 2 0 "A" 3 0.125 0.25 0.375 0.5 0.5 0.625 0.75 0.875 1 0.25 1 0.5 0 1 1 0 0 1 8
stdmap 0 1 0 1 1
stdmtl 1 3 0 "B" 0 0 0 0 1 1 1 1 1 1 0 0 1 1 0 0 0 0 0 0
multimtl 2 512 0 "Multi" 3
submtl 2 0 0 1
submtl 2 1 1 0
submtl 2 2 -1 1
editor 0 1
editor 23 2
node "One" {
  trimesh 9 0
  derived
  uvwmap 3 1 on
  mtl 2
  offset 0 0 0 0 0 0 1 1 1 1
}
node "Two" {
  mtl 0
  offset 0 0 0 0 0 0 1 1 1 1
}
)";

TEST(HostMaterial, SceneLinesReadBackToTheSameBytes)
{
    Interface host;
    std::string error;
    ASSERT_TRUE(ReadOrvScene(&host, kMaterialScene, error)) << error;
    EXPECT_EQ(WriteOrvScene(&host), kMaterialScene);
    auto* multi = dynamic_cast<MultiMtl*>(host.FindNode("One")->material.get());
    ASSERT_NE(multi, nullptr);
    ASSERT_EQ(multi->NumSubMtls(), 3);
    // Both sides come from material number 0, once through a slot of the multi-material and once
    // through a node, so equal pointers prove that it is shared.
    EXPECT_EQ(multi->subs[0], host.FindNode("Two")->material);
    EXPECT_FALSE(multi->SubSwitch(1));
    EXPECT_EQ(multi->GetSubMtl(2), nullptr);
    auto* a = static_cast<StdMat*>(multi->GetSubMtl(0));
    EXPECT_TRUE(a->selfIllumColorOn);
    EXPECT_EQ(a->flags, 8u);
    auto* wood = dynamic_cast<BitmapTex*>(a->GetSubTexmap(kDiffuseMap));
    ASSERT_NE(wood, nullptr);
    EXPECT_FLOAT_EQ(wood->uvGen.uOffset, 0.5f);
    EXPECT_EQ(wood->uvGen.axis, 2);
    // Slot 23 is the last one; the table below has "editor 24" refused.
    EXPECT_EQ(host.mtlEditorSlots[23].get(), multi);
    auto* derived = static_cast<DerivedObject*>(host.FindNode("One")->GetObjectRef());
    auto* uvw = dynamic_cast<UVWMapModifier*>(derived->GetModifier(0));
    ASSERT_NE(uvw, nullptr);
    EXPECT_EQ(uvw->axis, 1);
}

// Numbers are defined in order and used only once defined (no cycles, no gaps); slots and
// sub-material positions are range-checked.
TEST(HostMaterial, BadLinesNameTheirLine)
{
    const std::string std0 = "stdmtl 0 2 0 \"A\" 1 0 0 0 0 0 0 0 0 0 0 0 1 0 0 0 0 0 0 0\n";
    // Multi-materials each holding the one before: 16 levels, then 17.
    std::string nested = std0;
    // Multi-material i holds number i - 1 in its one slot, which makes a chain down to the
    // standard material 0. The refused line is the last "submtl", since the seventeenth level
    // comes about when the link is made, not when the material is defined.
    for (int i = 1; i <= 17; ++i)
        nested += "multimtl " + std::to_string(i) + " 512 0 \"M\" 1\nsubmtl " + std::to_string(i) + " 0 " +
                  std::to_string(i - 1) + " 1\n";
    // Cutting the text in front of the seventeenth definition leaves the chain at the accepted
    // depth of 16.
    const size_t sixteen = nested.find("multimtl 17");
    const struct
    {
        std::string lines;
        bool ok;
    } rows[] = {
        {nested.substr(0, sixteen), true},
        {nested, false},
        {std0, true},
        {"stdmtl 1 2 0 \"A\" 1 0 0 0 0 0 0 0 0 0 0 0 1 0 0 0 0 0 0 0\n", false}, // a gap
        {std0 + "multimtl 1 512 0 \"M\" 1\nsubmtl 1 0 0 1\n", true},
        {std0 + "multimtl 1 512 0 \"M\" 1\nsubmtl 1 0 1 1\n", false}, // itself
        {std0 + "multimtl 1 512 0 \"M\" 1\nsubmtl 1 1 0 1\n", false}, // one past its slots
        {std0 + "multimtl 1 512 0 \"M\" 1000\n", true},
        {std0 + "multimtl 1 512 0 \"M\" 1001\n", false},
        {std0 + "editor 23 0\n", true},
        {std0 + "editor 24 0\n", false},
        {std0 + "editor 0 1\n", false},
        {std0 + "stdmap 0 11 0 1 1\n", false}, // no bitmap 0
        {std0 + "bitmap 0 \"b\" \"f\" 0 1 1 0 0 0 0 0 0 0\nstdmap 0 11 0 1 1\n", true},
        {std0 + "bitmap 0 \"b\" \"f\" 0 1 1 0 0 0 0 0 0 0\nstdmap 0 12 0 1 1\n", false},
        {std0 + "node \"N\" {\nmtl 1\n", false},
        {std0 + "node \"N\" {\nuvwmap 3 1 on\n", false}, // no modifier stack
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.lines);
        Interface host;
        std::string error;
        // Rows that open a node need its closing brace; the others stand at the top level, where a
        // brace would close nothing.
        const std::string text = "orvscene 1\n" + row.lines + (row.lines.find("node") != std::string::npos ? "}\n" : "");
        EXPECT_EQ(ReadOrvScene(&host, text, error), row.ok) << error;
        if (!row.ok) {
            // Starts at 1 for the "orvscene 1" line put in front of the row, so the result is the
            // number of the row's last line.
            int lines = 1;
            for (char c : row.lines)
                lines += c == '\n';
            EXPECT_EQ(error.rfind("line " + std::to_string(lines) + ":", 0), 0u) << error;
        }
    }
}
} // namespace
