// Hostile files: each ends with an error code, in bounded time and memory.
#include "TsqTestSupport.h"

#include "tests/support/CountingHooks.h"

#include <algorithm>

using namespace tsqtest;
using vyxtest::CountingHooks;

namespace
{
// LoadAll takes a file through both stages, the tree and then the data of its chunks, so a bad
// length and a bad count can both show up. Largest bounds the memory by the biggest single
// request.
class TsqHostile : public TsqTest
{
protected:
    // Loads the file and reads all its data; returns the error codes.
    std::vector<int> LoadAll(const Bytes& bytes)
    {
        filetsq* f = nullptr;
        databasetsq* db = Load(Put("h.tsq", bytes), &f);
        // A refused tree leaves no root, and then there is no data to read.
        if (db && db->root) LoadDatabaseDatatsq(db);
        // The codes are copied before the release and the close, so they come from loading and
        // reading alone. The file is closed separately because releasing the database leaves it
        // open.
        std::vector<int> codes = ErrorCodes();
        ReleaseDatabasetsq(&db);
        CloseFiletsq(f);
        return codes;
    }
    static size_t Largest() { return CountingHooks::sSizes.empty() ? 0 : *std::max_element(CountingHooks::sSizes.begin(), CountingHooks::sSizes.end()); }
};

// Writes a header with whatever length the test claims. The length counts the 6 bytes of the
// header itself, so 6 is an empty chunk and anything smaller is impossible.
Bytes Header(uint16_t tag, uint32_t length) { return Cat({U16(tag), U32(length)}); }

// A track with a header that claims `keys` keys and one real key.
Bytes Track(uint32_t keys) { return Chunk(POS_TRACK_TAG, {U16(0), U32(0), U32(0), U32(keys), U32(0), U16(0), F32(1), F32(2), F32(3)}); }
} // namespace

TEST_F(TsqHostile, MalformedTreesAreRefused)
{
    // The refusal comes first, then one code from each step that fails because of it. The order is
    // compared too.
    const std::vector<int> refused = {ERR_INVALID_CHUNK, ERR_READING_DATABASE, ERR_CREATING_DATABASE};
    Bytes scale = Chunk(MASTER_SCALE, {F32(1)});
    // Several rows have enough bytes in the file, so that only the chunk's own bounds can catch
    // them. The child of 40 sits in an MDATA of 16 bytes but is followed by 40 more; the
    // MASTER_SCALE of length 6 leaves no room for its float, though other chunks follow.
    struct
    {
        const char* what;
        Bytes file;
    } rows[] = {
        {"child length 0", Chunk(M3DMAGIC, {Header(MDATA, 0), Bytes(10, 0)})},
        {"child length 5", Chunk(M3DMAGIC, {Header(MDATA, 5), Bytes(10, 0)})},
        {"own data longer than the chunk", Chunk(M3DMAGIC, {Header(MASTER_SCALE, 6), Header(KFSEG, 8), scale})},
        {"named object shorter than its name", Chunk(M3DMAGIC, {Header(NAMED_OBJECT, 8), Str("abcdefgh")})},
        {"child beyond its parent", Chunk(M3DMAGIC, {Chunk(MDATA, {Header(MASTER_SCALE, 40), F32(1)}), Bytes(40, 0)})},
        {"part of a header at the end", Chunk(M3DMAGIC, {scale, Bytes(3, 0)})},
        {"root longer than the file", Cat({Header(M3DMAGIC, 1000), scale})},
        {"root shorter than a header", Cat({Header(M3DMAGIC, 2), scale})},
        {"PROC_DATA of 4 GB", Chunk(M3DMAGIC, {Header(PROC_DATA, 0xFFFFFFFF), Bytes(16, 1)})},
    };
    for (auto& row : rows)
    {
        CountingHooks hooks;
        EXPECT_EQ(LoadAll(row.file), refused) << row.what;
        // A claimed length must not decide the size of a request: the PROC_DATA row claims 4 GB
        // and has 16 bytes.
        EXPECT_LT(Largest(), 64u * 1024) << row.what;
        Reset();
    }
}

