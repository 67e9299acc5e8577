/*
 * Checks a file layer that enciphers data in 16-byte blocks before it reaches the layer below.
 * WriteFile stores a clear prefix with enciphered data behind it and ReadFile takes the same path
 * back, so several tests compare what went in with what comes out, while others look at the raw
 * file or at a bottom layer that records its traffic. Stored data has the length of whole blocks,
 * so a reader also sees the zeros that pad the last one. A block can stay in memory after a write,
 * which is why file content and late failures are checked after Close.
 */
#include "sdk/base/ZEncryptedFile.h"

#include "tests/support/TempFiles.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

using namespace vyxplugins_200602_ZBaselib;

namespace
{
const uint8_t kKey[16] = {0x10, 0x32, 0x54, 0x76, 0x98, 0xBA, 0xDC, 0xFE,
                          0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};
const char kPrefix[] = "VYXHEAD!"; // the clear part before the enciphered data
// The length of kPrefix without its terminating zero. Positions in the layer count from the start
// of the file, so the first enciphered byte is at 8, not at 0.
const ZFilePos kStart = 8;

using vyxtest::Slurp;

// i * 31 alone would repeat every 256 bytes, and the i >> 8 term shifts each such run by one: byte
// 0 is 7 and byte 256 is 8. A block swapped with the one 256 bytes away therefore shows.
std::vector<uint8_t> Pattern(size_t n)
{
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = static_cast<uint8_t>(i * 31 + (i >> 8) + 7);
    return v;
}

// Records every transfer that reaches it, to see the block traffic of the layer above.
class RecordingLayer : public ZChainedFile
{
public:
    RecordingLayer() : ZChainedFile(0, nullptr, kAccessClosed, false) {}
    size_t Write(const void* buffer, size_t count) override
    {
        // The position is taken before the transfer, so a record tells where its block starts.
        // With mFailWrites set the attempt is still recorded, but nothing reaches the file and the
        // result is 0.
        mWrites.push_back({Tell(), count});
        return mFailWrites ? 0 : ZChainedFile::Write(buffer, count);
    }
    bool Seek(int origin, ZFilePos offset) override
    {
        // Both seek forms feed one counter, so a test need not know which of them the layer above
        // calls.
        ++mSeeks;
        return ZChainedFile::Seek(origin, offset);
    }
    bool SeekAbsolute(ZFilePos offset) override
    {
        ++mSeeks;
        return ZChainedFile::SeekAbsolute(offset);
    }
    std::vector<std::pair<ZFilePos, size_t>> mWrites;
    int mSeeks = 0;
    bool mFailWrites = false;
};

class EncryptedTest : public ::testing::Test
{
protected:
    vyxtest::TempHome mHome;
    // Members are built in the order of their declaration, so mHome has to stay above this one,
    // whose initializer calls it.
    std::string mPath = mHome.Path() + "/enc.bin";

    // Writes the clear prefix and then data through an encrypted layer; true on a clean close.
    bool WriteFile(const std::vector<uint8_t>& data)
    {
        ZChainedFile* bottom = new ZChainedFile(0, nullptr, kAccessClosed, false);
        bool ok = bottom->Open(mPath.c_str(), "w+b");
        // Writing the prefix leaves the bottom layer at position 8, just where the enciphered data
        // begins, so no seek is needed before the cipher layer goes on top.
        bottom->Write(kPrefix, kStart);
        ZEncryptedFile enc(kKey, kStart, bottom, kAccessWrite, true);
        EXPECT_EQ(enc.Tell(), kStart);
        ok = ok && enc.Write(data.data(), data.size()) == data.size();
        // Close stands first so that it runs even when ok is already false; its result matters
        // because the last block may be stored only then.
        return enc.Close() && ok;
    }

