// Keyframer nodes and the hierarchy: the save step's ids and parent references, the load step's
// parent names, the prints, and hierarchies that would loop.
#include "TsqKfTestSupport.h"

using namespace tsqtest;

namespace
{
// The fixture makes nodes in memory (Append, then ParentNamesToIdstsq as the save step) or as file
// bytes (GoldenFile or MeshFile, then LoadBytes as the load step), so each step can be checked on
// input the other did not produce.
class TsqHier : public TsqKfTest
{
protected:
    // A node added at the end of KFDATA (no ordering), with NODE_ID and NODE_HDR.
    static chunktsq* Append(databasetsq* db, uint32_t tag, const char* name, const char* parent = nullptr)
    {
        chunktsq* kfdata = nullptr;
        GetKfDatatsq(db->root, &kfdata);
        chunktsq* node = nullptr;
        InitChunkAstsq(&node, tag);
        AddChildtsq(kfdata, node);
        // NODE_ID goes in before NODE_HDR, the order NodeChunksAndLookups expects among the
        // children. The id stays -1 until the save step numbers the node.
        AddNodeIdtsq(node);
        AddNodeHeadertsq(name, 0, 0, parent, node);
        return node;
    }
    // Reads the parent index stored in NODE_HDR, with -1 for no parent. The search result is used
    // unchecked, so the node must have a NODE_HDR.
    static int ParentIdOf(chunktsq* node)
    {
        chunktsq* hdr = nullptr;
        FindChunktsq(node, NODE_HDR, &hdr);
        return static_cast<nodehdrtsq*>(ReadChunkDatatsq(hdr))->parentindex;
    }
    // The golden hierarchy: box > $$$DUMMY.grp > lid > lamp, box > cam with its target, floor.
    static Bytes GoldenFile()
    {
        // Node takes an id by address, so that a null pointer can mean a node without NODE_ID. Ids
        // equal positions here, and a parent number is the parent's id: lid has 1, the dummy, and
        // lamp has 2, the lid.
        int16_t ids[] = {0, 1, 2, 3, 4, 5, 6};
        return MeshFile({Node(OBJECT_NODE_TAG, "box", -1, &ids[0]), Node(OBJECT_NODE_TAG, "$$$DUMMY", 0, &ids[1], "grp"),
                         Node(OBJECT_NODE_TAG, "lid", 1, &ids[2]), Node(TARGET_NODE_TAG, "cam", -1, &ids[3]),
                         Node(CAMERA_NODE_TAG, "cam", 0, &ids[4]), Node(LIGHT_NODE_TAG, "lamp", 2, &ids[5]),
                         Node(OBJECT_NODE_TAG, "floor", -1, &ids[6])});
    }
};
} // namespace

TEST_F(TsqHier, SaveStepNumbersTheTableTagNodes)
{
    databasetsq* db = NewDatabase();
    Append(db, OBJECT_NODE_TAG, "a");
    Append(db, AMBIENT_NODE_TAG, "$AMBIENT$");
    Append(db, OBJECT_NODE_TAG, "b");
    Append(db, CAMERA_NODE_TAG, "c");
    ParentNamesToIdstsq(db);
    ASSERT_FALSE(IsErrorPendingtsq());
    std::vector<int> ids;
    for (chunktsq* n : KfNodes(db))
        ids.push_back(NodeIdOf(n));
    // The ambient node keeps -1 and uses up no number, so b gets 1 although it is third in KFDATA.
    EXPECT_EQ(ids, (std::vector<int>{0, -1, 1, 2}));
    EXPECT_EQ(GetHierListtsq(), nullptr); // the step frees its list
    // The same ids are in the written file.
    databasetsq* back = Reload(db, "ids.tsq");
    ASSERT_NE(back, nullptr);
    ids.clear();
    for (chunktsq* n : KfNodes(back))
        ids.push_back(NodeIdOf(n));
    EXPECT_EQ(ids, (std::vector<int>{0, -1, 1, 2}));
}

