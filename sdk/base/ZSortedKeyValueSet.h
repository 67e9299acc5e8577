#pragma once
// Pointer-sized keys mapped to pointer-sized values: a flat array of pairs sorted lazily by key
// (unsigned) before the next lookup and searched by binary search. Callers key it by object
// pointers, so keys and values are uintptr_t.
#include "sdk/base/ZDynamicArrayTemplate.h"

#include <cstdint>

namespace vyxplugins_200602_ZBaselib
{
struct ZKeyValuePair
{
    uintptr_t mKey;
    uintptr_t mValue;
};

class ZSortedKeyValueSet : public ZHookAllocated
{
public:
    explicit ZSortedKeyValueSet(int blockSize = 20);
    // Copies take the other's block size and its pairs in its sorted order.
    ZSortedKeyValueSet(const ZSortedKeyValueSet& other);
    ZSortedKeyValueSet& operator=(const ZSortedKeyValueSet& other);
    ~ZSortedKeyValueSet() { Clear(); }

    // Appends the pair; false only when memory runs out. Duplicate keys are kept.
    bool Add(uintptr_t key, uintptr_t value);
    // Answers the value and writes its sorted index, or answers 0 and writes -1.
    uintptr_t Find(uintptr_t key, int* index = nullptr) const;
    // The value at a sorted position and its key; 0 (key 0) outside 0..count-1.
    uintptr_t GetAt(int index, uintptr_t* key = nullptr) const;
    // Replaces the value of a present key; false when the key is absent.
    bool SetValue(uintptr_t key, uintptr_t value);
    // Removes a pair with that key; false when there is none.
    bool Remove(uintptr_t key);
    // Removes every pair holding the value; true when at least one was removed.
    bool RemoveValue(uintptr_t value);
    // Removes the pair at a position of the current order without sorting first.
    bool RemoveAt(int index);
    bool Sort();
    // Binary search in the current order without sorting first; null when absent.
    const ZKeyValuePair* Search(uintptr_t key) const;
    // Swaps key and value in every pair, then sorts by the new keys.
    void Invert();
    void Clear();
    int GetCount() const { return mItems.GetCount(); }

private:
    void SortIfNeeded() const;

    mutable ZDynamicArrayTemplate<ZKeyValuePair> mItems;
    mutable bool mUnsorted;
};
} // namespace vyxplugins_200602_ZBaselib
