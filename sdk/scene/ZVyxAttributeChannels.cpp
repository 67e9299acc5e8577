/*
 * Reads and writes animatable values that live both in a property and in a curve of the default
 * take, and builds the channels of a take. The setter stores the double in the property and then
 * the float in the curve; the getter asks the curve first and falls back on the property. The
 * channel functions find or create named nodes under a parent, give them curves and, when a linker
 * is passed, tie each curve to one component of a property. A missing parent gives null channels
 * and null curves.
 */
#include "sdk/scene/ZVyxAttributeChannels.h"

#include "sdk/fcurve/ZFCurveBlock.h"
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
    const double stored = property ? property->GetValueAsDouble() : 0.0;
    if (!curve) return stored;
    return ExactDefault(curve->GetValue(), stored);
}

// With 0.1 in the property the curve holds about 0.1000000015; the cast of 0.1 gives that same
// float, so 0.1 itself is returned. A curve moved to 0.5 no longer matches, and its own value
// wins.
double ExactDefault(float curveValue, double propertyValue)
{
    // The curve keeps a float of the property's double: while the two agree, the double is the
    // value, so that nothing passed on through the default loses its precision.
    return static_cast<float>(propertyValue) == curveValue ? propertyValue : double(curveValue);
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
    // The whole value is read and written back with three entries changed, which is what preserves
    // a fourth component.
    double values[ZProperty::kValueBufferSize / sizeof(double)] = {};
    if (!property || !property->GetValueAsDoubles(values)) return;
    values[0] = red;
    values[1] = green;
    values[2] = blue;
    property->SetValueAsDoubles(values);
}

ZVyxTakeNodeContainer* GetChannelLinker(const ZVyxNodeAttribute* attribute, const ZVyxTakeNode* takeNode)
{
    const bool isDefault = takeNode && ZString(takeNode->GetName()).CompareNoCase("Default") == 0;
    return isDefault && attribute ? attribute->GetNode() : nullptr;
}

using vyxplugins_200602_ZFCurve::ZFCurveBlock;

namespace
{
// As parent->FindOrCreate(name, withCurve), with what is made taken from the block.
ZFCurveNode* FindOrCreateChannel(ZFCurveNode* parent, const char* name, bool withCurve, ZFCurveBlock* block)
{
    if (!parent) return nullptr;
    if (!block) return parent->FindOrCreate(name, withCurve);
    // The lookup comes first, so a second call for the same name returns the channel already there
    // and takes nothing from the block for it.
    const int index = parent->FindIndex(name);
    ZFCurveNode* child = index >= 0 ? parent->Get(index) : nullptr;
    if (!child)
    {
        child = ZFCurveNode::Create(block, name, nullptr);
        if (!child) return nullptr;
        // A child the parent refuses has no owner yet, so it is deleted here.
        if (parent->Add(child) < 0)
        {
            delete child;
            return nullptr;
        }
    }
    // A channel found without a curve gets one now; a curve already present is kept.
    if (withCurve && !child->GetFCurve())
        if (ZFCurve* curve = ZFCurve::Create(block)) child->SetFCurve(curve);
    return child;
}
} // namespace

ZFCurve* AddChannelCurve(ZFCurveNode* parent, const char* name, ZVyxTakeNodeContainer* linker, ZProperty* property,
                         int component, ZFCurveBlock* block)
{
    ZFCurveNode* channel = FindOrCreateChannel(parent, name, true, block);
    ZFCurve* curve = channel ? channel->GetFCurve() : nullptr;
    if (linker && curve) linker->AddPropertyLink(property, component, curve);
    return curve;
}

void AddVectorChannel(ZFCurveNode* root, const char* name, ZVyxTakeNodeContainer* linker, ZProperty* property,
                      ZFCurve* (&axes)[3], ZFCurveBlock* block)
{
    static const char* const kAxes[3] = {"X", "Y", "Z"};
    ZFCurveNode* channel = FindOrCreateChannel(root, name, false, block);
    for (int i = 0; i < 3; ++i) axes[i] = AddChannelCurve(channel, kAxes[i], linker, property, i, block);
}

void SetAxisColors(ZFCurve* const (&axes)[3])
{
    static const float kAxisColors[3][3] = {{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}};
    for (int i = 0; i < 3; ++i)
        if (axes[i]) axes[i]->SetColor(kAxisColors[i]);
}

void RemoveTakeChannels(ZVyxTakeNode* takeNode, const char* const* names, int count)
{
    ZFCurveNode* root = takeNode ? takeNode->GetCurveNode() : nullptr;
    for (int i = 0; root && i < count; ++i)
    {
        // The index is looked up afresh for each name, since a deletion may move the others.
        const int index = root->FindIndex(names[i]);
        if (index >= 0) root->Delete(index);
    }
}
} // namespace vyxplugins_200602
