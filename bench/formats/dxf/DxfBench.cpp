// DXF files: 200k 3DFACEs (a grid, so that welding finds every shared corner) read by layer
// with weld beside a one-second budget, and a 1M-triangle polyface mesh written beside a
// two-second budget.
#include "bench/BenchTemp.h"
#include "GridScene.h"
#include "bench/BenchLimit.h"
#include "sdk/formats/dxf/ZVyxReaderDxf.h"
#include "sdk/formats/dxf/ZVyxWriterDxf.h"

#include <benchmark/benchmark.h>

#include <string>
#include <sys/stat.h>
#include <unistd.h>

using namespace vyxplugins_200602;

namespace
{
// 316 x 316 quads, each two 3DFACEs: 199,712 faces.
std::string MakeFaces()
{
    std::string s = "  0\nSECTION\n  2\nENTITIES\n";
    const int k = 316;
    char line[512];
    for (int y = 0; y < k; ++y)
        for (int x = 0; x < k; ++x)
        {
            // Corners run round the quad from (x, y). Neighbouring quads give a shared corner the
            // same whole-number coordinates, x + 1.0 here and x * 1.0 in the next, so it prints
            // identically and can be welded.
            const double p[4][2] = {{x * 1.0, y * 1.0}, {x + 1.0, y * 1.0}, {x + 1.0, y + 1.0}, {x * 1.0, y + 1.0}};
            const int tris[2][3] = {{0, 1, 2}, {0, 2, 3}};
            for (const auto& t : tris)
            {
                // A 3DFACE has four corners, so a triangle repeats its third as the fourth. For
                // the quad at (2, 3) the second triangle writes (2, 3), (3, 4), (2, 4) and (2, 4).
                const int c[4] = {t[0], t[1], t[2], t[2]};
                s += "  0\n3DFACE\n  8\nGrid\n";
                for (int i = 0; i < 4; ++i)
                {
                    // The corner number is the second digit of the group codes: corner 2 gets
                    // codes 12, 22 and 32 for x, y and z.
                    snprintf(line, sizeof line, " 1%d\n%.6f\n 2%d\n%.6f\n 3%d\n0.000000\n", i, p[c[i]][0], i, p[c[i]][1], i);
                    s += line;
                }
            }
        }
    return s + "  0\nENDSEC\n  0\nEOF\n";
}

void BM_DxfRead200kFacesWeldedBesideOneSecond(benchmark::State& state)
{
    const std::string path = benchtemp::Path("faces.dxf");
    gridbench::SpillFile(path, MakeFaces());
    const double bytes = gridbench::FileBytes(path);
    // The limit is a rate, the file's bytes over the one-second budget, so it follows the file's
    // real size.
    benchlimit::RunAgainstLimit(state, bytes, bytes / 1.0, [&] {
        ZVyxSdkManager* manager = ZVyxSdkManager::Create();
        ZVyxScene* scene = manager->CreateScene();
        {
            // The inner block ends the reader, which was given the manager, before the manager
            // itself is destroyed.
            ZVyxReaderDxf reader(manager);
            ZStreamOptionsDxf options;
            benchmark::DoNotOptimize(reader.FileOpen(path.c_str()) && reader.Read(scene, &options));
        }
        manager->Destroy();
    });
    unlink(path.c_str());
}
BENCHMARK(BM_DxfRead200kFacesWeldedBesideOneSecond)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DxfWriteMillionBesideTwoSeconds(benchmark::State& state)
{
    gridbench::WriteMillionBeside<ZVyxWriterDxf, ZStreamOptionsDxf>(state, "written.dxf", 2.0);
}
BENCHMARK(BM_DxfWriteMillionBesideTwoSeconds)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace
