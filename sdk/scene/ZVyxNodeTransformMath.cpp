#include "sdk/scene/ZVyxNodeTransformMath.h"
#include "sdk/scene/ZVyxNodeTransform.h"

#include "sdk/base/ZgeEuler.h"
#include "sdk/base/ZgeMatrix.h"

#include <cstring>

namespace vyxplugins_200602
{
namespace vyxtransform
{
using namespace vyxplugins_200602_ZBaselib;

namespace
{
constexpr double kIdentity[16] = {1.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0,
                                  0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 0.0, 1.0};

inline void SetIdentity(double* m)
{
    std::memcpy(m, kIdentity, sizeof(kIdentity));
}

// The 3x3 part p (row by row) into out, with row and column 3 of the identity.
inline void Store33(double* out, const double* p)
{
    out[0] = p[0], out[1] = p[1], out[2] = p[2], out[3] = 0.0;
    out[4] = p[3], out[5] = p[4], out[6] = p[5], out[7] = 0.0;
    out[8] = p[6], out[9] = p[7], out[10] = p[8], out[11] = 0.0;
    out[12] = 0.0, out[13] = 0.0, out[14] = 0.0, out[15] = 1.0;
}

// out = a·b, or a·bᵀ with transposeB; every product and sum as the plain product writes them,
// zeros included, so that the results stay the same to the bit. Written out: no loop to run.
template <bool transposeB> inline void Product33(double* out, const double* a, const double* b)
{
    // Column j of b (row j of b with transposeB).
    const double b00 = b[0], b11 = b[5], b22 = b[10];
    const double b01 = transposeB ? b[4] : b[1], b02 = transposeB ? b[8] : b[2];
    const double b10 = transposeB ? b[1] : b[4], b12 = transposeB ? b[9] : b[6];
    const double b20 = transposeB ? b[2] : b[8], b21 = transposeB ? b[6] : b[9];
    const double a00 = a[0], a01 = a[1], a02 = a[2];
    const double a10 = a[4], a11 = a[5], a12 = a[6];
    const double a20 = a[8], a21 = a[9], a22 = a[10];
    const double p[9] = {a00 * b00 + a01 * b10 + a02 * b20, a00 * b01 + a01 * b11 + a02 * b21,
                         a00 * b02 + a01 * b12 + a02 * b22, a10 * b00 + a11 * b10 + a12 * b20,
                         a10 * b01 + a11 * b11 + a12 * b21, a10 * b02 + a11 * b12 + a12 * b22,
                         a20 * b00 + a21 * b10 + a22 * b20, a20 * b01 + a21 * b11 + a22 * b21,
                         a20 * b02 + a21 * b12 + a22 * b22};
    Store33(out, p);
}
} // namespace

void Mul33(double* out, const double* a, const double* b)
{
    Product33<false>(out, a, b);
}

void Transpose33(double* out, const double* m)
{
    const double p[9] = {m[0], m[4], m[8], m[1], m[5], m[9], m[2], m[6], m[10]};
    Store33(out, p);
}

void Inverse33(double* out, const double* m)
{
    const double a = m[0], b = m[1], c = m[2], d = m[4], e = m[5], f = m[6], g = m[8], h = m[9], i = m[10];
    const double c00 = e * i - f * h, c01 = f * g - d * i, c02 = d * h - e * g;
    const double det = a * c00 + b * c01 + c * c02;
    const double k = det != 0.0 ? 1.0 / det : 0.0;
    const double p[9] = {c00 * k, (c * h - b * i) * k, (b * f - c * e) * k,
                         c01 * k, (a * i - c * g) * k, (c * d - a * f) * k,
                         c02 * k, (b * g - a * h) * k, (a * e - b * d) * k};
    Store33(out, p);
}

ZgeTVector RotateVector(const ZgeTVector& v, const double* m)
{
    return ZgeTVector(v[0] * m[0] + v[1] * m[4] + v[2] * m[8], v[0] * m[1] + v[1] * m[5] + v[2] * m[9],
                      v[0] * m[2] + v[1] * m[6] + v[2] * m[10], 1.0);
}

ZgeTVector TransformPoint(const ZgeTVector& p, const double* m)
{
    ZgeTVector out = RotateVector(p, m);
    for (int i = 0; i < 3; ++i) out[i] += m[12 + i];
    return out;
}

void Diagonal(double* m, double x, double y, double z)
{
    SetIdentity(m);
    m[0] = x;
    m[5] = y;
    m[10] = z;
}

void ComposeRotation(const ZVyxEvaluationState& state, const double* angles, double* m, bool withOrder)
{
    SetIdentity(m);
    if (!withOrder)
    {
        ZgeEulerToMatrix(m, angles[0], angles[1], angles[2]);
        return;
    }
    state.mOrder.EulerToMatrix(m, angles);
    if (state.mRotationFlags & ZVyxEvaluationState::kPostRotation)
    {
        double inverse[16];
        Transpose33(inverse, state.mPost);
        Mul33(m, inverse, m);
    }
    if (state.mRotationFlags & ZVyxEvaluationState::kPreRotation) Mul33(m, m, state.mPre);
}

void RotationToAngles(const ZVyxEvaluationState& state, const double* m, double* angles, bool withOrder)
{
    if (!withOrder)
    {
        ZgeMatrixToEuler(angles, m);
        return;
    }
    double r[16];
    std::memcpy(r, m, sizeof(r));
    if (state.mRotationFlags & ZVyxEvaluationState::kPostRotation) Mul33(r, state.mPost, r);
    if (state.mRotationFlags & ZVyxEvaluationState::kPreRotation)
    {
        double inverse[16];
        Transpose33(inverse, state.mPre);
        Mul33(r, r, inverse);
    }
    state.mOrder.MatrixToEuler(angles, r);
}

namespace
{
[[gnu::always_inline]] inline bool RotationOrderInUse(const ZVyxEvaluationState& state)
{
    return state.mLimits[eLIMIT_ROTATION].GetFlag(ZVyxLimitRecord::kActive) && !state.mLimitSpace;
}
} // namespace

bool UsesRotationOrder(const ZVyxEvaluationState& state)
{
    return RotationOrderInUse(state);
}

void NodeRotationMatrix(const ZVyxEvaluationState& state, const double* angles, double* m)
{
    ComposeRotation(state, angles, m, UsesRotationOrder(state));
}

namespace
{
// The pivot terms before the rotation into d (see PivotShift); answers whether d is rotated.
[[gnu::always_inline]] inline bool PivotBeforeRotation(const ZVyxEvaluationState& state, const double* s, double* d)
{
    const uint8_t f = state.mPivotFlags;
    d[0] = d[1] = d[2] = 0.0;
    if (f & ZVyxEvaluationState::kScalingPivot)
#pragma GCC unroll 3
        for (int i = 0; i < 3; ++i) d[i] = (1.0 - s[i]) * state.mScalingPivot[i];
    if (f & ZVyxEvaluationState::kScalingOffset)
#pragma GCC unroll 3
        for (int i = 0; i < 3; ++i) d[i] += state.mScalingOffset[i];
    if (f & ZVyxEvaluationState::kRotationPivot)
#pragma GCC unroll 3
        for (int i = 0; i < 3; ++i) d[i] -= state.mRotationPivot[i];
    return (f & (ZVyxEvaluationState::kRotationPivot | ZVyxEvaluationState::kScalingOffset |
                 ZVyxEvaluationState::kScalingPivot)) != 0;
}

// The pivot terms after the rotation.
[[gnu::always_inline]] inline void PivotAfterRotation(const ZVyxEvaluationState& state, double* d)
{
    const uint8_t f = state.mPivotFlags;
    if (f & ZVyxEvaluationState::kRotationPivot)
#pragma GCC unroll 3
        for (int i = 0; i < 3; ++i) d[i] += state.mRotationPivot[i];
    if (f & ZVyxEvaluationState::kRotationOffset)
#pragma GCC unroll 3
        for (int i = 0; i < 3; ++i) d[i] += state.mRotationOffset[i];
}

// 3x3 matrices held as three rows, columns 0 and 1 of a row as one pair of lanes and column 2
// alone. Every lane is worked out with the products and sums of the plain formula in its order
// (a row vector times a matrix: x·row 0 + y·row 1, then + z·row 2), zeros included, so that the
// bits stay those of the plain formula; only the instructions are fewer.
using Pair = double __attribute__((vector_size(16)));

struct Rows3
{
    Pair xy[3];
    double z[3];
};

[[gnu::always_inline]] inline Pair Both(double v)
{
    return Pair{v, v};
}

[[gnu::always_inline]] inline Pair LoadPair(const double* p)
{
    Pair v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

[[gnu::always_inline]] inline void StorePair(double* p, Pair v)
{
    std::memcpy(p, &v, sizeof v);
}

// The 3x3 part of a 16-double matrix.
[[gnu::always_inline]] inline Rows3 LoadRows(const double* m)
{
    Rows3 r;
#pragma GCC unroll 3
    for (int i = 0; i < 3; ++i)
    {
        r.xy[i] = LoadPair(m + 4 * i);
        r.z[i] = m[4 * i + 2];
    }
    return r;
}

// Into a 16-double matrix, with row and column 3 of the identity.
[[gnu::always_inline]] inline void StoreRows(double* out, const Rows3& r)
{
#pragma GCC unroll 3
    for (int i = 0; i < 3; ++i)
    {
        StorePair(out + 4 * i, r.xy[i]);
        StorePair(out + 4 * i + 2, Pair{r.z[i], 0.0});
    }
    StorePair(out + 12, Pair{0.0, 0.0});
    StorePair(out + 14, Pair{0.0, 1.0});
}

// (x, y, z)·m: x·row 0 + y·row 1 + z·row 2, as RotateVector sums it.
[[gnu::always_inline]] inline void RowTimes(Pair& xy, double& z, double x, double y, double w, const Rows3& m)
{
    xy = Both(x) * m.xy[0] + Both(y) * m.xy[1] + Both(w) * m.xy[2];
    z = x * m.z[0] + y * m.z[1] + w * m.z[2];
}

// a·b (a first).
[[gnu::always_inline]] inline Rows3 Product(const Rows3& a, const Rows3& b)
{
    Rows3 o;
#pragma GCC unroll 3
    for (int i = 0; i < 3; ++i) RowTimes(o.xy[i], o.z[i], a.xy[i][0], a.xy[i][1], a.z[i], b);
    return o;
}

// diag(d)·b, every product of the full sum kept: row i is d_i·(row i of b) plus 0·(each other row).
[[gnu::always_inline]] inline Rows3 DiagonalProduct(const double* d, const Rows3& b)
{
    const Pair zero = Both(0.0);
    Pair zxy[3];
    double zz[3];
#pragma GCC unroll 3
    for (int k = 0; k < 3; ++k)
    {
        zxy[k] = zero * b.xy[k];
        zz[k] = 0.0 * b.z[k];
    }
    Rows3 o;
    o.xy[0] = (Both(d[0]) * b.xy[0] + zxy[1]) + zxy[2];
    o.z[0] = (d[0] * b.z[0] + zz[1]) + zz[2];
    o.xy[1] = (zxy[0] + Both(d[1]) * b.xy[1]) + zxy[2];
    o.z[1] = (zz[0] + d[1] * b.z[1]) + zz[2];
    o.xy[2] = (zxy[0] + zxy[1]) + Both(d[2]) * b.xy[2];
    o.z[2] = (zz[0] + zz[1]) + d[2] * b.z[2];
    return o;
}

[[gnu::always_inline]] inline Rows3 DiagonalRows(const double* d)
{
    Rows3 o;
    o.xy[0] = Pair{d[0], 0.0};
    o.xy[1] = Pair{0.0, d[1]};
    o.xy[2] = Pair{0.0, 0.0};
    o.z[0] = o.z[1] = 0.0;
    o.z[2] = d[2];
    return o;
}

// Pivot translation into d (see PivotShift) for the rotation rows rm and scaling s.
[[gnu::always_inline]] inline void PivotShiftRows(const ZVyxEvaluationState& state, const Rows3& rm, const double* s, double* d)
{
    if (PivotBeforeRotation(state, s, d))
    {
        Pair xy;
        RowTimes(xy, d[2], d[0], d[1], d[2], rm);
        d[0] = xy[0];
        d[1] = xy[1];
    }
    PivotAfterRotation(state, d);
}

// mᵀ.
[[gnu::always_inline]] inline Rows3 Transposed(const Rows3& m)
{
    Rows3 t;
    t.xy[0] = Pair{m.xy[0][0], m.xy[1][0]};
    t.xy[1] = Pair{m.xy[0][1], m.xy[1][1]};
    t.xy[2] = Pair{m.z[0], m.z[1]};
    t.z[0] = m.xy[2][0];
    t.z[1] = m.xy[2][1];
    t.z[2] = m.z[2];
    return t;
}

// The scaling part of inherit types 1 and 2 (and of types outside 0 to 2, which inherit as 1):
// S·(R·(X·Rᵀ)) with X the parent's scaling, or for type 2 its scaling without its own.
Rows3 InheritedScaling(const ZVyxEvaluationState& state, const double* scaling, const Rows3& rotation,
                       const ParentGlobal& parent)
{
    const Rows3 ps = LoadRows(parent.mS);
    const Rows3 rt = Transposed(rotation);
    Rows3 inner;
    if (state.mInheritType == eINHERIT_Rrs)
    {
        // The parent's own scaling is taken out; a zero component gives 0, not infinity.
        const ZgeTVector& ls = parent.mLocalScaling;
        const double inverse[3] = {ls[0] != 0.0 ? 1.0 / ls[0] : 0.0, ls[1] != 0.0 ? 1.0 / ls[1] : 0.0,
                                   ls[2] != 0.0 ? 1.0 / ls[2] : 0.0};
        inner = Product(Product(DiagonalRows(inverse), ps), rt);
    }
    else
        inner = Product(ps, rt);
    return Product(DiagonalRows(scaling), Product(rotation, inner));
}
} // namespace

ZgeTVector PivotShift(const ZVyxEvaluationState& state, const double* rm, const ZgeTVector& s)
{
    const double scaling[3] = {s[0], s[1], s[2]};
    double d[3];
    PivotShiftRows(state, LoadRows(rm), scaling, d);
    return ZgeTVector(d[0], d[1], d[2], 1.0);
}

// Works on 3x3 parts held in registers and stores each result once.
void ComposeGlobal(const ZVyxEvaluationState& state, const ZgeTVector& t, const ZgeTVector& r, const ZgeTVector& s,
                   const ParentGlobal& parent, ZgeTVector& gt, double* gr, double* gs, double* g)
{
    // Only the 3x3 part is read: the plain XYZ rotation writes just that, into registers.
    Rows3 rotation;
    if (RotationOrderInUse(state))
    {
        double rm[16];
        const double angles[4] = {r[0], r[1], r[2], 0.0};
        ComposeRotation(state, angles, rm, true);
        rotation = LoadRows(rm);
    }
    else
    {
        double rm[16];
        ZgeEulerToMatrix(rm, r[0], r[1], r[2]);
        rotation = LoadRows(rm);
    }
    const double scaling[3] = {s[0], s[1], s[2]};
    double d[3];
    PivotShiftRows(state, rotation, scaling, d);
    const double p[3] = {t[0] + d[0], t[1] + d[1], t[2] + d[2]};
    Rows3 world, scale;
    bool diagonal = true;
    double diag[3];
    Pair txy;
    double tz;
    if (!parent.mG)
    {
        txy = Pair{p[0], p[1]};
        tz = p[2];
        world = rotation;
        diag[0] = scaling[0], diag[1] = scaling[1], diag[2] = scaling[2];
    }
    else
    {
        world = Product(rotation, LoadRows(parent.mR));
        if (state.mInheritType == eINHERIT_RrSs)
        {
            const double* ps = parent.mS;
            diag[0] = ps[0] * scaling[0], diag[1] = ps[5] * scaling[1], diag[2] = ps[10] * scaling[2];
        }
        else
        {
            diagonal = false;
            scale = InheritedScaling(state, scaling, rotation, parent);
        }
        // p·G: the rotated point plus the parent's translation.
        const double* m = parent.mG;
        RowTimes(txy, tz, p[0], p[1], p[2], LoadRows(m));
        txy = txy + LoadPair(m + 12);
        tz = tz + m[14];
    }
    StorePair(gt.GetData(), txy);
    StorePair(gt.GetData() + 2, Pair{tz, 1.0});
    StoreRows(gr, world);
    const Rows3 matrix = diagonal ? DiagonalProduct(diag, world) : Product(scale, world);
    if (diagonal) scale = DiagonalRows(diag);
    StoreRows(gs, scale);
    StoreRows(g, matrix);
    StorePair(g + 12, txy);
    g[14] = tz;
}
} // namespace vyxtransform
} // namespace vyxplugins_200602
