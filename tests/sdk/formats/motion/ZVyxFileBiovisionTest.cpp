/*
 * Drives a reader and writer of BVH motion text through small hand-built inputs, damaged inputs
 * and sample files. A text is opened, ReadSkeleton builds the joint list and reads the motion
 * header, and frame data is then consumed line by line, either into animation curves by ReadFrames
 * or into a flat array by ReadFrameValues. Curves have to be attached to the joints between those
 * two steps, because the joints do not exist earlier. ApplyChannels turns one joint's slice of the
 * flat array into a translation and rotation, which the tests compare with matrix products or with
 * a separate parser. Joints, channel values and curves all follow the order of the joints in the
 * text.
 */
#include "sdk/formats/motion/ZVyxFileBiovision.h"

#include "BvhRawReading.h"
#include "MotionTestUtil.h"
#include "sdk/base/ZgeEuler.h"
#include "sdk/base/ZgeMatrix.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace vyxplugins_200602;
using namespace vyxplugins_200602_ZBaselib;
using motiontest::CurveTriple;
using motiontest::TextSource;

namespace
{
const char* const kFileBiovisionHandMade = motiontest::kHandMadeBvh;

// Key spacing passed to ReadFrames. The caller supplies it, so key times come from this value and
// not from the frame time in the text.
const ZTime kFileBiovisionPeriod(ZTime::kTicksPerSecond / 30);

// The curves of every joint, owned by the test.
struct JointCurves
{
    // Index i in both vectors belongs to GetJoint(i), End Sites included.
    std::vector<std::unique_ptr<CurveTriple>> mT, mR;
    // Construct this after ReadSkeleton, since the joint count bounds the loop, and keep it alive
    // through ReadFrames: the joints receive plain pointers to curves that this object holds.
    explicit JointCurves(ZVyxFileBiovision& file)
    {
        for (int i = 0; i < file.GetJointCount(); ++i)
        {
            ZVyxBvhJoint* j = file.GetJoint(i);
            mT.push_back(std::make_unique<CurveTriple>());
            mR.push_back(std::make_unique<CurveTriple>());
            for (int a = 0; a < 3; ++a)
            {
                j->mTranslationCurves[a] = mT.back()->mCurves[a];
                j->mRotationCurves[a] = mR.back()->mCurves[a];
            }
        }
    }
};

// Reports just whether the hierarchy and motion header were accepted; the reader itself does not
// outlive the call, so tests that inspect joints open their own.
bool ParseSkeleton(const std::string& text)
{
    return motiontest::ReadText<ZVyxFileBiovision>(text, [](auto& f) { return f.ReadSkeleton(); });
}
} // namespace

TEST(ZVyxFileBiovision, HandMadeHierarchy)
{
    TextSource src(kFileBiovisionHandMade);
    ZVyxFileBiovision f(false);
    ASSERT_TRUE(src.OpenIn(f));
    ASSERT_TRUE(f.ReadSkeleton());
    // An End Site counts as a joint of its own, hence three entries for two named joints and one
    // end.
    ASSERT_EQ(f.GetJointCount(), 3);
    ZVyxBvhJoint* hips = f.GetJoint(0);
    ZVyxBvhJoint* chest = f.GetJoint(1);
    ZVyxBvhJoint* end = f.GetJoint(2);
    EXPECT_STREQ(hips->mName, "Hips");
    EXPECT_STREQ(chest->mName, "Chest");
    EXPECT_STREQ(end->mName, "End");
    EXPECT_TRUE(end->mEndSite);
    EXPECT_EQ(end->mParent, chest);
    EXPECT_EQ(chest->mParent, hips);
    EXPECT_EQ(hips->mChildren.GetCount(), 1);
    EXPECT_EQ(chest->mChildren[0], end);
    EXPECT_EQ(hips->mChannelCount, 6);
    EXPECT_EQ(chest->mChannelCount, 3);
    EXPECT_EQ(chest->mChannelOrder[0], kBvhZrotation);
    EXPECT_EQ(chest->mChannelOrder[1], kBvhXrotation);
    EXPECT_EQ(chest->mChannelOrder[2], kBvhYrotation);
    // Six channels of the root plus three of the chest; the End Site adds none.
    EXPECT_EQ(f.GetChannelTotal(), 9);
    EXPECT_EQ(hips->mOffset[0], 1.0);
    EXPECT_EQ(chest->mOffset[1], 10.0);
    EXPECT_EQ(end->mOffset[1], 5.0);
    EXPECT_EQ(f.GetFrameCount(), 3);
    EXPECT_EQ(f.GetFrameRate(), 30.0);
}

