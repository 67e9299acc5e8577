/*
 * Checks a string class with two ways of having no text: a valid empty string, and an invalid one
 * that null input, some out-of-range arguments or a failed allocation leave behind. The tests
 * build strings through constructors, operators and editing calls, then compare the text by length
 * and ask about validity separately, because an invalid string also reads as empty. The allocation
 * tests count or replace the library's memory hooks, which are static and so shared with whatever
 * runs next. Tables of cases carry the edge values, with a name or the text itself shown on
 * failure.
 */
#include "sdk/base/ZString.h"
#include "tests/support/CountingHooks.h"

#include <gtest/gtest.h>

#include <string>

using namespace vyxplugins_200602_ZBaselib;
using vyxtest::CountingHooks;

namespace
{
// Copies by the stored length, not up to the first zero byte, so "ab\0cd" with length 5 is
// compared in full. An invalid string comes out as "", so validity needs its own check.
std::string Text(const ZString& s)
{
    return std::string(s.Buffer(), static_cast<size_t>(s.GetLen()));
}
ZString Invalid()
{
    return ZString(static_cast<const char*>(nullptr));
}
} // namespace

TEST(ZString, DefaultIsValidAndEmpty)
{
    ZString s;
    EXPECT_EQ(s.GetLen(), 0);
    EXPECT_TRUE(s.IsEmpty());
    EXPECT_TRUE(s.IsValid());
    EXPECT_STREQ(s.Buffer(), "");
}

TEST(ZString, ShortTextsStayInlineLongOnesTakeOneExactBlock)
{
    // The two lengths sit on either side of the inline limit: 62 characters fit inside the object,
    // while 63 plus the terminator need a 64-byte block.
    const std::string t62(62, 'x'), t63(63, 'y');
    {
        CountingHooks hooks;
        {
            // The inner scope destroys the strings before the counters are read, so their frees
            // are part of the result.
            ZString a(t62.c_str());
            ZString b(a);
            ZString c;
            c = b;
            ZString d(static_cast<ZString&&>(c));
            EXPECT_EQ(Text(d), t62);
        }
        EXPECT_EQ(CountingHooks::Allocations(), 0);
        EXPECT_EQ(CountingHooks::sFrees, 0);
    }
    {
        CountingHooks hooks;
        {
            ZString a(t63.c_str());
            EXPECT_EQ(Text(a), t63);
        }
        EXPECT_EQ(CountingHooks::sMallocs, 1);
        EXPECT_EQ(CountingHooks::Allocations(), 1);
        EXPECT_EQ(CountingHooks::sSizes, std::vector<size_t>{64});
        EXPECT_EQ(CountingHooks::sFrees, 1);
    }
    {
        // A move hands the block over; a copy makes a block of its own.
        CountingHooks hooks;
        {
            ZString a(t63.c_str());
            ZString b(static_cast<ZString&&>(a));
            ZString c(b);
            EXPECT_EQ(Text(c), t63);
        }
        // Here a allocates, b takes over that block and c allocates its own. Two frees, not three,
        // show that the moved-from a owns nothing any more.
        EXPECT_EQ(CountingHooks::Allocations(), 2);
        EXPECT_EQ(CountingHooks::sFrees, 2);
    }
}

TEST(ZString, FailedAllocationLeavesTheInvalidString)
{
    // Only the malloc entry fails; the other three stay the hooks in force.
    static const ZAllocatorRecord failing{nullptr, [](size_t) -> void* { return nullptr; },
                                          ZMemoryHooks::mCalloc, ZMemoryHooks::mRealloc, ZMemoryHooks::mFree};
    // Has to be captured before the failing record is installed, or the restore below would put
    // the failing malloc back.
    ZAllocatorRecord old{nullptr, ZMemoryHooks::mMalloc, ZMemoryHooks::mCalloc, ZMemoryHooks::mRealloc,
                         ZMemoryHooks::mFree};
    ZInstallAllocator(&failing);
    ZString big(std::string(100, 'q').c_str());
    // "ok" fits inline and needs no block even now. The append makes 72 characters, over the limit
    // of 62, so it asks for a block and fails.
    ZString small("ok");
    small += std::string(70, 'z').c_str();
    ZInstallAllocator(&old);
    EXPECT_FALSE(big.IsValid());
    EXPECT_FALSE(small.IsValid());
    // A failed append does not keep the earlier "ok", yet Buffer still gives a readable empty
    // string instead of null.
    EXPECT_STREQ(small.Buffer(), "");
}

