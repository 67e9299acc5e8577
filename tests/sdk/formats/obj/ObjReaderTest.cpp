// The OBJ reader: the public sample files, a table of hand-laid statements (indices, smoothing
// groups, continuation lines, materials, free-form surfaces), hostile input, library names that
// leave the folder, and write-then-read round trips proven on the scene read back.
#include "ObjTestSupport.h"
#include "sdk/formats/obj/ZVyxReaderObj.h"
#include "sdk/formats/obj/ZVyxWriterObj.h"
#include "sdk/scene/ZVyxNurb.h"

#include <cmath>
#include <sys/stat.h>
#include <unistd.h>

using namespace vyxtest;

namespace
{
// VYX_SAMPLES_DIR has to be a string literal set by the build. The samples are optional: each test
// that uses this path checks with access() first and skips the test, or just the row, when the
// file cannot be read.
const std::string kSamples = std::string(VYX_SAMPLES_DIR) + "/obj/";

// The reader lives only inside Read, so what it reported is copied into the fixture's fields,
// where a test can still look at it after the call.
class ObjReader : public ExchangeFixture
{
protected:
    // Adds the file's content to mScene without clearing it, so a test that reads more than once
    // has to call mScene->Clear() in between. With reference set, the nodes are read under one
    // extra top node.
    bool Read(const std::string& path, bool reference = false)
    {
        ZVyxReaderObj reader(mManager);
        ZStreamOptionsObj options;
        options.SetOptionValue(ZStreamOptionsObj::eCreateReferenceNode, reference ? 1 : 0);
        // The short circuit keeps Read from running on a file that did not open. Messages and
        // status are collected below in either case, so tests of refused input can compare them.
        bool ok = reader.FileOpen(path.c_str()) && reader.Read(mScene, &options);
        ZString text;
        reader.GetMessageText(text);
        mMessages = text.Buffer();
        mStatus = reader.GetStatusCode();
        mStatusText = reader.GetStatusText();
        return ok;
    }
    // Spills the text as t.obj and reads it without a reference node. A given mtl is spilled
    // beside it and named by an mtllib line put in front, which moves the caller's statements down
    // by one line. Tests that expect a line number therefore pass no mtl.
    bool ReadText(const std::string& obj, const std::string& mtl = "")
    {
        if (!mtl.empty()) Spill(PathOf("t.mtl"), mtl);
        Spill(PathOf("t.obj"), (mtl.empty() ? "" : "mtllib t.mtl\n") + obj);
        return Read(PathOf("t.obj"));
    }
    // The polygons as lists of control-point positions "x,y,z".
    static std::vector<std::string> Polygons(ZVyxMesh* mesh)
    {
        std::vector<std::string> out;
        for (int p = 0; p < mesh->GetPolygonCount(); ++p)
        {
            std::string s;
            for (int i = 0; i < mesh->GetPolygonSize(p); ++i)
            {
                const ZgeTVector& v = mesh->GetControlPoints()[mesh->GetPolygonVertex(p, i)];
                // Coordinates are cut to whole numbers, so these strings tell points apart only
                // when the test data uses integers; 0.5 would show as 0.
                s += (i ? " " : "") + std::to_string(int(v[0])) + "," + std::to_string(int(v[1])) + "," + std::to_string(int(v[2]));
            }
            out.push_back(s);
        }
        return out;
    }
    // Outcome of the last Read, overwritten by each call, whether it succeeded or failed.
    std::string mMessages;
    int mStatus = 0;
    std::string mStatusText;
};

// For values that pass through a decimal scale, such as Ns 40 becoming 0.4, where an exact
// comparison could miss by a rounding step.
bool Near(double a, double b)
{
    return std::fabs(a - b) < 1e-6;
}

TEST_F(ObjReader, EgnaroMesh)
{
    if (access((kSamples + "animal3D_egnaro/egnaro_mesh.obj").c_str(), R_OK) != 0) GTEST_SKIP();
    // Asks for the reference node, so the single top node is named after the file's stem plus
    // "_root" and the mesh hangs one level below it.
    ASSERT_TRUE(Read(kSamples + "animal3D_egnaro/egnaro_mesh.obj", true));
    ASSERT_EQ(TopCount(), 1);
    EXPECT_STREQ(Top(0)->GetNameWithoutPrefix().Buffer(), "egnaro_mesh_root");
    ASSERT_EQ(Top(0)->GetChildCount(), 1);
    ZVyxNode* node = Top(0)->GetChild(0);
    EXPECT_STREQ(node->GetNameWithoutPrefix().Buffer(), "egnaro_textured_hi_res_v0_polySurface1");
    ZVyxMesh* mesh = MeshOf(node);
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->GetPolygonCount(), 6792);
    // Three corners for each of the 6792 faces, 20376 in all, shows that every face is a triangle.
    // The 3934 control points below are far fewer, because corners share them.
    EXPECT_EQ(mesh->GetPolygonVertexCount(), 3 * 6792);
    EXPECT_EQ(mesh->GetControlPointCount(), 3934);
    EXPECT_EQ(mesh->GetTextureUVMappingMode(), eBY_POLYGON_VERTEX);
    ASSERT_EQ(mesh->GetMaterialCount(0), 1);
    ZVyxMaterial* material = mesh->GetMaterial(0, 0);
    EXPECT_STREQ(material->GetNameWithoutPrefix().Buffer(), "egnaro_textured_hi_res_v0_phong1SG");
    EXPECT_TRUE(Near(material->GetShininessFactor(), 0.18));
    ASSERT_EQ(mesh->GetTextureCount(0), 1);
    EXPECT_STREQ(mesh->GetTexture(0, 0)->GetFileName(), "egnaro_diffuse.png");
    EXPECT_EQ(node->GetShadingMode(), 5);
}

