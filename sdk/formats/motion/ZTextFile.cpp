#include "sdk/formats/motion/ZTextFile.h"

#include "platform/Folders.h"
#include "sdk/base/ZDecimalText.h"
#include "sdk/base/ZHookMemory.h"

#include <sys/stat.h>

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <locale.h>
#include <strings.h>

namespace vyxplugins_200602
{
using namespace vyxplugins_200602_ZBaselib;

char ZTextFile::sEmptyLine[1] = {0};

namespace
{
inline bool IsCSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
inline bool IsNumberChar(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '.' || c == '+' ||
           c == '-';
}
inline bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}
// Whether p lies inside [text, end); a null end stands for the text's terminating NUL.
inline bool In(const char* p, const char* end)
{
    return end ? p < end : *p != 0;
}
// The end of the run of characters a number can be made of; the line is NUL-terminated, so
// this never needs the line's length (which would make a long line quadratic).
inline const char* NumberSpanEnd(const char* p, const char* end)
{
    while (In(p, end) && IsNumberChar(*p))
        ++p;
    return p;
}
inline char Lower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// The C locale for printing, made once.
locale_t CLocale()
{
    static locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return c;
}
// Over white space and one sign, as sscanf does before a number.
const char* SkipSpaceAndSign(const char* p, const char* end, bool& negative)
{
    while (In(p, end) && IsCSpace(*p))
        ++p;
    negative = In(p, end) && *p == '-';
    if (In(p, end) && (*p == '-' || *p == '+')) ++p;
    return p;
}
} // namespace

