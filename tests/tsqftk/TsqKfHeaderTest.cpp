// Keyframe settings (KFHDR, KFCURTIME, KFSEG) and the release levels of a database.
#include "TsqKfTestSupport.h"

using namespace tsqtest;

namespace
{
class TsqKfHeader : public TsqKfTest
{
protected:
    // Gives -999 when the chunk is missing or cannot be read, a number none of the tests store.
    // The search goes below the direct children, so MESH_VERSION inside MDATA is found from the
    // root.
    static int32_t LongOf(chunktsq* from, uint32_t tag)
    {
        chunktsq* c = nullptr;
        FindChunktsq(from, tag, &c);
        longtsq* v = c ? static_cast<longtsq*>(ReadChunkDatatsq(c)) : nullptr;
        return v ? v->value : -999;
    }
    // Gives the header through the chunk in the tree, or null when there is no KFHDR.
    static kfhdrtsq* KfHeaderOf(databasetsq* db)
    {
        chunktsq* c = nullptr;
        FindChunktsq(db->root, KFHDR, &c);
        return c ? static_cast<kfhdrtsq*>(ReadChunkDatatsq(c)) : nullptr;
    }
    // The fatal check leaves this helper only; the calling test goes on after it.
    static void ExpectSets(const kfsetstsq* s, int32_t length, int32_t frame, uint8_t use, int32_t first, int32_t last)
    {
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->animlength, length);
        EXPECT_EQ(s->curframe, frame);
        EXPECT_EQ(s->segment.use, use);
        EXPECT_EQ(s->segment.first, first);
        EXPECT_EQ(s->segment.last, last);
    }
    // Looks along the root's direct children, unlike the searches above, because KFDATA is one of
    // them.
    static chunktsq* KfData(databasetsq* db)
    {
        chunktsq* c = nullptr;
        FindNextChunktsq(db->root->children, KFDATA, &c);
        return c;
    }
};
} // namespace

TEST_F(TsqKfHeader, NewMeshDatabaseIsAtLevelTwo)
{
    databasetsq* db = NewDatabase();
    ASSERT_FALSE(IsErrorPendingtsq());
    // Level 2 is stored as 3 in both version chunks and as revision 5 in KFHDR, which are the
    // values checked next.
    EXPECT_EQ(GetDatabaseReleasetsq(db), 2);
    EXPECT_EQ(LongOf(db->root, M3D_VERSION), 3);
    EXPECT_EQ(LongOf(db->root, MESH_VERSION), 3);
    kfhdrtsq* hdr = KfHeaderOf(db);
    ASSERT_NE(hdr, nullptr);
    EXPECT_EQ(hdr->revision, 5);
    EXPECT_STREQ(hdr->filename, "");
    EXPECT_EQ(hdr->animlength, 30);
    EXPECT_EQ(ChildTags(db->root), (std::vector<uint32_t>{M3D_VERSION, MDATA, KFDATA}));

    // The written file holds the three version chunks.
    databasetsq* back = Reload(db, "new.tsq");
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(GetM3dReleasetsq(back), 2);
    EXPECT_EQ(GetMeshReleasetsq(back), 2);
    EXPECT_EQ(GetKfReleasetsq(back), 2);

    EXPECT_EQ(GetDatabaseReleasetsq(NewDatabase(DB_PROJECT_FILE)), 2);
    EXPECT_EQ(GetDatabaseReleasetsq(NewDatabase(DB_MATERIAL_FILE)), 2);
    databasetsq* none = NewDatabase(DB_NONE);
    // With no kind there is nothing to read a level from, and the answer is 3, the same as for an
    // unknown stored value.
    EXPECT_EQ(GetDatabaseReleasetsq(none), 3);
    EXPECT_EQ(none->root->children, nullptr);
    EXPECT_FALSE(IsErrorPendingtsq());
}

