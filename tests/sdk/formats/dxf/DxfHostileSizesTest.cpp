// Hostile DXF files, measured by what the read allocates rather than by the clock: many layers
// and entities, blocks inserted many times or doubling at each level, a byte-order mark. Each
// is read or refused, and what it allocates stays a multiple of the file.
#include "ObjTestSupport.h"
#include "sdk/formats/dxf/ZVyxReaderDxf.h"
#include "tests/support/CountingHooks.h"

#include <algorithm>
#include <functional>
#include <utility>

using namespace vyxtest;

namespace
{
class DxfHostileSizes : public ExchangeFixture
{
};

std::string DxfRepeated(int n, const std::function<std::string(int)>& part)
{
    std::string text;
    for (int i = 0; i < n; ++i) text += part(i);
    return text;
}

std::string DxfFace(const std::string& layer)
{
    return "0\n3DFACE\n8\n" + layer + "\n10\n0\n20\n0\n30\n0\n11\n1\n21\n0\n31\n0\n12\n0\n22\n1\n32\n0\n13\n0\n23\n1\n33\n0\n";
}
std::string DxfInsert(const std::string& block) { return "0\nINSERT\n8\n0\n2\n" + block + "\n10\n1\n20\n0\n30\n0\n"; }
std::string DxfBlock(const std::string& name, const std::string& content)
{
    return "0\nBLOCK\n8\n0\n2\n" + name + "\n70\n0\n10\n0\n20\n0\n30\n0\n" + content + "0\nENDBLK\n";
}
std::string DxfFile(const std::string& blocks, const std::string& entities)
{
    return "0\nSECTION\n2\nBLOCKS\n" + blocks + "0\nENDSEC\n0\nSECTION\n2\nENTITIES\n" + entities + "0\nENDSEC\n0\nEOF\n";
}

// Blocks B0 to B(levels - 1), each inserting the next twice; the last holds a face.
std::string DoublingBlocks(int levels)
{
    return DxfRepeated(levels, [levels](int i) {
        const std::string next = "B" + std::to_string(i + 1);
        return DxfBlock("B" + std::to_string(i), i + 1 < levels ? DxfInsert(next) + DxfInsert(next) : DxfFace("0"));
    });
}

TEST_F(DxfHostileSizes, EachIsReadOrRefusedInMemoryBoundedByTheFile)
{
    const struct
    {
        const char* name;
        std::string text;
        int derivation; // by layer, by entity, by block
        bool reads;
        int nodes;
        size_t perByte; // what the read may allocate for each byte of the file, and beside it
        size_t allowance = 1 << 20;
    } cases[] = {
        {"2k layers", DxfFile("", DxfRepeated(2000, [](int i) { return DxfFace("L" + std::to_string(i)); })), 0, true, 2000, 1024},
        {"20k faces on one layer", DxfFile("", DxfRepeated(20000, [](int) { return DxfFace("L"); })), 0, true, 1, 16},
        {"2k entities", DxfFile("", DxfRepeated(2000, [](int) { return DxfFace("L"); })), 1, true, 2000, 1024},
        {"2k inserts of one block", DxfFile(DxfBlock("B", DxfFace("0")), DxfRepeated(2000, [](int) { return DxfInsert("B"); })), 1, true, 2000, 1024},
        {"2k blocks, each inserted after all", DxfFile(DxfRepeated(2000, [](int i) { return DxfBlock("B" + std::to_string(i), DxfFace("0")); }),
                                                     DxfRepeated(2000, [](int i) { return DxfInsert("B" + std::to_string(i)); })), 1, true, 2000, 1024},
        // The thousand inserts any file may make, whatever its size.
        {"blocks doubling over 30 levels", DxfFile(DoublingBlocks(30), DxfInsert("B0")), 1, true, ZVyxReaderDxf::kMinInserts, 1024, 32 << 20},
        {"20k inserts of a missing block", DxfFile("", DxfRepeated(20000, [](int) { return DxfInsert("none"); })), 1, true, 0, 16},
        {"2k self-inserts", DxfFile(DxfBlock("A", DxfFace("0") + DxfInsert("A")), DxfRepeated(2000, [](int) { return DxfInsert("A"); })), 0, true, 2000, 1024},
        {"byte-order mark before 5k faces", "\xEF\xBB\xBF" + DxfFile("", DxfRepeated(5000, [](int) { return DxfFace("L"); })), 0, true, 1, 16},
        {"no end mark after 5k faces", "0\nSECTION\n2\nENTITIES\n" + DxfRepeated(5000, [](int) { return DxfFace("L"); }), 0, false, 0, 16},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        mScene->Clear();
        Spill(PathOf("h.dxf"), c.text);
        ZVyxReaderDxf reader(mManager);
        ZStreamOptionsDxf options;
        options.SetObjectDerivation(c.derivation);
        options.SetCreateReferenceNode(false);
        ASSERT_TRUE(reader.FileOpen(PathOf("h.dxf").c_str()));
        size_t allocated = 0;
        bool read = false;
        {
            CountingHooks hooks;
            read = reader.Read(mScene, &options);
            for (size_t n : CountingHooks::sSizes) allocated += n;
        }
        EXPECT_EQ(read, c.reads);
        if (!c.reads)
        {
            EXPECT_EQ(reader.GetStatusCode(), ZVyxReader::eFileCorrupted);
            EXPECT_STREQ(reader.GetStatusText(), "The file ends before its end mark");
        }
        // A message repeated for every entity would be copied as the text grows.
        ZString messages;
        reader.GetMessageText(messages);
        EXPECT_LT(messages.GetLen(), 8192);
        EXPECT_EQ(mScene->GetRootNode()->GetChildCount(true), c.nodes);
        EXPECT_LT(allocated, c.perByte * c.text.size() + c.allowance) << allocated;
    }
}

// Block B (or name): a polyface strip of n points and n - 2 triangles.
std::string DxfStripBlock(int n, const std::string& name = "B")
{
    std::string polyface = "0\nPOLYLINE\n8\n0\n66\n1\n70\n64\n";
    for (int i = 0; i < n; ++i)
        polyface += "0\nVERTEX\n10\n" + std::to_string(i / 2) + "\n20\n" + std::to_string(i % 2) + "\n30\n0\n70\n192\n";
    for (int i = 1; i + 2 <= n; ++i)
        polyface += "0\nVERTEX\n70\n128\n71\n" + std::to_string(i) + "\n72\n" + std::to_string(i + 1) + "\n73\n" +
                    std::to_string(i + 2) + "\n";
    return DxfBlock(name, polyface + "0\nSEQEND\n");
}

// The read of one file: whether it was read, and the bytes it allocated.
bool DxfHostileRead(ZVyxScene* scene, const std::string& path, ZVyxReaderDxf& reader, size_t& allocated)
{
    ZStreamOptionsDxf options;
    options.SetObjectDerivation(1);
    options.SetCreateReferenceNode(false);
    if (!reader.FileOpen(path.c_str())) return false;
    CountingHooks hooks;
    const bool read = reader.Read(scene, &options);
    allocated = 0;
    for (size_t n : CountingHooks::sSizes) allocated += n;
    return read;
}

TEST_F(DxfHostileSizes, BlockInsertsAreBoundedByTheFileAtOneFor32Bytes)
{
    // The benchmark's doubling blocks, B0 to B16 each inserting the next twice, down to B17, a
    // strip of 1,000 points (2^17 inserts of it asked for): its 71,495 bytes make 2,234 nodes.
    const std::string doubling = DoublingBlocks(18);
    const std::string text =
        DxfFile(doubling.substr(0, doubling.rfind("0\nBLOCK\n")) + DxfStripBlock(1000, "B17"), DxfInsert("B0"));
    ASSERT_EQ(text.size(), 71495u);
    static_assert(ZVyxReaderDxf::kMinInserts * 32 < 71495 && 71495 < ZVyxReaderDxf::kMaxInserts * 32,
                  "the file's size sets its bound");
    Spill(PathOf("doubling.dxf"), text);
    ZVyxReaderDxf reader(mManager);
    size_t allocated = 0;
    ASSERT_TRUE(DxfHostileRead(mScene, PathOf("doubling.dxf"), reader, allocated)) << reader.GetStatusText();
    EXPECT_EQ(mScene->GetRootNode()->GetChildCount(true), 71495 / 32);
    ZString messages;
    reader.GetMessageText(messages);
    EXPECT_NE(std::string(messages.Buffer()).find("inserted too often: insert skipped"), std::string::npos);
}

TEST_F(DxfHostileSizes, InsertsOfALargeBlockShareItsMeshAndCountItOnce)
{
    // Each insert's node shows the block's mesh, whose points and faces count once: 500 inserts
    // of a 300-point strip (299,000 made were the mesh copied, past the 262,144 a file of 36,532
    // bytes may make) and 2,000 of a 3,000-point one (11,996,000 against the 1,122,128 of its
    // 280,532 bytes) are read, allocating within 16 bytes a file byte and 4 KB a node (a copy of
    // the large mesh would be over 100 KB).
    static_assert(ZVyxReaderDxf::kMinMade == 262144, "the counts above are worked out for it");
    for (const auto& [points, inserts] : {std::pair{300, 500}, std::pair{3000, 2000}})
    {
        SCOPED_TRACE(inserts);
        mScene->Clear();
        const std::string text = DxfFile(DxfStripBlock(points), DxfRepeated(inserts, [](int) { return DxfInsert("B"); }));
        ASSERT_GT(static_cast<size_t>(inserts) * (2 * points - 2),
                  std::max(ZVyxReaderDxf::kMinMade, text.size() * ZVyxReaderDxf::kMadePerFileByte));
        Spill(PathOf("made.dxf"), text);
        ZVyxReaderDxf reader(mManager);
        size_t allocated = 0;
        ASSERT_TRUE(DxfHostileRead(mScene, PathOf("made.dxf"), reader, allocated)) << reader.GetStatusText();
        ASSERT_EQ(mScene->GetRootNode()->GetChildCount(true), inserts);
        ZVyxMesh* mesh = mScene->GetRootNode()->GetChild(0)->GetMesh();
        ASSERT_NE(mesh, nullptr);
        EXPECT_EQ(mesh->GetNodeCount(), inserts);
        EXPECT_EQ(mesh->GetPolygonCount(), points - 2);
        EXPECT_LT(allocated, 16 * text.size() + 4096 * static_cast<size_t>(inserts)) << allocated;
    }
}

TEST_F(DxfHostileSizes, EachBlockTextIsReadOnce)
{
    // Block T holds a text of 200,000 bytes and a face: 100 inserts read it once, where reading it
    // for each insert passed the 16 MB of blocks a file this small may have read at the 84th.
    static_assert(ZVyxReaderDxf::kMinWalked == 16777216, "the counts above are worked out for it");
    const std::string block =
        "0\nBLOCK\n8\n0\n2\nT\n70\n0\n10\n0\n20\n0\n30\n0\n0\nTEXT\n1\n" + std::string(200000, 'x') + "\n" + DxfFace("0") + "0\nENDBLK\n";
    const std::string text = DxfFile(block, DxfRepeated(100, [](int) { return DxfInsert("T"); }));
    ASSERT_LT(text.size() * ZVyxReaderDxf::kWalkedPerFileByte, ZVyxReaderDxf::kMinWalked);
    Spill(PathOf("walk.dxf"), text);
    ZVyxReaderDxf reader(mManager);
    size_t allocated = 0;
    ASSERT_TRUE(DxfHostileRead(mScene, PathOf("walk.dxf"), reader, allocated)) << reader.GetStatusText();
    ASSERT_EQ(mScene->GetRootNode()->GetChildCount(true), 100);
    EXPECT_EQ(mScene->GetRootNode()->GetChild(99)->GetMesh()->GetNodeCount(), 100);
}
} // namespace
