// Damaged copies of a scene's file, for each writer and encoding: cut short, one byte changed,
// one number spoiled. Each import reads the whole scene or fails with the corruption error and
// its reason, and a failed import leaves the caller's scene as it was; none succeeds with less.
#include "SceneFiles.h"
#include "sdk/formats/vyx/ZVyxImporter.h"
#include "sdk/formats/vyx/ZVyxWriter5.h"
#include "sdk/formats/vyx/ZVyxWriter6.h"
#include "sdk/io/ZVyx.h"
#include "sdk/scene/ZVyxLayer.h"
#include "sdk/scene/ZVyxMaterial.h"
#include "sdk/scene/ZVyxMesh.h"
#include "sdk/scene/ZVyxNode.h"
#include "sdk/scene/ZVyxNull.h"
#include "sdk/scene/ZVyxScene.h"
#include "sdk/scene/ZVyxSceneRoot.h"
#include "tests/support/SceneFixture.h"
#include "tests/support/TempFiles.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

using namespace vyxplugins_200602;
using vyxtest::Slurp;
using vyxtest::Spill;

namespace
{
// The parts of a scene a damaged file could lose: the nodes in order with their kind, their
// children and translation, and each mesh's points, polygons and layer arrays.
std::string DamagedCopyShape(ZVyxScene* scene)
{
    std::string text;
    char line[160];
    ZVyxSceneRoot* registry = scene->GetSceneRoot();
    for (int i = 0; i < registry->GetNodeCount(); ++i)
    {
        ZVyxNode* node = registry->GetNode(i);
        const ZVyxNodeAttribute* attribute = node->GetNodeAttribute();
        const ZgeTVector t = node->GetDefaultLclTranslation();
        std::snprintf(line, sizeof line, "%s kind %d children %d at %g %g %g\n", node->GetName(),
                      attribute ? int(attribute->GetAttributeType()) : -1, node->GetChildCount(), t.mData[0],
                      t.mData[1], t.mData[2]);
        text += line;
        if (const ZVyxMesh* mesh = dynamic_cast<const ZVyxMesh*>(attribute))
        {
            ZVyxLayer* layer = mesh->GetLayer(0);
            std::snprintf(line, sizeof line, "  points %d polygons %d normals %d uvs %d/%d\n",
                          mesh->GetControlPointCount(), mesh->GetPolygonCount(),
                          layer && layer->GetNormals() ? layer->GetNormals()->GetDirectArray().GetCount()
                                                       : -1,
                          layer && layer->GetUVs() ? layer->GetUVs()->GetDirectArray().GetCount() : -1,
                          layer && layer->GetUVs() ? layer->GetUVs()->GetIndexArray().GetCount() : -1);
            text += line;
            for (int p = 0; p < mesh->GetControlPointCount(); ++p)
            {
                const ZgeTVector& v = mesh->GetControlPoints()[p];
                std::snprintf(line, sizeof line, "  %g %g %g\n", v.mData[0], v.mData[1], v.mData[2]);
                text += line;
            }
        }
    }
    return text;
}

// What a manager holds, counted kind by kind, and the caller's scene: its nodes by name, takes
// and current take. A refused read leaves all of it as it was.
std::string DamagedCopyCensus(ZVyxSdkManager* manager, ZVyxScene* scene)
{
    std::string text;
    for (int count : {manager->GetSceneCount(), manager->GetNodeCount(), manager->GetNodeAttributeCount(),
                      manager->GetMaterialCount(), manager->GetTextureCount(), manager->GetVideoCount(),
                      manager->GetShapeCount(), manager->GetLinkCount(), manager->GetPoseCount(),
                      manager->GetGenericNodeCount(), manager->GetConstraintCount(),
                      manager->GetSceneInfoCount(), manager->GetThumbnailCount()})
        text += std::to_string(count) + " ";
    for (int i = 0; i < manager->GetMaterialCount(); ++i)
        text += std::string(manager->GetMaterial(i)->GetName()) + " ";
    text += "| ";
    ZVyxSceneRoot* registry = scene->GetSceneRoot();
    for (int i = 0; i < registry->GetNodeCount(); ++i)
        text += std::string(registry->GetNode(i)->GetName()) + " ";
    text += "| takes " + std::to_string(scene->GetRootNode()->GetTakeNodeCount()) + " current " +
            scene->GetCurrentTakeName();
    return text;
}

struct Writer
{
    const char* name;
    int version; // 5 or 6
    int mode;
    bool binary;
};
const Writer kWriters[] = {
    {"VYX 6 binary", 6, ZVyxWriterVyx6::eBinary, true},
    {"VYX 6 ASCII", 6, ZVyxWriterVyx6::eAscii, false},
    {"VYX 5 binary", 5, ZVyxWriterVyx::eBinary, true},
    {"VYX 5 ASCII", 5, ZVyxWriterVyx::eAscii, false},
};

class DamagedCopy : public vyxtest::SceneFixture
{
protected:
    void BuildScene(ZVyxScene* scene, bool withMaterial = false)
    {
        ZVyxNode* cube = mManager->CreateNode("Cube");
        ASSERT_TRUE(scene->GetRootNode()->AddChild(cube));
        cube->SetDefaultLclTranslation(ZgeTVector(1.5, -2.0, 3.25, 0.0));
        ZVyxMesh* mesh = mManager->CreateMesh();
        cube->SetNodeAttribute(mesh);
        ASSERT_TRUE(mesh->InitControlPoints(4));
        for (int i = 0; i < 4; ++i)
            mesh->GetControlPoints()[i] = ZgeTVector(i + 1, 0.5 * i, -i - 2, 0.0);
        mesh->BeginPolygon();
        for (int v : {0, 1, 2, 3})
            mesh->AddPolygon(v);
        mesh->EndPolygon();
        mesh->CreateLayer();
        ZVyxLayerElementUV* uvs = mesh->GetLayer(0)->GetOrCreateUVs();
        uvs->SetMappingMode(eBY_POLYGON_VERTEX);
        uvs->SetReferenceMode(eINDEX_TO_DIRECT);
        uvs->GetDirectArray().Add(ZgeVector2(0.25, 0));
        uvs->GetDirectArray().Add(ZgeVector2(1, 0.5));
        for (int i = 0; i < 4; ++i)
            uvs->GetIndexArray().Add(i % 2);
        ZVyxNode* handle = mManager->CreateNode("Handle");
        ASSERT_TRUE(cube->AddChild(handle));
        handle->SetDefaultLclTranslation(ZgeTVector(0, 7, 0, 0));
        handle->SetNodeAttribute(mManager->CreateNull());
        if (!withMaterial) return;
        ZVyxLayerElementMaterial* materials = mesh->GetLayer(0)->GetOrCreateMaterials();
        materials->SetMappingMode(eALL_SAME);
        materials->SetReferenceMode(eINDEX_TO_DIRECT);
        materials->GetDirectArray().Add(mManager->CreateMaterial("Paint"));
        materials->GetIndexArray().Add(0);
    }
    std::string Path(const std::string& name) { return mHome.Path() + "/" + name; }

