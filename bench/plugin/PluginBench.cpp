// The plug-in's services against their limits: vertex normals of a 500k-triangle mesh in 0.5 s
// for each variant (rates in triangles per second), and saving and loading the option set's 81
// values in 5 ms each (values per second). A ratio above 1 is inside the limit. A save that
// changes a value rewrites the registry file durably; its figure comes with the time of a plain
// durable replacement of a file of the same size in the same folder (the disk's floor).
#include "bench/BenchLimit.h"
#include "host/HostApp.h"
#include "plugin/common/VyxOrvNode.h"
#include "plugin/options/VyxOrvUserParams.h"
#include "platform/Registry.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace
{
using namespace vyxplugins_200602;

// A grid of quads split in two triangles, smoothing groups in patches of four.
orvhost::MNMesh Grid(int triangles)
{
    orvhost::MNMesh mesh;
    const int side = 1;
    int columns = 1;
    while (2 * columns * columns < triangles)
        ++columns;
    for (int y = 0; y <= columns; ++y)
        for (int x = 0; x <= columns; ++x)
            mesh.NewVert(orvhost::Point3(float(x), float(y), 0.01f * float((x * 7 + y * 3) % 11)));
    for (int y = 0; y < columns && mesh.FNum() < triangles; ++y)
        for (int x = 0; x < columns && mesh.FNum() < triangles; ++x) {
            const int a = y * (columns + side) + x, b = a + 1, c = a + columns + 2, d = a + columns + 1;
            const uint32_t group = 1u << ((x / 4 + y / 4) % 32);
            mesh.NewFace({a, b, c}, group);
            mesh.NewFace({a, c, d}, group);
        }
    return mesh;
}

void BM_VertexNormals(benchmark::State& state)
{
    const int triangles = int(state.range(0));
    const bool smoothing = state.range(1) != 0;
    const orvhost::MNMesh mesh = Grid(triangles);
    VyxOrvVertexNormalTable table;
    VyxOrvFaceNormalTable faces(1024);
    benchlimit::RunAgainstLimit(state, double(mesh.FNum()), 500000.0 / 0.5, [&] {
        if (!ComputeVertexNormals(mesh, table, faces, smoothing)) state.SkipWithError("out of memory");
        benchmark::DoNotOptimize(table.GetRecordCount());
    });
}
BENCHMARK(BM_VertexNormals)->Args({500000, 1})->Args({500000, 0})->Unit(benchmark::kMillisecond)->UseRealTime();

// The option set in a registry of its own, under a private configuration folder.
struct PrivateRegistry
{
    PrivateRegistry()
    {
        char folder[] = "/tmp/vyxbench.XXXXXX";
        if (mkdtemp(folder)) path = folder;
        setenv("XDG_CONFIG_HOME", path.c_str(), 1);
        vyxplatform::RegSetStoreFile(nullptr);
    }
    ~PrivateRegistry()
    {
        ResetVyxOrvUserParamsForTests();
        std::string command = "rm -rf '" + path + "'";
        if (!path.empty() && std::system(command.c_str()) != 0) path.clear();
    }
    std::string path;
};

void BM_OptionsSave(benchmark::State& state)
{
    PrivateRegistry registry;
    VyxOrvUserParams* params = GetVyxOrvUserParams();
    benchlimit::RunAgainstLimit(state, 81.0, 81.0 / 0.005, [&] { params->Save(); });
}
BENCHMARK(BM_OptionsSave)->Unit(benchmark::kMillisecond)->UseRealTime();

// The plain durable replacement of a file of the registry file's size beside it: write, fsync
// and rename over a second file; the mean of 20 runs, in seconds.
double DurableReplaceSeconds()
{
    char path[1024];
    vyxplatform::RegGetStoreFile(path, sizeof path);
    std::string bytes;
    if (FILE* f = std::fopen(path, "rb")) {
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
            bytes.append(buf, n);
        std::fclose(f);
    }
    const std::string temp = std::string(path) + ".floor", target = std::string(path) + ".floor2";
    constexpr int kRuns = 20;
    const benchlimit::Clock::time_point start = benchlimit::Clock::now();
    for (int i = 0; i < kRuns; ++i) {
        const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd < 0) return 0;
        const bool ok = ::write(fd, bytes.data(), bytes.size()) == ssize_t(bytes.size()) && ::fsync(fd) == 0;
        ::close(fd);
        if (!ok || std::rename(temp.c_str(), target.c_str()) != 0) return 0;
    }
    const double seconds = benchlimit::SecondsSince(start) / kRuns;
    ::unlink(target.c_str());
    return seconds;
}

void BM_OptionsSaveChanged(benchmark::State& state)
{
    PrivateRegistry registry;
    VyxOrvUserParams* params = GetVyxOrvUserParams();
    params->Save();
    bool on = false;
    benchlimit::RunAgainstLimit(state, 81.0, 81.0 / 0.005, [&] {
        params->SetBool(kExportCameras, on = !on);
        params->Save();
    });
    state.counters["durable_replace_ms"] = DurableReplaceSeconds() * 1000.0;
}
BENCHMARK(BM_OptionsSaveChanged)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OptionsLoad(benchmark::State& state)
{
    PrivateRegistry registry;
    VyxOrvUserParams* params = GetVyxOrvUserParams();
    params->Save();
    benchlimit::RunAgainstLimit(state, 81.0, 81.0 / 0.005, [&] { params->Load(); });
}
BENCHMARK(BM_OptionsLoad)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace
