// The writer frame with its scene information, "Takes" and "Summary".
#include "WriterFixture.h"
#include "sdk/io/ZVyx.h"
#include "sdk/scene/ZVyxTakeInfo.h"
#include "sdk/scene/ZVyxSdkManager.h"

#include <gtest/gtest.h>

using namespace vyxplugins_200602;
using vyxtest::AddKey;

namespace
{
// Build must run before Write, because it fills mScene, and both tests check the same content: one
// node under the root, one take with one key, and scene information with an author.
class WriterTakesFrameTest : public vyxtest::WriterFixture
{
protected:
    void Build()
    {
        ZVyxNode* hips = AddNode(mScene->GetRootNode(), "Hips");
        ASSERT_TRUE(mScene->CreateTake("Walk"));
        // The key goes into whichever take node is current, so "Walk" has to be selected before
        // AddKey asks for the curve.
        hips->SetCurrentTakeNode("Walk");
        AddKey(hips->GetCurrentTakeNode()->GetLclTranslationX(), 1.0, 2.0f);
        hips->SetCurrentTakeNode(0);
        ZVyxSceneInfo* info = mManager->CreateSceneInfo();
        info->mAuthor = "Ann";
        mScene->SetSceneInfo(info);
    }
};
} // namespace

TEST_F(WriterTakesFrameTest, BinaryFileHoldsSceneInfoTakesAndSummary)
{
    Build();
    const std::string bytes = Write(ZVyxWriterVyx6::eBinary);
    ZVyx f;
    ASSERT_TRUE(f.FileOpen(bytes.data(), bytes.size(), true, true, nullptr));
    // Each block is closed before the next is looked up, in the reverse order of opening, so that
    // the search starts from the top level again.
    for (const char* block : {"Objects", "Relations"})
    {
        SCOPED_TRACE(block);
        ASSERT_TRUE(f.FieldReadBegin(block));
        ASSERT_TRUE(f.FieldReadBlockBegin());
        ASSERT_TRUE(f.FieldReadBegin("SceneInfo"));
        EXPECT_STREQ(f.FieldReadS(), "SceneInfo::GlobalInfo");
        EXPECT_STREQ(f.FieldReadS(), "UserData");
        f.FieldReadEnd();
        f.FieldReadBlockEnd();
        f.FieldReadEnd();
    }
    ASSERT_TRUE(f.FieldReadBegin("Takes"));
    ASSERT_TRUE(f.FieldReadBlockBegin());
    ASSERT_TRUE(f.FieldReadBegin("Take"));
    EXPECT_STREQ(f.FieldReadS(), "Walk");
    f.FieldReadEnd();
    f.FieldReadBlockEnd();
    f.FieldReadEnd();
    // "Summary" lies in an extension section and not beside "Takes", so the main section is closed
    // first and section 0 opened after it.
    f.CloseSection();
    ASSERT_EQ(f.GetExtensionSectionCount(), 1);
    ASSERT_TRUE(f.OpenExtensionSection(0));
    ASSERT_TRUE(f.FieldReadBegin("Summary"));
    ASSERT_TRUE(f.FieldReadBlockBegin());
    EXPECT_EQ(f.FieldReadNamedI("Version", 0), 101);
    EXPECT_EQ(f.FieldGetInstanceCount("SceneInfo"), 1);
}

TEST_F(WriterTakesFrameTest, AsciiFileHasTakesButNoSummary)
{
    Build();
    const std::string text = Write(ZVyxWriterVyx6::eAscii);
    EXPECT_NE(text.find("Takes:  {"), std::string::npos);
    // The file name of the take is its name with ".tak" added, here "Walk" to "Walk.tak".
    EXPECT_NE(text.find("FileName: \"Walk.tak\""), std::string::npos);
    EXPECT_EQ(text.find("Summary"), std::string::npos);
}
