// Binary VYX files: the input follows a valid 27-byte header.
#include "VyxFuzzCommon.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> file(27);
    vyxplugins_200602::ZVyxFormat::WriteBinaryHeader(file.data(), 6000);
    file.insert(file.end(), data, data + size);
    vyxfuzz::Run(file.data(), file.size(), true, 27);
    // The input as a whole file too, header included.
    vyxfuzz::Run(data, size, true, 27);
    return 0;
}
