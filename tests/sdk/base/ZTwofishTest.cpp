/*
 * Checks the Twofish block cipher in ECB mode against known answers, then its refusals and its
 * handling of several blocks at once. A cipher context and a key schedule are set up separately,
 * and both must be ready before a block is processed. The encrypt and decrypt calls return the
 * number of blocks done, with 0 meaning refusal. The hex helpers translate between the readable
 * vectors and raw bytes.
 */
#include "sdk/base/ZTwofish.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace vyxplugins_200602_ZBaselib;

namespace
{
// Writes upper-case digits because the results are compared as strings with upper-case vectors.
std::string Hex(const uint8_t* p, int n)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string s;
    for (int i = 0; i < n; ++i)
    {
        s += digits[p[i] >> 4];
        s += digits[p[i] & 15];
    }
    return s;
}
// Reads two digits per byte up to the terminator, so the text needs an even number of digits and
// out must hold half as many bytes.
void FromHex(const char* hex, uint8_t* out)
{
    for (size_t i = 0; hex[2 * i]; ++i)
        out[i] = static_cast<uint8_t>(std::stoi(std::string(hex + 2 * i, 2), nullptr, 16));
}

struct Vector
{
    int bits;
    const char* key;
    const char* plain;
    const char* cipher;
};
// Published known-answer vectors: the first steps of the 128-bit chained table and the
// 128/192/256-bit examples of the algorithm's description.
const Vector kVectors[] = {
    {128, "00000000000000000000000000000000", "00000000000000000000000000000000",
     "9F589F5CF6122C32B6BFEC2F2AE8C35A"},
    {128, "00000000000000000000000000000000", "9F589F5CF6122C32B6BFEC2F2AE8C35A",
     "D491DB16E7B1C39E86CB086B789F5419"},
    {128, "9F589F5CF6122C32B6BFEC2F2AE8C35A", "D491DB16E7B1C39E86CB086B789F5419",
     "019F9809DE1711858FAAC3A3BA20FBC3"},
    {192, "0123456789ABCDEFFEDCBA98765432100011223344556677", "00000000000000000000000000000000",
     "CFD1D2E5A9BE9CDF501F13B892BD2248"},
    {256, "0123456789ABCDEFFEDCBA987654321000112233445566778899AABBCCDDEEFF",
     "00000000000000000000000000000000", "37527BE0052334B89F0CFCCAE87CFA20"},
};

class TwofishVectors : public ::testing::TestWithParam<Vector>
{
};
} // namespace

TEST_P(TwofishVectors, EncipherAndDecipher)
{
    const Vector& v = GetParam();
    // The key buffer fits the longest key, 256 bits. Shorter keys fill only the first bits / 8
    // bytes, and the bit count passed to TwofishMakeKey tells how many count.
    uint8_t key[32], plain[16], out[16], back[16];
    FromHex(v.key, key);
    FromHex(v.plain, plain);
    ZTwofishCipher cipher;
    ZTwofishKey ks;
    ASSERT_TRUE(TwofishCipherInit(&cipher, eTwofishModeECB));
    ASSERT_TRUE(TwofishMakeKey(&ks, key, v.bits));
    EXPECT_EQ(cipher.mSignature, 0x48534946u);
    // Compares the bytes in memory, whereas the line above compares a number. The two agree on a
    // little-endian machine, where 0x48534946 is stored as F, I, S, H.
    EXPECT_EQ(std::memcmp(&ks.mSignature, "FISH", 4), 0);
    ASSERT_EQ(TwofishEncrypt(&cipher, &ks, plain, 1, out), 1);
    EXPECT_EQ(Hex(out, 16), v.cipher);
    ASSERT_EQ(TwofishDecrypt(&cipher, &ks, out, 1, back), 1);
    EXPECT_EQ(Hex(back, 16), v.plain);
}
INSTANTIATE_TEST_SUITE_P(Published, TwofishVectors, ::testing::ValuesIn(kVectors));

// The 128-bit chained table: key(i+1) = plain(i), plain(i+1) = cipher(i), starting from zeros;
// its 49th entry is published.
TEST(Twofish, ChainedTable128)
{
    uint8_t key[16] = {}, plain[16] = {}, out[16];
    ZTwofishCipher cipher;
    ASSERT_TRUE(TwofishCipherInit(&cipher, eTwofishModeECB));
    for (int i = 1; i <= 49; ++i)
    {
        ZTwofishKey ks;
        ASSERT_TRUE(TwofishMakeKey(&ks, key, 128));
        ASSERT_EQ(TwofishEncrypt(&cipher, &ks, plain, 1, out), 1);
        // The old plaintext must move into the key before the next line overwrites it with the
        // ciphertext. Swapping the two copies would break the chain.
        std::memcpy(key, plain, 16);
        std::memcpy(plain, out, 16);
    }
    EXPECT_EQ(Hex(out, 16), "5D9D4EEFFA9151575524F115815A12E0");
}

TEST(Twofish, RefusesUninitialisedContextsAndBadParameters)
{
    // The 1 in out[0] is a marker: it must still be there at the end, which shows that the refused
    // calls did not write to the first output byte.
    uint8_t key[16] = {}, block[16] = {}, out[16] = {1};
    ZTwofishCipher cipher;
    ZTwofishKey ks;
    EXPECT_EQ(TwofishEncrypt(&cipher, &ks, block, 1, out), 0);
    EXPECT_FALSE(TwofishCipherInit(&cipher, 2));
    ASSERT_TRUE(TwofishCipherInit(&cipher, eTwofishModeECB));
    EXPECT_EQ(TwofishEncrypt(&cipher, &ks, block, 1, out), 0); // key not made
    EXPECT_FALSE(TwofishMakeKey(&ks, key, 100));
    EXPECT_FALSE(TwofishMakeKey(&ks, key, 128, 8));
    // The failed TwofishMakeKey calls must not leave a usable key behind, so decryption is still
    // refused.
    EXPECT_EQ(TwofishDecrypt(&cipher, &ks, block, 1, out), 0);
    ASSERT_TRUE(TwofishMakeKey(&ks, key, 128));
    // Clearing returns a working key to the unusable state, and the next call has to report 0
    // blocks.
    TwofishClearKey(&ks);
    EXPECT_EQ(TwofishEncrypt(&cipher, &ks, block, 1, out), 0);
    EXPECT_EQ(out[0], 1);
}

TEST(Twofish, InPlaceManyBlocks)
{
    uint8_t key[16];
    for (int i = 0; i < 16; ++i)
        key[i] = static_cast<uint8_t>(i * 7 + 1);
    uint8_t data[64], copy[64], single[16];
    for (int i = 0; i < 64; ++i)
        data[i] = copy[i] = static_cast<uint8_t>(i);
    ZTwofishCipher cipher;
    ZTwofishKey ks;
    TwofishCipherInit(&cipher, eTwofishModeECB);
    TwofishMakeKey(&ks, key, 128);
    // Input and output are the same buffer, so a block must be read completely before its result
    // is stored. The setup results are not checked above; a failure there would show here as 0
    // instead of 4.
    ASSERT_EQ(TwofishEncrypt(&cipher, &ks, data, 4, data), 4);
    // ECB: each block alone gives the same bytes.
    TwofishEncrypt(&cipher, &ks, copy + 32, 1, single);
    EXPECT_EQ(std::memcmp(single, data + 32, 16), 0);
    ASSERT_EQ(TwofishDecrypt(&cipher, &ks, data, 4, data), 4);
    EXPECT_EQ(std::memcmp(data, copy, 64), 0);
}
