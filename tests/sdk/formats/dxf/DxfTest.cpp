// The DXF writer and reader: colour indexes both ways, the group layout of a written mesh,
// write-then-read round trips, the public samples, a hand-laid polyface file and hostile input.
#include "DxfPlacedBlocks.h"
#include "ObjTestSupport.h"
#include "sdk/formats/dxf/ZVyxReaderDxf.h"
#include "sdk/formats/dxf/ZVyxWriterDxf.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <unistd.h>

using namespace vyxtest;

namespace
{
// The trailing slash lets the sample tests append a bare file name. VYX_SAMPLES_DIR must come from
// the build as a string literal.
const std::string kSamples = std::string(VYX_SAMPLES_DIR) + "/dxf/";

// Gives the tests one-call writing and reading of mScene. The readers and writers live no longer
// than one call, so what a test wants to know of a read afterwards is copied into the members
// below. They describe the latest Read and are overwritten by the next.
class Dxf : public ExchangeFixture
{
protected:
    // Writes mScene to the named file in the test's directory and returns the file's bytes, or an
    // empty string when creating, writing or closing fails. A failure therefore shows up in the
    // callers as text not found, or as an empty result where they ask for that.
    std::string WriteScene(const std::string& name, bool triangulate = true)
    {
        ZVyxWriterDxf writer(mManager);
        ZStreamOptionsDxf options;
        options.SetForceTriangulation(triangulate);
        bool ok = writer.FileCreate(PathOf(name).c_str()) && writer.Write(mScene, &options);
        // FileClose stands before the && so that it runs even when the write failed. It also has
        // to come before Slurp, so that what is read back is the finished file, and a failed close
        // counts as a failed write.
        ok = writer.FileClose() && ok;
        return ok ? Slurp(PathOf(name)) : std::string();
    }
    // Reads a file into mScene with a reader of its own, so nothing carries over from one call to
    // the next. The scene is not cleared here: a test that reads repeatedly and counts nodes has
    // to clear or replace it first.
    bool Read(const std::string& path, int derivation, bool weld = true, bool reference = false)
    {
        ZVyxReaderDxf reader(mManager);
        ZStreamOptionsDxf options;
        options.SetObjectDerivation(derivation);
        options.SetWeldVertices(weld);
        options.SetCreateReferenceNode(reference);
        // The options must be set by now, as Read takes them with the scene. When the file does
        // not open, Read is skipped and the status copied below is that of the opening.
        const bool ok = reader.FileOpen(path.c_str()) && reader.Read(mScene, &options);
        // Messages and status are taken after failures too, since the refusal tests examine them.
        // They are copied because the reader ends with this function.
        ZString text;
        reader.GetMessageText(text);
        mMessages = text.Buffer();
        mStatus = reader.GetStatusCode();
        mStatusText = reader.GetStatusText();
        return ok;
    }
    // Lays the text down as t.dxf and reads it back through Read. The same name is used each time,
    // so a later call replaces the file of an earlier one.
    bool ReadText(const std::string& text, int derivation = 0, bool weld = true, bool reference = false)
    {
        Spill(PathOf("t.dxf"), text);
        return Read(PathOf("t.dxf"), derivation, weld, reference);
    }
    std::string mMessages;
    int mStatus = 0;
    std::string mStatusText;
};

// Groups as "code value" pairs, for building hand-laid files.
std::string Groups(std::initializer_list<std::pair<int, std::string>> groups)
{
    // Code and value go on lines of their own, as in {0, "EOF"} giving "0\nEOF\n". Codes are not
    // padded to three columns as the writer's are, so searches in hand-laid text use "70\n" where
    // searches in written text use " 70\n".
    std::string out;
    for (const auto& g : groups) out += std::to_string(g.first) + "\n" + g.second + "\n";
    return out;
}

// Builds one 3DFACE from four corners in the file's axes. A triangle is given by repeating its
// third corner as the fourth. Coordinates pass through std::to_string and so keep six decimals;
// finer values need their own formatting, as in the welding test.
std::string Face3(const char* layer, int colour, const double (&p)[4][3])
{
    std::string out = Groups({{0, "3DFACE"}, {8, layer}});
    // Colour 0 leaves group 62 out altogether instead of writing a zero.
    if (colour) out += Groups({{62, std::to_string(colour)}});
    // The tens digit of the code is the axis and the units digit the corner: for corner k = 2 and
    // axis a = 1 (y), 10 * (1 + 1) + 2 = 22.
    for (int k = 0; k < 4; ++k)
        for (int a = 0; a < 3; ++a) out += Groups({{10 * (a + 1) + k, std::to_string(p[k][a])}});
    return out;
}

TEST(DxfColours, ColorToIndexExamples)
{
    const struct
    {
        double r, g, b;
        int index;
    } rows[] = {{1, 0, 0, 1},   {0.502, 0.502, 0.502, 8}, {0.5, 0.5, 0.5, 251}, {1, 0.5, 0.1, 30}, {1, 0.5, 0.5, 11},
                {0.8, 0.8, 0.2, 53}, {0, 0, 0.3, 176}, {0, 0, 0, 250}, {1, 1, 1, 7}, {0.753, 0.753, 0.753, 9}};
    for (const auto& r : rows) EXPECT_EQ(ZVyxWriterDxf::ColorToIndex(ZVyxColor(r.r, r.g, r.b)), r.index) << r.r << " " << r.g << " " << r.b;
}

// Pins the colour of single indexes and two rules for the caller's variable: alpha is left alone,
// and an index outside 1 to 255 changes nothing.
TEST(DxfColours, IndexToColorExamples)
{
    const struct
    {
        int index;
        double r, g, b;
    } rows[] = {{10, 1, 0, 0}, {11, 1, 0.5, 0.5}, {18, 0.15, 0, 0}, {250, 0.33, 0.33, 0.33}, {5, 0, 0, 1}, {9, 0.753, 0.753, 0.753}};
    for (const auto& r : rows)
    {
        // The odd starting values show what the call writes: red, green and blue must be replaced,
        // while the alpha of 0.5 must still be there afterwards.
        ZVyxColor c(0.25, 0.25, 0.25, 0.5);
        ZVyxReaderDxf::IndexToColor(r.index, c);
        EXPECT_NEAR(c.mRed, r.r, 1e-12) << r.index;
        EXPECT_NEAR(c.mGreen, r.g, 1e-12) << r.index;
        EXPECT_NEAR(c.mBlue, r.b, 1e-12) << r.index;
        EXPECT_EQ(c.mAlpha, 0.5);
    }
    // Both neighbours of the valid range and a negative number. A caller can therefore preset a
    // fallback colour and rely on it when the index is unusable.
    for (int outside : {0, 256, -1})
    {
        ZVyxColor c(0.25, 0.5, 0.75);
        ZVyxReaderDxf::IndexToColor(outside, c);
        EXPECT_EQ(c, ZVyxColor(0.25, 0.5, 0.75)) << outside;
    }
}

TEST(DxfColours, IndexesThereAndBack)
{
    // ColorToIndex(IndexToColor(i)) for 1 to 255, pinned: every index comes back but the pure
    // hues of the bands and the brightest grey, which are the basic colours' values.
    std::string pinned;
    // Differences are gathered in one string, so a change in either function shows the whole set
    // of moved indexes in a single failure. Index 10, for one, is pure red (1, 0, 0), which
    // ColorToIndex answers with 1.
    for (int i = 1; i <= 255; ++i)
    {
        ZVyxColor c;
        ZVyxReaderDxf::IndexToColor(i, c);
        const int back = ZVyxWriterDxf::ColorToIndex(c);
        if (back != i) pinned += std::to_string(i) + ">" + std::to_string(back) + " ";
    }
    EXPECT_EQ(pinned, "10>1 50>2 90>3 130>4 170>5 210>6 255>7 ");
}

// Pins the text of a written polyface: point records in the file's axes, then a face record with
// its corners counted from 1. It then reads the file back to show that the reader undoes both the
// axis change and the corner order.
TEST_F(Dxf, TriangleLayoutAndPointMapping)
{
    ZVyxMesh* mesh = mManager->CreateMesh();
    mesh->InitControlPoints(3);
    mesh->GetControlPoints()[0] = ZgeTVector(1, 2, 3, 1);
    mesh->GetControlPoints()[1] = ZgeTVector(4, 5, 6, 1);
    mesh->GetControlPoints()[2] = ZgeTVector(7, 8, 10, 1);
    mesh->BeginPolygon();
    for (int c : {0, 1, 2}) mesh->AddPolygon(c);
    mesh->EndPolygon();
    ZVyxNode* node = mManager->CreateNode("Cube");
    node->SetNodeAttribute(mesh);
    mScene->GetRootNode()->AddChild(node);
    const std::string dxf = WriteScene("tri.dxf");
    // The vertex (1, 2, 3) is written Z up: 10 1, 20 -3, 30 2.
    EXPECT_NE(dxf.find(" 10\n1.000000\n 20\n-3.000000\n 30\n2.000000\n 70\n   192\n"), std::string::npos);
    // The face record carries a zero location and flags 128. Its corners are numbered from 1 and
    // run backwards, so points 0, 1, 2 of the mesh appear as 3, 2, 1.
    EXPECT_NE(dxf.find("  8\nCube\n 10\n0.0\n 20\n0.0\n 30\n0.0\n 70\n   128\n 71\n   3\n 72\n   2\n 73\n   1\n"),
              std::string::npos);
    EXPECT_NE(dxf.find("  0\nLAYER\n  2\nCube\n 70\n   0\n 62\n   0\n"), std::string::npos);
    EXPECT_EQ(dxf.find(" 62\n   0\n  6"), dxf.find(" 62\n")); // no 62 but the layer's
    EXPECT_EQ(dxf.substr(dxf.size() - 8), "  0\nEOF\n");

    // A fresh scene, so that Top(0) is the node read from the file and not the one built above.
    mScene = mManager->CreateScene();
    ASSERT_TRUE(Read(PathOf("tri.dxf"), 0));
    ZVyxMesh* back = MeshOf(Top(0));
    ASSERT_NE(back, nullptr);
    // The layer "Cube" names the node Cube again.
    EXPECT_STREQ(Top(0)->GetName(), "Model::Cube");
    ASSERT_EQ(back->GetControlPointCount(), 3);
    const ZgeTVector& p = back->GetControlPoints()[0];
    // Exact comparison is sound here because whole numbers lose nothing in the file's six
    // decimals. The file's (1, -3, 2) becomes (1, 2, 3) again by taking y from the third value and
    // z from the negated second.
    EXPECT_EQ(p[0], 1.0);
    EXPECT_EQ(p[1], 2.0);
    EXPECT_EQ(p[2], 3.0);
    ASSERT_EQ(back->GetPolygonCount(), 1);
    // 71 3, 72 2, 73 1 read back reversed: the original winding.
    for (int k = 0; k < 3; ++k) EXPECT_EQ(back->GetPolygonVertex(0, k), k);
}

// The file has no hierarchy: each point is written where the scene places it, through the
// parents, the pivot and the geometry's own offset, Z up; read back, it lies there again.
TEST_F(Dxf, MeshesAreWrittenInWorldSpace)
{
    AddPlacedTriangle();
    const std::string dxf = WriteScene("placed.dxf");
    // Where the three corners lie in the scene once all transforms are applied, in scene axes with
    // Y up.
    const double kWorld[3][3] = {{8, 4, 4}, {8, 4, 2}, {6, 4, 2}};
    for (const auto& w : kWorld)
    {
        char record[96];
        // Turns a scene point (x, y, z) into the file's (x, -z, y): the first corner (8, 4, 4) has
        // to appear as 10 8, 20 -4, 30 4. The closing 70 192 ties the match to a point record, as
        // other records hold coordinates too.
        std::snprintf(record, sizeof record, " 10\n%.6f\n 20\n%.6f\n 30\n%.6f\n 70\n   192\n", w[0], -w[2], w[1]);
        EXPECT_NE(dxf.find(record), std::string::npos) << record;
    }

    mScene = mManager->CreateScene();
    ASSERT_TRUE(Read(PathOf("placed.dxf"), 0));
    ASSERT_EQ(TopCount(), 1);
    ZVyxMesh* back = MeshOf(Top(0));
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(back->GetControlPointCount(), 3);
    // Points are compared after the node's own transform, so the test asks where the corners end
    // up and not how the reader splits the placement between node and mesh.
    const ZgeAffineMatrix g = Top(0)->GetGlobalFromDefaultTake(0);
    for (int i = 0; i < 3; ++i)
    {
        const ZgeTVector p = g.TransformPoint(back->GetControlPoints()[i]);
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(p[c], kWorld[i][c], 1e-6) << i;
    }
}

// Triangulation is switched off, yet the five-sided polygon still has to be split, since a face
// record here names no more than four corners. The written counts, 5 points and 3 faces, and the
// area after reading show that the pieces cover it.
TEST_F(Dxf, PentagonIsCoveredAndCounted)
{
    ZVyxMesh* mesh = mManager->CreateMesh();
    mesh->InitControlPoints(5);
    // Five points on the unit circle in the plane y = 0, about 72 degrees (1.2566 radians) apart.
    for (int i = 0; i < 5; ++i) mesh->GetControlPoints()[i] = ZgeTVector(std::cos(i * 1.2566), 0, std::sin(i * 1.2566), 1);
    mesh->BeginPolygon();
    for (int c = 0; c < 5; ++c) mesh->AddPolygon(c);
    mesh->EndPolygon();
    ZVyxNode* node = mManager->CreateNode("Pent");
    node->SetNodeAttribute(mesh);
    mScene->GetRootNode()->AddChild(node);
    const std::string dxf = WriteScene("pent.dxf", false);
    EXPECT_NE(dxf.find(" 71\n   5\n 72\n   3\n"), std::string::npos);
    mScene = mManager->CreateScene();
    ASSERT_TRUE(Read(PathOf("pent.dxf"), 0));
    ZVyxMesh* back = MeshOf(Top(0));
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(back->GetPolygonCount(), 3);
    // Every corner of the pentagon is used and the triangles' areas add up to the pentagon's.
    double area = 0;
    for (int p = 0; p < 3; ++p)
    {
        const ZgeTVector& a = back->GetControlPoints()[back->GetPolygonVertex(p, 0)];
        const ZgeTVector& b = back->GetControlPoints()[back->GetPolygonVertex(p, 1)];
        const ZgeTVector& c = back->GetControlPoints()[back->GetPolygonVertex(p, 2)];
        // Half the cross product in x and z, as the pentagon lies in y = 0. The absolute value
        // makes the winding irrelevant; overlapping triangles would push the sum up and a gap
        // would pull it down.
        area += std::fabs((b[0] - a[0]) * (c[2] - a[2]) - (c[0] - a[0]) * (b[2] - a[2])) / 2;
    }
    // Five triangles from the centre, each of area sin(72 degrees) / 2, make 2.5 * 0.951, about
    // 2.378. The margin allows for the six decimals of the file and the rounded angle.
    EXPECT_NEAR(area, 2.5 * std::sin(1.2566), 1e-3);
}

// Visibility travels as the sign of the layer's colour: red is index 1, so the hidden node's layer
// holds -1. Reading has to separate the two again, giving a hidden node that still has a red
// material.
TEST_F(Dxf, HiddenRedMeshAndMaterialColours)
{
    ZVyxMesh* mesh = AddCube("Hidden", false);
    mesh->InitMaterialIndices(eALL_SAME);
    mesh->AddMaterial(Material("Red", 1, 0, 0), 0);
    mScene->GetRootNode()->GetChild(0)->SetVisibility(false);
    AddCube("Plain", false);
    const std::string dxf = WriteScene("hidden.dxf");
    EXPECT_NE(dxf.find("  2\nHidden\n 70\n   0\n 62\n   -1\n"), std::string::npos);
    EXPECT_NE(dxf.find(" 70\n   2\n"), std::string::npos); // two nodes below the root
    mScene = mManager->CreateScene();
    ASSERT_TRUE(Read(PathOf("hidden.dxf"), 0));
    ASSERT_EQ(TopCount(), 2);
    EXPECT_FALSE(Top(0)->GetVisibility());
    ZVyxMesh* back = MeshOf(Top(0));
    ASSERT_NE(back, nullptr);
    // Six quads become twelve triangles, because WriteScene forces triangulation unless told
    // otherwise.
    EXPECT_EQ(back->GetPolygonCount(), 12);
    ASSERT_EQ(back->GetMaterialCount(0), 1);
    EXPECT_EQ(back->GetMaterial(0, 0)->GetDiffuseColor(), ZVyxColor(1, 0, 0));
    EXPECT_TRUE(Top(1)->GetVisibility());
    // Plain was written without a material, and reading must not invent one for it.
    EXPECT_EQ(MeshOf(Top(1))->GetMaterialCount(0), 0);
    EXPECT_EQ(mesh->GetPolygonSize(0), 4); // the caller's mesh was not triangulated
}

// A reader read again makes its colours' materials anew: those of the first file may have been
// destroyed in between, and a mesh must not be given one of them.
TEST_F(Dxf, AReaderReadAgainMakesItsOwnMaterials)
{
    // The fourth corner repeats the third, which makes the face a triangle.
    const double corners[4][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 1, 0}};
    Spill(PathOf("red.dxf"), Groups({{0, "SECTION"}, {2, "ENTITIES"}}) + Face3("A", 1, corners) +
                                 Groups({{0, "ENDSEC"}, {0, "EOF"}}));
    // One reader serves both rounds, unlike in the fixture's Read. That is the point of the test:
    // whatever the reader remembers of the first file's materials is out of date by the second.
    ZVyxReaderDxf reader(mManager);
    ZStreamOptionsDxf options;
    options.SetObjectDerivation(0);
    options.SetCreateReferenceNode(false);
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE(round);
        ASSERT_TRUE(reader.FileOpen(PathOf("red.dxf").c_str()) && reader.Read(mScene, &options))
            << reader.GetStatusText();
        reader.FileClose();
        ASSERT_EQ(TopCount(), 1);
        ZVyxMesh* mesh = MeshOf(Top(0));
        ASSERT_NE(mesh, nullptr);
        ASSERT_EQ(mesh->GetMaterialCount(0), 1);
        ZVyxMaterial* material = mesh->GetMaterial(0, 0);
        // The material is looked up by address among those the manager holds now. Comparing
        // addresses does not touch the object, so the check also works on a pointer left over from
        // a destroyed material.
        bool held = false;
        for (int i = 0; i < mManager->GetMaterialCount(); ++i)
            held = held || mManager->GetMaterial(i) == material;
        EXPECT_TRUE(held) << "the mesh's material is no longer the manager's";
        // The caller clears its scene and the file's material before the next read.
        mManager->DestroyNode(Top(0), true);
        // With the node and the material gone, the second round starts from an empty scene, and a
        // pointer kept from the first round would no longer be found in the manager.
        mManager->DestroyMaterial(material);
    }
}

