// The DXF fuzz target's run over its seeds and every committed regression.
#include "ExchangeFuzzReplay.h"

#include <gtest/gtest.h>

TEST(ExchangeFuzzInputs, DxfSeedsAndRegressionsReadCleanly)
{
    long corners = 0;
    EXPECT_GE(vyxtest::ReplayInputs("dxf", "fuzz_dxf", exchangefuzz::RunDxfInput, corners), 2);
    EXPECT_GT(corners, 0); // the seeds hold faces that are read
}
