// Text saved by editors that write UTF-8 may begin with a byte-order mark: every motion text
// reader reads such a file as it reads the file without it, from memory, from disk and after a
// rewind; the same three bytes anywhere else are text.
#include "BvhRawReading.h"
#include "HtrHandMade.h"
#include "MotionTestUtil.h"
#include "sdk/formats/motion/ZVyxFileAcclaimAmc.h"
#include "sdk/formats/motion/ZVyxFileBiovision.h"
#include "sdk/formats/motion/ZVyxFileMotionAnalysisHtr.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <string>

using namespace vyxplugins_200602;

namespace
{
const std::string kByteOrderMark = "\xEF\xBB\xBF";

class MarkedPlainFile : public ZTextFile
{
public:
    MarkedPlainFile() : ZTextFile("TST", " \t\r\n", "#", true, false) {}
};

TEST(ZTextFileByteOrderMark, TheMarkBeforeTheFirstLineIsSkipped)
{
    vyxtest::TempHome home;
    const std::string path = home.Path() + "/marked.txt";
    const struct
    {
        std::string text;
        const char* first; // the first line's text as read
    } cases[] = {
        {kByteOrderMark + "HIERARCHY\nROOT A\n", "HIERARCHY"},
        {kByteOrderMark + "\n\nMOTION\n", "MOTION"},            // a blank first line after the mark
        {"HIERARCHY\n" + kByteOrderMark + "ROOT A\n", "HIERARCHY"}, // not first: kept (below)
        {kByteOrderMark, ""},                                     // nothing but the mark
    };
    for (const auto& c : cases)
    {
        motiontest::SpillText(path, c.text);
        MarkedPlainFile memory, disk;
        motiontest::TextSource src(c.text);
        ASSERT_TRUE(src.OpenIn(memory));
        ASSERT_TRUE(disk.Open(path.c_str(), "r"));
        for (MarkedPlainFile* f : {&memory, &disk})
        {
            EXPECT_STREQ(f->GetCursor(), c.first) << c.text;
            if (c.text.rfind("HIERARCHY\n", 0) == 0)
            {
                ASSERT_TRUE(f->ReadLine());
                EXPECT_EQ(std::string(f->GetCursor()), kByteOrderMark + "ROOT A");
            }
            f->Rewind();
            EXPECT_STREQ(f->GetCursor(), c.first) << "rewound " << c.text;
        }
    }
}

TEST(ZTextFileByteOrderMark, ReadersTakeMarkedFiles)
{
    ZVyxFileBiovision bvh(false);
    motiontest::TextSource bvhText(kByteOrderMark + motiontest::kHandMadeBvh);
    ASSERT_TRUE(bvhText.OpenIn(bvh));
    EXPECT_TRUE(bvh.ReadSkeleton()) << bvh.GetFirstError();
    EXPECT_EQ(bvh.GetJointCount(), 3); // Hips, Chest and the end site

    ZVyxFileMotionAnalysisHtr htr(false);
    motiontest::TextSource htrText(kByteOrderMark + motiontest::HtrHeader() + motiontest::kHtrBody);
    ASSERT_TRUE(htrText.OpenIn(htr));
    EXPECT_TRUE(htr.ReadSkeleton()) << htr.GetFirstError();
    EXPECT_EQ(htr.GetSegmentCount(), 2);

    ZVyxFileAcclaimAmc amc(false);
    motiontest::TextSource amcText(kByteOrderMark + ":FULLY-SPECIFIED\n:DEGREES\n1\nroot 0 0 0 0 0 0\n2\nroot 0 0 0 0 0 0\n");
    ASSERT_TRUE(amcText.OpenIn(amc));
    ZVyxAmcHeader header;
    EXPECT_TRUE(amc.ReadHeader(header)) << amc.GetFirstError();
    EXPECT_EQ(header.mFrameCount, 2);
}
} // namespace
