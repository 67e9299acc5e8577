/*
 * Tests files built as a chain of layers, where calls on the top layer pass down to a bottom layer
 * that holds the real file or memory buffer. The tests work through the top and then look at the
 * bottom layer or at the bytes on disk. The last constructor argument tells whether a layer
 * deletes the one below: true over a layer made with new, false over one on the stack. The CRC
 * layer adds a four-byte trailer when closed in write mode and can check it in read mode.
 */
#include "sdk/base/ZChainedFile.h"

#include "tests/support/CountingHooks.h"
#include "tests/support/TempFiles.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

using namespace vyxplugins_200602_ZBaselib;

namespace
{

using vyxtest::Slurp;
using vyxtest::Spill;
using ChainTest = vyxtest::TempFileTest;
} // namespace

TEST_F(ChainTest, AccessModeFromOpen)
{
    std::string p = PathOf("a.bin");
    Spill(p, "x");
    // A row with a mode text uses the text overload of Open, a null mode the numeric one. "r+b"
    // counts as read access although the C mode also permits writing.
    struct Case
    {
        const char* mode;
        int number;
        int expected;
    } cases[] = {{"rb", -1, kAccessRead},   {"r+b", -1, kAccessRead},   {"w+b", -1, kAccessWrite},
                 {nullptr, 0, kAccessRead}, {nullptr, 3, kAccessWrite}, {nullptr, 2, kAccessWrite}};
    for (const Case& c : cases)
    {
        ZChainedFile bottom(0, nullptr, kAccessClosed, false);
        ZChainedFile top(0, &bottom, kAccessClosed, false);
        bool ok = c.mode ? top.Open(p.c_str(), c.mode) : top.Open(p.c_str(), c.number, false);
        ASSERT_TRUE(ok);
        EXPECT_EQ(top.GetAccessMode(), c.expected);
        EXPECT_EQ(bottom.GetAccessMode(), c.expected);
        // Only the bottom layer holds the file object, whereas the access mode is set on both
        // layers.
        ASSERT_NE(bottom.GetEndFile(), nullptr);
        EXPECT_EQ(top.GetEndFile(), nullptr);
        top.Close();
        EXPECT_EQ(top.GetAccessMode(), kAccessClosed);
        EXPECT_NE(bottom.GetEndFile(), nullptr); // kept for reuse
    }
    // Constructed with read access, so the closed mode afterwards shows that a failed Open resets
    // it.
    ZChainedFile failing(0, nullptr, kAccessRead, false);
    EXPECT_FALSE(failing.Open(PathOf("none/x").c_str(), "rb"));
    EXPECT_EQ(failing.GetAccessMode(), kAccessClosed);
    EXPECT_FALSE(failing.IsOpen());
}

TEST_F(ChainTest, ForwardingAndPrintf)
{
    std::string p = PathOf("f.txt");
    ZChainedFile* bottom = new ZChainedFile(0, nullptr, kAccessClosed, false);
    ZChainedFile* top = new ZChainedFile(0, bottom, kAccessClosed, true);
    ASSERT_TRUE(top->Open(p.c_str(), "w+b"));
    // Seven characters with the line feed; the four of "tail" then bring the position to 11.
    EXPECT_EQ(top->Printf("line %d\n", 1), 7);
    EXPECT_EQ(top->Write("tail", 4), 4u);
    EXPECT_EQ(top->Tell(), 11);
    EXPECT_TRUE(top->SeekAbsolute(0));
    char buf[16];
    EXPECT_STREQ(top->ReadString(buf, sizeof buf), "line 1\n");
    // Asks for 16 bytes with 4 left: the short count is the answer, and running into the end sets
    // the end-of-file state.
    EXPECT_EQ(top->Read(buf, 16), 4u);
    EXPECT_TRUE(top->IsEndOfFile());
    top->Seek(kSeekFromEnd, -2);
    EXPECT_EQ(top->Tell(), 9);
    EXPECT_EQ(top->SetSize(6), 0);
    EXPECT_TRUE(top->Close());
    delete top; // owns the bottom layer
    EXPECT_EQ(Slurp(p), "line 1");
}

TEST_F(ChainTest, DeletingTheTopDeletesEveryLayer)
{
    vyxtest::CountingHooks hooks;
    uint8_t data[8] = {};
    {
        ZChainedFile* bottom = new ZChainedFile(0, nullptr, kAccessClosed, false);
        ZChainedFile* middle = new ZCrcFile(0, bottom, kAccessClosed, true);
        ZChainedFile* top = new ZChainedFile(0, middle, kAccessClosed, true);
        ASSERT_TRUE(top->OpenMemory(data, sizeof data));
        EXPECT_EQ(top->GetAccessMode(), kAccessRead);
        // Deleted without Close and through a base pointer, with a CRC layer in the middle. The
        // memory buffer is a local array and is not the chain's to free.
        delete top;
    }
    EXPECT_EQ(vyxtest::CountingHooks::Allocations(), vyxtest::CountingHooks::sFrees);
}

