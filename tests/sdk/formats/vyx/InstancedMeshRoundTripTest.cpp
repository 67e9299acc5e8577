// One COLLADA geometry instanced by several nodes (moved, turned, scaled, nested, one sheared;
// bound to two materials) read, written by every exporter row that carries meshes and read back: each
// instance lies where it stood in the world and shows its own material, and the scene written is left as it
// was. A writer that reaches an instance through its mesh (the mesh's node) or changes the mesh in place
// while writing one instance breaks every other instance of a mesh the instances share.
#include "sdk/formats/collada/ZColladaFormat.h"
#include "sdk/formats/dxf/ZDxfFormat.h"
#include "sdk/formats/dxf/ZStreamOptionsDxf.h"
#include "sdk/formats/obj/ZObjFormat.h"
#include "sdk/formats/tsq/ZTsqFormat.h"
#include "sdk/formats/vyx/ZVyxExporter.h"
#include "sdk/formats/vyx/ZVyxFormat.h"
#include "sdk/formats/vyx/ZVyxImporter.h"
#include "sdk/scene/ZVyxLayer.h"
#include "sdk/scene/ZVyxMaterial.h"
#include "sdk/scene/ZVyxMesh.h"
#include "sdk/scene/ZVyxNode.h"
#include "sdk/scene/ZVyxScene.h"
#include "sdk/scene/ZVyxSdkManager.h"
#include "tests/sdk/formats/collada/ColladaTestSupport.h"
#include "tests/support/TempFiles.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using namespace vyxplugins_200602;
using namespace vyxplugins_200602_ZBaselib;

namespace
{
// A row-major 4x4 matrix applied to column vectors, as COLLADA writes them.
struct InstancedMatrix
{
    double m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    InstancedMatrix operator*(const InstancedMatrix& o) const
    {
        InstancedMatrix r;
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j)
            {
                r.m[i][j] = 0;
                for (int k = 0; k < 4; ++k)
                    r.m[i][j] += m[i][k] * o.m[k][j];
            }
        return r;
    }
    ZgeTVector Apply(const ZgeTVector& p) const
    {
        ZgeTVector r(0, 0, 0, 0);
        for (int i = 0; i < 3; ++i)
            r[i] = m[i][0] * p[0] + m[i][1] * p[1] + m[i][2] * p[2] + m[i][3];
        return r;
    }
};

InstancedMatrix InstancedTranslate(double x, double y, double z)
{
    InstancedMatrix r;
    r.m[0][3] = x;
    r.m[1][3] = y;
    r.m[2][3] = z;
    return r;
}

InstancedMatrix InstancedScale(double x, double y, double z)
{
    InstancedMatrix r;
    r.m[0][0] = x;
    r.m[1][1] = y;
    r.m[2][2] = z;
    return r;
}

// Degrees about the axis 0 (X), 1 (Y) or 2 (Z), right-handed.
InstancedMatrix InstancedRotate(int axis, double degrees)
{
    const double a = degrees * M_PI / 180, c = std::cos(a), s = std::sin(a);
    const int i = (axis + 1) % 3, j = (axis + 2) % 3;
    InstancedMatrix r;
    r.m[i][i] = c;
    r.m[i][j] = -s;
    r.m[j][i] = s;
    r.m[j][j] = c;
    return r;
}

// The geometry's points: a square pyramid (kInstancedHead holds them too).
const ZgeTVector kInstancedPoints[5] = {
    {0, 0, 0, 0}, {1, 0, 0, 0}, {1, 0, 1, 0}, {0, 0, 1, 0}, {0.5, 1, 0.5, 0}};

// The instancing nodes in document order; a parent comes before its children.
struct InstancedNode
{
    const char* name;   // at most 7 characters: TSQ keeps no more
    const char* parent; // null at the top
    std::string transform;
    InstancedMatrix local; // the transform worked by hand
    const char* material;  // bound to "surf"
    bool offset = false;   // given the geometric offset below once read
};

// A geometric offset (move, turn about X, stretch along Z) that moves a node's mesh alone, as
// COLLADA cannot say it: set on the second instance of a material, so that a writer placing a
// mesh by its first node's offset misses it.
const ZgeTVector kInstancedOffset[3] = {{0, 0, 1, 1}, {90, 0, 0, 1}, {1, 1, 3, 1}};

