// The binary VYX 6 import and export of the 1M-triangle grid beside a glTF binary file of the
// same mesh, loaded and copied out to double and int arrays (or written) by TinyGLTF, and beside
// reading the file's bytes, all timed in the same run. Limits: the import within 4x of the glTF
// load + copy-out, the export within 1.5x of the glTF write, both writes synced (the export's
// "bytesMs": its file's bytes written to a plain file and synced; "memoryMs": the export into
// memory, the best of three). "firstTouchMs" is as much fresh memory as one import's mesh first
// touched. Built where TinyGLTF is installed.
#if defined(VYX_HAVE_TINYGLTF)
#include "bench/formats/vyx/GridBench.h"
#include "sdk/base/ZFileUtils.h"
#include "sdk/formats/vyx/ZStreamOptionsVyx.h"
#include "sdk/formats/vyx/ZVyxReader6.h"
#include "sdk/formats/vyx/ZVyxWriter6.h"
#include "sdk/scene/ZVyxMesh.h"
#include "sdk/scene/ZVyxNode.h"
#include "sdk/scene/ZVyxScene.h"
#include "sdk/scene/ZVyxSdkManager.h"

#include <benchmark/benchmark.h>
#include <tiny_gltf.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

using namespace vyxplugins_200602;
using namespace vyxplugins_200602_ZBaselib;

namespace
{
using gridbench::kSide;

struct Grid
{
    Grid()
    {
        manager = ZVyxSdkManager::Create();
        scene = manager->CreateScene();
        ZVyxMesh* mesh = gridbench::AddGridNode(manager, scene);
        gridbench::BuildGridMesh(mesh, kSide, 0.0, 0.0);
        for (int i = 0; i < mesh->GetControlPointCount(); ++i)
            for (int a = 0; a < 3; ++a)
                points.push_back(float(mesh->GetControlPoints()[i][a]));
        for (int p = 0; p < mesh->GetPolygonCount(); ++p)
            for (int c = 0; c < 3; ++c)
                indices.push_back(uint32_t(mesh->GetPolygonVertex(p, c)));
        folder = MakeTempDirectory(nullptr, "vyx-gltf-bench").Buffer();
        vyxPath = folder + "/grid.vyx";
        gltfPath = folder + "/grid.glb";
        model = MakeModel();
    }
    ~Grid()
    {
        manager->Destroy();
        std::filesystem::remove_all(folder);
    }

    // The same mesh as one glTF primitive: float positions and 32-bit indices in one buffer.
    tinygltf::Model MakeModel() const
    {
        tinygltf::Model m;
        m.asset.version = "2.0";
        tinygltf::Buffer buffer;
        const size_t pointBytes = points.size() * sizeof(float), indexBytes = indices.size() * sizeof(uint32_t);
        buffer.data.resize(pointBytes + indexBytes);
        std::memcpy(buffer.data.data(), points.data(), pointBytes);
        std::memcpy(buffer.data.data() + pointBytes, indices.data(), indexBytes);
        m.buffers.push_back(buffer);
        tinygltf::BufferView pointView, indexView;
        pointView.buffer = indexView.buffer = 0;
        pointView.byteLength = pointBytes;
        indexView.byteOffset = pointBytes;
        indexView.byteLength = indexBytes;
        m.bufferViews = {pointView, indexView};
        tinygltf::Accessor pointAccessor, indexAccessor;
        pointAccessor.bufferView = 0;
        pointAccessor.componentType = TINYGLTF_COMPONENT_TYPE_FLOAT;
        pointAccessor.type = TINYGLTF_TYPE_VEC3;
        pointAccessor.count = points.size() / 3;
        pointAccessor.minValues = {0.0, 0.0, 0.0};
        pointAccessor.maxValues = {(kSide - 1) * 0.125, (kSide - 1) * 0.25, 0.0};
        indexAccessor.bufferView = 1;
        indexAccessor.componentType = TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT;
        indexAccessor.type = TINYGLTF_TYPE_SCALAR;
        indexAccessor.count = indices.size();
        m.accessors = {pointAccessor, indexAccessor};
        tinygltf::Primitive primitive;
        primitive.attributes["POSITION"] = 0;
        primitive.indices = 1;
        tinygltf::Mesh mesh;
        mesh.primitives.push_back(primitive);
        m.meshes.push_back(mesh);
        tinygltf::Node node;
        node.mesh = 0;
        m.nodes.push_back(node);
        tinygltf::Scene scene;
        scene.nodes.push_back(0);
        m.scenes.push_back(scene);
        m.defaultScene = 0;
        return m;
    }

