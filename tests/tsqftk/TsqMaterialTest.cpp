// Materials: records put into a database, written, read back and got.
#include "TsqTestSupport.h"

using namespace tsqtest;

namespace
{
// Checks how material records turn into chunk entries and back. The tests put a record and then
// either inspect the entry in memory, for the exact values written, or reload the database and
// compare the record got from it. Entries that a put would not produce are built from bytes or
// from single chunks, to see which errors the reader raises and what it still delivers. The two
// helpers find an entry by name and list its child tags in order.
class TsqMaterial : public TsqDatabaseTest
{
protected:
    static chunktsq* Entry(databasetsq* db, const char* name)
    {
        chunktsq* e = nullptr;
        FindMaterialEntrytsq(db, name, &e);
        return e;
    }
    static std::vector<uint32_t> Tags(const chunktsq* parent)
    {
        std::vector<uint32_t> tags;
        // Chunks with tag 0 are left out of the list, so they cannot upset a comparison of tags.
        for (const chunktsq* c = parent ? parent->children : nullptr; c; c = c->sibling)
            if (c->tag) tags.push_back(c->tag);
        return tags;
    }
};
} // namespace

TEST_F(TsqMaterial, PutWriteReadGetGivesTheSameMaterial)
{
    materialtsq* m = nullptr;
    InitMaterialtsq(&m);
    // Exactly 16 characters, which with the terminator takes 17 bytes.
    std::strcpy(m->name, "sixteen chars ok");
    // Colours are stored as bytes, so the values checked later fall on whole ones: 0.2 * 255 = 51
    // and 0.6 * 255 = 153. Other fractions would come back slightly changed.
    m->ambient = {1.0f, 0.0f, 0.2f};
    m->diffuse = {0.6f, 0.4f, 1.0f};
    m->shininess = 0.25f;
    m->xpfall = -0.4f;
    m->shading = 2;
    m->twoside = m->facemap = 1;
    std::strcpy(m->texmap.name, "wood.tga");
    m->texmap.percent = 0.5f;
    m->texmap.tiling = 2;
    m->texmap.colormode = 3;
    m->texmap.uscale = 2;
    m->texmap.col1 = {1, 0, 0};
    std::strcpy(m->bumpmap.name, "bump.tga");
    m->bumpmap.percent = 0.75f;
    // Static memory that the record only borrows. The pointer is taken out again after the put,
    // before ReleaseMaterialtsq sees the record.
    static uint8_t block[3] = {7, 8, 9};
    m->bumpmap.sxpdata = block;
    m->bumpmap.sxpsize = 3;
    databasetsq* db = NewDb(DB_MESH_FILE);
    PutMaterialtsq(db, m);
    m->bumpmap.sxpdata = nullptr; // the put copied it
    databasetsq* back = Reload(db);
    EXPECT_EQ(GetMaterialCounttsq(back), 1u);
    materialtsq* got = nullptr;
    GetMaterialByIndextsq(back, 0, &got);
    ASSERT_NE(got, nullptr);
    EXPECT_FALSE(IsErrorPendingtsq());
    EXPECT_STREQ(got->name, "sixteen chars ok");
    EXPECT_FLOAT_EQ(got->ambient.red, 1.0f);
    EXPECT_FLOAT_EQ(got->ambient.blue, 51 / 255.0f);
    EXPECT_FLOAT_EQ(got->diffuse.red, 153 / 255.0f);
    EXPECT_FLOAT_EQ(got->shininess, 0.25f);
    EXPECT_FLOAT_EQ(got->xpfall, -0.4f);
    EXPECT_EQ(got->shading, 2);
    EXPECT_EQ(got->twoside + got->facemap, 2);
    EXPECT_STREQ(got->texmap.name, "wood.tga");
    EXPECT_FLOAT_EQ(got->texmap.percent, 0.5f);
    EXPECT_EQ(got->texmap.tiling, 2);
    EXPECT_EQ(got->texmap.colormode, 3);
    EXPECT_EQ(got->texmap.uscale, 2.0f);
    // Only uscale was changed; vscale has to come back as 1, not 0.
    EXPECT_EQ(got->texmap.vscale, 1.0f);
    EXPECT_FLOAT_EQ(got->texmap.col1.red, 1.0f);
    EXPECT_FLOAT_EQ(got->bumpmap.percent, 0.75f);
    // Stops the test before the next line indexes a block that is missing or too short.
    ASSERT_EQ(got->bumpmap.sxpsize, 3u);
    EXPECT_EQ(got->bumpmap.sxpdata[2], 9);
    EXPECT_EQ(got->acubic, 0);
    namelisttsq* names = nullptr;
    GetMaterialNameListtsq(back, &names);
    ASSERT_EQ(names->count, 1u);
    EXPECT_STREQ(names->list[0], "sixteen chars ok");
    ReleaseNameListtsq(&names);
    ReleaseMaterialtsq(&m);
    ReleaseMaterialtsq(&got);
    ReleaseDatabasetsq(&db);
    ReleaseDatabasetsq(&back);
}

