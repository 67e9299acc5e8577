// The stand-in host's scene files: whatever reads must write back in a form that reads to the
// same text.
#include "host/OrvScene.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    orvhost::Interface host;
    std::string error;
    if (!orvhost::ReadOrvScene(&host, std::string(reinterpret_cast<const char*>(data), size), error)) return 0;
    std::string once = orvhost::WriteOrvScene(&host);
    orvhost::Interface again;
    if (!orvhost::ReadOrvScene(&again, once, error) || orvhost::WriteOrvScene(&again) != once) std::abort();
    return 0;
}
