// Whole VYX files (binary, ASCII or enciphered) read into a scene by the VYX 6 reader.
#include "VyxSceneFuzzCommon.h"
#include "FuzzerFlags.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzzflags::AddDefaultFlags(argc, argv,
                               {fuzzflags::kRareFeatureThresholdFirstSighting, fuzzflags::kNoCorpusReload,
                                fuzzflags::kScalePerExecTime});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    vyxfuzz::RunSceneInput(data, size);
    return 0;
}
