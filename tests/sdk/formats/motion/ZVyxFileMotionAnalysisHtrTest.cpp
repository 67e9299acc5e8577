/*
 * Exercises the HTR motion file class, first on small hand-made texts, then on a public sample
 * that is compared with a separate raw reader. A test opens a text or a path, and ReadSkeleton
 * takes in the header, the hierarchy and the base positions, whether or not ReadHeader was called
 * before it. Curves are then attached to the segments, and ReadFrameSections writes one key per
 * frame into them. That order matters, because the segments must exist before curves can be hung
 * on them. Further tests cover refused input, the setting for rotation offsets and the functions
 * that write a file.
 */
#include "sdk/formats/motion/ZVyxFileMotionAnalysisHtr.h"

#include "HtrHandMade.h"
#include "HtrRawReading.h"
#include "MotionTestUtil.h"
#include "sdk/base/ZIniFile.h"
#include "sdk/base/ZgeEuler.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using namespace vyxplugins_200602;
using namespace vyxplugins_200602_ZBaselib;
using motiontest::CurveTriple;
using motiontest::TextSource;

namespace
{
using motiontest::HtrHeader;
const std::string& kBody = motiontest::kHtrBody;

// Owns the curves that a file's segments write their keys into. The segments get plain pointers,
// so this object has to be built after ReadSkeleton and must live as long as frames are being
// read.
struct SegmentCurves
{
    std::vector<std::unique_ptr<CurveTriple>> mTriples;
    explicit SegmentCurves(ZVyxFileMotionAnalysisHtr& file)
    {
        // Each segment gets three triples, at mCurves 0 to 2 for translation, 3 to 5 for rotation
        // and 6 to 8 for scaling. Curve() relies on triples being pushed segment by segment in
        // this order.
        for (int i = 0; i < file.GetSegmentCount(); ++i)
            for (int g = 0; g < 3; ++g)
            {
                mTriples.push_back(std::make_unique<CurveTriple>());
                for (int a = 0; a < 3; ++a)
                    file.GetSegment(i)->mCurves[g * 3 + a] = mTriples.back()->mCurves[a];
            }
    }
    vyxplugins_200602_ZFCurve::ZFCurve* Curve(int segment, int index) const
    {
        // Undoes the layout of the constructor: segment 1, index 3 is triple 1 * 3 + 3 / 3 = 4,
        // curve 3 % 3 = 0, which is the leg's rotation about X.
        return mTriples[segment * 3 + index / 3]->mCurves[index % 3];
    }
};

// One frame at 30 per second, in ticks, to match the rate the hand-made header gives.
const ZTime kFileMotionAnalysisHtrPeriod(ZTime::kTicksPerSecond / 30);
} // namespace

TEST(ZVyxFileMotionAnalysisHtr, HandMadeSkeletonAndFrames)
{
    TextSource src(HtrHeader("CalibrationUnits mm\nRotationUnits Degrees\n") + kBody);
    ZVyxFileMotionAnalysisHtr f(false);
    ASSERT_TRUE(src.OpenIn(f));
    ASSERT_TRUE(f.ReadHeader());
    EXPECT_EQ(f.GetFrameCount(), 2);
    EXPECT_EQ(f.GetFrameRate(), 30);
    ASSERT_TRUE(f.ReadSkeleton());
    ASSERT_EQ(f.GetSegmentCount(), 2);
    ZVyxHtrSegment* hip = f.GetSegment(0);
    ZVyxHtrSegment* leg = f.GetSegment(1);
    EXPECT_STREQ(leg->mParentName, "Hip");
    EXPECT_EQ(f.GetParent(leg), hip);
    // A segment whose parent is GLOBAL has no parent object, so the answer is null and not a
    // segment of that name.
    EXPECT_EQ(f.GetParent(hip), nullptr);
    // Millimetres: a tenth of a centimetre.
    EXPECT_DOUBLE_EQ(hip->mBaseTranslation[2], 3.0);
    // The length goes through the same unit conversion as the translations: 400 mm become 40 cm.
    EXPECT_DOUBLE_EQ(leg->mBoneLength, 40.0);
    // 90 degrees about X as the first value of ZYX.
    EXPECT_NEAR(leg->mBaseRotation.mData[1 * 4 + 2], 1.0, 1e-12);
    // The current line is the first frame section.
    EXPECT_STREQ(f.GetCursor(), "[Hip]");

    // Attached between the skeleton and the frames: the segments are known now, and no key has
    // been written yet.
    SegmentCurves curves(f);
    // The count asked for is an upper limit. The file has two frames, so asking for 100 still
    // succeeds and gives two keys.
    ASSERT_TRUE(f.ReadFrameSections(100, ZTime(0), kFileMotionAnalysisHtrPeriod));
    ASSERT_EQ(curves.Curve(0, 0)->KeyGetCount(), 2);
    EXPECT_FLOAT_EQ(curves.Curve(0, 0)->KeyGetValue(1), 1.2f); // 10 mm base + 2 mm
    EXPECT_FLOAT_EQ(curves.Curve(0, 5)->KeyGetValue(1), 10.0f);
    EXPECT_FLOAT_EQ(curves.Curve(0, 6)->KeyGetValue(1), 1.0f); // scaling always 1
    // Keys start at the given start time, here 0, and follow one period apart, so the second key
    // lies at exactly one period.
    EXPECT_EQ(curves.Curve(0, 6)->KeyGetTime(1).Get(), kFileMotionAnalysisHtrPeriod.Get());
    // The frame's 5 degrees about X come before the base's 90 about X: 95 in all.
    EXPECT_NEAR(curves.Curve(1, 3)->KeyGetValue(1), 95.0f, 1e-4);
}

