#include "sdk/base/ZgeEuler.h"
#include "sdk/base/ZgeMatrix.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>

using namespace vyxplugins_200602_ZBaselib;

namespace
{
void ExpectAngles(const double* got, double x, double y, double z, double tol = 1e-9)
{
    EXPECT_NEAR(got[0], x, tol);
    EXPECT_NEAR(got[1], y, tol);
    EXPECT_NEAR(got[2], z, tol);
}

// Elementary rotation about one axis in the row-vector convention.
void AxisRotation(double* m, int axis, double degrees)
{
    const double a[3] = {axis == 0 ? degrees : 0.0, axis == 1 ? degrees : 0.0, axis == 2 ? degrees : 0.0};
    ZgeMatrixSetIdentity(m);
    ZgeEulerToMatrix(m, a);
}
} // namespace

TEST(ZgeEuler, XYZFastPathRoundTripAndGimbal)
{
    struct Case
    {
        double in[3], out[3];
    };
    const Case cases[] = {
        {{10, 20, 30}, {10, 20, 30}},
        {{30, -90, 40}, {70, -90, 0}}, // x + z collapses into x
        {{30, 90, 40}, {-10, 90, 0}},  // x - z
        {{-170, 45, 120}, {-170, 45, 120}},
    };
    for (const Case& c : cases)
    {
        double m[16], angles[3];
        ZgeMatrixSetIdentity(m);
        ZgeEulerToMatrix(m, c.in[0], c.in[1], c.in[2]);
        ZgeMatrixToEuler(angles, m);
        ExpectAngles(angles, c.out[0], c.out[1], c.out[2]);
    }
}

TEST(ZgeEuler, XYZIsRxThenRyThenRz)
{
    double rx[16], ry[16], rz[16], expected[16], m[16];
    AxisRotation(rx, 0, 10);
    AxisRotation(ry, 1, 20);
    AxisRotation(rz, 2, 30);
    // Rz * (Ry * Rx): Rx applied first.
    ZgeMatrixMultiply4x4(expected, ry, rx);
    ZgeMatrixMultiply4x4(expected, rz, expected);
    ZgeMatrixSetIdentity(m);
    ZgeEulerToMatrix(m, 10, 20, 30);
    EXPECT_EQ(ZgeMatrixCompare4x4(m, expected, 1e-12), 0);
}

TEST(ZgeEuler, OnlyThe3x3PartIsWritten)
{
    double m[16];
    for (double& v : m)
        v = 7.0;
    ZgeEulerToMatrix(m, 10, 20, 30);
    EXPECT_EQ(m[3], 7.0);
    EXPECT_EQ(m[12], 7.0);
    EXPECT_EQ(m[15], 7.0);
}

TEST(ZgeEuler, GimbalThresholdDiffersBetweenPaths)
{
    double m[16], angles[3], ordered[3];
    ZgeMatrixSetIdentity(m);
    const double s = 1.0 - 5e-7;
    const double c = std::sqrt(1.0 - s * s);
    // Rotation about y whose m(0,2) is 1 - 5e-7.
    m[0] = c;
    m[2] = s;
    m[8] = -s;
    m[10] = c;
    ZgeMatrixToEuler(angles, m);
    EXPECT_EQ(angles[1], -90.0);
    EXPECT_EQ(angles[2], 0.0);
    ZgeMatrixToEulerOrder(ordered, m, 0);
    EXPECT_NE(ordered[1], -90.0);
    EXPECT_NEAR(ordered[1], -90.0, 0.1);
}

TEST(ZgeEuler, EveryOrderRoundTrips)
{
    // The six orders without repeated axis give back their angles; the repeated-axis orders
    // give an equivalent triple (the same matrix).
    for (int n = 0; n < 12; ++n)
    {
        double m[16], back[3], m2[16];
        ZgeMatrixSetIdentity(m);
        ZgeEulerOrderToMatrix(m, 10, 20, 30, n);
        ZgeMatrixToEulerOrder(back, m, n);
        if ((n & 1) == 0) ExpectAngles(back, 10, 20, 30);
        ZgeMatrixSetIdentity(m2);
        ZgeEulerOrderToMatrix(m2, back, n);
        EXPECT_EQ(ZgeMatrixCompare4x4(m, m2, 1e-9), 0) << n;
    }
    double m[16], back[3];
    ZgeMatrixSetIdentity(m);
    ZgeEulerOrderToMatrix(m, 10, 20, 30, 3);
    ZgeMatrixToEulerOrder(back, m, 3);
    ExpectAngles(back, -170, -20, -150);
}

