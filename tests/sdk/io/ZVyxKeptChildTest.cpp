// Blocks read one after another at one depth: a long block, a short one, a damaged one, blocks
// around the size read in one piece, then the first again. Each reads only its own fields and values,
// whatever the block before it held, in binary and ASCII files, in memory and on disk.
#include "sdk/io/ZVyx.h"
#include "VyxTestStream.h"
#include "tests/support/TempFiles.h"

#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <string>
#include <vector>

using namespace vyxplugins_200602;
using namespace vyxtest;

namespace
{
constexpr int kLongFields = 40;
// A binary block of one string field "t" of n bytes takes 32 + n bytes: the size a block's list
// reads in one call (64 KB), one byte more, and far more.
const size_t kBigSizes[] = {65536 - 32, 65536 - 31, 100000};

// A: kLongFields fields "a<i>" holding i and i / 4, and a block N { x: 7, "l::m" }.
// B: one field b: 2. D: one field d: 3 (damaged in a test row). Big<k>: kBigSizes[k] bytes 'q' in "t".
void WriteBlocks(ZVyx& f)
{
    f.FieldWriteBegin("A");
    f.FieldWriteBlockBegin();
    for (int i = 0; i < kLongFields; ++i)
    {
        f.FieldWriteBegin(("a" + std::to_string(i)).c_str());
        f.FieldWriteI(i);
        f.FieldWriteD(i / 4.0);
        f.FieldWriteEnd();
    }
    f.FieldWriteBegin("N");
    f.FieldWriteBlockBegin();
    f.FieldWriteBegin("x");
    f.FieldWriteI(7);
    f.FieldWriteS("l::m");
    f.FieldWriteEnd();
    f.FieldWriteBlockEnd();
    f.FieldWriteEnd();
    f.FieldWriteBlockEnd();
    f.FieldWriteEnd();
    for (const char* block : {"B", "D"})
    {
        f.FieldWriteBegin(block);
        f.FieldWriteBlockBegin();
        f.FieldWriteNamedI(block[0] == 'B' ? "b" : "d", block[0] == 'B' ? 2 : 3);
        f.FieldWriteBlockEnd();
        f.FieldWriteEnd();
    }
    for (size_t k = 0; k < std::size(kBigSizes); ++k)
    {
        f.FieldWriteBegin(("Big" + std::to_string(k)).c_str());
        f.FieldWriteBlockBegin();
        f.FieldWriteNamedS("t", std::string(kBigSizes[k], 'q').c_str());
        f.FieldWriteBlockEnd();
        f.FieldWriteEnd();
    }
}

// Enters block A and checks every field of it and of its block N.
void ExpectBlockA(ZVyx& f, const char* pass)
{
    SCOPED_TRACE(pass);
    ASSERT_TRUE(f.FieldReadBegin("A"));
    ASSERT_TRUE(f.FieldReadBlockBegin());
    EXPECT_EQ(f.FieldGetCount(), kLongFields + 1);
    for (int i = 0; i < kLongFields; ++i)
    {
        const std::string name = "a" + std::to_string(i);
        ASSERT_TRUE(f.FieldReadBegin(name.c_str())) << name;
        EXPECT_EQ(f.FieldReadI(), i) << name;
        EXPECT_EQ(f.FieldReadD(), i / 4.0) << name;
        f.FieldReadEnd();
    }
    ASSERT_TRUE(f.FieldReadBegin("N"));
    ASSERT_TRUE(f.FieldReadBlockBegin());
    EXPECT_EQ(f.FieldGetCount(), 1);
    ASSERT_TRUE(f.FieldReadBegin("x"));
    EXPECT_EQ(f.FieldReadI(), 7);
    EXPECT_STREQ(f.FieldReadS(), "l::m");
    f.FieldReadEnd();
    f.FieldReadBlockEnd();
    f.FieldReadEnd();
    f.FieldReadBlockEnd();
    f.FieldReadEnd();
}

class ZVyxKeptChild : public TempFileTest
{
};

TEST_F(ZVyxKeptChild, EachBlockReadsOnlyItsOwnList)
{
    struct Row
    {
        const char* what;
        bool binary;
        bool onDisk;
        bool damageD; // D's record claims more values than its list holds
    } rows[] = {
        {"binary in memory", true, false, false},
        {"binary on disk", true, true, false},
        {"binary on disk, D damaged", true, true, true},
        {"ASCII in memory", false, false, false},
        {"ASCII on disk", false, true, false},
    };
    for (const Row& r : rows)
    {
        SCOPED_TRACE(r.what);
        std::vector<char> buffer(1 << 19);
        ZVyx w;
        ASSERT_TRUE(w.FileCreateMemory(buffer.data(), buffer.size(), r.binary, false, nullptr));
        WriteBlocks(w);
        ASSERT_TRUE(w.FileClose());
        std::string bytes(buffer.data(), size_t(w.GetWrittenSize()));
        if (r.damageD)
        {
            const size_t head = FindRecordHead(bytes, "d", 1);
            ASSERT_NE(head, std::string::npos);
            const uint32_t count = 1000;
            std::memcpy(&bytes[head + 4], &count, 4);
        }
        const std::string path = PathOf(std::string(r.binary ? "b" : "a") + (r.damageD ? "d" : "") + ".vyx");
        Spill(path, bytes);

        ZVyx f;
        if (r.onDisk)
            ASSERT_TRUE(f.FileOpenByPath(path.c_str(), false, true, nullptr)) << f.GetLastErrorString();
        else
            ASSERT_TRUE(f.FileOpen(bytes.data(), bytes.size(), false, true, nullptr)) << f.GetLastErrorString();

        ExpectBlockA(f, "first");
        // A short block after the long one: none of A's fields are found in it.
        ASSERT_TRUE(f.FieldReadBegin("B"));
        ASSERT_TRUE(f.FieldReadBlockBegin());
        EXPECT_EQ(f.FieldGetCount(), 1);
        EXPECT_EQ(f.FieldFindEntry("a0"), -1);
        EXPECT_FALSE(f.FieldReadBegin("N"));
        EXPECT_EQ(f.FieldReadNamedI("b", -1), 2);
        f.FieldReadBlockEnd();
        f.FieldReadEnd();

        ASSERT_TRUE(f.FieldReadBegin("D"));
        EXPECT_EQ(f.FieldReadBlockBegin(), !r.damageD);
        if (!r.damageD)
        {
            EXPECT_EQ(f.FieldReadNamedI("d", -1), 3);
            f.FieldReadBlockEnd();
        }
        EXPECT_EQ(f.GetLastErrorID(), r.damageD ? ZVyx::eCorrupted : -1);
        f.FieldReadEnd();
        f.GetErrorStatus().ClearError();

        for (size_t k = 0; k < std::size(kBigSizes); ++k)
        {
            ASSERT_TRUE(f.FieldReadBegin(("Big" + std::to_string(k)).c_str())) << k;
            ASSERT_TRUE(f.FieldReadBlockBegin()) << k;
            EXPECT_EQ(f.FieldGetCount(), 1);
            EXPECT_EQ(f.FieldReadNamedS("t", ""), std::string(kBigSizes[k], 'q')) << k;
            f.FieldReadBlockEnd();
            f.FieldReadEnd();
        }

        f.FieldReadResetPosition();
        ExpectBlockA(f, "again");
        EXPECT_EQ(f.GetLastErrorID(), -1) << f.GetLastErrorString();
    }
}
} // namespace
