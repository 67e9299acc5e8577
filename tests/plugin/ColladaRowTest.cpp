// Scenes through the module's COLLADA row and back into an empty host: a camera's field of view
// comes back as it was, measured horizontally or vertically, keyed or not; names of any script,
// with blanks or namespace marks, come back as they were.
#include "host/HostControlSlots.h"
#include "plugin/export/VyxOrvExport.h"
#include "plugin/import/VyxOrvImport.h"
#include "tests/plugin/PluginSceneTest.h"
#include "tests/support/TempFiles.h"

#include <gtest/gtest.h>

#include <cmath>

extern "C" int DllMain(vyxplatform::HINSTANCE instance, unsigned long reason, void* reserved);

namespace
{
using namespace vyxplugins_200602;

// 45 degrees, horizontal ("Wide") and vertical ("Tall") on a 4:3 render; "Zoom" horizontal and
// keyed from 45 to 60 degrees over the second.
constexpr char kColladaCameraScene[] = R"(orvscene 1
range 0 4800
render 640 480
node "Wide" {
  controller 8197 0
  pos 0 0 0
  rot 0 0 0 1
  scale 1 1 1
  camera 0.785398185 0 0 0 0 10 4000
}
node "Tall" {
  controller 8197 0
  pos 0 0 0
  rot 0 0 0 1
  scale 1 1 1
  camera 0.785398185 1 0 0 0 10 4000
}
node "Zoom" {
  controller 8197 0
  pos 0 0 0
  rot 0 0 0 1
  scale 1 1 1
  camera 0.785398185 0 0 0 0 10 4000
  ctrl fov 36867 8199 0
  key 0 0 0 0 0.785398185 0.3333 0.3333
  key 4800 0 0 0 1.04719758 0.3333 0.3333
}
)";

class ColladaRow : public vyxtest::PluginSceneTest
{
protected:
    void SetUp() override
    {
        PluginSceneTest::SetUp();
        ASSERT_EQ(DllMain(mModule, 1, nullptr), 1);
    }
    // The host's scene through the module's exporter; its answer.
    static int ExportFrom(orvhost::Interface* host, const std::string& path)
    {
        VyxOrvExport exporter;
        return exporter.DoExport(path.c_str(), nullptr, host, 1, 0);
    }
    // The file into the host as a new scene (the import's create mode); the importer's answer.
    static int ImportInto(orvhost::Interface* host, const std::string& path)
    {
        GetVyxOrvUserParams()->SetImportMode(kCreate);
        orvhost::ImpInterface ii(host);
        VyxOrvImport importer;
        return importer.DoImport(path.c_str(), &ii, host, 1);
    }
};

TEST_F(ColladaRow, FieldOfViewComesBackAsItWas)
{
    orvhost::Interface* host = LoadHost(kColladaCameraScene);
    struct Was
    {
        const char* name;
        int fovType;
        float at[2]; // radians at 0 and 4800
    } const cameras[] = {{"Wide", 0, {0.785398185f, 0.785398185f}},
                         {"Tall", 1, {0.785398185f, 0.785398185f}},
                         {"Zoom", 0, {0.785398185f, 1.04719758f}}};
    const std::string path = File("cameras.dae");
    ASSERT_EQ(ExportFrom(host, path), 1);
    orvhost::ResetHostForTests();
    host = orvhost::GetCOREInterface();
    host->renderWidth = 640;
    host->renderHeight = 480;
    ASSERT_EQ(ImportInto(host, path), 1);
    for (const Was& was : cameras)
    {
        SCOPED_TRACE(was.name);
        // The import puts the format's namespace in front of the names.
        orvhost::INode* node = host->FindNode(std::string("DAE:") + was.name);
        ASSERT_NE(node, nullptr) << orvhost::WriteOrvScene(host);
        auto* camera = dynamic_cast<orvhost::GenCamera*>(node->GetObjectRef());
        ASSERT_NE(camera, nullptr);
        EXPECT_EQ(camera->fovType, was.fovType);
        EXPECT_NEAR(orvhost::GetFOV(camera, 0), was.at[0], 1e-5);
        EXPECT_NEAR(orvhost::GetFOV(camera, 4800), was.at[1], 1e-5);
    }
}

TEST_F(ColladaRow, NamesComeBackAsTheyWere)
{
    const char* const names[] = {"B\xC3\xB8ne_\xC3\xA9", "\xE8\x8A\x82\xE7\x82\xB9", "My Box", "rig:hip-1"};
    std::string scene = "orvscene 1\n";
    for (const char* name : names)
        scene += std::string("node \"") + name + "\" {\n  controller 8197 0\n  pos 0 0 0\n  rot 0 0 0 1\n  scale 1 1 1\n"
                 "  object 16 9069504 0\n}\n";
    orvhost::Interface* host = LoadHost(scene.c_str());
    const std::string path = File("names.dae");
    ASSERT_EQ(ExportFrom(host, path), 1);
    orvhost::ResetHostForTests();
    host = orvhost::GetCOREInterface();
    ASSERT_EQ(ImportInto(host, path), 1);
    for (const char* name : names)
        EXPECT_NE(host->FindNode(std::string("DAE:") + name), nullptr) << name << "\n" << orvhost::WriteOrvScene(host);
}

