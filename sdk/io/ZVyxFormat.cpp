/*
 * Turns numbers, names, versions, times and passwords into the bytes and texts of a VYX file and
 * reads them back. The header, banner, time text, mixing and password code works on buffers the
 * caller owns and sizes. One process-wide settings object supplies the banner text, time layout,
 * mixing constants and password key at the moment of the call, so settings have to be in place
 * before writing and be the same again when the result is read. Identity data flows from a
 * seven-number time stamp through a 16-character time text into chained XOR passes, which the
 * check then undoes in reverse order.
 */
#include "sdk/io/ZVyxFormat.h"

#include "sdk/base/ZDecimalText.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <strings.h>

namespace vyxplugins_200602
{
namespace
{
// The values follow the member order of ZVyxFormatSettings. The layout fills all 16 time
// characters; its "ff" keeps the two lowest millisecond digits, so 987 becomes "87". The banner
// starts with a blank because FormatAsciiBanner puts the ';' directly before it.
const ZVyxFormatSettings kDefaultSettings = {
    {0x3C, 0x91, 0x5E, 0x07, 0xA2, 0x4B, 0xD8, 0x66, 0x1F, 0xE3, 0x70, 0x29, 0xB5, 0x8C, 0x04, 0xDA},
    {0x71, 0x0E, 0xC4, 0x93, 0x58, 0x2F, 0xEB, 0x36, 0xA9, 0x65, 0x12, 0xBD, 0x87, 0x4A, 0xF0, 0x1D},
    0x5A,
    "YYYYMMDDhhmmssff",
    0xA7,
    "Vx3#q",
    " Created by VYX SDK/VYX Plugins",
    &ZVyxLocalClock,
};

// The live copy. Getting hands out a reference to it, so a reference taken earlier shows later
// changes as well.
ZVyxFormatSettings gSettings = kDefaultSettings;

// Copies at most N - 1 characters and terminates the result; a null source gives an empty text. N
// comes from the array type, so the destination has to be a real array and not a pointer.
template <size_t N> void CopyText(char (&to)[N], const char* from)
{
    size_t i = 0;
    for (; from && from[i] && i + 1 < N; ++i)
        to[i] = from[i];
    to[i] = 0;
}
} // namespace

const ZVyxFormatSettings& ZVyxGetFormatSettings()
{
    return gSettings;
}

void ZVyxSetFormatSettings(const ZVyxFormatSettings& settings)
{
    // The work is done on a copy and published at the end, so the caller may even pass the
    // reference obtained from ZVyxGetFormatSettings.
    ZVyxFormatSettings s = settings;
    // Texts may come unterminated from a careless caller: bound and terminate them.
    char layout[sizeof s.mTimeTextLayout];
    // The whole field is copied by size because its text may have no terminator to stop at; the
    // last byte is then forced to 0, which gives CopyText a bounded source.
    std::memcpy(layout, settings.mTimeTextLayout, sizeof layout);
    layout[sizeof layout - 1] = 0;
    CopyText(s.mTimeTextLayout, layout);
    char key[sizeof s.mPasswordKey];
    std::memcpy(key, settings.mPasswordKey, sizeof key);
    key[sizeof key - 1] = 0;
    CopyText(s.mPasswordKey, key);
    char banner[sizeof s.mBannerLine];
    std::memcpy(banner, settings.mBannerLine, sizeof banner);
    banner[sizeof banner - 1] = 0;
    // The banner is one comment line: a line end in it would end the comment.
    for (char& c : banner)
        if (c == '\n' || c == '\r') c = ' ';
    CopyText(s.mBannerLine, banner);
    // A null clock falls back to the system clock, so mClock can be called without a test after
    // any set or reset.
    if (!s.mClock) s.mClock = &ZVyxLocalClock;
    gSettings = s;
}

void ZVyxResetFormatSettings()
{
    gSettings = kDefaultSettings;
}

void ZVyxLocalClock(int stamp[7])
{
    // Seconds and nanoseconds come from one reading, so the millisecond belongs to the same second
    // as the other fields.
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    tm local{};
    time_t seconds = ts.tv_sec;
    localtime_r(&seconds, &local);
    // tm counts years from 1900 and months from 0, while the stamp holds the calendar numbers: 106
    // becomes 2006 and month 1 becomes 2.
    stamp[0] = local.tm_year + 1900;
    stamp[1] = local.tm_mon + 1;
    stamp[2] = local.tm_mday;
    stamp[3] = local.tm_hour;
    stamp[4] = local.tm_min;
    stamp[5] = local.tm_sec;
    stamp[6] = static_cast<int>(ts.tv_nsec / 1000000);
}

namespace ZVyxFormat
{
// Twenty visible characters plus the terminator. The terminator is written to the header too, and
// ReadBinaryHeader requires it at offset 20.
const char kBinaryMagic[21] = "Veltrix VYX Binary  ";
const uint8_t kFooterMagic[16] = {0xf8, 0x5a, 0x8c, 0x6a, 0xde, 0xf5, 0xd9, 0x7e,
                                  0xec, 0xe9, 0x0c, 0xe3, 0x75, 0x8f, 0x29, 0x0b};
const char kCreator[] = "VYX SDK/VYX Plugins build 28/02/2006";

// A 64-bit integer needs at most 20 characters with its sign, so a buffer of kNumberTextSize bytes
// cannot run out.
int FormatInt(char* out, int64_t value)
{
    auto r = std::to_chars(out, out + kNumberTextSize, value);
    return static_cast<int>(r.ptr - out);
}

// Prints six decimals and then cuts: 1.5 goes from "1.500000" to "1.5", and 2 goes from "2.000000"
// through "2." to "2". A magnitude that rounds away at six decimals becomes "0", or "-0" when
// negative. The largest float needs 47 characters, which still fits.
int FormatFloat(char* out, float value)
{
    auto r =
        std::to_chars(out, out + kNumberTextSize, static_cast<double>(value), std::chars_format::fixed, 6);
    int n = static_cast<int>(r.ptr - out);
    // Zeros may be cut only behind a decimal point, where they carry no value; infinities and NaNs
    // have no point and stay as they are.
    if (std::memchr(out, '.', n))
    {
        while (n > 0 && out[n - 1] == '0')
            --n;
        if (n > 0 && out[n - 1] == '.') --n;
    }
    return n;
}

namespace
{
// The library's own 15-digit conversion. It is the slower reference path to which FormatDouble
// hands the cases its shortcuts cannot settle.
int FormatDouble15(char* out, double value)
{
    auto r = std::to_chars(out, out + kNumberTextSize, value, std::chars_format::general, 15);
    return static_cast<int>(r.ptr - out);
}
} // namespace

namespace
{
// 10^19 is the largest power of ten that fits 64 bits, so the index must stay within 0 to 19;
// FormatDoubleFixed checks k before it uses the table.
constexpr uint64_t kPowersOfTen[20] = {1ull,
                                       10ull,
                                       100ull,
                                       1000ull,
                                       10000ull,
                                       100000ull,
                                       1000000ull,
                                       10000000ull,
                                       100000000ull,
                                       1000000000ull,
                                       10000000000ull,
                                       100000000000ull,
                                       1000000000000ull,
                                       10000000000000ull,
                                       100000000000000ull,
                                       1000000000000000ull,
                                       10000000000000000ull,
                                       100000000000000000ull,
                                       1000000000000000000ull,
                                       10000000000000000000ull};

// Number n from 0 to 99 has its two characters at offset 2 * n, so one division by 100 yields two
// digits at once.
constexpr char kDigitPairs[] = "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
                               "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
                               "8081828384858687888990919293949596979899";

// Four digits of a value below 10^4.
inline void Write4Digits(char* out, uint32_t v)
{
    std::memcpy(out, kDigitPairs + 2 * (v / 100), 2);
    std::memcpy(out + 2, kDigitPairs + 2 * (v % 100), 2);
}

// The 15 digits of a value below 10^15, zero-padded, in four independent pieces; returns the
// count without trailing zeros (at least 1).
int Write15Digits(char* out, uint64_t v)
{
    // Splits 15 digits into 7 and 8, then into groups of 3, 4, 4 and 4. After this first split the
    // values fit 32 bits, so the remaining divisions are cheap ones.
    const uint32_t high = uint32_t(v / 100000000);
    const uint32_t low = uint32_t(v % 100000000);
    const uint32_t top = high / 10000; // three digits
    const uint32_t pieces[3] = {high % 10000, low / 10000, low % 10000};
    out[0] = char('0' + top / 100);
    std::memcpy(out + 1, kDigitPairs + 2 * (top % 100), 2);
    Write4Digits(out + 3, pieces[0]);
    Write4Digits(out + 7, pieces[1]);
    Write4Digits(out + 11, pieces[2]);
    int count = 15;
    // Drops whole zero groups from the right before looking at single characters. For
    // 150000000000000 all three groups are zero, the count falls from 15 to 3, and the loop after
    // it strips one more '0', leaving "15".
    for (int i = 2; i >= 0 && pieces[i] == 0; --i)
        count -= 4;
    while (count > 1 && out[count - 1] == '0')
        --count;
    return count;
}

// "%.15g"'s layout without an exponent (decimal exponent -4 to 14) of count significant digits
// without trailing zeros; returns the end.
[[gnu::always_inline]] inline char* LayOutFixed(char* o, const char* digits, int count, int exponent)
{
    // The exponent is that of the first digit, so exponent + 1 digits stand before the point.
    // Digits "15" with exponent 0 give "1.5"; digits "12" with exponent 3 give "1200", padded with
    // two zeros.
    if (exponent >= 0)
    {
        const int whole = count < exponent + 1 ? count : exponent + 1;
        std::memcpy(o, digits, size_t(whole));
        o += whole;
        for (int i = whole; i <= exponent; ++i)
            *o++ = '0';
        if (count > exponent + 1)
        {
            *o++ = '.';
            std::memcpy(o, digits + exponent + 1, size_t(count - exponent - 1));
            o += count - exponent - 1;
        }
        return o;
    }
    *o++ = '0';
    *o++ = '.';
    // Below one, the first digit stands at place -exponent after the point, so one zero fewer goes
    // before it: "5" with exponent -2 becomes "0.05".
    for (int i = 0; i < -exponent - 1; ++i)
        *o++ = '0';
    std::memcpy(o, digits, size_t(count));
    return o + count;
}

// "%.15g" of a normal double printed without an exponent (about 1e-4 to 1e15), computed
// exactly: the value is m * 2^e with a 53-bit m, so m * 10^k (k at most 19) fits 128 bits and
// the 15-digit rounding and its remainder are exact integers. 0 where this cannot decide (an
// exact half, which the general path rounds as "%.15g" does, or a value printed with an
// exponent).
int FormatDoubleFixed(char* out, double value)
{
    // The bits are copied rather than reached through a cast pointer, which the aliasing rules
    // would not allow.
    uint64_t bits;
    std::memcpy(&bits, &value, 8);
    const int biased = int(bits >> 52 & 0x7FF);
    const int e2 = biased - 1075;
    // Zeros and subnormals have no implicit leading bit and leave here. The upper bound keeps the
    // shift at 3 or more, so the half computed from shift - 1 is defined; it also sends infinities
    // and NaNs away.
    if (biased == 0 || e2 < -70 || e2 > -3) return 0;
    const uint64_t m = (bits & ((uint64_t(1) << 52) - 1)) | (uint64_t(1) << 52);
    const int shift = -e2;
    // floor(log10(2^(e2 + 52))): the decimal exponent or one below it.
    int k = 14 - (((e2 + 52) * 78913) >> 18);
    // Looks for the k that makes value * 10^k a number of exactly 15 digits before the point. For
    // 1.5 the estimate is k = 14 and 1.5e14 fits at once. For 12 the estimate is also 14, but
    // 1.2e15 has 16 digits, so k drops to 13. The estimate is right or one too high, so few rounds
    // are enough.
    for (int tries = 0; tries < 3; ++tries)
    {
        // Also turns away values of 1e15 and more that passed the exponent test, since they would
        // need k = -1.
        if (k < 0 || k > 19) return 0;
        const unsigned __int128 product = static_cast<unsigned __int128>(m) * kPowersOfTen[k];
        const unsigned __int128 whole = product >> shift;
        if (whole < kPowersOfTen[14])
        {
            ++k;
            continue;
        }
        if (whole >= kPowersOfTen[15])
        {
            --k;
            continue;
        }
        const unsigned __int128 half = static_cast<unsigned __int128>(1) << (shift - 1);
        // The bits shifted out of the product are the exact fraction, measured against half a unit
        // of the 15th digit. No floating-point rounding has entered up to here.
        const unsigned __int128 rest = product & ((half << 1) - 1);
        if (rest == half) return 0;
        uint64_t digits15 = uint64_t(whole) + (rest > half ? 1 : 0);
        int exponent = 14 - k;
        // Rounding up fifteen nines gives 10^15, one digit too many. It is replaced by 10^14 with
        // a higher exponent, so a value just under 10 prints as "10".
        if (digits15 == kPowersOfTen[15])
        {
            digits15 = kPowersOfTen[14];
            ++exponent;
        }
        // Tested after the carry, because the carry can lift an exponent from -5 into the range or
        // from 14 out of it.
        if (exponent < -4 || exponent >= 15) return 0;
        char digits[16];
        const int count = Write15Digits(digits, digits15);
        char* o = out;
        if (bits >> 63) *o++ = '-';
        return static_cast<int>(LayOutFixed(o, digits, count, exponent) - out);
    }
    return 0;
}
} // namespace

int FormatDouble(char* out, double value)
{
    // A printed number has at least one character, so a length of 0 is free to mean "undecided".
    if (int n = FormatDoubleFixed(out, value)) return n;
    // The shortest digits that read back as the value lie within 1.2 units of their 16th digit
    // of it (a double's spacing is at most 2^-52 of it). With at most 15 of them they are its
    // 15-digit rounding; with more, rounding them to 15 gives the value's own rounding unless
    // the dropped part is within that distance of a half. Those digits are laid out as "%.15g"
    // lays them out, at a fraction of the cost of the 15-digit conversion, which takes the
    // remaining cases (near halves, subnormals with their coarser spacing, infinities, NaNs).
    if (std::fpclassify(value) == FP_SUBNORMAL) return FormatDouble15(out, value);
    char shortest[40];
    auto r = std::to_chars(shortest, shortest + sizeof shortest, value, std::chars_format::scientific);
    const char* p = shortest;
    const char* end = r.ptr;
    char* o = out;
    if (p < end && *p == '-') *o++ = *p++;
    char digits[24];
    int count = 0;
    for (; p < end && *p != 'e'; ++p)
    {
        if (*p == '.') continue;
        // The letters of "inf" and "nan" end up here and are left to the library. The count test
        // keeps the digits inside their array.
        if (*p < '0' || *p > '9' || count == 20) return FormatDouble15(out, value);
        digits[count++] = *p;
    }
    if (p == end || count == 0) return FormatDouble15(out, value);
    // Scientific output has a sign after the 'e' in both directions, so the loop below can step
    // over one character before it reads digits.
    ++p;
    const bool negativeExponent = *p == '-';
    int exponent = 0;
    for (++p; p < end; ++p)
        exponent = exponent * 10 + (*p - '0');
    if (negativeExponent) exponent = -exponent;
    if (count > 15)
    {
        // The dropped part in units of the 16th digit.
        double dropped = 0.0, unit = 1.0;
        for (int i = 15; i < count; ++i, unit *= 0.1)
            dropped += (digits[i] - '0') * unit;
        // The margin is 1.2 units to either side of 5. Dropped digits 2 and 9 make 2.9 and are
        // cut, 7 and 3 make 7.3 and round up, while 4 and 9 make 4.9 and take the exact
        // conversion.
        if (dropped > 3.8 && dropped < 6.2) return FormatDouble15(out, value);
        count = 15;
        if (dropped >= 6.2)
        {
            // Carries through trailing nines, which become zeros. When all 15 digits were nines
            // the loop ends at i = -1, and the number becomes a 1 with zeros and the next
            // exponent.
            int i = 14;
            for (; i >= 0 && digits[i] == '9'; --i)
                digits[i] = '0';
            if (i >= 0)
                ++digits[i];
            else
            {
                digits[0] = '1';
                ++exponent;
            }
        }
    }
    // The cut to 15 digits or the carry can leave zeros at the end, and "%.15g" prints none of
    // them.
    while (count > 1 && digits[count - 1] == '0')
        --count;
    if (exponent < -4 || exponent >= 15)
    {
        *o++ = digits[0];
        if (count > 1)
        {
            *o++ = '.';
            std::memcpy(o, digits + 1, size_t(count - 1));
            o += count - 1;
        }
        *o++ = 'e';
        *o++ = exponent < 0 ? '-' : '+';
        // The exponent gets at least two digits, as printf does it: 1e-05, but 1e+300.
        int e = exponent < 0 ? -exponent : exponent;
        if (e >= 100) *o++ = char('0' + e / 100);
        *o++ = char('0' + e / 10 % 10);
        *o++ = char('0' + e % 10);
    }
    else
        o = LayOutFixed(o, digits, count, exponent);
    return static_cast<int>(o - out);
}

namespace
{
// The white space of the "C" locale, spelled out so that the program's locale has no influence.
inline bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Sign and digits after leading white space, saturating at the 64-bit range.
int64_t ParseDecimal(const char* p, const char* end)
{
    while (p < end && IsSpace(*p))
        ++p;
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-')) negative = *p++ == '-';
    uint64_t v = 0;
    // The magnitude may reach 2^63 for a negative number but only 2^63 - 1 for a positive one.
    const uint64_t limit = negative ? (uint64_t(1) << 63) : (uint64_t(1) << 63) - 1;
    for (; p < end && *p >= '0' && *p <= '9'; ++p)
    {
        unsigned d = unsigned(*p - '0');
        // Tested before multiplying, so v never overflows. With v = 922337203685477580 a positive
        // number still accepts the digit 7, giving the largest int64_t, while the digit 8
        // saturates.
        if (v > (limit - d) / 10)
        {
            v = limit;
            while (p < end && *p >= '0' && *p <= '9')
                ++p;
            break;
        }
        v = v * 10 + d;
    }
    // The magnitude 2^63 has no positive int64_t, so it cannot be converted first and negated
    // afterwards.
    if (negative) return v == (uint64_t(1) << 63) ? INT64_MIN : -static_cast<int64_t>(v);
    return static_cast<int64_t>(v);
}
} // namespace

// Reads with 64 bits and clamps, so "3000000000" gives 2147483647 instead of wrapping. Text after
// the digits is ignored: "12abc" gives 12.
int32_t ParseInt(const char* text, size_t length)
{
    int64_t v = ParseDecimal(text, text + length);
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(v);
}

int64_t ParseInt64(const char* text, size_t length)
{
    return ParseDecimal(text, text + length);
}

double ParseDoubleText(const char* text, size_t length)
{
    const char* p = text;
    const char* end = text + length;
    // from_chars accepts neither leading blanks nor a '+', so both are skipped here.
    while (p < end && IsSpace(*p))
        ++p;
    bool negative = false;
    if (p < end && *p == '+') ++p;
    double v = 0.0;
    if (vyxplugins_200602_ZBaselib::ZReadShortDecimal(p, end, v)) return v;
    auto r = std::from_chars(p, end, v, std::chars_format::general);
    // from_chars leaves v unchanged when the number is out of range, so the result is chosen by
    // hand: "1e999" gives infinity and "-1e-999" gives -0.0.
    if (r.ec == std::errc::result_out_of_range)
    {
        // Too large or too small: which one the exponent's sign tells.
        negative = *p == '-';
        const char* e = p;
        while (e < r.ptr && *e != 'e' && *e != 'E')
            ++e;
        bool tiny = e + 1 < r.ptr && e[1] == '-';
        if (tiny) return negative ? -0.0 : 0.0;
        return negative ? -HUGE_VAL : HUGE_VAL;
    }
    if (r.ec != std::errc()) return 0.0;
    return v;
}


int StoredNameLength(const char* name, size_t length, const char** start)
{
    *start = name;
    // A closing quote is dropped only together with an opening one. A quoted ab of 4 bytes and one
    // that lacks its closing quote both give length 2. The length limit applies after this, so a
    // quoted name of 257 bytes still fits.
    if (length > 0 && name[0] == '"')
    {
        if (length == 1) return -1;
        *start = name + 1;
        length -= name[length - 1] == '"' ? 2 : 1;
    }
    if (length > size_t(kMaxNameLength)) return -1;
    return static_cast<int>(length);
}

int QuoteAsciiName(const char* name, size_t length, char* out)
{
    if (length == 0) return 0;
    for (size_t i = 0; i < length; ++i)
    {
        char c = name[i];
        if (c == '\n' || c == '\r') return -1;
        // Quotes are tolerated only as the first or last character, where they count as the name's
        // wrapping.
        if (c == '"' && i != 0 && i + 1 != length) return -1;
    }
    bool starts = name[0] == '"';
    bool ends = name[length - 1] == '"';
    if (length == 1 && starts) return -1;
    size_t n = 0;
    bool wrap = false;
    // A name quoted on one side gets the missing quote, so the text is balanced when it is read
    // back. A name quoted on both sides is copied unchanged.
    if (starts && !ends)
    {
        std::memcpy(out, name, length);
        out[length] = '"';
        return static_cast<int>(length + 1);
    }
    if (ends && !starts)
    {
        out[0] = '"';
        std::memcpy(out + 1, name, length);
        return static_cast<int>(length + 1);
    }
    // Only an unquoted name is searched for characters that call for quotes. strchr also finds the
    // terminator of its list, hence the separate test that keeps a zero byte in the name from
    // counting as a match.
    if (!starts && !ends)
        for (size_t i = 0; i < length && !wrap; ++i)
            wrap = std::strchr("@:;, \t\n\r", name[i]) != nullptr && name[i] != 0;
    if (wrap) out[n++] = '"';
    std::memcpy(out + n, name, length);
    n += length;
    if (wrap) out[n++] = '"';
    return static_cast<int>(n);
}

bool IsAsciiWritableString(const char* text, size_t length)
{
    for (size_t i = 0; i < length; ++i)
        if (text[i] == '"' || text[i] == '\n' || text[i] == '\r') return false;
    return true;
}

ptrdiff_t FindNameSeparator(const char* text, size_t length)
{
    // Most names hold no colon at all: memchr skips them in wide steps.
    const char* end = text + length;
    for (const char* at = text; end - at >= 2;)
    {
        // The last byte is left out of the search because a colon there has no successor; this
        // also keeps colon[1] inside the text. In "a:b::c" the colon at 1 is passed over and 3 is
        // returned.
        const char* colon = static_cast<const char*>(std::memchr(at, ':', size_t(end - at - 1)));
        if (!colon) return -1;
        if (colon[1] == ':') return colon - text;
        at = colon + 1;
    }
    return -1;
}

void SplitName(const char* text, size_t length, char* out)
{
    ptrdiff_t k = FindNameSeparator(text, length);
    if (k < 0)
        std::memcpy(out, text, length);
    else
        SplitNameAt(text, length, k, out);
}

// "Foo::Bar" has k = 3 and b = 3 and becomes "Bar", 0x00, 0x01, "Foo". The two marker bytes
// replace the two colons, so the length stays 8. The caller must pass the position of a real
// separator, and out must not overlap text.
void SplitNameAt(const char* text, size_t length, ptrdiff_t k, char* out)
{
    size_t b = length - size_t(k) - 2;
    std::memcpy(out, text + k + 2, b);
    out[b] = 0x00;
    out[b + 1] = 0x01;
    std::memcpy(out + b + 2, text, size_t(k));
}

ptrdiff_t FindStoredSeparator(const uint8_t* bytes, size_t length)
{
    for (size_t i = 0; i + 1 < length; ++i)
        if (bytes[i] == 0x00 && bytes[i + 1] == 0x01) return static_cast<ptrdiff_t>(i);
    return -1;
}

// Undoes SplitNameAt: j is the length of the part stored first and a that of the part after the
// marker, which goes back to the front. Bytes without a marker are copied unchanged, as SplitName
// stored them.
size_t JoinName(const uint8_t* bytes, size_t length, char* out)
{
    ptrdiff_t j = FindStoredSeparator(bytes, length);
    if (j < 0)
    {
        std::memcpy(out, bytes, length);
        return length;
    }
    size_t a = length - size_t(j) - 2;
    std::memcpy(out, bytes + j + 2, a);
    out[a] = ':';
    out[a + 1] = ':';
    std::memcpy(out + a + 2, bytes, size_t(j));
    return length;
}

// Offsets 0 to 20 hold the magic, 22 the byte-order flag and 23 to 26 the version. The flag is 0
// because Store32 is called without a swap; a reader passes a non-zero flag to Load32 as its
// request to swap. Version 5999 is written as 3000, 6000 as itself.
void WriteBinaryHeader(uint8_t out[27], int version)
{
    std::memcpy(out, kBinaryMagic, 21);
    out[21] = 0x1A;
    out[22] = 0;
    Store32(out + 23, static_cast<uint32_t>(version < kBinaryVersionFloor ? 3000 : version), false);
}

// Compares the magic without regard to case, and sets swap and version only when the header is
// accepted.
bool ReadBinaryHeader(const uint8_t in[27], bool* swap, int* version)
{
    if (in[20] != 0 || strncasecmp(reinterpret_cast<const char*>(in), kBinaryMagic, 20) != 0) return false;
    for (int i = 0; i < 20; ++i)
        if (in[i] == 0) return false;
    *swap = in[22] != 0;
    *version = static_cast<int>(Load32(in + 23, *swap));
    return true;
}

int FormatAsciiBanner(char* out, size_t size, int version)
{
    int major, minor, revision;
    SplitFileVersion(version, &major, &minor, &revision);
    // The first line is built to satisfy ParseAsciiHeaderLine: version 6102 gives "; VYX 6.1.2
    // project file".
    int n = std::snprintf(out, size,
                          "; VYX %d.%d.%d project file\n;%s\n"
                          "; ----------------------------------------------------\n\n",
                          major, minor, revision, gSettings.mBannerLine);
    if (n < 0) return 0;
    // snprintf returns the length it wanted to write, so after a cut the number really stored is
    // size - 1.
    return n < int(size) ? n : int(size) - 1;
}

bool ParseAsciiHeaderLine(const char* line, int* version)
{
    char first = 0, sep1 = 0, sep2 = 0;
    char word[64] = {0}, w1[64] = {0}, w2[64] = {0};
    int major = 0, minor = 0, revision = 0;
    bool withRevision = true;
    // Tries the three-part version first. For a two-part one such as "4.5 project" the sixth item
    // takes the blank and the next number fails, so fewer than nine items arrive. The width 63
    // leaves room for the terminator in the 64-byte words.
    if (std::sscanf(line, "%c %63s %d%c%d%c%d %63s %63s", &first, word, &major, &sep1, &minor, &sep2,
                    &revision, w1, w2) != 9)
    {
        // The failed first scan may have left a blank in sep2, so revision and sep2 are reset to
        // what a two-part version implies before the shared test below.
        withRevision = false;
        revision = 0;
        sep2 = '.';
        if (std::sscanf(line, "%c %63s %d%c%d %63s %63s", &first, word, &major, &sep1, &minor, w1, w2) != 7)
            return false;
    }
    if (first != ';' || sep1 != '.' || sep2 != '.' || strcasecmp(w1, "project") != 0 ||
        strcasecmp(w2, "file") != 0)
        return false;
    // The limit on major keeps major * 1000 + 999 within an int. Version 6.1.2 becomes 6102.
    if (major < 0 || major > 1000000 || minor < 0 || revision < 0) return false;
    // For this word some two-part versions have fixed numbers that the general formula would not
    // give: 4.5 is 4050 here, not 4500. Pairs outside the table fall through to the formula.
    if (!withRevision && std::strcmp(word, "Reelcan") == 0)
    {
        static const int kOld[6][3] = {{1, 5, 1000}, {2, 7, 2001}, {3, 0, 3000},
                                       {4, 0, 4000}, {4, 1, 4001}, {4, 5, 4050}};
        for (const auto& row : kOld)
            if (row[0] == major && row[1] == minor)
            {
                *version = row[2];
                return true;
            }
    }
    *version = major * 1000 + (minor % 10) * 100 + (revision % 100);
    return true;
}

// Takes apart what ParseAsciiHeaderLine puts together: 6102 gives 6, 1 and 2.
void SplitFileVersion(int version, int* major, int* minor, int* revision)
{
    *major = version / 1000;
    *minor = (version % 1000) / 100;
    *revision = version % 100;
}

// Writes exactly 16 characters and no terminator, so the result must not be treated as a C string.
void FormatTimeText(const int stamp[7], char out[16])
{
    const char* layout = gSettings.mTimeTextLayout;
    static const char kFields[] = "YMDhmsf";
    size_t len = std::strlen(layout);
    size_t i = 0;
    while (i < 16)
    {
        // A layout shorter than 16 characters is filled up with '0', so the text has no undefined
        // bytes to mix.
        if (i >= len)
        {
            out[i++] = '0';
            continue;
        }
        // The position of a letter in kFields is also its index in the stamp, so the two orders
        // must stay alike. Case matters: M is the month, m the minute.
        const char* f = std::strchr(kFields, layout[i]);
        if (!f || layout[i] == 0)
        {
            out[i] = layout[i];
            ++i;
            continue;
        }
        size_t run = 1;
        while (i + run < len && i + run < 16 && layout[i + run] == layout[i])
            ++run;
        int64_t v = stamp[f - kFields];
        uint64_t u = v < 0 ? uint64_t(-v) : uint64_t(v);
        // Fills the run from its right end, so higher digits that do not fit fall away: 2006 in a
        // run of two gives "06", and 7 in a run of three gives "007".
        for (size_t k = run; k > 0; --k)
        {
            out[i + k - 1] = char('0' + u % 10);
            u /= 10;
        }
        i += run;
    }
}

int FormatCreationTime(const int stamp[7], char out[96])
{
    int n = std::snprintf(out, 96, "%04d-%02d-%02d %02d:%02d:%02d:%03d", stamp[0], stamp[1], stamp[2],
                          stamp[3], stamp[4], stamp[5], stamp[6]);
    return n < 0 ? 0 : (n < 96 ? n : 95);
}

// The text need not be terminated, so a bounded copy is made for sscanf. One number is enough for
// success and missing fields become 0: "2006-02-28" gives midnight of that day. The stamp is
// overwritten even when the result is false.
bool ParseCreationTime(const char* text, size_t length, int stamp[7])
{
    char buf[96];
    size_t n = length < sizeof buf - 1 ? length : sizeof buf - 1;
    std::memcpy(buf, text, n);
    buf[n] = 0;
    int v[7] = {0, 0, 0, 0, 0, 0, 0};
    int got = std::sscanf(buf, "%d-%d-%d %d:%d:%d:%d", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6]);
    for (int i = 0; i < 7; ++i)
        stamp[i] = v[i];
    return got > 0;
}

// Each output byte also depends on the one before it, so a change in one input byte alters all
// bytes after it too. With start byte 0x5A, input 0x3C and time character '2' (0x32), the first
// output is 0x54, which then enters the second byte.
void Mix(const uint8_t in[16], const uint8_t with[16], uint8_t out[16])
{
    uint8_t prev = gSettings.mMixStartByte;
    for (int i = 0; i < 16; ++i)
    {
        prev = uint8_t(in[i] ^ with[i] ^ prev);
        out[i] = prev;
    }
}

void Unmix(const uint8_t in[16], const uint8_t with[16], uint8_t out[16])
{
    uint8_t prev = gSettings.mMixStartByte;
    for (int i = 0; i < 16; ++i)
    {
        // The mixed byte is kept before out is written, because it is the chain value for the next
        // step; in and out may therefore be the same array.
        uint8_t cur = in[i];
        out[i] = uint8_t(cur ^ with[i] ^ prev);
        prev = cur;
    }
}

namespace
{
void TimeBytes(const int stamp[7], uint8_t out[16])
{
    char text[16];
    FormatTimeText(stamp, text);
    std::memcpy(out, text, 16);
}
} // namespace

// The stamp used here has to be kept with the section, since VerifyCheckBlock needs the same time
// text to undo the mixing.
void MakeFileId(const int stamp[7], uint8_t out[16])
{
    uint8_t t[16];
    TimeBytes(stamp, t);
    Mix(gSettings.mFileIdConstant, t, out);
}

// The first pass yields the same bytes as MakeFileId for the same stamp; two more passes mix in
// the check constant and the time text again.
void MakeCheckBlock(const int stamp[7], uint8_t out[16])
{
    uint8_t t[16], a[16], b[16];
    TimeBytes(stamp, t);
    Mix(gSettings.mFileIdConstant, t, a);
    Mix(a, gSettings.mCheckConstant, b);
    Mix(b, t, out);
}

// Peels the three passes off in reverse order and peels the one pass off the FileId. With matching
// data both sides arrive at the constant the writer started from. They are compared with each
// other, not with mFileIdConstant, but the check constant, start byte and time layout must match
// the writer's.
bool VerifyCheckBlock(const uint8_t fileId[16], const int stamp[7], const uint8_t check[16])
{
    uint8_t t[16], a[16], b[16], c[16], id[16];
    TimeBytes(stamp, t);
    Unmix(check, t, a);
    Unmix(a, gSettings.mCheckConstant, b);
    Unmix(b, t, c);
    Unmix(fileId, t, id);
    return std::memcmp(c, id, 16) == 0;
}

namespace
{
// Character i of the scrambled text is scrambled character i - 1 XOR password character i XOR
// key character (i mod 5); both directions take "scrambled character i - 1" from their side.
void PasswordPass(const uint8_t* in, size_t length, uint8_t* out, bool scrambling)
{
    const char* key = gSettings.mPasswordKey;
    size_t keyLength = std::strlen(key);
    for (size_t i = 0; i < length; ++i)
    {
        // The first byte has no predecessor, so the fixed byte stands in and no key character is
        // used. Key use thus starts with key[1], and key[0] first serves at i = 5.
        if (i == 0)
        {
            out[0] = uint8_t(in[0] ^ gSettings.mPasswordByte);
            continue;
        }
        // The second modulo keeps the index inside a key shorter than five characters, and an
        // empty key counts as 0 instead of dividing by zero.
        uint8_t k = keyLength ? uint8_t(key[(i % 5) % keyLength]) : 0;
        // The chain runs over scrambled bytes, which are the output when scrambling and the input
        // when descrambling. Descrambling in place would read a byte already replaced by plain
        // text, which is why the buffers must be separate.
        uint8_t previous = scrambling ? out[i - 1] : in[i - 1];
        out[i] = uint8_t(previous ^ in[i] ^ k);
    }
}
} // namespace

void ScramblePassword(const uint8_t* in, size_t length, uint8_t* out)
{
    PasswordPass(in, length, out, true);
}

void DescramblePassword(const uint8_t* in, size_t length, uint8_t* out)
{
    PasswordPass(in, length, out, false);
}
} // namespace ZVyxFormat
} // namespace vyxplugins_200602
