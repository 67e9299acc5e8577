/*
 * Converts rotations between quaternion and angle-axis form, and chains, compares and interpolates
 * them. The product helper applies its second operand first, which is why QuatThen swaps its
 * arguments.
 */
#include "host/HostRotation.h"

#include <algorithm>
#include <cmath>

namespace orvhost
{
void AngAxis::Set(const Quat& q)
{
    double n = std::sqrt(double(q.x) * q.x + double(q.y) * q.y + double(q.z) * q.z + double(q.w) * q.w);
    if (n <= 0) n = 1;
    double w = std::clamp(q.w / n, -1.0, 1.0);
    double s = std::sqrt(std::max(0.0, 1.0 - w * w));
    angle = float(2.0 * std::acos(w));
    // s is the sine of half the angle; near zero the axis cannot be recovered, so the z axis with
    // no turn is used.
    if (s < 1e-9) {
        axis = Point3(0, 0, 1);
        angle = 0;
        return;
    }
    axis = Point3(float(q.x / n / s), float(q.y / n / s), float(q.z / n / s));
}

Quat QuatFromAngAxis(const AngAxis& a)
{
    const double len = std::sqrt(double(a.axis.x) * a.axis.x + double(a.axis.y) * a.axis.y + double(a.axis.z) * a.axis.z);
    if (len <= 0) return Quat();
    const double s = std::sin(a.angle / 2.0) / len;
    return Quat(float(a.axis.x * s), float(a.axis.y * s), float(a.axis.z * s), float(std::cos(a.angle / 2.0)));
}

namespace
{
// The Hamilton product p * q (q acts first on column vectors).
Quat ControlHamilton(const Quat& p, const Quat& q)
{
    return Quat(p.w * q.x + p.x * q.w + p.y * q.z - p.z * q.y, p.w * q.y - p.x * q.z + p.y * q.w + p.z * q.x,
                p.w * q.z + p.x * q.y - p.y * q.x + p.z * q.w, p.w * q.w - p.x * q.x - p.y * q.y - p.z * q.z);
}
} // namespace

Quat QuatThen(const Quat& a, const Quat& b)
{
    return ControlHamilton(b, a);
}

Quat QuatRelative(const Quat& a, const Quat& b)
{
    // Negating x, y and z inverts b only when it has unit length, so b must be normalised for
    // QuatThen(b, r) to give a.
    return ControlHamilton(a, Quat(-b.x, -b.y, -b.z, b.w));
}

Quat Slerp(const Quat& a, const Quat& b0, float u)
{
    Quat b = b0;
    double d = double(a.x) * b.x + double(a.y) * b.y + double(a.z) * b.z + double(a.w) * b.w;
    // q and -q are the same rotation; flipping the sign takes the shorter way round.
    if (d < 0) {
        d = -d;
        b = Quat(-b.x, -b.y, -b.z, -b.w);
    }
    double wa = 1.0 - u, wb = u;
    // Nearly equal rotations keep the linear weights, since the sine to divide by would be close
    // to zero. At d = 0 and u = 0.5 both weights are 0.707.
    if (d < 0.9999) {
        const double th = std::acos(std::min(d, 1.0));
        const double s = std::sin(th);
        wa = std::sin((1.0 - u) * th) / s;
        wb = std::sin(u * th) / s;
    }
    Quat q(float(wa * a.x + wb * b.x), float(wa * a.y + wb * b.y), float(wa * a.z + wb * b.z),
           float(wa * a.w + wb * b.w));
    const double n = std::sqrt(double(q.x) * q.x + double(q.y) * q.y + double(q.z) * q.z + double(q.w) * q.w);
    return n > 0 ? Quat(float(q.x / n), float(q.y / n), float(q.z / n), float(q.w / n)) : Quat();
}
} // namespace orvhost
