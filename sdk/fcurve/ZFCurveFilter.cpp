#include "sdk/fcurve/ZFCurveFilter.h"

#include "sdk/base/ZHookMemory.h"
#include "sdk/fcurve/ZFCurveClasses.h"
#include "sdk/object/ZClassInfo.h"

#include <cmath>
#include <cstring>

namespace vyxplugins_200602_ZFCurve
{
using namespace vyxplugins_200602_ZBaselib;

namespace
{
const char* const kConstantKeyReducerMessages[] = {"No key", "Left unchanged"};
} // namespace

// ---------------------------------------------------------------------------------------------
// ZFCurveFilter

ZFCurveFilter::ZFCurveFilter(const char* name, const char* const* messages, int count)
    : mName(name), mStart(0), mStop(0), mStatus(messages, count)
{
}

ZFCurveFilter::~ZFCurveFilter()
{
    TearDown();
}

VYX_DEFINE_CLASS_IDENTITY(ZFCurveFilter, ZObject, ZClassIdOf_ZFCurveFilter, ZClassInfoOf_ZFCurveFilter)

void ZFCurveFilter::Destroy()
{
    if (IsDestroyable()) delete this;
}

bool ZFCurveFilter::NeedApply(ZFCurve&)
{
    return true;
}

bool ZFCurveFilter::NeedApply(ZFCurve** curves, int count)
{
    for (int i = 0; i < count; ++i)
    {
        if (curves[i]) NeedApply(*curves[i]);
    }
    return true;
}

bool ZFCurveFilter::NeedApply(ZFCurveNode& node, bool recursive)
{
    if (recursive)
    {
        for (int i = 0; i < node.GetCount(); ++i)
            NeedApply(*node.Get(i), true);
    }
    if (ZFCurve* curve = node.GetFCurve()) NeedApply(&curve, 1);
    return true;
}

void ZFCurveFilter::Reset()
{
    SetUnboundedSpan();
}

void ZFCurveFilter::NotifyInterval(int64_t, int64_t) {}

void ZFCurveFilter::SetUnboundedSpan()
{
    mStart = ZTime(KTIME_MINUS_INFINITE);
    mStop = ZTime(KTIME_INFINITE);
}

int ZFCurveFilter::GetStartKeyIndex(ZFCurve& curve) const
{
    const int n = curve.KeyGetCount();
    if (n == 0) return -1;
    ZTime t = ZTimeLater(mStart, curve.KeyGetTime(0));
    // A span that starts at or before the first key (keys at distinct times) starts with it.
    if (t == curve.KeyGetTime(0) && (n == 1 || t < curve.KeyGetTime(1))) return 0;
    int index = static_cast<int>(curve.KeyFind(t));
    return index < 0 ? 0 : index;
}

int ZFCurveFilter::GetStopKeyIndex(ZFCurve& curve) const
{
    const int n = curve.KeyGetCount();
    if (n == 0) return -1;
    ZTime t = ZTimeEarlier(mStop, curve.KeyGetTime(n - 1));
    if (t == curve.KeyGetTime(n - 1) && (n == 1 || curve.KeyGetTime(n - 2) < t)) return n - 1;
    int index = static_cast<int>(curve.KeyFind(t));
    return index > n - 1 ? n - 1 : index;
}

bool ZFCurveFilter::ApplyCurveArrayLoop(ZFCurve** curves, int count)
{
    for (int i = 0; i < count; ++i)
    {
        if (curves[i]) Apply(*curves[i]);
    }
    return true;
}

bool ZFCurveFilter::ApplyNodeLoop(ZFCurveNode& node, bool recursive)
{
    if (recursive)
    {
        for (int i = 0; i < node.GetCount(); ++i)
            Apply(*node.Get(i), true);
    }
    if (ZFCurve* curve = node.GetFCurve()) Apply(*curve);
    return true;
}

// ---------------------------------------------------------------------------------------------
// ZFCurveFilterConstantKeyReducer

ZFCurveFilterConstantKeyReducer::ZFCurveFilterConstantKeyReducer()
    : ZFCurveFilter("Constant Key Reducer", kConstantKeyReducerMessages, 2)
{
    ZFCurveFilterConstantKeyReducer::Reset();
}

ZFCurveFilterConstantKeyReducer::~ZFCurveFilterConstantKeyReducer()
{
    TearDown();
}

VYX_DEFINE_CLASS_IDENTITY(ZFCurveFilterConstantKeyReducer, ZFCurveFilter,
                          ZClassIdOf_ZFCurveFilterConstantKeyReducer,
                          ZClassInfoOf_ZFCurveFilterConstantKeyReducer)

void ZFCurveFilterConstantKeyReducer::Reset()
{
    mTolerance = 0.009;
    mKeyValuePrecision = 0.009;
    mTranslationPrecision = 9e-05;
    mRotationPrecision = 0.009;
    mScalingPrecision = 0.004;
    mDefaultPrecision = 0.009;
    mKeepFirstAndLastKeys = false;
    mKeepOneKey = false;
    mKeepShape = false;
    ZFCurveFilter::Reset();
}

namespace
{
bool KeyIsFlat(const ZFCurve& c, int i)
{
    // Plain cubic auto keys (as readers append them) answer from their records: without clamp,
    // weight, TCB or user bits the auto parameters are the stored ones.
    constexpr int kPlain = KFCURVE_INTERPOLATION_CUBIC | KFCURVE_TANGEANT_AUTO;
    const ZFCurveKey& k = *c.KeyGetPtr(i);
    const ZFCurveKey* p = i > 0 ? c.KeyGetPtr(i - 1) : nullptr;
    if (k.mFlags == kPlain && (!p || p->mFlags == kPlain)) return k.mData0 == 0.0f && (!p || p->mData1 == 0.0f);
    if (!(c.KeyGetInterpolation(i) & KFCURVE_INTERPOLATION_CUBIC)) return true;
    return (c.KeyGetTangentMode(i) & KFCURVE_TANGEANT_AUTO) != 0 && c.KeyGetRightAuto(i) == 0.0f &&
           c.KeyGetLeftAuto(i) == 0.0f && !c.KeyIsRightWeighted(i) && !c.KeyIsLeftWeighted(i);
}

// The keys as the reduction sees them while it walks down. Removals are not carried out until
// the walk is over, so the reduction stays linear in the key count: the curve keeps every key at
// its original index, keys at or below the current reference are in their current state, and
// above it only the survivors count (kept in "above", the nearest one last). A removal joins
// two survivors; what it changes of their records and flatness is computed on a small scratch
// curve that holds the joined neighbourhood, exactly as the curve's own key removal would.
struct ConstantRunWalk
{
    ZFCurve& curve;
    ZFCurve* scratch = nullptr;
    ZHookVector<float> values;
    ZHookVector<char> flat;
    ZHookVector<int> above;
    int ref = 0;

