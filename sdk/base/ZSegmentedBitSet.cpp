/*
 * Keeps a set of non-negative bit numbers as sorted runs of 32-bit words, so long empty stretches
 * take no storage. A table of slots points to the runs, called segments. Tables and segments are
 * both reference counted: copying a set shares its table, and a later change copies only the
 * blocks it has to write. Additions first call FindOrCreate to cover a word range, and words are
 * written only after MakeSegmentWritable; a change of bits resets the cached count to -1. Readers
 * walk the used slots in order, relying on them being sorted and free of overlaps.
 */
#include "sdk/base/ZSegmentedBitSet.h"

#include "sdk/base/ZMemoryReusePool.h"

#include <bit>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace vyxplugins_200602_ZBaselib
{
// Segment block: first word index, word count, reference count, then the words.
struct ZSegmentedBitSet::Segment
{
    int32_t mFirst;
    int32_t mCount;
    // Counts the table slots that point to this block. Above 1 the words belong to several tables
    // and must not be written in place.
    int32_t mRefs;

    // The words follow the 12-byte header directly, so a segment is usable only in a block sized
    // by Bytes: 10 words need 12 + 40 = 52 bytes.
    uint32_t* Words() { return reinterpret_cast<uint32_t*>(this + 1); }
    const uint32_t* Words() const { return reinterpret_cast<const uint32_t*>(this + 1); }
    // One past the last word, widened before the addition so that the sum cannot overflow.
    int64_t End() const { return int64_t(mFirst) + mCount; }
    static size_t Bytes(int64_t count)
    {
        return sizeof(Segment) + sizeof(uint32_t) * static_cast<size_t>(count);
    }
};

// Table block: a word kept at 0, the slot count, the reference count, then pointer-sized slots
// (used slots first, sorted and not overlapping, then null ones).
struct ZSegmentedBitSet::Table
{
    int32_t mReserved;
    int32_t mSlotCount;
    // Counts the sets that share this table. Above 1 its slots must not be changed in place.
    int32_t mRefs;
    // Brings the header to 16 bytes, so the slots behind it start at a multiple of 8, as 64-bit
    // pointers need.
    int32_t mPad;

    Segment** Slots() { return reinterpret_cast<Segment**>(this + 1); }
    Segment* const* Slots() const { return reinterpret_cast<Segment* const*>(this + 1); }
    static size_t Bytes(int64_t slots)
    {
        return sizeof(Table) + sizeof(Segment*) * static_cast<size_t>(slots);
    }
};
static_assert(sizeof(int32_t) * 3 == 12);

namespace
{
constexpr int kWordShift = std::countr_zero(32u);         // 5: bits per word is 32
constexpr int kMergeMargin = (256 >> kWordShift) + 1;     // 9 words on each side
constexpr int kMinNeighbourhood = (64 >> kWordShift) + 1; // 3 words

// All storage comes from the bit-set pool, created on first use. A block can always be freed,
// also when no pool is left: it belongs to the hook allocator.
ZMemoryReusePool* BitSetPool()
{
    ZMemoryReusePool* pool = GetCurrentPool();
    if (!pool)
    {
        pool = CreatePool(131072, 2, 0, 2097152);
        if (pool) SetCurrentPool(pool);
    }
    return pool;
}

void* StorageAlloc(size_t bytes)
{
    ZMemoryReusePool* pool = BitSetPool();
    ZMemoryReusePool::ZXAllocStd allocator;
    // Without a pool this answers null, which the callers treat like any failed allocation.
    return pool ? pool->Allocate(allocator, bytes) : nullptr;
}

void* StorageRealloc(void* ptr, size_t bytes)
{
    ZMemoryReusePool* pool = BitSetPool();
    ZMemoryReusePool::ZXAllocStd allocator;
    return pool ? pool->Reallocate(allocator, ptr, bytes) : nullptr;
}

void StorageFree(void* ptr)
{
    if (!ptr) return;
    ZMemoryReusePool::ZXAllocStd allocator;
    // Looks only for an existing pool; unlike allocation, freeing does not create one.
    if (ZMemoryReusePool* pool = GetCurrentPool())
        pool->Free(allocator, ptr);
    else
        allocator.Free(ZMemoryReusePool::GetBlockStart(ptr));
}

template <class S> void ReleaseSegment(S* segment)
{
    // Null is accepted because ReleaseTable passes the unused slots at the end of a table too.
    if (segment && --segment->mRefs == 0) StorageFree(segment);
}

template <class T> void ReleaseTable(T* table)
{
    // A table holds one reference per segment however many sets share it, so the segments are
    // released only with the last set.
    if (!table || --table->mRefs > 0) return;
    for (int i = 0; i < table->mSlotCount; ++i)
        ReleaseSegment(table->Slots()[i]);
    StorageFree(table);
}

// The neighbourhood of a word range within which segments grow together.
void Neighbourhood(int64_t first, int64_t count, int64_t& start, int64_t& end)
{
    // The end is exclusive. Word 20 with count 1 gives 11 to 30. Near zero the start is clipped
    // but the length is kept: word 4 gives 0 to 19.
    start = first - kMergeMargin < 0 ? 0 : first - kMergeMargin;
    int64_t span = count + 2 * kMergeMargin;
    end = start + (span < kMinNeighbourhood ? kMinNeighbourhood : span);
}
} // namespace

ZSegmentedBitSet::ZSegmentedBitSet(const ZSegmentedBitSet& other)
    : mTable(other.mTable), mCachedCount(other.mCachedCount)
{
    // No bits are copied here; MakeTableWritable separates the two sets when one of them changes.
    if (mTable) ++mTable->mRefs;
}

ZSegmentedBitSet& ZSegmentedBitSet::operator=(const ZSegmentedBitSet& other)
{
    if (mTable != other.mTable)
    {
        // The new table gains its reference before the old one is released, and two sets already
        // sharing a table skip both steps.
        if (other.mTable) ++other.mTable->mRefs;
        ReleaseTable(mTable);
        mTable = other.mTable;
    }
    mCachedCount = other.mCachedCount;
    return *this;
}

ZSegmentedBitSet::~ZSegmentedBitSet()
{
    ReleaseTable(mTable);
}

void ZSegmentedBitSet::Clear()
{
    ReleaseTable(mTable);
    mTable = nullptr;
    // -1 means not counted yet; GetBitCount then counts again.
    mCachedCount = -1;
}

int ZSegmentedBitSet::UsedSlots() const
{
    if (!mTable) return 0;
    int n = 0;
    // The first null slot ends the search, so code that removes or inserts a segment must keep the
    // null slots together at the end.
    while (n < mTable->mSlotCount && mTable->Slots()[n])
        ++n;
    return n;
}

int ZSegmentedBitSet::GetSlotCount() const
{
    // The capacity, with free slots included; UsedSlots gives the number of segments.
    return mTable ? mTable->mSlotCount : 0;
}
int ZSegmentedBitSet::GetSegmentCount() const
{
    return UsedSlots();
}

bool ZSegmentedBitSet::MakeTableWritable()
{
    // A table owned by this set alone needs no copy. Having no table answers false, so
    // InsertSegment creates the first one itself.
    if (!mTable || mTable->mRefs <= 1) return mTable != nullptr;
    Table* copy = static_cast<Table*>(StorageAlloc(Table::Bytes(mTable->mSlotCount)));
    if (!copy) return false;
    std::memcpy(copy, mTable, Table::Bytes(mTable->mSlotCount));
    // The copied header still carries the old count, while the new table has just this one owner.
    copy->mRefs = 1;
    for (int i = 0; i < copy->mSlotCount; ++i)
    {
        // Both tables now point to the same segments, so each segment gains a reference. This is
        // what makes MakeSegmentWritable copy a segment before its first write.
        if (copy->Slots()[i]) ++copy->Slots()[i]->mRefs;
    }
    --mTable->mRefs;
    mTable = copy;
    return true;
}

ZSegmentedBitSet::Segment* ZSegmentedBitSet::MakeSegmentWritable(int slot)
{
    // The table comes first: copying it raises the segment counts, so the test below sees the
    // sharing. A slot replaced in a shared table would change the other sets too.
    if (!MakeTableWritable()) return nullptr;
    Segment*& segment = mTable->Slots()[slot];
    if (segment->mRefs > 1)
    {
        Segment* copy = static_cast<Segment*>(StorageAlloc(Segment::Bytes(segment->mCount)));
        if (!copy) return nullptr;
        std::memcpy(copy, segment, Segment::Bytes(segment->mCount));
        copy->mRefs = 1;
        --segment->mRefs;
        segment = copy;
    }
    return segment;
}

// Widens a segment to cover the given range as well, in a new block. Segment 10 to 12 with word 4
// added becomes 4 to 12: 8 words, with the old two copied to offset 6. It does not look at
// neighbouring segments; FindOrCreate folds those in.
bool ZSegmentedBitSet::GrowSegment(int slot, int first, int count)
{
    if (!MakeTableWritable()) return false;
    Segment* old = mTable->Slots()[slot];
    int64_t newFirst = first < old->mFirst ? first : old->mFirst;
    int64_t newEnd = int64_t(first) + count > old->End() ? int64_t(first) + count : old->End();
    // The range is already covered, so the block stays as it is and may still be shared.
    if (newFirst == old->mFirst && newEnd == old->End()) return true;
    Segment* grown = static_cast<Segment*>(StorageAlloc(Segment::Bytes(newEnd - newFirst)));
    if (!grown) return false;
    grown->mFirst = static_cast<int32_t>(newFirst);
    grown->mCount = static_cast<int32_t>(newEnd - newFirst);
    grown->mRefs = 1;
    std::memset(grown->Words(), 0, sizeof(uint32_t) * static_cast<size_t>(grown->mCount));
    std::memcpy(grown->Words() + (old->mFirst - newFirst), old->Words(),
                sizeof(uint32_t) * static_cast<size_t>(old->mCount));
    // Gives up this table's reference only after the copy, since it may be the last one and free
    // the old words.
    ReleaseSegment(old);
    mTable->Slots()[slot] = grown;
    return true;
}

// Expects a table that this set owns alone. Closing the gap and clearing the last slot keeps the
// null slots at the end.
void ZSegmentedBitSet::RemoveSlot(int slot)
{
    Segment** slots = mTable->Slots();
    ReleaseSegment(slots[slot]);
    std::memmove(slots + slot, slots + slot + 1,
                 sizeof(Segment*) * static_cast<size_t>(mTable->mSlotCount - slot - 1));
    slots[mTable->mSlotCount - 1] = nullptr;
}

bool ZSegmentedBitSet::InsertSegment(int at, int first, int count)
{
    if (!mTable)
    {
        // The first table has a single slot; later ones double, giving 1, 2, 4, 8.
        mTable = static_cast<Table*>(StorageAlloc(Table::Bytes(1)));
        if (!mTable) return false;
        mTable->mReserved = 0;
        mTable->mSlotCount = 1;
        mTable->mRefs = 1;
        mTable->mPad = 0;
        mTable->Slots()[0] = nullptr;
    }
    else if (!MakeTableWritable())
        return false;
    int used = UsedSlots();
    if (used == mTable->mSlotCount)
    {
        int slots = mTable->mSlotCount * 2;
        // The block may move, which is allowed only because MakeTableWritable left this set as its
        // sole owner. mTable is replaced only after success.
        Table* grown = static_cast<Table*>(StorageRealloc(mTable, Table::Bytes(slots)));
        if (!grown) return false;
        for (int i = grown->mSlotCount; i < slots; ++i)
            grown->Slots()[i] = nullptr;
        grown->mSlotCount = slots;
        mTable = grown;
    }
    Segment* segment = static_cast<Segment*>(StorageAlloc(Segment::Bytes(count)));
    if (!segment) return false;
    segment->mFirst = first;
    segment->mCount = count;
    segment->mRefs = 1;
    std::memset(segment->Words(), 0, sizeof(uint32_t) * static_cast<size_t>(count));
    Segment** slots = mTable->Slots();
    // At least one free slot exists here, so the used ones from this position on can move up by
    // one.
    std::memmove(slots + at + 1, slots + at, sizeof(Segment*) * static_cast<size_t>(used - at));
    slots[at] = segment;
    return true;
}

// Answers a slot whose segment covers the whole word range, or -1 when storage runs out. It takes
// a segment that already contains the range, else widens the first one nearby, else inserts a new
// zeroed one. The segment may still be shared, so callers ask for a writable one before changing
// it. Slot numbers from earlier calls may no longer fit afterwards.
int ZSegmentedBitSet::FindOrCreate(int first, int count)
{
    const int used = UsedSlots();
    const int64_t end = int64_t(first) + count;
    for (int i = 0; i < used; ++i)
    {
        const Segment* s = mTable->Slots()[i];
        if (s->mFirst <= first && end <= s->End()) return i;
    }
    int64_t nStart, nEnd;
    Neighbourhood(first, count, nStart, nEnd);
    for (int i = 0; i < used; ++i)
    {
        const Segment* s = mTable->Slots()[i];
        // With word 0 stored, word 9 has the neighbourhood 0 to 19 and widens that segment to 10
        // words. Word 10 has 1 to 20, misses it and gets a segment of its own.
        if (s->End() <= nStart || s->mFirst >= nEnd) continue;
        if (!GrowSegment(i, first, count)) return -1;
        // Fold the following segments that now lie within the target's neighbourhood.
        while (i + 1 < UsedSlots())
        {
            const Segment* target = mTable->Slots()[i];
            const Segment* next = mTable->Slots()[i + 1];
            int64_t tStart, tEnd;
            // Computed anew in each round, because every fold moves the end of the target and may
            // bring another segment into reach.
            Neighbourhood(target->mFirst, target->mCount, tStart, tEnd);
            if (next->mFirst >= tEnd) break;
            if (!GrowSegment(i, next->mFirst, next->mCount)) return -1;
            // GrowSegment leaves the block alone when the range was already covered, so it can
            // still be shared at this point.
            Segment* grown = MakeSegmentWritable(i);
            if (!grown) return -1;
            next = mTable->Slots()[i + 1];
            uint32_t* into = grown->Words() + (next->mFirst - grown->mFirst);
            for (int k = 0; k < next->mCount; ++k)
                into[k] |= next->Words()[k];
            // Only now are the two segments free of overlap again; until this point the words of
            // the next one are held twice.
            RemoveSlot(i + 1);
        }
        return i;
    }
    // The position of the first segment starting behind the range, which keeps the slots sorted.
    int at = 0;
    while (at < used && mTable->Slots()[at]->mFirst < first)
        ++at;
    return InsertSegment(at, first, count) ? at : -1;
}

bool ZSegmentedBitSet::SetBit(int bit)
{
    if (bit < 0) return false;
    // Bit 100 is in word 3 (100 / 32) with mask 1 << 4, since 100 & 31 is 4.
    const int word = bit >> kWordShift;
    const uint32_t mask = 1u << (bit & 31);
    int slot = FindOrCreate(word, 1);
    if (slot < 0) return false;
    Segment* s = mTable->Slots()[slot];
    // A bit that is already set returns before anything is copied, so shared blocks stay shared.
    if (s->Words()[word - s->mFirst] & mask) return true;
    s = MakeSegmentWritable(slot);
    if (!s) return false;
    s->Words()[word - s->mFirst] |= mask;
    mCachedCount = -1;
    return true;
}

void ZSegmentedBitSet::ClearBit(int bit)
{
    if (bit < 0 || !mTable) return;
    const int word = bit >> kWordShift;
    const uint32_t mask = 1u << (bit & 31);
    for (int i = UsedSlots() - 1; i >= 0; --i)
    {
        const Segment* s = mTable->Slots()[i];
        if (s->mFirst > word || s->End() <= word) continue;
        // A bit that is already clear needs no private copy either.
        if (!(s->Words()[word - s->mFirst] & mask)) return;
        Segment* w = MakeSegmentWritable(i);
        if (!w) return;
        // The segment stays even when its last bit goes, so a stored segment may hold nothing but
        // zeros.
        w->Words()[word - w->mFirst] &= ~mask;
        mCachedCount = -1;
        return;
    }
}

int ZSegmentedBitSet::GetBitCount() const
{
    // The count is kept until a change resets it, so repeated calls cost nothing.
    if (mCachedCount >= 0) return mCachedCount;
    int64_t count = 0;
    for (int i = 0, used = UsedSlots(); i < used; ++i)
    {
        const Segment* s = mTable->Slots()[i];
        for (int k = 0; k < s->mCount; ++k)
            count += std::popcount(s->Words()[k]);
    }
    mCachedCount = static_cast<int>(count);
    return mCachedCount;
}

int ZSegmentedBitSet::GetLastSetBit() const
{
    for (int i = UsedSlots() - 1; i >= 0; --i)
    {
        const Segment* s = mTable->Slots()[i];
        for (int k = s->mCount - 1; k >= 0; --k)
        {
            uint32_t w = s->Words()[k];
            // Zero words are passed over, as clearing bits does not trim segments. Word 3 holding
            // 0x10 has 27 leading zeros: 96 + 31 - 27 = bit 100.
            if (w) return (s->mFirst + k) * 32 + 31 - std::countl_zero(w);
        }
    }
    return -1;
}

int ZSegmentedBitSet::GetFirstClearBit() const
{
    int64_t expected = 0;
    for (int i = 0, used = UsedSlots(); i < used; ++i)
    {
        const Segment* s = mTable->Slots()[i];
        // The segment starts later than the bits seen so far reach, so the first bit of the gap is
        // clear.
        if (int64_t(s->mFirst) * 32 > expected) return static_cast<int>(expected);
        for (int k = 0; k < s->mCount; ++k)
        {
            uint32_t w = s->Words()[k];
            // The trailing ones give the position: 0x0000000F in word 2 answers 64 + 4 = 68.
            if (w != 0xFFFFFFFFu) return (s->mFirst + k) * 32 + std::countr_one(w);
        }
        expected = s->End() * 32;
    }
    const int last = GetLastSetBit();
    return last < INT32_MAX ? last + 1 : -1;  // every bit up to the largest index is set
}

// Calls back in rising order for the bits that match value: 1 for set, 0 for clear, kAnyValue for
// both. The limit is inclusive and a negative one means none. Answers false only when the callback
// stopped the walk. Bits behind the last segment are not reported. The slot count and segment
// pointer are held across calls, so the callback must not change this set.
bool ZSegmentedBitSet::ForEachBit(ZBitCallback callback, void* context, int from, int limit, int value) const
{
    if (!callback) return true;
    int64_t bit = from < 0 ? 0 : from;
    auto pastLimit = [limit](int64_t b) { return limit >= 0 && b > limit; };
    for (int i = 0, used = UsedSlots(); i < used; ++i)
    {
        const Segment* s = mTable->Slots()[i];
        const int64_t segStart = int64_t(s->mFirst) * 32;
        const int64_t segEnd = s->End() * 32;
        if (segEnd <= bit) continue;
        if (value != 1)
        {
            // The gap before a segment is reported bit by bit as clear; a walk over set bits jumps
            // across it below.
            for (; bit < segStart; ++bit)
            {
                if (pastLimit(bit)) return true;
                if (!callback(static_cast<int>(bit), false, context)) return false;
            }
        }
        if (bit < segStart) bit = segStart;
        while (bit < segEnd)
        {
            if (pastLimit(bit)) return true;
            const uint32_t w = s->Words()[(bit >> kWordShift) - s->mFirst];
            if (value == 1 && w == 0)
            {
                // Moves to the first bit of the next word: 70 | 31 is 95, so the walk goes on at
                // 96.
                bit = (bit | 31) + 1; // nothing set in this word
                continue;
            }
            const bool v = (w >> (bit & 31)) & 1u;
            if ((value == kAnyValue || v == (value != 0)) && !callback(static_cast<int>(bit), v, context))
                return false;
            ++bit;
        }
    }
    return true;
}

// Answers false when a bit was found and true when there is none, in which case result is left
// untouched.
bool ZSegmentedBitSet::FindFirstBit(int& result, int from, int limit, bool value) const
{
    struct Found
    {
        int mBit = -1;
    } found;
    auto take = [](int bit, bool, void* context)
    {
        static_cast<Found*>(context)->mBit = bit;
        // Stops the walk at the first match.
        return false;
    };
    ForEachBit(take, &found, from, limit, value ? 1 : 0);
    if (found.mBit < 0 && !value)
    {
        // Every bit past the last segment is clear.
        int64_t start = from < 0 ? 0 : from;
        int used = UsedSlots();
        int64_t after = used ? mTable->Slots()[used - 1]->End() * 32 : 0;
        int64_t candidate = start > after ? start : after;
        // The position is computed in 64 bits because a segment may end at bit 2147483648, one
        // past the largest int.
        if ((limit < 0 || candidate <= limit) && candidate <= INT32_MAX)
            found.mBit = static_cast<int>(candidate);
    }
    if (found.mBit < 0) return true;
    result = found.mBit;
    return false;
}

namespace
{
// Reads the word of another table while the caller walks words in increasing order.
template <class T> uint32_t WordAt(const T* table, int used, int64_t word, int& cursor)
{
    // The cursor only moves forward and is kept by the caller, so a full walk passes each slot of
    // the other table once. Words must therefore be asked for in rising order.
    while (cursor < used && table->Slots()[cursor]->End() <= word)
        ++cursor;
    if (cursor < used && table->Slots()[cursor]->mFirst <= word)
        return table->Slots()[cursor]->Words()[word - table->Slots()[cursor]->mFirst];
    return 0;
}
} // namespace

bool ZSegmentedBitSet::Combine(int operation, const ZSegmentedBitSet& other)
{
    // Two sets with one table hold the same bits, so the result is known at once: unchanged for
    // intersection and union, empty for both differences.
    const bool same = &other == this || (mTable && mTable == other.mTable);
    switch (operation)
    {
    case kIntersection:
        if (same || !mTable) return true;
        if (other.GetBitCount() == 0)
        {
            Clear();
            return true;
        }
        break;
    case kDifference:
        if (same)
        {
            Clear();
            return true;
        }
        if (!mTable || other.GetBitCount() == 0) return true;
        break;
    case kUnion:
        if (same || other.GetBitCount() == 0) return true;
        break;
    case kSymmetricDifference:
        if (same)
        {
            Clear();
            return true;
        }
        if (other.GetBitCount() == 0) return true;
        break;
    default:
        return false;
    }
    // Reset before the first write, so the count is right even when storage runs out halfway and
    // only part of the words were combined.
    mCachedCount = -1;

    if (operation == kIntersection || operation == kDifference)
    {
        int cursor = 0;
        const int otherUsed = other.UsedSlots();
        for (int i = 0, used = UsedSlots(); i < used; ++i)
        {
            const Segment* s = mTable->Slots()[i];
            for (int k = 0; k < s->mCount; ++k)
            {
                uint32_t o = WordAt(other.mTable, otherUsed, int64_t(s->mFirst) + k, cursor);
                uint32_t w = s->Words()[k];
                // With w = 1100 and o = 1010 in binary, intersection gives 1000 and difference
                // gives 0100.
                uint32_t result = operation == kIntersection ? (w & o) : (w & ~o);
                // Unchanged words are not written, so a segment the operation leaves alone stays
                // shared.
                if (result == w) continue;
                Segment* writable = MakeSegmentWritable(i);
                if (!writable) return false;
                writable->Words()[k] = result;
                // Continues in the block just written, which may be a fresh copy of the one read
                // so far.
                s = writable;
            }
        }
        return true;
    }

    // Union and symmetric difference: each range of the other is found or created here first.
    for (int j = 0, otherUsed = other.UsedSlots(); j < otherUsed; ++j)
    {
        const Segment* o = other.mTable->Slots()[j];
        // Growing or folding here releases only this set's references; the other table keeps its
        // own, so o stays valid.
        int slot = FindOrCreate(o->mFirst, o->mCount);
        if (slot < 0) return false;
        Segment* s = MakeSegmentWritable(slot);
        if (!s) return false;
        uint32_t* into = s->Words() + (o->mFirst - s->mFirst);
        for (int k = 0; k < o->mCount; ++k)
            into[k] = operation == kUnion ? (into[k] | o->Words()[k]) : (into[k] ^ o->Words()[k]);
    }
    return true;
}

// Blocks shared with other sets are counted in full, so the figures of several copies add up to
// more than they really occupy.
size_t ZSegmentedBitSet::MemoryUsage() const
{
    size_t bytes = sizeof(*this);
    if (mTable)
    {
        bytes += Table::Bytes(mTable->mSlotCount);
        for (int i = 0, used = UsedSlots(); i < used; ++i)
            bytes += Segment::Bytes(mTable->Slots()[i]->mCount);
    }
    return bytes;
}

void ZSegmentedBitSet::AppendBitsText(ZString& text, int from, int limit, int value) const
{
    // Gathered in chunks: one append per character would be quadratic on long texts.
    struct Sink
    {
        ZString* mText;
        // 256 characters plus the terminating zero that Flush writes.
        char mChunk[257];
        int mUsed = 0;
        void Flush()
        {
            mChunk[mUsed] = '\0';
            *mText += mChunk;
            mUsed = 0;
        }
    } sink{&text, {}};
    auto put = [](int, bool v, void* context)
    {
        Sink* s = static_cast<Sink*>(context);
        s->mChunk[s->mUsed++] = v ? '1' : '0';
        if (s->mUsed == 256) s->Flush();
        return true;
    };
    ForEachBit(put, &sink, from, limit, value);
    // Appends the remainder of fewer than 256 characters.
    if (sink.mUsed) sink.Flush();
}

void ZSegmentedBitSet::Describe(ZString& text) const
{
    char line[160];
    std::snprintf(line, sizeof(line), "this:%p, SegmentsCount:%d, BitsCount:%d, MemUsage:%d bytes",
                  static_cast<const void*>(this), GetSlotCount(), GetBitCount(),
                  static_cast<int>(MemoryUsage()));
    text += line;
}

void ZSegmentedBitSet::Dump(ZString& text) const
{
    Describe(text);
    text += " {\n";
    // Covers bit 0 to the end of the last segment. A set holding just bit 40 writes 64 characters:
    // 32 zeros for the gap and 32 for word 1.
    AppendBitsText(text, 0, kNoLimit, kAnyValue);
    text += "\n}";
}
} // namespace vyxplugins_200602_ZBaselib
