/*
 * Tests a growable array in its typed form and in the untyped form that treats items as raw bytes
 * of a given size. Two helpers build an array from a list and turn it back into a vector for
 * comparison. Counting hooks on the library's allocator record the requests and their sizes, so
 * the tests check how the buffer grows as well as what it holds; they must be installed or reset
 * before the calls they measure. Adding and inserting answer an index, and growth that fails
 * answers -1.
 */
#include "sdk/base/ZDynamicArrayTemplate.h"
#include "sdk/base/ZStringArray.h"
#include "tests/support/CountingHooks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

using namespace vyxplugins_200602_ZBaselib;
using vyxtest::CountingHooks;

namespace
{
// As vectors, both sides are printed item by item when a comparison fails.
std::vector<int> Items(const ZDynamicArrayTemplate<int>& a)
{
    return std::vector<int>(a.begin(), a.end());
}

// Items are added one at a time, so a small block size makes the buffer grow on the way: five
// items in blocks of 4 leave two blocks.
ZDynamicArrayTemplate<int> Make(std::initializer_list<int> values, int blockSize = 16)
{
    ZDynamicArrayTemplate<int> a(blockSize);
    for (int v : values)
        a.Add(v);
    return a;
}

struct Record40
{
    double values[5];
};
} // namespace

TEST(ZDynamicArrayTemplate, GrowsOneWholeBlockAtATime)
{
    // Installed outside the inner scope, so that the free made by the array's destructor is still
    // counted.
    CountingHooks hooks;
    {
        ZDynamicArrayTemplate<int> a(16);
        EXPECT_EQ(a.Data(), nullptr);
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(a.Add(i), i);
        EXPECT_EQ(CountingHooks::Allocations(), 1);
        EXPECT_EQ(a.GetCapacity(), 16);
        a.Add(16);
        EXPECT_EQ(CountingHooks::Allocations(), 2);
        EXPECT_EQ(a.GetCapacity(), 32);
        // A request names the size of the whole buffer, not the increase: the second one asks for
        // 32 items, not for 16 more.
        EXPECT_EQ(CountingHooks::sSizes, (std::vector<size_t>{16 * sizeof(int), 32 * sizeof(int)}));
        for (int i = 17; i < 40; ++i)
            a.Add(i);
        EXPECT_EQ(a.GetAllocatedBlocks(), 3);
        EXPECT_EQ(CountingHooks::Allocations(), 3);
    }
    // Three requests but one free: growth goes through the realloc hook, which takes over the old
    // buffer, and the destructor frees the last one.
    EXPECT_EQ(CountingHooks::sFrees, 1);
}

TEST(ZDynamicArrayTemplate, BlockSizeBelowOneBecomesOne)
{
    CountingHooks hooks;
    // A block of 0 items could never make room, so 1 is the lower limit.
    ZDynamicArrayTemplate<int> a(0);
    EXPECT_EQ(a.GetBlockSize(), 1);
    a.Add(7);
    EXPECT_EQ(CountingHooks::Allocations(), 1);
    EXPECT_EQ(CountingHooks::sSizes.back(), sizeof(int));
    ZDynamicArrayTemplate<> raw(-3, 40);
    EXPECT_EQ(raw.GetBlockSize(), 1);
    EXPECT_EQ(raw.GetItemSize(), 40);
}

