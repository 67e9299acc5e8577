// Files the writer makes, as other tools read them: pycollada reads each with the counts,
// points, material values and keys written; xmllint finds each valid against the COLLADA 1.4.1
// schema and the OpenCOLLADA validator finds no error. One process of each tool for the whole
// table; skipped when a tool is not installed.
#include "sdk/fcurve/ZFCurve.h"
#include "sdk/scene/ZVyxLayer.h"
#include "sdk/scene/ZVyxTakeNode.h"
#include "tests/sdk/formats/collada/ColladaWriterFixture.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>

using namespace vyxplugins_200602;
using namespace vyxplugins_200602_ZBaselib;

namespace
{
const char* const kPython = "/usr/bin/python3";
const char* const kPycollada = "/usr/lib/python3/dist-packages/collada";
const char* const kValidator = "/usr/bin/opencolladavalidator";
const char* const kXmllint = "/usr/bin/xmllint";

// The command's standard output and error, and whether it ran.
bool RunTool(const std::string& command, std::string& output)
{
    FILE* pipe = popen(("(" + command + ") 2>&1").c_str(), "r");
    if (!pipe) return false;
    std::array<char, 4096> buffer{};
    size_t n = 0;
    while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) output.append(buffer.data(), n);
    return pclose(pipe) != -1;
}

std::string Quoted(const std::string& text)
{
    return "'" + text + "'";
}

class ColladaPeers : public vyxtest::ColladaWriterFixture
{
protected:
    // Clears the scene for the next case.
    void ClearScene()
    {
        while (mScene->GetRootNode()->GetChildCount() > 0) mManager->DestroyNode(mScene->GetRootNode()->GetChild(0), true);
        while (mScene->GetPoseCount() > 0) mScene->RemovePoseAt(0);
        mScene->RemoveTake("Take 001");
    }
};