// Reads the values straight from the tree that the put built, without a file between, so a mistake
// the reader would undo again still shows.
TEST_F(TsqMaterial, WrittenValues)
{
    materialtsq* m = nullptr;
    InitMaterialtsq(&m);
    std::strcpy(m->name, "m");
    m->ambient = {1.0f, 0.5f, 0.0f};
    m->xpfall = -0.4f;
    std::strcpy(m->texmap.name, "t");
    m->texmap.tiling = 2;
    m->texmap.colormode = 3;
    std::strcpy(m->opacmap.name, ""); // not in use, whatever else it holds
    m->opacmap.percent = 1;
    m->acubic = 1;
    m->acubicflag10 = 1;
    databasetsq* db = NewDb(DB_MATERIAL_FILE);
    PutMaterialtsq(db, m);
    EXPECT_FALSE(IsErrorPendingtsq());
    chunktsq* e = Entry(db, "m");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(db->root->children, e); // a library holds its entries at the root
    chunktsq* c = nullptr;
    // The search goes down into the entry and stops at the first COLOR_24, which is the one of the
    // ambient colour.
    FindChunktsq(e, COLOR_24, &c);
    color24tsq* b = static_cast<color24tsq*>(c->data);
    EXPECT_EQ(b->red, 255);
    // 0.5 * 255 is 127.5, and the fraction is dropped rather than rounded up to 128.
    EXPECT_EQ(b->green, 127);
    FindChunktsq(e, MAT_XPFALL, &c);
    // The percentage is stored without its sign: -0.4 becomes 40, and the MAT_XPFALLIN chunk that
    // follows tells the reader to make it negative again.
    EXPECT_EQ(static_cast<shorttsq*>(c->children->data)->value, 40);
    EXPECT_EQ(c->sibling->tag, uint32_t(MAT_XPFALLIN));
    FindChunktsq(e, MAT_MAP_TILING, &c);
    // Tiling 2 and colour mode 3 share this one word, so a change to how either is packed shows up
    // here.
    EXPECT_EQ(static_cast<ushorttsq*>(c->data)->value, 0x00D1);
    FindChunktsq(e, MAT_OPACMAP, &c);
    // A percent alone does not bring a map chunk into being.
    EXPECT_EQ(c, nullptr);
    FindChunktsq(e, MAT_REFLMAP, &c);
    // The reflection map was given no name either, but acubic is set and that is enough to have
    // the map written, with just a percentage and an empty name.
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(Tags(c), (std::vector<uint32_t>{INT_PERCENTAGE, MAT_MAPNAME}));
    EXPECT_STREQ(static_cast<stringtsq*>(c->children->sibling->data)->text, "");
    FindChunktsq(e, MAT_ACUBIC, &c);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(static_cast<acubictsq*>(c->data)->flags, 0x11 | 0x01);
    // The test never sets a size; 100 is what gets written when the record is left as initialised.
    EXPECT_EQ(static_cast<acubictsq*>(c->data)->mapsize, 100u);
    ReleaseMaterialtsq(&m);
    ReleaseDatabasetsq(&db);
}

