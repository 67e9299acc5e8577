/*
 * Checks the conventions and numeric rules that callers of the matrix code depend on. Points are
 * rows: a product applies its right operand first, translation sits in elements 12 to 14, and
 * elements 3, 7, 11 and 15 form column 3, which the affine type leaves alone. The tests build
 * matrices from translation, Euler angles in degrees and scaling, or from plain element values,
 * then compare a result with hand-worked numbers or with a second route to it. Free functions take
 * raw arrays of 16 doubles, and the value types expose theirs as mData. No state passes between
 * tests.
 */
#include "sdk/base/ZgeMatrix.h"

#include <gtest/gtest.h>

#include <cstring>
#include <type_traits>

using namespace vyxplugins_200602_ZBaselib;

namespace
{
// Reads only the first three elements, so a fourth component needs its own check. A tolerance of
// 0.0 demands numeric equality, in which 0.0 and -0.0 still match.
void ExpectVec(const double* got, double x, double y, double z, double tol = 1e-9)
{
    EXPECT_NEAR(got[0], x, tol);
    EXPECT_NEAR(got[1], y, tol);
    EXPECT_NEAR(got[2], z, tol);
}
// Keep tol above zero: at 0 the compare counts the bytes of column 3, which a caller's product
// buffer may never have been given.
bool IsIdentity3x4(const double* m, double tol)
{
    double id[16];
    ZgeMatrixSetIdentity(id);
    return ZgeMatrixCompare(m, id, tol) == 0;
}
} // namespace

TEST(ZgeMatrix, ProductOrderAppliesRightOperandFirst)
{
    ZgeAffineMatrix a(ZgeTVector(1, 0, 0), ZgeTVector(0, 0, 0), ZgeTVector(1, 1, 1));
    const ZgeRotationMatrix b(0, 0, 90);
    const double origin[3] = {0, 0, 0};
    double out[3];
    const ZgeAffineMatrix ab = a * b;
    const ZgeAffineMatrix ba = b * a;
    // With a * b the turn comes first and leaves the origin in place, then the shift gives (1, 0,
    // 0). With b * a the shift comes first, and the quarter turn carries (1, 0, 0) to (0, 1, 0).
    ZgeMatrixTransformPoint(out, ab.mData, origin);
    ExpectVec(out, 1, 0, 0);
    ZgeMatrixTransformPoint(out, ba.mData, origin);
    ExpectVec(out, 0, 1, 0);

    // The general matrix and the raw 4x4 product agree with the affine one.
    const ZgeMatrix gab = ZgeMatrix(a) * ZgeMatrix(b);
    EXPECT_EQ(ZgeMatrixCompare(gab.mData, ab.mData, 1e-12), 0);
    // A point through A*B equals the point through B, then through A.
    const double p[3] = {2, 3, 4};
    double viaB[3], viaBA[3], direct[3];
    ZgeMatrixTransformPoint(viaB, b.mData, p);
    ZgeMatrixTransformPoint(viaBA, a.mData, viaB);
    ZgeMatrixTransformPoint(direct, ab.mData, p);
    ExpectVec(direct, viaBA[0], viaBA[1], viaBA[2]);
}

TEST(ZgeMatrix, MultiplyAllowsAliasing)
{
    const ZgeAffineMatrix a(ZgeTVector(1, 2, 3), ZgeTVector(10, 20, 30), ZgeTVector(1, 2, 3));
    const ZgeAffineMatrix b(ZgeTVector(-4, 5, 6), ZgeTVector(-5, 15, 60), ZgeTVector(2, 1, 1));
    double expected[16], m[16];
    // The 4x4 compare below also reads column 3, so the buffer needs known values there before the
    // product is written.
    ZgeMatrixSetIdentity(expected);
    ZgeMatrixMultiply(expected, a.mData, b.mData);
    ZgeMatrixCopyAll(m, a.mData);
    // The output is the first operand here and the second one below. A product that stored
    // elements before reading its inputs would go on with overwritten values and miss the exact
    // match.
    ZgeMatrixMultiply(m, m, b.mData);
    EXPECT_EQ(ZgeMatrixCompare4x4(m, expected, 0.0), 0);
    ZgeMatrixCopyAll(m, b.mData);
    ZgeMatrixMultiply(m, a.mData, m);
    EXPECT_EQ(ZgeMatrixCompare4x4(m, expected, 0.0), 0);
}

TEST(ZgeMatrix, InverseOfTRS)
{
    // The unequal scaling matters: with factors of 1 a plain transpose of the 3x3 part would pass
    // as its inverse. The product is tested on both sides.
    const double t[3] = {5, 6, 7}, r[3] = {10, 20, 30}, s[3] = {2, 3, 4};
    double m[16], inv[16], p[16];
    ZgeMatrixSetIdentity(m);
    ZgeMatrixFromTRS(m, t, r, s);
    ZgeMatrixSetIdentity(inv);
    ZgeMatrixInverse(inv, m);
    ZgeMatrixMultiply(p, inv, m);
    EXPECT_TRUE(IsIdentity3x4(p, 1e-9));
    ZgeMatrixMultiply(p, m, inv);
    EXPECT_TRUE(IsIdentity3x4(p, 1e-9));
    // inverse(a) * b in one call.
    ZgeMatrixInverseMultiply(p, m, m);
    EXPECT_TRUE(IsIdentity3x4(p, 1e-9));

    const ZgeAffineMatrix am(ZgeTVector(5, 6, 7), ZgeTVector(10, 20, 30), ZgeTVector(2, 3, 4));
    EXPECT_TRUE(am * am.Inverse() == ZgeAffineMatrix());
}

TEST(ZgeMatrix, Inverse3x3General)
{
    // A sheared matrix: the orthogonal-rows inverse would be wrong here.
    double m[16], inv[16], p[16];
    ZgeMatrixSetIdentity(m);
    // Rows 0 and 1 become (1, 2, 0) and (0.25, 1, 0), whose dot product is 2.25 and not 0. The
    // determinant is 1 * 1 - 2 * 0.25 = 0.5, so an inverse exists.
    m[1] = 2.0;
    m[4] = 0.25;
    m[9] = 3.0;
    ZgeMatrixSetIdentity(inv);
    EXPECT_EQ(ZgeMatrixInverse3x3(m, inv), m);
    ZgeMatrixMultiply3x3(p, inv, m);
    double id[16];
    ZgeMatrixSetIdentity(id);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(p[r * 4 + c], id[r * 4 + c], 1e-12);
}

TEST(ZgeMatrix, ScalingSignAndDecomposition)
{
    double m[16], s[3];
    ZgeMatrixSetIdentity(m);
    m[10] = -1.0; // mirror: diagonal (1, 1, -1)
    // The row lengths are 1 and the determinant is -1. The sign goes onto all three factors, so
    // the result tells that the matrix mirrors but not along which axis.
    ZgeMatrixGetScaling(s, m);
    ExpectVec(s, -1, -1, -1, 0.0);
    EXPECT_FALSE(ZgeMatrixIsRightHanded(m));

    const ZgeAffineMatrix a(ZgeTVector(1, 2, 3), ZgeTVector(10, 20, 30), ZgeTVector(2, 3, 4));
    const ZgeTVector rs = a.GetS();
    ExpectVec(rs.mData, 2, 3, 4);
    EXPECT_EQ(rs[3], 0.0);
    ExpectVec(a.GetR().mData, 10, 20, 30);
    ExpectVec(a.GetT().mData, 1, 2, 3, 0.0);
}

// The setters run in sequence on one matrix, so each check also covers what the earlier calls left
// behind. SetR has to carry the row lengths over to the new rotation, and SetS has to keep the row
// directions.
TEST(ZgeAffineMatrix, SetOnePartKeepsTheOthers)
{
    ZgeAffineMatrix a(ZgeTVector(0, 0, 0), ZgeTVector(10, 20, 30), ZgeTVector(1, 2, 3));
    a.SetT(ZgeTVector(7, 8, 9));
    ExpectVec(a.GetR().mData, 10, 20, 30, 1e-6);
    ExpectVec(a.GetS().mData, 1, 2, 3, 1e-6);
    ExpectVec(a.GetT().mData, 7, 8, 9, 0.0);
    a.SetR(ZgeTVector(-5, 15, 25));
    ExpectVec(a.GetR().mData, -5, 15, 25);
    ExpectVec(a.GetS().mData, 1, 2, 3);
    a.SetS(ZgeTVector(4, 4, 4));
    ExpectVec(a.GetR().mData, -5, 15, 25);
    ExpectVec(a.GetT().mData, 7, 8, 9);

    ZgeQuaternion q;
    ZgeEulerToQuaternion(q.mData, 40, 0, 0);
    a.SetQ(q);
    ExpectVec(a.GetR().mData, 40, 0, 0);
    ExpectVec(a.GetS().mData, 4, 4, 4);
    EXPECT_TRUE(a.GetQ() == q);
}

TEST(ZgeAffineMatrix, Multiplications)
{
    const ZgeAffineMatrix a(ZgeTVector(1, 1, 1), ZgeTVector(0, 0, 30), ZgeTVector(2, 2, 2));
    // Both turns are about z, so their angles simply add: 30 + 15 = 45. Turns about different axes
    // could not be checked this way.
    ExpectVec(a.MultR(ZgeTVector(0, 0, 15)).mData, 0, 0, 45);
    ExpectVec(a.MultS(ZgeTVector(3, 1, 1)).mData, 6, 2, 2);
    ZgeQuaternion q;
    ZgeEulerToQuaternion(q.mData, 0, 0, 15);
    const ZgeQuaternion prod = a.MultQ(q);
    double angles[3];
    ZgeQuaternionToEuler(angles, prod.mData);
    ExpectVec(angles, 0, 0, 45);
    // The point is scaled to (2, 0, 0), turned by 30 degrees to about (1.732, 1, 0), then shifted
    // to (2.732, 2, 1). The fourth input component, 5, has no effect and comes back as 0.
    const ZgeTVector p = a.TransformPoint(ZgeTVector(1, 0, 0, 5));
    ExpectVec(p.mData, 1 + 2 * std::cos(30 * kZgeDegToRad), 1 + 2 * std::sin(30 * kZgeDegToRad), 1);
    EXPECT_EQ(p[3], 0.0);
}

TEST(ZgeAffineMatrix, EqualityIgnoresColumn3ButGeneralDoesNot)
{
    ZgeAffineMatrix a, b;
    b.GetData()[3] = 0.5;
    b.GetData()[15] = 2.0;
    EXPECT_TRUE(a == b);
    ZgeMatrix ga, gb;
    gb.GetData()[3] = 0.5;
    EXPECT_FALSE(ga == gb);
    EXPECT_TRUE(ga != gb);
    // Tolerance 0 on the 12-element compare ignores only element (3,3).
    double x[16], y[16];
    ZgeMatrixSetIdentity(x);
    ZgeMatrixSetIdentity(y);
    y[15] = 3.0;
    EXPECT_EQ(ZgeMatrixCompare(x, y, 0.0), 0);
    EXPECT_NE(ZgeMatrixCompare4x4(x, y, 0.0), 0);
    // Element 15 is restored so that element 11, in row 2 of column 3, is the only difference left
    // for the next two compares.
    y[15] = 1.0;
    y[11] = 1e-300;
    EXPECT_NE(ZgeMatrixCompare(x, y, 0.0), 0); // bytes of column 3 count at tolerance 0
    EXPECT_EQ(ZgeMatrixCompare(x, y, 1e-6), 0);
}

// The value 9.0 serves as a marker in column 3. Assignment, *= and SetTRS work in the existing
// storage and leave it there, while copy construction and negation produce a new matrix with
// column 3 of the identity.
TEST(ZgeAffineMatrix, Column3IsNeverWritten)
{
    ZgeAffineMatrix a(ZgeTVector(1, 2, 3), ZgeTVector(10, 20, 30), ZgeTVector(1, 1, 1));
    double* d = a.GetData();
    d[3] = 9.0;
    const ZgeAffineMatrix other(ZgeTVector(4, 5, 6), ZgeTVector(0, 0, 0), ZgeTVector(1, 1, 1));
    a = other;
    EXPECT_EQ(d[3], 9.0);
    a *= other;
    EXPECT_EQ(d[3], 9.0);
    a.SetTRS(ZgeTVector(0, 0, 0), ZgeTVector(1, 2, 3), ZgeTVector(1, 1, 1));
    EXPECT_EQ(d[3], 9.0);
    const ZgeAffineMatrix copy(a); // a copy starts from the identity
    EXPECT_EQ(copy.mData[3], 0.0);
    const ZgeAffineMatrix neg = -a;
    EXPECT_EQ(neg.mData[15], 1.0);
    EXPECT_EQ(neg.mData[0], -a.mData[0]);
}

TEST(ZgeAffineMatrix, ScalarProducts)
{
    ZgeAffineMatrix a(ZgeTVector(1, 2, 3), ZgeTVector(0, 0, 0), ZgeTVector(1, 1, 1));
    // The two forms differ in translation: a * 2.0 returns a matrix with zero translation, while a
    // *= 2.0 scales the 3x3 part and keeps (1, 2, 3). Replacing one by the other changes the
    // result.
    const ZgeAffineMatrix b = a * 2.0;
    EXPECT_EQ(b.mData[0], 2.0);
    ExpectVec(b.GetT().mData, 0, 0, 0, 0.0);
    a *= 2.0;
    EXPECT_EQ(a.mData[5], 2.0);
    ExpectVec(a.GetT().mData, 1, 2, 3, 0.0);
    // The diagonal went from 1 to 2 above, so dividing by 4 leaves 0.5.
    a /= 4.0;
    EXPECT_EQ(a.mData[10], 0.5);
}

TEST(ZgeMatrix, TransposeAndRowsColumns)
{
    // Element (r, c) holds 4 * r + c, so each expected number names its place: 11 is element (2,
    // 3) of m and element (3, 2) of the transpose.
    ZgeMatrix m;
    for (int i = 0; i < 16; ++i)
        m.mData[i] = i;
    const ZgeMatrix t = m.Transpose();
    EXPECT_EQ(t.Get(1, 0), 1.0);
    EXPECT_EQ(t.Get(3, 2), 11.0);
    EXPECT_EQ(m.GetColumn(2)[3], 14.0);
    EXPECT_EQ(m.GetRow(3)[1], 13.0);
    // t was taken before this change and still holds the old column. The in-place check at the end
    // therefore transposes m again instead of using t.
    m.SetColumn(0, ZgeTVector(-1, -2, -3, -4));
    EXPECT_EQ(m.Get(3, 0), -4.0);
    const ZgeMatrix sum = m + t;
    EXPECT_EQ(sum.Get(1, 2), m.Get(1, 2) + t.Get(1, 2));
    EXPECT_EQ((-m).Get(2, 3), -11.0);

    ZgeAffineMatrix a(ZgeTVector(1, 2, 3), ZgeTVector(0, 0, 0), ZgeTVector(1, 1, 1));
    const ZgeAffineMatrix at = a.Transpose();
    // The translation of the transpose is the old column 3, here 0; the old translation
    // went to column 3, which is dropped.
    ExpectVec(at.GetT().mData, 0, 0, 0, 0.0);
    EXPECT_EQ(at.mData[3], 0.0);
    EXPECT_EQ(at.mData[15], 1.0);

    double inplace[16];
    ZgeMatrixCopyAll(inplace, m.mData);
    ZgeMatrixTranspose4x4(inplace, inplace);
    EXPECT_EQ(ZgeMatrixCompare4x4(inplace, m.Transpose().mData, 0.0), 0);
}

