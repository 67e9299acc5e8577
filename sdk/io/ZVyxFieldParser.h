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
#include <type_traits>
#include <utility>

namespace vyxplugins_200602
{
// The item count of an SDK array as an unsigned index bound.
template <class A> inline uint32_t CountOf(const A& array)
{
    return static_cast<uint32_t>(array.GetCount());
}

// The parser's long lists (a token per value): grown by a quarter and never cleared ahead of
// use, so that only the items added touch memory. Counts stay within an int, as the SDK's
// arrays do; a growth that fails or would pass that is reported (-1), the list unchanged.
template <class T> class ZVyxList
{
    static_assert(std::is_trivially_copyable_v<T>, "items are moved as raw memory");

public:
    ZVyxList() = default;
    ZVyxList(const ZVyxList&) = delete;
    ZVyxList& operator=(const ZVyxList&) = delete;
    ~ZVyxList() { vyxplugins_200602_ZBaselib::ZFree(mData); }

    int GetCount() const { return int(mCount); }
    uint32_t GetCapacity() const { return mCapacity; }
    T* Data() { return mData; }
    T& operator[](uint32_t i) { return mData[i]; }
    const T& operator[](uint32_t i) const { return mData[i]; }
    void Empty() { mCount = 0; }
    // Empties the list; its memory goes too when it holds more than keep items.
    void Trim(uint32_t keep)
    {
        mCount = 0;
        if (mCapacity <= keep) return;
        vyxplugins_200602_ZBaselib::ZFree(mData);
        mData = nullptr;
        mCapacity = 0;
    }
    void Swap(ZVyxList& other)
    {
        std::swap(mData, other.mData);
        std::swap(mCount, other.mCount);
        std::swap(mCapacity, other.mCapacity);
    }
    // Answers the new item's index, or -1.
    int Add(const T& item)
    {
        if (mCount == mCapacity && !GrowTo(mCount + mCount / 4 + 16)) return -1;
        mData[mCount] = item;
        return int(mCount++);
    }
    // Room for n items in all, for a list whose length is known ahead; false when it could not
    // be had (the list unchanged).
    bool Reserve(uint32_t n) { return GrowTo(n); }
    // Items past the old count are not set. Answers n, or -1.
    int SetCount(int n)
    {
        if (n < 0 || !GrowTo(uint32_t(n))) return -1;
        mCount = uint32_t(n);
        return n;
    }

private:
    bool GrowTo(uint64_t capacity)
    {
        if (capacity <= mCapacity) return true;
        if (capacity > uint64_t(INT32_MAX)) capacity = INT32_MAX;
        if (capacity <= mCount) return false;
        T* data = static_cast<T*>(vyxplugins_200602_ZBaselib::ZRealloc(mData, size_t(capacity) * sizeof(T)));
        if (!data) return false;
        mData = data;
        mCapacity = uint32_t(capacity);
        return true;
    }

    T* mData = nullptr;
    uint32_t mCount = 0;
    uint32_t mCapacity = 0;
};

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

    // A top list whose text ends inside a block: sets the corruption error naming the block
    // and its line, and answers true; false for a text whose blocks all close.
    bool RefuseUnclosedBlock();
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
    ZVyxFieldParser* GetChild() const { return mChildOpen ? mChild : nullptr; }

    // Navigation.
    int GetEntryCount() const { return mEntries.GetCount(); }
    int FindEntry(const char* name) const;
    const char* GetEntryName(int entry) const;
    // The same with the name's length (a name from a file may hold a zero byte); "" and 0 for
    // no such entry.
    const char* GetEntryName(int entry, uint32_t* length) const
    {
        *length = 0;
        if (entry < 0 || uint32_t(entry) >= CountOf(mEntries)) return "";
        *length = mEntries[entry].mNameLength;
        return mNames.mData + mEntries[entry].mNameOffset;
    }
    int GetInstanceCount(int entry) const;
    // Opens an occurrence of an entry (cursor at its first value).
    bool Begin(int entry, int instance);
    // Opens the occurrence of the named entry at its read index.
    bool BeginNext(const char* name);
    // Moves the current entry's read index past the open occurrence.
    void End();
    // Leaves the open occurrence without moving any read index.
    void CloseOpen() { CloseCursor(); }
    void Rewind();
    bool IsBlock() const;
    // Parses the open occurrence's block into a child list and returns it; null when there is
    // no block (damaged: null and *damaged set). The child object and its arrays are kept for
    // the next block at its depth: leaving a block (DestroyChild) lets go of its list, not of
    // the memory a list of its size needs.
    ZVyxFieldParser* CreateChild(bool* damaged);
    void DestroyChild();

