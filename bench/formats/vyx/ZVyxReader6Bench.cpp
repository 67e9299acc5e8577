// Import speed and memory of the VYX 6 reader: the writer's 1M-triangle grid (0.5M points)
// saved as a binary file, read back into a scene. "peakMB" is how far the process's peak
// resident size rose during one read, measured in a child process whose heap holds nothing
// else, against the file's size ("fileMB").
#include "sdk/base/ZFileUtils.h"
#include "sdk/formats/vyx/ZStreamOptionsVyx.h"
#include "sdk/formats/vyx/ZVyxReader6.h"
#include "sdk/formats/vyx/ZVyxWriter6.h"
#include "sdk/scene/ZVyxMesh.h"
#include "sdk/scene/ZVyxNode.h"
#include "sdk/scene/ZVyxScene.h"
#include "sdk/scene/ZVyxSdkManager.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace vyxplugins_200602;
using namespace vyxplugins_200602_ZBaselib;

namespace
{
long PeakKilobytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Writes the grid to the path; false when that failed.
bool WriteGrid(const std::string& path)
{
    const int side = 708;
    ZVyxSdkManager* manager = ZVyxSdkManager::Create();
    ZVyxScene* scene = manager->CreateScene();
    ZVyxNode* node = manager->CreateNode("Grid");
    scene->GetRootNode()->AddChild(node);
    ZVyxMesh* mesh = manager->CreateMesh();
    node->SetNodeAttribute(mesh);
    mesh->InitControlPoints(side * side);
    for (int i = 0; i < side * side; ++i)
        mesh->GetControlPoints()[i] = ZgeTVector((i % side) * 0.125, (i / side) * 0.25, 0.0, 0.0);
    mesh->ReservePolygons(2 * (side - 1) * (side - 1), 6 * (side - 1) * (side - 1));
    for (int row = 0; row + 1 < side; ++row)
        for (int col = 0; col + 1 < side; ++col)
            for (int half = 0; half < 2; ++half)
            {
                const int corner = row * side + col;
                mesh->BeginPolygon();
                mesh->AddPolygon(corner);
                mesh->AddPolygon(half ? corner + side + 1 : corner + 1);
                mesh->AddPolygon(half ? corner + side : corner + side + 1);
                mesh->EndPolygon();
            }
    ZVyxWriterVyx6 writer(manager, nullptr);
    writer.SetFileMode(ZVyxWriterVyx6::eBinary);
    ZStreamOptionsVyx options;
    const bool ok = writer.FileCreate(path.c_str()) && writer.Write(scene, &options) && writer.FileClose();
    manager->Destroy();
    return ok;
}

bool ReadGrid(const std::string& path, int* triangles)
{
    ZVyxSdkManager* manager = ZVyxSdkManager::Create();
    ZVyxScene* scene = manager->CreateScene();
    ZStreamOptionsVyx options;
    bool ok;
    {
        ZVyxReaderVyx6 reader(manager, nullptr);
        ok = reader.FileOpen(path.c_str()) && reader.Read(scene, &options);
    }
    ZVyxNode* grid = scene->GetRootNode()->GetChild(0);
    auto* mesh = grid ? dynamic_cast<ZVyxMesh*>(grid->GetNodeAttribute()) : nullptr;
    if (triangles) *triangles = mesh ? mesh->GetPolygonCount() : 0;
    manager->Destroy();
    return ok;
}

// Runs the work in a child process; its result, and how far the child's peak resident size
// rose above what it started with (kilobytes) through the pipe.
bool InChild(bool (*work)(const std::string&), const std::string& path, long* riseKilobytes)
{
    int fds[2];
    if (pipe(fds) != 0) return false;
    const pid_t pid = fork();
    if (pid == 0)
    {
        const long before = PeakKilobytes();
        long rise = work(path) ? PeakKilobytes() - before : -1;
        (void)!write(fds[1], &rise, sizeof rise);
        _exit(0);
    }
    long rise = -1;
    if (pid > 0 && read(fds[0], &rise, sizeof rise) != sizeof rise) rise = -1;
    close(fds[0]);
    close(fds[1]);
    if (pid > 0) waitpid(pid, nullptr, 0);
    if (riseKilobytes) *riseKilobytes = rise;
    return rise >= 0;
}

// The grid written once (by a child, so this process's heap stays small); its path.
const std::string& GridFile()
{
    static std::string path;
    if (!path.empty()) return path;
    // The folder (a grid of tens of megabytes) goes when the program ends.
    static struct Folder
    {
        std::string dir;
        ~Folder()
        {
            std::error_code ec;
            if (!dir.empty()) std::filesystem::remove_all(dir, ec);
        }
    } folder{MakeTempDirectory(nullptr, "vyx-read-bench").Buffer()};
    path = folder.dir + "/grid.vyx";
    if (!InChild(&WriteGrid, path, nullptr)) path = "";
    return path;
}

void ReadBinary(benchmark::State& state)
{
    const std::string& path = GridFile();
    if (path.empty())
    {
        state.SkipWithError("the grid could not be written");
        return;
    }
    // Measured once, before this process has read the file itself.
    static long rise = -1;
    if (rise < 0) InChild([](const std::string& file) { return ReadGrid(file, nullptr); }, path, &rise);
    int triangles = 0;
    for (auto _ : state)
        if (!ReadGrid(path, &triangles)) state.SkipWithError("read failed");
    const double fileMB = double(GetFileSizeBytes(path.c_str())) / 1e6;
    state.SetBytesProcessed(int64_t(state.iterations()) * GetFileSizeBytes(path.c_str()));
    state.counters["fileMB"] = fileMB;
    state.counters["peakMB"] = double(rise) * 1024.0 / 1e6;
    state.counters["peakPerFile"] = double(rise) * 1024.0 / 1e6 / fileMB;
    state.counters["triangles"] = triangles;
}
} // namespace

BENCHMARK(ReadBinary)->Unit(benchmark::kMillisecond)->MinTime(2.0);
