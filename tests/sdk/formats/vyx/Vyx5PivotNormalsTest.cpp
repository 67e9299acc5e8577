// The VYX 5 writer moves a mesh's points by its pivot and turns its normals by the pivot's
// rotation alone: a normal along an edge comes out along that edge's written direction.
#include "tests/support/SceneFixture.h"
#include "SceneFiles.h"
#include "sdk/formats/vyx/ZVyxWriter5.h"
#include "sdk/io/ZVyx.h"
#include "sdk/scene/ZVyxLayer.h"
#include "sdk/scene/ZVyxMesh.h"
#include "sdk/scene/ZVyxNode.h"
#include "sdk/scene/ZVyxScene.h"
#include "tests/support/TempFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace vyxplugins_200602;

namespace
{
// The test gives a mesh a pivot, writes it as ASCII and reads the raw fields with ZVyx instead of
// the scene reader, so it sees the numbers exactly as the writer left them. The temporary home
// holds the file.
class Vyx5PivotNormals : public vyxtest::SceneFixture
{
protected:
    vyxtest::TempHome mHome;
};

// Reads a field of doubles from the block the file object currently stands in. A missing field
// gives an empty list, which the size checks in the test then report.
std::vector<double> Vyx5PivotField(ZVyx& f, const char* name)
{
    std::vector<double> values;
    if (!f.FieldReadBegin(name)) return values;
    // The first resize makes room for the announced count; the second cuts the list to the number
    // of values really read.
    values.resize(size_t(f.FieldReadGetCount()));
    values.resize(size_t(f.FieldReadDoubles(values.data(), int(values.size()))));
    // Closes the field opened above, so that the next one can be looked up.
    f.FieldReadEnd();
    return values;
}
} // namespace

TEST_F(Vyx5PivotNormals, NormalsTurnAsTheEdgesTheyRunAlong)
{
    // Rotations about one axis and about two, with a translation and a uniform scale that the
    // normals must not take.
    const ZgeTVector rotations[] = {ZgeTVector(0, 0, 90, 1), ZgeTVector(30, 0, 60, 1), ZgeTVector(0, -45, 20, 1)};
    for (const ZgeTVector& rotation : rotations)
    {
        SCOPED_TRACE(testing::Message() << rotation[0] << " " << rotation[1] << " " << rotation[2]);
        ZVyxScene* scene = mManager->CreateScene();
        ZVyxNode* node = mManager->CreateNode("Box");
        ASSERT_TRUE(scene->GetRootNode()->AddChild(node));
        ZVyxMesh* mesh = mManager->CreateMesh();
        node->SetNodeAttribute(mesh);
        // Points: the origin and one step along each axis; normals: the three axes.
        ASSERT_TRUE(mesh->InitControlPoints(4));
        const ZgeTVector points[4] = {ZgeTVector(0, 0, 0, 0), ZgeTVector(1, 0, 0, 0), ZgeTVector(0, 1, 0, 0),
                                      ZgeTVector(0, 0, 1, 0)};
        for (int i = 0; i < 4; ++i)
            mesh->GetControlPoints()[i] = points[i];
        mesh->BeginPolygon();
        for (int v : {0, 1, 2})
            mesh->AddPolygon(v);
        mesh->EndPolygon();
        mesh->CreateLayer();
        ZVyxLayerElementNormal* normals = mesh->GetLayer(0)->GetOrCreateNormals();
        normals->SetMappingMode(eBY_VERTICE);
        // Point 0 needs a normal so that normal i belongs to point i. Its direction doesn't
        // matter, as the loop at the end starts with point 1.
        normals->GetDirectArray().Add(ZgeTVector(0, 0, 1, 0));
        // Points 1 to 3 are unit steps along the axes, so each serves as its own normal and runs
        // along the edge from the origin to that point.
        for (int i = 1; i < 4; ++i)
            normals->GetDirectArray().Add(points[i]);
        mesh->SetPivot(ZgeAffineMatrix(ZgeTVector(5, -3, 2, 1), rotation, ZgeTVector(2, 2, 2, 1)));
        const std::string path = mHome.Path() + "/pivot.vyx";
        ASSERT_TRUE(vyxtest::WriteSceneFile<ZVyxWriterVyx>(mManager, scene, path, ZVyxWriterVyx::eAscii));

        ZVyx f;
        ASSERT_TRUE(f.FileOpen(path.c_str(), false, true, nullptr)) << f.GetLastErrorString();
        // Both fields lie inside the model's block, so it has to be entered before they are looked
        // up.
        ASSERT_TRUE(f.FieldReadBegin("Model"));
        ASSERT_TRUE(f.FieldReadBlockBegin());
        const std::vector<double> vertices = Vyx5PivotField(f, "Vertices");
        const std::vector<double> written = Vyx5PivotField(f, "Normals");
        // Four points of three coordinates give 12 values; the loop below reads up to index 3 * 3
        // + 2 = 11.
        ASSERT_EQ(vertices.size(), 12u);
        ASSERT_EQ(written.size(), 12u);
        for (int axis = 1; axis < 4; ++axis)
        {
            double edge[3], length = 0;
            for (int c = 0; c < 3; ++c)
            {
                // Subtracting the written origin cancels the pivot's translation, leaving an edge
                // that carries just the rotation and the scale of 2.
                edge[c] = vertices[size_t(axis * 3 + c)] - vertices[size_t(c)];
                length += edge[c] * edge[c];
            }
            length = std::sqrt(length);
            EXPECT_NEAR(length, 2.0, 1e-9) << "the points take the scale";
            // Dividing by the length, 2, takes the scale out of the edge. A normal that had taken
            // the scale would be twice too long, and one that had taken the translation would be
            // off by (5, -3, 2).
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(written[size_t(axis * 3 + c)], edge[c] / length, 1e-9) << "axis " << axis << " " << c;
        }
    }
}