// The angles turn the X axis onto the offset of the child. An offset of 0 10 0 needs 90 degrees
// about Z, and 0 0 4 needs -90 about Y, as a positive turn about Y would carry X towards negative
// Z. The length is that of the offset. With a zero offset or with two children there is no single
// direction, and the call returns false.
TEST(ZVyxFileBiovision, BoneOrientationTowardsTheOnlyChild)
{
    const struct
    {
        const char* children; // JOINT or End Site bodies
        bool ok;
        double angles[3];
        double length;
    } cases[] = {
        {"End Site\n{\nOFFSET 0 10 0\n}\n", true, {0, 0, 90}, 10},
        {"End Site\n{\nOFFSET -3 0 0\n}\n", true, {0, 0, 180}, 3},
        {"End Site\n{\nOFFSET 2 0 0\n}\n", true, {0, 0, 0}, 2},
        {"End Site\n{\nOFFSET 0 0 4\n}\n", true, {0, -90, 0}, 4},
        {"End Site\n{\nOFFSET 0 0 0\n}\n", false, {}, 0},
        {"End Site\n{\nOFFSET 0 1 0\n}\nEnd Site\n{\nOFFSET 1 0 0\n}\n", false, {}, 0},
    };
    for (const auto& c : cases)
    {
        TextSource src(std::string("HIERARCHY\nROOT A\n{\nOFFSET 0 0 0\nCHANNELS 0\n") + c.children +
                       "}\nMOTION\nFrames: 0\nFrame Time: 1\n");
        ZVyxFileBiovision f(false);
        ASSERT_TRUE(src.OpenIn(f));
        ASSERT_TRUE(f.ReadSkeleton()) << c.children;
        double angles[3] = {}, length = 0;
        ASSERT_EQ(f.GetRoot()->GetBoneOrientation(angles, &length), c.ok) << c.children;
        // After a refusal the angles and the length have no expected values, so the comparison
        // ends here.
        if (!c.ok) continue;
        for (int a = 0; a < 3; ++a)
            EXPECT_NEAR(angles[a], c.angles[a], 1e-9) << c.children;
        EXPECT_EQ(length, c.length);
    }
}