TEST_F(ObjReader, CubeGroupsAndMaterials)
{
    if (access((kSamples + "tinyobjloader/cube.obj").c_str(), R_OK) != 0) GTEST_SKIP();
    ASSERT_TRUE(Read(kSamples + "tinyobjloader/cube.obj"));
    // The reader returns groups in name order, and row i of colours belongs to names[i]. The
    // colours are only zeros and ones, so they can be compared exactly.
    const char* names[] = {"back__cube", "bottom_cube", "front_cube", "left_cube", "right_cube", "top_cube"};
    const double colours[][3] = {{1, 1, 1}, {1, 1, 1}, {1, 1, 1}, {0, 1, 0}, {1, 0, 0}, {1, 1, 1}};
    ASSERT_EQ(TopCount(), 6);
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_STREQ(Top(i)->GetNameWithoutPrefix().Buffer(), names[i]);
        ZVyxMesh* mesh = MeshOf(Top(i));
        ASSERT_NE(mesh, nullptr);
        EXPECT_EQ(mesh->GetPolygonCount(), 1);
        ASSERT_EQ(mesh->GetMaterialCount(0), 1) << names[i];
        const ZVyxColor c = mesh->GetMaterial(0, 0)->GetDiffuseColor();
        EXPECT_EQ(c.mRed, colours[i][0]);
        EXPECT_EQ(c.mGreen, colours[i][1]);
        EXPECT_EQ(c.mBlue, colours[i][2]);
    }
}

TEST_F(ObjReader, SmoothingGroupNormalsAreComputed)
{
    if (access((kSamples + "tinyobjloader/smoothing-group-two-squares.obj").c_str(), R_OK) != 0) GTEST_SKIP();
    ASSERT_TRUE(Read(kSamples + "tinyobjloader/smoothing-group-two-squares.obj"));
    ZVyxMesh* mesh = MeshOf(Top(0));
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(mesh->GetControlPointCount(), 5); // vertex 6 is used by no face
    const ZgeTVector* n = mesh->GetNormals();
    ASSERT_NE(n, nullptr);
    // The first square lies in z = 0 (normal +z); the two vertices it shares with the slanted
    // quad average both faces' normals.
    ZgeTVector slanted(2 * 3.255298, 0.0, 4.0, 1.0); // (0, -2, 0) x (2, -2, -3.255298)
    // The cross product is (6.510596, 0, 4), which scales to about (0.852, 0, 0.523) at unit
    // length.
    slanted.Normalize();
    for (int i = 0; i < 5; ++i)
    {
        const ZgeTVector& p = mesh->GetControlPoints()[i];
        ZgeTVector expected(0.0, 0.0, 1.0, 1.0);
        // The point's x tells which faces meet there: 2 is the shared edge, 4 belongs to the
        // slanted face alone, and anything else to the flat square alone. The normals have no y
        // part, so only x and z are compared.
        if (p[0] == 2.0)
        {
            // Both unit normals count equally, whatever the size of their faces: (0, 0, 1) plus
            // (0.852, 0, 0.523) gives (0.852, 0, 1.523), which normalizes to about (0.488, 0,
            // 0.873).
            expected = ZgeTVector(slanted[0], 0.0, 1.0 + slanted[2], 1.0);
            expected.Normalize();
        }
        else if (p[0] == 4.0)
            expected = slanted;
        EXPECT_NEAR(n[i][0], expected[0], 1e-5) << i;
        EXPECT_NEAR(n[i][2], expected[2], 1e-5) << i;
    }
}

TEST_F(ObjReader, WallholeKeepsEveryFace)
{
    if (access((kSamples + "trimesh/trimesh_wallhole.obj").c_str(), R_OK) != 0) GTEST_SKIP();
    ASSERT_TRUE(Read(kSamples + "trimesh/trimesh_wallhole.obj"));
    // A library that cannot be loaded costs a message, not the read: the geometry still arrives.
    EXPECT_NE(mMessages.find("Unable to load material library\n"), std::string::npos);
    ASSERT_EQ(TopCount(), 1);
    ZVyxMesh* mesh = MeshOf(Top(0));
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->GetPolygonCount(), 13);
    std::vector<int> sizes;
    for (int p = 0; p < mesh->GetPolygonCount(); ++p) sizes.push_back(mesh->GetPolygonSize(p));
    // Faces with many corners have to stay single polygons. Splitting them into triangles would
    // change both the count of 13 and these sizes.
    for (int size : {6, 8, 11}) EXPECT_NE(std::find(sizes.begin(), sizes.end(), size), sizes.end()) << size;
}

TEST_F(ObjReader, PinnedSampleCounts)
{
    // Points of -1 leave the control-point count unchecked for that row. In the cube-vertexcol
    // row, 24 points over 6 one-face nodes means that each node holds its own four points, even
    // where the cube's corners coincide.
    const struct
    {
        const char* file;
        int nodes, polygons, points;
    } rows[] = {{"trimesh/trimesh_rabbit.obj", 9, 678, -1},  {"tinyobjloader/cornell_box.obj", 1, 18, -1},
                {"tinyobjloader/cube-vertexcol.obj", 6, 6, 24}, {"tinyobjloader/pbr-mat-ext.obj", 1, 1, 4},
                {"tinyobjloader/texture-options-issue-85.obj", 1, 1, 3}};
    for (const auto& r : rows)
    {
        // Leaves out only this row, so the samples that are present are still checked.
        if (access((kSamples + r.file).c_str(), R_OK) != 0) continue;
        // Read adds to the scene, so without this the nodes of the previous row would be counted
        // again.
        mScene->Clear();
        ASSERT_TRUE(Read(kSamples + r.file)) << r.file;
        EXPECT_EQ(TopCount(), r.nodes) << r.file;
        int polygons = 0, points = 0;
        for (int i = 0; i < TopCount(); ++i)
            if (ZVyxMesh* m = MeshOf(Top(i)))
            {
                polygons += m->GetPolygonCount();
                points += m->GetControlPointCount();
            }
        EXPECT_EQ(polygons, r.polygons) << r.file;
        if (r.points >= 0)
        {
            EXPECT_EQ(points, r.points) << r.file;
        }
    }
}

