// The front ends reach the Collada format by the file's extension once it is registered, and not before.
#include "sdk/formats/collada/ZColladaFormat.h"
#include "tests/support/FormatRows.h"

#include <gtest/gtest.h>

TEST(ColladaFormatRows, RegisteredRowsWriteAndReadByExtension)
{
    vyxtest::ExpectRowsAfterRegistering("dae", &vyxplugins_200602::RegisterColladaFormat, true);
}
