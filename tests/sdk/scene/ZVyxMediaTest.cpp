/*
 * Follows media objects through the connections that carry their data. A video passes its file
 * names to connected textures, a texture's new name travels back through the video to its
 * siblings, and a video connected to a node with a light supplies the gobo path. Connections also
 * register videos with a scene once the user belongs to it. The later tests cover generic nodes,
 * which have at most one scene root at a time, and the optical reference attribute, which brings
 * no properties or channels of its own.
 */
#include "tests/support/SceneFixture.h"
#include "sdk/object/ZPropertyType.h"
#include "sdk/scene/ZVyxLight.h"
#include "sdk/scene/ZVyxNode.h"
#include "sdk/scene/ZVyxScene.h"
#include "sdk/scene/ZVyxSceneClasses.h"
#include "sdk/scene/ZVyxTexture.h"
#include "sdk/scene/ZVyxVideo.h"

#include <gtest/gtest.h>

using namespace vyxplugins_200602;
using namespace vyxplugins_200602_ZBaselib;

namespace
{
using ZVyxMediaTest = vyxtest::SceneFixture;

// Feeds the texture from the video.
bool Connect(ZVyxVideo* video, ZVyxObject* user)
{
    // The user's property object is the destination and the video's the source. The parameter is a
    // plain object, so the same helper serves textures and nodes.
    return user->GetPropertyHandler()->ConnectSrc(video->GetPropertyHandler());
}
} // namespace

TEST_F(ZVyxMediaTest, NewVideo)
{
    ZVyxVideo* video = mManager->CreateVideo("Clip");
    ASSERT_NE(video, nullptr);
    EXPECT_STREQ(video->GetName(), "Video::Clip");
    EXPECT_EQ(video->GetObjectType(), 5);
    EXPECT_STREQ(video->GetTypeName().Buffer(), "Clip");
    EXPECT_STREQ(video->GetTypeFlags().GetStringAt(0)->Buffer(), "Clip");
    // The two names start out differently: the file name is null until one is set, while the
    // relative name is an empty string.
    EXPECT_EQ(video->GetFileName(), nullptr);
    EXPECT_STREQ(video->GetRelativeFileName(), "");
    EXPECT_EQ(video->GetPlaySpeed(), 1.0);
    EXPECT_TRUE(video->GetOriginalFormat());
    EXPECT_FALSE(video->GetUseMipMap());
    EXPECT_STREQ(video->GetOriginalFilename(), "");
    EXPECT_EQ(video->GetTakeNodeCount(), 1);
    EXPECT_EQ(ZVyxVideo::GetClassId(), ZClassIdOf_ZVyxVideoProperties);

    // The names and types below run in parallel and fix the property order, so a property added or
    // moved means changing both tables and the count of 13.
    const char* const names[] = {"FrameRate", "LastFrame", "Width",     "Height",        "Path",
                                 "StartFrame", "StopFrame", "PlaySpeed", "Offset",       "InterlaceMode",
                                 "FreeRunning", "Loop",     "AccessMode"};
    const int types[] = {ePropertyTypeDouble, ePropertyTypeInt,    ePropertyTypeInt,    ePropertyTypeInt,
                         ePropertyTypeCharPtr, ePropertyTypeInt,   ePropertyTypeInt,    ePropertyTypeDouble,
                         ePropertyTypeTime,   ePropertyTypeEnum,   ePropertyTypeBool,   ePropertyTypeBool,
                         ePropertyTypeEnum};
    ZObject* properties = video->GetPropertyHandler();
    ASSERT_EQ(properties->GetPropertyCount(), 13);
    for (int i = 0; i < 13; ++i)
    {
        SCOPED_TRACE(names[i]);
        EXPECT_STREQ(properties->GetProperty(i)->GetName(), names[i]);
        EXPECT_EQ(properties->GetProperty(i)->GetPropertyType(), types[i]);
        EXPECT_FALSE(properties->GetProperty(i)->IsAnimatable());
    }
    ZProperty* interlace = properties->FindProperty("InterlaceMode");
    ZProperty* access = properties->FindProperty("AccessMode");
    EXPECT_STREQ(interlace->GetEnumName(1), "Memory");
    EXPECT_STREQ(interlace->GetEnumName(2), "Disk Async");
    // An index one past the last entry yields null rather than a string, which marks the end of
    // the list.
    EXPECT_EQ(interlace->GetEnumName(3), nullptr);
    EXPECT_STREQ(access->GetEnumName(1), "Fields");
    EXPECT_STREQ(access->GetEnumName(7), "Full Frame Odd/Even");
    EXPECT_EQ(access->GetEnumName(8), nullptr);
    video->SetInterlaceMode(2);
    video->SetAccessMode(6);
    EXPECT_EQ(video->GetInterlaceMode(), 2);
    EXPECT_EQ(video->GetAccessMode(), 6);
    // The typed setter and the named property work on one value, so a change made through the
    // video is seen by a lookup.
    video->SetStartFrame(4);
    video->SetLoop(true);
    EXPECT_EQ(properties->FindProperty("StartFrame")->GetValueAsInt(), 4);
    EXPECT_TRUE(video->GetLoop());
}