TEST(ZgeEuler, OrderZeroEqualsFastPath)
{
    double a[16], b[16];
    ZgeMatrixSetIdentity(a);
    ZgeMatrixSetIdentity(b);
    ZgeEulerToMatrix(a, 12, -34, 56);
    ZgeEulerOrderToMatrix(b, 12, -34, 56, 0);
    EXPECT_EQ(ZgeMatrixCompare4x4(a, b, 1e-12), 0);
}

TEST(ZgeEuler, OrderMeaningFirstAxisAppliedFirst)
{
    // For each Euler order the matrix is R(first) then R(second) then R(third).
    const int axesOf[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 2, 0}, {1, 0, 2}, {2, 0, 1}, {2, 1, 0}};
    const double angle[3] = {15, -25, 40};
    for (int e = 0; e < 6; ++e)
    {
        double r0[16], r1[16], r2[16], expected[16], m[16];
        AxisRotation(r0, axesOf[e][0], angle[0]);
        AxisRotation(r1, axesOf[e][1], angle[1]);
        AxisRotation(r2, axesOf[e][2], angle[2]);
        ZgeMatrixMultiply4x4(expected, r1, r0);
        ZgeMatrixMultiply4x4(expected, r2, expected);
        ZgeMatrixSetIdentity(m);
        ZgeEulerOrderToMatrix(m, angle[0], angle[1], angle[2], 2 * e);
        EXPECT_EQ(ZgeMatrixCompare4x4(m, expected, 1e-12), 0) << "order " << e;
    }
}

TEST(ZgeRotationOrder, EulerVectorIsAlwaysXYZ)
{
    // Twelve orders through the object: Euler -> matrix -> Euler gives back the vector.
    for (int e = 0; e < 6; ++e)
    {
        const ZgeRotationOrder order(2 * e);
        const double in[3] = {10, 20, 30};
        double m[16], out[4] = {0, 0, 0, 99};
        ZgeMatrixSetIdentity(m);
        order.EulerToMatrix(m, in);
        order.MatrixToEuler(out, m);
        ExpectAngles(out, 10, 20, 30);
        EXPECT_EQ(out[3], 99.0);
    }
    // Euler ZYX of a pure 30 degree turn about z.
    double m[16], out[3];
    AxisRotation(m, 2, 30);
    ZgeRotationOrder(10).MatrixToEuler(out, m);
    ExpectAngles(out, 0, 0, 30);
}

TEST(ZgeRotationOrder, OutOfRangeIndexActsAsXYZ)
{
    double a[16], b[16];
    ZgeMatrixSetIdentity(a);
    ZgeMatrixSetIdentity(b);
    const double in[3] = {5, 6, 7};
    ZgeRotationOrder(99).EulerToMatrix(a, in);
    ZgeRotationOrder(-3).EulerToMatrix(b, in);
    double c[16];
    ZgeMatrixSetIdentity(c);
    ZgeEulerToMatrix(c, in);
    EXPECT_EQ(ZgeMatrixCompare4x4(a, c, 0.0), 0);
    EXPECT_EQ(ZgeMatrixCompare4x4(b, c, 0.0), 0);
    double d[16];
    ZgeMatrixSetIdentity(d);
    ZgeEulerOrderToMatrix(d, 5, 6, 7, 40);
    EXPECT_EQ(ZgeMatrixCompare4x4(d, c, 1e-12), 0);
    int p, q, r;
    EXPECT_FALSE(ZgeRotationOrderAxes(13, &p, &q, &r));
    EXPECT_TRUE(ZgeRotationOrderAxes(7, &p, &q, &r));
    EXPECT_EQ(p * 100 + q * 10 + r, 102);
}

