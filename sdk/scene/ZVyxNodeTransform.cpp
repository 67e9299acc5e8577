// Pivot sets, limits switches and the evaluation of a node's local and global transforms.
#include "sdk/base/ZHookMemory.h"
#include "sdk/base/ZSystemInfo.h"
#include "sdk/base/ZgeEuler.h"
#include "sdk/base/ZgeMatrix.h"
#include "sdk/scene/ZVyxNode.h"
#include "sdk/scene/ZVyxNodeTransformMath.h"
#include "sdk/scene/ZVyxNodeTransformRows.h"

#include <cstring>
#include <typeinfo>

namespace vyxplugins_200602
{
using namespace vyxplugins_200602_ZBaselib;
using namespace vyxplugins_200602_ZFCurve;
using namespace vyxtransform;

ZVyxTransformSnapshots& ZVyxNodeTransform::Snapshots()
{
    if (!mSnapshots) mSnapshots = new ZVyxTransformSnapshots;
    if (mSnapshots) return *mSnapshots;
    // Without memory a spare, taken afresh, stands in: the snapshot is lost, nothing else is.
    static thread_local ZVyxTransformSnapshots sSpare;
    sSpare = ZVyxTransformSnapshots();
    return sSpare;
}

void ZVyxNodeTransform::ClearCaches()
{
    for (ZVyxLocalCacheEntry& entry : mCurrent) entry.mValid = false;
    mCurrentGlobal.mValid = false;
    for (ZVyxLocalCacheEntry& entry : mDefault) entry.mValid = false;
    mDefaultGlobal.mValid = false;
    mChannels = ZVyxChannelCache();
}

void ZVyxNodeTransform::ClearLimitedValues()
{
    for (ZVyxLocalCacheEntry& entry : mCurrent) entry.mLimitedValid = false;
    for (ZVyxLocalCacheEntry& entry : mDefault) entry.mLimitedValid = false;
}

// ---------------------------------------------------------------- pivot sets

ZVyxPivotSet* ZVyxNode::PivotSetOf(int set)
{
    return Transform() && (set == 0 || set == 1) ? &Transform()->mPivotSets[set] : nullptr;
}

const ZVyxPivotSet* ZVyxNode::PivotSetOf(int set) const
{
    if (set != 0 && set != 1) return nullptr;
    // A node without a transform holds a fresh one's sets: reading them makes none (an import
    // reads every node's, and few nodes are ever evaluated).
    static const ZVyxPivotSet kFresh;
    return mTransform ? &mTransform->mPivotSets[set] : &kFresh;
}

namespace
{
ZgeTVector Xyz(const ZgeTVector& v, double w = 1.0)
{
    return ZgeTVector(v[0], v[1], v[2], w);
}

bool NonZero(const ZgeTVector& v)
{
    return v[0] != 0.0 || v[1] != 0.0 || v[2] != 0.0;
}

void SetPivotVector(ZVyxEvaluationState& state, ZgeTVector& slot, uint8_t bit, const ZgeTVector& v)
{
    slot = Xyz(v);
    state.mPivotFlags = NonZero(v) ? (state.mPivotFlags | bit) : (state.mPivotFlags & ~bit);
}

void SetRotationMatrix(ZVyxEvaluationState& state, double* m, uint8_t bit, const ZgeTVector& angles)
{
    ZgeMatrixSetIdentity(m);
    ZgeEulerToMatrix(m, angles[0], angles[1], angles[2]);
    state.mRotationFlags = NonZero(angles) ? (state.mRotationFlags | bit) : (state.mRotationFlags & ~bit);
}
} // namespace

// Each setter stores into the set; for set 0 the evaluation state follows through "apply".
#define VYX_PIVOT_VECTOR(Name, member, apply)                                                                \
    void ZVyxNode::Set##Name(int set, const ZgeTVector& v)                                                    \
    {                                                                                                         \
        ZVyxPivotSet* p = PivotSetOf(set);                                                                    \
        if (!p) return;                                                                                       \
        p->member = Xyz(v);                                                                                   \
        if (set == 0) apply;                                                                                  \
    }                                                                                                         \
    ZgeTVector ZVyxNode::Get##Name(int set) const                                                             \
    {                                                                                                         \
        const ZVyxPivotSet* p = PivotSetOf(set);                                                              \
        return p ? Xyz(p->member) : ZgeTVector(0.0, 0.0, 0.0, 1.0);                                           \
    }
#define VYX_STATE Transform()->mState
VYX_PIVOT_VECTOR(RotationOffset, mRotationOffset,
                 SetPivotVector(VYX_STATE, VYX_STATE.mRotationOffset, ZVyxEvaluationState::kRotationOffset, v))
VYX_PIVOT_VECTOR(RotationPivot, mRotationPivot,
                 SetPivotVector(VYX_STATE, VYX_STATE.mRotationPivot, ZVyxEvaluationState::kRotationPivot, v))
VYX_PIVOT_VECTOR(ScalingOffset, mScalingOffset,
                 SetPivotVector(VYX_STATE, VYX_STATE.mScalingOffset, ZVyxEvaluationState::kScalingOffset, v))
VYX_PIVOT_VECTOR(ScalingPivot, mScalingPivot,
                 SetPivotVector(VYX_STATE, VYX_STATE.mScalingPivot, ZVyxEvaluationState::kScalingPivot, v))
VYX_PIVOT_VECTOR(PreRotation, mPreRotation,
                 SetRotationMatrix(VYX_STATE, VYX_STATE.mPre, ZVyxEvaluationState::kPreRotation, v))
VYX_PIVOT_VECTOR(PostRotation, mPostRotation,
                 SetRotationMatrix(VYX_STATE, VYX_STATE.mPost, ZVyxEvaluationState::kPostRotation, v))
VYX_PIVOT_VECTOR(RotationPivotUpdateOffset, mRotationPivotUpdateOffset, (void)0)
VYX_PIVOT_VECTOR(ScalingPivotUpdateOffset, mScalingPivotUpdateOffset, (void)0)
VYX_PIVOT_VECTOR(GeometricTranslation, mGeometricTranslation, (void)0)
VYX_PIVOT_VECTOR(GeometricRotation, mGeometricRotation, (void)0)
VYX_PIVOT_VECTOR(GeometricScaling, mGeometricScaling, (void)0)
#undef VYX_STATE
#undef VYX_PIVOT_VECTOR

void ZVyxNode::SetRotationOrder(int set, int order)
{
    ZVyxPivotSet* p = PivotSetOf(set);
    if (!p) return;
    p->mRotationOrder = order;
    if (set == 0) Transform()->mState.mOrder.SetIndex(2 * order);
}

void ZVyxNode::GetRotationOrder(int set, int& order) const
{
    if (const ZVyxPivotSet* p = PivotSetOf(set)) order = p->mRotationOrder;
}

void ZVyxNode::SetRotationSpaceForLimitOnly(int set, bool on)
{
    ZVyxPivotSet* p = PivotSetOf(set);
    if (!p) return;
    p->mLimitSpace = on;
    if (set == 0) Transform()->mState.mLimitSpace = on;
}

bool ZVyxNode::GetRotationSpaceForLimitOnly(int set) const
{
    const ZVyxPivotSet* p = PivotSetOf(set);
    return p && p->mLimitSpace;
}

void ZVyxNode::SetQuaternionInterpolate(int set, bool on)
{
    if (ZVyxPivotSet* p = PivotSetOf(set)) p->mQuaternion = on;
}

bool ZVyxNode::GetQuaternionInterpolate(int set) const
{
    const ZVyxPivotSet* p = PivotSetOf(set);
    return p && p->mQuaternion;
}

void ZVyxNode::SetPivotState(int set, int state)
{
    if (ZVyxPivotSet* p = PivotSetOf(set)) p->mPivotState = state;
}

void ZVyxNode::GetPivotState(int set, int& state) const
{
    if (const ZVyxPivotSet* p = PivotSetOf(set)) state = p->mPivotState;
}

void ZVyxNode::ApplyPivotSet(int set)
{
    const ZVyxPivotSet* p = PivotSetOf(set);
    if (!p) return;
    ZVyxEvaluationState& state = Transform()->mState;
    state.mOrder.SetIndex(2 * p->mRotationOrder);
    state.mLimitSpace = p->mLimitSpace;
    SetPivotVector(state, state.mRotationOffset, ZVyxEvaluationState::kRotationOffset, p->mRotationOffset);
    SetPivotVector(state, state.mRotationPivot, ZVyxEvaluationState::kRotationPivot, p->mRotationPivot);
    SetRotationMatrix(state, state.mPre, ZVyxEvaluationState::kPreRotation, p->mPreRotation);
    SetRotationMatrix(state, state.mPost, ZVyxEvaluationState::kPostRotation, p->mPostRotation);
    SetPivotVector(state, state.mScalingOffset, ZVyxEvaluationState::kScalingOffset, p->mScalingOffset);
    SetPivotVector(state, state.mScalingPivot, ZVyxEvaluationState::kScalingPivot, p->mScalingPivot);
    // Rotation limits in the rotation-order space depend on the set applied.
    Transform()->ClearLimitedValues();
}

void ZVyxNode::SetTransformInheritType(int type)
{
    if (mProperties) mProperties->SetInheritType(type);
    // A transform made later starts with the first type: it need not be made for that one.
    if ((mTransform || type != 0) && Transform()) Transform()->mState.mInheritType = type;
}

void ZVyxNode::GetTransformInheritType(int& type) const
{
    if (mProperties) type = mProperties->GetInheritType();
}

void ZVyxNode::SetRotationActive(bool on)
{
    if (mProperties) mProperties->SetRotationActive(on);
    if (Transform()) Transform()->mLimitSet.SetRotationActive(on);
}

bool ZVyxNode::GetRotationActive() const
{
    return mProperties && mProperties->GetRotationActive();
}

ZVyxNodeLimitSet& ZVyxNode::GetLimits()
{
    return Transform()->mLimitSet;
}

ZVyxEvaluationState* ZVyxNode::GetEvaluationState()
{
    return Transform() ? &Transform()->mState : nullptr;
}

int64_t ZVyxNode::GetTransformCurveEvaluationCount() const
{
    return mTransform ? mTransform->mCurveEvaluations : 0;
}

bool ZVyxNode::SetCurrentTakeNode(const char* name)
{
    const bool done = ZVyxTakeNodeContainer::SetCurrentTakeNode(name);
    if (mTransform) mTransform->ClearCaches();
    return done;
}

bool ZVyxNode::SetCurrentTakeNode(int index)
{
    const bool done = ZVyxTakeNodeContainer::SetCurrentTakeNode(index);
    if (mTransform) mTransform->ClearCaches();
    return done;
}

// ---------------------------------------------------------------- local values

namespace
{
const char* const kChannelPaths[3] = {"T", "R", "S"};

// Nodes of a derived class may answer Get, GetCount and FindIndex otherwise without moving the
// structure stamp: what is found through them is not kept.
inline bool IsBaseNode(const ZFCurveNode* node)
{
    return typeid(*node) == typeid(ZFCurveNode);
}

// "Transform" / "T", "R" or "S" as the node builds them, else a search of the whole tree. kept:
// whether the answer may be kept while the structure stamp holds (found under the group, through
// base nodes).
ZFCurveNode* TransformChannel(ZFCurveNode* root, int channel, bool& kept)
{
    kept = false;
    if (!root) return nullptr;
    const int groupIndex = root->FindIndex("Transform");
    if (ZFCurveNode* group = groupIndex >= 0 ? root->Get(groupIndex) : nullptr)
    {
        const int index = group->FindIndex(kChannelPaths[channel]);
        if (index >= 0)
        {
            kept = IsBaseNode(root) && IsBaseNode(group);
            return group->Get(index);
        }
    }
    return root->FindByPath(kChannelPaths[channel]);
}

// Clamps a rotation in the rotation-order space when the limit-space flag asks for it.
void LimitRotation(const ZVyxEvaluationState& state, bool limitSpace, ZgeTVector& r)
{
    const ZVyxLimitRecord& record = state.mLimits[eLIMIT_ROTATION];
    if (!limitSpace)
    {
        record.Apply(r, r);
        return;
    }
    const bool active = record.GetFlag(ZVyxLimitRecord::kActive);
    double n[16], angles[4] = {r[0], r[1], r[2], 0.0};
    NodeRotationMatrix(state, angles, n);
    if (active)
        RotationToAngles(state, n, angles, true);
    else
        ZgeMatrixToEuler(angles, n);
    ZgeTVector r1(angles[0], angles[1], angles[2], 0.0);
    record.Apply(r1, r1);
    for (int i = 0; i < 3; ++i) angles[i] = r1[i];
    if (active)
        ComposeRotation(state, angles, n, true);
    else
    {
        ZgeMatrixSetIdentity(n);
        ZgeEulerToMatrix(n, angles);
    }
    RotationToAngles(state, n, angles, active && !state.mLimitSpace);
    r = ZgeTVector(angles[0], angles[1], angles[2], 1.0);
}

// True for the shape the node builds: no quaternion layer, at most three children (count), none
// with children of its own. Such a channel gives at most four values from at most four curves.
bool IsPlainChannel(const ZFCurveNode* node, int count)
{
    if (count > 3 || node->GetLayerType() == KFCL_QUAT) return false;
    for (int i = 0; i < count; ++i)
    {
        const ZFCurveNode* child = node->Get(i);
        if (child->GetCount() > 0 || child->GetLayerType() == KFCL_QUAT) return false;
    }
    return true;
}

// The curves of a channel whose layered evaluation gives, value by value, its children's curves
// at the time asked for (the shape the node builds): no curve, time warp or next layer on the
// channel or on a child, no quaternion layer or interpolation, at most three children, each with
// a curve and no children. False for any other shape, which the curve node evaluates itself.
bool DirectCurves(const ZFCurveNode* node, int count, ZFCurve** curves)
{
    if (count > 3 || node->GetFCurve() || node->GetTimeWarp() || node->GetNextLayer() ||
        node->GetLayerType() == KFCL_QUAT || node->GetQuaternionInterpolation())
        return false;
    for (int i = 0; i < count; ++i)
    {
        const ZFCurveNode* child = node->Get(i);
        curves[i] = child->GetFCurve();
        if (!curves[i] || child->GetCount() > 0 || child->GetTimeWarp() || child->GetNextLayer() ||
            child->GetLayerType() == KFCL_QUAT)
            return false;
    }
    return true;
}

// Each curve once, as the layered evaluation of a channel of the direct shape would, without its
// walk of the tree. Answers the count.
inline int EvaluateCurves(ZFCurve* const* curves, int count, ZTime time, int (&hints)[4], double* xyz)
{
    for (int i = 0; i < count; ++i) xyz[i] = curves[i]->Evaluate(time, &hints[i]);
    return count;
}

// Evaluates a transform channel into x, y and z (left as they are where it gives no value). A
// channel of another shape (a tree read from a file may hold any number of values) is evaluated
// into a buffer of its size without hints, so that neither is written past its room. Answers
// the node's number of children, the curves evaluated (0 without room).
int EvaluateChannel(ZFCurveNode* node, ZTime time, int (&hints)[4], double* xyz)
{
    const int children = node->GetCount();
    ZFCurve* curves[3];
    if (DirectCurves(node, children, curves)) return EvaluateCurves(curves, children, time, hints, xyz);
    if (IsPlainChannel(node, children))
    {
        double values[4] = {xyz[0], xyz[1], xyz[2], 0.0};
        node->EvaluateLayered(values, time, hints, false);
        for (int i = 0; i < 3; ++i) xyz[i] = values[i];
        return children;
    }
    const int count = node->GetEvaluatedValueCount();
    ZHookBuffer<double> values = ZMakeHookBuffer<double>(static_cast<size_t>(count > 4 ? count : 4));
    if (!values) return 0;
    for (int i = 0; i < 3; ++i) values[i] = xyz[i];
    node->EvaluateLayered(values.get(), time, nullptr, false);
    for (int i = 0; i < 3; ++i) xyz[i] = values[i];
    return children;
}

// The entry's values within the limits, worked out from its curve values once.
const ZgeTVector& Limited(const ZVyxNodeTransform& transform, ZVyxLocalCacheEntry& entry, int channel)
{
    const bool limitSpace = transform.mPivotSets[0].mLimitSpace;
    // Without bounds the limits keep the values, unless a rotation goes through the limit space.
    if ((transform.mState.mLimits[channel].mFlags & ZVyxLimitRecord::kBounds) == 0 &&
        (channel != eLIMIT_ROTATION || !limitSpace))
        return entry.mValue;
    if (!entry.mLimitedValid)
    {
        entry.mLimited = entry.mValue;
        ApplyChannelLimits(transform.mState, limitSpace, channel, entry.mLimited);
        entry.mLimitedValid = true;
    }
    return entry.mLimited;
}

// DirectCurves() of a channel that may be kept, whose children are base nodes as well.
bool KeptDirectCurves(const ZFCurveNode* node, int count, ZFCurve** curves)
{
    if (!IsBaseNode(node) || !DirectCurves(node, count, curves)) return false;
    for (int i = 0; i < count; ++i)
        if (!IsBaseNode(node->Get(i))) return false;
    return true;
}

// Looks the channel up again, and keeps what may be kept for the next times.
void FindChannel(ZVyxChannelCache& cache, ZFCurveNode* root, int channel)
{
    bool kept = false;
    ZFCurveNode* node = TransformChannel(root, channel, kept);
    cache.mChannels[channel] = node;
    cache.mKept[channel] = kept;
    cache.mDirectCounts[channel] = -1;
    if (node && kept)
    {
        const int count = node->GetCount();
        if (KeptDirectCurves(node, count, cache.mDirectCurves[channel])) cache.mDirectCounts[channel] = count;
    }
}

// The usual case: all three channels due, their nine curves kept. Evaluating a curve changes no
// tree, so one check of the stamp serves all nine. False (nothing done) otherwise.
[[gnu::always_inline]] inline bool EvaluateNineCurves(ZVyxNodeTransform& transform, ZFCurveNode* root, ZTime time)
{
    ZVyxChannelCache& cache = transform.mChannels;
    ZVyxLocalCacheEntry* const entries = transform.mCurrent;
    if (!cache.mNineCurves || root != cache.mRoot || ZFCurveNode::GetStructureStamp() != cache.mStamp ||
        (entries[0].mValid && entries[0].mTime == time) || (entries[1].mValid && entries[1].mTime == time) ||
        (entries[2].mValid && entries[2].mTime == time))
        return false;
    // The nine as one batch (the curves of a node's channels are mostly keyed at the same times),
    // straight into the entries' values, with their hints.
    int* hints[3];
    double* values[3];
#pragma GCC unroll 3
    for (int channel = 0; channel < 3; ++channel)
    {
        hints[channel] = entries[channel].mHints;
        values[channel] = entries[channel].mValue.GetData();
    }
    ZFCurve::EvaluateTriples(cache.mDirectCurves, 3, time, hints, values);
#pragma GCC unroll 3
    for (int channel = 0; channel < 3; ++channel)
    {
        ZVyxLocalCacheEntry& entry = entries[channel];
        values[channel][3] = 1.0;
        entry.mTime = time;
        entry.mValid = true;
        entry.mLimitedValid = false;
    }
    transform.mCurveEvaluations += 9;
    return true;
}

// Brings the current take's entries of channels first to last to the time (those not there
// yet). What was found in the take's tree is used while the tree and the structure stamp are
// the same as when it was found (checked before each channel, as evaluating one might change a
// tree), else looked up again.
void EvaluateCurrentEntries(ZVyxNodeTransform& transform, ZVyxTakeNode* take, ZTime time, int first, int last)
{
    ZFCurveNode* root = take ? take->GetCurveNode() : nullptr;
    ZVyxChannelCache& cache = transform.mChannels;
    for (int channel = first; channel <= last; ++channel)
    {
        ZVyxLocalCacheEntry& entry = transform.mCurrent[channel];
        if (entry.mValid && entry.mTime == time) continue;
        const uint64_t stamp = ZFCurveNode::GetStructureStamp();
        if (root != cache.mRoot || stamp != cache.mStamp)
        {
            cache = ZVyxChannelCache();
            cache.mRoot = root;
            cache.mStamp = stamp;
        }
        if (!cache.mKept[channel]) FindChannel(cache, root, channel);
        const double fallback = channel == 2 ? 1.0 : 0.0;
        entry.mValue = ZgeTVector(fallback, fallback, fallback, 1.0);
        double* values = entry.mValue.GetData();
        if (cache.mDirectCounts[channel] >= 0)
            transform.mCurveEvaluations +=
                EvaluateCurves(cache.mDirectCurves[channel], cache.mDirectCounts[channel], time, entry.mHints, values);
        else if (ZFCurveNode* node = cache.mChannels[channel])
            transform.mCurveEvaluations += EvaluateChannel(node, time, entry.mHints, values);
        entry.mTime = time;
        entry.mValid = true;
        entry.mLimitedValid = false;
    }
    // Whether the next time may go straight to the nine curves.
    cache.mNineCurves = true;
    for (int channel = 0; channel < 3; ++channel)
        cache.mNineCurves = cache.mNineCurves && cache.mKept[channel] && cache.mDirectCounts[channel] == 3;
}
} // namespace

void ApplyChannelLimits(const ZVyxEvaluationState& state, bool limitSpace, int channel, ZgeTVector& v)
{
    if (channel == eLIMIT_ROTATION)
        LimitRotation(state, limitSpace, v);
    else
        state.mLimits[channel].Apply(v, v);
}

const ZgeTVector& ZVyxNode::EvaluateLocal(int channel, ZTime time, bool applyLimits)
{
    ZVyxLocalCacheEntry& entry = Transform()->mCurrent[channel];
    if (!entry.mValid || entry.mTime != time)
        EvaluateCurrentEntries(*Transform(), GetCurrentTakeNode(), time, channel, channel);
    return applyLimits ? Limited(*Transform(), entry, channel) : entry.mValue;
}

const ZgeTVector& ZVyxNode::DefaultLocal(int channel, bool applyLimits)
{
    ZVyxLocalCacheEntry& entry = Transform()->mDefault[channel];
    if (!entry.mValid)
    {
        double values[3] = {0.0, 0.0, 0.0};
        if (channel == 2) values[0] = values[1] = values[2] = 1.0;
        ZVyxTakeNode* take = GetDefaultTakeNode();
        bool kept = false;
        if (ZFCurveNode* node = TransformChannel(take ? take->GetCurveNode() : nullptr, channel, kept))
            for (int i = 0; i < 3 && i < node->GetCount(); ++i)
                if (ZFCurve* curve = node->Get(i)->GetFCurve()) values[i] = curve->GetValue();
        entry.mValue = ZgeTVector(values[0], values[1], values[2], 1.0);
        entry.mValid = true;
        entry.mLimitedValid = false;
    }
    return applyLimits ? Limited(*Transform(), entry, channel) : entry.mValue;
}

ZgeTVector ZVyxNode::EvaluateLocalTranslation(ZTime time, bool applyLimits)
{
    return EvaluateLocal(0, time, applyLimits);
}

ZgeTVector ZVyxNode::EvaluateLocalRotation(ZTime time, bool applyLimits)
{
    return EvaluateLocal(1, time, applyLimits);
}

ZgeTVector ZVyxNode::EvaluateLocalScaling(ZTime time, bool applyLimits)
{
    return EvaluateLocal(2, time, applyLimits);
}

void ZVyxNode::GetLocalStateFromCurrentTake(ZTime time, bool applyLimits)
{
    for (int channel = 0; channel < 3; ++channel) EvaluateLocal(channel, time, applyLimits);
}

ZgeTVector ZVyxNode::GetLocalTFromDefaultTake(bool applyLimits)
{
    return DefaultLocal(0, applyLimits);
}

ZgeTVector ZVyxNode::GetLocalRFromDefaultTake(bool applyLimits)
{
    return DefaultLocal(1, applyLimits);
}

ZgeTVector ZVyxNode::GetLocalSFromDefaultTake(bool applyLimits)
{
    return DefaultLocal(2, applyLimits);
}

void ZVyxNode::GetLocalStateFromDefaultTake(bool applyLimits)
{
    for (int channel = 0; channel < 3; ++channel) DefaultLocal(channel, applyLimits);
}

// ---------------------------------------------------------------- global values

// The global evaluation of nodes from the top of a chain down, compiled once for each processor
// kind: the composition and the batch of a node's curves in the registers it has.
struct ZVyxGlobalChain
{
    // What the node's composition takes of its own values (the curves' already evaluated).
    template <class Row>
    [[gnu::always_inline]] static void Own(ZVyxNodeTransform& own, bool defaultTake, rows::LocalRows<Row>& local)
    {
        ZVyxNode* node = own.mNode;
        const ZgeTVector& t = defaultTake ? node->DefaultLocal(0, true) : Limited(own, own.mCurrent[0], 0);
        const ZgeTVector& r = defaultTake ? node->DefaultLocal(1, true) : Limited(own, own.mCurrent[1], 1);
        const ZgeTVector& s = defaultTake ? node->DefaultLocal(2, true) : Limited(own, own.mCurrent[2], 2);
        rows::Local<Row>(local, own.mState, t, r, s);
    }