    // Imports the file into a scene holding one node "Keep": on success the shape read; on
    // failure "refused", with the status and whether the scene stayed as it was.
    struct Outcome
    {
        std::string shape = "refused";
        int code = -1;
        std::string text;
        std::string message; // the importer's message text
        bool sceneKept = true;
        std::string before, after; // the manager and the caller's scene
    };
    Outcome Import(const std::string& path)
    {
        Outcome o;
        ZVyxScene* scene = mManager->CreateScene();
        ZVyxNode* keep = mManager->CreateNode("Keep");
        EXPECT_TRUE(scene->GetRootNode()->AddChild(keep));
        o.before = DamagedCopyCensus(mManager, scene);
        bool read;
        {
            ZVyxImporter importer(mManager);
            read = importer.Initialize(path.c_str()) && importer.Import(scene);
            o.code = importer.GetStatusCode();
            o.text = importer.GetStatusText();
            o.message = importer.GetMessageText().Buffer();
        }
        if (read)
            o.shape = DamagedCopyShape(scene);
        else
        {
            o.sceneKept = scene->GetRootNode()->GetChildCount() == 1 &&
                          scene->GetRootNode()->GetChild(0) == keep && keep->GetChildCount() == 0;
            o.after = DamagedCopyCensus(mManager, scene);
        }
        mManager->DestroyScene(scene, true);
        return o;
    }
    vyxtest::TempHome mHome;
};
} // namespace

