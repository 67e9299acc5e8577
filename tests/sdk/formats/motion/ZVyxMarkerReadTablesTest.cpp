#include "C3dHandMade.h"
#include "MotionSceneFixture.h"
#include "sdk/fcurve/ZFCurve.h"
#include "sdk/formats/motion/ZVyxFileAdaptiveOptics.h"
#include "sdk/formats/motion/ZVyxFileAscension.h"
#include "sdk/formats/motion/ZVyxFileMotionAnalysisTrc.h"
#include "sdk/formats/motion/ZVyxFilePuppeteer.h"
#include "sdk/formats/motion/ZVyxFileRollcrestMov.h"
#include "sdk/formats/motion/ZVyxFileVicon.h"
#include "sdk/formats/motion/ZVyxMarkerIO.h"
#include "sdk/scene/ZVyxTakeNode.h"
#include "tests/support/CountingHooks.h"
#include "tests/support/TempFiles.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace vyxplugins_200602;
using namespace vyxplugins_200602_ZBaselib;
using motiontest::C3dBytes;

namespace
{
struct ReadTablesOptionsDeleter
{
    void operator()(ZStreamOptions* o) const
    {
        if (o) o->Destroy();
    }
};
using ReadTablesOptions = std::unique_ptr<ZStreamOptionsMotion, ReadTablesOptionsDeleter>;

struct TablesEntry
{
    std::string name;
    int group;
    int type;
    std::vector<int> dims;
    std::string values;
};

// One point of one frame whose file coordinates are (1, 2, 3) and whose fourth word is given,
// behind the parameter entries given (the groups first).
std::string OnePointC3d(int processor, bool real, const std::vector<TablesEntry>& entries,
                        float fourth = 0.0f, int residualWord = 0)
{
    C3dBytes b(processor);
    b.Header(1, 1, 1, real ? -1.0f : 1.0f, 30.0f, 3);
    b.SectionStart(1);
    for (const TablesEntry& e : entries)
        b.Entry(e.name, e.group, e.type, e.dims, e.values);
    b.Byte(0);
    b.Byte(0);
    b.PadTo(1024);
    if (real)
        b.mBytes += b.Floats({1.0f, 2.0f, 3.0f, fourth});
    else
        b.mBytes += b.Words({1, 2, 3, residualWord});
    return b.mBytes;
}

TablesEntry Group(const char* name, int number)
{
    return {name, number, 0, {}, ""};
}

TablesEntry Text(const char* name, int group, const std::string& text)
{
    return {name, group, -1, {static_cast<int>(text.size())}, text};
}

// The point of the one frame as read, with the reader's axis map.
struct TablesPoint
{
    bool read = false;
    ZgeTVector p;
    int map[3] = {};
};

TablesPoint ReadOnePoint(const std::string& bytes)
{
    TablesPoint r;
    ZVyxFileVicon f;
    int markers = 0, frames = 0;
    double rate = 0.0, scale = 0.0;
    ZTime start;
    if (!f.OpenMemory(bytes.data(), bytes.size()) || !f.ReadHeader(markers, start, frames, rate, scale) ||
        markers != 1)
        return r;
    ZString name;
    ZMarkerPositions frame;
    ZTime time;
    int index = 0;
    if (!f.ReadMarkerNames(&name, 1, false) || !f.ReadFrame(frame, 1, time, index, ZTime(1), false) ||
        frame.GetCount() != 1)
        return r;
    r.read = true;
    r.p = frame[0];
    for (int a = 0; a < 3; ++a)
        r.map[a] = f.mAxisMap[a];
    return r;
}

// The determinant of a signed axis map (scene axis a takes file axis |m[a]| with m[a]'s sign).
int MapDeterminant(const int* m)
{
    int rows[3][3] = {};
    for (int a = 0; a < 3; ++a)
        rows[a][(m[a] < 0 ? -m[a] : m[a]) - 1] = m[a] < 0 ? -1 : 1;
    return rows[0][0] * (rows[1][1] * rows[2][2] - rows[1][2] * rows[2][1]) -
           rows[0][1] * (rows[1][0] * rows[2][2] - rows[1][2] * rows[2][0]) +
           rows[0][2] * (rows[1][0] * rows[2][1] - rows[1][1] * rows[2][0]);
}
} // namespace