    explicit ConstantRunWalk(ZFCurve& c) : curve(c) {}
    ~ConstantRunWalk()
    {
        if (scratch) ZFCurve::Destroy(scratch);
    }

    bool Init()
    {
        scratch = ZFCurve::Create();
        if (!scratch || !scratch->ResizeKeyBuffer(kScratchKeys)) return false;
        const int n = curve.KeyGetCount();
        values.resize(static_cast<size_t>(n));
        flat.resize(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i)
        {
            values[static_cast<size_t>(i)] = curve.KeyGetValue(i);
            flat[static_cast<size_t>(i)] = KeyIsFlat(curve, i) ? 1 : 0;
        }
        return true;
    }
    int Original(int logical) const
    {
        if (logical <= ref) return logical;
        const size_t back = static_cast<size_t>(logical - ref);
        return back <= above.size() ? above[above.size() - back] : -1;
    }
    int Count() const { return ref + 1 + static_cast<int>(above.size()); }
    bool WindowPasses(int i, int first, int last, float low, float high) const
    {
        for (int j = i + 2; j >= i - 2; --j)
        {
            if (j < first || j > last) continue;
            int k = Original(j);
            if (!flat[static_cast<size_t>(k)]) return false;
            float v = values[static_cast<size_t>(k)];
            if (!(low <= v && v <= high)) return false;
        }
        return true;
    }

    static constexpr int kScratchKeys = 5;
    // Loads the keys of the given original indices (in order, -1 entries skipped) into the
    // scratch curve; answers the scratch index of each loaded one in slot.
    void Load(const int (&keys)[kScratchKeys], int (&slot)[kScratchKeys])
    {
        while (scratch->KeyGetCount() > 0)
            scratch->KeyRemove(scratch->KeyGetCount() - 1);
        for (int m = 0; m < kScratchKeys; ++m)
        {
            slot[m] = -1;
            if (keys[m] < 0) continue;
            slot[m] = scratch->KeyAppendFast(curve.KeyGetTime(keys[m]), 0.0f);
            *scratch->KeyGetPtr(slot[m]) = *curve.KeyGetPtr(keys[m]);
        }
    }

