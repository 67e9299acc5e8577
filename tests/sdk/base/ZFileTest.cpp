/*
 * Exercises two byte streams that share one interface: ZFile, which works on a named file, and
 * ZMemoryFile, which works on an array handed over with SetBuffer. The disk cases write in a
 * temporary folder, close the stream and compare what Slurp then reads back from the path. The
 * memory cases move the position, then check both the returned count and the position left behind,
 * since a refused call has to leave the stream usable. The remaining cases use Linux's /dev/full
 * and /proc to make a close fail.
 */
#include "sdk/base/ZFile.h"

#include "tests/support/TempFiles.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <unistd.h>

using namespace vyxplugins_200602_ZBaselib;

namespace
{

using vyxtest::Slurp;
using FileTest = vyxtest::TempFileTest;
} // namespace

// The opens share one path, so their order matters: 1 leaves "abc", 3 extends it to "abcde", 0 has
// to find those 5 bytes, and 2 discards them. Mode 4 is refused and leaves the file closed.
TEST_F(FileTest, OpenByModeNumber)
{
    std::string p = PathOf("m.bin");
    ZFile f;
    ASSERT_TRUE(f.Open(p.c_str(), 1, false)); // "wb": creates
    EXPECT_EQ(f.Write("abc", 3), 3u);
    ASSERT_TRUE(f.Close());
    ASSERT_TRUE(f.Open(p.c_str(), 3, false)); // "ab": appends
    EXPECT_EQ(f.Write("de", 2), 2u);
    f.Close();
    EXPECT_EQ(Slurp(p), "abcde");
    ASSERT_TRUE(f.Open(p.c_str(), 0, false)); // "rb": reads, cannot write
    char buf[8] = {};
    EXPECT_EQ(f.Read(buf, 8), 5u);
    EXPECT_EQ(f.Write("x", 1), 0u);
    f.Close();
    ASSERT_TRUE(f.Open(p.c_str(), 2, true)); // "w+t": truncates, reads back
    EXPECT_EQ(f.Printf("%d-%s\n", 42, "x"), 5);
    // Without going back to the start, the read would begin behind the 5 characters just printed.
    f.SeekAbsolute(0);
    EXPECT_STREQ(f.ReadString(buf, sizeof buf), "42-x\n");
    // The first ReadString stopped at the newline, so it is this second call that runs into the
    // end and returns null.
    EXPECT_EQ(f.ReadString(buf, sizeof buf), nullptr);
    EXPECT_TRUE(f.IsEndOfFile());
    f.Close();
    EXPECT_FALSE(f.Open(p.c_str(), 4, false));
    EXPECT_FALSE(f.IsOpen());
}

// After a failed open the calls still return plain values instead of failing hard. ReadInt32
// returns 0 and leaves v at 7, so its return value alone cannot tell a stored zero from a failed
// read. Closing a file that never opened counts as success.
TEST_F(FileTest, FailedOpenKeepsNameAndClosedFileAnswersNothing)
{
    std::string p = PathOf("missing/none.bin");
    ZFile f;
    EXPECT_FALSE(f.Open(p.c_str(), "rb"));
    EXPECT_STREQ(f.GetFileName(), p.c_str());
    EXPECT_FALSE(f.IsOpen());
    char buf[4];
    int32_t v = 7;
    EXPECT_EQ(f.Read(buf, 4), 0u);
    EXPECT_EQ(f.ReadInt32(&v, false), 0);
    EXPECT_EQ(v, 7);
    EXPECT_EQ(f.ReadString(buf, 4), nullptr);
    EXPECT_EQ(f.Write("a", 1), 0u);
    EXPECT_EQ(f.Tell(), 0);
    EXPECT_FALSE(f.IsEndOfFile());
    EXPECT_EQ(f.GetError(), 0);
    EXPECT_EQ(f.SetSize(0), -1);
    EXPECT_EQ(f.Printf("x"), -1);
    EXPECT_TRUE(f.Close());
}

