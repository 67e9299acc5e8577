// Object, omni light, spot light and camera motion records: defaults, puts, gets and a file round
// trip of all four.
#include "TsqKfTestSupport.h"

using namespace tsqtest;

namespace
{
// Takes object, omni light, spot light and camera motion records through their whole path: an Init
// call allocates a record, Fill or direct assignments set it, a Put call turns it into nodes of a
// database, and a Get call builds a new record from those nodes. The tests check both ends, the
// nodes with their child chunks and the records that come back. Records belong to the test and are
// released by it, while the databases come from the fixture. Errors stay pending until they are
// cleared, so one check after a run of calls covers the whole run.
class TsqMotion : public TsqKfTest
{
};

// The cast is unchecked, so T must be the type the group really holds: pointtsq for pos and scale,
// kfrotationtsq for rot, float for fov, roll, hot and fall. A hide group has no values, so the
// result would be null there.
template <typename T>
T* Values(const kftrackgrouptsq& g)
{
    return static_cast<T*>(g.values);
}

// Gives the group count keys at frames 0, 10, 20 ... with varied spline values, and values from
// `value` (index, component).
void Fill(kftrackgrouptsq& g, uint32_t count, uint32_t floats, uint16_t flags = 0)
{
    // The arrays of an earlier Init are freed first, so a group can be filled whatever count it
    // was made with. Both pointers must therefore be null or come from the library's allocator.
    tsqfree(g.keys);
    tsqfree(g.values);
    g.count = count;
    g.flags = flags;
    g.keys = static_cast<keyheadertsq*>(tsqcalloc("test", __LINE__, count, sizeof(keyheadertsq)));
    // With no floats per key the values stay null, which is the form of a hide group: keys alone.
    g.values = floats ? tsqcalloc("test", __LINE__, count, floats * sizeof(float)) : nullptr;
    for (uint32_t i = 0; i < count; ++i)
    {
        keyheadertsq& k = g.keys[i];
        k.time = 10 * i;
        // The flags repeat every three keys: keys 0 and 3 have none, keys 1 and 4 have tension,
        // continuity and bias, keys 2 and 5 have the two ease values. A group of three or more
        // keys thus has key headers of three different sizes in the file.
        k.rflags = i % 3 == 0 ? 0 : i % 3 == 1 ? 0x0007 : 0x0018;
        // A float is set only where its flag is set, because only flagged floats are written to a
        // file. A value without its flag would come back as 0 and break the byte comparison of a
        // round trip. Key 1 gets tension 0.25 and key 4 gets 1.0.
        if (k.rflags & KEY_USE_TENS) k.tension = 0.25f * float(i);
        if (k.rflags & KEY_USE_CONT) k.continuity = -0.5f;
        if (k.rflags & KEY_USE_BIAS) k.bias = 0.125f;
        if (k.rflags & KEY_USE_EASE_TO) k.easeto = 1.0f;
        if (k.rflags & KEY_USE_EASE_FROM) k.easefrom = 0.75f;
        // Key 2, component 1 gets 2 + 0.5 + 0.25 = 2.75. Such sums are exact in a float, so
        // comparing bytes is sound, and the added 0.25 keeps every value away from 0, so a lost
        // value can't pass for a zeroed one.
        for (uint32_t f = 0; f < floats; ++f)
            static_cast<float*>(g.values)[i * floats + f] = float(i) + 0.5f * float(f) + 0.25f;
    }
}

// Compares two groups byte by byte; valuesize is the size of one key's value, or 0 for a group
// without values. A failed assertion leaves only this helper, and the calling test goes on.
void ExpectSameGroup(const kftrackgrouptsq& a, const kftrackgrouptsq& b, size_t valuesize, const char* what)
{
    SCOPED_TRACE(what);
    // The count must match before anything else, since the lengths below come from a alone and
    // would run past the arrays of a shorter b.
    ASSERT_EQ(a.count, b.count);
    EXPECT_EQ(a.flags, b.flags);
    // An empty group may have null arrays, which memcmp must not be given even for a length of 0.
    if (a.count == 0) return;
    // Whole keys are compared, so floats whose flag is off have to agree too; Fill leaves them at
    // zero.
    EXPECT_EQ(std::memcmp(a.keys, b.keys, a.count * sizeof(keyheadertsq)), 0);
    if (valuesize) { EXPECT_EQ(std::memcmp(a.values, b.values, a.count * valuesize), 0); }
}
} // namespace