InstancedMatrix InstancedOffsetMatrix()
{
    return InstancedTranslate(0, 0, 1) * InstancedRotate(0, 90) * InstancedScale(1, 1, 3);
}

const std::vector<InstancedNode>& InstancedNodes()
{
    static const std::vector<InstancedNode> nodes = {
        {"Lone", nullptr, "<translate>1 2 3</translate><rotate>0 0 1 90</rotate><scale>1 2 3</scale>",
         InstancedTranslate(1, 2, 3) * InstancedRotate(2, 90) * InstancedScale(1, 2, 3), "Paint"},
        {"Parent", nullptr, "<translate>-4 0 2</translate><rotate>0 1 0 30</rotate><scale>2 2 2</scale>",
         InstancedTranslate(-4, 0, 2) * InstancedRotate(1, 30) * InstancedScale(2, 2, 2), "Paint", true},
        {"Child", "Parent", "<translate>0 3 0</translate><rotate>1 0 0 -45</rotate>",
         InstancedTranslate(0, 3, 0) * InstancedRotate(0, -45), "Chrome"},
        // Sheared along X by Y: the reader puts the shear into the points of this leaf's mesh.
        {"Skew", nullptr, "<matrix>1 0.5 0 6 0 1 0 0 0 0 1 -2 0 0 0 1</matrix>",
         []
         {
             InstancedMatrix r = InstancedTranslate(6, 0, -2);
             r.m[0][1] = 0.5;
             return r;
         }(),
         "Chrome"},
    };
    return nodes;
}

std::string InstancedNodeXml(const InstancedNode& node)
{
    std::string xml =
        std::string("<node id=\"") + node.name + "\" name=\"" + node.name + "\">" + node.transform +
        "<instance_geometry url=\"#pyramid\"><bind_material><technique_common><instance_material "
        "symbol=\"surf\" target=\"#" +
        node.material + "\"/></technique_common></bind_material></instance_geometry>";
    for (const InstancedNode& child : InstancedNodes())
        if (child.parent && std::strcmp(child.parent, node.name) == 0) xml += InstancedNodeXml(child);
    return xml + "</node>";
}

// The document around the nodes: materials "Paint" and "Chrome", and the geometry "pyramid" of
// kInstancedPoints, one normal per face, every polygon of the symbol "surf".
constexpr char kInstancedHead[] = R"(<?xml version="1.0"?>
<COLLADA xmlns="http://www.collada.org/2005/11/COLLADASchema" version="1.4.1">
<asset><created>2026-01-01T00:00:00Z</created><modified>2026-01-01T00:00:00Z</modified><unit meter="0.01"/><up_axis>Y_UP</up_axis></asset>
<library_effects>
<effect id="PaintFx"><profile_COMMON><technique sid="t"><lambert><diffuse><color>0.8 0.1 0.1 1</color></diffuse></lambert></technique></profile_COMMON></effect>
<effect id="ChromeFx"><profile_COMMON><technique sid="t"><phong><diffuse><color>0.6 0.6 0.7 1</color></diffuse></phong></technique></profile_COMMON></effect>
</library_effects>
<library_materials>
<material id="Paint" name="Paint"><instance_effect url="#PaintFx"/></material>
<material id="Chrome" name="Chrome"><instance_effect url="#ChromeFx"/></material>
</library_materials>
<library_geometries><geometry id="pyramid" name="pyramid"><mesh>
<source id="pos"><float_array id="posa" count="15">0 0 0 1 0 0 1 0 1 0 0 1 0.5 1 0.5</float_array><technique_common><accessor source="#posa" count="5" stride="3"><param name="X" type="float"/><param name="Y" type="float"/><param name="Z" type="float"/></accessor></technique_common></source>
<source id="nrm"><float_array id="nrma" count="15">0 -1 0 0 0.4472136 -0.8944272 0.8944272 0.4472136 0 0 0.4472136 0.8944272 -0.8944272 0.4472136 0</float_array><technique_common><accessor source="#nrma" count="5" stride="3"><param name="X" type="float"/><param name="Y" type="float"/><param name="Z" type="float"/></accessor></technique_common></source>
<vertices id="verts"><input semantic="POSITION" source="#pos"/></vertices>
<polylist count="5" material="surf"><input semantic="VERTEX" source="#verts" offset="0"/><input semantic="NORMAL" source="#nrm" offset="1"/><vcount>4 3 3 3 3</vcount>
<p>0 0 1 0 2 0 3 0  0 1 4 1 1 1  1 2 4 2 2 2  2 3 4 3 3 3  3 4 4 4 0 4</p></polylist>
</mesh></geometry></library_geometries>
<library_visual_scenes><visual_scene id="vs">
)";
constexpr char kInstancedTail[] = R"(
</visual_scene></library_visual_scenes><scene><instance_visual_scene url="#vs"/></scene></COLLADA>
)";

