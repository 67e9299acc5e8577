// Import speed and memory of the VYX 6 reader: the writer's 1M-triangle grid (0.5M points)
// saved as a binary file, read back into a scene. "peakMB" is how far the process's peak
// resident size rose during one read, measured in a child process whose heap holds nothing
// else, against the file's size ("fileMB").
// ReadAscii reads grids of 100k, 1M and 4M triangles saved as ASCII; its limit is the
// per-triangle rate of the 100k grid timed in the same run (ratio 1: linear), beside the rate
// of reading the file's bytes and of first touching as much fresh memory.
#include "sdk/base/ZFileUtils.h"
#include "sdk/formats/vyx/ZStreamOptionsVyx.h"
#include "sdk/formats/vyx/ZVyxReader6.h"
#include "sdk/formats/vyx/ZVyxWriter6.h"
#include "sdk/scene/ZVyxMesh.h"
#include "sdk/scene/ZVyxNode.h"
#include "sdk/scene/ZVyxScene.h"
#include "sdk/scene/ZVyxSdkManager.h"

#include "bench/formats/vyx/GridBench.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include <cstring>
#include <malloc.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace vyxplugins_200602;
using namespace vyxplugins_200602_ZBaselib;

namespace
{
// A line of /proc/self/status in kilobytes ("VmHWM:", "VmRSS:"); -1 when it cannot be read.
long StatusKilobytes(const char* key)
{
    FILE* f = std::fopen("/proc/self/status", "r");
    if (!f) return -1;
    char line[256];
    long kb = -1;
    while (kb < 0 && std::fgets(line, sizeof line, f))
        if (std::strncmp(line, key, std::strlen(key)) == 0) kb = std::atol(line + std::strlen(key));
    std::fclose(f);
    return kb;
}

// Starts a fresh peak in this process: the heap's free memory handed back and the peak resident
// size set to the current one, so that memory freed by earlier benchmarks is neither reused
// unseen nor counted. Answers the resident size then (kilobytes), or -1.
long RestartPeak()
{
    malloc_trim(0);
    FILE* f = std::fopen("/proc/self/clear_refs", "w");
    if (!f) return -1;
    const bool cleared = std::fputs("5", f) >= 0;
    std::fclose(f);
    return cleared ? StatusKilobytes("VmRSS:") : -1;
}

long PeakKilobytes()
{
    const long hwm = StatusKilobytes("VmHWM:");
    if (hwm >= 0) return hwm;
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Writes a grid of side x side points to the path; false when that failed.
bool WriteGrid(const std::string& path, int side, bool binary)
{
    ZVyxSdkManager* manager = ZVyxSdkManager::Create();
    ZVyxScene* scene = manager->CreateScene();
    ZVyxMesh* mesh = gridbench::AddGridNode(manager, scene);
    gridbench::BuildGridMesh(mesh, side, 0.0, 0.0);
    ZVyxWriterVyx6 writer(manager);
    writer.SetFileMode(binary ? ZVyxWriterVyx6::eBinary : ZVyxWriterVyx6::eAscii);
    ZStreamOptionsVyx options;
    const bool ok = writer.FileCreate(path.c_str()) && writer.Write(scene, &options) && writer.FileClose();
    manager->Destroy();
    return ok;
}

bool ReadGrid(const std::string& path, int* triangles)
{
    ZVyxSdkManager* manager = ZVyxSdkManager::Create();
    ZVyxScene* scene = manager->CreateScene();
    ZStreamOptionsVyx options;
    bool ok;
    {
        ZVyxReaderVyx6 reader(manager);
        ok = reader.FileOpen(path.c_str()) && reader.Read(scene, &options);
    }
    ZVyxNode* grid = scene->GetRootNode()->GetChild(0);
    auto* mesh = grid ? dynamic_cast<ZVyxMesh*>(grid->GetNodeAttribute()) : nullptr;
    if (triangles) *triangles = mesh ? mesh->GetPolygonCount() : 0;
    manager->Destroy();
    return ok;
}

// Runs the work in a child process; its result, and how far the child's peak resident size
// rose above what it started with (kilobytes) through the pipe.
template <class F> bool InChild(F work, const std::string& path, long* riseKilobytes)
{
    int fds[2];
    if (pipe(fds) != 0) return false;
    const pid_t pid = fork();
    if (pid == 0)
    {
        long before = RestartPeak();
        if (before < 0) before = PeakKilobytes();
        long rise = work(path) ? PeakKilobytes() - before : -1;
        (void)!write(fds[1], &rise, sizeof rise);
        _exit(0);
    }
    long rise = -1;
    if (pid > 0 && read(fds[0], &rise, sizeof rise) != sizeof rise) rise = -1;
    close(fds[0]);
    close(fds[1]);
    if (pid > 0) waitpid(pid, nullptr, 0);
    if (riseKilobytes) *riseKilobytes = rise;
    return rise >= 0;
}

// The grids' folder, removed with its files when the run ends.
const std::string& TempFolder()
{
    static const struct Folder
    {
        std::string path = MakeTempDirectory(nullptr, "vyx-read-bench").Buffer();
        ~Folder() { std::filesystem::remove_all(path); }
    } folder;
    return folder.path;
}

// A grid written once (by a child, so this process's heap stays small); its path, empty when
// it could not be written.
std::string GridFile(int side = 708, bool binary = true)
{
    const std::string path = TempFolder() + "/grid" + std::to_string(side) + (binary ? "b" : "a") + ".vyx";
    if (GetFileSizeBytes(path.c_str()) > 0) return path;
    if (!InChild([&](const std::string& file) { return WriteGrid(file, side, binary); }, path, nullptr)) return "";
    return path;
}

void ReadBinary(benchmark::State& state)
{
    const std::string path = GridFile();
    if (path.empty())
    {
        state.SkipWithError("the grid could not be written");
        return;
    }
    // Measured once, before this process has read the file itself.
    static long rise = -1;
    if (rise < 0) InChild([](const std::string& file) { return ReadGrid(file, nullptr); }, path, &rise);
    int triangles = 0;
    for (auto _ : state)
        if (!ReadGrid(path, &triangles)) state.SkipWithError("read failed");
    const double fileMB = double(GetFileSizeBytes(path.c_str())) / 1e6;
    state.SetBytesProcessed(int64_t(state.iterations()) * GetFileSizeBytes(path.c_str()));
    state.counters["fileMB"] = fileMB;
    state.counters["peakMB"] = double(rise) * 1024.0 / 1e6;
    state.counters["peakPerFile"] = double(rise) * 1024.0 / 1e6 / fileMB;
    state.counters["triangles"] = triangles;
}

void ReadAscii(benchmark::State& state)
{
    const int side = int(state.range(0));
    const std::string small = GridFile(225, false), path = GridFile(side, false);
    if (small.empty() || path.empty())
    {
        state.SkipWithError("the grid could not be written");
        return;
    }
    long rise = -1;
    InChild([](const std::string& file) { return ReadGrid(file, nullptr); }, path, &rise);
    const double bytes = double(GetFileSizeBytes(path.c_str()));
    const double trianglesPerSide = 2.0 * (side - 1) * (side - 1);
    // The limit: the 100k grid's triangles per second, read in this same run.
    const double smallTriangles = 2.0 * 224 * 224;
    const double limitRate = smallTriangles / gridbench::BestSeconds([&] { ReadGrid(small, nullptr); });
    // Beside it: the file's bytes read, and as much fresh memory as one read's peak first touched.
    const double readSeconds = gridbench::ReadBytesSeconds(path.c_str(), size_t(bytes));
    const double touchSeconds = gridbench::FirstTouchSeconds(size_t(std::max(rise, 0L)) * 1024);
    int triangles = 0;
    const benchlimit::Clock::time_point start = benchlimit::Clock::now();
    for (auto _ : state)
        if (!ReadGrid(path, &triangles)) state.SkipWithError("read failed");
    const double seconds = benchlimit::SecondsSince(start) / double(state.iterations());
    const double rate = trianglesPerSide / seconds;
    state.counters["triangles"] = triangles;
    state.counters["fileMB"] = bytes / 1e6;
    state.counters["ns/triangle"] = 1e9 / rate;
    state.counters["limit_ns/triangle"] = 1e9 / limitRate;
    state.counters["ratio"] = rate / limitRate;
    // The same without the first touch of the read's peak memory.
    state.counters["ratio_less_touch"] = trianglesPerSide / std::max(seconds - touchSeconds, 1e-9) / limitRate;
    state.counters["readMs"] = readSeconds * 1e3;
    state.counters["firstTouchMs"] = touchSeconds * 1e3;
    state.counters["peakPerFile"] = double(rise) * 1024.0 / bytes;
}
} // namespace

BENCHMARK(ReadAscii)->Arg(225)->Arg(708)->Arg(1415)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(ReadBinary)->Unit(benchmark::kMillisecond)->MinTime(2.0);
