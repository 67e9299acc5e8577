// Character export and custom-attribute import against their limits: a 60-bone Walkon skeleton
// with 3,000 keys per bone exported in 1 s (keys per second; the stage alone and the whole
// export with its file), and 1,000 nodes with 10 attributes each imported in 2 s (nodes per
// second).
#include "bench/BenchLimit.h"
#include "host/HostCustAttrib.h"
#include "host/HostWalkon.h"
#include "host/SceneIO.h"
#include "plugin/export/VyxOrvExport.h"
#include "plugin/export/VyxOrvExportCharacters.h"
#include "plugin/import/VyxOrvImport.h"
#include "plugin/options/VyxOrvUserParams.h"
#include "platform/Registry.h"
#include "sdk/formats/vyx/ZVyxFormat.h"
#include "sdk/scene/ZVyxScene.h"

#include <cstdlib>
#include <memory>
#include <string>

namespace
{
using namespace vyxplugins_200602;

// Scratch folder plus the shared state these benchmarks change: the plug-in options and the host.
// Construct it first in a benchmark, so that its destructor undoes what the fill functions set.
struct CharacterBenchHome
{
    CharacterBenchHome()
    {
        char folder[] = "/tmp/vyxcharacter.XXXXXX";
        if (mkdtemp(folder)) path = folder;
        setenv("XDG_CONFIG_HOME", path.c_str(), 1);
        setenv("XDG_STATE_HOME", path.c_str(), 1);
        vyxplatform::RegSetStoreFile(nullptr);
        RegisterStandardFormats();
    }
    ~CharacterBenchHome()
    {
        ResetVyxOrvUserParamsForTests();
        // FillSkeleton switches an add-on on and loads a rig into the single object GetWalkonAddOn
        // returns, so the host is reset as well as the options; otherwise the next benchmark in
        // the process would inherit them.
        orvhost::ResetHostForTests();
        std::string command = "rm -rf '" + path + "'";
        if (!path.empty() && std::system(command.c_str()) != 0) path.clear();
    }
    std::string path;
};

// A chain of bones: the Hips root, then the spine, neck and fingers' elements in turn, each
// with its stored matrix and one key record A per frame.
void FillSkeleton(orvhost::Interface* host, int bones, int frames)
{
    host->ResetScene();
    orvhost::SetAddOn(host, "walkon", true);
    orvhost::WalkonAddOn& walkon = orvhost::GetWalkonAddOn();
    // The add-on object is shared by the whole process, so elements left by an earlier fill have
    // to go before new ones are added.
    walkon.Clear();
    const std::pair<int, int> elements[] = {{11, 0}, {8, 0}, {8, 1}, {8, 2}, {8, 3}, {8, 4}, {16, 0}, {16, 1},
                                            {16, 2}, {16, 3}, {16, 4}, {10, 0}};
    orvhost::WalkonRigData rig;
    orvhost::INode* parent = host->GetRootNode();
    orvhost::INode* root = nullptr;
    for (int b = 0; b < bones; ++b) {
        const std::string name = "Bone" + std::to_string(b);
        orvhost::INode* node = parent->AddChild(std::make_unique<orvhost::INode>(name));
        auto control = std::make_unique<orvhost::Control>(b == 0 ? orvhost::kWalkonRootControl
                                                                 : orvhost::kWalkonElementControl);
        control->position = orvhost::Point3(0, 0, 5);
        node->SetTMController(std::move(control));
        // The first bone becomes the root before AddElement runs, so it is registered with itself
        // as root, and every later bone names the same one.
        if (!root) root = node;
        // Fingers (limbs 2 and 3) give the rest of the elements.
        const int n = int(std::size(elements));
        // The first 12 bones take the table's pairs. After that, blocks of 15 alternate between
        // limbs 2 and 3: bone 12 gets {2, 0}, bone 27 gets {3, 0}, and bone 42 is back at {2, 0},
        // so a 60-bone chain uses some pairs twice.
        const std::pair<int, int> e = b < n ? elements[b] : std::pair{2 + (b - n) / 15 % 2, (b - n) % 15};
        walkon.AddElement(node, root, e.first, e.second);
        orvhost::Matrix3 m;
        m.SetTrans(orvhost::Point3(0, 0, 5.0f * float(b)));
        // Matrices and keys refer to a bone by its name, not by pointer or index, so the names
        // must stay unique within the chain. The stored height is 5 per bone: bone 3 is at 15.
        rig.matrices.push_back({name, m});
        for (int f = 0; f < frames; ++f) {
            orvhost::WalkonElementKey key;
            key.element = name;
            // Numbers count from 1 while frames count from 0, so the record of frame 0 is number
            // 1. At 60 bones and 3,000 frames the loops build 180,000 records, grouped by bone.
            key.number = f + 1;
            key.frame = f;
            key.translation = orvhost::Point3(0, 0, 5.0f + 0.001f * float(f));
            key.rotation = orvhost::EulerToQuat(orvhost::Point3(0.001f * float(f), 0, 0));
            rig.keysA.push_back(key);
        }
        // Makes the next bone a child of this one. BM_CharacterStage relies on this single chain
        // when it follows the first child down.
        parent = node;
    }
    // The rig is moved, not copied, and is handed over only once every bone has added its matrix
    // and keys.
    walkon.SetRigData(root, std::move(rig));
    GetVyxOrvUserParams()->SetBool(kExportWlk2Vyx, true);
}

void BM_CharacterExport(benchmark::State& state)
{
    CharacterBenchHome home;
    orvhost::Interface* host = orvhost::GetCOREInterface();
    const int bones = 60, frames = int(state.range(0));
    FillSkeleton(host, bones, frames);
    const std::string file = home.path + "/character.vyx";
    // The limit is a rate, 180,000 keys per second, and is the same for both arguments: 300 frames
    // make 18,000 keys, which gives that run 0.1 s.
    benchlimit::RunAgainstLimit(state, double(bones) * frames, 60.0 * 3000.0 / 1.0, [&] {
        VyxOrvExport exporter;
        if (exporter.DoExport(file.c_str(), nullptr, host, 1, 0) != 1) state.SkipWithError("export failed");
    });
}
BENCHMARK(BM_CharacterExport)->Arg(300)->Arg(3000)->Unit(benchmark::kMillisecond)->UseRealTime();

// The character stage alone, over plug-in nodes bound to the skeleton as the export makes them:
// the whole export above also writes (and syncs) the file, about 150 MB at 3,000 frames.
void BM_CharacterStage(benchmark::State& state)
{
    CharacterBenchHome home;
    orvhost::Interface* host = orvhost::GetCOREInterface();
    const int bones = 60, frames = int(state.range(0));
    FillSkeleton(host, bones, frames);
    benchlimit::RunAgainstLimit(state, double(bones) * frames, 60.0 * 3000.0 / 1.0, [&] {
        // A new manager and scene for each run keep the character count below at one; reusing the
        // scene would carry over the nodes and characters of the run before.
        VyxOrvVyxSdkManager manager(0);
        ZVyxScene* scene = manager.CreateScene();
        ZVyxNode* parent = scene->GetRootNode();
        // Starts at the skeleton's root and takes the first child until there is none, adding each
        // new node under the previous one. Siblings would be missed, which is fine only because
        // FillSkeleton builds a chain.
        for (orvhost::INode* n = host->GetRootNode()->GetChildNode(0); n; n = n->GetChildNode(0)) {
            VyxOrvNode* node = manager.CreateBoundNode(n->GetName().c_str(), n);
            node->SetWalkonBone(true);
            parent->AddChild(node);
            parent = node;
        }
        ExportCharacters(host, &manager, scene, scene->GetRootNode());
        // One skeleton root must give exactly one character. Without this check a stage that did
        // nothing would pass as a very fast one.
        if (scene->GetCharacterCount() != 1) state.SkipWithError("no character");
    });
}
BENCHMARK(BM_CharacterStage)->Arg(300)->Arg(3000)->Unit(benchmark::kMillisecond)->UseRealTime();

// Bones (so that they carry a node attribute) with ten one-parameter attributes each.
void FillAttributes(orvhost::Interface* host, int nodes)
{
    host->ResetScene();
    for (int i = 0; i < nodes; ++i) {
        orvhost::INode* node =
            host->GetRootNode()->AddChild(std::make_unique<orvhost::INode>("Node" + std::to_string(i)));
        node->SetTMController(std::make_unique<orvhost::Control>());
        node->SetObjectRef(std::make_unique<orvhost::BoneObject>());
        orvhost::ICustAttribContainer* container = orvhost::GetCustAttribContainer(node, true);
        for (int a = 0; a < 10; ++a) {
            auto attrib = std::make_unique<orvhost::CustAttrib>("Attr" + std::to_string(a), orvhost::Class_ID{1, 2});
            orvhost::ParamDef p;
            p.localName = "Value";
            // The value depends on both node and attribute, so neighbours differ: Attr2 of node 3
            // holds 5.
            p.f = float(i + a);
            attrib->GetParamBlock(0)->params.push_back(p);
            container->AppendCustAttrib(std::move(attrib));
        }
    }
}

// Writes the attributes out once, then measures reading them back. The limit is 500 nodes per
// second, so 1,000 nodes, with 10,000 attributes between them, have 2 s and 100 nodes have 0.2 s.
void BM_CustomAttributeImport(benchmark::State& state)
{
    CharacterBenchHome home;
    orvhost::Interface* host = orvhost::GetCOREInterface();
    const int nodes = int(state.range(0));
    FillAttributes(host, nodes);
    const std::string file = home.path + "/attributes.vyx";
    {
        VyxOrvExport exporter;
        if (exporter.DoExport(file.c_str(), nullptr, host, 1, 0) != 1) state.SkipWithError("export failed");
    }
    GetVyxOrvUserParams()->SetImportMode(kMerge);
    benchlimit::RunAgainstLimit(state, double(nodes), 1000.0 / 2.0, [&] {
        host->ResetScene();
        // The script log is emptied with the scene, so that its size does not grow from one run to
        // the next.
        orvhost::ClearScriptLog();
        orvhost::ImpInterface ii(host);
        VyxOrvImport importer;
        if (importer.DoImport(file.c_str(), &ii, host, 1) != 1) state.SkipWithError("import failed");
    });
}
BENCHMARK(BM_CustomAttributeImport)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace
