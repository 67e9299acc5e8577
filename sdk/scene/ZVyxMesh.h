#pragma once
// The polygon mesh attribute: control points joined into polygons of any size, with layer 0
// conveniences for normals, UVs, materials and textures, normals computed from the winding, and
// the split and merge of control points by polygon corner.
#include "sdk/scene/ZVyxGeometry.h"

namespace vyxplugins_200602
{
struct ZVyxPolygon
{
    int mFirst; // position of the first corner in the polygon-vertex array
    int mSize;
    int mGroup;
};

// One corner of a control point in a split list: the corner, the point index it gets, its normal
// and UV.
struct ZVyxSplitCorner
{
    int mCorner = 0;
    int mIndex = 0;
    ZgeTVector mNormal{0.0, 0.0, 0.0, 1.0};
    ZgeVector2 mUV;
};

// The grid a mesh was made from (a NURBS or patch turned into polygons), which older files keep;
// nothing in the mesh depends on it.
struct ZVyxMeshGridInfo
{
    int mUCount = 0;
    int mVCount = 0;
    int mUExtendedCount = 0;
    int mVExtendedCount = 0;
    int mUStep = 0;
    int mVStep = 0;
    bool mUClosed = false;
    bool mVClosed = false;
    bool mUTopCap = false;
    bool mVTopCap = false;
};

// One array of corners per control point.
using ZVyxSplitList = ZDynamicArrayTemplate<ZDynamicArrayTemplate<ZVyxSplitCorner>*>;

class ZVyxMesh : public ZVyxGeometry
{
public:
    explicit ZVyxMesh(ZVyxSdkManager* manager);
    ~ZVyxMesh() override = default;

    EAttributeType GetAttributeType() const override { return eMESH; }
    ZString GetTypeName() const override { return ZString("Mesh"); }

    void Reset();
    void Copy(const ZVyxMesh& other);

    // Polygons.
    void BeginPolygon(int material = -1, int texture = -1, int group = -1);
    // Appends a corner to the current polygon and answers its new size. A control-point index
    // that is negative or not below the control-point count is refused with -1 and error 0, as is
    // a corner without a begun polygon, so no stored corner ever points outside the points.
    int AddPolygon(int index, int uvIndex = -1);
    void EndPolygon() {}
    int GetPolygonCount() const { return mPolygons.GetCount(); }
    // Room for this many polygons and corners in all, so that building a mesh of known size
    // grows no array; false when memory runs out (nothing is lost).
    bool ReservePolygons(int polygons, int corners)
    {
        return (polygons <= mPolygons.GetCapacity() || mPolygons.SetCapacity(polygons) >= polygons) &&
               (corners <= mPolygonVertices.GetCapacity() || mPolygonVertices.SetCapacity(corners) >= corners);
    }
    int GetPolygonSize(int polygon) const;
    int GetPolygonGroup(int polygon) const;
    // False for a polygon out of range.
    bool SetPolygonGroup(int polygon, int group)
    {
        if (!mPolygons.IsValidIndex(polygon)) return false;
        mPolygons[polygon].mGroup = group;
        return true;
    }
    int GetPolygonVertex(int polygon, int position) const;
    // The arrays themselves, for a reader that fills them in bulk: every stored corner must lie
    // within the control points and every polygon's corners within the corner array.
    ZDynamicArrayTemplate<ZVyxPolygon>& GetPolygonArray() { return mPolygons; }
    ZDynamicArrayTemplate<int>& GetPolygonVertexArray() { return mPolygonVertices; }
    int* GetPolygonVertices() { return mPolygonVertices.Data(); }
    int GetPolygonVertexCount() const { return mPolygonVertices.GetCount(); }
    void GetPolygonVertexNormal(int polygon, int position, ZgeTVector& normal) const;
    bool HasRepeatedPolygonVertex() const;

    // Layer 0 conveniences.
    EMappingMode GetMaterialMappingMode() const;
    EMappingMode GetTextureMappingMode() const;
    EMappingMode GetTextureUVMappingMode() const;
    EMappingMode GetNormalsMappingMode() const;
    void SetNormalsMappingMode(EMappingMode mode);
    void InitMaterialIndices(EMappingMode mode);
    void InitTextureIndices(EMappingMode mode);
    void InitTextureUVIndices(EMappingMode mode);
    void InitTextureUV(int count);
    int* GetMaterialIndices();
    int* GetTextureIndices();
    ZgeVector2* GetTextureUV();
    int GetTextureUVCount() const;
    void AddTextureUV(const ZgeVector2& uv);
    int GetTextureUVIndex(int polygon, int position) const;
    void SetTextureUVIndex(int polygon, int position, int uvIndex);

    // Normals.
    void ComputeVertexNormals(bool clockwise = false);
    bool CheckIfVertexNormalsCCW() const;

    ZVyxMeshGridInfo& GetGridInfo() { return mGridInfo; }
    const ZVyxMeshGridInfo& GetGridInfo() const { return mGridInfo; }

    // Split and merge by polygon corner: every corner gets a point of its own, and back.
    void BuildSplitList(ZVyxSplitList& list, bool skip) const;
    void SplitPoints(const ZVyxSplitList& list);
    bool BuildMergeList(ZDynamicArrayTemplate<int>& map, bool skip, bool fullScan) const;
    void MergePoints(const ZDynamicArrayTemplate<int>& map);
    // Destroys the arrays of a split list and empties it.
    static void DestroySplitList(ZVyxSplitList& list);

private:
    // The UV of corner n as the UV element maps it; (0, 0) when it has none there.
    ZgeVector2 GetCornerUV(int corner, int point) const;
    // The corner number of (polygon, position); -1 when either is out of range.
    int GetCornerNumber(int polygon, int position) const;
    // Per-point normals from the winding, as ComputeVertexNormals stores them, and the number of
    // corners that use each point.
    bool ComputeNormals(bool clockwise, ZDynamicArrayTemplate<ZgeTVector>& normals,
                        ZDynamicArrayTemplate<int>& counts) const;
    ZVyxLayerElementNormal* FirstNormals() const { return GetFirstLayerNormals(); }
    ZVyxLayerElementUV* FirstUVs() const;
    ZVyxLayerElementMaterial* FirstMaterials() const;
    ZVyxLayerElementTexture* FirstTextures() const;

    ZDynamicArrayTemplate<ZVyxPolygon> mPolygons{256};
    ZDynamicArrayTemplate<int> mPolygonVertices{1024};
    ZVyxMeshGridInfo mGridInfo;
};
} // namespace vyxplugins_200602
