// Merging the layers of a channel tree into one set of curves: sampling the composed value,
// the optional tangent fit and refinement against a finely sampled reference, and handing the
// merged curves on.
#include "sdk/base/ZHookMemory.h"
#include "sdk/fcurve/ZFCurveFilterTangentFit.h"
#include "sdk/fcurve/ZFCurveNode.h"
#include "sdk/fcurve/ZFCurveNodeInternal.h"

#include <cmath>
#include <cstring>
#include <utility>

namespace vyxplugins_200602_ZFCurve
{
using namespace vyxplugins_200602_ZBaselib;

namespace
{
bool ListHas(const ZDynamicArrayTemplate<int>* layers, int id)
{
    return layers && layers->Find(id) >= 0;
}

// A curve holding the identity of the layer type over the range.
void NeutraliseCurve(ZFCurve* curve, double identity, ZTime start, ZTime stop)
{
    ZFCurve* constant = ZFCurve::Create();
    if (!constant) return;
    constant->SetValue(static_cast<float>(identity));
    ZFCurveKey key;
    key.Init();
    key.Set(start, static_cast<float>(identity), KFCURVE_INTERPOLATION_CONSTANT);
    constant->KeyAdd(start, key);
    if (stop != start)
    {
        key.Set(stop, static_cast<float>(identity), KFCURVE_INTERPOLATION_CONSTANT);
        constant->KeyAdd(stop, key);
    }
    curve->Replace(*constant, start, stop);
    ZFCurve::Destroy(constant);
}

// The finest step of the merge's refinement: shorter segments are left alone.
constexpr int64_t kRefineFinestTicks = ZTime::kTicksPerSecond / 120;
// Most samples of the reference the refinement compares against, per channel; a finer step over
// a longer range is widened to keep this bound.
constexpr int64_t kMaxReferenceSamples = 1 << 18;

// Splits the segments between the keys of a group of curves (all keyed at the same times) where
// the curves stray from their references by more than the tolerance: a key goes in at the
// worst inner point of each such segment, then both halves are looked at.
void RefineSegments(ZFCurve* const* curves, const ZFCurve* const* references, int count,
                    const ZFCurveNodeRefineOptions& options)
{
    if (count <= 0 || options.mSubdivisions < 2) return;
    const ZFCurve* lead = curves[0];
    ZHookVector<std::pair<ZTime, ZTime>> work;
    for (int k = lead->KeyGetCount() - 1; k > 0; --k)
        work.emplace_back(lead->KeyGetTime(k - 1), lead->KeyGetTime(k));
    while (!work.empty())
    {
        const auto [a, b] = work.back();
        work.pop_back();
        const int64_t step = (b.Get() - a.Get()) / options.mSubdivisions;
        if (step <= kRefineFinestTicks) continue;
        double worst = options.mRefineTolerance;
        ZTime at;
        bool found = false;
        for (int k = 1; k < options.mSubdivisions; ++k)
        {
            const ZTime t(a.Get() + step * k);
            for (int c = 0; c < count; ++c)
            {
                const double difference = std::fabs(curves[c]->Evaluate(t) - references[c]->Evaluate(t));
                if (difference > worst)
                {
                    worst = difference;
                    at = t;
                    found = true;
                }
            }
        }
        if (!found) continue;
        for (int c = 0; c < count; ++c)
            InsertKeyAndFitTangents(curves[c], at, references[c]->Evaluate(at), references[c],
                                    options.mFitTangents, options.mTangentFitStep,
                                    options.mTangentFitTolerance);
        work.emplace_back(at, b);
        work.emplace_back(a, at);
    }
}
} // namespace

// One merge of a layer chain: the clones it samples into, its value buffers and the layers
// below and above the target. A friend of the node, so that the steps can be told apart.
class ZFCurveNodeLayerMerge
{
public:
    ZFCurveNodeLayerMerge(ZFCurveNode* node, const ZDynamicArrayTemplate<int>* layers, int targetId,
                          ZFCurveNode* reference, bool applyTimeWarp)
        : mNode(node), mLayers(layers), mTargetId(targetId), mReference(reference), mApplyTimeWarp(applyTimeWarp)
    {
    }