// One file of twelve faces read three ways. Without welding each triangle keeps its own corners,
// 12 * 3 = 36 points; with welding in a single mesh 8 are left. One node per entity gives 36 again
// even with welding on, since points are joined within a mesh and not between meshes.
TEST_F(Dxf, ThreeDFacesSample)
{
    const std::string path = kSamples + "skymakerolof_threeDFaces.dxf";
    // The sample may be absent where the tests run; the test is then skipped and does not fail.
    if (access(path.c_str(), R_OK) != 0) GTEST_SKIP();
    const struct
    {
        int derivation;
        bool weld;
        int nodes, points, polygons;
    } rows[] = {{0, true, 1, 8, 12}, {0, false, 1, 36, 12}, {1, true, 12, 36, 12}};
    for (const auto& r : rows)
    {
        // Read adds to the scene, so without this the node count of one row would include those of
        // the rows before.
        mScene->Clear();
        ASSERT_TRUE(Read(path, r.derivation, r.weld)) << r.derivation;
        ASSERT_EQ(TopCount(), r.nodes);
        int points = 0, polygons = 0;
        for (int i = 0; i < TopCount(); ++i)
        {
            points += MeshOf(Top(i))->GetControlPointCount();
            polygons += MeshOf(Top(i))->GetPolygonCount();
        }
        EXPECT_EQ(points, r.points);
        EXPECT_EQ(polygons, r.polygons);
        if (r.derivation == 0)
        {
            EXPECT_STREQ(Top(0)->GetNameWithoutPrefix().Buffer(), "0");
        }
        else
        {
            EXPECT_STREQ(Top(0)->GetNameWithoutPrefix().Buffer(), "3DFACE");
            // The first node of a name stays bare and later ones are numbered from 1, so the
            // twelfth face is 3DFACE11.
            EXPECT_STREQ(Top(11)->GetNameWithoutPrefix().Buffer(), "3DFACE11");
        }
    }
}