TEST_F(TsqMotion, InitDefaults)
{
    kfmeshtsq* m = nullptr;
    // The last count is that of hide and the one before it that of morph, so this record starts
    // without hide keys.
    InitObjectMotiontsq(&m, 2, 2, 2, 1, 0);
    ASSERT_NE(m, nullptr);
    EXPECT_STREQ(m->name, "");
    EXPECT_EQ(m->morphsmooth, 24.0f);
    ASSERT_EQ(m->rot.count, 2u);
    for (int i = 0; i < 2; ++i)
    {
        // The default rotation is an angle of 0 about the z axis: no turn, but still a usable axis
        // of length 1.
        kfrotationtsq r = Values<kfrotationtsq>(m->rot)[i];
        EXPECT_EQ(r.angle, 0.0f);
        EXPECT_EQ(r.x, 0.0f);
        EXPECT_EQ(r.y, 0.0f);
        EXPECT_EQ(r.z, 1.0f);
        pointtsq s = Values<pointtsq>(m->scale)[i];
        // The sums stand for the three components: 3 for a scale of 1, 1, 1 and 0 for a position
        // at the origin.
        EXPECT_EQ(s.x + s.y + s.z, 3.0f);
        pointtsq p = Values<pointtsq>(m->pos)[i];
        EXPECT_EQ(p.x + p.y + p.z, 0.0f);
        EXPECT_EQ(m->pos.keys[i].time, 0u);
        EXPECT_EQ(m->pos.keys[i].rflags, 0u);
    }
    const char* morph = Values<kfmorphnametsq>(m->morph)[0].name;
    // A default morph name is one space followed by zeros. The whole field is compared, since a
    // string comparison would stop at the first zero and miss stray bytes behind it.
    EXPECT_EQ(std::memcmp(morph, " \0\0\0\0\0\0\0\0\0\0\0\0", TSQ_MORPH_NAME_SIZE), 0);
    EXPECT_EQ(m->hide.count, 0u);
    EXPECT_EQ(m->hide.keys, nullptr);
    // Counts of 0 keep a group as it was.
    keyheadertsq* poskeys = m->pos.keys;
    // The pointer is no longer null, so the existing record is reused and only the group with a
    // nonzero count changes.
    InitObjectMotiontsq(&m, 0, 0, 0, 0, 3);
    // Comparing the address shows that the array was kept in place, not freed and made again with
    // equal content.
    EXPECT_EQ(m->pos.keys, poskeys);
    EXPECT_EQ(m->pos.count, 2u);
    EXPECT_EQ(m->hide.count, 3u);
    EXPECT_NE(m->hide.keys, nullptr);
    EXPECT_EQ(m->hide.values, nullptr);
    ReleaseObjectMotiontsq(&m);
    // Release also clears the caller's pointer, which lets a test hand the same variable to a
    // later Init or Get.
    EXPECT_EQ(m, nullptr);

    kfomnitsq* o = nullptr;
    InitOmnilightMotiontsq(&o, 1, 1);
    EXPECT_EQ(Values<colorftsq>(o->color)[0].red, 1.0f);
    EXPECT_EQ(Values<colorftsq>(o->color)[0].green, 1.0f);
    EXPECT_EQ(Values<colorftsq>(o->color)[0].blue, 1.0f);
    EXPECT_EQ(Values<pointtsq>(o->pos)[0].x, 0.0f);
    ReleaseOmnilightMotiontsq(&o);

    kfspottsq* s = nullptr;
    InitSpotlightMotiontsq(&s, 1, 1, 1, 1, 1, 1);
    // A spot light starts black, unlike the white omni light above.
    EXPECT_EQ(Values<colorftsq>(s->color)[0].red + Values<colorftsq>(s->color)[0].green + Values<colorftsq>(s->color)[0].blue, 0.0f);
    EXPECT_EQ(Values<float>(s->hot)[0], 90.0f);
    EXPECT_EQ(Values<float>(s->fall)[0], 90.0f);
    EXPECT_EQ(Values<float>(s->roll)[0], 0.0f);
    EXPECT_EQ(s->tpos.count, 1u);
    ReleaseSpotlightMotiontsq(&s);

    kfcameratsq* c = nullptr;
    InitCameraMotiontsq(&c, 1, 1, 1, 1);
    EXPECT_EQ(Values<float>(c->fov)[0], 60.0f);
    EXPECT_EQ(Values<float>(c->roll)[0], 0.0f);
    ReleaseCameraMotiontsq(&c);
    EXPECT_FALSE(IsErrorPendingtsq());
}

