// Curves and channel trees in hostile VYX files (binary or ASCII), read through the public
// read path and evaluated.
#include "VyxFuzzCommon.h"
#include "FuzzerFlags.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzzflags::AddDefaultFlags(argc, argv, {fuzzflags::kRareFeatureThreshold});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    vyxfuzz::RunCurvesInput(data, size);
    return 0;
}
