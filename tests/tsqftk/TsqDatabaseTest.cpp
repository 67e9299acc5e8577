/*
 * Checks how a database of nested chunks is built, saved, loaded, searched, copied and pruned. A
 * test links chunks into the tree by hand or loads them from a file, calls the library, and
 * compares the tree, the lookups and the saved bytes. Searches rely on object, material and node
 * lists built from the tree, so a chunk linked by hand after its list was built stays unseen until
 * that list is marked stale. Deleting clears a chunk's tag but leaves it among its siblings, so
 * walks over the tree must skip cleared entries.
 */
#include "TsqTestSupport.h"

#include <map>
#include <string>

using namespace tsqtest;

namespace
{
// The Add helpers link chunks straight into the tree and tell no list. Call them before the first
// lookup, or mark the list stale afterwards.
class TsqDatabase : public TsqWithoutKeyframerTest
{
protected:
    static std::string Fixture() { return TsqDataPath("records.tsq"); }

    static chunktsq* AddNamed(chunktsq* parent, uint32_t tag, const char* name)
    {
        chunktsq* c = nullptr;
        stringtsq* s = static_cast<stringtsq*>(InitChunkAndDatatsq(&c, tag));
        s->text = tsqstrdup(name);
        AddChildOrderedtsq(parent, c);
        return c;
    }
    // The name sits in a NODE_HDR child and the instance, if given, in an INSTANCE_NAME child.
    // Lookups join the two with a dot: box with instance one is found as box.one.
    static chunktsq* AddNode(chunktsq* kfdata, uint32_t tag, const char* name, const char* instance = nullptr)
    {
        chunktsq* node = nullptr;
        InitChunkAstsq(&node, tag);
        chunktsq* hdr = nullptr;
        nodehdrtsq* h = static_cast<nodehdrtsq*>(InitChunkAndDatatsq(&hdr, NODE_HDR));
        h->name = tsqstrdup(name);
        h->parentindex = -1;
        AddChildtsq(node, hdr);
        if (instance) AddNamed(node, INSTANCE_NAME, instance);
        AddChildOrderedtsq(kfdata, node);
        return node;
    }
    // A new mesh database with an empty MDATA.
    static databasetsq* NewMesh(chunktsq** mdata)
    {
        databasetsq* db = nullptr;
        InitDatabasetsq(&db);
        CreateNewDatabasetsq(db, DB_MESH_FILE);
        InitChunkAstsq(mdata, MDATA);
        AddChildOrderedtsq(db->root, *mdata);
        return db;
    }
    // The close must come before the read, because the bytes reach the path only when the writing
    // record is closed.
    Bytes Save(databasetsq* db, const char* name)
    {
        std::string path = PathOf(name);
        filetsq* f = OpenFiletsq(path.c_str(), "wb");
        WriteDatabasetsq(f, db);
        CloseFiletsq(f);
        return ReadBytes(path);
    }
};
} // namespace

TEST_F(TsqDatabase, UnknownRootGivesKindZeroWithoutError)
{
    filetsq* f = nullptr;
    // The loader knows no root with tag 0x1234, so the load succeeds, but the kind stays DB_NONE
    // and the MDATA inside is not kept.
    databasetsq* db = Load(Put("u.tsq", Chunk(0x1234, {Chunk(MDATA, {})})), &f);
    ASSERT_NE(db, nullptr);
    EXPECT_FALSE(IsErrorPendingtsq());
    EXPECT_EQ(GetDatabaseKindtsq(db), DB_NONE);
    ASSERT_NE(db->root, nullptr);
    EXPECT_EQ(db->root->children, nullptr);
    CopyObjectByNametsq(db, db, "x");
    EXPECT_EQ(ErrorCodes(), std::vector<int>{ERR_WRONG_DATABASE});
    ReleaseDatabasetsq(&db);
}