std::string InstancedDocument()
{
    std::string nodes;
    for (const InstancedNode& node : InstancedNodes())
        if (!node.parent) nodes += InstancedNodeXml(node);
    return kInstancedHead + nodes + kInstancedTail;
}

// The node's world matrix at time 0, its geometric offset (which moves the mesh alone) included.
ZgeAffineMatrix InstancedWorld(ZVyxNode* node)
{
    return node->GetGlobalFromDefaultTake(0) * ZgeAffineMatrix(node->GetGeometricTranslation(0),
                                                               node->GetGeometricRotation(0),
                                                               node->GetGeometricScaling(0));
}

// What one instance shows: its mesh's points in the world, and the names of the materials its
// polygons show ("a,b" sorted, "" for none).
struct InstancedLook
{
    ZVyxMesh* mesh = nullptr;
    std::vector<ZgeTVector> world;
    std::vector<ZgeTVector> normals; // the mesh's own, as held
    std::vector<int> corners;        // the polygons' point numbers, each polygon closed by -1
    std::string materials;
    std::string colours; // their diffuse colours, likewise
};

InstancedLook InstancedLookOf(ZVyxNode* node)
{
    InstancedLook look;
    ZVyxMesh* mesh = node ? node->GetMesh() : nullptr;
    if (!mesh) return look;
    look.mesh = mesh;
    const ZgeAffineMatrix g = InstancedWorld(node);
    for (int i = 0; i < mesh->GetControlPointCount(); ++i)
        look.world.push_back(g.TransformPoint(mesh->GetControlPoints()[i]));
    if (ZVyxLayerElementNormal* normals =
            mesh->GetLayerCount() > 0 ? mesh->GetLayer(0)->GetNormals() : nullptr)
        for (int i = 0; i < normals->GetDirectArray().GetCount(); ++i)
            look.normals.push_back(normals->GetDirectArray()[i]);
    for (int p = 0; p < mesh->GetPolygonCount(); ++p)
    {
        for (int k = 0; k < mesh->GetPolygonSize(p); ++k)
            look.corners.push_back(mesh->GetPolygonVertex(p, k));
        look.corners.push_back(-1);
    }
    std::set<std::string> names, colours;
    if (ZVyxLayerElementMaterial* element =
            mesh->GetLayerCount() > 0 ? mesh->GetLayer(0)->GetMaterials() : nullptr)
        for (int p = 0; p < mesh->GetPolygonCount(); ++p)
        {
            const int at = element->GetMappingMode() == eALL_SAME ? 0 : p;
            const int index =
                element->GetReferenceMode() == eDIRECT ? at : element->GetIndexArray().GetAt(at);
            if (ZVyxMaterial* material = element->GetDirectArray().GetAt(index))
            {
                names.insert(material->GetNameWithoutPrefix().Buffer());
                const ZVyxColor c = material->GetDiffuseColor();
                char text[64];
                std::snprintf(text, sizeof text, "%.2f %.2f %.2f", c.mRed, c.mGreen, c.mBlue);
                colours.insert(text);
            }
        }
    for (const std::string& name : names)
        look.materials += (look.materials.empty() ? "" : ",") + name;
    for (const std::string& colour : colours)
        look.colours += (look.colours.empty() ? "" : ",") + colour;
    return look;
}

