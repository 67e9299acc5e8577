/*
 * Pins down how ZTextFile reads, reports and writes text. Most tests put a small text in a
 * TextSource, open it with a HashFile and step through it: opening already stands on the first
 * significant line, ReadLine moves to the next, and the word, number and keyword calls advance a
 * cursor within the current line. The source must outlive the reading, since the file object draws
 * on its text. Reports go through callbacks into one global string, so a test clears it before it
 * expects silence. The later tests write real files, where the result of Close tells whether the
 * contents arrived.
 */
#include "sdk/formats/motion/ZTextFile.h"

#include "MotionTestUtil.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

using namespace vyxplugins_200602;
using motiontest::TextSource;

namespace
{
// A file whose comment lines begin with '#'. '\r' is among its blanks, so the CR of a CR LF end is
// passed over like a space when words are read. The last argument turns warnings off.
class HashFile : public ZTextFile
{
public:
    explicit HashFile(bool caseSensitive = true) : ZTextFile("TST", " \t\r\n", "#", caseSensitive, false) {}
};

// Holds the latest report only: Collect overwrites it. It is global because the callback is a
// plain function without a context pointer.
std::string gReport;
void Collect(const char* text)
{
    gReport = text;
}
} // namespace

// Opening succeeds even without a significant line; the end flag, not the result of the open,
// tells that there is nothing to read.
TEST(ZTextFile, EmptyAndCommentOnlyFilesOpenAtTheEnd)
{
    for (const char* text : {"", "\n\n   \n", "# one\n  # two\n\t\n"})
    {
        TextSource src(text);
        HashFile f;
        ASSERT_TRUE(src.OpenIn(f)) << text;
        EXPECT_TRUE(f.IsEnd());
        EXPECT_STREQ(f.GetLine(), "");
        EXPECT_FALSE(f.ReadLine());
    }
}

TEST(ZTextFile, SkipsBlankAndCommentLinesAndCountsThem)
{
    // Seven lines, of which the 3rd, 6th and 7th are significant. The skipped ones still count,
    // hence the numbers 3, 6 and 7 below.
    TextSource src("\n  # comment\nfirst 1\n\t\n   # x\nsecond # kept\r\nlast");
    HashFile f;
    f.SetErrorCallback(Collect);
    ASSERT_TRUE(src.OpenIn(f));
    EXPECT_STREQ(f.GetCursor(), "first 1");
    EXPECT_EQ(f.GetLineNumber(), 3);
    ASSERT_TRUE(f.ReadLine());
    // A '#' after the first word is text; the '\r' stays (a blank of this file).
    EXPECT_STREQ(f.GetCursor(), "second # kept\r");
    EXPECT_EQ(f.GetLineNumber(), 6);
    ASSERT_TRUE(f.ReadLine());
    EXPECT_STREQ(f.GetCursor(), "last");
    EXPECT_EQ(f.GetLineNumber(), 7);
    EXPECT_FALSE(f.ReadLine());
    EXPECT_TRUE(f.IsEnd());
    // Rewinding goes back to the first significant line and counts again from the start, so
    // that a report names the line it is about (readers rewind before they read).
    ASSERT_TRUE(f.Rewind());
    EXPECT_STREQ(f.GetCursor(), "first 1");
    EXPECT_FALSE(f.IsEnd());
    EXPECT_EQ(f.GetLineNumber(), 3);
    f.Error("bad %d\n", 5);
    EXPECT_STREQ(f.GetFirstError(), "TST read error (line 3): bad 5\n");
}

TEST(ZTextFile, ReportsReachOnlyEnabledSinks)
{
    TextSource src("a\nb\n");
    // Unlike HashFile, this file has no comment sign and has warnings turned on.
    ZTextFile on("TST", " \n", "", true, true);
    ASSERT_TRUE(src.OpenIn(on));
    // Moves to the second line, the number the warning must carry.
    on.ReadLine();
    gReport.clear();
    on.Warning("w %s\n", "x");
    EXPECT_EQ(gReport, ""); // no sink installed
    on.SetWarningCallback(Collect);
    on.Warning("w %s\n", "x");
    EXPECT_EQ(gReport, "TST read warning (line 2): w x\n");
    // The reverse case: a callback is installed but the file was built with warnings off, so
    // nothing arrives.
    HashFile off;
    off.SetWarningCallback(Collect);
    gReport.clear();
    off.Warning("w\n");
    EXPECT_EQ(gReport, "");
    // A long report is cut to the buffer.
    on.SetErrorCallback(Collect);
    // 1023 characters and the closing NUL fill 1024 bytes. The length is that of the whole report,
    // so its prefix takes room from the message.
    on.Error("%s", std::string(3000, 'z').c_str());
    EXPECT_EQ(gReport.size(), 1023u);
}

