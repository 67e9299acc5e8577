// Global evaluation of a deep animated chain frame by frame, as the exporters ask for it.
#include "sdk/base/ZgeEuler.h"
#include "sdk/scene/ZVyxNode.h"
#include "sdk/scene/ZVyxSdkManager.h"

#include "bench/BenchLimit.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>

using namespace vyxplugins_200602;
using namespace vyxplugins_200602_ZBaselib;
using namespace vyxplugins_200602_ZFCurve;

namespace
{
ZTime Frame(int f)
{
    ZTime t;
    t.SetSeconds(f / 30.0);
    return t;
}

void Key(ZFCurve* curve, int frame, float value, bool linear)
{
    ZFCurveKey key;
    if (linear)
        key.Set(Frame(frame), value, KFCURVE_INTERPOLATION_LINEAR);
    else
        key.Set(Frame(frame), value);
    curve->KeyAdd(Frame(frame), key);
}

// The T, R and S curves of a node's current take.
void TransformCurves(ZVyxNode* node, ZFCurve** curves)
{
    ZVyxTakeNode* take = node->GetCurrentTakeNode();
    ZFCurve* const own[9] = {take->GetLclTranslationX(), take->GetLclTranslationY(), take->GetLclTranslationZ(),
                             take->GetLclRotationX(),    take->GetLclRotationY(),    take->GetLclRotationZ(),
                             take->GetLclScalingX(),     take->GetLclScalingY(),     take->GetLclScalingZ()};
    for (int c = 0; c < 9; ++c) curves[c] = own[c];
}

// A chain of animated nodes, every T, R and S curve keyed every 100 frames.
ZVyxNode* BuildChain(ZVyxSdkManager* manager, int depth, int frames, bool linear)
{
    ZVyxNode* parent = nullptr;
    for (int i = 0; i < depth; ++i)
    {
        ZVyxNode* node = manager->CreateNode(("chain" + std::to_string(i)).c_str());
        node->SetRotationPivot(0, ZgeTVector(0.1, 0.2, 0.0, 1.0));
        ZFCurve* curves[9];
        TransformCurves(node, curves);
        for (int c = 0; c < 9; ++c)
            for (int f = 0; f <= frames; f += 100)
                Key(curves[c], f, c >= 6 ? 1.0f + 0.001f * ((f / 100 + c) % 7) : static_cast<float>((f / 100 + c) % 11),
                    linear);
        if (parent) parent->AddChild(node);
        parent = node;
    }
    return parent;
}

// The chain's curves, as the nodes ask for them.
int ChainCurves(ZVyxNode* leaf, ZFCurve** curves, int room)
{
    int count = 0;
    for (ZVyxNode* n = leaf; n && count + 9 <= room; n = n->GetParent())
    {
        TransformCurves(n, curves + count);
        count += 9;
    }
    return count;
}

// One pass of the chain over all frames, in seconds: the leaf's global transform at each frame,
// then every node's, as exporters ask for them (answered from the caches).
// The passes start on a cache line of their own (and are not inlined into the benchmark), so
// that code moving elsewhere in the binary does not move their loops across line boundaries:
// the ratios compare the work, not where the loops happened to be placed.
[[gnu::noinline, gnu::aligned(64)]] double ChainPassSeconds(ZVyxNode* leaf, int frames, double& sum)
{
    const benchlimit::Clock::time_point start = benchlimit::Clock::now();
    for (ZVyxNode* n = leaf; n; n = n->GetParent()) n->SetCurrentTakeNode(0);
    for (int f = 0; f < frames; ++f)
    {
        const ZTime t = Frame(f);
        sum += leaf->GetGlobalFromCurrentTake(t).GetConstData()[12];
        for (ZVyxNode* n = leaf; n; n = n->GetParent()) sum += n->GetGlobalFromCurrentTake(t).GetConstData()[13];
    }
    return benchlimit::SecondsSince(start);
}

// One pass of the chain's curves alone over all frames, each evaluated once per frame with its
// own hint kept from pass to pass, as the nodes keep theirs: the floor under the chain's time.
// withEuler: also the sine and cosine of each rotation value, as every node's rotation matrix
// takes them (curves 3 to 5 of each node's nine), which no node evaluation can do without.
template <bool withEuler>
[[gnu::noinline, gnu::aligned(64)]] double CurvesPassSeconds(ZFCurve* const* curves, int* hints, int count, int frames,
                                                            double& sum)
{
    const benchlimit::Clock::time_point start = benchlimit::Clock::now();
    for (int f = 0; f < frames; ++f)
    {
        const ZTime t = Frame(f);
        for (int node = 0; node + 9 <= count; node += 9)
            for (int c = node; c < node + 9; ++c)
            {
                const double value = curves[c]->Evaluate(t, &hints[c]);
                sum += value;
                if (withEuler && c >= node + 3 && c < node + 6)
                    sum += std::sin(value * kZgeDegToRad) + std::cos(value * kZgeDegToRad);
            }
    }
    return benchlimit::SecondsSince(start);
}

// 50-deep chain over 10,000 frames, cubic keys with automatic tangents (argument 0) or linear keys
// (argument 1). Each iteration runs a pass of the chain, a pass of its curves alone and a pass of
// its curves with the sines and cosines of the rotations, so that all are timed alike under the
// same machine state; the benchmark's time is the chain's. The counters give the best pass of
// each beside the target and each other ("floor": what the chain's ratio to its curves would be
// if the nodes added nothing but their rotations' sines and cosines), and the curve evaluations
// per curve and frame, which must read 1.
void BM_GlobalChainEvaluation(benchmark::State& state)
{
    const int depth = 50, frames = 10000;
    const double targetSeconds = 0.1;
    ZVyxSdkManager* manager = ZVyxSdkManager::Create();
    ZVyxNode* leaf = BuildChain(manager, depth, frames, state.range(0) == 1);
    ZFCurve* curves[9 * 64];
    int hints[9 * 64] = {};
    const int count = ChainCurves(leaf, curves, 9 * 64);
    int64_t before = 0;
    for (ZVyxNode* n = leaf; n; n = n->GetParent()) before += n->GetTransformCurveEvaluationCount();
    double sum = 0.0, chainSeconds = 0.0, curvesSeconds = 0.0, eulerSeconds = 0.0;
    int64_t passes = 0;
    for (auto _ : state)
    {
        const double chain = ChainPassSeconds(leaf, frames, sum);
        const double alone = CurvesPassSeconds<false>(curves, hints, count, frames, sum);
        const double euler = CurvesPassSeconds<true>(curves, hints, count, frames, sum);
        state.SetIterationTime(chain);
        if (passes == 0 || chain < chainSeconds) chainSeconds = chain;
        if (passes == 0 || alone < curvesSeconds) curvesSeconds = alone;
        if (passes == 0 || euler < eulerSeconds) eulerSeconds = euler;
        ++passes;
    }
    int64_t after = 0;
    for (ZVyxNode* n = leaf; n; n = n->GetParent()) after += n->GetTransformCurveEvaluationCount();
    benchmark::DoNotOptimize(sum);
    state.counters["chain_ms"] = chainSeconds * 1e3;
    state.counters["target_ms"] = targetSeconds * 1e3;
    state.counters["chain/target"] = chainSeconds / targetSeconds;
    state.counters["curves_alone_ms"] = curvesSeconds * 1e3;
    state.counters["chain/curves"] = curvesSeconds > 0.0 ? chainSeconds / curvesSeconds : 0.0;
    state.counters["curves_and_euler_ms"] = eulerSeconds * 1e3;
    state.counters["floor"] = curvesSeconds > 0.0 ? eulerSeconds / curvesSeconds : 0.0;
    state.counters["curve evaluations per curve and frame"] =
        static_cast<double>(after - before) / (9.0 * depth * frames * static_cast<double>(passes));
    manager->Destroy();
}
BENCHMARK(BM_GlobalChainEvaluation)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond);
} // namespace
