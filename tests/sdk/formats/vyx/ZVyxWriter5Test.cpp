// The VYX 5 writer: a small scene against a golden ASCII file, the look-at rotation rule, the
// mesh fields by case, progress without models, and the caller's scene left as it was.
#include "tests/support/CharacterClasses.h"
#include "sdk/character/ZCharacterDef.h"
#include "sdk/character/ZCharacterPropertyDefinition.h"
#include "sdk/character/ZVyxCharacter.h"
#include "sdk/character/ZVyxControlSet.h"
#include "sdk/formats/vyx/ZStreamOptionsVyx.h"
#include "sdk/formats/vyx/ZVyxWriter5.h"
#include "sdk/object/ZVyxProperty.h"
#include "sdk/scene/ZVyxLayer.h"
#include "sdk/scene/ZVyxLimits.h"
#include "sdk/scene/ZVyxMaterial.h"
#include "sdk/scene/ZVyxMesh.h"
#include "sdk/scene/ZVyxNode.h"
#include "sdk/scene/ZVyxNull.h"
#include "sdk/scene/ZVyxScene.h"
#include "sdk/scene/ZVyxSkeleton.h"
#include "sdk/scene/ZVyxTakeNode.h"
#include "sdk/scene/ZVyxTexture.h"
#include "tests/support/TempFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

using namespace vyxplugins_200602;
using namespace vyxplugins_200602_ZBaselib;

namespace
{
// Tests build a scene in mScene, turn it into text with Write and cut single records out with
// Vyx5Block, so they can check one object without depending on the rest of the file. The scene is
// made anew for each test; tests that run through a table also reset or replace it for each row.
class Vyx5WriterTest : public vyxtest::CharacterSceneFixture
{
protected:
    void SetUp() override
    {
        // The base set-up has to run first, since the next line already uses the manager.
        SceneFixture::SetUp();
        mScene = mManager->CreateScene();
    }
    ZVyxNode* AddVyx5Node(ZVyxNode* parent, const char* name)
    {
        ZVyxNode* node = mManager->CreateNode(name);
        // EXPECT rather than ASSERT, because a fatal assertion needs a function that returns void.
        EXPECT_TRUE(parent->AddChild(node));
        return node;
    }
    // A node holding a mesh of four points and two triangles (corners 0 1 2 and 0 2 3).
    ZVyxMesh* AddQuadMesh(const char* name)
    {
        ZVyxNode* node = AddVyx5Node(mScene->GetRootNode(), name);
        ZVyxMesh* mesh = mManager->CreateMesh();
        node->SetNodeAttribute(mesh);
        // The control points must exist before the loop writes to them by index.
        EXPECT_TRUE(mesh->InitControlPoints(4));
        // The bits of i give the corners of a unit square: 0 is (0,0), 1 is (1,0), 2 is (0,1) and
        // 3 is (1,1).
        for (int i = 0; i < 4; ++i)
            mesh->GetControlPoints()[i] = ZgeTVector(i & 1, i >> 1, 0.0, 0.0);
        for (const auto& triangle : {std::vector<int>{0, 1, 2}, std::vector<int>{0, 2, 3}})
        {
            // Each triangle is a begin, its corners and an end, in that order. The result is
            // polygons 0 and 1 with six corners in all, the number of indices the UV case
            // supplies.
            mesh->BeginPolygon();
            for (int v : triangle)
                mesh->AddPolygon(v);
            mesh->EndPolygon();
        }
        // Creates layer 0, which the mesh cases fetch without creating it. A case that needs layer
        // 1 calls this once more.
        mesh->CreateLayer();
        return mesh;
    }
    // Writes mScene to a memory target and returns the bytes. Failures are recorded without
    // stopping, so a test may go on with a short text; the status text explains a failed write.
    std::string Write(int mode = ZVyxWriterVyx::eAscii, std::vector<float>* progress = nullptr)
    {
        ZStreamOptionsVyx options;
        ZVyxWriterVyx writer(mManager);
        writer.SetFileMode(mode);
        if (progress)
            writer.SetProgressCallback(
                [](void* context, int, const char*, const char*, float value) {
                    static_cast<std::vector<float>*>(context)->push_back(value);
                },
                progress);
        std::vector<char> buffer(size_t(1) << 20);
        EXPECT_TRUE(writer.FileCreateMemory(buffer.data(), buffer.size()));
        EXPECT_TRUE(writer.Write(mScene, &options)) << writer.GetStatusText();
        EXPECT_TRUE(writer.FileClose());
        // The length is given explicitly. This leaves out the unused rest of the 1 MiB buffer and
        // keeps zero bytes, which would otherwise cut a binary file short.
        return std::string(buffer.data(), size_t(writer.GetWrittenSize()));
    }
    // The lines of the text from the first line holding the head to the matching closing brace.
    static std::string Vyx5Block(const std::string& text, const std::string& head)
    {
        const size_t at = text.find(head);
        // A missing head gives an empty text. Counting in that gives 0, so tests that expect a
        // record check for this case first.
        if (at == std::string::npos) return "";
        // When the head is on the first line, rfind returns npos, and adding 1 wraps it round to
        // 0, the start of the text.
        const size_t start = text.rfind('\n', at) + 1;
        int depth = 0;
        for (size_t i = at; i < text.size(); ++i)
        {
            if (text[i] == '{') ++depth;
            // The depth drops only on a closing brace, because && skips the decrement otherwise.
            // Braces are counted inside quotes too, so names used in tests must not contain them.
            if (text[i] == '}' && --depth == 0) return text.substr(start, i + 1 - start);
            // A line that ends before a brace has opened is a field without a block, and that line
            // alone is returned, without its newline.
            if (text[i] == '\n' && depth == 0) return text.substr(start, i - start);
        }
        return text.substr(start);
    }
    ZVyxScene* mScene = nullptr;
};
} // namespace

