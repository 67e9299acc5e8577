// The DXF fuzz target's run over its seeds and every committed regression, and its shared scene:
// every pass reads into it what a fresh scene would get.
#include "ExchangeFuzzReplay.h"
#include "sdk/scene/ZVyxMaterial.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace
{
using namespace vyxplugins_200602;

// What a pass read, as text: every node below the root with its name, transform, visibility
// and mesh (points, corners, material names and colours).
void DescribeNode(ZVyxNode* node, int depth, std::string& out)
{
    char line[320];
    const ZgeTVector t = node->GetDefaultLclTranslation(), r = node->GetDefaultLclRotation(), s = node->GetDefaultLclScaling();
    // The name goes in whole: a long one must not be cut to fit the line.
    out += std::to_string(depth) + " " + node->GetName();
    snprintf(line, sizeof line, " T %.17g %.17g %.17g R %.17g %.17g %.17g S %.17g %.17g %.17g V %d\n", t[0], t[1], t[2],
             r[0], r[1], r[2], s[0], s[1], s[2], node->GetVisibility() ? 1 : 0);
    out += line;
    ZVyxNodeAttribute* attribute = node->GetNodeAttribute();
    if (attribute && attribute->GetAttributeType() == ZVyxNodeAttribute::eMESH)
    {
        ZVyxMesh* mesh = static_cast<ZVyxMesh*>(attribute);
        for (int i = 0; i < mesh->GetControlPointCount(); ++i)
        {
            const ZgeTVector& p = mesh->GetControlPoints()[i];
            snprintf(line, sizeof line, " p %.17g %.17g %.17g\n", p[0], p[1], p[2]);
            out += line;
        }
        for (int p = 0; p < mesh->GetPolygonCount(); ++p)
        {
            out += " f";
            for (int c = 0; c < mesh->GetPolygonSize(p); ++c) out += " " + std::to_string(mesh->GetPolygonVertex(p, c));
            out += "\n";
        }
        for (int m = 0; m < mesh->GetMaterialCount(0); ++m)
        {
            ZVyxMaterial* material = mesh->GetMaterial(m, 0);
            const ZVyxColor c = material->GetDiffuseColor();
            out += std::string(" m ") + material->GetName();
            snprintf(line, sizeof line, " %.17g %.17g %.17g\n", c.mRed, c.mGreen, c.mBlue);
            out += line;
        }
    }
    for (int i = 0; i < node->GetChildCount(); ++i) DescribeNode(node->GetChild(i), depth + 1, out);
}

std::string DescribeScene(ZVyxScene* scene)
{
    std::string out;
    DescribeNode(scene->GetRootNode(), 0, out);
    return out;
}

// The pass read the old way: a manager and a scene of its own.
std::string ReadFresh(const std::string& path, int derivation)
{
    ZVyxSdkManager* manager = ZVyxSdkManager::Create();
    std::string out = "unread";
    {
        ZVyxScene* scene = manager->CreateScene();
        ZVyxReaderDxf reader(manager);
        ZStreamOptionsDxf options;
        options.SetObjectDerivation(derivation);
        if (reader.FileOpen(path.c_str()) && reader.Read(scene, &options)) out = DescribeScene(scene);
    }
    manager->Destroy();
    return out;
}
} // namespace

TEST(ExchangeFuzzInputs, DxfSeedsAndRegressionsReadCleanly)
{
    long corners = 0;
    EXPECT_GE(vyxtest::ReplayInputs("dxf", "fuzz_dxf", exchangefuzz::RunDxfInput, corners), 2);
    EXPECT_GT(corners, 0); // the seeds hold faces that are read
}

// The seeds and the public samples, one after another through the shared scene: each pass of
// each file reads what it reads into a scene of its own, so nothing of an earlier pass or file
// shows in a later one.
TEST(ExchangeFuzzInputs, DxfPassesShareASceneWithoutTrace)
{
    namespace fs = std::filesystem;
    std::vector<fs::path> files;
    for (const fs::path& folder : {fs::path(VYX_FUZZ_DIR) / "corpus" / "dxf", fs::path(VYX_SAMPLES_DIR) / "dxf"})
    {
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(folder, ec))
            if (entry.path().extension() == ".dxf") files.push_back(entry.path());
    }
    ASSERT_GE(files.size(), 2u);
    int meshes = 0;
    for (const fs::path& file : files)
    {
        std::ifstream in(file, std::ios::binary);
        const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::string shared[3] = {"unread", "unread", "unread"};
        exchangefuzz::ReadDxfPasses(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(),
                                    [&](ZVyxScene* scene, int derivation) { shared[derivation] = DescribeScene(scene); });
        for (int derivation = 0; derivation < 3; ++derivation)
        {
            EXPECT_EQ(shared[derivation], ReadFresh(file.string(), derivation)) << file << " derivation " << derivation;
            meshes += shared[derivation].find("\n p ") != std::string::npos;
        }
    }
    EXPECT_GE(meshes, 6); // the seeds' passes read meshes
}
