/*
 * Reads and writes a node's geometry object as text lines. An object line such as "trimesh"
 * creates the object, and each later line appends one item to whatever object the node then holds,
 * so the only state between lines is the object itself. Faces and patches are checked against the
 * vertices read so far, and map faces against the mesh faces, so the items they refer to must come
 * first. The writer emits them in that order.
 */
#include "host/OrvSceneGeometry.h"

#include "host/HostGeometry.h"
#include "host/OrvTextInternal.h"

#include <algorithm>
#include <cstdint>
#include <initializer_list>

namespace orvhost
{
namespace
{
// IsOrvGeometryLine answers from this list, so a keyword added to ReadOrvGeometryLine must be
// added here as well.
constexpr const char* kGeometryWords[] = {"trimesh", "polymesh", "primitive", "nurbs", "patch", "v",  "f",
                                          "vn",      "mv",       "mf",        "cvsurface", "cv", "pv", "pq"};

// Insists on exactly count words after first, so callers can use it to test a line's form as well
// as to read it. On failure out may hold some of the numbers.
bool GeomReals(const std::vector<std::string>& w, size_t first, size_t count, float* out)
{
    if (w.size() != first + count) return false;
    for (size_t i = 0; i < count; ++i)
        if (!ParseFloat(w[first + i], out[i])) return false;
    return true;
}

// Looks only at the two words from at on; the caller checks the total word count.
bool GeomClassId(const std::vector<std::string>& w, size_t at, Class_ID& id)
{
    long long a, b;
    if (at + 1 >= w.size() || !ParseInt(w[at], 0, 0xFFFFFFFFll, a) || !ParseInt(w[at + 1], 0, 0xFFFFFFFFll, b))
        return false;
    id = Class_ID{uint32_t(a), uint32_t(b)};
    return true;
}

// Indices from words[first] on, each in [0, count).
bool GeomIndices(const std::vector<std::string>& w, size_t first, size_t count, std::vector<int>& out)
{
    out.clear();
    for (size_t i = first; i < w.size(); ++i) {
        long long v;
        // The cast comes before the subtraction so that an empty list gives an upper limit of -1,
        // which no index meets, and not a wrapped huge one. With 8 vertices the indices 0 to 7
        // pass.
        if (!ParseInt(w[i], 0, (long long)count - 1, v)) return false;
        out.push_back(int(v));
    }
    return true;
}

// Takes the list's size before the new item is added, so a list may reach kMaxItems and no more.
// Each list is measured by itself: vertices, faces and every map channel have their own count.
bool GeomRoom(size_t count, std::string& err)
{
    if (count < OrvGeometryLimits::kMaxItems) return true;
    err = "more than " + std::to_string(OrvGeometryLimits::kMaxItems) + " items in one object";
    return false;
}

std::string GeomPoint(const Point3& p)
{
    return FormatOrvFloat(p.x) + " " + FormatOrvFloat(p.y) + " " + FormatOrvFloat(p.z);
}

// All vertices are written, even those only dead faces use, so the corner indices stay valid
// without renumbering.
void GeomWriteMesh(const MNMesh& m, const std::string& in, std::string& out)
{
    for (const MNVert& v : m.v)
        out += in + "v " + GeomPoint(v.p) + "\n";
    for (const MNFace& f : m.f) {
        if (f.dead) continue;
        out += in + "f " + std::to_string(f.material) + " " + std::to_string(f.smGroup);
        for (int c : f.vtx)
            out += " " + std::to_string(c);
        out += "\n";
    }
    for (const auto& [channel, map] : m.maps) {
        const std::string ch = std::to_string(channel);
        out += in + "mv " + ch + "\n"; // opens the channel, even when it stays empty
        for (const Point3& p : map.v)
            out += in + "mv " + ch + " " + GeomPoint(p) + "\n";
        for (size_t i = 0; i < map.f.size(); ++i) {
            // Map faces pair with mesh faces by position, so one that belongs to a dead face is
            // dropped with it. If face 1 of 0, 1, 2 is dead, mesh face 2 and map face 2 both come
            // back at position 1. The size test guards a map with more faces than the mesh.
            if (i < m.f.size() && m.f[i].dead) continue;
            out += in + "mf " + ch;
            for (int c : map.f[i].tv)
                out += " " + std::to_string(c);
            out += "\n";
        }
    }
}

// A line that fits none of the forms falls through to the general error at the end; the returns in
// between set a more exact message.
bool GeomReadMeshLine(MNMesh& m, const std::string& k, const std::vector<std::string>& w, std::string& err)
{
    float f[3];
    long long a, b;
    std::vector<int> idx;
    if (k == "v" && GeomReals(w, 1, 3, f)) {
        if (!GeomRoom(m.v.size(), err)) return false;
        m.NewVert(Point3(f[0], f[1], f[2]));
        return true;
    }
    if (k == "f" && w.size() >= 6 && ParseInt(w[1], 0, 65535, a) && ParseInt(w[2], 0, 0xFFFFFFFFll, b) &&
        GeomIndices(w, 3, m.v.size(), idx)) {
        // The form needs at least six words: keyword, material, smoothing group and three corners.
        // Corners were checked against the vertices present now, so a face cannot refer to a
        // vertex that follows it.
        if (!GeomRoom(m.f.size(), err)) return false;
        const int at = m.NewFace(idx, uint32_t(b));
        m.F(at)->material = int(a);
        // One face with more than three corners is enough to mark the whole mesh as polygons;
        // nothing here clears the flag again.
        if (idx.size() > 3) m.polygons = true;
        return true;
    }
    if ((k == "mv" || k == "mf") && w.size() >= 2 &&
        ParseInt(w[1], -2, OrvGeometryLimits::kMaxMapChannel, a)) {
        const int channel = int(a);
        MNMap* map = m.M(channel);
        // Two words, as in "mv 1", open a channel, so an empty one survives saving and loading.
        // Opening it a second time matches no form below and fails.
        if (k == "mv" && w.size() == 2 && !map) {
            m.InitMap(channel);
            return true;
        }
        if (!map) {
            err = "map channel " + std::to_string(channel) + " not opened";
            return false;
        }
        if (k == "mv" && GeomReals(w, 2, 3, f)) {
            if (!GeomRoom(map->v.size(), err)) return false;
            map->v.push_back(Point3(f[0], f[1], f[2]));
            return true;
        }
        // A map face has the corner count of the mesh face at its position.
        const size_t face = map->f.size();
        // The next map face belongs to mesh face number map->f.size(), which must already be read.
        // For a quad the line has six words, as in "mf 1 0 1 2 3".
        if (k == "mf" && face < m.f.size() && w.size() == 2 + m.f[face].vtx.size() &&
            GeomIndices(w, 2, map->v.size(), idx)) {
            map->f.push_back(MNMapFace{idx});
            return true;
        }
    }
    err = "bad mesh line \"" + k + "\"";
    return false;
}
} // namespace

bool IsOrvGeometryLine(const std::string& keyword)
{
    return std::find(std::begin(kGeometryWords), std::end(kGeometryWords), keyword) != std::end(kGeometryWords);
}

// Object lines build a complete object before the node is touched; all other lines append to the
// object found there, chosen by its type.
bool ReadOrvGeometryLine(INode* node, const std::vector<std::string>& w, std::string& err)
{
    const std::string& k = w[0];
    Class_ID id;
    long long a, b, c, d;
    float f[4];
    // Object lines: the node has no object yet.
    if (k == "trimesh" || k == "polymesh" || k == "primitive" || k == "nurbs" || k == "patch") {
        std::unique_ptr<HostObject> made;
        // A node that already has an object takes this empty branch, which leaves made null and so
        // ends in the error below.
        if (node->GetObjectRef()) {
        } else if ((k == "trimesh" || k == "polymesh") && w.size() >= 3 && GeomClassId(w, 1, id) &&
                   !OrvKnownClass(k, id.a, id.b, err)) {
            // err was handed to OrvKnownClass, so the general message must not overwrite it.
            return false;
        } else if (k == "trimesh" && w.size() == 3 && GeomClassId(w, 1, id)) {
            made = std::make_unique<TriObject>(id);
        } else if (k == "polymesh" && w.size() == 4 && GeomClassId(w, 1, id) && ParseInt(w[3], 0, 1, a)) {
            auto poly = std::make_unique<PolyObject>(id);
            poly->publishesInterface = a != 0;
            made = std::move(poly);
        } else if (k == "primitive" && w.size() == 7 && GeomClassId(w, 1, id) && GeomReals({w[0], w[3], w[4], w[5]}, 1, 3, f) &&
                   ParseInt(w[6], 0, 1, a)) {
            // The three sizes were copied into a short list for GeomReals, because it wants an
            // exact word count and the flag in w[6] would be one too many.
            auto prim = std::make_unique<GeomPrimitive>(id);
            prim->size = Point3(f[0], f[1], f[2]);
            prim->convertible = a != 0;
            made = std::move(prim);
        } else if (k == "nurbs" && w.size() == 1) {
            made = std::make_unique<NURBSSurfaceObject>();
        } else if (k == "patch" && w.size() == 2 && ParseInt(w[1], 1, OrvGeometryLimits::kMaxPatchSteps, a)) {
            auto patch = std::make_unique<PatchObject>();
            patch->steps = int(a);
            made = std::move(patch);
        }
        if (!made) {
            err = "bad object line \"" + k + "\"";
            return false;
        }
        node->SetObjectRef(std::move(made));
        return true;
    }
    // The node's object may by now be wrapped with modifiers, so the lines go to the base object
    // and not to the object reference.
    HostObject* base = GetBaseObject(node);
    if (auto* tri = dynamic_cast<TriObject*>(base)) {
        // Normals belong to the TriObject and not to its mesh, so they are taken out before the
        // shared mesh reader, which would reject "vn".
        if (k == "vn" && GeomReals(w, 1, 3, f)) {
            if (!GeomRoom(tri->normals.size(), err)) return false;
            tri->normals.push_back(Point3(f[0], f[1], f[2]));
            return true;
        }
        return GeomReadMeshLine(tri->mesh, k, w, err);
    }
    if (auto* poly = dynamic_cast<PolyObject*>(base)) return GeomReadMeshLine(poly->mesh, k, w, err);
    if (auto* nurbs = dynamic_cast<NURBSSurfaceObject*>(base)) {
        auto& objects = nurbs->set.objects;
        const int side = OrvGeometryLimits::kMaxGridSide;
        if (k == "cvsurface" && w.size() == 6 && ParseInt(w[2], 1, side, a) && ParseInt(w[3], 1, side, b) &&
            ParseInt(w[4], 0, 1, c) && ParseInt(w[5], 0, 1, d)) {
            if (!GeomRoom(objects.size(), err)) return false;
            auto surface = std::make_shared<NURBSCVSurface>();
            surface->name = w[1];
            surface->nu = int(a);
            surface->nv = int(b);
            surface->closedU = c != 0;
            surface->closedV = d != 0;
            objects.push_back(std::move(surface));
            return true;
        }
        // Control vertices go to the surface added last, so each "cvsurface" line must be followed
        // by its own "cv" lines.
        auto* last = objects.empty() ? nullptr : dynamic_cast<NURBSCVSurface*>(objects.back().get());
        if (k == "cv" && last && GeomReals(w, 1, 4, f)) {
            // A 4 by 4 grid takes 16 control vertices and refuses the 17th. The sides are widened
            // first so that the product is not computed in int.
            if (last->cvs.size() >= size_t(last->nu) * size_t(last->nv)) {
                err = "more control vertices than the surface's grid";
                return false;
            }
            last->cvs.push_back(NURBSControlVertex{Point3(f[0], f[1], f[2]), double(f[3])});
            return true;
        }
    }
    if (auto* patch = dynamic_cast<PatchObject*>(base)) {
        std::vector<int> idx;
        if (k == "pv" && GeomReals(w, 1, 3, f)) {
            if (!GeomRoom(patch->verts.size(), err)) return false;
            patch->verts.push_back(Point3(f[0], f[1], f[2]));
            return true;
        }
        // Exactly five words means four indices, so idx[0] to idx[3] exist below.
        if (k == "pq" && w.size() == 5 && GeomIndices(w, 1, patch->verts.size(), idx)) {
            if (!GeomRoom(patch->patches.size(), err)) return false;
            patch->patches.push_back(PatchObject::Patch{{idx[0], idx[1], idx[2], idx[3]}});
            return true;
        }
    }
    // Also reached when the node has no object or one that takes no data lines, such as a
    // primitive.
    err = "bad geometry line \"" + k + "\"";
    return false;
}

// Returns false with out unchanged for a null object or a type without a text form, so the caller
// can tell that nothing was written.
bool WriteOrvGeometry(const HostObject* o, const std::string& in, std::string& out)
{
    auto classId = [](const HostObject* x) {
        return std::to_string(x->ClassID().a) + " " + std::to_string(x->ClassID().b);
    };
    if (auto* tri = dynamic_cast<const TriObject*>(o)) {
        out += in + "trimesh " + classId(o) + "\n";
        GeomWriteMesh(tri->mesh, in, out);
        for (const Point3& n : tri->normals)
            out += in + "vn " + GeomPoint(n) + "\n";
    } else if (auto* poly = dynamic_cast<const PolyObject*>(o)) {
        out += in + "polymesh " + classId(o) + (poly->publishesInterface ? " 1\n" : " 0\n");
        GeomWriteMesh(poly->mesh, in, out);
    } else if (auto* prim = dynamic_cast<const GeomPrimitive*>(o)) {
        out += in + "primitive " + classId(o) + " " + GeomPoint(prim->size) + (prim->convertible ? " 1\n" : " 0\n");
    } else if (auto* nurbs = dynamic_cast<const NURBSSurfaceObject*>(o)) {
        out += in + "nurbs\n";
        for (const auto& object : nurbs->set.objects) {
            auto* s = dynamic_cast<const NURBSCVSurface*>(object.get());
            // The text has a form for CV surfaces only, so other objects of the set are left out.
            if (!s) continue;
            out += in + "cvsurface " + QuoteOrvWord(s->name) + " " + std::to_string(s->nu) + " " + std::to_string(s->nv) + " " +
                   std::to_string(int(s->closedU)) + " " + std::to_string(int(s->closedV)) + "\n";
            for (const NURBSControlVertex& cv : s->cvs)
                out += in + "cv " + GeomPoint(cv.p) + " " + FormatOrvFloat(float(cv.w)) + "\n";
        }
    } else if (auto* patch = dynamic_cast<const PatchObject*>(o)) {
        out += in + "patch " + std::to_string(patch->steps) + "\n";
        for (const Point3& p : patch->verts)
            out += in + "pv " + GeomPoint(p) + "\n";
        for (const PatchObject::Patch& p : patch->patches)
            out += in + "pq " + std::to_string(p.v[0]) + " " + std::to_string(p.v[1]) + " " + std::to_string(p.v[2]) +
                   " " + std::to_string(p.v[3]) + "\n";
    } else {
        return false;
    }
    return true;
}
} // namespace orvhost
