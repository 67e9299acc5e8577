// Cameras and lights: records put into a database, written, read back and got.
#include "TsqTestSupport.h"

#include <cmath>

using namespace tsqtest;

namespace
{
// Pushes camera and light records through a database and checks what comes back. Some tests fill a
// record, put it into a new database and get it again, often after a trip through a file; others
// lay out the bytes of a small file by hand or load a fixture, to reach cases that a put would not
// write. Errors stay pending until they are cleared, so a test clears them before the next
// comparison. Records and databases are released by hand, a record apart from the database it came
// from.
class TsqLightCamera : public TsqDatabaseTest
{
protected:
    static int NamedObjects(databasetsq* db, const char* name)
    {
        chunktsq* mdata = nullptr;
        FindChunktsq(db->root, MDATA, &mdata);
        int n = 0;
        // Looks at the direct children of MDATA only. A put that appended a second object instead
        // of replacing the first would give 2 here. Without an MDATA section mdata stays null and
        // the count is 0.
        for (chunktsq* c = mdata ? mdata->children : nullptr; c; c = c->sibling)
            if (c->tag == NAMED_OBJECT)
                n += std::strcmp(static_cast<stringtsq*>(ReadChunkDatatsq(c))->text, name) == 0;
        return n;
    }
};
} // namespace

TEST_F(TsqLightCamera, CameraRoundTrip)
{
    cameratsq* c = nullptr;
    InitCameratsq(&c);
    std::strcpy(c->name, "cam");
    c->pos = {1, 2, 3};
    c->target = {4, 5, 6};
    c->roll = 7;
    c->fov = 48;
    c->showcone = 1;
    // Neither range equals the 10 and 1000 that a camera gets when its file gives none, so the
    // values checked after the reload must have come from the file.
    c->nearrange = 2;
    c->farrange = 20;
    databasetsq* db = NewDb(DB_MESH_FILE);
    PutCameratsq(db, c);
    chunktsq* n = nullptr;
    FindChunktsq(db->root, N_CAMERA, &n);
    // The chunk holds a lens length, not the angle: a fov of 48 is written as 50, and the reader
    // has to turn 50 back into exactly 48.
    EXPECT_EQ(static_cast<ncameratsq*>(n->data)->focal, 50.0f);
    databasetsq* back = Reload(db);
    EXPECT_EQ(GetCameraCounttsq(back), 1u);
    cameratsq* got = nullptr;
    GetCameraByIndextsq(back, 0, &got);
    ASSERT_NE(got, nullptr);
    EXPECT_STREQ(got->name, "cam");
    EXPECT_EQ(got->pos.z, 3.0f);
    EXPECT_EQ(got->target.x, 4.0f);
    EXPECT_EQ(got->roll, 7.0f);
    EXPECT_EQ(got->fov, 48.0f);
    EXPECT_EQ(got->showcone, 1);
    EXPECT_EQ(got->nearrange, 2.0f);
    EXPECT_EQ(got->farrange, 20.0f);
    EXPECT_FALSE(IsErrorPendingtsq());
    ReleaseCameratsq(&c);
    ReleaseCameratsq(&got);
    ReleaseDatabasetsq(&db);
    ReleaseDatabasetsq(&back);
}

