// TSQ files read into scenes: meshes with their smoothing split, material groups and placement.
#include "TsqReaderFuzzCommon.h"
#include "FuzzerFlags.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzzflags::AddDefaultFlags(argc, argv, {fuzzflags::kRareFeatureThreshold});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    exchangefuzz::RunTsqInput(data, size);
    return 0;
}
