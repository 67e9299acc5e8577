// Damaged VYX 5 files: cuts and bit flips spread over a binary and an ASCII file of a scene with
// a hierarchy, a skinned mesh of every per-mesh field with a shape, a NURBS, a patch, a rest pose
// and a character, read through the VYX 5 reader without a crash, a hang or an unbounded
// allocation.
#include "tests/support/CharacterClasses.h"
#include "fuzz/VyxSceneFuzzCommon.h"
#include "sdk/formats/vyx/ZStreamOptionsVyx.h"
#include "sdk/formats/vyx/ZVyxReader5.h"
#include "sdk/formats/vyx/ZVyxWriter5.h"
#include "sdk/io/IVyxObject.h"
#include "sdk/scene/ZVyxLayer.h"
#include "sdk/scene/ZVyxLink.h"
#include "sdk/scene/ZVyxMesh.h"
#include "sdk/scene/ZVyxNode.h"
#include "sdk/scene/ZVyxNurb.h"
#include "sdk/scene/ZVyxPose.h"
#include "sdk/scene/ZVyxScene.h"
#include "sdk/scene/ZVyxShape.h"
#include "tests/support/CappedHooks.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

using namespace vyxplugins_200602;
using namespace vyxplugins_200602_ZBaselib;

namespace
{
// Builds a small scene, writes it as a VYX 5 file in memory and reads it back, whole or damaged.
// Golden gives the bytes of the sound file in the mode asked for, and Read turns bytes into a node
// count, or -1 for a refusal. The first test damages the bytes under a cap on allocation and asks
// only that each read ends; the second hands the sound bytes to the fuzzer's own entry point. Both
// rely on the scene having six nodes: the root, Parent, Cube, Bone, Sheet and Lid.
class Vyx5Hostile : public vyxtest::CharacterSceneFixture
{
protected:
    std::vector<char> Golden(int mode)
    {
        ZVyxScene* scene = mManager->CreateScene();
        ZVyxNode* parent = mManager->CreateNode("Parent");
        ZVyxNode* cube = mManager->CreateNode("Cube");
        EXPECT_TRUE(scene->GetRootNode()->AddChild(parent));
        EXPECT_TRUE(parent->AddChild(cube));
        EXPECT_TRUE(parent->SetLookAtNode(cube));
        ZVyxMesh* mesh = mManager->CreateMesh();
        cube->SetNodeAttribute(mesh);
        EXPECT_TRUE(mesh->InitControlPoints(4));
        // The bits of i give the corners of a unit square: 0 is (0,0), 1 is (1,0), 2 is (0,1) and
        // 3 is (1,1).
        for (int i = 0; i < 4; ++i)
            mesh->GetControlPoints()[i] = ZgeTVector(i & 1, i >> 1, 0, 0);
        for (int p = 0; p < 2; ++p)
        {
            mesh->BeginPolygon(-1, -1, p);
            // p = 0 gives the triangle 0,1,2 and p = 1 gives 0,2,3, six corners in all; the fuzzer
            // test counts them.
            for (int v : {0, 1 + p, 2 + p})
                mesh->AddPolygon(v);
            mesh->EndPolygon();
        }
        mesh->InitNormals(4);
        ZVyxLayerElementColor* colors = mesh->GetLayer(0)->SetVertexColors(new ZVyxLayerElementColor);
        colors->SetMappingMode(eBY_VERTICE);
        for (int i = 0; i < 4; ++i)
            colors->GetDirectArray().Add(ZgeRGBAVector(1, 0, 0, 1));
        ZVyxLayerElementTexture* textures = mesh->GetLayer(0)->GetOrCreateTextures();
        textures->SetMappingMode(eBY_POLYGON);
        textures->GetIndexArray().Add(0);
        textures->GetIndexArray().Add(0);
        // A second layer, so that the file holds textures on two layers and UVs on the upper one.
        mesh->CreateLayer();
        textures = mesh->GetLayer(1)->GetOrCreateTextures();
        textures->GetIndexArray().Add(0);
        ZVyxLayerElementUV* uvs = mesh->GetLayer(1)->GetOrCreateUVs();
        uvs->SetMappingMode(eBY_VERTICE);
        for (int i = 0; i < 4; ++i)
            uvs->GetDirectArray().Add(ZgeVector2(i, 0));
        ZVyxNode* bone = mManager->CreateNode("Bone");
        EXPECT_TRUE(parent->AddChild(bone));
        ZVyxLink* link = mManager->CreateLink();
        link->SetLink(bone);
        link->SetAssociateModel(parent);
        link->AddControlPointIndex(3, 0.5);
        link->SetTransformParentMatrix(ZgeAffineMatrix());
        mesh->AddLink(link);
        ZVyxPose* pose = mManager->CreatePose("Rest", false);
        pose->Add("Model::Bone", bone, ZgeMatrix(), true);
        scene->AddPose(pose);
        ZVyxShape* shape = mManager->CreateShape();
        EXPECT_TRUE(shape->InitControlPoints(4));
        // The shape repeats the mesh's points except point 2, which is raised to z = 1.
        for (int i = 0; i < 4; ++i)
            shape->GetControlPoints()[i] = ZgeTVector(i & 1, i >> 1, i == 2 ? 1 : 0, 0);
        EXPECT_GE(mesh->AddShape(shape, "Bulge"), 0);
        ZVyxNode* sheet = mManager->CreateNode("Sheet");
        EXPECT_TRUE(parent->AddChild(sheet));
        ZVyxNurb* nurb = mManager->CreateNurb();
        sheet->SetNodeAttribute(nurb);
        EXPECT_TRUE(nurb->SetOrder(2, 2));
        EXPECT_TRUE(nurb->InitControlPoints(2, ZVyxNurb::eOPEN, 2, ZVyxNurb::eCLOSED));
        ZVyxNode* lid = mManager->CreateNode("Lid");
        EXPECT_TRUE(parent->AddChild(lid));
        ZVyxPatch* patch = mManager->CreatePatch();
        lid->SetNodeAttribute(patch);
        EXPECT_TRUE(patch->InitControlPoints(2, ZVyxPatch::eBEZIER, 2, ZVyxPatch::eLINEAR));
        EXPECT_GE(scene->CreateCharacter("Hero"), 0);
        ZStreamOptionsVyx options;
        ZVyxWriterVyx writer(mManager);
        writer.SetFileMode(mode);
        // The writer fills this block directly, so it must stay in place until FileClose. It is
        // cut to the written size afterwards, so that cuts and flips fall on file bytes and not on
        // the unused rest.
        std::vector<char> buffer(size_t(1) << 20);
        EXPECT_TRUE(writer.FileCreateMemory(buffer.data(), buffer.size()));
        EXPECT_TRUE(writer.Write(scene, &options));
        EXPECT_TRUE(writer.FileClose());
        buffer.resize(size_t(writer.GetWrittenSize()));
        return buffer;
    }
    // The nodes read, the root included; -1 when the file could not be opened or read.
    int Read(const char* data, size_t size)
    {
        IVyxObject file;
        if (!file.FileOpen(data, size, false, false, nullptr)) return -1;
        // The scene is made only once the file is open, so the early return above leaves none
        // behind.
        ZVyxScene* scene = mManager->CreateScene();
        ZStreamOptionsVyx options;
        ZVyxReaderVyx reader(mManager);
        const bool read = reader.Read(scene, &options, &file);
        const int nodes = read ? scene->GetRootNode()->GetChildCount(true) + 1 : -1;
        // The scene goes after a failed read too; otherwise every damaged file would leave a
        // partly filled scene in the manager. The nodes have to be counted before this.
        mManager->DestroyScene(scene, true);
        return nodes;
    }
};
} // namespace