// Every mesh node below the root by name.
void InstancedLooks(ZVyxNode* node, std::map<std::string, InstancedLook>& out)
{
    if (node->GetMesh()) out[node->GetNameWithoutPrefix().Buffer()] = InstancedLookOf(node);
    for (int i = 0; i < node->GetChildCount(); ++i)
        InstancedLooks(node->GetChild(i), out);
}

bool InstancedNear(const ZgeTVector& a, const ZgeTVector& b, double tolerance)
{
    return std::fabs(a[0] - b[0]) <= tolerance && std::fabs(a[1] - b[1]) <= tolerance &&
           std::fabs(a[2] - b[2]) <= tolerance;
}

std::string InstancedText(const ZgeTVector& p)
{
    std::ostringstream text;
    text << "(" << p[0] << ", " << p[1] << ", " << p[2] << ")";
    return text.str();
}

// The points in their order, or, for a format that welds, splits or reorders them, as sets:
// every point read lies on one expected and every expected one is read.
void ExpectInstancedPoints(const std::vector<ZgeTVector>& read, const std::vector<ZgeTVector>& expected,
                           double tolerance, bool inOrder)
{
    if (inOrder)
    {
        ASSERT_EQ(read.size(), expected.size());
        for (size_t i = 0; i < read.size(); ++i)
            EXPECT_TRUE(InstancedNear(read[i], expected[i], tolerance))
                << "point " << i << " " << InstancedText(read[i]) << " where " << InstancedText(expected[i]);
        return;
    }
    const auto covers =
        [&](const std::vector<ZgeTVector>& from, const std::vector<ZgeTVector>& to, const char* what)
    {
        for (const ZgeTVector& p : from)
        {
            bool found = false;
            for (const ZgeTVector& q : to)
                found = found || InstancedNear(p, q, tolerance);
            EXPECT_TRUE(found) << what << " " << InstancedText(p);
        }
    };
    covers(read, expected, "a point read lies on none expected:");
    covers(expected, read, "a point expected is not read:");
}

// One exporter row that carries meshes, and what its files keep of an instance.
struct InstancedRow
{
    const char* id;       // the format descriptor's
    double tolerance;     // world units: the precision the file keeps
    bool inOrder;         // the points come back one per control point, in order
    bool materialNames;   // the polygons' materials come back by name (else only as distinct colours)
    bool offsets;         // a node's geometric offset comes back (kept, or baked into its points)
    const char* password; // for the enciphered row
    void (*readOptions)(ZStreamOptions*); // changes the reader's defaults; null keeps them
    const char* carries;
};

// The layers' nodes at the top, as the DXF tests read them, not below a node turning Z up.
void InstancedDxfAtTheTop(ZStreamOptions* options)
{
    if (options && options->Is(ZClassIdOf_ZStreamOptionsDxf))
        static_cast<ZStreamOptionsDxf*>(options)->SetCreateReferenceNode(false);
}

// clang-format off
const InstancedRow kInstancedRows[] = {
    //  id               tolerance inOrder names  offsets password  read options
    {"vyx-binary",     1e-9, true,  true,  true,  nullptr,  nullptr, "the hierarchy, transforms and geometric offsets; points as doubles"},
    {"vyx-ascii",      1e-9, true,  true,  true,  nullptr,  nullptr, "as binary, numbers printed in full"},
    {"vyx-enciphered", 1e-9, true,  true,  true,  "Inst#1", nullptr, "as binary, enciphered"},
    {"vyx5-binary",    1e-9, true,  true,  false, nullptr,  nullptr, "the hierarchy and transforms, read by the version-5 reader; no geometric offset (neither kept nor baked)"},
    {"vyx5-ascii",     1e-9, true,  true,  false, nullptr,  nullptr, "as VYX 5 binary, numbers printed in full"},
    {"dae",            1e-6, true,  true,  true,  nullptr,  nullptr, "nodes by name with their transforms, a geometric offset baked into the points; materials by name"},
    {"obj",            1e-6, false, true,  true,  nullptr,  nullptr, "no hierarchy: a group per node under <file>_root, points in world space to 6 decimals; materials by name"},
    {"dxf",            1e-6, false, false, true,  nullptr,  &InstancedDxfAtTheTop, "no hierarchy: a layer per node, triangles in world space to 6 decimals; materials as colours only"},
    {"tsq",            1e-5, false, true,  true,  nullptr,  nullptr, "the hierarchy; names of 7 characters, points as floats, split by smoothing; materials by name"},
};
// clang-format on

