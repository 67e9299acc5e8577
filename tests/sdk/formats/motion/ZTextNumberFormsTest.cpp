// The motion text layer reads short decimals with the shared short reader (ZReadShortDecimal).
// Against the general reading every number took when it had no fast path of its own (from_chars
// over the number's span, hexadecimal after "0x", strtod's overflow and underflow): the same bits
// and the same end for every form a motion file can hold, NUL-terminated and cut short by an end.
#include "sdk/formats/motion/ZTextFile.h"

#include "MotionTestUtil.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

using namespace vyxplugins_200602;

namespace
{
bool InText(const char* p, const char* end)
{
    return end ? p < end : *p != 0;
}
bool IsNumberChar(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '.' || c == '+' ||
           c == '-';
}

// The general reading, as the motion layer defines it for every number.
const char* GeneralReading(const char* p, const char* end, double& value)
{
    while (InText(p, end) && (*p == ' ' || (*p >= '\t' && *p <= '\r')))
        ++p;
    const bool negative = InText(p, end) && *p == '-';
    if (InText(p, end) && (*p == '-' || *p == '+')) ++p;
    if (!InText(p, end) || *p == '-' || *p == '+') return nullptr;
    const char* span = p;
    while (InText(span, end) && IsNumberChar(*span))
        ++span;
    double v = 0.0;
    std::from_chars_result r;
    if (span - p > 2 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X'))
    {
        r = std::from_chars(p + 2, span, v, std::chars_format::hex);
        if (r.ec == std::errc::invalid_argument) r = {p + 1, std::errc()}, v = 0.0;
    }
    else
    {
        r = std::from_chars(p, span, v, std::chars_format::general);
    }
    if (r.ec == std::errc::result_out_of_range)
    {
        const char* q = p;
        while (q < span && ((*q >= '0' && *q <= '9') || *q == '.'))
            ++q;
        if (q < span && (*q == 'e' || *q == 'E'))
        {
            const char* e = q + 1;
            const bool down = e < span && *e == '-';
            if (e < span && (*e == '+' || *e == '-')) ++e;
            while (e < span && *e >= '0' && *e <= '9')
                ++e;
            v = down ? 0.0 : HUGE_VAL;
            r = {e, std::errc()};
        }
        else
        {
            v = HUGE_VAL;
            r = {q, std::errc()};
        }
    }
    if (r.ec != std::errc()) return nullptr;
    value = negative ? -v : v;
    return r.ptr;
}

// One text, NUL-terminated and under every end from its start to its length.
void ExpectGeneralReading(const std::string& text)
{
    const char* begin = text.c_str();
    for (size_t cut = 0; cut <= text.size() + 1; ++cut)
    {
        const char* end = cut > text.size() ? nullptr : begin + cut;
        double want = -7.0, got = -7.0;
        const char* wantEnd = GeneralReading(begin, end, want);
        const char* gotEnd = ZParseDouble(begin, end, got);
        ASSERT_EQ(gotEnd, wantEnd) << "'" << text << "' cut " << cut;
        uint64_t a, b;
        std::memcpy(&a, &got, 8);
        std::memcpy(&b, &want, 8);
        ASSERT_EQ(a, b) << "'" << text << "' cut " << cut;
    }
}
} // namespace

TEST(ZTextNumberForms, EveryFormReadsAsTheGeneralReading)
{
    const char* const forms[] = {
        // signs and spaces
        "0", "-0", "+0", "+7", "-7", "--1", "+-1", "-+1", "- 1", "  \t-3.5", "\v2", "-", "+", "", " ",
        // points
        "5.", ".5", "-.5", ".", "-.", "0.0", "-0.0", "1.2.3", "00.5", "5..",
        // exponents
        "1e5", "1E5", "1e+5", "1e-5", "-1.5e-07", "1e", "1e+", "1e-", "1ex", "2.5E3 ", "1.e5", ".5e1", "4e0",
        "4e-0000", "4e00000", "1e22", "1e23", "1e-22", "1e-23", "9007199254740992e22", "9007199254740993e-22",
        "1e308", "1e309", "-1e309", "1e-400", "1e99999999999", "1e-99999999999", "0e99999", "1e5e5",
        // hexadecimal
        "0x10", "0X1f", "-0x10", "0x", "0xg", "0x.8", "0x1p4", "0x1P-2", "00x5", "1x5", "0.5x", "0x10.8",
        "0x1e", "0xFFFFFFFFFFFFFFFFFFFF",
        // long digit runs and the limits of the exact mantissa
        "123456789012345", "1234567890123456", "12345678901234567", "1234567890123456789",
        "12345678901234567890", "123456789012345678901234567890", "9007199254740992", "9007199254740993",
        "-9007199254740993.5", "0.0000000000000000001", "0.00000000000000000001", "000000000000000000000001",
        "900719925474099.2", "999999999999999.9", "18446744073709551615", "18446744073709551616",
        // what ends a number
        "17.25,", "3:", "12abc", "4.35,5", "-179.99 1", "1.5\t2", "1\n", "1\r\n", "7;", "8)", "9_",
        // words
        "inf", "-inf", "INF", "infinity", "-Infinity", "nan", "-nan", "NaN(123)", "in", "abc", "e5", "x"};
    for (const char* form : forms)
    {
        ExpectGeneralReading(form);
        if (::testing::Test::HasFatalFailure()) return;
    }
}

TEST(ZTextNumberForms, RandomTextsReadAsTheGeneralReading)
{
    // Texts built from the pieces numbers are made of, so that every mixture comes up.
    const char* const pieces[] = {"-", "+", ".", "e", "E", "x", "X", "0", "1", "9", "5", "00", "12345",
                                  "999999999", "e-", "e+", "22", "23", "308", " ", ",", "a", "f", "p"};
    std::mt19937_64 random(25);
    for (int i = 0; i < 200000; ++i)
    {
        std::string text;
        const int n = 1 + static_cast<int>(random() % 8);
        for (int k = 0; k < n; ++k)
            text += pieces[random() % (sizeof pieces / sizeof pieces[0])];
        ExpectGeneralReading(text);
        if (::testing::Test::HasFatalFailure()) return;
    }
}

// ReadDoubles is ReadDouble(v, 1.0) in a row: the same values, the same stop, the same cursor.
TEST(ZTextNumberForms, ReadDoublesReadsAsReadDoubleInARow)
{
    const std::string lines[] = {"1 2 3 4", "-0 0 -1.5 .5", "1e5 0x10 -inf 7", "1 2 x 4", "1 2", "1 --2 3 4",
                                 "9007199254740993 1e-400 3 4", "0x 5 6 7", "5.,6 7 8 9", "-.5 - 3 4"};
    for (const std::string& line : lines)
    {
        motiontest::TextSource a(line), b(line);
        ZTextFile one("TST", " \t\r\n", "", true, false), many("TST", " \t\r\n", "", true, false);
        ASSERT_TRUE(a.OpenIn(one));
        ASSERT_TRUE(b.OpenIn(many));
        double want[4] = {-7, -7, -7, -7}, got[4] = {-7, -7, -7, -7};
        bool wantOk = true;
        for (double& v : want)
            if (!(wantOk = one.ReadDouble(v, 1.0))) break;
        EXPECT_EQ(many.ReadDoubles(got, 4), wantOk) << line;
        EXPECT_EQ(std::memcmp(got, want, sizeof got), 0) << line;
        EXPECT_STREQ(many.GetCursor(), one.GetCursor()) << line;
    }
}
