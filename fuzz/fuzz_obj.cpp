// OBJ files: statements, faces, groups and smoothing groups read into a scene.
#include "ExchangeFuzzCommon.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    exchangefuzz::RunObjInput(data, size);
    return 0;
}
