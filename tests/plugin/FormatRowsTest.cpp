// Every row of the module's export table, through File > Export and back through File > Import
// into an empty host: what each format carries comes back, and a row that cannot carry a scene
// refuses it with its reason.
#include "plugin/export/VyxOrvExport.h"
#include "plugin/import/VyxOrvImport.h"

#include "host/HostControlSlots.h"
#include "host/HostGeometry.h"
#include "host/HostMaterial.h"
#include "host/HostModifiers.h"
#include "plugin/host/HostUtilities.h"
#include "host/SceneIO.h"
#include "sdk/formats/vyx/ZVyxExporter.h"
#include "tests/plugin/PluginSceneTest.h"
#include "tests/support/FormatGuard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <iostream>
#include <map>
#include <string>
#include <vector>

extern "C" int DllMain(vyxplatform::HINSTANCE instance, unsigned long reason, void* reserved);

namespace
{
using namespace vyxplugins_200602;

// A keyed chain: Hips turns about X from 0 to 0.5 rad over one second; Spine and Head follow.
constexpr char kSkeletonScene[] = R"(orvscene 1
fps 30
range 0 4800
node "Hips" {
  controller 8197 0
  pos 0 0 10
  rot 0 0 0 1
  scale 1 1 1
  object 16 9069504 0
  ctrl rot 36876 8210 0
  ctrl x 36867 8199 0
  key 0 0 0 0 0 0.3333 0.3333
  key 4800 0 0 0 0.5 0.3333 0.3333
  ctrl y 36867 8199 0
  value 0
  ctrl z 36867 8199 0
  value 0
  node "Spine" {
    controller 8197 0
    pos 0 0 5
    rot 0 0 0 1
    scale 1 1 1
    object 16 9069504 0
    node "Head" {
      controller 8197 0
      pos 0 0 4
      rot 0 0 0 1
      scale 1 1 1
      object 16 9069504 0
    }
  }
}
)";

// A quad "Body" with UVs and a material, skinned to a two-bone chain.
constexpr char kMeshScene[] = R"(orvscene 1
fps 30
range 0 4800
stdmtl 0 2 0 "Skin" 1 0.5 0.5 0.5 0.5 0.5 0.5 1 1 1 0.25 1 1 0 0 0 0 0 0 0
node "Hips" {
  controller 8197 0
  pos 0 0 0
  rot 0 0 0 1
  scale 1 1 1
  object 16 9069504 0
  node "Spine" {
    controller 8197 0
    pos 0 0 10
    rot 0 0 0 1
    scale 1 1 1
    object 16 9069504 0
  }
}
node "Body" {
  controller 8197 0
  pos 1 2 3
  rot 0 0 0 1
  scale 1 1 1
  trimesh 9 0
  v 0 0 0
  v 4 0 0
  v 4 0 20
  v 0 0 20
  f 0 1 0 1 2
  f 0 1 0 2 3
  mv 1
  mv 1 0 0 0
  mv 1 1 0 0
  mv 1 1 1 0
  mv 1 0 1 0
  mf 1 0 1 2
  mf 1 0 2 3
  derived
  skin on
  skinbase 1 0 0 0 1 0 0 0 1 0 0 0
  skinbone "Hips" 1 0 0 0 1 0 0 0 1 0 0 0
  skinbone "Spine" 1 0 0 0 1 0 0 0 1 0 0 10
  skinpoint 0 1
  skinpoint 0 0.75 1 0.25
  skinpoint 1 1
  skinpoint 0 0.5 1 0.5
  mtl 0
}
)";

// A triangle "Plate" with an object offset (moved and turned), under a moved, turned and scaled
// "Arm"; no deformer.
constexpr char kOffsetMeshScene[] = R"(orvscene 1
fps 30
range 0 4800
node "Arm" {
  controller 8197 0
  pos 10 0 0
  rot 0 0 0.70710677 0.70710677
  scale 2 2 2
  object 16 9069504 0
  node "Plate" {
    controller 8197 0
    pos 1 0 0
    rot 0 0 0 1
    scale 1 1 1
    offset 0 0 1 0.70710677 0 0 0.70710677 1 1 3
    trimesh 9 0
    v 0 0 0
    v 1 0 0
    v 0 1 0
    f 0 1 0 1 2
  }
}
)";

// Cameras and lights with targets on a 4:3 render: "Wide" 45 degrees measured horizontally and
// keyed to 60 over the second, aimed at its target; "Tall" 45 degrees measured vertically, free
// and turned; a target spot and a free omni.
constexpr char kViewScene[] = R"(orvscene 1
fps 30
range 0 4800
render 640 480
node "Wide" {
  controller 8197 0
  pos 0 -100 50
  rot 0 0 0 1
  scale 1 1 1
  camera 0.785398185 0 0 0 0 10 4000
  target "Wide.Target"
  ctrl fov 36867 8199 0
  key 0 0 0 0 0.785398185 0.3333 0.3333
  key 4800 0 0 0 1.04719758 0.3333 0.3333
}
node "Wide.Target" {
  controller 8197 0
  pos 5 0 10
  rot 0 0 0 1
  scale 1 1 1
  dummy 1 0.6 0.8 1
}
node "Tall" {
  controller 8197 0
  pos 100 0 20
  rot 0.5 0 0 0.866025388
  scale 1 1 1
  camera 0.785398185 1 0 0 0 10 4000
}
node "Spot" {
  controller 8197 0
  pos 50 50 100
  rot 0 0 0 1
  scale 1 1 1
  light 1 1 1 0.9 0.8 1.5 30 40
  target "Spot.Target"
}
node "Spot.Target" {
  controller 8197 0
  pos 40 50 0
  rot 0 0 0 1
  scale 1 1 1
  dummy 1 0.6 0.8 1
}
node "Omni" {
  controller 8197 0
  pos -20 0 30
  rot 0 0 0 1
  scale 1 1 1
  light 0 1 1 1 1 1 43 45
}
)";

