/*
 * Checks a sparse bit set that keeps its 32-bit words in separate segments, first with small fixed
 * cases and then against a plain vector of bools. The fixture starts the memory pools before each
 * of its tests and shuts them down afterwards, because the set stores nothing without them; the
 * last two tests handle the pools themselves. SetBits walks a set and ModelBits a model, giving
 * ascending lists that compare directly. Copies share storage until one of them really changes, so
 * several tests also look at the copy or original that was left alone.
 */
#include "sdk/base/ZSegmentedBitSet.h"
#include "sdk/base/ZMemoryReusePool.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

using namespace vyxplugins_200602_ZBaselib;

namespace
{
struct BitSetFixture : ::testing::Test
{
    // Sets declared in a test body are destroyed before TearDown runs, so their blocks go back
    // while the pools still exist.
    void SetUp() override { ASSERT_TRUE(InitMemoryPools()); }
    void TearDown() override { ShutdownMemoryPools(); }

    // The callback captures nothing, so the vector travels through the context pointer. Returning
    // true keeps the walk going, and the final argument 1 limits it to set bits.
    static std::vector<int> SetBits(const ZSegmentedBitSet& set)
    {
        std::vector<int> bits;
        set.ForEachBit(
            [](int bit, bool, void* context)
            {
                static_cast<std::vector<int>*>(context)->push_back(bit);
                return true;
            },
            &bits, 0, ZSegmentedBitSet::kNoLimit, 1);
        return bits;
    }
    static std::vector<int> ModelBits(const std::vector<bool>& model)
    {
        std::vector<int> bits;
        for (size_t i = 0; i < model.size(); ++i)
            if (model[i]) bits.push_back(static_cast<int>(i));
        return bits;
    }
};
} // namespace

TEST_F(BitSetFixture, SingleBit)
{
    ZSegmentedBitSet set;
    EXPECT_EQ(set.GetBitCount(), 0);
    // An empty set has no last bit and answers -1, yet its first clear bit is 0, because bits that
    // are not stored count as clear.
    EXPECT_EQ(set.GetLastSetBit(), -1);
    EXPECT_EQ(set.GetFirstClearBit(), 0);
    ASSERT_TRUE(set.SetBit(5));
    EXPECT_EQ(set.GetSegmentCount(), 1);
    EXPECT_EQ(set.GetBitCount(), 1);
    EXPECT_EQ(set.GetLastSetBit(), 5);
    EXPECT_EQ(set.GetFirstClearBit(), 0);
    EXPECT_FALSE(set.SetBit(-1));
}

TEST_F(BitSetFixture, NearBitsShareASegmentFarOnesDoNot)
{
    struct Case
    {
        int mA, mB, mSegments;
    };
    // Distance is counted in words, bit / 32. Bits 1000 and 1100 lie in words 31 and 34 and share
    // a segment; 0 and 288 are 9 words apart and still share. Word 12, bit 384, is too far from
    // word 0, as is bit 10000 in word 312.
    for (Case c : {Case{1000, 1100, 1}, Case{0, 10000, 2}, Case{0, 288, 1}, Case{0, 32 * 12, 2}})
    {
        SCOPED_TRACE(std::to_string(c.mA) + "," + std::to_string(c.mB));
        ZSegmentedBitSet set;
        set.SetBit(c.mA);
        set.SetBit(c.mB);
        EXPECT_EQ(set.GetSegmentCount(), c.mSegments);
        EXPECT_EQ(SetBits(set), (std::vector<int>{c.mA, c.mB}));
    }
    // A bit between two segments pulls them together.
    ZSegmentedBitSet set;
    set.SetBit(0);
    set.SetBit(32 * 20);
    ASSERT_EQ(set.GetSegmentCount(), 2);
    set.SetBit(32 * 10); // 10 words from each: a segment of its own
    EXPECT_EQ(set.GetSegmentCount(), 3);
    // Word 9 is 11 words from word 20, too far to join it directly. The single segment comes about
    // only because the segment of word 0 grows first and is then checked against its next
    // neighbour.
    ZSegmentedBitSet joined;
    joined.SetBit(0);
    joined.SetBit(32 * 20);
    joined.SetBit(32 * 9); // within 9 words of word 0: grows it, which then reaches word 20
    EXPECT_EQ(joined.GetSegmentCount(), 1);
    EXPECT_EQ(SetBits(joined), (std::vector<int>{0, 288, 640}));
}

