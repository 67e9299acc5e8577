/*
 * Checks how materials and textures pass between host scenes and scene files, in both directions.
 * The export tests put a scene together as text, load it into the host, export it and inspect the
 * scene read back from the written file. Nodes in that text name their material by number, so the
 * id given to a material line must match the node's "mtl" line. The import tests either ask the
 * plugin's own material and texture classes for host objects, or write a file with the SDK and run
 * a whole import on it. Import options are shared through GetVyxOrvUserParams and must be set
 * before the import runs.
 */
#include "host/HostGeometry.h"
#include "host/HostMaterial.h"
#include "plugin/export/VyxOrvExport.h"
#include "plugin/import/VyxOrvImport.h"
#include "plugin/common/VyxOrvMaterial.h"
#include "sdk/formats/vyx/ZVyxExporter.h"
#include "sdk/scene/ZVyxLayer.h"
#include "sdk/scene/ZVyxMesh.h"
#include "tests/plugin/PluginSceneTest.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{
using namespace vyxplugins_200602;

// A standard material line: name, shininess, self-illumination amount.
std::string MaterialLine(int id, const char* name, float shininess = 0.1f, float selfIllum = 0.0f)
{
    // std::to_string writes floats with six decimals, so 0.25 becomes "0.250000". The closing line
    // end lets callers join lines directly.
    return "stdmtl " + std::to_string(id) + " 2 0 \"" + name + "\" 1 0.1 0.1 0.1 0.5 0.5 0.5 0.9 0.9 0.9 " +
           std::to_string(shininess) + " 1 1 " + std::to_string(selfIllum) + " 0 0 0 0 0 0\n";
}

// A triangle fan node with one face per material id 0..faces-1.
std::string FanNode(const char* name, int faces, const char* extra)
{
    std::string out = std::string("node \"") + name + "\" {\n  trimesh 9 0\n  v 0 0 0\n";
    // A fan of n faces needs n + 1 rim points besides the centre, hence the <=: six faces use rim
    // vertices 1 to 7.
    for (int i = 0; i <= faces; ++i)
        out += "  v " + std::to_string(std::cos(i * 0.3)) + " " + std::to_string(std::sin(i * 0.3)) + " 0\n";
    // Vertex 0 is the centre shared by all faces. Face 5 is written as "f 5 1 0 6 7": material id
    // 5, then the centre and two neighbouring rim points.
    for (int i = 0; i < faces; ++i)
        out += "  f " + std::to_string(i) + " 1 0 " + std::to_string(i + 1) + " " + std::to_string(i + 2) + "\n";
    // The extra text goes in before the closing brace, so it belongs to this node; it must bring
    // its own line ends.
    return out + extra + "}\n";
}

class Material : public vyxtest::PluginSceneTest
{
protected:
    // Loads the scene text, exports it and returns the scene read back, so the checks see what
    // reached the file and not the exporter's own objects. The scene path is set after loading and
    // before the export, which looks for moved textures beside it.
    ZVyxScene* Export(const std::string& scene, const std::string& sceneFile = "")
    {
        orvhost::Interface* host = LoadHost(scene.c_str());
        host->scenePath = sceneFile;
        VyxOrvExport exporter;
        EXPECT_EQ(exporter.DoExport(File().c_str(), nullptr, host, 1, 0), 1);
        return ReadBack(File());
    }
    ZVyxMesh* MeshOf(ZVyxScene* scene, const char* name)
    {
        // Gives null for a missing node, for a node without an attribute and for an attribute that
        // is not a mesh, so callers need one check.
        ZVyxNode* node = Find(scene->GetRootNode(), name);
        return node ? dynamic_cast<ZVyxMesh*>(node->GetNodeAttribute()) : nullptr;
    }
    // Objects made by this manager are cast down to VyxOrvMaterial and VyxOrvTexture without a
    // check; one made by the fixture's mManager must not be used in those tests.
    VyxOrvVyxSdkManager mOrv{1};
};