const ZVyxFormatDescriptor* InstancedWriter(const char* id, int& row)
{
    for (row = 0; row < GetFormatRowCount(EVyxFormatTable::eWriters); ++row)
        if (std::strcmp(GetFormatRow(EVyxFormatTable::eWriters, row)->mId, id) == 0)
            return GetFormatRow(EVyxFormatTable::eWriters, row);
    return nullptr;
}

// Empty on success, else the front end's status.
std::string InstancedExport(ZVyxSdkManager* manager, ZVyxScene* scene, const std::string& path,
                            const InstancedRow& row)
{
    int at = 0;
    if (!InstancedWriter(row.id, at)) return "no writer row";
    ZVyxExporter exporter(manager);
    if (row.password) exporter.SetPassword(row.password);
    if (!exporter.Initialize(path.c_str())) return "export: not initialised";
    exporter.SetFileFormat(at);
    if (!exporter.Export(scene))
        return std::string("export: ") + (exporter.GetStatusText() ? exporter.GetStatusText() : "?");
    return "";
}

std::string InstancedImport(ZVyxSdkManager* manager, ZVyxScene* scene, const std::string& path,
                            const char* password, void (*readOptions)(ZStreamOptions*) = nullptr)
{
    ZVyxImporter importer(manager);
    if (password) importer.SetPassword(password);
    if (!importer.Initialize(path.c_str())) return "import: not initialised";
    ZStreamOptions* options = readOptions ? importer.GetReadOptions() : nullptr;
    if (readOptions) readOptions(options);
    const bool read = importer.Import(scene, options);
    if (options) ZVyxIO::DestroyStreamOptions(options);
    if (!read) return std::string("import: ") + (importer.GetStatusText() ? importer.GetStatusText() : "?");
    return "";
}

class InstancedMeshRoundTrip : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RegisterStandardFormats();
        for (void (*registerFormat)() :
             {&RegisterColladaFormat, &RegisterObjFormat, &RegisterDxfFormat, &RegisterTsqFormat})
            registerFormat();
        mManager = ZVyxSdkManager::Create();
    }
    void TearDown() override
    {
        mManager->Destroy();
        RegisterStandardFormats();
    }
    vyxtest::TempHome mHome;
    ZVyxSdkManager* mManager = nullptr;
};

