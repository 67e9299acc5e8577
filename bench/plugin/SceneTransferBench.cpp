// Export and merge of a wide hierarchy against their limits: a 10,000-node export in 1 s and a
// merge into a host holding the same 10,000 names in 2 s (rates in nodes per second). 1k, 10k
// and 100k nodes show whether either grows faster than the node count.
#include "bench/BenchLimit.h"
#include "host/HostApp.h"
#include "host/SceneIO.h"
#include "plugin/export/VyxOrvExport.h"
#include "plugin/import/VyxOrvImport.h"
#include "plugin/options/VyxOrvUserParams.h"
#include "platform/Registry.h"
#include "sdk/formats/vyx/ZVyxFormat.h"

#include <cstdlib>
#include <memory>
#include <string>

namespace
{
using namespace vyxplugins_200602;

// A private home for the registry, the logs and the file written.
struct TransferHome
{
    TransferHome()
    {
        char folder[] = "/tmp/vyxtransfer.XXXXXX";
        if (mkdtemp(folder)) path = folder;
        setenv("XDG_CONFIG_HOME", path.c_str(), 1);
        setenv("XDG_STATE_HOME", path.c_str(), 1);
        vyxplatform::RegSetStoreFile(nullptr);
        RegisterStandardFormats();
    }
    ~TransferHome()
    {
        ResetVyxOrvUserParamsForTests();
        std::string command = "rm -rf '" + path + "'";
        if (!path.empty() && std::system(command.c_str()) != 0) path.clear();
    }
    std::string path;
};

// Groups of 100 nodes under the host root, each node placed by its index.
void FillHost(orvhost::Interface* host, int nodes)
{
    host->ResetScene();
    orvhost::INode* group = nullptr;
    for (int i = 0; i < nodes; ++i) {
        if (i % 100 == 0) group = host->GetRootNode()->AddChild(std::make_unique<orvhost::INode>("Group" + std::to_string(i)));
        orvhost::INode* node = group->AddChild(std::make_unique<orvhost::INode>("Node" + std::to_string(i)));
        auto control = std::make_unique<orvhost::Control>();
        control->position = orvhost::Point3(float(i % 100), float(i / 100), 0.0f);
        node->SetTMController(std::move(control));
    }
}

void BM_ExportHierarchy(benchmark::State& state)
{
    TransferHome home;
    orvhost::Interface* host = orvhost::GetCOREInterface();
    FillHost(host, int(state.range(0)));
    const std::string file = home.path + "/scene.vyx";
    benchlimit::RunAgainstLimit(state, double(state.range(0)), 10000.0 / 1.0, [&] {
        VyxOrvExport exporter;
        if (exporter.DoExport(file.c_str(), nullptr, host, 1, 0) != 1) state.SkipWithError("export failed");
    });
}
BENCHMARK(BM_ExportHierarchy)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MergeSameNames(benchmark::State& state)
{
    TransferHome home;
    orvhost::Interface* host = orvhost::GetCOREInterface();
    FillHost(host, int(state.range(0)));
    const std::string file = home.path + "/scene.vyx";
    {
        VyxOrvExport exporter;
        if (exporter.DoExport(file.c_str(), nullptr, host, 1, 0) != 1) state.SkipWithError("export failed");
    }
    GetVyxOrvUserParams()->SetImportMode(kMerge);
    benchlimit::RunAgainstLimit(state, double(state.range(0)), 10000.0 / 2.0, [&] {
        orvhost::ImpInterface ii(host);
        VyxOrvImport importer;
        if (importer.DoImport(file.c_str(), &ii, host, 1) != 1) state.SkipWithError("import failed");
    });
}
BENCHMARK(BM_MergeSameNames)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace
