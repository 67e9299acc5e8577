#pragma once
// Helpers shared by the curve sources: tick access and seconds of tick differences.
#include "sdk/base/ZTime.h"

#include <cstdint>

namespace vyxplugins_200602_ZFCurve
{
namespace detail
{
inline int64_t Ticks(const vyxplugins_200602_ZBaselib::ZTime& t)
{
    return t.Get();
}
inline vyxplugins_200602_ZBaselib::ZTime MakeTime(int64_t ticks)
{
    vyxplugins_200602_ZBaselib::ZTime t;
    t.Set(ticks);
    return t;
}
// As ZTime::GetSeconds, inline: evaluation converts several tick differences per call.
inline double Seconds(int64_t ticks)
{
    return static_cast<double>(ticks) /
           static_cast<double>(vyxplugins_200602_ZBaselib::ZTime::kTicksPerSecond);
}
// Seconds from tick count a to tick count b; exact where b - a fits 64 bits, and without
// overflow for any two tick counts (key times come from files).
inline double SecondsBetween(int64_t a, int64_t b)
{
    double d = b >= a ? static_cast<double>(static_cast<uint64_t>(b) - static_cast<uint64_t>(a))
                      : -static_cast<double>(static_cast<uint64_t>(a) - static_cast<uint64_t>(b));
    return d / static_cast<double>(vyxplugins_200602_ZBaselib::ZTime::kTicksPerSecond);
}
// b - a for tick counts, saturated to the 64-bit range.
inline int64_t TickGap(int64_t a, int64_t b)
{
    __int128 d = static_cast<__int128>(b) - a;
    if (d > INT64_MAX) return INT64_MAX;
    if (d < INT64_MIN) return INT64_MIN;
    return static_cast<int64_t>(d);
}
// a + b for tick counts, saturated to the 64-bit range.
inline int64_t TickSum(int64_t a, int64_t b)
{
    __int128 d = static_cast<__int128>(a) + b;
    if (d > INT64_MAX) return INT64_MAX;
    if (d < INT64_MIN) return INT64_MIN;
    return static_cast<int64_t>(d);
}
inline int64_t TicksFromSeconds(double seconds)
{
    vyxplugins_200602_ZBaselib::ZTime t;
    t.SetSeconds(seconds);
    return Ticks(t);
}
} // namespace detail
} // namespace vyxplugins_200602_ZFCurve

#include "sdk/fcurve/ZFCurve.h"

#include <cmath>

