/*
 * Everything goes into one string that DumpProducerCameras creates and passes down by reference.
 * For each producer index it calls DumpProducer, which writes one camera and then hands the root
 * curve node of each take to DumpChannels, which recurses through the children. Numbers from all
 * levels go through DumpNumber, so they share one format. Nothing in the scene is changed, so a
 * dump taken before an operation can be compared as a plain string with one taken after it.
 */
#pragma once
// A text of a scene's producer cameras: the default camera and viewing mode, then each camera's
// settings, its attribute properties and every take of its node with each channel's default and
// key count. Scenes whose producer cameras are alike give alike texts.
#include "sdk/fcurve/ZFCurve.h"
#include "sdk/fcurve/ZFCurveNode.h"
#include "sdk/object/ZProperty.h"
#include "sdk/scene/ZVyxCamera.h"
#include "sdk/scene/ZVyxGlobalCameraSettings.h"
#include "sdk/scene/ZVyxNode.h"
#include "sdk/scene/ZVyxScene.h"
#include "sdk/scene/ZVyxTakeNode.h"

#include <cstdio>
#include <string>

namespace vyxtest
{
inline void DumpNumber(std::string& out, double value)
{
    char text[40];
    // Seventeen significant digits tell any two different doubles apart, so a change in the last
    // bit shows in the text. The longest result, a blank, a sign, the digits and an exponent such
    // as e-308, is about 25 characters and fits the buffer.
    std::snprintf(text, sizeof text, " %.17g", value);
    out += text;
}

inline void DumpChannels(std::string& out, vyxplugins_200602_ZFCurve::ZFCurveNode* channel, int depth)
{
    // A null channel leaves no line, and the depth bound ends the recursion after 17 levels, 0 to
    // 16.
    if (!channel || depth > 16) return;
    out.append(size_t(depth) * 2 + 2, ' ');
    out += channel->GetName();
    // A channel without a curve gets only its name, which keeps it distinct from one whose curve
    // has value 0 and no keys, written as " 0 0".
    if (vyxplugins_200602_ZFCurve::ZFCurve* curve = channel->GetFCurve())
    {
        DumpNumber(out, curve->GetValue());
        DumpNumber(out, curve->KeyGetCount());
    }
    out += '\n';
    for (int i = 0; i < channel->GetCount(); ++i) DumpChannels(out, channel->Get(i), depth + 1);
}

inline void DumpProducer(std::string& out, vyxplugins_200602::ZVyxNode* node)
{
    using namespace vyxplugins_200602;
    ZVyxCamera* camera = node ? node->GetCamera() : nullptr;
    if (!camera)
    {
        // A missing camera still gets a line, so the texts of a scene with and without it differ.
        out += "no producer\n";
        return;
    }
    out += node->GetName();
    for (const ZgeTVector& v : {camera->GetPosition(), camera->GetUpVector(), camera->GetLookAt()})
        for (double d : v.mData) DumpNumber(out, d);
    const ZVyxColor audio = camera->GetAudioColor();
    // The casts give the braced list a single element type, which the range-for needs.
    for (double d : {audio.mRed, audio.mGreen, audio.mBlue, audio.mAlpha, double(camera->GetShowInfoOnMoving()),
                     double(camera->GetDisplaySafeAreaOnRender()), double(camera->GetShowAudio()),
                     camera->GetOrthoZoom(), double(camera->GetOverSamplingType()), camera->GetDefaultFieldOfView(),
                     camera->GetDefaultFocalLength(), camera->GetDefaultRoll()})
        DumpNumber(out, d);
    out += ' ';
    // Appending a null char pointer to a std::string is undefined, so a missing name becomes a
    // dash.
    out += camera->GetBackgroundMediaName() ? camera->GetBackgroundMediaName() : "-";
    out += '\n';
    vyxplugins_200602_ZBaselib::ZDynamicArrayTemplate<vyxplugins_200602_ZBaselib::ZProperty*> properties;
    camera->GetPropertyList(properties);
    for (int i = 0; i < properties.GetCount(); ++i)
    {
        vyxplugins_200602_ZBaselib::ZProperty* property = properties.GetAt(i);
        if (!property) continue;
        out.append(" ").append(property->GetName()).append(":").append(property->GetTypeName());
        // The whole buffer is printed whatever the property's size, so it is zeroed afresh for
        // each property; unused slots then read 0 instead of leftovers.
        double values[vyxplugins_200602_ZBaselib::ZProperty::kValueBufferSize / sizeof(double)] = {};
        if (property->GetValueAsDoubles(values))
            for (double v : values) DumpNumber(out, v);
        out += '\n';
    }
    for (int t = 0; t < node->GetTakeNodeCount(); ++t)
        if (ZVyxTakeNode* take = node->GetTakeNode(t))
        {
            out.append(" take ").append(take->GetName()).append("\n");
            DumpChannels(out, take->GetCurveNode(), 0);
        }
}

inline std::string DumpProducerCameras(vyxplugins_200602::ZVyxScene* scene)
{
    using namespace vyxplugins_200602;
    std::string out;
    ZVyxGlobalCameraSettings* cameras = scene ? scene->GetGlobalCameraSettings() : nullptr;
    if (!cameras) return out;
    out.append("default camera ").append(cameras->GetDefaultCamera());
    DumpNumber(out, cameras->GetDefaultViewingMode());
    out += '\n';
    for (int i = 0; i < ZVyxGlobalCameraSettings::eProducerCount; ++i) DumpProducer(out, cameras->GetProducerNode(i));
    return out;
}
} // namespace vyxtest