    // The sampled clone; with refinement a second one with the same keys, and the merged value
    // sampled finely as the reference of the fit and of the refinement. False when memory fails.
    bool Prepare(bool refine);
    // Constant curves change only at their keys: samples there and keeps the steps.
    void SampleConstantKeys(ZTime start, ZTime stop);
    // Samples on the period grid from the start; with options, key times in between too.
    void SampleGrid(ZTime start, ZTime stop, ZTime period, bool withKeyTimes);
    // Samples the reference and fits or refines the second clone against it.
    void Refine(const ZFCurveNodeRefineOptions& options, ZTime start, ZTime stop);
    // Layers that were merged lose their part, or are removed.
    void ClearMergedLayers(int flags, ZTime start, ZTime stop);
    // Hands the merged curves to the result, or into the target layer.
    void HandOn(ZFCurveNode* chosen, ZFCurveNode* result, int flags, ZTime start, ZTime stop);

    int GetSampleCount() const { return mSamples; }
    ZFCurveNode* GetSampled() const { return mClone.get(); }
    ZFCurveNode* GetRefined() const { return mRefined.get(); }

private:
    // Where composed values go: a clone and the last rotation appended to it.
    struct Target
    {
        ZFCurveNode* node;
        double previous[3];
        bool any;
    };

    ZFCurveNode* MakeClone() const;
    void ComposeInto(Target& target, ZTime t);
    void SampleAt(ZTime t);
    void MakeLastKeysConstant(int mode);
    bool Listed(int id) const { return ListHas(mLayers, id); }