// Rotation keys are unrolled against the preceding key. A chest angle that passes 180 goes on to
// 181 and 182 instead of jumping to the equal angles -179 and -178, since interpolation across
// such a jump would spin the joint almost a full turn backwards.
TEST(ZVyxFileBiovision, HandMadeFramesKeepRotationsContinuous)
{
    TextSource src(kFileBiovisionHandMade);
    ZVyxFileBiovision f(false);
    ASSERT_TRUE(src.OpenIn(f));
    ASSERT_TRUE(f.ReadSkeleton());
    JointCurves curves(f);
    int read = 0;
    ASSERT_TRUE(f.ReadFrames(f.GetFrameCount(), ZTime(0), kFileBiovisionPeriod, &read));
    EXPECT_EQ(read, 3);
    auto* hipsT = curves.mT[0]->mCurves;
    auto* chestR = curves.mR[1]->mCurves;
    ASSERT_EQ(hipsT[1]->KeyGetCount(), 3);
    EXPECT_FLOAT_EQ(hipsT[1]->KeyGetValue(2), 92.0f);
    // Keys start at the given time and advance by one period per frame, so the third key lies at 0
    // + 2 periods.
    EXPECT_EQ(hipsT[1]->KeyGetTime(2).Get(), 2 * kFileBiovisionPeriod.Get());
    // A joint of three channels gets no translation keys.
    EXPECT_EQ(curves.mT[1]->mCurves[0]->KeyGetCount(), 0);
    ASSERT_EQ(chestR[0]->KeyGetCount(), 3);
    EXPECT_NEAR(chestR[0]->KeyGetValue(0), 179.0f, 1e-3);
    EXPECT_NEAR(chestR[0]->KeyGetValue(1), 181.0f, 1e-3);
    EXPECT_NEAR(chestR[0]->KeyGetValue(2), 182.0f, 1e-3);
    // The root's Z rotation of the second frame (channel order Z X Y: value 2 is Z).
    EXPECT_NEAR(curves.mR[0]->mCurves[2]->KeyGetValue(1), 5.0f, 1e-4);
    EXPECT_FALSE(f.ReadFrames(1, ZTime(0), kFileBiovisionPeriod, &read)); // no fourth line
    // The count is reset by each call: it drops from the earlier 3 to 0 when no line could be
    // read.
    EXPECT_EQ(read, 0);
}

// The rate is the reciprocal of the frame time, snapped to a whole number when very close: 1 /
// 0.0333333 is 30.00003 and gives exactly 30. A rate such as 1 / 0.4 = 2.5 stays fractional. Zero,
// negative and infinite times are accepted and give rate 0.
TEST(ZVyxFileBiovision, FrameRates)
{
    const struct
    {
        const char* time;
        double rate;
    } cases[] = {{"0.0333333", 30}, {"0.00833333", 120}, {"0.033333", 30}, {"0", 0}, {"-1", 0}, {"inf", 0}, {"0.4", 2.5}, {"0.5", 2}};
    for (const auto& c : cases)
    {
        // The text begins at MOTION, which ReadHeader accepts without a hierarchy. The negative
        // frame count is not an error either and is read as 0.
        std::string text = std::string("MOTION\nFrames: -4\nFrame Time: ") + c.time + "\n";
        TextSource src(text);
        ZVyxFileBiovision f(false);
        ASSERT_TRUE(src.OpenIn(f));
        ASSERT_TRUE(f.ReadHeader()) << c.time;
        EXPECT_EQ(f.GetFrameRate(), c.rate) << c.time;
        EXPECT_EQ(f.GetFrameCount(), 0) << c.time;
    }
}

// Channels compose in file order, each new turn multiplied on the right, so the last one listed
// acts first on a point. X 10, Y 20, Z 30 therefore equals turning about Z by 30, then Y by 20,
// then X by 10.
TEST(ZVyxFileBiovision, ChannelsGiveTheUsualRotation)
{
    const char* head = "HIERARCHY\nROOT A\n{\nOFFSET 4 5 6\nCHANNELS ";
    const struct
    {
        const char* channels;
        double values[3];
        double zyx[3]; // turns about Z, then Y, then X
        // Position channels replace the joint's OFFSET and are not added to it: 7 8 9 over an
        // offset of 4 5 6 gives 7 8 9. Without position channels the offset remains the
        // translation.
        double position[3];
    } cases[] = {
        {"3 Zrotation Xrotation Yrotation", {90, 0, 0}, {90, 0, 0}, {4, 5, 6}},
        {"3 Xrotation Yrotation Zrotation", {10, 20, 30}, {30, 20, 10}, {4, 5, 6}},
        {"3 Xposition Yposition Zposition", {7, 8, 9}, {0, 0, 0}, {7, 8, 9}},
    };
    for (const auto& c : cases)
    {
        std::string text = std::string(head) + c.channels + "\n}\nMOTION\nFrames: 1\nFrame Time: 0.1\n";
        TextSource src(text);
        ZVyxFileBiovision f(false);
        ASSERT_TRUE(src.OpenIn(f));
        ASSERT_TRUE(f.ReadSkeleton()) << c.channels;
        ZVyxBvhJoint* j = f.GetRoot();
        j->ApplyChannels(c.values);
        // Matrices are compared instead of angles because different angle triples can describe the
        // same rotation.
        double got[16], want[16];
        ZgeEulerToMatrix(got, j->mRotation);
        ZgeEulerOrderToMatrix(want, c.zyx[0], c.zyx[1], c.zyx[2], 10); // Z first, then Y, then X
        // Only the 3x3 rotation part counts here, in rows of four elements; the translation is
        // checked separately below.
        for (int r = 0; r < 3; ++r)
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(got[r * 4 + k], want[r * 4 + k], 1e-12) << c.channels;
        for (int a = 0; a < 3; ++a)
            EXPECT_EQ(j->mTranslation[a], c.position[a]) << c.channels;
    }
}