TEST_F(TsqMotion, ChildOrderOfAnObjectPut)
{
    // Each row shows what makes an optional chunk appear: the dummy name brings BOUNDBOX, a
    // non-empty instance brings INSTANCE_NAME, and bit 0 of flags2 brings MORPH_SMOOTH. The last
    // row has flags2 2, so a nonzero value without that bit is not enough.
    struct Case
    {
        const char* name;
        const char* instance;
        uint16_t flags2;
        bool values;
        std::vector<uint32_t> tags;
    } cases[] = {
        {"$$$DUMMY", "box", 1, true,
         {NODE_ID, NODE_HDR, INSTANCE_NAME, BOUNDBOX, MORPH_SMOOTH, PIVOT, POS_TRACK_TAG, ROT_TRACK_TAG, SCL_TRACK_TAG,
          MORPH_TRACK_TAG, HIDE_TRACK_TAG}},
        {"ball", "", 0, true, {NODE_ID, NODE_HDR, PIVOT, POS_TRACK_TAG, ROT_TRACK_TAG, SCL_TRACK_TAG, MORPH_TRACK_TAG, HIDE_TRACK_TAG}},
        {"ball", "", 2, false, {NODE_ID, NODE_HDR, PIVOT, HIDE_TRACK_TAG}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        databasetsq* db = NewDatabase();
        kfmeshtsq* m = nullptr;
        InitObjectMotiontsq(&m, 3, 3, 3, 3, 3);
        strcpy(m->name, c.name);
        strcpy(m->instance, c.instance);
        m->flags2 = c.flags2;
        // The hide group is left out of this list because it has no values in any case. Its keys
        // alone make a track, so HIDE_TRACK_TAG remains in the third row while the other four
        // tracks disappear.
        if (!c.values)
            for (kftrackgrouptsq* g : {&m->pos, &m->rot, &m->scale, &m->morph})
            {
                tsqfree(g->values);
                g->values = nullptr; // count 3 without values: no track
            }
        PutObjectMotiontsq(db, m);
        // The record is gone before the node is looked at, so the node has to hold its own copies.
        ReleaseObjectMotiontsq(&m);
        ASSERT_FALSE(IsErrorPendingtsq());
        // Asserted, not just expected, because the next line takes the first node.
        ASSERT_EQ(KfNodes(db).size(), 1u);
        chunktsq* node = KfNodes(db)[0];
        EXPECT_EQ(ChildTags(node), c.tags);
        // A put leaves the id at -1; real numbers come later from ParentNamesToIdstsq.
        EXPECT_EQ(NodeIdOf(node), -1);
        EXPECT_EQ(ParentText(node), ""); // the record's parent is always passed
    }
}

// A target node stands before its spot light or camera, carries the same name and gets the lower id.
TEST_F(TsqMotion, TargetsArePutBeforeTheirLightOrCamera)
{
    databasetsq* db = NewDatabase();
    kfomnitsq* o = nullptr;
    // The omni light is put first and still ends up last below, which shows that the node order
    // follows the tags and not the order of the puts.
    InitOmnilightMotiontsq(&o, 1, 1);
    strcpy(o->name, "omni");
    PutOmnilightMotiontsq(db, o);
    ReleaseOmnilightMotiontsq(&o);
    kfspottsq* s = nullptr;
    InitSpotlightMotiontsq(&s, 1, 1, 1, 1, 1, 2);
    strcpy(s->name, "spot");
    // The target has a parent and flags of its own, apart from those of the light; the parent is
    // read back from the target node below.
    strcpy(s->tparent, "omni");
    s->tflags1 = 4;
    PutSpotlightMotiontsq(db, s);
    kfcameratsq* c = nullptr;
    InitCameraMotiontsq(&c, 1, 1, 1, 1);
    strcpy(c->name, "cam");
    PutCameraMotiontsq(db, c);
    ASSERT_FALSE(IsErrorPendingtsq());
    std::vector<uint32_t> tags;
    for (chunktsq* n : KfNodes(db))
        tags.push_back(n->tag);
    // LIGHT_NODE_TAG has no rank: it follows the ranked node tags.
    EXPECT_EQ(tags, (std::vector<uint32_t>{L_TARGET_NODE_TAG, SPOTLIGHT_NODE_TAG, TARGET_NODE_TAG, CAMERA_NODE_TAG, LIGHT_NODE_TAG}));
    std::vector<chunktsq*> nodes = KfNodes(db);
    // A target node carries a position track and no other, here made from the tpos group of the
    // spot light.
    EXPECT_EQ(ChildTags(nodes[0]), (std::vector<uint32_t>{NODE_ID, NODE_HDR, POS_TRACK_TAG}));
    EXPECT_EQ(ChildTags(nodes[1]), (std::vector<uint32_t>{NODE_ID, NODE_HDR, POS_TRACK_TAG, COL_TRACK_TAG, HOT_TRACK_TAG,
                                                          FALL_TRACK_TAG, ROLL_TRACK_TAG}));
    EXPECT_EQ(ChildTags(nodes[3]), (std::vector<uint32_t>{NODE_ID, NODE_HDR, POS_TRACK_TAG, FOV_TRACK_TAG, ROLL_TRACK_TAG}));
    chunktsq* found = nullptr;
    // A light and its target share one name, so a search has to give the tag as well to tell them
    // apart.
    FindNodeTagByNametsq(db, "spot", L_TARGET_NODE_TAG, &found);
    EXPECT_EQ(found, nodes[0]);
    FindNodeTagByNametsq(db, "cam", TARGET_NODE_TAG, &found);
    EXPECT_EQ(found, nodes[2]);
    EXPECT_EQ(ParentText(nodes[0]), "omni");
    // Ids are given in node order starting at 0: the spot light's target gets 0, the spot light 1
    // and the omni light, last of five, 4.
    ParentNamesToIdstsq(db);
    EXPECT_EQ(NodeIdOf(nodes[0]), 0);
    EXPECT_EQ(NodeIdOf(nodes[1]), 1);
    EXPECT_EQ(NodeIdOf(nodes[4]), 4);
    // Target nodes are not counted as lights or cameras, so five nodes give one spot light and one
    // camera.
    EXPECT_EQ(GetSpotlightMotionCounttsq(db), 1u);
    EXPECT_EQ(GetCameraMotionCounttsq(db), 1u);
    ReleaseSpotlightMotiontsq(&s);
    ReleaseCameraMotiontsq(&c);
}

TEST_F(TsqMotion, GetsCopyOrTakeOverButNeverShare)
{
    databasetsq* db = NewDatabase();
    kfmeshtsq* m = nullptr;
    InitObjectMotiontsq(&m, 2, 0, 0, 0, 0);
    strcpy(m->name, "box");
    // Replaces the two default keys from the Init call, so the later comparison works on varied
    // values and not on defaults.
    Fill(m->pos, 2, 3);
    PutObjectMotiontsq(db, m);
    kfomnitsq* o = nullptr;
    InitOmnilightMotiontsq(&o, 0, 0);
    strcpy(o->name, "lamp");
    Fill(o->pos, 3, 3);
    PutOmnilightMotiontsq(db, o);
    ASSERT_FALSE(IsErrorPendingtsq());

    kfmeshtsq* gm = nullptr;
    GetObjectMotionByNametsq(db, "box", &gm);
    kfomnitsq* go = nullptr;
    GetOmnilightMotionByNametsq(db, "lamp", &go);
    ASSERT_NE(gm, nullptr);
    ASSERT_NE(go, nullptr);
    chunktsq* track = nullptr;
    // The lookup comes after the get, to see whether the get left the node's own track intact: its
    // data must still be there with both keys.
    FindChunktsq(KfNodes(db)[0], POS_TRACK_TAG, &track);
    kftracktsq* t = static_cast<kftracktsq*>(track->data);
    ASSERT_NE(t, nullptr);
    EXPECT_NE(gm->pos.keys, t->keys); // the copy's arrays were taken over, not the node's
    EXPECT_EQ(t->header.keycount, 2u);
    // Released through the fixture's own entry. From here on db, track and t point to freed memory
    // and must not be used; only the records may be.
    ReleaseDatabasetsq(&mDatabases[0]); // the records outlive the database
    // If a record still shared an array with the database, this comparison would read freed
    // memory.
    ExpectSameGroup(gm->pos, m->pos, sizeof(pointtsq), "object position");
    ExpectSameGroup(go->pos, o->pos, sizeof(pointtsq), "omni position");
    ReleaseObjectMotiontsq(&gm);
    ReleaseOmnilightMotiontsq(&go);
    ReleaseObjectMotiontsq(&m);
    ReleaseOmnilightMotiontsq(&o);
}

// A spot light without target: by name it is filled with an empty target, by index it is not.
TEST_F(TsqMotion, SpotByIndexNeedsItsTarget)
{
    databasetsq* db = NewDatabase();
    kfspottsq* s = nullptr;
    // The last count is that of the target. At 0 no target node is put, as the node list below
    // confirms.
    InitSpotlightMotiontsq(&s, 1, 0, 0, 0, 0, 0);
    strcpy(s->name, "spot");
    PutSpotlightMotiontsq(db, s);
    ReleaseSpotlightMotiontsq(&s);
    kfcameratsq* c = nullptr;
    InitCameraMotiontsq(&c, 1, 0, 0, 0);
    strcpy(c->name, "cam");
    PutCameraMotiontsq(db, c);
    ReleaseCameraMotiontsq(&c);
    ASSERT_FALSE(IsErrorPendingtsq());
    std::vector<uint32_t> tags;
    for (chunktsq* n : KfNodes(db))
        tags.push_back(n->tag);
    EXPECT_EQ(tags, (std::vector<uint32_t>{SPOTLIGHT_NODE_TAG, CAMERA_NODE_TAG}));

    kfspottsq* byindex = nullptr;
    // Index 0 is in range, yet the pointer stays null and no error is raised, so a caller has to
    // test the result itself.
    GetSpotlightMotionByIndextsq(db, 0, &byindex);
    EXPECT_EQ(byindex, nullptr);
    kfspottsq* byname = nullptr;
    GetSpotlightMotionByNametsq(db, "spot", &byname);
    ASSERT_NE(byname, nullptr);
    EXPECT_STREQ(byname->name, "spot");
    EXPECT_EQ(byname->pos.count, 1u);
    EXPECT_EQ(byname->tpos.count, 0u);
    EXPECT_STREQ(byname->tparent, "");
    ReleaseSpotlightMotiontsq(&byname);
    // A camera is filled by index also without its target.
    kfcameratsq* cam = nullptr;
    GetCameraMotionByIndextsq(db, 0, &cam);
    ASSERT_NE(cam, nullptr);
    EXPECT_STREQ(cam->name, "cam");
    EXPECT_EQ(cam->tpos.count, 0u);
    ReleaseCameraMotiontsq(&cam);
    // One past the last camera: the pointer, cleared by the release above, stays null without an
    // error.
    GetCameraMotionByIndextsq(db, 1, &cam);
    EXPECT_EQ(cam, nullptr);
    EXPECT_FALSE(IsErrorPendingtsq());
}

TEST_F(TsqMotion, DuplicateOmniNamesResolveToTheFirst)
{
    databasetsq* db = NewDatabase();
    // The two lights differ only in their number of position keys, 2 and 5, which tells later
    // which of them was read.
    for (uint32_t keys : {2u, 5u})
    {
        kfomnitsq* o = nullptr;
        InitOmnilightMotiontsq(&o, keys, 0);
        strcpy(o->name, "lamp");
        PutOmnilightMotiontsq(db, o);
        ReleaseOmnilightMotiontsq(&o);
    }
    EXPECT_EQ(GetOmnilightMotionCounttsq(db), 2u);
    // The index leads to a name, and the name to the first node that has it. Index 1 stands for
    // the light with 5 keys but gives the record with 2, while the count above still includes
    // both.
    for (uint32_t index : {0u, 1u})
    {
        kfomnitsq* o = nullptr;
        GetOmnilightMotionByIndextsq(db, index, &o);
        ASSERT_NE(o, nullptr);
        EXPECT_EQ(o->pos.count, 2u);
        ReleaseOmnilightMotiontsq(&o);
    }
    kfomnitsq* none = nullptr;
    // The index equals the count, so it is just past the end and gives null without an error.
    GetOmnilightMotionByIndextsq(db, 2, &none);
    EXPECT_EQ(none, nullptr);
    EXPECT_FALSE(IsErrorPendingtsq());
}

TEST_F(TsqMotion, ArgumentAndDatabaseChecks)
{
    databasetsq* project = NewDatabase(DB_PROJECT_FILE);
    databasetsq* library = NewDatabase(DB_MATERIAL_FILE);
    databasetsq* mesh = NewDatabase();
    kfcameratsq* c = nullptr;
    InitCameraMotiontsq(&c, 1, 0, 0, 0);
    strcpy(c->name, "cam");
    kfmeshtsq* m = nullptr;
    InitObjectMotiontsq(&m, 0, 0, 0, 0, 0);
    // The calls capture by reference and run only in the loop below, so they see the records and
    // databases as they are by then. The row that reads the first node of mesh relies on the
    // camera put before the loop. The row with the unterminated name stands last because it spoils
    // the name of m for good.
    struct Case
    {
        const char* what;
        std::function<void()> call;
        int error;
    } cases[] = {
        {"camera into a project file", [&] { PutCameraMotiontsq(project, c); }, ERR_INVALID_DATA},
        {"camera without a record", [&] { PutCameraMotiontsq(mesh, nullptr); }, ERR_INVALID_ARG},
        {"object into a library", [&] { PutObjectMotiontsq(library, m); }, ERR_WRONG_DATABASE},
        {"object of a camera node", [&] { GetObjectMotiontsq(KfNodes(mesh)[0], &m); }, ERR_WRONG_OBJECT},
        {"object of no node", [&] { GetObjectMotiontsq(nullptr, &m); }, ERR_INVALID_ARG},
        {"omni of no node", [&] { kfomnitsq* o = nullptr; GetOmnilightMotiontsq(nullptr, &o); }, ERR_INVALID_ARG},
        {"spot of no node", [&] { kfspottsq* s = nullptr; GetSpotlightMotiontsq(nullptr, nullptr, &s); }, ERR_INVALID_ARG},
        {"init without an address", [&] { InitObjectMotiontsq(nullptr, 1, 0, 0, 0, 0); }, ERR_INVALID_ARG},
        {"an unterminated name", [&] { memset(m->name, 'a', sizeof m->name); PutObjectMotiontsq(mesh, m); }, ERR_STRING_TOO_LONG},
    };
    PutCameraMotiontsq(mesh, c);
    ASSERT_FALSE(IsErrorPendingtsq());
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.what);
        // Cleared before each call, so the list afterwards holds the codes of this call alone; it
        // must be exactly one.
        ClearErrorstsq();
        k.call();
        EXPECT_EQ(ErrorCodes(), std::vector<int>{k.error});
    }
    ClearErrorstsq();
    // A refused put must leave its database untouched: the project file has no node and the mesh
    // still has just the camera.
    EXPECT_EQ(KfNodes(project).size(), 0u);
    EXPECT_EQ(KfNodes(mesh).size(), 1u); // the unterminated name added nothing
    // An omni get of another node raises nothing.
    kfomnitsq* o = nullptr;
    // The same camera node gives ERR_WRONG_OBJECT in the object get above, so only that get checks
    // the kind of node. The record is allocated here because o is null.
    GetOmnilightMotiontsq(KfNodes(mesh)[0], &o);
    EXPECT_FALSE(IsErrorPendingtsq());
    EXPECT_STREQ(o->name, "cam");
    ReleaseOmnilightMotiontsq(&o);
    ReleaseCameraMotiontsq(&c);
    ReleaseObjectMotiontsq(&m);
}