TEST(ZVyxFileMotionAnalysisHtr, RestPoseAndEndOffsets)
{
    for (const char* axis : {"X", "Y", "Z"})
    {
        TextSource src(HtrHeader(std::string("BoneLengthAxis ") + axis + "\n") + kBody);
        ZVyxFileMotionAnalysisHtr f(false);
        ASSERT_TRUE(src.OpenIn(f));
        ASSERT_TRUE(f.ReadSkeleton());
        ZVyxHtrSegment* leg = f.GetSegment(1);
        double end[3];
        f.GetEndOffset(leg, end);
        // The axis letter gives the index, 'Y' - 'X' = 1 for example, so the 40 cm length has to
        // appear in that component and the other two stay exactly zero.
        for (int a = 0; a < 3; ++a)
            EXPECT_EQ(end[a], a == axis[0] - 'X' ? 40.0 : 0.0) << axis;
        // Rest entry: translation (0, -5, 0) cm and 90 degrees about X.
        double m[16];
        // Matrices here take row vectors: the translation sits in elements 12 to 14, so m[13] is
        // Y. A turn of 90 degrees about X sends Y to Z, hence +1 in row 1, column 2 and -1 in row
        // 2, column 1.
        leg->GetRestMatrix(m);
        EXPECT_NEAR(m[13], -5.0, 1e-12);
        EXPECT_NEAR(m[1 * 4 + 2], 1.0, 1e-12);
        EXPECT_NEAR(m[2 * 4 + 1], -1.0, 1e-12);
        EXPECT_NEAR(m[0], 1.0, 1e-12);
    }
}

TEST(ZVyxFileMotionAnalysisHtr, UnitsScaleAndOrders)
{
    // Each case reads one base position of 10 with a first rotation value of 10. The scale factor
    // divides: 10 inches are 25.4 cm, and at scale 2 they become 12.7. Without a units line that
    // is recognised, 10 mm give 1.0.
    const struct
    {
        std::string extra;
        double baseX;      // centimetres of a base translation of 10
        // In the order ZYX the first value turns about X and leaves this element at 0. In the
        // order XYZ it turns about Z, so the element is sin(10 degrees), about 0.174. With radians
        // the 10 is used as it stands, giving sin(10), about -0.544.
        double zAngleAbout; // row 0, column 1 of the base rotation of values (10, 0, 0)
        int order;
    } cases[] = {
        {"CalibrationUnits in\nScaleFactor 2\n", 12.7, 0.0, 0},
        {"CalibrationUnits cm\n", 10.0, 0.0, 0},
        {"CalibrationUnits ft\n", 1.0, 0.0, 0}, // unknown units keep millimetres
        {"EulerRotationOrder XYZ\n", 1.0, std::sin(10.0 * M_PI / 180.0), 10},
        {"RotationUnits Radians\nEulerRotationOrder XYZ\n", 1.0, std::sin(10.0), 10},
    };
    for (const auto& c : cases)
    {
        // One segment and no frames are enough, since the test stops after the skeleton.
        std::string text = HtrHeader(c.extra, 1, 0) + "[SegmentNames&Hierarchy]\nA GLOBAL\n[BasePosition]\nA 10 0 0 10 0 0 1\n";
        TextSource src(text);
        ZVyxFileMotionAnalysisHtr f(false);
        ASSERT_TRUE(src.OpenIn(f));
        ASSERT_TRUE(f.ReadSkeleton()) << c.extra;
        EXPECT_NEAR(f.GetSegment(0)->mBaseTranslation[0], c.baseX, 1e-12) << c.extra;
        EXPECT_NEAR(f.GetSegment(0)->mBaseRotation.mData[1], c.zAngleAbout, 1e-12) << c.extra;
        EXPECT_EQ(f.GetRotationOrder(), c.order) << c.extra;
    }
}