// The per-axis turns are composed without the general Euler matrix, yet must give the very
// angles it gives: the same bits, so that half turns keep their sign (atan2 of -0 and +0 differ).
TEST(ZVyxFileBiovision, ChannelRotationsMatchTheEulerMatrixProductToTheBit)
{
    const char* const orders[] = {"Zrotation Xrotation Yrotation", "Xrotation Yrotation Zrotation",
                                  "Yrotation Zrotation Xrotation", "Zrotation Yrotation Xrotation"};
    // Row by row the same orders as above, as channel constants. Both tables have to change
    // together.
    const int kinds[][3] = {{kBvhZrotation, kBvhXrotation, kBvhYrotation},
                            {kBvhXrotation, kBvhYrotation, kBvhZrotation},
                            {kBvhYrotation, kBvhZrotation, kBvhXrotation},
                            {kBvhZrotation, kBvhYrotation, kBvhXrotation}};
    // Values where signs and quadrants are delicate: both zeros, half and quarter turns, angles
    // beyond 180 and one tiny number.
    const double special[] = {0.0, -0.0, 180.0, -180.0, 90.0, -90.0, 270.0, 360.0, 1e-300, 45.0};
    // A fixed seed makes a failing triple reproducible.
    unsigned seed = 7;
    for (int o = 0; o < 4; ++o)
    {
        const std::string text = std::string("HIERARCHY\nROOT A\n{\nOFFSET 0 0 0\nCHANNELS 3 ") + orders[o] +
                                 "\n}\nMOTION\nFrames: 1\nFrame Time: 0.1\n";
        TextSource src(text);
        ZVyxFileBiovision f(false);
        ASSERT_TRUE(src.OpenIn(f));
        ASSERT_TRUE(f.ReadSkeleton());
        ZVyxBvhJoint* j = f.GetRoot();
        for (int n = 0; n < 3000; ++n)
        {
            double values[3];
            for (double& v : values)
            {
                // Unsigned arithmetic wraps around by definition, which this generator relies on.
                seed = seed * 1103515245u + 12345u;
                // The first 1000 rounds draw from the special values, using the upper bits because
                // the low bits of such a generator repeat quickly. Later rounds scale 24 bits to
                // the range from -360 up to but excluding 360; for example 8388608 / 16777216 =
                // 0.5 gives 0 degrees.
                v = n < 1000 ? special[(seed >> 16) % 10] : static_cast<double>(seed >> 8) / 16777216.0 * 720.0 - 360.0;
            }
            j->ApplyChannels(values);
            double q[16], r[16], want[3];
            ZgeMatrixSetIdentity(q);
            for (int c = 0; c < 3; ++c)
            {
                double angles[3] = {0.0, 0.0, 0.0};
                // The subtraction maps a channel constant to its axis, X to 0, Y to 1 and Z to 2,
                // so the three rotation constants need to be consecutive in that order.
                angles[kinds[o][c] - kBvhXrotation] = values[c];
                ZgeMatrixSetIdentity(r);
                ZgeEulerToMatrix(r, angles);
                // The product accumulates in q, which is both input and output. The new turn
                // belongs on the right; swapping the factors would reverse the channel order.
                ZgeMatrixMultiply3x3(q, q, r);
            }
            ZgeMatrixToEuler(want, q);
            // A comparison with == would treat -0 and +0 as equal, so the bytes are compared.
            ASSERT_EQ(std::memcmp(j->mRotation, want, sizeof want), 0)
                << orders[o] << " " << values[0] << " " << values[1] << " " << values[2];
        }
    }
}

