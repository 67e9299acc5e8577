#pragma once
// Small helpers shared by the curve tests.
#include "sdk/fcurve/ZFCurve.h"

#include <cstdint>

namespace fctest
{
using vyxplugins_200602_ZBaselib::ZTime;
using namespace vyxplugins_200602_ZFCurve;

constexpr int64_t kSecond = 46186158000LL;

inline ZTime TicksTime(int64_t ticks)
{
    ZTime t;
    t.Set(ticks);
    return t;
}
inline ZTime Sec(double seconds)
{
    ZTime t;
    t.SetSeconds(seconds);
    return t;
}
inline int64_t TicksOf(const ZTime& t)
{
    return t.Get();
}

// Adds a key of the given kind at a time in seconds.
inline int AddKey(ZFCurve& c, double seconds, float value, int interpolation = KFCURVE_INTERPOLATION_CUBIC,
                  int tangentMode = KFCURVE_TANGEANT_AUTO, float d0 = 0.0f, float d1 = 0.0f)
{
    ZFCurveKey k;
    k.Init();
    k.Set(Sec(seconds), value, interpolation, tangentMode, d0, d1);
    return c.KeyAdd(Sec(seconds), k);
}

// Records every callback.
struct EventLog
{
    int calls = 0;
    ZFCurveEvent last;
    static void Callback(ZFCurve*, ZFCurveEvent* e, void* data)
    {
        auto* self = static_cast<EventLog*>(data);
        ++self->calls;
        self->last = *e;
    }
};
} // namespace fctest
