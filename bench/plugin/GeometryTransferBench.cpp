// Export and import of a 500k-triangle mesh with per-corner normals, UVs and all-distinct
// vertex colours, against their limits: 500,000 triangles in 3 s each way (rates in triangles
// per second); a skin of 50,000 points x 64 bones x 4 influences in 1 s out and 2 s in.
#include "bench/BenchLimit.h"
#include "host/HostApp.h"
#include "host/HostGeometry.h"
#include "host/HostModifiers.h"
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

// Scratch folder and shared options for the mesh and skin benchmarks. The constructor turns
// normals per polygon on; the skin benchmarks turn it off again, which works only after the home
// has been constructed.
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
    // Two triangles fill a cell, and the added 1 makes up for the root being cut to an integer.
    // For 500,000 triangles side is 501, giving 251,001 cells where 250,000 are needed, so the
    // last cells stay empty.
    const int side = 1 + int(std::sqrt(double(triangles / 2)));
    auto tri = std::make_unique<orvhost::TriObject>();
    orvhost::MNMesh& m = tri->mesh;
    for (int y = 0; y <= side; ++y)
        for (int x = 0; x <= side; ++x)
            m.NewVert(orvhost::Point3(float(x), float(y), float((x * y) % 7) * 0.1f));
    orvhost::MNMap& uv = m.InitMap(1);
    // One UV per vertex, in vertex order, so a face's vertex indices serve as its UV indices too.
    // Dividing by side keeps both coordinates between 0 and 1.
    for (const orvhost::MNVert& v : m.v)
        uv.v.push_back(orvhost::Point3(v.p.x / float(side), v.p.y / float(side), 0));
    // The uv reference is still used in the face loop, so the code depends on this second InitMap
    // call leaving it valid.
    orvhost::MNMap& color = m.InitMap(0);
    for (int f = 0; f < triangles; ++f) {
        const int cell = f / 2, x = cell % side, y = cell / side;
        // A row has side + 1 vertices. Here a and c are opposite corners of the cell, and both
        // triangles share that diagonal with the same winding. With side 501, face 3 lies in cell
        // 1, where a is 1, c is 504 and d is 503, so its corners are 1, 504, 503.
        const int a = y * (side + 1) + x, b = a + 1, c = a + side + 2, d = a + side + 1;
        const std::vector<int> corners = f % 2 ? std::vector<int>{a, c, d} : std::vector<int>{a, b, c};
        // The bit repeats every 32 faces. With 501 cells in a row, faces that meet at a vertex are
        // 1 to 3 or 999 to 1,005 numbers apart, never a multiple of 32, so they share no group.
        // The unsigned literal keeps the shift by 31 well defined.
        m.NewFace(corners, 1u << (f % 32));
        // Mesh, UV and colour faces are appended once each per turn, which keeps face f the same
        // triangle in all three lists.
        uv.f.push_back(orvhost::MNMapFace{corners});
        orvhost::MNMapFace colors;
        for (int k = 0; k < 3; ++k) {
            const int n = f * 3 + k;
            // The index is taken before the colour is appended, so it is the position the new
            // entry is about to get.
            colors.tv.push_back(color.VNum());
            // The corner number is split into base-256 digits for red, green and blue, so no two
            // corners share a colour: corner 65,793 becomes 1, 1, 1 over 255. For 500,000
            // triangles the highest blue digit is 22; past 16,777,215 corners blue would exceed 1.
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
    // The limit is about 166,667 triangles per second, and a single run is timed.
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
        // The grid that was exported is still in the host at the first run, so it is dropped
        // before the file is read.
        host->ResetScene();
        orvhost::ImpInterface ii(host);
        VyxOrvImport importer;
        if (importer.DoImport(file.c_str(), &ii, host, 1) != 1) state.SkipWithError("import failed");
    });
}
BENCHMARK(BM_ImportMesh)->Arg(500000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
} // namespace

