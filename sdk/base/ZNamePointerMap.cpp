#include "sdk/base/ZNamePointerMap.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdint>
#include <cstring>
#include <strings.h>

namespace vyxplugins_200602_ZBaselib
{
namespace
{
// Maps at least this large sort by name keys and keep a hash index of their sorted positions:
// every step of a sort or a binary search over scattered names costs a cache miss, which
// dominates in big maps.
const int kHashThreshold = 256;

// The byte folding of strcasecmp (the current locale's tolower), read from the locale's table
// once per operation instead of one call per byte. Exact comparison folds nothing.
class CaseFold
{
public:
    explicit CaseFold(bool exact) : mExact(exact)
    {
#ifdef __GLIBC__
        mTable = *__ctype_tolower_loc();
#endif
    }
    unsigned operator()(unsigned char c) const
    {
        if (mExact) return c;
#ifdef __GLIBC__
        return static_cast<unsigned char>(mTable[c]);
#else
        return static_cast<unsigned char>(tolower(c));
#endif
    }

private:
    bool mExact;
#ifdef __GLIBC__
    const int32_t* mTable;
#endif
};

// FNV-1a over the folded bytes: names equal in either comparison hash equal, so one hash,
// taken when the name is added, serves both modes.
uint32_t HashName(const char* name)
{
    CaseFold fold(false);
    uint32_t h = 2166136261u;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); *p; ++p)
        h = (h ^ fold(*p)) * 16777619u;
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
    if (mHash.Grow(slots) < 0) // zero-filled: 0 marks a free slot
        return false;
    uint32_t mask = static_cast<uint32_t>(slots - 1);
    for (int i = 0; i < count; ++i)
    {
        uint32_t at = mItems[i].mHash & mask;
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
        uint32_t hash = HashName(name);
        for (uint32_t at = hash & mask;; at = (at + 1) & mask)
        {
            int entry = mHash[static_cast<int>(at)];
            if (entry == 0) return -1;
            const ZNamePointerPair& pair = mItems[entry - 1];
            if (pair.mHash == hash && Compare(pair.mName, name) == 0) return entry - 1;
        }
    }
    const ZNamePointerPair* at = std::lower_bound(mItems.begin(), mItems.end(), name,
                                                  [this](const ZNamePointerPair& p, const char* n)
                                                  { return Compare(p.mName, n) < 0; });
    if (at == mItems.end() || Compare(at->mName, name) != 0) return -1;
    return static_cast<int>(at - mItems.begin());
}

int ZNamePointerMap::Compare(const char* a, const char* b) const
{
    return mExact ? strcmp(a, b) : strcasecmp(a, b);
}

bool ZNamePointerMap::SortByKeys() const
{
    // Large maps sort by an 8-byte key of each name taken after the prefix all names share, so
    // that the sort rarely follows a name pointer; equal keys fall back to the full comparison.
    struct Entry
    {
        uint64_t key;
        ZNamePointerPair pair;
    };
    int n = mItems.GetCount();
    CaseFold fold(mExact);
    Entry* entries = static_cast<Entry*>(ZMalloc(sizeof(Entry) * static_cast<size_t>(n)));
    if (!entries) return false;
    const unsigned char* first = reinterpret_cast<const unsigned char*>(mItems[0].mName);
    size_t common = strlen(mItems[0].mName);
    for (int i = 1; i < n && common > 0; ++i)
    {
        const unsigned char* name = reinterpret_cast<const unsigned char*>(mItems[i].mName);
        size_t k = 0;
        while (k < common && name[k] && fold(name[k]) == fold(first[k]))
            ++k;
        common = k;
    }
    for (int i = 0; i < n; ++i)
    {
        const unsigned char* p = reinterpret_cast<const unsigned char*>(mItems[i].mName) + common;
        uint64_t key = 0;
        int k = 0;
        for (; k < 8 && p[k]; ++k)
            key = (key << 8) | fold(p[k]);
        entries[i].key = k == 0 ? 0 : key << (8 * (8 - k)); // a shorter text first, as its NUL would
        entries[i].pair = mItems[i];
    }
    std::sort(entries, entries + n,
              [this, common](const Entry& a, const Entry& b)
              {
                  if (a.key != b.key) return a.key < b.key;
                  return Compare(a.pair.mName + common, b.pair.mName + common) < 0;
              });
    for (int i = 0; i < n; ++i)
        mItems[i] = entries[i].pair;
    ZFree(entries);
    return true;
}

