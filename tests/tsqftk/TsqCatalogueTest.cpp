/*
 * Checks the text side of the toolkit: tag names, indentation prefixes and the chunk and key
 * headers printed from them. The name table is compared with a data file, while the printed forms
 * are compared with literal strings, blanks and line ends included.
 */
#include "TsqTestSupport.h"

#include <fstream>
#include <functional>
#include <regex>
#include <sstream>

using namespace tsqtest;

namespace
{
class TsqCatalogue : public TsqTest
{
};

} // namespace

// Every name of the table, read from the tag list kept beside the tests (one "0xTAG NAME" pair
// per line, names with their trailing blank in quotes).
TEST_F(TsqCatalogue, EveryTagHasItsName)
{
    std::ifstream in(TsqDataPath("tagnames.txt"));
    std::string line;
    int count = 0;
    while (std::getline(in, line))
    {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(line, m, std::regex("0x([0-9A-F]{4}) \"(.*)\""))) << line;
        uint32_t tag = std::stoul(m[1].str(), nullptr, 16);
        EXPECT_EQ(std::string(ChunkTagToStringtsq(tag)), m[2].str()) << line;
        ++count;
    }
    // Without this count an absent or shortened list would pass, since the loop would simply run
    // fewer times.
    EXPECT_EQ(count, 589);
    EXPECT_STREQ(ChunkTagToStringtsq(0x4D4D), "M3DMAGIC");
    EXPECT_STREQ(ChunkTagToStringtsq(0x0C3C), "C_SXP_SELFI_MASKDATA");
    EXPECT_STREQ(ChunkTagToStringtsq(0xCA50), "C_DXFNAME_SRC ");
    // Neighbours of known tags and a value beyond 16 bits must fall back to the same text instead
    // of a null pointer.
    for (uint32_t tag : {0x0001u, 0x4D4Eu, 0xFFFEu, 0x10000u})
        EXPECT_STREQ(ChunkTagToStringtsq(tag), "UNKNOWN_CHUNK") << tag;
}

TEST_F(TsqCatalogue, Indentation)
{
    EXPECT_STREQ(IndentStringtsq(0), "");
    EXPECT_STREQ(IndentStringtsq(1), "|  ");
    // Each level takes three characters, so 14 levels give 42; deeper levels stay at that length.
    EXPECT_EQ(std::string(IndentStringtsq(14)).size(), 42u);
    EXPECT_EQ(std::string(IndentStringtsq(20)).size(), 42u);
}

TEST_F(TsqCatalogue, ChunkAndKeyHeaders)
{
    chunktsq node{};
    node.tag = MDATA;
    node.size = 100;
    EXPECT_EQ(Printed([&](FILE* f) { PrintChunkHeadertsq(f, &node, 1); }),
              "\n|  Chunk MDATA (3d3dH) \n|  Length is 100 (64H) \n");
    // Flags 0x0009 set bits 0 and 3, tension and ease to. The 9.0 values sit in the fields whose
    // bits are clear, so any of them in the output would show that a flag was ignored.
    keyheadertsq key{5, 0x0009, 0.5f, 9.0f, 9.0f, 0.25f, 9.0f};
    EXPECT_EQ(Printed([&](FILE* f) { PrintKeyHeadertsq(f, &key, 2); }), "|  |  Frame 5, Tens 0.50, Ease to 0.25\n");
    keyheadertsq all{1, 0x001F, 0.1f, 0.2f, 0.3f, 0.4f, 0.5f};
    EXPECT_EQ(Printed([&](FILE* f) { PrintKeyHeadertsq(f, &all, 0); }),
              "Frame 1, Tens 0.10, Cont 0.20, Bias 0.30, Ease to 0.40, Ease from 0.50\n");
}
