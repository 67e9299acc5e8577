// Damaged scene files: every truncation point of small goldens and bit flips spread over them
// read through the VYX 6 reader without a crash, a hang or an unbounded allocation (the
// sanitizer build checks memory); and the fuzzer's seeds and regression inputs replay cleanly.
#include "tests/support/SceneFixture.h"
#include "fuzz/VyxSceneFuzzCommon.h"
#include "sdk/formats/vyx/ZVyxWriter6.h"
#include "sdk/scene/ZVyxCamera.h"
#include "sdk/scene/ZVyxGlobalCameraSettings.h"
#include "sdk/scene/ZVyxLayer.h"
#include "tests/support/CappedHooks.h"
#include "tests/support/CharacterClasses.h"
#include "tests/support/FixedFormatClock.h"
#include "tests/support/QuadMesh.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace vyxplugins_200602;
using namespace vyxplugins_200602_ZBaselib;

namespace
{
namespace fs = std::filesystem;

class HostileScene : public vyxtest::SceneFixture
{
protected:
    // A cube with a normal and a UV layer under a null, written in the mode.
    std::vector<uint8_t> Golden(int mode)
    {
        ZVyxScene* scene = mManager->CreateScene();
        ZVyxNode* parent = mManager->CreateNode("Parent");
        ZVyxNode* cube = mManager->CreateNode("Cube");
        EXPECT_TRUE(scene->GetRootNode()->AddChild(parent));
        EXPECT_TRUE(parent->AddChild(cube));
        ZVyxMesh* mesh = vyxtest::CreateQuadMesh(mManager);
        cube->SetNodeAttribute(mesh);
        mesh->CreateLayer();
        ZVyxLayerElementUV* uvs = mesh->GetLayer(0)->GetOrCreateUVs();
        uvs->SetMappingMode(eBY_POLYGON_VERTEX);
        uvs->SetReferenceMode(eINDEX_TO_DIRECT);
        uvs->GetDirectArray().Add(ZgeVector2(0, 1));
        for (int i = 0; i < 4; ++i)
            uvs->GetIndexArray().Add(0);
        ZStreamOptionsVyx options;
        ZVyxWriterVyx6 writer(mManager);
        writer.SetFileMode(mode);
        std::vector<uint8_t> buffer(size_t(1) << 20);
        EXPECT_TRUE(writer.FileCreateMemory(buffer.data(), buffer.size()));
        EXPECT_TRUE(writer.Write(scene, &options));
        EXPECT_TRUE(writer.FileClose());
        buffer.resize(size_t(writer.GetWrittenSize()));
        return buffer;
    }
};

std::vector<uint8_t> ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

struct FuzzInput
{
    std::string name;
    std::vector<uint8_t> bytes;
    bool seed; // seeds read whole; regression inputs need not
};

// The scene fuzzer's seeds and regression inputs.
std::vector<FuzzInput> SceneFuzzInputs()
{
    std::vector<FuzzInput> inputs;
    std::error_code ec;
    for (const char* folder : {"corpus/scene", "regressions/scene"})
        for (const auto& entry : fs::directory_iterator(fs::path(VYX_FUZZ_DIR) / folder, ec))
            if (entry.is_regular_file() && entry.path().extension() != ".md")
                inputs.push_back({entry.path().filename().string(), ReadAll(entry.path()), std::string(folder) == "corpus/scene"});
    return inputs;
}

// The scene as the VYX 6 writer puts it in text: every node, attribute, property, take and
// setting the scene holds.
std::string WrittenText(ZVyxScene* scene, ZVyxSdkManager* manager)
{
    ZStreamOptionsVyx options;
    ZVyxWriterVyx6 writer(manager);
    writer.SetFileMode(ZVyxWriterVyx6::eAscii);
    std::vector<char> buffer(size_t(16) << 20);
    EXPECT_TRUE(writer.FileCreateMemory(buffer.data(), buffer.size()));
    EXPECT_TRUE(writer.Write(scene, &options));
    EXPECT_TRUE(writer.FileClose());
    return std::string(buffer.data(), size_t(writer.GetWrittenSize()));
}

// Where two texts part, with a line of each from there; empty when they are the same.
std::string FirstDifference(const std::string& a, const std::string& b)
{
    if (a == b) return {};
    const auto at = size_t(std::mismatch(a.begin(), a.begin() + std::ptrdiff_t(std::min(a.size(), b.size())), b.begin()).first - a.begin());
    const size_t from = a.rfind('\n', at) == std::string::npos ? 0 : a.rfind('\n', at) + 1;
    return "at byte " + std::to_string(at) + ":\n" + a.substr(from, at - from + 80) + "\n---\n" + b.substr(from, at - from + 80);
}
} // namespace

