// The camera or light a node carries, in "library_cameras" or "library_lights".
#include "sdk/formats/collada/ZColladaBuilderInternal.h"
#include "sdk/scene/ZVyxCamera.h"
#include "sdk/object/ZVyxColor.h"
#include "sdk/scene/ZVyxLight.h"
#include "sdk/scene/ZVyxNode.h"

#include <libxml/tree.h>

#include <cmath>

namespace vyxplugins_200602
{
// The "-lib" suffix must stay as it is: WriteAnimationCurve builds the same id for curves that
// drive a camera or light. The element comes back unattached, so the caller has to link it into a
// library or free it.
xmlNode* ZColladaBuilder::NewLibraryItem(const char* element, const DaeText& base)
{
    xmlNode* item = DaeNewElement(element, mDoc);
    DaeSetAttribute(item, "id", (base + "-lib").c_str());
    DaeSetAttribute(item, "name", (base + "Mesh").c_str());
    return item;
}

double ZColladaBuilder::InchesToCentimeters(double inches)
{
    // 2.54 taken in single precision, rounded down to five decimals.
    return std::floor(inches * 253999.99618530273) * 0.00001;
}

// Returns null if the node has no camera or the last value cannot be added; otherwise the element,
// by then owned by the document.
xmlNode* ZColladaBuilder::WriteCamera(ZVyxNode* node)
{
    ZVyxCamera* camera = node->GetCamera();
    if (!camera)
    {
        Log(DaeText("ERROR: Could not get camera for node ") + node->GetName());
        return nullptr;
    }
    xmlNode* element = NewLibraryItem("camera", mNames.Of(node, nullptr));
    if (!element) return nullptr;
    xmlNode* optics = DaeAddChild(element, "optics");
    const bool orthographic = camera->GetCameraProjectionType() == 1;
    xmlNode* projection = DaeAddChild(DaeAddChild(optics, "technique_common"), orthographic ? "orthographic" : "perspective");
    const double height = camera->GetFilmHeight();
    // The schema wants the magnification or field of view before the aspect ratio; a film
    // without height has no ratio.
    // The angle goes where its aperture mode says it lies: xfov is horizontal, yfov vertical;
    // a camera of both gives both, which the schema lets stand without a ratio.
    const int mode = camera->GetApertureMode();
    // WriteNodeAnimation picks its channels by the same modes, with yfov again the fallback, so a
    // change here needs the same change there, or curves would target an angle that does not
    // exist.
    const bool both = mode == ZVyxCamera::eHORIZONTAL_AND_VERTICAL;
    if (orthographic)
        DaeAddFloat(projection, "xmag", camera->GetOrthoZoom(), "xmag");
    else if (both)
    {
        DaeAddFloat(projection, "xfov", camera->GetDefaultFieldOfViewX(), "xfov");
        DaeAddFloat(projection, "yfov", camera->GetDefaultFieldOfViewY(), "yfov");
    }
    else if (mode == ZVyxCamera::eHORIZONTAL)
        DaeAddFloat(projection, "xfov", camera->GetDefaultFieldOfView(), "xfov");
    else
        DaeAddFloat(projection, "yfov", camera->GetDefaultFieldOfView(), "yfov");
    // Both lengths are in inches, so the unit cancels: a film 1.5 wide and 1.0 high gives 1.5.
    if (height != 0.0 && (orthographic || !both)) DaeAddFloat(projection, "aspect_ratio", camera->GetFilmWidth() / height);
    DaeAddFloat(projection, "znear", camera->GetNearPlane(), "znear");
    DaeAddFloat(projection, "zfar", camera->GetFarPlane(), "zfar");
    xmlNode* technique = DaeAddTechnique(optics, "ZORLA");
    DaeAddFloat(technique, "vertical_aperture", InchesToCentimeters(height));
    DaeAddFloat(technique, "horizontal_aperture", InchesToCentimeters(camera->GetFilmWidth()), "haperture");
    // The element is not linked to the document yet, so freeing it here, children included, leaves
    // no half-built camera behind.
    if (!DaeAddFloat(technique, "lens_squeeze", camera->GetFilmSqueezeRatio(), "lenssqueeze"))
    {
        xmlFreeNode(element);
        return nullptr;
    }
    return xmlAddChild(Library(eCameras), element);
}

xmlNode* ZColladaBuilder::WriteLight(ZVyxNode* node)
{
    ZVyxLight* light = node->GetLight();
    if (!light)
    {
        Log(DaeText("ERROR: Could not get light for node ") + node->GetName());
        return nullptr;
    }
    static const char* const kTypes[] = {"point", "directional", "spot"};
    const int type = light->GetLightType();
    // The type indexes kTypes, so anything outside 0 to 2 must stop here, before an element exists
    // that would need freeing.
    if (type < 0 || type > 2)
    {
        Log("ERROR: Unknown light type: " + DaeIntText(type));
        return nullptr;
    }
    xmlNode* element = NewLibraryItem("light", mNames.Of(node, nullptr));
    if (!element) return nullptr;
    xmlNode* kind = DaeAddChild(DaeAddChild(element, "technique_common"), kTypes[type]);
    ZVyxColor color;
    light->GetDefaultColor(color);
    DaeText text;
    DaeAppendDouble(text, color.mRed);
    text += ' ';
    DaeAppendDouble(text, color.mGreen);
    text += ' ';
    DaeAppendDouble(text, color.mBlue);
    // Colour curves address this sid with a component, as in "-lib/color.R" for red.
    DaeSetAttribute(DaeAddChild(kind, "color", text.c_str()), "sid", "color");
    if (type == 2) DaeAddFloat(kind, "falloff_angle", light->GetDefaultConeAngle(), "angle");
    // Intensity is stored as a fraction, so 50 becomes 0.5; WriteNodeAnimation scales its
    // intensity curve by the same 0.01, and the two must agree.
    if (!DaeAddFloat(DaeAddTechnique(element, "ZORLA"), "intensity", light->GetDefaultIntensity() * 0.01, "intensity"))
    {
        xmlFreeNode(element);
        return nullptr;
    }
    return xmlAddChild(Library(eLights), element);
}
} // namespace vyxplugins_200602