TEST_F(TsqKfHeader, StoredValuesMapToLevels)
{
    // Versions 1 to 4 are the levels 0 to 3. Revisions have a gap: 1, 2, 5 and 6 are the levels,
    // so 3 and 4 count as unknown. An unknown value reads as level 3.
    struct Case
    {
        int32_t stored;
        int level;
    } versions[] = {{1, 0}, {2, 1}, {3, 2}, {4, 3}, {5, 3}, {0, 3}, {-1, 3}},
      revisions[] = {{1, 0}, {2, 1}, {5, 2}, {6, 3}, {4, 3}, {3, 3}, {0, 3}};
    for (const Case& c : versions)
    {
        SCOPED_TRACE(c.stored);
        databasetsq* db = LoadBytes("v.tsq", Chunk(M3DMAGIC, {Chunk(M3D_VERSION, {U32(uint32_t(c.stored))}),
                                                              Chunk(MDATA, {Chunk(MESH_VERSION, {U32(uint32_t(c.stored))})})}));
        ASSERT_NE(db, nullptr);
        EXPECT_EQ(GetM3dReleasetsq(db), c.level);
        EXPECT_EQ(GetMeshReleasetsq(db), c.level);
        EXPECT_EQ(GetKfReleasetsq(db), 3); // no KFDATA
    }
    for (const Case& c : revisions)
    {
        SCOPED_TRACE(c.stored);
        // The revision is a 16-bit field, while the versions above have 32 bits.
        databasetsq* db = LoadBytes("r.tsq", Chunk(M3DMAGIC, {Chunk(KFDATA, {Chunk(KFHDR, {U16(uint16_t(c.stored)), Str(""), U32(30)})})}));
        ASSERT_NE(db, nullptr);
        EXPECT_EQ(GetKfReleasetsq(db), c.level);
        EXPECT_EQ(GetM3dReleasetsq(db), 3); // no M3D_VERSION
    }
    // Neither an unknown value nor a missing chunk is an error for the gets.
    EXPECT_FALSE(IsErrorPendingtsq());
}

TEST_F(TsqKfHeader, PutsOfEveryLevel)
{
    // Each level is put and read back through all four gets, so both mappings are checked in both
    // directions.
    for (int level = 0; level <= 3; ++level)
    {
        SCOPED_TRACE(level);
        databasetsq* db = NewDatabase();
        PutDatabaseReleasetsq(db, level);
        EXPECT_EQ(GetM3dReleasetsq(db), level);
        EXPECT_EQ(GetMeshReleasetsq(db), level);
        EXPECT_EQ(GetKfReleasetsq(db), level);
        EXPECT_EQ(GetDatabaseReleasetsq(db), level);
        databasetsq* project = NewDatabase(DB_PROJECT_FILE);
        PutDatabaseReleasetsq(project, level);
        EXPECT_EQ(GetDatabaseReleasetsq(project), level);
        EXPECT_EQ(GetKfReleasetsq(project), level);
    }
    // Levels outside 0 to 3 store nothing.
    databasetsq* db = NewDatabase();
    PutM3dReleasetsq(db, 4);
    PutMeshReleasetsq(db, -1);
    PutKfReleasetsq(db, 9);
    // These are the numbers a new database starts with, so each refused put left its chunk alone.
    EXPECT_EQ(LongOf(db->root, M3D_VERSION), 3);
    EXPECT_EQ(LongOf(db->root, MESH_VERSION), 3);
    EXPECT_EQ(KfHeaderOf(db)->revision, 5);
    // A project file has no M3D_VERSION; a material library takes no levels.
    databasetsq* project = NewDatabase(DB_PROJECT_FILE);
    PutM3dReleasetsq(project, 1);
    // -999 means that the chunk was not found, so the put did not add one.
    EXPECT_EQ(LongOf(project->root, M3D_VERSION), -999);
    databasetsq* library = NewDatabase(DB_MATERIAL_FILE);
    PutDatabaseReleasetsq(library, 1);
    EXPECT_EQ(library->root->children, nullptr);
    EXPECT_FALSE(IsErrorPendingtsq());
}

