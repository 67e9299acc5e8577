/*
 * Exercises the scene text format through its reader and writer, and through the orvhost command
 * line run in-process. The fixture tests load or build a scene in the shared host, write it out
 * and compare bytes, with kScene as the canonical text. The table of BadCase rows then feeds the
 * reader malformed and limit-sized texts, checking the message and that a refusal changes nothing.
 * Because the host is one global object, tests reset it before use and again afterwards.
 */
#include "host/OrvHostCommands.h"
#include "host/OrvScene.h"
#include "tests/support/TempFiles.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace
{
using namespace orvhost;

// Canonical form: dump gives these bytes back.
const char* kScene = R"(orvscene 1
fps 25
unit 2 2.54
app-id 2
range -4800 96000
time 160
ambient 0.100000001 0.200000003 0.300000012
render 1920 1080
node "Root \"one\"" {
  controller 8197 0
  pos 1.5 -2 3.25
  rot 0 0 0.707106769 0.707106769
  scale -1 1 1
  object 16 9 0
  derived
  modifier 398157908 2781586083 off
  modifier 1 2 on
  offset 1 2 3 0 0 0 1 1 1 1
  selected
  node "child" {
    offset 0 0 0 0 0 0 1 1 1 1
    hidden
  }
}
node "second" {
  controller 37204 0
  pos 0 0 0
  rot 0 0 0 1
  scale 1 1 1
  offset 0 0 0 0 0 0 1 1 1 1
}
)";

// Gives each test an empty host and hands it back empty, since the host outlives the test. The
// temporary-file base supplies PathOf for the tests that go through files.
class OrvScene : public vyxtest::TempFileTest
{
protected:
    void SetUp() override { ResetHostForTests(); }
    void TearDown() override { ResetHostForTests(); }
    Interface* Host() { return GetCOREInterface(); }

    // Runs orvhost with args; returns its status, its output in out and its errors in err.
    int Run(std::vector<std::string> args, std::string* out = nullptr, std::string* err = nullptr)
    {
        args.insert(args.begin(), "orvhost");
        // argv points into the strings of args, so args must not grow or change after this point.
        // It is taken by value, which gives RunOrvHost writable text of its own.
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        char *o = nullptr, *e = nullptr;
        size_t on = 0, en = 0;
        FILE* of = open_memstream(&o, &on);
        FILE* ef = open_memstream(&e, &en);
        int rc = RunOrvHost(int(argv.size()), argv.data(), of, ef);
        // A memory stream's buffer pointer and size are only dependable after a flush or close, so
        // both streams are closed before o and e are read. The buffers then belong to the caller
        // and are freed below.
        std::fclose(of);
        std::fclose(ef);
        if (out) *out = std::string(o, on);
        if (err) *err = std::string(e, en);
        std::free(o);
        std::free(e);
        return rc;
    }
};

TEST_F(OrvScene, LoadThenDumpGivesTheSameBytes)
{
    std::string error;
    ASSERT_TRUE(ReadOrvScene(Host(), kScene, error)) << error;
    EXPECT_EQ(WriteOrvScene(Host()), kScene);
    // What was read is in the host.
    INode* root = Host()->FindNode("Root \"one\"");
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(Host()->GetFrameRate(), 25);
    EXPECT_EQ(Host()->GetAnimRange().start, -4800);
    EXPECT_EQ(root->GetTMController()->scale.x, -1.0f);
    // The node has no parent but the scene root, so its position line, 1.5 -2 3.25, shows up
    // unchanged in its world matrix.
    EXPECT_EQ(root->GetNodeTM(0).GetTrans().y, -2.0f);
    auto* derived = static_cast<DerivedObject*>(root->GetObjectRef());
    // Super class 2 marks a derived object. The cast above is unchecked, so this assertion has to
    // stop the test before derived is used.
    ASSERT_EQ(root->GetObjectRef()->SuperClassID(), 2u);
    ASSERT_EQ(derived->NumModifiers(), 2);
    // Modifiers are numbered in file order, so index 0 is the line that ends in off.
    EXPECT_FALSE(derived->GetModifier(0)->IsEnabled());
    EXPECT_EQ(derived->GetBaseObject()->ClassID(), (Class_ID{9, 0}));
    EXPECT_TRUE(root->GetChildNode(0)->hidden);
    // The child has no controller line, and reading must leave it without one instead of inventing
    // a default; otherwise the dump would gain lines.
    EXPECT_EQ(root->GetChildNode(0)->GetTMController(), nullptr);
    ASSERT_EQ(Host()->GetSelection().size(), 1u);
    EXPECT_EQ(Host()->GetSelection()[0], root);
}