// Both stream kinds must decode the same 7 bytes alike. With true the first byte is the highest,
// so 01 02 03 04 gives 0x01020304; with false the same bytes give 0x04030201. Next 05 06 gives
// 0x0506, and FF read as a signed byte is -1.
TEST_F(FileTest, ByteOrderOfFixedReads)
{
    std::string p = PathOf("order.bin");
    const uint8_t bytes[] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0xFF};
    {
        // The unnamed stream is destroyed at the end of this statement, which flushes the bytes
        // before the file is opened for reading.
        std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes), sizeof bytes);
    }
    ZFile f;
    ASSERT_TRUE(f.Open(p.c_str(), "rb"));
    ZMemoryFile m;
    uint8_t copy[sizeof bytes];
    std::memcpy(copy, bytes, sizeof bytes);
    ASSERT_TRUE(m.SetBuffer(copy, sizeof copy));
    for (ZFile* file : {static_cast<ZFile*>(&f), static_cast<ZFile*>(&m)})
    {
        uint32_t v = 0;
        EXPECT_EQ(file->ReadUInt32(&v, true), 0x01020304u);
        EXPECT_EQ(v, 0x01020304u);
        file->SeekAbsolute(0);
        // A null destination is allowed; the value then arrives through the return value alone.
        EXPECT_EQ(file->ReadUInt32(nullptr, false), 0x04030201u);
        int16_t s = 0;
        EXPECT_EQ(file->ReadInt16(&s, true), 0x0506);
        EXPECT_EQ(file->ReadInt8(nullptr), -1);
        // All 7 bytes are used up here. A stream may report the end at once or only after a
        // further read yields nothing, and either is accepted.
        EXPECT_TRUE(file->IsEndOfFile() || file->Read(copy, 1) == 0);
    }
}

TEST_F(FileTest, LongFormattedTextIsWrittenWhole)
{
    std::string p = PathOf("long.txt");
    ZFile f;
    ASSERT_TRUE(f.Open(p.c_str(), "wb"));
    // 40000 characters and the two brackets make 40002, long enough to expose a formatter that
    // cuts its text at a small fixed buffer.
    std::string big(40000, 'q');
    EXPECT_EQ(f.Printf("<%s>", big.c_str()), 40002);
    f.Close();
    EXPECT_EQ(Slurp(p), "<" + big + ">");
}

TEST_F(FileTest, SetSizeTruncates)
{
    std::string p = PathOf("size.bin");
    ZFile f;
    ASSERT_TRUE(f.Open(p.c_str(), "w+b"));
    f.Write("0123456789", 10);
    // The 10 bytes may still sit in the stream's buffer, so the cut has to take them into account:
    // only "0123" may reach the file, and the end must then be at 4.
    EXPECT_EQ(f.SetSize(4), 0);
    f.Seek(kSeekFromEnd, 0);
    EXPECT_EQ(f.Tell(), 4);
    f.Close();
    EXPECT_EQ(Slurp(p), "0123");
}

