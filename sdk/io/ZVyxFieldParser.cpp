#include "sdk/io/ZVyxFieldParser.h"

#include "sdk/io/ZVyxFormat.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdio>
#include <cstring>
#include <type_traits>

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

int CompareNoCase(const char* a, size_t an, const char* b, size_t bn)
{
    size_t n = an < bn ? an : bn;
    for (size_t i = 0; i < n; ++i)
    {
        unsigned char x = Lower(static_cast<unsigned char>(a[i]));
        unsigned char y = Lower(static_cast<unsigned char>(b[i]));
        if (x != y) return x < y ? -1 : 1;
    }
    return an == bn ? 0 : (an < bn ? -1 : 1);
}

inline bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The value of an ASCII number text as ParseDouble reads it; false when the text is not a
// number as a whole (a letter of a key record, a name), which ends a run of numbers.
bool NumberText(const char* text, size_t length, double* value)
{
    const char* p = text;
    const char* end = text + length;
    if (p < end && *p == '+') ++p;
    if (p == end) return false;
    auto r = std::from_chars(p, end, *value, std::chars_format::general);
    if (r.ptr != end) return false;
    if (r.ec == std::errc::result_out_of_range) *value = ParseDouble(text, length);
    return r.ec == std::errc() || r.ec == std::errc::result_out_of_range;
}

// Appends with the capacity grown by a quarter when it is full: a long list adds millions of
// items, and a block at a time copies the whole array again wherever realloc cannot grow it in
// place; a quarter keeps that linear while the room left over stays small. When the growth is
// refused, Add grows by its block as before.
template <class T> int AddGrowing(ZDynamicArrayTemplate<T>& array, const T& item)
{
    const int count = array.GetCount();
    if (count == array.GetCapacity() && count > 0 && count < INT_MAX / 2)
        array.SetCapacity(count + count / 4);
    return array.Add(item);
}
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
    FreeValues();
}

void ZVyxFieldParser::FreeValues()
{
    for (uint32_t i = 0; i < CountOf(mOccurrences); ++i)
    {
        Occurrence& o = mOccurrences[i];
        if (o.mOwnsValues) ZFree(const_cast<uint8_t*>(o.mValues));
        ZFree(o.mString);
    }
    mOccurrences.Empty();
    if (mOwnsBuffer) ZFree(mBuffer);
    mBuffer = nullptr;
    mOwnsBuffer = false;
}

bool ZVyxFieldParser::Parse()
{
    if (mLevel > kMaxDepth) return false;
    return mBinary ? ParseBinary() : ParseAscii();
}

bool ZVyxFieldParser::AddOccurrence(const char* name, size_t length)
{
    if (length > UINT32_MAX || mNames.mSize > UINT32_MAX - length - 1) return false;
    Occurrence o{};
    o.mNameOffset = static_cast<uint32_t>(mNames.mSize);
    o.mNameLength = static_cast<uint32_t>(length);
    o.mFirstToken = CountOf(mTokens);
    if (!mNames.Append(name, length) || !mNames.Append('\0')) return false;
    return AddGrowing(mOccurrences, o) >= 0;
}

bool ZVyxFieldParser::Group()
{
    uint32_t n = CountOf(mOccurrences);
    if (mOrder.SetCount(int(n)) < 0) return false;
    for (uint32_t i = 0; i < n; ++i)
        mOrder[i] = i;
    const char* names = mNames.mData;
    Occurrence* occ = mOccurrences.Data();
    std::sort(mOrder.Data(), mOrder.Data() + n,
              [names, occ](uint32_t a, uint32_t b)
              {
                  int c = CompareNoCase(names + occ[a].mNameOffset, occ[a].mNameLength,
                                        names + occ[b].mNameOffset, occ[b].mNameLength);
                  return c != 0 ? c < 0 : a < b;
              });
    mEntries.Empty();
    for (uint32_t i = 0; i < n;)
    {
        const Occurrence& first = occ[mOrder[i]];
        uint32_t j = i + 1;
        while (j < n && CompareNoCase(names + first.mNameOffset, first.mNameLength,
                                      names + occ[mOrder[j]].mNameOffset, occ[mOrder[j]].mNameLength) == 0)
            ++j;
        // The entry's name is the first occurrence's in file order.
        Entry e{first.mNameOffset, first.mNameLength, i, j - i, 0};
        if (AddGrowing(mEntries, e) < 0) return false;
        i = j;
    }
    return true;
}