    // Asks for 64 bytes more than wanted and cuts the vector to what Read returned, so its size
    // shows where the data ended. After a 5-byte file the request is 69 bytes and the result has
    // 16.
    std::vector<uint8_t> ReadFile(size_t want)
    {
        ZChainedFile* bottom = new ZChainedFile(0, nullptr, kAccessClosed, false);
        EXPECT_TRUE(bottom->Open(mPath.c_str(), "rb"));
        bottom->SeekAbsolute(kStart);
        ZEncryptedFile enc(kKey, kStart, bottom, kAccessRead, true);
        std::vector<uint8_t> out(want + 64);
        size_t got = enc.Read(out.data(), out.size());
        out.resize(got);
        enc.Close();
        return out;
    }
};
} // namespace

TEST_F(EncryptedTest, RoundTripAndBlockLayout)
{
    // A separate cipher with the same key serves as the reference, so the stored bytes are
    // compared with plain ECB output and not merely read back through the layer that wrote them.
    ZTwofishCipher cipher;
    ZTwofishKey key;
    TwofishCipherInit(&cipher, eTwofishModeECB);
    TwofishMakeKey(&key, kKey, 128);
    // The sizes cover no data, part of a block, exactly one block, two and a half blocks, and a
    // megabyte.
    for (size_t n : {size_t(0), size_t(5), size_t(16), size_t(40), size_t(1) << 20})
    {
        SCOPED_TRACE(n);
        std::vector<uint8_t> data = Pattern(n);
        ASSERT_TRUE(WriteFile(data));
        std::string raw = Slurp(mPath);
        // Rounds up to whole blocks: 0 gives 0, 5 and 16 give 1, and 40 gives 3, so the file for
        // 40 bytes is 8 + 48 = 56 bytes long.
        const size_t blocks = (n + 15) / 16;
        ASSERT_EQ(raw.size(), kStart + 16 * blocks);
        EXPECT_EQ(raw.substr(0, kStart), std::string(kPrefix, kStart));
        // Each block is the ECB encipherment of 16 data bytes, the last one padded with zeros.
        std::vector<uint8_t> plain(16 * blocks, 0);
        std::copy(data.begin(), data.end(), plain.begin());
        std::vector<uint8_t> expected(16 * blocks);
        if (blocks) TwofishEncrypt(&cipher, &key, plain.data(), static_cast<int>(blocks), expected.data());
        EXPECT_EQ(std::string(raw.begin() + kStart, raw.end()),
                  std::string(expected.begin(), expected.end()));
        // The reader sees the data and then the padding up to the end of the last block.
        std::vector<uint8_t> back = ReadFile(n);
        EXPECT_EQ(back, plain);
    }
}

TEST_F(EncryptedTest, FiveBytesThenZerosThenNothing)
{
    ASSERT_TRUE(WriteFile({1, 2, 3, 4, 5}));
    ZChainedFile* bottom = new ZChainedFile(0, nullptr, kAccessClosed, false);
    ASSERT_TRUE(bottom->Open(mPath.c_str(), "rb"));
    bottom->SeekAbsolute(kStart);
    ZEncryptedFile enc(kKey, kStart, bottom, kAccessRead, true);
    uint8_t buf[16];
    EXPECT_EQ(enc.Read(buf, 16), 16u);
    // Five values are given and the language sets the other eleven to zero, which is what the
    // padding must read as.
    const uint8_t expected[16] = {1, 2, 3, 4, 5};
    EXPECT_EQ(std::memcmp(buf, expected, 16), 0);
    EXPECT_EQ(enc.Read(buf, 1), 0u);
    EXPECT_TRUE(enc.Seek(kSeekFromEnd, 0));
    // The end is 8 + 16 = 24: it counts the padding, not just the five data bytes.
    EXPECT_EQ(enc.Tell(), kStart + 16);
    // Position 11 holds the fourth data byte, so the next four bytes are 4, 5 and two zeros of
    // padding, and the position moves on to 15.
    ASSERT_TRUE(enc.SeekAbsolute(kStart + 3));
    EXPECT_EQ(enc.Read(buf, 4), 4u);
    EXPECT_EQ(std::memcmp(buf, "\x04\x05\x00\x00", 4), 0);
    EXPECT_EQ(enc.Tell(), kStart + 7);
    ASSERT_TRUE(enc.Seek(kSeekFromCurrent, -7));
    EXPECT_EQ(enc.Tell(), kStart);
    // A count of zero and a null buffer both read nothing, although 16 bytes lie ahead of the
    // position.
    EXPECT_EQ(enc.Read(buf, 0), 0u);
    EXPECT_EQ(enc.Read(nullptr, 4), 0u);
}