TEST(ZgeRotationOrder, Spherical)
{
    const ZgeRotationOrder spheric(12);
    double m[16], out[3];
    ZgeMatrixSetIdentity(m);
    spheric.MatrixToEuler(out, m);
    ExpectAngles(out, 0, 0, 0);

    ZgeMatrixSetIdentity(m);
    m[0] = -1.0;
    spheric.MatrixToEuler(out, m);
    ExpectAngles(out, 180, 180, 180);

    const double cases[][3] = {{10, 20, 30}, {40, -25, 15}, {0, 0, 0}, {-60, 5, -10}};
    for (const auto& in : cases)
    {
        ZgeMatrixSetIdentity(m);
        spheric.EulerToMatrix(m, in);
        spheric.MatrixToEuler(out, m);
        ExpectAngles(out, in[0], in[1], in[2]);
    }
    // The closest-triple search leaves spherical angles alone.
    const double in[3] = {10, 0, 0}, prev[3] = {350, 0, 0};
    double res[3];
    EXPECT_FALSE(spheric.ClosestEuler(res, in, prev));
    ExpectAngles(res, 10, 0, 0, 0.0);
}

TEST(ZgeEuler, NormalizeAndClosestAngle)
{
    EXPECT_DOUBLE_EQ(ZgeNormalizeAngle(-30), 330);
    EXPECT_DOUBLE_EQ(ZgeNormalizeAngle(720), 0);
    EXPECT_DOUBLE_EQ(ZgeNormalizeAngle(359.5), 359.5);
    struct Case
    {
        double a, b, expected;
    };
    const Case cases[] = {
        {10, 350, 370}, {10, 190, 10},    {10, 191, 370},  {370, 10, 10},
        {10, -170, 10}, {10, -171, -350}, {0, 1000, 1080},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(ZgeClosestAngle(c.a, c.b), c.expected) << c.a << " " << c.b;
}

TEST(ZgeEuler, ClosestEulerCases)
{
    struct Case
    {
        int order;
        double in[3], prev[3], out[3];
        bool flipped;
    };
    const Case cases[] = {
        {0, {10, 0, 0}, {350, 0, 0}, {370, 0, 0}, false},
        // (170, 170, 170) flips to (350, 10, 350), next to the reference.
        {0, {170, 170, 170}, {0, 0, 0}, {-10, 10, -10}, true},
        // Equal distances: the flipped solution wins, then the gimbal share moves it home.
        {0, {90, 90, 90}, {0, 90, 0}, {0, 90, 0}, true},
        // Gimbal at 90: the difference of the outer angles is kept, the rest shared.
        {0, {10, 90, 50}, {40, 90, 0}, {0, 90, 40}, false},
        // Gimbal at 270 (-90): the sum is kept.
        {0, {10, -90, 50}, {40, -90, 0}, {50, -90, 10}, false},
        // Order ZYX (axes z, y, x): the flip acts on z and x around the middle angle y.
        {10, {170, 170, 170}, {0, 0, 0}, {-10, 10, -10}, true},
        // Gimbal a whole turn or more away from 90 and 270 is still found.
        {0, {10, 450, 50}, {40, 450, 0}, {0, 450, 40}, false},
        {0, {10, 630, 50}, {40, 630, 0}, {50, 630, 10}, false},
        {0, {10, -450, 50}, {40, -450, 0}, {50, -450, 10}, false},
        // A thousandth of a degree off the lock is no lock: the angles stay.
        {0, {10, 90.001, 50}, {40, 90.001, 0}, {10, 90.001, 50}, false},
    };
    for (const Case& c : cases)
    {
        double out[3];
        const bool flipped = ZgeRotationOrder(c.order).ClosestEuler(out, c.in, c.prev);
        EXPECT_EQ(flipped, c.flipped);
        // Whatever was taken must be the same rotation as the input.
        double a[16], b[16];
        ZgeMatrixSetIdentity(a);
        ZgeMatrixSetIdentity(b);
        ZgeEulerToMatrix(a, c.in);
        ZgeEulerToMatrix(b, out);
        EXPECT_EQ(ZgeMatrixCompare4x4(a, b, 1e-9), 0);
        ExpectAngles(out, c.out[0], c.out[1], c.out[2]);
    }
}

TEST(ZgeEuler, QuaternionPathAndRotationWithScaling)
{
    double q[4], angles[3];
    ZgeEulerToQuaternion(q, 10, 20, 30);
    ZgeQuaternionToEuler(angles, q);
    ExpectAngles(angles, 10, 20, 30);

    double m[16];
    const double t[3] = {1, 2, 3}, r[3] = {10, 20, 30}, s[3] = {2, -3, 4};
    ZgeMatrixSetIdentity(m);
    ZgeMatrixFromTRS(m, t, r, s);
    ZgeMatrixGetRotation(angles, m);
    // A negative scale flips the sign of all three lengths; the rotation read back is then
    // the one that rebuilds the same matrix with the signed scaling.
    double sc[3], m2[16];
    ZgeMatrixGetScaling(sc, m);
    ZgeMatrixSetIdentity(m2);
    ZgeMatrixFromTRS(m2, t, angles, sc);
    EXPECT_EQ(ZgeMatrixCompare(m, m2, 1e-9), 0);
}

TEST(ZgeEuler, DegreeTrigonometry)
{
    double c;
    EXPECT_NEAR(ZgeSinCosDeg(30, &c), 0.5, 1e-15);
    EXPECT_NEAR(c, std::sqrt(3.0) / 2, 1e-15);
    EXPECT_NEAR(ZgeAtan2Deg(1, 1), 45, 1e-12);
    EXPECT_NEAR(ZgeAsinDeg(0.5), 30, 1e-12);
    EXPECT_DOUBLE_EQ(ZgeHypot(3, 4), 5);
}

namespace
{
// The XYZ rotation as the plain formula writes it, every sine and cosine its own library call.
void PlainEulerToMatrix(double* m, double x, double y, double z)
{
    double (*volatile sine)(double) = static_cast<double (*)(double)>(std::sin);
    double (*volatile cosine)(double) = static_cast<double (*)(double)>(std::cos);
    const double rx = x * kZgeDegToRad, ry = y * kZgeDegToRad, rz = z * kZgeDegToRad;
    const double cx = cosine(rx), sx = sine(rx);
    const double cy = cosine(ry), sy = sine(ry);
    const double cz = cosine(rz), sz = sine(rz);
    m[0] = cy * cz;
    m[1] = cy * sz;
    m[2] = -sy;
    m[4] = sx * sy * cz - cx * sz;
    m[5] = sx * sy * sz + cx * cz;
    m[6] = sx * cy;
    m[8] = cx * sy * cz + sx * sz;
    m[9] = cx * sy * sz - sx * cz;
    m[10] = cx * cy;
}

// Every entry with the bits of the plain formula; a NaN entry a NaN there too (which of two NaN
// operands a product passes on depends on the order the compiler gives its operands).
void ExpectSameBits(double x, double y, double z)
{
    double got[16], want[16];
    for (int i = 0; i < 16; ++i) got[i] = want[i] = 100.0 + i;
    ZgeEulerToMatrix(got, x, y, z);
    PlainEulerToMatrix(want, x, y, z);
    for (int i = 0; i < 16; ++i)
    {
        if (std::isnan(want[i]))
            EXPECT_TRUE(std::isnan(got[i])) << i << ": " << x << " " << y << " " << z;
        else
            EXPECT_EQ(std::memcmp(&got[i], &want[i], sizeof(double)), 0) << i << ": " << x << " " << y << " " << z;
    }
}
} // namespace

// The compiler makes one sine-and-cosine call of each angle of the XYZ rotation: every entry
// keeps the bits of the plain formula with its six calls, signed zeros included.
TEST(ZgeEuler, XYZRotationKeepsTheBitsOfThePlainFormula)
{
    const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
    const double edges[] = {0.0,   -0.0,   90.0,   -90.0, 180.0,  -180.0, 270.0,  360.0,  -360.0,   45.0,
                            1e-300, -1e-300, 5e-324, -5e-324, 1e-8, 1e10,  1e22,   -1e300, 1.7e308, inf,
                            -inf,  nan,    -nan,   720.5,  -0.001};
    for (double x : edges)
        for (double y : edges)
            for (double z : edges) ExpectSameBits(x, y, z);
    std::mt19937_64 random(18);
    std::uniform_real_distribution<double> angle(-720.0, 720.0);
    for (int i = 0; i < 100000; ++i)
    {
        // Every third triple gets a zero or a negative zero in one place.
        double a[3] = {angle(random), angle(random), angle(random)};
        if (i % 3 == 0) a[i % 9 / 3] = i % 2 ? -0.0 : 0.0;
        ExpectSameBits(a[0], a[1], a[2]);
    }
    for (int i = 0; i < 20000; ++i)
    {
        // Any bit pattern: subnormals, huge values, NaNs with payloads.
        double a[3];
        for (double& v : a)
        {
            const uint64_t bits = random();
            std::memcpy(&v, &bits, sizeof v);
        }
        ExpectSameBits(a[0], a[1], a[2]);
    }
}