TEST_F(DamagedCopy, EveryDamageReadsTheWholeSceneOrIsRefusedWithItsReason)
{
    ZVyxScene* scene = mManager->CreateScene();
    BuildScene(scene);
    for (const Writer& w : kWriters)
    {
        SCOPED_TRACE(w.name);
        const std::string path = Path("sound.vyx");
        ASSERT_TRUE(w.version == 6 ? vyxtest::WriteSceneFile(mManager, scene, path, w.mode)
                                   : vyxtest::WriteSceneFile<ZVyxWriterVyx>(mManager, scene, path, w.mode));
        const std::string sound = Slurp(path);
        const Outcome whole = Import(path);
        ASSERT_NE(whole.shape.find("Handle"), std::string::npos) << whole.text;
        const std::string damaged = Path("damaged.vyx");
        auto check = [&](const std::string& bytes, const std::string& what, bool mustRefuse)
        {
            Spill(damaged, bytes);
            const Outcome o = Import(damaged);
            if (o.shape != "refused")
            {
                EXPECT_TRUE(!mustRefuse && o.shape == whole.shape) << what << " read as\n" << o.shape;
                // A binary file cut after a whole section is read and says what it lacks.
                if (w.binary && bytes.size() < sound.size())
                {
                    EXPECT_NE(
                        o.message.find("ends at byte " + std::to_string(bytes.size()) + " inside section 1"),
                        std::string::npos)
                        << what << ": " << o.message;
                }
                return;
            }
            // The reason says where: a line of a text file, a byte of a binary one.
            EXPECT_TRUE(o.code == ZVyxIO::eFileCorrupted &&
                        o.text.find(w.binary ? " at byte " : " at line ") != std::string::npos && o.sceneKept)
                << what << ": " << o.code << " " << o.text << (o.sceneKept ? "" : ", the scene changed");
            EXPECT_EQ(o.after, o.before) << what << ": " << o.text;
        };
        for (int k = 1; k <= 20; ++k)
        {
            const size_t at = sound.size() * size_t(k) / 21;
            check(sound.substr(0, at), "cut at " + std::to_string(at), false);
        }
        for (int k = 1; k <= 20; ++k)
        {
            const size_t at = sound.size() * size_t(k) / 21 + 3;
            std::string bytes = sound;
            bytes[at] = char(bytes[at] ^ 0x40);
            check(bytes, "byte " + std::to_string(at) + " changed", false);
        }
        if (w.binary)
        {
            // The section's end: its check block, the footer and the footer's mark, cut or
            // changed; and the identity fields the check block is made from.
            for (size_t back = 1; back <= 96; back += 9)
            {
                const size_t at = sound.size() - back;
                check(sound.substr(0, at), "cut at " + std::to_string(at), false);
                std::string bytes = sound;
                bytes[at] = char(bytes[at] ^ 0x40);
                check(bytes, "byte " + std::to_string(at) + " changed", false);
            }
            for (const char* identity : {"FileId", "CreationTime"})
            {
                const size_t at = sound.find(identity, 100);
                ASSERT_NE(at, std::string::npos) << identity;
                std::string bytes = sound;
                const size_t value = at + std::strlen(identity) + 6; // past the type letter and length
                bytes[value] = char(bytes[value] ^ 0x01);
                check(bytes, std::string(identity) + " changed", true);
            }
        }
        // One number of the points spoiled: in ASCII its text, in binary its type letter.
        std::string bytes = sound;
        if (w.binary)
        {
            const size_t at = bytes.find("Vertices");
            ASSERT_NE(at, std::string::npos);
            const size_t letter = at + 8;
            ASSERT_EQ(bytes[letter], 'D');
            bytes[letter] = 'X';
        }
        else
        {
            const size_t at = bytes.find("Vertices: ");
            ASSERT_NE(at, std::string::npos);
            bytes.replace(at + 10, 1, "]]]");
        }
        check(bytes, "a number spoiled", true);
    }
}

