/*
 * Implements the Twofish block cipher on 16-byte blocks in ECB mode, with keys of 128, 192 or 256
 * bits. TwofishCipherInit and TwofishMakeKey must both succeed first, since encryption and
 * decryption check the signatures they stamp. The key set-up does the costly work: it runs the h
 * function to fill 40 subkeys and four key-dependent S-boxes, after which a round needs just table
 * lookups, additions, XORs and rotations. Encryption and decryption read the key without changing
 * it and answer the number of blocks done, or 0 when refused.
 */
#include "sdk/base/ZTwofish.h"

#include <cstring>

namespace vyxplugins_200602_ZBaselib
{
namespace
{
// The 4-bit permutations from which the two fixed byte permutations q0 and q1 are built.
const uint8_t kQ0T[4][16] = {
    {0x8, 0x1, 0x7, 0xD, 0x6, 0xF, 0x3, 0x2, 0x0, 0xB, 0x5, 0x9, 0xE, 0xC, 0xA, 0x4},
    {0xE, 0xC, 0xB, 0x8, 0x1, 0x2, 0x3, 0x5, 0xF, 0x4, 0xA, 0x6, 0x7, 0x0, 0x9, 0xD},
    {0xB, 0xA, 0x5, 0xE, 0x6, 0xD, 0x9, 0x0, 0xC, 0x8, 0xF, 0x3, 0x2, 0x4, 0x7, 0x1},
    {0xD, 0x7, 0xF, 0x4, 0x1, 0x2, 0x6, 0xE, 0x9, 0xB, 0x3, 0x0, 0x8, 0x5, 0xC, 0xA}};
const uint8_t kQ1T[4][16] = {
    {0x2, 0x8, 0xB, 0xD, 0xF, 0x7, 0x6, 0xE, 0x3, 0x1, 0x9, 0x4, 0x0, 0xA, 0xC, 0x5},
    {0x1, 0xE, 0x2, 0xB, 0x4, 0xC, 0x3, 0x7, 0x6, 0xD, 0xA, 0x5, 0xF, 0x9, 0x0, 0x8},
    {0x4, 0xC, 0x7, 0x5, 0x1, 0x6, 0x9, 0xA, 0x0, 0xE, 0xD, 0x8, 0x2, 0xB, 0x3, 0xF},
    {0xB, 0x9, 0x5, 0x1, 0xC, 0x3, 0xD, 0xE, 0x6, 0x4, 0x7, 0xF, 0x2, 0x0, 0x8, 0xA}};

// Indexed by row, then column; row 0 yields the lowest byte of the result word.
const uint8_t kMds[4][4] = {
    {0x01, 0xEF, 0x5B, 0x5B}, {0x5B, 0xEF, 0xEF, 0x01}, {0xEF, 0x5B, 0x01, 0xEF}, {0xEF, 0x01, 0xEF, 0x5B}};
const uint8_t kRs[4][8] = {{0x01, 0xA4, 0x55, 0x87, 0x5A, 0x58, 0xDB, 0x9E},
                           {0xA4, 0x56, 0x82, 0xF3, 0x1E, 0xC6, 0x68, 0xE5},
                           {0x02, 0xA1, 0xFC, 0xC1, 0x47, 0xAE, 0x3D, 0x19},
                           {0xA4, 0x55, 0x87, 0x5A, 0x58, 0xDB, 0x9E, 0x03}};
// Both polynomials include bit 8, so the XOR in GfMul also clears the bit that overflowed.
const unsigned kMdsPoly = 0x169; // x^8 + x^6 + x^5 + x^3 + 1
const unsigned kRsPoly = 0x14D;  // x^8 + x^6 + x^3 + x^2 + 1

// Rotates within four bits and expects x below 16: 1 becomes 8.
uint8_t Ror4(uint8_t x)
{
    return static_cast<uint8_t>(((x >> 1) | (x << 3)) & 0xF);
}

// Two rounds of mixing the nibbles and substituting them through t; the masks drop what a << 3
// pushes past bit 3. For q0 and x = 0: a2 = 8 and b2 = 0xE, then a3 = 6 and b3 = 0xF, giving 0xA9.
uint8_t QPermute(const uint8_t t[4][16], uint8_t x)
{
    uint8_t a = x >> 4, b = x & 0xF;
    uint8_t a1 = a ^ b, b1 = static_cast<uint8_t>((a ^ Ror4(b) ^ (a << 3)) & 0xF);
    uint8_t a2 = t[0][a1], b2 = t[1][b1];
    uint8_t a3 = a2 ^ b2, b3 = static_cast<uint8_t>((a2 ^ Ror4(b2) ^ (a2 << 3)) & 0xF);
    return static_cast<uint8_t>((t[3][b3] << 4) | t[2][a3]);
}

struct QTables
{
    uint8_t q[2][256];
    QTables()
    {
        for (int i = 0; i < 256; ++i)
        {
            q[0][i] = QPermute(kQ0T, static_cast<uint8_t>(i));
            q[1][i] = QPermute(kQ1T, static_cast<uint8_t>(i));
        }
    }
};
// Built on the first call, so key set-up works even from a static initialiser; the language makes
// this one-time construction thread-safe.
const QTables& Q()
{
    static const QTables tables;
    return tables;
}

// Shift-and-XOR product in GF(2^8). x is reduced as soon as it reaches bit 8, so it stays within a
// byte: 0x80 times 2 under 0x169 is 0x100 ^ 0x169 = 0x69.
uint8_t GfMul(uint8_t a, uint8_t b, unsigned poly)
{
    unsigned r = 0, x = a;
    for (; b; b >>= 1)
    {
        if (b & 1) r ^= x;
        x <<= 1;
        if (x & 0x100) x ^= poly;
    }
    return static_cast<uint8_t>(r);
}

// One input byte's share of the matrix product. The product is linear, so XORing the shares of the
// four columns gives the full result.
uint32_t MdsColumn(int col, uint8_t v)
{
    uint32_t r = 0;
    for (int row = 0; row < 4; ++row)
        r |= static_cast<uint32_t>(GfMul(kMds[row][col], v, kMdsPoly)) << (8 * row);
    return r;
}

// n must be 1 to 31, because a shift by 32 is undefined; the callers use 1, 8 and 9.
uint32_t Rol(uint32_t x, int n)
{
    return (x << n) | (x >> (32 - n));
}
uint32_t Ror(uint32_t x, int n)
{
    return (x >> n) | (x << (32 - n));
}
uint8_t Byte(uint32_t x, int i)
{
    return static_cast<uint8_t>(x >> (8 * i));
}

// Which q permutation each byte passes through at each stage of h, from the outermost stage
// (used only with 256-bit keys) to the last one before the MDS matrix.
const int kQOrder[5][4] = {{1, 0, 0, 1}, {1, 1, 0, 0}, {0, 1, 0, 1}, {0, 0, 1, 1}, {1, 0, 1, 0}};

// The byte of h(x, L) that leaves column i before the MDS multiplication; k words in L.
uint8_t HByte(int i, uint8_t x, const uint32_t* l, int k)
{
    const QTables& q = Q();
    uint8_t y = x;
    // k is 2, 3 or 4. Shorter keys skip the outer stages and so do not touch l[2] or l[3], which
    // the caller leaves unset.
    if (k == 4) y = q.q[kQOrder[0][i]][y] ^ Byte(l[3], i);
    if (k >= 3) y = q.q[kQOrder[1][i]][y] ^ Byte(l[2], i);
    y = q.q[kQOrder[2][i]][y] ^ Byte(l[1], i);
    y = q.q[kQOrder[3][i]][y] ^ Byte(l[0], i);
    return q.q[kQOrder[4][i]][y];
}

uint32_t H(uint32_t x, const uint32_t* l, int k)
{
    uint32_t r = 0;
    for (int i = 0; i < 4; ++i)
        r ^= MdsColumn(i, HByte(i, Byte(x, i), l, k));
    return r;
}

// Little-endian whatever the host's byte order, and p needs no alignment.
uint32_t LoadWord(const uint8_t* p)
{
    return p[0] | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}
void StoreWord(uint8_t* p, uint32_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
    p[3] = static_cast<uint8_t>(v >> 24);
}

// Equals H(x, sKey, k) for the S words of the key set-up, since the S-boxes already contain the q
// stages and the MDS step.
inline uint32_t G(const ZTwofishKey* key, uint32_t x)
{
    return key->mSBox[0][Byte(x, 0)] ^ key->mSBox[1][Byte(x, 1)] ^ key->mSBox[2][Byte(x, 2)] ^
           key->mSBox[3][Byte(x, 3)];
}

bool Usable(const ZTwofishCipher* cipher, const ZTwofishKey* key)
{
    return cipher && key && cipher->mSignature == kTwofishSignature && key->mSignature == kTwofishSignature &&
           cipher->mMode == eTwofishModeECB;
}
} // namespace

bool TwofishCipherInit(ZTwofishCipher* cipher, int mode)
{
    // A refused call leaves the cipher object as it was.
    if (!cipher || mode != eTwofishModeECB) return false;
    cipher->mMode = mode;
    cipher->mSignature = kTwofishSignature;
    return true;
}

bool TwofishMakeKey(ZTwofishKey* key, const uint8_t* keyBytes, int keyBits, int rounds)
{
    if (!key) return false;
    // Cleared before the other arguments are checked and stamped last, so a refused call does not
    // leave an earlier key's stamp in place.
    key->mSignature = 0;
    if (!keyBytes || (keyBits != 128 && keyBits != 192 && keyBits != 256) || rounds != 16) return false;
    // Number of 8-byte groups: 2, 3 or 4.
    const int k = keyBits / 64;
    uint32_t even[4], odd[4], sKey[4];
    for (int i = 0; i < k; ++i)
    {
        even[i] = LoadWord(keyBytes + 8 * i);
        odd[i] = LoadWord(keyBytes + 8 * i + 4);
        // S words come from the RS code of each 8-byte group, used in reverse order.
        uint32_t s = 0;
        for (int row = 0; row < 4; ++row)
        {
            uint8_t acc = 0;
            for (int col = 0; col < 8; ++col)
                acc ^= GfMul(kRs[row][col], keyBytes[8 * i + col], kRsPoly);
            s |= static_cast<uint32_t>(acc) << (8 * row);
        }
        // For a 128-bit key, group 0 lands in sKey[1] and group 1 in sKey[0].
        sKey[k - 1 - i] = s;
    }
    // Multiplying by rho copies a small number into all four bytes: 10 becomes 0x0A0A0A0A. The
    // largest here is 39, so no byte carries into the next.
    const uint32_t rho = 0x01010101u;
    for (int i = 0; i < 20; ++i)
    {
        uint32_t a = H(2 * i * rho, even, k);
        uint32_t b = Rol(H((2 * i + 1) * rho, odd, k), 8);
        // Sums wrap modulo 2^32, as the cipher requires. Subkeys 0 to 3 whiten the input, 4 to 7
        // the output, and 8 to 39 serve the 16 rounds, two each.
        key->mSubKeys[2 * i] = a + b;
        key->mSubKeys[2 * i + 1] = Rol(a + 2 * b, 9);
    }
    for (int col = 0; col < 4; ++col)
        for (int x = 0; x < 256; ++x)
            key->mSBox[col][x] = MdsColumn(col, HByte(col, static_cast<uint8_t>(x), sKey, k));
    key->mKeyBits = keyBits;
    key->mRounds = rounds;
    key->mSignature = kTwofishSignature;
    return true;
}

// Both buffers must hold 16 * blockCount bytes; there is no padding. A block is loaded whole
// before it is stored, so in and out may be the same buffer. Blocks are independent: equal
// plaintext blocks give equal ciphertext.
int TwofishEncrypt(const ZTwofishCipher* cipher, const ZTwofishKey* key, const uint8_t* in, int blockCount,
                   uint8_t* out)
{
    if (!Usable(cipher, key) || !in || !out || blockCount <= 0) return 0;
    const uint32_t* sk = key->mSubKeys;
    for (int blk = 0; blk < blockCount; ++blk, in += 16, out += 16)
    {
        uint32_t r0 = LoadWord(in) ^ sk[0], r1 = LoadWord(in + 4) ^ sk[1];
        uint32_t r2 = LoadWord(in + 8) ^ sk[2], r3 = LoadWord(in + 12) ^ sk[3];
        // Each pass does two rounds with the halves' roles exchanged, which saves the swap. Pass 0
        // uses subkeys 8 to 11, the last pass 36 to 39.
        for (int round = 0; round < 16; round += 2)
        {
            uint32_t t0 = G(key, r0), t1 = G(key, Rol(r1, 8));
            r2 = Ror(r2 ^ (t0 + t1 + sk[2 * round + 8]), 1);
            r3 = Rol(r3, 1) ^ (t0 + 2 * t1 + sk[2 * round + 9]);
            t0 = G(key, r2);
            t1 = G(key, Rol(r3, 8));
            r0 = Ror(r0 ^ (t0 + t1 + sk[2 * round + 10]), 1);
            r1 = Rol(r1, 1) ^ (t0 + 2 * t1 + sk[2 * round + 11]);
        }
        // r2 and r3 go out first, which undoes the swap of the last round; decryption loads its
        // words in this same order.
        StoreWord(out, r2 ^ sk[4]);
        StoreWord(out + 4, r3 ^ sk[5]);
        StoreWord(out + 8, r0 ^ sk[6]);
        StoreWord(out + 12, r1 ^ sk[7]);
    }
    return blockCount;
}

int TwofishDecrypt(const ZTwofishCipher* cipher, const ZTwofishKey* key, const uint8_t* in, int blockCount,
                   uint8_t* out)
{
    if (!Usable(cipher, key) || !in || !out || blockCount <= 0) return 0;
    const uint32_t* sk = key->mSubKeys;
    for (int blk = 0; blk < blockCount; ++blk, in += 16, out += 16)
    {
        uint32_t r2 = LoadWord(in) ^ sk[4], r3 = LoadWord(in + 4) ^ sk[5];
        uint32_t r0 = LoadWord(in + 8) ^ sk[6], r1 = LoadWord(in + 12) ^ sk[7];
        // Runs the passes backwards, and within each undoes r0 and r1 first, because encryption
        // changed them last, using the final r2 and r3. G is recomputed, not inverted; only the
        // XORs and rotations are reversed.
        for (int round = 14; round >= 0; round -= 2)
        {
            uint32_t t0 = G(key, r2), t1 = G(key, Rol(r3, 8));
            r0 = Rol(r0, 1) ^ (t0 + t1 + sk[2 * round + 10]);
            r1 = Ror(r1 ^ (t0 + 2 * t1 + sk[2 * round + 11]), 1);
            t0 = G(key, r0);
            t1 = G(key, Rol(r1, 8));
            r2 = Rol(r2, 1) ^ (t0 + t1 + sk[2 * round + 8]);
            r3 = Ror(r3 ^ (t0 + 2 * t1 + sk[2 * round + 9]), 1);
        }
        StoreWord(out, r0 ^ sk[0]);
        StoreWord(out + 4, r1 ^ sk[1]);
        StoreWord(out + 8, r2 ^ sk[2]);
        StoreWord(out + 12, r3 ^ sk[3]);
    }
    return blockCount;
}

void TwofishClearKey(ZTwofishKey* key)
{
    if (!key) return;
    // Writes through a volatile pointer must be carried out, whereas a plain memset before the key
    // is freed could be optimised away.
    volatile uint8_t* p = reinterpret_cast<volatile uint8_t*>(key);
    for (size_t i = 0; i < sizeof(*key); ++i)
        p[i] = 0;
}
} // namespace vyxplugins_200602_ZBaselib
