// A program that links the motion library: one registration call at start-up, and a fresh
// importer and exporter reach the motion formats by their rows.
#include "../HopBvh.h"
#include "sdk/formats/motion/ZVyxMotionIO.h"
#include "sdk/formats/vyx/ZVyxExporter.h"
#include "sdk/formats/vyx/ZVyxFormat.h"
#include "sdk/formats/vyx/ZVyxImporter.h"
#include "sdk/scene/ZVyxNode.h"
#include "sdk/scene/ZVyxScene.h"
#include "sdk/scene/ZVyxSdkManager.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

using namespace vyxplugins_200602;

namespace
{
const char* const kBvh = motiontest::kHopBvh;
} // namespace

// The two halves share one scene: the BVH is written to disk and imported, then the nodes that
// import created are exported as ASF, so the second half depends on the first.
TEST(MotionRowsAtLoad, FreshImporterReadsBvhAndExporterWritesAsfByTheirRows)
{
    vyxtest::TempHome home;
    const std::string bvh = home.Path() + "/hop.bvh", asf = home.Path() + "/hop.asf";
    // The stream is a temporary, so it flushes and closes at the end of this statement, before the
    // importer opens the path.
    std::ofstream(bvh) << kBvh;
    RegisterStandardFormats();
    RegisterMotionFormats();
    ZVyxSdkManager* manager = ZVyxSdkManager::Create();
    ZVyxScene* scene = manager->CreateScene();

    ZVyxImporter importer(manager);
    ASSERT_TRUE(importer.Initialize(bvh.c_str()));
    ASSERT_TRUE(importer.Import(scene)) << importer.GetStatusText();
    ZVyxNode* chest = scene->GetRootNode()->FindChild("Chest", true);
    ASSERT_NE(chest, nullptr);
    EXPECT_NE(scene->GetRootNode()->FindChild("Chest_End", true), nullptr);
    EXPECT_DOUBLE_EQ(chest->GetDefaultLclTranslation()[1], 10.0);
    // The expected take name equals the file's stem: hop.bvh gives "hop".
    EXPECT_STREQ(scene->GetCurrentTakeName(), "hop");

    // The ASF row (12) writes the skeleton below the flagged root.
    ZVyxNode* hips = scene->GetRootNode()->FindChild("Hips", true);
    // A fatal check, because the next line dereferences the pointer.
    ASSERT_NE(hips, nullptr);
    hips->SetFlagged(true);
    ZVyxExporter exporter(manager);
    ASSERT_TRUE(exporter.Initialize(asf.c_str()));
    exporter.SetFileFormat(12);
    ASSERT_TRUE(exporter.Export(scene)) << exporter.GetStatusText();
    std::stringstream text;
    // The temporary ifstream lives until the full expression ends, so its buffer stays valid
    // during the copy. A missing or empty file leaves the text empty, and the search below then
    // fails.
    text << std::ifstream(asf).rdbuf();
    EXPECT_NE(text.str().find("name Chest"), std::string::npos) << text.str();
    manager->Destroy();
}
