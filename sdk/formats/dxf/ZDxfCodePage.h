#pragma once
// Names in a DXF file of the R12 kind are bytes of the code page its header declares: the writer
// declares Windows-1252 and writes names in it, the reader turns names of such a file back into
// UTF-8, and reads names of other files as UTF-8 where they are, else as Windows-1252 (the
// default code page of DXF). Node names are UTF-8.
#include "sdk/formats/exchange/ZExchangeNames.h"

#include <string>
#include <string_view>

namespace vyxplugins_200602
{
namespace dxfcodepage
{
// The header value the writer declares and the reader decodes.
constexpr const char* kCodePageName = "ANSI_1252";

using exchangenames::Cp1252ToUtf8;
using exchangenames::kCp1252High;

// UTF-8 text in Windows-1252; a character it cannot hold, or a byte that is not UTF-8, becomes
// `replacement`.
inline std::string Utf8ToCp1252(std::string_view text, char replacement)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();)
    {
        const unsigned char b = static_cast<unsigned char>(text[i]);
        int length = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 0;
        char32_t c = length == 1 ? b : length == 2 ? (b & 0x1F) : length == 3 ? (b & 0x0F) : (b & 0x07);
        bool valid = length > 0 && i + static_cast<size_t>(length) <= text.size();
        for (int k = 1; valid && k < length; ++k)
        {
            const unsigned char t = static_cast<unsigned char>(text[i + static_cast<size_t>(k)]);
            valid = (t & 0xC0) == 0x80;
            c = (c << 6) | (t & 0x3F);
        }
        if (!valid)
        {
            out += replacement;
            ++i;
            continue;
        }
        i += static_cast<size_t>(length);
        int byte = -1;
        if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
            byte = static_cast<int>(c);
        else
            for (int k = 0; k < 32; ++k)
                if (kCp1252High[k] == c && !(c >= 0x80 && c < 0xA0)) byte = 0x80 + k;
        out += byte >= 0 ? static_cast<char>(byte) : replacement;
    }
    return out;
}

// A Windows-1252 name folded for comparing without case, as DXF compares names.
inline std::string FoldCp1252(std::string_view bytes)
{
    std::string out(bytes);
    for (char& ch : out)
    {
        const unsigned char b = static_cast<unsigned char>(ch);
        if (b >= 'A' && b <= 'Z')
            ch = static_cast<char>(b + 32);
        else if (b >= 0xC0 && b <= 0xDE && b != 0xD7)
            ch = static_cast<char>(b + 32);
        else if (b == 0x8A || b == 0x8C || b == 0x8E)
            ch = static_cast<char>(b + 16);
        else if (b == 0x9F)
            ch = static_cast<char>(0xFF);
    }
    return out;
}
} // namespace dxfcodepage
} // namespace vyxplugins_200602
