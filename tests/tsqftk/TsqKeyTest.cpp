// Tracks and keys: track chunks built from groups, their bytes in a file, and tracks read back.
#include "TsqKfTestSupport.h"

using namespace tsqtest;

namespace
{
// Adds nothing to the shared fixture; it gives these tests their own suite name.
class TsqKeys : public TsqKfTest
{
};

// The frame goes into time, and fields not named stay zero. A tension is stored even when flags
// does not mark it as used.
keyheadertsq Key(uint32_t frame, uint32_t flags = 0, float tension = 0)
{
    keyheadertsq k{};
    k.time = frame;
    k.rflags = flags;
    k.tension = tension;
    return k;
}
} // namespace

TEST_F(TsqKeys, PosAndColorTracksNeedKeysAndValues)
{
    keyheadertsq keys[2] = {Key(0), Key(5)};
    pointtsq points[2] = {{1, 2, 3}, {4, 5, 6}};
    colorftsq colors[2] = {{1, 0, 0}, {0, 1, 0}};
    chunktsq* node = nullptr;
    InitChunkAstsq(&node, OBJECT_NODE_TAG);
    // The five calls up to the check each lack something: a count of 0, no values or no keys. They
    // add no chunk and, as the end of the test shows, raise no error.
    AddPosTracktsq(0, 0, keys, points, node);
    AddPosTracktsq(2, 0, keys, nullptr, node);
    AddPosTracktsq(2, 0, nullptr, points, node);
    AddColorTracktsq(0, 0, keys, colors, node);
    AddColorTracktsq(2, 0, keys, nullptr, node);
    EXPECT_EQ(node->children, nullptr);
    // From here the calls are complete, and the chunks stand in the order of the calls.
    AddPosTracktsq(2, 0x0003, keys, points, node);
    AddColorTracktsq(2, 0, keys, colors, node);
    float roll[1] = {15.0f};
    AddRollTracktsq(1, 0, keys, roll, node);
    EXPECT_EQ(ChildTags(node), (std::vector<uint32_t>{POS_TRACK_TAG, COL_TRACK_TAG, ROLL_TRACK_TAG}));
    // Each chunk holds its own copies.
    points[0].x = 99;
    kftracktsq* pos = static_cast<kftracktsq*>(node->children->data);
    EXPECT_EQ(pos->header.flags, 0x0003u);
    EXPECT_EQ(pos->header.nu1, 0u);
    EXPECT_EQ(pos->header.nu2, 0u);
    EXPECT_EQ(pos->header.keycount, 2u);
    // Still 1 and not 99, since the chunk took the points before the caller's array changed.
    EXPECT_EQ(static_cast<pointtsq*>(pos->values)[0].x, 1.0f);
    EXPECT_EQ(static_cast<pointtsq*>(pos->values)[1].z, 6.0f);
    EXPECT_EQ(pos->keys[1].time, 5u);
    EXPECT_FALSE(IsErrorPendingtsq());
    ReleaseChunktsq(&node);
}

// A group's track is written with its flags word, two zero words and its keys; a hide track has
// key headers only.
TEST_F(TsqKeys, BytesOfTracksBuiltFromGroups)
{
    databasetsq* db = NewDatabase();
    kfmeshtsq* m = nullptr;
    // The counts are one position key, three hide keys and none for the groups between. Those
    // write no track, so the two tracks lie side by side in the file.
    InitObjectMotiontsq(&m, 1, 0, 0, 0, 3);
    strcpy(m->name, "box");
    m->pos.flags = 0x0003;
    m->pos.keys[0] = Key(7, KEY_USE_TENS, 0.5f);
    static_cast<pointtsq*>(m->pos.values)[0] = {1, 2, 3};
    // Key 0 keeps frame 0 from the initialization, which is the first U32(0) in the expected hide
    // bytes.
    m->hide.keys[1].time = 4;
    m->hide.keys[2].time = 9;
    PutObjectMotiontsq(db, m);
    // The group can go before the save because the database no longer needs it.
    ReleaseObjectMotiontsq(&m);
    std::string path = SaveAs(db, "tracks.tsq");
    ASSERT_FALSE(IsErrorPendingtsq());
    Bytes file = ReadBytes(path);
    Bytes pos = Track(POS_TRACK_TAG, 0x0003, 1, {U32(7), U16(KEY_USE_TENS), F32(0.5f), F32(1), F32(2), F32(3)});
    Bytes hide = Track(HIDE_TRACK_TAG, 0, 3, {U32(0), U16(0), U32(4), U16(0), U32(9), U16(0)});
    // 6 bytes of chunk header, 14 of flags, zero words and count, 10 for the key (frame, flags and
    // the one flagged float) and 12 for the point.
    EXPECT_EQ(pos.size(), 6u + 14 + 10 + 12);
    EXPECT_EQ(hide.size(), 6u + 14 + 3 * 6);
    // Searching for both tracks joined also checks that hide follows pos with nothing in between.
    Bytes both = Cat({pos, hide});
    EXPECT_NE(std::search(file.begin(), file.end(), both.begin(), both.end()), file.end());
}