TEST_F(ObjReader, StatementTable)
{
    // Vertices 1 to 4 in order, each at its own position, so a position in the expected lists
    // names exactly one index: -1 resolves to vertex 4, which is (1,1,0).
    const std::string quad = "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 1 1 0\n";
    // An empty list means that no face survives, yet the read itself has to succeed in every row.
    // Two losses differ: an index past the list costs only its corner, so "1 2 3 9" is still a
    // triangle, while 0 or a corner without a number costs the whole face.
    const struct
    {
        const char* what;
        std::string obj;
        std::vector<std::string> polygons;
    } rows[] = {
        {"-1 is the last vertex read", quad + "f 1 2 -1\n", {"0,0,0 1,0,0 1,1,0"}},
        {"0 drops the face", quad + "f 1 2 0\n", {}},
        {"out of range drops the corner", quad + "f 1 2 3 9\n", {"0,0,0 1,0,0 0,1,0"}},
        {"fewer than three corners left: no face", quad + "f 1 2 9\n", {}},
        {"huge numbers refer to nothing", quad + "f 1 2 99999999999999999999 -99999999999999999999\n", {}},
        {"a vertex later than the face is out of range", "v 0 0 0\nv 1 0 0\nf 1 2 3\nv 0 1 0\n", {}},
        {"smoothing groups 2, 1, 2", quad + "s 2\nf 1 2 3\ns 1\nf 2 4 3\ns 2\nf 1 2 4\n",
         {"1,0,0 1,1,0 0,1,0", "0,0,0 1,0,0 0,1,0", "0,0,0 1,0,0 1,1,0"}},
        {"continuation lines", quad + "f 1 \\\n 2 \\\r\n3\n", {"0,0,0 1,0,0 0,1,0"}},
        {"CR LF and tabs", "v\t0 0 0\r\nv 1 0 0\r\nv 0 1 0\r\nf\t1 2 3\r\n", {"0,0,0 1,0,0 0,1,0"}},
        {"a last statement without line end", quad + "f 1 2 3", {"0,0,0 1,0,0 0,1,0"}},
        {"corner forms", quad + "vt 0 0\nvn 0 0 1\nf 1/1 2/1 3/1\nf 1//1 2//1 3//1\nf 1/1/1 2/1/1 4/1/1\n",
         {"0,0,0 1,0,0 0,1,0", "0,0,0 1,0,0 0,1,0", "0,0,0 1,0,0 1,1,0"}},
        {"a trailing slash or a stray letter keeps the vertex", quad + "f 1/ +2/x 3//\t\n", {"0,0,0 1,0,0 0,1,0"}},
        {"no vertex number drops the face", quad + "f x 2 3\nf 1 /2 3\nf 1 2 -\n", {}},
    };
    for (const auto& r : rows)
    {
        mScene->Clear();
        ASSERT_TRUE(ReadText(r.obj)) << r.what;
        std::vector<std::string> polygons;
        // Polygons are gathered over all top nodes in scene order, so the order in a row matters.
        // With groups 2, 1, 2 the face of group 1 comes first, followed by both faces of group 2
        // in file order.
        for (int i = 0; i < TopCount(); ++i)
            for (const std::string& p : Polygons(MeshOf(Top(i)))) polygons.push_back(p);
        EXPECT_EQ(polygons, r.polygons) << r.what;
    }
}

// A rational B-spline patch laid by hand: degree 1 along u (2 points), 2 along v (3 points).
// The OBJ v direction becomes the surface's U direction, the i-th control point lands at
// (i div 2) + (i mod 2) * 3, weights kept; the surface is named while the file is read, so the
// faces of its group, built afterwards, take the next name.
TEST_F(ObjReader, RationalBSplineSurface)
{
    const std::string mtl = "newmtl skin\nKd 1 0 0\nmap_Kd skin.png\n";
    // The surf line has four range numbers and then six control points in three notations: plain,
    // with a texture part that is ignored (3/1), and relative, where -2 of six vertices is vertex
    // 5. The knot lists fit the grid: 2 points plus order 2 make 4 numbers along u, 3 points plus
    // order 3 make 6 along v. Backslashes break two of the statements across lines.
    ASSERT_TRUE(ReadText("v 1 0 0 0.5\nv 2 0 0\nv 3 0 0\nv 4 0 0\nv 5 0 0\nv 6 0 0 2\n"
                         "g patch\nusemtl skin\ncstype rat bspline\ndeg 1 2\n"
                         "surf 0 2 0 1 1 2 3/1 4 -2 \\\n 6\nparm u 0 0 2 2\nparm v 0 0 0 \\\n 1 1 1\nunknown 1\nend\n"
                         "f 1 2 3\n",
                         mtl));
    ASSERT_EQ(TopCount(), 2);
    EXPECT_STREQ(Top(0)->GetNameWithoutPrefix().Buffer(), "patch");
    EXPECT_STREQ(Top(1)->GetNameWithoutPrefix().Buffer(), "patch1");
    ASSERT_EQ(Top(0)->GetNodeAttribute()->GetAttributeType(), ZVyxNodeAttribute::eNURB);
    auto* nurb = static_cast<ZVyxNurb*>(Top(0)->GetNodeAttribute());
    // An order is the degree plus one, and the directions trade places: U takes degree 2 from the
    // file's v and V takes degree 1 from its u.
    EXPECT_EQ(nurb->GetUOrder(), 3);
    EXPECT_EQ(nurb->GetVOrder(), 2);
    // These counts are asserted because the loops and vector constructions below read fixed
    // numbers of points and knots, which a smaller surface would not hold.
    ASSERT_EQ(nurb->GetUCount(), 3);
    ASSERT_EQ(nurb->GetVCount(), 2);
    EXPECT_EQ(nurb->GetNurbUType(), ZVyxNurb::eOPEN);
    EXPECT_EQ(nurb->GetUStep(), 3);
    EXPECT_EQ(std::vector<double>(nurb->GetUKnotVector(), nurb->GetUKnotVector() + 6),
              (std::vector<double>{0, 0, 0, 1, 1, 1}));
    EXPECT_EQ(std::vector<double>(nurb->GetVKnotVector(), nurb->GetVKnotVector() + 4), (std::vector<double>{0, 0, 2, 2}));
    std::vector<double> xs, ws;
    for (int i = 0; i < 6; ++i)
    {
        xs.push_back(nurb->GetControlPoints()[i][0]);
        ws.push_back(nurb->GetControlPoints()[i][3]);
    }
    // Points 1 to 6 go to slots 0, 3, 1, 4, 2 and 5, so reading the slots in order gives 1, 3, 5,
    // 2, 4, 6. The weights move along: 0.5 of the first vertex stays at the front, 2 of the last
    // stays at the end, and vertices without a fourth number weigh 1.
    EXPECT_EQ(xs, (std::vector<double>{1, 3, 5, 2, 4, 6}));
    EXPECT_EQ(ws, (std::vector<double>{0.5, 1, 1, 1, 1, 2}));
    ASSERT_EQ(nurb->GetMaterialCount(0), 1);
    EXPECT_STREQ(nurb->GetMaterial(0, 0)->GetNameWithoutPrefix().Buffer(), "skin");
    ASSERT_EQ(nurb->GetTextureCount(0), 1);
    EXPECT_STREQ(nurb->GetTexture(0, 0)->GetFileName(), "skin.png");
    // The surface's U runs along the file's v, so the texture has to exchange its coordinates as
    // well to lie the same way on the patch.
    EXPECT_TRUE(nurb->GetTexture(0, 0)->GetSwapUV());
    EXPECT_EQ(mMessages.find("unknown"), std::string::npos); // statements inside a surface are not reported
}

// Free-form statements that make no surface, and those that stop the read. Control points must
// fill the grid the parameter lists span exactly: one short and one past are refused.
TEST_F(ObjReader, FreeFormTable)
{
    const std::string points = "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 1 1 0\n";
    // Closes a surface of degree 1 with two points each way: 2 points plus order 2 need four knots
    // per direction. The grid thus wants exactly four control points, and the rows with three or
    // five are refused.
    const std::string knots = "parm u 0 0 1 1\nparm v 0 0 1 1\nend\n";
    // Here ok is the result of the read and message says whether "Surface skipped" was reported.
    // Of these rows only surf before cstype stops the read; a refused surface is skipped and
    // reading goes on. Degree 2147483647 is the largest 32-bit int, so adding one to get the order
    // would overflow. In the row with the token x, the list ends there, so the 1 after it does not
    // count as a fifth point.
    const struct
    {
        const char* what;
        std::string obj;
        bool ok;
        int nurbs;
        bool message;
    } rows[] = {
        {"a rational bspline of 2 x 2", points + "cstype rat bspline\ndeg 1 1\nsurf 0 1 0 1 1 2 3 4\n" + knots, true, 1, false},
        {"rat stays for the file", points + "cstype rat bezier\ncstype bspline\ndeg 1 1\nsurf 0 1 0 1 1 2 3 4\n" + knots,
         true, 1, false},
        {"not rational: nothing, quietly", points + "cstype bspline\ndeg 1 1\nsurf 0 1 0 1 1 2 3 4\n" + knots, true, 0, false},
        {"a bezier: nothing", points + "cstype rat bezier\ndeg 1 1\nsurf 0 1 0 1 1 2 3 4\n" + knots, true, 0, false},
        {"surf before cstype fails", points + "surf 0 1 0 1 1 2 3 4\n" + knots, false, 0, false},
        {"one control point short", points + "cstype rat bspline\ndeg 1 1\nsurf 0 1 0 1 1 2 3\n" + knots, true, 0, true},
        {"one control point past", points + "cstype rat bspline\ndeg 1 1\nsurf 0 1 0 1 1 2 3 4 1\n" + knots, true, 0, true},
        {"a control point out of range", points + "cstype rat bspline\ndeg 1 1\nsurf 0 1 0 1 1 2 3 99\n" + knots, true, 0,
         true},
        {"a negative degree", points + "cstype rat bspline\ndeg -1 1\nsurf 0 1 0 1 1 2 3 4\n" + knots, true, 0, true},
        {"a huge degree", points + "cstype rat bspline\ndeg 2147483647 1\nsurf 0 1 0 1 1 2 3 4\n" + knots, true, 0, true},
        {"fewer than four range numbers", points + "cstype rat bspline\ndeg 1 1\nsurf 0 1 0\n" + knots, true, 0, true},
        {"a token without vertex ends the list", points + "cstype rat bspline\ndeg 1 1\nsurf 0 1 0 1 1 2 3 4 x 1\n" + knots,
         true, 1, false},
        {"no parameter lists", points + "cstype rat bspline\ndeg 1 1\nsurf 0 1 0 1 1 2 3 4\nend\n", true, 0, true},
        {"a curve is passed over to its end", points + "curv 0 1 1 2\nparm u 0 0 1 1\nend\nf 1 2 3\n", true, 0, false},
        {"a surface cut before its end", points + "cstype rat bspline\ndeg 1 1\nsurf 0 1 0 1 1 2 3 4\nparm u 0 0 1 1\n",
         true, 0, true},
    };
    for (const auto& r : rows)
    {
        mScene->Clear();
        EXPECT_EQ(ReadText(r.obj), r.ok) << r.what;
        int nurbs = 0;
        for (int i = 0; i < TopCount(); ++i)
            nurbs += Top(i)->GetNodeAttribute()->GetAttributeType() == ZVyxNodeAttribute::eNURB ? 1 : 0;
        EXPECT_EQ(nurbs, r.nurbs) << r.what;
        EXPECT_EQ(mMessages.find("Surface skipped") != std::string::npos, r.message) << r.what << "\n" << mMessages;
        // Curves and surface kinds that are passed over must not be listed as unsupported
        // statements either.
        EXPECT_EQ(mMessages.find("not supported"), std::string::npos) << r.what;
    }
}

