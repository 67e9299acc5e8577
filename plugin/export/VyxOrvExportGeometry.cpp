// Geometry export: a node's host object, chosen by its class and export form, as a mesh with
// control points split by normal, polygons, UVs and vertex colours.
#include "plugin/export/VyxOrvExport.h"

#include "host/HostGeometry.h"
#include "plugin/host/HostUtilities.h"
#include "plugin/common/VyxOrvNode.h"
#include "plugin/options/VyxOrvUserParams.h"
#include "sdk/scene/ZVyxLayer.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace vyxplugins_200602
{
namespace
{
using orvhost::HostObject;
using orvhost::MNMesh;

inline constexpr Class_ID kSkinModifierClass{0x0095C723, 0x00015666};
inline constexpr Class_ID kCarnixModifierClass{0x100, 0};
// The primitives' row; the fifth is the stand-in host's own further primitive.
inline constexpr Class_ID kPrimitiveClasses[] = {{0x10, 0},       {0x11, 0},   {0x12, 0},       {0xA86C23DD, 0},
                                                 {0x4C1C3E2B, 0}, {0x20, 0},   {0x7B21, 0},     {0xF21C5E23, 0}};

// These values go as plain integers to GetGeometryExportForm, so their order must agree with the
// numbering the parameters use.
enum EGeometryClass
{
    eGeometryPrimitive,
    eGeometryTriangle,
    eGeometryPoly,
    eGeometryNurbs,
    eGeometryPatch,
};

bool IsPrimitiveClass(Class_ID id)
{
    for (const Class_ID& c : kPrimitiveClasses)
        if (c == id) return true;
    return false;
}

// A map channel counts when it exists, has vertices and one face per mesh face.
const orvhost::MNMap* CountingMap(const MNMesh& mesh, int channel)
{
    // Equal face counts are what lets MapCorner look up a map face by the mesh's face number. A
    // map that fails the test is treated as absent.
    const orvhost::MNMap* map = mesh.M(channel);
    return map && map->VNum() > 0 && map->FNum() == mesh.FNum() ? map : nullptr;
}

// The corner's map vertex, or -1 when the map face does not name one inside the map.
int MapCorner(const orvhost::MNMap& map, int face, int corner)
{
    const std::vector<int>& tv = map.f[size_t(face)].tv;
    const int v = size_t(corner) < tv.size() ? tv[size_t(corner)] : -1;
    return v >= 0 && v < map.VNum() ? v : -1;
}

// Colours of the direct array by value, first occurrence kept: an open-addressing table of
// direct-array positions instead of a search of the whole array for every corner.
class GeometryColorTable
{
public:
    // Twice the expected number keeps the table at most half full: 9 expected colours ask for 18
    // slots and get 32.
    explicit GeometryColorTable(size_t expected) { Resize(expected * 2); }

    // The colour's position in the direct array, appended when it is new; -1 when memory ran out.
    int Find(const ZgeRGBAVector& c, ZDynamicArrayTemplate<ZgeRGBAVector>& direct)
    {
        // Growing before the table is more than half full guarantees an empty slot, without which
        // the search in Slot would not end. With 16 slots, eight colours fit and the ninth doubles
        // the table to 32.
        if ((mCount + 1) * 2 > mSlots.size()) {
            Resize(mSlots.size() * 2);
            // The slots hold positions, not colours, so refilling reads the colours back from the
            // direct array. The caller must therefore pass the same array on every call.
            for (int i = 0; i < direct.GetCount(); ++i)
                mSlots[Slot(direct[i], direct)] = i;
        }
        const size_t slot = Slot(c, direct);
        if (mSlots[slot] >= 0) return mSlots[slot];
        const int at = direct.Add(c);
        // When the append fails the slot stays empty and the count unchanged, so the table still
        // describes the array correctly.
        if (at < 0) return -1;
        mSlots[slot] = at;
        ++mCount;
        return at;
    }

private:
    // Hashes the raw bits of the four components, in step with the byte comparison in Slot. Values
    // that compare equal but differ in bits, such as 0.0 and -0.0, therefore count as two colours.
    static uint64_t Hash(const ZgeRGBAVector& c)
    {
        uint64_t h = 1469598103934665603ull;
        for (int i = 0; i < 4; ++i) {
            uint64_t bits;
            std::memcpy(&bits, &c.mData[i], sizeof bits);
            h = (h ^ bits) * 1099511628211ull;
        }
        // Multiplication carries bits upwards only, so the high half is folded back into the low
        // bits, which are the ones the mask in Slot keeps.
        return h ^ (h >> 29);
    }
    // The slot holding the colour, or the empty slot where it goes.
    size_t Slot(const ZgeRGBAVector& c, const ZDynamicArrayTemplate<ZgeRGBAVector>& direct) const
    {
        const size_t mask = mSlots.size() - 1;
        size_t i = size_t(Hash(c)) & mask;
        // Linear probing: on a collision the next slot is tried, wrapping at the end, so with 16
        // slots position 15 is followed by 0.
        while (mSlots[i] >= 0 && std::memcmp(direct[mSlots[i]].mData, c.mData, sizeof c.mData) != 0)
            i = (i + 1) & mask;
        return i;
    }
    // Doubling from 16 keeps the size a power of two, which the mask in Slot depends on. All slots
    // are cleared, so a caller that already has colours must put them back.
    void Resize(size_t wanted)
    {
        size_t n = 16;
        while (n < wanted)
            n <<= 1;
        mSlots.assign(n, -1);
    }

    // Each entry is a position in the direct array, or -1 for an empty slot.
    std::vector<int> mSlots;
    size_t mCount = 0;
};

// Alpha as the text "%9.6f" reads back: six decimals.
double SixDecimals(float alpha)
{
    // The largest float needs 39 digits before the point, so with sign and decimals it still fits.
    // Rounding also merges nearly equal alphas: 0.33333334 becomes 0.333333, so such corners can
    // share one colour.
    char text[64];
    std::snprintf(text, sizeof text, "%9.6f", double(alpha));
    return std::strtod(text, nullptr);
}
} // namespace

// Takes the object without its skin and morph deformation, because those are exported separately
// as links and shapes. With them left on, the deformation would be baked into the mesh as well.
void VyxOrvExport::ExportNodeGeometry(VyxOrvNode* node, INode* host)
{
    const VyxOrvUserParams* params = mParams;
    Modifier* switched[2] = {FindModifier(host, kSkinModifierClass), FindModifier(host, kMorphModifierClass)};
    // Modifiers that are absent or already off are set to null here, so the loop at the end turns
    // on again just those this method turned off.
    for (Modifier*& m : switched) {
        if (m && m->IsEnabled())
            m->DisableMod();
        else
            m = nullptr;
    }
    // The evaluation must come after the switching, since it runs the modifier stack as it stands
    // at that moment.
    const orvhost::ObjectState state = orvhost::EvalWorldState(host, mCurrentTime);
    if (state.obj && params->GetBool(kExportGeometries)) {
        if (state.obj->SuperClassID() == 0x10) {
            ExportGeometry(node);
        } else if (params->GetBool(kExportMeshTriangle)) {
            const int form = params->GetGeometryExportForm(eGeometryTriangle);
            if (form == 0 || form == 1) ConvertAndExportMesh(node, state.obj, form);
        }
    }
    for (Modifier* m : switched)
        if (m) m->EnableMod();
}

// The attribute is cleared first, so a node whose class or options export nothing ends up without
// a mesh. A shared mesh is tried next; otherwise the object's class and export form choose the
// conversion.
void VyxOrvExport::ExportGeometry(VyxOrvNode* node)
{
    const VyxOrvUserParams* params = mParams;
    INode* host = node->GetHostNode();
    node->SetNodeAttribute(nullptr);
    // Instances: host nodes that show one object (no modifier of their own) with one material
    // share the mesh made for the first.
    const HostObject* shown = host ? host->GetObjectRef() : nullptr;
    const bool instanced =
        shown && host->GetSharedObjectRef().use_count() > 1 && !dynamic_cast<const orvhost::DerivedObject*>(shown);
    // The material is part of the key because the mesh carries its materials: two nodes showing
    // one object with different materials get two meshes.
    const auto key = std::make_pair(shown, host ? static_cast<const orvhost::Mtl*>(host->material.get()) : nullptr);
    if (instanced) {
        const auto made = mInstancedMeshes.find(key);
        // Leaving here is possible because no modifier has been switched off yet. If sharing is
        // refused, the node goes on to build a mesh of its own.
        if (made != mInstancedMeshes.end() && node->ShareNodeAttribute(made->second)) return;
    }
    // In the bind pose: the stack down to the first envelope modifier is switched off, so the
    // object is taken before deformation.
    std::vector<Modifier*> switched;
    if (params->GetBool(kExportBindPose) &&
        (FindModifier(host, kCarnixModifierClass) || FindModifier(host, kSkinModifierClass))) {
        auto* derived = dynamic_cast<orvhost::DerivedObject*>(host->GetObjectRef());
        // With a stack of morph, skin and bend, from index 0, the first two are switched off and
        // bend stays on. Modifiers found off, including those ExportNodeGeometry disabled, are not
        // recorded, so they are not turned on by mistake.
        for (int i = 0; derived && i < derived->NumModifiers(); ++i) {
            Modifier* m = derived->GetModifier(i);
            if (m->IsEnabled()) {
                m->DisableMod();
                switched.push_back(m);
            }
            if (m->ClassID() == kCarnixModifierClass || m->ClassID() == kSkinModifierClass) break;
        }
    }
    const orvhost::ObjectState state = orvhost::EvalWorldState(host, mCurrentTime);
    HostObject* object = state.obj;
    const Class_ID id = object ? object->ClassID() : Class_ID{};
    auto form = [params](int geometryClass) { return params->GetGeometryExportForm(geometryClass); };
    if (!object) {
    } else if (id == orvhost::kPolyObjectClass || id == orvhost::kEditPolyObjectClass) {
        const int f = form(eGeometryPoly);
        // The empty branch ends the choice here, so a poly object with its option off is not
        // exported in some other way.
        if (!params->GetBool(kExportMeshPoly)) {
        } else if (f == 0 || f == 1) {
            ConvertAndExportMesh(node, object, f);
        } else if (f == 2) {
            auto* geom = static_cast<orvhost::GeomObject*>(object);
            // The object's own polygon mesh is preferred, then the plain poly object's. An object
            // that offers neither is converted with form 1.
            auto* own = static_cast<orvhost::IPolyMesh*>(geom->GetInterface(orvhost::kPolyMeshInterface));
            auto* poly = dynamic_cast<orvhost::PolyObject*>(object);
            if (own)
                ExportMesh(node, *own->GetMesh());
            else if (poly && id == orvhost::kPolyObjectClass)
                ExportMesh(node, poly->mesh);
            else
                ConvertAndExportMesh(node, object, 1);
        }
    } else if (id == orvhost::kTriObjectClass || id == orvhost::kEditTriObjectClass) {
        const int f = form(eGeometryTriangle);
        auto* tri = dynamic_cast<orvhost::TriObject*>(object);
        if (params->GetBool(kExportMeshTriangle) && tri && (f == 0 || f == 1)) {
            // Form 0 splits the polygons the mesh keeps (its hidden edges) into triangles.
            MNMesh mesh = f == 0 ? tri->ConvertToTri(mCurrentTime)->mesh : tri->mesh;
            // This changes a local copy, so the host's object keeps its polygons.
            if (f == 1) orvhost::MakeConvexPolyMesh(mesh);
            ExportMesh(node, mesh);
        }
    } else if (id == orvhost::kNurbsObjectClass) {
        // Whatever the NURBS form says: surfaces leave as triangle meshes.
        if (params->GetBool(kExportNurbs)) ConvertAndExportMesh(node, object, 0);
    } else if (id == orvhost::kPatchObjectClass) {
        const int f = form(eGeometryPatch);
        if (params->GetBool(kExportPatch) && (f == 0 || f == 1)) ConvertAndExportMesh(node, object, f);
    } else if (IsPrimitiveClass(id)) {
        // Primitives have no option of their own in this chain; the export form alone decides.
        const int f = form(eGeometryPrimitive);
        if (f == 0 || f == 1) ConvertAndExportMesh(node, object, f);
    } else if (params->GetBool(kExportMeshTriangle)) {
        const int f = form(eGeometryTriangle);
        if (f == 0 || f == 1) ConvertAndExportMesh(node, object, f);
    }
    // The branches above must not return early, or the host's modifiers would stay switched off.
    for (Modifier* m : switched)
        m->EnableMod();
    // Only a mesh that was really made is remembered, so after a failure the next instance tries
    // again. An existing entry is kept.
    if (instanced && node->GetMesh()) mInstancedMeshes.emplace(key, node->GetMesh());
}

// Form 0 exports the triangle object's mesh as converted, form 1 passes it through
// MakeConvexPolyMesh first. An object that cannot become triangles leaves the node without a mesh.
void VyxOrvExport::ConvertAndExportMesh(VyxOrvNode* node, HostObject* object, int form)
{
    auto* geom = dynamic_cast<orvhost::GeomObject*>(object);
    if (!geom || !geom->CanConvertToTri()) return;
    std::unique_ptr<orvhost::TriObject> tri = geom->ConvertToTri(mCurrentTime);
    if (!tri) return;
    // The mesh is copied before the converted object moves into mConvertedObjects, which keeps
    // that object alive beyond this call.
    MNMesh mesh = tri->mesh;
    mConvertedObjects.push_back(std::move(tri));
    if (form == 1) orvhost::MakeConvexPolyMesh(mesh);
    ExportMesh(node, mesh);
}

// Computes the normals first, because their record count fixes the number of control points.
// Materials, UVs and colours are prepared next, and then polygons are added face by face. The node
// receives the mesh at the very end, so a failed export does not attach a partial one.
bool VyxOrvExport::ExportMesh(VyxOrvNode* node, const MNMesh& host)
{
    auto* vertexNormals = new VyxOrvVertexNormalTable;
    auto* faceNormals = new VyxOrvFaceNormalTable(1024);
    auto drop = [&] {
        delete vertexNormals;
        delete faceNormals;
        return false;
    };
    if (!vertexNormals || !faceNormals || host.VNum() == 0 || host.FNum() == 0 ||
        !ComputeVertexNormals(host, *vertexNormals, *faceNormals, *mParams))
        return drop();
    const int count = vertexNormals->GetRecordCount();
    auto* mesh = static_cast<VyxOrvMesh*>(mManager.CreateMesh());
    if (!mesh) return drop();
    // A cube whose 8 corners each keep three face normals has 24 records and is split. The tables
    // then go to the mesh, where the morph and envelope export use them to find the copies of a
    // vertex.
    const bool split = count > host.VNum();
    const VyxOrvVertexNormalTable& table = *vertexNormals;
    const VyxOrvFaceNormalTable& faces = *faceNormals;
    if (split) {
        mesh->SetVertexNormals(vertexNormals);
        mesh->SetFaceNormals(faceNormals);
    }
    mesh->InitControlPoints(count);
    mesh->InitNormals(count);
    ZgeTVector* points = mesh->GetControlPoints();
    ZgeTVector* normals = mesh->GetNormals();
    for (int v = 0; v < host.VNum(); ++v) {
        const orvhost::Point3& p = host.V(v)->p;
        // Each record becomes one control point: the copies share the position and differ in their
        // normal.
        for (const VyxOrvVertexNormal* r = table.GetHead(v); r; r = table.GetNext(*r)) {
            points[r->index] = ZgeTVector(p.x, p.y, p.z, 1.0);
            normals[r->index] = ZgeTVector(r->normal[0], r->normal[1], r->normal[2], 1.0);
        }
    }

    // Materials and textures of the host node; a face's material id picks its slot.
    INode* hostNode = node->GetHostNode();
    orvhost::Mtl* hostMaterial = hostNode ? hostNode->material.get() : nullptr;
    int materialKind = 0;
    std::vector<SubMaterial> subs;
    ExportMaterials(materialKind, hostMaterial, subs, mesh);
    // Sized by the mesh's materials, so ExportMaterials has to run first. An entry left at -1
    // means a material without a texture.
    std::vector<int> textureOfMaterial(size_t(mesh->GetMaterialCount(0)), -1);
    ExportTextures(hostNode, mesh, &textureOfMaterial, hostMaterial);
    if (materialKind == 2) {
        mesh->InitMaterialIndices(eBY_POLYGON);
        if (mesh->GetTextureCount(0) > 0) mesh->InitTextureIndices(eBY_POLYGON);
    } else if (mesh->GetMaterialCount(0) > 0) {
        mesh->InitMaterialIndices(eALL_SAME);
        mesh->InitTextureIndices(eALL_SAME);
    }

    const orvhost::MNMap* uvMap = CountingMap(host, 1);
    const orvhost::MNMap* colorMap = CountingMap(host, 0);
    const orvhost::MNMap* alphaMap = CountingMap(host, -2);
    if (uvMap) {
        mesh->InitTextureUVIndices(eBY_POLYGON_VERTEX);
        // The map's vertices are copied whole and in order, so a map vertex number can serve
        // directly as the UV index when polygons are added.
        ZDynamicArrayTemplate<ZgeVector2>& uvs = mesh->GetLayer(0)->GetUVs()->GetDirectArray();
        uvs.SetCapacity(uvMap->VNum());
        for (const orvhost::Point3& uv : uvMap->v)
            uvs.Add(ZgeVector2(uv.x, uv.y));
    }
    ZVyxLayerElementColor* colors = nullptr;
    // The extra place is for the default colour given to corners that name no map vertex.
    GeometryColorTable colorIndex(colorMap ? size_t(colorMap->VNum()) + 1 : 0);
    if (colorMap) {
        ZVyxLayer* layer = mesh->GetLayer(0) ? mesh->GetLayer(0) : mesh->GetLayer(mesh->CreateLayer());
        colors = layer->GetVertexColors() ? layer->GetVertexColors() : layer->SetVertexColors(new ZVyxLayerElementColor);
        colors->SetMappingMode(eBY_POLYGON_VERTEX);
        colors->SetReferenceMode(eINDEX_TO_DIRECT);
        // Room for a colour and an index per corner, once.
        size_t corners = 0;
        for (const orvhost::MNFace& face : host.f)
            corners += face.vtx.size();
        // The cap keeps the conversion to int in range for meshes with a huge number of corners.
        const int room = corners < size_t(1) << 30 ? int(corners) : 1 << 30;
        colors->GetIndexArray().SetCapacity(room);
        colors->GetDirectArray().SetCapacity(std::min(room, colorMap->VNum() + 1));
    }
    const bool textured = uvMap && mesh->GetTextureCount(0) > 0;
    mesh->ReservePolygons(host.FNum(), host.FNum() * 4);
    for (int f = 0; f < host.FNum(); ++f) {
        const orvhost::MNFace& face = *host.F(f);
        // Skipped faces make no polygon, so polygon numbers may fall behind f. The maps and face
        // normals are still read by f, the host's own number.
        if (face.deg <= 0 || face.dead || face.vtx.size() < size_t(face.deg)) continue;
        // A multi-material without slots gives its faces no material (not an id modulo 0).
        int material = -1;
        // Ids beyond the slots wrap around: id 5 with 3 slots takes slot 2. The slot then supplies
        // the material's index on the mesh.
        if (materialKind == 2 && !subs.empty()) material = subs[size_t(face.material) % subs.size()].index;
        const int texture = textured && material >= 0 && size_t(material) < textureOfMaterial.size()
                                ? textureOfMaterial[size_t(material)]
                                : -1;
        mesh->BeginPolygon(material, texture, -1);
        for (int c = 0; c < face.deg; ++c) {
            const int v = face.vtx[size_t(c)];
            // A bad corner is skipped before its colour index is added, so the colour indices keep
            // matching the polygon vertices one to one.
            if (v < 0 || v >= host.VNum()) continue;
            int point = v;
            if (split) {
                // The record whose normal lies nearest the face's (first of equals).
                const float* n = faces[f].normal;
                // A negative value means no record has been seen yet, since squared distances
                // cannot be negative. For a face normal of (0,0,1), a record (1,0,0) scores 2 and
                // a record (0,0,1) scores 0, so the second is chosen.
                float best = -1.0f;
                for (const VyxOrvVertexNormal* r = table.GetHead(v); r; r = table.GetNext(*r)) {
                    const float d[3] = {r->normal[0] - n[0], r->normal[1] - n[1], r->normal[2] - n[2]};
                    const float distance = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
                    if (best < 0.0f || distance < best) {
                        best = distance;
                        point = r->index;
                    }
                }
            }
            if (colors) {
                const int cv = MapCorner(*colorMap, f, c);
                const orvhost::Point3 rgb = cv >= 0 ? colorMap->v[size_t(cv)] : orvhost::Point3();
                double alpha = 1.0;
                if (alphaMap) {
                    const int av = MapCorner(*alphaMap, f, c);
                    // With an alpha map present, a corner that names no vertex in it gets alpha 0;
                    // without the map alpha stays 1.
                    alpha = SixDecimals(av >= 0 ? alphaMap->v[size_t(av)].x : 0.0f);
                }
                const int at = colorIndex.Find(ZgeRGBAVector(rgb.x, rgb.y, rgb.z, alpha), colors->GetDirectArray());
                // One index per corner must be added even when the colour could not be stored, or
                // all later corners would read the wrong colour.
                colors->GetIndexArray().Add(at >= 0 ? at : 0);
            }
            mesh->AddPolygon(point, uvMap ? MapCorner(*uvMap, f, c) : -1);
        }
        mesh->EndPolygon();
    }
    // Unsplit, the tables were not given to the mesh and are freed here. The false that drop
    // returns is meant for the early exits and is ignored.
    if (!split) drop();
    node->SetNodeAttribute(mesh);
    return true;
}
} // namespace vyxplugins_200602
