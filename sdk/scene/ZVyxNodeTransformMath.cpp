/*
 * Does the 3x3 and 4x4 matrix arithmetic behind a node's local and global transforms, on row-major
 * arrays of 16 doubles. The 3x3 operations build their nine results in a local array and write
 * them out last. Angles become a node rotation through the state's order, post-rotation and
 * pre-rotation, and a reverse path takes the same factors off again. Pivot shifts and whole global
 * results are handed to the row templates, the latter with a register width chosen at run time.
 */
#include "sdk/scene/ZVyxNodeTransformMath.h"
#include "sdk/scene/ZVyxNodeTransform.h"
#include "sdk/scene/ZVyxNodeTransformRows.h"

#include "sdk/base/ZSystemInfo.h"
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
    // Whatever translation the target held is overwritten with zeros, so a caller that needs row 3
    // has to fill it in after the product, transpose or inverse.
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
    // Transposing only swaps the off-diagonal reads, for example b01 comes from b[4] instead of
    // b[1]; the diagonal is the same either way.
    const double b01 = transposeB ? b[4] : b[1], b02 = transposeB ? b[8] : b[2];
    const double b10 = transposeB ? b[1] : b[4], b12 = transposeB ? b[9] : b[6];
    const double b20 = transposeB ? b[2] : b[8], b21 = transposeB ? b[6] : b[9];
    const double a00 = a[0], a01 = a[1], a02 = a[2];
    const double a10 = a[4], a11 = a[5], a12 = a[6];
    const double a20 = a[8], a21 = a[9], a22 = a[10];
    // All nine sums are finished before out is written, so out may be the same array as a or b;
    // ComposeRotation and RotationToAngles multiply in place this way.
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
    // Expansion along the first row, reusing its three cofactors. For diagonal 2, 4, 5: c00 is 20,
    // det is 40, k is 0.025, and the inverse diagonal becomes 0.5, 0.25, 0.2.
    const double det = a * c00 + b * c01 + c * c02;
    // Only a determinant of exactly zero takes the zero factor; a tiny one is still divided by and
    // gives large elements.
    const double k = det != 0.0 ? 1.0 / det : 0.0;
    const double p[9] = {c00 * k, (c * h - b * i) * k, (b * f - c * e) * k,
                         c01 * k, (a * i - c * g) * k, (c * d - a * f) * k,
                         c02 * k, (b * g - a * h) * k, (a * e - b * d) * k};
    Store33(out, p);
}

ZgeTVector RotateVector(const ZgeTVector& v, const double* m)
{
    // The fourth component of v is not read and the result's is set to 1. A vector of 1, 0, 0
    // returns row 0 of the matrix.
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
        // The transpose stands in for the inverse, which holds only while mPost is a pure rotation
        // without scaling.
        double inverse[16];
        Transpose33(inverse, state.mPost);
        Mul33(m, inverse, m);
    }
    // Multiplied on the right, so with row vectors the pre-rotation acts last, after the ordered
    // rotation.
    if (state.mRotationFlags & ZVyxEvaluationState::kPreRotation) Mul33(m, m, state.mPre);
}

void RotationToAngles(const ZVyxEvaluationState& state, const double* m, double* angles, bool withOrder)
{
    if (!withOrder)
    {
        ZgeMatrixToEuler(angles, m);
        return;
    }
    // Works on a copy because the factors are removed in place and the caller's matrix must stay
    // as it was.
    double r[16];
    std::memcpy(r, m, sizeof(r));
    // Composing gave Post⁻¹·R·Pre, so Post on the left and Pre⁻¹ on the right leave R alone.
    // withOrder must match the value used for composing, or the angles describe another rotation.
    if (state.mRotationFlags & ZVyxEvaluationState::kPostRotation) Mul33(r, state.mPost, r);
    if (state.mRotationFlags & ZVyxEvaluationState::kPreRotation)
    {
        double inverse[16];
        Transpose33(inverse, state.mPre);
        Mul33(r, r, inverse);
    }
    state.mOrder.MatrixToEuler(angles, r);
}

bool UsesRotationOrder(const ZVyxEvaluationState& state)
{
    return rows::RotationOrderInUse(state);
}

void NodeRotationMatrix(const ZVyxEvaluationState& state, const double* angles, double* m)
{
    ComposeRotation(state, angles, m, UsesRotationOrder(state));
}

#if VYX_WIDE_REGISTERS
namespace
{
// No fused multiply-add: the bits stay those of the separate products and sums.
[[gnu::target("avx2")]] void ComposeGlobalWide(const ZVyxEvaluationState& state, const ZgeTVector& t,
                                               const ZgeTVector& r, const ZgeTVector& s, const ParentGlobal& parent,
                                               ZgeTVector& gt, double* gr, double* gs, double* g)
{
    rows::Compose<rows::QuadRow>(state, t, r, s, parent, gt, gr, gs, g);
}
} // namespace
#endif

ZgeTVector PivotShift(const ZVyxEvaluationState& state, const double* rm, const ZgeTVector& s)
{
    const double scaling[3] = {s[0], s[1], s[2]};
    double d[3];
    rows::Rows3<rows::PairRow> m;
    rows::LoadRows(m, rm);
    rows::PivotShiftRows(state, m, scaling, d);
    return ZgeTVector(d[0], d[1], d[2], 1.0);
}

void ComposeGlobal(const ZVyxEvaluationState& state, const ZgeTVector& t, const ZgeTVector& r, const ZgeTVector& s,
                   const ParentGlobal& parent, ZgeTVector& gt, double* gr, double* gs, double* g)
{
#if VYX_WIDE_REGISTERS
    // The wide variant is built with AVX2 instructions, so it may be entered only after this
    // run-time check; both branches run the same template and differ only in the row type.
    if (UseWideRegisters()) return ComposeGlobalWide(state, t, r, s, parent, gt, gr, gs, g);
#endif
    rows::Compose<rows::PairRow>(state, t, r, s, parent, gt, gr, gs, g);
}
} // namespace vyxtransform
} // namespace vyxplugins_200602
