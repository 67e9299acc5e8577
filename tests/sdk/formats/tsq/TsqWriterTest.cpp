// The TSQ writer: scenes written and the file read back through the toolkit.
#include "ObjTestSupport.h"
#include "TsqExchangeFixture.h"
#include "sdk/formats/tsq/ZVyxWriterTSQ.h"
#include "tests/support/SaveFaults.h"
#include "tsqftk/tsqftk.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <sys/stat.h>

namespace
{
using namespace vyxtest;
using namespace vyxplugins_200602_ZBaselib;

// Tests share one round trip: the helpers build mScene, Export writes it, the fixture's Load opens
// the result in mDb, and the asserts read mDb through the toolkit. What Export learned from the
// writer stays in members, since the writer itself is gone when Export returns.
class TsqWriter : public tsqtest::TsqExchangeFixture
{
protected:

    // Writes the scene; true when the writer said so.
    std::string mSaveStatus; // the last export's status code and text
    // Null options mean a default set, with which textures are copied beside the file. When
    // FileCreate fails the function returns early, so mReport, mMeshCount and mSaveStatus still
    // hold the values of the export before.
    bool Export(const std::string& path, ZStreamOptionstsq* options = nullptr)
    {
        ZVyxWriterTSQ writer(mManager);
        if (!writer.FileCreate(path.c_str())) return false;
        ZStreamOptionstsq defaults;
        const bool written = writer.Write(mScene, options ? options : &defaults);
        writer.GetMessageText(mReport);
        mMeshCount = writer.GetMeshCount();
        mSaveStatus = std::to_string(writer.GetStatusCode()) + " " + writer.GetStatusText();
        return written;
    }
    // The name is the one stored in the file, which may be shorter than the node's. The result
    // stays null if the toolkit sets nothing, so callers assert on it first, and they hand it back
    // with ReleaseMeshtsq.
    meshtsq* Mesh(const char* name)
    {
        meshtsq* m = nullptr;
        GetMeshByNametsq(mDb, name, &m);
        return m;
    }
    // A polygon mesh under the root: points and polygons as given.
    ZVyxMesh* AddMesh(const char* name, const std::vector<ZgeTVector>& points, const std::vector<std::vector<int>>& polygons,
                      const std::vector<int>& materials = {})
    {
        ZVyxMesh* mesh = mManager->CreateMesh();
        mesh->InitControlPoints(int(points.size()));
        for (size_t i = 0; i < points.size(); ++i)
            mesh->GetControlPoints()[i] = points[i];
        // When materials are given there must be an entry for each polygon, because materials[p]
        // is read unchecked below. The entries are indices into the node's materials in the order
        // of the caller's later AddMaterial calls.
        if (!materials.empty()) mesh->InitMaterialIndices(eBY_POLYGON);
        for (size_t p = 0; p < polygons.size(); ++p)
        {
            const std::vector<int>& polygon = polygons[p];
            mesh->BeginPolygon(materials.empty() ? -1 : materials[p]);
            for (int c : polygon) mesh->AddPolygon(c);
            mesh->EndPolygon();
        }
        ZVyxNode* node = mManager->CreateNode(name);
        node->SetNodeAttribute(mesh);
        // Nodes join the root in call order, which is what lets tests reach them as Top(0) and
        // Top(1).
        mScene->GetRootNode()->AddChild(node);
        return mesh;
    }

    // The quad "Pic" with UVs by control point and the texture file, no material.
    ZVyxMesh* AddPicture(const std::string& file)
    {
        ZVyxMesh* mesh = AddMesh("Pic", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{0, 1, 2, 3}});
        mesh->InitTextureIndices(eALL_SAME);
        ZVyxTexture* texture = mManager->CreateTexture("wood");
        texture->SetFileName(file.c_str());
        mesh->AddTexture(texture, 0);
        mesh->InitTextureUVIndices(eBY_VERTICE);
        mesh->InitTextureUV(4);
        // The corners get (0,0), (1,0), (1,1) and (0,1), the same as their x and y, so vertex 2 is
        // the one that must read back with both u and v at 1.
        for (int i = 0; i < 4; ++i)
            mesh->GetTextureUV()[i] = ZgeVector2((i == 1 || i == 2) ? 1 : 0, i >= 2 ? 1 : 0);
        return mesh;
    }

    ZString mReport;
    int mMeshCount = 0;
};

