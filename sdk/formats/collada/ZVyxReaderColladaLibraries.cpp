// Images, effects and materials, cameras and lights of a COLLADA document, and their instances
// on nodes: each node gets its own copy of the library object, its materials bound by symbol.
#include "sdk/formats/collada/ZColladaReaderInternal.h"

#include "sdk/object/ZVyxColor.h"
#include "sdk/scene/ZVyxCamera.h"
#include "sdk/scene/ZVyxLayer.h"
#include "sdk/scene/ZVyxLight.h"
#include "sdk/scene/ZVyxMaterial.h"
#include "sdk/scene/ZVyxMesh.h"
#include "sdk/scene/ZVyxNode.h"
#include "sdk/scene/ZVyxSdkManager.h"
#include "sdk/scene/ZVyxTexture.h"

#include <cmath>
#include <cstdint>
#include <string>

namespace vyxplugins_200602
{
using namespace vyxplugins_200602_ZBaselib;

namespace
{
// The text is held in a local so that the buffer the cursor points into lives until the parse is
// done.
double LibraryNumber(xmlNode* element)
{
    const ZString text = DaeGetContent(element);
    const char* cursor = text.Buffer();
    return DaeParseFloat(cursor);
}

// The content is a temporary that lives to the end of the return statement, long enough for the
// parse; the colour itself is handed back by value.
ZgeRGBAVector LibraryColor(xmlNode* element)
{
    return DaeParseColor(DaeGetContent(element).Buffer());
}

// Gives 0 to 15, or -1 for a character that is no hex digit, so a caller can test a digit before
// using it: 'F' gives 15, 'g' gives -1.
int HexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The sid-keyed "newparam" elements of an effect: sampler2D to surface to image id.
struct DaeEffectParams
{
    // Both maps are keyed by sid: samplerSurface leads from a sampler to the sid of its surface,
    // surfaceImage from a surface to an image id. They are kept apart so that Image can follow the
    // chain one step at a time, whatever order the elements were declared in.
    DaeIdMap<DaeText> samplerSurface, surfaceImage;

