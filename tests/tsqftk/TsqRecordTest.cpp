/*
 * Checks chunk records against exact bytes and field values, for a whole fixture database and for
 * single hand-built chunks. ReadOne puts a chunk on disk and returns a node with its record
 * attached, while WriteOne returns the body bytes that a node in memory gives. Both select the
 * current file before they read or write, since the calls that follow take no file argument. The
 * table tests call Reset after a row to close its file and empty the error stack, and TearDown
 * does the same after a test.
 */
#include "TsqTestSupport.h"

#include <functional>

using namespace tsqtest;

namespace
{
class TsqRecords : public TsqTest
{
protected:
    static std::string Fixture() { return TsqDataPath("records.tsq"); }

    // Reads the one chunk of a file into a node with its data.
    chunktsq* ReadOne(const Bytes& bytes, const char* name = "one.tsq")
    {
        filetsq* f = OpenFiletsq(Put(name, bytes).c_str(), "rb");
        EXPECT_NE(f, nullptr);
        chunktsq* node = nullptr;
        InitChunktsq(&node);
        // The node carries the index of its file, so it is set before the header and the body are
        // read. The file stays open on return and is closed by Reset.
        node->readindex = f->index;
        SetCurrentFiletsq(f);
        ReadHeadertsq(node, &node->size);
        ReadChunkDatatsq(node);
        return node;
    }
    // The bytes of a memory node written alone.
    Bytes WriteOne(chunktsq* node)
    {
        std::string path = PathOf("w.tsq");
        filetsq* f = OpenFiletsq(path.c_str(), "wb");
        SetCurrentFiletsq(f);
        node->writeindex = f->index;
        WriteChunkDatatsq(node);
        CloseFiletsq(f);
        return ReadBytes(path);
    }
};
} // namespace

// Every record of the fixture read, then written: the file comes back byte for byte, but for the
// fixed-width viewport name, whose padding after the terminator is written as zeros.
TEST_F(TsqRecords, FixtureRoundTripInEveryReadingMode)
{
    Bytes original = ReadBytes(Fixture());
    ASSERT_EQ(original.size(), 2344u);
    Bytes expected = original;
    // The name field is 11 bytes wide. "top" and its terminator take 4 of them, which leaves these
    // 7.
    for (size_t i = 0x26F; i < 0x276; ++i)
        expected[i] = 0; // VIEWPORT_DATA "top": padding 41 .. 47
    // The second pass loads the data before writing, the first does not, and both must give the
    // same bytes. The input is closed last, so that records not yet loaded can still be fetched
    // from it.
    for (bool loadAll : {false, true})
    {
        filetsq* in = nullptr;
        databasetsq* db = Load(Fixture(), &in);
        ASSERT_NE(db, nullptr);
        // Load returns the database whatever ReadDatabasetsq did, so a failed read shows on the
        // error stack and not in the pointer.
        ASSERT_FALSE(IsErrorPendingtsq());
        if (loadAll) LoadDatabaseDatatsq(db);
        std::string out = PathOf("copy.tsq");
        filetsq* w = OpenFiletsq(out.c_str(), "wb");
        WriteDatabasetsq(w, db);
        CloseFiletsq(w);
        EXPECT_FALSE(IsErrorPendingtsq());
        EXPECT_EQ(ReadBytes(out), expected) << "load all: " << loadAll;
        ReleaseDatabasetsq(&db);
        CloseFiletsq(in);
    }
}

TEST_F(TsqRecords, FixtureDumpMatchesItsGoldenText)
{
    filetsq* in = nullptr;
    databasetsq* db = Load(Fixture(), &in);
    ASSERT_NE(db, nullptr);
    std::string dump = Printed([&](FILE* out) { DumpChunkTreetsq(out, db->root, 0); });
    Bytes golden = ReadBytes(TsqDataPath("records.dump.txt"));
    EXPECT_EQ(dump, std::string(golden.begin(), golden.end()));
    EXPECT_FALSE(IsErrorPendingtsq());
    ReleaseDatabasetsq(&db);
}