// A keyed chain under names with a blank and letters beyond ASCII (two and three bytes).
constexpr char kNamesScene[] = "orvscene 1\nfps 30\nrange 0 4800\n"
                               "node \"Left Hip\" {\n  controller 8197 0\n  pos 0 0 10\n  rot 0 0 0 1\n"
                               "  scale 1 1 1\n  object 16 9069504 0\n  ctrl rot 36876 8210 0\n"
                               "  ctrl x 36867 8199 0\n  key 0 0 0 0 0 0.3333 0.3333\n"
                               "  key 4800 0 0 0 0.5 0.3333 0.3333\n  ctrl y 36867 8199 0\n  value 0\n"
                               "  ctrl z 36867 8199 0\n  value 0\n"
                               "  node \"B\xC3\xB8ne_\xC3\xA9\" {\n    controller 8197 0\n    pos 0 0 5\n"
                               "    rot 0 0 0 1\n    scale 1 1 1\n    object 16 9069504 0\n"
                               "    node \"\xE8\x8A\x82\xE7\x82\xB9\" {\n      controller 8197 0\n"
                               "      pos 0 0 4\n      rot 0 0 0 1\n      scale 1 1 1\n"
                               "      object 16 9069504 0\n    }\n  }\n}\n";

// A quad "Face" whose morph channel, weighed 25 without a controller, lifts its points.
constexpr char kMorphScene[] = R"(orvscene 1
fps 30
range 0 4800
node "Face" {
  controller 8197 0
  pos 1 2 3
  rot 0 0 0 1
  scale 1 1 1
  trimesh 9 0
  v 0 0 0
  v 4 0 0
  v 4 4 0
  v 0 4 0
  f 0 1 0 1 2
  f 0 1 0 2 3
  derived
  morph on
  channel 0 "lift" 1 25 ""
  cpt 0 0 0 4
  cpt 0 4 0 4
  cpt 0 4 4 4
  cpt 0 0 4 4
}
)";

std::string ReadText(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::string ExampleScene()
{
    std::string dir = VYX_TEST_DATA_DIR;
    dir.resize(dir.size() - std::strlen("/data"));
    return ReadText(dir + "/../../examples/orv_example.orvscene");
}

// What a host node holds that a file may carry.
struct NodeState
{
    std::string parent;
    std::vector<orvhost::Matrix3> world; // at the sampled times
    std::vector<orvhost::Point3> points; // mesh vertices in world space
    std::vector<orvhost::Point3> shown;  // the same, the mesh's deformers applied
    std::string material;
    int fovType = -1;         // a camera's aperture mode, -1 for no camera
    std::vector<float> fov;   // a camera's field of view at the sampled times
    std::string target;       // a camera's or light's target
    std::vector<float> morph; // the weight of each morph channel in use
    int lightKind = -1;       // a light's kind, -1 for no light
    float light[6] = {};      // its colour, intensity, hot spot and fall-off
};

constexpr orvhost::TimeValue kTimes[] = {0, 2400, 4800};

orvhost::HostObject* BaseObject(orvhost::INode* node)
{
    orvhost::HostObject* o = node->GetObjectRef();
    if (o && o->SuperClassID() == 2) o = static_cast<orvhost::DerivedObject*>(o)->GetBaseObject();
    return o;
}

// The host's nodes by name, the prefix a reader puts in front of its names taken off.
std::map<std::string, NodeState> Snapshot(orvhost::Interface* host, const std::string& prefix,
                                          std::vector<std::string>* order = nullptr)
{
    std::map<std::string, NodeState> out;
    auto strip = [&](const std::string& name) {
        return name.compare(0, prefix.size(), prefix) == 0 ? name.substr(prefix.size()) : name;
    };
    orvhost::ForEachWorldTM(host->GetRootNode(), 0, [&](orvhost::INode* node, const orvhost::Matrix3&) {
        NodeState& s = out[strip(node->GetName())];
        if (order) order->push_back(strip(node->GetName())); // parents first, in the scene's order
        orvhost::INode* parent = node->GetParentNode();
        s.parent = parent && parent != host->GetRootNode() ? strip(parent->GetName()) : "";
        for (orvhost::TimeValue t : kTimes)
            s.world.push_back(node->GetNodeTM(t));
        const orvhost::Matrix3 objectTM = node->GetObjectTM(0);
        if (auto* geom = dynamic_cast<orvhost::GeomObject*>(BaseObject(node)))
            if (auto tri = geom->ConvertToTri(0))
                for (const orvhost::MNVert& v : tri->mesh.v)
                    s.points.push_back(objectTM.Transform(v.p));
        // The mesh as the host shows it: its deformers applied.
        const orvhost::ObjectState shown = orvhost::EvalWorldState(node, 0);
        if (auto* geom = dynamic_cast<orvhost::GeomObject*>(shown.obj))
            if (auto tri = geom->ConvertToTri(0))
                for (const orvhost::MNVert& v : tri->mesh.v)
                    s.shown.push_back(objectTM.Transform(v.p));
        if (node->material) s.material = node->material->GetName();
        if (auto* camera = dynamic_cast<orvhost::GenCamera*>(BaseObject(node))) {
            s.fovType = camera->fovType;
            for (orvhost::TimeValue t : kTimes)
                s.fov.push_back(orvhost::GetFOV(camera, t));
        }
        if (auto* light = dynamic_cast<orvhost::GenLight*>(BaseObject(node))) {
            s.lightKind = light->kind;
            const float values[6] = {light->color.x, light->color.y, light->color.z,
                                     light->intensity, light->hotspot, light->falloff};
            std::copy(values, values + 6, s.light);
        }
        if (node->target) s.target = strip(node->target->GetName());
        if (auto* derived = dynamic_cast<orvhost::DerivedObject*>(node->GetObjectRef()))
            for (int i = 0; i < derived->NumModifiers(); ++i)
                if (auto* morph = dynamic_cast<orvhost::MorphModifier*>(derived->GetModifier(i)))
                    for (const orvhost::MorphChannel& c : morph->channels)
                        if (c.inUse)
                            s.morph.push_back(c.weightController
                                                  ? orvhost::GetFloat(c.weightController.get(), 0)
                                                  : c.weight);
    });
    return out;
}

bool Near(float a, float b)
{
    return std::fabs(a - b) <= 1e-6f * std::max(1.0f, std::max(std::fabs(a), std::fabs(b)));
}

struct RowCase;

class FormatRows : public vyxtest::PluginSceneTest
{
protected:
    void SetUp() override
    {
        PluginSceneTest::SetUp();
        // The module's entry registers the formats it offers: the stand-in rows of the exchange
        // formats are replaced by their writers and readers.
        RegisterStandardFormats();
        ASSERT_EQ(DllMain(mModule, 1, nullptr), 1);
    }
    // The file name picks the row; a VYX name takes the ASCII row with the option on.
    int ExportRow(const std::string& text, const std::string& path, int row)
    {
        orvhost::Interface* host = LoadHost(text.c_str());
        // Ten frames a second over the sampled second: sampled files stay small, and every
        // time compared falls on a frame.
        host->SetFrameRate(10);
        host->SetAnimRange(orvhost::Interval{0, 4800});
        GetVyxOrvUserParams()->SetBool(kAsciiVyx, row == 1);
        VyxOrvExport exporter;
        return exporter.DoExport(path.c_str(), nullptr, host, 1, 0);
    }
    int Import(const std::string& path, bool markers = true)
    {
        GetVyxOrvUserParams()->SetImportMode(kCreate);
        GetVyxOrvUserParams()->SetBool(kImportMarkers, markers);
        orvhost::ImpInterface ii(orvhost::GetCOREInterface());
        VyxOrvImport importer;
        return importer.DoImport(path.c_str(), &ii, orvhost::GetCOREInterface(), 1);
    }
    void CheckRow(const RowCase& row, const std::string& scene);
};

// What a row brings back of a scene: the nodes named (all of the scene's for "*") come back
// under their names with the properties of the mask; or the export refuses with the reason.
enum : unsigned
{
    kParent = 1,    // the same parent
    kWorld = 2,     // the world matrix at every sampled time
    kPosition = 4,  // the world position at every sampled time
    kPoints = 8,    // the mesh vertices in world space
    kMaterial = 16, // the material's name
    kMarkers = 32,  // one node per scene node under the file's roots, names not kept
    kNodes = 64,    // at least as many nodes as the scene's, names not kept
    kRest = 128,    // kWorld and kPosition at the first sampled time only: the file holds no motion
    kCamera = 256,  // a camera's field of view at every sampled time and its aperture mode
    kView = 512,    // a camera's field of view at every sampled time, whichever way it is measured
    kTarget = 1024, // a camera's or light's target, by name
    kMorph = 2048,  // the weight of each morph channel
    kShown = 4096,  // the mesh vertices in world space as the host shows them (deformers applied)
    kDefaults = 8192, // imported with the default options (markers left out)
    kLight = 16384    // a light's kind, colour, intensity and cone
};

struct RowCase
{
    int row;           // the exporter's row
    int scene;         // 0 the bundled example, 1 the keyed skeleton, 2 the skinned mesh, 3 the offset mesh,
                       // 4 the cameras and lights, 5 the odd names, 6 the morphed mesh
    const char* nodes; // the nodes checked, "*" for every node of the scene
    unsigned carries;  // what is checked on them
    const char* refusal = nullptr;
    // The item whose fix is still to be merged: the case is left out until then.
    const char* pending = nullptr;
};

constexpr unsigned kAll = kParent | kWorld | kPoints | kMaterial;
constexpr char kSingleRoot[] = "Scene must have a single root node.";
constexpr char kNoRoot[] = "Can not find root node.";
// Not in plug-in or host code: the AOA, MCD and BRD writers print 6 significant digits ("%g"),
// where the other motion writers print 10; a keyed position comes back off by more than 1e-6.
const RowCase kRowCases[] = {
    // VYX 6 binary and ASCII: the whole scene. (The encrypted and VYX 5 rows share the
    // extension; a file name reaches the first two.)
    {0, 0, "*", kAll}, {0, 1, "*", kAll}, {0, 2, "*", kAll},
    {1, 0, "*", kAll}, {1, 1, "*", kAll}, {1, 2, "*", kAll},
    // DXF: the mesh by its name; OBJ: the mesh and its material; neither holds other nodes.
    {5, 0, "", 0, "The scene holds no mesh to write as DXF."},
    {5, 1, "", 0, "The scene holds no mesh to write as DXF."}, {5, 2, "Body", 0},
    {7, 0, "", 0, "The scene holds no mesh to write as OBJ."},
    {7, 1, "", 0, "The scene holds no mesh to write as OBJ."}, {7, 2, "Body", kMaterial},
    // An offset mesh under a moved, turned and scaled parent: DXF and OBJ write its points where
    // the host shows them, and they come back there. (The skinned mesh is written where its
    // bones place it, not where its base object lies.)
    {0, 3, "*", kAll}, {5, 3, "Plate", kPoints}, {7, 3, "Plate", kPoints},
    // TSQ: the whole scene under names of at most 7 characters (a target named after its camera
    // or spot), but that a light or camera has a place and a target, no turn.
    {6, 0, "Helper Bone01 Bone02 Camera01.Target=Camera0.Target Spot01.Target", kAll},
    {6, 0, "Camera01=Camera0 Spot01", kParent | kPosition},
    {6, 1, "*", kAll}, {6, 2, "*", kAll}, {6, 3, "*", kAll},
    // COLLADA: the hierarchy with its animation; the skinned mesh where it stands, its points
    // and its material; the offset mesh's parent turned and scaled where it was, and its points
    // where the host shows them.
    {8, 0, "*", kParent | kWorld}, {8, 1, "*", kParent | kWorld}, {8, 2, "*", kAll},
    {8, 3, "*", kParent | kWorld | kPoints},
    // BVH: one skeleton; the unkeyed leaf joint is written as its parent's end site and comes
    // back as the end node named after that parent, where the joint stood.
    {9, 0, "", 0, kNoRoot}, {9, 1, "Hips Spine Head=Spine_End", kWorld}, {9, 2, "", 0, kNoRoot},
    // HTR: one skeleton's joints, each turned and placed where it was.
    {10, 0, "", 0, kNoRoot}, {10, 1, "Hips Spine Head", kWorld}, {10, 2, "", 0, kNoRoot},
    // TRC and C3D: named markers, the keyed chain's children moving with their turning root.
    {11, 0, "*", kPosition}, {11, 1, "Hips Spine Head", kPosition}, {11, 2, "*", kPosition},
    {14, 0, "*", kPosition}, {14, 1, "Hips Spine Head", kPosition}, {14, 2, "*", kPosition},
    // ASF: one skeleton at rest, its first joint named "root"; AMC: its motion, with the ASF
    // file written beside it and read back with it. The unkeyed leaf is the end of its parent's
    // bone and comes back as that bone's end node.
    {12, 0, "", 0, kSingleRoot}, {12, 1, "Hips=root Spine Head=Spine_End", kWorld | kRest},
    {12, 2, "", 0, kSingleRoot},
    {13, 0, "", 0, kSingleRoot}, {13, 1, "Hips=root Spine Head=Spine_End", kWorld},
    {13, 2, "", 0, kSingleRoot},
    // AOA and MCD: markers without names (the file holds only positions), numbered in the
    // scene's order.
    {15, 0, "", kMarkers}, {15, 1, "", kMarkers}, {15, 2, "", kMarkers},
    {16, 0, "", kMarkers}, {16, 1, "", kMarkers}, {16, 2, "", kMarkers},
    {15, 0, "#Marker1", kPosition}, {16, 0, "#Marker1", kPosition}, {16, 2, "#Marker1", kPosition},
    {15, 1, "#Marker1", kPosition}, {16, 1, "#Marker1", kPosition},
    // VPM: named nodes with their positions, the keyed chain's at every sampled time; MOV and
    // BRD: nodes without names (neither file holds a free name).
    {17, 0, "*", kPosition}, {17, 1, "Hips Spine Head", kPosition}, {17, 2, "*", kWorld},
    {18, 0, "", kMarkers}, {18, 1, "", kMarkers}, {18, 2, "", kMarkers},
    {19, 0, "", kMarkers}, {19, 1, "", kMarkers}, {19, 2, "", kMarkers},
    // MOV and BRD: segments numbered in the scene's order, each turned and placed where it was
    // (cameras and lights too).
    {18, 0, "#Marker0", kWorld}, {18, 1, "#Marker0", kWorld}, {19, 0, "#Marker0", kWorld},
    {19, 2, "#Marker0", kWorld}, {19, 1, "#Marker0", kWorld},
    // Cameras and lights with their targets: VYX carries them whole, with the default options too.
    {0, 4, "*", kAll | kCamera | kTarget}, {1, 4, "*", kAll | kCamera | kTarget},
    {0, 4, "*", kAll | kCamera | kTarget | kDefaults},
    {5, 4, "", 0, "The scene holds no mesh to write as DXF."},
    {7, 4, "", 0, "The scene holds no mesh to write as OBJ."},
    // TSQ: a camera or light has a place and a target (a free camera is written with one), no
    // turn and no aperture mode; its field of view comes back as the same view.
    {6, 4, "Wide.Target Spot.Target", kAll}, {6, 4, "Wide Spot", kParent | kPosition | kTarget},
    {6, 4, "Tall Omni", kParent | kPosition},
    {6, 4, "Wide Tall", kView}, {6, 7, "Wide Tall", kView},
    {6, 4, "Wide Spot", kParent | kPosition | kTarget | kDefaults},
    // COLLADA: the cameras turned and placed, with their fields of view and aperture modes, and
    // the camera's and spot's targets (an extra of the writer's own names each).
    {8, 4, "*", kParent | kWorld | kCamera | kTarget}, {8, 4, "*", kParent | kWorld | kCamera | kTarget | kDefaults},
    {9, 4, "", 0, kNoRoot}, {10, 4, "", 0, kNoRoot}, {12, 4, "", 0, kSingleRoot}, {13, 4, "", 0, kSingleRoot},
    {11, 4, "*", kPosition}, {14, 4, "*", kPosition}, {17, 4, "*", kWorld},
    {15, 4, "#Marker1", kMarkers | kPosition}, {16, 4, "#Marker1", kMarkers | kPosition},
    {18, 4, "#Marker0", kMarkers | kWorld}, {19, 4, "#Marker0", kMarkers | kWorld},
    // Names with a blank and letters beyond ASCII: VYX and COLLADA keep them; TSQ cuts them to 7
    // bytes on a character boundary; the skeleton and VPM rows refuse a blank with their reason.
    {0, 5, "*", kAll}, {1, 5, "*", kAll}, {8, 5, "*", kParent | kWorld},
    {5, 5, "", 0, "The scene holds no mesh to write as DXF."},
    {7, 5, "", 0, "The scene holds no mesh to write as OBJ."},
    {6, 5, "Left~Hip=Left~Hi B\xC3\xB8ne_\xC3\xA9=B\xC3\xB8ne_ \xE8\x8A\x82\xE7\x82\xB9", kAll},
    {9, 5, "", 0, "Spaces are not allowed in BVH node names: Left Hip"},
    {10, 5, "", 0, "Spaces are not allowed in HTR node names: Left Hip"},
    {12, 5, "", 0, "Spaces are not allowed in ASF node names: Left Hip"},
    {13, 5, "", 0, "was not written: Spaces are not allowed in ASF node names: Left Hip"},
    {17, 5, "", 0, "Spaces are not allowed in VPM node names: Left Hip"},
    // TRC: the reader puts '_' for a blank of a name. C3D: a label holds ASCII only, the writer
    // ends it at the first other byte.
    {11, 5, "Left~Hip=Left_Hip B\xC3\xB8ne_\xC3\xA9 \xE8\x8A\x82\xE7\x82\xB9", kPosition},
    {14, 5, "Left~Hip", kPosition},
    {15, 5, "", kMarkers}, {16, 5, "", kMarkers}, {18, 5, "#Marker0", kMarkers | kWorld},
    {19, 5, "", kMarkers},
    {15, 5, "#Marker1", kPosition}, {16, 5, "#Marker1", kPosition},
    {19, 5, "#Marker0", kWorld},
    // A static morph weight: VYX and COLLADA carry the channel and its weight, and the mesh comes
    // back where the host shows it; TSQ holds no morph and writes the base mesh.
    {0, 6, "*", kAll | kMorph | kShown}, {1, 6, "*", kAll | kMorph | kShown},
    {8, 6, "*", kAll | kMorph | kShown},
    {6, 6, "*", kAll},
    // DXF and OBJ write the points where the host shows them.
    {5, 6, "Face", kShown}, {7, 6, "Face", kShown},
    // One node is a skeleton of one joint.
    {9, 6, "Face", kWorld}, {10, 6, "Face", kWorld}, {12, 6, "Face=root", kWorld | kRest},
    {13, 6, "Face=root", kWorld},
    {11, 6, "*", kPosition}, {14, 6, "*", kPosition}, {17, 6, "*", kWorld},
    {15, 6, "#Marker1", kMarkers | kPosition}, {16, 6, "#Marker1", kMarkers | kPosition},
    {18, 6, "#Marker0", kMarkers | kWorld}, {19, 6, "#Marker0", kMarkers | kWorld},
};

// The words of a node list; '~' stands for a blank inside a name.
std::vector<std::string> Words(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string w; in >> w;) {
        std::replace(w.begin(), w.end(), '~', ' ');
        out.push_back(w);
    }
    return out;
}

// The points of two meshes match at 1e-6 relative.
void ExpectPoints(const char* what, const std::vector<orvhost::Point3>& now,
                  const std::vector<orvhost::Point3>& was)
{
    ASSERT_EQ(now.size(), was.size()) << what;
    for (size_t i = 0; i < was.size(); ++i)
        for (int c = 0; c < 3; ++c)
            EXPECT_TRUE(Near(now[i][c], was[i][c]))
                << what << " vertex " << i << " [" << c << "] " << now[i][c] << " was " << was[i][c];
}

// A camera's field of view measured horizontally on the 4:3 render of the camera scene.
// The host keeps a camera's horizontal angle whichever way it shows it (a vertical one is
// worked out from the picture's aspect).
float HorizontalFov(int, float fov)
{
    return fov;
}

// "renamed" gives the names a row's file gives the scene's nodes (a parent's too).
void ExpectNode(const std::string& name, const NodeState& was, const NodeState& now, unsigned carries,
                const std::map<std::string, std::string>& renamed)
{
    SCOPED_TRACE(name);
    if (carries & kParent) {
        const auto parent = renamed.find(was.parent);
        EXPECT_EQ(now.parent, parent == renamed.end() ? was.parent : parent->second);
    }
    for (size_t t = 0; t < ((carries & kRest) ? 1 : was.world.size()); ++t)
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 3; ++c)
                if ((carries & kWorld) || ((carries & kPosition) && r == 3)) {
                    EXPECT_TRUE(Near(now.world[t].m[r][c], was.world[t].m[r][c]))
                        << "time " << kTimes[t] << " [" << r << "][" << c << "] " << now.world[t].m[r][c]
                        << " was " << was.world[t].m[r][c];
                }
    if (carries & kPoints) ExpectPoints("base", now.points, was.points);
    if (carries & kShown) ExpectPoints("shown", now.shown, was.shown);
    if (carries & kMaterial) {
        EXPECT_EQ(now.material, was.material);
    }
    if (carries & kCamera) {
        EXPECT_EQ(now.fovType, was.fovType);
        ASSERT_EQ(now.fov.size(), was.fov.size());
        for (size_t t = 0; t < was.fov.size(); ++t)
            EXPECT_TRUE(Near(now.fov[t], was.fov[t]))
                << "time " << kTimes[t] << " fov " << now.fov[t] << " was " << was.fov[t];
    }
    if (carries & kView) {
        ASSERT_EQ(now.fov.size(), was.fov.size());
        for (size_t t = 0; t < was.fov.size(); ++t) {
            const float h = HorizontalFov(now.fovType, now.fov[t]);
            const float w = HorizontalFov(was.fovType, was.fov[t]);
            EXPECT_TRUE(Near(h, w)) << "time " << kTimes[t] << " horizontal fov " << h << " was " << w;
        }
    }
    if (carries & kTarget) {
        EXPECT_EQ(now.target, was.target);
    }
    if (carries & kLight) {
        EXPECT_EQ(now.lightKind, was.lightKind);
        for (int i = 0; i < 6; ++i)
            EXPECT_TRUE(Near(now.light[i], was.light[i])) << "light value " << i << " " << now.light[i] << " was " << was.light[i];
    }
    if (carries & kMorph) {
        ASSERT_EQ(now.morph.size(), was.morph.size());
        for (size_t i = 0; i < was.morph.size(); ++i)
            EXPECT_TRUE(Near(now.morph[i], was.morph[i]))
                << "channel " << i << " " << now.morph[i] << " was " << was.morph[i];
    }
}

