// ASF files: the skeleton with and without collapsing, a fixed motion on it, and both imported
// into a scene.
#include "MotionFuzzCommon.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace motionfuzz;
    for (bool collapse : {false, true})
    {
        ZVyxAsfScene scene;
        ZVyxFileAcclaimAsf f(false);
        if (!f.OpenMemory(data, size)) return 0;
        if (f.Read(&scene, collapse)) ReadMotion(scene, kMotion, sizeof kMotion - 1);
    }
    RunAsfInput(data, size);
    return 0;
}
