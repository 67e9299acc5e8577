// AMC files on a fixed skeleton: the header scan and the frames, then both imported into a scene.
#include "MotionFuzzCommon.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace motionfuzz;
    ZVyxAsfScene scene;
    ZVyxFileAcclaimAsf asf(false);
    if (!asf.OpenMemory(kSkeleton, sizeof kSkeleton - 1) || !asf.Read(&scene, false)) return 0;
    ReadMotion(scene, data, size);
    RunAmcInput(data, size);
    return 0;
}
