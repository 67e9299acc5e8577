// The front ends reach the Dxf format by the file's extension once it is registered, and not before.
#include "sdk/formats/dxf/ZDxfFormat.h"
#include "tests/support/FormatRows.h"

#include <gtest/gtest.h>

TEST(DxfFormatRows, RegisteredRowsWriteAndReadByExtension)
{
    vyxtest::ExpectRowsAfterRegistering("dxf", &vyxplugins_200602::RegisterDxfFormat, true);
}
