#pragma once
// Replays a fuzz target's seeds and committed regressions through the target's own function.
#include "fuzz/ExchangeFuzzCommon.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace vyxtest
{
namespace fs = std::filesystem;

// Runs every file of the fuzzer's seed and regression folders; answers how many.
inline int ReplayInputs(const char* corpus, const char* regressions, long (*run)(const uint8_t*, size_t), long& corners)
{
    const fs::path root(VYX_FUZZ_DIR);
    int inputs = 0;
    corners = 0;
    for (const fs::path& folder : {root / "corpus" / corpus, root / "regressions" / regressions})
    {
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(folder, ec))
        {
            std::ifstream in(entry.path(), std::ios::binary);
            const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            corners += std::max(0L, run(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
            ++inputs;
        }
    }
    return inputs;
}
} // namespace vyxtest
