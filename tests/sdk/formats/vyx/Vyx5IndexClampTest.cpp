// UV indices a VYX 5 file holds outside its UV list (negative, equal to its size, past it) are
// read as 0; every index inside it is kept.
#include "tests/support/SceneFixture.h"
#include "SceneFiles.h"
#include "sdk/formats/vyx/ZVyxWriter5.h"
#include "sdk/scene/ZVyxLayer.h"
#include "sdk/scene/ZVyxMesh.h"
#include "sdk/scene/ZVyxNode.h"
#include "sdk/scene/ZVyxScene.h"
#include "sdk/scene/ZVyxSceneRoot.h"
#include "sdk/scene/ZVyxTexture.h"
#include "tests/support/TempFiles.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace vyxplugins_200602;

namespace
{
// The test writes a textured mesh with some UV indices outside its list, reads the file back and
// compares the whole index array. The temporary home holds the file, which the binary pass writes
// over the ASCII one.
class Vyx5IndexClamp : public vyxtest::SceneFixture
{
protected:
    vyxtest::TempHome mHome;
};
} // namespace

TEST_F(Vyx5IndexClamp, IndicesOutsideTheListReadAsZero)
{
    // Two UVs: 0 and 1 are inside; -1, 2 (the size) and 3 are not.
    const std::vector<int> written = {1, 2, 0, -1, 3, 1};
    // Position by position: 1 stays, 2 becomes 0, the real 0 stays, -1 and 3 become 0, and the
    // last 1 stays. Six go in and six come out, so a bad index is replaced, not dropped.
    const std::vector<int> expected = {1, 0, 0, 0, 0, 1};
    for (int mode : {int(ZVyxWriterVyx::eAscii), int(ZVyxWriterVyx::eBinary)})
    {
        SCOPED_TRACE(mode == ZVyxWriterVyx::eAscii ? "ASCII" : "binary");
        ZVyxScene* scene = mManager->CreateScene();
        ZVyxNode* node = mManager->CreateNode("Quad");
        ASSERT_TRUE(scene->GetRootNode()->AddChild(node));
        ZVyxMesh* mesh = mManager->CreateMesh();
        node->SetNodeAttribute(mesh);
        // Six points serve two triangles that share none, so the mesh has six corners, one for
        // each written index.
        ASSERT_TRUE(mesh->InitControlPoints(6));
        for (int i = 0; i < 6; ++i)
            mesh->GetControlPoints()[i] = ZgeTVector(i, i % 2, 0, 0);
        for (int p = 0; p < 2; ++p)
        {
            mesh->BeginPolygon();
            // The first triangle takes points 0 to 2 and the second 3 to 5, as p * 3 + v gives 3,
            // 4 and 5 for p = 1.
            for (int v = 0; v < 3; ++v)
                mesh->AddPolygon(p * 3 + v);
            mesh->EndPolygon();
        }
        mesh->CreateLayer();
        ZVyxLayerElementUV* uvs = mesh->GetLayer(0)->GetOrCreateUVs();
        // With this mapping the index array holds one entry per polygon corner, so its length must
        // match the six corners made above.
        uvs->SetMappingMode(eBY_POLYGON_VERTEX);
        uvs->SetReferenceMode(eINDEX_TO_DIRECT);
        uvs->GetDirectArray().Add(ZgeVector2(0.25, 0));
        uvs->GetDirectArray().Add(ZgeVector2(1, 0.5));
        for (int index : written)
            uvs->GetIndexArray().Add(index);
        // A VYX 5 file keeps UVs for a textured mesh only.
        ZVyxLayerElementTexture* element = mesh->GetLayer(0)->GetOrCreateTextures();
        // One texture covers the whole mesh, so a single index, 0, is enough.
        element->SetMappingMode(eALL_SAME);
        ZVyxTexture* texture = mManager->CreateTexture("Wood");
        texture->SetFileName("wood.jpg");
        element->GetDirectArray().Add(texture);
        element->GetIndexArray().Add(0);
        scene->GetSceneRoot()->AddTexture(texture);

        ZVyxScene* back = vyxtest::ThroughVyx5(mManager, scene, mHome.Path() + "/uv.vyx", mode);
        ZVyxNode* quad = back->GetRootNode()->FindChild("Model::Quad", true);
        ASSERT_NE(quad, nullptr);
        auto* read = dynamic_cast<ZVyxMesh*>(quad->GetNodeAttribute());
        ASSERT_NE(read, nullptr);
        ASSERT_NE(read->GetLayer(0), nullptr);
        ZVyxLayerElementUV* readUvs = read->GetLayer(0)->GetUVs();
        ASSERT_NE(readUvs, nullptr);
        // The list must still hold two UVs; if it had grown while reading, 2 or 3 could have
        // become valid and the expected zeros would be wrong.
        ASSERT_EQ(readUvs->GetDirectArray().GetCount(), 2);
        std::vector<int> got;
        for (int index : readUvs->GetIndexArray())
            got.push_back(index);
        EXPECT_EQ(got, expected);
    }
}
