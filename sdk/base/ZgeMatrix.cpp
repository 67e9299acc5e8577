/*
 * Builds, combines, inverts and takes apart transforms held as 16 doubles: rotation and scaling in
 * rows 0-2, translation in row 3, with points multiplied from the left as rows. The free functions
 * work on buffers the caller owns and keep no state. Many write just the entries they compute, so
 * column 3 must already hold sensible values, often put there by ZgeMatrixSetIdentity. The class
 * methods build on these functions; the affine setters for a single part split the matrix into
 * translation, rotation and scaling, swap that part and rebuild the whole.
 */
#include "sdk/base/ZgeMatrix.h"

#include <cstring>

#include "sdk/base/ZgeMatrixAccess.h"

namespace vyxplugins_200602_ZBaselib
{

namespace
{
using zge_detail::At;
using zge_detail::ByteCompare;
using zge_detail::RowLength;
} // namespace

double* ZgeMatrixSetIdentity(double* m)
{
    // The diagonal of a row-major 4x4 sits at indices 0, 5, 10 and 15, the multiples of 5.
    for (int i = 0; i < 16; ++i)
        m[i] = (i % 5 == 0) ? 1.0 : 0.0;
    return m;
}

double* ZgeMatrixCopyAll(double* dst, const double* src)
{
    if (dst != src) std::memmove(dst, src, 16 * sizeof(double));
    return dst;
}

// Copies rotation, scaling and translation but leaves column 3 of dst as it was; ZgeMatrixCopyAll
// is the one that takes all 16 entries.
double* ZgeMatrixCopy(double* dst, const double* src)
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c)
            At(dst, r, c) = At(src, r, c);
    return dst;
}

double* ZgeMatrixCopy3x3(double* dst, const double* src)
{
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            At(dst, r, c) = At(src, r, c);
    return dst;
}

// Restores the (0, 0, 0, 1) column that ZgeMatrixMultiply and ZgeMatrixTransformPoint take for
// granted without reading it.
double* ZgeMatrixSetColumn3(double* m)
{
    At(m, 0, 3) = 0.0;
    At(m, 1, 3) = 0.0;
    At(m, 2, 3) = 0.0;
    At(m, 3, 3) = 1.0;
    return m;
}

double* ZgeMatrixClearTranslation(double* m)
{
    At(m, 3, 0) = At(m, 3, 1) = At(m, 3, 2) = 0.0;
    return ZgeMatrixSetColumn3(m);
}

double* ZgeMatrixGetTranslation(double* v, const double* m)
{
    v[0] = At(m, 3, 0);
    v[1] = At(m, 3, 1);
    v[2] = At(m, 3, 2);
    return v;
}

double* ZgeMatrixSetTranslation(double* m, const double* v)
{
    At(m, 3, 0) = v[0];
    At(m, 3, 1) = v[1];
    At(m, 3, 2) = v[2];
    return m;
}

// Adds v to row 3 unrotated, so the shift is along the axes of the output space. Rows 0-2 of dst
// are not filled from src.
double* ZgeMatrixTranslate(double* dst, const double* src, const double* v)
{
    for (int c = 0; c < 3; ++c)
        At(dst, 3, c) = At(src, 3, c) + v[c];
    return dst;
}

double* ZgeMatrixGetDiagonal(double* v, const double* m)
{
    v[0] = At(m, 0, 0);
    v[1] = At(m, 1, 1);
    v[2] = At(m, 2, 2);
    return v;
}

double* ZgeMatrixSetDiagonal(double* m, const double* v)
{
    At(m, 0, 0) = v[0];
    At(m, 1, 1) = v[1];
    At(m, 2, 2) = v[2];
    return m;
}

double* ZgeMatrixCopyDiagonal(double* dst, const double* src)
{
    for (int i = 0; i < 3; ++i)
        At(dst, i, i) = At(src, i, i);
    return dst;
}

double* ZgeMatrixScaling(double* m, const double* s)
{
    // ZgeMatrixSetDiagonal writes three entries only, so the rest must be set first.
    ZgeMatrixSetIdentity(m);
    return ZgeMatrixSetDiagonal(m, s);
}

// Multiplying rows, not columns, makes the scaling act along the local axes, before the rotation.
double* ZgeMatrixScaleRows(double* dst, const double* src, const double* s)
{
    // Copied first because s may lie inside dst, where the loop would overwrite factors still to
    // be used.
    const double k[3] = {s[0], s[1], s[2]};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            At(dst, r, c) = At(src, r, c) * k[r];
    return dst;
}

double* ZgeMatrixScaleRowsAndTranslate(double* dst, const double* t, const double* src, const double* s)
{
    // ZgeMatrixScaleRows would destroy t if it pointed into rows 0-2 of dst.
    const double tr[3] = {t[0], t[1], t[2]};
    ZgeMatrixScaleRows(dst, src, s);
    return ZgeMatrixSetTranslation(dst, tr);
}

// For directions: row 3 is ignored, so translation has no effect. The input is read into locals
// first, which lets out be v.
double* ZgeMatrixRotateVector(double* out, const double* m, const double* v)
{
    const double x = v[0], y = v[1], z = v[2];
    for (int c = 0; c < 3; ++c)
        out[c] = x * At(m, 0, c) + y * At(m, 1, c) + z * At(m, 2, c);
    return out;
}

double* ZgeMatrixTransformPoint(double* out, const double* m, const double* v)
{
    const double x = v[0], y = v[1], z = v[2];
    for (int c = 0; c < 3; ++c)
        out[c] = x * At(m, 0, c) + y * At(m, 1, c) + z * At(m, 2, c) + At(m, 3, c);
    return out;
}

// Applies b first, then a, so a is the parent and b the local transform. Column 3 is taken as (0,
// 0, 0, 1) and is not written to out. With a scaling by 2 and moving x by 10, and b moving x by 1,
// the resulting x translation is 1 * 2 + 10 = 12.
double* ZgeMatrixMultiply(double* out, const double* a, const double* b)
{
    // The product is gathered here so that out may be a or b.
    double p[12];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 3; ++j)
        {
            double sum = 0.0;
            for (int t = 0; t < 3; ++t)
                sum += At(b, i, t) * At(a, t, j);
            // Only row 3 has an implied 1 in column 3, so only it picks up the translation of a.
            if (i == 3) sum += At(a, 3, j);
            p[i * 3 + j] = sum;
        }
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 3; ++j)
            At(out, i, j) = p[i * 3 + j];
    return out;
}

// Same order as ZgeMatrixMultiply, but column 3 of both inputs takes part and column 3 of out is
// written.
double* ZgeMatrixMultiply4x4(double* out, const double* a, const double* b)
{
    double p[16];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            p[i * 4 + j] = At(b, i, 0) * At(a, 0, j) + At(b, i, 1) * At(a, 1, j) + At(b, i, 2) * At(a, 2, j) +
                           At(b, i, 3) * At(a, 3, j);
    std::memcpy(out, p, sizeof(p));
    return out;
}

// Multiplies b by the transpose of a. When a is a pure rotation its transpose is its inverse, so
// this gives b relative to a without an inversion. Row 3 and column 3 of out are untouched.
double* ZgeMatrixMultiplyTransposed3x3(double* out, const double* a, const double* b)
{
    double p[9];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            p[i * 3 + j] = At(b, i, 0) * At(a, j, 0) + At(b, i, 1) * At(a, j, 1) + At(b, i, 2) * At(a, j, 2);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            At(out, i, j) = p[i * 3 + j];
    return out;
}

// Inverts by transposing and dividing by squared row lengths, which holds only while rows 0-2 are
// perpendicular to each other; sheared matrices need a general inverse such as
// ZgeMatrixInverse3x3. A zero row divides by zero. Column 3 of out is not written.
double* ZgeMatrixInverse(double* out, const double* m)
{
    double p[12];
    double n[3];
    // One division by the length undoes the scaling and a second normalises the row: a row (2, 0,
    // 0) gives n = 0.25 and the inverse entry 2 * 0.25 = 0.5.
    for (int j = 0; j < 3; ++j)
        n[j] = 1.0 / (At(m, j, 0) * At(m, j, 0) + At(m, j, 1) * At(m, j, 1) + At(m, j, 2) * At(m, j, 2));
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            p[i * 3 + j] = At(m, j, i) * n[j];
    // The inverse translation is the negated original one carried through the inverted 3x3 part,
    // so that part must be complete by now.
    for (int j = 0; j < 3; ++j)
        p[9 + j] = -(At(m, 3, 0) * p[0 * 3 + j] + At(m, 3, 1) * p[1 * 3 + j] + At(m, 3, 2) * p[2 * 3 + j]);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 3; ++j)
            At(out, i, j) = p[i * 3 + j];
    return out;
}

// Expresses b in the space of a: if both are global transforms and a is the parent, the result is
// the local transform of b.
double* ZgeMatrixInverseMultiply(double* out, const double* a, const double* b)
{
    double inv[16];
    // ZgeMatrixInverse leaves column 3 alone, so it is given its values here.
    ZgeMatrixSetIdentity(inv);
    ZgeMatrixInverse(inv, a);
    return ZgeMatrixMultiply(out, inv, b);
}

// General inverse by cofactors, valid for shear too. The source comes first in the argument list,
// and the returned pointer is src. A zero determinant yields non-finite entries.
double* ZgeMatrixInverse3x3(const double* src, double* dst)
{
    // All nine entries are read before any write, so dst may be src.
    const double a = At(src, 0, 0), b = At(src, 0, 1), c = At(src, 0, 2);
    const double d = At(src, 1, 0), e = At(src, 1, 1), f = At(src, 1, 2);
    const double g = At(src, 2, 0), h = At(src, 2, 1), i = At(src, 2, 2);
    const double c00 = e * i - f * h, c01 = -(d * i - f * g), c02 = d * h - e * g;
    const double c10 = -(b * i - c * h), c11 = a * i - c * g, c12 = -(a * h - b * g);
    const double c20 = b * f - c * e, c21 = -(a * f - c * d), c22 = a * e - b * d;
    const double det = a * c00 + b * c01 + c * c02;
    const double k = 1.0 / det;
    // Cofactors are stored transposed: c10 goes to row 0, column 1.
    At(dst, 0, 0) = c00 * k;
    At(dst, 0, 1) = c10 * k;
    At(dst, 0, 2) = c20 * k;
    At(dst, 1, 0) = c01 * k;
    At(dst, 1, 1) = c11 * k;
    At(dst, 1, 2) = c21 * k;
    At(dst, 2, 0) = c02 * k;
    At(dst, 2, 1) = c12 * k;
    At(dst, 2, 2) = c22 * k;
    return const_cast<double*>(src);
}

double* ZgeMatrixTranspose3x3(double* out, const double* m)
{
    double p[9];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            p[i * 3 + j] = At(m, j, i);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            At(out, i, j) = p[i * 3 + j];
    return out;
}

double* ZgeMatrixTranspose4x4(double* out, const double* m)
{
    double p[16];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            p[i * 4 + j] = At(m, j, i);
    std::memcpy(out, p, sizeof(p));
    return out;
}

// Works on all 16 entries, so the corner of two affine matrices sums to 2; ZgeMatrixSetColumn3
// makes the result affine again.
double* ZgeMatrixAdd(double* out, const double* a, const double* b)
{
    for (int i = 0; i < 16; ++i)
        out[i] = a[i] + b[i];
    return out;
}

double* ZgeMatrixSubtract(double* out, const double* a, const double* b)
{
    for (int i = 0; i < 16; ++i)
        out[i] = a[i] - b[i];
    return out;
}

double ZgeMatrixDeterminant3x3(const double* m)
{
    return At(m, 0, 0) * (At(m, 1, 1) * At(m, 2, 2) - At(m, 1, 2) * At(m, 2, 1)) -
           At(m, 0, 1) * (At(m, 1, 0) * At(m, 2, 2) - At(m, 1, 2) * At(m, 2, 0)) +
           At(m, 0, 2) * (At(m, 1, 0) * At(m, 2, 1) - At(m, 1, 1) * At(m, 2, 0));
}

bool ZgeMatrixIsRightHanded(const double* m)
{
    // A zero determinant, as from a flattened axis, counts as right-handed.
    return ZgeMatrixDeterminant3x3(m) >= 0.0;
}

double* ZgeMatrixGetScaling(double* s, const double* m)
{
    // The determinant shows that a matrix mirrors but not along which axis, so all three lengths
    // turn negative: a scaling of (-1, 1, 1) is reported as (-1, -1, -1). Dividing the rows by
    // these values, as ZgeMatrixGetRotation does, leaves a proper rotation.
    const double sign = ZgeMatrixIsRightHanded(m) ? 1.0 : -1.0;
    for (int i = 0; i < 3; ++i)
        s[i] = sign * RowLength(m, i);
    return s;
}

int ZgeMatrixCompare(const double* a, const double* b, double tolerance)
{
    // The exact test covers the first 15 doubles, so column 3 of rows 0-2 counts here, while the
    // tolerant test below skips that column.
    if (tolerance == 0.0) return ByteCompare(a, b, 15 * sizeof(double));
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c)
            if (std::fabs(At(a, r, c) - At(b, r, c)) > tolerance) return 1;
    return 0;
}

int ZgeMatrixCompare4x4(const double* a, const double* b, double tolerance)
{
    if (tolerance == 0.0) return ByteCompare(a, b, 16 * sizeof(double));
    for (int i = 0; i < 16; ++i)
        if (std::fabs(a[i] - b[i]) > tolerance) return 1;
    return 0;
}

double* ZgeMatrixFromTRS(double* m, const double* t, const double* r, const double* s)
{
    // Translation and scaling are saved because m may share storage with them and is written
    // before they are used.
    const double tr[3] = {t[0], t[1], t[2]};
    const double sc[3] = {s[0], s[1], s[2]};
    ZgeEulerToMatrix(m, r[0], r[1], r[2]);
    // Scaling comes after the rotation is written but multiplies its rows, so points are scaled
    // first, then rotated, then moved.
    ZgeMatrixScaleRows(m, m, sc);
    return ZgeMatrixSetTranslation(m, tr);
}

double* ZgeMatrixFromTQS(double* m, const double* t, const double* q, const double* s)
{
    const double tr[3] = {t[0], t[1], t[2]};
    const double sc[3] = {s[0], s[1], s[2]};
    ZgeQuaternionToMatrix(m, q);
    ZgeMatrixScaleRows(m, m, sc);
    return ZgeMatrixSetTranslation(m, tr);
}

// ---- ZgeMatrix ----

ZgeMatrix::ZgeMatrix(const ZgeTVector& t, const ZgeTVector& r, const ZgeTVector& s)
{
    // SetTRS does not write column 3, so a new object needs it set here; SetTQS resets the matrix
    // itself.
    ZgeMatrixSetIdentity(mData);
    SetTRS(t, r, s);
}

ZgeMatrix::ZgeMatrix(const ZgeTVector& t, const ZgeQuaternion& q, const ZgeTVector& s)
{
    SetTQS(t, q, s);
}

ZgeMatrix& ZgeMatrix::SetTRS(const ZgeTVector& t, const ZgeTVector& r, const ZgeTVector& s)
{
    ZgeMatrixFromTRS(mData, t.mData, r.mData, s.mData);
    return *this;
}

ZgeMatrix& ZgeMatrix::SetTQS(const ZgeTVector& t, const ZgeQuaternion& q, const ZgeTVector& s)
{
    ZgeMatrixSetIdentity(mData);
    ZgeMatrixFromTQS(mData, t.mData, q.mData, s.mData);
    return *this;
}

// ---- ZgeAffineMatrix ----

ZgeAffineMatrix& ZgeAffineMatrix::SetTRS(const ZgeTVector& t, const ZgeTVector& r, const ZgeTVector& s)
{
    // Built in a full 4x4 scratch matrix; only the 4x3 part is then copied, leaving column 3 of
    // mData untouched.
    double m[16] = {};
    m[15] = 1.0;
    ZgeMatrixFromTRS(m, t.mData, r.mData, s.mData);
    ZgeMatrixCopy(mData, m);
    return *this;
}

ZgeAffineMatrix& ZgeAffineMatrix::SetTQS(const ZgeTVector& t, const ZgeQuaternion& q, const ZgeTVector& s)
{
    double m[16] = {};
    m[15] = 1.0;
    ZgeMatrixFromTQS(m, t.mData, q.mData, s.mData);
    ZgeMatrixCopy(mData, m);
    return *this;
}

ZgeTVector ZgeAffineMatrix::GetT() const
{
    return ZgeTVector(mData[12], mData[13], mData[14], 0.0);
}

// The signed scaling is divided out first, so each of rows 0-2 needs a non-zero length.
ZgeTVector ZgeAffineMatrix::GetR() const
{
    ZgeTVector r(0.0, 0.0, 0.0, 0.0);
    ZgeMatrixGetRotation(r.mData, mData);
    return r;
}

ZgeTVector ZgeAffineMatrix::GetS() const
{
    ZgeTVector s(0.0, 0.0, 0.0, 0.0);
    ZgeMatrixGetScaling(s.mData, mData);
    return s;
}

ZgeQuaternion ZgeAffineMatrix::GetQ() const
{
    // Going through the angles strips the scaling, which a direct conversion of mData would carry
    // into the quaternion.
    const ZgeTVector r = GetR();
    double m[16];
    ZgeMatrixSetIdentity(m);
    ZgeEulerToMatrix(m, r[0], r[1], r[2]);
    ZgeQuaternion q;
    ZgeMatrixToQuaternion(q.mData, m);
    return q;
}

// Rebuilds the matrix from its parts, as the next three setters do; shear cannot be expressed by
// them and is lost.
ZgeAffineMatrix& ZgeAffineMatrix::SetT(const ZgeTVector& t)
{
    return SetTRS(t, GetR(), GetS());
}
ZgeAffineMatrix& ZgeAffineMatrix::SetR(const ZgeTVector& r)
{
    return SetTRS(GetT(), r, GetS());
}
ZgeAffineMatrix& ZgeAffineMatrix::SetS(const ZgeTVector& s)
{
    return SetTRS(GetT(), GetR(), s);
}
ZgeAffineMatrix& ZgeAffineMatrix::SetQ(const ZgeQuaternion& q)
{
    return SetTQS(GetT(), q, GetS());
}

// The angles of r applied first, followed by this matrix.
ZgeTVector ZgeAffineMatrix::MultR(const ZgeTVector& r) const
{
    const ZgeRotationMatrix rot(r);
    double p[16];
    // ZgeMatrixMultiply skips column 3, yet ZgeMatrixGetRotation copies all 16 entries of p, so
    // they must be initialised.
    ZgeMatrixCopyAll(p, mData);
    ZgeMatrixMultiply(p, mData, rot.mData);
    ZgeTVector out(0.0, 0.0, 0.0, 0.0);
    ZgeMatrixGetRotation(out.mData, p);
    return out;
}

// Signs follow the handedness of the product, not each factor: on an identity matrix, (-2, 3, 4)
// comes back as (-2, -3, -4).
ZgeTVector ZgeAffineMatrix::MultS(const ZgeTVector& s) const
{
    double sc[16], p[16];
    ZgeMatrixScaling(sc, s.mData);
    ZgeMatrixCopyAll(p, mData);
    ZgeMatrixMultiply(p, mData, sc);
    ZgeTVector out(0.0, 0.0, 0.0, 0.0);
    ZgeMatrixGetScaling(out.mData, p);
    return out;
}

ZgeQuaternion ZgeAffineMatrix::MultQ(const ZgeQuaternion& q) const
{
    // The rotation of this taken without its scaling, which would otherwise leak into the
    // quaternion.
    const ZgeQuaternion own = GetQ();
    return ZgeQuaternion::Multiply(own, q);
}

ZgeTVector ZgeAffineMatrix::TransformPoint(const ZgeTVector& v) const
{
    ZgeTVector out(0.0, 0.0, 0.0, 0.0);
    ZgeMatrixTransformPoint(out.mData, mData, v.mData);
    return out;
}

// Scales the 3x3 part only; the translation stays.
ZgeAffineMatrix& ZgeAffineMatrix::operator*=(double s)
{
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            At(mData, r, c) *= s;
    return *this;
}

ZgeAffineMatrix ZgeAffineMatrix::operator*(double s) const
{
    ZgeAffineMatrix out;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            At(out.mData, r, c) = At(mData, r, c) * s;
    return out;
}

ZgeAffineMatrix ZgeAffineMatrix::Transpose() const
{
    double t[16];
    ZgeMatrixTranspose4x4(t, mData);
    ZgeAffineMatrix out;
    // The translation has moved to column 3 of t, which this copy drops; row 3 of the result comes
    // from column 3 of this matrix.
    ZgeMatrixCopy(out.mData, t);
    return out;
}

// Negates the translation along with the 3x3 part. Flipping three rows also reverses the sign of
// the determinant, and so the handedness.
ZgeAffineMatrix ZgeAffineMatrix::operator-() const
{
    ZgeAffineMatrix out;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c)
            At(out.mData, r, c) = -At(mData, r, c);
    return out;
}

} // namespace vyxplugins_200602_ZBaselib