TEST_F(BitSetFixture, FirstClearBit)
{
    ZSegmentedBitSet set;
    for (int b : {0, 1, 2})
        set.SetBit(b);
    EXPECT_EQ(set.GetFirstClearBit(), 3);
    set.ClearBit(1);
    EXPECT_EQ(set.GetFirstClearBit(), 1);
    set.ClearBit(500000); // outside every segment: nothing
    EXPECT_EQ(set.GetBitCount(), 2);
    // Bits 0 to 63 fill two whole words, so the search finds no clear bit in them and has to
    // answer the one just past, 64.
    ZSegmentedBitSet full;
    for (int b = 0; b < 64; ++b)
        full.SetBit(b);
    EXPECT_EQ(full.GetFirstClearBit(), 64);
    // Bit 100 lies in word 3. The words before the first segment are not stored but count as
    // clear, so the answer is 0.
    ZSegmentedBitSet late;
    late.SetBit(100);
    EXPECT_EQ(late.GetFirstClearBit(), 0);
}

TEST_F(BitSetFixture, DumpShowsTheBitsOfEverySegment)
{
    ZSegmentedBitSet set;
    set.SetBit(1);
    ZString text;
    set.Dump(text);
    std::string s = text.Buffer();
    char head[64];
    // The header holds the address of the set, so it is built at run time. It stops before the
    // memory figure, which the test does not fix.
    std::snprintf(head, sizeof(head),
                  "this:%p, SegmentsCount:1, BitsCount:1, MemUsage:", static_cast<const void*>(&set));
    // Searching backwards from position 0 can match only at the very start, so this tests for a
    // prefix.
    EXPECT_EQ(s.rfind(head, 0), 0u) << s;
    // Bits are printed lowest first: bit 1 alone gives "01" and then 30 zeros, one full 32-bit
    // word.
    std::string bits = "01" + std::string(30, '0');
    EXPECT_NE(s.find(" bytes {\n" + bits + "\n}"), std::string::npos) << s;
    EXPECT_EQ(s.substr(s.size() - 2), "\n}");
}

TEST_F(BitSetFixture, FindAndWalk)
{
    ZSegmentedBitSet set;
    for (int b : {3, 4, 70})
        set.SetBit(b);
    int r = -1;
    // The return value reads backwards: false means a bit was found and put in r, true means the
    // range held none. ForEachBit answers false in the same way when its callback stops it.
    EXPECT_FALSE(set.FindFirstBit(r, 0, ZSegmentedBitSet::kNoLimit, true));
    EXPECT_EQ(r, 3);
    EXPECT_FALSE(set.FindFirstBit(r, 5, ZSegmentedBitSet::kNoLimit, true));
    EXPECT_EQ(r, 70);
    EXPECT_TRUE(set.FindFirstBit(r, 71, ZSegmentedBitSet::kNoLimit, true));
    // Bits 3, 4 and 70 all lie outside 5 to 60, so nothing is found.
    EXPECT_TRUE(set.FindFirstBit(r, 5, 60, true));
    EXPECT_FALSE(set.FindFirstBit(r, 3, ZSegmentedBitSet::kNoLimit, false));
    EXPECT_EQ(r, 5);
    // Bit 1000 lies beyond the stored words and counts as clear, so the search stops where it
    // starts.
    EXPECT_FALSE(set.FindFirstBit(r, 1000, ZSegmentedBitSet::kNoLimit, false));
    EXPECT_EQ(r, 1000);
    ZString text;
    // Both ends are included: bits 2 to 6 give the five characters 0, 1, 1, 0, 0.
    set.AppendBitsText(text, 2, 6, ZSegmentedBitSet::kAnyValue);
    EXPECT_STREQ(text.Buffer(), "01100");
    ZString ones;
    // With the filter set to 1 the clear bits are left out entirely, so the three set bits give
    // "111" with no zeros between them.
    set.AppendBitsText(ones, 0, ZSegmentedBitSet::kNoLimit, 1);
    EXPECT_STREQ(ones.Buffer(), "111");
    int visits = 0;
    EXPECT_FALSE(set.ForEachBit([](int, bool, void* c) { return ++*static_cast<int*>(c) < 2; }, &visits, 0,
                                ZSegmentedBitSet::kNoLimit, 1));
    EXPECT_EQ(visits, 2);
}

