#pragma once
// The line reader and printer under every text motion-capture format. The reader hands out one
// significant line at a time (blank and comment lines skipped, physical lines counted) with a
// cursor that the typed readers move along it. Numbers are read locale-independently and the
// printer formats in the C locale, so files mean the same whatever the user's locale.
// Lines are cut in place in one buffer that holds many of them: a line costs no copy and no
// allocation; the buffer grows only for a line longer than itself.
#include "sdk/base/ZMemoryHooks.h"
#include "sdk/base/ZString.h"

#include <cstdarg>
#include <cstdio>

namespace vyxplatform
{
class AtomicFileWriter;
}

namespace vyxplugins_200602
{
// One entry of a keyword table; a table ends with an entry whose keyword is "".
struct ZTextKeyword
{
    const char* mKeyword;
    int mCount;
};

// Copies a constant table into a file object's own table (use counts are per object).
template <size_t N> void ZCopyKeywordTable(ZTextKeyword (&dst)[N], const ZTextKeyword (&src)[N])
{
    for (size_t i = 0; i < N; ++i)
        dst[i] = src[i];
}

using ZTextFileSink = void (*)(const char* text);

class ZTextFile : public vyxplugins_200602_ZBaselib::ZHookAllocated
{
public:
    static constexpr int kInitialCapacity = 10240;
    static constexpr int kGrowStep = 10239;
    // A physical line longer than this fails the read instead of growing the buffer further.
    static constexpr int kMaxLineLength = 64 * 1024 * 1024;
    static constexpr int kReportSize = 1024;

    ZTextFile(const char* kindName, const char* blanks, const char* comments, bool caseSensitive,
              bool messagesEnabled);
    virtual ~ZTextFile();
    ZTextFile(const ZTextFile&) = delete;
    ZTextFile& operator=(const ZTextFile&) = delete;

    bool Open(const char* path, const char* mode);
    // Reads from a copy-free view of memory (the data must outlive the open stream).
    bool OpenMemory(const void* data, size_t size);
    // False when anything written was lost; a file opened with "w" then keeps its old contents.
    bool Close();
    // Drops a file opened with "w": its target keeps its old contents.
    void Abort();
    bool Rewind();
    bool ReadLine();
    bool IsOpen() const { return mStream != nullptr || mMemory != nullptr; }
    bool IsEnd() const { return mEnd; }
    int GetLineNumber() const { return mLineNumber; }
    int GetCapacity() const { return mCapacity; }
    const char* GetLine() const { return mLine; }
    const char* GetCursor() const { return mCursor; }
    // Whether the last ReadLine stopped on a line longer than kMaxLineLength.
    bool IsLineTooLong() const { return mLineTooLong; }
    // The bytes behind the current line not yet read (buffered or in the source); 0 when the
    // source's size is unknown (a pipe, a device).
    size_t GetBytesLeft() const;

    // Inline: frame lines pass one blank run per value.
    char* SkipWhiteSpaces(char* position) const
    {
        if (!position) return nullptr;
        while (IsBlank(*position))
            ++position;
        return position;
    }
    bool PeekChar(char& c) const;
    bool ReadChar(char& c);
    bool ReadWord(char* buffer, int maximum);
    bool ReadString(vyxplugins_200602_ZBaselib::ZString& out);
    bool ReadInteger(int& value);
    bool ReadDouble(double& value, double scale);
    // ReadDouble(values[i], 1.0) for each of count values in turn: false at the first that fails,
    // the ones before it read.
    bool ReadDoubles(double* values, int count);
    bool ReadDoublePair(double& first, double& second, double scale);
    bool ReadVector(double& x, double& y, double& z, double scale);
    bool ReadVector(double* xyz, double scale) { return ReadVector(xyz[0], xyz[1], xyz[2], scale); }

    int FindKeyword(const ZTextKeyword* table) const;
    int ReadKeyword(ZTextKeyword* table);
    // ReadKeyword over a shared constant table: the same match and move, no use count.
    int ReadValueKeyword(const ZTextKeyword* table);
    static void ResetKeywordCounts(ZTextKeyword* table);
    static const char* MatchKeyword(const char* text, const ZTextKeyword& entry);
    int CompareText(const char* a, const char* b) const;