TEST_F(EncryptedTest, BlockTrafficOfFortyBytes)
{
    // The test goes on using this pointer after enc.Close(), so closing must not destroy the
    // bottom layer.
    RecordingLayer* bottom = new RecordingLayer;
    ASSERT_TRUE(bottom->Open(mPath.c_str(), "w+b"));
    ZEncryptedFile enc(kKey, 0, bottom, kAccessWrite, true);
    std::vector<uint8_t> data = Pattern(40);
    // Starts the count afresh, leaving out any seek made by the opening or the constructor.
    bottom->mSeeks = 0;
    EXPECT_EQ(enc.Write(data.data(), 40), 40u);
    // Forty bytes are 16 + 16 + 8, and the last 8 do not fill a block, so there is no third
    // transfer yet.
    ASSERT_EQ(bottom->mWrites.size(), 2u); // blocks 0 and 1 during the writes
    EXPECT_EQ(bottom->mWrites[0], std::make_pair(ZFilePos(0), size_t(16)));
    EXPECT_EQ(bottom->mWrites[1], std::make_pair(ZFilePos(16), size_t(16)));
    EXPECT_TRUE(enc.Close());
    ASSERT_EQ(bottom->mWrites.size(), 3u); // block 2 at the close
    EXPECT_EQ(bottom->mWrites[2], std::make_pair(ZFilePos(32), size_t(16)));
    EXPECT_EQ(bottom->mSeeks, 1); // one seek to the first block, then block after block
}

TEST_F(EncryptedTest, PartialOverwriteKeepsTheRestOfItsBlock)
{
    std::vector<uint8_t> data = Pattern(32);
    ASSERT_TRUE(WriteFile(data));
    {
        ZChainedFile* bottom = new ZChainedFile(0, nullptr, kAccessClosed, false);
        ASSERT_TRUE(bottom->Open(mPath.c_str(), "r+b"));
        bottom->SeekAbsolute(kStart);
        // The layer is given kAccessRead while the file below is open for update, and the write
        // that follows still has to succeed.
        ZEncryptedFile enc(kKey, kStart, bottom, kAccessRead, true);
        // Data byte 19 is byte 3 of block 1. A block can only be enciphered whole, so its old
        // content must be read and deciphered before two bytes change, or bytes 16 to 18 and 21 to
        // 31 would be lost.
        ASSERT_TRUE(enc.SeekAbsolute(kStart + 19));
        EXPECT_EQ(enc.Write("\xAA\xBB", 2), 2u);
        EXPECT_TRUE(enc.Close());
    }
    data[19] = 0xAA;
    data[20] = 0xBB;
    EXPECT_EQ(Slurp(mPath).size(), kStart + 32u);
    EXPECT_EQ(ReadFile(32), data);
}

