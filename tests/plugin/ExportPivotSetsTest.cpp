// The pivot sets an export prepares: a camera or light anywhere in the hierarchy, not only at its
// top, leaves its object offset out of the file.
#include "plugin/export/VyxOrvExport.h"
#include "tests/plugin/PluginSceneTest.h"

#include <gtest/gtest.h>

namespace
{
using namespace vyxplugins_200602;

constexpr char kNestedCameraScene[] = R"(orvscene 1
node "Outer" {
  controller 8197 0
  pos 0 0 0
  rot 0 0 0 1
  scale 1 1 1
  dummy 1 0.6 0.8 1
  offset 1 2 3 0 0 0 1 1 1 1
  node "Inner" {
    controller 8197 0
    pos 0 0 0
    rot 0 0 0 1
    scale 1 1 1
    dummy 1 0.6 0.8 1
    node "Deep" {
      controller 8197 0
      pos 0 0 10
      rot 0 0 0 1
      scale 1 1 1
      camera 0.7853982 1 0 0 1 10 4000
      offset 5 6 7 0 0 0 1 1 1 1
    }
  }
}
)";

using ExportPivotSets = vyxtest::PluginSceneTest;

// The camera two helpers down loses its offset of 5, 6, 7 from the file; the helper with an
// offset keeps it.
TEST_F(ExportPivotSets, ANestedCameraLeavesItsOffsetOutAndAHelperKeepsIt)
{
    orvhost::Interface* host = LoadHost(kNestedCameraScene);
    VyxOrvExport exporter;
    ASSERT_EQ(exporter.DoExport(File().c_str(), nullptr, host, 1, 0), 1);
    ZVyxScene* scene = ReadBack(File());
    const struct
    {
        const char* node;
        double offset[3];
    } rows[] = {{"Outer", {1, 2, 3}}, {"Deep", {0, 0, 0}}};
    for (const auto& row : rows)
    {
        ZVyxNode* node = Find(scene->GetRootNode(), row.node);
        ASSERT_NE(node, nullptr) << row.node;
        const ZgeTVector g = node->GetGeometricTranslation(0);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(g[k], row.offset[k], 1e-9) << row.node << " " << k;
    }
}
} // namespace
