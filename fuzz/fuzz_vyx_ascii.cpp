// ASCII VYX files: the input follows a valid header line.
#include "VyxFuzzCommon.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const char kHeader[] = "; VYX 6.0.0 project file\n";
    std::vector<uint8_t> file(kHeader, kHeader + sizeof kHeader - 1);
    file.insert(file.end(), data, data + size);
    vyxfuzz::Run(file.data(), file.size(), false, 0);
    return 0;
}