// A name may hold any byte but 0 (one read from another format a control character): the saved
// scene writes each control character as \xHH, keeps every line one line, and loads back the
// same names.
TEST_F(OrvScene, NamesWithControlCharactersSaveAndLoadBack)
{
    std::string every;
    for (int c = 1; c < 0x20; ++c)
        every += char(c);
    // Besides the control characters below 0x20, the names cover 0x7F, the quote and the
    // backslash, which have meaning inside a quoted name, and a two-byte UTF-8 letter.
    const std::vector<std::string> names = {"line\nbreak", "tab\there", "\x7F\"q\"\\\xC3\xA9", every};
    for (const std::string& name : names)
        Host()->GetRootNode()->AddChild(std::make_unique<INode>(name));
    const std::string text = WriteOrvScene(Host());
    EXPECT_NE(text.find("node \"line\\x0Abreak\" {\n"), std::string::npos) << text;
    // The cast matters where char is signed: byte 0xC3 would be negative there and would wrongly
    // count as below 0x20.
    for (char c : text)
        EXPECT_TRUE(c == '\n' || static_cast<unsigned char>(c) >= 0x20) << int(c);
    // Empties the host so that the names compared below can only have come from the text.
    ResetHostForTests();
    std::string error;
    ASSERT_TRUE(ReadOrvScene(Host(), text, error)) << error;
    ASSERT_EQ(Host()->GetRootNode()->NumberOfChildren(), int(names.size()));
    for (size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(Host()->GetRootNode()->GetChildNode(int(i))->GetName(), names[i]);
    EXPECT_EQ(WriteOrvScene(Host()), text);
}

TEST_F(OrvScene, CommandLineLoadSaveLoadDumpsTheSameBytes)
{
    vyxtest::Spill(PathOf("in.orvscene"), kScene);
    std::string first, second, err;
    ASSERT_EQ(Run({"load", PathOf("in.orvscene"), "dump", "save", PathOf("out.orvscene")}, &first, &err), 0) << err;
    // The second run must get its scene from the saved file, not from what the first run left in
    // the host.
    ResetHostForTests();
    ASSERT_EQ(Run({"load", PathOf("out.orvscene"), "dump"}, &second, &err), 0) << err;
    EXPECT_EQ(first, kScene);
    EXPECT_EQ(second, kScene);
    EXPECT_EQ(vyxtest::Slurp(PathOf("out.orvscene")), kScene);
}

TEST_F(OrvScene, CommandsChangeTheSceneInOrder)
{
    vyxtest::Spill(PathOf("in.orvscene"), kScene);
    std::string out, err;
    // The order of the commands decides the result. The new command discards the loaded nodes and
    // the earlier settings, so fps goes from 60 back to 30 and the range from 0 4800 back to 0
    // 16000, while the unit set after it stays 3 0.5.
    ASSERT_EQ(Run({"load", PathOf("in.orvscene"), "set", "fps", "60", "set", "range", "0", "4800", "set", "app-id",
                   "1", "select", "second", "new", "set", "unit", "3", "0.5", "dump"},
                  &out, &err),
              0)
        << err;
    EXPECT_EQ(out, "orvscene 1\nfps 30\nunit 3 0.5\napp-id 1\nrange 0 16000\ntime 0\nambient 0 0 0\nrender 640 480\n");
    // Runs on the host the first command line left behind, so load has to bring the nodes back.
    // The file marks the root node as selected; select replaces that selection, which is why
    // exactly one node remains in it.
    ASSERT_EQ(Run({"load", PathOf("in.orvscene"), "select", "second", "set", "fps", "60", "dump"}, &out, &err), 0);
    EXPECT_NE(out.find("fps 60\n"), std::string::npos);
    EXPECT_EQ(Host()->GetSelection().size(), 1u);
    EXPECT_EQ(Host()->GetSelection()[0]->GetName(), "second");
}

TEST_F(OrvScene, FailedCommandsExitNonZeroAndSayWhy)
{
    struct Row
    {
        std::vector<std::string> args;
        const char* message;
    };
    const Row rows[] = {
        {{"load", "/nonexistent.orvscene"}, "cannot open"},
        {{"select", "nobody"}, "no node named nobody"},
        {{"set", "fps", "0"}, "bad set fps"},
        {{"set", "range", "5", "4"}, "bad set range"},
        {{"addon", "nothing", "on"}, "bad addon"},
        {{"addon", "limbra", "maybe"}, "bad addon"},
        {{"frobnicate"}, "bad command"},
        {{}, "no command"},
        {{"--plugin"}, "needs a value"},
    };
    for (const Row& r : rows) {
        std::string err;
        EXPECT_NE(Run(r.args, nullptr, &err), 0) << r.message;
        // The message may stand anywhere in the error output, so the rows give only its telling
        // part.
        EXPECT_NE(err.find(r.message), std::string::npos) << err;
    }
}

// One text for the reader. A null error means that the text must be read; otherwise it must be
// refused. The name also becomes part of the test's name, so names must stay distinct once their
// punctuation and spaces turn into underscores.
struct BadCase
{
    const char* name;
    // Owns its text, because several rows build theirs with the helpers below.
    std::string text;
    const char* error; // expected start of the message
};

std::string Nested(int depth)
{
    std::string s = "orvscene 1\n";
    for (int i = 0; i < depth; ++i)
        s += "node \"n\" {\n";
    for (int i = 0; i < depth; ++i)
        s += "}\n";
    return s;
}

std::string Modifiers(int count)
{
    std::string s = "orvscene 1\nnode \"n\" {\nderived\n";
    for (int i = 0; i < count; ++i)
        s += "modifier 1 2 on\n";
    return s + "}\n";
}

std::string NamedNode(size_t length)
{
    return "orvscene 1\nnode \"" + std::string(length, 'a') + "\" {\n}\n";
}

// Pads a valid setting with trailing spaces, which the reader accepts, so that only the length can
// be at fault. The length leaves out the newline and must be at least 6, the size of "fps 30", or
// the subtraction wraps.
std::string LongLine(size_t length)
{
    std::string line = "fps 30";
    line += std::string(length - line.size(), ' ');
    return "orvscene 1\n" + line + "\n";
}

const BadCase kBad[] = {
    {"empty", "", "line 1: not an orvscene 1 file"},
    {"other magic", "orvscene 2\n", "line 1: not an orvscene 1 file"},
    {"unclosed", "orvscene 1\nnode \"a\" {\n", "line 3: node \"a\" not closed"},
    {"stray close", "orvscene 1\n}\n", "line 2: unmatched"},
    {"bad number", "orvscene 1\nfps 3x\n", "line 2: bad setting"},
    {"range start after end", "orvscene 1\nrange 5 4\n", "line 2: bad setting \"range\""},
    // The unit's type and scale as `set unit` takes them: 0 (inch) to 6 (kilometre), above 0.
    {"unit kilometres", "orvscene 1\nunit 6 1000\n", nullptr},
    {"unit type past kilometres", "orvscene 1\nfps 30\nunit 7 1\n", "line 3: bad setting \"unit\": TYPE 7 is not 0 to 6"},
    {"unit scale zero", "orvscene 1\nunit 6 0\n", "line 2: bad setting \"unit\": SCALE 0 is not a positive number"},
    {"range of one time", "orvscene 1\nrange 5 5\n", nullptr},
    {"nan", "orvscene 1\nnode \"a\" {\ncontroller 8197 0\npos nan 0 0\n}\n", "line 4: bad node line \"pos\""},
    {"huge float", "orvscene 1\nambient 1e99 0 0\n", "line 2: bad setting"},
    {"tiny float reads", "orvscene 1\nambient 1e-40 0 0\n", nullptr},
    {"pos without controller", "orvscene 1\nnode \"a\" {\npos 0 0 0\n}\n", "line 3: bad node line"},
    {"two controllers", "orvscene 1\nnode \"a\" {\ncontroller 8197 0\ncontroller 8197 0\n}\n", "line 4: bad node line"},
    // A class id the export would not take for its kind is refused, with the ids it takes.
    {"unknown controller", "orvscene 1\nnode \"a\" {\ncontroller 1 0\n}\n",
     "line 3: unknown class 1 0 for \"controller\" (it takes 8197 0, 37204 0, 37206 0, 12305 0, 1310871312 1326265360)"},
    {"Limbra controller", "orvscene 1\nnode \"a\" {\ncontroller 1310871312 1326265360\n}\n", nullptr},
    {"unknown trimesh", "orvscene 1\nnode \"a\" {\ntrimesh 10 0\n}\n",
     "line 3: unknown class 10 0 for \"trimesh\" (it takes 9 0, 3830386867 0)"},
    {"unknown polymesh", "orvscene 1\nnode \"a\" {\npolymesh 9 0 1\n}\n",
     "line 3: unknown class 9 0 for \"polymesh\" (it takes 1562457754 0, 469250957 422535320)"},
    {"unknown stdmtl", "orvscene 1\nstdmtl 0 4 0 \"m\" 1 0 0 0 1 1 1 0 0 0 10 0 1 0 0 0 0 0 1 0\n",
     "line 2: unknown class 4 0 for \"stdmtl\" (it takes 2 0, 3 0)"},
    {"unknown multimtl", "orvscene 1\nmultimtl 0 2 0 \"m\" 1\n",
     "line 2: unknown class 2 0 for \"multimtl\" (it takes 512 0)"},
    {"multimtl", "orvscene 1\nmultimtl 0 512 0 \"m\" 1\n", nullptr},
    {"modifier without stack", "orvscene 1\nnode \"a\" {\nmodifier 1 2 on\n}\n", "line 3: bad node line"},
    {"class word too big", "orvscene 1\nnode \"a\" {\nobject 16 4294967296 0\n}\n", "line 3: bad node line"},
    {"unterminated name", "orvscene 1\nnode \"a {\n}\n", "line 2: unterminated name"},
    {"bad escape", "orvscene 1\nnode \"a\\n\" {\n}\n", "line 2: bad escape"},
    {"byte escape", "orvscene 1\nnode \"a\\x0a\\x1F\\xff\" {\n}\n", nullptr},
    {"byte escape of 0", "orvscene 1\nnode \"a\\x00\" {\n}\n", "line 2: bad escape"},
    {"byte escape cut", "orvscene 1\nnode \"a\\x4\" {\n}\n", "line 2: bad escape"},
    {"byte escape not hex", "orvscene 1\nnode \"a\\xG1\" {\n}\n", "line 2: bad escape"},
    {"control character", "orvscene 1\nfps\x01 30\n", "line 2: control character"},
    {"unquoted name", "orvscene 1\nnode a {\n}\n", "line 2: expected node"},
    {"depth at limit", Nested(OrvSceneLimits::kMaxDepth), nullptr},
    {"depth one past", Nested(OrvSceneLimits::kMaxDepth + 1), "line 10002: nodes nested deeper than 10000"},
    {"modifiers at limit", Modifiers(OrvSceneLimits::kMaxModifiers), nullptr},
    {"modifiers one past", Modifiers(OrvSceneLimits::kMaxModifiers + 1), "line 1028: more than 1024 modifiers"},
    {"name at limit", NamedNode(OrvSceneLimits::kMaxName), nullptr},
    {"name one past", NamedNode(OrvSceneLimits::kMaxName + 1), "line 2: name longer than 1024 bytes"},
    {"line at limit", LongLine(OrvSceneLimits::kMaxLine), nullptr},
    {"line one past", LongLine(OrvSceneLimits::kMaxLine + 1), "line 2: line longer than 4096 bytes"},
};

class OrvSceneInput : public ::testing::TestWithParam<BadCase>
{
};

TEST_P(OrvSceneInput, RefusedWithItsLineOrRead)
{
    ResetHostForTests();
    Interface* host = GetCOREInterface();
    // A node and a setting are planted first, so that a refusal late in a file would show if
    // earlier lines had already been applied. The row with 1025 modifiers, for example, fails only
    // after a node and 1024 modifiers were accepted.
    host->GetRootNode()->AddChild(std::make_unique<INode>("kept"));
    host->SetFrameRate(48);
    std::string error;
    const BadCase& c = GetParam();
    bool ok = ReadOrvScene(host, c.text, error);
    if (!c.error) {
        EXPECT_TRUE(ok) << error;
    } else {
        ASSERT_FALSE(ok);
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
        // A refused file leaves the scene as it was.
        EXPECT_NE(host->FindNode("kept"), nullptr);
        EXPECT_EQ(host->GetFrameRate(), 48);
    }
    ResetHostForTests();
}

// Test names may hold only letters, digits and underscores, so "byte escape of 0" becomes
// byte_escape_of_0. The cast keeps isalnum defined for bytes above 0x7F.
INSTANTIATE_TEST_SUITE_P(Table, OrvSceneInput, ::testing::ValuesIn(kBad), [](const auto& info) {
    std::string n = info.param.name;
    for (char& ch : n)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return n;
});

TEST(OrvSceneCut, EveryPrefixIsReadOrRefusedCleanly)
{
    std::string text = kScene;
    // Runs from the empty text up to and including the whole scene, so the input is cut once at
    // each byte: inside names, escapes, numbers and open nodes.
    for (size_t n = 0; n <= text.size(); ++n) {
        ResetHostForTests();
        std::string error;
        bool ok = ReadOrvScene(GetCOREInterface(), text.substr(0, n), error);
        // Only prefixes that end between top-level items read.
        if (!ok) {
            // Nothing is asserted about which lengths read. A refusal must carry a line number,
            // even when the cause is that the text ran out.
            EXPECT_EQ(error.rfind("line ", 0), 0u) << n << ": " << error;
        }
    }
    ResetHostForTests();
}
} // namespace
