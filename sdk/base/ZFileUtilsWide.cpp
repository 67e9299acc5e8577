// Wide-text forms of the path helpers. Names in the SDK are UTF-8; wide text is wchar_t, which
// holds one Unicode character on Linux. The wide normaliser converts and uses the narrow one,
// so both follow one set of rules.
#include "sdk/base/ZFileUtils.h"

#include "sdk/base/ZUtf8.h"

#include <cstring>
#include <cwchar>

namespace vyxplugins_200602_ZBaselib
{
bool Utf8ToWide(const char* text, wchar_t* out, size_t size)
{
    if (!out || size == 0) return false;
    // Cleared before the text is checked, so each false return that had a usable buffer leaves an
    // empty string.
    out[0] = L'\0';
    if (!text) return false;
    size_t n = 0;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p;)
    {
        uint32_t c = 0;
        const int length = DecodeUtf8(p, c);
        // A zero length must stop the loop, as p would not advance. The n + 1 keeps room for the
        // terminator: with size 4, three characters fit and a fourth fails the call instead of
        // being cut off.
        if (length == 0 || n + 1 >= size)
        {
            out[0] = L'\0';
            return false;
        }
        out[n++] = static_cast<wchar_t>(c);
        p += length;
    }
    out[n] = L'\0';
    return true;
}

ZString WideToUtf8(const wchar_t* text)
{
    // Failure is a string built from null, which NormalizePathW detects with IsValid().
    const ZString invalid(nullptr);
    if (!text) return invalid;
    ZString result;
    for (; *text; ++text)
    {
        const uint32_t c = static_cast<uint32_t>(*text);
        if (!IsScalarValue(c)) return invalid;
        char bytes[4];
        const int n = EncodeUtf8(c, bytes);
        // The bytes carry no terminator, so the length has to be passed along.
        result.AppendN(bytes, n);
    }
    return result;
}

bool IsWideCharInSet(wchar_t c, const wchar_t* set)
{
    // A null set contains nothing, so with null separators a non-empty text is one single token.
    if (!set) return false;
    for (; *set; ++set)
        if (*set == c) return true;
    return false;
}

int CountWideTokens(const wchar_t* text, const wchar_t* separators)
{
    if (!text) return 0;
    int count = 0;
    bool inToken = false;
    for (; *text; ++text)
    {
        const bool separator = IsWideCharInSet(*text, separators);
        // Counted where a token starts: "a,,b" with "," counts at 'a' and at 'b', giving 2, and
        // the empty stretch between the commas adds nothing.
        if (!separator && !inToken) ++count;
        inToken = !separator;
    }
    return count;
}

bool GetWideToken(wchar_t* destination, size_t size, int index, const wchar_t* text, const wchar_t* separators)
{
    if (!destination || size == 0) return false;
    destination[0] = L'\0';
    if (!text || index < 0 || index >= CountWideTokens(text, separators)) return false;
    int at = -1;
    for (const wchar_t* p = text; *p;)
    {
        // Runs of separators are skipped whole, which keeps the numbering in step with
        // CountWideTokens.
        while (*p && IsWideCharInSet(*p, separators))
            ++p;
        if (!*p) break;
        const wchar_t* start = p;
        while (*p && !IsWideCharInSet(*p, separators))
            ++p;
        if (++at == index)
        {
            size_t n = static_cast<size_t>(p - start);
            // A long token is clipped to fit: with size 4, "abcdef" is stored as "abc".
            if (n >= size) n = size - 1;
            std::wmemcpy(destination, start, n);
            destination[n] = L'\0';
            break;
        }
    }
    return false;
}

bool NormalizePathW(wchar_t* destination, size_t size, const wchar_t* source)
{
    if (!destination || size == 0) return false;
    const ZString narrow = WideToUtf8(source); // read before the destination is touched
    destination[0] = L'\0';
    if (!narrow.IsValid()) return false;
    const ZString normal = NormalizePath(narrow.Buffer());
    // A path that does not fit leaves the destination empty, never a shortened path.
    return normal.IsValid() && Utf8ToWide(normal.Buffer(), destination, size);
}
} // namespace vyxplugins_200602_ZBaselib
