/*
 * Exercises the chunk tree: making, linking, searching, copying, clearing and releasing nodes, and
 * reading their bodies from a file. Children hang off a parent as a singly linked list through
 * sibling, and releasing the root frees the tree below it, so the tests release only roots and
 * unlinked nodes. Errors are recorded in shared state instead of being returned, which is why
 * several tests end by asking which codes are pending. The last test checks ordered insertion
 * against a simple model.
 */
#include "TsqTestSupport.h"

#include <algorithm>

using namespace tsqtest;

namespace
{
class TsqChunks : public TsqTest
{
protected:
    chunktsq* Node(uint32_t tag)
    {
        chunktsq* c = nullptr;
        InitChunkAstsq(&c, tag);
        return c;
    }
    static std::vector<uint32_t> Tags(const chunktsq* parent)
    {
        std::vector<uint32_t> tags;
        for (const chunktsq* c = parent->children; c; c = c->sibling)
            tags.push_back(c->tag);
        return tags;
    }
};
} // namespace

TEST_F(TsqChunks, FreshNode)
{
    chunktsq* c = nullptr;
    InitChunktsq(&c);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->tag + c->size + uint32_t(c->position), 0u);
    EXPECT_EQ(c->data, nullptr);
    EXPECT_EQ(c->readindex, TSQ_NO_FILE);
    EXPECT_EQ(c->writeindex, TSQ_NO_FILE);
    ReleaseChunktsq(&c);
    EXPECT_EQ(c, nullptr);
    // A null argument must be recorded as an error and not be dereferenced.
    InitChunktsq(nullptr);
    EXPECT_EQ(ErrorCodes(), std::vector<int>{ERR_INVALID_ARG});
}

TEST_F(TsqChunks, MdataChildrenComeOutInRankOrderFromAnyInsertionOrder)
{
    std::vector<uint32_t> tags = {MESH_VERSION, MASTER_SCALE, NAMED_OBJECT, MAT_ENTRY};
    // next_permutation reaches all 24 orders only when it starts from the ascending one.
    std::sort(tags.begin(), tags.end());
    do
    {
        chunktsq* mdata = Node(MDATA);
        for (uint32_t t : tags)
            AddChildOrderedtsq(mdata, Node(t));
        EXPECT_EQ(Tags(mdata), (std::vector<uint32_t>{MESH_VERSION, MAT_ENTRY, MASTER_SCALE, NAMED_OBJECT}));
        ReleaseChunktsq(&mdata);
    } while (std::next_permutation(tags.begin(), tags.end()));
}

TEST_F(TsqChunks, EqualRanksKeepInsertionOrderAndUnrankedTagsAreAppended)
{
    chunktsq* parent = Node(KFDATA);
    chunktsq* first = Node(OBJECT_NODE_TAG);
    chunktsq* second = Node(CAMERA_NODE_TAG); // same rank 4
    chunktsq* light = Node(LIGHT_NODE_TAG);   // unranked
    chunktsq* other = Node(0x1234);
    // The unranked light goes in first on purpose: the ranked nodes added later must still land in
    // front of it, and KFHDR, added last, must come out first.
    AddChildOrderedtsq(parent, light);
    AddChildOrderedtsq(parent, first);
    AddChildOrderedtsq(parent, second);
    AddChildOrderedtsq(parent, other);
    AddChildOrderedtsq(parent, Node(KFHDR));
    EXPECT_EQ(Tags(parent), (std::vector<uint32_t>{KFHDR, OBJECT_NODE_TAG, CAMERA_NODE_TAG, LIGHT_NODE_TAG, 0x1234}));
    EXPECT_EQ(parent->children->sibling, first);
    ReleaseChunktsq(&parent);
}

