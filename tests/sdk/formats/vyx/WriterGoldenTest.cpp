// A one-cube scene written as ASCII against a golden file (tests/data, see its README for how it
// was checked). The header, which carries the time of writing, is left out of the comparison.
#include "WriterFixture.h"
#include "sdk/scene/ZVyxMesh.h"
#include "tests/support/TempFiles.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace vyxplugins_200602;
using namespace vyxplugins_200602_ZBaselib;

namespace
{
class WriterGoldenTest : public vyxtest::WriterFixture
{
};
} // namespace

TEST_F(WriterGoldenTest, OneCubeSceneMatchesTheGoldenFile)
{
    ZVyxNode* node = AddNode(mScene->GetRootNode(), "Cube");
    ZVyxMesh* mesh = mManager->CreateMesh();
    node->SetNodeAttribute(mesh);
    ASSERT_TRUE(mesh->InitControlPoints(8));
    for (int i = 0; i < 8; ++i)
        mesh->GetControlPoints()[i] = ZgeTVector(i & 1 ? 50.0 : -50.0, i & 2 ? 50.0 : -50.0, i & 4 ? 50.0 : -50.0, 1.0);
    const int faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    for (const auto& face : faces)
    {
        mesh->BeginPolygon();
        for (int v : face)
            mesh->AddPolygon(v);
        mesh->EndPolygon();
    }
    const std::string text = Write();
    const size_t body = text.find("; Object definitions");
    ASSERT_NE(body, std::string::npos);
    std::string golden = VYX_TEST_DATA_DIR;
    golden += "/one_cube.vyx.txt";
    if (std::getenv("VYX_WRITE_GOLDEN")) vyxtest::Spill(golden, text.substr(body));
    EXPECT_EQ(text.substr(body), vyxtest::Slurp(golden));
}
