#pragma once
// Building the animation channels of a take: a channel with "X", "Y", "Z" curves or with one curve,
// defaults and colours set, optionally linked to a property of the default take.
#include "sdk/scene/ZVyxTakeNodeContainer.h"

namespace vyxplugins_200602
{
// What one channel is made of; a null property links nothing.
struct ZVyxChannelSpec
{
    const char* mName;
    const char* mDataType;
    int mLayerType;
    const double* mDefaults; // three values for a vector channel, one otherwise
    bool mVector;
    ZProperty* mLinkedProperty;
};

// Adds the channel to the take's root; with a linker, its curves drive the property's components.
void AddTakeChannel(ZFCurveNode* root, const ZVyxChannelSpec& spec, ZVyxTakeNodeContainer* linker);
// Sets the default values of the three curves of a vector channel of a take (as floats).
void SetVectorDefaults(ZFCurve* x, ZFCurve* y, ZFCurve* z, const double* values);
// The defaults of three curves; a missing curve reads 0.
void GetVectorDefaults(const ZFCurve* x, const ZFCurve* y, const ZFCurve* z, double* values);
} // namespace vyxplugins_200602