TEST_F(TsqLightCamera, CameraPutsAndGetsThatAreRefusedOrEmpty)
{
    cameratsq* c = nullptr;
    InitCameratsq(&c);
    std::strcpy(c->name, "cam");
    // Neither a project nor a material library takes a camera. Both puts must report the error and
    // also leave the tree as it was: no child under the library's root, no MDATA section in the
    // project.
    databasetsq* project = NewDb(DB_PROJECT_FILE);
    PutCameratsq(project, c);
    EXPECT_EQ(ErrorCodes(), std::vector<int>{ERR_WRONG_DATABASE});
    ClearErrorstsq();
    databasetsq* library = NewDb(DB_MATERIAL_FILE);
    PutCameratsq(library, c);
    EXPECT_EQ(ErrorCodes(), std::vector<int>{ERR_WRONG_DATABASE});
    EXPECT_EQ(library->root->children, nullptr);
    ReleaseDatabasetsq(&library);
    chunktsq* mdata = nullptr;
    FindChunktsq(project->root, MDATA, &mdata);
    EXPECT_EQ(mdata, nullptr);
    ClearErrorstsq();
    filetsq* f = nullptr;
    databasetsq* fixture = Load(TsqDataPath("records.tsq"), &f);
    cameratsq* got = nullptr;
    // "box" exists in the fixture but is no camera, which is an error. A name that is not there at
    // all just gives null.
    GetCameraByNametsq(fixture, "box", &got);
    EXPECT_EQ(ErrorCodes(), std::vector<int>{ERR_WRONG_OBJECT});
    ClearErrorstsq();
    // No clear follows this lookup, so the check near the end of the test also covers it: a
    // missing name must raise no error.
    GetCameraByNametsq(fixture, "nothing", &got);
    EXPECT_EQ(got, nullptr);
    databasetsq* plain = nullptr;
    f = nullptr;
    // The camera chunk has its eight floats (position, target, roll, lens) and no sub-chunks, so
    // the two ranges have to come from the reader's defaults.
    plain = Load(Put("c.tsq", Chunk(M3DMAGIC, {Chunk(MDATA, {Chunk(NAMED_OBJECT, {Str("c"),
        Chunk(N_CAMERA, {F32(0), F32(0), F32(0), F32(1), F32(1), F32(1), F32(0), F32(0)})})})})), &f);
    GetCameraByNametsq(plain, "c", &got);
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(got->nearrange, 10.0f);
    EXPECT_EQ(got->farrange, 1000.0f);
    EXPECT_TRUE(std::isinf(got->fov)); // a lens of 0
    EXPECT_FALSE(IsErrorPendingtsq());
    ReleaseCameratsq(&c);
    ReleaseCameratsq(&got);
    // The loop releases through a copy of each pointer. The three locals keep their old values and
    // must not be used afterwards.
    for (databasetsq* d : {project, fixture, plain})
        ReleaseDatabasetsq(&d);
}

TEST_F(TsqLightCamera, PuttingACameraOverItsNameKeepsItsExtensionData)
{
    cameratsq* c = nullptr;
    InitCameratsq(&c);
    std::strcpy(c->name, "cam");
    databasetsq* db = NewDb(DB_MESH_FILE);
    PutCameratsq(db, c);
    chunktsq* object = nullptr;
    FindNamedObjecttsq(db, "cam", &object);
    chunktsq* x = nullptr;
    InitChunkAstsq(&x, XDATA_SECTION);
    // The section goes under the object's first child, the camera chunk, not under the named
    // object itself. The lookup after the reload searches N_CAMERA for the same reason.
    AddChildtsq(object->children, x);
    c->roll = 9;
    PutCameratsq(db, c);
    databasetsq* back = Reload(db);
    // One object shows that the second put replaced the first; the roll of 9 below shows that it
    // was the new data that stayed.
    EXPECT_EQ(NamedObjects(back, "cam"), 1);
    chunktsq* n = nullptr;
    FindChunktsq(back->root, N_CAMERA, &n);
    ASSERT_NE(n, nullptr);
    chunktsq* kept = nullptr;
    FindNextChunktsq(n->children, XDATA_SECTION, &kept);
    EXPECT_NE(kept, nullptr);
    cameratsq* got = nullptr;
    GetCameraByNametsq(back, "cam", &got);
    EXPECT_EQ(got->roll, 9.0f);
    ReleaseCameratsq(&c);
    ReleaseCameratsq(&got);
    ReleaseDatabasetsq(&db);
    ReleaseDatabasetsq(&back);
}

