// Pending values of layers (set, applied, keyed), the layer caches and their snapshots.
#include "sdk/base/ZgeEuler.h"
#include "sdk/base/ZgeMatrix.h"
#include "sdk/base/ZgeQuaternion.h"
#include "sdk/fcurve/ZFCurveNode.h"
#include "sdk/fcurve/ZFCurveNodeInternal.h"

#include <cstring>

namespace vyxplugins_200602_ZFCurve
{
using namespace vyxplugins_200602_ZBaselib;

// ---------------------------------------------------------------- pending values

void ZFCurveNode::SetPendingValue(ZTime time, const double* values, int layerId)
{
    // Only the first member of a chain holds pending values, since they describe the total of all
    // layers.
    if (mLayerId != 0 || !values) return;
    const int id = GetEffectiveLayerId(layerId);
    time = MapTime(time);
    // When the node has a curve, its value comes first and the children's values start at index 1.
    const int own = mFCurve ? 1 : 0;
    double quaternion[4] = {0.0, 0.0, 0.0, 1.0};
    const double* total = values;
    ZFCurveNodeValues converted(ZFCurveNodeValueCapacity(this));
    if (mLayerType == KFCL_QUAT)
    {
        // The caller passes Euler angles, but LayerValueForTotal expects four components for a
        // quaternion node, so a converted copy is built.
        ZFCurveNodeEulerXYZToQuaternion(quaternion, values + own);
        if (converted.IsValid())
        {
            if (own) converted[0] = values[0];
            for (int i = 0; i < 4; ++i)
                converted[own + i] = quaternion[i];
            total = converted.Data();
        }
    }

    // Channels without any key on any member take the value as their default.
    const bool maskOwn = mFCurve && !mParent && KeyGetCount(true) == 0;
    bool any = maskOwn;
    for (int i = 0; i < GetCount() && !any; ++i)
        any = ChildKeyCountWithLayers(i) == 0;
    if (any)
    {
        ZFCurveNodeValues layerValue(ZFCurveNodeValueCapacity(this));
        // The layer is created only when some channel has no keys; a fully keyed node just records
        // the pending value.
        EnsureLayer(id);
        ZFCurveNode* member = FindLayer(id);
        if (layerValue.IsValid() && member)
        {
            // The given value is the total of all layers, so the default of this layer must be
            // what remains after the others.
            LayerValueForTotal(layerValue.Data(), total, time, id);
            if (maskOwn && member->mFCurve)
            {
                member->mFCurve->SetValue(static_cast<float>(layerValue[0]));
                member->mFCurve->CacheClear();
            }
            int index = own;
            for (int i = 0; i < GetCount(); ++i)
            {
                const int width = Get(i)->GetChannelCount();
                ZFCurveNode* child = member->Get(i);
                if (ChildKeyCountWithLayers(i) == 0 && child && child->mFCurve)
                {
                    child->mFCurve->SetValue(static_cast<float>(layerValue[index]));
                    child->mFCurve->CacheClear();
                }
                // The index advances for keyed children too, keeping it in step with the channel
                // layout.
                index += width;
            }
        }
    }

    // Marking the cache valid makes an evaluation at this time return the pending total instead of
    // the curves' value, until the value is keyed or the cache is reset.
    mPendingState = KFCURVENODE_PENDING_WAITING;
    mCacheState = KFCURVENODE_CACHE_VALID;
    mCachedTime = time;
    const int n = OutputCount();
    for (int i = 0; i < n && i < 4; ++i)
        mCachedValues[i] = values[i];
    const double* childValues = values + own;
    // The node itself caches the Euler angles, while its children cache the quaternion components.
    // ApplyPendingValue reads them back from the children.
    if (mLayerType == KFCL_QUAT) childValues = quaternion;
    for (int i = 0; i < GetCount(); ++i)
    {
        ZFCurveNode* child = Get(i);
        child->mPendingState = KFCURVENODE_PENDING_WAITING;
        child->mCacheState = KFCURVENODE_CACHE_VALID;
        child->mCachedTime = time;
        const int width = child->GetChannelCount();
        for (int k = 0; k < width && k < 4; ++k)
            child->mCachedValues[k] = childValues[k];
        childValues += width;
    }
}

namespace
{
// Walks the tree depth first, a node's curve before its children, using one input value per curve.
// This is the order in which EvaluateMember writes values. Curves without keys also take the value
// as their default. The returned pointer is just past the last value used.
const double* WriteCurveCaches(ZFCurveNode* node, ZTime time, const double* in)
{
    if (ZFCurve* curve = node->GetFCurve())
    {
        curve->CacheSet(time, *in);
        if (curve->KeyGetCount() == 0) curve->SetValue(static_cast<float>(*in));
        ++in;
    }
    for (int i = 0; i < node->GetCount(); ++i)
        in = WriteCurveCaches(node->Get(i), time, in);
    return in;
}
} // namespace

void ZFCurveNode::SetLayerValue(ZTime time, const double* values, int layerId)
{
    if (!values) return;
    time = MapTime(time);
    // The values belong to the layer itself and are stored as given, without removing the other
    // layers as SetPendingValue does.
    ZFCurveNode* member = FindOrCreateLayer(layerId, true);
    if (member) WriteCurveCaches(member, time, values);
    // The total has changed with the layer, so the pending value is dropped and the next
    // evaluation must compose afresh.
    mPendingState = KFCURVENODE_PENDING_NONE;
    mCacheState = KFCURVENODE_CACHE_EMPTY;
}

void ZFCurveNode::ApplyPendingValue(int layerId)
{
    // Works once per pending value: the state becomes applied at the end, and a second call
    // returns here.
    if (mLayerId != 0 || mPendingState != KFCURVENODE_PENDING_WAITING ||
        mCacheState != KFCURVENODE_CACHE_VALID)
        return;
    const int id = GetEffectiveLayerId(layerId);
    ZFCurveNodeValues total(ZFCurveNodeValueCapacity(this)), value(ZFCurveNodeValueCapacity(this));
    if (!total.IsValid() || !value.IsValid()) return;
    const int own = mFCurve ? 1 : 0;
    if (own) total[0] = mCachedValues[0];
    if (mLayerType == KFCL_QUAT)
    {
        // The node's own cache holds Euler angles, so the four components are taken from the
        // children's caches.
        for (int i = 0; i < 4 && i < GetCount(); ++i)
            total[own + i] = Get(i)->mCachedValues[0];
    }
    else
    {
        const int n = OutputCount();
        for (int i = own; i < n && i < 4; ++i)
            total[i] = mCachedValues[i];
    }
    LayerValueForTotal(value.Data(), total.Data(), mCachedTime, id);
    if (mLayerType == KFCL_QUAT)
    {
        double m[16];
        // The way through a matrix keeps the rotation but not the sign, since a quaternion and its
        // negative give the same matrix.
        ZgeMatrixSetIdentity(m);
        ZgeQuaternionToMatrix(m, value.Data() + own);
        ZgeMatrixToQuaternion(value.Data() + own, m);
    }
    // The pending time and values are kept aside and written back after the layer is found or
    // created, so the total survives any change made to the node's cache in between.
    const ZTime at = mCachedTime;
    double cached[4];
    std::memcpy(cached, mCachedValues, sizeof(cached));
    if (ZFCurveNode* member = FindOrCreateLayer(id, true)) WriteCurveCaches(member, at, value.Data());
    mPendingState = KFCURVENODE_PENDING_APPLIED;
    mCacheState = KFCURVENODE_CACHE_VALID;
    mCachedTime = at;
    std::memcpy(mCachedValues, cached, sizeof(cached));
}

const double* ZFCurveNode::GetPendingLayerValue(double* values, ZTime& time, int layerId)
{
    if (!values) return nullptr;
    // A waiting value has to reach the layer's curve caches first, because the result is read from
    // there.
    ApplyPendingValue(layerId);
    ZFCurveNode* member = FindEffectiveLayer(layerId);
    if (!member)
    {
        // Without a member the buffer receives the neutral value, but null is returned and time is
        // left alone.
        FillIdentity(values);
        return nullptr;
    }
    time = member->GetCurveCacheValues(values);
    return values;
}

bool ZFCurveNode::KeyPendingValue(int* hints, int layerId, const char* channelMask, int keyOptions,
                                  ZTime time)
{
    const int id = GetEffectiveLayerId(layerId);
    // An infinite time means the time of the cached value; if that is infinite too, there is
    // nothing to key.
    const ZTime at = time.Get() == KTIME_INFINITE ? mCachedTime : time;
    ZFCurveNodeValues total(ZFCurveNodeValueCapacity(this)), value(ZFCurveNodeValueCapacity(this));
    if (!total.IsValid() || !value.IsValid() || at.Get() == KTIME_INFINITE) return true;
    const int own = mFCurve ? 1 : 0;
    if (mCacheState == KFCURVENODE_CACHE_VALID)
    {
        if (mPendingState == KFCURVENODE_PENDING_NONE)
            GetCurveCacheValues(total.Data());
        else
        {
            const int n = OutputCount();
            for (int i = 0; i < n && i < 4; ++i)
                total[i] = mCachedValues[i];
        }
    }
    else
        EvaluateLayered(total.Data(), at, nullptr, false);
    // The pending total of a quaternion node is in Euler angles and needs four components before
    // the layer's share can be worked out.
    if (mLayerType == KFCL_QUAT)
    {
        double q[4];
        ZFCurveNodeEulerXYZToQuaternion(q, total.Data() + own);
        for (int i = 0; i < 4; ++i)
            total[own + i] = q[i];
    }
    LayerValueForTotal(value.Data(), total.Data(), at, id, hints);
    if (mLayerType == KFCL_EULER_XYZ && HasCachedValues())
    {
        // Several Euler triples describe the same rotation. The one nearest to the layer's present
        // value is chosen, so a new key does not jump by, say, a full turn.
        double current[3] = {0.0, 0.0, 0.0};
        EvaluateLayer(current, at, id);
        ZgeRotationOrder(mRotationOrder).ClosestEuler(value.Data() + own, value.Data() + own, current);
    }
    ZFCurveNode* member = FindOrCreateLayer(id, true);
    if (!member) return true;
    // The values go into the curve caches first, since KeyAddFromCache takes them from there. All
    // curves of the member are written, but only those selected by the mask get a key.
    WriteCurveCaches(member, at, value.Data());
    ZDynamicArrayTemplate<ZFCurve*> curves;
    member->CollectMaskedCurves(curves, channelMask, false);
    for (int i = 0; i < curves.GetCount(); ++i)
        curves[i]->KeyAddFromCache(nullptr, KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_AUTO, keyOptions,
                                   false, at);
    // The new keys change the result of the chain, so its caches are dropped, which also ends the
    // pending state.
    ResetChainCaches();
    return true;
}

void ZFCurveNode::ResetLayerCache(int layerId, bool withFollowing)
{
    ZFCurveNode* member = FindEffectiveLayer(layerId);
    // Handles the one member, or that member and all those after it in the chain.
    for (; member; member = withFollowing ? member->mNextLayer : nullptr)
    {
        struct Reset
        {
            static void Run(ZFCurveNode* node)
            {
                if (node->mFCurve) node->mFCurve->CacheClear();
                node->mCachedTime = ZTime(KTIME_INFINITE);
                node->mPendingState = KFCURVENODE_PENDING_NONE;
                node->mCacheState = KFCURVENODE_CACHE_EMPTY;
                // The recursion covers the children of the member but not further layers in the
                // children's own chains.
                for (int i = 0; i < node->GetCount(); ++i)
                    Run(node->Get(i));
            }
        };
        Reset::Run(member);
    }
}

void ZFCurveNode::ResetChainCaches()
{
    // Starts at the first member, so it may be called on any member of the chain.
    mLayer0Node->ResetLayerCache(mLayer0Node->mLayerId, true);
}

ZTime ZFCurveNode::GetCachedValues(double* values) const
{
    // Copies the whole array whatever the cache state, so the buffer needs room for all of it.
    if (values) std::memcpy(values, mCachedValues, sizeof(mCachedValues));
    return mCachedTime;
}

ZTime ZFCurveNode::GetCurveCacheValues(double* values) const
{
    ZDynamicArrayTemplate<ZFCurve*> curves;
    CollectCurves(curves);
    // Stays infinite when there are no curves; otherwise the time of the last curve is returned
    // for all of them.
    ZTime time(KTIME_INFINITE);
    for (int i = 0; i < curves.GetCount(); ++i)
    {
        if (values) values[i] = curves[i]->CacheGetValue();
        time = curves[i]->CacheGetTime();
    }
    return time;
}

double* ZFCurveNode::CopyCachedValues(double* values) const
{
    // An unmoved pointer tells the caller that no valid cached values were available.
    if (!values || mCacheState != KFCURVENODE_CACHE_VALID) return values;
    const int n = OutputCount();
    for (int i = 0; i < n && i < 4; ++i)
        *values++ = mCachedValues[i];
    return values;
}

// ---------------------------------------------------------------- cache snapshots

ZFCurveNodeCacheRecord::~ZFCurveNodeCacheRecord()
{
    Clear();
}

void ZFCurveNodeCacheRecord::Clear()
{
    for (ZFCurveNodeCacheRecord*& child : mChildren)
    {
        delete child;
        child = nullptr;
    }
    // The chain is released iteratively so that long chains do not recurse.
    ZFCurveNodeCacheRecord* next = mNext;
    mNext = nullptr;
    while (next)
    {
        ZFCurveNodeCacheRecord* after = next->mNext;
        // The link is cleared before the delete; otherwise the destructor would call Clear on the
        // rest of the chain.
        next->mNext = nullptr;
        delete next;
        next = after;
    }
}

bool ZFCurveNode::SnapshotMember(ZFCurveNodeCacheRecord& record) const
{
    record.mPendingState = mPendingState;
    record.mCacheState = mCacheState;
    std::memcpy(record.mCachedValues, mCachedValues, sizeof(mCachedValues));
    record.mCachedTime = mCachedTime;
    record.mLayerId = mLayerId;
    // RestoreMember checks this flag before using the curve fields, which are filled only when a
    // curve exists.
    record.mHasCurve = mFCurve != nullptr;
    if (mFCurve)
    {
        record.mCurveCacheValue = mFCurve->CacheGetValue();
        record.mCurveCacheTime = mFCurve->CacheGetTime();
        record.mDefaultValue = mFCurve->GetValue();
    }
    // A record has room for four children; later ones are neither saved nor restored.
    for (int i = 0; i < 4 && i < GetCount(); ++i)
    {
        record.mChildren[i] = new ZFCurveNodeCacheRecord;
        if (!record.mChildren[i] || !Get(i)->SnapshotMember(*record.mChildren[i])) return false;
    }
    return true;
}

bool ZFCurveNode::SnapshotCache(ZFCurveNodeCacheRecord& record) const
{
    // Clearing first lets a record be reused. The first member is stored in the caller's record
    // and each further member in a new record linked behind it.
    record.Clear();
    ZFCurveNodeCacheRecord* current = &record;
    for (const ZFCurveNode* m = this; m; m = m->mNextLayer)
    {
        if (m != this)
        {
            current->mNext = new ZFCurveNodeCacheRecord;
            current = current->mNext;
            if (!current) return false;
        }
        if (!m->SnapshotMember(*current)) return false;
    }
    return true;
}

void ZFCurveNode::RestoreMember(const ZFCurveNodeCacheRecord& record)
{
    mPendingState = record.mPendingState;
    mCacheState = record.mCacheState;
    std::memcpy(mCachedValues, record.mCachedValues, sizeof(mCachedValues));
    mCachedTime = record.mCachedTime;
    if (mFCurve && record.mHasCurve)
    {
        mFCurve->SetValue(record.mDefaultValue);
        // An infinite time stands for an empty curve cache, which is restored by clearing rather
        // than by storing a value.
        if (record.mCurveCacheTime.Get() == KTIME_INFINITE)
            mFCurve->CacheClear();
        else
            mFCurve->CacheSet(record.mCurveCacheTime, record.mCurveCacheValue);
    }
    for (int i = 0; i < 4 && i < GetCount(); ++i)
        if (record.mChildren[i]) Get(i)->RestoreMember(*record.mChildren[i]);
}

void ZFCurveNode::RestoreCache(const ZFCurveNodeCacheRecord& record, bool removeAbsentLayers)
{
    if (removeAbsentLayers)
    {
        for (ZFCurveNode* m = mNextLayer; m;)
        {
            // The successor is read first because RemoveLayer may take m out of the chain.
            ZFCurveNode* next = m->mNextLayer;
            bool present = false;
            for (const ZFCurveNodeCacheRecord* r = &record; r && !present; r = r->mNext)
                present = r->mLayerId == m->mLayerId;
            if (!present) RemoveLayer(m->mLayerId, true);
            m = next;
        }
    }
    // Records are matched by layer id, not position, so layers added since the snapshot do not
    // shift the others. A member without a record keeps its state, and a recorded layer that has
    // since gone is not created again.
    for (ZFCurveNode* m = this; m; m = m->mNextLayer)
        for (const ZFCurveNodeCacheRecord* r = &record; r; r = r->mNext)
            if (r->mLayerId == m->mLayerId)
            {
                m->RestoreMember(*r);
                break;
            }
}

} // namespace vyxplugins_200602_ZFCurve