void ZNamePointerMap::SortIfNeeded() const
{
    if (!mUnsorted && mSortedExact == mExact) return;
    if (mItems.GetCount() < kHashThreshold || !SortByKeys())
        std::sort(mItems.begin(), mItems.end(),
                  [this](const ZNamePointerPair& a, const ZNamePointerPair& b)
                  { return Compare(a.mName, b.mName) < 0; });
    mUnsorted = false;
    mSortedExact = mExact;
    mHashValid = false;
}

int ZNamePointerMap::Add(const char* name, void* value)
{
    if (!name) return -1;
    size_t size = strlen(name) + 1;
    char* copy = static_cast<char*>(ZMalloc(size));
    if (!copy) return -1;
    memcpy(copy, name, size);
    // Past the hash threshold the pairs' room doubles: growing block by block would copy the
    // whole array again every few additions, and a reader registers one name per record.
    const int count = mItems.GetCount();
    if (count >= kHashThreshold && count <= INT_MAX / 2 && count == mItems.GetCapacity()) mItems.SetCapacity(2 * count);
    if (mItems.Add(ZNamePointerPair{copy, value, HashName(copy)}) < 0)
    {
        ZFree(copy);
        return -1;
    }
    mUnsorted = true;
    return mItems.GetCount();
}

void* ZNamePointerMap::Find(const char* name, int* index) const
{
    if (index) *index = -1;
    if (!name || mItems.GetCount() == 0) return nullptr;
    SortIfNeeded();
    int at = Locate(name);
    if (at < 0) return nullptr;
    if (index) *index = at;
    return mItems[at].mValue;
}

void* ZNamePointerMap::GetAt(int index, const char** name) const
{
    if (name) *name = nullptr;
    if (!mItems.IsValidIndex(index)) return nullptr;
    SortIfNeeded();
    if (name) *name = mItems[index].mName;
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
    if (!mItems.IsValidIndex(index)) return mItems.GetCount();
    SortIfNeeded();
    if (mHashValid) EraseFromHash(index);
    ZFree(mItems[index].mName);
    return mItems.RemoveAt(index);
}

void ZNamePointerMap::EraseFromHash(int index)
{
    // Keeps the index in step with a removal instead of rebuilding it: the entry leaves its
    // slot by backward-shift deletion (positions are still the old ones here), then the
    // positions behind it move down by one.
    uint32_t mask = static_cast<uint32_t>(mHash.GetCount() - 1);
    uint32_t hole = mItems[index].mHash & mask;
    while (mHash[static_cast<int>(hole)] != index + 1)
        hole = (hole + 1) & mask;
    for (uint32_t next = (hole + 1) & mask; mHash[static_cast<int>(next)] != 0; next = (next + 1) & mask)
    {
        uint32_t home = mItems[mHash[static_cast<int>(next)] - 1].mHash & mask;
        // An entry may fill the hole only when its home slot does not lie after the hole.
        bool staysPut = hole <= next ? (hole < home && home <= next) : (hole < home || home <= next);
        if (staysPut) continue;
        mHash[static_cast<int>(hole)] = mHash[static_cast<int>(next)];
        hole = next;
    }
    mHash[static_cast<int>(hole)] = 0;
    for (int& entry : mHash)
        if (entry > index + 1) --entry;
}

bool ZNamePointerMap::Remove(const char* name)
{
    int index;
    Find(name, &index);
    if (index < 0) return false;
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
