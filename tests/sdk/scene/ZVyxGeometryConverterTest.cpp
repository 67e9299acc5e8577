// The geometry converter: polygon splitting, mesh triangulation, links through mappings, patch to
// NURBS, U/V swap, split per polygon corner, surface sampling and in-place conversion.
#include "GeometryTestSupport.h"
#include "tests/support/SceneFixture.h"
#include "SurfaceTestSupport.h"
#include "sdk/scene/ZVyxGeometryConverter.h"
#include "sdk/scene/ZVyxLink.h"
#include "sdk/scene/ZVyxMesh.h"
#include "sdk/scene/ZVyxNode.h"
#include "sdk/scene/ZVyxNull.h"
#include "sdk/scene/ZVyxNurb.h"
#include "sdk/scene/ZVyxShape.h"

#include <cmath>
#include <vector>

using namespace vyxplugins_200602;
using vyxplugins_200602_ZBaselib::ZgeTVector;
using vyxplugins_200602_ZBaselib::ZgeVector2;
using vyxplugins_200602_ZFCurve::ZFCurve;

namespace
{
// Returns the corner indices that ZgeTriangulatePolygon writes for a polygon of n corners, three
// per triangle. The call's return value is taken as the number of ints written, not of triangles:
// a hexagon gives 12.
std::vector<int> Triangles(int n)
{
    // n - 2 triangles need 3 * (n - 2) ints. Below three corners that would be zero or negative,
    // so one spare slot is allocated instead, which keeps the size valid; the resize then drops it
    // when nothing was written.
    std::vector<int> out(n >= 3 ? 3 * (n - 2) : 1, -1);
    const int written = ZgeTriangulatePolygon(out.data(), n);
    out.resize(written);
    return out;
}

// All polygons' corners in one flat list. The borders between polygons are lost, so tests that
// depend on them check the polygon count as well.
std::vector<int> Corners(ZVyxMesh* mesh)
{
    return std::vector<int>(mesh->GetPolygonVertices(), mesh->GetPolygonVertices() + mesh->GetPolygonVertexCount());
}

// Links as (vertex, weight) lists.
std::vector<std::pair<int, double>> Weights(const ZVyxLink* link)
{
    // The link's own order is kept, so comparing with a literal list also checks the order of the
    // entries, not just their presence.
    std::vector<std::pair<int, double>> out;
    for (int k = 0; k < link->GetControlPointIndicesCount(); ++k)
        out.emplace_back(link->GetControlPointIndices()[k], link->GetControlPointWeights()[k]);
    return out;
}
} // namespace

// The exact triangle order matters, because the mesh tests below expect the same strip. For n = 6,
// the triangles 0 1 2 and 2 3 0 cut off corners 1 and 2, which leaves the quad 0 3 4 5; that is
// cut into 0 3 5 and 3 4 5.
TEST(ZgeTriangulatePolygonTest, GoldenStrips)
{
    EXPECT_EQ(Triangles(3), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(Triangles(4), (std::vector<int>{0, 1, 2, 2, 3, 0}));
    EXPECT_EQ(Triangles(6), (std::vector<int>{0, 1, 2, 2, 3, 0, 0, 3, 5, 3, 4, 5}));
    EXPECT_EQ(Triangles(7), (std::vector<int>{0, 1, 2, 2, 3, 0, 0, 3, 6, 3, 4, 6, 6, 4, 5}));
    // Fewer than three corners must report zero ints written, so the helper's spare slot is cut
    // off and the list comes back empty.
    EXPECT_TRUE(Triangles(2).empty());
    EXPECT_TRUE(Triangles(0).empty());
}

TEST(ZgeTriangulatePolygonTest, ConvexPolygonsAreCoveredWithPositiveTriangles)
{
    // The golden lists stop at 7 corners; this loop checks the properties that any valid split
    // has, for each size up to 300.
    for (int n = 3; n <= 300; ++n)
    {
        // An irregular convex polygon, counter-clockwise: points on an ellipse at rising angles.
        std::vector<double> x(n), y(n);
        for (int i = 0; i < n; ++i)
        {
            // The wobble moves a point by at most 0.15 of a step, so neighbouring angles still
            // differ by at least 0.7 of a step. The angles therefore rise strictly, which is what
            // makes the polygon convex and counter-clockwise.
            const double a = 2 * M_PI * (i + 0.3 * std::sin(i * 1.7) / 2) / n;
            x[i] = 3 * std::cos(a), y[i] = 2 * std::sin(a);
        }
        // Shoelace sum: twice the signed area, positive for counter-clockwise corners. The modulo
        // closes the outline from the last point back to the first.
        double polygon = 0;
        for (int i = 0; i < n; ++i) polygon += x[i] * y[(i + 1) % n] - x[(i + 1) % n] * y[i];
        polygon /= 2;
        const std::vector<int> t = Triangles(n);
        ASSERT_EQ(static_cast<int>(t.size()), 3 * (n - 2));
        double sum = 0;
        for (size_t k = 0; k < t.size(); k += 3)
        {
            const int a = t[k], b = t[k + 1], c = t[k + 2];
            const double area = ((x[b] - x[a]) * (y[c] - y[a]) - (x[c] - x[a]) * (y[b] - y[a])) / 2;
            // A zero area would mean a repeated or collinear corner, a negative one a triangle
            // wound against the polygon. Checking each triangle matters because such errors could
            // cancel out in the sum.
            ASSERT_GT(area, 0.0) << "n " << n << " triangle " << k / 3;
            sum += area;
        }
        // Positive triangles that leave out part of the polygon fall short of its area, and ones
        // that cover a part twice exceed it. The tolerance is relative to the area.
        EXPECT_NEAR(sum, polygon, 1e-9 * polygon) << "n " << n;
    }
}

// Fixture with one converter per test and builders for small sources whose coordinates tell which
// point is which. What the builders make belongs to the manager, so tests never delete it; they
// only attach it to nodes or geometry.
class ZVyxGeometryConverterTest : public vyxtest::SceneFixture
{
protected:
    void SetUp() override
    {
        // The base goes first: mManager comes from it and is needed to make the converter.
        SceneFixture::SetUp();
        mConverter = mManager->CreateGeometryConverter(); // the manager deletes it
    }
    // Point i lies at (i, i * i, 1), so a point found in a result names its source index: (4, 16,
    // 1) can only be point 4. The mesh has no polygons yet.
    ZVyxMesh* Mesh(int points)
    {
        ZVyxMesh* mesh = mManager->CreateMesh();
        mesh->InitControlPoints(points);
        for (int i = 0; i < points; ++i) mesh->GetControlPoints()[i] = ZgeTVector(i, i * i, 1.0, 1.0);
        return mesh;
    }
    // Appends one polygon. uvs is either empty, in which case each corner passes -1 as its UV
    // index, or at least as long as corners, since it is read at the same positions. Any material
    // or UV mapping a test needs is set up before this call.
    void Polygon(ZVyxMesh* mesh, std::vector<int> corners, int material = -1, std::vector<int> uvs = {})
    {
        mesh->BeginPolygon(material);
        for (size_t k = 0; k < corners.size(); ++k) mesh->AddPolygon(corners[k], uvs.empty() ? -1 : uvs[k]);
        mesh->EndPolygon();
    }
    // A surface's grid with a bumpy default.
    template <class S> void Fill(S* surface)
    {
        // Points are stored row by row along U, so k % u is the column and k / u the row. The
        // division is done in ints before the factor 1.5: point 15 of a 4 by 4 grid becomes (3,
        // 4.5, sin(13.5)).
        const int u = surface->GetUCount();
        for (int k = 0; k < surface->GetControlPointCount(); ++k)
            surface->GetControlPoints()[k] = ZgeTVector(k % u, k / u * 1.5, std::sin(k * 0.9), 1.0);
    }
    // Builds a patch of u by v points with a step of 4 in both directions. The grid must be sized
    // before Fill, which reads the counts to know how many points to write.
    ZVyxPatch* Patch(ZVyxPatch::EPatchType uType, int u, ZVyxPatch::EPatchType vType, int v, bool uClosed = false,
                     bool vClosed = false)
    {
        ZVyxPatch* patch = mManager->CreatePatch();
        patch->InitControlPoints(u, uType, v, vType);
        patch->SetStep(4, 4);
        patch->SetClosed(uClosed, vClosed);
        Fill(patch);
        return patch;
    }
    // A blend shape with the geometry's points moved by dz along Z. It is not attached; the caller
    // passes it to AddShape. It must be made after the geometry's points are filled in, because
    // they are copied here.
    ZVyxShape* ShapeOf(ZVyxGeometry* geometry, double dz)
    {
        ZVyxShape* shape = mManager->CreateShape();
        shape->InitControlPoints(geometry->GetControlPointCount());
        for (int k = 0; k < geometry->GetControlPointCount(); ++k)
        {
            shape->GetControlPoints()[k] = geometry->GetControlPoints()[k];
            shape->GetControlPoints()[k][2] += dz;
        }
        return shape;
    }
    ZVyxGeometryConverter* mConverter = nullptr;
};

// Polygons of different sizes, with corner numbers that do not start at 0, show that the strip's
// local positions are mapped through each polygon's own corners.
TEST_F(ZVyxGeometryConverterTest, MeshTrianglesFollowTheStrip)
{
    ZVyxMesh* mesh = Mesh(14);
    Polygon(mesh, {10, 11, 12, 13});
    Polygon(mesh, {0, 1, 2, 3, 4, 5});
    Polygon(mesh, {7, 8, 9});
    ZVyxMesh* triangles = mConverter->TriangulateMesh(mesh);
    ASSERT_NE(triangles, nullptr);
    // The quad gives 2 triangles, the hexagon 4 and the triangle 1.
    EXPECT_EQ(triangles->GetPolygonCount(), 7);
    // The quad's second triangle is 2 3 0 in local positions, which its corners 10 to 13 turn into
    // 12 13 10.
    EXPECT_EQ(Corners(triangles),
              (std::vector<int>{10, 11, 12, 12, 13, 10, 0, 1, 2, 2, 3, 0, 0, 3, 5, 3, 4, 5, 7, 8, 9}));
    for (int p = 0; p < 7; ++p) EXPECT_EQ(triangles->GetPolygonGroup(p), -1);
    EXPECT_EQ(triangles->GetControlPointCount(), 14);
    vyxtest::ExpectVector(triangles->GetControlPoints()[13], 13, 169, 1, 1);
    EXPECT_EQ(mesh->GetPolygonCount(), 3) << "the source is unchanged";
}

TEST_F(ZVyxGeometryConverterTest, MaterialAndUVIndicesFollowTheTriangles)
{
    ZVyxMesh* mesh = Mesh(4);
    // The mapping is set before the polygon is added, so that the 3 passed to it has a per-polygon
    // entry to land in.
    mesh->InitMaterialIndices(eBY_POLYGON);
    ZVyxLayerElementUV* uvs = mesh->GetLayer(0)->GetOrCreateUVs();
    uvs->SetMappingMode(eBY_POLYGON_VERTEX);
    uvs->SetReferenceMode(eINDEX_TO_DIRECT);
    // Nine UVs, so that the indices 5 to 8 used by the polygon are in range and cannot be mistaken
    // for its corner numbers 0 to 3.
    for (int i = 0; i < 9; ++i) uvs->GetDirectArray().Add(ZgeVector2(i, 0));
    Polygon(mesh, {0, 1, 2, 3}, 3, {5, 6, 7, 8});
    ZVyxMesh* triangles = mConverter->TriangulateMesh(mesh);
    ASSERT_EQ(triangles->GetPolygonCount(), 2);
    // One source polygon became two, so its single material entry has to be repeated for both.
    EXPECT_EQ(triangles->GetMaterialIndices()[0], 3);
    EXPECT_EQ(triangles->GetMaterialIndices()[1], 3);
    const ZDynamicArrayTemplate<int>& uvIndices = triangles->GetLayer(0)->GetUVs()->GetIndexArray();
    // The UV indices take the same path as the corners: positions 0 1 2 2 3 0 looked up in {5, 6,
    // 7, 8}.
    EXPECT_EQ(std::vector<int>(uvIndices.begin(), uvIndices.end()), (std::vector<int>{5, 6, 7, 7, 8, 5}));
}

// A polygon of fewer than three corners is skipped by its own size, so later polygons keep their
// corners; material indices that the element lacks fall back to material 0.
TEST_F(ZVyxGeometryConverterTest, ShortPolygonsAreSkippedAndMissingMaterialsAreZero)
{
    ZVyxMesh* mesh = Mesh(8);
    mesh->InitMaterialIndices(eBY_POLYGON);
    // These two give no triangles but still take up three entries of the flat corner list. The
    // quad's corners start at offset 3, and a converter that did not step past the short polygons
    // would read the wrong ones.
    Polygon(mesh, {0, 1}, 2);
    Polygon(mesh, {4}, 2);
    Polygon(mesh, {2, 3, 4, 5}, 5);
    Polygon(mesh, {5, 6, 7}, 1);
    mesh->GetLayer(0)->GetMaterials()->GetIndexArray().SetCount(3); // the last polygon's entry is gone
    ZVyxMesh* triangles = mConverter->TriangulateMesh(mesh);
    // 0 + 0 + 2 + 1 triangles.
    ASSERT_EQ(triangles->GetPolygonCount(), 3);
    EXPECT_EQ(Corners(triangles), (std::vector<int>{2, 3, 4, 4, 5, 2, 5, 6, 7}));
    const int* materials = triangles->GetMaterialIndices();
    // The material is looked up by source polygon, not by output triangle: the quad is polygon 2,
    // whose entry is 5, while the first output triangle is number 0.
    EXPECT_EQ(materials[0], 5);
    EXPECT_EQ(materials[1], 5);
    // This triangle comes from polygon 3, and the index array now ends at entry 2.
    EXPECT_EQ(materials[2], 0);

    // Materials by polygon without an index array.
    ZVyxMesh* direct = Mesh(4);
    direct->InitMaterialIndices(eBY_POLYGON);
    Polygon(direct, {0, 1, 2, 3}, 2);
    // Direct mode with an emptied index array: the mapping still says by polygon, but there is no
    // index to read, and the conversion must go through all the same.
    direct->GetLayer(0)->GetMaterials()->SetReferenceMode(eDIRECT);
    direct->GetLayer(0)->GetMaterials()->GetIndexArray().Clear();
    ZVyxMesh* split = mConverter->TriangulateMesh(direct);
    ASSERT_NE(split, nullptr);
    EXPECT_EQ(split->GetPolygonCount(), 2);
}

// After the split each polygon corner has a control point of its own: 6 faces of 4 corners turn 8
// points into 24, and the corner list becomes 0 to 23.
TEST_F(ZVyxGeometryConverterTest, SplitPerPolygonVertexOfACube)
{
    ZVyxMesh* cube = Mesh(8);
    const std::vector<std::vector<int>> faces = {{0, 1, 2, 3}, {4, 5, 6, 7}, {0, 1, 5, 4},
                                                 {2, 3, 7, 6}, {0, 3, 7, 4}, {1, 2, 6, 5}};
    for (const auto& face : faces) Polygon(cube, face);
    // One normal per polygon corner, the count the split demands.
    cube->InitNormals(24);
    ZVyxLink* link = mManager->CreateLink();
    link->SetLinkMode(ZVyxLink::eTOTAL1);
    link->AddControlPointIndex(0, 0.5);
    cube->AddLink(link);
    ASSERT_TRUE(mConverter->SplitMeshPerPolygonVertex(cube));
    EXPECT_EQ(cube->GetControlPointCount(), 24);
    std::vector<int> identity(24);
    for (int i = 0; i < 24; ++i) identity[i] = i;
    EXPECT_EQ(Corners(cube), identity);
    // With one point per corner, the normals given per corner are now also one per control point,
    // so the mapping changes while the data can stay in order.
    EXPECT_EQ(cube->GetNormalsMappingMode(), eBY_VERTICE);
    // Corner 11 is the last one of the third face {0, 1, 5, 4}, whose corners start at 8.
    vyxtest::ExpectVector(cube->GetControlPoints()[11], 4, 16, 1, 1); // corner 11 used point 4
    ASSERT_EQ(cube->GetLinkCount(), 1);
    EXPECT_EQ(cube->GetLink(0)->GetLinkMode(), ZVyxLink::eTOTAL1);
    // Point 0 begins the first, third and fifth faces, at corners 0, 8 and 16. Each copy gets the
    // full 0.5 rather than a share, since each stands for the whole old point.
    EXPECT_EQ(Weights(cube->GetLink(0)), (std::vector<std::pair<int, double>>{{0, 0.5}, {8, 0.5}, {16, 0.5}}));
}

TEST_F(ZVyxGeometryConverterTest, SplitRefusesMismatchedNormalsAndShapes)
{
    ZVyxMesh* mesh = Mesh(4);
    Polygon(mesh, {0, 1, 2, 3});
    EXPECT_FALSE(mConverter->SplitMeshPerPolygonVertex(mesh)) << "no normals";
    // Three normals for four polygon corners.
    mesh->InitNormals(3);
    EXPECT_FALSE(mConverter->SplitMeshPerPolygonVertex(mesh));
    // The mesh now meets the demand by itself, so the next refusal can only come from the shape.
    mesh->InitNormals(4);
    ZVyxShape* shape = mManager->CreateShape();
    // One point fewer than the mesh. The shape's normals do match, which leaves the point count as
    // the only mismatch.
    shape->InitControlPoints(3);
    shape->InitNormals(4);
    mesh->AddShape(shape, "Short");
    EXPECT_FALSE(mConverter->SplitMeshPerPolygonVertex(mesh));
    EXPECT_EQ(mesh->GetControlPointCount(), 4);
    shape->InitControlPoints(4);
    shape->InitNormals(4);
    EXPECT_TRUE(mConverter->SplitMeshPerPolygonVertex(mesh));
}

// With the first link in mode 0 every old point's weights over all links are made to add up to
// 1 first, and the new links take mode 2.
TEST_F(ZVyxGeometryConverterTest, NormalizedLinksBecomeTotalOne)
{
    // A single triangle uses each point once, so corner numbers equal point numbers and only the
    // weights change.
    ZVyxMesh* mesh = Mesh(3);
    Polygon(mesh, {0, 1, 2});
    mesh->InitNormals(3);
    // Point 1 has weights 1 and 3 over the two links, 4 in total, which become 1/4 and 3/4. The
    // total has to be taken over all links before any of them is rewritten.
    for (double weight : {1.0, 3.0})
    {
        ZVyxLink* link = mManager->CreateLink();
        link->SetLinkMode(ZVyxLink::eNORMALIZE);
        link->AddControlPointIndex(1, weight);
        // The user data must be carried over to the link that replaces this one.
        link->SetUserData("id", "value");
        mesh->AddLink(link);
    }
    ASSERT_TRUE(mConverter->SplitMeshPerPolygonVertex(mesh));
    ASSERT_EQ(mesh->GetLinkCount(), 2);
    EXPECT_EQ(mesh->GetLink(0)->GetLinkMode(), ZVyxLink::eTOTAL1);
    EXPECT_EQ(Weights(mesh->GetLink(0)), (std::vector<std::pair<int, double>>{{1, 0.25}}));
    EXPECT_EQ(Weights(mesh->GetLink(1)), (std::vector<std::pair<int, double>>{{1, 0.75}}));
    EXPECT_EQ(mesh->GetLink(1)->GetUserData(), "value");
}

TEST_F(ZVyxGeometryConverterTest, PatchToNurbOrdersFormsAndKnots)
{
    using P = ZVyxPatch;
    // What one direction of the patch must turn into. Bezier and B-spline directions become order
    // 4, linear ones order 2. An open direction has count + order knots: 7 Bezier points give 11,
    // with the knot between the two segments repeated three times. The closed rows have more: 11
    // for the periodic B-spline of 4 points, 6 for the closed linear one of 3.
    struct Case
    {
        P::EPatchType type;
        int count;
        bool closed;
        int order;
        ZVyxNurb::ENurbType form;
        std::vector<double> knots;
    } cases[] = {
        {P::eBEZIER, 4, false, 4, ZVyxNurb::eOPEN, {0, 0, 0, 0, 1, 1, 1, 1}},
        {P::eBEZIER, 7, false, 4, ZVyxNurb::eOPEN, {0, 0, 0, 0, 1, 1, 1, 2, 2, 2, 2}},
        {P::eBSPLINE, 4, false, 4, ZVyxNurb::eOPEN, {0, 1, 2, 3, 4, 5, 6, 7}},
        {P::eBSPLINE, 4, true, 4, ZVyxNurb::ePERIODIC, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
        {P::eLINEAR, 2, false, 2, ZVyxNurb::eOPEN, {0, 0, 1, 1}},
        {P::eLINEAR, 4, false, 2, ZVyxNurb::eOPEN, {0, 0, 1, 2, 3, 3}},
        {P::eLINEAR, 3, true, 2, ZVyxNurb::eCLOSED, {0, 0, 1, 2, 3, 3}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " count " << c.count << " closed " << c.closed);
        // Only U varies between the rows; V stays linear with two points, hence the fixed V order
        // of 2 below.
        ZVyxPatch* patch = Patch(c.type, c.count, P::eLINEAR, 2, c.closed, false);
        // A weight of 0 in the patch must come out as 1 in the NURBS surface, as the last check of
        // the loop shows.
        patch->GetControlPoints()[0][3] = 0.0;
        ZVyxNurb* nurb = mConverter->PatchToNurb(patch);
        ASSERT_NE(nurb, nullptr);
        EXPECT_EQ(nurb->GetUOrder(), c.order);
        EXPECT_EQ(nurb->GetVOrder(), 2);
        EXPECT_EQ(nurb->GetNurbUType(), c.form);
        EXPECT_EQ(std::vector<double>(nurb->GetUKnotVector(), nurb->GetUKnotVector() + nurb->GetUKnotVectorSize()),
                  c.knots);
        // Multiplicities stay 1 even where the knot vector repeats a value; the repetition is held
        // in the knots alone.
        for (int i = 0; i < nurb->GetUMultiplicitySize(); ++i) EXPECT_EQ(nurb->GetUMultiplicity()[i], 1);
        EXPECT_EQ(nurb->GetUStep(), 4);
        vyxtest::ExpectVector(nurb->GetControlPoints()[1], 1, 0, std::sin(0.9), 1);
        EXPECT_EQ(nurb->GetControlPoints()[0][3], 1.0);
    }
    const int before = mManager->GetNodeAttributeCount();
    // One unsupported type is enough for a refusal, whether it is in U, as here, or in V, as in
    // the next call.
    EXPECT_EQ(mConverter->PatchToNurb(Patch(P::eCARDINAL, 4, P::eBEZIER, 4)), nullptr);
    EXPECT_EQ(mConverter->PatchToNurb(Patch(P::eBEZIER, 4, P::eBEZIER_QUADRIC, 3)), nullptr);
    EXPECT_EQ(mManager->GetNodeAttributeCount(), before + 2) << "only the two patches were made";
}

TEST_F(ZVyxGeometryConverterTest, ConvertPatchToNurbRepairsShapeW)
{
    ZVyxPatch* patch = Patch(ZVyxPatch::eBEZIER, 4, ZVyxPatch::eBEZIER, 4);
    ZVyxShape* shape = ShapeOf(patch, 1.0);
    shape->GetControlPoints()[2][3] = -1.0;
    // The argument 0 still has to give storage for the normals, since the next line writes entry
    // 5.
    shape->InitNormals(0);
    shape->GetNormals()[5][3] = 0.0;
    patch->AddShape(shape, "Up");
    ZVyxNurb* nurb = mConverter->ConvertPatchToNurb(patch);
    ASSERT_EQ(nurb->GetShapeCount(), 1);
    // Shape points and shape normals are both repaired: -1 and 0 each become 1, on the copy only.
    EXPECT_EQ(nurb->GetShape(0)->GetControlPoints()[2][3], 1.0);
    EXPECT_EQ(nurb->GetShape(0)->GetNormals()[5][3], 1.0);
    EXPECT_EQ(shape->GetControlPoints()[2][3], -1.0) << "the patch's shape is unchanged";
}

// The two directions differ in count, order, form, step and knots, so a property that was left
// behind or swapped twice shows up.
TEST_F(ZVyxGeometryConverterTest, FlipNurbTransposesTheGridAndRemapsLinks)
{
    ZVyxNurb* nurb = mManager->CreateNurb();
    nurb->SetOrder(3, 2);
    nurb->InitControlPoints(3, ZVyxNurb::eOPEN, 2, ZVyxNurb::eCLOSED);
    nurb->SetStep(5, 7);
    // U knots start at 10 and V knots at 20, so each value tells which direction it came from.
    for (int i = 0; i < nurb->GetUKnotVectorSize(); ++i) nurb->GetUKnotVector()[i] = 10 + i;
    for (int i = 0; i < nurb->GetVKnotVectorSize(); ++i) nurb->GetVKnotVector()[i] = 20 + i;
    nurb->GetUMultiplicity()[2] = 3;
    // Z holds the point's original index, so a moved point can be traced back.
    for (int k = 0; k < 6; ++k) nurb->GetControlPoints()[k] = ZgeTVector(k % 3, k / 3, k, 1.0);
    ZVyxLink* link = mManager->CreateLink();
    // Index 4 in the grid of 3 columns is column 1, row 1. In the flipped grid of 2 columns the
    // same point is 1 * 2 + 1 = 3.
    link->AddControlPointIndex(4, 1.0);
    nurb->AddLink(link);

    EXPECT_EQ(mConverter->FlipNurb(nullptr, true, true), nullptr);
    ZVyxNurb* flipped = mConverter->FlipNurb(nurb, true, true);
    ASSERT_NE(flipped, nullptr);
    EXPECT_EQ(flipped->GetUCount(), 2);
    EXPECT_EQ(flipped->GetVCount(), 3);
    EXPECT_EQ(flipped->GetUOrder(), 2);
    EXPECT_EQ(flipped->GetVOrder(), 3);
    EXPECT_EQ(flipped->GetUStep(), 7);
    EXPECT_EQ(flipped->GetNurbUType(), ZVyxNurb::eCLOSED);
    EXPECT_EQ(flipped->GetNurbVType(), ZVyxNurb::eOPEN);
    ASSERT_EQ(flipped->GetUKnotVectorSize(), nurb->GetVKnotVectorSize());
    for (int i = 0; i < flipped->GetUKnotVectorSize(); ++i) EXPECT_EQ(flipped->GetUKnotVector()[i], 20 + i);
    for (int i = 0; i < flipped->GetVKnotVectorSize(); ++i) EXPECT_EQ(flipped->GetVKnotVector()[i], 10 + i);
    EXPECT_EQ(flipped->GetVMultiplicity()[2], 3);
    // Column u and row v of the result hold the source's column v and row u, which was stored at u
    // * 3 + v.
    for (int u = 0; u < 2; ++u)
        for (int v = 0; v < 3; ++v)
            vyxtest::ExpectVector(flipped->GetControlPoints()[v * 2 + u], v, u, u * 3 + v, 1);
    EXPECT_EQ(flipped->GetLink(0)->GetControlPointIndices()[0], 3);
    // The remapping is done on a copy of the link; the source still refers to its own grid.
    EXPECT_EQ(nurb->GetLink(0)->GetControlPointIndices()[0], 4);
    // With both flags false, grid and link indices keep their layout.
    ZVyxNurb* same = mConverter->FlipNurb(nurb, false, false);
    EXPECT_EQ(same->GetUCount(), 3);
    EXPECT_EQ(same->GetLink(0)->GetControlPointIndices()[0], 4);
}

// ---- surfaces to meshes ----

TEST_F(ZVyxGeometryConverterTest, BezierPatchBecomesAThirteenByThirteenMesh)
{
    // Four points per direction make three control-point intervals. At 4 steps each, that is 12
    // cells and 13 samples a side: 169 vertices, 288 triangles and 576 UVs, four for each of the
    // 144 cells.
    ZVyxPatch* patch = Patch(ZVyxPatch::eBEZIER, 4, ZVyxPatch::eBEZIER, 4);
    ZVyxLink* link = mManager->CreateLink();
    link->SetLinkMode(ZVyxLink::eTOTAL1);
    link->AddControlPointIndex(0, 0.5);
    patch->AddLink(link);
    patch->AddShape(ShapeOf(patch, 2.0), "Lift");
    ZVyxMesh* mesh = mConverter->TriangulatePatch(patch);
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->GetControlPointCount(), 169);
    EXPECT_EQ(mesh->GetPolygonCount(), 288);
    EXPECT_EQ(mesh->GetTextureUVCount(), 576);
    EXPECT_EQ(mesh->GetPolygonVertex(0, 0), 0);
    // The second corner lies one row further along V, at vertex 13, and the third one column
    // further along U. The UVs expected below follow the same order.
    EXPECT_EQ(mesh->GetPolygonVertex(0, 1), 13);
    EXPECT_EQ(mesh->GetPolygonVertex(0, 2), 1);
    const ZgeVector2* uv = mesh->GetTextureUV();
    const double expected[3][2] = {{0, 0}, {0, 1.0 / 12}, {1.0 / 12, 0}};
    for (int k = 0; k < 3; ++k)
    {
        // UVs are reached through an index, because their list has four entries per cell and does
        // not run parallel to the vertices.
        const int at = mesh->GetTextureUVIndex(0, k);
        EXPECT_DOUBLE_EQ(uv[at].mData[0], expected[k][0]) << k;
        EXPECT_DOUBLE_EQ(uv[at].mData[1], expected[k][1]) << k;
    }
    // The last sample falls on the patch's corner, where a Bezier surface passes through its
    // control point, here point 15.
    vyxtest::ExpectVector(mesh->GetControlPoints()[168], 3, 4.5, std::sin(15 * 0.9), 1, 1e-12);
    ASSERT_NE(mesh->GetNormals(), nullptr);
    EXPECT_EQ(mesh->GetNormals()[7][3], 1.0);

    // The link: 0.5 times the basis weight of point 0, listed by ascending vertex where not 0.
    ASSERT_EQ(mesh->GetLinkCount(), 1);
    EXPECT_EQ(mesh->GetLink(0)->GetLinkMode(), ZVyxLink::eTOTAL1);
    const auto weights = Weights(mesh->GetLink(0));
    // The basis weight of point 0 is 0 in the last column and the last row, so 12 * 12 of the 169
    // vertices are left.
    ASSERT_EQ(weights.size(), 144u);
    for (size_t k = 0; k < weights.size(); ++k)
    {
        const int i = weights[k].first % 13, j = weights[k].first / 13;
        EXPECT_EQ(weights[k].first, j * 13 + i);
        EXPECT_LT(i, 12);
        EXPECT_NEAR(weights[k].second, 0.5 * vyxtest::Bernstein(0, i / 12.0) * vyxtest::Bernstein(0, j / 12.0), 1e-12);
        if (k)
        {
            EXPECT_GT(weights[k].first, weights[k - 1].first);
        }
    }

    // The shape, sampled on the same grid under the same name.
    ASSERT_EQ(mesh->GetShapeCount(), 1);
    EXPECT_STREQ(mesh->GetShapeName(0), "Lift");
    ZVyxShape* shape = mesh->GetShape(0);
    ASSERT_EQ(shape->GetControlPointCount(), 169);
    // A stride of 17 moves one row and four columns at a time, so the checks spread over the grid.
    // The basis weights add up to 1, so raising every control point by 2 raises every sample by
    // exactly 2.
    for (int k = 0; k < 169; k += 17)
    {
        const ZgeTVector& p = mesh->GetControlPoints()[k];
        vyxtest::ExpectVector(shape->GetControlPoints()[k], p[0], p[1], p[2] + 2.0, 1.0, 1e-12);
    }
}

TEST_F(ZVyxGeometryConverterTest, ClosedDirectionAddsASeam)
{
    // Closed in U, 6 points make 6 intervals of 4 steps: 24 columns with no duplicate at the seam.
    // Open in V, 4 B-spline points make a single interval: 4 cells and 5 rows.
    ZVyxPatch* patch = Patch(ZVyxPatch::eBSPLINE, 6, ZVyxPatch::eBSPLINE, 4, true, false);
    ZVyxMesh* mesh = mConverter->TriangulatePatch(patch);
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->GetControlPointCount(), 24 * 5);
    EXPECT_EQ(mesh->GetPolygonCount(), 192);
    // Row 0's seam cell is its 24th: triangles 46 and 47, P10 and P11 in column 0.
    EXPECT_EQ(mesh->GetPolygonVertex(46, 0), 23);
    EXPECT_EQ(mesh->GetPolygonVertex(46, 1), 47);
    // The cell after column 23 wraps back to vertex 0 of the same row. Going on to 24 would reach
    // the next row.
    EXPECT_EQ(mesh->GetPolygonVertex(46, 2), 0);
    EXPECT_EQ(mesh->GetPolygonVertex(47, 2), 24);
    const ZgeVector2* uv = mesh->GetTextureUV();
    EXPECT_DOUBLE_EQ(uv[mesh->GetTextureUVIndex(46, 0)].mData[0], 23.0 / 24);
    // The wrapped corner shares vertex 0 but needs U = 1 here. With that vertex's usual U = 0 the
    // texture would run backwards across the whole width in the last cell.
    EXPECT_DOUBLE_EQ(uv[mesh->GetTextureUVIndex(46, 2)].mData[0], 1.0);
    EXPECT_DOUBLE_EQ(uv[mesh->GetTextureUVIndex(47, 2)].mData[0], 1.0);
    EXPECT_DOUBLE_EQ(uv[mesh->GetTextureUVIndex(47, 2)].mData[1], 1.0 / 4);
}