TEST_F(TsqDatabase, KindsOfNewDatabases)
{
    databasetsq* db = nullptr;
    InitDatabasetsq(&db);
    EXPECT_EQ(GetDatabaseKindtsq(db), DB_NONE);
    // One record is created anew four times. Ending with 0 shows that a database which had a kind
    // can go back to none.
    for (int kind : {1, 2, 3, 0})
    {
        CreateNewDatabasetsq(db, kind);
        EXPECT_EQ(GetDatabaseKindtsq(db), kind);
    }
    ReleaseDatabasetsq(&db);
    EXPECT_EQ(db, nullptr);
    EXPECT_FALSE(IsErrorPendingtsq());
}

TEST_F(TsqDatabase, DeletedObjectIsNotWrittenAndLengthsAreRight)
{
    chunktsq* mdata = nullptr;
    databasetsq* db = NewMesh(&mdata);
    AddNamed(mdata, NAMED_OBJECT, "a");
    AddNamed(mdata, NAMED_OBJECT, "bb");
    Bytes both = Chunk(M3DMAGIC, {Chunk(MDATA, {Chunk(NAMED_OBJECT, {Str("a")}), Chunk(NAMED_OBJECT, {Str("bb")})})});
    EXPECT_EQ(Save(db, "both.tsq"), both);
    // The root spans the whole file, so its size must equal the bytes written. The second save has
    // to work it out again, as the deleted object no longer counts.
    EXPECT_EQ(db->root->size, both.size());
    DeleteObjectByNametsq(db, "a");
    EXPECT_EQ(mdata->children->tag, uint32_t(NULL_CHUNK)); // cleared, still in the tree
    Bytes one = Chunk(M3DMAGIC, {Chunk(MDATA, {Chunk(NAMED_OBJECT, {Str("bb")})})});
    EXPECT_EQ(Save(db, "one.tsq"), one);
    EXPECT_EQ(db->root->size, one.size());
    chunktsq* found = nullptr;
    FindNamedObjecttsq(db, "a", &found);
    // The delete itself must take the name out of lookups; the test marks nothing stale.
    EXPECT_EQ(found, nullptr);
    FindNamedObjecttsq(db, "bb", &found);
    EXPECT_EQ(found, mdata->children->sibling);
    EXPECT_FALSE(IsErrorPendingtsq());
    ReleaseDatabasetsq(&db);
}

