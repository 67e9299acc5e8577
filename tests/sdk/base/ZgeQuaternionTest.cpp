/*
 * Checks quaternions stored as x, y, z, w and their links to matrices, Euler angles, frames and a
 * small chain solver. A typical test makes a quaternion, converts it to a matrix and looks at
 * where a vector goes, which avoids relying on angles that may not be unique. Conversion to a
 * matrix writes only the 3x3 part, so buffers are set to the identity before a full 4x4 compare.
 * Units differ by function: Euler angles go in as degrees, while axis-angle input and spherical
 * angle output are in radians.
 */
#include "sdk/base/ZgeQuaternion.h"
#include "sdk/base/ZgeMatrix.h"

#include <gtest/gtest.h>

using namespace vyxplugins_200602_ZBaselib;

namespace
{
// Compares components, not rotations: q and -q turn a vector alike but do not match here. Tests
// that use it therefore also fix the sign that a function picks.
void ExpectQ(const double* q, double x, double y, double z, double w, double tol = 1e-12)
{
    EXPECT_NEAR(q[0], x, tol);
    EXPECT_NEAR(q[1], y, tol);
    EXPECT_NEAR(q[2], z, tol);
    EXPECT_NEAR(q[3], w, tol);
}
} // namespace

// At a half turn w is 0 and the matrix trace is -1, so x, y and z cannot be found by dividing by
// w. Each axis needs its own way through the conversion.
TEST(ZgeQuaternion, HalfTurnsAboutTheAxes)
{
    struct Case
    {
        double angles[3];
        double q[4];
    };
    const Case cases[] = {
        {{180, 0, 0}, {1, 0, 0, 0}},
        {{0, 180, 0}, {0, 1, 0, 0}},
        {{0, 0, 180}, {0, 0, 1, 0}}, // the last fallback branch
    };
    for (const Case& c : cases)
    {
        double m[16], q[4];
        ZgeMatrixSetIdentity(m);
        ZgeEulerToMatrix(m, c.angles);
        ZgeMatrixToQuaternion(q, m);
        ExpectQ(q, c.q[0], c.q[1], c.q[2], c.q[3]);
    }
    // An exact half turn about z, with no rounding from the sines.
    double m[16], q[4];
    ZgeMatrixSetIdentity(m);
    m[0] = -1;
    m[5] = -1;
    ZgeMatrixToQuaternion(q, m);
    ExpectQ(q, 0, 0, 1, 0, 0.0);
}

TEST(ZgeQuaternion, ToMatrixScalesAndKeepsOuterElements)
{
    // The three inputs are the identity, the identity at twice its length, and zero. The length is
    // divided out, and the zero quaternion gives the identity instead of a division by zero.
    const double qs[][4] = {{0, 0, 0, 1}, {0, 0, 0, 2}, {0, 0, 0, 0}};
    for (const auto& q : qs)
    {
        double m[16];
        for (double& v : m)
            v = 5.0;
        ZgeQuaternionToMatrix(m, q);
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                EXPECT_EQ(m[r * 4 + c], r == c ? 1.0 : 0.0);
        EXPECT_EQ(m[3], 5.0);
        EXPECT_EQ(m[12], 5.0);
        EXPECT_EQ(m[15], 5.0);
    }
}

TEST(ZgeQuaternion, MatrixRoundTrip)
{
    // The case with 90 as its second angle has no unique Euler angles, so the matrices are
    // compared and not the angles.
    const double rotations[][3] = {{10, 20, 30}, {170, -80, 45}, {-120, 10, 179}, {0, 0, 0}, {90, 90, 0}};
    for (const auto& r : rotations)
    {
        double m[16], q[4], m2[16];
        ZgeMatrixSetIdentity(m);
        ZgeEulerToMatrix(m, r);
        ZgeMatrixToQuaternion(q, m);
        EXPECT_NEAR(ZgeQuaternionSquareNorm(q), 1.0, 1e-12);
        ZgeMatrixSetIdentity(m2);
        ZgeQuaternionToMatrix(m2, q);
        EXPECT_EQ(ZgeMatrixCompare4x4(m, m2, 1e-9), 0) << r[0] << " " << r[1] << " " << r[2];
        double q2[4];
        // Converting the rebuilt matrix again must give the same signs as before, although q and
        // -q share one matrix.
        ZgeMatrixToQuaternion(q2, m2);
        ExpectQ(q2, q[0], q[1], q[2], q[3], 1e-9);
    }
}

