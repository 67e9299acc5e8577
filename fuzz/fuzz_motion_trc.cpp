// TRC marker files: through the file class, then the whole import into a scene.
#include "MotionFuzzCommon.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    motionfuzz::RunTrcInput(data, size);
    return 0;
}