// A polygon of n corners gives n - 2 triangles and keeps its winding; two corners give an empty
// list. From six corners on the cut is no plain fan from corner 0: six end with 0 3 5 and 3 4 5,
// seven with 3 4 6 and 6 4 5. The exact order matters because it fixes the face numbers in the
// file.
TEST(TsqTriangulation, PolygonsBecomeFansOfTheirOwnOrder)
{
    const struct
    {
        int n;
        std::vector<int> corners;
    } kCases[] = {{2, {}},
                  {3, {0, 1, 2}},
                  {4, {0, 1, 2, 2, 3, 0}},
                  {5, {0, 1, 2, 2, 3, 0, 0, 3, 4}},
                  {6, {0, 1, 2, 2, 3, 0, 0, 3, 5, 3, 4, 5}},
                  {7, {0, 1, 2, 2, 3, 0, 0, 3, 6, 3, 4, 6, 6, 4, 5}}};
    ZDynamicArrayTemplate<int> corners{16};
    for (const auto& c : kCases)
    {
        // The same array serves each case, so the call has to replace the earlier corners;
        // appended ones would fail the comparison from the second non-empty case on.
        ZVyxWriterTSQ::TriangulatePolygon(c.n, corners);
        EXPECT_EQ(std::vector<int>(corners.Data(), corners.Data() + corners.GetCount()), c.corners) << c.n;
    }
}