TEST_F(Vyx5WriterTest, SmallSceneMatchesTheGoldenFile)
{
    ZVyxNode* root = mScene->GetRootNode();
    ZVyxNode* rig = AddVyx5Node(root, "Rig");
    ZVyxNode* aim = AddVyx5Node(rig, "Aim");
    ZVyxNode* target = AddVyx5Node(rig, "Target");
    ZVyxNode* flipped = AddVyx5Node(root, "Flipped");
    ZVyxNode* upOnly = AddVyx5Node(root, "UpOnly");
    rig->SetNodeAttribute(mManager->CreateNull());
    rig->SetDefaultLclTranslation(ZgeTVector(1.0, 2.0, 3.0, 0.0));
    // Rotation limits not automatic: a default of (0, 45, 0) writes "RYDefault" alone.
    ZVyxLimitsAccessor limits(&aim->GetLimits());
    limits.SetAuto(eLIMIT_ROTATION, false);
    limits.SetDefault(eLIMIT_ROTATION, ZgeTVector(0.0, 45.0, 0.0, 0.0));
    ASSERT_TRUE(aim->SetLookAtNode(target));
    // A quarter turn about Z is not equivalent to zero, in contrast to the rotation given to
    // "Flipped" below.
    aim->SetPostTargetRotation(ZgeTVector(0.0, 0.0, 90.0, 0.0));
    // The flip-equivalent of (0, 0, 0) is not written.
    ASSERT_TRUE(flipped->SetLookAtNode(target));
    flipped->SetPostTargetRotation(ZgeTVector(180.0, 180.0, 180.0, 0.0));
    // An up vector without a look-at node, so the golden file covers that combination too.
    ASSERT_TRUE(upOnly->SetUpVectorNode(target));
    ZVyxSkeleton* bone = mManager->CreateSkeleton();
    bone->SetSkeletonType(ZVyxSkeleton::eLIMB_NODE);
    target->SetNodeAttribute(bone);

    const std::string text = Write();
    // The comparison starts at the first model, so whatever the header holds before it need not
    // match the golden file.
    const size_t body = text.find("Model: ");
    ASSERT_NE(body, std::string::npos);
    std::string golden = VYX_TEST_DATA_DIR;
    golden += "/small_scene_vyx5.vyx.txt";
    // With this variable set, the file is rewritten and then compared with itself, so such a run
    // proves nothing. Read the difference in the golden file before keeping it.
    if (std::getenv("VYX_WRITE_GOLDEN")) vyxtest::Spill(golden, text.substr(body));
    EXPECT_EQ(text.substr(body), vyxtest::Slurp(golden));
}

