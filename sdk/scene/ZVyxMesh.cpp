/*
 * Stores polygons as runs in one flat list of control point indices, with normals, UVs, materials
 * and textures on layer 0. BeginPolygon opens a run and AddPolygon appends to the newest one, so a
 * corner's place in the flat list also numbers its entry in elements mapped by polygon vertex.
 * BuildSplitList and SplitPoints give corners points of their own, so that normals and UVs can go
 * by point; BuildMergeList and MergePoints fold such copies back. A split list or merge map holds
 * point numbers, so it must be applied before the mesh changes.
 */
#include "sdk/scene/ZVyxMesh.h"

#include "sdk/scene/ZVyxLink.h"
#include "sdk/scene/ZVyxShape.h"

#include <cmath>

namespace vyxplugins_200602
{
namespace
{
// Stores value at the last of n entries of an element's index array (n the items mapped so far).
void StoreIndexAt(ZVyxLayerElement* element, int n, int value)
{
    // The third polygon passes n = 3 and lands at index 2. If the array cannot be brought to n
    // entries the value is dropped without an error.
    ZDynamicArrayTemplate<int>& indices = element->GetIndexArray();
    if (n > 0 && ResizeGrowing(indices, n) >= 0) indices[n - 1] = value;
}

bool MapsByPolygonWithIndex(const ZVyxLayerElement* element)
{
    // Null gives false, so a layer's missing element can be passed in. An element mapped another
    // way also fails, which keeps BeginPolygon from writing per-polygon entries into it.
    return element && element->GetMappingMode() == eBY_POLYGON && element->UsesIndexArray();
}

bool MapsCornersToDirect(const ZVyxLayerElement* element)
{
    // Asks for exactly eINDEX_TO_DIRECT, where the test above accepts whatever mode uses an index
    // array.
    return element && element->GetMappingMode() == eBY_POLYGON_VERTEX &&
           element->GetReferenceMode() == eINDEX_TO_DIRECT;
}

void SetIndexMode(ZVyxLayerElement* element, EMappingMode mode, int points)
{
    element->SetReferenceMode(eINDEX_TO_DIRECT);
    ZDynamicArrayTemplate<int>& indices = element->GetIndexArray();
    // Old indices mean nothing under a new mapping. By control point the array is sized to the
    // points, by polygon it stays empty for BeginPolygon to grow, and any other mode becomes one
    // entry shared by the whole mesh.
    indices.Empty();
    if (mode == eBY_VERTICE)
    {
        // With no points the mapping mode stays as it was and the index array stays empty.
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
    mGridInfo = ZVyxMeshGridInfo();
    InitControlPoints(0);
    DestroyAllLayers();
}

void ZVyxMesh::Copy(const ZVyxMesh& other)
{
    if (&other == this) return;
    ZVyxGeometry::Copy(other);
    mPolygons = other.mPolygons;
    mPolygonVertices = other.mPolygonVertices;
    mGridInfo = other.mGridInfo;
}

ZVyxLayerElementUV* ZVyxMesh::FirstUVs() const
{
    // Looks without creating, so asking a mesh about its UVs adds no layer; null means that layer
    // 0 or its UV element is absent. FirstMaterials and FirstTextures work the same way.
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
    // The polygon starts at the present corner count with size 0. After a triangle and a quad, the
    // next one starts at corner 7. Since AddPolygon extends only the last polygon, each run stays
    // unbroken.
    const ZVyxPolygon polygon{mPolygonVertices.GetCount(), 0, group};
    const int count = mPolygons.GetCount() + 1;
    if (ResizeGrowing(mPolygons, count) < 0) return;
    mPolygons[count - 1] = polygon;
    ZVyxLayer* layer = GetOrCreateFirstLayer();
    if (!layer) return;
    ZVyxLayerElementMaterial* materials = layer->GetMaterials();
    // Only the first polygon may create the element, and only with a real material: created later,
    // it would have no entries for the polygons before it. Once it exists, -1 is stored like any
    // other index. Textures follow the same rule.
    if (!materials && count == 1 && material != -1) materials = layer->GetOrCreateMaterials();
    if (MapsByPolygonWithIndex(materials)) StoreIndexAt(materials, count, material);
    ZVyxLayerElementTexture* textures = layer->GetTextures();
    if (!textures && count == 1 && texture != -1) textures = layer->GetOrCreateTextures();
    if (MapsByPolygonWithIndex(textures)) StoreIndexAt(textures, count, texture);
}

int ZVyxMesh::AddPolygon(int index, int uvIndex)
{
    const int polygon = mPolygons.GetCount() - 1;
    // A polygon must have been begun and the control point must already exist; otherwise the error
    // is set and nothing is added.
    if (polygon < 0 || index < 0 || index >= GetControlPointCount())
    {
        GetError().SetErrorCode(eParameterOutOfRange);
        return -1;
    }
    const int corners = mPolygonVertices.GetCount() + 1;
    if (ResizeGrowing(mPolygonVertices, corners) < 0) return -1;
    mPolygonVertices[corners - 1] = index;
    // -1 means the corner has no UV: no element is created and no index is written.
    if (uvIndex != -1)
    {
        ZVyxLayer* layer = GetOrCreateFirstLayer();
        ZVyxLayerElementUV* uvs = layer ? layer->GetOrCreateUVs() : nullptr;
        // The UV index goes in at the corner's number in the whole mesh, not its position in the
        // polygon. It is stored only if the element is mapped by polygon vertex through indices,
        // as InitTextureUVIndices(eBY_POLYGON_VERTEX) sets it up.
        if (MapsCornersToDirect(uvs)) StoreIndexAt(uvs, corners, uvIndex);
    }
    // Counted last, so a failed growth above leaves the polygon as it was. The result is the new
    // corner count, 1 after the first corner.
    return ++mPolygons[polygon].mSize;
}

int ZVyxMesh::GetPolygonSize(int polygon) const
{
    return mPolygons.IsValidIndex(polygon) ? mPolygons[polygon].mSize : -1;
}

int ZVyxMesh::GetPolygonGroup(int polygon) const
{
    // -1 stands for an invalid polygon but can also be the group that BeginPolygon was given.
    return mPolygons.IsValidIndex(polygon) ? mPolygons[polygon].mGroup : -1;
}

int ZVyxMesh::GetCornerNumber(int polygon, int position) const
{
    // For a polygon whose first corner is 4, position 2 gives 6. That number indexes
    // mPolygonVertices and any element mapped by polygon vertex; -1 marks a bad polygon or
    // position.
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
    // If the corner or its entry does not exist, the caller's vector is left untouched, so it
    // should hold a sensible value beforehand.
    if (corner >= 0 && normals && corner < normals->GetDirectArray().GetCount())
        normal = normals->GetDirectArray()[corner];
}

bool ZVyxMesh::HasRepeatedPolygonVertex() const
{
    // Compares each corner with the ones before it: for 4, 7, 4 the match comes at i = 2, j = 0.
    // The work grows with the square of the polygon size, and the first repeat ends it.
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
    // Only these two modes are reported for textures; any other mapping looks to the caller like
    // none.
    return mode == eBY_POLYGON || mode == eALL_SAME ? mode : eNO_MAPPING_INFORMATION;
}

EMappingMode ZVyxMesh::GetTextureUVMappingMode() const
{
    const ZVyxLayerElementUV* uvs = FirstUVs();
    const EMappingMode mode = uvs ? uvs->GetMappingMode() : eNO_MAPPING_INFORMATION;
    // UVs report only by-point and by-corner mapping, so eALL_SAME, which InitTextureUVIndices can
    // set, also comes back as no mapping.
    return mode == eBY_VERTICE || mode == eBY_POLYGON_VERTEX ? mode : eNO_MAPPING_INFORMATION;
}

EMappingMode ZVyxMesh::GetNormalsMappingMode() const
{
    const ZVyxLayerElementNormal* normals = FirstNormals();
    const EMappingMode mode = normals ? normals->GetMappingMode() : eBY_VERTICE;
    // There is no "none" answer for normals: a missing element or any other mode is reported as by
    // control point.
    return mode == eBY_POLYGON_VERTEX ? mode : eBY_VERTICE;
}

void ZVyxMesh::SetNormalsMappingMode(EMappingMode mode)
{
    ZVyxLayerElementNormal* normals = FirstNormals();
    // Nothing here resizes or reorders the normals, so the array must already suit the new mode.
    // Other modes are ignored.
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
    // SetIndexMode gets 0 points because its by-point branch cannot be reached once that mode has
    // been swapped for eALL_SAME.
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
    // Cleared before the mode changes, so entries laid out for the old mapping are not read under
    // the new one.
    uvs->Clear();
    // By point or all-same, the UVs are read directly. By corner they go through indices, so that
    // corners can share a UV. Any other mode leaves the element unmapped.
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
    // Emptied first so the new array does not start with old UVs. A negative count gives an empty
    // array.
    uvs->GetDirectArray().Empty();
    uvs->GetDirectArray().SetCount(count > 0 ? count : 0);
}

int* ZVyxMesh::GetMaterialIndices()
{
    ZVyxLayerElementMaterial* materials = FirstMaterials();
    // The pointer goes into the array's own storage and may go stale when the array grows, for
    // instance on the next BeginPolygon.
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
    // Does nothing unless layer 0 already has a UV element; InitTextureUV or InitTextureUVIndices
    // creates one.
    if (ZVyxLayerElementUV* uvs = FirstUVs()) uvs->GetDirectArray().Add(uv);
}

int ZVyxMesh::GetTextureUVIndex(int polygon, int position) const
{
    const ZVyxLayerElementUV* uvs = FirstUVs();
    // A null element fails the mapping test, so corner becomes -1 and the next line never
    // dereferences uvs.
    const int corner = MapsCornersToDirect(uvs) ? GetCornerNumber(polygon, position) : -1;
    return corner >= 0 && corner < uvs->GetIndexArray().GetCount() ? uvs->GetIndexArray()[corner] : -1;
}

void ZVyxMesh::SetTextureUVIndex(int polygon, int position, int uvIndex)
{
    ZVyxLayerElementUV* uvs = FirstUVs();
    const int corner = MapsCornersToDirect(uvs) ? GetCornerNumber(polygon, position) : -1;
    if (corner < 0) return;
    ZDynamicArrayTemplate<int>& indices = uvs->GetIndexArray();
    // Grows straight to one entry per corner of the mesh, so later calls find room already. If
    // that fails, the index is not stored.
    if (indices.GetCount() < mPolygonVertices.GetCount() && indices.SetCount(mPolygonVertices.GetCount()) < 0) return;
    indices[corner] = uvIndex;
}

// ---------------------------------------------------------------- normals

bool ZVyxMesh::ComputeNormals(bool clockwise, ZDynamicArrayTemplate<ZgeTVector>& normals,
                              ZDynamicArrayTemplate<int>& counts) const
{
    const int points = GetControlPointCount();
    const ZgeTVector* p = GetControlPoints();
    // Normals are summed with += and counted with ++, so both arrays are emptied to start from
    // fresh elements.
    counts.Empty();
    normals.Empty();
    if (normals.SetCount(points) < 0 || counts.SetCount(points) < 0) return false;
    for (const ZVyxPolygon& polygon : mPolygons)
    {
        const int* corners = mPolygonVertices.Data() + polygon.mFirst;
        for (int i = 0; i < polygon.mSize; ++i)
        {
            const int cur = corners[i];
            // Neighbours wrap around the polygon: corner 0 of a triangle has corner 2 before it
            // and corner 1 after it.
            const int prev = corners[i == 0 ? polygon.mSize - 1 : i - 1];
            const int next = corners[i + 1 == polygon.mSize ? 0 : i + 1];
            // Points may have been cut since the corners were added.
            if (cur >= points || prev >= points || next >= points) continue;
            const ZgeTVector toPrev = p[prev] - p[cur];
            const ZgeTVector toNext = p[next] - p[cur];
            // The product is not normalised, so wide corners with long edges weigh more. With cur
            // at the origin, next at (1, 0, 0) and prev at (0, 1, 0), the default order gives (0,
            // 0, 1) and clockwise gives (0, 0, -1).
            normals[cur] += clockwise ? toPrev.CrossProduct(toNext) : toNext.CrossProduct(toPrev);
            ++counts[cur];
        }
    }
    for (int i = 0; i < points; ++i)
    {
        ZgeTVector& n = normals[i];
        // No corner touched this point. The zero count is what lets CheckIfVertexNormalsCCW pass
        // over it.
        if (counts[i] == 0)
        {
            n = ZgeTVector(0.0, 0.0, 0.0, 1.0);
            continue;
        }
        n /= counts[i];
        const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        // Only x, y and z are scaled to unit length. Corners that cancel out or lie on a line can
        // sum to zero length, and the test then gives zeros instead of dividing by it.
        for (int c = 0; c < 3; ++c) n[c] = length > 0.0 ? n[c] / length : 0.0;
    }
    return true;
}

void ZVyxMesh::ComputeVertexNormals(bool clockwise)
{
    ZDynamicArrayTemplate<ZgeTVector> normals(256);
    ZDynamicArrayTemplate<int> counts(256);
    // Computed into local arrays before InitNormals touches the stored ones, so a failure leaves
    // the old normals in place.
    if (!ComputeNormals(clockwise, normals, counts)) return;
    InitNormals(0);
    ZVyxLayerElementNormal* element = FirstNormals();
    // The swap moves the result in without copying, and only if the element now has one normal per
    // control point.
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

// ---------------------------------------------------------------- split and merge

void ZVyxMesh::DestroySplitList(ZVyxSplitList& list)
{
    // BuildSplitList allocates one inner array per point and the list owns them, so they are
    // deleted here and not just dropped.
    vyxplugins_200602_ZBaselib::ZDynamicArrayDeleteAll(list);
}

ZgeVector2 ZVyxMesh::GetCornerUV(int corner, int point) const
{
    const ZVyxLayerElementUV* uvs = FirstUVs();
    if (!uvs) return ZgeVector2();
    // Stays -1 for any mapping other than by point or by corner, and for a corner past the end of
    // the index array.
    int at = -1;
    if (uvs->GetMappingMode() == eBY_VERTICE)
        at = point;
    else if (uvs->GetMappingMode() == eBY_POLYGON_VERTEX)
        at = !uvs->UsesIndexArray() ? corner
             : corner < uvs->GetIndexArray().GetCount() ? uvs->GetIndexArray()[corner]
                                                        : -1;
    // A corner without an entry, or an index past the UVs, reads (0, 0).
    return uvs->GetDirectArray().GetAt(at);
}

void ZVyxMesh::BuildSplitList(ZVyxSplitList& list, bool skip) const
{
    if (!GetLayer(0) || skip) return;
    const int points = GetControlPointCount();
    // SplitPoints takes entry b as point b, so a list meant for it should be empty on entry.
    const int first = list.GetCount();
    for (int b = 0; b < points; ++b)
    {
        auto* corners = new ZDynamicArrayTemplate<ZVyxSplitCorner>(16);
        // An array the list did not accept is still ours to delete. The arrays already added hold
        // no corners yet, so SplitPoints passes over them.
        if (!corners || list.Add(corners) < 0)
        {
            delete corners;
            return;
        }
    }
    const ZVyxLayerElementNormal* normals = FirstNormals();
    int next = points;
    for (int n = 0; n < mPolygonVertices.GetCount(); ++n)
    {
        const int b = mPolygonVertices[n];
        // A corner whose control point has since been cut has no array to go into and is left out.
        if (b < 0 || b >= points) continue;
        ZVyxSplitCorner record;
        record.mCorner = n;
        if (normals && normals->GetMappingMode() == eBY_POLYGON_VERTEX)
            record.mNormal = normals->GetDirectArray().GetAt(n);
        else if (normals && normals->GetMappingMode() == eBY_VERTICE)
            record.mNormal = normals->GetDirectArray().GetAt(b);
        record.mUV = GetCornerUV(n, b);
        ZDynamicArrayTemplate<ZVyxSplitCorner>* corners = list[first + b];
        // The first corner of a point keeps its number and each later one gets a new number past
        // the end, even if its normal and UV are the same. With 4 points and corners 0, 1, 2, 0,
        // 2, 3, the second 0 becomes 4 and the second 2 becomes 5.
        record.mIndex = corners->GetCount() == 0 ? b : next++;
        corners->Add(record);
    }
}

void ZVyxMesh::SplitPoints(const ZVyxSplitList& list)
{
    // Bounded by both counts, so a list cut short by a failed allocation is used only as far as it
    // goes.
    const int c = list.GetCount() < GetControlPointCount() ? list.GetCount() : GetControlPointCount();
    // Links: every extra corner of a point is bound like the point.
    for (int l = 0; l < GetLinkCount(); ++l)
    {
        ZVyxLink* link = GetLink(l);
        // Read before the loop because AddControlPointIndex lengthens this same list; the new
        // pairs must not be visited in turn. The index and weight pointers are fetched again on
        // each pass, since adding may move them.
        const int pairs = link->GetControlPointIndicesCount();
        for (int k = 0; k < pairs; ++k)
        {
            const int index = link->GetControlPointIndices()[k];
            const double weight = link->GetControlPointWeights()[k];
            const ZDynamicArrayTemplate<ZVyxSplitCorner>* corners = index < c ? list[index] : nullptr;
            // Starts at 1 because the first corner keeps the point's own number, which already has
            // its weight.
            for (int r = 1; corners && r < corners->GetCount(); ++r) link->AddControlPointIndex((*corners)[r].mIndex, weight);
        }
    }
    ZVyxLayer* layer = GetOrCreateFirstLayer();
    ZVyxLayerElementNormal* normals = layer ? layer->GetOrCreateNormals() : nullptr;
    if (!normals) return;
    // The writes below go by point number, so at least c entries are needed. Overwriting in place
    // loses nothing needed later, as the list holds its own copies of each corner's normal and UV.
    if (normals->GetDirectArray().GetCount() < c) normals->GetDirectArray().SetCount(c);
    ZVyxLayerElementUV* uvs = layer->GetUVs();
    if (uvs && uvs->GetDirectArray().GetCount() < c) uvs->GetDirectArray().SetCount(c);
    for (int b = 0; b < c; ++b)
    {
        const ZDynamicArrayTemplate<ZVyxSplitCorner>& corners = *list[b];
        if (corners.GetCount() == 0) continue;
        normals->GetDirectArray()[b] = corners[0].mNormal;
        if (uvs) uvs->GetDirectArray()[b] = corners[0].mUV;
        for (int r = 1; r < corners.GetCount(); ++r)
        {
            const ZVyxSplitCorner& record = corners[r];
            const ZgeTVector point = GetControlPoints()[b]; // the array may move as it grows
            SetControlPointAt(point, record.mNormal, record.mIndex);
            // New numbers were given out in corner order but are visited here in point order, so 5
            // may come before 4. The array then grows to 6 at once, and entry 4 is filled when its
            // turn comes.
            if (uvs && (record.mIndex < uvs->GetDirectArray().GetCount() ||
                        ResizeGrowing(uvs->GetDirectArray(), record.mIndex + 1) >= 0))
                uvs->GetDirectArray()[record.mIndex] = record.mUV;
            // Points the corner at its own copy; without this the new point would be used by no
            // polygon.
            if (record.mCorner < mPolygonVertices.GetCount()) mPolygonVertices[record.mCorner] = record.mIndex;
        }
    }
    // Shapes follow: every new point is a copy of the point it was split from.
    const int count = GetControlPointCount();
    for (int s = 0; s < GetShapeCount(); ++s)
    {
        ZVyxShape* shape = GetShape(s);
        // Copied out first, because the shape's arrays are set up again below at the new size and
        // then refilled from these copies.
        const ZDynamicArrayTemplate<ZgeTVector> points(shape->GetControlPointArray());
        ZDynamicArrayTemplate<ZgeTVector> shapeNormals(16);
        if (const ZVyxLayerElementNormal* n = shape->GetLayer(0) ? shape->GetLayer(0)->GetNormals() : nullptr)
            shapeNormals = n->GetDirectArray();
        const ZVyxLayerElementUV* shapeUVElement = shape->GetLayer(0) ? shape->GetLayer(0)->GetUVs() : nullptr;
        ZDynamicArrayTemplate<ZgeVector2> shapeUVs(16);
        if (shapeUVElement) shapeUVs = shapeUVElement->GetDirectArray();
        shape->InitControlPoints(count);
        shape->InitNormals(0);
        ZVyxLayerElementUV* newUVs = nullptr;
        if (shapeUVElement)
        {
            delete shape->GetLayer(0)->GetUVs();
            newUVs = shape->GetLayer(0)->SetUVs(new ZVyxLayerElementUV);
            if (newUVs) newUVs->GetDirectArray().SetCount(count);
        }
        for (int b = 0; b < c; ++b)
        {
            const ZDynamicArrayTemplate<ZVyxSplitCorner>& corners = *list[b];
            // Pass -1 writes the point back to its own place, which keeps points that no polygon
            // uses. Later passes write the copies for its corners.
            for (int r = -1; r < corners.GetCount(); ++r)
            {
                const int to = r < 0 ? b : corners[r].mIndex;
                // Guards against a copy whose control point was never added to the mesh.
                if (to >= count) continue;
                shape->GetControlPoints()[to] = points.GetAt(b);
                shape->GetNormals()[to] = shapeNormals.GetAt(b);
                if (newUVs) newUVs->GetDirectArray()[to] = shapeUVs.GetAt(b);
            }
        }
    }
    // Normals are now stored by point number, new points included, so the mode has to say so. The
    // UVs likewise no longer go through their index array.
    normals->SetMappingMode(eBY_VERTICE);
    if (uvs)
    {
        uvs->SetMappingMode(eBY_VERTICE);
        uvs->SetReferenceMode(eDIRECT);
    }
}

bool ZVyxMesh::BuildMergeList(ZDynamicArrayTemplate<int>& map, bool skip, bool fullScan) const
{
    if (skip) return false;
    const int count = GetControlPointCount();
    const ZgeTVector* p = GetControlPoints();
    map.Empty();
    if (map.SetCount(count) < 0) return false;
    // -1 marks a point with no earlier match so far; on its turn it is mapped to itself.
    for (int& entry : map) entry = -1;
    bool found = false;
    int smallest = count;
    for (int i = 0; i < count; ++i)
    {
        if (map[i] < 0) map[i] = i;
        // Without fullScan the search ends at the first point known to be a copy. Points A, B, C,
        // A, C give the map 0, 1, 2, 0, 2: smallest becomes 3 and the loop stops at i = 3. This
        // suits copies gathered at the end, where SplitPoints puts them.
        if (!fullScan && found && smallest <= i) break;
        for (int j = i + 1; j < count; ++j)
        {
            // The tolerance applies to each axis on its own, not to the distance between the
            // points.
            if (std::fabs(p[j][0] - p[i][0]) > 1e-6 || std::fabs(p[j][1] - p[i][1]) > 1e-6 ||
                std::fabs(p[j][2] - p[i][2]) > 1e-6)
                continue;
            map[j] = i;
            if (j < smallest) smallest = j;
            found = true;
        }
    }
    return found;
}

void ZVyxMesh::MergePoints(const ZDynamicArrayTemplate<int>& map)
{
    const int count = GetControlPointCount();
    // Counts the leading points that map to themselves: 0, 1, 2, 0, 2 gives 3. Everything from m
    // on is cut, so the copies must sit behind the points to be kept.
    int m = 0;
    while (m < count && m < map.GetCount() && map[m] == m) ++m;
    // Each point's first corner takes the point's normal and is redirected to the kept point.
    ZVyxLayerElementNormal* normals = FirstNormals();
    // Sized by corners, not points: the normals move back from one per point to one per corner.
    ZDynamicArrayTemplate<ZgeTVector> cornerNormals(256);
    cornerNormals.SetCount(mPolygonVertices.GetCount());
    for (int i = 0; i < count && i < map.GetCount(); ++i)
    {
        // After a split each point is used by at most one corner, so the first found is the only
        // one. Going upwards is safe for the search: a map from BuildMergeList never points above
        // i, so a redirected corner is not found again for a later point.
        const int corner = mPolygonVertices.Find(i);
        if (corner < 0) continue;
        if (normals) cornerNormals[corner] = normals->GetDirectArray().GetAt(i);
        if (map[i] >= 0 && map[i] < count) mPolygonVertices[corner] = map[i];
    }
    if (normals) normals->GetDirectArray().Swap(cornerNormals);
    // Drops the pairs of the points being cut. SplitPoints gave those the same weights as the
    // points they came from, and these keep their own pairs.
    for (int l = 0; l < GetLinkCount(); ++l) GetLink(l)->KeepControlPointsBelow(m);
    GetControlPointArray().SetCount(m);
    for (int s = 0; s < GetShapeCount(); ++s)
    {
        ZVyxShape* shape = GetShape(s);
        // Shapes are only shortened here; one that already has m points or fewer is left as it is.
        if (shape->GetControlPointCount() > m) shape->GetControlPointArray().SetCount(m);
        ZVyxLayerElementNormal* shapeNormals = shape->GetLayer(0) ? shape->GetLayer(0)->GetNormals() : nullptr;
        if (shapeNormals && shapeNormals->GetDirectArray().GetCount() > m) shapeNormals->GetDirectArray().SetCount(m);
    }
    if (m < count && normals) normals->SetMappingMode(eBY_POLYGON_VERTEX);
}
} // namespace vyxplugins_200602