// Key counts from a file are bounded by the bytes there; a read key keeps only its flagged values;
// a track of 0 keys gives an empty group that keeps the track's flags.
TEST_F(TsqKeys, TracksReadFromAFile)
{
    // The last row is the tight one: 2 keys claimed over 18 bytes, which is exactly one key.
    struct Case
    {
        const char* what;
        Bytes track;
        int error;
        uint32_t count;
        uint16_t flags;
    } cases[] = {
        {"spline flags 0x0012", Track(POS_TRACK_TAG, 0, 1, {U32(3), U16(0x0012), F32(0.25f), F32(0.75f), F32(1), F32(2), F32(3)}), 0, 1, 0},
        {"no keys", Track(POS_TRACK_TAG, 0x0040, 0, {}), 0, 0, 0x0040},
        {"count past the bytes", Track(POS_TRACK_TAG, 0, 0xFFFFFFFFu, {U32(0), U16(0), F32(1), F32(2), F32(3)}), ERR_INVALID_CHUNK, 0, 0},
        {"count one past", Track(POS_TRACK_TAG, 0, 2, {U32(0), U16(0), F32(1), F32(2), F32(3)}), ERR_INVALID_CHUNK, 0, 0},
    };
    int n = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ClearErrorstsq();
        std::string file = "t" + std::to_string(n++) + ".tsq";
        databasetsq* db = LoadBytes(file.c_str(), MeshFile({Node(LIGHT_NODE_TAG, "lamp", -1, nullptr, nullptr, c.track)}));
        ASSERT_NE(db, nullptr);
        // A bad count does not fail the load. It is found when the motion is asked for and the
        // track is read.
        ASSERT_FALSE(IsErrorPendingtsq());
        kfomnitsq* o = nullptr;
        GetOmnilightMotionByNametsq(db, "lamp", &o);
        if (c.error)
        {
            EXPECT_TRUE(HasError(c.error));
            ReleaseOmnilightMotiontsq(&o);
            continue;
        }
        ASSERT_FALSE(IsErrorPendingtsq());
        ASSERT_NE(o, nullptr);
        EXPECT_EQ(o->pos.count, c.count);
        EXPECT_EQ(o->pos.flags, c.flags);
        if (c.count == 0)
        {
            // No keys means no arrays either, so users of a group must go by count before they
            // touch keys or values.
            EXPECT_EQ(o->pos.keys, nullptr);
            EXPECT_EQ(o->pos.values, nullptr);
        }
        else
        {
            // 0x0012 has two bits set, so two floats stand before the point: 0.25 goes to
            // continuity and 0.75 to easefrom. The values without a bit stay 0.
            keyheadertsq& k = o->pos.keys[0];
            EXPECT_EQ(k.time, 3u);
            EXPECT_EQ(k.rflags, 0x0012u);
            EXPECT_EQ(k.tension, 0.0f);
            EXPECT_EQ(k.continuity, 0.25f);
            EXPECT_EQ(k.bias, 0.0f);
            EXPECT_EQ(k.easeto, 0.0f);
            EXPECT_EQ(k.easefrom, 0.75f);
            EXPECT_EQ(static_cast<pointtsq*>(o->pos.values)[0].z, 3.0f);
        }
        ReleaseOmnilightMotiontsq(&o);
    }
}

// A 0-key group puts no track; a 0-key track read from a file is written back as it was.
TEST_F(TsqKeys, ZeroKeyTracks)
{
    databasetsq* db = NewDatabase();
    kfomnitsq* o = nullptr;
    InitOmnilightMotiontsq(&o, 0, 0);
    strcpy(o->name, "lamp");
    o->pos.flags = 7;
    PutOmnilightMotiontsq(db, o);
    ReleaseOmnilightMotiontsq(&o);
    chunktsq* node = nullptr;
    FindNodeTagByNametsq(db, "lamp", LIGHT_NODE_TAG, &node);
    ASSERT_NE(node, nullptr);
    // The node itself is made all the same, but the flags 7 set on the group have nowhere to go
    // and are lost.
    EXPECT_EQ(ChildTags(node), (std::vector<uint32_t>{NODE_ID, NODE_HDR}));

    Bytes empty = Track(COL_TRACK_TAG, 0x0040, 0, {});
    databasetsq* read = LoadBytes("zero.tsq", MeshFile({Node(LIGHT_NODE_TAG, "lamp", -1, nullptr, nullptr, empty)}));
    ASSERT_NE(read, nullptr);
    // The track goes from load to save as a chunk, without passing through a group, which would
    // have dropped it.
    Bytes again = ReadBytes(SaveAs(read, "zero2.tsq"));
    ASSERT_FALSE(IsErrorPendingtsq());
    EXPECT_NE(std::search(again.begin(), again.end(), empty.begin(), empty.end()), again.end());
}
