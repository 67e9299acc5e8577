/*
 * Adjusts key slopes so that a curve follows a reference curve near its keys, and runs the
 * rotation filter chosen by a global setting. The tree walk and the key insertion both hand single
 * keys to the same fitting function, which estimates slopes from the reference one step to either
 * side. Bad arguments make these functions return quietly, as none of them reports a result.
 */
#include "sdk/fcurve/ZFCurveFilterTangentFit.h"

#include "sdk/base/ZHookMemory.h"
#include "sdk/fcurve/ZFCurveFilterUnroll.h"
#include "sdk/fcurve/ZFCurveTangent.h"

#include <cmath>
#include <utility>

namespace vyxplugins_200602_ZFCurve
{

void FitKeyTangentsToCurve(ZFCurve* curve, int index, const ZFCurve* reference, ZTime step, double tolerance)
{
    if (!curve || !reference || step.Get() <= 0) return;
    const int n = curve->KeyGetCount();
    if (index < 0 || index >= n) return;
    const ZTime t = curve->KeyGetTime(index);
    const double v = curve->KeyGetValue(index);
    const double seconds = step.GetSeconds();
    const bool hasLeft = index > 0;
    const bool hasRight = index < n - 1;
    double left = 0.0;
    double right = 0.0;
    // The difference starts from the key's own value, not the reference's value at that time. With
    // a key value of 5, a reference of 7 one step later and a step of 0.5 seconds, the right slope
    // is 4 per second. The first key has no left side and the last no right side.
    if (hasLeft) left = (v - reference->Evaluate(t - step)) / seconds;
    if (hasRight) right = (reference->Evaluate(t + step) - v) / seconds;
    const bool leftOff = hasLeft && std::fabs(left - curve->KeyGetLeftDerivative(index)) > tolerance;
    const bool rightOff = hasRight && std::fabs(right - curve->KeyGetRightDerivative(index)) > tolerance;
    if (!leftOff && !rightOff) return;
    // One side beyond the tolerance is enough to rewrite both. Break mode lets the two slopes
    // differ.
    curve->KeySetTangentMode(index, KFCURVE_TANGEANT_BREAK);
    if (hasLeft) curve->KeySetLeftDerivative(index, static_cast<float>(left));
    if (hasRight) curve->KeySetRightDerivative(index, static_cast<float>(right));
}

void FitNodeTangentsToNode(ZFCurveNode* node, const ZFCurveNode* reference, ZTime step, double tolerance)
{
    if (!node || !reference || step.Get() <= 0) return;
    // Walked with an explicit stack: trees read from files may be deep.
    vyxplugins_200602_ZBaselib::ZHookVector<std::pair<ZFCurveNode*, const ZFCurveNode*>> work;
    work.emplace_back(node, reference);
    while (!work.empty())
    {
        auto [n, r] = work.back();
        work.pop_back();
        // Trees are paired by child position, so a differing child count drops this pair and
        // everything below it, while pairs already on the stack are still handled.
        if (n->GetCount() != r->GetCount()) continue;
        if (ZFCurve* curve = n->GetFCurve())
        {
            if (const ZFCurve* ref = r->GetFCurve())
            {
                curve->KeyModifyBegin();
                for (int i = 0; i < curve->KeyGetCount(); ++i)
                    FitKeyTangentsToCurve(curve, i, ref, step, tolerance);
                curve->KeyModifyEnd();
            }
            // A node with a curve ends the descent, even if the reference has no curve there.
            continue;
        }
        // Pushed in reverse so that children are popped in their own order.
        for (int i = n->GetCount() - 1; i >= 0; --i)
            work.emplace_back(n->Get(i), r->Get(i));
    }
}

void InsertKeyAndFitTangents(ZFCurve* curve, ZTime time, double value, const ZFCurve* reference, bool fit,
                             ZTime step, double tolerance)
{
    if (!curve) return;
    int index = curve->KeyInsertKeepShape(time);
    // Goes on only if the returned key sits exactly at the requested time, so a neighbouring key
    // never receives the value.
    if (index < 0 || index >= curve->KeyGetCount() || curve->KeyGetTime(index) != time) return;
    // Set before fitting, because the fit computes its slopes from the key's value.
    curve->KeySetValue(index, static_cast<float>(value));
    if (fit) FitKeyTangentsToCurve(curve, index, reference, step, tolerance);
}

void ApplyRotationFilter(ZFCurveNode* node, ZTime start, ZTime stop)
{
    if (!node) return;
    // Settings other than 1 and 2 leave the tree unchanged.
    switch (GetRotationFilter())
    {
    case 1:
    {
        ZFCurveFilterGimbleKiller filter;
        filter.SetStartTime(start);
        filter.SetStopTime(stop);
        filter.Apply(*node, true);
        break;
    }
    case 2:
    {
        ZFCurveFilterUnroll filter;
        filter.SetStartTime(start);
        filter.SetStopTime(stop);
        filter.Apply(*node, true);
        break;
    }
    default:
        break;
    }
}

} // namespace vyxplugins_200602_ZFCurve
