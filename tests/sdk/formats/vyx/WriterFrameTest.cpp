// The VYX 6 writer frame: the order and content of Definitions, Objects, Relations and
// Connections, the options that govern them, and how write failures are reported.
#include "WriterFixture.h"
#include "sdk/formats/vyx/ZStreamOptionsMotion.h"
#include "sdk/formats/vyx/ZVyxExporter.h"
#include "sdk/io/IVyxObject.h"
#include "sdk/scene/ZVyxMaterial.h"
#include "sdk/scene/ZVyxMesh.h"
#include "sdk/scene/ZVyxSceneRoot.h"
#include "sdk/scene/ZVyxTexture.h"
#include "sdk/scene/ZVyxVideo.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <functional>
#include <regex>

using namespace vyxplugins_200602;
using namespace vyxplugins_200602_ZBaselib;

namespace
{
// Writes small scenes through the VYX 6 writer into memory and compares the resulting text, bytes
// or status with what is expected. Most content tests build nodes under the scene's root, call the
// fixture's Write and cut one block out of the text, then check either the whole block or its list
// of model headers. Tests about failures, progress or a file supplied by the caller drive a writer
// directly: create the memory file, write, then close. The scene is meant to come out of a write
// unchanged, which several tests check by name or child count.
class WriterFrameTest : public vyxtest::WriterFixture
{
protected:
    // The "Model" headers of a block, in order.
    static std::vector<std::string> Headers(const std::string& block)
    {
        std::vector<std::string> found;
        // The newline and exactly four spaces tie a match to a record directly inside the block.
        // The match stops at the brace, so the newline before the next header is still there for
        // the next step of the iterator.
        std::regex header("\n    Model: \"([^\"]*)\", \"([^\"]*)\" \\{");
        for (std::sregex_iterator it(block.begin(), block.end(), header), end; it != end; ++it)
            found.push_back((*it)[1].str() + "|" + (*it)[2].str());
        return found;
    }
    static const std::vector<std::string>& Producers()
    {
        // Seven cameras and the switcher make the 8 models that are written after the scene's own
        // nodes. The switcher has an empty type, hence the entry that ends in the bar.
        static const std::vector<std::string> names = {
            "Model::Producer Perspective|Camera", "Model::Producer Top|Camera",  "Model::Producer Bottom|Camera",
            "Model::Producer Front|Camera",       "Model::Producer Back|Camera", "Model::Producer Right|Camera",
            "Model::Producer Left|Camera",        "Model::Camera Switcher|"};
        return names;
    }
};

// Records the progress values reported to the owner's options.
std::vector<float> gProgress;
intptr_t RecordProgress(intptr_t, intptr_t, intptr_t value, intptr_t, intptr_t, intptr_t sixth)
{
    // The value carries the bits of a float inside an integer, so the low 32 bits are
    // reinterpreted. A plain conversion would turn 10.0f, whose bits are 0x41200000, into
    // 1092616192.
    gProgress.push_back(std::bit_cast<float>(uint32_t(value)));
    return sixth;
}
} // namespace

TEST_F(WriterFrameTest, RootOnlySceneWritesTheProducerCamerasAndTheSwitcher)
{
    const std::string text = Write();
    // The count of 8 is the producer models alone: the scene's root is neither counted here nor
    // listed as a record below.
    EXPECT_EQ(Block(text, "Definitions:"), "Definitions:  {\n"
                                           "    Version: 100\n"
                                           "    Count: 8\n"
                                           "    ObjectType: \"Model\" {\n"
                                           "        Count: 8\n"
                                           "    }\n"
                                           "}\n");
    EXPECT_EQ(Headers(Block(text, "Objects:")), Producers());
    EXPECT_EQ(Headers(Block(text, "Relations:")), Producers());
    // The producer models have no connection lines, so a scene with nothing but a root leaves this
    // block empty.
    EXPECT_EQ(Block(text, "Connections:"), "Connections:  {\n}\n");
    EXPECT_NE(text.find("\n;Version 5 settings\n;------------------------------------------------------------------\n\n"
                        "Version5:  {\n    AmbientRenderSettings:  {\n"),
              std::string::npos);
    // The titles stand before the blocks, in their order.
    size_t at = 0;
    for (const char* title : {"; Object definitions", "; Object properties", "; Object relations",
                              "; Object connections"})
    {
        size_t found =
            text.find(std::string("\n\n") + title + "\n;------------------------------------------------------------------\n\n", at);
        EXPECT_NE(found, std::string::npos) << title;
        // Each search starts at the previous hit, so a title out of order is not found. A miss
        // sets the position to npos, and the titles after it fail as well.
        at = found;
    }
}

TEST_F(WriterFrameTest, ModelsAreFlatDepthFirstAndConnectedToTheirParents)
{
    ZVyxNode* a = AddNode(mScene->GetRootNode(), "A");
    AddNode(a, "A1");
    AddNode(a, "A2");
    AddNode(mScene->GetRootNode(), "B");
    // Copied into a string before the write, because the file calls the root "Model::Scene" and
    // the check further down needs the name from before.
    const std::string rootName = mScene->GetRootNode()->GetName();
    const std::string text = Write();
    std::vector<std::string> expected = {"Model::A|Null", "Model::A1|Null", "Model::A2|Null", "Model::B|Null"};
    expected.insert(expected.end(), Producers().begin(), Producers().end());
    EXPECT_EQ(Headers(Block(text, "Objects:")), expected);
    EXPECT_EQ(Headers(Block(text, "Relations:")), expected);
    // Connections do not follow the depth-first order of the records: both children of the root
    // come first, then the children of A. Each line names the child before its parent.
    EXPECT_EQ(Block(text, "Connections:"), "Connections:  {\n"
                                           "    Connect: \"OO\", \"Model::A\", \"Model::Scene\"\n"
                                           "    Connect: \"OO\", \"Model::B\", \"Model::Scene\"\n"
                                           "    Connect: \"OO\", \"Model::A1\", \"Model::A\"\n"
                                           "    Connect: \"OO\", \"Model::A2\", \"Model::A\"\n"
                                           "}\n");
    EXPECT_EQ(mScene->GetRootNode()->GetName(), rootName) << "the root's own name is back";
    // 4 nodes and 8 producer models make 12.
    EXPECT_NE(Block(text, "Definitions:").find("Count: 12"), std::string::npos);
}

TEST_F(WriterFrameTest, ModelRecordFieldsFollowTheNode)
{
    struct Case
    {
        int shading;
        int culling;
        bool visible;
        const char* fields;
    };
    // Shading 3 writes Y and 5 writes U, while 6 on a visible node writes no shading line. Culling
    // 1 and 2 have names of their own, and the out-of-range 7 is written like 0, as "CullingOff".
    // Visibility adds a line only when the node is hidden.
    const Case cases[] = {
        {3, 0, true, "        MultiLayer: 0\n        MultiTake: 1\n        Shading: Y\n        Culling: \"CullingOff\"\n"},
        {0, 1, false,
         "        MultiLayer: 0\n        MultiTake: 1\n        Hidden: \"True\"\n        Culling: \"CullingOnCCW\"\n"},
        {6, 2, true, "        MultiLayer: 0\n        MultiTake: 1\n        Culling: \"CullingOnCW\"\n"},
        {5, 7, true, "        MultiLayer: 0\n        MultiTake: 1\n        Shading: U\n        Culling: \"CullingOff\"\n"},
    };
    for (const Case& c : cases)
    {
        ZVyxNode* node = AddNode(mScene->GetRootNode(), "N");
        node->SetShadingMode(c.shading);
        node->mCullingMode = c.culling;
        node->SetVisibility(c.visible);
        const std::string model = Block(Write(), "Model: \"Model::N\"");
        // The expected text runs from the brace that closes the properties to the end of the
        // record, so an extra, missing or reordered field between them fails the test.
        EXPECT_NE(model.find(std::string("        }\n") + c.fields + "        TypeFlags: \"Null\"\n    }\n"),
                  std::string::npos)
            << model;
        EXPECT_EQ(model.find("    Model: \"Model::N\", \"Null\" {\n        Version: 232\n        Properties60:  {\n"), 0u);
        // The next round reuses the name, and Block takes the first match, so a node left behind
        // would be checked in place of the new one.
        mManager->DestroyNode(node, true);
    }
}

TEST_F(WriterFrameTest, BinaryFilesCarryNoCommentLines)
{
    AddNode(mScene->GetRootNode(), "Cube");
    for (int mode : {ZVyxWriterVyx6::eBinary, ZVyxWriterVyx6::eEncrypted})
    {
        const std::string bytes = Write(mode);
        EXPECT_EQ(bytes.find("Object definitions"), std::string::npos);
        // Guards the check above, which an empty or cut-off file would pass too.
        EXPECT_GT(bytes.size(), 1000u);
    }
    // Shows that names can be found in the bytes of a binary file, so the missing title above
    // means something. The encrypted mode is not asked for this.
    EXPECT_NE(Write(ZVyxWriterVyx6::eBinary).find("Definitions"), std::string::npos);
}

