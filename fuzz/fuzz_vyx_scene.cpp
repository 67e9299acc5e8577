// Whole VYX files (binary, ASCII or enciphered) read into a scene by the VYX 6 reader.
#include "FuzzerFlags.h"
#include "VyxSceneFuzzCommon.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    vyxfuzz::AddDefaultFlags(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    vyxfuzz::RunSceneInput(data, size);
    return 0;
}