TEST_F(ChainTest, CrcTrailerOfCheckString)
{
    std::string p = PathOf("crc.bin");
    {
        ZChainedFile* bottom = new ZChainedFile(0, nullptr, kAccessClosed, false);
        ZCrcFile crc(0, bottom, kAccessClosed, true);
        ASSERT_TRUE(crc.Open(p.c_str(), "w+b"));
        EXPECT_EQ(crc.Write("123456789", 9), 9u);
        EXPECT_TRUE(crc.Close());
    }
    std::string bytes = Slurp(p);
    ASSERT_EQ(bytes.size(), 13u);
    EXPECT_EQ(bytes.substr(0, 9), "123456789");
    // The trailer holds the CRC 0xFC891918 with its most significant byte first, behind the 9 data
    // bytes, hence 13 in all.
    EXPECT_EQ(static_cast<uint8_t>(bytes[9]), 0xFC);
    EXPECT_EQ(static_cast<uint8_t>(bytes[10]), 0x89);
    EXPECT_EQ(static_cast<uint8_t>(bytes[11]), 0x19);
    EXPECT_EQ(static_cast<uint8_t>(bytes[12]), 0x18);

    // The reader's way: a check layer over an open layer, not owning it.
    ZChainedFile bottom(0, nullptr, kAccessClosed, false);
    ASSERT_TRUE(bottom.Open(p.c_str(), "rb"));
    // Starts the check from the middle: CheckCrc covers the whole content and must put the
    // position back to 5.
    bottom.SeekAbsolute(5);
    {
        ZCrcFile check(0, &bottom, kAccessRead, false);
        EXPECT_TRUE(check.CheckCrc());
        EXPECT_EQ(check.Tell(), 5);
    }
    EXPECT_TRUE(bottom.IsOpen());
    bottom.Close();

    // Any single changed byte, in the data or the trailer, fails the check.
    for (size_t i = 0; i < bytes.size(); ++i)
    {
        std::string damaged = bytes;
        damaged[i] ^= 0x01;
        Spill(p, damaged);
        ZChainedFile b(0, nullptr, kAccessClosed, false);
        ZCrcFile check(0, &b, kAccessClosed, false);
        ASSERT_TRUE(check.Open(p.c_str(), "rb"));
        EXPECT_FALSE(check.CheckCrc()) << "byte " << i;
    }
}

TEST_F(ChainTest, CheckCrcOnlyWhenReadingAndLongEnough)
{
    // The CRC of empty content is the complemented start register, 00 00 00 00: four zero
    // bytes are a correct trailer on their own, and anything shorter cannot be one.
    uint8_t crcOfEmpty[4] = {0, 0, 0, 0};
    ZChainedFile b(0, nullptr, kAccessClosed, false);
    ZCrcFile check(0, &b, kAccessClosed, false);
    ASSERT_TRUE(check.OpenMemory(crcOfEmpty, 4));
    bool ok = false;
    // A CRC run over content and its correct trailer leaves this same constant whatever the
    // content was, so both can be checked in one pass.
    EXPECT_EQ(check.ComputeCrc(&ok), 0xC704DD7Bu);
    EXPECT_TRUE(ok);
    EXPECT_TRUE(check.CheckCrc());
    for (size_t n = 0; n < 4; ++n)
    {
        ASSERT_TRUE(check.OpenMemory(crcOfEmpty, n));
        EXPECT_FALSE(check.CheckCrc()) << n;
    }
    uint8_t data[13];
    std::memcpy(data, "123456789\xFC\x89\x19\x18", 13);
    ASSERT_TRUE(check.OpenMemory(data, 13));
    EXPECT_TRUE(check.CheckCrc());
    // The layer's own access mode decides: the bottom still holds the valid 13 bytes, yet a layer
    // in write or closed mode refuses the check.
    ZCrcFile writing(0, &b, kAccessWrite, false);
    EXPECT_FALSE(writing.CheckCrc());
    ZCrcFile closed(0, &b, kAccessClosed, false);
    EXPECT_FALSE(closed.CheckCrc());
}

TEST_F(ChainTest, CrcCloseReportsAnUnwritableTrailer)
{
    // Write mode over a buffer that is already full: the trailer does not fit.
    uint8_t data[9];
    std::memcpy(data, "123456789", 9);
    ZChainedFile b(0, nullptr, kAccessClosed, false);
    ZCrcFile crc(0, &b, kAccessClosed, false);
    ASSERT_TRUE(crc.OpenMemory(data, 9));
    crc.Seek(kSeekFromStart, 9);
    // OpenMemory gives read access, so a second layer constructed with write access over the same
    // bottom is what makes Close write a trailer. The position is 9 of 9, which leaves no room for
    // its 4 bytes.
    ZCrcFile writer(0, &b, kAccessWrite, false);
    EXPECT_FALSE(writer.Close());
}
