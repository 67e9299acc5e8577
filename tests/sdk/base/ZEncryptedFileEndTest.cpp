// The end of an enciphered file being written includes the block still held in memory.
#include "sdk/base/ZEncryptedFile.h"

#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <vector>

using namespace vyxplugins_200602_ZBaselib;

// The file is written, closed and read again because the padding after the data can only be
// checked once the blocks are stored.
TEST(ZEncryptedFileEndTest, SeekToTheEndAfterAPartialBlockCountsTheWholeBlock)
{
    const uint8_t key[ZEncryptedFile::kKeySize] = {9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 1, 2, 3, 4, 5, 6};
    vyxtest::TempHome home;
    const std::string path = home.Path() + "/end.bin";
    struct Case
    {
        // The expected end is the written count rounded up to a multiple of 16: 5 gives 16, 16
        // stays 16 because a full block needs no padding, and 21 gives 32.
        size_t written;
        ZFilePos end;
    } cases[] = {{5, 16}, {16, 16}, {21, 32}};
    for (const Case& c : cases)
    {
        std::vector<uint8_t> data(c.written);
        for (size_t i = 0; i < data.size(); ++i)
            data[i] = static_cast<uint8_t>(i + 1);
        {
            ZEncryptedFile enc(key, 0, new ZChainedFile(0, nullptr, kAccessClosed, false), kAccessClosed, true);
            ASSERT_TRUE(enc.Open(path.c_str(), "w+b"));
            ASSERT_EQ(enc.Write(data.data(), data.size()), data.size());
            ASSERT_TRUE(enc.Seek(kSeekFromEnd, 0));
            EXPECT_EQ(enc.Tell(), c.end) << c.written;
            // What goes at the end follows the padding of the last block, and nothing is lost.
            ASSERT_EQ(enc.Write("Z", 1), 1u);
            EXPECT_TRUE(enc.Close());
        }
        // The 'Z' starts a new block, which is padded in its turn. For 5 written bytes the content
        // is the data, 11 zeros, 'Z' and 15 zeros, 32 bytes in all.
        std::vector<uint8_t> expected(static_cast<size_t>(c.end) + 16, 0);
        std::copy(data.begin(), data.end(), expected.begin());
        expected[static_cast<size_t>(c.end)] = 'Z';
        ZEncryptedFile reader(key, 0, new ZChainedFile(0, nullptr, kAccessClosed, false), kAccessClosed, true);
        ASSERT_TRUE(reader.Open(path.c_str(), "rb"));
        // Sixteen spare bytes let a read that runs past the last block show up as a longer result.
        std::vector<uint8_t> back(expected.size() + 16);
        back.resize(reader.Read(back.data(), back.size()));
        EXPECT_EQ(back, expected) << c.written;
    }
}