    // Logical keys lowest..ref go; lowest - 1 (when there is one) and ref + 1 (when there is one)
    // become neighbours. The key after the range keeps its left side, as in a key removal.
    void Join(int lowest)
    {
        const int after = Original(ref + 1);
        if (after < 0) return;
        int slot[kScratchKeys];
        const int before[kScratchKeys] = {ref - 1 >= 0 ? ref - 1 : -1, ref, after, Original(ref + 2),
                                          Original(ref + 3)};
        Load(before, slot);
        const ZFCurveTangentInfo info = scratch->KeyGetLeftTangentInfo(slot[2]);
        const int joined[kScratchKeys] = {lowest - 2 >= 0 ? lowest - 2 : -1,
                                          lowest - 1 >= 0 ? lowest - 1 : -1, after, Original(ref + 2),
                                          Original(ref + 3)};
        Load(joined, slot);
        scratch->KeySetLeftTangentInfo(slot[2], info);
        // Write back the records the join may change, and the flatness of the keys whose both
        // neighbours (where they exist) are in the scratch curve.
        for (int m = 1; m <= 3; ++m)
        {
            if (joined[m] < 0) continue;
            *curve.KeyGetPtr(joined[m]) = *scratch->KeyGetPtr(slot[m]);
            flat[static_cast<size_t>(joined[m])] = KeyIsFlat(*scratch, slot[m]) ? 1 : 0;
        }
    }
};

// The first reference at which the walk would remove a key, or lower - 1 when it removes none.
// Until its first removal, the walk looks at each reference ref from the top down as
// WindowPasses(ref) with every key at its own index and the band around ref's own value, keeping
// every key it passes. Reads the keys in place, five at a time, without the walk's copies.
int FirstPassingReference(const ZFCurve& curve, int first, int last, int lower, int top, double precision)
{
    if (top < lower) return lower - 1;
    // Window slots 0..4 hold keys i+2 .. i-2 (the ones outside first..last are not looked at).
    float values[5] = {};
    bool flat[5] = {};
    auto load = [&](int slot, int k)
    {
        if (k < first || k > last) return;
        values[slot] = curve.KeyGetValue(k);
        flat[slot] = KeyIsFlat(curve, k);
    };
    for (int slot = 0; slot < 4; ++slot)
        load(slot, top + 2 - slot);
    for (int i = top; i >= lower; --i)
    {
        load(4, i - 2);
        const double v = values[2];
        const float low = static_cast<float>(v - precision);
        const float high = static_cast<float>(v + precision);
        bool passes = true;
        for (int slot = 0; slot < 5 && passes; ++slot)
        {
            const int j = i + 2 - slot;
            if (j < first || j > last) continue;
            passes = flat[slot] && low <= values[slot] && values[slot] <= high;
        }
        if (passes) return i;
        for (int slot = 0; slot < 4; ++slot)
        {
            values[slot] = values[slot + 1];
            flat[slot] = flat[slot + 1];
        }
    }
    return lower - 1;
}

bool WindowInBand(const ZFCurve& curve, int i, int first, int last, float low, float high)
{
    for (int j = i + 2; j >= i - 2; --j)
    {
        if (j < first || j > last) continue;
        const float v = curve.KeyGetValue(j);
        if (!KeyIsFlat(curve, j) || !(low <= v && v <= high)) return false;
    }
    return true;
}

// Removals checked against the shape of the curve. Removing keys a..b changes the slopes of the
// two keys on either side, so the curve moves between key a - 2 and key b + 2 only: the removed
// keys and the earlier removed ones that lie there are evaluated on a scratch copy of keys a - 3
// to b + 3 with the removal made, before it is made on the curve. The walk goes down in time,
// so the earlier removed keys are kept latest first and those near the removal are at the back.
struct ShapeGuard
{
    struct Removed
    {
        ZTime time;
        float value;
    };
    ZFCurve& curve;
    double precision;
    ZFCurve* scratch = nullptr;
    ZHookVector<Removed> removed;

