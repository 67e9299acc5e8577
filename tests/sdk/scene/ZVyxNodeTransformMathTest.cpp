// The composition of a node's global transform keeps the bits of the plain formula (every 3x3
// product written as its full sums, one entry at a time) over random and edge inputs, in 256-bit
// registers where the processor has them and in 128-bit ones.
#include "sdk/base/ZgeEuler.h"
#include "sdk/scene/ZVyxNodeTransform.h"
#include "sdk/scene/ZVyxNodeTransformMath.h"

#include "tests/support/RegisterWidths.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>

using namespace vyxplugins_200602;
using namespace vyxplugins_200602::vyxtransform;
using namespace vyxplugins_200602_ZBaselib;
using vyxtest::ForEachRegisterWidth;

namespace
{
// The composition as it was written before it worked on pairs of lanes.
void Store33(double* out, const double* p)
{
    out[0] = p[0], out[1] = p[1], out[2] = p[2], out[3] = 0.0;
    out[4] = p[3], out[5] = p[4], out[6] = p[5], out[7] = 0.0;
    out[8] = p[6], out[9] = p[7], out[10] = p[8], out[11] = 0.0;
    out[12] = 0.0, out[13] = 0.0, out[14] = 0.0, out[15] = 1.0;
}

void Load33(double* p, const double* m)
{
    p[0] = m[0], p[1] = m[1], p[2] = m[2];
    p[3] = m[4], p[4] = m[5], p[5] = m[6];
    p[6] = m[8], p[7] = m[9], p[8] = m[10];
}

void Diagonal33(double* p, double x, double y, double z)
{
    p[0] = x, p[1] = 0.0, p[2] = 0.0;
    p[3] = 0.0, p[4] = y, p[5] = 0.0;
    p[6] = 0.0, p[7] = 0.0, p[8] = z;
}

void PlainProduct(double* o, const double* a, const double* b, bool transposeB)
{
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
        {
            const double* col = transposeB ? b + 3 * j : b + j;
            const int step = transposeB ? 1 : 3;
            o[3 * i + j] = a[3 * i] * col[0] + a[3 * i + 1] * col[step] + a[3 * i + 2] * col[2 * step];
        }
}

void PlainPivotShift(const ZVyxEvaluationState& state, const double* rm, const double* s, double* d)
{
    const uint8_t f = state.mPivotFlags;
    d[0] = d[1] = d[2] = 0.0;
    if (f & ZVyxEvaluationState::kScalingPivot)
        for (int i = 0; i < 3; ++i) d[i] = (1.0 - s[i]) * state.mScalingPivot[i];
    if (f & ZVyxEvaluationState::kScalingOffset)
        for (int i = 0; i < 3; ++i) d[i] += state.mScalingOffset[i];
    const bool rotate = (f & (ZVyxEvaluationState::kRotationPivot | ZVyxEvaluationState::kScalingOffset |
                              ZVyxEvaluationState::kScalingPivot)) != 0;
    if (f & ZVyxEvaluationState::kRotationPivot)
        for (int i = 0; i < 3; ++i) d[i] -= state.mRotationPivot[i];
    if (rotate)
    {
        const double x = d[0], y = d[1], z = d[2];
        d[0] = x * rm[0] + y * rm[4] + z * rm[8];
        d[1] = x * rm[1] + y * rm[5] + z * rm[9];
        d[2] = x * rm[2] + y * rm[6] + z * rm[10];
    }
    if (f & ZVyxEvaluationState::kRotationPivot)
        for (int i = 0; i < 3; ++i) d[i] += state.mRotationPivot[i];
    if (f & ZVyxEvaluationState::kRotationOffset)
        for (int i = 0; i < 3; ++i) d[i] += state.mRotationOffset[i];
}

void PlainComposeGlobal(const ZVyxEvaluationState& state, const ZgeTVector& t, const ZgeTVector& r,
                        const ZgeTVector& s, const ParentGlobal& parent, ZgeTVector& gt, double* gr, double* gs,
                        double* g)
{
    double rm[16];
    const double angles[4] = {r[0], r[1], r[2], 0.0};
    ComposeRotation(state, angles, rm, UsesRotationOrder(state));
    const double scaling[3] = {s[0], s[1], s[2]};
    double d[3];
    PlainPivotShift(state, rm, scaling, d);
    const double p[3] = {t[0] + d[0], t[1] + d[1], t[2] + d[2]};
    double r33[9], s33[9], g33[9];
    Load33(r33, rm);
    if (!parent.mG)
    {
        gt = ZgeTVector(p[0], p[1], p[2], 1.0);
        Store33(gr, r33);
        Diagonal33(s33, scaling[0], scaling[1], scaling[2]);
    }
    else
    {
        double pr[9], ps[9], gr33[9];
        Load33(pr, parent.mR);
        Load33(ps, parent.mS);
        PlainProduct(gr33, r33, pr, false);
        Store33(gr, gr33);
        if (state.mInheritType == eINHERIT_RrSs)
            Diagonal33(s33, ps[0] * scaling[0], ps[4] * scaling[1], ps[8] * scaling[2]);
        else
        {
            double inner[9], product[9];
            if (state.mInheritType == eINHERIT_Rrs)
            {
                const ZgeTVector& ls = parent.mLocalScaling;
                double dm[9];
                Diagonal33(dm, ls[0] != 0.0 ? 1.0 / ls[0] : 0.0, ls[1] != 0.0 ? 1.0 / ls[1] : 0.0,
                           ls[2] != 0.0 ? 1.0 / ls[2] : 0.0);
                PlainProduct(product, dm, ps, false);
                PlainProduct(inner, product, r33, true);
            }
            else
                PlainProduct(inner, ps, r33, true);
            PlainProduct(product, r33, inner, false);
            double sm[9];
            Diagonal33(sm, scaling[0], scaling[1], scaling[2]);
            PlainProduct(s33, sm, product, false);
        }
        const double* m = parent.mG;
        gt = ZgeTVector(p[0] * m[0] + p[1] * m[4] + p[2] * m[8] + m[12], p[0] * m[1] + p[1] * m[5] + p[2] * m[9] + m[13],
                        p[0] * m[2] + p[1] * m[6] + p[2] * m[10] + m[14], 1.0);
        std::memcpy(r33, gr33, sizeof(r33));
    }
    Store33(gs, s33);
    PlainProduct(g33, s33, r33, false);
    Store33(g, g33);
    g[12] = gt[0];
    g[13] = gt[1];
    g[14] = gt[2];
}

class Inputs
{
public:
    explicit Inputs(uint64_t seed) : mRandom(seed) {}

