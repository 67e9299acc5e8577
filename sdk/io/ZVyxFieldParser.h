#pragma once
// One parsed field list of a VYX file (a section's top level or one block): its fields filed by
// name, case-insensitively, with their occurrences in file order. Binary lists are read with
// one allocation for all their value lists; blocks are parsed only when entered. Everything read
// from the file is checked before use: a damaged list fails to parse, it never reads or writes
// out of bounds.
#include "sdk/base/ZDynamicArrayTemplate.h"
#include "sdk/io/ZVyxErrors.h"
#include "sdk/io/ZVyxFormat.h"
#include "sdk/io/ZVyxStream.h"

#include <cstdint>

namespace vyxplugins_200602
{
// The item count of an SDK array as an unsigned index bound.
template <class A> inline uint32_t CountOf(const A& array)
{
    return static_cast<uint32_t>(array.GetCount());
}

class ZVyxFieldParser : public vyxplugins_200602_ZBaselib::ZHookAllocated
{
public:
    // limit: the position the list may not pass (the file size, or the end of the enclosing
    // record). level: 1 for a section's top level, one more per block.
    ZVyxFieldParser(ZVyxStream* stream, ZVyxErrorSink* errors, uint64_t start, uint64_t limit, bool binary,
                    bool swap, ZVyxFieldParser* parent, int level);
    ~ZVyxFieldParser();
    ZVyxFieldParser(const ZVyxFieldParser&) = delete;
    ZVyxFieldParser& operator=(const ZVyxFieldParser&) = delete;

    // Reads the list at the start offset; false when it is damaged.
    bool Parse();
    // Examines the first field only: when it has the name (case matters) and a block, the
    // parser's start moves to the block and true is returned; a binary parser also gives the
    // position after that field (and after a null record directly following it).
    bool FindBlock(const char* name, uint64_t* after);
    // Binary: the position after the list's closing null record.
    uint64_t GetEndPosition() const { return mEndPosition; }
    bool IsBinary() const { return mBinary; }
    ZVyxFieldParser* GetParent() const { return mParent; }
    ZVyxFieldParser* GetChild() const { return mChild; }

    // Navigation.
    int GetEntryCount() const { return mEntries.GetCount(); }
    int FindEntry(const char* name) const;
    const char* GetEntryName(int entry) const;
    int GetInstanceCount(int entry) const;
    // Opens an occurrence of an entry (cursor at its first value).
    bool Begin(int entry, int instance);
    // Opens the occurrence of the named entry at its read index.
    bool BeginNext(const char* name);
    // Moves the current entry's read index past the open occurrence.
    void End();
    // Leaves the open occurrence without moving any read index.
    void CloseOpen() { mOpen = -1; }
    void Rewind();
    bool IsBlock() const;
    // Parses the open occurrence's block into a child list and returns it; null when there is
    // no block (damaged: null and *damaged set).
    ZVyxFieldParser* CreateChild(bool* damaged);
    void DestroyChild();

    // Values of the open occurrence; each advances the cursor. The binary values of the asked
    // type are read inline (every value read per field goes through here); the rest, with the
    // errors, out of line.
    int GetValueCount() const
    {
        const Occurrence* o = Open();
        return o ? int(o->mCount) : 0;
    }
    int GetRemain() const
    {
        const Occurrence* o = Open();
        return o ? int(o->mCount - o->mCursor) : 0;
    }
    char GetType() const
    {
        const Occurrence* o = Open();
        if (!o || !mBinary || o->mCursor >= o->mCount) return 'S';
        return static_cast<char>(o->mValues[o->mCursorByte]);
    }
    char ReadC()
    {
        const uint8_t* p = TakeFixed('C', 1);
        return p ? static_cast<char>(p[0]) : ReadCSlow();
    }
    const char* ReadS();
    int32_t ReadI()
    {
        const uint8_t* p = TakeFixed('I', 4);
        return p ? static_cast<int32_t>(ZVyxFormat::Load32(p, mSwap)) : ReadISlow();
    }
    int64_t ReadL()
    {
        const uint8_t* p = TakeFixed('L', 8);
        return p ? static_cast<int64_t>(ZVyxFormat::Load64(p, mSwap)) : ReadLSlow();
    }
    float ReadF();
    double ReadD()
    {
        const uint8_t* p = TakeFixed('D', 8);
        if (!p) return ReadDSlow();
        const uint64_t bits = ZVyxFormat::Load64(p, mSwap);
        double d;
        std::memcpy(&d, &bits, 8);
        return d;
    }
    // A run of values of one type, up to max, into out: read while the next value has the type
    // (binary: its letter; ASCII: a value whose whole text is a number); answers how many.
    uint32_t ReadDoubles(double* out, uint32_t max) { return ReadRun('D', out, max); }
    uint32_t ReadFloats(float* out, uint32_t max) { return ReadRun('F', out, max); }
    uint32_t ReadInts(int32_t* out, uint32_t max) { return ReadRun('I', out, max); }
    uint32_t ReadLongs(int64_t* out, uint32_t max) { return ReadRun('L', out, max); }
    // Raw bytes of an 'R' or 'S' value (binary); null and 0 otherwise.
    const void* ReadR(uint32_t* count);
    // True when the next value is an 'L' (binary) - for time values.
    bool NextIsLong() const { return mBinary && GetType() == 'L'; }
    // Bytes of the next 'S' or 'R' value with the split form joined back, without advancing;
    // the bytes stay valid until the next string read of that occurrence.
    const char* PeekStringBytes(size_t* length);

private:
    struct Occurrence
    {
        uint64_t mBlockOffset;
        uint64_t mEnd; // binary: the record's end offset
        const uint8_t* mValues;
        uint32_t mLength;
        uint32_t mCount;
        uint32_t mFirstToken;
        uint32_t mCursor;
        uint32_t mCursorByte;
        uint32_t mNameOffset;
        uint32_t mNameLength;
        bool mOwnsValues;
        char* mString;
    };
    struct Entry
    {
        uint32_t mNameOffset;
        uint32_t mNameLength;
        uint32_t mFirst; // into mOrder
        uint32_t mCount;
        uint32_t mReadIndex;
    };
    struct Token
    {
        uint32_t mOffset;
        uint32_t mLength;
    };
    struct Marker
    {
        uint32_t mTextIndex;
        uint64_t mOffset;
    };
    // The positions of an ASCII block's braces (close 0: never closed), recorded by the top
    // list's scan so that a block's own scan skips the blocks inside it.
    struct Span
    {
        uint64_t mOpen;
        uint64_t mClose;
    };

    bool ParseBinary();
    bool ParseAscii();
    bool ScanAscii(bool stopAtFirstBlock);
    // The closing brace of the block opened at a position, from the top list's scan; 0 when
    // it is not known.
    uint64_t FindClose(uint64_t open) const;
    bool Tokenise();
    bool AddOccurrence(const char* name, size_t length);
    bool Group();
    bool CheckValues(const uint8_t* values, uint32_t length, uint32_t count) const;
    Occurrence* Open() const
    {
        return mOpen >= 0 ? const_cast<Occurrence*>(&mOccurrences[mOpen]) : nullptr;
    }
    // Binary: the payload of the open occurrence's next value when its letter is the one given
    // (payload bytes after it), the cursor moved past it; null with nothing moved otherwise.
    // The parse checked that every value of the list lies inside it.
    const uint8_t* TakeFixed(char letter, uint32_t size)
    {
        Occurrence* o = Open();
        if (!o || !mBinary || o->mCursor >= o->mCount) return nullptr;
        const uint8_t* v = o->mValues + o->mCursorByte;
        if (v[0] != static_cast<uint8_t>(letter)) return nullptr;
        o->mCursorByte += 1 + size;
        ++o->mCursor;
        return v + 1;
    }
    template <class T> uint32_t ReadRun(char letter, T* out, uint32_t max);
    char ReadCSlow();
    int32_t ReadISlow();
    int64_t ReadLSlow();
    double ReadDSlow();
    const uint8_t* NextBinary(char letter0, char letter1, uint8_t* letter);
    void Advance(Occurrence* o) const;
    char* KeepString(Occurrence* o, const char* bytes, size_t length);
    void Mismatch(const char* what, uint8_t letter);
    void FreeValues();

    ZVyxStream* mStream;
    ZVyxErrorSink* mErrors;
    uint64_t mStart;
    uint64_t mLimit;
    uint64_t mEndPosition = 0;
    bool mBinary;
    bool mSwap;
    int mLevel;
    ZVyxFieldParser* mParent;
    ZVyxFieldParser* mChild = nullptr;

    // Binary value buffer: own, borrowed from the parent, or none (one block per list).
    uint8_t* mBuffer = nullptr;
    uint64_t mCapacity = 0;
    uint64_t mFill = 0;
    bool mOwnsBuffer = false;
    bool mLarge = false;

    // ASCII text of this level and its tokens.
    ZVyxBytes mText;
    vyxplugins_200602_ZBaselib::ZDynamicArrayTemplate<Marker> mMarkers{256};
    vyxplugins_200602_ZBaselib::ZDynamicArrayTemplate<Token> mTokens{1024};
    vyxplugins_200602_ZBaselib::ZDynamicArrayTemplate<Span> mSpans{256};     // top list only
    vyxplugins_200602_ZBaselib::ZDynamicArrayTemplate<uint32_t> mOpenSpans{64}; // while scanning

    ZVyxBytes mNames;
    vyxplugins_200602_ZBaselib::ZDynamicArrayTemplate<Occurrence> mOccurrences{256};
    vyxplugins_200602_ZBaselib::ZDynamicArrayTemplate<uint32_t> mOrder{256};
    vyxplugins_200602_ZBaselib::ZDynamicArrayTemplate<Entry> mEntries{256};
    int mCurrentEntry = -1;
    int mOpen = -1; // occurrence index
};
} // namespace vyxplugins_200602
