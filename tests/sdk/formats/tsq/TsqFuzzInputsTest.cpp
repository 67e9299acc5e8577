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

// The target keeps one scene for every input: each input reads into it after all the others as
// into a scene of its own, and leaves the manager holding what it held when the scene was made.
TEST(ExchangeFuzzInputs, TsqInputsReadIntoTheKeptSceneAsIntoANewOne)
{
    namespace fs = std::filesystem;
    std::vector<std::vector<uint8_t>> inputs;
    for (const char* folder : {"corpus/tsq", "regressions/tsq"})
    {
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(fs::path(VYX_FUZZ_DIR) / folder, ec))
        {
            std::ifstream in(entry.path(), std::ios::binary);
            inputs.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
    }
    ASSERT_GE(inputs.size(), 2u);
    // Twice over, so that every input follows all the others.
    std::vector<long> kept(inputs.size());
    scenefuzz::ReusedScene& shared = scenefuzz::SharedScene();
    for (int round = 0; round < 2; ++round)
        for (size_t i = 0; i < inputs.size(); ++i)
        {
            kept[i] = exchangefuzz::RunTsqInputIn(shared, inputs[i].data(), inputs[i].size());
            EXPECT_TRUE(shared.IsAsMade()) << "input " << i;
        }
    long corners = 0;
    for (size_t i = 0; i < inputs.size(); ++i)
    {
        scenefuzz::ReusedScene own;
        EXPECT_EQ(exchangefuzz::RunTsqInputIn(own, inputs[i].data(), inputs[i].size()), kept[i]) << "input " << i;
        corners += std::max(0L, kept[i]);
    }
    EXPECT_GT(corners, 0);
}