TEST_F(TsqRecords, FieldsOfTheFixture)
{
    filetsq* in = nullptr;
    databasetsq* db = Load(Fixture(), &in);
    ASSERT_NE(db, nullptr);
    chunktsq* c = nullptr;
    FindChunktsq(db->root, VIEW_TOP, &c);
    viewtsq* view = static_cast<viewtsq*>(ReadChunkDatatsq(c));
    EXPECT_EQ(view->width, 100.0f); // first in the file, last in the record
    EXPECT_EQ(view->target.z, 3.0f);
    FindChunktsq(db->root, SMOOTH_GROUP, &c);
    smoothgrouptsq* smooth = static_cast<smoothgrouptsq*>(ReadChunkDatatsq(c));
    EXPECT_EQ(smooth->count, 1u);
    EXPECT_EQ(smooth->groups[0], 0x80000001u);
    FindChunktsq(db->root, VIEWPORT_DATA, &c);
    viewportdatatsq* vp = static_cast<viewportdatatsq*>(ReadChunkDatatsq(c));
    EXPECT_EQ(vp->values[6], 7);
    EXPECT_EQ(vp->zoom, 2.0f);
    EXPECT_STREQ(vp->camname, "top");
    FindChunktsq(db->root, POS_TRACK_TAG, &c);
    kftracktsq* track = static_cast<kftracktsq*>(ReadChunkDatatsq(c));
    // 6 bytes of chunk header, 14 of track header, then 22 for the first key (time 4, flags 2,
    // tension 4, three floats 12) and 18 for the second, which has no tension.
    EXPECT_EQ(c->size, 60u);
    ASSERT_EQ(track->header.keycount, 2u);
    EXPECT_EQ(track->keys[0].tension, 0.5f);
    EXPECT_EQ(track->keys[1].time, 10u);
    // Position values lie three floats to a key, so index 4 is the y of key 1.
    EXPECT_EQ(static_cast<float*>(track->values)[4], 5.0f);
    FindChunktsq(db->root, MORPH_TRACK_TAG, &c);
    track = static_cast<kftracktsq*>(ReadChunkDatatsq(c));
    EXPECT_STREQ(static_cast<char*>(track->values), "boxmorph");
    FindChunktsq(db->root, HIDE_TRACK_TAG, &c);
    track = static_cast<kftracktsq*>(ReadChunkDatatsq(c));
    // Two keys of 6 bytes and nothing after them: KeyValueSizetsq gives 0 for this tag, so no
    // value block is allocated either.
    EXPECT_EQ(c->size, 6u + 14 + 2 * 6);
    EXPECT_EQ(track->values, nullptr);
    FindChunktsq(db->root, MSH_MAT_GROUP, &c);
    msmatgrouptsq* group = static_cast<msmatgrouptsq*>(ReadChunkDatatsq(c->sibling));
    EXPECT_STREQ(group->name, "empty");
    EXPECT_EQ(group->faces, nullptr);
    FindChunktsq(db->root, KFHDR, &c);
    kfhdrtsq* hdr = static_cast<kfhdrtsq*>(ReadChunkDatatsq(c));
    EXPECT_EQ(hdr->revision, 5);
    EXPECT_STREQ(hdr->filename, "scene.tsq");
    EXPECT_EQ(hdr->animlength, 100);
    EXPECT_FALSE(IsErrorPendingtsq());
    ReleaseDatabasetsq(&db);
}

// Each tag is tried at its longest text and one character beyond. The chunk itself is long enough
// in both cases, so it is the field limit that fails the read and leaves the text null.
TEST_F(TsqRecords, StringFieldLimits)
{
    struct
    {
        uint16_t tag;
        std::string text;
        bool fits;
    } rows[] = {
        {MAT_NAME, std::string(16, 'm'), true},     {MAT_NAME, std::string(17, 'm'), false},
        {NAMED_OBJECT, std::string(10, 'o'), true}, {NAMED_OBJECT, std::string(11, 'o'), false},
        {MAT_MAPNAME, std::string(16, 'p'), true},  {MAT_MAPNAME, std::string(17, 'p'), false},
    };
    for (auto& row : rows)
    {
        chunktsq* node = ReadOne(Chunk(row.tag, {Str(row.text)}));
        stringtsq* s = static_cast<stringtsq*>(node->data);
        ASSERT_NE(s, nullptr); // the record stays attached
        if (row.fits)
            EXPECT_EQ(s->text, row.text);
        else
            EXPECT_EQ(s->text, nullptr);
        EXPECT_EQ(HasError(ERR_READING_FILE), !row.fits) << row.tag << " " << row.text.size();
        ReleaseChunktsq(&node);
        // Without this the error of a row that does not fit would still be on the stack when the
        // next row expects none.
        Reset();
    }
}

// The two limits count differently. A morph name is read with a limit of 10 that includes the
// terminator, so 9 characters fit; a node name may have 10 characters besides its terminator.
TEST_F(TsqRecords, TrackAndNodeHeaderLimits)
{
    struct
    {
        Bytes chunk;
        bool fits;
    } rows[] = {
        {Chunk(MORPH_TRACK_TAG, {U16(0), U32(0), U32(0), U32(1), U32(0), U16(0), Str("123456789")}), true},
        {Chunk(MORPH_TRACK_TAG, {U16(0), U32(0), U32(0), U32(1), U32(0), U16(0), Str("1234567890")}), false},
        {Chunk(NODE_HDR, {Str("0123456789"), U16(0), U16(0), U16(0xFFFF)}), true},
        {Chunk(NODE_HDR, {Str("01234567890"), U16(0), U16(0), U16(0xFFFF)}), false},
    };
    for (auto& row : rows)
    {
        chunktsq* node = ReadOne(row.chunk);
        EXPECT_NE(node->data, nullptr);
        EXPECT_EQ(HasError(ERR_READING_FILE), !row.fits);
        ReleaseChunktsq(&node);
        Reset();
    }
}