    // Wild values: infinities and values whose products overflow.
    void SetWild(bool wild) { mWild = wild; }
    // An edge value, a plain value or any bit pattern but a NaN.
    double Value()
    {
        static const double inf = std::numeric_limits<double>::infinity();
        static const double edges[] = {0.0, -0.0, 1.0, -1.0, 0.5, 90.0, -90.0, 180.0, 5e-324, -1e-310, 1e-8, 2.0,
                                       -1e-300, 360.0, inf, -inf, 1e300, -1e300};
        const uint64_t pick = mRandom() % 8;
        if (pick < 3) return edges[mRandom() % (sizeof edges / sizeof edges[0] - (mWild ? 0 : 4))];
        if (pick < 7) return std::uniform_real_distribution<double>(-400.0, 400.0)(mRandom);
        double v;
        do
            v = Bits(mRandom());
        while (v != v || (!mWild && std::fabs(v) > 1e100));
        return v;
    }
    // A quiet or signalling NaN of either sign with a payload.
    double NaN()
    {
        const uint64_t payload = (mRandom() & 0x7ffffffffffffull) | 1;
        return Bits(0x7ff0000000000000ull | (mRandom() % 2) << 51 | payload | (mRandom() % 2) << 63);
    }
    ZgeTVector Vector() { return ZgeTVector(Value(), Value(), Value(), 1.0); }
    void Matrix(double* m)
    {
        for (int i = 0; i < 16; ++i) m[i] = Value();
    }
    uint64_t Next() { return mRandom(); }

private:
    static double Bits(uint64_t bits)
    {
        double v;
        std::memcpy(&v, &bits, sizeof v);
        return v;
    }
    std::mt19937_64 mRandom;
    bool mWild = false;
};

// Equal bits, or both NaN. Which NaN comes out where two meet in one operation (two inputs, an
// infinity's own, or a NaN and its negation) is the operand order of the instruction, which the
// compiler picks for + and *, in the plain formula as well.
int Compare(const double* a, const double* b, int count, int& nans)
{
    int different = 0;
    for (int i = 0; i < count; ++i)
    {
        const bool bothNaN = a[i] != a[i] && b[i] != b[i];
        nans += bothNaN ? 1 : 0;
        different += !bothNaN && std::memcmp(a + i, b + i, sizeof(double)) != 0 ? 1 : 0;
    }
    return different;
}
} // namespace