TEST_F(WriterFrameTest, MotionOptionsWriteModelsWithoutGeometryOrGlobalSettings)
{
    ZVyxNode* node = AddNode(mScene->GetRootNode(), "Cube");
    ZVyxMesh* mesh = mManager->CreateMesh();
    mesh->InitControlPoints(3);
    node->SetNodeAttribute(mesh);
    ZStreamOptionsMotion motion;
    const std::string text = Write(ZVyxWriterVyx6::eAscii, &motion);
    const std::string model = Block(text, "Model: \"Model::Cube\"");
    // The mesh is attached, yet with motion options the record is typed as "Null" and closes
    // without geometry.
    EXPECT_NE(model.find("        TypeFlags: \"Null\"\n    }\n"), std::string::npos) << model;
    EXPECT_EQ(model.find("Vertices"), std::string::npos);
    EXPECT_EQ(text.find("Version5"), std::string::npos);
    ZStreamOptionsVyx vyx;
    // The same scene with the ordinary options does write the vertices, so their absence above
    // comes from the options and not from the mesh.
    EXPECT_NE(Block(Write(ZVyxWriterVyx6::eAscii, &vyx), "Model: \"Model::Cube\"").find("Vertices: "),
              std::string::npos);
}

// "Definitions" announces the records that "Objects" holds and no others: materials, textures,
// videos, the scene information and the constraints are announced as they are added one after
// another, and the characters when the options keep them. The total "Count" takes the
// characters but not the other constraints.
TEST_F(WriterFrameTest, DefinitionsAnnounceOnlyTheRecordsWritten)
{
    // The "Model" entry stays at 8 because this test adds no nodes; only the total and the kinds
    // after it vary.
    auto definitions = [](int total, const char* kinds) {
        return "Definitions:  {\n    Version: 100\n    Count: " + std::to_string(total) +
               "\n    ObjectType: \"Model\" {\n        Count: 8\n    }\n" + kinds + "}\n";
    };
    const std::string material = "    ObjectType: \"Material\" {\n        Count: 1\n    }\n";
    const std::string texture = material + "    ObjectType: \"Texture\" {\n        Count: 1\n    }\n";
    const std::string video = texture + "    ObjectType: \"Video\" {\n        Count: 1\n    }\n";
    const std::string aim = "    ObjectType: \"Constraint\" {\n        Count: 1\n    }\n";
    struct Case
    {
        const char* what;
        std::function<void()> add;
        std::string definitions;
        std::string withCharacters; // when it differs
        const char* written;        // the record of the kind now in "Objects"
    };
    // A character is announced as a constraint, so the aim and the hero together make 2 of that
    // kind.
    const std::string aimAndHero = "    ObjectType: \"Constraint\" {\n        Count: 2\n    }\n";
    // Added last, but announced between the videos and the constraints.
    const std::string info = "    ObjectType: \"SceneInfo\" {\n        Count: 1\n    }\n";
    // The rows build on one another in a single scene, so their order matters. The totals run 9,
    // 10, 11 for the material, texture and video. The aim leaves the total at 11 and the hero
    // raises it to 12 when characters are kept; the scene information then adds one to each,
    // giving 12 and 13.
    const Case cases[] = {
        {"a material", [&] { mScene->GetSceneRoot()->AddMaterial(mManager->CreateMaterial("Red")); },
         definitions(9, material.c_str()), "", "    Material: \"Material::Red\", \"\" {"},
        {"a texture", [&] { mScene->GetSceneRoot()->AddTexture(mManager->CreateTexture("Wood")); },
         definitions(10, texture.c_str()), "", "    Texture: \"Texture::Wood\", \"TextureVideoClip\" {"},
        {"a video", [&] { mScene->GetSceneRoot()->AddVideo(mManager->CreateVideo("Clip")); },
         definitions(11, video.c_str()), "", "    Video: \"Video::Clip\", \"Clip\" {"},
        {"constraints and a character",
         [&] {
             mScene->AddConstraint(mManager->CreateConstraint("Aim", 6));
             mScene->CreateCharacter("Hero");
         },
         definitions(11, (video + aim).c_str()), definitions(12, (video + aimAndHero).c_str()),
         "    Constraint: \"Constraint::Aim\""},
        {"scene information", [&] { mScene->SetSceneInfo(mManager->CreateSceneInfo()); },
         definitions(12, (video + info + aim).c_str()), definitions(13, (video + info + aimAndHero).c_str()),
         "    SceneInfo: "},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        c.add();
        for (bool characters : {false, true})
        {
            ZStreamOptionsVyx options;
            options.SetOption(ZStreamOptionsVyx::eCharacters, characters);
            const std::string text = Write(ZVyxWriterVyx6::eAscii, &options);
            // An empty withCharacters means the scene has no character yet, so the option must
            // make no difference to the text.
            const bool hero = characters && !c.withCharacters.empty();
            EXPECT_EQ(Block(text, "Definitions:"), hero ? c.withCharacters : c.definitions);
            const std::string objects = Block(text, "Objects:");
            EXPECT_NE(objects.find(c.written), std::string::npos) << objects;
            // Equal first and last positions mean at most one record of the kind. Before the kind
            // is added both are npos, which passes as well.
            for (const char* kind : {"Material: ", "Texture: ", "Video: "})
                EXPECT_EQ(objects.find(std::string("    ") + kind), objects.rfind(std::string("    ") + kind)) << kind;
            EXPECT_EQ(objects.find("    Constraint: \"Constraint::Hero\"") != std::string::npos, hero);
            const size_t aim = objects.find("    Constraint: \"Constraint::Aim\"");
            // Holds in the early rows too, where there is no constraint and both sides are npos.
            EXPECT_EQ(aim, objects.find("    Constraint: ")) << "the aim first";
            EXPECT_EQ(aim, objects.rfind("    Constraint: \"Constraint::Aim\"")) << "the aim once";
        }
    }
}

