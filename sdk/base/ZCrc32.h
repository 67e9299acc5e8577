#pragma once
// CRC-32 with the CRC-32/BZIP2 parameters: polynomial 0x04C11DB7 taken most significant bit
// first, no reflection, register start 0xFFFFFFFF. The final complement is left to the caller.
#include <cstddef>
#include <cstdint>

namespace vyxplugins_200602_ZBaselib
{
constexpr uint32_t kCrc32Polynomial = 0x04C11DB7u;
constexpr uint32_t kCrc32Start = 0xFFFFFFFFu;
// Register value over any content followed by its complemented big-endian CRC trailer.
constexpr uint32_t kCrc32Residue = 0xC704DD7Bu;

// Entry i: the register after shifting byte i, placed in the top 8 bits of a zero register,
// through 8 steps of the polynomial division.
void Crc32BuildTable(uint32_t table[256]);
// Advances the register over n bytes, one table look-up per byte.
uint32_t Crc32Update(const uint32_t table[256], uint32_t reg, const void* data, size_t n);
} // namespace vyxplugins_200602_ZBaselib
