// Speed of the VYX container: binary and ASCII writing and parsing, the enciphered layer, and
// field lookup by name and occurrence.
#include "sdk/base/ZMemoryHooks.h"
#include "sdk/io/ZVyx.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

using namespace vyxplugins_200602;

namespace
{
constexpr int kDoubles = 10000000;

std::vector<double>& Values()
{
    static std::vector<double> values = []
    {
        std::vector<double> v(kDoubles);
        for (int i = 0; i < kDoubles; ++i)
            v[size_t(i)] = i * 0.001 - 17.25;
        return v;
    }();
    return values;
}

// Writes one field "Values" with count doubles into a memory buffer, one by one or as an
// array; the size used.
size_t WriteDoubles(std::vector<unsigned char>& buffer, int count, bool binary, bool enciphered,
                    bool asArray = false)
{
    ZVyx f;
    f.FileCreateMemory(buffer.data(), buffer.size(), binary, enciphered, nullptr);
    f.FieldWriteBegin("Values");
    const double* v = Values().data();
    if (asArray)
        f.FieldWriteDn(v, unsigned(count));
    else
        for (int i = 0; i < count; ++i)
            f.FieldWriteD(v[i]);
    f.FieldWriteEnd();
    f.FileClose();
    return size_t(f.GetWrittenSize());
}

double ReadDoubles(const unsigned char* data, size_t size)
{
    ZVyx f;
    f.FileOpen(data, size, false, true, nullptr);
    double sum = 0;
    if (f.FieldReadBegin("Values"))
    {
        int n = f.FieldReadGetCount();
        for (int i = 0; i < n; ++i)
            sum += f.FieldReadD();
    }
    return sum;
}

std::string TempName(const char* stem)
{
    const char* dir = getenv("TMPDIR");
    return std::string(dir && *dir ? dir : "/tmp") + "/" + stem + std::to_string(getpid());
}
} // namespace

// Argument 0: FieldWriteD per value; 1: one FieldWriteDn of the array.
static void BM_BinaryWriteMemory(benchmark::State& state)
{
    Values();
    std::vector<unsigned char> buffer(size_t(kDoubles) * 9 + 4096);
    size_t size = 0;
    for (auto _ : state)
        size = WriteDoubles(buffer, kDoubles, true, false, state.range(0) != 0);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(size));
}
BENCHMARK(BM_BinaryWriteMemory)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

static void BM_BinaryWriteDisk(benchmark::State& state)
{
    Values();
    std::string name = TempName("vyxbench") + ".vyx";
    uint64_t size = 0;
    for (auto _ : state)
    {
        ZVyx f;
        f.FileCreate(name.c_str(), true, false, nullptr);
        f.FieldWriteBegin("Values");
        const double* v = Values().data();
        if (state.range(0) != 0)
            f.FieldWriteDn(v, unsigned(kDoubles));
        else
            for (int i = 0; i < kDoubles; ++i)
                f.FieldWriteD(v[i]);
        f.FieldWriteEnd();
        f.FileClose();
        size = f.GetWrittenSize();
    }
    std::remove(name.c_str());
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(size));
}
BENCHMARK(BM_BinaryWriteDisk)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The same bytes written with one fwrite and synced, as the file object syncs its working copy
// before it renames it: what the disk write is measured against.
static void BM_RawFwriteDisk(benchmark::State& state)
{
    std::vector<unsigned char> buffer(size_t(kDoubles) * 9 + 4096);
    size_t size = WriteDoubles(buffer, kDoubles, true, false);
    std::string name = TempName("vyxraw");
    for (auto _ : state)
    {
        FILE* out = std::fopen(name.c_str(), "wb");
        std::fwrite(buffer.data(), 1, size, out);
        std::fflush(out);
        fsync(fileno(out));
        std::fclose(out);
    }
    std::remove(name.c_str());
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(size));
}
BENCHMARK(BM_RawFwriteDisk)->Unit(benchmark::kMillisecond);

static int gAllocations = 0;
static void* CountingMalloc(size_t n)
{
    ++gAllocations;
    return malloc(n);
}
static void* CountingRealloc(void* p, size_t n)
{
    ++gAllocations;
    return realloc(p, n);
}

static void BM_BinaryParseReadD(benchmark::State& state)
{
    std::vector<unsigned char> buffer(size_t(kDoubles) * 9 + 4096);
    size_t size = WriteDoubles(buffer, kDoubles, true, false);
    using namespace vyxplugins_200602_ZBaselib;
    ZAllocatorRecord old{nullptr, ZMemoryHooks::mMalloc, ZMemoryHooks::mCalloc, ZMemoryHooks::mRealloc,
                         ZMemoryHooks::mFree};
    ZAllocatorRecord counting{nullptr, &CountingMalloc, ZMemoryHooks::mCalloc, &CountingRealloc,
                              ZMemoryHooks::mFree};
    ZInstallAllocator(&counting);
    gAllocations = 0;
    double sum = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(sum += ReadDoubles(buffer.data(), size));
    ZInstallAllocator(&old);
    state.counters["allocs_per_open"] = double(gAllocations) / double(state.iterations());
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(size));
}
BENCHMARK(BM_BinaryParseReadD)->Unit(benchmark::kMillisecond);

// ASCII and enciphered files: 2M doubles written, then parsed and read back.
static void BM_EncodedWrite(benchmark::State& state, bool binary, bool enciphered, size_t bytesPerValue)
{
    const int count = 2000000;
    std::vector<unsigned char> buffer(size_t(count) * bytesPerValue + 8192);
    size_t size = 0;
    for (auto _ : state)
        size = WriteDoubles(buffer, count, binary, enciphered);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(size));
}
BENCHMARK_CAPTURE(BM_EncodedWrite, Ascii, false, false, 24)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_EncodedWrite, Enciphered, true, true, 9)->Unit(benchmark::kMillisecond);

static void BM_EncodedParseReadD(benchmark::State& state, bool binary, bool enciphered, size_t bytesPerValue)
{
    const int count = 2000000;
    std::vector<unsigned char> buffer(size_t(count) * bytesPerValue + 8192);
    size_t size = WriteDoubles(buffer, count, binary, enciphered);
    double sum = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(sum += ReadDoubles(buffer.data(), size));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(size));
}
BENCHMARK_CAPTURE(BM_EncodedParseReadD, Ascii, false, false, 24)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_EncodedParseReadD, Enciphered, true, true, 9)->Unit(benchmark::kMillisecond);

// n "Model" fields and n other names: every occurrence found by name, then by index.
static void BM_ModelLookup(benchmark::State& state)
{
    const int n = int(state.range(0));
    std::vector<unsigned char> buffer(size_t(n) * 80 + 8192);
    {
        ZVyx f;
        f.FileCreateMemory(buffer.data(), buffer.size(), true, false, nullptr);
        for (int i = 0; i < n; ++i)
        {
            f.FieldWriteBegin("Model");
            f.FieldWriteI(i);
            f.FieldWriteEnd();
            std::string other = "Name" + std::to_string(i);
            f.FieldWriteNamedI(other.c_str(), i);
        }
        f.FileClose();
    }
    for (auto _ : state)
    {
        ZVyx f;
        f.FileOpen(buffer.data(), buffer.size(), false, true, nullptr);
        int64_t sum = 0;
        while (f.FieldReadBegin("Model"))
        {
            sum += f.FieldReadI();
            f.FieldReadEnd();
        }
        for (int i = n - 1; i >= 0; i -= 7)
            if (f.FieldReadBegin("Model", i)) sum += f.FieldReadI();
        for (int i = 0; i < n; i += 3)
            sum += f.FieldReadNamedI(("Name" + std::to_string(i)).c_str(), 0);
        benchmark::DoNotOptimize(sum);
    }
    state.SetComplexityN(n);
}
BENCHMARK(BM_ModelLookup)
    ->Arg(12500)
    ->Arg(25000)
    ->Arg(50000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();