// Instance names: an object with one is found by its name, a full stop and the instance name.
TEST_F(TsqMotion, ObjectsAreFoundByTheirListNames)
{
    databasetsq* db = NewDatabase();
    PutObject(db, "box", "one");
    kfmeshtsq* m = nullptr;
    // Once an object has an instance name, its plain name no longer finds it; the result is null
    // without an error.
    GetObjectMotionByNametsq(db, "box", &m);
    EXPECT_EQ(m, nullptr);
    GetObjectMotionByNametsq(db, "box.one", &m);
    ASSERT_NE(m, nullptr);
    EXPECT_STREQ(m->instance, "one");
    // A node without tracks or MORPH_SMOOTH.
    EXPECT_EQ(m->pos.count + m->rot.count + m->scale.count + m->morph.count + m->hide.count, 0u);
    EXPECT_EQ(m->pos.keys, nullptr);
    // A get does not fall back on the default of an Init call: without the chunk the value is 0,
    // not 24.
    EXPECT_EQ(m->morphsmooth, 0.0f);
    ReleaseObjectMotiontsq(&m);
    namelisttsq* names = nullptr;
    GetObjectMotionNameListtsq(db, &names);
    ASSERT_EQ(names->count, 1u);
    EXPECT_STREQ(names->list[0], "box.one");
    ReleaseNameListtsq(&names);
    EXPECT_FALSE(IsErrorPendingtsq());
}