TEST_F(TsqWriter, SceneSettingsNamesAndAQuad)
{
    // Both names begin with the same seven letters, so once shortened they collide and the writer
    // has to tell them apart.
    AddMesh("Cylinder01", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{0, 1, 2, 3}, {0, 1}});
    AddMesh("Cylinder02", {{1, 2, 3}, {0, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
    // The shift is set on the node and not on the points, so the test can see it arrive both in
    // the vertices and in the matrix.
    Top(1)->SetDefaultLclTranslation(ZgeTVector(0, 0, 5, 1));
    const std::string path = PathOf("scene.tsq");
    ASSERT_TRUE(Export(path));
    ASSERT_NE(Load(path), nullptr);
    EXPECT_EQ(mMeshCount, 2);
    // The short names are the file's; the scene keeps its own.
    EXPECT_STREQ(Top(0)->GetName(), "Model::Cylinder01");
    EXPECT_STREQ(Top(1)->GetName(), "Model::Cylinder02");

    // Nothing in this test sets these values or the animation length below; they are what the
    // writer puts into a file by itself.
    meshsettingstsq* settings = nullptr;
    GetMeshSettingstsq(mDb, &settings);
    ASSERT_NE(settings, nullptr);
    EXPECT_FLOAT_EQ(settings->masterscale, 0.39370078f);
    EXPECT_EQ(settings->shadowmapsize, 500);
    EXPECT_FLOAT_EQ(settings->shadowfilter, 3.0f);
    EXPECT_FLOAT_EQ(settings->raytracebias, 3.0f);
    ReleaseMeshSettingstsq(&settings);
    kfsetstsq* keys = nullptr;
    GetKfSetstsq(mDb, &keys);
    ASSERT_NE(keys, nullptr);
    EXPECT_EQ(keys->animlength, 100);
    ReleaseKfSetstsq(&keys);

    // Cylinder01 is cut to its first seven letters; Cylinder02 would be cut to the same text and
    // gets a 1 appended, hence Cylinde1 further down.
    meshtsq* quad = Mesh("Cylinde");
    ASSERT_NE(quad, nullptr);
    // The two-corner polygon gives no face.
    ASSERT_EQ(quad->facecount, 2);
    // The quad is cut along the diagonal from corner 2 to corner 0. The fourth number is the flag,
    // the same for both halves.
    const uint16_t kFaces[2][4] = {{0, 1, 2, 7}, {2, 3, 0, 7}};
    for (int f = 0; f < 2; ++f)
    {
        EXPECT_EQ(quad->faces[f].v1, kFaces[f][0]);
        EXPECT_EQ(quad->faces[f].v2, kFaces[f][1]);
        EXPECT_EQ(quad->faces[f].v3, kFaces[f][2]);
        EXPECT_EQ(quad->faces[f].flag, kFaces[f][3]);
        EXPECT_EQ(quad->smoothing[f], 1u); // no normals
    }
    ReleaseMeshtsq(&quad);
    meshtsq* moved = Mesh("Cylinde1");
    ASSERT_NE(moved, nullptr);
    // Vertices are stored with the node's shift applied and the axes turned: (1, 2, 3) plus (0, 0,
    // 5) is (1, 2, 8), and (x, y, z) becomes (x, -z, y), giving (1, -8, 2). The shift alone turns
    // into (0, -5, 0) in the matrix.
    EXPECT_FLOAT_EQ(moved->vertices[0].x, 1.0f);
    EXPECT_FLOAT_EQ(moved->vertices[0].y, -8.0f);
    EXPECT_FLOAT_EQ(moved->vertices[0].z, 2.0f);
    // The origin row of the matrix, in file axes.
    EXPECT_FLOAT_EQ(moved->matrix[9], 0.0f);
    EXPECT_FLOAT_EQ(moved->matrix[10], -5.0f);
    EXPECT_FLOAT_EQ(moved->matrix[11], 0.0f);
    ReleaseMeshtsq(&moved);
}

TEST_F(TsqWriter, FlatFacesTakeBitsOfTheirOwnAndTheSequenceWrapsAtBit30)
{
    // 17 separate triangles facing +Z, each with its own points and normals.
    std::vector<ZgeTVector> points;
    std::vector<std::vector<int>> triangles;
    for (int t = 0; t < 17; ++t)
    {
        // Neighbours touch in space without sharing points: point 1 of the first triangle and
        // point 3, the first of the second triangle, both lie at (1, 0, 0). They must still take
        // different bits, so pieces are told apart by point index and not by position.
        points.insert(points.end(), {{double(t), 0, 0}, {t + 1.0, 0, 0}, {double(t), 1, 0}});
        triangles.push_back({3 * t, 3 * t + 1, 3 * t + 2});
    }
    ZVyxMesh* mesh = AddMesh("flat", points, triangles);
    mesh->InitNormals(0);
    for (int i = 0; i < mesh->GetControlPointCount(); ++i)
        mesh->GetNormals()[i] = ZgeTVector(0, 0, 1, 1);
    const std::string path = PathOf("flat.tsq");
    ASSERT_TRUE(Export(path));
    ASSERT_NE(Load(path), nullptr);
    meshtsq* m = Mesh("flat");
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(m->facecount, 17);
    // Bits go up in steps of two from bit 2: face 0 has 4, face 1 has 16, face 14 has bit 30. The
    // next step would be bit 32, past a 32-bit mask, so face 15 starts again at 4 and face 16
    // takes 16.
    for (int f = 0; f < 15; ++f)
        EXPECT_EQ(m->smoothing[f], 1u << (2 + 2 * f)) << f;
    EXPECT_EQ(m->smoothing[15], 4u);
    EXPECT_EQ(m->smoothing[16], 16u);
    ReleaseMeshtsq(&m);
}

TEST_F(TsqWriter, FacesMeetingAtAPointShareItsGroupSoTheMeshReadsBackWhole)
{
    // Two flat quads apart, each of two triangles on shared points, then a bent strip whose
    // normals are averaged: a flat piece takes one bit, a piece with a smooth face group 1.
    ZVyxMesh* mesh = AddMesh("pieces",
                             {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {5, 0, 0}, {6, 0, 0}, {6, 1, 0}, {5, 1, 0},
                              {9, 0, 0}, {10, 0, 0}, {10, 1, 1}, {9, 1, 1}, {10, 2, 0}},
                             {{0, 1, 2, 3}, {4, 5, 6, 7}, {8, 9, 10, 11}, {11, 10, 12}});
    mesh->InitNormals(0);
    for (int i = 0; i < mesh->GetControlPointCount(); ++i)
        mesh->GetNormals()[i] = ZgeTVector(0, 0, 1, 1);
    // Point 10 belongs to the third quad and to the last triangle, and each of their three
    // triangles has it as a corner. Its tilted normal therefore makes each of those faces smooth,
    // while the first two quads keep equal normals throughout.
    mesh->GetNormals()[10] = ZgeTVector(0, 0.7071068, 0.7071068, 1);
    const std::string path = PathOf("pieces.tsq");
    ASSERT_TRUE(Export(path));
    ASSERT_NE(Load(path), nullptr);
    meshtsq* m = Mesh("pieces");
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(m->facecount, 7);
    // The three quads give two faces each and the triangle one, seven in all. The two halves of a
    // flat quad share a bit, and the second quad moves on to the next one. Unlike groups at a
    // shared point would make the reader split it, which the count of 13 below would show.
    const uint32_t kGroups[7] = {4, 4, 16, 16, 1, 1, 1};
    for (int f = 0; f < 7; ++f)
        EXPECT_EQ(m->smoothing[f], kGroups[f]) << f;
    ReleaseMeshtsq(&m);
    Unload();
    // Read back, no point is split.
    ZVyxScene* scene = nullptr;
    ASSERT_TRUE(Import(path, scene)) << mReadReport;
    ZVyxNode* node = Find(scene->GetRootNode(), "pieces");
    ASSERT_NE(node, nullptr);
    ASSERT_NE(MeshOf(node), nullptr);
    EXPECT_EQ(MeshOf(node)->GetControlPointCount(), 13);
}

TEST_F(TsqWriter, MaterialsByPolygonBecomeGroups)
{
    // The polygons are triangles already, so polygon and face numbers agree: the indices 0, 1, 0
    // put faces 0 and 2 into red and face 1 into blue.
    ZVyxMesh* mesh = AddMesh("two", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}},
                             {{0, 1, 2}, {0, 2, 3}, {0, 1, 3}}, {0, 1, 0});
    mesh->AddMaterial(Material("red", 1, 0, 0), 0);
    mesh->AddMaterial(Material("blue", 0, 0, 1), 0);
    const std::string path = PathOf("groups.tsq");
    ASSERT_TRUE(Export(path));
    ASSERT_NE(Load(path), nullptr);
    meshtsq* m = Mesh("two");
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(m->matgroupcount, 2);
    EXPECT_STREQ(m->matgroups[0].name, "red");
    ASSERT_EQ(m->matgroups[0].facecount, 2);
    EXPECT_EQ(m->matgroups[0].faces[0], 0);
    EXPECT_EQ(m->matgroups[0].faces[1], 2);
    EXPECT_STREQ(m->matgroups[1].name, "blue");
    ASSERT_EQ(m->matgroups[1].facecount, 1);
    EXPECT_EQ(m->matgroups[1].faces[0], 1);
    ReleaseMeshtsq(&m);
    materialtsq* blue = nullptr;
    GetMaterialByNametsq(mDb, "blue", &blue);
    ASSERT_NE(blue, nullptr);
    EXPECT_FLOAT_EQ(blue->diffuse.blue, 1.0f);
    EXPECT_FLOAT_EQ(blue->diffuse.red, 0.0f);
    ReleaseMaterialtsq(&blue);
}