TEST_F(ZVyxMediaTest, FileNameReachesEveryConnectedTextureOnce)
{
    ZVyxVideo* video = mManager->CreateVideo("Clip");
    ZVyxTexture* a = mManager->CreateTexture("A");
    ZVyxTexture* b = mManager->CreateTexture("B");
    ZVyxTexture* loose = mManager->CreateTexture("Loose");
    // Both names are set before anything is connected, so the texture can only get them from the
    // connection itself.
    ASSERT_TRUE(video->SetFileName("first.avi"));
    ASSERT_TRUE(video->SetRelativeFileName("rel\\first.avi"));
    ASSERT_TRUE(Connect(video, a));
    // Connecting copies the names in.
    EXPECT_STREQ(a->GetFileName(), "first.avi");
    EXPECT_STREQ(a->GetRelativeFileName(), "rel\\first.avi");
    EXPECT_STREQ(a->GetMediaName().Buffer(), "Video::Clip");
    ASSERT_TRUE(Connect(video, b));

    // Null and empty names are refused with false. Setting the name the video already has, further
    // down, still counts as success.
    EXPECT_FALSE(video->SetFileName(""));
    EXPECT_FALSE(video->SetFileName(nullptr));
    // A texture's new name reaches its video and the video's other textures.
    a->SetFileName("changed elsewhere.avi");
    EXPECT_STREQ(video->GetFileName(), "changed elsewhere.avi");
    EXPECT_STREQ(b->GetFileName(), "changed elsewhere.avi");
    EXPECT_TRUE(video->SetFileName("changed elsewhere.avi"));

    // A longer name than the buffer holds, then a shorter one.
    EXPECT_TRUE(video->SetFileName("a much longer second name.avi"));
    EXPECT_STREQ(video->GetFileName(), "a much longer second name.avi");
    for (ZVyxTexture* t : {a, b}) EXPECT_STREQ(t->GetFileName(), "a much longer second name.avi");
    EXPECT_TRUE(video->SetFileName("c.avi"));
    for (ZVyxTexture* t : {a, b}) EXPECT_STREQ(t->GetFileName(), "c.avi");
    // The unconnected texture is the control: names travel along connections, not to every texture
    // the manager holds.
    EXPECT_STRNE(loose->GetFileName(), "c.avi");
    EXPECT_STREQ(video->GetPropertyHandler()->FindProperty("Path")->GetValueAsText().Buffer(), "c.avi");
    EXPECT_TRUE(video->SetRelativeFileName("rel\\c.avi"));
    EXPECT_STREQ(b->GetRelativeFileName(), "rel\\c.avi");
    EXPECT_TRUE(mManager->DestroyVideo(video));
    EXPECT_FALSE(mManager->DestroyVideo(video));
    // The texture holds its own copy of the name, so it outlives the video that supplied it.
    EXPECT_STREQ(a->GetFileName(), "c.avi");
}