TEST_F(WriterFrameTest, RefusesMissingOptionsAndMissingFileWithoutWriting)
{
    ZVyxNode* node = AddNode(mScene->GetRootNode(), "Cube");
    ZVyxWriterVyx6 writer(mManager);
    ZStreamOptionsVyx options;
    // The options are valid here, so the missing file is the only reason for the refusal.
    EXPECT_FALSE(writer.Write(mScene, &options));
    EXPECT_EQ(writer.GetStatusCode(), ZVyxWriter::eFileNotCreated);
    std::vector<char> buffer(1 << 20);
    ASSERT_TRUE(writer.FileCreateMemory(buffer.data(), buffer.size()));
    EXPECT_FALSE(writer.Write(mScene, nullptr));
    EXPECT_EQ(writer.GetStatusCode(), ZVyxWriter::eStreamOptionsNotSet);
    // Options of another type are refused with the same status as null ones.
    ZStreamOptionsBase other;
    EXPECT_FALSE(writer.Write(mScene, &other));
    EXPECT_STREQ(writer.GetStatusText(), "Stream options not set");
    EXPECT_STREQ(node->GetName(), "Model::Cube");
    // This call returns false but still gives up the file, which is why the next one reports that
    // no file is open.
    EXPECT_FALSE(writer.FileClose()) << "a refused write is not put in place";
    EXPECT_FALSE(writer.FileClose());
    EXPECT_EQ(writer.GetStatusCode(), ZVyxWriter::eFileNotOpened);
}

TEST_F(WriterFrameTest, AFullFileIsReportedByTheWriteOrTheClose)
{
    for (int i = 0; i < 20; ++i)
        AddNode(mScene->GetRootNode(), ("Node" + std::to_string(i)).c_str());
    // The buffer runs out at a different point for each size, so either Write or FileClose may be
    // the call that returns false; the check accepts both.
    for (size_t size : {size_t(2000), size_t(40000), size_t(120000)})
    {
        ZVyxWriterVyx6 writer(mManager);
        writer.SetFileMode(ZVyxWriterVyx6::eBinary);
        std::vector<char> buffer(size);
        ASSERT_TRUE(writer.FileCreateMemory(buffer.data(), buffer.size()));
        ZStreamOptionsVyx options;
        const bool written = writer.Write(mScene, &options);
        // Called even when the write failed: the buffer is declared after the writer and is
        // destroyed before it, so the file must be closed first.
        const bool closed = writer.FileClose();
        EXPECT_FALSE(written && closed) << size;
        EXPECT_NE(writer.GetStatusCode(), -1) << size;
        // Only the 20 nodes added above are under the root, so a failed write leaves no producer
        // camera behind in the scene.
        EXPECT_EQ(mScene->GetRootNode()->GetChildCount(), 20);
    }
}

