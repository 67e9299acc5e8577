/*
 * Converts rotations between quaternions, row-vector matrices and angles, and builds arcs, frames
 * and a joint-chain solver on those conversions. The arc builders return unnormalised quaternions;
 * ZgeQuaternionToMatrix divides by the squared norm, so aiming, blending and chain solving hand
 * them straight to it. It writes just the 3x3 part, which is why its callers here first fill the
 * matrix with the identity or a copy. Decomposition splits a matrix into row lengths, unit rows
 * and translation, and composition multiplies them back. ZgeCachedRotation computes its angles
 * once, from whichever source its flags select.
 */
#include "sdk/base/ZgeQuaternion.h"

#include <cstring>

#include "sdk/base/ZgeMatrix.h"

namespace vyxplugins_200602_ZBaselib
{

namespace
{
inline double& At(double* m, int r, int c)
{
    return m[r * 4 + c];
}
inline double At(const double* m, int r, int c)
{
    return m[r * 4 + c];
}
inline double RowLength(const double* m, int r)
{
    return std::sqrt(At(m, r, 0) * At(m, r, 0) + At(m, r, 1) * At(m, r, 1) + At(m, r, 2) * At(m, r, 2));
}
} // namespace

double* ZgeQuaternionToMatrix(double* m, const double* q)
{
    const double x = q[0], y = q[1], z = q[2], w = q[3];
    const double n = x * x + y * y + z * z + w * w;
    // For q = (0, 0, 2, 2), n is 8 and e is 0.25, so row 0 becomes (0, 1, 0): a 90 degree turn
    // about z, the same as for the unit quaternion.
    const double e = n == 0.0 ? 0.0 : 2.0 / n;
    At(m, 0, 0) = 1.0 - e * (y * y + z * z);
    At(m, 0, 1) = e * (x * y + w * z);
    At(m, 0, 2) = e * (x * z - w * y);
    At(m, 1, 0) = e * (x * y - w * z);
    At(m, 1, 1) = 1.0 - e * (x * x + z * z);
    At(m, 1, 2) = e * (y * z + w * x);
    At(m, 2, 0) = e * (x * z + w * y);
    At(m, 2, 1) = e * (y * z - w * x);
    At(m, 2, 2) = 1.0 - e * (x * x + y * y);
    return m;
}

// Expects unit, right-handed rows, since scaling would shift the trace. For a rotation t equals w
// squared; the later branches handle half turns, where w vanishes and the off-diagonal differences
// carry no axis.
double* ZgeMatrixToQuaternion(double* q, const double* m)
{
    const double t = (At(m, 0, 0) + At(m, 1, 1) + At(m, 2, 2) + 1.0) / 4.0;
    if (t > kZgeSmallValue)
    {
        const double st = std::sqrt(t);
        // Each off-diagonal difference is 4w times a component, so 0.25 / w recovers it.
        const double f = 0.25 / st;
        q[3] = st;
        q[0] = (At(m, 1, 2) - At(m, 2, 1)) * f;
        q[1] = (At(m, 2, 0) - At(m, 0, 2)) * f;
        q[2] = (At(m, 0, 1) - At(m, 1, 0)) * f;
        return q;
    }
    q[3] = 0.0;
    // With w = 0 this is x squared, and element (0, 1) is 2xy, which yields y once x is known.
    const double t2 = -(At(m, 1, 1) + At(m, 2, 2)) / 2.0;
    if (t2 > kZgeSmallValue)
    {
        const double x = std::sqrt(t2);
        q[0] = x;
        q[1] = At(m, 0, 1) * 0.5 / x;
        q[2] = At(m, 0, 2) * 0.5 / x;
        return q;
    }
    q[0] = 0.0;
    // With w and x both 0 this is y squared. If it vanishes too, the axis is z: diag(-1, -1, 1)
    // falls through to (0, 0, 1, 0).
    const double t3 = (1.0 - At(m, 2, 2)) / 2.0;
    if (t3 > kZgeSmallValue)
    {
        const double y = std::sqrt(t3);
        q[1] = y;
        q[2] = At(m, 1, 2) * 0.5 / y;
        return q;
    }
    q[1] = 0.0;
    q[2] = 1.0;
    return q;
}

// As with the matrix product, b is the rotation applied first. The locals hold the whole result
// before out is written, because out may be an operand.
double* ZgeQuaternionMultiply(double* out, const double* a, const double* b)
{
    const double x = a[3] * b[0] + a[0] * b[3] + a[1] * b[2] - a[2] * b[1];
    const double y = a[3] * b[1] - a[0] * b[2] + a[1] * b[3] + a[2] * b[0];
    const double z = a[3] * b[2] + a[0] * b[1] - a[1] * b[0] + a[2] * b[3];
    const double w = a[3] * b[3] - a[0] * b[0] - a[1] * b[1] - a[2] * b[2];
    out[0] = x;
    out[1] = y;
    out[2] = z;
    out[3] = w;
    return out;
}

// Compares components, not rotations: q and -q differ although they turn alike, and with tolerance
// 0 so do 0.0 and -0.0.
int ZgeQuaternion::Compare(const ZgeQuaternion& other, double tolerance) const
{
    if (tolerance == 0.0)
    {
        const int r = std::memcmp(mData, other.mData, sizeof(mData));
        return r == 0 ? 0 : (r < 0 ? -1 : 1);
    }
    for (int i = 0; i < 4; ++i)
        if (std::fabs(mData[i] - other.mData[i]) > tolerance) return 1;
    return 0;
}

ZgeQuaternion& ZgeQuaternion::SetFromEuler(const double* angles)
{
    const double hx = angles[0] * kZgeHalfDegToRad;
    const double hy = angles[1] * kZgeHalfDegToRad;
    const double hz = angles[2] * kZgeHalfDegToRad;
    const double sx = std::sin(hx), cx = std::cos(hx);
    const double sy = std::sin(hy), cy = std::cos(hy);
    const double sz = std::sin(hz), cz = std::cos(hz);
    // This is the product (0, sy, sz, cy*cz) (x) (sx, 0, 0, cx): a twist about x first, then a
    // swing without x part. Its squared length is 1 + sy*sy*sz*sz, hence the final normalisation.
    mData[0] = sx * cz * cy;
    mData[1] = sx * sz + sy * cx;
    mData[2] = sz * cx - sx * sy;
    mData[3] = cx * cz * cy;
    return Normalize();
}

// Equals row 0 of ZgeQuaternionToMatrix for a unit quaternion; the norm is not divided out here.
ZgeTVector ZgeQuaternion::GetXAxis() const
{
    const double x = mData[0], y = mData[1], z = mData[2], w = mData[3];
    return ZgeTVector(2.0 * (0.5 - y * y - z * z), 2.0 * (w * z + x * y), 2.0 * (z * x - w * y), 0.0);
}

// Inverts SetFromEuler, but in radians: the swing is rebuilt from the image of the x axis, and the
// twist comes from x / w, where the swing cosines cancel.
ZgeTVector ZgeQuaternion::GetSphericalAngles() const
{
    ZgeQuaternion p(*this);
    p.Normalize();
    double m[16];
    ZgeMatrixSetIdentity(m);
    ZgeQuaternionToMatrix(m, p.mData);
    double v[4] = {0.0, -At(m, 0, 2), At(m, 0, 1), 1.0 + At(m, 0, 0)};
    ZgeVectorNormalize4(v, v);
    // Normalising the swing divided sy and sz by sqrt(1 + sy*sy*sz*sz); s restores that factor.
    // For y = z = 90 degrees r is 0.16, d is 0.36 and s is sqrt(1.25). Near r = 0 the quotient
    // would approach 0/0, so s stays 1.
    const double r = v[1] * v[1] * v[2] * v[2];
    double s = 1.0;
    if (r > 1e-6)
    {
        double d = 1.0 - 4.0 * r;
        // In exact arithmetic r is at most 0.25; rounding may push d just below zero.
        if (d < 0.0) d = 0.0;
        s = std::sqrt(0.5 * (1.0 - std::sqrt(d)) / r);
    }
    const double ax =
        std::fabs(p.mData[3]) > 1e-6 ? std::atan2(p.mData[0] / p.mData[3], 1.0) : 1.5707963267948966;
    return ZgeTVector(2.0 * ax, 2.0 * std::asin(s * v[1]), 2.0 * std::asin(s * v[2]), 0.0);
}

ZgeCachedRotation::ZgeCachedRotation(const double* m)
    : mQuaternion(0.0, 0.0, 0.0, 1.0), mAngles{0.0, 0.0, 0.0}, mFlags(kMatrixValid)
{
    ZgeMatrixCopyAll(mMatrix, m);
}

// With no flag set the identity matrix is a mere filler, and GetAngles reads the quaternion
// instead.
ZgeCachedRotation::ZgeCachedRotation(const ZgeQuaternion& q)
    : mQuaternion(q), mAngles{0.0, 0.0, 0.0}, mFlags(0)
{
    ZgeMatrixSetIdentity(mMatrix);
}

// The angles are computed on the first request and reused afterwards. Code that changes the public
// matrix or quaternion later must clear kEulerValid, or the old angles are returned.
const double* ZgeCachedRotation::GetAngles()
{
    if (!(mFlags & kEulerValid))
    {
        if (mFlags & kMatrixValid)
            ZgeMatrixToEuler(mAngles, mMatrix);
        else
            ZgeQuaternionToEuler(mAngles, mQuaternion.mData);
        mFlags |= kEulerValid;
    }
    return mAngles;
}

// ---- decomposition ----

void ZgeMatrixDecompose(double* t, double* r, double* s, const double* m)
{
    double len[3];
    for (int i = 0; i < 3; ++i)
        len[i] = RowLength(m, i);
    // Lengths and translation are read before any output is written, so r may be m itself. Rows
    // must have nonzero length, as they are divided by it.
    double tr[3] = {At(m, 3, 0), At(m, 3, 1), At(m, 3, 2)};
    for (int i = 0; i < 3; ++i)
        for (int c = 0; c < 3; ++c)
            At(r, i, c) = At(m, i, c) / len[i];
    for (int i = 0; i < 3; ++i)
    {
        s[i] = len[i];
        t[i] = tr[i];
    }
}

void ZgeMatrixDecomposeSigned(double* t, double* r, double* s, const double* m)
{
    double len[3];
    // Negating all three rows flips the determinant's sign, so r comes out right-handed, and
    // multiplying by the negative lengths gives back m. For diag(-2, 1, 1) s is (-2, -1, -1) and r
    // is diag(1, -1, -1).
    const double sign = ZgeMatrixIsLeftHanded(m) ? -1.0 : 1.0;
    for (int i = 0; i < 3; ++i)
        len[i] = sign * RowLength(m, i);
    double tr[3] = {At(m, 3, 0), At(m, 3, 1), At(m, 3, 2)};
    for (int i = 0; i < 3; ++i)
        for (int c = 0; c < 3; ++c)
            At(r, i, c) = At(m, i, c) / len[i];
    for (int i = 0; i < 3; ++i)
    {
        s[i] = len[i];
        t[i] = tr[i];
    }
}

bool ZgeMatrixIsLeftHanded(const double* m)
{
    return ZgeMatrixDeterminant3x3(m) < 0.0;
}

double* ZgeMatrixCompose(double* m, const double* t, const double* r, const double* s)
{
    ZgeMatrixScaleRows(m, r, s);
    At(m, 3, 0) = t[0];
    At(m, 3, 1) = t[1];
    At(m, 3, 2) = t[2];
    return m;
}

double* ZgeMatrixNormalizeRows(double* out, const double* m)
{
    if (out != m) ZgeMatrixCopyAll(out, m);
    for (int i = 0; i < 3; ++i)
    {
        // A zero row stays zero rather than turning into NaN.
        const double len = RowLength(out, i);
        if (len == 0.0) continue;
        for (int c = 0; c < 3; ++c)
            At(out, i, c) /= len;
    }
    return out;
}

// The rows of r should be unit length, since their own length multiplies into the result.
double* ZgeMatrixKeepRowLengths(double* m, const double* r)
{
    for (int i = 0; i < 3; ++i)
    {
        const double len = RowLength(m, i);
        const double row[3] = {At(r, i, 0), At(r, i, 1), At(r, i, 2)};
        for (int c = 0; c < 3; ++c)
            At(m, i, c) = row[c] * len;
    }
    return m;
}

// ---- shortest arcs, frames and limits ----

double* ZgeQuaternionFromXAxis(double* q, const double* v)
{
    const double x = v[0], y = v[1], z = v[2];
    q[0] = 0.0;
    q[1] = -z;
    q[2] = y;
    q[3] = x + 1.0;
    return q;
}

double* ZgeQuaternionBetween(double* q, const double* a, const double* b)
{
    double c[3];
    ZgeVectorCross(c, a, b);
    // The sum is |a||b|(1 + cosine) and the cross product has length |a||b| times the sine, so
    // their ratio is the tangent of half the angle. For (1, 0, 0) and (0, 2, 0) q is (0, 0, 2, 2),
    // a 90 degree turn. Exactly opposite vectors give a zero quaternion.
    q[3] = ZgeVectorDot(a, b) + ZgeVectorLength(a) * ZgeVectorLength(b);
    q[0] = c[0];
    q[1] = c[1];
    q[2] = c[2];
    return q;
}

double* ZgeQuaternionBetween(double* q, const float* a, const float* b)
{
    const double da[3] = {a[0], a[1], a[2]};
    const double db[3] = {b[0], b[1], b[2]};
    return ZgeQuaternionBetween(q, da, db);
}

double* ZgeQuaternionBetweenUnit(double* q, const double* a, const double* b)
{
    double c[3];
    ZgeVectorCross(c, a, b);
    q[3] = ZgeVectorDot(a, b) + 1.0;
    q[0] = c[0];
    q[1] = c[1];
    q[2] = c[2];
    return q;
}

double* ZgeQuaternionBetweenPoints(double* q, const double* p0, const double* p1, const double* p2)
{
    double a[3], b[3];
    ZgeArraySubtract(a, p1, p0, 3);
    ZgeArraySubtract(b, p2, p0, 3);
    return ZgeQuaternionBetween(q, a, b);
}

// Row 0 keeps its direction and row 1 only fixes the plane, so the two must not be parallel. Row 2
// has to be taken from the old row 1 before that is replaced; the last cross product is of
// perpendicular unit vectors and needs no normalising.
double* ZgeFrameOrthonormalize(double* frame)
{
    double* r0 = frame;
    double* r1 = frame + 4;
    double* r2 = frame + 8;
    ZgeVectorNormalize(r0, r0);
    ZgeVectorCross(r2, r0, r1);
    ZgeVectorNormalize(r2, r2);
    ZgeVectorCross(r1, r2, r0);
    return frame;
}

double* ZgeQuaternionFromAxisAngle(double* q, const double* axis, double radians)
{
    const double s = std::sin(radians / 2.0);
    const double c = std::cos(radians / 2.0);
    q[0] = axis[0] * s;
    q[1] = axis[1] * s;
    q[2] = axis[2] * s;
    q[3] = c;
    return q;
}

double* ZgeQuaternionLimitAngle(double* q, double degrees)
{
    const double f = std::cos(degrees * kZgeHalfDegToRad);
    const double n = ZgeQuaternionSquareNorm(q);
    const double w2 = q[3] * q[3];
    // Compares squared cosines of the half angles, so the sign of w and the length of q don't
    // matter. With (1, 0, 0, 1) and a limit of 60 degrees, 0.5 < 0.75 and q becomes (0.5, 0, 0,
    // 0.866). Within the limit q is left unchanged, even if unnormalised.
    if (w2 / n < f * f)
    {
        const double k = std::sqrt((1.0 - f * f) / (n - w2));
        q[0] *= k;
        q[1] *= k;
        q[2] *= k;
        q[3] = q[3] < 0.0 ? -f : f;
    }
    return q;
}

double ZgeTriangleAngle(double a, double b, double c)
{
    // A side longer than b + c cannot close the triangle and is cut to the straight pose: 10, 3, 4
    // uses 7 and gives pi. A side that is too short ends in the clamp to cosine 1, angle 0.
    const double g = a < b + c ? a : b + c;
    const double den = 2.0 * b * c;
    if (den == 0.0) return 0.0;
    double cosine = (b * b + c * c - g * g) / den;
    if (cosine > 1.0)
        cosine = 1.0;
    else if (cosine < -1.0)
        cosine = -1.0;
    return std::acos(cosine);
}

double* ZgeTriangleFrame(double* frame, double* areaOut, double* sineOut, const double* p0, const double* p1,
                         const double* p2)
{
    ZgeMatrixSetIdentity(frame);
    double e1[3], e2[3], normal[3];
    ZgeArraySubtract(e1, p1, p0, 3);
    ZgeArraySubtract(e2, p2, p0, 3);
    ZgeVectorCross(normal, e1, e2);
    // The cross product's length is twice the triangle's area: legs 3 and 4 at a right angle give
    // 12. Divided by both edge lengths it is the sine of the angle at p0.
    const double area = ZgeVectorLength(normal);
    *areaOut = area;
    if (!(area > 0.0))
    {
        *areaOut = 0.0;
        *sineOut = 0.0;
        return nullptr;
    }
    *sineOut = area / ZgeVectorLength(e1) / ZgeVectorLength(e2);
    ZgeVectorNormalize(frame, normal);
    ZgeVectorAdd(frame + 4, e1, e2);
    ZgeVectorCross(frame + 8, frame, frame + 4);
    ZgeFrameOrthonormalize(frame);
    for (int c = 0; c < 3; ++c)
        At(frame, 3, c) = (p0[c] + p1[c] + p2[c]) * 0.3333333333333333;
    return frame;
}

// Row 0 is the direction, row 1 is up x row 0, and row 2 is the part of up perpendicular to it.
// The length of dir is returned even when up is parallel to it and the frame stays the identity,
// so a nonzero result doesn't prove the frame was built.
double ZgeFrameFromDirection(double* frame, const double* dir, const double* up)
{
    ZgeMatrixSetIdentity(frame);
    const double len = ZgeVectorLength(dir);
    if (len == 0.0) return len;
    double r0[3], r1[3], r2[3];
    ZgeVectorNormalize(r0, dir);
    ZgeVectorCross(r1, up, r0);
    if (ZgeVectorLength(r1) == 0.0) return len;
    ZgeVectorNormalize(r1, r1);
    ZgeVectorCross(r2, r0, r1);
    for (int c = 0; c < 3; ++c)
    {
        At(frame, 0, c) = r0[c];
        At(frame, 1, c) = r1[c];
        At(frame, 2, c) = r2[c];
    }
    return len;
}

double* ZgeLerp3(double* out, const double* a, const double* b, double t)
{
    if (t <= 0.0) return ZgeArrayCopy(out, a, 3);
    if (t >= 1.0) return ZgeArrayCopy(out, b, 3);
    for (int i = 0; i < 3; ++i)
        out[i] = (1.0 - t) * a[i] + t * b[i];
    return out;
}

double* ZgeMatrixInterpolateRotation(double* out, const double* a, const double* b, double t)
{
    if (t <= 0.0) return ZgeMatrixCopyAll(out, a);
    if (t >= 1.0) return ZgeMatrixCopyAll(out, b);
    double qa[4], qb[4];
    ZgeMatrixToQuaternion(qa, a);
    ZgeMatrixToQuaternion(qb, b);
    const double dot = qa[0] * qb[0] + qa[1] * qb[1] + qa[2] * qb[2] + qa[3] * qb[3];
    // Opposite quaternions are the same rotation; flipping one makes the blend take the shorter
    // way.
    if (dot < 0.0)
        for (double& c : qa)
            c = -c;
    double q[4];
    for (int i = 0; i < 4; ++i)
        q[i] = (1.0 - t) * qa[i] + t * qb[i];
    // The elements outside the 3x3 part are those of a.
    if (out != a) ZgeMatrixCopyAll(out, a);
    return ZgeQuaternionToMatrix(out, q);
}

// Rotation that turns to - from, within its vertical plane, until its y component equals height.
// For a difference of (3, 4, 0) and height 3, k is 4/3 and the target (4, 3, 0), still of length
// 5. A height beyond the distance aims straight up or down.
double* ZgeAimRotation(double* m, const double* from, const double* to, double height)
{
    ZgeMatrixSetIdentity(m);
    double d[3];
    ZgeArraySubtract(d, to, from, 3);
    const double dist = ZgeVectorLength(d);
    if (dist == 0.0) return m;
    const double horiz = std::sqrt(d[0] * d[0] + d[2] * d[2]);
    double target[3];
    if (std::fabs(height) >= dist || horiz == 0.0)
    {
        target[0] = 0.0;
        target[1] = height < 0.0 ? -dist : dist;
        target[2] = 0.0;
    }
    else
    {
        const double k = std::sqrt(dist * dist - height * height) / horiz;
        target[0] = d[0] * k;
        target[1] = height;
        target[2] = d[2] * k;
    }
    double q[4];
    ZgeQuaternionBetween(q, d, target);
    return ZgeQuaternionToMatrix(m, q);
}

// Lengths of the rows of m, then sIn, then the inverse of m. With m a 90 degree turn about z, (2,
// 3, 4) becomes (3, 2, 4). Both work matrices start as the identity because the affine routines
// leave column 3 unwritten.
double* ZgeScalingInFrame(double* sOut, const double* m, const double* sIn)
{
    double sc[16], p[16], inv[16];
    ZgeMatrixScaling(sc, sIn);
    ZgeMatrixSetIdentity(p);
    ZgeMatrixMultiply(p, sc, m);
    ZgeMatrixSetIdentity(inv);
    ZgeMatrixInverse(inv, m);
    ZgeMatrixMultiply(p, inv, p);
    return ZgeMatrixGetScaling(sOut, p);
}

// Cyclic coordinate descent: each pass goes from the joint before the end back to the first,
// turning all later points rigidly about it, so segment lengths are kept and point 0 stays put.
// There is no convergence test; all passes run.
void ZgeSolveChain(double* points, int count, double reach, const double* target, int iterations)
{
    if (count < 2 || iterations < 1 || !points || !target) return;
    const double reach2 = reach * reach;
    for (int pass = 0; pass < iterations; ++pass)
    {
        for (int i = count - 2; i >= 0; --i)
        {
            const double* joint = points + 3 * i;
            const double* end = points + 3 * (count - 1);
            double u[3], v[3], q[4];
            ZgeArraySubtract(u, end, joint, 3);
            ZgeArraySubtract(v, target, joint, 3);
            ZgeQuaternionBetween(q, u, v);
            // A zero reach would scale by infinity; leave the arc unscaled then.
            if (reach2 > 0.0)
            {
                // Scaling the vector part scales the tangent of the half angle. With the end at
                // half of reach, k is 0.25 and a 90 degree arc shrinks to about 28 degrees.
                const double k = ZgeVectorSquareLength(u) / reach2;
                q[0] *= k;
                q[1] *= k;
                q[2] *= k;
            }
            double rot[16];
            ZgeMatrixSetIdentity(rot);
            ZgeQuaternionToMatrix(rot, q);
            for (int k = i + 1; k < count; ++k)
            {
                double* pt = points + 3 * k;
                double rel[3];
                ZgeArraySubtract(rel, pt, joint, 3);
                ZgeMatrixRotateVector(rel, rot, rel);
                ZgeVectorAdd(pt, joint, rel);
            }
        }
    }
}

} // namespace vyxplugins_200602_ZBaselib
