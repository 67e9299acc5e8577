// The geometry converter's sampling of patches and NURBS surfaces into triangle meshes, and the
// in-place replacement of a node's geometry.
#include "sdk/fcurve/ZFCurve.h"
#include "sdk/scene/ZVyxGeometryConverter.h"
#include "sdk/scene/ZVyxLink.h"
#include "sdk/scene/ZVyxMesh.h"
#include "sdk/scene/ZVyxNode.h"
#include "sdk/scene/ZVyxNurb.h"
#include "sdk/scene/ZVyxNurbsEvaluator.h"
#include "sdk/scene/ZVyxSdkManager.h"
#include "sdk/scene/ZVyxShape.h"
#include "sdk/scene/ZVyxWeightedMapping.h"

#include <climits>
#include <memory>

namespace vyxplugins_200602
{
using vyxplugins_200602_ZFCurve::ZFCurve;

namespace
{
// Lets the holder release an evaluator through DeleteSurfaceEvaluator on every early return.
struct EvaluatorDeleter
{
    void operator()(ZVYXSurfaceEvaluator* evaluator) const { DeleteSurfaceEvaluator(evaluator); }
};
using EvaluatorHolder = std::unique_ptr<ZVYXSurfaceEvaluator, EvaluatorDeleter>;

// Points the evaluator at the geometry's control points and layer-0 normals, which it fills.
void SetOutput(ZVYXSurfaceEvaluator* evaluator, ZVyxGeometryBase* geometry)
{
    // The evaluator gets bare pointers, so the control points and normals must have their final
    // size before this call and must not be reallocated until Evaluate has run.
    evaluator->SetPointBuffer(geometry->GetControlPointArray().Data()->mData);
    ZgeTVector* normals = geometry->GetNormals();
    evaluator->SetNormalBuffer(normals ? normals->mData : nullptr);
}
} // namespace

void ZVyxGeometryConverter::SetControlPointsW(ZVyxGeometryBase* geometry)
{
    for (ZgeTVector& point : geometry->GetControlPointArray()) point[3] = 1.0;
}

// Sets the fourth component in the first layer that has normals and stops there; normals in later
// layers stay as they are.
void ZVyxGeometryConverter::SetNormalsW(ZVyxGeometryBase* geometry)
{
    for (int d = 0; d < geometry->GetLayerCount(); ++d)
        if (ZVyxLayerElementNormal* normals = geometry->GetLayer(d)->GetNormals())
        {
            for (ZgeTVector& normal : normals->GetDirectArray()) normal[3] = 1.0;
            return;
        }
}

// Samples each blend shape with the evaluator that has just sampled the surface, so steps,
// closure, knots and weights stay the same and the shape's points match the mesh's one for one. It
// redirects the evaluator's input and output, so the mesh itself must be evaluated first. On
// false, shapes already added remain on the mesh, which the caller then destroys.
bool ZVyxGeometryConverter::ConvertShapes(ZVyxGeometry* source, ZVyxMesh* mesh, ZVYXSurfaceEvaluator* evaluator,
                                          int uCount, int vCount)
{
    const int samples = mesh->GetControlPointCount();
    for (int i = 0; i < source->GetShapeCount(); ++i)
    {
        ZVyxShape* shape = source->GetShape(i);
        if (evaluator->SetControlPoints(shape->GetControlPointArray().Data()->mData, uCount, vCount) != 0) return false;
        ZVyxShape* sampled = mManager->CreateShape();
        if (!sampled) return false;
        sampled->Copy(*shape);
        // Follows the copy so that the sample count, not the size of the source shape, decides the
        // final number of points.
        sampled->InitControlPoints(samples);
        sampled->InitNormals(0);
        SetOutput(evaluator, sampled);
        SetControlPointsW(sampled);
        SetNormalsW(sampled);
        // No mapping is passed, as the surface's own pass has already filled it. A shape that was
        // not added to the mesh is still this method's to destroy.
        if (!evaluator->Evaluate(nullptr) || mesh->AddShape(sampled, source->GetShapeName(i)) < 0)
        {
            mManager->DestroyShape(sampled);
            return false;
        }
    }
    return true;
}

// Rebuilds the source's links for the target's points. The mapping must already be filled by
// Evaluate, since it relates the source's control points to the samples.
void ZVyxGeometryConverter::ConvertGeometryLinks(ZVyxGeometry* source, ZVyxGeometry* target,
                                                 ZVyxWeightedMapping& mapping)
{
    LinkArray links(16), newLinks(16);
    for (int l = 0; l < source->GetLinkCount(); ++l)
        if (ZVyxLink* link = source->GetLink(l)) links.Add(link);
    // The target's existing links are destroyed and then dropped from its list, so only the
    // converted ones remain.
    for (int l = 0; l < target->GetLinkCount(); ++l) mManager->DestroyLink(target->GetLink(l));
    target->ClearLinks();
    ConvertLinks(links, source->GetControlPointCount(), newLinks, target->GetControlPointCount(), mapping);
    for (ZVyxLink* link : newLinks) target->AddLink(link);
}

// Joins an m x n grid of samples, stored row by row with vertex j * m + i, into two triangles per
// cell. A closed direction adds a cell that joins the last sample to the first: 4 x 3 samples give
// 3 x 2 = 6 cells when open and 4 x 2 = 8 when u is closed, hence 16 triangles.
void ZVyxGeometryConverter::BuildGridPolygons(ZVyxMesh* mesh, int m, int n, bool uClosed, bool vClosed, bool reverse)
{
    // A layer that already has UVs is preferred; otherwise layer 0 is used, and created if there
    // is none.
    ZVyxLayer* layer = mesh->GetLayerByType(0, eUV);
    if (!layer)
    {
        if (mesh->GetLayerCount() == 0) mesh->CreateLayer();
        layer = mesh->GetLayer(0);
    }
    ZVyxLayerElementUV* uvs = layer ? layer->GetOrCreateUVs() : nullptr;
    if (!uvs) return;
    uvs->SetMappingMode(eBY_POLYGON_VERTEX);
    uvs->SetReferenceMode(eINDEX_TO_DIRECT);
    ZDynamicArrayTemplate<ZgeVector2>& direct = uvs->GetDirectArray();
    ZDynamicArrayTemplate<int>& indices = uvs->GetIndexArray();
    indices.Empty(); // one entry per corner of the new polygons
    // The number of cells per direction, also used as the UV divisor. With u closed and m = 4 the
    // last cell runs from 0.75 to 1.0 although its vertices wrap to column 0, which is why UVs are
    // stored per corner and not per vertex. An open direction with one sample gives 0, but then no
    // cell is built and nothing is divided.
    const double du = uClosed ? m : m - 1;
    const double dv = vClosed ? n : n - 1;
    const long long cells = static_cast<long long>(du) * static_cast<long long>(dv);
    // Counted in 64 bits, and capacity is reserved only if the totals fit an int. Reserving just
    // saves reallocations, as the appends below grow the arrays anyway.
    if (cells > 0 && 6 * cells <= INT_MAX - direct.GetCount())
    {
        mesh->ReservePolygons(static_cast<int>(2 * cells), static_cast<int>(6 * cells));
        direct.SetCapacity(direct.GetCount() + static_cast<int>(4 * cells));
        indices.SetCapacity(static_cast<int>(6 * cells));
    }
    auto cell = [&](int i, int j, bool seam) {
        const int i1 = i + 1 == m ? 0 : i + 1;
        const int j1 = j + 1 == n ? 0 : j + 1;
        const int p00 = j * m + i, p10 = j * m + i1, p01 = j1 * m + i, p11 = j1 * m + i1;
        const double ua = i / du, ub = (i + 1) / du, va = j / dv, vb = (j + 1) / dv;
        // The direct array is not emptied, so the new UVs follow any existing ones and the indices
        // start from here.
        const int base = direct.GetCount();
        // Seam cells list their UVs as A, D, C, B.
        const int a = base, c = base + 2, b = seam ? base + 3 : base + 1, d = seam ? base + 1 : base + 3;
        // b and d above swap together with the second and fourth entries, so each corner gets the
        // same UV in either order.
        AppendGrowing(direct, ZgeVector2(ua, va));
        AppendGrowing(direct, seam ? ZgeVector2(ub, vb) : ZgeVector2(ub, va));
        AppendGrowing(direct, ZgeVector2(ua, vb));
        AppendGrowing(direct, seam ? ZgeVector2(ub, va) : ZgeVector2(ub, vb));
        // The two triangles share the diagonal p10 to p01. The second table lists the same
        // triangles with opposite winding, and each UV table must keep the order of its vertex
        // table.
        const int first[6] = {p00, p01, p10, p10, p01, p11}, firstUV[6] = {a, c, b, b, c, d};
        const int second[6] = {p00, p10, p01, p10, p11, p01}, secondUV[6] = {a, b, c, b, d, c};
        const int* vertex = reverse ? second : first;
        const int* uv = reverse ? secondUV : firstUV;
        for (int t = 0; t < 6; t += 3)
        {
            mesh->BeginPolygon(-1, -1, -1);
            // A UV index is added only for an accepted corner, which keeps the index array in step
            // with the polygon vertices.
            for (int k = t; k < t + 3; ++k)
                if (mesh->AddPolygon(vertex[k], -1) >= 0) AppendGrowing(indices, uv[k]);
            mesh->EndPolygon();
        }
    };
    for (int j = 0; j + 1 < n; ++j)
    {
        for (int i = 0; i + 1 < m; ++i) cell(i, j, false);
        if (uClosed) cell(m - 1, j, true);
    }
    // The row of cells from the last sample row back to row 0; with both directions closed, the
    // final cell joins the far corner to vertex 0.
    if (vClosed)
    {
        for (int i = 0; i + 1 < m; ++i) cell(i, n - 1, false);
        if (uClosed) cell(m - 1, n - 1, true);
    }
}

// Expects an evaluator with closure, steps and any knots and weights already set. It samples the
// surface, then its shapes, converts the links with the mapping gained on the way, and adds the
// polygons last. Returns null on failure; the source is only read.
ZVyxMesh* ZVyxGeometryConverter::TriangulateSurface(ZVyxGeometry* source, ZVYXSurfaceEvaluator* evaluator, int uCount,
                                                    int vCount, bool uClosed, bool vClosed)
{
    if (!evaluator || !mManager) return nullptr;
    // The grid and every blend shape must hold the surface's control points.
    const long long count = static_cast<long long>(uCount) * vCount;
    // The product is taken in 64 bits, and matching it to an int count ensures that uCount *
    // vCount below cannot overflow.
    if (count < 1 || count != source->GetControlPointCount()) return nullptr;
    for (int i = 0; i < source->GetShapeCount(); ++i)
        if (!source->GetShape(i) || source->GetShape(i)->GetControlPointCount() != count) return nullptr;
    if (evaluator->SetControlPoints(source->GetControlPointArray().Data()->mData, uCount, vCount) != 0) return nullptr;
    const int m = evaluator->GetUSampleCount(), n = evaluator->GetVSampleCount();
    if (m == 0 || n == 0) return nullptr;
    ZVyxMesh* mesh = mManager->CreateMesh();
    if (!mesh) return nullptr;
    mesh->CopyLayers(*source);
    mesh->CopyPivot(*source);
    ZVyxWeightedMapping mapping(uCount * vCount, m * n);
    // Also checks that the mapping really has one list per sample before the evaluator fills it.
    bool made = mesh->InitControlPoints(m * n) && mapping.GetListCount(ZVyxWeightedMapping::eDESTINATION_SIDE) == m * n;
    if (made)
    {
        // Follows CopyLayers, so the normals are set up anew for the samples.
        mesh->InitNormals(0);
        SetOutput(evaluator, mesh);
        SetControlPointsW(mesh);
        SetNormalsW(mesh);
        // The order matters: the first call fills the mesh and the mapping, while ConvertShapes
        // points the evaluator at other buffers.
        made = evaluator->Evaluate(&mapping) && ConvertShapes(source, mesh, evaluator, uCount, vCount);
    }
    if (!made)
    {
        mManager->DestroyNodeAttribute(mesh);
        return nullptr;
    }
    ConvertGeometryLinks(source, mesh, mapping);
    BuildGridPolygons(mesh, m, n, uClosed, vClosed, false);
    return mesh;
}

ZVyxMesh* ZVyxGeometryConverter::TriangulatePatch(ZVyxPatch* patch)
{
    if (!patch) return nullptr;
    EvaluatorHolder evaluator(CreatePatchSurfaceEvaluator(patch->GetPatchUType(), patch->GetPatchVType()));
    if (!evaluator) return nullptr;
    // The same closure goes to the evaluator and to TriangulateSurface. They must agree, or the
    // polygons would not match the sampled grid.
    evaluator->SetUClosed(patch->GetUClosed());
    evaluator->SetVClosed(patch->GetVClosed());
    evaluator->SetUStep(patch->GetUStep());
    evaluator->SetVStep(patch->GetVStep());
    return TriangulateSurface(patch, evaluator.get(), patch->GetUCount(), patch->GetVCount(), patch->GetUClosed(),
                              patch->GetVClosed());
}

ZVyxMesh* ZVyxGeometryConverter::TriangulateNurb(ZVyxNurb* nurb)
{
    if (!nurb) return nullptr;
    ZVYXNURBSurfaceEvaluator* nurbs = CreateNurbSurfaceEvaluator(nurb->GetUOrder(), nurb->GetVOrder());
    // The holder owns the evaluator; the plain pointer is kept only because the knots are set
    // through the NURBS type.
    EvaluatorHolder evaluator(nurbs);
    if (!evaluator) return nullptr;
    // "Periodic" and "Closed" both close a direction.
    const bool uClosed = nurb->GetNurbUType() != ZVyxNurb::eOPEN;
    const bool vClosed = nurb->GetNurbVType() != ZVyxNurb::eOPEN;
    evaluator->SetUClosed(uClosed);
    evaluator->SetVClosed(vClosed);
    evaluator->SetUStep(nurb->GetUStep());
    evaluator->SetVStep(nurb->GetVStep());
    // Selector 1 is the U direction and 2 the V direction.
    nurbs->SetKnotArray(1, nurb->GetUKnotVector(), nurb->GetUKnotVectorSize());
    nurbs->SetKnotArray(2, nurb->GetVKnotVector(), nurb->GetVKnotVectorSize());
    // The weights sit in the fourth component of the control points and are gathered into one
    // contiguous array. It is local, but outlives the sampling, which ends before this method
    // returns.
    ZDynamicArrayTemplate<double> weights(1024);
    if (weights.SetCount(nurb->GetControlPointCount()) < 0) return nullptr;
    for (int k = 0; k < nurb->GetControlPointCount(); ++k) weights[k] = nurb->GetControlPoints()[k][3];
    evaluator->SetArray(0, weights.Data());
    return TriangulateSurface(nurb, evaluator.get(), nurb->GetUCount(), nurb->GetVCount(), uClosed, vClosed);
}

// Puts the replacement on the node and destroys the old geometry, so callers must not use the old
// pointer afterwards. All three arguments must be non-null. The curves are copied before the swap,
// written back after it, and only then is the old geometry destroyed.
bool ZVyxGeometryConverter::ReplaceGeometry(ZVyxNode* node, ZVyxGeometry* old, ZVyxGeometry* replacement)
{
    // The shape curves of every take but the first, kept with their keys.
    const int takes = node->GetTakeNodeCount();
    const int shapes = old->GetShapeCount();
    ZDynamicArrayTemplate<ZFCurve*> kept(64);
    for (int t = 1; t < takes; ++t)
        for (int j = 0; j < shapes; ++j)
        {
            ZFCurve* curve = old->GetShapeChannelCurve(node->GetTakeNode(t), j);
            ZFCurve* copy = curve ? ZFCurve::Create() : nullptr;
            if (copy) copy->CopyFrom(*curve, true);
            // A missing curve is stored as null to hold its place: take t, shape j sits at (t - 1)
            // * shapes + j, so with 2 shapes take 2, shape 1 is entry 3.
            if (kept.Add(copy) < 0) ZFCurve::Destroy(copy);
        }
    node->SetNodeAttribute(replacement);
    // Walks the takes and shapes in the order used for saving. The position advances even where
    // the replacement has fewer shapes, so later takes still find their own curves.
    for (int t = 1, at = 0; t < takes; ++t)
        for (int j = 0; j < shapes; ++j, ++at)
        {
            ZFCurve* copy = kept.GetAt(at);
            ZFCurve* curve = copy && j < replacement->GetShapeCount()
                                 ? replacement->GetShapeChannelCurve(node->GetTakeNode(t), j)
                                 : nullptr;
            if (curve) curve->CopyFrom(*copy, true);
        }
    // Comes after the swap, so the node no longer uses the attribute being destroyed.
    mManager->DestroyNodeAttribute(old);
    for (ZFCurve* copy : kept) ZFCurve::Destroy(copy);
    return true;
}

bool ZVyxGeometryConverter::TriangulateInPlace(ZVyxNode* node)
{
    ZVyxNodeAttribute* attribute = node && mManager ? node->GetNodeAttribute() : nullptr;
    ZVyxGeometry* old = GetGeometryOf(attribute);
    if (!old) return false;
    ZVyxGeometry* replacement = nullptr;
    // The attribute type decides which cast is valid. Other geometry types leave the replacement
    // null, and the node keeps what it has.
    switch (attribute->GetAttributeType())
    {
    case ZVyxNodeAttribute::eMESH: replacement = TriangulateMesh(static_cast<ZVyxMesh*>(old)); break;
    case ZVyxNodeAttribute::ePATCH: replacement = TriangulatePatch(static_cast<ZVyxPatch*>(old)); break;
    case ZVyxNodeAttribute::eNURB: replacement = TriangulateNurb(static_cast<ZVyxNurb*>(old)); break;
    default: break;
    }
    // The old geometry is given up only once a replacement exists, so a failed conversion leaves
    // the node unchanged.
    return replacement && ReplaceGeometry(node, old, replacement);
}

bool ZVyxGeometryConverter::ConvertPatchToNurbInPlace(ZVyxNode* node)
{
    ZVyxNodeAttribute* attribute = node && mManager ? node->GetNodeAttribute() : nullptr;
    if (!attribute || attribute->GetAttributeType() != ZVyxNodeAttribute::ePATCH) return false;
    ZVyxPatch* patch = static_cast<ZVyxPatch*>(attribute);
    ZVyxNurb* nurb = ConvertPatchToNurb(patch);
    // Shape curves and the old patch are handled as in triangulation; a failed conversion returns
    // false with the patch still in place.
    return nurb && ReplaceGeometry(node, patch, nurb);
}
} // namespace vyxplugins_200602
