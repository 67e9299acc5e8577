// Materials and textures between the SDK and the host: host standard materials and bitmap
// textures made from imported ones, and an SDK material filled from a host material on export.
#include "plugin/common/VyxOrvMaterial.h"

#include "plugin/options/VyxOrvUserParams.h"
#include "sdk/base/ZgeEuler.h"

#include <string>

namespace vyxplugins_200602
{
namespace
{
using orvhost::Point3;

constexpr double kMaterialEpsilon = 2.220446049250313e-16;

std::string MaterialShortName(const ZVyxObject& object)
{
    return object.GetNameWithoutPrefix().Buffer();
}

Point3 MaterialPoint(const ZVyxColor& c)
{
    return Point3(float(c.mRed), float(c.mGreen), float(c.mBlue));
}
} // namespace

// The turned centre is half the sum of the matrix's first three rows; the result is its offset
// from 0.5, negated for sign -1. A half turn about w puts the centre at (-0.5, -0.5), so sign +1
// gives x = y = -1 and sign -1 gives x = y = 1. Zero angles give 0.
void TextureTurnTranslation(double u, double v, double w, double sign, double& x, double& y)
{
    double m[16] = {};
    vyxplugins_200602_ZBaselib::ZgeEulerToMatrix(m, u, v, w);
    // Rows act on row vectors: the moved centre (0.5, 0.5, 0.5) turned, less the centre.
    double t[3];
    for (int j = 0; j < 3; ++j)
        t[j] = sign * (0.5 * (m[j] + m[4 + j] + m[8 + j]) - 0.5);
    x = t[0];
    y = t[1];
}

// The name alone is not enough: the default alpha must also be about zero or the file name empty,
// so a real picture carrying such a name is kept. Null answers false.
bool IsGhostTexture(const ZVyxTexture* texture)
{
    if (!texture) return false;
    const std::string name = MaterialShortName(*texture);
    if (name != "OrvGhost" && name != "ZorlaGhost" && name != "VyxGhostTex") return false;
    const double alpha = texture->GetDefaultAlpha();
    const char* file = texture->GetFileName();
    return (alpha > -kMaterialEpsilon && alpha < kMaterialEpsilon) || !file || !*file;
}

// The cache is searched by texture pointer, so later changes to this material or the options do
// not reach a host material already built.
std::shared_ptr<orvhost::StdMat> VyxOrvMaterial::GetHostMaterial(ZVyxTexture* texture,
                                                                 const VyxOrvUserParams& params)
{
    // Must precede the search, so that ghosts and null share the one entry kept under null.
    if (IsGhostTexture(texture)) texture = nullptr;
    for (const auto& [cached, host] : mTextureCache)
        if (cached == texture) return host;
    std::shared_ptr<orvhost::StdMat> host = CreateHostMaterial();
    if (texture) {
        auto* orv = static_cast<VyxOrvTexture*>(texture);
        if (!orv->GetHostTexmap()) orv->CreateHostTexmap();
        if (orv->GetHostTexmap()) {
            host->SetSubTexmap(orvhost::kDiffuseMap, orv->GetHostTexmapShared());
            host->mapAmount[orvhost::kDiffuseMap] = 1.0f;
            host->mapEnabled[orvhost::kDiffuseMap] = true;
            host->SetName(host->GetName() + "_" + MaterialShortName(*texture));
            if (params.GetBool(kImportEnableTexDisplay)) host->flags |= 0x8;
        }
    }
    // Stored even when the texture gave no map, so later calls for it get this same plain
    // material.
    mTextureCache.emplace_back(texture, host);
    return host;
}

std::shared_ptr<orvhost::StdMat> VyxOrvMaterial::CreateHostMaterial()
{
    std::shared_ptr<orvhost::StdMat> host = orvhost::NewDefaultStdMat();
    host->SetName(MaterialShortName(*this));
    // Matches are exact and case-sensitive; another name leaves the shading that NewDefaultStdMat
    // set.
    const std::string shading = GetShadingModel();
    if (shading == "phong")
        host->shading = 1;
    else if (shading == "const")
        host->shading = 0;
    else if (shading == "metal")
        host->shading = 2;
    else if (shading == "blinn")
        host->shading = 3;
    host->ambient = MaterialPoint(GetAmbientColor());
    host->diffuse = MaterialPoint(GetDiffuseColor());
    const Point3& a = host->ambient;
    const Point3& d = host->diffuse;
    host->lockAmbientDiffuse = a.x == d.x && a.y == d.y && a.z == d.z;
    host->specular = MaterialPoint(GetSpecularColor());
    // FillFromHostMaterial inverts the same way: a factor of 0.25 becomes 0.75 here and 0.25 again
    // on export.
    host->shininess = float(1.0 - GetShininessFactor());
    host->shineStrength = 0.0f;
    host->opacity = float(GetOpacityFactor());
    const ZVyxColor e = GetEmissiveColor();
    host->selfIllumColorOn = false;
    // The weights add up to 1, so white gives 1 and pure green 0.59; the hue is lost.
    host->selfIllum = float(0.3 * e.mRed + 0.59 * e.mGreen + 0.11 * e.mBlue);
    mCreated.push_back(host);
    return host;
}

// Null changes nothing; a material that is not a StdMat passes on only its name and its pointer,
// which is kept without ownership.
VyxOrvMaterial* VyxOrvMaterial::FillFromHostMaterial(orvhost::Mtl* host)
{
    if (!host) return this;
    SetName(host->GetName().c_str(), true);
    SetSourceMaterial(host);
    auto* std = dynamic_cast<orvhost::StdMat*>(host);
    if (!std) return this;
    auto color = [](const Point3& p, float k = 1.0f) { return ZVyxColor(p.x * k, p.y * k, p.z * k, 1.0); };
    SetAmbientColor(color(std->ambient));
    SetDiffuseColor(color(std->diffuse));
    // The strength is folded into the colour: 0.8 at strength 0.5 becomes 0.4.
    SetSpecularColor(color(std->specular, std->shineStrength));
    SetShininessFactor(1.0 - std->shininess);
    SetOpacityFactor(std->opacity);
    if (std->selfIllumColorOn)
        SetEmissiveColor(color(std->selfIllumColor));
    else
        SetEmissiveColor(ZVyxColor(std->selfIllum, std->selfIllum, std->selfIllum, 1.0));
    if (host->ClassID() == orvhost::kStdMtlClass || host->ClassID() == orvhost::kStdMtl2Class) {
        const char* models[] = {"const", "phong", "metal", "blinn"};
        // Values other than 0, 2 and 3 become phong, which also keeps the index inside the table.
        SetShadingModel(std->shading == 0 || std->shading == 2 || std->shading == 3 ? models[std->shading] : "phong");
    }
    SetReflectivityFactor(0.0);
    return this;
}

orvhost::BitmapTex* VyxOrvTexture::CreateHostTexmap()
{
    const char* file = GetFileName();
    if (!file || !*file) {
        mHostTexmap.reset();
        return nullptr;
    }
    std::shared_ptr<orvhost::BitmapTex> map = orvhost::NewDefaultBitmapTex();
    map->SetName(MaterialShortName(*this));
    map->SetMapName(file);
    // The host's loader opens regular files only.
    map->LoadMapFile();
    orvhost::UVGen& g = map->uvGen;
    g.uTiling = float(GetDefaultScaleU());
    g.vTiling = float(GetDefaultScaleV());
    double cx = 0, cy = 0;
    TextureTurnTranslation(GetDefaultRotationU(), GetDefaultRotationV(), GetDefaultRotationW(), -1.0, cx, cy);
    // Translation 0.5 with tiling 2 and no turn gives -0.25. After a half turn about w, cx is 1,
    // so a translation of 1, which merely holds the centre in place, gives offset 0. Zero tiling
    // cannot be divided by and also gets 0.
    g.uOffset = g.uTiling != 0 ? float(-(GetDefaultTranslationU() - cx) / g.uTiling) : 0.0f;
    g.vOffset = g.vTiling != 0 ? float(-(GetDefaultTranslationV() - cy) / g.vTiling) : 0.0f;
    constexpr double kDegToRad = 0.017453292519943295;
    g.uAngle = float(GetDefaultRotationU() * kDegToRad);
    g.vAngle = float(GetDefaultRotationV() * kDegToRad);
    g.wAngle = float(GetDefaultRotationW() * kDegToRad);
    switch (GetAlphaSource()) {
    case 0: map->alphaSource = 3; break;
    case 1: map->alphaSource = 2; break;
    case 2: map->alphaSource = 0; break;
    default: break;
    }
    g.further = 0;
    mHostTexmap = std::move(map);
    return mHostTexmap.get();
}
} // namespace vyxplugins_200602