// One node per entity still gives a single node here: the whole head comes in as one mesh. The
// counts check each other, as 468 quads and 32 triangles make the 500 polygons.
TEST_F(Dxf, MonkeyHeadSample)
{
    const std::string path = kSamples + "libdxf_blender-monkey_head_R12.dxf";
    if (access(path.c_str(), R_OK) != 0) GTEST_SKIP();
    ASSERT_TRUE(Read(path, 1));
    ASSERT_EQ(TopCount(), 1);
    ZVyxMesh* mesh = MeshOf(Top(0));
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->GetControlPointCount(), 507);
    EXPECT_EQ(mesh->GetPolygonCount(), 500);
    int quads = 0, triangles = 0;
    // Whatever is not a quad is counted as a triangle, so the two numbers must add up to the
    // polygon count.
    for (int p = 0; p < mesh->GetPolygonCount(); ++p)
        (mesh->GetPolygonSize(p) == 4 ? quads : triangles) += 1;
    EXPECT_EQ(quads, 468);
    EXPECT_EQ(triangles, 32);
}

// Two polyface meshes on two layers; the second's face has colour 0 (by layer, the layer's 3)
// and a negative corner (an invisible edge).
std::string HandMadeFile(const std::string& extraFace = "")
{
    // The layer table comes before the entities. One has colour -5, negative and therefore hidden;
    // Two has colour 3 and is shown. Faces without a colour of their own fall back on these.
    std::string f = Groups({{0, "SECTION"}, {2, "TABLES"}, {0, "TABLE"}, {2, "LAYER"}, {70, "2"}, {0, "LAYER"}, {2, "One"},
                            {62, "-5"}, {0, "LAYER"}, {2, "Two"}, {62, "3"}, {0, "ENDTAB"}, {0, "ENDSEC"},
                            {0, "SECTION"}, {2, "ENTITIES"}});
    // Makes a point record: flags 192 mark a point of the polyface, where 128 alone marks a face
    // record.
    auto vertex = [](double x, double y, double z) {
        return Groups({{0, "VERTEX"}, {10, std::to_string(x)}, {20, std::to_string(y)}, {30, std::to_string(z)}, {70, "192"}});
    };
    // The extra face goes in before SEQEND, so its corners count into the four points of this
    // polyline and not into those of the next one.
    f += Groups({{0, "POLYLINE"}, {8, "One"}, {66, "1"}, {70, "64"}}) + vertex(0, 0, 0) + vertex(1, 0, 0) +
         vertex(1, 1, 0) + vertex(0, 1, 0) +
         Groups({{0, "VERTEX"}, {62, "1"}, {70, "128"}, {71, "1"}, {72, "2"}, {73, "3"}, {74, "4"}}) + extraFace +
         Groups({{0, "SEQEND"}});
    // This polyface starts its corner numbers at 1 again. Its face has no group 62, so its colour
    // has to come from layer Two.
    f += Groups({{0, "POLYLINE"}, {8, "Two"}, {66, "1"}, {70, "64"}}) + vertex(0, 0, 5) + vertex(2, 0, 5) +
         vertex(0, 2, 5) + Groups({{0, "VERTEX"}, {70, "128"}, {71, "1"}, {72, "-2"}, {73, "3"}}) + Groups({{0, "SEQEND"}});
    return f + Groups({{0, "ENDSEC"}, {0, "EOF"}});
}

// Reads the hand-laid file with a node per layer and checks what the writer's own files do not
// show: a quad, a negative corner and a colour taken from the layer.
TEST_F(Dxf, HandMadePolyfaceFile)
{
    ASSERT_TRUE(ReadText(HandMadeFile()));
    ASSERT_EQ(TopCount(), 2);
    ZVyxMesh* one = MeshOf(Top(0));
    ZVyxMesh* two = MeshOf(Top(1));
    ASSERT_TRUE(one && two);
    EXPECT_STREQ(Top(0)->GetNameWithoutPrefix().Buffer(), "One");
    EXPECT_FALSE(Top(0)->GetVisibility()); // layer colour -5
    EXPECT_TRUE(Top(1)->GetVisibility());
    ASSERT_EQ(one->GetPolygonCount(), 1);
    const std::vector<int> quad = {one->GetPolygonVertex(0, 0), one->GetPolygonVertex(0, 1), one->GetPolygonVertex(0, 2),
                                   one->GetPolygonVertex(0, 3)};
    // Corners 1, 2, 3, 4 become points 0 to 3 and are stored last first, hence 3, 2, 1, 0.
    EXPECT_EQ(quad, (std::vector<int>{3, 2, 1, 0}));
    EXPECT_EQ(one->GetMaterial(0, 0)->GetDiffuseColor(), ZVyxColor(1, 0, 0));
    // The DXF point (0, 1, 0) is the scene point (0, 0, -1).
    EXPECT_EQ(one->GetControlPoints()[3][2], -1.0);
    ASSERT_EQ(two->GetPolygonCount(), 1);
    // The corners 1, -2, 3 are stored reversed as 2, 1, 0, so the middle one stays in the middle;
    // its sign does not reach the point number.
    EXPECT_EQ(two->GetPolygonVertex(0, 1), 1); // corner -2 is point 2
    EXPECT_EQ(two->GetMaterial(0, 0)->GetDiffuseColor(), ZVyxColor(0, 1, 0));
    // The file's z of 5 is the scene's y.
    EXPECT_EQ(two->GetControlPoints()[0][1], 5.0);
}

// Adds a second face to the four-point mesh, with its third corner varied. The sign is ignored
// when the number is checked, so 4 and -4 are accepted while 5, -5 and 0 are not. A face with such
// a corner is dropped with a message and the rest of the file is still read.
TEST_F(Dxf, CornersOutsideTheMeshAreSkipped)
{
    const struct
    {
        // The extremes of a 32-bit integer are here for the arithmetic: -2147483648 has no
        // positive counterpart in an int, so its sign cannot simply be dropped.
        const char* corner;
        int polygons;
    } rows[] = {{"4", 2}, {"5", 1}, {"-4", 2}, {"-5", 1}, {"999", 1}, {"2147483647", 1}, {"-2147483648", 1}, {"0", 1}};
    for (const auto& r : rows)
    {
        mScene->Clear();
        const std::string face = Groups({{0, "VERTEX"}, {70, "128"}, {71, "1"}, {72, "2"}, {73, r.corner}});
        ASSERT_TRUE(ReadText(HandMadeFile(face))) << r.corner;
        EXPECT_EQ(MeshOf(Top(0))->GetPolygonCount(), r.polygons) << r.corner;
        // Checks both directions at once: the message has to appear when the face was dropped and
        // must be missing when it was kept.
        EXPECT_EQ(mMessages.find("outside the 4 points") != std::string::npos, r.polygons == 1) << r.corner;
    }
}