TEST_F(TsqMaterial, ReplacingAnEntryKeepsItsPlaceAndExtensionData)
{
    databasetsq* db = NewDb(DB_MESH_FILE);
    materialtsq* m = nullptr;
    InitMaterialtsq(&m);
    std::strcpy(m->name, "a");
    PutMaterialtsq(db, m);
    // The same record is put again with only its name changed, giving a second entry behind "a".
    std::strcpy(m->name, "b");
    PutMaterialtsq(db, m);
    chunktsq* a = Entry(db, "a");
    chunktsq* x = nullptr;
    InitChunkAstsq(&x, XDATA_SECTION);
    // Hung directly under the entry, among the children that the next put of "a" rewrites.
    AddChildtsq(a, x);
    std::strcpy(m->name, "a");
    m->shading = 1;
    PutMaterialtsq(db, m);
    // Compares pointers: the old chunk itself must be filled again, not replaced by a new one, and
    // it must still stand before "b".
    EXPECT_EQ(Entry(db, "a"), a);
    EXPECT_EQ(GetMaterialEntryByIndextsq(db, 0), a);
    std::vector<uint32_t> tags = Tags(a);
    // The section outlives the rewrite and ends up behind the newly written children.
    EXPECT_EQ(tags.back(), uint32_t(XDATA_SECTION));
    materialtsq* got = nullptr;
    GetMaterialByNametsq(db, "a", &got);
    EXPECT_EQ(got->shading, 1);
    EXPECT_FALSE(IsErrorPendingtsq());
    ReleaseMaterialtsq(&m);
    ReleaseMaterialtsq(&got);
    ReleaseDatabasetsq(&db);
}

TEST_F(TsqMaterial, EntriesTheReaderRefuses)
{
    Bytes name = Chunk(MAT_NAME, {Str("m")});
    Bytes color = Chunk(COLOR_24, {U8(1), U8(2), U8(3)});
    // Each row is the content of one entry and the single error it must raise, with 0 for none.
    // The colour row holds only a COLOR_F, and the reader insists on a COLOR_24. The last row puts
    // a diffuse colour behind the ignored chunks, to show that reading goes on after them.
    struct
    {
        const char* what;
        Bytes children;
        int error;
    } rows[] = {
        {"MAT_DECAL", Cat({name, Chunk(MAT_DECAL, {})}), ERR_INVALID_CHUNK},
        {"MAT_SUPERSMP", Cat({name, Chunk(MAT_SUPERSMP, {})}), ERR_INVALID_CHUNK},
        {"a colour without bytes", Cat({name, Chunk(MAT_AMBIENT, {Chunk(COLOR_F, {F32(1), F32(1), F32(1)})})}),
         ERR_UNFOUND_CHUNK},
        {"extension data and SHIN3PCT are passed over",
         Cat({name, Chunk(MAT_SHIN3PCT, {}), Chunk(XDATA_SECTION, {}), Chunk(MAT_DIFFUSE, {color})}), 0},
    };
    for (auto& row : rows)
    {
        filetsq* f = nullptr;
        databasetsq* db = Load(Put("e.tsq", Chunk(MLIBMAGIC, {Chunk(MAT_ENTRY, {row.children})})), &f);
        materialtsq* m = nullptr;
        GetMaterialByIndextsq(db, 0, &m);
        EXPECT_EQ(ErrorCodes(), row.error ? std::vector<int>{row.error} : std::vector<int>{}) << row.what;
        // A refused entry still yields a record, holding what was read before the error; the name
        // comes first in every row.
        ASSERT_NE(m, nullptr) << row.what;
        EXPECT_STREQ(m->name, "m") << row.what;
        if (!row.error)
        {
            EXPECT_FLOAT_EQ(m->diffuse.blue, 3 / 255.0f);
        }
        ReleaseMaterialtsq(&m);
        ReleaseDatabasetsq(&db);
        // Errors left over from this row would be added to the list that the next row compares.
        Reset();
    }
}

