/*
 * Writes thumbnail and scene information blocks into an in-memory file and checks the raw field
 * layout as well as the objects read back. A test fills the memory through a MemoryVyx::Write
 * callback or with hand-made text, then opens a new ZVyx on it. From there it walks the fields
 * itself or passes the file to ReadThumbnailField or ReadSceneInfoField. Objects for both
 * directions come from the fixture's mManager, so the thumbnail count of that manager shows
 * whether a failed read left something behind.
 */
#include "sdk/formats/vyx/ZVyxSceneInfoBlocks.h"
#include "sdk/scene/ZVyxSdkManager.h"
#include "tests/support/SceneFixture.h"
#include "tests/support/MemoryVyx.h"

#include <gtest/gtest.h>

#include <string>

using namespace vyxplugins_200602;
using vyxtest::MemoryVyx;

namespace
{
class SceneInfoBlocksTest : public vyxtest::SceneFixture
{
protected:
    // Format and size have to be set before the loop, because GetSizeInBytes follows from both:
    // size 64 gives 12288 bytes in format 0 and 16384 in format 1. The byte pattern wraps at 256
    // (i = 37 gives 262, stored as 6) and repeats after 256 bytes, so a lost or shifted byte shows
    // up in a comparison.
    ZVyxThumbnail* Thumbnail(int size, int format)
    {
        ZVyxThumbnail* t = mManager->CreateThumbnail();
        t->SetDataFormat(format);
        t->SetSize(size);
        for (int i = 0; i < t->GetSizeInBytes(); ++i)
            t->GetThumbnailImage()[i] = static_cast<unsigned char>(i * 7 + 3);
        return t;
    }
    // The six texts all differ, so a reader or writer that swaps two of them fails. No thumbnail
    // is attached; a test that needs one adds it.
    ZVyxSceneInfo* Info()
    {
        ZVyxSceneInfo* info = mManager->CreateSceneInfo();
        info->mTitle = "Walk";
        info->mSubject = "Cycle";
        info->mAuthor = "Ann";
        info->mKeywords = "biped run";
        info->mRevision = "3";
        info->mComment = "take two";
        return info;
    }
};

// Reads the values of "ImageData" inside the "Thumbnail" block of the main section.
int ImageDataCount(MemoryVyx& mem, int* size = nullptr)
{
    ZVyx f;
    // -1 stands for a block that cannot be opened and also for a block without "ImageData". A
    // result of 0 therefore means that the field is there but holds no values, which is what the
    // size 32 cases expect.
    if (!mem.Open(f) || !f.FieldReadBegin("Thumbnail") || !f.FieldReadBlockBegin()) return -1;
    if (size) *size = f.FieldReadNamedI("Size", -1);
    int count = -1;
    if (f.FieldReadBegin("ImageData"))
    {
        count = f.FieldReadGetCount();
        f.FieldReadEnd();
    }
    return count;
}
} // namespace

TEST_F(SceneInfoBlocksTest, ThumbnailTableOfSizesAndFormats)
{
    struct Case
    {
        // The value count is size * size * 3 for format 0 and size * size * 4 for format 1: 64 *
        // 64 * 3 = 12288, 128 * 128 * 4 = 65536. Size 32 has no image bytes in either format, yet
        // its block is still written with its size.
        int size, format, values;
    } cases[] = {{64, 0, 12288}, {64, 1, 16384}, {128, 0, 49152}, {128, 1, 65536}, {32, 0, 0}, {32, 1, 0}};
    for (bool binary : {true, false})
        for (const Case& c : cases)
        {
            SCOPED_TRACE(testing::Message() << "size " << c.size << " format " << c.format << " binary " << binary);
            ZVyxThumbnail* written = Thumbnail(c.size, c.format);
            MemoryVyx mem(binary, 4 << 20);
            ASSERT_TRUE(mem.Write([&](ZVyx& f) { WriteThumbnailBlock(f, written); }));
            int size = 0;
            EXPECT_EQ(ImageDataCount(mem, &size), c.values);
            EXPECT_EQ(size, c.size);

            ZVyx f;
            ASSERT_TRUE(mem.Open(f));
            ZVyxThumbnail* read = ReadThumbnailField(f, *mManager);
            ASSERT_NE(read, nullptr);
            EXPECT_EQ(read->GetSize(), c.size);
            EXPECT_EQ(read->GetDataFormat(), c.format);
            // This has to stop the test on a mismatch, since the loop below indexes the read
            // buffer up to c.values.
            ASSERT_EQ(read->GetSizeInBytes(), c.values);
            for (int i = 0; i < c.values; ++i)
                ASSERT_EQ(read->GetThumbnailImage()[i], written->GetThumbnailImage()[i]) << i;
        }
}

