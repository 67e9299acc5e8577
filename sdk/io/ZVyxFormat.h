#pragma once
// Byte-level building blocks of the tokenised VYX file: the format's settings, the value letters,
// byte order, number texts, name quoting, the split form of "A::B" strings, the header texts and
// the identity mixing of sections. Nothing here touches a stream.
#include "sdk/base/ZDecimalText.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace vyxplugins_200602
{

// The format's built-in constants. Stored files depend on them, so a deployment that changes
// them must change them for writers and readers alike; tests replace the clock to get files
// that are identical byte for byte.
struct ZVyxFormatSettings
{
    // The constant from which a section's "FileId" is mixed.
    uint8_t mFileIdConstant[16];
    // The second constant mixed into the check block written after a section.
    uint8_t mCheckConstant[16];
    // Stands in for output byte -1 of the mixing step.
    uint8_t mMixStartByte;
    // Layout of the 16-character time text mixed into FileId and check block: each run of one
    // letter is that field's lowest digits, zero-padded (Y year, M month, D day, h hour,
    // m minute, s second, f millisecond); any other character is copied.
    char mTimeTextLayout[17];
    // The password scrambler's fixed byte and its five-character key text.
    uint8_t mPasswordByte;
    char mPasswordKey[6];
    // The free second comment line of an ASCII file's banner (without the leading ';').
    char mBannerLine[128];
    // Local time as year, month, day, hour, minute, second, millisecond.
    void (*mClock)(int stamp[7]);
};

const ZVyxFormatSettings& ZVyxGetFormatSettings();
// Replaces the settings; texts are cut to their fields' sizes.
void ZVyxSetFormatSettings(const ZVyxFormatSettings& settings);
// Back to the built-in defaults.
void ZVyxResetFormatSettings();
// The default clock: the local time of the system.
void ZVyxLocalClock(int stamp[7]);

namespace ZVyxFormat
{
constexpr int kMaxDepth = 200;                   // pending record slots: depths 0 to 199
constexpr int kMaxNameLength = 255;              // the name length is one byte
constexpr uint64_t kMaxPosition = 0xFFFFFFFFull; // positions and sizes are 32-bit words
constexpr uint32_t kLargeListSize = 262144000u;  // above it every value list is its own block
constexpr int kHeaderSize = 27;
constexpr int kNullRecordSize = 13;
constexpr int kFooterBlockSize = 128;
constexpr int kFooterSize = 144;          // footer block and magic
constexpr int kBinaryVersionFloor = 6000; // the header says 3000 below it
constexpr int kAsciiWrapColumn = 120;
constexpr int kCopyPiece = 524288;

extern const char kBinaryMagic[21]; // "Veltrix VYX Binary  " and its terminator
extern const uint8_t kFooterMagic[16];
extern const char kCreator[]; // "VYX SDK/VYX Plugins build 28/02/2006"

// Bytes a value takes in a value list (letter included) before a string or raw count; 0 for a
// letter that is not a value type. 'S' and 'R' add their count to the 5 given here.
constexpr int ValueHeadSize(char letter)
{
    switch (letter)
    {
    case 'C':
        return 2;
    case 'I':
    case 'F':
    case 'S':
    case 'R':
        return 5;
    case 'L':
    case 'D':
        return 9;
    default:
        return 0;
    }
}

inline uint32_t Swap32(uint32_t v)
{
    return __builtin_bswap32(v);
}
inline uint64_t Swap64(uint64_t v)
{
    return __builtin_bswap64(v);
}

inline uint32_t Load32(const void* p, bool swap)
{
    uint32_t v;
    std::memcpy(&v, p, 4);
    return swap ? Swap32(v) : v;
}
inline uint64_t Load64(const void* p, bool swap)
{
    uint64_t v;
    std::memcpy(&v, p, 8);
    return swap ? Swap64(v) : v;
}
inline void Store32(void* p, uint32_t v, bool swap)
{
    if (swap) v = Swap32(v);
    std::memcpy(p, &v, 4);
}
inline void Store64(void* p, uint64_t v, bool swap)
{
    if (swap) v = Swap64(v);
    std::memcpy(p, &v, 8);
}

// Number texts of the ASCII encoding, independent of the locale. Each writes at most 64 bytes
// and returns the length written (no terminator).
constexpr int kNumberTextSize = 64;
int FormatInt(char* out, int64_t value);   // "%d", "%lld"
int FormatFloat(char* out, float value);   // "%f" without trailing zeros and '.'
int FormatDouble(char* out, double value); // "%.15g"
// Readers of value texts: what atoi, "%I64d" and atof read, without the locale; 0 for no number.
int32_t ParseInt(const char* text, size_t length);
int64_t ParseInt64(const char* text, size_t length);
double ParseDoubleText(const char* text, size_t length);
inline double ParseDouble(const char* text, size_t length)
{
    // The common short decimal inline; blanks, a sign '+' and all the rest out of line.
    double value;
    if (length && text[0] != '+' && static_cast<unsigned char>(text[0]) > ' ' &&
        vyxplugins_200602_ZBaselib::ZReadShortDecimal(text, text + length, value))
        return value;
    return ParseDoubleText(text, length);
}
// The ASCII readers' flush of tiny values: 0 when the binary exponent is below -1021 (double)
// or -125 (float), that is when the magnitude is below 2^-1021 (2^-125); the zero keeps the
// value's sign, as a binary file keeps it. NaN and infinities pass (a float read of a double
// beyond its range is infinite).
inline double FlushTinyDouble(double value)
{
    return __builtin_fabs(value) < 0x1p-1021 ? __builtin_copysign(0.0, value) : value;
}
inline float FlushTinyFloat(double value)
{
    const double magnitude = __builtin_fabs(value);
    if (magnitude < 0x1p-125) return __builtin_copysignf(0.0f, static_cast<float>(value));
    if (magnitude > 3.4028234663852886e38) return value < 0 ? -__builtin_huge_valf() : __builtin_huge_valf();
    return static_cast<float>(value);
}

// Length of a name once stored in a binary record: surrounding quotes are dropped. -1 when the
// name cannot be stored (over 255 bytes, or a lone double quote).
int StoredNameLength(const char* name, size_t length, const char** start);
// The ASCII form of a field name (quoted when needed). Returns the length written into out,
// whose size is at least length + 3; -1 when the name cannot be written as text (a line end,
// or a double quote inside it).
int QuoteAsciiName(const char* name, size_t length, char* out);
// True when a string value can be written as ASCII text (no double quote, no line end).
bool IsAsciiWritableString(const char* text, size_t length);

// The split form of a string holding "::": B, 0x00, 0x01, A for A::B (split at the first "::").
// Returns the position of the "::" or -1 when there is none; the stored length equals the
// string's length.
ptrdiff_t FindNameSeparator(const char* text, size_t length);
// Writes the stored form of text into out (length bytes).
void SplitName(const char* text, size_t length, char* out);
// The same with the separator's position k (>= 0) known.
void SplitNameAt(const char* text, size_t length, ptrdiff_t k, char* out);
// Position of the 0x00 0x01 pair of a stored split string, -1 when none.
ptrdiff_t FindStoredSeparator(const uint8_t* bytes, size_t length);
// Writes A "::" B back from a stored split string; out holds length bytes. Returns the length
// written (the same as length).
size_t JoinName(const uint8_t* bytes, size_t length, char* out);

// The 27-byte binary header.
void WriteBinaryHeader(uint8_t out[27], int version);
// Reads the 27 bytes; true when they are a binary header, with its byte order and version.
bool ReadBinaryHeader(const uint8_t in[27], bool* swap, int* version);

// The banner of an ASCII file (its first line is the header line); returns its length written
// into out (size at least 512).
int FormatAsciiBanner(char* out, size_t size, int version);
// Recognises the first line of an ASCII file; true with its version.
bool ParseAsciiHeaderLine(const char* line, int* version);

void SplitFileVersion(int version, int* major, int* minor, int* revision);

// Identity fields of a section.
void FormatTimeText(const int stamp[7], char out[16]);
// "%04d-%02d-%02d %02d:%02d:%02d:%03d"; returns the length.
int FormatCreationTime(const int stamp[7], char out[96]);
bool ParseCreationTime(const char* text, size_t length, int stamp[7]);
void Mix(const uint8_t in[16], const uint8_t with[16], uint8_t out[16]);
void Unmix(const uint8_t in[16], const uint8_t with[16], uint8_t out[16]);
void MakeFileId(const int stamp[7], uint8_t out[16]);
void MakeCheckBlock(const int stamp[7], uint8_t out[16]);
bool VerifyCheckBlock(const uint8_t fileId[16], const int stamp[7], const uint8_t check[16]);

// The password scrambler; in and out hold length bytes and may not overlap.
void ScramblePassword(const uint8_t* in, size_t length, uint8_t* out);
void DescramblePassword(const uint8_t* in, size_t length, uint8_t* out);
} // namespace ZVyxFormat
} // namespace vyxplugins_200602
