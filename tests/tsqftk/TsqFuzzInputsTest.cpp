// The TSQ fuzz target's run over its seeds and every committed regression, so that the test
// builds (and the sanitizer build, which sees the leaks) replay them.
#include "fuzz/TsqFuzzCommon.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

TEST(TsqFuzzInputs, SeedsAndRegressionsLoadCleanly)
{
    namespace fs = std::filesystem;
    const fs::path root(VYX_FUZZ_DIR);
    for (const char* kind : {"corpus", "regressions"})
    {
        int inputs = 0;
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(root / kind / "tsq", ec))
        {
            if (!entry.is_regular_file() || entry.path().extension() == ".md") continue;
            SCOPED_TRACE(entry.path().string());
            tsqfuzz::RunDatabaseFile(entry.path().c_str());
            ++inputs;
        }
        EXPECT_GT(inputs, 0) << kind;
    }
}
