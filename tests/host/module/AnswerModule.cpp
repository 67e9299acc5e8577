// A module whose entry point and interface version answer what the loading test asks for
// through the environment (ORV_TEST_ENTRY_ANSWER, ORV_TEST_VERSION), read at each call.
#include <cstdlib>

// The loader's types, by name only: a call through a pointer checks the callee's exact type.
namespace vyxplatform
{
struct ModuleInstance;
}
namespace orvhost
{
class ClassDesc;
}

namespace
{
long Asked(const char* name, long otherwise)
{
    const char* text = std::getenv(name);
    return text ? std::strtol(text, nullptr, 0) : otherwise;
}
} // namespace

extern "C" {
__attribute__((visibility("default"))) int DllMain(vyxplatform::ModuleInstance*, unsigned long, void*)
{
    return int(Asked("ORV_TEST_ENTRY_ANSWER", 1));
}
__attribute__((visibility("default"))) const char* LibDescription()
{
    return "answering module";
}
__attribute__((visibility("default"))) int LibNumberClasses()
{
    return 0;
}
__attribute__((visibility("default"))) orvhost::ClassDesc* LibClassDesc(int)
{
    return nullptr;
}
__attribute__((visibility("default"))) unsigned long LibVersion()
{
    return static_cast<unsigned long>(Asked("ORV_TEST_VERSION", 0x1B580D00));
}
__attribute__((visibility("default"))) int CanAutoDefer()
{
    return 0;
}
}
