// Whole VYX files (binary, ASCII or enciphered) read into a scene by the VYX 6 reader.
#include "VyxSceneFuzzCommon.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    vyxfuzz::RunSceneInput(data, size);
    return 0;
}
