// Speed of the VYX container: binary and ASCII writing and parsing, the enciphered layer, and
// field lookup by name and occurrence.
#include "bench/BenchTemp.h"
#include "bench/BenchLimit.h"
#include "sdk/base/ZMemoryHooks.h"
#include "sdk/io/ZVyx.h"
#include "sdk/io/ZVyxFormat.h"

#include <benchmark/benchmark.h>

#include <charconv>
#include <cstdio>
#include <cstring>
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

// Reads the field "Values" back one by one, or in bulk into a small array; their sum.
double ReadDoubles(const unsigned char* data, size_t size, bool bulk = false)
{
    ZVyx f;
    f.FileOpen(data, size, false, true, nullptr);
    double sum = 0;
    if (f.FieldReadBegin("Values"))
    {
        int n = f.FieldReadGetCount();
        if (bulk)
        {
            double chunk[1024];
            while (int got = f.FieldReadDoubles(chunk, 1024))
                for (int i = 0; i < got; ++i)
                    sum += chunk[i];
        }
        else
            for (int i = 0; i < n; ++i)
                sum += f.FieldReadD();
    }
    return sum;
}
} // namespace

// Argument 0: FieldWriteD per value; 1: one FieldWriteDn of the array. Limit: memcpy of as
// many bytes.
static void BM_BinaryWriteMemory(benchmark::State& state)
{
    Values();
    std::vector<unsigned char> buffer(size_t(kDoubles) * 9 + 4096), copy(buffer.size());
    const size_t size = WriteDoubles(buffer, kDoubles, true, false, state.range(0) != 0);
    const double limit =
        benchlimit::BestRate([&] { std::memcpy(copy.data(), buffer.data(), size); }, double(size));
    benchlimit::RunAgainstLimit(state, double(size), limit,
                                [&] { WriteDoubles(buffer, kDoubles, true, false, state.range(0) != 0); });
}
BENCHMARK(BM_BinaryWriteMemory)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same bytes written as the SDK saves: a new file beside the target, flushed, synced and
// renamed over it.
static void WriteAndRename(const std::string& name, const unsigned char* data, size_t size)
{
    const std::string temporary = name + ".new";
    FILE* out = std::fopen(temporary.c_str(), "wb");
    if (!out) return;
    std::fwrite(data, 1, size, out);
    std::fflush(out);
    fsync(fileno(out));
    std::fclose(out);
    std::rename(temporary.c_str(), name.c_str());
}

// count doubles saved to disk (one by one or as an array) beside the limit: their bytes written
// to a new file and renamed.
static void MeasureDiskWrite(benchmark::State& state, int count, bool binary, bool asArray)
{
    Values();
    std::vector<unsigned char> buffer(size_t(count) * (binary ? 9 : 24) + 8192);
    const size_t size = WriteDoubles(buffer, count, binary, false, asArray);
    const std::string name = benchtemp::Path(binary ? "vyxbench" : "vyxasciibench") + ".vyx";
    const std::string raw = benchtemp::Path(binary ? "vyxraw" : "vyxasciiraw");
    const double limit =
        benchlimit::BestRate([&] { WriteAndRename(raw, buffer.data(), size); }, double(size), 3);
    benchlimit::RunAgainstLimit(state, double(size), limit,
                                [&]
                                {
                                    ZVyx f;
                                    f.FileCreate(name.c_str(), binary, false, nullptr);
                                    f.FieldWriteBegin("Values");
                                    const double* v = Values().data();
                                    if (asArray)
                                        f.FieldWriteDn(v, unsigned(count));
                                    else
                                        for (int i = 0; i < count; ++i)
                                            f.FieldWriteD(v[i]);
                                    f.FieldWriteEnd();
                                    f.FileClose();
                                });
    std::remove(name.c_str());
    std::remove(raw.c_str());
}

// A binary file of 10M doubles (argument as above).
static void BM_BinaryWriteDisk(benchmark::State& state)
{
    MeasureDiskWrite(state, kDoubles, true, state.range(0) != 0);
}
BENCHMARK(BM_BinaryWriteDisk)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// An ASCII file of 2M doubles, value by value.
static void BM_AsciiWriteDisk(benchmark::State& state)
{
    MeasureDiskWrite(state, 2000000, false, false);
}
BENCHMARK(BM_AsciiWriteDisk)->Unit(benchmark::kMillisecond)->UseRealTime();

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

// Opens a file of doubles (memory or disk) and reads the field "Values" into the caller's array
// of its count in one bulk call, as a reader of a mesh or a key list does; how many were read.
int ReadDoublesInto(ZVyx& f, std::vector<double>& out)
{
    if (!f.FieldReadBegin("Values")) return 0;
    const int n = f.FieldReadGetCount();
    if (out.size() < size_t(n)) out.resize(size_t(n));
    const int got = f.FieldReadDoubles(out.data(), n);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
    return got;
}

