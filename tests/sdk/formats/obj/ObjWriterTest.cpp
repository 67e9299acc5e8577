// The OBJ writer: vertex, texture and normal numbering across meshes, material records and
// names, the MTL file's name, failures that leave the old file, the caller's scene untouched,
// which texture files are copied beside the OBJ, and saves that fail or are killed.
#include "ObjTestSupport.h"
#include "sdk/base/ZFileUtils.h"
#include "sdk/formats/obj/ZVyxReaderObj.h"
#include "sdk/formats/obj/ZVyxWriterObj.h"
#include "tests/support/SaveFaults.h"

#include "platform/Folders.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace vyxtest;

namespace
{
class ObjWriter : public ExchangeFixture
{
protected:
    // Writes the scene to name; the OBJ text, or "" when a step failed.
    std::string WriteScene(const std::string& name, bool triangulate = false, std::string* messages = nullptr)
    {
        ZVyxWriterObj writer(mManager);
        ZStreamOptionsObj options;
        options.SetOptionValue(ZStreamOptionsObj::eForceTriangulation, triangulate ? 1 : 0);
        bool ok = writer.FileCreate(PathOf(name).c_str());
        ok = ok && writer.Write(mScene, &options);
        ok = writer.FileClose() && ok;
        mStatus = writer.GetStatusCode();
        if (messages)
        {
            ZString text;
            writer.GetMessageText(text);
            *messages = text.Buffer();
        }
        return ok ? Slurp(PathOf(name)) : std::string();
    }
    ZVyxTexture* Texture(const char* name, const std::string& file)
    {
        ZVyxTexture* t = mManager->CreateTexture(name);
        t->SetFileName(file.c_str());
        return t;
    }
    int mStatus = 0;
};

TEST_F(ObjWriter, NormalNumbersFollowTheirOwnLinesAfterAMeshWithoutNormals)
{
    AddCube("plain", false);
    AddCube("smooth", true);
    const std::string obj = WriteScene("two.obj");
    EXPECT_EQ(LinesStarting(obj, "v ").size(), 16u);
    EXPECT_EQ(LinesStarting(obj, "vn ").size(), 8u);
    const std::vector<std::string> faces = LinesStarting(obj, "f ");
    ASSERT_EQ(faces.size(), 12u);
    EXPECT_EQ(faces[0], "f 1 2 3 4");
    EXPECT_EQ(faces[6], "f 9//1 10//2 11//3 12//4");
    EXPECT_EQ(faces[7], "f 13//5 16//8 15//7 14//6");
    EXPECT_EQ(LinesStarting(obj, "mtllib").size(), 0u);
    EXPECT_FALSE(vyxplugins_200602_ZBaselib::FileExist(PathOf("two.mtl").c_str()));
    // The first vertex of the cube at the origin, in fixed notation.
    EXPECT_EQ(LinesStarting(obj, "v ")[0], "v 0.000000 0.000000 0.000000");
}

TEST_F(ObjWriter, NormalsHeldByCornerOrByPolygonComeBackOnTheirCorners)
{
    // A cube turned 90 degrees about Z whose corners take their face's normal (the corners of a
    // point differ): held by corner, by corner through an index array, and by polygon.
    const struct
    {
        const char* what;
        EMappingMode mapping;
        EReferenceMode reference;
        size_t lines;
    } kRows[] = {{"by corner", eBY_POLYGON_VERTEX, eDIRECT, 24},
                 {"by corner through indices", eBY_POLYGON_VERTEX, eINDEX_TO_DIRECT, 6},
                 {"by polygon", eBY_POLYGON, eDIRECT, 6}};
    for (const auto& row : kRows)
    {
        SCOPED_TRACE(row.what);
        mScene = mManager->CreateScene();
        ZVyxMesh* mesh = AddCube("box", false);
        Top(0)->SetDefaultLclRotation(ZgeTVector(0, 0, 90, 1));
        std::vector<ZgeTVector> faceNormal; // in the cube's own axes
        for (int p = 0; p < 6; ++p)
        {
            const ZgeTVector* c = mesh->GetControlPoints();
            const ZgeTVector a = c[mesh->GetPolygonVertex(p, 0)], b = c[mesh->GetPolygonVertex(p, 1)],
                             d = c[mesh->GetPolygonVertex(p, 2)];
            const double u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]}, v[3] = {d[0] - a[0], d[1] - a[1], d[2] - a[2]};
            faceNormal.emplace_back(u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0], 1.0);
        }
        mesh->InitNormals(24);
        ZVyxLayerElementNormal* normals = mesh->GetLayer(0)->GetNormals();
        normals->SetMappingMode(row.mapping);
        normals->SetReferenceMode(row.reference);
        ZDynamicArrayTemplate<ZgeTVector>& direct = normals->GetDirectArray();
        direct.SetCount(row.lines == 24 ? 24 : 6);
        for (int k = 0; k < direct.GetCount(); ++k) direct[k] = faceNormal[row.lines == 24 ? k / 4 : k];
        if (row.reference == eINDEX_TO_DIRECT)
            for (int k = 0; k < 24; ++k) normals->GetIndexArray().Add(k / 4);
        const std::string obj = WriteScene("normals.obj");
        EXPECT_EQ(LinesStarting(obj, "vn ").size(), row.lines);
        // Read back: every corner carries its face's normal, turned with the node.
        const ZgeAffineMatrix g = Top(0)->GetGlobalFromDefaultTake(0);
        mScene = mManager->CreateScene();
        ZVyxReaderObj reader(mManager);
        ZStreamOptionsObj options;
        options.SetOptionValue(ZStreamOptionsObj::eCreateReferenceNode, 0);
        ASSERT_TRUE(reader.FileOpen(PathOf("normals.obj").c_str()) && reader.Read(mScene, &options));
        ASSERT_EQ(TopCount(), 1);
        ZVyxMesh* read = MeshOf(Top(0));
        ASSERT_NE(read, nullptr);
        ASSERT_EQ(read->GetPolygonCount(), 6);
        const ZgeTVector* readNormals = read->GetNormals();
        ASSERT_NE(readNormals, nullptr);
        for (int p = 0; p < 6; ++p)
        {
            const ZgeTVector origin = g.TransformPoint(ZgeTVector(0, 0, 0, 1));
            const ZgeTVector tip = g.TransformPoint(faceNormal[static_cast<size_t>(p)]);
            for (int k = 0; k < 4; ++k)
            {
                const ZgeTVector& n = readNormals[read->GetPolygonVertex(p, k)];
                for (int c = 0; c < 3; ++c) EXPECT_NEAR(n[c], tip[c] - origin[c], 1e-6) << p << "," << k << "," << c;
            }
        }
    }
}

// OBJ has no hierarchy: each point and normal is written where the scene places it, through
// the parents, the pivot and the geometry's own offset.
TEST_F(ObjWriter, MeshesAreWrittenInWorldSpace)
{
    AddPlacedTriangle();
    const std::string obj = WriteScene("placed.obj");
    const std::vector<std::string> v = LinesStarting(obj, "v ");
    const std::vector<std::string> vn = LinesStarting(obj, "vn ");
    ASSERT_EQ(v.size(), 3u);
    ASSERT_EQ(vn.size(), 3u);
    const double kWorld[3][3] = {{8, 4, 4}, {8, 4, 2}, {6, 4, 2}};
    for (int i = 0; i < 3; ++i)
    {
        double p[3] = {}, n[3] = {};
        ASSERT_EQ(std::sscanf(v[i].c_str(), "v %lf %lf %lf", &p[0], &p[1], &p[2]), 3) << v[i];
        ASSERT_EQ(std::sscanf(vn[i].c_str(), "vn %lf %lf %lf", &n[0], &n[1], &n[2]), 3) << vn[i];
        for (int c = 0; c < 3; ++c)
        {
            EXPECT_NEAR(p[c], kWorld[i][c], 1e-6) << v[i];
            EXPECT_NEAR(n[c], c == 1 ? 1.0 : 0.0, 1e-6) << vn[i];
        }
    }
}

TEST_F(ObjWriter, UVsWithoutMappingGiveNoTextureNumbers)
{
    ZVyxMesh* mesh = AddCube("uv", false);
    mesh->InitTextureUV(8); // a UV array but no mapping mode: nothing for faces to name
    ZVyxMesh* mapped = AddCube("mapped", false);
    mapped->InitTextureUVIndices(eBY_VERTICE);
    mapped->InitTextureUV(8);
    const std::string obj = WriteScene("uv.obj");
    const std::vector<std::string> faces = LinesStarting(obj, "f ");
    ASSERT_EQ(faces.size(), 12u);
    EXPECT_EQ(faces[0], "f 1 2 3 4");
    // The second mesh's texture numbers start after the first mesh's eight "vt" lines.
    EXPECT_EQ(LinesStarting(obj, "vt ").size(), 16u);
    EXPECT_EQ(faces[6], "f 9/9 10/10 11/11 12/12");
}

