/*
 * Checks the byte and text helpers of the format one by one: number text and parsing, quoting and
 * splitting of names, binary and ASCII headers, time stamps, and the chained byte mixing behind
 * the check block and the password. Number text is held against the C library's own output and
 * parsing against reference readers kept here, compared bit for bit. Most of the other helpers are
 * run in both directions, so that what one writes its partner must read back. The format settings
 * are shared by the whole program; the last test replaces them and has to put them back.
 */
#include "sdk/io/ZVyxFormat.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

using namespace vyxplugins_200602;
using namespace vyxplugins_200602::ZVyxFormat;

namespace
{
// The text is built from the returned length, so the check does not depend on a terminating zero
// in the buffer.
std::string Float(float v)
{
    char t[kNumberTextSize];
    return std::string(t, size_t(FormatFloat(t, v)));
}
std::string Double(double v)
{
    char t[kNumberTextSize];
    return std::string(t, size_t(FormatDouble(t, v)));
}
// A negative length means the name cannot be written. It becomes a marker text here so that a
// refusal stays distinct from the empty name, which is accepted and gives an empty string.
std::string Quote(const std::string& name)
{
    char t[600];
    int n = QuoteAsciiName(name.data(), name.size(), t);
    return n < 0 ? std::string("<refused>") : std::string(t, size_t(n));
}
} // namespace

// Float text never takes an exponent in these cases: 1e-7f is too small for the decimals kept and
// comes out as "0", not as "1e-07".
TEST(ZVyxFormat, FloatTextDropsTrailingZerosAndPoint)
{
    struct Case
    {
        float value;
        const char* text;
    } cases[] = {{0.25f, "0.25"}, {-3.0f, "-3"}, {100.0f, "100"}, {1.5f, "1.5"},
                 {2.0f, "2"},     {0.0f, "0"},   {1e-7f, "0"},    {123456.5f, "123456.5"}};
    for (const Case& c : cases)
        EXPECT_EQ(Float(c.value), c.text) << c.value;
}

// Fifteen significant digits are kept, so 123456789012345678 is rounded after ...345 by the
// following 678 and ends in 346. The exponent form starts at 1e15 upwards and below 1e-4, which is
// why 1e-5 has one.
TEST(ZVyxFormat, DoubleTextIsPercentPoint15g)
{
    struct Case
    {
        double value;
        const char* text;
    } cases[] = {{-3.0, "-3"},
                 {0.25, "0.25"},
                 {1e20, "1e+20"},
                 {0.1, "0.1"},
                 {1.0 / 3.0, "0.333333333333333"},
                 {123456789012345678.0, "1.23456789012346e+17"},
                 {1e-5, "1e-05"}};
    for (const Case& c : cases)
        EXPECT_EQ(Double(c.value), c.text);
}

TEST(ZVyxFormat, DoubleTextEqualsPercentPoint15gForAMillionRandomDoubles)
{
    // Raw bit patterns (every exponent, subnormals, infinities, NaNs), short decimals, whole
    // numbers and neighbours of powers of ten: the text must be "%.15g"'s, byte for byte.
    std::mt19937_64 random(20061228);
    char expect[64];
    int mismatches = 0;
    // Stops after ten mismatches so that a broken formatter does not flood the log.
    for (int i = 0; i < 1000000 && mismatches < 10; ++i)
    {
        double v;
        const uint64_t bits = random();
        switch (i % 4)
        {
        case 0:
            std::memcpy(&v, &bits, 8);
            break;
        case 1:
            // The remainder gives a whole number from -1000000 to 1000000, and the top four bits
            // give a divisor from 1 to 1e15. For example 234567 with top bits 3 becomes 234.567.
            v = double(int64_t(bits % 2000001) - 1000000) / std::pow(10.0, double(bits >> 60));
            break;
        case 2:
            // The upper 53 bits, shifted to be centred on zero, fit a double exactly. The scale
            // runs from 2^-40 to 2^23, so both fractions and large whole numbers come up.
            v = double(int64_t(bits >> 11) - (int64_t(1) << 52)) * std::ldexp(1.0, int((bits & 63)) - 40);
            break;
        default:
            // Takes the double right beside a power of ten from 1e-20 to 1e19. Bit 64 picks the
            // side and bit 128 the sign, where a wrong guess of the decimal exponent would show.
            v = std::nextafter(std::pow(10.0, double(int(bits % 40) - 20)), (bits & 64) ? 0.0 : HUGE_VAL);
            if (bits & 128) v = -v;
            break;
        }
        std::snprintf(expect, sizeof expect, "%.15g", v);
        if (Double(v) != expect)
        {
            ++mismatches;
            ADD_FAILURE() << expect << " written as " << Double(v);
        }
    }
    // Fixed values on both sides of the switch to exponent form: 1e14 and 1e-4 are still plain,
    // 1e15 and 1e-5 are not. Negative zero must keep its sign and print "-0".
    for (double v : {0.0, -0.0, 1e15, 1e14, 123456789012345.0, 1e-4, 1e-5, 0.1, 1e308, 5e-324, HUGE_VAL})
        EXPECT_EQ(Double(v), [&] { std::snprintf(expect, sizeof expect, "%.15g", v); return std::string(expect); }());
}