TEST(Vyx5LookAt, FlipEquivalentRotationsDoNotDiffer)
{
    // Turning X and Z by 180 and replacing Y by 180 - Y gives the same orientation, so (180, 180,
    // 180) equals zero. (-180, 180, 540) is the same after whole turns, and 1e-7 is below the
    // tolerance of 1e-6. With Z at 179 one degree remains, so that row differs.
    struct Row
    {
        ZgeTVector a;
        bool differ;
    } const rows[] = {
        {{0, 0, 0, 0}, false},      {{180, 180, 180, 0}, false}, {{0, 0, 90, 0}, true},
        {{-180, 180, 540, 0}, false}, {{0, 0, 1e-7, 0}, false},  {{180, 180, 179, 0}, true},
    };
    for (const Row& row : rows)
        EXPECT_EQ(ZVyxWriterVyx::RotationsDiffer(row.a, ZgeTVector(0, 0, 0, 0), 1e-6), row.differ)
            << row.a[0] << " " << row.a[1] << " " << row.a[2];
}

namespace
{
// One row of the mesh test: setUp changes a fresh quad mesh, and then the model's record must
// contain each text of present and none of absent.
struct MeshCase
{
    const char* name;
    std::function<void(ZVyxMesh*, ZVyxSdkManager*)> setUp;
    std::vector<std::string> present;
    std::vector<std::string> absent;
};

// The element type follows from the setter passed in, so one helper serves materials, textures,
// UVs and colours. The modes are set on the pointer the setter returns, which is also what the
// caller gets for filling the arrays.
template <class E> E* AddElement(ZVyxLayer* layer, E* (ZVyxLayer::*set)(E*), EMappingMode mapping, EReferenceMode reference)
{
    E* element = (layer->*set)(new E);
    element->SetMappingMode(mapping);
    element->SetReferenceMode(reference);
    return element;
}

void AddIndices(ZVyxLayerElement* element, std::initializer_list<int> values)
{
    for (int v : values)
        element->GetIndexArray().Add(v);
}
} // namespace

