#pragma once
// Twofish block cipher (128-bit blocks; 128, 192 or 256-bit keys; 16 rounds), written from the
// published algorithm. Bytes map to 32-bit words least significant byte first, so the published
// test vectors apply directly to a single block.
#include <cstdint>

namespace vyxplugins_200602_ZBaselib
{
// "FISH" in memory order: marks a context that has been initialised.
constexpr uint32_t kTwofishSignature = 0x48534946u;
constexpr int kTwofishBlockSize = 16;

enum ETwofishMode
{
    eTwofishModeECB = 1
};

struct ZTwofishCipher
{
    uint32_t mSignature = 0;
    int mMode = 0;
};

// Key schedule: 40 round subkeys and the four key-dependent S-box columns already multiplied
// through the MDS matrix, so a round costs eight table look-ups.
struct ZTwofishKey
{
    uint32_t mSignature = 0;
    int mKeyBits = 0;
    int mRounds = 0;
    uint32_t mSubKeys[40] = {};
    uint32_t mSBox[4][256] = {};
};

// Only ECB is offered; returns false for any other mode.
bool TwofishCipherInit(ZTwofishCipher* cipher, int mode);
// keyBits 128, 192 or 256; rounds must be 16. Returns false and leaves the context unmarked
// for anything else.
bool TwofishMakeKey(ZTwofishKey* key, const uint8_t* keyBytes, int keyBits, int rounds = 16);
// Enciphers or deciphers blockCount consecutive 16-byte blocks; in and out may be the same
// buffer. Returns the number of blocks processed: 0 unless both contexts carry the signature.
int TwofishEncrypt(const ZTwofishCipher* cipher, const ZTwofishKey* key, const uint8_t* in, int blockCount,
                   uint8_t* out);
int TwofishDecrypt(const ZTwofishCipher* cipher, const ZTwofishKey* key, const uint8_t* in, int blockCount,
                   uint8_t* out);
// Wipes the key material of a context.
void TwofishClearKey(ZTwofishKey* key);
} // namespace vyxplugins_200602_ZBaselib