TEST(ZVyxFileMotionAnalysisHtr, BoneAxisMatrices)
{
    // Row 0 of the matrix is where the X axis ends up, so it must be the unit vector of the bone
    // axis: (0, 0, 1) for Z. The case with a null axis stands for a header that leaves the line
    // out.
    const struct
    {
        const char* axis;
        int index;
        double row0[3];
    } cases[] = {{"X", 0, {1, 0, 0}}, {"Y", 1, {0, 1, 0}}, {"Z", 2, {0, 0, 1}}, {nullptr, 1, {0, 1, 0}}};
    for (const auto& c : cases)
    {
        // No BoneLengthAxis line: the axis and its matrix are both Y.
        TextSource src(HtrHeader(c.axis ? std::string("BoneLengthAxis ") + c.axis + "\n" : "") + kBody);
        ZVyxFileMotionAnalysisHtr f(false);
        ASSERT_TRUE(src.OpenIn(f));
        ASSERT_TRUE(f.ReadSkeleton());
        EXPECT_EQ(f.GetBoneLengthAxis(), c.index) << (c.axis ? c.axis : "none");
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(f.GetBoneAxisMatrix().mData[k], c.row0[k], 1e-12) << (c.axis ? c.axis : "none");
    }
}

TEST(ZVyxFileMotionAnalysisHtr, FailuresTable)
{
    // A valid hierarchy, shared by the rows that break something after it or put it in the wrong
    // place.
    const std::string hier = "[SegmentNames&Hierarchy]\nHip GLOBAL\nLeg Hip\n";
    // Each text breaks one rule and is paired with a part of the message it must cause. The rows
    // cover bad header values, a segment count above the lines present, base positions out of
    // hierarchy order, rings of parents, lines that are too short, and sections that are missing
    // or out of order. With six values after the name the length is missing; with five the
    // rotation is already incomplete.
    const struct
    {
        std::string text;
        const char* error;
    } cases[] = {
        {HtrHeader("DataType HTRB\n") + kBody, "Unknown data type"},
        {HtrHeader("RotationUnits rad\n") + kBody, "Unknown rotation units"},
        {HtrHeader("ScaleFactor 0\n") + kBody, "Bad scale factor"},
        {HtrHeader("ScaleFactor x\n") + kBody, "Can't read scale factor"},
        {HtrHeader("NumSegments many\n") + kBody, "Can't read segment count"},
        {HtrHeader("BoneLengthAxis W\n") + kBody, "Unknown bone length axis"},
        {HtrHeader("", 3) + kBody, "Bad segment count"},
        {HtrHeader() + "[SegmentNames&Hierarchy]\nHip GLOBAL\nLeg Hip\n[BasePosition]\nHip 0 0 0 0 0 0 1\nArm 0 0 0 0 0 0 1\n",
         "Base position of Arm where Leg was expected"},
        {HtrHeader() + "[SegmentNames&Hierarchy]\nHip Hip\nLeg Hip\n[BasePosition]\n", "Segment Hip is its own ancestor"},
        {HtrHeader() + "[SegmentNames&Hierarchy]\nHip Leg\nLeg Hip\n[BasePosition]\n", "is its own ancestor"},
        {HtrHeader() + hier + "[BasePosition]\nHip 0 0 0 0 0 0\n", "Can't read segment length"},
        {HtrHeader() + hier + "[BasePosition]\nHip 0 0 0 0 0\n", "Can't read segment base rotation"},
        {HtrHeader() + hier + "[BasePosition]\nHip 0 0 0 0 0 0 1\n", "Unexpected end of file"},
        {HtrHeader() + hier + "[EndOfFile]\n", "Animation data not found"},
        {hier + HtrHeader() + kBody, "Header not found"},
        {HtrHeader() + "[BasePosition]\n" + hier, "Hierarchy not found"},
    };
    for (const auto& c : cases)
    {
        std::string error;
        EXPECT_FALSE(
            motiontest::ReadText<ZVyxFileMotionAnalysisHtr>(c.text, [](auto& f) { return f.ReadSkeleton(); }, &error))
            << c.text;
        // The message only has to contain the expected words. The ring of Hip and Leg uses this,
        // as its row leaves open which of the two segments is reported.
        EXPECT_NE(error.find(c.error), std::string::npos) << c.text << error;
    }
}

