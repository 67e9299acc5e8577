// MOV files: the options from the times, then the columns into marker nodes.
#include "MotionFuzzCommon.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    motionfuzz::RunMovInput(data, size);
    return 0;
}
