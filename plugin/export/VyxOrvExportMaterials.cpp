// Material and texture export: a mesh's host material (standard or multi) as SDK materials,
// and its diffuse bitmaps as textures shared by every mesh that uses them.
#include "plugin/export/VyxOrvExport.h"

#include "plugin/host/HostUtilities.h"
#include "plugin/common/VyxOrvMaterial.h"
#include "sdk/scene/ZVyxMesh.h"
#include "sdk/scene/ZVyxScene.h"
#include "sdk/scene/ZVyxTakeNodeContainer.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>

namespace vyxplugins_200602
{
namespace
{
// Turns a mesh's host material into SDK materials, then walks the same material tree for diffuse
// bitmaps and attaches a texture for each. A texture remembers its host bitmap, and that pointer
// is how a later mesh finds and reuses it. Files missing at their stored path are looked for
// beside the scene and then in the host's directories. Materials must be on the mesh before its
// textures are exported with an index list, because the list is filled by matching the mesh's
// materials to their source.
constexpr double kTextureRadToDeg = 57.29577951308232;
// Compared with angles already in degrees, so rounding noise around zero does not count as a
// rotation.
constexpr double kTextureAngleEpsilon = 1.1920928955078125e-07;
// The host directories searched for a moved texture, in this order.
constexpr int kTextureDirectories[] = {1, 7, 14, 3, 2, 8, 0, 5, 6, 4, 9, 10, 11, 12, 13, 15, 16, 19, 20};

bool TextureFileExists(const std::string& path)
{
    // An empty path is rejected before stat is called, and a directory of that name does not count
    // as a file.
    struct stat info;
    return !path.empty() && stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// The file part of a name, after its last slash or backslash.
std::string TextureFilePart(const std::string& name)
{
    // A name that ends in a slash gives an empty string.
    const size_t at = name.find_last_of("/\\");
    return at == std::string::npos ? name : name.substr(at + 1);
}

// A drive ("?:\...") or network ("\\...") path.
bool IsForeignTexturePath(const std::string& name)
{
    // The cast is needed because isalpha is undefined for negative char values. A drive path
    // written with a forward slash, such as "C:/a.png", does not match.
    const bool drive = name.size() >= 3 && std::isalpha(static_cast<unsigned char>(name[0])) && name[1] == ':' &&
                       name[2] == '\\';
    return drive || name.rfind("\\\\", 0) == 0;
}

// One entry per slot: a sub-material met first gets the next index, a repeat the index of its
// first slot, an empty slot -1.
std::vector<VyxOrvExport::SubMaterial> BuildSubMaterialList(const orvhost::MultiMtl& multi)
{
    std::vector<VyxOrvExport::SubMaterial> list;
    int next = 0;
    for (int slot = 0; slot < multi.NumSubMtls(); ++slot) {
        orvhost::Mtl* sub = multi.GetSubMtl(slot);
        VyxOrvExport::SubMaterial entry{sub, false, -1};
        for (const VyxOrvExport::SubMaterial& earlier : list)
            if (sub && earlier.material == sub) {
                entry.index = earlier.index;
                break;
            }
        // Slots A, empty, B, A get the indices 0, -1, 1, 0, with first set on slots 0 and 2 only.
        if (sub && entry.index < 0) {
            entry.first = true;
            entry.index = next++;
        }
        list.push_back(entry);
    }
    return list;
}
} // namespace

// Sets kind to 0 for no or an unsupported material, 1 for standard and 2 for multi. The result is
// true when at least one SDK material was made, so a multi-material with only empty slots gives
// kind 2 and false.
bool VyxOrvExport::ExportMaterials(int& kind, orvhost::Mtl* material, std::vector<SubMaterial>& subs, ZVyxMesh* mesh)
{
    kind = 0;
    subs.clear();
    if (!material) return false;
    auto make = [&](orvhost::Mtl* from) {
        auto* made = static_cast<VyxOrvMaterial*>(mManager.CreateMaterial(material->GetName().c_str()));
        if (!made) return false;
        made->FillFromHostMaterial(from);
        mesh->AddMaterial(made, 0);
        return true;
    };
    if (material->ClassID() == orvhost::kMultiMtlClass) {
        auto* multi = dynamic_cast<orvhost::MultiMtl*>(material);
        if (!multi) return false;
        subs = BuildSubMaterialList(*multi);
        kind = 2;
        bool made = false;
        // The call to make stands left of the ||, so it still runs for later entries once one has
        // succeeded. Repeated and empty slots are passed over.
        for (const SubMaterial& entry : subs)
            if (entry.first) made = make(entry.material) || made;
        return made;
    }
    if (material->ClassID() == orvhost::kStdMtlClass) {
        kind = 1;
        return make(material);
    }
    return false;
}

void VyxOrvExport::ExportTextures(INode* hostNode, ZVyxMesh* mesh, std::vector<int>* textureIndex, orvhost::Mtl* m)
{
    // Depth first over the switched-on sub-materials, each material once: a material shared
    // by several slots adds nothing the second time, and shared nesting cannot grow the walk.
    std::vector<orvhost::Mtl*> work{m}, seen;
    while (!work.empty()) {
        orvhost::Mtl* at = work.back();
        work.pop_back();
        // Unwrapped before the seen test, so a wrapper and the material inside it count as one. An
        // empty wrapper gives null, which the next line drops.
        if (at && at->ClassID() == orvhost::kWrapperMtlClass) at = at->GetSubMtl(0);
        if (!at || std::find(seen.begin(), seen.end(), at) != seen.end()) continue;
        seen.push_back(at);
        if (at->NumSubMtls() == 0) {
            auto* std = dynamic_cast<orvhost::StdMat*>(at);
            std::shared_ptr<orvhost::Texmap> map = std ? std->maps[orvhost::kDiffuseMap] : nullptr;
            if (map && map->ClassID() == orvhost::kBitmapTexClass)
                if (auto bitmap = std::dynamic_pointer_cast<orvhost::BitmapTex>(map))
                    ExportTexture(bitmap, hostNode, mesh, textureIndex, at);
            continue;
        }
        auto* multi = dynamic_cast<orvhost::MultiMtl*>(at);
        // Pushed last to first, so that slot 0 is handled first. Only a multi-material has
        // switches; sub-materials of other kinds are all followed.
        for (int j = at->NumSubMtls() - 1; j >= 0; --j)
            if (!multi || multi->SubSwitch(j)) work.push_back(at->GetSubMtl(j));
    }
}

void VyxOrvExport::ExportTexture(const std::shared_ptr<orvhost::BitmapTex>& bitmap, INode* hostNode, ZVyxMesh* mesh,
                                 std::vector<int>* textureIndex, orvhost::Mtl* owner)
{
    VyxOrvTexture* texture = nullptr;
    ZDynamicArrayTemplate<ZVyxTakeNodeContainer*> made(16);
    mScene->FillTextureArray(made);
    for (ZVyxTakeNodeContainer* earlier : made) {
        auto* orv = dynamic_cast<VyxOrvTexture*>(earlier);
        // Identity of the host bitmap decides, not the file name: two bitmaps that name the same
        // file get a texture each.
        if (orv && orv->GetHostTexmap() == bitmap.get()) {
            texture = orv;
            break;
        }
    }
    for (int i = 0; !texture && i < mesh->GetTextureCount(0); ++i) {
        auto* orv = dynamic_cast<VyxOrvTexture*>(mesh->GetTexture(i, 0));
        if (orv && orv->GetHostTexmap() == bitmap.get()) texture = orv;
    }
    if (!texture) {
        std::string file = bitmap->GetMapName();
        // The stored name is tried as it stands before the search. If both fail, the warning is
        // added and the texture is still made with the original name.
        if (!TextureFileExists(file)) {
            const std::string found = FindTextureFile(file);
            if (found.empty())
                mWarnings->AddDetail(eWarningTextureNotFound, ZString(file.c_str()));
            else
                file = found;
        }
        texture = static_cast<VyxOrvTexture*>(mManager.CreateTexture(bitmap->GetName().c_str()));
        if (!texture) return;
        texture->SetHostTexmap(bitmap);
        texture->SetFileName(file.c_str());
        const orvhost::UVGen& g = bitmap->uvGen;
        const double u = g.uAngle * kTextureRadToDeg, v = g.vAngle * kTextureRadToDeg, w = g.wAngle * kTextureRadToDeg;
        texture->SetDefaultScale(g.uTiling, g.vTiling);
        // Host source 0 becomes 2, 2 becomes 1, and the rest become 0.
        texture->SetAlphaSource(bitmap->alphaSource == 0 ? 2 : bitmap->alphaSource == 2 ? 1 : 0);
        texture->SetMaterialMode(0);
        double tx = 0, ty = 0;
        TextureTurnTranslation(u, v, w, 1.0, tx, ty);
        // The offset is scaled by the tiling and negated, then the shift caused by the turn is
        // taken off: offset 0.25 with tiling 2 gives -0.5 - tx.
        texture->SetDefaultTranslation(-double(g.uOffset) * g.uTiling - tx, -double(g.vOffset) * g.vTiling - ty);
        texture->SetDefaultRotation(u, v, w);
        // Only turns about u and v warn; a turn about w alone does not.
        if (u > kTextureAngleEpsilon || u < -kTextureAngleEpsilon || v > kTextureAngleEpsilon ||
            v < -kTextureAngleEpsilon)
            mWarnings->AddDetail(eWarningTextureRotation, texture->GetNameWithoutPrefix());
        // A mapping modifier on the node takes precedence: the bitmap's own axis is read only when
        // there is none, with 0, 1 and other values becoming 2, 0 and 1.
        auto* uvw = dynamic_cast<orvhost::UVWMapModifier*>(FindModifier(hostNode, orvhost::kUVWMapModifierClass));
        if (uvw && uvw->mapping == 3)
            texture->SetPlanarMappingNormal(uvw->axis);
        else if (!uvw && g.mappingKind == 1)
            texture->SetPlanarMappingNormal(g.axis == 0 ? 2 : g.axis == 1 ? 0 : 1);
        texture->SetMappingType(6);
    }
    // Reached for new and reused textures alike, since each mesh needs its own connection and
    // index.
    const int index = mesh->AddTexture(texture, 0);
    if (!textureIndex || index < 0) return;
    // Bounded by both the mesh's materials and the caller's list, which is not grown here. The
    // first material made from owner takes the index.
    for (int i = 0; i < mesh->GetMaterialCount(0) && size_t(i) < textureIndex->size(); ++i) {
        auto* material = dynamic_cast<VyxOrvMaterial*>(mesh->GetMaterial(i, 0));
        if (material && material->GetSourceMaterial() == owner) {
            (*textureIndex)[size_t(i)] = index;
            break;
        }
    }
}

std::string VyxOrvExport::FindTextureFile(const std::string& fileName) const
{
    // Without a host, or with a scene path that has no slash, the folder is the current directory.
    const std::string scene = mHost ? mHost->scenePath : std::string();
    const size_t slash = scene.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : scene.substr(0, slash);
    // Other names keep their folders: "maps/a.png" with a scene in "/p" is tried as
    // "/p/maps/a.png".
    const std::string name = IsForeignTexturePath(fileName) ? TextureFilePart(fileName) : fileName;
    if (TextureFileExists(folder + "/" + name)) return folder + "/" + name;
    for (int directory : kTextureDirectories) {
        std::string found = FindInHostDirectory(directory, name);
        if (!found.empty()) return found;
    }
    return std::string();
}

std::string VyxOrvExport::FindInHostDirectory(int directory, const std::string& fileName) const
{
    // The range check comes before the table is indexed; an unset directory is skipped, as its
    // path would otherwise start at the root.
    if (!mHost || directory < 0 || directory > 20 || mHost->directories[directory].empty()) return std::string();
    const std::string path = mHost->directories[directory] + "/" + fileName;
    return TextureFileExists(path) ? path : std::string();
}
} // namespace vyxplugins_200602
