#pragma once
// Names read from files of the exchange formats into the scene, which keeps them as UTF-8: the
// Windows-1252 code page (the one a DXF file names, or the default of one naming none) decoded,
// and names of a file that declares no encoding made valid UTF-8.
#include "sdk/base/ZUtf8.h"

#include <string>
#include <string_view>

namespace vyxplugins_200602
{
namespace exchangenames
{
// The characters of 0x80 to 0x9F in Windows-1252; the five bytes the code page leaves undefined
// stand for the control characters of the same numbers.
constexpr char32_t kCp1252High[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                      0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Windows-1252 bytes as UTF-8.
inline std::string Cp1252ToUtf8(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size());
    for (char ch : bytes)
    {
        const unsigned char b = static_cast<unsigned char>(ch);
        vyxplugins_200602_ZBaselib::AppendUtf8(out, b >= 0x80 && b < 0xA0 ? kCp1252High[b - 0x80] : char32_t(b));
    }
    return out;
}

// Whether a zero-terminated text is UTF-8 throughout.
inline bool IsUtf8(const char* text)
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    uint32_t c = 0;
    for (int length; *p; p += length)
        if ((length = vyxplugins_200602_ZBaselib::DecodeUtf8(p, c)) == 0) return false;
    return true;
}

// A name of a file that declares no encoding: kept when it is UTF-8 (as such files of the project
// were written), else read as Windows-1252, so that no byte outside UTF-8 enters the scene.
inline std::string UndeclaredToUtf8(const char* text)
{
    return IsUtf8(text) ? std::string(text) : Cp1252ToUtf8(text);
}
} // namespace exchangenames
} // namespace vyxplugins_200602
