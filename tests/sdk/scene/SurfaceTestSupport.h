#pragma once
// Independent values for surface tests.
#include <cmath>

namespace vyxtest
{
// The cubic Bernstein polynomial q (0 to 3) at t.
inline double Bernstein(int q, double t)
{
    const double c[4] = {1, 3, 3, 1};
    return c[q] * std::pow(1 - t, 3 - q) * std::pow(t, q);
}
} // namespace vyxtest
