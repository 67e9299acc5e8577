/*
 * Checks scene geometry from text to evaluated mesh: reading and dumping each object kind,
 * converting it to triangles, merging triangles into convex quads, and running a modifier stack.
 * Two tests share one scene text, the first for its exact bytes and stored data, the second for
 * the counts after ConvertToTri. The mesh algorithms are tried on small meshes built by hand,
 * where the expected corners can be worked out on paper. Hosts are local to a test or a table row,
 * so no reset is needed between them.
 */
#include "host/HostGeometry.h"
#include "host/OrvScene.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
using namespace orvhost;

// Every geometry kind with its lines, in canonical form.
const char* kGeometryScene = R"(orvscene 1
fps 30
unit 1 1
app-id 1
range 0 16000
time 0
ambient 0 0 0
render 640 480
node "Quad" {
  trimesh 9 0
  v 0 0 0
  v 1 0 0
  v 1 1 0
  v 0 1 0
  f 2 1 0 1 2 3
  mv -2
  mv -2 0.5 0.5 0.5
  mf -2 0 0 0 0
  mv 1
  mv 1 0 0 0
  mv 1 1 1 0
  mf 1 0 1 1 0
  vn 0 0 1
  derived
  modifier 1 2 on
  offset 0 0 0 0 0 0 1 1 1 1
}
node "Poly" {
  polymesh 1562457754 0 1
  v 0 0 0
  v 1 0 0
  v 1 1 0
  f 0 0 0 1 2
  offset 0 0 0 0 0 0 1 1 1 1
}
node "Box" {
  primitive 16 0 2 4 6 1
  offset 0 0 0 0 0 0 1 1 1 1
}
node "Surface" {
  nurbs
  cvsurface "Surf \"A\"" 2 2 0 1
  cv 0 0 0 1
  cv 1 0 0 0.5
  cv 0 1 0 1
  cv 1 1 0 1
  offset 0 0 0 0 0 0 1 1 1 1
}
node "Patch" {
  patch 2
  pv 0 0 0
  pv 2 0 0
  pv 2 2 0
  pv 0 2 0
  pq 0 1 2 3
  offset 0 0 0 0 0 0 1 1 1 1
}
)";

// Moves every vertex by (0, 0, dz) when evaluated.
class LiftModifier : public DeformModifier
{
public:
    explicit LiftModifier(float dz) : DeformModifier(Class_ID{0x77, 0}), mDz(dz) {}
    // Changes the mesh it is handed, in place. The base object keeps its shape because evaluation
    // passes in a mesh of its own, which WorldStateAppliesEnabledModifiers checks at its end.
    void Deform(INode*, TimeValue, MNMesh& mesh) const override
    {
        for (MNVert& v : mesh.v)
            v.p.z += mDz;
    }

private:
    float mDz;
};

TEST(HostGeometry, SceneLinesReadBackToTheSameBytes)
{
    Interface host;
    std::string error;
    ASSERT_TRUE(ReadOrvScene(&host, kGeometryScene, error)) << error;
    EXPECT_EQ(WriteOrvScene(&host), kGeometryScene);
    // The mesh stays under its modifier stack, with its maps.
    auto* tri = dynamic_cast<TriObject*>(GetBaseObject(host.FindNode("Quad")));
    ASSERT_NE(tri, nullptr);
    // The "derived" line puts a stack on top of the mesh, so the node's object is the stack with
    // super-class 2. That is why the mesh above is reached through GetBaseObject.
    EXPECT_EQ(host.FindNode("Quad")->GetObjectRef()->SuperClassID(), 2u);
    EXPECT_EQ(tri->mesh.FNum(), 1);
    EXPECT_EQ(tri->mesh.F(0)->material, 2);
    EXPECT_TRUE(tri->mesh.polygons);
    ASSERT_NE(tri->mesh.M(1), nullptr);
    // Map corners index the channel's own vertices, not the mesh's: the four corners of the quad
    // share just two map vertices.
    EXPECT_EQ(tri->mesh.M(1)->f[0].tv, (std::vector<int>{0, 1, 1, 0}));
    auto* poly = dynamic_cast<PolyObject*>(GetBaseObject(host.FindNode("Poly")));
    ASSERT_NE(poly, nullptr);
    EXPECT_EQ(static_cast<IPolyMesh*>(poly->GetInterface(kPolyMeshInterface)), poly);
    NURBSSet set;
    ASSERT_TRUE(GetNURBSSet(GetBaseObject(host.FindNode("Surface")), 0, set, false));
    ASSERT_EQ(set.GetNumObjects(), 1);
    auto* surface = static_cast<NURBSCVSurface*>(set.GetNURBSObject(0));
    EXPECT_STREQ(surface->GetName(), "Surf \"A\"");
    EXPECT_TRUE(surface->IsClosedInV());
    double w = 0;
    // The 0.5 stands in the second cv line, so the first index of GetCV runs fastest in the text.
    // With a 2 by 2 surface, index 2 is one past the end and gives null.
    surface->GetCV(1, 0)->GetWeight(0, w);
    EXPECT_DOUBLE_EQ(w, 0.5);
    EXPECT_EQ(surface->GetCV(2, 0), nullptr);
}