TEST_F(TsqDatabase, SavingOverTheFileBeingReadKeepsItsChunksAndLeavesNoTemporary)
{
    Bytes original = ReadBytes(Fixture());
    std::string path = Put("scene.tsq", original);
    filetsq* in = nullptr;
    databasetsq* db = Load(path, &in);
    ASSERT_NE(db, nullptr);
    filetsq* out = OpenFiletsq(path.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    // The path is the same, but the writer needs its own record: the reader is still the source of
    // the chunk data being saved.
    EXPECT_NE(out, in);
    WriteDatabasetsq(out, db); // chunk data still comes from the file being replaced
    CloseFiletsq(out);
    EXPECT_FALSE(IsErrorPendingtsq());
    Bytes expected = original;
    // Seven bytes, 0x26F to 0x275, are expected as zeros whatever the fixture holds there; the
    // rest must come back unchanged.
    for (size_t i = 0x26F; i < 0x276; ++i)
        expected[i] = 0;
    EXPECT_EQ(ReadBytes(path), expected);
    EXPECT_EQ(Files(), std::vector<std::string>{"scene.tsq"});
    // the reading record still reads the old contents, and a new open reads the new file
    chunktsq* c = nullptr;
    FindChunktsq(db->root, VIEWPORT_DATA, &c);
    ASSERT_NE(c, nullptr);
    // The data is not in memory at this point, so the name checked next has to come from the old
    // contents through the open reader.
    EXPECT_EQ(c->data, nullptr);
    EXPECT_STREQ(static_cast<viewportdatatsq*>(ReadChunkDatatsq(c))->camname, "top");
    filetsq* again = OpenFiletsq(path.c_str(), "rb");
    // The same name and mode would normally share the first reader's record. The file under that
    // name was replaced, so a new record is due.
    EXPECT_NE(again, in);
    ReleaseDatabasetsq(&db);
    CloseFiletsq(in);
    CloseFiletsq(again);
    EXPECT_EQ(Files(), std::vector<std::string>{"scene.tsq"});
}

TEST_F(TsqDatabase, NameListsGoStaleOnlyWhenMarked)
{
    chunktsq* mdata = nullptr;
    databasetsq* db = NewMesh(&mdata);
    AddNamed(mdata, NAMED_OBJECT, "one");
    chunktsq* found = nullptr;
    FindNamedObjecttsq(db, "one", &found);
    EXPECT_NE(found, nullptr);
    chunktsq* two = AddNamed(mdata, NAMED_OBJECT, "two");
    FindNamedObjecttsq(db, "two", &found);
    EXPECT_EQ(found, nullptr); // the list was built before the chunk came
    // Marking makes the next lookup rebuild the list from the tree, which now holds both names.
    MarkObjectListStaletsq(db);
    FindNamedObjecttsq(db, "two", &found);
    EXPECT_EQ(found, two);
    FindNamedObjecttsq(db, "TWO", &found);
    EXPECT_EQ(found, nullptr);
    ReleaseDatabasetsq(&db);
}

TEST_F(TsqDatabase, ListsAndLookupsOfTheFixture)
{
    filetsq* in = nullptr;
    databasetsq* db = Load(Fixture(), &in);
    ASSERT_NE(db, nullptr);
    EXPECT_EQ(GetDatabaseKindtsq(db), DB_MESH_FILE);
    chunktsq* c = nullptr;
    FindNamedObjecttsq(db, "spot", &c);
    // The index counts from 0 over the objects that hold a chunk of the given tag, not over all
    // objects.
    EXPECT_EQ(c, FindNamedObjectByTagtsq(db, DL_SPOTLIGHT, 0));
    EXPECT_EQ(FindNamedObjectByTagtsq(db, N_CAMERA, 1), nullptr);
    FindNamedObjecttsq(db, "box", &c);
    EXPECT_EQ(c, FindNamedObjectByTagtsq(db, N_TRI_OBJECT, 0));
    FindMaterialEntrytsq(db, "red plastic", &c);
    EXPECT_NE(c, nullptr);
    EXPECT_EQ(GetMaterialEntryByIndextsq(db, 0), c);
    EXPECT_EQ(GetMaterialEntryByIndextsq(db, 1), nullptr);
    chunktsq* box = FindNodetsq(db, "box.one", OBJECT_NODE_TAG);
    EXPECT_NE(box, nullptr);
    EXPECT_EQ(FindNodetsq(db, "box", OBJECT_NODE_TAG), nullptr);
    EXPECT_EQ(FindNodeByIndextsq(db, 0, OBJECT_NODE_TAG), box);
    EXPECT_NE(FindNodetsq(db, "omni", LIGHT_NODE_TAG), nullptr);
    EXPECT_EQ(FindNodeByIndextsq(db, 1, LIGHT_NODE_TAG), nullptr);
    EXPECT_FALSE(IsErrorPendingtsq());
    ReleaseDatabasetsq(&db);
}

TEST_F(TsqDatabase, LookupsByIndexAndNameInAnyOrderAndAfterDeletes)
{
    // Objects a, c, d hold meshes and b a camera; nodes are cameras x, y, x and an object node
    // m ahead of them that holds a stray camera node x of its own.
    chunktsq* mdata = nullptr;
    databasetsq* db = NewMesh(&mdata);
    std::map<std::string, chunktsq*> objects;
    for (const char* name : {"a", "b", "c", "d"})
    {
        chunktsq* object = objects[name] = AddNamed(mdata, NAMED_OBJECT, name);
        chunktsq* inner = nullptr;
        // The chunk inside decides which index sequence an object joins: the meshes a, c, d are 0,
        // 1, 2, and b is camera 0.
        InitChunkAstsq(&inner, name[0] == 'b' ? N_CAMERA : N_TRI_OBJECT);
        AddChildtsq(object, inner);
    }
    chunktsq* kfdata = nullptr;
    InitChunkAstsq(&kfdata, KFDATA);
    AddChildOrderedtsq(db->root, kfdata);
    chunktsq* m = AddNode(kfdata, OBJECT_NODE_TAG, "m");
    // This node lies inside m, not directly under KFDATA. FindNodetsq and FindNodeByIndextsq pass
    // over it, while FindNodeTagByNametsq comes upon it.
    chunktsq* stray = AddNode(m, CAMERA_NODE_TAG, "x");
    chunktsq* x1 = AddNode(kfdata, CAMERA_NODE_TAG, "x");
    chunktsq* y = AddNode(kfdata, CAMERA_NODE_TAG, "y");
    chunktsq* x2 = AddNode(kfdata, CAMERA_NODE_TAG, "x");

    // Forward, back, past the end and across kinds.
    const struct
    {
        int tag, index;
        const char* name; // null: none
    } walk[] = {{N_TRI_OBJECT, 0, "a"}, {N_TRI_OBJECT, 1, "c"}, {N_TRI_OBJECT, 2, "d"}, {N_TRI_OBJECT, 3, nullptr},
                {N_TRI_OBJECT, 1, "c"}, {N_TRI_OBJECT, 0, "a"}, {N_CAMERA, 0, "b"},       {N_TRI_OBJECT, 2, "d"},
                {N_CAMERA, 1, nullptr}};
    for (const auto& step : walk)
        EXPECT_EQ(FindNamedObjectByTagtsq(db, step.tag, step.index), step.name ? objects[step.name] : nullptr)
            << step.tag << " " << step.index;
    // This lookup matters for the next step: c is third in the list now and second once b is gone,
    // so a remembered position would then give d.
    EXPECT_EQ(FindNamedObjectByTagtsq(db, N_TRI_OBJECT, 1), objects["c"]);
    DeleteObjectByNametsq(db, "b"); // the list closes up ahead of c
    EXPECT_EQ(FindNamedObjectByTagtsq(db, N_TRI_OBJECT, 1), objects["c"]);
    DeleteObjectByIndextsq(db, N_TRI_OBJECT, 1);
    EXPECT_EQ(FindNamedObjectByTagtsq(db, N_TRI_OBJECT, 1), objects["d"]);
    EXPECT_EQ(FindNamedObjectByTagtsq(db, N_TRI_OBJECT, 2), nullptr);

    EXPECT_EQ(FindNodeByIndextsq(db, 2, CAMERA_NODE_TAG), x2);
    EXPECT_EQ(FindNodeByIndextsq(db, 0, CAMERA_NODE_TAG), x1);
    EXPECT_EQ(FindNodetsq(db, "x", CAMERA_NODE_TAG), x1);
    EXPECT_EQ(FindNodetsq(db, "y", CAMERA_NODE_TAG), y);
    EXPECT_EQ(FindNodetsq(db, "y", OBJECT_NODE_TAG), nullptr);
    chunktsq* found = nullptr;
    // This search descends. It takes the first camera node it meets, the one inside m, and goes on
    // only along that node's siblings, so y is missed although FindNodetsq finds it.
    FindNodeTagByNametsq(db, "x", CAMERA_NODE_TAG, &found);
    EXPECT_EQ(found, stray); // found first, then its siblings, which hold no y
    FindNodeTagByNametsq(db, "y", CAMERA_NODE_TAG, &found);
    EXPECT_EQ(found, nullptr);
    EXPECT_EQ(FindNodeByIndextsq(db, 1, CAMERA_NODE_TAG), y);
    // With m cleared the search starts at x1 and reaches y. The chunk was cleared directly and not
    // through a node delete, so the node list is marked stale by hand.
    ClearChunktsq(m);
    MarkNodeListStaletsq(db);
    EXPECT_EQ(FindNodeByIndextsq(db, 1, CAMERA_NODE_TAG), y);
    FindNodeTagByNametsq(db, "y", CAMERA_NODE_TAG, &found);
    EXPECT_EQ(found, y);
    // Removes x1, so the name x falls to x2 and y moves from camera 1 to camera 0.
    DeleteNodeByIndextsq(db, 0, CAMERA_NODE_TAG);
    EXPECT_EQ(FindNodetsq(db, "x", CAMERA_NODE_TAG), x2);
    EXPECT_EQ(FindNodeByIndextsq(db, 0, CAMERA_NODE_TAG), y);
    FindNodeTagByNametsq(db, "x", CAMERA_NODE_TAG, &found);
    EXPECT_EQ(found, x2);
    EXPECT_FALSE(IsErrorPendingtsq());
    ReleaseDatabasetsq(&db);
}

TEST_F(TsqDatabase, WithoutKfdataEveryNodeLookupIsNull)
{
    databasetsq* db = nullptr;
    InitDatabasetsq(&db);
    CreateNewDatabasetsq(db, DB_MESH_FILE);
    EXPECT_EQ(FindNodetsq(db, "x", OBJECT_NODE_TAG), nullptr);
    EXPECT_EQ(FindNodeByIndextsq(db, 0, CAMERA_NODE_TAG), nullptr);
    EXPECT_FALSE(IsErrorPendingtsq());
    ReleaseDatabasetsq(&db);
}

TEST_F(TsqDatabase, CopyingACameraNodeBringsItsTargetAndReplacesBoth)
{
    databasetsq* src = nullptr;
    databasetsq* dst = nullptr;
    InitDatabasetsq(&src);
    InitDatabasetsq(&dst);
    CreateNewDatabasetsq(src, DB_MESH_FILE);
    CreateNewDatabasetsq(dst, DB_MESH_FILE);
    chunktsq* kf = nullptr;
    InitChunkAstsq(&kf, KFDATA);
    AddChildOrderedtsq(src->root, kf);
    // A camera node and its target share a name under different tags. That name ties them together
    // when the camera is copied or deleted.
    AddNode(kf, CAMERA_NODE_TAG, "cam");
    AddNode(kf, TARGET_NODE_TAG, "cam");
    AddNode(kf, OBJECT_NODE_TAG, "box", "one");
    CopyNodeByNametsq(dst, src, "cam", CAMERA_NODE_TAG);
    CopyNodeByNametsq(dst, src, "cam", CAMERA_NODE_TAG);
    CopyNodeByIndextsq(dst, src, 0, OBJECT_NODE_TAG);
    EXPECT_FALSE(IsErrorPendingtsq());
    chunktsq* dkf = nullptr;
    FindNextChunktsq(dst->root->children, KFDATA, &dkf);
    ASSERT_NE(dkf, nullptr);
    std::vector<uint32_t> live;
    // Replaced nodes may remain here with a zero tag and are skipped. The second copy of the
    // camera replaces the first pair, so target, camera and box are left, in that order.
    for (chunktsq* c = dkf->children; c; c = c->sibling)
        if (c->tag) live.push_back(c->tag);
    EXPECT_EQ(live, (std::vector<uint32_t>{TARGET_NODE_TAG, CAMERA_NODE_TAG, OBJECT_NODE_TAG}));
    EXPECT_NE(FindNodetsq(dst, "cam", TARGET_NODE_TAG), nullptr);
    EXPECT_NE(FindNodetsq(dst, "box.one", OBJECT_NODE_TAG), nullptr);
    DeleteNodeByNametsq(dst, "cam", CAMERA_NODE_TAG);
    EXPECT_EQ(FindNodetsq(dst, "cam", TARGET_NODE_TAG), nullptr);
    ReleaseDatabasetsq(&src);
    ReleaseDatabasetsq(&dst);
}

TEST_F(TsqDatabase, CopyingAnObjectReplacesItsNamesake)
{
    databasetsq* src = nullptr;
    databasetsq* dst = nullptr;
    filetsq* in = nullptr;
    src = Load(Fixture(), &in);
    InitDatabasetsq(&dst);
    CreateNewDatabasetsq(dst, DB_PROJECT_FILE);
    CopyObjectByNametsq(dst, src, "cam");
    CopyObjectByNametsq(dst, src, "cam");
    CopyObjectByIndextsq(dst, src, N_TRI_OBJECT, 0);
    EXPECT_FALSE(IsErrorPendingtsq());
    chunktsq* cam = nullptr;
    FindNamedObjecttsq(dst, "cam", &cam);
    ASSERT_NE(cam, nullptr);
    chunktsq* n = nullptr;
    FindChunktsq(cam, N_CAMERA, &n);
    ncameratsq* data = static_cast<ncameratsq*>(ReadChunkDatatsq(n));
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->focal, 50.0f);
    int live = 0;
    chunktsq* mdata = nullptr;
    FindChunktsq(dst->root, MDATA, &mdata);
    // A cleared namesake no longer has the NAMED_OBJECT tag, so the two copies of cam count once;
    // the mesh makes it 2.
    for (chunktsq* c = mdata->children; c; c = c->sibling)
        live += c->tag == NAMED_OBJECT;
    EXPECT_EQ(live, 2);
    ReleaseDatabasetsq(&src);
    ReleaseDatabasetsq(&dst);
}