    void Print(int indentation, const char* format, ...) __attribute__((format(printf, 3, 4)));
    // Whether every Print so far reached the stream (a full disk shows here or at Close).
    bool PrintFailed() const { return mPrintFailed; }

    bool Debug(const char* format, ...) __attribute__((format(printf, 2, 3)));
    bool Warning(const char* format, ...) __attribute__((format(printf, 2, 3)));
    bool Error(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // The first error reported since the file was opened or rewound, prefixed as a report is,
    // whether or not a sink receives it; the readers add it to their report text.
    const char* GetFirstError() const { return mFirstError.Buffer(); }
    void ClearFirstError() { mFirstError.Clear(); }

    void SetDebugCallback(ZTextFileSink sink) { mDebugSink = sink; }
    void SetWarningCallback(ZTextFileSink sink) { mWarningSink = sink; }
    void SetErrorCallback(ZTextFileSink sink) { mErrorSink = sink; }
    const char* SetWhiteSpaces(const char* set);
    const char* SetDelimiters(const char* set);

protected:
    bool IsBlank(char c) const { return (mCharClass[static_cast<unsigned char>(c)] & kBlank) != 0; }
    char* Cursor() { return mCursor; }
    void SetCursor(char* position) { mCursor = position; }
    void EmptyLine();

private:
    enum : unsigned char
    {
        kBlank = 1,
        kComment = 2,
        kDelimiter = 4
    };

    // The next physical line, NUL-terminated in the buffer; false at the end or on a line too long.
    bool NextPhysicalLine(char*& line);
    // Reads more of the source behind the buffered bytes; false when nothing more came.
    bool Fill();
    // A buffer of at least this many bytes, holding nothing; false (the old one kept) when none came.
    bool Reserve(int capacity);
    // Makes room for a line that fills the whole buffer; false (with the error) when it may not grow.
    bool Grow();
    // Forgets the buffered text and any read source (a "w" file is left alone).
    void ResetReading();
    void BuildCharClasses();
    void Report(const char* prefix, ZTextFileSink sink, bool keep, const char* format, va_list args);

    FILE* mStream = nullptr;
    vyxplatform::AtomicFileWriter* mAtomic = nullptr; // the "w" file until it replaces its target
    const char* mMemory = nullptr; // the source of OpenMemory
    size_t mMemorySize = 0;
    size_t mMemoryRead = 0;
    bool mSourceEnd = true;
    int mLineNumber = 0;
    // The next physical line is the source's first: a UTF-8 byte-order mark there is skipped.
    bool mAtStart = true;
    int mCapacity = 0;
    int mNext = 0; // buffer offset of the first byte not yet handed out
    int mFill = 0; // buffer offset behind the bytes read; mBuffer[mFill] stays free for a NUL
    char* mBuffer = nullptr;
    char* mLine = nullptr;
    char* mCursor = nullptr;
    unsigned char mCharClass[256] = {}; // kBlank, kComment, kDelimiter bits
    bool mMessagesEnabled;
    bool mCaseSensitive;
    const char* mBlanks;
    const char* mDelimiters;
    const char* mComments;
    const char* mKindName;
    bool mEnd = true;
    bool mLineTooLong = false;
    bool mPrintFailed = false;
    ZTextFileSink mDebugSink = nullptr;
    ZTextFileSink mWarningSink = nullptr;
    ZTextFileSink mErrorSink = nullptr;
    vyxplugins_200602_ZBaselib::ZString mFirstError;
    static char sEmptyLine[1];
};

// Locale-independent number parsing over [text, end): what sscanf's "%lf" / "%d" accept
// (leading white space, an optional sign, decimal or hexadecimal forms, inf, nan), without
// the locale's decimal point. A null end stands for the text's terminating NUL. Answer the
// position behind the number, or null.
const char* ZParseDouble(const char* text, const char* end, double& value);
const char* ZParseInteger(const char* text, const char* end, int& value);
} // namespace vyxplugins_200602
