// Small scene files, one kind of object each, written by the VYX 6 and VYX 5 writers, without the
// producer cameras' records, which are most of a small file's bytes. Each is
// read through the scene fuzzer's own code with its objects; these are the scene fuzzer's small
// seeds (VYX_WRITE_SEED=1 writes them into fuzz/corpus/scene).
#include "fuzz/VyxSceneFuzzCommon.h"
#include "sdk/formats/vyx/ZVyxWriter5.h"
#include "sdk/formats/vyx/ZVyxWriter6.h"
#include "sdk/character/ZVyxCharacter.h"
#include "sdk/scene/ZVyxCamera.h"
#include "sdk/scene/ZVyxGlobalLightSettings.h"
#include "sdk/scene/ZVyxGlobalTimeSettings.h"
#include "sdk/scene/ZVyxLayer.h"
#include "sdk/scene/ZVyxLight.h"
#include "sdk/scene/ZVyxLink.h"
#include "sdk/scene/ZVyxMaterial.h"
#include "sdk/scene/ZVyxNull.h"
#include "sdk/scene/ZVyxNurb.h"
#include "sdk/scene/ZVyxSceneRoot.h"
#include "sdk/scene/ZVyxShape.h"
#include "sdk/scene/ZVyxSkeleton.h"
#include "sdk/scene/ZVyxTexture.h"
#include "tests/support/CharacterClasses.h"
#include "tests/support/FixedFormatClock.h"
#include "tests/support/QuadMesh.h"
#include "tests/support/SceneFixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

using namespace vyxplugins_200602;
using namespace vyxplugins_200602_ZBaselib;

namespace
{
// The text without the blocks that open on a line starting (after its indent) with `head`.
std::string WithoutBlocks(const std::string& text, const std::string& head)
{
    // Works a line at a time. `depth` is the brace depth after the lines read so far, and
    // `skipDepth` the depth at which a dropped block opened, or -1 while lines are copied.
    std::string out;
    size_t at = 0;
    int skipDepth = -1, depth = 0;
    while (at < text.size())
    {
        size_t end = text.find('\n', at);
        // The line keeps its newline, so kept text comes out byte for byte; a last line without
        // one runs to the end of the text.
        end = end == std::string::npos ? text.size() : end + 1;
        const std::string line = text.substr(at, end - at);
        at = end;
        const size_t first = line.find_first_not_of(" \t");
        // Tested before this line's braces are counted, so `skipDepth` is the depth outside the
        // block. A head at depth 1 that opens a brace takes `depth` to 2, and the skip lasts until
        // a line brings it back to 1. Heads inside a block already being dropped are not looked
        // at.
        if (skipDepth < 0 && first != std::string::npos && line.compare(first, head.size(), head) == 0)
            skipDepth = depth;
        // Braces are counted in dropped lines as well, or the end of the block would not be found.
        for (char c : line)
            depth += c == '{' ? 1 : (c == '}' ? -1 : 0);
        // A head line that opens no brace leaves `depth` equal to `skipDepth`, so that line alone
        // is dropped.
        if (skipDepth < 0)
            out += line;
        else if (depth <= skipDepth)
            skipDepth = -1; // the block's closing line
    }
    return out;
}

// A binary file's records without the producer cameras' ("Model" records whose first value names
// one), the end offsets of the rest moved to their new places and each section's trailer (null
// record, check block, padding, footer with its distance back to the section start) laid again.
class BinaryWithoutProducers
{
public:
    explicit BinaryWithoutProducers(const std::string& in) : mIn(in) {}

