// Mesh settings and background: records put into a database, written, read back and got.
#include "TsqTestSupport.h"

using namespace tsqtest;

namespace
{
class TsqSettings : public TsqDatabaseTest
{
protected:
    // Counts the direct children with the tag and does not go deeper, so a colour chunk inside
    // AMBIENT_LIGHT is not counted for MDATA. A null parent gives 0.
    static int Live(chunktsq* parent, uint32_t tag)
    {
        int n = 0;
        for (chunktsq* c = parent ? parent->children : nullptr; c; c = c->sibling)
            n += c->tag == tag;
        return n;
    }
    // The result points into the database's tree and lasts no longer than the database.
    static chunktsq* Mdata(databasetsq* db)
    {
        chunktsq* m = nullptr;
        FindChunktsq(db->root, MDATA, &m);
        return m;
    }
};

void ExpectColor(const colorftsq& c, float r, float g, float b)
{
    EXPECT_FLOAT_EQ(c.red, r);
    EXPECT_FLOAT_EQ(c.green, g);
    EXPECT_FLOAT_EQ(c.blue, b);
}
} // namespace

TEST_F(TsqSettings, AmbientColourFromTheFile)
{
    // Bytes give 128 / 256 = 0.5 and 64 / 256 = 0.25. In the other two rows the chunk that must
    // win comes second, so code that took the first colour found would fail.
    struct
    {
        const char* what;
        Bytes ambient;
        float r, g, b;
    } rows[] = {
        {"bytes divided by 256", Chunk(COLOR_24, {U8(128), U8(64), U8(0)}), 0.5f, 0.25f, 0.0f},
        {"linear colour wins", Cat({Chunk(COLOR_F, {F32(1), F32(1), F32(1)}), Chunk(LIN_COLOR_F, {F32(0.1f), F32(0.2f), F32(0.3f)})}),
         0.1f, 0.2f, 0.3f},
        {"float colour before bytes", Cat({Chunk(COLOR_24, {U8(0), U8(0), U8(0)}), Chunk(COLOR_F, {F32(0.5f), F32(0.5f), F32(0.5f)})}),
         0.5f, 0.5f, 0.5f},
    };
    for (auto& row : rows)
    {
        filetsq* f = nullptr;
        databasetsq* db = Load(Put("a.tsq", Chunk(M3DMAGIC, {Chunk(MDATA, {Chunk(AMBIENT_LIGHT, {row.ambient})})})), &f);
        meshsettingstsq* m = nullptr;
        GetMeshSettingstsq(db, &m);
        ASSERT_NE(m, nullptr) << row.what;
        ExpectColor(m->ambientlight, row.r, row.g, row.b);
        EXPECT_EQ(m->masterscale, 1.0f); // the rest keeps the defaults
        EXPECT_EQ(m->shadowmapsize, 512);
        EXPECT_EQ(m->shadowfilter, 3.0f);
        EXPECT_FALSE(IsErrorPendingtsq()) << row.what;
        ReleaseMeshSettingstsq(&m);
        ReleaseDatabasetsq(&db);
        // Closes this row's file and empties the error stack, as the next row writes the same file
        // name again.
        Reset();
    }
}

TEST_F(TsqSettings, MeshSettingsRoundTripAndPuttingTwiceLeavesOneChunkEach)
{
    databasetsq* db = NewDb(DB_MESH_FILE);
    meshsettingstsq* m = nullptr;
    GetMeshSettingstsq(db, &m);
    EXPECT_EQ(m, nullptr); // no MDATA: nothing made
    InitMeshSettingstsq(&m);
    m->masterscale = 2.54f;
    m->shadowbias = 0.5f;
    m->raytracebias = 0.25f;
    m->shadowmapsize = 1024;
    m->shadowfilter = 5;
    m->ambientlight = {0.1f, 0.2f, 0.3f};
    m->constructionplane = {1, 2, 3};
    PutMeshSettingstsq(db, m);
    // The second put has to replace the chunks of the first; if it appended, the counts below
    // would be 2.
    PutMeshSettingstsq(db, m);
    // Reload numbers its files, so a later reload does not overwrite one that an earlier database
    // still has open.
    databasetsq* back = Reload(db);
    chunktsq* mdata = Mdata(back);
    for (uint32_t tag : {MESH_VERSION, MASTER_SCALE, LO_SHADOW_BIAS, SHADOW_MAP_SIZE, SHADOW_FILTER, RAY_BIAS,
                         AMBIENT_LIGHT, O_CONSTS})
        EXPECT_EQ(Live(mdata, tag), 1) << tag;
    meshsettingstsq* got = nullptr;
    GetMeshSettingstsq(back, &got);
    ASSERT_NE(got, nullptr);
    // Exact equality holds because the floats are stored as their four bytes, without scaling.
    EXPECT_EQ(got->masterscale, 2.54f);
    EXPECT_EQ(got->shadowbias, 0.5f);
    EXPECT_EQ(got->raytracebias, 0.25f);
    EXPECT_EQ(got->shadowmapsize, 1024);
    EXPECT_EQ(got->shadowfilter, 5.0f);
    ExpectColor(got->ambientlight, 0.1f, 0.2f, 0.3f);
    EXPECT_EQ(got->constructionplane.z, 3.0f);
    EXPECT_FALSE(IsErrorPendingtsq());
    // copying brings every value chunk but the ambient light
    databasetsq* other = NewDb(DB_MESH_FILE);
    CopyMeshSettingstsq(other, back);
    EXPECT_EQ(Live(Mdata(other), MASTER_SCALE), 1);
    EXPECT_EQ(Live(Mdata(other), AMBIENT_LIGHT), 0);
    ReleaseMeshSettingstsq(&m);
    ReleaseMeshSettingstsq(&got);
    // The loop hands over the address of its own copy, so db, back and other keep their old values
    // and must not be used afterwards.
    for (databasetsq* d : {db, back, other})
        ReleaseDatabasetsq(&d);
}

