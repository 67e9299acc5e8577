// The name table hands a freed entry out again before it opens a new one.
#include "sdk/object/ZNameTable.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace vyxplugins_200602_ZBaselib;

TEST(ZNameTableReuseTest, FreedEntriesAreOfferedAgainLowestFirst)
{
    struct Case
    {
        std::vector<int> removed; // indexes among A, B, C, D
        std::vector<int> expected; // where the next names go
    } cases[] = {
        {{1}, {1, 4}},
        {{0}, {0, 4}},
        {{2, 1}, {1, 2, 4}},
        {{3}, {3, 4}}, // the last entry: the count shrinks, the index comes back at the end
    };
    static const char* const kNames[] = {"A", "B", "C", "D"};
    int objects[8];
    for (const Case& c : cases)
    {
        ZNameTable table(4, 2);
        for (int i = 0; i < 4; ++i)
            ASSERT_STREQ(table.AddUnique(kNames[i], &objects[i]), kNames[i]);
        for (int index : c.removed)
            ASSERT_TRUE(table.Remove(kNames[index]));
        for (size_t k = 0; k < c.expected.size(); ++k)
        {
            const std::string name = "New" + std::to_string(k);
            ASSERT_NE(table.AddUnique(name.c_str(), &objects[4 + k]), nullptr);
            EXPECT_STREQ(table.GetNameAt(c.expected[k]), name.c_str()) << c.removed.size() << " " << k;
            EXPECT_EQ(table.FindObject(name.c_str()), &objects[4 + k]);
        }
        EXPECT_EQ(table.GetEntryCount(), 4 + static_cast<int>(c.expected.size() - c.removed.size()));
    }
}