TEST(ZgeMatrix, PlainHelpers)
{
    double m[16], v[3];
    ZgeMatrixSetIdentity(m);
    const double t[3] = {1, 2, 3}, s[3] = {2, 3, 4};
    ZgeMatrixScaleRowsAndTranslate(m, t, m, s);
    ZgeMatrixGetDiagonal(v, m);
    ExpectVec(v, 2, 3, 4, 0.0);
    // Adds to the translation already present: (1, 2, 3) + (1, 2, 3) = (2, 4, 6). The vector
    // rotated below ignores it and shows only the row scaling.
    ZgeMatrixTranslate(m, m, t);
    ZgeMatrixGetTranslation(v, m);
    ExpectVec(v, 2, 4, 6, 0.0);
    const double dir[3] = {1, 1, 1};
    ZgeMatrixRotateVector(v, m, dir);
    ExpectVec(v, 2, 3, 4, 0.0);
    // A nonzero value is planted in column 3 because clearing the translation must reset this
    // element too.
    m[3] = 5.0;
    ZgeMatrixClearTranslation(m);
    ZgeMatrixGetTranslation(v, m);
    ExpectVec(v, 0, 0, 0, 0.0);
    EXPECT_EQ(m[3], 0.0);

    // Transposed product: row i of b dotted with row j of a.
    const ZgeRotationMatrix ra(10, 20, 30), rb(-40, 5, 60);
    double p[16], expected[16], rat[16];
    ZgeMatrixSetIdentity(rat);
    // The expected value takes the long way, through an explicit transpose. Multiply3x3 puts its
    // second operand on the left, so this gives rb times the transpose of ra.
    ZgeMatrixTranspose3x3(rat, ra.mData);
    ZgeMatrixMultiply3x3(expected, rat, rb.mData);
    ZgeMatrixMultiplyTransposed3x3(p, ra.mData, rb.mData);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(p[r * 4 + c], expected[r * 4 + c], 1e-12);
}

TEST(ZgeMatrix, TQSBuildMatchesTRS)
{
    static_assert(std::is_trivially_copyable_v<ZgeMatrix>, "arrays of matrices are moved as raw memory");
    // 128 bytes are 16 doubles of 8 bytes, with no room for further members. Only the size is
    // asserted for the affine type, whose assignment keeps the target's column 3 and so is not a
    // raw copy.
    static_assert(sizeof(ZgeMatrix) == 128 && sizeof(ZgeAffineMatrix) == 128);
    ZgeQuaternion q;
    ZgeEulerToQuaternion(q.mData, 10, 20, 30);
    const ZgeMatrix a(ZgeTVector(1, 2, 3), q, ZgeTVector(2, 3, 4));
    const ZgeMatrix b(ZgeTVector(1, 2, 3), ZgeTVector(10, 20, 30), ZgeTVector(2, 3, 4));
    EXPECT_TRUE(a == b);
    EXPECT_EQ(a.mData[15], 1.0);
}

// The 3x3 product is summed term by term in a fixed order: every element has the bits of
// B(i, 0) * A(0, j) + B(i, 1) * A(1, j) + B(i, 2) * A(2, j), also when the output is one of the
// inputs, and column 3 and row 3 of the output are left as they were.
TEST(ZgeMatrixTest, Multiply3x3SumsInOrderAndWritesOnlyThe3x3Part)
{
    double a[16], b[16];
    for (int k = 0; k < 16; ++k)
    {
        // Fractions of differing size and sign make rounding depend on the order of the additions,
        // so a reordered sum is likely to show up in the low bits.
        a[k] = std::sin(k * 1.7 + 0.3) * 1e3 / (k + 1);
        b[k] = std::cos(k * 0.9 - 0.2) / 3.0 + 1e-9 * k;
    }
    double expected[16];
    for (int k = 0; k < 16; ++k)
        expected[k] = -7.0 - k;
    // C++ adds these terms from left to right. Fusing a multiply and an add here but not in the
    // tested function, or the reverse, could change the last bits and fail the test.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            expected[i * 4 + j] = b[i * 4] * a[j] + b[i * 4 + 1] * a[4 + j] + b[i * 4 + 2] * a[8 + j];
    // Case 0 writes to a separate buffer, case 1 over the first operand and case 2 over the
    // second.
    for (int alias = 0; alias < 3; ++alias)
    {
        double x[16], y[16], out[16];
        std::memcpy(x, a, sizeof x);
        std::memcpy(y, b, sizeof y);
        for (int k = 0; k < 16; ++k)
            out[k] = -7.0 - k;
        double* target = alias == 0 ? out : (alias == 1 ? x : y);
        // Column 3 and row 3 of the target get the same markers as in expected, for example -14 at
        // element 7. When the target is an input, this also shows that its outer elements do not
        // enter the sums.
        for (int k = 3; k < 16; k += 4)
            target[k] = -7.0 - k;
        for (int k = 12; k < 15; ++k)
            target[k] = -7.0 - k;
        ZgeMatrixMultiply3x3(target, x, y);
        EXPECT_EQ(std::memcmp(target, expected, sizeof expected), 0) << alias;
    }
}
