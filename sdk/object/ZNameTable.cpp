/*
 * Keeps texts in one character pool and finds them through hash buckets that hold entry indexes.
 * An entry is one index into three parallel arrays (object, pool offset, length), and a null
 * object marks it as free. AddUnique trims the name, walks numbered candidates until Lookup finds
 * none, and has InsertName store the result; Remove undoes this and takes back space at the ends
 * of the pool and the entry list. Texts are kept as offsets because the pool can move when it
 * grows. The table does not free the bound objects.
 */
#include "sdk/object/ZNameTable.h"

#include "sdk/base/ZHookMemory.h"
#include "sdk/base/ZString.h"
#include "sdk/object/ZNameRules.h"

#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <strings.h>
#include <unordered_map>

namespace vyxplugins_200602_ZBaselib
{
namespace
{
// Grows an array of n items to m items through the hooks; false leaves it unchanged.
template <class T> bool GrowArray(T*& array, int m)
{
    void* grown = ZRealloc(array, sizeof(T) * static_cast<size_t>(m));
    if (!grown) return false;
    array = static_cast<T*>(grown);
    return true;
}
} // namespace

// Standard containers of the table's hints allocate through the SDK hooks as well. (Types of
// an anonymous namespace would give the member a file-local type.)
struct ZNameTable::Hints
{
    using Text = std::basic_string<char, std::char_traits<char>, ZHookAllocator<char>>;
    struct Hash
    {
        size_t operator()(const Text& text) const noexcept
        {
            return std::hash<std::string_view>()(std::string_view(text.data(), text.size()));
        }
    };
    std::unordered_map<Text, Text, Hash, std::equal_to<Text>, ZHookAllocator<std::pair<const Text, Text>>> mNext;
};

// The bits are held to 1..24, so the mask is one less than a power of two, as the AND in Hash
// needs: 4 bits give mask 15 and 16 buckets.
ZNameTable::ZNameTable(int bits, int growthStep)
    : mMask(bits < 1 ? 1 : (bits > 24 ? (1 << 24) - 1 : (1 << bits) - 1)),
      mGrowthStep(growthStep < 1 ? 1 : growthStep)
{
    const size_t buckets = static_cast<size_t>(mMask) + 1;
    mBuckets = static_cast<int**>(ZCalloc(buckets, sizeof(int*)));
    mBucketCapacities = static_cast<int*>(ZCalloc(buckets, sizeof(int)));
    mBucketCounts = static_cast<int*>(ZCalloc(buckets, sizeof(int)));
    if (!mBuckets || !mBucketCapacities || !mBucketCounts)
    {
        // Without its bucket tables the table works as a single bucket.
        ZFree(mBuckets);
        ZFree(mBucketCapacities);
        ZFree(mBucketCounts);
        mMask = 0;
        mBuckets = static_cast<int**>(ZCalloc(1, sizeof(int*)));
        mBucketCapacities = static_cast<int*>(ZCalloc(1, sizeof(int)));
        mBucketCounts = static_cast<int*>(ZCalloc(1, sizeof(int)));
    }
}

ZNameTable::~ZNameTable()
{
    Clear();
    ZFree(mBuckets);
    ZFree(mBucketCapacities);
    ZFree(mBucketCounts);
}

void ZNameTable::Clear()
{
    if (mHints) mHints->mNext.clear();
    ZFree(mPool);
    mPool = nullptr;
    mPoolCapacity = mPoolUsed = 0;
    ZFree(mEntries);
    ZFree(mNameOffsets);
    ZFree(mNameLengths);
    mEntries = nullptr;
    mNameOffsets = mNameLengths = nullptr;
    mEntryCapacity = mEntryCount = 0;
    mFirstFree = 0;
    for (int b = 0; mBuckets && b <= mMask; ++b)
    {
        ZFree(mBuckets[b]);
        mBuckets[b] = nullptr;
        mBucketCapacities[b] = mBucketCounts[b] = 0;
    }
}

// The unsigned sum keeps wrapping well defined when bytes above 127 add as negative values. For
// "ab" it is 97 + 98 = 195, and mask 15 leaves bucket 3. Null text counts as empty.
int ZNameTable::Hash(const char* text, int mask, int* length)
{
    unsigned sum = 0;
    int n = 0;
    for (const char* p = text ? text : ""; *p; ++p, ++n)
        sum += static_cast<unsigned>(static_cast<signed char>(*p));
    if (length) *length = n;
    return static_cast<int>(sum & static_cast<unsigned>(mask));
}

// Answers the entry index or -1. The name must be terminated and its bucket computed with the
// current mask. Length 0 is refused up front, since the last character is read below.
int ZNameTable::Lookup(const char* name, int bucket, int length) const
{
    if (!mBuckets || bucket < 0 || bucket > mMask || length <= 0) return -1;
    const int* indexes = mBuckets[bucket];
    const char last = static_cast<char>(std::tolower(static_cast<unsigned char>(name[length - 1])));
    // Later additions are tried first. Length and last character, where names such as Cube 1 and
    // Cube 2 differ, are tested before the costlier full comparison.
    for (int i = mBucketCounts[bucket] - 1; i >= 0; --i)
    {
        const int e = indexes[i];
        const int n = mNameLengths[e];
        if (n != length) continue;
        const char* stored = mPool + mNameOffsets[e];
        if (std::tolower(static_cast<unsigned char>(stored[n - 1])) != last) continue;
        if (strcasecmp(stored, name) == 0) return e;
    }
    return -1;
}

bool ZNameTable::GrowEntries()
{
    if (mEntryCapacity > INT_MAX - mGrowthStep) return false;
    const int capacity = mEntryCapacity + mGrowthStep;
    if (!GrowArray(mEntries, capacity) || !GrowArray(mNameOffsets, capacity) ||
        !GrowArray(mNameLengths, capacity))
        return false; // the arrays already grown keep their larger size; the capacity stays
    mEntryCapacity = capacity;
    return true;
}

bool ZNameTable::GrowPool(int length)
{
    // Grows in whole steps of 16 bytes; the sizes are computed in 64 bits and refused when the
    // pool would leave the int range its offsets use.
    const long long step = mGrowthStep;
    // Rounds up to more than the text and its terminator need, so one call is enough: with step 10
    // and length 25, 26 / 10 + 1 = 3 steps of 10, times 16, make 480 bytes.
    const long long grow = step * ((static_cast<long long>(length) + 1) / step + 1) * 16;
    const long long capacity = static_cast<long long>(mPoolCapacity) + grow;
    if (capacity >= INT_MAX) return false;
    if (!GrowArray(mPool, static_cast<int>(capacity))) return false;
    mPoolCapacity = static_cast<int>(capacity);
    return true;
}

bool ZNameTable::AppendToBucket(int bucket, int entry)
{
    if (mBucketCounts[bucket] == mBucketCapacities[bucket])
    {
        if (mBucketCapacities[bucket] > INT_MAX - mGrowthStep) return false;
        const int capacity = mBucketCapacities[bucket] + mGrowthStep;
        if (!GrowArray(mBuckets[bucket], capacity)) return false;
        mBucketCapacities[bucket] = capacity;
    }
    mBuckets[bucket][mBucketCounts[bucket]++] = entry;
    return true;
}

// The steps that can fail come before the entry is written, and the bucket append is the last of
// them because it already makes the index visible to Lookup. A failure may leave extra capacity
// behind, but the stored names stay as they were.
bool ZNameTable::InsertName(const char* text, int length, int bucket, void* object, int* entryOut)
{
    int entry = -1;
    for (int i = mFirstFree; i < mEntryCount; ++i)
    {
        if (!mEntries[i])
        {
            entry = i;
            break;
        }
    }
    if (entry < 0)
    {
        if (mEntryCount == mEntryCapacity && !GrowEntries()) return false;
        entry = mEntryCount;
    }
    if (mPoolCapacity - mPoolUsed <= length + 1 && !GrowPool(length)) return false;
    if (!AppendToBucket(bucket, entry)) return false;
    if (entry == mEntryCount) ++mEntryCount;
    mEntries[entry] = object;
    mNameLengths[entry] = length;
    mNameOffsets[entry] = mPoolUsed;
    std::memcpy(mPool + mPoolUsed, text, static_cast<size_t>(length));
    mPool[mPoolUsed + length] = 0;
    mPoolUsed += length + 1;
    mFirstFree = entry + 1;
    *entryOut = entry;
    return true;
}

const char* ZNameTable::AddUnique(const char* name, void* object)
{
    // An empty name is refused; a name of blanks only is normalised to "Default".
    if (!name || !object || !name[0]) return nullptr;
    ZString candidate = ZTrimName(name, "Default");
    if (!candidate.IsValid() || candidate.GetLen() >= INT_MAX / 2) return nullptr;
    int length = 0;
    int bucket = Hash(candidate.Buffer(), mMask, &length);
    if (Lookup(candidate.Buffer(), bucket, length) >= 0)
    {
        ZNameCounter counter(candidate, true);
        if (!mHints) mHints = ZMakeHookUnique<Hints>();
        // The key is base, separator and start counter. "Cube" and "Cube 0" both split into "Cube
        // " and "0"; sharing one key is right, as both walk the same candidates.
        Hints::Text key(counter.GetBase().Buffer(), static_cast<size_t>(counter.GetBase().GetLen()));
        key += '\x01';
        key.append(counter.GetCounter().Buffer(), static_cast<size_t>(counter.GetCounter().GetLen()));
        if (mHints)
        {
            auto found = mHints->mNext.find(key);
            if (found != mHints->mNext.end()) counter.SetCounter(ZString(found->second.c_str()));
        }
        // Ends because the candidates all differ while the table is finite. With Cube and Cube 1
        // stored and no hint, adding Cube tries Cube 1, settles on Cube 2 and leaves the hint "2",
        // so the next Cube begins at Cube 3.
        for (;;)
        {
            candidate = counter.Next();
            if (!candidate.IsValid()) return nullptr;
            bucket = Hash(candidate.Buffer(), mMask, &length);
            if (Lookup(candidate.Buffer(), bucket, length) < 0) break;
        }
        if (mHints) mHints->mNext[key] = Hints::Text(counter.GetCounter().Buffer());
    }
    int entry = -1;
    if (!InsertName(candidate.Buffer(), length, bucket, object, &entry))
    {
        if (mHints) mHints->mNext.clear(); // the hint just stored names a text that is not there
        return nullptr;
    }
    return mPool + mNameOffsets[entry];
}

// The name is looked up as given, without trimming or numbering, so callers need to pass the text
// that AddUnique answered.
bool ZNameTable::Remove(const char* name)
{
    if (!name) return false;
    int length = 0;
    const int bucket = Hash(name, mMask, &length);
    const int entry = Lookup(name, bucket, length);
    if (entry < 0) return false;
    if (mHints) mHints->mNext.clear(); // a freed name may be the next one a walk should find
    const int offset = mNameOffsets[entry];
    // The name may be the stored text itself, which this wipes; bucket, entry and length are
    // therefore computed earlier and name is not read again. The zeros also let the loop below
    // recognise freed space.
    std::memset(mPool + offset, 0, static_cast<size_t>(length) + 1);
    if (offset + length + 1 == mPoolUsed)
    {
        // Take back the trailing cleared bytes, down to the terminator of the last live text
        // (live texts are never empty, so that terminator follows a non-zero character).
        mPoolUsed = offset;
        // With "A" and "B" filling 4 bytes, removing A leaves a hole and mPoolUsed stays 4;
        // removing B then sets it to 2, and this loop takes it down to 0.
        while (mPoolUsed > 0 && mPool[mPoolUsed - 1] == 0 && (mPoolUsed == 1 || mPool[mPoolUsed - 2] == 0))
            --mPoolUsed;
    }
    int* indexes = mBuckets[bucket];
    for (int i = 0; i < mBucketCounts[bucket]; ++i)
    {
        if (indexes[i] == entry)
        {
            std::memmove(indexes + i, indexes + i + 1,
                         sizeof(int) * static_cast<size_t>(mBucketCounts[bucket] - i - 1));
            --mBucketCounts[bucket];
            break;
        }
    }
    mEntries[entry] = nullptr;
    if (entry < mFirstFree) mFirstFree = entry;
    mNameOffsets[entry] = -1;
    mNameLengths[entry] = -1;
    // Just the free entries at the end are dropped; a hole in the middle stays, so the indexes of
    // the other entries do not change.
    while (mEntryCount > 0 && !mEntries[mEntryCount - 1])
        --mEntryCount;
    return true;
}

void* ZNameTable::FindObject(const char* name) const
{
    if (!name) return nullptr;
    int length = 0;
    const int bucket = Hash(name, mMask, &length); // before the length is read
    const int entry = Lookup(name, bucket, length);
    return entry >= 0 ? mEntries[entry] : nullptr;
}

const char* ZNameTable::GetNameAt(int index) const
{
    if (index < 0 || index >= mEntryCount) return nullptr;
    if (!mEntries[index]) return "Empty Space";
    return mPool + mNameOffsets[index];
}

// If an object has several names, the one with the highest index is answered. That need not be the
// latest, since new names fill freed entries first.
const char* ZNameTable::FindNameOfObject(const void* object) const
{
    if (!object) return nullptr;
    for (int i = mEntryCount - 1; i >= 0; --i)
    {
        if (mEntries[i] == object) return mPool + mNameOffsets[i];
    }
    return nullptr;
}
} // namespace vyxplugins_200602_ZBaselib