TEST_F(SceneInfoBlocksTest, ThumbnailOfSizeZeroOrNoneWritesNothing)
{
    // Without a SetSize call the new thumbnail has size zero. "After" is written last to show that
    // the two skipped calls left the file in a state where the next field still lands in the main
    // section.
    ZVyxThumbnail* empty = mManager->CreateThumbnail();
    MemoryVyx mem(false);
    ASSERT_TRUE(mem.Write([&](ZVyx& f) {
        WriteThumbnailBlock(f, empty);
        WriteThumbnailBlock(f, nullptr);
        f.FieldWriteNamedI("After", 1);
    }));
    ZVyx f;
    ASSERT_TRUE(mem.Open(f));
    EXPECT_EQ(f.FieldGetInstanceCount("Thumbnail"), 0);
    EXPECT_EQ(f.FieldReadNamedI("After", 0), 1);
}

TEST_F(SceneInfoBlocksTest, ThumbnailReadingOfHandMadeBlocks)
{
    // When usable is false the read must return null. Otherwise bytes is the expected buffer size,
    // firstBytes holds its first three values, and the rest must be zero. In "low byte kept", 300
    // becomes 300 - 256 = 44 and -1 becomes 255. "size 32" gives an object with no buffer bytes,
    // so its value 9 is dropped.
    struct Case
    {
        const char* name;
        std::string block;
        bool usable;
        int firstBytes[3];
        int bytes;
    } cases[] = {
        {"encoding 1", "Version: 100\n Format: 0\n Size: 64\n ImageEncoding: 1\n ImageData: 1,2,3\n", false, {0, 0, 0}, 0},
        {"size 0", "Format: 0\n Size: 0\n ImageData: 1\n", false, {0, 0, 0}, 0},
        {"size missing", "Format: 1\n ImageData: 1\n", false, {0, 0, 0}, 0},
        {"low byte kept", "Format: 0\n Size: 64\n ImageData: 300,255,-1\n", true, {44, 255, 255}, 12288},
        {"no data", "Format: 1\n Size: 128\n", true, {0, 0, 0}, 65536},
        {"size 32", "Format: 0\n Size: 32\n ImageData: 9\n", true, {0, 0, 0}, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        MemoryVyx mem(false);
        mem.SetText("; VYX 6.0.0 project file\n\nThumbnail:  {\n " + c.block + "}\n");
        ZVyx f;
        ASSERT_TRUE(mem.Open(f));
        // Taken before the read, so that a thumbnail created and then destroyed inside
        // ReadThumbnailField leaves the count equal.
        const int before = mManager->GetThumbnailCount();
        ZVyxThumbnail* t = ReadThumbnailField(f, *mManager);
        EXPECT_EQ(t != nullptr, c.usable);
        if (!t)
        {
            EXPECT_EQ(mManager->GetThumbnailCount(), before); // the unusable one is destroyed
            continue;
        }
        ASSERT_EQ(t->GetSizeInBytes(), c.bytes);
        // With c.bytes at 0, as for size 32, neither loop runs and the image pointer is not
        // touched.
        for (int i = 0; i < 3 && i < c.bytes; ++i)
            EXPECT_EQ(t->GetThumbnailImage()[i], c.firstBytes[i]);
        for (int i = 3; i < c.bytes; ++i)
            ASSERT_EQ(t->GetThumbnailImage()[i], 0) << i;
    }
}

TEST_F(SceneInfoBlocksTest, HundredValuesFillTheStartAndZeroTheRest)
{
    // The values run from 1 to 100 rather than from 0, so the first byte can be told from the zero
    // fill. Byte 99 holds 100 and byte 100 is the first zero.
    std::string values;
    for (int i = 0; i < 100; ++i)
        values += (i ? "," : "") + std::to_string(i + 1);
    MemoryVyx mem(false);
    mem.SetText("; VYX 6.0.0 project file\n\nThumbnail:  {\n Format: 0\n Size: 64\n ImageData: " + values + "\n}\n");
    ZVyx f;
    ASSERT_TRUE(mem.Open(f));
    ZVyxThumbnail* t = ReadThumbnailField(f, *mManager);
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->GetSizeInBytes(), 12288);
    for (int i = 0; i < 12288; ++i)
        ASSERT_EQ(t->GetThumbnailImage()[i], i < 100 ? i + 1 : 0) << i;
}

