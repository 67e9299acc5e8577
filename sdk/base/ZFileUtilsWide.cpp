// Wide-text forms of the path helpers. Names in the SDK are UTF-8; wide text is wchar_t, which
// holds one Unicode character on Linux. The wide normaliser converts and uses the narrow one,
// so both follow one set of rules.
#include "sdk/base/ZFileUtils.h"

#include <cstring>
#include <cwchar>

namespace vyxplugins_200602_ZBaselib
{
namespace
{
bool IsScalarValue(uint32_t c)
{
    return c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF);
}

// The next character of a UTF-8 text and its length in bytes; 0 bytes for a malformed or
// overlong sequence.
int DecodeUtf8(const unsigned char* p, uint32_t& c)
{
    if (p[0] < 0x80)
    {
        c = p[0];
        return 1;
    }
    int length = (p[0] & 0xE0) == 0xC0 ? 2 : (p[0] & 0xF0) == 0xE0 ? 3 : (p[0] & 0xF8) == 0xF0 ? 4 : 0;
    if (length == 0) return 0;
    c = p[0] & (0x7F >> length);
    for (int i = 1; i < length; ++i)
    {
        if ((p[i] & 0xC0) != 0x80) return 0; // also stops at the terminator
        c = (c << 6) | (p[i] & 0x3F);
    }
    static const uint32_t kSmallest[5] = {0, 0, 0x80, 0x800, 0x10000};
    return c >= kSmallest[length] && IsScalarValue(c) ? length : 0;
}
} // namespace

bool Utf8ToWide(const char* text, wchar_t* out, size_t size)
{
    if (!out || size == 0) return false;
    out[0] = L'\0';
    if (!text) return false;
    size_t n = 0;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p;)
    {
        uint32_t c = 0;
        const int length = DecodeUtf8(p, c);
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
    const ZString invalid(nullptr);
    if (!text) return invalid;
    ZString result;
    for (; *text; ++text)
    {
        const uint32_t c = static_cast<uint32_t>(*text);
        if (!IsScalarValue(c)) return invalid;
        char bytes[4];
        int n;
        if (c < 0x80)
        {
            bytes[0] = static_cast<char>(c);
            n = 1;
        }
        else if (c < 0x800)
        {
            bytes[0] = static_cast<char>(0xC0 | (c >> 6));
            bytes[1] = static_cast<char>(0x80 | (c & 0x3F));
            n = 2;
        }
        else if (c < 0x10000)
        {
            bytes[0] = static_cast<char>(0xE0 | (c >> 12));
            bytes[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            bytes[2] = static_cast<char>(0x80 | (c & 0x3F));
            n = 3;
        }
        else
        {
            bytes[0] = static_cast<char>(0xF0 | (c >> 18));
            bytes[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            bytes[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            bytes[3] = static_cast<char>(0x80 | (c & 0x3F));
            n = 4;
        }
        result.AppendN(bytes, n);
    }
    return result;
}

bool IsWideCharInSet(wchar_t c, const wchar_t* set)
{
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
        while (*p && IsWideCharInSet(*p, separators))
            ++p;
        if (!*p) break;
        const wchar_t* start = p;
        while (*p && !IsWideCharInSet(*p, separators))
            ++p;
        if (++at == index)
        {
            size_t n = static_cast<size_t>(p - start);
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
    return normal.IsValid() && Utf8ToWide(normal.Buffer(), destination, size);
}
} // namespace vyxplugins_200602_ZBaselib
