// Block inserts that would repeat a block's geometry past what the file holds: blocks B0..B16
// each inserting the next twice down to a 16,000-point polyface (2^17 copies asked for), 100,000
// flat inserts of a 100-point block (10 M points asked for), and 1,000, 10,000 and 100,000
// inserts of a 3,000-point block (a legitimate file the bound on points and faces made refused
// while each insert copied the mesh). A block is read once and its inserts share its mesh; the
// inserts read are bounded by the file. Each file's read (or refusal) is shown beside half a
// second for each megabyte of the file and a peak of 256 bytes held for each file byte, with the
// nodes made and the most nodes showing one mesh. (Before any bound: 8 GB after 112 s, and
// 11-14 s with 1.28 GB.)
#include "bench/BenchLimit.h"
#include "bench/BenchPeakHooks.h"
#include "bench/BenchTemp.h"
#include "sdk/formats/dxf/ZVyxReaderDxf.h"
#include "sdk/scene/ZVyxMesh.h"
#include "sdk/scene/ZVyxNode.h"
#include "sdk/scene/ZVyxScene.h"
#include "sdk/scene/ZVyxSdkManager.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <string>

using namespace vyxplugins_200602;

namespace
{
constexpr double kDxfInsertsNsPerFileByteLimit = 500.0;
constexpr double kDxfInsertsPeakPerByteLimit = 256.0;

// A block of a polyface strip: n points, n - 2 triangles.
std::string DxfInsertsStripBlock(const std::string& name, int n)
{
    std::string text = "0\nBLOCK\n8\n0\n2\n" + name + "\n70\n0\n10\n0\n20\n0\n30\n0\n0\nPOLYLINE\n8\n0\n66\n1\n70\n64\n";
    for (int i = 0; i < n; ++i)
        text += "0\nVERTEX\n10\n" + std::to_string(i / 2) + "\n20\n" + std::to_string(i % 2) + "\n30\n0\n70\n192\n";
    for (int i = 1; i + 2 <= n; ++i)
        text += "0\nVERTEX\n70\n128\n71\n" + std::to_string(i) + "\n72\n" + std::to_string(i + 1) + "\n73\n" +
                std::to_string(i + 2) + "\n";
    return text + "0\nSEQEND\n0\nENDBLK\n";
}

std::string DxfInsertsOf(const std::string& name) { return "0\nINSERT\n8\n0\n2\n" + name + "\n10\n1\n20\n0\n30\n0\n"; }

std::string DxfInsertsFile(const std::string& blocks, const std::string& entities)
{
    return "0\nSECTION\n2\nBLOCKS\n" + blocks + "0\nENDSEC\n0\nSECTION\n2\nENTITIES\n" + entities + "0\nENDSEC\n0\nEOF\n";
}

std::string DxfInsertsDoubling()
{
    std::string blocks;
    for (int i = 0; i < 17; ++i)
    {
        const std::string next = "B" + std::to_string(i + 1);
        blocks += "0\nBLOCK\n8\n0\n2\nB" + std::to_string(i) + "\n70\n0\n10\n0\n20\n0\n30\n0\n" + DxfInsertsOf(next) +
                  DxfInsertsOf(next) + "0\nENDBLK\n";
    }
    return DxfInsertsFile(blocks + DxfInsertsStripBlock("B17", 16000), DxfInsertsOf("B0"));
}

std::string DxfInsertsFlat()
{
    std::string inserts;
    for (int i = 0; i < 100000; ++i) inserts += DxfInsertsOf("P");
    return DxfInsertsFile(DxfInsertsStripBlock("P", 100), inserts);
}

void DxfInsertsRun(benchmark::State& state, const std::string& text)
{
    const std::string path = benchtemp::Path("inserts.dxf");
    benchtemp::Spill(path, text);
    double seconds = 0.0;
    int64_t peak = 0;
    bool refused = false;
    std::string status;
    int nodes = 0, mostSharing = 0;
    for (auto _ : state)
    {
        ZVyxSdkManager* manager = ZVyxSdkManager::Create();
        ZVyxScene* scene = manager->CreateScene();
        const benchlimit::Clock::time_point start = benchlimit::Clock::now();
        {
            benchpeak::PeakHooks hooks;
            ZVyxReaderDxf reader(manager);
            ZStreamOptionsDxf options;
            options.SetObjectDerivation(1);
            refused = !(reader.FileOpen(path.c_str()) && reader.Read(scene, &options));
            status = refused ? reader.GetStatusText() : "read";
            peak = benchpeak::PeakHooks::sPeak;
        }
        const double one = benchlimit::SecondsSince(start);
        state.SetIterationTime(one);
        seconds = one;
        nodes = scene->GetRootNode()->GetChildCount(true);
        mostSharing = 0;
        for (int i = 0; i < manager->GetNodeCount(); ++i)
            if (const ZVyxMesh* mesh = manager->GetNode(i)->GetMesh()) mostSharing = std::max(mostSharing, mesh->GetNodeCount());
        manager->Destroy();
    }
    std::remove(path.c_str());
    state.SetLabel(status);
    const double peakPerByte = static_cast<double>(peak) / static_cast<double>(text.size());
    state.counters["file_bytes"] = static_cast<double>(text.size());
    state.counters["refused"] = refused ? 1 : 0;
    state.counters["nodes"] = nodes;
    state.counters["most_nodes_a_mesh"] = mostSharing;
    const double nsPerByte = seconds * 1e9 / static_cast<double>(text.size());
    state.counters["ns_per_file_byte"] = nsPerByte;
    state.counters["limit_ns_per_file_byte"] = kDxfInsertsNsPerFileByteLimit;
    state.counters["time_ratio"] = nsPerByte / kDxfInsertsNsPerFileByteLimit;
    state.counters["peak_bytes"] = static_cast<double>(peak);
    state.counters["peak_per_file_byte"] = peakPerByte;
    state.counters["limit_peak_per_file_byte"] = kDxfInsertsPeakPerByteLimit;
    state.counters["peak_ratio"] = peakPerByte / kDxfInsertsPeakPerByteLimit;
}

void BM_DxfInsertsDoublingBlocks(benchmark::State& state) { DxfInsertsRun(state, DxfInsertsDoubling()); }
BENCHMARK(BM_DxfInsertsDoublingBlocks)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_DxfInsertsFlat100k(benchmark::State& state) { DxfInsertsRun(state, DxfInsertsFlat()); }
BENCHMARK(BM_DxfInsertsFlat100k)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

std::string DxfInsertsLargeBlock(int inserts)
{
    std::string text;
    for (int i = 0; i < inserts; ++i) text += DxfInsertsOf("L");
    return DxfInsertsFile(DxfInsertsStripBlock("L", 3000), text);
}

void BM_DxfInsertsLargeBlock(benchmark::State& state)
{
    DxfInsertsRun(state, DxfInsertsLargeBlock(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_DxfInsertsLargeBlock)->Arg(1000)->Arg(10000)->Arg(100000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
} // namespace
