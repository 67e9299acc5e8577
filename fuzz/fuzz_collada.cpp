// COLLADA documents: the asset, the visual scenes and their node transforms read into a scene.
#include "ColladaFuzzCommon.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    colladafuzz::RunColladaInput(data, size);
    return 0;
}