// Shows what counts as a complete file. A missing EOF is forgiven once the section has been
// closed, but a file that stops inside a section, or has nothing in it, is refused.
TEST_F(Dxf, EndMarksAndLineEnds)
{
    const std::string body = Groups({{0, "SECTION"}, {2, "ENTITIES"}}) +
                             Face3("L", 0, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 1, 0}}) + Groups({{0, "ENDSEC"}});
    std::string crlf;
    // Puts a carriage return before each line feed; a reader that kept it would see values such as
    // "L\r" and name the node wrongly.
    for (char c : body + "0\nEOF\n") crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    const struct
    {
        const char* what;
        std::string text;
        bool ok;
    } rows[] = {{"EOF with its line end", body + "0\nEOF\n", true},
                {"EOF without line end", body + "0\nEOF", true},
                {"CR LF lines", crlf, true},
                {"a byte-order mark", "\xEF\xBB\xBF" + body + "0\nEOF\n", true},
                {"no EOF", body, true},
                {"cut inside the section", body.substr(0, body.size() / 2), false},
                {"empty", "", false}};
    for (const auto& r : rows)
    {
        mScene->Clear();
        EXPECT_EQ(ReadText(r.text), r.ok) << r.what;
        if (r.ok)
        {
            // The node's name is checked as well as the count, since leftover line-end or
            // byte-order bytes would show there first.
            ASSERT_EQ(TopCount(), 1) << r.what;
            EXPECT_STREQ(Top(0)->GetNameWithoutPrefix().Buffer(), "L");
        }
    }
}

// Pins the rule for layer names: the part up to "::" is dropped, characters a name may not hold
// become "_", and an empty result becomes "_". Replacement goes by character and not by byte: the
// two characters in six bytes of one row give "__", and the broken last byte of "bad\xC3" gives
// one "_".
TEST_F(Dxf, LayerNamesAreNodeNamesDxfAccepts)
{
    const struct
    {
        const char* node;
        const char* layer;
    } kRows[] = {{"Model::Box", "Box"},           {"Box", "Box"},       {"Model::a:b", "a_b"},
                 {"x<y>z/\\\"|?*=`;", "x_y_z_________"}, {"", "_"},          {"Model::", "_"},
                 {"tab\there", "tab_here"},       {"Mesh 1.2-x$", "Mesh_1.2-x$"},
                 // Windows-1252, the file's code page; what it cannot hold is replaced.
                 {"Caf\xC3\xA9 \xE2\x82\xAC", "Caf\xE9_\x80"}, {"\xCE\xA9\xF0\x9F\x99\x82", "__"}, {"bad\xC3", "bad_"}};
    for (const auto& row : kRows) EXPECT_STREQ(ZVyxWriterDxf::LayerName(row.node).Buffer(), row.layer) << row.node;

    // Names that meet after the replacement stay apart, and the reader finds each node again.
    for (const char* name : {"a:b", "a;b", "Wheel"}) AddCube(name, false);
    // Both a:b and a;b turn into a_b, so the writer has to number the second. If it did not, a
    // read by layer would merge the two cubes into one node of 24 triangles.
    const std::string dxf = WriteScene("names.dxf");
    EXPECT_EQ(dxf.find("::"), std::string::npos);
    mScene = mManager->CreateScene();
    ASSERT_TRUE(Read(PathOf("names.dxf"), 0));
    ASSERT_EQ(TopCount(), 3);
    const char* expected[3] = {"a_b", "a_b1", "Wheel"};
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_STREQ(Top(i)->GetNameWithoutPrefix().Buffer(), expected[i]);
        ASSERT_NE(MeshOf(Top(i)), nullptr);
        EXPECT_EQ(MeshOf(Top(i))->GetPolygonCount(), 12);
    }
}

// The corners and counts of a polyface sit in 16-bit groups, so a larger mesh has to be written as
// several polyfaces on the same layer. The test counts them, checks the value range and then makes
// sure that reading by layer joins them into one mesh again.
TEST_F(Dxf, MeshesPastThePolyfaceCountsAreCutIntoSeveral)
{
    // A strip of triangles (i, i + 1, i + 2) over 33,000 points: 32,998 faces.
    const int points = 33000;
    ZVyxMesh* mesh = mManager->CreateMesh();
    mesh->InitControlPoints(points);
    // Integer halves and remainders lay the points out in two rows: points 0, 1, 2, 3 are (0, 0),
    // (0, 1), (1, 0), (1, 1). The checks after reading use the same formulas to tell where a
    // corner belongs.
    for (int i = 0; i < points; ++i) mesh->GetControlPoints()[i] = ZgeTVector(i / 2, i % 2, 0, 1);
    for (int i = 0; i + 2 < points; ++i)
    {
        mesh->BeginPolygon();
        for (int c : {i, i + 1, i + 2}) mesh->AddPolygon(c);
        mesh->EndPolygon();
    }
    ZVyxNode* node = mManager->CreateNode("Strip");
    node->SetNodeAttribute(mesh);
    mScene->GetRootNode()->AddChild(node);
    const std::string dxf = WriteScene("strip.dxf");
    ASSERT_FALSE(dxf.empty());
    // No group value past 16 bits.
    std::vector<long long> counts;
    size_t polylines = 0;
    for (size_t at = dxf.find("POLYLINE\n"); at != std::string::npos; at = dxf.find("POLYLINE\n", at + 1))
    {
        ++polylines;
        // Steps over the four characters of the code line to its value. Twelve characters are more
        // than the value needs; stoll stops at the line end. Group 71 is the number of points and
        // 72 the number of faces.
        for (const char* code : {" 71\n", " 72\n"})
            counts.push_back(std::stoll(dxf.substr(dxf.find(code, at) + 4, 12)));
    }
    // The two polyfaces share no point records, so the points at the cut are written twice: 32,765
    // + 233 faces make the 32,998 of the mesh, while 32,767 + 235 points are two more than its
    // 33,000.
    EXPECT_EQ(polylines, 2u);
    // Each face takes one new point after the first: 32,767 faces use 32,769 points, past the
    // limit, so the first polyface ends at 32,765 faces and 32,767 points.
    EXPECT_EQ(counts, (std::vector<long long>{32767, 32765, 235, 233}));
    // Visits the lines that start with " 7", which takes in the codes 70 to 74, and reads the
    // number on the line after.
    for (size_t at = dxf.find("\n 7"); at != std::string::npos; at = dxf.find("\n 7", at + 1))
        EXPECT_LE(std::stoll(dxf.substr(dxf.find('\n', at + 1) + 1, 12)), 32767) << at;

    mScene = mManager->CreateScene();
    ASSERT_TRUE(Read(PathOf("strip.dxf"), 0));
    ZVyxMesh* back = MeshOf(Top(0));
    ASSERT_NE(back, nullptr);
    // Both polyfaces lie on the layer Strip, so with a node per layer their faces have to meet in
    // one mesh. The faces looked at below include 32764 and 32765, the last before the cut and the
    // first after it.
    ASSERT_EQ(back->GetPolygonCount(), points - 2);
    // Every face back on its own three points, in the scene's axes: x, y, z as written.
    for (int p : {0, 1, 32764, 32765, 32766, points - 3})
        for (int k = 0; k < 3; ++k)
        {
            const ZgeTVector& v = back->GetControlPoints()[back->GetPolygonVertex(p, k)];
            // The integer division is meant, as in the building of the strip: face 32765, corner 1
            // is point 32766, with x 16383 and y 0.
            EXPECT_EQ(v[0], double((p + k) / 2)) << p << "," << k;
            EXPECT_EQ(v[1], double((p + k) % 2)) << p << "," << k;
        }
}

