// COLLADA documents: the asset, the visual scenes and their node transforms read into a scene.
#include "ColladaFuzzCommon.h"
#include "sdk/io/ZMessageLog.h"

// The reader's log goes to the fuzzer's own folder, not the user's.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    vyxplugins_200602::SetMessageLogFolder((exchangefuzz::Folder() + "/").c_str());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The last input's log goes first, so that the reader writes a new file (see Unspill).
    exchangefuzz::Unspill("log.txt");
    colladafuzz::RunColladaInput(data, size);
    return 0;
}