    // Rebuilds the file section by section: `at` walks the input while `mOut` grows, and the two
    // positions drift apart once a record is dropped. Offsets and padding for the output are
    // therefore worked out from `mOut.size()`, never from `at`.
    std::string Out()
    {
        const size_t kHeader = 27, kTrailer = 16, kFooterBlock = 128, kMagic = 16;
        mOut = mIn.substr(0, kHeader);
        size_t at = kHeader;
        while (at < mIn.size())
        {
            // Section start in the output, which the footer's distance is measured from; for the
            // first section it is 27, just after the header.
            const size_t startOut = mOut.size();
            at = List(at);
            mOut += mIn.substr(at, kTrailer); // the check block
            at += kTrailer;
            // Padding runs from 1 to 16 bytes: position 43 moves on 5 to 48, but an aligned 48
            // moves on a full 16 to 64. The output is padded by the same rule from its own size,
            // so its padding can differ in length from the input's.
            at += 16 - at % 16;
            mOut.append(16 - mOut.size() % 16, '\0');
            std::string footer = mIn.substr(at, kFooterBlock + kMagic);
            // The distance runs from the footer's first byte back to the section start, so it is
            // taken before the footer is appended. A zero distance stays zero.
            if (Load(at, 0) != 0) Store(footer, 0, uint32_t(mOut.size() - startOut));
            mOut += footer;
            at += kFooterBlock + kMagic;
        }
        return mOut;
    }

private:
    // Reads four bytes, lowest first, starting from the highest. The cast to `uint8_t` keeps bytes
    // of 0x80 and up from sign-extending into the bits above them.
    uint32_t Load(size_t at, size_t offset) const
    {
        uint32_t v = 0;
        for (int i = 3; i >= 0; --i)
            v = (v << 8) | uint8_t(mIn[at + offset + size_t(i)]);
        return v;
    }
    // The inverse of `Load`. It takes the string to change because it patches both a footer copy
    // and records already in `mOut`.
    static void Store(std::string& bytes, size_t at, uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            bytes[at + size_t(i)] = char(v >> (8 * i));
    }
    // Copies the records from `at` up to and with their null record; the position after it.
    size_t List(size_t at)
    {
        // Record layout as read here: end offset at 0, length of the values at 8, name length in
        // the one byte at 12, name from 13, then the values and any nested records. The four bytes
        // at 4 are copied as they are.
        for (;;)
        {
            const uint32_t end = Load(at, 0);
            // An end offset of zero marks the null record, 13 zero bytes closing a list. It is
            // written even when every record before it was dropped.
            if (end == 0)
            {
                mOut.append(13, '\0');
                return at + 13;
            }
            const size_t nameLength = uint8_t(mIn[at + 12]), values = at + 13 + nameLength;
            const std::string name = mIn.substr(at + 13, nameLength);
            // A string value is an 'S', four more bytes and then its text, hence the text at
            // `values + 5`. More than 5 bytes of values means there is text to compare.
            const bool named = (name == "Model" || name == "Camera") && Load(at, 8) > 5 && mIn[values] == 'S';
            const bool producer = named && (mIn.compare(values + 5, 9, "Producer ") == 0 ||
                                            mIn.compare(values + 5, 16, "Model::Producer ") == 0);
            if (!producer)
            {
                // `from` remembers where the record begins in the output, since its end offset is
                // known only after its nested records are copied.
                const size_t from = mOut.size(), children = values + Load(at, 8);
                mOut += mIn.substr(at, children - at);
                // Values that reach the record's end mean no nested list, and so no null record to
                // copy. The recursion looks for producers at every depth; its result is not
                // needed, as `end` already gives the next position.
                if (children < end) List(children);
                // End offsets count from the start of the file, so the new one is simply the
                // output's size now.
                Store(mOut, from, uint32_t(mOut.size()));
            }
            // Steps over the whole record, nested ones included, whether it was copied or dropped.
            at = end;
        }
    }

    // A reference, not a copy: the string passed in must outlive this object.
    const std::string& mIn;
    std::string mOut;
};

// Each builder fills `mScene` with one kind of object around a quad, and `Written` turns whatever
// the scene holds into bytes. The test gives each builder a fresh manager and scene, and its table
// holds the node count for each builder, so a node added to one must be counted there too.
class SceneSeeds : public vyxtest::OneSceneFixture
{
public:
    ZVyxNode* AddNode(const char* name, ZVyxNode* parent, ZVyxNodeAttribute* attribute = nullptr)
    {
        // EXPECT rather than ASSERT, because gtest's ASSERT macros need a function returning void,
        // as the builders do.
        ZVyxNode* node = mManager->CreateNode(name);
        EXPECT_TRUE(parent->AddChild(node));
        if (attribute) node->SetNodeAttribute(attribute);
        return node;
    }
    // A quad under the root: every seed has a mesh, whose corners the fuzzer's walk counts.
    ZVyxMesh* AddQuad(const char* name)
    {
        ZVyxMesh* mesh = vyxtest::CreateQuadMesh(mManager);
        AddNode(name, mScene->GetRootNode(), mesh);
        return mesh;
    }
    void BuildLayers()
    {
        ZVyxMesh* mesh = AddQuad("Quad");
        ZVyxNode* parent = AddNode("Parent", mScene->GetRootNode(), mManager->CreateNull());
        EXPECT_TRUE(parent->SetLookAtNode(mesh->GetNode()));
        mesh->CreateLayer();
        ZVyxLayerElementUV* uvs = mesh->GetLayer(0)->GetOrCreateUVs();
        uvs->SetMappingMode(eBY_POLYGON_VERTEX);
        uvs->SetReferenceMode(eINDEX_TO_DIRECT);
        uvs->GetDirectArray().Add(ZgeVector2(0, 1));
        uvs->GetDirectArray().Add(ZgeVector2(1, 0));
        // Four corners share two coordinates: the indices are 0, 1, 0, 1.
        for (int i = 0; i < 4; ++i)
            uvs->GetIndexArray().Add(i & 1);
        ZVyxLayerElementNormal* normals = mesh->GetLayer(0)->GetOrCreateNormals();
        normals->SetMappingMode(eBY_VERTICE);
        normals->SetReferenceMode(eDIRECT);
        for (int i = 0; i < 4; ++i)
            normals->GetDirectArray().Add(ZgeTVector(0, 0, 1, 0));
    }
    void BuildSkin()
    {
        ZVyxMesh* mesh = AddQuad("Skin");
        ZVyxSkeleton* bone = mManager->CreateSkeleton();
        bone->SetSkeletonType(ZVyxSkeleton::eLIMB_NODE);
        ZVyxNode* hip = AddNode("Hip", mScene->GetRootNode(), bone);
        ZVyxLink* link = mManager->CreateLink();
        link->SetLink(hip);
        // All four corners of the quad follow the bone with weight 0.5.
        for (int i = 0; i < 4; ++i)
            link->AddControlPointIndex(i, 0.5);
        mesh->AddLink(link);
        ZVyxShape* shape = mManager->CreateShape();
        // Four points, to match the quad's four; they are laid out at x = 0 to 3 with y = 1.
        ASSERT_TRUE(shape->InitControlPoints(4));
        for (int i = 0; i < 4; ++i)
            shape->GetControlPoints()[i] = ZgeTVector(i, 1, 0, 0);
        ASSERT_GE(mesh->AddShape(shape, "Bulge"), 0);
        mManager->CreateBindPose(mScene);
    }
    void BuildSurfaces()
    {
        AddQuad("Quad");
        ZVyxNurb* nurb = mManager->CreateNurb();
        AddNode("Sheet", mScene->GetRootNode(), nurb);
        ASSERT_TRUE(nurb->SetOrder(2, 2));
        ASSERT_TRUE(nurb->InitControlPoints(2, ZVyxNurb::eOPEN, 2, ZVyxNurb::eOPEN));
        for (int i = 0; i < 4; ++i)
            nurb->GetControlPoints()[i] = ZgeTVector(i % 2, i / 2, 0, 1.0);
        // Two points of order 2 need 2 + 2 = 4 knots in each direction; `i / 2` gives 0, 0, 1, 1.
        for (int i = 0; i < 4; ++i)
            nurb->GetUKnotVector()[i] = nurb->GetVKnotVector()[i] = i / 2;
        ZVyxPatch* patch = mManager->CreatePatch();
        AddNode("Lid", mScene->GetRootNode(), patch);
        ASSERT_TRUE(patch->InitControlPoints(4, ZVyxPatch::eBEZIER, 4, ZVyxPatch::eBEZIER));
        // Sixteen points, row by row: point 6 lies at (2, 1).
        for (int i = 0; i < 16; ++i)
            patch->GetControlPoints()[i] = ZgeTVector(i % 4, i / 4, 0, 1.0);
    }
    void BuildLooks()
    {
        ZVyxMesh* mesh = AddQuad("Quad");
        ZVyxNode* node = mesh->GetNode();
        ZVyxMaterial* material = mManager->CreateMaterial("Red");
        material->SetDiffuseColor(ZVyxColor(1, 0, 0, 1));
        ZVyxMaterial* blue = mManager->CreateMaterial("Blue");
        blue->SetDiffuseColor(ZVyxColor(0, 0, 1, 1));
        ZVyxTexture* texture = mManager->CreateTexture("Wood");
        texture->SetFileName("wood.tif");
        texture->SetMediaName("Video::Name");
        mesh->CreateLayer();
        ZVyxLayerElementMaterial* materials = mesh->GetLayer(0)->GetOrCreateMaterials();
        materials->SetMappingMode(eBY_POLYGON);
        materials->SetReferenceMode(eINDEX_TO_DIRECT);
        materials->GetDirectArray().Add(material);
        materials->GetDirectArray().Add(blue);
        // The quad's one polygon takes index 1, Blue; Red is in the direct array without being
        // used.
        materials->GetIndexArray().Add(1);
        ZVyxLayerElementTexture* textures = mesh->GetLayer(0)->GetOrCreateTextures();
        textures->SetMappingMode(eALL_SAME);
        textures->SetReferenceMode(eINDEX_TO_DIRECT);
        textures->GetDirectArray().Add(texture);
        textures->GetIndexArray().Add(0);
        AddNode("Lamp", node, mManager->CreateLight());
        ZVyxCamera* camera = mManager->CreateCamera();
        camera->SetFieldOfView(55.0);
        AddNode("Eye", mScene->GetRootNode(), camera);
        mScene->GetGlobalLightSettings()->SetFogEnable(true);
    }
    void BuildTakes()
    {
        ZVyxNode* node = AddQuad("Quad")->GetNode();
        ZVyxTimeMarker marker;
        marker.mName = "Mark";
        marker.mTime = vyxtest::Seconds(0.5);
        mScene->GetGlobalTimeSettings()->AddTimeMarker(marker);
        ASSERT_TRUE(mScene->CreateTake("Anim"));
        // The curve is reached through the node's current take, so the take must first exist in
        // the scene and be selected on the node.
        ASSERT_TRUE(node->SetCurrentTakeNode("Anim"));
        ZFCurve* turn = node->GetCurrentTakeNode()->GetCurve("Transform", "R", "Z");
        ASSERT_NE(turn, nullptr);
        vyxtest::AddKey(turn, 0.0, 0.0f);
        vyxtest::AddKey(turn, 1.0, 90.0f);
        node->SetCurrentTakeNode(0);
        ASSERT_TRUE(mScene->SetCurrentTake("Anim"));
    }
    void BuildRig()
    {
        AddQuad("Quad");
        ASSERT_GE(mScene->CreateControlSetPlug("Plug"), 0);
        ASSERT_TRUE(mScene->AddConstraint(mManager->CreateConstraint("Aim", eConstraintAim)));
        const int hero = mScene->CreateCharacter("Hero");
        ASSERT_GE(hero, 0);
        ZVyxCharacterLink link;
        link.mNode = AddNode("Hips", mScene->GetRootNode());
        link.mOffsetT = ZgeTVector(1, 2, 3, 1);
        link.mHasRotSpace = true;
        // `hero` is the index that `CreateCharacter` returned, checked above because a negative
        // one means failure.
        static_cast<ZVyxCharacter*>(mScene->GetCharacter(hero))->SetCharacterLink(0, link, true);
        ASSERT_TRUE(mScene->AddGenericNode(mManager->CreateGenericNode("Rig")));
    }

