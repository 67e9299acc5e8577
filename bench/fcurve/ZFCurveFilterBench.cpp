// Curve filters on long curves: resampling an hour, key reduction of dense samples, and the
// constant-key reducer across sizes (linear in the key count).
#include "bench/fcurve/FCurveBenchTime.h"
#include "sdk/fcurve/ZFCurveFilter.h"
#include "sdk/fcurve/ZFCurveFilterKeyReducer.h"
#include "sdk/fcurve/ZFCurveFilterResample.h"

#include <benchmark/benchmark.h>

#include <cmath>

using namespace vyxplugins_200602_ZFCurve;
using vyxplugins_200602_ZBaselib::ZTime;

namespace
{
using fcurvebench::kFrame;
constexpr int64_t kSecond = 46186158000;

struct CurveHolder
{
    ZFCurve* curve = ZFCurve::Create();
    ~CurveHolder() { ZFCurve::Destroy(curve); }
};

// n keys step apart, values from f.
template <class F>
void Fill(ZFCurve& c, int n, int64_t step, F f, int interpolation = KFCURVE_INTERPOLATION_CUBIC)
{
    c.KeyClear();
    c.ResizeKeyBuffer(n);
    c.KeyModifyBegin();
    for (int i = 0; i < n; ++i)
        c.KeySet(i, ZTime(i * step), static_cast<float>(f(i)), interpolation);
    c.KeyModifyEnd();
}
} // namespace

// One key per second over an hour, resampled at 30 frames per second: 108001 keys.
static void BM_ResampleOneHour(benchmark::State& state)
{
    CurveHolder source, work;
    Fill(*source.curve, 3601, kSecond, [](int i) { return std::sin(i * 0.1) * 10.0; });
    for (auto _ : state)
    {
        state.PauseTiming();
        work.curve->CopyFrom(*source.curve, true);
        state.ResumeTiming();
        ZFCurveFilterResample f;
        f.SetPeriod(ZTime(kFrame));
        f.Apply(*work.curve);
        benchmark::DoNotOptimize(work.curve->KeyGetCount());
    }
    state.counters["keys"] = work.curve->KeyGetCount();
}
BENCHMARK(BM_ResampleOneHour)->Unit(benchmark::kMillisecond);

// 100k dense samples of a smooth motion with a little noise, precision 0.05.
static void BM_KeyReduceDense(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    CurveHolder source, work;
    Fill(
        *source.curve, n, kFrame,
        [](int i)
        {
            double noise = ((i * 7919) % 101) * 0.0002;
            return std::sin(i * 0.01) * 20.0 + std::sin(i * 0.037) * 5.0 + noise;
        },
        KFCURVE_INTERPOLATION_LINEAR);
    for (auto _ : state)
    {
        state.PauseTiming();
        work.curve->CopyFrom(*source.curve, true);
        state.ResumeTiming();
        ZFCurveFilterKeyReducer f;
        f.SetPrecision(0.05);
        f.Apply(*work.curve);
        benchmark::DoNotOptimize(work.curve->KeyGetCount());
    }
    state.counters["keys"] = work.curve->KeyGetCount();
}
BENCHMARK(BM_KeyReduceDense)->Arg(100000)->Unit(benchmark::kMillisecond);

// Runs of 8 equal values separated by steps: every run is a separate removal.
static void BM_ConstantKeyReduce(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    CurveHolder source, work;
    Fill(
        *source.curve, n, kFrame, [](int i) { return (i / 8) % 3; }, KFCURVE_INTERPOLATION_LINEAR);
    for (auto _ : state)
    {
        state.PauseTiming();
        work.curve->CopyFrom(*source.curve, true);
        state.ResumeTiming();
        ZFCurveFilterConstantKeyReducer f;
        f.Apply(*work.curve);
        benchmark::DoNotOptimize(work.curve->KeyGetCount());
    }
    state.counters["keys"] = work.curve->KeyGetCount();
    state.SetComplexityN(n);
}
BENCHMARK(BM_ConstantKeyReduce)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);
