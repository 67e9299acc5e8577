// The TSQ reader's fuzz target run over its seeds and every committed regression.
#include "ExchangeFuzzReplay.h"
#include "fuzz/TsqReaderFuzzCommon.h"

#include <gtest/gtest.h>

TEST(ExchangeFuzzInputs, TsqSeedsAndRegressionsReadCleanly)
{
    long corners = 0;
    EXPECT_GE(vyxtest::ReplayInputs("tsq", "tsq", exchangefuzz::RunTsqInput, corners), 2);
    EXPECT_GT(corners, 0); // the seeds hold meshes that are read
}
