// Evaluation with the last-key hint and fast appends.
#include "sdk/fcurve/ZFCurve.h"

#include <benchmark/benchmark.h>

#include <vector>

using namespace vyxplugins_200602_ZFCurve;
using vyxplugins_200602_ZBaselib::ZTime;

namespace
{
constexpr int64_t kFrame = 1539538600; // 1/30 s

// A cubic curve of n auto keys one frame apart with varied values.
void BuildCurve(ZFCurve& c, int n)
{
    c.KeyBulkBegin(n);
    for (int i = 0; i < n; ++i)
    {
        ZFCurveKey* k = c.KeyGetPtr(i);
        k->Init();
        k->Set(ZTime(i * kFrame), static_cast<float>((i * 7919) % 101) * 0.1f);
    }
    c.KeyBulkEnd(n);
}
} // namespace

// 1M increasing times across the whole curve, evaluated with a caller-kept hint.
static void BM_EvaluateSequential(benchmark::State& state)
{
    const int keys = static_cast<int>(state.range(0));
    ZFCurve c;
    BuildCurve(c, keys);
    const int evaluations = 1000000;
    const int64_t span = static_cast<int64_t>(keys - 1) * kFrame;
    const int64_t step = span / evaluations;
    for (auto _ : state)
    {
        int hint = 0;
        double sum = 0;
        for (int i = 0; i < evaluations; ++i)
            sum += c.Evaluate(ZTime(i * step), &hint);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * evaluations);
    state.counters["ns_per_eval"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * evaluations,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_EvaluateSequential)->Arg(1000)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// The limit for hinted evaluation, in the same run: the same walk over a plain array of segment
// start times and precomputed Bezier points, with no key records, tangent rules or extrapolation.
static void BM_EvaluatePlainCubicLimit(benchmark::State& state)
{
    const int keys = static_cast<int>(state.range(0));
    struct Segment
    {
        int64_t mStart;
        double mInverseLength;
        float mP[4];
    };
    std::vector<Segment> segments(static_cast<size_t>(keys));
    for (int i = 0; i < keys; ++i)
    {
        float v = static_cast<float>((i * 7919) % 101) * 0.1f;
        segments[static_cast<size_t>(i)] = Segment{i * kFrame, 1.0 / kFrame, {v, v + 0.1f, v - 0.1f, v + 0.2f}};
    }
    const int evaluations = 1000000;
    const int64_t span = static_cast<int64_t>(keys - 1) * kFrame;
    const int64_t step = span / evaluations;
    for (auto _ : state)
    {
        size_t hint = 0;
        double sum = 0;
        for (int i = 0; i < evaluations; ++i)
        {
            const int64_t t = i * step;
            while (hint + 2 < segments.size() && segments[hint + 1].mStart <= t)
                ++hint;
            const Segment& s = segments[hint];
            float u = static_cast<float>((t - s.mStart) * s.mInverseLength);
            float a = s.mP[0] + (s.mP[1] - s.mP[0]) * u, b = s.mP[1] + (s.mP[2] - s.mP[1]) * u;
            float c = s.mP[2] + (s.mP[3] - s.mP[2]) * u;
            float d = a + (b - a) * u, e = b + (c - b) * u;
            sum += d + (e - d) * u;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * evaluations);
    state.counters["ns_per_eval"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * evaluations,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_EvaluatePlainCubicLimit)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMillisecond);

static void BM_KeyAppendFast(benchmark::State& state)
{
    for (auto _ : state)
    {
        ZFCurve c;
        for (int i = 0; i < 1000000; ++i)
            c.KeyAppendFast(ZTime(i * kFrame), static_cast<float>(i));
        benchmark::DoNotOptimize(c.KeyGetCount());
    }
}
BENCHMARK(BM_KeyAppendFast)->Unit(benchmark::kMillisecond);