// The last message the export logged: what orvhost prints on stderr as the reason of a failure.
std::string LastLogMessage(const std::string& log)
{
    std::string last;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);)
        if (line.size() > 1 && line[0] == '\t') last = line.substr(1);
    return last;
}

// One row's case: the scene exported through the row, read back into an empty host and compared
// with what it was, or the export's refusal with its reason.
void FormatRows::CheckRow(const RowCase& row, const std::string& scene)
{
    const std::string ext = ZVyxExporter::GetWriterExtension(row.row);
    orvhost::ResetHostForTests();
    const std::string path = File(("row" + std::to_string(row.row) + "." + ext).c_str());
    std::remove(path.c_str());
    const size_t logged = Log("orv70exp.log").size();
    const int exported = ExportRow(scene, path, row.row);
    std::vector<std::string> order;
    const auto before = Snapshot(orvhost::GetCOREInterface(), "", &order);
    // What this export logged last: orvhost's reason of a failure on stderr.
    const std::string reason = LastLogMessage(Log("orv70exp.log").substr(logged));
    if (row.refusal) {
        EXPECT_EQ(exported, 0);
        EXPECT_NE(reason.find(row.refusal), std::string::npos) << reason;
        EXPECT_FALSE(std::filesystem::exists(path));
        return;
    }
    EXPECT_EQ(exported, 1) << reason;
    if (exported != 1) return;
    ASSERT_GT(std::filesystem::file_size(path), 0u);
    orvhost::GetCOREInterface()->ResetScene();
    const int imported = Import(path, !(row.carries & kDefaults));
    EXPECT_EQ(imported, 1) << Log("orv70imp.log");
    if (imported != 1) return;
    std::string prefix;
    for (char c : ext)
        prefix += char(std::toupper(static_cast<unsigned char>(c)));
    const auto after = Snapshot(orvhost::GetCOREInterface(), row.row < 2 ? "" : prefix + ":");
    if (row.carries & kMarkers) {
        EXPECT_EQ(after.size(), before.size() + 2); // the file's two roots
    }
    if (row.carries & kNodes) {
        EXPECT_GE(after.size(), before.size());
    }
    const bool every = std::string(row.nodes) == "*";
    const bool numbered = row.nodes[0] == '#';
    std::vector<std::string> names = every || numbered ? std::vector<std::string>() : Words(row.nodes);
    if (every)
        for (const auto& entry : before)
            names.push_back(entry.first);
    // "#Marker1": the file numbers the scene's nodes in their order, the first Marker1.
    if (numbered) {
        const std::string stem = std::string(row.nodes + 1, std::strlen(row.nodes) - 2);
        const int first = row.nodes[std::strlen(row.nodes) - 1] - '0';
        for (size_t i = 0; i < order.size(); ++i)
            names.push_back(order[i] + "=" + stem + std::to_string(first + int(i)));
    }
    // "Head=Spine_End": the scene's Head comes back under the file's name Spine_End.
    std::map<std::string, std::string> renamed;
    for (const std::string& word : names)
        if (const size_t split = word.find('='); split != std::string::npos)
            renamed[word.substr(0, split)] = word.substr(split + 1);
    for (const std::string& word : names) {
        const std::string name = word.substr(0, word.find('='));
        const std::string back = renamed.count(name) ? renamed.at(name) : name;
        ASSERT_TRUE(before.count(name)) << name;
        const auto it = after.find(back);
        EXPECT_NE(it, after.end()) << back << " missing\n"
                                   << orvhost::WriteOrvScene(orvhost::GetCOREInterface());
        if (it != after.end()) ExpectNode(name, before.at(name), it->second, row.carries, renamed);
    }
}

