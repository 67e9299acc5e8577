// VPM files: every segment into a marker node with the reader's own options.
#include "MotionFuzzCommon.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    motionfuzz::RunVpmInput(data, size);
    return 0;
}
