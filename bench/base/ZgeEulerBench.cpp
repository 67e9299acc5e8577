// Euler -> matrix -> Euler round trips, 1M rotations per iteration, for every rotation order.
// "per_conv" is the time of one round trip.
#include "sdk/base/ZgeEuler.h"
#include "sdk/base/ZgeMatrix.h"

#include <benchmark/benchmark.h>

#include <vector>

using namespace vyxplugins_200602_ZBaselib;

namespace
{
constexpr int kRotations = 1000000;
constexpr int kTable = 4096;

const std::vector<double>& Angles()
{
    static const std::vector<double> table = []
    {
        std::vector<double> t(kTable * 3);
        unsigned s = 12345;
        for (double& v : t)
        {
            s = s * 1664525u + 1013904223u;
            v = (s >> 8) * (1.0 / 16777216.0) * 360.0 - 180.0;
        }
        return t;
    }();
    return table;
}

void SetCounter(benchmark::State& state)
{
    state.counters["per_conv"] = benchmark::Counter(
        kRotations, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
} // namespace

// The rotation-order object: index 0 takes the XYZ fast path, the others the general one.
static void BM_RotationOrderRoundTrip(benchmark::State& state)
{
    const ZgeRotationOrder order(static_cast<int>(state.range(0)));
    const double* a = Angles().data();
    double m[16], out[3];
    ZgeMatrixSetIdentity(m);
    for (auto _ : state)
    {
        for (int i = 0; i < kRotations; ++i)
        {
            order.EulerToMatrix(m, a + 3 * (i & (kTable - 1)));
            order.MatrixToEuler(out, m);
            benchmark::DoNotOptimize(out);
        }
    }
    SetCounter(state);
}
BENCHMARK(BM_RotationOrderRoundTrip)->DenseRange(0, 12, 2)->Unit(benchmark::kMillisecond);

// The general algorithm on index 0 (XYZ), to compare with the fast path above.
static void BM_GeneralPathXYZ(benchmark::State& state)
{
    const double* a = Angles().data();
    double m[16], out[3];
    ZgeMatrixSetIdentity(m);
    for (auto _ : state)
    {
        for (int i = 0; i < kRotations; ++i)
        {
            const double* in = a + 3 * (i & (kTable - 1));
            ZgeEulerOrderToMatrix(m, in[0], in[1], in[2], 0);
            ZgeMatrixToEulerOrder(out, m, 0);
            benchmark::DoNotOptimize(out);
        }
    }
    SetCounter(state);
}
BENCHMARK(BM_GeneralPathXYZ)->Unit(benchmark::kMillisecond);

// The repeated-axis orders, reached through the plain functions only.
static void BM_RepeatedAxisRoundTrip(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const double* a = Angles().data();
    double m[16], out[3];
    ZgeMatrixSetIdentity(m);
    for (auto _ : state)
    {
        for (int i = 0; i < kRotations; ++i)
        {
            ZgeEulerOrderToMatrix(m, a + 3 * (i & (kTable - 1)), n);
            ZgeMatrixToEulerOrder(out, m, n);
            benchmark::DoNotOptimize(out);
        }
    }
    SetCounter(state);
}
BENCHMARK(BM_RepeatedAxisRoundTrip)->DenseRange(1, 11, 2)->Unit(benchmark::kMillisecond);
