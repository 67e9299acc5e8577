#pragma once
// The SDK's growable array of plain items, grown in whole blocks of the owner's block size. An
// array of blocks over 64 items is sized to what is asked below its first block (at least 16
// items, doubling up to the block), and its copies hold exactly their items: a three-point mesh
// does not carry room for 256 points.
// ZDynamicArrayTemplate<> (void) is the untyped layer that works on raw items of a byte size;
// ZDynamicArrayTemplate<T> adds value access, searching and copying for one element type.
// Items are moved as raw memory: arrays of objects hold pointers.
#include "sdk/base/ZMemoryHooks.h"

#include <cstring>
#include <type_traits>

namespace vyxplugins_200602_ZBaselib
{
template <class T = void> class ZDynamicArrayTemplate;

template <> class ZDynamicArrayTemplate<void> : public ZHookAllocated
{
public:
    // A block size below 1 becomes 1; an item size below 1 becomes 1.
    ZDynamicArrayTemplate(int blockSize, int itemSize);
    ZDynamicArrayTemplate(const ZDynamicArrayTemplate& other);
    ZDynamicArrayTemplate& operator=(const ZDynamicArrayTemplate& other);
    ~ZDynamicArrayTemplate() { Clear(); }

    // Inserts a copy of the item; an index past the end (or negative) appends. Answers the index
    // used, or -1 when the buffer could not grow (the array is then unchanged).
    int InsertAt(int index, const void* item);
    // Moves the later items down by one; answers the new count. An index outside the items
    // changes nothing.
    int RemoveAt(int index);
    // Frees the buffer; the array stays usable.
    void Clear();
    // Count 0, the buffer kept.
    void Empty() { mCount = 0; }
    bool IsValidIndex(int index) const { return index >= 0 && index < mCount; }
    // Appends n zero-filled items; answers n (0 for n <= 0), or -1 when the buffer could not grow.
    int Grow(int n);
    // Grows with zero-filled items or cuts the count, keeping the buffer; answers n or -1.
    int SetCount(int n);
    // Makes the buffer the room for n items (see RoomFor; at least one item) and the count n;
    // items past the old count read as zero. Answers n, or -1 on failure or a negative n.
    int Resize(int n);
    // With n <= 0 only answers the capacity; otherwise makes the buffer the room for n items,
    // cutting the count to n. Answers the capacity in items.
    int SetCapacity(int n);

    int GetCount() const { return mCount; }
    int GetBlockSize() const { return mBlockSize; }
    int GetItemSize() const { return mItemSize; }
    // Blocks the buffer reaches into (a part block counts whole).
    int GetAllocatedBlocks() const { return static_cast<int>((static_cast<long long>(mRoom) + mBlockSize - 1) / mBlockSize); }
    int GetCapacity() const { return mRoom; }
    void* GetBuffer() { return mBuffer; }
    const void* GetBuffer() const { return mBuffer; }
    void* ItemAddress(int index)
    {
        return static_cast<char*>(mBuffer) + static_cast<size_t>(index) * mItemSize;
    }
    const void* ItemAddress(int index) const
    {
        return static_cast<const char*>(mBuffer) + static_cast<size_t>(index) * mItemSize;
    }

    // Appends the items of another array of the same item size with one growth; answers the
    // number appended, or -1 when the buffer could not grow or the item sizes differ.
    int AppendItems(const ZDynamicArrayTemplate& other);
    void Swap(ZDynamicArrayTemplate& other);

protected:
    // Reallocates the buffer to exactly `room` items; false (nothing changed) on failure.
    bool SetRoom(int room);
    // The room for n items (at least one): whole blocks; below one block of over 64 items, n but
    // at least 16. -1 when that would not fit an int of items.
    int RoomFor(long long n) const;
    // The room when n items do not fit: as RoomFor, and below a block at least twice the room.
    int GrownRoom(long long n) const;
    void ZeroFrom(int index);

    int mCount;
    int mRoom; // items the buffer holds
    int mBlockSize;
    int mItemSize;
    void* mBuffer;
};

template <class T> class ZDynamicArrayTemplate : public ZDynamicArrayTemplate<void>
{
    static_assert(std::is_trivially_copyable_v<T>, "items are moved as raw memory");
    using Base = ZDynamicArrayTemplate<void>;

public:
    explicit ZDynamicArrayTemplate(int blockSize = 16) : Base(blockSize, static_cast<int>(sizeof(T))) {}
    // A copy takes the other's block size, as an assignment does.
    ZDynamicArrayTemplate(const ZDynamicArrayTemplate& other) : Base(16, static_cast<int>(sizeof(T)))
    {
        Base::operator=(other);
    }
    ZDynamicArrayTemplate(ZDynamicArrayTemplate&& other) noexcept
        : Base(other.mBlockSize, static_cast<int>(sizeof(T)))
    {
        Swap(other);
    }
    ZDynamicArrayTemplate& operator=(const ZDynamicArrayTemplate& other)
    {
        Base::operator=(other);
        return *this;
    }
    ZDynamicArrayTemplate& operator=(ZDynamicArrayTemplate&& other) noexcept
    {
        if (this != &other)
        {
            Clear();
            mBlockSize = other.mBlockSize;
            Swap(other);
        }
        return *this;
    }

    T* Data() { return static_cast<T*>(mBuffer); }
    const T* Data() const { return static_cast<const T*>(mBuffer); }
    T* AddressOf(int index) { return Data() + index; }
    const T* AddressOf(int index) const { return Data() + index; }
    // Unchecked access; the index must lie from 0 to count - 1.
    T& operator[](int index) { return Data()[index]; }
    const T& operator[](int index) const { return Data()[index]; }
    T* begin() { return Data(); }
    T* end() { return Data() + mCount; }
    const T* begin() const { return Data(); }
    const T* end() const { return Data() + mCount; }

    // Checked access: an index outside the items reads as a zero item and writes nothing.
    T GetAt(int index) const { return IsValidIndex(index) ? Data()[index] : T(); }
    void SetAt(int index, const T& value)
    {
        if (IsValidIndex(index)) Data()[index] = value;
    }
    T GetFirst() const { return GetAt(0); }
    T GetLast() const { return GetAt(mCount - 1); }
    void SetLast(const T& value) { SetAt(mCount - 1, value); }

    // Appends; answers the new item's index, or -1 when the buffer could not grow.
    int Add(const T& value)
    {
        if (mCount < mRoom)
        {
            memcpy(static_cast<void*>(Data() + mCount), &value, sizeof(T));
            return mCount++;
        }
        return Base::InsertAt(mCount, &value);
    }
    int InsertAt(int index, const T& value) { return Base::InsertAt(index, &value); }
    int AddIfAbsent(const T& value)
    {
        int found = Find(value);
        return found >= 0 ? found : Add(value);
    }
    int AppendArray(const ZDynamicArrayTemplate& other) { return AppendItems(other); }
    int AppendArrayIfAbsent(const ZDynamicArrayTemplate& other)
    {
        int n = other.mCount; // the other may be this array
        for (int i = 0; i < n; ++i)
            AddIfAbsent(other.Data()[i]);
        return n;
    }
    int AddZeroed(int n) { return Grow(n); }

    int Find(const T& value) const { return FindNext(-1, value); }
    int FindNext(int index, const T& value) const
    {
        for (int i = index < -1 ? 0 : index + 1; i < mCount; ++i)
            if (Data()[i] == value) return i;
        return -1;
    }
    int FindPrevious(int index, const T& value) const
    {
        for (int i = (index > mCount ? mCount : index) - 1; i >= 0; --i)
            if (Data()[i] == value) return i;
        return -1;
    }

    // Removes item i and answers it (a zero item, nothing removed, for an index outside).
    T TakeAt(int index)
    {
        T value = GetAt(index);
        RemoveAt(index);
        return value;
    }
    T TakeLast() { return TakeAt(mCount - 1); }
    // Removes the last item; answers the new count.
    int RemoveLast() { return RemoveAt(mCount - 1); }
    bool RemoveValue(const T& value)
    {
        int found = Find(value);
        if (found < 0) return false;
        RemoveAt(found);
        return true;
    }
    int RemoveValues(const ZDynamicArrayTemplate& other)
    {
        int n = other.mCount;
        if (&other == this)
        {
            Empty(); // every item removes its own first equal
            return n;
        }
        for (int i = 0; i < n; ++i)
            RemoveValue(other.Data()[i]);
        return n;
    }
};

// Deletes the objects an array of owned pointers holds, last first, and clears the array.
// An element type may offer `bool ZArrayItemDestroy(T*)` (found by argument lookup) that lets
// the object destroy itself and answers true; otherwise the object is deleted here.
template <class T> void ZDynamicArrayDeleteAll(ZDynamicArrayTemplate<T*>& array)
{
    for (int i = array.GetCount() - 1; i >= 0; --i)
    {
        T* item = array[i];
        if (item)
        {
            bool destroyed = false;
            if constexpr (requires(T * p) { ZArrayItemDestroy(p); }) destroyed = ZArrayItemDestroy(item);
            if (!destroyed)
            {
                if constexpr (std::is_base_of_v<ZHookAllocated, T>)
                    delete item;
                else
                    ZDelete(item);
            }
        }
        array[i] = nullptr;
    }
    array.Clear();
}
} // namespace vyxplugins_200602_ZBaselib
