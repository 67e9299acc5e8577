#pragma once
// Rotations as the stand-in host's keys hold them: angle and axis, and quaternion products and
// interpolation.
#include "host/HostMath.h"

namespace orvhost
{
struct AngAxis
{
    Point3 axis{0, 0, 1};
    float angle = 0; // radians
    AngAxis() = default;
    AngAxis(const Point3& a, float ang) : axis(a), angle(ang) {}
    explicit AngAxis(const Quat& q) { Set(q); }
    void Set(const Quat& q);
};
Quat QuatFromAngAxis(const AngAxis& a);
// The rotation a followed by b.
Quat QuatThen(const Quat& a, const Quat& b);
// The rotation r with b followed by r equal to a.
Quat QuatRelative(const Quat& a, const Quat& b);
Quat Slerp(const Quat& a, const Quat& b, float u);
} // namespace orvhost