TEST(ZgeQuaternion, ProductComposesRotations)
{
    // a (x) b turns by b first, then by a: its matrix is the product A * B.
    double qa[4], qb[4], q[4], m[16], ma[16], mb[16], ab[16];
    ZgeEulerToQuaternion(qa, 30, 0, 0);
    ZgeEulerToQuaternion(qb, 0, 40, 0);
    ZgeQuaternionMultiply(q, qa, qb);
    ZgeMatrixSetIdentity(m);
    ZgeQuaternionToMatrix(m, q);
    ZgeMatrixSetIdentity(ma);
    ZgeMatrixSetIdentity(mb);
    ZgeQuaternionToMatrix(ma, qa);
    ZgeQuaternionToMatrix(mb, qb);
    // ab needs no preset because the 4x4 product fills all 16 elements, unlike the conversions
    // above.
    ZgeMatrixMultiply4x4(ab, ma, mb);
    EXPECT_EQ(ZgeMatrixCompare4x4(m, ab, 1e-12), 0);
    // In-place on the first operand.
    ZgeQuaternionMultiply(qa, qa, qb);
    ExpectQ(qa, q[0], q[1], q[2], q[3], 0.0);
    // Hand-checked product of i and j is k.
    const double i[4] = {1, 0, 0, 0}, j[4] = {0, 1, 0, 0};
    double k[4];
    ZgeQuaternionMultiply(k, i, j);
    ExpectQ(k, 0, 0, 1, 0, 0.0);
}

TEST(ZgeQuaternion, ValueType)
{
    // A default quaternion is all zeros, not the identity rotation (0, 0, 0, 1).
    const ZgeQuaternion def;
    ExpectQ(def.mData, 0, 0, 0, 0, 0.0);
    // Equality allows a small difference per component: 5e-7 still passes and 2e-6 does not.
    EXPECT_TRUE(ZgeQuaternion(1, 2, 3, 4) == ZgeQuaternion(1, 2, 3 + 5e-7, 4));
    EXPECT_FALSE(ZgeQuaternion(1, 2, 3, 4) == ZgeQuaternion(1, 2, 3 + 2e-6, 4));
    EXPECT_EQ(ZgeQuaternion(1, 2, 3, 4).Compare(ZgeQuaternion(1, 2, 3, 4), 0.0), 0);
    // At tolerance 0 the bits decide, so 0.0 and -0.0 differ although they are numerically equal.
    EXPECT_NE(ZgeQuaternion(0.0, 0, 0, 0).Compare(ZgeQuaternion(-0.0, 0, 0, 0), 0.0), 0);

    ZgeQuaternion q(1, 2, 3, 4);
    EXPECT_EQ(q.Set(2, 9.0), 2);
    EXPECT_EQ(q.Get(2), 9.0);
    q.Conjugate();
    ExpectQ(q.mData, -1, -2, -9, 4, 0.0);
    // The conjugate was taken in place, so q is now (-1, -2, -9, 4). Negating and doubling it
    // gives (2, 4, 18, -8).
    const ZgeQuaternion n = (-q) * 2.0;
    ExpectQ(n.mData, 2, 4, 18, -8, 0.0);
    // The length is sqrt(9 + 16) = 5, which gives 3 / 5 and 4 / 5.
    ZgeQuaternion u(0, 3, 0, 4);
    u.Normalize();
    ExpectQ(u.mData, 0, 0.6, 0, 0.8);

    ZgeQuaternion e;
    const double zero[3] = {0, 0, 0};
    e.SetFromEuler(zero);
    ExpectQ(e.mData, 0, 0, 0, 1, 0.0);
}

TEST(ZgeQuaternion, SetFromEulerIsTheSphericalConvention)
{
    const double angles[3] = {10, 20, 30};
    ZgeQuaternion q;
    q.SetFromEuler(angles);
    double a[16], b[16];
    ZgeMatrixSetIdentity(a);
    ZgeMatrixSetIdentity(b);
    ZgeQuaternionToMatrix(a, q.mData);
    // The reference matrix is built with the named rotation order straight from the angles, so it
    // does not depend on the quaternion code.
    ZgeRotationOrder(kZgeSphericOrderIndex).EulerToMatrix(b, angles);
    EXPECT_EQ(ZgeMatrixCompare4x4(a, b, 1e-12), 0);
    // Its x axis is row 0 of its matrix.
    const ZgeTVector x = q.GetXAxis();
    EXPECT_NEAR(x[0], a[0], 1e-12);
    EXPECT_NEAR(x[1], a[1], 1e-12);
    EXPECT_NEAR(x[2], a[2], 1e-12);
}