// A database that was initialised but not created is refused as invalid, and a material database
// as the wrong kind. Comparing the full list of codes also shows that a refusal pushes a single
// error.
TEST_F(TsqSettings, PutsRefuseOtherDatabases)
{
    databasetsq* db = nullptr;
    InitDatabasetsq(&db);
    meshsettingstsq* m = nullptr;
    InitMeshSettingstsq(&m);
    PutMeshSettingstsq(db, m);
    EXPECT_EQ(ErrorCodes(), std::vector<int>{ERR_INVALID_DATABASE});
    // ErrorCodes lists the stack from the oldest entry, so the first refusal has to go before the
    // second is checked.
    ClearErrorstsq();
    CreateNewDatabasetsq(db, DB_MATERIAL_FILE);
    backgroundtsq* b = nullptr;
    InitBackgroundtsq(&b);
    PutBackgroundtsq(db, b);
    EXPECT_EQ(ErrorCodes(), std::vector<int>{ERR_WRONG_DATABASE});
    ReleaseBackgroundtsq(&b);
    ReleaseMeshSettingstsq(&m);
    ReleaseDatabasetsq(&db);
}

TEST_F(TsqSettings, BackgroundTypePrecedenceAndShortGradients)
{
    filetsq* f = nullptr;
    // Both markers are present and the bitmap wins, although the solid one comes first. The
    // gradient has its float and two of three colours, and the absent third must read as black.
    databasetsq* db = Load(Put("b.tsq", Chunk(M3DMAGIC, {Chunk(MDATA, {
        Chunk(USE_SOLID_BGND, {}), Chunk(USE_BIT_MAP, {}),
        Chunk(V_GRADIENT, {F32(0.25f), Chunk(COLOR_F, {F32(1), F32(0), F32(0)}), Chunk(COLOR_F, {F32(0), F32(1), F32(0)})})})})), &f);
    backgroundtsq* b = nullptr;
    GetBackgroundtsq(db, &b);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->bgndtype, BGND_BITMAP);
    EXPECT_EQ(b->gradientvalue, 0.25f);
    ExpectColor(b->gradientcolor1, 1, 0, 0);
    ExpectColor(b->gradientcolor2, 0, 1, 0);
    ExpectColor(b->gradientcolor3, 0, 0, 0);
    // Without a BIT_MAP chunk the name stays null, whereas a put background gets an empty name
    // back.
    EXPECT_EQ(b->bitmap, nullptr);
    ReleaseBackgroundtsq(&b);
    ReleaseDatabasetsq(&db);
}

TEST_F(TsqSettings, BackgroundRoundTripAndMarkers)
{
    databasetsq* db = NewDb(DB_MESH_FILE);
    backgroundtsq* b = nullptr;
    InitBackgroundtsq(&b);
    b->solid = {0.5f, 0.25f, 1};
    b->gradientvalue = 0.75f;
    b->gradientcolor3 = {0, 0, 1};
    b->bgndtype = BGND_SOLID;
    PutBackgroundtsq(db, b);
    databasetsq* back = Reload(db);
    backgroundtsq* got = nullptr;
    GetBackgroundtsq(back, &got);
    ASSERT_NE(got, nullptr);
    EXPECT_STREQ(got->bitmap, ""); // a null name comes back empty
    ExpectColor(got->solid, 0.5f, 0.25f, 1);
    ExpectColor(got->gradientcolor3, 0, 0, 1);
    EXPECT_EQ(got->gradientvalue, 0.75f);
    EXPECT_EQ(got->bgndtype, BGND_SOLID);
    b->bgndtype = BGND_NONE;
    // back already holds the solid marker from the first put, so putting BGND_NONE has to take it
    // out. The colour chunk itself stays, and no NULL_CHUNK may be left in the file.
    PutBackgroundtsq(back, b);
    databasetsq* again = Reload(back);
    for (uint32_t tag : {USE_SOLID_BGND, USE_BIT_MAP, USE_V_GRADIENT, NULL_CHUNK})
        EXPECT_EQ(Live(Mdata(again), tag), 0) << tag;
    EXPECT_EQ(Live(Mdata(again), SOLID_BGND), 1);
    // got still holds BGND_SOLID from the earlier read, so a getter that left the type alone would
    // be noticed.
    GetBackgroundtsq(again, &got);
    EXPECT_EQ(got->bgndtype, BGND_NONE);
    EXPECT_FALSE(IsErrorPendingtsq());
    ReleaseBackgroundtsq(&b);
    ReleaseBackgroundtsq(&got);
    for (databasetsq* d : {db, back, again})
        ReleaseDatabasetsq(&d);
}