// Points are welded by distance, but looked up through cells, so two close points can lie in
// neighbouring cells. The rows put such pairs on either side of a cell border: 1e-5 minus and plus
// 4e-7 are 8e-7 apart and must join, while minus and plus 6e-7 are 1.2e-6 apart and must not.
TEST_F(Dxf, WeldingJoinsPointsWithinAMillionthAcrossCellSides)
{
    // Two triangles sharing (0, 1, 0) and a corner given as a and b: within 1e-6 they are one
    // point (4 in all), whichever side of a 1e-5 cell each lies on; farther apart, two (5).
    const struct
    {
        double a, b;
        int points;
    } kRows[] = {{1e-5 - 4e-7, 1e-5 + 4e-7, 4}, {-1e-5 - 4e-7, -1e-5 + 4e-7, 4}, {-3e-7, 3e-7, 4},
                 {0.5, 0.5 + 9e-7, 4},           {0.5, 0.5 + 2e-6, 5},             {1e-5 - 6e-7, 1e-5 + 6e-7, 5}};
    // One triangle with corners (x0, 0, 0), (0, 1, 0) and (1, y2, z2). Called with (a, 0, 0) and
    // (b, 0, 1), it gives two triangles whose third corners differ, leaving four points when a and
    // b join.
    const auto face = [](double x0, double y2, double z2) {
        std::string out = Groups({{0, "3DFACE"}, {8, "L"}});
        const double p[4][3] = {{x0, 0, 0}, {0, 1, 0}, {1, y2, z2}, {1, y2, z2}};
        char value[64];
        for (int k = 0; k < 4; ++k)
            for (int a = 0; a < 3; ++a)
            {
                // Twelve significant digits, because Face3's six decimals would round away the
                // differences of less than a millionth that this test is about.
                snprintf(value, sizeof value, "%.12g", p[k][a]);
                out += Groups({{10 * (a + 1) + k, value}});
            }
        return out;
    };
    // A mesh of a few points is searched point by point, a larger one through its cells: the
    // same faces after none and after eight others, which add 16 points (the corner (0, 1, 0) is
    // everyone's).
    std::string others;
    for (int i = 0; i < 8; ++i) others += face(100.0 + i, 50.0 + i, 0);
    for (const auto& row : kRows)
        for (int before : {0, 16})
        {
            mScene->Clear();
            const std::string text = Groups({{0, "SECTION"}, {2, "ENTITIES"}}) + (before ? others : "") +
                                     face(row.a, 0, 0) + face(row.b, 0, 1) + Groups({{0, "ENDSEC"}, {0, "EOF"}});
            ASSERT_TRUE(ReadText(text, 0, true)) << row.a;
            ASSERT_NE(MeshOf(Top(0)), nullptr);
            // The other faces share only (0, 1, 0) with the pair, so their 16 points are simply
            // added to the row's count, giving 20 or 21.
            EXPECT_EQ(MeshOf(Top(0))->GetControlPointCount(), before + row.points) << row.a << " " << row.b << " " << before;
        }
}

// A file that stops early must leave nothing behind, even when whole entities were read before the
// end came. The cuts fall within a face, between entities, right after the section's start and in
// another section; all are tried with each derivation, with and without the reference node.
TEST_F(Dxf, ARefusedFileLeavesTheScene)
{
    const std::string face = Face3("L", 0, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 1, 0}});
    const std::string head = Groups({{0, "SECTION"}, {2, "ENTITIES"}});
    const std::string cuts[] = {head + face + face.substr(0, face.size() / 2), head + face + face, head,
                                Groups({{0, "SECTION"}, {2, "TABLES"}})};
    // A node already in the scene, to show that a refused read neither removes it nor hangs
    // anything below it.
    ZVyxNode* keep = mManager->CreateNode("Keep");
    mScene->GetRootNode()->AddChild(keep);
    for (const std::string& cut : cuts)
        for (int derivation = 0; derivation < 3; ++derivation)
            for (bool reference : {false, true})
            {
                SCOPED_TRACE(std::to_string(derivation) + (reference ? " with reference node" : ""));
                EXPECT_FALSE(ReadText(cut, derivation, true, reference));
                EXPECT_EQ(mStatus, ZVyxReader::eFileCorrupted);
                EXPECT_EQ(mStatusText, "The file ends before its end mark");
                ASSERT_EQ(TopCount(), 1);
                EXPECT_EQ(Top(0), keep);
                EXPECT_EQ(keep->GetChildCount(), 0);
            }
    // The same entities, ended, join the scene beside the node already there.
    ASSERT_TRUE(ReadText(head + face + Groups({{0, "ENDSEC"}, {0, "EOF"}}), 1, true, true));
    // Two nodes at the top, not three: the earlier refused reads left no reference nodes behind,
    // and the face read now hangs under the new one.
    ASSERT_EQ(TopCount(), 2);
    EXPECT_STREQ(Top(1)->GetNameWithoutPrefix().Buffer(), "Vyx_Root");
    EXPECT_EQ(Top(1)->GetChildCount(), 1);
}

// Blocks have to come before the entities that insert them, in a section of their own. The result
// is a complete file, so any refusal in the tests using it comes from the parts passed in.
std::string BlockFile(const std::string& blocks, const std::string& entities)
{
    return Groups({{0, "SECTION"}, {2, "BLOCKS"}}) + blocks + Groups({{0, "ENDSEC"}, {0, "SECTION"}, {2, "ENTITIES"}}) +
           entities + Groups({{0, "ENDSEC"}, {0, "EOF"}});
}

// The base point is (1, 0, 0) and not the origin, so an insert that forgets to subtract it lands
// one unit off.
std::string Block(const char* name, const std::string& content)
{
    return Groups({{0, "BLOCK"}, {8, "0"}, {2, name}, {70, "0"}, {10, "1"}, {20, "0"}, {30, "0"}}) + content +
           Groups({{0, "ENDBLK"}});
}

// Places the block at (5, 6, 7) in the file's axes, with the same scale on all three. The three
// unequal coordinates make swapped axes or a lost sign visible.
std::string Insert(const char* name, double scale = 1.0)
{
    return Groups({{0, "INSERT"}, {8, "0"}, {2, name}, {10, "5"}, {20, "6"}, {30, "7"}, {41, std::to_string(scale)},
                   {42, std::to_string(scale)}, {43, std::to_string(scale)}});
}

// Four entities give three nodes, as inserting a block that does not exist is passed over without
// refusing the file. The nodes keep the file's order, and the second insert of B is numbered.
TEST_F(Dxf, BlockInserts)
{
    const std::string face = Face3("0", 3, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 1, 0}});
    ASSERT_TRUE(ReadText(BlockFile(Block("B", face), Insert("B", 2) + Insert("Nothing") + Insert("B") + face), 1));
    ASSERT_EQ(TopCount(), 3);
    EXPECT_STREQ(Top(0)->GetNameWithoutPrefix().Buffer(), "B");
    EXPECT_STREQ(Top(1)->GetNameWithoutPrefix().Buffer(), "B1");
    EXPECT_STREQ(Top(2)->GetNameWithoutPrefix().Buffer(), "3DFACE");
    const ZgeTVector s = Top(0)->GetDefaultLclScaling();
    EXPECT_EQ(s[0], 2.0);
    EXPECT_EQ(s[2], 2.0);
    // Insertion point (5, 6, 7) less base point (1, 0, 0), Z up: (4, 7, -6).
    const ZgeTVector t = Top(1)->GetDefaultLclTranslation();
    EXPECT_EQ(t[0], 4.0);
    EXPECT_EQ(t[1], 7.0);
    EXPECT_EQ(t[2], -6.0);
    // Colour 3 met first: one material, Material0, shared.
    EXPECT_STREQ(MeshOf(Top(0))->GetMaterial(0, 0)->GetNameWithoutPrefix().Buffer(), "Material0");
    // Compares addresses, not colours: the face inside the block and the one among the entities
    // must use the very same material object.
    EXPECT_EQ(MeshOf(Top(0))->GetMaterial(0, 0), MeshOf(Top(2))->GetMaterial(0, 0));
}

// Blocks that insert themselves, directly or through another, would never come to an end. The
// reader has to leave out the offending insert, say so and still accept the file, whatever the
// derivation.
TEST_F(Dxf, SelfInsertingBlocksEnd)
{
    const std::string face = Face3("0", 0, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 1, 0}});
    const struct
    {
        const char* what;
        std::string blocks;
    } rows[] = {{"itself", Block("A", face + Insert("A"))},
                {"through another", Block("A", face + Insert("B")) + Block("B", Insert("A"))}};
    for (const auto& r : rows)
        for (int derivation : {0, 1, 2})
        {
            mScene->Clear();
            ASSERT_TRUE(ReadText(BlockFile(r.blocks, Insert("A")), derivation)) << r.what << derivation;
            EXPECT_NE(mMessages.find("inserts itself"), std::string::npos) << r.what << derivation;
        }
    // A chain deeper than the bound stops there.
    std::string chain;
    // Five blocks past the limit, so that the chain is stopped by its depth and not by running
    // out; no block in it repeats.
    const int depth = ZVyxReaderDxf::kMaxInsertDepth + 5;
    for (int i = 0; i < depth; ++i)
    {
        const std::string name = "C" + std::to_string(i), next = "C" + std::to_string(i + 1);
        chain += Block(name.c_str(), face + (i + 1 < depth ? Insert(next.c_str()) : ""));
    }
    mScene->Clear();
    ASSERT_TRUE(ReadText(BlockFile(chain, Insert("C0")), 1));
    EXPECT_NE(mMessages.find("\"C32\" nested too deep"), std::string::npos);
    // C0 is the first level, so C31 is the thirty-second and still read, while C32 is the first
    // one refused. The pair of checks pins the limit from both sides.
    EXPECT_EQ(mMessages.find("\"C31\" nested too deep"), std::string::npos);
}