TEST_F(TsqHier, SaveStepResolvesParentNames)
{
    // parent is the name given to kid, the fourth node, and id is the number the save step must
    // store for it. Before kid come 0, a dummy with instance box, 1, a plain dummy, and 2, an
    // object named box.
    struct Case
    {
        const char* parent;
        int id;
    } cases[] = {{"$$$DUMMY.box", 0}, {"$$$DUMMY", 1}, {"box", 2}, {"nobody", -1}, {"$$$DUMMY.nope", -1},
                 {"box.", -1},        {"", -1},         {"$$$DUMMY.", -1}};
    // "$$$DUMMY" passes over node 0, which has an instance, and finds 1; "box" finds the object,
    // not the instance of node 0. An empty or unknown instance does not fall back to the plain
    // node, so "box." gives -1.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.parent);
        databasetsq* db = NewDatabase();
        PutObject(db, "$$$DUMMY", "box", "");
        PutObject(db, "$$$DUMMY", "", "");
        PutObject(db, "box", "", "");
        PutObject(db, "kid", "", c.parent);
        ParentNamesToIdstsq(db);
        ASSERT_FALSE(IsErrorPendingtsq());
        EXPECT_EQ(ParentIdOf(KfNodes(db)[3]), c.id);
        EXPECT_EQ(ParentIdOf(KfNodes(db)[0]), -1);
    }
    // A dummy whose INSTANCE_NAME is empty answers to "$$$DUMMY" alone.
    databasetsq* db = NewDatabase();
    chunktsq* dummy = Append(db, OBJECT_NODE_TAG, "$$$DUMMY");
    // The INSTANCE_NAME chunk is present but its text is empty, which has to count as no instance,
    // or the plain name would not find node 0.
    chunktsq* inst = nullptr;
    static_cast<stringtsq*>(InitChunkAndDatatsq(&inst, INSTANCE_NAME))->text = tsqstrdup("");
    AddChildtsq(dummy, inst);
    Append(db, OBJECT_NODE_TAG, "kid", "$$$DUMMY");
    ParentNamesToIdstsq(db);
    EXPECT_EQ(ParentIdOf(KfNodes(db)[1]), 0);
}

TEST_F(TsqHier, LoadStepNamesParentsByIdAndInstance)
{
    databasetsq* db = LoadBytes("golden.tsq", GoldenFile());
    ASSERT_NE(db, nullptr);
    ASSERT_FALSE(IsErrorPendingtsq());
    std::vector<std::string> parents;
    for (chunktsq* n : KfNodes(db))
        parents.push_back(ParentText(n));
    // A parent with an instance is named in full, so id 1 becomes "$$$DUMMY.grp". "(none)" is what
    // ParentText gives for a node without a parent name.
    EXPECT_EQ(parents, (std::vector<std::string>{"(none)", "box", "$$$DUMMY.grp", "(none)", "box", "lid", "(none)"}));
    EXPECT_EQ(GetHierarchyFaultCounttsq(), 0u);
    EXPECT_EQ(GetHierListtsq(), nullptr);
    // Saving gives the same ids back.
    databasetsq* back = Reload(db, "golden2.tsq");
    ASSERT_NE(back, nullptr);
    std::vector<int> ids;
    for (chunktsq* n : KfNodes(back))
        ids.push_back(ParentIdOf(n));
    // The names resolve to the numbers they came from: "$$$DUMMY.grp" is 1 again and "lid" is 2.
    EXPECT_EQ(ids, (std::vector<int>{-1, 0, 1, -1, 0, 2, -1}));
}