    // Values of the open occurrence; each advances the cursor. The binary values of the asked
    // type are read inline (every value read per field goes through here); the rest, with the
    // errors, out of line. A binary value list is checked whole, or its first block, when it is
    // opened (Begin fails when the damage lies there). Past that block it is checked ahead of
    // the reader, and damage found there ends the list at the damaged value: every value before
    // it is handed out, and the read that meets it (one by one or bulk) gets none and sets the
    // corruption error. A count used up with bytes left over is damage too, set by the read
    // past the last value or by leaving the list.
    int GetValueCount() const { return int(mOpenCount); }
    int GetRemain() const { return int(mOpenCount - mCursor); }
    char GetType()
    {
        if (!HasValue()) return 'S';
        return mBinary ? static_cast<char>(mOpenValues[mCursorByte]) : 'S';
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
    // A run of values a caller reads straight from a loaded binary list, the cursor held in the
    // run until it is put back. Each read answers as asking the type and reading one value would:
    // the value, moved past, while it has the letter, lies whole in the list (before damage found
    // ahead) and the count allows it; otherwise false with nothing moved (and always in ASCII
    // lists), where the plain calls answer. Checking each value as it is taken, a run does not
    // wait for the check ahead of the reader, which a long key list would otherwise pass twice.
    // Nothing else may read the list while a run is out.
    class CheckedRun
    {
    public:
        bool ReadC(char* out)
        {
            const uint8_t* p = Take('C', 1);
            if (p) *out = static_cast<char>(p[0]);
            return p != nullptr;
        }
        bool ReadL(int64_t* out)
        {
            const uint8_t* p = Take('L', 8);
            if (p) *out = static_cast<int64_t>(ZVyxFormat::Load64(p, mSwap));
            return p != nullptr;
        }
        bool ReadD(double* out)
        {
            const uint8_t* p = Take('D', 8);
            if (!p) return false;
            const uint64_t bits = ZVyxFormat::Load64(p, mSwap);
            std::memcpy(out, &bits, 8);
            return true;
        }

    private:
        friend class ZVyxFieldParser;
        const uint8_t* Take(char letter, uint32_t size)
        {
            if (mLeft == 0 || size + 1 > uint64_t(mEnd - mAt) || mAt[0] != static_cast<uint8_t>(letter))
                return nullptr;
            const uint8_t* v = mAt + 1;
            mAt += 1 + size;
            --mLeft;
            return v;
        }
        const uint8_t* mFrom = nullptr; // the cursor's place when the run was taken
        const uint8_t* mAt = nullptr;
        const uint8_t* mEnd = nullptr;
        uint32_t mLeft = 0;
        uint32_t mTaken = 0; // values when it was taken
        bool mSwap = false;
    };
    CheckedRun TakeCheckedRun()
    {
        CheckedRun run;
        if (!mBinary || mOpen < 0 || mStreamed || !mOpenValues || mCursor >= mOpenCount) return run;
        if (mOccurrences[uint32_t(mOpen)].mFlags & kDamaged) return run;
        const uint32_t end = mDamageAhead && mChecked < mOpenLength ? mChecked : mOpenLength;
        if (mCursorByte >= end) return run;
        run.mFrom = run.mAt = mOpenValues + mCursorByte;
        run.mEnd = mOpenValues + end;
        run.mLeft = run.mTaken = mOpenCount - mCursor;
        run.mSwap = mSwap;
        return run;
    }
    // Moves the cursor past what the run read; a run not taken at the cursor as it is now
    // moves nothing.
    void PutCheckedRun(const CheckedRun& run)
    {
        if (!run.mFrom || mOpen < 0 || run.mFrom != mOpenValues + mCursorByte) return;
        mCursor += run.mTaken - run.mLeft;
        mCursorByte = static_cast<uint32_t>(run.mAt - mOpenValues);
    }
    // Raw bytes of an 'R' or 'S' value (binary); null and 0 otherwise.
    const void* ReadR(uint32_t* count);
    // True when the next value is an 'L' (binary) - for time values.
    bool NextIsLong() { return mBinary && GetType() == 'L'; }
    // Bytes of the next 'S' or 'R' value with the split form joined back, without advancing;
    // the bytes stay valid until the next string read of that occurrence.
    const char* PeekStringBytes(size_t* length);
    // The next string value copied into out, zero-terminated (binary: joined back from the split
    // form), and moved past, when it is a string and fits with its zero; otherwise false with
    // nothing moved, for ReadS to answer. Nothing is kept for the occurrence.
    bool ReadSInto(char* out, size_t capacity);

private:
    // A binary occurrence: its record and value list.
    struct Occurrence
    {
        const uint8_t* mValues; // null for a long list not loaded yet
        uint64_t mValueOffset;  // where the values lie in the file
        uint64_t mEnd;          // the record's end offset
        uint64_t mBlockOffset; // 0: no block
        uint32_t mLength;
        uint32_t mCount;
        uint32_t mNameOffset; // in mNames
        uint8_t mNameLength;
        uint8_t mFlags;
    };
    enum : uint8_t
    {
        kOwnsValues = 1,
        kChecked = 2, // the whole value list was found sound
        kDamaged = 4,
        kDeferred = 8, // a long list of a file: loaded when opened
        kPinned = 16   // a raw value of it was handed out: kept while the list lives
    };
    struct Entry
    {
        uint32_t mNameOffset; // in mNames, zero-terminated
        uint32_t mNameLength;
        uint32_t mFirst; // into mOrder
        uint32_t mCount; // fields
        uint32_t mReadIndex;
        uint32_t mRecords; // in mOrder: fewer than mCount when a record stands for a run
    };
    // An ASCII token: its place from the list's start.
    struct Token
    {
        uint32_t mOffset;
        uint32_t mLength;
    };
    // Where a scan of an ASCII list stands: the next byte, the next hole, and the end of the
    // last line found to hold no colon.
    struct Scan
    {
        uint32_t mAt;
        uint32_t mHole;
        uint32_t mNoColonBefore;
    };
    // An ASCII occurrence: its name, its value count and where the scan of its values starts
    // (its byte and next hole). Values are not stored; a read scans them again, so a list costs
    // no memory per value. Fields with no value and no block, of one name, one after the other,
    // are one record that stands for all of them, so that such a run costs no memory per field
    // either: once a record is done with (FoldEmptyField), one with no value, whose scan is never
    // made, holds in mValuesHole how many fields it stands for (FieldsOf).
    struct AsciiOccurrence
    {
        uint32_t mNameOffset;
        uint32_t mNameLength;
        uint32_t mCount;
        uint32_t mValuesAt;
        uint32_t mValuesHole;
    };
    static uint32_t FieldsOf(const AsciiOccurrence& o) { return o.mCount ? 1 : o.mValuesHole; }
    enum
    {
        kEnd,
        kName,
        kValue,
        kFailed
    };
    // An ASCII occurrence with a block (most have none).
    struct BlockRef
    {
        uint32_t mOccurrence;
        uint64_t mOffset;
    };
    // What an ASCII list's tokens skip: a block (from its brace to past its closing brace) or
    // a comment line; positions from the list's start.
    struct Hole
    {
        uint32_t mStart;
        uint32_t mEnd;
        uint64_t mBlockOffset; // 0 for a comment
    };
    // The positions of an ASCII block's braces (close kRunsToEnd: never closed), recorded by the
    // top list's scan so that a block's own scan skips the blocks inside it.
    static constexpr uint64_t kRunsToEnd = UINT64_MAX;
    struct Span
    {
        uint64_t mOpen;
        uint64_t mClose;
    };
    // A string kept for an occurrence (ReadS, PeekStringBytes); its buffer is reused by the
    // occurrence's next string and grows only for a longer one.
    struct Kept
    {
        uint32_t mOccurrence;
        char* mString;
        size_t mCapacity;
    };

    bool ParseBinary();
    // The list's bytes in memory for as long as the list lives (a memory file, the parent's
    // bytes, or a short block read whole); false when none of those applies.
    bool FindBytes(uint64_t span);
    // A kept child let go of its list, ready for another block at its depth.
    void LetGo();
    bool ParseAscii();
    bool LoadText();
    bool ScanAscii(bool stopAtFirstBlock);
    // The closing brace of the block opened at a position, from the top list's scan; 0 when
    // it is not known.
    uint64_t FindClose(uint64_t open) const;
    bool Tokenise();
    int NextToken(Scan& s, Token* token, bool note);
    bool NoteBlock(const Scan& at, uint64_t offset);
    bool AddName(const Scan& after, uint32_t offset, uint32_t length);
    void FoldEmptyField();
    bool RepeatEmptyField(Scan& s);
    // The record of an entry's field (its place from the entry's first in mOrder).
    uint32_t RecordOf(const Entry& e, uint32_t field) const;
    bool Group();
    uint32_t GetOccurrenceCount() const { return mBinary ? CountOf(mOccurrences) : CountOf(mAsciiOccurrences); }
    const char* OccurrenceName(uint32_t i, uint32_t* length) const;
    uint64_t AsciiBlockOffset(uint32_t occurrence) const;
    void ResetLists();
    // A value at the cursor (checked, for a binary list).
    bool HasValue()
    {
        if (mCursor < mOpenCount && (!mBinary || mCursorByte < mChecked)) return true;
        return CheckAhead(false);
    }
    // Binary: checks the next block of values from the cursor (opening: the first block, which
    // must be sound as a whole); answers whether a sound value lies at the cursor. The count's
    // end and damage reached set the corruption error.
    bool CheckAhead(bool opening);
    bool SoundWhole(Occurrence& o);
    // Loads a deferred list for opening, letting go of the one loaded before it.
    bool LoadDeferred(uint32_t occurrence);
    void ReleaseLoaded();
    // Opens a deferred list without loading it: its first block is read and checked, and bulk
    // reads then copy it from the file window by window; any other read loads it first.
    bool OpenStreamed(uint32_t occurrence);
    bool LoadStreamed();
    bool Damaged();
    // Binary: the payload of the open occurrence's next value when its letter is the one given
    // (payload bytes after it), the cursor moved past it; null with nothing moved otherwise.
    const uint8_t* TakeFixed(char letter, uint32_t size)
    {
        // Each value is checked to lie inside the list as it is read (the bytes before the
        // cursor are whole values); an ASCII list has no bytes and takes the slow path.
        if (mCursor >= mOpenCount || size + 1 > mOpenLength - mCursorByte) return nullptr;
        const uint8_t* v = mOpenValues + mCursorByte;
        if (v[0] != static_cast<uint8_t>(letter)) return nullptr;
        mCursorByte += 1 + size;
        ++mCursor;
        return v + 1;
    }
    // The open ASCII occurrence's value at the cursor, scanned when first asked for (the
    // cursor only moves on, so each value is scanned once).
    const Token& CurrentToken()
    {
        while (mScanned <= mCursor)
        {
            NextToken(mScan, &mToken, false);
            ++mScanned;
        }
        return mToken;
    }
    const char* TokenText(const Token& t) const { return mText + (mStart - mTextStart) + t.mOffset; }
    template <class T> uint32_t ReadRun(char letter, T* out, uint32_t max);
    char ReadCSlow();
    int32_t ReadISlow();
    int64_t ReadLSlow();
    double ReadDSlow();
    const uint8_t* NextBinary(char letter0, char letter1, uint8_t* letter);
    void Advance();
    char* KeepString(const char* bytes, size_t length, bool join);
    void Mismatch(const char* what, uint8_t letter);
    // Sets the corruption error with the reason and where it lies (a line in ASCII, a byte
    // offset in binary), unless the file already holds a corruption error.
    void Refuse(const char* reason, uint64_t offset);
    // An ASCII value that is not a number where one is read: the corruption error naming the
    // open field and the line.
    void RefuseNumber(const Token& t);
    void FreeValues(bool keepBuffer);
    void CloseCursor()
    {
        // Every value read, yet bytes left over or missing: the count and the list disagree.
        if (mBinary && mOpen >= 0 && mCursor == mOpenCount && mCursorByte != (mStreamed ? mStreamLength : mOpenLength))
            Damaged();
        mOpen = -1;
        mOpenCount = mCursor = mCursorByte = 0;
        mChecked = 0;
        mDamageAhead = false;
        mStreamed = false;
    }

    ZVyxStream* mStream;
    ZVyxErrorSink* mErrors;
    uint64_t mStart;
    uint64_t mLimit;
    uint64_t mEndPosition = 0;
    bool mBinary;
    bool mSwap;
    int mLevel;
    ZVyxFieldParser* mParent;
    ZVyxFieldParser* mChild = nullptr; // kept for the next block at its depth
    bool mChildOpen = false;

    // Binary value buffer, or the list's bytes read whole (mBytes points into it then); kept
    // for the next list when it is short.
    uint8_t* mBuffer = nullptr;
    uint64_t mCapacity = 0;
    uint64_t mFill = 0;
    bool mLarge = false;
    // Binary: the bytes from mStart to mLimit where they lie in memory, or null.
    const uint8_t* mBytes = nullptr;
    int mLoaded = -1; // the deferred list that is loaded, unless pinned
    uint8_t* mWindow = nullptr; // bytes of a streamed list
    ZVyxList<Occurrence> mOccurrences;
    ZVyxBytes mNames; // binary: every occurrence's name; both: the entries' names

    // ASCII: the text where it lies (the memory file, or the top list's copy of it, shared by
    // the blocks' lists), from the file position mTextStart to mTextEnd; this list's part of it
    // ends at mListEnd.
    const char* mText = nullptr;
    uint64_t mTextStart = 0;
    uint64_t mTextEnd = 0;
    uint64_t mListEnd = 0;
    // The colons ScanAscii found at the list's level: about as many names as Tokenise files.
    uint32_t mColons = 0;
    char* mOwnedText = nullptr;
    ZVyxList<AsciiOccurrence> mAsciiOccurrences;
    // The top list's first block never closed: its brace's offset + 1, 0 when every one closes.
    uint64_t mUnclosedAt = 0;
    ZVyxList<BlockRef> mBlocks;
    ZVyxList<Hole> mHoles;
    ZVyxList<Span> mSpans;         // top list only
    ZVyxList<uint32_t> mOpenSpans; // while scanning

    ZVyxList<uint32_t> mOrder;
    // Beside mOrder when a record stands for a run: each record's first field in its entry.
    ZVyxList<uint32_t> mOrderFirst;
    ZVyxList<Entry> mEntries;
    // Grouping's scratch: each occurrence's entry, the name table with each entry's first
    // occurrence and count, and the entries in name order.
    ZVyxList<uint32_t> mGroupWords;
    ZVyxList<uint32_t> mGroupTable;
    ZVyxList<Entry> mOrdered;
    // Kept strings, an open-addressed table by occurrence (null strings: free slots).
    Kept* mKept = nullptr;
    uint32_t mKeptCapacity = 0;
    uint32_t mKeptCount = 0;
    int mCurrentEntry = -1;

    // The open occurrence and its cursor.
    int mOpen = -1;
    uint32_t mOpenCount = 0;
    uint32_t mCursor = 0;
    uint32_t mCursorByte = 0;
    const uint8_t* mOpenValues = nullptr; // binary
    uint32_t mOpenLength = 0;
    uint32_t mChecked = 0;      // binary: the values before this byte were checked
    uint32_t mCheckedCount = 0; // and there were this many
    bool mDamageAhead = false;  // binary: the value at mChecked is damaged
    // A streamed list (OpenStreamed): its bytes are not in memory, so the inline reads find
    // none (mOpenLength is the cursor, mChecked 0) and go out of line; its true length and
    // check state are kept aside until it is loaded.
    bool mStreamed = false;
    uint32_t mStreamLength = 0;
    uint32_t mStreamChecked = 0;
    uint32_t mStreamCheckedCount = 0;
    // ASCII: the open occurrence's scan, how many of its values it has passed, the last one.
    Scan mScan{};
    uint32_t mScanned = 0;
    Token mToken{};
};
} // namespace vyxplugins_200602
