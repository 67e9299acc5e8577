// Meshes of the legacy layout: the per-mesh fields of a version-5 file (and their older names)
// turned into the layers and layer elements of the scene model. Counts come from the file and
// are cut to the values the file holds; indices past their arrays become 0.
#include "sdk/formats/vyx/ZStreamOptionsVyx.h"
#include "sdk/formats/vyx/ZVyxReader5.h"
#include "sdk/formats/vyx/ZVyxRecords6Material.h"
#include "sdk/formats/vyx/ZVyxReader6.h"
#include "sdk/io/IVyxObject.h"
#include "sdk/scene/ZVyxLayer.h"
#include "sdk/scene/ZVyxMesh.h"
#include "sdk/scene/ZVyxSdkManager.h"
#include "sdk/scene/ZVyxMaterial.h"
#include "sdk/scene/ZVyxTexture.h"

#include <algorithm>
#include <cstring>

namespace vyxplugins_200602
{
using namespace vyxplugins_200602_ZBaselib;

namespace
{
// Layer 0, made when the geometry has none; null when memory runs out.
ZVyxLayer* Layer0Of(ZVyxGeometryBase* geometry)
{
    if (geometry->GetLayerCount() == 0 && geometry->CreateLayer() < 0) return nullptr;
    return geometry->GetLayer(0);
}

// Appends the open field's integers, at most limit of them (no limit below 0).
void AppendOpenInts(IVyxObject& file, ZDynamicArrayTemplate<int>& out, int limit = -1)
{
    // The limit cuts the field's own count, and nothing is appended unless the array can hold all
    // n more. With 3 values in out, 5 in the field and a limit of 4, n is 4 and a capacity of 7 is
    // asked for. A limit of 0 appends nothing.
    int n = file.FieldReadGetCount();
    if (limit >= 0) n = std::min(n, limit);
    if (n <= 0 || out.SetCapacity(out.GetCount() + n) < out.GetCount() + n) return;
    for (int i = 0; i < n; ++i)
        out.Add(file.FieldReadI());
}

// Index values outside 0..size-1 become 0.
void ClampIndices(ZDynamicArrayTemplate<int>& indices, int size)
{
    // With size 4, the values -1 and 4 both become 0 while 3 stays. The array keeps its length, so
    // entries still line up with the polygons or corners they belong to.
    for (int& v : indices)
        if (v < 0 || v >= size) v = 0;
}

// "MappingInformationType" when present; false otherwise.
bool ReadMappingName(IVyxObject& file, ZString& name)
{
    // When the field is missing, name is left as it was and no field is open, so the caller has
    // nothing to close.
    if (!file.FieldReadBegin("MappingInformationType")) return false;
    name = file.FieldReadS();
    file.FieldReadEnd();
    return true;
}
} // namespace

// Reads one mesh from the open model block. The steps depend on each other through the mesh's
// counts, mTextures and mMaterialSlots, so their order matters.
bool ZVyxReaderVyx::ReadMesh(ZVyxMesh* mesh)
{
    // A file without the field gives 0, which counts as an old version and so leads to
    // FixLayerTextures below.
    const int version = mFile->FieldReadNamedI("GeometryVersion", 0);
    // Vertices and polygons come first because the later readers check their data against the
    // control point, polygon and polygon vertex counts.
    mShared->ReadVertices(mesh);
    mShared->ReadPolygonVertexIndex(mesh);
    ReadNormals(mesh);
    ReadPolygonGroup(mesh);
    ReadVertexColorInfo(mesh);
    // Materials and textures are collected before the layers and assignments, which refer to them
    // by number.
    ReadGeometryMaterials(mesh);
    ReadGeometryTextures(mesh);
    ReadLinks(mesh);
    mShared->ReadShapes(mesh);
    ReadGeometryLayers(mesh);
    // This sets the mapping of the layer's materials and textures. ReadMaterials and ReadTextureId
    // fill in the index values afterwards.
    ReadMaterialAssignation(mesh);
    ReadMaterials(mesh);
    ReadTextureId(mesh);
    ReadGridInfo(mesh->GetGridInfo());
    ReadUVInformation(mesh);
    if (version <= 123) FixLayerTextures(mesh);
    // This must stay last: it destroys the textures that no layer holds, and until here a step may
    // still place one.
    ReleaseUnusedTextures(mesh);
    return true;
}

void ZVyxReaderVyx::ReadGridInfo(ZVyxMeshGridInfo& grid)
{
    // Each field present sets its value; the flags are set only by the value 1.
    const auto flag = [this](const char* name, bool old) { return mFile->FieldGetInstanceCount(name) ? mFile->FieldReadNamedI(name, 0) == 1 : old; };
    // The value already in grid is passed as the default, so a field missing from the file leaves
    // it unchanged.
    grid.mUExtendedCount = mFile->FieldReadNamedI("UExtendedCount", grid.mUExtendedCount);
    grid.mUClosed = flag("UClosed", grid.mUClosed);
    grid.mUTopCap = flag("UTopCap", grid.mUTopCap);
    grid.mUStep = mFile->FieldReadNamedI("UStep", grid.mUStep);
    grid.mUCount = mFile->FieldReadNamedI("UCount", grid.mUCount);
    grid.mVExtendedCount = mFile->FieldReadNamedI("VExtendedCount", grid.mVExtendedCount);
    grid.mVClosed = flag("VClosed", grid.mVClosed);
    grid.mVTopCap = flag("VTopCap", grid.mVTopCap);
    grid.mVStep = mFile->FieldReadNamedI("VStep", grid.mVStep);
    grid.mVCount = mFile->FieldReadNamedI("VCount", grid.mVCount);
}

// The counterpart of ReadMesh for surfaces that are not meshes. It returns true whatever the
// records hold.
bool ZVyxReaderVyx::ReadSurfaceGeometry(ZVyxGeometry* geometry)
{
    // The surface's own fields were read by the shared reader, its links and shapes with them.
    ReadGeometryMaterials(geometry);
    // Textures are listed before the layers because a layer names its texture by position in
    // mTextures. Only after the layers are read is it known which textures were taken.
    ReadGeometryTextures(geometry);
    ReadGeometryLayers(geometry);
    ReleaseUnusedTextures(geometry);
    return true;
}

void ZVyxReaderVyx::ReleaseUnusedTextures(ZVyxGeometry* geometry)
{
    // Textures that no layer took, here or in an earlier model, are not left behind.
    for (ZVyxTexture* texture : mTextures)
    {
        // A texture found by name may come from an earlier model that uses it. That model's layers
        // are not searched here, so mUsedTextures has to answer for them.
        bool used = mUsedTextures.Find(texture) >= 0;
        for (int l = 0; l < geometry->GetLayerCount() && !used; ++l)
            if (ZVyxLayerElementTexture* e = geometry->GetLayer(l)->GetTextures()) used = e->GetDirectArray().Find(texture) >= 0;
        if (used)
        {
            // Remembered so that a later model that names this texture but does not use it will
            // not destroy it.
            if (mUsedTextures.Find(texture) < 0) mUsedTextures.Add(texture);
            continue;
        }
        // The name entry goes before the texture does, or a later record of the same name would
        // find a pointer to a destroyed object. The comparison makes sure that the entry removed
        // is this texture's own.
        int at = -1;
        if (mTexturesByName.Find(texture->GetName(), &at) == texture) mTexturesByName.RemoveAt(at);
        mManager->DestroyTexture(texture);
    }
}

// Reads the "Material" records, reuses materials already known by name and places them in layer 0.
// mMaterialSlots gets one entry for each record, so that ReadMaterials can turn record numbers
// into layer slots.
void ZVyxReaderVyx::ReadGeometryMaterials(ZVyxGeometry* geometry)
{
    // Emptied before the option is tested, so that with materials switched off ReadMaterials does
    // not see the slots of the previous geometry.
    mMaterialSlots.Empty();
    if (!mOptions->GetOption(ZStreamOptionsVyx::eMaterials)) return;
    // Every geometry writes the materials it uses; one name read twice is one material.
    const int sectionVersion = mFile->GetCurrentSectionVersion();
    while (mFile->FieldReadBegin("Material"))
    {
        // The name is known only once the record has been read, so a material is made for each
        // record and given up again if the name is already taken.
        ZVyxMaterial* read = mManager->CreateMaterial("");
        if (read) ReadLegacyMaterialRecord(*mFile, *read, sectionVersion);
        mFile->FieldReadEnd();
        if (!read)
        {
            // A record without a material still takes an entry, or the numbers of the records
            // after it would shift by one.
            mMaterialSlots.Add(-1);
            continue;
        }
        auto* material = static_cast<ZVyxMaterial*>(mMaterialsByName.Find(read->GetName()));
        const bool made = !material;
        if (made && mMaterialsByName.Add(read->GetName(), read) >= 0)
            material = read;
        else
            mManager->DestroyUnplacedMaterial(read);
        // A name read again finds the slot its first record took.
        ZVyxLayer* layer = geometry->GetLayer(0);
        ZVyxLayerElementMaterial* placed = layer ? layer->GetMaterials() : nullptr;
        // A material made just now cannot be in the layer yet, so only a known one is searched
        // for. In a geometry whose layer starts empty, records A, B, A give the slots 0, 1, 0.
        int slot = !made && placed ? placed->GetDirectArray().Find(material) : -1;
        if (slot < 0 && material) slot = geometry->AddMaterial(material, 0);
        mMaterialSlots.Add(slot);
        // A new material that could not be placed belongs to no geometry. It leaves the name map
        // before it is destroyed, so later records of that name start afresh.
        if (material && slot < 0 && made)
        {
            int at = -1;
            if (mMaterialsByName.Find(material->GetName(), &at) == material) mMaterialsByName.RemoveAt(at);
            mManager->DestroyUnplacedMaterial(material);
        }
    }
}

// Lists the model's textures in mTextures without placing them on the geometry. The layer readers
// place them later, and ReleaseUnusedTextures destroys those left over.
void ZVyxReaderVyx::ReadGeometryTextures(ZVyxGeometry*)
{
    if (!mOptions->GetOption(ZStreamOptionsVyx::eTextures)) return;
    // Every model writes the textures it uses; one name read twice is one texture, with the
    // settings of its first record.
    while (mFile->FieldReadBegin("Texture"))
    {
        ZVyxTexture* read = mManager->CreateTexture("");
        if (read) ReadLegacyTextureRecord(*mFile, *read);
        mFile->FieldReadEnd();
        if (!read) continue;
        auto* texture = static_cast<ZVyxTexture*>(mTexturesByName.Find(read->GetName()));
        // A known name, or one the map refuses, sends the new object away. The first texture of a
        // name is kept, so pointers that earlier models hold to it stay good.
        if (!texture && mTexturesByName.Add(read->GetName(), read) >= 0)
            texture = read;
        else
            mManager->DestroyUnplacedTexture(read);
        // A texture named by two records of one model takes a single place in the list.
        if (texture && mTextures.Find(texture) < 0) mTextures.Add(texture);
    }
}

void ZVyxReaderVyx::ReadNormals(ZVyxMesh* mesh)
{
    if (!mFile->FieldReadBegin("Normals")) return;
    // Three values make one normal and a remainder is ignored: 10 values give 3 normals.
    const int n = mFile->FieldReadGetCount() / 3;
    mesh->InitNormals(n);
    ZVyxLayer* layer = mesh->GetLayer(0);
    ZVyxLayerElementNormal* normals = layer ? layer->GetNormals() : nullptr;
    // The loop is also bounded by the array InitNormals made, which may be missing or shorter than
    // asked for.
    for (int i = 0; normals && i < n && i < normals->GetDirectArray().GetCount(); ++i)
    {
        double xyz[3] = {0.0, 0.0, 0.0};
        mFile->FieldReadDoubles(xyz, 3);
        normals->GetDirectArray()[i] = ZgeTVector(xyz[0], xyz[1], xyz[2], 0.0);
    }
    mFile->FieldReadEnd();
}

void ZVyxReaderVyx::ReadPolygonGroup(ZVyxMesh* mesh)
{
    const int polygons = mesh->GetPolygonCount();
    ZDynamicArrayTemplate<int> groups(16);
    if (mFile->FieldReadBegin("PolygonGroup"))
    {
        // Groups count only when there is exactly one for each polygon. With any other number the
        // list stays empty and the field is treated as absent.
        if (mFile->FieldReadGetCount() == polygons) AppendOpenInts(*mFile, groups);
        mFile->FieldReadEnd();
    }
    const bool valid = polygons > 0 && groups.GetCount() == polygons;
    // Without a valid list the polygons are all put in group 0, and the function returns before a
    // layer element is made.
    for (int p = 0; p < polygons; ++p)
        mesh->SetPolygonGroup(p, valid ? groups[p] : 0);
    if (!valid) return;
    ZVyxLayer* layer = Layer0Of(mesh);
    if (!layer) return;
    ZVyxLayerElementPolygonGroup* element = layer->GetPolygonGroups();
    if (!element && !(element = layer->SetPolygonGroups(new ZVyxLayerElementPolygonGroup))) return;
    element->SetMappingMode(eBY_POLYGON);
    element->SetReferenceMode(eINDEX);
    // The index array holds the group numbers themselves, as eINDEX says; there is no direct array
    // to look them up in.
    element->GetIndexArray() = groups;
}

// Reads the vertex colours into layer 0 and keeps them only if their number fits the mesh under
// the mapping named in the block.
void ZVyxReaderVyx::ReadVertexColorInfo(ZVyxMesh* mesh)
{
    if (!mFile->FieldReadBegin("VertexColorInfo")) return;
    ZVyxLayer* layer = Layer0Of(mesh);
    ZVyxLayerElementColor* colors = layer ? layer->GetVertexColors() : nullptr;
    if (layer && !colors) colors = layer->SetVertexColors(new ZVyxLayerElementColor);
    if (colors && mFile->FieldReadBlockBegin())
    {
        // The element may have existed before, and the index values below are appended, so old
        // content has to go first.
        colors->Clear();
        colors->SetReferenceMode(eINDEX_TO_DIRECT);
        const ZString mapping(mFile->FieldReadNamedS("MappingInformationType", ""));
        if (mFile->FieldReadBegin("Colors"))
        {
            const int n = mFile->FieldReadGetCount() / 4;
            if (n > 0 && colors->GetDirectArray().SetCapacity(n) >= n)
                for (int i = 0; i < n; ++i)
                {
                    double rgba[4] = {0.0, 0.0, 0.0, 0.0};
                    mFile->FieldReadDoubles(rgba, 4);
                    // Colour components outside 0 to 1 are cut to that range, so 1.5 becomes 1.
                    for (double& c : rgba)
                        c = std::clamp(c, 0.0, 1.0);
                    colors->GetDirectArray().Add(ZgeRGBAVector(rgba[0], rgba[1], rgba[2], rgba[3]));
                }
            mFile->FieldReadEnd();
        }
        if (mFile->FieldReadBegin("ColorIndex"))
        {
            AppendOpenInts(*mFile, colors->GetIndexArray());
            mFile->FieldReadEnd();
        }
        bool valid = false;
        const int size = colors->GetDirectArray().GetCount();
        if (size > 0)
        {
            const bool indexed = colors->GetIndexArray().GetCount() > 0;
            colors->SetReferenceMode(indexed ? eINDEX_TO_DIRECT : eDIRECT);
            // The mapping is checked against the indices when there are any, otherwise against the
            // colours. A cube of 8 control points and 6 quads needs 8 entries for "ByVertice" and
            // 24 for "ByPolygonVertex".
            const int counted = indexed ? colors->GetIndexArray().GetCount() : size;
            if (mapping == "ByVertice")
            {
                colors->SetMappingMode(eBY_VERTICE);
                valid = counted == mesh->GetControlPointCount();
            }
            else if (mapping == "ByPolygonVertex")
            {
                colors->SetMappingMode(eBY_POLYGON_VERTEX);
                valid = counted == mesh->GetPolygonVertexCount();
            }
            if (valid && indexed) ClampIndices(colors->GetIndexArray(), size);
        }
        // A wrong count, no colours or another mapping name leaves valid false, and the element is
        // emptied rather than kept half filled.
        if (!valid) colors->Clear();
        mFile->FieldReadBlockEnd();
    }
    mFile->FieldReadEnd();
}

void ZVyxReaderVyx::ReadGeometryLayers(ZVyxGeometry* geometry)
{
    bool any = false;
    while (mFile->FieldReadBegin("GeometryLayer"))
    {
        any = true;
        if (mFile->FieldReadBlockBegin())
        {
            if (mFile->FieldReadBegin("LayerTextureInfo"))
            {
                if (mFile->FieldReadBlockBegin())
                {
                    // Each record with a "LayerTextureInfo" block gets a new layer; existing
                    // layers are not reused for it.
                    const int index = geometry->CreateLayer();
                    if (index >= 0) ReadLayerTextureInfo(geometry, index);
                    mFile->FieldReadBlockEnd();
                }
                mFile->FieldReadEnd();
            }
            mFile->FieldReadBlockEnd();
        }
        mFile->FieldReadEnd();
    }
    // A mesh without any layer record has its textures put into layer 0 in list order. A surface
    // of another kind gets none this way, so its textures are released unless a layer or an
    // earlier model took them.
    if (any || geometry->GetAttributeType() != ZVyxNodeAttribute::eMESH) return;
    for (ZVyxTexture* texture : mTextures)
        geometry->AddTexture(texture, 0);
}

// Fills one new layer from the open "LayerTextureInfo" block, first its textures, then its UVs. An
// unknown mode leaves the element without mapping information.
void ZVyxReaderVyx::ReadLayerTextureInfo(ZVyxGeometry* geometry, int layerIndex)
{
    ZVyxLayer* layer = geometry->GetLayer(layerIndex);
    ZVyxLayerElementTexture* textures = layer ? layer->GetOrCreateTextures() : nullptr;
    if (!textures) return;
    const bool mesh = geometry->GetAttributeType() == ZVyxNodeAttribute::eMESH;
    textures->SetReferenceMode(eINDEX_TO_DIRECT);
    const int mode = mFile->FieldReadNamedI("TextureMode", 0);
    EMappingMode mapping = eNO_MAPPING_INFORMATION;
    if (mode == 2) mapping = eALL_SAME;
    // Only a mesh has polygons, so mode 6 on another surface stays without mapping. The casts to
    // ZVyxMesh below rely on this.
    if (mode == 6 && mesh) mapping = eBY_POLYGON;
    textures->SetMappingMode(mapping);
    textures->SetBlendMode(mFile->FieldReadNamedI("TextureBlendMode", 2));
    const int listed = mTextures.GetCount();
    auto& direct = textures->GetDirectArray();
    auto& indices = textures->GetIndexArray();
    const int polygons = mesh ? static_cast<ZVyxMesh*>(geometry)->GetPolygonCount() : 0;
    if (mapping == eBY_POLYGON && polygons > 0)
    {
        if (listed > 0 && mFile->FieldReadBegin("TextureId"))
        {
            // List positions, each texture taken into the direct array once; a position outside
            // the list stands for its first texture.
            ZDynamicArrayTemplate<int> positions(16);
            // At most one position is read for each polygon. With the list A, B, C and the ids 2,
            // 0, 2, 9, the direct array becomes C, A and the indices become 0, 1, 0, 1, as 9
            // stands for A.
            AppendOpenInts(*mFile, positions, polygons);
            for (int m : positions)
            {
                ZVyxTexture* texture = mTextures[m >= 0 && m < listed ? m : 0];
                int at = direct.Find(texture);
                if (at < 0) at = direct.Add(texture);
                if (at >= 0) indices.Add(at);
            }
            mFile->FieldReadEnd();
        }
    }
    else
    {
        // One id serves the whole layer, and a missing field means the first texture. Unlike the
        // polygon case, an id outside the list adds no texture.
        const int m = mFile->FieldReadNamedI("TextureId", 0);
        if (m >= 0 && m < listed)
        {
            const int at = direct.Add(mTextures[m]);
            if (at >= 0) indices.Add(at);
        }
    }
    const int uvMode = mFile->FieldReadNamedI("UVMode", 0);
    if (uvMode == 0) return;
    ZVyxLayerElementUV* uvs = layer->GetOrCreateUVs();
    if (!uvs) return;
    uvs->Clear();
    EMappingMode uvMapping = eNO_MAPPING_INFORMATION;
    EReferenceMode reference = eDIRECT;
    // Modes 3 and 4 give one UV for each control point, modes 7 and 8 one for each polygon corner
    // of a mesh. The even mode of each pair adds an index array. Any other mode except 0 leaves an
    // empty element without mapping.
    if (uvMode == 3 || uvMode == 4) uvMapping = eBY_VERTICE;
    if ((uvMode == 7 || uvMode == 8) && mesh) uvMapping = eBY_POLYGON_VERTEX;
    if (uvMapping != eNO_MAPPING_INFORMATION && (uvMode == 4 || uvMode == 8)) reference = eINDEX_TO_DIRECT;
    uvs->SetMappingMode(uvMapping);
    uvs->SetReferenceMode(reference);
    if (uvMapping == eNO_MAPPING_INFORMATION) return;
    // A "UVCount" of 10 with 12 values in "UV" gives 6 pairs. Without "UVCount" the "UV" field is
    // not read at all.
    const int count = mFile->FieldReadNamedI("UVCount", 0);
    if (count > 0 && mFile->FieldReadBegin("UV"))
    {
        // "UVCount" asks; the values present answer.
        const int n = std::min(count, mFile->FieldReadGetCount() / 2);
        if (n > 0 && uvs->GetDirectArray().SetCapacity(n) >= n)
            for (int i = 0; i < n; ++i)
            {
                double uv[2] = {0.0, 0.0};
                mFile->FieldReadDoubles(uv, 2);
                uvs->GetDirectArray().Add(ZgeVector2(uv[0], uv[1]));
            }
        mFile->FieldReadEnd();
    }
    if (reference != eINDEX_TO_DIRECT) return;
    // The mapping sets how many indices are of use. The cast holds because corner mapping is
    // chosen above for meshes only.
    const int n = uvMapping == eBY_VERTICE ? geometry->GetControlPointCount()
                                           : static_cast<ZVyxMesh*>(geometry)->GetPolygonVertexCount();
    if (n > 0 && mFile->FieldReadBegin("UVId"))
    {
        AppendOpenInts(*mFile, uvs->GetIndexArray(), n);
        // The bound is the number of UVs really read, so this has to come after "UV".
        ClampIndices(uvs->GetIndexArray(), uvs->GetDirectArray().GetCount());
        mFile->FieldReadEnd();
    }
}

void ZVyxReaderVyx::ReadMaterialAssignation(ZVyxMesh* mesh)
{
    const ZString assignation(mFile->FieldReadNamedS("MaterialAssignation", ""));
    // A missing or other name matches none of these tests, and the material mapping stays as it
    // is.
    if (assignation == "ByVertice") mesh->InitMaterialIndices(eBY_VERTICE);
    if (assignation == "ByPolygon") mesh->InitMaterialIndices(eBY_POLYGON);
    if (assignation == "AllSame") mesh->InitMaterialIndices(eALL_SAME);
    if (mTextures.GetCount() == 0) return;
    const ZString mode(mFile->FieldReadNamedS("TextureMode", ""));
    if (mode == "ByPolygon") mesh->InitTextureIndices(eBY_POLYGON);
    if (mode == "ByModel") mesh->InitTextureIndices(eALL_SAME);
}

// Fills the material indices that ReadMaterialAssignation prepared, and removes a material element
// that ended up with no materials.
void ZVyxReaderVyx::ReadMaterials(ZVyxMesh* mesh)
{
    ZVyxLayer* layer = mesh->GetLayer(0);
    ZVyxLayerElementMaterial* materials = layer ? layer->GetMaterials() : nullptr;
    if (mFile->FieldReadBegin("Materials"))
    {
        if (materials && materials->UsesIndexArray())
        {
            materials->GetIndexArray().Empty();
            AppendOpenInts(*mFile, materials->GetIndexArray());
            // The ids in the file count material records. If records shared a slot there are more
            // records than materials, and the ids must be translated: with slots 0, 1, 0 the ids
            // 0, 1, 2, 2 become 0, 1, 0, 0.
            if (mMaterialSlots.GetCount() > materials->GetDirectArray().GetCount())
                for (int& v : materials->GetIndexArray())
                    if (v >= 0 && v < mMaterialSlots.GetCount()) v = mMaterialSlots[v];
        }
        mFile->FieldReadEnd();
    }
    // An assignment to no material at all is no element.
    if (materials && materials->GetReferenceMode() == eINDEX_TO_DIRECT && materials->GetDirectArray().GetCount() == 0)
    {
        // The layer lets go of the element before it is deleted, so that it is not left holding a
        // dead pointer.
        layer->SetMaterials(nullptr);
        delete materials;
    }
}

void ZVyxReaderVyx::ReadTextureId(ZVyxMesh* mesh)
{
    const bool present = mFile->FieldReadBegin("TextureId");
    // A layer is made only when there are ids to store; without the field the mesh is not given
    // one here.
    ZVyxLayer* layer = present ? Layer0Of(mesh) : mesh->GetLayer(0);
    ZVyxLayerElementTexture* textures = layer ? layer->GetTextures() : nullptr;
    if (present)
    {
        if (layer && !textures) textures = layer->GetOrCreateTextures();
        if (textures) AppendOpenInts(*mFile, textures->GetIndexArray());
        mFile->FieldReadEnd();
        return;
    }
    // Without the field a single index is added, that of the last texture in layer 0: with 3
    // textures it is 2.
    if (textures && mesh->GetTextureCount(0) > 0) textures->GetIndexArray().Add(mesh->GetTextureCount(0) - 1);
}

// Reads the UVs of layer 0, from the "GeometryUVInfo" block if there is one. A mesh without
// textures gets no UVs here.
void ZVyxReaderVyx::ReadUVInformation(ZVyxMesh* mesh)
{
    const bool info = mFile->FieldReadBegin("GeometryUVInfo");
    const bool block = info && mFile->FieldReadBlockBegin();
    // Without the block, the fields are looked for in the model's own block.
    if (mTextures.GetCount() > 0 && (!info || block))
    {
        // The mapping must be set first because the other two ask the UV element for it, and the
        // UVs must precede the indices, which are clamped to their number.
        ReadUVMapping(mesh);
        ReadTextureUV(mesh);
        ReadTextureUVIndices(mesh);
    }
    if (block) mFile->FieldReadBlockEnd();
    if (info) mFile->FieldReadEnd();
}

// Works out a mapping mode from whichever field the file has, with "MappingInformationType" before
// "UVType" and "UVType" before "TextureType".
void ZVyxReaderVyx::ReadUVMapping(ZVyxMesh* mesh)
{
    int mode = 2;
    ZString name;
    if (ReadMappingName(*mFile, name))
        mode = name == "ByVertice" ? 1 : name == "ByPolygon" ? 2 : 4;
    else
    {
        // Types 1 and 2 are one lower than the modes they stand for. With any other type, or none,
        // "TextureType" decides between mode 3 for "ByFace" and mode 2.
        const int type = mFile->FieldReadNamedI("UVType", 0);
        if (type == 1 || type == 2)
            mode = type == 1 ? 2 : 3;
        else
            mode = std::strcmp(mFile->FieldReadNamedS("TextureType", ""), "ByFace") == 0 ? 3 : 2;
    }
    // Indexed by mode. "ByPolygon" is mode 2 and so means one UV for each polygon corner, not one
    // for each polygon; mode 3 gives no mapping.
    static const EMappingMode kModes[] = {eNO_MAPPING_INFORMATION, eBY_VERTICE, eBY_POLYGON_VERTEX,
                                          eNO_MAPPING_INFORMATION, eALL_SAME};
    mesh->InitTextureUVIndices(kModes[mode]);
}

void ZVyxReaderVyx::ReadTextureUV(ZVyxMesh* mesh)
{
    // "TexturePUV" is the older name.
    if (!mFile->FieldReadBegin("TextureUV") && !mFile->FieldReadBegin("TexturePUV")) return;
    ZVyxLayerElementUV* uvs = mesh->GetLayer(0) ? mesh->GetLayer(0)->GetUVs() : nullptr;
    const bool corners = uvs && uvs->GetMappingMode() == eBY_POLYGON_VERTEX;
    const int values = mFile->FieldReadGetCount();
    // With corner mapping the file decides how many UVs there are, as indices will share them: 48
    // values give 24. With other mappings the number is that of the control points, whatever the
    // field holds.
    const int count = corners ? values / 2 : mesh->GetControlPointCount();
    mesh->InitTextureUV(count);
    ZgeVector2* target = mesh->GetTextureUV();
    // The target array may be missing or shorter than count if InitTextureUV could not make it in
    // full.
    for (int i = 0; target && i < count && i < mesh->GetTextureUVCount(); ++i)
    {
        double uv[2] = {0.0, 0.0};
        mFile->FieldReadDoubles(uv, 2);
        target[i] = ZgeVector2(uv[0], uv[1]);
    }
    mFile->FieldReadEnd();
}

void ZVyxReaderVyx::ReadTextureUVIndices(ZVyxMesh* mesh)
{
    ZVyxLayerElementUV* uvs = mesh->GetLayer(0) ? mesh->GetLayer(0)->GetUVs() : nullptr;
    // Only corner mapping takes its indices from the file; with another mapping the index fields
    // are left unread.
    if (!uvs || uvs->GetMappingMode() != eBY_POLYGON_VERTEX) return;
    const int size = uvs->GetDirectArray().GetCount();
    // "TextureVertexIndex" is the older name.
    if (mFile->FieldReadBegin("TextureVertexIndex") || mFile->FieldReadBegin("TextureUVVerticeIndex"))
    {
        // A field that is present but empty leaves the index array alone and does not lead to the
        // numbering below.
        if (mFile->FieldReadGetCount() > 0)
        {
            uvs->GetIndexArray().Empty();
            AppendOpenInts(*mFile, uvs->GetIndexArray());
            ClampIndices(uvs->GetIndexArray(), size);
        }
        mFile->FieldReadEnd();
        return;
    }
    // Without an index field the UVs are taken in order, one for each corner: 4 UVs give the
    // indices 0, 1, 2, 3.
    if (size > 0 && uvs->GetIndexArray().SetCapacity(size) >= size)
        for (int i = 0; i < size; ++i)
            uvs->GetIndexArray().Add(i);
}

// Makes the texture indices of old files valid in their own layer. There they are positions in the
// model's texture list, so each direct array is extended from that list until the index can be
// looked up.
void ZVyxReaderVyx::FixLayerTextures(ZVyxGeometry* geometry)
{
    const int listed = mTextures.GetCount();
    // Nothing is done unless at least two layers have textures. The list must not be empty either,
    // as an index set to 0 needs a first texture.
    if (geometry->GetLayerCountByType(eTEXTURE) < 2 || listed == 0) return;
    for (int l = 0; l < geometry->GetLayerCount(); ++l)
    {
        ZVyxLayerElementTexture* textures = geometry->GetLayer(l)->GetTextures();
        if (!textures || textures->GetReferenceMode() != eINDEX_TO_DIRECT) continue;
        auto& direct = textures->GetDirectArray();
        // Each direct array grows to the largest index used, by list position; an index past the
        // list would ask for entries the file does not hold and becomes 0.
        for (int& a : textures->GetIndexArray())
        {
            if (a < 0 || a >= listed) a = 0;
            // The next entry is taken from the same position in the list. With the list A, B, C, a
            // direct array holding A and an index of 2, B and C are added. As a is below listed,
            // the list is not overrun, and a failed Add ends the loop.
            while (direct.GetCount() <= a)
                if (direct.Add(mTextures[direct.GetCount()]) < 0) break;
        }
    }
}
} // namespace vyxplugins_200602
