/*
 * Reads and writes Acclaim skeletons (ASF) and their motion (AMC), checking the bone tree, units,
 * curves and error messages. The skeleton has to be loaded first, because AMC lines refer to its
 * bones by name and ReadFrames stores the resulting curves in those same bones. Most tests run on
 * one small text skeleton, changed by substring edits to provoke each failure. The last test
 * compares real pairs of files with positions computed separately from the raw text.
 */
#include "sdk/formats/motion/ZVyxFileAcclaimAmc.h"
#include "sdk/formats/motion/ZVyxFileAcclaimAsf.h"

#include "AsfRawReading.h"
#include "MotionTestUtil.h"
#include "sdk/base/ZgeEuler.h"
#include "sdk/base/ZgeMatrix.h"
#include "sdk/fcurve/ZFCurveTangent.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

using namespace vyxplugins_200602;
using namespace vyxplugins_200602_ZBaselib;
using motiontest::TextSource;

namespace
{
// The details are chosen to be checked: a length unit of 2, radians, a direction that is not of
// unit length, a hip without dofs, an unsupported "l" dof and a toe given two parents. Other tests
// find and replace pieces of this text, and the first match is the one changed, so edits here can
// silently move or break those cases.
const std::string kFileAcclaimAsf = "# hand made\n"
                         ":version 1.10\n"
                         ":name test\n"
                         ":units\n"
                         "  mass 1.0\n"
                         "  length 2\n"
                         "  angle rad\n"
                         ":documentation\n"
                         "  free text, (with) commas\n"
                         ":root\n"
                         "  order TX TY TZ RX RY RZ\n"
                         "  axis XYZ\n"
                         "  position 1 2 3\n"
                         "  orientation 0 0 0\n"
                         ":bonedata\n"
                         "  begin\n"
                         "    id 1\n"
                         "    name hip\n"
                         "    direction 0 2 0\n"
                         "    length 10\n"
                         "    axis 0 0 90 XYZ\n"
                         "  end\n"
                         "  begin\n"
                         "    id 2\n"
                         "    name femur\n"
                         "    direction (1, 0, 0)\n"
                         "    length 4\n"
                         "    axis 0 0 0 XYZ\n"
                         "    dof rx ry rz l\n"
                         "    limits (-inf inf)\n"
                         "           (-INF 3)\n"
                         "           (-1 1)\n"
                         "  end\n"
                         "  begin\n"
                         "    name toe\n"
                         "    direction 0 0 1\n"
                         "    length 1\n"
                         "    axis 0 0 0 xyz\n"
                         "    dof rx\n"
                         "  end\n"
                         ":hierarchy\n"
                         "  begin\n"
                         "    root hip\n"
                         "    hip femur\n"
                         "    femur toe\n"
                         "    hip toe\n"
                         "  end\n";

// Returns what Read returns and, if asked, passes out the reader's error. With collapse set, bones
// without dofs are removed from the tree.
bool ReadAsf(const std::string& text, ZVyxAsfScene& scene, bool collapse, std::string* error = nullptr)
{
    return motiontest::ReadText<ZVyxFileAcclaimAsf>(text, [&](auto& f) { return f.Read(&scene, collapse); }, error);
}

// The motion tests use 120 frames per second, set here and not taken from the AMC text.
const ZTime kPeriod(ZTime::kTicksPerSecond / 120);
} // namespace

