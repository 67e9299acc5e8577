#pragma once
// Turns one kind of geometry into another: meshes into triangles, patches and NURBS surfaces into
// sampled triangle meshes, patches into NURBS surfaces, NURBS surfaces with U and V swapped, a
// node's geometry into its triangulation, and meshes into one control point per polygon corner.
// Skin links and blend shapes follow the control points. Everything it makes comes from the SDK
// manager and belongs to it; the converter keeps no state between calls.
#include "sdk/base/ZDynamicArrayTemplate.h"
#include "sdk/base/ZMemoryHooks.h"
#include "sdk/base/ZgeVector.h"

namespace vyxplugins_200602
{
using vyxplugins_200602_ZBaselib::ZDynamicArrayTemplate;
using vyxplugins_200602_ZBaselib::ZHookAllocated;

class ZVyxGeometry;
class ZVyxGeometryBase;
class ZVyxLink;
class ZVyxMesh;
class ZVyxNode;
class ZVyxNurb;
class ZVyxPatch;
class ZVyxSdkManager;
class ZVyxWeightedMapping;
class ZVYXSurfaceEvaluator;

// The corner positions of the n - 2 triangles of a polygon of n corners, in a strip that takes
// corners alternately from the front and the back and keeps the polygon's winding. out must hold
// 3 * (n - 2) ints; answers the number written (0 for n below 3).
int ZgeTriangulatePolygon(int* out, int n);

class ZVyxGeometryConverter : public ZHookAllocated
{
public:
    explicit ZVyxGeometryConverter(ZVyxSdkManager* manager) : mManager(manager) {}

    // A new mesh of the source's triangles; polygons of fewer than three corners are left out.
    // Null for a null mesh or when the manager cannot make one.
    ZVyxMesh* TriangulateMesh(ZVyxMesh* mesh);
    // A new triangle mesh sampled from the surface, its links and blend shapes carried over.
    // Null, having made nothing, when the surface gives no grid (an open direction with fewer
    // control points than its order, control points that do not fill the grid, a NURBS order
    // outside 1 to 4) or a blend shape does not hold the surface's control-point count.
    ZVyxMesh* TriangulatePatch(ZVyxPatch* patch);
    ZVyxMesh* TriangulateNurb(ZVyxNurb* nurb);
    // The node's mesh, patch or NURBS surface replaced by its triangulation, keeping the blend
    // shape curves of every take but the first. False, nothing changed, when there is nothing to
    // convert or the conversion gives nothing.
    bool TriangulateInPlace(ZVyxNode* node);
    // A NURBS surface equal to a Bezier, BSpline or Linear patch; null for other types.
    ZVyxNurb* PatchToNurb(ZVyxPatch* patch);
    ZVyxNurb* ConvertPatchToNurb(ZVyxPatch* patch);
    bool ConvertPatchToNurbInPlace(ZVyxNode* node);
    // A copy with U and V exchanged and/or the link indices following the transposed grid.
    ZVyxNurb* FlipNurb(ZVyxNurb* nurb, bool swapUV, bool remapLinks);
    // Every polygon corner becomes a control point of its own; false, nothing changed, unless the
    // mesh and every shape have one normal per corner and the shapes the mesh's point count.
    bool SplitMeshPerPolygonVertex(ZVyxMesh* mesh);
    ZVyxMesh* CreateMeshFrom(ZVyxGeometry* geometry);

private:
    using LinkArray = ZDynamicArrayTemplate<ZVyxLink*>;

    void ClearPolygonVertexIndices(ZVyxMesh* mesh);
    void CopyTriangleLayerIndices(ZVyxMesh* mesh, ZVyxMesh* source, int start, int corners, const int* pattern,
                                  int patternCount);
    void ConvertLinks(LinkArray& links, int oldCount, LinkArray& newLinks, int newCount, ZVyxWeightedMapping& mapping);
    void FillLinkMapping(LinkArray& links, ZVyxWeightedMapping& linkMapping);
    void ComputeLinkWeights(int link, ZVyxWeightedMapping& linkMapping, ZVyxWeightedMapping& mapping,
                            ZVyxLink* newLink, int newCount);
    void FixShapeW(ZVyxGeometry* geometry);
    // The points that the indices select, in index order; false (unchanged) for an index outside.
    static bool ExpandByIndices(ZDynamicArrayTemplate<vyxplugins_200602_ZBaselib::ZgeTVector>& points,
                                const int* indices, int count);

    // Surface sampling.
    ZVyxMesh* TriangulateSurface(ZVyxGeometry* source, ZVYXSurfaceEvaluator* evaluator, int uCount, int vCount,
                                 bool uClosed, bool vClosed);
    static void SetControlPointsW(ZVyxGeometryBase* geometry);
    static void SetNormalsW(ZVyxGeometryBase* geometry);
    bool ConvertShapes(ZVyxGeometry* source, ZVyxMesh* mesh, ZVYXSurfaceEvaluator* evaluator, int uCount, int vCount);
    void ConvertGeometryLinks(ZVyxGeometry* source, ZVyxGeometry* target, ZVyxWeightedMapping& mapping);
    void BuildGridPolygons(ZVyxMesh* mesh, int m, int n, bool uClosed, bool vClosed, bool reverse);
    bool ReplaceGeometry(ZVyxNode* node, ZVyxGeometry* old, ZVyxGeometry* replacement);

    ZVyxSdkManager* mManager;
};
} // namespace vyxplugins_200602
