// Hostile DXF files, measured by what the read allocates rather than by the clock: many layers
// and entities, blocks inserted many times or doubling at each level, a byte-order mark. Each
// is read or refused, and what it allocates stays a multiple of the file.
#include "ObjTestSupport.h"
#include "sdk/formats/dxf/ZVyxReaderDxf.h"
#include "tests/support/CountingHooks.h"

#include <functional>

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

// Block B: a polyface strip of n points and n - 2 triangles.
std::string DxfStripBlock(int n)
{
    std::string polyface = "0\nPOLYLINE\n8\n0\n66\n1\n70\n64\n";
    for (int i = 0; i < n; ++i)
        polyface += "0\nVERTEX\n10\n" + std::to_string(i / 2) + "\n20\n" + std::to_string(i % 2) + "\n30\n0\n70\n192\n";
    for (int i = 1; i + 2 <= n; ++i)
        polyface += "0\nVERTEX\n70\n128\n71\n" + std::to_string(i) + "\n72\n" + std::to_string(i + 1) + "\n73\n" +
                    std::to_string(i + 2) + "\n";
    return DxfBlock("B", polyface + "0\nSEQEND\n");
}

TEST_F(DxfHostileSizes, InsertsMakeNoMoreThanTheFileAllows)
{
    // Each insert makes 300 points and 298 faces; a file this small may make kMinMade (262,144):
    // 400 inserts make 239,200, 500 pass the bound at the 439th (262,522).
    static_assert(ZVyxReaderDxf::kMinMade == 262144, "the counts below are worked out for it");
    for (int inserts : {400, 500})
    {
        SCOPED_TRACE(inserts);
        mScene->Clear();
        const std::string text = DxfFile(DxfStripBlock(300), DxfRepeated(inserts, [](int) { return DxfInsert("B"); }));
        ASSERT_LT(text.size() * ZVyxReaderDxf::kMadePerFileByte, ZVyxReaderDxf::kMinMade);
        Spill(PathOf("made.dxf"), text);
        ZVyxReaderDxf reader(mManager);
        ZStreamOptionsDxf options;
        options.SetObjectDerivation(1);
        options.SetCreateReferenceNode(false);
        ASSERT_TRUE(reader.FileOpen(PathOf("made.dxf").c_str()));
        const bool read = reader.Read(mScene, &options);
        EXPECT_EQ(read, inserts == 400);
        EXPECT_EQ(mScene->GetRootNode()->GetChildCount(true), read ? inserts : 0);
        if (!read)
        {
            EXPECT_EQ(reader.GetStatusCode(), ZVyxReader::eFileCorrupted);
            EXPECT_STREQ(reader.GetStatusText(),
                         "The file makes 262522 points and faces by its 439 block inserts, more than the 262144 its size allows");
        }
    }
}

TEST_F(DxfHostileSizes, InsertsReadNoMoreBlockTextThanTheFileAllows)
{
    // Block T holds nothing but a text of 200,000 bytes: each insert reads the 200,019 bytes after
    // its base point, and a file this small may have kMinWalked (16 MB) read, so the 84th of 100
    // inserts passes the bound (16,801,596).
    static_assert(ZVyxReaderDxf::kMinWalked == 16777216, "the counts below are worked out for it");
    const std::string block = "0\nBLOCK\n8\n0\n2\nT\n70\n0\n10\n0\n20\n0\n30\n0\n0\nTEXT\n1\n" + std::string(200000, 'x') + "\n0\nENDBLK\n";
    const std::string text = DxfFile(block, DxfRepeated(100, [](int) { return DxfInsert("T"); }));
    ASSERT_LT(text.size() * ZVyxReaderDxf::kWalkedPerFileByte, ZVyxReaderDxf::kMinWalked);
    Spill(PathOf("walk.dxf"), text);
    ZVyxReaderDxf reader(mManager);
    ZStreamOptionsDxf options;
    options.SetObjectDerivation(1);
    ASSERT_TRUE(reader.FileOpen(PathOf("walk.dxf").c_str()));
    EXPECT_FALSE(reader.Read(mScene, &options));
    EXPECT_EQ(reader.GetStatusCode(), ZVyxReader::eFileCorrupted);
    EXPECT_STREQ(reader.GetStatusText(), "The file's 84 block inserts read 16801596 bytes of blocks, more than the 16777216 its size allows");
    EXPECT_EQ(mScene->GetRootNode()->GetChildCount(true), 0);
}
} // namespace