// The brace after End Site here closes ROOT A, not a body of the End Site. The end joint is still
// created and keeps a zero offset.
TEST(ZVyxFileBiovision, EndSiteWithoutBodyClosesTheJoint)
{
    TextSource src("HIERARCHY\nROOT A\n{\nOFFSET 0 0 0\nCHANNELS 0\nEnd Site\n}\nMOTION\nFrames: 0\nFrame Time: 1\n");
    ZVyxFileBiovision f(false);
    ASSERT_TRUE(src.OpenIn(f));
    ASSERT_TRUE(f.ReadSkeleton());
    ASSERT_EQ(f.GetJointCount(), 2);
    EXPECT_TRUE(f.GetJoint(1)->mEndSite);
    EXPECT_EQ(f.GetJoint(1)->mOffset[1], 0.0);
}

TEST(ZVyxFileBiovision, MalformedFilesFail)
{
    // Starts with the brace that closes ROOT A, so in the cases that append it the fault lies in
    // the part before it.
    const std::string okTail = "}\nMOTION\nFrames: 1\nFrame Time: 0.1\n";
    const struct
    {
        std::string text;
        const char* error; // part of the error report
    } cases[] = {
        {"# a comment\n" + std::string(kFileBiovisionHandMade), "HIERARCHY or MOTION expected"},
        {"HIERARCHY\nROOT A\n{\nCHANNELS 0\nOFFSET 0 0 0\n" + okTail, "offset"},
        {"HIERARCHY\nROOT A\n{\nOFFSET 0 0 0\nCHANNELS 7 Xposition Yposition Zposition Xrotation Yrotation "
         "Zrotation Xrotation\n" + okTail,
         "Bad channel count (7)"},
        {"HIERARCHY\nROOT A\n{\nOFFSET 0 0 0\nCHANNELS -1\n" + okTail, "Bad channel count (-1)"},
        {"HIERARCHY\nROOT A\n{\nOFFSET 0 0 0\nCHANNELS 1 Wrotation\n" + okTail, "Unknown channel"},
        {"HIERARCHY\nROOT A\n{\nOFFSET 0 0 0\nCHANNELS 0\nJOINT B\n", "end of file"},
        {"HIERARCHY\nROOT A\n{\nOFFSET 0 0 0\nCHANNELS 0\nfoo\n" + okTail, "JOINT, End Site or } expected"},
        {"HIERARCHY\nROOT A\n{\nOFFSET 0 0 0\nCHANNELS 0\n}\nMOTION\nFrames: x\n", "frame count"},
        {"HIERARCHY\nROOT A\n{\nOFFSET 0 0 0\nCHANNELS 0\n}\nMOTION\nFrames: 1\nFrame Tim 3\n", "frame time"},
    };
    for (const auto& c : cases)
    {
        std::string error;
        EXPECT_FALSE(motiontest::ReadText<ZVyxFileBiovision>(c.text, [](auto& f) { return f.ReadSkeleton(); }, &error))
            << c.text;
        // Each case has to fail for its own reason, so the message is searched for a fragment; a
        // bare failure could come from some other fault in the text.
        EXPECT_NE(error.find(c.error), std::string::npos) << c.text << error;
    }
}

