// An object-list property with a positive filter mode holds at most that many objects.
#include "ObjectTestSupport.h"

#include "sdk/object/ZPropertyList.h"

using namespace objtest;

namespace
{
using ZObjectListLimitTest = ObjectModelTest;

TEST_F(ZObjectListLimitTest, ConnectionPastTheMaximumIsRefusedOnEitherSide)
{
    for (uint32_t side : {uint32_t(ZPlug::kAcceptsSources), uint32_t(ZPlug::kAcceptsDestinations)})
    {
        SCOPED_TRACE(side);
        ZObject owner;
        ZPropertyObjectList* list = CreateObjectListProperty(&owner, "Items", false, -1, 2, side, 0);
        ASSERT_NE(list, nullptr);
        ZObject a, b, c, d;
        EXPECT_TRUE(list->Add(&a));
        EXPECT_TRUE(list->InsertAt(0, &b));
        EXPECT_FALSE(list->Add(&c));
        EXPECT_FALSE(list->InsertAt(0, &c));
        EXPECT_FALSE(list->SetAt(2, &c)); // past the end appends, so it is refused too
        EXPECT_EQ(list->GetCount(), 2);
        EXPECT_EQ(c.GetSrcCount() + c.GetDstCount(), 0); // the other side is unchanged
        EXPECT_TRUE(list->SetAt(1, &c));                 // a replacement stays within the maximum
        EXPECT_EQ(list->GetAt(1), &c);
        EXPECT_TRUE(list->Remove(&b));
        EXPECT_TRUE(list->Add(&d)); // room again after a removal
        EXPECT_EQ(list->GetCount(), 2);
    }
}

TEST_F(ZObjectListLimitTest, NoMaximumWithoutAPositiveMode)
{
    for (int mode : {-1, 0})
    {
        SCOPED_TRACE(mode);
        ZObject owner;
        ZPropertyObjectList* list = CreateObjectListProperty(&owner, "Items", false, -1, mode, 3, 0);
        ZObject items[20];
        for (ZObject& item : items) EXPECT_TRUE(list->Add(&item));
        EXPECT_EQ(list->GetCount(), 20);
    }
}
} // namespace