TEST_F(Vyx5WriterTest, MeshFieldsByCase)
{
    // Many expected texts end in a newline to pin the end of the list: "Materials: 0\n" does not
    // match a line reading "Materials: 0,1".
    const MeshCase cases[] = {
        {"no material element", [](ZVyxMesh*, ZVyxSdkManager*) {},
         {"MaterialAssignation: \"AllSame\"", "Materials: 0\n", "MappingInformationType: \"NoMappingInformation\""},
         {"TextureMode", "PolygonGroup", "VertexColorInfo", "GeometryLayer"}},
        {"materials by polygon, indexed",
         [](ZVyxMesh* mesh, ZVyxSdkManager* manager) {
             // The indices are deliberately not in ascending order, so a writer that merely
             // counted upwards would give 0,1 and fail.
             auto* e = AddElement(mesh->GetLayer(0), &ZVyxLayer::SetMaterials, eBY_POLYGON, eINDEX_TO_DIRECT);
             e->GetDirectArray().Add(manager->CreateMaterial("A"));
             e->GetDirectArray().Add(manager->CreateMaterial("B"));
             AddIndices(e, {1, 0});
         },
         {"MaterialAssignation: \"ByPolygon\"", "Materials: 1,0\n"}, {}},
        {"materials by polygon, direct: the last material",
         [](ZVyxMesh* mesh, ZVyxSdkManager* manager) {
             // Without an index array both polygons get 1, the index of the last of the two
             // materials, not 0 and 1.
             auto* e = AddElement(mesh->GetLayer(0), &ZVyxLayer::SetMaterials, eBY_POLYGON, eDIRECT);
             e->GetDirectArray().Add(manager->CreateMaterial("A"));
             e->GetDirectArray().Add(manager->CreateMaterial("B"));
         },
         {"Materials: 1,1\n"}, {}},
        {"textures by polygon",
         [](ZVyxMesh* mesh, ZVyxSdkManager*) {
             // The indices alone decide the output here; no texture is added to the direct array.
             AddIndices(AddElement(mesh->GetLayer(0), &ZVyxLayer::SetTextures, eBY_POLYGON, eINDEX_TO_DIRECT), {0, 1});
         },
         {"TextureMode: \"ByPolygon\"", "TextureId: 0,1\n"}, {"GeometryLayer"}},
        {"textures all same",
         [](ZVyxMesh* mesh, ZVyxSdkManager*) {
             // A single texture for the whole mesh changes the mode to "ByModel" and drops the
             // list of ids.
             AddIndices(AddElement(mesh->GetLayer(0), &ZVyxLayer::SetTextures, eALL_SAME, eINDEX_TO_DIRECT), {0});
         },
         {"TextureMode: \"ByModel\""}, {"TextureId"}},
        {"polygon groups that differ",
         [](ZVyxMesh* mesh, ZVyxSdkManager*) {
             mesh->SetPolygonGroup(0, 0);
             mesh->SetPolygonGroup(1, 1);
         },
         {"PolygonGroup: 0,1\n"}, {}},
        {"polygon groups all alike",
         [](ZVyxMesh* mesh, ZVyxSdkManager*) {
             // The groups are equal but not 0, which shows that the field is left out because they
             // do not differ, not because they are unset.
             mesh->SetPolygonGroup(0, 3);
             mesh->SetPolygonGroup(1, 3);
         },
         {}, {"PolygonGroup"}},
        {"UVs per polygon vertex are \"ByPolygon\"",
         [](ZVyxMesh* mesh, ZVyxSdkManager*) {
             auto* e = AddElement(mesh->GetLayer(0), &ZVyxLayer::SetUVs, eBY_POLYGON_VERTEX, eINDEX_TO_DIRECT);
             e->GetDirectArray().Add(ZgeVector2(0.25, 0.5));
             e->GetDirectArray().Add(ZgeVector2(1.0, 0.0));
             // One index for each corner of the two triangles, three per polygon.
             AddIndices(e, {0, 1, 1, 0, 1, 1});
         },
         {"MappingInformationType: \"ByPolygon\"", "TextureUV: 0.25,0.5,1,0\n", "TextureUVVerticeIndex: 0,1,1,0,1,1\n"},
         {}},
        {"one colour per control point",
         [](ZVyxMesh* mesh, ZVyxSdkManager*) {
             // Four colours for four control points. The expected text stops after two colours and
             // a comma, so it checks the start of the list and that more follows.
             auto* e = AddElement(mesh->GetLayer(0), &ZVyxLayer::SetVertexColors, eBY_VERTICE, eDIRECT);
             for (int i = 0; i < 4; ++i)
                 e->GetDirectArray().Add(ZgeRGBAVector(1, 0, 0, 1));
         },
         {"VertexColorInfo:", "MappingInformationType: \"ByVertice\"", "Colors: 1,0,0,1,1,0,0,1,"}, {"ColorIndex"}},
        {"one colour fewer than control points",
         [](ZVyxMesh* mesh, ZVyxSdkManager*) {
             // Three colours cannot cover four control points, and the whole colour block is left
             // out instead of being written short.
             auto* e = AddElement(mesh->GetLayer(0), &ZVyxLayer::SetVertexColors, eBY_VERTICE, eDIRECT);
             for (int i = 0; i < 3; ++i)
                 e->GetDirectArray().Add(ZgeRGBAVector(1, 0, 0, 1));
         },
         {}, {"VertexColorInfo"}},
        {"textures on layers 0 and 1: one geometry layer, index 5 past two textures is 0",
         [](ZVyxMesh* mesh, ZVyxSdkManager* manager) {
             AddIndices(AddElement(mesh->GetLayer(0), &ZVyxLayer::SetTextures, eALL_SAME, eINDEX_TO_DIRECT), {0});
             // Layer 0 does not get a geometry layer of its own, so the textures of layer 1 appear
             // under LayerIndex 0, and LayerIndex 1 must be absent.
             mesh->CreateLayer();
             auto* e = AddElement(mesh->GetLayer(1), &ZVyxLayer::SetTextures, eNO_MAPPING_INFORMATION,
                                  eINDEX_TO_DIRECT);
             e->GetDirectArray().Add(manager->CreateTexture("A"));
             e->GetDirectArray().Add(manager->CreateTexture("B"));
             // Indices 0 and 1 are valid for two textures. The 5 is past the end and is written as
             // 0, while the count stays 3.
             AddIndices(e, {0, 1, 5});
         },
         {"GeometryLayer:  {\n        LayerIndex: 0\n", "TextureIdCount: 3\n", "TextureId: 0,1,0\n"},
         {"LayerIndex: 1"}},
    };
    for (const MeshCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty scene. The member must be assigned again straight away,
        // because Write and AddQuadMesh use it and the old scene is gone.
        mManager->DestroyScene(mScene, true);
        mScene = mManager->CreateScene();
        ZVyxMesh* mesh = AddQuadMesh("M");
        c.setUp(mesh, mManager);
        const std::string model = Vyx5Block(Write(), "Model: \"Model::M\"");
        for (const std::string& text : c.present)
            EXPECT_NE(model.find(text), std::string::npos) << text << "\n" << model;
        for (const std::string& text : c.absent)
            EXPECT_EQ(model.find(text), std::string::npos) << text;
    }
}

