/*
 * Checks an INI reader and writer in its two modes by comparing returned values and exact file
 * bytes. An object made with a folder works directly on the file, so each write shows at once. An
 * object made with true holds the entries in memory and writes changes at SaveAll or at
 * destruction, which is why many tests put it in an inner scope before reading the file. The
 * fixture makes a temporary home folder the settings folder, so names given without a folder
 * resolve there too.
 */
#include "sdk/base/ZIniFile.h"

#include "sdk/base/ZFileUtils.h"

#include "platform/Folders.h"
#include "sdk/base/ZSystemInfo.h"
#include "tests/support/TempFiles.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

using namespace vyxplugins_200602_ZBaselib;

namespace
{
// Both sections hold the key x, so a lookup that ignored the section would give 1 where 2 is
// expected for B.
const char kAB[] = "[A]\nx = 1\n[B]\nx = 2\n";

class IniTest : public vyxtest::TempFileTest
{
protected:
    void SetUp() override { SetSettingsFolder(mHome.Path().c_str()); }
    // The settings folder and the rename function outlive the fixture object, so both are put back
    // here. Otherwise a later test could use this test's folder or still have its renames fail.
    void TearDown() override
    {
        SetSettingsFolder("");
        vyxplatform::SetAtomicRenameFunction(nullptr);
    }
    void Write(const char* name, const std::string& text) { vyxtest::Spill(PathOf(name), text); }
    std::string Read(const char* name) const { return vyxtest::Slurp(PathOf(name)); }
};

int FailingRename(const char*, const char*)
{
    // A nonzero result is how rename reports failure. Nothing is moved, so the target keeps its
    // old content.
    return -1;
}
} // namespace

TEST_F(IniTest, DirectReads)
{
    Write("s.ini", kAB);
    ZIniFile ini("s.ini", mHome.Path().c_str());
    EXPECT_FALSE(ini.IsCached());
    EXPECT_STREQ(ini.GetValue("B", "x", nullptr), "2");
    // Section and key names match without regard to case.
    EXPECT_STREQ(ini.GetValue("b", "X", nullptr), "2");
    EXPECT_STREQ(ini.GetValue("C", "x", "d"), "d");
    // The default is handed back as given, so a caller that passes null must be ready to get null.
    EXPECT_EQ(ini.GetValue("C", "x", nullptr), nullptr);
    Write("p.ini", "[A]\nxx = 3\n");
    ZIniFile prefix("p.ini", mHome.Path().c_str());
    // The key x matches the first letter of "xx = 3", and the rest of the line is returned as the
    // value, equals sign included.
    EXPECT_STREQ(prefix.GetValue("A", "x", nullptr), "x = 3"); // matched by prefix
    Write("c.ini", "[Sect] ; note\n  key == v a l ; comment\n");
    ZIniFile comments("c.ini", mHome.Path().c_str());
    // Blanks before the key and the run of equals signs are skipped, and the comment is cut with
    // the blank before it. Blanks inside the value stay.
    EXPECT_STREQ(comments.GetValue("Sect", "key", nullptr), "v a l");
    ZIniFile missing("none.ini", mHome.Path().c_str());
    EXPECT_STREQ(missing.GetValue("A", "x", "dflt"), "dflt");
}