TEST_F(TsqHostile, NestingIsCappedAndAFailedLoadFreesItsTree)
{
    const int levels = 200000;
    Bytes file;
    file.reserve(size_t(levels) * 6);
    for (int i = 0; i < levels; ++i)
    {
        // Each chunk holds just the next one, so the lengths fall by 6 per level, from 1,200,000
        // at the root to 6 at the innermost. Every length is right, and only the depth can be
        // refused.
        Bytes h = Header(i == 0 ? M3DMAGIC : MDATA, uint32_t((levels - i) * 6));
        file.insert(file.end(), h.begin(), h.end());
    }
    CountingHooks hooks;
    filetsq* f = nullptr;
    databasetsq* db = Load(Put("deep.tsq", file), &f);
    ASSERT_NE(db, nullptr);
    EXPECT_EQ(ErrorCodes(), (std::vector<int>{ERR_INVALID_CHUNK, ERR_READING_DATABASE, ERR_CREATING_DATABASE}));
    EXPECT_EQ(db->root, nullptr);
    // Far fewer requests than the 200,000 levels show that the load stops at the cap and does not
    // build the whole chain first.
    EXPECT_LT(CountingHooks::Allocations(), 200);
    ReleaseDatabasetsq(&db);
    // the file stays with its caller, who closes it
    EXPECT_EQ(GetFileByIndextsq(0), f);
}

// The root and TSQ_MAX_DEPTH levels below it load; one level more is refused.
TEST_F(TsqHostile, NestingAtTheCapLoadsAndOneMoreIsRefused)
{
    // levels includes the root, hence the 1 added to the cap for the deepest chain that loads.
    for (const int levels : {TSQ_MAX_DEPTH + 1, TSQ_MAX_DEPTH + 2})
    {
        Bytes file;
        for (int i = 0; i < levels; ++i)
        {
            Bytes h = Header(i == 0 ? M3DMAGIC : MDATA, uint32_t((levels - i) * 6));
            file.insert(file.end(), h.begin(), h.end());
        }
        filetsq* f = nullptr;
        databasetsq* db = Load(Put("nested.tsq", file), &f);
        ASSERT_NE(db, nullptr) << levels;
        if (levels <= TSQ_MAX_DEPTH + 1)
        {
            EXPECT_TRUE(ErrorCodes().empty()) << levels;
            EXPECT_NE(db->root, nullptr) << levels;
        }
        else
        {
            EXPECT_EQ(ErrorCodes(), (std::vector<int>{ERR_INVALID_CHUNK, ERR_READING_DATABASE, ERR_CREATING_DATABASE}))
                << levels;
            EXPECT_EQ(db->root, nullptr) << levels;
        }
        ReleaseDatabasetsq(&db);
        CloseFiletsq(f);
        Reset();
    }
}

TEST_F(TsqHostile, CountsBeyondTheChunkAreRefusedBeforeAllocating)
{
    // Each chunk's length is right, but the count inside claims more than its bytes hold.
    // Track(1000) has 18 bytes of keys, which is one key: 6 for the frame and flags and 12 for the
    // point.
    struct
    {
        const char* what;
        Bytes chunk;
    } rows[] = {
        {"key count 0xFFFFFFFF", Track(0xFFFFFFFF)},
        {"key count 1000 in a short track", Track(1000)},
        {"point count 65535", Chunk(POINT_ARRAY, {U16(0xFFFF), F32(1), F32(2), F32(3)})},
        {"face count 65535", Chunk(FACE_ARRAY, {U16(0xFFFF), U16(0), U16(1), U16(2), U16(0)})},
        {"texture vertices", Chunk(TEX_VERTS, {U16(0x8000), F32(0), F32(1)})},
        {"group face indices", Chunk(MSH_MAT_GROUP, {Str("m"), U16(0xFFFF), U16(0)})},
    };
    for (auto& row : rows)
    {
        CountingHooks hooks;
        std::vector<int> codes = LoadAll(Chunk(M3DMAGIC, {Chunk(KFDATA, {row.chunk})}));
        EXPECT_FALSE(codes.empty()) << row.what;
        // Just the first code is fixed here; the ones after it are left open.
        EXPECT_EQ(codes.front(), ERR_INVALID_CHUNK) << row.what;
        // Sized from the claim, 65,535 points of 12 bytes would ask for 786,420 bytes.
        EXPECT_LT(Largest(), 64u * 1024) << row.what;
        Reset();
    }
}

