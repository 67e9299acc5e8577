// The stand-in host's scene files and world transforms, against their limits: a 10,000-node
// .orvscene read and dumped in 0.3 s, and world transforms of 10,000 nodes at 100 times in 0.2 s
// (rates in nodes per second; ratio above 1 is inside the limit).
#include "bench/BenchLimit.h"
#include "host/OrvScene.h"

#include <string>

namespace
{
using namespace orvhost;

// Chains of ten nodes under the root, each with a controller and an object.
void BuildScene(Interface& host, int count)
{
    INode* parent = host.GetRootNode();
    for (int i = 0; i < count; ++i) {
        if (i % 10 == 0) parent = host.GetRootNode();
        INode* n = parent->AddChild(std::make_unique<INode>("Node" + std::to_string(i)));
        auto c = std::make_unique<Control>();
        c->position = Point3(float(i % 7), 1.5f, -0.25f * float(i % 3));
        c->rotation = EulerToQuat(Point3(0.01f * float(i % 50), 0.2f, 0.3f));
        c->scale = Point3(1, 1.0f + 0.001f * float(i % 11), 1);
        n->SetTMController(std::move(c));
        n->SetObjectRef(std::make_unique<HostObject>(0x10, Class_ID{9, 0}));
        parent = n;
    }
}

void BM_OrvSceneLoadAndDump(benchmark::State& state)
{
    Interface built;
    BuildScene(built, int(state.range(0)));
    const std::string text = WriteOrvScene(&built);
    benchlimit::RunAgainstLimit(state, double(state.range(0)), 10000.0 / 0.3, [&] {
        Interface host;
        std::string error;
        if (!ReadOrvScene(&host, text, error)) state.SkipWithError(error.c_str());
        benchmark::DoNotOptimize(WriteOrvScene(&host));
    });
}
BENCHMARK(BM_OrvSceneLoadAndDump)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_WorldTransforms(benchmark::State& state)
{
    Interface host;
    BuildScene(host, int(state.range(0)));
    constexpr int kTimes = 100;
    benchlimit::RunAgainstLimit(state, double(state.range(0)) * kTimes, 10000.0 * kTimes / 0.2, [&] {
        float sum = 0;
        for (int t = 0; t < kTimes; ++t)
            ForEachWorldTM(host.GetRootNode(), t * 160, [&](INode*, const Matrix3& m) { sum += m.m[3][0]; });
        benchmark::DoNotOptimize(sum);
    });
}
BENCHMARK(BM_WorldTransforms)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace
