// Copying values between trees and layers, aligning layer chains, and cloning a range.
#include "sdk/base/ZgeEuler.h"
#include "sdk/base/ZgeMatrix.h"
#include "sdk/base/ZgeQuaternion.h"
#include "sdk/fcurve/ZFCurveNode.h"
#include "sdk/fcurve/ZFCurveNodeInternal.h"

#include <cstring>

namespace vyxplugins_200602_ZFCurve
{
using namespace vyxplugins_200602_ZBaselib;

// ---------------------------------------------------------------- copying and alignment

void ZFCurveNode::CopyNodeValues(ZFCurveNode* source, bool moveCurves)
{
    // The node's own mNextLayer chain is not aligned here; a caller that needs it follows up with
    // MatchLayers, as is done for the children below.
    if (!source || source == this) return;
    mPendingState = source->mPendingState;
    mCacheState = source->mCacheState;
    mCachedTime = source->mCachedTime;
    std::memcpy(mCachedValues, source->mCachedValues, sizeof(mCachedValues));
    if (moveCurves)
    {
        // The curve is detached from the source before this node takes it, so two nodes never hold
        // it at once. A source without a curve passes null to ReplaceFCurve.
        ZFCurve* curve = source->mFCurve;
        source->mFCurve = nullptr;
        StructureChanged();
        source->NotifyChange(KFCURVENODE_CHANGE_FCURVE);
        ReplaceFCurve(curve);
    }
    else if (source->mFCurve)
    {
        // An existing curve object is overwritten in place, so pointers to it stay valid. If the
        // source has no curve, this node keeps its own.
        if (mFCurve)
            mFCurve->CopyFrom(*source->mFCurve, true);
        else if (ZFCurve* curve = ZFCurve::Create())
        {
            curve->CopyFrom(*source->mFCurve, true);
            SetFCurve(curve);
        }
    }
    SetLayerType(source->mLayerType);
    // Children are paired by index up to the smaller count; extra children on this side keep their
    // values.
    for (int i = 0; i < GetCount() && i < source->GetCount(); ++i)
    {
        Get(i)->CopyNodeValues(source->Get(i), moveCurves);
        Get(i)->MatchLayers(source->Get(i), moveCurves);
    }
}

// Makes this chain carry the same layer ids as the source chain by a single merge pass, which
// relies on both chains being in ascending id order. With ids 0, 1, 3 here and 0, 2, 3 in the
// source, 1 is dropped, 2 is inserted before 3, and 3 is matched. Each matched or new member then
// receives its values through CopyNodeValues.
void ZFCurveNode::MatchLayers(ZFCurveNode* source, bool moveCurves)
{
    if (!source || source == this) return;
    ZFCurveNode* previous = this;
    for (ZFCurveNode* s = source->mNextLayer; s; s = s->mNextLayer)
    {
        while (previous->mNextLayer && previous->mNextLayer->mLayerId < s->mLayerId)
        {
            ZFCurveNode* surplus = previous->mNextLayer;
            previous->mNextLayer = surplus->mNextLayer;
            // The link is cleared before the release because the followers now belong to previous.
            surplus->mNextLayer = nullptr;
            StructureChanged();
            ReleaseReference(surplus);
            mLayer0Node->NotifyChange(KFCURVENODE_CHANGE_LAYERS);
        }
        if (!previous->mNextLayer || previous->mNextLayer->mLayerId != s->mLayerId)
        {
            ZFCurveNode* member = mLayer0Node->NewLayerMember(s->mLayerId);
            // On failure the chain stays linked but is aligned only up to this id.
            if (!member) return;
            member->mNextLayer = previous->mNextLayer;
            previous->mNextLayer = member;
            StructureChanged();
            mLayer0Node->NotifyChange(KFCURVENODE_CHANGE_LAYERS);
        }
        previous = previous->mNextLayer;
        previous->CopyNodeValues(s, moveCurves);
    }
    if (previous->mNextLayer)
    {
        // Whatever follows the last source id is cut off in one piece, with its inner links
        // intact.
        ZFCurveNode* surplus = previous->mNextLayer;
        previous->mNextLayer = nullptr;
        StructureChanged();
        ReleaseReference(surplus);
        mLayer0Node->NotifyChange(KFCURVENODE_CHANGE_LAYERS);
    }
}

ZFCurveNode* ZFCurveNode::CopyValuesToLayer(int layerId, ZFCurveNode* source)
{
    EnsureLayer(layerId);
    ZFCurveNode* member = FindLayer(layerId);
    if (member) member->CopyNodeValues(source, false);
    return member;
}

ZFCurveNode* ZFCurveNode::CloneRange(ZTime start, ZTime stop) const
{
    // The cloned tree receives its curves from Fill, which walks both trees in step and copies the
    // part of each curve between the two times.
    ZFCurveNode* node = Clone(false, false, false, -1);
    if (!node) return nullptr;
    struct Fill
    {
        static void Run(const ZFCurveNode* from, ZFCurveNode* to, ZTime a, ZTime b)
        {
            to->mPendingState = from->mPendingState;
            to->mCacheState = from->mCacheState;
            to->mCachedTime = from->mCachedTime;
            std::memcpy(to->mCachedValues, from->mCachedValues, sizeof(to->mCachedValues));
            if (from->mFCurve)
            {
                // The curve is assigned directly, so the clone must arrive here without one, and
                // StructureChanged has to be called explicitly.
                to->mFCurve = from->mFCurve->Copy(a, b);
                StructureChanged();
            }
            for (int i = 0; i < from->GetCount() && i < to->GetCount(); ++i)
                Run(from->Get(i), to->Get(i), a, b);
        }
    };
    Fill::Run(this, node, start, stop);
    return node;
}

ZFCurveNode* ZFCurveNode::CloneRangeWithLayers(ZTime start, ZTime stop) const
{
    ZFCurveNode* node = CloneRange(start, stop);
    if (!node) return nullptr;
    ZFCurveNode* previous = node;
    for (const ZFCurveNode* s = mNextLayer; s; s = s->mNextLayer)
    {
        ZFCurveNode* member = s->CloneRange(start, stop);
        // A failed member ends the chain early; the caller still gets the members linked so far.
        if (!member) break;
        member->LinkToSource(node);
        // The id and the first-member pointer are set through the whole subtree before the member
        // joins the chain.
        member->SetLayerIdRecursive(s->mLayerId);
        member->SetLayer0Recursive(node);
        previous->mNextLayer = member;
        StructureChanged();
        previous = member;
    }
    return node;
}

} // namespace vyxplugins_200602_ZFCurve
