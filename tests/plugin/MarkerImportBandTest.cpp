// The import's key reducer keeps every imported curve within its own band at every frame: a
// marker drifting by less than the default band per frame comes back where the file puts it,
// the first frame included.
#include "plugin/import/VyxOrvImport.h"

#include "tests/plugin/PluginSceneTest.h"
#include "tests/support/TempFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace
{
using namespace vyxplugins_200602;

class MarkerImportBand : public vyxtest::PluginSceneTest
{
protected:
    // The world place of the marker "Head" at every frame of an import of path, reduced or not.
    std::vector<orvhost::Point3> HeadTrack(const std::string& path, bool reduce, int frames)
    {
        orvhost::ResetHostForTests();
        GetVyxOrvUserParams()->SetImportMode(kCreate);
        GetVyxOrvUserParams()->SetBool(kImportMarkers, true);
        GetVyxOrvUserParams()->SetBool(kImportApplyCstKeyRed, reduce);
        orvhost::ImpInterface ii(orvhost::GetCOREInterface());
        VyxOrvImport importer;
        EXPECT_EQ(importer.DoImport(path.c_str(), &ii, orvhost::GetCOREInterface(), 1), 1);
        std::vector<orvhost::Point3> track;
        orvhost::INode* head = orvhost::GetCOREInterface()->FindNode("TRC:Head");
        EXPECT_NE(head, nullptr);
        if (!head) return track;
        for (int f = 0; f < frames; ++f)
            track.push_back(head->GetNodeTM(f * orvhost::kTicksPerSecond / 30).GetTrans());
        return track;
    }
};

TEST_F(MarkerImportBand, ReducedMarkerStaysWithinTheTranslationBand)
{
    // Head's height drifts down from 110 by 0.0002 a frame: every run of keys lies within the
    // default band (0.009), so a reducer on that band would drop keys it must keep for the
    // translation band (0.00009).
    constexpr int kFrames = 60;
    std::string text = "PathFileType\t4\t(X/Y/Z)\tdrift.trc\n"
                       "DataRate\tCameraRate\tNumFrames\tNumMarkers\tUnits\tOrigDataRate\tOrigDataStartFrame\t"
                       "OrigNumFrames\n30.00\t30.00\t" +
                       std::to_string(kFrames) + "\t1\tcm\t30.00\t1\t" + std::to_string(kFrames) +
                       "\nFrame#\tTime\tHead\t\t\t\n\t\tX1\tY1\tZ1\n\n";
    for (int f = 0; f < kFrames; ++f)
    {
        char line[128];
        std::snprintf(line, sizeof line, "%d\t%.5f\t0\t%.4f\t0\n", f + 1, f / 30.0, 110.0 - 0.0002 * f);
        text += line;
    }
    const std::string path = File("drift.trc");
    vyxtest::Spill(path, text);
    const std::vector<orvhost::Point3> exact = HeadTrack(path, false, kFrames);
    const std::vector<orvhost::Point3> reduced = HeadTrack(path, true, kFrames);
    ASSERT_EQ(exact.size(), size_t(kFrames));
    ASSERT_EQ(reduced.size(), size_t(kFrames));
    for (int f = 0; f < kFrames; ++f)
        for (int a = 0; a < 3; ++a)
            EXPECT_NEAR(reduced[f][a], exact[f][a], 1e-4) << "frame " << f << " axis " << a;
}
} // namespace