TEST(ZDynamicArrayTemplate, InsertAndRemove)
{
    ZDynamicArrayTemplate<int> a = Make({1, 2, 3});
    // An index past the end is brought down to the count, so 100 appends at index 3.
    EXPECT_EQ(a.InsertAt(100, 9), 3);
    EXPECT_EQ(Items(a), (std::vector<int>{1, 2, 3, 9}));
    EXPECT_EQ(a.InsertAt(0, 0), 0);
    EXPECT_EQ(a.InsertAt(2, 5), 2);
    EXPECT_EQ(Items(a), (std::vector<int>{0, 1, 5, 2, 3, 9}));
    // RemoveAt answers the count that is left, here 5 of 6, and the unchanged count when the index
    // is outside.
    EXPECT_EQ(a.RemoveAt(0), 5);
    EXPECT_EQ(Items(a), (std::vector<int>{1, 5, 2, 3, 9}));
    EXPECT_EQ(a.RemoveAt(4), 4);
    EXPECT_EQ(a.RemoveAt(4), 4); // outside the items: nothing removed
    EXPECT_EQ(a.RemoveAt(-1), 4);
    EXPECT_EQ(Items(a), (std::vector<int>{1, 5, 2, 3}));
    // The Take calls answer the removed item instead of the count: 5 from index 1, then 3 from the
    // end of {1, 2, 3}.
    EXPECT_EQ(a.TakeAt(1), 5);
    EXPECT_EQ(a.TakeLast(), 3);
    EXPECT_EQ(Items(a), (std::vector<int>{1, 2}));
    EXPECT_EQ(a.RemoveLast(), 1);
    EXPECT_EQ(Items(a), (std::vector<int>{1}));
}

TEST(ZDynamicArrayTemplate, AddingItsOwnItem)
{
    // The item may move with a reallocation (full block) or a shift (insertion before it).
    struct Case
    {
        int blockSize;
        int index; // where to insert; -1: Add
        int source;
        std::vector<int> expected;
    } cases[] = {
        {3, -1, 0, {1, 2, 3, 1}}, {3, -1, 2, {1, 2, 3, 3}}, {16, -1, 1, {1, 2, 3, 2}},
        {16, 0, 1, {2, 1, 2, 3}}, {16, 1, 2, {1, 3, 2, 3}}, {16, 2, 0, {1, 2, 1, 3}},
        {3, 0, 2, {3, 1, 2, 3}},  {3, 3, 1, {1, 2, 3, 2}},
    };
    for (const Case& c : cases)
    {
        // With block size 3 the three items fill the buffer, so one more forces a reallocation. In
        // {16, 0, 1} the 2 at index 1 moves to index 2 to make room in front; reading index 1
        // after that shift would give 1 instead of 2.
        ZDynamicArrayTemplate<int> a = Make({1, 2, 3}, c.blockSize);
        if (c.index < 0)
            a.Add(a[c.source]);
        else
            a.InsertAt(c.index, a[c.source]);
        EXPECT_EQ(Items(a), c.expected) << c.blockSize << " " << c.index << " " << c.source;
    }
}

TEST(ZDynamicArrayTemplate, GrowZeroFillsIncludingStaleBytes)
{
    ZDynamicArrayTemplate<int> a = Make({1, 2, 3, 4, 5});
    a.SetCount(2); // keeps the buffer, with 3, 4, 5 still behind the count
    EXPECT_EQ(a.GetCapacity(), 16);
    // Grow answers the number of items added, not an index, so zero and negative requests answer
    // 0.
    EXPECT_EQ(a.Grow(3), 3);
    EXPECT_EQ(Items(a), (std::vector<int>{1, 2, 0, 0, 0}));
    EXPECT_EQ(a.Grow(0), 0);
    EXPECT_EQ(a.Grow(-2), 0);
    // Five and twelve make 17, one more than the block holds. The zeros must therefore cover both
    // the rest of the old room and the new block.
    EXPECT_EQ(a.AddZeroed(12), 12);
    EXPECT_EQ(a.GetCount(), 17);
    EXPECT_EQ(a.GetAllocatedBlocks(), 2);
    for (int i = 2; i < 17; ++i)
        EXPECT_EQ(a[i], 0);
    EXPECT_EQ(a.SetCount(20), 20);
    EXPECT_EQ(a.GetLast(), 0);
}

