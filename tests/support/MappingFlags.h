#pragma once
// What the kernel says of the mapping that holds an address: its "VmFlags:" line from
// /proc/self/smaps followed by a blank (so " hg " finds the huge-page advice), or "" where
// smaps cannot tell.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>

namespace vyxtest
{
inline std::string MappingFlags(const void* addr)
{
    std::ifstream smaps("/proc/self/smaps");
    const uintptr_t a = reinterpret_cast<uintptr_t>(addr);
    bool inside = false;
    for (std::string line; std::getline(smaps, line);)
    {
        unsigned long long lo = 0, hi = 0;
        if (std::sscanf(line.c_str(), "%llx-%llx ", &lo, &hi) == 2 && line.find(':') > line.find(' '))
            inside = a >= lo && a < hi;
        else if (inside && line.rfind("VmFlags:", 0) == 0)
            return line + " ";
    }
    return "";
}

inline bool OnHugePages(const void* addr) { return MappingFlags(addr).find(" hg ") != std::string::npos; }
} // namespace vyxtest
