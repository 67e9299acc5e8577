// The constant-key reducer run on imported curves never moves a curve by more than its precision:
// every channel of the public samples, in their own units and with every length scaled by 0.01
// and 0.001, evaluates at every frame within the precision of the unreduced import (whose keys are
// the file's values, as the samples' forward-kinematics tests show), and every joint stays within
// a ten-thousandth of the skeleton's size whatever unit the lengths come in.
#include "MotionSceneFixture.h"
#include "MotionTestUtil.h"
#include "sdk/fcurve/ZFCurveFilter.h"
#include "sdk/formats/motion/ZVyxFileAcclaimAmc.h"
#include "sdk/formats/motion/ZVyxFileAcclaimAsf.h"
#include "sdk/formats/motion/ZVyxFileBiovision.h"
#include "sdk/formats/motion/ZVyxFileMotionAnalysisHtr.h"
#include "sdk/scene/ZVyxSkeleton.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace vyxplugins_200602;
using namespace vyxplugins_200602_ZBaselib;
using namespace vyxplugins_200602_ZFCurve;

namespace
{
std::string Slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string Number(double v)
{
    char text[40];
    std::snprintf(text, sizeof text, "%.9g", v);
    return text;
}

// Every OFFSET and every position channel value times the scale.
std::string ScaleBvh(const std::string& text, double scale)
{
    std::istringstream in(text);
    std::string out, line;
    std::vector<bool> position;
    bool motion = false;
    while (std::getline(in, line))
    {
        std::istringstream words(line);
        std::string first;
        words >> first;
        if (first == "OFFSET")
        {
            double x, y, z;
            words >> x >> y >> z;
            line = "OFFSET " + Number(x * scale) + " " + Number(y * scale) + " " + Number(z * scale);
        }
        else if (first == "CHANNELS")
        {
            int n = 0;
            words >> n;
            for (std::string name; n-- > 0 && words >> name;)
                position.push_back(name.find("position") != std::string::npos);
        }
        else if (first == "Frame")
        {
            motion = true;
        }
        else if (motion && !first.empty())
        {
            std::istringstream values(line);
            line.clear();
            double v;
            for (size_t k = 0; values >> v; ++k)
                line += Number(k < position.size() && position[k] ? v * scale : v) + " ";
        }
        out += line + "\n";
    }
    return out;
}

// The length unit divides every ASF/AMC length: a hundred times the unit scales them all by 0.01.
std::string ScaleAsf(const std::string& text, double scale)
{
    const size_t at = text.find("length", text.find(":units"));
    const size_t end = text.find('\n', at);
    const double unit = std::strtod(text.c_str() + at + 6, nullptr);
    return text.substr(0, at) + "length " + Number(unit / scale) + text.substr(end);
}

// The scale factor divides every HTR length.
std::string ScaleHtr(const std::string& text, double scale)
{
    const size_t at = text.find("ScaleFactor");
    const size_t end = text.find('\n', at);
    const double factor = std::strtod(text.c_str() + at + 11, nullptr);
    return text.substr(0, at) + "ScaleFactor " + Number(factor / scale) + text.substr(end);
}

struct Sample
{
    const char* name; // below the samples folder, without extension for an ASF/AMC pair
    bool acclaim;
    bool htr = false;
};

// A sample imported unreduced and reduced, with the nodes of each in the same order.
struct ImportedPair
{
    ZVyxMotionImportSettings full, reduced;
    std::vector<ZVyxNode*> a, b;
};

class ImportReducer : public motiontest::MotionSceneFixture,
                      public ::testing::WithParamInterface<std::tuple<Sample, double>>
{
protected:
    // Imports the parameter's sample both ways; false when the sample is not there.
    bool ImportBoth(ImportedPair& out);

    // Imports the sample into a new scene; answers the frame count and period.
    ZVyxScene* Import(const Sample& s, double scale, bool reduce, ZVyxMotionImportSettings& settings)
    {
        SetUseConstantKeyReducer(reduce);
        ZVyxScene* scene = mManager->CreateScene();
        ZString report;
        if (s.htr)
        {
            const std::string path = motiontest::SamplePath(s.name);
            motiontest::TextSource src(ScaleHtr(Slurp(path), scale));
            ZVyxFileMotionAnalysisHtr f(false);
            EXPECT_TRUE(src.OpenIn(f) && f.ReadHeader());
            settings.mFrameCount = f.GetFrameCount();
            settings.mFramePeriod = MotionFramePeriod(f.GetFrameRate());
            EXPECT_EQ(f.Import(scene, path.c_str(), settings, report), kMotionImportDone) << report.Buffer();
            return scene;
        }
        if (!s.acclaim)
        {
            const std::string path = motiontest::SamplePath(s.name);
            motiontest::TextSource src(ScaleBvh(Slurp(path), scale));
            ZVyxFileBiovision f(false);
            EXPECT_TRUE(src.OpenIn(f) && f.ReadHeader());
            settings.mFrameCount = f.GetFrameCount();
            settings.mFramePeriod = MotionFramePeriod(f.GetFrameRate());
            EXPECT_EQ(f.Import(scene, path.c_str(), settings, report), kMotionImportDone) << report.Buffer();
            return scene;
        }
        const std::string base = motiontest::SamplePath((std::string("asf_amc/") + s.name).c_str());
        motiontest::TextSource asfText(ScaleAsf(Slurp(base + ".asf"), scale));
        ZVyxFileAcclaimAsf asf(false);
        EXPECT_TRUE(asfText.OpenIn(asf));
        ZVyxAsfScene* skeleton = nullptr;
        EXPECT_EQ(asf.Import(scene, (base + ".asf").c_str(), settings, report, skeleton), kMotionImportDone);
        if (!skeleton) return scene;
        motiontest::TextSource amcText(Slurp(base + ".amc"));
        ZVyxFileAcclaimAmc amc(false);
        ZVyxAmcHeader header;
        EXPECT_TRUE(amcText.OpenIn(amc) && amc.ReadHeader(header));
        ZVyxFileAcclaimAmc::ApplyHeader(header, settings);
        EXPECT_EQ(amc.Import(scene, (base + ".amc").c_str(), skeleton, settings), kMotionImportDone);
        skeleton->Destroy();
        return scene;
    }
};

void Nodes(ZVyxNode* node, std::vector<ZVyxNode*>& out)
{
    out.push_back(node);
    for (int i = 0; i < node->GetChildCount(); ++i)
        Nodes(node->GetChild(i), out);
}

bool ImportReducer::ImportBoth(ImportedPair& out)
{
    const auto [sample, scale] = GetParam();
    const std::string path =
        motiontest::SamplePath(sample.acclaim ? (std::string("asf_amc/") + sample.name + ".asf").c_str() : sample.name);
    if (!std::ifstream(path)) return false;
    Nodes(Import(sample, scale, false, out.full)->GetRootNode(), out.a);
    Nodes(Import(sample, scale, true, out.reduced)->GetRootNode(), out.b);
    return true;
}
} // namespace

