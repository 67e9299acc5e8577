#pragma once
// UTF-8, as the SDK keeps names: one character decoded from a text, one encoded into bytes.
#include <cstddef>
#include <cstdint>

namespace vyxplugins_200602_ZBaselib
{
// A Unicode scalar value: at most U+10FFFF and no surrogate.
inline bool IsScalarValue(uint32_t c)
{
    return c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF);
}

// The next character of a zero-terminated UTF-8 text and its length in bytes; 0 bytes for a
// malformed, overlong or surrogate sequence (the terminator ends a sequence too).
inline int DecodeUtf8(const unsigned char* p, uint32_t& c)
{
    if (p[0] < 0x80)
    {
        c = p[0];
        return 1;
    }
    const int length = (p[0] & 0xE0) == 0xC0 ? 2 : (p[0] & 0xF0) == 0xE0 ? 3 : (p[0] & 0xF8) == 0xF0 ? 4 : 0;
    if (length == 0) return 0;
    c = p[0] & (0x7F >> length);
    for (int i = 1; i < length; ++i)
    {
        if ((p[i] & 0xC0) != 0x80) return 0;
        c = (c << 6) | (p[i] & 0x3F);
    }
    static constexpr uint32_t kSmallest[5] = {0, 0, 0x80, 0x800, 0x10000};
    return c >= kSmallest[length] && IsScalarValue(c) ? length : 0;
}

// The UTF-8 bytes of a character up to U+1FFFFF; how many (1 to 4).
inline int EncodeUtf8(uint32_t c, char bytes[4])
{
    if (c < 0x80)
    {
        bytes[0] = static_cast<char>(c);
        return 1;
    }
    if (c < 0x800)
    {
        bytes[0] = static_cast<char>(0xC0 | (c >> 6));
        bytes[1] = static_cast<char>(0x80 | (c & 0x3F));
        return 2;
    }
    if (c < 0x10000)
    {
        bytes[0] = static_cast<char>(0xE0 | (c >> 12));
        bytes[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        bytes[2] = static_cast<char>(0x80 | (c & 0x3F));
        return 3;
    }
    bytes[0] = static_cast<char>(0xF0 | (c >> 18));
    bytes[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    bytes[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    bytes[3] = static_cast<char>(0x80 | (c & 0x3F));
    return 4;
}

// Appends the character's UTF-8 bytes to any string with append(pointer, count).
template <class Text> void AppendUtf8(Text& out, uint32_t c)
{
    char bytes[4];
    out.append(bytes, static_cast<std::size_t>(EncodeUtf8(c, bytes)));
}
} // namespace vyxplugins_200602_ZBaselib
