#pragma once
// Element access of the 16-double row-major matrices, shared by the matrix, Euler and
// quaternion code.
#include <cmath>

namespace vyxplugins_200602_ZBaselib
{
namespace zge_detail
{
inline double& At(double* m, int r, int c)
{
    return m[r * 4 + c];
}
inline double At(const double* m, int r, int c)
{
    return m[r * 4 + c];
}
// Length of the first three components of row r.
inline double RowLength(const double* m, int r)
{
    return std::sqrt(At(m, r, 0) * At(m, r, 0) + At(m, r, 1) * At(m, r, 1) + At(m, r, 2) * At(m, r, 2));
}
} // namespace zge_detail
} // namespace vyxplugins_200602_ZBaselib
