// A target camera and a target spot through a TSQ file and back into an empty host with the
// import's default options: each comes back aimed at its target, whatever the "Markers" option;
// and a name cut to the file's length.
#include "plugin/export/VyxOrvExport.h"
#include "plugin/import/VyxOrvImport.h"

#include "tests/plugin/PluginSceneTest.h"

#include <gtest/gtest.h>

#include <string>

extern "C" int DllMain(vyxplatform::HINSTANCE instance, unsigned long reason, void* reserved);

namespace
{
using namespace vyxplugins_200602;
using orvhost::Point3;

class TsqTargets : public vyxtest::PluginSceneTest
{
protected:
    void SetUp() override
    {
        PluginSceneTest::SetUp();
        RegisterStandardFormats();
        ASSERT_EQ(DllMain(mModule, 1, nullptr), 1);
    }
    // The host's scene out to the file and back into the emptied host.
    void ExportAndImportBack(orvhost::Interface* host, const std::string& path)
    {
        VyxOrvExport exporter;
        ASSERT_EQ(exporter.DoExport(path.c_str(), nullptr, host, 1, 0), 1) << Log("orv70exp.log");
        host->ResetScene();
        GetVyxOrvUserParams()->SetImportMode(kCreate);
        orvhost::ImpInterface ii(host);
        VyxOrvImport importer;
        ASSERT_EQ(importer.DoImport(path.c_str(), &ii, host, 1), 1) << Log("orv70imp.log");
    }
};

TEST_F(TsqTargets, LookAtTargetsComeBackWhateverTheMarkersOption)
{
    for (bool markers : {false, true}) {
        SCOPED_TRACE(markers);
        orvhost::ResetHostForTests();
        orvhost::Interface* host = LoadHost(vyxtest::kTransferScene);
        const Point3 cameraTarget = host->FindNode("Camera01.Target")->GetNodeTM(0).GetTrans();
        const Point3 spotTarget = host->FindNode("Spot01.Target")->GetNodeTM(0).GetTrans();
        const std::string path = File("c.tsq");
        GetVyxOrvUserParams()->SetBool(kImportMarkers, markers);
        ASSERT_NO_FATAL_FAILURE(ExportAndImportBack(host, path));
        // Object names keep 7 characters in a TSQ file; a target is named after its camera or spot.
        const struct
        {
            const char* node;
            const char* target;
            Point3 at;
        } kAims[] = {{"TSQ:Camera0", "TSQ:Camera0.Target", cameraTarget}, {"TSQ:Spot01", "TSQ:Spot01.Target", spotTarget}};
        for (const auto& aim : kAims) {
            SCOPED_TRACE(aim.node);
            orvhost::INode* node = host->FindNode(aim.node);
            orvhost::INode* target = host->FindNode(aim.target);
            ASSERT_NE(node, nullptr) << orvhost::WriteOrvScene(host);
            ASSERT_NE(target, nullptr) << orvhost::WriteOrvScene(host);
            EXPECT_EQ(node->target, target);
            const Point3 at = target->GetNodeTM(0).GetTrans();
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(at[c], aim.at[c], 1e-3);
        }
    }
}
} // namespace

namespace
{
bool TsqTargetsIsUtf8(const std::string& text)
{
    for (size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        const size_t length = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (length == 0 || i + length > text.size()) return false;
        for (size_t k = 1; k < length; ++k)
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
        i += length;
    }
    return true;
}
} // namespace

// A name cut to the file's length keeps whole UTF-8 characters.
TEST_F(TsqTargets, ANameCutForTheFileKeepsWholeCharacters)
{
    orvhost::Interface* host = LoadHost("orvscene 1\nnode \"Bøne_é\" {\n  controller 8197 0\n  pos 1 2 3\n  rot 0 0 0 1\n"
                                        "  scale 1 1 1\n  dummy 1 0.6 0.8 1\n}\n");
    const std::string path = File("n.tsq");
    ASSERT_NO_FATAL_FAILURE(ExportAndImportBack(host, path));
    EXPECT_NE(host->FindNode("TSQ:Bøne_"), nullptr) << orvhost::WriteOrvScene(host);
    orvhost::ForEachWorldTM(host->GetRootNode(), 0, [](orvhost::INode* node, const orvhost::Matrix3&) {
        EXPECT_TRUE(TsqTargetsIsUtf8(node->GetName())) << node->GetName();
    });
}

namespace
{
// A free camera, tilted 30 degrees about X, looking down its local -Z.
constexpr char kFreeCameraScene[] = R"(orvscene 1
node "cam" {
  controller 8197 0
  pos 30 -30 10
  rot 0.258819 0 0 0.965926
  scale 1 1 1
  camera 0.785398185 0 0 0 0 10 4000
}
)";

