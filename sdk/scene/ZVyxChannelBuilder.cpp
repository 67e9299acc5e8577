/*
 * Builds a take's channel from a spec and moves default values in and out of curve triples.
 * AddTakeChannel fills the channel completely, with its curves, colours and property links, before
 * hanging it under the root. The two vector functions work on curves that already exist and
 * tolerate missing ones.
 */
#include "sdk/scene/ZVyxChannelBuilder.h"

namespace vyxplugins_200602
{
namespace
{
const float kAxisColors[3][3] = {{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}};
const float kScalarColor[3] = {0.75f, 0.0f, 0.0f};
const char* const kAxisNames[3] = {"X", "Y", "Z"};

// Gives the node a curve of that default and colour; the curve, or null when memory runs out.
ZFCurve* AttachCurve(ZFCurveNode* node, double value, const float* color)
{
    ZFCurve* curve = ZFCurve::Create();
    if (!curve) return nullptr;
    curve->SetValue(static_cast<float>(value));
    curve->SetColor(color);
    node->SetFCurve(curve);
    return curve;
}
} // namespace

void AddTakeChannel(ZFCurveNode* root, const ZVyxChannelSpec& spec, ZVyxTakeNodeContainer* linker)
{
    if (!root) return;
    ZFCurveNode* channel = ZFCurveNode::Create(spec.mName, spec.mDataType, spec.mLayerType, 0);
    if (!channel) return;
    // A scalar channel carries its curve itself and reads just mDefaults[0], so the spec may point
    // to a single double.
    if (!spec.mVector)
    {
        ZFCurve* curve = AttachCurve(channel, spec.mDefaults[0], kScalarColor);
        if (curve && linker && spec.mLinkedProperty) linker->AddPropertyLink(spec.mLinkedProperty, 0, curve);
    }
    // The mVector test in the condition skips the loop for scalar channels, whose mDefaults may
    // have no second or third value.
    for (int i = 0; spec.mVector && i < 3; ++i)
    {
        ZFCurveNode* axis = ZFCurveNode::Create(kAxisNames[i], static_cast<ZDataType*>(nullptr), 0, 0);
        if (!axis) continue;
        // A rejected axis still belongs to this function; the remaining axes are tried all the
        // same, each linked under its own component number i.
        if (channel->Add(axis) < 0)
        {
            delete axis;
            continue;
        }
        ZFCurve* curve = AttachCurve(axis, spec.mDefaults[i], kAxisColors[i]);
        if (curve && linker && spec.mLinkedProperty) linker->AddPropertyLink(spec.mLinkedProperty, i, curve);
    }
    if (root->Add(channel) < 0) delete channel;
}

void SetVectorDefaults(ZFCurve* x, ZFCurve* y, ZFCurve* z, const double* values)
{
    ZFCurve* curves[3] = {x, y, z};
    for (int i = 0; i < 3; ++i)
        if (curves[i]) curves[i]->SetValue(static_cast<float>(values[i]));
}

void GetVectorDefaults(const ZFCurve* x, const ZFCurve* y, const ZFCurve* z, double* values)
{
    const ZFCurve* curves[3] = {x, y, z};
    // All three values are written, so the caller's array needs no initial contents.
    for (int i = 0; i < 3; ++i) values[i] = curves[i] ? curves[i]->GetValue() : 0.0;
}
} // namespace vyxplugins_200602
