// The front ends reach the Obj format by the file's extension once it is registered, and not before.
#include "sdk/formats/obj/ZObjFormat.h"
#include "tests/support/FormatRows.h"
#include "tests/support/TempFiles.h"

#include <gtest/gtest.h>

TEST(ObjFormatRows, RegisteredRowsWriteAndReadByExtension)
{
    vyxtest::ExpectRowsAfterRegistering("obj", &vyxplugins_200602::RegisterObjFormat, true);
}

// A refused import's status is the reader's cause, not the table's "File is corrupted".
TEST(ObjFormatRows, ARefusedImportSaysItsCause)
{
    using namespace vyxplugins_200602;
    vyxtest::TempHome home;
    const std::string path = home.Path() + "/bad.obj";
    RegisterStandardFormats();
    RegisterObjFormat();
    ZVyxSdkManager* manager = ZVyxSdkManager::Create();
    vyxtest::Spill(path, "v 0 0 0\nv 1 2\n");
    EXPECT_EQ(vyxtest::ImportByExtension(manager, manager->CreateScene(), path),
              "import: Line 2: a vertex needs three numbers");
    // An empty file is no scene of nothing.
    vyxtest::Spill(path, "");
    EXPECT_EQ(vyxtest::ImportByExtension(manager, manager->CreateScene(), path), "import: The file is empty");
    manager->Destroy();
    RegisterStandardFormats();
}