TEST(ZTextFile, LongLineIsReadWhole)
{
    // The different last character shows that the very end of the line arrived and not just the
    // right number of bytes.
    std::string line(25000, 'a');
    line[24999] = 'z';
    TextSource src("# c\n" + line + "\nnext\n");
    HashFile f;
    ASSERT_TRUE(src.OpenIn(f));
    EXPECT_EQ(std::string(f.GetCursor()), line);
    // The exact capacity is checked so that a change of the growth steps shows here even while the
    // line still reads whole.
    EXPECT_EQ(f.GetCapacity(), 30718);
    EXPECT_EQ(f.GetLineNumber(), 2);
    ASSERT_TRUE(f.ReadLine());
    EXPECT_STREQ(f.GetCursor(), "next");
    EXPECT_EQ(f.GetLineNumber(), 3);
}

TEST(ZTextFile, LinesAtTheBufferEdgeKeepTheirEnd)
{
    // Lengths around the buffer size, with and without the line feed falling on the edge.
    for (int len : {10237, 10238, 10239, 10240, 20478, 20479})
    {
        std::string line(len, 'q');
        TextSource src(line + "\nB\n");
        HashFile f;
        ASSERT_TRUE(src.OpenIn(f));
        EXPECT_EQ(std::string(f.GetCursor()).size(), static_cast<size_t>(len)) << len;
        ASSERT_TRUE(f.ReadLine()) << len;
        EXPECT_STREQ(f.GetCursor(), "B") << len;
        EXPECT_EQ(f.GetLineNumber(), 2) << len;
    }
}

// Lines of every length, blank and comment lines, CR LF ends and a last line without a line feed,
// read from memory and from a file: each significant line comes back whole with its number,
// however the lines fall across the buffer's refills.
TEST(ZTextFile, MemoryTextGetsABufferOfItsSize)
{
    // A text with room for itself, its NUL and a free byte never grows its buffer; from 10238
    // bytes on the usual buffer serves, as for files. Each reads whole, last line unended too.
    const struct
    {
        // The lengths step across the border between a fitted buffer and the usual one, 10237
        // against 10238.
        size_t lines; // of "w<i>" plus blanks, then one ending "z"
        size_t length;
    } cases[] = {{0, 0}, {0, 1}, {1, 40}, {2, 10236}, {2, 10237}, {3, 10238}, {3, 10239}, {3, 10240}};
    for (const auto& c : cases)
    {
        std::string text;
        for (size_t i = 0; i < c.lines; ++i)
            text.append("w").append(std::to_string(i)).append("\n");
        // Blanks in front of the "z" bring the text to its exact length, and the cursor skips
        // them. For one line and length 40, "w0" and its line feed take 3 bytes, the padding 40 -
        // 3 - 1 = 36 and the "z" the last one. For length 0 the resize below removes the "z"
        // again.
        const size_t pad = c.length > text.size() + 1 ? c.length - text.size() - 1 : 0;
        text += std::string(pad, ' ') + "z";
        text.resize(c.length);
        TextSource src(text);
        HashFile f;
        ASSERT_TRUE(src.OpenIn(f)) << c.length;
        // The two extra bytes are the NUL and the free one: 10237 bytes get 10239, while 10238
        // bytes already get the usual capacity.
        const int want = c.length < 10238 ? static_cast<int>(c.length) + 2 : ZTextFile::kInitialCapacity;
        EXPECT_EQ(f.GetCapacity(), want) << c.length;
        for (size_t i = 0; i < c.lines; ++i)
        {
            EXPECT_EQ(std::string(f.GetCursor()), std::string("w").append(std::to_string(i))) << c.length;
            f.ReadLine();
        }
        if (c.length > 0)
        {
            EXPECT_STREQ(f.GetCursor(), "z") << c.length;
            EXPECT_EQ(f.GetLineNumber(), static_cast<int>(c.lines) + 1) << c.length;
        }
        EXPECT_FALSE(f.ReadLine()) << c.length;
        EXPECT_TRUE(f.IsEnd()) << c.length;
    }

    // A small text, then a long line: the buffer grows in the usual steps from the usual size.
    HashFile f;
    // Two bytes of text plus two make 4. The same object is then opened on other texts, to see
    // what its buffer does from one open to the next.
    ASSERT_TRUE(TextSource("a\n").OpenIn(f));
    EXPECT_EQ(f.GetCapacity(), 4);
    const std::string line(25000, 'a');
    TextSource big("# c\n" + line + "\nnext\n");
    ASSERT_TRUE(big.OpenIn(f));
    EXPECT_EQ(std::string(f.GetCursor()), line);
    EXPECT_EQ(f.GetCapacity(), 30718);
    // The buffer stays: a small text after it reads in it.
    ASSERT_TRUE(TextSource("b c\n").OpenIn(f));
    EXPECT_STREQ(f.GetCursor(), "b c");
    EXPECT_EQ(f.GetCapacity(), 30718);
}