TEST_F(ObjReader, VertexWeightsAndColours)
{
    // The count of numbers decides their meaning: four are a position and a weight, six a position
    // and a colour. Vertex 2 must therefore weigh 1 and not take 0.1, the first part of its
    // colour, as its weight.
    ASSERT_TRUE(ReadText("v 1 2 3 0.5\nv 1 0 0 0.1 0.2 0.3\nv 0 1 0\nf 1 2 3\n"));
    ZVyxMesh* mesh = MeshOf(Top(0));
    ASSERT_NE(mesh, nullptr);
    std::vector<double> ws;
    for (int i = 0; i < 3; ++i) ws.push_back(mesh->GetControlPoints()[i][3]);
    EXPECT_EQ(ws, (std::vector<double>{0.5, 1.0, 1.0}));
}

TEST_F(ObjReader, UVsAreKeptWithoutAnyTexture)
{
    ASSERT_TRUE(ReadText("v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0.25 0.5\nvt 1 0\nvt 0 1\nf 1/1 2/2 3/3\n"));
    ZVyxMesh* mesh = MeshOf(Top(0));
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(mesh->GetTextureUVCount(), 3);
    EXPECT_EQ(mesh->GetTextureUVMappingMode(), eBY_POLYGON_VERTEX);
    // The coordinates are stored per polygon corner, so they are reached through the corner's
    // index and not through the control point's number.
    const ZgeVector2 uv = mesh->GetTextureUV()[mesh->GetTextureUVIndex(0, 0)];
    EXPECT_EQ(uv[0], 0.25);
    EXPECT_EQ(uv[1], 0.5);

    // Every corner's coordinate, a face without any taking (0, 0), shared points included.
    mScene->Clear();
    // Face 1 has no coordinates, face 2 uses the same vertices with other coordinates, and face 3
    // repeats face 0. A coordinate stored by vertex would come out wrong in at least one of them.
    ASSERT_TRUE(ReadText("v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0.25 0.5\nvt 1 0\nvt 0 1\n"
                         "f 1/1 2/2 3/3\nf 1 3 2\nf 2/3 1/2 3/1\nf 1/1 2/2 3/3\n"));
    mesh = MeshOf(Top(0));
    ASSERT_TRUE(mesh && mesh->GetPolygonCount() == 4);
    const double kExpected[4][3][2] = {{{0.25, 0.5}, {1, 0}, {0, 1}},
                                       {{0, 0}, {0, 0}, {0, 0}},
                                       {{0, 1}, {1, 0}, {0.25, 0.5}},
                                       {{0.25, 0.5}, {1, 0}, {0, 1}}};
    for (int p = 0; p < 4; ++p)
        for (int k = 0; k < 3; ++k)
        {
            const ZgeVector2 at = mesh->GetTextureUV()[mesh->GetTextureUVIndex(p, k)];
            EXPECT_EQ(at[0], kExpected[p][k][0]) << p << " " << k;
            EXPECT_EQ(at[1], kExpected[p][k][1]) << p << " " << k;
        }
    // Differing coordinates on the faces in between do not split the point: the repeated face
    // still uses the same one.
    EXPECT_EQ(mesh->GetPolygonVertex(3, 1), mesh->GetPolygonVertex(0, 1));
}

TEST_F(ObjReader, MaterialsAcrossCaseAndIllumination)
{
    // The names wood and Wood differ only in case but carry different colours, so the colour shows
    // which entry was taken. Both wood and shiny have Ns 40, which leaves illum as the reason for
    // their different shininess.
    const std::string mtl = "newmtl wood\nKd 0.5 0.25 0.125\nNs 40\nillum 0\n\nnewmtl Wood\nKd 1 1 1\n"
                            "newmtl shiny\nNs 40\nillum 2\nd 0.75\n";
    ASSERT_TRUE(ReadText("v 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl wood\nf 1 2 3\nusemtl Wood\nf 1 3 2\n"
                         "usemtl shiny\nf 2 1 3\nusemtl nothing\nf 3 2 1\n",
                         mtl));
    ZVyxMesh* mesh = MeshOf(Top(0));
    ASSERT_NE(mesh, nullptr);
    // One for wood and Wood together, one for shiny, and one for the face whose material name is
    // not in the library.
    ASSERT_EQ(mesh->GetMaterialCount(0), 3);
    EXPECT_EQ(mesh->GetMaterialIndices()[0], mesh->GetMaterialIndices()[1]); // Wood after wood
    ZVyxMaterial* wood = mesh->GetMaterial(0, 0);
    // Blue 0.125 is that of the first entry; the later Wood would have given 1.
    EXPECT_EQ(wood->GetDiffuseColor().mBlue, 0.125);
    EXPECT_EQ(wood->GetShininessFactor(), 0.0); // illum 0
    ZVyxMaterial* shiny = mesh->GetMaterial(1, 0);
    // Ns is read on a scale of 100, so 40 becomes 0.4. With illum 0 above, the same number is
    // ignored.
    EXPECT_TRUE(Near(shiny->GetShininessFactor(), 0.4));
    EXPECT_EQ(shiny->GetOpacityFactor(), 0.75);
    EXPECT_NE(mMessages.find("Unable to read material \"nothing\" in .mtl file\n"), std::string::npos);
}