TEST(ZString, NullAndInvalidPropagate)
{
    ZString inv = Invalid();
    EXPECT_FALSE(inv.IsValid());
    EXPECT_EQ(inv.GetLen(), 0);
    EXPECT_TRUE(inv.IsEmpty());
    EXPECT_STREQ(inv.Buffer(), "");

    // Appending text, a character or a number does not revive an invalid string; assignment does,
    // as shown further down.
    ZString appended = Invalid();
    appended += "x";
    appended += 'y';
    appended += 3;
    EXPECT_FALSE(appended.IsValid());

    struct Case
    {
        const char* name;
        ZString value;
    };
    // Invalid results come from an invalid operand, a null pointer or an argument out of range.
    // Mid(4) starts beyond the three characters of "abc", whereas Mid(3) gives a valid empty
    // string. AppendN with count 0 makes its target invalid instead of leaving "abc" alone.
    const Case invalidResults[] = {
        {"copy", ZString(inv)},
        {"invalid + valid", inv + ZString("a")},
        {"valid + invalid", ZString("a") + inv},
        {"valid + null", ZString("a") + static_cast<const char*>(nullptr)},
        {"Mid(0,1)", inv.Mid(0, 1)},
        {"Mid(0)", inv.Mid(0)},
        {"Left(1)", inv.Left(1)},
        {"Right(1)", inv.Right(1)},
        {"Upper", inv.Upper()},
        {"Trim", inv.Trim(2)},
        {"Pad", inv.Pad(0, 3, '*')},
        {"Left(-1)", ZString("abc").Left(-1)},
        {"Mid past end", ZString("abc").Mid(4)},
        {"negative count", ZString("abc", -1)},
        {"null with count", ZString(nullptr, 2)},
        {"AppendN count 0", ZString("abc").AppendN("x", 0)},
    };
    for (const Case& c : invalidResults)
        EXPECT_FALSE(c.value.IsValid()) << c.name;

    // Assigning text makes an invalid string valid again; a null C string makes it invalid.
    ZString s = Invalid();
    s = "x";
    EXPECT_TRUE(s.IsValid());
    EXPECT_EQ(Text(s), "x");
    s = static_cast<const char*>(nullptr);
    EXPECT_FALSE(s.IsValid());
    ZString t("abc");
    // An invalid operand spoils a valid target, so one IsValid after a chain of appends reveals a
    // failure in the middle of it.
    t += inv;
    EXPECT_FALSE(t.IsValid());

    // The line-end conversions of an invalid string give the empty, valid text.
    EXPECT_TRUE(inv.CrLfToLf().IsValid());
    EXPECT_TRUE(inv.LfToCrLf().IsValid());
    EXPECT_TRUE((ZString() + ZString()).IsValid());
}