TEST(ZVyxFileAcclaimAsf, HandMadeSkeleton)
{
    ZVyxAsfScene scene;
    // Read without collapsing, so that the hip, which has no dofs, stays in the tree to be
    // checked.
    ASSERT_TRUE(ReadAsf(kFileAcclaimAsf, scene, false));
    EXPECT_STREQ(scene.GetName(), "test");
    EXPECT_EQ(scene.mLengthUnit, 2.0);
    // 180 / pi, the factor for "angle rad". It applies to motion values, not to the axis lines.
    EXPECT_EQ(scene.mAngleFactor, 57.29577951308232);
    ZVyxAsfBone* root = scene.GetRoot();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->mDofCount, 6);
    EXPECT_EQ(root->mDof[3], kAsfRx);
    EXPECT_DOUBLE_EQ(root->mRestTranslation[2], 3.0 / 2 * 2.54); // the position, in the length unit
    ZVyxAsfBone* hip = root->FindBone("hip");
    ZVyxAsfBone* femur = root->FindBone("femur");
    ZVyxAsfBone* toe = root->FindBone("toe");
    ASSERT_TRUE(hip && femur && toe);
    EXPECT_EQ(femur->mParent, hip);
    EXPECT_EQ(toe->mParent, femur); // the later "hip toe" leaves it where it is
    // If the direction "0 2 0" were not brought to unit length, the hip would extend 25.4 and
    // everything below it would be displaced.
    EXPECT_DOUBLE_EQ(hip->mLength, 12.7); // 10 / 2 x 2.54
    EXPECT_DOUBLE_EQ(hip->mDirection[1], 1.0);
    EXPECT_EQ(femur->mDofCount, 3); // "l" warned about, not kept
    // The hip's axis is turned 90 degrees about Z; axis angles are degrees even with "rad".
    EXPECT_NEAR(hip->mAxisMatrix.mData[1], 1.0, 1e-12);
    // Rest translations: the femur starts at the hip's end, in the hip's frame.
    EXPECT_NEAR(femur->mRestTranslation[0], 12.7, 1e-9);
    EXPECT_NEAR(femur->mRestTranslation[1], 0.0, 1e-9);
    EXPECT_NEAR(femur->mRestRotation[2], -90.0, 1e-9);
    // The femur is 4 long in file units, so 4 / 2 x 2.54 = 5.08 along its own X, where its
    // unturned frame points.
    EXPECT_NEAR(toe->mRestTranslation[0], 4 * 2.54 / 2, 1e-9);
}

TEST(ZVyxFileAcclaimAsf, CollapseRemovesTheDoflessBone)
{
    ZVyxAsfScene scene;
    // The hip is the only bone without dofs, so it alone disappears and the femur moves up to the
    // root.
    ASSERT_TRUE(ReadAsf(kFileAcclaimAsf, scene, true));
    ZVyxAsfBone* root = scene.GetRoot();
    EXPECT_EQ(root->FindBone("hip"), nullptr);
    ZVyxAsfBone* femur = root->FindBone("femur");
    ASSERT_NE(femur, nullptr);
    EXPECT_EQ(femur->mParent, root);
    // The hip's start (where the root stands) plus the hip's extent.
    EXPECT_NEAR(femur->mParentOffset[0], 0.0, 1e-9);
    EXPECT_NEAR(femur->mParentOffset[1], 12.7, 1e-9);
}