TEST(MarkerReadTables, C3dUnitsOfThePointGroupAndScreenAxesAsRotations)
{
    // The file point (1, 2, 3) in the scene's centimetres and axes, worked out by hand.
    const struct
    {
        const char* name;
        std::vector<TablesEntry> entries;
        double x, y, z;
    } cases[] = {
        // No screen axes: z up, x to the left: (-x, z, y).
        {"mm", {Group("POINT", -1), Text("UNITS", 1, "mm")}, -0.1, 0.3, 0.2},
        {"mm beside ANALOG:UNITS mV",
         {Group("POINT", -1), Group("ANALOG", -2), Text("UNITS", 1, "mm"), Text("UNITS", 2, "mV")},
         -0.1,
         0.3,
         0.2},
        {"ANALYSIS:UNITS m/s before cm",
         {Group("ANALYSIS", -2), Group("POINT", -1), Text("UNITS", 2, "m/s"), Text("UNITS", 1, "cm")},
         -1.0,
         3.0,
         2.0},
        {"POINT numbered 3, group 1 in volts",
         {Group("ANALOG", -1), Group("POINT", -3), Text("UNITS", 1, "V "), Text("UNITS", 3, "mm")},
         -0.1,
         0.3,
         0.2},
        {"in", {Group("POINT", -1), Text("UNITS", 1, "in")}, -2.54, 7.62, 5.08},
        {"ft", {Group("POINT", -1), Text("UNITS", 1, "ft")}, -30.48, 91.44, 60.96},
        {"m", {Group("POINT", -1), Text("UNITS", 1, "m")}, -100.0, 300.0, 200.0},
        // Screen axes in centimetres: X_SCREEN to the scene's x, Y_SCREEN up, z = x cross y.
        {"+X +Y",
         {Group("POINT", -1), Text("UNITS", 1, "cm"), Text("X_SCREEN", 1, "+X"), Text("Y_SCREEN", 1, "+Y")},
         1.0,
         2.0,
         3.0},
        {"+X +Z",
         {Group("POINT", -1), Text("UNITS", 1, "cm"), Text("X_SCREEN", 1, "+X"), Text("Y_SCREEN", 1, "+Z")},
         1.0,
         3.0,
         -2.0},
        {"+Y +Z",
         {Group("POINT", -1), Text("UNITS", 1, "cm"), Text("X_SCREEN", 1, "+Y"), Text("Y_SCREEN", 1, "+Z")},
         2.0,
         3.0,
         1.0},
        {"-X +Z",
         {Group("POINT", -1), Text("UNITS", 1, "cm"), Text("X_SCREEN", 1, "-X"), Text("Y_SCREEN", 1, "+Z")},
         -1.0,
         3.0,
         2.0},
        {"+Z +Y",
         {Group("POINT", -1), Text("UNITS", 1, "cm"), Text("X_SCREEN", 1, "+Z"), Text("Y_SCREEN", 1, "+Y")},
         3.0,
         2.0,
         -1.0},
        {"-Y +X",
         {Group("POINT", -1), Text("UNITS", 1, "cm"), Text("X_SCREEN", 1, "-Y"), Text("Y_SCREEN", 1, "+X")},
         -2.0,
         1.0,
         3.0},
        {"+X -Y",
         {Group("POINT", -1), Text("UNITS", 1, "cm"), Text("X_SCREEN", 1, "+X"), Text("Y_SCREEN", 1, "-Y")},
         1.0,
         -2.0,
         -3.0},
        // Both on one axis: Y_SCREEN rules and x keeps its default, -X.
        {"+Y +Y",
         {Group("POINT", -1), Text("UNITS", 1, "cm"), Text("X_SCREEN", 1, "+Y"), Text("Y_SCREEN", 1, "+Y")},
         -1.0,
         2.0,
         -3.0},
        // Another group's screen axes are not the points'.
        {"ANALOG's screen axes",
         {Group("POINT", -1), Group("ANALOG", -2), Text("UNITS", 1, "cm"), Text("X_SCREEN", 2, "+Y"),
          Text("Y_SCREEN", 2, "+X")},
         -1.0,
         3.0,
         2.0},
    };
    for (int processor : {kViconIntel, kViconMips})
        for (const auto& c : cases)
        {
            SCOPED_TRACE(std::string(c.name) + (processor == kViconMips ? " MIPS" : " Intel"));
            const TablesPoint r = ReadOnePoint(OnePointC3d(processor, true, c.entries));
            ASSERT_TRUE(r.read);
            EXPECT_NEAR(r.p.mData[0], c.x, 1e-9);
            EXPECT_NEAR(r.p.mData[1], c.y, 1e-9);
            EXPECT_NEAR(r.p.mData[2], c.z, 1e-9);
            EXPECT_EQ(MapDeterminant(r.map), 1);
        }
}

