/*
 * Tests how polygon geometry leaves the host and comes back. Most tests build a scene from text
 * lines, load it into the host, export it and read the file back, then check the mesh on node G.
 * Export choices are settings reached through GetVyxOrvUserParams, so a test puts them in place
 * before it exports. Two tests go on to import: one takes the file just exported, the other builds
 * its file directly with the SDK so that it can hold an index out of range.
 */
#include "host/HostGeometry.h"
#include "plugin/export/VyxOrvExport.h"
#include "plugin/import/VyxOrvImport.h"
#include "sdk/formats/vyx/ZVyxExporter.h"
#include "sdk/scene/ZVyxLayer.h"
#include "sdk/scene/ZVyxMesh.h"
#include "tests/plugin/PluginSceneTest.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace
{
using namespace vyxplugins_200602;

// One node "G" holding the object lines.
std::string GeometryNode(const std::string& lines)
{
    // The closing brace is appended directly, so the lines passed in must end with a newline, as
    // the constants below do.
    return "orvscene 1\nnode \"G\" {\n" + lines + "}\n";
}

// A unit square as a single face. The last four numbers of the f line are its corners, 0 1 2 3.
const char kGeometryQuadLines[] = "trimesh 9 0\nv 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nf 0 1 0 1 2 3\n";
// A pentagon and a triangle on one plane.
const char kGeometryPolyLines[] = "polymesh 469250957 422535320 1\nv 0 0 0\nv 2 0 0\nv 3 1 0\nv 1 2 0\nv -1 1 0\n"
                                  "v 1 -2 0\nf 0 1 0 1 2 3 4\nf 0 1 0 5 1\n";
// The table below expects this box as twelve triangles or six quads.
const char kGeometryBoxLines[] = "primitive 16 0 2 2 2 1\n";
// Six control points in a 3 by 2 grid. That is two cells, and at two triangles each they account
// for the four triangles expected below.
const char kGeometryNurbsLines[] = "nurbs\ncvsurface \"s\" 3 2 0 0\ncv 0 0 0 1\ncv 1 0 0 1\ncv 2 0 0 1\n"
                                   "cv 0 1 0 1\ncv 1 1 0 1\ncv 2 1 0 1\n";
// One four-cornered patch over the unit square, expected as two triangles or one quad.
const char kGeometryPatchLines[] = "patch 1\npv 0 0 0\npv 1 0 0\npv 1 1 0\npv 0 1 0\npq 0 1 2 3\n";

// ExportedMesh serves the export checks and RunImport the way back. Both use File() for paths, so
// a test can import what it has just exported.
class Geometry : public vyxtest::PluginSceneTest
{
protected:
    // The scene exported with prompts suppressed and read back: node G's mesh, or null.
    ZVyxMesh* ExportedMesh(const std::string& scene)
    {
        // The scene must be in the host before the exporter runs, as DoExport is handed this host
        // to read from.
        orvhost::Interface* host = LoadHost(scene.c_str());
        VyxOrvExport exporter;
        EXPECT_EQ(exporter.DoExport(File().c_str(), nullptr, host, 1, 0), 1);
        // EXPECT is used here because the ASSERT macros return without a value and do not compile
        // in a function that returns a pointer.
        ZVyxNode* node = Find(ReadBack(File())->GetRootNode(), "G");
        EXPECT_NE(node, nullptr);
        // Null can mean that the node is missing or that it carries something other than a mesh.
        // Only the missing node is recorded as a failure, which lets a test expect "no mesh" for a
        // node that was exported.
        return node ? dynamic_cast<ZVyxMesh*>(node->GetNodeAttribute()) : nullptr;
    }
    // The corner count of each polygon, in file order. A null mesh gives an empty list, so it can
    // be compared directly with a row that expects nothing.
    static std::vector<int> Sizes(ZVyxMesh* mesh)
    {
        std::vector<int> out;
        for (int p = 0; mesh && p < mesh->GetPolygonCount(); ++p)
            out.push_back(mesh->GetPolygonSize(p));
        return out;
    }
    int RunImport(const std::string& path)
    {
        // The mode is a shared setting, so it is chosen before the importer runs.
        GetVyxOrvUserParams()->SetImportMode(kCreate);
        orvhost::ImpInterface ii(orvhost::GetCOREInterface());
        VyxOrvImport importer;
        return importer.DoImport(path.c_str(), &ii, orvhost::GetCOREInterface(), 1);
    }
};

// Each geometry class under each export form: a mesh of the listed polygon sizes, or none.
TEST_F(Geometry, ClassAndFormChooseTheMesh)
{
    // Braces list the elements, so two{3, 3} is two triangles. The rows for the box use
    // parentheses instead, where (12, 3) means twelve entries of 3.
    const std::vector<int> none;
    const std::vector<int> two{3, 3};
    const struct
    {
        const char* lines;
        // The class goes by the object: 0 box, 1 triangle mesh, 2 polygon mesh, 3 NURBS, 4 patch.
        // In the rows below form 0 gives triangles and form 1 allows quads, so the pentagon
        // becomes 3 + 3 + 3 or 4 + 3, followed by the separate triangle. Form 2 keeps the pentagon
        // whole, and form 3 gives a mesh for NURBS but not for the box or the polygon mesh.
        int geometryClass, form;
        std::vector<int> sizes;
    } rows[] = {
        {kGeometryBoxLines, 0, 0, std::vector<int>(12, 3)},
        {kGeometryBoxLines, 0, 1, std::vector<int>(6, 4)},
        {kGeometryBoxLines, 0, 2, none},
        {kGeometryBoxLines, 0, 3, none},
        {kGeometryQuadLines, 1, 0, two},
        {kGeometryQuadLines, 1, 1, {4}},
        {kGeometryQuadLines, 1, 2, none},
        {kGeometryPolyLines, 2, 0, {3, 3, 3, 3}},
        {kGeometryPolyLines, 2, 1, {4, 3, 3}},
        {kGeometryPolyLines, 2, 2, {5, 3}},
        {kGeometryPolyLines, 2, 3, none},
        {kGeometryNurbsLines, 3, 0, {3, 3, 3, 3}},
        {kGeometryNurbsLines, 3, 1, {3, 3, 3, 3}},
        {kGeometryNurbsLines, 3, 3, {3, 3, 3, 3}},
        {kGeometryPatchLines, 4, 0, two},
        {kGeometryPatchLines, 4, 1, {4}},
        {kGeometryPatchLines, 4, 2, none},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.form);
        SCOPED_TRACE(row.lines);
        // The forms are reset first so that a choice made by the previous row does not carry over
        // into this one.
        GetVyxOrvUserParams()->ResetGeometryExportForms();
        GetVyxOrvUserParams()->SetGeometryExportForm(row.geometryClass, row.form);
        ZVyxMesh* mesh = ExportedMesh(GeometryNode(row.lines));
        // The null check is needed beside the sizes, because a mesh without polygons would give
        // the same empty list as no mesh.
        EXPECT_EQ(mesh != nullptr, !row.sizes.empty());
        EXPECT_EQ(Sizes(mesh), row.sizes);
    }
}