TEST(ZString, ConstructionForms)
{
    struct Case
    {
        ZString value;
        std::string text;
    };
    // Counts differ by form. The constructor copies exactly 5 bytes, zero byte included, while
    // Assign and AppendN take the count as an upper limit and stop at the terminator, so
    // AppendN("c", 5) adds one character. A fill count of 0 or -2 gives valid empty text, unlike a
    // negative count on a C string.
    const Case cases[] = {
        {ZString("hello"), "hello"},
        {ZString("ab\0cd", 5), std::string("ab\0cd", 5)},
        {ZString(-42), "-42"},
        {ZString(1.5f), "1.500000"},
        {ZString(-0.25), "-0.250000"},
        {ZString('*', 3), "***"},
        {ZString('*', 0), ""},
        {ZString('*', -2), ""},
        {ZString('q'), "q"},
        {ZString().Assign(3, "abcdef"), "abc"},
        {ZString().Assign(10, "ab"), "ab"},
        {ZString("ab").AppendN("cdef", 2), "abcd"},
        {ZString("ab").AppendN("c", 5), "abc"},
        {ZString("x") + ZString("y"), "xy"},
        {ZString("x") + "yz", "xyz"},
        {ZString("x") + 'c', "xc"},
        {ZString("n") + 12, "n12"},
        {ZString("f") + 0.5f, "f0.500000"},
    };
    for (const Case& c : cases)
    {
        EXPECT_TRUE(c.value.IsValid()) << c.text;
        EXPECT_EQ(Text(c.value), c.text);
    }
}

TEST(ZString, LargeNumberTextsAreNotCut)
{
    // "%f" of 1e300 is 308 digits before the point; the text is sized, never truncated.
    ZString s(1e300);
    ASSERT_TRUE(s.IsValid());
    // 301 digits, then seven characters for the point and six decimals: 308 in all.
    EXPECT_EQ(s.GetLen(), 301 + 7);
    EXPECT_EQ(Text(s).substr(0, 4), "1000");
    EXPECT_EQ(Text(s).substr(static_cast<size_t>(s.GetLen()) - 7), ".000000");
    ZString t("v=");
    t += -0x1p200; // 1.6e60: 61 digits
    // Two characters of "v=", a minus sign with 61 digits, and seven for the point and decimals
    // make 71, so this append also outgrows the inline space.
    EXPECT_EQ(t.GetLen(), 2 + 62 + 7);
}

TEST(ZString, AppendingInPlaceAndAcrossTheInlineLimit)
{
    ZString s;
    std::string expected;
    // The 63rd append crosses the inline limit, so the loop covers growth inside the object, the
    // move to a block and growth after it.
    for (int i = 0; i < 100; ++i)
    {
        s += static_cast<char>('a' + i % 26);
        expected += static_cast<char>('a' + i % 26);
    }
    EXPECT_EQ(Text(s), expected);
    // Appending a string's own text to itself.
    ZString self("abc");
    self += self;
    EXPECT_EQ(Text(self), "abcabc");
    ZString longSelf(std::string(70, 'k').c_str());
    // The argument points into the string's own block. Going from 70 to 140 characters needs more
    // room, so the old text must stay readable until it is copied.
    longSelf += longSelf.Buffer();
    EXPECT_EQ(Text(longSelf), std::string(140, 'k'));
}

TEST(ZString, IndexingOutsideTheTextIsPerString)
{
    ZString a("ab"), b("cd");
    EXPECT_EQ(a[1], 'b');
    a[0] = 'x';
    EXPECT_EQ(Text(a), "xb");
    // Index 2 is the length of "ab". The write goes to a scratch character and not to the
    // terminator, so GetAt(2) still reads 0 below.
    char& pastA = a[2];
    EXPECT_EQ(pastA, 0);
    pastA = 'Z';
    char& pastB = b[5];
    EXPECT_EQ(pastB, 0);
    // The two callers do not share one scratch character, and the text is untouched.
    EXPECT_EQ(pastA, 'Z');
    EXPECT_EQ(Text(a), "xb");
    EXPECT_EQ(a.GetAt(2), 0);
    // Must read 0 although 'Z' was stored through an earlier out-of-range reference.
    EXPECT_EQ(a[-1], 0);
    const ZString c("q");
    EXPECT_EQ(c[3], 0);
}

