// The motion fuzz targets' runs over their seeds and every committed regression, so that the
// test builds (and the sanitizer build) replay them.
#include "fuzz/MotionFuzzCommon.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{
namespace fs = std::filesystem;

struct MotionFuzzer
{
    const char* folder; // the same under fuzz/corpus and fuzz/regressions
    void (*run)(const uint8_t*, size_t);
};
const MotionFuzzer kMotionFuzzers[] = {{"motion_bvh", motionfuzz::RunBvhInput},
                                       {"motion_htr", motionfuzz::RunHtrInput},
                                       {"motion_asf", motionfuzz::RunAsfInput},
                                       {"motion_amc", motionfuzz::RunAmcInput},
                                       {"motion_trc", motionfuzz::RunTrcInput},
                                       {"motion_aoa", motionfuzz::RunAoaInput},
                                       {"motion_c3d", motionfuzz::RunC3dInput},
                                       {"motion_brd", motionfuzz::RunBrdInput},
                                       {"motion_vpm", motionfuzz::RunVpmInput},
                                       {"motion_mov", motionfuzz::RunMovInput}};
} // namespace

TEST(MotionFuzzInputs, SeedsAndRegressionsImportCleanly)
{
    const fs::path root(VYX_FUZZ_DIR);
    for (const MotionFuzzer& fuzzer : kMotionFuzzers)
    {
        SCOPED_TRACE(fuzzer.folder);
        int seeds = 0;
        for (const fs::path& folder : {root / "corpus" / fuzzer.folder, root / "regressions" / fuzzer.folder})
        {
            std::error_code ec;
            for (const auto& entry : fs::directory_iterator(folder, ec))
            {
                if (!entry.is_regular_file() || entry.path().extension() == ".md") continue;
                SCOPED_TRACE(entry.path().string());
                std::ifstream in(entry.path(), std::ios::binary);
                const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
                fuzzer.run(bytes.data(), bytes.size());
                // The ASF and AMC runs import into a kept scene: each leaves it as made.
                EXPECT_TRUE(scenefuzz::SharedScene().IsAsMade());
                seeds += folder.parent_path().filename() == "corpus";
            }
        }
        EXPECT_GT(seeds, 0);
    }
}
