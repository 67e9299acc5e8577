#pragma once
// Bytes for tests that lay files out by hand or compare them whole: read and write a file as
// bytes, append a 32-bit number in either byte order.
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace vyxtest
{
using Bytes = std::vector<unsigned char>;

// Empty for a file that cannot be read.
inline Bytes ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::string& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Little-endian unless asked otherwise.
inline void Put32(Bytes& b, uint32_t v, bool bigEndian = false)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(uint8_t(bigEndian ? v >> (24 - 8 * i) : v >> (8 * i)));
}
} // namespace vyxtest
