#pragma once
// Scratch files of the benchmarks: in $TMPDIR (or /tmp), named after the process so that two
// runs side by side do not write over each other.
#include <cstdio>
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

// Writes the text to the file; false when it could not be written whole.
inline bool Spill(const std::string& path, const std::string& text)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool written = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    return std::fclose(f) == 0 && written;
}
} // namespace benchtemp