TEST(ZString, Searching)
{
    ZString abc("abcabc");
    EXPECT_EQ(abc.Find('b'), 1);
    EXPECT_EQ(abc.Find('b', 2), 4);
    EXPECT_EQ(abc.Find('z'), -1);
    // The terminator can be found too; its position is the length.
    EXPECT_EQ(abc.Find('\0'), 6);
    EXPECT_EQ(abc.Find("ca"), 2);
    EXPECT_EQ(abc.Find("bc", 2), 4);
    // A null pattern matches at 0, while a null set passed to FindOneOf finds nothing.
    EXPECT_EQ(abc.Find(static_cast<const char*>(nullptr)), 0);
    EXPECT_EQ(ZString("abc").Find("b", 10), -1);
    EXPECT_EQ(abc.FindOneOf("xc"), 2);
    EXPECT_EQ(abc.FindOneOf(nullptr), -1);
    EXPECT_EQ(abc.ReverseFind('a'), 3);
    EXPECT_EQ(abc.ReverseFind('z'), -1);
}

TEST(ZString, Tokens)
{
    struct Case
    {
        const char* text;
        const char* delimiters;
        std::vector<std::string> tokens;
    };
    // A run of delimiters separates once and leading ones are skipped, so "a,b;;c" has three
    // tokens and three blanks have none. With null or empty delimiters the whole text is one
    // token.
    const Case cases[] = {
        {" a  b ", " ", {"a", "b"}},
        {"a,b;;c", ",;", {"a", "b", "c"}},
        {"", " ", {}},
        {"   ", " ", {}},
        {"one", nullptr, {"one"}},
        {"x y", "", {"x y"}},
    };
    for (const Case& c : cases)
    {
        ZString s(c.text);
        ASSERT_EQ(s.GetTokenCount(c.delimiters), static_cast<int>(c.tokens.size())) << c.text;
        for (size_t i = 0; i < c.tokens.size(); ++i)
            EXPECT_EQ(Text(s.GetToken(static_cast<int>(i), c.delimiters)), c.tokens[i]) << c.text;
        ZString past = s.GetToken(static_cast<int>(c.tokens.size()), c.delimiters);
        EXPECT_TRUE(past.IsValid() && past.IsEmpty()) << c.text;
        EXPECT_TRUE(s.GetToken(-1, c.delimiters).IsEmpty());
    }
    EXPECT_EQ(Invalid().GetTokenCount(" "), 0);
}

TEST(ZString, Comparison)
{
    // A null argument compares like empty text: equal to an empty string and below "a".
    EXPECT_EQ(ZString().Compare(nullptr), 0);
    EXPECT_EQ(ZString("a").Compare(nullptr), 1);
    EXPECT_EQ(ZString("a").Compare("b"), -1);
    EXPECT_EQ(ZString("abc").Compare("ab"), 1);
    // Bytes compare unsigned: 0xE9 sorts after 'z'.
    EXPECT_EQ(ZString("\xE9").Compare("z"), 1);
    EXPECT_EQ(ZString("Model").CompareNoCase("model"), 0);
    // Upper-cased, 'A' sorts before 'B'; as raw bytes, 'a' (0x61) would sort after 'B' (0x42).
    EXPECT_EQ(ZString("a").CompareNoCase("B"), -1);
    EXPECT_EQ(ZString("_").CompareNoCase("a"), 1); // upper-cased: '_' (0x5F) above 'A'
    EXPECT_TRUE(ZString("x") == "x");
    EXPECT_TRUE(ZString("x") != ZString("y"));
    EXPECT_TRUE(ZString("a") < "b");
    EXPECT_TRUE(ZString("b") >= ZString("b"));
    // Equality cannot tell an invalid string from an empty one; that takes IsValid.
    EXPECT_TRUE(Invalid() == "");
}

