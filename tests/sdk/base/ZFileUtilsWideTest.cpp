// The wide-text path helpers: conversions, token helpers and the wide normaliser.
#include "sdk/base/ZFileUtils.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <string>

using namespace vyxplugins_200602_ZBaselib;

TEST(ZFileUtilsWide, NormalizesAsTheNarrowForm)
{
    // A path with a drive or a share comes out with backslashes and other paths with forward
    // slashes, whatever the source used. In the first case "." goes, ".." removes "b" and the
    // trailing slash is dropped. In the second, one ".." cancels "a" and the other stays, because
    // a relative path has no root to stop at.
    struct Case
    {
        const wchar_t* source;
        const wchar_t* expected;
        bool ok;
    } cases[] = {
        {L"C:/a/./b/../c/", L"C:\\a\\c", true},
        {L"a\\..\\..\\b", L"../b", true},
        {L"\\\\srv\\share\\x\\..\\y", L"\\\\srv\\share\\y", true},
        {L"C:\\..\\x", L"", true}, // above its root: empty, as the narrow form
        {L"/tmp/./x/../Gr\u00fc\u00dfe/\u6728", L"/tmp/Gr\u00fc\u00dfe/\u6728", true},
        {L"/m\U0001F600/..", L"/", true},
    };
    for (const Case& c : cases)
    {
        // The buffer starts uninitialised in each pass, so the failing case passes only if the
        // call itself writes the empty text.
        wchar_t out[kWidePathChars];
        EXPECT_EQ(NormalizePathW(out, kWidePathChars, c.source), c.ok) << WideToUtf8(c.source).Buffer();
        EXPECT_STREQ(out, c.expected);
    }
    // In place, as the system's path buffers are used.
    wchar_t same[kWidePathChars] = L"a/b/../c";
    EXPECT_TRUE(NormalizePathW(same, kWidePathChars, same));
    EXPECT_STREQ(same, L"a/c");
}

TEST(ZFileUtilsWide, RefusesWhatDoesNotFitOrIsNotUnicode)
{
    wchar_t small[4] = L"xyz";
    // Four characters and the terminator need five places. The refusal also clears the "xyz" that
    // was there, so no stale path remains.
    EXPECT_FALSE(NormalizePathW(small, 4, L"abcd"));
    EXPECT_STREQ(small, L"");
    // A lone high surrogate is invalid whether wchar_t holds UTF-16 units or whole code points.
    const wchar_t surrogate[] = {L'a', static_cast<wchar_t>(0xD800), L'\0'};
    wchar_t out[8] = L"x";
    EXPECT_FALSE(NormalizePathW(out, 8, surrogate));
    EXPECT_FALSE(NormalizePathW(out, 8, nullptr));
    EXPECT_FALSE(NormalizePathW(nullptr, 8, L"a"));
    EXPECT_FALSE(WideToUtf8(surrogate).IsValid());
}

TEST(ZFileUtilsWide, Utf8Conversions)
{
    wchar_t out[8];
    EXPECT_TRUE(Utf8ToWide("\xC3\xBC\xE6\x9C\xA8\xF0\x9F\x98\x80", out, 8)); // ü 木 😀
    EXPECT_EQ(std::wstring(out), std::wstring(L"\u00fc\u6728\U0001F600"));
    EXPECT_STREQ(WideToUtf8(out).Buffer(), "\xC3\xBC\xE6\x9C\xA8\xF0\x9F\x98\x80");
    // The first two are overlong forms, the third encodes U+D800 and the fourth U+110000, one past
    // the last code point.
    for (const char* bad : {"\xC0\xAF", "\xE0\x80\x80", "\xED\xA0\x80", "\xF4\x90\x80\x80", "a\xC3", "\x80"})
    {
        out[0] = L'x';
        EXPECT_FALSE(Utf8ToWide(bad, out, 8)) << bad; // overlong, surrogate, beyond U+10FFFF, cut, stray
        EXPECT_EQ(out[0], L'\0');
    }
    EXPECT_FALSE(Utf8ToWide("abcd", out, 4)); // no room for the terminator
    EXPECT_TRUE(Utf8ToWide("abc", out, 4));
}

TEST(ZFileUtilsWide, TokensAndSets)
{
    EXPECT_TRUE(IsWideCharInSet(L'/', L"\\/"));
    EXPECT_FALSE(IsWideCharInSet(L'a', L"\\/"));
    EXPECT_FALSE(IsWideCharInSet(L'a', nullptr));
    // Runs of separators count as one and those at the ends add no empty token, which leaves "a",
    // "bc" and "d".
    EXPECT_EQ(CountWideTokens(L"//a\\bc//d/", L"\\/"), 3);
    EXPECT_EQ(CountWideTokens(L"", L"/"), 0);
    EXPECT_EQ(CountWideTokens(nullptr, L"/"), 0);
    EXPECT_EQ(CountWideTokens(L"abc", nullptr), 1);
    wchar_t token[4] = L"zzz";
    // Indexes start at zero. The false result is no sign of failure here, since the token is still
    // filled in.
    EXPECT_FALSE(GetWideToken(token, 4, 1, L"//a\\bc//d/", L"\\/"));
    EXPECT_STREQ(token, L"bc");
    GetWideToken(token, 4, 3, L"a/b", L"/"); // out of range: emptied
    EXPECT_STREQ(token, L"");
    GetWideToken(token, 3, 0, L"long/x", L"/"); // cut to the buffer
    EXPECT_STREQ(token, L"lo");
    GetWideToken(token, 4, -1, L"a", L"/");
    EXPECT_STREQ(token, L"");
}
