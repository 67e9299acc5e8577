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
std::string BvhSiblings(int siblings)
{
    std::string s = "HIERARCHY\nROOT r\n{\nOFFSET 0 0 0\nCHANNELS 3 Zrotation Xrotation Yrotation\n";
    for (int i = 0; i < siblings; ++i)
        s += "JOINT j" + std::to_string(i) + "\n{\nOFFSET 0 1 0\nCHANNELS 0\nEnd Site\n{\nOFFSET 0 1 0\n}\n}\n";
    return s + "}\nMOTION\nFrames: 1\nFrame Time: 0.04\n0 0 0\n";
}

// A root and bones siblings under it.
std::string AsfSiblings(int bones)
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
        motiontest::TextSource src(BvhSiblings(c.siblings));
        ZVyxFileBiovision f(false);
        ASSERT_TRUE(src.OpenIn(f));
        EXPECT_EQ(f.ReadSkeleton(), c.reads) << c.siblings;
        EXPECT_LE(f.GetJointCount(), cap) << c.siblings;
        const std::string error = f.GetFirstError();
        if (c.reads) continue;
        EXPECT_NE(error.find("More than 4096 joints"), std::string::npos) << error;
        // Sibling k takes lines 6 + 9k to 14 + 9k; the end site of sibling 2047 is joint 4097,
        // refused at the brace that opens it, line 6 + 9 * 2047 + 5.
        EXPECT_NE(error.find("line " + std::to_string(6 + 9 * 2047 + 5) + ")"), std::string::npos) << error;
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
            AsfSiblings(c.bones), [&](auto& f) { return f.Read(&scene, false); }, &error);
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
