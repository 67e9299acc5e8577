#pragma once
// Helpers shared by the curve sources: tick access and seconds of tick differences.
#include "sdk/base/ZTime.h"

#include <cstdint>

namespace vyxplugins_200602_ZFCurve
{
namespace detail
{
inline int64_t Ticks(const vyxplugins_200602_ZBaselib::ZTime& t) { return t.Get(); }
inline vyxplugins_200602_ZBaselib::ZTime MakeTime(int64_t ticks)
{
    vyxplugins_200602_ZBaselib::ZTime t;
    t.Set(ticks);
    return t;
}
// As ZTime::GetSeconds, inline: evaluation converts several tick differences per call.
inline double Seconds(int64_t ticks)
{
    return static_cast<double>(ticks) / static_cast<double>(vyxplugins_200602_ZBaselib::ZTime::kTicksPerSecond);
}
inline int64_t TicksFromSeconds(double seconds)
{
    vyxplugins_200602_ZBaselib::ZTime t;
    t.SetSeconds(seconds);
    return Ticks(t);
}
} // namespace detail
} // namespace vyxplugins_200602_ZFCurve

#include "sdk/fcurve/ZFCurveKey.h"

namespace vyxplugins_200602_ZFCurve
{
namespace detail
{
inline bool IsCubic(const ZFCurveKey& k) { return k.GetInterpolation() == KFCURVE_INTERPOLATION_CUBIC; }
inline bool IsLinear(const ZFCurveKey& k) { return k.GetInterpolation() == KFCURVE_INTERPOLATION_LINEAR; }
inline bool IsConstant(const ZFCurveKey& k) { return k.GetInterpolation() == KFCURVE_INTERPOLATION_CONSTANT; }
// Tangent-mode classes of a key (the interpolation is tested separately).
inline bool IsTcb(const ZFCurveKey& k) { return (k.mFlags & KFCURVE_TANGEANT_TCB) != 0; }
inline bool IsUserOrBreak(const ZFCurveKey& k)
{
    return !IsTcb(k) && (k.mFlags & KFCURVE_TANGEANT_USER) != 0;
}
inline bool IsAuto(const ZFCurveKey& k)
{
    return (k.mFlags & (KFCURVE_TANGEANT_AUTO | KFCURVE_TANGEANT_TCB | KFCURVE_TANGEANT_USER)) == KFCURVE_TANGEANT_AUTO;
}
inline bool IsCubicTcb(const ZFCurveKey& k) { return IsCubic(k) && IsTcb(k); }
inline bool IsCubicAuto(const ZFCurveKey& k) { return IsCubic(k) && IsAuto(k); }
inline bool IsCubicUserOrBreak(const ZFCurveKey& k) { return IsCubic(k) && IsUserOrBreak(k); }
} // namespace detail
} // namespace vyxplugins_200602_ZFCurve