    // The node of own from its own part, under the node of parent (null: no parent).
    template <class Row>
    [[gnu::always_inline]] static void Place(ZVyxNodeTransform& own, ZVyxNodeTransform* parent, bool defaultTake,
                                             ZTime time, int pivotSet, const rows::LocalRows<Row>& local)
    {
        ParentGlobal up;
        if (parent)
        {
            const ZVyxGlobalTransform& above = defaultTake ? parent->mDefaultGlobal : parent->mCurrentGlobal;
            up.mR = above.mR;
            up.mS = above.mS;
            up.mG = above.mMatrix.GetConstData();
            if (own.mState.mInheritType == eINHERIT_Rrs)
                up.mLocalScaling = defaultTake ? parent->mNode->DefaultLocal(2, true)
                                               : parent->mNode->EvaluateLocal(2, time, true);
        }
        ZVyxGlobalTransform& result = defaultTake ? own.mDefaultGlobal : own.mCurrentGlobal;
        rows::Place<Row>(own.mState, local, up, result.mT, result.mR, result.mS, result.mMatrix.GetData());
        result.mTime = time;
        result.mPivotSet = pivotSet;
        result.mValid = true;
    }

    // Whether the nine curves kept are still the current take's (only then are they alive).
    [[gnu::always_inline]] static bool NineCurvesHold(const ZVyxChannelCache& cache)
    {
        return cache.mNineCurves && cache.mStamp == ZFCurveNode::GetStructureStamp() &&
               cache.mTakeStamp == ZVyxTakeNodeContainer::GetTakeStamp();
    }

