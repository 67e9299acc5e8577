// A minimal extension library for the loader tests: its entry points record how they were
// called so the test can see that the loader really reached them.
#include <cstdint>

namespace
{
int gInitCalls = 0;
intptr_t gInitArgument = -1;
int gOpenCalls = 0;
} // namespace

extern "C" __attribute__((visibility("default"))) int LIBRARY_INIT(intptr_t argument)
{
    ++gInitCalls;
    gInitArgument = argument;
    return static_cast<int>(argument) + 100;
}

extern "C" __attribute__((visibility("default"))) int LIBRARY_OPEN(intptr_t)
{
    return ++gOpenCalls;
}

extern "C" __attribute__((visibility("default"))) int ExtensionInitCalls()
{
    return gInitCalls;
}

extern "C" __attribute__((visibility("default"))) intptr_t ExtensionInitArgument()
{
    return gInitArgument;
}

extern "C" __attribute__((visibility("default"))) int ExtensionOpenCalls()
{
    return gOpenCalls;
}
