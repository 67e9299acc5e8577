// Marker files. C3D: a real-form file of 200 markers x 50,000 frames (160 MB) read frame by frame
// (target 100 MB/s) and imported into a scene (limit twice the floor of its bare steps timed in
// the same run: 40 million fresh keys cost seconds on a virtual machine, where a fixed 3 s was
// out of reach); TRC: 100 markers x 20,000 frames read frame by frame (target 30 MB/s). Each read
// beside fread of the same file timed in the same run (bench/BenchLimit.h); "target_ratio" is
// the rate over the target rate.
#include "bench/BenchTemp.h"
#include "bench/BenchLimit.h"
#include "sdk/character/ZVyxCharacterClasses.h"
#include "sdk/fcurve/ZFCurve.h"
#include "sdk/fcurve/ZFCurveKey.h"
#include "sdk/formats/motion/ZVyxFileMotionAnalysisTrc.h"
#include "sdk/formats/motion/ZVyxFileVicon.h"
#include "sdk/formats/motion/ZVyxMarkerIO.h"
#include "sdk/scene/ZVyxScene.h"
#include "sdk/scene/ZVyxSdkManager.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

using namespace vyxplugins_200602;
using vyxplugins_200602_ZBaselib::ZgeTVector;
using vyxplugins_200602_ZBaselib::ZString;
using vyxplugins_200602_ZBaselib::ZTime;

