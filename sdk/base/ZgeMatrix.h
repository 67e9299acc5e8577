#pragma once
// 4x4 matrices of doubles, row-major: element (r, c) is the r*4 + c-th double. Rows 0-2 are the
// images of the x, y and z axes (scaling included), row 3 the translation. A point is a row
// vector on the left (x*row0 + y*row1 + z*row2 + row3), and the product A * B applies B first:
// P(i, j) = sum_t B(i, t) * A(t, j).
//
// ZgeMatrix treats all 16 elements as data. ZgeAffineMatrix keeps column 3 at (0, 0, 0, 1)
// from construction and its operations never write it.
#include "sdk/base/ZgeEuler.h"
#include "sdk/base/ZgeQuaternion.h"
#include "sdk/base/ZgeVector.h"

#include <cstring>

namespace vyxplugins_200602_ZBaselib
{

// ---- plain functions on arrays of 16 doubles (vectors: three doubles) ----
// An output may be the same array as an input unless said otherwise; all return the output.

double* ZgeMatrixSetIdentity(double* m);
double* ZgeMatrixCopyAll(double* dst, const double* src);
// Columns 0-2 of the four rows.
double* ZgeMatrixCopy(double* dst, const double* src);
// Rows 0-2, columns 0-2.
double* ZgeMatrixCopy3x3(double* dst, const double* src);
double* ZgeMatrixSetColumn3(double* m);
double* ZgeMatrixClearTranslation(double* m);
double* ZgeMatrixGetTranslation(double* v, const double* m);
double* ZgeMatrixSetTranslation(double* m, const double* v);
double* ZgeMatrixTranslate(double* dst, const double* src, const double* v);
double* ZgeMatrixGetDiagonal(double* v, const double* m);
double* ZgeMatrixSetDiagonal(double* m, const double* v);
double* ZgeMatrixCopyDiagonal(double* dst, const double* src);
// Identity with the diagonal (s.x, s.y, s.z).
double* ZgeMatrixScaling(double* m, const double* s);
double* ZgeMatrixScaleRows(double* dst, const double* src, const double* s);
double* ZgeMatrixScaleRowsAndTranslate(double* dst, const double* t, const double* src, const double* s);
double* ZgeMatrixRotateVector(double* out, const double* m, const double* v);
double* ZgeMatrixTransformPoint(double* out, const double* m, const double* v);
// Affine product a * b (b applied first): 3x3 part and translation; column 3 of out not written.
double* ZgeMatrixMultiply(double* out, const double* a, const double* b);
// Inline: layered rotations compose a pair of matrices on every evaluation. Columns 0 and 1 go
// as one pair of lanes, each lane summed in the same order as column 2.
inline double* ZgeMatrixMultiply3x3(double* out, const double* a, const double* b)
{
    using Pair = double __attribute__((vector_size(16)));
    Pair a0, a1, a2;
    std::memcpy(&a0, a, sizeof a0);
    std::memcpy(&a1, a + 4, sizeof a1);
    std::memcpy(&a2, a + 8, sizeof a2);
    Pair left[3];
    double right[3];
    for (int i = 0; i < 3; ++i)
    {
        const double* r = b + i * 4;
        left[i] = r[0] * a0 + r[1] * a1 + r[2] * a2;
        right[i] = r[0] * a[2] + r[1] * a[6] + r[2] * a[10];
    }
    for (int i = 0; i < 3; ++i)
    {
        std::memcpy(out + i * 4, &left[i], sizeof left[i]);
        out[i * 4 + 2] = right[i];
    }
    return out;
}
double* ZgeMatrixMultiply4x4(double* out, const double* a, const double* b);
// out(i, j) = row i of b dotted with row j of a, on the 3x3 parts.
double* ZgeMatrixMultiplyTransposed3x3(double* out, const double* a, const double* b);
// Inverse of a matrix whose rows 0-2 are mutually orthogonal (rotation times scaling);
// column 3 of out not written. A zero row gives non-finite results.
double* ZgeMatrixInverse(double* out, const double* m);
// inverse(a) * b in one pass.
double* ZgeMatrixInverseMultiply(double* out, const double* a, const double* b);
// General 3x3 cofactor inverse; note the source-first order. Returns src.
double* ZgeMatrixInverse3x3(const double* src, double* dst);
double* ZgeMatrixTranspose3x3(double* out, const double* m);
double* ZgeMatrixTranspose4x4(double* out, const double* m);
double* ZgeMatrixAdd(double* out, const double* a, const double* b);
double* ZgeMatrixSubtract(double* out, const double* a, const double* b);
double ZgeMatrixDeterminant3x3(const double* m);
bool ZgeMatrixIsRightHanded(const double* m);
// Lengths of rows 0-2, all negated when the 3x3 part is left-handed.
double* ZgeMatrixGetScaling(double* s, const double* m);
// Tolerance 0: bytes of the first 15 elements (memcmp order); else 1 as soon as one of the 12
// elements of columns 0-2 differs by more than the tolerance.
int ZgeMatrixCompare(const double* a, const double* b, double tolerance);
// The same over all 16 elements (128 bytes with tolerance 0).
int ZgeMatrixCompare4x4(const double* a, const double* b, double tolerance);
// Rows 0-2 := Euler XYZ rotation of r (degrees) with row i times s[i]; translation := t.
double* ZgeMatrixFromTRS(double* m, const double* t, const double* r, const double* s);
double* ZgeMatrixFromTQS(double* m, const double* t, const double* q, const double* s);

class ZgeAffineMatrix;

// ---- general 4x4 matrix ----
class ZgeMatrix
{
public:
    double mData[16];