bool ZVyxFieldParser::CheckValues(const uint8_t* values, uint32_t length, uint32_t count) const
{
    uint64_t offset = 0;
    uint32_t seen = 0;
    while (offset < length)
    {
        if (seen == count) return false;
        int head = ValueHeadSize(static_cast<char>(values[offset]));
        if (head == 0) return false;
        uint64_t size = uint64_t(head);
        if (values[offset] == 'S' || values[offset] == 'R')
        {
            if (offset + 5 > length) return false;
            size += Load32(values + offset + 1, mSwap);
        }
        if (offset + size > length) return false;
        offset += size;
        ++seen;
    }
    return seen == count && offset == length;
}

bool ZVyxFieldParser::ParseBinary()
{
    // Extent: the chain of end offsets up to the closing null record. Each must move forward
    // and stay inside the limit, so the walk ends and everything lies in the file.
    uint64_t pos = mStart;
    for (;;)
    {
        if (pos + kNullRecordSize > mLimit) return false;
        uint8_t word[4];
        if (!mStream->ReadAt(pos, word, 4)) return false;
        uint32_t end = Load32(word, mSwap);
        if (end == 0) break;
        if (end < pos + kNullRecordSize || end > mLimit) return false;
        pos = end;
    }
    uint64_t nullRecord = pos;
    uint64_t extent = nullRecord - mStart + 1;

    if (mStream->View(mStart, extent))
        ; // read in place: no buffer
    else if (mParent && mParent->mBuffer)
    {
        mBuffer = mParent->mBuffer + mParent->mFill;
        mCapacity = mParent->mCapacity - mParent->mFill;
    }
    else if (extent > kLargeListSize)
        mLarge = true;
    else
    {
        mBuffer = static_cast<uint8_t*>(ZMalloc(size_t(extent)));
        mCapacity = extent;
        mOwnsBuffer = mBuffer != nullptr;
        mLarge = mBuffer == nullptr;
    }
    mFill = 0;

    pos = mStart;
    char name[256];
    for (;;)
    {
        uint8_t head[13];
        if (!mStream->ReadAt(pos, head, 13)) return false;
        uint32_t end = Load32(head, mSwap);
        if (end == 0) break;
        uint32_t count = Load32(head + 4, mSwap);
        uint32_t length = Load32(head + 8, mSwap);
        uint32_t n = head[12];
        uint64_t m = pos + 13 + n;
        if (m > end || m + length > end || count > length / 2 || (count == 0 && length != 0)) return false;
        if (n && !mStream->ReadAt(pos + 13, name, n)) return false;
        if (!AddOccurrence(name, n)) return false;
        Occurrence& o = mOccurrences[CountOf(mOccurrences) - 1];
        o.mCount = count;
        o.mLength = length;
        if (count)
        {
            uint8_t* values;
            if (const uint8_t* inPlace = mStream->View(m, length))
            {
                // A memory file is read where it lies.
                o.mValues = inPlace;
                if (!CheckValues(inPlace, length, count)) return false;
                o.mEnd = end;
                if (m + length < end) o.mBlockOffset = m + length;
                pos = end;
                continue;
            }
            if (mLarge)
            {
                values = static_cast<uint8_t*>(ZMalloc(length));
                if (!values) return false;
                o.mOwnsValues = true;
            }
            else
            {
                if (mFill + length > mCapacity) return false;
                values = mBuffer + mFill;
                mFill += length;
            }
            o.mValues = values;
            if (!mStream->ReadAt(m, values, length) || !CheckValues(values, length, count)) return false;
        }
        o.mEnd = end;
        if (m + length < end) o.mBlockOffset = m + length;
        pos = end;
    }
    mEndPosition = nullRecord + kNullRecordSize;
    return Group();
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
    if (!ScanAscii(true) || !Tokenise() || CountOf(mOccurrences) == 0) return false;
    // Values before any name file under the empty name: the first name is what counts.
    for (uint32_t i = 0; i < CountOf(mOccurrences); ++i)
    {
        const Occurrence& o = mOccurrences[i];
        if (o.mNameLength == 0 && i + 1 < CountOf(mOccurrences)) continue;
        bool found = o.mNameLength == std::strlen(name) &&
                     std::memcmp(mNames.mData + o.mNameOffset, name, o.mNameLength) == 0 &&
                     o.mBlockOffset != 0;
        if (found) mStart = o.mBlockOffset;
        break;
    }
    bool found = mStart != 0 && CountOf(mOccurrences) > 0;
    uint64_t start = mStart;
    // Back to an unparsed state.
    FreeValues();
    mText.Clear();
    mMarkers.Empty();
    mTokens.Empty();
    mNames.Clear();
    mEntries.Empty();
    mOrder.Empty();
    if (!found) return false;
    mStart = start;
    return true;
}

