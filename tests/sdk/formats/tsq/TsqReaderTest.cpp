// The TSQ reader: files laid by hand or written by the writer, read back into scenes.
#include "ObjTestSupport.h"
#include "TsqExchangeFixture.h"
#include "TsqTestSupport.h"
#include "sdk/formats/exchange/ZExchangeGeometry.h"
#include "sdk/formats/tsq/ZVyxReaderTSQ.h"
#include "sdk/formats/tsq/ZVyxWriterTSQ.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
using namespace vyxtest;
using namespace tsqtest;
using namespace vyxplugins_200602_ZBaselib;

// Files are built from the inside out: the payload is laid first and then wrapped in a 6-byte
// header, so each parent's length counts whatever its children hold. Import, PathOf and mManager
// are inherited.
class TsqReader : public TsqExchangeFixture
{
protected:
    // Joins the parts in the order given and nests them in a single object named "m". The headers
    // above them take 6 + 6 + 6 bytes, the name with its terminator 2 and the triangle header 6,
    // so the first part starts at byte 26. Repeated calls write to the same path, "m.tsq".
    std::string Mesh(const std::vector<Bytes>& objectParts)
    {
        Bytes tri;
        for (const Bytes& part : objectParts) tri.insert(tri.end(), part.begin(), part.end());
        return PutFile("m.tsq", Chunk(M3DMAGIC, {Chunk(MDATA, {Chunk(NAMED_OBJECT, {Str("m"), Chunk(N_TRI_OBJECT, {tri})})})}));
    }
    std::string PutFile(const char* name, const Bytes& bytes)
    {
        const std::string path = PathOf(name);
        WriteBytes(path, bytes);
        return path;
    }
    // Lays a 16-bit count and then x, y, z of each point as floats. Three points give 6 + 2 + 3 *
    // 12 = 44 bytes with the header, a size the byte positions in the tests below depend on.
    static Bytes Points(std::initializer_list<std::array<float, 3>> points)
    {
        // The count has 16 bits, so a list longer than 65,535 points would wrap here and no longer
        // match the floats that follow.
        Bytes out = U16(uint16_t(points.size()));
        for (const auto& p : points)
            for (float f : p)
            {
                Bytes value = F32(f);
                out.insert(out.end(), value.begin(), value.end());
            }
        return Chunk(POINT_ARRAY, {out});
    }
    // A face is four 16-bit words: its three corners and a fixed fourth word. These 8 bytes per
    // face are what the tests count on when they place a sub-chunk behind the faces.
    static Bytes Face(uint16_t a, uint16_t b, uint16_t c) { return Cat({U16(a), U16(b), U16(c), U16(7)}); }
};

// Two faces share a corner's control point only where their smoothing masks have a bit in common.
// The test checks the number of points, the corners after the split and the change of axes.
TEST_F(TsqReader, SmoothingGroupsSplitSharedVertices)
{
    // Faces of groups 1 and 2 share vertices 0 and 2: each becomes two control points (5 and 6);
    // a third face of groups 3 joins the first copies of 0 and 3.
    const Bytes points = Points({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {0, 0, 1}});
    // The three masks go face by face and are bit sets: 1 is binary 01, 2 is 10 and 3 is 11. The
    // first two have no bit in common, while the third meets both.
    const Bytes faces = Chunk(FACE_ARRAY, {U16(3), Face(0, 1, 2), Face(0, 2, 3), Face(0, 3, 4),
                                           Chunk(SMOOTH_GROUP, {U32(1), U32(2), U32(3)})});
    const std::string path = Mesh({points, faces});
    ZVyxScene* scene = nullptr;
    ASSERT_TRUE(Import(path, scene));
    ZVyxMesh* mesh = MeshOf(scene->GetRootNode()->GetChild(0));
    ASSERT_NE(mesh, nullptr);
    // Five points from the file and two copies, one of vertex 0 and one of vertex 2, make seven.
    EXPECT_EQ(mesh->GetControlPointCount(), 7);
    ASSERT_EQ(mesh->GetPolygonCount(), 3);
    // In the second face, vertices 0 and 2 were already taken by a face of mask 1, so they become
    // 5 and 6, while vertex 3 is new and keeps its index. The third face matches the first copies
    // again and gets 0, 3, 4.
    const int kCorners[3][3] = {{0, 1, 2}, {5, 6, 3}, {0, 3, 4}};
    for (int p = 0; p < 3; ++p)
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(mesh->GetPolygonVertex(p, k), kCorners[p][k]) << p << "," << k;
    // Scene axes and inches: file (1, 0, 0) at 2.54, file (0, 0, 1) at scene Y.
    EXPECT_NEAR(mesh->GetControlPoints()[1][0], 2.54, 1e-6);
    EXPECT_NEAR(mesh->GetControlPoints()[4][1], 2.54, 1e-6);
    // File (0, 1, 0) comes out at scene Z -2.54: the file's Y axis runs along the scene's negative
    // Z.
    EXPECT_NEAR(mesh->GetControlPoints()[2][2], -2.54, 1e-6);
}

