#include "host/HostApp.h"
#include "host/HostWalkon.h"
#include "host/OrvScene.h"
#include "tests/support/TempFiles.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <vector>
#include <string>

namespace
{
using namespace orvhost;

class OrvSceneFiles : public vyxtest::TempFileTest
{
protected:
    void SetUp() override
    {
        ResetHostForTests();
        std::filesystem::create_directories(PathOf("files"));
    }
    void TearDown() override { ResetHostForTests(); }
    std::string FileOf(const std::string& name) const { return PathOf("files/" + name); }
    // The names in the test's folder.
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(PathOf("files")))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

// A save that cannot replace its target (a folder of that name) fails, and leaves neither the
// temporary it wrote nor a change to the folder.
TEST_F(OrvSceneFiles, FailedSaveLeavesNoTemporary)
{
    std::filesystem::create_directories(FileOf("taken.orvscene/inside"));
    GetCOREInterface()->GetRootNode()->AddChild(std::make_unique<INode>("n"));
    std::string error;
    EXPECT_FALSE(SaveOrvScene(GetCOREInterface(), FileOf("taken.orvscene"), error));
    EXPECT_EQ(error.rfind("cannot save " + FileOf("taken.orvscene") + ": ", 0), 0u) << error;
    EXPECT_EQ(Names(), std::vector<std::string>{"taken.orvscene"});
    EXPECT_TRUE(std::filesystem::is_directory(FileOf("taken.orvscene/inside")));
    // The same save to a free name leaves the file alone.
    ASSERT_TRUE(SaveOrvScene(GetCOREInterface(), FileOf("free.orvscene"), error)) << error;
    EXPECT_EQ(Names(), (std::vector<std::string>{"free.orvscene", "taken.orvscene"}));
}

// A save killed before its rename leaves its hidden temporary: the next save of that target
// removes it, and leaves every other name alone (another target's, a user's look-alike, one a
// running save still holds).
TEST_F(OrvSceneFiles, SaveRemovesStaleTemporariesOfItsTarget)
{
    const std::vector<std::string> kept = {".other.orvscene.Ab12Cd.vyxtmp", ".scene.orvscene.backup",
                                           ".scene.orvscene.Ab12Cd.vyxtmp.keep", ".scene.orvscene.Ab12C.vyxtmp",
                                           "scene.orvscene.Ab12Cd.vyxtmp", ".scene.orvscene.Held12.vyxtmp"};
    for (const std::string& name : kept)
        vyxtest::Spill(FileOf(name), "orvscene 1\n");
    vyxtest::Spill(FileOf(".scene.orvscene.Ab12Cd.vyxtmp"), "orvscene 1\nfps 2");
    vyxtest::Spill(FileOf(".scene.orvscene.zz99ZZ.vyxtmp"), "");
    // A save in progress holds its temporary locked.
    const int held = open(FileOf(".scene.orvscene.Held12.vyxtmp").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(flock(held, LOCK_EX | LOCK_NB), 0);
    GetCOREInterface()->SetFrameRate(48);
    std::string error;
    ASSERT_TRUE(SaveOrvScene(GetCOREInterface(), FileOf("scene.orvscene"), error)) << error;
    close(held);
    std::vector<std::string> expected = kept;
    expected.push_back("scene.orvscene");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Names(), expected);
    ResetHostForTests();
    ASSERT_TRUE(LoadOrvScene(GetCOREInterface(), FileOf("scene.orvscene"), error)) << error;
    EXPECT_EQ(GetCOREInterface()->GetFrameRate(), 48);
}

// A read that stops short with an error is refused as such, not read as a shorter scene.
TEST_F(OrvSceneFiles, ReadErrorIsRefused)
{
    std::filesystem::create_directories(FileOf("folder.orvscene"));
    GetCOREInterface()->SetFrameRate(48);
    std::string error;
    EXPECT_FALSE(LoadOrvScene(GetCOREInterface(), FileOf("folder.orvscene"), error));
    EXPECT_EQ(error, "cannot read " + FileOf("folder.orvscene") + ": Is a directory");
    EXPECT_EQ(GetCOREInterface()->GetFrameRate(), 48);
}

// A chain as deep as the reader takes, each node one unit above its parent, on a small stack:
// read, found, placed, selected, written back byte for byte (indentation stops growing past
// its level) and freed, without a stack frame per level anywhere.
struct DeepChainRun
{
    std::string text, written, error;
    bool read = false;
    bool found = false;
    float z = 0, addOnZ = 0;
    size_t selected = 0;
};

void* RunDeepChain(void* arg)
{
    auto* run = static_cast<DeepChainRun*>(arg);
    Interface* host = GetCOREInterface();
    run->read = ReadOrvScene(host, run->text, run->error);
    if (!run->read) return nullptr;
    INode* last = host->FindNode("last");
    run->found = last != nullptr;
    if (last) run->z = last->GetNodeTM(0).GetTrans().z;
    // The add-on's world placement walks the same chain.
    if (last) run->addOnZ = GetWalkonAddOn().GetElementPosition(last, 0).z;
    GetWalkonAddOn().Clear();
    run->selected = host->GetSelection().size();
    run->written = WriteOrvScene(host);
    host->ResetScene(); // frees the chain
    return nullptr;
}

TEST_F(OrvSceneFiles, ChainAtTheDepthLimitOnASmallStack)
{
    constexpr int kDepth = OrvSceneLimits::kMaxDepth;
    DeepChainRun run;
    run.text = "orvscene 1\nfps 30\nunit 1 1\napp-id 0\nrange 0 16000\ntime 0\nambient 0 0 0\nrender 640 480\n";
    for (int i = 0; i < kDepth; ++i) {
        const std::string pad(size_t(std::min(i, OrvSceneLimits::kMaxIndentLevels)) * 2, ' ');
        run.text += pad + "node \"" + (i + 1 == kDepth ? std::string("last") : "n" + std::to_string(i)) + "\" {\n";
        run.text += pad + "  controller 8197 0\n" + pad + "  pos 0 0 1\n" + pad + "  rot 0 0 0 1\n" + pad +
                    "  scale 1 1 1\n" + pad + "  offset 0 0 0 0 0 0 1 1 1 1\n";
        if (i % 1000 == 999) run.text += pad + "  selected\n";
    }
    for (int i = kDepth; i-- > 0;)
        run.text += std::string(size_t(std::min(i, OrvSceneLimits::kMaxIndentLevels)) * 2, ' ') + "}\n";
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, 256 * 1024);
    pthread_t thread;
    ASSERT_EQ(pthread_create(&thread, &attr, RunDeepChain, &run), 0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attr);
    ASSERT_TRUE(run.read) << run.error;
    EXPECT_TRUE(run.found);
    EXPECT_EQ(run.z, float(kDepth));
    EXPECT_EQ(run.addOnZ, float(kDepth));
    EXPECT_EQ(run.selected, size_t(kDepth / 1000));
    EXPECT_TRUE(run.written == run.text) << run.written.substr(0, 2000);
}
} // namespace
