#pragma once
// Quaternions (x, y, z, w; w the scalar part; identity (0, 0, 0, 1)), their conversions to and
// from rotation matrices, matrix decomposition by row lengths and the quaternion and frame
// helpers beside them. Matrices follow the layout of ZgeMatrix.h.
#include <cstring>

#include "sdk/base/ZgeEuler.h"
#include "sdk/base/ZgeVector.h"

namespace vyxplugins_200602_ZBaselib
{

// ---- conversions and products on raw arrays ----

// Writes the 3x3 part (scaled by 2/|q|^2, so q need not be normalised); a zero quaternion
// gives the identity 3x3 part. The other seven elements are left as they were.
double* ZgeQuaternionToMatrix(double* m, const double* q);
// Quaternion of the 3x3 rotation part of m.
double* ZgeMatrixToQuaternion(double* q, const double* m);
// out = a (x) b (Hamilton product); out may be a or b.
double* ZgeQuaternionMultiply(double* out, const double* a, const double* b);
inline double* ZgeQuaternionSetIdentity(double* q)
{
    q[0] = q[1] = q[2] = 0.0;
    q[3] = 1.0;
    return q;
}
inline double* ZgeQuaternionCopy(double* dst, const double* src)
{
    std::memmove(dst, src, sizeof(double) * 4);
    return dst;
}
inline double ZgeQuaternionSquareNorm(const double* q)
{
    return q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3];
}

// ---- the value type ----

class ZgeQuaternion
{
public:
    double mData[4];

    ZgeQuaternion() : mData{0.0, 0.0, 0.0, 0.0} {}
    ZgeQuaternion(double x, double y, double z, double w) : mData{x, y, z, w} {}

    double& operator[](int i) { return mData[i]; }
    const double& operator[](int i) const { return mData[i]; }
    double Get(int i) const { return mData[i]; }
    int Set(int i, double v)
    {
        mData[i] = v;
        return i;
    }
    void Set(double x, double y, double z, double w)
    {
        mData[0] = x;
        mData[1] = y;
        mData[2] = z;
        mData[3] = w;
    }
    double* GetData() { return mData; }
    const double* GetConstData() const { return mData; }

    // Tolerance 0: memcmp order of the 32 bytes; otherwise 1 when a component differs by more
    // than the tolerance, else 0.
    int Compare(const ZgeQuaternion& other, double tolerance) const;
    bool operator==(const ZgeQuaternion& o) const { return Compare(o, 1e-6) == 0; }
    bool operator!=(const ZgeQuaternion& o) const { return Compare(o, 1e-6) != 0; }

    ZgeQuaternion& operator+=(double s)
    {
        for (double& c : mData)
            c += s;
        return *this;
    }
    ZgeQuaternion& operator-=(double s)
    {
        for (double& c : mData)
            c -= s;
        return *this;
    }
    ZgeQuaternion& operator*=(double s)
    {
        for (double& c : mData)
            c *= s;
        return *this;
    }
    ZgeQuaternion& operator/=(double s) { return *this *= 1.0 / s; }
    ZgeQuaternion& operator+=(const ZgeQuaternion& o)
    {
        for (int i = 0; i < 4; ++i)
            mData[i] += o.mData[i];
        return *this;
    }
    ZgeQuaternion& operator-=(const ZgeQuaternion& o)
    {
        for (int i = 0; i < 4; ++i)
            mData[i] -= o.mData[i];
        return *this;
    }
    ZgeQuaternion& operator*=(const ZgeQuaternion& o)
    {
        for (int i = 0; i < 4; ++i)
            mData[i] *= o.mData[i];
        return *this;
    }
    ZgeQuaternion& operator/=(const ZgeQuaternion& o)
    {
        for (int i = 0; i < 4; ++i)
            mData[i] /= o.mData[i];
        return *this;
    }
    ZgeQuaternion operator+(double s) const { return ZgeQuaternion(*this) += s; }
    ZgeQuaternion operator-(double s) const { return ZgeQuaternion(*this) -= s; }
    ZgeQuaternion operator*(double s) const { return ZgeQuaternion(*this) *= s; }
    ZgeQuaternion operator/(double s) const { return ZgeQuaternion(*this) /= s; }
    ZgeQuaternion operator+(const ZgeQuaternion& o) const { return ZgeQuaternion(*this) += o; }
    ZgeQuaternion operator-(const ZgeQuaternion& o) const { return ZgeQuaternion(*this) -= o; }
    ZgeQuaternion operator*(const ZgeQuaternion& o) const { return ZgeQuaternion(*this) *= o; }
    ZgeQuaternion operator/(const ZgeQuaternion& o) const { return ZgeQuaternion(*this) /= o; }
    ZgeQuaternion operator-() const { return ZgeQuaternion(-mData[0], -mData[1], -mData[2], -mData[3]); }

