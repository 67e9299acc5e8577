// ZgeClosestEuler skips building the flipped triple when every angle lies near its reference.
// Against the whole comparison (both triples built, the nearer taken, ties to the flipped one):
// the same bits and the same answer, near the skip's bounds and far from them.
#include "sdk/base/ZgeEuler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>

using namespace vyxplugins_200602_ZBaselib;

namespace
{
bool WholeComparison(double* out, const double* in, const double* prev, int p, int q, int r)
{
    double A[3], B[3];
    A[p] = ZgeClosestAngle(in[p], prev[p]);
    A[q] = ZgeClosestAngle(in[q], prev[q]);
    A[r] = ZgeClosestAngle(in[r], prev[r]);
    B[p] = ZgeClosestAngle(in[p] + 180.0, prev[p]);
    B[q] = ZgeClosestAngle(180.0 - in[q], prev[q]);
    B[r] = ZgeClosestAngle(in[r] + 180.0, prev[r]);
    double dA = 0.0, dB = 0.0;
    for (int i = 0; i < 3; ++i)
    {
        dA += (A[i] - prev[i]) * (A[i] - prev[i]);
        dB += (B[i] - prev[i]) * (B[i] - prev[i]);
    }
    const bool flipped = dB <= dA;
    std::memcpy(out, flipped ? B : A, 3 * sizeof(double));
    const double mid = ZgeNormalizeAngle(out[q]);
    if (std::fabs(mid - 90.0) <= 1e-6)
    {
        const double c = ((prev[p] - out[p]) + (prev[r] - out[r])) * 0.5;
        out[p] += c;
        out[r] += c;
    }
    else if (std::fabs(mid - 270.0) <= 1e-6)
    {
        const double c = ((prev[p] - out[p]) - (prev[r] - out[r])) * 0.5;
        out[p] += c;
        out[r] -= c;
    }
    return flipped;
}

void ExpectSame(const double* in, const double* prev, int p, int q, int r)
{
    double want[3], got[3];
    const bool wantFlipped = WholeComparison(want, in, prev, p, q, r);
    const bool gotFlipped = ZgeClosestEuler(got, in, prev, p, q, r);
    EXPECT_EQ(gotFlipped, wantFlipped) << in[0] << " " << in[1] << " " << in[2] << " / " << prev[0] << " " << prev[1]
                                       << " " << prev[2];
    EXPECT_EQ(std::memcmp(got, want, sizeof got), 0)
        << in[0] << " " << in[1] << " " << in[2] << " / " << prev[0] << " " << prev[1] << " " << prev[2];
}

const int kOrders[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 2, 0}, {1, 0, 2}, {2, 0, 1}, {2, 1, 0}};
} // namespace

TEST(ZgeClosestEuler, NearAnglesGiveTheWholeComparisonsBits)
{
    // Offsets from the reference at and around the skip's 45-degree bound, signed zeros, quarter
    // turns (gimbal lock), half turns, and magnitudes at and past its 1e6 bound.
    const double refs[] = {0.0, -0.0, 90.0, -90.0, 270.0, 179.0, -180.0, 360.0, 1e6, -1e6, 1e6 + 1, 3e9, 1e-300};
    const double offsets[] = {0.0, -0.0, 1e-9, -1e-9, 44.999999, 45.0, -45.0, 45.000001, -45.000001, 135.0, 180.0, -180.0, 200.0};
    for (const auto& o : kOrders)
        for (double a : refs)
            for (double b : refs)
                for (double da : offsets)
                    for (double db : offsets)
                    {
                        const double prev[3] = {a, b, -a};
                        const double in[3] = {a + da, b + db, -a - db};
                        ExpectSame(in, prev, o[0], o[1], o[2]);
                        if (::testing::Test::HasFailure()) return;
                    }
}

TEST(ZgeClosestEuler, RandomTriplesGiveTheWholeComparisonsBits)
{
    std::mt19937_64 random(180);
    std::uniform_real_distribution<double> wide(-720.0, 720.0), step(-60.0, 60.0);
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = HUGE_VAL;
    for (int n = 0; n < 300000; ++n)
    {
        double prev[3], in[3];
        for (int i = 0; i < 3; ++i)
        {
            prev[i] = wide(random);
            in[i] = n % 3 == 0 ? wide(random) : prev[i] + step(random);
        }
        if (n % 1000 == 1) in[random() % 3] = nan;
        if (n % 1000 == 2) prev[random() % 3] = -inf;
        if (n % 7 == 0) in[1] = (random() & 1) ? 90.0 : 270.0; // gimbal lock
        const auto& o = kOrders[random() % 6];
        ExpectSame(in, prev, o[0], o[1], o[2]);
        if (::testing::Test::HasFailure()) return;
    }
}