TEST_F(ZVyxMediaTest, VideoOnALightNodeGivesTheGoboAndJoinsTheScene)
{
    ZVyxScene* scene = mManager->CreateScene();
    ZVyxVideo* video = mManager->CreateVideo("Gobo");
    video->SetFileName("gobo.tif");
    ZVyxNode* lamp = mManager->CreateNode("Lamp");
    ZVyxLight* light = mManager->CreateLight();
    lamp->SetNodeAttribute(light);
    // The light is attached to the lamp before the connection is made, and the video already has
    // its name; connecting then hands that name to the light as its gobo path.
    ASSERT_TRUE(Connect(video, lamp));
    EXPECT_STREQ(light->GetGoboPath(), "gobo.tif");

    // A texture used by a node in the scene registers the video there.
    ZVyxNode* box = mManager->CreateNode("Box");
    ASSERT_TRUE(scene->GetRootNode()->AddChild(box));
    ZVyxTexture* texture = mManager->CreateTexture("Wood");
    ASSERT_TRUE(box->GetPropertyHandler()->ConnectSrc(texture->GetPropertyHandler()));
    // The earlier connection to the lamp did not register the video, because the lamp was never
    // added to this scene.
    EXPECT_EQ(scene->GetSceneRoot()->FindVideo("Video::Gobo"), nullptr);
    // The texture already feeds a node under the scene's root, so connecting the video to it makes
    // the scene known through that chain, and the video is registered once.
    ASSERT_TRUE(Connect(video, texture));
    EXPECT_EQ(scene->GetSceneRoot()->FindVideo("Video::Gobo"), video);
    EXPECT_EQ(scene->GetSceneRoot()->GetVideoCount(), 1);
    ZVyxVideo* second = mManager->CreateVideo("Other");
    ASSERT_TRUE(Connect(second, box)); // a node without a light: only the scene registration
    // The box carries no light, so this connection must not disturb the path given to the lamp's
    // light.
    EXPECT_EQ(light->GetGoboPath() != nullptr, true);
    // The manager is asked by the bare name here, while the scene root above was asked by the
    // prefixed one.
    EXPECT_EQ(mManager->FindVideo("Gobo"), video);
    EXPECT_EQ(mManager->FindVideo("Gobo", 1), nullptr);
    EXPECT_EQ(mManager->FindVideo("Other"), second);
}

