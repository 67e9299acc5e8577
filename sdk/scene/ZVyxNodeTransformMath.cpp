#include "sdk/scene/ZVyxNodeTransformMath.h"
#include "sdk/scene/ZVyxNodeTransform.h"

#include "sdk/base/ZgeEuler.h"
#include "sdk/base/ZgeMatrix.h"

namespace vyxplugins_200602
{
namespace vyxtransform
{
using namespace vyxplugins_200602_ZBaselib;

void Mul33(double* out, const double* a, const double* b)
{
    double p[9];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            p[i * 3 + j] = a[i * 4] * b[j] + a[i * 4 + 1] * b[4 + j] + a[i * 4 + 2] * b[8 + j];
    ZgeMatrixSetIdentity(out);
    out[15] = 1.0;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) out[i * 4 + j] = p[i * 3 + j];
    out[12] = out[13] = out[14] = 0.0;
}

void Transpose33(double* out, const double* m)
{
    double t[16];
    ZgeMatrixSetIdentity(t);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) t[i * 4 + j] = m[j * 4 + i];
    ZgeMatrixCopyAll(out, t);
}

void Inverse33(double* out, const double* m)
{
    const double a = m[0], b = m[1], c = m[2], d = m[4], e = m[5], f = m[6], g = m[8], h = m[9], i = m[10];
    const double c00 = e * i - f * h, c01 = f * g - d * i, c02 = d * h - e * g;
    const double det = a * c00 + b * c01 + c * c02;
    const double k = det != 0.0 ? 1.0 / det : 0.0;
    double t[16];
    ZgeMatrixSetIdentity(t);
    t[0] = c00 * k;
    t[1] = (c * h - b * i) * k;
    t[2] = (b * f - c * e) * k;
    t[4] = c01 * k;
    t[5] = (a * i - c * g) * k;
    t[6] = (c * d - a * f) * k;
    t[8] = c02 * k;
    t[9] = (b * g - a * h) * k;
    t[10] = (a * e - b * d) * k;
    ZgeMatrixCopyAll(out, t);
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
    ZgeMatrixSetIdentity(m);
    m[0] = x;
    m[5] = y;
    m[10] = z;
}

void ComposeRotation(const ZVyxEvaluationState& state, const double* angles, double* m, bool withOrder)
{
    ZgeMatrixSetIdentity(m);
    if (!withOrder)
    {
        ZgeEulerToMatrix(m, angles[0], angles[1], angles[2]);
        return;
    }
    double r[16];
    ZgeMatrixSetIdentity(r);
    state.mOrder.EulerToMatrix(r, angles);
    if (state.mRotationFlags & ZVyxEvaluationState::kPostRotation)
    {
        double inverse[16];
        Transpose33(inverse, state.mPost);
        Mul33(r, inverse, r);
    }
    if (state.mRotationFlags & ZVyxEvaluationState::kPreRotation) Mul33(r, r, state.mPre);
    ZgeMatrixCopyAll(m, r);
}

void RotationToAngles(const ZVyxEvaluationState& state, const double* m, double* angles, bool withOrder)
{
    if (!withOrder)
    {
        ZgeMatrixToEuler(angles, m);
        return;
    }
    double r[16];
    ZgeMatrixCopyAll(r, m);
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
    return state.mLimits[eLIMIT_ROTATION].GetFlag(ZVyxLimitRecord::kActive) && !state.mLimitSpace;
}

void NodeRotationMatrix(const ZVyxEvaluationState& state, const double* angles, double* m)
{
    ComposeRotation(state, angles, m, UsesRotationOrder(state));
}

ZgeTVector PivotShift(const ZVyxEvaluationState& state, const double* rm, const ZgeTVector& s)
{
    const uint8_t f = state.mPivotFlags;
    ZgeTVector d(0.0, 0.0, 0.0, 1.0);
    if (f & ZVyxEvaluationState::kScalingPivot)
        for (int i = 0; i < 3; ++i) d[i] = (1.0 - s[i]) * state.mScalingPivot[i];
    if (f & ZVyxEvaluationState::kScalingOffset)
        for (int i = 0; i < 3; ++i) d[i] += state.mScalingOffset[i];
    if (f & ZVyxEvaluationState::kRotationPivot)
    {
        for (int i = 0; i < 3; ++i) d[i] -= state.mRotationPivot[i];
        d = RotateVector(d, rm);
        for (int i = 0; i < 3; ++i) d[i] += state.mRotationPivot[i];
    }
    else if (f & (ZVyxEvaluationState::kScalingOffset | ZVyxEvaluationState::kScalingPivot))
        d = RotateVector(d, rm);
    if (f & ZVyxEvaluationState::kRotationOffset)
        for (int i = 0; i < 3; ++i) d[i] += state.mRotationOffset[i];
    return d;
}

void ComposeGlobal(const ZVyxEvaluationState& state, const ZgeTVector& t, const ZgeTVector& r, const ZgeTVector& s,
                   const ParentGlobal& parent, ZgeTVector& gt, double* gr, double* gs, double* g)
{
    double rm[16], sm[16];
    const double angles[4] = {r[0], r[1], r[2], 0.0};
    NodeRotationMatrix(state, angles, rm);
    Diagonal(sm, s[0], s[1], s[2]);
    const ZgeTVector d = PivotShift(state, rm, s);
    const ZgeTVector p(t[0] + d[0], t[1] + d[1], t[2] + d[2], 1.0);
    if (!parent.mG)
    {
        gt = p;
        ZgeMatrixCopyAll(gr, rm);
        ZgeMatrixCopyAll(gs, sm);
    }
    else
    {
        Mul33(gr, rm, parent.mR);
        double rt[16], inner[16];
        Transpose33(rt, rm);
        switch (state.mInheritType)
        {
        case eINHERIT_RrSs:
            Diagonal(gs, parent.mS[0] * s[0], parent.mS[5] * s[1], parent.mS[10] * s[2]);
            break;
        case eINHERIT_Rrs:
        {
            // The parent's own scaling is taken out; a zero component gives 0, not infinity.
            const ZgeTVector& ps = parent.mLocalScaling;
            double dm[16];
            Diagonal(dm, ps[0] != 0.0 ? 1.0 / ps[0] : 0.0, ps[1] != 0.0 ? 1.0 / ps[1] : 0.0,
                     ps[2] != 0.0 ? 1.0 / ps[2] : 0.0);
            Mul33(inner, dm, parent.mS);
            break;
        }
        default:
            // Types outside 0 to 2 inherit as type 1.
            ZgeMatrixCopyAll(inner, parent.mS);
            break;
        }
        if (state.mInheritType != eINHERIT_RrSs)
        {
            Mul33(inner, inner, rt);
            Mul33(inner, rm, inner);
            Mul33(gs, sm, inner);
        }
        gt = TransformPoint(p, parent.mG);
    }
    Mul33(g, gs, gr);
    g[12] = gt[0];
    g[13] = gt[1];
    g[14] = gt[2];
    g[15] = 1.0;
}
} // namespace vyxtransform
} // namespace vyxplugins_200602