TEST_F(ObjReader, OpacityIsReadByItsMeaning)
{
    // "d" is the opacity, "Tr" the transparency; the project's own libraries of old wrote the
    // opacity as "Tr" under their header.
    const std::string ownHeader = "# \n# Rollcrest material file\n# Created with Veltrix VYX\n# \n";
    // Tr 0.25 normally gives 1 - 0.25 = 0.75, but under the project's own header it is kept as
    // 0.25. Where both statements appear, d decides, whichever comes first. A material with
    // neither is opaque.
    const struct
    {
        std::string mtl;
        double opacity;
    } kRows[] = {{"newmtl m\nd 0.25\n", 0.25},
                 {"newmtl m\nTr 0.25\n", 0.75},
                 {"newmtl m\nTr 0.9\nd 0.25\n", 0.25},
                 {"newmtl m\nd 0.25\nTr 0.9\n", 0.25},
                 {ownHeader + "\nnewmtl m\nKa 0 0 0\nTr 0.25\n", 0.25},
                 {ownHeader + "\nnewmtl m\nd 0.25\nTr 0.750000\n", 0.25},
                 {"newmtl m\nKd 1 1 1\n", 1.0},
                 // Fully transparent: "d 0" is an opacity like any other, and still wins over "Tr".
                 {"newmtl m\nd 0\n", 0.0},
                 {"newmtl m\nd 0\nTr 0.5\n", 0.0}};
    for (const auto& row : kRows)
    {
        mScene->Clear();
        ASSERT_TRUE(ReadText("v 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl m\nf 1 2 3\n", row.mtl)) << row.mtl;
        ZVyxMesh* mesh = MeshOf(Top(0));
        ASSERT_TRUE(mesh && mesh->GetMaterialCount(0) == 1) << row.mtl;
        EXPECT_DOUBLE_EQ(mesh->GetMaterial(0, 0)->GetOpacityFactor(), row.opacity) << row.mtl;
    }
}

TEST_F(ObjReader, AByteOrderMarkStartsNoStatement)
{
    const std::string bom = "\xEF\xBB\xBF";
    Spill(PathOf("b.mtl"), bom + "newmtl m\nd 0.5\n");
    // Either kind of statement may directly follow the mark. If the mark stuck to it, the first
    // text would lose a vertex and the second its library, which the point count and the search
    // for "Unable" below would show.
    for (const std::string& first : {std::string("v 0 0 0\nmtllib b.mtl\n"), std::string("mtllib b.mtl\nv 0 0 0\n")})
    {
        mScene->Clear();
        Spill(PathOf("b.obj"), bom + first + "v 1 0 0\nv 0 1 0\nusemtl m\nf 1 2 3\n");
        ASSERT_TRUE(Read(PathOf("b.obj"))) << first;
        ZVyxMesh* mesh = MeshOf(Top(0));
        ASSERT_NE(mesh, nullptr);
        EXPECT_EQ(mesh->GetControlPointCount(), 3) << first;
        EXPECT_EQ(mesh->GetPolygonCount(), 1);
        EXPECT_EQ(mMessages.find("Unable"), std::string::npos) << mMessages;
        ASSERT_EQ(mesh->GetMaterialCount(0), 1);
        EXPECT_EQ(mesh->GetMaterial(0, 0)->GetOpacityFactor(), 0.5);
    }
}

TEST_F(ObjReader, StatementLengthIsBounded)
{
    // The first two rows sit on either side of the limit: "# " plus limit - 2 characters is
    // exactly the limit, and one more is refused, even though it is only a comment. In the third
    // row the first line's six characters, backslash and line feed included, plus limit - 6 blanks
    // again come to the limit. The fourth shows that a statement cannot escape the bound by
    // continuing on another line.
    const int limit = ZVyxReaderObj::kMaxStatementLength;
    const struct
    {
        std::string text;
        bool ok;
    } rows[] = {
        {"# " + std::string(limit - 2, 'x') + "\n", true},
        {"# " + std::string(limit - 1, 'x') + "\n", false},
        {"f 1 \\\n" + std::string(limit - 6, ' ') + "\n", true},
        {"f 1 \\\n" + std::string(limit, '2') + "\n", false},
    };
    for (const auto& r : rows)
    {
        mScene->Clear();
        EXPECT_EQ(ReadText(r.text), r.ok) << r.text.size();
        if (!r.ok)
        {
            EXPECT_EQ(mStatus, ZVyxReader::eFileCorrupted);
        }
    }
    // A 100 MB line fails without reading it into memory whole.
    std::string big(100u << 20, '1');
    big.insert(0, "f 1 ");
    EXPECT_FALSE(ReadText(big));
}

TEST_F(ObjReader, MalformedNumbersFailTheRead)
{
    // The status says the line and the cause, not only "File is corrupted".
    const struct
    {
        const char* text;
        const char* status;
    } kRows[] = {{"v 1 2\n", "Line 1: a vertex needs three numbers"},
                 {"vn 1\n", "Line 1: a normal needs three numbers"},
                 {"vt\n", "Line 1: a texture coordinate needs a number"},
                 {"vp x\n", "Line 1: a parameter vertex needs a number"},
                 {"v 0 0 0\n# two\n\nv 1\n", "Line 4: a vertex needs three numbers"}};
    for (const auto& row : kRows)
    {
        mScene->Clear();
        EXPECT_FALSE(ReadText(row.text)) << row.text;
        EXPECT_EQ(mStatus, ZVyxReader::eFileCorrupted) << row.text;
        EXPECT_EQ(mStatusText, row.status) << row.text;
        // The same sentence has to be in the messages as well, ended by a line break.
        EXPECT_NE(mMessages.find(std::string(row.status) + "\n"), std::string::npos) << mMessages;
    }
}