    // Asks for the fields of the curves the node's batch reads.
    static void PrefetchCurves(const ZVyxNodeTransform& own)
    {
        const ZVyxChannelCache& cache = own.mChannels;
        if (!NineCurvesHold(cache)) return;
        for (int channel = 0; channel < 3; ++channel)
            for (int i = 0; i < 3; ++i) cache.mDirectCurves[channel][i]->PrefetchFields(cache.mKeptSegments);
    }

    // The current take's curve values of own at the time.
    [[gnu::always_inline]] static void Curves(ZVyxNodeTransform& own, ZTime time)
    {
        // While no object's takes changed, the tree kept is still the current take's: the take
        // need not be looked up (nor its memory read) at every node and time.
        const uint64_t takeStamp = ZVyxTakeNodeContainer::GetTakeStamp();
        ZVyxChannelCache& cache = own.mChannels;
        if (cache.mTakeStamp != takeStamp || !EvaluateNineCurves(own, cache.mRoot, time))
        {
            ZVyxTakeNode* take = own.mNode->GetCurrentTakeNode();
            ZFCurveNode* root = take ? take->GetCurveNode() : nullptr;
            if (!EvaluateNineCurves(own, root, time)) EvaluateCurrentEntries(own, take, time, 0, 2);
            cache.mTakeStamp = root == cache.mRoot ? takeStamp : 0;
        }
        cache.mKeptSegments = NineCurvesHold(cache) && cache.mDirectCurves[0][0]->HasKeptSegment();
    }

