// DXF files refused late, after their colours became materials and their faces and inserts
// nodes (some sharing a mesh): through the importer and through the reader, each refusal says
// what and where and leaves the caller's scene and manager as they were; the reader reads on
// afterwards.
#include "ObjTestSupport.h"
#include "sdk/formats/dxf/ZDxfFormat.h"
#include "sdk/formats/dxf/ZStreamOptionsDxf.h"
#include "sdk/formats/dxf/ZVyxReaderDxf.h"
#include "sdk/formats/obj/ZVyxReaderObj.h"
#include "sdk/scene/ZVyxSceneRoot.h"
#include "tests/support/ReadCensus.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <utility>

using namespace vyxtest;

namespace
{
// Groups laid out as a DXF holds them: a code line, then a value line.
std::string DxfRefusalGroups(std::initializer_list<std::pair<int, const char*>> groups)
{
    std::string out;
    for (const auto& [code, value] : groups)
        out += std::to_string(code) + "\n" + value + "\n";
    return out;
}

// A triangle face of the colour (none when null) on layer L.
std::string DxfRefusalFace(const char* colour)
{
    std::string face = DxfRefusalGroups({{0, "3DFACE"}, {8, "L"}});
    if (colour) face += DxfRefusalGroups({{62, colour}});
    return face + DxfRefusalGroups({{10, "0"},
                                    {20, "0"},
                                    {30, "0"},
                                    {11, "1"},
                                    {21, "0"},
                                    {31, "0"},
                                    {12, "0"},
                                    {22, "1"},
                                    {32, "0"},
                                    {13, "0"},
                                    {23, "1"},
                                    {33, "0"}});
}

const std::string kDxfRefusalBlocks =
    DxfRefusalGroups(
        {{0, "SECTION"}, {2, "BLOCKS"}, {0, "BLOCK"}, {2, "B"}, {10, "0"}, {20, "0"}, {30, "0"}}) +
    DxfRefusalFace("3") + DxfRefusalGroups({{0, "ENDBLK"}, {0, "ENDSEC"}});
// B and C, which inserts B twice beside a face of its own: inserted again, each shares its mesh.
const std::string kDxfRefusalSharedBlocks =
    DxfRefusalGroups({{0, "SECTION"}, {2, "BLOCKS"}, {0, "BLOCK"}, {2, "B"}, {10, "0"}, {20, "0"}, {30, "0"}}) +
    DxfRefusalFace("3") +
    DxfRefusalGroups({{0, "ENDBLK"}, {0, "BLOCK"}, {2, "C"}, {10, "0"}, {20, "0"}, {30, "0"}, {0, "INSERT"}, {2, "B"},
                      {10, "1"}, {0, "INSERT"}, {2, "B"}, {10, "2"}}) +
    DxfRefusalFace("4") + DxfRefusalGroups({{0, "ENDBLK"}, {0, "ENDSEC"}});
const std::string kDxfRefusalEntities = DxfRefusalGroups({{0, "SECTION"}, {2, "ENTITIES"}});
const std::string kDxfRefusalEnd = DxfRefusalGroups({{0, "ENDSEC"}, {0, "EOF"}});

struct DxfRefusalRow
{
    const char* name;
    int derivation;    // a node per layer (0), per entity (1), one for all (2)
    std::string sound; // read whole
    std::string late;  // what refuses it, put before its end
    bool cut;          // the file ends after it, without its end
    const char* reason;
    int mostSharing = 1; // the most nodes showing one mesh in the scene once the sound file is read
};

const DxfRefusalRow kDxfRefusalRows[] = {
    {"entity", 1, kDxfRefusalEntities + DxfRefusalFace("1") + kDxfRefusalEnd,
     DxfRefusalGroups({{0, "3DFACE"}, {10, "abc"}}), false,
     "Line 38: group 10 holds \"abc\" where a number belongs"},
    {"insert", 0,
     kDxfRefusalBlocks + kDxfRefusalEntities + DxfRefusalGroups({{0, "INSERT"}, {2, "B"}, {10, "5"}}) +
         DxfRefusalFace("1") + kDxfRefusalEnd,
     DxfRefusalGroups({{0, "3DFACE"}, {62, "zz"}}), false,
     "Line 92: group 62 holds \"zz\" where a number belongs"},
    {"cut", 2, kDxfRefusalEntities + DxfRefusalFace("5") + kDxfRefusalEnd, DxfRefusalFace(nullptr), true,
     "The file ends before its end mark"},
    {"shared meshes", 1,
     kDxfRefusalSharedBlocks + kDxfRefusalEntities +
         DxfRefusalGroups({{0, "INSERT"}, {2, "C"}, {10, "5"}, {0, "INSERT"}, {2, "C"}, {20, "5"}, {0, "INSERT"}, {2, "B"}}) +
         DxfRefusalFace("1") + kDxfRefusalEnd,
     DxfRefusalGroups({{0, "3DFACE"}, {62, "zz"}}), false, "Line 156: group 62 holds \"zz\" where a number belongs", 5},
};

class DxfRefusal : public ExchangeFixture
{
};

TEST_F(DxfRefusal, ALateRefusalSaysWhereAndLeavesTheSceneAndManagerAsTheyWere)
{
    RegisterStandardFormats();
    RegisterDxfFormat();
    FurnishForCensus(mManager, mScene);
    for (const DxfRefusalRow& row : kDxfRefusalRows)
    {
        SCOPED_TRACE(row.name);
        const std::string path = PathOf(std::string(row.name) + ".dxf");
        // The refusal stands before the section's end; a cut file lacks its end instead.
        std::string refused = row.sound;
        refused.resize(refused.size() - kDxfRefusalEnd.size());
        refused += row.late + (row.cut ? "" : kDxfRefusalEnd);
        Spill(path, refused);
        const CensusOptions options = [&](ZStreamOptions* o)
        { static_cast<ZStreamOptionsDxf*>(o)->SetObjectDerivation(row.derivation); };
        ZVyxReaderDxf reader(mManager);
        ExpectRefusedWhole(mManager, mScene, reader, path, row.reason, options);
        // The same reader reads the sound file: its colours make materials anew.
        Spill(path, row.sound);
        const int materials = mManager->GetMaterialCount();
        EXPECT_EQ(CensusRead(reader, mScene, path, options), "read");
        EXPECT_GT(mManager->GetMaterialCount(), materials);
        int mostSharing = 0;
        ZVyxSceneRoot* root = mScene->GetSceneRoot();
        for (int i = 0; i < root->GetNodeCount(); ++i)
            if (const ZVyxMesh* mesh = root->GetNode(i)->GetMesh()) mostSharing = std::max(mostSharing, mesh->GetNodeCount());
        EXPECT_EQ(mostSharing, row.mostSharing);
    }
    RegisterStandardFormats();
}

// A read into no scene says so, for both exchange readers.
TEST_F(DxfRefusal, NoSceneToReadIntoSaysSo)
{
    Spill(PathOf("one.dxf"), kDxfRefusalEntities + DxfRefusalFace("1") + kDxfRefusalEnd);
    Spill(PathOf("one.obj"), "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
    ZVyxReaderDxf dxf(mManager);
    ZVyxReaderObj obj(mManager);
    for (auto [reader, name] : {std::pair<ZVyxReader*, const char*>{&dxf, "one.dxf"}, {&obj, "one.obj"}})
    {
        SCOPED_TRACE(name);
        ASSERT_TRUE(reader->FileOpen(PathOf(name).c_str()));
        ZStreamOptions* options = reader->GetReadOptions(true);
        EXPECT_FALSE(reader->Read(nullptr, options));
        EXPECT_STREQ(reader->GetStatusText(),
                     "No scene to read into: the scene given is null or has no root node");
        ZVyxIO::DestroyStreamOptions(options);
    }
}
} // namespace
