#pragma once
// A sparse set of non-negative bit indexes kept as sorted segments of 32-bit words. Segments
// and the segment table are reference counted and copied before a write when shared; storage
// comes from the bit-set pool (the current memory reuse pool).
#include "sdk/base/ZString.h"

#include <cstdint>

namespace vyxplugins_200602_ZBaselib
{
class ZSegmentedBitSet
{
public:
    enum ECombine
    {
        kIntersection = 0,
        kDifference = 1,
        kUnion = 2,
        kSymmetricDifference = 3
    };
    // Called for each visited bit; false stops the walk.
    using ZBitCallback = bool (*)(int bit, bool value, void* context);
    static constexpr int kAnyValue = -1;
    static constexpr int kNoLimit = -1;

    ZSegmentedBitSet() = default;
    // Copies share the storage; the first write to either copies what it changes.
    ZSegmentedBitSet(const ZSegmentedBitSet& other);
    ZSegmentedBitSet& operator=(const ZSegmentedBitSet& other);
    ~ZSegmentedBitSet();

    void Clear();
    // False when the storage could not be had (then nothing changed); negative bits are refused.
    bool SetBit(int bit);
    void ClearBit(int bit);

    int GetBitCount() const;
    int GetLastSetBit() const;
    // The lowest clear bit; -1 only when every index up to the largest one is set.
    int GetFirstClearBit() const;
    // The first bit at or after from (0 when negative) of the value, not past limit (inclusive;
    // kNoLimit for none). True when the search ran out without finding one.
    bool FindFirstBit(int& result, int from, int limit, bool value) const;
    // Visits bits from from in increasing order: all of them (kAnyValue) or those of one value.
    // Walks over all or clear bits also visit the gaps before segments; the walk ends after the
    // last segment. True when the callback did not stop it.
    bool ForEachBit(ZBitCallback callback, void* context, int from, int limit, int value) const;
    // 0 and, 1 minus, 2 or, 3 xor. False when storage failed part-way.
    bool Combine(int operation, const ZSegmentedBitSet& other);

    void AppendBitsText(ZString& text, int from, int limit, int value) const;
    void Describe(ZString& text) const;
    void Dump(ZString& text) const;

    // Storage statistics: slots of the table, segments in use.
    int GetSlotCount() const;
    int GetSegmentCount() const;
    bool SharesStorageWith(const ZSegmentedBitSet& other) const { return mTable && mTable == other.mTable; }

private:
    struct Segment;
    struct Table;

    bool MakeTableWritable();
    Segment* MakeSegmentWritable(int slot);
    // The slot of the segment that covers words [first, first + count), found, grown, merged or
    // created; -1 when the storage could not be had.
    int FindOrCreate(int first, int count);
    bool GrowSegment(int slot, int first, int count);
    bool InsertSegment(int at, int first, int count);
    void RemoveSlot(int slot);
    int UsedSlots() const;
    size_t MemoryUsage() const;

    Table* mTable = nullptr;
    mutable int mCachedCount = -1;
};
} // namespace vyxplugins_200602_ZBaselib