    // chain[first] down to chain[0], each under the next (the last of count under none).
    template <class Row>
    [[gnu::always_inline]] static void Nodes(ZVyxNodeTransform* const* chain, int first, int count, bool defaultTake,
                                             ZTime time, int pivotSet)
    {
        rows::LocalRows<Row> local{};
        if (defaultTake || pivotSet != 0)
        {
            for (int i = first; i >= 0; --i)
            {
                ZVyxNodeTransform& own = *chain[i];
                if (pivotSet == 1) own.mNode->ApplyPivotSet(1);
                if (!defaultTake) Curves(own, time);
                Own<Row>(own, defaultTake, local);
                Place<Row>(own, i + 1 < count ? chain[i + 1] : nullptr, defaultTake, time, pivotSet, local);
                if (pivotSet == 1) own.mNode->ApplyPivotSet(0);
            }
            return;
        }
        // Each node's curves one node ahead, and the fields of the curves of the node after asked
        // for before: the memory they read arrives while the node before works out its rotation's
        // sines and cosines and its products, which read little.
        Curves(*chain[first], time);
        for (int i = first; i >= 0; --i)
        {
            if (i > 1) PrefetchCurves(*chain[i - 2]);
            if (i > 0) Curves(*chain[i - 1], time);
            Own<Row>(*chain[i], false, local);
            Place<Row>(*chain[i], i + 1 < count ? chain[i + 1] : nullptr, false, time, 0, local);
        }
    }

#if VYX_WIDE_REGISTERS
    // The same in 256-bit registers. No fused multiply-add: the bits stay those of the separate
    // products and sums.
    [[gnu::target("avx2")]] static void NodesWide(ZVyxNodeTransform* const* chain, int first, int count,
                                                  bool defaultTake, ZTime time, int pivotSet)
    {
        Nodes<rows::QuadRow>(chain, first, count, defaultTake, time, pivotSet);
    }
#endif

