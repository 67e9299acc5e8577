// Export speed of the COLLADA writer against its limits: a mesh of about 1M triangles with
// normals and UVs written in under 5 s with a peak under 1 GB, and a skin of 50k points bound
// to 64 bones in under 2 s. "ratio" is the time taken over the limit (below 1 meets it);
// "peakMB" is how far a child process's peak resident size rose while writing once.
// Import speed of the reader against its limits: that mesh read back in under 5 s, and 10,000
// nodes instancing 10,000 geometries read in under 3 s. Nodes instancing one geometry (1k, 10k
// and 100k nodes, of a triangle and of 2,000) and nodes instancing a geometry each (200, 2k and
// 20k) show how a read grows with what the file holds, each beside the same nodes instancing
// nothing read in the same run: the instances' time a node over that floor against 10 us, and
// the SDK memory each held (nodes of one geometry share its mesh: at most 1 KB a node over it).
// Scratch files go to a folder in $TMPDIR (or /tmp), removed when the run ends.
#include "bench/BenchPeakHooks.h"
#include "bench/BenchTemp.h"
#include "bench/formats/vyx/GridBench.h"
#include "sdk/formats/collada/ZVyxReaderCollada.h"
#include "sdk/formats/collada/ZVyxWriterCollada.h"
#include "sdk/io/ZMessageLog.h"
#include "sdk/scene/ZVyxLink.h"
#include "sdk/scene/ZVyxMesh.h"
#include "sdk/scene/ZVyxNode.h"
#include "sdk/scene/ZVyxScene.h"
#include "sdk/scene/ZVyxSdkManager.h"
#include "sdk/scene/ZVyxSkeleton.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace vyxplugins_200602;
using namespace vyxplugins_200602_ZBaselib;

