/*
 * Builds small meshes with known numbers and checks what comes back from their control points,
 * polygons and layer elements, and from the links and shapes attached to them. The order of calls
 * matters: control points come before corners, because a corner outside them is refused, and a
 * mapping mode is chosen before the polygons whose indices it stores. Later steps work on that
 * state: normals are computed from it, a copy duplicates it, and a split followed by a merge
 * renumbers points and corners together. The last test uses a link alone, without a mesh.
 */
#include "GeometryTestSupport.h"
#include "tests/support/SceneFixture.h"
#include "sdk/scene/ZVyxLink.h"
#include "sdk/scene/ZVyxMesh.h"
#include "sdk/scene/ZVyxShape.h"

#include <gtest/gtest.h>

#include <vector>

using namespace vyxplugins_200602;

namespace
{
class ZVyxMeshTest : public vyxtest::SceneFixture
{
protected:
    // The unit square (0,0,0), (1,0,0), (1,1,0), (0,1,0) as one polygon, with a fifth point unused.
    ZVyxMesh* UnitSquare()
    {
        ZVyxMesh* mesh = mManager->CreateMesh();
        mesh->InitControlPoints(5);
        const double xy[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        for (int i = 0; i < 4; ++i) mesh->GetControlPoints()[i] = ZgeTVector(xy[i][0], xy[i][1], 0.0);
        mesh->GetControlPoints()[4] = ZgeTVector(5.0, 5.0, 5.0);
        mesh->BeginPolygon();
        for (int i = 0; i < 4; ++i) mesh->AddPolygon(i);
        mesh->EndPolygon();
        return mesh;
    }
};

// A null pointer gives an empty vector, so a missing array fails the comparison instead of being
// read. The count must not exceed what the array holds, since nothing checks it here.
std::vector<int> Values(const int* data, int count)
{
    return data ? std::vector<int>(data, data + count) : std::vector<int>();
}

using vyxtest::ExpectVector;
} // namespace

TEST_F(ZVyxMeshTest, MaterialIndicesAreStoredByPolygon)
{
    ZVyxMesh* mesh = mManager->CreateMesh();
    mesh->InitControlPoints(3);
    mesh->InitMaterialIndices(eBY_POLYGON);
    for (int material : {2, 0, 1})
    {
        mesh->BeginPolygon(material);
        for (int i = 0; i < 3; ++i) mesh->AddPolygon(i);
    }
    EXPECT_EQ(mesh->GetMaterialMappingMode(), eBY_POLYGON);
    EXPECT_EQ(Values(mesh->GetMaterialIndices(), 3), (std::vector<int>{2, 0, 1}));
    EXPECT_EQ(mesh->GetLayer(0)->GetMaterials()->GetIndexArray().GetCount(), 3);
}

TEST_F(ZVyxMeshTest, FirstPolygonCreatesAMaterialElementThatRecordsNothing)
{
    ZVyxMesh* mesh = mManager->CreateMesh();
    mesh->InitControlPoints(3);
    // InitMaterialIndices is not called, so BeginPolygon itself creates layer 0 and its material
    // element. With no mapping mode material 0 is not recorded, and GetMaterialIndices gives null
    // for the empty array.
    mesh->BeginPolygon(0, -1, 0);
    ZVyxLayer* layer = mesh->GetLayer(0);
    ASSERT_NE(layer, nullptr);
    ASSERT_NE(layer->GetMaterials(), nullptr);
    EXPECT_EQ(layer->GetMaterials()->GetMappingMode(), eNO_MAPPING_INFORMATION);
    EXPECT_EQ(layer->GetMaterials()->GetIndexArray().GetCount(), 0);
    EXPECT_EQ(layer->GetTextures(), nullptr);
    EXPECT_EQ(mesh->GetMaterialIndices(), nullptr);
}

TEST_F(ZVyxMeshTest, MaterialIndicesByVerticeNeedControlPoints)
{
    ZVyxMesh* mesh = mManager->CreateMesh();
    // One index per point cannot be set up without points, so the mode stays at no mapping, though
    // the material element exists afterwards.
    mesh->InitMaterialIndices(eBY_VERTICE);
    EXPECT_EQ(mesh->GetMaterialMappingMode(), eNO_MAPPING_INFORMATION);
    EXPECT_EQ(mesh->GetLayer(0)->GetMaterials()->GetIndexArray().GetCount(), 0);
    mesh->InitControlPoints(4);
    mesh->InitMaterialIndices(eBY_VERTICE);
    EXPECT_EQ(mesh->GetMaterialMappingMode(), eBY_VERTICE);
    EXPECT_EQ(Values(mesh->GetMaterialIndices(), 4), (std::vector<int>{0, 0, 0, 0}));
    // Asking for no mapping does not clear the element; it becomes eALL_SAME with a single index.
    mesh->InitMaterialIndices(eNO_MAPPING_INFORMATION);
    EXPECT_EQ(mesh->GetMaterialMappingMode(), eALL_SAME);
    EXPECT_EQ(mesh->GetLayer(0)->GetMaterials()->GetIndexArray().GetCount(), 1);
}

TEST_F(ZVyxMeshTest, TextureIndicesByPolygonOrAllSame)
{
    ZVyxMesh* mesh = mManager->CreateMesh();
    mesh->InitControlPoints(3);
    mesh->InitTextureIndices(eBY_POLYGON);
    for (int texture : {4, 7})
    {
        mesh->BeginPolygon(-1, texture);
        for (int i = 0; i < 3; ++i) mesh->AddPolygon(i);
    }
    EXPECT_EQ(mesh->GetTextureMappingMode(), eBY_POLYGON);
    EXPECT_EQ(Values(mesh->GetTextureIndices(), 2), (std::vector<int>{4, 7}));
    EXPECT_EQ(mesh->GetLayer(0)->GetTextures()->GetReferenceMode(), eINDEX_TO_DIRECT);
    // Textures do not take a mapping by point, as materials do: the request ends as eALL_SAME, and
    // one index replaces the two.
    mesh->InitTextureIndices(eBY_VERTICE);
    EXPECT_EQ(mesh->GetTextureMappingMode(), eALL_SAME);
    EXPECT_EQ(mesh->GetLayer(0)->GetTextures()->GetIndexArray().GetCount(), 1);
}

TEST_F(ZVyxMeshTest, UVIndicesByCornerAndOutOfRange)
{
    ZVyxMesh* mesh = mManager->CreateMesh();
    mesh->InitControlPoints(4);
    mesh->InitTextureUVIndices(eBY_POLYGON_VERTEX);
    mesh->BeginPolygon();
    // AddPolygon returns the polygon's size after the new corner, hence i + 1. Its second argument
    // is the corner's UV index.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(mesh->AddPolygon(i, i), i + 1);
    EXPECT_EQ(mesh->GetTextureUVMappingMode(), eBY_POLYGON_VERTEX);
    EXPECT_EQ(mesh->GetTextureUVIndex(0, 2), 2);
    EXPECT_EQ(mesh->GetTextureUVIndex(0, 4), -1);
    EXPECT_EQ(mesh->GetTextureUVIndex(1, 0), -1);
    mesh->SetTextureUVIndex(0, 1, 9);
    EXPECT_EQ(mesh->GetTextureUVIndex(0, 1), 9);
    // Another mapping stores no index per corner.
    mesh->InitTextureUVIndices(eBY_VERTICE);
    EXPECT_EQ(mesh->GetTextureUVIndex(0, 2), -1);
    mesh->InitTextureUV(3);
    mesh->AddTextureUV(ZgeVector2(0.5, 0.25));
    ASSERT_EQ(mesh->GetTextureUVCount(), 4);
    EXPECT_EQ(mesh->GetTextureUV()[3][0], 0.5);
    EXPECT_EQ(mesh->GetTextureUV()[0][1], 0.0);
}

TEST_F(ZVyxMeshTest, PolygonNumberingAndQueries)
{
    ZVyxMesh* mesh = mManager->CreateMesh();
    mesh->InitControlPoints(8);
    mesh->BeginPolygon(-1, -1, 3);
    EXPECT_EQ(mesh->AddPolygon(4), 1);
    EXPECT_EQ(mesh->AddPolygon(5), 2);
    EXPECT_EQ(mesh->AddPolygon(6), 3);
    mesh->BeginPolygon(-1, -1, 8);
    for (int i : {0, 1, 2, 3}) mesh->AddPolygon(i);
    EXPECT_EQ(mesh->GetPolygonCount(), 2);
    EXPECT_EQ(mesh->GetPolygonSize(1), 4);
    // The valid indices are 0 and 1, so the count itself is the first one out of range.
    EXPECT_EQ(mesh->GetPolygonSize(mesh->GetPolygonCount()), -1);
    EXPECT_EQ(mesh->GetPolygonGroup(0), 3);
    EXPECT_EQ(mesh->GetPolygonGroup(2), -1);
    EXPECT_EQ(mesh->GetPolygonVertex(1, 3), 3);
    EXPECT_EQ(mesh->GetPolygonVertex(1, 4), -1);
    EXPECT_EQ(mesh->GetPolygonVertex(0, -1), -1);
    EXPECT_EQ(Values(mesh->GetPolygonVertices(), 7), (std::vector<int>{4, 5, 6, 0, 1, 2, 3}));
    EXPECT_FALSE(mesh->HasRepeatedPolygonVertex());
    mesh->BeginPolygon();
    for (int i : {4, 4, 7}) mesh->AddPolygon(i);
    EXPECT_TRUE(mesh->HasRepeatedPolygonVertex());
}

TEST_F(ZVyxMeshTest, CornersOutsideTheControlPointsAreRefused)
{
    ZVyxMesh* mesh = mManager->CreateMesh();
    mesh->InitControlPoints(3);
    EXPECT_EQ(mesh->AddPolygon(0), -1) << "no polygon begun";
    mesh->BeginPolygon();
    // With three points the valid indices are 0 to 2, so these are one past the end, a negative
    // one and a very large one.
    for (int bad : {3, -1, 1 << 30})
    {
        EXPECT_EQ(mesh->AddPolygon(bad), -1) << bad;
        EXPECT_EQ(mesh->GetError().GetErrorCode(), ZVyxGeometry::eParameterOutOfRange);
    }
    // A refused corner leaves no trace: the polygon is still empty, and the next good corner
    // returns 1.
    EXPECT_EQ(mesh->GetPolygonSize(0), 0);
    EXPECT_EQ(mesh->AddPolygon(2), 1);
    EXPECT_EQ(Values(mesh->GetPolygonVertices(), 1), (std::vector<int>{2}));
}

TEST_F(ZVyxMeshTest, NormalsStayInBoundsWhenPointsShrinkAfterwards)
{
    ZVyxMesh* mesh = UnitSquare();
    // Cut the points below what the corners use: the computation skips the missing points.
    mesh->InitControlPoints(2);
    // The polygon still names points 0 to 3 while only 0 and 1 remain. The normal array follows
    // the point count, and point 0 ends with a zero normal.
    mesh->ComputeVertexNormals(false);
    ASSERT_EQ(mesh->GetLayer(0)->GetNormals()->GetDirectArray().GetCount(), 2);
    ExpectVector(mesh->GetNormals()[0], 0, 0, 0, 1);
    EXPECT_FALSE(mesh->CheckIfVertexNormalsCCW());
}

TEST_F(ZVyxMeshTest, VertexNormalsOfTheUnitSquareFollowTheWinding)
{
    ZVyxMesh* mesh = UnitSquare();
    // The square's edges (1,0,0) and (0,1,0) have the cross product (0,0,1), so its
    // counterclockwise order gives normals along +Z. The fifth point belongs to no polygon, and
    // its normal stays zero.
    mesh->ComputeVertexNormals(false);
    ZVyxLayerElementNormal* normals = mesh->GetLayer(0)->GetNormals();
    EXPECT_EQ(normals->GetMappingMode(), eBY_VERTICE);
    EXPECT_EQ(normals->GetReferenceMode(), eDIRECT);
    ASSERT_EQ(normals->GetDirectArray().GetCount(), 5);
    for (int i = 0; i < 4; ++i) ExpectVector(mesh->GetNormals()[i], 0, 0, 1, 1);
    ExpectVector(mesh->GetNormals()[4], 0, 0, 0, 1);
    EXPECT_TRUE(mesh->CheckIfVertexNormalsCCW());

    // The flag reverses the normals but not the corners, so the two no longer agree and the check
    // turns false.
    mesh->ComputeVertexNormals(true);
    for (int i = 0; i < 4; ++i) ExpectVector(mesh->GetNormals()[i], 0, 0, -1, 1);
    ExpectVector(mesh->GetNormals()[4], 0, 0, 0, 1);
    EXPECT_FALSE(mesh->CheckIfVertexNormalsCCW());
}

TEST_F(ZVyxMeshTest, NormalsModesAndCornerNormals)
{
    ZVyxMesh* mesh = UnitSquare();
    EXPECT_EQ(mesh->GetNormalsMappingMode(), eBY_VERTICE);
    // Four matches the corners, not the five points, and the mode changes to one normal per
    // corner.
    mesh->InitNormals(4);
    EXPECT_EQ(mesh->GetNormalsMappingMode(), eBY_POLYGON_VERTEX);
    mesh->GetNormals()[2] = ZgeTVector(0.0, 1.0, 0.0);
    ZgeTVector normal(9.0, 9.0, 9.0);
    mesh->GetPolygonVertexNormal(0, 2, normal);
    ExpectVector(normal, 0, 1, 0, 1);
    // Corner 4 does not exist, so the output keeps what the previous call wrote.
    mesh->GetPolygonVertexNormal(0, 4, normal);
    ExpectVector(normal, 0, 1, 0, 1);
    mesh->SetNormalsMappingMode(eBY_POLYGON);
    EXPECT_EQ(mesh->GetNormalsMappingMode(), eBY_POLYGON_VERTEX);
    mesh->SetNormalsMappingMode(eBY_VERTICE);
    EXPECT_EQ(mesh->GetNormalsMappingMode(), eBY_VERTICE);
}

TEST_F(ZVyxMeshTest, CopyTakesPolygonsLayersAndPoints)
{
    ZVyxMesh* mesh = UnitSquare();
    mesh->ComputeVertexNormals(false);
    ZVyxMesh* copy = mManager->CreateMesh();
    copy->Copy(*mesh);
    EXPECT_EQ(copy->GetControlPointCount(), 5);
    EXPECT_EQ(copy->GetPolygonCount(), 1);
    EXPECT_EQ(copy->GetPolygonVertex(0, 3), 3);
    ASSERT_NE(copy->GetNormals(), nullptr);
    // Different pointers show that the copy has its own normals, so a change to one mesh's array
    // does not reach the other's.
    EXPECT_NE(copy->GetNormals(), mesh->GetNormals());
    ExpectVector(copy->GetNormals()[1], 0, 0, 1, 1);
    copy->Reset();
    EXPECT_EQ(copy->GetPolygonCount(), 0);
    EXPECT_EQ(copy->GetLayerCount(), 0);
    EXPECT_EQ(copy->GetControlPointCount(), 0);
    EXPECT_STREQ(copy->GetTypeName().Buffer(), "Mesh");
}

TEST_F(ZVyxMeshTest, SplitByCornerAndMergeBack)
{
    // Two triangles sharing the edge 0-2, with normals and UVs per corner, a link and a shape.
    ZVyxMesh* mesh = mManager->CreateMesh();
    mesh->InitControlPoints(4);
    const double xy[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int i = 0; i < 4; ++i) mesh->GetControlPoints()[i] = ZgeTVector(xy[i][0], xy[i][1], 0.0);
    mesh->InitTextureUVIndices(eBY_POLYGON_VERTEX);
    mesh->InitTextureUV(6);
    // Each UV carries its own number, as the normals do below, so a value found after the split
    // tells which corner it came from.
    for (int i = 0; i < 6; ++i) mesh->GetTextureUV()[i] = ZgeVector2(i, 10 + i);
    mesh->BeginPolygon();
    for (int i : {0, 1, 2}) mesh->AddPolygon(i, i);
    mesh->BeginPolygon();
    // Corners 3, 4 and 5 go to points 0, 2 and 3, so points 0 and 2 each serve two corners.
    const int second[3][2] = {{0, 3}, {2, 4}, {3, 5}};
    for (const auto& corner : second) mesh->AddPolygon(corner[0], corner[1]);
    mesh->InitNormals(6);
    for (int n = 0; n < 6; ++n) mesh->GetNormals()[n] = ZgeTVector(0.0, 0.0, n + 1.0);
    ZVyxLink* link = mManager->CreateLink();
    link->AddControlPointIndex(0, 0.5);
    link->AddControlPointIndex(2, 0.25);
    mesh->AddLink(link);
    ZVyxShape* shape = mManager->CreateShape();
    shape->InitControlPoints(4);
    shape->GetControlPoints()[2] = ZgeTVector(7.0, 7.0, 7.0);
    mesh->AddShape(shape, "Up");

    ZVyxSplitList list(16);
    // The list has one entry per control point, holding the corners that use it. A point's first
    // corner keeps the old index and a further one gets a new index counted on from 4: corner 3 at
    // point 0 becomes point 4, and corner 4 at point 2 becomes point 5, with the UV (4, 14).
    mesh->BuildSplitList(list, false);
    ASSERT_EQ(list.GetCount(), 4);
    ASSERT_EQ(list[0]->GetCount(), 2);
    EXPECT_EQ((*list[0])[1].mCorner, 3);
    EXPECT_EQ((*list[0])[1].mIndex, 4);
    EXPECT_EQ((*list[2])[1].mIndex, 5);
    EXPECT_EQ((*list[2])[1].mUV[1], 14.0);
    mesh->SplitPoints(list);
    // The list holds pointers, so it is destroyed only after SplitPoints has read it.
    ZVyxMesh::DestroySplitList(list);

    ASSERT_EQ(mesh->GetControlPointCount(), 6);
    EXPECT_EQ(Values(mesh->GetPolygonVertices(), 6), (std::vector<int>{0, 1, 2, 4, 5, 3}));
    EXPECT_EQ(mesh->GetControlPoints()[5], ZgeTVector(1.0, 1.0, 0.0));
    // With one point per corner, normals and UVs can move from corners to points: point 4 takes z
    // = 4 from corner 3, and point 5 takes UV 4 from corner 4.
    EXPECT_EQ(mesh->GetNormalsMappingMode(), eBY_VERTICE);
    ExpectVector(mesh->GetNormals()[4], 0, 0, 4, 1);
    ExpectVector(mesh->GetNormals()[0], 0, 0, 1, 1);
    EXPECT_EQ(mesh->GetTextureUV()[5][0], 4.0);
    EXPECT_EQ(mesh->GetLayer(0)->GetUVs()->GetReferenceMode(), eDIRECT);
    // The link and the shape follow the new points: point 4 takes the weight 0.5 of point 0, and
    // point 5 takes the 0.25 of point 2 and the shape's (7,7,7).
    EXPECT_EQ(Values(link->GetControlPointIndices(), 4), (std::vector<int>{0, 2, 4, 5}));
    EXPECT_EQ(link->GetControlPointWeights()[3], 0.25);
    ASSERT_EQ(shape->GetControlPointCount(), 6);
    EXPECT_EQ(shape->GetControlPoints()[5], ZgeTVector(7.0, 7.0, 7.0));

    ZDynamicArrayTemplate<int> map(16);
    // With the first flag set nothing merges: points 0 and 4 share a position but differ in normal
    // and UV. With it cleared, the map sends 4 to 0 and 5 to 2.
    EXPECT_FALSE(mesh->BuildMergeList(map, true, false));
    ASSERT_TRUE(mesh->BuildMergeList(map, false, false));
    EXPECT_EQ(Values(map.Data(), 6), (std::vector<int>{0, 1, 2, 3, 0, 2}));
    mesh->MergePoints(map);
    EXPECT_EQ(mesh->GetControlPointCount(), 4);
    EXPECT_EQ(Values(mesh->GetPolygonVertices(), 6), (std::vector<int>{0, 1, 2, 0, 2, 3}));
    // Once merged, points 0 and 2 have two different normals each, so the normals return to one
    // per corner with the values from before the split.
    EXPECT_EQ(mesh->GetNormalsMappingMode(), eBY_POLYGON_VERTEX);
    for (int n = 0; n < 6; ++n) ExpectVector(mesh->GetNormals()[n], 0, 0, n + 1.0, 1);
    EXPECT_EQ(Values(link->GetControlPointIndices(), link->GetControlPointIndicesCount()), (std::vector<int>{0, 2}));
    EXPECT_EQ(shape->GetControlPointCount(), 4);
}

// Dropping the points at or past a count keeps every other point with its weight, in order,
// and the link's user data.
TEST_F(ZVyxMeshTest, LinkKeepingPointsBelowACountKeepsItsUserData)
{
    const struct
    {
        int count;
        std::vector<int> indices;
        std::vector<double> weights;
    } rows[] = {
        {8, {0, 5, 2, 7}, {0.5, 0.25, 1.0, 0.125}},
        {5, {0, 2}, {0.5, 1.0}},
        {0, {}, {}},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.count);
        ZVyxLink* link = mManager->CreateLink();
        const int indices[] = {0, 5, 2, 7};
        const double weights[] = {0.5, 0.25, 1.0, 0.125};
        for (int i = 0; i < 4; ++i)
            link->AddControlPointIndex(indices[i], weights[i]);
        link->SetUserData("Tag", "kept");
        // The count is compared with the point index, not with the position in the list: a count
        // of 5 drops points 5 and 7 and keeps 0 and 2, with the weights 0.5 and 1.0.
        link->KeepControlPointsBelow(row.count);
        ASSERT_EQ(link->GetControlPointIndicesCount(), int(row.indices.size()));
        for (size_t i = 0; i < row.indices.size(); ++i)
        {
            EXPECT_EQ(link->GetControlPointIndices()[i], row.indices[i]);
            EXPECT_EQ(link->GetControlPointWeights()[i], row.weights[i]);
        }
        EXPECT_STREQ(link->GetUserDataID().Buffer(), "Tag");
        EXPECT_STREQ(link->GetUserData().Buffer(), "kept");
        mManager->DestroyLink(link);
    }
}
