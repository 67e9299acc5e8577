// Quaternion interpolation of rotation nodes, Euler unrolling, the key operations that span
// several channels and span replacement.
#include "sdk/base/ZHookMemory.h"
#include "sdk/base/ZgeEuler.h"
#include "sdk/base/ZgeMatrix.h"
#include "sdk/base/ZgeQuaternion.h"
#include "sdk/base/ZgeVector.h"
#include "sdk/fcurve/ZFCurveFilterTangentFit.h"
#include "sdk/fcurve/ZFCurveNode.h"
#include "sdk/fcurve/ZFCurveNodeInternal.h"
#include "sdk/fcurve/ZFCurveTangent.h"

#include <cmath>
#include <cstring>
#include <utility>

namespace vyxplugins_200602_ZFCurve
{
using namespace vyxplugins_200602_ZBaselib;

namespace
{
// Flips all four components in place. The negated quaternion stands for the same rotation, so this
// changes only the path a blend takes, not the orientation.
void Negate4(double* q)
{
    for (int i = 0; i < 4; ++i)
        q[i] = -q[i];
}

// Brings q into the same half of quaternion space as the reference. Without it a component-wise
// blend between two neighbouring orientations could go the long way round. A dot product of
// exactly zero leaves q as it is.
void AlignSign(double* q, const double* reference)
{
    if (ZFCurveNodeDot4(q, reference) < 0.0) Negate4(q);
}

double Seconds(ZTime t)
{
    return t.GetSeconds();
}

bool IsTcbMode(int mode)
{
    return mode == KFCURVE_TANGEANT_TCB;
}

// The break bit is masked off first, so an auto key with broken tangents still counts as auto.
bool IsAutoMode(int mode)
{
    return (mode & ~KFCURVE_GENERIC_BREAK) == KFCURVE_TANGEANT_AUTO;
}

// A rotation triple made relative to the frame L, as a quaternion.
void RelativeQuaternion(double* q, const double* triple, const double* frame, const ZgeRotationOrder& order)
{
    // Multiplies the transposed frame by the triple's matrix, which removes the frame's rotation.
    // A triple equal to the frame gives the identity. The evaluation multiplies by the frame again
    // at its end, so both must use the same frame and rotation order.
    double m[16], rel[16];
    ZgeMatrixSetIdentity(m);
    order.EulerToMatrix(m, triple);
    ZgeMatrixSetIdentity(rel);
    ZgeMatrixMultiplyTransposed3x3(rel, frame, m);
    ZgeMatrixToQuaternion(q, rel);
}

// Whole-number test of a fractional key index.
bool IsKeyIndex(double index, int count, double tolerance, int& key)
{
    // An empty curve fails here too, since no index can be at least 0 and at most -1. An index
    // past the last key is refused even when it lies within the tolerance.
    if (index < 0.0 || index > count - 1) return false;
    const double nearest = std::floor(index + 0.5);
    // The tolerance is a fraction of the distance between two keys, not a time. With 0.001, index
    // 2.9996 rounds to 3, is off by 0.0004 and is accepted as key 3. A tolerance of zero or less
    // asks for an exact whole number.
    if (tolerance > 0.0 ? std::fabs(index - nearest) > tolerance : index != nearest) return false;
    key = static_cast<int>(nearest);
    return key >= 0 && key < count;
}
} // namespace

// ---------------------------------------------------------------- rotation evaluation

bool ZFCurveNode::EvaluateQuaternionRotation(double* out, ZTime time, int* hints, bool updateCache)
{
    // False means the case is not handled here and out is untouched; EvaluateRotation then
    // evaluates the channels one by one. Handled are nodes with exactly three leaf children that
    // each own a curve.
    if (!mQuaternionInterpolation || GetCount() != 3) return false;
    ZFCurve* c[3];
    for (int i = 0; i < 3; ++i)
    {
        c[i] = Get(i)->mFCurve;
        if (!c[i] || Get(i)->GetCount() != 0) return false;
    }
    const int n = c[0]->KeyGetCount();
    if (n < 2) return false;
    // The whole part of the index names the left key, the fraction is the blend parameter: 2.25
    // gives i0 = 2 and u = 0.25. The first channel alone decides the segment, its interpolation
    // and its tangent modes.
    const double index = c[0]->KeyFind(time, hints);
    const int i0 = static_cast<int>(std::floor(index));
    const double u = index - i0;
    // Times exactly on a key, or outside the keys, are left to the per-channel evaluation, so from
    // here on both keys of the segment exist.
    if (!(u > 0.0 && u < 1.0) || i0 < 0 || i0 + 1 >= n) return false;
    const int interpolation = c[0]->KeyGetInterpolation(i0);
    if (interpolation != KFCURVE_INTERPOLATION_LINEAR && interpolation != KFCURVE_INTERPOLATION_CUBIC)
        return false;

    const ZTime t0 = c[0]->KeyGetTime(i0), t1 = c[0]->KeyGetTime(i0 + 1);
    const bool hasBefore = i0 > 0, hasAfter = i0 + 2 < n;
    // At either end of the curve the absent neighbour time is mirrored over the segment: keys at
    // 10 and 14 give 6 before and 18 after. The slopes below then divide by the same length on
    // both sides.
    const ZTime tm = hasBefore ? c[0]->KeyGetTime(i0 - 1) : t0 - (t1 - t0);
    const ZTime tp = hasAfter ? c[0]->KeyGetTime(i0 + 2) : t1 + (t1 - t0);
    const ZTime times[4] = {tm, t0, t1, tp};
    const ZgeRotationOrder order(mRotationOrder);

    double m[4][16], frame[16], rel[4][16], q[4][4];
    for (int k = 0; k < 4; ++k)
    {
        double triple[3];
        // The other two channels are evaluated at the first channel's key times, so they need no
        // keys there. Each channel has its own hint slot, so hints must hold three entries.
        for (int i = 0; i < 3; ++i)
            triple[i] = c[i]->Evaluate(times[k], hints ? hints + i : nullptr);
        ZgeMatrixSetIdentity(m[k]);
        order.EulerToMatrix(m[k], triple);
    }
    // The rotation at the segment's left key becomes the frame. Relative to it that key is the
    // identity.
    ZgeMatrixCopyAll(frame, m[1]);
    for (int k = 0; k < 4; ++k)
    {
        ZgeMatrixSetIdentity(rel[k]);
        ZgeMatrixMultiplyTransposed3x3(rel[k], frame, m[k]);
    }
    // An absent neighbour's orientation is replaced, not taken from the curves' values outside
    // their keys. The inverse of the segment's rotation stands before it and its square after it,
    // so the turn goes on evenly. For a segment turning 30 degrees about an axis these are -30 and
    // 60 degrees.
    if (!hasBefore) ZgeMatrixTranspose3x3(rel[0], rel[2]);
    if (!hasAfter) ZgeMatrixMultiply3x3(rel[3], rel[2], rel[2]);
    for (int k = 0; k < 4; ++k)
        ZgeMatrixToQuaternion(q[k], rel[k]);
    // The order matters: each quaternion is aligned to its predecessor after that one has settled
    // its own sign, so all four form one continuous chain.
    AlignSign(q[1], q[0]);
    AlignSign(q[2], q[1]);
    AlignSign(q[3], q[2]);
    const double* M = q[0];
    const double* N = q[1];
    const double* O = q[2];
    const double* P = q[3];

    double result[4];
    if (interpolation == KFCURVE_INTERPOLATION_LINEAR)
    {
        for (int j = 0; j < 4; ++j)
            result[j] = (1.0 - u) * N[j] + u * O[j];
    }
    else
    {
        // Slopes are per second, so segments of unequal length compare properly. A segment of zero
        // length keeps its plain difference instead of dividing by zero.
        const double dm = Seconds(t0 - tm), d = Seconds(t1 - t0), dp = Seconds(tp - t1);
        double R[4], S[4], U[4];
        for (int j = 0; j < 4; ++j)
        {
            R[j] = N[j] - M[j];
            S[j] = O[j] - N[j];
            U[j] = P[j] - O[j];
            if (dm != 0.0) R[j] /= dm;
            if (d != 0.0) S[j] /= d;
            if (dp != 0.0) U[j] /= dp;
        }
        double c1[4], c2[4];
        // Outgoing side at key i0.
        const int outMode = c[0]->KeyGetTangentMode(i0);
        // TCB and auto keys get a derivative computed on the quaternions themselves. Other modes
        // carry their tangents as Euler values, which are converted to quaternions instead.
        if (IsTcbMode(outMode) || IsAutoMode(outMode))
        {
            double tangent[4];
            if (IsTcbMode(outMode))
            {
                const double T = c[0]->KeyGetDataFloat(i0, ZFCurveKey::TCBTension);
                const double C = c[0]->KeyGetDataFloat(i0, ZFCurveKey::TCBContinuity);
                const double B = c[0]->KeyGetDataFloat(i0, ZFCurveKey::TCBBias);
                // If the previous key lies at the same time, its slope says nothing, and the
                // segment's own slope is used on both sides. With tension, continuity and bias at
                // zero the result is the average of the two slopes: 2 and 4 give 3.
                const double* first = tm == t0 ? S : R;
                for (int j = 0; j < 4; ++j)
                    tangent[j] = ((1 + B) * (1 + C) * first[j] + (1 - B) * (1 - C) * S[j]) * (1 - T) * 0.5;
            }
            else
            {
                // Each channel's auto parameter steers one of the first three quaternion
                // components, and their mean steers the fourth. A channel without a key at this
                // time contributes 0.
                double param[3] = {c[0]->KeyGetRightAuto(i0), 0.0, 0.0};
                for (int i = 1; i < 3; ++i)
                {
                    const int k = ZFCurveNodeKeyAt(c[i], t0);
                    if (k >= 0) param[i] = c[i]->KeyGetRightAuto(k);
                }
                const double mean = (param[0] + param[1] + param[2]) / 3.0;
                for (int j = 0; j < 4; ++j)
                    tangent[j] = AutoRightDerivative(j < 3 ? param[j] : mean, R[j], S[j]);
            }
            // A cubic Bezier's inner control point lies a third of the segment along the
            // derivative: a slope of 0.5 per second over 0.6 seconds moves it by 0.1.
            for (int j = 0; j < 4; ++j)
                c1[j] = N[j] + tangent[j] * d / 3.0;
        }
        else
        {
            // The three channels' Bezier handles are read together as one Euler triple. A channel
            // without a key at this time supplies its curve's value a third of the way into the
            // segment, where a handle would sit.
            double triple[3];
            triple[0] = c[0]->KeyGetRightBezierTangent(i0);
            for (int i = 1; i < 3; ++i)
            {
                const int k = ZFCurveNodeKeyAt(c[i], t0);
                triple[i] = k >= 0 ? c[i]->KeyGetRightBezierTangent(k)
                                   : c[i]->Evaluate(t0 + ZTime((t1 - t0).Get() / 3));
            }
            RelativeQuaternion(c1, triple, frame, order);
        }
        // Incoming side at key i0 + 1.
        const int inMode = c[0]->KeyGetTangentMode(i0 + 1);
        // Mirrors the outgoing side for the right key, which has a tangent mode of its own.
        if (IsTcbMode(inMode) || IsAutoMode(inMode))
        {
            double tangent[4];
            if (IsTcbMode(inMode))
            {
                const double T = c[0]->KeyGetDataFloat(i0 + 1, ZFCurveKey::TCBTension);
                const double C = c[0]->KeyGetDataFloat(i0 + 1, ZFCurveKey::TCBContinuity);
                const double B = c[0]->KeyGetDataFloat(i0 + 1, ZFCurveKey::TCBBias);
                // Here the segment's slope is the one before the key and U the one after it. The
                // continuity signs are swapped against the outgoing side, so a key has equal
                // slopes on both sides when continuity is 0 and a corner otherwise.
                const double* last = tp == t1 ? S : U;
                for (int j = 0; j < 4; ++j)
                    tangent[j] = ((1 + B) * (1 - C) * S[j] + (1 - B) * (1 + C) * last[j]) * (1 - T) * 0.5;
            }
            else
            {
                double param[3] = {c[0]->KeyGetLeftAuto(i0 + 1), 0.0, 0.0};
                for (int i = 1; i < 3; ++i)
                {
                    const int k = ZFCurveNodeKeyAt(c[i], t1);
                    if (k >= 0) param[i] = c[i]->KeyGetLeftAuto(k);
                }
                const double mean = (param[0] + param[1] + param[2]) / 3.0;
                for (int j = 0; j < 4; ++j)
                    tangent[j] = AutoLeftDerivative(j < 3 ? param[j] : mean, S[j], U[j]);
            }
            // Subtracted, because this control point lies before the right key.
            for (int j = 0; j < 4; ++j)
                c2[j] = O[j] - tangent[j] * d / 3.0;
        }
        else
        {
            double triple[3];
            triple[0] = c[0]->KeyGetLeftBezierTangent(i0 + 1);
            for (int i = 1; i < 3; ++i)
            {
                const int k = ZFCurveNodeKeyAt(c[i], t1);
                triple[i] = k >= 0 ? c[i]->KeyGetLeftBezierTangent(k)
                                   : c[i]->Evaluate(t1 - ZTime((t1 - t0).Get() / 3));
            }
            RelativeQuaternion(c2, triple, frame, order);
        }
        // The end points are copied because the alignment below may flip c3, while N and O are
        // const views of the q array. The control points are aligned in path order for the same
        // reason as the keys.
        double c0[4], c3[4];
        std::memcpy(c0, N, sizeof(c0));
        std::memcpy(c3, O, sizeof(c3));
        AlignSign(c1, c0);
        AlignSign(c2, c1);
        AlignSign(c3, c2);
        // Bezier by repeated linear interpolation.
        double a[4], b[4], e[4], f[4], g[4];
        for (int j = 0; j < 4; ++j)
        {
            a[j] = c0[j] + u * (c1[j] - c0[j]);
            b[j] = c1[j] + u * (c2[j] - c1[j]);
            e[j] = c2[j] + u * (c3[j] - c2[j]);
            f[j] = a[j] + u * (b[j] - a[j]);
            g[j] = b[j] + u * (e[j] - b[j]);
            result[j] = f[j] + u * (g[j] - f[j]);
        }
    }

    // The result is still relative to the left key. Multiplying by the frame on the left undoes
    // the transposed product and gives the full rotation, which is then turned back into Euler
    // values in the node's order.
    double qm[16], fm[16];
    ZgeMatrixSetIdentity(qm);
    ZgeQuaternionToMatrix(qm, result);
    ZgeMatrixSetIdentity(fm);
    ZgeMatrixMultiply3x3(fm, frame, qm);
    order.MatrixToEuler(out, fm);

    // A channel evaluated on its own can differ from this blend. The curves' caches are therefore
    // cleared, and the children store the blended value with its time when IsFirstMember holds.
    if (updateCache)
    {
        for (int i = 0; i < 3; ++i)
        {
            ZFCurveNode* child = Get(i);
            child->mFCurve->CacheClear();
            if (IsFirstMember())
            {
                child->mCacheState = KFCURVENODE_CACHE_VALID;
                child->mCachedTime = time;
                child->mCachedValues[0] = out[i];
            }
        }
    }
    return true;
}

// Returns the position behind the values written, so calls can fill one buffer in sequence. Null
// comes back as null.
double* ZFCurveNode::EvaluateRotation(double* values, ZTime time, int* hints, bool updateCache)
{
    if (!values) return nullptr;
    if (GetCount() == 3 && EvaluateQuaternionRotation(values, time, hints, updateCache)) return values + 3;
    return EvaluateChildrenEach(values, time, hints, updateCache, true);
}

bool ZFCurveNode::ClosestEulerOffsets(double* offsets, const double* triple, const double* reference) const
{
    // Only the flipped answer is used from this call; the closest triple itself is dropped, as
    // callers need offsets they can apply to whole curves.
    double closest[3];
    const bool flipped = ZgeRotationOrder(mRotationOrder).ClosestEuler(closest, triple, reference);
    double start[3] = {triple[0], triple[1], triple[2]};
    if (flipped)
    {
        // The second Euler triple for the same orientation, with the middle angle mirrored. For
        // the middle channel a caller must therefore compute offset minus value, and for the
        // others value plus offset.
        start[0] = triple[0] + 180.0;
        start[1] = 180.0 - triple[1];
        start[2] = triple[2] + 180.0;
    }
    for (int i = 0; i < 3; ++i)
    {
        // Rounds the distance to the nearest whole turn. A difference of 350 is 0.97 turns and
        // gives 360; 100 gives 0. The threshold sits just above one half, so a difference of
        // exactly 180 adds no turn.
        const double d = reference[i] - start[i];
        double whole = 0.0;
        const double fraction = std::modf(d / 360.0, &whole);
        if (fraction > 0.5000000000000002)
            whole += 1.0;
        else if (fraction < -0.5000000000000002)
            whole -= 1.0;
        offsets[i] = whole * 360.0 + (flipped ? 180.0 : 0.0);
    }
    return flipped;
}

void ZFCurveNode::UnrollToPreviousKey(double* out, const double* in, ZTime time) const
{
    // The input is copied first, so every early return below leaves the unchanged triple in out.
    // Both may be the same array.
    if (out != in) std::memmove(out, in, sizeof(double) * 3);
    if (mFCurve || GetCount() != 3) return;
    const ZTime previous = GetPreviousKeyTime(time);
    // GetPreviousKeyTime hands back the time itself when no earlier key exists, and then there is
    // nothing to unroll against.
    if (previous == time) return;
    double reference[3] = {0.0, 0.0, 0.0};
    int* noHints = nullptr;
    // The distance between the returned pointer and the buffer is the number of values written;
    // fewer than three do not make a rotation to compare with.
    if (EvaluateChannelsImpl(reference, previous, noHints) - reference < 3) return;
    ZgeRotationOrder(mRotationOrder).ClosestEuler(out, out, reference);
}

// Walks the tree depth first, a node's own curve before its children, and takes one value for each
// curve. The returned pointer marks the next unread value, which is how siblings share one array.
const double* ZFCurveNode::AppendKeyValuesImpl(ZTime time, const double* in)
{
    if (mFCurve) mFCurve->KeyAppendFast(time, static_cast<float>(*in++));
    for (int i = 0; i < GetCount(); ++i)
        in = Get(i)->AppendKeyValuesImpl(time, in);
    return in;
}

const double* ZFCurveNode::AppendKeyValues(ZTime time, const double* values, bool unroll)
{
    if (!values) return nullptr;
    // Unrolling works on a local copy, so the caller's values stay as they were. Each triple is
    // compared with the last key before its time, so a run of rising times stays continuous from
    // key to key.
    if (unroll && !mFCurve && GetCount() == 3 && GetChannelCount() == 3)
    {
        double triple[3];
        UnrollToPreviousKey(triple, values, time);
        AppendKeyValuesImpl(time, triple);
        return values + 3;
    }
    return AppendKeyValuesImpl(time, values);
}

namespace
{
// The nearest key time of any of the curves strictly before (or after) a time; the time itself
// when there is none.
ZTime NearestKeyTime(const ZDynamicArrayTemplate<ZFCurve*>& curves, ZTime time, bool after)
{
    bool found = false;
    ZTime best = time;
    for (int i = 0; i < curves.GetCount(); ++i)
    {
        const int n = curves[i]->KeyGetCount();
        if (n == 0) continue;
        int hint = 0;
        const double index = curves[i]->KeyFind(time, &hint);
        // The small nudge steps off a key the time falls on: at index 3 the search gives 4 after
        // and 2 before. Between keys, at 3.4, it gives 4 and 3.
        const int k = static_cast<int>(after ? std::ceil(index + 1e-6) : std::floor(index - 1e-6));
        if (k < 0 || k >= n) continue;
        const ZTime t = curves[i]->KeyGetTime(k);
        // The time itself is compared again, as the index alone does not prove that the key lies
        // strictly on the wanted side. Among the curves the closest time wins.
        if ((after ? t > time : t < time) && (!found || (after ? t < best : t > best)))
        {
            best = t;
            found = true;
        }
    }
    return found ? best : time;
}
} // namespace

ZTime ZFCurveNode::GetPreviousKeyTime(ZTime time, const char* channelMask, bool withLayers) const
{
    ZDynamicArrayTemplate<ZFCurve*> curves;
    CollectMaskedCurves(curves, channelMask, withLayers);
    return NearestKeyTime(curves, time, false);
}

ZTime ZFCurveNode::GetNextKeyTime(ZTime time, const char* channelMask, bool withLayers) const
{
    ZDynamicArrayTemplate<ZFCurve*> curves;
    CollectMaskedCurves(curves, channelMask, withLayers);
    return NearestKeyTime(curves, time, true);
}

// Despite the name this returns a state, not a number of keys: 0 for none of the curves, 1 for
// some and 2 for all. A key counts if its value lies within lowest and highest, both included. The
// hints need one entry per collected curve.
int ZFCurveNode::CountKeysAtTime(ZTime time, int* hints, const char* channelMask, double tolerance,
                                 double lowest, double highest) const
{
    ZDynamicArrayTemplate<ZFCurve*> curves;
    CollectMaskedCurves(curves, channelMask, false);
    int visited = 0, counted = 0;
    for (int i = 0; i < curves.GetCount(); ++i)
    {
        ++visited;
        int key = -1;
        const double index = curves[i]->KeyFind(time, hints ? hints + i : nullptr);
        if (!IsKeyIndex(index, curves[i]->KeyGetCount(), tolerance, key)) continue;
        const double value = curves[i]->KeyGetValue(key);
        if (value >= lowest && value <= highest) ++counted;
    }
    // Tested first, so that a mask matching no curve gives 0 and not 2, since both counters are
    // then equal.
    if (counted == 0) return 0;
    return counted == visited ? 2 : 1;
}

bool ZFCurveNode::RemoveKeysAtTime(ZTime time, const char* channelMask, double tolerance)
{
    ZDynamicArrayTemplate<ZFCurve*> curves;
    CollectMaskedCurves(curves, channelMask, false);
    bool removed = false;
    for (int i = 0; i < curves.GetCount(); ++i)
    {
        int key = -1;
        // At most one key per curve goes. The removal stands before the "or", so it still runs on
        // later curves once one has succeeded.
        if (IsKeyIndex(curves[i]->KeyFind(time), curves[i]->KeyGetCount(), tolerance, key))
            removed = curves[i]->KeyRemove(key) || removed;
    }
    if (removed) ResetChainCaches();
    return removed;
}

// ---------------------------------------------------------------- span replacement

void ZFCurveNode::ReplaceSpan(ZFCurveNode* source, ZTime start, ZTime stop, bool keepSpan, bool fillWhenEmpty,
                              ZTime offset)
{
    // Replacing a node's span with its own is a no-op.
    if (!source || source == this) return;
    const bool sameCount = GetCount() == source->GetCount();
    if (mLayerType == KFCL_EULER_XYZ && GetCount() == 3 && sameCount && !mFCurve && GetChannelCount() == 3 &&
        source->GetChannelCount() == 3)
    {
        // The offset shifts only the destination times; the source is read at the plain start and
        // stop. All four triples are read before a curve changes, because the joins are measured
        // against the old values.
        const ZTime a = start + offset, b = stop + offset;
        double here[3], there[3], sourceStart[3], sourceStop[3];
        int* noHints = nullptr;
        EvaluateChannelsImpl(here, a, noHints);
        EvaluateChannelsImpl(there, b, noHints);
        source->EvaluateChannelsImpl(sourceStart, start, noHints);
        source->EvaluateChannelsImpl(sourceStop, stop, noHints);
        double startOffsets[3] = {0.0, 0.0, 0.0}, stopOffsets[3] = {0.0, 0.0, 0.0};
        bool startFlipped = false;
        double largest = -1.0;
        // A largest index above zero means that some channel has keys before the join. Otherwise
        // nothing precedes the span, and the start offsets stay zero.
        for (int i = 0; i < 3; ++i)
        {
            const double index = Get(i)->mFCurve->KeyFind(a);
            if (index > largest) largest = index;
        }
        if (largest > 0.0)
        {
            startFlipped = ClosestEulerOffsets(startOffsets, sourceStart, here);
            // The source's end is moved by the start correction first, so the stop offsets hold
            // only what is still needed there. If x starts at 350 where this node has -5, the
            // offset is -360; an end of 370 becomes 10, and against 15 no further turn is added.
            sourceStop[0] += startOffsets[0];
            sourceStop[1] = startFlipped ? startOffsets[1] - sourceStop[1] : sourceStop[1] + startOffsets[1];
            sourceStop[2] += startOffsets[2];
        }
        const bool stopFlipped = ClosestEulerOffsets(stopOffsets, sourceStop, there);
        for (int i = 0; i < 3; ++i)
        {
            ZFCurve* target = Get(i)->mFCurve;
            const ZFCurve* from = source->Get(i)->mFCurve;
            if (!target || !from) continue;
            // Only the middle channel is marked as inverted, matching the mirrored middle angle of
            // a flipped triple.
            target->ReplaceAndOffset(*from, start, stop, static_cast<float>(startOffsets[i]),
                                     static_cast<float>(stopOffsets[i]), i == 1 && startFlipped,
                                     i == 1 && stopFlipped, keepSpan, fillWhenEmpty, offset);
        }
        return;
    }
    // Quaternion layers are fitted by length instead of by turns: the new components are scaled to
    // the lengths this node has at both joins. If the value buffers fail, nothing is replaced.
    if (mLayerType == KFCL_QUAT && sameCount)
    {
        const ZTime a = start + offset, b = stop + offset;
        ZFCurveNodeValues here(ZFCurveNodeValueCapacity(this)), there(ZFCurveNodeValueCapacity(this));
        if (!here.IsValid() || !there.IsValid()) return;
        int* noHints = nullptr;
        // The node's own curve comes first in the buffer when there is one, so the four components
        // start one place later.
        const int own = mFCurve ? 1 : 0;
        EvaluateChannelsImpl(here.Data(), a, noHints);
        EvaluateChannelsImpl(there.Data(), b, noHints);
        ReplaceSpanScaled(source, start, stop, ZgeLength4(here.Data() + own), ZgeLength4(there.Data() + own),
                          keepSpan, fillWhenEmpty, offset);
        return;
    }
    if (mFCurve && source->mFCurve)
        mFCurve->Replace(*source->mFCurve, start, stop, keepSpan, fillWhenEmpty, offset);
    // Children are paired by position and may take the Euler or quaternion path themselves. With
    // differing child counts only the node's own curve is replaced.
    if (sameCount)
        for (int i = 0; i < GetCount(); ++i)
            Get(i)->ReplaceSpan(source->Get(i), start, stop, keepSpan, fillWhenEmpty, offset);
}

void ZFCurveNode::ReplaceSpanScaled(ZFCurveNode* source, ZTime start, ZTime stop, double startScale,
                                    double stopScale, bool keepSpan, bool fillWhenEmpty, ZTime offset)
{
    if (!source) return;
    // Covers at most the four quaternion components and stops at the shorter child list. Pairs
    // lacking a curve on either side are skipped.
    for (int i = 0; i < 4 && i < GetCount() && i < source->GetCount(); ++i)
    {
        ZFCurve* target = Get(i)->mFCurve;
        const ZFCurve* from = source->Get(i)->mFCurve;
        if (target && from)
            target->ReplaceAndScale(*from, start, stop, static_cast<float>(startScale),
                                    static_cast<float>(stopScale), keepSpan, fillWhenEmpty, offset);
    }
}

// ---------------------------------------------------------------- directions

void EulerBetweenDirections(double* euler, const double* a, const double* b, const double* c)
{
    // The first point is the common origin; the two directions run from it to the other points.
    // Angles are in degrees.
    double u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    double v[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
    const double lu = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
    const double lv = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    euler[0] = euler[1] = euler[2] = 0.0;
    // A point that coincides with the origin has no direction. The zero rotation set above is the
    // answer, and the divisions below are avoided.
    if (lu == 0.0 || lv == 0.0) return;
    bool same = true, opposite = true;
    for (int i = 0; i < 3; ++i)
    {
        u[i] /= lu;
        v[i] /= lv;
        // Compared per component after scaling to unit length, so the distance of the points plays
        // no part. Directions within 0.001 count as equal and yield exactly zero.
        same = same && std::fabs(u[i] - v[i]) <= 0.001;
        opposite = opposite && std::fabs(u[i] + v[i]) <= 0.001;
    }
    if (same) return;
    // Opposite directions do not determine a single axis, so this case skips the quaternion and
    // returns the fixed triple 180, 0, 0.
    if (opposite)
    {
        euler[0] = 180.0;
        return;
    }
    double q[4], m[16];
    ZgeQuaternionBetweenUnit(q, u, v);
    ZgeMatrixSetIdentity(m);
    ZgeQuaternionToMatrix(m, q);
    ZgeMatrixToEuler(euler, m);
}

} // namespace vyxplugins_200602_ZFCurve
