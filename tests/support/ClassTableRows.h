#pragma once
// Rows of the start-up class table and their check, for the object layer's own rows and for
// those the layers above enter: the entry at the row's id holds the static record of that name
// and parent, which a lookup by name finds too.
#include "sdk/object/ZClassInfo.h"

#include <gtest/gtest.h>

namespace vyxtest
{
struct ClassTableRow
{
    int mId;
    const char* mName;
    const char* mParent; // null for none
};

inline void ExpectClassTableRow(const ClassTableRow& row)
{
    using vyxplugins_200602_ZBaselib::ZClassInfo;
    using vyxplugins_200602_ZBaselib::ZClassInfoTable;
    SCOPED_TRACE(row.mName);
    const ZClassInfo* info = ZClassInfoTable::GetClassInfo(row.mId);
    ASSERT_NE(info, nullptr);
    EXPECT_STREQ(info->GetClassName(), row.mName);
    EXPECT_EQ(info->GetClassId(), row.mId);
    EXPECT_EQ(ZClassInfoTable::FindClassId(row.mName), row.mId);
    if (row.mParent)
    {
        ASSERT_NE(info->GetParent(), nullptr);
        EXPECT_STREQ(info->GetParent()->GetClassName(), row.mParent);
    }
    else
        EXPECT_EQ(info->GetParent(), nullptr);
    EXPECT_FALSE(info->IsHeapAllocated());
}
} // namespace vyxtest