// A class switched off gives no mesh; a primitive goes out whatever kExportMeshPrimitive says.
TEST_F(Geometry, ClassOptions)
{
    const struct
    {
        const char* lines;
        int option;
        // Whether a mesh is still expected once the option is off.
        bool mesh;
    } rows[] = {{kGeometryNurbsLines, kExportNurbs, false},
                {kGeometryPatchLines, kExportPatch, false},
                {kGeometryPolyLines, kExportMeshPoly, false},
                {kGeometryQuadLines, kExportMeshTriangle, false},
                {kGeometryBoxLines, kExportMeshPrimitive, true},
                {kGeometryBoxLines, kExportGeometries, false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.option);
        GetVyxOrvUserParams()->ResetGeometryExportForms();
        // The general switch goes on before the row's option goes off. In the last row they are
        // the same option, so the opposite order would turn it back on and undo the case.
        GetVyxOrvUserParams()->SetBool(kExportGeometries, true);
        GetVyxOrvUserParams()->SetBool(row.option, false);
        EXPECT_EQ(ExportedMesh(GeometryNode(row.lines)) != nullptr, row.mesh);
    }
}

// Normals per polygon: each box corner has three face normals, so 24 control points, and each
// quad corner takes the point whose normal is its face's.
TEST_F(Geometry, BoxCornersSplitByFaceNormal)
{
    GetVyxOrvUserParams()->SetBool(kExportGeomNormalPerPoly, true);
    // Class 0 with form 1 keeps the box in quads, which the loop over four corners below relies
    // on.
    GetVyxOrvUserParams()->SetGeometryExportForm(0, 1);
    ZVyxMesh* mesh = ExportedMesh(GeometryNode(kGeometryBoxLines));
    ASSERT_NE(mesh, nullptr);
    // Eight corners times three faces meeting at each.
    EXPECT_EQ(mesh->GetControlPointCount(), 24);
    // Fatal on a mismatch, because the loop below reads six polygons by index.
    ASSERT_EQ(mesh->GetPolygonCount(), 6);
    // Normals are read with the same index as the control points, one for each point.
    const ZgeTVector* normals = mesh->GetNormals();
    const ZgeTVector* points = mesh->GetControlPoints();
    std::map<int, int> uses;
    for (int p = 0; p < 6; ++p) {
        // The face normal from the corners' positions.
        const ZgeTVector& a = points[mesh->GetPolygonVertex(p, 0)];
        const ZgeTVector& b = points[mesh->GetPolygonVertex(p, 1)];
        const ZgeTVector& c = points[mesh->GetPolygonVertex(p, 2)];
        // Two consecutive edges, a to b and b to c. Their cross product gives the face direction
        // that follows the corner order: edges (1, 0, 0) and (0, 1, 0) give (0, 0, 1).
        const double u[3] = {b.mData[0] - a.mData[0], b.mData[1] - a.mData[1], b.mData[2] - a.mData[2]};
        const double v[3] = {c.mData[0] - b.mData[0], c.mData[1] - b.mData[1], c.mData[2] - b.mData[2]};
        const double n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
        // The cross product grows with the edge lengths, so it is divided by its length before
        // being compared with a unit normal.
        const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        for (int k = 0; k < 4; ++k) {
            const int point = mesh->GetPolygonVertex(p, k);
            // Six quads have 24 corners in total. If two corners shared a point, the map would end
            // up with fewer than 24 keys.
            ++uses[point];
            for (int i = 0; i < 3; ++i)
                EXPECT_NEAR(normals[point].mData[i], n[i] / length, 1e-6) << p << " " << k;
        }
    }
    EXPECT_EQ(uses.size(), 24u); // every point used by exactly one corner
}

