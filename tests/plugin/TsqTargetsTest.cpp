// A target camera and a target spot through a TSQ file and back into an empty host with the
// import's default options: each comes back aimed at its target, whatever the "Markers" option.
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
        VyxOrvExport exporter;
        ASSERT_EQ(exporter.DoExport(path.c_str(), nullptr, host, 1, 0), 1) << Log("orv70exp.log");
        host->ResetScene();
        GetVyxOrvUserParams()->SetImportMode(kCreate);
        GetVyxOrvUserParams()->SetBool(kImportMarkers, markers);
        orvhost::ImpInterface ii(host);
        VyxOrvImport importer;
        ASSERT_EQ(importer.DoImport(path.c_str(), &ii, host, 1), 1) << Log("orv70imp.log");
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
