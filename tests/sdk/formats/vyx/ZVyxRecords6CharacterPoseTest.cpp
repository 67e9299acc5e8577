// Character poses written and read back: the pose's own scene (its hierarchy with global
// transforms and its character's links) comes back in VYX 6 binary and ASCII files and in VYX 5
// files; the characters option governs them; a pose inside a pose's scene is refused.
#include "LaidFile.h"
#include "SceneFiles.h"
#include "sdk/character/ZVyxCharacter.h"
#include "sdk/character/ZVyxCharacterPose.h"
#include "sdk/formats/vyx/ZVyxReader5.h"
#include "sdk/formats/vyx/ZVyxWriter5.h"
#include "sdk/scene/ZVyxNode.h"
#include "sdk/scene/ZVyxScene.h"
#include "sdk/scene/ZVyxSceneRoot.h"
#include "sdk/scene/ZVyxSdkManager.h"
#include "tests/support/TempHome.h"
#include "WriterFixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>

using namespace vyxplugins_200602;
using namespace vyxplugins_200602_ZBaselib;

namespace
{
std::string PoseExact(double d)
{
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", d);
    return text;
}

// A pose's scene as text: each node with its parent and global transform, then the character's
// links (node name per id), each link checked to lead into the pose's own scene.
std::string PoseText(ZVyxCharacterPose* pose)
{
    std::map<std::string, std::string> nodes;
    ZVyxSceneRoot* root = pose->GetScene()->GetSceneRoot();
    for (int i = 0; i < root->GetNodeCount(); ++i)
    {
        ZVyxNode* node = root->GetNode(i);
        std::string& text = nodes[node->GetName()];
        text = std::string("parent ") + (node->GetParent() ? node->GetParent()->GetName() : "-") + " global";
        for (double d : node->GetGlobalFromDefaultTake().mData)
            text += " " + PoseExact(d);
    }
    std::string out;
    for (const auto& [name, text] : nodes)
        out += name + ": " + text + "\n";
    ZVyxCharacter* character = pose->GetCharacter();
    if (!character) return out + "no character\n";
    out += std::string("character ") + character->GetName() + "\n";
    for (int id = 0; id < ZVyxCharacter::kNodeIdCount; ++id)
    {
        ZVyxCharacterLink link;
        if (!character->GetCharacterLink(id, &link) || !link.mNode) continue;
        out += std::to_string(id) + " " + link.mNode->GetName() +
               (link.mNode->GetSceneRoot() == root ? "" : " (outside the pose)") + "\n";
    }
    return out;
}

class CharacterPoseRecordTest : public vyxtest::WriterFixture
{
protected:
    // A scene of its own with a character, and one pose of it: a three-node hierarchy with
    // transforms that compose, linked to the pose's character.
    ZVyxCharacterPose* BuildScene()
    {
        const int hero = mScene->CreateCharacter("Hero");
        ZVyxNode* hips = AddNode(mScene->GetRootNode(), "Hips");
        static_cast<ZVyxCharacter*>(mScene->GetCharacter(hero))->SetCharacterLink(0, Link(hips), true);
        const int index = mScene->CreateCharacterPose("Stand");
        auto* pose = static_cast<ZVyxCharacterPose*>(mScene->GetCharacterPose(index));
        EXPECT_NE(pose, nullptr);
        ZVyxNode* poseHips = AddNode(pose->GetRootNode(), "Hips");
        ZVyxNode* leg = AddNode(poseHips, "LeftUpLeg");
        ZVyxNode* spine = AddNode(poseHips, "Spine");
        poseHips->SetDefaultLclTranslation(ZgeTVector(1.5, 90.25, -3.0, 0.0));
        poseHips->SetDefaultLclRotation(ZgeTVector(10.0, -20.0, 30.0, 0.0));
        leg->SetDefaultLclTranslation(ZgeTVector(8.0, -4.0, 1.0 / 3.0, 0.0));
        leg->SetDefaultLclRotation(ZgeTVector(0.0, 45.0, 0.0, 0.0));
        spine->SetDefaultLclScaling(ZgeTVector(1.0, 2.0, 0.5, 0.0));
        spine->SetDefaultLclTranslation(ZgeTVector(0.0, 12.0, 0.0, 0.0));
        pose->GetCharacter()->SetCharacterLink(0, Link(poseHips), true);
        pose->GetCharacter()->SetCharacterLink(2, Link(leg), true);
        pose->GetCharacter()->SetCharacterLink(8, Link(spine), true);
        return pose;
    }
    static ZVyxCharacterLink Link(ZVyxNode* node)
    {
        ZVyxCharacterLink link;
        link.mNode = node;
        return link;
    }
    ZVyxScene* Read6(const std::string& path, bool characters = true)
    {
        ZStreamOptionsVyx options;
        options.SetOption(ZStreamOptionsVyx::eCharacters, characters);
        return vyxtest::ReadSceneFile(mManager, path, options);
    }
    vyxtest::TempHome mHome;
};
} // namespace