TEST_F(Dxf, BlockBasePointLandsOnTheInsertionPoint)
{
    // Block A: base (1, 0, 0), one face (1,0,0) (2,0,0) (1,1,0). Block N: base (0, 0, 5), A
    // inserted at (0, 0, 5), so that A's base lands on N's.
    const std::string face = Face3("0", 0, {{1, 0, 0}, {2, 0, 0}, {1, 1, 0}, {1, 1, 0}});
    const std::string blocks =
        Block("A", face) + Groups({{0, "BLOCK"}, {8, "0"}, {2, "N"}, {70, "0"}, {10, "0"}, {20, "0"}, {30, "5"}}) +
        Groups({{0, "INSERT"}, {8, "0"}, {2, "A"}, {10, "0"}, {20, "0"}, {30, "5"}}) + Groups({{0, "ENDBLK"}});
    // The second insert traced: corner (2, 0, 0) less the base (1, 0, 0) is (1, 0, 0), scaled by 2
    // it is (2, 0, 0), turned by 90 degrees (0, 2, 0), and moved to the insertion point (10, 2,
    // 0). Subtracting the base after scaling or turning would give another place.
    const std::string inserts = Groups({{0, "INSERT"}, {8, "0"}, {2, "A"}, {10, "10"}, {20, "0"}, {30, "0"}}) +
                                Groups({{0, "INSERT"}, {8, "0"}, {2, "A"}, {10, "10"}, {20, "0"}, {30, "0"}, {41, "2"},
                                        {42, "2"}, {43, "2"}, {50, "90"}}) +
                                Groups({{0, "INSERT"}, {8, "0"}, {2, "N"}, {10, "0"}, {20, "0"}, {30, "0"}});
    ASSERT_TRUE(ReadText(BlockFile(blocks, inserts), 1));
    // The corners in the file's axes (x, y, z) = scene (x, -z, y), worked out by hand: the base
    // point on the insertion point, the rest turned and scaled about it.
    const double kWanted[3][3][3] = {{{10, 0, 0}, {11, 0, 0}, {10, 1, 0}},
                                     {{10, 0, 0}, {10, 2, 0}, {8, 0, 0}},
                                     {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}};
    ASSERT_EQ(TopCount(), 3);
    for (int i = 0; i < 3; ++i)
    {
        // The face of the third insert sits one level down: the node for N holds no face of its
        // own, and its first child is the insert of A.
        ZVyxNode* node = i < 2 ? Top(i) : Top(2)->GetChild(0);
        ASSERT_NE(node, nullptr);
        ZVyxMesh* mesh = MeshOf(node);
        ASSERT_NE(mesh, nullptr) << i;
        ASSERT_EQ(mesh->GetPolygonCount(), 1);
        const ZgeAffineMatrix g = node->GetGlobalFromDefaultTake(0);
        for (int k = 0; k < 3; ++k)
        {
            // Corners are stored last first.
            const ZgeTVector w = g.TransformPoint(mesh->GetControlPoints()[mesh->GetPolygonVertex(0, 2 - k)]);
            // The scene point is taken back to the file's axes before comparing: x stays, the
            // file's y is the negated scene z, and its z is the scene y.
            EXPECT_NEAR(w[0], kWanted[i][k][0], 1e-9) << i << "," << k;
            EXPECT_NEAR(-w[2], kWanted[i][k][1], 1e-9) << i << "," << k;
            EXPECT_NEAR(w[1], kWanted[i][k][2], 1e-9) << i << "," << k;
        }
    }
}

// Where a corner lands must depend neither on how entities are grouped into nodes nor on the extra
// reference node, so each case is read in all six combinations and compared with the same faces.
TEST_F(Dxf, InsertsPlaceEveryPointAtTheProductOfTheirMatrices)
{
    for (const dxfblocks::Case& c : dxfblocks::Cases())
        for (int derivation : {0, 1, 2})
            for (bool reference : {false, true})
            {
                SCOPED_TRACE(std::string(c.what) + ", derivation " + std::to_string(derivation) +
                             (reference ? ", reference node" : ""));
                mScene->Clear();
                ASSERT_TRUE(ReadText(c.file, derivation, true, reference)) << mStatusText;
                std::vector<dxfblocks::Face> faces;
                // The reference flag is passed along because the tree below the root has one level
                // more when the reader adds its node.
                dxfblocks::WorldFaces(mScene->GetRootNode(), reference, faces);
                EXPECT_TRUE(dxfblocks::SameFaces(faces, c.faces, 1e-9))
                    << "read " << dxfblocks::Describe(faces) << "\nwanted " << dxfblocks::Describe(c.faces);
            }
}

// An insert placed at (x, y, z), scaled (sx, sy, sz) and turned by angle degrees.
std::string PlacedInsert(const char* name, double x, double y, double z, double sx, double sy, double sz, double angle)
{
    // Group 50 is the angle in degrees; 41 to 43 are the scales along the file's axes. The block's
    // base point is not given here, as it belongs to the block's own record.
    return Groups({{0, "INSERT"}, {8, "0"}, {2, name}, {10, std::to_string(x)}, {20, std::to_string(y)},
                   {30, std::to_string(z)}, {41, std::to_string(sx)}, {42, std::to_string(sy)},
                   {43, std::to_string(sz)}, {50, std::to_string(angle)}});
}

// Each node below node, depth first: name, placement, visibility, materials and the world
// position of every corner, rounded to a millionth.
void DumpPlacedNodes(ZVyxNode* node, int depth, std::string& out)
{
    const auto number = [](double v)
    {
        char text[32];
        // Adding 0.0 turns a negative zero into a plain one. Without it, a tiny negative remainder
        // rounded to zero would print as "-0" and the comparison of texts would fail.
        std::snprintf(text, sizeof text, "%.6g", std::round(v * 1e6) / 1e6 + 0.0);
        return std::string(text);
    };
    const auto vector = [&](const ZgeTVector& v) { return number(v[0]) + " " + number(v[1]) + " " + number(v[2]); };
    for (int i = 0; i < node->GetChildCount(); ++i)
    {
        ZVyxNode* child = node->GetChild(i);
        out += std::string(2 * depth, ' ') + child->GetNameWithoutPrefix().Buffer() + " t " +
               vector(child->GetDefaultLclTranslation()) + " r " + vector(child->GetDefaultLclRotation()) + " s " +
               vector(child->GetDefaultLclScaling()) + (child->GetVisibility() ? "" : " hidden");
        if (ZVyxMesh* mesh = child->GetMesh())
        {
            for (int m = 0; m < mesh->GetMaterialCount(0); ++m)
                out += std::string(" ") + mesh->GetMaterial(m, 0)->GetNameWithoutPrefix().Buffer();
            // Corners are printed after the global transform of the node, so nodes showing the
            // same mesh still give different lines. The mesh's own points would not tell a wrong
            // placement.
            const ZgeAffineMatrix g = child->GetGlobalFromDefaultTake(0);
            for (int p = 0; p < mesh->GetPolygonCount(); ++p)
            {
                out += " |";
                for (int k = 0; k < mesh->GetPolygonSize(p); ++k)
                    out += " (" + vector(g.TransformPoint(mesh->GetControlPoints()[mesh->GetPolygonVertex(p, k)])) + ")";
            }
        }
        out += "\n";
        DumpPlacedNodes(child, depth + 1, out);
    }
}