TEST_F(TsqMaterial, AMapNameWithoutRoomForItsTerminatorIsRefused)
{
    // the file walk stops such names already; a tree made in memory can still hold one
    chunktsq* entry = nullptr;
    InitChunkAstsq(&entry, MAT_ENTRY);
    chunktsq* map = nullptr;
    InitChunkAstsq(&map, MAT_TEXMAP);
    AddChildtsq(entry, map);
    chunktsq* name = nullptr;
    // 17 characters, one more than a map name may have.
    static_cast<stringtsq*>(InitChunkAndDatatsq(&name, MAT_MAPNAME))->text = tsqstrdup("seventeen letters");
    AddChildtsq(map, name);
    materialtsq* m = nullptr;
    ReadMaterialEntrytsq(entry, &m);
    EXPECT_EQ(ErrorCodes(), std::vector<int>{ERR_INVALID_CHUNK});
    ASSERT_NE(m, nullptr);
    // The name is left empty, not cut to the 16 characters that would fit.
    EXPECT_STREQ(m->texmap.name, "");
    ReleaseMaterialtsq(&m);
    // Map and name hang below the entry, so this one release covers all three chunks.
    ReleaseChunktsq(&entry);
}

TEST_F(TsqMaterial, MapNamesUpToSixteenCharactersSurviveAFile)
{
    // 16 is the longest name that fits; the test above covers 17.
    for (int length : {1, 12, 13, 15, 16})
    {
        SCOPED_TRACE(length);
        const std::string name(length, 'm');
        materialtsq* m = nullptr;
        InitMaterialtsq(&m);
        std::strcpy(m->name, "mapped");
        std::strcpy(m->texmap.name, name.c_str());
        std::strcpy(m->reflmap.name, name.c_str());
        databasetsq* db = NewDb(DB_MESH_FILE);
        PutMaterialtsq(db, m);
        // Released before the reload, so the names checked below can only come from what the put
        // stored.
        ReleaseMaterialtsq(&m);
        databasetsq* back = Reload(db);
        ASSERT_FALSE(IsErrorPendingtsq());
        materialtsq* got = nullptr;
        GetMaterialByIndextsq(back, 0, &got);
        ASSERT_NE(got, nullptr);
        EXPECT_FALSE(IsErrorPendingtsq());
        EXPECT_EQ(got->texmap.name, name);
        EXPECT_EQ(got->reflmap.name, name);
        ReleaseMaterialtsq(&got);
        ReleaseDatabasetsq(&back);
        ReleaseDatabasetsq(&db);
        Reset();
    }
}

TEST_F(TsqMaterial, CopyingAnEntryReplacesItsNamesake)
{
    databasetsq* made = NewDb(DB_MESH_FILE);
    materialtsq* m = nullptr;
    InitMaterialtsq(&m);
    std::strcpy(m->name, "red plastic");
    std::strcpy(m->texmap.name, "wood.tga");
    m->acubic = 1;
    m->acubicvalue1 = 256;
    PutMaterialtsq(made, m);
    databasetsq* src = Reload(made);
    databasetsq* dst = NewDb(DB_PROJECT_FILE);
    // The same entry is copied twice, by name and then by index. A count of 1 afterwards shows
    // that the second copy took the place of the first.
    CopyMaterialByNametsq(dst, src, "red plastic");
    CopyMaterialByIndextsq(dst, src, 0);
    EXPECT_FALSE(IsErrorPendingtsq());
    EXPECT_EQ(GetMaterialCounttsq(dst), 1u);
    materialtsq* got = nullptr;
    GetMaterialByNametsq(dst, "red plastic", &got);
    ASSERT_NE(got, nullptr);
    EXPECT_FALSE(IsErrorPendingtsq());
    EXPECT_STREQ(got->texmap.name, "wood.tga");
    EXPECT_EQ(got->acubic, 1);
    EXPECT_EQ(got->acubicvalue1, 256);
    DeleteMaterialByNametsq(dst, "red plastic");
    EXPECT_EQ(GetMaterialCounttsq(dst), 0u);
    ReleaseMaterialtsq(&m);
    ReleaseMaterialtsq(&got);
    for (databasetsq* d : {made, src, dst})
        ReleaseDatabasetsq(&d);
}
