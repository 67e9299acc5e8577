// Every motion reader x its refusals, read as the importer reads (options first, then the read):
// each refusal says what and where, and leaves the caller's scene and manager as they were.
#include "C3dHandMade.h"
#include "HopBvh.h"
#include "HtrHandMade.h"
#include "MotionSceneFixture.h"
#include "sdk/formats/motion/ZVyxMotionIO.h"
#include "sdk/formats/vyx/ZVyxFormat.h"
#include "sdk/scene/ZVyxNodeAttribute.h"
#include "tests/support/ReadCensus.h"
#include "tests/support/TempFiles.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <string>

using namespace vyxplugins_200602;
using namespace vyxplugins_200602_ZBaselib;

namespace
{
const char kRefusalAsf[] =
    ":version 1.10\n:name Hand\n:units\n  length 1\n  angle deg\n"
    ":root\n  order TX TY TZ RX RY RZ\n  axis XYZ\n  position 0 0 0\n  orientation 0 0 0\n"
    ":bonedata\n"
    "  begin\n    id 1\n    name arm\n    direction 0 1 0\n    length 5\n    axis 0 0 0 XYZ\n"
    "    dof rx ry rz\n  end\n"
    "  begin\n    id 2\n    name hand\n    direction 1 0 0\n    length 2\n    axis 0 0 0 XYZ\n"
    "    dof rz\n  end\n"
    ":hierarchy\n  begin\n    root arm\n    arm hand\n  end\n";

const char kRefusalTrcHead[] =
    "PathFileType\t4\t(X/Y/Z)\tt.trc\n"
    "DataRate\tCameraRate\tNumFrames\tNumMarkers\tUnits\tOrigDataRate\tOrigDataStartFrame\t"
    "OrigNumFrames\n";

const char kRefusalVpmChannels[] =
    "XTRAN\tYTRAN\tZTRAN\tXROT\tYROT\tZROT\tXSCALE\tYSCALE\tZSCALE\n"
    "INCHES\tINCHES\tINCHES\tDEGREES\tDEGREES\tDEGREES\tPERCENT\tPERCENT\tPERCENT\n";

struct RefusalRow
{
    const char* name; // the file's name: its extension picks the reader
    std::string bytes;
    const char* reason; // the importer's status text
    bool afterAsf;      // an AMC read with the skeleton of an ASF read before it
};

std::string BinaryGarbage()
{
    std::string bytes;
    for (int i = 0; i < 600; ++i)
        bytes.push_back(static_cast<char>((i * 131 + 7) & 0xFF));
    return bytes;
}

std::string AnalogOnlyC3d()
{
    motiontest::C3dBytes b(kViconIntel);
    b.Header(0, 1, 2, -1.0f, 30.0f, 3, 0, 4);
    b.SectionStart(1);
    b.Entry("ANALOG", -1, 0, {}, "");
    b.PadTo(1024);
    b.mBytes += b.Floats({1, 2, 3, 4, 5, 6, 7, 8});
    return b.mBytes;
}

std::vector<RefusalRow> RefusalRows()
{
    std::string dupBvh = motiontest::kHopBvh;
    dupBvh.replace(dupBvh.find("JOINT Chest"), 11, "JOINT Hips");
    std::string cutBvh = motiontest::kHopBvh;
    cutBvh.resize(cutBvh.size() - 8);
    std::string cycleAsf = kRefusalAsf;
    cycleAsf.replace(cycleAsf.find("name hand"), 9, "name arm ");
    cycleAsf.replace(cycleAsf.find("arm hand"), 8, "arm arm ");
    const std::string htrParent = motiontest::HtrHeader() + []
    {
        std::string body = motiontest::kHtrBody;
        body.replace(body.find("Leg Hip"), 7, "Leg Toe");
        return body;
    }();
    return {
        {"empty.bvh", "", "BioVision read error (line 0): No line to read: the file is empty", false},
        {"dup.bvh", dupBvh, "Duplicate names found in dup.bvh: Model::Hips", false},
        {"cut.bvh", cutBvh, "BioVision read error (line 21): Frame value 7 of 9 is missing or not a number",
         false},
        {"garbage.htr", BinaryGarbage(),
         "HTR read error (line 3): No [Header] section before the end of the file: no HTR file", false},
        {"parent.htr", htrParent,
         "HTR read error (line 12): Segment Leg (line 11): its parent Toe is no segment of the file, and Hip "
         "(line 10) "
         "is the root already",
         false},
        {"cycle.asf", cycleAsf, "ASF read error (line 31): Bone hierarchy cycle (arm)", false},
        {"huge.amc",
         ":FULLY-SPECIFIED\n:DEGREES\n1\nroot 0 0 0 0 0 0\n100000000000000000000\nroot 0 0 0 0 0 0\n",
         "AMC read error (line 5): Bad frame number 1e+20: out of range", false},
        {"bone.amc", ":FULLY-SPECIFIED\n:DEGREES\n1\nroot 0 0 0 0 0 0\narm 1 2 3\n2\nleg 1\n",
         "AMC read error (line 7): Unknown bone name (leg)", true},
        {"cut.trc",
         std::string(kRefusalTrcHead) + "30\t30\t3\t1\tmm\t30\t1\t3\nFrame#\tTime\tA\n\t\tX1\tY1\tZ1\n"
                                        "1\t0\t1\t2\t3\n",
         "The file ends after line 6, before the header's NumFrames.", false},
        {"analog.c3d", AnalogOnlyC3d(), "Header word 2: no marker points; the file holds analog data only.",
         false},
        {"cut.aoa", "frames = 2 markers = 1 Hz = 30\n1 2 3\n",
         "The file ends after line 2, before the header's frame count.", false},
        {"cut.mcd", "frames = 2 markers = 1 Hz = 30\n1 2 3\n",
         "The file ends after line 2, before the header's frame count.", false},
        {"dup.trc",
         std::string(kRefusalTrcHead) + "30\t30\t1\t2\tmm\t30\t1\t1\nFrame#\tTime\tA\t\t\tA\n"
                                        "\t\tX1\tY1\tZ1\tX2\tY2\tZ2\n1\t0\t1\t2\t3\t4\t5\t6\n",
         "Duplicate names found in dup.trc: Model::A", false},
        {"dup.vpm",
         std::string("Segment:\tA\nFrames:\t1\nFrame Time:\t0.5\n") + kRefusalVpmChannels +
             "1 2 3 0 0 0 100 100 100\nSegment:\tA\nFrames:\t1\nFrame Time:\t0.5\n" + kRefusalVpmChannels +
             "1 2 3 0 0 0 100 100 100\n",
         "Duplicate names found in dup.vpm: Model::A", false},
        {"empty.brd", "", "The file is empty.", false},
        {"empty.vpm", "", "The file is empty.", false},
        {"text.mov", "a b c\n", "Line 1: numbers expected (a time, then three per group and node).", false},
    };
}

class MotionRefusals : public motiontest::MotionSceneFixture
{
protected:
    std::string Spill(const char* name, const std::string& bytes) const
    {
        const std::string path = mHome.Path() + "/" + name;
        vyxtest::Spill(path, bytes);
        return path;
    }
    vyxtest::TempHome mHome;
};
} // namespace

TEST_F(MotionRefusals, EachSaysWhatAndWhereAndLeavesTheSceneAndManagerAsTheyWere)
{
    RegisterStandardFormats();
    RegisterMotionFormats();
    vyxtest::FurnishForCensus(mManager, mScene);
    for (const RefusalRow& row : RefusalRows())
    {
        SCOPED_TRACE(row.name);
        ZStreamOptions* asf = nullptr;
        ZVyxReaderAcclaimAsf asfReader(mManager);
        if (row.afterAsf)
        {
            ASSERT_TRUE(asfReader.FileOpen(Spill("hand.asf", kRefusalAsf).c_str()));
            asf = asfReader.GetReadOptions(true);
            ASSERT_TRUE(asfReader.Read(mScene, asf)) << asfReader.GetStatusText();
        }
        const std::string before = vyxtest::ReadCensus(mManager, mScene);
        const std::string path = Spill(row.name, row.bytes);
        std::string status;
        if (row.afterAsf)
        {
            ZVyxReaderAcclaimAmc amc(mManager);
            ASSERT_TRUE(amc.FileOpen(path.c_str()));
            EXPECT_FALSE(amc.Read(mScene, asf));
            status = amc.GetStatusText();
            asf->Destroy();
        }
        else
        {
            // Options first, as the import asks; a read refused there says why too.
            status = vyxtest::CensusImport(mManager, mScene, path);
        }
        EXPECT_EQ(status, row.reason);
        EXPECT_EQ(vyxtest::ReadCensus(mManager, mScene), before);
    }
}