TEST_F(InstancedMeshRoundTrip, EveryMeshWriterKeepsEachInstanceInPlaceAndTheSceneAsItWas)
{
    const std::string source = mHome.Path() + "/instances.dae";
    vyxtest::Spill(source, InstancedDocument());
    if (vyxtest::HaveColladaSchema())
    {
        EXPECT_EQ(vyxtest::ColladaSchemaErrorsOfFile(source), "");
    }
    ZVyxScene* scene = mManager->CreateScene();
    ASSERT_EQ(InstancedImport(mManager, scene, source, nullptr), "");
    for (const InstancedNode& node : InstancedNodes())
        if (ZVyxNode* found = node.offset ? scene->GetRootNode()->FindChild(node.name, true) : nullptr)
        {
            found->SetGeometricTranslation(0, kInstancedOffset[0]);
            found->SetGeometricRotation(0, kInstancedOffset[1]);
            found->SetGeometricScaling(0, kInstancedOffset[2]);
        }

    // The scene read: each instance where the document places it, with the material it binds.
    std::map<std::string, InstancedLook> read;
    InstancedLooks(scene->GetRootNode(), read);
    ASSERT_EQ(read.size(), InstancedNodes().size());
    std::map<std::string, InstancedMatrix> worlds;
    for (const InstancedNode& node : InstancedNodes())
    {
        SCOPED_TRACE(node.name);
        worlds[node.name] = node.parent ? worlds[node.parent] * node.local : node.local;
        ASSERT_EQ(read.count(node.name), 1u);
        const InstancedLook& look = read[node.name];
        std::vector<ZgeTVector> expected;
        const InstancedMatrix placed =
            node.offset ? worlds[node.name] * InstancedOffsetMatrix() : worlds[node.name];
        for (const ZgeTVector& p : kInstancedPoints)
            expected.push_back(placed.Apply(p));
        ExpectInstancedPoints(look.world, expected, 1e-6, true);
        EXPECT_EQ(look.materials, node.material);
        EXPECT_FALSE(look.normals.empty());
        EXPECT_EQ(look.corners.size(), 21u); // 16 corners, 5 polygons
    }
    // Instances under one binding show one mesh; another binding, or a shear baked into the
    // points, makes a mesh of its own.
    EXPECT_EQ(read["Lone"].mesh, read["Parent"].mesh);
    EXPECT_EQ(read["Lone"].mesh->GetNodeCount(), 2);
    EXPECT_NE(read["Child"].mesh, read["Lone"].mesh);
    EXPECT_NE(read["Skew"].mesh, read["Child"].mesh);
    EXPECT_NE(read["Skew"].mesh, read["Lone"].mesh);

    int rows = 0;
    for (const InstancedRow& row : kInstancedRows)
    {
        SCOPED_TRACE(row.id);
        const std::string path = mHome.Path() + "/" + row.id + "." + ([&] {
                                     int at = 0;
                                     const ZVyxFormatDescriptor* format = InstancedWriter(row.id, at);
                                     return format ? format->mExtension : "none";
                                 }());
        ASSERT_EQ(InstancedExport(mManager, scene, path, row), "");
        // A manager of its own: the materials read back take no names from the written scene's.
        ZVyxSdkManager* backManager = ZVyxSdkManager::Create();
        ZVyxScene* back = backManager->CreateScene();
        EXPECT_EQ(InstancedImport(backManager, back, path, row.password, row.readOptions), "");
        std::map<std::string, InstancedLook> looks;
        for (const InstancedNode& node : InstancedNodes())
        {
            SCOPED_TRACE(node.name);
            ZVyxNode* found = back->GetRootNode()->FindChild(node.name, true);
            ASSERT_NE(found, nullptr) << row.carries;
            const InstancedLook& look = looks[node.name] = InstancedLookOf(found);
            ASSERT_NE(look.mesh, nullptr);
            if (row.offsets || !node.offset)
                ExpectInstancedPoints(look.world, read[node.name].world, row.tolerance, row.inOrder);
            if (row.materialNames)
            {
                EXPECT_EQ(look.materials, node.material) << row.carries;
            }
        }
        // Instances of one material show one colour, of two materials two, whatever names the
        // format keeps.
        for (const InstancedNode& a : InstancedNodes())
        {
            EXPECT_FALSE(looks[a.name].colours.empty()) << a.name;
            for (const InstancedNode& b : InstancedNodes())
                EXPECT_EQ(looks[a.name].colours == looks[b.name].colours,
                          std::strcmp(a.material, b.material) == 0)
                    << a.name << " " << looks[a.name].colours << ", " << b.name << " "
                    << looks[b.name].colours;
        }
        backManager->Destroy();
        ++rows;
    }
    EXPECT_EQ(rows, static_cast<int>(std::size(kInstancedRows)));

    // The scene written from is as it was read: a writer that changed a mesh in place would move
    // every instance of it.
    std::map<std::string, InstancedLook> after;
    InstancedLooks(scene->GetRootNode(), after);
    ASSERT_EQ(after.size(), read.size());
    for (const auto& [name, look] : read)
    {
        SCOPED_TRACE(name);
        const InstancedLook& now = after[name];
        EXPECT_EQ(now.mesh, look.mesh);
        ExpectInstancedPoints(now.world, look.world, 0, true);
        ASSERT_EQ(now.normals.size(), look.normals.size());
        for (size_t i = 0; i < look.normals.size(); ++i)
            EXPECT_TRUE(InstancedNear(now.normals[i], look.normals[i], 0)) << "normal " << i;
        EXPECT_EQ(now.corners, look.corners);
        EXPECT_EQ(now.materials, look.materials);
    }
}
} // namespace
