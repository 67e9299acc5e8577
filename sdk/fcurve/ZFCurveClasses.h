/*
 * Keeps the curve filter classes in one list macro, which applies the macro it is given to each
 * entry, and expands it here to declare their class records.
 */
#pragma once
// The curve layer's start-up classes: the filters.
// Registered by the layer's own initialiser (ZClassInfo.h).
#include "sdk/object/ZClassInfo.h"

namespace vyxplugins_200602_ZBaselib
{
// An entry names a class, its parent and a number. ZFCurveFilter stands before the entries that
// name it as parent. A class added here is also defined and registered by the source file that
// expands the same list.
#define VYX_FCURVE_CLASSES(X)                                                                                \
    X(ZFCurveFilter, ZObject, 3)                                                                             \
    X(ZFCurveFilterConstantKeyReducer, ZFCurveFilter, 4)                                                     \
    X(ZFCurveFilterGimbleKiller, ZFCurveFilter, 9)                                                           \
    X(ZFCurveFilterKeySync, ZFCurveFilter, 12)                                                               \
    X(ZFCurveFilterResample, ZFCurveFilter, 14)                                                              \
    X(ZFCurveFilterKeyReducer, ZFCurveFilter, 15)                                                            \
    X(ZFCurveFilterUnroll, ZFCurveFilter, 16)                                                                \
    X(ZFCurveFilterMatrixConverter, ZFCurveFilter, 31)                                                       \
    X(ZFCurveFilterTimeShiftAndScale, ZFCurveFilter, 53)

VYX_FCURVE_CLASSES(VYX_DECLARE_CLASS_RECORD)
} // namespace vyxplugins_200602_ZBaselib
