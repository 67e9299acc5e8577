/*
 * Fills a table that register updates then read; the caller holds both table and register, so
 * content may arrive in pieces by passing each result into the next call.
 */
#include "sdk/base/ZCrc32.h"

namespace vyxplugins_200602_ZBaselib
{
void Crc32BuildTable(uint32_t table[256])
{
    for (uint32_t i = 0; i < 256; ++i)
    {
        uint32_t reg = i << 24;
        for (int bit = 0; bit < 8; ++bit)
            reg = (reg & 0x80000000u) ? (reg << 1) ^ kCrc32Polynomial : reg << 1;
        table[i] = reg;
    }
}

uint32_t Crc32Update(const uint32_t table[256], uint32_t reg, const void* data, size_t n)
{
    const uint8_t* p = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < n; ++i)
        reg = (reg << 8) ^ table[(reg >> 24) ^ p[i]];
    return reg;
}
} // namespace vyxplugins_200602_ZBaselib