    ZgeQuaternion& Conjugate()
    {
        mData[0] = -mData[0];
        mData[1] = -mData[1];
        mData[2] = -mData[2];
        return *this;
    }
    // Divides by the four-component length; no zero test.
    ZgeQuaternion& Normalize()
    {
        ZgeVectorNormalize4(mData, mData);
        return *this;
    }
    // Angles in degrees, spherical XYZ convention; the result is normalised.
    ZgeQuaternion& SetFromEuler(const double* angles);
    ZgeQuaternion& SetFromEuler(const ZgeTVector& angles) { return SetFromEuler(angles.GetConstData()); }
    // Image of the x axis.
    ZgeTVector GetXAxis() const;
    static ZgeQuaternion Multiply(const ZgeQuaternion& a, const ZgeQuaternion& b)
    {
        ZgeQuaternion r;
        ZgeQuaternionMultiply(r.mData, a.mData, b.mData);
        return r;
    }
    // Spherical angles in radians (fourth component 0).
    ZgeTVector GetSphericalAngles() const;
};

// ---- cached rotation record ----

// A rotation kept as a matrix or a quaternion, with its XYZ Euler angles computed on demand.
class ZgeCachedRotation
{
public:
    enum
    {
        kMatrixValid = 1,
        kEulerValid = 2
    };
    explicit ZgeCachedRotation(const double* m);
    explicit ZgeCachedRotation(const ZgeQuaternion& q);

    double GetX() { return GetAngles()[0]; }
    double GetY() { return GetAngles()[1]; }
    double GetZ() { return GetAngles()[2]; }

    double mMatrix[16];
    ZgeQuaternion mQuaternion;
    double mAngles[3];
    int mFlags;

private:
    const double* GetAngles();
};

// ---- decomposition and composition (vectors are three doubles) ----

// s = lengths of rows 0-2, r = rows 0-2 divided by them, t = the translation row.
void ZgeMatrixDecompose(double* t, double* r, double* s, const double* m);
// As above with all three lengths negated when the 3x3 determinant is negative.
void ZgeMatrixDecomposeSigned(double* t, double* r, double* s, const double* m);
bool ZgeMatrixIsLeftHanded(const double* m);
// Rows 0-2 of m = rows of r times s.x, s.y, s.z; translation row = t.
double* ZgeMatrixCompose(double* m, const double* t, const double* r, const double* s);
double* ZgeMatrixNormalizeRows(double* out, const double* m);
// Row i of m becomes row i of r times the former length of row i of m.
double* ZgeMatrixKeepRowLengths(double* m, const double* r);

// ---- shortest arcs, frames and limits ----
inline double ZgePow(double b, double e)
{
    return std::pow(b, e);
}
inline double ZgeCos(double a)
{
    return std::cos(a);
}
inline double ZgeAcos(double x)
{
    return std::acos(x);
}
inline double ZgeCosDeg(double a)
{
    return std::cos(a * kZgeDegToRad);
}
inline float ZgeLength3f(float x, float y, float z)
{
    return std::sqrt(x * x + y * y + z * z);
}
inline float ZgeLength3f(const float* v)
{
    return ZgeLength3f(v[0], v[1], v[2]);
}
inline float ZgeDot3f(const float* a, const float* b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}
inline double* ZgeCross(double* out, const double* a, const double* b)
{
    return ZgeVectorCross(out, a, b);
}

// (0, -v.z, v.y, v.x + 1): unnormalised shortest arc from the x axis to the unit vector v.
double* ZgeQuaternionFromXAxis(double* q, const double* v);
// (a x b, a.b + |a||b|): unnormalised shortest arc from a to b.
double* ZgeQuaternionBetween(double* q, const double* a, const double* b);
double* ZgeQuaternionBetween(double* q, const float* a, const float* b);
// For unit vectors: w = a.b + 1.
double* ZgeQuaternionBetweenUnit(double* q, const double* a, const double* b);
double* ZgeQuaternionBetweenPoints(double* q, const double* p0, const double* p1, const double* p2);
double* ZgeQuaternionFromAxisAngle(double* q, const double* axis, double radians);
// Limits the rotation to at most the angle (degrees), keeping its axis.
double* ZgeQuaternionLimitAngle(double* q, double degrees);

// Frames are 3x3 row frames kept in the first three rows of a 16-double matrix.
double* ZgeFrameOrthonormalize(double* frame);
// Angle in radians opposite side min(a, b + c) of a triangle with sides b, c and that side.
double ZgeTriangleAngle(double a, double b, double c);
// Frame of a triangle: rows 0-2 the unit normal, the in-plane direction of e1 + e2 and their
// cross product, row 3 the centroid. Null (an identity frame, both outs 0) when degenerate.
double* ZgeTriangleFrame(double* frame, double* areaOut, double* sineOut, const double* p0, const double* p1,
                         const double* p2);
double ZgeFrameFromDirection(double* frame, const double* dir, const double* up);
double* ZgeLerp3(double* out, const double* a, const double* b, double t);
double* ZgeMatrixInterpolateRotation(double* out, const double* a, const double* b, double t);
double* ZgeAimRotation(double* m, const double* from, const double* to, double height);
double* ZgeScalingInFrame(double* sOut, const double* m, const double* sIn);
// Rotates the joints of a chain (count points of three doubles, the last its end) so that the
// end approaches target.
void ZgeSolveChain(double* points, int count, double reach, const double* target, int iterations);

} // namespace vyxplugins_200602_ZBaselib