// Converted NURBS surfaces sample the same surface as their patches (the Bezier one with three
// times the step, since its patch samples each control-point interval).
TEST_F(ZVyxGeometryConverterTest, PatchAndItsNurbAgreePointwise)
{
    using P = ZVyxPatch;
    struct Case
    {
        P::EPatchType u;
        int uCount;
        P::EPatchType v;
        int vCount;
        int factor;
    } cases[] = {{P::eBEZIER, 7, P::eBEZIER, 4, 3}, {P::eBSPLINE, 6, P::eLINEAR, 3, 1}, {P::eLINEAR, 3, P::eBSPLINE, 5, 1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "types " << c.u << " " << c.v);
        ZVyxPatch* patch = Patch(c.u, c.uCount, c.v, c.vCount);
        ZVyxNurb* nurb = mConverter->ConvertPatchToNurb(patch);
        ASSERT_NE(nurb, nullptr);
        // A patch step covers one control-point interval, a NURBS step one knot span, and a cubic
        // Bezier segment has three intervals to one span. Seven points: 6 intervals * 4 = 24 cells
        // for the patch, 2 spans * 12 = 24 for the surface. Without the factor the vertex counts
        // would differ.
        nurb->SetStep(4 * (c.u == P::eBEZIER ? c.factor : 1), 4 * (c.v == P::eBEZIER ? c.factor : 1));
        ZVyxMesh* a = mConverter->TriangulatePatch(patch);
        ZVyxMesh* b = mConverter->TriangulateNurb(nurb);
        ASSERT_NE(a, nullptr);
        ASSERT_NE(b, nullptr);
        ASSERT_EQ(a->GetControlPointCount(), b->GetControlPointCount());
        EXPECT_EQ(a->GetPolygonCount(), b->GetPolygonCount());
        for (int k = 0; k < a->GetControlPointCount(); ++k)
            for (int d = 0; d < 3; ++d)
                ASSERT_NEAR(a->GetControlPoints()[k][d], b->GetControlPoints()[k][d], 1e-6) << "vertex " << k;
    }
}