TEST(ZVyxFileMotionAnalysisHtr, LongCycleAmongManySegmentsIsFound)
{
    // As many segments as a file may hold, whose parents run in a ring: refused, and quickly
    // (indexed lookups).
    const int n = ZVyxFileMotionAnalysisHtr::kMaxSegments;
    std::string text = HtrHeader("", n, 1) + "[SegmentNames&Hierarchy]\n";
    // The modulo closes the ring: the last segment names s0 as its parent, so no segment is a root
    // and a walk up the parents never ends by itself.
    for (int i = 0; i < n; ++i)
        text += "s" + std::to_string(i) + " s" + std::to_string((i + 1) % n) + "\n";
    // No base position follows, yet the error must be the ring. The parents are therefore checked
    // before the first base position is read.
    text += "[BasePosition]\n";
    TextSource src(text);
    ZVyxFileMotionAnalysisHtr f(false);
    ASSERT_TRUE(src.OpenIn(f));
    EXPECT_FALSE(f.ReadSkeleton());
    EXPECT_NE(std::string(f.GetFirstError()).find("own ancestor"), std::string::npos);
}

TEST(ZVyxFileMotionAnalysisHtr, HeaderLinesAndExtraHierarchyLines)
{
    // Two keys on one line; more hierarchy lines than segments are ignored.
    std::string text = HtrHeader("FileType HTR\n", 1, 7) +
                       "[SegmentNames&Hierarchy]\nA GLOBAL\nB A\nC A\n[BasePosition]\nA 0 0 0 0 0 0 1\n";
    // The header claims one segment, so A is kept while B and C are passed over, and a single base
    // position completes the skeleton.
    TextSource src(text);
    ZVyxFileMotionAnalysisHtr f(false);
    ASSERT_TRUE(src.OpenIn(f));
    ASSERT_TRUE(f.ReadSkeleton()); // the file ends after the base positions
    EXPECT_EQ(f.GetSegmentCount(), 1);
    EXPECT_EQ(f.GetFrameCount(), 7);
    EXPECT_EQ(f.GetFrameRate(), 30);
    // The skeleton may end the file, but frames may not be missing once they are asked for: with
    // no section to read, the call fails.
    EXPECT_FALSE(f.ReadFrameSections(7, ZTime(0), kFileMotionAnalysisHtrPeriod));
}

TEST(ZVyxFileMotionAnalysisHtr, FrameSectionsNeedExactNames)
{
    std::string text = HtrHeader() + kBody;
    // Only the title of the frame section changes case. The hierarchy still says Hip, so the
    // skeleton reads well and the failure comes from matching the section name.
    text.replace(text.find("[Hip]"), 5, "[hip]");
    TextSource src(text);
    ZVyxFileMotionAnalysisHtr f(false);
    ASSERT_TRUE(src.OpenIn(f));
    ASSERT_TRUE(f.ReadSkeleton());
    EXPECT_FALSE(f.ReadFrameSections(2, ZTime(0), kFileMotionAnalysisHtrPeriod));
}

TEST(ZVyxFileMotionAnalysisHtr, FewerFramesAskedSkipTheRest)
{
    TextSource src(HtrHeader() + kBody);
    ZVyxFileMotionAnalysisHtr f(false);
    ASSERT_TRUE(src.OpenIn(f));
    ASSERT_TRUE(f.ReadSkeleton());
    SegmentCurves curves(f);
    // With one frame asked for, the second line of the Hip section has to be passed over to reach
    // the title of the Leg section. The single key on the leg's curve shows that this worked.
    ASSERT_TRUE(f.ReadFrameSections(1, ZTime(0), kFileMotionAnalysisHtrPeriod));
    EXPECT_EQ(curves.Curve(0, 0)->KeyGetCount(), 1);
    EXPECT_EQ(curves.Curve(1, 0)->KeyGetCount(), 1);
}