TEST_F(HostileScene, GoldensReadWhole)
{
    for (int mode : {ZVyxWriterVyx6::eBinary, ZVyxWriterVyx6::eAscii, ZVyxWriterVyx6::eEncrypted})
    {
        const std::vector<uint8_t> golden = Golden(mode);
        vyxfuzz::SceneCounts counts = vyxfuzz::RunSceneInput(golden.data(), golden.size());
        EXPECT_TRUE(counts.read) << mode;
        EXPECT_EQ(counts.nodes, 3) << mode; // the root, the null and the cube
        EXPECT_EQ(counts.corners, 4) << mode;
    }
}

TEST_F(HostileScene, TruncationsAndBitFlipsNeverCrash)
{
    vyxtest::CappedHooks cap(size_t(64) << 20);
    for (int mode : {ZVyxWriterVyx6::eBinary, ZVyxWriterVyx6::eAscii})
    {
        const std::vector<uint8_t> golden = Golden(mode);
        // Forty cuts and thirty flips spread over the file (the fuzzer tries the rest).
        for (size_t cut = 0; cut < golden.size(); cut += golden.size() / 40 + 1)
            vyxfuzz::RunSceneInput(golden.data(), cut);
        std::vector<uint8_t> flipped = golden;
        for (size_t at = 5; at < golden.size(); at += golden.size() / 30 + 1)
        {
            flipped[at] ^= uint8_t(1u << (at % 8));
            vyxfuzz::RunSceneInput(flipped.data(), flipped.size());
            flipped[at] = golden[at];
        }
    }
    EXPECT_EQ(vyxtest::CappedHooks::sRefused, 0);
}

TEST(SceneFuzzInputs, SeedsAndRegressionsReplayCleanly)
{
    const fs::path root(VYX_FUZZ_DIR);
    int seeds = 0;
    std::error_code ec;
    for (const char* folder : {"corpus/scene", "regressions/scene"})
        for (const auto& entry : fs::directory_iterator(root / folder, ec))
        {
            if (!entry.is_regular_file() || entry.path().extension() == ".md") continue;
            SCOPED_TRACE(entry.path().string());
            const std::vector<uint8_t> bytes = ReadAll(entry.path());
            vyxfuzz::SceneCounts counts = vyxfuzz::RunSceneInput(bytes.data(), bytes.size());
            if (std::string(folder) == "corpus/scene")
            {
                ++seeds;
                EXPECT_TRUE(counts.read);
                EXPECT_GT(counts.corners, 0);
            }
        }
    EXPECT_GE(seeds, 2);
}

// The fuzzer keeps one scene for every input. Each input, read into it after all the others,
// gives the scene a new manager's scene gets from it (written back, byte for byte), and the
// reset leaves a scene that writes as a new one (cleared or not: every read begins with a Clear)
// and a manager holding what it held at first.
TEST(SceneFuzzInputs, InputsReadIntoTheKeptSceneAsIntoANewOne)
{
    const vyxtest::FixedFormatClock clock;
    const vyxtest::CharacterClassesGuard classes;
    const std::vector<FuzzInput> inputs = SceneFuzzInputs();
    ASSERT_GE(inputs.size(), 2u);
    scenefuzz::ReusedScene& shared = scenefuzz::SharedScene();
    ASSERT_NE(shared.Get(), nullptr);
    std::string empty;
    {
        scenefuzz::ReusedScene own;
        empty = WrittenText(own.Get(), own.GetManager());
        own.Get()->Clear();
        EXPECT_EQ(FirstDifference(WrittenText(own.Get(), own.GetManager()), empty), "");
    }
    // Twice over, so that every input follows all the others.
    std::vector<std::string> kept(inputs.size());
    for (int round = 0; round < 2; ++round)
        for (size_t i = 0; i < inputs.size(); ++i)
        {
            SCOPED_TRACE(inputs[i].name);
            vyxfuzz::ReadSceneInput(shared, inputs[i].bytes.data(), inputs[i].bytes.size(),
                                    [&](ZVyxScene* scene) { kept[i] = WrittenText(scene, shared.GetManager()); });
            EXPECT_EQ(FirstDifference(WrittenText(shared.Get(), shared.GetManager()), empty), "");
            shared.Reset(); // what the writer made for the file
            EXPECT_TRUE(shared.IsAsMade());
        }
    for (size_t i = 0; i < inputs.size(); ++i)
    {
        SCOPED_TRACE(inputs[i].name);
        scenefuzz::ReusedScene own;
        std::string fresh;
        const vyxfuzz::SceneCounts counts = vyxfuzz::ReadSceneInput(
            own, inputs[i].bytes.data(), inputs[i].bytes.size(),
            [&](ZVyxScene* scene) { fresh = WrittenText(scene, own.GetManager()); });
        if (inputs[i].seed)
        {
            EXPECT_TRUE(counts.read);
            EXPECT_GT(fresh.size(), empty.size());
        }
        EXPECT_EQ(FirstDifference(kept[i], fresh), "");
    }
}