    ZgeMatrix() { ZgeMatrixSetIdentity(mData); }
    // Copies all 16 elements; kept trivial so that arrays may hold matrices.
    ZgeMatrix(const ZgeMatrix& o) = default;
    explicit ZgeMatrix(const double* values16) { ZgeMatrixCopyAll(mData, values16); }
    explicit ZgeMatrix(const ZgeAffineMatrix& o);
    ZgeMatrix(const ZgeTVector& t, const ZgeTVector& r, const ZgeTVector& s);
    ZgeMatrix(const ZgeTVector& t, const ZgeQuaternion& q, const ZgeTVector& s);
    ZgeMatrix& operator=(const ZgeMatrix& o) = default;

    // Columns 0-2 from the TRS build; column 3 as it was.
    ZgeMatrix& SetTRS(const ZgeTVector& t, const ZgeTVector& r, const ZgeTVector& s);
    // Identity, translation t, 3x3 from q, rows scaled by s.
    ZgeMatrix& SetTQS(const ZgeTVector& t, const ZgeQuaternion& q, const ZgeTVector& s);

    double Get(int row, int col) const { return mData[row * 4 + col]; }
    void Set(int row, int col, double value) { mData[row * 4 + col] = value; }
    ZgeTVector GetRow(int i) const
    {
        return ZgeTVector(mData[i * 4], mData[i * 4 + 1], mData[i * 4 + 2], mData[i * 4 + 3]);
    }
    void SetRow(int i, const ZgeTVector& v)
    {
        for (int c = 0; c < 4; ++c)
            mData[i * 4 + c] = v[c];
    }
    ZgeTVector GetColumn(int i) const
    {
        return ZgeTVector(mData[i], mData[4 + i], mData[8 + i], mData[12 + i]);
    }
    void SetColumn(int i, const ZgeTVector& v)
    {
        for (int r = 0; r < 4; ++r)
            mData[r * 4 + i] = v[r];
    }
    ZgeMatrix& SetIdentity()
    {
        ZgeMatrixSetIdentity(mData);
        return *this;
    }
    double* GetData() { return mData; }
    const double* GetConstData() const { return mData; }

    ZgeMatrix& operator+=(const ZgeMatrix& o)
    {
        ZgeMatrixAdd(mData, mData, o.mData);
        return *this;
    }
    ZgeMatrix& operator-=(const ZgeMatrix& o)
    {
        ZgeMatrixSubtract(mData, mData, o.mData);
        return *this;
    }
    ZgeMatrix operator+(const ZgeMatrix& o) const { return ZgeMatrix(*this) += o; }
    ZgeMatrix operator-(const ZgeMatrix& o) const { return ZgeMatrix(*this) -= o; }
    // this * other: other applied first.
    ZgeMatrix& operator*=(const ZgeMatrix& o)
    {
        ZgeMatrixMultiply4x4(mData, mData, o.mData);
        return *this;
    }
    ZgeMatrix operator*(const ZgeMatrix& o) const { return ZgeMatrix(*this) *= o; }
    ZgeMatrix operator-() const
    {
        ZgeMatrix r(*this);
        for (double& v : r.mData)
            v = -v;
        return r;
    }
    ZgeMatrix Transpose() const
    {
        ZgeMatrix r;
        ZgeMatrixTranspose4x4(r.mData, mData);
        return r;
    }
    bool operator==(const ZgeMatrix& o) const { return ZgeMatrixCompare4x4(mData, o.mData, 1e-6) == 0; }
    bool operator!=(const ZgeMatrix& o) const { return ZgeMatrixCompare4x4(mData, o.mData, 1e-6) != 0; }
};

// ---- affine matrix ----
class ZgeAffineMatrix
{
public:
    double mData[16];

    ZgeAffineMatrix() { ZgeMatrixSetIdentity(mData); }
    ZgeAffineMatrix(const ZgeAffineMatrix& o)
    {
        ZgeMatrixSetIdentity(mData);
        ZgeMatrixCopy(mData, o.mData);
    }
    // Column 3 (0, 0, 0, 1), columns 0-2 of the other's four rows.
    explicit ZgeAffineMatrix(const ZgeMatrix& o)
    {
        ZgeMatrixSetIdentity(mData);
        ZgeMatrixCopy(mData, o.mData);
    }
    ZgeAffineMatrix(const ZgeTVector& t, const ZgeTVector& r, const ZgeTVector& s)
    {
        ZgeMatrixSetIdentity(mData);
        SetTRS(t, r, s);
    }
    // Columns 0-2 only; this matrix keeps its column 3.
    ZgeAffineMatrix& operator=(const ZgeAffineMatrix& o)
    {
        ZgeMatrixCopy(mData, o.mData);
        return *this;
    }
    ZgeAffineMatrix& operator=(const ZgeMatrix& o)
    {
        ZgeMatrixCopy(mData, o.mData);
        return *this;
    }

    ZgeAffineMatrix& SetTRS(const ZgeTVector& t, const ZgeTVector& r, const ZgeTVector& s);
    ZgeAffineMatrix& SetTQS(const ZgeTVector& t, const ZgeQuaternion& q, const ZgeTVector& s);
    ZgeTVector GetT() const;
    ZgeTVector GetR() const;
    ZgeTVector GetS() const;
    ZgeQuaternion GetQ() const;
    ZgeAffineMatrix& SetT(const ZgeTVector& t);
    ZgeAffineMatrix& SetR(const ZgeTVector& r);
    ZgeAffineMatrix& SetS(const ZgeTVector& s);
    ZgeAffineMatrix& SetQ(const ZgeQuaternion& q);
    // Euler XYZ degrees of this * R(r).
    ZgeTVector MultR(const ZgeTVector& r) const;
    // Scaling of this * Scaling(s).
    ZgeTVector MultS(const ZgeTVector& s) const;
    // Rotation of this, as a quaternion, times q.
    ZgeQuaternion MultQ(const ZgeQuaternion& q) const;
    // The point through the matrix, translation included; w of the result 0.
    ZgeTVector TransformPoint(const ZgeTVector& v) const;

    double Get(int row, int col) const { return mData[row * 4 + col]; }
    ZgeTVector GetRow(int i) const
    {
        return ZgeTVector(mData[i * 4], mData[i * 4 + 1], mData[i * 4 + 2], mData[i * 4 + 3]);
    }
    ZgeTVector GetColumn(int i) const
    {
        return ZgeTVector(mData[i], mData[4 + i], mData[8 + i], mData[12 + i]);
    }
    ZgeAffineMatrix& SetIdentity()
    {
        ZgeMatrixSetIdentity(mData);
        return *this;
    }
    double* GetData() { return mData; }
    const double* GetConstData() const { return mData; }

    // this * other: other applied first.
    ZgeAffineMatrix& operator*=(const ZgeAffineMatrix& o)
    {
        ZgeMatrixMultiply(mData, mData, o.mData);
        return *this;
    }
    ZgeAffineMatrix operator*(const ZgeAffineMatrix& o) const { return ZgeAffineMatrix(*this) *= o; }
    // Scale the 3x3 part; the translation stays.
    ZgeAffineMatrix& operator*=(double s);
    ZgeAffineMatrix& operator/=(double s) { return *this *= 1.0 / s; }
    // A new matrix: this one's 3x3 part scaled, translation 0.
    ZgeAffineMatrix operator*(double s) const;
    ZgeAffineMatrix operator/(double s) const { return *this * (1.0 / s); }
    ZgeAffineMatrix Inverse() const
    {
        ZgeAffineMatrix r;
        ZgeMatrixInverse(r.mData, mData);
        return r;
    }
    // The 4x4 transpose with only columns 0-2 kept.
    ZgeAffineMatrix Transpose() const;
    ZgeAffineMatrix operator-() const;
    bool operator==(const ZgeAffineMatrix& o) const { return ZgeMatrixCompare(mData, o.mData, 1e-6) == 0; }
    bool operator!=(const ZgeAffineMatrix& o) const { return ZgeMatrixCompare(mData, o.mData, 1e-6) != 0; }
};

inline ZgeMatrix::ZgeMatrix(const ZgeAffineMatrix& o)
{
    ZgeMatrixCopyAll(mData, o.mData);
}

// A pure rotation from Euler XYZ angles in degrees: translation 0, column 3 (0, 0, 0, 1).
class ZgeRotationMatrix : public ZgeAffineMatrix
{
public:
    ZgeRotationMatrix(double x, double y, double z) { ZgeEulerToMatrix(mData, x, y, z); }
    explicit ZgeRotationMatrix(const ZgeTVector& r) { ZgeEulerToMatrix(mData, r[0], r[1], r[2]); }
};

} // namespace vyxplugins_200602_ZBaselib
