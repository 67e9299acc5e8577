/*
 * Defines and registers the class records listed in VYX_FCURVE_CLASSES.
 */
#include "sdk/fcurve/ZFCurveClasses.h"

namespace vyxplugins_200602_ZBaselib
{
VYX_FCURVE_CLASSES(VYX_DEFINE_CLASS_RECORD)
VYX_REGISTER_START_UP_CLASSES(VYX_FCURVE_CLASSES, FCurve)
} // namespace vyxplugins_200602_ZBaselib
