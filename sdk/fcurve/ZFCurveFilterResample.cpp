/*
 * Replaces stretches of an animation curve with keys sampled on a regular time grid, and supplies
 * the helpers that sample, retype and splice curves. The filter validates its period and interval,
 * copies the curve, samples that copy into a second curve and merges the two back into the
 * caller's curve. Both public sampling functions end in one shared routine and differ in where a
 * key's interpolation, tangent mode and slopes come from. Where a helper takes a source and a
 * target, they have to be different curves, because the target is written while the source is
 * still being read.
 */
#include "sdk/fcurve/ZFCurveFilterResample.h"

#include "sdk/fcurve/ZFCurveClasses.h"
#include "sdk/object/ZClassInfo.h"

#include <cmath>

namespace vyxplugins_200602_ZFCurve
{
using namespace vyxplugins_200602_ZBaselib;

namespace
{
// The position of a text is its error code: Apply reports 0 for the period and 1 for the interval,
// and the constructor passes the count 2, so all three change together.
const char* const kResampleMessages[] = {"Bad Period", "Bad Interval"};

// Owns a curve made for the length of one operation.
struct ScopedCurve
{
    // May be null, so users test this member before dereferencing. Copying the struct would make
    // two owners destroy the same curve.
    ZFCurve* curve = ZFCurve::Create();
    ~ScopedCurve()
    {
        if (curve) ZFCurve::Destroy(curve);
    }
    ZFCurve& operator*() const { return *curve; }
    ZFCurve* operator->() const { return curve; }
};

bool IsUserOrBreak(int mode)
{
    return mode == KFCURVE_TANGEANT_USER || mode == KFCURVE_TANGEANT_BREAK;
}

// Number of grid samples and whether a stop key follows; false when nothing is to be sampled.
bool SampleCount(ZTime start, ZTime stop, ZTime period, bool addStopKey, int64_t& n, bool& extra)
{
    if (stop <= start || period.Get() <= 0) return false;
    // With start 0, stop 25 and period 10 this gives n = 3 (samples at 0, 10 and 20), and the
    // remainder 5 asks for an extra key at 25. With stop 20, n is also 3 but the grid already ends
    // on the stop, so no extra key follows.
    const int64_t d = stop.Get() - start.Get();
    n = d / period.Get() + 1;
    extra = addStopKey && d % period.Get() > 0;
    // Key indices are int, so a range that would need more keys than that is refused as a whole.
    return n + (extra ? 1 : 0) <= INT32_MAX;
}

// The type and slopes a kept-tangent sample takes from the source at time t.
void SampleType(const ZFCurve& source, ZTime t, int* hint, int& interpolation, int& mode, float& right,
                float& nextLeft)
{
    interpolation = KFCURVE_INTERPOLATION_CUBIC;
    mode = KFCURVE_TANGEANT_AUTO;
    right = 0.0f;
    nextLeft = 0.0f;
    const int count = source.KeyGetCount();
    if (count == 0) return;
    double x = source.KeyFind(t, hint);
    // Before the first key or after the last one there is no source key to take a type from, so
    // the cubic and auto defaults set above stand.
    if (x < 0.0 || x > count - 1) return;
    int j = static_cast<int>(x);
    interpolation = source.KeyGetInterpolation(j);
    mode = source.KeyGetTangentMode(j);
    // Only cubic keys carry slopes; other interpolations leave with both at zero.
    if (interpolation != KFCURVE_INTERPOLATION_CUBIC) return;
    // A sample passes on two slopes but no TCB parameters, so a TCB key is turned into an auto
    // one.
    if (mode == KFCURVE_TANGEANT_TCB)
        mode = KFCURVE_TANGEANT_AUTO;
    else if (IsUserOrBreak(mode))
    {
        right = source.EvaluateRightDerivative(t, hint);
        nextLeft = source.EvaluateLeftDerivative(t, hint);
    }
}

void ResampleImpl(ZFCurve& source, ZFCurve& target, ZTime start, ZTime stop, ZTime period, int interpolation,
                  int tangentMode, bool addStopKey, bool keepTangents)
{
    int64_t n = 0;
    bool extra = false;
    // A refused range returns before the clear, leaving the target as it was passed in; a failed
    // buffer resize leaves it emptied.
    if (!SampleCount(start, stop, period, addStopKey, n, extra)) return;
    target.KeyClear();
    if (!target.ResizeKeyBuffer(static_cast<int>(n + (extra ? 1 : 0)))) return;
    target.KeyModifyBegin();
    // Evaluation and the type lookup each keep their own search hint, carried from sample to
    // sample as the times rise.
    int evalHint = -1;
    int typeHint = -1;
    auto setKey = [&](int index, ZTime t)
    {
        int interp = interpolation;
        int mode = tangentMode;
        float right = 0.0f;
        float nextLeft = 0.0f;
        if (keepTangents) SampleType(source, t, &typeHint, interp, mode, right, nextLeft);
        float value = static_cast<float>(source.Evaluate(t, &evalHint));
        target.KeySet(index, t, value, interp, mode, right, nextLeft);
    };
    for (int64_t i = 0; i < n; ++i)
        setKey(static_cast<int>(i), ZTime(start.Get() + i * period.Get()));
    // The grid filled indices 0 to n - 1, so the stop key takes index n, the last slot reserved
    // above.
    if (extra) setKey(static_cast<int>(n), stop);
    target.KeyModifyEnd();
}
} // namespace

ZTime ZFCurveAlignStartToPeriod(ZTime start, ZTime period)
{
    if (period.Get() <= 0 || start.Get() % period.Get() == 0) return start;
    // Integer division truncates toward zero. With period 10, a start of 25 gives m = 20 and moves
    // to 30; a start of 7 gives m = 0 and stays at 7; a start of -25 gives m = -20 and also stays.
    int64_t m = (start.Get() / period.Get()) * period.Get();
    if (m > 0) return ZTime(m + period.Get());
    return start;
}

// ---------------------------------------------------------------------------------------------
// ZFCurveFilterResample

ZFCurveFilterResample::ZFCurveFilterResample() : ZFCurveFilter("FCurve Resample", kResampleMessages, 2)
{
    ResetFields();
    ZFCurveFilter::Reset();
}

ZFCurveFilterResample::~ZFCurveFilterResample()
{
    TearDown();
}

VYX_DEFINE_CLASS_IDENTITY(ZFCurveFilterResample, ZFCurveFilter, ZClassIdOf_ZFCurveFilterResample,
                          ZClassInfoOf_ZFCurveFilterResample)

void ZFCurveFilterResample::ResetFields()
{
    mPeriod = ZTime(0);
    mAlignToPeriod = false;
    mPeriod.SetTime(0, 0, 0, 1, 0, 0);
    mKeepTangents = false;
}

void ZFCurveFilterResample::Reset()
{
    ResetFields();
    ZFCurveFilter::Reset();
}

void ZFCurveFilterResample::SetAlignToPeriod(bool on)
{
    mAlignToPeriod = on;
}

bool ZFCurveFilterResample::GetAlignToPeriod() const
{
    return mAlignToPeriod;
}

ZTime ZFCurveFilterResample::GetPeriod() const
{
    return mPeriod;
}

void ZFCurveFilterResample::SetPeriod(const ZTime& period)
{
    mPeriod = period;
}

bool ZFCurveFilterResample::Apply(ZFCurve& curve)
{
    if (mPeriod.Get() <= 0)
    {
        mStatus.SetErrorCodeWithText(0, "Bad Period");
        return false;
    }
    const int count = curve.KeyGetCount();
    // An open start or stop is replaced by the time of the first or last key. On an empty curve
    // the infinite values remain, and the test below turns them into a bad interval.
    ZTime firstKey = count ? curve.KeyGetTime(0) : ZTime(KTIME_MINUS_INFINITE);
    ZTime lastKey = count ? curve.KeyGetTime(count - 1) : ZTime(KTIME_INFINITE);
    ZTime start = mStart.Get() == KTIME_MINUS_INFINITE ? firstKey : mStart;
    ZTime stop = mStop.Get() == KTIME_INFINITE ? lastKey : mStop;
    if (start.Get() == KTIME_MINUS_INFINITE || stop.Get() == KTIME_INFINITE)
    {
        mStatus.SetErrorCodeWithText(1, "Bad Interval");
        return false;
    }
    if (mAlignToPeriod) start = ZFCurveAlignStartToPeriod(start, mPeriod);
    // Tested after the alignment, which can push the start past the stop: start 25, stop 28 and
    // period 10 align to 30. A single key with both ends open fails here too, since start and stop
    // coincide.
    if (stop <= start)
    {
        mStatus.SetErrorCodeWithText(1, "Bad Interval");
        return false;
    }
    ScopedCurve src;
    ScopedCurve dst;
    if (!src.curve || !dst.curve) return false;
    // The merge clears the caller's curve before it reads the old keys back, so those have to come
    // from a separate copy.
    src->CopyFrom(curve, true);
    dst->CopyFrom(curve, false);
    if (mKeepTangents)
        ZFCurveResampleKeepTangents(*src, *dst, start, stop, mPeriod, true);
    else
        ZFCurveResample(*src, *dst, start, stop, mPeriod, KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_AUTO,
                        true);
    ZFCurveMerge(*src, *dst, curve);
    return true;
}

bool ZFCurveFilterResample::Apply(ZFCurve** curves, int count)
{
    return ApplyCurveArrayLoop(curves, count);
}

bool ZFCurveFilterResample::Apply(ZFCurveNode& node, bool recursive)
{
    return ApplyNodeLoop(node, recursive);
}

// ---------------------------------------------------------------------------------------------
// Sampling utilities

void ZFCurveResample(ZFCurve& source, ZFCurve& target, ZTime start, ZTime stop, ZTime period,
                     int interpolation, int tangentMode, bool addStopKey)
{
    ResampleImpl(source, target, start, stop, period, interpolation, tangentMode, addStopKey, false);
}

void ZFCurveResampleKeepTangents(ZFCurve& source, ZFCurve& target, ZTime start, ZTime stop, ZTime period,
                                 bool addStopKey)
{
    ResampleImpl(source, target, start, stop, period, KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_AUTO,
                 addStopKey, true);
}

void ZFCurveResampleRange(ZFCurve& curve, ZTime period, ZTime start, ZTime stop, bool alignToPeriod)
{
    if (stop <= start || period.Get() <= 0) return;
    const int count = curve.KeyGetCount();
    if (start.Get() == KTIME_MINUS_INFINITE) start = count ? curve.KeyGetTime(0) : ZTime(0);
    if (stop.Get() == KTIME_INFINITE) stop = count ? curve.KeyGetTime(count - 1) : start;
    // The replaced range begins at the start before alignment. With start 25, stop 47 and period
    // 10 the samples fall on 30 and 40, yet the keys from 25 to 47 are replaced.
    const ZTime replaceStart = start;
    if (alignToPeriod) start = ZFCurveAlignStartToPeriod(start, period);
    if (stop <= start) return;
    ScopedCurve temp;
    if (!temp.curve) return;
    int hint = -1;
    for (int64_t t = start.Get(); t <= stop.Get(); t += period.Get())
    {
        // A failed append leaves before Replace, so the curve keeps its old keys.
        if (temp->KeyAppendFast(ZTime(t), static_cast<float>(curve.Evaluate(ZTime(t), &hint))) < 0) return;
        // Stops before the addition in the loop header could overflow.
        if (t > INT64_MAX - period.Get()) break;
    }
    curve.Replace(*temp, replaceStart, stop);
}

void ZFCurveConvertKeyTypes(ZFCurve& source, ZFCurve& target, int interpolation, int tangentMode,
                            ZTime period)
{
    target.CopyFrom(source, true);
    const int count = source.KeyGetCount();
    target.KeyModifyBegin();
    int hint = -1;
    auto sampleSpan = [&](ZTime t, ZTime next)
    {
        int64_t step = period.Get();
        int64_t u = t.Get();
        // Runs at least once, so the last key, whose next time equals its own, still yields one
        // key. From 0 to 25 with step 10 the keys fall on 0, 10 and 20; the key at 25 belongs to
        // the next pass of the outer loop. A step of zero or less gives just the key at the start
        // of the span.
        do
        {
            ZFCurveKey key;
            key.Init();
            key.Set(ZTime(u), static_cast<float>(source.Evaluate(ZTime(u), &hint)), interpolation,
                    tangentMode);
            target.KeyAdd(ZTime(u), key);
            if (step <= 0 || u > INT64_MAX - step) break;
            u += step;
        } while (u < next.Get());
    };
    for (int i = 0; i < count; ++i)
    {
        ZTime t = source.KeyGetTime(i);
        ZTime next = i + 1 < count ? source.KeyGetTime(i + 1) : t;
        const int interp = source.KeyGetInterpolation(i);
        const int mode = source.KeyGetTangentMode(i);
        if (interp != interpolation)
        {
            sampleSpan(t, next);
        }
        else if (interp != KFCURVE_INTERPOLATION_CUBIC || mode == tangentMode)
        {
            target.KeyAdd(t, source, i);
        }
        else
        {
            // Auto tangents can be written as user or break ones, and user as break, by storing
            // the slopes they already have. Other changes of mode, such as break to user, cannot
            // keep two independent slopes this way and are sampled instead.
            bool convertible = (tangentMode == KFCURVE_TANGEANT_USER &&
                                (mode == KFCURVE_TANGEANT_AUTO || mode == KFCURVE_TANGEANT_AUTO_BREAK)) ||
                               (tangentMode == KFCURVE_TANGEANT_BREAK &&
                                (mode == KFCURVE_TANGEANT_AUTO || mode == KFCURVE_TANGEANT_AUTO_BREAK ||
                                 mode == KFCURVE_TANGEANT_USER));
            if (convertible)
            {
                // A key stores its own right slope and the left slope of the key after it; the
                // last key has no following segment, so both are zero.
                float right = i + 1 < count ? source.KeyGetRightDerivative(i) : 0.0f;
                float nextLeft = i + 1 < count ? source.KeyGetLeftDerivative(i + 1) : 0.0f;
                ZFCurveKey key;
                key.Init();
                key.Set(t, source.KeyGetValue(i), KFCURVE_INTERPOLATION_CUBIC, tangentMode, right, nextLeft);
                target.KeyAdd(t, key);
            }
            else
            {
                sampleSpan(t, next);
            }
        }
    }
    target.KeyModifyEnd();
}

void ZFCurveMerge(ZFCurve& a, ZFCurve& b, ZFCurve& result)
{
    const int na = a.KeyGetCount();
    const int nb = b.KeyGetCount();
    // When both curves are empty the result is left untouched.
    if (na == 0)
    {
        if (nb > 0) result.CopyFrom(b, true);
        return;
    }
    if (nb == 0)
    {
        result.CopyFrom(a, true);
        return;
    }
    const ZTime bFirst = b.KeyGetTime(0);
    const ZTime bLast = b.KeyGetTime(nb - 1);
    if (bFirst <= a.KeyGetTime(0) && bLast >= a.KeyGetTime(na - 1))
    {
        result.CopyFrom(b, true);
        return;
    }
    int hint = -1;
    // bIndex counts the keys of a before b begins, and cIndex is the last key of a at or before
    // b's end. With a at 0, 10, 20, 30 and b at 5, 10, 15, 20 they are 1 and 2, and total is 1 + 4
    // + 4 - 2 - 1 = 6: one key of a, four of b, then the key at 30.
    const int bIndex = static_cast<int>(std::ceil(a.KeyFind(bFirst, &hint)));
    const int cIndex = static_cast<int>(std::floor(a.KeyFind(bLast, &hint)));
    const int total = bIndex + nb + na - cIndex - 1;
    result.KeyModifyBegin();
    result.KeyClear();
    if (total <= 0 || !result.ResizeKeyBuffer(total))
    {
        result.KeyModifyEnd();
        return;
    }
    for (int i = 0; i < bIndex && i < na; ++i)
        result.KeyAppend(a.KeyGetTime(i), a, i);
    for (int i = 0; i < nb; ++i)
        result.KeyAppend(b.KeyGetTime(i), b, i);
    for (int i = cIndex + 1; i < na; ++i)
    {
        if (i >= 0) result.KeyAppend(a.KeyGetTime(i), a, i);
    }
    // Seams: a user or break key of a next to the new keys keeps the old curve's slope there.
    if (bIndex - 1 >= 0 && bIndex < na && a.KeyGetInterpolation(bIndex - 1) == KFCURVE_INTERPOLATION_CUBIC &&
        IsUserOrBreak(a.KeyGetTangentMode(bIndex - 1)))
    {
        result.KeySetDataDouble(bIndex - 1, ZFCurveKey::NextLeftSlope, a.EvaluateRightDerivative(bFirst));
    }
    if (cIndex >= 0 && cIndex < na - 1 && a.KeyGetInterpolation(cIndex) == KFCURVE_INTERPOLATION_CUBIC &&
        IsUserOrBreak(a.KeyGetTangentMode(cIndex)))
    {
        // The last key of b now starts the segment that leads to a's key cIndex + 1. It becomes a
        // cubic break key so that it can hold its own leaving slope, and it takes the arrival
        // slope from key cIndex of a, which used to start that segment. Reading from a matters: if
        // b lies within one span of a, the result's copy of that key was changed by the first
        // seam.
        int lastOfB = (bIndex < 0 ? 0 : bIndex) + nb - 1;
        ZFCurveKey* key = result.KeyGetPtr(lastOfB);
        key->SetInterpolation(KFCURVE_INTERPOLATION_CUBIC);
        key->SetTangentMode(KFCURVE_TANGEANT_BREAK);
        result.KeySetDataDouble(lastOfB, ZFCurveKey::RightSlope, a.EvaluateLeftDerivative(bLast));
        result.KeySetDataDouble(lastOfB, ZFCurveKey::NextLeftSlope,
                                a.KeyGetDataDouble(cIndex, ZFCurveKey::NextLeftSlope));
    }
    result.KeyModifyEnd();
}

} // namespace vyxplugins_200602_ZFCurve