TEST(ZVyxFormat, DoubleTextEqualsPercentPoint15gAtHalvesCarriesAndDecimalSteps)
{
    // Exact halves of the 15th digit (odd multiples of 2^-15 in [1, 10) have 16 digits ending
    // in 5), values that round up to the next power of ten, both sides of every printed
    // exponent limit, and the decimal steps a scene is full of.
    std::vector<double> values;
    // The first value, 32769 / 32768, is 1.000030517578125, exactly midway between two 15-digit
    // texts, so only the tie rule decides the last digit. The upper bound is 10 * 32768, which
    // keeps one digit before the point.
    for (int odd = 32769; odd < 327680; odd += 2)
        values.push_back(odd / 32768.0);
    // The range covers the steps at 1e-5, 1e-4, 1e14 and 1e15, where the text changes between
    // plain and exponent form.
    for (int e = -6; e <= 16; ++e)
    {
        const double p = std::pow(10.0, e);
        double below = p, above = p;
        for (int step = 0; step < 40; ++step)
        {
            below = std::nextafter(below, 0.0);
            above = std::nextafter(above, HUGE_VAL);
            values.push_back(below);
            values.push_back(above);
        }
        // With p = 1 this is just above 0.9999999999999995 and carries up to "1", while the next
        // value is just below it and stays at fifteen nines.
        values.push_back(p * (1.0 - 4e-16));
        values.push_back(p * (1.0 - 6e-16));
        values.push_back(p * 0.999999999999999);
        values.push_back(p * 0.9999999999999995);
    }
    for (int i = 0; i < 200000; ++i)
    {
        values.push_back(i * 0.001 - 17.25);
        values.push_back(i * 0.1);
        values.push_back(-i / 7.0);
        values.push_back(i * 1e-9);
    }
    char expect[64];
    int mismatches = 0;
    for (double v : values)
    {
        std::snprintf(expect, sizeof expect, "%.15g", v);
        // The count goes up for each mismatch, but only the first nine are reported; the check
        // after the loop still fails for the full number.
        if (Double(v) != expect && ++mismatches < 10) ADD_FAILURE() << expect << " written as " << Double(v);
    }
    EXPECT_EQ(mismatches, 0);
}