TEST_F(TsqRecords, SmoothGroupCountFollowsTheLength)
{
    // The file holds no count for the masks. It follows from the chunk length: (14 - 6) / 4 = 2.
    chunktsq* node = ReadOne(Chunk(SMOOTH_GROUP, {U32(1), U32(2)}));
    EXPECT_EQ(node->size, 14u);
    smoothgrouptsq* s = static_cast<smoothgrouptsq*>(node->data);
    EXPECT_EQ(s->count, 2u);
    EXPECT_EQ(s->groups[1], 2u);
    ReleaseChunktsq(&node);
}

TEST_F(TsqRecords, MemoryRecordsAreWrittenInFileOrder)
{
    struct Row
    {
        const char* what;
        uint16_t tag;
        // Fills a zeroed record of the row's tag. Strings and arrays come from the toolkit's own
        // allocators because ReleaseChunktsq frees them along with the record.
        std::function<void(void*)> fill;
        Bytes bytes;
    } rows[] = {
        {"view: width before target", VIEW_TOP,
         [](void* d) { *static_cast<viewtsq*>(d) = viewtsq{{1, 2, 3}, 9}; }, Cat({F32(9), F32(1), F32(2), F32(3)})},
        {"empty group", MSH_MAT_GROUP,
         [](void* d) { static_cast<msmatgrouptsq*>(d)->name = tsqstrdup("m"); }, Cat({Str("m"), U16(0)})},
        {"viewport name padding", VIEWPORT_DATA,
         [](void* d) { static_cast<viewportdatatsq*>(d)->camname = tsqstrdup("abc"); },
         Cat({Bytes(14, 0), Bytes(24, 0), Str("abc"), Bytes(7, 0)})},
        {"track keys", POS_TRACK_TAG,
         [](void* d) {
             kftracktsq* t = static_cast<kftracktsq*>(d);
             t->header.keycount = 2;
             t->keys = static_cast<keyheadertsq*>(tsqcalloc("t", 0, 2, sizeof(keyheadertsq)));
             t->values = tsqcalloc("t", 0, 2, 12);
             // This flag bit makes the writer put the tension after the key header. Key 1 has no
             // flags, so its time and flags are followed directly by its value.
             t->keys[0].rflags = 0x0001;
             t->keys[0].tension = 0.5f;
             t->keys[1].time = 10;
             static_cast<float*>(t->values)[3] = 4;
         },
         Cat({U16(0), U32(0), U32(0), U32(2), U32(0), U16(1), F32(0.5f), F32(0), F32(0), F32(0), U32(10), U16(0),
              F32(4), F32(0), F32(0)})},
    };
    for (auto& row : rows)
    {
        chunktsq* node = nullptr;
        void* data = InitChunkAndDatatsq(&node, row.tag);
        ASSERT_NE(data, nullptr) << row.what;
        row.fill(data);
        Bytes written = WriteOne(node);
        EXPECT_EQ(written, row.bytes) << row.what;
        if (row.tag == POS_TRACK_TAG)
        {
            // WriteOne gives the body alone, so the 6 header bytes are added to compare with the
            // size seen in the fixture.
            EXPECT_EQ(written.size() + 6, 60u);
        }
        ReleaseChunktsq(&node);
    }
    EXPECT_FALSE(IsErrorPendingtsq());
}

TEST_F(TsqRecords, HierarchyChunkKeepsItsBody)
{
    Bytes body(20);
    // The values run from 0 to 133 without a repeat, so a shifted or shortened body cannot compare
    // equal.
    for (int i = 0; i < 20; ++i)
        body[i] = uint8_t(i * 7);
    // HIERARCHY has no layout in the record tables, so its record is the plain body with the
    // length taken from the node.
    chunktsq* node = ReadOne(Chunk(HIERARCHY, {body}));
    ASSERT_NE(node->data, nullptr);
    EXPECT_EQ(node->size, 26u);
    chunktsq* copy = nullptr;
    CopyChunktsq(node, &copy);
    node->readindex = TSQ_NO_FILE;
    copy->readindex = TSQ_NO_FILE;
    CopyChunkDatatsq(copy, node);
    EXPECT_EQ(WriteOne(copy), body);
    ReleaseChunktsq(&node);
    ReleaseChunktsq(&copy);
}