namespace
{
// A grid mesh of at least `vertices` points skinned to `bones` bones, four influences a point.
void FillSkinHost(orvhost::Interface* host, int vertices, int bones)
{
    host->ResetScene();
    // Rounded up so that the square holds enough points: 50,000 gives a side of 224 and 50,176
    // points. The benchmarks still count 50,000, the number asked for.
    const int side = int(std::ceil(std::sqrt(double(vertices))));
    auto tri = std::make_unique<orvhost::TriObject>();
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            tri->mesh.NewVert(orvhost::Point3(float(x), float(y), 0));
    for (int y = 0; y + 1 < side; ++y)
        for (int x = 0; x + 1 < side; ++x) {
            // Here a row has side vertices, not side + 1 as in FillGeometryHost. All faces share
            // smoothing group 1, so corners are not split by face.
            const int a = y * side + x;
            tri->mesh.NewFace({a, a + 1, a + side + 1}, 1);
            tri->mesh.NewFace({a, a + side + 1, a + side}, 1);
        }
    auto skin = std::make_unique<orvhost::SkinModifier>();
    for (int b = 0; b < bones; ++b) {
        orvhost::INode* bone = host->GetRootNode()->AddChild(std::make_unique<orvhost::INode>("Bone" + std::to_string(b)));
        auto control = std::make_unique<orvhost::Control>();
        control->position = orvhost::Point3(float(b), 0, 0);
        bone->SetTMController(std::move(control));
        skin->bones.push_back(bone);
        // Read after the controller is set, so the initial matrix includes the bone's position. It
        // shares its index with the bone pushed just before, and the influences below use that
        // index.
        skin->boneInitTMs.push_back(bone->GetNodeTM(0));
    }
    skin->points.resize(size_t(side) * size_t(side));
    for (size_t i = 0; i < skin->points.size(); ++i)
        for (int k = 0; k < 4; ++k)
            skin->points[i].emplace_back(int((i + size_t(k) * 17) % size_t(bones)), 0.25f);
    orvhost::INode* node = host->GetRootNode()->AddChild(std::make_unique<orvhost::INode>("Skinned"));
    node->SetTMController(std::make_unique<orvhost::Control>());
    auto derived = std::make_unique<orvhost::DerivedObject>(std::move(tri));
    // The skin goes on top of the mesh it was sized for: one influence list for each vertex, in
    // the same order.
    derived->AddModifier(std::move(skin));
    node->SetObjectRef(std::move(derived));
}

void BM_ExportSkin(benchmark::State& state)
{
    GeometryBenchHome home;
    // Must come after the home, whose constructor sets this option to true.
    GetVyxOrvUserParams()->SetBool(kExportGeomNormalPerPoly, false);
    orvhost::Interface* host = orvhost::GetCOREInterface();
    FillSkinHost(host, int(state.range(0)), 64);
    const std::string file = home.path + "/skin.vyx";
    benchlimit::RunAgainstLimit(state, double(state.range(0)), 50000.0 / 1.0, [&] {
        VyxOrvExport exporter;
        if (exporter.DoExport(file.c_str(), nullptr, host, 1, 0) != 1) state.SkipWithError("export failed");
    });
}
BENCHMARK(BM_ExportSkin)->Arg(50000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void BM_ImportSkin(benchmark::State& state)
{
    GeometryBenchHome home;
    GetVyxOrvUserParams()->SetBool(kExportGeomNormalPerPoly, false);
    orvhost::Interface* host = orvhost::GetCOREInterface();
    FillSkinHost(host, int(state.range(0)), 64);
    const std::string file = home.path + "/skin.vyx";
    {
        VyxOrvExport exporter;
        if (exporter.DoExport(file.c_str(), nullptr, host, 1, 0) != 1) state.SkipWithError("export failed");
    }
    GetVyxOrvUserParams()->SetImportMode(kCreate);
    // Import is allowed twice the export's time, 25,000 points per second against 50,000.
    benchlimit::RunAgainstLimit(state, double(state.range(0)), 50000.0 / 2.0, [&] {
        host->ResetScene();
        orvhost::ImpInterface ii(host);
        VyxOrvImport importer;
        if (importer.DoImport(file.c_str(), &ii, host, 1) != 1) state.SkipWithError("import failed");
    });
}
BENCHMARK(BM_ImportSkin)->Arg(50000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
} // namespace