// Opening a memory file of 10M doubles and reading them: 0, one by one and summed; 1, in bulk
// through a small array and summed (the sum's chain of additions is a large part of both);
// 2, in bulk into the caller's array of the field's count; 3, the same from a file on disk (in
// the page cache, opened by name). The caller's array is reused between runs as the limit's
// buffer is. Limit: fread of the same bytes from a file in the page cache.
static void BM_BinaryParseReadD(benchmark::State& state)
{
    std::vector<unsigned char> buffer(size_t(kDoubles) * 9 + 4096), copy(buffer.size());
    const size_t size = WriteDoubles(buffer, kDoubles, true, false);
    const std::string raw = benchtemp::Path("vyxfread");
    WriteAndRename(raw, buffer.data(), size);
    const double limit = benchlimit::BestRate(
        [&]
        {
            FILE* in = std::fopen(raw.c_str(), "rb");
            if (!in) return;
            benchmark::DoNotOptimize(std::fread(copy.data(), 1, size, in));
            std::fclose(in);
        },
        double(size));
    std::remove(raw.c_str());
    using namespace vyxplugins_200602_ZBaselib;
    ZAllocatorRecord old{nullptr, ZMemoryHooks::mMalloc, ZMemoryHooks::mCalloc, ZMemoryHooks::mRealloc,
                         ZMemoryHooks::mFree};
    ZAllocatorRecord counting{nullptr, &CountingMalloc, ZMemoryHooks::mCalloc, &CountingRealloc,
                              ZMemoryHooks::mFree};
    ZInstallAllocator(&counting);
    gAllocations = 0;
    const int shape = int(state.range(0));
    const std::string name = benchtemp::Path("vyxreadbench") + ".vyx";
    if (shape == 3) WriteAndRename(name, buffer.data(), size);
    std::vector<double> values;
    double sum = 0;
    int read = 0;
    benchlimit::RunAgainstLimit(state, double(size), limit,
                                [&]
                                {
                                    if (shape < 2)
                                    {
                                        benchmark::DoNotOptimize(sum += ReadDoubles(buffer.data(), size, shape != 0));
                                        return;
                                    }
                                    ZVyx f;
                                    if (shape == 2)
                                        f.FileOpen(buffer.data(), size, false, true, nullptr);
                                    else
                                        f.FileOpen(name.c_str(), false, true, nullptr);
                                    read = ReadDoublesInto(f, values);
                                });
    ZInstallAllocator(&old);
    if (shape == 3) std::remove(name.c_str());
    if (shape >= 2 && read != kDoubles) state.SkipWithError("not every value was read");
    state.counters["allocs_per_open"] = double(gAllocations) / double(state.iterations() + 1);
}
BENCHMARK(BM_BinaryParseReadD)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->UseRealTime();

// ASCII and enciphered files of 2M doubles. Limits: writing, the ASCII number texts alone
// (formatting into a buffer); reading, from_chars over the ASCII text; memcpy for enciphered.
double FormattingRate(int count)
{
    std::vector<char> text(size_t(count) * 32);
    size_t used = 0;
    const double rate = benchlimit::BestRate(
        [&]
        {
            char* o = text.data();
            for (int i = 0; i < count; ++i)
            {
                o += vyxplugins_200602::ZVyxFormat::FormatDouble(o, Values()[size_t(i)]);
                *o++ = ',';
            }
            used = size_t(o - text.data());
        },
        1.0);
    return rate * double(used);
}

double FromCharsRate(const unsigned char* data, size_t size)
{
    const char* text = reinterpret_cast<const char*>(data);
    return benchlimit::BestRate(
        [&]
        {
            benchmark::DoNotOptimize(benchlimit::SumNumbers(text, text + size));
        },
        double(size), 3);
}

static void BM_EncodedWrite(benchmark::State& state, bool binary, bool enciphered, size_t bytesPerValue)
{
    const int count = 2000000;
    Values();
    std::vector<unsigned char> buffer(size_t(count) * bytesPerValue + 8192), copy(buffer.size());
    const size_t size = WriteDoubles(buffer, count, binary, enciphered);
    const double limit =
        binary ? benchlimit::BestRate([&] { std::memcpy(copy.data(), buffer.data(), size); }, double(size))
               : FormattingRate(count);
    benchlimit::RunAgainstLimit(state, double(size), limit,
                                [&] { WriteDoubles(buffer, count, binary, enciphered); });
}
BENCHMARK_CAPTURE(BM_EncodedWrite, Ascii, false, false, 24)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_EncodedWrite, Enciphered, true, true, 9)->Unit(benchmark::kMillisecond)->UseRealTime();

static void BM_EncodedParseReadD(benchmark::State& state, bool binary, bool enciphered, size_t bytesPerValue)
{
    const int count = 2000000;
    Values();
    std::vector<unsigned char> buffer(size_t(count) * bytesPerValue + 8192), copy(buffer.size());
    const size_t size = WriteDoubles(buffer, count, binary, enciphered);
    const double limit =
        binary ? benchlimit::BestRate([&] { std::memcpy(copy.data(), buffer.data(), size); }, double(size))
               : FromCharsRate(buffer.data(), size);
    double sum = 0;
    benchlimit::RunAgainstLimit(state, double(size), limit,
                                [&] { benchmark::DoNotOptimize(sum += ReadDoubles(buffer.data(), size)); });
}
BENCHMARK_CAPTURE(BM_EncodedParseReadD, Ascii, false, false, 24)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_EncodedParseReadD, Enciphered, true, true, 9)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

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