TEST_F(BitSetFixture, CombineWithItself)
{
    ZSegmentedBitSet set;
    for (int b : {1, 40, 900})
        set.SetBit(b);
    // Here the argument is the object being changed, so Combine must not read words it has already
    // overwritten or released. Intersection and union leave the set as it was; the two differences
    // empty it.
    set.Combine(ZSegmentedBitSet::kIntersection, set);
    EXPECT_EQ(SetBits(set), (std::vector<int>{1, 40, 900}));
    set.Combine(ZSegmentedBitSet::kUnion, set);
    EXPECT_EQ(set.GetBitCount(), 3);
    set.Combine(ZSegmentedBitSet::kDifference, set);
    EXPECT_EQ(set.GetBitCount(), 0);
    // Segments left without a set bit are dropped, not kept as zero words.
    EXPECT_EQ(set.GetSegmentCount(), 0);
    set.SetBit(7);
    set.Combine(ZSegmentedBitSet::kSymmetricDifference, set);
    EXPECT_EQ(set.GetBitCount(), 0);
    EXPECT_FALSE(set.Combine(9, set));
}

TEST_F(BitSetFixture, CombineMatchesAPlainModel)
{
    // The fixed seed gives the same sequence on each run, so a failing round and op can be
    // repeated.
    std::mt19937 rng(12345);
    const int kRange = 6000;
    for (int round = 0; round < 40; ++round)
    {
        for (int op = 0; op < 4; ++op)
        {
            SCOPED_TRACE("round " + std::to_string(round) + " op " + std::to_string(op));
            std::vector<bool> ma(kRange), mb(kRange);
            ZSegmentedBitSet a, b;
            // Clustered and scattered bits, so segments merge, stay apart and overlap partly.
            int count = static_cast<int>(rng() % 200);
            int centre = static_cast<int>(rng() % kRange);
            for (int i = 0; i < count; ++i)
            {
                // Even i falls within 400 bits of the centre and odd i anywhere. The modulo wraps
                // clusters near the top round to bit 0.
                int bit = (i % 2) ? static_cast<int>(rng() % kRange)
                                  : (centre + static_cast<int>(rng() % 400)) % kRange;
                ma[bit] = true;
                a.SetBit(bit);
                // One bit in three lands at most 63 above a bit of a, so the two sets meet in the
                // same or nearby words.
                int other = (i % 3) ? static_cast<int>(rng() % kRange)
                                    : (bit + static_cast<int>(rng() % 64)) % kRange;
                mb[other] = true;
                b.SetBit(other);
            }
            for (int i = 0; i < count / 4; ++i)
            {
                int bit = static_cast<int>(rng() % kRange);
                ma[bit] = false;
                a.ClearBit(bit);
            }
            ZSegmentedBitSet aCopy(a); // shares a's storage: must not see the change
            // The model is updated in place below, so the old state is kept here to check aCopy
            // against.
            const std::vector<bool> before = ma;
            ASSERT_TRUE(a.Combine(op, b));
            for (int i = 0; i < kRange; ++i)
            {
                bool x = ma[i], y = mb[i];
                // In the model, op 0 is intersection, 1 difference, 2 union and 3 symmetric
                // difference. Combine must use the same numbers.
                ma[i] = op == 0 ? (x && y) : op == 1 ? (x && !y) : op == 2 ? (x || y) : (x != y);
            }
            ASSERT_EQ(SetBits(a), ModelBits(ma));
            ASSERT_EQ(a.GetBitCount(), static_cast<int>(ModelBits(ma).size()));
            // If no bit is left, last stays -1, which is also what GetLastSetBit answers for an
            // empty set.
            int last = -1;
            for (int i = kRange - 1; i >= 0 && last < 0; --i)
                if (ma[i]) last = i;
            ASSERT_EQ(a.GetLastSetBit(), last);
            int firstClear = 0;
            while (firstClear < kRange && ma[firstClear])
                ++firstClear;
            ASSERT_EQ(a.GetFirstClearBit(), firstClear);
            ASSERT_EQ(SetBits(aCopy), ModelBits(before));
        }
    }
}