TEST_F(SceneInfoBlocksTest, SceneInfoOfBothFormsReadsTheSame)
{
    ZVyxSceneInfo* info = Info();
    info->SetSceneThumbnail(Thumbnail(64, 1));
    for (bool binary : {true, false})
        for (EVyxSceneInfoForm form : {EVyxSceneInfoForm::eVyx5, EVyxSceneInfoForm::eVyx6})
        {
            SCOPED_TRACE(testing::Message() << "binary " << binary << " form " << int(form));
            MemoryVyx mem(binary);
            ASSERT_TRUE(mem.Write([&](ZVyx& f) { WriteSceneInfoBlock(f, info, form); }));
            ZVyx f;
            ASSERT_TRUE(mem.Open(f));
            ASSERT_TRUE(f.FieldReadBegin("SceneInfo"));
            EXPECT_STREQ(f.FieldReadS(), "SceneInfo::GlobalInfo");
            // The count covers all values of the field, including the name already read above: the
            // name and "UserData" for eVyx6, the name alone for eVyx5.
            EXPECT_EQ(f.FieldReadGetCount(), form == EVyxSceneInfoForm::eVyx6 ? 2 : 1);
            if (form == EVyxSceneInfoForm::eVyx6)
            {
                EXPECT_STREQ(f.FieldReadS(), "UserData");
            }
            f.FieldReadEnd();
            // FieldReadBegin goes on to the next field of that name, so without the reset
            // ReadSceneInfoField would not find the one "SceneInfo" again.
            f.FieldReadResetPosition();

            ZVyxSceneInfo* read = ReadSceneInfoField(f, *mManager);
            ASSERT_NE(read, nullptr);
            EXPECT_STREQ(read->mTitle.Buffer(), "Walk");
            EXPECT_STREQ(read->mSubject.Buffer(), "Cycle");
            EXPECT_STREQ(read->mAuthor.Buffer(), "Ann");
            EXPECT_STREQ(read->mKeywords.Buffer(), "biped run");
            EXPECT_STREQ(read->mRevision.Buffer(), "3");
            EXPECT_STREQ(read->mComment.Buffer(), "take two");
            ASSERT_NE(read->GetSceneThumbnail(), nullptr);
            EXPECT_EQ(read->GetSceneThumbnail()->GetSizeInBytes(), 16384);
            // One sample byte, 5 * 7 + 3 = 38, is enough here; ThumbnailTableOfSizesAndFormats
            // compares whole images.
            EXPECT_EQ(read->GetSceneThumbnail()->GetThumbnailImage()[5], info->GetSceneThumbnail()->GetThumbnailImage()[5]);
        }
}

