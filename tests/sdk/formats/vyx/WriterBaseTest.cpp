// The writer and reader bases: status tables, export-version tags and the node-name checks.
#include "tests/support/SceneFixture.h"
#include "sdk/formats/vyx/ZVyxReader.h"
#include "sdk/scene/ZVyxNode.h"
#include "sdk/scene/ZVyxScene.h"

#include <gtest/gtest.h>

using namespace vyxplugins_200602;
using namespace vyxplugins_200602_ZBaselib;

namespace
{
// Gives the abstract writer and reader bases stub subclasses whose overrides return false or null,
// so that only the code of the bases is under test. Each test constructs a stub on the fixture's
// manager and calls base methods on it. Results come back as a return value, through the status
// code and text, or in a string the method fills. No file is opened, so the order of calls matters
// only where a test changes the scene or the stub between two checks.
class TestWriter : public ZVyxWriter
{
public:
    explicit TestWriter(ZVyxSdkManager* manager) : ZVyxWriter(manager)
    {
        // The null entry ends the list and is not counted as a tag: the version test gets 2 back.
        static const char* const kTags[] = {"VYX200602_QP75", "VYX60_QP60", nullptr};
        SetSupportedVersions(kTags);
    }
    bool FileCreate(const char*) override { return false; }
    bool FileClose() override { return false; }
    bool IsFileOpen() override { return false; }
    ZStreamOptions* GetWriteOptions() override { return nullptr; }
    bool Write(ZVyxScene*, ZStreamOptions*) override { return false; }
    bool PreprocessScene(ZVyxScene*) override { return false; }
    bool PostprocessScene(ZVyxScene*) override { return false; }
};

class TestReader : public ZVyxReader
{
public:
    using ZVyxReader::ZVyxReader;
    bool FileOpen(const char*) override { return false; }
    bool FileClose() override { return false; }
    bool IsFileOpen() override { return false; }
    ZStreamOptions* GetReadOptions(bool) override { return nullptr; }
    bool Read(ZVyxScene*, ZStreamOptions*) override { return false; }
};

class WriterBaseTest : public vyxtest::SceneFixture
{
protected:
    ZVyxNode* Add(ZVyxNode* parent, const char* name)
    {
        ZVyxNode* node = mManager->CreateNode(name);
        EXPECT_TRUE(parent->AddChild(node));
        return node;
    }
};
} // namespace

TEST_F(WriterBaseTest, StatusTablesHoldTheirTexts)
{
    TestWriter writer(mManager);
    EXPECT_EQ(writer.GetStatusCode(), -1);
    writer.GetStatus().SetErrorCode(ZVyxWriter::eStreamOptionsNotSet);
    EXPECT_STREQ(writer.GetStatusText(), "Stream options not set");
    TestReader reader(mManager);
    reader.GetStatus().SetErrorCode(ZVyxReader::eWrongPassword);
    EXPECT_STREQ(reader.GetStatusText(), "Wrong password");
}

TEST_F(WriterBaseTest, ExportVersionMustMatchExactly)
{
    TestWriter writer(mManager);
    // Tags are compared with case, and a refused one leaves the export version empty.
    EXPECT_FALSE(writer.SetExportVersion(ZString("vyx60_qp60")));
    EXPECT_TRUE(writer.GetExportVersion().IsEmpty());
    EXPECT_TRUE(writer.SetExportVersion(ZString("VYX60_QP60")));
    EXPECT_STREQ(writer.GetExportVersion().Buffer(), "VYX60_QP60");
    ZStringArray tags;
    writer.GetSupportedVersions(tags);
    ASSERT_EQ(tags.GetCount(), 2);
    EXPECT_STREQ(tags[0]->Buffer(), "VYX200602_QP75");
    // The array holds pointers to strings, which are freed here.
    ZStringArrayDeleteAll(tags);
}

TEST_F(WriterBaseTest, NamesWithBlanksAreReportedOnce)
{
    ZVyxScene* scene = mManager->CreateScene();
    ZVyxNode* arm = Add(scene->GetRootNode(), "Arm");
    Add(arm, "Left Hand");
    Add(arm, "Tab\tName");
    TestWriter writer(mManager);
    ZString report;
    // A tab counts as a blank just as a space does. False means a name was found, and each goes
    // into the report after a newline and four spaces.
    EXPECT_FALSE(writer.CheckSpaceInNodeNames(arm, report));
    EXPECT_STREQ(report.Buffer(), "\n    Model::Left Hand\n    Model::Tab\tName");
    ZString clean;
    EXPECT_TRUE(writer.CheckSpaceInNodeNames(Add(scene->GetRootNode(), "Clean"), clean));
    EXPECT_TRUE(clean.IsEmpty());
}

// A over B gives null until B is flagged, then B. Once C makes the root branch, B is still the
// only flagged node; flagging C too leaves no single choice and gives null. With B cleared and D
// flagged under C, both flagged nodes lie on one branch and the upper one, C, is the answer.
TEST_F(WriterBaseTest, FindRootNodeFollowsTheSingleChainToAFlaggedNode)
{
    ZVyxScene* scene = mManager->CreateScene();
    TestWriter writer(mManager);
    EXPECT_EQ(writer.FindRootNode(scene), nullptr);
    ZVyxNode* a = Add(scene->GetRootNode(), "A");
    ZVyxNode* b = Add(a, "B");
    EXPECT_EQ(writer.FindRootNode(scene), nullptr) << "no flagged node on the chain";
    b->SetFlagged(true);
    EXPECT_EQ(writer.FindRootNode(scene), b);
    ZVyxNode* c = Add(scene->GetRootNode(), "C");
    EXPECT_EQ(writer.FindRootNode(scene), b) << "the one flagged node where the nodes branch";
    c->SetFlagged(true);
    EXPECT_EQ(writer.FindRootNode(scene), nullptr) << "two flagged roots";
    b->SetFlagged(false);
    Add(c, "D")->SetFlagged(true);
    EXPECT_EQ(writer.FindRootNode(scene), c) << "the flagged node that holds the other";
}

TEST_F(WriterBaseTest, DuplicateNamesAreReportedOnceEach)
{
    ZVyxScene* scene = mManager->CreateScene();
    ZVyxNode* a = Add(scene->GetRootNode(), "A");
    TestReader reader(mManager);
    ZString report;
    EXPECT_TRUE(reader.CheckDuplicateNodeNames(scene->GetRootNode(), report));
    Add(a, "Twin");
    Add(a, "Twin");
    Add(a, "Twin");
    // Three nodes share the name, yet the report must hold one line for it; a line per node would
    // fail the exact comparison.
    EXPECT_FALSE(reader.CheckDuplicateNodeNames(scene->GetRootNode(), report));
    EXPECT_STREQ(report.Buffer(), "\n    Model::Twin");
}
