/*
 * Turns each kind of geometry object into a triangle mesh, evaluates a node's modifier stack and
 * joins triangles into quadrilaterals. The ConvertToTri methods build a new TriObject and leave
 * their source unchanged; meshes go through GeomTriangulate, while boxes, NURBS surfaces and
 * patches lay out vertices and add cells with GeomAddQuad. EvalWorldState relies on those
 * conversions to get a private mesh that the deforming modifiers may change. MakeConvexPolyMesh
 * works the other way, in place, and keeps map faces at the same index as their mesh faces.
 */
#include "host/HostGeometry.h"

#include <cmath>
#include <cstdint>
#include <unordered_map>

namespace orvhost
{
namespace
{
Point3 GeomCross(const Point3& a, const Point3& b)
{
    return Point3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

float GeomDot(const Point3& a, const Point3& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

Point3 GeomUnit(const Point3& p)
{
    const float l = p.Length();
    // A zero-length vector gives a default Point3 instead of a division by zero.
    return l > 0 ? Point3(p.x / l, p.y / l, p.z / l) : Point3();
}

bool GeomValidFace(const MNMesh& mesh, const MNFace& face)
{
    // The corner list must match the stated degree, and the loop below checks each index, because
    // GeomFaceNormal and MakeConvexPolyMesh then use the corners unchecked.
    if (face.dead || face.deg < 3 || face.vtx.size() != size_t(face.deg)) return false;
    for (int v : face.vtx)
        if (v < 0 || v >= mesh.VNum()) return false;
    return true;
}

Point3 GeomFaceNormal(const MNMesh& mesh, const MNFace& face)
{
    // The first three corners decide the normal, which is exact for triangles, and its direction
    // follows their winding. The face must have passed GeomValidFace.
    const Point3& a = mesh.V(face.vtx[0])->p;
    return GeomUnit(GeomCross(mesh.V(face.vtx[1])->p - a, mesh.V(face.vtx[2])->p - a));
}

// Fans every face into triangles, map faces alike.
std::unique_ptr<TriObject> GeomTriangulate(const MNMesh& from)
{
    auto tri = std::make_unique<TriObject>();
    MNMesh& to = tri->mesh;
    // Vertices are copied whole, so corner indices carry over without renumbering.
    to.v = from.v;
    for (const auto& [channel, map] : from.maps) {
        MNMap& out = to.InitMap(channel);
        out.v = map.v;
    }
    for (int i = 0; i < from.FNum(); ++i) {
        const MNFace& face = *from.F(i);
        if (face.dead || face.deg < 3 || face.vtx.size() != size_t(face.deg)) continue;
        // Each triangle shares corner 0: a five-cornered face gives (0, 1, 2), (0, 2, 3) and (0,
        // 3, 4).
        for (int k = 1; k + 1 < face.deg; ++k) {
            const int at = to.NewFace({face.vtx[0], face.vtx[size_t(k)], face.vtx[size_t(k) + 1]}, face.smGroup);
            to.F(at)->material = face.material;
            // Every new triangle adds one map face to every channel, an empty one where the source
            // has no matching face. Skipping it would shift the later map faces against their
            // triangles.
            for (auto& [channel, map] : to.maps) {
                const MNMap* source = from.M(channel);
                const bool has = i < source->FNum() && source->f[size_t(i)].tv.size() == size_t(face.deg);
                MNMapFace mf;
                if (has) {
                    const std::vector<int>& tv = source->f[size_t(i)].tv;
                    mf.tv = {tv[0], tv[size_t(k)], tv[size_t(k) + 1]};
                }
                map.f.push_back(std::move(mf));
            }
        }
    }
    return tri;
}

// Two triangles of a quad: (0, 1, 2) and (0, 2, 3).
void GeomAddQuad(MNMesh& mesh, int a, int b, int c, int d)
{
    mesh.NewFace({a, b, c}, 1);
    mesh.NewFace({a, c, d}, 1);
}
} // namespace

std::unique_ptr<TriObject> TriObject::ConvertToTri(TimeValue) const
{
    std::unique_ptr<TriObject> out = GeomTriangulate(mesh);
    out->normals = normals;
    return out;
}

std::unique_ptr<TriObject> PolyObject::ConvertToTri(TimeValue) const
{
    return GeomTriangulate(mesh);
}

void* PolyObject::GetInterface(Interface_ID id)
{
    // The cast to IPolyMesh comes before the conversion to void*, since that base sits at a
    // different address from the GeomObject part. Callers must cast the result back to IPolyMesh*.
    return publishesInterface && id == kPolyMeshInterface ? static_cast<IPolyMesh*>(this) : nullptr;
}

std::unique_ptr<TriObject> GeomPrimitive::ConvertToTri(TimeValue) const
{
    if (!convertible) return nullptr;
    auto tri = std::make_unique<TriObject>();
    MNMesh& m = tri->mesh;
    const float x = size.x / 2, y = size.y / 2, z = size.z;
    // The bits of i choose the corner: 1 for +x, 2 for +y, 4 for the top. With size (10, 10, 10),
    // corner 5 is (5, -5, 10).
    for (int i = 0; i < 8; ++i)
        m.NewVert(Point3(i & 1 ? x : -x, i & 2 ? y : -y, i & 4 ? z : 0));
    GeomAddQuad(m, 0, 2, 3, 1); // bottom, facing down
    GeomAddQuad(m, 4, 5, 7, 6); // top
    GeomAddQuad(m, 0, 1, 5, 4); // front (-y)
    GeomAddQuad(m, 1, 3, 7, 5); // right (+x)
    GeomAddQuad(m, 3, 2, 6, 7); // back (+y)
    GeomAddQuad(m, 2, 0, 4, 6); // left (-x)
    // Each side is two successive triangles, so i / 2 numbers the sides 0 to 5 and gives each its
    // own smoothing bit: triangles 4 and 5 get 1 << 2 = 4. This replaces the group 1 set by
    // GeomAddQuad.
    for (int i = 0; i < m.FNum(); ++i)
        m.F(i)->smGroup = 1u << (i / 2);
    return tri;
}

const NURBSControlVertex* NURBSCVSurface::GetCV(int u, int v) const
{
    if (u < 0 || v < 0 || u >= nu || v >= nv) return nullptr;
    // With nu = 4, the vertex at u = 1, v = 2 is at 2 * 4 + 1 = 9. The size check below covers a
    // list shorter than the grid.
    const size_t at = size_t(v) * size_t(nu) + size_t(u);
    return at < cvs.size() ? &cvs[at] : nullptr;
}

std::unique_ptr<TriObject> NURBSSurfaceObject::ConvertToTri(TimeValue) const
{
    auto tri = std::make_unique<TriObject>();
    MNMesh& m = tri->mesh;
    for (const auto& object : set.objects) {
        if (object->GetType() != 24) continue;
        const auto& s = static_cast<const NURBSCVSurface&>(*object);
        // The cells below index the full grid, so a surface whose list does not fill it exactly is
        // left out.
        if (s.cvs.size() != size_t(s.nu) * size_t(s.nv)) continue;
        const int first = m.VNum();
        for (const NURBSControlVertex& cv : s.cvs)
            m.NewVert(cv.p);
        for (int v = 0; v + 1 < s.nv; ++v)
            for (int u = 0; u + 1 < s.nu; ++u) {
                // Adding first offsets the indices past the surfaces already laid out. A grid of 4
                // by 3 vertices gives 3 * 2 = 6 cells, or 12 triangles.
                const int a = first + v * s.nu + u;
                GeomAddQuad(m, a, a + 1, a + 1 + s.nu, a + s.nu);
            }
    }
    return tri;
}

bool GetNURBSSet(HostObject* object, TimeValue, NURBSSet& set, bool)
{
    auto* nurbs = dynamic_cast<NURBSSurfaceObject*>(object);
    if (!nurbs) return false;
    // The copy shares the surfaces through their shared pointers, so changing one through the set
    // changes the object's own.
    set = nurbs->set;
    return true;
}

std::unique_ptr<TriObject> PatchObject::ConvertToTri(TimeValue) const
{
    auto tri = std::make_unique<TriObject>();
    MNMesh& m = tri->mesh;
    const int n = steps < 1 ? 1 : steps;
    for (const Patch& patch : patches) {
        bool valid = true;
        for (int c : patch.v)
            valid = valid && c >= 0 && size_t(c) < verts.size();
        if (!valid) continue;
        const Point3 &p0 = verts[size_t(patch.v[0])], &p1 = verts[size_t(patch.v[1])];
        const Point3 &p2 = verts[size_t(patch.v[2])], &p3 = verts[size_t(patch.v[3])];
        const int first = m.VNum();
        for (int j = 0; j <= n; ++j)
            for (int i = 0; i <= n; ++i) {
                const float s = float(i) / float(n), t = float(j) / float(n);
                auto mix = [&](int k) {
                    // Blends the corners bilinearly: p0 at (s, t) = (0, 0), p1 at (1, 0), p2 at
                    // (1, 1) and p3 at (0, 1).
                    return (1 - s) * (1 - t) * p0[k] + s * (1 - t) * p1[k] + s * t * p2[k] + (1 - s) * t * p3[k];
                };
                m.NewVert(Point3(mix(0), mix(1), mix(2)));
            }
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i) {
                // A row holds n + 1 vertices. For n = 2 the first patch has 9 vertices, and its
                // first cell is (0, 1, 4, 3).
                const int a = first + j * (n + 1) + i;
                GeomAddQuad(m, a, a + 1, a + n + 2, a + n + 1);
            }
    }
    return tri;
}

HostObject* GetBaseObject(INode* node)
{
    HostObject* o = node ? node->GetObjectRef() : nullptr;
    while (o && o->SuperClassID() == 2)
        o = static_cast<DerivedObject*>(o)->GetBaseObject();
    return o;
}

ObjectState EvalWorldState(INode* node, TimeValue t)
{
    ObjectState state;
    HostObject* o = node ? node->GetObjectRef() : nullptr;
    state.obj = GetBaseObject(node);
    if (!o || o->SuperClassID() != 2) return state;
    // Each stack runs from its bottom (the last modifier) to its top (modifier 0); a stack
    // below another runs first.
    std::vector<const DeformModifier*> deformers;
    for (auto* d = static_cast<DerivedObject*>(o); d;) {
        std::vector<const DeformModifier*> level;
        for (int i = d->NumModifiers() - 1; i >= 0; --i) {
            const auto* m = dynamic_cast<const DeformModifier*>(d->GetModifier(i));
            if (m && m->IsEnabled()) level.push_back(m);
        }
        // Inserting at the front puts a deeper stack before the ones above it. If the top stack
        // holds A (modifier 0) and B, over a stack holding C, the order becomes C, B, A.
        deformers.insert(deformers.begin(), level.begin(), level.end());
        HostObject* base = d->GetBaseObject();
        d = base && base->SuperClassID() == 2 ? static_cast<DerivedObject*>(base) : nullptr;
    }
    auto* geom = dynamic_cast<GeomObject*>(state.obj);
    if (deformers.empty() || !geom) return state;
    std::unique_ptr<GeomObject> copy;
    MNMesh* mesh = nullptr;
    // Polygon objects are tested first because they could also convert, which would lose their
    // polygons.
    if (auto* poly = dynamic_cast<PolyObject*>(geom)) {
        auto p = std::make_unique<PolyObject>(*poly);
        mesh = &p->mesh;
        copy = std::move(p);
    } else if (geom->CanConvertToTri()) {
        std::unique_ptr<TriObject> tri = geom->ConvertToTri(t);
        if (!tri) return state;
        mesh = &tri->mesh;
        copy = std::move(tri);
    } else {
        return state;
    }
    for (const DeformModifier* m : deformers)
        m->Deform(node, t, *mesh);
    // The pointer is taken before the move empties copy. It stays valid as long as owned keeps the
    // object alive; in the undeformed results above, owned is empty and obj still belongs to the
    // scene.
    state.obj = copy.get();
    state.owned = std::move(copy);
    return state;
}

int GetLargestFaceDegree(const MNMesh& mesh)
{
    int largest = 0;
    for (const MNFace& face : mesh.f)
        if (!face.dead && face.deg > largest) largest = face.deg;
    return largest;
}

// Indexes the directed edges of all triangles, then lets each triangle merge with at most one
// neighbour, and finally closes the gaps left by dead faces. Results depend on face order, since
// the first partner that passes every test is taken. Face indices held by a caller can change;
// vertices do not move.
void MakeConvexPolyMesh(MNMesh& mesh)
{
    // Each directed edge of a live triangle, by its two vertices.
    std::unordered_map<uint64_t, int> edges;
    // Packs both indices into one number with the first in the upper half, so (1, 2) and (2, 1)
    // stay distinct.
    auto key = [](int a, int b) { return (uint64_t(uint32_t(a)) << 32) | uint32_t(b); };
    auto isTri = [&](int f) { return GeomValidFace(mesh, *mesh.F(f)) && mesh.F(f)->deg == 3; };
    for (int f = 0; f < mesh.FNum(); ++f)
        if (isTri(f))
            for (int k = 0; k < 3; ++k)
                edges.emplace(key(mesh.F(f)->vtx[size_t(k)], mesh.F(f)->vtx[size_t(k + 1) % 3]), f);
    for (int f = 0; f < mesh.FNum(); ++f) {
        if (!isTri(f)) continue;
        MNFace& a = *mesh.F(f);
        const Point3 normal = GeomFaceNormal(mesh, a);
        for (int k = 0; k < 3; ++k) {
            const int x = a.vtx[size_t(k)], y = a.vtx[size_t(k + 1) % 3], av = a.vtx[size_t(k + 2) % 3];
            // Neighbours wound the same way run along their shared edge in opposite directions, so
            // the partner of x to y is stored under y to x.
            auto found = edges.find(key(y, x));
            // The edge table is not updated after a merge, so isTri is asked again: it rejects
            // faces that have died or already become quadrilaterals.
            if (found == edges.end() || found->second == f || !isTri(found->second)) continue;
            const int g = found->second;
            MNFace& b = *mesh.F(g);
            if (b.material != a.material || b.smGroup != a.smGroup) continue;
            // The cosine limit of 0.9999 allows about 0.8 degrees between the two normals.
            if (GeomDot(GeomFaceNormal(mesh, b), normal) < 0.9999f) continue;
            int j = 0;
            while (j < 3 && b.vtx[size_t(j)] != y)
                ++j;
            const int bv = b.vtx[size_t(j + 2) % 3];
            // The far corner of b goes between x and y, which keeps the winding of a. For a = (0,
            // 1, 2) and b = (0, 2, 3) the shared edge has x = 2 and y = 0, giving (2, 3, 0, 1).
            const int quad[4] = {x, bv, y, av};
            bool convex = true;
            for (int c = 0; c < 4 && convex; ++c) {
                const Point3& p0 = mesh.V(quad[c])->p;
                const Point3& p1 = mesh.V(quad[(c + 1) % 4])->p;
                const Point3& p2 = mesh.V(quad[(c + 2) % 4])->p;
                // Each turn must go strictly the way of the normal, so three corners in a line,
                // which give 0, also stop the merge.
                convex = GeomDot(GeomCross(p1 - p0, p2 - p1), normal) > 0;
            }
            if (!convex) continue;
            // Map faces follow the corners: x and y from a, the far corner from b.
            for (auto& [channel, map] : mesh.maps) {
                if (size_t(g) >= map.f.size() || size_t(f) >= map.f.size()) continue;
                const std::vector<int> ta = map.f[size_t(f)].tv, tb = map.f[size_t(g)].tv;
                if (ta.size() != 3 || tb.size() != 3) continue;
                map.f[size_t(f)].tv = {ta[size_t(k)], tb[size_t(j + 2) % 3], ta[size_t(k + 1) % 3],
                                       ta[size_t(k + 2) % 3]};
            }
            a.vtx = {x, bv, y, av};
            a.deg = 4;
            b.dead = true;
            mesh.polygons = true;
            break;
        }
    }
    // Drop the merged faces, map faces alike.
    size_t out = 0;
    for (size_t f = 0; f < mesh.f.size(); ++f) {
        if (mesh.f[f].dead) continue;
        // The write position never passes f, so no unread face is overwritten: if face 1 is dead,
        // face 2 moves to 1 and its map faces move with it.
        if (out != f) {
            for (auto& [channel, map] : mesh.maps)
                if (f < map.f.size()) map.f[out] = std::move(map.f[f]);
            mesh.f[out] = std::move(mesh.f[f]);
        }
        ++out;
    }
    mesh.f.resize(out);
    for (auto& [channel, map] : mesh.maps)
        if (map.f.size() > out) map.f.resize(out);
}
} // namespace orvhost
