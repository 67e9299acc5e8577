#include "sdk/scene/ZVyxMesh.h"

#include <cmath>

namespace vyxplugins_200602
{
namespace
{
// Stores value at the last of n entries of an element's index array (n the items mapped so far).
void StoreIndexAt(ZVyxLayerElement* element, int n, int value)
{
    ZDynamicArrayTemplate<int>& indices = element->GetIndexArray();
    if (n > 0 && ResizeGrowing(indices, n) >= 0) indices[n - 1] = value;
}

bool MapsByPolygonWithIndex(const ZVyxLayerElement* element)
{
    return element && element->GetMappingMode() == eBY_POLYGON && element->UsesIndexArray();
}

bool MapsCornersToDirect(const ZVyxLayerElement* element)
{
    return element && element->GetMappingMode() == eBY_POLYGON_VERTEX &&
           element->GetReferenceMode() == eINDEX_TO_DIRECT;
}

void SetIndexMode(ZVyxLayerElement* element, EMappingMode mode, int points)
{
    element->SetReferenceMode(eINDEX_TO_DIRECT);
    ZDynamicArrayTemplate<int>& indices = element->GetIndexArray();
    indices.Empty();
    if (mode == eBY_VERTICE)
    {
        if (points > 0)
        {
            element->SetMappingMode(eBY_VERTICE);
            indices.SetCount(points);
        }
    }
    else if (mode == eBY_POLYGON)
        element->SetMappingMode(eBY_POLYGON);
    else
    {
        element->SetMappingMode(eALL_SAME);
        indices.SetCount(1);
    }
}
} // namespace

ZVyxMesh::ZVyxMesh(ZVyxSdkManager* manager) : ZVyxGeometry(manager)
{
    Reset();
}

void ZVyxMesh::Reset()
{
    mPolygons.Clear();
    mPolygonVertices.Clear();
    InitControlPoints(0);
    DestroyAllLayers();
}

void ZVyxMesh::Copy(const ZVyxMesh& other)
{
    if (&other == this) return;
    ZVyxGeometry::Copy(other);
    mPolygons = other.mPolygons;
    mPolygonVertices = other.mPolygonVertices;
}

ZVyxLayerElementUV* ZVyxMesh::FirstUVs() const
{
    ZVyxLayer* layer = GetLayer(0);
    return layer ? layer->GetUVs() : nullptr;
}

ZVyxLayerElementMaterial* ZVyxMesh::FirstMaterials() const
{
    ZVyxLayer* layer = GetLayer(0);
    return layer ? layer->GetMaterials() : nullptr;
}

ZVyxLayerElementTexture* ZVyxMesh::FirstTextures() const
{
    ZVyxLayer* layer = GetLayer(0);
    return layer ? layer->GetTextures() : nullptr;
}

// ---------------------------------------------------------------- polygons

void ZVyxMesh::BeginPolygon(int material, int texture, int group)
{
    const ZVyxPolygon polygon{mPolygonVertices.GetCount(), 0, group};
    const int count = mPolygons.GetCount() + 1;
    if (ResizeGrowing(mPolygons, count) < 0) return;
    mPolygons[count - 1] = polygon;
    ZVyxLayer* layer = GetOrCreateFirstLayer();
    if (!layer) return;
    ZVyxLayerElementMaterial* materials = layer->GetMaterials();
    if (!materials && count == 1 && material != -1) materials = layer->GetOrCreateMaterials();
    if (MapsByPolygonWithIndex(materials)) StoreIndexAt(materials, count, material);
    ZVyxLayerElementTexture* textures = layer->GetTextures();
    if (!textures && count == 1 && texture != -1) textures = layer->GetOrCreateTextures();
    if (MapsByPolygonWithIndex(textures)) StoreIndexAt(textures, count, texture);
}

int ZVyxMesh::AddPolygon(int index, int uvIndex)
{
    const int polygon = mPolygons.GetCount() - 1;
    if (polygon < 0 || index < 0 || index >= GetControlPointCount())
    {
        GetError().SetErrorCode(eParameterOutOfRange);
        return -1;
    }
    const int corners = mPolygonVertices.GetCount() + 1;
    if (ResizeGrowing(mPolygonVertices, corners) < 0) return -1;
    mPolygonVertices[corners - 1] = index;
    if (uvIndex != -1)
    {
        ZVyxLayer* layer = GetOrCreateFirstLayer();
        ZVyxLayerElementUV* uvs = layer ? layer->GetOrCreateUVs() : nullptr;
        if (MapsCornersToDirect(uvs)) StoreIndexAt(uvs, corners, uvIndex);
    }
    return ++mPolygons[polygon].mSize;
}

int ZVyxMesh::GetPolygonSize(int polygon) const
{
    return mPolygons.IsValidIndex(polygon) ? mPolygons[polygon].mSize : -1;
}

int ZVyxMesh::GetPolygonGroup(int polygon) const
{
    return mPolygons.IsValidIndex(polygon) ? mPolygons[polygon].mGroup : -1;
}

int ZVyxMesh::GetCornerNumber(int polygon, int position) const
{
    if (!mPolygons.IsValidIndex(polygon) || position < 0 || position >= mPolygons[polygon].mSize) return -1;
    return mPolygons[polygon].mFirst + position;
}

int ZVyxMesh::GetPolygonVertex(int polygon, int position) const
{
    const int corner = GetCornerNumber(polygon, position);
    return corner < 0 ? -1 : mPolygonVertices[corner];
}

void ZVyxMesh::GetPolygonVertexNormal(int polygon, int position, ZgeTVector& normal) const
{
    const int corner = GetCornerNumber(polygon, position);
    const ZVyxLayerElementNormal* normals = FirstNormals();
    if (corner >= 0 && normals && corner < normals->GetDirectArray().GetCount())
        normal = normals->GetDirectArray()[corner];
}

bool ZVyxMesh::HasRepeatedPolygonVertex() const
{
    for (const ZVyxPolygon& polygon : mPolygons)
        for (int i = 1; i < polygon.mSize; ++i)
            for (int j = 0; j < i; ++j)
                if (mPolygonVertices[polygon.mFirst + i] == mPolygonVertices[polygon.mFirst + j]) return true;
    return false;
}

// ---------------------------------------------------------------- layer 0 conveniences

EMappingMode ZVyxMesh::GetMaterialMappingMode() const
{
    const ZVyxLayerElementMaterial* materials = FirstMaterials();
    return materials ? materials->GetMappingMode() : eNO_MAPPING_INFORMATION;
}

EMappingMode ZVyxMesh::GetTextureMappingMode() const
{
    const ZVyxLayerElementTexture* textures = FirstTextures();
    const EMappingMode mode = textures ? textures->GetMappingMode() : eNO_MAPPING_INFORMATION;
    return mode == eBY_POLYGON || mode == eALL_SAME ? mode : eNO_MAPPING_INFORMATION;
}

EMappingMode ZVyxMesh::GetTextureUVMappingMode() const
{
    const ZVyxLayerElementUV* uvs = FirstUVs();
    const EMappingMode mode = uvs ? uvs->GetMappingMode() : eNO_MAPPING_INFORMATION;
    return mode == eBY_VERTICE || mode == eBY_POLYGON_VERTEX ? mode : eNO_MAPPING_INFORMATION;
}

EMappingMode ZVyxMesh::GetNormalsMappingMode() const
{
    const ZVyxLayerElementNormal* normals = FirstNormals();
    const EMappingMode mode = normals ? normals->GetMappingMode() : eBY_VERTICE;
    return mode == eBY_POLYGON_VERTEX ? mode : eBY_VERTICE;
}

void ZVyxMesh::SetNormalsMappingMode(EMappingMode mode)
{
    ZVyxLayerElementNormal* normals = FirstNormals();
    if (normals && (mode == eBY_VERTICE || mode == eBY_POLYGON_VERTEX)) normals->SetMappingMode(mode);
}

void ZVyxMesh::InitMaterialIndices(EMappingMode mode)
{
    ZVyxLayer* layer = GetOrCreateFirstLayer();
    ZVyxLayerElementMaterial* materials = layer ? layer->GetOrCreateMaterials() : nullptr;
    if (materials) SetIndexMode(materials, mode, GetControlPointCount());
}

void ZVyxMesh::InitTextureIndices(EMappingMode mode)
{
    ZVyxLayer* layer = GetOrCreateFirstLayer();
    ZVyxLayerElementTexture* textures = layer ? layer->GetOrCreateTextures() : nullptr;
    // Textures know no mapping by control point.
    if (textures) SetIndexMode(textures, mode == eBY_VERTICE ? eALL_SAME : mode, 0);
}

void ZVyxMesh::InitTextureUVIndices(EMappingMode mode)
{
    ZVyxLayer* layer = GetOrCreateFirstLayer();
    ZVyxLayerElementUV* uvs = layer ? layer->GetOrCreateUVs() : nullptr;
    if (!uvs) return;
    uvs->Clear();
    switch (mode)
    {
    case eBY_VERTICE:
    case eALL_SAME:
        uvs->SetMappingMode(mode);
        uvs->SetReferenceMode(eDIRECT);
        break;
    case eBY_POLYGON_VERTEX:
        uvs->SetMappingMode(mode);
        uvs->SetReferenceMode(eINDEX_TO_DIRECT);
        break;
    default:
        uvs->SetMappingMode(eNO_MAPPING_INFORMATION);
        uvs->SetReferenceMode(eDIRECT);
        break;
    }
}

void ZVyxMesh::InitTextureUV(int count)
{
    ZVyxLayer* layer = GetOrCreateFirstLayer();
    ZVyxLayerElementUV* uvs = layer ? layer->GetOrCreateUVs() : nullptr;
    if (!uvs) return;
    uvs->GetDirectArray().Empty();
    uvs->GetDirectArray().SetCount(count > 0 ? count : 0);
}

int* ZVyxMesh::GetMaterialIndices()
{
    ZVyxLayerElementMaterial* materials = FirstMaterials();
    return materials && materials->UsesIndexArray() ? materials->GetIndexArray().Data() : nullptr;
}

int* ZVyxMesh::GetTextureIndices()
{
    ZVyxLayerElementTexture* textures = FirstTextures();
    return textures && textures->UsesIndexArray() ? textures->GetIndexArray().Data() : nullptr;
}

ZgeVector2* ZVyxMesh::GetTextureUV()
{
    ZVyxLayerElementUV* uvs = FirstUVs();
    return uvs ? uvs->GetDirectArray().Data() : nullptr;
}

int ZVyxMesh::GetTextureUVCount() const
{
    const ZVyxLayerElementUV* uvs = FirstUVs();
    return uvs ? uvs->GetDirectArray().GetCount() : 0;
}

void ZVyxMesh::AddTextureUV(const ZgeVector2& uv)
{
    if (ZVyxLayerElementUV* uvs = FirstUVs()) uvs->GetDirectArray().Add(uv);
}

int ZVyxMesh::GetTextureUVIndex(int polygon, int position) const
{
    const ZVyxLayerElementUV* uvs = FirstUVs();
    const int corner = MapsCornersToDirect(uvs) ? GetCornerNumber(polygon, position) : -1;
    return corner >= 0 && corner < uvs->GetIndexArray().GetCount() ? uvs->GetIndexArray()[corner] : -1;
}

void ZVyxMesh::SetTextureUVIndex(int polygon, int position, int uvIndex)
{
    ZVyxLayerElementUV* uvs = FirstUVs();
    const int corner = MapsCornersToDirect(uvs) ? GetCornerNumber(polygon, position) : -1;
    if (corner < 0) return;
    ZDynamicArrayTemplate<int>& indices = uvs->GetIndexArray();
    if (indices.GetCount() < mPolygonVertices.GetCount() && indices.SetCount(mPolygonVertices.GetCount()) < 0) return;
    indices[corner] = uvIndex;
}

// ---------------------------------------------------------------- normals

bool ZVyxMesh::ComputeNormals(bool clockwise, ZDynamicArrayTemplate<ZgeTVector>& normals,
                              ZDynamicArrayTemplate<int>& counts) const
{
    const int points = GetControlPointCount();
    const ZgeTVector* p = GetControlPoints();
    counts.Empty();
    normals.Empty();
    if (normals.SetCount(points) < 0 || counts.SetCount(points) < 0) return false;
    for (const ZVyxPolygon& polygon : mPolygons)
    {
        const int* corners = mPolygonVertices.Data() + polygon.mFirst;
        for (int i = 0; i < polygon.mSize; ++i)
        {
            const int cur = corners[i];
            const int prev = corners[i == 0 ? polygon.mSize - 1 : i - 1];
            const int next = corners[i + 1 == polygon.mSize ? 0 : i + 1];
            // Points may have been cut since the corners were added.
            if (cur >= points || prev >= points || next >= points) continue;
            const ZgeTVector toPrev = p[prev] - p[cur];
            const ZgeTVector toNext = p[next] - p[cur];
            normals[cur] += clockwise ? toPrev.CrossProduct(toNext) : toNext.CrossProduct(toPrev);
            ++counts[cur];
        }
    }
    for (int i = 0; i < points; ++i)
    {
        ZgeTVector& n = normals[i];
        if (counts[i] == 0)
        {
            n = ZgeTVector(0.0, 0.0, 0.0, 1.0);
            continue;
        }
        n /= counts[i];
        const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        for (int c = 0; c < 3; ++c) n[c] = length > 0.0 ? n[c] / length : 0.0;
    }
    return true;
}

void ZVyxMesh::ComputeVertexNormals(bool clockwise)
{
    ZDynamicArrayTemplate<ZgeTVector> normals(256);
    ZDynamicArrayTemplate<int> counts(256);
    if (!ComputeNormals(clockwise, normals, counts)) return;
    InitNormals(0);
    ZVyxLayerElementNormal* element = FirstNormals();
    if (element && element->GetDirectArray().GetCount() == normals.GetCount()) element->GetDirectArray().Swap(normals);
}

bool ZVyxMesh::CheckIfVertexNormalsCCW() const
{
    const ZVyxLayerElementNormal* element = FirstNormals();
    if (!element || element->GetDirectArray().GetCount() == 0) return false;
    ZDynamicArrayTemplate<ZgeTVector> normals(256);
    ZDynamicArrayTemplate<int> counts(256);
    if (!ComputeNormals(false, normals, counts)) return false;
    const ZDynamicArrayTemplate<ZgeTVector>& stored = element->GetDirectArray();
    // A point no polygon uses has no winding: its normal (0, 0, 0, 1) would match any unused one.
    for (int i = 0; i < normals.GetCount() && i < stored.GetCount(); ++i)
        if (counts[i] > 0 && stored[i].Distance(normals[i]) < 0.01) return true;
    return false;
}
} // namespace vyxplugins_200602
