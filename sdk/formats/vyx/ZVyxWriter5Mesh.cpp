// Mesh records of the VYX 5 writer: no layer element records but per-mesh fields for normals,
// material and texture assignment, polygon groups, UVs and vertex colours, and one
// "GeometryLayer" record per further texture layer. Nothing here changes the scene: an element
// that a version-5 file cannot hold is written as such without being altered.
#include "sdk/base/ZgeMatrix.h"
#include "sdk/formats/vyx/ZStreamOptionsVyx.h"
#include "sdk/formats/vyx/ZVyxRecords6Material.h"
#include "sdk/formats/vyx/ZVyxWriter5.h"
#include "sdk/formats/vyx/ZVyxWriter6.h"
#include "sdk/io/IVyxObject.h"
#include "sdk/scene/ZVyxLayer.h"
#include "sdk/scene/ZVyxLink.h"
#include "sdk/scene/ZVyxMesh.h"
#include "sdk/scene/ZVyxMaterial.h"
#include "sdk/scene/ZVyxTexture.h"

#include <cmath>

namespace vyxplugins_200602
{
using namespace vyxplugins_200602_ZBaselib;

namespace
{
// The first layer holding an element of the type, and that element; null when none.
ZVyxLayerElement* FirstElementOf(ZVyxGeometry* geometry, int type)
{
    // The 0 asks for the first among the layers that hold the type, which need not be layer 0 of
    // the geometry.
    ZVyxLayer* layer = geometry->GetLayerByType(0, type);
    return layer ? layer->GetElement(type) : nullptr;
}

// Writes exactly count numbers, whatever the array holds: values 3, 1 with a count of 4 give 3, 1,
// 0, 0, and with a count of 1 only 3.
void WriteIntField(IVyxObject& file, const char* name, const ZDynamicArrayTemplate<int>& values, int count)
{
    file.FieldWriteBegin(name);
    // An index array shorter than the count the field announces is completed with 0.
    for (int i = 0; i < count; ++i)
        file.FieldWriteI(i < values.GetCount() ? values[i] : 0);
    file.FieldWriteEnd();
}

// The size of the array an element's reference mode counts: the index array when indexed,
// else the direct array.
template <class E> int CountedSize(const E* element)
{
    return element->GetReferenceMode() == eDIRECT ? element->GetDirectArray().GetCount()
                                                   : element->GetIndexArray().GetCount();
}

// The UV mapping a "GeometryLayer" can hold for the element: eNO_MAPPING_INFORMATION for a
// mapping, reference or array size that a version-5 reader does not take.
EMappingMode Vyx5UVMapping(const ZVyxLayerElementUV* uvs, ZVyxGeometry* geometry, bool mesh)
{
    const EMappingMode mapping = uvs->GetMappingMode();
    // Only direct and index-to-direct elements go on from here, and the caller tells those two
    // apart by the reference mode.
    if (uvs->GetReferenceMode() == eINDEX) return eNO_MAPPING_INFORMATION;
    // The size must match exactly: a geometry with 8 control points needs 8 entries, in the index
    // array when indexed. With 7 or 9 the mapping is refused.
    if (mapping == eBY_VERTICE && CountedSize(uvs) == geometry->GetControlPointCount()) return mapping;
    // The test of mesh stands before the cast, which would be invalid for a NURBS or a patch.
    // Those can therefore have UVs by control point only.
    if (mapping == eBY_POLYGON_VERTEX && mesh &&
        CountedSize(uvs) == static_cast<ZVyxMesh*>(geometry)->GetPolygonVertexCount())
        return mapping;
    return eNO_MAPPING_INFORMATION;
}
} // namespace

void ZVyxWriterVyx::WriteMesh(ZVyxMesh* mesh)
{
    if (mesh->GetControlPointCount() == 0) return;
    // The material and texture records come first, because the assignment fields further down
    // refer to them by their position.
    WriteGeometryCommon(mesh);
    mFile->FieldWriteNamedI("GeometryVersion", 123);
    mShared->WriteVertices(mesh);
    WriteNormals(mesh);
    WriteMaterialAssignation(mesh);
    WriteTextureMode(mesh);
    mShared->WritePolygonVertexIndex(mesh);
    WritePolygonGroup(mesh);
    WriteGeometryUVInfo(mesh);
    WriteVertexColorInfo(mesh);
    WriteGridInfo(mesh->GetGridInfo());
}

void ZVyxWriterVyx::WriteGridInfo(const ZVyxMeshGridInfo& grid)
{
    // A grid needs both directions, so one zero count leaves out all the fields, those of the
    // other direction too.
    if (grid.mUCount == 0 || grid.mVCount == 0) return;
    // Both directions have the same five fields, whose names are built from the letter: "UStep"
    // and "VStep", for example. A field added here has to be filled in both rows.
    const struct
    {
        const char* mLetter;
        int mExtended;
        bool mClosed;
        bool mTopCap;
        int mStep;
        int mCount;
    } directions[] = {{"U", grid.mUExtendedCount, grid.mUClosed, grid.mUTopCap, grid.mUStep, grid.mUCount},
                      {"V", grid.mVExtendedCount, grid.mVClosed, grid.mVTopCap, grid.mVStep, grid.mVCount}};
    for (const auto& d : directions)
    {
        const ZString letter(d.mLetter);
        mFile->FieldWriteNamedI((letter + "ExtendedCount").Buffer(), d.mExtended);
        mFile->FieldWriteNamedI((letter + "Closed").Buffer(), d.mClosed ? 1 : 0);
        mFile->FieldWriteNamedI((letter + "TopCap").Buffer(), d.mTopCap ? 1 : 0);
        mFile->FieldWriteNamedI((letter + "Step").Buffer(), d.mStep);
        mFile->FieldWriteNamedI((letter + "Count").Buffer(), d.mCount);
    }
}

void ZVyxWriterVyx::WriteGeometryCommon(ZVyxGeometry* geometry)
{
    WriteGeometryTextures(geometry);
    // The option is part of the loop condition, so when it is off the loop does not run at all.
    // WriteLink returns false for a link without its bone; that link is passed over and the next
    // one follows.
    for (int i = 0; Option(ZStreamOptionsVyx::eDeformers) && i < geometry->GetLinkCount(); ++i)
        if (ZVyxLink* link = geometry->GetLink(i)) WriteLink(link);
    for (int i = 0; Option(ZStreamOptionsVyx::eShapes) && i < geometry->GetShapeCount(); ++i)
        mShared->WriteShape(geometry, i);
    WriteGeometryLayers(geometry);
}

void ZVyxWriterVyx::WriteGeometryTextures(ZVyxGeometry* geometry)
{
    // The materials of layer 0, then the textures of each layer, in index order: the reader takes
    // indices as positions in these lists. A record shared by geometries is written in each.
    const ZVyxLayerElementMaterial* materials = geometry->GetLayer(0) ? geometry->GetLayer(0)->GetMaterials() : nullptr;
    for (int i = 0; Option(ZStreamOptionsVyx::eMaterials) && materials && i < materials->GetDirectArray().GetCount(); ++i)
        if (ZVyxMaterial* material = materials->GetDirectArray()[i])
        {
            // The channel list is a local that the record writer gets by address, so it has to
            // live until that call returns.
            const ZVyxAnimatedChannels animated = CollectAnimatedChannels(*material, true);
            WriteMaterialRecord(*mFile, *material, EVyxRecordForm::eVyx5, &animated);
        }
    if (!Option(ZStreamOptionsVyx::eTextures)) return;
    // Materials come from layer 0 alone, but textures from every layer, because further texture
    // layers get records of their own in WriteGeometryLayers.
    for (int l = 0; l < geometry->GetLayerCount(); ++l)
    {
        const ZVyxLayerElementTexture* textures = geometry->GetLayer(l)->GetTextures();
        for (int i = 0; textures && i < textures->GetDirectArray().GetCount(); ++i)
            if (ZVyxTexture* texture = textures->GetDirectArray()[i])
            {
                const ZVyxAnimatedChannels animated = CollectAnimatedChannels(*texture, false);
                WriteTextureRecord(*mFile, *texture, EVyxRecordForm::eVyx5, &animated);
            }
    }
}

void ZVyxWriterVyx::WriteNormals(ZVyxMesh* mesh)
{
    ZVyxLayer* layer = mesh->GetLayer(0);
    const ZVyxLayerElementNormal* normals = layer ? layer->GetNormals() : nullptr;
    // Without normals in layer 0 the field is left out, not written empty.
    if (!normals) return;
    // The pivot's rotation alone: its rows 0 to 2 made unit length, no translation.
    ZgeAffineMatrix pivot;
    mesh->GetPivot(pivot);
    double r[3][3];
    for (int row = 0; row < 3; ++row)
    {
        const double length = std::sqrt(pivot.Get(row, 0) * pivot.Get(row, 0) + pivot.Get(row, 1) * pivot.Get(row, 1) +
                                        pivot.Get(row, 2) * pivot.Get(row, 2));
        // Dividing by the length removes the pivot's scale: a row 0, 2, 0 becomes 0, 1, 0. A row
        // of length zero cannot be divided and is replaced by the matching row of the identity
        // matrix.
        for (int c = 0; c < 3; ++c)
            r[row][c] = length > 0.0 ? pivot.Get(row, c) / length : (row == c ? 1.0 : 0.0);
    }
    mFile->FieldWriteBegin("Normals");
    // The normal is multiplied as a row vector, so the rows of r are the images of the axes. With
    // rows 0, 1, 0 and -1, 0, 0 and 0, 0, 1, the normal 1, 0, 0 becomes 0, 1, 0. The scene's own
    // normals stay as they are.
    for (const ZgeTVector& n : normals->GetDirectArray())
        for (int c = 0; c < 3; ++c)
            mFile->FieldWriteD(n[0] * r[0][c] + n[1] * r[1][c] + n[2] * r[2][c]);
    mFile->FieldWriteEnd();
}

void ZVyxWriterVyx::WriteMaterialAssignation(ZVyxMesh* mesh)
{
    ZVyxLayer* layer = mesh->GetLayer(0);
    const ZVyxLayerElementMaterial* materials = layer ? layer->GetMaterials() : nullptr;
    const EMappingMode mapping = materials ? materials->GetMappingMode() : eNO_MAPPING_INFORMATION;
    // "AllSame" with a single index is the fallback for any mapping other than by control point or
    // by polygon. A mesh without materials also takes it and writes one index, 0.
    const char* name = "AllSame";
    int count = 1;
    if (mapping == eBY_VERTICE)
    {
        name = "ByVertice";
        count = mesh->GetControlPointCount();
    }
    else if (mapping == eBY_POLYGON)
    {
        name = "ByPolygon";
        count = mesh->GetPolygonCount();
    }
    mFile->FieldWriteNamedS("MaterialAssignation", name);
    mFile->FieldWriteBegin("Materials");
    const int used = materials ? materials->GetDirectArray().GetCount() : 0;
    // An element counts as indexed only if its index array has entries, whatever its reference
    // mode says.
    const bool indexed = materials && materials->GetReferenceMode() != eDIRECT && materials->GetIndexArray().GetCount() > 0;
    // The field gets exactly count indices, as its assignation promises. With indices 1, 0 by
    // polygon on a mesh of 3 polygons the result is 1, 0, 0.
    for (int i = 0; i < count; ++i)
    {
        int value = 0;
        if (materials && !indexed)
            value = used > 0 ? used - 1 : 0;
        else if (indexed)
            value = i < materials->GetIndexArray().GetCount() ? materials->GetIndexArray()[i] : 0;
        mFile->FieldWriteI(value);
    }
    mFile->FieldWriteEnd();
}

void ZVyxWriterVyx::WriteTextureMode(ZVyxMesh* mesh)
{
    const auto* textures = static_cast<const ZVyxLayerElementTexture*>(FirstElementOf(mesh, eTEXTURE));
    if (!textures) return;
    // By polygon, WriteIntField brings the ids to one per polygon. "ByModel" is written without
    // ids, and with any other mapping neither field appears.
    if (textures->GetMappingMode() == eBY_POLYGON)
    {
        mFile->FieldWriteNamedS("TextureMode", "ByPolygon");
        WriteIntField(*mFile, "TextureId", textures->GetIndexArray(), mesh->GetPolygonCount());
    }
    else if (textures->GetMappingMode() == eALL_SAME)
        mFile->FieldWriteNamedS("TextureMode", "ByModel");
}

void ZVyxWriterVyx::WritePolygonGroup(ZVyxMesh* mesh)
{
    const int polygons = mesh->GetPolygonCount();
    bool differ = false;
    // The search stops at the first polygon whose group differs from that of polygon 0. Groups 2,
    // 2, 2 write nothing, while 0, 0, 1 writes all three; a mesh with fewer than two polygons
    // never writes the field.
    for (int p = 1; p < polygons && !differ; ++p)
        differ = mesh->GetPolygonGroup(p) != mesh->GetPolygonGroup(0);
    if (!differ) return;
    mFile->FieldWriteBegin("PolygonGroup");
    for (int p = 0; p < polygons; ++p)
        mFile->FieldWriteI(mesh->GetPolygonGroup(p));
    mFile->FieldWriteEnd();
}

void ZVyxWriterVyx::WriteGeometryUVInfo(ZVyxMesh* mesh)
{
    const auto* uvs = static_cast<const ZVyxLayerElementUV*>(FirstElementOf(mesh, eUV));
    ZVyxLayer* layer0 = mesh->GetLayer(0);
    const ZVyxLayerElementUV* uvs0 = layer0 ? layer0->GetUVs() : nullptr;
    // The mapping comes from the first UV element and the coordinates from layer 0. When layer 0
    // has UVs the two are the same element; when it has none, or an empty array, the mesh counts
    // as unmapped even if a later layer has UVs.
    const EMappingMode mapping =
        uvs && uvs0 && uvs0->GetDirectArray().GetCount() > 0 ? uvs->GetMappingMode() : eNO_MAPPING_INFORMATION;
    // The block is written for every mesh that gets here. Without usable UVs it holds just the
    // version and "NoMappingInformation".
    mFile->FieldWriteBegin("GeometryUVInfo");
    mFile->FieldWriteBlockBegin();
    mFile->FieldWriteNamedI("Version", 240);
    // "ByPolygon" is the version-5 name of per-polygon-vertex UVs.
    const char* name = mapping == eBY_VERTICE          ? "ByVertice"
                       : mapping == eBY_POLYGON_VERTEX ? "ByPolygon"
                                                       : "NoMappingInformation";
    mFile->FieldWriteNamedS("MappingInformationType", name);
    if (mapping == eBY_VERTICE || mapping == eBY_POLYGON_VERTEX)
    {
        mFile->FieldWriteBegin("TextureUV");
        // The coordinates form one flat list, two numbers for each UV, so 4 UVs give 8 numbers.
        for (const ZgeVector2& uv : uvs0->GetDirectArray())
        {
            mFile->FieldWriteD(uv.mData[0]);
            mFile->FieldWriteD(uv.mData[1]);
        }
        mFile->FieldWriteEnd();
        if (mapping == eBY_POLYGON_VERTEX && uvs->GetIndexArray().GetCount() > 0)
            WriteIntField(*mFile, "TextureUVVerticeIndex", uvs->GetIndexArray(), uvs->GetIndexArray().GetCount());
    }
    mFile->FieldWriteBlockEnd();
    mFile->FieldWriteEnd();
}

bool ZVyxWriterVyx::WriteVertexColorInfo(ZVyxMesh* mesh)
{
    const auto* colors = static_cast<const ZVyxLayerElementColor*>(FirstElementOf(mesh, eVERTEX_COLOR));
    if (!colors || colors->GetReferenceMode() == eINDEX) return false;
    const int counted = CountedSize(colors);
    const EMappingMode mapping = colors->GetMappingMode();
    // Only a size that fits the mapping is accepted. For a cube of 8 control points and 24 polygon
    // vertices, 24 entries pass by polygon vertex but not by control point. Otherwise nothing is
    // written and the result is false.
    const bool valid = (mapping == eBY_VERTICE && counted == mesh->GetControlPointCount()) ||
                       (mapping == eBY_POLYGON_VERTEX && counted == mesh->GetPolygonVertexCount());
    if (!valid) return false;
    mFile->FieldWriteBegin("VertexColorInfo");
    mFile->FieldWriteBlockBegin();
    mFile->FieldWriteNamedI("Version", 100);
    mFile->FieldWriteNamedS("MappingInformationType", mapping == eBY_VERTICE ? "ByVertice" : "ByPolygonVertex");
    mFile->FieldWriteBegin("Colors");
    for (const ZgeRGBAVector& c : colors->GetDirectArray())
        for (int k = 0; k < 4; ++k)
            mFile->FieldWriteD(c.mData[k]);
    mFile->FieldWriteEnd();
    // The check above has already matched the number of indices to the mesh, so WriteIntField has
    // nothing to fill up or cut here.
    if (colors->GetReferenceMode() == eINDEX_TO_DIRECT)
        WriteIntField(*mFile, "ColorIndex", colors->GetIndexArray(), colors->GetIndexArray().GetCount());
    mFile->FieldWriteBlockEnd();
    mFile->FieldWriteEnd();
    return true;
}

bool ZVyxWriterVyx::WriteGeometryLayers(ZVyxGeometry* geometry)
{
    const int layers = geometry->GetLayerCountByType(eTEXTURE);
    // A mesh's first texture layer travels in "TextureMode" and "TextureId".
    const int skip = geometry->GetAttributeType() == ZVyxNodeAttribute::eMESH ? 1 : 0;
    bool ok = true;
    for (int i = 0; i + skip < layers; ++i)
    {
        mFile->FieldWriteBegin("GeometryLayer");
        mFile->FieldWriteBlockBegin();
        mFile->FieldWriteNamedI("LayerIndex", i);
        // The call stands before "&& ok", so that one refused layer does not keep later ones from
        // being written. A refused layer still leaves its "GeometryLayer" block, with the index
        // alone, and the numbering has no gap.
        ok = WriteLayerTextureInfo(geometry, i + skip) && ok;
        mFile->FieldWriteBlockEnd();
        mFile->FieldWriteEnd();
    }
    return ok;
}

bool ZVyxWriterVyx::WriteLayerTextureInfo(ZVyxGeometry* geometry, int n)
{
    // n counts only the layers that hold textures, the same counting as GetLayerCountByType in the
    // caller.
    ZVyxLayer* layer = geometry->GetLayerByType(n, eTEXTURE);
    const ZVyxLayerElementTexture* textures = layer ? layer->GetTextures() : nullptr;
    if (!textures || textures->GetReferenceMode() != eINDEX_TO_DIRECT) return false;
    const bool mesh = geometry->GetAttributeType() == ZVyxNodeAttribute::eMESH;
    const EMappingMode mapping = textures->GetMappingMode();
    const int indices = textures->GetIndexArray().GetCount();
    // By polygon there must be one index per polygon, 6 for a mesh of 6, and only a mesh can have
    // this mapping. With one texture for all, at most one index is allowed. The test comes before
    // the block is opened, so a refused element writes nothing.
    const bool valid = mapping == eNO_MAPPING_INFORMATION || (mapping == eALL_SAME && indices <= 1) ||
                       (mesh && mapping == eBY_POLYGON && indices == static_cast<ZVyxMesh*>(geometry)->GetPolygonCount());
    if (!valid) return false;
    mFile->FieldWriteBegin("LayerTextureInfo");
    mFile->FieldWriteBlockBegin();
    mFile->FieldWriteNamedI("TextureBlendMode", textures->GetBlendMode());
    mFile->FieldWriteNamedI("TextureMode", mapping == eBY_POLYGON ? 6 : mapping == eALL_SAME ? 2 : 0);
    mFile->FieldWriteNamedI("TextureIdCount", indices);
    // An index past the element's textures names none of them: the first one instead.
    const int textureCount = textures->GetDirectArray().GetCount();
    // A bad index is replaced, not dropped, because "TextureIdCount" has already announced the
    // number of entries and each position stands for its polygon.
    mFile->FieldWriteBegin("TextureId");
    for (int v : textures->GetIndexArray())
        mFile->FieldWriteI(v >= 0 && v < textureCount ? v : 0);
    mFile->FieldWriteEnd();
    // The UVs are those of the same layer as the textures. A layer without a UV element gets no
    // "UVMode" at all, unlike one whose UVs are refused, which gets mode 0.
    if (const ZVyxLayerElementUV* uvs = layer->GetUVs())
    {
        const EMappingMode uvMapping = Vyx5UVMapping(uvs, geometry, mesh);
        const bool indexed = uvs->GetReferenceMode() == eINDEX_TO_DIRECT;
        // The mode combines mapping and reference: 3 by control point and 7 by polygon vertex, one
        // more when indexed. Indexed UVs by polygon vertex thus give 8, and a mapping
        // Vyx5UVMapping refused leaves 0, with no coordinates after it.
        int mode = 0;
        if (uvMapping == eBY_VERTICE) mode = indexed ? 4 : 3;
        if (uvMapping == eBY_POLYGON_VERTEX) mode = indexed ? 8 : 7;
        mFile->FieldWriteNamedI("UVMode", mode);
        if (mode != 0)
        {
            const int count = uvs->GetDirectArray().GetCount();
            mFile->FieldWriteNamedI("UVCount", count);
            mFile->FieldWriteBegin("UV");
            for (const ZgeVector2& uv : uvs->GetDirectArray())
            {
                mFile->FieldWriteD(uv.mData[0]);
                mFile->FieldWriteD(uv.mData[1]);
            }
            mFile->FieldWriteEnd();
            if (indexed)
            {
                mFile->FieldWriteNamedI("UVIdCount", uvs->GetIndexArray().GetCount());
                mFile->FieldWriteBegin("UVId");
                // As with the texture ids, an index outside the coordinates becomes 0 so that
                // "UVIdCount" stays true: with 4 UVs the indices 0, 3, 5 are written as 0, 3, 0.
                for (int v : uvs->GetIndexArray())
                    mFile->FieldWriteI(v >= 0 && v < count ? v : 0);
                mFile->FieldWriteEnd();
            }
        }
    }
    mFile->FieldWriteBlockEnd();
    mFile->FieldWriteEnd();
    return true;
}
} // namespace vyxplugins_200602