TEST_F(ZVyxGeometryConverterTest, NurbFormsDecideTheSeam)
{
    for (ZVyxNurb::ENurbType form : {ZVyxNurb::ePERIODIC, ZVyxNurb::eCLOSED, ZVyxNurb::eOPEN})
    {
        for (int order : {2, 3, 4})
        {
            ZVyxNurb* nurb = mManager->CreateNurb();
            nurb->SetOrder(order, 2);
            nurb->InitControlPoints(6, form, 2, ZVyxNurb::eOPEN);
            nurb->SetStep(2, 2);
            // Evenly rising knots leave no span empty, so every span is sampled.
            for (int i = 0; i < nurb->GetUKnotVectorSize(); ++i) nurb->GetUKnotVector()[i] = i;
            const double vk[4] = {0, 0, 1, 1};
            // V is clamped with a single span, so a step of 2 gives two cells and three rows in
            // each case.
            for (int i = 0; i < 4; ++i) nurb->GetVKnotVector()[i] = vk[i];
            Fill(nurb);
            ZVyxMesh* mesh = mConverter->TriangulateNurb(nurb);
            ASSERT_NE(mesh, nullptr) << form << " " << order;
            // Open, 6 points make 6 - order + 1 spans, and the end column is added: order 4 gives
            // 2 * 3 + 1 = 7. Closed and periodic forms use 6 spans at any order, giving 12 columns
            // and no end column.
            const int columns = form == ZVyxNurb::eOPEN ? 2 * (6 - order + 1) + 1 : 12;
            EXPECT_EQ(mesh->GetControlPointCount(), columns * 3);
            // Without an end column the last column is joined to the first, which makes as many
            // cells as columns. An open row has one cell fewer.
            const int cells = form == ZVyxNurb::eOPEN ? columns - 1 : columns;
            EXPECT_EQ(mesh->GetPolygonCount(), 2 * cells * 2) << form << " " << order;
        }
    }
}