TEST_F(WriterFrameTest, WritesIntoAGivenFileObjectAndLeavesItOpen)
{
    AddNode(mScene->GetRootNode(), "Cube");
    std::vector<char> buffer(4 << 20);
    IVyxObject file;
    ASSERT_TRUE(file.FileCreateMemory(buffer.data(), buffer.size(), false, false, nullptr));
    ZVyxWriterVyx6 writer(mManager);
    ZStreamOptionsVyx options;
    EXPECT_TRUE(writer.Write(mScene, &options, &file));
    EXPECT_FALSE(writer.IsFileOpen()) << "the writer's own file is not made";
    // The field can only reach the text if the file still accepts writes after the writer has
    // finished with it.
    file.FieldWriteNamedI("After", 1); // still open
    // Closing stays with the caller, and the size is read after it to cut the text out of the
    // buffer.
    ASSERT_TRUE(file.FileClose());
    const std::string text(buffer.data(), size_t(file.GetWrittenSize()));
    EXPECT_NE(text.find("Model: \"Model::Cube\", \"Null\""), std::string::npos);
    EXPECT_NE(text.find("After: 1"), std::string::npos);
}

TEST_F(WriterFrameTest, ProgressRisesTowardsOneHundredOncePerWalkedNode)
{
    ZVyxNode* a = AddNode(mScene->GetRootNode(), "A");
    AddNode(a, "A1");
    ZVyxIO owner(mManager);
    ZStreamOptionsVyx options;
    // The callback is reached in steps: the writer calls ForwardProgress with the owner, and the
    // owner's current options hold the function to call. Without SetCurrentOptions the owner would
    // not have been given these options.
    options.mCallback1 = &RecordProgress;
    owner.SetCurrentOptions(&options);
    ZVyxWriterVyx6 writer(mManager);
    writer.SetProgressCallback(&ZVyxIO::ForwardProgress, &owner);
    writer.SetFileMode(ZVyxWriterVyx6::eBinary);
    std::vector<char> buffer(4 << 20);
    ASSERT_TRUE(writer.FileCreateMemory(buffer.data(), buffer.size()));
    // The list is a global, so values from an earlier run in the same process must go before the
    // exact comparison.
    gProgress.clear();
    // Each node reports the share walked before it: 0, 1 and 2 of 10 give 0, 10 and 20. The 8
    // producer models count in the total but report nothing themselves, so the values end at 20.
    EXPECT_TRUE(writer.Write(mScene, &options));
    // "Storing models" at 0, then the root, A and A1 of 2 + 8 models.
    EXPECT_EQ(gProgress, (std::vector<float>{0.0f, 0.0f, 10.0f, 20.0f}));
    EXPECT_TRUE(writer.FileClose()); // before the buffer goes
}

// The answer depends on the renaming mode first. Untouched it gives false, and 4 gives true
// without a tag. Mode 6 looks at the tag: none or "VYX60_QP60" gives false, "VYX200508_QP70" gives
// true, and PostprocessScene agrees with PreprocessScene for both tags.
TEST_F(WriterFrameTest, PreprocessAnswersByRenamingModeAndTag)
{
    ZVyxWriterVyx6 writer(mManager);
    EXPECT_FALSE(writer.PreprocessScene(mScene));
    writer.SetRenamingMode(4);
    EXPECT_TRUE(writer.PreprocessScene(mScene));
    writer.SetRenamingMode(6);
    EXPECT_FALSE(writer.PreprocessScene(mScene)) << "no tag";
    ASSERT_TRUE(writer.SetExportVersion(ZString("VYX60_QP60")));
    EXPECT_FALSE(writer.PreprocessScene(mScene));
    EXPECT_FALSE(writer.PostprocessScene(mScene));
    ASSERT_TRUE(writer.SetExportVersion(ZString("VYX200508_QP70")));
    EXPECT_TRUE(writer.PreprocessScene(mScene));
    EXPECT_TRUE(writer.PostprocessScene(mScene));
}

TEST_F(WriterFrameTest, AFullTargetIsOutOfDiskSpaceWithTheFilesReason)
{
    AddNode(mScene->GetRootNode(), "A");
    ZVyxWriterVyx6 writer(mManager);
    writer.SetFileMode(ZVyxWriterVyx6::eAscii);
    std::vector<char> buffer(2048); // the header fits, the scene does not
    ASSERT_TRUE(writer.FileCreateMemory(buffer.data(), buffer.size()));
    ZStreamOptionsVyx options;
    // The buffered write fails at the latest when the file is finished.
    const bool written = writer.Write(mScene, &options);
    EXPECT_FALSE(written && writer.FileClose());
    EXPECT_EQ(writer.GetStatusCode(), ZVyxWriter::eOutOfDiskSpace);
    // Code and text are checked apart: the code is the general one for a full disk, while the text
    // must differ from the fixed phrase.
    EXPECT_STRNE(writer.GetStatusText(), "Out of disk space") << "the file's own text";
}