// Random states (every pivot and rotation flag, inherit types 0 to 3, rotation orders with and
// without the order in use), parents or none, values from edges (signed zeros, subnormals, and in
// a fifth of the cases infinities and overflowing values) and any bit pattern, a third of the
// cases with NaNs.
TEST(NodeTransformMath, ComposeGlobalKeepsTheBitsOfThePlainFormula)
{
    Inputs in(18);
    int mismatches = 0, nanResults = 0, zeroResults = 0, widths = 0, cases = 0;
    for (int i = 0; i < 200000 && mismatches < 10; ++i, ++cases)
    {
        in.SetWild(i % 5 == 0);
        ZVyxEvaluationState state;
        state.mPivotFlags = static_cast<uint8_t>(in.Next() % 16);
        state.mRotationFlags = static_cast<uint8_t>(in.Next() % 4);
        state.mInheritType = static_cast<int>(in.Next() % 4);
        state.mLimitSpace = in.Next() % 4 == 0;
        state.mLimits[eLIMIT_ROTATION].SetActive(in.Next() % 2 == 0);
        state.mOrder.SetIndex(static_cast<int>(in.Next() % 7) * 2);
        state.mRotationOffset = in.Vector();
        state.mRotationPivot = in.Vector();
        state.mScalingOffset = in.Vector();
        state.mScalingPivot = in.Vector();
        in.Matrix(state.mPre);
        in.Matrix(state.mPost);
        ZgeTVector t = in.Vector(), r = in.Vector(), s = in.Vector();
        double pr[16], ps[16], pg[16];
        in.Matrix(pr);
        in.Matrix(ps);
        in.Matrix(pg);
        ParentGlobal parent;
        if (in.Next() % 4 != 0)
        {
            parent.mR = pr;
            parent.mS = ps;
            parent.mG = pg;
            parent.mLocalScaling = in.Vector();
        }
        double* slots[] = {&t[0], &t[1], &t[2], &r[0], &r[1], &r[2], &s[0], &s[1], &s[2],
                           &state.mRotationOffset[0], &state.mRotationPivot[1], &state.mScalingOffset[2],
                           &state.mScalingPivot[0], &state.mPre[5], &state.mPost[8], &pr[1], &pr[10],
                           &ps[0], &ps[6], &pg[4], &pg[13], &parent.mLocalScaling[1]};
        const int slotCount = static_cast<int>(sizeof slots / sizeof slots[0]);
        const int nans = in.Next() % 3 == 0 ? 1 + static_cast<int>(in.Next() % 3) : 0;
        for (int n = 0; n < nans; ++n) *slots[in.Next() % slotCount] = in.NaN();
        ZgeTVector wantT;
        double want[3][16];
        PlainComposeGlobal(state, t, r, s, parent, wantT, want[0], want[1], want[2]);
        int different = 0;
        ForEachRegisterWidth(
            [&]
            {
                ZgeTVector gotT;
                double got[3][16];
                ComposeGlobal(state, t, r, s, parent, gotT, got[0], got[1], got[2]);
                different += Compare(gotT.GetConstData(), wantT.GetConstData(), 4, nanResults);
                for (int m = 0; m < 3; ++m) different += Compare(got[m], want[m], 16, nanResults);
                ++widths;
            });
        for (int k = 0; k < 16; ++k) zeroResults += want[2][k] == 0.0 && k % 4 != 3 && k < 12 ? 1 : 0;
        if (different) ++mismatches;
        EXPECT_EQ(different, 0) << "case " << i << ", inherit type " << state.mInheritType << ", pivot flags "
                                << int(state.mPivotFlags) << ", parent " << (parent.mG != nullptr) << ", NaNs " << nans;
    }
    // The edges were met: NaN results (over half as many as cases composed), and zeros (of
    // either sign) inside the matrix.
    EXPECT_GE(widths, cases);
    EXPECT_GT(nanResults, widths / 2);
    EXPECT_GT(zeroResults, 10000);
}
