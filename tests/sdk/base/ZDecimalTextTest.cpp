// The short decimal reader against std::from_chars: the same bits and the same end, or no answer.
#include "sdk/base/ZDecimalText.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

using namespace vyxplugins_200602_ZBaselib;

namespace
{
// Checks one text; answers whether the fast reader took it.
bool SameAsFromChars(const std::string& text)
{
    const char* begin = text.data();
    const char* end = begin + text.size();
    double fast = 12345.0;
    const char* behind = ZReadShortDecimal(begin, end, fast);
    if (!behind)
    {
        EXPECT_EQ(fast, 12345.0) << text; // untouched
        return false;
    }
    double expected = 0.0;
    const auto r = std::from_chars(begin, end, expected, std::chars_format::general);
    EXPECT_EQ(int(r.ec), 0) << text;
    EXPECT_EQ(r.ptr, behind) << text;
    uint64_t a, b;
    std::memcpy(&a, &fast, 8);
    std::memcpy(&b, &expected, 8);
    EXPECT_EQ(a, b) << text;
    return true;
}

std::string Digits(std::mt19937_64& random, int n)
{
    std::string s;
    for (int i = 0; i < n; ++i)
        s += char('0' + random() % 10);
    return s;
}
} // namespace

TEST(ZDecimalText, EdgesGiveFromCharsBitsOrNoAnswer)
{
    // Taken: the limits of the exact mantissa and powers, signs, zeros, bare points, what ends a
    // number.
    for (const char* text :
         {"0", "-0", "0.0", "-0.0", "5.", ".5", "-.5", "9007199254740992", "-9007199254740992",
          "900719925474099.2", "9007199254740992e22", "9007199254740992e-22", "1e22", "1e-22", "1E+22",
          "1.5e-07", "-17.25", "17.25,", "3:", "1.2.3", "0x10", "12abc", "1e5x", "4e0", "4e-0000",
          "0.000000000000000001", "12345678901234e-22", "0e22", "10e22", "-0e-22", "1.e5", "2.5E3 ",
          "123456789012345.6", "0.1", "0.3", "2.225073858507201", "4.940656458412465"})
        EXPECT_TRUE(SameAsFromChars(text)) << text;
    // Left to from_chars: one more than 2^53, 20 digits, far powers, exponents without digits
    // or with five, no digits, words.
    for (const char* text : {"9007199254740993", "90071992547409.93", "12345678901234567890", "1e23", "1e-23",
                             "0.0000000000000000001", "2.2250738585072014", "1234567890123456789e-22", "1e", "1e+", "1e-", "1e+x", "1e00001", "", "-", ".", "-.", "e5", "inf",
                             "nan", "+1", "--1", " 1", "0.00000000000000000001"})
        EXPECT_FALSE(SameAsFromChars(text)) << text;
}

TEST(ZDecimalText, RandomTextsGiveFromCharsBits)
{
    std::mt19937_64 random(20261215);
    int taken = 0;
    const int kTexts = 600000;
    char buffer[64];
    const char* formats[] = {"%.15g", "%.17g", "%.6g", "%.3f", "%.9f", "%.2e", "%.14e", "%g"};
    for (int i = 0; i < kTexts; ++i)
    {
        std::string text;
        if (i % 2 == 0)
        {
            // Doubles as writers print them: random bits (no NaN or infinity) and decimal steps.
            double d;
            if (i % 4 == 0)
            {
                uint64_t bits = random();
                std::memcpy(&d, &bits, 8);
                if (d != d || d - d != 0.0) continue;
            }
            else
                d = double(int64_t(random() % 2000000001) - 1000000000) * 0.001;
            std::snprintf(buffer, sizeof buffer, formats[random() % 8], d);
            text = buffer;
        }
        else
        {
            // Digit strings of every shape around the limits, with what may follow a number.
            if (random() % 3 == 0) text += '-';
            text += Digits(random, int(random() % 12));
            if (random() % 2) text += '.' + Digits(random, int(random() % 12));
            if (random() % 3 == 0)
            {
                text += "eE"[random() % 2];
                const int sign = int(random() % 3);
                if (sign) text += "+-"[sign - 1];
                text += Digits(random, int(random() % 4));
            }
            const char* tails[] = {"", ",", ":", " ", "x", "e", ".", "-", "0"};
            text += tails[random() % 9];
        }
        taken += SameAsFromChars(text);
        if (testing::Test::HasFailure()) return;
    }
    // Most texts are of the short form: the test reaches the fast reader.
    EXPECT_GT(taken, kTexts / 3);
}