    // Adds the parameters declared directly under one scope; a null scope adds nothing. emplace
    // leaves a sid that is already known untouched, so the scope collected first wins and the
    // order of the calls is the order of precedence.
    void Collect(xmlNode* scope)
    {
        for (xmlNode* p = DaeFirstElement(scope ? scope->children : nullptr); p; p = DaeNextElement(p))
        {
            if (!DaeIsNamed(p, "newparam")) continue;
            const DaeText sid = DaeAttributeText(p, "sid");
            if (xmlNode* sampler = DaeFindChild(p, "sampler2D"))
                samplerSurface.emplace(sid, DaeText(DaeGetContent(DaeFindChild(sampler, "source")).Buffer()));
            else if (xmlNode* surface = DaeFindChild(p, "surface"))
                surfaceImage.emplace(sid, SurfaceImage(surface));
        }
    }
    // The image a surface is made from: "init_from", or the "ref" of an "init_planar" (or any
    // other "init_" form) that takes one image whole.
    static DaeText SurfaceImage(xmlNode* surface)
    {
        // An "init_from" is taken before any other form. Otherwise the first "all" element under
        // an "init_" child decides, and a surface with neither, such as one built face by face,
        // yields an empty id.
        if (xmlNode* from = DaeFindChild(surface, "init_from")) return DaeText(DaeGetContent(from).Buffer());
        for (xmlNode* init = DaeFirstElement(surface->children); init; init = DaeNextElement(init))
            if (std::strncmp(DaeNameOf(init), "init_", 5) == 0)
                for (xmlNode* all = DaeFirstElement(init->children); all; all = DaeNextElement(all))
                    if (DaeIsNamed(all, "all")) return DaeAttributeText(all, "ref");
        return DaeText();
    }
    // The image a "texture" names, directly or through a sampler and its surface.
    DaeText Image(const DaeText& name) const
    {
        // With sampler "s" reading surface "f" and "f" made from "img", the name "s" gives "img".
        // If "f" is not a known surface the result is "f" itself, so a sampler whose source names
        // an image directly still resolves, and a name that is no sampler is taken as the image
        // id.
        const auto sampler = samplerSurface.find(name);
        if (sampler == samplerSurface.end()) return name;
        const auto surface = surfaceImage.find(sampler->second);
        return surface == surfaceImage.end() ? sampler->second : surface->second;
    }
};
} // namespace

// ---- Images

DaeText DaeImageFileName(const DaeText& uri, const DaeText& folder, DaeText& relative)
{
    // Returns the name to open and sets relative to the name as the document gives it. The steps
    // build on each other: escapes are decoded first, so that an escaped colon or bar is seen by
    // the prefix and drive tests below.
    DaeText path;
    // Percent escapes decoded; a drive written "C|" is "C:".
    for (size_t i = 0; i < uri.size(); ++i)
    {
        // Both digits must lie inside the string, hence i + 2 < size. A '%' without two hex digits
        // after it is kept as an ordinary character.
        if (uri[i] == '%' && i + 2 < uri.size() && HexDigit(uri[i + 1]) >= 0 && HexDigit(uri[i + 2]) >= 0)
        {
            // "%20" gives 2 * 16 + 0 = 32, a space, and "%7C" gives 7 * 16 + 12 = 124, the bar of
            // a drive name. The extra 2 skips the digits, the loop's own step the '%'.
            path += static_cast<char>(HexDigit(uri[i + 1]) * 16 + HexDigit(uri[i + 2]));
            i += 2;
        }
        else
            path += uri[i];
    }
    if (path.compare(0, 16, "file://localhost") == 0)
        path.erase(0, 16);
    else if (path.compare(0, 7, "file://") == 0)
        path.erase(0, 7);
    else if (path.compare(0, 5, "file:") == 0)
        path.erase(0, 5);
    // "/C:/maps" is a drive path.
    if (path.size() >= 3 && path[0] == '/' && path[2] == '|') path[2] = ':';
    // The leading slash goes only when a drive follows: "/C:/maps/a.png" becomes "C:/maps/a.png",
    // while "/home/a.png" keeps its slash and stays absolute.
    if (path.size() >= 3 && path[0] == '/' && path[2] == ':') path.erase(0, 1);
    if (path.size() >= 2 && path[1] == '|') path[1] = ':';
    const bool drive = path.size() >= 2 && path[1] == ':';
    // An absolute path has no relative form, so both results are the same and the folder is left
    // out.
    if (!path.empty() && (path[0] == '/' || drive))
    {
        relative = path;
        return path;
    }
    while (path.compare(0, 2, "./") == 0) path.erase(0, 2);
    // A relative name is the document's folder's, not the process's.
    relative = path;
    // The two parts are simply joined, so folder has to end in a separator or be empty.
    // "./maps/a.png" in folder "/docs/" gives relative "maps/a.png" and the result
    // "/docs/maps/a.png".
    return folder + path;
}

// Stores a texture holding only a name and file names under the image id. ReadEffect uses it as a
// pattern and makes a new texture for each use. False means a missing "init_from" or a failed
// creation, and ReadEffect passes that failure on for images declared inside an effect.
bool ZColladaReadState::ReadImage(xmlNode* image)
{
    const DaeText id = DaeAttributeText(image, "id");
    xmlNode* init = DaeFindChild(image, "init_from");
    if (!init)
    {
        Message("ERROR: Image " + id + " has no input file.");
        return false;
    }
    DaeText name = DaeAttributeText(image, "name");
    // The name is optional in an image element, so the id stands in for it.
    if (name.empty()) name = id;
    ZVyxTexture* texture = manager->CreateTexture(ObjectName(name.c_str()).c_str());
    if (!texture) return false;
    DaeText relative;
    const DaeText file = DaeImageFileName(DaeText(DaeGetContent(init).Buffer()), folder, relative);
    texture->SetFileName(file.c_str());
    texture->SetRelativeFileName(relative.c_str());
    // A repeated id keeps its first definition.
    if (!images.emplace(id, texture).second) manager->DestroyUnplacedTexture(texture);
    return true;
}

// ---- Effects and materials

bool ZColladaReadState::ReadEffect(xmlNode* effect)
{
    // Builds one material with its textures and files it under the effect id, from where
    // ReadMaterial copies it. Library images have to be read before this, because a texture whose
    // image is not yet in the map is left out.
    const DaeText id = DaeAttributeText(effect, "id");
    xmlNode* profile = DaeFindChild(effect, "profile_COMMON");
    if (!profile)
    {
        Message("ERROR: no common profile found for library " + id);
        return false;
    }
    // Images may be declared inside the effect or its profile as well as in the library.
    for (xmlNode* scope : {effect, profile})
        for (xmlNode* image = DaeFirstElement(scope->children); image; image = DaeNextElement(image))
            if (DaeIsNamed(image, "image") && !ReadImage(image)) return false;
    ZColladaMaterial look;
    // This material carries the effect's values for ReadMaterial to copy; the materials bound to
    // meshes are the ones made there or the placeholders of ResolveBinding.
    look.material = manager->CreateMaterial(id.c_str());
    if (!look.material) return false;
    // A sid declared in the profile or its technique, else one of the effect itself, which
    // serves every profile.
    DaeEffectParams params;
    // The order of these three calls matters: a sid in the profile hides the same sid in the
    // technique, and either hides one in the effect. A profile without a technique passes null,
    // which Collect accepts.
    params.Collect(profile);
    xmlNode* technique = DaeFindChild(profile, "technique");
    params.Collect(technique);
    params.Collect(effect);
    for (xmlNode* shading = DaeFirstElement(technique ? technique->children : nullptr); shading;
         shading = DaeNextElement(shading))
    {
        // Blinn and constant are read like phong; a shading element has at most one of them.
        if (!DaeIsNamed(shading, "lambert") && !DaeIsNamed(shading, "phong") && !DaeIsNamed(shading, "blinn") &&
            !DaeIsNamed(shading, "constant"))
            continue;
        // Both values are gathered in the loop and combined after it, so their order in the
        // document does not matter. With no transparency given the opacity is 1 - 1 * 0 = 1. A
        // mean colour of 0.5 with transparency 0.4 gives 1 - 0.5 * 0.4 = 0.8.
        ZgeRGBAVector transparent(1.0, 1.0, 1.0, 1.0);
        double transparency = 0.0;
        for (xmlNode* p = DaeFirstElement(shading->children); p; p = DaeNextElement(p))
        {
            // A parameter may hold a colour, a number or a texture, so either pointer can be null.
            // The values c and rgb mean something only when color is set, which is why each use
            // below tests it first.
            xmlNode* color = DaeFindChild(p, "color");
            xmlNode* number = DaeFindChild(p, "float");
            const ZgeRGBAVector c = LibraryColor(color);
            const ZgeRGBVector rgb(c[0], c[1], c[2]);
            if (DaeIsNamed(p, "ambient") && color)
                look.material->SetAmbient(rgb);
            else if (DaeIsNamed(p, "diffuse"))
            {
                // The plain colour is set before the textures are looked at, so a found texture
                // can replace it, and it stays in force when the texture's image is missing.
                if (color) look.material->SetDiffuse(rgb);
                for (xmlNode* t = DaeFirstElement(p->children); t; t = DaeNextElement(t))
                {
                    if (!DaeIsNamed(t, "texture")) continue;
                    const DaeText named = DaeAttributeText(t, "texture");
                    const DaeText imageId = params.Image(named);
                    const auto image = images.find(imageId);
                    if (image == images.end())
                    {
                        // The material reads without the texture; the rest of the scene is read.
                        Message("Warning: Image not found: " + imageId + " (texture " + named + " of effect " + id +
                                "); the texture is left out");
                        // Leaving here adds nothing to either list of the look, so textures and
                        // texcoords stay in step.
                        continue;
                    }
                    // White takes the place of any colour set so far. This has to come before the
                    // loop over the extra parameters, where "diffuse_color" may put the material's
                    // own colour back.
                    look.material->SetDiffuse(ZgeRGBVector(1.0, 1.0, 1.0));
                    // Each use gets a new texture because wrap and blend modes belong to the use,
                    // not to the image. The library texture is only read, so two effects can show
                    // one image with different settings.
                    ZVyxTexture* texture = manager->CreateTexture(image->second->GetNameWithoutPrefix().Buffer());
                    if (!texture) return false;
                    texture->SetFileName(image->second->GetFileName());
                    texture->SetRelativeFileName(image->second->GetRelativeFileName());
                    int wrapU = 0, wrapV = 0, blend = 0;
                    for (xmlNode* s = DaeFirstElement(DaeFindTechniqueByProfile(DaeFindChild(t, "extra"), "ZORLA") ?
                                                          DaeFindTechniqueByProfile(DaeFindChild(t, "extra"), "ZORLA")->children
                                                          : nullptr);
                         s; s = DaeNextElement(s))
                    {
                        const ZString value = DaeGetContent(s).Upper();
                        // Only the word "false", in any case, gives 1. Every other text counts as
                        // wrapping and gives 0, the same as leaving the parameter out.
                        if (DaeIsNamed(s, "wrapU"))
                            wrapU = value == "FALSE" ? 1 : 0;
                        else if (DaeIsNamed(s, "wrapV"))
                            wrapV = value == "FALSE" ? 1 : 0;
                        else if (DaeIsNamed(s, "diffuse_color"))
                        {
                            // The material's own colour, which the texture took the place of.
                            const ZgeRGBAVector kept = LibraryColor(s);
                            look.material->SetDiffuse(ZgeRGBVector(kept[0], kept[1], kept[2]));
                        }
                        else if (DaeIsNamed(s, "blend_mode"))
                        {
                            // Anything but "NONE" switches blending on, so an unrecognized mode is
                            // warned about and then treated like "ADD".
                            blend = value == "NONE" ? 0 : 1;
                            if (value != "NONE" && value != "ADD")
                                WarnOnce("blend_mode", DaeText("Warning: texture blend mode not recognized: ") + value.Buffer());
                        }
                        else
                            WarnOnce(DaeNameOf(s), DaeText("Warning: this texture parameter not supported: ") + DaeNameOf(s));
                    }
                    texture->SetWrapMode(wrapU, wrapV);
                    texture->SetBlendMode(blend);
                    texture->SetMaterialMode(0);
                    // The two lists are filled together: entry j of texcoords names the
                    // coordinates of texture j, and ResolveBinding pairs them by that index.
                    look.textures.push_back(texture);
                    look.texcoords.push_back(DaeAttributeText(t, "texcoord"));
                }
            }
            else if (DaeIsNamed(p, "specular") && color)
                look.material->SetSpecular(rgb);
            else if (DaeIsNamed(p, "emission") && color)
                look.material->SetEmissive(rgb);
            else if (DaeIsNamed(p, "transparent") && color)
                transparent = c;
            else if (DaeIsNamed(p, "transparency") && number)
                transparency = LibraryNumber(number);
            else if (DaeIsNamed(p, "reflectivity") && number)
                look.material->SetReflectivity(LibraryNumber(number));
            else if (DaeIsNamed(p, "shininess") && number)
                look.material->SetShininess(LibraryNumber(number) / 128.0);
            else if (DaeIsNamed(p, "bump") || DaeIsNamed(p, "reflective"))
                WarnOnce(DaeNameOf(p), DaeText("Warning: Material parameter not supported: ") + DaeNameOf(p));
        }
        // The transparent colour's mean weighs the transparency: opaque white with transparency
        // t gives opacity 1 - t.
        look.material->SetOpacity(1.0 - (transparent[0] + transparent[1] + transparent[2]) / 3.0 * transparency);
        // Only the first shading element is read. A technique with none leaves the material as it
        // was created, without textures.
        break;
    }
    effects.emplace(id, std::move(look));
    return true;
}

// Gives each material element its own copy of the effect's values, so two materials of one effect
// are separate objects. Effects have to be read first; an effect that is not found is an error.
bool ZColladaReadState::ReadMaterial(xmlNode* element)
{
    const DaeText id = DaeAttributeText(element, "id");
    xmlNode* instance = DaeFindChild(element, "instance_effect");
    if (!instance)
    {
        Message("ERROR: no instance effect found for library " + id);
        return false;
    }
    const DaeUrl url = DaeGetUrl(instance);
    // The lookup uses only the fragment of the url, so "#paint" finds the effect "paint"; the
    // message shows the url in full.
    const auto effect = effects.find(DaeText(url.fragment.Buffer()));
    if (effect == effects.end())
    {
        Message(DaeText("Effect not found: ") + url.url.Buffer());
        return false;
    }
    ZColladaMaterial material;
    material.material = manager->CreateMaterial(ObjectName(id.c_str()).c_str());
    if (!material.material) return false;
    ZVyxMaterial* from = effect->second.material;
    ZgeRGBVector color;
    from->GetAmbient(color);
    material.material->SetAmbient(color);
    from->GetDiffuse(color);
    material.material->SetDiffuse(color);
    from->GetSpecular(color);
    material.material->SetSpecular(color);
    from->GetEmissive(color);
    material.material->SetEmissive(color);
    material.material->SetReflectivity(from->GetReflectivity());
    material.material->SetShininess(from->GetShininess());
    material.material->SetOpacity(from->GetOpacity());
    // Every material of the effect shows its textures.
    material.textures = effect->second.textures;
    // Copied together with the textures so that both lists keep matching indexes. The texture
    // entries are pointers: materials of one effect refer to the same texture objects, which
    // BindMaterials relies on to list each only once per layer.
    material.texcoords = effect->second.texcoords;
    materials.emplace(id, std::move(material));
    return true;
}

// ---- Cameras and lights

bool ZColladaReadState::ReadCamera(xmlNode* element, ZVyxCamera* target)
{
    // Works in two ways. Without a target it creates the library camera, registers its animated
    // parameters and stores it under its id. With a target it only fills that camera from the same
    // element, which is how InstanceAttribute gives each node its own.
    const DaeText id = DaeAttributeText(element, "id");
    xmlNode* optics = DaeFindChild(element, "optics");
    if (!optics)
    {
        Message("ERROR: Camera node " + id + " has no <optics> node.");
        return false;
    }
    xmlNode* common = DaeFindChild(optics, "technique_common");
    if (!common)
    {
        Message("ERROR: no <technique> node found for camera node " + id);
        return false;
    }
    ZVyxCamera* camera = target ? target : manager->CreateCamera();
    if (!camera) return false;
    ZColladaLibraryItem item;
    item.attribute = camera;
    // The element is kept so that InstanceAttribute can read it again for each instance; the XML
    // document therefore has to stay alive until the nodes are done.
    item.element = element;
    for (xmlNode* projection = DaeFirstElement(common->children); projection; projection = DaeNextElement(projection))
    {
        if (DaeIsNamed(projection, "perspective"))
            camera->SetCameraProjectionType(ZVyxCamera::ePERSPECTIVE);
        else if (DaeIsNamed(projection, "orthographic"))
            camera->SetCameraProjectionType(ZVyxCamera::eORTHOGONAL);
        else
        {
            Message(DaeText("ERROR: unknown camera type: ") + DaeNameOf(projection));
            // Only a camera made here is destroyed on failure. A target already belongs to the
            // caller's node and is left to it.
            if (!target) manager->DestroyNodeAttribute(camera);
            return false;
        }
        // Minus one marks an angle as not given, so an explicit 0 still counts as given in the
        // tests below.
        double xfov = -1.0, yfov = -1.0;
        // A lone xfov is the camera's (horizontal) field of view, and so are its keys; beside a
        // yfov it is the horizontal one of two.
        const bool lone = !DaeFindChild(projection, "yfov");
        for (xmlNode* p = DaeFirstElement(projection->children); p; p = DaeNextElement(p))
        {
            // Targets are registered only for the library camera; otherwise each instance would
            // add the same ones again. With both angles present xfov goes to eFieldOfViewX and
            // yfov to eFieldOfView, while a lone xfov goes to eFieldOfView.
            if (!target && (DaeIsNamed(p, "xfov") || DaeIsNamed(p, "yfov")))
                AddTarget(id, p, DaeIsNamed(p, "xfov") && !lone ? ZColladaTarget::eFieldOfViewX : ZColladaTarget::eFieldOfView, 0, nullptr);
            const double value = LibraryNumber(p);
            if (DaeIsNamed(p, "xfov"))
                xfov = value;
            else if (DaeIsNamed(p, "yfov"))
                yfov = value;
            else if (DaeIsNamed(p, "znear"))
                camera->SetNearPlane(value);
            else if (DaeIsNamed(p, "zfar"))
                camera->SetFarPlane(value);
            else if (DaeIsNamed(p, "xmag") || DaeIsNamed(p, "ymag"))
                camera->SetOrthoZoom(value);
            else if (DaeIsNamed(p, "aspect_ratio"))
            {
                // The width is kept and the height follows from it: a width of 320 with a ratio of
                // 1.6 gives a height of 200. Zero, negative and non-finite ratios are skipped, as
                // the division would give no usable height.
                const double w = camera->GetAspectW();
                if (value > 0.0 && std::isfinite(value)) camera->SetAspect(0, w, w / value);
            }
            else
                WarnOnce(DaeNameOf(p), DaeText("Warning: Unrecognized camera parameter: ") + DaeNameOf(p));
        }
        // The angles choose the aperture mode and give the field of view.
        if (xfov >= 0.0 && yfov >= 0.0)
        {
            camera->SetApertureMode(ZVyxCamera::eHORIZONTAL_AND_VERTICAL);
            camera->SetFieldOfViewX(xfov);
            camera->SetFieldOfViewY(yfov);
            // With two angles the general field of view takes yfov, in line with the target
            // registered for yfov above.
            camera->SetFieldOfView(yfov);
        }
        else if (xfov >= 0.0)
        {
            camera->SetApertureMode(ZVyxCamera::eHORIZONTAL);
            camera->SetFieldOfView(xfov);
        }
        else if (yfov >= 0.0)
        {
            camera->SetApertureMode(ZVyxCamera::eVERTICAL);
            camera->SetFieldOfView(yfov);
        }
    }
    if (xmlNode* technique = DaeFindTechniqueByProfile(optics, "ZORLA"))
    {
        // The field of view is saved here and put back after the loop, so that the aperture and
        // squeeze values set in between cannot leave it changed.
        const double fov = camera->GetDefaultFieldOfView();
        for (xmlNode* p = DaeFirstElement(technique->children); p; p = DaeNextElement(p))
        {
            // Centimetres to inches, cut to five decimals.
            const double value = LibraryNumber(p);
            // 2.54 cm times the factor is just above 100000, which floor cuts to 100000, and so
            // gives 1.0 inch. The factor is slightly larger than 100000 / 2.54, which keeps such
            // whole values from falling to the next lower step.
            if (DaeIsNamed(p, "vertical_aperture"))
                camera->SetApertureHeight(std::floor(value * 39370.07933143675) * 0.00001);
            else if (DaeIsNamed(p, "horizontal_aperture"))
                camera->SetApertureWidth(std::floor(value * 39370.07933143675) * 0.00001);
            else if (DaeIsNamed(p, "lens_squeeze"))
                camera->SetSqueezeRatio(value);
            else
                WarnOnce(DaeNameOf(p), DaeText("Warning: Unrecognized ZORLA camera parameter: ") + DaeNameOf(p));
        }
        camera->SetFieldOfView(fov);
    }
    // When the id is already stored the first camera stays and this one, which nothing refers to,
    // is destroyed. A target is never stored.
    if (!target && !attributes.emplace(id, std::move(item)).second) manager->DestroyNodeAttribute(camera);
    return true;
}

// Follows the same two ways as ReadCamera: without a target it creates, registers and stores the
// library light, with one it only fills the light given.
bool ZColladaReadState::ReadLight(xmlNode* element, ZVyxLight* target)
{
    const DaeText id = DaeAttributeText(element, "id");
    ZVyxLight* light = target ? target : manager->CreateLight();
    if (!light) return false;
    ZColladaLibraryItem item;
    item.attribute = light;
    item.element = element;
    // A light without the common technique keeps its defaults.
    xmlNode* common = DaeFindChild(element, "technique_common");
    for (xmlNode* kind = DaeFirstElement(common ? common->children : nullptr); kind; kind = DaeNextElement(kind))
    {
        // The type stays 0 for a point light; directional and ambient lights give 1 and spots 2.
        // InstanceAttribute reads these numbers back to decide whether the light has to be turned.
        int type = 0;
        if (DaeIsNamed(kind, "ambient"))
        {
            WarnOnce("ambient", "Warning: AMBIENT light type not supported by VYX. Setting to DIRECTIONAL.\n");
            type = 1;
        }
        else if (DaeIsNamed(kind, "directional"))
            type = 1;
        else if (DaeIsNamed(kind, "spot"))
            type = 2;
        else if (!DaeIsNamed(kind, "point"))
        {
            Message(DaeText("ERROR: Unknown light type: ") + DaeNameOf(kind));
            if (!target) manager->DestroyNodeAttribute(light);
            return false;
        }
        light->SetLightType(type);
        for (xmlNode* p = DaeFirstElement(kind->children); p; p = DaeNextElement(p))
        {
            // Only the colour and the cone angle are registered here; the intensity is found in
            // the extra technique further down and is registered there.
            if (!target && (DaeIsNamed(p, "color") || DaeIsNamed(p, "falloff_angle")))
                AddTarget(id, p, DaeIsNamed(p, "color") ? ZColladaTarget::eColor : ZColladaTarget::eConeAngle, 0, nullptr);
            if (DaeIsNamed(p, "color"))
            {
                const ZgeRGBAVector c = LibraryColor(p);
                light->SetDefaultColor(ZVyxColor(c[0], c[1], c[2]));
            }
            else if (DaeIsNamed(p, "falloff_angle"))
                light->SetDefaultConeAngle(LibraryNumber(p));
            else
                WarnOnce(DaeNameOf(p), DaeText("Warning: light parameter not supported by VYX: ") + DaeNameOf(p));
        }
    }
    for (xmlNode* p = DaeFirstElement(DaeFindTechniqueByProfile(element, "ZORLA") ? DaeFindTechniqueByProfile(element, "ZORLA")->children
                                                                                 : nullptr);
         p; p = DaeNextElement(p))
    {
        if (!target && DaeIsNamed(p, "intensity")) AddTarget(id, p, ZColladaTarget::eIntensity, 0, nullptr);
        // The document's intensity is a factor and the light's a percentage, so 0.75 becomes 75.
        if (DaeIsNamed(p, "intensity"))
            light->SetDefaultIntensity(LibraryNumber(p) * 100.0);
        else
            WarnOnce(DaeNameOf(p), DaeText("Warning: light parameter not supported by VYX: ") + DaeNameOf(p));
    }
    if (!target && !attributes.emplace(id, std::move(item)).second) manager->DestroyNodeAttribute(light);
    return true;
}

// ---- Instances on nodes

const ZColladaLibraryItem* ZColladaReadState::FindInstanced(xmlNode* instance)
{
    // The result points into the attributes map and is not a copy, so the entry has to stay in
    // place while it is used. An unknown id is reported and gives null.
    const DaeUrl url = DaeGetUrl(instance);
    const auto found = attributes.find(DaeText(url.fragment.Buffer()));
    if (found != attributes.end()) return &found->second;
    Message(DaeText("Library not found: ") + url.url.Buffer());
    return nullptr;
}

// Puts the library object on a node. A mesh is shared, copied or taken over, depending on its
// binding and on how many uses are left; cameras and lights are created anew and read again from
// their element. With shareable false a mesh is neither looked up among the shared ones nor added
// to them.
bool ZColladaReadState::InstanceAttribute(xmlNode* instance, ZVyxNode* node, const ZColladaLibraryItem& item,
                                          bool shareable)
{
    const DaeText id(DaeGetUrl(instance).fragment.Buffer());
    instancers.emplace(id, node);
    ZVyxNodeAttribute* source = item.attribute;
    switch (source->GetAttributeType())
    {
    case ZVyxNodeAttribute::eMESH:
    {
        // Instances under one binding share a mesh; the last instance of a geometry that needs
        // one of its own takes the library mesh, the others get copies.
        if (takenAttributes.count(source))
        {
            // The library mesh goes to the last counted instance, which binds its own materials on
            // it, so it can no longer serve as the source of a copy.
            Message("ERROR: geometry " + id + " is instanced more often than counted");
            return false;
        }
        ZColladaBinding binding;
        if (!ResolveBinding(instance, item, binding)) return false;
        // The key is the geometry id followed, for each symbol, by the address of the material
        // shown and its texture layers, as in "box 4096/0/1 8192". Equal keys mean equal results
        // from BindMaterials, and the separators keep layers 1 and 12 apart from 11 and 2.
        DaeText key = id;
        for (size_t s = 0; s < binding.shown.size(); ++s)
        {
            key += ' ';
            key += std::to_string(reinterpret_cast<uintptr_t>(binding.shown[s])).c_str();
            for (int layer : binding.layers[s]) (key += '/') += std::to_string(layer).c_str();
        }
        const auto left = meshUsesLeft.find(id);
        // The count goes down before sharing is tried, so an instance that ends up sharing uses up
        // its turn as well. From 3 it runs 2, 1, 0 and the third call is the last. An id without a
        // count never takes the library mesh.
        const bool last = left != meshUsesLeft.end() && --left->second == 0;
        node->SetShadingMode(5);
        const auto shared = shareable ? sharedMeshes.find(key) : sharedMeshes.end();
        // If the node does not accept the shared mesh, the code goes on and gives it a mesh of its
        // own.
        if (shared != sharedMeshes.end() && node->ShareNodeAttribute(shared->second)) return true;
        ZVyxMesh* mesh = nullptr;
        if (last)
        {
            mesh = static_cast<ZVyxMesh*>(source);
            takenAttributes.insert(source);
        }
        else
        {
            mesh = manager->CreateMesh();
            if (!mesh) return false;
            // Copies are made while the library mesh is still without this binding step; it gets
            // its materials only when the last instance takes it.
            mesh->Copy(*static_cast<ZVyxMesh*>(source));
        }
        node->SetNodeAttribute(mesh);
        if (!BindMaterials(mesh, item, binding)) return false;
        // Entered only after the materials are bound, so a node that shares the mesh later finds
        // it complete.
        if (shareable) sharedMeshes[key] = mesh;
        return true;
    }
    case ZVyxNodeAttribute::eCAMERA:
    {
        ZVyxCamera* camera = manager->CreateCamera();
        if (!camera) return false;
        node->SetNodeAttribute(camera);
        if (!ReadCamera(item.element, camera)) return false;
        // COLLADA cameras look down -Z, ours down +X: the post-rotation turns them (our
        // writer's documents carry the opposite turn, which this undoes).
        ZgeTVector post = node->GetPostRotation(0);
        // The turn is added to the rotation already there: a node with 0 ends at -90, one carrying
        // the opposite 90 ends at 0.
        post[1] -= 90.0;
        node->SetPostRotation(0, post);
        node->SetRotationActive(true);
        return true;
    }
    case ZVyxNodeAttribute::eLIGHT:
    {
        ZVyxLight* light = manager->CreateLight();
        if (!light) return false;
        node->SetNodeAttribute(light);
        if (!ReadLight(item.element, light)) return false;
        // Only directional and spot lights have a direction to correct; a point light shines alike
        // on all sides and its node is left as it is.
        if (light->GetLightType() == 1 || light->GetLightType() == 2)
        {
            ZgeTVector post = node->GetPostRotation(0);
            post[0] -= 90.0;
            node->SetPostRotation(0, post);
            node->SetRotationActive(true);
        }
        return true;
    }
    default: Message(DaeText("ERROR: unknown geometry for node ") + node->GetName()); return false;
    }
}

// Decides which material and which texture layers each symbol gets, without touching a mesh. The
// three lists of the binding are filled in step, one entry per symbol in the order of
// item.symbols, so the polygons' symbol numbers index them all. A geometry without symbols leaves
// the binding empty and succeeds.
bool ZColladaReadState::ResolveBinding(xmlNode* instance, const ZColladaLibraryItem& item, ZColladaBinding& binding)
{
    if (item.symbols.empty()) return true;
    // symbol -> target, from technique_common/instance_material and the technique form.
    DaeIdMap<DaeText> targets;
    // symbol + " " + texcoord -> the texture coordinate set it reads (bind_vertex_input).
    DaeIdMap<int> sets;
    xmlNode* bind = DaeFindChild(instance, "bind_material");
    for (xmlNode* technique = DaeFirstElement(bind ? bind->children : nullptr); technique;
         technique = DaeNextElement(technique))
    {
        if (!DaeIsNamed(technique, "technique_common") && !DaeIsNamed(technique, "technique")) continue;
        for (xmlNode* m = DaeFirstElement(technique->children); m; m = DaeNextElement(m))
        {
            if (!DaeIsNamed(m, "instance_material") && !DaeIsNamed(m, "material")) continue;
            const DaeText symbol = DaeAttributeText(m, "symbol");
            // The first binding of a symbol is kept, so when several techniques bind it the one
            // that comes first in the document wins.
            targets.emplace(symbol, DaeAttributeText(m, "target"));
            for (xmlNode* input = DaeFirstElement(m->children); input; input = DaeNextElement(input))
            {
                if (!DaeIsNamed(input, "bind_vertex_input") || DaeAttributeText(input, "input_semantic") != "TEXCOORD") continue;
                const DaeText setText = DaeAttributeText(input, "input_set");
                const char* cursor = setText.c_str();
                const int set = *cursor ? DaeParseInt(cursor) : 0;
                // A missing "input_set" was read as 0. Sets outside 0 to 15 are dropped, which
                // limits the layers BindMaterials has to create; the texture then falls back to
                // its own place in the list.
                if (set >= 0 && set < 16) sets.emplace(symbol + " " + DaeAttributeText(input, "semantic"), set);
            }
        }
    }
    ZHookVector<const ZColladaMaterial*>& bound = binding.bound;
    ZHookVector<ZVyxMaterial*>& chosen = binding.shown;
    for (const DaeText& symbol : item.symbols)
    {
        const auto target = targets.find(symbol);
        const ZColladaMaterial* material = nullptr;
        if (target != targets.end())
        {
            // "#red" and "red" both give the id "red". A bound target that is not found is an
            // error, unlike a symbol that has no binding at all.
            const DaeText id = !target->second.empty() && target->second[0] == '#' ? target->second.substr(1) : target->second;
            const auto found = materials.find(id);
            if (found == materials.end())
            {
                Message("Library not found: " + id);
                return false;
            }
            material = &found->second;
        }
        else
        {
            // Unbound: the document's material of that id, else one named by the symbol.
            const auto found = materials.find(symbol);
            if (found != materials.end()) material = &found->second;
        }
        ZVyxMaterial* shown = material ? material->material : nullptr;
        if (!shown)
        {
            // The placeholder is remembered by symbol, so every mesh with that unbound symbol
            // shows the same material. This also keeps the sharing keys of InstanceAttribute
            // equal, as they contain the material's address.
            auto placeholder = unboundSymbols.find(symbol);
            if (placeholder == unboundSymbols.end())
            {
                ZVyxMaterial* made = manager->CreateMaterial(symbol.c_str());
                if (!made) return false;
                placeholder = unboundSymbols.emplace(symbol, made).first;
            }
            shown = placeholder->second;
        }
        // A null entry is kept for a placeholder, so that the lists stay in step and BindMaterials
        // knows there are no textures to bind.
        bound.push_back(material);
        chosen.push_back(shown);
        // The layer of the set each texture's texcoord is bound to, else the texture's place.
        ZHookVector<int> layers;
        for (size_t j = 0; material && j < material->textures.size(); ++j)
        {
            // A texture whose texcoord "UV1" is bound to set 2 goes to layer 2; with no such
            // binding the second texture, j = 1, goes to layer 1.
            const auto set = j < material->texcoords.size() ? sets.find(symbol + " " + material->texcoords[j]) : sets.end();
            layers.push_back(set != sets.end() ? set->second : static_cast<int>(j));
        }
        // Added even when the symbol has no textures, since BindMaterials and the sharing key look
        // the layers up by symbol number.
        binding.layers.push_back(std::move(layers));
    }
    return true;
}

// Writes a binding made by ResolveBinding for the same item onto the mesh: materials go to layer
// 0, textures to the layers chosen for them. It changes the mesh, so it is called only on one that
// no other node shares yet.
bool ZColladaReadState::BindMaterials(ZVyxMesh* mesh, const ZColladaLibraryItem& item, const ZColladaBinding& binding)
{
    if (item.symbols.empty()) return true;
    const ZHookVector<const ZColladaMaterial*>& bound = binding.bound;
    const size_t polygons = item.polygonSymbols.size();
    // A mesh without polygons counts as not all the same. It then gets by-polygon mapping with no
    // indices, and polygonSymbols[0] is never read.
    bool allSame = polygons > 0;
    for (size_t p = 1; p < polygons && allSame; ++p) allSame = item.polygonSymbols[p] == item.polygonSymbols[0];
    if (mesh->GetLayerCount() == 0 && mesh->CreateLayer() < 0) return false;
    ZVyxLayerElementMaterial* element = mesh->GetLayer(0)->GetOrCreateMaterials();
    if (!element) return false;
    // The element may already exist on the mesh; its old entries would shift the positions that
    // the polygon indices refer to.
    element->Clear();
    element->SetReferenceMode(eINDEX_TO_DIRECT);
    element->SetMappingMode(allSame ? eALL_SAME : eBY_POLYGON);
    // Added in symbol order, so that a polygon's symbol number is at the same time the index of
    // its material.
    for (ZVyxMaterial* m : binding.shown) element->GetDirectArray().Add(m);
    const int indexCount = allSame ? 1 : static_cast<int>(polygons);
    if (element->GetIndexArray().SetCount(indexCount) < indexCount) return false;
    // Symbols 0, 0, 0 give a single index 0 for the whole mesh; 0, 1, 0 give one index for each
    // polygon.
    for (int p = 0; p < indexCount; ++p) element->GetIndexArray()[p] = item.polygonSymbols[p];

    // Texture j of a material goes to layer j, shown on that material's polygons.
    for (size_t s = 0; s < bound.size(); ++s)
    {
        if (!bound[s]) continue;
        for (size_t j = 0; j < bound[s]->textures.size(); ++j)
        {
            const int layerIndex = binding.layers[s][j];
            // Layers are added until the wanted index exists: a mesh with one layer and index 2
            // gets layers 1 and 2. Any layer in between simply has no texture from this step.
            while (mesh->GetLayerCount() <= layerIndex)
                if (mesh->CreateLayer() < 0) return false;
            ZVyxLayerElementTexture* textures = mesh->GetLayer(layerIndex)->GetOrCreateTextures();
            if (!textures) return false;
            ZVyxTexture* texture = bound[s]->textures[j];
            textures->SetReferenceMode(eINDEX_TO_DIRECT);
            textures->SetMappingMode(allSame ? eALL_SAME : eBY_POLYGON);
            textures->SetBlendMode(texture->GetBlendMode() != 0 ? 1 : 0);
            // Materials of one effect hold the same texture pointers, so a texture may already be
            // in this layer from an earlier symbol; its index is then used again.
            int at = -1;
            for (int t = 0; t < textures->GetDirectArray().GetCount() && at < 0; ++t)
                if (textures->GetDirectArray()[t] == texture) at = t;
            if (at < 0) at = textures->GetDirectArray().Add(texture);
            ZDynamicArrayTemplate<int>& indices = textures->GetIndexArray();
            // Indices written for earlier symbols must survive, so only the new entries start at
            // -1, which stands for no texture. With symbol 0 on polygons 0 and 1 and symbol 1 on
            // polygon 2, the layer first holds 0, 0, -1 and then, for a second texture, 0, 0, 1.
            const int held = indices.GetCount();
            if (indices.SetCount(indexCount) < indexCount) return false;
            for (int p = held; p < indexCount; ++p) indices[p] = -1;
            // With all-same mapping only the first entry exists, and just the symbol that the
            // polygons use matches it; other symbols leave it unchanged.
            for (int p = 0; p < indexCount; ++p)
                if (item.polygonSymbols[p] == static_cast<int>(s)) indices[p] = at;
        }
    }
    return true;
}
} // namespace vyxplugins_200602
