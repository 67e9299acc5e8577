// A scene written by the VYX 6 writer and read back by the VYX 6 reader: written again with a
// fixed clock it gives the same bytes; ASCII and encrypted files give the same scene.
#include "tests/support/SceneFixture.h"
#include "SceneFiles.h"
#include "sdk/formats/vyx/ZStreamOptionsVyx.h"
#include "sdk/formats/vyx/ZVyxReader6.h"
#include "sdk/formats/vyx/ZVyxWriter6.h"
#include "sdk/io/ZVyxFormat.h"
#include "sdk/scene/ZVyxLayer.h"
#include "sdk/scene/ZVyxMesh.h"
#include "sdk/scene/ZVyxNode.h"
#include "sdk/scene/ZVyxNull.h"
#include "sdk/scene/ZVyxScene.h"
#include "tests/support/FixedFormatClock.h"
#include "tests/support/TempFiles.h"

#include <gtest/gtest.h>

#include <string>

using namespace vyxplugins_200602;
using namespace vyxplugins_200602_ZBaselib;
using vyxtest::Slurp;

namespace
{
class RoundTrip : public vyxtest::SceneFixture
{
protected:
    void SetUp() override
    {
        SceneFixture::SetUp();
        mScene = mManager->CreateScene();
        BuildScene(mScene);
    }
    vyxtest::FixedFormatClock mClock;
    void BuildScene(ZVyxScene* scene)
    {
        ZVyxNode* root = scene->GetRootNode();
        ZVyxNode* cube = mManager->CreateNode("Cube");
        ASSERT_TRUE(root->AddChild(cube));
        cube->SetDefaultLclTranslation(ZgeTVector(1.5, -2.0, 3.25, 0.0));
        cube->SetShadingMode(4);
        ZVyxMesh* mesh = mManager->CreateMesh();
        cube->SetNodeAttribute(mesh);
        ASSERT_TRUE(mesh->InitControlPoints(5));
        for (int i = 0; i < 5; ++i)
            mesh->GetControlPoints()[i] = ZgeTVector(i, 0.5 * i, -i, 0.0);
        const int polygons[2][4] = {{0, 1, 2, -1}, {1, 2, 3, 4}};
        for (const auto& p : polygons)
        {
            mesh->BeginPolygon();
            for (int v : p)
                if (v >= 0) mesh->AddPolygon(v);
            mesh->EndPolygon();
        }
        mesh->CreateLayer();
        ZVyxLayerElementNormal* normals = mesh->GetLayer(0)->GetOrCreateNormals();
        normals->SetMappingMode(eBY_POLYGON_VERTEX);
        for (int i = 0; i < 7; ++i)
            normals->GetDirectArray().Add(ZgeTVector(0, 0, i % 2 ? 1 : -1, 0));
        ZVyxLayerElementUV* uvs = mesh->GetLayer(0)->GetOrCreateUVs();
        uvs->SetMappingMode(eBY_POLYGON_VERTEX);
        uvs->SetReferenceMode(eINDEX_TO_DIRECT);
        uvs->GetDirectArray().Add(ZgeVector2(0, 0));
        uvs->GetDirectArray().Add(ZgeVector2(1, 0.5));
        for (int i = 0; i < 7; ++i)
            uvs->GetIndexArray().Add(i % 2);
        ZVyxNode* child = mManager->CreateNode("Handle");
        ASSERT_TRUE(cube->AddChild(child));
        child->SetVisibility(false);
        child->SetNodeAttribute(mManager->CreateNull());
        ZVyxNode* lamp = mManager->CreateNode("Lamp");
        ASSERT_TRUE(root->AddChild(lamp));
        lamp->SetNodeAttribute(ZVyxNode::CreateLightOf(mManager));
        ZVyxNode* camera = mManager->CreateNode("Shot");
        ASSERT_TRUE(child->AddChild(camera));
        camera->SetNodeAttribute(ZVyxNode::CreateCameraOf(mManager));
    }
    std::string Path(const char* name) { return mHome.Path() + "/" + name; }
    bool Write(ZVyxScene* scene, const std::string& path, int mode, const char* password = nullptr)
    {
        return vyxtest::WriteSceneFile(mManager, scene, path, mode, password);
    }
    ZVyxScene* Read(const std::string& path, const char* password = nullptr)
    {
        ZVyxScene* scene = mManager->CreateScene();
        ZStreamOptionsVyx options;
        if (password) options.SetPassword(password);
        ZVyxReaderVyx6 reader(mManager);
        EXPECT_TRUE(reader.FileOpen(path.c_str())) << reader.GetStatusText();
        EXPECT_TRUE(reader.Read(scene, &options)) << reader.GetStatusText();
        EXPECT_EQ(reader.GetWarningCount(), 0) << (reader.GetWarningCount() ? reader.GetWarning(0) : "");
        return scene;
    }
    vyxtest::TempHome mHome;
    ZVyxScene* mScene = nullptr;
};
} // namespace