TEST_F(TsqLightCamera, SpotlightRoundTrip)
{
    lighttsq* l = nullptr;
    InitSpotlighttsq(&l);
    std::strcpy(l->name, "spot");
    l->pos = {0, 0, 10};
    // Green must come back as exactly 0.5. A byte could not carry it, since 127 / 255 is about
    // 0.498.
    l->color = {1, 0.5f, 0};
    l->multiplier = 2;
    l->attenuate = 1;
    // Added out of alphabetical order on purpose: "c" first and "b" last after the reload show
    // that the list keeps the order of adding.
    for (const char* n : {"c", "a", "b"})
        AddToNameListtsq(&l->exclude, n);
    l->spot->target = {1, 2, 3};
    l->spot->innercone = 20;
    l->spot->roll = 15;
    l->spot->shadowed = 1;
    l->spot->localshadow = 1;
    l->spot->localshadowmapsize = 1024;
    l->spot->projector = 1;
    l->spot->projectorname = tsqstrdup("slide.tga");
    databasetsq* db = NewDb(DB_MESH_FILE);
    PutSpotlighttsq(db, l);
    chunktsq* aspect = nullptr;
    FindChunktsq(db->root, DL_SPOT_ASPECT, &aspect);
    EXPECT_EQ(aspect, nullptr); // 1.0 is not written
    databasetsq* back = Reload(db);
    EXPECT_EQ(GetSpotlightCounttsq(back), 1u);
    EXPECT_EQ(GetOmnilightCounttsq(back), 0u);
    lighttsq* got = nullptr;
    InitOmnilighttsq(&got); // an omni record gets a spot part
    GetSpotlightByIndextsq(back, 0, &got);
    ASSERT_NE(got, nullptr);
    ASSERT_NE(got->spot, nullptr);
    EXPECT_FALSE(IsErrorPendingtsq());
    EXPECT_STREQ(got->name, "spot");
    EXPECT_EQ(got->pos.z, 10.0f);
    EXPECT_EQ(got->color.green, 0.5f);
    EXPECT_EQ(got->multiplier, 2.0f);
    EXPECT_EQ(got->attenuate, 1);
    ASSERT_EQ(got->exclude->count, 3u);
    EXPECT_STREQ(got->exclude->list[0], "c");
    EXPECT_STREQ(got->exclude->list[2], "b");
    EXPECT_EQ(got->spot->target.y, 2.0f);
    EXPECT_EQ(got->spot->innercone, 20.0f);
    EXPECT_EQ(got->spot->roll, 15.0f);
    // No aspect chunk was written, so this 1.0 is filled in by the reader.
    EXPECT_EQ(got->spot->aspect, 1.0f);
    EXPECT_EQ(got->spot->shadowed, 1);
    EXPECT_EQ(got->spot->localshadow, 1);
    EXPECT_EQ(got->spot->localshadowmapsize, 1024);
    EXPECT_STREQ(got->spot->projectorname, "slide.tga");
    ReleaseLighttsq(&l);
    ReleaseLighttsq(&got);
    ReleaseDatabasetsq(&db);
    ReleaseDatabasetsq(&back);
}

TEST_F(TsqLightCamera, LightLookupsByKind)
{
    // Both objects hold an N_DIRECT_LIGHT; the DL_SPOTLIGHT child is what makes this one a
    // spotlight.
    Bytes spot = Chunk(NAMED_OBJECT, {Str("s"), Chunk(N_DIRECT_LIGHT, {F32(0), F32(0), F32(0),
        Chunk(DL_SPOTLIGHT, {F32(0), F32(0), F32(0), F32(1), F32(2)})})});
    Bytes omni = Chunk(NAMED_OBJECT, {Str("o"), Chunk(N_DIRECT_LIGHT, {F32(0), F32(0), F32(0),
        Chunk(COLOR_F, {F32(0.25f), F32(0.25f), F32(0.25f)}), Chunk(COLOR_24, {U8(255), U8(0), U8(0)})})});
    filetsq* f = nullptr;
    databasetsq* db = Load(Put("k.tsq", Chunk(M3DMAGIC, {Chunk(MDATA, {spot, omni})})), &f);
    lighttsq* l = nullptr;
    // Asking for the wrong kind of light gives null without an error, unlike the camera lookup
    // that names a box.
    GetSpotlightByNametsq(db, "o", &l);
    EXPECT_EQ(l, nullptr);
    EXPECT_FALSE(IsErrorPendingtsq());
    GetOmnilightByNametsq(db, "o", &l);
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->spot, nullptr);
    EXPECT_EQ(l->color.red, 1.0f); // the later colour chunk wins
    EXPECT_EQ(l->color.green, 0.0f);
    namelisttsq* names = nullptr;
    GetSpotlightNameListtsq(db, &names);
    ASSERT_EQ(names->count, 1u);
    EXPECT_STREQ(names->list[0], "s");
    ReleaseNameListtsq(&names);
    LoadDatabaseDatatsq(db);
    DeleteOmnilightByIndextsq(db, 0); // counts every light: the spotlight goes
    // Had the index counted omnilights alone, "o" would have gone and these two counts would be
    // swapped.
    EXPECT_EQ(GetSpotlightCounttsq(db), 0u);
    EXPECT_EQ(GetOmnilightCounttsq(db), 1u);
    EXPECT_FALSE(IsErrorPendingtsq());
    ReleaseLighttsq(&l);
    ReleaseDatabasetsq(&db);
}