TEST_F(TsqChunks, FindChunkSearchesTheNodeFirstThenDepthFirst)
{
    chunktsq* root = Node(NAMED_OBJECT);
    chunktsq* a = Node(N_TRI_OBJECT);
    chunktsq* deep = Node(NAMED_OBJECT);
    chunktsq* b = Node(POINT_ARRAY);
    AddChildtsq(root, a);
    AddChildtsq(a, deep);
    AddChildtsq(root, b);
    chunktsq* found = nullptr;
    FindChunktsq(root, NAMED_OBJECT, &found);
    // The root matches before its descendants are looked at, although a deeper node has the same
    // tag.
    EXPECT_EQ(found, root);
    FindChunktsq(root, POINT_ARRAY, &found);
    EXPECT_EQ(found, b);
    FindChunktsq(a, NAMED_OBJECT, &found);
    EXPECT_EQ(found, deep);
    FindChunktsq(root, FACE_ARRAY, &found);
    // A failed search overwrites the earlier result with null, so a caller need not reset the
    // pointer between searches.
    EXPECT_EQ(found, nullptr);
    FindNextChunktsq(a, POINT_ARRAY, &found);
    EXPECT_EQ(found, b);
    FindNextChunktsq(root, N_TRI_OBJECT, &found); // siblings only, no children
    EXPECT_EQ(found, nullptr);
    ReleaseChunktsq(&root);
}

TEST_F(TsqChunks, ClearKeepsTheNodeInItsListAndReplaceReusesIt)
{
    chunktsq* parent = Node(MDATA);
    chunktsq* scale = nullptr;
    InitChunkAndDatatsq(&scale, MASTER_SCALE);
    static_cast<floattsq*>(scale->data)->value = 2.0f;
    chunktsq* obj = Node(NAMED_OBJECT);
    AddChildOrderedtsq(parent, scale);
    AddChildOrderedtsq(parent, obj);
    AddChildtsq(scale, Node(0x1234));
    // Only the contents go: tag, data and children are reset, but the sibling link stays, so the
    // rest of the parent's list remains reachable.
    ClearChunktsq(scale);
    EXPECT_EQ(scale->tag, 0u);
    EXPECT_EQ(scale->data, nullptr);
    EXPECT_EQ(scale->children, nullptr);
    EXPECT_EQ(scale->sibling, obj);
    chunktsq* again = nullptr;
    // A child with this tag exists, so the same node comes back and no second one is linked.
    // MESH_VERSION below has no match and gets a new node.
    ReplaceOrAddChildtsq(parent, NAMED_OBJECT, &again);
    EXPECT_EQ(again, obj);
    ReplaceOrAddChildtsq(parent, MESH_VERSION, &again);
    EXPECT_EQ(parent->children->sibling, again); // after the cleared node, whose tag 0 ranks first
    ReleaseChunktsq(&parent);
}

TEST_F(TsqChunks, DeepCopyOfMemoryNodes)
{
    chunktsq* obj = nullptr;
    stringtsq* name = static_cast<stringtsq*>(InitChunkAndDatatsq(&obj, NAMED_OBJECT));
    name->text = tsqstrdup("box");
    chunktsq* points = nullptr;
    pointarraytsq* pa = static_cast<pointarraytsq*>(InitChunkAndDatatsq(&points, POINT_ARRAY));
    pa->count = 2;
    pa->points = static_cast<pointtsq*>(tsqcalloc("test", 0, 2, sizeof(pointtsq)));
    // Only the second point is marked, so a copy that took just the first element would be
    // noticed.
    pa->points[1].z = 5;
    AddChildtsq(obj, points);
    chunktsq* copy = nullptr;
    CopyChunktsq(obj, &copy);
    ASSERT_NE(copy, nullptr);
    stringtsq* cname = static_cast<stringtsq*>(copy->data);
    EXPECT_STREQ(cname->text, "box");
    // Different pointers with equal text prove a deep copy; a shared pointer would be freed twice
    // by the two releases at the end.
    EXPECT_NE(cname->text, name->text);
    pointarraytsq* cpa = static_cast<pointarraytsq*>(copy->children->data);
    EXPECT_EQ(cpa->count, 2u);
    EXPECT_NE(cpa->points, pa->points);
    EXPECT_EQ(cpa->points[1].z, 5.0f);
    EXPECT_EQ(obj->data, name); // memory nodes keep their data
    ReleaseChunktsq(&obj);
    ReleaseChunktsq(&copy);
}