// All four kinds with several keys each, through a file: the records come back equal.
TEST_F(TsqMotion, FileRoundTripOfAllFourKinds)
{
    databasetsq* db = NewDatabase();
    kfmeshtsq* dummy = nullptr;
    // All counts are 0 because Fill makes the arrays afterwards; the groups that are not filled
    // stay empty and are compared as such.
    InitObjectMotiontsq(&dummy, 0, 0, 0, 0, 0);
    strcpy(dummy->name, "$$$DUMMY");
    strcpy(dummy->instance, "grp");
    dummy->boxmin = {-1, -2, -3};
    dummy->boxmax = {1, 2, 3};
    dummy->pivot = {0.5f, 0, 0};
    // The group flags are nonzero here and for the rotation of box, so that a flags field lost on
    // the way would show.
    Fill(dummy->pos, 2, 3, 0x0003);
    kfmeshtsq* box = nullptr;
    InitObjectMotiontsq(&box, 0, 0, 0, 0, 0);
    strcpy(box->name, "box");
    // The dummy has an instance name, so a child must name its parent in the joined form.
    strcpy(box->parent, "$$$DUMMY.grp");
    box->flags1 = 0x4000;
    // Bit 0 has to be set or the smoothing angle of 30 would not be written; the dummy leaves it
    // off and gets 0 back.
    box->flags2 = 1;
    box->morphsmooth = 30.0f;
    box->pivot = {1, 2, 3};
    Fill(box->pos, 4, 3);
    Fill(box->rot, 3, 4, 0x0008);
    Fill(box->scale, 5, 3);
    Fill(box->hide, 3, 0);
    // Built by hand because Fill writes floats and a morph value is a name. The Init call left
    // this group empty, so there is nothing to free first.
    box->morph.count = 2;
    box->morph.keys = static_cast<keyheadertsq*>(tsqcalloc("test", __LINE__, 2, sizeof(keyheadertsq)));
    box->morph.values = tsqcalloc("test", __LINE__, 2, sizeof(kfmorphnametsq));
    box->morph.keys[1].time = 12;
    strcpy(Values<kfmorphnametsq>(box->morph)[0].name, "ninechars");
    strcpy(Values<kfmorphnametsq>(box->morph)[1].name, "b");
    kfomnitsq* omni = nullptr;
    InitOmnilightMotiontsq(&omni, 0, 0);
    strcpy(omni->name, "lamp");
    strcpy(omni->parent, "box");
    Fill(omni->pos, 3, 3);
    Fill(omni->color, 4, 3);
    kfspottsq* spot = nullptr;
    InitSpotlightMotiontsq(&spot, 0, 0, 0, 0, 0, 0);
    strcpy(spot->name, "spot");
    spot->flags1 = 2;
    Fill(spot->pos, 2, 3);
    Fill(spot->color, 3, 3);
    Fill(spot->hot, 2, 1);
    Fill(spot->fall, 4, 1);
    Fill(spot->roll, 3, 1);
    // The target keys are needed for the get by index further down, which gives no spot light
    // without a target node.
    Fill(spot->tpos, 5, 3);
    strcpy(spot->tparent, "lamp");
    spot->tflags2 = 9;
    kfcameratsq* cam = nullptr;
    InitCameraMotiontsq(&cam, 0, 0, 0, 0);
    strcpy(cam->name, "cam");
    strcpy(cam->parent, "$$$DUMMY.grp");
    Fill(cam->pos, 3, 3);
    Fill(cam->fov, 2, 1);
    Fill(cam->roll, 4, 1);
    Fill(cam->tpos, 2, 3);
    cam->tflags1 = 6;
    // The order of the two object puts fixes their indexes, 0 for the dummy and 1 for box, on
    // which a get by index below relies.
    PutObjectMotiontsq(db, dummy);
    PutObjectMotiontsq(db, box);
    PutOmnilightMotiontsq(db, omni);
    PutSpotlightMotiontsq(db, spot);
    PutCameraMotiontsq(db, cam);
    ASSERT_FALSE(IsErrorPendingtsq());

    // Everything got from here on comes from the reloaded database, so each value has passed
    // through the file.
    databasetsq* back = Reload(db, "all.tsq");
    ASSERT_NE(back, nullptr);
    ASSERT_FALSE(IsErrorPendingtsq());
    kfmeshtsq* gdummy = nullptr;
    kfmeshtsq* gbox = nullptr;
    kfomnitsq* gomni = nullptr;
    kfspottsq* gspot = nullptr;
    kfcameratsq* gcam = nullptr;
    GetObjectMotionByNametsq(back, "$$$DUMMY.grp", &gdummy);
    GetObjectMotionByIndextsq(back, 1, &gbox);
    GetOmnilightMotionByNametsq(back, "lamp", &gomni);
    GetSpotlightMotionByIndextsq(back, 0, &gspot);
    GetCameraMotionByNametsq(back, "cam", &gcam);
    ASSERT_FALSE(IsErrorPendingtsq());
    // All five are checked at once, since the comparisons below follow these pointers without
    // looking again.
    ASSERT_TRUE(gdummy && gbox && gomni && gspot && gcam);

    for (auto [a, b] : {std::pair{dummy, gdummy}, std::pair{box, gbox}})
    {
        SCOPED_TRACE(a->name);
        EXPECT_STREQ(a->name, b->name);
        EXPECT_STREQ(a->parent, b->parent);
        EXPECT_STREQ(a->instance, b->instance);
        EXPECT_EQ(a->flags1, b->flags1);
        EXPECT_EQ(a->flags2, b->flags2);
        EXPECT_EQ(std::memcmp(&a->pivot, &b->pivot, sizeof(pointtsq)), 0);
        ExpectSameGroup(a->pos, b->pos, sizeof(pointtsq), "pos");
        ExpectSameGroup(a->rot, b->rot, sizeof(kfrotationtsq), "rot");
        ExpectSameGroup(a->scale, b->scale, sizeof(pointtsq), "scale");
        ExpectSameGroup(a->morph, b->morph, sizeof(kfmorphnametsq), "morph");
        ExpectSameGroup(a->hide, b->hide, 0, "hide");
    }
    // Compared outside the loop because only an object with the dummy name stores its bounds;
    // those of box are not in the file.
    EXPECT_EQ(std::memcmp(&dummy->boxmin, &gdummy->boxmin, sizeof(pointtsq)), 0);
    EXPECT_EQ(std::memcmp(&dummy->boxmax, &gdummy->boxmax, sizeof(pointtsq)), 0);
    EXPECT_EQ(gdummy->morphsmooth, 0.0f); // flags2 0: no MORPH_SMOOTH
    EXPECT_EQ(gbox->morphsmooth, 30.0f);
    EXPECT_EQ(gbox->hide.values, nullptr);

    EXPECT_STREQ(gomni->name, "lamp");
    EXPECT_STREQ(gomni->parent, "box");
    ExpectSameGroup(omni->pos, gomni->pos, sizeof(pointtsq), "omni pos");
    ExpectSameGroup(omni->color, gomni->color, sizeof(colorftsq), "omni color");

    EXPECT_STREQ(gspot->name, "spot");
    EXPECT_STREQ(gspot->parent, "");
    EXPECT_STREQ(gspot->tparent, "lamp");
    EXPECT_EQ(gspot->flags1, 2);
    EXPECT_EQ(gspot->tflags2, 9);
    // 12 is the size of three floats, the same for a position and a color, so one loop serves both
    // types. The single-float groups follow with 4.
    for (auto [a, b, what] : {std::tuple{&spot->pos, &gspot->pos, "pos"}, {&spot->color, &gspot->color, "color"},
                              {&spot->tpos, &gspot->tpos, "target"}})
        ExpectSameGroup(*a, *b, 12, what);
    for (auto [a, b, what] : {std::tuple{&spot->hot, &gspot->hot, "hot"}, {&spot->fall, &gspot->fall, "fall"},
                              {&spot->roll, &gspot->roll, "roll"}})
        ExpectSameGroup(*a, *b, 4, what);

    EXPECT_STREQ(gcam->parent, "$$$DUMMY.grp");
    EXPECT_STREQ(gcam->tparent, "");
    EXPECT_EQ(gcam->tflags1, 6);
    ExpectSameGroup(cam->pos, gcam->pos, 12, "cam pos");
    ExpectSameGroup(cam->tpos, gcam->tpos, 12, "cam target");
    ExpectSameGroup(cam->fov, gcam->fov, 4, "fov");
    ExpectSameGroup(cam->roll, gcam->roll, 4, "cam roll");

    // Written again, the file is the same.
    std::string first = PathOf("all.tsq");
    // Saved under a second name, so the first file stays available. Equal bytes also cover
    // whatever the field comparisons above leave out.
    std::string second = SaveAs(back, "all2.tsq");
    EXPECT_EQ(ReadBytes(first), ReadBytes(second));

    ReleaseObjectMotiontsq(&dummy);
    ReleaseObjectMotiontsq(&box);
    ReleaseOmnilightMotiontsq(&omni);
    ReleaseSpotlightMotiontsq(&spot);
    ReleaseCameraMotiontsq(&cam);
    ReleaseObjectMotiontsq(&gdummy);
    ReleaseObjectMotiontsq(&gbox);
    ReleaseOmnilightMotiontsq(&gomni);
    ReleaseSpotlightMotiontsq(&gspot);
    ReleaseCameraMotiontsq(&gcam);
}