// Nesting is limited by an explicit depth, so a file cannot drive the reader to arbitrary depth.
// None of the 100000 joints is closed, and without the limit the failure would be an end of file
// instead of the nesting message.
TEST(ZVyxFileBiovision, DeepNestingIsRefusedWithAClearError)
{
    std::string text = "HIERARCHY\nROOT A\n{\nOFFSET 0 0 0\nCHANNELS 0\n";
    for (int i = 0; i < 100000; ++i)
        text += "JOINT J\n{\nOFFSET 0 1 0\nCHANNELS 1 Xrotation\n";
    TextSource src(text);
    ZVyxFileBiovision f(false);
    ASSERT_TRUE(src.OpenIn(f));
    EXPECT_FALSE(f.ReadSkeleton());
    EXPECT_NE(std::string(f.GetFirstError()).find("nested deeper than 1000 levels"), std::string::npos);
    // Reading stops at the limit instead of collecting the remaining joints; the bound leaves room
    // for one joint past it.
    EXPECT_LE(f.GetJointCount(), ZVyxFileBiovision::kMaxJointDepth + 1);

    // Exactly the limit is still read; one level more is not.
    for (const int levels : {ZVyxFileBiovision::kMaxJointDepth, ZVyxFileBiovision::kMaxJointDepth + 1})
    {
        std::string nested = "HIERARCHY\nROOT A\n{\nOFFSET 0 0 0\nCHANNELS 0\n";
        // The root is level 1, so the loop adds levels - 1 joints: 999 for the limit of 1000. The
        // closing loop runs from 0 because the root needs a brace too.
        for (int i = 1; i < levels; ++i)
            nested += "JOINT J\n{\nOFFSET 0 1 0\nCHANNELS 0\n";
        for (int i = 0; i < levels; ++i)
            nested += "}\n";
        EXPECT_EQ(ParseSkeleton(nested + "MOTION\nFrames: 0\nFrame Time: 1\n"),
                  levels <= ZVyxFileBiovision::kMaxJointDepth)
            << levels;
    }
}

// The frame count in the header is a claim that the data may not meet. It is reported unchanged,
// but the keys made have to depend on the lines actually present.
TEST(ZVyxFileBiovision, ClaimedFrameCountReservesNothing)
{
    std::string text = "HIERARCHY\nROOT A\n{\nOFFSET 0 0 0\nCHANNELS 6 Xposition Yposition Zposition Zrotation "
                       "Xrotation Yrotation\n}\nMOTION\nFrames: 2000000000\nFrame Time: 0.01\n";
    while (text.size() < 1000)
        text += "1 2 3 4 5 6\n";
    TextSource src(text);
    ZVyxFileBiovision f(false);
    ASSERT_TRUE(src.OpenIn(f));
    ASSERT_TRUE(f.ReadSkeleton());
    EXPECT_EQ(f.GetFrameCount(), 2000000000);
    JointCurves curves(f);
    int read = 0;
    EXPECT_FALSE(f.ReadFrames(f.GetFrameCount(), ZTime(0), kFileBiovisionPeriod, &read));
    EXPECT_GT(read, 50);
    EXPECT_LT(read, 100);
    // Frames read before the failure keep their keys, one per complete line.
    EXPECT_EQ(curves.mT[0]->mCurves[0]->KeyGetCount(), read);
}

TEST(ZVyxFileBiovision, ShortFrameLineStopsTheRead)
{
    std::string text(kFileBiovisionHandMade);
    text.resize(text.size() - 5); // the last line loses its last values
    // The line break is put back so that the last line is short but properly ended, which differs
    // from a text that breaks off.
    TextSource src(text + "\n");
    ZVyxFileBiovision f(false);
    ASSERT_TRUE(src.OpenIn(f));
    ASSERT_TRUE(f.ReadSkeleton());
    JointCurves curves(f);
    int read = 0;
    EXPECT_FALSE(f.ReadFrames(3, ZTime(0), kFileBiovisionPeriod, &read));
    EXPECT_EQ(read, 2);
    // The chest's values come last on the line, so the incomplete third frame leaves it with the
    // two keys of the full frames.
    EXPECT_EQ(curves.mR[1]->mCurves[0]->KeyGetCount(), 2);
}

