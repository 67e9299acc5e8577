// Custom-attribute lines of the ".orvscene" text: canonical round trip and hostile lines.
#include "host/HostCustAttrib.h"
#include "host/OrvScene.h"

#include <gtest/gtest.h>

namespace
{
using namespace orvhost;

// The text is already in the form the writer produces, header lines and two-space indents
// included, because the test compares the dump with it byte for byte. In this raw string the
// backslashes are part of the scene text, so "Props \"A\"" reaches the reader with its escapes. Id
// 32769 after 3 shows that ids may have gaps, and "Empty" covers an attribute without params.
constexpr char kCustAttribOrv[] = R"(orvscene 1
fps 30
unit 1 1
app-id 1
range 0 16000
time 0
ambient 0 0 0
render 640 480
node "Box01" {
  controller 8197 0
  pos 0 0 0
  rot 0 0 0 1
  scale 1 1 1
  object 16 9069504 0
  derived
  custattrib "Props \"A\"" 1 2
  param 0 float "Height" 1.5
  param 1 int "Count" -3
  param 2 color "Tint" 1 0 0.5
  param 3 bool "On" 1
  param 32769 string "Note" "a \"b\""
  custattrib "Empty" 0 0
  offset 0 0 0 0 0 0 1 1 1 1
}
)";

TEST(OrvSceneCustAttrib, LoadThenDumpGivesTheSameBytes)
{
    // The host is shared by the tests of a process, and a failed ASSERT leaves a test before its
    // closing reset, so each test also resets at its start.
    ResetHostForTests();
    std::string error;
    ASSERT_TRUE(ReadOrvScene(GetCOREInterface(), kCustAttribOrv, error)) << error;
    EXPECT_EQ(WriteOrvScene(GetCOREInterface()), kCustAttribOrv);
    ICustAttribContainer* c = GetCustAttribContainer(GetCOREInterface()->FindNode("Box01"), false);
    ASSERT_TRUE(c && c->GetNumCustAttribs() == 2);
    // The name in memory has lost the backslashes of the text; the writer has to put them back for
    // the dump to match.
    EXPECT_EQ(c->GetCustAttrib(0)->GetName(), "Props \"A\"");
    ParamDef* count = c->GetCustAttrib(0)->GetParamBlock(0)->FindById(1);
    ASSERT_NE(count, nullptr);
    EXPECT_EQ(count->i, -3);
    ResetHostForTests();
}

// Attributes live on the base object: a stack made after them keeps them.
TEST(OrvSceneCustAttrib, AttributesSurviveAStackAddedAfterThem)
{
    ResetHostForTests();
    std::string error;
    // The header lines and indents are left out here: the reader takes them as optional, though
    // the writer always gives them.
    ASSERT_TRUE(ReadOrvScene(GetCOREInterface(),
                             "orvscene 1\nnode \"n\" {\nobject 16 1 0\ncustattrib \"a\" 1 2\nparam 0 int \"p\" 4\n"
                             "derived\n}\n",
                             error))
        << error;
    ICustAttribContainer* c = GetCustAttribContainer(GetCOREInterface()->FindNode("n"), false);
    ASSERT_TRUE(c && c->GetNumCustAttribs() == 1);
    // This reads by position in the block, where the test above looks a param up by its id.
    EXPECT_EQ(c->GetCustAttrib(0)->GetParamBlock(0)->params[0].i, 4);
    ResetHostForTests();
}

std::string CaLines(int attribs, int params)
{
    std::string s = "orvscene 1\nnode \"n\" {\nobject 16 1 0\n";
    for (int a = 0; a < attribs; ++a)
        s += "custattrib \"a\" 1 2\n";
    for (int p = 0; p < params; ++p)
        s += "param " + std::to_string(p) + " float \"p\" 0\n";
    return s + "}\n";
}

TEST(OrvSceneCustAttrib, HostileLinesAreRefusedWithTheirLine)
{
    const struct
    {
        const char* name;
        std::string text;
        // Null means the text must load; otherwise this is how the error must begin.
        const char* error;
    } rows[] = {
        {"attribs at limit", CaLines(OrvSceneCustAttribLimits::kMaxAttribs, 0), nullptr},
        {"attribs one past", CaLines(OrvSceneCustAttribLimits::kMaxAttribs + 1, 0), "line 260: more than 256"},
        {"params at limit", CaLines(1, OrvSceneCustAttribLimits::kMaxParams), nullptr},
        {"params one past", CaLines(1, OrvSceneCustAttribLimits::kMaxParams + 1), "line 1029: more than 1024 params"},
        {"no object", "orvscene 1\nnode \"n\" {\ncustattrib \"a\" 1 2\n}\n", "line 3: custattrib on a node"},
        {"param first", "orvscene 1\nnode \"n\" {\nobject 16 1 0\nparam 0 float \"p\" 0\n}\n", "line 4: expected param"},
        {"id too big", "orvscene 1\nnode \"n\" {\nobject 16 1 0\ncustattrib \"a\" 1 2\nparam 65536 float \"p\" 0\n}\n",
         "line 5: expected param"},
        {"unknown type", "orvscene 1\nnode \"n\" {\nobject 16 1 0\ncustattrib \"a\" 1 2\nparam 0 text \"p\" 0\n}\n",
         "line 5: bad param value"},
        {"colour short", "orvscene 1\nnode \"n\" {\nobject 16 1 0\ncustattrib \"a\" 1 2\nparam 0 color \"p\" 1 1\n}\n",
         "line 5: bad param value"},
        {"bool 2", "orvscene 1\nnode \"n\" {\nobject 16 1 0\ncustattrib \"a\" 1 2\nparam 0 bool \"p\" 2\n}\n",
         "line 5: bad param value"},
        {"int past 32 bits",
         "orvscene 1\nnode \"n\" {\nobject 16 1 0\ncustattrib \"a\" 1 2\nparam 0 int \"p\" 2147483648\n}\n",
         "line 5: bad param value"},
        {"repeated id",
         "orvscene 1\nnode \"n\" {\nobject 16 1 0\ncustattrib \"a\" 1 2\nparam 0 int \"p\" 1\nparam 0 int \"q\" 1\n}\n",
         "line 6: param id 0 repeated"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        ResetHostForTests();
        std::string error;
        const bool ok = ReadOrvScene(GetCOREInterface(), r.text, error);
        if (!r.error) {
            EXPECT_TRUE(ok) << error;
            continue;
        }
        ASSERT_FALSE(ok);
        // Searching back from position 0 can match only at the start, so this is a prefix test and
        // the message may go on after it.
        EXPECT_EQ(error.rfind(r.error, 0), 0u) << error;
    }
    ResetHostForTests();
}
} // namespace
