// Mesh import: a node's SDK mesh (NURBS and patches triangulated first) as a host triangle-mesh
// object with its polygons, UVs, vertex colours and normals. Every index read from the file is
// checked: an item naming something outside its array is left out and the node is reported.
#include "plugin/import/VyxOrvImport.h"

#include "host/HostGeometry.h"
#include "plugin/common/VyxOrvNode.h"
#include "plugin/options/VyxOrvUserParams.h"
#include "sdk/scene/ZVyxGeometryConverter.h"
#include "sdk/scene/ZVyxLayer.h"
#include "sdk/scene/ZVyxMesh.h"

#include <cmath>
#include <cstdio>

namespace vyxplugins_200602
{
namespace
{
using orvhost::MNMesh;
using orvhost::Point3;

bool ImportedIndexIn(int index, int count)
{
    return index >= 0 && index < count;
}

// The element's value index for a direct position: through the index array when it has one.
int ImportedValueIndex(const ZVyxLayerElement& element, int direct, int values)
{
    int at = direct;
    if (element.GetReferenceMode() == eINDEX_TO_DIRECT) {
        const ZDynamicArrayTemplate<int>& indices = element.GetIndexArray();
        // With an index array of 2, 0 and three values, position 1 gives value 0. A position
        // outside the array becomes -1, which the range check below turns into "no value" as well.
        at = ImportedIndexIn(direct, indices.GetCount()) ? indices[direct] : -1;
    }
    return ImportedIndexIn(at, values) ? at : -1;
}
} // namespace

// Builds the host mesh and, through BuildMeshMaterials, the list of materials its faces refer to.
// Null means the node has no attribute, could not be triangulated, or holds something other than a
// mesh. Damaged items do not stop the import; they are reported once at the end.
std::unique_ptr<orvhost::HostObject> VyxOrvImport::CreateMesh(VyxOrvNode* node,
                                                              std::vector<std::shared_ptr<orvhost::Mtl>>& materials)
{
    ZVyxNodeAttribute* attribute = node->GetNodeAttribute();
    if (!attribute) return nullptr;
    const int type = attribute->GetAttributeType();
    if (type == ZVyxNodeAttribute::eNURB || type == ZVyxNodeAttribute::ePATCH) {
        ZVyxGeometryConverter* converter = mManager.CreateGeometryConverter();
        const bool done = converter && converter->TriangulateInPlace(node);
        // The converter is given back before the result is looked at, so a failed triangulation
        // does not leave it behind.
        if (converter) mManager.DestroyGeometryConverter(converter);
        if (!done) return nullptr;
        // ImportEnvelopes reads this mark and skips the node.
        node->SetTriangulated(true);
        mWarnings->AddObjectDetail(eWarningNurbsImport, node);
        // Read again, because the triangulation works on the node in place and the pointer from
        // before may no longer be its attribute.
        attribute = node->GetNodeAttribute();
    }
    auto* mesh = dynamic_cast<ZVyxMesh*>(attribute);
    if (!mesh) return nullptr;
    bool damaged = false;

    const int points = mesh->GetControlPointCount();
    const int polygons = mesh->GetPolygonCount();
    const ZgeTVector* cp = mesh->GetControlPoints();
    std::vector<int> perPolygon;
    // Must come after the triangulation, since perPolygon is numbered by the polygons that the
    // face loop below walks through.
    const bool hasMaterials = BuildMeshMaterials(node, materials, perPolygon);

    auto tri = std::make_unique<orvhost::TriObject>();
    MNMesh& out = tri->mesh;
    out.v.reserve(size_t(points));
    for (int i = 0; i < points; ++i)
        out.NewVert(Point3(float(cp[i].mData[0]), float(cp[i].mData[1]), float(cp[i].mData[2])));

    // The polygons kept: a polygon naming a control point outside the mesh is left out.
    const int* corners = mesh->GetPolygonVertices();
    const int cornerCount = mesh->GetPolygonVertexCount();
    // Both lists run parallel to the host faces: face k came from polygon kept[k], whose corners
    // start at firstCorner[k] in the file. Once a polygon is dropped, file numbers and face
    // numbers differ, so the UV and colour loops need firstCorner to get back to the file's
    // corners.
    std::vector<int> kept, firstCorner;
    int largest = 0;
    for (int p = 0; p < polygons; ++p) {
        const ZVyxPolygon& polygon = mesh->GetPolygonArray()[p];
        // With 10 corners and a polygon of 4, the first corner may be at most 6, which reads
        // corners 6 to 9. Comparing against the difference avoids adding two numbers from the
        // file, which could overflow.
        bool valid = polygon.mSize >= 3 && polygon.mFirst >= 0 && polygon.mFirst <= cornerCount - polygon.mSize;
        for (int c = 0; valid && c < polygon.mSize; ++c)
            valid = ImportedIndexIn(corners[polygon.mFirst + c], points);
        if (!valid) {
            damaged = true;
            continue;
        }
        std::vector<int> vtx(corners + polygon.mFirst, corners + polygon.mFirst + polygon.mSize);
        const int f = out.NewFace(std::move(vtx), 1);
        // Three cases: a number for each polygon, one material for the whole mesh (number 0), or
        // no materials, where the face keeps the number NewFace gave it. Only the low 16 bits of a
        // number are kept, so 70000 would become 4464.
        if (size_t(p) < perPolygon.size())
            out.F(f)->material = perPolygon[size_t(p)] & 0xFFFF;
        else if (hasMaterials)
            out.F(f)->material = 0;
        largest = std::max(largest, polygon.mSize);
        kept.push_back(p);
        firstCorner.push_back(polygon.mFirst);
    }
    // Set as soon as one kept polygon has more than three corners; a mesh of triangles only leaves
    // it false.
    out.polygons = largest > 3;

    ZVyxLayer* layer = mesh->GetLayer(0);
    const ZVyxLayerElementUV* uvs = layer ? layer->GetUVs() : nullptr;
    const bool textured = mesh->GetTextureCount(0) > 0;
    // UVs are taken over only when the mesh has textures. The test for a non-empty array also
    // ensures that UV 0 exists, which the repair of bad indices below relies on.
    if (uvs && textured && uvs->GetDirectArray().GetCount() > 0) {
        orvhost::MNMap& map = out.InitMap(1);
        const ZDynamicArrayTemplate<ZgeVector2>& direct = uvs->GetDirectArray();
        for (int i = 0; i < direct.GetCount(); ++i)
            map.v.push_back(Point3(float(direct[i].mData[0]), float(direct[i].mData[1]), 0.0f));
        const EMappingMode mode = uvs->GetMappingMode();
        const ZDynamicArrayTemplate<int>& indices = uvs->GetIndexArray();
        if (mode == eBY_VERTICE || mode == eBY_POLYGON_VERTEX) {
            for (size_t k = 0; k < kept.size(); ++k) {
                const orvhost::MNFace& face = *out.F(int(k));
                orvhost::MNMapFace mf;
                for (int c = 0; c < face.deg; ++c) {
                    int uv = face.vtx[size_t(c)];
                    if (mode == eBY_POLYGON_VERTEX) {
                        // A polygon starting at corner 8 looks up its third corner at 8 + 2 = 10.
                        // That position is the UV number itself in direct mode, or a place in the
                        // index array otherwise.
                        const int at = firstCorner[k] + c;
                        uv = uvs->GetReferenceMode() == eDIRECT ? at
                                                                : (ImportedIndexIn(at, indices.GetCount()) ? indices[at] : -1);
                    }
                    if (!ImportedIndexIn(uv, map.VNum())) {
                        damaged = true;
                        // The corner still needs an entry, since the map face must have as many
                        // corners as the mesh face.
                        uv = 0;
                    }
                    mf.tv.push_back(uv);
                }
                map.f.push_back(std::move(mf));
            }
        }
    }

    // Vertex colours: one per corner, written to the map vertex of the corner's control point.
    const ZVyxLayerElementColor* colors = layer ? layer->GetVertexColors() : nullptr;
    if (colors && colors->GetDirectArray().GetCount() > 0) {
        const ZDynamicArrayTemplate<ZgeRGBAVector>& direct = colors->GetDirectArray();
        const EMappingMode mode = colors->GetMappingMode();
        std::vector<int> cornerColor; // value index per kept corner, -1 none
        bool any = false;
        // First pass: finds a colour value for each corner of the kept faces, one after another.
        // The maps are created only if at least one corner has a value, so a layer without usable
        // colours leaves none behind.
        if (mode == eBY_VERTICE || (mode == eBY_POLYGON_VERTEX && colors->GetReferenceMode() == eINDEX_TO_DIRECT)) {
            for (size_t k = 0; k < kept.size(); ++k) {
                const orvhost::MNFace& face = *out.F(int(k));
                for (int c = 0; c < face.deg; ++c) {
                    const int direct_at = mode == eBY_VERTICE ? face.vtx[size_t(c)] : firstCorner[k] + c;
                    const int value = ImportedValueIndex(*colors, direct_at, direct.GetCount());
                    damaged = damaged || value < 0;
                    any = any || value >= 0;
                    cornerColor.push_back(value);
                }
            }
        }
        if (any) {
            orvhost::MNMap& rgb = out.InitMap(0);
            orvhost::MNMap& alpha = out.InitMap(-2);
            rgb.v.assign(cornerColor.size(), Point3());
            alpha.v.assign(cornerColor.size(), Point3());
            // Walks cornerColor in the same face and corner order in which it was filled. It is
            // advanced in the loop header, so that the continue below does not put it out of step.
            size_t at = 0;
            for (size_t k = 0; k < kept.size(); ++k) {
                const orvhost::MNFace& face = *out.F(int(k));
                for (int c = 0; c < face.deg; ++c, ++at) {
                    const int value = cornerColor[at];
                    const int v = face.vtx[size_t(c)];
                    // Map vertices are numbered by control point: a point shared by several
                    // corners keeps the colour of its last one.
                    if (value < 0 || size_t(v) >= rgb.v.size()) continue;
                    const ZgeRGBAVector& color = direct[value];
                    rgb.v[size_t(v)] = Point3(float(color[0]), float(color[1]), float(color[2]));
                    const float a = float(color[3]);
                    // Map vertices have three components, so alpha is written to all three of its
                    // own map.
                    alpha.v[size_t(v)] = Point3(a, a, a);
                }
                rgb.f.push_back(orvhost::MNMapFace{face.vtx});
                alpha.f.push_back(orvhost::MNMapFace{face.vtx});
            }
            // A face numbering a control point beyond the colour count has no such map vertex.
            for (orvhost::MNMap* map : {&rgb, &alpha})
                for (orvhost::MNMapFace& mf : map->f)
                    for (int& tv : mf.tv)
                        if (!ImportedIndexIn(tv, map->VNum())) {
                            damaged = true;
                            // Index 0 exists here, because the maps have one vertex for each
                            // collected corner and at least one corner was found.
                            tv = 0;
                        }
        }
    }

    // Normals, one per control point.
    const ZVyxLayerElementNormal* fileNormals = layer ? layer->GetNormals() : nullptr;
    if (fileNormals && fileNormals->GetDirectArray().GetCount() > 0) {
        const ZDynamicArrayTemplate<ZgeTVector>& direct = fileNormals->GetDirectArray();
        // Sized to the mesh's points from the start, so the array keeps that size even if the file
        // has fewer normals. The loop then stops at the first missing one, and the points after it
        // keep the default value.
        tri->normals.assign(size_t(points), Point3());
        for (int i = 0; i < points; ++i) {
            if (!ImportedIndexIn(i, direct.GetCount())) {
                damaged = true;
                break;
            }
            const ZgeTVector& n = direct[i];
            const double length = std::sqrt(n.mData[0] * n.mData[0] + n.mData[1] * n.mData[1] + n.mData[2] * n.mData[2]);
            // A normal of (0, 3, 4) has length 5 and becomes (0, 0.6, 0.8). One of zero length
            // keeps the default value, which avoids dividing by zero.
            if (length > 0)
                tri->normals[size_t(i)] =
                    Point3(float(n.mData[0] / length), float(n.mData[1] / length), float(n.mData[2] / length));
        }
    }
    if (damaged) mWarnings->AddObjectDetail(eWarningGeometry, node);
    return tri;
}

} // namespace vyxplugins_200602
