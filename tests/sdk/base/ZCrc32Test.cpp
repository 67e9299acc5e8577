#include "sdk/base/ZCrc32.h"

#include <gtest/gtest.h>

using namespace vyxplugins_200602_ZBaselib;

TEST(Crc32, TableAndCheckValue)
{
    uint32_t table[256];
    Crc32BuildTable(table);
    EXPECT_EQ(table[0], 0u);
    EXPECT_EQ(table[1], kCrc32Polynomial);
    EXPECT_EQ(table[0x80], 0x690CE0EEu); // polynomial shifted through 8 steps, checked by hand
    uint32_t reg = Crc32Update(table, kCrc32Start, "123456789", 9);
    EXPECT_EQ(~reg, 0xFC891918u); // published CRC-32/BZIP2 check value
    const uint8_t trailer[4] = {0xFC, 0x89, 0x19, 0x18};
    EXPECT_EQ(Crc32Update(table, reg, trailer, 4), kCrc32Residue);
    // Split updates give the same register.
    uint32_t split = Crc32Update(table, Crc32Update(table, kCrc32Start, "1234", 4), "56789", 5);
    EXPECT_EQ(split, reg);
}
