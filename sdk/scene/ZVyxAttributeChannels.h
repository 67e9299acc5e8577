#pragma once
// What the camera and the light share about their animatable values: a value lives in a property
// and, while the attribute is attached, in a curve of its node's default take too.
#include "sdk/scene/ZVyxNodeAttribute.h"
#include "sdk/scene/ZVyxTakeNode.h"

namespace vyxplugins_200602
{
using ZVyxTakeCurveAccessor = ZFCurve* (ZVyxTakeNode::*)();

// The default take of the attribute's node; null while detached.
ZVyxTakeNode* GetDefaultTakeOf(const ZVyxNodeAttribute* attribute);
// The curve's default while attached, else the property's value (0 without a property).
double GetAttributeDefault(const ZVyxNodeAttribute* attribute, ZProperty* property, ZVyxTakeCurveAccessor accessor);
// Sets the property, then, while attached, the curve's default (as a float, not written back).
void SetAttributeDefault(ZVyxNodeAttribute* attribute, ZProperty* property, ZVyxTakeCurveAccessor accessor,
                         double value);
// Sets red, green and blue of a colour property; alpha is not touched.
void SetColorProperty(ZProperty* property, double red, double green, double blue);
// Removes and destroys the named channels of a take that are present.
void RemoveTakeChannels(ZVyxTakeNode* takeNode, const char* const* names, int count);
} // namespace vyxplugins_200602