TEST_F(EncryptedTest, ReadAfterWriteSeesTheBufferedBlock)
{
    ZChainedFile* bottom = new ZChainedFile(0, nullptr, kAccessClosed, false);
    ZEncryptedFile enc(kKey, 0, bottom, kAccessClosed, true);
    ASSERT_TRUE(enc.Open(mPath.c_str(), "w+b"));
    std::vector<uint8_t> data = Pattern(40);
    ASSERT_EQ(enc.Write(data.data(), 40), 40u);
    // Block 2 is still only in memory; reading block 0 must not lose it.
    ASSERT_TRUE(enc.SeekAbsolute(0));
    // Room for three whole blocks: the read also returns 8 bytes of padding, which are cut off
    // before the comparison.
    std::vector<uint8_t> back(48);
    EXPECT_EQ(enc.Read(back.data(), 48), 48u);
    back.resize(40);
    EXPECT_EQ(back, data);
    // Back into the buffered block and read what was just written.
    ASSERT_TRUE(enc.SeekAbsolute(20));
    // Position 20 lies in block 1. Seeking back to it stays within that block, so the read must
    // return the new bytes whether or not they have been stored yet.
    EXPECT_EQ(enc.Write("xy", 2), 2u);
    ASSERT_TRUE(enc.SeekAbsolute(20));
    char two[2];
    EXPECT_EQ(enc.Read(two, 2), 2u);
    EXPECT_EQ(std::memcmp(two, "xy", 2), 0);
    EXPECT_TRUE(enc.Close());
    data[20] = 'x';
    data[21] = 'y';
    ZChainedFile* b2 = new ZChainedFile(0, nullptr, kAccessClosed, false);
    ZEncryptedFile reader(kKey, 0, b2, kAccessClosed, true);
    ASSERT_TRUE(reader.Open(mPath.c_str(), "rb"));
    // Blocks are numbered from 0, so 48 stored bytes make 2 the last one.
    EXPECT_EQ(reader.GetLastBlock(), 2);
    std::vector<uint8_t> again(40);
    EXPECT_EQ(reader.Read(again.data(), 40), 40u);
    EXPECT_EQ(again, data);
}

TEST_F(EncryptedTest, PrintfStoresTheTerminatorAndReadStringReadsLines)
{
    ZChainedFile* bottom = new ZChainedFile(0, nullptr, kAccessClosed, false);
    ZEncryptedFile enc(kKey, 0, bottom, kAccessClosed, true);
    // Mode number 2 opens the file for writing, and 0 further down opens it again for reading.
    ASSERT_TRUE(enc.Open(mPath.c_str(), 2, false));
    // The count includes the terminating zero that goes into the file: "ab" makes 3 and "line"
    // with its newline makes 6, so 9 bytes of the block are used.
    EXPECT_EQ(enc.Printf("ab"), 3);
    EXPECT_EQ(enc.Tell(), 3);
    EXPECT_EQ(enc.Printf("%s\n", "line"), 6);
    EXPECT_TRUE(enc.Close());
    ASSERT_TRUE(enc.Open(mPath.c_str(), 0, false));
    char buf[16];
    EXPECT_EQ(enc.Read(buf, 3), 3u);
    EXPECT_EQ(std::memcmp(buf, "ab\0", 3), 0);
    // A size of 4 leaves room for three characters and the terminator. The rest of the line stays
    // for the next call, which ends after the newline.
    EXPECT_EQ(enc.ReadString(buf, 4), buf);
    EXPECT_STREQ(buf, "lin");
    EXPECT_STREQ(enc.ReadString(buf, sizeof buf), "e\n");
    // Then the second terminator and the padding: zero bytes up to the end of the block.
    EXPECT_STREQ(enc.ReadString(buf, sizeof buf), "");
    // The position was 8, and the call took the second terminator and 7 bytes of padding in one
    // go, since it met no newline before the end.
    EXPECT_EQ(enc.Tell(), 16);
    // At the end of the data the result is null, and a size of 0 gives null too. A size of 1 has
    // room for the terminator alone, so it gives the empty string even here.
    EXPECT_EQ(enc.ReadString(buf, sizeof buf), nullptr);
    EXPECT_EQ(enc.ReadString(buf, 0), nullptr);
    EXPECT_STREQ(enc.ReadString(buf, 1), "");
    enc.Close();
}