TEST_F(Vyx5WriterTest, ProgressOfASceneWithoutModelsIsFinite)
{
    std::vector<float> progress;
    Write(ZVyxWriterVyx::eBinary, &progress);
    // Without this check an empty list would pass, since the loop below would have nothing to
    // test.
    ASSERT_FALSE(progress.empty());
    for (float value : progress)
        EXPECT_TRUE(std::isfinite(value)) << value;
}

namespace
{
// Counts occurrences by searching again one character after each hit, so overlapping matches count
// as well: "aa" is found twice in "aaa".
int Count(const std::string& text, const std::string& what)
{
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}
} // namespace

TEST_F(Vyx5WriterTest, CharacterSectionsHoldEveryPropertyAndTheOldMembers)
{
    using namespace vyxplugins_200602_ZCharacterDef;
    ZVyxNode* hips = AddVyx5Node(mScene->GetRootNode(), "Hips");
    // A second scene gives the foreign node a proper parent, so the only thing wrong with it as an
    // effector is that it belongs elsewhere.
    ZVyxScene* elsewhere = mManager->CreateScene();
    ZVyxNode* foreign = mManager->CreateNode("Foreign");
    ASSERT_TRUE(elsewhere->GetRootNode()->AddChild(foreign));
    const int index = mScene->CreateCharacter("Hero");
    ASSERT_GE(index, 0);
    auto* hero = static_cast<ZVyxCharacter*>(mScene->GetCharacter(index));
    ZVyxEffectorFlags flags;
    ASSERT_TRUE(hero->GetControlSet().SetEffector(0, hips, flags, false));
    ASSERT_TRUE(hero->GetControlSet().SetEffector(1, foreign, flags, false));

    const std::string text = Write();
    EXPECT_EQ(Count(text, "Constraint: \"Constraint::Hero\""), 1);
    const std::string character = Vyx5Block(text, "CHARACTER:");
    // An empty block would make the counts below 0, and the checks that expect 0 would pass for
    // the wrong reason.
    ASSERT_FALSE(character.empty());
    EXPECT_EQ(Count(Vyx5Block(character, "FILTERSET:"), "PARAM:"), GetCharacterPropertyCount());
    // Pins the size of the property table. Adding or removing a property fails here even if the
    // writer follows the table, so the number has to be changed on purpose.
    EXPECT_EQ(GetCharacterPropertyCount(), 177);
    // No link at all: every member of definition version 4000 or older is listed, with the
    // default offsets; the newer ones are left out.
    for (int group : {0, 2, 5})
    {
        // Indexed by group number; the blank entries only fill the places of groups that the loop
        // does not visit.
        static const char* const kBlocks[] = {"BASE:", "", "SPINE:", "", "", "LEFTHAND:"};
        int old = 0;
        // The expected number comes from the definition table, so it follows changes there. Only
        // the limit of 4000 is fixed in the test.
        for (int i = 0; i < GetCharacterGroupCount(group); ++i)
            old += GetCharacterGroupVersionByIndex(group, i) <= 4000 ? 1 : 0;
        const std::string block = Vyx5Block(character, kBlocks[group]);
        EXPECT_EQ(Count(block, "LINK:"), old) << kBlocks[group];
        // As many offsets as links means that each listed member carries its defaults. The newline
        // keeps a value such as 10 from matching.
        EXPECT_EQ(Count(block, "SOFFSETZ: 1\n"), old);
        EXPECT_EQ(Count(block, "MODEL:"), 0);
    }
    EXPECT_NE(Vyx5Block(character, "REFERENCE:").find("SOFFSETX: 1"), std::string::npos);
    // The effector on a node of another scene is not listed.
    const std::string effectors = Vyx5Block(Vyx5Block(character, "QP_CONTROLSET:"), "EFFECTOR:");
    // Two effectors were set and one is listed. The cut is nested so that links elsewhere in the
    // character are not counted.
    EXPECT_EQ(Count(effectors, "LINK:"), 1);
    EXPECT_NE(effectors.find("MODEL: \"Model::Hips\""), std::string::npos);
    EXPECT_EQ(effectors.find("Foreign"), std::string::npos);
    // Input type: the indices only for a type other than 0; -1 twice without an input (4).
    EXPECT_EQ(character.find("ACTORINDEX") != std::string::npos, hero->GetInputType() != 0);
    // A type other than 0 with no source makes the writer emit the indices with nothing to point
    // at. The scene is then written a second time to see them.
    hero->SetInput(4, nullptr);
    const std::string none = Vyx5Block(Write(), "CHARACTER:");
    EXPECT_NE(none.find("ACTORINDEX: -1\n"), std::string::npos);
    EXPECT_NE(none.find("CHARACTERINDEX: -1\n"), std::string::npos);
}