uint64_t ZVyxFieldParser::FindClose(uint64_t open) const
{
    const ZVyxFieldParser* top = this;
    while (top->mParent)
        top = top->mParent;
    uint32_t low = 0, high = CountOf(top->mSpans);
    while (low < high)
    {
        uint32_t middle = low + (high - low) / 2;
        if (top->mSpans[middle].mOpen < open)
            low = middle + 1;
        else
            high = middle;
    }
    return low < CountOf(top->mSpans) && top->mSpans[low].mOpen == open ? top->mSpans[low].mClose : 0;
}

bool ZVyxFieldParser::ScanAscii(bool stopAtFirstBlock)
{
    mStream->Seek(mStart);
    ZVyxBytes line;
    uint64_t lineStart = mStart;
    int64_t depth = 0;
    // The top list sees every brace once and notes where each block closes; a block's list
    // then jumps over the blocks inside it, so deep nesting is scanned once, not once a level.
    const bool noteSpans = !mParent && !stopAtFirstBlock;
    int names = 0;
    if (mLevel == 1 && !stopAtFirstBlock && mLimit > mStart && mLimit - mStart < SIZE_MAX / 2)
        mText.Reserve(size_t(mLimit - mStart) + 1);
    for (;;)
    {
        const char* t;
        size_t n;
        if (!mStream->NextLine(&t, &n, line)) break;
        uint64_t thisLine = lineStart;
        lineStart += n;
        size_t i = 0;
        while (i < n && IsBlank(t[i]))
            ++i;
        if (i == n || t[i] == ';') continue;
        size_t segment = i;
        if (depth == 0 && !mText.Append(' ')) return false;
        bool quoted = false, skipped = false;
        for (size_t j = i; j < n; ++j)
        {
            char c = t[j];
            if (c == '"')
            {
                quoted = !quoted;
                continue;
            }
            if (quoted) continue;
            // Looking for a first block: a second name ends the first field, and with it the
            // search, so that a file without one is not read to its end twice.
            if (c == ':' && depth == 0 && stopAtFirstBlock && ++names == 2)
                return mText.Append(t + segment, j - segment);
            if (c == '{')
            {
                if (depth == 0)
                {
                    // The offset is kept beside the text, never in it, so no text can forge it.
                    if (!mText.Append(t + segment, j - segment) ||
                        AddGrowing(mMarkers, Marker{static_cast<uint32_t>(mText.mSize), thisLine + j + 1}) < 0 ||
                        !mText.Append(' '))
                        return false;
                    if (mText.mSize > UINT32_MAX) return false;
                    if (stopAtFirstBlock) return true;
                    const uint64_t close = mParent ? FindClose(thisLine + j) : 0;
                    if (close > thisLine + j)
                    {
                        // Continue at the closing brace, as if everything up to it was read.
                        depth = 1;
                        lineStart = close;
                        mStream->Seek(close);
                        skipped = true;
                        break;
                    }
                }
                if (noteSpans &&
                    (AddGrowing(mOpenSpans, CountOf(mSpans)) < 0 || AddGrowing(mSpans, Span{thisLine + j, 0}) < 0))
                    return false;
                ++depth;
            }
            else if (c == '}')
            {
                if (depth == 0)
                {
                    // This block's closing brace.
                    return mText.Append(t + segment, j - segment);
                }
                if (noteSpans && CountOf(mOpenSpans))
                {
                    mSpans[mOpenSpans[CountOf(mOpenSpans) - 1]].mClose = thisLine + j;
                    mOpenSpans.SetCount(CountOf(mOpenSpans) - 1);
                }
                if (--depth == 0) segment = j + 1;
            }
        }
        if (skipped) continue;
        if (depth == 0 && !mText.Append(t + segment, n - segment)) return false;
        if (mText.mSize > UINT32_MAX) return false;
    }
    return true;
}