TEST_F(ObjReader, LibrariesStayInTheFolder)
{
    ASSERT_EQ(mkdir(PathOf("in").c_str(), 0700), 0);
    ASSERT_EQ(mkdir(PathOf("in/sub").c_str(), 0700), 0);
    Spill(PathOf("in/a.mtl"), "newmtl a\n");
    Spill(PathOf("in/sub/b.mtl"), "newmtl b\n");
    Spill(PathOf("x.mtl"), "newmtl x\n");
    // Two links inside the folder that differ only in their target: this one leads out and must be
    // refused, the next leads to a neighbour and must be accepted. The name alone does not decide.
    ASSERT_EQ(symlink(PathOf("x.mtl").c_str(), PathOf("in/out.mtl").c_str()), 0);
    ASSERT_EQ(symlink("a.mtl", PathOf("in/same.mtl").c_str()), 0);
    const std::string obj = PathOf("in/m.obj");
    // A name with ".." is refused even when it leads back inside, as sub/../a.mtl does. Absolute
    // paths, a folder and a missing file are refused as well, each by an empty result.
    const struct
    {
        const char* name;
        bool ok;
    } rows[] = {{"a.mtl", true},       {"sub/b.mtl", true},       {"same.mtl", true},   {"../x.mtl", false},
                {"sub/../a.mtl", false}, {"out.mtl", false},      {"/dev/zero", false}, {"sub", false},
                {"missing.mtl", false},  {"/etc/passwd", false}};
    for (const auto& r : rows)
        EXPECT_EQ(ZVyxReaderObj::ResolveLibraryPath(obj.c_str(), r.name).IsEmpty(), !r.ok) << r.name;
    // Both names are refused, yet the read goes on and the material is reported as unknown.
    // /dev/zero has no end, so opening it as a library would show up as a read that does not
    // finish.
    Spill(obj, "mtllib /dev/zero ../x.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl x\nf 1 2 3\n");
    ASSERT_TRUE(Read(obj));
    EXPECT_NE(mMessages.find("Unable to load material library\n"), std::string::npos);
    EXPECT_NE(mMessages.find("Unable to read material \"x\""), std::string::npos);
}

TEST_F(ObjReader, UnknownStatementsAreReportedOnce)
{
    ASSERT_TRUE(ReadText("v 0 0 0\nl 1 1\nl 1 1\np 1\n"));
    // Compared whole, so the text also proves the order of first appearance and that no other
    // message was added.
    EXPECT_EQ(mMessages, "Object not supported : l\nObject not supported : p\n");
}

TEST_F(ObjReader, GroupsInNameOrderUnderTheReferenceNode)
{
    // The groups are laid out of order, so the expected order can only come from sorting. The
    // blank in the last name becomes an underscore.
    Spill(PathOf("Order.obj"), "v 0 0 0\nv 1 0 0\nv 0 1 0\ng b\nf 1 2 3\ng A\nf 1 2 3\ng two words\nf 1 2 3\n");
    ASSERT_TRUE(Read(PathOf("Order.obj"), true));
    ASSERT_EQ(TopCount(), 1);
    EXPECT_STREQ(Top(0)->GetNameWithoutPrefix().Buffer(), "Order_root");
    std::vector<std::string> names;
    for (int i = 0; i < Top(0)->GetChildCount(); ++i) names.push_back(Top(0)->GetChild(i)->GetNameWithoutPrefix().Buffer());
    EXPECT_EQ(names, (std::vector<std::string>{"A", "b", "two_words"}));
}

TEST_F(ObjReader, NamesThatAreNotUtf8AreReadAsWindows1252)
{
    // OBJ names no encoding: UTF-8 names are kept, others (a file's name among them) are read
    // as Windows-1252.
    Spill(PathOf("t.mtl"), "newmtl R\xF6t\nKd 1 0 0\n");
    // The file name, group, material and unknown statement all carry bytes that are not UTF-8,
    // while the second group is valid UTF-8 and must stay as it is. When editing these literals,
    // note that a hex escape takes in any hex digits that follow it, so a letter from a to f
    // directly after one changes the byte.
    Spill(PathOf("Caf\xE9.obj"), "mtllib t.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\ng Caf\xE9 \x80\nusemtl R\xF6t\nf 1 2 3\n"
                                "g Caf\xC3\xA9\nf 1 3 2\n\x9Fx 1\n");
    ASSERT_TRUE(Read(PathOf("Caf\xE9.obj"), true));
    ASSERT_EQ(TopCount(), 1);
    EXPECT_STREQ(Top(0)->GetNameWithoutPrefix().Buffer(), "Caf\xC3\xA9_root");
    std::vector<std::string> names;
    for (int i = 0; i < Top(0)->GetChildCount(); ++i) names.push_back(Top(0)->GetChild(i)->GetNameWithoutPrefix().Buffer());
    EXPECT_EQ(names, (std::vector<std::string>{"Caf\xC3\xA9", "Caf\xC3\xA9_\xE2\x82\xAC"}));
    // The longer name sorts second, and its group is the one that uses the material.
    ZVyxMesh* mesh = MeshOf(Top(0)->GetChild(1));
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(mesh->GetMaterialCount(0), 1);
    EXPECT_STREQ(mesh->GetMaterial(0, 0)->GetNameWithoutPrefix().Buffer(), "R\xC3\xB6t");
    // The message text is converted too. Being the only message, it also shows that the material's
    // name in the OBJ file matched the one in the library.
    EXPECT_EQ(mMessages, "Object not supported : \xC5\xB8x\n");
}

