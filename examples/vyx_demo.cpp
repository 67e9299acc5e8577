// Shows what the SDK does so far; grows with the SDK until the stand-in host takes over.
#include "sdk/base/ZMemoryHooks.h"

#include <cstdio>

using namespace vyxplugins_200602_ZBaselib;

int main()
{
    void* block = ZMalloc(64);
    std::printf("VYX SDK demo: allocated 64 bytes through the memory hooks: %s\n", block ? "ok" : "failed");
    ZFree(block);
    return block ? 0 : 1;
}
