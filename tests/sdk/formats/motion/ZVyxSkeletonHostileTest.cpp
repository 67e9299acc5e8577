// Skeleton files of very many joints cost their scene tens of kilobytes a joint: the readers
// refuse more joints than their cap as soon as they meet them, with the reason and the line, so a
// few megabytes of siblings cannot ask for gigabytes; a skeleton at the cap still reads.
#include "MotionTestUtil.h"
#include "sdk/formats/motion/ZVyxAsfScene.h"
#include "sdk/formats/motion/ZVyxFileAcclaimAsf.h"
#include "sdk/formats/motion/ZVyxFileBiovision.h"

#include <gtest/gtest.h>

#include <string>

using namespace vyxplugins_200602;

namespace
{
// A root with siblings joints of one end site each: 1 + 2 * siblings joints in all.
std::string HostileBvhSiblings(int siblings)
{
    std::string s = "HIERARCHY\nROOT r\n{\nOFFSET 0 0 0\nCHANNELS 3 Zrotation Xrotation Yrotation\n";
    for (int i = 0; i < siblings; ++i)
        s += "JOINT j" + std::to_string(i) + "\n{\nOFFSET 0 1 0\nCHANNELS 0\nEnd Site\n{\nOFFSET 0 1 0\n}\n}\n";
    return s + "}\nMOTION\nFrames: 1\nFrame Time: 0.04\n0 0 0\n";
}

// A root and bones siblings under it.
std::string HostileAsfSiblings(int bones)
{
    std::string s = ":root\n  order TX TY TZ RX RY RZ\n  axis XYZ\n  position 0 0 0\n  orientation 0 0 0\n:bonedata\n";
    for (int i = 0; i < bones; ++i)
        s += "begin\nname b" + std::to_string(i) + "\ndirection 0 1 0\nlength 1\naxis 0 0 0 XYZ\nend\n";
    s += ":hierarchy\nbegin\nroot";
    for (int i = 0; i < bones; ++i)
        s += " b" + std::to_string(i);
    return s + "\nend\n";
}

TEST(SkeletonCaps, ManySiblingsAreRefusedAtTheCap)
{
    const int cap = ZVyxFileBiovision::kMaxJoints;
    // (cap - 1) / 2 siblings and the root make 4095 joints; one more sibling makes 4097.
    const struct
    {
        int siblings;
        bool reads;
    } bvhCases[] = {{(cap - 1) / 2, true}, {(cap - 1) / 2 + 1, false}, {100000, false}};
    for (const auto& c : bvhCases)
    {
        motiontest::TextSource src(HostileBvhSiblings(c.siblings));
        ZVyxFileBiovision f(false);
        ASSERT_TRUE(src.OpenIn(f));
        EXPECT_EQ(f.ReadSkeleton(), c.reads) << c.siblings;
        EXPECT_LE(f.GetJointCount(), cap) << c.siblings;
        const std::string error = f.GetFirstError();
        if (c.reads) continue;
        EXPECT_NE(error.find("More than 4096 joints"), std::string::npos) << error;
        // Sibling k takes lines 6 + 9k to 14 + 9k; the end site of sibling 2047 is joint 4097,
        // refused on its line, 6 + 9 * 2047 + 4.
        EXPECT_NE(error.find("line " + std::to_string(6 + 9 * 2047 + 4) + ")"), std::string::npos) << error;
    }

    const int bones = ZVyxFileAcclaimAsf::kMaxBones;
    const struct
    {
        int bones;
        bool reads;
    } asfCases[] = {{bones, true}, {bones + 1, false}, {100000, false}};
    for (const auto& c : asfCases)
    {
        ZVyxAsfScene scene;
        std::string error;
        const bool read = motiontest::ReadText<ZVyxFileAcclaimAsf>(
            HostileAsfSiblings(c.bones), [&](auto& f) { return f.Read(&scene, false); }, &error);
        EXPECT_EQ(read, c.reads) << c.bones << " " << error;
        ASSERT_NE(scene.GetRoot(), nullptr);
        EXPECT_LE(scene.GetRoot()->mChildren.GetCount(), bones);
        if (!c.reads)
        {
            EXPECT_NE(error.find("More than 4096 bones"), std::string::npos) << error;
        }
    }
}
} // namespace

#include "HtrHandMade.h"
#include "sdk/formats/motion/ZVyxMotionIO.h"
#include "sdk/scene/ZVyxScene.h"
#include "sdk/scene/ZVyxSdkManager.h"
#include "tests/support/TempHome.h"

namespace
{
// A refused file says in the reader's status text what was wrong and on which line, whether the
// header (read for the options) or the body (read into the scene) refuses it.
TEST(SkeletonCaps, GarbageIsRefusedWithItsReasonAndLine)
{
    vyxtest::TempHome home;
    const std::string bvhHead = "HIERARCHY\nROOT A\n{\nOFFSET 0 0 0\nCHANNELS 3 Zrotation Xrotation Yrotation\n";
    const std::string bvhTail = "}\n}\nMOTION\nFrames: 1\nFrame Time: 0.04\n0 0 0\n";
    const struct
    {
        const char* format;
        std::string text;
        const char* status;
    } cases[] = {
        {"bvh", bvhHead + "}\nMOTION\nFrames: x\n", "(line 8): Can't read frame count"},
        {"bvh", bvhHead + "}\n", "(line 6): MOTION expected before the end of the file"},
        {"bvh", bvhHead + "JOINT B\n{\nOFFSET 0 one 0\n" + bvhTail, "(line 8): Can't read joint offset"},
        {"bvh", bvhHead + "JOINT B\n{\nOFFSET 0 1 0\nCHANNELS 2 Xrotation Wrotation\n" + bvhTail,
         "(line 9): Unknown channel name"},
        // The mark before the first line does not move the line numbers.
        {"bvh", "\xEF\xBB\xBF" + bvhHead + "}\nMOTION\nFrames: 2\nFrame Time: 0.04\n1 2 3\n4 half 6\n",
         "(line 11): Frame value 2 of 3 is missing or not a number"},
        {"htr", "[Header]\nFileType htr\nDataType HTRS\nNumSegments 2\nNumFrames 2\nDataFrameRate fast\n",
         "(line 6): Can't read data frame rate"},
        {"htr", motiontest::HtrHeader("RotationUnits Grads\n"), "(line 9): Unknown rotation units"},
    };
    for (const auto& c : cases)
    {
        const std::string path = home.Path() + "/garbage." + c.format;
        motiontest::SpillText(path, c.text);
        ZVyxSdkManager* manager = ZVyxSdkManager::Create();
        ZVyxScene* scene = manager->CreateScene();
        ZVyxReaderBiovision bvh(manager);
        ZVyxReaderMotionAnalysisHtr htr(manager);
        ZVyxReader& reader = c.format[0] == 'b' ? static_cast<ZVyxReader&>(bvh) : htr;
        ASSERT_TRUE(reader.FileOpen(path.c_str()));
        ZStreamOptions* options = reader.GetReadOptions(true);
        const bool read = options && reader.Read(scene, options);
        if (options) options->Destroy();
        EXPECT_FALSE(read) << c.text;
        EXPECT_EQ(reader.GetStatusCode(), ZVyxReader::eFileCorrupted) << c.text;
        EXPECT_NE(std::string(reader.GetStatusText()).find(c.status), std::string::npos)
            << c.text << "\nSTATUS: " << reader.GetStatusText();
        manager->Destroy();
    }
}
} // namespace
