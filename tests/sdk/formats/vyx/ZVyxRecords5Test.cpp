#include "sdk/formats/vyx/ZVyxRecords5.h"

#include <gtest/gtest.h>

using namespace vyxplugins_200602;

// The read walks the places 0, 1, ... while a row holds them: a place held twice reads records
// twice, a gap stops the rows after it from being read, and a reader without a place is never
// called.
TEST(Vyx5RecordTable, EveryRowIsWrittenAndEveryReaderHasOnePlace)
{
    int holders[kVyx5RecordCount] = {};
    int readers = 0;
    for (const ZVyx5RecordRow& row : ZVyx5RecordTable::kRows)
    {
        SCOPED_TRACE(row.mName);
        EXPECT_TRUE(row.mWrite);
        EXPECT_EQ(row.mRead != nullptr, row.mReadPosition >= 0);
        if (!row.mRead) continue;
        ASSERT_LT(row.mReadPosition, int(kVyx5RecordCount));
        ++holders[row.mReadPosition];
        ++readers;
    }
    for (int place = 0; place < int(kVyx5RecordCount); ++place)
        EXPECT_EQ(holders[place], place < readers ? 1 : 0) << place;
}
