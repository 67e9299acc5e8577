// The DXF reader's growth with what a file holds (see ReadGrowth.h): faces each on a layer of
// its own, faces all on one layer, and blocks of one face each inserted once after all of them
// (each insert finds its block by name). A layer is a node with a mesh of its own, which the
// scene makes at a cost of its own: the layers' time limit is a multiple of the least that
// making those nodes and meshes takes, measured in the same run.
#include "ReadGrowth.h"
#include "sdk/formats/dxf/ZVyxReaderDxf.h"
#include "sdk/scene/ZVyxMesh.h"
#include "sdk/scene/ZVyxNode.h"
#include "sdk/scene/ZVyxRenaming.h"

#include <algorithm>

namespace
{
using namespace readgrowth;

std::string DxfGrowthFace(const std::string& layer)
{
    return "0\n3DFACE\n8\n" + layer + "\n10\n0\n20\n0\n30\n0\n11\n1\n21\n0\n31\n0\n12\n0\n22\n1\n32\n0\n13\n0\n23\n1\n33\n0\n";
}
std::string DxfGrowthFile(const std::string& blocks, const std::string& entities)
{
    return "0\nSECTION\n2\nBLOCKS\n" + blocks + "0\nENDSEC\n0\nSECTION\n2\nENTITIES\n" + entities + "0\nENDSEC\n0\nEOF\n";
}

// By layer, or by entity (blocks become nodes).
std::function<bool(ZVyxSdkManager*, ZVyxScene*, const std::string&)> ReadDxfGrowth(int derivation)
{
    return [derivation](ZVyxSdkManager* manager, ZVyxScene* scene, const std::string& path) {
        ZVyxReaderDxf reader(manager);
        ZStreamOptionsDxf options;
        options.SetObjectDerivation(derivation);
        return reader.FileOpen(path.c_str()) && reader.Read(scene, &options);
    };
}

const Format kDxfLayers{"layers.dxf",
                        [](int n, const std::string&) {
                            return DxfGrowthFile("", Repeated(n, [](int i) { return DxfGrowthFace("L" + std::to_string(i)); }));
                        },
                        ReadDxfGrowth(0), 10000, 1024};
const Format kDxfOneLayer{"faces.dxf",
                          [](int n, const std::string&) { return DxfGrowthFile("", Repeated(n, [](int) { return DxfGrowthFace("L"); })); },
                          ReadDxfGrowth(0), 1000, 16};
const Format kDxfBlocks{"blocks.dxf",
                        [](int n, const std::string&) {
                            const std::string blocks = Repeated(n, [](int i) {
                                return "0\nBLOCK\n8\n0\n2\nB" + std::to_string(i) + "\n70\n0\n10\n0\n20\n0\n30\n0\n" + DxfGrowthFace("0") +
                                       "0\nENDBLK\n";
                            });
                            return DxfGrowthFile(blocks, Repeated(n, [](int i) {
                                                     return "0\nINSERT\n8\n0\n2\nB" + std::to_string(i) + "\n10\n1\n20\n0\n30\n0\n";
                                                 }));
                        },
                        ReadDxfGrowth(1), 10000, 1024};
// A node named through the renaming, with a mesh of three points and a triangle, below the root.
ZVyxNode* DxfGrowthFloorNode(ZVyxSdkManager* manager, ZVyxScene* scene, ZNumberRenamingStrategy& renaming, const std::string& text)
{
    ZVyxObjectName name(text.c_str());
    renaming.Rename(name);
    ZVyxNode* node = manager->CreateNode(name.GetCurrentName());
    ZVyxMesh* mesh = manager->CreateMesh();
    mesh->InitControlPoints(3);
    for (int k = 0; k < 3; ++k) mesh->GetControlPoints()[k] = ZgeTVector(k == 1, 0, -(k == 2), 1);
    mesh->BeginPolygon();
    for (int k = 2; k >= 0; --k) mesh->AddPolygon(k);
    mesh->EndPolygon();
    node->SetNodeAttribute(mesh);
    scene->GetRootNode()->AddChild(node);
    return node;
}

// The least a reader of n one-face layers does: n nodes named through the renaming that keeps
// names apart, each with a mesh of three points and a triangle, below the root; made as the read
// is, in a fresh manager with the counting hooks on. In nanoseconds per layer.
double DxfLayerNodeFloorNs(int n)
{
    ZVyxSdkManager* manager = ZVyxSdkManager::Create();
    ZVyxScene* scene = manager->CreateScene();
    const benchlimit::Clock::time_point start = benchlimit::Clock::now();
    {
        PeakHooks hooks;
        ZNumberRenamingStrategy renaming;
        for (int i = 0; i < n; ++i) DxfGrowthFloorNode(manager, scene, renaming, "L" + std::to_string(i));
    }
    const double seconds = benchlimit::SecondsSince(start);
    manager->Destroy();
    return n > 0 ? seconds * 1e9 / n : 0.0;
}

// The layers' read beside three times the floor: besides the objects the floor makes, the read
// gathers each layer's faces before it can make its mesh (a layer's faces may lie anywhere in the
// file), in lists made, filled and let go. Fresh memory costs more than the objects on it, so
// the floor is made once to warm the heap as the read finds it, then timed before and after the
// read, the lower taken.
constexpr double kDxfLayersFloorFactor = 3.0;
void BM_DxfLayersBesideTheirNodes(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    DxfLayerNodeFloorNs(n);
    const double before = DxfLayerNodeFloorNs(n);
    Format format = kDxfLayers;
    format.limitNsPerElement = kDxfLayersFloorFactor * before;
    Growth(state, format);
    const double floor = std::min(before, DxfLayerNodeFloorNs(n));
    const double limit = kDxfLayersFloorFactor * floor;
    state.counters["floor_ns_per_element"] = floor;
    state.counters["limit_ns_per_element"] = limit;
    state.counters["time_ratio"] = static_cast<double>(state.counters["ns_per_element"]) / limit;
}
} // namespace

BENCHMARK(BM_DxfLayersBesideTheirNodes)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
VYX_READ_GROWTH(DxfOneLayer, kDxfOneLayer);
namespace
{
// The least a reader of n inserts of one-face blocks does: a layer's node, moved to its insertion point.
void DxfBlocksFloor(ZVyxSdkManager* manager, ZVyxScene* scene, int n)
{
    ZNumberRenamingStrategy renaming;
    for (int i = 0; i < n; ++i)
        DxfGrowthFloorNode(manager, scene, renaming, "B" + std::to_string(i))->SetDefaultLclTranslation(ZgeTVector(1, 0, 0, 1));
}
} // namespace

// Each insert is a node and its mesh: on fresh pages (some microseconds each here) those cost the
// SDK about the format's 10 us limit, so the blocks are timed beside that floor.
VYX_READ_GROWTH_BESIDE_FLOOR(DxfBlocks, kDxfBlocks, DxfBlocksFloor, 2.0);