TEST(ZVyxFileMotionAnalysisHtr, ClaimedFrameCountReservesNothing)
{
    // The count still fits a 32-bit int, whose limit is 2147483647, but storage set aside for that
    // many keys would be huge. The keys have to grow with the lines that are really there.
    std::string text = HtrHeader("", 2, 2000000000) + kBody;
    TextSource src(text);
    ZVyxFileMotionAnalysisHtr f(false);
    ASSERT_TRUE(src.OpenIn(f));
    ASSERT_TRUE(f.ReadSkeleton());
    SegmentCurves curves(f);
    EXPECT_FALSE(f.ReadFrameSections(2000000000, ZTime(0), kFileMotionAnalysisHtrPeriod));
    // Keys written before the failure stay in the curves, so a caller that sees false may still
    // find a partly filled curve.
    EXPECT_EQ(curves.Curve(0, 0)->KeyGetCount(), 2);
}

TEST(ZVyxFileMotionAnalysisHtr, EveryTruncationFailsOrReadsCleanly)
{
    const std::string full = HtrHeader() + kBody;
    // Tries each proper prefix, from the empty text to the one that lacks just the last character.
    for (size_t n = 0; n < full.size(); ++n)
    {
        TextSource src(full.substr(0, n));
        ZVyxFileMotionAnalysisHtr f(false);
        ASSERT_TRUE(src.OpenIn(f));
        // The result is ignored on purpose. A cut header makes this fail, and ReadSkeleton must
        // cope with being called afterwards.
        f.ReadHeader();
        // Curves can be attached and Curve(1, 0) looked up only when both segments exist, so a
        // failed skeleton ends the round here.
        if (!f.ReadSkeleton()) continue;
        SegmentCurves curves(f);
        f.ReadFrameSections(f.GetFrameCount(), ZTime(0), kFileMotionAnalysisHtrPeriod);
        // The leg's section is the last one and loses frames first. Depending on the cut it has
        // none, one or two keys, but never more than the full text holds.
        EXPECT_LE(curves.Curve(1, 0)->KeyGetCount(), 2);
    }
}

TEST(ZVyxFileMotionAnalysisHtr, MinimizeSettingFromTheSettingsFile)
{
    vyxtest::TempHome home;
    {
        ZVyxFileMotionAnalysisHtr f(false);
        EXPECT_TRUE(f.GetMinimizeRotationOffset()); // default "Yes"
    }
    // The value is compared without regard to case, and "0" counts as off just like "No".
    const struct
    {
        const char* value;
        bool on;
    } cases[] = {{"No", false}, {"yes", true}, {"YES", true}, {"0", false}};
    for (const auto& c : cases)
    {
        ZIniFile settings("@Application.txt", false);
        ASSERT_TRUE(settings.SetValue("MotionImportHTR", "MinimizeRotationOffset", c.value, nullptr));
        // Built after the value is written, and anew for each case, so that no object carries over
        // the setting of an earlier round.
        ZVyxFileMotionAnalysisHtr f(false);
        EXPECT_EQ(f.GetMinimizeRotationOffset(), c.on) << c.value;
    }
}

TEST(ZVyxFileMotionAnalysisHtr, PrintersWriteWhatIsReadBack)
{
    vyxtest::TempHome home;
    std::string path = home.Path() + "/w.htr";
    {
        ZVyxFileMotionAnalysisHtr w(false);
        ASSERT_TRUE(w.Open(path.c_str(), "w"));
        const double t[3] = {10, 20, 30}, r[3] = {0, 45, 0}, z[3] = {0, 0, 0};
        w.WriteHeader(1, 1, 24);
        w.WriteHierarchyTitle();
        // A null parent is written as GLOBAL, the word that marks a root when the file is read
        // back.
        w.WriteHierarchyLine("Root", nullptr);
        w.WriteBasePositionTitle();
        w.WriteBasePositionLine("Root", t, r, 2.5);
        w.WriteFrameTitle("Root");
        // The frame repeats the base translation. Frame values are added to the base when read, so
        // X comes back as 10 + 10 = 20 mm, which is 2 cm.
        w.WriteFrameLine(1, t, z);
        w.WriteEndOfFile();
        EXPECT_TRUE(w.Close());
    }
    // Compares the whole text, so the order of the header lines, the tabs and the number format
    // are all fixed by this test.
    EXPECT_EQ(motiontest::ReadWholeFile(path), "[Header]\nFileType HTR\nDataType HTRS\nFileVersion 1\nNumSegments 1\nNumFrames 1\n"
                        "DataFrameRate 24\nEulerRotationOrder ZYX\nCalibrationUnits mm\nRotationUnits Degrees\n"
                        "GlobalAxisofGravity Y\nBoneLengthAxis Y\nScaleFactor 1.0\n[SegmentNames&Hierarchy]\n"
                        "Root\tGLOBAL\n[BasePosition]\nRoot\t10\t20\t30\t0\t45\t0\t2.5\n[Root]\n"
                        "1\t10\t20\t30\t0\t0\t0\t1.0\n[EndOfFile]\n");
    ZVyxFileMotionAnalysisHtr f(false);
    ASSERT_TRUE(f.Open(path.c_str(), "r"));
    ASSERT_TRUE(f.ReadSkeleton());
    SegmentCurves curves(f);
    ASSERT_TRUE(f.ReadFrameSections(1, ZTime(0), kFileMotionAnalysisHtrPeriod));
    EXPECT_FLOAT_EQ(curves.Curve(0, 0)->KeyGetValue(0), 2.0f); // (10 + 10) mm
    // The frame itself has no rotation, so the 45 degrees about Y come from the base position
    // alone.
    EXPECT_NEAR(curves.Curve(0, 4)->KeyGetValue(0), 45.0f, 1e-4);
}