TEST(ZTextFile, LinesAcrossManyBufferFillsComeBackWhole)
{
    std::string text;
    std::vector<std::pair<std::string, int>> want; // significant lines (cursor text) and numbers
    unsigned seed = 3;
    int number = 0;
    for (int i = 0; i < 3000; ++i)
    {
        // A fixed seed and unsigned arithmetic, which wraps by definition, give the same text on
        // every run.
        seed = seed * 1103515245u + 12345u;
        // Of 16 kinds, 0 is a blank line, 1 a comment, 2 a line of 10000 to 34999 filler
        // characters, longer than one buffer or close to it, and 3 a line ending in CR LF. The
        // rest are short lines.
        const unsigned kind = (seed >> 16) % 16;
        std::string line;
        if (kind == 0)
            line = "   ";
        else if (kind == 1)
            line = "  # comment " + std::to_string(i);
        else
        {
            const size_t length = kind == 2 ? 10000 + (seed >> 8) % 25000 : (seed >> 8) % 300;
            // The "w" and the number keep the line significant even when the filler length is 0.
            line = "w" + std::to_string(i) + std::string(length, static_cast<char>('a' + i % 26));
        }
        // Counted for blank and comment lines too, since the reader's numbers include them.
        ++number;
        const bool crlf = kind == 3;
        text += line + (crlf ? "\r\n" : "\n");
        // The CR stays in the expected text because the reader removes only the line feed.
        if (kind > 1) want.emplace_back(crlf ? line + "\r" : line, number);
    }
    text += "tail 1 2";
    want.emplace_back("tail 1 2", number + 1);

    vyxtest::TempHome home;
    const std::string path = home.Path() + "/lines.txt";
    motiontest::SpillText(path, text);
    for (bool fromFile : {false, true})
    {
        TextSource src(text);
        HashFile f;
        ASSERT_TRUE(fromFile ? f.Open(path.c_str(), "r") : src.OpenIn(f));
        for (size_t i = 0; i < want.size(); ++i)
        {
            ASSERT_FALSE(f.IsEnd()) << i;
            ASSERT_EQ(f.GetCursor(), want[i].first) << fromFile << " line " << i;
            ASSERT_EQ(f.GetLineNumber(), want[i].second) << fromFile << " line " << i;
            // ReadLine must succeed up to the last line and fail exactly there.
            EXPECT_EQ(f.ReadLine(), i + 1 < want.size());
        }
        EXPECT_TRUE(f.IsEnd());
        // Rewinding has to work from the end state, for memory and file alike.
        ASSERT_TRUE(f.Rewind());
        EXPECT_EQ(f.GetCursor(), want[0].first);
    }
}

TEST(ZTextFile, WordsAreCutAtTheMaximum)
{
    TextSource src("abcdef  gh\n");
    HashFile f;
    ASSERT_TRUE(src.OpenIn(f));
    // The maximum passed to ReadWord leaves out the closing NUL, so 7 is the most that fits here.
    char word[8];
    ASSERT_TRUE(f.ReadWord(word, 3));
    EXPECT_STREQ(word, "abc");
    // The rest of a cut word is read as the next word. The blanks behind it are skipped as well,
    // which leaves the cursor on "gh".
    ASSERT_TRUE(f.ReadWord(word, 7));
    EXPECT_STREQ(word, "def");
    EXPECT_STREQ(f.GetCursor(), "gh");
    // A maximum of 0 gives an empty word and succeeds without moving on, so "gh" is still there
    // for the next call.
    ASSERT_TRUE(f.ReadWord(word, 0));
    EXPECT_STREQ(word, "");
    ASSERT_TRUE(f.ReadWord(word, 7));
    EXPECT_STREQ(word, "gh");
    EXPECT_FALSE(f.ReadWord(word, 7));
}