TEST_F(TsqWriter, MeshesPastTheFileLimitsAreReportedNotWrapped)
{
    // 65535 is the largest count 16 bits can hold; 65536 would wrap to 0. The two rows sit on
    // either side of that limit.
    const struct
    {
        int points;
        bool written;
    } kRows[] = {{65535, true}, {65536, false}};
    for (const auto& row : kRows)
    {
        // Each row needs an empty scene, so the fixture is cycled by hand. The test framework has
        // already run SetUp once before the body, so the first pass runs it a second time without
        // a TearDown between.
        SetUp();
        std::vector<ZgeTVector> points(size_t(row.points), ZgeTVector(0, 0, 0));
        points[1] = ZgeTVector(1, 0, 0);
        points[2] = ZgeTVector(0, 1, 0);
        // The triangle uses the last point, so the highest index is in play as well as the count.
        AddMesh("big", points, {{0, 1, row.points - 1}});
        const std::string path = PathOf("big" + std::to_string(row.points) + ".tsq");
        // An oversized mesh does not fail the export: the file is written without it, the mesh
        // count stays 0 and the message text carries the reason.
        ASSERT_TRUE(Export(path)) << row.points;
        EXPECT_EQ(mMeshCount, row.written ? 1 : 0) << row.points;
        EXPECT_EQ(std::string(mReport.Buffer()).find("Mesh too large") != std::string::npos, !row.written);
        ASSERT_NE(Load(path), nullptr);
        EXPECT_EQ(GetMeshCounttsq(mDb), row.written ? 1u : 0u);
        ReleaseDatabasetsq(&mDb);
        TearDown();
    }
    SetUp(); // the fixture's own tear-down follows
}

TEST_F(TsqWriter, AFailedTransferDoesNotSpoilTheNext)
{
    AddCube("box", false);
    // An error left on the toolkit's stack, and a file that cannot be created.
    PushErrortsq(ERR_READING_FILE);
    // The error pushed above belongs to the toolkit and not to a writer, so it outlives this
    // object. The later Export must not take it for a failure of its own.
    ZVyxWriterTSQ failing(mManager);
    EXPECT_FALSE(failing.FileCreate(PathOf("missing/folder/x.tsq").c_str()));
    EXPECT_EQ(failing.GetStatusCode(), ZVyxWriter::eFileNotCreated);
    const std::string path = PathOf("after.tsq");
    ASSERT_TRUE(Export(path));
    ASSERT_NE(Load(path), nullptr);
    EXPECT_EQ(GetMeshCounttsq(mDb), 1u);
}

