// The front ends reach the Tsq format by the file's extension once it is registered, and not before.
#include "sdk/formats/tsq/ZTsqFormat.h"
#include "tests/support/FormatRows.h"

#include <gtest/gtest.h>

TEST(TsqFormatRows, RegisteredRowsWriteAndReadByExtension)
{
    vyxtest::ExpectRowsAfterRegistering("tsq", &vyxplugins_200602::RegisterTsqFormat, true);
}