TEST(ZString, SubStringsAndCopies)
{
    struct Case
    {
        const char* name;
        ZString value;
        const char* text;
    };
    const ZString abc("abc");
    // Trim takes 0 for the front, 1 for the back and 2 for both. Pad takes a side, a width and a
    // fill character: 0 adds on the right, 1 on the left, 2 on both with the odd one on the right,
    // so "ab" padded to 5 gets one in front and two behind. A width below the length cuts the
    // text, even for side 7, which adds no fill.
    const Case cases[] = {
        {"Mid(1,1)", abc.Mid(1, 1), "b"},
        {"Mid(1,10)", abc.Mid(1, 10), "bc"},
        {"Mid(3)", abc.Mid(3), ""},
        {"Mid(1)", abc.Mid(1), "bc"},
        {"Left(2)", abc.Left(2), "ab"},
        {"Left(9)", abc.Left(9), "abc"},
        {"Right(2)", abc.Right(2), "bc"},
        {"Right(10)", abc.Right(10), "abc"},
        {"Right(0)", abc.Right(0), ""},
        {"Upper", ZString("aB1").Upper(), "AB1"},
        {"Lower", ZString("aB1").Lower(), "ab1"},
        {"Reverse", ZString("abcd").Reverse(), "dcba"},
        {"Trim 0", ZString(" a ").Trim(0), " a"},
        {"Trim 1", ZString(" a ").Trim(1), "a "},
        {"Trim 2", ZString(" a ").Trim(2), "a"},
        {"Trim blanks", ZString(" \t\n").Trim(2), ""},
        {"Pad 2/6", ZString("ab").Pad(2, 6, '*'), "**ab**"},
        {"Pad 2/5", ZString("ab").Pad(2, 5, '*'), "*ab**"},
        {"Pad 0/1", ZString("ab").Pad(0, 1, '*'), "a"},
        {"Pad 0/4", ZString("ab").Pad(0, 4, '*'), "ab**"},
        {"Pad 1/4", ZString("ab").Pad(1, 4, '*'), "**ab"},
        {"Pad 7/4", ZString("abcdef").Pad(7, 4, '*'), "abcd"},
        {"Pad 7/9", ZString("ab").Pad(7, 9, '*'), "ab"},
        {"CrLfToLf", ZString("ab\r\ncd\r").CrLfToLf(), "ab\ncd\r"},
        {"LfToCrLf", ZString("ab\nc").LfToCrLf(), "ab\r\nc"},
        {"LfToCrLf keeps CRLF", ZString("\na\r\n").LfToCrLf(), "\r\na\r\n"},
        {"LfToCrLf no LF", ZString("a").LfToCrLf(), "a"},
    };
    for (const Case& c : cases)
    {
        EXPECT_TRUE(c.value.IsValid()) << c.name;
        EXPECT_EQ(Text(c.value), c.text) << c.name;
    }
}

TEST(ZString, FindAndReplace)
{
    struct Case
    {
        const char* text;
        const char* pattern;
        const char* replacement;
        int start;
        bool result;
        const char* after;
    };
    // The start index limits where a match may begin: in "abab" from 1 it is found at 2, and
    // removing it leaves "ab". An empty or null pattern counts as no match and leaves the text
    // alone.
    const Case cases[] = {
        {"abc", "b", "xyz", 0, true, "axyzc"}, {"abc", "q", "xyz", 0, false, "abc"},
        {"abab", "ab", "", 1, true, "ab"},     {"abc", "b", "x", 2, false, "abc"},
        {"abc", "", "x", 0, false, "abc"},     {"abc", nullptr, "x", 0, false, "abc"},
        {"abc", "abc", "", 0, true, ""},
    };
    for (const Case& c : cases)
    {
        ZString s(c.text);
        EXPECT_EQ(s.FindAndReplace(c.pattern, c.replacement, c.start), c.result) << c.text;
        EXPECT_EQ(Text(s), c.after) << c.text;
    }
    // Matches far into the text and results of any length are handled, not cut.
    std::string longText(5000, '.');
    longText += "END";
    ZString s(longText.c_str());
    ASSERT_TRUE(s.FindAndReplace("END", std::string(5000, '#').c_str(), 0));
    // The 5000 dots stay and 5000 '#' replace the three letters, so '#' runs from index 5000 to
    // 9999.
    EXPECT_EQ(s.GetLen(), 10000);
    EXPECT_EQ(s.GetAt(4999), '.');
    EXPECT_EQ(s.GetAt(5000), '#');
    EXPECT_EQ(s.GetAt(9999), '#');
    EXPECT_FALSE(Invalid().FindAndReplace("a", "b", 0));
}

