#include "sdk/io/ZVyxFieldParser.h"

#include "sdk/base/ZDecimalText.h"
#include "sdk/base/ZHookMemory.h"
#include "sdk/base/ZUntraced.h"
#include "sdk/io/ZVyxFormat.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdio>
#include <cstring>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

using namespace vyxplugins_200602_ZBaselib;

namespace vyxplugins_200602
{
using namespace ZVyxFormat;

namespace
{
inline unsigned char Lower(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') ? c + 32 : c;
}

// The same n bytes: whole words compared, the last one overlapping the one before it.
inline bool SameBytes(const char* a, const char* b, size_t n)
{
    if (n >= 8)
    {
        uint64_t x, y;
        for (size_t i = 0; i + 8 < n; i += 8)
        {
            std::memcpy(&x, a + i, 8);
            std::memcpy(&y, b + i, 8);
            if (x != y) return false;
        }
        std::memcpy(&x, a + n - 8, 8);
        std::memcpy(&y, b + n - 8, 8);
        return x == y;
    }
    if (n >= 4)
    {
        uint32_t x, y, u, v;
        std::memcpy(&x, a, 4);
        std::memcpy(&y, b, 4);
        std::memcpy(&u, a + n - 4, 4);
        std::memcpy(&v, b + n - 4, 4);
        return x == y && u == v;
    }
    for (size_t i = 0; i < n; ++i)
        if (a[i] != b[i]) return false;
    return true;
}

int CompareNoCase(const char* a, size_t an, const char* b, size_t bn)
{
    size_t n = an < bn ? an : bn;
    // Names mostly match byte for byte: eight bytes at a time up to the first difference.
    size_t i = 0;
    for (; i + 8 <= n; i += 8)
    {
        uint64_t x, y;
        std::memcpy(&x, a + i, 8);
        std::memcpy(&y, b + i, 8);
        if (x != y) break;
    }
    for (; i < n; ++i)
    {
        if (a[i] == b[i]) continue;
        unsigned char x = Lower(static_cast<unsigned char>(a[i]));
        unsigned char y = Lower(static_cast<unsigned char>(b[i]));
        if (x != y) return x < y ? -1 : 1;
    }
    return an == bn ? 0 : (an < bn ? -1 : 1);
}

// Equal ignoring case: names of other lengths are not compared.
inline bool SameNoCase(const char* a, size_t an, const char* b, size_t bn)
{
    return an == bn && (SameBytes(a, b, an) || CompareNoCase(a, an, b, bn) == 0);
}

// The first position from i before stop whose byte is (kIn) or is not (!kIn) one of kSet; stop
// when none is. Sixteen bytes at a time where SSE2 is there, while sixteen bytes from i lie
// before readable (the end of the text in memory): a short run up to a quote or a line end is
// one compare, not a loop over its bytes, and hits at or behind stop are masked off.
template <bool kIn, char... kSet>
VYX_UNTRACED uint64_t FindFirst(const char* text, uint64_t i, uint64_t stop, uint64_t readable)
{
    if (i >= stop) return i;
#if defined(__SSE2__)
    for (; i < stop && i + 16 <= readable; i += 16)
    {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
        __m128i hit = _mm_setzero_si128();
        ((hit = _mm_or_si128(hit, _mm_cmpeq_epi8(v, _mm_set1_epi8(kSet)))), ...);
        unsigned mask = unsigned(_mm_movemask_epi8(hit));
        if constexpr (!kIn) mask ^= 0xFFFFu;
        if (stop - i < 16) mask &= (1u << (stop - i)) - 1;
        if (mask) return i + unsigned(__builtin_ctz(mask));
    }
    if (i >= stop) return stop;
#endif
    while (i < stop && ((text[i] == kSet) || ...) != kIn)
        ++i;
    return i;
}
template <char... kSet> uint64_t FindAny(const char* text, uint64_t i, uint64_t stop, uint64_t readable)
{
    return FindFirst<true, kSet...>(text, i, stop, readable);
}
inline uint64_t SkipBlanks(const char* text, uint64_t i, uint64_t stop, uint64_t readable)
{
    return FindFirst<false, ' ', '\t', '\r', '\n'>(text, i, stop, readable);
}

// What ends a token (a colon, a comma or a blank), and what the block scan stops at (a quote,
// a brace or a colon).
inline uint64_t FindTerminator(const char* text, uint64_t i, uint64_t stop, uint64_t readable)
{
    return FindAny<':', ',', ' ', '\t', '\r', '\n'>(text, i, stop, readable);
}
inline uint64_t FindScanStop(const char* text, uint64_t i, uint64_t stop, uint64_t readable)
{
    return FindAny<'"', '{', '}', ':'>(text, i, stop, readable);
}

// A terminator's byte class, for a single byte.
struct CharTable
{
    bool mIs[256] = {};
    constexpr CharTable(const char* set)
    {
        for (; *set; ++set)
            mIs[static_cast<unsigned char>(*set)] = true;
    }
    VYX_UNTRACED bool operator()(char c) const { return mIs[static_cast<unsigned char>(c)]; }
};
constexpr CharTable kTerminator(":, \t\r\n");

// Where a token search from at must stop: the next hole when it lies ahead, else the list's end.
VYX_UNTRACED uint32_t StopBefore(uint32_t nextHole, uint32_t at, uint32_t n)
{
    return nextHole >= at && nextHole < n ? nextHole : n;
}

// The value of an ASCII number text as ParseDouble reads it; false when the text is not a
// number as a whole (a letter of a key record, a name), which ends a run of numbers.
bool NumberText(const char* text, size_t length, double* value)
{
    const char* p = text;
    const char* end = text + length;
    if (p < end && *p == '+') ++p;
    if (p == end) return false;
    if (const char* behind = ZReadShortDecimal(p, end, *value)) return behind == end;
    auto r = std::from_chars(p, end, *value, std::chars_format::general);
    if (r.ptr != end) return false;
    if (r.ec == std::errc::result_out_of_range) *value = ParseDouble(text, length);
    return r.ec == std::errc() || r.ec == std::errc::result_out_of_range;
}

// Appends with the capacity grown by a quarter when it is full (ZVyxList): a long list adds
// millions of items, and that keeps the copies of growing linear.
template <class T> int AddGrowing(ZVyxList<T>& list, const T& item)
{
    return list.Add(item);
}

// The first item of an array sorted by a field whose field is not below the key.
template <class T, class K> uint32_t LowerBound(const ZVyxList<T>& array, K T::*field, K key)
{
    uint32_t low = 0, high = CountOf(array);
    while (low < high)
    {
        uint32_t middle = low + (high - low) / 2;
        if (array[middle].*field < key)
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}

// Case-insensitive FNV-1a hash of a name, for grouping occurrences by name.
inline uint32_t HashNoCase(const char* name, uint32_t length)
{
    uint32_t h = 2166136261u;
    for (uint32_t i = 0; i < length; ++i)
        h = (h ^ Lower(static_cast<unsigned char>(name[i]))) * 16777619u;
    return h;
}

// Copies up to n fixed-size values of one letter (each a letter byte, then sizeof(T) payload
// bytes) into out, stopping before the first other letter; answers how many. The letters of
// eight values are compared together, so a run's copies carry no branch per value.
template <class T, bool kSwap> uint32_t CopyRun(const uint8_t* values, uint8_t letter, T* out, uint32_t n)
{
    constexpr uint32_t kStride = 1 + sizeof(T);
    // One value's payload at v into *to.
    auto copy = [](const uint8_t* v, T* to)
    {
        if constexpr (sizeof(T) == 8)
        {
            const uint64_t bits = kSwap ? Swap64(Load64(v, false)) : Load64(v, false);
            std::memcpy(to, &bits, 8);
        }
        else
        {
            const uint32_t bits = kSwap ? Swap32(Load32(v, false)) : Load32(v, false);
            std::memcpy(to, &bits, 4);
        }
    };
    uint32_t i = 0;
    for (; i + 8 <= n; i += 8)
    {
        const uint8_t* g = values + size_t(i) * kStride;
        const unsigned differ = unsigned(g[0] ^ letter) | unsigned(g[kStride] ^ letter) |
                                unsigned(g[2 * kStride] ^ letter) | unsigned(g[3 * kStride] ^ letter) |
                                unsigned(g[4 * kStride] ^ letter) | unsigned(g[5 * kStride] ^ letter) |
                                unsigned(g[6 * kStride] ^ letter) | unsigned(g[7 * kStride] ^ letter);
        if (differ) break;
        T* to = out + i;
        copy(g + 1, to);
        copy(g + 1 + kStride, to + 1);
        copy(g + 1 + 2 * kStride, to + 2);
        copy(g + 1 + 3 * kStride, to + 3);
        copy(g + 1 + 4 * kStride, to + 4);
        copy(g + 1 + 5 * kStride, to + 5);
        copy(g + 1 + 6 * kStride, to + 6);
        copy(g + 1 + 7 * kStride, to + 7);
    }
    for (; i < n && values[size_t(i) * kStride] == letter; ++i)
        copy(values + size_t(i) * kStride + 1, out + i);
    return i;
}

// Values are checked this far ahead of the reader: the first block when a list is opened, so
// that a short list is checked whole before anything is read, and a long one in pieces that
// are still in the cache when they are read.
constexpr uint32_t kCheckAhead = 64 * 1024;

// The size of a value by its letter when it has a fixed size, else 0 (strings, raw bytes and
// letters that are no value).
constexpr struct FixedValueSizes
{
    uint8_t size[256] = {};
    constexpr FixedValueSizes()
    {
        for (const char letter : {'C', 'I', 'F', 'L', 'D'})
            size[static_cast<uint8_t>(letter)] = static_cast<uint8_t>(ValueHeadSize(letter));
    }
    constexpr uint32_t operator[](uint8_t letter) const { return size[letter]; }
} kFixedValueSize;
static_assert(kFixedValueSize['D'] == 9 && kFixedValueSize['S'] == 0, "fixed sizes only, at most 9 bytes");

// A value list of a file (not of memory) at least this long is not read with its list: a
// reader copies such lists (mesh arrays) into its own objects, mostly in bulk. Opening its field
// reads its first block; bulk reads copy it from the file a window at a time (whole values)
// through a buffer that stays in the cache, and any other read loads it whole, let go when
// another is opened.
constexpr uint32_t kDeferredListSize = 1024 * 1024;
// The bytes a binary list's parse reads at its start in one call.
constexpr uint32_t kReadAhead = 4096;
// Grouping's stack scratch: each occurrence's entry for a list of up to this many
// occurrences, and the name table's first slots (up to half as many entries).
constexpr uint32_t kGroupLocalWords = 384;
constexpr uint32_t kGroupLocalSlots = 64;
constexpr uint32_t kStreamWindow = 256 * 1024;
// A block's list of at most this many bytes is read whole with one call and parsed where it
// lies, its blocks too; the buffer is kept for the next block at its depth.
constexpr uint64_t kWholeListSize = 64 * 1024;
// What a kept child keeps of its arrays between blocks (items), and of its kept strings
// (table slots, bytes a string).
constexpr uint32_t kKeptItems = 256;
constexpr uint32_t kKeptStrings = 64;
constexpr size_t kKeptStringSize = 1024;
// A kept string's slot whose buffer is free for any occurrence.
constexpr uint32_t kSpare = UINT32_MAX;
static_assert(kStreamWindow >= kCheckAhead + 16 && kStreamWindow < kDeferredListSize,
              "the window holds a list's first block and is smaller than any deferred list");
} // namespace

ZVyxFieldParser::ZVyxFieldParser(ZVyxStream* stream, ZVyxErrorSink* errors, uint64_t start, uint64_t limit,
                                 bool binary, bool swap, ZVyxFieldParser* parent, int level)
    : mStream(stream), mErrors(errors), mStart(start), mLimit(limit), mBinary(binary), mSwap(swap),
      mLevel(level), mParent(parent)
{
}

ZVyxFieldParser::~ZVyxFieldParser()
{
    DestroyChild();
    delete mChild;
    FreeValues(false);
    ZFree(mOwnedText);
}

void ZVyxFieldParser::FreeValues(bool keepBuffer)
{
    mOpen = -1;
    CloseCursor();
    for (uint32_t i = 0; i < CountOf(mOccurrences); ++i)
        if (mOccurrences[i].mFlags & kOwnsValues) ZFree(const_cast<uint8_t*>(mOccurrences[i].mValues));
    mOccurrences.Empty();
    mLoaded = -1;
    mKeptCount = 0;
    if (keepBuffer && mKeptCapacity <= kKeptStrings)
    {
        // A short table and its short strings stay as spares for the next list's strings.
        for (uint32_t i = 0; i < mKeptCapacity; ++i)
            if (mKept[i].mCapacity > kKeptStringSize)
            {
                ZFree(mKept[i].mString);
                mKept[i] = Kept{kSpare, nullptr, 0};
            }
            else
                mKept[i].mOccurrence = kSpare;
    }
    else
    {
        for (uint32_t i = 0; i < mKeptCapacity; ++i)
            ZFree(mKept[i].mString);
        ZFree(mKept);
        mKept = nullptr;
        mKeptCapacity = 0;
    }
    mBytes = nullptr;
    mFill = 0;
    mLarge = false;
    if (!keepBuffer || mCapacity > kWholeListSize)
    {
        ZFree(mBuffer);
        mBuffer = nullptr;
        mCapacity = 0;
    }
    ZFree(mWindow);
    mWindow = nullptr;
    CloseCursor();
}

void ZVyxFieldParser::LetGo()
{
    DestroyChild();
    FreeValues(true);
    mEndPosition = 0;
    mOccurrences.Trim(kKeptItems);
    mAsciiOccurrences.Trim(kKeptItems);
    mBlocks.Trim(kKeptItems);
    mHoles.Trim(kKeptItems);
    mSpans.Trim(kKeptItems);
    mOpenSpans.Trim(kKeptItems);
    mOrder.Trim(kKeptItems);
    mOrderFirst.Trim(kKeptItems);
    mEntries.Trim(kKeptItems);
    mOrdered.Trim(kKeptItems);
    mGroupWords.Trim(8 * kKeptItems);
    mGroupTable.Trim(8 * kKeptItems);
    if (mNames.mCapacity > 64 * kKeptItems)
        mNames.Release();
    else
        mNames.Clear();
    mCurrentEntry = -1;
    ZFree(mOwnedText);
    mOwnedText = nullptr;
    mText = nullptr;
    mTextStart = mTextEnd = mListEnd = 0;
    mUnclosedAt = 0;
    mOpenValues = nullptr;
    mOpenLength = mCheckedCount = 0;
    mStreamLength = mStreamChecked = mStreamCheckedCount = 0;
    mScan = Scan{};
    mScanned = 0;
    mToken = Token{};
}

void ZVyxFieldParser::ResetLists()
{
    FreeValues(true);
    mAsciiOccurrences.Empty();
    mBlocks.Empty();
    mHoles.Empty();
    mNames.Clear();
    mEntries.Empty();
    mOrder.Empty();
    mOrderFirst.Empty();
    mCurrentEntry = -1;
}

bool ZVyxFieldParser::Parse()
{
    if (mLevel > kMaxDepth)
    {
        Refuse("blocks are nested too deep", mStart);
        return false;
    }
    if (mBinary ? ParseBinary() : ParseAscii()) return true;
    // What the list's own checks did not name.
    Refuse("the list of a block is damaged", mStart);
    return false;
}

const char* ZVyxFieldParser::OccurrenceName(uint32_t i, uint32_t* length) const
{
    if (mBinary)
    {
        *length = mOccurrences[i].mNameLength;
        return mNames.mData + mOccurrences[i].mNameOffset;
    }
    const AsciiOccurrence& o = mAsciiOccurrences[i];
    *length = o.mNameLength;
    return mText + (mStart - mTextStart) + o.mNameOffset;
}

bool ZVyxFieldParser::Group()
{
    // Occurrences are filed under their entry by a hash of the case-folded name (linear in
    // the list, however many share a name); the entries are then sorted by name.
    const uint32_t n = GetOccurrenceCount();
    // Each occurrence's entry: on the stack for a short list (most blocks), else in the list's
    // scratch, which a kept child keeps for the next block.
    uint32_t localEntryOf[kGroupLocalWords];
    uint32_t* entryOf = localEntryOf;
    if (n > kGroupLocalWords)
    {
        if (mGroupWords.SetCount(int(n)) < 0) return false;
        entryOf = mGroupWords.Data();
    }
    // The name table holds entries, not occurrences: it starts small and doubles while more
    // than half full, so a long list of few names (a block of property lines) takes room for
    // its names only. Beside it, each entry's first occurrence and its occurrence count:
    // [table: slots][first: slots / 2][count: slots / 2].
    uint32_t localTable[2 * kGroupLocalSlots];
    uint32_t* table = localTable;
    uint64_t slots = kGroupLocalSlots;
    uint32_t entries = 0;
    auto nameOf = [&](uint32_t entry, uint32_t* length)
    { return OccurrenceName(table[slots + entry], length); };
    auto find = [&](const char* name, uint32_t length, uint32_t hash) -> uint32_t*
    {
        for (uint64_t k = hash & (slots - 1);; k = (k + 1) & (slots - 1))
        {
            if (table[k] == UINT32_MAX) return &table[k];
            uint32_t otherLength;
            const char* other = nameOf(table[k], &otherLength);
            if (SameNoCase(name, length, other, otherLength)) return &table[k];
        }
    };
    // Twice the slots, the entries' columns moved over and their names filed again. The
    // kept scratch takes the first growth; a later one is made beside it and swapped in (a
    // table past an int's count of words, on the heap).
    ZVyxList<uint32_t> spare;
    ZHookBuffer<uint32_t> heap;
    auto grow = [&]() -> bool
    {
        const uint64_t wider = slots * 2;
        ZVyxList<uint32_t>* into = nullptr;
        ZHookBuffer<uint32_t> bigger;
        uint32_t* to;
        if (2 * wider <= uint64_t(INT32_MAX))
        {
            into = table == mGroupTable.Data() ? &spare : &mGroupTable;
            if (into->SetCount(int(2 * wider)) < 0) return false;
            to = into->Data();
        }
        else
        {
            if (2 * wider > SIZE_MAX / sizeof(uint32_t)) return false;
            bigger = ZMakeHookBuffer<uint32_t>(size_t(2 * wider));
            if (!bigger) return false;
            to = bigger.get();
        }
        std::memcpy(to + wider, table + slots, entries * sizeof(uint32_t));
        std::memcpy(to + wider + wider / 2, table + slots + slots / 2, entries * sizeof(uint32_t));
        std::fill(to, to + wider, UINT32_MAX);
        if (into == &spare) mGroupTable.Swap(spare);
        if (into)
            table = mGroupTable.Data();
        else
        {
            heap = std::move(bigger);
            table = heap.get();
        }
        slots = wider;
        for (uint32_t e = 0; e < entries; ++e)
        {
            uint32_t length;
            const char* name = nameOf(e, &length);
            *find(name, length, HashNoCase(name, length)) = e;
        }
        return true;
    };
    std::fill(table, table + slots, UINT32_MAX);
    // A name like the one before it (a run of one field) needs no lookup.
    const char* lastName = nullptr;
    uint32_t lastLength = 0, lastEntry = 0;
    for (uint32_t i = 0; i < n; ++i)
    {
        uint32_t length;
        const char* name = OccurrenceName(i, &length);
        if (lastName && SameNoCase(name, length, lastName, lastLength))
        {
            ++table[slots + slots / 2 + lastEntry];
            entryOf[i] = lastEntry;
            continue;
        }
        lastName = name;
        lastLength = length;
        const uint32_t hash = HashNoCase(name, length);
        uint32_t* slot = find(name, length, hash);
        if (*slot == UINT32_MAX && uint64_t(entries + 1) * 2 > slots)
        {
            if (!grow()) return false;
            slot = find(name, length, hash);
        }
        if (*slot != UINT32_MAX)
        {
            lastEntry = *slot;
            ++table[slots + slots / 2 + lastEntry];
            entryOf[i] = lastEntry;
            continue;
        }
        lastEntry = entries++;
        *slot = lastEntry;
        table[slots + lastEntry] = i;
        table[slots + slots / 2 + lastEntry] = 1;
        entryOf[i] = lastEntry;
    }
    // The entries in file order, made at their number; an ASCII list's names are copied out,
    // zero-terminated, into room made for all of them at once.
    if (mEntries.SetCount(int(entries)) < 0) return false;
    uint64_t nameBytes = 0;
    for (uint32_t e = 0; e < entries; ++e)
    {
        uint32_t length;
        nameOf(e, &length);
        const uint32_t records = table[slots + slots / 2 + e];
        mEntries[e] = Entry{0, length, 0, records, 0, records};
        nameBytes += uint64_t(length) + 1;
    }
    // A record that stands for a run of fields counts each of them in its entry.
    bool runs = false;
    if (!mBinary)
        for (uint32_t i = 0; i < n; ++i)
        {
            const uint32_t more = FieldsOf(mAsciiOccurrences[i]) - 1;
            if (more == 0) continue;
            Entry& entry = mEntries[entryOf[i]];
            if (more > uint32_t(INT32_MAX) - entry.mCount) return false;
            entry.mCount += more;
            runs = true;
        }
    if (!mBinary && (mNames.mSize + nameBytes > UINT32_MAX || !mNames.Reserve(size_t(mNames.mSize + nameBytes))))
        return false;
    // The table is done with: its slots (at least two per entry) hold the sorted order and
    // each entry's rank in it.
    uint32_t* const firstOf = table + slots; // entry names are their first occurrence's
    uint32_t* const sorted = table;
    uint32_t* const rank = table + entries;
    for (uint32_t e = 0; e < entries; ++e)
        sorted[e] = e;
    if (entries > 1)
        std::sort(sorted, sorted + entries,
                  [&](uint32_t a, uint32_t b)
                  {
                      uint32_t al, bl;
                      const char* at = OccurrenceName(firstOf[a], &al);
                      const char* bt = OccurrenceName(firstOf[b], &bl);
                      return CompareNoCase(at, al, bt, bl) < 0;
                  });
    if (mOrdered.SetCount(int(entries)) < 0) return false;
    uint32_t first = 0;
    for (uint32_t r = 0; r < entries; ++r)
    {
        const uint32_t e = sorted[r];
        rank[e] = r;
        Entry entry = mEntries[e];
        entry.mFirst = first;
        first += entry.mRecords;
        // The entry's name is its first occurrence's in file order, kept zero-terminated.
        uint32_t length;
        const char* name = OccurrenceName(firstOf[e], &length);
        if (mBinary)
            entry.mNameOffset = mOccurrences[firstOf[e]].mNameOffset;
        else
        {
            if (mNames.mSize > UINT32_MAX - uint64_t(length) - 1) return false;
            entry.mNameOffset = uint32_t(mNames.mSize);
            if (!mNames.Append(name, length) || !mNames.Append('\0')) return false;
        }
        entry.mNameLength = length;
        entry.mRecords = 0; // counts again as the order is filled
        mOrdered[r] = entry;
    }
    if (mOrder.SetCount(int(n)) < 0) return false;
    if (entries == 1)
    {
        // One name (a block of property lines): the order is the file's.
        for (uint32_t i = 0; i < n; ++i)
            mOrder[i] = i;
        mOrdered[0].mRecords = n;
    }
    else
        for (uint32_t i = 0; i < n; ++i)
        {
            Entry& entry = mOrdered[rank[entryOf[i]]];
            mOrder[entry.mFirst + entry.mRecords++] = i;
        }
    mEntries.Swap(mOrdered);
    if (!runs)
    {
        mOrderFirst.Empty();
        return true;
    }
    // Each record's first field in its entry, for a field to find its record.
    if (mOrderFirst.SetCount(int(n)) < 0) return false;
    for (uint32_t e = 0; e < entries; ++e)
    {
        const Entry& entry = mEntries[e];
        uint32_t field = 0;
        for (uint32_t k = entry.mFirst; k < entry.mFirst + entry.mRecords; ++k)
        {
            mOrderFirst[k] = field;
            field += FieldsOf(mAsciiOccurrences[mOrder[k]]);
        }
    }
    return true;
}

uint32_t ZVyxFieldParser::RecordOf(const Entry& e, uint32_t field) const
{
    if (e.mRecords == e.mCount) return field;
    // The last of the entry's records that starts at or before the field (the first starts at 0).
    uint32_t low = 1, high = e.mRecords;
    while (low < high)
    {
        const uint32_t middle = low + (high - low) / 2;
        if (mOrderFirst[e.mFirst + middle] <= field)
            low = middle + 1;
        else
            high = middle;
    }
    return low - 1;
}

bool ZVyxFieldParser::FindBytes(uint64_t span)
{
    mBytes = mStream->View(mStart, span);
    if (mBytes) return true;
    if (!mParent) return false;
    // A block's bytes lie inside its parent's record: where the parent's list is in memory,
    // so is this one.
    const ZVyxFieldParser& parent = *mParent;
    if (parent.mBytes && parent.mLimit >= parent.mStart && mStart >= parent.mStart && mStart <= parent.mLimit &&
        span <= parent.mLimit - mStart)
    {
        mBytes = parent.mBytes + (mStart - parent.mStart);
        return true;
    }
    if (span == 0 || span > kWholeListSize) return false;
    if (mCapacity < span)
    {
        ZFree(mBuffer);
        mBuffer = static_cast<uint8_t*>(ZMalloc(size_t(span)));
        mCapacity = mBuffer ? span : 0;
        if (!mBuffer) return false;
    }
    if (!mStream->ReadAt(mStart, mBuffer, size_t(span))) return false;
    mBytes = mBuffer;
    return true;
}

bool ZVyxFieldParser::ParseBinary()
{
    // Extent: the chain of end offsets up to the closing null record. Each must move forward
    // and stay inside the limit, so the walk ends and everything lies in the file.
    // The lists read with the list itself are summed on the way, for its one buffer, and the
    // records and their names, for the arrays that file them.
    // A list whose bytes are in memory (FindBytes) is read where it lies. Otherwise its first
    // bytes are read with one call: record heads, names and values lying in them are copied
    // from there, the rest read from the stream.
    const uint64_t span = mLimit > mStart ? mLimit - mStart : 0;
    uint8_t local[kReadAhead];
    const uint8_t* ahead = local;
    uint64_t aheadLength = 0;
    if (FindBytes(span))
    {
        ahead = mBytes;
        aheadLength = span;
    }
    else
    {
        aheadLength = std::min<uint64_t>(span, kReadAhead);
        if (!mStream->ReadAt(mStart, local, size_t(aheadLength))) aheadLength = 0;
    }
    auto readAt = [&](uint64_t at, void* out, size_t n) -> bool
    {
        if (at >= mStart && at - mStart <= aheadLength && n <= aheadLength - (at - mStart))
        {
            if (n) std::memcpy(out, ahead + (at - mStart), n);
            return true;
        }
        return mStream->ReadAt(at, out, n);
    };
    // A record head where it lies when it is in the bytes at hand, else read into room.
    auto headAt = [&](uint64_t at, uint8_t* room) -> const uint8_t*
    {
        if (at >= mStart && at - mStart <= aheadLength && 13 <= aheadLength - (at - mStart))
            return ahead + (at - mStart);
        return mStream->ReadAt(at, room, 13) ? room : nullptr;
    };
    uint64_t pos = mStart;
    uint64_t kept = 0;
    uint64_t records = 0;
    uint64_t nameBytes = 0;
    for (;;)
    {
        if (pos + kNullRecordSize > mLimit)
        {
            Refuse("a list runs past the end of its block or file (cut short?)", pos);
            return false;
        }
        uint8_t room[13];
        const uint8_t* head = headAt(pos, room);
        if (!head)
        {
            Refuse("a record head cannot be read", pos);
            return false;
        }
        uint32_t end = Load32(head, mSwap);
        if (end == 0) break;
        if (end < pos + kNullRecordSize || end > mLimit)
        {
            Refuse(end > mLimit ? "a record ends past the end of its block or file (cut short?)"
                                : "a record's end offset points backwards",
                   pos);
            return false;
        }
        const uint32_t length = Load32(head + 8, mSwap);
        if (length < kDeferredListSize) kept += length;
        nameBytes += head[12];
        ++records;
        pos = end;
    }
    uint64_t nullRecord = pos;
    uint64_t extent = nullRecord - mStart + 1;
    if (kept > extent) return false; // lengths the records cannot hold
    // Room for every record and name at once (each record holds its head, so both are
    // bounded by the extent checked above).
    if (records > uint64_t(INT32_MAX) || mOccurrences.SetCount(int(records)) < 0) return false;
    mOccurrences.Empty();
    if (mNames.mSize + nameBytes + records > UINT32_MAX || !mNames.Reserve(size_t(mNames.mSize + nameBytes + records)))
        return false;

    if (mBytes || kept == 0)
        ; // read in place, or nothing to keep: no buffer
    else if (kept > kLargeListSize)
        mLarge = true;
    else
    {
        // Each list keeps the buffer of its own values; a block's list fills its own when it
        // is entered, so only the lists on the way down to it are held.
        if (mCapacity < kept)
        {
            ZFree(mBuffer);
            mBuffer = static_cast<uint8_t*>(ZMalloc(size_t(kept)));
            mCapacity = mBuffer ? kept : 0;
        }
        mLarge = mBuffer == nullptr;
    }
    mFill = 0;

    // The first value's letter of a list at hand is checked with the list: a list that starts
    // with no value is damaged, whatever reads it later.
    auto firstLetterSound = [this](const uint8_t* values, uint64_t at, const Occurrence& o)
    {
        const uint8_t letter = values[0];
        if (kFixedValueSize[letter] != 0 || letter == 'S' || letter == 'R') return true;
        char reason[128];
        std::snprintf(reason, sizeof reason, "the first value of field \"%.*s\" has no value type",
                      int(o.mNameLength), mNames.mData + o.mNameOffset);
        Refuse(reason, at);
        return false;
    };
    pos = mStart;
    for (;;)
    {
        uint8_t room[13];
        const uint8_t* head = headAt(pos, room);
        if (!head) return false;
        uint32_t end = Load32(head, mSwap);
        if (end == 0) break;
        uint32_t count = Load32(head + 4, mSwap);
        uint32_t length = Load32(head + 8, mSwap);
        uint32_t n = head[12];
        uint64_t m = pos + 13 + n;
        if (m > end || m + length > end || count > length / 2 || (count == 0 && length != 0)) return false;
        // The name goes straight into the room made for it (more only if the file changed).
        if (mNames.mSize > UINT32_MAX - n - 1 || !mNames.Reserve(mNames.mSize + n + 1)) return false;
        if (n && !readAt(pos + 13, mNames.mData + mNames.mSize, n)) return false;
        Occurrence o{};
        o.mNameOffset = static_cast<uint32_t>(mNames.mSize);
        o.mNameLength = static_cast<uint8_t>(n);
        mNames.mData[mNames.mSize + n] = 0;
        mNames.mSize += n + 1;
        o.mCount = count;
        o.mLength = length;
        o.mValueOffset = m;
        o.mEnd = end;
        if (m + length < end) o.mBlockOffset = m + length;
        // The values themselves are checked when they are read (CheckAhead).
        if (count)
        {
            if (mBytes)
                o.mValues = mBytes + (m - mStart);
            else if (const uint8_t* view = mStream->View(m, length))
                o.mValues = view; // a memory file is read where it lies
            if (o.mValues)
            {
                if (!firstLetterSound(o.mValues, m, o)) return false;
            }
            else if (length >= kDeferredListSize)
                o.mFlags |= kDeferred;
            else
            {
                uint8_t* values;
                if (mLarge)
                {
                    values = static_cast<uint8_t*>(ZMalloc(length));
                    if (!values) return false;
                    o.mFlags |= kOwnsValues;
                }
                else
                {
                    if (mFill + length > mCapacity) return false;
                    values = mBuffer + mFill;
                    mFill += length;
                }
                o.mValues = values;
                if (AddGrowing(mOccurrences, o) < 0)
                {
                    if (o.mFlags & kOwnsValues) ZFree(values);
                    return false;
                }
                if (!readAt(m, values, length) || !firstLetterSound(values, m, o)) return false;
                pos = end;
                continue;
            }
        }
        if (AddGrowing(mOccurrences, o) < 0) return false;
        pos = end;
    }
    mEndPosition = nullRecord + kNullRecordSize;
    return Group();
}

// A short list found sound as a whole, as the check on opening finds it, in one tight pass;
// false for anything else, which the full check then judges (and reports).
bool ZVyxFieldParser::SoundWhole(Occurrence& o)
{
    const uint32_t length = o.mLength;
    if (length > kCheckAhead || !o.mValues || (o.mFlags & kDamaged)) return false;
    const uint8_t* values = o.mValues;
    uint32_t offset = 0, seen = 0;
    while (offset < length)
    {
        if (seen == o.mCount) return false;
        const uint8_t letter = values[offset];
        uint32_t size = kFixedValueSize[letter];
        if (size == 0)
        {
            if ((letter != 'S' && letter != 'R') || length - offset < 5) return false;
            const uint32_t bytes = Load32(values + offset + 1, mSwap);
            if (bytes > length - offset - 5) return false;
            size = 5 + bytes;
        }
        else if (size > length - offset)
            return false;
        offset += size;
        ++seen;
    }
    if (seen != o.mCount) return false;
    o.mFlags |= kChecked;
    mChecked = length;
    mCheckedCount = seen;
    return true;
}

bool ZVyxFieldParser::CheckAhead(bool opening)
{
    if (!mBinary || mOpen < 0) return false;
    if (mStreamed && !LoadStreamed()) return false;
    if (mCursor >= mOpenCount)
    {
        // Every value the count allows was read: bytes left over mean the count and the list
        // disagree.
        if (mCursorByte != mOpenLength) Damaged();
        return false;
    }
    Occurrence& o = mOccurrences[mOpen];
    if (o.mFlags & kDamaged) return Damaged();
    if (mCursorByte < mChecked) return true;
    // The cursor stands on the damage found ahead of it.
    if (mDamageAhead) return Damaged();
    if (mCursorByte > mChecked)
    {
        // Read past the checked block value by value: the bytes before the cursor are whole.
        mChecked = mCursorByte;
        mCheckedCount = mCursor;
    }
    const uint8_t* values = mOpenValues;
    const uint64_t length = mOpenLength;
    const uint64_t stop = uint64_t(mChecked) + kCheckAhead;
    uint64_t offset = mChecked;
    uint32_t seen = mCheckedCount;
    // Damage at offset: the values before it are sound and stay readable (but not in the first
    // block, which is refused whole); the read that reaches it ends the list.
    auto damage = [&]() -> bool
    {
        if (opening || offset == mCursorByte) return Damaged();
        mChecked = uint32_t(offset);
        mCheckedCount = seen;
        mDamageAhead = true;
        return true;
    };
    while (offset < length && offset < stop)
    {
        if (seen == o.mCount) return damage();
        int head = ValueHeadSize(static_cast<char>(values[offset]));
        if (head == 0) return damage();
        uint64_t size = uint64_t(head);
        const uint8_t letter = values[offset];
        if (letter == 'S' || letter == 'R')
        {
            if (offset + 5 > length) return damage();
            size += Load32(values + offset + 1, mSwap);
        }
        if (offset + size > length) return damage();
        offset += size;
        ++seen;
        if (letter != 'S' && letter != 'R')
        {
            // The run of fixed-size values that follows (one letter, or mixed as in key records).
            // While 9 bytes are left no such value can pass the end; the last few, strings and
            // bad letters go through the checks above.
            const uint64_t unbounded = length >= 9 ? length - 8 : 0;
            const uint64_t end = stop < unbounded ? stop : unbounded;
            while (offset < end && seen < o.mCount)
            {
                const uint32_t fixed = kFixedValueSize[values[offset]];
                if (fixed == 0) break;
                offset += fixed;
                ++seen;
            }
        }
    }
    if (offset == length)
    {
        // Fewer values than the count: the missing one is the damage.
        if (seen != o.mCount) return damage();
        o.mFlags |= kChecked;
    }
    mChecked = uint32_t(offset);
    mCheckedCount = seen;
    return mCursorByte < mChecked;
}

void ZVyxFieldParser::ReleaseLoaded()
{
    if (mLoaded >= 0)
    {
        Occurrence& before = mOccurrences[uint32_t(mLoaded)];
        ZFree(const_cast<uint8_t*>(before.mValues));
        before.mValues = nullptr;
        // Bytes read again are checked again.
        before.mFlags &= uint8_t(~(kOwnsValues | kChecked));
        mLoaded = -1;
    }
}

bool ZVyxFieldParser::OpenStreamed(uint32_t occurrence)
{
    ReleaseLoaded();
    const Occurrence& o = mOccurrences[occurrence];
    if (!mWindow) mWindow = static_cast<uint8_t*>(ZMalloc(kStreamWindow));
    // The first block is checked as a loaded list's is (the check reads no further than a few
    // bytes past it).
    const uint32_t first = kCheckAhead + 16;
    if (!mWindow || !mStream->ReadAt(o.mValueOffset, mWindow, first))
    {
        if (mErrors->GetErrorCode() < 0) mErrors->SetError(ZVyxErrorCodes::eReadError, nullptr);
        return false;
    }
    mOpenValues = mWindow;
    mOpenLength = o.mLength;
    mOpenCount = o.mCount;
    mCheckedCount = 0;
    if (!CheckAhead(true)) return false;
    mStreamed = true;
    mStreamLength = mOpenLength;
    mStreamChecked = mChecked;
    mStreamCheckedCount = mCheckedCount;
    mOpenValues = nullptr;
    mOpenLength = 0;
    mChecked = 0;
    return true;
}

// Loads a streamed list where its cursor stands: from then on it is read as a loaded one.
bool ZVyxFieldParser::LoadStreamed()
{
    // The window goes first, so the peak is the list's bytes as when it was loaded on opening.
    ZFree(mWindow);
    mWindow = nullptr;
    mStreamed = false;
    if (!LoadDeferred(uint32_t(mOpen)))
    {
        // Unreadable now: the list ends here.
        mOpenCount = mCursor;
        mOpenLength = mCursorByte;
        return false;
    }
    mOpenValues = mOccurrences[uint32_t(mOpen)].mValues;
    mOpenLength = mStreamLength;
    mChecked = mStreamChecked;
    mCheckedCount = mStreamCheckedCount;
    return true;
}

bool ZVyxFieldParser::LoadDeferred(uint32_t occurrence)
{
    ReleaseLoaded();
    Occurrence& o = mOccurrences[occurrence];
    uint8_t* values = static_cast<uint8_t*>(ZMalloc(o.mLength));
    if (!values || !mStream->ReadAt(o.mValueOffset, values, o.mLength))
    {
        ZFree(values);
        if (mErrors->GetErrorCode() < 0) mErrors->SetError(ZVyxErrorCodes::eReadError, nullptr);
        return false;
    }
    o.mValues = values;
    o.mFlags |= kOwnsValues;
    mLoaded = int(occurrence);
    return true;
}

bool ZVyxFieldParser::Damaged()
{
    if (mOpen >= 0) mOccurrences[mOpen].mFlags |= kDamaged;
    if (mErrors->GetErrorCode() < 0)
    {
        if (mOpen >= 0 && mBinary)
        {
            uint32_t length = 0;
            const char* name = OccurrenceName(uint32_t(mOpen), &length);
            char reason[128];
            std::snprintf(reason, sizeof reason, "the values of field \"%.*s\" are damaged",
                          int(length < 64 ? length : 64), name);
            Refuse(reason, mOccurrences[mOpen].mValueOffset + mCursorByte);
        }
        else
            mErrors->SetError(ZVyxErrorCodes::eCorrupted, nullptr);
    }
    // Nothing past the damage is read.
    mOpenCount = mCursor;
    return false;
}

bool ZVyxFieldParser::FindBlock(const char* name, uint64_t* after)
{
    if (mBinary)
    {
        uint8_t head[13];
        if (mStart + 13 > mLimit || !mStream->ReadAt(mStart, head, 13)) return false;
        uint32_t end = Load32(head, mSwap);
        uint32_t length = Load32(head + 8, mSwap);
        uint32_t n = head[12];
        if (end == 0 || end > mLimit || end < mStart + 13 || n != std::strlen(name)) return false;
        char stored[256];
        if (!mStream->ReadAt(mStart + 13, stored, n) || std::memcmp(stored, name, n) != 0) return false;
        uint64_t m = mStart + 13 + n;
        if (m + length >= end) return false;
        mStart = m + length;
        mLimit = end;
        uint64_t position = end;
        uint8_t word[4];
        if (end + 13 <= mStream->GetSize() && mStream->ReadAt(end, word, 4) && Load32(word, mSwap) == 0)
            position = end + 13;
        if (after) *after = position;
        return true;
    }
    if (!LoadText() || !ScanAscii(true) || !Tokenise() || CountOf(mAsciiOccurrences) == 0)
    {
        ResetLists();
        return false;
    }
    // Values before any name file under the empty name: the first name is what counts.
    uint64_t start = 0;
    for (uint32_t i = 0; i < CountOf(mAsciiOccurrences); ++i)
    {
        uint32_t length;
        const char* stored = OccurrenceName(i, &length);
        if (length == 0 && i + 1 < CountOf(mAsciiOccurrences)) continue;
        if (length == std::strlen(name) && std::memcmp(stored, name, length) == 0) start = AsciiBlockOffset(i);
        break;
    }
    // Back to an unparsed state.
    ResetLists();
    if (start == 0) return false;
    mStart = start;
    return true;
}

uint64_t ZVyxFieldParser::FindClose(uint64_t open) const
{
    const ZVyxFieldParser* top = this;
    while (top->mParent)
        top = top->mParent;
    const uint32_t at = LowerBound(top->mSpans, &Span::mOpen, open);
    return at < CountOf(top->mSpans) && top->mSpans[at].mOpen == open ? top->mSpans[at].mClose : 0;
}

bool ZVyxFieldParser::LoadText()
{
    if (mText) return true;
    if (mParent)
    {
        // A block's list reads the text its parent read.
        mText = mParent->mText;
        mTextStart = mParent->mTextStart;
        mTextEnd = mParent->mTextEnd;
        return mText && mStart >= mTextStart && mStart <= mTextEnd;
    }
    const uint64_t size = mStream->GetSize();
    if (mStart > size) return false;
    if (const uint8_t* view = mStream->View(mStart, size - mStart))
        mText = reinterpret_cast<const char*>(view); // the memory file itself: no copy
    else
    {
        if (size - mStart > SIZE_MAX - 1) return false;
        mOwnedText = static_cast<char*>(ZMalloc(size_t(size - mStart) + 1));
        if (!mOwnedText || !mStream->ReadAt(mStart, mOwnedText, size_t(size - mStart))) return false;
        mText = mOwnedText;
    }
    mTextStart = mStart;
    mTextEnd = size;
    return true;
}

// Finds this list's end (a closing brace at its level, or the end of the text) and what its
// tokens skip: the blocks inside it and its comment lines. A line whose first non-blank is ';'
// is a comment, quotes open and close within a line, and braces inside quotes do not count.
bool ZVyxFieldParser::ScanAscii(bool stopAtFirstBlock)
{
    const char* text = mText + (mStart - mTextStart);
    const uint64_t size = mTextEnd - mStart;
    // Positions are 32-bit from the list's start.
    const uint64_t n = size < uint64_t(UINT32_MAX) ? size : uint64_t(UINT32_MAX);
    int64_t depth = 0;
    // The top list sees every brace once and notes where each block closes; a block's list
    // then jumps over the blocks inside it, so deep nesting is scanned once, not once a level.
    const bool noteSpans = !mParent && !stopAtFirstBlock;
    if (noteSpans) mUnclosedAt = 0;
    uint32_t names = 0;
    uint64_t p = 0;
    bool resume = false;
    auto finish = [&](uint64_t end) -> bool
    {
        mListEnd = mStart + end;
        mColons = names;
        return true;
    };
    while (p < n)
    {
        const char* nl = static_cast<const char*>(std::memchr(text + p, '\n', size_t(n - p)));
        const uint64_t lineEnd = nl ? uint64_t(nl - text) + 1 : n;
        const uint64_t i = SkipBlanks(text, p, lineEnd, size);
        // After a skipped block the line goes on: it is not a new line that could be a comment.
        const bool resumed = resume;
        resume = false;
        if (i == lineEnd || (text[i] == ';' && !resumed))
        {
            if (i < lineEnd && depth == 0 &&
                AddGrowing(mHoles, Hole{uint32_t(i), uint32_t(lineEnd), 0}) < 0)
                return false;
            p = lineEnd;
            continue;
        }
        bool quoted = false;
        uint64_t next = lineEnd;
        for (uint64_t j = i; j < lineEnd; ++j)
        {
            if (quoted)
            {
                // Inside quotes only the closing quote counts.
                const void* q = std::memchr(text + j, '"', size_t(lineEnd - j));
                if (!q) break;
                j = uint64_t(static_cast<const char*>(q) - text);
                quoted = false;
                continue;
            }
            j = FindScanStop(text, j, lineEnd, size);
            if (j == lineEnd) break;
            const char c = text[j];
            if (c == '"')
            {
                quoted = true;
                continue;
            }
            // Looking for a first block: a second name ends the first field, and with it the
            // search, so that a file without one is not read to its end twice.
            if (c == ':')
            {
                if (depth == 0 && ++names == 2 && stopAtFirstBlock) return finish(j);
                continue;
            }
            const uint64_t at = mStart + j;
            if (c == '{')
            {
                if (depth == 0)
                {
                    // The offset is kept beside the text, never in it, so no text can forge it.
                    if (AddGrowing(mHoles, Hole{uint32_t(j), uint32_t(n), at + 1}) < 0) return false;
                    if (stopAtFirstBlock)
                    {
                        mHoles[CountOf(mHoles) - 1].mEnd = uint32_t(j + 1);
                        return finish(j + 1);
                    }
                    const uint64_t close = mParent ? FindClose(at) : 0;
                    // A block never closed holds the rest of the text: nothing after it is
                    // this list's, and its blocks would otherwise be scanned again a level.
                    if (close == kRunsToEnd)
                    {
                        if (size > n) return false;
                        return finish(n);
                    }
                    if (close > at && close - mStart < n)
                    {
                        // Continue after the closing brace, as if everything up to it was read.
                        mHoles[CountOf(mHoles) - 1].mEnd = uint32_t(close - mStart + 1);
                        next = close - mStart + 1;
                        resume = true;
                        break;
                    }
                }
                if (noteSpans &&
                    (AddGrowing(mOpenSpans, CountOf(mSpans)) < 0 || AddGrowing(mSpans, Span{at, 0}) < 0))
                    return false;
                ++depth;
            }
            else
            {
                // This block's closing brace.
                if (depth == 0) return finish(j);
                if (noteSpans && CountOf(mOpenSpans))
                {
                    mSpans[mOpenSpans[CountOf(mOpenSpans) - 1]].mClose = at;
                    mOpenSpans.SetCount(CountOf(mOpenSpans) - 1);
                }
                if (--depth == 0) mHoles[CountOf(mHoles) - 1].mEnd = uint32_t(j + 1);
            }
        }
        p = next;
    }
    if (size > n) return false; // a list longer than 32-bit positions reach
    if (noteSpans)
    {
        // The text ends inside a block: the list takes the rest of the text as the block's,
        // and the file that holds it knows it was cut short.
        if (CountOf(mOpenSpans)) mUnclosedAt = mSpans[mOpenSpans[0]].mOpen + 1;
        for (uint32_t i = 0; i < CountOf(mOpenSpans); ++i)
            mSpans[mOpenSpans[i]].mClose = kRunsToEnd;
        mOpenSpans.SetCount(0);
    }
    return finish(n);
}

bool ZVyxFieldParser::AddName(const Scan& after, uint32_t offset, uint32_t length)
{
    // The mark of a line found to hold no colon is not kept: after a name it lies behind the
    // scan (the name's colon ends any such line), before the list's first token it is zero, so
    // a read that starts it over from zero finds the same tokens.
    return AddGrowing(mAsciiOccurrences, AsciiOccurrence{offset, length, 0, after.mAt, after.mHole}) >= 0;
}

// The last occurrence is done with (a name follows it, or the list ends): with no value, it
// stands for one field; with no block either, like the record before it and of the same name,
// it joins that record's run.
void ZVyxFieldParser::FoldEmptyField()
{
    const uint32_t n = CountOf(mAsciiOccurrences);
    if (n == 0 || mAsciiOccurrences[n - 1].mCount != 0) return;
    AsciiOccurrence& last = mAsciiOccurrences[n - 1];
    last.mValuesHole = 1;
    if (n < 2) return;
    AsciiOccurrence& run = mAsciiOccurrences[n - 2];
    if (run.mCount != 0 || last.mNameLength != run.mNameLength || run.mValuesHole == UINT32_MAX) return;
    // Blocks are filed in occurrence order: the last one filed tells whether either holds one.
    if (CountOf(mBlocks) && mBlocks[CountOf(mBlocks) - 1].mOccurrence >= n - 2) return;
    const char* text = mText + (mStart - mTextStart);
    if (!SameBytes(text + last.mNameOffset, text + run.mNameOffset, last.mNameLength)) return;
    ++run.mValuesHole;
    mAsciiOccurrences.SetCount(int(n - 1));
}

// The text at the scan repeats the name of the last field, which with the field before it is
// one of a run (no value, no block, one name) and is followed by its colon: the last field
// joins the run and the new one takes its record, as FoldEmptyField and AddName would after
// NextToken, which finds the same name here (no hole, blank, quote or terminator on the way).
bool ZVyxFieldParser::RepeatEmptyField(Scan& s)
{
    const uint32_t count = CountOf(mAsciiOccurrences);
    if (count < 2) return false;
    AsciiOccurrence& last = mAsciiOccurrences[count - 1];
    AsciiOccurrence& run = mAsciiOccurrences[count - 2];
    const uint32_t length = last.mNameLength;
    const uint64_t colon = uint64_t(s.mAt) + length;
    if (last.mCount != 0 || run.mCount != 0 || length == 0 || length != run.mNameLength ||
        run.mValuesHole == UINT32_MAX || colon >= mListEnd - mStart)
        return false;
    const uint32_t nextHole = s.mHole < CountOf(mHoles) ? mHoles[s.mHole].mStart : UINT32_MAX;
    if (nextHole <= colon) return false;
    if (CountOf(mBlocks) && mBlocks[CountOf(mBlocks) - 1].mOccurrence >= count - 2) return false;
    const char* text = mText + (mStart - mTextStart);
    const char* name = text + s.mAt;
    if (text[colon] != ':' || name[0] == '"' || !SameBytes(name, text + last.mNameOffset, length) ||
        !SameBytes(name, text + run.mNameOffset, length))
        return false;
    for (uint32_t k = 0; k < length; ++k)
        if (kTerminator(name[k])) return false;
    ++run.mValuesHole;
    last = AsciiOccurrence{s.mAt, length, 0, uint32_t(colon + 1), s.mHole};
    s.mAt = uint32_t(colon + 1);
    return true;
}

uint64_t ZVyxFieldParser::AsciiBlockOffset(uint32_t occurrence) const
{
    const uint32_t at = LowerBound(mBlocks, &BlockRef::mOccurrence, occurrence);
    return at < CountOf(mBlocks) && mBlocks[at].mOccurrence == occurrence ? mBlocks[at].mOffset : 0;
}

// The next token from a scan position: kName or kValue with the token, kEnd at the list's end,
// kFailed when noting a block failed. Holes are stepped over; when noting, a hole's block is
// filed under the current occurrence. The scan is the same whether it notes or not, so that an
// occurrence's values are found again from its saved position.
int ZVyxFieldParser::NextToken(Scan& s, Token* token, bool note)
{
    const char* text = mText + (mStart - mTextStart);
    const uint32_t n = static_cast<uint32_t>(mListEnd - mStart);
    const uint64_t readable = mTextEnd - mStart;
    uint32_t nextHole = s.mHole < CountOf(mHoles) ? mHoles[s.mHole].mStart : UINT32_MAX;
    auto isTerminator = [](char c) { return kTerminator(c); };
    for (;;)
    {
        while (s.mAt < n)
        {
            if (s.mAt == nextHole)
            {
                const Hole& h = mHoles[s.mHole];
                if (note && h.mBlockOffset && !NoteBlock(s, h.mBlockOffset)) return kFailed;
                s.mAt = h.mEnd > s.mAt ? h.mEnd : s.mAt + 1;
                ++s.mHole;
                nextHole = s.mHole < CountOf(mHoles) ? mHoles[s.mHole].mStart : UINT32_MAX;
                continue;
            }
            const uint32_t stop = StopBefore(nextHole, s.mAt, n);
            s.mAt = uint32_t(SkipBlanks(text, s.mAt, stop, readable));
            if (s.mAt < stop) break;
        }
        const uint32_t i = s.mAt;
        if (i >= n) return kEnd;
        uint32_t start, length, j;
        if (text[i] == '"')
        {
            start = i + 1;
            // A quote left open ends with its line: strings hold no line ends, and the next
            // line's name and block stay its own.
            const uint32_t quoteStop = StopBefore(nextHole, start, n);
            j = uint32_t(FindAny<'"', '\n', '\r'>(text, start, quoteStop, readable));
            length = j - start;
            if (j < n && text[j] == '"' && j != nextHole) ++j;
            while (j < n && !isTerminator(text[j]) && j != nextHole)
                ++j;
            const bool name = j < n && text[j] == ':' && j != nextHole;
            s.mAt = (j < n && j != nextHole && (text[j] == ':' || text[j] == ',')) ? j + 1 : j;
            *token = Token{start, length};
            return name ? kName : kValue;
        }
        // The token runs to a terminator, the list's end or the next hole.
        const uint32_t stop = StopBefore(nextHole, i, n);
        j = uint32_t(FindTerminator(text, i, stop, readable));
        start = i;
        length = j - i;
        if (length == 0)
        {
            // An empty token: a terminator right away.
            s.mAt = j + 1;
            continue;
        }
        bool name = j < n && text[j] == ':' && j != nextHole;
        if (!name && j < n && (text[j] == ' ' || text[j] == '\t') && j != nextHole && j >= s.mNoColonBefore)
        {
            // "Lcl Translation: ..." - a name with blanks runs up to its colon.
            const uint32_t k = uint32_t(FindAny<':', '\n', '\r', '"', ','>(text, j, stop, readable));
            if (k < n && k != nextHole && text[k] == ':')
            {
                name = true;
                length = k - i;
                j = k;
            }
            else
                s.mNoColonBefore = k; // the tokens up to k find the same, so a long line is scanned once
        }
        *token = Token{start, length};
        if (name)
        {
            s.mAt = j + 1;
            return kName;
        }
        // A comma is consumed; a blank or a block is left to the skip above.
        s.mAt = (j < n && j != nextHole && text[j] == ',') ? j + 1 : j;
        return kValue;
    }
}

bool ZVyxFieldParser::NoteBlock(const Scan& at, uint64_t offset)
{
    // Values or a block before any name file under the empty name.
    if (CountOf(mAsciiOccurrences) == 0 && !AddName(at, 0, 0)) return false;
    const uint32_t current = CountOf(mAsciiOccurrences) - 1;
    // A second block of one field: the last one counts, as before.
    if (CountOf(mBlocks) && mBlocks[CountOf(mBlocks) - 1].mOccurrence == current)
        mBlocks[CountOf(mBlocks) - 1].mOffset = offset;
    else if (AddGrowing(mBlocks, BlockRef{current, offset}) < 0)
        return false;
    return true;
}

// Files the list's occurrences: each name with where its values start and how many there are.
// The values themselves are not stored: a read finds them again from that position.
bool ZVyxFieldParser::Tokenise()
{
    // A name ends at a colon the scan counted (one more files values before any name): one
    // allocation instead of a copy per quarter grown. A colon inside a name's quotes or a
    // run of bare colons counts without filing anything, so the room may go partly unused.
    // A list with more colons than its bytes hold records (runs of empty fields, one record
    // each) grows as it files instead, so the room never passes the list's bytes.
    if (mColons < UINT32_MAX && (uint64_t(mColons) + 1) * sizeof(AsciiOccurrence) <= mListEnd - mStart)
        mAsciiOccurrences.Reserve(mColons + 1);
    // Each block is a hole the scan noted; the rest of the holes are comment lines.
    mBlocks.Reserve(CountOf(mHoles));
    Scan s{0, 0, 0};
    for (;;)
    {
        if (RepeatEmptyField(s)) continue;
        const Scan before = s;
        Token t;
        const int kind = NextToken(s, &t, true);
        if (kind == kEnd)
        {
            FoldEmptyField();
            return true;
        }
        if (kind == kFailed) return false;
        if (kind == kName)
        {
            FoldEmptyField();
            if (!AddName(s, t.mOffset, t.mLength)) return false;
            continue;
        }
        if (CountOf(mAsciiOccurrences) == 0 && !AddName(before, 0, 0)) return false;
        AsciiOccurrence& o = mAsciiOccurrences[CountOf(mAsciiOccurrences) - 1];
        if (o.mCount == UINT32_MAX) return false;
        ++o.mCount;
    }
}

bool ZVyxFieldParser::ParseAscii()
{
    if (!LoadText() || !ScanAscii(false) || !Tokenise()) return false;
    return Group();
}

int ZVyxFieldParser::FindEntry(const char* name) const
{
    if (!name) return -1;
    size_t length = std::strlen(name);
    if (CountOf(mEntries) <= 8)
    {
        // A short list (most blocks): names of another length are passed over unread.
        for (uint32_t i = 0; i < CountOf(mEntries); ++i)
            if (SameNoCase(name, length, mNames.mData + mEntries[i].mNameOffset, mEntries[i].mNameLength))
                return int(i);
        return -1;
    }
    int lo = 0, hi = int(CountOf(mEntries)) - 1;
    while (lo <= hi)
    {
        int mid = (lo + hi) / 2;
        const Entry& e = mEntries[mid];
        int c = CompareNoCase(name, length, mNames.mData + e.mNameOffset, e.mNameLength);
        if (c == 0) return mid;
        if (c < 0)
            hi = mid - 1;
        else
            lo = mid + 1;
    }
    return -1;
}

const char* ZVyxFieldParser::GetEntryName(int entry) const
{
    if (entry < 0 || uint32_t(entry) >= CountOf(mEntries)) return "";
    return mNames.mData + mEntries[entry].mNameOffset;
}

int ZVyxFieldParser::GetInstanceCount(int entry) const
{
    if (entry < 0 || uint32_t(entry) >= CountOf(mEntries)) return 0;
    return int(mEntries[entry].mCount);
}

bool ZVyxFieldParser::Begin(int entry, int instance)
{
    CloseCursor();
    if (entry < 0 || uint32_t(entry) >= CountOf(mEntries)) return false;
    Entry& e = mEntries[entry];
    mCurrentEntry = entry;
    if (instance < 0 || uint32_t(instance) >= e.mCount) return false;
    e.mReadIndex = uint32_t(instance);
    const uint32_t open = mOrder[e.mFirst + RecordOf(e, e.mReadIndex)];
    mOpen = int(open);
    if (!mBinary)
    {
        const AsciiOccurrence& o = mAsciiOccurrences[open];
        // A record with no value holds no scan (FieldsOf).
        mScan = o.mCount ? Scan{o.mValuesAt, o.mValuesHole, 0} : Scan{};
        mScanned = 0;
        mOpenCount = o.mCount;
        return true;
    }
    if ((mOccurrences[open].mFlags & kDeferred) && !mOccurrences[open].mValues)
    {
        if (OpenStreamed(open)) return true;
        CloseCursor();
        return false;
    }
    const Occurrence& o = mOccurrences[int(open)];
    mOpenValues = o.mValues;
    mOpenLength = o.mLength;
    mOpenCount = o.mCount;
    mCheckedCount = 0;
    if (o.mFlags & kChecked)
    {
        mChecked = o.mLength;
        mCheckedCount = o.mCount;
        return true;
    }
    // The first block of values is checked before the occurrence counts as open.
    if (mOpenCount == 0 || SoundWhole(mOccurrences[open]) || CheckAhead(true)) return true;
    CloseCursor();
    return false;
}

bool ZVyxFieldParser::BeginNext(const char* name)
{
    int entry = FindEntry(name);
    if (entry < 0) return false;
    return Begin(entry, int(mEntries[entry].mReadIndex));
}

void ZVyxFieldParser::End()
{
    if (mCurrentEntry >= 0 && uint32_t(mCurrentEntry) < CountOf(mEntries))
    {
        Entry& e = mEntries[mCurrentEntry];
        if (e.mReadIndex < e.mCount) ++e.mReadIndex;
    }
    CloseCursor();
}

void ZVyxFieldParser::Rewind()
{
    DestroyChild();
    mCurrentEntry = CountOf(mEntries) ? 0 : -1;
    CloseCursor();
    for (uint32_t i = 0; i < CountOf(mEntries); ++i)
        mEntries[i].mReadIndex = 0;
}

bool ZVyxFieldParser::IsBlock() const
{
    if (mOpen < 0) return false;
    return mBinary ? mOccurrences[mOpen].mBlockOffset != 0 : AsciiBlockOffset(uint32_t(mOpen)) != 0;
}

ZVyxFieldParser* ZVyxFieldParser::CreateChild(bool* damaged)
{
    *damaged = false;
    if (mOpen < 0) return nullptr;
    const uint64_t offset = mBinary ? mOccurrences[mOpen].mBlockOffset : AsciiBlockOffset(uint32_t(mOpen));
    if (offset == 0) return nullptr;
    DestroyChild();
    // A binary block ends with its record; an ASCII block with its closing brace.
    uint64_t limit = mBinary ? mOccurrences[mOpen].mEnd : mLimit;
    if (mChild)
    {
        // Let go of when its last block was left.
        mChild->mStart = offset;
        mChild->mLimit = limit;
    }
    else
    {
        mChild = new ZVyxFieldParser(mStream, mErrors, offset, limit, mBinary, mSwap, this, mLevel + 1);
        if (!mChild)
        {
            *damaged = true;
            return nullptr;
        }
    }
    mChildOpen = true;
    if (!mChild->Parse())
    {
        DestroyChild();
        *damaged = true;
        return nullptr;
    }
    return mChild;
}

void ZVyxFieldParser::DestroyChild()
{
    if (!mChildOpen) return;
    mChildOpen = false;
    // Its list goes now; the object and the room its arrays took stay for the next block.
    mChild->LetGo();
}

// Moves past the value at the cursor (which HasValue found).
void ZVyxFieldParser::Advance()
{
    if (mBinary)
    {
        const uint8_t* v = mOpenValues + mCursorByte;
        uint32_t size = uint32_t(ValueHeadSize(static_cast<char>(v[0])));
        if (v[0] == 'S' || v[0] == 'R') size += Load32(v + 1, mSwap);
        mCursorByte += size;
    }
    ++mCursor;
}

// The payload of the next value when its letter is one of the two given; advances in any case
// (a damaged list ends: null with letter 0).
const uint8_t* ZVyxFieldParser::NextBinary(char letter0, char letter1, uint8_t* letter)
{
    if (!HasValue())
    {
        *letter = 0;
        return nullptr;
    }
    const uint8_t* v = mOpenValues + mCursorByte;
    *letter = v[0];
    Advance();
    return (v[0] == uint8_t(letter0) || v[0] == uint8_t(letter1)) ? v + 1 : nullptr;
}

void ZVyxFieldParser::Refuse(const char* reason, uint64_t offset)
{
    if (mErrors->GetErrorCode() == ZVyxErrorCodes::eCorrupted) return;
    char text[256];
    if (mBinary || !mText || offset < mTextStart || offset > mTextEnd)
        std::snprintf(text, sizeof text, "File is corrupted : %s at byte %llu", reason, (unsigned long long)offset);
    else
    {
        // Lines are counted from the text's start, the file's first line for a file's text.
        uint64_t line = 1;
        const char* p = mText;
        const char* end = mText + (offset - mTextStart);
        while ((p = static_cast<const char*>(std::memchr(p, '\n', size_t(end - p)))) != nullptr)
        {
            ++line;
            ++p;
        }
        std::snprintf(text, sizeof text, "File is corrupted : %s at line %llu", reason, (unsigned long long)line);
    }
    mErrors->SetError(ZVyxErrorCodes::eCorrupted, text);
}

bool ZVyxFieldParser::RefuseUnclosedBlock()
{
    if (mBinary || mUnclosedAt == 0 || !mText) return false;
    const uint64_t open = mUnclosedAt - 1;
    const char* all = mText + (mStart - mTextStart);
    const uint64_t brace = open - mStart;
    uint64_t lineStart = brace;
    while (lineStart > 0 && all[lineStart - 1] != '\n') --lineStart;
    while (lineStart < brace && (all[lineStart] == ' ' || all[lineStart] == '\t')) ++lineStart;
    const void* colon = std::memchr(all + lineStart, ':', size_t(brace - lineStart));
    const int nameLength = colon ? int(static_cast<const char*>(colon) - (all + lineStart)) : 0;
    char reason[128];
    std::snprintf(reason, sizeof reason, "the text ends inside the block of \"%.*s\" opened",
                  nameLength < 64 ? nameLength : 64, all + lineStart);
    Refuse(reason, open);
    return true;
}

void ZVyxFieldParser::RefuseNumber(const Token& t)
{
    char reason[160];
    uint32_t length = 0;
    const char* name = mOpen >= 0 ? OccurrenceName(uint32_t(mOpen), &length) : "";
    const int shown = int(t.mLength < 24 ? t.mLength : 24);
    std::snprintf(reason, sizeof reason, "field \"%.*s\" holds \"%.*s\" where a number belongs",
                  int(length < 64 ? length : 64), name, shown, TokenText(t));
    Refuse(reason, mStart + t.mOffset);
}

void ZVyxFieldParser::Mismatch(const char* what, uint8_t letter)
{
    if (letter == 0 || mErrors->GetErrorCode() >= 0) return;
    char text[96];
    std::snprintf(text, sizeof text, "Read field error : %s value expected, '%c' found", what,
                  (letter >= 32 && letter < 127) ? letter : '?');
    mErrors->SetError(ZVyxErrorCodes::eInvalidData, text);
}

// Keeps a copy of the bytes (joined back from the split form when asked) for the open
// occurrence, in place of the one it kept before.
char* ZVyxFieldParser::KeepString(const char* bytes, size_t length, bool join)
{
    if (mOpen < 0 || length > SIZE_MAX - 1) return nullptr;
    if ((mKeptCount + 1) * 2 > mKeptCapacity)
    {
        const uint32_t capacity = mKeptCapacity ? mKeptCapacity * 2 : 16;
        if (capacity < mKeptCapacity) return nullptr;
        Kept* table = static_cast<Kept*>(ZCalloc(capacity, sizeof(Kept)));
        if (!table) return nullptr;
        for (uint32_t i = 0; i < mKeptCapacity; ++i)
            if (mKept[i].mString && mKept[i].mOccurrence != kSpare)
            {
                uint32_t k = (mKept[i].mOccurrence * 2654435761u) & (capacity - 1);
                while (table[k].mString)
                    k = (k + 1) & (capacity - 1);
                table[k] = mKept[i];
            }
            else
                ZFree(mKept[i].mString);
        ZFree(mKept);
        mKept = table;
        mKeptCapacity = capacity;
    }
    const uint32_t occurrence = uint32_t(mOpen);
    // Spares (all made at once when a kept child let go of its list) end a probe as free slots
    // do: every occurrence filed since lies before the first of them on its way.
    uint32_t k = (occurrence * 2654435761u) & (mKeptCapacity - 1);
    while (mKept[k].mString && mKept[k].mOccurrence != occurrence && mKept[k].mOccurrence != kSpare)
        k = (k + 1) & (mKeptCapacity - 1);
    Kept& slot = mKept[k];
    const bool filed = slot.mString && slot.mOccurrence == occurrence;
    char* s = slot.mString;
    if (length + 1 > slot.mCapacity)
    {
        // The old bytes are replaced whole: a fresh buffer, not a copy of them. Exactly sized:
        // every occurrence read keeps its buffer until the list's values go.
        const size_t capacity = length + 1;
        s = static_cast<char*>(ZMalloc(capacity));
        if (!s) return nullptr;
        ZFree(slot.mString);
        slot.mString = s;
        slot.mCapacity = capacity;
    }
    if (!filed)
    {
        slot.mOccurrence = occurrence;
        ++mKeptCount;
    }
    if (join)
        JoinName(reinterpret_cast<const uint8_t*>(bytes), length, s);
    else if (length)
        std::memcpy(s, bytes, length);
    s[length] = 0;
    return s;
}

char ZVyxFieldParser::ReadCSlow()
{
    if (!HasValue()) return 0;
    if (!mBinary)
    {
        const Token& t = CurrentToken();
        ++mCursor;
        return t.mLength ? TokenText(t)[0] : 0;
    }
    uint8_t letter;
    const uint8_t* p = NextBinary('C', 'C', &letter);
    return p ? static_cast<char>(p[0]) : 0;
}

const char* ZVyxFieldParser::PeekStringBytes(size_t* length)
{
    *length = 0;
    if (!HasValue()) return nullptr;
    if (!mBinary)
    {
        const Token& t = CurrentToken();
        *length = t.mLength;
        return KeepString(TokenText(t), t.mLength, false);
    }
    const uint8_t* v = mOpenValues + mCursorByte;
    if (v[0] != 'S' && v[0] != 'R') return nullptr;
    uint32_t count = Load32(v + 1, mSwap);
    char* s = KeepString(reinterpret_cast<const char*>(v + 5), count, v[0] == 'S');
    if (s) *length = count;
    return s;
}

bool ZVyxFieldParser::ReadSInto(char* out, size_t capacity)
{
    if (capacity == 0 || !HasValue()) return false;
    if (!mBinary)
    {
        const Token& t = CurrentToken();
        if (t.mLength >= capacity) return false;
        std::memcpy(out, TokenText(t), t.mLength);
        out[t.mLength] = 0;
        ++mCursor;
        return true;
    }
    // HasValue found the value whole inside the list, its length with it.
    const uint8_t* v = mOpenValues + mCursorByte;
    if (v[0] != 'S') return false;
    const uint32_t count = Load32(v + 1, mSwap);
    if (count >= capacity) return false;
    // Most strings hold no stored separator (a zero byte starts one): copied as they are.
    std::memcpy(out, v + 5, count);
    if (count >= 2 && std::memchr(out, 0, count - 1)) JoinName(v + 5, count, out);
    out[count] = 0;
    mCursorByte += 5 + count;
    ++mCursor;
    return true;
}

const char* ZVyxFieldParser::ReadS()
{
    if (!HasValue()) return "";
    if (mBinary && mOpenValues[mCursorByte] != 'S')
    {
        Advance();
        return "";
    }
    size_t length;
    const char* s = PeekStringBytes(&length);
    Advance();
    return s ? s : "";
}

int32_t ZVyxFieldParser::ReadISlow()
{
    if (!HasValue()) return 0;
    if (!mBinary)
    {
        const Token& t = CurrentToken();
        ++mCursor;
        double d;
        if (!NumberText(TokenText(t), t.mLength, &d))
        {
            RefuseNumber(t);
            return 0;
        }
        return ParseInt(TokenText(t), t.mLength);
    }
    uint8_t letter;
    const uint8_t* p = NextBinary('I', 'I', &letter);
    if (!p)
    {
        Mismatch("'I'", letter);
        return 0;
    }
    return static_cast<int32_t>(Load32(p, mSwap));
}

int64_t ZVyxFieldParser::ReadLSlow()
{
    if (!HasValue()) return 0;
    if (!mBinary)
    {
        const Token& t = CurrentToken();
        ++mCursor;
        double d;
        if (!NumberText(TokenText(t), t.mLength, &d))
        {
            RefuseNumber(t);
            return 0;
        }
        return ParseInt64(TokenText(t), t.mLength);
    }
    uint8_t letter;
    const uint8_t* p = NextBinary('L', 'L', &letter);
    if (!p)
    {
        Mismatch("'L'", letter);
        return 0;
    }
    return static_cast<int64_t>(Load64(p, mSwap));
}

float ZVyxFieldParser::ReadF()
{
    if (!HasValue()) return 0.0f;
    if (!mBinary)
    {
        const Token& t = CurrentToken();
        ++mCursor;
        double d;
        if (!NumberText(TokenText(t), t.mLength, &d))
        {
            RefuseNumber(t);
            return 0.0f;
        }
        return FlushTinyFloat(ParseDouble(TokenText(t), t.mLength));
    }
    uint8_t letter;
    const uint8_t* p = NextBinary('F', 'D', &letter);
    if (!p) return 0.0f;
    if (letter == 'F')
    {
        uint32_t bits = Load32(p, mSwap);
        float f;
        std::memcpy(&f, &bits, 4);
        return f;
    }
    uint64_t bits = Load64(p, mSwap);
    double d;
    std::memcpy(&d, &bits, 8);
    return static_cast<float>(d);
}

double ZVyxFieldParser::ReadDSlow()
{
    if (!HasValue()) return 0.0;
    if (!mBinary)
    {
        const Token& t = CurrentToken();
        ++mCursor;
        double d;
        if (!NumberText(TokenText(t), t.mLength, &d))
        {
            RefuseNumber(t);
            return 0.0;
        }
        return FlushTinyDouble(ParseDouble(TokenText(t), t.mLength));
    }
    const uint8_t* v = mOpenValues + mCursorByte;
    if (v[0] == 'D')
    {
        // A double at the edge of the checked block.
        mCursorByte += 9;
        ++mCursor;
        uint64_t bits = Load64(v + 1, mSwap);
        double d;
        std::memcpy(&d, &bits, 8);
        return d;
    }
    uint8_t letter;
    const uint8_t* p = NextBinary('F', 'F', &letter);
    if (!p) return 0.0;
    uint32_t bits = Load32(p, mSwap);
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

template <class T> uint32_t ZVyxFieldParser::ReadRun(char letter, T* out, uint32_t max)
{
    if (!out) return 0;
    uint32_t done = 0;
    if (!mBinary)
    {
        while (done < max && mCursor < mOpenCount)
        {
            const Token& t = CurrentToken();
            const char* text = TokenText(t);
            double d;
            if (!NumberText(text, t.mLength, &d)) break;
            if constexpr (std::is_same_v<T, double>)
                out[done] = FlushTinyDouble(d);
            else if constexpr (std::is_same_v<T, float>)
                out[done] = FlushTinyFloat(d);
            else if constexpr (std::is_same_v<T, int32_t>)
                out[done] = ParseInt(text, t.mLength);
            else
                out[done] = ParseInt64(text, t.mLength);
            ++mCursor;
            ++done;
        }
        return done;
    }
    // The values that can lie whole inside the list are bounded by arithmetic; within them only
    // the letters are compared. A run ends at another letter, the count or the list's end; the
    // check then tells another type or the list's end from damage (and sets the error).
    const uint32_t stride = 1 + sizeof(T);
    const uint32_t length = mStreamed ? mStreamLength : mOpenLength;
    const uint32_t byCount = mOpenCount - mCursor;
    const uint32_t byBytes = mCursor < mOpenCount ? (length - mCursorByte) / stride : 0;
    const uint32_t n = std::min(max, std::min(byCount, byBytes));
    auto copy = [&](const uint8_t* values, uint32_t count)
    {
        const uint32_t got = mSwap ? CopyRun<T, true>(values, uint8_t(letter), out + done, count)
                                   : CopyRun<T, false>(values, uint8_t(letter), out + done, count);
        mCursorByte += got * stride;
        mCursor += got;
        done += got;
        return got;
    };
    if (!mStreamed)
        copy(mOpenValues + mCursorByte, n);
    else
    {
        // Window by window from the file, whole values each; what ends the run is found as in
        // a loaded list, which the check below then loads.
        const uint64_t at = mOccurrences[uint32_t(mOpen)].mValueOffset;
        while (done < n)
        {
            const uint32_t want = std::min(n - done, kStreamWindow / stride);
            if (!mStream->ReadAt(at + mCursorByte, mWindow, size_t(want) * stride) || copy(mWindow, want) < want)
                break;
        }
        mOpenLength = mCursorByte;
    }
    if (done < max) HasValue();
    return done;
}

template uint32_t ZVyxFieldParser::ReadRun<double>(char, double*, uint32_t);
template uint32_t ZVyxFieldParser::ReadRun<float>(char, float*, uint32_t);
template uint32_t ZVyxFieldParser::ReadRun<int32_t>(char, int32_t*, uint32_t);
template uint32_t ZVyxFieldParser::ReadRun<int64_t>(char, int64_t*, uint32_t);

const void* ZVyxFieldParser::ReadR(uint32_t* count)
{
    *count = 0;
    if (!HasValue()) return nullptr;
    if (!mBinary)
    {
        ++mCursor;
        return nullptr;
    }
    // The bytes handed out stay valid while the list lives.
    if (mOpen == mLoaded)
    {
        mOccurrences[uint32_t(mOpen)].mFlags |= kPinned;
        mLoaded = -1;
    }
    uint8_t letter;
    const uint8_t* p = NextBinary('R', 'S', &letter);
    if (!p) return nullptr;
    uint32_t n = Load32(p, mSwap);
    if (n == 0) return nullptr;
    *count = n;
    return p + 4;
}
} // namespace vyxplugins_200602