TEST_F(EncryptedTest, FailedBlockWritesAreReported)
{
    RecordingLayer* bottom = new RecordingLayer;
    ASSERT_TRUE(bottom->Open(mPath.c_str(), "w+b"));
    ZEncryptedFile enc(kKey, 0, bottom, kAccessWrite, true);
    bottom->mFailWrites = true;
    std::vector<uint8_t> data = Pattern(40);
    // Write stops at the first block that fails. Sixteen bytes had gone into that block before its
    // transfer was refused, so the result is 16, neither 0 nor 40.
    EXPECT_EQ(enc.Write(data.data(), 40), 16u); // block 0 could not be written
    EXPECT_NE(enc.GetError(), 0);
    EXPECT_FALSE(enc.Close());

    ZChainedFile* b2 = new ZChainedFile(0, nullptr, kAccessClosed, false);
    ZEncryptedFile small(kKey, 0, b2, kAccessClosed, true);
    uint8_t memory[8];
    ASSERT_TRUE(small.OpenMemory(memory, sizeof memory));
    // Success here only means that the bytes were taken into the block, so a caller has to check
    // Close as well as Write.
    EXPECT_EQ(small.Write("abc", 3), 3u); // buffered
    EXPECT_FALSE(small.Close());          // the block does not fit the memory below

    // The end seek flushes the buffered block first: when that fails the seek fails and the
    // position stays.
    RecordingLayer* b3 = new RecordingLayer;
    ASSERT_TRUE(b3->Open(mPath.c_str(), "w+b"));
    ZEncryptedFile ended(kKey, 0, b3, kAccessWrite, true);
    EXPECT_EQ(ended.Write(data.data(), 3), 3u);
    // Switched on only after the three bytes are in the block, so the flush made by the seek is
    // the first transfer to fail.
    b3->mFailWrites = true;
    EXPECT_FALSE(ended.Seek(kSeekFromEnd, 0));
    EXPECT_EQ(ended.Tell(), 3);
    EXPECT_NE(ended.GetError(), 0);
    EXPECT_FALSE(ended.Close());
}

TEST(ZEncryptedFileSeek, WildOffsetsLeaveThePosition)
{
    // Over memory, where the layer below refuses any position past its size.
    ZChainedFile* below = new ZChainedFile(0, nullptr, kAccessClosed, false);
    ZEncryptedFile enc(kKey, 0, below, kAccessClosed, true);
    uint8_t memory[32] = {};
    ASSERT_TRUE(enc.OpenMemory(memory, sizeof memory));
    ASSERT_TRUE(enc.SeekAbsolute(5));
    const struct
    {
        // From position 5 or from the end at 32, adding INT64_MAX does not fit in 64 bits, and
        // signed overflow is undefined in C++. Adding INT64_MIN to 5 does fit but lands below
        // zero. All three must be refused with the position left at 5.
        int origin;
        ZFilePos offset;
    } cases[] = {{kSeekFromCurrent, INT64_MAX}, {kSeekFromEnd, INT64_MAX}, {kSeekFromCurrent, INT64_MIN}};
    for (const auto& c : cases)
    {
        EXPECT_FALSE(enc.Seek(c.origin, c.offset)) << c.origin << " " << c.offset;
        EXPECT_EQ(enc.Tell(), 5) << c.origin << " " << c.offset;
    }
}

TEST_F(EncryptedTest, WrongKeyReadsOtherBytes)
{
    std::vector<uint8_t> data = Pattern(16);
    ASSERT_TRUE(WriteFile(data));
    uint8_t other[16];
    std::memcpy(other, kKey, 16);
    // One flipped bit, 0x10 becoming 0x11, changes what is read. The open and the read still
    // succeed in full, so their results do not tell a caller that the key is wrong.
    other[0] ^= 1;
    ZChainedFile* bottom = new ZChainedFile(0, nullptr, kAccessClosed, false);
    ZEncryptedFile enc(other, kStart, bottom, kAccessClosed, true);
    ASSERT_TRUE(enc.Open(mPath.c_str(), "rb"));
    std::vector<uint8_t> back(16);
    EXPECT_EQ(enc.Read(back.data(), 16), 16u);
    EXPECT_NE(back, data);
}