TEST(ZString, ResetToLengthGivesATerminatedBuffer)
{
    ZString s("old");
    ASSERT_TRUE(s.ResetToLength(70));
    EXPECT_EQ(s.GetLen(), 70);
    EXPECT_EQ(s.Buffer()[70], 0);
    EXPECT_FALSE(s.ResetToLength(-1));
    EXPECT_FALSE(s.IsValid());
    // The refused length left the string invalid; Clear brings back the valid empty state.
    s.Clear();
    EXPECT_TRUE(s.IsValid());
}

TEST(ZString, Utf8ToAscii)
{
    struct Case
    {
        const char* in;
        int size;
        const char* out;
        int written;
    };
    // The size includes the terminator and the result excludes it: size 4 holds "abc" and returns
    // 3. A multi-byte sequence becomes one replacement character, so the three bytes E2 82 AC give
    // a single '?'.
    const Case cases[] = {
        {"abc", 10, "abc", 3},
        {"a\xC3\xA9z", 10, "a?z", 3},
        {"\xE2\x82\xAC!", 10, "?!", 2},
        {"\x80x", 10, "\x80x", 2}, // a continuation byte without a lead is copied
        {"abcdef", 4, "abc", 3},
        {"abc", 1, "", 0},
    };
    for (const Case& c : cases)
    {
        char buf[16];
        // The largest size in the table is 10, so buf[c.size] lies inside the 16 bytes, and a 'Q'
        // still there shows that the converter kept to its limit.
        memset(buf, 'Q', sizeof(buf));
        EXPECT_EQ(ZString::Utf8ToAscii(c.in, buf, c.size, '?'), c.written) << c.in;
        EXPECT_STREQ(buf, c.out) << c.in;
        EXPECT_EQ(buf[c.size], 'Q') << "wrote past the size";
    }
    char untouched = 'Q';
    EXPECT_EQ(ZString::Utf8ToAscii("abc", &untouched, 0, '?'), 0);
    EXPECT_EQ(untouched, 'Q');
}

TEST(ZString, OptionalStringsByPointer)
{
    CountingHooks hooks;
    ZString* p = ZStringPtrEnsure(nullptr);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(CountingHooks::Allocations(), 1); // the object itself comes from the hooks
    EXPECT_EQ(ZStringPtrEnsure(p), p);
    // The empty object is freed here, so p must not be used afterwards; the returned null takes
    // its place.
    EXPECT_EQ(ZStringPtrReleaseIfEmpty(p), nullptr);
    EXPECT_EQ(CountingHooks::sFrees, 1);

    ZString* q = ZStringPtrCreate();
    *q = "name";
    EXPECT_EQ(ZStringPtrReleaseIfEmpty(q), q);
    ZStringPtrDelete(q);
    ZStringPtrDelete(nullptr);
    // The second free is that of q: "name" fits inline, so the object is its one block, and
    // deleting null adds nothing.
    EXPECT_EQ(CountingHooks::sFrees, 2);

    const ZString* e = ZStringPtrOrEmpty(nullptr);
    ASSERT_NE(e, nullptr);
    EXPECT_TRUE(e->IsEmpty());
    // The same address comes back each time, so this is a shared object that the caller must not
    // delete.
    EXPECT_EQ(ZStringPtrOrEmpty(nullptr), e);
}
