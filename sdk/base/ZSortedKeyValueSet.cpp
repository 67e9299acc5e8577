/*
 * Keeps key and value pairs in one flat array and puts off sorting until a call needs key order.
 * Add only appends and raises mUnsorted; Find, GetAt, RemoveValue and copying run SortIfNeeded
 * first, and SetValue and Remove reach it through Find. The array is mutable, so even these const
 * calls can reorder it, and an index or pointer taken earlier holds only until the set changes.
 */
#include "sdk/base/ZSortedKeyValueSet.h"

#include <algorithm>

namespace vyxplugins_200602_ZBaselib
{
namespace
{
bool KeyLess(const ZKeyValuePair& a, const ZKeyValuePair& b)
{
    return a.mKey < b.mKey;
}
bool KeyBelow(const ZKeyValuePair& p, uintptr_t key)
{
    return p.mKey < key;
}
} // namespace

ZSortedKeyValueSet::ZSortedKeyValueSet(int blockSize) : mItems(blockSize), mUnsorted(false) {}

ZSortedKeyValueSet::ZSortedKeyValueSet(const ZSortedKeyValueSet& other) : ZSortedKeyValueSet(20)
{
    *this = other;
}

ZSortedKeyValueSet& ZSortedKeyValueSet::operator=(const ZSortedKeyValueSet& other)
{
    if (this == &other) return *this;
    other.SortIfNeeded();
    mItems = other.mItems; // takes the other's block size
    mUnsorted = false;
    return *this;
}

void ZSortedKeyValueSet::SortIfNeeded() const
{
    if (!mUnsorted) return;
    // std::sort is not stable, so pairs with equal keys end up in no promised order, and callers
    // cannot choose which of them Find, SetValue or Remove reaches.
    std::sort(mItems.begin(), mItems.end(), KeyLess);
    mUnsorted = false;
}

bool ZSortedKeyValueSet::Sort()
{
    SortIfNeeded();
    return true;
}

bool ZSortedKeyValueSet::Add(uintptr_t key, uintptr_t value)
{
    if (mItems.Add(ZKeyValuePair{key, value}) < 0) return false;
    mUnsorted = true;
    return true;
}

const ZKeyValuePair* ZSortedKeyValueSet::Search(uintptr_t key) const
{
    // lower_bound gives the first pair whose key is not below the one sought. With keys 2, 5 and
    // 9, a search for 6 lands on 9, fails the equality test and answers null.
    const ZKeyValuePair* at = std::lower_bound(mItems.begin(), mItems.end(), key, KeyBelow);
    return (at != mItems.end() && at->mKey == key) ? at : nullptr;
}

uintptr_t ZSortedKeyValueSet::Find(uintptr_t key, int* index) const
{
    SortIfNeeded();
    const ZKeyValuePair* at = Search(key);
    if (index) *index = at ? static_cast<int>(at - mItems.begin()) : -1;
    return at ? at->mValue : 0;
}

uintptr_t ZSortedKeyValueSet::GetAt(int index, uintptr_t* key) const
{
    if (key) *key = 0;
    if (!mItems.IsValidIndex(index)) return 0;
    SortIfNeeded();
    if (key) *key = mItems[index].mKey;
    return mItems[index].mValue;
}

bool ZSortedKeyValueSet::SetValue(uintptr_t key, uintptr_t value)
{
    int index;
    Find(key, &index);
    if (index < 0) return false;
    // The key stays the same, so the order still holds and mUnsorted need not be raised.
    mItems[index].mValue = value;
    return true;
}

bool ZSortedKeyValueSet::Remove(uintptr_t key)
{
    int index;
    Find(key, &index);
    return index >= 0 && RemoveAt(index);
}

bool ZSortedKeyValueSet::RemoveValue(uintptr_t value)
{
    SortIfNeeded();
    // remove_if keeps the remaining pairs in their order, so the array is still sorted once
    // SetCount cuts off the tail.
    ZKeyValuePair* end = std::remove_if(mItems.begin(), mItems.end(),
                                        [value](const ZKeyValuePair& p) { return p.mValue == value; });
    int kept = static_cast<int>(end - mItems.begin());
    bool removed = kept < mItems.GetCount();
    mItems.SetCount(kept);
    return removed;
}

bool ZSortedKeyValueSet::RemoveAt(int index)
{
    if (!mItems.IsValidIndex(index)) return false;
    mItems.RemoveAt(index);
    return true;
}

void ZSortedKeyValueSet::Invert()
{
    for (ZKeyValuePair& p : mItems)
        std::swap(p.mKey, p.mValue);
    mUnsorted = true;
    SortIfNeeded();
}

void ZSortedKeyValueSet::Clear()
{
    mItems.Clear();
    mUnsorted = false;
}
} // namespace vyxplugins_200602_ZBaselib