// Steps of 0 (the patch default) sample each interval once; sources the evaluators cannot sample
// and blend shapes of the wrong size are refused with nothing made.
TEST_F(ZVyxGeometryConverterTest, ZeroStepsAndRefusedSurfaces)
{
    ZVyxPatch* patch = Patch(ZVyxPatch::eBEZIER, 4, ZVyxPatch::eBEZIER, 4);
    patch->SetStep(0, 0);
    ZVyxMesh* mesh = mConverter->TriangulatePatch(patch);
    ASSERT_NE(mesh, nullptr);
    // Three intervals sampled once each give 4 samples a side.
    EXPECT_EQ(mesh->GetControlPointCount(), 16);

    const int before = mManager->GetNodeAttributeCount();
    ZVyxPatch* wrong = Patch(ZVyxPatch::eBEZIER, 4, ZVyxPatch::eBEZIER, 4);
    ZVyxShape* shape = mManager->CreateShape();
    // The patch has 16 points, the shape 15.
    shape->InitControlPoints(15);
    wrong->AddShape(shape, "Short");
    EXPECT_EQ(mConverter->TriangulatePatch(wrong), nullptr);
    // Three points cannot form a cubic Bezier segment, which takes four.
    EXPECT_EQ(mConverter->TriangulatePatch(Patch(ZVyxPatch::eBEZIER, 3, ZVyxPatch::eBEZIER, 4)), nullptr);
    ZVyxNurb* noKnots = mManager->CreateNurb();
    EXPECT_EQ(mConverter->TriangulateNurb(noKnots), nullptr);
    // The two patches and the empty NURBS surface; the shape made above does not add to this
    // count.
    EXPECT_EQ(mManager->GetNodeAttributeCount(), before + 3) << "only the sources were made";
}

