// Hostile VYX 5 and VYX 6 files, binary and ASCII, measured by what the read allocates rather
// than by the clock: many sibling models, and counts, indices and announcements far beyond what
// the file holds, ASCII files behind a byte-order mark. Each is read or refused with its reason, and what it allocates stays a
// multiple of the file (a few hundred bytes a byte where each model becomes a node).
#include "LaidFile.h"
#include "sdk/formats/vyx/ZVyxReader5.h"
#include "tests/support/CountingHooks.h"

#include <filesystem>
#include <fstream>
#include <iterator>

using namespace vyxplugins_200602;

namespace
{
class VyxHostileSizes : public vyxtest::LaidFileTest
{
};

// n null models hung from the scene by connections (VYX 6) or standing at the top (VYX 5).
void SiblingModels(vyxtest::Lay& l, int version, int n)
{
    const auto name = [](int i) { return "Model::n" + std::to_string(i); };
    if (version == 5)
    {
        for (int i = 0; i < n; ++i) l.Block("Model", {name(i).c_str()}, [&] { l.I("Version", {194}); });
        return;
    }
    l.Definitions({"Model"});
    l.Block("Objects", {}, [&] {
        for (int i = 0; i < n; ++i)
            l.Block("Model", {name(i).c_str(), "Null"}, [&] { l.I("Version", {232}); });
    });
    l.Block("Connections", {}, [&] {
        for (int i = 0; i < n; ++i) l.S("Connect", {"OO", name(i).c_str(), "Model::Scene"});
    });
}

// A mesh of three points whose last corner is far past them.
void FarCorner(vyxtest::Lay& l, int version)
{
    const auto mesh = [&] {
        l.D("Vertices", {0, 0, 0, 1, 0, 0, 0, 1, 0});
        l.I("PolygonVertexIndex", {0, 1, -2000000000});
    };
    if (version == 5)
    {
        l.Block("Model", {"Model::M"}, [&] {
            l.I("Version", {194});
            mesh();
        });
        return;
    }
    l.Definitions({"Model"});
    l.Block("Objects", {}, [&] {
        l.Block("Model", {"Model::M", "Mesh"}, [&] {
            l.I("Version", {232});
            mesh();
        });
    });
    l.Block("Connections", {}, [&] { l.S("Connect", {"OO", "Model::M", "Model::Scene"}); });
}

// A rest pose announcing two billion nodes and holding one.
void PoseNodesAnnounced(vyxtest::Lay& l, int version)
{
    const auto pose = [&] {
        l.S("Type", {"RestPose"});
        l.I("NbPoseNodes", {2000000000});
        l.Block("PoseNode", {}, [&] {
            l.S("Node", {"A"});
            l.D("Matrix", {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
        });
    };
    if (version == 5)
    {
        l.Block("SceneGenericPersistence", {}, [&] { l.Block("Pose", {"Pose::Rest"}, pose); });
        return;
    }
    l.Definitions({"Pose"});
    l.Block("Objects", {}, [&] { l.Block("Pose", {"Pose::Rest", "RestPose"}, pose); });
}

// A mesh of three points bound to a bone at point index two billion.
void FarClusterIndex(vyxtest::Lay& l, int version)
{
    const auto weights = [&] {
        l.S("Mode", {"Additive"});
        l.I("Indexes", {0, 2000000000});
        l.D("Weights", {0.5, 1.0});
        l.D("Transform", {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
    };
    if (version == 5)
    {
        l.Block("Model", {"Model::Body"}, [&] {
            l.I("Version", {194});
            l.D("Vertices", {0, 0, 0, 1, 0, 0, 0, 1, 0});
            l.I("PolygonVertexIndex", {0, 1, -3});
            l.Block("Link", {"Model::Bone"}, weights);
        });
        l.Block("Model", {"Model::Bone"}, [&] { l.I("Version", {194}); });
        return;
    }
    l.Definitions({"Model", "Deformer"});
    l.Block("Objects", {}, [&] {
        l.Block("Model", {"Model::Body", "Mesh"}, [&] { l.D("Vertices", {0, 0, 0, 1, 0, 0, 0, 1, 0}); });
        l.Block("Model", {"Model::Bone", "Limb"}, [] {});
        l.Block("Deformer", {"Deformer::Skin Body", "Skin"}, [&] { l.S("Type", {"Skin"}); });
        l.Block("Deformer", {"SubDeformer::Cluster Bone", "Cluster"}, weights);
    });
    l.Block("Connections", {}, [&] {
        l.S("Connect", {"OO", "Model::Body", "Model::Scene"});
        l.S("Connect", {"OO", "Model::Bone", "Model::Scene"});
        l.S("Connect", {"OO", "Deformer::Skin Body", "Model::Body"});
        l.S("Connect", {"OO", "SubDeformer::Cluster Bone", "Deformer::Skin Body"});
        l.S("Connect", {"OO", "Model::Bone", "SubDeformer::Cluster Bone"});
    });
}

// Definitions announcing two billion models before one.
void ModelsAnnounced(vyxtest::Lay& l)
{
    l.Block("Definitions", {}, [&] {
        l.I("Version", {100});
        l.I("Count", {2000000000});
        l.Block("ObjectType", {"Model"}, [&] { l.I("Count", {2000000000}); });
    });
    l.Block("Objects", {}, [&] { l.Block("Model", {"Model::A", "Null"}, [&] { l.I("Version", {232}); }); });
    l.Block("Connections", {}, [&] { l.S("Connect", {"OO", "Model::A", "Model::Scene"}); });
}

TEST_F(VyxHostileSizes, EachIsReadInMemoryBoundedByTheFile)
{
    const struct
    {
        const char* name;
        int version;
        std::function<void(vyxtest::Lay&)> body;
        int children; // top nodes of the scene read
        const char* refusal; // in the status text; null when the file is read
        size_t perByte; // what the read may allocate for each byte of the file, beyond a megabyte
    } cases[] = {
        {"2k sibling models", 6, [](vyxtest::Lay& l) { SiblingModels(l, 6, 2000); }, 2000, nullptr, 512},
        {"2k sibling models", 5, [](vyxtest::Lay& l) { SiblingModels(l, 5, 2000); }, 2000, nullptr, 512},
        {"corner two billion past the points", 6, [](vyxtest::Lay& l) { FarCorner(l, 6); }, 1, nullptr, 64},
        {"corner two billion past the points", 5, [](vyxtest::Lay& l) { FarCorner(l, 5); }, 1, nullptr, 64},
        {"two billion pose nodes announced", 6, [](vyxtest::Lay& l) { PoseNodesAnnounced(l, 6); }, 0, nullptr, 64},
        {"two billion pose nodes announced", 5, [](vyxtest::Lay& l) { PoseNodesAnnounced(l, 5); }, 0, nullptr, 64},
        {"cluster index two billion past the points", 6, [](vyxtest::Lay& l) { FarClusterIndex(l, 6); }, 2, nullptr, 64},
        {"cluster index two billion past the points", 5, [](vyxtest::Lay& l) { FarClusterIndex(l, 5); }, 2, nullptr, 64},
        {"two billion models announced", 6, ModelsAnnounced, 0,
         "the objects hold 1 \"Model\" records where the definitions announce 2000000000", 64},
    };
    for (const auto& c : cases)
        for (bool binary : {false, true})
        {
            SCOPED_TRACE(std::string(c.name) + (binary ? ", binary VYX " : ", ASCII VYX ") + std::to_string(c.version));
            const std::string path = mHome.Path() + "/hostile.vyx";
            {
                ZVyx f;
                ZVyxFileHeaderInfo info;
                if (c.version == 5) info.mFileVersion = 5800;
                ASSERT_TRUE(f.FileCreate(path.c_str(), binary, false, c.version == 5 ? &info : nullptr));
                vyxtest::Lay lay{f};
                c.body(lay);
                ASSERT_TRUE(f.FileClose());
            }
            if (!binary)
            {
                // A byte-order mark before an ASCII file changes nothing.
                std::string text;
                {
                    std::ifstream in(path, std::ios::binary);
                    text.assign(std::istreambuf_iterator<char>(in), {});
                }
                std::ofstream(path, std::ios::binary | std::ios::trunc) << "\xEF\xBB\xBF" << text;
            }
            const size_t file = std::filesystem::file_size(path);
            ZVyxScene* scene = mManager->CreateScene();
            ZVyxReaderVyx6 reader6(mManager);
            ZVyxReaderVyx reader5(mManager);
            ZVyxReader& reader = c.version == 5 ? static_cast<ZVyxReader&>(reader5) : reader6;
            size_t allocated = 0;
            bool read = false;
            {
                vyxtest::CountingHooks hooks;
                read = reader.FileOpen(path.c_str()) && reader.Read(scene, mOptions);
                for (size_t n : vyxtest::CountingHooks::sSizes) allocated += n;
            }
            EXPECT_EQ(read, c.refusal == nullptr) << reader.GetStatusText();
            if (c.refusal)
            {
                EXPECT_NE(std::string(reader.GetStatusText()).find(c.refusal), std::string::npos) << reader.GetStatusText();
            }
            EXPECT_EQ(scene->GetRootNode()->GetChildCount(), c.children);
            EXPECT_LT(allocated, c.perByte * file + (1u << 20)) << allocated << " for " << file;
            reader.FileClose();
            mManager->DestroyScene(scene, true);
        }
}
} // namespace