TEST(ZVyxFormat, NumberParsingIsLocaleFreeAndBounded)
{
    // Parsing skips the leading blank and stops at the first character that is no digit, within
    // the given length.
    EXPECT_EQ(ParseInt(" -42x", 5), -42);
    EXPECT_EQ(ParseInt("+7", 2), 7);
    // A value too large for the type is held at its limit instead of wrapping around.
    EXPECT_EQ(ParseInt("99999999999", 11), INT32_MAX);
    EXPECT_EQ(ParseInt64("-9223372036854775808", 20), INT64_MIN);
    EXPECT_EQ(ParseInt64("123456789012", 12), 123456789012LL);
    EXPECT_DOUBLE_EQ(ParseDouble("0.25", 4), 0.25);
    EXPECT_DOUBLE_EQ(ParseDouble("+1e3", 4), 1000.0);
    EXPECT_EQ(ParseDouble("abc", 3), 0.0);
    // Out of range is not an error: too small gives zero and too large gives infinity, while text
    // that is no number gives zero.
    EXPECT_EQ(ParseDouble("1e-999", 6), 0.0);
    EXPECT_TRUE(std::isinf(ParseDouble("1e999", 5)));
    // The ASCII readers flush tiny values.
    EXPECT_EQ(FlushTinyDouble(1e-320), 0.0);
    // 1e-300 is still a normal double and is kept. For floats the limit lies far higher, so 1e-40
    // is flushed although a double holds it easily.
    EXPECT_EQ(FlushTinyDouble(1e-300), 1e-300);
    EXPECT_EQ(FlushTinyFloat(1e-40), 0.0f);
    EXPECT_EQ(FlushTinyFloat(1e-30), 1e-30f);
}

namespace
{
// The readers as defined before their fast paths: from_chars after blanks and a '+', and the
// flushes by the binary exponent.
double ReferenceParseDouble(const char* text, size_t length)
{
    const char* p = text;
    const char* end = text + length;
    // from_chars skips neither blanks nor a plus sign, so both are stepped over by hand.
    while (p < end && (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\v' || *p == '\f'))
        ++p;
    // Just one plus is dropped: "+-5" then reads as -5, while "++5" leaves a plus that from_chars
    // rejects, giving 0.
    if (p < end && *p == '+') ++p;
    double v = 0.0;
    auto r = std::from_chars(p, end, v, std::chars_format::general);
    // from_chars reports overflow and underflow with the same code and leaves v untouched, so the
    // text itself has to tell which it was.
    if (r.ec == std::errc::result_out_of_range)
    {
        const bool negative = *p == '-';
        const char* e = p;
        while (e < r.ptr && *e != 'e' && *e != 'E')
            ++e;
        // A minus after the exponent letter means too small: "-1e-999" gives -0.0, whereas "1e999"
        // falls through to infinity.
        if (e + 1 < r.ptr && e[1] == '-') return negative ? -0.0 : 0.0;
        return negative ? -HUGE_VAL : HUGE_VAL;
    }
    return r.ec == std::errc() ? v : 0.0;
}
double ReferenceFlushTinyDouble(double value)
{
    // A flushed value keeps its sign, as a binary file keeps it.
    if (value == 0.0 || std::isnan(value) || std::isinf(value)) return value;
    // The limit is 2^-1021, one step above the smallest normal exponent. So 2^-1022 is flushed
    // although it is normal, and 2^-1021 itself is kept.
    return std::logb(value) < -1021.0 ? std::copysign(0.0, value) : value;
}
float ReferenceFlushTinyFloat(double value)
{
    // Zero is handled first because logb of zero is minus infinity and would not separate it from
    // a tiny value; the sign is kept.
    if (value == 0.0) return std::copysign(0.0f, float(value));
    if (std::isnan(value) || std::isinf(value)) return static_cast<float>(value);
    // Tested on the double, before rounding to float: 2^-126, the smallest normal float, is
    // flushed and 2^-125 is kept.
    if (std::logb(value) < -125.0) return std::copysign(0.0f, float(value));
    // The constant is the largest finite float. A double slightly above it would be rounded back
    // down by the cast, so it is turned into infinity here.
    if (std::fabs(value) > 3.4028234663852886e38) return value < 0 ? -HUGE_VALF : HUGE_VALF;
    return static_cast<float>(value);
}
// Comparing bits tells -0.0 from 0.0 and lets equal NaNs match, neither of which == does. A float
// fills four bytes and the rest stay zero.
template <class T> uint64_t Bits(T v)
{
    uint64_t b = 0;
    std::memcpy(&b, &v, sizeof v);
    return b;
}
} // namespace

// Value texts read to the same bits as before the short-decimal path: written numbers, random
// digit strings with blanks, signs and tails, and the edges of both paths; then the flushes.
TEST(ZVyxFormat, ParseDoubleAndFlushesGiveTheBitsTheyGaveBefore)
{
    // Includes malformed signs and exponents, hexadecimal text, 2^53 + 1, which no double holds,
    // and 1e22 and 1e23, the last power of ten a double holds exactly and the first it does not.
    std::vector<std::string> texts = {"", " ", "+", "-", "+-5", "-+5", "--5", "++5", " \t+.5", "5.", ".", "-0",
                                      "+0.0e5", "0x1p3", "1e", "1e+", "1e-x", "1e999", "-1e-999", "inf", "-nan",
                                      "9007199254740993", "9007199254740992e22", "1e22", "1e23", "1e-22",
                                      "4.9406564584124654e-324", "2.2250738585072011e-308", "1.7976931348623157e308",
                                      "3.4028235677973366e38", "1.1754943508222875e-38", "123abc", "12,5"};
    std::mt19937_64 random(42);
    char buffer[64];
    for (int i = 0; i < 300000; ++i)
    {
        std::string t;
        if (i % 2 == 0)
        {
            double d;
            const uint64_t bits = random();
            std::memcpy(&d, &bits, 8);
            // Raw bit patterns are printed only when i is a multiple of 8. The other even rounds
            // print decimals between -1000 and 1000, in either format.
            std::snprintf(buffer, sizeof buffer, i % 4 == 0 ? "%.15g" : "%.9e", i % 8 == 0 ? d : double(int64_t(bits % 20000001) - 10000000) * 1e-4);
            t = buffer;
        }
        else
        {
            const char* heads[] = {"", " ", "+", "-", "+-", "\t"};
            t = heads[random() % 6];
            // Up to 17 digits before the point and 7 after it go past the 2^53 that a double can
            // count exactly.
            for (int n = int(random() % 18); n > 0; --n)
                t += char('0' + random() % 10);
            if (random() % 2) t += '.';
            for (int n = int(random() % 8); n > 0; --n)
                t += char('0' + random() % 10);
            // Exponents up to 399 in both directions reach beyond the range of a double, so the
            // overflow and underflow branches are exercised too.
            if (random() % 3 == 0) t += std::string("e") + "+-"[random() % 2] + std::to_string(random() % 400);
            // A lone "e" has no digits after it and must be left unread rather than spoil the
            // number before it.
            const char* tails[] = {"", "x", ",", "e", "."};
            t += tails[random() % 5];
        }
        texts.push_back(t);
    }
    for (const std::string& t : texts)
    {
        const double got = ParseDouble(t.data(), t.size());
        const double expected = ReferenceParseDouble(t.data(), t.size());
        // Asserts rather than expects, so the run ends at the first of some 300000 texts that
        // differs.
        ASSERT_EQ(Bits(got), Bits(expected)) << '"' << t << '"';
        ASSERT_EQ(Bits(FlushTinyDouble(got)), Bits(ReferenceFlushTinyDouble(expected))) << t;
        ASSERT_EQ(Bits(FlushTinyFloat(got)), Bits(ReferenceFlushTinyFloat(expected))) << t;
    }
    // Around each flush limit and the float range, in both signs.
    for (double edge : {0x1p-1021, 0x1p-125, 3.4028234663852886e38, 0x1p-1074, 0.0, HUGE_VAL, double(NAN)})
        for (double v : {edge, std::nextafter(edge, 0.0), std::nextafter(edge, HUGE_VAL), -edge,
                         -std::nextafter(edge, 0.0), -std::nextafter(edge, HUGE_VAL)})
        {
            // At 2^-1021 the edge itself must survive, while its neighbour towards zero becomes a
            // zero of the same sign.
            EXPECT_EQ(Bits(FlushTinyDouble(v)), Bits(ReferenceFlushTinyDouble(v))) << v;
            EXPECT_EQ(Bits(FlushTinyFloat(v)), Bits(ReferenceFlushTinyFloat(v))) << v;
        }
}

TEST(ZVyxFormat, AsciiNameQuoting)
{
    EXPECT_EQ(Quote("Vertices"), "Vertices");
    EXPECT_EQ(Quote("Take 001"), "\"Take 001\"");
    EXPECT_EQ(Quote("Model::Cube"), "\"Model::Cube\"");
    EXPECT_EQ(Quote("a,b"), "\"a,b\"");
    EXPECT_EQ(Quote("a@b"), "\"a@b\"");
    // A quote already at one end is not doubled: the result has exactly one pair.
    EXPECT_EQ(Quote("\"open"), "\"open\"");
    EXPECT_EQ(Quote("close\""), "\"close\"");
    EXPECT_EQ(Quote("\"both\""), "\"both\"");
    EXPECT_EQ(Quote(""), "");
    // A line break or a quote inside the name cannot be written, and a lone quote leaves no name
    // at all.
    EXPECT_EQ(Quote("a\nb"), "<refused>");
    EXPECT_EQ(Quote("a\"b"), "<refused>");
    EXPECT_EQ(Quote("\""), "<refused>");
}

TEST(ZVyxFormat, StoredNameDropsSurroundingQuotes)
{
    const char* start;
    // Ten characters less the two quotes leave eight, and start is moved to the first one inside.
    EXPECT_EQ(StoredNameLength("\"Take 001\"", 10, &start), 8);
    EXPECT_EQ(std::string(start, 8), "Take 001");
    EXPECT_EQ(StoredNameLength("Model", 5, &start), 5);
    EXPECT_EQ(StoredNameLength("\"", 1, &start), -1);
    // A stored name holds at most 255 bytes; one more is refused, not cut short.
    std::string longName(256, 'x');
    EXPECT_EQ(StoredNameLength(longName.data(), 256, &start), -1);
    EXPECT_EQ(StoredNameLength(longName.data(), 255, &start), 255);
}

TEST(ZVyxFormat, SplitAndJoinNames)
{
    struct Case
    {
        const char* text;
        // Built with an explicit length, since the stored form contains a zero byte. The two
        // colons become the bytes 0 and 1 and the halves change places, so "Model::Cube" keeps its
        // 11 bytes.
        std::string stored;
    } cases[] = {{"Model::Cube", std::string("Cube\0\1Model", 11)},
                 {"A::B::C", std::string("B::C\0\1A", 7)},
                 {"plain", "plain"},
                 {"::x", std::string("x\0\1", 3)},
                 // Single colons are skipped; only the first pair splits.
                 {"a:b", "a:b"},
                 {"x:", "x:"},
                 {":a::b", std::string("b\0\1:a", 5)},
                 {"a:::b", std::string(":b\0\1a", 5)}};
    for (const Case& c : cases)
    {
        size_t n = std::strlen(c.text);
        // Splitting never changes the length, so n bytes are enough. The '?' filling makes a byte
        // that was left unwritten show up in the comparison.
        std::string out(n, '?');
        SplitName(c.text, n, out.data());
        EXPECT_EQ(out, c.stored) << c.text;
        std::string back(n, '?');
        JoinName(reinterpret_cast<const uint8_t*>(out.data()), n, back.data());
        EXPECT_EQ(back, c.text);
    }
}

TEST(ZVyxFormat, BinaryHeaderBytes)
{
    uint8_t h[27];
    WriteBinaryHeader(h, 6000);
    const uint8_t expected[27] = {'V', 'e', 'l', 't', 'r', 'i', 'x',  ' ',  'V',  'Y',  'X',  ' ',  'B', 'i',
                                  'n', 'a', 'r', 'y', ' ', ' ', 0x00, 0x1A, 0x00, 0x70, 0x17, 0x00, 0x00};
    EXPECT_EQ(0, std::memcmp(h, expected, 27));
    WriteBinaryHeader(h, 5800);
    // A request for 5800 is stored as 3000, so the version read back need not be the one asked
    // for.
    EXPECT_EQ(Load32(h + 23, false), 3000u);
    bool swap;
    int version;
    ASSERT_TRUE(ReadBinaryHeader(h, &swap, &version));
    EXPECT_FALSE(swap);
    EXPECT_EQ(version, 3000);
    // Big-endian header, magic in another case.
    uint8_t be[27];
    std::memcpy(be, "VELTRIX vyx binary  ", 20);
    be[20] = 0;
    // Byte 22 gives the byte order: with 1 the version is stored high byte first, and the reader
    // reports that values need swapping.
    be[21] = 0x1A;
    be[22] = 1;
    Store32(be + 23, 6000, true);
    ASSERT_TRUE(ReadBinaryHeader(be, &swap, &version));
    EXPECT_TRUE(swap);
    EXPECT_EQ(version, 6000);
    // The zero after the 20 characters of magic is part of the check, so changing that one byte
    // refuses the header.
    be[20] = 'x';
    EXPECT_FALSE(ReadBinaryHeader(be, &swap, &version));
}

TEST(ZVyxFormat, AsciiHeaderLineVersions)
{
    struct Case
    {
        const char* line;
        bool ok;
        // For VYX lines this is major * 1000 + minor * 100 + the last number: 6.1.23 gives 6123.
        // Several Reelcan lines do not follow that sum, such as 4.5 giving 4050 and 4.1 giving
        // 4001.
        int version;
    } cases[] = {
        {"; VYX 6.0.0 project file\n", true, 6000}, {";VYX 6.0.0 project file", true, 6000},
        {"; VYX 5.8.0 project file", true, 5800},   {"; Reelcan 4.5 project file", true, 4050},
        {"; Reelcan 1.5 project file", true, 1000}, {"; Reelcan 2.7 project file", true, 2001},
        {"; Reelcan 3.0 project file", true, 3000}, {"; Reelcan 4.0 project file", true, 4000},
        {"; Reelcan 4.1 project file", true, 4001}, {"; Reelcan 2.5 project file", true, 2500},
        {"; VYX 6.5 PROJECT FILE", true, 6500},     {"; VYX 6.1.23 project file", true, 6123},
        {"; VYX 6,0,0 project file", false, 0},     {"# VYX 6.0.0 project file", false, 0},
        {"; VYX 6.0.0 scene file", false, 0},       {"Veltrix", false, 0},
    };
    for (const Case& c : cases)
    {
        int version = 0;
        EXPECT_EQ(ParseAsciiHeaderLine(c.line, &version), c.ok) << c.line;
        if (c.ok)
        {
            EXPECT_EQ(version, c.version) << c.line;
        }
    }
}

TEST(ZVyxFormat, BannerStartsWithItsHeaderLine)
{
    char banner[512];
    int n = FormatAsciiBanner(banner, sizeof banner, 6000);
    ASSERT_GT(n, 0);
    EXPECT_EQ(std::string(banner, 25), "; VYX 6.0.0 project file\n");
    int version = 0;
    // The whole banner is passed, so the parser has to accept a header line with more text after
    // it.
    EXPECT_TRUE(ParseAsciiHeaderLine(banner, &version));
    EXPECT_EQ(version, 6000);
}

TEST(ZVyxFormat, SplitFileVersion)
{
    int a, b, c;
    SplitFileVersion(6000, &a, &b, &c);
    EXPECT_EQ(a * 100 + b * 10 + c, 600);
    SplitFileVersion(5800, &a, &b, &c);
    EXPECT_EQ(a, 5);
    EXPECT_EQ(b, 8);
    EXPECT_EQ(c, 0);
    // The last two digits form one number: 7023 is 7, 0 and 23.
    SplitFileVersion(7023, &a, &b, &c);
    EXPECT_EQ(a, 7);
    EXPECT_EQ(b, 0);
    EXPECT_EQ(c, 23);
}

TEST(ZVyxFormat, MixingIsInvertedByUnmixing)
{
    uint8_t in[16], with[16], mixed[16], back[16];
    for (int i = 0; i < 16; ++i)
    {
        in[i] = uint8_t(i * 17 + 3);
        with[i] = uint8_t(255 - i * 5);
    }
    Mix(in, with, mixed);
    // out[i] = in[i] ^ with[i] ^ out[i - 1], starting from the start byte.
    uint8_t prev = ZVyxGetFormatSettings().mMixStartByte;
    // The chain runs over the mixed bytes, not the input, so each one depends on those before it.
    // Unmixing works because the previous mixed byte is at hand.
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_EQ(mixed[i], uint8_t(in[i] ^ with[i] ^ prev));
        prev = mixed[i];
    }
    Unmix(mixed, with, back);
    EXPECT_EQ(0, std::memcmp(in, back, 16));
}

TEST(ZVyxFormat, CheckBlockTiesToTimeStamp)
{
    // The order is year, month, day, hour, minute, second, millisecond.
    int stamp[7] = {2026, 12, 14, 13, 5, 28, 456};
    uint8_t id[16], check[16];
    MakeFileId(stamp, id);
    MakeCheckBlock(stamp, check);
    EXPECT_TRUE(VerifyCheckBlock(id, stamp, check));
    // Only the second differs, which is enough for the id and check block to no longer match the
    // stamp.
    int altered[7] = {2026, 12, 14, 13, 5, 29, 456};
    EXPECT_FALSE(VerifyCheckBlock(id, altered, check));
    check[15] ^= 1;
    EXPECT_FALSE(VerifyCheckBlock(id, stamp, check));
    char text[16];
    FormatTimeText(stamp, text);
    // Sixteen characters without a terminating zero; of the 456 milliseconds only the last two
    // digits, 56, are kept.
    EXPECT_EQ(std::string(text, 16), "2026121413052856");
}

TEST(ZVyxFormat, CreationTimeTextRoundTrip)
{
    int stamp[7] = {2006, 2, 28, 9, 7, 5, 3};
    char text[96];
    int n = FormatCreationTime(stamp, text);
    EXPECT_EQ(std::string(text, size_t(n)), "2006-02-28 09:07:05:003");
    int back[7];
    ASSERT_TRUE(ParseCreationTime(text, size_t(n), back));
    // All seven numbers must return, so the milliseconds padded to "003" have to read back as 3.
    EXPECT_EQ(0, std::memcmp(stamp, back, sizeof stamp));
}

TEST(ZVyxFormat, PasswordScramblerRoundTripsBytes)
{
    const uint8_t pw[] = {'a', 'B', 'c', 0xA7, 'e', 'f', 'g'};
    uint8_t s[7], back[7];
    ScramblePassword(pw, 7, s);
    EXPECT_EQ(s[0], uint8_t('a' ^ ZVyxGetFormatSettings().mPasswordByte));
    // From the first byte on the result is chained: the second byte takes in the scrambled first
    // one and the key byte at its own position.
    EXPECT_EQ(s[1], uint8_t(s[0] ^ 'B' ^ ZVyxGetFormatSettings().mPasswordKey[1]));
    DescramblePassword(s, 7, back);
    EXPECT_EQ(0, std::memcmp(pw, back, 7));
}

TEST(ZVyxFormat, SettingsCanBeReplacedAndReset)
{
    ZVyxFormatSettings s = ZVyxGetFormatSettings();
    s.mMixStartByte = 0x11;
    // Eleven characters and the terminating zero make 12 bytes. The line break must come back as a
    // blank once the settings are stored.
    std::memcpy(s.mBannerLine, " line\nbreak", 12);
    ZVyxSetFormatSettings(s);
    EXPECT_EQ(ZVyxGetFormatSettings().mMixStartByte, 0x11);
    EXPECT_STREQ(ZVyxGetFormatSettings().mBannerLine, " line break");
    // Needed as well as tested: without the reset, code run later in the same process would mix
    // with 0x11.
    ZVyxResetFormatSettings();
    EXPECT_EQ(ZVyxGetFormatSettings().mMixStartByte, 0x5A);
}