// Slots A, B, A, empty: two materials; ids 0-5 take 0, 1, 0, -1, 0, 1 (modulo the four slots).
// A multi-material with no slot gives its faces no material.
TEST_F(Material, MultiMaterialSlotsGiveFaceIndices)
{
    // Face 4 wraps to slot 0 (4 modulo 4) and face 5 to slot 1. The second row matters because a
    // modulo by zero slots has no result, so that case needs its own answer, -1 for every face.
    const struct
    {
        const char* slots;
        int materials;
        std::vector<int> indices;
    } rows[] = {{"4\nsubmtl 2 0 0 1\nsubmtl 2 1 1 1\nsubmtl 2 2 0 1\nsubmtl 2 3 -1 1\n", 2, {0, 1, 0, -1, 0, 1}},
                {"0\n", 0, {-1, -1, -1, -1, -1, -1}}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.slots);
        const std::string scene = "orvscene 1\n" + MaterialLine(0, "A") + MaterialLine(1, "B") +
                                  "multimtl 2 512 0 \"Multi\" " + row.slots + FanNode("G", 6, "  mtl 2\n");
        ZVyxMesh* mesh = MeshOf(Export(scene), "G");
        ASSERT_NE(mesh, nullptr);
        ASSERT_EQ(mesh->GetMaterialCount(0), row.materials);
        // The row without slots has no material to ask for, so names are compared only for the
        // first row.
        if (row.materials == 2) {
            EXPECT_EQ(mesh->GetMaterial(0, 0)->GetNameWithoutPrefix(), ZString("A"));
            EXPECT_EQ(mesh->GetMaterial(1, 0)->GetNameWithoutPrefix(), ZString("B"));
        }
        const int* indices = mesh->GetMaterialIndices();
        ASSERT_NE(indices, nullptr);
        // The pointer carries no length; six is the number of faces FanNode was asked for, one
        // index each.
        EXPECT_EQ(std::vector<int>(indices, indices + 6), row.indices);
    }
}

// Export values: shininess 1 - host shininess, emission from the self-illumination amount.
TEST_F(Material, StandardMaterialValuesOnExport)
{
    // Both values differ from the defaults of MaterialLine, so an export that ignored them would
    // fail. Shininess 0.25 has to come out as 1 - 0.25 = 0.75.
    const std::string scene = "orvscene 1\n" + MaterialLine(0, "Shiny", 0.25f, 1.0f) + FanNode("G", 1, "  mtl 0\n");
    ZVyxMesh* mesh = MeshOf(Export(scene), "G");
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(mesh->GetMaterialCount(0), 1);
    ZVyxMaterial* material = mesh->GetMaterial(0, 0);
    EXPECT_NEAR(material->GetShininessFactor(), 0.75, 1e-6);
    EXPECT_NEAR(material->GetEmissiveColor().mGreen, 1.0, 1e-6);
    EXPECT_STREQ(material->GetShadingModel(), "phong");
}

// Two meshes using one bitmap share one texture; a moved drive path is found beside the scene;
// a texture turned in V is reported.
TEST_F(Material, TexturesSharedFoundAndReported)
{
    std::filesystem::create_directories(mHome.Path() + "/scenes");
    // The file only has to exist for the search; its content is not a real picture.
    std::ofstream(mHome.Path() + "/scenes/wood.jpg") << "jpg";
    // The drive path names a folder outside the test's home, so wood.jpg can only be found by its
    // file name beside the scene. The second bitmap is turned by -0.5235988 radians, about -30
    // degrees, and its file is not created here.
    const std::string bitmaps = "bitmap 0 \"Wood\" \"D:\\\\maps\\\\wood.jpg\" 0 1 1 0 0 0 0 0 0 0\n"
                                "bitmap 1 \"Turned\" \"nowhere.png\" 0 1 1 0 0 0 -0.5235988 0 0 0\n";
    const std::string scene = "orvscene 1\n" + bitmaps + MaterialLine(0, "M") + "stdmap 0 1 0 1 1\n" +
                              MaterialLine(1, "N") + "stdmap 1 1 1 1 1\n" +
                              FanNode("G", 1, "  mv 1\n  mv 1 0 0 0\n  mf 1 0 0 0\n  mtl 0\n") +
                              FanNode("H", 1, "  mv 1\n  mv 1 0 0 0\n  mf 1 0 0 0\n  mtl 0\n") +
                              FanNode("K", 1, "  mtl 1\n");
    ZVyxScene* read = Export(scene, mHome.Path() + "/scenes/scene.orvscene");
    ZVyxMesh* g = MeshOf(read, "G");
    ZVyxMesh* h = MeshOf(read, "H");
    ASSERT_TRUE(g && h);
    ASSERT_EQ(g->GetTextureCount(0), 1);
    ASSERT_EQ(h->GetTextureCount(0), 1);
    // Compares pointers: both meshes must hold the very same texture object, not two with equal
    // values.
    EXPECT_EQ(g->GetTexture(0, 0), h->GetTexture(0, 0));
    EXPECT_EQ(std::filesystem::path(g->GetTexture(0, 0)->GetFileName()).filename(), "wood.jpg");
    EXPECT_EQ(g->GetTexture(0, 0)->GetMappingType(), 6);
    const std::string log = Log("orv70exp.log");
    // The turned texture and the file not found must both be named, and the good one must not. The
    // search is case-sensitive, so "Wood" matches the bitmap's name but not the path wood.jpg.
    EXPECT_NE(log.find("Turned"), std::string::npos) << log;
    EXPECT_NE(log.find("nowhere.png"), std::string::npos) << log;
    EXPECT_EQ(log.find("Wood"), std::string::npos) << log;
}

