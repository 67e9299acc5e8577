// The readers clear the scene they read into: after a file that set the producer cameras, and
// after one that did not, the cleared scene's producer cameras are a new scene's in every
// setting, property and take channel.
#include "sdk/formats/vyx/ZStreamOptionsVyx.h"
#include "sdk/formats/vyx/ZVyxReader5.h"
#include "sdk/formats/vyx/ZVyxReader6.h"
#include "sdk/io/IVyxObject.h"
#include "sdk/scene/ZVyxSdkManager.h"
#include "tests/support/SceneDump.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace vyxplugins_200602;

namespace
{
bool ReadSeed(ZVyxSdkManager* manager, ZVyxScene* scene, const std::vector<char>& bytes)
{
    IVyxObject file;
    if (!file.FileOpen(bytes.data(), bytes.size(), false, false, nullptr)) return false;
    ZStreamOptionsVyx options;
    if (file.GetFileVersion() < 6000) return ZVyxReaderVyx(manager).Read(scene, &options, &file);
    return ZVyxReaderVyx6(manager).Read(scene, &options, &file);
}

TEST(ProducerCameras, ClearedAfterAReadAsInANewScene)
{
    std::string fresh;
    {
        ZVyxSdkManager* made = ZVyxSdkManager::Create();
        fresh = vyxtest::DumpProducerCameras(made->CreateScene());
        made->Destroy();
    }
    ASSERT_NE(fresh.find("Producer Left"), std::string::npos);
    const struct
    {
        const char* seed;
        bool setsProducers;
    } kSeeds[] = {{"quad-ascii.vyx", true},
                  {"quad-vyx5-binary.vyx", true},
                  {"takes-vyx5-ascii.vyx", false},
                  {"takes-binary.vyx", false}};
    // One scene for every file, as a host reads file after file into it.
    ZVyxSdkManager* manager = ZVyxSdkManager::Create();
    ZVyxScene* scene = manager->CreateScene();
    for (const auto& row : kSeeds)
    {
        SCOPED_TRACE(row.seed);
        std::ifstream in(std::string(VYX_FUZZ_DIR "/corpus/scene/") + row.seed, std::ios::binary);
        const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_TRUE(ReadSeed(manager, scene, bytes));
        EXPECT_EQ(vyxtest::DumpProducerCameras(scene) != fresh, row.setsProducers);

        scene->Clear();
        EXPECT_EQ(vyxtest::DumpProducerCameras(scene), fresh);
    }
    manager->Destroy();
}
} // namespace