TEST_F(TsqDatabase, XdataEntryDropsAForeignChunkAndWhatFollows)
{
    // Reading the entry stops at the unknown tag 0x1234, so the string after it is lost too,
    // although its own tag is known. No error is raised.
    Bytes file = Chunk(M3DMAGIC, {Chunk(MDATA, {Chunk(XDATA_SECTION, {Chunk(XDATA_ENTRY, {
        Chunk(XDATA_APPNAME, {Str("app")}), Chunk(0x1234, {U32(0)}), Chunk(XDATA_STRING, {Str("x")})})})})});
    filetsq* f = nullptr;
    databasetsq* db = Load(Put("x.tsq", file), &f);
    ASSERT_NE(db, nullptr);
    EXPECT_FALSE(IsErrorPendingtsq());
    chunktsq* entry = nullptr;
    FindChunktsq(db->root, XDATA_ENTRY, &entry);
    ASSERT_NE(entry, nullptr);
    ASSERT_NE(entry->children, nullptr);
    EXPECT_EQ(entry->children->tag, uint32_t(XDATA_APPNAME));
    EXPECT_EQ(entry->children->sibling, nullptr);
    ReleaseDatabasetsq(&db);
}

TEST_F(TsqDatabase, KeyframerStepsRunWhenSet)
{
    // Static, so the lambdas reach them without a capture. They are set to zero because statics
    // outlive one run of the test.
    static int loads, saves, releases;
    loads = saves = releases = 0;
    kfstepstsq steps{[](databasetsq*) { ++loads; }, [](databasetsq*) { ++saves; },
                     [](databasetsq*, int level) { releases += level; }};
    SetKeyframerStepstsq(&steps);
    databasetsq* db = nullptr;
    InitDatabasetsq(&db);
    CreateNewDatabasetsq(db, DB_MESH_FILE);
    Save(db, "k.tsq");
    filetsq* f = nullptr;
    databasetsq* back = Load(PathOf("k.tsq"), &f);
    // The library holds the address of a local, so it must let go before the test returns. The
    // releases below then run without the steps.
    SetKeyframerStepstsq(nullptr);
    // This adds up the levels passed, so 4 is a sum, not a number of calls.
    EXPECT_EQ(releases, 4);
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(loads, 1);
    ReleaseDatabasetsq(&db);
    ReleaseDatabasetsq(&back);
}