TEST_F(TsqHostile, SmoothGroupAboveTheFaceLimitIsRefused)
{
    CountingHooks hooks;
    // These are 76,800 masks of 4 bytes, and all of them are in the file, so the limit on the
    // number of faces has to refuse them, not a check against the bytes present.
    Bytes masks(300 * 1024, 0x11);
    std::vector<int> codes = LoadAll(Chunk(M3DMAGIC, {Chunk(MDATA, {Chunk(SMOOTH_GROUP, {masks})})}));
    ASSERT_FALSE(codes.empty());
    EXPECT_EQ(codes.front(), ERR_INVALID_CHUNK);
    EXPECT_LT(Largest(), 64u * 1024);
    Reset();
    // 65,535 masks, the most a face array can use, are read
    Bytes most(65535 * 4, 0x22);
    // Largest is not checked here, because masks that are accepted need their 262,140 bytes.
    EXPECT_TRUE(LoadAll(Chunk(M3DMAGIC, {Chunk(MDATA, {Chunk(SMOOTH_GROUP, {most})})})).empty());
}

TEST_F(TsqHostile, TrackStopsAtTheFirstFailedKey)
{
    // three keys: the second one's value is longer than a morph name may be
    Bytes key = Cat({U32(0), U16(0)});
    filetsq* f = nullptr;
    databasetsq* db = Load(Put("t.tsq", Chunk(M3DMAGIC, {Chunk(MORPH_TRACK_TAG, {U16(0), U32(0), U32(0), U32(3), key,
                                                                                 Str("ok"), key, Str("far too long"),
                                                                                 key, Str("b")})})),
                           &f);
    ASSERT_NE(db, nullptr);
    // Loading builds the tree without looking into the track; the bad value shows when the chunk's
    // data is read.
    ASSERT_FALSE(IsErrorPendingtsq());
    kftracktsq* t = static_cast<kftracktsq*>(ReadChunkDatatsq(db->root->children));
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(ErrorCodes(), std::vector<int>{ERR_READING_FILE});
    // The count drops from the claimed 3 to the keys read before the failure. The third key is not
    // used although its bytes are sound, since its place is unknown once the second has failed.
    EXPECT_EQ(t->header.keycount, 1u);
    EXPECT_STREQ(static_cast<char*>(t->values), "ok");
    ReleaseDatabasetsq(&db);
}

TEST_F(TsqHostile, FixtureCutAtEveryByte)
{
    Bytes whole = ReadBytes(TsqDataPath("records.tsq"));
    for (size_t n = 0; n < whole.size(); ++n)
    {
        std::vector<int> codes = LoadAll(Bytes(whole.begin(), whole.begin() + long(n)));
        // Below 6 bytes there is no whole root header to judge, so those cuts only have to come to
        // an end.
        if (n >= 6)
        {
            EXPECT_FALSE(codes.empty()) << n; // the root claims more than is there
        }
        Reset();
    }
}

TEST_F(TsqHostile, RawBodyClaimedBeyondTheFileIsRefused)
{
    filetsq* f = OpenFiletsq(Put("r.tsq", Chunk(PROC_DATA, {U32(1)})).c_str(), "rb");
    chunktsq* node = nullptr;
    InitChunkAstsq(&node, PROC_DATA);
    // The node is made by hand because loading would refuse this length, as the 4 GB row above
    // shows. Here the reader's own check against the file is what has to hold.
    node->readindex = f->index;
    node->size = 0xFFFFFFFF; // a node whose length says 4 GB, in a file of 10 bytes
    CountingHooks hooks;
    rawblocktsq* r = static_cast<rawblocktsq*>(ReadChunkDatatsq(node));
    // The refused body still gives a block, with length 0, so a caller must look at the error or
    // the length and not just for null.
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->length, 0u);
    EXPECT_EQ(ErrorCodes(), std::vector<int>{ERR_INVALID_CHUNK});
    EXPECT_LT(Largest(), 1024u);
    ClearErrorstsq();
    // The sum makes the same check for itself and gives 0. The errors were cleared first, so the
    // code below is its own.
    EXPECT_EQ(ChunkWordSumtsq(node), 0);
    EXPECT_EQ(ErrorCodes(), std::vector<int>{ERR_INVALID_CHUNK});
    ReleaseChunktsq(&node);
}

TEST_F(TsqHostile, UnknownRootClaimingGigabytesIsNotAllocated)
{
    CountingHooks hooks;
    // The tag is not a known root, so the load ends with this one code, without the two that
    // follow for a bad M3DMAGIC file.
    EXPECT_EQ(LoadAll(Cat({Header(0x00AA, 0xFF3D0030), Bytes(40, 0)})), std::vector<int>{ERR_INVALID_CHUNK});
    EXPECT_LT(Largest(), 64u * 1024);
}
