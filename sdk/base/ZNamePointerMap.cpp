#include "sdk/base/ZNamePointerMap.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <strings.h>

namespace vyxplugins_200602_ZBaselib
{
namespace
{
// Maps at least this large also keep a hash index of their sorted positions: a binary search
// over scattered names costs a cache miss per step, which dominates lookups in big maps.
const int kHashThreshold = 256;

// FNV-1a; without exact mode over the bytes folded as strcasecmp folds them, so that names
// that compare equal hash equal.
uint32_t HashName(const char* name, bool exact)
{
    uint32_t h = 2166136261u;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); *p; ++p)
        h = (h ^ static_cast<uint32_t>(exact ? *p : tolower(*p))) * 16777619u;
    return h;
}
} // namespace

ZNamePointerMap::ZNamePointerMap(int blockSize)
    : mExact(false), mItems(blockSize), mUnsorted(false), mSortedExact(false), mHashValid(false),
      mOutOfRange(nullptr)
{
}

bool ZNamePointerMap::BuildHash() const
{
    int count = mItems.GetCount();
    int slots = 1;
    while (slots < 2 * count)
        slots <<= 1;
    mHash.Empty();
    if (mHash.Grow(slots) < 0)  // zero-filled: 0 marks a free slot
        return false;
    uint32_t mask = static_cast<uint32_t>(slots - 1);
    for (int i = 0; i < count; ++i)
    {
        uint32_t at = HashName(mItems[i].mName, mExact) & mask;
        while (mHash[static_cast<int>(at)] != 0)
            at = (at + 1) & mask;
        mHash[static_cast<int>(at)] = i + 1;
    }
    mHashValid = true;
    return true;
}

int ZNamePointerMap::Locate(const char* name) const
{
    int count = mItems.GetCount();
    if (count >= kHashThreshold && (mHashValid || BuildHash()))
    {
        uint32_t mask = static_cast<uint32_t>(mHash.GetCount() - 1);
        for (uint32_t at = HashName(name, mExact) & mask;; at = (at + 1) & mask)
        {
            int entry = mHash[static_cast<int>(at)];
            if (entry == 0)
                return -1;
            if (Compare(mItems[entry - 1].mName, name) == 0)
                return entry - 1;
        }
    }
    const ZNamePointerPair* at =
        std::lower_bound(mItems.begin(), mItems.end(), name, [this](const ZNamePointerPair& p, const char* n)
                         { return Compare(p.mName, n) < 0; });
    if (at == mItems.end() || Compare(at->mName, name) != 0)
        return -1;
    return static_cast<int>(at - mItems.begin());
}

int ZNamePointerMap::Compare(const char* a, const char* b) const
{
    return mExact ? strcmp(a, b) : strcasecmp(a, b);
}

void ZNamePointerMap::SortIfNeeded() const
{
    if (!mUnsorted && mSortedExact == mExact)
        return;
    std::sort(mItems.begin(), mItems.end(), [this](const ZNamePointerPair& a, const ZNamePointerPair& b)
              { return Compare(a.mName, b.mName) < 0; });
    mUnsorted = false;
    mSortedExact = mExact;
    mHashValid = false;
}

int ZNamePointerMap::Add(const char* name, void* value)
{
    if (!name)
        return -1;
    size_t size = strlen(name) + 1;
    char* copy = static_cast<char*>(ZMalloc(size));
    if (!copy)
        return -1;
    memcpy(copy, name, size);
    if (mItems.Add(ZNamePointerPair{copy, value}) < 0)
    {
        ZFree(copy);
        return -1;
    }
    mUnsorted = true;
    return mItems.GetCount();
}

void* ZNamePointerMap::Find(const char* name, int* index) const
{
    if (index)
        *index = -1;
    if (!name || mItems.GetCount() == 0)
        return nullptr;
    SortIfNeeded();
    int at = Locate(name);
    if (at < 0)
        return nullptr;
    if (index)
        *index = at;
    return mItems[at].mValue;
}

void* ZNamePointerMap::GetAt(int index, const char** name) const
{
    if (name)
        *name = nullptr;
    if (!mItems.IsValidIndex(index))
        return nullptr;
    SortIfNeeded();
    if (name)
        *name = mItems[index].mName;
    return mItems[index].mValue;
}

void*& ZNamePointerMap::operator[](int index)
{
    if (!mItems.IsValidIndex(index))
    {
        mOutOfRange = nullptr;
        return mOutOfRange;
    }
    SortIfNeeded();
    return mItems[index].mValue;
}

int ZNamePointerMap::RemoveAt(int index)
{
    if (!mItems.IsValidIndex(index))
        return mItems.GetCount();
    SortIfNeeded();
    ZFree(mItems[index].mName);
    mHashValid = false;  // later positions moved
    return mItems.RemoveAt(index);
}

bool ZNamePointerMap::Remove(const char* name)
{
    int index;
    Find(name, &index);
    if (index < 0)
        return false;
    RemoveAt(index);
    return true;
}

void ZNamePointerMap::Clear()
{
    for (ZNamePointerPair& p : mItems)
        ZFree(p.mName);
    mItems.Clear();
    mHash.Clear();
    mHashValid = false;
    mUnsorted = false;
}
} // namespace vyxplugins_200602_ZBaselib