TEST(ZVyxFileAcclaimAsf, FailuresTable)
{
    // Works on a copy and changes the first match only. The text searched for must be present:
    // EXPECT_NE names it if it is not, and string::replace throws for a position past the end.
    auto replace = [](std::string s, const std::string& from, const std::string& to) {
        size_t at = s.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return s.replace(at, from.size(), to);
    };
    // Each row breaks one rule. In the second cycle case the lines read "toe hip", "hip femur",
    // "femur toe": the first two are fine, the third closes the loop, and the message names its
    // child. The limit of six dofs is tested both on a bone's dof line and on the root's order
    // line.
    const struct
    {
        std::string text;
        const char* error;
    } cases[] = {
        {replace(kFileAcclaimAsf, "name hip", "name root"), "Forbidden bone name"},
        {replace(kFileAcclaimAsf, "    length 10\n", ""), "Bone has no length"},
        {replace(kFileAcclaimAsf, "    name toe\n", ""), "Bone has no name"},
        {replace(kFileAcclaimAsf, "direction 0 0 1", "dir"), "Bone has no direction"},
        {replace(kFileAcclaimAsf, "femur toe", "femur heel"), "Unknown child bone name (heel)"},
        {replace(kFileAcclaimAsf, "hip femur", "knee femur"), "Unknown parent bone name (knee)"},
        {replace(kFileAcclaimAsf, "dof rx ry rz l", "dof rx ry rz rx ry rz tx"), "More than 6 degrees of freedom"},
        {replace(kFileAcclaimAsf, "order TX TY TZ RX RY RZ", "order TX TY TZ RX RY RZ RX"), "More than 6 degrees of freedom"},
        {replace(kFileAcclaimAsf, "axis 0 0 90 XYZ", "axis 0 0 90 ABC"), "Unknown rotation order"},
        {replace(kFileAcclaimAsf, "(-1 1)", "(-1"), "Can't read dof limits"},
        {replace(kFileAcclaimAsf, "    root hip\n", "    hip hip\n"), "Bone hierarchy cycle (hip)"},
        {replace(kFileAcclaimAsf, "    root hip\n", "    toe hip\n"), "Bone hierarchy cycle (toe)"},
        {":name x\n:hierarchy\n", "No root section"},
        {kFileAcclaimAsf.substr(0, kFileAcclaimAsf.find(":root")), "Unexpected end of file"},
        {replace(kFileAcclaimAsf, ":root", ":skeleton"), "Bone data before the root section"},
    };
    for (const auto& c : cases)
    {
        ZVyxAsfScene scene;
        std::string error;
        EXPECT_FALSE(ReadAsf(c.text, scene, false, &error)) << c.error;
        // Searched for as a substring, so the reader is free to put more around the message.
        EXPECT_NE(error.find(c.error), std::string::npos) << c.error << " / " << error;
    }
}

TEST(ZVyxFileAcclaimAsf, DeepBoneTreesAreRefused)
{
    std::string text = ":root\n  order TX\n:bonedata\n";
    const int n = 1500;
    for (int i = 0; i < n; ++i)
        text += "begin\nname b" + std::to_string(i) + "\ndirection 0 1 0\nlength 1\nend\n";
    // Links b0 to b999, a chain of 1000 bones, which is exactly the deepest allowed.
    std::string ok = text + ":hierarchy\nbegin\n";
    for (int i = 0; i + 1 < ZVyxFileAcclaimAsf::kMaxBoneDepth; ++i)
        ok += "b" + std::to_string(i) + " b" + std::to_string(i + 1) + "\n";
    // All 1500 bones in one chain. Linked from the bottom, each new parent sits near the top while
    // the subtree moved under it keeps growing, so a check that looked only at the parent's depth
    // would miss it. The height of the moved subtree has to count as well.
    std::string deep = text + ":hierarchy\nbegin\n";
    // Built bottom up too, so that whole subtrees are moved.
    for (int i = n - 2; i >= 0; --i)
        deep += "b" + std::to_string(i) + " b" + std::to_string(i + 1) + "\n";
    ZVyxAsfScene a, b;
    EXPECT_TRUE(ReadAsf(ok + "end\n", a, false));
    std::string error;
    EXPECT_FALSE(ReadAsf(deep + "end\n", b, false, &error));
    EXPECT_NE(error.find("nested deeper than 1000 levels"), std::string::npos) << error;
}

TEST(ZVyxFileAcclaimAsf, WrittenSkeletonHasTheLayoutAndReadsBack)
{
    ZVyxAsfScene scene;
    // GetName gives a writable buffer, so the name is copied straight into it.
    strcpy(scene.GetName(), "ASF");
    ZVyxAsfBone* root = new ZVyxAsfBone;
    strcpy(root->mName, "root");
    const int rootDofs[] = {kAsfTx, kAsfTy, kAsfTz, kAsfRx, kAsfRy, kAsfRz};
    root->mDofCount = 6;
    std::copy(rootDofs, rootDofs + 6, root->mDof);
    scene.SetRoot(root);
    ZVyxAsfBone* a = new ZVyxAsfBone;
    strcpy(a->mName, "A");
    a->mDirection.Set(0, 1, 0, 1);
    a->mLength = 2.5;
    a->mAxis[2] = 30;
    a->mDofCount = 3;
    a->mDof[0] = kAsfRx;
    a->mDof[1] = kAsfRy;
    a->mDof[2] = kAsfRz;
    root->AddChild(a);
    // B is left without dofs, so the expected text has no dof line for it.
    ZVyxAsfBone* b = new ZVyxAsfBone;
    strcpy(b->mName, "B");
    b->mDirection.Set(1, 0, 0, 1);
    b->mLength = 1;
    a->AddChild(b);

    vyxtest::TempHome home;
    const std::string path = home.Path() + "/s.asf";
    {
        // The block closes the file and ends the writer before the text is read back. Close is
        // checked as well as Write, because buffered output may only fail when it is flushed.
        ZVyxFileAcclaimAsf w(false);
        ASSERT_TRUE(w.Open(path.c_str(), "w"));
        EXPECT_TRUE(w.Write(&scene));
        EXPECT_TRUE(w.Close());
    }
    // The whole layout is compared, including the two spaces after "order". Ids count up from 1 in
    // the order the bones are written, and the root appears in the hierarchy but not in the bone
    // data.
    EXPECT_EQ(motiontest::ReadWholeFile(path), ":version 1.10\n"
                        ":name ASF\n"
                        ":units\n"
                        "  mass 1\n"
                        "  length 1\n"
                        "  angle deg\n"
                        ":documentation\n"
                        "  ASF file generated by Veltrix\n"
                        ":root\n"
                        "  axis xyz\n"
                        "  order  tx ty tz rx ry rz\n"
                        "  position 0 0 0\n"
                        "  orientation 0 0 0\n"
                        ":bonedata\n"
                        "  begin\n"
                        "    id 1\n"
                        "    name A\n"
                        "    direction 0 1 0\n"
                        "    length 2.5\n"
                        "    axis 0 0 30 xyz\n"
                        "    dof rx ry rz\n"
                        "  end\n"
                        "  begin\n"
                        "    id 2\n"
                        "    name B\n"
                        "    direction 1 0 0\n"
                        "    length 1\n"
                        "    axis 0 0 0 xyz\n"
                        "  end\n"
                        ":hierarchy\n"
                        "  begin\n"
                        "    root A\n"
                        "    A B\n"
                        "  end\n");
    ZVyxAsfScene back;
    ZVyxFileAcclaimAsf r(false);
    ASSERT_TRUE(r.Open(path.c_str(), "r"));
    ASSERT_TRUE(r.Read(&back, false));
    ZVyxAsfBone* b2 = back.GetRoot()->FindBone("B");
    ASSERT_NE(b2, nullptr);
    EXPECT_STREQ(b2->mParent->mName, "A");
    // The trip is not symmetric in units. The writer puts out the length 1 as it stands and
    // declares a length unit of 1, while the reader multiplies by 2.54.
    EXPECT_DOUBLE_EQ(b2->mLength, 2.54);
    // Sine of 30 degrees, so the axis angle came back in degrees and its matrix was built on
    // reading.
    EXPECT_NEAR(back.GetRoot()->FindBone("A")->mAxisMatrix.mData[1], 0.5, 1e-12);
}

TEST(ZVyxFileAcclaimAsf, EveryTruncationFailsOrReadsCleanly)
{
    // Tries each prefix short of the full text, alternating collapse on and off. The result is not
    // checked, since a prefix may or may not be a complete skeleton; the read only has to return
    // without harm.
    for (size_t n = 0; n < kFileAcclaimAsf.size(); ++n)
    {
        ZVyxAsfScene scene;
        ReadAsf(kFileAcclaimAsf.substr(0, n), scene, n % 2 == 0);
    }
}

// ---- AMC ----

namespace
{
// The frame number doubles as the root's first value and the toe's only one, so a key's value
// tells which frame it came from. The femur stays constant. Both ends are included, and the hip
// gets no line because it has no dofs.
std::string AmcFrames(int from, int to)
{
    std::string s;
    for (int f = from; f <= to; ++f)
        s += std::to_string(f) + "\nroot " + std::to_string(f) + " 0 0 0 0 0\nfemur 1 2 3\ntoe " + std::to_string(f) + "\n";
    return s;
}

// Curves are stored in the bones, so each read starts from a fresh skeleton to keep earlier keys
// out. The constructor uses EXPECT because gtest's ASSERT macros return from the function and
// cannot be used there.
struct Loaded
{
    ZVyxAsfScene scene;
    Loaded() { EXPECT_TRUE(ReadAsf(kFileAcclaimAsf, scene, false)); }
};
} // namespace

