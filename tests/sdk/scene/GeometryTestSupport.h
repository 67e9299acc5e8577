#pragma once
// Comparing the four components of a geometry vector.
#include "sdk/base/ZgeVector.h"

#include <gtest/gtest.h>

namespace vyxtest
{
inline void ExpectVector(const vyxplugins_200602_ZBaselib::ZgeTVector& v, double x, double y, double z, double w,
                         double tolerance = 1e-9)
{
    const double expected[4] = {x, y, z, w};
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(v[i], expected[i], tolerance) << "component " << i;
}
} // namespace vyxtest
