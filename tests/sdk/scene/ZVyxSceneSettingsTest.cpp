/*
 * Checks the plain value holders of a scene: thumbnails, take and scene information, and the
 * global light and time settings. Most tests build the object directly, set values and read them
 * back, to pin down defaults, clamping and what a bad index returns. Copies are tested for what
 * they share: a thumbnail pointer is shared, while time markers are duplicated. Where a manager is
 * used, it keeps the thumbnail until told to destroy it, even after the scene information has let
 * go of it.
 */
#include "tests/support/SceneFixture.h"
#include "sdk/scene/ZVyxGlobalLightSettings.h"
#include "sdk/scene/ZVyxGlobalTimeSettings.h"
#include "sdk/scene/ZVyxTakeInfo.h"

#include <gtest/gtest.h>

#include <vector>

using namespace vyxplugins_200602;

TEST(ZVyxThumbnailTest, ByteSizeTable)
{
    struct Case
    {
        // The byte count is the square of the size times the bytes per pixel: 64 * 64 * 3 = 12288
        // for format 0, and 128 * 128 * 4 = 65536 for format 1. Format 7 is counted like format 1.
        // The sizes 100, 0 and -64 have no image and give 0.
        int format, size, bytes;
    } cases[] = {{0, 64, 12288}, {1, 64, 16384}, {0, 128, 49152}, {1, 128, 65536}, {7, 128, 65536},
                 {0, 100, 0},    {1, 0, 0},      {0, -64, 0}};
    for (const Case& c : cases)
    {
        ZVyxThumbnail thumbnail;
        thumbnail.SetDataFormat(c.format);
        thumbnail.SetSize(c.size);
        EXPECT_EQ(thumbnail.GetSizeInBytes(), c.bytes) << c.format << " " << c.size;
        // A buffer exists exactly when the byte count is above zero, so callers can test the
        // pointer.
        EXPECT_EQ(thumbnail.GetThumbnailImage() != nullptr, c.bytes > 0);
    }
}

TEST(ZVyxThumbnailTest, ImageCopiesAndEmptySizes)
{
    ZVyxThumbnail thumbnail;
    // As large as the biggest image in the table above, so no copy in this test can read past its
    // end.
    std::vector<unsigned char> source(65536, 0x5A);
    // Size 0 refuses the image, whereas the unsupported size 100 accepts it and copies nothing. A
    // true result therefore does not promise that there is an image to read.
    EXPECT_FALSE(thumbnail.SetThumbnailImage(source.data())); // size 0
    thumbnail.SetSize(100);
    EXPECT_TRUE(thumbnail.SetThumbnailImage(source.data())); // nothing to copy
    EXPECT_EQ(thumbnail.GetThumbnailImage(), nullptr);
    thumbnail.SetSize(64);
    thumbnail.SetSize(64); // the first buffer is freed (LeakSanitizer)
    ASSERT_TRUE(thumbnail.SetThumbnailImage(source.data()));
    // Index 12287 is the last of the 12288 bytes of a 64 pixel image in the default format, so the
    // copy is known to reach the end.
    EXPECT_EQ(thumbnail.GetThumbnailImage()[12287], 0x5A);
}

TEST(ZVyxThumbnailTest, FormatChangedAfterTheSizeKeepsTheBufferLargeEnough)
{
    // Set the other way round than readers do: the buffer is made for three bytes a pixel,
    // then the format asks for four; every byte the thumbnail reports must be there (ASan).
    ZVyxThumbnail thumbnail;
    // With the default format this asks for 128 * 128 * 3 = 49152 bytes. The change to format 1
    // raises that to 65536, so the buffer has to grow or have been made larger.
    thumbnail.SetSize(128);
    thumbnail.SetDataFormat(1);
    ASSERT_EQ(thumbnail.GetSizeInBytes(), 65536);
    std::vector<unsigned char> source(65536, 0x11);
    // A last byte unlike the rest shows that the copy reached index 65535, well beyond the first
    // 49152 bytes.
    source.back() = 0x77;
    ASSERT_TRUE(thumbnail.SetThumbnailImage(source.data()));
    EXPECT_EQ(thumbnail.GetThumbnailImage()[65535], 0x77);
    thumbnail.SetDataFormat(0);
    EXPECT_EQ(thumbnail.GetSizeInBytes(), 49152);
    EXPECT_TRUE(thumbnail.SetThumbnailImage(source.data()));
}