// An input that does not open skips the reset: after a whole read, each such input shows nothing
// to the visit, and leaves the scene writing as a new one and the manager as made.
TEST(SceneFuzzInputs, InputsThatDoNotOpenLeaveTheKeptSceneAsTheLastResetDid)
{
    const vyxtest::FixedFormatClock clock;
    const vyxtest::CharacterClassesGuard classes;
    const std::vector<FuzzInput> inputs = SceneFuzzInputs();
    const auto seed = std::find_if(inputs.begin(), inputs.end(), [](const FuzzInput& in) { return in.seed; });
    ASSERT_NE(seed, inputs.end());
    scenefuzz::ReusedScene own;
    ASSERT_NE(own.Get(), nullptr);
    const std::string empty = WrittenText(own.Get(), own.GetManager());
    const std::vector<uint8_t> head(seed->bytes.begin(), seed->bytes.begin() + std::min<size_t>(seed->bytes.size(), 12));
    const std::vector<uint8_t> noise(64, 0xFF);
    const struct
    {
        const char* what;
        const std::vector<uint8_t>& bytes;
        size_t size;
    } rows[] = {{"no bytes", noise, 0}, {"a seed's first 12 bytes", head, head.size()}, {"64 bytes of 0xFF", noise, noise.size()}};
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.what);
        const uint8_t* data = row.bytes.data();
        const size_t size = row.size;
        {
            IVyxObject file;
            ASSERT_FALSE(file.FileOpen(data, size, false, false, nullptr)); // else the row shows nothing
        }
        ASSERT_TRUE(vyxfuzz::ReadSceneInput(own, seed->bytes.data(), seed->bytes.size(), [](ZVyxScene*) {}).read);
        bool visited = false;
        const vyxfuzz::SceneCounts counts = vyxfuzz::ReadSceneInput(own, data, size, [&](ZVyxScene*) { visited = true; });
        EXPECT_FALSE(visited);
        EXPECT_FALSE(counts.read);
        EXPECT_EQ(counts.nodes, 0);
        EXPECT_TRUE(own.IsAsMade());
        EXPECT_EQ(FirstDifference(WrittenText(own.Get(), own.GetManager()), empty), "");
    }
}

// The producer cameras' values and curve defaults, changed through their setters, are what a new
// scene has once the scene is cleared: the kept scene of the fuzzer depends on it.
TEST(SceneClear, ProducerCamerasChangedThroughTheirSettersWriteAsNew)
{
    vyxtest::FixedFormatClock clock;
    ZVyxSdkManager* manager = ZVyxSdkManager::Create();
    ZVyxScene* scene = manager->CreateScene();
    const std::string made = WrittenText(scene, manager);
    scene->Clear();
    const std::string cleared = WrittenText(scene, manager);
    ZVyxGlobalCameraSettings* cameras = scene->GetGlobalCameraSettings();
    for (int place = 0; place < ZVyxGlobalCameraSettings::eProducerCount; ++place)
    {
        ZVyxCamera* c = cameras->GetProducerCamera(place);
        ASSERT_NE(c, nullptr);
        c->SetDefaultOpticalCenterX(5.0);
        c->SetDefaultOpticalCenterY(6.0);
        c->SetDefaultFocalLength(80.0);
        c->SetDefaultRoll(3.0);
        c->SetDefaultTurnTable(7.0);
        c->SetFieldOfView(60.0);
        c->SetFieldOfViewX(2.0);
        c->SetFieldOfViewY(3.0);
    }
    scene->Clear();
    EXPECT_EQ(FirstDifference(WrittenText(scene, manager), cleared), "");
    EXPECT_EQ(FirstDifference(cleared, made), "");
    manager->Destroy();
}
