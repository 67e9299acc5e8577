// One put of every scene record kind gives the hand-laid scene.tsq, and every kind got back from
// it equals what was put.
#include "TsqTestSupport.h"

#include <cmath>

using namespace tsqtest;

namespace
{
// The base class installs an empty set of keyframer steps, which keeps the keyframer out of the
// databases written and read here.
class TsqSceneGolden : public TsqWithoutKeyframerTest
{
protected:
    static std::string Golden() { return TsqDataPath("scene.tsq"); }
};

// Percentages come back through whole hundredths.
bool Near(float a, float b) { return std::fabs(a - b) < 1e-6f; }

// One sample of each kind, used by the first test as what is put and by the second as what must
// come back. The pointers start null for the Init calls, and the destructor releases whatever a
// test did with them in between.
struct Records
{
    meshsettingstsq* settings = nullptr;
    backgroundtsq* background = nullptr;
    materialtsq* material = nullptr;
    meshtsq* mesh = nullptr;
    cameratsq* camera = nullptr;
    lighttsq* light = nullptr;

    Records()
    {
        InitMeshSettingstsq(&settings);
        settings->masterscale = 2.0f;
        settings->ambientlight = {0.25f, 0.25f, 0.25f};
        InitBackgroundtsq(&background);
        background->solid = {0, 0, 0.5f};
        background->bgndtype = BGND_SOLID;
        InitMaterialtsq(&material);
        std::strcpy(material->name, "paint");
        material->ambient = {1.0f, 0.5f, 0.0f};
        material->shininess = 0.25f;
        material->xpfall = -0.4f;
        std::strcpy(material->texmap.name, "wood.tga");
        material->texmap.percent = 0.5f;
        material->texmap.tiling = 2;
        material->texmap.colormode = 3;
        material->texmap.col1 = {1, 0, 0};
        // Three vertices and one face, with the smoothing array asked for at once; the material
        // groups are allocated separately below.
        InitMeshtsq(&mesh, 3, 1, MESH_SMOOTHING);
        std::strcpy(mesh->name, "tri");
        mesh->vertices[1].x = 1;
        mesh->vertices[2].y = 1;
        mesh->faces[0].flag = 7;
        mesh->smoothing[0] = 1;
        // Indexes 0, 4 and 8 are the diagonal of the leading 3 by 3 block, so the mesh is neither
        // turned nor scaled.
        mesh->matrix[0] = mesh->matrix[4] = mesh->matrix[8] = 1;
        // Set before the allocation, because AllocMeshArraystsq is given no count and can take it
        // only from the mesh.
        mesh->matgroupcount = 1;
        AllocMeshArraystsq(mesh, MESH_MATGROUPS);
        std::strcpy(mesh->matgroups[0].name, "paint");
        mesh->matgroups[0].facecount = 1;
        AllocMatGroupFacestsq(mesh, 0, 1);
        InitCameratsq(&camera);
        std::strcpy(camera->name, "cam");
        camera->pos = {0, -100, 0};
        camera->target = {0, 0, 0};
        camera->fov = 48;
        InitOmnilighttsq(&light);
        std::strcpy(light->name, "lamp");
        light->pos = {0, 0, 50};
        light->color = {1, 1, 1};
    }
    ~Records()
    {
        ReleaseMeshSettingstsq(&settings);
        ReleaseBackgroundtsq(&background);
        ReleaseMaterialtsq(&material);
        ReleaseMeshtsq(&mesh);
        ReleaseCameratsq(&camera);
        ReleaseLighttsq(&light);
    }
};
} // namespace

TEST_F(TsqSceneGolden, OnePutOfEachKindWritesTheGoldenFile)
{
    Records r;
    databasetsq* db = nullptr;
    InitDatabasetsq(&db);
    CreateNewDatabasetsq(db, DB_MESH_FILE);
    PutMeshSettingstsq(db, r.settings);
    PutBackgroundtsq(db, r.background);
    PutMaterialtsq(db, r.material);
    PutMeshtsq(db, r.mesh);
    PutCameratsq(db, r.camera);
    PutOmnilighttsq(db, r.light);
    // Looked at before the write, so that a failure here belongs to the puts.
    ASSERT_FALSE(IsErrorPendingtsq());
    std::string path = PathOf("scene.tsq");
    filetsq* f = OpenFiletsq(path.c_str(), "wb");
    WriteDatabasetsq(f, db);
    CloseFiletsq(f);
    // Comparing the raw bytes checks the order and the lengths of the chunks as well as their
    // values.
    EXPECT_EQ(ReadBytes(path), ReadBytes(Golden()));
    ReleaseDatabasetsq(&db);
}