TEST_F(EncryptedTest, CutFilesReadWithoutOverrun)
{
    ASSERT_TRUE(WriteFile(Pattern(40)));
    struct Case
    {
        // The sizes must go down, because each pass cuts the file left by the one before. A
        // started block counts as a whole one: 40 bytes of data read as 48 and a single byte as
        // 16, while a file that ends at or inside the prefix reads as empty.
        off_t size;
        size_t readable;
    } cases[] = {{kStart + 40, 48}, {kStart + 1, 16}, {kStart, 0}, {3, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.size);
        ASSERT_EQ(truncate(mPath.c_str(), c.size), 0);
        ZChainedFile* bottom = new ZChainedFile(0, nullptr, kAccessClosed, false);
        ZEncryptedFile enc(kKey, kStart, bottom, kAccessClosed, true);
        ASSERT_TRUE(enc.Open(mPath.c_str(), "rb"));
        std::vector<uint8_t> out(100, 0xEE);
        EXPECT_EQ(enc.Read(out.data(), out.size()), c.readable);
        // The byte just past the reported count must keep its fill value, which shows that Read
        // wrote no further than it said.
        EXPECT_EQ(out[c.readable], 0xEE);
        char line[8];
        EXPECT_EQ(enc.ReadString(line, sizeof line), nullptr);
        enc.Close();
    }
}

namespace
{
// Inside a template, a requires expression turns a call that does not compile into false instead
// of an error. The call has to depend on F for this to work.
template <class F> constexpr bool kOpensWithBoolMode = requires(F& f) { f.Open("name", true, false); };
template <class F> constexpr bool kOpensWithModeNumber = requires(F& f) { f.Open("name", 1, false); };
} // namespace

// The forms that take ZString values open by name through the layer, and every mix of ZString
// and plain text picks one form.
TEST_F(EncryptedTest, OpenFormsTakingZStrings)
{
    const ZString path(mPath.c_str());
    const std::vector<uint8_t> data = Pattern(40);
    {
        ZEncryptedFile enc(kKey, 0, new ZChainedFile(0, nullptr, kAccessClosed, false), kAccessClosed, true);
        ASSERT_TRUE(enc.Open(path, true, false)); // writing: "w+"
        EXPECT_EQ(enc.GetAccessMode(), kAccessWrite);
        EXPECT_EQ(enc.Write(data.data(), data.size()), data.size());
        ASSERT_TRUE(enc.Close());
    }
    struct Case
    {
        const char* what;
        // Each lambda fixes its Open form when it is compiled, while the checks in the loop are
        // shared by all the forms.
        std::function<bool(ZEncryptedFile&)> open;
    } cases[] = {
        {"ZString, ZString", [&](ZEncryptedFile& f) { return f.Open(path, ZString("rb")); }},
        {"ZString, text", [&](ZEncryptedFile& f) { return f.Open(path, "rb"); }},
        {"text, ZString", [&](ZEncryptedFile& f) { return f.Open(mPath.c_str(), ZString("rb")); }},
        {"ZString, reading flag", [&](ZEncryptedFile& f) { return f.Open(path, false, false); }},
        {"ZString, mode number", [&](ZEncryptedFile& f) { return f.Open(path, 0, false); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ZEncryptedFile enc(kKey, 0, new ZChainedFile(0, nullptr, kAccessClosed, false), kAccessClosed, true);
        ASSERT_TRUE(c.open(enc));
        // The text "rb", the flag false and the mode number 0 must all lead to the same access
        // mode.
        EXPECT_EQ(enc.GetAccessMode(), kAccessRead);
        std::vector<uint8_t> back(48);
        EXPECT_EQ(enc.Read(back.data(), back.size()), 48u); // three whole blocks
        back.resize(data.size());
        EXPECT_EQ(back, data);
        enc.Close();
    }
    // A bool mode with a plain-text name would read as a mode number: it does not compile.
    static_assert(!kOpensWithBoolMode<ZEncryptedFile>);
    // The same call with an int is accepted, so the false result above comes from the bool and not
    // from a mistake in the probe.
    static_assert(kOpensWithModeNumber<ZEncryptedFile>);
}