TEST(ZgeQuaternion, DecomposeSignedMirror)
{
    double m[16], r[16], t[3], s[3];
    ZgeMatrixSetIdentity(m);
    m[0] = -1; // row 0 negated
    m[12] = 4;
    ZgeMatrixSetIdentity(r);
    // The determinant is -1, so all three factors become negative. Dividing the rows (-1, 0, 0),
    // (0, 1, 0) and (0, 0, 1) by -1 leaves diagonal (1, -1, -1), a proper half turn about x.
    ZgeMatrixDecomposeSigned(t, r, s, m);
    EXPECT_EQ(s[0], -1.0);
    EXPECT_EQ(s[1], -1.0);
    EXPECT_EQ(s[2], -1.0);
    EXPECT_EQ(t[0], 4.0);
    EXPECT_EQ(r[0], 1.0);
    EXPECT_EQ(r[5], -1.0);
    EXPECT_EQ(r[10], -1.0);
    EXPECT_TRUE(ZgeMatrixIsLeftHanded(m));

    // The unsigned form returns plain row lengths, so the mirror stays in r, which is then not a
    // pure rotation.
    ZgeMatrixDecompose(t, r, s, m);
    EXPECT_EQ(s[0], 1.0);
    EXPECT_EQ(r[0], -1.0);

    // Compose undoes decompose.
    const ZgeAffineMatrix a(ZgeTVector(1, 2, 3), ZgeTVector(10, 20, 30), ZgeTVector(2, 3, 4));
    double back[16];
    ZgeMatrixSetIdentity(back);
    ZgeMatrixDecompose(t, r, s, a.mData);
    ZgeMatrixCompose(back, t, r, s);
    EXPECT_EQ(ZgeMatrixCompare(back, a.mData, 1e-12), 0);
    // Row lengths carried onto a new rotation.
    ZgeMatrixCopyAll(back, a.mData);
    const ZgeRotationMatrix rot(40, 0, 0);
    // The rows of back take their directions from rot and keep their own lengths of 2, 3 and 4.
    ZgeMatrixKeepRowLengths(back, rot.mData);
    double sc[3];
    ZgeMatrixGetScaling(sc, back);
    EXPECT_NEAR(sc[0], 2, 1e-12);
    EXPECT_NEAR(sc[2], 4, 1e-12);
}

TEST(ZgeQuaternion, LimitAngle)
{
    const double axis[3] = {0, 0, 1};
    double q[4];
    ZgeQuaternionFromAxisAngle(q, axis, 90 * kZgeDegToRad);
    // The limit is in degrees, although the angle given to ZgeQuaternionFromAxisAngle is in
    // radians. The axis is kept and the turn is cut from 90 to 30.
    ZgeQuaternionLimitAngle(q, 30);
    double m[16], angles[3];
    ZgeMatrixSetIdentity(m);
    ZgeQuaternionToMatrix(m, q);
    ZgeMatrixToEuler(angles, m);
    EXPECT_NEAR(angles[0], 0, 1e-9);
    EXPECT_NEAR(angles[1], 0, 1e-9);
    EXPECT_NEAR(angles[2], 30, 1e-9);
    // A rotation within the limit is unchanged.
    ZgeQuaternionFromAxisAngle(q, axis, 20 * kZgeDegToRad);
    const double before[4] = {q[0], q[1], q[2], q[3]};
    ZgeQuaternionLimitAngle(q, 30);
    ExpectQ(q, before[0], before[1], before[2], before[3], 0.0);
}

TEST(ZgeQuaternion, ShortestArcs)
{
    const double a[3] = {2, 0, 0}, b[3] = {0, 0, 3};
    double q[4], m[16], v[3];
    ZgeQuaternionBetween(q, a, b);
    ZgeMatrixSetIdentity(m);
    ZgeQuaternionToMatrix(m, q);
    // Only the direction follows the arc: (2, 0, 0) lands on (0, 0, 2) and keeps its length of 2,
    // whatever the length of b.
    ZgeMatrixRotateVector(v, m, a);
    EXPECT_NEAR(v[0], 0, 1e-12);
    EXPECT_NEAR(v[2], 2, 1e-12);

    const double unitY[3] = {0, 1, 0};
    ZgeQuaternionFromXAxis(q, unitY);
    ZgeMatrixSetIdentity(m);
    ZgeQuaternionToMatrix(m, q);
    const double x[3] = {1, 0, 0};
    ZgeMatrixRotateVector(v, m, x);
    EXPECT_NEAR(v[1], 1, 1e-12);

    // From points: the arc between p1 - p0 = (2, 0, 0) and p2 - p0 = (0, 0, 3), as above.
    const double p0[3] = {1, 1, 1}, p1[3] = {3, 1, 1}, p2[3] = {1, 1, 4};
    double q2[4];
    // q was overwritten by the x axis case and is computed again. The result is not of unit
    // length: a x b = (0, -6, 0) and a.b + |a||b| = 0 + 2 * 3 = 6. Converting it to a matrix
    // divides the length out.
    ZgeQuaternionBetween(q, a, b);
    ZgeQuaternionBetweenPoints(q2, p0, p1, p2);
    ExpectQ(q2, q[0], q[1], q[2], q[3], 0.0);
    ExpectQ(q, 0, -6, 0, 6, 0.0); // (a x b, a.b + |a||b|)
}