TEST(ZVyxFileAcclaimAmc, HeaderRangeAndRate)
{
    // A valid range decides the count even when more frames follow: 1-100 gives 100 out of 120. A
    // reversed range is ignored and the frames are counted instead, with the first frame left at
    // 0. First-frame-indexed data is refused in upper or lower case, other formats pass, and an
    // empty file is valid with no frames.
    const struct
    {
        std::string text;
        bool ok;
        int count;
        bool rate;
        int first;
    } cases[] = {
        {":FULLY-SPECIFIED\n:DEGREES\n:SAMPLES-PER-SECOND 60\n:FRAME-RANGE 1-100\n" + AmcFrames(1, 120), true, 100, true, 1},
        {":FRAME-RANGE 100-1\n" + AmcFrames(1, 5), true, 5, false, 0},
        {AmcFrames(1, 3), true, 3, false, 0},
        {":FORMAT FIRSTFRAME-INDEXED\n" + AmcFrames(1, 3), false, 0, false, 0},
        {":FORMAT firstframe-indexed\n" + AmcFrames(1, 3), false, 0, false, 0},
        {":FORMAT OTHER\n" + AmcFrames(1, 3), true, 3, false, 0},
        {"root 1 2 3\n", false, 0, false, 0},
        {"", true, 0, false, 0},
    };
    for (const auto& c : cases)
    {
        TextSource src(c.text);
        ZVyxFileAcclaimAmc f(false);
        ASSERT_TRUE(src.OpenIn(f));
        ZVyxAmcHeader h;
        EXPECT_EQ(f.ReadHeader(h), c.ok) << c.text.substr(0, 60);
        // After a failed read the header's fields are not looked at.
        if (!c.ok) continue;
        EXPECT_EQ(h.mFrameCount, c.count) << c.text.substr(0, 60);
        EXPECT_EQ(h.mHasRate, c.rate);
        EXPECT_EQ(h.mFirstFrame, c.first);
    }
}

TEST(ZVyxFileAcclaimAmc, FramesBecomeKeys)
{
    Loaded l;
    std::string text = ":FULLY-SPECIFIED\n:DEGREES\n:UNKNOWN-KEY\n" + AmcFrames(1, 4);
    // Seven values on a line: six are kept.
    text.replace(text.find("root 2 0 0 0 0 0"), 16, "root 2 0 0 0 0 0 99");
    TextSource src(text);
    ZVyxFileAcclaimAmc f(false);
    ASSERT_TRUE(src.OpenIn(f));
    int read = 0;
    // A limit of 0 means no limit, so all four frames are read.
    ASSERT_TRUE(f.ReadFrames(&l.scene, ZTime(0), kPeriod, 0, &read));
    EXPECT_EQ(read, 4);
    ZVyxAsfBone* root = l.scene.GetRoot();
    auto* tx = root->mTranslationCurves[0];
    ASSERT_NE(tx, nullptr);
    // Frame F at (F - 1) periods; tx is the frame number in file units: x 2.54 / 2.
    ASSERT_EQ(tx->KeyGetCount(), 4);
    EXPECT_EQ(tx->KeyGetTime(3).Get(), 3 * kPeriod.Get());
    EXPECT_FLOAT_EQ(tx->KeyGetValue(3), 4 * 1.27f);
    // femur: rx 1, ry 2, rz 3 radians; constant over the frames, reduced to their ends.
    auto* femurRx = root->FindBone("femur")->mRotationCurves[0];
    ASSERT_NE(femurRx, nullptr);
    // Compared by evaluating the curve, because the number of keys left on a constant curve
    // depends on the reduction.
    EXPECT_NEAR(femurRx->Evaluate(kPeriod * 2), femurRx->Evaluate(ZTime(0)), 1e-4);
    // toe: rx only, turning about its own X, which the femur frame relates to its parent.
    auto* toeRx = root->FindBone("toe")->mRotationCurves[0];
    ASSERT_NE(toeRx, nullptr);
    // Frame 1 gives the toe the value 1, which comes out as one radian in degrees. The motion text
    // says :DEGREES, so the factor is taken from the skeleton's "angle rad" and not from the AMC
    // header.
    EXPECT_NEAR(toeRx->Evaluate(ZTime(0)), 57.29577951308232, 1e-3);
}