// A VYX 6 file whose header holds no version (negative, or none below 1.0) is refused as a
// damaged header, not taken for an older file.
TEST_F(DamagedCopy, ADamagedHeaderVersionIsRefusedAsADamagedHeader)
{
    ZVyxScene* scene = mManager->CreateScene();
    BuildScene(scene);
    for (const Writer& w : kWriters)
    {
        if (w.version != 6) continue;
        SCOPED_TRACE(w.name);
        const std::string path = Path("sound.vyx");
        ASSERT_TRUE(vyxtest::WriteSceneFile(mManager, scene, path, w.mode));
        const std::string sound = Slurp(path);
        std::vector<std::pair<std::string, std::string>> damaged;
        const size_t field = sound.find("VYXVersion");
        ASSERT_NE(field, std::string::npos);
        if (w.binary)
        {
            std::string bytes = sound;
            bytes[26] = char(bytes[26] ^ 0x80); // the binary header's version, its top bit
            damaged.emplace_back("header version negative", bytes);
            ASSERT_EQ(bytes[field + 10], 'I');
            for (int32_t version : {-6000, 0, 999})
            {
                bytes = sound;
                std::memcpy(&bytes[field + 11], &version, 4);
                damaged.emplace_back("extension version " + std::to_string(version), bytes);
            }
        }
        else
            for (const char* version : {"-6000", "0", "999"})
            {
                std::string bytes = sound;
                ASSERT_EQ(bytes.compare(field, 16, "VYXVersion: 6000"), 0);
                bytes.replace(field + 12, 4, version);
                damaged.emplace_back(std::string("extension version ") + version, bytes);
            }
        for (const auto& [what, bytes] : damaged)
        {
            Spill(Path("damaged.vyx"), bytes);
            const Outcome o = Import(Path("damaged.vyx"));
            EXPECT_EQ(o.shape, "refused") << what;
            EXPECT_EQ(o.code, ZVyxIO::eFileCorrupted) << what << ": " << o.text;
            EXPECT_NE(o.text.find("damaged header"), std::string::npos) << what << ": " << o.text;
            EXPECT_TRUE(o.sceneKept) << what;
        }
    }
}

// A file refused late, after its material and nodes were made (an empty text among the points,
// a point of no number type), leaves the caller's manager and scene as they were.
TEST_F(DamagedCopy, ARefusedReadLeavesTheManagerAsItWas)
{
    ZVyxScene* scene = mManager->CreateScene();
    BuildScene(scene, true);
    for (const Writer& w : kWriters)
    {
        if (w.version != 6) continue;
        SCOPED_TRACE(w.name);
        const std::string path = Path("sound.vyx");
        ASSERT_TRUE(vyxtest::WriteSceneFile(mManager, scene, path, w.mode));
        std::string bytes = Slurp(path);
        ASSERT_NE(bytes.find("Paint"), std::string::npos);
        const size_t at = bytes.find(w.binary ? "Vertices" : "Vertices: ");
        ASSERT_NE(at, std::string::npos);
        if (w.binary)
        {
            ASSERT_EQ(bytes[at + 8], 'D');
            bytes[at + 8] = 'X';
        }
        else
        {
            const size_t comma = bytes.find(',', at);
            ASSERT_NE(comma, std::string::npos);
            bytes.insert(comma + 1, "\"\","); // an empty text among the numbers
        }
        Spill(Path("damaged.vyx"), bytes);
        const Outcome o = Import(Path("damaged.vyx"));
        EXPECT_EQ(o.shape, "refused");
        EXPECT_EQ(o.code, ZVyxIO::eFileCorrupted) << o.text;
        EXPECT_NE(o.text.find("\"Vertices\""), std::string::npos) << o.text;
        EXPECT_TRUE(o.sceneKept);
        EXPECT_EQ(o.after, o.before);
    }
}
