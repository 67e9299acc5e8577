#pragma once
// A private folder of the process for targets whose readers open files by name: each input is
// written there as a file, and the folder goes when the process exits.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <string>
#include <unistd.h>

namespace exchangefuzz
{
inline const std::string& Folder();

// Empties and removes the folder when the process exits (a fuzzer's time limit ends it through
// exit too), so that runs and test replays do not leave one folder each behind.
inline void RemoveFolder()
{
    const std::string& folder = Folder();
    if (folder == ".") return;
    if (DIR* dir = opendir(folder.c_str()))
    {
        while (const dirent* entry = readdir(dir))
            if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
                unlink((folder + "/" + entry->d_name).c_str());
        closedir(dir);
    }
    rmdir(folder.c_str());
}

// A folder of this process, made on first use. The name is kept for the process's life: the
// removal at exit runs after static objects are destroyed.
inline const std::string& Folder()
{
    static const std::string* const folder = [] {
        const char* tmp = getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/vyx_exchange_fuzz_XXXXXX";
        return new std::string(mkdtemp(pattern.data()) ? pattern : std::string("."));
    }();
    static const bool removed_at_exit = *folder != "." && std::atexit(RemoveFolder) == 0;
    (void)removed_at_exit;
    return *folder;
}

// Removes a file of the folder. A file written for each input is written new each time: one
// rewritten in place (truncated to nothing, then written) makes ext4 start its write-back on
// close, which costs an input milliseconds of disk.
inline std::string Unspill(const char* name)
{
    std::string path = Folder() + "/" + name;
    unlink(path.c_str());
    return path;
}

inline std::string Spill(const char* name, const uint8_t* data, size_t size)
{
    const std::string path = Unspill(name);
    if (FILE* f = fopen(path.c_str(), "wb"))
    {
        if (size) fwrite(data, 1, size, f);
        fclose(f);
    }
    return path;
}
} // namespace exchangefuzz
