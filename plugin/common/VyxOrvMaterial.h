#pragma once
// The plug-in's material and texture classes, made by the plug-in's SDK manager. A material
// keeps the host standard materials made from it (one per texture it is combined with) and, on
// export, the host material it came from; a texture keeps its host bitmap texture.
#include "host/HostMaterial.h"
#include "sdk/scene/ZVyxMaterial.h"
#include "sdk/scene/ZVyxTexture.h"

#include <memory>
#include <utility>
#include <vector>

namespace vyxplugins_200602
{
class VyxOrvUserParams;

class VyxOrvMaterial : public ZVyxMaterial
{
public:
    VyxOrvMaterial(ZVyxSdkManager* manager, const char* name) : ZVyxMaterial(manager, name) {}

    // The host material of this material with the texture (null or a ghost: the plain one),
    // made on first use.
    std::shared_ptr<orvhost::StdMat> GetHostMaterial(ZVyxTexture* texture, const VyxOrvUserParams& params);
    // A new host standard material from this material's values.
    std::shared_ptr<orvhost::StdMat> CreateHostMaterial();
    // Export: this material's values from the host material.
    VyxOrvMaterial* FillFromHostMaterial(orvhost::Mtl* host);
    void SetSourceMaterial(orvhost::Mtl* host) { mSource = host; }
    orvhost::Mtl* GetSourceMaterial() const { return mSource; }
    const std::vector<std::shared_ptr<orvhost::StdMat>>& GetCreatedMaterials() const { return mCreated; }
    bool HasSingleName() const { return mSingleName; }
    void SetSingleName(bool on) { mSingleName = on; }

private:
    orvhost::Mtl* mSource = nullptr;
    std::vector<std::shared_ptr<orvhost::StdMat>> mCreated;
    bool mSingleName = false;
    std::vector<std::pair<ZVyxTexture*, std::shared_ptr<orvhost::StdMat>>> mTextureCache;
};

class VyxOrvTexture : public ZVyxTexture
{
public:
    VyxOrvTexture(ZVyxSdkManager* manager, const char* name) : ZVyxTexture(manager, name) {}

    orvhost::BitmapTex* GetHostTexmap() const { return mHostTexmap.get(); }
    const std::shared_ptr<orvhost::BitmapTex>& GetHostTexmapShared() const { return mHostTexmap; }
    // The previous one.
    std::shared_ptr<orvhost::BitmapTex> SetHostTexmap(std::shared_ptr<orvhost::BitmapTex> map)
    {
        std::swap(map, mHostTexmap);
        return map;
    }
    // A host bitmap texture from this texture; null (and none stored) without a file name.
    orvhost::BitmapTex* CreateHostTexmap();

private:
    std::shared_ptr<orvhost::BitmapTex> mHostTexmap;
};

// A placeholder texture ("OrvGhost", "ZorlaGhost", "VyxGhostTex") of no alpha or no file counts
// as no texture.
bool IsGhostTexture(const ZVyxTexture* texture);
// The translation (x, y) of the texture turn about (0.5, 0.5, 0.5) by the Euler angles u, v, w
// (degrees): sign +1 moves the centre to the origin after the turn (export), -1 before (import).
void TextureTurnTranslation(double u, double v, double w, double sign, double& x, double& y);
} // namespace vyxplugins_200602
