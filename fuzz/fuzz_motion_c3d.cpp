// C3D files: header block, parameter section and point frames: through the file class, then the whole import into a scene.
#include "MotionFuzzCommon.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    motionfuzz::RunC3dInput(data, size);
    return 0;
}