// A and B instance geometry "g" with material "red", C with "blue".
std::string InstancesDocument()
{
    const std::string binding = [](const char* material) {
        return std::string("<bind_material><technique_common><instance_material symbol=\"s\" target=\"#") + material +
               "\"/></technique_common></bind_material>";
    }("red");
    return
        "<?xml version=\"1.0\"?><COLLADA xmlns=\"http://www.collada.org/2005/11/COLLADASchema\" version=\"1.4.1\">"
        "<asset><up_axis>Y_UP</up_axis></asset><library_effects><effect id=\"fx\"><profile_COMMON><technique "
        "sid=\"t\"><lambert/></technique></profile_COMMON></effect></library_effects><library_materials><material "
        "id=\"red\"><instance_effect url=\"#fx\"/></material><material id=\"blue\"><instance_effect url=\"#fx\"/>"
        "</material></library_materials><library_geometries><geometry id=\"g\"><mesh><source id=\"p\"><float_array "
        "id=\"a\" count=\"9\">0 0 0 1 0 0 0 1 0</float_array><technique_common><accessor source=\"#a\" count=\"3\" "
        "stride=\"3\"/></technique_common></source><vertices id=\"v\"><input semantic=\"POSITION\" source=\"#p\"/>"
        "</vertices><triangles count=\"1\" material=\"s\"><input semantic=\"VERTEX\" source=\"#v\" offset=\"0\"/>"
        "<p>0 1 2</p></triangles></mesh></geometry></library_geometries><library_visual_scenes><visual_scene id=\"vs\">"
        "<node id=\"A\"><instance_geometry url=\"#g\">" + binding + "</instance_geometry></node>"
        "<node id=\"B\"><translate>5 0 0</translate><instance_geometry url=\"#g\">" + binding +
        "</instance_geometry></node><node id=\"C\"><translate>1 0 0</translate><instance_geometry url=\"#g\"><bind_material><technique_common>"
        "<instance_material symbol=\"s\" target=\"#blue\"/></technique_common></bind_material></instance_geometry>"
        "</node></visual_scene></library_visual_scenes><scene><instance_visual_scene url=\"#vs\"/></scene></COLLADA>";
}

// Nodes instancing one geometry under one binding come into the host as instances: their host
// nodes show one object, each where its transform places it; another binding gets its own.
TEST_F(ColladaRow, InstancesOfOneGeometryShowOneHostObject)
{
    const std::string document = InstancesDocument();
    const std::string path = File("instances.dae");
    vyxtest::Spill(path, document);
    orvhost::Interface* host = orvhost::GetCOREInterface();
    ASSERT_EQ(ImportInto(host, path), 1);
    orvhost::INode* a = host->FindNode("DAE:A");
    orvhost::INode* b = host->FindNode("DAE:B");
    orvhost::INode* c = host->FindNode("DAE:C");
    ASSERT_TRUE(a && b && c) << orvhost::WriteOrvScene(host);
    ASSERT_NE(a->GetObjectRef(), nullptr);
    EXPECT_EQ(a->GetObjectRef(), b->GetObjectRef());
    EXPECT_NE(a->GetObjectRef(), c->GetObjectRef());
    ASSERT_TRUE(a->material && b->material && c->material);
    EXPECT_EQ(a->material, b->material);
    EXPECT_NE(a->material->GetName(), c->material->GetName());
    // B stands five times as far from A as C, whatever the host's unit.
    const float origin = a->GetObjectTM(0).GetTrans().x;
    const float unit = c->GetObjectTM(0).GetTrans().x - origin;
    EXPECT_GT(unit, 0.0f);
    EXPECT_NEAR(b->GetObjectTM(0).GetTrans().x - origin, 5.0f * unit, 1e-4f * unit);

    // Exported, the instances of one material share one mesh: the document holds one geometry
    // for A and B, one for C, and reads back as it was.
    const std::string back = File("instances-back.dae");
    ASSERT_EQ(ExportFrom(host, back), 1);
    const std::string written = vyxtest::Slurp(back);
    size_t geometries = 0;
    for (size_t at = written.find("<geometry "); at != std::string::npos; at = written.find("<geometry ", at + 1)) ++geometries;
    EXPECT_EQ(geometries, 2u);
    orvhost::ResetHostForTests();
    host = orvhost::GetCOREInterface();
    ASSERT_EQ(ImportInto(host, back), 1);
    orvhost::INode* readA = host->FindNode("DAE:A");
    orvhost::INode* readB = host->FindNode("DAE:B");
    ASSERT_TRUE(readA && readB) << orvhost::WriteOrvScene(host);
    EXPECT_EQ(readA->GetObjectRef(), readB->GetObjectRef());
}

