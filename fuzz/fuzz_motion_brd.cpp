// BRD files: every record sorted into its sensor, then the import into marker nodes.
#include "MotionFuzzCommon.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    motionfuzz::RunBrdInput(data, size);
    return 0;
}