TEST_F(FormatRows, EveryExportRowReadsBackWhatItCarries)
{
    // Scene 7: the cameras under a wide picture (a vertical angle is made from its aspect).
    std::string wide = kViewScene;
    wide.replace(wide.find("render 640 480"), 14, "render 1280 720");
    const std::string scenes[] = {ExampleScene(), kSkeletonScene, kMeshScene, kOffsetMeshScene,
                                  kViewScene,     kNamesScene,    kMorphScene, wide};
    ASSERT_GT(scenes[0].size(), 100u);
    ASSERT_EQ(ZVyxExporter::GetWriterCount(), 20);
    bool covered[20][8] = {};
    for (const RowCase& row : kRowCases) {
        const std::string ext = ZVyxExporter::GetWriterExtension(row.row);
        SCOPED_TRACE(std::to_string(row.row) + " ." + ext + " scene " + std::to_string(row.scene));
        covered[row.row][row.scene] = true;
        if (row.pending) {
            std::cout << "[ PENDING  ] row " << row.row << " scene " << row.scene << " " << row.nodes << ": "
                      << row.pending << "\n";
            continue;
        }
        CheckRow(row, scenes[row.scene]);
    }
    for (int r = 0; r < 20; ++r)
        for (int s = 0; s < 7 && (r < 2 || r > 4); ++s)
            EXPECT_TRUE(s == 3 || covered[r][s]) << "row " << r << " scene " << s;
}