TEST_F(ObjWriter, MaterialRecordsAndNames)
{
    ZVyxMaterial* wood = Material("Wood", 0.5, 0.25, 0.125);
    Spill(PathOf("a.png"), "A");
    Spill(PathOf("b.png"), "B");
    ZVyxTexture* ta = Texture("ta", PathOf("a.png"));
    ZVyxTexture* tb = Texture("tb", PathOf("b.png"));
    const char* names[3] = {"one", "two", "three"};
    ZVyxTexture* textures[3] = {ta, tb, ta};
    for (int i = 0; i < 3; ++i)
    {
        ZVyxMesh* m = AddCube(names[i], false);
        m->InitMaterialIndices(eALL_SAME);
        m->AddMaterial(wood, 0);
        m->InitTextureIndices(eALL_SAME);
        m->AddTexture(textures[i], 0);
    }
    ZVyxMesh* paint = AddCube("paint", false);
    paint->InitMaterialIndices(eALL_SAME);
    paint->AddMaterial(Material("dark red paint", 0.5, 0, 0), 0);
    AddCube("bare", false);
    const std::string obj = WriteScene("mat.OBJ");
    EXPECT_EQ(LinesStarting(obj, "mtllib"), std::vector<std::string>{"mtllib mat.mtl"});
    EXPECT_EQ(LinesStarting(obj, "usemtl"),
              (std::vector<std::string>{"usemtl Wood", "usemtl Wood1", "usemtl Wood", "usemtl dark_red_paint",
                                        "usemtl default"}));
    const std::string mtl = Slurp(PathOf("mat.mtl"));
    EXPECT_EQ(LinesStarting(mtl, "newmtl"),
              (std::vector<std::string>{"newmtl Wood", "newmtl Wood1", "newmtl dark_red_paint", "newmtl default"}));
    EXPECT_EQ(LinesStarting(mtl, "map_Kd"), (std::vector<std::string>{"map_Kd a.png", "map_Kd b.png"}));
    EXPECT_EQ(LinesStarting(mtl, "Kd")[0], "Kd 0.500000 0.250000 0.125000");
    EXPECT_EQ(LinesStarting(mtl, "d ")[0], "d 1.000000");
    EXPECT_EQ(LinesStarting(mtl, "Tr ")[0], "Tr 0.000000");
    // The default material is the writer's own: gone from the manager afterwards.
    for (int i = 0; i < mManager->GetMaterialCount(); ++i)
        EXPECT_STRNE(mManager->GetMaterial(i)->GetNameWithoutPrefix().Buffer(), "default");
}

TEST_F(ObjWriter, MaterialFileNames)
{
    const struct
    {
        const char* obj;
        const char* mtl;
    } rows[] = {{"/a/b/Scene.OBJ", "Scene.mtl"}, {"/a/b/model", "model.mtl"}, {"x.y.obj", "x.y.mtl"}, {"dir.obj/m.dat", "m.mtl"}};
    for (const auto& r : rows) EXPECT_STREQ(ZVyxWriterObj::GetMaterialFileName(r.obj).Buffer(), r.mtl) << r.obj;
}

TEST_F(ObjWriter, AFailedMaterialFileFailsTheWriteAndKeepsTheOldFile)
{
    ZVyxMesh* m = AddCube("red", false);
    m->InitMaterialIndices(eALL_SAME);
    m->AddMaterial(Material("Red", 1, 0, 0), 0);
    Spill(PathOf("keep.obj"), "old");
    ASSERT_EQ(mkdir(PathOf("keep.mtl").c_str(), 0700), 0); // the MTL cannot take this place
    EXPECT_EQ(WriteScene("keep.obj"), "");
    EXPECT_EQ(mStatus, ZVyxWriter::eFileNotCreated);
    EXPECT_EQ(Slurp(PathOf("keep.obj")), "old");
}

