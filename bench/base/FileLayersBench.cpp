/*
 * Times the checksum and encryption layers stacked over a plain ZChainedFile on disk. Each
 * benchmark has a scratch file of its own: the two that measure reading fill it before the timed
 * loop, the write benchmark fills it anew in each iteration. Data enters at the outer layer, which
 * is the one opened and closed, and reaches the disk through the bottom one.
 */
#include "sdk/base/ZChainedFile.h"
#include "sdk/base/ZEncryptedFile.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

using namespace vyxplugins_200602_ZBaselib;

namespace
{
// A scratch file in $TMPDIR (or /tmp), removed at exit.
struct ScratchFile
{
    std::string path;
    ScratchFile()
    {
        const char* tmp = std::getenv("TMPDIR");
        path = std::string(tmp && tmp[0] ? tmp : "/tmp") + "/vyxbench.XXXXXX";
        // mkstemp replaces the XXXXXX in place, so path holds the real name afterwards.
        int fd = mkstemp(path.data());
        // Only the name is kept: the benchmarks reopen the file by path through the layers.
        if (fd >= 0) close(fd);
    }
    ~ScratchFile() { unlink(path.c_str()); }
};

const uint8_t kKey[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};

void BM_CrcCheck64MB(benchmark::State& state)
{
    ScratchFile file;
    const size_t size = 64u << 20;
    {
        std::vector<uint8_t> chunk(1 << 20);
        for (size_t i = 0; i < chunk.size(); ++i)
            chunk[i] = static_cast<uint8_t>(i * 13);
        ZChainedFile* bottom = new ZChainedFile(0, nullptr, kAccessClosed, false);
        ZCrcFile crc(0, bottom, kAccessClosed, true);
        crc.Open(file.path.c_str(), "w+b");
        // The payload stops 4 bytes short of 64 MiB: at done = 63 MiB the last chunk is cut from
        // 1,048,576 to 1,048,572 bytes.
        for (size_t done = 0; done + 4 < size; done += chunk.size())
            crc.Write(chunk.data(), std::min(chunk.size(), size - 4 - done));
        // Must come before the file is reopened below, so that the checks read a finished file.
        crc.Close();
    }
    // Opened once and shared by the checks of all iterations. It lives on the stack, so they pass
    // false where the layers over a heap-allocated bottom pass true.
    ZChainedFile bottom(0, nullptr, kAccessClosed, false);
    bottom.Open(file.path.c_str(), "rb");
    for (auto _ : state)
    {
        ZCrcFile check(0, &bottom, kAccessRead, false);
        bool ok = check.CheckCrc();
        if (!ok) state.SkipWithError("CRC check failed");
        benchmark::DoNotOptimize(ok);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(size));
}
BENCHMARK(BM_CrcCheck64MB)->Unit(benchmark::kMillisecond);

void BM_EncryptedWrite(benchmark::State& state)
{
    ScratchFile file;
    const size_t size = 16u << 20;
    std::vector<uint8_t> chunk(static_cast<size_t>(state.range(0)), 0x5A);
    for (auto _ : state)
    {
        ZChainedFile* bottom = new ZChainedFile(0, nullptr, kAccessClosed, false);
        ZEncryptedFile enc(kKey, 0, bottom, kAccessClosed, true);
        enc.Open(file.path.c_str(), "w+b");
        // Whole chunks only: 4096 bytes fill 16 MiB exactly in 4,096 writes, while 13 bytes take
        // 1,290,556 writes and end 12 bytes past it.
        for (size_t done = 0; done < size; done += chunk.size())
            enc.Write(chunk.data(), chunk.size());
        enc.Close();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(size));
}
BENCHMARK(BM_EncryptedWrite)->Arg(4096)->Arg(13)->Unit(benchmark::kMillisecond);

void BM_EncryptedRead(benchmark::State& state)
{
    ScratchFile file;
    const size_t size = 16u << 20;
    std::vector<uint8_t> chunk(static_cast<size_t>(state.range(0)), 0x5A);
    {
        ZChainedFile* bottom = new ZChainedFile(0, nullptr, kAccessClosed, false);
        ZEncryptedFile enc(kKey, 0, bottom, kAccessClosed, true);
        enc.Open(file.path.c_str(), "w+b");
        for (size_t done = 0; done < size; done += chunk.size())
            enc.Write(chunk.data(), chunk.size());
        enc.Close();
    }
    for (auto _ : state)
    {
        // The layers are built, opened and closed again in each iteration, so the time covers that
        // as well as the reading.
        ZChainedFile* bottom = new ZChainedFile(0, nullptr, kAccessClosed, false);
        ZEncryptedFile enc(kKey, 0, bottom, kAccessClosed, true);
        enc.Open(file.path.c_str(), "rb");
        size_t total = 0, got;
        while ((got = enc.Read(chunk.data(), chunk.size())) > 0)
            total += got;
        benchmark::DoNotOptimize(total);
        enc.Close();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(size));
}
BENCHMARK(BM_EncryptedRead)->Arg(4096)->Arg(13)->Unit(benchmark::kMillisecond);
} // namespace
