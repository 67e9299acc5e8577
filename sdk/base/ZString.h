#pragma once
// The SDK's byte string: short texts live inside the object, longer ones in a hook-allocated
// block of exactly the text's size. A failed operation leaves a distinct invalid state that
// reads as the empty text and is carried on by copies and concatenations.
#include "sdk/base/ZMemoryHooks.h"

namespace vyxplugins_200602_ZBaselib
{
class ZString : public ZHookAllocated
{
public:
    // Texts of up to this many characters are stored inline and never allocate.
    static constexpr int kInlineChars = 62;

    ZString() noexcept;
    ZString(const char* text);
    ZString(const char* text, int count);
    ZString(const ZString& other);
    ZString(ZString&& other) noexcept;
    explicit ZString(int value);
    explicit ZString(float value);
    explicit ZString(double value);
    ZString(char c, int count);
    explicit ZString(char c);
    ~ZString();

    ZString& operator=(const ZString& other);
    ZString& operator=(ZString&& other) noexcept;
    ZString& operator=(const char* text);
    ZString& operator=(int value);
    ZString& operator=(float value);
    ZString& operator=(double value);
    ZString& Assign(int maxCount, const char* text);
    void Clear();
    // A fresh terminated buffer of n characters whose content the caller fills in.
    bool ResetToLength(int n);

    int GetLen() const { return mLength; }
    bool IsEmpty() const { return mLength == 0; }
    bool IsValid() const;
    char* Buffer() { return mBuffer; }
    const char* Buffer() const { return mBuffer; }
    operator char*() { return mBuffer; }
    operator const char*() const { return mBuffer; }
    // Outside the text this answers this string's own zero character, reset on each call.
    char& operator[](int index);
    char operator[](int index) const { return GetAt(index); }
    char GetAt(int index) const;

    ZString& operator+=(const ZString& other);
    ZString& operator+=(const char* text);
    ZString& Append(const char* text) { return *this += text; }
    ZString& AppendN(const char* text, int maxCount);
    ZString& operator+=(char c);
    ZString& operator+=(int value);
    ZString& operator+=(float value);
    ZString& operator+=(double value);

    int Find(char c, int start = 0) const;
    int Find(const char* pattern, int start = 0) const;
    int FindOneOf(const char* characters, int start = 0) const;
    int ReverseFind(char c) const;
    int GetTokenCount(const char* delimiters) const;
    ZString GetToken(int index, const char* delimiters) const;

    int Compare(const char* text) const;
    int CompareNoCase(const char* text) const;
    bool operator==(const ZString& other) const { return Compare(other.mBuffer) == 0; }
    bool operator!=(const ZString& other) const { return Compare(other.mBuffer) != 0; }
    bool operator<(const ZString& other) const { return Compare(other.mBuffer) < 0; }
    bool operator<=(const ZString& other) const { return Compare(other.mBuffer) <= 0; }
    bool operator>(const ZString& other) const { return Compare(other.mBuffer) > 0; }
    bool operator>=(const ZString& other) const { return Compare(other.mBuffer) >= 0; }
    bool operator==(const char* text) const { return Compare(text) == 0; }
    bool operator!=(const char* text) const { return Compare(text) != 0; }
    bool operator<(const char* text) const { return Compare(text) < 0; }
    bool operator<=(const char* text) const { return Compare(text) <= 0; }
    bool operator>(const char* text) const { return Compare(text) > 0; }
    bool operator>=(const char* text) const { return Compare(text) >= 0; }

    ZString Mid(int start, int count) const;
    ZString Mid(int start) const;
    ZString Left(int count) const;
    ZString Right(int count) const;
    ZString Upper() const;
    ZString Lower() const;
    ZString Reverse() const;
    // mode 0: trailing white space only; 1: leading only; anything else: both.
    ZString Trim(int mode = 2) const;
    // kind 0 pads on the right, 1 on the left, 2 on both sides (smaller half left); others cut.
    ZString Pad(int kind, int width, char fill = ' ') const;
    ZString CrLfToLf() const;
    ZString LfToCrLf() const;

    bool FindAndReplace(const char* pattern, const char* replacement, int start = 0);

    // Copies a UTF-8 text into a byte buffer of the given size, each multi-byte character
    // becoming one replacement character. Answers the number of characters written.
    static int Utf8ToAscii(const char* utf8, char* out, int size, char replacement = '?');

private:
    static char sSentinels[2];
    static char* EmptyText() { return &sSentinels[0]; }
    static char* InvalidText() { return &sSentinels[1]; }

    // Gives the string room for n characters (terminated) and hands back the old heap buffer,
    // which the caller frees once it has copied what it needs.
    bool Allocate(int n, char** oldHeap);
    bool IsHeap() const;
    void ReleaseHeap();
    void SetInvalid();
    bool CopyFrom(const char* text, int n);
    bool AppendBytes(const char* text, int n);
    void SetNumber(const char* format, double value, bool isInt, int intValue);
    ZString Sub(int start, int count) const;

    char* mBuffer;
    int mLength;
    int mCapacity;
    // The last byte is never part of an inline text (62 characters plus terminator); it is
    // the character that operator[] hands out beyond the text.
    char mInline[64];
};

ZString operator+(const ZString& a, const ZString& b);
ZString operator+(const ZString& a, const char* b);
ZString operator+(const ZString& a, char b);
ZString operator+(const ZString& a, int b);
ZString operator+(const ZString& a, float b);
ZString operator+(const ZString& a, double b);

// Optional strings held by pointer (an object without a name keeps null).
ZString* ZStringPtrCreate();
ZString* ZStringPtrEnsure(ZString* s);
void ZStringPtrDelete(ZString* s);
ZString* ZStringPtrReleaseIfEmpty(ZString* s);
const ZString* ZStringPtrOrEmpty(const ZString* s);
} // namespace vyxplugins_200602_ZBaselib