// Colours: alpha through six decimals, equal colours one entry, first-occurrence order.
TEST_F(Geometry, VertexColoursShareEntries)
{
    // Channel -2 supplies the alpha and channel 0 the colour, each with its own corner indices.
    // Alpha runs 0 1 0 1 over entries 0.1234567 and 1, and colour runs 1 0 1 0 over red and green.
    // The corners therefore alternate between two combined values, although the two channels are
    // indexed differently.
    const std::string lines = std::string(kGeometryQuadLines) +
                              "mv -2\nmv -2 0.1234567 0.1234567 0.1234567\nmv -2 1 1 1\nmf -2 0 1 0 1\n"
                              "mv 0\nmv 0 1 0 0\nmv 0 0 1 0\nmf 0 1 0 1 0\n";
    GetVyxOrvUserParams()->SetGeometryExportForm(1, 1);
    ZVyxMesh* mesh = ExportedMesh(GeometryNode(lines));
    ASSERT_NE(mesh, nullptr);
    ZVyxLayerElementColor* colors = mesh->GetLayer(0)->GetVertexColors();
    ASSERT_NE(colors, nullptr);
    EXPECT_EQ(colors->GetMappingMode(), eBY_POLYGON_VERTEX);
    // The corners hold indices into a list of distinct colours, which is what makes sharing
    // entries possible.
    EXPECT_EQ(colors->GetReferenceMode(), eINDEX_TO_DIRECT);
    // Corners: (green, 0.123457), (red, 1), (green, 0.123457), (red, 1).
    ASSERT_EQ(colors->GetDirectArray().GetCount(), 2);
    // Green comes first although red is the first entry in the host's channel, because entries
    // follow the order in which corners use them.
    const ZgeRGBAVector& first = colors->GetDirectArray()[0];
    EXPECT_EQ(first[1], 1.0);
    // Compared exactly: 0.1234567 has already been rounded to six decimals in the file.
    EXPECT_EQ(first[3], 0.123457);
    EXPECT_EQ(colors->GetDirectArray()[1][0], 1.0);
    EXPECT_EQ(colors->GetDirectArray()[1][3], 1.0);
    std::vector<int> indices;
    for (int i = 0; i < colors->GetIndexArray().GetCount(); ++i)
        indices.push_back(colors->GetIndexArray()[i]);
    // One index per corner of the single quad.
    EXPECT_EQ(indices, (std::vector<int>{0, 1, 0, 1}));
}

