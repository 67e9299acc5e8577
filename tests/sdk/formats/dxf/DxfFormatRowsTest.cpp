// The front ends reach the Dxf format by the file's extension once it is registered, and not before.
#include "sdk/formats/dxf/ZDxfFormat.h"
#include "tests/support/FormatRows.h"
#include "tests/support/TempFiles.h"

#include <gtest/gtest.h>

TEST(DxfFormatRows, RegisteredRowsWriteAndReadByExtension)
{
    vyxtest::ExpectRowsAfterRegistering("dxf", &vyxplugins_200602::RegisterDxfFormat, true);
}

// An empty file is refused as such, as an empty OBJ is.
TEST(DxfFormatRows, AnEmptyFileIsRefusedAsEmpty)
{
    using namespace vyxplugins_200602;
    vyxtest::TempHome home;
    const std::string path = home.Path() + "/empty.dxf";
    vyxtest::Spill(path, "");
    RegisterStandardFormats();
    RegisterDxfFormat();
    ZVyxSdkManager* manager = ZVyxSdkManager::Create();
    EXPECT_EQ(vyxtest::ImportByExtension(manager, manager->CreateScene(), path), "import: The file is empty");
    manager->Destroy();
    RegisterStandardFormats();
}
