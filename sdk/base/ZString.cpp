/*
 * Implements an owned, zero-terminated byte text whose buffer pointer also tells its state: the
 * shared empty or invalid sentinel, the inline array, or a heap block. Copied text goes through
 * CopyFrom and formatted numbers through SetNumber, both ending in Allocate, while appends go
 * through AppendBytes. A null source text or a failed allocation on these paths leaves the invalid
 * sentinel. Derived texts such as Sub, Pad and Upper are new strings and leave the source alone.
 * Searches and comparisons use zero-terminated scans, so they stop at the first zero byte even
 * when the stored length runs on.
 */
#include "sdk/base/ZString.h"

#include <cctype>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace vyxplugins_200602_ZBaselib
{
// Empty sentinel first, invalid sentinel second; both hold a NUL and are never written.
char ZString::sSentinels[2] = {0, 0};

namespace
{
// Appends' and joins' lengths are checked against this so that lengths stay in an int.
bool SumFits(int a, int b)
{
    // Written as a subtraction so that the test itself cannot overflow, which needs a to be zero
    // or more. The 1 held back is for the terminator: with a at INT_MAX - 1, no b above 0 fits.
    return b <= INT_MAX - 1 - a;
}

int Sign(int v)
{
    return v < 0 ? -1 : (v > 0 ? 1 : 0);
}

// Finds token `index` (runs of non-delimiters) of a NUL-terminated text; answers its start
// and length, or false. Counting and extraction share this walk, so they always agree.
bool LocateToken(const char* text, const char* delimiters, int index, int* start, int* length, int* count)
{
    // Null delimiters count as none, which makes a whole non-empty text one token.
    const char* delims = delimiters ? delimiters : "";
    const char* p = text;
    int n = 0;
    for (;;)
    {
        // For ",a,,b" split at "," the walk finds "a" at 1 and "b" at 4 and ends with n = 2, since
        // neighbouring delimiters are skipped as one run.
        p += strspn(p, delims);
        if (!*p) break;
        size_t len = strcspn(p, delims);
        if (n == index)
        {
            *start = static_cast<int>(p - text);
            *length = static_cast<int>(len);
            return true;
        }
        ++n;
        p += len;
    }
    if (count) *count = n;
    return false;
}
} // namespace

// The other constructors run this one first because CopyFrom, SetNumber and SetInvalid examine the
// old mBuffer through IsHeap and would otherwise read an unset pointer.
ZString::ZString() noexcept : mBuffer(EmptyText()), mLength(0), mCapacity(0)
{
    mInline[0] = 0;
}

ZString::ZString(const char* text) : ZString()
{
    if (!text)
        SetInvalid();
    else
    {
        size_t n = strlen(text);
        if (n > static_cast<size_t>(INT_MAX - 1))
            SetInvalid();
        else
            CopyFrom(text, static_cast<int>(n));
    }
}

// Copies exactly count bytes without looking for a terminator, so that many must be readable, and
// zero bytes among them become part of the length.
ZString::ZString(const char* text, int count) : ZString()
{
    if (!text || count < 0)
        SetInvalid();
    else
        CopyFrom(text, count);
}

ZString::ZString(const ZString& other) : ZString()
{
    if (!other.IsValid())
        SetInvalid();
    else
        CopyFrom(other.mBuffer, other.mLength);
}

ZString::ZString(ZString&& other) noexcept : ZString()
{
    *this = static_cast<ZString&&>(other);
}

ZString::ZString(int value) : ZString()
{
    SetNumber("%d", 0, true, value);
}
ZString::ZString(float value) : ZString()
{
    SetNumber("%f", value, false, 0);
}
ZString::ZString(double value) : ZString()
{
    SetNumber("%f", value, false, 0);
}

ZString::ZString(char c, int count) : ZString()
{
    if (count > 0 && ResetToLength(count)) memset(mBuffer, c, static_cast<size_t>(count));
}

ZString::ZString(char c) : ZString(c, 1) {}

ZString::~ZString()
{
    ReleaseHeap();
    mBuffer = EmptyText();
    mLength = mCapacity = 0;
}

bool ZString::IsValid() const
{
    return mBuffer != InvalidText();
}

// Ownership is read from the pointer alone. Since mBuffer may point into this object's own
// mInline, a ZString must not be moved by copying its raw bytes: the copy would take the other
// object's inline array for a heap block and free it.
bool ZString::IsHeap() const
{
    return mBuffer != EmptyText() && mBuffer != InvalidText() && mBuffer != mInline;
}

// Leaves mBuffer pointing at the freed block, so each caller has to give it a new value right
// after.
void ZString::ReleaseHeap()
{
    if (IsHeap()) ZDeallocate(mBuffer);
}

void ZString::SetInvalid()
{
    ReleaseHeap();
    mBuffer = InvalidText();
    mLength = mCapacity = 0;
}

// Sets pointer, length and terminator for n characters but copies no text. The old block still
// comes back through oldHeap when ZAllocate fails; only a negative n has it freed here.
bool ZString::Allocate(int n, char** oldHeap)
{
    *oldHeap = IsHeap() ? mBuffer : nullptr;
    if (n < 0)
    {
        ZDeallocate(*oldHeap);
        *oldHeap = nullptr;
        mBuffer = InvalidText();
        mLength = mCapacity = 0;
        return false;
    }
    mBuffer = mInline;
    mLength = mCapacity = 0;
    mInline[0] = 0;
    // Zero characters give a valid empty text in mInline rather than the empty sentinel, so
    // emptiness has to be tested by mLength and not by the pointer.
    if (n == 0) return true;
    // 62 characters give 63 < 64 and stay inline, leaving the last byte free for operator[]. 63
    // characters give 64 < 64, which is false, so they take a heap block of 64 bytes.
    if (n + 1 < static_cast<int>(sizeof(mInline)))
        mBuffer = mInline;
    else
    {
        char* block = static_cast<char*>(ZAllocate(static_cast<size_t>(n) + 1));
        if (!block)
        {
            mBuffer = InvalidText();
            return false;
        }
        mBuffer = block;
    }
    mLength = mCapacity = n;
    mBuffer[n] = 0;
    return true;
}

bool ZString::CopyFrom(const char* text, int n)
{
    char* old;
    if (!Allocate(n, &old))
    {
        ZDeallocate(old);
        return false;
    }
    if (n > 0) memmove(mBuffer, text, static_cast<size_t>(n)); // the source may lie in our own text
    // The old heap block is freed only after the copy because text may point into it.
    ZDeallocate(old);
    return true;
}

// The old text is lost. On success the length is n at once, so the caller must fill all n bytes
// before anything reads them; on failure the string is invalid.
bool ZString::ResetToLength(int n)
{
    char* old;
    bool ok = Allocate(n, &old);
    ZDeallocate(old);
    return ok;
}

bool ZString::AppendBytes(const char* text, int n)
{
    // An invalid string refuses further appends until it is assigned or cleared, so one IsValid
    // call after a chain of += also reveals an earlier failure.
    if (!IsValid()) return false;
    if (n <= 0) return true;
    if (!SumFits(mLength, n))
    {
        SetInvalid();
        return false;
    }
    int total = mLength + n;
    // In place when the buffer has room: a heap block of that capacity, or the inline buffer.
    bool room =
        (IsHeap() && total <= mCapacity) || ((mBuffer == mInline || mLength == 0) && total <= kInlineChars);
    // With 60 characters inline, adding 2 makes 62 and stays in place, while adding 3 makes 63 and
    // goes on to the heap block below.
    if (room)
    {
        if (mBuffer != mInline && !IsHeap())
        {
            mBuffer = mInline; // leaving a sentinel for the inline buffer
            mLength = 0;
        }
        memmove(mBuffer + mLength, text, static_cast<size_t>(n));
        mLength = total;
        if (mBuffer == mInline) mCapacity = total;
        mBuffer[total] = 0;
        return true;
    }
    // The new bytes may lie inside the old text, which stays alive until both are copied.
    int oldLength = mLength;
    char* oldText = mBuffer;
    // The block fits the new text exactly, so the next append to it allocates and copies again.
    // For long texts built in many steps, one ResetToLength to the final size is cheaper.
    char* block = static_cast<char*>(ZAllocate(static_cast<size_t>(total) + 1));
    if (!block)
    {
        SetInvalid();
        return false;
    }
    memcpy(block, oldText, static_cast<size_t>(oldLength));
    memcpy(block + oldLength, text, static_cast<size_t>(n));
    block[total] = 0;
    ReleaseHeap();
    mBuffer = block;
    mLength = mCapacity = total;
    return true;
}

// The isInt flag picks the argument passed on, because snprintf needs an int for "%d" and a double
// for "%f". 1.5 measures as n = 8 for "1.500000", and the second call gets n + 1 to make room for
// the terminator.
void ZString::SetNumber(const char* format, double value, bool isInt, int intValue)
{
    // The text is measured first, so no value is too long for its buffer.
    int n = isInt ? snprintf(nullptr, 0, format, intValue) : snprintf(nullptr, 0, format, value);
    if (n < 0 || !ResetToLength(n))
    {
        SetInvalid();
        return;
    }
    if (isInt)
        snprintf(mBuffer, static_cast<size_t>(n) + 1, format, intValue);
    else
        snprintf(mBuffer, static_cast<size_t>(n) + 1, format, value);
}

ZString& ZString::operator=(const ZString& other)
{
    if (this == &other) return *this;
    if (!other.IsValid())
        SetInvalid();
    else
        CopyFrom(other.mBuffer, other.mLength);
    return *this;
}

ZString& ZString::operator=(ZString&& other) noexcept
{
    if (this == &other) return *this;
    // Only a heap block changes hands, leaving the source empty. An inline source is copied and
    // keeps its text, so callers must not count on a moved-from string being empty.
    if (other.IsHeap())
    {
        ReleaseHeap();
        mBuffer = other.mBuffer;
        mLength = other.mLength;
        mCapacity = other.mCapacity;
        other.mBuffer = EmptyText();
        other.mLength = other.mCapacity = 0;
    }
    else if (!other.IsValid())
        SetInvalid();
    else
        CopyFrom(other.mBuffer, other.mLength); // inline or empty: never allocates
    return *this;
}

ZString& ZString::operator=(const char* text)
{
    if (!text)
        SetInvalid();
    else
    {
        size_t n = strlen(text);
        if (n > static_cast<size_t>(INT_MAX - 1))
            SetInvalid();
        else
            CopyFrom(text, static_cast<int>(n));
    }
    return *this;
}

ZString& ZString::operator=(int value)
{
    SetNumber("%d", 0, true, value);
    return *this;
}

ZString& ZString::operator=(float value)
{
    SetNumber("%f", value, false, 0);
    return *this;
}

ZString& ZString::operator=(double value)
{
    SetNumber("%f", value, false, 0);
    return *this;
}

// Stops at maxCount or at the terminator, whichever comes first, so text needs no terminator
// within maxCount characters. A maxCount of zero or less gives a valid empty string.
ZString& ZString::Assign(int maxCount, const char* text)
{
    if (!text)
    {
        SetInvalid();
        return *this;
    }
    int n = 0;
    while (n < maxCount && text[n])
        ++n;
    CopyFrom(text, n);
    return *this;
}

void ZString::Clear()
{
    ReleaseHeap();
    mBuffer = EmptyText();
    mLength = mCapacity = 0;
}

char& ZString::operator[](int index)
{
    // Both sentinels have length 0, so no index passes this test for them and a write through the
    // result cannot reach the bytes that all strings share.
    if (index >= 0 && index < mLength) return mBuffer[index];
    mInline[sizeof(mInline) - 1] = 0;
    return mInline[sizeof(mInline) - 1];
}

char ZString::GetAt(int index) const
{
    return (index >= 0 && index < mLength) ? mBuffer[index] : 0;
}

ZString& ZString::operator+=(const ZString& other)
{
    if (!other.IsValid())
        SetInvalid();
    else
        AppendBytes(other.mBuffer, other.mLength);
    return *this;
}

ZString& ZString::operator+=(const char* text)
{
    if (!text)
        SetInvalid();
    else
    {
        size_t n = strlen(text);
        if (n > static_cast<size_t>(INT_MAX - 1))
            SetInvalid();
        else
            AppendBytes(text, static_cast<int>(n));
    }
    return *this;
}

// Unlike Assign, a maxCount of zero or less makes the string invalid here.
ZString& ZString::AppendN(const char* text, int maxCount)
{
    if (!text || maxCount <= 0)
    {
        SetInvalid();
        return *this;
    }
    int n = 0;
    while (n < maxCount && text[n])
        ++n;
    AppendBytes(text, n);
    return *this;
}

ZString& ZString::operator+=(char c)
{
    AppendBytes(&c, 1);
    return *this;
}

ZString& ZString::operator+=(int value)
{
    return *this += ZString(value);
}
ZString& ZString::operator+=(float value)
{
    return *this += ZString(value);
}
ZString& ZString::operator+=(double value)
{
    return *this += ZString(value);
}

ZString operator+(const ZString& a, const ZString& b)
{
    ZString r;
    // The order of the tests matters: the lengths are added only after SumFits has shown that the
    // sum stays in an int.
    if (!a.IsValid() || !b.IsValid() || !SumFits(a.GetLen(), b.GetLen()) ||
        !r.ResetToLength(a.GetLen() + b.GetLen()))
        return ZString(nullptr);
    memcpy(r.Buffer(), a.Buffer(), static_cast<size_t>(a.GetLen()));
    memcpy(r.Buffer() + a.GetLen(), b.Buffer(), static_cast<size_t>(b.GetLen()));
    return r;
}

ZString operator+(const ZString& a, const char* b)
{
    if (!b) return ZString(nullptr);
    ZString r(a);
    r += b;
    return r;
}

ZString operator+(const ZString& a, char b)
{
    ZString r(a);
    r += b;
    return r;
}

ZString operator+(const ZString& a, int b)
{
    return a + ZString(b);
}
ZString operator+(const ZString& a, float b)
{
    return a + ZString(b);
}
ZString operator+(const ZString& a, double b)
{
    return a + ZString(b);
}

// start is clamped to 0..mLength, so the scan begins no later than the terminator. strchr also
// matches the terminator, so searching for a zero character finds the end of the text instead of
// answering -1.
int ZString::Find(char c, int start) const
{
    if (start < 0) start = 0;
    if (start > mLength) start = mLength;
    const char* p = strchr(mBuffer + start, c);
    return p ? static_cast<int>(p - mBuffer) : -1;
}

int ZString::Find(const char* pattern, int start) const
{
    // A null pattern answers 0, while an empty one answers the clamped start because strstr
    // matches it at once.
    if (!pattern) return 0;
    if (start < 0) start = 0;
    if (start > mLength) start = mLength;
    const char* p = strstr(mBuffer + start, pattern);
    return p ? static_cast<int>(p - mBuffer) : -1;
}

int ZString::FindOneOf(const char* characters, int start) const
{
    if (!characters) return -1;
    if (start < 0) start = 0;
    if (start > mLength) start = mLength;
    const char* p = strpbrk(mBuffer + start, characters);
    return p ? static_cast<int>(p - mBuffer) : -1;
}

int ZString::ReverseFind(char c) const
{
    const char* p = strrchr(mBuffer, c);
    return p ? static_cast<int>(p - mBuffer) : -1;
}

int ZString::GetTokenCount(const char* delimiters) const
{
    int start, length, count = 0;
    // LocateToken fills count only when the text runs out, so the index asked for must be one that
    // no text can reach.
    LocateToken(mBuffer, delimiters, INT_MAX, &start, &length, &count);
    return count;
}

// An index outside the tokens gives a valid empty string, not an invalid one. start and length are
// set only when LocateToken answers true.
ZString ZString::GetToken(int index, const char* delimiters) const
{
    int start, length;
    if (index < 0 || !LocateToken(mBuffer, delimiters, index, &start, &length, nullptr)) return ZString();
    return ZString(mBuffer + start, length);
}

// Null compares as the empty text, and an invalid string equals it too, so only IsValid tells the
// two states apart.
int ZString::Compare(const char* text) const
{
    return Sign(strcmp(mBuffer, text ? text : ""));
}

int ZString::CompareNoCase(const char* text) const
{
    const unsigned char* a = reinterpret_cast<const unsigned char*>(mBuffer);
    const unsigned char* b = reinterpret_cast<const unsigned char*>(text ? text : "");
    for (;; ++a, ++b)
    {
        // The bytes are read as unsigned because toupper is not defined for negative values other
        // than EOF. The zero test can wait until after the comparison, since equal zeros mean that
        // both texts ended together.
        int ca = toupper(*a), cb = toupper(*b);
        if (ca != cb) return ca < cb ? -1 : 1;
        if (!ca) return 0;
    }
}

ZString ZString::Sub(int start, int count) const
{
    // A start equal to mLength is allowed and gives a valid empty text; one past it gives an
    // invalid string.
    if (!IsValid() || count < 0 || start < 0 || start > mLength) return ZString(nullptr);
    // Compared by subtraction because start + count could overflow. For "hello" with start 3 and
    // count 10, count becomes 2 and the result is "lo".
    if (count > mLength - start) count = mLength - start;
    return ZString(mBuffer + start, count);
}

ZString ZString::Mid(int start, int count) const
{
    return Sub(start, count);
}
ZString ZString::Mid(int start) const
{
    // A negative start is passed on with count 0, which avoids an overflowing subtraction; Sub
    // then refuses it.
    return Sub(start, start >= 0 ? mLength - start : 0);
}
ZString ZString::Left(int count) const
{
    return Sub(0, count);
}
ZString ZString::Right(int count) const
{
    // Right(3) of "hello" starts at 2 and gives "llo". A count past the length starts at 0 and
    // gives the whole text, and a negative count is refused by Sub.
    return Sub(count >= 0 && count < mLength ? mLength - count : 0, count);
}

ZString ZString::Upper() const
{
    // If this copy fails, r has length 0, so the loop does nothing and the invalid string is
    // returned. Lower and Reverse rely on the same.
    ZString r(*this);
    for (int i = 0; i < r.mLength; ++i)
        r.mBuffer[i] = static_cast<char>(toupper(static_cast<unsigned char>(r.mBuffer[i])));
    return r;
}

ZString ZString::Lower() const
{
    ZString r(*this);
    for (int i = 0; i < r.mLength; ++i)
        r.mBuffer[i] = static_cast<char>(tolower(static_cast<unsigned char>(r.mBuffer[i])));
    return r;
}

ZString ZString::Reverse() const
{
    ZString r(*this);
    for (int i = 0, j = r.mLength - 1; i < j; ++i, --j)
    {
        char t = r.mBuffer[i];
        r.mBuffer[i] = r.mBuffer[j];
        r.mBuffer[j] = t;
    }
    return r;
}

ZString ZString::Trim(int mode) const
{
    if (!IsValid()) return ZString(nullptr);
    int begin = 0, end = mLength;
    if (mode != 0)
        while (begin < end && isspace(static_cast<unsigned char>(mBuffer[begin])))
            ++begin;
    // begin is the lower bound here, so a text of nothing but white space ends with begin equal to
    // end and gives an empty string.
    if (mode != 1)
        while (end > begin && isspace(static_cast<unsigned char>(mBuffer[end - 1])))
            --end;
    return ZString(mBuffer + begin, end - begin);
}

ZString ZString::Pad(int kind, int width, char fill) const
{
    if (!IsValid()) return ZString(nullptr);
    if (width < 0) width = 0;
    // A text longer than width keeps its first characters whatever the kind. Centring "abc" in
    // width 8 gives kept 3, fillCount 5 and left 2, so two fill characters go before the text and
    // three after it.
    int kept = mLength < width ? mLength : width;
    int left = 0;
    int fillCount = width - kept;
    if (kind == 1)
        left = fillCount;
    else if (kind == 2)
        left = fillCount / 2;
    else if (kind != 0)
        fillCount = 0;
    ZString r;
    if (!r.ResetToLength(kept + fillCount)) return r;
    // The whole result is filled first and the kept text laid over it, so the right-hand padding
    // needs no step of its own.
    memset(r.mBuffer, fill, static_cast<size_t>(kept + fillCount));
    memcpy(r.mBuffer + left, mBuffer, static_cast<size_t>(kept));
    return r;
}

ZString ZString::CrLfToLf() const
{
    ZString r;
    int n = 0;
    // This condition must match the one in the copying loop, or the output would not fit the n
    // characters reserved. Only a CR directly before an LF is dropped: "\r\r\n" becomes "\r\n".
    for (int i = 0; i < mLength; ++i)
        if (!(mBuffer[i] == '\r' && i + 1 < mLength && mBuffer[i + 1] == '\n')) ++n;
    if (!r.ResetToLength(n)) return r;
    char* out = r.mBuffer;
    for (int i = 0; i < mLength; ++i)
        if (!(mBuffer[i] == '\r' && i + 1 < mLength && mBuffer[i + 1] == '\n')) *out++ = mBuffer[i];
    return r;
}

ZString ZString::LfToCrLf() const
{
    ZString r;
    // Counted in a wider type because a text made only of LFs doubles in length. "a\nb\r\n" has 5
    // characters and one LF without a CR before it, so n becomes 6.
    long long n = mLength;
    for (int i = 0; i < mLength; ++i)
        if (mBuffer[i] == '\n' && (i == 0 || mBuffer[i - 1] != '\r')) ++n;
    if (n > INT_MAX - 1 || !r.ResetToLength(static_cast<int>(n))) return ZString(nullptr);
    char* out = r.mBuffer;
    for (int i = 0; i < mLength; ++i)
    {
        if (mBuffer[i] == '\n' && (i == 0 || mBuffer[i - 1] != '\r')) *out++ = '\r';
        *out++ = mBuffer[i];
    }
    return r;
}

// Replaces only the first match at or after start; a null replacement deletes it. The string is
// unchanged whenever the answer is false, because the result is built apart and moved in last.
bool ZString::FindAndReplace(const char* pattern, const char* replacement, int start)
{
    if (!IsValid() || !pattern || !*pattern) return false;
    int at = Find(pattern, start);
    if (at < 0) return false;
    if (!replacement) replacement = "";
    size_t patternLength = strlen(pattern);
    size_t replacementLength = strlen(replacement);
    // Replacing "-" by "::" in "a-b-c" gives at 1, tail 3 and total 6, for "a::b-c".
    size_t tail = static_cast<size_t>(mLength) - static_cast<size_t>(at) - patternLength;
    size_t total = static_cast<size_t>(at) + replacementLength + tail;
    // The result is built in a string of its own exact size, so no length is refused.
    ZString r;
    if (total > static_cast<size_t>(INT_MAX - 1) || !r.ResetToLength(static_cast<int>(total))) return false;
    memcpy(r.mBuffer, mBuffer, static_cast<size_t>(at));
    memcpy(r.mBuffer + at, replacement, replacementLength);
    memcpy(r.mBuffer + at + replacementLength, mBuffer + at + patternLength, tail);
    *this = static_cast<ZString&&>(r);
    return true;
}

int ZString::Utf8ToAscii(const char* utf8, char* out, int size, char replacement)
{
    if (!out || size <= 0) return 0;
    int n = 0;
    bool skipping = false;
    // The limit of size - 1 keeps a byte for the terminator, which the returned count leaves out.
    // A size of 1 therefore writes just the terminator and answers 0.
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(utf8 ? utf8 : "");
         *p && n < size - 1; ++p)
    {
        // Bytes with both top bits set start a multi-byte character. The bytes C3 A9 give one
        // replacement for C3, then A9 is skipped; a continuation byte with no such start before it
        // is copied unchanged.
        if ((*p & 0xC0) == 0xC0)
        {
            out[n++] = replacement;
            skipping = true;
        }
        else if (skipping && (*p & 0xC0) == 0x80)
            continue;
        else
        {
            skipping = false;
            out[n++] = static_cast<char>(*p);
        }
    }
    out[n] = 0;
    return n;
}

ZString* ZStringPtrCreate()
{
    return new ZString();
}

ZString* ZStringPtrEnsure(ZString* s)
{
    // An existing string is handed back untouched; a new one belongs to the caller, who frees it
    // with ZStringPtrDelete.
    return s ? s : ZStringPtrCreate();
}

void ZStringPtrDelete(ZString* s)
{
    delete s;
}

ZString* ZStringPtrReleaseIfEmpty(ZString* s)
{
    // An invalid string has length 0 and is deleted as well. The caller must store the answer in
    // place of its pointer, which may now refer to a deleted object.
    if (s && s->IsEmpty())
    {
        delete s;
        return nullptr;
    }
    return s;
}

const ZString* ZStringPtrOrEmpty(const ZString* s)
{
    // One shared object serves every null, so the result must not be passed to ZStringPtrDelete.
    static const ZString sEmpty;
    return s ? s : &sEmpty;
}
} // namespace vyxplugins_200602_ZBaselib