TEST_F(TsqChunks, CopyOfAFileBackedNodeMovesItsData)
{
    filetsq* f = OpenFiletsq(Put("c.tsq", Chunk(MASTER_SCALE, {F32(4.0f)})).c_str(), "rb");
    ASSERT_NE(f, nullptr);
    chunktsq* node = Node(0);
    // The node must know its file and the file must be current before the header is read; the
    // header then supplies the tag and length.
    node->readindex = f->index;
    SetCurrentFiletsq(f);
    uint32_t length;
    ReadHeadertsq(node, &length);
    node->size = length;
    floattsq* data = static_cast<floattsq*>(ReadChunkDatatsq(node));
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->value, 4.0f);
    chunktsq* copy = nullptr;
    CopyChunktsq(node, &copy);
    // Unlike a memory node, a file-backed node gives its data pointer to the copy and is left with
    // null. It can do so because its file index and position still allow the body to be read
    // again, as the second read shows.
    EXPECT_EQ(copy->data, data);
    EXPECT_EQ(node->data, nullptr);
    EXPECT_EQ(copy->readindex, f->index);
    floattsq* again = static_cast<floattsq*>(ReadChunkDatatsq(node));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->value, 4.0f);
    ReleaseChunktsq(&node);
    ReleaseChunktsq(&copy);
}

TEST_F(TsqChunks, RawBodyOfATagWithoutRecord)
{
    filetsq* f = OpenFiletsq(Put("r.tsq", Cat({Chunk(0x1234, {}), Chunk(0x1234, {U32(0xAABBCCDD)})})).c_str(), "rb");
    ASSERT_NE(f, nullptr);
    chunktsq* a = Node(0x1234);
    a->readindex = f->index;
    // A chunk header is 6 bytes, a 2-byte tag and a 4-byte length, and the length counts the
    // header. The empty chunk is thus 6 long, the next starts at offset 6, and with its 4 body
    // bytes it is 10 long.
    a->size = 6;
    chunktsq* b = Node(0x1234);
    b->readindex = f->index;
    b->position = 6;
    b->size = 10;
    // An empty body gives null without raising an error, so null alone does not mean failure; the
    // pending-error check below confirms it.
    EXPECT_EQ(ReadChunkDatatsq(a), nullptr);
    uint8_t* body = static_cast<uint8_t*>(ReadChunkDatatsq(b));
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(Bytes(body, body + 4), U32(0xAABBCCDD));
    // The sum runs over 16-bit little-endian words: the tag, the length as 10 and 0, then the body
    // as 0xCCDD and 0xAABB. The total is 0x189D6, so it must not be cut to 16 bits.
    EXPECT_EQ(ChunkWordSumtsq(b), 0x1234 + 10 + 0 + 0xCCDD + 0xAABB);
    EXPECT_FALSE(IsErrorPendingtsq());
    ReleaseChunktsq(&a);
    ReleaseChunktsq(&b);
}

TEST_F(TsqChunks, NameListsGrowByFive)
{
    namelisttsq* names = nullptr;
    InitNameListtsq(&names, 0);
    ASSERT_NE(names, nullptr);
    EXPECT_EQ(names->capacity, 5u);
    // Five names fill the first block and the sixth makes it grow to 10, which leaves slots 7 to 9
    // unused after seven names.
    for (int i = 0; i < 7; ++i)
        AddToNameListtsq(&names, std::to_string(i).c_str());
    EXPECT_EQ(names->count, 7u);
    EXPECT_EQ(names->capacity, 10u);
    EXPECT_STREQ(names->list[6], "6");
    EXPECT_EQ(names->list[7], nullptr);
    ReleaseNameListtsq(&names);
    EXPECT_EQ(names, nullptr);
    chunklisttsq* list = nullptr;
    InitChunkListtsq(&list, 3);
    ASSERT_NE(list, nullptr);
    // A chunk list starts with its count already at the requested size and its entries empty,
    // whereas a name list starts at count 0 and grows as names are added.
    EXPECT_EQ(list->count, 3u);
    EXPECT_EQ(list->list[2].chunk, nullptr);
    ReleaseChunkListtsq(&list);
    EXPECT_EQ(list, nullptr);
}

