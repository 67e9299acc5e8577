#pragma once
// The stand-in host's materials: standard and multi materials, the wrapper material, bitmap
// textures with their UV generator, the UVW-map modifier and the material editor's slots.
#include "host/HostApp.h"

#include <memory>
#include <string>
#include <vector>

namespace orvhost
{
inline constexpr Class_ID kStdMtlClass{2, 0};
inline constexpr Class_ID kStdMtl2Class{3, 0};
inline constexpr Class_ID kMultiMtlClass{512, 0};
inline constexpr Class_ID kWrapperMtlClass{0x255, 0};
inline constexpr Class_ID kBitmapTexClass{576, 0};
inline constexpr Class_ID kUVWMapModifierClass{0x000F72B1, 0};
// The material editor interface (746274670, 385562068).
inline constexpr Interface_ID kMtlEditInterface{746274670u, 385562068u};
inline constexpr int kMtlEditorSlots = 24;

// Sub-texture slot 1 of a standard material: the diffuse map.
inline constexpr int kDiffuseMap = 1;
inline constexpr int kStdMapSlots = 12;

class MtlBase
{
public:
    explicit MtlBase(Class_ID id) : mClassId(id) {}
    virtual ~MtlBase() = default;
    Class_ID ClassID() const { return mClassId; }
    const std::string& GetName() const { return mName; }
    void SetName(std::string name) { mName = std::move(name); }

private:
    Class_ID mClassId;
    std::string mName;
};

class Texmap : public MtlBase
{
public:
    using MtlBase::MtlBase;
};

// The texture coordinates' generator of a bitmap texture. Angles in radians; mapping kind 1 is
// planar from the object's axis.
struct UVGen
{
    float uTiling = 1, vTiling = 1, uOffset = 0, vOffset = 0;
    float uAngle = 0, vAngle = 0, wAngle = 0;
    int mappingKind = 0;
    int axis = 0;
    int further = 0; // a setting the plug-in only writes
};

class BitmapTex : public Texmap
{
public:
    BitmapTex() : Texmap(kBitmapTexClass) {}
    const std::string& GetMapName() const { return mapName; }
    void SetMapName(std::string name) { mapName = std::move(name); }
    // Opens the map file when it is a regular file (never a folder, device or pipe); false
    // otherwise. The bitmap is then marked loaded.
    bool LoadMapFile();
    std::string mapName;
    int alphaSource = 0; // 0 image alpha, 1 RGB intensity, 2 none, 3 opaque
    UVGen uvGen;
    bool loaded = false;
};

class Mtl : public MtlBase
{
public:
    using MtlBase::MtlBase;
    virtual int NumSubMtls() const { return 0; }
    virtual Mtl* GetSubMtl(int) const { return nullptr; }
};

class StdMat : public Mtl
{
public:
    explicit StdMat(Class_ID id = kStdMtlClass) : Mtl(id) {}
    Texmap* GetSubTexmap(int i) const { return i >= 0 && i < kStdMapSlots ? maps[i].get() : nullptr; }
    void SetSubTexmap(int i, std::shared_ptr<Texmap> map)
    {
        if (i >= 0 && i < kStdMapSlots) maps[i] = std::move(map);
    }
    int shading = 1; // 0 constant, 1 phong, 2 metal, 3 blinn
    Point3 ambient{0.1f, 0.1f, 0.1f}, diffuse{0.5f, 0.5f, 0.5f}, specular{0.9f, 0.9f, 0.9f};
    float shininess = 0.1f, shineStrength = 0.0f, opacity = 1.0f;
    float selfIllum = 0.0f;
    bool selfIllumColorOn = false;
    Point3 selfIllumColor;
    bool lockAmbientDiffuse = false;
    uint32_t flags = 0; // 0x8: the map shows in the viewport
    std::shared_ptr<Texmap> maps[kStdMapSlots];
    float mapAmount[kStdMapSlots] = {};
    bool mapEnabled[kStdMapSlots] = {};
};

// A multi-material or a wrapper: sub-materials by slot, each with its switch.
class MultiMtl : public Mtl
{
public:
    explicit MultiMtl(Class_ID id = kMultiMtlClass) : Mtl(id) {}
    int NumSubMtls() const override { return int(subs.size()); }
    Mtl* GetSubMtl(int i) const override { return i >= 0 && i < NumSubMtls() ? subs[size_t(i)].get() : nullptr; }
    bool SubSwitch(int i) const { return i >= 0 && size_t(i) < on.size() && on[size_t(i)]; }
    void SetNumSubMtls(int n)
    {
        subs.resize(size_t(n));
        on.resize(size_t(n), true);
    }
    std::vector<std::shared_ptr<Mtl>> subs;
    std::vector<bool> on;
};

// The UVW-map modifier: its mapping query answers 3 for planar maps, its parameter 12 the axis.
class UVWMapModifier : public Modifier
{
public:
    UVWMapModifier() : Modifier(kUVWMapModifierClass) {}
    int mapping = 3;
    int axis = 2; // 0 X, 1 Y, 2 Z
};

// The material editor: 24 slots on the host.
class MtlEditInterface
{
public:
    explicit MtlEditInterface(Interface* host) : mHost(host) {}
    void PutMtlToMtlEditor(std::shared_ptr<Mtl> mtl, int slot)
    {
        if (mHost && slot >= 0 && slot < kMtlEditorSlots) mHost->mtlEditorSlots[slot] = std::move(mtl);
    }
    Mtl* GetMtlSlot(int slot) const
    {
        return mHost && slot >= 0 && slot < kMtlEditorSlots ? mHost->mtlEditorSlots[slot].get() : nullptr;
    }

private:
    Interface* mHost;
};

// Makers of the host's default materials and textures.
std::shared_ptr<StdMat> NewDefaultStdMat();
std::shared_ptr<BitmapTex> NewDefaultBitmapTex();
std::shared_ptr<MultiMtl> NewDefaultMultiMtl();
} // namespace orvhost