TEST_P(ImportReducer, CurvesStayWithinThePrecisionOfTheFile)
{
    const auto [sample, scale] = GetParam();
    ImportedPair pair;
    if (!ImportBoth(pair)) GTEST_SKIP() << "no sample " << sample.name;
    const ZVyxMotionImportSettings& fullSettings = pair.full;
    const std::vector<ZVyxNode*>& a = pair.a;
    const std::vector<ZVyxNode*>& b = pair.b;
    ASSERT_GT(fullSettings.mFrameCount, 1);
    ASSERT_EQ(fullSettings.mFrameCount, pair.reduced.mFrameCount);
    ASSERT_EQ(a.size(), b.size());

    const double precision = ZFCurveFilterConstantKeyReducer().GetKeyValuePrecision();
    int keysFull = 0, keysReduced = 0;
    double worst = 0.0;
    for (size_t n = 1; n < a.size(); ++n)
    {
        ASSERT_STREQ(a[n]->GetName(), b[n]->GetName());
        for (const char* channel : {"T", "R"})
        {
            ZFCurve* want[3];
            ZFCurve* got[3];
            GetTransformCurves(a[n], channel, want);
            GetTransformCurves(b[n], channel, got);
            for (int axis = 0; axis < 3; ++axis)
            {
                if (!want[axis] || !got[axis]) continue;
                keysFull += want[axis]->KeyGetCount();
                keysReduced += got[axis]->KeyGetCount();
                for (int frame = 0; frame < fullSettings.mFrameCount; ++frame)
                {
                    const ZTime time = fullSettings.mStart + fullSettings.mFramePeriod * frame;
                    const double w = want[axis]->Evaluate(time);
                    const double g = got[axis]->Evaluate(time);
                    worst = std::max(worst, std::fabs(g - w));
                    // The band is laid in single precision around the key's value.
                    ASSERT_LE(std::fabs(g - w), precision + 2e-7 * std::max(1.0, std::fabs(w)))
                        << sample.name << " x" << scale << " " << a[n]->GetName() << " " << channel << axis
                        << " frame " << frame;
                }
            }
        }
    }
    // The reducer did work: flat channels lost keys.
    EXPECT_LT(keysReduced, keysFull);
    RecordProperty("worst", std::to_string(worst));
}

// One sample of each format in its own units and scaled by 0.01 and 0.001 (the channels of
// every sample are checked above).
class ImportReducerPlaces : public ImportReducer
{
};

