// ASCII VYX files: the input follows a valid header line.
#include "VyxFuzzCommon.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    vyxfuzz::RunAsciiInput(data, size);
    return 0;
}