const char* ZParseDouble(const char* text, const char* end, double& value)
{
    bool negative = false;
    const char* p = text ? SkipSpaceAndSign(text, end, negative) : nullptr;
    if (!p || !In(p, end) || *p == '-' || *p == '+') return nullptr;
    double v = 0.0;
    // Short decimals in one step; a "0x" prefix stops the short reader at its "x" and is read
    // below as hexadecimal.
    const char* shortEnd = end ? ZReadShortDecimal(p, end, v) : ZReadShortDecimal(p, v);
    if (shortEnd && !(In(shortEnd, end) && (*shortEnd == 'x' || *shortEnd == 'X')))
    {
        value = negative ? -v : v;
        return shortEnd;
    }
    const char* spanEnd = NumberSpanEnd(p, end);
    std::from_chars_result r;
    if (spanEnd - p > 2 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X'))
    {
        r = std::from_chars(p + 2, spanEnd, v, std::chars_format::hex);
        if (r.ec == std::errc::invalid_argument)
        {
            // "0x" with no hexadecimal digits reads as the number 0, as strtod does.
            v = 0.0;
            r.ptr = p + 1;
            r.ec = std::errc();
        }
    }
    else
    {
        r = std::from_chars(p, spanEnd, v, std::chars_format::general);
    }
    if (r.ec == std::errc::result_out_of_range)
    {
        // As strtod: overflow gives infinity, underflow zero; either way the text was a number.
        const char* q = p;
        while (q < spanEnd && ((*q >= '0' && *q <= '9') || *q == '.'))
            ++q;
        if (q < spanEnd && (*q == 'e' || *q == 'E'))
        {
            const char* e = q + 1;
            if (e < spanEnd && (*e == '+' || *e == '-')) ++e;
            bool negExp = q + 1 < spanEnd && q[1] == '-';
            while (e < spanEnd && *e >= '0' && *e <= '9')
                ++e;
            v = negExp ? 0.0 : HUGE_VAL;
            r.ptr = e;
        }
        else
        {
            v = HUGE_VAL;
            r.ptr = q;
        }
        r.ec = std::errc();
    }
    if (r.ec != std::errc()) return nullptr;
    value = negative ? -v : v;
    return r.ptr;
}

const char* ZParseInteger(const char* text, const char* end, int& value)
{
    bool negative = false;
    const char* p = text ? SkipSpaceAndSign(text, end, negative) : nullptr;
    if (!p || !In(p, end) || *p < '0' || *p > '9') return nullptr;
    const char* spanEnd = p;
    while (In(spanEnd, end) && *spanEnd >= '0' && *spanEnd <= '9')
        ++spanEnd;
    long long v = 0;
    auto r = std::from_chars(p, spanEnd, v);
    if (r.ec != std::errc()) return nullptr; // out of range is refused, never wrapped
    if (negative) v = -v;
    if (v < INT32_MIN || v > INT32_MAX) return nullptr;
    value = static_cast<int>(v);
    return r.ptr;
}

ZTextFile::ZTextFile(const char* kindName, const char* blanks, const char* comments, bool caseSensitive,
                     bool messagesEnabled)
    : mMessagesEnabled(messagesEnabled), mCaseSensitive(caseSensitive), mBlanks(blanks ? blanks : ""),
      mDelimiters(blanks ? blanks : ""), mComments(comments ? comments : ""), mKindName(kindName ? kindName : "")
{
    // The buffer comes with the first source, sized to it: until then every read fails cleanly.
    mBuffer = sEmptyLine;
    mLine = mCursor = mBuffer;
    BuildCharClasses();
}

bool ZTextFile::Reserve(int capacity)
{
    if (mCapacity >= capacity) return true;
    char* buffer = static_cast<char*>(ZMalloc(static_cast<size_t>(capacity)));
    if (!buffer) return false;
    if (mBuffer != sEmptyLine) ZFree(mBuffer);
    mBuffer = buffer;
    mCapacity = capacity;
    EmptyLine();
    return true;
}

ZTextFile::~ZTextFile()
{
    // A "w" file still open is completed as Close completes it.
    if (mAtomic)
        Close();
    else if (mStream)
        fclose(mStream);
    if (mBuffer != sEmptyLine) ZFree(mBuffer);
}

void ZTextFile::BuildCharClasses()
{
    std::memset(mCharClass, 0, sizeof mCharClass);
    for (const char* c = mBlanks; *c; ++c)
        mCharClass[static_cast<unsigned char>(*c)] |= kBlank;
    for (const char* c = mComments; *c; ++c)
        mCharClass[static_cast<unsigned char>(*c)] |= kComment;
    for (const char* c = mDelimiters; *c; ++c)
        mCharClass[static_cast<unsigned char>(*c)] |= kDelimiter;
}

void ZTextFile::EmptyLine()
{
    if (mCapacity > 0) mBuffer[0] = 0;
    mLine = mCursor = mBuffer;
}

void ZTextFile::ResetReading()
{
    if (mStream && !mAtomic) fclose(mStream);
    mStream = nullptr;
    mMemory = nullptr;
    mMemorySize = mMemoryRead = 0;
    mNext = mFill = 0;
    mSourceEnd = true;
    mEnd = true;
    mAtStart = true;
    EmptyLine();
}

bool ZTextFile::Open(const char* path, const char* mode)
{
    mLineNumber = 0;
    mFirstError.Clear();
    if (!path || !mode) return false;
    Abort();
    ResetReading();
    // A failed allocation leaves the buffer as it was: reads through a smaller one still work.
    Reserve(kInitialCapacity);
    FILE* stream = nullptr;
    // A file written in full replaces its target only when complete (a failed export leaves
    // the old file as it was); devices and other special files are written in place.
    struct stat st;
    const bool special = stat(path, &st) == 0 && !S_ISREG(st.st_mode);
    if (std::strcmp(mode, "w") == 0 && !special)
    {
        mAtomic = vyxplugins_200602_ZBaselib::ZNew<vyxplatform::AtomicFileWriter>();
        stream = mAtomic ? mAtomic->Begin(path) : nullptr;
        if (!stream) Abort();
    }
    else
    {
        stream = fopen(path, mode);
    }
    if (!stream)
    {
        mEnd = true;
        return false;
    }
    mStream = stream;
    mEnd = false;
    // Only a file opened for reading has a first line; reading a write-only stream would leave
    // its error flag set.
    if (mode[0] == 'r' && fseek(mStream, 0, SEEK_SET) == 0)
    {
        mSourceEnd = false;
        ReadLine();
    }
    return true;
}

void ZTextFile::Abort()
{
    if (!mAtomic) return;
    mAtomic->Abort();
    vyxplugins_200602_ZBaselib::ZDelete(mAtomic);
    mAtomic = nullptr;
    mStream = nullptr;
    mEnd = true;
}

bool ZTextFile::OpenMemory(const void* data, size_t size)
{
    mLineNumber = 0;
    mFirstError.Clear();
    Abort();
    ResetReading();
    // An empty view still opens (at its end); only a missing one with a size does not.
    static const char kNothing = 0;
    if (!data && size > 0) return false;
    // Room for the whole text, its NUL and a free byte never needs to grow, so it reads as
    // a buffer of the usual size does; a motion file of a few lines then costs no 10 KB.
    Reserve(size < static_cast<size_t>(kInitialCapacity) - 2 ? static_cast<int>(size) + 2 : kInitialCapacity);
    mMemory = data ? static_cast<const char*>(data) : &kNothing;
    mMemorySize = data ? size : 0;
    mSourceEnd = false;
    mEnd = false;
    ReadLine();
    return true;
}

bool ZTextFile::Close()
{
    bool ok = false;
    if (mAtomic)
    {
        ok = !mPrintFailed && mAtomic->Commit();
        if (!ok) mAtomic->Abort();
        vyxplugins_200602_ZBaselib::ZDelete(mAtomic);
        mAtomic = nullptr;
        mStream = nullptr;
    }
    else if (mStream)
    {
        ok = fclose(mStream) == 0 && !mPrintFailed;
        mStream = nullptr;
    }
    else if (mMemory)
    {
        ok = true;
    }
    ResetReading();
    mLineNumber = 0;
    return ok;
}

bool ZTextFile::Rewind()
{
    if (mMemory)
    {
        mMemoryRead = 0;
    }
    else
    {
        if (!mStream || mAtomic || fseek(mStream, 0, SEEK_SET) != 0) return false;
        clearerr(mStream);
    }
    mNext = mFill = 0;
    mSourceEnd = false;
    mAtStart = true;
    // Lines are counted again from the start, so that errors name the line they are on.
    mLineNumber = 0;
    mFirstError.Clear();
    return ReadLine();
}

size_t ZTextFile::GetBytesLeft() const
{
    const size_t buffered = mFill > mNext ? static_cast<size_t>(mFill - mNext) : 0;
    if (mMemory) return buffered + (mMemorySize - mMemoryRead);
    if (!mStream || mAtomic) return 0;
    struct stat st;
    const off_t at = ftello(mStream);
    if (at < 0 || fstat(fileno(mStream), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < at) return 0;
    return buffered + static_cast<size_t>(st.st_size - at);
}

bool ZTextFile::Fill()
{
    const size_t room = static_cast<size_t>(mCapacity - 1 - mFill);
    size_t got = 0;
    if (mMemory)
    {
        got = mMemorySize - mMemoryRead < room ? mMemorySize - mMemoryRead : room;
        std::memcpy(mBuffer + mFill, mMemory + mMemoryRead, got);
        mMemoryRead += got;
    }
    else if (mStream && !mAtomic)
    {
        got = fread(mBuffer + mFill, 1, room, mStream);
    }
    mFill += static_cast<int>(got);
    if (got == 0) mSourceEnd = true;
    return got > 0;
}

bool ZTextFile::Grow()
{
    // By at least one step, by half the buffer once it is large, so that a very long line costs
    // linear time.
    const int step = mCapacity / 2 > kGrowStep ? mCapacity / 2 : kGrowStep;
    if (mCapacity > kMaxLineLength - step)
    {
        mLineTooLong = true;
        Error("Line longer than %d characters\n", kMaxLineLength);
        return false;
    }
    char* grown = static_cast<char*>(ZRealloc(mBuffer, static_cast<size_t>(mCapacity) + step));
    if (!grown)
    {
        Error("Out of memory for a line of %d characters\n", mCapacity);
        return false;
    }
    mBuffer = grown;
    mCapacity += step;
    return true;
}

bool ZTextFile::NextPhysicalLine(char*& line)
{
    for (;;)
    {
        char* start = mBuffer + mNext;
        const size_t held = static_cast<size_t>(mFill - mNext);
        if (char* feed = held ? static_cast<char*>(std::memchr(start, '\n', held)) : nullptr)
        {
            *feed = 0; // one '\n' at the end goes; a '\r' before it stays (a blank where the set has it)
            mNext = static_cast<int>(feed + 1 - mBuffer);
            line = start;
            return true;
        }
        if (mSourceEnd)
        {
            if (held == 0) return false;
            mBuffer[mFill] = 0; // the last line has no '\n'
            mNext = mFill;
            line = start;
            return true;
        }
        // The unfinished line moves to the front; when it fills the whole buffer, the buffer grows.
        if (mNext > 0)
        {
            std::memmove(mBuffer, start, held);
            mFill = static_cast<int>(held);
            mNext = 0;
        }
        if (mFill >= mCapacity - 1 && !Grow()) return false;
        Fill();
    }
}

bool ZTextFile::ReadLine()
{
    mLineTooLong = false;
    for (;;)
    {
        char* line = nullptr;
        if (mCapacity < 2 || !IsOpen() || mAtomic || !NextPhysicalLine(line))
        {
            mSourceEnd = true;
            mNext = mFill = 0;
            mEnd = true;
            EmptyLine();
            return false;
        }
        ++mLineNumber;
        // Editors that save UTF-8 may put a byte-order mark before the first line.
        if (mAtStart && std::strncmp(line, "\xEF\xBB\xBF", 3) == 0) line += 3;
        mAtStart = false;
        // Blank and comment-only lines are skipped (a comment character counts before a blank).
        char* p = line;
        while ((mCharClass[static_cast<unsigned char>(*p)] & (kBlank | kComment)) == kBlank)
            ++p;
        if (!*p || (mCharClass[static_cast<unsigned char>(*p)] & kComment)) continue;
        mLine = line;
        mCursor = p;
        mEnd = false;
        return true;
    }
}

bool ZTextFile::PeekChar(char& c) const
{
    if (!mCursor || !*mCursor) return false;
    c = *mCursor;
    return true;
}

bool ZTextFile::ReadChar(char& c)
{
    if (!PeekChar(c)) return false;
    ++mCursor;
    return true;
}

bool ZTextFile::ReadWord(char* buffer, int maximum)
{
    if (!mCursor || !*mCursor) return false;
    int n = 0;
    while (n < maximum && mCursor[n] && !(mCharClass[static_cast<unsigned char>(mCursor[n])] & kDelimiter))
    {
        buffer[n] = mCursor[n];
        ++n;
    }
    if (maximum >= 0) buffer[n] = 0;
    mCursor = SkipWhiteSpaces(mCursor + n);
    return true;
}

bool ZTextFile::ReadString(ZString& out)
{
    char word[1024];
    if (!ReadWord(word, 1023)) return false;
    out = word;
    return true;
}

bool ZTextFile::ReadInteger(int& value)
{
    if (!mCursor || !*mCursor) return false;
    int v = 0;
    const char* behind = ZParseInteger(mCursor, nullptr, v);
    if (!behind) return false;
    value = v;
    mCursor = SkipWhiteSpaces(const_cast<char*>(behind));
    return true;
}

bool ZTextFile::ReadDouble(double& value, double scale)
{
    if (!mCursor || !*mCursor) return false;
    // "inf" and "-inf" in any case read as the number parser reads them.
    double v = 0.0;
    const char* behind = ZParseDouble(mCursor, nullptr, v);
    if (!behind) return false;
    value = v * scale;
    mCursor = SkipWhiteSpaces(const_cast<char*>(behind));
    return true;
}

bool ZTextFile::ReadDoubles(double* values, int count)
{
    for (int i = 0; i < count; ++i)
    {
        // A short decimal right at the cursor is what ZParseDouble would read (no space before
        // it, one sign at most); anything else goes through ReadDouble.
        const char* p = mCursor;
        if (!p) return false;
        const char* digits = p + (*p == '-');
        double v = 0.0;
        const char* behind = IsDigit(*digits) ? ZReadShortDecimal(digits, v) : nullptr;
        if (behind && *behind != 'x' && *behind != 'X')
        {
            values[i] = *p == '-' ? -v : v;
            mCursor = SkipWhiteSpaces(const_cast<char*>(behind));
        }
        else if (!ReadDouble(values[i], 1.0))
        {
            return false;
        }
    }
    return true;
}

bool ZTextFile::ReadDoublePair(double& first, double& second, double scale)
{
    char* p = mCursor;
    double values[2];
    for (double& v : values)
    {
        if (!p || !*p) return false;
        if (p[0] == '-' && strncasecmp(p + 1, "inf", 3) == 0)
        {
            v = -HUGE_VAL;
            p += 4;
        }
        else if (strncasecmp(p, "inf", 3) == 0)
        {
            v = HUGE_VAL;
            p += 3;
        }
        else
        {
            const char* behind = ZParseDouble(p, nullptr, v);
            if (!behind) return false;
            v *= scale;
            p = const_cast<char*>(behind);
        }
        p = SkipWhiteSpaces(p);
    }
    first = values[0];
    second = values[1];
    mCursor = p;
    return true;
}

bool ZTextFile::ReadVector(double& x, double& y, double& z, double scale)
{
    char* p = mCursor;
    double v[3];
    for (int i = 0; i < 3; ++i)
    {
        if (!p || !*p) return false;
        const char* behind = ZParseDouble(p, nullptr, v[i]);
        if (!behind) return false;
        p = SkipWhiteSpaces(const_cast<char*>(behind));
    }
    x = v[0] * scale;
    y = v[1] * scale;
    z = v[2] * scale;
    mCursor = p;
    return true;
}

const char* ZTextFile::MatchKeyword(const char* text, const ZTextKeyword& entry)
{
    if (!text || !entry.mKeyword) return nullptr;
    const char* k = entry.mKeyword;
    while (*k)
    {
        if (Lower(*k) != Lower(*text)) return nullptr;
        ++k;
        ++text;
    }
    return text;
}

int ZTextFile::FindKeyword(const ZTextKeyword* table) const
{
    if (!mCursor || !table) return -1;
    for (int i = 0; table[i].mKeyword && table[i].mKeyword[0]; ++i)
        if (MatchKeyword(mCursor, table[i])) return i;
    return -1;
}

int ZTextFile::ReadKeyword(ZTextKeyword* table)
{
    int index = FindKeyword(table);
    if (index < 0) return -1;
    mCursor = SkipWhiteSpaces(const_cast<char*>(MatchKeyword(mCursor, table[index])));
    ++table[index].mCount;
    return index;
}

int ZTextFile::ReadValueKeyword(const ZTextKeyword* table)
{
    int index = FindKeyword(table);
    if (index >= 0) mCursor = SkipWhiteSpaces(const_cast<char*>(MatchKeyword(mCursor, table[index])));
    return index;
}

void ZTextFile::ResetKeywordCounts(ZTextKeyword* table)
{
    for (int i = 0; table && table[i].mKeyword && table[i].mKeyword[0]; ++i)
        table[i].mCount = 0;
}

int ZTextFile::CompareText(const char* a, const char* b) const
{
    if (!mCaseSensitive) return strcasecmp(a, b);
    int r = strcmp(a, b);
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

void ZTextFile::Print(int indentation, const char* format, ...)
{
    if (!mStream) return;
    for (int i = 0; i < indentation; ++i)
        if (fputs("  ", mStream) < 0) mPrintFailed = true;
    locale_t previous = uselocale(CLocale());
    va_list args;
    va_start(args, format);
    if (vfprintf(mStream, format, args) < 0) mPrintFailed = true;
    va_end(args);
    uselocale(previous);
}

void ZTextFile::Report(const char* prefix, ZTextFileSink sink, bool keep, const char* format, va_list args)
{
    const bool deliver = mMessagesEnabled && sink;
    if (!deliver && !keep) return;
    char text[kReportSize];
    locale_t previous = uselocale(CLocale());
    int n = snprintf(text, sizeof text, prefix, mKindName, mLineNumber);
    if (n < 0) n = 0;
    if (n < static_cast<int>(sizeof text)) vsnprintf(text + n, sizeof text - n, format, args);
    uselocale(previous);
    if (keep && mFirstError.IsEmpty()) mFirstError = text;
    if (deliver) sink(text);
}

// The three reports differ only in prefix, sink and whether the text is kept.
#define VYX_TEXT_REPORT(prefix, sink, keep)                                                                          \
    va_list args;                                                                                                    \
    va_start(args, format);                                                                                          \
    Report(prefix, sink, keep, format, args);                                                                        \
    va_end(args)

bool ZTextFile::Debug(const char* format, ...)
{
    VYX_TEXT_REPORT("%s read debug (line %d): ", mDebugSink, false);
    return false;
}

bool ZTextFile::Warning(const char* format, ...)
{
    VYX_TEXT_REPORT("%s read warning (line %d): ", mWarningSink, false);
    return false;
}

bool ZTextFile::Error(const char* format, ...)
{
    VYX_TEXT_REPORT("%s read error (line %d): ", mErrorSink, true);
    return true;
}
#undef VYX_TEXT_REPORT

const char* ZTextFile::SetWhiteSpaces(const char* set)
{
    const char* old = mBlanks;
    mBlanks = set ? set : "";
    BuildCharClasses();
    return old;
}

const char* ZTextFile::SetDelimiters(const char* set)
{
    const char* old = mDelimiters;
    mDelimiters = set ? set : "";
    BuildCharClasses();
    return old;
}
} // namespace vyxplugins_200602