// One Ok in the export dialog leaves the master scale of a host in feet (30.48 centimetres a
// unit): every row whose file names its unit writes the unit its numbers are in, and the import
// brings the scene back in the host's units.
TEST_F(FormatRows, MasterScaleComesBackInTheHostsUnits)
{
    const RowCase cases[] = {
        {0, 1, "*", kAll}, {1, 2, "*", kAll}, {6, 1, "*", kAll}, {6, 2, "*", kAll},
        {8, 1, "*", kParent | kWorld}, {8, 2, "*", kAll}, {10, 1, "Hips Spine Head", kWorld},
        {11, 1, "Hips Spine Head", kPosition}, {14, 1, "Hips Spine Head", kPosition},
        {12, 1, "Hips=root Spine Head=Spine_End", kWorld | kRest}, {13, 1, "Hips=root Spine Head=Spine_End", kWorld},
    };
    const std::string scenes[] = {"", kSkeletonScene, kMeshScene};
    for (const RowCase& row : cases) {
        SCOPED_TRACE(std::to_string(row.row) + " ." + ZVyxExporter::GetWriterExtension(row.row) + " scene " +
                     std::to_string(row.scene));
        GetVyxOrvUserParams()->SetMasterScale(30.48, false);
        CheckRow(row, scenes[row.scene]);
    }
    // COLLADA names the foot its numbers are in, where its root held the scale.
    const std::string dae = ReadText(File("row8.dae"));
    EXPECT_NE(dae.find("<unit name=\"foot\" meter=\"0.3048\"/>"), std::string::npos) << dae.substr(0, 800);
    EXPECT_EQ(dae.find("<scale sid=\"scale\">30.48"), std::string::npos);
    // A file that names no unit holds the scaled numbers, and the log says so.
    for (const auto& [row, scene] : {std::pair{5, 2}, std::pair{7, 2}, std::pair{9, 1}}) {
        SCOPED_TRACE(row);
        orvhost::ResetHostForTests();
        const size_t logged = Log("orv70exp.log").size();
        const std::string path = File(("unitless." + std::string(ZVyxExporter::GetWriterExtension(row))).c_str());
        ASSERT_EQ(ExportRow(scenes[scene], path, row), 1);
        EXPECT_NE(Log("orv70exp.log").substr(logged).find("names no unit: its lengths were scaled by the master scale "
                                                          "30.48 (kExportMasterScale)"),
                  std::string::npos)
            << Log("orv70exp.log").substr(logged);
    }
}

// A spot without a target, tilted, beside a triangle: the rows that hold lights bring it back
// a free spot with its cone, colour and intensity, looking where it looked; the rows that
// hold none say so in the log.
constexpr char kFreeSpotScene[] = R"(orvscene 1
fps 30
range 0 4800
node "FreeSpot" {
  controller 8197 0
  pos 20 -40 60
  rot 0.3 0.1 0 0.948683298
  scale 1 1 1
  light 3 1 0.2 0.4 0.6 2 40 40
}
node "Tri" {
  controller 8197 0
  pos 0 0 0
  rot 0 0 0 1
  scale 1 1 1
  trimesh 9 0
  v 0 0 0
  v 1 0 0
  v 0 1 0
  f 0 1 0 1 2
}
)";

TEST_F(FormatRows, FreeSpotComesBackAFreeSpot)
{
    const RowCase cases[] = {{0, 0, "*", kAll | kLight}, {1, 0, "*", kAll | kLight},
                             {8, 0, "FreeSpot", kParent | kWorld | kLight}};
    for (const RowCase& row : cases) {
        SCOPED_TRACE(ZVyxExporter::GetWriterExtension(row.row));
        CheckRow(row, kFreeSpotScene);
    }
    for (int row : {7, 11}) {
        SCOPED_TRACE(row);
        orvhost::ResetHostForTests();
        const size_t logged = Log("orv70exp.log").size();
        const std::string path = File(("spot." + std::string(ZVyxExporter::GetWriterExtension(row))).c_str());
        ASSERT_EQ(ExportRow(kFreeSpotScene, path, row), 1);
        EXPECT_NE(Log("orv70exp.log").substr(logged).find("holds no light: FreeSpot"), std::string::npos)
            << Log("orv70exp.log").substr(logged);
    }
}

