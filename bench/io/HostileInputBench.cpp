// Hostile inputs must cost time and memory linear in their size: a binary file whose footers
// chain back through many small sections, an ASCII file of empty fields, a long line deep in
// nested blocks, blocks nested as deep as the reader allows beside the same blocks side by
// side, and a registry store with many values in one key. Each reports the time per
// megabyte and the peak of hook memory per input byte.
#include "bench/BenchTemp.h"
#include "bench/BenchLimit.h"
#include "platform/Registry.h"
#include "sdk/base/ZMemoryHooks.h"
#include "sdk/io/ZVyx.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <string>
#include <unistd.h>
#include <vector>

using namespace vyxplugins_200602;
using namespace vyxplugins_200602_ZBaselib;

namespace
{
// Hook memory in use and its peak.
size_t gLive = 0, gPeak = 0;

void* PeakMalloc(size_t n)
{
    void* p = std::malloc(n);
    if (p && (gLive += malloc_usable_size(p)) > gPeak) gPeak = gLive;
    return p;
}
void* PeakCalloc(size_t c, size_t n)
{
    void* p = std::calloc(c, n);
    if (p && (gLive += malloc_usable_size(p)) > gPeak) gPeak = gLive;
    return p;
}
void* PeakRealloc(void* old, size_t n)
{
    size_t before = old ? malloc_usable_size(old) : 0;
    void* p = std::realloc(old, n);
    if (!p) return nullptr;
    gLive -= before;
    if ((gLive += malloc_usable_size(p)) > gPeak) gPeak = gLive;
    return p;
}
void PeakFree(void* p)
{
    if (p) gLive -= malloc_usable_size(p);
    std::free(p);
}

// Measures the peak of hook memory over the benchmark's loop.
class PeakScope
{
public:
    PeakScope()
    {
        mOld = {nullptr, ZMemoryHooks::mMalloc, ZMemoryHooks::mCalloc, ZMemoryHooks::mRealloc,
                ZMemoryHooks::mFree};
        ZAllocatorRecord rec{nullptr, &PeakMalloc, &PeakCalloc, &PeakRealloc, &PeakFree};
        ZInstallAllocator(&rec);
        gLive = gPeak = 0;
    }
    ~PeakScope() { ZInstallAllocator(&mOld); }
    void Report(benchmark::State& state, size_t inputBytes)
    {
        state.counters["MB"] = double(inputBytes) / 1e6;
        state.counters["peak_MB"] = double(gPeak) / 1e6;
        state.counters["peak_per_byte"] = double(gPeak) / double(inputBytes);
        state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(inputBytes));
    }

private:
    ZAllocatorRecord mOld{};
};

// A binary file of about `bytes` made of small sections, each with one field.
std::vector<unsigned char> FooterChain(size_t bytes)
{
    std::vector<unsigned char> buffer(bytes + (4 << 20));
    ZVyx f;
    f.FileCreateMemory(buffer.data(), buffer.size(), true, false, nullptr);
    f.FieldWriteNamedI("Main", 1);
    f.CloseSection();
    for (int i = 0; uint64_t(f.GetSectionCount()) * 360 < bytes && f.CreateSection(false); ++i)
    {
        f.FieldWriteNamedI("Part", i);
        f.CloseSection();
    }
    f.FileClose();
    buffer.resize(size_t(f.GetWrittenSize()));
    return buffer;
}

void BM_OpenBackwardFooterChain(benchmark::State& state)
{
    const std::vector<unsigned char> file = FooterChain(size_t(state.range(0)) << 20);
    PeakScope peak;
    int sections = 0;
    for (auto _ : state)
    {
        ZVyx f;
        f.FileOpen(file.data(), file.size(), false, false, nullptr);
        sections = f.GetSectionCount();
    }
    state.counters["sections"] = sections;
    peak.Report(state, file.size());
}
BENCHMARK(BM_OpenBackwardFooterChain)->Arg(10)->Arg(40)->Unit(benchmark::kMillisecond);

const char kBanner[] = "; VYX 6.0.0 project file\n";