TEST_F(TsqChunks, DeepMemoryTreesAreReleasedWithoutRecursionAndRefusedByWalks)
{
    chunktsq* root = Node(0x1111);
    chunktsq* at = root;
    // Each node becomes the only child of the one before, giving a chain 200000 levels deep. One
    // stack frame per level could exhaust the stack here.
    for (int i = 0; i < 200000; ++i)
    {
        chunktsq* c = Node(0x1111);
        AddChildtsq(at, c);
        at = c;
    }
    // Starting from a non-null pointer shows that the refused search itself sets the result to
    // null.
    chunktsq* found = root;
    FindChunktsq(root, 0x2222, &found);
    EXPECT_EQ(found, nullptr);
    EXPECT_EQ(ErrorCodes(), std::vector<int>{ERR_INVALID_CHUNK});
    // Cleared so that the error checked after the copy can only come from the copy.
    ClearErrorstsq();
    chunktsq* copy = nullptr;
    CopyChunktsq(root, &copy);
    EXPECT_EQ(copy, nullptr);
    EXPECT_TRUE(HasError(ERR_INVALID_CHUNK));
    ReleaseChunktsq(&root);
}

// Long child lists resume their ordered walks; whatever came between (other ranks, chunks cleared
// to no rank, chunks appended out of order, a list that starts unsorted), every insertion lands
// where a walk from the first child would: before the first child of a lower rank, else last.
TEST_F(TsqChunks, OrderedInsertionsIntoLongListsLandWhereAWalkFromTheFirstChildWould)
{
    chunktsq* parent = Node(MDATA);
    // The expected child list, kept as plain pointers and updated alongside each change to the
    // real one.
    std::vector<chunktsq*> model;
    auto append = [&](uint32_t tag) {
        chunktsq* c = Node(tag);
        AddChildtsq(parent, c);
        model.push_back(c);
    };
    for (int i = 0; i < 40; ++i)
        append(NAMED_OBJECT);
    append(0x1234); // unranked: the walk for an object stops here
    // Objects behind the unranked chunk break the sorted order, so an ordered insertion of an
    // object must land in front of 0x1234 and not at the end of the list.
    for (int i = 0; i < 5; ++i)
        append(NAMED_OBJECT);
    const uint32_t kTags[] = {NAMED_OBJECT, NAMED_OBJECT, NAMED_OBJECT, MAT_ENTRY, MAT_ENTRY, MASTER_SCALE, 0x1234};
    uint32_t seed = 12345;
    auto next = [&](uint32_t n) {
        // The fixed seed makes each run repeat the same steps. The low bits of such a generator
        // cycle quickly, so they are shifted out before the remainder is taken.
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % n;
    };
    for (int step = 0; step < 1500; ++step)
    {
        // Of 100 values, 0 and 1 clear a node, 2 appends one without regard to rank, and the other
        // 97 insert in order.
        const uint32_t kind = next(100);
        if (kind < 2)
        {
            chunktsq* c = model[next(uint32_t(model.size()))];
            // The node keeps its place, so the model's list needs no change; only the rank seen by
            // later insertions differs.
            ClearChunktsq(c); // no rank now; put back or not, as a replacement does
            if (next(2)) c->tag = NAMED_OBJECT;
        }
        else if (kind < 3)
            append(kTags[next(7)]);
        else
        {
            chunktsq* c = Node(kTags[next(7)]);
            const int rank = GetChunkRanktsq(c->tag);
            size_t at = 0;
            // Passing equal ranks as well puts a new node after its equals. On the starting list,
            // an object passes the 40 objects, stops at 0x1234 and lands at index 40.
            while (at < model.size() && GetChunkRanktsq(model[at]->tag) >= rank)
                ++at;
            model.insert(model.begin() + std::ptrdiff_t(at), c);
            AddChildOrderedtsq(parent, c);
        }
        std::vector<chunktsq*> children;
        for (chunktsq* c = parent->children; c; c = c->sibling)
            children.push_back(c);
        // Comparing pointers instead of tags also catches two nodes of the same tag in the wrong
        // order, and checking after each step names the first insertion that went astray.
        ASSERT_EQ(children, model) << "step " << step;
    }
    ReleaseChunktsq(&parent);
    EXPECT_FALSE(IsErrorPendingtsq());
}