namespace
{
struct BenchScene
{
    BenchScene()
    {
        manager = ZVyxSdkManager::Create();
        scene = manager->CreateScene();
    }
    ~BenchScene() { manager->Destroy(); }
    // A grid of side x side points, two triangles per cell.
    ZVyxMesh* AddGrid(const char* name, int side, bool layers)
    {
        ZVyxNode* node = manager->CreateNode(name);
        scene->GetRootNode()->AddChild(node);
        ZVyxMesh* mesh = manager->CreateMesh();
        node->SetNodeAttribute(mesh);
        gridbench::BuildGridMesh(mesh, side, 0.001, 1.0);
        if (layers)
        {
            mesh->CreateLayer();
            ZVyxLayerElementNormal* normals = mesh->GetLayer(0)->GetOrCreateNormals();
            normals->SetMappingMode(eBY_VERTICE);
            ZVyxLayerElementUV* uvs = mesh->GetLayer(0)->GetOrCreateUVs();
            uvs->SetMappingMode(eBY_VERTICE);
            for (int i = 0; i < side * side; ++i)
            {
                normals->GetDirectArray().Add(ZgeTVector(0, 0, 1, 0));
                uvs->GetDirectArray().Add(ZgeVector2((i % side) / double(side), (i / side) / double(side)));
            }
        }
        return mesh;
    }
    ZVyxSdkManager* manager;
    ZVyxScene* scene;
};

// Removes the scratch folder when the run ends.
struct ScratchFolder
{
    ScratchFolder()
    {
        std::error_code error;
        std::filesystem::create_directories(path, error);
        SetMessageLogFolder((path + "/").c_str());
    }
    ~ScratchFolder()
    {
        std::error_code error;
        std::filesystem::remove_all(path, error);
    }
    const std::string path = benchtemp::Path("collada");
};

std::string Folder()
{
    static ScratchFolder folder;
    return folder.path;
}

bool WriteOnce(BenchScene& s, const std::string& path)
{
    ZVyxWriterCollada writer(s.manager);
    ZStreamOptions* options = writer.GetWriteOptions();
    const bool ok = writer.FileCreate(path.c_str()) && writer.Write(s.scene, options);
    options->Destroy();
    return ok;
}

// How far a child process's peak resident size rises while it runs f once; -1 when f fails.
template <class F> long PeakRiseOf(F&& f)
{
    int fds[2];
    if (pipe(fds) != 0) return -1;
    const pid_t pid = fork();
    if (pid == 0)
    {
        rusage usage = {};
        getrusage(RUSAGE_SELF, &usage);
        const long before = usage.ru_maxrss;
        const bool ok = f();
        getrusage(RUSAGE_SELF, &usage);
        long rise = ok ? usage.ru_maxrss - before : -1;
        (void)!write(fds[1], &rise, sizeof rise);
        _exit(0);
    }
    long rise = -1;
    if (pid > 0 && read(fds[0], &rise, sizeof rise) != sizeof rise) rise = -1;
    close(fds[0]);
    close(fds[1]);
    if (pid > 0) waitpid(pid, nullptr, 0);
    return rise;
}

long PeakRiseKilobytes(BenchScene& s, const std::string& path)
{
    return PeakRiseOf([&] { return WriteOnce(s, path); });
}

// The file's size and rate, per write or read, against the limit.
void Report(benchmark::State& state, const std::string& path, double seconds, double limitSeconds)
{
    struct stat st = {};
    stat(path.c_str(), &st);
    const double perRun = seconds / double(state.iterations());
    state.SetBytesProcessed(int64_t(state.iterations()) * st.st_size);
    state.counters["fileMB"] = double(st.st_size) / 1e6;
    state.counters["MB/s"] = perRun > 0 ? double(st.st_size) / 1e6 / perRun : 0.0;
    state.counters["limit_s"] = limitSeconds;
    state.counters["ratio"] = perRun / limitSeconds;
}

void Measure(benchmark::State& state, BenchScene& s, const char* name, double limitSeconds)
{
    const std::string path = Folder() + "/" + name;
    const long rise = PeakRiseKilobytes(s, path);
    double seconds = 0.0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        if (!WriteOnce(s, path)) state.SkipWithError("write failed");
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    Report(state, path, seconds, limitSeconds);
    state.counters["peakMB"] = double(rise) * 1024.0 / 1e6;
}

void Mesh1M(benchmark::State& state)
{
    static BenchScene s;
    static bool made = (s.AddGrid("Grid", 708, true), true); // 999,698 triangles
    (void)made;
    Measure(state, s, "grid.dae", 5.0);
}

void Skin50kBy64(benchmark::State& state)
{
    static BenchScene s;
    static bool made = [] {
        ZVyxMesh* mesh = s.AddGrid("Skin", 224, false); // 50,176 points
        const int points = mesh->GetControlPointCount();
        for (int b = 0; b < 64; ++b)
        {
            ZVyxNode* bone = s.manager->CreateNode(("Bone" + std::to_string(b)).c_str());
            bone->SetNodeAttribute(s.manager->CreateSkeleton());
            s.scene->GetRootNode()->AddChild(bone);
            ZVyxLink* link = s.manager->CreateLink();
            link->SetLink(bone);
            link->SetLinkMode(ZVyxLink::eTOTAL1);
            for (int p = 0; p < points; ++p) link->AddControlPointIndex(p, 1.0 / 64.0);
            mesh->AddLink(link);
        }
        return true;
    }();
    (void)made;
    Measure(state, s, "skin.dae", 2.0);
}
// Reads the file into a fresh manager, which is destroyed after; teardownSeconds, when given, gets
// the seconds of that destruction.
bool ReadOnce(const std::string& path, std::string* error = nullptr, double* teardownSeconds = nullptr)
{
    BenchScene* target = new BenchScene;
    bool ok = false;
    {
        ZVyxReaderCollada reader(target->manager);
        ZStreamOptions* options = reader.FileOpen(path.c_str()) ? reader.GetReadOptions(true) : nullptr;
        ok = options && reader.Read(target->scene, options);
        if (!ok && error)
            *error = reader.GetMessages().GetCount() ? reader.GetMessages().GetStringAt(0)->Buffer() : "read failed";
        if (options) options->Destroy();
    }
    const auto start = std::chrono::steady_clock::now();
    delete target;
    if (teardownSeconds)
        *teardownSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return ok;
}

// Reads the file into a fresh scene; the figures per read against the limit.
void MeasureRead(benchmark::State& state, const std::string& path, double limitSeconds)
{
    double seconds = 0.0;
    for (auto _ : state)
    {
        std::string error;
        const auto start = std::chrono::steady_clock::now();
        if (!ReadOnce(path, &error)) state.SkipWithError(error.c_str());
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    Report(state, path, seconds, limitSeconds);
}

void ReadMesh1M(benchmark::State& state)
{
    static const std::string path = [] {
        BenchScene s;
        s.AddGrid("Grid", 708, true);
        const std::string file = Folder() + "/read-grid.dae";
        return WriteOnce(s, file) ? file : std::string();
    }();
    MeasureRead(state, path, 5.0);
}

void Read10kInstances(benchmark::State& state)
{
    static const std::string path = [] {
        std::string geometries, nodes;
        for (int i = 0; i < 10000; ++i)
        {
            const std::string id = std::to_string(i);
            geometries += "<geometry id=\"g" + id + "\"><mesh><source id=\"p" + id + "\"><float_array id=\"a" + id +
                          "\" count=\"9\">0 0 0 1 0 0 0 1 0</float_array><technique_common><accessor source=\"#a" + id +
                          "\" count=\"3\" stride=\"3\"/></technique_common></source><vertices id=\"v" + id +
                          "\"><input semantic=\"POSITION\" source=\"#p" + id +
                          "\"/></vertices><triangles count=\"1\"><input semantic=\"VERTEX\" source=\"#v" + id +
                          "\" offset=\"0\"/><p>0 1 2</p></triangles></mesh></geometry>\n";
            nodes += "<node id=\"n" + id + "\"><translate>" + id + " 0 0</translate><instance_geometry url=\"#g" +
                     std::to_string(9999 - i) + "\"/></node>\n";
        }
        const std::string file = Folder() + "/read-instances.dae";
        benchtemp::Spill(file, "<?xml version=\"1.0\"?><COLLADA xmlns=\"http://www.collada.org/2005/11/COLLADASchema\" "
                               "version=\"1.4.1\"><asset><unit meter=\"0.01\"/></asset><library_geometries>" +
                                   geometries + "</library_geometries><library_visual_scenes><visual_scene id=\"vs\">" +
                                   nodes + "</visual_scene></library_visual_scenes><scene><instance_visual_scene "
                                   "url=\"#vs\"/></scene></COLLADA>");
        return file;
    }();
    MeasureRead(state, path, 3.0);
}
// A document of one triangle geometry "g" and `nodes` nodes, each instancing g (or, for the
// floor, instancing nothing), or each instancing a geometry of its own. The shared geometry may
// be a strip of more triangles.
enum class NodeForm
{
    eAlone,
    eOneGeometry,
    eOwnGeometry
};
std::string NodesDocument(int nodes, NodeForm form, int triangles = 1)
{
    auto geometry = [triangles](const std::string& id) {
        // Triangle k joins points k, k+1 and k+2 of a zigzag strip.
        std::string points, corners;
        for (int k = 0; k < triangles + 2; ++k)
            points += std::to_string(k / 2) + " " + std::to_string(k % 2) + " 0 ";
        for (int k = 0; k < triangles; ++k)
            corners += std::to_string(k) + " " + std::to_string(k + 1) + " " + std::to_string(k + 2) + " ";
        return "<geometry id=\"g" + id + "\"><mesh><source id=\"p" + id + "\"><float_array id=\"a" + id +
               "\" count=\"" + std::to_string(3 * (triangles + 2)) + "\">" + points +
               "</float_array><technique_common><accessor source=\"#a" + id + "\" count=\"" +
               std::to_string(triangles + 2) + "\" stride=\"3\"/></technique_common></source><vertices id=\"v" + id +
               "\"><input semantic=\"POSITION\" source=\"#p" + id + "\"/></vertices><triangles count=\"" +
               std::to_string(triangles) + "\"><input semantic=\"VERTEX\" source=\"#v" + id + "\" offset=\"0\"/><p>" +
               corners + "</p></triangles></mesh></geometry>\n";
    };
    std::string text = "<?xml version=\"1.0\"?><COLLADA xmlns=\"http://www.collada.org/2005/11/COLLADASchema\" "
                       "version=\"1.4.1\"><asset><unit meter=\"0.01\"/></asset><library_geometries>";
    if (form == NodeForm::eOwnGeometry)
        for (int i = 0; i < nodes; ++i) text += geometry(std::to_string(i));
    else
        text += geometry("");
    text += "</library_geometries><library_visual_scenes><visual_scene id=\"vs\">";
    for (int i = 0; i < nodes; ++i)
    {
        const std::string id = std::to_string(i);
        text += "<node id=\"n" + id + "\">";
        if (form == NodeForm::eOneGeometry) text += "<instance_geometry url=\"#g\"/>";
        if (form == NodeForm::eOwnGeometry) text += "<instance_geometry url=\"#g" + id + "\"/>";
        text += "</node>\n";
    }
    return text + "</visual_scene></library_visual_scenes><scene><instance_visual_scene url=\"#vs\"/></scene></COLLADA>";
}

struct NodesRead
{
    double seconds = 0.0; // best of a few reads, the manager's destruction included
    double teardownSeconds = 0.0; // best of the same reads' destructions of the manager
    long peakKilobytes = -1; // of SDK memory
    long long fileBytes = 0;
};

NodesRead MeasureNodes(int nodes, NodeForm form, const std::string& name, int runs, int triangles = 1)
{
    NodesRead result;
    const std::string path = Folder() + "/" + name + "-" + std::to_string(nodes) + ".dae";
    const std::string text = NodesDocument(nodes, form, triangles);
    if (!benchtemp::Spill(path, text)) return result;
    result.fileBytes = static_cast<long long>(text.size());
    {
        // The most SDK memory the read held at once, counted through the hooks.
        benchpeak::PeakHooks hooks;
        if (!ReadOnce(path)) return NodesRead();
        result.peakKilobytes = static_cast<long>(benchpeak::PeakHooks::sPeak / 1024);
    }
    for (int i = 0; i < runs; ++i)
    {
        const auto start = std::chrono::steady_clock::now();
        double teardown = 0.0;
        if (!ReadOnce(path, nullptr, &teardown)) return NodesRead();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (i == 0 || seconds < result.seconds) result.seconds = seconds;
        if (i == 0 || teardown < result.teardownSeconds) result.teardownSeconds = teardown;
    }
    std::remove(path.c_str());
    return result;
}

// range(0) nodes, each instancing a geometry in the form given, and beside them the floor, the
// same nodes instancing nothing, read in the same run. "us/node" and "floor_us/node" are the
// whole reads' (best of three below 100k), "KB/node" and "floor_KB/node" the most SDK memory
// each held at once, a node. The limit is the floor and overFloorUs a node ("ratio" below 1
// meets it), or, given, a whole read's wholeUs a node; "limit_ratio" is the whole read's over
// 10 us a node, the limit of nodes of one geometry as it stood, which the floor alone exceeds
// where making a node costs more than that.
void ReadNodesAgainstTheirFloor(benchmark::State& state, NodeForm form, const char* name, double overFloorUs,
                                double wholeUs = 0.0, int triangles = 1)
{
    const int nodes = static_cast<int>(state.range(0));
    const int runs = nodes >= 100000 ? 1 : 3;
    NodesRead read, floor;
    for (auto _ : state)
    {
        read = MeasureNodes(nodes, form, name, runs, triangles);
        floor = MeasureNodes(nodes, NodeForm::eAlone, "alone", runs, triangles);
    }
    if (read.fileBytes == 0 || floor.fileBytes == 0)
    {
        state.SkipWithError("a read failed");
        return;
    }
    const double us = read.seconds * 1e6 / nodes, floorUs = floor.seconds * 1e6 / nodes;
    state.counters["us/node"] = us;
    state.counters["floor_us/node"] = floorUs;
    const double limitUs = wholeUs > 0.0 ? wholeUs : floorUs + overFloorUs;
    state.counters["limit_us/node"] = limitUs;
    state.counters["ratio"] = us / limitUs;
    state.counters["limit_ratio"] = us / 10.0;
    state.counters["KB/node"] = double(read.peakKilobytes) * 1.024 / nodes;
    state.counters["floor_KB/node"] = double(floor.peakKilobytes) * 1.024 / nodes;
    state.counters["peak/file"] = double(read.peakKilobytes) * 1024.0 / double(read.fileBytes);
    state.counters["fileMB"] = double(read.fileBytes) / 1e6;
    // The manager's destruction a node, beside the floor's: what an instance adds stays within
    // 2 us a node at every size, so the teardown grows with the nodes as the floor's does.
    const double teardownUs = read.teardownSeconds * 1e6 / nodes;
    const double floorTeardownUs = floor.teardownSeconds * 1e6 / nodes;
    state.counters["teardown_us/node"] = teardownUs;
    state.counters["floor_teardown_us/node"] = floorTeardownUs;
    state.counters["teardown_ratio"] = teardownUs / (floorTeardownUs + 2.0);
}

// 1k, 10k and 100k nodes of one geometry: the instance adds at most 10 us a node to its node,
// and at most 2 us a node to the manager's destruction ("teardown_ratio").
void ReadNodesOfOneGeometry(benchmark::State& state)
{
    ReadNodesAgainstTheirFloor(state, NodeForm::eOneGeometry, "one-geometry", 10.0);
}

// 1k, 10k and 100k nodes of one geometry of 2,000 triangles (a mesh of about 100 KB): the nodes
// share its mesh, so an instance adds at most 1 KB a node to its node's memory ("KB_ratio"), and
// the 10 us a node of time, whatever the geometry's size; a copy a node would add the mesh.
void ReadNodesOfOneLargeGeometry(benchmark::State& state)
{
    ReadNodesAgainstTheirFloor(state, NodeForm::eOneGeometry, "one-large-geometry", 10.0, 0.0, 2000);
    const double overKB = state.counters["KB/node"] - state.counters["floor_KB/node"];
    state.counters["over_floor_KB/node"] = overKB;
    state.counters["KB_ratio"] = overKB / 1.0;
}

// 200, 2k and 20k nodes each instancing a geometry of its own: a mesh read and placed a node,
// against the limit of Read10kInstances (3 s for 10,000, 300 us a node and its mesh);
// "over_floor_us/node" is what a mesh costs over its node.
void ReadNodesOfTheirOwnGeometry(benchmark::State& state)
{
    ReadNodesAgainstTheirFloor(state, NodeForm::eOwnGeometry, "own-geometry", 0.0, 300.0);
    state.counters["over_floor_us/node"] = state.counters["us/node"] - state.counters["floor_us/node"];
}

// The floor of the floor: the nodes the reader makes, made through the SDK alone (a node under
// the root, inheriting as the reader's), timed against the same 10 us a node.
void MakeNodesAlone(benchmark::State& state)
{
    const int nodes = static_cast<int>(state.range(0));
    double seconds = 0.0;
    for (auto _ : state)
    {
        BenchScene target;
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < nodes; ++i)
        {
            ZVyxNode* node = target.manager->CreateNode(("n" + std::to_string(i)).c_str());
            node->SetTransformInheritType(1);
            target.scene->GetRootNode()->AddChild(node);
        }
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    const double us = seconds * 1e6 / double(state.iterations()) / nodes;
    state.counters["us/node"] = us;
    state.counters["limit_ratio"] = us / 10.0;
}
} // namespace

BENCHMARK(ReadNodesOfOneGeometry)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(ReadNodesOfOneLargeGeometry)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(ReadNodesOfTheirOwnGeometry)->Arg(200)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(MakeNodesAlone)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(ReadMesh1M)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(Read10kInstances)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(Mesh1M)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(Skin50kBy64)->Unit(benchmark::kMillisecond)->Iterations(2);