// Conversions to triangle meshes: counts of vertices and triangles.
TEST(HostGeometry, ConversionsToTriangleMeshes)
{
    Interface host;
    std::string error;
    ASSERT_TRUE(ReadOrvScene(&host, kGeometryScene, error)) << error;
    const struct
    {
        const char* node;
        // A polygon of n corners gives n - 2 triangles, so the quad gives 2. The 2 by 2 surface is
        // a single cell of 2 triangles, although it is closed in V. The patch is cut into 2 steps
        // a side: 3 * 3 = 9 vertices and 2 * 2 * 2 = 8 triangles.
        int vertices, faces;
    } rows[] = {{"Quad", 4, 2}, {"Poly", 3, 1}, {"Box", 8, 12}, {"Surface", 4, 2}, {"Patch", 9, 8}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.node);
        auto* geom = dynamic_cast<GeomObject*>(GetBaseObject(host.FindNode(row.node)));
        ASSERT_NE(geom, nullptr);
        std::unique_ptr<TriObject> tri = geom->ConvertToTri(0);
        ASSERT_NE(tri, nullptr);
        EXPECT_EQ(tri->mesh.VNum(), row.vertices);
        EXPECT_EQ(tri->mesh.FNum(), row.faces);
        EXPECT_EQ(GetLargestFaceDegree(tri->mesh), 3);
        // Map faces run parallel to mesh faces, so splitting a polygon has to split its map face
        // as well. Without that the two counts would part, as for the quad with 2 triangles and 1
        // map face.
        if (tri->mesh.M(1)) {
            EXPECT_EQ(tri->mesh.M(1)->FNum(), tri->mesh.FNum());
        }
    }
    auto* box = static_cast<GeomPrimitive*>(GetBaseObject(host.FindNode("Box")));
    std::unique_ptr<TriObject> tri = box->ConvertToTri(0);
    // Width 2 and depth 4 are centred on the origin, giving 1 and 2, while the height of 6 rises
    // from the base at z 0.
    EXPECT_FLOAT_EQ(tri->mesh.V(7)->p.x, 1.0f);
    EXPECT_FLOAT_EQ(tri->mesh.V(7)->p.y, 2.0f);
    EXPECT_FLOAT_EQ(tri->mesh.V(7)->p.z, 6.0f);
}

TEST(HostGeometry, LargestFaceDegree)
{
    const struct
    {
        std::vector<int> degrees;
        // Marks the last face of the row dead, so a row that sets this must list at least one face
        // and put its largest last. In {3, 6} the 6 is then passed over and 3 is left.
        bool deadLargest;
        int largest;
    } rows[] = {{{}, false, 0}, {{3, 3}, false, 3}, {{3, 5, 4}, false, 5}, {{3, 6}, true, 3}};
    for (const auto& row : rows) {
        MNMesh mesh;
        // Six vertices are enough for the largest degree in the table, since the corners of a face
        // are numbered from 0.
        for (int i = 0; i < 6; ++i)
            mesh.NewVert(Point3(float(i), 0, 0));
        for (int d : row.degrees) {
            std::vector<int> corners;
            for (int i = 0; i < d; ++i)
                corners.push_back(i);
            mesh.NewFace(corners);
        }
        if (row.deadLargest) mesh.F(mesh.FNum() - 1)->dead = true;
        EXPECT_EQ(GetLargestFaceDegree(mesh), row.largest);
    }
}