// Without a NODE_ID on every node the list is numbered by position; a node's own NODE_ID still
// finds its entry, and NODE_ID chunks keep their values.
TEST_F(TsqHier, MissingNodeIdRenumbers)
{
    int16_t seven = 7, two = 2;
    // B has no NODE_ID, so the entries become 0, 1 and 2 by position. Parent 0 then means A,
    // although no NODE_ID in the file is 0.
    databasetsq* db = LoadBytes("renumber.tsq", MeshFile({Node(OBJECT_NODE_TAG, "A", -1, &seven),
                                                           Node(OBJECT_NODE_TAG, "B", 0, nullptr),
                                                           Node(OBJECT_NODE_TAG, "C", 0, &two)}));
    ASSERT_NE(db, nullptr);
    ASSERT_FALSE(IsErrorPendingtsq());
    std::vector<chunktsq*> nodes = KfNodes(db);
    EXPECT_EQ(ParentText(nodes[2]), "A");
    EXPECT_EQ(ParentText(nodes[1]), "(none)"); // no NODE_ID: passed over
    EXPECT_EQ(NodeIdOf(nodes[0]), 7);
    BuildHierListtsq(db);
    // The list does hold parent 0 for B; it is only the naming of B's parent that was passed over
    // above.
    EXPECT_EQ(Printed(PrintHierListtsq), "ID:0\tName:A\tParent:-1\nID:1\tName:B\tParent:0\nID:2\tName:C\tParent:0\n");
}

TEST_F(TsqHier, PrintsMatchTheirGoldenTexts)
{
    databasetsq* db = LoadBytes("golden.tsq", GoldenFile());
    ASSERT_NE(db, nullptr);
    // The load step has freed its own list by now, so the prints need a new one.
    BuildHierListtsq(db);
    ASSERT_FALSE(IsErrorPendingtsq());
    EXPECT_EQ(Printed(PrintHierListtsq), TextFile("hierlist.txt"));
    EXPECT_EQ(Printed(PrintHierTreetsq), TextFile("hiertree.txt"));
    ReleaseHierListtsq();
    EXPECT_EQ(Printed(PrintHierListtsq), "");
}

// A self-parent and a cycle of two are refused links: the first node reached on the cycle stays at
// the top, the walks end, and the refusals are counted.
TEST_F(TsqHier, SelfParentAndCycleAreReportedWithoutAHang)
{
    int16_t ids[] = {0, 1, 2, 3};
    databasetsq* db = LoadBytes("cycle.tsq", MeshFile({Node(OBJECT_NODE_TAG, "S", 0, &ids[0]),
                                                        Node(OBJECT_NODE_TAG, "A", 2, &ids[1]),
                                                        Node(OBJECT_NODE_TAG, "B", 1, &ids[2]),
                                                        Node(LIGHT_NODE_TAG, "C", 2, &ids[3])}));
    ASSERT_NE(db, nullptr);
    ASSERT_FALSE(IsErrorPendingtsq());
    // The two refusals are S under itself and A under B. Once A is at the top, B under A closes
    // nothing and is kept.
    EXPECT_EQ(GetHierarchyFaultCounttsq(), 2u);
    std::vector<std::string> parents;
    for (chunktsq* n : KfNodes(db))
        parents.push_back(ParentText(n));
    // C hangs from the cycle without being on it, so it keeps its parent B.
    EXPECT_EQ(parents, (std::vector<std::string>{"(none)", "(none)", "A", "B"}));
    BuildHierListtsq(db);
    EXPECT_EQ(Printed(PrintHierListtsq),
              "ID:0\tName:S\tParent:-1\nID:1\tName:A\tParent:-1\nID:2\tName:B\tParent:1\nID:3\tName:C\tParent:2\n");
    // The dashes count the depth: C is under B, which is under A, so it gets two.
    EXPECT_EQ(Printed(PrintHierTreetsq), "S\nA\n-B\n--C\n");
}

// Two nodes with one id: the second is a child of the first and has none of its own.
TEST_F(TsqHier, RepeatedIdsPrintWithoutALoop)
{
    int16_t zero = 0;
    databasetsq* db = LoadBytes("dup.tsq", MeshFile({Node(OBJECT_NODE_TAG, "X", -1, &zero), Node(OBJECT_NODE_TAG, "Y", 0, &zero)}));
    ASSERT_NE(db, nullptr);
    BuildHierListtsq(db);
    // Y's parent number 0 is also Y's own id, but the search finds X first, so this is no
    // self-parent and no link is refused.
    EXPECT_EQ(GetHierarchyFaultCounttsq(), 0u);
    EXPECT_EQ(Printed(PrintHierTreetsq), "X\n-Y\n");
}

