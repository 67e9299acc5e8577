// Replays the fuzzers' seeds and every committed crashing input through the code the fuzzers
// run: none may crash or hang (the sanitizer build checks memory), and the curve seeds must
// still hold curves and channel trees, or the curve fuzzer would start from nothing.
#include "fuzz/VyxFuzzCommon.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{
namespace fs = std::filesystem;

std::vector<uint8_t> ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The files of a folder of fuzz inputs (none when the folder is missing).
std::vector<fs::path> InputsIn(const fs::path& folder)
{
    std::vector<fs::path> files;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec))
        if (entry.is_regular_file() && entry.path().extension() != ".md") files.push_back(entry.path());
    return files;
}

struct Fuzzer
{
    const char* folder;
    void (*run)(const uint8_t*, size_t);
};
const Fuzzer kFuzzers[] = {{"binary", vyxfuzz::RunBinaryInput},
                           {"ascii", vyxfuzz::RunAsciiInput},
                           {"curves", vyxfuzz::RunCurvesInput}};
} // namespace

TEST(FuzzInputs, SeedsAndRegressionsReplayCleanly)
{
    for (const Fuzzer& fuzzer : kFuzzers)
    {
        SCOPED_TRACE(fuzzer.folder);
        const fs::path root(VYX_FUZZ_DIR);
        const std::vector<fs::path> seeds = InputsIn(root / "corpus" / fuzzer.folder);
        EXPECT_FALSE(seeds.empty());
        std::vector<fs::path> inputs = seeds;
        for (const fs::path& p : InputsIn(root / "regressions" / fuzzer.folder))
            inputs.push_back(p);
        for (const fs::path& p : inputs)
        {
            SCOPED_TRACE(p.string());
            const std::vector<uint8_t> bytes = ReadAll(p);
            fuzzer.run(bytes.data(), bytes.size());
        }
    }
}

TEST(FuzzInputs, CurveSeedsHoldCurvesAndChannels)
{
    int curves = 0, keys = 0, channels = 0;
    for (const fs::path& p : InputsIn(fs::path(VYX_FUZZ_DIR) / "corpus" / "curves"))
    {
        const std::vector<uint8_t> bytes = ReadAll(p);
        const vyxtest::CurveWalkCounts counts = vyxtest::WalkCurveFile(bytes.data(), bytes.size());
        EXPECT_GT(counts.curves, 0) << p;
        curves += counts.curves;
        keys += counts.keys;
        channels += counts.channels;
    }
    // The generated seeds hold a tree of nine keyed curves and a layer, binary and ASCII; the
    // hand-made one a curve of each older key-format version.
    EXPECT_GE(curves, 50);
    EXPECT_GE(keys, 400);
    EXPECT_GE(channels, 50);
}