TEST(MarkerReadTables, C3dResidualSignMarksInvalidPoints)
{
    const std::vector<TablesEntry> entries = {Group("POINT", -1)};
    const struct
    {
        const char* name;
        int processor;
        bool real;
        float fourth;
        int word;
        bool occluded;
    } cases[] = {
        {"real 0", kViconIntel, true, 0.0f, 0, false},
        {"real -0", kViconDec, true, -0.0f, 0, false},
        {"real -0.5", kViconIntel, true, -0.5f, 0, true},
        {"real -1", kViconDec, true, -1.0f, 0, true},
        {"real -65536", kViconIntel, true, -65536.0f, 0, true},
        {"real 7 (residual 7)", kViconMips, true, 7.0f, 0, false},
        // Bit 15 of the integer part: the camera byte's top bit.
        {"real 65535", kViconIntel, true, 65535.0f, 0, true},
        {"real 32768", kViconDec, true, 32768.0f, 0, true},
        {"real 32768.75", kViconMips, true, 32768.75f, 0, true},
        {"real 98304", kViconIntel, true, 98304.0f, 0, true},
        {"real 32767.5", kViconIntel, true, 32767.5f, 0, false},
        {"real 65536 (bit 16 only)", kViconIntel, true, 65536.0f, 0, false},
        {"real 1e30", kViconIntel, true, 1.0e30f, 0, true},
        {"real NaN", kViconIntel, true, std::nanf(""), 0, true},
        {"integer mask 0x01 residual 7", kViconIntel, false, 0.0f, 0x0107, false},
        {"integer -1", kViconIntel, false, 0.0f, -1, true},
        {"MIPS integer residual 0x80", kViconMips, false, 0.0f, 0x0080, false},
        {"MIPS integer 0x8000", kViconMips, false, 0.0f, -32768, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const TablesPoint r = ReadOnePoint(OnePointC3d(c.processor, c.real, entries, c.fourth, c.word));
        ASSERT_TRUE(r.read);
        EXPECT_EQ(r.p.mData[3], c.occluded ? 1.0 : 0.0);
    }
}

namespace
{
class MarkerReadFiles : public motiontest::MotionSceneFixture
{
protected:
    // Reads the bytes as a file of that name; the scene root's children afterwards.
    bool ReadFile(const char* name, const std::string& bytes, ZVyxReaderMotionBase& reader,
                  std::string& status, int frameCount = -1)
    {
        const std::string path = mHome.Path() + "/" + name;
        vyxtest::Spill(path, bytes);
        if (!reader.FileOpen(path.c_str())) return false;
        ReadTablesOptions options(static_cast<ZStreamOptionsMotion*>(reader.GetReadOptions(true)));
        bool ok = false;
        if (options)
        {
            if (frameCount >= 0) options->SetFrameCount(frameCount);
            ok = reader.Read(mScene, options.get());
        }
        status = reader.GetStatusText();
        reader.FileClose();
        return ok;
    }
    vyxtest::TempHome mHome;
};

const char kTrcHead[] =
    "PathFileType\t4\t(X/Y/Z)\tt.trc\n"
    "DataRate\tCameraRate\tNumFrames\tNumMarkers\tUnits\tOrigDataRate\tOrigDataStartFrame\t"
    "OrigNumFrames\n";
} // namespace

TEST_F(MarkerReadFiles, RefusalsSayWhatAndWhere)
{
    // 9,000 points of one frame in a file of two blocks and eight bytes; 65,535 points.
    C3dBytes many(kViconIntel);
    many.Header(9000, 1, 1, -1.0f, 30.0f, 3);
    many.SectionStart(1);
    many.Entry("POINT", -1, 0, {}, "");
    many.PadTo(1024 + 8);
    std::string most = many.mBytes;
    most[2] = most[3] = '\xFF';
    // A legal file of analog samples only.
    C3dBytes analog(kViconIntel);
    analog.Header(0, 1, 2, -1.0f, 30.0f, 3, 0, 4);
    analog.SectionStart(1);
    analog.Entry("ANALOG", -1, 0, {}, "");
    analog.PadTo(1024);
    analog.mBytes += analog.Floats({1, 2, 3, 4, 5, 6, 7, 8});
    const struct
    {
        const char* name;
        std::string bytes;
        std::function<ZVyxReaderMotionBase*(ZVyxSdkManager*)> reader;
        const char* reason;
        int frameCount;
    } cases[] = {
        {"empty.c3d", "", [](ZVyxSdkManager* m) { return new ZVyxReaderVicon(m); }, "The file is empty.", -1},
        {"empty.trc", "", [](ZVyxSdkManager* m) { return new ZVyxReaderMotionAnalysisTrc(m); },
         "The file is empty.", -1},
        {"empty.aoa", "", [](ZVyxSdkManager* m) { return new ZVyxReaderAdaptiveOptics(m, false); },
         "The file is empty.", -1},
        {"analog.c3d", analog.mBytes, [](ZVyxSdkManager* m) { return new ZVyxReaderVicon(m); },
         "Header word 2: no marker points; the file holds analog data only.", -1},
        {"short.c3d", std::string(100, '\x02'), [](ZVyxSdkManager* m) { return new ZVyxReaderVicon(m); },
         "The file ends at byte 100, inside the 512-byte header block.", -1},
        {"many.c3d", many.mBytes, [](ZVyxSdkManager* m) { return new ZVyxReaderVicon(m); },
         "Byte 1024: 1 frames of 9000 points need 144000 bytes from the data block; the file holds 8.", -1},
        {"most.c3d", most, [](ZVyxSdkManager* m) { return new ZVyxReaderVicon(m); },
         "Header word 2: 65535 marker points, more than the 10000 a file may make.", -1},
        {"units.trc", std::string(kTrcHead) + "30\t30\t1\t1\tyd\t30\t1\t1\n",
         [](ZVyxSdkManager* m) { return new ZVyxReaderMotionAnalysisTrc(m); },
         "Line 3: Units \"yd\" is none of m, cm and mm.", -1},
        {"cut.aoa", "frames = 2 markers = 1 Hz = 30\n1 2 3\n",
         [](ZVyxSdkManager* m) { return new ZVyxReaderAdaptiveOptics(m, false); },
         "The file ends after line 2, before the header's frame count.", -1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::unique_ptr<ZVyxReaderMotionBase> reader(c.reader(mManager));
        std::string status;
        EXPECT_FALSE(ReadFile(c.name, c.bytes, *reader, status, c.frameCount));
        EXPECT_EQ(status, c.reason);
        EXPECT_EQ(mScene->GetRootNode()->GetChildCount(), 0);
    }
}

TEST_F(MarkerReadFiles, TrcWithoutMarkerCountOrTitlesCountsTheFrameColumns)
{
    // NumMarkers 0, no names, an empty axes line: the values of a frame line count the markers,
    // on the first frame line or on a later one.
    const struct
    {
        const char* name;
        std::string frames;
        bool firstOccluded;
    } cases[] = {
        {"first.trc", "1\t0.000\t10.0\t20.0\t30.0\n2\t0.010\t11.0\t21.0\t31.0\n", false},
        {"later.trc", "1\t0.000\t\n2\t0.010\t11.0\t21.0\t31.0\n", true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        mManager->DestroyScene(mScene, true);
        mScene = mManager->CreateScene();
        const std::string trc = std::string(kTrcHead) + "100\t100\t2\t0\tmm\t100\t1\t2\nFrame#\tTime\t\n\t\t\n\n" +
                                c.frames;
        ZVyxReaderMotionAnalysisTrc reader(mManager);
        std::string status;
        ASSERT_TRUE(ReadFile(c.name, trc, reader, status)) << status;
        ZVyxNode* marker = Find("*Unnamed_1");
        ASSERT_NE(marker, nullptr);
        ZVyxTakeNode* take = marker->GetCurrentTakeNode();
        const ZTime period = MotionFramePeriod(100.0);
        EXPECT_EQ(take->GetOcclusion()->Evaluate(ZTime()), c.firstOccluded ? 1.0f : 0.0f);
        EXPECT_EQ(take->GetOcclusion()->Evaluate(period), 0.0f);
        EXPECT_NEAR(take->GetLclTranslationX()->Evaluate(period), 1.1, 1e-6);
        EXPECT_NEAR(take->GetLclTranslationY()->Evaluate(period), 2.1, 1e-6);
        EXPECT_NEAR(take->GetLclTranslationZ()->Evaluate(period), 3.1, 1e-6);
    }
}

TEST_F(MarkerReadFiles, C3dPointsWithBit15OrANegativeResidualReadOccluded)
{
    // Three points of one frame: a valid one, (0, 0, 0, 65535) and one of residual -0.25.
    C3dBytes b(kViconIntel);
    b.Header(3, 1, 1, -1.0f, 30.0f, 3);
    b.SectionStart(1);
    b.Entry("POINT", -1, 0, {}, "");
    b.Entry("LABELS", 1, -1, {1, 3}, "ABC");
    b.Byte(0);
    b.Byte(0);
    b.PadTo(1024);
    b.mBytes += b.Floats({1, 2, 3, 0, 0, 0, 0, 65535, 4, 5, 6, -0.25f});
    ZVyxReaderVicon reader(mManager);
    std::string status;
    ASSERT_TRUE(ReadFile("occluded.c3d", b.mBytes, reader, status)) << status;
    for (const auto& [name, occluded] : {std::pair<const char*, float>{"A", 0.0f}, {"B", 1.0f}, {"C", 1.0f}})
    {
        ZVyxNode* node = Find(name);
        ASSERT_NE(node, nullptr) << name;
        EXPECT_EQ(node->GetCurrentTakeNode()->GetOcclusion()->Evaluate(ZTime()), occluded) << name;
    }
}

TEST_F(MarkerReadFiles, TrcWithoutAMarkerCountTakesItFromTheColumns)
{
    // NumMarkers 0 over two markers' columns: the first named, the second not.
    const std::string trc = std::string(kTrcHead) +
                            "30\t30\t2\t0\tmm\t30\t1\t2\nFrame#\tTime\tHead\n\t\tX1\tY1\tZ1\tX2\tY2\tZ2\n"
                            "1\t0\t10\t20\t30\t40\t50\t60\n2\t0.0333\t11\t21\t31\t\t\t\n";
    ZVyxReaderMotionAnalysisTrc reader(mManager);
    std::string status;
    ASSERT_TRUE(ReadFile("zero.trc", trc, reader, status)) << status;
    ZVyxNode* head = Find("Head");
    ZVyxNode* second = Find("*Unnamed_2");
    ASSERT_NE(head, nullptr);
    ASSERT_NE(second, nullptr);
    const ZTime period = MotionFramePeriod(30.0);
    EXPECT_NEAR(head->GetCurrentTakeNode()->GetLclTranslationX()->Evaluate(period), 1.1, 1e-6);
    EXPECT_NEAR(head->GetCurrentTakeNode()->GetLclTranslationZ()->Evaluate(ZTime()), 3.0, 1e-6);
    EXPECT_NEAR(second->GetCurrentTakeNode()->GetLclTranslationY()->Evaluate(ZTime()), 5.0, 1e-6);
    EXPECT_EQ(second->GetCurrentTakeNode()->GetOcclusion()->Evaluate(period), 1.0f);
}

TEST_F(MarkerReadFiles, TrcWithoutAMarkerCountReadsTheSecondMarkerOfEveryLine)
{
    // NumMarkers 0 over two markers' columns, every frame line holding the second marker's values
    // only: the first is occluded throughout, the second keyed where its columns say.
    const struct
    {
        const char* name;
        const char* titles; // the names and axes lines
        const char* second; // the second marker's name
    } cases[] = {
        {"named.trc", "Frame#\tTime\tA\t\t\tB\n\t\tX1\tY1\tZ1\tX2\tY2\tZ2\n", "B"},
        {"axes.trc", "Frame#\tTime\n\t\tX1\tY1\tZ1\tX2\tY2\tZ2\n", "*Unnamed_2"},
        {"bare.trc", "Frame#\tTime\t\n\t\t\n\n", "*Unnamed_2"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        mManager->DestroyScene(mScene, true);
        mScene = mManager->CreateScene();
        const std::string trc = std::string(kTrcHead) + "30\t30\t2\t0\tmm\t30\t1\t2\n" + c.titles +
                                "1\t0\t\t\t\t40\t50\t60\n2\t0.0333\t\t\t\t41\t51\t61\n";
        ZVyxReaderMotionAnalysisTrc reader(mManager);
        std::string status;
        ASSERT_TRUE(ReadFile(c.name, trc, reader, status)) << status;
        ZVyxNode* second = Find(c.second);
        ASSERT_NE(second, nullptr);
        ZVyxTakeNode* take = second->GetCurrentTakeNode();
        const ZTime period = MotionFramePeriod(30.0);
        for (int f = 0; f < 2; ++f)
        {
            EXPECT_EQ(take->GetOcclusion()->Evaluate(period * int64_t(f)), 0.0f) << f;
            EXPECT_NEAR(take->GetLclTranslationX()->Evaluate(period * int64_t(f)), 4.0 + 0.1 * f, 1e-6) << f;
            EXPECT_NEAR(take->GetLclTranslationY()->Evaluate(period * int64_t(f)), 5.0 + 0.1 * f, 1e-6) << f;
            EXPECT_NEAR(take->GetLclTranslationZ()->Evaluate(period * int64_t(f)), 6.0 + 0.1 * f, 1e-6) << f;
        }
    }
}

namespace
{
const char kTablesVpmChannels[] =
    "XTRAN\tYTRAN\tZTRAN\tXROT\tYROT\tZROT\tXSCALE\tYSCALE\tZSCALE\n"
    "INCHES\tINCHES\tINCHES\tDEGREES\tDEGREES\tDEGREES\tPERCENT\tPERCENT\tPERCENT\n";

struct SampledCase
{
    const char* name;
    std::string first; // two whole frames
    std::string third; // a third, whole
    size_t cutAt;      // where the third is cut
    std::function<ZVyxReader*(ZVyxSdkManager*)> reader;
    const char* node;
    double secondX; // the node's x translation at the second frame
};

std::vector<SampledCase> SampledCases()
{
    return {
        {"BRD", "0\t0\tP\t1\t2\t3\tQ\t0\t0\t0\t1\t0\t0\n1\t0\tP\t4\t5\t6\tQ\t0\t0\t0\t1\t0\t500000\n",
         "2\t0\tP\t7\t8\t9\tQ\t0\t0\t0\t1\t1\t0\n", 12,
         [](ZVyxSdkManager* m) { return new ZVyxReaderAscension(m); }, "Marker0", 4.0},
        {"VPM",
         std::string("Segment:\tA\nFrames:\t3\nFrame Time:\t0.5\n") + kTablesVpmChannels +
             "1 2 3 0 0 0 100 100 100\n4 5 6 0 0 0 100 100 100\n",
         "7 8 9 0 0 0 100 100 100\n", 3, [](ZVyxSdkManager* m) { return new ZVyxReaderPuppeteer(m); }, "A",
         4.0 * 2.54},
        {"MOV", "0 1 2 3 0 0 0 1 1 1\n0.5 4 5 6 0 0 0 1 1 1\n", "1.0 7 8 9 0 0 0 1 1 1\n", 7,
         [](ZVyxSdkManager* m) { return new ZVyxReaderRollcrestMov(m); }, "Marker0", 4.0},
    };
}
} // namespace

TEST_F(MarkerReadFiles, CutSampledFilesKeepTheirWholeFramesAndEmptyOnesAreRefused)
{
    vyxplugins_200602_ZFCurve::SetUseConstantKeyReducer(false);
    for (const SampledCase& c : SampledCases())
    {
        SCOPED_TRACE(c.name);
        for (bool cut : {false, true})
        {
            mManager->DestroyScene(mScene, true);
            mScene = mManager->CreateScene();
            const std::string path = mHome.Path() + "/take." + c.name;
            vyxtest::Spill(path, c.first + (cut ? c.third.substr(0, c.cutAt) : c.third));
            std::unique_ptr<ZVyxReader> reader(c.reader(mManager));
            ASSERT_TRUE(reader->FileOpen(path.c_str()));
            ReadTablesOptions options(static_cast<ZStreamOptionsMotion*>(reader->GetReadOptions(true)));
            ASSERT_NE(options, nullptr) << reader->GetStatusText();
            ASSERT_TRUE(reader->Read(mScene, options.get())) << reader->GetStatusText();
            ZString message;
            reader->GetMessageText(message);
            EXPECT_EQ(std::string(message.Buffer()).find("ends inside") != std::string::npos, cut)
                << message.Buffer();
            ZVyxNode* node = Find(c.node);
            ASSERT_NE(node, nullptr);
            vyxplugins_200602_ZFCurve::ZFCurve* x = node->GetCurrentTakeNode()->GetLclTranslationX();
            ASSERT_EQ(x->KeyGetCount(), cut ? 2 : 3);
            EXPECT_NEAR(x->KeyGetValue(1), c.secondX, 1e-5);
        }
        // No byte at all: refused with the reason.
        mManager->DestroyScene(mScene, true);
        mScene = mManager->CreateScene();
        const std::string path = mHome.Path() + "/empty." + c.name;
        vyxtest::Spill(path, "");
        std::unique_ptr<ZVyxReader> reader(c.reader(mManager));
        ASSERT_TRUE(reader->FileOpen(path.c_str()));
        ReadTablesOptions options(static_cast<ZStreamOptionsMotion*>(reader->GetReadOptions(true)));
        EXPECT_TRUE(!options || !reader->Read(mScene, options.get()));
        EXPECT_EQ(reader->GetStatusCode(), ZVyxReader::eFileCorrupted);
        EXPECT_STREQ(reader->GetStatusText(), "The file is empty.");
        EXPECT_EQ(mScene->GetRootNode()->GetChildCount(), 0);
    }
}

namespace
{
std::string RepeatedText(int n, const std::function<std::string(int)>& one)
{
    std::string text;
    for (int i = 0; i < n; ++i)
        text += one(i);
    return text;
}
} // namespace

// Files that ask for far more than they hold: refused with a reason before the work or memory
// they ask for is spent (counted by what was allocated, not by the clock).
TEST_F(MarkerReadFiles, HostileCountsAreRefusedInBoundedMemory)
{
    C3dBytes points(kViconIntel);
    points.Header(65535, 1, 1, -1.0f, 30.0f, 3);
    points.SectionStart(1);
    points.PadTo(1024 + 16);
    const std::string axes = RepeatedText(20000,
                                          [](int i)
                                          {
                                              const std::string n = std::to_string(i + 1);
                                              return "\tX" + n + "\tY" + n + "\tZ" + n;
                                          });
    const struct
    {
        const char* name;
        std::string bytes;
        std::function<ZVyxReader*(ZVyxSdkManager*)> reader;
        const char* reason; // in the status text
    } cases[] = {
        {"points.c3d", points.mBytes, [](ZVyxSdkManager* m) { return new ZVyxReaderVicon(m); },
         "Header word 2: 65535 marker points"},
        {"markers.trc",
         std::string(kTrcHead) + "30\t30\t1\t100000\tmm\t30\t1\t1\nFrame#\tTime\n\t" + axes + "\n",
         [](ZVyxSdkManager* m) { return new ZVyxReaderMotionAnalysisTrc(m); },
         "Line 3: NumMarkers is no count"},
        {"columns.trc", std::string(kTrcHead) + "30\t30\t1\t0\tmm\t30\t1\t1\nFrame#\tTime\n\t" + axes + "\n",
         [](ZVyxSdkManager* m) { return new ZVyxReaderMotionAnalysisTrc(m); },
         "Line 3: NumMarkers is 0 and the columns name 20000 markers"},
        {"markers.aoa", "frames = 1 markers = 100000 Hz = 30\n1 2 3\n",
         [](ZVyxSdkManager* m) { return new ZVyxReaderAdaptiveOptics(m, false); }, "Line 1: \"markers =\""},
        {"segments.vpm",
         RepeatedText(10001,
                      [](int i)
                      {
                          return "Segment:\tS" + std::to_string(i) + "\nFrames:\t1\nFrame Time:\t0.5\n" +
                                 kTablesVpmChannels + "1 2 3 0 0 0 100 100 100\n";
                      }),
         [](ZVyxSdkManager* m) { return new ZVyxReaderPuppeteer(m); }, "More than the 10000 segments"},
        {"sensors.brd",
         RepeatedText(10001, [](int i)
                      { return "0\t" + std::to_string(i) + "\tP\t0\t0\t0\tQ\t0\t0\t0\t1\t0\t0\n"; }),
         [](ZVyxSdkManager* m) { return new ZVyxReaderAscension(m); },
         "): Sensor 10000: more than the 10000 sensors a file may hold"},
        // 116 bytes whose two records span 505,001 frames.
        {"frames.brd",
         "0\t0\tP\t0\t0\t0\tQ\t0\t0\t0\t1\t0\t0\n505000\t0\tP\t1\t1\t1\tQ\t0\t0\t0\t1\t5050\t0\n",
         [](ZVyxSdkManager* m) { return new ZVyxReaderAscension(m); },
         "): 2 records cannot span frames 505001"},
        {"nodes.mov", "0" + RepeatedText(10001, [](int) { return " 1 2 3 0 0 0 1 1 1"; }) + "\n",
         [](ZVyxSdkManager* m) { return new ZVyxReaderRollcrestMov(m); },
         "): 90010 columns make more than 10000 nodes"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::unique_ptr<ZVyxReader> reader(c.reader(mManager));
        std::string status;
        const std::string path = mHome.Path() + "/" + c.name;
        vyxtest::Spill(path, c.bytes);
        ASSERT_TRUE(reader->FileOpen(path.c_str()));
        size_t allocated = 0;
        bool read = false;
        {
            vyxtest::CountingHooks hooks;
            ReadTablesOptions options(static_cast<ZStreamOptionsMotion*>(reader->GetReadOptions(true)));
            read = options && reader->Read(mScene, options.get());
            for (size_t n : hooks.sSizes)
                allocated += n;
        }
        EXPECT_FALSE(read);
        EXPECT_EQ(reader->GetStatusCode(), ZVyxReader::eFileCorrupted);
        EXPECT_NE(std::string(reader->GetStatusText()).find(c.reason), std::string::npos)
            << reader->GetStatusText();
        EXPECT_EQ(mScene->GetRootNode()->GetChildCount(), 0);
        // What a read allocates stays within a few times the file and the line buffer's growth.
        EXPECT_LT(allocated, 8 * c.bytes.size() + (4u << 20)) << allocated;
    }
}

// Writers refuse, with the reason, what their readers would refuse; the target keeps its old bytes.
TEST_F(MarkerReadFiles, WritersRefuseWhatTheirReadersRefuse)
{
    const std::string path = mHome.Path() + "/refused.txt";
    struct FileCase
    {
        const char* name;
        std::function<IVyxFileMotionBase*()> file;
        std::function<bool(IVyxFileMotionBase&)> write;
        const char* reason;
    };
    const ZString names[2] = {ZString("A"), ZString("")};
    const ZString longName(std::string(1024, 'n').c_str());
    const FileCase cases[] = {
        {"TRC, 10001 markers", [] { return new ZVyxFileMotionAnalysisTrc(false); },
         [](IVyxFileMotionBase& f) { return f.WriteHeader(10001, ZTime(), 1, 30.0, 1.0); },
         "A TRC file is read with at most 10000 markers."},
        {"TRC, 10000 markers", [] { return new ZVyxFileMotionAnalysisTrc(false); },
         [](IVyxFileMotionBase& f) { return f.WriteHeader(10000, ZTime(), 1, 30.0, 1.0); }, ""},
        {"TRC, rate 0", [] { return new ZVyxFileMotionAnalysisTrc(false); },
         [](IVyxFileMotionBase& f) { return f.WriteHeader(1, ZTime(), 1, 0.0, 1.0); },
         "A TRC file needs a frame rate above 0."},
        {"TRC, an empty name", [] { return new ZVyxFileMotionAnalysisTrc(false); },
         [&](IVyxFileMotionBase& f) { return f.WriteMarkerNames(names, 2); },
         "A TRC marker name may not be empty."},
        {"TRC, a name of 1024 bytes", [] { return new ZVyxFileMotionAnalysisTrc(false); },
         [&](IVyxFileMotionBase& f) { return f.WriteMarkerNames(&longName, 1); },
         "A TRC marker name is read with at most 1023 characters."},
        {"AOA, 10001 markers", [] { return new ZVyxFileAdaptiveOptics(false); },
         [](IVyxFileMotionBase& f) { return f.WriteHeader(10001, ZTime(), 1, 30.0, 1.0); },
         "An AOA file is read with at most 10000 markers."},
        {"AOA, a rate not a number", [] { return new ZVyxFileAdaptiveOptics(false); },
         [](IVyxFileMotionBase& f) { return f.WriteHeader(1, ZTime(), 1, std::nan(""), 1.0); },
         "An AOA file needs a frame rate above 0."},
    };
    for (const FileCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::unique_ptr<IVyxFileMotionBase> file(c.file());
        ASSERT_TRUE(file->Open(path.c_str(), "w"));
        EXPECT_EQ(c.write(*file), !*c.reason);
        EXPECT_STREQ(file->GetWriteMessage(), c.reason);
        file->Abort();
    }
    // Through the writer: a marker whose name is empty after its namespace.
    vyxtest::Spill(path, "old");
    ZVyxNode* marker = mManager->CreateNode("Rig:");
    marker->SetFlagged(true);
    mScene->GetRootNode()->AddChild(marker);
    ZVyxWriterMotionAnalysisTrc writer(mManager);
    ASSERT_TRUE(writer.FileCreate(path.c_str()));
    ReadTablesOptions options(static_cast<ZStreamOptionsMotion*>(writer.GetWriteOptions()));
    options->SetFrameRate(0, 30.0);
    options->SetFrameCount(2);
    EXPECT_FALSE(writer.Write(mScene, options.get()));
    writer.FileClose();
    EXPECT_EQ(writer.GetStatusCode(), ZVyxWriter::eUnidentifiedError);
    EXPECT_STREQ(writer.GetStatusText(), "A TRC marker name may not be empty.");
    EXPECT_EQ(vyxtest::Slurp(path), "old");
}

// BRD sensors and MOV columns carry the names their readers give ("Marker<n>"): a file read and
// written again keeps them, and writing twice gives the same bytes.
TEST_F(MarkerReadFiles, SampledFilesReadAndWrittenAgainKeepNamesAndBytes)
{
    vyxplugins_200602_ZFCurve::SetUseConstantKeyReducer(false);
    const struct
    {
        const char* extension;
        std::function<ZVyxReader*(ZVyxSdkManager*)> reader;
        std::function<ZVyxWriter*(ZVyxSdkManager*)> writer;
        std::vector<const char*> names;
    } cases[] = {
        {"brd",
         [](ZVyxSdkManager* m) { return new ZVyxReaderAscension(m); },
         [](ZVyxSdkManager* m) { return new ZVyxWriterAscension(m); },
         {"Marker3", "Marker7"}},
        {"mov",
         [](ZVyxSdkManager* m) { return new ZVyxReaderRollcrestMov(m); },
         [](ZVyxSdkManager* m) { return new ZVyxWriterRollcrestMov(m); },
         {"Marker0", "Marker1"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.extension);
        // Sensors 3 and 7 at (1, 2, 3) and (4, 5, 6) for three frames at 30 per second.
        const std::string first = mHome.Path() + "/first." + c.extension;
        {
            std::string text;
            if (std::string(c.extension) == "brd")
                for (int f = 0; f < 3; ++f)
                    text += std::to_string(f) + "\t3\tP\t1\t2\t3\tQ\t0.1\t-0.2\t0.3\t0.927362\t0\t" +
                            std::to_string(f * 33333) + "\n" + std::to_string(f) +
                            "\t7\tP\t4\t5\t6\tQ\t0\t0\t0\t1\t0\t" + std::to_string(f * 33333) + "\n";
            else
                for (const char* time : {"0", "0.03333333333", "0.06666666667"})
                    text +=
                        std::string(time) + "\t1\t2\t3\t10\t-20\t30\t1\t1\t1\t4\t5\t6\t0\t0\t0\t1\t1\t1\n";
            vyxtest::Spill(first, text);
        }
        std::string written[2];
        std::string from = first;
        for (int round = 0; round < 2; ++round)
        {
            mManager->DestroyScene(mScene, true);
            mScene = mManager->CreateScene();
            std::unique_ptr<ZVyxReader> reader(c.reader(mManager));
            ASSERT_TRUE(reader->FileOpen(from.c_str()));
            ReadTablesOptions in(static_cast<ZStreamOptionsMotion*>(reader->GetReadOptions(true)));
            ASSERT_NE(in, nullptr);
            ASSERT_TRUE(reader->Read(mScene, in.get())) << reader->GetStatusText();
            reader->FileClose();
            for (const char* name : c.names)
            {
                ZVyxNode* node = Find(name);
                ASSERT_NE(node, nullptr) << name;
                node->SetFlagged(true);
            }
            const std::string to = mHome.Path() + "/round" + std::to_string(round) + "." + c.extension;
            std::unique_ptr<ZVyxWriter> writer(c.writer(mManager));
            ASSERT_TRUE(writer->FileCreate(to.c_str()));
            ReadTablesOptions out(static_cast<ZStreamOptionsMotion*>(writer->GetWriteOptions()));
            out->SetFrameRate(0, 30.0);
            out->SetFrameCount(3);
            ASSERT_TRUE(writer->Write(mScene, out.get())) << writer->GetStatusText();
            ASSERT_TRUE(writer->FileClose());
            written[round] = vyxtest::Slurp(to);
            from = to;
        }
        EXPECT_EQ(written[0], written[1]);
        EXPECT_NEAR(Find(c.names[1])->GetCurrentTakeNode()->GetLclTranslationY()->KeyGetValue(2), 5.0, 1e-6);
    }
}