// Two bytes remain at position 8 of 10. A fixed-size read that does not fit returns 0 and moves
// nothing, so the 16-bit read after it still gets 09 0A, which is 0x0A09. Read hands over the 2
// bytes it can get.
TEST(ZMemoryFile, ReadsAtTheEnd)
{
    uint8_t data[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    ZMemoryFile m;
    ASSERT_TRUE(m.SetBuffer(data, 10));
    ASSERT_TRUE(m.SeekAbsolute(8));
    int32_t v = 55;
    EXPECT_EQ(m.ReadInt32(&v, false), 0);
    EXPECT_EQ(v, 55);
    EXPECT_EQ(m.Tell(), 8);
    uint16_t s = 0;
    EXPECT_EQ(m.ReadUInt16(&s, false), 0x0A09);
    EXPECT_EQ(m.ReadUInt8(nullptr), 0);
    EXPECT_EQ(m.Tell(), 10);
    m.SeekAbsolute(8);
    uint8_t out[5] = {};
    EXPECT_EQ(m.Read(out, 5), 2u);
    EXPECT_EQ(out[1], 10);
    char line[4] = {'x', 'x', 'x', 'x'};
    EXPECT_EQ(m.ReadString(line, 4), line); // an empty text, not null
    EXPECT_STREQ(line, "");
    m.SeekAbsolute(8);
    // With true the block is all or nothing: 3 bytes do not fit, so none are taken and the
    // position stays at 8. With false the same request yields the 2 that are left.
    EXPECT_EQ(m.ReadBlock(out, 3, true), 0u);
    EXPECT_EQ(m.Tell(), 8);
    EXPECT_EQ(m.ReadBlock(out, 3, false), 2u);
}

// The size includes the terminator, so 4 leaves room for 3 characters: "ab\n" ends at its newline,
// "cde" at the limit. Size 1 holds just the terminator and consumes nothing, so "fg" still
// follows. Size 0 cannot hold even that and gives null.
TEST(ZMemoryFile, ReadStringStopsAtNewlineOrBufferSize)
{
    char text[] = "ab\ncdefg";
    ZMemoryFile m;
    m.SetBuffer(text, 8);
    char line[4];
    EXPECT_STREQ(m.ReadString(line, 4), "ab\n");
    EXPECT_STREQ(m.ReadString(line, 4), "cde");
    EXPECT_STREQ(m.ReadString(line, 1), "");
    EXPECT_STREQ(m.ReadString(line, 4), "fg");
    EXPECT_EQ(m.ReadString(line, 0), nullptr);
}

TEST(ZMemoryFile, SeekClamps)
{
    uint8_t data[100] = {};
    ZMemoryFile m;
    m.SetBuffer(data, 100);
    // The rows run on one position, so their order matters: 42 from the start and then 8 more
    // gives 50. From the end, a positive offset counts backwards: 100 - 10 is 90, while -10 would
    // be 110 and is clamped to 100. The unknown origin 7 leads to 0.
    struct Case
    {
        int origin;
        ZFilePos offset;
        ZFilePos expected;
    } cases[] = {{kSeekFromEnd, 10, 90},
                 {kSeekFromEnd, -10, 100},
                 {kSeekFromCurrent, -500, 0},
                 {kSeekFromStart, 42, 42},
                 {kSeekFromCurrent, 8, 50},
                 {kSeekFromStart, 1000, 100},
                 {7, 33, 0},
                 // Offsets at the ends of the 64-bit range clamp without overflowing.
                 {kSeekFromCurrent, INT64_MAX, 100},
                 {kSeekFromCurrent, INT64_MIN, 0},
                 {kSeekFromEnd, INT64_MIN, 100},
                 {kSeekFromEnd, INT64_MAX, 0}};
    for (const Case& c : cases)
    {
        m.Seek(c.origin, c.offset);
        EXPECT_EQ(m.Tell(), c.expected) << c.origin << " " << c.offset;
    }
    m.SeekAbsolute(20);
    // SeekAbsolute refuses a position outside the data and stays at 20, where Seek would have
    // clamped it.
    EXPECT_FALSE(m.SeekAbsolute(150));
    EXPECT_FALSE(m.SeekAbsolute(-1));
    EXPECT_EQ(m.Tell(), 20);
}

TEST(ZMemoryFile, WriteNeverGrowsAndPrintfIsWholeOrNothing)
{
    uint8_t data[100];
    std::memset(data, '.', sizeof data);
    ZMemoryFile m;
    m.SetBuffer(data, 100);
    m.SeekAbsolute(90);
    uint8_t src[20];
    std::memset(src, 'w', sizeof src);
    EXPECT_EQ(m.Write(src, 20), 10u);
    EXPECT_EQ(data[99], 'w');
    EXPECT_TRUE(m.IsEndOfFile());
    m.SeekAbsolute(95);
    // Ten characters do not fit in the 5 bytes left, so neither the data nor the position may
    // change, unlike Write above, which stored the 10 bytes that fitted.
    EXPECT_EQ(m.Printf("%s", "0123456789"), -1);
    EXPECT_EQ(data[95], 'w');
    EXPECT_EQ(m.Tell(), 95);
    EXPECT_EQ(m.Printf("%d", 1234), 4);
    // The earlier 'w' behind "1234" survives, so Printf puts no terminator into the buffer.
    EXPECT_EQ(std::memcmp(data + 95, "1234w", 5), 0);
}

TEST(ZMemoryFile, WithoutBuffer)
{
    ZMemoryFile m;
    char c;
    EXPECT_FALSE(m.IsOpen());
    EXPECT_TRUE(m.IsEndOfFile());
    EXPECT_EQ(m.Read(&c, 1), 0u);
    EXPECT_EQ(m.Write(&c, 1), 0u);
    EXPECT_EQ(m.ReadString(&c, 1), nullptr);
    EXPECT_EQ(m.Tell(), 0);
    EXPECT_FALSE(m.SetBuffer(nullptr, 10));
    EXPECT_FALSE(m.Open("x", "rb"));
    EXPECT_EQ(m.SetSize(0), -1);
    uint8_t data[4] = {};
    ASSERT_TRUE(m.SetBuffer(data, 4));
    EXPECT_TRUE(m.IsOpen());
    m.Close();
    EXPECT_FALSE(m.IsOpen());
    EXPECT_EQ(m.GetSize(), 0u);
}

TEST(ZMemoryFile, NoOpenFormOpensByName)
{
    // A file that a plain ZFile would open: every form of a memory file refuses it.
    const ZString path("/dev/null"), mode("rb");
    ZMemoryFile m;
    EXPECT_FALSE(m.Open(path, mode));
    EXPECT_FALSE(m.Open(path, "rb"));
    EXPECT_FALSE(m.Open("/dev/null", mode));
    EXPECT_FALSE(m.Open(path, 0, false));
    EXPECT_FALSE(m.Open("/dev/null", 0, false));
    EXPECT_FALSE(m.IsOpen());
    EXPECT_STREQ(m.GetFileName().Buffer(), "");
}

TEST(ZFileClose, ReportsBytesThatCouldNotBeWritten)
{
    // /dev/full takes the open and the buffered write; the flush fails.
    ZFile file;
    ASSERT_TRUE(file.Open("/dev/full", "wb"));
    ASSERT_EQ(file.Write("x", 1), 1u);
    EXPECT_FALSE(file.Close());
    // A failed close still lets go of the file, so the same object can be opened again below.
    EXPECT_FALSE(file.IsOpen());

    // A seek flushes: its failure drops the buffered bytes, and clearing the error flag
    // afterwards (as a layer above does before its own seeks) must not hide the loss.
    ASSERT_TRUE(file.Open("/dev/full", "wb"));
    ASSERT_EQ(file.Write("x", 1), 1u);
    EXPECT_FALSE(file.Seek(kSeekFromEnd, 0));
    file.ClearError();
    EXPECT_FALSE(file.Close());

    // Nothing written: closing succeeds.
    ASSERT_TRUE(file.Open("/dev/full", "wb"));
    EXPECT_TRUE(file.Close());
}

// The written end is the furthest byte written, not the current position: 6 bytes set it to 6, and
// the one-byte write at 2 does not lower it. Only a new SetBuffer starts it at 0 again.
TEST(ZMemoryFile, WrittenEndIsTheBytesUsedNotTheBufferSize)
{
    char buffer[64] = {};
    ZMemoryFile file;
    ASSERT_TRUE(file.SetBuffer(buffer, sizeof buffer));
    file.Write("abcdef", 6);
    file.SeekAbsolute(2);
    file.Write("Z", 1);
    EXPECT_EQ(file.GetWrittenEnd(), 6u);
    file.Close();
    EXPECT_EQ(file.GetWrittenEnd(), 6u); // kept for the writer to ask after closing
    ASSERT_TRUE(file.SetBuffer(buffer, sizeof buffer));
    EXPECT_EQ(file.GetWrittenEnd(), 0u);
}

// A close the system refuses (its descriptor already gone) is a failed close, though nothing
// was left to write and every flush succeeded.
TEST_F(FileTest, CloseReportsTheSystemsRefusal)
{
    const std::string path = PathOf("gone.bin");
    ZFile file;
    ASSERT_TRUE(file.Open(path.c_str(), "wb"));
    // The file's descriptor, found by the name it leads to, is closed behind the file's back.
    int descriptor = -1;
    // Entries here are links named by descriptor number and leading to the open file, so the name
    // of the matching entry is the number to close.
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
    {
        // The error code form keeps an unreadable entry from throwing and ending the search.
        std::error_code error;
        const auto target = std::filesystem::read_symlink(entry.path(), error);
        if (!error && target == std::filesystem::path(path)) descriptor = std::stoi(entry.path().filename().string());
    }
    ASSERT_GE(descriptor, 0);
    ASSERT_EQ(::close(descriptor), 0);
    EXPECT_FALSE(file.Close());
    EXPECT_FALSE(file.IsOpen());
}