// A long cycle is found in one pass; parent names that close a cycle are not written either.
TEST_F(TsqHier, LongCyclesAndCyclicNamesOnSave)
{
    Bytes nodes;
    const int n = 3000;
    for (int i = 0; i < n; ++i)
    {
        int16_t id = int16_t(i);
        std::string name = "n" + std::to_string(i);
        // Each node's parent is the next one, and the last node's parent is n0, which closes a
        // ring of all 3000.
        nodes = Cat({nodes, Node(OBJECT_NODE_TAG, name.c_str(), int16_t((i + 1) % n), &id)});
    }
    databasetsq* db = LoadBytes("ring.tsq", Chunk(M3DMAGIC, {Chunk(KFDATA, {nodes})}));
    ASSERT_NE(db, nullptr);
    ASSERT_FALSE(IsErrorPendingtsq());
    EXPECT_EQ(GetHierarchyFaultCounttsq(), 1u);
    // Only the link from n0 to n1 is refused. The other 2999 stay, leaving one chain with n0 at
    // the top and n2999 directly below it.
    EXPECT_EQ(ParentText(KfNodes(db)[0]), "(none)");
    EXPECT_EQ(ParentText(KfNodes(db)[n - 1]), "n0");
    BuildHierListtsq(db);
    EXPECT_EQ(Printed(PrintHierTreetsq).substr(0, 9), "n0\n-n2999");

    databasetsq* mem = NewDatabase();
    PutObject(mem, "a", "", "b");
    PutObject(mem, "b", "", "a");
    ParentNamesToIdstsq(mem);
    // The count starts again for each step: had the ring's refusal been carried over, this would
    // be at least 2.
    EXPECT_EQ(GetHierarchyFaultCounttsq(), 1u);
    EXPECT_EQ(ParentIdOf(KfNodes(mem)[0]), -1);
    EXPECT_EQ(ParentIdOf(KfNodes(mem)[1]), 0);
}

TEST_F(TsqHier, ParentNameCopiesAreBounded)
{
    // size is the room given to GetParentNametsq, terminator included. 22 holds 10 characters, a
    // dot, 10 more and the terminator; one character more is refused, as is "ab" with room for 2.
    struct Case
    {
        const char* text;
        size_t size;
        const char* expected;
        int error;
    } cases[] = {{"box.instance1", 22, "box.instance1", 0},
                 {"abcdefghij.klmnopqrst", 22, "abcdefghij.klmnopqrst", 0},
                 {"abcdefghij.klmnopqrstu", 22, "", ERR_STRING_TOO_LONG},
                 {"a much longer parent name than any field holds", 22, "", ERR_STRING_TOO_LONG},
                 {"", 22, "", 0},
                 {"ab", 2, "", ERR_STRING_TOO_LONG}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        ClearErrorstsq();
        chunktsq* hdr = nullptr;
        InitChunkAstsq(&hdr, NODE_HDR);
        AddParentNametsq(hdr, c.text);
        char buffer[32];
        // The fill makes sure that an empty result was really written, and lets a write near the
        // end of the buffer show.
        memset(buffer, 'x', sizeof buffer);
        GetParentNametsq(hdr, buffer, c.size);
        // A name that does not fit gives an empty text and an error, not a shortened name, which
        // could match another node.
        EXPECT_STREQ(buffer, c.expected);
        EXPECT_EQ(IsErrorPendingtsq() != 0, c.error != 0);
        if (c.error) { EXPECT_TRUE(HasError(c.error)); }
        EXPECT_EQ(buffer[sizeof buffer - 1], 'x'); // nothing past the size given
        // The header was never put into a tree, so it has to be released here.
        ReleaseChunktsq(&hdr);
    }
    ClearErrorstsq();
    // The old text shows that a null header still empties the buffer, without an error.
    char buffer[22] = "old";
    GetParentNametsq(nullptr, buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "");
    EXPECT_FALSE(IsErrorPendingtsq());
}