TEST_F(ObjWriter, TheCallersSceneIsNotChanged)
{
    ZVyxMesh* mesh = AddCube("quads", true);
    const std::string obj = WriteScene("tri.obj", true);
    EXPECT_EQ(LinesStarting(obj, "f ").size(), 12u);
    EXPECT_EQ(LinesStarting(obj, "f ")[0].find("/"), std::string("f 1//1").find("/"));
    ASSERT_EQ(mScene->GetRootNode()->GetChild(0)->GetNodeAttribute(), mesh);
    EXPECT_EQ(mesh->GetPolygonCount(), 6);
    EXPECT_EQ(mesh->GetPolygonSize(0), 4);
}

TEST_F(ObjWriter, OnlyRegularImageFilesAreCopiedAndNeverOverAFile)
{
    ASSERT_EQ(mkdir(PathOf("src").c_str(), 0700), 0);
    ASSERT_EQ(mkdir(PathOf("out").c_str(), 0700), 0);
    Spill(PathOf("src/skin.png"), "PNG");
    Spill(PathOf("src/id_rsa"), "SECRET");
    Spill(PathOf("src/secret.txt"), "SECRET");
    ASSERT_EQ(symlink(PathOf("src/secret.txt").c_str(), PathOf("src/link.png").c_str()), 0);
    Spill(PathOf("src/there.png"), "NEW");
    Spill(PathOf("out/there.png"), "OLD");
    const struct
    {
        const char* file;
        bool copied;
        const char* content; // of the file beside the OBJ afterwards; null: none
    } rows[] = {{"skin.png", true, "PNG"},
                {"id_rsa", false, nullptr},
                {"link.png", false, nullptr},
                {"there.png", false, "OLD"},
                {"missing.png", false, nullptr}};
    for (const auto& r : rows)
    {
        ZVyxMesh* m = AddCube(r.file, false);
        m->InitMaterialIndices(eALL_SAME);
        m->AddMaterial(Material(r.file, 1, 1, 1), 0);
        m->InitTextureIndices(eALL_SAME);
        m->AddTexture(Texture(r.file, PathOf(std::string("src/") + r.file)), 0);
    }
    std::string messages;
    ASSERT_NE(WriteScene("out/tex.obj", false, &messages), "");
    for (const auto& r : rows)
    {
        const std::string target = PathOf(std::string("out/") + r.file);
        struct stat info;
        if (r.content)
            EXPECT_EQ(Slurp(target), r.content) << r.file;
        else
            EXPECT_NE(lstat(target.c_str(), &info), 0) << r.file;
        EXPECT_EQ(messages.find(std::string("Copied texture file \"") + PathOf(std::string("src/") + r.file)) !=
                      std::string::npos,
                  r.copied)
            << r.file;
    }
    EXPECT_NE(messages.find("Unable to locate texture file \"" + PathOf("src/id_rsa") + "\"."), std::string::npos);
}

TEST_F(ObjWriter, ForeignOptionsAndAClosedFileFail)
{
    ZVyxWriterObj writer(mManager);
    ZStreamOptionsBase other;
    EXPECT_FALSE(writer.Write(mScene, &other));
    EXPECT_EQ(writer.GetStatusCode(), ZVyxWriter::eStreamOptionsNotSet);
    ZStreamOptionsObj options;
    EXPECT_FALSE(writer.Write(mScene, &options));
    EXPECT_EQ(writer.GetStatusCode(), ZVyxWriter::eFileNotOpened);
    Spill(PathOf("plain"), "a file, not a folder");
    EXPECT_FALSE(writer.FileCreate(PathOf("plain/x.obj").c_str()));
    EXPECT_EQ(writer.GetStatusCode(), ZVyxWriter::eFileNotOpened);
}

TEST_F(ObjWriter, ARelativeNameKeepsTheMaterialFileAndTexturesBesideTheFile)
{
    ASSERT_EQ(mkdir(PathOf("w").c_str(), 0700), 0);
    Spill(PathOf("skin.png"), "PNG");
    ZVyxMesh* m = AddCube("box", false);
    m->InitMaterialIndices(eALL_SAME);
    m->AddMaterial(Material("Skin", 1, 1, 1), 0);
    m->InitTextureIndices(eALL_SAME);
    m->AddTexture(Texture("skin", "skin.png"), 0);
    char old[4096];
    ASSERT_NE(getcwd(old, sizeof old), nullptr);
    ASSERT_EQ(chdir(PathOf("").c_str()), 0);
    ZVyxWriterObj writer(mManager);
    ZStreamOptionsObj options;
    const bool saved = writer.FileCreate("w/geometry.obj") && writer.Write(mScene, &options) && writer.FileClose();
    ASSERT_EQ(chdir(old), 0);
    ASSERT_TRUE(saved);
    EXPECT_SAME_FILES(ReadFileSet(PathOf("w")), (FileSet{{"geometry.mtl", Slurp(PathOf("w/geometry.mtl"))},
                                                 {"geometry.obj", Slurp(PathOf("w/geometry.obj"))},
                                                 {"skin.png", "PNG"}}));
    EXPECT_EQ(LinesStarting(Slurp(PathOf("w/geometry.mtl")), "map_Kd"), std::vector<std::string>{"map_Kd skin.png"});
    const FileSet home = ReadFileSet(PathOf(""));
    EXPECT_FALSE(home.count("w\\geometry.mtl") || home.count("geometry.mtl") || home.count("w\\geometry.obj"))
        << Describe(home);
}

// A textured cube saved as out/scene.obj, its MTL and a 16-byte texture beside it.
class ObjWriterSet : public ObjWriter
{
protected:
    void SetUp() override
    {
        ObjWriter::SetUp();
        ASSERT_EQ(mkdir(PathOf("out").c_str(), 0700), 0);
        Spill(PathOf("skin.png"), "PNG 16 bytes....");
        ZVyxMesh* m = AddCube("box", true);
        m->InitMaterialIndices(eALL_SAME);
        m->AddMaterial(Material("Skin", 1, 1, 1), 0);
        m->InitTextureIndices(eALL_SAME);
        m->AddTexture(Texture("skin", PathOf("skin.png")), 0);
    }
    bool Save() { return WriteScene("out/scene.obj") != ""; }
    const FileSet kOldSet{{"scene.obj", "old obj"}, {"scene.mtl", "old mtl"}};
};

// Under a file-size limit one byte short of the OBJ every other file fits: the save fails at
// the OBJ's last bytes, before any file of the set takes its name (a rename ends the child
// with 3, as if the save were killed there).
TEST_F(ObjWriterSet, ASaveRefusedAtTheObjsLastBytesNamesNoFile)
{
    ASSERT_TRUE(Save());
    const FileSet made = ReadFileSet(PathOf("out"));
    ASSERT_EQ(made.size(), 3u) << Describe(made);
    const rlim_t obj = made.at("scene.obj").size();
    ASSERT_GT(obj, made.at("scene.mtl").size() + 1);
    ASSERT_GT(obj, made.at("skin.png").size() + 1);
    WriteFileSet(PathOf("out"), kOldSet);
    const auto saveStoppedAtARename = [&] {
        vyxplatform::SetAtomicRenameFunction([](const char*, const char*) -> int { _exit(3); });
        return Save();
    };
    EXPECT_EQ(SaveInChild(saveStoppedAtARename, obj - 1), 1);
    EXPECT_SAME_FILES(ReadFileSet(PathOf("out")), kOldSet);
}

// The OBJ's own rename fails after the texture and the MTL took their names: both are put
// back, the old MTL with its contents, and a new MTL where none was is taken away.
TEST_F(ObjWriterSet, ALateFailurePutsBackWhatWasNamed)
{
    vyxplatform::SetAtomicRenameFunction([](const char* from, const char* to) {
        const size_t n = std::strlen(to);
        return n > 4 && std::strcmp(to + n - 4, ".obj") == 0 ? -1 : std::rename(from, to);
    });
    for (const FileSet& old : {kOldSet, FileSet{{"scene.obj", "old obj"}}})
    {
        SCOPED_TRACE(Describe(old));
        WriteFileSet(PathOf("out"), old);
        EXPECT_FALSE(Save());
        EXPECT_EQ(mStatus, ZVyxWriter::eFileNotCreated);
        EXPECT_SAME_FILES(ReadFileSet(PathOf("out")), old);
    }
    vyxplatform::SetAtomicRenameFunction(nullptr);
    // No hidden name left either (the old MTL's second name among them).
    std::string hidden;
    if (DIR* dir = opendir(PathOf("out").c_str()))
    {
        while (dirent* entry = readdir(dir))
            if (entry->d_name[0] == '.' && std::strcmp(entry->d_name, ".") && std::strcmp(entry->d_name, ".."))
                hidden += std::string(entry->d_name) + " ";
        closedir(dir);
    }
    EXPECT_EQ(hidden, "");
}

