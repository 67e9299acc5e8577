/*
 * Checks the geometry, material, texture, camera and light libraries that the writer makes from a
 * scene. Most tests start from the fixture's cube, whose 8 points, 6 polygons and 24 polygon
 * corners explain the counts and index lists expected here. Layer elements, materials or textures
 * are added to it, the scene is written, and the document is queried by XPath. Two promises run
 * through the tests: the writer leaves the scene's own materials alone, and nodes that share a
 * mesh share its geometry too unless an offset of their own moves the points.
 */
#include "sdk/fcurve/ZFCurve.h"
#include "sdk/scene/ZVyxCamera.h"
#include "sdk/scene/ZVyxLight.h"
#include "sdk/scene/ZVyxMaterial.h"
#include "sdk/scene/ZVyxMesh.h"
#include "sdk/scene/ZVyxTexture.h"
#include "tests/sdk/formats/collada/ColladaWriterFixture.h"

#include <gtest/gtest.h>

#include <unistd.h>

using namespace vyxplugins_200602;
using namespace vyxplugins_200602_ZBaselib;

namespace
{
class ColladaGeometry : public vyxtest::ColladaWriterFixture
{
};

TEST_F(ColladaGeometry, CubeWithTwoUVLayers)
{
    ZVyxMesh* mesh = AddCube("Box");
    AddUVs(mesh, 0, "map1");
    AddUVs(mesh, 1, "map2");
    ASSERT_TRUE(WriteScene());
    ExpectValid();
    EXPECT_EQ(Text("//c:geometry/@id"), "Box-lib");
    // The count is of floats, not points: 8 points with 3 coordinates each.
    EXPECT_EQ(Text("//c:source[@id='Box-lib-Position']/c:float_array/@count"), "24");
    EXPECT_EQ(Texts("//c:source[starts-with(@id, 'Box-lib-UV')]/@name"), (std::vector<std::string>{"map1", "map2"}));
    EXPECT_EQ(Texts("//c:polygons/c:input/@offset"), (std::vector<std::string>{"0", "1", "2"}));
    EXPECT_EQ(Texts("//c:polygons/c:input/@set"), (std::vector<std::string>{"0", "1"}));
    EXPECT_EQ(Text("//c:polygons/@count"), "6");
    // Each corner takes three indexes, one per input offset: the point, the index in map1 and the
    // index in map2. The second polygon runs over points 4 6 7 5 and both layers give its corners
    // 0 to 3.
    EXPECT_EQ(Texts("//c:polygons/c:p")[1], "4 0 0 6 1 1 7 2 2 5 3 3");
    EXPECT_EQ(Text("//c:instance_geometry/@url"), "#Box-lib");
}

// The index each layer element gives the corners of the cube's second polygon (points 4 6 7
// 5, corners 4 to 7): by polygon vertex the corner (directly or through the index array), by
// control point the point. An element without items, or indices past its items, is not
// written at all: no source and no input.
TEST_F(ColladaGeometry, LayerElementIndicesByMapping)
{
    struct Case
    {
        const char* name;
        EMappingMode mapping;
        EReferenceMode reference;
        int items;
        int indexShift; // the index array gives corner q the item (q + shift) % items
        const char* p;  // of the second polygon, "" when the element is left out
    } const cases[] = {
        {"by polygon vertex, direct", eBY_POLYGON_VERTEX, eDIRECT, 24, 0, "4 4 6 5 7 6 5 7"},
        {"by polygon vertex, indexed", eBY_POLYGON_VERTEX, eINDEX_TO_DIRECT, 5, 1, "4 0 6 1 7 2 5 3"},
        {"by control point", eBY_VERTICE, eDIRECT, 8, 0, "4 4 6 6 7 7 5 5"},
        {"no items", eBY_POLYGON_VERTEX, eINDEX_TO_DIRECT, 0, 0, ""},
        {"an index past the items", eBY_POLYGON_VERTEX, eINDEX_TO_DIRECT, 3, 1, ""},
        {"fewer items than corners", eBY_POLYGON_VERTEX, eDIRECT, 23, 0, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The box of the case before has to go first, or the new one would not get the id Box-lib
        // that the queries name.
        mManager->DestroyNode(mScene->GetRootNode()->FindChild("Box", true), true);
        ZVyxMesh* mesh = AddCube("Box");
        mesh->CreateLayer();
        ZVyxLayerElementNormal* normals = mesh->GetLayer(0)->GetOrCreateNormals();
        normals->SetMappingMode(c.mapping);
        normals->SetReferenceMode(c.reference);
        for (int i = 0; i < c.items; ++i) normals->GetDirectArray().Add(ZgeTVector(0, 0, i, 0));
        // The index array gets one entry for each of the 24 corners. Without items the entries are
        // 0, which also keeps the remainder from dividing by zero.
        if (c.reference == eINDEX_TO_DIRECT)
            for (int q = 0; q < 24; ++q) normals->GetIndexArray().Add(c.items ? (q + c.indexShift) % c.items : 0);
        // Only the last corner points past the items 0 to 2, and it lies in another polygon than
        // the one compared. One bad index must drop the element for the whole mesh.
        if (std::string(c.name) == "an index past the items") normals->GetIndexArray().SetAt(23, 3);
        ASSERT_TRUE(WriteScene());
        ExpectValid();
        if (*c.p)
        {
            EXPECT_EQ(Texts("//c:polygons/c:p")[1], c.p);
            EXPECT_EQ(Text("//c:polygons/c:input[@semantic='NORMAL']/@source"), "#Box-lib-Normal0");
        }
        else
        {
            // Without the normal input a corner takes a single index, the point.
            EXPECT_EQ(Texts("//c:polygons/c:p")[1], "4 6 7 5");
            EXPECT_EQ(Count("//c:source[@id='Box-lib-Normal0']"), 0u);
            EXPECT_EQ(Count("//c:polygons/c:input[@semantic='NORMAL']"), 0u);
        }
    }
}

TEST_F(ColladaGeometry, PolygonsByMaterialWithTextures)
{
    AddMaterialCube();
    // Taken before the write and compared after it, to prove that exporting adds no material to
    // the scene's manager.
    const int materialsBefore = mManager->GetMaterialCount();

    ASSERT_TRUE(WriteScene());
    ExpectValid();
    EXPECT_EQ(Texts("//c:polygons/@material"), (std::vector<std::string>{"Box_1", "Plain"}));
    // The cube's 6 polygons are split into one element per material, so the position of a polygon
    // within its element is not its number in the mesh.
    EXPECT_EQ(Texts("//c:polygons/@count"), (std::vector<std::string>{"3", "3"}));
    // Polygon 1 is the second of "Plain": its corners 4 to 7 carry UV indexes 0 to 3.
    EXPECT_EQ(Texts("//c:polygons[@material='Plain']/c:p")[0], "4 0 6 1 7 2 5 3");
    EXPECT_EQ(Texts("//c:instance_material/@symbol"), (std::vector<std::string>{"Box_1", "Plain"}));
    // The texture's coordinates "UV0" are the geometry's set 0.
    EXPECT_EQ(Texts("//c:instance_material/c:bind_vertex_input/@semantic"), (std::vector<std::string>{"UV0", "UV0"}));
    EXPECT_EQ(Texts("//c:instance_material/c:bind_vertex_input/@input_set"), (std::vector<std::string>{"0", "0"}));
    EXPECT_EQ(Text("//c:effect[@id='Box_1-fx']//c:transparency/c:float"), "0.750000");
    EXPECT_EQ(Text("//c:effect[@id='Box_1-fx']//c:shininess/c:float"), "64.000000");
    EXPECT_EQ(Text("//c:effect[@id='Plain-fx']//c:shininess/c:float"), "128.000000");
    EXPECT_EQ(Text("//c:image/@id"), "wood_x0020_grain-image");
    EXPECT_EQ(Text("//c:image/c:init_from"), "file:///C:/maps/wood.tif");
    EXPECT_EQ(Text("//c:effect[@id='Box_1-fx']//c:diffuse/c:texture/@texcoord"), "UV0");
    // A textured diffuse slot holds the texture in place of a colour, not beside it.
    EXPECT_EQ(Count("//c:effect[@id='Box_1-fx']//c:diffuse/c:color"), 0u);
    // The texture names a sampler, the sampler a surface and the surface the image.
    EXPECT_EQ(Text("//c:effect[@id='Box_1-fx']//c:diffuse/c:texture/@texture"), "wood_x0020_grain-image-sampler");
    EXPECT_EQ(Text("//c:effect[@id='Box_1-fx']/c:profile_COMMON/c:newparam[@sid='wood_x0020_grain-image-sampler']/c:sampler2D/c:source"),
              "wood_x0020_grain-image-surface");
    EXPECT_EQ(Text("//c:effect[@id='Box_1-fx']/c:profile_COMMON/c:newparam[@sid='wood_x0020_grain-image-surface']/c:surface/c:init_from"),
              "wood_x0020_grain-image");
    EXPECT_EQ(mManager->GetMaterialCount(), materialsBefore);
}

TEST_F(ColladaGeometry, TextureWithoutMaterialGetsOneInTheDocumentOnly)
{
    ZVyxMesh* mesh = AddCube("Box");
    mesh->CreateLayer();
    ZVyxTexture* decal = mManager->CreateTexture("decal");
    decal->SetFileName("maps/my decal#1.png");
    decal->SetMaterialMode(1);
    ZVyxLayerElementTexture* textures = mesh->GetLayer(0)->GetOrCreateTextures();
    // One texture serves the whole mesh, so a single entry in the direct array is enough.
    textures->SetMappingMode(eALL_SAME);
    textures->GetDirectArray().Add(decal);
    const int materialsBefore = mManager->GetMaterialCount();
    // Written from the document's folder, the relative name stays as it is.
    char old[4096];
    ASSERT_NE(getcwd(old, sizeof old), nullptr);
    ASSERT_EQ(chdir(PathOf("").c_str()), 0);
    // The result is kept and asserted after the old working directory is restored, so that a
    // failed write does not leave later tests in this folder.
    const bool written = WriteScene();
    ASSERT_EQ(chdir(old), 0);
    ASSERT_TRUE(written);
    ExpectValid();
    EXPECT_EQ(Text("//c:polygons/@material"), "decal-DIFFUSE-Material");
    EXPECT_EQ(Text("//c:material/@id"), "decal-DIFFUSE-Material");
    // The file name becomes a URI: the space turns into %20 and the # into %23, since a bare #
    // would start a fragment and cut the name short.
    EXPECT_EQ(Text("//c:image/c:init_from"), "maps/my%20decal%231.png");
    // This has to stand before the fresh material below is made, which would raise the count.
    EXPECT_EQ(mManager->GetMaterialCount(), materialsBefore);
    // The document's material looks as a new material of the SDK does.
    ZVyxMaterial* fresh = mManager->CreateMaterial("Fresh");
    ZgeRGBVector diffuse;
    fresh->GetDiffuse(diffuse);
    // The two blanks after the first number belong to the expected text, which is compared
    // character by character.
    EXPECT_EQ(Text("//c:effect//c:ambient/c:color"), "0.200000  0.200000 0.200000 1.000000");
    EXPECT_EQ(Text("//c:effect//c:shininess/c:float"), "6.400000");
    EXPECT_NEAR(diffuse.mData[0], 0.8, 1e-6);
    // The SDK keeps shininess as a fraction and the document holds it times 128, so 6.4 stands for
    // 0.05.
    EXPECT_NEAR(fresh->GetShininess() * 128.0, 6.4, 1e-6);
}

TEST_F(ColladaGeometry, CamerasAndLights)
{
    AddCamerasAndLights();
    ASSERT_TRUE(WriteScene());
    ExpectValid();
    EXPECT_EQ(Text("//c:camera[@id='Cam-lib']//c:yfov"), "45.000000");
    // The ratio is the horizontal aperture over the vertical one, about 3.6 / 2.4.
    EXPECT_EQ(Text("//c:camera[@id='Cam-lib']//c:aspect_ratio"), "1.499471");
    EXPECT_EQ(Text("//c:camera[@id='Cam-lib']//c:vertical_aperture"), "2.400290");
    EXPECT_EQ(Text("//c:camera[@id='Cam-lib']//c:horizontal_aperture"), "3.599170");
    EXPECT_EQ(Text("//c:camera[@id='Ortho-lib']//c:vertical_aperture"), "2.539990");
    EXPECT_EQ(Count("//c:camera[@id='Ortho-lib']//c:orthographic/c:xmag"), 1u);
    EXPECT_EQ(Text("//c:node[@id='Cam']/c:instance_camera/@url"), "#Cam-lib");
    EXPECT_EQ(Text("//c:light[@id='Spot-lib']//c:spot/c:color"), "1.000000 0.500000 0.000000");
    EXPECT_EQ(Count("//c:light[@id='Spot-lib']//c:falloff_angle"), 1u);
    // The falloff angle belongs to the spot alone; a point light must not carry one.
    EXPECT_EQ(Count("//c:light[@id='Point-lib']//c:falloff_angle"), 0u);
    EXPECT_EQ(Text("//c:light[@id='Spot-lib']//c:intensity"), "1.000000");
    EXPECT_EQ(Count("//c:light"), 3u);
    EXPECT_EQ(Count("//c:node[@id='Odd']/c:instance_light"), 0u);
}
} // namespace

// Nodes sharing a mesh instance one geometry, each binding its materials; a node whose geometric
// offset moves its points gets a geometry of its own. Read back, the sharers share again.
TEST_F(ColladaGeometry, NodesSharingAMeshInstanceOneGeometry)
{
    ZVyxMesh* mesh = AddMaterialCube();
    ZVyxNode* twin = AddNode("Twin");
    twin->SetDefaultLclTranslation(ZgeTVector(5.0, 0.0, 0.0));
    // The twin holds the same mesh object as the box, not a copy. Its own translation moves the
    // node and not the points, so it does not stand in the way of sharing.
    ASSERT_TRUE(twin->ShareNodeAttribute(mesh));
    ZVyxNode* moved = AddNode("Moved");
    // A geometric offset applies to the mesh below this node without being part of the node's
    // transform, so it has to be worked into the points. That makes them differ from those of the
    // box.
    moved->SetGeometricTranslation(0, ZgeTVector(0.0, 0.0, 3.0));
    ASSERT_TRUE(moved->ShareNodeAttribute(mesh));

    ASSERT_TRUE(WriteScene());
    ExpectValid();
    EXPECT_EQ(Count("//c:geometry"), 2u);
    EXPECT_EQ(Texts("//c:instance_geometry/@url"), (std::vector<std::string>{"#Box-lib", "#Box-lib", "#Moved-lib"}));
    // Three instances with two materials each; sharing a geometry does not spare an instance its
    // own bindings.
    EXPECT_EQ(Count("//c:instance_geometry/c:bind_material//c:instance_material"), 6u);

    ASSERT_TRUE(ReadBack()) << mStatusText;
    ZVyxNode* box = mRead->GetRootNode()->FindChild("Box", true);
    ZVyxNode* readTwin = mRead->GetRootNode()->FindChild("Twin", true);
    ZVyxNode* readMoved = mRead->GetRootNode()->FindChild("Moved", true);
    ASSERT_TRUE(box && readTwin && readMoved && box->GetMesh() && readMoved->GetMesh());
    // The pointers are compared, not the contents: equal but separate meshes would mean that the
    // sharing was lost.
    EXPECT_EQ(box->GetMesh(), readTwin->GetMesh());
    EXPECT_NE(box->GetMesh(), readMoved->GetMesh());
    EXPECT_DOUBLE_EQ(readTwin->GetDefaultLclTranslation()[0], 5.0);
    ASSERT_EQ(readMoved->GetMesh()->GetControlPointCount(), 8);
    EXPECT_NEAR(readMoved->GetMesh()->GetControlPoints()[4][2], 4.0, 1e-6); // (0, 0, 1) moved up 3
    // The offset of the moved node must not leak into the shared mesh.
    EXPECT_NEAR(box->GetMesh()->GetControlPoints()[4][2], 1.0, 1e-6);
}
