// ASCII field lists tokenised where the text lies: comment lines, blocks skipped mid-line,
// braces in quotes, and the same lists from a memory file and from a stream without one.
#include "sdk/io/ZVyxFieldParser.h"
#include "tests/sdk/io/VyxTestStream.h"
#include "tests/support/CountingHooks.h"
#include "tests/support/MemoryStream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <numeric>
#include <string>
#include <utility>
#include <vector>

using namespace vyxplugins_200602;
using namespace vyxplugins_200602_ZBaselib;

namespace
{
// "name=v1|v2" per occurrence in file order of entries, "{...}" for a block's list.
std::string Describe(ZVyxFieldParser& p)
{
    std::string out;
    for (int e = 0; e < p.GetEntryCount(); ++e)
        for (int k = 0; k < p.GetInstanceCount(e); ++k)
        {
            if (!p.Begin(e, k)) return out + "!";
            out += std::string(p.GetEntryName(e)) + "=";
            for (int v = 0; p.GetRemain() > 0; ++v)
                out += (v ? "|" : "") + std::string(p.ReadS());
            if (p.IsBlock())
            {
                bool damaged = false;
                ZVyxFieldParser* child = p.CreateChild(&damaged);
                out += child ? "{" + Describe(*child) + "}" : "{!}";
                p.DestroyChild();
            }
            out += ";";
        }
    return out;
}

TEST(ZVyxAsciiList, CommentsBlocksAndQuotes)
{
    struct Case
    {
        const char* text;
        const char* expected;
    } cases[] = {
        {"A: 1\n  ; B: 2\nC: 3\n", "A=1;C=3;"},
        {"A: 1 ; B: 2\n", "1 ; B=2;A=;"},
        {"A: x{\n X: 1\n}\n", "A=x{X=1;};"},
        {"A: \"{\" {\n X: 1\n}\n", "A={{X=1;};"},
        {"A: \"a\" \"b {\n", "A=a|b {;"},
        {"P: {\n A: {\n  ; }\n  X: 1\n } ; y\n}\n", "P={A=;|y{X=1;};};"},
        {"P: {\n A: {\n  X: \"}\"\n }\n B: 2\n}\n", "P={A={X=};};B=2;};"},
        {"P: {\n A: {\n }\n \"Lcl T\": 3\n}\nQ: 4\n", "P={A={};Lcl T=3;};Q=4;"},
        {"P: {; c\n X: 1\n}\n", "P={X=1;};"},
        {"P: {\n A: 1\n", "P={A=1;};"},
        {"1, 2 A: 3\n", "=1;2 A=3;"},
        {"a:A:b:a:\n", "a=;a=;a=;b=;"},
        // Values are found again from their name when read: across comment lines and blocks
        // between them, and a field's values read after a later field's.
        {"B: 1,\n ; c\n 2 {\n X: 1\n} 3\nA: 4, 5\n", "A=4|5;B=1|2|3{X=1;};"},
        {"x y z\nB: 1 2\nA: q r\n", "=x|y|z;A=q|r;B=1|2;"},
        // Blocks never closed hold the rest of the text, whatever is closed inside them.
        {"P: {\n A: {\n  X: 1\n  B: { Y: 2 }\n  Z: 3\n", "P={A={B={Y=2;};X=1;Z=3;};};"},
        {"P: {\n A: 1 {\n  B: \"}\" {\n ; }\n  }\n C: 2\n", "P={A=1{B=}{};C=2;};};"},
        {"P: { A: { B: { C: {\nD: 1 } E: 2\n", "P={A={B={C={D=1;};E=2;};};};"},
        {"P: {\n A: {\n }\n B: {\n  X: 1\nQ: 4\n", "P={A={};B={Q=4;X=1;};};"},
        // Tokens and names that stop at a block or at their list's end with a stop byte close
        // behind it, which the scan must not take.
        {"A: value1234{X: 1}, b\n", "A=value1234|b{X=1;};"},
        {"P: {\n A: abcdefgh}\nB: 1,2\n", "B=1|2;P={A=abcdefgh;};"},
        {"P: {\n A: \"abcdefgh}\nB: 1\n", "P={A=abcdefgh};B=1;};"},
        {"A: \"a long quoted value\"{X: 1}: q\n", "A=a long quoted value|q{X=1;};"},
        {"Lcl Translation abc{X: 1}: 2, \"q:\"\n", "=Lcl|Translation|abc|2|q:{X=1;};"},
    };
    for (const Case& k : cases)
        for (bool view : {true, false})
        {
            vyxtest::VectorStream s(reinterpret_cast<const uint8_t*>(k.text), std::strlen(k.text));
            if (view) s.SetView(s.mBytes.data(), s.mBytes.size());
            vyxtest::TestErrors errors;
            ZVyxFieldParser p(&s, &errors, 0, std::strlen(k.text), false, false, nullptr, 1);
            ASSERT_TRUE(p.Parse()) << k.text;
            EXPECT_EQ(Describe(p), k.expected) << k.text << (view ? " (view)" : " (stream)");
        }
}
// An occurrence opened again reads its values from the first, whatever was read before.
TEST(ZVyxAsciiList, ReopenedOccurrenceStartsOver)
{
    const char text[] = "A: 1, 2, 3\nB: 7\nA: 4\n";
    vyxtest::VectorStream s(reinterpret_cast<const uint8_t*>(text), std::strlen(text));
    vyxtest::TestErrors errors;
    ZVyxFieldParser p(&s, &errors, 0, std::strlen(text), false, false, nullptr, 1);
    ASSERT_TRUE(p.Parse());
    const int a = p.FindEntry("A");
    ASSERT_TRUE(p.Begin(a, 0));
    EXPECT_EQ(p.ReadI(), 1);
    EXPECT_EQ(p.ReadI(), 2);
    ASSERT_TRUE(p.Begin(a, 1));
    EXPECT_EQ(p.ReadI(), 4);
    EXPECT_EQ(p.GetRemain(), 0);
    ASSERT_TRUE(p.Begin(a, 0));
    EXPECT_EQ(p.GetRemain(), 3);
    EXPECT_EQ(p.ReadI(), 1);
    EXPECT_EQ(p.ReadI(), 2);
    EXPECT_EQ(p.ReadI(), 3);
    EXPECT_EQ(p.ReadI(), 0); // past the end
}

// The room made ahead for a list's names comes from the colons its scan sees; names that scan
// does not count (a quote before the colon) and colons that file no name (bare runs) leave
// every occurrence filed as before, in a top list and in a block alike.
TEST(ZVyxAsciiList, NamesTheScanMiscountsAreAllFiled)
{
    std::string names, colons = "P: {\n";
    for (int i = 0; i < 300; ++i)
        names += "a\"" + std::to_string(i) + ": " + std::to_string(i) + "\n";
    colons += std::string(1000, ':') + "\n" + names + "B: 2, 3\n}\n";
    names += "{\n X: 1\n}\n";
    for (const std::string& text : {names, colons})
    {
        vyxtest::VectorStream s(reinterpret_cast<const uint8_t*>(text.data()), text.size());
        vyxtest::TestErrors errors;
        ZVyxFieldParser top(&s, &errors, 0, text.size(), false, false, nullptr, 1);
        ASSERT_TRUE(top.Parse());
        ZVyxFieldParser* p = &top;
        bool damaged = false;
        if (text == colons)
        {
            ASSERT_TRUE(top.Begin(top.FindEntry("P"), 0));
            p = top.CreateChild(&damaged);
            ASSERT_NE(p, nullptr);
            ASSERT_TRUE(p->Begin(p->FindEntry("B"), 0));
            EXPECT_EQ(p->ReadI(), 2);
            EXPECT_EQ(p->ReadI(), 3);
        }
        EXPECT_EQ(p->GetEntryCount(), text == colons ? 301 : 300);
        for (int i = 0; i < 300; ++i)
        {
            const std::string name = "a\"" + std::to_string(i);
            const int e = p->FindEntry(name.c_str());
            ASSERT_GE(e, 0) << name;
            ASSERT_EQ(p->GetInstanceCount(e), 1);
            ASSERT_TRUE(p->Begin(e, 0));
            EXPECT_EQ(p->ReadI(), i);
            // The last name's occurrence holds the block after it.
            EXPECT_EQ(p->IsBlock(), text == names && i == 299) << name;
        }
        if (p != &top) top.DestroyChild();
    }
}
// Grouping's name table grows with the names a list holds, not its occurrences: 200 names met
// three times over (the second time in other case) group into 200 entries in name order, each
// with its occurrences in file order, in a top list and in blocks one kept child reads in
// turn (a long list, a short one, the long one again).
TEST(ZVyxAsciiList, ManyNamesGroupAcrossTableGrowth)
{
    std::string list, expected;
    std::vector<std::string> names;
    for (int round = 0; round < 3; ++round)
        for (int k = 0; k < 200; ++k)
        {
            const int i = k * 7 % 200; // each round in the same mixed order
            list += std::string(round == 1 ? "n" : "N") + std::to_string(i) + ": " + std::to_string(round) + "\n";
        }
    for (int i = 0; i < 200; ++i)
        names.push_back("N" + std::to_string(i));
    std::sort(names.begin(), names.end());
    for (const std::string& name : names)
        for (int round = 0; round < 3; ++round)
            expected += name + "=" + std::to_string(round) + ";";
    const std::string blocks = "A: {\n" + list + "}\nB: {\n x: 1\n X: 2\n y: 3\n}\nC: {\n" + list + "}\n";
    const std::string inBlocks = "A={" + expected + "};B={x=1;x=2;y=3;};C={" + expected + "};";
    for (const auto& [text, want] : {std::pair{list, expected}, std::pair{blocks, inBlocks}})
    {
        vyxtest::VectorStream s(reinterpret_cast<const uint8_t*>(text.data()), text.size());
        vyxtest::TestErrors errors;
        ZVyxFieldParser p(&s, &errors, 0, text.size(), false, false, nullptr, 1);
        ASSERT_TRUE(p.Parse());
        EXPECT_EQ(p.GetEntryCount(), text == list ? 200 : 3);
        EXPECT_EQ(Describe(p), want);
        const int e = p.FindEntry("n123");
        if (text == list)
        {
            ASSERT_GE(e, 0);
            EXPECT_STREQ(p.GetEntryName(e), "N123");
            EXPECT_EQ(p.GetInstanceCount(e), 3);
        }
    }
}
// Empty fields of one name in a row are filed as one run; each still reads as a field of its
// own, in file order among the fields of its name: beside fields with values, names in other
// case or quotes, comment lines, a block after a run's last field and a run inside a block.
TEST(ZVyxAsciiList, EmptyFieldRunsReadAsTheirFields)
{
    const std::string text = "a:a:a: 1\nb:\na:a:\nA:a: {\n c:c:c:\n}\na:\"a\":a: 2\na:\n"
                             "d:d:\n ; c\nd:d:\ne:e:\n{\n X: 1\n}\nf:f:f:{ Y: 2 }\n"
                             "h i:h i:h i:\"q\":\"q\":\"q\":g:g:g:g,:g:";
    const std::string expected = "a=;a=;a=1;a=;a=;a=;a={c=;c=;c=;};a=;a=;a=2;a=;b=;d=;d=;d=;d=;e=;e={X=1;};"
                                 "f=;f=;f={Y=2;};g=;g=;g=g;g=;h i=;h i=;h i=;q=;q=;q=;";
    for (bool view : {true, false})
    {
        vyxtest::VectorStream s(reinterpret_cast<const uint8_t*>(text.data()), text.size());
        if (view) s.SetView(s.mBytes.data(), s.mBytes.size());
        vyxtest::TestErrors errors;
        ZVyxFieldParser p(&s, &errors, 0, text.size(), false, false, nullptr, 1);
        ASSERT_TRUE(p.Parse());
        EXPECT_EQ(Describe(p), expected);
        // Fields opened out of order and one past the last.
        const int a = p.FindEntry("a");
        ASSERT_EQ(p.GetInstanceCount(a), 11);
        const struct
        {
            int field;
            const char* value;
            bool block;
        } reads[] = {{9, "2", false}, {2, "1", false}, {6, "", true},
                     {5, "", false},  {10, "", false}, {0, "", false}};
        for (const auto& r : reads)
        {
            ASSERT_TRUE(p.Begin(a, r.field)) << r.field;
            EXPECT_EQ(p.GetValueCount(), *r.value ? 1 : 0) << r.field;
            EXPECT_STREQ(p.ReadS(), r.value) << r.field;
            EXPECT_EQ(p.IsBlock(), r.block) << r.field;
        }
        EXPECT_FALSE(p.Begin(a, 11));
        // Read in turn by name, as a reader does.
        p.Rewind();
        std::string values;
        while (p.BeginNext("a"))
        {
            values += std::string(p.ReadS()) + "|";
            p.End();
        }
        EXPECT_EQ(values, "||1|||||||2||");
    }
}

// A line of empty fields costs less memory than its bytes, at the top and in a block: all the
// parse asks for, summed, stays below the line's length.
TEST(ZVyxAsciiList, EmptyFieldLineCostsLessThanItsBytes)
{
    std::string line;
    for (int i = 0; i < 20000; ++i)
        line += "a:";
    for (const std::string& text : {line + "\n", "P: {\n" + line + "\n}\n"})
    {
        vyxtest::VectorStream s(reinterpret_cast<const uint8_t*>(text.data()), text.size());
        s.SetView(s.mBytes.data(), s.mBytes.size());
        vyxtest::TestErrors errors;
        vyxtest::CountingHooks hooks;
        ZVyxFieldParser top(&s, &errors, 0, text.size(), false, false, nullptr, 1);
        ASSERT_TRUE(top.Parse());
        ZVyxFieldParser* p = &top;
        bool damaged = false;
        if (text[0] == 'P')
        {
            ASSERT_TRUE(top.Begin(top.FindEntry("P"), 0));
            p = top.CreateChild(&damaged);
            ASSERT_NE(p, nullptr);
        }
        const int a = p->FindEntry("a");
        ASSERT_EQ(p->GetInstanceCount(a), 20000);
        ASSERT_TRUE(p->Begin(a, 19999));
        EXPECT_EQ(p->GetValueCount(), 0);
        const size_t asked = std::accumulate(hooks.sSizes.begin(), hooks.sSizes.end(), size_t(0));
        EXPECT_LT(asked, line.size()) << hooks.sSizes.size() << " requests";
        if (p != &top) top.DestroyChild();
    }
}
} // namespace
