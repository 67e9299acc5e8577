/*
 * Gives sibling curves common key times by walking forward through the span and inserting the next
 * key time found into each curve, with values read from copies taken beforehand. The node forms
 * gather the curves of the direct children into a fixed array and hand over to the array forms,
 * while the single-curve forms only report that nothing changed. The second half holds free
 * functions that compare curves, summarise or set key types and measure gaps at the curve ends.
 * Some of those report through one static status object, separate from the filter's own mStatus.
 */
#include "sdk/fcurve/ZFCurveFilterKeySync.h"

#include "sdk/fcurve/ZFCurveClasses.h"
#include "sdk/object/ZClassInfo.h"

#include <cmath>

namespace vyxplugins_200602_ZFCurve
{
using namespace vyxplugins_200602_ZBaselib;

namespace
{
const char* const kKeySyncMessages[] = {"No key", "Left unchanged", "Multiple key count", "Unsynched keys",
                                        "Too many curves"};
// The order differs from the filter's table above, so codes of the two status objects must not be
// mixed: 1 is "Left unchanged" there, while "Left unchanged" is 4 here.
const char* const kCurveUtilMessages[] = {"No key", "Multiple interpolation or tangeants types",
                                          "Multiple key count", "Unsynched keys", "Left unchanged"};
const char* const kNoChangeText = "KeySyncFilter, No key were changed by filter.";
const char* const kTooManyText = "KeySyncFilter, Curve count is too mush. No support above 20 curves..";

// Inserts a key keeping the curve's shape. Outside the keys a curve with constant extrapolation
// is flat; a key added there would turn the old end key's automatic slopes, so that key keeps
// its inner slope and becomes flat on the new side.
int InsertKeepingShape(ZFCurve& c, ZTime t, int* hint)
{
    // The count before insertion is kept to tell a new key from one that already existed at t; the
    // slopes are repaired only when the count has grown by one.
    const int n = c.KeyGetCount();
    const bool before =
        n > 0 && t < c.KeyGetTime(0) && c.GetPreExtrapolation() == KFCURVE_EXTRAPOLATION_CONST;
    const bool after =
        n > 0 && t > c.KeyGetTime(n - 1) && c.GetPostExtrapolation() == KFCURVE_EXTRAPOLATION_CONST;
    // On an empty curve this is -1, but before and after are then both false, so fix is false and
    // the index is not used.
    const int edge = before ? 0 : n - 1;
    const bool fix = (before || after) && c.KeyGetInterpolation(edge) == KFCURVE_INTERPOLATION_CUBIC;
    // The slopes have to be read before the insertion, which may change them through the new
    // neighbour.
    const float left = fix ? c.KeyGetLeftDerivative(edge) : 0.0f;
    const float right = fix ? c.KeyGetRightDerivative(edge) : 0.0f;
    const int index = c.KeyInsertKeepShape(t, hint);
    if (fix && c.KeyGetCount() == n + 1)
    {
        // A key added in front pushes the old first key to index 1, while a key added behind
        // leaves the old last key where it was. With n = 4, k is 1 or 3.
        const int k = before ? 1 : n - 1;
        c.KeySetTangentMode(k, KFCURVE_TANGEANT_BREAK);
        c.KeySetLeftDerivative(k, before ? 0.0f : left);
        c.KeySetRightDerivative(k, before ? right : 0.0f);
    }
    return index;
}
} // namespace

ZFCurveFilterKeySync::ZFCurveFilterKeySync() : ZFCurveFilter("FCurve Key Synchronizer", kKeySyncMessages, 5)
{
    SetUnboundedSpan();
}

ZFCurveFilterKeySync::~ZFCurveFilterKeySync()
{
    TearDown();
}

VYX_DEFINE_CLASS_IDENTITY(ZFCurveFilterKeySync, ZFCurveFilter, ZClassIdOf_ZFCurveFilterKeySync,
                          ZClassInfoOf_ZFCurveFilterKeySync)

bool ZFCurveFilterKeySync::NeedApply(ZFCurve&)
{
    mStatus.SetErrorCodeWithText(1, kNoChangeText);
    return false;
}

bool ZFCurveFilterKeySync::NeedApply(ZFCurve** curves, int count)
{
    // False means either that the keys agree or that there is nothing to compare, and the status
    // is left as it was. The whole curves are compared, without regard to the start and stop
    // times.
    if (count < 1 || !curves[0]) return false;
    const int n = curves[0]->KeyGetCount();
    for (int i = 1; i < count; ++i)
    {
        if (curves[i]->KeyGetCount() != n)
        {
            mStatus.SetErrorCodeWithText(
                2, "KeySyncFilter, Key count is different in the Curves to be filtered.");
            return true;
        }
    }
    // The counts are known to be equal at this point, so j is a valid key index in each curve.
    for (int j = 0; j < n; ++j)
    {
        const ZTime t = curves[0]->KeyGetTime(j);
        for (int i = 1; i < count; ++i)
        {
            if (curves[i]->KeyGetTime(j) != t)
            {
                mStatus.SetErrorCodeWithText(3, "KeySyncFilter, keys are not synchronized.");
                return true;
            }
        }
    }
    return false;
}

bool ZFCurveFilterKeySync::CollectChildCurves(ZFCurveNode& node, ZFCurve** curves, int& count)
{
    // The limit is tested before the array is filled, because the callers' arrays hold exactly
    // kMaxChildren entries: 19 children pass and 20 are refused. The count is written even on
    // refusal, so it may only be used when the result is true.
    count = node.GetCount();
    if (count > kMaxChildren)
    {
        mStatus.SetErrorCodeWithText(4, kTooManyText);
        return false;
    }
    for (int i = 0; i < count; ++i)
    {
        curves[i] = node.Get(i)->GetFCurve();
        // Every child must carry a curve; a missing one would be read through a null pointer.
        if (!curves[i])
        {
            mStatus.SetErrorCodeWithText(1, kNoChangeText);
            return false;
        }
    }
    return true;
}

bool ZFCurveFilterKeySync::NeedApply(ZFCurveNode& node, bool)
{
    ZFCurve* curves[kMaxChildren];
    int count = 0;
    if (!CollectChildCurves(node, curves, count)) return false;
    return NeedApply(curves, count);
}

bool ZFCurveFilterKeySync::Apply(ZFCurve&)
{
    mStatus.SetErrorCodeWithText(1, kNoChangeText);
    return false;
}

bool ZFCurveFilterKeySync::Apply(ZFCurveNode& node, bool)
{
    // The recursive argument is ignored and only direct children take part. A node without
    // children arrives in the array form with a count of 0 and is reported there as unchanged.
    ZFCurve* curves[kMaxChildren];
    int count = 0;
    if (!CollectChildCurves(node, curves, count)) return false;
    return Apply(curves, count);
}

bool ZFCurveFilterKeySync::Apply(ZFCurve** curves, int count)
{
    if (count < 2)
    {
        mStatus.SetErrorCodeWithText(1, kNoChangeText);
        return false;
    }
    int m = 0;
    for (int i = 0; i < count; ++i)
    {
        if (curves[i]->KeyGetCount() > m) m = curves[i]->KeyGetCount();
    }
    ZDynamicArrayTemplate<ZFCurve*> copies;
    ZDynamicArrayTemplate<int> keyHints;
    ZDynamicArrayTemplate<int> evalHints;
    for (int i = 0; i < count; ++i)
    {
        // The largest key count is only a starting size. Two curves with keys at 0, 10 and 5, 15
        // give m = 2, yet each ends with four keys when the span covers them.
        curves[i]->ResizeKeyBuffer(m);
        curves[i]->KeyModifyBegin();
        // Values are later evaluated on this copy, since the live curve changes with each
        // insertion. The two hint lists stay separate because key positions in the live curve and
        // in its copy drift apart.
        copies.Add(curves[i]->Copy());
        keyHints.Add(-1);
        evalHints.Add(-1);
    }
    const bool unboundedStart = mStart.Get() == KTIME_MINUS_INFINITE;
    // Starting one tick early lets the strict test kt > t accept a key exactly at mStart. An
    // unbounded start takes no such step back; its first pass looks at key 0 of each curve without
    // a search.
    int64_t t = unboundedStart ? KTIME_MINUS_INFINITE : mStart.Get() - 1;
    bool atUnboundedStart = unboundedStart;
    while (t < mStop.Get())
    {
        bool found = false;
        int64_t next = 0;
        for (int i = 0; i < count; ++i)
        {
            const ZFCurve& c = *curves[i];
            const int n = c.KeyGetCount();
            if (n == 0) continue;
            int h = 0;
            if (!atUnboundedStart)
            {
                // Rounding up gives the first key at or after t: a find result of 1.3 leads to key
                // 2. The clamps keep times outside the keys on a valid index, and the kt > t test
                // below drops a last key that is already behind.
                h = static_cast<int>(std::ceil(c.KeyFind(ZTime(t), &keyHints[i])));
                if (h < 0) h = 0;
                if (h > n - 1) h = n - 1;
                // A key exactly at t is already shared; the candidate is the one after it.
                if (c.KeyGetTime(h).Get() <= t && h < n - 1) ++h;
            }
            const int64_t kt = c.KeyGetTime(h).Get();
            if (kt > t && (!found || kt < next))
            {
                next = kt;
                found = true;
            }
        }
        if (!found || next > mStop.Get()) break;
        t = next;
        atUnboundedStart = false;
        for (int i = 0; i < count; ++i)
        {
            // The time goes into each curve, including the one that supplied it. The index is
            // checked before use because an insertion may not yield a valid key.
            int index = InsertKeepingShape(*curves[i], ZTime(t), &keyHints[i]);
            if (copies[i] && index >= 0 && index < curves[i]->KeyGetCount())
                curves[i]->KeySetValue(index,
                                       static_cast<float>(copies[i]->Evaluate(ZTime(t), &evalHints[i])));
        }
        // Adding one to the largest 64-bit value would overflow, so the walk ends here instead.
        if (t == INT64_MAX) break;
        t = t + 1;
    }
    for (int i = 0; i < count; ++i)
    {
        // Closes the KeyModifyBegin made for each curve before the walk. The copies belong to this
        // function and are released here.
        curves[i]->KeyModifyEnd();
        if (copies[i]) ZFCurve::Destroy(copies[i]);
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Curve checks

ZErrorStatus& ZFCurveUtilGetStatus()
{
    // Built on the first call and shared by the whole process. A successful check does not clear
    // it, so an earlier code can still be present; read it only after a function that reports
    // through it.
    static ZErrorStatus status(kCurveUtilMessages, 5);
    return status;
}

int ZFCurveUtilGetLastErrorCode()
{
    return ZFCurveUtilGetStatus().GetErrorCode();
}

const char* ZFCurveUtilGetLastErrorText()
{
    return ZFCurveUtilGetStatus().GetErrorText();
}

bool ZFCurveIsEqual(const ZFCurve& a, const ZFCurve& b)
{
    const double e = 2.220446049250313e-16;
    if (!ZFCurveFloatEqual(a.GetValue(), b.GetValue(), e) || a.KeyGetCount() != b.KeyGetCount()) return false;
    for (int i = 0; i < a.KeyGetCount(); ++i)
    {
        if (a.KeyGetTime(i) != b.KeyGetTime(i) || !ZFCurveFloatEqual(a.KeyGetValue(i), b.KeyGetValue(i), e))
            return false;
        const int interpolation = a.KeyGetInterpolation(i);
        if (interpolation != b.KeyGetInterpolation(i)) return false;
        // Tangent data counts for cubic keys only, so two linear keys with different stored slopes
        // still compare as equal.
        if (interpolation != KFCURVE_INTERPOLATION_CUBIC) continue;
        const int mode = a.KeyGetTangentMode(i);
        if (mode != b.KeyGetTangentMode(i)) return false;
        // The mode decides how the key's data is read: three floats for TCB, two doubles for user
        // and break tangents. For the automatic modes no stored data is compared.
        if (mode == KFCURVE_TANGEANT_TCB)
        {
            for (int d = 0; d < 3; ++d)
            {
                if (!ZFCurveFloatEqual(a.KeyGetDataFloat(i, d), b.KeyGetDataFloat(i, d), e)) return false;
            }
        }
        else if (mode == KFCURVE_TANGEANT_USER || mode == KFCURVE_TANGEANT_BREAK)
        {
            for (int d = 0; d < 2; ++d)
            {
                if (!ZFCurveFloatEqual(a.KeyGetDataDouble(i, d), b.KeyGetDataDouble(i, d), e)) return false;
            }
        }
    }
    return true;
}

namespace
{
bool OrKeyBits(int& out, const ZFCurve& curve, bool interpolation)
{
    // ORs the types of all keys together, so keys with the flag values 4 and 8 would give 12. A
    // mixture still returns true and is only noted in the status; false means that the curve has
    // no keys, and out is then 0.
    out = 0;
    ZErrorStatus& status = ZFCurveUtilGetStatus();
    const int n = curve.KeyGetCount();
    if (n == 0)
    {
        status.SetErrorCodeWithText(0, "ZFCurveFilter, No key to be filtered.");
        return false;
    }
    auto bits = [&](int i)
    { return interpolation ? curve.KeyGetInterpolation(i) : curve.KeyGetTangentMode(i); };
    out = bits(0);
    bool reported = false;
    for (int i = 1; i < n; ++i)
    {
        const int b = bits(i);
        // Until the first difference out equals the type of key 0, which makes this comparison
        // valid. Afterwards out is a mixture, and reported keeps the message from being set again.
        if (b != out && !reported)
        {
            status.SetErrorCodeWithText(1, interpolation ? "ZFCurveFilter, No single interpolation type."
                                                         : "ZFCurveFilter, No single tangeant mode.");
            reported = true;
        }
        out |= b;
    }
    return true;
}
} // namespace

bool ZFCurveGetInterpolationType(int& out, const ZFCurve& curve)
{
    return OrKeyBits(out, curve, true);
}

bool ZFCurveGetTangentMode(int& out, const ZFCurve& curve)
{
    return OrKeyBits(out, curve, false);
}

bool ZFCurveCountKeyTypes(const ZFCurve& curve, ZFCurveKeyTypeCounts& counts)
{
    // Counting starts from zero whatever the caller passed in. Keys of an unlisted interpolation
    // or tangent mode are left out, so the sum can be smaller than the key count.
    counts = ZFCurveKeyTypeCounts();
    for (int i = 0; i < curve.KeyGetCount(); ++i)
    {
        switch (curve.KeyGetInterpolation(i))
        {
        case KFCURVE_INTERPOLATION_CONSTANT:
            ++counts.mConstant;
            break;
        case KFCURVE_INTERPOLATION_LINEAR:
            ++counts.mLinear;
            break;
        case KFCURVE_INTERPOLATION_CUBIC:
            switch (curve.KeyGetTangentMode(i))
            {
            case KFCURVE_TANGEANT_AUTO:
                ++counts.mCubicAuto;
                break;
            case KFCURVE_TANGEANT_AUTO_BREAK:
                ++counts.mCubicAutoBreak;
                break;
            case KFCURVE_TANGEANT_USER:
                ++counts.mCubicUser;
                break;
            case KFCURVE_TANGEANT_BREAK:
                ++counts.mCubicBreak;
                break;
            case KFCURVE_TANGEANT_TCB:
                ++counts.mCubicTcb;
                break;
            default:
                break;
            }
            break;
        default:
            break;
        }
    }
    return true;
}

ZFCurveNode* ZFCurveNodeSetKeyTypes(int interpolation, int tangentMode, ZFCurveNode* node)
{
    if (!node) return node;
    // An explicit stack: trees read from files may be deep.
    ZDynamicArrayTemplate<ZFCurveNode*> order;
    ZDynamicArrayTemplate<ZFCurveNode*> work;
    work.Add(node);
    while (work.GetCount() > 0)
    {
        // Taking from the end visits the last child first: a root with children A and B is
        // recorded as root, B, A, and the reverse walk below handles A, B, root.
        ZFCurveNode* n = work[work.GetCount() - 1];
        work.RemoveLast();
        order.Add(n);
        for (int i = 0; i < n->GetCount(); ++i)
            work.Add(n->Get(i));
    }
    // Reverse pre-order with children pushed in order visits children before their parent.
    for (int k = order.GetCount() - 1; k >= 0; --k)
    {
        ZFCurve* curve = order[k]->GetFCurve();
        if (!curve) continue;
        curve->KeyModifyBegin();
        for (int i = 0; i < curve->KeyGetCount(); ++i)
        {
            curve->KeySetInterpolation(i, interpolation);
            curve->KeySetTangentMode(i, tangentMode);
        }
        curve->KeyModifyEnd();
    }
    return node;
}

ZTime ZFCurveGetStartGap(const ZFCurve& curve, ZTime time)
{
    if (curve.KeyGetCount() == 0) return ZTime(0);
    ZTime first = curve.KeyGetTime(0);
    // The gap is zero or positive: a first key at 10 gives 6 for time 4, and 0 for time 12.
    return first > time ? first - time : ZTime(0);
}

ZTime ZFCurveGetEndGap(const ZFCurve& curve, ZTime time)
{
    if (curve.KeyGetCount() == 0) return ZTime(0);
    ZTime last = curve.KeyGetTime(curve.KeyGetCount() - 1);
    // The gap at the end is zero or negative, unlike the one at the start: a last key at 10 gives
    // -5 for time 15.
    return last < time ? last - time : ZTime(0);
}

} // namespace vyxplugins_200602_ZFCurve
