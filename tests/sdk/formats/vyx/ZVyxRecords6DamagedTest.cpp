// The deformer, pose, surface, shape and settings records, of a VYX 6 file and of a VYX 5 file,
// cut at every byte and with a bit flipped at every fifth: every read ends, nothing crashes and no
// allocation asks for more than the file could back.
#include "fuzz/VyxSceneFuzzCommon.h"
#include "LaidFile.h"
#include "tests/support/CappedHooks.h"
#include "tests/support/MemoryVyx.h"
#include "sdk/formats/vyx/ZVyxReader5.h"
#include "sdk/scene/ZVyxGeometry.h"
#include "sdk/scene/ZVyxNode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

using namespace vyxplugins_200602;

namespace
{
// One record of each family, with the connections that tie skin, cluster, mesh and bone.
void LayEveryRecordFamily(vyxtest::Lay& l)
{
    l.Definitions({"Model", "Deformer", "Pose"});
    l.Block(
        "Objects", {},
        [&]
        {
            l.Block("Model", {"Model::Body", "Mesh"},
                    [&]
                    {
                        l.D("Vertices", {0, 0, 0, 1, 0, 0, 0, 1, 0});
                        l.I("PolygonVertexIndex", {0, 1, -3});
                        l.Block("Shape", {"Blink"},
                                [&]
                                {
                                    // Two indexes go with six numbers, three for each: index 1
                                    // gets 0,1,0 and index 2 gets 0,2,0. A cut or a flipped bit
                                    // can break that match.
                                    l.I("Indexes", {1, 2});
                                    l.D("Vertices", {0, 1, 0, 0, 2, 0});
                                });
                    });
            l.Block("Model", {"Model::Sheet", "Nurb"},
                    [&]
                    {
                        l.I("NurbVersion", {200});
                        l.I("NurbOrder", {2, 2});
                        l.I("Dimensions", {2, 2});
                        l.S("Form", {"Open", "Open"});
                        // The counts agree with the fields around them: a 2 by 2 grid with four
                        // numbers per point makes 16, and two points of order 2 make the four
                        // knots of KnotVectorU.
                        l.D("Points", {0, 0, 0, 1, 1, 0, 0, 1, 0, 1, 0, 1, 1, 1, 0, 1});
                        l.I("MultiplicityU", {1, 1});
                        l.D("KnotVectorU", {0, 0, 1, 1});
                    });
            l.Block("Model", {"Model::Lid", "Patch"},
                    [&]
                    {
                        l.S("PatchType", {"Bezier", "Linear"});
                        l.I("Dimensions", {2, 1});
                        l.D("Points", {0, 0, 0, 1, 1, 1});
                    });
            l.Block("Model", {"Model::Bone", "Limb"}, [] {});
            l.Block("Deformer", {"Deformer::Skin Body", "Skin"}, [&] { l.D("Link_DeformAcuracy", {40}); });
            l.Block("Deformer", {"SubDeformer::Cluster Bone", "Cluster"},
                    [&]
                    {
                        l.S("Mode", {"Total1"});
                        // Paired with Weights by position: index 0 has weight 1 and index 2 has
                        // weight 0.5.
                        l.I("Indexes", {0, 2});
                        l.D("Weights", {1, 0.5});
                        l.D("Transform", {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1});
                        l.D("TransformLink", {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1});
                    });
            l.Block("Pose", {"Pose::Bind", "BindPose"},
                    [&]
                    {
                        l.S("Type", {"BindPose"});
                        // The count stands ahead of the blocks it counts, so a flipped bit here or
                        // a cut after it leaves a number that the blocks no longer bear out.
                        l.I("NbPoseNodes", {2});
                        for (const char* node : {"Body", "Bone"})
                            l.Block("PoseNode", {},
                                    [&]
                                    {
                                        l.S("Node", {node});
                                        l.D("Matrix", {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
                                    });
                    });
        });
    l.Block("Connections", {},
            [&]
            {
                for (const char* node : {"Model::Body", "Model::Sheet", "Model::Lid", "Model::Bone"})
                    l.S("Connect", {"OO", node, "Model::Scene"});
                // These three tie the chain together, each naming the child first: skin to mesh,
                // cluster to skin, bone to cluster.
                l.S("Connect", {"OO", "Deformer::Skin Body", "Model::Body"});
                l.S("Connect", {"OO", "SubDeformer::Cluster Bone", "Deformer::Skin Body"});
                l.S("Connect", {"OO", "Model::Bone", "SubDeformer::Cluster Bone"});
            });
    l.Block("Version5", {},
            [&]
            {
                l.Block("ShadowPlanes", {},
                        [&]
                        {
                            l.I("Count", {1});
                            // The field mixes six doubles with an integer, so it is written value
                            // by value through the file object instead of with D or I.
                            l.f.FieldWriteBegin("Plane");
                            for (double v : {0.0, 0.0, 0.0, 0.0, 1.0, 0.0})
                                l.f.FieldWriteD(v);
                            l.f.FieldWriteI(1);
                            l.f.FieldWriteEnd();
                            l.D("ShadowIntensity", {50});
                        });
                l.Block("Settings", {},
                        [&]
                        {
                            l.S("FrameRate", {"24"});
                            l.Block("TimeMarker", {"Mark"}, [&] { l.I("Loop", {1}); });
                            // The test finds the end of its damage span by the last occurrence of
                            // this name, so records laid after this one would fall largely outside
                            // the span.
                            l.I("ReferenceTimeIndex", {0});
                        });
            });
}
// The records of a VYX 5 file of the legacy layout: a skinned mesh with a shape, a bone with
// pivots and a user property, a NURBS, a patch, poses, the switcher and a producer camera.
void LayEveryVyx5RecordFamily(vyxtest::Lay& l)
{
    // The VYX 5 test starts its damage span just before this name, so anything laid ahead of this
    // block would be left out.
    l.Block("Switcher", {}, [&] {
        l.I("CameraId", {1});
        l.S("CameraIndexName", {"Model::Shot", "Model::Other"});
    });
    l.Block("Model", {"Model::Body"}, [&] {
        l.I("Version", {194});
        l.D("Vertices", {0, 0, 0, 1, 0, 0, 0, 1, 0});
        l.I("PolygonVertexIndex", {0, 1, -3});
        // In this layout the link sits inside the mesh's own block and names its bone directly,
        // with no deformer objects and no "Connections" block. The indexes, weights and matrices
        // are those of the cluster in the VYX 6 file.
        l.Block("Link", {"Model::Bone"}, [&] {
            l.S("Mode", {"Total1"});
            l.I("Indexes", {0, 2});
            l.D("Weights", {1, 0.5});
            l.D("Transform", {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1});
            l.D("TransformLink", {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1});
            l.Block("AssociateModel", {"Model::Sheet"}, [&] { l.D("Transform", {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}); });
        });
        l.Block("Shape", {"Blink"}, [&] {
            l.I("Indexes", {1, 2});
            l.D("Vertices", {0, 1, 0, 0, 2, 0});
        });
        l.I("UCount", {2});
        l.I("VCount", {3});
    });
    l.Block("Model", {"Model::Bone"}, [&] {
        l.I("Version", {194});
        l.Block("Pivots", {}, [&] {
            l.Block("Package", {}, [&] {
                l.I("PivotEnabled", {1});
                l.D("RotationPivot", {1, 2, 3});
            });
        });
        l.Block("UserProperty", {}, [&] {
            l.S("Name", {"Aim"});
            l.S("Type", {"Vector"});
            l.S("Label", {"Aim"});
            l.D("Value", {1, 2, 3});
        });
        l.S("Type", {"LimbNode"});
    });
    l.Block("Model", {"Model::Sheet"}, [&] {
        l.I("Version", {194});
        l.S("Type", {"Nurb"});
        l.I("NurbVersion", {100});
        l.I("NurbOrder", {2, 2});
        l.I("Dimensions", {2, 2});
        l.S("Form", {"Open", "Open"});
        l.D("Points", {0, 0, 0, 1, 1, 0, 0, 1, 0, 1, 0, 1, 1, 1, 0, 1});
        l.I("MultiplicityU", {1, 1});
        l.D("KnotVectorU", {0, 0, 1, 1});
        l.I("Materials", {0});
    });
    l.Block("Model", {"Model::Lid"}, [&] {
        l.I("Version", {194});
        l.S("Type", {"Patch"});
        l.S("PatchType", {"Bezier", "Linear"});
        l.I("Dimensions", {2, 1});
        l.D("Points", {0, 0, 0, 1, 1, 1});
    });
    l.Block("SceneGenericPersistence", {}, [&] {
        l.Block("Pose", {"Pose::Bind"}, [&] {
            l.S("Type", {"BindPose"});
            l.I("NbPoseNodes", {2});
            for (const char* node : {"Body", "Bone"})
                l.Block("PoseNode", {}, [&] {
                    l.S("Node", {node});
                    l.D("Matrix", {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
                });
        });
    });
    l.Block("Settings", {}, [&] {
        l.Block("Camera", {"Producer Top"}, [&] {
            l.I("Version", {194});
            l.D("Position", {0, 100, 0});
        });
        // The span of the VYX 5 test ends 24 bytes from the start of this name, so this field has
        // to stay last.
        l.S("FrameRate", {"24"});
    });
}

// One read of the bytes into the scene, which each read empties first (a new manager and scene per
// read would cost most of the table's time).
void ReadDamagedRecords(ZVyxSdkManager* manager, ZVyxScene* scene, const uint8_t* data, size_t size)
{
    IVyxObject file;
    // Bytes that will not even open end the read at once, which is a good outcome here: the tests
    // ask for an end, not for success.
    if (!file.FileOpen(data, size, false, false, nullptr)) return;
    ZStreamOptionsVyx options;
    ZVyxReaderVyx6 reader(manager);
    // The result is dropped because damaged data may be read or refused; a failure shows as a
    // crash, a hang or a refused allocation counted in CappedHooks.
    reader.Read(scene, &options, &file);
}

// Reads the file cut at every step-th byte of [first, last), then whole with a bit flipped at every
// fifth byte of the span.
void ReadEveryCutAndFlip(const std::vector<uint8_t>& whole, size_t first, size_t last, size_t step,
                         const std::function<void(const uint8_t*, size_t)>& read)
{
    // Each read gets the first cut bytes of the file, so the one at first has nothing of the span,
    // and last itself is not tried.
    for (size_t cut = first; cut < last; cut += step)
        read(whole.data(), cut);
    std::vector<uint8_t> flipped = whole;
    for (size_t at = first; at < last; at += 5)
    {
        // Steps of 5 run through all eight bit positions in eight flips: starting from a multiple
        // of 8, the bits are 0, 5, 2, 7, 4, 1, 6, 3.
        flipped[at] ^= uint8_t(1u << (at % 8));
        read(flipped.data(), flipped.size());
        // Put back before the next flip, so each of these reads sees exactly one wrong bit;
        // otherwise the damage would pile up.
        flipped[at] = whole[at];
    }
}

// Takes the same steps as ReadDamagedRecords with the VYX 5 reader. The result of Read is dropped
// here too, so the test judges the whole file by what ends up in the scene.
void ReadDamagedVyx5Records(ZVyxSdkManager* manager, ZVyxScene* scene, const uint8_t* data, size_t size)
{
    IVyxObject file;
    if (!file.FileOpen(data, size, false, false, nullptr)) return;
    ZStreamOptionsVyx options;
    ZVyxReaderVyx reader(manager);
    reader.Read(scene, &options, &file);
}
} // namespace

// Lays the records in memory, checks that the whole file reads, then feeds cut and flipped copies
// to one shared scene, once per encoding. The cap on allocations spans both passes, so its count
// is checked at the end.
TEST(DamagedRecords, EveryCutAndFlipOfTheRecordFamiliesEnds)
{
    // 64 << 20 is 67,108,864 bytes. The cap is set before the manager is created and lasts until
    // after Destroy.
    vyxtest::CappedHooks cap(size_t(64) << 20);
    ZVyxSdkManager* manager = ZVyxSdkManager::Create();
    ZVyxScene* scene = manager->CreateScene();
    for (bool binary : {true, false})
    {
        SCOPED_TRACE(binary);
        vyxtest::MemoryVyx mem(binary);
        ASSERT_TRUE(mem.Write(
            [](ZVyx& f)
            {
                vyxtest::Lay lay{f};
                LayEveryRecordFamily(lay);
            }));
        const std::string text = mem.Text();
        const std::vector<uint8_t> whole(text.begin(), text.end());
        // The undamaged file has to read first; if it were refused outright, the damaged reads
        // could end early and prove little.
        const vyxfuzz::SceneCounts counts = vyxfuzz::RunSceneInput(whole.data(), whole.size());
        ASSERT_TRUE(counts.read);
        EXPECT_EQ(counts.nodes, 5); // the root and four models
        // The records' span: from "Objects" to the end of the settings (the container's own
        // header and footer have their own tables). Binary cuts at every byte; the text form and
        // the flips at every fifth, which keeps the table within a few seconds under sanitizers.
        const size_t first = text.find("Objects") - 8;
        // 32 bytes from the start of the 18-letter name take in what follows it; the limit to the
        // file size keeps cuts and flips inside the buffer.
        const size_t last = std::min(text.rfind("ReferenceTimeIndex") + 32, whole.size());
        // Also catches a name that was not found: npos less 8 is a huge start, and npos plus 32
        // wraps to 31.
        ASSERT_LT(first, last);
        ReadEveryCutAndFlip(whole, first, last, binary ? 1 : 5,
                            [&](const uint8_t* data, size_t size) { ReadDamagedRecords(manager, scene, data, size); });
    }
    // Destroy runs before the count is read, so requests refused during the teardown are counted
    // as well.
    manager->Destroy();
    EXPECT_EQ(vyxtest::CappedHooks::sRefused, 0);
}

// Differs from the VYX 6 test in writing the file with a chosen header version and in checking the
// scene's own contents before the damage starts.
TEST(DamagedRecords, EveryCutAndFlipOfTheVyx5RecordFamiliesEnds)
{
    vyxtest::CappedHooks cap(size_t(64) << 20);
    ZVyxSdkManager* manager = ZVyxSdkManager::Create();
    ZVyxScene* scene = manager->CreateScene();
    for (bool binary : {true, false})
    {
        SCOPED_TRACE(binary);
        // A file of version 5800 without "Definitions": the legacy layout.
        std::vector<char> buffer(size_t(1) << 20);
        ZVyx f;
        ZVyxFileHeaderInfo info;
        info.mFileVersion = 5800;
        // The file is written into the buffer of 1,048,576 bytes, so the laid records have to fit
        // in it.
        ASSERT_TRUE(f.FileCreateMemory(buffer.data(), buffer.size(), binary, false, &info));
        vyxtest::Lay lay{f};
        LayEveryVyx5RecordFamily(lay);
        ASSERT_TRUE(f.FileClose());
        // The size is taken after the close, so anything written at closing is counted. Copying
        // just that many bytes leaves out the unused rest of the buffer.
        const std::string text(buffer.data(), size_t(f.GetWrittenSize()));
        const std::vector<uint8_t> whole(text.begin(), text.end());
        // The whole file reads: the four models below the root, the link found, the pose kept.
        ReadDamagedVyx5Records(manager, scene, whole.data(), whole.size());
        ASSERT_EQ(scene->GetRootNode()->GetChildCount(true), 4);
        ASSERT_EQ(scene->GetPoseCount(), 1);
        ZVyxGeometry* body = GetGeometryOf(scene->GetRootNode()->FindChild("Model::Body", true));
        ASSERT_NE(body, nullptr);
        ASSERT_EQ(body->GetLinkCount(), 1);
        ASSERT_EQ(body->GetShapeCount(), 1);
        const size_t first = text.find("Switcher") - 8;
        const size_t last = std::min(text.rfind("FrameRate") + 24, whole.size());
        ASSERT_LT(first, last);
        ReadEveryCutAndFlip(whole, first, last, binary ? 1 : 5,
                            [&](const uint8_t* data, size_t size) { ReadDamagedVyx5Records(manager, scene, data, size); });
    }
    manager->Destroy();
    // Read while the cap is still in scope; zero means no request was turned down in either
    // encoding.
    EXPECT_EQ(vyxtest::CappedHooks::sRefused, 0);
}
