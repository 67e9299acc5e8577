// Import of a wide hierarchy into an empty host against its limit: 10,000 nodes under one parent
// in 1 s (rates in nodes per second). 1k, 10k and 100k nodes show whether the import grows
// faster than the node count. "B/node" is the heap in use per node at the end of the first import
// (the file's scene still held by the importer), beside its limit, 21 KB a node (what the export
// of the same nodes holds), and as a multiple of the file's bytes per node; "host_B/node" what
// stays once the importer is gone (the host's nodes).
#include "bench/BenchLimit.h"
#include "host/HostApp.h"
#include "host/SceneIO.h"
#include "plugin/export/VyxOrvExport.h"
#include "plugin/import/VyxOrvImport.h"
#include "plugin/options/VyxOrvUserParams.h"
#include "platform/Registry.h"
#include "sdk/formats/vyx/ZVyxFormat.h"

#include <malloc.h>

#include <sys/stat.h>

#include <ctime>
#include <cstdlib>
#include <memory>
#include <string>

namespace
{
using namespace vyxplugins_200602;

struct WideImportHome
{
    WideImportHome()
    {
        char folder[] = "/tmp/vyxwideimport.XXXXXX";
        if (mkdtemp(folder)) path = folder;
        setenv("XDG_CONFIG_HOME", path.c_str(), 1);
        setenv("XDG_STATE_HOME", path.c_str(), 1);
        vyxplatform::RegSetStoreFile(nullptr);
        RegisterStandardFormats();
    }
    ~WideImportHome()
    {
        ResetVyxOrvUserParamsForTests();
        std::string command = "rm -rf '" + path + "'";
        if (!path.empty() && std::system(command.c_str()) != 0) path.clear();
    }
    std::string path;
};

constexpr double kLimitBytesPerNode = 21 * 1024.0;

// The heap in use, in bytes.
double HeapInUse()
{
    return double(mallinfo2().uordblks);
}

// One parent holding every node, each placed by its index.
void FillWideHost(orvhost::Interface* host, int nodes)
{
    host->ResetScene();
    orvhost::INode* parent = host->GetRootNode()->AddChild(std::make_unique<orvhost::INode>("Parent"));
    parent->SetTMController(std::make_unique<orvhost::Control>());
    for (int i = 0; i < nodes; ++i) {
        orvhost::INode* node = parent->AddChild(std::make_unique<orvhost::INode>("Wide" + std::to_string(i)));
        auto control = std::make_unique<orvhost::Control>();
        control->position = orvhost::Point3(float(i % 100), float(i / 100), 0.0f);
        node->SetTMController(std::move(control));
    }
}

void BM_ImportWideHierarchy(benchmark::State& state)
{
    WideImportHome home;
    orvhost::Interface* host = orvhost::GetCOREInterface();
    const int nodes = int(state.range(0));
    FillWideHost(host, nodes);
    const std::string file = home.path + "/wide.vyx";
    {
        VyxOrvExport exporter;
        if (exporter.DoExport(file.c_str(), nullptr, host, 1, 0) != 1) state.SkipWithError("export failed");
    }
    GetVyxOrvUserParams()->SetImportMode(kCreate);
    bool first = true;
    double perNode = 0.0, hostPerNode = 0.0;
    auto import = [&] {
        host->ResetScene();
        const double before = HeapInUse();
        orvhost::ImpInterface ii(host);
        {
            VyxOrvImport importer;
            if (importer.DoImport(file.c_str(), &ii, host, 1) != 1) state.SkipWithError("import failed");
            if (first) perNode = (HeapInUse() - before) / nodes;
        }
        if (first) hostPerNode = (HeapInUse() - before) / nodes;
        first = false;
    };
    benchlimit::RunAgainstLimit(state, double(nodes), 10000.0 / 1.0, import);
    struct stat info{};
    const double fileBytes = stat(file.c_str(), &info) == 0 ? double(info.st_size) : 0.0;
    state.counters["B/node"] = perNode;
    state.counters["limit_B/node"] = kLimitBytesPerNode;
    state.counters["B/node/limit"] = perNode / kLimitBytesPerNode;
    state.counters["file_B/node"] = fileBytes / nodes;
    state.counters["B/file_B"] = fileBytes > 0.0 ? perNode * nodes / fileBytes : 0.0;
    state.counters["host_B/node"] = hostPerNode;
}
BENCHMARK(BM_ImportWideHierarchy)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();
// Process CPU seconds (user and system).
double CpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// The growth of the import from 10k to 100k nodes, each size's CPU time per node taken in turns
// within one run (the best of three each), so that the machine's load of the moment falls on both:
// 1.0 is linear. Beside it, the export's growth from the same host scenes, timed in the same turns
// (the same scene written costs as much memory per node as it is read into): the limit is the
// larger of 1.1 and the export's growth, which is the memory system's share of the rise (a 100k
// scene holds 2 GB: pages and caches cost more per node than at 10k, for any work of that size).
void BM_ImportWideGrowth(benchmark::State& state)
{
    WideImportHome home;
    orvhost::Interface* host = orvhost::GetCOREInterface();
    const int sizes[2] = {10000, 100000};
    const std::string files[2] = {home.path + "/wide10k.vyx", home.path + "/wide100k.vyx"};
    double importBest[2] = {0.0, 0.0}, exportBest[2] = {0.0, 0.0};
    GetVyxOrvUserParams()->SetImportMode(kCreate);
    const auto exportRun = [&](int i) {
        FillWideHost(host, sizes[i]);
        const double start = CpuSeconds();
        {
            VyxOrvExport exporter;
            if (exporter.DoExport(files[i].c_str(), nullptr, host, 1, 0) != 1) state.SkipWithError("export failed");
        }
        return CpuSeconds() - start;
    };
    const auto importRun = [&](int i) {
        host->ResetScene();
        const double start = CpuSeconds();
        orvhost::ImpInterface ii(host);
        {
            VyxOrvImport importer;
            if (importer.DoImport(files[i].c_str(), &ii, host, 1) != 1) state.SkipWithError("import failed");
        }
        return CpuSeconds() - start;
    };
    for (auto _ : state)
    {
        for (int turn = 0; turn < 3; ++turn)
            for (int i = 0; i < 2; ++i)
            {
                const double e = exportRun(i);
                const double m = importRun(i);
                if (turn == 0 || e < exportBest[i]) exportBest[i] = e;
                if (turn == 0 || m < importBest[i]) importBest[i] = m;
            }
    }
    host->ResetScene();
    const auto perNode = [&](const double* best, int i) { return best[i] * 1e6 / sizes[i]; };
    const double importGrowth = perNode(importBest, 1) / perNode(importBest, 0);
    const double exportGrowth = perNode(exportBest, 1) / perNode(exportBest, 0);
    const double limit = exportGrowth > 1.1 ? exportGrowth : 1.1;
    state.counters["import_cpu_us/node_10k"] = perNode(importBest, 0);
    state.counters["import_cpu_us/node_100k"] = perNode(importBest, 1);
    state.counters["export_cpu_us/node_10k"] = perNode(exportBest, 0);
    state.counters["export_cpu_us/node_100k"] = perNode(exportBest, 1);
    state.counters["import_growth"] = importGrowth;
    state.counters["export_growth"] = exportGrowth;
    state.counters["limit_growth"] = limit;
    state.counters["growth/limit"] = importGrowth / limit;
}
BENCHMARK(BM_ImportWideGrowth)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
} // namespace