// Another process takes the texture's name between the write and the close, and the OBJ's own
// rename then fails: the save takes back what it named, and leaves the other's file.
TEST_F(ObjWriterSet, ATextureNameTakenMeanwhileSurvivesAFailedSave)
{
    WriteFileSet(PathOf("out"), kOldSet);
    ZVyxWriterObj writer(mManager);
    ZStreamOptionsObj options;
    ASSERT_TRUE(writer.FileCreate(PathOf("out/scene.obj").c_str()));
    ASSERT_TRUE(writer.Write(mScene, &options));
    Spill(PathOf("out/skin.png"), "another's");
    vyxplatform::SetAtomicRenameFunction([](const char* from, const char* to) {
        const size_t n = std::strlen(to);
        return n > 4 && std::strcmp(to + n - 4, ".obj") == 0 ? -1 : std::rename(from, to);
    });
    EXPECT_FALSE(writer.FileClose());
    vyxplatform::SetAtomicRenameFunction(nullptr);
    EXPECT_EQ(writer.GetStatusCode(), ZVyxWriter::eFileNotCreated);
    FileSet wanted = kOldSet;
    wanted["skin.png"] = "another's";
    EXPECT_SAME_FILES(ReadFileSet(PathOf("out")), wanted);
}

// The texture's copy was staged whole, but its final link fails (its hidden temporary is gone):
// the save fails and names nothing.
TEST_F(ObjWriterSet, ATextureThatCannotTakeItsNameFailsTheSave)
{
    vyxplatform::SetUnnamedTemporariesAllowed(false);
    WriteFileSet(PathOf("out"), kOldSet);
    ZVyxWriterObj writer(mManager);
    ZStreamOptionsObj options;
    ASSERT_TRUE(writer.FileCreate(PathOf("out/scene.obj").c_str()));
    ASSERT_TRUE(writer.Write(mScene, &options));
    int removed = 0;
    if (DIR* dir = opendir(PathOf("out").c_str()))
    {
        while (dirent* entry = readdir(dir))
            if (std::strncmp(entry->d_name, ".skin.png.", 10) == 0)
                removed += unlink(PathOf(std::string("out/") + entry->d_name).c_str()) == 0;
        closedir(dir);
    }
    vyxplatform::SetUnnamedTemporariesAllowed(true);
    ASSERT_EQ(removed, 1);
    EXPECT_FALSE(writer.FileClose());
    EXPECT_EQ(writer.GetStatusCode(), ZVyxWriter::eFileNotCreated);
    ZString messages;
    writer.GetMessageText(messages);
    EXPECT_NE(std::string(messages.Buffer()).find("Error writing texture file \"" + PathOf("out/skin.png") + "\"."),
              std::string::npos)
        << messages.Buffer();
    EXPECT_SAME_FILES(ReadFileSet(PathOf("out")), kOldSet);
}

TEST_F(ObjWriter, ASaveIsWholeOrAbsentUnderFaults)
{
    ASSERT_EQ(mkdir(PathOf("out").c_str(), 0700), 0);
    Spill(PathOf("skin.png"), std::string(256 * 1024, 'T'));
    ZVyxMesh* m = AddCube("box", true);
    m->InitMaterialIndices(eALL_SAME);
    m->AddMaterial(Material("Skin", 1, 1, 1), 0);
    m->InitTextureIndices(eALL_SAME);
    m->AddTexture(Texture("skin", PathOf("skin.png")), 0);
    const auto save = [&] { return WriteScene("out/scene.obj") != ""; };
    // 200 bytes hold no file of the set; 4096 hold the OBJ and MTL but not the texture.
    CheckSaveFaults(PathOf("out"), "scene.obj", {{"scene.obj", "old obj"}, {"scene.mtl", "old mtl"}}, save, {200, 4096},
                    1 << 20);

    // A folder in the target's place refuses the save before anything is written.
    WriteFileSet(PathOf("out"), {});
    ASSERT_EQ(mkdir(PathOf("out/dir.obj").c_str(), 0700), 0);
    EXPECT_EQ(WriteScene("out/dir.obj"), "");
    EXPECT_EQ(mStatus, ZVyxWriter::eFileNotCreated);
    EXPECT_SAME_FILES(ReadFileSet(PathOf("out")), (FileSet{{"dir.obj", ""}}));
}
} // namespace
