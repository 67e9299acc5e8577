// TSQ files: the input is written to a file and loaded as a toolkit database (TsqFuzzCommon.h).
#include "fuzz/SpillFolder.h"
#include "fuzz/TsqFuzzCommon.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    tsqfuzz::RunDatabaseFile(exchangefuzz::Spill("input.tsq", data, size).c_str());
    return 0;
}
