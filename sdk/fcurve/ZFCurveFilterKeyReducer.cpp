/*
 * Fits a sparse cubic curve to the keys of a dense one by repeated splitting. Apply on a single
 * curve clips the span to its keys, Seed starts a separate fit from two end keys, Fit splits the
 * range wherever RefineOnce finds the largest error, and the result is merged back into the curve.
 * mDepth and mFitHint carry state through one run, so Seed resets them before calling Fit. The
 * array and node forms run the reduction over several curves and can then line up their key times
 * with ZFCurveFilterKeySync.
 */
#include "sdk/fcurve/ZFCurveFilterKeyReducer.h"

#include "sdk/base/ZHookMemory.h"
#include "sdk/fcurve/ZFCurveClasses.h"
#include "sdk/fcurve/ZFCurveFilterKeySync.h"
#include "sdk/fcurve/ZFCurveFilterResample.h"
#include "sdk/object/ZClassInfo.h"

#include <cmath>

namespace vyxplugins_200602_ZFCurve
{
using namespace vyxplugins_200602_ZBaselib;

namespace
{
const char* const kKeyReducerMessages[] = {"No key", "Left unchanged"};
// Depth below which refined ranges are announced through NotifyInterval.
constexpr int kNotifyDepth = 10;

// Restores the synchronise flag however the form returns.
struct FlagRestore
{
    bool& flag;
    bool saved;
    explicit FlagRestore(bool& f) : flag(f), saved(f) { flag = false; }
    ~FlagRestore() { flag = saved; }
};
} // namespace

ZFCurveFilterKeyReducer::ZFCurveFilterKeyReducer()
    : ZFCurveFilter("Bezier Fit/Key Reducer", kKeyReducerMessages, 2), mPrecision(1.0), mDepth(0),
      mFitHint(-1), mKeySync(false)
{
    ZFCurveFilter::Reset();
}

ZFCurveFilterKeyReducer::~ZFCurveFilterKeyReducer()
{
    TearDown();
}

VYX_DEFINE_CLASS_IDENTITY(ZFCurveFilterKeyReducer, ZFCurveFilter, ZClassIdOf_ZFCurveFilterKeyReducer,
                          ZClassInfoOf_ZFCurveFilterKeyReducer)

void ZFCurveFilterKeyReducer::Reset()
{
    mPrecision = 1.0;
    mKeySync = false;
    ZFCurveFilter::Reset();
}

bool ZFCurveFilterKeyReducer::Apply(ZFCurve& curve)
{
    const int n = curve.KeyGetCount();
    if (n < 2)
    {
        mStatus.SetErrorCodeWithText(1, "KeyReducer, No key were changed by filter.");
        return false;
    }
    const ZTime t0 = ZTimeLater(mStart, curve.KeyGetTime(0));
    const ZTime t1 = ZTimeEarlier(mStop, curve.KeyGetTime(n - 1));
    if (t1.GetSeconds() - t0.GetSeconds() <= 0.0)
    {
        mStatus.SetErrorCodeWithText(1, "KeyReducer, Invalid Time Span. No key were changed by filter.");
        return false;
    }
    ZFCurve* fit = ZFCurve::Create();
    if (!fit) return false;
    // The fit grows in its own curve, because refinement keeps reading the values and slopes of
    // the source keys until the end.
    fit->CopyFrom(curve, false);
    bool result = Seed(curve, *fit, t0, t1);
    if (result)
    {
        ZFCurve* copy = ZFCurve::Create();
        if (copy)
        {
            // The merged result goes into curve, so the original keys are handed to the merge as a
            // separate full copy.
            copy->CopyFrom(curve, true);
            ZFCurveMerge(*copy, *fit, curve);
            ZFCurve::Destroy(copy);
        }
    }
    ZFCurve::Destroy(fit);
    return result;
}

bool ZFCurveFilterKeyReducer::Seed(ZFCurve& source, ZFCurve& fit, ZTime t0, ZTime t1)
{
    mDepth = 0;
    mFitHint = -1;
    int hint = -1;
    // Rounding outward takes in the whole source keys around the span: find results of 2.4 and 5.3
    // give g = 2 and m = 6.
    int g = static_cast<int>(std::floor(source.KeyFind(t0, &hint)));
    int m = static_cast<int>(std::ceil(source.KeyFind(t1, &hint)));
    const int n = source.KeyGetCount();
    g = g < 0 ? 0 : g;
    m = m > n - 1 ? n - 1 : m;

    int index = fit.KeyInsert(source.KeyGetTime(g));
    // A key also stores the left slope of the key after it, so the derivative at m is written here
    // and not with the last key.
    fit.KeySet(index, source.KeyGetTime(g), source.KeyGetValue(g), KFCURVE_INTERPOLATION_CUBIC,
               KFCURVE_TANGEANT_USER, source.KeyGetRightDerivative(g), source.KeyGetLeftDerivative(m));
    index = fit.KeyInsert(source.KeyGetTime(m));
    fit.KeySet(index, source.KeyGetTime(m), source.KeyGetValue(m), KFCURVE_INTERPOLATION_CUBIC,
               KFCURVE_TANGEANT_AUTO);
    Fit(source, fit, g, m);
    return true;
}

int ZFCurveFilterKeyReducer::RefineOnce(ZFCurve& source, ZFCurve& fit, int a, int b)
{
    double largest = 0.0;
    int w = a;
    // The refinement walks left to right, so the last place evaluated is close to the next.
    int& hint = mFitHint;
    for (int i = a; i < b; ++i)
    {
        // Errors are compared as squares, which drops the sign. With a precision of 1.0, a miss of
        // -3 gives 9 and splits the range, while a miss of 0.5 gives 0.25 and is accepted. On
        // equal errors the earliest key wins.
        double d = fit.Evaluate(source.KeyGetTime(i), &hint) - source.KeyGetValue(i);
        double e = d * d;
        if (e > largest)
        {
            largest = e;
            w = i;
        }
    }
    // A key that already has its match in the fit cannot be refined further.
    if (largest <= mPrecision * mPrecision || w == a) return -1;

    const ZTime time = source.KeyGetTime(w);
    const int n = fit.KeyInsert(time);
    if (n < 1) return -1;
    const float rd = source.KeyGetRightDerivative(w);
    const float ld = source.KeyGetLeftDerivative(w);
    // The slope held by key n - 1 describes the end of the old segment, which is now the end of
    // the segment that starts at the new key. It has to be read before key n - 1 receives ld
    // below, or the right half would lose its arrival slope.
    const float heldNextLeft = static_cast<float>(fit.KeyGetDataDouble(n - 1, ZFCurveKey::NextLeftSlope));
    fit.KeySet(n, time, source.KeyGetValue(w), KFCURVE_INTERPOLATION_CUBIC,
               rd == ld ? KFCURVE_TANGEANT_USER : KFCURVE_TANGEANT_BREAK, rd, heldNextLeft);
    fit.KeySetDataDouble(n - 1, ZFCurveKey::NextLeftSlope, ld);
    return w;
}

bool ZFCurveFilterKeyReducer::Fit(ZFCurve& source, ZFCurve& fit, int a, int b)
{
    // The subdivision runs on an explicit stack: dense curves would overflow the call stack.
    struct Frame
    {
        int a;
        int b;
        int w;
        int phase;
    };
    ZHookVector<Frame> stack;
    stack.push_back({a, b, -1, 0});
    bool inserted = false;
    while (!stack.empty())
    {
        // A frame first splits and opens its left half, then opens its right half, then closes.
        // Its w and phase are written before a push and f is not used afterwards, since a growing
        // stack may move the frames.
        Frame& f = stack.back();
        if (f.phase == 0)
        {
            int w = RefineOnce(source, fit, f.a, f.b);
            if (w < 0)
            {
                stack.pop_back();
                continue;
            }
            inserted = true;
            ++mDepth;
            f.w = w;
            f.phase = 1;
            // A half of one step, such as keys 3 to 4, has no key in between to insert, so it is
            // not opened.
            if (w - f.a > 1)
            {
                Frame child{f.a, w, -1, 0};
                stack.push_back(child);
            }
        }
        else if (f.phase == 1)
        {
            // The left half is finished and mDepth is back at this frame's own level, 1 for the
            // outermost split, so levels 1 to 9 are announced.
            if (f.w - f.a > 1 && mDepth < kNotifyDepth) NotifyInterval(f.a, f.w);
            f.phase = 2;
            if (f.b - f.w > 1)
            {
                Frame child{f.w, f.b, -1, 0};
                stack.push_back(child);
            }
        }
        else
        {
            if (f.b - f.w > 1 && mDepth < kNotifyDepth) NotifyInterval(f.w, f.b);
            --mDepth;
            stack.pop_back();
        }
    }
    return inserted;
}

bool ZFCurveFilterKeyReducer::Apply(ZFCurve** curves, int count)
{
    FlagRestore restore(mKeySync);
    bool result = ApplyCurveArrayLoop(curves, count);
    // The caller's setting is in restore.saved, because mKeySync itself is false until the
    // function returns. The synchroniser's result is dropped; the return value speaks for the
    // reduction alone.
    if (restore.saved && count >= 2)
    {
        ZFCurveFilterKeySync sync;
        sync.SetStartTime(mStart);
        sync.SetStopTime(mStop);
        sync.Apply(curves, count);
    }
    return result;
}

bool ZFCurveFilterKeyReducer::Apply(ZFCurveNode& node, bool recursive)
{
    // With the flag cleared, a call back into this form for a child node would skip its own
    // synchronisation, leaving one pass at the end.
    FlagRestore restore(mKeySync);
    bool result = ApplyNodeLoop(node, recursive);
    if (restore.saved && node.GetCount() > 1)
    {
        ZFCurveFilterKeySync sync;
        sync.SetStartTime(mStart);
        sync.SetStopTime(mStop);
        sync.Apply(node, recursive);
    }
    return result;
}

} // namespace vyxplugins_200602_ZFCurve
