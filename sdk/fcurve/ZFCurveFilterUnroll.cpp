/*
 * Makes Euler rotation curves continuous by choosing, key after key, the equivalent angle triple
 * nearest a running reference. Both filters work in the node form of Apply; the three-curve form
 * wraps its curves in a temporary node and calls that, and the single-curve form refuses. The node
 * form checks the channels, brings the keys in step with ZFCurveFilterKeySync, builds the result
 * on separate curves and puts it back with ReplaceSpan between mStart and mStop. The unroll filter
 * syncs a clone, the gimble filter the node's own curves. Refused input is reported through
 * mStatus.
 */
#include "sdk/fcurve/ZFCurveFilterUnroll.h"

#include "sdk/base/ZgeMatrix.h"
#include "sdk/base/ZgeQuaternion.h"
#include "sdk/fcurve/ZFCurveClasses.h"
#include "sdk/fcurve/ZFCurveFilterKeySync.h"
#include "sdk/fcurve/ZFCurveTangent.h"
#include "sdk/object/ZClassInfo.h"
#include "sdk/object/ZDataType.h"

#include <cmath>
#include <cstring>

namespace vyxplugins_200602_ZFCurve
{
using namespace vyxplugins_200602_ZBaselib;

namespace
{
const char* const kUnrollMessages[] = {"No key", "Left unchanged", "Need rotation curvenode", "Unexepected"};
const char* const kGimbleMessages[] = {"No key", "Left unchanged", "Not 3 curve", "Not rotation node"};
const char* const kUnrollRotationOnlyText = "Unroll Filter, Works only on rotation CurveNodes.";
const char* const kUnrollNoKeyText = "Unroll Filter, No key to be filtered.";

// Squared Euler distance below which two keys count as near.
constexpr double kGimbleStep = 75.0;
// Keys closer in time than this are never split.
constexpr double kGimbleShortestSpan = 0.0008333333333333334;

// The result stays squared, so limits compared with it are squared too: a step of 5 on all three
// axes gives 75, which is not below kGimbleStep.
double SquaredDistance(const double* a, const double* b)
{
    double d = 0.0;
    for (int k = 0; k < 3; ++k)
        d += (a[k] - b[k]) * (a[k] - b[k]);
    return d;
}

float KeyValueOr(const ZFCurve* curve, int index)
{
    // A missing curve counts as 0, and an index outside the keys falls back to the curve's own
    // value, so a channel with fewer keys still completes the triple.
    if (!curve) return 0.0f;
    return index >= 0 && index < curve->KeyGetCount() ? curve->KeyGetValue(index) : curve->GetValue();
}

// Runs a filter's node form on three loose curves through a temporary "R" node that does not
// own them.
bool ApplyThroughTemporaryNode(ZFCurveFilter& filter, ZFCurve** curves)
{
    ZFCurveNode* node = ZFCurveNode::Create("R", static_cast<ZDataType*>(nullptr), KFCL_EULER_XYZ);
    if (!node) return false;
    static const char* const kNames[] = {"X", "Y", "Z"};
    for (int i = 0; i < 3; ++i)
    {
        ZFCurveNode* child = ZFCurveNode::Create(kNames[i], gDataTypeNumber);
        if (!child)
        {
            // Detach the caller's curves before deleting the node, so that the deletion cannot
            // reach them. A failure on the third child leaves two to detach here.
            for (int k = 0; k < node->GetCount(); ++k)
                node->Get(k)->SetFCurve(nullptr);
            delete node;
            return false;
        }
        node->Add(child);
        child->SetFCurve(curves[i]);
    }
    // The virtual call lands in the node form of the filter that was passed in, which also sets
    // the status on that filter.
    bool result = filter.Apply(*node, true);
    for (int k = 0; k < node->GetCount(); ++k)
        node->Get(k)->SetFCurve(nullptr);
    delete node;
    return result;
}

void AppendAutoKey(ZFCurve& curve, ZTime time, double value)
{
    // A key set at the count is appended: cubic, auto, slopes 0, weights 1/3.
    curve.KeySet(curve.KeyGetCount(), time, static_cast<float>(value));
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Free functions

double ZgeRotationChangeRatio(const double* a, const double* b)
{
    const double d = SquaredDistance(a, b);
    double p[16], q[16], r[16], quat[4];
    ZgeMatrixSetIdentity(p);
    ZgeMatrixSetIdentity(q);
    ZgeMatrixSetIdentity(r);
    ZgeEulerToMatrix(p, a);
    ZgeEulerToMatrix(q, b);
    ZgeMatrixMultiplyTransposed3x3(r, p, q);
    ZgeMatrixToQuaternion(quat, r);
    // Rounding can push the scalar part slightly outside -1..1, where acos would return NaN, so it
    // is clamped first.
    double w = quat[3];
    w = w > 1.0 ? 1.0 : (w < -1.0 ? -1.0 : w);
    const double angle = std::acos(w) * kZgeTwoRadToDeg;
    // Both terms are squared: turning 2 degrees while the Euler triple moves 20 gives 4 / 400 =
    // 0.01, the mark of a pose near gimbal lock. Practically equal triples return 100 instead of
    // dividing by zero.
    if (d > 2.220446e-16) return angle * angle / d;
    return 100.0;
}

void ZFCurveUnrollAngles(ZFCurve& curve)
{
    curve.KeyModifyBegin();
    // Each step is measured from the previous key after its correction, so a turn carries along
    // the curve: 170, -170, -160 becomes 170, 190, 200. A step of exactly 180 is kept.
    for (int i = 1; i < curve.KeyGetCount(); ++i)
    {
        const double step = static_cast<double>(curve.KeyGetValue(i)) - curve.KeyGetValue(i - 1);
        if (std::fabs(step) <= 180.0) continue;
        // A step down past half a turn gains a turn; a step up loses one.
        ZFCurveKey key = curve.KeyGet(i);
        key.mValue += step > 0.0 ? -360.0f : 360.0f;
        // The loop relies on this replacing the key at the same time, which keeps the count and
        // the index i valid.
        curve.KeyAdd(key.mTime, key);
    }
    curve.KeyModifyEnd();
}

// ---------------------------------------------------------------------------------------------
// ZFCurveFilterUnroll

ZFCurveFilterUnroll::ZFCurveFilterUnroll() : ZFCurveFilter("Unroll Filter", kUnrollMessages, 4)
{
    // The qualified name states which Reset runs, since a virtual call in a constructor does not
    // reach a derived class.
    ZFCurveFilterUnroll::Reset();
}

ZFCurveFilterUnroll::~ZFCurveFilterUnroll()
{
    TearDown();
}

VYX_DEFINE_CLASS_IDENTITY(ZFCurveFilterUnroll, ZFCurveFilter, ZClassIdOf_ZFCurveFilterUnroll,
                          ZClassInfoOf_ZFCurveFilterUnroll)

void ZFCurveFilterUnroll::Reset()
{
    mPrecision = GetUnrollFilterPrecision();
    mPrecisionTest = GetUnrollFilterPrecisionTest();
    ZFCurveFilter::Reset();
}

bool ZFCurveFilterUnroll::Apply(ZFCurve&)
{
    mStatus.SetErrorCodeWithText(2, kUnrollRotationOnlyText);
    return false;
}

bool ZFCurveFilterUnroll::Apply(ZFCurve** curves, int count)
{
    if (count != 3)
    {
        mStatus.SetErrorCodeWithText(2, kUnrollRotationOnlyText);
        return false;
    }
    return ApplyThroughTemporaryNode(*this, curves);
}

// The trial run and the writing run share this one pass, so the trial's answer foretells what
// writing would do. A spheric order skips the Euler step and therefore never changes a value.
bool ZFCurveFilterUnroll::UnrollKeys(ZFCurve** curves, int i0, int i1, int order, bool write) const
{
    bool changed = false;
    int p = 0, q = 1, r = 2;
    ZgeRotationOrderAxes(order, &p, &q, &r);
    double prev[3] = {0.0, 0.0, 0.0};
    // Past the first key, the reference starts as key i0 itself, which keeps that key in place.
    // From key 0 the reference is zero, so a lone X angle of 370 is drawn towards 10.
    if (i0 > 0)
    {
        for (int k = 0; k < 3; ++k)
            prev[k] = KeyValueOr(curves[k], i0);
    }
    for (int i = i0; i <= i1; ++i)
    {
        double cur[3];
        for (int k = 0; k < 3; ++k)
            cur[k] = KeyValueOr(curves[k], i);
        if (order != KFCURVENODE_SPHERIC_ORDER) ZgeClosestEuler(cur, cur, prev, p, q, r);
        for (int k = 0; k < 3; ++k)
        {
            // A shorter curve lent its fallback value to the triple but has no key here to write.
            if (i >= curves[k]->KeyGetCount()) continue;
            const float value = static_cast<float>(cur[k]);
            // The comparison is on the bits of the stored float, so any difference counts, even
            // between 0.0 and -0.0.
            if (!changed && std::memcmp(&value, &curves[k]->KeyGetPtr(i)->mValue, sizeof value) != 0)
            {
                if (!write) return true;
                changed = true;
            }
            if (write) curves[k]->KeySetValue(i, value);
        }
        // With the precision test on, the reference advances only when the ratio reaches
        // mPrecision. At a precision of 0.5, a key with ratio 0.01 is still written, but the
        // following key is compared with the older reference, so unstable angles near gimbal lock
        // do not steer the rest.
        if (!mPrecisionTest || ZgeRotationChangeRatio(prev, cur) >= mPrecision)
        {
            for (int k = 0; k < 3; ++k)
                prev[k] = cur[k];
        }
    }
    return changed;
}

bool ZFCurveFilterUnroll::Apply(ZFCurveNode& node, bool)
{
    static const char* const kNames[] = {"X", "Y", "Z"};
    bool valid = node.GetLayerType() == KFCL_EULER_XYZ && node.GetCount() == 3;
    for (int i = 0; valid && i < 3; ++i)
    {
        // The lookup by name only rejects a named channel that has no curve; the curves themselves
        // are taken by position below.
        ZFCurveNode* child = node.FindByPath(kNames[i]);
        if (child && !child->GetFCurve()) valid = false;
    }
    ZFCurve* curves[3] = {nullptr, nullptr, nullptr};
    for (int i = 0; valid && i < 3; ++i)
    {
        curves[i] = node.Get(i)->GetFCurve();
        valid = curves[i] != nullptr;
    }
    if (!valid)
    {
        mStatus.SetErrorCodeWithText(2, kUnrollRotationOnlyText);
        return false;
    }
    if (node.KeyGetCount(false) == 0)
    {
        mStatus.SetErrorCodeWithText(0, kUnrollNoKeyText);
        return false;
    }
    bool haveKeys = false;
    ZTime earliest, latest;
    for (ZFCurve* c : curves)
    {
        if (c->KeyGetCount() == 0) continue;
        // The first curve with keys seeds both ends, so the default time of an unset ZTime never
        // enters the comparison.
        ZTime first = c->KeyGetTime(0);
        ZTime last = c->KeyGetTime(c->KeyGetCount() - 1);
        earliest = haveKeys ? ZTimeEarlier(earliest, first) : first;
        latest = haveKeys ? ZTimeLater(latest, last) : last;
        haveKeys = true;
    }
    // Clip the requested span to the keys: a span of 0 to 10 s over keys from 2 to 12 s gives 2 to
    // 10 s.
    const ZTime t0 = ZTimeLater(mStart, earliest);
    const ZTime t1 = ZTimeEarlier(mStop, latest);
    const int order = node.GetRotationOrder();
    const bool unbounded = mStart.Get() <= KTIME_MINUS_INFINITE && mStop.Get() == KTIME_INFINITE;

    // Most imported rotations are already continuous: when the keys are in step and no key value
    // would move over an unbounded span, the filter leaves the curves as they are, so a look at
    // the keys without cloning or writing them answers.
    if (unbounded)
    {
        ZFCurveFilterKeySync sync;
        if (!sync.NeedApply(curves, 3))
        {
            int hint = -1;
            // Indices found on the first curve serve all three, which holds only because the keys
            // were just found to be in step.
            const int i0 = static_cast<int>(curves[0]->KeyFind(t0, &hint));
            const int i1 = static_cast<int>(curves[0]->KeyFind(t1, &hint));
            if (i0 != -1 && !UnrollKeys(curves, i0, i1, order, false)) return true;
        }
    }

    // Work goes on in a clone, so a return before ReplaceSpan leaves the node untouched.
    ZFCurveNode* clone = node.Clone();
    if (!clone) return false;
    ZFCurve* work[3] = {clone->Get(0)->GetFCurve(), clone->Get(1)->GetFCurve(), clone->Get(2)->GetFCurve()};
    bool synced = false;
    {
        ZFCurveFilterKeySync sync;
        // The sync gets the same span as the filter, and it must run before the index lookup below
        // because it can change the key indices.
        sync.SetStartTime(mStart);
        sync.SetStopTime(mStop);
        synced = sync.NeedApply(work, 3);
        if (synced) sync.Apply(work, 3);
    }
    // When no key value moves over an unbounded span, pasting the clone back would rebuild the
    // same curves, so it is skipped.
    bool changed = synced || !unbounded;
    int hint = -1;
    const int i0 = static_cast<int>(work[0]->KeyFind(t0, &hint));
    const int i1 = static_cast<int>(work[0]->KeyFind(t1, &hint));
    if (i0 == -1)
    {
        mStatus.SetErrorCodeWithText(0, kUnrollNoKeyText);
        delete clone;
        return false;
    }
    if (UnrollKeys(work, i0, i1, order, true)) changed = true;
    // A range of one key is never pasted back, yet the call still reports success.
    if (i0 != i1 && changed) node.ReplaceSpan(clone, mStart, mStop);
    delete clone;
    return true;
}

// ---------------------------------------------------------------------------------------------
// ZFCurveFilterGimbleKiller

ZFCurveFilterGimbleKiller::ZFCurveFilterGimbleKiller() : ZFCurveFilter("Gimble Killer", kGimbleMessages, 4)
{
    ZFCurveFilterGimbleKiller::Reset();
}

ZFCurveFilterGimbleKiller::~ZFCurveFilterGimbleKiller()
{
    TearDown();
}

VYX_DEFINE_CLASS_IDENTITY(ZFCurveFilterGimbleKiller, ZFCurveFilter, ZClassIdOf_ZFCurveFilterGimbleKiller,
                          ZClassInfoOf_ZFCurveFilterGimbleKiller)

void ZFCurveFilterGimbleKiller::Reset()
{
    // Key sync is on by default because the node form takes key count and times from the X curve
    // alone.
    mKeySync = true;
    SetUnboundedSpan();
    ZFCurveFilter::Reset();
}

bool ZFCurveFilterGimbleKiller::Apply(ZFCurve&)
{
    mStatus.SetErrorCode(2);
    return false;
}

bool ZFCurveFilterGimbleKiller::Apply(ZFCurve** curves, int count)
{
    if (count != 3)
    {
        mStatus.SetErrorCodeWithText(2, "Need 3 ZFCurve to apply a gimble killer filter.");
        return false;
    }
    return ApplyThroughTemporaryNode(*this, curves);
}

bool ZFCurveFilterGimbleKiller::Apply(ZFCurveNode& node, bool)
{
    if (node.GetCount() != 3)
    {
        mStatus.SetErrorCodeWithText(2, "Gimble Killer. ioCurveNode does not have 3 childs.");
        return false;
    }
    if (node.GetLayerType() != KFCL_EULER_XYZ)
    {
        mStatus.SetErrorCodeWithText(3, "Gimble Killer. Not a Rotation node!");
        return false;
    }
    // Channels are looked up by name here, so the triple is in X, Y, Z order whatever the order of
    // the children.
    ZFCurveNode* nx = node.FindByPath("X");
    ZFCurveNode* ny = node.FindByPath("Y");
    ZFCurveNode* nz = node.FindByPath("Z");
    ZFCurve* src[3] = {nx ? nx->GetFCurve() : nullptr, ny ? ny->GetFCurve() : nullptr,
                       nz ? nz->GetFCurve() : nullptr};
    if (!src[0] || !src[1] || !src[2])
    {
        // Named channels without curves cannot be filtered; refuse instead of reading through null.
        mStatus.SetErrorCodeWithText(3, "Gimble Killer. Not a Rotation node!");
        return false;
    }
    if (src[0]->KeyGetCount() == 0)
    {
        mStatus.SetErrorCode(0);
        return false;
    }
    if (mKeySync)
    {
        ZFCurveFilterKeySync sync;
        if (sync.NeedApply(src, 3))
        {
            sync.SetStartTime(mStart);
            sync.SetStopTime(mStop);
            sync.Apply(src, 3);
        }
    }
    const int n = src[0]->KeyGetCount();
    const int j = GetStartKeyIndex(*src[0]);
    const ZgeRotationOrder rotationOrder(node.GetRotationOrder());
    const bool spheric = node.GetRotationOrder() == KFCURVENODE_SPHERIC_ORDER;
    int p = 0, q = 1, r = 2;
    ZgeRotationOrderAxes(node.GetRotationOrder(), &p, &q, &r);

    ZFCurve* work[3] = {ZFCurve::Create(), ZFCurve::Create(), ZFCurve::Create()};
    if (!work[0] || !work[1] || !work[2])
    {
        for (ZFCurve* c : work)
            if (c) ZFCurve::Destroy(c);
        return false;
    }
    int capacity = n;
    double prev[3];
    for (int k = 0; k < 3; ++k)
    {
        // Key j seeds the work curves and the reference triple. Later keys are appended as
        // automatic cubic ones, so their source tangents are not carried over.
        work[k]->CopyFrom(*src[k], false);
        work[k]->ResizeKeyBuffer(capacity);
        work[k]->KeyModifyBegin();
        if (j < src[k]->KeyGetCount()) work[k]->KeyAppend(src[k]->KeyGetTime(j), *src[k], j);
        prev[k] = KeyValueOr(src[k], j);
    }
    double tp = src[0]->KeyGetTime(j).GetSeconds();
    // Counts the keys placed per work curve, the seed included. It rises only after all three
    // curves got their key, so one growth serves the three: at 40 of 40 the buffers go to 290.
    int next = 1;
    auto append = [&](int k, ZTime time, double value)
    {
        if (next >= capacity)
        {
            capacity += 250;
            for (ZFCurve* c : work)
                c->ResizeKeyBuffer(capacity);
        }
        AppendAutoKey(*work[k], time, value);
    };
    for (int i = j + 1; i < n; ++i)
    {
        double cur[3];
        for (int k = 0; k < 3; ++k)
            cur[k] = KeyValueOr(src[k], i);
        const double t = src[0]->KeyGetTime(i).GetSeconds();
        // The target orientation is fixed once per source key; inserted keys move the reference
        // towards it.
        double mc[16];
        ZgeMatrixSetIdentity(mc);
        rotationOrder.EulerToMatrix(mc, cur);
        // Each pass either places source key i and leaves, or inserts one key before it and tries
        // again from there.
        for (;;)
        {
            // Chosen anew on each pass, because an inserted key has moved the reference.
            if (!spheric) ZgeClosestEuler(cur, cur, prev, p, q, r);
            const double d = SquaredDistance(cur, prev);
            if (d < kGimbleStep || t - tp < kGimbleShortestSpan)
            {
                for (int k = 0; k < 3; ++k)
                {
                    ZTime time = i < src[k]->KeyGetCount() ? src[k]->KeyGetTime(i) : src[0]->KeyGetTime(i);
                    append(k, time, cur[k]);
                    prev[k] = cur[k];
                }
                ++next;
                tp = t;
                break;
            }
            // The rotation from the reference to the source key is taken as a quaternion, so the
            // inserted key is interpolated on orientation instead of on three separate angles.
            double mp[16], rel[16], quat[4], ms[16], mm[16], mid[4] = {0.0, 0.0, 0.0, 0.0};
            ZgeMatrixSetIdentity(mp);
            ZgeMatrixSetIdentity(rel);
            rotationOrder.EulerToMatrix(mp, prev);
            ZgeMatrixMultiplyTransposed3x3(rel, mp, mc);
            ZgeMatrixToQuaternion(quat, rel);
            double a = 0.5;
            double tm = 0.0;
            for (;;)
            {
                tm = (1.0 - a) * tp + a * t;
                // Blends from the identity quaternion towards the relative one: with a = 0.5, (0,
                // 0, 0.6, 0.8) gives (0, 0, 0.3, 0.9).
                const double s[4] = {a * quat[0], a * quat[1], a * quat[2], 1.0 - a + a * quat[3]};
                ZgeMatrixSetIdentity(ms);
                ZgeQuaternionToMatrix(ms, s);
                ZgeMatrixSetIdentity(mm);
                ZgeMatrixMultiply3x3(mm, mp, ms);
                rotationOrder.MatrixToEuler(mid, mm);
                if (!spheric) ZgeClosestEuler(mid, mid, prev, p, q, r);
                const double dm = SquaredDistance(mid, prev);
                // Halving the fraction also halves the time gap, so the time limit ends the search
                // even if the angles never come near: for keys 1 s apart, at the eleventh try,
                // about 0.0005 s.
                if (dm < kGimbleStep || tm - tp < kGimbleShortestSpan) break;
                a *= 0.5;
            }
            ZTime time;
            time.SetSeconds(tm);
            for (int k = 0; k < 3; ++k)
            {
                append(k, time, mid[k]);
                prev[k] = mid[k];
            }
            ++next;
            // The inserted key becomes the new reference in both angle and time, so the next pass
            // covers only the remainder.
            tp = tm;
        }
    }
    for (ZFCurve* c : work)
        c->KeyModifyEnd();

    ZFCurveNode* clone = node.Clone(false, false, false, -1);
    if (!clone || clone->GetCount() != 3)
    {
        // The work curves are not attached to the clone yet, so they have to be destroyed by hand
        // here.
        delete clone;
        for (ZFCurve* c : work)
            ZFCurve::Destroy(c);
        return false;
    }
    for (int k = 0; k < 3; ++k)
        clone->Get(k)->SetFCurve(work[k], true);
    // The work curves run to the last source key, even past mStop; the span given here limits what
    // is replaced.
    node.ReplaceSpan(clone, mStart, mStop);
    delete clone;
    return true;
}

} // namespace vyxplugins_200602_ZFCurve
