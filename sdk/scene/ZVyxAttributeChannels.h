#pragma once
// What the camera and the light share about their animatable values: a value lives in a property
// and, while the attribute is attached, in a curve of its node's default take too.
#include "sdk/scene/ZVyxNodeAttribute.h"
#include "sdk/scene/ZVyxTakeNodeContainer.h"

namespace vyxplugins_200602
{
using ZVyxTakeCurveAccessor = ZFCurve* (ZVyxTakeNode::*)();

// The default take of the attribute's node; null while detached.
ZVyxTakeNode* GetDefaultTakeOf(const ZVyxNodeAttribute* attribute);
// The curve's default while attached, else the property's value (0 without a property). While
// the curve holds the float of the property's value, the property's double is returned.
double GetAttributeDefault(const ZVyxNodeAttribute* attribute, ZProperty* property, ZVyxTakeCurveAccessor accessor);
// The curve's default, or the property's double when the curve holds its float.
double ExactDefault(float curveValue, double propertyValue);
// Sets the property, then, while attached, the curve's default (as a float, not written back).
void SetAttributeDefault(ZVyxNodeAttribute* attribute, ZProperty* property, ZVyxTakeCurveAccessor accessor,
                         double value);
// Sets red, green and blue of a colour property; alpha is not touched.
void SetColorProperty(ZProperty* property, double red, double green, double blue);
// The container that links a take's channels to the attribute's properties: the node, for its
// take named "Default" in any letter case; null for other takes.
ZVyxTakeNodeContainer* GetChannelLinker(const ZVyxNodeAttribute* attribute, const ZVyxTakeNode* takeNode);
// Finds or creates the named channel with a curve under the parent; with a linker, the curve
// drives that component of the property. What is made goes into the block while it has room.
// The curve, or null.
ZFCurve* AddChannelCurve(ZFCurveNode* parent, const char* name, ZVyxTakeNodeContainer* linker, ZProperty* property,
                         int component, vyxplugins_200602_ZFCurve::ZFCurveBlock* block = nullptr);
// A channel without a curve of its own over "X", "Y" and "Z" curves that drive components 0 to 2.
void AddVectorChannel(ZFCurveNode* root, const char* name, ZVyxTakeNodeContainer* linker, ZProperty* property,
                      ZFCurve* (&axes)[3], vyxplugins_200602_ZFCurve::ZFCurveBlock* block = nullptr);
// Colours "X", "Y" and "Z" curves red, green and blue.
void SetAxisColors(ZFCurve* const (&axes)[3]);
// Removes and destroys the named channels of a take that are present.
void RemoveTakeChannels(ZVyxTakeNode* takeNode, const char* const* names, int count);
} // namespace vyxplugins_200602