TEST_F(Vyx5WriterTest, AFullTargetIsOutOfDiskSpaceAndBadOptionsWriteNothing)
{
    for (int i = 0; i < 20; ++i)
        AddVyx5Node(mScene->GetRootNode(), ("N" + std::to_string(i)).c_str());
    ZVyxWriterVyx writer(mManager);
    writer.SetFileMode(ZVyxWriterVyx::eAscii);
    std::vector<char> buffer(2048); // the header fits, the scene does not
    ASSERT_TRUE(writer.FileCreateMemory(buffer.data(), buffer.size()));
    ZStreamOptionsVyx options;
    const bool written = writer.Write(mScene, &options);
    // Running out of room may show up during the write or only when closing, so either counts as
    // failure. If Write already returned false, FileClose is not called.
    EXPECT_FALSE(written && writer.FileClose());
    EXPECT_EQ(writer.GetStatusCode(), ZVyxWriter::eOutOfDiskSpace);
    ZVyxWriterVyx refusing(mManager);
    ASSERT_TRUE(refusing.FileCreateMemory(buffer.data(), buffer.size()));
    // The target was opened successfully, so the missing options are the sole reason for the
    // refusal. The distinct status code keeps this apart from the full target above.
    EXPECT_FALSE(refusing.Write(mScene, nullptr));
    EXPECT_EQ(refusing.GetStatusCode(), ZVyxWriter::eStreamOptionsNotSet);
}

namespace
{
// One key on each (channel, component) of the take; false when a channel is missing.
bool KeyVyx5Channels(ZVyxTakeNode* take, const std::vector<std::pair<const char*, const char*>>& keyed)
{
    // Stops at the first missing channel; keys already added to earlier ones stay. An empty list
    // succeeds and leaves the take without keys.
    for (const auto& [channel, axis] : keyed)
    {
        // A null axis asks for the channel itself, as for Shininess, which has no component. The
        // cast gives the last argument a definite pointer type.
        auto* curve = take->GetCurve(channel, axis, static_cast<const char*>(nullptr));
        if (!curve) return false;
        vyxtest::AddKey(curve, 1.0, 0.5f);
    }
    return true;
}
} // namespace

// A material's and a texture's record list the channels keyed in a take other than the default
// one, in the fixed order, under "AnimatedProperty" and "Animated"; keys in the default take
// alone, or none, list nothing.
TEST_F(Vyx5WriterTest, MaterialAndTextureRecordsListTheirAnimatedChannels)
{
    // Some rows key channels in a different order from the expected list: Shininess then Diffuse
    // must come out as Diffuse, Shininess. One keyed component is enough to list the whole
    // channel, by its name alone.
    struct Row
    {
        bool material;
        std::vector<std::pair<const char*, const char*>> keyed; // channel, component (null: none)
        bool defaultTake;
        const char* list; // the values as written, "" for no list
    } const rows[] = {
        {true, {}, false, ""},
        {true, {{"Shininess", nullptr}, {"Diffuse", "Y"}}, false, "\"Diffuse\", \"Shininess\""},
        {true, {{"Emissive", "Z"}, {"Opacity", nullptr}, {"Reflectivity", nullptr}}, false,
         "\"Emissive\", \"Opacity\", \"Reflectivity\""},
        {true, {{"Diffuse", "X"}}, true, ""},
        {false, {{"Rotation", "Y"}}, false, "\"Rotation\""},
        {false, {{"Alpha", nullptr}, {"Translation", "X"}}, false, "\"Translation\", \"Alpha\""},
        {false, {{"Scaling", "Z"}}, true, ""},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.list);
        // Empties the scene but keeps the object, so mScene stays usable, unlike in the mesh test,
        // which destroys it.
        mScene->Clear();
        ZVyxMesh* mesh = AddQuadMesh("Plank");
        ZVyxTakeNodeContainer* object = nullptr;
        if (row.material)
        {
            ZVyxMaterial* material = mManager->CreateMaterial("Paint");
            ASSERT_EQ(mesh->AddMaterial(material, 0), 0);
            object = material;
        }
        else
        {
            ZVyxTexture* texture = mManager->CreateTexture("Grain");
            ZVyxLayerElementTexture* element = mesh->GetLayer(0)->GetOrCreateTextures();
            element->SetMappingMode(eALL_SAME);
            element->GetDirectArray().Add(texture);
            // Index 0 refers to the texture added on the line before, which connects it to the
            // mesh being written.
            element->GetIndexArray().Add(0);
            object = texture;
        }
        // The take node is made on the object itself; the scene is not asked to create a take
        // called "Walk".
        ZVyxTakeNode* take = row.defaultTake ? object->GetDefaultTakeNode() : object->CreateTakeNode("Walk");
        ASSERT_NE(take, nullptr);
        ASSERT_TRUE(KeyVyx5Channels(take, row.keyed));
        const std::string record = Vyx5Block(Write(), row.material ? "Material: \"Material::Paint\"" : "Texture: \"Texture::Grain\"");
        // A record that is missing altogether would look just like one without a list, so it has
        // to be ruled out first.
        ASSERT_FALSE(record.empty());
        for (const std::string field : {" AnimatedProperty: ", " Animated: "})
        {
            const size_t at = record.find(field);
            // When the field is absent this sum means nothing, but the conditional below then
            // yields an empty text without using it.
            const size_t from = at + field.size();
            EXPECT_EQ(at == std::string::npos ? "" : record.substr(from, record.find('\n', from) - from), row.list)
                << field;
        }
    }
}

