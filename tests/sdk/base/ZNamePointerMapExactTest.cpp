// The name map's comparison setter, on maps small and large enough for the hash index.
#include "sdk/base/ZNamePointerMap.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

using vyxplugins_200602_ZBaselib::ZNamePointerMap;

TEST(ZNamePointerMapExact, SetterSortsAgainForTheNewComparison)
{
    for (int count : {6, 600})
    {
        ZNamePointerMap map;
        EXPECT_FALSE(map.IsExact());
        // Upper-case names byte-sort before every lower-case one, so a stale order misses them.
        for (int i = 0; i < count; ++i)
        {
            const std::string name = (i % 2 ? "a" : "B") + std::to_string(i);
            map.Add(name.c_str(), reinterpret_cast<void*>(uintptr_t(i + 1)));
        }
        EXPECT_EQ(map.Find("b0"), reinterpret_cast<void*>(uintptr_t(1))) << count;
        map.SetExact(true);
        EXPECT_TRUE(map.IsExact());
        EXPECT_EQ(map.Find("b0"), nullptr) << count;
        for (int i = 0; i < count; ++i)
        {
            const std::string name = (i % 2 ? "a" : "B") + std::to_string(i);
            int index = -1;
            ASSERT_EQ(map.Find(name.c_str(), &index), reinterpret_cast<void*>(uintptr_t(i + 1))) << name;
            const char* stored = nullptr;
            map.GetAt(index, &stored);
            EXPECT_STREQ(stored, name.c_str());
        }
        const char* first = nullptr;
        map.GetAt(0, &first);
        EXPECT_EQ(first[0], 'B'); // byte order
        map.SetExact(true); // no change, no new sort needed
        map.SetExact(false);
        EXPECT_EQ(map.Find("A1"), reinterpret_cast<void*>(uintptr_t(2))) << count;
    }
}
