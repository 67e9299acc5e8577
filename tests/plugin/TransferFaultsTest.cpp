// A scene through File > Export and back through File > Import: object offsets, the animation
// range, scale warnings, and imports that fail.
#include "plugin/export/VyxOrvExport.h"
#include "plugin/common/VyxOrvVyxSdkManager.h"
#include "plugin/common/VyxOrvNode.h"
#include "plugin/import/VyxOrvImport.h"

#include "host/HostGeometry.h"
#include "host/SceneIO.h"
#include "sdk/scene/ZVyxMesh.h"
#include "tests/plugin/PluginSceneTest.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace
{
using namespace vyxplugins_200602;

class TransferFaults : public vyxtest::PluginSceneTest
{
public:
    int Export(orvhost::Interface* host, const std::string& path, unsigned long options = 0)
    {
        VyxOrvExport exporter;
        return exporter.DoExport(path.c_str(), nullptr, host, 1, options);
    }
    int Import(const std::string& path)
    {
        GetVyxOrvUserParams()->SetImportMode(kCreate);
        orvhost::ImpInterface ii(orvhost::GetCOREInterface());
        VyxOrvImport importer;
        return importer.DoImport(path.c_str(), &ii, orvhost::GetCOREInterface(), 1);
    }

protected:
    // The world position of every vertex of the node's mesh.
    static std::vector<orvhost::Point3> WorldPoints(orvhost::INode* node)
    {
        std::vector<orvhost::Point3> out;
        orvhost::HostObject* o = node ? node->GetObjectRef() : nullptr;
        if (o && o->SuperClassID() == 2) o = static_cast<orvhost::DerivedObject*>(o)->GetBaseObject();
        if (auto* geom = dynamic_cast<orvhost::GeomObject*>(o))
            if (auto tri = geom->ConvertToTri(0))
                for (const orvhost::MNVert& v : tri->mesh.v)
                    out.push_back(node->GetObjectTM(0).Transform(v.p));
        return out;
    }
};

std::string MeshNode(const std::string& name, const std::string& transform, const std::string& offset,
                     const std::string& children = "")
{
    return "node \"" + name + "\" {\n  controller 8197 0\n" + transform +
           "  trimesh 9 0\n  v 1 0 0\n  v 0 2 0\n  v 0 0 3\n  f 0 1 0 1 2\n  offset " + offset + "\n" + children +
           "}\n";
}

// Object offsets turned about Y (and about a skewed axis, with a move and a scale) come back with
// every vertex where it was in the world, alone and below a turned, moved parent.
TEST_F(TransferFaults, ObjectOffsetKeepsEveryVertexInPlace)
{
    const std::string identity = "  pos 0 0 0\n  rot 0 0 0 1\n  scale 1 1 1\n";
    const std::string turned = "  pos 5 -2 7\n  rot 0.18257419 0.36514837 0.54772256 0.73029674\n  scale 1 1 1\n";
    const std::string quarterY = "0 0 0 0 0.70710677 0 0.70710677 1 1 1";
    const std::string skewed = "1 2 3 0.5 0.5 0.5 0.5 2 2 2";
    const struct
    {
        const char* what;
        std::string scene;
        std::vector<const char*> meshes;
    } cases[] = {
        {"alone", MeshNode("M", identity, quarterY), {"M"}},
        {"in a hierarchy", MeshNode("P", turned, skewed, MeshNode("C", turned, quarterY)), {"P", "C"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        orvhost::ResetHostForTests();
        orvhost::Interface* host = LoadHost(("orvscene 1\n" + c.scene).c_str());
        std::vector<std::vector<orvhost::Point3>> before;
        for (const char* name : c.meshes)
            before.push_back(WorldPoints(host->FindNode(name)));
        ASSERT_EQ(Export(host, File("p.vyx")), 1);
        // The file's own meaning: the node's global transform after its geometric one puts each
        // vertex where the host had it, turned into the file's Y-up axes ((x, y, z) -> (x, z, -y)).
        ZVyxScene* file = ReadBack(File("p.vyx"));
        for (size_t m = 0; m < c.meshes.size(); ++m) {
            ZVyxNode* node = Find(file->GetRootNode(), c.meshes[m]);
            ASSERT_NE(node, nullptr);
            ASSERT_NE(node->GetMesh(), nullptr);
            const vyxplugins_200602_ZBaselib::ZgeAffineMatrix offset(
                node->GetGeometricTranslation(0), node->GetGeometricRotation(0), node->GetGeometricScaling(0));
            for (int v = 0; v < 3; ++v) {
                const ZgeTVector w = node->GetGlobalFromDefaultTake().TransformPoint(
                    offset.TransformPoint(node->GetMesh()->GetControlPoints()[v]));
                const float yUp[3] = {before[m][size_t(v)].x, before[m][size_t(v)].z, -before[m][size_t(v)].y};
                for (int k = 0; k < 3; ++k)
                    EXPECT_NEAR(w.mData[k], yUp[k], 1e-5) << c.meshes[m] << " file vertex " << v << " axis " << k;
            }
        }
        host->ResetScene();
        ASSERT_EQ(Import(File("p.vyx")), 1);
        for (size_t m = 0; m < c.meshes.size(); ++m) {
            const std::vector<orvhost::Point3> after = WorldPoints(host->FindNode(c.meshes[m]));
            ASSERT_EQ(after.size(), 3u) << c.meshes[m];
            for (size_t v = 0; v < 3; ++v)
                for (int k = 0; k < 3; ++k)
                    EXPECT_NEAR(after[v][k], before[m][v][k], 1e-6 * std::max(1.0f, std::fabs(before[m][v][k])))
                        << c.meshes[m] << " vertex " << v << " axis " << k;
        }
    }
}

// The file's keys from 0 to 1 s become the host's range 0..4800 ticks; without keys the host
// keeps its range.
TEST_F(TransferFaults, ImportSetsTheAnimationRangeOfTheKeys)
{
    const std::string keyed = "orvscene 1\nfps 30\nrange 0 4800\nnode \"K\" {\n  controller 8197 0\n"
                              "  ctrl pos 36875 294616578 4293796746\n  ctrl x 36867 8199 0\n"
                              "  key 0 0 0 0 0 0.3333 0.3333\n  key 4800 0 0 0 10 0.3333 0.3333\n"
                              "  ctrl y 36867 8199 0\n  value 0\n  ctrl z 36867 8199 0\n  value 0\n}\n";
    const std::string still = "orvscene 1\nfps 30\nrange 0 4800\nnode \"S\" {\n  controller 8197 0\n}\n";
    for (const auto& [scene, end] : {std::pair{keyed, 4800}, std::pair{still, 16000}}) {
        orvhost::ResetHostForTests();
        orvhost::Interface* host = LoadHost(scene.c_str());
        ASSERT_EQ(Export(host, File("r.vyx")), 1);
        host->ResetScene();
        host->SetAnimRange(orvhost::Interval{0, 16000});
        ASSERT_EQ(Import(File("r.vyx")), 1);
        EXPECT_EQ(host->GetAnimRange().start, 0);
        EXPECT_EQ(host->GetAnimRange().end, end);
    }
}

// A scale within float rounding of uniform is not reported; a scale that differs is (on a node
// with children, whose scale they inherit).
TEST_F(TransferFaults, NonUniformScaleWarningOnlyBeyondRounding)
{
    const struct
    {
        const char* scale;
        bool reported;
    } cases[] = {{"1 1 1", false}, {"0.99999994 1 1", false}, {"1 1.0000001 0.99999994", false},
                 {"1 1 1.001", true}, {"2 1 1", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scale);
        orvhost::ResetHostForTests();
        std::filesystem::remove(mHome.Path() + "/state/vyx/" + kExportLogName);
        orvhost::Interface* host = LoadHost((std::string("orvscene 1\nnode \"B\" {\n  controller 8197 0\n"
                                                         "  pos 0 0 0\n  rot 0 0 0 1\n  scale ") +
                                             c.scale + "\n  node \"Child\" {\n  }\n}\n")
                                                .c_str());
        ASSERT_EQ(Export(host, File("s.vyx")), 1);
        EXPECT_EQ(Log(kExportLogName).find("Export of non uniform scale.") != std::string::npos, c.reported)
            << Log(kExportLogName);
    }
}

// Files that cannot be read: the import answers 0, the log names the cause, and the host scene
// is as it was (no new scene requested).
TEST_F(TransferFaults, FailedImportsLeaveTheHostSceneAlone)
{
    orvhost::Interface* host = LoadHost("orvscene 1\nnode \"FromFile\" {\n  controller 8197 0\n}\n");
    ASSERT_EQ(Export(host, File("good.vyx")), 1);
    std::ifstream in(File("good.vyx"), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(bytes.size(), 200u);
    std::ofstream(File("cut.vyx"), std::ios::binary) << bytes.substr(0, bytes.size() / 2);
    std::ofstream(File("noise.vyx"), std::ios::binary) << std::string(300, '\x7f');
    std::ofstream(File("plain.xyz")) << "1 2 3\n";
    std::filesystem::create_directory(File("folder.vyx"));
    const struct
    {
        const char* file;
        const char* cause;
    } cases[] = {
        {"missing.vyx", "Unable to open file"},
        {"folder.vyx", "folder.vyx is a folder, not a file."},
        {"plain.xyz", "No reader for the file type of"},
        {"cut.vyx", "VYX I/O Error"},
        {"noise.vyx", "VYX I/O Error"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        orvhost::ResetHostForTests();
        host = LoadHost("orvscene 1\nnode \"Kept\" {\n  controller 8197 0\n  pos 1 2 3\n}\n");
        const std::string before = orvhost::WriteOrvScene(host);
        std::filesystem::remove(mHome.Path() + "/state/vyx/" + kImportLogName);
        GetVyxOrvUserParams()->SetImportMode(kCreate);
        orvhost::ImpInterface ii(host);
        VyxOrvImport importer;
        EXPECT_EQ(importer.DoImport(File(c.file).c_str(), &ii, host, 1), 0);
        EXPECT_EQ(ii.newSceneRequests, 0);
        EXPECT_EQ(orvhost::WriteOrvScene(host), before);
        EXPECT_NE(Log(kImportLogName).find(c.cause), std::string::npos) << Log(kImportLogName);
    }
}
} // namespace

namespace
{
// Pruning a chain 3000 deep on a thread with a 64 KB stack, too small for a walk that recurses
// per level: the unflagged leaf and an unflagged side branch leave the tree, the rest stays.
TEST_F(TransferFaults, PruningADeepChainNeedsNoDeepStack)
{
    VyxOrvExport exporter;
    VyxOrvVyxSdkManager& manager = exporter.GetManager();
    ZVyxNode* root = manager.CreateBoundNode("Root", nullptr);
    std::vector<VyxOrvNode*> chain;
    ZVyxNode* parent = root;
    for (int i = 0; i < 3000; ++i) {
        chain.push_back(manager.CreateBoundNode(("N" + std::to_string(i)).c_str(), nullptr));
        parent->AddChild(chain.back());
        parent = chain.back();
    }
    VyxOrvNode* side = manager.CreateBoundNode("Side", nullptr);
    chain[1000]->AddChild(side);
    side->SetExportFlag(false);
    chain.back()->SetExportFlag(false);
    struct Run
    {
        VyxOrvExport* exporter;
        ZVyxNode* root;
    } run{&exporter, root};
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, 64 * 1024);
    pthread_t thread;
    ASSERT_EQ(pthread_create(
                  &thread, &attr,
                  [](void* p) -> void* {
                      auto* r = static_cast<Run*>(p);
                      r->exporter->PruneUnselected(r->root);
                      return nullptr;
                  },
                  &run),
              0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attr);
    EXPECT_EQ(chain.back()->GetParent(), nullptr);
    EXPECT_EQ(side->GetParent(), nullptr);
    EXPECT_EQ(chain[2998]->GetParent(), chain[2997]);
    EXPECT_EQ(chain[1000]->GetChildCount(), 1);
    EXPECT_EQ(chain[0]->GetParent(), root);
}
} // namespace