TEST(ZgeQuaternion, FramesAndInterpolation)
{
    double frame[16], area, sine;
    const double p0[3] = {0, 0, 0}, p1[3] = {2, 0, 0}, p2[3] = {0, 2, 0};
    ASSERT_NE(ZgeTriangleFrame(frame, &area, &sine, p0, p1, p2), nullptr);
    // The area output is the length of the edge cross product, 2 * 2 = 4, which is twice the area
    // of the triangle. Dividing by both edge lengths gives the sine, 4 / (2 * 2) = 1.
    EXPECT_DOUBLE_EQ(area, 4.0);
    EXPECT_DOUBLE_EQ(sine, 1.0);
    EXPECT_NEAR(frame[2], 1.0, 1e-12); // row 0 is the unit normal (0, 0, 1)
    // Row 3 holds the centroid, whose x is (0 + 2 + 0) / 3.
    EXPECT_NEAR(frame[12], 2.0 / 3.0, 1e-12);
    EXPECT_NEAR(ZgeMatrixDeterminant3x3(frame), 1.0, 1e-12);
    // Two equal corners span no plane. The call then returns null but still sets both outputs to
    // 0.
    EXPECT_EQ(ZgeTriangleFrame(frame, &area, &sine, p0, p1, p1), nullptr);
    EXPECT_EQ(area, 0.0);
    EXPECT_EQ(sine, 0.0);

    const double dir[3] = {0, 0, 5}, up[3] = {0, 1, 0};
    EXPECT_DOUBLE_EQ(ZgeFrameFromDirection(frame, dir, up), 5.0);
    EXPECT_NEAR(frame[2], 1.0, 1e-12);
    EXPECT_NEAR(ZgeMatrixDeterminant3x3(frame), 1.0, 1e-12);
    const double upAlong[3] = {0, 0, 1};
    // An up vector parallel to the direction leaves the sideways axis undefined, so the frame
    // falls back to the identity. The length of 5 is returned all the same and does not reveal the
    // fallback.
    EXPECT_DOUBLE_EQ(ZgeFrameFromDirection(frame, dir, upAlong), 5.0);
    EXPECT_EQ(frame[0], 1.0); // identity

    const ZgeRotationMatrix ra(0, 0, 0), rb(0, 0, 90);
    double out[16], angles[3];
    ZgeMatrixInterpolateRotation(out, ra.mData, rb.mData, 0.5);
    ZgeMatrixToEuler(angles, out);
    EXPECT_NEAR(angles[2], 45, 1e-9);
    // A factor above 1 is clamped and gives the second matrix exactly. ZgeLerp3 below clamps too:
    // -1 gives 0, not -20.
    ZgeMatrixInterpolateRotation(out, ra.mData, rb.mData, 2.0);
    EXPECT_EQ(ZgeMatrixCompare4x4(out, rb.mData, 0.0), 0);

    const double a[3] = {0, 0, 0}, b[3] = {10, 20, 30};
    double l[3];
    ZgeLerp3(l, a, b, 0.25);
    EXPECT_DOUBLE_EQ(l[2], 7.5);
    ZgeLerp3(l, a, b, -1);
    EXPECT_EQ(l[1], 0.0);

    // The angle is the one opposite the first side: the cosine is (1 + 1 - 1) / 2 = 0.5, so 60
    // degrees. In the next case side 5 is cut to 2, which gives (1 + 1 - 4) / 2 = -1.
    EXPECT_NEAR(ZgeTriangleAngle(1, 1, 1), kZgeDegToRad * 60, 1e-12);
    EXPECT_NEAR(ZgeTriangleAngle(5, 1, 1), kZgeDegToRad * 180, 1e-12); // side clamped to b + c
}

