#pragma once
// The write side of the tokenised file: the field tree as binary records with back-patched heads
// or as indented ASCII text. ZVyx owns one and forwards its field writers to it.
#include "sdk/io/ZVyxErrors.h"
#include "sdk/io/ZVyxFormat.h"
#include "sdk/io/ZVyxStream.h"

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace vyxplugins_200602
{

// A run of typed values laid out as binary little-endian values (letter and payload), written
// into the open field in one piece by ZVyxTokenWriter::WriteRun (ZVyx::FieldWriteRun). Callers
// fill it while Room() allows and flush it; an ASCII or byte-swapped file gets the same values
// one by one.
class ZVyxValueRun
{
public:
    static constexpr size_t kSize = 8192;

    void C(char value) { Put('C', &value, 1); }
    void I(int32_t value) { Put('I', &value, 4); }
    void L(int64_t value) { Put('L', &value, 8); }
    void D(double value) { Put('D', &value, 8); }
    size_t Room() const { return kSize - mUsed; }
    size_t GetSize() const { return mUsed; }
    uint32_t GetCount() const { return mCount; }
    const char* GetBytes() const { return mBytes; }
    void Clear()
    {
        mUsed = 0;
        mCount = 0;
    }

private:
    // The caller keeps within Room(); a value that would not fit is dropped (never written past
    // the end).
    void Put(char letter, const void* payload, size_t size)
    {
        if (mUsed + 1 + size > kSize) return;
        mBytes[mUsed] = letter;
        __builtin_memcpy(mBytes + mUsed + 1, payload, size);
        mUsed += 1 + size;
        ++mCount;
    }

    size_t mUsed = 0;
    uint32_t mCount = 0;
    char mBytes[kSize];
};

// A string value whose length is known and whether it may hold the "::" name separator
// (mMaySplit false for texts known to hold none, such as fixed type names and flags).
struct ZVyxKnownText
{
    const char* mText;
    size_t mLength;
    bool mMaySplit;
};

class ZVyxTokenWriter
{
public:
    struct Pending
    {
        uint64_t mStart; // 0: none
        uint32_t mEnd;
        uint32_t mCount;
        uint32_t mLength;
    };

    // The stream is null while no file is open; the writer then writes nothing.
    void Attach(ZVyxStream* stream, ZVyxErrorSink* errors)
    {
        mStream = stream;
        mErrors = errors;
    }
    void SetEncoding(bool binary, bool swap)
    {
        mBinary = binary;
        mSwap = swap;
    }
    bool IsBinary() const { return mBinary; }
    // Field-open counter, depth, pending records and the ASCII layout back to 0.
    void ResetState();

    void FieldWriteBegin(const char* name);
    void FieldWriteEnd();
    // Opens the field name and writes the texts as its first values: the bytes and errors of
    // FieldWriteBegin followed by WriteS of each, laid in one piece of the buffer in a binary
    // little-endian file when they fit (a property line's head).
    void FieldWriteBeginS(const char* name, const ZVyxKnownText* texts, int count);
    // A binary head of FieldWriteBeginS laid once into a caller's buffer (little-endian): its
    // size, 0 when it does not fit in room or cannot be laid in one piece.
    static size_t PrepareFieldHeadS(char* to, size_t room, const char* name, const ZVyxKnownText* texts, int count);
    // Opens a field with a head from PrepareFieldHeadS and its count of string values; false,
    // with nothing written, where that does not apply (ASCII, swapped, a field open): the caller
    // then uses FieldWriteBeginS.
    bool FieldWriteBeginLaid(const char* head, size_t size, int count);
    void FieldWriteBlockBegin();
    void FieldWriteBlockEnd();
    void WriteC(char value)
    {
        if (!AppendInline('C', &value, 1)) WriteCSlow(value);
    }
    void WriteI(int32_t value)
    {
        if (!AppendInline('I', &value, 4)) WriteISlow(value);
    }
    void WriteL(int64_t value)
    {
        if (!AppendInline('L', &value, 8)) WriteLSlow(value);
    }
    void WriteF(float value);
    void WriteD(double value)
    {
        if (!AppendInline('D', &value, 8)) WriteDSlow(value);
    }
    // A null text sets eInvalidData "Write field error : NULL value".
    void WriteS(const char* text, size_t length);
    // Binary only; false in an ASCII file, with no open field or on error.
    bool WriteR(const void* data, int64_t count);
    // The head of an 'R' value whose bytes follow through WriteRawBytes (embedded files).
    bool WriteRawHead(uint64_t count);
    void WriteRawBytes(const void* data, size_t count);
    void WriteComment(const char* text);
    // The null record at the current depth, after patching that depth's pending record.
    void WriteNullRecord();
    void ForgetPending(int depth) { mPending[depth] = Pending{0, 0, 0, 0}; }
    // Writes bytes outside any record (header, clear block, check block, footer).
    void WriteBytes(const void* bytes, size_t count);

    bool Guard() const { return mStream && mErrors->GetErrorCode() < 0; }
    // Reports a failed stream with its reason, and eNoSpace when the file passed 4 GiB.
    void CheckStream();

    int GetFieldOpen() const { return mFieldOpen; }
    int GetDepth() const { return mDepth; }
    int GetIndent() const { return mIndent; }

private:
    // The common case inline: a binary little-endian value into the stream's buffer, inside an
    // open field with no error and room left. False when the full path must write it.
    bool AppendInline(char letter, const void* payload, uint32_t size)
    {
        char* at;
        if (!mBinary || mSwap || mFieldOpen == 0 || !Guard() ||
            mStream->Tell() + 1 + size > ZVyxFormat::kMaxPosition || (at = mStream->Claim(1 + size)) == nullptr)
            return false;
        at[0] = letter;
        __builtin_memcpy(at + 1, payload, size);
        Pending& p = mPending[mDepth];
        ++p.mCount;
        p.mLength += 1 + size;
        ++mFieldOpen;
        return true;
    }
    void WriteCSlow(char value);
    void WriteISlow(int32_t value);
    void WriteLSlow(int64_t value);
    void WriteDSlow(double value);

public:
    // count doubles into the open field; binary little-endian arrays go in large pieces.
    void WriteDn(const double* values, size_t count)
    {
        WriteEach<double>(count, [values](size_t i) { return values[i]; });
    }
    // count values into the open field, the i-th being valueAt(i) (T is int32_t or double):
    // laid straight into the stream's buffer in a binary little-endian file, else written one by
    // one. The bytes are those of the values written one by one.
    template <class T, class F> void WriteEach(size_t count, F&& valueAt)
    {
        static_assert(std::is_same_v<T, int32_t> || std::is_same_v<T, double>, "an 'I' or a 'D' value");
        constexpr char kLetter = std::is_same_v<T, double> ? 'D' : 'I';
        constexpr size_t kItem = 1 + sizeof(T);
        size_t i = 0;
        while (i < count)
        {
            size_t n = 0;
            char* at = ClaimValues(kItem, count - i, &n);
            if (!at) break;
            for (const size_t end = i + n; i < end; ++i, at += kItem)
            {
                const T value = valueAt(i);
                at[0] = kLetter;
                __builtin_memcpy(at + 1, &value, sizeof value);
            }
        }
        for (; i < count; ++i)
            if constexpr (std::is_same_v<T, double>)
                WriteD(valueAt(i));
            else
                WriteI(valueAt(i));
    }
    // The run's values into the open field: in one piece in a binary little-endian file, else
    // one by one; the bytes are those of the values written one by one.
    void WriteRun(const ZVyxValueRun& run);

private:
    // Room for up to max values of item bytes each in a binary little-endian file, counted into
    // the open field; *got of them, null when they must be written one by one.
    char* ClaimValues(size_t item, size_t max, size_t* got);
    void PatchPending(int depth, uint64_t end);
    void AppendBinary(char letter, const void* payload, size_t payloadSize, uint32_t counted);
    void AsciiValue(const char* text, size_t length, bool isString);
    // A number text at text + 1 (length bytes) with its separator in one write.
    void AsciiNumber(char* text, int length);
    void AsciiValueWritten(int written);
    void WriteBlanks(size_t count);
    bool CheckFieldOpen();
    // The one-piece form of FieldWriteBeginS; false (nothing written) when it does not apply.
    bool FieldWriteBeginSInline(const char* name, const ZVyxKnownText* texts, int count);
    // The size of a binary head (record start, name, string values); 0 when it cannot be laid in
    // one piece.
    static size_t MeasureFieldHeadS(const char* name, const ZVyxKnownText* texts, int count, size_t* nameLength);
    static void LayFieldHeadS(char* at, const char* name, size_t nameLength, const ZVyxKnownText* texts, int count);
    // Room for a head at start, the pending record patched first; null when there is none.
    char* ClaimHead(uint64_t start, size_t total);
    void OpenHead(uint64_t start, size_t valuesLength, int count);

    ZVyxStream* mStream = nullptr;
    ZVyxErrorSink* mErrors = nullptr;
    bool mBinary = true;
    bool mSwap = false;
    int mFieldOpen = 0;
    int mDepth = 0;
    int mIndent = 0;
    int mWrapIndent = 0;
    int mColumn = 0;
    Pending mPending[ZVyxFormat::kMaxDepth] = {};
};
} // namespace vyxplugins_200602