// Delete and copy by name and index take a target node along.
TEST_F(TsqMotion, DeleteAndCopyNodes)
{
    databasetsq* db = NewDatabase();
    kfcameratsq* c = nullptr;
    // The last count of 1 gives the camera a target node, so camera, target and omni light make
    // three nodes.
    InitCameraMotiontsq(&c, 1, 0, 0, 1);
    strcpy(c->name, "cam");
    PutCameraMotiontsq(db, c);
    ReleaseCameraMotiontsq(&c);
    kfomnitsq* o = nullptr;
    InitOmnilightMotiontsq(&o, 1, 0);
    strcpy(o->name, "lamp");
    PutOmnilightMotiontsq(db, o);
    ReleaseOmnilightMotiontsq(&o);
    databasetsq* other = NewDatabase();
    CopyCameraMotionByNametsq(other, db, "cam");
    CopyOmnilightMotionByIndextsq(other, db, 0);
    EXPECT_EQ(KfNodes(other).size(), 3u);
    // Deleting the camera has to remove its target as well, or a node would be left for the count
    // of 0 below.
    DeleteCameraMotionByIndextsq(db, 0);
    DeleteOmnilightMotionByNametsq(db, "lamp");
    EXPECT_EQ(KfNodes(db).size(), 0u);
    // The copies stay complete after their source nodes are deleted.
    EXPECT_EQ(GetCameraMotionCounttsq(other), 1u);
    EXPECT_EQ(GetOmnilightMotionCounttsq(other), 1u);
    EXPECT_FALSE(IsErrorPendingtsq());
}