namespace
{
// A file in the temporary folder, removed at exit.
struct BenchFile
{
    std::string mPath;
    explicit BenchFile(const char* name) : mPath(benchtemp::Path(name)) {}
    ~BenchFile() { std::remove(mPath.c_str()); }
    double Size() const
    {
        FILE* f = std::fopen(mPath.c_str(), "rb");
        if (!f) return 0.0;
        std::fseek(f, 0, SEEK_END);
        const double size = static_cast<double>(std::ftell(f));
        std::fclose(f);
        return size;
    }
};

template <class File> bool WriteMarkers(const std::string& path, int markers, int frames, double scale)
{
    File f(false);
    if (!f.Open(path.c_str(), "wb")) return false;
    std::vector<ZString> names;
    for (int i = 0; i < markers; ++i)
        names.emplace_back(("Marker_" + std::to_string(i)).c_str());
    std::vector<ZgeTVector> p(static_cast<size_t>(markers));
    bool ok = f.WriteHeader(markers, ZTime(0), frames, 100.0, scale) && f.WriteMarkerNames(names.data(), markers);
    for (int j = 0; ok && j < frames; ++j)
    {
        for (int i = 0; i < markers; ++i)
            p[i].Set(100.0 * std::sin(0.01 * j + i), 50.0 + i, -20.0 * std::cos(0.02 * j), (i + j) % 97 == 0);
        ok = f.WriteFrame(p.data(), markers, ZTime(0), j + 1);
    }
    return f.EndWrite() && f.Close() && ok;
}

const BenchFile& C3dFile()
{
    static const BenchFile file("200x50k.c3d");
    static const bool made = WriteMarkers<ZVyxFileVicon>(file.mPath, 200, 50000, -1.0);
    (void)made;
    return file;
}

const BenchFile& TrcFile()
{
    static const BenchFile file("100x20k.trc");
    static const bool made = WriteMarkers<ZVyxFileMotionAnalysisTrc>(file.mPath, 100, 20000, 1.0);
    (void)made;
    return file;
}

double FreadRate(const BenchFile& file)
{
    std::vector<char> buffer(1 << 20);
    return benchlimit::BestRate(
        [&] {
            FILE* f = std::fopen(file.mPath.c_str(), "rb");
            while (f && std::fread(buffer.data(), 1, buffer.size(), f) > 0)
                benchmark::DoNotOptimize(buffer.data());
            if (f) std::fclose(f);
        },
        file.Size(), 3);
}

// Header, names and every frame through the file class.
template <class File> void ReadAll(const std::string& path, const char* mode)
{
    File f(false);
    if (!f.Open(path.c_str(), mode)) return;
    int markers = 0, frames = 0;
    double rate = 0.0, scale = 0.0;
    ZTime start, time;
    if (!f.ReadHeader(markers, start, frames, rate, scale)) return;
    std::vector<ZString> names(static_cast<size_t>(markers));
    if (!f.ReadMarkerNames(names.data(), markers, false)) return;
    ZMarkerPositions frame(markers);
    int index = 0;
    for (int j = 0; j < frames; ++j)
    {
        frame.Empty();
        if (!f.ReadFrame(frame, markers, time, index, ZTime(1), false)) break;
    }
    benchmark::DoNotOptimize(frame.Data());
}

template <class File> void ReadFile(benchmark::State& state, const BenchFile& file, const char* mode, double target)
{
    const double bytes = file.Size();
    benchlimit::RunAgainstLimit(state, bytes, FreadRate(file), [&] { ReadAll<File>(file.mPath, mode); });
    const double rate = state.counters["real_B/s"];
    state.counters["target_ratio"] = rate / target;
}

void BM_C3dReal200x50kRead(benchmark::State& state)
{
    ReadFile<ZVyxFileVicon>(state, C3dFile(), "rb", 100.0 * 1000 * 1000);
}
BENCHMARK(BM_C3dReal200x50kRead)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_Trc100x20kRead(benchmark::State& state)
{
    ReadFile<ZVyxFileMotionAnalysisTrc>(state, TrcFile(), "r", 30.0 * 1000 * 1000);
}
BENCHMARK(BM_Trc100x20kRead)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// Lays frames keys in each of the curves, one by one, each curve whole before the next (the
// cheapest order).
void C3dImportLayKeys(std::vector<vyxplugins_200602_ZFCurve::ZFCurve*>& curves, int frames)
{
    for (vyxplugins_200602_ZFCurve::ZFCurve* c : curves)
    {
        c->ResizeKeyBuffer(frames);
        c->KeyModifyBegin();
        for (int j = 0; j < frames; ++j)
            c->KeyAppendFast(ZTime(j + 1), static_cast<float>(j & 255));
        c->KeyModifyEnd();
    }
}

// The bare steps of a marker import, timed in the same run: the file's bytes read (fread), the
// first touch of the bytes of the keys it makes (four curves a marker, one key a frame each) and
// those keys laid one by one in memory touched before (no page paid twice).
double C3dImportFloorSeconds(const BenchFile& file, int markers, int frames)
{
    using vyxplugins_200602_ZFCurve::ZFCurve;
    std::vector<ZFCurve*> curves(static_cast<size_t>(markers) * 4);
    for (int pass = 0; pass < 2; ++pass)
    {
        for (ZFCurve*& c : curves)
            c = ZFCurve::Create();
        if (pass == 1) break;
        C3dImportLayKeys(curves, frames);
        for (ZFCurve* c : curves)
            ZFCurve::Destroy(c);
    }
    const benchlimit::Clock::time_point start = benchlimit::Clock::now();
    C3dImportLayKeys(curves, frames);
    double seconds = benchlimit::SecondsSince(start);
    for (ZFCurve* c : curves)
        ZFCurve::Destroy(c);
    seconds += benchlimit::FirstTouchSeconds(curves.size() * static_cast<size_t>(frames) *
                                             sizeof(vyxplugins_200602_ZFCurve::ZFCurveKey));
    const benchlimit::Clock::time_point read = benchlimit::Clock::now();
    std::vector<char> buffer(1 << 20);
    if (FILE* f = std::fopen(file.mPath.c_str(), "rb"))
    {
        while (std::fread(buffer.data(), 1, buffer.size(), f) > 0)
            benchmark::DoNotOptimize(buffer.data());
        std::fclose(f);
    }
    return seconds + benchlimit::SecondsSince(read);
}

// The import against its floor: beside the keys it reads every frame into a table first (a
// third of the keys' bytes) and makes the nodes.
constexpr double kC3dImportFloorFactor = 2.0;

// The whole import: frames read, marker nodes made, four curves of 50,000 keys each keyed.
void BM_C3dReal200x50kImport(benchmark::State& state)
{
    RegisterCharacterClasses();
    const BenchFile& file = C3dFile();
    double seconds = 0.0;
    for (auto _ : state)
    {
        ZVyxSdkManager* manager = ZVyxSdkManager::Create();
        ZVyxScene* scene = manager->CreateScene();
        ZVyxReaderVicon reader(manager);
        reader.FileOpen(file.mPath.c_str());
        ZStreamOptions* options = reader.GetReadOptions(true);
        const benchlimit::Clock::time_point start = benchlimit::Clock::now();
        const bool ok = options && reader.Read(scene, options);
        seconds += benchlimit::SecondsSince(start);
        if (!ok) state.SkipWithError("import failed");
        if (options) options->Destroy();
        reader.FileClose();
        manager->Destroy();
    }
    const double each = seconds / static_cast<double>(state.iterations());
    const double floor = C3dImportFloorSeconds(file, 200, 50000);
    state.counters["import_s"] = each;
    state.counters["floor_s"] = floor;
    state.counters["limit_s"] = kC3dImportFloorFactor * floor;
    state.counters["ratio"] = each / (kC3dImportFloorFactor * floor);
}
BENCHMARK(BM_C3dReal200x50kImport)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
} // namespace