TEST_F(Dxf, InsertsOfABlockShareItsMeshWhereverTheyArePlaced)
{
    // Leaf (base (1, 0, 0)): a triangle of colour 3 and a quad of colour 5. Frame (base
    // (0, 0, 2)): a triangle of colour 1 and Leaf twice, turned and scaled. Leaf is inserted
    // three times and Frame twice: seven Leaf nodes showing one mesh, two Frame nodes another.
    const std::string leaf =
        Block("Leaf", Face3("0", 3, {{1, 0, 0}, {2, 0, 0}, {1, 1, 0}, {1, 1, 0}}) +
                          Face3("0", 5, {{1, 0, 1}, {2, 0, 1}, {2, 1, 1}, {1, 1, 1}}));
    const std::string frame =
        Groups({{0, "BLOCK"}, {8, "0"}, {2, "Frame"}, {70, "0"}, {10, "0"}, {20, "0"}, {30, "2"}}) +
        Face3("0", 1, {{0, 0, 2}, {4, 0, 2}, {0, 4, 2}, {0, 4, 2}}) + PlacedInsert("Leaf", 3, 0, 2, 2, 1, 1, 90) +
        PlacedInsert("Leaf", 0, 4, 2, 0.5, 0.5, 0.5, 0) + Groups({{0, "ENDBLK"}});
    // Two of the placements expected below, traced. The first Leaf: 10 less the base 1 gives t 9 0
    // 0. The second: the base turned by 45 degrees is (0.707107, 0.707107), so (0, 10) less that
    // is (-0.707107, 9.29289), and the file's y becomes the scene's -z. Its scales 1, 2, 3 appear
    // as 1 3 2, since y and z change places.
    const std::string inserts = PlacedInsert("Leaf", 10, 0, 0, 1, 1, 1, 0) + PlacedInsert("Leaf", 0, 10, 0, 1, 2, 3, 45) +
                                PlacedInsert("Frame", 0, 0, 0, 1, 1, 1, 30) + PlacedInsert("Leaf", -5, -5, 1, 2, 2, 2, 180) +
                                PlacedInsert("Frame", 20, 20, 0, 3, 3, 3, 0);
    // The scene as the reader made it when every insert read its block again (each with a mesh
    // of its own): node names and placements, the materials of the colours in the order met,
    // every corner where it was.
    const std::string wanted =
        "Leaf t 9 0 0 r 0 0 0 s 1 1 1 Material0 Material1 | (10 0 -1) (11 0 0) (10 0 0) | (10 1 -1) (11 1 -1) (11 1 0) (10 1 0)\n"
        "Leaf1 t -0.707107 0 -9.29289 r 0 45 0 s 1 3 2 Material0 Material1 | (-1.41421 0 -11.4142) (0.707107 0 -10.7071) (0 0 -10) | (-1.41421 3 -11.4142) (-0.707107 3 -12.1213) (0.707107 3 -10.7071) (0 3 -10)\n"
        "Frame t 0 -2 0 r 0 30 0 s 1 1 1 Material2 | (-2 0 -3.4641) (3.4641 0 -2) (0 0 0)\n"
        "  Leaf2 t 3 2 2 r 0 90 0 s 2 1 1 Material0 Material1 | (1.73205 0 -1) (1.59808 0 -3.23205) (2.59808 0 -1.5) | (1.73205 1 -1) (0.732051 1 -2.73205) (1.59808 1 -3.23205) (2.59808 1 -1.5)\n"
        "  Leaf3 t -0.5 2 -4 r 0 0 0 s 0.5 0.5 0.5 Material0 Material1 | (-2.25 0 -3.89711) (-1.56699 0 -3.7141) (-2 0 -3.4641) | (-2.25 0.5 -3.89711) (-1.81699 0.5 -4.14711) (-1.56699 0.5 -3.7141) (-2 0.5 -3.4641)\n"
        "Leaf4 t -3 1 5 r 0 180 0 s 2 2 2 Material0 Material1 | (-5 1 7) (-7 1 5) (-5 1 5) | (-5 3 7) (-7 3 7) (-7 3 5) (-5 3 5)\n"
        "Frame1 t 20 -6 -20 r 0 0 0 s 3 3 3 Material2 | (20 0 -32) (32 0 -20) (20 0 -20)\n"
        "  Leaf5 t 3 2 2 r 0 90 0 s 2 1 1 Material0 Material1 | (26 0 -20) (29 0 -26) (29 0 -20) | (26 3 -20) (26 3 -26) (29 3 -26) (29 3 -20)\n"
        "  Leaf6 t -0.5 2 -4 r 0 0 0 s 0.5 0.5 0.5 Material0 Material1 | (20 0 -33.5) (21.5 0 -32) (20 0 -32) | (20 1.5 -33.5) (21.5 1.5 -33.5) (21.5 1.5 -32) (20 1.5 -32)\n";
    // The same text is expected for all three derivations: in each block and in the entity list,
    // the grouping has nothing to divide that would change nodes or names.
    for (int derivation : {0, 1, 2})
    {
        SCOPED_TRACE(derivation);
        mScene->Clear();
        ASSERT_TRUE(ReadText(BlockFile(leaf + frame, inserts), derivation));
        std::string dump;
        DumpPlacedNodes(mScene->GetRootNode(), 0, dump);
        EXPECT_EQ(dump, wanted);
        ASSERT_EQ(TopCount(), 5);
        ZVyxMesh* leafMesh = MeshOf(Top(0));
        ZVyxMesh* frameMesh = MeshOf(Top(2));
        ASSERT_NE(leafMesh, nullptr);
        ASSERT_NE(frameMesh, nullptr);
        // Three inserts among the entities and two in each of the two Frames: 3 + 2 * 2 = 7.
        // Sharing is counted on the mesh itself and, below, checked node by node through its
        // address.
        EXPECT_EQ(leafMesh->GetNodeCount(), 7);
        EXPECT_EQ(frameMesh->GetNodeCount(), 2);
        for (int i = 0; i < 5; ++i)
        {
            // Follows the order of the inserts: Leaf, Leaf, Frame, Leaf, Frame, so positions 2 and
            // 4 are the Frames.
            const bool isFrame = i == 2 || i == 4;
            EXPECT_EQ(MeshOf(Top(i)), isFrame ? frameMesh : leafMesh) << i;
            if (!isFrame) continue;
            ASSERT_EQ(Top(i)->GetChildCount(), 2);
            for (int k = 0; k < 2; ++k) EXPECT_EQ(MeshOf(Top(i)->GetChild(k)), leafMesh) << i << "," << k;
        }
    }
}

// Names below node, a level's indent each.
void DumpInsertTree(ZVyxNode* node, int depth, std::string& out)
{
    // Leaves out placements and meshes, unlike DumpPlacedNodes, for tests where only the nesting
    // and the numbering of names matter.
    for (int i = 0; i < node->GetChildCount(); ++i)
    {
        out += std::string(2 * depth, ' ') + node->GetChild(i)->GetNameWithoutPrefix().Buffer() + "\n";
        DumpInsertTree(node->GetChild(i), depth + 1, out);
    }
}

TEST_F(Dxf, InsertsMadeAgainFromABlockKeepTheCycleAndDepthChecks)
{
    const std::string face = Face3("0", 0, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 1, 0}});
    // A inserts B and B inserts A: each insert after the first is made from what was read, and
    // stops where the block inserts itself, as the first did.
    ASSERT_TRUE(ReadText(BlockFile(Block("A", face + Insert("B")) + Block("B", face + Insert("A")),
                                   Insert("A") + Insert("B") + Insert("A")),
                         1));
    std::string tree;
    DumpInsertTree(mScene->GetRootNode(), 0, tree);
    // Numbers are given out per name over the whole file, in the order the nodes are made, parents
    // first: the second insert's B is B1 and the A within it A1, although each is the first of its
    // name under its parent.
    EXPECT_EQ(tree, "A\n  B\nB1\n  A1\nA2\n  B2\n");
    size_t told = 0;
    for (size_t at = mMessages.find("inserts itself"); at != std::string::npos; at = mMessages.find("inserts itself", at + 1))
        ++told;
    // One message for each of the three inserts. An insert made again from what was read must
    // report the skipped cycle as a first reading does.
    EXPECT_EQ(told, 3u);
    // C0 to C36, each inserting the next: C5 inserted first is read down to C36 (32 levels); C0
    // inserted after meets C5 read already, and stops at the same depth, before C32.
    std::string chain;
    for (int i = 0; i <= 36; ++i)
    {
        const std::string name = "C" + std::to_string(i), next = "C" + std::to_string(i + 1);
        chain += Block(name.c_str(), face + (i < 36 ? Insert(next.c_str()) : ""));
    }
    mScene->Clear();
    ASSERT_TRUE(ReadText(BlockFile(chain, Insert("C5") + Insert("C0")), 1));
    ASSERT_EQ(TopCount(), 2);
    for (int top = 0; top < 2; ++top)
    {
        int levels = 0;
        std::string last;
        // Walks down by first children. Each block inserts at most one other, so there is a single
        // path and its length is the depth reached.
        for (ZVyxNode* node = Top(top); node; node = node->GetChildCount() > 0 ? node->GetChild(0) : nullptr, ++levels)
            last = node->GetNameWithoutPrefix().Buffer();
        // Both chains are 32 nodes long: C5 to C36 just reaches the end, while C0 to C31 is cut
        // off. The depth has to be counted from the insert at the top, not from where a block was
        // first read.
        EXPECT_EQ(levels, ZVyxReaderDxf::kMaxInsertDepth) << top;
        EXPECT_EQ(last, top == 0 ? "C36" : "C311") << top; // C31's second node, renamed
    }
    EXPECT_NE(mMessages.find("\"C32\" nested too deep"), std::string::npos);
}

// Writes cubes whose names would collide for a DXF program and reads them back by layer. "box" is
// numbered because it differs from "Box" only in case, and blanks become "_" so that My Box and My
// Cup stay whole. The nodes come back in the order of their names, not in the order they were
// made.
TEST_F(Dxf, LayerNamesReadBackAsTheirNodes)
{
    // Names that DXF takes for one (case, the part before a blank) and one outside ASCII.
    for (const char* name : {"Box", "box", "My Box", "My Cup", "Caf\xC3\xA9"}) AddCube(name, false);
    const std::string dxf = WriteScene("layers.dxf");
    EXPECT_NE(dxf.find("  9\n$DWGCODEPAGE\n  3\nANSI_1252\n"), std::string::npos);
    // In the file é is the single byte E9 of Windows-1252, which is why the header has to declare
    // the code page; the reader returns it as the two bytes of UTF-8.
    EXPECT_NE(dxf.find("\nCaf\xE9\n"), std::string::npos);
    mScene = mManager->CreateScene();
    ASSERT_TRUE(Read(PathOf("layers.dxf"), 0));
    const char* expected[5] = {"Box", "box1", "Caf\xC3\xA9", "My_Box", "My_Cup"};
    ASSERT_EQ(TopCount(), 5);
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_STREQ(Top(i)->GetNameWithoutPrefix().Buffer(), expected[i]);
        ASSERT_NE(MeshOf(Top(i)), nullptr);
        EXPECT_EQ(MeshOf(Top(i))->GetPolygonCount(), 12);
    }
}