    ZVyxSdkManager* manager;
    ZVyxScene* scene;
    std::vector<float> points;
    std::vector<uint32_t> indices;
    std::string folder, vyxPath, gltfPath;
    tinygltf::Model model;
};

Grid& TheGrid()
{
    static Grid grid;
    return grid;
}

bool Sync(const std::string& path)
{
    const int fd = open(path.c_str(), O_RDONLY);
    const bool ok = fd >= 0 && fsync(fd) == 0;
    if (fd >= 0) close(fd);
    return ok;
}

// closeSeconds, when given, gets the time of the close (the new file synced and renamed over the
// old one) and the sync after it.
bool WriteVyx(Grid& g, double* closeSeconds = nullptr)
{
    ZVyxWriterVyx6 writer(g.manager);
    writer.SetFileMode(ZVyxWriterVyx6::eBinary);
    ZStreamOptionsVyx options;
    if (!writer.FileCreate(g.vyxPath.c_str()) || !writer.Write(g.scene, &options)) return false;
    const benchlimit::Clock::time_point start = benchlimit::Clock::now();
    const bool ok = writer.FileClose() && Sync(g.vyxPath);
    if (closeSeconds) *closeSeconds = benchlimit::SecondsSince(start);
    return ok;
}

bool WriteGltf(Grid& g)
{
    tinygltf::TinyGLTF gltf;
    return gltf.WriteGltfSceneToFile(&g.model, g.gltfPath, false, true, false, true) && Sync(g.gltfPath);
}

// The grid read into a new scene; the triangle count read.
int ReadVyx(const Grid& g)
{
    ZVyxSdkManager* manager = ZVyxSdkManager::Create();
    ZVyxScene* scene = manager->CreateScene();
    ZStreamOptionsVyx options;
    bool ok;
    {
        ZVyxReaderVyx6 reader(manager);
        ok = reader.FileOpen(g.vyxPath.c_str()) && reader.Read(scene, &options);
    }
    ZVyxNode* node = scene->GetRootNode()->GetChild(0);
    auto* mesh = node ? dynamic_cast<ZVyxMesh*>(node->GetNodeAttribute()) : nullptr;
    const int triangles = ok && mesh ? mesh->GetPolygonCount() : -1;
    manager->Destroy();
    return triangles;
}

// The glTF file loaded and its mesh copied out to double points and int corners; the
// triangle count.
int ReadGltf(const Grid& g)
{
    tinygltf::Model m;
    tinygltf::TinyGLTF gltf;
    std::string err, warn;
    if (!gltf.LoadBinaryFromFile(&m, &err, &warn, g.gltfPath) || m.meshes.empty()) return -1;
    const tinygltf::Primitive& p = m.meshes[0].primitives[0];
    const tinygltf::Accessor& pa = m.accessors[size_t(p.attributes.at("POSITION"))];
    const tinygltf::Accessor& ia = m.accessors[size_t(p.indices)];
    const tinygltf::BufferView& pv = m.bufferViews[size_t(pa.bufferView)];
    const tinygltf::BufferView& iv = m.bufferViews[size_t(ia.bufferView)];
    const unsigned char* pb = m.buffers[size_t(pv.buffer)].data.data() + pv.byteOffset + pa.byteOffset;
    const unsigned char* ib = m.buffers[size_t(iv.buffer)].data.data() + iv.byteOffset + ia.byteOffset;
    std::vector<double> points(pa.count * 3);
    std::vector<int> corners(ia.count);
    for (size_t i = 0; i < points.size(); ++i)
    {
        float f;
        std::memcpy(&f, pb + i * sizeof(float), sizeof f);
        points[i] = f;
    }
    for (size_t i = 0; i < corners.size(); ++i)
    {
        uint32_t v;
        std::memcpy(&v, ib + i * sizeof v, sizeof v);
        corners[i] = int(v);
    }
    benchmark::DoNotOptimize(points.data());
    benchmark::DoNotOptimize(corners.data());
    return int(corners.size() / 3);
}

void Import(benchmark::State& state)
{
    Grid& g = TheGrid();
    if (!WriteVyx(g) || !WriteGltf(g))
    {
        state.SkipWithError("the grid could not be written");
        return;
    }
    if (ReadVyx(g) != int(g.indices.size() / 3) || ReadGltf(g) != int(g.indices.size() / 3))
    {
        state.SkipWithError("a read failed");
        return;
    }
    const double bytes = double(GetFileSizeBytes(g.vyxPath.c_str()));
    const double gltfSeconds = gridbench::BestSeconds([&] { ReadGltf(g); });
    const double bytesSeconds = gridbench::ReadBytesSeconds(g.vyxPath.c_str(), size_t(bytes));
    // The mesh's arrays in the SDK: 4 doubles a point, an int a corner, a record a polygon.
    const size_t meshBytes = g.points.size() / 3 * 32 + g.indices.size() * 4 + g.indices.size() / 3 * 16;
    const double touchSeconds = gridbench::FirstTouchSeconds(meshBytes);
    const benchlimit::Clock::time_point start = benchlimit::Clock::now();
    for (auto _ : state)
        benchmark::DoNotOptimize(ReadVyx(g));
    const double seconds = benchlimit::SecondsSince(start) / double(state.iterations());
    state.counters["vyxMs"] = seconds * 1e3;
    state.counters["gltfMs"] = gltfSeconds * 1e3;
    state.counters["bytesMs"] = bytesSeconds * 1e3;
    state.counters["firstTouchMs"] = touchSeconds * 1e3;
    state.counters["vs_gltf"] = seconds / gltfSeconds;
    state.counters["vs_bytes"] = seconds / bytesSeconds;
    // 1 or more: within the limit of 4x the glTF load.
    state.counters["ratio"] = 4.0 * gltfSeconds / seconds;
    state.counters["fileMB"] = bytes / 1e6;
}

// The same bytes as the VYX file written to a plain file and synced: what writing them costs.
bool WriteRaw(const Grid& g, const std::vector<char>& bytes)
{
    const std::string path = g.folder + "/raw.bin";
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok && Sync(path);
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

void Export(benchmark::State& state)
{
    Grid& g = TheGrid();
    if (!WriteVyx(g) || !WriteGltf(g))
    {
        state.SkipWithError("the grid could not be written");
        return;
    }
    std::vector<char> bytes(size_t(GetFileSizeBytes(g.vyxPath.c_str())));
    FILE* f = std::fopen(g.vyxPath.c_str(), "rb");
    const bool read = f && std::fread(bytes.data(), 1, bytes.size(), f) == bytes.size();
    if (f) std::fclose(f);
    if (!read || !WriteRaw(g, bytes))
    {
        state.SkipWithError("the file's bytes could not be copied");
        return;
    }
    // The same export into memory (its pages touched first): the serialisation without the
    // file system, which the load of the machine distorts less.
    double memorySeconds;
    {
        std::vector<char> memory(bytes.size() + (size_t(1) << 20), 1);
        memorySeconds = gridbench::BestSeconds([&] {
            ZVyxWriterVyx6 writer(g.manager);
            writer.SetFileMode(ZVyxWriterVyx6::eBinary);
            ZStreamOptionsVyx options;
            if (!writer.FileCreateMemory(memory.data(), memory.size()) || !writer.Write(g.scene, &options) ||
                !writer.FileClose())
                state.SkipWithError("the export into memory failed");
        });
    }
    // The three writes alternate, so that the load of the moment weighs on each alike; the
    // medians are compared.
    std::vector<double> vyx, close, gltf, raw;
    for (auto _ : state)
    {
        benchlimit::Clock::time_point start = benchlimit::Clock::now();
        double closeSeconds = 0.0;
        if (!WriteVyx(g, &closeSeconds)) state.SkipWithError("write failed");
        vyx.push_back(benchlimit::SecondsSince(start));
        close.push_back(closeSeconds);
        state.PauseTiming();
        start = benchlimit::Clock::now();
        WriteGltf(g);
        gltf.push_back(benchlimit::SecondsSince(start));
        start = benchlimit::Clock::now();
        WriteRaw(g, bytes);
        raw.push_back(benchlimit::SecondsSince(start));
        state.ResumeTiming();
    }
    const double seconds = Median(vyx), gltfSeconds = Median(gltf), rawSeconds = Median(raw);
    state.counters["vyxMs"] = seconds * 1e3;
    // Of vyxMs: the close, which syncs the new file and renames it over the old one (the rename
    // most of it).
    state.counters["closeMs"] = Median(close) * 1e3;
    state.counters["gltfMs"] = gltfSeconds * 1e3;
    state.counters["bytesMs"] = rawSeconds * 1e3;
    state.counters["memoryMs"] = memorySeconds * 1e3;
    state.counters["vs_gltf"] = seconds / gltfSeconds;
    state.counters["vs_bytes"] = seconds / rawSeconds;
    // 1 or more: within the limit of 1.5x the glTF write.
    state.counters["ratio"] = 1.5 * gltfSeconds / seconds;
    state.counters["fileMB"] = double(bytes.size()) / 1e6;
    state.counters["gltfMB"] = double(GetFileSizeBytes(g.gltfPath.c_str())) / 1e6;
}
} // namespace

BENCHMARK(Import)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(Export)->Unit(benchmark::kMillisecond)->MinTime(2.0);
#endif