// Parses an ASCII text held in memory, walking every field of the top level.
int ParseAscii(const std::string& text)
{
    ZVyx f;
    if (!f.FileOpen(text.data(), text.size(), false, true, nullptr)) return -1;
    return f.FieldGetCount();
}

// One line of empty fields ("a:a:a:..."), 1, 10 and 100 MB. Its limits: an empty field costs no
// more memory than its bytes (peak per byte 1), and its time is read beside a plain pass that
// finds every field's colon in the same bytes, timed in the same run.
void BM_AsciiEmptyFields(benchmark::State& state)
{
    std::string text = kBanner;
    const size_t bytes = size_t(state.range(0)) << 20;
    text.reserve(bytes + 64);
    while (text.size() < bytes)
        text += "a:";
    text += '\n';
    const double plainRate = benchlimit::BestRate(
        [&]
        {
            size_t colons = 0;
            for (const char* p = text.data();
                 (p = static_cast<const char*>(std::memchr(p, ':', size_t(text.data() + text.size() - p)))) !=
                 nullptr;
                 ++p)
                ++colons;
            benchmark::DoNotOptimize(colons);
        },
        double(text.size()), 3);
    PeakScope peak;
    int entries = 0;
    const benchlimit::Clock::time_point start = benchlimit::Clock::now();
    for (auto _ : state)
        entries = ParseAscii(text);
    const double rate = double(text.size()) * double(state.iterations()) / benchlimit::SecondsSince(start);
    state.counters["entries"] = entries;
    peak.Report(state, text.size());
    state.counters["limit_peak_per_byte"] = 1.0;
    state.counters["peak/limit"] = double(gPeak) / double(text.size());
    state.counters["MB/s"] = rate / 1e6;
    state.counters["plain_MB/s"] = plainRate / 1e6;
    state.counters["rate/plain"] = rate / plainRate;
}
BENCHMARK(BM_AsciiEmptyFields)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond)->Iterations(1);

// A 10 MB line of values inside `depth` nested blocks, entered level by level.
void BM_AsciiDeepLine(benchmark::State& state)
{
    const int depth = int(state.range(0));
    std::string text = kBanner;
    for (int i = 0; i < depth; ++i)
        text += "B: {\n";
    text += "V:";
    while (text.size() < (10u << 20))
        text += " 1";
    text += "\n";
    for (int i = 0; i < depth; ++i)
        text += "}\n";
    PeakScope peak;
    int reached = 0;
    for (auto _ : state)
    {
        ZVyx f;
        f.FileOpen(text.data(), text.size(), false, true, nullptr);
        reached = 0;
        while (f.FieldReadBegin("B") && f.FieldReadBlockBegin())
            ++reached;
    }
    state.counters["depth"] = reached;
    peak.Report(state, text.size());
}
BENCHMARK(BM_AsciiDeepLine)->Arg(1)->Arg(199)->Unit(benchmark::kMillisecond)->Iterations(1);

// `count` blocks of twenty property lines, each nested in the one before it (nested) or all
// side by side at the top (the limit: the same blocks and bytes). The ASCII text is laid by
// hand without indentation, so that both hold the same bytes at every depth.
std::vector<unsigned char> DepthFile(int count, bool nested, bool binary, bool closed = true)
{
    if (!binary)
    {
        std::string text = kBanner;
        std::string lines;
        for (int line = 0; line < 20; ++line)
            lines += "Property: \"Lcl Translation\", \"Vector3D\", \"A+\"," + std::to_string(line) + ".5,1,2\n";
        for (int level = 0; level < count; ++level)
            text += "B: {\n" + lines + (nested ? "" : "}\n");
        if (nested && closed)
            for (int level = 0; level < count; ++level)
                text += "}\n";
        return std::vector<unsigned char>(text.begin(), text.end());
    }
    std::vector<unsigned char> buffer(size_t(count) * 4096 + (1 << 16));
    ZVyx f;
    f.FileCreateMemory(buffer.data(), buffer.size(), true, false, nullptr);
    for (int level = 0; level < count; ++level)
    {
        f.FieldWriteBegin("B");
        f.FieldWriteBlockBegin();
        for (int line = 0; line < 20; ++line)
        {
            f.FieldWriteBegin("Property");
            f.FieldWriteS("Lcl Translation");
            f.FieldWriteS("Vector3D");
            f.FieldWriteS("A+");
            f.FieldWriteD(line + 0.5);
            f.FieldWriteD(1);
            f.FieldWriteD(2);
            f.FieldWriteEnd();
        }
        if (!nested)
        {
            f.FieldWriteBlockEnd();
            f.FieldWriteEnd();
        }
    }
    if (nested)
        for (int level = 0; level < count; ++level)
        {
            f.FieldWriteBlockEnd();
            f.FieldWriteEnd();
        }
    f.FileClose();
    buffer.resize(size_t(f.GetWrittenSize()));
    return buffer;
}

// Walks the blocks of DepthFile; how many were entered.
int WalkDepthFile(const std::vector<unsigned char>& file, bool nested)
{
    ZVyx f;
    if (!f.FileOpen(file.data(), file.size(), false, true, nullptr)) return -1;
    int entered = 0;
    size_t names = 0;
    auto readLines = [&] {
        const int lines = f.FieldGetInstanceCount("Property");
        for (int i = 0; i < lines; ++i)
            if (f.FieldReadBegin("Property", i))
            {
                names += std::strlen(f.FieldReadS());
                f.FieldReadEnd();
            }
    };
    if (nested)
        while (f.FieldReadBegin("B") && f.FieldReadBlockBegin())
        {
            ++entered;
            readLines();
        }
    else
        while (f.FieldReadBegin("B"))
        {
            if (f.FieldReadBlockBegin())
            {
                ++entered;
                readLines();
                f.FieldReadBlockEnd();
            }
            f.FieldReadEnd();
        }
    benchmark::DoNotOptimize(names);
    return entered;
}

// Arguments: depth, then 1 for binary, 2 for ASCII blocks never closed (a damaged or hostile
// file). The limit walks the same blocks side by side; the ratio stays flat from 25 to 199
// levels while each level costs its own bytes.
void BM_NestedBlocksBesideFlat(benchmark::State& state)
{
    const int depth = int(state.range(0));
    const bool binary = state.range(1) == 1;
    const std::vector<unsigned char> nested = DepthFile(depth, true, binary, state.range(1) != 2);
    const std::vector<unsigned char> flat = DepthFile(depth, false, binary);
    const double limit = benchlimit::BestRate([&] { WalkDepthFile(flat, false); }, double(flat.size()));
    int entered = 0;
    benchlimit::RunAgainstLimit(state, double(nested.size()), limit, [&] { entered = WalkDepthFile(nested, true); });
    state.counters["depth"] = entered;
    state.counters["flat_depth"] = WalkDepthFile(flat, false);
}
BENCHMARK(BM_NestedBlocksBesideFlat)
    ->ArgsProduct({{25, 50, 100, 199}, {0, 1, 2}})
    ->Unit(benchmark::kMicrosecond);

// A store of `count` values in one key, loaded by the first call after the file is set.
void BM_RegistryLoad(benchmark::State& state)
{
    using namespace vyxplatform;
    const std::string path = benchtemp::Path("registry.txt");
    std::string text = "[HKEY_CURRENT_USER\\Software\\Bench]\n";
    for (int64_t i = 0; i < state.range(0); ++i)
        text += "\"value" + std::to_string(i) + "\"=dword:0000002a\n";
    if (FILE* out = std::fopen(path.c_str(), "w"))
    {
        std::fwrite(text.data(), 1, text.size(), out);
        std::fclose(out);
    }
    DWORD values = 0;
    for (auto _ : state)
    {
        RegSetStoreFile(path.c_str());
        HKEY key = nullptr;
        if (RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Bench", 0, KEY_READ, &key) == ERROR_SUCCESS)
        {
            RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, nullptr,
                             nullptr, nullptr, nullptr);
            RegCloseKey(key);
        }
    }
    RegSetStoreFile(benchtemp::Path("empty.txt").c_str());
    std::remove(path.c_str());
    state.counters["values"] = values;
    state.counters["MB"] = double(text.size()) / 1e6;
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_RegistryLoad)->Arg(20000)->Arg(40000)->Arg(80000)->Unit(benchmark::kMillisecond);
} // namespace
