// The front ends reach the Collada format by the file's extension once it is registered, and not before.
#include "sdk/formats/collada/ZColladaFormat.h"
#include "sdk/formats/vyx/ZVyxFormat.h"
#include "tests/support/FormatRows.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

using namespace vyxplugins_200602;

TEST(ColladaFormatRows, RegisteredRowsWriteAndReadByExtension)
{
    vyxtest::TempHome home;
    const std::string path = home.Path() + "/tri.dae";
    ZVyxSdkManager* manager = ZVyxSdkManager::Create();
    ZVyxScene* scene = manager->CreateScene();
    vyxtest::AddTriangleNode(manager, scene);

    RegisterStandardFormats();
    EXPECT_NE(vyxtest::ExportByExtension(manager, scene, path), "") << "the stand-in refuses";
    RegisterColladaFormat();
    ASSERT_EQ(vyxtest::ExportByExtension(manager, scene, path), "");
    EXPECT_NE(vyxtest::ImportByExtension(manager, manager->CreateScene(), path), "") << "no reader yet";
    RegisterStandardFormats();
    manager->Destroy();
}
