#pragma once
// Small vector value types of doubles and the plain functions on raw arrays of doubles that
// they and the matrix code share. A "vector" in the plain functions is three consecutive
// doubles unless a fourth is named. No allocation, no failure reporting.
#include <cmath>
#include <cstring>

namespace vyxplugins_200602_ZBaselib
{

// ---- plain functions on arrays of doubles ----

// Compares x, y, z. Tolerance 0 compares the 24 bytes (memcmp order: 0, -1 or 1); otherwise
// 1 as soon as one component differs by strictly more than the tolerance, else 0.
int ZgeVectorCompare(const double* a, const double* b, double tolerance);

inline double ZgeLength3(double a, double b, double c)
{
    return std::sqrt(a * a + b * b + c * c);
}
inline double ZgeVectorSquareLength(const double* v)
{
    return v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
}
inline double ZgeVectorLength(const double* v)
{
    return std::sqrt(ZgeVectorSquareLength(v));
}
inline double ZgeLength4(const double* v)
{
    return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2] + v[3] * v[3]);
}
inline double ZgeVectorSquareDistance(const double* a, const double* b)
{
    const double dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
    return dx * dx + dy * dy + dz * dz;
}
inline double ZgeVectorDistance(const double* a, const double* b)
{
    return std::sqrt(ZgeVectorSquareDistance(a, b));
}
inline double ZgeVectorDot(const double* a, const double* b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// out = a x b; out may be a or b.
inline double* ZgeVectorCross(double* out, const double* a, const double* b)
{
    const double x = a[1] * b[2] - a[2] * b[1];
    const double y = a[2] * b[0] - a[0] * b[2];
    const double z = a[0] * b[1] - a[1] * b[0];
    out[0] = x;
    out[1] = y;
    out[2] = z;
    return out;
}

// out = in / |in| on x, y, z; a zero-length input gives (0, 0, 0).
inline double* ZgeVectorNormalize(double* out, const double* in)
{
    const double len = ZgeVectorLength(in);
    if (len == 0.0)
    {
        out[0] = out[1] = out[2] = 0.0;
        return out;
    }
    const double inv = 1.0 / len;
    out[0] = in[0] * inv;
    out[1] = in[1] * inv;
    out[2] = in[2] * inv;
    return out;
}

inline double* ZgeVectorAdd(double* out, const double* a, const double* b)
{
    out[0] = a[0] + b[0];
    out[1] = a[1] + b[1];
    out[2] = a[2] + b[2];
    return out;
}
inline double* ZgeVectorScale(double* out, const double* v, double s)
{
    out[0] = v[0] * s;
    out[1] = v[1] * s;
    out[2] = v[2] * s;
    return out;
}
inline double* ZgeVectorNegate(double* out, const double* v)
{
    out[0] = -v[0];
    out[1] = -v[1];
    out[2] = -v[2];
    return out;
}
inline double* ZgeVectorScale4(double* out, const double* v, double s)
{
    for (int i = 0; i < 4; ++i)
        out[i] = v[i] * s;
    return out;
}
// Divides by the four-component length; no zero test.
inline double* ZgeVectorNormalize4(double* out, const double* v)
{
    return ZgeVectorScale4(out, v, 1.0 / ZgeLength4(v));
}

// out[i] = a[i] - b[i] for n doubles; returns the end of out.
inline double* ZgeArraySubtract(double* out, const double* a, const double* b, int n)
{
    for (int i = 0; i < n; ++i)
        out[i] = a[i] - b[i];
    return out + (n > 0 ? n : 0);
}
inline double ZgeArraySquareSum(const double* a, int n)
{
    double sum = 0.0;
    for (int i = 0; i < n; ++i)
        sum += a[i] * a[i];
    return sum;
}
// Overlapping ranges are allowed.
inline double* ZgeArrayCopy(double* dst, const double* src, int n)
{
    if (n > 0) std::memmove(dst, src, sizeof(double) * static_cast<size_t>(n));
    return dst;
}
inline double ZgeMin(double a, double b)
{
    return a < b ? a : b;
}
inline int ZgeMinInt(int a, int b)
{
    return a < b ? a : b;
}

// ---- ZgeTVector ----

// General 3-D vector with a fourth component w that the component-wise operators carry along
// and every geometric operation ignores.
class ZgeTVector
{
public:
    double mData[4];

    ZgeTVector() : mData{0.0, 0.0, 0.0, 0.0} {}
    ZgeTVector(double x, double y, double z, double w) : mData{x, y, z, w} {}
    ZgeTVector(double x, double y, double z) : mData{x, y, z, 1.0} {}
    // Copies x, y, z of three doubles; w becomes 1.
    explicit ZgeTVector(const double* xyz) : mData{xyz[0], xyz[1], xyz[2], 1.0} {}
    ZgeTVector(const ZgeTVector&) = default;
    ZgeTVector& operator=(const ZgeTVector&) = default;

    void Set(double x, double y, double z, double w)
    {
        mData[0] = x;
        mData[1] = y;
        mData[2] = z;
        mData[3] = w;
    }
    void Set(int i, double value) { mData[i] = value; }
    double Get(int i) const { return mData[i]; }
    double& operator[](int i) { return mData[i]; }
    const double& operator[](int i) const { return mData[i]; }
    double* GetData() { return mData; }
    const double* GetConstData() const { return mData; }

    ZgeTVector& Assign(const ZgeTVector& other) { return *this = other; }
    ZgeTVector& CopyFrom(const ZgeTVector& other) { return *this = other; }
    ZgeTVector& CopyXYZ(const ZgeTVector& other)
    {
        mData[0] = other.mData[0];
        mData[1] = other.mData[1];
        mData[2] = other.mData[2];
        return *this;
    }

    ZgeTVector& operator+=(double s)
    {
        for (double& c : mData)
            c += s;
        return *this;
    }
    ZgeTVector& operator-=(double s)
    {
        for (double& c : mData)
            c -= s;
        return *this;
    }
    ZgeTVector& operator*=(double s)
    {
        for (double& c : mData)
            c *= s;
        return *this;
    }
    ZgeTVector& operator/=(double s) { return *this *= 1.0 / s; }
    ZgeTVector& operator+=(const ZgeTVector& o)
    {
        for (int i = 0; i < 4; ++i)
            mData[i] += o.mData[i];
        return *this;
    }
    ZgeTVector& operator-=(const ZgeTVector& o)
    {
        for (int i = 0; i < 4; ++i)
            mData[i] -= o.mData[i];
        return *this;
    }
    ZgeTVector& operator*=(const ZgeTVector& o)
    {
        for (int i = 0; i < 4; ++i)
            mData[i] *= o.mData[i];
        return *this;
    }
    ZgeTVector& operator/=(const ZgeTVector& o)
    {
        for (int i = 0; i < 4; ++i)
            mData[i] /= o.mData[i];
        return *this;
    }
    // Each of the four components times the matching one of other.
    ZgeTVector& MultiplyComponents(const ZgeTVector& o) { return *this *= o; }
    // All four negated in place.
    ZgeTVector& Negate()
    {
        for (double& c : mData)
            c = -c;
        return *this;
    }

    ZgeTVector operator+(double s) const { return ZgeTVector(*this) += s; }
    ZgeTVector operator-(double s) const { return ZgeTVector(*this) -= s; }
    ZgeTVector operator*(double s) const { return ZgeTVector(*this) *= s; }
    ZgeTVector operator/(double s) const { return ZgeTVector(*this) /= s; }
    ZgeTVector operator+(const ZgeTVector& o) const { return ZgeTVector(*this) += o; }
    ZgeTVector operator-(const ZgeTVector& o) const { return ZgeTVector(*this) -= o; }
    ZgeTVector operator*(const ZgeTVector& o) const { return ZgeTVector(*this) *= o; }
    ZgeTVector operator/(const ZgeTVector& o) const { return ZgeTVector(*this) /= o; }
    ZgeTVector operator-() const { return ZgeTVector(-mData[0], -mData[1], -mData[2], -mData[3]); }

    double DotProduct(const ZgeTVector& o) const { return ZgeVectorDot(mData, o.mData); }
    // this x other, w of the result 1.
    ZgeTVector CrossProduct(const ZgeTVector& o) const
    {
        ZgeTVector r(0.0, 0.0, 0.0, 1.0);
        ZgeVectorCross(r.mData, mData, o.mData);
        return r;
    }
    double Length() const { return ZgeVectorLength(mData); }
    double SquareLength() const { return ZgeVectorSquareLength(mData); }
    double Distance(const ZgeTVector& o) const { return ZgeVectorDistance(mData, o.mData); }
    // x, y, z divided by the length; w unchanged; a zero vector stays zero.
    ZgeTVector& Normalize()
    {
        ZgeVectorNormalize(mData, mData);
        return *this;
    }

    bool operator==(const ZgeTVector& o) const { return ZgeVectorCompare(mData, o.mData, 1e-6) == 0; }
    bool operator!=(const ZgeTVector& o) const { return ZgeVectorCompare(mData, o.mData, 1e-6) != 0; }
};

// Constant values: the point (0, 0, 0, 1) and the unit scaling (1, 1, 1).
inline ZgeTVector ZgeZeroPoint()
{
    return ZgeTVector(0.0, 0.0, 0.0, 1.0);
}
inline ZgeTVector ZgeUnitScaling()
{
    return ZgeTVector(1.0, 1.0, 1.0, 1.0);
}

// ---- colours ----

// Red, green, blue and a fourth double outside the colour: assignment copies the colour only,
// so a default colour keeps 1.0 there whatever is assigned to it.
class ZgeRGBVector
{
public:
    double mData[4];

    ZgeRGBVector() : mData{0.0, 0.0, 0.0, 1.0} {}
    ZgeRGBVector(double r, double g, double b) : mData{r, g, b, 1.0} {}
    ZgeRGBVector(const ZgeRGBVector&) = default;
    ZgeRGBVector& operator=(const ZgeRGBVector& o)
    {
        mData[0] = o.mData[0];
        mData[1] = o.mData[1];
        mData[2] = o.mData[2];
        return *this;
    }
    double& operator[](int i) { return mData[i]; }
    const double& operator[](int i) const { return mData[i]; }
    double* GetData() { return mData; }
    const double* GetConstData() const { return mData; }
};

class ZgeRGBAVector
{
public:
    double mData[4];

    ZgeRGBAVector() : mData{0.0, 0.0, 0.0, 0.0} {}
    ZgeRGBAVector(double r, double g, double b, double a) : mData{r, g, b, a} {}
    double& operator[](int i) { return mData[i]; }
    const double& operator[](int i) const { return mData[i]; }
    double* GetData() { return mData; }
    const double* GetConstData() const { return mData; }
};

// ---- ZgeVector2 ----

// UV coordinates; equality is exact.
class ZgeVector2
{
public:
    double mData[2];

    ZgeVector2() : mData{0.0, 0.0} {}
    ZgeVector2(double u, double v) : mData{u, v} {}
    void Set(double u, double v)
    {
        mData[0] = u;
        mData[1] = v;
    }
    void Set(int i, double value) { mData[i] = value; }
    double Get(int i) const { return mData[i]; }
    double& operator[](int i) { return mData[i]; }
    const double& operator[](int i) const { return mData[i]; }
    double* GetData() { return mData; }
    const double* GetConstData() const { return mData; }

    ZgeVector2& operator+=(double s)
    {
        mData[0] += s;
        mData[1] += s;
        return *this;
    }
    ZgeVector2& operator-=(double s)
    {
        mData[0] -= s;
        mData[1] -= s;
        return *this;
    }
    ZgeVector2& operator*=(double s)
    {
        mData[0] *= s;
        mData[1] *= s;
        return *this;
    }
    ZgeVector2& operator/=(double s) { return *this *= 1.0 / s; }
    ZgeVector2& operator+=(const ZgeVector2& o)
    {
        mData[0] += o.mData[0];
        mData[1] += o.mData[1];
        return *this;
    }
    ZgeVector2& operator-=(const ZgeVector2& o)
    {
        mData[0] -= o.mData[0];
        mData[1] -= o.mData[1];
        return *this;
    }
    ZgeVector2& operator*=(const ZgeVector2& o)
    {
        mData[0] *= o.mData[0];
        mData[1] *= o.mData[1];
        return *this;
    }
    ZgeVector2& operator/=(const ZgeVector2& o)
    {
        mData[0] /= o.mData[0];
        mData[1] /= o.mData[1];
        return *this;
    }
    ZgeVector2 operator+(double s) const { return ZgeVector2(*this) += s; }
    ZgeVector2 operator-(double s) const { return ZgeVector2(*this) -= s; }
    ZgeVector2 operator*(double s) const { return ZgeVector2(*this) *= s; }
    ZgeVector2 operator/(double s) const { return ZgeVector2(*this) /= s; }
    ZgeVector2 operator+(const ZgeVector2& o) const { return ZgeVector2(*this) += o; }
    ZgeVector2 operator-(const ZgeVector2& o) const { return ZgeVector2(*this) -= o; }
    ZgeVector2 operator*(const ZgeVector2& o) const { return ZgeVector2(*this) *= o; }
    ZgeVector2 operator/(const ZgeVector2& o) const { return ZgeVector2(*this) /= o; }
    ZgeVector2 operator-() const { return ZgeVector2(-mData[0], -mData[1]); }

    double DotProduct(const ZgeVector2& o) const { return mData[0] * o.mData[0] + mData[1] * o.mData[1]; }
    double SquareLength() const { return DotProduct(*this); }
    double Length() const { return std::sqrt(SquareLength()); }
    double Distance(const ZgeVector2& o) const { return (*this - o).Length(); }
    // No zero test: a zero vector becomes non-finite.
    ZgeVector2& Normalize() { return *this *= 1.0 / Length(); }

    bool operator==(const ZgeVector2& o) const { return mData[0] == o.mData[0] && mData[1] == o.mData[1]; }
    bool operator!=(const ZgeVector2& o) const { return !(*this == o); }
};

// Euler XYZ angles in degrees, into out's x, y, z (w unchanged), of the shortest-arc rotation
// taking the direction p0->p1 onto p0->p2. Always returns true.
bool ZgeVectorRotationBetween(ZgeTVector p0, ZgeTVector p1, ZgeTVector p2, ZgeTVector& out);

// XYZ Euler degrees of a quaternion kept in a vector (x, y, z, w); the result's w is 0.
ZgeTVector ZgeVectorQuaternionToEuler(const ZgeTVector& q);

} // namespace vyxplugins_200602_ZBaselib