// The times of the keys of the first channel of the node's position in the host's scene text,
// and the scene's range.
std::string PositionKeyTimes(orvhost::Interface* host, const std::string& node)
{
    std::istringstream in(orvhost::WriteOrvScene(host));
    std::string line, range, times;
    bool inNode = false, inChannel = false;
    while (std::getline(in, line)) {
        line.erase(0, line.find_first_not_of(' '));
        if (line.rfind("range ", 0) == 0) range = line;
        if (line.rfind("node ", 0) == 0) inNode = line == "node \"" + node + "\" {";
        if (line.rfind("ctrl ", 0) == 0) inChannel = inNode && line.rfind("ctrl x ", 0) == 0 && times.empty();
        if (inChannel && line.rfind("key ", 0) == 0) times += " " + line.substr(4, line.find(' ', 4) - 4);
    }
    return range + " keys" + times;
}

// Keys on frames come back on their frames: from the row's own file, and from a file whose
// times hold six decimals (frame 1 of 30 a second is 0.033333), each on the nearest tick.
TEST_F(ColladaRow, KeysComeBackOnTheirFrames)
{
    orvhost::Interface* host = LoadHost(R"(orvscene 1
fps 30
range 0 7840
node "Box" {
  controller 8197 0
  ctrl pos 36875 294616578 4293796746
  ctrl x 36867 8199 0
  key 0 0 0 0 0 0.3333 0.3333
  key 7840 0 0 0 9 0.3333 0.3333
  ctrl y 36867 8199 0
  value 0
  ctrl z 36867 8199 0
  value 0
}
)");
    const std::string path = File("k.dae");
    ASSERT_EQ(ExportFrom(host, path), 1);
    orvhost::ResetHostForTests();
    host = orvhost::GetCOREInterface();
    ASSERT_EQ(ImportInto(host, path), 1);
    const std::string back = PositionKeyTimes(host, "DAE:Box");
    std::string frames = "range 0 7840 keys";
    for (int t = 0; t <= 7840; t += 160)
        frames += " " + std::to_string(t);
    EXPECT_EQ(back, frames);

    const std::string shortTimes = File("six-decimals.dae");
    vyxtest::Spill(shortTimes,
                   "<?xml version=\"1.0\"?><COLLADA xmlns=\"http://www.collada.org/2005/11/COLLADASchema\" "
                   "version=\"1.4.1\"><asset><up_axis>Y_UP</up_axis></asset><library_animations><animation>"
                   "<source id=\"i\"><float_array id=\"ia\" count=\"3\">0 0.033333 1.633333</float_array>"
                   "<technique_common><accessor source=\"#ia\" count=\"3\"><param name=\"TIME\" type=\"float\"/>"
                   "</accessor></technique_common></source><source id=\"o\"><float_array id=\"oa\" count=\"3\">0 1 2"
                   "</float_array><technique_common><accessor source=\"#oa\" count=\"3\"><param name=\"X\" "
                   "type=\"float\"/></accessor></technique_common></source><sampler id=\"s\"><input semantic=\"INPUT\" "
                   "source=\"#i\"/><input semantic=\"OUTPUT\" source=\"#o\"/></sampler><channel source=\"#s\" "
                   "target=\"Box/t.X\"/></animation></library_animations><library_visual_scenes><visual_scene id=\"vs\">"
                   "<node id=\"Box\"><translate sid=\"t\">0 0 0</translate></node></visual_scene>"
                   "</library_visual_scenes><scene><instance_visual_scene url=\"#vs\"/></scene></COLLADA>");
    orvhost::ResetHostForTests();
    host = orvhost::GetCOREInterface();
    ASSERT_EQ(ImportInto(host, shortTimes), 1);
    EXPECT_EQ(PositionKeyTimes(host, "DAE:Box"), "range 0 7840 keys 0 160 7840") << orvhost::WriteOrvScene(host);
}

// Instances of one object that the user gave materials of their own export each with its own.
TEST_F(ColladaRow, InstancesGivenOtherMaterialsExportWithTheirOwn)
{
    const std::string path = File("instances.dae");
    vyxtest::Spill(path, InstancesDocument());
    orvhost::Interface* host = orvhost::GetCOREInterface();
    ASSERT_EQ(ImportInto(host, path), 1);
    orvhost::INode* a = host->FindNode("DAE:A");
    orvhost::INode* b = host->FindNode("DAE:B");
    orvhost::INode* c = host->FindNode("DAE:C");
    ASSERT_TRUE(a && b && c && a->material && c->material) << orvhost::WriteOrvScene(host);
    ASSERT_EQ(a->GetObjectRef(), b->GetObjectRef());
    const std::string red = a->material->GetName(), blue = c->material->GetName();
    ASSERT_NE(red, blue);
    b->material = c->material;
    const std::string back = File("instances-back.dae");
    ASSERT_EQ(ExportFrom(host, back), 1);
    orvhost::ResetHostForTests();
    host = orvhost::GetCOREInterface();
    ASSERT_EQ(ImportInto(host, back), 1);
    orvhost::INode* readA = host->FindNode("DAE:A");
    orvhost::INode* readB = host->FindNode("DAE:B");
    ASSERT_TRUE(readA && readB && readA->material && readB->material) << orvhost::WriteOrvScene(host);
    EXPECT_EQ(readA->material->GetName(), red);
    EXPECT_EQ(readB->material->GetName(), blue);
}
} // namespace
