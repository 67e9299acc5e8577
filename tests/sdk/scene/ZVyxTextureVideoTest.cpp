/*
 * Checks how file names travel between a texture and the video connected to it as a source. A name
 * set on a texture goes to its video and from there to the other textures fed by the same video.
 * Only the first connected video takes part, and refused or unchanged names go nowhere. The
 * connection has to be made before the name is set for the name to travel this way.
 */
#include "tests/support/SceneFixture.h"
#include "sdk/scene/ZVyxTexture.h"
#include "sdk/scene/ZVyxVideo.h"

#include <gtest/gtest.h>

using namespace vyxplugins_200602;

namespace
{
using ZVyxTextureVideoTest = vyxtest::SceneFixture;

// Connects the video as a source of the texture, in that direction; the result tells whether the
// connection was made.
bool TextureVideoFeed(ZVyxVideo* video, ZVyxTexture* texture)
{
    return texture->GetPropertyHandler()->ConnectSrc(video->GetPropertyHandler());
}
} // namespace

TEST_F(ZVyxTextureVideoTest, NamesSetOnTextureReachItsVideoOnly)
{
    ZVyxVideo* video = mManager->CreateVideo("Clip");
    ZVyxVideo* loose = mManager->CreateVideo("Loose");
    ZVyxTexture* texture = mManager->CreateTexture("T");
    ZVyxTexture* sibling = mManager->CreateTexture("S");
    ASSERT_TRUE(TextureVideoFeed(video, texture));
    // Two textures share one video, so a name set on the first can be watched arriving at the
    // second.
    ASSERT_TRUE(TextureVideoFeed(video, sibling));
    EXPECT_EQ(texture->GetConnectedVideo(), video);
    ASSERT_EQ(video->GetFileName(), nullptr); // a video with no name yet takes the texture's

    EXPECT_TRUE(texture->SetFileName("wood.tif"));
    EXPECT_TRUE(texture->SetRelativeFileName("maps\\wood.tif"));
    EXPECT_STREQ(video->GetFileName(), "wood.tif");
    EXPECT_STREQ(video->GetRelativeFileName(), "maps\\wood.tif");
    // Through the video to its other textures, and back without end.
    EXPECT_STREQ(sibling->GetFileName(), "wood.tif");
    EXPECT_STREQ(sibling->GetRelativeFileName(), "maps\\wood.tif");
    EXPECT_STREQ(texture->GetFileName(), "wood.tif");

    // The video already has a name now, so this shows that a later name replaces it and does not
    // only fill an empty one.
    EXPECT_TRUE(texture->SetFileName("a rather longer name for the stone map.tif"));
    EXPECT_STREQ(video->GetFileName(), "a rather longer name for the stone map.tif");
    EXPECT_STREQ(sibling->GetFileName(), "a rather longer name for the stone map.tif");

    // Refused names change nothing anywhere.
    EXPECT_FALSE(texture->SetFileName(""));
    EXPECT_FALSE(texture->SetRelativeFileName(nullptr));
    EXPECT_STREQ(video->GetFileName(), "a rather longer name for the stone map.tif");
    EXPECT_STREQ(video->GetRelativeFileName(), "maps\\wood.tif");

    // A video without names reports them differently: null for the file name, an empty text for
    // the relative one.
    EXPECT_EQ(loose->GetFileName(), nullptr);
    EXPECT_STREQ(loose->GetRelativeFileName(), "");
}

TEST_F(ZVyxTextureVideoTest, OnlyTheFirstSourceIsTheTexturesVideo)
{
    ZVyxVideo* first = mManager->CreateVideo("First");
    ZVyxVideo* second = mManager->CreateVideo("Second");
    ZVyxTexture* texture = mManager->CreateTexture("T");
    // The videos get different names before they are connected, so a name arriving at the wrong
    // one can be told apart.
    ASSERT_TRUE(first->SetFileName("first.tif"));
    ASSERT_TRUE(second->SetFileName("second.tif"));
    ASSERT_TRUE(TextureVideoFeed(first, texture));
    ASSERT_TRUE(TextureVideoFeed(second, texture));
    // Connecting the second video succeeds but does not replace the first as the texture's video.
    EXPECT_EQ(texture->GetConnectedVideo(), first);

    EXPECT_TRUE(texture->SetFileName("mine.tif"));
    EXPECT_STREQ(first->GetFileName(), "mine.tif");
    EXPECT_STREQ(second->GetFileName(), "second.tif");
    // The second video's current name again is a no-op that leaves the texture alone.
    EXPECT_TRUE(second->SetFileName("second.tif"));
    EXPECT_STREQ(texture->GetFileName(), "mine.tif");
}

TEST_F(ZVyxTextureVideoTest, TextureWithoutVideoKeepsItsNames)
{
    ZVyxTexture* texture = mManager->CreateTexture("T");
    EXPECT_EQ(texture->GetConnectedVideo(), nullptr);
    // With no video to pass the name to, the setters still succeed and the texture keeps the names
    // itself.
    EXPECT_TRUE(texture->SetFileName("alone.tif"));
    EXPECT_TRUE(texture->SetRelativeFileName("alone_rel.tif"));
    EXPECT_STREQ(texture->GetFileName(), "alone.tif");
    EXPECT_STREQ(texture->GetRelativeFileName(), "alone_rel.tif");
}
