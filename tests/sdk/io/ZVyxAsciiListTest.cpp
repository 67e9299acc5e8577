// ASCII field lists tokenised where the text lies: comment lines, blocks skipped mid-line,
// braces in quotes, and the same lists from a memory file and from a stream without one.
#include "sdk/io/ZVyxFieldParser.h"
#include "tests/sdk/io/VyxTestStream.h"
#include "tests/support/MemoryStream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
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
} // namespace
