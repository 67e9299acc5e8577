#pragma once
// The format layer's start-up classes: the option sets of the VYX and motion formats and the
// base of the other formats' option sets.
// Registered by the layer's own initialiser (ZClassInfo.h).
#include "sdk/object/ZClassInfo.h"

namespace vyxplugins_200602_ZBaselib
{
#define VYX_FORMAT_CLASSES(X)                                                                                \
    X(ZStreamOptionsVyx, ZStreamOptions, 23)                                                                 \
    X(ZStreamOptionsMotion, ZStreamOptions, 50)                                                              \
    X(ZStreamOptionsBase, ZStreamOptions, 51)

VYX_FORMAT_CLASSES(VYX_DECLARE_CLASS_RECORD)
} // namespace vyxplugins_200602_ZBaselib
