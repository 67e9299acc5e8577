// ASF files: the skeleton with and without collapsing, a fixed motion on it, and both imported
// into a scene.
#include "MotionFuzzCommon.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    motionfuzz::RunAsfInput(data, size);
    return 0;
}