// The Euler angles are worked out at the first getter call and then kept, as the flags show.
// Writing to mMatrix directly does not clear kEulerValid, so later getters still return the old
// angles.
TEST(ZgeQuaternion, CachedRotation)
{
    const ZgeRotationMatrix r(10, 20, 30);
    ZgeCachedRotation cached(r.mData);
    EXPECT_EQ(cached.mFlags, ZgeCachedRotation::kMatrixValid);
    EXPECT_NEAR(cached.GetY(), 20, 1e-9);
    EXPECT_EQ(cached.mFlags, ZgeCachedRotation::kMatrixValid | ZgeCachedRotation::kEulerValid);
    cached.mMatrix[0] = 42; // served from the cache now
    EXPECT_NEAR(cached.GetZ(), 30, 1e-9);
    ZgeQuaternion q;
    ZgeEulerToQuaternion(q.mData, 5, 6, 7);
    ZgeCachedRotation fromQ(q);
    EXPECT_NEAR(fromQ.GetX(), 5, 1e-9);
}

TEST(ZgeQuaternion, SolveChainReachesTarget)
{
    double points[9] = {0, 0, 0, 1, 0, 0, 2, 0, 0};
    // The target is sqrt(2), about 1.414, from the root. Two bones of length 1 can reach it, but
    // only by bending out of their straight start.
    const double target[3] = {1, 1, 0};
    ZgeSolveChain(points, 3, 2.0, target, 200);
    // Bone lengths are kept.
    EXPECT_NEAR(std::hypot(points[3], points[4]), 1.0, 1e-9);
    EXPECT_NEAR(std::hypot(points[6] - points[3], points[7] - points[4]), 1.0, 1e-9);
    EXPECT_NEAR(points[6], 1.0, 1e-3);
    EXPECT_NEAR(points[7], 1.0, 1e-3);
    double before[9] = {0, 0, 0, 1, 0, 0, 2, 0, 0};
    // With 0 as the last argument the tip stays at its starting x of 2.
    ZgeSolveChain(before, 3, 2.0, target, 0);
    EXPECT_EQ(before[6], 2.0);
}

TEST(ZgeQuaternion, ScalingInFrame)
{
    // The frame's x axis is (0, 1, 0) and its y axis is (-1, 0, 0), so the factors 3 and 2 change
    // places while z keeps 4.
    const ZgeRotationMatrix r(0, 0, 90);
    const double s[3] = {2, 3, 4};
    double out[3];
    ZgeScalingInFrame(out, r.mData, s);
    // Scaling applied after a quarter turn about z swaps x and y seen from the frame.
    EXPECT_NEAR(out[0], 3, 1e-12);
    EXPECT_NEAR(out[1], 2, 1e-12);
    EXPECT_NEAR(out[2], 4, 1e-12);
}

TEST(ZgeQuaternion, SphericalAnglesInRadians)
{
    struct Case
    {
        double degrees[3];
    };
    const Case cases[] = {{{0, 0, 0}}, {{35, 0, 0}}, {{0, 20, 30}}, {{0, -25, 15}}};
    for (const Case& c : cases)
    {
        ZgeQuaternion q;
        q.SetFromEuler(c.degrees);
        // Degrees went in and radians come out: 35 becomes about 0.611.
        const ZgeTVector r = q.GetSphericalAngles();
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(r[i], c.degrees[i] * kZgeDegToRad, 1e-9) << i;
        EXPECT_EQ(r[3], 0.0);
    }
}

TEST(ZgeQuaternion, AimRotation)
{
    const double from[3] = {1, 1, 1}, to[3] = {2, 1, 1};
    const double dir[3] = {1, 0, 0};
    double m[16], v[3];
    // The distance is 1 and the height 0.5, so the x axis rises with a sine of 0.5, or 30 degrees,
    // which leaves sqrt(1 - 0.25) along x.
    ZgeAimRotation(m, from, to, 0.5);
    ZgeMatrixRotateVector(v, m, dir);
    EXPECT_NEAR(v[0], std::sqrt(0.75), 1e-12);
    EXPECT_NEAR(v[1], 0.5, 1e-12);
    EXPECT_NEAR(v[2], 0.0, 1e-12);
    ZgeAimRotation(m, from, to, 3.0); // higher than the distance: straight up
    ZgeMatrixRotateVector(v, m, dir);
    EXPECT_NEAR(v[1], 1.0, 1e-12);
    // Equal points give neither a direction nor a distance to divide by, and the result is the
    // exact identity in all 16 elements.
    ZgeAimRotation(m, from, from, 1.0);
    double id[16];
    ZgeMatrixSetIdentity(id);
    EXPECT_EQ(ZgeMatrixCompare4x4(m, id, 0.0), 0);
}
