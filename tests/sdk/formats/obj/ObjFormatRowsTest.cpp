// The front ends reach the Obj format by the file's extension once it is registered, and not before.
#include "sdk/formats/obj/ZObjFormat.h"
#include "tests/support/FormatRows.h"

#include <gtest/gtest.h>

TEST(ObjFormatRows, RegisteredRowsWriteAndReadByExtension)
{
    vyxtest::ExpectRowsAfterRegistering("obj", &vyxplugins_200602::RegisterObjFormat, true);
}