TEST(ZVyxFileAcclaimAmc, LimitsAndFailures)
{
    {
        Loaded l;
        TextSource src(AmcFrames(1, 10));
        ZVyxFileAcclaimAmc f(false);
        ASSERT_TRUE(src.OpenIn(f));
        int read = 0;
        ASSERT_TRUE(f.ReadFrames(&l.scene, ZTime(0), kPeriod, 3, &read));
        // Ten frames are present, and reading stops after the three asked for without an error.
        EXPECT_EQ(read, 3);
        EXPECT_EQ(l.scene.GetRoot()->mTranslationCurves[0]->KeyGetCount(), 3);
    }
    // A bone may appear once per frame, so the second "root" under frame 1 is reported as an
    // unknown name. A bone line ahead of the first frame number is taken for a keyword, and 1e300
    // is far outside the range of an int.
    const struct
    {
        std::string text;
        const char* error;
    } cases[] = {
        {":FORMAT FIRSTFRAME-INDEXED\n" + AmcFrames(1, 2), "Unsupported DOF line format"},
        {"1\nroot 0 0 0 0 0 0\nroot 0 0 0 0 0 0\n", "Unknown bone name (root)"},
        {"1\nknee 0\n", "Unknown bone name (knee)"},
        {"root 1\n", "Unknown keyword"},
        {"1e300\nroot 1\n", "Bad frame number"},
    };
    for (const auto& c : cases)
    {
        // A failing read may already have touched the bones, so every case loads the skeleton
        // again.
        Loaded l;
        TextSource src(c.text);
        ZVyxFileAcclaimAmc f(false);
        ASSERT_TRUE(src.OpenIn(f));
        EXPECT_FALSE(f.ReadFrames(&l.scene, ZTime(0), kPeriod, 0)) << c.error;
        EXPECT_NE(std::string(f.GetFirstError()).find(c.error), std::string::npos) << f.GetFirstError();
    }
}

TEST(ZVyxFileAcclaimAmc, OutOfOrderFramesAreSorted)
{
    Loaded l;
    // The frames arrive as 5, 3, 4.
    TextSource src(AmcFrames(5, 5) + AmcFrames(3, 3) + AmcFrames(4, 4));
    ZVyxFileAcclaimAmc f(false);
    ASSERT_TRUE(src.OpenIn(f));
    ASSERT_TRUE(f.ReadFrames(&l.scene, ZTime(0), kPeriod, 0));
    auto* tx = l.scene.GetRoot()->mTranslationCurves[0];
    ASSERT_NE(tx, nullptr);
    for (int i = 1; i < tx->KeyGetCount(); ++i)
        EXPECT_LT(tx->KeyGetTime(i - 1).Get(), tx->KeyGetTime(i).Get());
    // The frame number sets the time, not the position in the file: frame 3 belongs at two
    // periods, and its value is 3 x 1.27 = 3.81.
    EXPECT_EQ(tx->KeyGetTime(0).Get(), 2 * kPeriod.Get());
    EXPECT_FLOAT_EQ(tx->KeyGetValue(0), 3 * 1.27f);
}