TEST_F(IniTest, DirectWritesByteForByte)
{
    // A new key goes to the end of its section, and a blank line is put before the next header. A
    // missing file ends with an extra blank line after the write, while an existing empty file
    // does not, so the two starting states are separate cases.
    struct Case
    {
        const char* before; // null: no file
        const char *section, *key, *value, *comment;
        const char* after;
    } cases[] = {
        {kAB, "A", "y", "5", nullptr, "[A]\nx = 1\ny = 5\n\n[B]\nx = 2\n"},
        {kAB, "A", "x", "7", nullptr, "[A]\nx = 7\n\n[B]\nx = 2\n"},
        {kAB, "C", "key1", "v", "note", "[A]\nx = 1\n\n[B]\nx = 2\n\n[C]\nkey1 = v ; note\n"},
        {nullptr, "S", "key1", "v", nullptr, "[S]\nkey1 = v\n\n"},
        {"[A]\nxx = 3\n", "A", "x", "4", nullptr, "[A]\nxx = 3\nx = 4\n"},
        {"[A]\nx=1\n", "A", "x", "2", nullptr, "[A]\nx=1\nx = 2\n"},   // no blank before '=': never matched
        {"[A]\nx = 1", "A", "y", "2", nullptr, "[A]\nx = 1\ny = 2\n"}, // last line without line feed
        {"", "S", "k", "v", nullptr, "[S]\nk = v\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.after);
        // The previous case's file has to go, or a case with a null start would find one.
        std::remove(PathOf("w.ini").c_str());
        if (c.before) Write("w.ini", c.before);
        ZIniFile ini("w.ini", mHome.Path().c_str());
        EXPECT_TRUE(ini.SetValue(c.section, c.key, c.value, c.comment));
        EXPECT_EQ(Read("w.ini"), c.after);
    }
}

TEST_F(IniTest, FailedRenameKeepsTheOldFile)
{
    Write("w.ini", kAB);
    vyxplatform::SetAtomicRenameFunction(&FailingRename);
    {
        ZIniFile direct("w.ini", mHome.Path().c_str());
        // The write reports failure and the old bytes survive because the new text reaches the
        // file by way of the rename.
        EXPECT_FALSE(direct.SetValue("A", "x", "9", nullptr));
    }
    EXPECT_EQ(Read("w.ini"), kAB);
    {
        ZIniFile cached("w.ini", true);
        // In cached mode this changes memory alone, so it succeeds, and the failure first shows in
        // SaveAll. The object stays dirty, so the change is not lost and a later save can try
        // again.
        EXPECT_TRUE(cached.SetValue("A", "x", "9", nullptr));
        EXPECT_FALSE(cached.SaveAll());
        EXPECT_TRUE(cached.IsDirty());
    }
    EXPECT_EQ(Read("w.ini"), kAB);
    // No temporary file is left behind.
    ZDirectoryIterator it;
    int entries = 0;
    for (bool ok = it.First(mHome.Path().c_str()); ok; ok = it.Next())
        entries += !it.IsDirectory(); // the file itself; a leftover temporary file would count too
    EXPECT_EQ(entries, 1);
}

TEST_F(IniTest, CachedRewriteInSortedOrder)
{
    Write("c.ini", "[b]\nz = 1 ; gone\ny == 2\n\n[A]\nk = v\n");
    {
        ZIniFile ini("c.ini", true);
        ASSERT_TRUE(ini.IsCached());
        EXPECT_STREQ(ini.GetValue("B", "Y", nullptr), "2");
        EXPECT_EQ(ini.GetValue("B", "q", nullptr), nullptr);
        // The section is found as [A] and keeps that spelling in the rewritten file.
        EXPECT_TRUE(ini.SetValue("a", "j", "3", "not kept"));
        EXPECT_TRUE(ini.SetValue("b", "z", "longer value", nullptr));
        EXPECT_STREQ(ini.GetValue("b", "z", nullptr), "longer value");
        // The key already exists, so the call succeeds without changing its value.
        EXPECT_TRUE(ini.SetDefaultValue("b", "z", "ignored", nullptr));
        EXPECT_EQ(Read("c.ini"), "[b]\nz = 1 ; gone\ny == 2\n\n[A]\nk = v\n"); // written at destruction
    }
    // Sections and keys come out sorted, "==" becomes a single equals sign and the comment is
    // gone, so a cached save does not preserve the layout of a hand-edited file.
    EXPECT_EQ(Read("c.ini"), "[A]\nj = 3\nk = v\n\n[b]\ny = 2\nz = longer value\n");
    {
        ZIniFile untouched("c.ini", true);
        // Clearing a cached object drops its entries without causing a save, so the file is
        // unchanged after destruction. In direct mode the same call empties the file.
        untouched.Clear();
    }
    EXPECT_EQ(Read("c.ini"), "[A]\nj = 3\nk = v\n\n[b]\ny = 2\nz = longer value\n");
}

TEST_F(IniTest, PerComputerNamesAndDefaultFolder)
{
    char computer[256];
    GetLocalComputerName(computer, 255);
    ZIniFile ini("@Application.txt", false);
    // The leading @ is replaced by the computer name and a dot.
    EXPECT_EQ(std::string(ini.GetFileName().Buffer()), mHome.Path() + "/" + computer + ".Application.txt");
    SetSettingsFolder("");
    ZIniFile plain("plain.ini", false);
    EXPECT_EQ(std::string(plain.GetFileName().Buffer()), mHome.Path() + "/config/vyx/plain.ini");
    EXPECT_TRUE(plain.SetValue("S", "k", "v", nullptr)); // creates the folder
    std::ifstream in(mHome.Path() + "/config/vyx/plain.ini");
    EXPECT_TRUE(in.good());
}

TEST_F(IniTest, LongLinesAreNotCut)
{
    std::string longValue(20000, 'v');
    Write("l.ini", "[A]\nk = " + longValue + "\nafter = 1\n");
    ZIniFile direct("l.ini", mHome.Path().c_str());
    EXPECT_EQ(std::string(direct.GetValue("A", "k", nullptr)), longValue);
    // The key lies after the long line, so a write that cut or split that line would show in the
    // comparison below.
    EXPECT_TRUE(direct.SetValue("A", "after", "2", nullptr));
    EXPECT_EQ(Read("l.ini"), "[A]\nk = " + longValue + "\nafter = 2\n");
    ZIniFile cached("l.ini", true);
    EXPECT_EQ(std::string(cached.GetValue("A", "k", nullptr)), longValue);

    // A line beyond the read bound is read in pieces, but a rewrite keeps it whole, also when
    // only its line feed is left for the last piece.
    for (size_t length : {size_t(ZIniFile::kMaxLine) + 100, size_t(ZIniFile::kMaxLine)})
    {
        // With 100 characters over the bound, the last piece holds those and the line feed. At
        // exactly the bound, it holds the line feed alone.
        const std::string huge = std::string(length, 'h') + "\n";
        Write("h.ini", "[A]\n" + huge + "after = 1\n");
        ZIniFile rewrite("h.ini", mHome.Path().c_str());
        EXPECT_TRUE(rewrite.SetValue("A", "after", "2", nullptr));
        // Comparing inside EXPECT_TRUE keeps a failure from printing the huge texts, and the
        // length tells which case it was.
        EXPECT_TRUE(Read("h.ini") == "[A]\n" + huge + "after = 2\n") << length;
    }
}

TEST_F(IniTest, ClearDirectEmptiesTheFile)
{
    Write("e.ini", kAB);
    ZIniFile ini("e.ini", mHome.Path().c_str());
    EXPECT_TRUE(ini.Clear());
    EXPECT_EQ(Read("e.ini"), "");
}

TEST_F(IniTest, NumericFieldDecimalsReadOnce)
{
    // The per-computer file is absent: 2, and later changes are not seen by this process.
    EXPECT_EQ(ZIniFile::GetNumericFieldDecimals(), 2);
    ZIniFile ini("@Application.txt", false);
    ini.SetValue("NumericField", "Decimal", "5", nullptr);
    EXPECT_EQ(ZIniFile::GetNumericFieldDecimals(), 2);
}

TEST_F(IniTest, DamagedFilesReadWithoutHarm)
{
    std::string junk;
    for (int i = 0; i < 5000; ++i) // control bytes, high bytes, '=' and ';', one long line
    {
        // The result runs from 1 to 251, so no NUL byte occurs. For i = 1 it is 138 + 1 = 139, a
        // high byte.
        char c = static_cast<char>((i * 7919) % 251 + 1);
        // Line feeds and brackets become dots, so the junk stays one line and cannot open a
        // section.
        junk += c == '\n' || c == '[' || c == ']' ? '.' : c;
    }
    Write("j.ini", "[[]]]\n=\n[\n]\n;;;[x]\n = v\n[S]\nk\n==\n" + junk + "\n[S]\nk = 1\n");
    ZIniFile direct("j.ini", mHome.Path().c_str());
    EXPECT_STREQ(direct.GetValue("S", "k", nullptr), ""); // the bare "k" line matches first
    EXPECT_STREQ(direct.GetValue("none", "k", "d"), "d");
    ZIniFile cached("j.ini", true);
    // The modes differ on this file: the direct read stops at the bare "k", while the cached one
    // answers with the value from the second [S].
    const char* v = cached.GetValue("S", "k", nullptr);
    ASSERT_NE(v, nullptr);
    EXPECT_STREQ(v, "1");
    EXPECT_TRUE(direct.SetValue("S", "k", "2", nullptr));
    std::string after = Read("j.ini");
    EXPECT_NE(after.find(junk + "\n"), std::string::npos); // copied as it was
    EXPECT_NE(after.find("k = 2\n"), std::string::npos);
}

TEST_F(IniTest, DirectWriteKeepsLinesWithNulBytes)
{
    // Unrelated lines holding NUL bytes, one of them the last line without its line feed
    // (which gets one), come back byte for byte.
    // Built by appending: GCC 12 warns falsely on chains of + over texts holding NUL bytes.
    const auto join = [](std::initializer_list<std::string_view> parts) {
        std::string text;
        // Appending a view goes by its stored length, so a NUL byte does not end the text early.
        for (std::string_view part : parts) text.append(part);
        return text;
    };
    using namespace std::string_view_literals;
    // The sv suffix keeps the full literal length. As a plain C string the first part would end
    // after "junk = a".
    const std::string before = join({"junk = a\0b\n"sv, "[S]\nK = old\n"sv, "Z = \0\0tail\n"sv, "end\0x"sv});
    Write("nul.ini", before);
    ZIniFile ini("nul.ini", mHome.Path().c_str());
    ASSERT_TRUE(ini.SetValue("S", "K", "new", nullptr));
    // The rewrite also puts a blank line before the [S] header and writes the key as the caller
    // spelled it.
    EXPECT_EQ(Read("nul.ini"),
              join({"junk = a\0b\n"sv, "\n[S]\nK = new\n"sv, "Z = \0\0tail\n"sv, "end\0x\n"sv}));
}
