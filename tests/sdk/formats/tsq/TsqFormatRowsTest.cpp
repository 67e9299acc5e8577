// The front ends reach the Tsq format by the file's extension once it is registered, and not before.
#include "sdk/formats/tsq/ZTsqFormat.h"
#include "sdk/formats/vyx/ZVyxFormat.h"
#include "tests/support/FormatRows.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

using namespace vyxplugins_200602;

TEST(TsqFormatRows, RegisteredRowsWriteAndReadByExtension)
{
    vyxtest::TempHome home;
    const std::string path = home.Path() + "/tri.tsq";
    ZVyxSdkManager* manager = ZVyxSdkManager::Create();
    ZVyxScene* scene = manager->CreateScene();
    vyxtest::AddTriangleNode(manager, scene);

    RegisterStandardFormats();
    EXPECT_NE(vyxtest::ExportByExtension(manager, scene, path), "") << "the stand-in refuses";
    RegisterTsqFormat();
    ASSERT_EQ(vyxtest::ExportByExtension(manager, scene, path), "");
    ZVyxScene* back = manager->CreateScene();
    ASSERT_EQ(vyxtest::ImportByExtension(manager, back, path), "");
    ZVyxMesh* mesh = vyxtest::FirstMesh(back->GetRootNode());
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->GetPolygonCount(), 1);
    RegisterStandardFormats();
    manager->Destroy();
}