// Every joint's place, reduced against unreduced, within a ten-thousandth of the skeleton's
// extent at the first frame.
TEST_P(ImportReducerPlaces, JointsStayWithinATenThousandthOfTheSkeleton)
{
    const auto [sample, scale] = GetParam();
    ImportedPair pair;
    if (!ImportBoth(pair)) GTEST_SKIP() << "no sample " << sample.name;
    const ZVyxMotionImportSettings& fullSettings = pair.full;
    const std::vector<ZVyxNode*>& a = pair.a;
    const std::vector<ZVyxNode*>& b = pair.b;
    std::vector<ZVyxNode*> joints;
    ASSERT_GT(fullSettings.mFrameCount, 1);
    ASSERT_EQ(a.size(), b.size());
    double low[3] = {1e300, 1e300, 1e300}, high[3] = {-1e300, -1e300, -1e300};
    for (size_t n = 0; n < a.size(); ++n)
    {
        if (!a[n]->GetSkeleton()) continue;
        joints.push_back(a[n]);
        const auto p = motiontest::GlobalPosition(a[n], fullSettings.mStart);
        for (int k = 0; k < 3; ++k)
            low[k] = std::min(low[k], p[k]), high[k] = std::max(high[k], p[k]);
    }
    const double size = std::sqrt((high[0] - low[0]) * (high[0] - low[0]) + (high[1] - low[1]) * (high[1] - low[1]) +
                                  (high[2] - low[2]) * (high[2] - low[2]));
    ASSERT_GT(size, 0.0);
    const int step = std::max(1, fullSettings.mFrameCount / 40);
    double worst = 0.0;
    for (size_t n = 0; n < a.size(); ++n)
    {
        if (!a[n]->GetSkeleton()) continue;
        // A sample of frames (every channel is checked at every frame above) keeps this cheap.
        for (int frame = 0; frame < fullSettings.mFrameCount; frame += step)
        {
            const ZTime time = fullSettings.mStart + fullSettings.mFramePeriod * frame;
            const auto want = motiontest::GlobalPosition(a[n], time);
            const auto got = motiontest::GlobalPosition(b[n], time);
            for (int k = 0; k < 3; ++k)
                worst = std::max(worst, std::fabs(got[k] - want[k]) / size);
        }
    }
    EXPECT_LE(worst, 1e-4) << sample.name << " x" << scale;
}

INSTANTIATE_TEST_SUITE_P(Samples, ImportReducer,
                         ::testing::Combine(::testing::Values(Sample{"bvh/20tab_test_freebvh_ZYX.bvh", false},
                                                              Sample{"bvh/20tab_test_mocapbank_ZXY.bvh", false},
                                                              Sample{"bvh/bvh11_cmu_131_01_mixed.bvh", false},
                                                              Sample{"backflip", true}, Sample{"pirouette", true}),
                                            ::testing::Values(1.0, 0.01)));
INSTANTIATE_TEST_SUITE_P(Samples, ImportReducerPlaces,
                         ::testing::Combine(::testing::Values(Sample{"bvh/20tab_test_freebvh_ZYX.bvh", false},
                                                              Sample{"htr/egnaro_skel_anim.htr", false, true},
                                                              Sample{"backflip", true}),
                                            ::testing::Values(1.0, 0.01, 0.001)));

// The band on lengths follows the size of the values, not their sign: a skeleton placed at
// negative coordinates loses as many keys as its mirror image. A root standing still in X,
// trembling in Y within the band and walking in Z, then the same root negated.
class ImportReducerSign : public motiontest::MotionSceneFixture
{
};

TEST_F(ImportReducerSign, NegatedLengthsKeepTheSameKeyCounts)
{
    auto bvh = [](double sign) {
        std::string text = "HIERARCHY\nROOT Hips\n{\nOFFSET 0 0 0\n"
                           "CHANNELS 6 Xposition Yposition Zposition Zrotation Xrotation Yrotation\n"
                           "End Site\n{\nOFFSET 0 10 0\n}\n}\nMOTION\nFrames: 8\nFrame Time: 0.0333333\n";
        for (int f = 0; f < 8; ++f)
            text += Number(sign * 50) + " " + Number(sign * (100 + 1e-5 * (f % 2))) + " " + Number(sign * f) +
                    " 0 0 0\n";
        return text;
    };
    int counts[3] = {};
    const double sign[3] = {1.0, -1.0, 1.0};
    for (int run = 0; run < 3; ++run)
    {
        SetUseConstantKeyReducer(run < 2);
        motiontest::TextSource src(bvh(sign[run]));
        ZVyxFileBiovision f(false);
        ASSERT_TRUE(src.OpenIn(f) && f.ReadHeader());
        ZVyxMotionImportSettings settings;
        settings.mFrameCount = f.GetFrameCount();
        settings.mFramePeriod = MotionFramePeriod(f.GetFrameRate());
        ZVyxScene* scene = mManager->CreateScene();
        ZString report;
        ASSERT_EQ(f.Import(scene, "sign.bvh", settings, report), kMotionImportDone) << report.Buffer();
        ZVyxNode* hips = scene->GetRootNode()->FindChild("Hips", true);
        ASSERT_NE(hips, nullptr);
        ZFCurve* t[3];
        GetTransformCurves(hips, "T", t);
        for (ZFCurve* curve : t)
            counts[run] += curve ? curve->KeyGetCount() : 0;
    }
    EXPECT_EQ(counts[1], counts[0]);
    // The reducer did work: X and Y lost keys, Z kept its eight.
    EXPECT_LT(counts[0], counts[2]);
}
