// What every writer reports through the progress callback over a write of the same scene.
#include "SampledMotionFixture.h"
#include "sdk/formats/motion/ZVyxFileAscension.h"
#include "sdk/formats/motion/ZVyxFileRollcrestMov.h"
#include "sdk/formats/motion/ZVyxMotionIO.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

using namespace vyxplugins_200602;

namespace
{
using motiontest::Options;

class WriterProgress : public motiontest::SampledMotionFixture
{
};

TEST_F(WriterProgress, EachWriterReportsItsSteps)
{
    BuildScene();
    const struct
    {
        const char* file;
        std::function<ZVyxWriter*(ZVyxSdkManager*)> make;
        std::vector<motiontest::ProgressReport> reports; // of a write of 3 frames
    } writers[] = {
        {"p.bvh", [](ZVyxSdkManager* m) { return new ZVyxWriterBiovision(m); },
         {{"Writing BVH nodes", 0}, {"Writing BVH nodes", 33}, {"Writing BVH nodes", 66}}},
        {"p.htr", [](ZVyxSdkManager* m) { return new ZVyxWriterMotionAnalysisHtr(m); },
         {{"Converting HTR nodes", 0}, {"Converting HTR nodes", 16}, {"Converting HTR nodes", 33},
          {"Writing HTR nodes", 50}, {"", 50}, {"", 66}, {"", 83}}},
        {"p.brd", [](ZVyxSdkManager* m) { return new ZVyxWriterAscension(m); },
         {{"Writing BRD animation frames", 0}}},
        {"p.mov", [](ZVyxSdkManager* m) { return new ZVyxWriterRollcrestMov(m); },
         {{"Writing MOV animation frames", 0}}},
    };
    for (const auto& w : writers)
    {
        SCOPED_TRACE(w.file);
        mProgress.clear();
        std::unique_ptr<ZVyxWriter> writer(w.make(mManager));
        Listen(*writer);
        ASSERT_TRUE(writer->FileCreate((mHome.Path() + "/" + w.file).c_str()));
        Options options(static_cast<ZStreamOptionsMotion*>(writer->GetWriteOptions()));
        options->SetFrameRate(0, 2.0);
        options->SetFrameCount(3);
        ASSERT_TRUE(writer->Write(mScene, options.get())) << writer->GetStatusText();
        ASSERT_TRUE(writer->FileClose());
        ASSERT_EQ(mProgress.size(), w.reports.size());
        for (size_t i = 0; i < mProgress.size(); ++i)
        {
            EXPECT_EQ(mProgress[i].mText, w.reports[i].mText) << i;
            EXPECT_FLOAT_EQ(mProgress[i].mValue, w.reports[i].mValue) << i;
        }
    }
}
} // namespace