// The pose's hierarchy and its character's links come back in both encodings, as one pose of
// the scene read, while the scene's own nodes and character stay as they were; "Definitions"
// counts the pose with the records written.
TEST_F(CharacterPoseRecordTest, Vyx6RoundTripKeepsThePoseScene)
{
    ZVyxCharacterPose* pose = BuildScene();
    const std::string expected = PoseText(pose);
    ASSERT_NE(expected.find("Model::LeftUpLeg: parent Model::Hips"), std::string::npos) << expected;
    ASSERT_NE(expected.find("8 Model::Spine\n"), std::string::npos) << expected;

    const std::string text = Write();
    EXPECT_NE(Block(Block(text, "ObjectType: \"Pose\""), "Count:").find("Count: 1"), std::string::npos) << text;
    EXPECT_NE(text.find("Pose: \"Pose::Stand\", \"CharacterPose\" {"), std::string::npos);
    EXPECT_NE(Block(text, "Relations:").find("Pose: \"Pose::Stand\", \"\" {"), std::string::npos);

    for (int mode : {ZVyxWriterVyx6::eBinary, ZVyxWriterVyx6::eAscii})
    {
        SCOPED_TRACE(mode);
        const std::string path = mHome.Path() + "/pose.vyx";
        ASSERT_TRUE(vyxtest::WriteSceneFile(mManager, mScene, path, mode));
        ZVyxScene* read = Read6(path);
        ASSERT_EQ(read->GetCharacterPoseCount(), 1);
        auto* back = static_cast<ZVyxCharacterPose*>(read->GetCharacterPose(0));
        EXPECT_STREQ(back->GetName(), "Pose::Stand");
        EXPECT_EQ(back->GetScene()->GetCharacterCount(), 1);
        EXPECT_EQ(PoseText(back), expected);
        // The scene's own node of the same name keeps the scene's character link.
        ASSERT_EQ(read->GetCharacterCount(), 1);
        ASSERT_EQ(read->GetRootNode()->GetChildCount(true), 1);
        ZVyxCharacterLink link;
        ASSERT_TRUE(static_cast<ZVyxCharacter*>(read->GetCharacter(0))->GetCharacterLink(0, &link));
        EXPECT_EQ(link.mNode, read->GetRootNode()->GetChild(0));
    }
}

// The characters option leaves the pose out on write (no record, no count) and drops it on read.
TEST_F(CharacterPoseRecordTest, TheCharactersOptionGovernsPoses)
{
    BuildScene();
    ZStreamOptionsVyx without;
    without.SetOption(ZStreamOptionsVyx::eCharacters, false);
    const std::string text = Write(ZVyxWriterVyx6::eAscii, &without);
    EXPECT_EQ(text.find("Pose::Stand"), std::string::npos);
    EXPECT_EQ(text.find("ObjectType: \"Pose\""), std::string::npos);

    const std::string path = mHome.Path() + "/pose.vyx";
    ASSERT_TRUE(vyxtest::WriteSceneFile(mManager, mScene, path, ZVyxWriterVyx6::eBinary));
    EXPECT_EQ(Read6(path, false)->GetCharacterPoseCount(), 0);
}