namespace vyxplugins_200602_ZFCurve
{
namespace detail
{
inline bool IsCubic(const ZFCurveKey& k)
{
    return k.GetInterpolation() == KFCURVE_INTERPOLATION_CUBIC;
}
inline bool IsLinear(const ZFCurveKey& k)
{
    return k.GetInterpolation() == KFCURVE_INTERPOLATION_LINEAR;
}
inline bool IsConstant(const ZFCurveKey& k)
{
    return k.GetInterpolation() == KFCURVE_INTERPOLATION_CONSTANT;
}
// Tangent-mode classes of a key (the interpolation is tested separately).
inline bool IsTcb(const ZFCurveKey& k)
{
    return (k.mFlags & KFCURVE_TANGEANT_TCB) != 0;
}
inline bool IsUserOrBreak(const ZFCurveKey& k)
{
    return !IsTcb(k) && (k.mFlags & KFCURVE_TANGEANT_USER) != 0;
}
inline bool IsAuto(const ZFCurveKey& k)
{
    return (k.mFlags & (KFCURVE_TANGEANT_AUTO | KFCURVE_TANGEANT_TCB | KFCURVE_TANGEANT_USER)) ==
           KFCURVE_TANGEANT_AUTO;
}
inline bool IsCubicTcb(const ZFCurveKey& k)
{
    return IsCubic(k) && IsTcb(k);
}
inline bool IsCubicAuto(const ZFCurveKey& k)
{
    return IsCubic(k) && IsAuto(k);
}
inline bool IsCubicUserOrBreak(const ZFCurveKey& k)
{
    return IsCubic(k) && IsUserOrBreak(k);
}

// Slope from a segment of the given length, value difference taken in single precision.
inline double Secant(const ZFCurveKey& a, const ZFCurveKey& b, double seconds)
{
    float dv = b.mValue - a.mValue;
    return dv / seconds;
}
inline double Secant(const ZFCurveKey& a, const ZFCurveKey& b)
{
    return Secant(a, b, SecondsBetween(Ticks(a.mTime), Ticks(b.mTime)));
}

// One side's slope for an auto parameter; "own" is the secant that parameter 100 gives.
inline double AutoDerivative(double x, double own, double other, bool leftSide)
{
    // Parameter 0 (most keys): both weights below are exactly 1 (100 * 0.01 rounds to 1).
    if (x == 0.0) return (other + own) * 0.5;
    if (leftSide)
    {
        if (std::fabs(x - 100.0) < 0.00001) return own;
        if (std::fabs(x + 100.0) < 0.00001) return other;
    }
    double linear = ((100.0 - x) * 0.01 * other + (x + 100.0) * 0.01 * own) * 0.5;
    bool ownAbove = leftSide ? own > other : (std::fabs(own - other) < 0.00001 ? own >= other : own > other);
    if (x > 500.0)
    {
        double e = (x - 500.0) * 0.002;
        return linear + e * e * (ownAbove ? 1000.0 : -1000.0);
    }
    if (x < -500.0)
    {
        double e = (x + 500.0) * -0.002;
        return linear + e * e * (ownAbove ? -1000.0 : 1000.0);
    }
    return linear;
}

// Cubic Bezier by de Casteljau's construction in single precision.
[[gnu::always_inline]] inline float Bezier(float p0, float p1, float p2, float p3, float u)
{
    float a = p0 + (p1 - p0) * u;
    float b = p1 + (p2 - p1) * u;
    float c = p2 + (p3 - p2) * u;
    float d = a + (b - a) * u;
    float e = b + (c - b) * u;
    return d + (e - d) * u;
}

// Derivative of that Bezier with respect to its parameter.
inline float BezierDerivative(float p0, float p1, float p2, float p3, float u)
{
    float q0 = p1 - p0, q1 = p2 - p1, q2 = p3 - p2;
    float a = q0 + (q1 - q0) * u;
    float b = q1 + (q2 - q1) * u;
    return 3.0f * (a + (b - a) * u);
}

// Solves X(s) = u for the weighted time axis with control abscissae 0, wR, 1 - wL, 1.
inline float SolveWeightedTime(float wR, float wL, float u)
{
    auto f = [&](float s) { return Bezier(0.0f, wR, 1.0f - wL, 1.0f, s) - u; };
    float cur = 1.0f, other = 0.0f;
    float fCur = f(cur), fOther = f(other);
    if (std::fabs(fOther) <= std::fabs(fCur))
    {
        cur = 0.0f;
        other = 1.0f;
        float t = fCur;
        fCur = fOther;
        fOther = t;
    }
    float next = cur;
    for (int i = 0; i < 15; ++i)
    {
        float denom = fCur - fOther;
        if (denom == 0.0f) return cur;
        float step = fCur * (other - cur) / denom;
        next = cur + step;
        float fNext = f(next);
        if (std::fabs(step) < 0.000001f || fNext == 0.0f) return next;
        other = cur;
        fOther = fCur;
        cur = next;
        fCur = fNext;
    }
    return next;
}

// Opens a key-change batch for the lifetime of the object.
struct Batch
{
    explicit Batch(ZFCurve& c) : curve(c) { curve.KeyModifyBegin(); }
    ~Batch() { curve.KeyModifyEnd(); }
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;
    ZFCurve& curve;
};
} // namespace detail
} // namespace vyxplugins_200602_ZFCurve