TEST(ZVyxFileAcclaimAmc, LongLineReadsSixValues)
{
    Loaded l;
    std::string line = "1\nroot";
    // One line with 100000 values for a bone that takes six. The rest must be skipped up to the
    // line's end, or frame 2 could not be read.
    for (int i = 0; i < 100000; ++i)
        line += " 1.5";
    // The second frame is needed because a curve with a single key is dropped, which would leave
    // nothing to check below.
    TextSource src(line + "\n2\nroot 0 0 0 0 0 0\n");
    ZVyxFileAcclaimAmc f(false);
    ASSERT_TRUE(src.OpenIn(f));
    ASSERT_TRUE(f.ReadFrames(&l.scene, ZTime(0), kPeriod, 0));
    EXPECT_FLOAT_EQ(l.scene.GetRoot()->mTranslationCurves[0]->KeyGetValue(0), 1.5f * 1.27f);
}

TEST(ZVyxFileAcclaimAmc, WriterLinesReadBack)
{
    vyxtest::TempHome home;
    const std::string path = home.Path() + "/m.amc";
    {
        ZVyxFileAcclaimAmc w(false);
        ASSERT_TRUE(w.Open(path.c_str(), "w"));
        // The arguments are a flag and the rate, then a flag and the first and last frame, as the
        // expected header shows.
        w.WriteHeader(true, 120, true, 10, 11);
        const double r[6] = {1, 2, 3, 4, 5, 6}, fem[3] = {0.5, 0, 0};
        for (int i = 1; i <= 2; ++i)
        {
            w.WriteFrameNumber(i);
            w.WriteBoneLine("root", 6, r);
            w.WriteBoneLine("femur", 3, fem);
        }
        EXPECT_TRUE(w.Close());
    }
    // Bone names are followed by two spaces, and the comparison is exact.
    EXPECT_EQ(motiontest::ReadWholeFile(path), ":SAMPLES-PER-SECOND 120\n:FRAME-RANGE 10-11\n:FULLY-SPECIFIED\n:DEGREES\n"
                        "1\nroot  1 2 3 4 5 6\nfemur  0.5 0 0\n2\nroot  1 2 3 4 5 6\nfemur  0.5 0 0\n");
    ZVyxFileAcclaimAmc f(false);
    ASSERT_TRUE(f.Open(path.c_str(), "r"));
    ZVyxAmcHeader h;
    ASSERT_TRUE(f.ReadHeader(h));
    // The count comes from the range, 11 - 10 + 1 = 2. The frame lines below are numbered 1 and 2,
    // but the first frame is still reported as 10, as the header states it.
    EXPECT_EQ(h.mFrameCount, 2);
    EXPECT_EQ(h.mFirstFrame, 10);
    EXPECT_EQ(h.mFrameRate, 120.0);
}

TEST(ZVyxFileAcclaimAmc, EveryTruncationFailsOrReadsCleanly)
{
    const std::string full = ":FULLY-SPECIFIED\n:FRAME-RANGE 1-3\n" + AmcFrames(1, 3);
    for (size_t n = 0; n < full.size(); ++n)
    {
        Loaded l;
        TextSource src(full.substr(0, n));
        ZVyxFileAcclaimAmc f(false);
        ASSERT_TRUE(src.OpenIn(f));
        ZVyxAmcHeader h;
        f.ReadHeader(h);
        // Runs even when ReadHeader has failed, with whatever count the header then holds, so a
        // header cut in half must leave both the structure and the file usable.
        f.ReadFrames(&l.scene, ZTime(0), kPeriod, h.mFrameCount);
    }
}

// ---- public pairs against the ASF/AMC formulas, computed independently ----

namespace
{
using motiontest::Mat3;
using motiontest::RawSkeleton;
using motiontest::Vec3;
} // namespace

// The parameter is the base name shared by an .asf and an .amc file.
class AsfAmcSample : public ::testing::TestWithParam<const char*>
{
};