TEST_F(ZVyxGeometryConverterTest, InPlaceKeepsTheShapeCurvesOfLaterTakes)
{
    ZVyxNode* node = mManager->CreateNode("Sheet");
    // The node already has a take node at index 0, so this one gets index 1.
    node->CreateTakeNode("Walk");
    ZVyxPatch* patch = Patch(ZVyxPatch::eBEZIER, 4, ZVyxPatch::eBEZIER, 4);
    node->SetNodeAttribute(patch);
    patch->AddShape(ShapeOf(patch, 1.0), "Lift");
    patch->AddShape(ShapeOf(patch, -1.0), "Drop");
    // Channel 1 is the second shape, "Drop". Using a channel and a take other than 0 shows that
    // both indices are carried over.
    ZFCurve* walk = patch->GetShapeChannelCurve(node->GetTakeNode(1), 1);
    ASSERT_NE(walk, nullptr);
    vyxtest::AddKey(walk, 0.0, 10.0f);
    vyxtest::AddKey(walk, 1.5, 60.0f);
    // A key in take 0, which must not survive the conversion.
    vyxtest::AddKey(patch->GetShapeChannelCurve(node->GetTakeNode(0), 0), 1.0, 5.0f);

    ASSERT_TRUE(mConverter->TriangulateInPlace(node));
    // The attribute is fetched from the node again, because the conversion has put a new one in
    // the patch's place.
    ZVyxNodeAttribute* attribute = node->GetNodeAttribute();
    ASSERT_EQ(attribute->GetAttributeType(), ZVyxNodeAttribute::eMESH);
    ZVyxMesh* mesh = static_cast<ZVyxMesh*>(attribute);
    EXPECT_EQ(mesh->GetPolygonCount(), 288);
    ASSERT_EQ(mesh->GetShapeCount(), 2);
    ZFCurve* kept = mesh->GetShapeChannelCurve(node->GetTakeNode(1), 1);
    ASSERT_NE(kept, nullptr);
    ASSERT_EQ(kept->KeyGetCount(), 2);
    EXPECT_EQ(kept->KeyGetTime(1), vyxtest::Seconds(1.5));
    EXPECT_FLOAT_EQ(kept->KeyGet(1).GetValue(), 60.0f);
    EXPECT_EQ(mesh->GetShapeChannelCurve(node->GetTakeNode(0), 0)->KeyGetCount(), 0) << "take 0 is fresh";

    // Meshes are triangulated in place too; attributes without geometry are refused.
    ASSERT_TRUE(mConverter->TriangulateInPlace(node));
    ZVyxNode* other = mManager->CreateNode("Empty");
    ZVyxNull* null = mManager->CreateNull();
    other->SetNodeAttribute(null);
    EXPECT_FALSE(mConverter->TriangulateInPlace(other));
    // A refusal must leave the node's attribute attached.
    EXPECT_EQ(other->GetNodeAttribute(), null);
    // The same node again: its attribute is a mesh, and this conversion accepts only a patch.
    EXPECT_FALSE(mConverter->ConvertPatchToNurbInPlace(node));
}