TEST_F(Vyx5Hostile, CutsAndBitFlipsNeverCrash)
{
    vyxtest::CappedHooks cap(size_t(64) << 20);
    for (int mode : {ZVyxWriterVyx::eBinary, ZVyxWriterVyx::eAscii})
    {
        const std::vector<char> golden = Golden(mode);
        // The undamaged file must read in full first. Without this check the loops below could
        // pass on a file that is refused at its start.
        EXPECT_EQ(Read(golden.data(), golden.size()), 6) << mode;
        // The step is more than a sixtieth of the size, so there are at most 60 cuts; for 6000
        // bytes it is 101. The + 1 keeps it above zero for a tiny file. The first cut leaves no
        // bytes at all. The result is ignored, as a cut file may be read or refused.
        for (size_t cut = 0; cut < golden.size(); cut += golden.size() / 60 + 1)
            Read(golden.data(), cut);
        std::vector<char> flipped = golden;
        for (size_t at = 5; at < golden.size(); at += golden.size() / 60 + 1)
        {
            // The bit follows from the position, so the flips do not all hit the same bit of a
            // byte: byte 5 has bit 5 flipped. The byte is put back after the read, so a file has
            // one wrong bit at a time.
            flipped[at] = char(flipped[at] ^ (1 << (at % 8)));
            Read(flipped.data(), flipped.size());
            flipped[at] = golden[at];
        }
    }
    // The damaged sizes and counts must not have led to an allocation that the cap had to refuse.
    EXPECT_EQ(vyxtest::CappedHooks::sRefused, 0);
}

// The scene fuzzer reads a VYX 5 file through the VYX 5 reader; the seed among its inputs is the
// binary file above (VYX_WRITE_SEED=1 writes it again).
TEST_F(Vyx5Hostile, TheFuzzerReadsVersion5FilesWithTheVersion5Reader)
{
    const std::vector<char> golden = Golden(ZVyxWriterVyx::eBinary);
    const std::string seed = std::string(VYX_FUZZ_DIR) + "/corpus/scene/quad-vyx5-binary.vyx";
    // Writing the seed is a side effect on request. The checks below use the bytes in memory, so
    // they do not depend on the seed file being there or up to date.
    if (std::getenv("VYX_WRITE_SEED")) std::ofstream(seed, std::ios::binary).write(golden.data(), std::streamsize(golden.size()));
    const auto* bytes = reinterpret_cast<const uint8_t*>(golden.data());
    const vyxfuzz::SceneCounts counts = vyxfuzz::RunSceneInput(bytes, golden.size());
    EXPECT_TRUE(counts.read);
    EXPECT_EQ(counts.nodes, 6);
    EXPECT_EQ(counts.corners, 6);
}
