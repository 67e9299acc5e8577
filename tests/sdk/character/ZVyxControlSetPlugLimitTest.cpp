// The control-set plug's node and effector lists hold no more objects than their row allows.
#include "sdk/character/ZVyxControlSetPlug.h"
#include "tests/sdk/character/CharacterFixture.h"

#include <gtest/gtest.h>

#include <string>

using namespace vyxplugins_200602;
using namespace vyxplugins_200602_ZBaselib;

namespace
{
using ControlSetPlugLimitTest = vyxtest::CharacterFixture;

TEST_F(ControlSetPlugLimitTest, ListsRefuseTheObjectPastTheirMaximum)
{
    struct Case
    {
        const char* mList;
        int mMaximum;
    };
    ZVyxControlSetPlug* plug = Plug("Rig");
    // Hips is a list that one object fills, HipsEffector one that takes fifteen, so the limit is
    // met both at the first object and after many.
    for (const Case& c : {Case{"Hips", 1}, Case{"HipsEffector", 15}})
    {
        SCOPED_TRACE(c.mList);
        auto* list = static_cast<ZPropertyObjectList*>(plug->GetPropertyHandler()->FindProperty(c.mList));
        ASSERT_NE(list, nullptr);
        // The index makes the names differ, HipsEffector0 to HipsEffector14 for the second case,
        // so each Add offers a separate node and none is a duplicate.
        for (int i = 0; i < c.mMaximum; ++i)
            EXPECT_TRUE(list->Add(Node((std::string(c.mList) + std::to_string(i)).c_str())->GetPropertyHandler()));
        ZVyxNode* extra = Node((std::string(c.mList) + "Extra").c_str());
        // Taken just before the refused Add: a connection made and then left behind would show on
        // the object's side, while the list's own count could still look right.
        const int extraDst = extra->GetPropertyHandler()->GetDstCount();
        EXPECT_FALSE(list->Add(extra->GetPropertyHandler()));
        EXPECT_EQ(list->GetCount(), c.mMaximum);
        EXPECT_EQ(extra->GetPropertyHandler()->GetDstCount(), extraDst);
        // Replacing an item keeps the count within the maximum and is allowed.
        EXPECT_TRUE(list->SetAt(0, extra->GetPropertyHandler()));
        EXPECT_EQ(list->GetAt(0), extra->GetPropertyHandler());
        EXPECT_EQ(list->GetCount(), c.mMaximum);
    }
}
} // namespace