TEST_F(TsqKfHeader, ReleaseChecks)
{
    // Initialized but without a root, which is the state most of the rows need.
    databasetsq* empty = nullptr;
    InitDatabasetsq(&empty);
    mDatabases.push_back(empty);
    // Each misuse is a function, so that the loop can clear the errors before it and compare them
    // after it. Some rows also check the value returned.
    struct Case
    {
        const char* what;
        std::function<void()> call;
        int error;
    } cases[] = {
        {"get without a root", [&] { EXPECT_EQ(GetM3dReleasetsq(empty), 3); }, ERR_INVALID_DATABASE},
        {"put m3d without a root", [&] { PutM3dReleasetsq(empty, 1); }, ERR_INVALID_DATA},
        {"put mesh without a root", [&] { PutMeshReleasetsq(empty, 1); }, ERR_INVALID_DATA},
        {"put kf without a root", [&] { PutKfReleasetsq(empty, 1); }, ERR_INVALID_DATABASE},
        {"null database", [&] { EXPECT_EQ(GetDatabaseReleasetsq(nullptr), 3); }, ERR_INVALID_ARG},
        {"settings of no database", [&] { kfsetstsq* s = nullptr; GetKfSetstsq(nullptr, &s); EXPECT_EQ(s, nullptr); }, ERR_INVALID_ARG},
        {"settings without a root", [&] { kfsetstsq s{}; PutKfSetstsq(empty, &s); }, ERR_INVALID_DATABASE},
        {"settings of a library", [&] { kfsetstsq s{}; PutKfSetstsq(NewDatabase(DB_MATERIAL_FILE), &s); }, ERR_WRONG_DATABASE},
        {"null settings", [&] { PutKfSetstsq(NewDatabase(), nullptr); }, ERR_INVALID_ARG},
        {"null address", [&] { InitKfSetstsq(nullptr); }, ERR_INVALID_ARG},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ClearErrorstsq();
        c.call();
        // The whole list is compared, so a misuse must raise one code and no follow-up. The codes
        // are not uniform: without a root, the M3D and mesh puts give ERR_INVALID_DATA and the
        // keyframe put gives ERR_INVALID_DATABASE.
        EXPECT_EQ(ErrorCodes(), std::vector<int>{c.error});
    }
    ClearErrorstsq();
    // An unsuitable root raises nothing in the release operations.
    databasetsq* library = NewDatabase(DB_MATERIAL_FILE);
    EXPECT_EQ(GetMeshReleasetsq(library), 3);
    PutKfReleasetsq(library, 1);
    EXPECT_FALSE(IsErrorPendingtsq());
}

TEST_F(TsqKfHeader, SettingsDefaultsGetAndPut)
{
    kfsetstsq* sets = nullptr;
    InitKfSetstsq(&sets);
    ExpectSets(sets, 30, 0, 0, 0, 30);

    // Without KFDATA the defaults stay and an empty KFDATA is added.
    databasetsq* bare = LoadBytes("bare.tsq", Chunk(M3DMAGIC, {}));
    ASSERT_NE(bare, nullptr);
    // A value other than the default, so that the get has to set it back to 30 in the struct
    // passed in.
    sets->animlength = 99;
    GetKfSetstsq(bare, &sets);
    EXPECT_EQ(sets->animlength, 30);
    // The get changes the database here: the KFDATA it adds stays in the tree.
    ASSERT_NE(KfData(bare), nullptr);
    EXPECT_EQ(KfData(bare)->children, nullptr);

    // A KFDATA without KFHDR gets one of revision 5 and an empty file name.
    databasetsq* db = NewDatabase();
    chunktsq* hdr = nullptr;
    FindChunktsq(db->root, KFHDR, &hdr);
    // Clearing the header leaves KFDATA without one, so the put below has to make it.
    ClearChunktsq(hdr);
    sets->animlength = 120;
    sets->curframe = 17;
    // The order is use, first, last.
    sets->segment = {1, 10, 40};
    PutKfSetstsq(db, sets);
    ASSERT_FALSE(IsErrorPendingtsq());
    kfhdrtsq* h = KfHeaderOf(db);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->revision, 5);
    EXPECT_STREQ(h->filename, "");
    EXPECT_EQ(h->animlength, 120);

    // Through a file and back.
    databasetsq* back = Reload(db, "sets.tsq");
    ASSERT_NE(back, nullptr);
    kfsetstsq* got = nullptr;
    GetKfSetstsq(back, &got);
    ExpectSets(got, 120, 17, 1, 10, 40);

    // A segment not in use clears KFSEG: the written file has none.
    got->segment.use = 0;
    got->animlength = 60;
    PutKfSetstsq(back, got);
    databasetsq* third = Reload(back, "sets2.tsq");
    ASSERT_NE(third, nullptr);
    chunktsq* seg = nullptr;
    FindChunktsq(third->root, KFSEG, &seg);
    EXPECT_EQ(seg, nullptr);
    GetKfSetstsq(third, &got);
    // The struct still carried 10 to 40 when it was put, but with use at 0 the range is not stored
    // and reads back as 0 to 30. The current frame has its own chunk and stays 17.
    ExpectSets(got, 60, 17, 0, 0, 30);
    EXPECT_FALSE(IsErrorPendingtsq());
    ReleaseKfSetstsq(&got);
    ReleaseKfSetstsq(&sets);
    EXPECT_EQ(sets, nullptr);
    // A null address is accepted here, while InitKfSetstsq refuses one.
    ReleaseKfSetstsq(nullptr);
}

