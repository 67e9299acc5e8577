#include "sdk/scene/ZVyxAttributeChannels.h"

#include "sdk/scene/ZVyxNode.h"

namespace vyxplugins_200602
{
ZVyxTakeNode* GetDefaultTakeOf(const ZVyxNodeAttribute* attribute)
{
    ZVyxNode* node = attribute ? attribute->GetNode() : nullptr;
    return node ? node->GetDefaultTakeNode() : nullptr;
}

double GetAttributeDefault(const ZVyxNodeAttribute* attribute, ZProperty* property, ZVyxTakeCurveAccessor accessor)
{
    ZVyxTakeNode* take = GetDefaultTakeOf(attribute);
    ZFCurve* curve = take ? (take->*accessor)() : nullptr;
    if (curve) return curve->GetValue();
    return property ? property->GetValueAsDouble() : 0.0;
}

void SetAttributeDefault(ZVyxNodeAttribute* attribute, ZProperty* property, ZVyxTakeCurveAccessor accessor,
                         double value)
{
    if (property) property->SetValueAsDouble(value);
    // The property keeps the double; the curve its float, without a link writing it back.
    ZVyxTakeNode* take = GetDefaultTakeOf(attribute);
    if (take) ZVyxTakeNodeContainer::SetDefaultWithoutEcho((take->*accessor)(), value);
}

void SetColorProperty(ZProperty* property, double red, double green, double blue)
{
    double values[ZProperty::kValueBufferSize / sizeof(double)] = {};
    if (!property || !property->GetValueAsDoubles(values)) return;
    values[0] = red;
    values[1] = green;
    values[2] = blue;
    property->SetValueAsDoubles(values);
}

void RemoveTakeChannels(ZVyxTakeNode* takeNode, const char* const* names, int count)
{
    ZFCurveNode* root = takeNode ? takeNode->GetCurveNode() : nullptr;
    for (int i = 0; root && i < count; ++i)
    {
        const int index = root->FindIndex(names[i]);
        if (index >= 0) root->Delete(index);
    }
}
} // namespace vyxplugins_200602
