// Global evaluation of a deep animated chain frame by frame, as the exporters ask for it.
#include "sdk/scene/ZVyxNode.h"
#include "sdk/scene/ZVyxSdkManager.h"

#include "bench/BenchLimit.h"

#include <benchmark/benchmark.h>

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

// The chain's curves alone, each evaluated once per frame with its own hint, as the nodes ask for
// them: the floor under the chain's time, in seconds (best of a few runs).
double CurvesAloneSeconds(ZVyxNode* leaf, int frames, double& sum)
{
    ZFCurve* curves[9 * 64];
    int count = 0;
    for (ZVyxNode* n = leaf; n && count + 9 <= 9 * 64; n = n->GetParent())
    {
        TransformCurves(n, curves + count);
        count += 9;
    }
    int hints[9 * 64] = {};
    double best = 0.0;
    for (int run = 0; run < 3; ++run)
    {
        const benchlimit::Clock::time_point start = benchlimit::Clock::now();
        for (int f = 0; f < frames; ++f)
        {
            const ZTime t = Frame(f);
            for (int c = 0; c < count; ++c) sum += curves[c]->Evaluate(t, &hints[c]);
        }
        const double seconds = benchlimit::SecondsSince(start);
        if (run == 0 || seconds < best) best = seconds;
    }
    return best;
}

// 50-deep chain over 10,000 frames, cubic keys with automatic tangents (argument 0) or linear keys
// (argument 1). Reports the real time of the whole chain over all frames beside the target and
// beside its curves evaluated alone in the same run, and the curve evaluations per curve and
// frame, which must read 1.
void BM_GlobalChainEvaluation(benchmark::State& state)
{
    const int depth = 50, frames = 10000;
    const double targetSeconds = 0.1;
    ZVyxSdkManager* manager = ZVyxSdkManager::Create();
    ZVyxNode* leaf = BuildChain(manager, depth, frames, state.range(0) == 1);
    int64_t before = 0;
    for (ZVyxNode* n = leaf; n; n = n->GetParent()) before += n->GetTransformCurveEvaluationCount();
    double sum = 0.0;
    const benchlimit::Clock::time_point start = benchlimit::Clock::now();
    for (auto _ : state)
    {
        for (ZVyxNode* n = leaf; n; n = n->GetParent()) n->SetCurrentTakeNode(0);
        for (int f = 0; f < frames; ++f)
        {
            const ZTime t = Frame(f);
            sum += leaf->GetGlobalFromCurrentTake(t).GetConstData()[12];
            // Exporters also ask every node of the chain at the same time: answered from the caches.
            for (ZVyxNode* n = leaf; n; n = n->GetParent()) sum += n->GetGlobalFromCurrentTake(t).GetConstData()[13];
        }
    }
    const double chainSeconds = benchlimit::SecondsSince(start) / static_cast<double>(state.iterations());
    int64_t after = 0;
    for (ZVyxNode* n = leaf; n; n = n->GetParent()) after += n->GetTransformCurveEvaluationCount();
    const double curvesSeconds = CurvesAloneSeconds(leaf, frames, sum);
    benchmark::DoNotOptimize(sum);
    state.counters["chain_ms"] = chainSeconds * 1e3;
    state.counters["target_ms"] = targetSeconds * 1e3;
    state.counters["chain/target"] = chainSeconds / targetSeconds;
    state.counters["curves_alone_ms"] = curvesSeconds * 1e3;
    state.counters["chain/curves"] = curvesSeconds > 0.0 ? chainSeconds / curvesSeconds : 0.0;
    state.counters["curve evaluations per curve and frame"] =
        static_cast<double>(after - before) / (9.0 * depth * frames * static_cast<double>(state.iterations()));
    manager->Destroy();
}
BENCHMARK(BM_GlobalChainEvaluation)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
} // namespace
