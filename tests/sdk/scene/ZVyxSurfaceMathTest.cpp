/*
 * Checks the vector, matrix, look-at and rectangle-fitting helpers against results worked out by
 * hand. Each test passes plain arrays or numbers to a helper and compares what it writes back, so
 * the tests share no state and can run in any order. The look-at test is a round trip: the matrix
 * it builds is also the input of the reverse conversion.
 */
#include "sdk/base/ZgeMatrix.h"
#include "sdk/scene/ZVyxSurfaceMath.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace vyxplugins_200602;

TEST(ZVyxSurfaceMathTest, NormalizeArrayLeavesAZeroVectorAlone)
{
    const double in[4] = {3, 0, 4, 0};
    double out[4] = {9, 9, 9, 9};
    ZgeNormalizeArray(out, in, 4);
    EXPECT_DOUBLE_EQ(out[0], 0.6);
    EXPECT_DOUBLE_EQ(out[2], 0.8);
    // With no length to divide by, the output must stay unwritten, so the 7s survive.
    const double zero[3] = {0, 0, 0};
    double kept[3] = {7, 7, 7};
    ZgeNormalizeArray(kept, zero, 3);
    EXPECT_EQ(kept[1], 7.0);
}

TEST(ZVyxSurfaceMathTest, MultiplyRotationTakesRowsOfLeftTimesRight)
{
    // left: rows (1, 2, 0), (0, 1, 0), (0, 0, 3); right: a quarter turn (x -> y, y -> -x).
    double left[16] = {1, 2, 0, 9, 0, 1, 0, 9, 0, 0, 3, 9, 5, 5, 5, 9};
    const double right[16] = {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const double expected[16] = {-2, 1, 0, 0, -1, 0, 0, 0, 0, 0, 3, 0, 0, 0, 0, 1};
    // The output is also the left operand, so the product must not read rows it has already
    // overwritten. Row 0 is 1*(0, 1, 0) + 2*(-1, 0, 0) = (-2, 1, 0). The 9s and 5s must give way
    // to an identity fourth row and column.
    ZgeMatrixMultiplyRotation(left, right, left);
    for (int i = 0; i < 16; ++i) EXPECT_DOUBLE_EQ(left[i], expected[i]) << i;
}

TEST(ZVyxSurfaceMathTest, LookAtAndBack)
{
    const double eye[3] = {1, 2, 3}, target[3] = {1, 2, -7}, up[3] = {0, 1, 0};
    double m[16];
    ZgeLookAtMatrix(m, eye, target, 30.0, up);
    // X toward the target (0, 0, -1); Z = X x up = (1, 0, 0); Y = Z x X = (0, 1, 0); then rolled:
    // row 1 = cos 30 Y + sin 30 Z, row 2 = -sin 30 Y + cos 30 Z.
    const double c = std::cos(M_PI / 6), s = std::sin(M_PI / 6);
    const double expected[16] = {0, 0, -1, 0, s, c, 0, 0, c, -s, 0, 0, 1, 2, 3, 1};
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(m[i], expected[i], 1e-12) << i;
    double t[3], e[3], roll;
    ZgeMatrixToLookAt(t, &roll, e, m);
    EXPECT_NEAR(roll, 30.0, 1e-9);
    EXPECT_DOUBLE_EQ(e[2], 3.0);
    // The matrix holds no distance, so the target returns one unit ahead of the eye, at 3 - 1 = 2,
    // not at -7.
    EXPECT_NEAR(t[2], 2.0, 1e-12);
}

TEST(ZVyxSurfaceMathTest, FitRectangle)
{
    struct Case
    {
        bool centre, fit, keep, fill;
        double x, y, w, h;
    } cases[] = {
        {false, false, false, false, 10, 20, 40, 20},  // kept
        {true, false, false, false, 40, 40, 40, 20},   // centred in 100 x 60
        {false, true, false, false, 10, 20, 100, 60},  // stretched
        {true, true, true, false, 10, 25, 100, 50},    // 2:1 into 5:3, by width
        {true, true, true, true, 0, 20, 120, 60},      // covering, by height
    };
    for (const Case& c : cases)
    {
        double x, y, w, h;
        ZgeFitRectangle(40, 20, 10, 20, 100, 60, c.centre, c.fit, c.keep, c.fill, &x, &y, &w, &h);
        EXPECT_DOUBLE_EQ(x, c.x);
        EXPECT_DOUBLE_EQ(y, c.y);
        EXPECT_DOUBLE_EQ(w, c.w);
        EXPECT_DOUBLE_EQ(h, c.h);
    }
    double x, y, w, h;
    // A zero source width has no usable aspect ratio; the width must still come out as 0.
    ZgeFitRectangle(0, 20, 1, 2, 100, 60, false, true, true, false, &x, &y, &w, &h);
    EXPECT_EQ(w, 0.0);
}