TEST_F(ZVyxGeometryConverterTest, PatchToNurbInPlace)
{
    ZVyxNode* node = mManager->CreateNode("Sheet");
    ZVyxPatch* patch = Patch(ZVyxPatch::eBSPLINE, 5, ZVyxPatch::eLINEAR, 2);
    node->SetNodeAttribute(patch);
    // Taken after the patch was made, so an equal count later means one attribute was added and
    // one removed.
    const int before = mManager->GetNodeAttributeCount();
    ASSERT_TRUE(mConverter->ConvertPatchToNurbInPlace(node));
    EXPECT_EQ(node->GetNodeAttribute()->GetAttributeType(), ZVyxNodeAttribute::eNURB);
    EXPECT_EQ(mManager->GetNodeAttributeCount(), before) << "the patch was destroyed";
}

TEST_F(ZVyxGeometryConverterTest, TheManagerOwnsItsConverters)
{
    // The one made in SetUp.
    EXPECT_EQ(mManager->GetGeometryConverterCount(), 1);
    ZVyxGeometryConverter* second = mManager->CreateGeometryConverter();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(mManager->GetGeometryConverterCount(), 2);
    EXPECT_TRUE(mManager->DestroyGeometryConverter(second));
    // The pointer is stale by now, so the manager has to check it against its own list by address
    // alone and report failure without touching the object.
    EXPECT_FALSE(mManager->DestroyGeometryConverter(second));
    EXPECT_EQ(mManager->GetGeometryConverterCount(), 1);
}