// A model record lists its transform always, then what a take other than the default one keys:
// visibility, the channels of its light or camera, and its user properties whatever their keys.
TEST_F(Vyx5WriterTest, ModelRecordsListTheirAnimatedChannels)
{
    // The same three channels under two sets of names: this one is for "AnimatedProperty" and the
    // next for "Animated". Both lists begin with them even when nothing is keyed.
    const std::string transform = "\"mTranslationProperty\", \"mRotationProperty\", \"mScalingProperty\"";
    const std::string lcl = "\"Lcl Translation\", \"Lcl Rotation\", \"Lcl Scaling\"";
    // As with materials, the output order is fixed: Intensity then Color is listed as Color,
    // Intensity, and Roll precedes BackgroundColor. Keys on a light in the default take add
    // nothing to the transform entries.
    struct Row
    {
        int attribute; // 0 none, 1 light, 2 camera
        std::vector<std::pair<const char*, const char*>> keyed; // channel, component
        bool defaultTake;
        const char* user;
        std::string properties;
        std::string animated;
    } const rows[] = {
        {0, {}, false, nullptr, transform, lcl},
        {0, {{"Visibility", nullptr}}, false, nullptr, transform + ", \"mVisibilityProperty\"", lcl + ", \"Visibility\""},
        {1, {{"Intensity", nullptr}, {"Color", "Z"}}, false, nullptr, transform + ", \"mLightColor\", \"mIntensity\"",
         lcl + ", \"Color\", \"Intensity\""},
        {1, {{"Intensity", nullptr}}, true, nullptr, transform, lcl},
        {2, {{"BackgroundColor", "Y"}, {"Roll", nullptr}}, false, nullptr,
         transform + ", \"mRollProperty\", \"mBackColorProperty\"", lcl + ", \"Roll\", \"BackgroundColor\""},
        {0, {}, false, "Weight (Real)", transform + ", \"Weight\"", lcl + ", \"Weight\""},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.properties);
        mScene->Clear();
        ZVyxNode* node = AddVyx5Node(mScene->GetRootNode(), "Probe");
        if (row.attribute == 1) node->SetNodeAttribute(ZVyxNode::CreateLightOf(mManager));
        if (row.attribute == 2) node->SetNodeAttribute(ZVyxNode::CreateCameraOf(mManager));
        if (row.user)
        {
            // The property is made from "Weight (Real)" but listed as "Weight", so the part in
            // brackets does not reach the record. It gets no key, which shows that a user property
            // is listed regardless.
            ZVyxProperty* property = mManager->CreateUserProperty(row.user, "Real", row.user);
            ASSERT_NE(property, nullptr);
            property->SetFlag(ZVyxProperty::kFlagUser, true);
            node->AddProperty(property);
        }
        ZVyxTakeNode* take = row.defaultTake ? node->GetDefaultTakeNode() : node->CreateTakeNode("Walk");
        ASSERT_NE(take, nullptr);
        ASSERT_TRUE(KeyVyx5Channels(take, row.keyed));
        const std::string record = Vyx5Block(Write(), "Model: \"Model::Probe\"");
        // The newline and exactly four spaces match fields directly inside the model record and
        // skip the same names nested deeper.
        for (const auto& [field, expected] : {std::pair<std::string, std::string>{"\n    AnimatedProperty: ", row.properties},
                                              std::pair<std::string, std::string>{"\n    Animated: ", row.animated}})
        {
            const size_t at = record.find(field);
            // Unlike for materials and textures, a missing list is an error here, because the
            // transform entries are expected in every row.
            ASSERT_NE(at, std::string::npos) << field;
            const size_t from = at + field.size();
            // The whole rest of the line is compared, so an extra entry fails just as a missing
            // one does.
            EXPECT_EQ(record.substr(from, record.find('\n', from) - from), expected) << field;
        }
    }
}