bool ZVyxFieldParser::Tokenise()
{
    const char* text = mText.mData;
    uint32_t n = static_cast<uint32_t>(mText.mSize);
    uint32_t marker = 0;
    uint32_t nextMarker = CountOf(mMarkers) ? mMarkers[0].mTextIndex : UINT32_MAX;
    int current = -1;
    auto ensureCurrent = [&]() -> bool
    {
        if (current >= 0) return true;
        if (!AddOccurrence("", 0)) return false;
        current = int(CountOf(mOccurrences) - 1);
        return true;
    };
    auto addValue = [&](uint32_t offset, uint32_t length) -> bool
    {
        if (!ensureCurrent() || AddGrowing(mTokens, Token{offset, length}) < 0) return false;
        ++mOccurrences[uint32_t(current)].mCount;
        return true;
    };
    auto isTerminator = [](char c) { return c == ':' || c == ',' || IsBlank(c); };
    uint32_t i = 0;
    uint32_t noColonBefore = 0;
    for (;;)
    {
        while (i < n && IsBlank(text[i]))
        {
            if (i == nextMarker)
            {
                if (!ensureCurrent()) return false;
                mOccurrences[uint32_t(current)].mBlockOffset = mMarkers[marker].mOffset;
                ++marker;
                nextMarker = marker < CountOf(mMarkers) ? mMarkers[marker].mTextIndex : UINT32_MAX;
            }
            ++i;
        }
        if (i >= n) break;
        uint32_t start, length, j;
        if (text[i] == '"')
        {
            start = i + 1;
            j = start;
            // A quote left open ends with its line: strings hold no line ends, and the next
            // line's name and block stay its own.
            while (j < n && text[j] != '"' && text[j] != '\n' && text[j] != '\r' && j != nextMarker)
                ++j;
            length = j - start;
            if (j < n && text[j] == '"') ++j;
            while (j < n && !isTerminator(text[j]) && j != nextMarker)
                ++j;
            bool name = j < n && text[j] == ':' && j != nextMarker;
            if (name)
            {
                if (!AddOccurrence(text + start, length)) return false;
                current = int(CountOf(mOccurrences) - 1);
            }
            else if (!addValue(start, length))
                return false;
            i = (j < n && (text[j] == ':' || text[j] == ',')) ? j + 1 : j;
            continue;
        }
        j = i;
        while (j < n && !isTerminator(text[j]) && j != nextMarker)
            ++j;
        start = i;
        length = j - i;
        if (length == 0)
        {
            // An empty token: a terminator right away.
            i = j + 1;
            continue;
        }
        bool name = j < n && text[j] == ':';
        if (!name && j < n && (text[j] == ' ' || text[j] == '\t') && j != nextMarker && j >= noColonBefore)
        {
            // "Lcl Translation: ..." - a name with blanks runs up to its colon.
            uint32_t k = j;
            while (k < n && k != nextMarker && text[k] != ':' && text[k] != '\n' && text[k] != '\r' &&
                   text[k] != '"' && text[k] != ',')
                ++k;
            if (k < n && k != nextMarker && text[k] == ':')
            {
                name = true;
                length = k - i;
                j = k;
            }
            else
                noColonBefore = k; // the tokens up to k find the same, so a long line is scanned once
        }
        if (name)
        {
            if (!AddOccurrence(text + start, length)) return false;
            current = int(CountOf(mOccurrences) - 1);
            i = j + 1;
            continue;
        }
        if (!addValue(start, length)) return false;
        // A comma is consumed; a blank or a block marker is left to the skip above.
        i = (j < n && text[j] == ',') ? j + 1 : j;
    }
    return true;
}

bool ZVyxFieldParser::ParseAscii()
{
    if (!ScanAscii(false) || !Tokenise()) return false;
    return Group();
}

