// Binary VYX files: the input follows a valid 27-byte header.
#include "VyxFuzzCommon.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    vyxfuzz::RunBinaryInput(data, size);
    return 0;
}