// Cuts the text after every possible length, from empty to one character short. A cut in the
// hierarchy or header has to make ReadSkeleton fail; a later one shows up in the number of frames.
TEST(ZVyxFileBiovision, EveryTruncationFailsOrReadsCleanly)
{
    const std::string full(kFileBiovisionHandMade);
    for (size_t n = 0; n < full.size(); ++n)
    {
        TextSource src(full.substr(0, n));
        ZVyxFileBiovision f(false);
        ASSERT_TRUE(src.OpenIn(f));
        if (!f.ReadSkeleton()) continue;
        JointCurves curves(f);
        int read = 0;
        bool all = f.ReadFrames(f.GetFrameCount(), ZTime(0), kFileBiovisionPeriod, &read);
        EXPECT_LE(read, 3);
        // Success and a full count have to agree: true goes with exactly three frames, and any
        // smaller count goes with false.
        EXPECT_EQ(all, read == 3) << n;
    }
}

TEST(ZVyxFileBiovision, PrintersWriteTheLayoutThatIsReadBack)
{
    vyxtest::TempHome home;
    std::string path = home.Path() + "/w.bvh";
    {
        // The writer lives in its own scope and is closed before the file is read, so buffered
        // output has reached the file.
        ZVyxFileBiovision w(false);
        ASSERT_TRUE(w.Open(path.c_str(), "w"));
        // The depth argument sets the indentation, two spaces per level. The tiny X offset checks
        // number printing: 0.000001 appears as 0.
        w.WriteJointHeader("Hips", true, ZgeTVector(0.000001, 2.5, -3), 0, true);
        w.WriteJointHeader("Arm", false, ZgeTVector(1, 0, 0), 1, true);
        // Writes its own braces, unlike a joint, whose closing brace needs a WriteJointEnd with
        // the same depth, innermost joint first.
        w.WriteEndSite(ZgeTVector(0, 0, 4), 2);
        w.WriteJointEnd(1);
        w.WriteJointEnd(0);
        w.WriteMotionHeader(1, 0.0333333);
        w.WriteJointFrame(true, ZgeTVector(1, 2, 3), ZgeTVector(10, 20, 30), true);
        w.WriteJointFrame(false, ZgeTVector(0, 0, 0), ZgeTVector(4, 5, 6), true);
        w.WriteFrameEnd();
        EXPECT_TRUE(w.Close());
    }
    // The exact text is compared, including the tabs after the colons and the space that follows
    // the last value of a frame line.
    EXPECT_EQ(motiontest::ReadWholeFile(path), "HIERARCHY\n"
                        "ROOT Hips\n"
                        "{\n"
                        "  OFFSET 0 2.5 -3\n"
                        "  CHANNELS 6 Xposition Yposition Zposition Zrotation Xrotation Yrotation\n"
                        "  JOINT Arm\n"
                        "  {\n"
                        "    OFFSET 1 0 0\n"
                        "    CHANNELS 3 Zrotation Xrotation Yrotation\n"
                        "    End Site\n"
                        "    {\n"
                        "      OFFSET 0 0 4\n"
                        "    }\n"
                        "  }\n"
                        "}\n"
                        "MOTION\n"
                        "Frames:\t1\n"
                        "Frame Time:\t0.0333333\n"
                        "1 2 3 30 20 10 6 5 4 \n");
    ZVyxFileBiovision r(false);
    ASSERT_TRUE(r.Open(path.c_str(), "r"));
    ASSERT_TRUE(r.ReadSkeleton());
    EXPECT_EQ(r.GetJointCount(), 3);
    EXPECT_EQ(r.GetFrameRate(), 30.0);
    std::vector<double> values(r.GetChannelTotal());
    ASSERT_TRUE(r.ReadFrameValues(values.data()));
    // The total is 6 + 3 = 9 channels, so index 8 is the last value of the line.
    EXPECT_EQ(values[8], 4.0);
}

// ---- public samples: frame counts and an independent forward kinematics ----

using motiontest::RawHierarchy;
using motiontest::RawJoint;
using motiontest::RawPositions;