TEST_F(ZVyxMediaTest, GenericNodesAndTheScene)
{
    ZVyxScene* scene = mManager->CreateScene();
    ZVyxScene* other = mManager->CreateScene();
    // A null name produces no node at all.
    EXPECT_EQ(mManager->CreateGenericNode(nullptr), nullptr);
    ZVyxGenericNode* node = mManager->CreateGenericNode("Settings");
    ASSERT_NE(node, nullptr);
    EXPECT_STREQ(node->GetName(), "Settings"); // not prefixed
    EXPECT_EQ(node->GetObjectType(), 10);
    EXPECT_STREQ(node->GetTypeName().Buffer(), "GenericNode");
    EXPECT_STREQ(node->GetTypeFlags().GetStringAt(0)->Buffer(), "GenericNode");
    EXPECT_EQ(node->GetTakeNodeCount(), 1);
    EXPECT_EQ(mManager->FindGenericNode("Settings"), node);
    // Generic nodes carry no prefix, so a lookup with one in front finds nothing.
    EXPECT_EQ(mManager->FindGenericNode("Model::Settings"), nullptr);

    EXPECT_FALSE(scene->AddGenericNode(nullptr));
    EXPECT_FALSE(scene->RemoveGenericNode(nullptr));
    EXPECT_TRUE(scene->AddGenericNode(node));
    EXPECT_EQ(node->GetSceneRoot(), scene->GetSceneRoot());
    EXPECT_EQ(scene->GetGenericNodeCount(), 1);
    EXPECT_TRUE(node->SetSceneRoot(scene->GetSceneRoot())); // the current root: nothing changes
    EXPECT_EQ(scene->GetGenericNodeCount(), 1);
    // Adding to a second scene takes the node out of the first, so one count falls to 0 as the
    // other rises to 1. Removal then clears the node's root.
    EXPECT_TRUE(other->AddGenericNode(node)); // moves
    EXPECT_EQ(scene->GetGenericNodeCount(), 0);
    EXPECT_EQ(other->GetGenericNodeCount(), 1);
    EXPECT_TRUE(other->RemoveGenericNode(node));
    EXPECT_EQ(other->GetGenericNodeCount(), 0);
    EXPECT_EQ(node->GetSceneRoot(), nullptr);

    // Clearing a scene destroys its generic nodes.
    ASSERT_TRUE(scene->AddGenericNode(node));
    // Clear goes further than removing: the manager's count drops to 0 as well, so the node
    // pointer must not be used after this. The steps below create new nodes for that reason.
    scene->Clear();
    EXPECT_EQ(scene->GetGenericNodeCount(), 0);
    EXPECT_EQ(mManager->GetGenericNodeCount(), 0);

    // Destroyed while registered, a generic node leaves its registry first.
    ZVyxGenericNode* kept = mManager->CreateGenericNode("Kept");
    ASSERT_TRUE(other->AddGenericNode(kept));
    other->GetSceneRoot()->AddGenericNode(kept); // used twice
    // The repeated registration must not leave an entry behind: one destroy call brings the
    // scene's count to 0.
    EXPECT_TRUE(mManager->DestroyGenericNode(kept));
    EXPECT_EQ(other->GetGenericNodeCount(), 0);
    EXPECT_FALSE(mManager->DestroyGenericNode(kept));

    // A scene destroyed before its generic node leaves the node without a root.
    ZVyxGenericNode* orphan = mManager->CreateGenericNode("Orphan");
    ASSERT_TRUE(other->AddGenericNode(orphan));
    // The scene goes first this time. The node survives with its root cleared to null, and is then
    // free to join another scene; the other pointer is dead from here on.
    EXPECT_TRUE(mManager->DestroyScene(other, false));
    EXPECT_EQ(orphan->GetSceneRoot(), nullptr);
    EXPECT_TRUE(scene->AddGenericNode(orphan));
}

TEST_F(ZVyxMediaTest, OpticalReference)
{
    ZVyxOpticalReference* reference = mManager->CreateOpticalReference();
    ASSERT_NE(reference, nullptr);
    EXPECT_EQ(reference->GetAttributeType(), ZVyxNodeAttribute::eOPTICAL_REFERENCE);
    // The type name and the type flag differ on purpose in these checks: the name reads "Optical",
    // while the single flag reads "Marker".
    EXPECT_STREQ(reference->GetTypeName().Buffer(), "Optical");
    ZStringList flags = reference->GetTypeFlags();
    ASSERT_EQ(flags.GetCount(), 1);
    EXPECT_STREQ(flags.GetStringAt(0)->Buffer(), "Marker");
    ZDynamicArrayTemplate<ZProperty*> list;
    reference->GetPropertyList(list);
    EXPECT_EQ(list.GetCount(), 0);
    ZVyxNode* node = mManager->CreateNode("Marker");
    // The channel count is taken before the attribute is attached, so the comparison afterwards
    // shows that attaching adds no curves to the node's default take.
    const int channels = node->GetDefaultTakeNode()->GetCurveNode()->GetCount();
    node->SetNodeAttribute(reference);
    EXPECT_EQ(node->GetDefaultTakeNode()->GetCurveNode()->GetCount(), channels);
}
