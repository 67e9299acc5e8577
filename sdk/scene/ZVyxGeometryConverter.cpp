/*
 * Builds geometry from other geometry: triangle meshes from polygon meshes, NURBS from patches,
 * NURBS with U and V exchanged, and meshes with one control point per polygon corner. The builders
 * create their result through the manager and hand it back, while the corner split changes its
 * mesh in place. That split carries skin weights over with two mappings, links to old points and
 * old points to new vertices, which ConvertLinks combines into new links.
 */
#include "sdk/scene/ZVyxGeometryConverter.h"

#include "sdk/base/ZHookMemory.h"
#include "sdk/scene/ZVyxArrays.h"
#include "sdk/scene/ZVyxLink.h"
#include "sdk/scene/ZVyxMesh.h"
#include "sdk/scene/ZVyxNurb.h"
#include "sdk/scene/ZVyxSdkManager.h"
#include "sdk/scene/ZVyxShape.h"
#include "sdk/scene/ZVyxWeightedMapping.h"

#include <climits>
#include <cmath>

namespace vyxplugins_200602
{
using vyxplugins_200602_ZBaselib::ZHookBuffer;
using vyxplugins_200602_ZBaselib::ZMakeHookBuffer;

namespace
{
constexpr auto kSource = ZVyxWeightedMapping::eSOURCE_SIDE;
constexpr auto kDestination = ZVyxWeightedMapping::eDESTINATION_SIDE;

// The element kinds a triangulation copies corner indices of.
const ELayerElementType kCornerElements[] = {eNORMAL, eVERTEX_COLOR, eUV, eMATERIAL, eTEXTURE, ePOLYGON_GROUP};

// Such an element has one index per polygon corner, so its array must be rebuilt when triangles
// repeat corners.
bool MapsCornersToDirect(const ZVyxLayerElement* element)
{
    return element && element->GetMappingMode() == eBY_POLYGON_VERTEX &&
           element->GetReferenceMode() == eINDEX_TO_DIRECT;
}

// Entry p of the layer-0 element's index array when it maps by polygon through indices; 0 (the
// first material or texture) otherwise, also for a polygon past the array.
int PolygonIndex(const ZVyxLayerElement* element, int polygon)
{
    if (!element || element->GetMappingMode() != eBY_POLYGON || !element->UsesIndexArray()) return 0;
    return element->GetIndexArray().GetAt(polygon);
}

// The normal element of the first layer that has one.
ZVyxLayerElementNormal* FirstNormalElement(const ZVyxLayerContainer* container)
{
    for (int i = 0; i < container->GetLayerCount(); ++i)
        if (ZVyxLayerElementNormal* normals = container->GetLayer(i)->GetNormals()) return normals;
    return nullptr;
}

// A W of zero or less becomes 1; positive weights are kept.
void RepairW(ZgeTVector* vectors, int count)
{
    for (int i = 0; i < count; ++i)
        if (vectors[i][3] <= 0.0) vectors[i][3] = 1.0;
}

// Knot i of a direction of L knots as the patch type lays it out.
double PatchKnot(ZVyxPatch::EPatchType type, int i, int length)
{
    switch (type)
    {
    case ZVyxPatch::eBEZIER:
    {
        // The two ends repeat their neighbours and the integer division groups the knots between
        // in threes: 11 knots give 0 0 0 0 1 1 1 2 2 2 2.
        const int at = i == 0 ? 0 : (i <= length - 2 ? i : length - 2);
        return at <= 0 ? 0.0 : (at - 1) / 3;
    }
    case ZVyxPatch::eBSPLINE: return i;
    default:
    {
        // The clamps double the first and last values: 6 knots give 0 0 1 2 3 3.
        int value = i - 1 < length - 3 ? i - 1 : length - 3;
        return value < 0 ? 0 : value;
    }
    }
}

// Chooses order and form for one direction. A Bezier direction is open even when the patch says
// closed. For other types the result is false and order and form stay unset, so they must not be
// read then.
bool PatchDirection(ZVyxPatch::EPatchType type, bool closed, int& order, ZVyxNurb::ENurbType& form)
{
    switch (type)
    {
    case ZVyxPatch::eBEZIER: order = 4, form = ZVyxNurb::eOPEN; return true;
    case ZVyxPatch::eBSPLINE: order = 4, form = closed ? ZVyxNurb::ePERIODIC : ZVyxNurb::eOPEN; return true;
    case ZVyxPatch::eLINEAR: order = 2, form = closed ? ZVyxNurb::eCLOSED : ZVyxNurb::eOPEN; return true;
    default: return false;
    }
}

template <class T> void Exchange(T& a, T& b)
{
    T t = a;
    a = b;
    b = t;
}
} // namespace

// Zigzags across the polygon and writes corner numbers counted from its first corner. The pattern
// depends on the corner count alone, not on positions. out must have room for 3 * (n - 2) ints.
// Six corners give 0 1 2, 2 3 0, 0 3 5 and 3 4 5.
int ZgeTriangulatePolygon(int* out, int n)
{
    if (n < 3) return 0;
    int written = 0;
    auto emit = [&](int a, int b, int c) {
        out[written++] = a;
        out[written++] = b;
        out[written++] = c;
        // True once the last triangle is written, which is the only way out of the endless loop
        // below.
        return written == 3 * (n - 2);
    };
    if (emit(0, 1, 2)) return written;
    // q climbs from the front, b descends from the back, and a is the back corner joined before b.
    // With n = 7, a and b go from 0 and 6 to 6 and 5.
    for (int a = 0, b = n - 1, q = 3;; ++q)
    {
        if (emit(q - 1, q, a) || emit(a, q, b)) return written;
        a = b;
        b = b - 1;
    }
}

// The arrays copied from the source follow its polygons. They are emptied so that
// CopyTriangleLayerIndices can append entries in triangle order; elements mapped in other ways
// keep what was copied.
void ZVyxGeometryConverter::ClearPolygonVertexIndices(ZVyxMesh* mesh)
{
    for (int d = 0; d < mesh->GetLayerCount(); ++d)
        for (ELayerElementType type : kCornerElements)
        {
            ZVyxLayerElement* element = mesh->GetLayer(d)->GetElement(type);
            if (MapsCornersToDirect(element)) element->GetIndexArray().Empty();
        }
}

// Appends one index per triangle corner for a single source polygon, so the calls must follow the
// order in which the triangles are added. Layers are paired by number, which works because the
// mesh's layers were copied from the source.
void ZVyxGeometryConverter::CopyTriangleLayerIndices(ZVyxMesh* mesh, ZVyxMesh* source, int start, int corners,
                                                     const int* pattern, int patternCount)
{
    for (int d = 0; d < mesh->GetLayerCount(); ++d)
    {
        ZVyxLayer* sourceLayer = source->GetLayer(d);
        for (ELayerElementType type : kCornerElements)
        {
            ZVyxLayerElement* element = mesh->GetLayer(d)->GetElement(type);
            if (!MapsCornersToDirect(element)) continue;
            const ZVyxLayerElement* from = sourceLayer ? sourceLayer->GetElement(type) : nullptr;
            static const ZDynamicArrayTemplate<int> kEmpty;
            const ZDynamicArrayTemplate<int>& indices = from ? from->GetIndexArray() : kEmpty;
            // A triangle's missing entries read 0, a larger polygon's the array's first entry.
            const int fallback = corners <= 3 ? 0 : indices.GetAt(0);
            ZDynamicArrayTemplate<int>& target = element->GetIndexArray();
            for (int k = 0; k < patternCount; ++k)
            {
                // With start 4 and the pattern 0 1 2 2 3 0 of a quad, entries 4 5 6 6 7 4 are
                // read.
                const int at = start + pattern[k];
                AppendGrowing(target, indices.IsValidIndex(at) ? indices[at] : fallback);
            }
        }
    }
}

ZVyxMesh* ZVyxGeometryConverter::TriangulateMesh(ZVyxMesh* source)
{
    if (!source || !mManager) return nullptr;
    ZVyxMesh* mesh = mManager->CreateMesh();
    if (!mesh) return nullptr;
    // Everything but the polygons.
    mesh->ZVyxGeometry::Copy(*source);
    // Must follow the copy, which brings the source's indices along, and precede the first
    // triangle, which appends its own.
    ClearPolygonVertexIndices(mesh);
    ZVyxLayer* first = source->GetLayer(0);
    const ZVyxLayerElement* materials = first ? first->GetMaterials() : nullptr;
    const ZVyxLayerElement* textures = first ? first->GetTextures() : nullptr;
    const int* pv = source->GetPolygonVertices();
    const int pvCount = source->GetPolygonVertexCount();
    // Summed in 64 bits; the reservation is skipped when the corner count, three per triangle,
    // would not fit an int.
    long long triangles = 0;
    for (int p = 0; p < source->GetPolygonCount(); ++p)
        if (source->GetPolygonSize(p) >= 3) triangles += source->GetPolygonSize(p) - 2;
    if (triangles <= INT_MAX / 3) mesh->ReservePolygons(static_cast<int>(triangles), static_cast<int>(3 * triangles));
    // Patterns of polygons up to 172 corners stay on the stack.
    int stackPattern[512];
    int start = 0;
    for (int p = 0; p < source->GetPolygonCount(); ++p)
    {
        const int n = source->GetPolygonSize(p);
        // Comparing with the remaining corners avoids an overflow of start + n. The triangles made
        // so far stay in the returned mesh, as they do when the heap pattern cannot be allocated.
        if (n < 0 || n > pvCount - start) break; // the corners run out
        if (n >= 3)
        {
            ZHookBuffer<int> heapPattern;
            int* pattern = stackPattern;
            if (3 * (n - 2) > 512)
            {
                heapPattern = ZMakeHookBuffer<int>(3 * static_cast<size_t>(n - 2));
                if (!heapPattern) break;
                pattern = heapPattern.get();
            }
            const int count = ZgeTriangulatePolygon(pattern, n);
            // All triangles of a polygon share its material and texture.
            const int material = PolygonIndex(materials, p);
            const int texture = PolygonIndex(textures, p);
            for (int k = 0; k < count; k += 3)
            {
                mesh->BeginPolygon(material, texture, -1);
                for (int c = 0; c < 3; ++c)
                    mesh->AddPolygon(pv[start + pattern[k + c]], -1);
                mesh->EndPolygon();
            }
            CopyTriangleLayerIndices(mesh, source, start, n, pattern, count);
        }
        // A polygon of fewer than three corners is left out, its corners skipped.
        start += n;
    }
    return mesh;
}

// Links go in as sources, numbered by their position in the array, and old control points as
// destinations. ComputeLinkWeights looks a link up by the same number.
void ZVyxGeometryConverter::FillLinkMapping(LinkArray& links, ZVyxWeightedMapping& linkMapping)
{
    for (int l = 0; l < links.GetCount(); ++l)
    {
        const ZVyxLink* link = links[l];
        const int* indices = link->GetControlPointIndices();
        const double* weights = link->GetControlPointWeights();
        for (int k = 0; k < link->GetControlPointIndicesCount(); ++k)
            linkMapping.Add(l, indices[k], weights[k]); // points outside the geometry are refused
    }
}

// Follows each old point of the link to the new vertices made from it and sums the products of
// both weights per vertex. A point of weight 0.5 that maps to vertices 3 and 7 with weight 1 gives
// each 0.5; a second point adding 0.25 to vertex 3 raises it to 0.75.
void ZVyxGeometryConverter::ComputeLinkWeights(int link, ZVyxWeightedMapping& linkMapping,
                                               ZVyxWeightedMapping& mapping, ZVyxLink* newLink, int newCount)
{
    ZDynamicArrayTemplate<double> sums(1024);
    // Without memory for the sums the new link is left without points.
    if (sums.SetCount(newCount) < 0) return;
    for (int e = 0; e < linkMapping.GetEntryCount(kSource, link); ++e)
    {
        const ZVyxWeightedIndex& point = linkMapping.GetEntry(kSource, link, e);
        for (int f = 0; f < mapping.GetEntryCount(kSource, point.mIndex); ++f)
        {
            const ZVyxWeightedIndex& vertex = mapping.GetEntry(kSource, point.mIndex, f);
            if (sums.IsValidIndex(vertex.mIndex)) sums[vertex.mIndex] += std::fabs(point.mWeight * vertex.mWeight);
        }
    }
    // Each vertex enters the link at most once, and those without weight are left out.
    for (int v = 0; v < newCount; ++v)
        if (sums[v] != 0.0) newLink->AddControlPointIndex(v, sums[v]);
}

// Makes a new link for each old one and leaves the old ones alone; the caller has to attach
// newLinks to a geometry. mapping needs old points as sources and new vertices as destinations,
// and it is normalized in place. The mode of the first link decides for all of them.
void ZVyxGeometryConverter::ConvertLinks(LinkArray& links, int oldCount, LinkArray& newLinks, int newCount,
                                         ZVyxWeightedMapping& mapping)
{
    if (links.GetCount() == 0) return;
    const ZVyxLink::ELinkMode mode = links[0]->GetLinkMode();
    mapping.Normalize(kDestination, true);
    ZVyxWeightedMapping linkMapping(links.GetCount(), oldCount);
    FillLinkMapping(links, linkMapping);
    // This needs the weights of all links at a point side by side, so it happens before they are
    // split up by link. The new links are then marked eTOTAL1 instead of eNORMALIZE.
    if (mode == ZVyxLink::eNORMALIZE) linkMapping.Normalize(kDestination, true);
    for (int l = 0; l < links.GetCount(); ++l)
    {
        const ZVyxLink* source = links[l];
        ZVyxLink* link = mManager->CreateLink();
        // A skipped link does not shift the others, since l keeps counting the old links that
        // number the sources of linkMapping.
        if (!link) continue;
        link->SetLink(source->GetLink());
        link->SetAssociateModel(source->GetAssociateModel());
        link->SetUserData(source->GetUserDataID().Buffer(), source->GetUserData().Buffer());
        link->SetTransformT(source->GetTransformT());
        link->SetTransformR(source->GetTransformR());
        link->SetTransformS(source->GetTransformS());
        link->SetTransformLinkT(source->GetTransformLinkT());
        link->SetTransformLinkR(source->GetTransformLinkR());
        link->SetTransformLinkS(source->GetTransformLinkS());
        link->SetTransformAssociateModelT(source->GetTransformAssociateModelT());
        link->SetTransformAssociateModelR(source->GetTransformAssociateModelR());
        link->SetTransformAssociateModelS(source->GetTransformAssociateModelS());
        link->SetLinkMode(mode == ZVyxLink::eNORMALIZE ? ZVyxLink::eTOTAL1 : mode);
        ComputeLinkWeights(l, linkMapping, mapping, link, newCount);
        // A link missing from newLinks would never reach the caller, so it is destroyed here.
        if (newLinks.Add(link) < 0) mManager->DestroyLink(link);
    }
}

// Repairs the points and the normals in every layer of each shape; the geometry's own points are
// not touched.
void ZVyxGeometryConverter::FixShapeW(ZVyxGeometry* geometry)
{
    for (int s = 0; s < geometry->GetShapeCount(); ++s)
    {
        ZVyxShape* shape = geometry->GetShape(s);
        if (!shape) continue;
        RepairW(shape->GetControlPointArray().Data(), shape->GetControlPointCount());
        for (int d = 0; d < shape->GetLayerCount(); ++d)
            if (ZVyxLayerElementNormal* normals = shape->GetLayer(d)->GetNormals())
                RepairW(normals->GetDirectArray().Data(), normals->GetDirectArray().GetCount());
    }
}

// Entry i of the result is the old point indices[i]: indices 2 0 2 turn points A B C into C A C.
// The swap comes after the last entry is filled, so points is unchanged when the result is false.
bool ZVyxGeometryConverter::ExpandByIndices(ZDynamicArrayTemplate<ZgeTVector>& points, const int* indices, int count)
{
    ZDynamicArrayTemplate<ZgeTVector> expanded(points.GetBlockSize());
    if (expanded.SetCount(count) < 0) return false;
    for (int i = 0; i < count; ++i)
    {
        if (!points.IsValidIndex(indices[i])) return false;
        expanded[i] = points[indices[i]];
    }
    points.Swap(expanded);
    return true;
}

ZVyxNurb* ZVyxGeometryConverter::PatchToNurb(ZVyxPatch* patch)
{
    if (!patch || !mManager) return nullptr;
    int uOrder, vOrder;
    ZVyxNurb::ENurbType uForm, vForm;
    if (!PatchDirection(patch->GetPatchUType(), patch->GetUClosed(), uOrder, uForm) ||
        !PatchDirection(patch->GetPatchVType(), patch->GetVClosed(), vOrder, vForm))
        return nullptr;
    const int uCount = patch->GetUCount(), vCount = patch->GetVCount();
    // The patch must hold a full grid, because the loop at the end reads one patch point for each
    // nurb point. The product is taken in 64 bits so that it cannot overflow.
    if (static_cast<long long>(uCount) * vCount != patch->GetControlPointCount()) return nullptr;
    ZVyxNurb* nurb = mManager->CreateNurb();
    if (!nurb) return nullptr;
    nurb->CopyLinks(*patch);
    nurb->CopyShapes(*patch);
    nurb->CopyLayers(*patch);
    nurb->CopyPivot(*patch);
    // The knot loops below run over the knot vectors' actual sizes, which must equal the expected
    // counts. A half-built nurb is destroyed, not returned.
    if (!nurb->SetOrder(uOrder, vOrder) || !nurb->InitControlPoints(uCount, uForm, vCount, vForm) ||
        nurb->GetUKnotVectorSize() != nurb->GetUKnotCount() || nurb->GetVKnotVectorSize() != nurb->GetVKnotCount())
    {
        mManager->DestroyNodeAttribute(nurb);
        return nullptr;
    }
    nurb->SetStep(patch->GetUStep(), patch->GetVStep());
    for (int i = 0; i < nurb->GetUKnotVectorSize(); ++i)
        nurb->GetUKnotVector()[i] = PatchKnot(patch->GetPatchUType(), i, nurb->GetUKnotVectorSize());
    for (int i = 0; i < nurb->GetVKnotVectorSize(); ++i)
        nurb->GetVKnotVector()[i] = PatchKnot(patch->GetPatchVType(), i, nurb->GetVKnotVectorSize());
    ZgeTVector* to = nurb->GetControlPoints();
    const ZgeTVector* from = patch->GetControlPoints();
    for (int k = 0; k < nurb->GetControlPointCount(); ++k)
    {
        to[k] = from[k];
        // Every point gets weight 1, whatever W the patch held.
        to[k][3] = 1.0;
    }
    return nurb;
}

ZVyxNurb* ZVyxGeometryConverter::ConvertPatchToNurb(ZVyxPatch* patch)
{
    ZVyxNurb* nurb = PatchToNurb(patch);
    // PatchToNurb sets W for the nurb's own points only; its shapes arrive as the patch had them.
    if (nurb) FixShapeW(nurb);
    return nurb;
}

// Works on a copy of the source. With both flags off, that copy is the result.
ZVyxNurb* ZVyxGeometryConverter::FlipNurb(ZVyxNurb* source, bool swapUV, bool remapLinks)
{
    if (!source || !mManager) return nullptr;
    ZVyxNurb* nurb = mManager->CreateNurb();
    if (!nurb) return nullptr;
    nurb->Copy(*source);
    const int u = source->GetUCount(), v = source->GetVCount();
    if (swapUV)
    {
        // The copy still has the source's layout, so orders, counts and forms are set again with
        // the directions exchanged. The knot sizes must match crosswise because the loops below
        // read the source's knots by the nurb's sizes.
        if (!nurb->SetOrder(source->GetVOrder(), source->GetUOrder()) ||
            !nurb->InitControlPoints(v, source->GetNurbVType(), u, source->GetNurbUType()) ||
            nurb->GetUKnotVectorSize() != source->GetVKnotVectorSize() ||
            nurb->GetVKnotVectorSize() != source->GetUKnotVectorSize() ||
            source->GetControlPointCount() != u * v)
        {
            mManager->DestroyNodeAttribute(nurb);
            return nullptr;
        }
        nurb->SetStep(source->GetVStep(), source->GetUStep());
        for (int i = 0; i < nurb->GetUKnotVectorSize(); ++i) nurb->GetUKnotVector()[i] = source->GetVKnotVector()[i];
        for (int i = 0; i < nurb->GetVKnotVectorSize(); ++i) nurb->GetVKnotVector()[i] = source->GetUKnotVector()[i];
        for (int i = 0; i < nurb->GetUMultiplicitySize(); ++i) nurb->GetUMultiplicity()[i] = source->GetVMultiplicity()[i];
        for (int i = 0; i < nurb->GetVMultiplicitySize(); ++i) nurb->GetVMultiplicity()[i] = source->GetUMultiplicity()[i];
        const ZgeTVector* from = source->GetControlPoints();
        ZgeTVector* to = nurb->GetControlPoints();
        // U runs fastest in both grids, and the new one has v points along U. With u = 3 and v =
        // 2, source point 4 (i = 1, j = 1) moves to 1 * 2 + 1 = 3.
        for (int i = 0; i < u; ++i)
            for (int j = 0; j < v; ++j) to[i * v + j] = from[j * u + i];
    }
    // u is the divisor in the remapping, so an empty grid is skipped.
    if (remapLinks && u > 0)
        for (int l = 0; l < nurb->GetLinkCount(); ++l)
        {
            ZVyxLink* link = nurb->GetLink(l);
            int* indices = link ? link->GetControlPointIndices() : nullptr;
            // The same move as for the points: with u = 3 and v = 2, index 4 becomes (4 % 3) * 2 +
            // 4 / 3 = 3.
            for (int k = 0; indices && k < link->GetControlPointIndicesCount(); ++k)
                indices[k] = (indices[k] % u) * v + indices[k] / u;
        }
    return nurb;
}

// Gives every polygon corner its own control point, so that normals by corner become normals by
// point. Corners 0 1 2 0 2 3 over 4 points yield 6 points, copies of 0 1 2 0 2 3, and the corners
// then read 0 to 5. The checks on normals, corner indices and shapes all precede the first change,
// so a mesh that fails them is left as it was.
bool ZVyxGeometryConverter::SplitMeshPerPolygonVertex(ZVyxMesh* mesh)
{
    if (!mesh || !mManager) return false;
    const int c = mesh->GetControlPointCount();
    const int n = mesh->GetPolygonVertexCount();
    int* pv = mesh->GetPolygonVertices();
    ZVyxLayerElementNormal* normals = FirstNormalElement(mesh);
    if (!normals || normals->GetDirectArray().GetCount() != n) return false;
    for (int i = 0; i < n; ++i)
        if (pv[i] < 0 || pv[i] >= c) return false;
    for (int s = 0; s < mesh->GetShapeCount(); ++s)
    {
        ZVyxShape* shape = mesh->GetShape(s);
        ZVyxLayerElementNormal* shapeNormals = shape ? FirstNormalElement(shape) : nullptr;
        if (!shapeNormals || shape->GetControlPointCount() != c || shapeNormals->GetDirectArray().GetCount() != n)
            return false;
    }
    if (!ExpandByIndices(mesh->GetControlPointArray(), pv, n)) return false;
    // The normals keep their order: entry i belonged to corner i, which is now point i.
    normals->SetMappingMode(eBY_VERTICE);
    for (int s = 0; s < mesh->GetShapeCount(); ++s)
    {
        ZVyxShape* shape = mesh->GetShape(s);
        FirstNormalElement(shape)->SetMappingMode(eBY_VERTICE);
        // The corners were checked against c and the shape has exactly c points, so every index is
        // valid here.
        ExpandByIndices(shape->GetControlPointArray(), pv, n);
    }
    LinkArray links(16), newLinks(16);
    for (int l = 0; l < mesh->GetLinkCount(); ++l) links.Add(mesh->GetLink(l));
    mesh->ClearLinks(); // the old links stay with the manager
    ZVyxWeightedMapping mapping(c, n);
    // Each old point passes its full weight to every corner that used it, so a point shared by
    // three corners gives its skin weights to three vertices.
    for (int i = 0; i < n; ++i) mapping.Add(pv[i], i, 1.0);
    ConvertLinks(links, c, newLinks, n, mapping);
    for (ZVyxLink* link : newLinks) mesh->AddLink(link);
    // Comes last, because the point expansion and the mapping both read the old corner indices.
    for (int i = 0; i < n; ++i) pv[i] = i;
    return true;
}

// Only layers and pivot are taken over; control points, links and shapes are not copied.
ZVyxMesh* ZVyxGeometryConverter::CreateMeshFrom(ZVyxGeometry* geometry)
{
    if (!geometry || !mManager) return nullptr;
    ZVyxMesh* mesh = mManager->CreateMesh();
    if (!mesh) return nullptr;
    mesh->CopyLayers(*geometry);
    mesh->CopyPivot(*geometry);
    return mesh;
}
} // namespace vyxplugins_200602