// Import values: shininess 0.25 -> 0.75, emission white -> self-illumination 1.0; one material
// with textures A and B gives M_A and M_B, asked again the same; a ghost of alpha 0 no map.
TEST_F(Material, HostMaterialsFromImportedOnes)
{
    auto* material = static_cast<VyxOrvMaterial*>(mOrv.CreateMaterial("M"));
    material->SetShininessFactor(0.25);
    material->SetEmissiveColor(ZVyxColor(1, 1, 1, 1));
    auto* a = static_cast<VyxOrvTexture*>(mOrv.CreateTexture("A"));
    auto* b = static_cast<VyxOrvTexture*>(mOrv.CreateTexture("B"));
    auto* ghost = static_cast<VyxOrvTexture*>(mOrv.CreateTexture("OrvGhost"));
    a->SetFileName("a.png");
    b->SetFileName("b.png");
    ghost->SetFileName("ghost.png");
    ghost->SetDefaultAlpha(0.0);
    // Asking with no texture gives the plain material, named without a suffix; each usable texture
    // gets a variant of its own.
    const auto plain = material->GetHostMaterial(nullptr, *GetVyxOrvUserParams());
    const auto withA = material->GetHostMaterial(a, *GetVyxOrvUserParams());
    const auto withB = material->GetHostMaterial(b, *GetVyxOrvUserParams());
    EXPECT_EQ(plain->GetName(), "M");
    EXPECT_EQ(withA->GetName(), "M_A");
    EXPECT_EQ(withB->GetName(), "M_B");
    // These are pointer comparisons. A second request for a returns the material made before, and
    // the ghost leads back to the plain one, so five requests leave three created materials.
    EXPECT_EQ(material->GetHostMaterial(a, *GetVyxOrvUserParams()), withA);
    EXPECT_EQ(material->GetHostMaterial(ghost, *GetVyxOrvUserParams()), plain);
    EXPECT_EQ(plain->GetSubTexmap(orvhost::kDiffuseMap), nullptr);
    EXPECT_EQ(withA->GetSubTexmap(orvhost::kDiffuseMap), a->GetHostTexmap());
    EXPECT_FLOAT_EQ(withA->mapAmount[orvhost::kDiffuseMap], 1.0f);
    // The reverse of the export's rule: 1 - 0.25 = 0.75, so a value survives a trip both ways.
    EXPECT_FLOAT_EQ(plain->shininess, 0.75f);
    EXPECT_FLOAT_EQ(plain->selfIllum, 1.0f);
    EXPECT_EQ(material->GetCreatedMaterials().size(), 3u);
}

// Texture placement both ways: scale 2, translation 0.5 -> tiling 2, offset -0.25; a turned
// texture's offset comes back as exported.
TEST_F(Material, TexturePlacementRoundTrip)
{
    const struct
    {
        // In the first row the offset is -0.5 / 2 = -0.25: the translation changes sign and is
        // divided by the scale. The offsets of the turned rows are not compared.
        double scale, translation, rotationW;
        float tiling, offset;
    } rows[] = {{2.0, 0.5, 0.0, 2.0f, -0.25f}, {1.0, 0.0, 90.0, 1.0f, 0.0f}, {4.0, -1.0, 30.0, 4.0f, 0.0f}};
    for (const auto& row : rows) {
        auto* texture = static_cast<VyxOrvTexture*>(mOrv.CreateTexture("T"));
        texture->SetFileName("t.png");
        texture->SetDefaultScale(row.scale, row.scale);
        texture->SetDefaultTranslation(row.translation, 0.0);
        texture->SetDefaultRotation(0.0, 0.0, row.rotationW);
        orvhost::BitmapTex* map = texture->CreateHostTexmap();
        ASSERT_NE(map, nullptr);
        EXPECT_FLOAT_EQ(map->uvGen.uTiling, row.tiling);
        // A turn adds its own share to the offset, so the plain value is checked only without one;
        // turned rows rely on the check below.
        if (row.rotationW == 0.0) {
            EXPECT_NEAR(map->uvGen.uOffset, row.offset, 1e-6);
        }
        // Back through the export's formula: the translation it started from.
        double tx = 0, ty = 0;
        // Fetches the share of the translation that comes from the turn alone, which is then taken
        // off. In the first row 0.25 * 2 - 0 gives back 0.5. Only the U direction is compared, as
        // V is always set to 0 here.
        TextureTurnTranslation(0, 0, row.rotationW, 1.0, tx, ty);
        EXPECT_NEAR(-map->uvGen.uOffset * map->uvGen.uTiling - tx, row.translation, 1e-5);
    }
}