    static void Evaluate(ZVyxNodeTransform* const* chain, int first, int count, bool defaultTake, ZTime time,
                         int pivotSet)
    {
#if VYX_WIDE_REGISTERS
        if (UseWideRegisters()) return NodesWide(chain, first, count, defaultTake, time, pivotSet);
#endif
        Nodes<rows::PairRow>(chain, first, count, defaultTake, time, pivotSet);
    }
};

namespace
{
ZVyxGlobalTransform& GlobalCache(ZVyxNodeTransform& transform, bool defaultTake)
{
    return defaultTake ? transform.mDefaultGlobal : transform.mCurrentGlobal;
}

bool IsCached(const ZVyxGlobalTransform& cache, bool defaultTake, ZTime time, int pivotSet)
{
    return cache.Holds(time, pivotSet, defaultTake);
}
} // namespace

const ZgeAffineMatrix& ZVyxNode::GetGlobalFromDefaultTake(int pivotSet)
{
    return EvaluateGlobalChain(this, true, ZTime(0), pivotSet);
}

// The ancestors without a valid result are evaluated from the top down, without recursion, so
// that a deep chain cannot exhaust the stack. The chain is kept in the node's own list, whose
// memory stays for the next time and which is read again while no parent has changed: each
// evaluation goes up the list to the first ancestor evaluated, past its end only when none is.
const ZgeAffineMatrix& ZVyxNode::EvaluateGlobalChain(ZVyxNode* node, bool defaultTake, ZTime time, int pivotSet)
{
    ZVyxNodeTransform& own = *node->Transform();
    ZVyxGlobalTransform& result = GlobalCache(own, defaultTake);
    if (IsCached(result, defaultTake, time, pivotSet)) return result.mMatrix;
    ZDynamicArrayTemplate<ZVyxNodeTransform*>& chain = own.mChain;
    const uint64_t stamp = ZVyxNodeTransform::GetParentStamp();
    if (own.mChainStamp != stamp || chain.GetCount() == 0)
    {
        chain.Empty();
        own.mChainStamp = chain.Add(&own) < 0 ? 0 : stamp;
    }
    int top = 1;
    while (top < chain.GetCount() && !IsCached(GlobalCache(*chain[top], defaultTake), defaultTake, time, pivotSet))
        ++top;
    // None in the list evaluated: on from its end up to the first one evaluated, or the root.
    for (ZVyxNode* n = top == chain.GetCount() && own.mChainStamp != 0 ? chain[top - 1]->mNode : nullptr; n;)
    {
        ZVyxNode* above = n->mParentKnown ? n->mParent : n->GetParent();
        if (!above) break;
        ZVyxNodeTransform* transform = above->Transform();
        if (chain.Add(transform) < 0)
        {
            chain.Empty();
            own.mChainStamp = 0;
            break;
        }
        if (IsCached(GlobalCache(*transform, defaultTake), defaultTake, time, pivotSet)) break;
        ++top;
        n = above;
    }
    const int count = chain.GetCount();
    if (count > 0)
        ZVyxGlobalChain::Evaluate(&chain[0], (top < count ? top : count) - 1, count, defaultTake, time, pivotSet);
    // Without memory for the list: the topmost ancestor still to do, one at a time.
    while (!IsCached(result, defaultTake, time, pivotSet))
    {
        ZVyxNode* n = node;
        ZVyxNode* up = n->GetParent();
        while (up && !IsCached(GlobalCache(*up->Transform(), defaultTake), defaultTake, time, pivotSet))
        {
            n = up;
            up = n->GetParent();
        }
        ZVyxNodeTransform* const pair[2] = {n->Transform(), up ? up->Transform() : nullptr};
        ZVyxGlobalChain::Evaluate(pair, 0, up ? 2 : 1, defaultTake, time, pivotSet);
    }
    return result.mMatrix;
}

// ---------------------------------------------------------------- look-at baking

ZFCurveBakeLookAtNode& ZVyxNode::GetLookAtBakingNode()
{
    return Transform()->mLookAt;
}

ZFCurveBakeLookAtNode* ZVyxNodeLookAtAdapter::GetLookAtNode()
{
    ZVyxNode* target = mNode->GetLookAtNode();
    return target ? &target->GetLookAtBakingNode() : nullptr;
}

ZFCurveBakeLookAtNode* ZVyxNodeLookAtAdapter::GetUpVectorNode()
{
    ZVyxNode* target = mNode->GetUpVectorNode();
    return target ? &target->GetLookAtBakingNode() : nullptr;
}

ZFCurveBakeLookAtNode* ZVyxNodeLookAtAdapter::GetParent()
{
    ZVyxNode* parent = mNode->GetParent();
    return parent ? &parent->GetLookAtBakingNode() : nullptr;
}

const ZgeAffineMatrix& ZVyxNodeLookAtAdapter::GetGlobalFromCurrentTake(ZTime time, int pivotSet)
{
    return mNode->GetGlobalFromCurrentTake(time, pivotSet);
}

ZgeTVector ZVyxNodeLookAtAdapter::EvaluateLocalTranslation(ZTime time)
{
    return mNode->EvaluateLocalTranslation(time, false);
}

ZgeTVector ZVyxNodeLookAtAdapter::EvaluateLocalRotation(ZTime time)
{
    return mNode->EvaluateLocalRotation(time, false);
}

ZgeTVector ZVyxNodeLookAtAdapter::EvaluateLocalScaling(ZTime time)
{
    return mNode->EvaluateLocalScaling(time, false);
}

bool ZVyxNodeLookAtAdapter::GetAnimationInterval(ZTime& start, ZTime& stop)
{
    return mNode->ZVyxTakeNodeContainer::GetAnimationInterval(start, stop);
}

#define VYX_LOOKAT_CURVE(Name, call)                                                                          \
    ZFCurve* ZVyxNodeLookAtAdapter::Name()                                                                    \
    {                                                                                                         \
        ZVyxTakeNode* take = mNode->GetCurrentTakeNode();                                                     \
        return take ? take->call : nullptr;                                                                   \
    }
VYX_LOOKAT_CURVE(GetLclRotationX, GetLclRotationX())
VYX_LOOKAT_CURVE(GetLclRotationY, GetLclRotationY())
VYX_LOOKAT_CURVE(GetLclRotationZ, GetLclRotationZ())
VYX_LOOKAT_CURVE(GetRoll, GetCurve("Roll", nullptr, static_cast<const char*>(nullptr)))
#undef VYX_LOOKAT_CURVE
} // namespace vyxplugins_200602