// ---- the public sample against an independent forward kinematics ----

TEST(ZVyxFileMotionAnalysisHtr, SampleMatchesAnIndependentReading)
{
    using motiontest::Mat3;
    const std::string path = motiontest::SamplePath("htr/egnaro_skel_anim.htr");
    MOTIONTEST_SKIP_WITHOUT(path);
    // Filled by a reader that shares no parsing with the class under test, so an error in one of
    // them shows up as a difference.
    motiontest::RawHtr raw;
    ASSERT_TRUE(motiontest::ReadRawHtr(path, raw)) << path;
    const int frames = raw.frames;
    ASSERT_GT(frames, 0);

    ZVyxFileMotionAnalysisHtr f(false);
    ASSERT_TRUE(f.Open(path.c_str(), "r"));
    ASSERT_TRUE(f.ReadSkeleton());
    ASSERT_EQ(f.GetSegmentCount(), static_cast<int>(raw.order.size()));
    EXPECT_EQ(f.GetFrameCount(), frames);
    // The file class's transforms of every frame, section by section.
    std::map<std::string, std::vector<std::array<double, 6>>> got;
    for (int i = 0; i < f.GetSegmentCount(); ++i)
    {
        if (i > 0)
        {
            // ReadSkeleton leaves the first section title as the current line. Reading a line
            // before section 0 would skip that title, so only later sections need this step.
            ASSERT_TRUE(f.ReadLine());
        }
        ZVyxHtrSegment* s = f.ReadFrameSectionName();
        ASSERT_NE(s, nullptr);
        for (int j = 0; j < frames; ++j)
        {
            std::array<double, 6> tr;
            ASSERT_TRUE(f.ReadLine());
            // The first three numbers receive the translation and the last three the angles, which
            // is how they are taken apart below.
            ASSERT_TRUE(f.ReadFrameTransform(s, tr.data(), tr.data() + 3));
            got[s->mName].push_back(tr);
        }
        EXPECT_EQ(static_cast<int>(raw.segs[s->mName].frames.size()), frames) << s->mName;
    }
    // The first, middle and last frame stand for the whole take.
    for (int j : {0, frames / 2, frames - 1})
    {
        const motiontest::GlobalTable rawGlobal = motiontest::RawHtrGlobal(raw, j);
        // Starts empty for each frame and is filled in the order of the file, each segment being
        // composed with its parent's entry.
        motiontest::GlobalTable fileGlobal;
        for (const std::string& name : raw.order)
        {
            // The file class: centimetres and Euler XYZ angles, turned into a matrix of our own.
            const auto& g = got[name][j];
            const double xyz[3] = {g[3], g[4], g[5]};
            const Mat3 fr2 = motiontest::ZyxRotation(xyz); // Euler XYZ applies X first, as the ZYX file order does
            // Back from centimetres to millimetres, the unit of the raw table.
            const std::array<double, 3> ft = {g[0] * 10.0, g[1] * 10.0, g[2] * 10.0};
            motiontest::ComposeGlobal(fileGlobal, name, raw.segs[name].parent, fr2, ft);
            // Compares positions only. A wrong rotation still shows, because it moves the segments
            // that hang below it.
            for (int a = 0; a < 3; ++a)
                EXPECT_NEAR(fileGlobal[name].second[a], rawGlobal.at(name).second[a], 1e-4) << name << " frame " << j;
        }
    }
}
