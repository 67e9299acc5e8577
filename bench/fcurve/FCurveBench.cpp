// Evaluation with the last-key hint and fast appends.
#include "bench/BenchLimit.h"
#include "bench/fcurve/FCurveBenchTime.h"
#include "sdk/fcurve/ZFCurve.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <cstdlib>

#include <vector>

using namespace vyxplugins_200602_ZFCurve;
using vyxplugins_200602_ZBaselib::ZTime;

namespace
{
using fcurvebench::kFrame;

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

// The same access pattern at every size, so that only the key count differs: 1M evaluations a
// third of a key apart (a curve shorter than that is walked again from its start, hint reset).
// BM_EvaluateSequential instead spreads 1M evaluations over the whole curve, which is a thousand
// per segment at 1k keys but one per segment at 1M keys.
static void BM_EvaluateThreePerKey(benchmark::State& state)
{
    const int keys = static_cast<int>(state.range(0));
    ZFCurve c;
    BuildCurve(c, keys);
    const int evaluations = 1000000;
    const int64_t step = kFrame / 3;
    const int64_t last = static_cast<int64_t>(keys - 1) * kFrame;
    for (auto _ : state)
    {
        int hint = 0;
        int64_t t = 0;
        double sum = 0;
        for (int i = 0; i < evaluations; ++i)
        {
            sum += c.Evaluate(ZTime(t), &hint);
            t += step;
            if (t > last)
            {
                t = 0;
                hint = 0;
            }
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * evaluations);
    state.counters["ns_per_eval"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * evaluations,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_EvaluateThreePerKey)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();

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

// As a transform chain asks: 450 curves (50 nodes x 9), each evaluated once per frame with its
// own hint over 10,000 frames; keys every range(0) frames, cubic auto (range(1) == 0) or linear.
static void BM_EvaluateCurvesFrameByFrame(benchmark::State& state)
{
    const int curves = 450, frames = 10000, every = static_cast<int>(state.range(0));
    const bool linear = state.range(1) == 1;
    std::vector<ZFCurve*> c(curves);
    for (int k = 0; k < curves; ++k)
    {
        c[static_cast<size_t>(k)] = ZFCurve::Create();
        ZFCurve* curve = c[static_cast<size_t>(k)];
        for (int f = 0; f <= frames; f += every)
            curve->KeySet(curve->KeyGetCount(), ZTime(f * kFrame), static_cast<float>((f / every + k) % 11),
                          linear ? KFCURVE_INTERPOLATION_LINEAR : KFCURVE_INTERPOLATION_CUBIC);
    }
    std::vector<int> hints(curves);
    double sum = 0.0;
    for (auto _ : state)
    {
        for (int& h : hints)
            h = 0;
        for (int f = 0; f < frames; ++f)
            for (int k = 0; k < curves; ++k)
                sum += c[static_cast<size_t>(k)]->Evaluate(ZTime(f * kFrame), &hints[static_cast<size_t>(k)]);
    }
    benchmark::DoNotOptimize(sum);
    state.counters["ns_per_eval"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * curves * frames,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    for (ZFCurve* k : c)
        ZFCurve::Destroy(k);
}
BENCHMARK(BM_EvaluateCurvesFrameByFrame)
    ->Args({100, 0})
    ->Args({100, 1})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Unit(benchmark::kMillisecond);

namespace
{
// The limit for appends: the same 40-byte records written into memory allocated beforehand.
double PlainRecordRate(int count)
{
    std::vector<ZFCurveKey> keys(static_cast<size_t>(count));
    return benchlimit::BestRate(
        [&]
        {
            for (int i = 0; i < count; ++i)
            {
                ZFCurveKey& k = keys[static_cast<size_t>(i)];
                k.Init();
                k.Set(ZTime(i * kFrame), static_cast<float>(i));
            }
            benchmark::DoNotOptimize(keys.data());
        },
        static_cast<double>(count) * sizeof(ZFCurveKey));
}
} // namespace

// 1M keys appended one by one to a new curve.
static void BM_KeyAppendFast(benchmark::State& state)
{
    const int n = 1000000;
    benchlimit::RunAgainstLimit(state, static_cast<double>(n) * sizeof(ZFCurveKey), PlainRecordRate(n),
                                [&]
                                {
                                    ZFCurve c;
                                    for (int i = 0; i < n; ++i)
                                        c.KeyAppendFast(ZTime(i * kFrame), static_cast<float>(i));
                                    benchmark::DoNotOptimize(c.KeyGetCount());
                                });
}
BENCHMARK(BM_KeyAppendFast)->Unit(benchmark::kMillisecond);

// As a motion file is read: 100 curves, one key each per frame for 10k frames.
static void BM_KeyAppendFastInterleaved(benchmark::State& state)
{
    const int curves = 100, frames = 10000;
    benchlimit::RunAgainstLimit(state, static_cast<double>(curves) * frames * sizeof(ZFCurveKey),
                                PlainRecordRate(curves * frames),
                                [&]
                                {
                                    std::vector<ZFCurve*> c(curves);
                                    for (ZFCurve*& k : c)
                                        k = ZFCurve::Create();
                                    for (int f = 0; f < frames; ++f)
                                        for (ZFCurve* k : c)
                                            k->KeyAppendFast(ZTime(f * kFrame), static_cast<float>(f));
                                    for (ZFCurve* k : c)
                                        ZFCurve::Destroy(k);
                                });
}
BENCHMARK(BM_KeyAppendFastInterleaved)->Unit(benchmark::kMillisecond);

// 1M keys appended in runs of 1000 through the array form.
static void BM_KeyAppendFastRuns(benchmark::State& state)
{
    const int n = 1000000, run = 1000;
    std::vector<ZTime> times(static_cast<size_t>(n));
    std::vector<float> values(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
    {
        times[static_cast<size_t>(i)] = ZTime(i * kFrame);
        values[static_cast<size_t>(i)] = static_cast<float>(i);
    }
    benchlimit::RunAgainstLimit(state, static_cast<double>(n) * sizeof(ZFCurveKey), PlainRecordRate(n),
                                [&]
                                {
                                    ZFCurve c;
                                    for (int i = 0; i < n; i += run)
                                        c.KeyAppendFast(times.data() + i, values.data() + i, run);
                                    benchmark::DoNotOptimize(c.KeyGetCount());
                                });
}
BENCHMARK(BM_KeyAppendFastRuns)->Unit(benchmark::kMillisecond);

// Heap bytes of count allocations of blocks blocks of 25 keys each, per allocation: what a key
// costs at least while keys never move as a curve grows (ZFCurveKeysTest's
// KeyPointersStayValidAcrossAppends), since each block of 25 is laid where its keys stay.
static double KeyBlockFloorBytes(int blocks, int count)
{
    std::vector<void*> held(static_cast<size_t>(blocks) * static_cast<size_t>(count));
    const size_t before = mallinfo2().uordblks;
    for (void*& block : held)
    {
        block = std::malloc(ZFCurve::KEY_BLOCK_COUNT * sizeof(ZFCurveKey));
        benchmark::DoNotOptimize(block);
    }
    const double bytes = static_cast<double>(mallinfo2().uordblks - before) / count;
    for (void* block : held)
        std::free(block);
    return bytes;
}

// Heap bytes per curve of 10,000 curves of n keys appended one by one, evaluated once inside a
// cubic segment or not, beside the limit: the keys' own bytes laid in blocks of 25 (the floor
// above, measured in the same run) and 256 bytes for the rest of a curve. The keys' bytes alone
// (n * 40) were the limit before; a short curve cannot reach it without keys that move.
static void BM_CurveBytes(benchmark::State& state)
{
    const int keys = static_cast<int>(state.range(0)), curves = 10000;
    const bool evaluated = state.range(1) != 0;
    double bytes = 0.0, floor = 0.0;
    for (auto _ : state)
    {
        std::vector<ZFCurve*> c(curves);
        const size_t before = mallinfo2().uordblks;
        for (ZFCurve*& k : c)
        {
            k = ZFCurve::Create();
            for (int i = 0; i < keys; ++i)
                k->KeyAppendFast(ZTime(i * kFrame), static_cast<float>(i % 7));
            if (evaluated) benchmark::DoNotOptimize(k->Evaluate(ZTime(kFrame / 2)));
        }
        bytes = static_cast<double>(mallinfo2().uordblks - before) / curves;
        for (ZFCurve* k : c)
            ZFCurve::Destroy(k);
        floor = KeyBlockFloorBytes((keys + ZFCurve::KEY_BLOCK_COUNT - 1) / ZFCurve::KEY_BLOCK_COUNT, curves);
    }
    const double limit = floor + 256.0;
    state.counters["B_per_curve"] = bytes;
    state.counters["keys_B"] = static_cast<double>(keys) * sizeof(ZFCurveKey);
    state.counters["floor_B_per_curve"] = floor;
    state.counters["limit_B_per_curve"] = limit;
    state.counters["bytes/limit"] = bytes / limit;
}
BENCHMARK(BM_CurveBytes)
    ->Args({0, 0})
    ->Args({3, 0})
    ->Args({3, 1})
    ->Args({100, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