TEST(ZTextFile, NumbersTable)
{
    struct Case
    {
        const char* text;
        bool ok;
        double value;
        const char* rest;
    };
    // Values are given after the factor 2 of the call: "1.5" becomes 3 and "0x10" becomes 16 * 2 =
    // 32. Overflow is no failure but gives an infinity. A comma ends the number, so "1,5" reads as
    // 1 * 2 and leaves ",5". After a failure the cursor is where it was.
    const Case cases[] = {
        {"1.5 x", true, 3.0, "x"},        {"-2e2", true, -400.0, ""},    {".0083333", true, 0.0166666, ""},
        {"+4", true, 8.0, ""},            {"1e999", true, HUGE_VAL, ""}, {"-inf", true, -HUGE_VAL, ""},
        {"inf", true, HUGE_VAL, ""},      {"abc", false, 0, "abc"},      {"--1", false, 0, "--1"},
        {"1,5", true, 2.0, ",5"},         {"0x10", true, 32.0, ""},      {"- 1", false, 0, "- 1"},
    };
    for (const Case& c : cases)
    {
        TextSource src(c.text);
        HashFile f;
        ASSERT_TRUE(src.OpenIn(f));
        double v = 0.0;
        EXPECT_EQ(f.ReadDouble(v, 2.0), c.ok) << c.text;
        // Infinities need an exact comparison, because the difference of two equal infinities is
        // not a number and fits no tolerance.
        if (c.ok && std::isinf(c.value))
        {
            EXPECT_EQ(v, c.value) << c.text;
        }
        else if (c.ok)
        {
            EXPECT_NEAR(v, c.value, 1e-9) << c.text;
        }
        EXPECT_STREQ(f.GetCursor(), c.rest) << c.text;
    }
}

// Short plain decimals take a fast path of their own: it must give the double and the end that
// from_chars gives, for every digit count, dot position and sign, and hand the rest (exponents,
// hexadecimal, 16 digits or more) to the general reading.
TEST(ZTextFile, PlainDecimalsReadAsFromCharsDoes)
{
    // Picked for the borders: 15 and 16 digits, a dot at either end, a second dot, and an exponent
    // sign without digits, where the number ends before the "e". 9007199254740993 is 2^53 + 1,
    // which no double holds, so it tests rounding.
    std::vector<std::string> texts = {"0",    "-0",     ".5",          "5.",      "-.25x", "007",
                                      "1.2.3", "12e3",  "12E-3",       "1e",    "123456789012345",
                                      "1234567890123456", "0.000000000000001", "999999999999999.9",
                                      "9007199254740993", "4.35,", "-179.99 ", "1.5e+"};
    unsigned seed = 11;
    for (int i = 0; i < 200000; ++i)
    {
        seed = seed * 1103515245u + 12345u;
        // 1 to 17 digits, so that both the fast path and the general reading are reached.
        const int digits = 1 + static_cast<int>((seed >> 16) % 17);
        // For 3 digits this gives -1 to 3: 0 puts the dot before the first digit and 3 after the
        // last, which is added behind the loop.
        const int dot = static_cast<int>((seed >> 8) % (digits + 2)) - 1; // -1: no dot
        std::string t = (seed & 1) ? "-" : "";
        for (int d = 0; d < digits; ++d)
        {
            if (d == dot) t += '.';
            seed = seed * 1103515245u + 12345u;
            t += static_cast<char>('0' + (seed >> 16) % 10);
        }
        if (dot == digits) t += '.';
        t += (seed >> 20) % 3 == 0 ? " 1" : "";
        texts.push_back(t);
    }
    for (const std::string& t : texts)
    {
        const char* begin = t.c_str();
        // The sign is left out here and put back by negating the result, so "-0" expects a
        // negative zero. The end pointer still points into the same text, so both ends can be
        // measured from its beginning.
        const char* digits = begin + (t[0] == '-' ? 1 : 0);
        double want = 0.0;
        auto r = std::from_chars(digits, begin + t.size(), want);
        double got = 0.0;
        const char* behind = ZParseDouble(begin, nullptr, got);
        if (r.ec != std::errc())
        {
            EXPECT_EQ(behind, nullptr) << t;
            continue;
        }
        if (t[0] == '-') want = -want;
        ASSERT_NE(behind, nullptr) << t;
        EXPECT_EQ(behind - begin, r.ptr - begin) << t;
        // Compares the bits: == would accept 0 for -0, and a tolerance would hide an error in the
        // last digit.
        ASSERT_EQ(std::memcmp(&got, &want, sizeof got), 0) << t << " " << got << " " << want;
    }
}

TEST(ZTextFile, IntegersRefuseOverflow)
{
    // 2147483648 and -2147483649 lie one beyond either end of a 32-bit int. "12.5" is no failure:
    // the integer ends at the dot.
    const struct
    {
        const char* text;
        bool ok;
        int value;
    } cases[] = {{"2000000000", true, 2000000000}, {"-7 a", true, -7},  {"2147483648", false, 0},
                 {"-2147483649", false, 0},       {"x1", false, 0},     {"12.5", true, 12}};
    for (const auto& c : cases)
    {
        TextSource src(c.text);
        HashFile f;
        ASSERT_TRUE(src.OpenIn(f));
        int v = 0;
        EXPECT_EQ(f.ReadInteger(v), c.ok) << c.text;
        if (c.ok)
        {
            EXPECT_EQ(v, c.value) << c.text;
        }
    }
}

TEST(ZTextFile, InfinitiesInPairsAndAtTheLineEnd)
{
    TextSource src("-INF 3\ninf -inf\n1 -inf\n");
    HashFile f;
    ASSERT_TRUE(src.OpenIn(f));
    double a = 0, b = 0;
    // "-INF" is accepted although this file is case-sensitive. The factor 10 turns 3 into 30 and
    // leaves the infinity as it is.
    ASSERT_TRUE(f.ReadDoublePair(a, b, 10.0));
    EXPECT_EQ(a, -HUGE_VAL);
    EXPECT_EQ(b, 30.0);
    ASSERT_TRUE(f.ReadLine());
    ASSERT_TRUE(f.ReadDoublePair(a, b, 1.0));
    EXPECT_EQ(a, HUGE_VAL);
    EXPECT_EQ(b, -HUGE_VAL);
    ASSERT_TRUE(f.ReadLine());
    ASSERT_TRUE(f.ReadDouble(a, 1.0));
    // An infinity as the last thing on its line must be recognised without any character behind
    // it.
    ASSERT_TRUE(f.ReadDouble(b, 5.0));
    EXPECT_EQ(b, -HUGE_VAL);
    EXPECT_STREQ(f.GetCursor(), "");
}

TEST(ZTextFile, VectorsNeedThreeNumbers)
{
    TextSource src("1 2 3 4\n1 2\n");
    HashFile f;
    ASSERT_TRUE(src.OpenIn(f));
    double v[3] = {};
    ASSERT_TRUE(f.ReadVector(v, 2.0));
    EXPECT_EQ(v[0], 2.0);
    EXPECT_EQ(v[2], 6.0);
    EXPECT_STREQ(f.GetCursor(), "4");
    ASSERT_TRUE(f.ReadLine());
    // Two numbers were there to be read, yet the cursor must go back in front of the first, so a
    // caller can try another reading of the same line.
    EXPECT_FALSE(f.ReadVector(v, 1.0));
    EXPECT_STREQ(f.GetCursor(), "1 2"); // a failed read leaves the cursor
}

TEST(ZTextFile, KeywordPrefixOrder)
{
    // An empty name ends each table. The first entry that matches wins, so with "End" in front
    // "End Site" is never reached and "site 1" is left over; a longer keyword must stand before
    // its own prefix.
    ZTextKeyword shortFirst[] = {{"End", 0}, {"End Site", 0}, {"", 0}};
    ZTextKeyword longFirst[] = {{"End Site", 0}, {"End", 0}, {"", 0}};
    TextSource src("end site 1\n");
    HashFile f;
    ASSERT_TRUE(src.OpenIn(f));
    // Finding only looks: the cursor stays for the read that follows, and the count of 1 below
    // comes from that read alone. "end" matches "End" even in this case-sensitive file.
    EXPECT_EQ(f.FindKeyword(shortFirst), 0);
    EXPECT_EQ(f.ReadKeyword(shortFirst), 0);
    EXPECT_STREQ(f.GetCursor(), "site 1");
    EXPECT_EQ(shortFirst[0].mCount, 1);
    ASSERT_TRUE(f.Rewind());
    EXPECT_EQ(f.ReadKeyword(longFirst), 0);
    EXPECT_STREQ(f.GetCursor(), "1");
    EXPECT_EQ(f.ReadKeyword(longFirst), -1);
    ZTextFile::ResetKeywordCounts(shortFirst);
    EXPECT_EQ(shortFirst[0].mCount, 0);
    EXPECT_EQ(ZTextFile::MatchKeyword(nullptr, shortFirst[0]), nullptr);
}

