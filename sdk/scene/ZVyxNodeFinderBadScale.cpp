/*
 * Looks for nodes whose scaling is scaled on a skeleton, negative or non-uniform, and files them
 * in separate lists for the default and the current take. CheckNode handles one node: CheckTake
 * looks up the three scaling curves, CheckScaleCurves tests their resting values and then samples
 * them over time, CheckScaleValues judges one set of values, and CheckTakeCurves files the node.
 * FindEachKind sets mEachKind for the length of its walk, which sends CheckNode to CheckEachKind
 * instead. The check switches are changed while a node is being examined and put back afterwards,
 * so one finder must not run two walks at once.
 */
#include "sdk/scene/ZVyxNodeFinderBadScale.h"

#include "sdk/fcurve/ZFCurve.h"
#include "sdk/fcurve/ZFCurveNode.h"
#include "sdk/scene/ZVyxArrays.h"
#include "sdk/scene/ZVyxNode.h"
#include "sdk/scene/ZVyxTakeNode.h"

#include <algorithm>

namespace vyxplugins_200602
{
using vyxplugins_200602_ZBaselib::ZTime;
using vyxplugins_200602_ZFCurve::ZFCurve;
using vyxplugins_200602_ZFCurve::ZFCurveNode;

ZVyxNodeFinderBadScale::ZVyxNodeFinderBadScale()
{
    mStep.SetSeconds(1.0 / 24.0);
}

// Empties the results only: the check switches, the tolerance and the sampling step keep their
// settings.
void ZVyxNodeFinderBadScale::Reset()
{
    for (auto* list : {&mDefaultSkeleton, &mCurrentSkeleton, &mDefaultNegative, &mCurrentNegative, &mDefaultNonUniform,
                       &mCurrentNonUniform})
        list->Clear();
    ClearFoundNodes();
}

bool ZVyxNodeFinderBadScale::CheckNode(ZVyxNode* node)
{
    if (!node) return false;
    if (mEachKind)
    {
        // The answer is false even on a hit, so that this walk leaves the found nodes alone; hits
        // go to the lists behind mEachKind.
        CheckEachKind(node);
        return false;
    }
    // The skeleton test makes sense only for a node with a skeleton, so the switch is narrowed for
    // this node. A return added before it is put back would leave the test off for the nodes that
    // follow.
    const bool saved = mCheckSkeleton;
    if (mCheckSkeleton) mCheckSkeleton = node->GetSkeleton() != nullptr;
    ZVyxTakeNode* defaultTake = node->GetDefaultTakeNode();
    ZVyxTakeNode* currentTake = node->GetCurrentTakeNode();
    bool found = CheckTake(node, defaultTake ? defaultTake->GetCurveNode() : nullptr, mDefaultSkeleton,
                           mDefaultNegative, mDefaultNonUniform);
    // When both takes are the same object it is tested once, and only the default lists can gain
    // the node.
    if (currentTake && currentTake != defaultTake)
    {
        // Evaluated into its own variable before the two results are joined; a short-circuit on
        // found would leave the current lists unfilled after a hit in the default take.
        const bool current = CheckTake(node, currentTake->GetCurveNode(), mCurrentSkeleton, mCurrentNegative,
                                       mCurrentNonUniform);
        found = found || current;
    }
    mCheckSkeleton = saved;
    return found;
}

void ZVyxNodeFinderBadScale::GetScaleCurves(ZFCurveNode* tree, ZFCurve* curves[3])
{
    curves[0] = curves[1] = curves[2] = nullptr;
    ZFCurveNode* scaling = tree ? tree->FindByPath("S") : nullptr;
    if (!scaling) return;
    const char* const names[3] = {"X", "Y", "Z"};
    for (int i = 0; i < 3; ++i)
        if (ZFCurveNode* channel = scaling->Get(scaling->FindIndex(names[i]))) curves[i] = channel->GetFCurve();
}

// The first failing test of the first failing value decides. With all checks on, {1, -1, 1} gives
// eScaleSkeleton, because -1 differs from 1 before its sign is looked at; with the skeleton check
// off it gives eScaleNegative. {2, 2, 2} then passes, and {1, 1, 2} gives eScaleNonUniform, since
// components are compared with the first one.
int ZVyxNodeFinderBadScale::CheckScaleValues(const double* values, int count) const
{
    if (count <= 0) return eScaleFine;
    const double first = values[0];
    for (int i = 0; i < count; ++i)
    {
        const double v = values[i];
        if (mCheckSkeleton && (v < 1.0 - mTolerance || v > 1.0 + mTolerance)) return eScaleSkeleton;
        if (mCheckNegative && v < 0.0) return eScaleNegative;
        if (mCheckNonUniform && (v < first - mTolerance || v > first + mTolerance)) return eScaleNonUniform;
    }
    return eScaleFine;
}

int ZVyxNodeFinderBadScale::CheckScaleCurves(ZFCurve* const curves[3]) const
{
    double values[3];
    // Missing channels are left out, not counted as 1, and the values are packed to the front.
    // With only a Y curve the count is 1 and the non-uniform test compares Y with itself; with no
    // curves the count is 0 and the result is eScaleFine.
    int count = 0;
    for (int i = 0; i < 3; ++i)
        if (curves[i]) values[count++] = curves[i]->GetValue();
    if (const int code = CheckScaleValues(values, count)) return code;

    // An inverted range to begin with: if no curve has keys, start stays above end and the
    // sampling loop does not run.
    int64_t start = ZTime::kInfinite;
    int64_t end = -ZTime::kInfinite;
    for (int i = 0; i < 3; ++i)
    {
        const int keys = curves[i] ? curves[i]->KeyGetCount() : 0;
        if (keys == 0) continue;
        start = std::min(start, curves[i]->KeyGetTime(0).Get());
        end = std::max(end, curves[i]->KeyGetTime(keys - 1).Get());
    }
    bool scaled = false;
    bool nonUniform = false;
    const int64_t step = mStep.Get();
    int64_t samples = 0;
    // With start 0, end 25 and a step of 10 the samples fall at 0, 10 and 20; at 20 the next step
    // would pass the end, so the loop stops.
    for (int64_t t = start; t <= end && samples < kMaxSamples; ++samples)
    {
        count = 0;
        for (int i = 0; i < 3; ++i)
            if (curves[i]) values[count++] = curves[i]->Evaluate(ZTime(t));
        // A negative sample settles the result at once. The other two are only remembered, because
        // a later sample may still be negative; at the end non-uniform takes precedence over
        // skeleton.
        switch (CheckScaleValues(values, count))
        {
        case eScaleNegative: return eScaleNegative;
        case eScaleSkeleton: scaled = true; break;
        case eScaleNonUniform: nonUniform = true; break;
        default: break;
        }
        if (t > end - step) break; // the next step would pass the end (or overflow)
        t += step;
    }
    return nonUniform ? eScaleNonUniform : scaled ? eScaleSkeleton : eScaleFine;
}

bool ZVyxNodeFinderBadScale::CheckTake(ZVyxNode* node, ZFCurveNode* tree, ZDynamicArrayTemplate<ZVyxNode*>& skeleton,
                                       ZDynamicArrayTemplate<ZVyxNode*>& negative,
                                       ZDynamicArrayTemplate<ZVyxNode*>& nonUniform)
{
    ZFCurve* curves[3];
    GetScaleCurves(tree, curves);
    return CheckTakeCurves(node, curves, skeleton, negative, nonUniform);
}

bool ZVyxNodeFinderBadScale::CheckTakeCurves(ZVyxNode* node, ZFCurve* const curves[3],
                                             ZDynamicArrayTemplate<ZVyxNode*>& skeleton,
                                             ZDynamicArrayTemplate<ZVyxNode*>& negative,
                                             ZDynamicArrayTemplate<ZVyxNode*>& nonUniform)
{
    const int code = CheckScaleCurves(curves);
    switch (code)
    {
    case eScaleSkeleton:
    case eScaleNonUniform:
        // Scaling that no child inherits does no harm.
        if (node->GetChildCount(false) == 0) return false;
        (code == eScaleSkeleton ? skeleton : nonUniform).Add(node);
        return true;
    // Unlike the two kinds above, negative scaling is filed for a node without children too.
    case eScaleNegative: negative.Add(node); return true;
    default: return false;
    }
}

void ZVyxNodeFinderBadScale::FindEachKind(ZVyxNode* node, ZDynamicArrayTemplate<ZVyxNode*> (&found)[3])
{
    // CheckNode chooses its mode by this pointer, so it must be null again once the walk is over.
    mEachKind = found;
    Apply(node);
    mEachKind = nullptr;
}

void ZVyxNodeFinderBadScale::CheckEachKind(ZVyxNode* node)
{
    ZVyxTakeNode* defaultTake = node->GetDefaultTakeNode();
    ZVyxTakeNode* currentTake = node->GetCurrentTakeNode();
    const bool current = currentTake && currentTake != defaultTake;
    ZFCurve* defaultCurves[3];
    ZFCurve* currentCurves[3];
    GetScaleCurves(defaultTake ? defaultTake->GetCurveNode() : nullptr, defaultCurves);
    // currentCurves stays uninitialised unless current is true, so its later use has to remain
    // behind the same flag.
    if (current) GetScaleCurves(currentTake->GetCurveNode(), currentCurves);
    // A copy of the switches, because the loop overwrites the members. The index is also the one
    // into mEachKind: 0 skeleton, 1 negative, 2 non-uniform.
    const bool checks[3] = {mCheckSkeleton, mCheckNegative, mCheckNonUniform};
    for (int kind = 0; kind < 3; ++kind)
    {
        if (!checks[kind]) continue;
        // One check at a time: with several on, the first failing test of a value would hide
        // the others.
        mCheckSkeleton = kind == 0 && node->GetSkeleton() != nullptr;
        mCheckNegative = kind == 1;
        mCheckNonUniform = kind == 2;
        bool hit = CheckTakeCurves(node, defaultCurves, mDefaultSkeleton, mDefaultNegative, mDefaultNonUniform);
        if (current && CheckTakeCurves(node, currentCurves, mCurrentSkeleton, mCurrentNegative, mCurrentNonUniform))
            hit = true;
        // Added once per kind, even when both takes hit.
        if (hit) AppendGrowing(mEachKind[kind], node);
    }
    mCheckSkeleton = checks[0];
    mCheckNegative = checks[1];
    mCheckNonUniform = checks[2];
}
} // namespace vyxplugins_200602
