/*
 * Checks the UTF-8 decoder and encoder at the limits of each sequence length. Decoded walks
 * through a text with DecodeUtf8 and writes down what it finds, so that one string comparison
 * covers the code points, their lengths and the place of a refusal. The second test encodes single
 * code points with AppendUtf8 and decodes them again.
 */
#include "sdk/base/ZUtf8.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>

using namespace vyxplugins_200602_ZBaselib;

namespace
{
// The characters of a text and the length of each, or "refused at <byte>" where a sequence is
// no UTF-8 character.
std::string Decoded(const char* text)
{
    std::string out;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p;)
    {
        uint32_t c = 0;
        const int length = DecodeUtf8(p, c);
        // Length 0 means a refused sequence. Stopping here is also what ends the loop, since p
        // would not move on. The number is the byte offset where the bad sequence starts.
        if (length == 0)
            return out + "refused at " + std::to_string(p - reinterpret_cast<const unsigned char*>(text));
        char hex[16];
        // Pads to at least four digits, and the longest result, "U+10FFFF/4 ", takes 11
        // characters, which fits the buffer.
        std::snprintf(hex, sizeof hex, "U+%04X/%d ", static_cast<unsigned>(c), length);
        out += hex;
        p += length;
    }
    return out;
}

TEST(Utf8, TheSmallestAndLargestOfEachLengthAndTheRefusedSequences)
{
    struct Case
    {
        const char* name;
        // One literal is split before its "a" because a hex escape takes in all hex digits that
        // follow, and "\xA0a" would be read as a single escape.
        const char* text;
        const char* decoded;
    } const cases[] = {
        {"the smallest of two, three and four bytes", "\xC2\x80\xE0\xA0\x80\xF0\x90\x80\x80",
         "U+0080/2 U+0800/3 U+10000/4 "},
        {"the largest of one to four bytes", "\x7F\xDF\xBF\xEF\xBF\xBF\xF4\x8F\xBF\xBF",
         "U+007F/1 U+07FF/2 U+FFFF/3 U+10FFFF/4 "},
        {"around the surrogates", "\xED\x9F\xBF\xEE\x80\x80", "U+D7FF/3 U+E000/3 "},
        {"the last surrogate", "a\xED\xBF\xBF", "U+0061/1 refused at 1"},
        {"the first surrogate", "\xED\xA0\x80", "refused at 0"},
        {"overlong of two bytes", "\xC1\xBF", "refused at 0"},
        {"overlong of three bytes", "\xE0\x9F\xBF", "refused at 0"},
        {"overlong of four bytes", "\xF0\x8F\xBF\xBF", "refused at 0"},
        {"past U+10FFFF", "\xF4\x90\x80\x80", "refused at 0"},
        {"a continuation byte alone", "\x80", "refused at 0"},
        {"five bytes", "\xF8\x88\x80\x80\x80", "refused at 0"},
        {"cut short by the end", "ok\xE0\xA0", "U+006F/1 U+006B/1 refused at 2"},
        {"cut short by another character", "\xE0\xA0" "a", "refused at 0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Decoded(c.text), c.decoded) << c.name;
}

TEST(Utf8, EncodingReadsBackForEveryLength)
{
    // The values sit on both sides of each change of length and of the surrogate gap between
    // 0xD7FF and 0xE000.
    for (const uint32_t c : {0x41u, 0x80u, 0x7FFu, 0x800u, 0xD7FFu, 0xE000u, 0xFFFFu, 0x10000u, 0x1F600u, 0x10FFFFu})
    {
        std::string text;
        AppendUtf8(text, c);
        uint32_t back = 0;
        EXPECT_EQ(DecodeUtf8(reinterpret_cast<const unsigned char*>(text.c_str()), back), static_cast<int>(text.size()))
            << std::hex << c;
        EXPECT_EQ(back, c);
        EXPECT_EQ(text.size(), c < 0x80 ? 1u : c < 0x800 ? 2u : c < 0x10000 ? 3u : 4u) << std::hex << c;
    }
}
} // namespace