    ZFCurveNode* mNode;
    const ZDynamicArrayTemplate<int>* mLayers;
    int mTargetId;
    ZFCurveNode* mReference;
    bool mApplyTimeWarp;
    // Curve nodes end through their own delete: they may sit in a block of a channel tree.
    std::unique_ptr<ZFCurveNode> mClone, mRefined, mExact;
    ZHookUniquePtr<ZFCurveNodeValues> mValues, mTotal;
    ZDynamicArrayTemplate<int> mBelow, mAbove;
    ZDynamicArrayTemplate<ZFCurve*> mSampled;
    int mChannels = 0;
    bool mRotation = false;
    int mSamples = 0;
    Target mSampledTarget = {nullptr, {0.0, 0.0, 0.0}, false};
    Target mExactTarget = {nullptr, {0.0, 0.0, 0.0}, false};
};

ZFCurveNode* ZFCurveNodeLayerMerge::MakeClone() const
{
    ZFCurveNode* c = mNode->Clone(false, false, true, -1);
    if (!c) return nullptr;
    c->SetMultiLayer(false);
    c->CreateMissingCurves();
    return c;
}

bool ZFCurveNodeLayerMerge::Prepare(bool refine)
{
    mClone.reset(MakeClone());
    if (refine)
    {
        mRefined.reset(MakeClone());
        mExact.reset(MakeClone());
    }
    if (!mClone || (refine && (!mRefined || !mExact))) return false;
    mChannels = mClone->GetChannelCount();
    const int referenceRoom = mReference ? ZFCurveNodeValueCapacity(mReference) : 0;
    const int nodeRoom = ZFCurveNodeValueCapacity(mNode);
    mValues = ZMakeHookUnique<ZFCurveNodeValues>(nodeRoom > mChannels + 4 ? nodeRoom : mChannels + 4);
    mTotal = ZMakeHookUnique<ZFCurveNodeValues>(referenceRoom > mChannels + 4 ? referenceRoom : mChannels + 4);
    if (!mValues || !mTotal || !mValues->IsValid() || !mTotal->IsValid()) return false;

    // Layers below and above the target, for a merge against a reference.
    for (ZFCurveNode* m = mNode; m; m = m->mNextLayer)
    {
        if (mLayers && !Listed(m->mLayerId)) continue;
        if (m->mLayerId < mTargetId)
            mBelow.Add(m->mLayerId);
        else if (m->mLayerId > mTargetId)
            mAbove.Add(m->mLayerId);
    }
    mRotation = mNode->mLayerType == KFCL_EULER_XYZ && !mNode->mFCurve && mNode->GetCount() == 3;
    mSampledTarget.node = mClone.get();
    mExactTarget.node = mExact.get();
    mClone->CollectCurves(mSampled);
    return true;
}

// Composes the stack at t and appends it to the target's curves.
void ZFCurveNodeLayerMerge::ComposeInto(Target& target, ZTime t)
{
    ZFCurveNodeValues& values = *mValues;
    ZFCurveNodeValues& total = *mTotal;
    const ZTime at = mApplyTimeWarp && mNode->mTimeWarp ? mNode->MapTime(t) : t;
    int count = 0;
    if (!mReference)
        count = EvaluateLayerStack(mNode, values.Data(), at, nullptr, 0);
    else
    {
        for (int i = 0; i < total.GetCount(); ++i)
            total[i] = 0.0;
        mReference->EvaluateLayered(total.Data(), at, nullptr, false);
        count = LayerValueFromStack(mNode, values.Data(), total.Data(), at, mBelow.Data(), mBelow.GetCount(),
                                    mAbove.Data(), mAbove.GetCount(), target.any ? target.previous : nullptr);
    }
    for (int i = count; i < mChannels; ++i)
        values[i] = 0.0;
    if (mRotation && !mReference) target.node->UnrollToPreviousKey(values.Data(), values.Data(), t);
    target.node->AppendKeyValuesImpl(t, values.Data());
    if (mRotation) std::memcpy(target.previous, values.Data(), sizeof(target.previous));
    target.any = true;
}

void ZFCurveNodeLayerMerge::SampleAt(ZTime t)
{
    ComposeInto(mSampledTarget, t);
    if (mRefined) mRefined->AppendKeyValuesImpl(t, mValues->Data());
    ++mSamples;
}

void ZFCurveNodeLayerMerge::MakeLastKeysConstant(int mode)
{
    for (int i = 0; i < mSampled.GetCount(); ++i)
    {
        const int last = mSampled[i]->KeyGetCount() - 1;
        if (last < 0) continue;
        mSampled[i]->KeySetInterpolation(last, KFCURVE_INTERPOLATION_CONSTANT);
        mSampled[i]->KeySetConstantMode(last, mode);
    }
}

void ZFCurveNodeLayerMerge::SampleConstantKeys(ZTime start, ZTime stop)
{
    ZDynamicArrayTemplate<ZFCurve*> sources;
    mNode->CollectMaskedCurves(sources, nullptr, true);
    const ZTime nudge(ZTime::kTicksPerSecond / 120);
    for (ZTime t = start;;)
    {
        bool all = true, anyNext = false, anyPlain = false;
        for (int i = 0; i < sources.GetCount(); ++i)
        {
            const int k = ZFCurveNodeKeyAt(sources[i], t);
            if (k < 0)
            {
                all = false;
                continue;
            }
            if (sources[i]->KeyGetInterpolation(k) != KFCURVE_INTERPOLATION_CONSTANT) continue;
            if (sources[i]->KeyGetConstantMode(k) == KFCURVE_CONSTANT_NEXT)
                anyNext = true;
            else
                anyPlain = true;
        }
        const ZTime next = mNode->GetNextKeyTime(t, nullptr, true);
        SampleAt(t);
        if (all && anyNext && !anyPlain)
            MakeLastKeysConstant(KFCURVE_CONSTANT_NEXT);
        else
        {
            MakeLastKeysConstant(KFCURVE_CONSTANT_STANDARD);
            const ZTime after = t + nudge;
            if (!(anyPlain && !anyNext) && after <= stop && (next <= t || after < next))
            {
                SampleAt(after);
                MakeLastKeysConstant(KFCURVE_CONSTANT_STANDARD);
            }
        }
        if (next <= t || next > stop) break;
        t = next;
    }
}

void ZFCurveNodeLayerMerge::SampleGrid(ZTime start, ZTime stop, ZTime period, bool withKeyTimes)
{
    ZTime grid = start;
    for (ZTime t = start;;)
    {
        SampleAt(t);
        while (grid <= t)
        {
            if (stop.Get() - grid.Get() < period.Get())
            {
                grid = ZTime(KTIME_INFINITE);
                break;
            }
            grid += period;
        }
        ZTime next = grid;
        if (withKeyTimes)
        {
            const ZTime key = mNode->GetNextKeyTime(t, nullptr, true);
            if (key > t && key < next) next = key;
        }
        if (next > stop) break;
        t = next;
    }
}

void ZFCurveNodeLayerMerge::Refine(const ZFCurveNodeRefineOptions& options, ZTime start, ZTime stop)
{
    // The reference: the merged value at every fit step (a bounded number of samples), one
    // step beyond each end so that the end keys have both neighbours.
    int64_t step = options.mTangentFitStep.Get() > 0 ? options.mTangentFitStep.Get() : kRefineFinestTicks;
    const int64_t first = start.Get() > KTIME_MINUS_INFINITE + step ? start.Get() - step : start.Get();
    const int64_t last = stop.Get() < KTIME_INFINITE - step ? stop.Get() + step : stop.Get();
    // Unsigned: the distance between two 64-bit times may not fit a signed word.
    const uint64_t span = static_cast<uint64_t>(last) - static_cast<uint64_t>(first);
    if (span / static_cast<uint64_t>(step) > static_cast<uint64_t>(kMaxReferenceSamples))
        step = static_cast<int64_t>(span / kMaxReferenceSamples + 1);
    for (int64_t t = first;;)
    {
        ComposeInto(mExactTarget, ZTime(t));
        if (t >= last) break;
        const uint64_t left = static_cast<uint64_t>(last) - static_cast<uint64_t>(t);
        t = left > static_cast<uint64_t>(step) ? t + step : last;
    }
    if (options.mFitTangents)
        FitNodeTangentsToNode(mRefined.get(), mExact.get(), options.mTangentFitStep, options.mTangentFitTolerance);
    if (options.mRefineSegments)
    {
        ZDynamicArrayTemplate<ZFCurve*> curves, references;
        mRefined->CollectCurves(curves);
        mExact->CollectCurves(references);
        const int count = curves.GetCount() < references.GetCount() ? curves.GetCount() : references.GetCount();
        if (options.mRefineAllChannels)
            RefineSegments(curves.Data(), references.Data(), count, options);
        else
            for (int i = 0; i < count; ++i)
                RefineSegments(curves.Data() + i, references.Data() + i, 1, options);
    }
}

void ZFCurveNodeLayerMerge::ClearMergedLayers(int flags, ZTime start, ZTime stop)
{
    if (flags & KFCURVENODE_MERGE_NEUTRALISE_LAYERS)
    {
        for (ZFCurveNode* m = mNode; m; m = m->mNextLayer)
        {
            const bool listed =
                mLayers ? Listed(m->mLayerId)
                        : !((flags & (KFCURVENODE_MERGE_INTO_TARGET_SPAN | KFCURVENODE_MERGE_REPLACE_TARGET)) &&
                            m->mLayerId == mTargetId);
            if (!listed || ((flags & KFCURVENODE_MERGE_INTO_TARGET_SPAN) && m->mLayerId == mTargetId)) continue;
            ZFCurveNodeValues identity(ZFCurveNodeValueCapacity(m));
            if (!identity.IsValid()) continue;
            m->FillIdentity(identity.Data());
            ZDynamicArrayTemplate<ZFCurve*> curves;
            m->CollectCurves(curves);
            for (int i = 0; i < curves.GetCount(); ++i)
                NeutraliseCurve(curves[i], identity[i], start, stop);
        }
    }
    else if (flags & KFCURVENODE_MERGE_REMOVE_LAYERS)
    {
        for (ZFCurveNode* m = mNode->mNextLayer; m;)
        {
            ZFCurveNode* next = m->mNextLayer;
            const bool listed = !mLayers || Listed(m->mLayerId);
            const bool keep = (flags & KFCURVENODE_MERGE_INTO_TARGET_SPAN) && m->mLayerId == mTargetId;
            if (listed && !keep) mNode->RemoveLayer(m->mLayerId, true);
            m = next;
        }
        const bool baseListed = !mLayers || Listed(mNode->mLayerId);
        const bool baseKept = (flags & KFCURVENODE_MERGE_INTO_TARGET_SPAN) && mNode->mLayerId == mTargetId;
        if (baseListed && !baseKept && mNode->mLayerId == 0)
        {
            ZDynamicArrayTemplate<ZFCurve*> curves;
            mNode->CollectCurves(curves);
            for (int i = 0; i < curves.GetCount(); ++i)
                curves[i]->KeyClear();
        }
    }
}

void ZFCurveNodeLayerMerge::HandOn(ZFCurveNode* chosen, ZFCurveNode* result, int flags, ZTime start, ZTime stop)
{
    ZDynamicArrayTemplate<ZFCurveNode*> cloneNodes;
    chosen->CollectCurveNodes(cloneNodes);
    ZDynamicArrayTemplate<ZFCurve*> merged;
    for (int i = 0; i < cloneNodes.GetCount(); ++i)
    {
        merged.Add(cloneNodes[i]->mFCurve);
        cloneNodes[i]->mFCurve = nullptr;
    }
    ZFCurveNode::StructureChanged();
    ClearMergedLayers(flags, start, stop);

    int used = 0;
    bool heldByClone = false;
    if (result)
    {
        ZDynamicArrayTemplate<ZFCurveNode*> targets;
        result->CollectCurveNodes(targets);
        for (; used < targets.GetCount() && used < merged.GetCount(); ++used)
            targets[used]->ReplaceFCurve(merged[used]);
    }
    else if (flags & KFCURVENODE_MERGE_INTO_TARGET_SPAN)
    {
        ZFCurveNode* target = mNode->FindOrCreateLayer(mTargetId, true);
        if (target)
        {
            for (int i = 0; i < cloneNodes.GetCount(); ++i)
                cloneNodes[i]->mFCurve = merged[i];
            ZFCurveNode::StructureChanged();
            heldByClone = true;
            target->ReplaceSpan(chosen, start, stop);
        }
    }
    else if (flags & KFCURVENODE_MERGE_REPLACE_TARGET)
    {
        ZFCurveNode* target = mNode->FindLayer(mTargetId);
        if (target)
        {
            ZDynamicArrayTemplate<ZFCurveNode*> targets;
            target->CollectCurveNodes(targets);
            for (; used < targets.GetCount() && used < merged.GetCount(); ++used)
            {
                merged[used]->SetColor(targets[used]->mFCurve->GetColor());
                merged[used]->SetTag(targets[used]->mFCurve->GetTag());
                targets[used]->ReplaceFCurve(merged[used]);
            }
        }
    }
    if (!heldByClone)
        for (int i = used; i < merged.GetCount(); ++i)
            ZFCurve::Destroy(merged[i]);
}

bool ZFCurveNode::MergeLayers(ZFCurveNode* node, const ZDynamicArrayTemplate<int>* layers, int targetId,
                              int flags, ZTime start, ZTime stop, ZTime period, ZFCurveNode* result,
                              ZFCurveNode* reference, bool applyTimeWarp,
                              const ZFCurveNodeRefineOptions* options)
{
    // A period that does not advance would sample for ever.
    if (!node || period.Get() <= 0) return false;
    if (start.Get() == KTIME_MINUS_INFINITE || stop.Get() == KTIME_INFINITE)
    {
        ZTime first, last;
        if (!node->GetKeyInterval(first, last)) return false;
        if (start.Get() == KTIME_MINUS_INFINITE) start = first;
        if (stop.Get() == KTIME_INFINITE) stop = last;
    }
    if (stop < start) return false;

    const bool withOptions = options && options->mEnabled;
    const bool constantKeys =
        withOptions && !layers && AllKeysHaveInterpolation(node, KFCURVE_INTERPOLATION_CONSTANT, true);
    const bool refine = withOptions && !constantKeys && (options->mFitTangents || options->mRefineSegments);

    ZFCurveNodeLayerMerge merge(node, layers, targetId, reference, applyTimeWarp);
    if (!merge.Prepare(refine)) return false;
    if (constantKeys)
        merge.SampleConstantKeys(start, stop);
    else
        merge.SampleGrid(start, stop, period, withOptions);
    if (refine && merge.GetSampleCount() > 0) merge.Refine(*options, start, stop);
    // The curves handed on: the refined ones unless the sampled ones were asked for.
    ZFCurveNode* chosen = refine && !options->mUseSampledCurves ? merge.GetRefined() : merge.GetSampled();
    merge.HandOn(chosen, result, flags, start, stop);
    node->ResetChainCaches();
    return merge.GetSampleCount() > 0;
}

} // namespace vyxplugins_200602_ZFCurve