TEST_F(BitSetFixture, CopyOnWriteLeavesTheOriginalUnchanged)
{
    ZSegmentedBitSet original;
    for (int b : {2, 33, 5000})
        original.SetBit(b);
    ZSegmentedBitSet copy(original);
    EXPECT_TRUE(copy.SharesStorageWith(original));
    // This first real change separates the copy from the original; the ClearBit after it works on
    // the copy's own storage.
    copy.SetBit(34);
    copy.ClearBit(2);
    EXPECT_FALSE(copy.SharesStorageWith(original));
    EXPECT_EQ(SetBits(original), (std::vector<int>{2, 33, 5000}));
    EXPECT_EQ(SetBits(copy), (std::vector<int>{33, 34, 5000}));

    ZSegmentedBitSet assigned;
    assigned = original;
    ZSegmentedBitSet other;
    other.SetBit(40);
    // Combine writes as well, so it too must detach from storage taken over by assignment.
    assigned.Combine(ZSegmentedBitSet::kUnion, other);
    EXPECT_EQ(SetBits(original), (std::vector<int>{2, 33, 5000}));
    EXPECT_EQ(SetBits(assigned), (std::vector<int>{2, 33, 40, 5000}));
    // Setting a bit that is already set copies nothing.
    ZSegmentedBitSet same(original);
    same.SetBit(33);
    EXPECT_TRUE(same.SharesStorageWith(original));
}

TEST_F(BitSetFixture, ManySegmentsGrowTheTable)
{
    // Neighbouring bits are 1000 apart, about 31 words, far beyond the joining distance, so each
    // gets a segment of its own and the table has to grow.
    ZSegmentedBitSet set;
    for (int i = 0; i < 100; ++i)
        ASSERT_TRUE(set.SetBit(i * 1000));
    EXPECT_EQ(set.GetSegmentCount(), 100);
    EXPECT_EQ(set.GetSlotCount(), 128);
    EXPECT_EQ(set.GetBitCount(), 100);
    EXPECT_EQ(set.GetLastSetBit(), 99000);
    // This is the largest int, so computing one past it inside the set would overflow.
    EXPECT_TRUE(set.SetBit(2147483647));
    EXPECT_EQ(set.GetLastSetBit(), 2147483647);
}

TEST(ZSegmentedBitSet, WithoutPoolsNothingIsStored)
{
    // No fixture is used here, so no pools exist. The check guards that precondition, which also
    // needs earlier tests to have shut theirs down.
    ASSERT_EQ(GetDefaultPool(), nullptr);
    ZSegmentedBitSet set;
    EXPECT_FALSE(set.SetBit(3));
    EXPECT_EQ(set.GetBitCount(), 0);
}

TEST(ZSegmentedBitSet, SetOutlivingThePoolsFreesSafely)
{
    ASSERT_TRUE(InitMemoryPools());
    // Created with new so that it can be destroyed after the pools are gone. Bits 10 and 100000
    // are thousands of words apart, giving more than one segment to free.
    auto* set = new ZSegmentedBitSet;
    set->SetBit(10);
    set->SetBit(100000);
    ShutdownMemoryPools();
    delete set; // blocks go straight back to the allocator
}
