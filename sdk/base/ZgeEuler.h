#pragma once
// Euler angles (degrees) <-> rotation matrices in every rotation order, the rotation-order
// object that nodes keep, and degree-based trigonometry. Matrices are 16 doubles, row-major,
// rows 0-2 the images of the axes; only the 3x3 part is read or written here. An Euler vector
// always holds the angles about x, y, z in that order, whatever the rotation order.
#include "sdk/base/ZgeVector.h"

namespace vyxplugins_200602_ZBaselib
{

constexpr double kZgeRadToDeg = 57.29577951308232;
constexpr double kZgeDegToRad = 0.017453292519943295;
constexpr double kZgeTwoRadToDeg = 114.59155902616465;
constexpr double kZgeHalfDegToRad = 0.008726646259971648;
constexpr double kZgeGimbalThresholdXYZ = 0.999999;
constexpr double kZgeGimbalThresholdOrder = 1.6e-9;
constexpr double kZgeSmallValue = 1e-10;
constexpr double kZgeSphericReversedX = -0.9999999999;

// Order index of the spherical convention; indices 0-11 are the Euler orders of the axis table
// (even: three distinct axes, odd: repeated first axis).
constexpr int kZgeSphericOrderIndex = 12;

// ---- trigonometry ----
inline double ZgeAbs(double x)
{
    return std::fabs(x);
}
inline double ZgeSqrt(double x)
{
    return std::sqrt(x);
}
inline double ZgeAtan2(double y, double x)
{
    return std::atan2(y, x);
}
inline double ZgeAsin(double x)
{
    return std::asin(x);
}
inline double ZgeSinCos(double angle, double* cosOut)
{
    *cosOut = std::cos(angle);
    return std::sin(angle);
}
inline double ZgeAtan2Deg(double y, double x)
{
    return std::atan2(y, x) * kZgeRadToDeg;
}
inline double ZgeAsinDeg(double x)
{
    return std::asin(x) * kZgeRadToDeg;
}
inline double ZgeSinCosDeg(double angle, double* cosOut)
{
    return ZgeSinCos(angle * kZgeDegToRad, cosOut);
}
inline double ZgeHypot(double a, double b)
{
    return std::sqrt(a * a + b * b);
}
// An angle in [0, 360).
inline double ZgeNormalizeAngle(double a)
{
    return std::fmod(std::fmod(a, 360.0) + 360.0, 360.0);
}
// a shifted by whole turns to lie within half a turn of b (exactly half a turn is not moved).
double ZgeClosestAngle(double a, double b);

// ---- the XYZ fast path ----
// Inline: node evaluation builds one per node and frame, and keeps the entries in registers.
inline double* ZgeEulerToMatrix(double* m, double x, double y, double z)
{
    const double rx = x * kZgeDegToRad, ry = y * kZgeDegToRad, rz = z * kZgeDegToRad;
    const double cx = std::cos(rx), sx = std::sin(rx);
    const double cy = std::cos(ry), sy = std::sin(ry);
    const double cz = std::cos(rz), sz = std::sin(rz);
    m[0] = cy * cz;
    m[1] = cy * sz;
    m[2] = -sy;
    m[4] = sx * sy * cz - cx * sz;
    m[5] = sx * sy * sz + cx * cz;
    m[6] = sx * cy;
    m[8] = cx * sy * cz + sx * sz;
    m[9] = cx * sy * sz - sx * cz;
    m[10] = cx * cy;
    return m;
}
inline double* ZgeEulerToMatrix(double* m, const double* angles)
{
    return ZgeEulerToMatrix(m, angles[0], angles[1], angles[2]);
}
double* ZgeMatrixToEuler(double* angles, const double* m);
// XYZ angles of a matrix with scaling: rows divided by their signed lengths first.
double* ZgeMatrixGetRotation(double* angles, const double* m);

// ---- general orders, by order index 0-11 ----
// Axes (0 = x, 1 = y, 2 = z) of an order index; false for an index outside 0-12 (12 answers
// x, y, z).
bool ZgeRotationOrderAxes(int n, int* p, int* q, int* r);
// a about axis p (applied first), b about q, c about r.
double* ZgeEulerOrderToMatrix(double* m, double a, double b, double c, int n);
inline double* ZgeEulerOrderToMatrix(double* m, const double* abc, int n)
{
    return ZgeEulerOrderToMatrix(m, abc[0], abc[1], abc[2], n);
}
// out = the angles about p, q, r in that sequence.
double* ZgeMatrixToEulerOrder(double* out, const double* m, int n);

// ---- the spherical XYZ convention ----
double* ZgeSphericToMatrix(double* m, const double* angles);
double* ZgeMatrixToSpheric(double* angles, const double* m);

// ---- quaternions through the XYZ path ----
double* ZgeEulerToQuaternion(double* q, double x, double y, double z);
inline double* ZgeEulerToQuaternion(double* q, const double* angles)
{
    return ZgeEulerToQuaternion(q, angles[0], angles[1], angles[2]);
}
double* ZgeQuaternionToEuler(double* angles, const double* q);
inline ZgeTVector& ZgeQuaternionToEuler(ZgeTVector& angles, const ZgeTVector& q)
{
    ZgeQuaternionToEuler(angles.GetData(), q.GetConstData());
    return angles;
}

// ---- closest equivalent triple ----
// The Euler triple equivalent to in that lies nearest prev, for the axes p, q, r; true when
// the flipped solution (p + 180, 180 - q, r + 180) was taken. out may be in or prev.
bool ZgeClosestEuler(double* out, const double* in, const double* prev, int p, int q, int r);

// The rotation order a node keeps: the order index n (2 x the scene's rotation order).
class ZgeRotationOrder
{
public:
    explicit ZgeRotationOrder(int index = 0) : mIndex(index) {}
    int GetIndex() const { return mIndex; }
    void SetIndex(int index) { mIndex = index; }

    double* EulerToMatrix(double* m, const double* angles) const;
    // The fourth component of angles is untouched.
    double* MatrixToEuler(double* angles, const double* m) const;
    bool ClosestEuler(double* out, const double* in, const double* prev) const;

    ZgeTVector& MatrixToEuler(ZgeTVector& angles, const double* m) const
    {
        MatrixToEuler(angles.GetData(), m);
        return angles;
    }
    double* EulerToMatrix(double* m, const ZgeTVector& angles) const
    {
        return EulerToMatrix(m, angles.GetConstData());
    }

private:
    int mIndex;
};

} // namespace vyxplugins_200602_ZBaselib