// Two coplanar triangles sharing an edge become one convex quad, its map face following the
// corners; a folded pair or a pair of different materials stays.
TEST(HostGeometry, ConvexPolyMeshMergesCoplanarPairs)
{
    const struct
    {
        // Height of vertex 2, the one corner that the first triangle does not use. At 0 both
        // triangles lie in one plane; at 0.5 the second tilts about the shared edge from 1 to 3
        // and the pair must stay apart.
        float foldZ;
        int secondMaterial;
        int faces;
    } rows[] = {{0.0f, 0, 1}, {0.5f, 0, 2}, {0.0f, 1, 2}};
    for (const auto& row : rows) {
        MNMesh mesh;
        mesh.NewVert(Point3(0, 0, 0));
        mesh.NewVert(Point3(1, 0, 0));
        mesh.NewVert(Point3(1, 1, row.foldZ));
        mesh.NewVert(Point3(0, 1, 0));
        mesh.NewFace({0, 1, 3});
        mesh.NewFace({1, 2, 3});
        mesh.F(1)->material = row.secondMaterial;
        MNMap& map = mesh.InitMap(1);
        map.v.resize(4);
        // Each map corner is its vertex number plus ten, so the merged map face can be read
        // against the merged face: corners 1, 2, 3, 0 must come with 11, 12, 13, 10.
        map.f = {MNMapFace{{10, 11, 13}}, MNMapFace{{11, 12, 13}}};
        MakeConvexPolyMesh(mesh);
        ASSERT_EQ(mesh.FNum(), row.faces);
        ASSERT_EQ(mesh.M(1)->FNum(), row.faces);
        if (row.faces == 1) {
            // The quad runs around the outline: 3, 0, 1, 2 rotated so that the shared edge's
            // first corner leads.
            EXPECT_EQ(mesh.F(0)->vtx, (std::vector<int>{1, 2, 3, 0}));
            EXPECT_EQ(mesh.M(1)->f[0].tv, (std::vector<int>{11, 12, 13, 10}));
            EXPECT_EQ(GetLargestFaceDegree(mesh), 4);
        }
    }
}

// Evaluation runs the enabled deforming modifiers, bottom first; a switched-off one is passed
// over and the base object is never changed.
TEST(HostGeometry, WorldStateAppliesEnabledModifiers)
{
    INode node("Lifted");
    auto tri = std::make_unique<TriObject>();
    tri->mesh.NewVert(Point3(0, 0, 1));
    tri->mesh.NewVert(Point3(1, 0, 1));
    tri->mesh.NewVert(Point3(0, 1, 1));
    tri->mesh.NewFace({0, 1, 2});
    auto derived = std::make_unique<DerivedObject>(std::move(tri));
    // The modifier added first ends up as number 0, the top of the stack, and the next one goes
    // below it. Lifts of 10 and 100 over a base at z 1 let the height alone tell which ones ran: 1
    // + 10 + 100 = 111, or 101 without the top one.
    derived->AddModifier(std::make_unique<LiftModifier>(10.0f));
    derived->AddModifier(std::make_unique<LiftModifier>(100.0f));
    // Taken before the move, because the node owns the stack from the next line on and the loop
    // still has to switch its modifiers.
    DerivedObject* stack = derived.get();
    node.SetObjectRef(std::move(derived));
    const struct
    {
        bool topOn, bottomOn;
        float z;
    } rows[] = {{true, true, 111.0f}, {false, true, 101.0f}, {true, false, 11.0f}, {false, false, 1.0f}};
    for (const auto& row : rows) {
        // Flag 0x20 switches a modifier off; 0 leaves it enabled.
        stack->GetModifier(0)->flags = row.topOn ? 0 : 0x20;
        stack->GetModifier(1)->flags = row.bottomOn ? 0 : 0x20;
        const ObjectState state = EvalWorldState(&node, 0);
        auto* shown = dynamic_cast<TriObject*>(state.obj);
        ASSERT_NE(shown, nullptr);
        EXPECT_FLOAT_EQ(shown->mesh.V(2)->p.z, row.z);
        // When a modifier ran, the state owns the changed mesh, and the pointer in obj lasts no
        // longer than the state. When none did, there is nothing to own and obj is the base object
        // itself.
        EXPECT_EQ(state.owned != nullptr, row.topOn || row.bottomOn);
    }
    EXPECT_FLOAT_EQ(static_cast<TriObject*>(stack->GetBaseObject())->mesh.V(2)->p.z, 1.0f);
}

