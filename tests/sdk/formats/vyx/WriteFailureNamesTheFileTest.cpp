// A save refused because the file could not be written (a file-size limit here) names the file
// in its status text, for every writer row, and leaves the file that was there before.
#include "sdk/formats/collada/ZColladaFormat.h"
#include "sdk/formats/dxf/ZDxfFormat.h"
#include "sdk/formats/motion/ZVyxMotionIO.h"
#include "sdk/formats/obj/ZObjFormat.h"
#include "sdk/formats/vyx/ZStreamOptionsMotion.h"
#include "sdk/formats/vyx/ZVyxExporter.h"
#include "sdk/formats/vyx/ZVyxFormat.h"
#include "sdk/formats/vyx/ZVyxImporter.h"
#include "sdk/scene/ZVyxNode.h"
#include "sdk/scene/ZVyxScene.h"
#include "sdk/scene/ZVyxSdkManager.h"
#include "tests/sdk/formats/motion/HopBvh.h"
#include "tests/support/FormatRows.h"
#include "tests/support/SaveFaults.h"
#include "tests/support/TempFiles.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <string>

using namespace vyxplugins_200602;

namespace
{
class WriteFailure : public vyxtest::TempFileTest
{
protected:
    void SetUp() override
    {
        RegisterStandardFormats();
        RegisterMotionFormats();
        RegisterColladaFormat();
        RegisterObjFormat();
        RegisterDxfFormat();
    }
    void TearDown() override { RegisterStandardFormats(); }
};

TEST_F(WriteFailure, EveryRowNamesTheFileItCouldNotWrite)
{
    const char* const kRows[] = {"vyx-binary", "vyx-ascii", "vyx-enciphered", "vyx5-binary", "vyx5-ascii", "asf",
                                 "amc",        "bvh",       "htr",            "vpm",         "brd",        "dae",
                                 "obj",        "dxf"};
    // A skeleton with motion for the motion rows, a triangle for the geometry rows.
    ZVyxSdkManager* manager = ZVyxSdkManager::Create();
    ZVyxScene* scene = manager->CreateScene();
    vyxtest::Spill(PathOf("hop.bvh"), motiontest::kHopBvh);
    ASSERT_EQ(vyxtest::ImportByExtension(manager, scene, PathOf("hop.bvh")), "");
    vyxtest::AddTriangleNode(manager, scene);
    // The scene has two roots: the skeleton rows write the one flagged.
    ZVyxNode* reference = scene->GetRootNode()->GetChild(0);
    ASSERT_TRUE(reference && reference->GetChildCount() == 1);
    reference->SetFlagged(true);
    for (const char* id : kRows)
    {
        SCOPED_TRACE(id);
        auto rowOf = [](const std::string& name) {
            for (int i = 0; i < ZVyxExporter::GetWriterCount(); ++i)
                if (ZVyxExporter::GetWriterFormat(i)->mId == name) return i;
            return -1;
        };
        const int row = rowOf(id), asfRow = rowOf("asf");
        ASSERT_GE(row, 0);
        const std::string path = PathOf(std::string("saved.") + ZVyxExporter::GetWriterExtension(row));
        const std::string old = "the file saved before";
        vyxtest::Spill(path, old);
        // The child reports the status text through a pipe.
        int pipeEnds[2];
        ASSERT_EQ(pipe(pipeEnds), 0);
        const int code = vyxtest::SaveInChild(
            [&]
            {
                ZVyxExporter exporter(manager);
                // The sampled motion rows write the frames they are given.
                ZStreamOptions* options = nullptr;
                auto begin = [&](int format, const std::string& name) {
                    if (!exporter.Initialize(name.c_str())) return false;
                    exporter.SetFileFormat(format);
                    if (!options) options = exporter.CreateStreamOptions();
                    if (auto* motion = dynamic_cast<ZStreamOptionsMotion*>(options)) motion->SetFrameCount(3);
                    return options != nullptr;
                };
                // An AMC file follows the skeleton its ASF file wrote with the same options.
                if (std::string(id) == "amc" &&
                    !(begin(asfRow, PathOf("skeleton.asf")) && exporter.Export(scene, options)))
                    return false;
                signal(SIGXFSZ, SIG_IGN);
                const rlimit bound{1, 1};
                if (setrlimit(RLIMIT_FSIZE, &bound) != 0) return false;
                const bool saved = begin(row, path) && exporter.Export(scene, options);
                const std::string text = exporter.GetStatusText();
                (void)!write(pipeEnds[1], text.data(), text.size());
                return saved;
            });
        close(pipeEnds[1]);
        std::string text;
        char buffer[512];
        for (ssize_t n; (n = read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
            text.append(buffer, size_t(n));
        close(pipeEnds[0]);
        EXPECT_EQ(code, 1) << text;
        EXPECT_NE(text.find(path), std::string::npos) << text;
        EXPECT_EQ(vyxtest::Slurp(path), old);
    }
    manager->Destroy();
}
} // namespace