TEST(ZVyxTakeInfoTest, DefaultsAndSharedThumbnail)
{
    ZVyxTakeInfo info;
    EXPECT_EQ(info.mSelected, 1);
    EXPECT_TRUE(info.mName.IsEmpty());
    EXPECT_TRUE(info.mSecondName.IsEmpty());
    EXPECT_TRUE(info.mComments.IsEmpty());
    EXPECT_EQ(info.mLocalTimeSpan.GetStart().Get(), 0);
    EXPECT_EQ(info.mReferenceTimeSpan.GetStop().Get(), 0);
    EXPECT_EQ(info.mImportOffset.Get(), 0);
    EXPECT_EQ(info.mImportOffsetMode, 1);
    EXPECT_EQ(info.GetTakeThumbnail(), nullptr);
    ZVyxThumbnail thumbnail;
    // The thumbnail is a local variable, so neither take information may delete it. The copy below
    // holds the same pointer, not an image of its own.
    info.SetTakeThumbnail(&thumbnail);
    info.mName = "Walk";
    const ZVyxTakeInfo copy(info);
    EXPECT_EQ(copy.GetTakeThumbnail(), &thumbnail);
    EXPECT_STREQ(copy.mName.Buffer(), "Walk");
}

using ZVyxSceneInfoTest = vyxtest::SceneFixture;

TEST_F(ZVyxSceneInfoTest, ClearLeavesTheThumbnailWithTheManager)
{
    ZVyxSceneInfo* info = mManager->CreateSceneInfo();
    ZVyxThumbnail* thumbnail = mManager->CreateThumbnail();
    info->mTitle = "Title";
    info->SetSceneThumbnail(thumbnail);
    ZVyxSceneInfo copy;
    copy = *info;
    EXPECT_EQ(copy.GetSceneThumbnail(), thumbnail);
    info->Clear();
    EXPECT_TRUE(info->mTitle.IsEmpty());
    EXPECT_EQ(info->GetSceneThumbnail(), nullptr);
    // Clear dropped the pointer only. The manager still counts the thumbnail and destroys it once,
    // and the second request returns false.
    EXPECT_EQ(mManager->GetThumbnailCount(), 1);
    EXPECT_TRUE(mManager->DestroyThumbnail(thumbnail));
    EXPECT_FALSE(mManager->DestroyThumbnail(thumbnail));
}

TEST(ZVyxGlobalLightSettingsTest, DefaultsAndClamps)
{
    ZVyxGlobalLightSettings settings;
    EXPECT_EQ(settings.GetAmbientColor(), ZVyxColor(0.4, 0.4, 0.4, 0.0));
    EXPECT_EQ(settings.GetFogColor(), ZVyxColor(1.0, 1.0, 1.0, 0.0));
    EXPECT_EQ(settings.GetFogStart(), 0.3);
    EXPECT_EQ(settings.GetFogEnd(), 1000.0);
    EXPECT_EQ(settings.GetFogDensity(), 0.002);
    struct FogCase
    {
        bool start;
        // The rows build on each other. Start is cut to the end value 1000, then raised to 0, then
        // set to 0.3; only because it is 0.3 by then does an end of 0.1 come back as 0.3.
        double value, expected;
    } fog[] = {{true, 2000, 1000}, {true, -1, 0}, {true, 0.3, 0.3}, {false, 0.1, 0.3}, {false, 500, 500}};
    for (const FogCase& c : fog)
    {
        if (c.start)
        {
            settings.SetFogStart(c.value);
            EXPECT_EQ(settings.GetFogStart(), c.expected) << c.value;
        }
        else
        {
            settings.SetFogEnd(c.value);
            EXPECT_EQ(settings.GetFogEnd(), c.expected) << c.value;
        }
    }
    for (double v : {-5.0, 500.0, 300.0, 12.5})
    {
        settings.SetShadowIntensity(v);
        // The accepted range is 0 to 300, both ends included: -5 becomes 0, 500 becomes 300 and
        // 12.5 stays.
        EXPECT_EQ(settings.GetShadowIntensity(), v < 0 ? 0 : (v > 300 ? 300 : v));
    }
    settings.SetAmbientColor(ZVyxColor(2, 0.5, 3, 1));
    // Colour parts are limited to 1 one by one, so 2 and 3 are cut while 0.5 is kept.
    EXPECT_EQ(settings.GetAmbientColor(), ZVyxColor(1, 0.5, 1, 1));
}

TEST(ZVyxGlobalLightSettingsTest, ShadowPlanesAndCopy)
{
    ZVyxGlobalLightSettings settings;
    EXPECT_EQ(settings.GetShadowPlane(0), nullptr);
    EXPECT_STREQ(settings.GetLastErrorString(), "Index out of range.");
    settings.AddShadowPlane(ZVyxShadowPlane());
    ZVyxShadowPlane* plane = settings.GetShadowPlane(0);
    ASSERT_NE(plane, nullptr);
    EXPECT_TRUE(plane->mEnable);
    EXPECT_EQ(plane->mNormal.mData[1], 1.0);
    EXPECT_EQ(plane->mOrigin.mData[0], 0.0);
    EXPECT_EQ(settings.GetShadowPlane(-1), nullptr);
    EXPECT_EQ(settings.GetShadowPlane(1), nullptr);
    settings.SetFogMode(3);
    ZVyxGlobalLightSettings copy;
    copy = settings;
    EXPECT_EQ(copy.GetShadowPlaneCount(), 1);
    EXPECT_EQ(copy.GetFogMode(), 3);
    settings.RestoreDefaultSettings();
    // The defaults include an empty list of shadow planes, not just the fog values.
    EXPECT_EQ(settings.GetShadowPlaneCount(), 0);
    EXPECT_EQ(settings.GetFogMode(), 0);
}

TEST(ZVyxGlobalTimeSettingsTest, GlobalDefaultsStandInForModeAndFormat)
{
    ZVyxGlobalTimeSettings settings;
    // A mode of 0, set below, still reads as 6, while 11 reads as itself. A format of 2 likewise
    // reads as 1, so these getters do not always return what was set.
    EXPECT_EQ(settings.GetTimeMode(), 6);
    EXPECT_EQ(settings.GetTimeFormat(), 1);
    settings.SetTimeMode(0);
    EXPECT_EQ(settings.GetTimeMode(), 6);
    settings.SetTimeFormat(2);
    EXPECT_EQ(settings.GetTimeFormat(), 1);
    settings.SetTimeMode(11);
    EXPECT_EQ(settings.GetTimeMode(), 11);
    settings.SetSnapOnFramesFlag(true);
    // The flag and the number are two views of one setting: true reads as 1, and the number 3
    // reads as a set flag.
    EXPECT_EQ(settings.GetSnapOnFrames(), 1);
    settings.SetSnapOnFrames(3);
    EXPECT_TRUE(settings.GetSnapOnFramesFlag());
}

TEST(ZVyxGlobalTimeSettingsTest, MarkersAndReferenceIndex)
{
    ZVyxGlobalTimeSettings settings;
    EXPECT_FALSE(settings.SetReferenceTimeIndex(0));
    EXPECT_STREQ(settings.GetLastErrorString(), "Index out of range.");
    ZVyxTimeMarker marker;
    marker.mName = "Start";
    settings.AddTimeMarker(marker);
    EXPECT_TRUE(settings.SetReferenceTimeIndex(0));
    EXPECT_EQ(settings.GetTimeMarker(-1), nullptr);
    EXPECT_EQ(settings.GetTimeMarker(1), nullptr);
    settings.RemoveAllTimeMarkers();
    // Removing the markers also resets the reference index, which would otherwise point at marker
    // 0 of an empty list.
    EXPECT_EQ(settings.GetReferenceTimeIndex(), -1);

    ZVyxGlobalTimeSettings source, target;
    for (const char* name : {"A", "B", "C"})
    {
        marker.mName = name;
        source.AddTimeMarker(marker);
    }
    source.SetReferenceTimeIndex(2);
    // Five markers against three in the source show that assignment replaces the old list: the
    // count afterwards is 3, not 8.
    for (int i = 0; i < 5; ++i) target.AddTimeMarker(marker);
    target = source;
    ASSERT_EQ(target.GetTimeMarkerCount(), 3);
    EXPECT_EQ(target.GetReferenceTimeIndex(), 2);
    // Changing the copy must leave "A" in the source, so the markers themselves are duplicated,
    // not just the pointers to them.
    target.GetTimeMarker(0)->mName = "Changed";
    EXPECT_STREQ(source.GetTimeMarker(0)->mName.Buffer(), "A");
}