TEST_P(AsfAmcSample, PositionsMatchTheFormulas)
{
    const std::string base = motiontest::SamplePath((std::string("asf_amc/") + GetParam()).c_str());
    MOTIONTEST_SKIP_WITHOUT(base + ".asf");
    RawSkeleton raw = motiontest::ReadRawAsf(base + ".asf");
    // Guards against a raw reader that found nothing, which would leave no bones to compare.
    ASSERT_FALSE(raw.order.empty());

    ZVyxAsfScene scene;
    ZVyxFileAcclaimAsf asf(false);
    ASSERT_TRUE(asf.Open((base + ".asf").c_str(), "r"));
    // Nothing is collapsed, because the raw side lists every bone and they are matched by name.
    ASSERT_TRUE(asf.Read(&scene, false));
    ZVyxFileAcclaimAmc amc(false);
    ASSERT_TRUE(amc.Open((base + ".amc").c_str(), "r"));
    ZVyxAmcHeader h;
    ASSERT_TRUE(amc.ReadHeader(h));

    // The raw frames.
    const std::vector<motiontest::RawFrame> frames = motiontest::ReadRawAmc(base + ".amc");
    EXPECT_EQ(h.mFrameCount, static_cast<int>(frames.size()));
    // The constant-key reducer trades exactness for fewer keys; the formulas are checked here.
    const bool reducer = vyxplugins_200602_ZFCurve::GetUseConstantKeyReducer();
    vyxplugins_200602_ZFCurve::SetUseConstantKeyReducer(false);
    int read = 0;
    bool framesOk = amc.ReadFrames(&scene, ZTime(0), kPeriod, h.mFrameCount, &read);
    // The reducer setting is global, so it is put back before the assertion below. A failing
    // ASSERT returns at once and would otherwise leave it switched off for later tests.
    vyxplugins_200602_ZFCurve::SetUseConstantKeyReducer(reducer);
    ASSERT_TRUE(framesOk);
    EXPECT_EQ(read, h.mFrameCount);

    // Raw positions are in file units, and this is the same conversion the reader applies: a
    // length unit of 2 gives 1.27.
    const double cm = 2.54 / scene.mLengthUnit;
    // Compares the first frame, one a third of the way in, and the last. Index j is also the
    // number of periods from the start.
    for (int j : {0, h.mFrameCount / 3, h.mFrameCount - 1})
    {
        std::map<std::string, Vec3> want = motiontest::RawStarts(raw, frames[j]);
        const ZTime t = kPeriod * j;
        // Node transforms from the curves (rest values where a bone has none), composed.
        std::map<const ZVyxAsfBone*, std::array<double, 16>> global;
        // The walk goes from parents to children: a bone is pushed only after its parent's global
        // matrix has been stored, so the lookup of mParent below always succeeds.
        std::vector<ZVyxAsfBone*> todo = {scene.GetRoot()};
        while (!todo.empty())
        {
            ZVyxAsfBone* b = todo.back();
            todo.pop_back();
            double tr[3], rot[3];
            for (int a = 0; a < 3; ++a)
            {
                // Chosen per axis, since a bone may have curves for some axes only.
                tr[a] = b->mTranslationCurves[a] ? b->mTranslationCurves[a]->Evaluate(t) : b->mRestTranslation[a];
                rot[a] = b->mRotationCurves[a] ? b->mRotationCurves[a]->Evaluate(t) : b->mRestRotation[a];
            }
            double local[16];
            ZgeMatrixSetIdentity(local);
            // No order code is passed, so the curves must hold angles already converted to this
            // one order, whatever order the bone's dofs have in the file.
            ZgeEulerToMatrix(local, rot);
            ZgeMatrixSetTranslation(local, tr);
            std::array<double, 16> g;
            if (b->mParent)
                ZgeMatrixMultiply(g.data(), global.at(b->mParent).data(), local);
            else
                std::copy(local, local + 16, g.begin());
            global[b] = g;
            // Raises an exception if the raw skeleton lacks the bone, so a name that differs
            // between the readers cannot pass unnoticed.
            const Vec3& w = want.at(b->mName);
            for (int a = 0; a < 3; ++a)
                EXPECT_NEAR(g[12 + a], w[a] * cm, 1e-3) << GetParam() << " frame " << j << " " << b->mName;
            for (int i = 0; i < b->mChildren.GetCount(); ++i)
                todo.push_back(b->mChildren[i]);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Samples, AsfAmcSample, ::testing::Values("backflip", "pirouette"));