TEST(ZTextFile, CompareFollowsTheCaseFlag)
{
    HashFile sensitive(true), insensitive(false);
    // -1 because 'I' sorts before 'i'. No file needs to be open for the comparison.
    EXPECT_EQ(sensitive.CompareText("Inf", "inf"), -1);
    EXPECT_EQ(sensitive.CompareText("inf", "inf"), 0);
    EXPECT_EQ(insensitive.CompareText("Inf", "inf"), 0);
}

TEST(ZTextFile, ReadsAndWritesRealFiles)
{
    vyxtest::TempHome home;
    std::string path = home.Path() + "/t.txt";
    HashFile out;
    ASSERT_TRUE(out.Open(path.c_str(), "w"));
    // The first argument is the indent level, two blanks for each, so level 2 gives the four
    // blanks seen below.
    out.Print(2, "%s %g\n", "value", 0.5);
    out.Print(-1, "end\n");
    EXPECT_TRUE(out.Close());
    EXPECT_FALSE(out.Close()); // nothing open any more

    HashFile in;
    ASSERT_TRUE(in.Open(path.c_str(), "r"));
    // GetLine keeps the indent, while the cursor starts behind it.
    EXPECT_STREQ(in.GetLine(), "    value 0.5");
    EXPECT_STREQ(in.GetCursor(), "value 0.5");
    HashFile missing;
    EXPECT_FALSE(missing.Open((path + ".missing").c_str(), "r"));
    // A failed open leaves the object at its end, so a loop that runs until IsEnd stops at once.
    EXPECT_TRUE(missing.IsEnd());
}

namespace
{
// Switches every category to a locale with a decimal comma for the scope, building one with
// localedef in a temporary folder when none is installed.
class CommaLocale
{
public:
    explicit CommaLocale(const std::string& folder)
    {
        // Called with null, setlocale only asks for the current locale. The answer is copied
        // because a later call may overwrite the string it points to.
        const char* old = setlocale(LC_ALL, nullptr);
        mSaved = old ? old : "C";
        if (setlocale(LC_ALL, "de_DE.UTF-8")) return;
        std::string command = "localedef -i de_DE -f UTF-8 '" + folder + "/de_DE.UTF-8' >/dev/null 2>&1";
        // localedef can answer with a failure for mere warnings and still write the locale, so the
        // folder's existence counts as well.
        if (std::system(command.c_str()) == 0 || std::filesystem::exists(folder + "/de_DE.UTF-8"))
        {
            // LOCPATH tells the C library where to look for locales and must be set before the
            // setlocale call that needs it.
            setenv("LOCPATH", folder.c_str(), 1);
            setlocale(LC_ALL, "de_DE.UTF-8");
        }
    }
    // The locale belongs to the whole process: left switched, it would put decimal commas into the
    // output of later tests.
    ~CommaLocale()
    {
        setlocale(LC_ALL, mSaved.c_str());
        unsetenv("LOCPATH");
    }
    // Asks printf itself, since the constructor does not report whether a switch succeeded.
    bool Active() const
    {
        char text[16];
        snprintf(text, sizeof text, "%g", 0.5);
        return std::string(text) == "0,5";
    }

private:
    std::string mSaved;
};
} // namespace

