// Layered evaluation with its one-entry cache, and the composition of a layer with the
// members below or above it.
#include "sdk/base/ZgeEuler.h"
#include "sdk/base/ZgeMatrix.h"
#include "sdk/base/ZgeQuaternion.h"
#include "sdk/fcurve/ZFCurveNode.h"
#include "sdk/fcurve/ZFCurveNodeInternal.h"

#include <cstring>
#include <typeinfo>

namespace vyxplugins_200602_ZFCurve
{
using namespace vyxplugins_200602_ZBaselib;

// ---------------------------------------------------------------- evaluation

int ZFCurveNode::FillIdentity(double* values) const
{
    // The count is returned even for a null buffer, so a caller can ask for the size alone.
    const int n = GetChannelCount();
    if (!values) return n;
    for (int i = 0; i < n; ++i)
        values[i] = mLayerType == KFCL_MULT ? 1.0 : 0.0;
    // The last component becomes 1, giving the identity quaternion (0, 0, 0, 1).
    if (mLayerType == KFCL_QUAT && n >= 4) values[n - 1] = 1.0;
    return n;
}

// Tells how many values layered evaluation writes, which can differ from the channel count: a
// first quaternion member with four children and no curve writes three Euler angles, while a later
// member writes its four components unconverted.
int ZFCurveNode::OutputCount() const
{
    int count = mFCurve ? 1 : 0;
    if (mLayerType == KFCL_QUAT && IsFirstMember()) return count + 3;
    for (int i = 0; i < GetCount(); ++i)
        count += Get(i)->OutputCount();
    return count;
}

void ZFCurveNode::SkipHints(int*& hints) const
{
    // Moves past this subtree's hints when its curves are not evaluated, so the next sibling still
    // reads its own. A null hint array stays null.
    if (hints) hints += GetChannelCount();
}

void ZFCurveNode::ComposeNext(double* values, int count, const double* next) const
{
    // Combines the values in place with the already composed result of the following members.
    // Rotation types with too few values for their operation fall through to plain addition.
    switch (mLayerType)
    {
    case KFCL_EULER_XYZ:
        if (count >= 3)
        {
            ComposeLayerRotation(values, values, next, mRotationOrder);
            return;
        }
        break;
    case KFCL_MULT:
        ComposeLayerMultiply(values, values, next, count);
        return;
    case KFCL_QUAT:
        if (count >= 4)
        {
            ZgeQuaternionMultiply(values, values, next);
            return;
        }
        break;
    default:
        break;
    }
    ComposeLayerAdd(values, values, next, count);
}

double* ZFCurveNode::EvaluateChildrenEach(double* out, ZTime time, int*& hints, bool useCache, bool layered)
{
    // Both out and hints advance from child to child, so the values end up packed in child order.
    for (int i = 0; i < GetCount(); ++i)
        out = layered ? Get(i)->EvaluateLayeredImpl(out, time, hints, useCache)
                      : Get(i)->EvaluateMember(out, time, hints, useCache);
    return out;
}

namespace
{
// Nodes of a derived class may answer GetCount and Get otherwise: they take the general walk.
inline bool IsBaseNode(const ZFCurveNode* node)
{
    return typeid(*node) == typeid(ZFCurveNode);
}
} // namespace

// Accepts the chains that EvaluateEulerChain can compute without the general recursion: every
// member has exactly three plain leaf children with curves, and no time warp, own curve or
// quaternion interpolation. The member limit also protects the fixed arrays used there.
bool ZFCurveNode::IsFlatEulerChain() const
{
    int members = 0;
    for (const ZFCurveNode* m = this; m; m = m->mNextLayer)
    {
        if (++members > kFlatChainMembers || !IsBaseNode(m) || m->mTimeWarp || m->mFCurve ||
            m->mLayerType != KFCL_EULER_XYZ || m->mQuaternionInterpolation || m->mChildren.GetCount() != 3)
            return false;
        for (int i = 0; i < 3; ++i)
        {
            // A leaf with its own layers, time warp or quaternion type would need its own layered
            // evaluation, which the short path does not perform.
            const ZFCurveNode* c = m->mChildren[i];
            if (!IsBaseNode(c) || !c->mFCurve || c->mChildren.GetCount() != 0 || c->mTimeWarp || c->mNextLayer ||
                c->mLayerType == KFCL_QUAT)
                return false;
        }
    }
    return true;
}

double* ZFCurveNode::EvaluateEulerChain(double* out, ZTime time, int*& hints, bool useCache)
{
    // This member's leaves as their own layered evaluation takes them: with their caches when
    // asked and they are first members, consuming one hint each.
    for (int i = 0; i < 3; ++i)
    {
        ZFCurveNode* c = mChildren[i];
        // The hint is taken before the cache test, so a leaf answered from its cache still uses up
        // its slot and the following leaves stay aligned.
        int* hint = ZFCurveNodeNextHint(hints);
        const bool cached = useCache && c->IsFirstMember();
        if (cached && c->mCacheState == KFCURVENODE_CACHE_VALID && (time == c->mCachedTime || c->GetCacheIgnoresTime()))
        {
            out[i] = c->mCachedValues[0];
            continue;
        }
        out[i] = useCache ? c->mFCurve->EvaluateCached(time, hint) : c->mFCurve->Evaluate(time, hint);
        if (cached)
        {
            c->mCachedValues[0] = out[i];
            c->mCachedTime = time;
            c->mCacheState = KFCURVENODE_CACHE_VALID;
        }
    }
    // The following members, uncached and without hints; each composes with the ones after it.
    double values[kFlatChainMembers][3];
    const ZFCurveNode* members[kFlatChainMembers];
    int count = 0;
    for (const ZFCurveNode* m = mNextLayer; m; m = m->mNextLayer, ++count)
    {
        members[count] = m;
        for (int i = 0; i < 3; ++i)
            values[count][i] = m->mChildren[i]->mFCurve->Evaluate(time, nullptr);
    }
    // Composition runs from the last member back to the first, as the recursion in
    // EvaluateLayeredImpl does. With three following members, values[1] takes in values[2], then
    // values[0] takes in values[1], and finally out takes in values[0]. Each step uses the
    // rotation order of the member on its left.
    for (int k = count - 1; k > 0; --k)
        ComposeLayerRotation(values[k - 1], values[k - 1], values[k], members[k - 1]->mRotationOrder);
    if (count > 0) ComposeLayerRotation(out, out, values[0], mRotationOrder);
    // Only the first member stores the result, since its cache stands for the whole chain.
    if (useCache && IsFirstMember())
    {
        std::memcpy(mCachedValues, out, sizeof(double) * 3);
        mCachedTime = time;
        mCacheState = KFCURVENODE_CACHE_VALID;
    }
    return out + 3;
}

double* ZFCurveNode::EvaluateLayeredImpl(double* out, ZTime time, int*& hints, bool useCache)
{
    // The cache is compared with and stored under the mapped time, so the mapping has to come
    // first.
    time = MapTime(time);
    const bool first = IsFirstMember();
    if (useCache && first && mCacheState == KFCURVENODE_CACHE_VALID &&
        (time == mCachedTime || GetCacheIgnoresTime()))
    {
        const int n = OutputCount();
        // The node cache holds four values; nodes with a larger output are evaluated afresh each
        // time.
        if (n <= 4)
        {
            std::memcpy(out, mCachedValues, sizeof(double) * static_cast<size_t>(n));
            // The hints of the whole subtree are passed over even though no curve was read, which
            // keeps the caller's position right.
            SkipHints(hints);
            return out + n;
        }
    }
    if (IsFlatEulerChain()) return EvaluateEulerChain(out, time, hints, useCache);
    double* begin = out;
    if (mFCurve)
    {
        int* hint = ZFCurveNodeNextHint(hints);
        *out++ = useCache ? mFCurve->EvaluateCached(time, hint) : mFCurve->Evaluate(time, hint);
    }
    double* childBegin = out;
    // A first quaternion member collects its components in a local array, because they must be
    // composed as a quaternion before becoming Euler angles. The array starts as identity, so a
    // component whose child gives no value keeps a neutral default.
    const bool quaternionFirst = mLayerType == KFCL_QUAT && first;
    double quaternion[4] = {0.0, 0.0, 0.0, 1.0};
    if (mLayerType == KFCL_EULER_XYZ && GetCount() == 3)
    {
        // The attempt works on a copy of the hint pointer. If it fails, the children start from
        // the original position; if it succeeds, the real pointer is moved past all of them.
        int* rotationHints = hints;
        if (EvaluateQuaternionRotation(out, time, rotationHints, useCache))
        {
            out += 3;
            for (int i = 0; i < GetCount(); ++i)
                Get(i)->SkipHints(hints);
        }
        else
            out = EvaluateChildrenEach(out, time, hints, useCache, true);
    }
    else if (quaternionFirst)
    {
        for (int i = 0; i < GetCount(); ++i)
        {
            ZFCurveNodeValues child(ZFCurveNodeValueCapacity(Get(i)));
            if (!child.IsValid())
            {
                Get(i)->SkipHints(hints);
                continue;
            }
            double* end = Get(i)->EvaluateLayeredImpl(child.Data(), time, hints, useCache);
            // Components come from the first value of the first four children. Further children
            // are still evaluated, which uses up their hints.
            if (i < 4 && end > child.Data()) quaternion[i] = child[0];
        }
    }
    else
        out = EvaluateChildrenEach(out, time, hints, useCache, true);

    if (mNextLayer)
    {
        ZFCurveNodeValues next(ZFCurveNodeValueCapacity(mNextLayer));
        if (next.IsValid())
        {
            // The following member returns the composition of itself and everything after it, so
            // one step here covers the rest of the chain. It runs without caches, and without
            // hints because the caller's array describes this member's curves alone.
            int* nextHints = nullptr;
            const int n = static_cast<int>(
                mNextLayer->EvaluateLayeredImpl(next.Data(), time, nextHints, false) - next.Data());
            if (mFCurve)
            {
                // A node with its own curve composes that single value and leaves its children's
                // values as they are.
                if (n > 0) begin[0] = mLayerType == KFCL_MULT ? begin[0] * next[0] : begin[0] + next[0];
            }
            else if (quaternionFirst)
            {
                // Later quaternion members return raw components rather than Euler angles, which
                // is what makes this product possible.
                if (n >= 4) ZgeQuaternionMultiply(quaternion, quaternion, next.Data());
            }
            else
            {
                const int mine = static_cast<int>(out - childBegin);
                // Only the values present on both sides are composed.
                ComposeNext(childBegin, mine < n ? mine : n, next.Data());
            }
        }
    }
    // The conversion comes after the composition and is the reason OutputCount reports three
    // values for four channels.
    if (quaternionFirst)
    {
        ZFCurveNodeQuaternionToEulerXYZ(out, quaternion);
        out += 3;
    }
    if (useCache && first)
    {
        const int n = static_cast<int>(out - begin);
        // This stores the composed result, in the form the cache test at the top hands back.
        if (n <= 4)
        {
            std::memcpy(mCachedValues, begin, sizeof(double) * static_cast<size_t>(n));
            mCachedTime = time;
            mCacheState = KFCURVENODE_CACHE_VALID;
        }
    }
    return out;
}

double* ZFCurveNode::Evaluate(double* values, ZTime time, int* hints)
{
    return EvaluateLayered(values, time, hints, true);
}

double* ZFCurveNode::EvaluateLayered(double* values, ZTime time, int* hints, bool useCache)
{
    // A null buffer gives null; otherwise the result points just past the last value written.
    if (!values) return nullptr;
    return EvaluateLayeredImpl(values, time, hints, useCache);
}

double* ZFCurveNode::EvaluateMember(double* out, ZTime time, int*& hints, bool cached)
{
    // Evaluates this member alone, ignoring the layers after it. Unlike EvaluateLayeredImpl it
    // neither maps the time nor touches the node caches; the cached flag reaches only the curves.
    // A quaternion member yields its raw components here.
    if (mFCurve)
    {
        int* hint = ZFCurveNodeNextHint(hints);
        *out++ = cached ? mFCurve->EvaluateCached(time, hint) : mFCurve->Evaluate(time, hint);
    }
    if (mLayerType == KFCL_EULER_XYZ && GetCount() == 3)
    {
        int* rotationHints = hints;
        if (EvaluateQuaternionRotation(out, time, rotationHints, false))
        {
            for (int i = 0; i < GetCount(); ++i)
                Get(i)->SkipHints(hints);
            return out + 3;
        }
    }
    return EvaluateChildrenEach(out, time, hints, cached, false);
}

double* ZFCurveNode::EvaluateLayer(double* values, ZTime time, int layerId, int* hints)
{
    ZFCurveNode* member = FindEffectiveLayer(layerId);
    // When the layer is missing the pointer comes back unmoved, which tells the caller that
    // nothing was written.
    if (!member || !values) return values;
    return member->EvaluateMember(values, time, hints, false);
}

double* ZFCurveNode::EvaluateLayerCached(double* values, ZTime time, int layerId, int* hints)
{
    ZFCurveNode* member = FindEffectiveLayer(layerId);
    if (!member || !values) return values;
    // Differs from EvaluateLayer only in letting the curves use their own caches.
    return member->EvaluateMember(values, time, hints, true);
}

bool ZFCurveNode::GetKeyInterval(ZTime& first, ZTime& last) const
{
    // The flag makes the first curve with keys overwrite whatever the caller passed in, so first
    // and last need no initial value. If there are no keys they stay untouched and the result is
    // false.
    bool any = false;
    for (const ZFCurveNode* m = this; m; m = m->mNextLayer)
    {
        ZDynamicArrayTemplate<ZFCurve*> curves;
        m->CollectCurves(curves);
        for (int i = 0; i < curves.GetCount(); ++i)
        {
            const int n = curves[i]->KeyGetCount();
            if (n == 0) continue;
            // Takes the first and last key as the extremes of a curve. Curves spanning 10 to 40
            // and 5 to 20 give 5 to 40.
            ZTime a = curves[i]->KeyGetTime(0), b = curves[i]->KeyGetTime(n - 1);
            if (!any || a < first) first = a;
            if (!any || b > last) last = b;
            any = true;
        }
    }
    return any;
}

bool ZFCurveNode::GetAnimationInterval(ZTime& start, ZTime& stop) const
{
    ZTime first, last;
    if (!GetKeyInterval(first, last)) return false;
    // The interval is only widened, so start and stop must be initialised by the caller: 10 to 20
    // with keys from 5 to 15 becomes 5 to 20.
    if (first < start) start = first;
    if (last > stop) stop = last;
    return true;
}

// ---------------------------------------------------------------- composition by member

double* ZFCurveNode::ComposeMembers(double* out, ZTime time, int layerId, bool add)
{
    // Accumulates into out, which the caller must have seeded with 0 for a sum or 1 for a product.
    // The member with the given id is left out.
    const int n = GetChannelCount();
    ZFCurveNodeValues member(ZFCurveNodeValueCapacity(this));
    if (!member.IsValid() || !out) return out;
    const int id = GetEffectiveLayerId(layerId);
    for (ZFCurveNode* m = this; m; m = m->mNextLayer)
    {
        if (m->mLayerId == id) continue;
        int* noHints = nullptr;
        const int count =
            static_cast<int>(m->EvaluateMember(member.Data(), time, noHints, false) - member.Data());
        for (int i = 0; i < n && i < count; ++i)
            out[i] = add ? out[i] + member[i] : out[i] * member[i];
    }
    return out + n;
}

double* ZFCurveNode::AddOtherLayers(double* values, ZTime time, int layerId, int*)
{
    return ComposeMembers(values, time, layerId, true);
}

double* ZFCurveNode::MultiplyOtherLayers(double* values, ZTime time, int layerId, int*)
{
    return ComposeMembers(values, time, layerId, false);
}

template <class Compose>
void ZFCurveNode::ForEachMemberValue(ZTime time, int layerId, bool below, int minCount, Compose compose)
{
    // Visits the members strictly below or strictly above the given id, in chain order and never
    // the member itself. With ids 0, 1, 2, 5 and id 2, the lower pass visits 0 and 1 and the upper
    // pass visits 5.
    const int id = GetEffectiveLayerId(layerId);
    ZFCurveNodeValues member(ZFCurveNodeValueCapacity(this));
    if (!member.IsValid()) return;
    for (ZFCurveNode* m = this; m; m = m->mNextLayer)
    {
        if (below ? m->mLayerId >= id : m->mLayerId <= id) continue;
        int* noHints = nullptr;
        // Members with too few values are skipped, so compose may read minCount values unchecked.
        if (m->EvaluateMember(member.Data(), time, noHints, false) - member.Data() < minCount) continue;
        compose(member.Data());
    }
}

void ZFCurveNode::RotationOfLayers(double* matrix, ZTime time, int layerId, bool below)
{
    // The product accumulates into matrix, so the caller passes in an identity or an earlier
    // product. This node's rotation order is used to read the angles of every member.
    ForEachMemberValue(time, layerId, below, 3,
                       [&](const double* euler)
                       {
                           double r[16];
                           ZFCurveNodeEulerToRotation(r, euler, mRotationOrder);
                           ZgeMatrixMultiply3x3(matrix, matrix, r);
                       });
}

void ZFCurveNode::RotationOfLayersBelow(double* matrix, ZTime time, int layerId)
{
    RotationOfLayers(matrix, time, layerId, true);
}

void ZFCurveNode::RotationOfLayersAbove(double* matrix, ZTime time, int layerId)
{
    RotationOfLayers(matrix, time, layerId, false);
}

void ZFCurveNode::QuaternionOfLayers(double* quaternion, ZTime time, int layerId, bool below)
{
    // Members compose in chain order, so both products are taken on the right.
    ForEachMemberValue(time, layerId, below, 4,
                       [&](const double* q) { ZgeQuaternionMultiply(quaternion, quaternion, q); });
}

void ZFCurveNode::QuaternionOfLayersBelow(double* quaternion, ZTime time, int layerId)
{
    QuaternionOfLayers(quaternion, time, layerId, true);
}

void ZFCurveNode::QuaternionOfLayersAbove(double* quaternion, ZTime time, int layerId)
{
    QuaternionOfLayers(quaternion, time, layerId, false);
}

double* ZFCurveNode::LayerValueForTotal(double* out, const double* total, ZTime time, int layerId, int* hints)
{
    // Finds the value one layer must have so that the whole chain evaluates to total, by removing
    // the effect of the other layers from it. For quaternion nodes total holds four components,
    // not Euler angles.
    if (!out || !total) return out;
    const int n = GetChannelCount();
    switch (mLayerType)
    {
    case KFCL_NOLAYER:
    case KFCL_ADD:
    {
        // The sum of the other layers is built in out and then subtracted: with others of 2 and 3
        // and a total of 10, the layer gets 5.
        for (int i = 0; i < n; ++i)
            out[i] = 0.0;
        AddOtherLayers(out, time, layerId, hints);
        for (int i = 0; i < n; ++i)
            out[i] = total[i] - out[i];
        return out + n;
    }
    case KFCL_MULT:
    {
        // The product of the others is divided out: with others of 2 and 4 and a total of 24, the
        // layer gets 3.
        for (int i = 0; i < n; ++i)
            out[i] = 1.0;
        MultiplyOtherLayers(out, time, layerId, hints);
        // A zero product leaves no value that reaches the total: the total itself is taken.
        for (int i = 0; i < n; ++i)
            out[i] = out[i] != 0.0 ? total[i] / out[i] : total[i];
        return out + n;
    }
    case KFCL_EULER_XYZ:
    {
        double r[16], b[16], a[16], bt[16], at[16], m[16];
        ZFCurveNodeEulerToRotation(r, total, mRotationOrder);
        // Identity is the neutral start; a side without any layers then drops out of the equation.
        ZgeMatrixSetIdentity(b);
        ZgeMatrixSetIdentity(a);
        RotationOfLayersBelow(b, time, layerId);
        RotationOfLayersAbove(a, time, layerId);
        ZgeMatrixSetIdentity(bt);
        ZgeMatrixSetIdentity(at);
        // The total is below times layer times above, so the layer is inverse(below) times total
        // times inverse(above). For rotations the transpose is the inverse. The operand order must
        // be kept, as rotations do not commute.
        ZgeMatrixTranspose3x3(bt, b);
        ZgeMatrixTranspose3x3(at, a);
        ZgeMatrixSetIdentity(m);
        ZgeMatrixMultiply3x3(m, bt, r);
        ZgeMatrixMultiply3x3(m, m, at);
        ZFCurveNodeRotationToEuler(out, m, mRotationOrder);
        return out + 3;
    }
    case KFCL_QUAT:
    {
        double t[4] = {total[0], total[1], total[2], total[3]};
        double current[4] = {0.0, 0.0, 0.0, 1.0};
        for (int i = 0; i < 4 && i < GetCount(); ++i)
        {
            ZFCurveNodeValues v(ZFCurveNodeValueCapacity(Get(i)));
            int* noHints = nullptr;
            if (v.IsValid() && Get(i)->EvaluateMember(v.Data(), time, noHints, false) > v.Data())
                current[i] = v[0];
        }
        // A quaternion and its negative are the same rotation. The sign nearer to this node's
        // current value is chosen: (0, 0, 0, -1) against a current (0, 0, 0, 1) has a dot product
        // of -1 and is flipped.
        if (ZFCurveNodeDot4(t, current) < 0.0)
            for (double& c : t)
                c = -c;
        double qb[4] = {0.0, 0.0, 0.0, 1.0}, qa[4] = {0.0, 0.0, 0.0, 1.0};
        QuaternionOfLayersBelow(qb, time, layerId);
        QuaternionOfLayersAbove(qa, time, layerId);
        // The conjugates act as inverses of unit quaternions, solving the same equation as in the
        // Euler case.
        double cb[4] = {-qb[0], -qb[1], -qb[2], qb[3]}, ca[4] = {-qa[0], -qa[1], -qa[2], qa[3]};
        ZgeQuaternionMultiply(out, cb, t);
        ZgeQuaternionMultiply(out, out, ca);
        return out + 4;
    }
    default:
        // A type without a composition rule here takes the total unchanged.
        std::memcpy(out, total, sizeof(double) * static_cast<size_t>(n));
        return out + n;
    }
}

} // namespace vyxplugins_200602_ZFCurve
