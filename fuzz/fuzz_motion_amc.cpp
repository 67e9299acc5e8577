// AMC files on a fixed skeleton: the header scan and the frames, then both imported into a scene.
#include "MotionFuzzCommon.h"
#include "FuzzerFlags.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzzflags::AddDefaultFlags(argc, argv, {fuzzflags::kRareFeatureThreshold});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    motionfuzz::RunAmcInput(data, size);
    return 0;
}
