#pragma once
// What the TSQ reader's fuzz target does with an input: put it in a file the reader opens by
// name, read it into scenes and walk the meshes that came back. The replay test calls the same.
#include "fuzz/ExchangeFuzzCommon.h"
#include "sdk/formats/tsq/ZVyxReaderTSQ.h"

#include <sys/mman.h>

namespace exchangefuzz
{
// The input as a file of memory, named through /proc: a file of the disk, truncated and written
// again for every input, cost the fuzzer milliseconds an input in the file system's flushes.
// Where no such file can be made or opened by name, the input goes to the private folder.
inline std::string MemoryFile(const char* name, const uint8_t* data, size_t size)
{
    static const int fd = memfd_create(name, 0);
    static const std::string path = fd >= 0 ? "/proc/self/fd/" + std::to_string(fd) : std::string();
    static const bool named = fd >= 0 && access(path.c_str(), R_OK) == 0;
    if (named && ftruncate(fd, 0) == 0)
    {
        size_t done = 0;
        while (done < size)
        {
            const ssize_t n = pwrite(fd, data + done, size - done, off_t(done));
            if (n <= 0) break;
            done += size_t(n);
        }
        if (done == size) return path;
    }
    return Spill(name, data, size);
}

inline long RunTsqInput(const uint8_t* data, size_t size)
{
    using namespace vyxplugins_200602;
    const std::string path = MemoryFile("input.tsq", data, size);
    long corners = -1;
    ZVyxSdkManager* manager = ZVyxSdkManager::Create();
    if (!manager) return corners;
    // Once with the defaults, once with the reference node and key reduction on; one reader for
    // both, as a host may keep it.
    {
        ZVyxReaderTSQ reader(manager);
        for (const bool other : {false, true})
        {
            ZVyxScene* scene = manager->CreateScene();
            ZStreamOptionstsq options;
            options.SetOptionValue(ZStreamOptionstsq::eCreateReferenceNode, other ? 1 : 0);
            options.SetOptionValue(ZStreamOptionstsq::eReduceKeys, other ? 1 : 0);
            if (scene && reader.FileOpen(path.c_str()) && reader.Read(scene, &options) && !other)
                corners = CountCorners(scene->GetRootNode());
        }
    }
    manager->Destroy();
    return corners;
}
} // namespace exchangefuzz