// Names must be unique across everything one read makes: the reference node, the nodes of layers
// and those of inserts. Each pair is made to meet here.
TEST_F(Dxf, NodesReadTogetherNeverShareAName)
{
    // A mesh on the node named as the reader's reference node is written as its layer.
    AddCube("Vyx_Root", false);
    WriteScene("root.dxf");
    for (bool reference : {true, false})
    {
        SCOPED_TRACE(reference);
        mScene = mManager->CreateScene();
        ASSERT_TRUE(Read(PathOf("root.dxf"), 0, true, reference)) << mStatusText;
        ASSERT_EQ(TopCount(), 1);
        ZVyxNode* layer = reference ? Top(0)->GetChild(0) : Top(0);
        ASSERT_NE(layer, nullptr);
        // The reference node has the name first, so the layer's node gets the number; without a
        // reference node the layer keeps its name unchanged.
        EXPECT_STREQ(layer->GetNameWithoutPrefix().Buffer(), reference ? "Vyx_Root1" : "Vyx_Root");
        ASSERT_NE(MeshOf(layer), nullptr);
        EXPECT_EQ(MeshOf(layer)->GetPolygonCount(), 12);
    }
    // Block A's second insert and a layer A1, under the reference node and without it.
    const std::string face = Face3("A1", 0, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 1, 0}});
    for (bool reference : {true, false})
    {
        mScene->Clear();
        ASSERT_TRUE(ReadText(BlockFile(Block("A", face), Insert("A") + Insert("A") + face), 0, true, reference))
            << mStatusText;
        std::string tree;
        DumpInsertTree(reference ? Top(0) : mScene->GetRootNode(), 0, tree);
        // The second insert of A becomes A1, which is also the layer's name. The layer's node then
        // has to be numbered in its turn, giving A11.
        EXPECT_EQ(tree, "A\nA1\nA11\n") << reference;
    }
}

// Pins how the bytes of a name become UTF-8. A declared ANSI_1252 is followed, in upper or lower
// case. Without a header, or with a code page such as ANSI_1251 that is not followed, bytes
// forming valid UTF-8 are kept and others are read as Windows-1252: C0 FF becomes À and ÿ.
TEST_F(Dxf, NamesAreReadInTheDeclaredCodePage)
{
    const struct
    {
        const char* codePage; // null: no header
        const char* layer;
        const char* node;
    } kRows[] = {{"ANSI_1252", "Caf\xE9\x80", "Caf\xC3\xA9\xE2\x82\xAC"},
                 {"ansi_1252", "\x8A\x9F", "\xC5\xA0\xC5\xB8"},
                 // Files without it, ours of before among them, keep names that are UTF-8; others
                 // are read in the default code page, Windows-1252.
                 {nullptr, "Caf\xC3\xA9", "Caf\xC3\xA9"},
                 {"ANSI_1251", "Caf\xC3\xA9", "Caf\xC3\xA9"},
                 {nullptr, "Caf\xE9\x80", "Caf\xC3\xA9\xE2\x82\xAC"},
                 {"ANSI_1251", "\xC0\xFF", "\xC3\x80\xC3\xBF"}};
    for (const auto& row : kRows)
    {
        mScene->Clear();
        std::string text;
        // The header section is left out entirely in the rows without a code page, so the entities
        // then open the file.
        if (row.codePage) text = Groups({{0, "SECTION"}, {2, "HEADER"}, {9, "$DWGCODEPAGE"}, {3, row.codePage}, {0, "ENDSEC"}});
        text += Groups({{0, "SECTION"}, {2, "ENTITIES"}}) + Face3(row.layer, 0, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 1, 0}}) +
                Groups({{0, "ENDSEC"}, {0, "EOF"}});
        SCOPED_TRACE(row.codePage ? row.codePage : "none");
        ASSERT_TRUE(ReadText(text));
        ASSERT_EQ(TopCount(), 1);
        EXPECT_STREQ(Top(0)->GetNameWithoutPrefix().Buffer(), row.node);
    }
    // Block names too, in the nodes and in the messages.
    mScene->Clear();
    const std::string face = Face3("0", 0, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 1, 0}});
    ASSERT_TRUE(ReadText(BlockFile(Block("B\xE9", face + Insert("B\xE9")), Insert("B\xE9")), 1));
    ASSERT_EQ(TopCount(), 1);
    EXPECT_STREQ(Top(0)->GetNameWithoutPrefix().Buffer(), "B\xC3\xA9");
    // Compares the whole text, so the skipped insert has to be the one thing reported, with its
    // name already converted.
    EXPECT_EQ(mMessages, "Block \"B\xC3\xA9\" inserts itself: insert skipped\n");
}

// Spoils one value at a time in a sound file and expects the read to fail with the line of that
// value. Trailing letters, an empty value, a decimal comma and a number too large for an integer
// are refused just like plain words, and the scene stays empty.
TEST_F(Dxf, AValueThatIsNoNumberRefusesTheFileWithItsLine)
{
    const std::string blocks = BlockFile(Block("B", Face3("0", 0, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 1, 0}})), Insert("B", 2));
    const struct
    {
        std::string file;
        const char* group; // the group whose value is replaced, code and value lines
        const char* value;
    } kRows[] = {
        {HandMadeFile(), "70\n128\n", "x"},       // a face record's flags
        {HandMadeFile(), "71\n1\n", "one"},       // a corner
        {HandMadeFile(), "73\n3\n", "3x"},        // a corner with more after it
        {HandMadeFile(), "62\n1\n", ""},          // a face colour, empty
        {HandMadeFile(), "62\n-5\n", "red"},      // a layer's colour
        {HandMadeFile(), "20\n1.000000\n", "1,5"}, // a point
        {HandMadeFile(), "71\n1\n", "99999999999"}, // past an integer
        {blocks, "41\n2.000000\n", "big"},       // an insert's scale
        {blocks, "10\n1\n", "?"},                // a block's base point
        {blocks, "23\n1.000000\n", "y"},         // a 3DFACE corner, read through the insert
    };
    for (const auto& row : kRows)
        for (int derivation : {0, 1, 2})
        {
            SCOPED_TRACE(std::string(row.group) + " -> " + row.value + ", " + std::to_string(derivation));
            std::string text = row.file;
            // The first occurrence is the one spoiled, so a row's group text has to be chosen with
            // the order of the file in mind.
            const size_t at = text.find(row.group);
            ASSERT_NE(at, std::string::npos);
            // The value starts after the line end of its code. For "70\n128\n" found at position
            // p, that is p + 3.
            const size_t value = text.find('\n', at) + 1;
            // Replaces the value up to but not including its line end. The number of lines stays
            // the same, even for the empty value, so the rest of the file is still read in pairs.
            text.replace(value, text.find('\n', value) - value, row.value);
            // Line ends before the value, plus one: the reader counts lines from 1 and names the
            // value's line, not that of its code.
            const size_t line = 1 + static_cast<size_t>(std::count(text.begin(), text.begin() + static_cast<long>(value), '\n'));
            mScene->Clear();
            EXPECT_FALSE(ReadText(text, derivation));
            EXPECT_EQ(mStatus, ZVyxReader::eFileCorrupted);
            // Takes the code alone from the row, up to its line end, to build the expected text:
            // "71\n1\n" gives "71".
            std::string code(row.group, std::strchr(row.group, '\n'));
            EXPECT_EQ(mStatusText, "Line " + std::to_string(line) + ": group " + code + " holds \"" + row.value +
                                       "\" where a number belongs");
            EXPECT_NE(mMessages.find(mStatusText), std::string::npos);
            EXPECT_EQ(TopCount(), 0);
        }
    // Numbers as other writers put them: a sign, a whole number with a fraction.
    std::string text = HandMadeFile();
    // Skips "71\n", three characters, and replaces the corner 1 with "+1.0". A corner written with
    // a sign and an empty fraction still counts as the whole number 1.
    text.replace(text.find("71\n1\n") + 3, 1, "+1.0");
    ASSERT_TRUE(ReadText(text));
    EXPECT_EQ(MeshOf(Top(0))->GetPolygonCount(), 1);
}

// Checks the refusals that come before any of the file's content is used: no open file, options of
// another kind and a derivation out of range.
TEST_F(Dxf, ForeignOptionsAndClosedFiles)
{
    ZVyxReaderDxf reader(mManager);
    ZStreamOptionsDxf options;
    EXPECT_FALSE(reader.Read(mScene, &options));
    EXPECT_EQ(reader.GetStatusCode(), ZVyxReader::eFileNotOpened);
    Spill(PathOf("x.dxf"), "0\nEOF\n");
    ASSERT_TRUE(reader.FileOpen(PathOf("x.dxf").c_str()));
    // Options that are not the DXF ones must be turned down by the reader before it asks them for
    // DXF settings.
    ZStreamOptionsBase other;
    EXPECT_FALSE(reader.Read(mScene, &other));
    EXPECT_EQ(reader.GetStatusCode(), ZVyxReader::eStreamOptionsNotSet);
    // A derivation the reader does not know is refused with its value.
    options.SetObjectDerivation(3);
    // The file is opened once for both of these reads. The status here is again about the options,
    // so the refusal before it did not leave the reader without its file.
    EXPECT_FALSE(reader.Read(mScene, &options));
    EXPECT_EQ(reader.GetStatusCode(), ZVyxReader::eStreamOptionsNotSet);
    EXPECT_STREQ(reader.GetStatusText(), "Option Layer~Block~Entity is 3: one node per layer (0), per entity (1) or for all (2) is read");
    ZVyxWriterDxf writer(mManager);
    // FileCreate was not called. The writer has to report the file, although the options passed
    // still hold the derivation of 3.
    EXPECT_FALSE(writer.Write(mScene, &options));
    EXPECT_EQ(writer.GetStatusCode(), ZVyxWriter::eFileNotOpened);
}
} // namespace