TEST_F(ObjReader, WriteThenRead)
{
    // A translated cube without normals, a second with normals, materials with and without
    // textures; everything is read back from the files.
    ZVyxMesh* first = AddCube("first", false);
    mScene->GetRootNode()->GetChild(0)->SetDefaultLclTranslation(ZgeTVector(10, 20, 30, 1));
    first->InitMaterialIndices(eALL_SAME);
    ZVyxMaterial* wood = Material("Wood", 0.5, 0.25, 0.125);
    wood->SetShininessFactor(0.3);
    wood->SetOpacityFactor(0.5);
    first->AddMaterial(wood, 0);
    first->InitTextureIndices(eALL_SAME);
    Spill(PathOf("grain.png"), "A");
    ZVyxTexture* grain = mManager->CreateTexture("grain");
    grain->SetFileName(PathOf("grain.png").c_str());
    first->AddTexture(grain, 0);
    first->InitTextureUVIndices(eBY_VERTICE);
    first->InitTextureUV(8);
    // Eighths are exact in binary and differ from point to point, so after the round trip u can be
    // compared exactly and tells which point a corner came from.
    for (int i = 0; i < 8; ++i) first->GetTextureUV()[i] = ZgeVector2(i * 0.125, 1 - i * 0.125);
    ZVyxMesh* second = AddCube("second", true);
    second->InitMaterialIndices(eALL_SAME);
    second->AddMaterial(wood, 0);
    second->InitTextureIndices(eALL_SAME);
    ZVyxTexture* knots = mManager->CreateTexture("knots");
    // Unlike grain.png, this file is never created, so writing has to succeed with a texture whose
    // image is missing.
    knots->SetFileName(PathOf("knots.png").c_str());
    second->AddTexture(knots, 0);
    ZVyxMesh* third = AddCube("third", false);
    third->InitMaterialIndices(eALL_SAME);
    third->AddMaterial(Material("dark red paint", 0.5, 0, 0), 0);
    AddCube("fourth", false);

    ASSERT_EQ(mkdir(PathOf("out").c_str(), 0700), 0);
    {
        ZVyxWriterObj writer(mManager);
        ZStreamOptionsObj options;
        ASSERT_TRUE(writer.FileCreate(PathOf("out/rt.obj").c_str()));
        ASSERT_TRUE(writer.Write(mScene, &options));
        ASSERT_TRUE(writer.FileClose());
    }
    const std::string obj = Slurp(PathOf("out/rt.obj"));
    // The first cube gives faces 0 to 5, so this is the second cube's first face. Its vertices
    // follow the first cube's eight and start at 9, while its normals start at 1 because the first
    // cube has none. The gap between the slashes means no texture coordinate. The last character
    // is only the beginning of the next vertex number.
    EXPECT_EQ(LinesStarting(obj, "f ")[6].substr(0, 8), "f 9//1 1");

    ZVyxScene* written = mScene;
    // The file is read into a fresh scene so that only its own nodes are counted. The written
    // scene is kept, because first is still compared with what was read.
    mScene = mManager->CreateScene();
    ASSERT_TRUE(Read(PathOf("out/rt.obj")));
    ASSERT_EQ(TopCount(), 4);
    const char* names[] = {"first", "fourth", "second", "third"};
    for (int i = 0; i < 4; ++i) EXPECT_STREQ(Top(i)->GetNameWithoutPrefix().Buffer(), names[i]);
    // Global positions: the first cube was moved by (10, 20, 30).
    ZVyxMesh* a = MeshOf(Top(0));
    ASSERT_NE(a, nullptr);
    double minX = 1e9, maxZ = -1e9;
    for (int i = 0; i < a->GetControlPointCount(); ++i)
    {
        minX = std::min(minX, a->GetControlPoints()[i][0]);
        maxZ = std::max(maxZ, a->GetControlPoints()[i][2]);
    }
    // The cube spans 0 to 1 on each axis, so after the move x starts at 10 and z ends at 30 + 1 =
    // 31.
    EXPECT_EQ(minX, 10.0);
    EXPECT_EQ(maxZ, 31.0);
    // UVs by polygon vertex, each corner the UV of its point.
    ASSERT_EQ(a->GetTextureUVMappingMode(), eBY_POLYGON_VERTEX);
    for (int p = 0; p < a->GetPolygonCount(); ++p)
        for (int k = 0; k < a->GetPolygonSize(p); ++k)
        {
            const ZgeTVector& v = a->GetControlPoints()[a->GetPolygonVertex(p, k)];
            // This relies on the polygons and their corners keeping their order through both
            // files; only the numbering of the points may change.
            const int original = first->GetPolygonVertex(p, k);
            const ZgeTVector& o = first->GetControlPoints()[original];
            EXPECT_EQ(v[0] - 10, o[0]);
            EXPECT_EQ(v[2] - 30, o[2]);
            const ZgeVector2 uv = a->GetTextureUV()[a->GetTextureUVIndex(p, k)];
            EXPECT_EQ(uv[0], original * 0.125);
        }
    ZVyxMaterial* m = a->GetMaterial(0, 0);
    EXPECT_STREQ(m->GetNameWithoutPrefix().Buffer(), "Wood");
    EXPECT_EQ(m->GetDiffuseColor().mGreen, 0.25);
    EXPECT_TRUE(Near(m->GetShininessFactor(), 0.3));
    EXPECT_EQ(m->GetOpacityFactor(), 0.5);
    ASSERT_EQ(a->GetTextureCount(0), 1);
    EXPECT_STREQ(a->GetTexture(0, 0)->GetFileName(), "grain.png");
    // The second mesh: 8 points from vertex 9 on, its normals as written.
    ZVyxMesh* b = MeshOf(Top(2));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->GetControlPointCount(), 8);
    // In an MTL file the texture is part of the material, so the same wood with another texture
    // needs an entry of its own, under a name that is still free.
    EXPECT_STREQ(b->GetMaterial(0, 0)->GetNameWithoutPrefix().Buffer(), "Wood1");
    for (int i = 0; i < 8; ++i)
    {
        const ZgeTVector& p = b->GetControlPoints()[i];
        // The expected normal points from the cube's centre (0.5, 0.5, 0.5) through the corner:
        // (1, 1, 1) gives about 0.577 on each axis. The tolerance allows for the decimals of the
        // text file.
        ZgeTVector expected(p[0] - 0.5, p[1] - 0.5, p[2] - 0.5, 1.0);
        expected.Normalize();
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(b->GetNormals()[i][c], expected[c], 1e-6);
    }
    EXPECT_STREQ(MeshOf(Top(3))->GetMaterial(0, 0)->GetNameWithoutPrefix().Buffer(), "dark_red_paint");
    // The fourth cube had no material at all and comes back with one named "default"; it is at
    // index 1 because the nodes are sorted by name.
    EXPECT_STREQ(MeshOf(Top(1))->GetMaterial(0, 0)->GetNameWithoutPrefix().Buffer(), "default");
    EXPECT_NE(written, mScene);
}
} // namespace
