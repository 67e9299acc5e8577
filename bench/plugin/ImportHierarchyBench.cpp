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
} // namespace
