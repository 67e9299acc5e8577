#pragma once
// Scratch files of the benchmarks: in $TMPDIR (or /tmp), named after the process so that two
// runs side by side do not write over each other.
#include <cstdlib>
#include <string>

#include <unistd.h>

namespace benchtemp
{
inline std::string Path(const std::string& name)
{
    const char* dir = std::getenv("TMPDIR");
    return std::string(dir && dir[0] ? dir : "/tmp") + "/vyxbench." + std::to_string(getpid()) + "." + name;
}
} // namespace benchtemp
