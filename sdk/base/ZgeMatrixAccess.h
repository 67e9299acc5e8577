#pragma once
// Element access of the 16-double row-major matrices, shared by the matrix, Euler and
// quaternion code.
#include <cmath>
#include <cstring>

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
// memcmp of n bytes reduced to -1, 0 or 1.
inline int ByteCompare(const void* a, const void* b, size_t n)
{
    const int r = std::memcmp(a, b, n);
    return r == 0 ? 0 : (r < 0 ? -1 : 1);
}
} // namespace zge_detail
} // namespace vyxplugins_200602_ZBaselib