int ZVyxFieldParser::FindEntry(const char* name) const
{
    if (!name) return -1;
    size_t length = std::strlen(name);
    int lo = 0, hi = int(CountOf(mEntries)) - 1;
    while (lo <= hi)
    {
        int mid = (lo + hi) / 2;
        const Entry& e = mEntries[uint32_t(mid)];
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
    return mNames.mData + mEntries[uint32_t(entry)].mNameOffset;
}

int ZVyxFieldParser::GetInstanceCount(int entry) const
{
    if (entry < 0 || uint32_t(entry) >= CountOf(mEntries)) return 0;
    return int(mEntries[uint32_t(entry)].mCount);
}

bool ZVyxFieldParser::Begin(int entry, int instance)
{
    if (entry < 0 || uint32_t(entry) >= CountOf(mEntries)) return false;
    Entry& e = mEntries[uint32_t(entry)];
    mCurrentEntry = entry;
    if (instance < 0 || uint32_t(instance) >= e.mCount)
    {
        mOpen = -1;
        return false;
    }
    e.mReadIndex = uint32_t(instance);
    mOpen = int(mOrder[e.mFirst + e.mReadIndex]);
    Occurrence& o = mOccurrences[uint32_t(mOpen)];
    o.mCursor = 0;
    o.mCursorByte = 0;
    return true;
}

bool ZVyxFieldParser::BeginNext(const char* name)
{
    int entry = FindEntry(name);
    if (entry < 0) return false;
    return Begin(entry, int(mEntries[uint32_t(entry)].mReadIndex));
}

void ZVyxFieldParser::End()
{
    if (mCurrentEntry >= 0 && uint32_t(mCurrentEntry) < CountOf(mEntries))
    {
        Entry& e = mEntries[uint32_t(mCurrentEntry)];
        if (e.mReadIndex < e.mCount) ++e.mReadIndex;
    }
    mOpen = -1;
}

void ZVyxFieldParser::Rewind()
{
    DestroyChild();
    mCurrentEntry = CountOf(mEntries) ? 0 : -1;
    mOpen = -1;
    for (uint32_t i = 0; i < CountOf(mEntries); ++i)
        mEntries[i].mReadIndex = 0;
}

bool ZVyxFieldParser::IsBlock() const
{
    const Occurrence* o = Open();
    return o && o->mBlockOffset != 0;
}

ZVyxFieldParser* ZVyxFieldParser::CreateChild(bool* damaged)
{
    *damaged = false;
    Occurrence* o = Open();
    if (!o || o->mBlockOffset == 0) return nullptr;
    DestroyChild();
    // A binary block ends with its record; an ASCII block with its closing brace.
    uint64_t limit = mBinary ? o->mEnd : mLimit;
    ZVyxFieldParser* child =
        new ZVyxFieldParser(mStream, mErrors, o->mBlockOffset, limit, mBinary, mSwap, this, mLevel + 1);
    if (!child)
    {
        *damaged = true;
        return nullptr;
    }
    mChild = child;
    if (!child->Parse())
    {
        DestroyChild();
        *damaged = true;
        return nullptr;
    }
    return child;
}

void ZVyxFieldParser::DestroyChild()
{
    if (mChild)
    {
        delete mChild;
        mChild = nullptr;
    }
}

void ZVyxFieldParser::Advance(Occurrence* o) const
{
    if (mBinary)
    {
        const uint8_t* v = o->mValues + o->mCursorByte;
        uint32_t size = uint32_t(ValueHeadSize(static_cast<char>(v[0])));
        if (v[0] == 'S' || v[0] == 'R') size += Load32(v + 1, mSwap);
        o->mCursorByte += size;
    }
    ++o->mCursor;
}

// The payload of the next value when its letter is one of the two given (checked at parse
// time to lie inside the value list); advances in any case.
const uint8_t* ZVyxFieldParser::NextBinary(char letter0, char letter1, uint8_t* letter)
{
    Occurrence* o = Open();
    if (!o || o->mCursor >= o->mCount)
    {
        *letter = 0;
        return nullptr;
    }
    const uint8_t* v = o->mValues + o->mCursorByte;
    *letter = v[0];
    Advance(o);
    return (v[0] == uint8_t(letter0) || v[0] == uint8_t(letter1)) ? v + 1 : nullptr;
}

void ZVyxFieldParser::Mismatch(const char* what, uint8_t letter)
{
    if (letter == 0 || mErrors->GetErrorCode() >= 0) return;
    char text[96];
    std::snprintf(text, sizeof text, "Read field error : %s value expected, '%c' found", what,
                  (letter >= 32 && letter < 127) ? letter : '?');
    mErrors->SetError(ZVyxErrorCodes::eInvalidData, text);
}

char* ZVyxFieldParser::KeepString(Occurrence* o, const char* bytes, size_t length)
{
    char* s = static_cast<char*>(ZRealloc(o->mString, length + 1));
    if (!s) return nullptr;
    std::memcpy(s, bytes, length);
    s[length] = 0;
    o->mString = s;
    return s;
}

char ZVyxFieldParser::ReadCSlow()
{
    Occurrence* o = Open();
    if (!o || o->mCursor >= o->mCount) return 0;
    if (!mBinary)
    {
        const Token& t = mTokens[o->mFirstToken + o->mCursor];
        ++o->mCursor;
        return t.mLength ? mText.mData[t.mOffset] : 0;
    }
    uint8_t letter;
    const uint8_t* p = NextBinary('C', 'C', &letter);
    return p ? static_cast<char>(p[0]) : 0;
}

const char* ZVyxFieldParser::PeekStringBytes(size_t* length)
{
    *length = 0;
    Occurrence* o = Open();
    if (!o || o->mCursor >= o->mCount) return nullptr;
    if (!mBinary)
    {
        const Token& t = mTokens[o->mFirstToken + o->mCursor];
        *length = t.mLength;
        return KeepString(o, mText.mData + t.mOffset, t.mLength);
    }
    const uint8_t* v = o->mValues + o->mCursorByte;
    if (v[0] != 'S' && v[0] != 'R') return nullptr;
    uint32_t count = Load32(v + 1, mSwap);
    char* s = static_cast<char*>(ZRealloc(o->mString, size_t(count) + 1));
    if (!s) return nullptr;
    o->mString = s;
    if (v[0] == 'S')
        JoinName(v + 5, count, s);
    else
        std::memcpy(s, v + 5, count);
    s[count] = 0;
    *length = count;
    return s;
}

const char* ZVyxFieldParser::ReadS()
{
    Occurrence* o = Open();
    if (!o || o->mCursor >= o->mCount) return "";
    if (mBinary && o->mValues[o->mCursorByte] != 'S')
    {
        Advance(o);
        return "";
    }
    size_t length;
    const char* s = PeekStringBytes(&length);
    Advance(o);
    return s ? s : "";
}

int32_t ZVyxFieldParser::ReadISlow()
{
    Occurrence* o = Open();
    if (!o || o->mCursor >= o->mCount) return 0;
    if (!mBinary)
    {
        const Token& t = mTokens[o->mFirstToken + o->mCursor];
        ++o->mCursor;
        return ParseInt(mText.mData + t.mOffset, t.mLength);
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
    Occurrence* o = Open();
    if (!o || o->mCursor >= o->mCount) return 0;
    if (!mBinary)
    {
        const Token& t = mTokens[o->mFirstToken + o->mCursor];
        ++o->mCursor;
        return ParseInt64(mText.mData + t.mOffset, t.mLength);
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
    Occurrence* o = Open();
    if (!o || o->mCursor >= o->mCount) return 0.0f;
    if (!mBinary)
    {
        const Token& t = mTokens[o->mFirstToken + o->mCursor];
        ++o->mCursor;
        return FlushTinyFloat(ParseDouble(mText.mData + t.mOffset, t.mLength));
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
    Occurrence* o = Open();
    if (!o || o->mCursor >= o->mCount) return 0.0;
    if (!mBinary)
    {
        const Token& t = mTokens[o->mFirstToken + o->mCursor];
        ++o->mCursor;
        return FlushTinyDouble(ParseDouble(mText.mData + t.mOffset, t.mLength));
    }
    const uint8_t* v = o->mValues + o->mCursorByte;
    if (v[0] == 'D')
    {
        // The common case, kept short: a double and the next value.
        o->mCursorByte += 9;
        ++o->mCursor;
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
    Occurrence* o = Open();
    if (!o || !out) return 0;
    uint32_t done = 0;
    if (!mBinary)
    {
        while (done < max && o->mCursor < o->mCount)
        {
            const Token& t = mTokens[o->mFirstToken + o->mCursor];
            const char* text = mText.mData + t.mOffset;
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
            ++o->mCursor;
            ++done;
        }
        return done;
    }
    while (done < max && o->mCursor < o->mCount)
    {
        const uint8_t* v = o->mValues + o->mCursorByte;
        if (v[0] != uint8_t(letter)) break;
        if constexpr (sizeof(T) == 8)
        {
            const uint64_t bits = Load64(v + 1, mSwap);
            std::memcpy(&out[done], &bits, 8);
        }
        else
        {
            const uint32_t bits = Load32(v + 1, mSwap);
            std::memcpy(&out[done], &bits, 4);
        }
        o->mCursorByte += 1 + sizeof(T);
        ++o->mCursor;
        ++done;
    }
    return done;
}

template uint32_t ZVyxFieldParser::ReadRun<double>(char, double*, uint32_t);
template uint32_t ZVyxFieldParser::ReadRun<float>(char, float*, uint32_t);
template uint32_t ZVyxFieldParser::ReadRun<int32_t>(char, int32_t*, uint32_t);
template uint32_t ZVyxFieldParser::ReadRun<int64_t>(char, int64_t*, uint32_t);

const void* ZVyxFieldParser::ReadR(uint32_t* count)
{
    *count = 0;
    Occurrence* o = Open();
    if (!o || o->mCursor >= o->mCount) return nullptr;
    if (!mBinary)
    {
        ++o->mCursor;
        return nullptr;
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