// Puts keep the object and material lists up to date rather than marking them for a rebuild:
// after every put, replacement and deletion they hold what a list rebuilt from the tree holds,
// and lookups by name (hashed once a list is long) find the first of a name.
TEST_F(TsqDatabase, ListsKeptByPutsHoldWhatRebuiltListsHold)
{
    databasetsq* db = nullptr;
    InitDatabasetsq(&db);
    CreateNewDatabasetsq(db, DB_MESH_FILE);
    // One mesh, material and camera are renamed and put again and again, so the database must keep
    // its own copy of each name.
    meshtsq* mesh = nullptr;
    InitMeshtsq(&mesh, 3, 1, 0);
    materialtsq* material = nullptr;
    InitMaterialtsq(&material);
    cameratsq* camera = nullptr;
    InitCameratsq(&camera);
    using Entries = std::vector<std::pair<std::string, chunktsq*>>;
    // Turns a list into name and chunk pairs, so one comparison covers order, names and chunk
    // identity. A null list gives an empty result.
    auto entries = [](const chunklisttsq* list) {
        Entries out;
        for (uint32_t i = 0; list && i < list->count; ++i)
            out.emplace_back(list->list[i].name ? list->list[i].name : "<null>", list->list[i].chunk);
        return out;
    };
    // The lists and lookups are recorded before the stale marks; taken later, both sides would
    // come from rebuilt lists and the comparison would prove nothing. Each check leaves fresh
    // lists behind, which later puts then update.
    auto check = [&](const std::string& step) {
        chunktsq* found = nullptr;
        FindNamedObjecttsq(db, "o0", &found); // brings a stale list up to date
        FindMaterialEntrytsq(db, "m0", &found);
        const Entries objects = entries(db->objectlist), materials = entries(db->materiallist);
        std::vector<chunktsq*> byName;
        for (const auto& [name, chunk] : objects)
        {
            FindNamedObjecttsq(db, name.c_str(), &found);
            byName.push_back(found);
        }
        MarkObjectListStaletsq(db);
        MarkMaterialListStaletsq(db);
        FindNamedObjecttsq(db, "o0", &found);
        FindMaterialEntrytsq(db, "m0", &found);
        EXPECT_EQ(objects, entries(db->objectlist)) << step;
        EXPECT_EQ(materials, entries(db->materiallist)) << step;
        for (size_t i = 0; i < objects.size(); ++i)
        {
            FindNamedObjecttsq(db, objects[i].first.c_str(), &found);
            EXPECT_EQ(byName[i], found) << step << " " << objects[i].first;
        }
        FindNamedObjecttsq(db, "nobody", &found);
        EXPECT_EQ(found, nullptr) << step;
    };
    // The checks fall at 0, 9, 18, 27 and 36, so the lists are compared both while short and when
    // longer.
    for (int i = 0; i < 40; ++i)
    {
        std::snprintf(mesh->name, sizeof mesh->name, "o%d", i);
        PutMeshtsq(db, mesh);
        std::snprintf(material->name, sizeof material->name, "m%d", i);
        PutMaterialtsq(db, material);
        if (i % 9 == 0) check("put " + std::to_string(i));
    }
    std::strcpy(mesh->name, "o5");
    PutMeshtsq(db, mesh); // reused in place
    check("mesh put again");
    std::strcpy(camera->name, "o7");
    PutCameratsq(db, camera); // the old object cleared, a new one added
    check("camera over a mesh");
    std::strcpy(material->name, "m3");
    PutMaterialtsq(db, material);
    check("material put again");
    // The new o9 and m9 follow cleared chunks of the same name and must be listed as new entries.
    // The name o40 is unused so far, as the loop ends at o39.
    DeleteObjectByNametsq(db, "o9");
    DeleteMaterialByNametsq(db, "m9");
    for (const char* name : {"o9", "o40"})
    {
        std::strcpy(mesh->name, name);
        PutMeshtsq(db, mesh);
    }
    std::strcpy(material->name, "m9");
    PutMaterialtsq(db, material);
    check("after deletes");
    chunktsq* found = nullptr;
    FindNamedObjecttsq(db, "o7", &found);
    // The camera that took over o7 is the only one, hence index 0. The name must lead to it, not
    // to the cleared mesh.
    EXPECT_EQ(found, FindNamedObjectByTagtsq(db, N_CAMERA, 0));
    EXPECT_FALSE(IsErrorPendingtsq());
    ReleaseMeshtsq(&mesh);
    ReleaseMaterialtsq(&material);
    ReleaseCameratsq(&camera);
    ReleaseDatabasetsq(&db);
}
