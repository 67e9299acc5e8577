// The OBJ fuzz target's run over its seeds and every committed regression.
#include "ExchangeFuzzReplay.h"

#include <gtest/gtest.h>

TEST(ExchangeFuzzInputs, ObjSeedsAndRegressionsReadCleanly)
{
    long corners = 0;
    EXPECT_GE(vyxtest::ReplayInputs("obj", "fuzz_obj", exchangefuzz::RunObjInput, corners), 2);
    EXPECT_GT(corners, 0); // the seeds hold faces that are read
}
