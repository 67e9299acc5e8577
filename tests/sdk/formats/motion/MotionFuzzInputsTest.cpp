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
    const char* corpus;
    const char* regressions;
    void (*run)(const uint8_t*, size_t);
};
const MotionFuzzer kMotionFuzzers[] = {{"motion_bvh", "fuzz_motion_bvh", motionfuzz::RunBvhInput},
                                       {"motion_htr", "fuzz_motion_htr", motionfuzz::RunHtrInput},
                                       {"motion_asf", "fuzz_motion_asf", motionfuzz::RunAsfInput},
                                       {"motion_amc", "fuzz_motion_amc", motionfuzz::RunAmcInput},
                                       {"motion_trc", "fuzz_motion_trc", motionfuzz::RunTrcInput},
                                       {"motion_aoa", "fuzz_motion_aoa", motionfuzz::RunAoaInput},
                                       {"motion_c3d", "fuzz_motion_c3d", motionfuzz::RunC3dInput},
                                       {"motion_brd", "fuzz_motion_brd", motionfuzz::RunBrdInput}};
} // namespace

TEST(MotionFuzzInputs, SeedsAndRegressionsImportCleanly)
{
    const fs::path root(VYX_FUZZ_DIR);
    for (const MotionFuzzer& fuzzer : kMotionFuzzers)
    {
        SCOPED_TRACE(fuzzer.corpus);
        int seeds = 0;
        for (const fs::path& folder : {root / "corpus" / fuzzer.corpus, root / "regressions" / fuzzer.regressions})
        {
            std::error_code ec;
            for (const auto& entry : fs::directory_iterator(folder, ec))
            {
                if (!entry.is_regular_file() || entry.path().extension() == ".md") continue;
                SCOPED_TRACE(entry.path().string());
                std::ifstream in(entry.path(), std::ios::binary);
                const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
                fuzzer.run(bytes.data(), bytes.size());
                seeds += folder.filename() == fuzzer.corpus;
            }
        }
        EXPECT_GT(seeds, 0);
    }
}