// A VYX 5 file keeps the pose inside "SceneGenericPersistence" and gives it back.
TEST_F(CharacterPoseRecordTest, Vyx5RoundTripKeepsThePoseScene)
{
    ZVyxCharacterPose* pose = BuildScene();
    const std::string expected = PoseText(pose);
    for (int mode : {ZVyxWriterVyx::eBinary, ZVyxWriterVyx::eAscii})
    {
        SCOPED_TRACE(mode);
        const std::string path = mHome.Path() + "/pose5.vyx";
        {
            ZStreamOptionsVyx options;
            ZVyxWriterVyx writer(mManager);
            writer.SetFileMode(mode);
            ASSERT_TRUE(writer.FileCreate(path.c_str())) << writer.GetStatusText();
            ASSERT_TRUE(writer.Write(mScene, &options)) << writer.GetStatusText();
            ASSERT_TRUE(writer.FileClose());
        }
        ZVyxScene* read = mManager->CreateScene();
        ZStreamOptionsVyx options;
        ZVyxReaderVyx reader(mManager);
        ASSERT_TRUE(reader.FileOpen(path.c_str())) << reader.GetStatusText();
        ASSERT_TRUE(reader.Read(read, &options)) << reader.GetStatusText();
        EXPECT_EQ(reader.GetWarningCount(), 0) << (reader.GetWarningCount() ? reader.GetWarning(0) : "");
        ASSERT_EQ(read->GetCharacterPoseCount(), 1);
        auto* back = static_cast<ZVyxCharacterPose*>(read->GetCharacterPose(0));
        EXPECT_STREQ(back->GetName(), "Pose::Stand");
        EXPECT_EQ(PoseText(back), expected);
        EXPECT_EQ(read->GetRootNode()->GetChildCount(true), 1);
    }
}

namespace
{
class CharacterPoseLaidTest : public vyxtest::LaidFileTest
{
};
} // namespace

// A pose scene holding a pose of its own, laid by hand in either layout a pose scene can have:
// the outer pose and its node are read, the inner pose is refused with a warning that says so,
// and the read goes on with the scene's own root still found under its name.
TEST_F(CharacterPoseLaidTest, APoseInsideAPoseSceneIsRefused)
{
    // A pose scene of one node; inner lays the records that follow the node.
    auto poseScene = [](vyxtest::Lay& lay, bool newLayout, const char* node, const std::function<void()>& inner)
    {
        lay.Block("PoseScene", {}, [&] {
            if (!newLayout)
            {
                lay.Block("Model", {node}, [&] { lay.I("Version", {232}); });
                lay.Block("SceneGenericPersistence", {}, inner);
                return;
            }
            lay.Definitions({"Model", "Pose"});
            lay.Block("Objects", {}, [&] {
                lay.Block("Model", {node, "Null"}, [&] { lay.I("Version", {232}); });
                inner();
            });
            lay.Block("Connections", {}, [&] { lay.S("Connect", {"OO", node, "Model::Scene"}); });
        });
    };
    for (bool newLayout : {false, true})
        for (bool binary : {false, true})
        {
            SCOPED_TRACE(std::string(newLayout ? "new layout" : "old layout") + (binary ? ", binary" : ", ascii"));
            mScene = mManager->CreateScene();
            const bool ok = ReadLaid(
                [&](vyxtest::Lay& lay) {
                    lay.Definitions({"Model", "Pose"});
                    lay.Block("Objects", {}, [&] {
                        lay.Block("Model", {"Model::Keep", "Null"}, [&] { lay.I("Version", {232}); });
                        lay.Block("Pose", {"Pose::Outer", "CharacterPose"}, [&] {
                            lay.S("Type", {"CharacterPose"});
                            poseScene(lay, newLayout, "Model::A", [&] {
                                lay.Block("Pose", {"Pose::Inner", "CharacterPose"}, [&] {
                                    lay.S("Type", {"CharacterPose"});
                                    poseScene(lay, newLayout, "Model::B", [] {});
                                });
                            });
                        });
                    });
                    lay.Block("Connections", {}, [&] { lay.S("Connect", {"OO", "Model::Keep", "Model::Scene"}); });
                },
                binary);
            EXPECT_TRUE(ok) << mReader->GetStatusText();
            ASSERT_EQ(mScene->GetCharacterPoseCount(), 1);
            auto* outer = static_cast<ZVyxCharacterPose*>(mScene->GetCharacterPose(0));
            EXPECT_STREQ(outer->GetName(), "Pose::Outer");
            EXPECT_EQ(outer->GetScene()->GetCharacterPoseCount(), 0);
            ASSERT_EQ(outer->GetRootNode()->GetChildCount(true), 1);
            EXPECT_STREQ(outer->GetRootNode()->GetChild(0)->GetName(), "Model::A");
            ASSERT_EQ(mScene->GetRootNode()->GetChildCount(true), 1);
            EXPECT_STREQ(mScene->GetRootNode()->GetChild(0)->GetName(), "Model::Keep");
            ASSERT_EQ(mReader->GetWarningCount(), 1);
            EXPECT_NE(std::string(mReader->GetWarning(0))
                          .find("Pose::Outer: Character pose inside a character pose's scene refused"),
                      std::string::npos)
                << mReader->GetWarning(0);
        }
}