TEST_F(TsqKfHeader, CopyingSettingsReplacesTheDestinations)
{
    databasetsq* source = LoadBytes("src.tsq", Chunk(M3DMAGIC, {Chunk(KFDATA, {
        Chunk(KFHDR, {U16(6), Str("scene"), U32(200)}), Chunk(KFSEG, {U32(5), U32(50)}), Chunk(KFCURTIME, {U32(8)})})}));
    ASSERT_NE(source, nullptr);
    databasetsq* dest = NewDatabase();
    // The destination gets a frame and a segment of its own first, so that there is something of
    // each kind to replace.
    kfsetstsq sets{30, 3, {1, 0, 30}};
    PutKfSetstsq(dest, &sets);
    CopyKfSetstsq(dest, source);
    ASSERT_FALSE(IsErrorPendingtsq());
    kfsetstsq* got = nullptr;
    GetKfSetstsq(dest, &got);
    ExpectSets(got, 200, 8, 1, 5, 50);
    // The header is copied with its revision: 6 from the source is level 3, where a new database
    // has revision 5 and level 2. Copying settings can therefore change the release level.
    EXPECT_EQ(GetKfReleasetsq(dest), 3);
    ReleaseKfSetstsq(&got);
    // One of each in the written file.
    databasetsq* back = Reload(dest, "copied.tsq");
    ASSERT_NE(back, nullptr);
    std::vector<uint32_t> tags = ChildTags(KfData(back));
    // A copy added beside the old chunk could go unnoticed by the gets, so the chunks in the file
    // are counted.
    EXPECT_EQ(std::count(tags.begin(), tags.end(), uint32_t(KFHDR)), 1);
    EXPECT_EQ(std::count(tags.begin(), tags.end(), uint32_t(KFSEG)), 1);
    EXPECT_EQ(std::count(tags.begin(), tags.end(), uint32_t(KFCURTIME)), 1);
}

// A database without a root fails the release step on writing: the write fails as a whole and the
// old file stays, even when the caller clears the errors before closing.
TEST_F(TsqKfHeader, AFailedReleaseStepKeepsTheOldFile)
{
    Bytes old = Chunk(M3DMAGIC, {Chunk(M3D_VERSION, {U32(3)})});
    std::string path = Put("keep.tsq", old);
    databasetsq* empty = nullptr;
    InitDatabasetsq(&empty);
    mDatabases.push_back(empty);
    // Opening for writing must leave the old bytes in place, since they are still expected after
    // the failed write.
    filetsq* f = OpenFiletsq(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    WriteDatabasetsq(f, empty);
    EXPECT_TRUE(HasError(ERR_INVALID_DATABASE));
    EXPECT_TRUE(HasError(ERR_WRITING_DATABASE));
    // With the error list empty, the close has nothing there to go by; the failed write must be
    // remembered elsewhere, or the close would replace the old file.
    ClearErrorstsq();
    CloseFiletsq(f);
    EXPECT_EQ(ReadBytes(path), old);
    // No partly written second file may stay in the directory either.
    EXPECT_EQ(Files(), std::vector<std::string>{"keep.tsq"});
}
