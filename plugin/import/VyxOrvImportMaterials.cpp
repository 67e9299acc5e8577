// Material import: the host materials of a mesh from its layer-0 materials and textures (one
// per distinct pair, in first-use order), their assignment to the host node, and the material
// editor filled at the end of an import.
#include "plugin/import/VyxOrvImport.h"

#include "host/HostMaterial.h"
#include "plugin/common/VyxOrvMaterial.h"
#include "plugin/common/VyxOrvNode.h"
#include "sdk/scene/ZVyxLayer.h"
#include "sdk/scene/ZVyxMesh.h"
#include "sdk/scene/ZVyxScene.h"
#include "sdk/scene/ZVyxTakeNodeContainer.h"

#include <algorithm>

namespace vyxplugins_200602
{
namespace
{
// The element's index for a polygon: -1 when it has none or names nothing in [0, count).
int PolygonElementIndex(const ZVyxLayerElement* element, int polygon, int count, bool& damaged)
{
    const ZDynamicArrayTemplate<int>& indices = element->GetIndexArray();
    // A polygon beyond the index array marks the mesh as damaged, while a negative index below is
    // taken as "no element" and is not reported.
    if (polygon < 0 || polygon >= indices.GetCount()) {
        damaged = true;
        return -1;
    }
    const int index = indices[polygon];
    if (index < 0) return -1;
    if (index >= count) {
        damaged = true;
        return -1;
    }
    return index;
}

enum EMaterialMapping
{
    eMapsNone,
    eMapsSame,
    eMapsPolygon,
    eMapsOther,
};

// Reduces the file's mapping modes to the cases that BuildMeshMaterials tells apart. An element
// without entries counts as unmapped whatever its mode says. By-vertice mapping is read as one
// material for the whole mesh, but for textures it is not supported.
EMaterialMapping MaterialMapping(const ZVyxLayerElement* element, int count, bool materials)
{
    if (!element || count == 0) return eMapsNone;
    switch (element->GetMappingMode()) {
    case eNO_MAPPING_INFORMATION: return eMapsNone;
    case eALL_SAME: return eMapsSame;
    case eBY_VERTICE: return materials ? eMapsSame : eMapsOther;
    case eBY_POLYGON: return eMapsPolygon;
    default: return eMapsOther;
    }
}
} // namespace

// Fills list with the host materials and perPolygon with an index into it for each polygon.
// perPolygon stays empty when one material serves the whole mesh, and CreateMesh then gives its
// faces number 0. False means there is nothing to assign.
bool VyxOrvImport::BuildMeshMaterials(VyxOrvNode* node, std::vector<std::shared_ptr<orvhost::Mtl>>& list,
                                      std::vector<int>& perPolygon)
{
    list.clear();
    perPolygon.clear();
    auto* mesh = dynamic_cast<ZVyxMesh*>(node->GetNodeAttribute());
    ZVyxLayer* layer = mesh ? mesh->GetLayer(0) : nullptr;
    if (!layer) return false;
    const int m = mesh->GetMaterialCount(0), t = mesh->GetTextureCount(0);
    if (m == 0 && t == 0) return false;
    const EMaterialMapping materialMapping = MaterialMapping(layer->GetMaterials(), m, true);
    const EMaterialMapping textureMapping = MaterialMapping(layer->GetTextures(), t, false);
    bool damaged = false;

    // The list index of a (material, texture) pair, its host material appended at first use.
    auto entry = [&](ZVyxMaterial* material, ZVyxTexture* texture) {
        if (!material) return 0;
        // The texture is part of the request, so one file material used with two textures can take
        // two places in the list.
        const std::shared_ptr<orvhost::StdMat> host =
            static_cast<VyxOrvMaterial*>(material)->GetHostMaterial(texture, *mParams);
        auto found = std::find(list.begin(), list.end(), host);
        if (found != list.end()) return int(found - list.begin());
        list.push_back(host);
        return int(list.size()) - 1;
    };
    // Materials made to carry textures that have none, by texture index (-1: the node's name).
    std::vector<std::pair<int, ZVyxMaterial*>> carriers;
    auto carrier = [&](int textureIndex) -> ZVyxMaterial* {
        // Reusing the carrier matters in the polygon loop: otherwise each polygon with the same
        // texture would create another material in the manager.
        for (const auto& [index, made] : carriers)
            if (index == textureIndex) return made;
        ZVyxTexture* texture = textureIndex >= 0 ? mesh->GetTexture(textureIndex, 0) : nullptr;
        const ZString name = texture ? texture->GetNameWithoutPrefix() : node->GetNameWithoutPrefix();
        ZVyxMaterial* made = mManager.CreateMaterial(name.Buffer());
        carriers.emplace_back(textureIndex, made);
        return made;
    };
    // Where there is no mapping by polygon, the last material and the last texture of the layer
    // are the ones used.
    ZVyxMaterial* lastMaterial = m > 0 ? mesh->GetMaterial(m - 1, 0) : nullptr;
    ZVyxTexture* lastTexture = t > 0 ? mesh->GetTexture(t - 1, 0) : nullptr;
    const int polygons = mesh->GetPolygonCount();
    const bool materialByPolygon = materialMapping == eMapsPolygon;
    // Tested before anything is added, so an unsupported mapping leaves both outputs empty.
    if (materialMapping == eMapsOther || textureMapping == eMapsOther) return false;
    if (!materialByPolygon && textureMapping == eMapsNone) {
        if (!lastMaterial) return false;
        entry(lastMaterial, nullptr);
    } else if (!materialByPolygon && textureMapping == eMapsSame) {
        entry(lastMaterial ? lastMaterial : carrier(t - 1), lastTexture);
    } else {
        // With polygons naming materials 1, 0, 1 and no textures, the list becomes material 1,
        // material 0 and perPolygon becomes 0, 1, 0: numbers follow first use, not the order in
        // the file.
        perPolygon.assign(size_t(polygons), 0);
        for (int p = 0; p < polygons; ++p) {
            const int ti = textureMapping == eMapsPolygon ? PolygonElementIndex(layer->GetTextures(), p, t, damaged)
                                                          : (textureMapping == eMapsSame ? t - 1 : -1);
            ZVyxTexture* texture = ti >= 0 ? mesh->GetTexture(ti, 0) : nullptr;
            ZVyxMaterial* material = lastMaterial;
            if (materialByPolygon) {
                const int mi = PolygonElementIndex(layer->GetMaterials(), p, m, damaged);
                material = mi >= 0 ? mesh->GetMaterial(mi, 0) : nullptr;
            }
            // If materials go by polygon, a polygon without one gets a carrier only when it has a
            // texture to carry. If the mesh has no material at all, each polygon gets one, and
            // those without a texture share the carrier named after the node.
            if (!material && textureMapping == eMapsPolygon && (!materialByPolygon || texture))
                material = carrier(ti);
            // A polygon left without a material takes number 0, the same as users of the first
            // list entry.
            perPolygon[size_t(p)] = material ? entry(material, texture) : 0;
        }
    }
    if (damaged) mWarnings->AddObjectDetail(eWarningGeometry, node);
    return !list.empty();
}

// One material goes on the node directly, and several go into a multi material. Its sub-materials
// must keep the list's order, because the faces hold list indices from BuildMeshMaterials. An
// empty list leaves the node's material untouched and still counts as success.
bool VyxOrvImport::AssignMaterials(VyxOrvNode* node, orvhost::INode* host,
                                   const std::vector<std::shared_ptr<orvhost::Mtl>>& list)
{
    if (list.empty() || !host) return true;
    if (list.size() == 1) {
        host->material = list[0];
        return true;
    }
    std::shared_ptr<orvhost::MultiMtl> multi = orvhost::NewDefaultMultiMtl();
    multi->SetNumSubMtls(int(list.size()));
    for (size_t i = 0; i < list.size(); ++i)
        multi->subs[i] = list[i];
    multi->SetName(std::string(node->GetNameWithoutPrefix().Buffer()) + "Mtl");
    host->material = multi;
    return true;
}

// Places the created host materials in the editor's slots, in the order of the scene's materials,
// until the slots run out.
void VyxOrvImport::FillMaterialEditor(ZVyxScene* scene)
{
    orvhost::MtlEditInterface editor(mHost);
    ZDynamicArrayTemplate<ZVyxTakeNodeContainer*> materials(16);
    scene->FillMaterialArray(materials);
    int slot = 0;
    std::vector<const orvhost::Mtl*> placed;
    for (ZVyxTakeNodeContainer* item : materials) {
        auto* material = dynamic_cast<VyxOrvMaterial*>(item);
        if (!material) continue;
        const auto& created = material->GetCreatedMaterials();
        // Only a material that led to a single host material hands on its plain name; several
        // would otherwise share it.
        if (created.size() == 1) {
            created[0]->SetName(material->GetNameWithoutPrefix().Buffer());
            material->SetSingleName(true);
        }
        for (const auto& host : created) {
            if (slot >= orvhost::kMtlEditorSlots) return;
            // A host material listed under more than one file material takes a single slot.
            if (std::find(placed.begin(), placed.end(), host.get()) != placed.end()) continue;
            editor.PutMtlToMtlEditor(host, slot++);
            placed.push_back(host.get());
        }
    }
}
} // namespace vyxplugins_200602