TEST_F(TsqHier, NodeChunksAndLookups)
{
    databasetsq* db = NewDatabase();
    chunktsq* a = Append(db, LIGHT_NODE_TAG, "lamp", nullptr);
    chunktsq* b = Append(db, LIGHT_NODE_TAG, "lamp2", "");
    EXPECT_EQ(ChildTags(a), (std::vector<uint32_t>{NODE_ID, NODE_HDR}));
    // A null parent adds no chunk for the name, while "" adds an empty one, and ParentText tells
    // them apart. The save step stores -1 for an empty name.
    EXPECT_EQ(ParentText(a), "(none)");
    EXPECT_EQ(ParentText(b), "");
    EXPECT_EQ(NodeIdOf(a), -1);
    chunktsq* found = nullptr;
    FindNodeTagByNametsq(db, "lamp2", LIGHT_NODE_TAG, &found);
    EXPECT_EQ(found, b);
    // Names are compared with case. found still held lamp2, so a miss has to set it to null; it
    // raises no error.
    FindNodeTagByNametsq(db, "Lamp", LIGHT_NODE_TAG, &found);
    EXPECT_EQ(found, nullptr);
    FindNodeTagByNametsq(db, "lamp", OBJECT_NODE_TAG, &found);
    EXPECT_EQ(found, nullptr);
    EXPECT_FALSE(IsErrorPendingtsq());
    FindNodeTagByNametsq(db, nullptr, LIGHT_NODE_TAG, &found);
    EXPECT_EQ(ErrorCodes(), std::vector<int>{ERR_INVALID_ARG});
    ClearErrorstsq();

    PutObject(db, "box", "one", "");
    PutObject(db, "$$$DUMMY", "", "");
    EXPECT_EQ(GetNodeCountByTagtsq(db, LIGHT_NODE_TAG), 2u);
    EXPECT_EQ(GetNodeCountByTagtsq(db, OBJECT_NODE_TAG), 2u);
    namelisttsq* names = nullptr;
    GetNodeNameListByTagtsq(db, OBJECT_NODE_TAG, &names);
    ASSERT_NE(names, nullptr);
    ASSERT_EQ(names->count, 2u);
    // The listed name joins object name and instance with a dot, the same form a parent reference
    // uses.
    EXPECT_STREQ(names->list[0], "box.one");
    EXPECT_STREQ(names->list[1], "$$$DUMMY");
    GetNodeNameListByTagtsq(db, LIGHT_NODE_TAG, &names); // a list passed in is replaced
    ASSERT_EQ(names->count, 2u);
    EXPECT_STREQ(names->list[1], "lamp2");
    ReleaseNameListtsq(&names);
    EXPECT_TRUE(IsNodeTagtsq(TARGET_NODE_TAG));
    EXPECT_FALSE(IsNodeTagtsq(AMBIENT_NODE_TAG));
}

// A node header the load step cannot read fails the load, which keeps no tree.
TEST_F(TsqHier, UnreadableNodeHeaderFailsTheLoad)
{
    int16_t zero = 0;
    // The chunk lengths are right and the NODE_ID is good; the trouble is inside the header, which
    // holds an 11-character name. 0xFFFF is the parent index -1.
    Bytes bad = Chunk(OBJECT_NODE_TAG, {Chunk(NODE_ID, {U16(0)}), Chunk(NODE_HDR, {Str("elevenchars"), U16(0), U16(0), U16(0xFFFF)})});
    databasetsq* db = LoadBytes("bad.tsq", MeshFile({Node(OBJECT_NODE_TAG, "ok", -1, &zero), bad}));
    ASSERT_NE(db, nullptr);
    EXPECT_TRUE(HasError(ERR_READING_DATABASE));
    // The good node goes too: a failure in the load step drops the whole tree, while the database
    // object itself is still handed back.
    EXPECT_EQ(db->root, nullptr);
    EXPECT_EQ(GetHierListtsq(), nullptr);
}