// The parameter is the path of a sample relative to the sample directory.
class BvhSample : public ::testing::TestWithParam<const char*>
{
};

// Two readers walk the same file side by side, one the class under test and one a plain token
// reader, and the world positions of the joints are compared. Agreement covers channel order,
// offsets and the composition of parent and child transforms together.
TEST_P(BvhSample, FrameCountAndPositionsMatchAnIndependentReading)
{
    const std::string path = motiontest::SamplePath(GetParam());
    MOTIONTEST_SKIP_WITHOUT(path);
    std::ifstream raw(path);
    ASSERT_TRUE(raw) << path;
    int rawFrames = -1;
    // Fills in rawFrames and leaves the stream at the first frame value, where the token loop
    // below continues.
    std::vector<RawJoint> rawJoints = RawHierarchy(raw, rawFrames);

    ZVyxFileBiovision f(false);
    ASSERT_TRUE(f.Open(path.c_str(), "r"));
    ASSERT_TRUE(f.ReadSkeleton());
    ASSERT_EQ(f.GetJointCount(), static_cast<int>(rawJoints.size()));
    EXPECT_EQ(f.GetFrameCount(), rawFrames);

    std::vector<double> values(f.GetChannelTotal());
    std::vector<double> rawValues(values.size());
    // The first, second, middle and last frame; for 20 frames these are 0, 1, 10 and 19.
    const int checks[] = {0, 1, rawFrames / 2, rawFrames - 1};
    int frame = 0;
    // Runs until no further frame can be read, so frame ends as the number of frames found and is
    // checked against the header after the loop.
    for (; f.ReadFrameValues(values.data()); ++frame)
    {
        for (double& v : rawValues)
        {
            std::string tok;
            raw >> tok;
            v = std::strtod(tok.c_str(), nullptr);
        }
        // The skip has to come after the tokens are consumed, otherwise the two readers would
        // drift apart by a frame.
        if (std::find(std::begin(checks), std::end(checks), frame) == std::end(checks)) continue;
        std::vector<std::array<double, 3>> want = RawPositions(rawJoints, rawValues);
        // The file class's joint transforms, composed in the library's convention.
        std::vector<std::array<double, 16>> global(f.GetJointCount());
        // Start of the current joint's channels in the flat array. It grows by each joint's
        // channel count, so with 6 and 3 channels the second joint starts at 6.
        int offset = 0;
        for (int i = 0; i < f.GetJointCount(); ++i)
        {
            ZVyxBvhJoint* j = f.GetJoint(i);
            j->ApplyChannels(values.data() + offset);
            offset += j->mChannelCount;
            double local[16];
            ZgeMatrixSetIdentity(local);
            ZgeEulerToMatrix(local, j->mRotation);
            ZgeMatrixSetTranslation(local, j->mTranslation.mData);
            // Stays -1 for the root. Parents precede their children in the joint list, so
            // searching the earlier joints is enough and the parent's global matrix is already
            // computed.
            int parent = -1;
            for (int k = 0; k < i; ++k)
                if (f.GetJoint(k) == j->mParent) parent = k;
            if (parent < 0)
                std::copy(local, local + 16, global[i].begin());
            else
                ZgeMatrixMultiply(global[i].data(), global[parent].data(), local);
            // Elements 12 to 14 of the matrix hold the translation, which in a global matrix is
            // the joint's world position.
            for (int a = 0; a < 3; ++a)
                EXPECT_NEAR(global[i][12 + a], want[i][a], 1e-4) << GetParam() << " frame " << frame << " joint " << i;
        }
    }
    EXPECT_EQ(frame, rawFrames);
}

// Each path becomes a test instance of its own, so a failure in one sample does not keep the
// others from running.
INSTANTIATE_TEST_SUITE_P(Samples, BvhSample,
                         ::testing::Values("bvh/20tab_test_freebvh_ZYX.bvh", "bvh/20tab_test_mocapbank_ZXY.bvh",
                                           "bvh/bvh11_cmu_131_01_mixed.bvh"));
