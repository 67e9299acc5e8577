#pragma once
// Names mapped to pointers: a flat array of pairs that takes additions in any order and sorts
// itself once before the next lookup, then searches by binary search. Names compare without
// regard to case unless the owner sets mExact.
#include "sdk/base/ZDynamicArrayTemplate.h"

#include <cstdint>

namespace vyxplugins_200602_ZBaselib
{
struct ZNamePointerPair
{
    char* mName;    // owned copy
    void* mValue;   // not owned
    uint32_t mHash; // of the name, for the lookup index of large maps
};

class ZNamePointerMap : public ZHookAllocated
{
public:
    explicit ZNamePointerMap(int blockSize = 20);
    ~ZNamePointerMap() { Clear(); }
    ZNamePointerMap(const ZNamePointerMap&) = delete;
    ZNamePointerMap& operator=(const ZNamePointerMap&) = delete;

    // Appends a pair with a copy of the name; answers the new count, or -1 (nothing added) for
    // a null name or when memory runs out. Duplicates are kept.
    int Add(const char* name, void* value);
    // Answers the value and writes its sorted index, or answers null and writes -1.
    void* Find(const char* name, int* index = nullptr) const;
    // The value at a sorted position and its name; null (and a null name) outside 0..count-1.
    void* GetAt(int index, const char** name = nullptr) const;
    // The value slot at a sorted position; outside the pairs a scratch slot of this map that
    // reads as null.
    void*& operator[](int index);
    // Frees the name at a sorted position and closes the gap; answers the new count.
    int RemoveAt(int index);
    // Removes a pair of that name; false when there is none.
    bool Remove(const char* name);
    // Frees every name and the pairs; mExact stays.
    void Clear();
    int GetCount() const { return mItems.GetCount(); }

    // True compares names byte by byte, false (default) without case. A change marks the map
    // unsorted, so the next lookup sorts again for the comparison then in force.
    void SetExact(bool exact)
    {
        if (exact != mExact) mUnsorted = true;
        mExact = exact;
    }
    bool IsExact() const { return mExact; }
    // Also set directly by owners; a direct change is noticed by the next lookup all the same.
    bool mExact;

private:
    void SortIfNeeded() const;
    int Compare(const char* a, const char* b) const;
    // The sorted position of a pair with that name, or -1; the map must be sorted.
    int Locate(const char* name) const;
    bool BuildHash() const;
    bool SortByKeys() const;
    void EraseFromHash(int index);

    mutable ZDynamicArrayTemplate<ZNamePointerPair> mItems;
    mutable bool mUnsorted;
    mutable bool mSortedExact;
    // Sorted position + 1 per slot (0 free); valid until the next sort or removal.
    mutable ZDynamicArrayTemplate<int> mHash;
    mutable bool mHashValid;
    void* mOutOfRange;
};
} // namespace vyxplugins_200602_ZBaselib
