#pragma once
// The characters library's start-up call: installs its markers, constraints, characters,
// control-set plugs and character poses in the SDK manager's factory slots, which answer null
// until then. RegisterStandardFormats calls it; a program that uses the scene model and this
// library without the formats calls it itself before making markers or characters.
// It also declares the library's own start-up classes, which its initialiser registers
// (ZClassInfo.h); the constraints' and characters' property sets are the scene layer's, whose
// root and SDK manager list and count them by class.
#include "sdk/object/ZClassInfo.h"

namespace vyxplugins_200602_ZBaselib
{
#define VYX_CHARACTER_CLASSES(X)                                                                             \
    X(ZVyxControlSetPlugProperties, ZVyxPropertyHandler, 18)                                                 \
    X(ZVyxMarkerProperties, ZObject, 19)

VYX_CHARACTER_CLASSES(VYX_DECLARE_CLASS_RECORD)
} // namespace vyxplugins_200602_ZBaselib

namespace vyxplugins_200602
{
// Safe to call more than once.
void RegisterCharacterClasses();
} // namespace vyxplugins_200602
