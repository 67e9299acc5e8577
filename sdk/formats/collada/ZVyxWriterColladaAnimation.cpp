// The keyed curves of the current take, one "animation" per animated node, each curve with its
// five sources, a sampler and a channel to the element it moves.
#include "sdk/fcurve/ZFCurve.h"
#include "sdk/formats/collada/ZColladaBuilderInternal.h"
#include "sdk/io/ZMessageLog.h"
#include "sdk/scene/ZVyxCamera.h"
#include "sdk/scene/ZVyxMesh.h"
#include "sdk/scene/ZVyxNode.h"
#include "sdk/scene/ZVyxNodeFinder.h"

#include <libxml/tree.h>

namespace vyxplugins_200602
{
using namespace vyxplugins_200602_ZBaselib;
using vyxplugins_200602_ZFCurve::ZFCurve;

namespace
{
bool Written(ZFCurve* curve)
{
    return curve && curve->KeyGetCount() >= 2;
}

const char* InterpolationName(int interpolation)
{
    switch (interpolation)
    {
    case 2: return "STEP";
    case 8: return "BEZIER";
    default: return "LINEAR";
    }
}
} // namespace

void ZColladaBuilder::WriteAnimations(ZVyxNode* top)
{
    auto write = [this](ZVyxNode* node) {
        if (node->GetCurrentTakeNode() == node->GetDefaultTakeNode() || !node->GetCurrentTakeNode()) return;
        const DaeText& base = mNames.Of(node, node->GetNameWithoutPrefix().Buffer());
        xmlNode* animation = DaeNewElement("animation", mDoc);
        DaeSetAttribute(animation, "id", (base + "-anim").c_str());
        DaeSetAttribute(animation, "name", base.c_str());
        // An animation without curves is not a valid element: only animated nodes get one.
        if (WriteNodeAnimation(node, animation, base) > 0)
            xmlAddChild(Library(eAnimations), animation);
        else
            xmlFreeNode(animation);
    };
    write(top);
    // Without recursion: a hierarchy a host built may be deeper than the call stack allows.
    ForEachNodeBelow(top, write);
}

int ZColladaBuilder::WriteNodeAnimation(ZVyxNode* node, xmlNode* animation, const DaeText& base)
{
    ZVyxTakeNode* take = node->GetCurrentTakeNode();
    int written = 0;
    ZDynamicArrayTemplate<xmlNode*> pending; // sampler and channel of each curve
    const ZVyxCamera* lens = nullptr; // set for a focal length written as a field of view
    auto write = [&](ZFCurve* curve, const char* channel, const char* component, ECurveTarget target, double scale) {
        if (!Written(curve)) return false;
        WriteAnimationCurve(animation, pending, base, curve, channel, component, target, scale, lens);
        ++written;
        return true;
    };
    static const char* const kXYZ[] = {"X", "Y", "Z"};
    ZFCurve* const translation[] = {take->GetLclTranslationX(), take->GetLclTranslationY(), take->GetLclTranslationZ()};
    ZFCurve* const rotation[] = {take->GetLclRotationX(), take->GetLclRotationY(), take->GetLclRotationZ()};
    ZFCurve* const scaling[] = {take->GetLclScalingX(), take->GetLclScalingY(), take->GetLclScalingZ()};
    for (int i = 0; i < 3; ++i)
        write(translation[i], "translate", kXYZ[i], eNodeTarget, 1.0);
    static const char* const kRotations[] = {"rotateX", "rotateY", "rotateZ"};
    for (int i = 0; i < 3; ++i)
        write(rotation[i], kRotations[i], "ANGLE", eNodeTarget, 1.0);
    for (int i = 0; i < 3; ++i)
        write(scaling[i], "scale", kXYZ[i], eNodeTarget, 1.0);
    write(take->GetVisibility(), "visibility", "", eNodeTarget, 1.0);

    ZVyxNodeAttribute* attribute = node->GetNodeAttribute();
    const int type = attribute ? attribute->GetAttributeType() : -1;
    if (type == ZVyxNodeAttribute::eLIGHT)
    {
        static const char* const kRGB[] = {"R", "G", "B"};
        ZFCurve* const color[] = {take->GetColorX(), take->GetColorY(), take->GetColorZ()};
        for (int i = 0; i < 3; ++i)
            write(color[i], "color", kRGB[i], eAttributeTarget, 1.0);
        write(take->GetIntensity(), "intensity", "", eAttributeTarget, 0.01);
        write(take->GetConeAngle(), "angle", "", eAttributeTarget, 1.0);
    }
    else if (type == ZVyxNodeAttribute::eCAMERA)
    {
        // Each angle the camera element holds is driven by one channel (two would write one set of
        // ids twice): xfov by a horizontal angle, yfov by a vertical one, as WriteCamera placed them.
        // An orthographic camera holds no angle to drive.
        ZVyxCamera* camera = node->GetCamera();
        const int mode = camera ? static_cast<int>(camera->GetApertureMode()) : ZVyxCamera::eVERTICAL;
        const bool angled = !camera || camera->GetCameraProjectionType() != ZVyxCamera::eORTHOGONAL;
        if (angled && mode == ZVyxCamera::eHORIZONTAL_AND_VERTICAL)
        {
            write(take->GetFieldOfViewX(), "xfov", "", eAttributeTarget, 1.0);
            if (!write(take->GetFieldOfViewY(), "yfov", "", eAttributeTarget, 1.0))
                write(take->GetFieldOfView(), "yfov", "", eAttributeTarget, 1.0);
        }
        else if (angled)
        {
            const bool horizontal = mode == ZVyxCamera::eHORIZONTAL;
            const char* angle = horizontal ? "xfov" : "yfov";
            if (!write(take->GetFieldOfView(), angle, "", eAttributeTarget, 1.0) &&
                !write(horizontal ? take->GetFieldOfViewX() : take->GetFieldOfViewY(), angle, "", eAttributeTarget, 1.0) &&
                Written(take->GetFocalLength()))
            {
                lens = camera;
                Log("Warning: Camera Focal Length converted to Field Of View");
                write(take->GetFocalLength(), angle, "", eAttributeTarget, 1.0);
            }
        }
    }
    else if (type == ZVyxNodeAttribute::eMESH)
    {
        ZVyxMesh* mesh = static_cast<ZVyxMesh*>(attribute);
        for (int s = 0; s < mesh->GetShapeCount(); ++s)
            write(mesh->GetShapeChannelCurve(take, s), "morph-weights", DaeIntText(s).c_str(), eMorphTarget, 0.01);
    }
    // The schema's order: every source, then the samplers, then the channels.
    for (int pass = 0; pass < 2; ++pass)
        for (int i = pass; i < pending.GetCount(); i += 2)
            xmlAddChild(animation, pending[i]);
    return written;
}

void ZColladaBuilder::WriteAnimationCurve(xmlNode* animation, ZDynamicArrayTemplate<xmlNode*>& pending,
                                          const DaeText& base, ZFCurve* curve, const char* channel,
                                          const char* component, ECurveTarget target, double scale,
                                          const ZVyxCamera* lens)
{
    const DaeText owner = target == eNodeTarget ? base : base + "-lib";
    const DaeText stem = owner + "-" + channel + "-animation";
    const int n = curve->KeyGetCount();
    ZDynamicArrayTemplate<double> times, values, in, out;
    if (times.SetCount(n) < 0 || values.SetCount(n) < 0 || in.SetCount(n) < 0 || out.SetCount(n) < 0) return;
    ZStringList interpolations;
    for (int i = 0; i < n; ++i)
        times[i] = curve->KeyGetTime(i).GetSeconds();
    // A tangent is the rise over its handle; a focal length maps its value and the handle's end
    // through the lens to a field of view.
    auto map = [lens, scale](double v) { return lens ? lens->ComputeFieldOfView(v) : v * scale; };
    for (int i = 0; i < n; ++i)
    {
        const double v = curve->KeyGetValue(i);
        values[i] = map(v);
        in[i] = i == 0 ? 0.0
                       : values[i] - map(v - curve->KeyGetLeftDerivative(i) * (times[i] - times[i - 1]) *
                                                 curve->KeyGetLeftWeight(i));
        out[i] = i == n - 1 ? 0.0
                            : map(v + curve->KeyGetRightDerivative(i) * (times[i + 1] - times[i]) *
                                          curve->KeyGetRightWeight(i)) -
                                  values[i];
        interpolations.Add(InterpolationName(curve->KeyGetInterpolation(i)));
    }
    const char* const timeName[] = {"TIME"};
    const char* const valueName[] = {component};
    // A shape's index is no valid param name: its values go unnamed.
    const int valueNames = *component && target != eMorphTarget ? 1 : 0;
    DaeAddNamedFloatSource(animation, (stem + "-input" + component).c_str(), timeName, 1, times.Data(), n, true);
    DaeAddNamedFloatSource(animation, (stem + "-output" + component).c_str(), valueName, valueNames, values.Data(), n);
    // Tangents are (time, value) handle points. The first key's in-handle and the last key's
    // out-handle, which shape nothing, lie flat at the length of the other handle.
    ZDynamicArrayTemplate<double> inPoints, outPoints;
    if (inPoints.SetCount(2 * n) < 0 || outPoints.SetCount(2 * n) < 0) return;
    for (int i = 0; i < n; ++i)
    {
        const double before = i > 0 ? (times[i] - times[i - 1]) * curve->KeyGetLeftWeight(i) : -1.0;
        const double after = i + 1 < n ? (times[i + 1] - times[i]) * curve->KeyGetRightWeight(i) : -1.0;
        const double fallback = n > 1 ? (after >= 0.0 ? after : before) : 1.0 / 3.0;
        inPoints[2 * i] = times[i] - (before >= 0.0 ? before : fallback);
        inPoints[2 * i + 1] = values[i] - in[i];
        outPoints[2 * i] = times[i] + (after >= 0.0 ? after : fallback);
        outPoints[2 * i + 1] = values[i] + out[i];
    }
    const char* const pointNames[] = {"X", "Y"};
    DaeAddNamedFloatSource(animation, (stem + "-intan" + component).c_str(), pointNames, 2, inPoints.Data(), 2 * n);
    DaeAddNamedFloatSource(animation, (stem + "-outtan" + component).c_str(), pointNames, 2, outPoints.Data(), 2 * n);
    DaeAddNameSource(animation, (stem + "-interpolation" + component).c_str(), interpolations, "Name");
    // The schema wants every source before the first sampler.
    xmlNode* sampler = DaeNewElement("sampler", mDoc);
    const DaeText samplerId = stem + component;
    DaeSetAttribute(sampler, "id", samplerId.c_str());
    static const char* const kSemantics[] = {"INPUT", "OUTPUT", "IN_TANGENT", "OUT_TANGENT", "INTERPOLATION"};
    static const char* const kSuffixes[] = {"-input", "-output", "-intan", "-outtan", "-interpolation"};
    for (int i = 0; i < 5; ++i)
        DaeAddInput(sampler, kSemantics[i], (stem + kSuffixes[i] + component).c_str(), -1, -1);
    xmlNode* channelElement = DaeNewElement("channel", mDoc);
    DaeSetAttribute(channelElement, "source", ("#" + samplerId).c_str());
    DaeText targetText = target == eMorphTarget ? owner + "-" + channel + "(" + component + ")"
                                                : owner + "/" + channel + (*component ? DaeText(".") + component : "");
    DaeSetAttribute(channelElement, "target", targetText.c_str());
    pending.Add(sampler);
    pending.Add(channelElement);
}
} // namespace vyxplugins_200602