TEST_F(SceneInfoBlocksTest, SceneInfoLayoutWithEmptyTextsAndNoThumbnail)
{
    ZVyxSceneInfo* info = mManager->CreateSceneInfo();
    MemoryVyx mem(false);
    // Of the three calls only the first may write, which is why one "SceneInfo" is expected below.
    ASSERT_TRUE(mem.Write([&](ZVyx& f) {
        WriteSceneInfoBlock(f, info, EVyxSceneInfoForm::eVyx6);
        WriteSceneInfoBlock(f, nullptr, EVyxSceneInfoForm::eVyx6);
        WriteSceneInfoRelation(f, nullptr);
    }));
    ZVyx f;
    ASSERT_TRUE(mem.Open(f));
    EXPECT_EQ(f.FieldGetInstanceCount("SceneInfo"), 1);
    ASSERT_TRUE(f.FieldReadBegin("SceneInfo"));
    ASSERT_TRUE(f.FieldReadBlockBegin());
    // "Type", "Version", then "MetaData": no "Thumbnail" between them.
    EXPECT_EQ(f.FieldGetCount(), 3);
    EXPECT_EQ(f.FieldGetInstanceCount("Thumbnail"), 0);
    const std::string text = mem.Text();
    // A missing "Type" or "Version" gives npos, the largest size_t, and fails one of the two order
    // checks. Only "MetaData:" needs its own check against npos.
    const size_t type = text.find("Type: \"UserData\"", text.find("SceneInfo:")), version = text.find("Version: 100", text.find("SceneInfo:")),
                 meta = text.find("MetaData:");
    ASSERT_NE(meta, std::string::npos);
    EXPECT_LT(type, version);
    EXPECT_LT(version, meta);
    ASSERT_TRUE(f.FieldReadBegin("MetaData"));
    ASSERT_TRUE(f.FieldReadBlockBegin());
    for (const char* name : {"Title", "Subject", "Author", "Keywords", "Revision", "Comment"})
    {
        // An empty text must still be written as a field. The count of 1 and the default "absent"
        // both tell an empty field from a missing one.
        ASSERT_EQ(f.FieldGetInstanceCount(name), 1) << name;
        EXPECT_STREQ(f.FieldReadNamedS(name, "absent"), "") << name;
    }
}

TEST_F(SceneInfoBlocksTest, RelationEntryIsTheTwoValuesAndAnEmptyBlock)
{
    ZVyxSceneInfo* info = Info();
    MemoryVyx mem(true);
    ASSERT_TRUE(mem.Write([&](ZVyx& f) { WriteSceneInfoRelation(f, info); }));
    ZVyx f;
    ASSERT_TRUE(mem.Open(f));
    ASSERT_TRUE(f.FieldReadBegin("SceneInfo"));
    EXPECT_STREQ(f.FieldReadS(), "SceneInfo::GlobalInfo");
    EXPECT_STREQ(f.FieldReadS(), "UserData");
    ASSERT_TRUE(f.FieldReadBlockBegin());
    EXPECT_EQ(f.FieldGetCount(), 0);
}

TEST_F(SceneInfoBlocksTest, SceneInfoTypeIsComparedWithoutCase)
{
    // A "Type" that is present but empty does not match either, so the block gives no scene
    // information.
    struct Case
    {
        const char* type;
        bool read;
    } cases[] = {{"UserData", true}, {"userDATA", true}, {"Other", false}, {"", false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.type);
        MemoryVyx mem(false);
        mem.SetText(std::string("; VYX 6.0.0 project file\n\nSceneInfo: \"SceneInfo::GlobalInfo\" {\n Type: \"") +
                    c.type + "\"\n Version: 100\n}\n");
        ZVyx f;
        ASSERT_TRUE(mem.Open(f));
        ZVyxSceneInfo* read = ReadSceneInfoField(f, *mManager);
        EXPECT_EQ(read != nullptr, c.read);
        if (read)
        {
            // No "MetaData": six empty texts, no thumbnail.
            EXPECT_TRUE(read->mTitle.IsEmpty());
            EXPECT_TRUE(read->mComment.IsEmpty());
            EXPECT_EQ(read->GetSceneThumbnail(), nullptr);
        }
    }
}