    // The scene written by the writer in the mode, without the producer cameras.
    template <class Writer> std::string Written(int mode, bool text)
    {
        // `text` must agree with `mode`, since it picks the filter: brace blocks for ASCII,
        // records for binary.
        ZStreamOptionsVyx options;
        Writer writer(mManager);
        writer.SetFileMode(mode);
        // 4 MiB, which has to hold the whole file before the producers are taken out.
        std::vector<char> buffer(size_t(4) << 20);
        EXPECT_TRUE(writer.FileCreateMemory(buffer.data(), buffer.size()));
        EXPECT_TRUE(writer.Write(mScene, &options));
        EXPECT_TRUE(writer.FileClose());
        // Copies only the bytes written, once the file is closed; the rest of the buffer is
        // unused.
        std::string bytes(buffer.data(), size_t(writer.GetWrittenSize()));
        if (!text) return BinaryWithoutProducers(bytes).Out();
        // VYX 6 lists them as models (and again among the relations), VYX 5 as settings cameras.
        return WithoutBlocks(WithoutBlocks(bytes, "Model: \"Model::Producer "), "Camera: \"Producer ");
    }

    // Held by the fixture, so both last through every manager the test makes in turn.
    vyxtest::FixedFormatClock mClock;
    const vyxtest::CharacterClassesGuard mCharacterClasses;
};

TEST_F(SceneSeeds, SmallFilesReadWithTheirObjects)
{
    using Build = void (SceneSeeds::*)();
    const struct
    {
        const char* name;
        Build build;
        // Attributes, constraints, characters and generic nodes do not count: "rig" has 3 for the
        // root, Quad and Hips.
        int nodes; // the root and the models under it
    } kinds[] = {{"layers", &SceneSeeds::BuildLayers, 3},   {"skin", &SceneSeeds::BuildSkin, 3},
                 {"surfaces", &SceneSeeds::BuildSurfaces, 4}, {"looks", &SceneSeeds::BuildLooks, 4},
                 {"takes", &SceneSeeds::BuildTakes, 2},     {"rig", &SceneSeeds::BuildRig, 3}};
    const char* folder = std::getenv("VYX_WRITE_SEED");
    for (const auto& kind : kinds)
    {
        SCOPED_TRACE(kind.name);
        // Starting afresh keeps the objects of one kind out of the next kind's files.
        mManager->Destroy();
        mManager = ZVyxSdkManager::Create();
        mScene = mManager->CreateScene();
        (this->*kind.build)();
        const struct
        {
            const char* suffix;
            std::string bytes;
        } files[] = {{"ascii", Written<ZVyxWriterVyx6>(ZVyxWriterVyx6::eAscii, true)},
                     {"binary", Written<ZVyxWriterVyx6>(ZVyxWriterVyx6::eBinary, false)},
                     {"vyx5-ascii", Written<ZVyxWriterVyx>(ZVyxWriterVyx::eAscii, true)},
                     {"vyx5-binary", Written<ZVyxWriterVyx>(ZVyxWriterVyx::eBinary, false)}};
        for (const auto& file : files)
        {
            SCOPED_TRACE(file.suffix);
            // Names are plain characters in both forms, so one search checks either filter.
            EXPECT_EQ(file.bytes.find("Producer Top"), std::string::npos);
            const auto* data = reinterpret_cast<const uint8_t*>(file.bytes.data());
            const vyxfuzz::SceneCounts counts = vyxfuzz::RunSceneInput(data, file.bytes.size());
            EXPECT_TRUE(counts.read);
            EXPECT_EQ(counts.nodes, kind.nodes);
            EXPECT_EQ(counts.corners, 4);
            // The variable is only a switch: its value is not used, and the path comes from
            // `VYX_FUZZ_DIR`, as in corpus/scene/skin-vyx5-binary.vyx.
            if (folder)
            {
                std::string path = VYX_FUZZ_DIR "/corpus/scene/";
                path.append(kind.name).append("-").append(file.suffix).append(".vyx");
                // Binary mode stops newline translation, which would shift the offsets on Windows.
                std::ofstream(path, std::ios::binary).write(file.bytes.data(), std::streamsize(file.bytes.size()));
            }
        }
    }
}
} // namespace