// A 25 fps scene whose TCB rotation is sampled on export, with the options made at 30 fps and
// no rate set: the file says 25 frames a second, the samples fall on its frames up to the last
// key, and a new scene made by the import runs at 25.
TEST_F(FormatRows, SceneFrameRateIsSampledAndCarried)
{
    orvhost::GetCOREInterface()->SetFrameRate(30);
    GetVyxOrvUserParams()->ResetAll();
    ASSERT_FALSE(GetVyxOrvUserParams()->IsSamplingRateSet(false));
    orvhost::Interface* host = LoadHost(R"(orvscene 1
fps 25
range 0 7872
node "Turn" {
  controller 8197 0
  pos 0 0 0
  rot 0 0 0 1
  scale 1 1 1
  dummy 1 0.6 0.8 1
  ctrl rot 36876 4465427 0
  key 0 0 0 0 0 0 0 0 0 1 0
  key 7872 0 0 0 0 0 0 0 0 1 1.2
}
)");
    ASSERT_EQ(host->GetFrameRate(), 25);
    const orvhost::Matrix3 last = host->GetRootNode()->GetChildNode(0)->GetNodeTM(7872);
    GetVyxOrvUserParams()->SetBool(kAsciiVyx, true);
    const std::string path = File("rate.vyx");
    VyxOrvExport exporter;
    ASSERT_EQ(exporter.DoExport(path.c_str(), nullptr, host, 1, 0), 1) << Log("orv70exp.log");
    EXPECT_NE(ReadText(path).find("FrameRate: \"25\""), std::string::npos);
    host->ResetScene();
    host->SetFrameRate(30);
    ASSERT_EQ(Import(path), 1) << Log("orv70imp.log");
    EXPECT_EQ(host->GetFrameRate(), 25);
    EXPECT_EQ(host->GetAnimRange().end, 7872);
    orvhost::INode* turn = host->GetRootNode()->GetChildNode(0);
    ASSERT_NE(turn, nullptr);
    const orvhost::Matrix3 now = turn->GetNodeTM(7872);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_TRUE(Near(now.m[r][c], last.m[r][c])) << r << c << " " << now.m[r][c] << " was " << last.m[r][c];
    // A rate given is kept whatever the scene's.
    GetVyxOrvUserParams()->SetSamplingRate(24, false);
    EXPECT_EQ(GetVyxOrvUserParams()->GetSamplingRate(false), 24.0);
}

// The AMC row writes its skeleton file through the ASF format's descriptor, under that
// format's extension, and the import reads it back from there.
TEST_F(FormatRows, AmcSkeletonFollowsTheAsfDescriptor)
{
    ZVyxFormatDescriptor asf = *FindFormat("asf");
    asf.mExtension = "skl";
    vyxtest::FormatGuard guard(asf);
    const std::string path = File("walk.amc");
    ASSERT_EQ(ExportRow(kSkeletonScene, path, GetWriterRowOf("amc")), 1) << Log("orv70exp.log");
    EXPECT_TRUE(std::filesystem::exists(File("walk.skl")));
    EXPECT_FALSE(std::filesystem::exists(File("walk.asf")));
    const auto before = Snapshot(orvhost::GetCOREInterface(), "");
    orvhost::GetCOREInterface()->ResetScene();
    ASSERT_EQ(Import(path), 1) << Log("orv70imp.log");
    const auto after = Snapshot(orvhost::GetCOREInterface(), "AMC:");
    ASSERT_TRUE(after.count("Spine")) << orvhost::WriteOrvScene(orvhost::GetCOREInterface());
    // AMC keeps six decimals of its angles: the turned Spine comes back within 1e-4.
    const NodeState& was = before.at("Spine");
    const NodeState& now = after.at("Spine");
    ASSERT_EQ(now.world.size(), was.world.size());
    for (size_t t = 0; t < was.world.size(); ++t)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(now.world[t].m[3][c], was.world[t].m[3][c], 1e-4) << "time " << kTimes[t];
}

// An empty host scene: the VYX rows write a file that reads back as empty; every row with
// nothing to write says so, writes no file and answers 0.
TEST_F(FormatRows, EmptySceneIsRefusedByTheRowsThatWouldWriteNothing)
{
    for (int row = 0; row < ZVyxExporter::GetWriterCount(); ++row) {
        const std::string ext = ZVyxExporter::GetWriterExtension(row);
        if (row >= 2 && row <= 4) continue; // reached by no file name
        SCOPED_TRACE(ext);
        orvhost::ResetHostForTests();
        const std::string path = File(("empty" + std::to_string(row) + "." + ext).c_str());
        const int exported = ExportRow("orvscene 1\n", path, row);
        if (row < 2 || ext == "dae" || ext == "tsq") {
            EXPECT_EQ(exported, 1);
            ASSERT_EQ(Import(path), 1);
            EXPECT_EQ(orvhost::GetCOREInterface()->GetRootNode()->NumberOfChildren(), 0)
                << orvhost::WriteOrvScene(orvhost::GetCOREInterface());
            continue;
        }
        std::string upper;
        for (char c : ext)
            upper += char(std::toupper(static_cast<unsigned char>(c)));
        const bool meshes = ext == "obj" || ext == "dxf";
        EXPECT_EQ(exported, 0);
        EXPECT_FALSE(std::filesystem::exists(path));
        EXPECT_NE(Log("orv70exp.log").find(std::string("The scene holds no ") + (meshes ? "mesh" : "node") +
                                           " to write as " + upper + "."),
                  std::string::npos)
            << Log("orv70exp.log");
    }
}
} // namespace

// Two names that a C3D label cuts to one ("Aé", "Aö": a label holds ASCII only) come back as two
// markers, each with its own motion, and the log says which label each took.
TEST_F(FormatRows, C3dLabelsThatMeetWhenCutStayApart)
{
    const std::string scene = "orvscene 1\nfps 30\nrange 0 4800\n"
                              "node \"A\xC3\xA9\" {\n  controller 8197 0\n  pos 0 0 10\n  rot 0 0 0 1\n"
                              "  scale 1 1 1\n  object 16 9069504 0\n}\n"
                              "node \"A\xC3\xB6\" {\n  controller 8197 0\n  pos 5 0 10\n  rot 0 0 0 1\n"
                              "  scale 1 1 1\n  object 16 9069504 0\n}\n";
    const size_t logged = Log("orv70exp.log").size();
    CheckRow({14, 0, "A\xC3\xA9=A A\xC3\xB6=A_1", kPosition}, scene);
    const std::string log = Log("orv70exp.log").substr(logged);
    EXPECT_NE(log.find("A\xC3\xB6 as A_1"), std::string::npos) << log;
}