// Sound and damaged rows are mixed on purpose. The last row is sound and follows a refused one, so
// an import that left something behind after failing would show there.
TEST_F(TsqReader, BadIndexesFailCleanlyAndTheNextImportWorks)
{
    // This chunk starts at byte 26 and is 44 bytes long, which puts the next one at 70. Adding a
    // point here moves the positions in all the status texts below by 12.
    const Bytes points = Points({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    // The faces follow the points at byte 70; a sub-chunk of theirs at 70 + 6 + 2 + 8 per face.
    const struct
    {
        const char* what;
        Bytes faces;
        bool sound;
        // With two faces a sub-chunk starts at 70 + 6 + 2 + 16 = 94, with one face at 86. A bad
        // corner is blamed on the face chunk itself at 70, a bad group or smoothing list on its
        // own sub-chunk.
        const char* status; // the refusal names the chunk found wrong
    } kRows[] = {
        {"corners at the last point", Chunk(FACE_ARRAY, {U16(1), Face(0, 1, 2)}), true, ""},
        {"corner one past the points", Chunk(FACE_ARRAY, {U16(1), Face(0, 1, 3)}), false,
         "File is corrupted: chunk 0x4120 at byte 70: ERR_INVALID_DATA"},
        {"short smoothing", Chunk(FACE_ARRAY, {U16(2), Face(0, 1, 2), Face(0, 1, 2), Chunk(SMOOTH_GROUP, {U32(1)})}), false,
         "File is corrupted: chunk 0x4150 at byte 94: ERR_INVALID_DATA"},
        {"group face past the faces",
         Chunk(FACE_ARRAY, {U16(1), Face(0, 1, 2), Chunk(MSH_MAT_GROUP, {Str("x"), U16(1), U16(1)})}), false,
         "File is corrupted: chunk 0x4130 at byte 86: ERR_INVALID_DATA"},
        {"group face at the last face",
         Chunk(FACE_ARRAY, {U16(1), Face(0, 1, 2), Chunk(MSH_MAT_GROUP, {Str("x"), U16(1), U16(0)})}), true, ""},
    };
    // A file that is not there already fails on opening, with a status of its own, so there is no
    // call to Read here.
    ZVyxReaderTSQ missing(mManager);
    EXPECT_FALSE(missing.FileOpen(PathOf("absent.tsq").c_str()));
    EXPECT_EQ(missing.GetStatusCode(), ZVyxReader::eFileNotOpened);
    for (const auto& row : kRows)
    {
        ZVyxScene* scene = nullptr;
        int status = -1;
        // Checked with EXPECT and labelled with the row's text, so a failing row does not keep the
        // later ones from running.
        EXPECT_EQ(Import(Mesh({points, row.faces}), scene, &status), row.sound) << row.what;
        if (!row.sound)
        {
            EXPECT_EQ(status, ZVyxReader::eFileCorrupted) << row.what;
            // The whole text is compared, so both the chunk id and the byte position are pinned
            // for each refused row.
            EXPECT_EQ(mStatusText, row.status) << row.what;
            EXPECT_NE(mReadReport.find("ERR_INVALID_DATA"), std::string::npos) << row.what;
        }
    }
}

// A file whose chunks do not fit is refused naming the chunk (its id) and the byte it starts at.
TEST_F(TsqReader, ChunksThatDoNotFitAreNamedWithTheirByte)
{
    // The magic at 0, the mesh data at 6, the object at 12, its triangles at 20, their points at 26.
    const Bytes points = Points({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    const Bytes faces = Chunk(FACE_ARRAY, {U16(1), Face(0, 1, 2)});
    // Builds the file afresh and then overwrites the length of the chunk that starts at byte "at";
    // size_t(-1) leaves the lengths as laid. The tail goes inside the triangle chunk before
    // wrapping, so the parents' lengths include it and only the leftover bytes are wrong.
    const auto damaged = [&](size_t at, uint32_t length, const Bytes& tail = {}) {
        Bytes bytes = Chunk(M3DMAGIC, {Chunk(MDATA, {Chunk(NAMED_OBJECT, {Str("m"), Chunk(N_TRI_OBJECT, {points, faces, tail})})})});
        // The length stands behind the 2-byte id: for the points at 26 it fills bytes 28 to 31. It
        // is copied in the machine's own byte order, which has to be low byte first to match the
        // file.
        if (at != size_t(-1)) std::memcpy(&bytes[at + 2], &length, 4);
        return bytes;
    };
    // The undamaged file is 86 bytes long: the points end at 70 and the faces add 6 + 2 + 8. The
    // row that claims ten bytes more therefore announces 96.
    const Bytes whole = damaged(size_t(-1), 0);
    Bytes otherKind = whole;
    // Ids are stored low byte first, so 0x34, 0x12 reads as 0x1234. The lengths stay right, which
    // leaves the id as the only reason to refuse the file.
    otherKind[0] = 0x34, otherKind[1] = 0x12;
    // A length of 1000 runs past the parent, which ends at byte 86, and a length of 4 cannot even
    // cover the 6-byte header; both are blamed on the points. Four stray bytes cannot hold another
    // header, so there the parent at byte 20 is named instead.
    const struct
    {
        const char* what;
        Bytes bytes;
        const char* status;
    } kRows[] = {
        {"points past their parent", damaged(26, 1000), "File is corrupted: chunk 0x4110 at byte 26: ERR_INVALID_CHUNK"},
        {"points shorter than a header", damaged(26, 4), "File is corrupted: chunk 0x4110 at byte 26: ERR_INVALID_CHUNK"},
        {"four bytes left in the triangles", damaged(size_t(-1), 0, U32(0)),
         "File is corrupted: chunk 0x4100 at byte 20: ERR_INVALID_CHUNK"},
        {"the file shorter than it says", damaged(0, uint32_t(whole.size() + 10)),
         "File is corrupted: chunk 0x4D4D at byte 0: ERR_INVALID_CHUNK"},
        {"a first chunk of no scene", otherKind, "File is corrupted: chunk 0x1234 at byte 0: ERR_WRONG_DATABASE"},
    };
    for (const auto& row : kRows)
    {
        ZVyxScene* scene = nullptr;
        int status = -1;
        EXPECT_FALSE(Import(PutFile("damaged.tsq", row.bytes), scene, &status)) << row.what;
        EXPECT_EQ(status, ZVyxReader::eFileCorrupted) << row.what;
        EXPECT_EQ(mStatusText, row.status) << row.what;
    }
}

// World positions are recorded before writing and compared after reading, since the file may order
// or split the points differently. A match by index would fail on a correct file.
TEST_F(TsqReader, RoundTripKeepsGlobalPointsAndMaterials)
{
    // A placed cube and a cube below it, placed again: each read back in its place in the
    // hierarchy and where it stood in the world.
    ZVyxMesh* cube = AddCube("Cylinder01", false);
    ZVyxNode* node = Top(0);
    node->SetDefaultLclTranslation(ZgeTVector(3, -2, 5, 1));
    node->SetDefaultLclRotation(ZgeTVector(30, 45, 0, 1));
    node->SetDefaultLclScaling(ZgeTVector(1, 2, 1, 1));
    cube->InitMaterialIndices(eALL_SAME);
    cube->AddMaterial(Material("Wood", 0.5, 0.25, 0.125), 0);
    cube->InitTextureIndices(eALL_SAME);
    cube->AddTexture(mManager->CreateTexture("grain"), 0);
    cube->InitTextureUVIndices(eBY_VERTICE);
    // One coordinate per control point, with u = i / 8 and v = 1 - i / 8. Point 3 gets (0.375,
    // 0.625), so a coordinate read back tells which point it belongs to.
    cube->InitTextureUV(8);
    for (int i = 0; i < 8; ++i)
        cube->GetTextureUV()[i] = ZgeVector2(i * 0.125, 1 - i * 0.125);
    ZVyxMesh* inner = AddCube("Cylinder02", false, node);
    node->GetChild(0)->SetDefaultLclTranslation(ZgeTVector(0, 4, 0, 1));
    node->GetChild(0)->SetDefaultLclRotation(ZgeTVector(0, 0, 90, 1));
    // Holds the eight world points of the outer cube at index 0 and of the inner one at index 1.
    // They must be taken from the source scene, before the file replaces it as the thing under
    // test.
    std::vector<std::vector<ZgeTVector>> expected(2);
    for (int n = 0; n < 2; ++n)
    {
        ZVyxNode* at = n == 0 ? node : node->GetChild(0);
        const ZgeAffineMatrix before = ComputeDefaultGlobalMatrix(at);
        for (int i = 0; i < 8; ++i)
            expected[n].push_back(before.TransformPoint((n == 0 ? cube : inner)->GetControlPoints()[i]));
    }

    const std::string path = PathOf("round.tsq");
    {
        // The inner block ends the writer's life before the same path is opened for reading.
        ZVyxWriterTSQ writer(mManager);
        ASSERT_TRUE(writer.FileCreate(path.c_str()));
        ZStreamOptionstsq options;
        ASSERT_TRUE(writer.Write(mScene, &options));
    }
    ZVyxScene* scene = nullptr;
    ASSERT_TRUE(Import(path, scene));
    // Both counts are asserted first, because the code below follows GetChild(0) twice without
    // looking at the result.
    ASSERT_EQ(scene->GetRootNode()->GetChildCount(), 1);
    ASSERT_EQ(scene->GetRootNode()->GetChild(0)->GetChildCount(), 1);
    // Names are cut to seven characters in the file, so "Cylinder01" and "Cylinder02" both become
    // "Cylinde". The second gets a 1 behind it to stay distinct.
    const char* kNames[2] = {"Model::Cylinde", "Model::Cylinde1"};
    for (int n = 0; n < 2; ++n)
    {
        ZVyxNode* back = n == 0 ? scene->GetRootNode()->GetChild(0) : scene->GetRootNode()->GetChild(0)->GetChild(0);
        EXPECT_STREQ(back->GetName(), kNames[n]);
        ZVyxMesh* mesh = MeshOf(back);
        ASSERT_NE(mesh, nullptr);
        // A cube has six square sides, and each comes back as two triangles.
        ASSERT_EQ(mesh->GetPolygonCount(), 12);
        const ZgeAffineMatrix after = ComputeDefaultGlobalMatrix(back);
        // Every corner of every triangle lands where one of the cube's points was.
        for (int p = 0; p < mesh->GetPolygonCount(); ++p)
            for (int k = 0; k < 3; ++k)
            {
                // Goes through the polygon's corner index, so points that were split for smoothing
                // or texture coordinates are still compared by where they stand.
                const ZgeTVector got = after.TransformPoint(mesh->GetControlPoints()[mesh->GetPolygonVertex(p, k)]);
                bool matched = false;
                for (const ZgeTVector& e : expected[n])
                    matched = matched || (std::fabs(got[0] - e[0]) < 1e-3 && std::fabs(got[1] - e[1]) < 1e-3 &&
                                          std::fabs(got[2] - e[2]) < 1e-3);
                EXPECT_TRUE(matched) << n << ":" << p << "," << k << ": " << got[0] << " " << got[1] << " " << got[2];
            }
    }
    ZVyxMesh* first = MeshOf(scene->GetRootNode()->GetChild(0));
    // The first cube's corners carry the coordinates of the points they stand on.
    const ZgeAffineMatrix firstPlace = ComputeDefaultGlobalMatrix(scene->GetRootNode()->GetChild(0));
    for (int p = 0; p < first->GetPolygonCount(); ++p)
        for (int k = 0; k < 3; ++k)
        {
            const ZgeTVector at = firstPlace.TransformPoint(first->GetControlPoints()[first->GetPolygonVertex(p, k)]);
            // Finds which of the eight source points this corner stands on by its world position;
            // -1 means none, and the assertion below stops before the number is used.
            int point = -1;
            for (int i = 0; i < 8; ++i)
                if (std::fabs(at[0] - expected[0][i][0]) < 1e-3 && std::fabs(at[1] - expected[0][i][1]) < 1e-3 &&
                    std::fabs(at[2] - expected[0][i][2]) < 1e-3)
                    point = i;
            // The index is checked against both ends of the coordinate list before it is used to
            // read from it.
            const int uv = first->GetTextureUVIndex(p, k);
            ASSERT_GE(point, 0);
            ASSERT_GE(uv, 0);
            ASSERT_LT(uv, first->GetTextureUVCount());
            // A corner on source point 5 must read u = 0.625 and v = 0.375, whatever index the
            // coordinate has now.
            EXPECT_NEAR(first->GetTextureUV()[uv][0], point * 0.125, 1e-6) << p << "," << k;
            EXPECT_NEAR(first->GetTextureUV()[uv][1], 1 - point * 0.125, 1e-6) << p << "," << k;
        }
    ASSERT_EQ(first->GetMaterialCount(0), 1);
    EXPECT_STREQ(first->GetMaterial(0, 0)->GetName(), "Material::Wood");
    // 0.25 * 255 is 63.75, which one byte cannot hold. Either neighbour, 63 or 64, lies within the
    // allowed 1 / 255.
    EXPECT_NEAR(first->GetMaterial(0, 0)->GetDiffuseColor().mGreen, 0.25, 1.0 / 255); // 24-bit colours
}
} // namespace

namespace
{
// Near and far ranges are lengths and follow the unit of the file, while the focal length comes
// from the field of view and must stay the same in all rows.
TEST_F(TsqReader, CameraRangesTakeTheFileScale)
{
    // The file's unit: the master scale, times 2.54 centimetres per inch with rescaling on.
    const struct
    {
        float master;
        int rescale;
        // The expected factor is master * 2.54 with rescaling and master alone without it: 2.0
        // gives 5.08 or 2.0.
        double scale;
    } kRows[] = {{1.0f, 1, 2.54}, {2.0f, 1, 5.08}, {2.0f, 0, 2.0}, {0.5f, 0, 0.5}};
    for (const auto& row : kRows)
    {
        SCOPED_TRACE(row.master);
        SCOPED_TRACE(row.rescale);
        const std::string path = PutDatabase("cam.tsq", [&](databasetsq* db) {
            meshsettingstsq* settings = nullptr;
            InitMeshSettingstsq(&settings);
            settings->masterscale = row.master;
            PutMeshSettingstsq(db, settings);
            ReleaseMeshSettingstsq(&settings);
            cameratsq* c = nullptr;
            InitCameratsq(&c);
            std::snprintf(c->name, sizeof c->name, "%s", "cam");
            c->pos = {0, 0, 0};
            c->target = {0, 10, 0};
            c->fov = 48;
            c->nearrange = 3;
            c->farrange = 20;
            PutCameratsq(db, c);
            ReleaseCameratsq(&c);
        });
        ZStreamOptionstsq options;
        options.SetOptionValue(ZStreamOptionstsq::eRescale, row.rescale);
        ZVyxScene* scene = nullptr;
        ASSERT_TRUE(Import(path, scene, nullptr, &options));
        ZVyxNode* node = Find(scene->GetRootNode(), "cam");
        // The node and its camera are tested together, because the lines below use GetCamera()
        // without a further check.
        ASSERT_TRUE(node && node->GetCamera());
        EXPECT_NEAR(node->GetCamera()->GetNearPlane(), 3 * row.scale, 1e-9);
        // The far plane takes another factor of 10 that the near plane does not: with a scale of
        // 2.54 the ranges 3 and 20 become 7.62 and 508.
        EXPECT_NEAR(node->GetCamera()->GetFarPlane(), 20 * row.scale * 10, 1e-9);
        EXPECT_NEAR(node->GetCamera()->GetDefaultFocalLength(), 50.0, 1e-9); // 2400 / 48
        Unload();
    }
}

// Options of the base type are turned down with a status of their own, while a null pointer is
// accepted and the reader goes by the flags it already has.
TEST_F(TsqReader, OptionsOfAnotherFormatAreRefusedAndNoneReadWithTheCurrentFlags)
{
    const std::string path = Mesh({Points({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}), Chunk(FACE_ARRAY, {U16(1), Face(0, 1, 2)})});
    // Both rows read into this one scene. The refused row comes first and must leave it empty, so
    // the count of 1 after the second row comes from that read alone.
    ZVyxScene* scene = mManager->CreateScene();
    ZStreamOptionsBase other;
    const struct
    {
        ZStreamOptions* options;
        bool read;
        int status; // -1: no error
    } kRows[] = {{&other, false, ZVyxReader::eStreamOptionsNotSet}, {nullptr, true, -1}};
    for (const auto& row : kRows)
    {
        // A new reader per row, so the status left by the refusal cannot be mistaken for the
        // result of the next read.
        ZVyxReaderTSQ reader(mManager);
        ASSERT_TRUE(reader.FileOpen(path.c_str()));
        EXPECT_EQ(reader.Read(scene, row.options), row.read);
        EXPECT_EQ(reader.GetStatusCode(), row.status);
        EXPECT_EQ(scene->GetRootNode()->GetChildCount(), row.read ? 1 : 0);
    }
}

// Runs with and without the reference node, because the nodes made so far hang from a different
// parent in the two cases. After the refusal the same scene must still take a sound file.
TEST_F(TsqReader, ARefusedFileLeavesTheScene)
{
    // A sound mesh, then one whose face names a point past its three: the read fails after the
    // first mesh was made.
    const Bytes points = Points({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    const Bytes good = Chunk(NAMED_OBJECT, {Str("a"), Chunk(N_TRI_OBJECT, {points, Chunk(FACE_ARRAY, {U16(1), Face(0, 1, 2)})})});
    const Bytes bad = Chunk(NAMED_OBJECT, {Str("b"), Chunk(N_TRI_OBJECT, {points, Chunk(FACE_ARRAY, {U16(1), Face(0, 1, 3)})})});
    // The sound mesh has to come first: with the order reversed, the read would fail before it had
    // made anything to take back.
    const std::string refused = PutFile("refused.tsq", Chunk(M3DMAGIC, {Chunk(MDATA, {good, bad})}));
    const std::string sound = PutFile("sound.tsq", Chunk(M3DMAGIC, {Chunk(MDATA, {good})}));
    ZVyxScene* scene = mManager->CreateScene();
    // Stands for what the caller already had. It is the root's first child, so whatever a read
    // adds is found at index 1.
    ZVyxNode* keep = mManager->CreateNode("Keep");
    scene->GetRootNode()->AddChild(keep);
    for (int reference = 0; reference < 2; ++reference)
    {
        ZStreamOptionstsq options;
        options.SetOptionValue(ZStreamOptionstsq::eCreateReferenceNode, reference);
        ZVyxReaderTSQ reader(mManager);
        ASSERT_TRUE(reader.FileOpen(refused.c_str()));
        EXPECT_FALSE(reader.Read(scene, &options)) << reference;
        EXPECT_EQ(reader.GetStatusCode(), ZVyxReader::eFileCorrupted);
        ASSERT_EQ(scene->GetRootNode()->GetChildCount(), 1) << reference;
        EXPECT_EQ(scene->GetRootNode()->GetChild(0), keep);
        EXPECT_EQ(keep->GetChildCount(), 0);
        Unload();
        ZVyxReaderTSQ again(mManager);
        ASSERT_TRUE(again.FileOpen(sound.c_str()));
        ASSERT_TRUE(again.Read(scene, &options)) << reference;
        ASSERT_EQ(scene->GetRootNode()->GetChildCount(), 2) << reference;
        // With the reference node on, the root's new child is "Vyx_Root" and mesh "a" is not
        // directly below the root; with it off, "a" is the child itself.
        ZVyxNode* read = scene->GetRootNode()->GetChild(1);
        EXPECT_STREQ(read->GetNameWithoutPrefix().Buffer(), reference ? "Vyx_Root" : "a");
        // The second pass expects "Keep" to be alone under the root after its refused read, so the
        // node read here has to go first.
        mManager->DestroyNode(read, true);
        Unload();
    }
}

// What a refused read may not change: the caller's takes, its current take, and the manager's
// nodes, node attributes, materials and textures with their names.
struct TsqCallerState
{
    // The lists are kept in the manager's order, so a renamed, added or reordered item makes two
    // states differ, not only a changed count.
    std::vector<std::string> takes, nodes, materials, textures;
    std::string current;
    std::vector<int> attributes; // their kinds
    // A field added to the struct has to be added here and in TsqCallerStateText too, or its
    // changes would go unnoticed or unprinted.
    bool operator==(const TsqCallerState& o) const
    {
        return takes == o.takes && nodes == o.nodes && materials == o.materials && textures == o.textures &&
               current == o.current && attributes == o.attributes;
    }
};

// Copies names and kinds out as values, so a state taken before a read can still be compared after
// the read has made and destroyed objects.
TsqCallerState TsqCallerStateOf(ZVyxSdkManager* manager, ZVyxScene* scene)
{
    TsqCallerState state;
    ZStringArray takes;
    scene->FillTakeNameArray(takes);
    for (const ZString* take : takes)
        state.takes.push_back(take->Buffer());
    // The array holds pointers to strings, which are freed here. That must wait until the loop
    // above has copied their text.
    ZStringArrayDeleteAll(takes);
    state.current = scene->GetCurrentTakeName();
    for (int i = 0; i < manager->GetNodeCount(); ++i)
        state.nodes.push_back(manager->GetNode(i)->GetName());
    for (int i = 0; i < manager->GetMaterialCount(); ++i)
        state.materials.push_back(manager->GetMaterial(i)->GetName());
    for (int i = 0; i < manager->GetTextureCount(); ++i)
        state.textures.push_back(manager->GetTexture(i)->GetName());
    // A null entry is recorded as -1 instead of being skipped, so the list keeps one number per
    // slot.
    for (int i = 0; i < manager->GetNodeAttributeCount(); ++i)
        state.attributes.push_back(manager->GetNodeAttribute(i) ? int(manager->GetNodeAttribute(i)->GetAttributeType()) : -1);
    return state;
}

// Gives one line per list, so the two states printed by a failing check can be compared line by
// line; the first might read "current Take 001".
std::string TsqCallerStateText(const TsqCallerState& s)
{
    std::string out = "current " + s.current + "\n";
    const std::pair<const char*, const std::vector<std::string>*> lists[] = {
        {"takes", &s.takes}, {"nodes", &s.nodes}, {"materials", &s.materials}, {"textures", &s.textures}};
    for (const auto& [label, list] : lists)
    {
        out += label;
        for (const std::string& name : *list)
            out += " " + name;
        out += "\n";
    }
    out += "attributes";
    for (int kind : s.attributes)
        out += " " + std::to_string(kind);
    return out;
}

// Files refused after their materials, maps, lights or cameras were read leave the caller's
// scene and manager whole; a sound file read after them brings its take and materials.
TEST_F(TsqReader, ARefusedFileLeavesTheCallersSceneAndManagerWhole)
{
    // Uses the names "Wood" and "wood.png", which the caller's scene below holds too. A read that
    // renamed or replaced the caller's objects on such a clash would show in the state.
    const Bytes material = Chunk(MAT_ENTRY, {Chunk(MAT_NAME, {Str("Wood")}),
                                             Chunk(MAT_TEXMAP, {Chunk(INT_PERCENTAGE, {U16(100)}), Chunk(MAT_MAPNAME, {Str("wood.png")})})});
    const Bytes points = Points({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    const Bytes faces = Chunk(FACE_ARRAY, {U16(1), Face(0, 1, 2), Chunk(MSH_MAT_GROUP, {Str("Wood"), U16(1), U16(0)})});
    const Bytes good = Chunk(NAMED_OBJECT, {Str("a"), Chunk(N_TRI_OBJECT, {points, faces})});
    const Bytes camera = Chunk(NAMED_OBJECT, {Str("eye"), Chunk(N_CAMERA, {F32(0), F32(0), F32(0), F32(1), F32(1), F32(1), F32(0), F32(50)})});
    // 65,535 points announced, three held.
    const Bytes shortPoints = Chunk(NAMED_OBJECT, {Str("b"), Chunk(N_TRI_OBJECT, {Cat({Chunk(POINT_ARRAY, {U16(65535), F32(0), F32(0), F32(0), F32(1), F32(0), F32(0), F32(0), F32(1), F32(0)}), faces})})});
    // A node whose position track announces 2^31 - 1 keys and holds one.
    const Bytes node = Chunk(OBJECT_NODE_TAG, {Chunk(NODE_ID, {U16(0)}), Chunk(NODE_HDR, {Str("a"), U16(0), U16(0), U16(0xFFFF)}),
                                               Chunk(POS_TRACK_TAG, {U16(0), U32(0), U32(0), U32(0x7FFFFFFF), U32(0), U16(0), F32(1), F32(2), F32(3)})});
    // A camera's node keyed past the last frame read, after a light no motion takes.
    const Bytes omni = Chunk(NAMED_OBJECT, {Str("lamp"), Chunk(N_DIRECT_LIGHT, {F32(0), F32(0), F32(0), Chunk(COLOR_F, {F32(1), F32(1), F32(1)})})});
    const Bytes late = Chunk(CAMERA_NODE_TAG, {Chunk(NODE_ID, {U16(1)}), Chunk(NODE_HDR, {Str("eye"), U16(0), U16(0), U16(0xFFFF)}),
                                               Chunk(POS_TRACK_TAG, {U16(0), U32(0), U32(0), U32(1), U32(0x7FFFFFFF), U16(0), F32(1), F32(2), F32(3)})});
    const Bytes lamp = Chunk(LIGHT_NODE_TAG, {Chunk(NODE_ID, {U16(2)}), Chunk(NODE_HDR, {Str("lamp"), U16(0), U16(0), U16(0xFFFF)}),
                                              Chunk(POS_TRACK_TAG, {U16(0), U32(0), U32(0), U32(1), U32(0), U16(0), F32(1), F32(2), F32(3)})});
    // In all three files the material, the camera and a sound mesh come before the chunk that
    // fails, so there are objects of several kinds to take back when the refusal comes.
    const struct
    {
        const char* name;
        Bytes file;
    } kRefused[] = {
        {"a camera keyed past the last frame", Chunk(M3DMAGIC, {Chunk(MDATA, {material, omni, camera, good}), Chunk(KFDATA, {late, lamp})})},
        {"points announced past those held", Chunk(M3DMAGIC, {Chunk(MDATA, {material, camera, good, shortPoints})})},
        {"key count 2^31 - 1", Chunk(M3DMAGIC, {Chunk(MDATA, {material, camera, good}), Chunk(KFDATA, {node})})},
    };
    ZVyxScene* scene = mManager->CreateScene();
    scene->GetRootNode()->AddChild(mManager->CreateNode("Keep"));
    mManager->CreateMaterial("Wood");
    mManager->CreateTexture("wood.png");
    scene->CreateTake("Take 001");
    scene->SetCurrentTake("Take 001");
    // Taken once, after the caller's scene is complete. The refused files are all compared with
    // this same state, so leftovers of one cannot pass unnoticed into the next.
    const TsqCallerState before = TsqCallerStateOf(mManager, scene);
    for (const auto& refused : kRefused)
    {
        SCOPED_TRACE(refused.name);
        const std::string path = PutFile("refused.tsq", refused.file);
        ZVyxReaderTSQ reader(mManager);
        ASSERT_TRUE(reader.FileOpen(path.c_str()));
        ZStreamOptionstsq options;
        EXPECT_FALSE(reader.Read(scene, &options));
        EXPECT_EQ(reader.GetStatusCode(), ZVyxReader::eFileCorrupted);
        const TsqCallerState after = TsqCallerStateOf(mManager, scene);
        EXPECT_TRUE(after == before) << "before:\n" << TsqCallerStateText(before) << "\nafter:\n" << TsqCallerStateText(after);
        Unload();
        // The error list is cleared without naming a database, so it is shared between reads.
        // Without this step the errors of one refused file would still stand when the next is
        // read.
        ClearErrorstsq();
    }
    // The same pieces without a damaged one, so it is the damage and not the content that made the
    // files above fail.
    const std::string sound = PutFile("sound.tsq", Chunk(M3DMAGIC, {Chunk(MDATA, {material, camera, good})}));
    ZVyxReaderTSQ reader(mManager);
    ASSERT_TRUE(reader.FileOpen(sound.c_str()));
    ZStreamOptionstsq options;
    ASSERT_TRUE(reader.Read(scene, &options)) << reader.GetStatusText();
    EXPECT_STREQ(scene->GetCurrentTakeName(), "default take");
    // The caller's "Wood" and the one from the file: the read makes its own material rather than
    // taking over the one with the same name. The texture count works the same way.
    EXPECT_EQ(mManager->GetMaterialCount(), 2);
    EXPECT_EQ(mManager->GetTextureCount(), 2);
    Unload();
}
} // namespace