// Texture names from a file reach the host's loader only as regular files: a folder or a pipe
// is refused (and the pipe does not block).
TEST_F(Material, BitmapLoaderOpensRegularFilesOnly)
{
    const std::string file = mHome.Path() + "/map.png", fifo = mHome.Path() + "/pipe.png";
    std::ofstream(file) << "png";
    // Opening a pipe for reading waits for a writer, and none ever comes here, so a loader that
    // simply opened it would hang the test instead of failing it.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const struct
    {
        // /dev/zero never reaches an end, so reading it as a picture would not finish. The last
        // row is a path where no file was made.
        std::string name;
        bool loaded;
    } rows[] = {{file, true}, {mHome.Path(), false}, {fifo, false}, {"/dev/zero", false}, {mHome.Path() + "/none", false}};
    for (const auto& row : rows) {
        auto* texture = static_cast<VyxOrvTexture*>(mOrv.CreateTexture("T"));
        texture->SetFileName(row.name.c_str());
        // A refused or missing file still gives a host map; only its loaded flag tells the
        // difference.
        ASSERT_NE(texture->CreateHostTexmap(), nullptr);
        EXPECT_EQ(texture->GetHostTexmap()->loaded, row.loaded) << row.name;
    }
}

// 30 materials, one host material each, fill editor slots 0-23 in scene order.
TEST_F(Material, EditorTakesTheFirst24)
{
    {
        // The file is written through the SDK alone, without the plugin's export, so the order of
        // the materials is set here. Each node gets a mesh and a material of its own.
        ZVyxScene* scene = mManager->CreateScene();
        for (int i = 0; i < 30; ++i) {
            char name[16];
            std::snprintf(name, sizeof name, "Mat%02d", i);
            ZVyxNode* node = mManager->CreateNode((std::string("Node") + name).c_str());
            scene->GetRootNode()->AddChild(node);
            ZVyxMesh* mesh = mManager->CreateMesh();
            // One triangle is enough to carry a material, and eALL_SAME applies one material to
            // the whole mesh.
            mesh->InitControlPoints(3);
            mesh->BeginPolygon();
            for (int c : {0, 1, 2})
                mesh->AddPolygon(c);
            mesh->EndPolygon();
            mesh->AddMaterial(mManager->CreateMaterial(name), 0);
            mesh->InitMaterialIndices(eALL_SAME);
            node->SetNodeAttribute(mesh);
        }
        ZVyxExporter exporter(mManager);
        ASSERT_TRUE(exporter.Initialize(File("thirty.vyx").c_str()) && exporter.Export(scene));
    }
    // The options are read from shared parameters, so they have to be set before DoImport.
    GetVyxOrvUserParams()->SetBool(kImportAddMaterialToEdit, true);
    GetVyxOrvUserParams()->SetImportMode(kCreate);
    orvhost::Interface* host = orvhost::GetCOREInterface();
    orvhost::ImpInterface ii(host);
    VyxOrvImport importer;
    ASSERT_EQ(importer.DoImport(File("thirty.vyx").c_str(), &ii, host, 1), 1);
    // Slots 0 to 23 must hold Mat00 to Mat23. The ASSERT comes first because an empty slot would
    // otherwise be read through a null pointer.
    for (int slot = 0; slot < 24; ++slot) {
        ASSERT_NE(host->mtlEditorSlots[slot], nullptr) << slot;
        char name[16];
        std::snprintf(name, sizeof name, "Mat%02d", slot);
        EXPECT_EQ(host->mtlEditorSlots[slot]->GetName(), name);
    }
    // Being left out of the editor must not cost a node its material: Mat29 has no slot but is
    // still on its node.
    EXPECT_EQ(host->FindNode("NodeMat29")->material->GetName(), "Mat29");
}
} // namespace