TEST_F(TsqWriter, AnUnfinishedExportLeavesTheTargetAsItWas)
{
    AddCube("box", false);
    const std::string path = PathOf("kept.tsq");
    Spill(path, "old contents");
    {
        // The inner block ends the writer's life before the contents are compared, so the
        // destructor's work is part of what is checked.
        ZVyxWriterTSQ writer(mManager);
        ASSERT_TRUE(writer.FileCreate(path.c_str()));
        // destroyed without writing
    }
    EXPECT_EQ(Slurp(path), "old contents");
    ZVyxWriterTSQ writer(mManager);
    ASSERT_TRUE(writer.FileCreate(path.c_str()));
    // This writer is still alive during the checks below, so the refused Write has to remove its
    // temporary file itself and cannot leave that to the destructor.
    EXPECT_FALSE(writer.Write(nullptr, nullptr));
    EXPECT_EQ(Slurp(path), "old contents");
    // No temporary file is left beside it.
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(mHome.Path()))
        files += entry.is_regular_file() ? 1 : 0;
    EXPECT_EQ(files, 1);
}

TEST_F(TsqWriter, ATexturedMeshWithoutMaterialShowsItsTextureThroughADefaultOfTheFileOnly)
{
    ASSERT_EQ(mkdir(PathOf("out").c_str(), 0700), 0);
    // The picture lies outside the export folder, so a wood.jpg in out can only be the writer's
    // copy.
    Spill(PathOf("wood.jpg"), "JPG");
    ZVyxMesh* mesh = AddPicture(PathOf("wood.jpg"));
    const int materials = mManager->GetMaterialCount();
    ASSERT_TRUE(Export(PathOf("out/pic.tsq")));
    EXPECT_EQ(mManager->GetMaterialCount(), materials);
    EXPECT_EQ(mesh->GetMaterialCount(0), 0);
    EXPECT_STREQ(Top(0)->GetName(), "Model::Pic");
    EXPECT_EQ(Slurp(PathOf("out/wood.jpg")), "JPG");
    ASSERT_NE(Load(PathOf("out/pic.tsq")), nullptr);
    meshtsq* pic = Mesh("Pic");
    ASSERT_NE(pic, nullptr);
    ASSERT_EQ(pic->matgroupcount, 1);
    EXPECT_STREQ(pic->matgroups[0].name, "1.Mat0Tex0");
    EXPECT_EQ(pic->matgroups[0].facecount, 2);
    EXPECT_FLOAT_EQ(pic->texverts[2].u, 1.0f);
    EXPECT_FLOAT_EQ(pic->texverts[2].v, 1.0f);
    ReleaseMeshtsq(&pic);
    ASSERT_EQ(GetMaterialCounttsq(mDb), 1u);
    materialtsq* material = nullptr;
    GetMaterialByNametsq(mDb, "1.Mat0Tex0", &material);
    ASSERT_NE(material, nullptr);
    // The map name is the bare file name, without the folder, which matches the copy lying beside
    // the TSQ file.
    EXPECT_STREQ(material->texmap.name, "wood.jpg");
    EXPECT_FLOAT_EQ(material->texmap.percent, 1.0f);
    // Colours travel as bytes: 0.588 x 255 = 149.94 is cut to 149.
    EXPECT_FLOAT_EQ(material->diffuse.red, 149.0f / 255);
    EXPECT_FLOAT_EQ(material->ambient.green, 149.0f / 255);
    EXPECT_FLOAT_EQ(material->specular.blue, 0.0f);
    ReleaseMaterialtsq(&material);
}