TEST(ZTextFile, NumbersIgnoreTheLocale)
{
    vyxtest::TempHome home;
    // Declared after the temporary folder and so destroyed before it: the locale is switched back
    // while its files still exist.
    CommaLocale comma(home.Path());
    if (!comma.Active()) GTEST_SKIP() << "no locale with a decimal comma can be had";
    // A reading that followed the locale would stop at the dot of "0.25" and take "1e-3,5" as one
    // number.
    TextSource src("0.25 1e-3,5\n");
    HashFile f;
    ASSERT_TRUE(src.OpenIn(f));
    double v = 0.0;
    ASSERT_TRUE(f.ReadDouble(v, 1.0));
    EXPECT_EQ(v, 0.25);
    ASSERT_TRUE(f.ReadDouble(v, 1.0));
    EXPECT_EQ(v, 0.001);
    EXPECT_STREQ(f.GetCursor(), ",5");

    const std::string path = home.Path() + "/p.txt";
    HashFile out;
    ASSERT_TRUE(out.Open(path.c_str(), "w"));
    out.Print(0, "%g %.2f\n", 0.5, 1.25);
    ASSERT_TRUE(out.Close());
    EXPECT_EQ(motiontest::ReadWholeFile(path), "0.5 1.25\n");
}

TEST(ZTextFile, WriteErrorsReachClose)
{
    HashFile out;
    if (!out.Open("/dev/full", "w")) GTEST_SKIP() << "no /dev/full";
    // Every write to /dev/full fails for lack of space, but buffered output notices only when the
    // buffer is flushed. 10000 lines of 42 bytes make 420000 bytes, and the failure must still be
    // known when the file is closed.
    for (int i = 0; i < 10000; ++i)
        out.Print(0, "%s\n", "line of text that fills the stream buffer");
    EXPECT_FALSE(out.Close());
}

// A file written with "w" replaces its target only when closed; a dropped one leaves the old
// contents and no temporary beside it.
TEST(ZTextFile, WrittenFilesReplaceTheirTargetWhole)
{
    vyxtest::TempHome home;
    const std::string path = home.Path() + "/out.txt";
    motiontest::SpillText(path, "old\n");
    {
        HashFile out;
        ASSERT_TRUE(out.Open(path.c_str(), "w"));
        out.Print(0, "%s\n", "new");
        EXPECT_EQ(motiontest::ReadWholeFile(path), "old\n"); // not yet
        // After Abort there is nothing left to put in place, so Close answers false and the old
        // contents stay.
        out.Abort();
        EXPECT_FALSE(out.Close());
    }
    EXPECT_EQ(motiontest::ReadWholeFile(path), "old\n");
    {
        HashFile out;
        ASSERT_TRUE(out.Open(path.c_str(), "w"));
        out.Print(0, "%s\n", "new");
        EXPECT_TRUE(out.Close());
    }
    EXPECT_EQ(motiontest::ReadWholeFile(path), "new\n");
    int entries = 0;
    // Leaves out the two entries of the temporary home itself. A temporary left by either write
    // would raise the count to 2.
    for (const auto& e : std::filesystem::directory_iterator(home.Path()))
        entries += e.path().filename() != "config" && e.path().filename() != "tmp";
    EXPECT_EQ(entries, 1);
}

// The bytes behind the current line, from memory and from a file larger than the read buffer;
// a source of unknown size answers 0.
TEST(ZTextFile, BytesLeftCountFromBehindTheCurrentLine)
{
    // 200000 lines of 3 bytes and an unended "last" make 600004 bytes.
    std::string text;
    for (int i = 0; i < 200000; ++i)
        text += "12\n";
    text += "last";
    vyxtest::TempHome home;
    const std::string path = home.Path() + "/left.txt";
    motiontest::SpillText(path, text);
    for (bool fromFile : {false, true})
    {
        TextSource src(text);
        HashFile f;
        ASSERT_TRUE(fromFile ? f.Open(path.c_str(), "r") : src.OpenIn(f));
        // Opening has already taken the first line with its line feed, so 600001 bytes are left.
        EXPECT_EQ(f.GetBytesLeft(), text.size() - 3) << fromFile;
        for (int i = 0; i < 150000; ++i)
            ASSERT_TRUE(f.ReadLine());
        // 150001 lines are taken by now, which leaves 600004 - 450003 = 150001 bytes. Bytes that
        // sit in the buffer but lie behind the current line must count as left.
        EXPECT_EQ(f.GetBytesLeft(), text.size() - 3 * 150001) << fromFile;
        for (int i = 150000; i < 200000; ++i)
            ASSERT_TRUE(f.ReadLine());
        EXPECT_STREQ(f.GetLine(), "last");
        EXPECT_EQ(f.GetBytesLeft(), 0u) << fromFile;
    }
    HashFile device;
    ASSERT_TRUE(device.Open("/dev/null", "r"));
    EXPECT_EQ(device.GetBytesLeft(), 0u);
}
