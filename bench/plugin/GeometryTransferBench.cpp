// Export and import of a 500k-triangle mesh with per-corner normals, UVs and all-distinct
// vertex colours, against their limits: 500,000 triangles in 3 s each way (rates in triangles
// per second).
#include "bench/BenchLimit.h"
#include "host/HostApp.h"
#include "host/HostGeometry.h"
#include "host/SceneIO.h"
#include "plugin/export/VyxOrvExport.h"
#include "plugin/import/VyxOrvImport.h"
#include "plugin/options/VyxOrvUserParams.h"
#include "platform/Registry.h"
#include "sdk/formats/vyx/ZVyxFormat.h"

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

namespace
{
using namespace vyxplugins_200602;

struct GeometryBenchHome
{
    GeometryBenchHome()
    {
        char folder[] = "/tmp/vyxgeometry.XXXXXX";
        if (mkdtemp(folder)) path = folder;
        setenv("XDG_CONFIG_HOME", path.c_str(), 1);
        setenv("XDG_STATE_HOME", path.c_str(), 1);
        vyxplatform::RegSetStoreFile(nullptr);
        RegisterStandardFormats();
        // Normals per polygon: every grid vertex splits into one record per smoothing group.
        GetVyxOrvUserParams()->SetBool(kExportGeomNormalPerPoly, true);
    }
    ~GeometryBenchHome()
    {
        ResetVyxOrvUserParamsForTests();
        std::string command = "rm -rf '" + path + "'";
        if (!path.empty() && std::system(command.c_str()) != 0) path.clear();
    }
    std::string path;
};

// A grid of triangles, each with its own smoothing group bit (so corners split by face), a UV
// per vertex and a distinct colour per corner.
void FillGeometryHost(orvhost::Interface* host, int triangles)
{
    host->ResetScene();
    const int side = 1 + int(std::sqrt(double(triangles / 2)));
    auto tri = std::make_unique<orvhost::TriObject>();
    orvhost::MNMesh& m = tri->mesh;
    for (int y = 0; y <= side; ++y)
        for (int x = 0; x <= side; ++x)
            m.NewVert(orvhost::Point3(float(x), float(y), float((x * y) % 7) * 0.1f));
    orvhost::MNMap& uv = m.InitMap(1);
    for (const orvhost::MNVert& v : m.v)
        uv.v.push_back(orvhost::Point3(v.p.x / float(side), v.p.y / float(side), 0));
    orvhost::MNMap& color = m.InitMap(0);
    for (int f = 0; f < triangles; ++f) {
        const int cell = f / 2, x = cell % side, y = cell / side;
        const int a = y * (side + 1) + x, b = a + 1, c = a + side + 2, d = a + side + 1;
        const std::vector<int> corners = f % 2 ? std::vector<int>{a, c, d} : std::vector<int>{a, b, c};
        m.NewFace(corners, 1u << (f % 32));
        uv.f.push_back(orvhost::MNMapFace{corners});
        orvhost::MNMapFace colors;
        for (int k = 0; k < 3; ++k) {
            const int n = f * 3 + k;
            colors.tv.push_back(color.VNum());
            color.v.push_back(orvhost::Point3(float(n % 256) / 255.0f, float((n / 256) % 256) / 255.0f,
                                              float(n / 65536) / 255.0f));
        }
        color.f.push_back(std::move(colors));
    }
    orvhost::INode* node = host->GetRootNode()->AddChild(std::make_unique<orvhost::INode>("Grid"));
    node->SetTMController(std::make_unique<orvhost::Control>());
    node->SetObjectRef(std::move(tri));
}

void BM_ExportMesh(benchmark::State& state)
{
    GeometryBenchHome home;
    orvhost::Interface* host = orvhost::GetCOREInterface();
    FillGeometryHost(host, int(state.range(0)));
    const std::string file = home.path + "/mesh.vyx";
    benchlimit::RunAgainstLimit(state, double(state.range(0)), 500000.0 / 3.0, [&] {
        VyxOrvExport exporter;
        if (exporter.DoExport(file.c_str(), nullptr, host, 1, 0) != 1) state.SkipWithError("export failed");
    });
}
BENCHMARK(BM_ExportMesh)->Arg(500000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void BM_ImportMesh(benchmark::State& state)
{
    GeometryBenchHome home;
    orvhost::Interface* host = orvhost::GetCOREInterface();
    FillGeometryHost(host, int(state.range(0)));
    const std::string file = home.path + "/mesh.vyx";
    {
        VyxOrvExport exporter;
        if (exporter.DoExport(file.c_str(), nullptr, host, 1, 0) != 1) state.SkipWithError("export failed");
    }
    GetVyxOrvUserParams()->SetImportMode(kCreate);
    benchlimit::RunAgainstLimit(state, double(state.range(0)), 500000.0 / 3.0, [&] {
        host->ResetScene();
        orvhost::ImpInterface ii(host);
        VyxOrvImport importer;
        if (importer.DoImport(file.c_str(), &ii, host, 1) != 1) state.SkipWithError("import failed");
    });
}
BENCHMARK(BM_ImportMesh)->Arg(500000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
} // namespace
