// Hostile skeleton files, measured by what the read allocates rather than by the clock: counts
// claimed far beyond what the file holds, frame numbers far from the first, many siblings, many
// frames, byte-order marks. Each is read or refused with its reason, and what the read allocates
// stays a multiple of the file plus what each node of the scene costs.
#include "MotionSceneFixture.h"
#include "MotionTestUtil.h"
#include "sdk/formats/motion/ZVyxMotionIO.h"
#include "tests/support/CountingHooks.h"
#include "tests/support/TempHome.h"

#include <functional>
#include <memory>

using namespace vyxplugins_200602;

namespace
{
// Calls part with 0 to n - 1 in turn and joins the results, so the index can number names and
// frames; with n of 0 the text is empty.
std::string SkeletonRepeated(int n, const std::function<std::string(int)>& part)
{
    std::string text;
    for (int i = 0; i < n; ++i) text += part(i);
    return text;
}

// Ends with the root's brace still open: each user adds the closing brace and the MOTION part. The
// three channels make a frame three numbers long.
const std::string kSizedBvhHead = "HIERARCHY\nROOT r\n{\nOFFSET 0 0 0\nCHANNELS 3 Zrotation Xrotation Yrotation\n";

// The joints declare no channels, so a frame still needs just the root's three numbers. Each joint
// also carries an end site, which counts as a joint: 2100 siblings make 1 + 2 * 2100 = 4201
// joints, past the 4096 allowed.
std::string SizedBvhSiblings(int siblings, const std::string& frames)
{
    return kSizedBvhHead + SkeletonRepeated(siblings, [](int i) {
               return "JOINT j" + std::to_string(i) + "\n{\nOFFSET 0 1 0\nCHANNELS 0\nEnd Site\n{\nOFFSET 0 1 0\n}\n}\n";
           }) + "}\nMOTION\n" + frames;
}

std::string SizedHtr(int segments, int declaredSegments, int frames, long long declaredFrames)
{
    std::string s = "[Header]\nFileType htr\nDataType HTRS\nFileVersion 1\nNumSegments " + std::to_string(declaredSegments) +
                    "\nNumFrames " + std::to_string(declaredFrames) + "\nDataFrameRate 30\nEulerRotationOrder ZYX\n"
                    "[SegmentNames&Hierarchy]\n";
    s += SkeletonRepeated(segments, [](int i) { return "s" + std::to_string(i) + (i ? " s0\n" : " GLOBAL\n"); });
    s += "[BasePosition]\n" + SkeletonRepeated(segments, [](int i) { return "s" + std::to_string(i) + " 0 1 0 0 0 0 1\n"; });
    // Only s0 gets the requested number of frames, numbered from 1; every other segment gets a
    // single one.
    s += "[s0]\n" + SkeletonRepeated(frames, [](int i) { return std::to_string(i + 1) + " 1 2 3 0 0 0 1\n"; });
    s += SkeletonRepeated(segments - 1, [](int i) { return "[s" + std::to_string(i + 1) + "]\n1 0 0 0 0 0 0 1\n"; });
    return s + "[EndOfFile]\n";
}

// The root takes six values and bone b three rotations, which is what one frame of the AMC cases
// supplies.
const std::string kSizedAsf = ":root\n  order TX TY TZ RX RY RZ\n  axis XYZ\n  position 0 0 0\n  orientation 0 0 0\n"
                         ":bonedata\nbegin\nname b\ndirection 0 1 0\nlength 1\naxis 0 0 0 XYZ\ndof rx ry rz\nend\n"
                         ":hierarchy\nbegin\nroot b\nend\n";

// Every bone hangs directly from the root, on one long hierarchy line.
std::string SizedAsfSiblings(int bones)
{
    std::string s = ":root\n  order TX TY TZ RX RY RZ\n  axis XYZ\n  position 0 0 0\n  orientation 0 0 0\n:bonedata\n";
    s += SkeletonRepeated(bones, [](int i) {
        return "begin\nname b" + std::to_string(i) + "\ndirection 0 1 0\nlength 1\naxis 0 0 0 XYZ\nend\n";
    });
    return s + ":hierarchy\nbegin\nroot" + SkeletonRepeated(bones, [](int i) { return " b" + std::to_string(i); }) + "\nend\n";
}

class SkeletonHostileSizes : public motiontest::MotionSceneFixture
{
protected:
    vyxtest::TempHome mHome;
};

TEST_F(SkeletonHostileSizes, EachIsReadOrRefusedInMemoryBoundedByTheFile)
{
    const std::string oneFrame = "Frame Time: 0.04\n0 0 0\n";
    const std::string amcFrame = "root 0 0 0 0 0 0\nb 1 2 3\n";
    const struct
    {
        const char* name; // its extension picks the reader
        std::string text;
        const char* refusal; // in the status text; null when the file is read
        size_t perByte; // what the read may allocate for each byte of the file, beyond a megabyte
    } cases[] = {
        {"frames claimed.bvh", kSizedBvhHead + "}\nMOTION\nFrames: 2000000000\n" + oneFrame,
         "The file ends after 1 of the 2000000000 frames asked for", 64},
        {"channels claimed.bvh", "HIERARCHY\nROOT r\n{\nOFFSET 0 0 0\nCHANNELS 2000000000 Xrotation\n}\nMOTION\nFrames: 1\n" + oneFrame,
         "(line 5): Bad channel count (2000000000), at most 6", 64},
        {"byte-order mark.bvh", "\xEF\xBB\xBF" + kSizedBvhHead + "}\nMOTION\nFrames: 1\n" + oneFrame, nullptr, 64},
        {"siblings past the cap.bvh", SizedBvhSiblings(2100, "Frames: 1\n" + oneFrame), "More than 4096 joints", 64},
        {"frames claimed.htr", SizedHtr(2, 2, 1, 2000000000), "(line 17): s0 holds 1 of the 2000000000 frames claimed", 64},
        {"segments claimed.htr", SizedHtr(2, 2000000000, 1, 1), "(line 5): NumSegments 2000000000: more than the 4096", 16},
        {"frames beyond the claim.htr", SizedHtr(2, 2, 5000, 1), "(line 17): The frame section of a segment expected (1 frames", 16},
        {"byte-order mark.htr", "\xEF\xBB\xBF" + SizedHtr(2, 2, 1, 1), nullptr, 64},
        {"500 segments.htr", SizedHtr(500, 500, 1, 1), nullptr, 2048},
        {"segments past the cap, none claimed.htr", SizedHtr(4200, 0, 1, 1), "(line 4106): More than the 4096 segments", 64},
        {"bones past the cap.asf", SizedAsfSiblings(4200), "More than 4096 bones", 64},
        {"byte-order mark.asf", "\xEF\xBB\xBF" + kSizedAsf, nullptr, 64},
        {"frame number far out.amc", "1\n" + amcFrame + "2000000000\n" + amcFrame, nullptr, 64},
        {"frame range claimed.amc", ":FRAME-RANGE 1-2000000000\n1\n" + amcFrame, nullptr, 64},
        {"many frames.amc", SkeletonRepeated(5000, [&](int i) { return std::to_string(i + 1) + "\n" + amcFrame; }), nullptr, 64},
        {"byte-order mark.amc", "\xEF\xBB\xBF:FULLY-SPECIFIED\n1\n" + amcFrame, nullptr, 64},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A manager and scene for each case keep the nodes of one file out of the next one's
        // counts.
        ZVyxSdkManager* manager = ZVyxSdkManager::Create();
        ZVyxScene* scene = manager->CreateScene();
        const std::string format = std::string(c.name).substr(std::string(c.name).rfind('.') + 1);
        const std::string path = mHome.Path() + "/hostile." + format;
        motiontest::SpillText(path, c.text);
        // An AMC file moves the skeleton of the ASF file read before it.
        ZVyxReaderAcclaimAsf skeleton(manager);
        motiontest::Options asfOptions;
        if (format == "amc")
        {
            // The skeleton is written and read before the hooks are set up, so its allocations do
            // not count against the AMC file.
            motiontest::SpillText(mHome.Path() + "/skeleton.asf", kSizedAsf);
            ASSERT_TRUE(skeleton.FileOpen((mHome.Path() + "/skeleton.asf").c_str()));
            asfOptions.reset(static_cast<ZStreamOptionsMotion*>(skeleton.GetReadOptions(true)));
            ASSERT_TRUE(asfOptions && skeleton.Read(scene, asfOptions.get())) << skeleton.GetStatusText();
        }
        ZVyxReaderBiovision bvh(manager);
        ZVyxReaderMotionAnalysisHtr htr(manager);
        ZVyxReaderAcclaimAsf asf(manager);
        ZVyxReaderAcclaimAmc amc(manager);
        // The casts give the branches one common type, so the reference binds to one of the four
        // readers above.
        ZVyxReader& reader = format == "bvh"   ? static_cast<ZVyxReader&>(bvh)
                             : format == "htr" ? static_cast<ZVyxReader&>(htr)
                             : format == "asf" ? static_cast<ZVyxReader&>(asf)
                                               : amc;
        ASSERT_TRUE(reader.FileOpen(path.c_str()));
        // Taken after the skeleton was read: for an AMC file the nodes of the ASF file belong to
        // the scene that a refusal must leave alone.
        const int nodesBefore = scene->GetRootNode()->GetChildCount();
        size_t allocated = 0;
        bool read = false;
        {
            // The hooks live for this block alone. The header options are declared after them and
            // so are destroyed before them, and the sum is taken while they still stand. Fetching
            // the options counts too, since a reader may already meet a false claim there.
            vyxtest::CountingHooks hooks;
            motiontest::Options header(static_cast<ZStreamOptionsMotion*>(reader.GetReadOptions(true)));
            ZStreamOptionsMotion* options = asfOptions ? asfOptions.get() : header.get();
            // An AMC file is read with the options of its skeleton; only the frame count comes
            // from its own header.
            if (asfOptions && header) options->SetFrameCount(header->GetFrameCount());
            read = options && reader.Read(scene, options);
            for (size_t n : vyxtest::CountingHooks::sSizes) allocated += n;
        }
        EXPECT_EQ(read, c.refusal == nullptr) << reader.GetStatusText();
        if (c.refusal)
        {
            EXPECT_EQ(reader.GetStatusCode(), ZVyxReader::eFileCorrupted);
            EXPECT_NE(std::string(reader.GetStatusText()).find(c.refusal), std::string::npos) << reader.GetStatusText();
            EXPECT_EQ(scene->GetRootNode()->GetChildCount(), nodesBefore); // the caller's scene as it was
        }
        // The megabyte covers fixed costs. The BVH file claiming 2000000000 frames is 124 bytes
        // long, so it may allocate 64 * 124 + 1048576 = 1056512 bytes, while room for three floats
        // in each claimed frame would take 24 GB.
        EXPECT_LT(allocated, c.perByte * c.text.size() + (1u << 20)) << allocated << " for " << c.text.size();
        manager->Destroy();
    }
}
} // namespace
