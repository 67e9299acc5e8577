#include "sdk/base/ZgeEuler.h"

#include "sdk/base/ZgeMatrix.h"
#include "sdk/base/ZgeMatrixAccess.h"
#include "sdk/base/ZgeQuaternion.h"

namespace vyxplugins_200602_ZBaselib
{

namespace
{
using zge_detail::At;

struct ZgeOrderAxes
{
    int p, q, r;
};
// Axes of the order indices 0-11 (pairs share axes; odd = repeated first axis).
constexpr ZgeOrderAxes kOrderAxes[6] = {{0, 1, 2}, {0, 2, 1}, {1, 2, 0}, {1, 0, 2}, {2, 0, 1}, {2, 1, 0}};

// An index outside the table is taken as XYZ rather than read past the table.
inline const ZgeOrderAxes& AxesOf(int n)
{
    return kOrderAxes[(n >= 0 && n < 12) ? n / 2 : 0];
}
inline int SafeIndex(int n)
{
    return (n >= 0 && n < 12) ? n : 0;
}

// asin of a value pushed past [-1, 1] by rounding.
inline double ClampedAsin(double x)
{
    return std::asin(x > 1.0 ? 1.0 : (x < -1.0 ? -1.0 : x));
}
} // namespace

namespace
{
// Kept inline here: calls to the exported form are not inlined, and the unroll filter calls it
// six times a key.
inline double ClosestAngle(double a, double b)
{
    const double d = (b - a) * (1.0 / 360.0);
    double n = std::trunc(d);
    const double f = d - n;
    if (f > 0.5)
        n += 1.0;
    else if (f < -0.5)
        n -= 1.0;
    return a + 360.0 * n;
}

// Whether an angle may lie within 1e-6 of 90 or 270 modulo a turn. Beyond two turns, or within
// 1e-3 of a quarter turn, the exact test decides; elsewhere the rounding of that test stays far
// below the margin, so it would say no.
inline bool MayBeQuarterTurn(double a)
{
    const double x = std::fabs(a);
    if (!(x <= 720.0)) return true;
    return std::fabs(x - 90.0) <= 1e-3 || std::fabs(x - 270.0) <= 1e-3 || std::fabs(x - 450.0) <= 1e-3 ||
           std::fabs(x - 630.0) <= 1e-3;
}
} // namespace

double ZgeClosestAngle(double a, double b)
{
    return ClosestAngle(a, b);
}

double* ZgeMatrixToEuler(double* angles, const double* m)
{
    const double m02 = At(m, 0, 2);
    if (m02 >= kZgeGimbalThresholdXYZ)
    {
        angles[0] = std::atan2(-At(m, 2, 1), -At(m, 2, 0)) * kZgeRadToDeg;
        angles[1] = -90.0;
        angles[2] = 0.0;
    }
    else if (m02 <= -kZgeGimbalThresholdXYZ)
    {
        angles[0] = std::atan2(At(m, 1, 0), At(m, 1, 1)) * kZgeRadToDeg;
        angles[1] = 90.0;
        angles[2] = 0.0;
    }
    else
    {
        angles[0] = std::atan2(At(m, 1, 2), At(m, 2, 2)) * kZgeRadToDeg;
        angles[1] = -std::asin(m02) * kZgeRadToDeg;
        angles[2] = std::atan2(At(m, 0, 1), At(m, 0, 0)) * kZgeRadToDeg;
    }
    return angles;
}

double* ZgeMatrixGetRotation(double* angles, const double* m)
{
    double s[3];
    ZgeMatrixGetScaling(s, m);
    double r[16];
    ZgeMatrixCopyAll(r, m);
    for (int i = 0; i < 3; ++i)
        for (int c = 0; c < 3; ++c)
            At(r, i, c) /= s[i];
    return ZgeMatrixToEuler(angles, r);
}

bool ZgeRotationOrderAxes(int n, int* p, int* q, int* r)
{
    if (n == kZgeSphericOrderIndex)
    {
        *p = 0;
        *q = 1;
        *r = 2;
        return true;
    }
    if (n < 0 || n > 11) return false;
    const ZgeOrderAxes& a = kOrderAxes[n / 2];
    *p = a.p;
    *q = a.q;
    *r = a.r;
    return true;
}

double* ZgeEulerOrderToMatrix(double* m, double a, double b, double c, int n)
{
    n = SafeIndex(n);
    const ZgeOrderAxes& ax = AxesOf(n);
    const int p = ax.p, q = ax.q, r = ax.r;
    if (n & 2)
    {
        a = -a;
        b = -b;
        c = -c;
    }
    const double ra = a * kZgeDegToRad, rb = b * kZgeDegToRad, rc = c * kZgeDegToRad;
    const double ca = std::cos(ra), sa = std::sin(ra);
    const double cb = std::cos(rb), sb = std::sin(rb);
    const double cg = std::cos(rc), sg = std::sin(rc);
    const double P1 = ca * cg, P2 = ca * sg, P3 = sa * cg, P4 = sa * sg;
    if (n & 1)
    {
        At(m, p, p) = cb;
        At(m, q, p) = sb * sa;
        At(m, r, p) = sb * ca;
        At(m, p, q) = sb * sg;
        At(m, q, q) = P1 - cb * P4;
        At(m, r, q) = -cb * P2 - P3;
        At(m, p, r) = -sb * cg;
        At(m, q, r) = cb * P3 + P2;
        At(m, r, r) = cb * P1 - P4;
    }
    else
    {
        At(m, p, p) = cb * cg;
        At(m, q, p) = sb * P3 - P2;
        At(m, r, p) = sb * P1 + P4;
        At(m, p, q) = cb * sg;
        At(m, q, q) = sb * P4 + P1;
        At(m, r, q) = sb * P2 - P3;
        At(m, p, r) = -sb;
        At(m, q, r) = cb * sa;
        At(m, r, r) = cb * ca;
    }
    return m;
}

double* ZgeMatrixToEulerOrder(double* out, const double* m, int n)
{
    n = SafeIndex(n);
    const ZgeOrderAxes& ax = AxesOf(n);
    const int p = ax.p, q = ax.q, r = ax.r;
    double e0, e1, e2;
    if (n & 1)
    {
        const double sy = std::sqrt(At(m, q, p) * At(m, q, p) + At(m, r, p) * At(m, r, p));
        if (sy > kZgeGimbalThresholdOrder)
        {
            e0 = std::atan2(At(m, q, p), At(m, r, p));
            e1 = std::atan2(sy, At(m, p, p));
            e2 = std::atan2(At(m, p, q), -At(m, p, r));
        }
        else
        {
            e0 = std::atan2(-At(m, r, q), At(m, q, q));
            e1 = std::atan2(sy, At(m, p, p));
            e2 = 0.0;
        }
    }
    else
    {
        const double cy = std::sqrt(At(m, p, p) * At(m, p, p) + At(m, p, q) * At(m, p, q));
        if (cy > kZgeGimbalThresholdOrder)
        {
            e0 = std::atan2(At(m, q, r), At(m, r, r));
            e1 = std::atan2(-At(m, p, r), cy);
            e2 = std::atan2(At(m, p, q), At(m, p, p));
        }
        else
        {
            e0 = std::atan2(-At(m, r, q), At(m, q, q));
            e1 = std::atan2(-At(m, p, r), cy);
            e2 = 0.0;
        }
    }
    if (n & 2)
    {
        e0 = -e0;
        e1 = -e1;
        e2 = -e2;
    }
    out[0] = e0 * kZgeRadToDeg;
    out[1] = e1 * kZgeRadToDeg;
    out[2] = e2 * kZgeRadToDeg;
    return out;
}

double* ZgeSphericToMatrix(double* m, const double* angles)
{
    // The spherical angles are the ones the quaternion's Euler form takes.
    ZgeQuaternion q;
    q.SetFromEuler(angles);
    return ZgeQuaternionToMatrix(m, q.GetConstData());
}

double* ZgeMatrixToSpheric(double* angles, const double* m)
{
    if (At(m, 0, 0) <= kZgeSphericReversedX)
    {
        angles[0] = angles[1] = angles[2] = 180.0;
        return angles;
    }
    double v[4] = {0.0, -At(m, 0, 2), At(m, 0, 1), 1.0 + At(m, 0, 0)};
    ZgeVectorNormalize4(v, v);
    const double b = v[1] * v[1] * v[2] * v[2];
    double s = 1.0;
    if (b > kZgeSmallValue)
    {
        // 4b <= 1 for a unit v; rounding may push it just past.
        const double d = 1.0 - 4.0 * b;
        s = std::sqrt(0.5 * (1.0 - std::sqrt(d > 0.0 ? d : 0.0)) / b);
    }
    const double z = kZgeTwoRadToDeg * ClampedAsin(s * v[2]);
    const double y = kZgeTwoRadToDeg * ClampedAsin(s * v[1]);

    double q[4];
    ZgeMatrixToQuaternion(q, m);
    const double cv[4] = {-v[0], -v[1], -v[2], v[3]};
    ZgeQuaternionMultiply(q, cv, q);
    ZgeVectorNormalize4(q, q);
    const double a1 = 1.0 - 2.0 * (q[0] * q[0] + q[2] * q[2]);
    const double a2 = 2.0 * (q[2] * q[1] + q[3] * q[0]);
    angles[0] = std::atan2(a2, a1) * kZgeRadToDeg;
    angles[1] = y;
    angles[2] = z;
    return angles;
}

double* ZgeEulerToQuaternion(double* q, double x, double y, double z)
{
    double m[16];
    ZgeMatrixSetIdentity(m);
    ZgeEulerToMatrix(m, x, y, z);
    return ZgeMatrixToQuaternion(q, m);
}

double* ZgeQuaternionToEuler(double* angles, const double* q)
{
    double m[16];
    ZgeMatrixSetIdentity(m);
    ZgeQuaternionToMatrix(m, q);
    return ZgeMatrixToEuler(angles, m);
}

bool ZgeClosestEuler(double* out, const double* in, const double* prev, int p, int q, int r)
{
    const double src[3] = {in[0], in[1], in[2]};
    const double ref[3] = {prev[0], prev[1], prev[2]};
    // Each angle within 45 degrees of its reference (and far below where an ulp nears a degree):
    // the flipped triple then lies at least 134 degrees off in both outer angles, so its distance
    // (over 2 x 134^2) exceeds the direct one (under 3 x 46^2) and it need not be built.
    bool near = unsigned(p) < 3u && unsigned(q) < 3u && unsigned(r) < 3u && ((1 << p) | (1 << q) | (1 << r)) == 7;
    for (int i = 0; i < 3 && near; ++i)
        near = std::fabs(src[i] - ref[i]) <= 45.0 && std::fabs(src[i]) <= 1e6 && std::fabs(ref[i]) <= 1e6;
    bool flipped = false;
    if (near)
    {
        out[0] = ClosestAngle(src[0], ref[0]);
        out[1] = ClosestAngle(src[1], ref[1]);
        out[2] = ClosestAngle(src[2], ref[2]);
    }
    else
    {
        double A[3], B[3];
        A[p] = ClosestAngle(src[p], ref[p]);
        A[q] = ClosestAngle(src[q], ref[q]);
        A[r] = ClosestAngle(src[r], ref[r]);
        B[p] = ClosestAngle(src[p] + 180.0, ref[p]);
        B[q] = ClosestAngle(180.0 - src[q], ref[q]);
        B[r] = ClosestAngle(src[r] + 180.0, ref[r]);
        double dA = 0.0, dB = 0.0;
        for (int i = 0; i < 3; ++i)
        {
            dA += (A[i] - ref[i]) * (A[i] - ref[i]);
            dB += (B[i] - ref[i]) * (B[i] - ref[i]);
        }
        flipped = dB <= dA;
        const double* pick = flipped ? B : A;
        out[0] = pick[0];
        out[1] = pick[1];
        out[2] = pick[2];
    }

    // In gimbal lock only the difference (at 90) or the sum (at 270) of the outer angles
    // fixes the orientation: share the rest between them to stay near the reference.
    if (!MayBeQuarterTurn(out[q])) return flipped;
    const double mid = ZgeNormalizeAngle(out[q]);
    if (std::fabs(mid - 90.0) <= 1e-6)
    {
        const double c = ((ref[p] - out[p]) + (ref[r] - out[r])) * 0.5;
        out[p] += c;
        out[r] += c;
    }
    else if (std::fabs(mid - 270.0) <= 1e-6)
    {
        const double c = ((ref[p] - out[p]) - (ref[r] - out[r])) * 0.5;
        out[p] += c;
        out[r] -= c;
    }
    return flipped;
}

double* ZgeRotationOrder::EulerToMatrix(double* m, const double* angles) const
{
    if (mIndex == kZgeSphericOrderIndex) return ZgeSphericToMatrix(m, angles);
    if (mIndex <= 0 || mIndex > 11) return ZgeEulerToMatrix(m, angles[0], angles[1], angles[2]);
    const ZgeOrderAxes& ax = AxesOf(mIndex);
    return ZgeEulerOrderToMatrix(m, angles[ax.p], angles[ax.q], angles[ax.r], mIndex);
}

double* ZgeRotationOrder::MatrixToEuler(double* angles, const double* m) const
{
    if (mIndex == kZgeSphericOrderIndex) return ZgeMatrixToSpheric(angles, m);
    if (mIndex <= 0 || mIndex > 11) return ZgeMatrixToEuler(angles, m);
    double e[3];
    ZgeMatrixToEulerOrder(e, m, mIndex);
    const ZgeOrderAxes& ax = AxesOf(mIndex);
    angles[ax.p] = e[0];
    angles[ax.q] = e[1];
    angles[ax.r] = e[2];
    return angles;
}

bool ZgeRotationOrder::ClosestEuler(double* out, const double* in, const double* prev) const
{
    if (mIndex == kZgeSphericOrderIndex)
    {
        if (out != in)
        {
            out[0] = in[0];
            out[1] = in[1];
            out[2] = in[2];
        }
        return false;
    }
    const ZgeOrderAxes& ax = AxesOf(mIndex);
    return ZgeClosestEuler(out, in, prev, ax.p, ax.q, ax.r);
}

} // namespace vyxplugins_200602_ZBaselib