TEST_F(ColladaPeers, WrittenFilesReadByOtherTools)
{
    for (const char* tool : {kPython, kPycollada, kValidator, kXmllint})
        if (!std::filesystem::exists(tool)) GTEST_SKIP() << tool << " is not installed";
    if (!vyxtest::HaveColladaSchema()) GTEST_SKIP() << "the COLLADA schema is not in the samples";
    std::vector<std::string> files;
    const auto write = [&](const char* file) {
        ASSERT_TRUE(WriteScene(file));
        files.push_back(PathOf(file));
    };
    // The cube with UVs, two materials, a texture and a normal per corner.
    ZVyxMesh* cube = AddMaterialCube();
    ZVyxLayerElementNormal* normals = cube->GetLayer(0)->GetOrCreateNormals();
    normals->SetMappingMode(eBY_POLYGON_VERTEX);
    for (int q = 0; q < 24; ++q) normals->GetDirectArray().Add(ZgeTVector(0, q % 2, 1 - q % 2, 0));
    write("mesh.dae");
    ClearScene();
    // A hierarchy whose middle node is keyed: translation X 0 at 0 s, 10 at 1 s, 4 at 2 s.
    ZVyxNode* top = AddNode("Top");
    top->SetDefaultLclTranslation(ZgeTVector(1, 2, 3));
    ZVyxNode* arm = AddNode("Arm", top);
    ZVyxMesh* hand = MakeMesh({ZgeTVector(0.5, -2.25, 7, 0), ZgeTVector(1, 0, 0, 0), ZgeTVector(0, 1, 0, 0)}, {{0, 1, 2}});
    AddNode("Hand", arm)->SetNodeAttribute(hand);
    ASSERT_TRUE(mScene->CreateTake("Take 001") && mScene->SetCurrentTake("Take 001"));
    vyxtest::AddKey(arm->GetCurrentTakeNode()->GetLclTranslationX(), 0.0, 0.0f);
    vyxtest::AddKey(arm->GetCurrentTakeNode()->GetLclTranslationX(), 1.0, 10.0f);
    vyxtest::AddKey(arm->GetCurrentTakeNode()->GetLclTranslationX(), 2.0, 4.0f);
    write("hierarchy.dae");
    ClearScene();
    AddCamerasAndLights();
    // A target camera and a target spot: the look-at marks are extras the peers pass over.
    ZVyxNode* lightsRoot = mScene->GetRootNode();
    ASSERT_TRUE(lightsRoot->FindChild("Cam", true)->SetLookAtNode(lightsRoot->FindChild("Point", true)));
    ASSERT_TRUE(lightsRoot->FindChild("Spot", true)->SetLookAtNode(lightsRoot->FindChild("Odd", true)));
    write("lights.dae");
    ClearScene();
    AddSkinnedTriangle();
    write("skin.dae");
    ClearScene();
    ASSERT_NE(AddMorphedTriangle(), nullptr);
    write("morph.dae");
    ClearScene();
    // A skin over a morph: the skin's source is the morph controller.
    ZVyxShape* raised = mManager->CreateShape();
    raised->InitControlPoints(3);
    raised->GetControlPoints()[1] = ZgeTVector(0, 4, 0, 0);
    ASSERT_GE(AddSkinnedTriangle()->AddShape(raised, "raised"), 0);
    write("skinmorph.dae");
    ClearScene();
    // Names of other scripts and with blanks, kept or escaped in ids and in the URLs to them.
    AddTriangle("\xE8\x8A\x82\xE7\x82\xB9");
    AddNode("B\xC3\xB8ne_\xC3\xA9");
    AddNode("My Box:1");
    write("names.dae");
    ClearScene();
    // A child turned under a parent scaled non-uniformly, inheriting the parent's rotation and
    // scaling apart (the default): no translate, rotate and scale of its own can place it.
    ZVyxNode* wide = AddNode("Wide");
    wide->SetDefaultLclScaling(ZgeTVector(2, 1, 1));
    ZVyxNode* turned = AddNode("Turned", wide);
    turned->SetDefaultLclRotation(ZgeTVector(0, 0, 30));
    ZVyxMesh* corner = MakeUnitTriangle();
    turned->SetNodeAttribute(corner);
    // Below it, a node placed by plain elements: the file carries the turned node's world on.
    ZVyxNode* below = AddNode("Below", turned);
    below->SetDefaultLclTranslation(ZgeTVector(0, 0, 1));
    ZVyxMesh* lower = mManager->CreateMesh();
    lower->Copy(*corner);
    below->SetNodeAttribute(lower);
    std::map<std::string, std::vector<double>> placed;
    for (ZVyxNode* node : {turned, below})
        for (int v = 0; v < 3; ++v)
        {
            const ZgeTVector p = node->GetGlobalFromDefaultTake(0).TransformPoint(corner->GetControlPoints()[v]);
            placed[node->GetNameWithoutPrefix().Buffer()].insert(placed[node->GetNameWithoutPrefix().Buffer()].end(),
                                                                 {p[0], p[1], p[2]});
        }
    EXPECT_NEAR(placed["Turned"][3], std::sqrt(3.0), 1e-12); // (1, 0, 0) lands at (1.732, 1, 0)
    EXPECT_NEAR(placed["Turned"][4], 1.0, 1e-12);
    write("placed.dae");

    // What pycollada reads of each file, worked out from the scenes above.
    const std::vector<std::string> facts = {
        "mesh.dae nodes 1", "mesh.dae geometries 1", "mesh.dae materials 2", "mesh.dae effects 2", "mesh.dae images 1",
        "mesh.dae geometry Box-lib points 8 first 0.000000 0.000000 0.000000", "mesh.dae geometry Box-lib normals 24",
        "mesh.dae geometry Box-lib uvs 4", "mesh.dae effect Box_1-fx diffuse image file:///C:/maps/wood.tif",
        "mesh.dae effect Box_1-fx transparency 0.750000", "mesh.dae effect Plain-fx diffuse 0.800000 0.800000 0.800000",
        "hierarchy.dae nodes 3", "hierarchy.dae geometries 1",
        "hierarchy.dae geometry Hand-lib points 3 first 0.500000 -2.250000 7.000000",
        "hierarchy.dae source Arm-translate-animation-inputX 0.000000 1.000000 2.000000",
        "hierarchy.dae source Arm-translate-animation-outputX 0.000000 10.000000 4.000000",
        "lights.dae nodes 6", "lights.dae cameras 2", "lights.dae lights 3", "lights.dae light Point-lib PointLight",
        "lights.dae light Sun-lib DirectionalLight", "lights.dae light Spot-lib SpotLight",
        "lights.dae camera Cam-lib PerspectiveCamera", "lights.dae camera Ortho-lib OrthographicCamera",
        "skin.dae nodes 3", "skin.dae controllers 1", "skin.dae geometry Skin-lib points 3 first 0.000000 0.000000 0.000000",
        "skin.dae skin SkinController joints 2",
        "morph.dae geometries 3", "morph.dae controllers 1", "morph.dae morph Face-lib-morph targets smile-lib blink-lib",
        "morph.dae source Face-lib-morph-weights-animation-input1 0.000000 1.000000",
        "morph.dae source Face-lib-morph-weights-animation-output1 0.000000 1.000000",
        "morph.dae morph Face-lib-morph at 1 blink-lib 0.000000 0.000000 0.000000 0.000000 4.000000 0.000000 0.000000 "
        "0.000000 0.000000",
        "skinmorph.dae morph Skin-lib-morph targets raised-lib",
        "names.dae nodes 3", "names.dae geometry \xE8\x8A\x82\xE7\x82\xB9-lib points 3 first 0.000000 0.000000 0.000000",
        "skinmorph.dae morph Skin-lib-morph at 1 raised-lib 0.000000 0.000000 0.000000 0.000000 4.000000 0.000000 "
        "0.000000 0.000000 0.000000",
    };
    std::string command = std::string(kPython) + " " + Quoted(VYX_TEST_DATA_DIR "/collada_peer_summary.py");
    for (const std::string& f : files) command += " " + Quoted(f);
    std::string summary;
    ASSERT_TRUE(RunTool(command, summary));
    std::set<std::string> lines;
    std::istringstream stream(summary);
    for (std::string line; std::getline(stream, line);)
    {
        lines.insert(line);
        // pycollada 0.7.2 takes a skin's source for a geometry only; the schema allows a morph.
        if (line == "skinmorph.dae error DaeBrokenRefError: Source geometry for skin node not found") continue;
        EXPECT_EQ(line.find(" error "), std::string::npos) << line;
    }
    for (const std::string& fact : facts) EXPECT_TRUE(lines.count(fact)) << fact << "\n" << summary;
    // The placed nodes' points where the scene's matrices put them.
    for (const auto& [node, expected] : placed)
    {
        SCOPED_TRACE(node);
        const std::string world = "placed.dae world " + node + "-lib ";
        const auto at = summary.find(world);
        ASSERT_NE(at, std::string::npos) << summary;
        std::istringstream points(summary.substr(at + world.size(), summary.find('\n', at) - at - world.size()));
        for (double want : expected)
        {
            double read = 0.0;
            ASSERT_TRUE(points >> read) << summary;
            EXPECT_NEAR(read, want, 1e-6);
        }
    }
    std::string all;
    for (const std::string& f : files)
    {
        SCOPED_TRACE(f);
        all += " " + Quoted(f);
        std::string out;
        RunTool(std::string(kValidator) + " " + Quoted(f), out);
        // The validator exits 0 whatever it finds: its text tells.
        EXPECT_NE(out.find("is valid against the COLLADA 1.4.1 schema"), std::string::npos) << out;
        for (const char* bad : {"ERROR", "Error", "error", "not valid"})
            EXPECT_EQ(out.find(bad), std::string::npos) << out;
    }
    std::string out;
    RunTool(std::string("XML_CATALOG_FILES=") + Quoted(VYX_SAMPLES_DIR "/dae/catalog.xml") + " " + kXmllint +
                " --nonet --noout --schema " + Quoted(vyxtest::ColladaSchemaPath()) + all + "; echo exit $?",
            out);
    for (const std::string& f : files) EXPECT_NE(out.find(f + " validates"), std::string::npos) << out;
    EXPECT_NE(out.find("exit 0"), std::string::npos) << out;
}
} // namespace