// Export, then import into an empty host: positions, polygon sizes and the polygon flag come
// back; UVs by polygon vertex reach the file, but without a texture no UV channel is made.
TEST_F(Geometry, MeshRoundTripThroughTheHost)
{
    // Three UVs, then one mf line per face: the pentagon uses 0 1 2 2 1 and the triangle 0 1 2.
    const std::string lines = std::string(kGeometryPolyLines) +
                              "mv 1\nmv 1 0 0 0\nmv 1 1 0 0\nmv 1 1 1 0\nmf 1 0 1 2 2 1\nmf 1 0 1 2\n";
    // Form 2 keeps the pentagon as one polygon, so the sizes and corners can be compared unchanged
    // after the import.
    GetVyxOrvUserParams()->SetGeometryExportForm(2, 2);
    ZVyxMesh* mesh = ExportedMesh(GeometryNode(lines));
    ASSERT_NE(mesh, nullptr);
    // The arguments are polygon and corner. The pentagon's last corner uses UV 1, the triangle's
    // last uses UV 2.
    EXPECT_EQ(mesh->GetTextureUVIndex(0, 4), 1);
    EXPECT_EQ(mesh->GetTextureUVIndex(1, 2), 2);
    EXPECT_EQ(mesh->GetTextureUVCount(), 3);

    orvhost::Interface* host = orvhost::GetCOREInterface();
    // The exported scene is cleared first, so a node G found afterwards can only come from the
    // import.
    host->ResetScene();
    ASSERT_EQ(RunImport(File()), 1);
    orvhost::INode* node = host->FindNode("G");
    ASSERT_NE(node, nullptr) << orvhost::WriteOrvScene(host);
    // The polygon mesh comes back as a TriObject; its polygons flag, checked below, marks faces
    // that may have more than three corners.
    auto* tri = dynamic_cast<orvhost::TriObject*>(orvhost::GetBaseObject(node));
    ASSERT_NE(tri, nullptr);
    ASSERT_EQ(tri->mesh.VNum(), 6);
    EXPECT_FLOAT_EQ(tri->mesh.V(2)->p.x, 3.0f);
    EXPECT_FLOAT_EQ(tri->mesh.V(5)->p.y, -2.0f);
    ASSERT_EQ(tri->mesh.FNum(), 2);
    EXPECT_EQ(tri->mesh.F(0)->vtx, (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(tri->mesh.F(1)->vtx, (std::vector<int>{0, 5, 1}));
    EXPECT_TRUE(tri->mesh.polygons);
    EXPECT_EQ(tri->mesh.M(1), nullptr);
    ASSERT_EQ(tri->normals.size(), 6u);
    // Both faces lie in the XY plane and run counterclockwise seen from above, so point 0, which
    // they share, has a normal straight up.
    EXPECT_NEAR(tri->normals[0].z, 1.0f, 1e-6);
}

// Indices from the file that point outside their arrays: the polygon (or the colour) is left
// out and the node is listed under the geometry entry; the good polygon comes through.
TEST_F(Geometry, BadIndicesInAnImportedMeshAreSkipped)
{
    const struct
    {
        const char* name;
        // Written over the last corner of the second polygon. With three points, 2 is the last
        // valid index and 3 is one past the end.
        int badPoint;
        bool colorsByPoint; // two colours by control point for three points
        int faces;
        bool listed;
    } rows[] = {{"point at the end", 3, false, 1, true},
                {"last point", 2, false, 2, false},
                {"colours one short", 2, true, 2, true}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        {
            // The file is built with the SDK rather than exported from the host. The inner block
            // also ends the exporter's lifetime before the import opens the file.
            ZVyxScene* scene = mManager->CreateScene();
            ZVyxNode* node = mManager->CreateNode("Dent");
            scene->GetRootNode()->AddChild(node);
            ZVyxMesh* mesh = mManager->CreateMesh();
            mesh->InitControlPoints(3);
            // The points are (0, 0), (1, 1) and (2, 4), which do not lie on one line, so the
            // triangle has an area.
            for (int i = 0; i < 3; ++i)
                mesh->GetControlPoints()[i] = ZgeTVector(i, i * i, 0, 1);
            mesh->BeginPolygon();
            for (int c : {0, 1, 2})
                mesh->AddPolygon(c);
            mesh->EndPolygon();
            mesh->BeginPolygon();
            for (int c : {2, 1, 0})
                mesh->AddPolygon(c);
            mesh->EndPolygon();
            // The SDK refuses a bad corner; the file may still hold one.
            mesh->GetPolygonVertices()[5] = row.badPoint;
            auto* colors = new ZVyxLayerElementColor;
            mesh->GetLayer(0)->SetVertexColors(colors);
            colors->GetDirectArray().Add(ZgeRGBAVector(1, 0, 0, 1));
            colors->GetDirectArray().Add(ZgeRGBAVector(0, 1, 0, 1));
            if (row.colorsByPoint) {
                colors->SetMappingMode(eBY_VERTICE);
                colors->SetReferenceMode(eDIRECT);
            } else {
                colors->SetMappingMode(eBY_POLYGON_VERTEX);
                colors->SetReferenceMode(eINDEX_TO_DIRECT);
                // One index per corner, matched to the points of both polygons: point 1 is green
                // and points 0 and 2 are red wherever they are used.
                for (int c : {0, 1, 0, 0, 1, 0})
                    colors->GetIndexArray().Add(c);
            }
            node->SetNodeAttribute(mesh);
            ZVyxExporter exporter(mManager);
            ASSERT_TRUE(exporter.Initialize(File("dent.vyx").c_str()) && exporter.Export(scene));
        }
        orvhost::Interface* host = orvhost::GetCOREInterface();
        host->ResetScene();
        // The log is deleted for each row, so that a "Dent" found later was written by this
        // import. Removing a file that does not exist is not an error.
        std::filesystem::remove(mHome.Path() + "/state/vyx/orv70imp.log");
        ASSERT_EQ(RunImport(File("dent.vyx")), 1);
        auto* tri = dynamic_cast<orvhost::TriObject*>(orvhost::GetBaseObject(host->FindNode("Dent")));
        ASSERT_NE(tri, nullptr);
        EXPECT_EQ(tri->mesh.FNum(), row.faces);
        const std::string log = Log("orv70imp.log");
        EXPECT_EQ(log.find("Dent") != std::string::npos, row.listed) << log;
        ASSERT_NE(tri->mesh.M(0), nullptr);
        // The colour map keeps one face per mesh face, so a polygon left out of the mesh is
        // missing here too.
        EXPECT_EQ(tri->mesh.M(0)->FNum(), row.faces);
        EXPECT_FLOAT_EQ(tri->mesh.M(0)->v[1].y, 1.0f); // point 1's colour: green
        // Point 2 has no colour in the short list: it stays black.
        EXPECT_FLOAT_EQ(tri->mesh.M(0)->v[2].x, row.colorsByPoint ? 0.0f : 1.0f);
    }
}
} // namespace