    ShapeGuard(ZFCurve& c, double p) : curve(c), precision(p) {}
    ~ShapeGuard()
    {
        if (scratch) ZFCurve::Destroy(scratch);
    }
    bool Init()
    {
        scratch = ZFCurve::Create();
        if (!scratch) return false;
        scratch->SetPreExtrapolation(curve.GetPreExtrapolation());
        scratch->SetPreExtrapolationCount(curve.GetPreExtrapolationCount());
        scratch->SetPostExtrapolation(curve.GetPostExtrapolation());
        scratch->SetPostExtrapolationCount(curve.GetPostExtrapolationCount());
        return true;
    }
    bool Holds(ZTime time, float value) const
    {
        const double v = value;
        const double got = scratch->Evaluate(time);
        return static_cast<float>(v - precision) <= got && got <= static_cast<float>(v + precision);
    }
    bool TryRemove(int a, int b)
    {
        const int n = curve.KeyGetCount();
        const int lo = a - 3 > 0 ? a - 3 : 0;
        const int hi = b + 3 < n - 1 ? b + 3 : n - 1;
        scratch->KeyClear();
        if (!scratch->ResizeKeyBuffer(hi - lo + 1)) return false;
        for (int k = lo; k <= hi; ++k)
        {
            const int slot = scratch->KeyAppendFast(curve.KeyGetTime(k), 0.0f);
            if (slot < 0) return false;
            *scratch->KeyGetPtr(slot) = *curve.KeyGetPtr(k);
        }
        scratch->KeyRemove(a - lo, b - lo);
        for (int k = a; k <= b; ++k)
            if (!Holds(curve.KeyGetTime(k), curve.KeyGetValue(k))) return false;
        const bool bounded = b + 2 < n;
        const ZTime end = bounded ? curve.KeyGetTime(b + 2) : ZTime();
        for (size_t r = removed.size(); r-- > 0;)
        {
            if (bounded && !(removed[r].time < end)) break;
            if (!Holds(removed[r].time, removed[r].value)) return false;
        }
        for (int k = b; k >= a; --k)
            removed.push_back({curve.KeyGetTime(k), curve.KeyGetValue(k)});
        curve.KeyRemove(a, b);
        return true;
    }
    // Keys a..b at once when that holds, else one by one from the top; answers how many went.
    int RemoveRun(int a, int b)
    {
        if (TryRemove(a, b)) return b - a + 1;
        int count = 0;
        for (int k = b; k >= a && a < b; --k)
            if (TryRemove(k, k)) ++count;
        return count;
    }
};
} // namespace

bool ZFCurveFilterConstantKeyReducer::ApplyKeepingShape(ZFCurve& curve, int first, int last, int lower, int ref)
{
    ShapeGuard guard(curve, mKeyValuePrecision);
    if (!guard.Init()) return false;
    curve.KeyModifyBegin();
    while (ref >= lower)
    {
        const double v = curve.KeyGetValue(ref);
        const float low = static_cast<float>(v - mKeyValuePrecision);
        const float high = static_cast<float>(v + mKeyValuePrecision);
        int lowest = ref + 1;
        int i = ref;
        while (i >= lower && WindowInBand(curve, i, first, last, low, high))
            lowest = i--;
        if (lowest <= ref)
        {
            int a = lowest;
            if (mKeepOneKey && a == 0 && ref == curve.KeyGetCount() - 1) ++a;
            if (a <= ref) last -= guard.RemoveRun(a, ref);
        }
        // The key that failed the test is not the next reference.
        ref = i - 1;
    }
    curve.KeyModifyEnd();
    return true;
}

bool ZFCurveFilterConstantKeyReducer::Apply(ZFCurve& curve)
{
    const int n = curve.KeyGetCount();
    if (n == 0)
    {
        mStatus.SetErrorCodeWithText(0, "ConstantKeyReducer, No key to be filtered.");
        return false;
    }
    const int first = GetStartKeyIndex(curve);
    int last = GetStopKeyIndex(curve);
    int lower = first;
    int ref = last;
    if (mKeepFirstAndLastKeys)
    {
        lower = first + 1;
        ref = last - 1;
        if (ref < 0) return true;
    }

    const double precision = mKeyValuePrecision;
    // The walk down to the first reference that removes anything only keeps keys: start there.
    ref = FirstPassingReference(curve, first, last, lower, ref, precision);
    if (ref < lower)
    {
        // Nothing to remove: the walk would end having changed nothing.
        curve.KeyModifyBegin();
        curve.KeyModifyEnd();
        return true;
    }
    if (mKeepShape) return ApplyKeepingShape(curve, first, last, lower, ref);

    ConstantRunWalk walk(curve);
    if (!walk.Init()) return false;
    // Survivors above the starting reference are the original keys above it.
    for (int k = n - 1; k > ref; --k)
        walk.above.push_back(k);
    walk.ref = ref;

    ZHookVector<char> removed(static_cast<size_t>(n), 0);
    bool clearAll = false;
    bool anyRemoved = false;

    curve.KeyModifyBegin();
    while (ref >= lower)
    {
        walk.ref = ref;
        double v = walk.values[static_cast<size_t>(ref)];
        float low = static_cast<float>(v - precision);
        float high = static_cast<float>(v + precision);
        int run = 0;
        int lowest = ref;
        int i = ref;
        while (i >= lower)
        {
            if (walk.WindowPasses(i, first, last, low, high))
            {
                ++run;
                lowest = i;
                --i;
            }
            else
            {
                --i;
                break;
            }
        }
        if (run > 0)
        {
            anyRemoved = true;
            const int count = walk.Count();
            if (run != count)
            {
                for (int k = lowest; k < lowest + run; ++k)
                    removed[static_cast<size_t>(k)] = 1;
                walk.Join(lowest);
            }
            else if (mKeepOneKey)
            {
                for (int k = first + 1; k <= last && k < count; ++k)
                    removed[static_cast<size_t>(walk.Original(k))] = 1;
            }
            else
            {
                clearAll = true;
            }
            last -= run;
        }
        // The keys of the walked stretch that were not in the run stay above the next reference.
        for (int k = ref; k > i; --k)
        {
            if (!removed[static_cast<size_t>(k)] && !clearAll) walk.above.push_back(k);
        }
        ref = i;
        if (clearAll) break;
    }

    if (clearAll)
    {
        float value = curve.KeyGetValue(0);
        curve.KeyClear();
        curve.SetValue(value);
    }
    else if (anyRemoved)
    {
        // Compact the survivors in place, then drop the tail in one removal.
        int w = 0;
        for (int r = 0; r < n; ++r)
        {
            if (removed[static_cast<size_t>(r)]) continue;
            if (w != r) *curve.KeyGetPtr(w) = *curve.KeyGetPtr(r);
            ++w;
        }
        if (w < n) curve.KeyRemove(w, n - 1);
    }
    curve.KeyModifyEnd();
    return true;
}

bool ZFCurveFilterConstantKeyReducer::Apply(ZFCurve** curves, int count)
{
    return ApplyCurveArrayLoop(curves, count);
}

namespace
{
bool NameIs(const char* name, const char* a, const char* b)
{
    return name && (std::strcmp(name, a) == 0 || std::strcmp(name, b) == 0);
}
} // namespace

bool ZFCurveFilterConstantKeyReducer::Apply(ZFCurveNode& node, bool recursive)
{
    if (node.GetQuaternionInterpolation()) return false;
    if (AllKeysHaveInterpolation(&node, KFCURVE_INTERPOLATION_CONSTANT, false)) return false;
    const char* name = node.GetName();
    const char* parent = node.GetParent() ? node.GetParent()->GetName() : nullptr;
    double precision = mDefaultPrecision;
    if (NameIs(name, "R", "Lcl Rotation") || NameIs(parent, "R", "Lcl Rotation"))
        precision = mRotationPrecision;
    else if (NameIs(name, "S", "Lcl Scaling") || NameIs(parent, "S", "Lcl Scaling"))
        precision = mScalingPrecision;
    else if (NameIs(name, "T", "Lcl Translation") || NameIs(parent, "T", "Lcl Translation"))
        precision = mTranslationPrecision;

    const double savedTolerance = mTolerance;
    const double savedPrecision = mKeyValuePrecision;
    mTolerance = precision;
    mKeyValuePrecision = precision;
    bool result = ApplyNodeLoop(node, recursive);
    mTolerance = savedTolerance;
    mKeyValuePrecision = savedPrecision;
    return result;
}

} // namespace vyxplugins_200602_ZFCurve