TEST(ZDynamicArrayTemplate, ResizeAndSetCapacity)
{
    CountingHooks hooks;
    ZDynamicArrayTemplate<int> a = Make({1, 2, 3, 4, 5}, 4);
    EXPECT_EQ(a.GetAllocatedBlocks(), 2);
    EXPECT_EQ(a.SetCount(1), 1);
    EXPECT_EQ(a.GetAllocatedBlocks(), 2); // SetCount keeps the buffer
    EXPECT_EQ(a.Resize(1), 1);
    EXPECT_EQ(a.GetAllocatedBlocks(), 1); // Resize shrinks it to one block
    EXPECT_EQ(a.Resize(3), 3);            // within the block: the new items read as zero
    EXPECT_EQ(Items(a), (std::vector<int>{1, 0, 0}));
    EXPECT_EQ(a.Resize(9), 9);
    EXPECT_EQ(a.GetAllocatedBlocks(), 3);
    EXPECT_EQ(Items(a), (std::vector<int>{1, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(a.Resize(0), 0);
    EXPECT_EQ(a.GetAllocatedBlocks(), 1); // at least one block
    // A negative count is refused, unlike 0, which empties the array.
    EXPECT_EQ(a.Resize(-1), -1);

    ZDynamicArrayTemplate<int> b = Make({1, 2, 3, 4, 5, 6}, 4);
    // Zero leaves the room as it is and answers it: two blocks of 4 for six items.
    EXPECT_EQ(b.SetCapacity(0), 8);
    // The room is rounded up to a block of 4, but the count is cut to the 3 asked for, so items 4
    // to 6 are gone.
    EXPECT_EQ(b.SetCapacity(3), 4);
    EXPECT_EQ(Items(b), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(b.SetCapacity(10), 12);
    EXPECT_EQ(b.GetCount(), 3);
    // The new items read as zero, although a larger buffer held 4, 5 and 6 at these places before.
    b.SetCount(12);
    EXPECT_EQ(Items(b), (std::vector<int>{1, 2, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST(ZDynamicArrayTemplate, SearchingAndValueRemoval)
{
    ZDynamicArrayTemplate<int> a = Make({4, 7, 4, 9});
    EXPECT_EQ(a.Find(4), 0);
    EXPECT_EQ(a.Find(5), -1);
    // The search starts behind the given index, so the 4 at index 0 does not find itself.
    EXPECT_EQ(a.FindNext(0, 4), 2);
    EXPECT_EQ(a.FindNext(3, 9), -1);
    EXPECT_EQ(a.FindPrevious(3, 4), 2);
    EXPECT_EQ(a.FindPrevious(0, 4), -1);
    // A value already present answers its index, and nothing is added.
    EXPECT_EQ(a.AddIfAbsent(7), 1);
    EXPECT_EQ(a.GetCount(), 4);
    EXPECT_EQ(a.AddIfAbsent(8), 4);
    // Removes the first match only; the second 4 stays.
    EXPECT_TRUE(a.RemoveValue(4));
    EXPECT_EQ(Items(a), (std::vector<int>{7, 4, 9, 8}));
    // The answer is the length of the given list, not the number removed: 4 and 8 go, 100 was not
    // there, and the result is still 3.
    EXPECT_EQ(a.RemoveValues(Make({4, 8, 100})), 3);
    EXPECT_EQ(Items(a), (std::vector<int>{7, 9}));
    ZDynamicArrayTemplate<int> empty;
    EXPECT_FALSE(empty.RemoveValue(1));
    // Here the list of values is the array being emptied, and the removal must still reach both
    // items.
    EXPECT_EQ(a.RemoveValues(a), 2);
    EXPECT_EQ(a.GetCount(), 0);
}

TEST(ZDynamicArrayTemplate, FloatingEqualityIsTheTypes)
{
    ZDynamicArrayTemplate<double> a;
    a.Add(-0.0);
    a.Add(std::nan(""));
    // Equality is that of double: -0.0 equals 0.0, and NaN equals nothing, not even itself.
    // Comparing bytes would miss the zero.
    EXPECT_EQ(a.Find(0.0), 0);
    EXPECT_EQ(a.Find(std::nan("")), -1);
}

TEST(ZDynamicArrayTemplate, AppendingArrays)
{
    CountingHooks hooks;
    ZDynamicArrayTemplate<int> a = Make({1, 2});
    ZDynamicArrayTemplate<int> b = Make({2, 3, 3, 4});
    // Drops the allocations made while building a and b, so that only AppendArray is measured.
    CountingHooks::Reset();
    EXPECT_EQ(a.AppendArray(b), 4);
    EXPECT_EQ(CountingHooks::Allocations(), 0); // fits the first block
    EXPECT_EQ(Items(a), (std::vector<int>{1, 2, 2, 3, 3, 4}));
    EXPECT_EQ(a.AppendArray(ZDynamicArrayTemplate<int>()), 0);
    // The source is the six items as they stood before the call: the count doubles to 12 and index
    // 11 repeats index 5.
    EXPECT_EQ(a.AppendArray(a), 6);
    EXPECT_EQ(a.GetCount(), 12);
    EXPECT_EQ(a[11], 4);

    ZDynamicArrayTemplate<int> c = Make({1, 5});
    // As with RemoveValues, the answer is the length of the source. Three items are added, because
    // the second 3 is already present by then.
    EXPECT_EQ(c.AppendArrayIfAbsent(b), 4);
    EXPECT_EQ(Items(c), (std::vector<int>{1, 5, 2, 3, 4}));
}

TEST(ZDynamicArrayTemplate, CopyAndAssignTakeTheSourceBlockSize)
{
    ZDynamicArrayTemplate<int> big(256);
    for (int i = 0; i < 300; ++i)
        big.Add(i);
    ZDynamicArrayTemplate<int> target(16);
    target.Add(99);
    target = big;
    EXPECT_EQ(target.GetBlockSize(), 256);
    EXPECT_EQ(target.GetAllocatedBlocks(), 2);
    EXPECT_EQ(Items(target), Items(big));
    ZDynamicArrayTemplate<int> copy(big);
    EXPECT_EQ(copy.GetBlockSize(), 256);
    EXPECT_EQ(copy.GetCount(), 300);
    // Writing to the copy and finding the original unchanged shows that the two do not share a
    // buffer.
    copy[0] = -1;
    EXPECT_EQ(big[0], 0);
    const auto& self = target;
    // An assignment that freed its own buffer before copying would lose the items here.
    target = self; // self-assignment keeps the items
    EXPECT_EQ(target.GetCount(), 300);
    // The cast does what std::move does; the source is left empty.
    ZDynamicArrayTemplate<int> moved(static_cast<ZDynamicArrayTemplate<int>&&>(copy));
    EXPECT_EQ(moved.GetCount(), 300);
    EXPECT_EQ(moved[0], -1);
    EXPECT_EQ(copy.GetCount(), 0);
}

TEST(ZDynamicArrayTemplate, CheckedAccessOutsideTheItems)
{
    ZDynamicArrayTemplate<int> a = Make({3});
    // Outside the items, reading gives a zero item and writing does nothing; SetAt does not extend
    // the array.
    EXPECT_EQ(a.GetAt(5), 0);
    a.SetAt(5, 1);
    EXPECT_EQ(a.GetCount(), 1);
    a.SetLast(8);
    EXPECT_EQ(a.GetFirst(), 8);
    ZDynamicArrayTemplate<int> empty;
    // Taking from an empty array answers zero and must not push the count below 0.
    EXPECT_EQ(empty.TakeLast(), 0);
    EXPECT_EQ(empty.GetCount(), 0);
}

TEST(ZDynamicArrayTemplate, FailedGrowthLeavesTheArrayUnchanged)
{
    ZDynamicArrayTemplate<int> a = Make({1, 2});
    ZAllocatorRecord old{nullptr, ZMemoryHooks::mMalloc, ZMemoryHooks::mCalloc, ZMemoryHooks::mRealloc,
                         ZMemoryHooks::mFree};
    ZAllocatorRecord failing = old;
    // Only reallocation is made to fail, and that is the call the array grows through.
    failing.mRealloc = [](void*, size_t) -> void* { return nullptr; };
    ZInstallAllocator(&failing);
    // The results are kept in variables and checked once the old allocator is back, because the
    // hooks serve the whole process.
    int grow = a.Grow(100);
    int insert = a.InsertAt(0, 5);
    // The insertion made three items, so thirteen of these fill the room of 16 and the fourteenth
    // is already refused.
    for (int i = 0; i < 14; ++i)
        a.Add(i);
    int add = a.Add(77);
    int resize = a.Resize(40);
    ZInstallAllocator(&old);
    EXPECT_EQ(grow, -1);
    EXPECT_EQ(insert, 0); // fitted the existing block
    EXPECT_EQ(add, -1);
    EXPECT_EQ(resize, -1);
    EXPECT_EQ(a.GetCount(), 16);
    EXPECT_EQ(a.GetCapacity(), 16);
    // The insertion at the front moved the 1 from index 0 to index 1.
    EXPECT_EQ(a[1], 1);
}

TEST(ZDynamicArrayTemplate, UntypedLayerWorksOnRawRecords)
{
    ZDynamicArrayTemplate<> raw(2, sizeof(Record40));
    Record40 r{{1, 2, 3, 4, 5}};
    // The same record is changed and reused, so the array has to copy its bytes. Each insertion
    // goes in front, which leaves the first record, with 0, at index 2.
    for (int i = 0; i < 3; ++i)
    {
        r.values[0] = i;
        EXPECT_EQ(raw.InsertAt(0, &r), 0);
    }
    EXPECT_EQ(raw.GetAllocatedBlocks(), 2);
    EXPECT_EQ(static_cast<const Record40*>(raw.ItemAddress(0))->values[0], 2);
    EXPECT_EQ(static_cast<const Record40*>(raw.ItemAddress(2))->values[0], 0);
    EXPECT_EQ(static_cast<const Record40*>(raw.ItemAddress(2))->values[4], 5);
    raw.Clear();
    EXPECT_EQ(raw.GetBuffer(), nullptr);
    // Clear gave the buffer back, so this insertion has to allocate again.
    EXPECT_EQ(raw.InsertAt(0, &r), 0);
    // The typed layer serves records without an equality of their own, too.
    ZDynamicArrayTemplate<Record40> typed;
    EXPECT_EQ(typed.GetItemSize(), 40);
    typed.Add(r);
    typed.Grow(1);
    EXPECT_EQ(typed.GetAt(0).values[4], 5);
    EXPECT_EQ(typed.GetLast().values[4], 0);
}

TEST(ZDynamicArrayTemplate, SmallArraysOfLargeBlocksAndCopiesHoldWhatTheyAsk)
{
    // A three-point mesh's points (32 bytes, 256-item blocks) and corners (4 bytes, 1024): the
    // first room is 16 items, a copy holds exactly its items, growth doubles up to the block and
    // goes on in whole blocks.
    const struct
    {
        int blockSize;
        int itemSize;
    } cases[] = {{256, 32}, {1024, 4}};
    for (const auto& c : cases)
    {
        CountingHooks hooks;
        const std::vector<unsigned char> item(static_cast<size_t>(c.itemSize), 7);
        ZDynamicArrayTemplate<> a(c.blockSize, c.itemSize);
        for (int i = 0; i < 3; ++i)
            a.InsertAt(i, item.data());
        // One request of 16 items, 512 or 64 bytes, where a full block would take 8192 or 4096.
        EXPECT_EQ(CountingHooks::sSizes, (std::vector<size_t>{16u * c.itemSize})) << c.blockSize;

        CountingHooks::Reset();
        ZDynamicArrayTemplate<> copy(a);
        ZDynamicArrayTemplate<> assigned(16, c.itemSize);
        assigned = a;
        const ZDynamicArrayTemplate<> empty(c.blockSize, c.itemSize);
        ZDynamicArrayTemplate<> emptyCopy(empty);
        // Two requests for three arrays: copying the empty one allocates nothing.
        EXPECT_EQ(CountingHooks::sSizes, (std::vector<size_t>{3u * c.itemSize, 3u * c.itemSize})) << c.blockSize;
        EXPECT_EQ(assigned.GetCapacity(), 3);
        EXPECT_EQ(assigned.GetBlockSize(), c.blockSize);
        EXPECT_EQ(emptyCopy.GetBuffer(), nullptr);
        EXPECT_EQ(memcmp(copy.GetBuffer(), a.GetBuffer(), 3u * c.itemSize), 0);

        CountingHooks::Reset();
        std::vector<size_t> expected;
        // For blocks of 256 this gives 16, 32, 64, 128 and 256 items, and the line after the loop
        // adds two blocks, 512. The copy starts with room for exactly 3, so its first growth goes
        // to 16.
        for (int room = 16; room <= c.blockSize; room *= 2)
            expected.push_back(static_cast<size_t>(room) * c.itemSize);
        expected.push_back(2u * c.blockSize * c.itemSize);
        // Stops at one item more than a block, the first count that needs the second block.
        while (copy.GetCount() <= c.blockSize)
            copy.InsertAt(copy.GetCount(), item.data());
        EXPECT_EQ(CountingHooks::sSizes, expected) << c.blockSize;
        EXPECT_EQ(copy.GetAllocatedBlocks(), 2);

        // Asked sizes: below a block at least 16 items, from a block up whole blocks.
        EXPECT_EQ(a.Resize(2), 2);
        EXPECT_EQ(a.GetCapacity(), 16);
        // 100 is below both block sizes and above 16, so it is taken as asked, without rounding.
        EXPECT_EQ(a.SetCapacity(100), 100);
        EXPECT_EQ(a.SetCapacity(c.blockSize + 1), 2 * c.blockSize);
    }
}

TEST(ZDynamicArrayTemplate, PointerItemsArePointerSized)
{
    ZDynamicArrayTemplate<void*> a;
    EXPECT_EQ(a.GetItemSize(), static_cast<int>(sizeof(void*)));
    // The value needs 33 bits, so on a 64-bit platform an item of 4 bytes would lose its top. It
    // is only compared and must not be dereferenced.
    void* high = reinterpret_cast<void*>(static_cast<uintptr_t>(0x123456789ull));
    a.Add(high);
    EXPECT_EQ(a.GetAt(0), high);
}

TEST(ZDynamicArrayTemplate, DeleteAllDeletesOwnedItemsLastFirst)
{
    CountingHooks hooks;
    ZStringArray strings;
    strings.Add(new ZString("a"));
    // Eighty characters do not fit in the string object and take an allocation of their own,
    // unlike "a".
    strings.Add(new ZString(std::string(80, 'b').c_str()));
    // A null item must be passed over without harm to the others.
    strings.Add(nullptr);
    ZStringArrayDeleteAll(strings);
    EXPECT_EQ(strings.GetCount(), 0);
    EXPECT_EQ(strings.Data(), nullptr);
    // Two strings, one long text and the pointer array: all freed.
    EXPECT_EQ(CountingHooks::Allocations(), 4);
    EXPECT_EQ(CountingHooks::sFrees, 4);
}

namespace destroyhook
{
// Notes its id in a vector owned by the test, which therefore has to outlive the items.
struct Proxy
{
    Proxy(std::vector<int>* o, int i) : order(o), id(i) {}
    std::vector<int>* order;
    int id;
};
// Found through argument-dependent lookup, because it stands in the namespace of Proxy; moved
// elsewhere it would not be picked up. The hook takes over the deletion, so it reads the item
// first and then releases it with ZDelete, the counterpart of the ZNew used below.
bool ZArrayItemDestroy(Proxy* p)
{
    p->order->push_back(p->id);
    vyxplugins_200602_ZBaselib::ZDelete(p);
    return true;
}
} // namespace destroyhook

TEST(ZDynamicArrayTemplate, DeleteAllUsesTheItemsDestroyHook)
{
    std::vector<int> order;
    ZDynamicArrayTemplate<destroyhook::Proxy*> a;
    for (int i = 0; i < 3; ++i)
        a.Add(ZNew<destroyhook::Proxy>(&order, i));
    ZDynamicArrayDeleteAll(a);
    // Ids 0, 1 and 2 were added in that order, and the items are destroyed from the end.
    EXPECT_EQ(order, (std::vector<int>{2, 1, 0}));
    EXPECT_EQ(a.GetCount(), 0);
}
