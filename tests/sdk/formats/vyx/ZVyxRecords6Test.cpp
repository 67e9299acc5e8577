#include "sdk/formats/vyx/ZVyxRecords6.h"

#include <gtest/gtest.h>

using namespace vyxplugins_200602;

// "Objects" walks the places 0..n-1: a place held twice writes a kind twice, a place held by
// none leaves a kind out.
TEST(VyxRecordTable, EveryKindHasOnePlaceInObjectsAndItsEntries)
{
    int holders[kVyxRecordCount] = {};
    for (const ZVyxRecordRow& row : ZVyxRecordTable::kRows)
    {
        SCOPED_TRACE(row.mName);
        ASSERT_GE(row.mObjectsPosition, 0);
        ASSERT_LT(row.mObjectsPosition, int(kVyxRecordCount));
        ++holders[row.mObjectsPosition];
        // A kind written is counted for "Definitions"; every kind of the table is read back.
        EXPECT_TRUE(row.mWrite && row.mCount);
        EXPECT_TRUE(row.mRead);
        EXPECT_EQ(FindVyxRecordRow(row.mName), &row);
        EXPECT_TRUE(IsVyxRecordWritten(row.mKind));
    }
    for (int count : holders)
        EXPECT_EQ(count, 1);
}

TEST(VyxRecordTable, AKindNoRowKnowsFindsNothing)
{
    for (const char* name : {"", "model", "Models", "Character", "Device"})
        EXPECT_EQ(FindVyxRecordRow(name), nullptr) << name;
    EXPECT_EQ(FindVyxRecordRow(nullptr), nullptr);
}
