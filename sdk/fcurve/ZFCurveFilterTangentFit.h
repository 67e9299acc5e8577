#pragma once
// Fitting key tangents to a reference curve, and the rotation filter the process-wide setting
// selects.
#include "sdk/fcurve/ZFCurve.h"
#include "sdk/fcurve/ZFCurveNode.h"

namespace vyxplugins_200602_ZFCurve
{

// Gives key index of curve the slopes of the reference around its time (one step each way)
// when they differ from its own by more than the tolerance. Nothing without both curves or
// with a step that is not positive.
void FitKeyTangentsToCurve(ZFCurve* curve, int index, const ZFCurve* reference, ZTime step, double tolerance);
// Every key of every curve of a tree, against the curve at the same place in the reference.
void FitNodeTangentsToNode(ZFCurveNode* node, const ZFCurveNode* reference, ZTime step, double tolerance);
// Inserts a shape-keeping key with the value and, with fit, fits it to the reference.
void InsertKeyAndFitTangents(ZFCurve* curve, ZTime time, double value, const ZFCurve* reference, bool fit,
                             ZTime step, double tolerance);
// Runs the gimbal filter (setting 1) or the unroll filter (setting 2) over the tree.
void ApplyRotationFilter(ZFCurveNode* node, ZTime start, ZTime stop);

} // namespace vyxplugins_200602_ZFCurve