Point3 Unit(const Point3& v)
{
    const float length = v.Length();
    return Point3(v.x / length, v.y / length, v.z / length);
}
} // namespace

// A camera without a target comes back aimed at one made up on its line of sight: it looks where
// it looked (within the file's single precision).
TEST_F(TsqTargets, AFreeCameraLooksWhereItLooked)
{
    orvhost::Interface* host = LoadHost(kFreeCameraScene);
    const orvhost::Matrix3 placed = host->FindNode("cam")->GetNodeTM(0);
    const Point3 row = placed.GetRow(2);
    const Point3 want = Unit(Point3(-row.x, -row.y, -row.z));
    const std::string path = File("free.tsq");
    ASSERT_NO_FATAL_FAILURE(ExportAndImportBack(host, path));
    orvhost::INode* camera = host->FindNode("TSQ:cam");
    ASSERT_TRUE(camera && camera->target) << orvhost::WriteOrvScene(host);
    const Point3 from = camera->GetNodeTM(0).GetTrans(), to = camera->target->GetNodeTM(0).GetTrans();
    const Point3 got = Unit(to - from);
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(got[c], want[c], 1e-5) << c;
}

namespace
{
// A free spot tilted about X and Y, looking down its local -Z; and one under a turned parent
// that turns on its own between its keys.
constexpr char kFreeSpotScene[] = R"(orvscene 1
fps 30
range 0 4800
node "spot" {
  controller 8197 0
  pos 20 -40 60
  rot 0.3 0.1 0 0.948683298
  scale 1 1 1
  light 3 1 0.2 0.4 0.6 2 40 40
}
node "arm" {
  controller 8197 0
  pos 5 6 7
  rot 0 0.382683 0 0.92388
  scale 1 1 1
  dummy 1 0.6 0.8 1
  node "lamp" {
    controller 8197 0
    pos 0 10 0
    rot 0 0 0 1
    scale 1 1 1
    light 3 1 0.2 0.4 0.6 2 40 40
    ctrl rot 36876 4465427 0
    key 0 0 0 0 0 0 0 1 0 0 0
    key 4800 0 0 0 0 0 0 1 0 0 0.7
  }
}
)";
} // namespace

// TSQ holds a spot with its target: a free spot comes back a target spot aimed along the line it
// looked down, at every frame, with its colour, intensity and cone; and the export's log loses
// no light.
TEST_F(TsqTargets, AFreeSpotLooksWhereItLooked)
{
    orvhost::Interface* host = LoadHost(kFreeSpotScene);
    const char* const kSpots[] = {"spot", "lamp"};
    const int kTimes[] = {0, 2400, 4800};
    Point3 want[2][3];
    for (int s = 0; s < 2; ++s)
        for (int t = 0; t < 3; ++t) {
            const Point3 row = host->FindNode(kSpots[s])->GetNodeTM(kTimes[t]).GetRow(2);
            want[s][t] = Unit(Point3(-row.x, -row.y, -row.z));
        }
    ASSERT_GT((want[1][2] - want[1][0]).Length(), 0.5f); // the lamp turns
    const std::string path = File("spot.tsq");
    const size_t logged = Log("orv70exp.log").size();
    ASSERT_NO_FATAL_FAILURE(ExportAndImportBack(host, path));
    EXPECT_EQ(Log("orv70exp.log").find("holds no light", logged), std::string::npos) << Log("orv70exp.log");
    for (int s = 0; s < 2; ++s) {
        SCOPED_TRACE(kSpots[s]);
        orvhost::INode* spot = host->FindNode("TSQ:" + std::string(kSpots[s]));
        ASSERT_TRUE(spot && spot->target) << orvhost::WriteOrvScene(host);
        for (int t = 0; t < 3; ++t) {
            const Point3 from = spot->GetNodeTM(kTimes[t]).GetTrans();
            const Point3 got = Unit(spot->target->GetNodeTM(kTimes[t]).GetTrans() - from);
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(got[c], want[s][t][c], 1e-5) << "tick " << kTimes[t] << " axis " << c;
        }
        auto* light = dynamic_cast<orvhost::GenLight*>(spot->GetObjectRef());
        ASSERT_NE(light, nullptr);
        EXPECT_EQ(light->kind, 1);
        EXPECT_NEAR(light->color.x, 0.2f, 1e-6);
        EXPECT_NEAR(light->color.y, 0.4f, 1e-6);
        EXPECT_NEAR(light->color.z, 0.6f, 1e-6);
        EXPECT_NEAR(light->intensity, 2.0f, 1e-6);
        EXPECT_NEAR(light->hotspot, 40.0f, 1e-5);
        EXPECT_NEAR(light->falloff, 40.0f, 1e-5);
    }
}