// Bad geometry lines fail with their line number; boundary rows sit at each limit.
TEST(HostGeometry, BadLinesNameTheirLine)
{
    const std::string head = "orvscene 1\nnode \"N\" {\n";
    const struct
    {
        // Pairs of rows mark the limits: map channels end at 99 and start at -2, a surface side
        // has 1 to 4096 points, a patch 1 to 64 steps. Indices count from 0, so with three
        // vertices corner 2 is the last valid one.
        const char* lines;
        bool ok;
    } rows[] = {
        {"trimesh 9 0\nv 0 0 0\nv 1 0 0\nv 0 1 0\nf 0 0 0 1 2\n", true},
        {"trimesh 9 0\nv 0 0 0\nv 1 0 0\nv 0 1 0\nf 0 0 0 1 3\n", false}, // one past the vertices
        {"trimesh 9 0\nv 0 0 0\nv 1 0 0\nv 0 1 0\nf 0 0 0 1 -1\n", false},
        {"trimesh 9 0\nv 0 0 0\nv 1 0 0\nf 0 0 0 1\n", false},             // two corners
        {"trimesh 9 0\nv 0 0 0\nv 1 0 0\nv 0 1 0\nf 65536 0 0 1 2\n", false}, // material id
        {"trimesh 9 0\nmv 1 0 0 0\n", false},                                   // channel not opened
        {"trimesh 9 0\nmv 99\n", true},
        {"trimesh 9 0\nmv 100\n", false},
        {"trimesh 9 0\nmv -3\n", false},
        {"trimesh 9 0\nmv 1\nmv 1\n", false},
        {"trimesh 9 0\nv 0 0 0\nv 1 0 0\nv 0 1 0\nf 0 0 0 1 2\nmv 1\nmv 1 0 0 0\nmf 1 0 0 0\n", true},
        {"trimesh 9 0\nv 0 0 0\nv 1 0 0\nv 0 1 0\nf 0 0 0 1 2\nmv 1\nmv 1 0 0 0\nmf 1 0 0 1\n", false},
        {"trimesh 9 0\nv 0 0 0\nv 1 0 0\nv 0 1 0\nf 0 0 0 1 2\nmv 1\nmv 1 0 0 0\nmf 1 0 0\n", false},
        {"trimesh 9 0\nmv 1\nmv 1 0 0 0\nmf 1 0 0 0\n", false}, // a map face without its face
        {"trimesh 9 0\ntrimesh 9 0\n", false},
        {"v 0 0 0\n", false}, // no object
        {"nurbs\ncvsurface \"s\" 1 1 0 0\ncv 0 0 0 1\n", true},
        {"nurbs\ncvsurface \"s\" 1 1 0 0\ncv 0 0 0 1\ncv 0 0 0 1\n", false},
        {"nurbs\ncvsurface \"s\" 4096 1 0 0\n", true},
        {"nurbs\ncvsurface \"s\" 4097 1 0 0\n", false},
        {"nurbs\ncvsurface \"s\" 0 1 0 0\n", false},
        {"nurbs\ncv 0 0 0 1\n", false},
        {"patch 64\n", true},
        {"patch 65\n", false},
        {"patch 0\n", false},
        {"patch 1\npv 0 0 0\npq 0 0 0 0\n", true},
        {"patch 1\npv 0 0 0\npq 0 0 0 1\n", false},
        {"primitive 16 0 1 1 nan 1\n", false},
        {"polymesh 1 0 2\n", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.lines);
        Interface host;
        std::string error;
        const std::string text = head + row.lines + "}\n";
        EXPECT_EQ(ReadOrvScene(&host, text, error), row.ok) << error;
        if (!row.ok) {
            // The last line of the row is the bad one.
            int lines = 0;
            for (char c : head + row.lines)
                lines += c == '\n';
            EXPECT_EQ(error.rfind("line " + std::to_string(lines) + ":", 0), 0u) << error;
        }
    }
}
} // namespace