TEST_F(TsqSceneGolden, EveryKindGotFromTheGoldenFileEqualsWhatWasPut)
{
    Records r;
    // Left open through the whole test, since the getters may still need to fetch data from it.
    // TearDown closes it.
    filetsq* f = nullptr;
    databasetsq* db = Load(Golden(), &f);
    ASSERT_NE(db, nullptr);
    struct
    {
        const char* kind;
        // Gets one kind, compares it, releases it and returns the verdict, so one kind that
        // differs does not stop the others from being tried.
        std::function<bool()> same;
    } rows[] = {
        {"mesh settings",
         [&] {
             meshsettingstsq* g = nullptr;
             GetMeshSettingstsq(db, &g);
             // The whole struct is compared, so the settings that Records leaves alone must also
             // come back with their defaults.
             bool same = g && std::memcmp(g, r.settings, sizeof *g) == 0;
             ReleaseMeshSettingstsq(&g);
             return same;
         }},
        {"background",
         [&] {
             backgroundtsq* g = nullptr;
             GetBackgroundtsq(db, &g);
             // Records sets neither the bitmap nor the gradient value. The missing name comes back
             // as an empty string, and 0.5 is the default.
             bool same = g && g->bitmap && !g->bitmap[0] && g->bgndtype == BGND_SOLID && g->solid.blue == 0.5f &&
                         g->gradientvalue == 0.5f;
             ReleaseBackgroundtsq(&g);
             return same;
         }},
        {"material",
         [&] {
             materialtsq* g = nullptr;
             GetMaterialByNametsq(db, "paint", &g);
             // Colours are stored as bytes here: 0.5 * 255 = 127.5 is cut to 127, so green comes
             // back as 127 / 255 and not as 0.5. Shading and wire size are defaults.
             bool same = g && g->ambient.red == 1.0f && g->ambient.green == 127 / 255.0f &&
                         Near(g->shininess, 0.25f) && Near(g->xpfall, -0.4f) &&
                         std::strcmp(g->texmap.name, "wood.tga") == 0 && g->texmap.tiling == 2 &&
                         g->texmap.colormode == 3 && Near(g->texmap.percent, 0.5f) &&
                         g->texmap.col1.red == 1.0f && g->shading == 3 && g->wiresize == 1.0f;
             ReleaseMaterialtsq(&g);
             return same;
         }},
        {"mesh",
         [&] {
             meshtsq* g = nullptr;
             GetMeshByNametsq(db, "tri", &g);
             // Vertices and matrix are stored as plain floats, so they can be compared bit for
             // bit, unlike the percentages above.
             bool same = g && g->vertexcount == 3 && g->facecount == 1 &&
                         std::memcmp(g->vertices, r.mesh->vertices, 3 * sizeof(pointtsq)) == 0 &&
                         std::memcmp(g->faces, r.mesh->faces, sizeof(facetsq)) == 0 && g->smoothingcount == 1 &&
                         g->smoothing[0] == 1 && g->matgroupcount == 1 && g->matgroups[0].facecount == 1 &&
                         std::strcmp(g->matgroups[0].name, "paint") == 0 &&
                         std::memcmp(g->matrix, r.mesh->matrix, sizeof g->matrix) == 0;
             ReleaseMeshtsq(&g);
             return same;
         }},
        {"camera",
         [&] {
             cameratsq* g = nullptr;
             GetCameraByNametsq(db, "cam", &g);
             // Comparing the struct as a block also covers the bytes behind the name's terminator
             // and the fields left at their defaults.
             bool same = g && std::memcmp(g, r.camera, sizeof *g) == 0;
             ReleaseCameratsq(&g);
             return same;
         }},
        {"omni light",
         [&] {
             lighttsq* g = nullptr;
             GetOmnilightByNametsq(db, "lamp", &g);
             // The ranges and the multiplier are defaults, and a light that excludes nothing still
             // comes back with a list, whose count is 0.
             bool same = g && !g->spot && std::strcmp(g->name, "lamp") == 0 && g->pos.z == 50.0f &&
                         g->color.red == 1.0f && g->innerrange == 10.0f && g->outerrange == 100.0f &&
                         g->multiplier == 1.0f && g->exclude && g->exclude->count == 0;
             if (g) ReleaseLighttsq(&g);
             return same;
         }},
    };
    for (auto& row : rows)
    {
        EXPECT_TRUE(row.same()) << row.kind;
        // The stack is not cleared between rows, so an error from one kind is reported for the
        // later ones too; the first kind named is the one to look at.
        EXPECT_FALSE(IsErrorPendingtsq()) << row.kind;
    }
    ReleaseDatabasetsq(&db);
}
