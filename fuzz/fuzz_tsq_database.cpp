// TSQ files: the input is written to a file and loaded as a toolkit database (TsqFuzzCommon.h).
#include "fuzz/TsqFuzzCommon.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace
{
const std::string& InputPath()
{
    static std::string path = [] {
        const char* dir = std::getenv("TMPDIR");
        std::string templ = std::string(dir && dir[0] ? dir : "/tmp") + "/fuzz_tsq.XXXXXX";
        int fd = mkstemp(templ.data());
        if (fd >= 0) close(fd);
        return templ;
    }();
    return path;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string& path = InputPath();
    FILE* out = std::fopen(path.c_str(), "wb");
    if (!out) return 0;
    std::fwrite(data, 1, size, out);
    std::fclose(out);
    tsqfuzz::RunDatabaseFile(path.c_str());
    return 0;
}
