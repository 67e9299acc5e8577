/*
 * Builds expected transforms by hand so that tests can compare them with the matrices the SDK
 * computes. The elementary builders start from an identity M4 and change a few elements; the
 * product chains them, and Local does so for one node's own values. Of brings an SDK matrix into
 * the same form and Near compares the two. Vectors are rows here, so the translation sits in the
 * last row. SetTrs and TransformCurve give a node or a take the values the expected matrix was
 * built from.
 */
#pragma once
// Hand-built matrices of the node transform tests: the elementary rotations written out, row
// products with the left factor first, and animated transform curves.
#include "sdk/base/ZgeMatrix.h"
#include "sdk/scene/ZVyxNode.h"

#include "tests/support/SceneFixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vyxtest
{
struct M4
{
    double v[16];
    M4()
    {
        // Elements 0, 5, 10 and 15 are the diagonal, so a new M4 is the identity and the builders
        // write just what differs from it.
        for (int i = 0; i < 16; ++i) v[i] = i % 5 == 0 ? 1.0 : 0.0;
    }
    double& at(int r, int c) { return v[r * 4 + c]; }
    double at(int r, int c) const { return v[r * 4 + c]; }
};

inline M4 Rx(double degrees)
{
    // The factor is pi / 180. For 90 degrees row 1 becomes 0, 0, 1, 0, so the row vector for y
    // turns into z.
    const double a = degrees * 0.017453292519943295, c = std::cos(a), s = std::sin(a);
    M4 m;
    m.at(1, 1) = c;
    m.at(1, 2) = s;
    m.at(2, 1) = -s;
    m.at(2, 2) = c;
    return m;
}

inline M4 Ry(double degrees)
{
    const double a = degrees * 0.017453292519943295, c = std::cos(a), s = std::sin(a);
    M4 m;
    m.at(0, 0) = c;
    m.at(0, 2) = -s;
    m.at(2, 0) = s;
    m.at(2, 2) = c;
    return m;
}

inline M4 Rz(double degrees)
{
    const double a = degrees * 0.017453292519943295, c = std::cos(a), s = std::sin(a);
    M4 m;
    m.at(0, 0) = c;
    m.at(0, 1) = s;
    m.at(1, 0) = -s;
    m.at(1, 1) = c;
    return m;
}

// a·b: a applied first (full 4x4 product of row-major matrices).
inline M4 operator*(const M4& a, const M4& b)
{
    M4 out;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
        {
            double sum = 0.0;
            for (int k = 0; k < 4; ++k) sum += a.at(r, k) * b.at(k, c);
            out.at(r, c) = sum;
        }
    return out;
}

inline M4 Scale(double x, double y, double z)
{
    M4 m;
    m.at(0, 0) = x;
    m.at(1, 1) = y;
    m.at(2, 2) = z;
    return m;
}

inline M4 Translate(double x, double y, double z)
{
    M4 m;
    m.at(3, 0) = x;
    m.at(3, 1) = y;
    m.at(3, 2) = z;
    return m;
}

// S·R_X·R_Y·R_Z·T of plain local values.
inline M4 Local(const double* t, const double* r, const double* s)
{
    return Scale(s[0], s[1], s[2]) * Rx(r[0]) * Ry(r[1]) * Rz(r[2]) * Translate(t[0], t[1], t[2]);
}

inline M4 Of(const vyxplugins_200602_ZBaselib::ZgeAffineMatrix& m)
{
    // The copy is flat and keeps the storage order, so element 12 of the SDK's array is read as
    // the x translation.
    M4 out;
    for (int i = 0; i < 16; ++i) out.v[i] = m.GetConstData()[i];
    return out;
}

inline ::testing::AssertionResult Near(const M4& expected, const M4& actual, double tolerance)
{
    // The negated <= makes a NaN element fail, where a plain > would let it pass.
    for (int i = 0; i < 16; ++i)
        if (!(std::fabs(expected.v[i] - actual.v[i]) <= tolerance))
            return ::testing::AssertionFailure() << "element " << i << ": expected " << expected.v[i] << ", got "
                                                 << actual.v[i];
    return ::testing::AssertionSuccess();
}

inline vyxplugins_200602_ZFCurve::ZFCurve* TransformCurve(vyxplugins_200602::ZVyxTakeNode* take, int channel,
                                                          int axis)
{
    // Both indices are used unchecked and must be 0 to 2: channel 2 with axis 0 asks for the S
    // curve of X.
    static const char* const kChannels[3] = {"T", "R", "S"};
    static const char* const kAxes[3] = {"X", "Y", "Z"};
    return take->GetCurve("Transform", kChannels[channel], kAxes[axis]);
}

// Sets the default-take values of a node's T, R and S.
inline void SetTrs(vyxplugins_200602::ZVyxNode* node, const double* t, const double* r, const double* s)
{
    using vyxplugins_200602_ZBaselib::ZgeTVector;
    node->SetDefaultLclTranslation(ZgeTVector(t[0], t[1], t[2], 1.0));
    node->SetDefaultLclRotation(ZgeTVector(r[0], r[1], r[2], 1.0));
    node->SetDefaultLclScaling(ZgeTVector(s[0], s[1], s[2], 1.0));
}
} // namespace vyxtest