TEST_F(TsqWriter, ASaveIsWholeOrAbsentUnderFaults)
{
    ASSERT_EQ(mkdir(PathOf("out").c_str(), 0700), 0);
    // At 256 KiB the texture is far above the 4096-byte limit and well below 1 << 20, so the
    // middle limit stops the copy and not the TSQ file.
    Spill(PathOf("wood.jpg"), std::string(256 * 1024, 'J'));
    AddPicture(PathOf("wood.jpg"));
    // The toolkit's error stack is emptied after each attempt, so a failed save leaves nothing
    // behind for the next one.
    const auto save = [&] {
        const bool saved = Export(PathOf("out/pic.tsq"));
        ClearErrorstsq();
        return saved;
    };
    // 200 bytes hold no file of the set; 4096 hold the TSQ file but not the texture.
    CheckSaveFaults(PathOf("out"), "pic.tsq", {{"pic.tsq", "old tsq"}}, save, {200, 4096}, 1 << 20);

    // A folder in the target's place refuses the save before anything is written.
    WriteFileSet(PathOf("out"), {});
    ASSERT_EQ(mkdir(PathOf("out/dir.tsq").c_str(), 0700), 0);
    ZVyxWriterTSQ writer(mManager);
    // Either step may refuse the folder: if FileCreate does, Write is not called. Both ways must
    // end in the same status, and the comparison below shows that neither a texture copy nor a
    // temporary file was left.
    EXPECT_FALSE(writer.FileCreate(PathOf("out/dir.tsq").c_str()) && writer.Write(mScene, nullptr));
    EXPECT_EQ(writer.GetStatusCode(), ZVyxWriter::eFileNotCreated);
    EXPECT_SAME_FILES(ReadFileSet(PathOf("out")), (FileSet{{"dir.tsq", ""}}));
}

// A save refused by the file system names the file it could not write: the TSQ file, or the copy
// of a texture beside it (not the texture copied).
TEST_F(TsqWriter, ASaveUnderAFileSizeLimitNamesTheFileNotWritten)
{
    ASSERT_EQ(mkdir(PathOf("out").c_str(), 0700), 0);
    Spill(PathOf("wood.jpg"), std::string(256 * 1024, 'J'));
    AddPicture(PathOf("wood.jpg"));
    // The last row's file passes the stream's buffer, so that a write fails while it is laid.
    const struct
    {
        rlim_t limit;
        bool copyTextures;
        int cubes;
        const char* status;
    } kRows[] = {
        {200, false, 0, "Out of disk space: unable to write \"OUT/pic.tsq\""},
        {4096, true, 0, "Out of disk space: unable to write \"OUT/wood.jpg\""},
        {200, false, 100, "Out of disk space: unable to write \"OUT/pic.tsq\""},
    };
    for (const auto& row : kRows)
    {
        SCOPED_TRACE(row.limit);
        // Cubes stay in the scene from row to row. The row that adds them comes last, so the
        // earlier ones still export the picture alone.
        for (int i = 0; i < row.cubes; ++i)
            AddCube(("box" + std::to_string(i)).c_str(), false);
        WriteFileSet(PathOf("out"), {});
        // The save runs in a child process, so what Export stores in the members there does not
        // reach this one. The status text comes back through the pipe instead.
        int channel[2];
        ASSERT_EQ(pipe(channel), 0);
        const int code = SaveInChild(
            [&] {
                ZStreamOptionstsq options;
                // With copying off, the TSQ file is the one that can hit the limit; the 4096 row
                // turns it on so that the texture copy fails after the TSQ data has fitted.
                options.SetOptionValue(ZStreamOptionstsq::eCopyTextures, row.copyTextures ? 1 : 0);
                const bool saved = Export(PathOf("out/pic.tsq"), &options);
                const bool told = write(channel[1], mSaveStatus.data(), mSaveStatus.size()) == ssize_t(mSaveStatus.size());
                // A status that could not be sent counts as a success here, which then fails the
                // check for exit code 1. The test thus cannot pass on a lost message.
                return saved || !told;
            },
            row.limit);
        // The parent's write end must be closed before reading. While it stays open, read never
        // reports the end of the data and the loop below would wait forever.
        close(channel[1]);
        std::string told;
        char buffer[512];
        for (ssize_t n; (n = read(channel[0], buffer, sizeof buffer)) > 0;)
            told.append(buffer, size_t(n));
        close(channel[0]);
        EXPECT_EQ(code, 1);
        // Built in the form Export gives mSaveStatus, the code, a space and the text. OUT stands
        // for the export folder, whose path is known only at run time.
        std::string want = std::to_string(int(ZVyxWriter::eOutOfDiskSpace)) + " " + row.status;
        want.replace(want.find("OUT"), 3, PathOf("out"));
        EXPECT_EQ(told, want);
        // The folder must be empty even in the row where the TSQ data fitted and just the texture
        // failed: the set is kept or dropped as one.
        EXPECT_SAME_FILES(ReadFileSet(PathOf("out")), FileSet{});
    }
}
} // namespace