TEST_F(RoundTrip, BinaryWrittenAgainIsByteIdentical)
{
    ASSERT_TRUE(Write(mScene, Path("a.vyx"), ZVyxWriterVyx6::eBinary));
    ZVyxScene* back = Read(Path("a.vyx"));
    ASSERT_TRUE(Write(back, Path("b.vyx"), ZVyxWriterVyx6::eBinary));
    const std::string a = Slurp(Path("a.vyx")), b = Slurp(Path("b.vyx"));
    ASSERT_GT(a.size(), 1000u);
    EXPECT_TRUE(a == b) << "sizes " << a.size() << " and " << b.size();

    // What came back, checked by hand.
    ZVyxNode* root = back->GetRootNode();
    ASSERT_EQ(root->GetChildCount(), 2);
    ZVyxNode* cube = root->GetChild(0);
    EXPECT_STREQ(cube->GetName(), "Model::Cube");
    EXPECT_EQ(cube->GetShadingMode(), 4);
    EXPECT_EQ(cube->GetDefaultLclTranslation()[2], 3.25);
    auto* mesh = dynamic_cast<ZVyxMesh*>(cube->GetNodeAttribute());
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->GetControlPointCount(), 5);
    ASSERT_EQ(mesh->GetPolygonCount(), 2);
    EXPECT_EQ(mesh->GetPolygonSize(1), 4);
    EXPECT_EQ(mesh->GetPolygonVertex(1, 3), 4);
    ASSERT_NE(mesh->GetLayer(0)->GetUVs(), nullptr);
    EXPECT_EQ(mesh->GetLayer(0)->GetUVs()->GetIndexArray().GetCount(), 7);
    ASSERT_EQ(cube->GetChildCount(), 1);
    EXPECT_FALSE(cube->GetChild(0)->GetVisibility());
    ASSERT_EQ(cube->GetChild(0)->GetChildCount(), 1);
    EXPECT_NE(cube->GetChild(0)->GetChild(0)->GetCamera(), nullptr);
    EXPECT_NE(root->GetChild(1)->GetLight(), nullptr);
}

TEST_F(RoundTrip, AsciiAndEncryptedGiveTheSameScene)
{
    ASSERT_TRUE(Write(mScene, Path("ref.vyx"), ZVyxWriterVyx6::eBinary));
    ASSERT_TRUE(Write(mScene, Path("text.vyx"), ZVyxWriterVyx6::eAscii));
    ASSERT_TRUE(Write(mScene, Path("locked.vyx"), ZVyxWriterVyx6::eEncrypted, "secret"));
    // The scene read from the encrypted file, written as binary, is the reference byte for byte.
    ASSERT_TRUE(Write(Read(Path("locked.vyx"), "secret"), Path("from-locked.vyx"), ZVyxWriterVyx6::eBinary));
    EXPECT_TRUE(Slurp(Path("from-locked.vyx")) == Slurp(Path("ref.vyx")));
    // ASCII keeps fifteen digits, so its scene is compared in its own form: the same text.
    ASSERT_TRUE(Write(Read(Path("text.vyx")), Path("text2.vyx"), ZVyxWriterVyx6::eAscii));
    EXPECT_TRUE(Slurp(Path("text2.vyx")) == Slurp(Path("text.vyx")));
}
