/*
 * Checks the table that maps class ids to class records, the filters that test a plug against a
 * class, and the identity and interface calls of plugs. The table is shared by the whole process,
 * so a test that adds entries takes them out again before it ends: one frees id 53 by registering
 * null there, the other frees all runtime classes at once. The rows of kTable are both the
 * expected contents and the list of taken ids, from which the first test works out which ids must
 * be empty.
 */
#include "sdk/object/ZClassInfo.h"
#include "sdk/object/ZPlug.h"
#include "tests/support/ClassTableRows.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

using namespace vyxplugins_200602_ZBaselib;

namespace
{
// This layer's part of the start-up class table, ids, names and parents; the layers above
// enter the others (tests/plugin/ClassTableTest.cpp).
const vyxtest::ClassTableRow kTable[] = {
    {-1, "None", nullptr},
    {1, "ZObject", "ZPlug"},
    {2, "ZPlug", nullptr},
    {5, "ZGenericObjectList", "ZObject"},
    {6, "ZObjectList", "ZGenericObjectList"},
    {7, "ZPlugList", "ZPlug"},
    {8, "ZDataPlug", "ZPlug"},
    {25, "ZProperty", "ZPlug"},
    {26, "ZPropertyObjectList", "ZProperty"},
    {27, "ZEntity", "ZObjectSet"},
    {28, "ZEntityList", "ZGenericObjectList"},
    {29, "ZVyxPropertyHandler", "ZObject"},
    {46, "ZStream", "ZObject"},
    {47, "ZStreamOptions", "ZObject"},
    {48, "ZObjectSet", "ZRLObject"},
    {49, "ZRLObject", "ZObject"},
};
} // namespace

TEST(ZClassInfoTable, MatchesTheStartUpTable)
{
    // Serves two purposes: insert() reports a repeated id in kTable, and the loop further down
    // uses the set to tell taken ids from free ones.
    std::set<int> ids;
    for (const vyxtest::ClassTableRow& row : kTable)
    {
        vyxtest::ExpectClassTableRow(row);
        EXPECT_TRUE(ids.insert(row.mId).second);
    }
    EXPECT_EQ(ZClassInfoTable::GetClassInfo(0), nullptr);
    EXPECT_EQ(ZClassInfoTable::GetFilter(0), nullptr);
    // This binary links no layer above: their ids stay free here.
    for (int id = 3; id <= ZClassInfoTable::kFirstRuntimeClassId; ++id)
    {
        // Ids 3 and 4 are in no row, so they must be empty, while 5 to 8 are skipped here because
        // the row check has covered them.
        if (ids.count(id)) continue;
        EXPECT_EQ(ZClassInfoTable::GetClassInfo(id), nullptr) << id;
    }
    EXPECT_EQ(ZClassIdOf_ZPlugList, 7);
    EXPECT_EQ(ZClassIdOf_ZProperty, 25);
}

TEST(ZClassInfoTable, StartUpClassesTakeOnlyTheirOwnFreeIds)
{
    // Each record is given the address of its id. 53 is free, 5 and 2 belong to built-in classes,
    // and 54 lies in the range kept for runtime classes.
    int ids[] = {53, 5, 54, 2};
    ZClassInfo a(&ids[0], "LayerA", &ZClassInfoOf_ZObject, 0);
    ZClassInfo taken(&ids[1], "TakesZGenericObjectList", &ZClassInfoOf_ZObject, 0);
    ZClassInfo runtime(&ids[2], "InTheRuntimeRange", &ZClassInfoOf_ZObject, 0);
    ZClassInfo root(&ids[3], "TakesZPlug", &ZClassInfoOf_ZObject, 0);
    ZClassInfo* const good[] = {&a, &a}; // the same record again is no clash
    EXPECT_TRUE(ZClassInfoTable::RegisterStartUpClasses(good, 2));
    EXPECT_EQ(ZClassInfoTable::FindClassId("LayerA"), 53);
    // Each of the three is refused for its id alone. The checks after the call show that 5 and 2
    // keep their owners and that 54 stays empty.
    ZClassInfo* const bad[] = {&taken, &runtime, &root};
    EXPECT_FALSE(ZClassInfoTable::RegisterStartUpClasses(bad, 3));
    EXPECT_STREQ(ZClassInfoTable::GetClassInfo(5)->GetClassName(), "ZGenericObjectList");
    EXPECT_EQ(ZClassInfoTable::GetClassInfo(54), nullptr);
    EXPECT_STREQ(ZClassInfoTable::GetClassInfo(2)->GetClassName(), "ZPlug");
    // The record is a local of this test, so an entry left behind would point at a dead object
    // once the test returns.
    ZClassInfoTable::Register(nullptr, 53); // the entry free again for the other tests
}

TEST(ZClassInfoTable, FindClassIdIsExact)
{
    // 0 stands for "not found", which works because no class holds id 0. Only the NoCase variant
    // ignores case.
    EXPECT_EQ(ZClassInfoTable::FindClassId("ZObject"), 1);
    EXPECT_EQ(ZClassInfoTable::FindClassId("zobject"), 0);
    EXPECT_EQ(ZClassInfoTable::FindClassId("NoSuchClass"), 0);
    EXPECT_EQ(ZClassInfoTable::FindClassId(nullptr), 0);
    EXPECT_EQ(ZClassInfoTable::FindClassIdNoCase("zobject"), 1);
    EXPECT_EQ(ZClassInfoTable::FindClassIdNoCase("ZPLUGLIST"), ZClassIdOf_ZPlugList);
    EXPECT_EQ(ZClassInfoTable::FindClassIdNoCase("nosuchclass"), 0);
    EXPECT_EQ(ZClassInfoTable::GetComponentClassId(), 0);
}

TEST(ZClassInfoTable, OutOfRangeIdsGiveNull)
{
    // -1 is the valid "None" entry, so -2 is the first id below the table. 699 is the first one
    // above it, as the last usable id is 698.
    EXPECT_EQ(ZClassInfoTable::GetClassInfo(-2), nullptr);
    EXPECT_EQ(ZClassInfoTable::GetClassInfo(699), nullptr);
    EXPECT_EQ(ZClassInfoTable::GetClassInfo(100000), nullptr);
    EXPECT_EQ(ZClassInfoTable::GetFilter(-5), nullptr);
}

TEST(ZPlugFilter, NoneAcceptsEverythingOthersRejectNull)
{
    // Id -1 gives the "None" filter, the one filter here that accepts a null plug.
    const ZPlugFilter* none = ZClassInfoTable::GetFilter(-1);
    const ZPlugFilter* plugFilter = ZClassInfoTable::GetFilter(2);
    const ZPlugFilter* listFilter = ZClassInfoTable::GetFilter(ZClassIdOf_ZPlugList);
    ASSERT_TRUE(none && plugFilter && listFilter);
    ZPlug plug;
    ZPlugList* list = new ZPlugList;
    EXPECT_TRUE(none->Accepts(nullptr));
    EXPECT_TRUE(none->Accepts(&plug));
    EXPECT_FALSE(plugFilter->Accepts(nullptr));
    EXPECT_TRUE(plugFilter->Accepts(&plug));
    // A filter also accepts classes derived from its own, but not the other way round: the list
    // passes the ZPlug filter, the plain plug fails the list filter.
    EXPECT_TRUE(plugFilter->Accepts(list));
    EXPECT_FALSE(listFilter->Accepts(&plug));
    EXPECT_TRUE(listFilter->Accepts(list));
    EXPECT_TRUE(listFilter->IsClassId(ZClassIdOf_ZPlugList));
    EXPECT_TRUE(listFilter->IsEqual(ZClassInfoOf_ZPlugList.GetFilter()));
    EXPECT_FALSE(listFilter->IsEqual(plugFilter));
    EXPECT_FALSE(listFilter->IsEqual(nullptr));
    list->Destroy();
}

TEST(ZPlugIdentity, IsFollowsTheParentChain)
{
    ZPlug plug;
    ZDataPlug* data = new ZDataPlug;
    EXPECT_TRUE(plug.Is(kClassIdZPlug));
    EXPECT_FALSE(plug.Is(kClassIdZObject));
    EXPECT_TRUE(data->Is(ZClassIdOf_ZDataPlug));
    EXPECT_TRUE(data->Is(kClassIdZPlug));
    EXPECT_FALSE(data->Is(ZClassIdOf_ZPlugList));
    // Neither "None" nor the empty id 0 may match at the end of the parent chain, where a class
    // has no parent.
    for (int never : {-1, 0})
    {
        EXPECT_FALSE(plug.Is(never));
        EXPECT_FALSE(data->Is(never));
    }
    EXPECT_STREQ(data->GetClassName(), "ZDataPlug");
    EXPECT_EQ(data->GetClassId(), 8);
    EXPECT_EQ(data->GetClassInfo(), &ZClassInfoOf_ZDataPlug);
    // The family is not the class id: ZDataPlug has id 8 but family 2, the id of its parent ZPlug.
    // ZObject also has ZPlug as parent, yet it is a family of its own, 1.
    EXPECT_EQ(data->GetClassFamilyId(), 2);
    EXPECT_STREQ(data->GetClassFamilyText(), "");
    EXPECT_STREQ(plug.GetClassName(), "ZPlug");
    EXPECT_EQ(ZClassIdRecordOf_ZObject.mFamily, 1);
    data->Destroy();
}

TEST(ZPlugIdentity, InterfacesAndCast)
{
    ZPlug plug;
    // A plain plug answers the interfaces it has with its own address and the others with null, so
    // callers must test the result.
    EXPECT_EQ(plug.GetInterface(kInterfaceIZObject), &plug);
    EXPECT_EQ(plug.GetInterface(kInterfaceICallback), &plug);
    EXPECT_EQ(plug.GetInterface(kInterfaceZPlug), &plug);
    EXPECT_EQ(plug.GetInterface(kInterfaceZObject), nullptr);
    EXPECT_EQ(plug.GetInterface(kInterfaceIRegister), nullptr);
    EXPECT_EQ(CastToZPlug(&plug), &plug);
    EXPECT_EQ(CastToZPlug(nullptr), nullptr);
}

TEST(ZClassInfoTable, RuntimeClassesRegisterUntilTheTableIsFull)
{
    ZClassInfo* first = ZClassInfoTable::RegisterRuntimeClass("RuntimeA");
    ASSERT_NE(first, nullptr);
    // The number is copied because the checks after FreeRuntimeClasses() go by id and no longer
    // through the record.
    int id = first->GetClassId();
    EXPECT_GE(id, 54);
    EXPECT_TRUE(first->IsHeapAllocated());
    EXPECT_EQ(ZClassInfoTable::GetClassInfo(id), first);
    EXPECT_EQ(ZClassInfoTable::FindClassId("RuntimeA"), id);
    EXPECT_EQ(first->GetFilter()->GetClassId(), id);
    int registered = 1;
    // Ends when a registration returns null, that is, when the table is full. The repeated name is
    // accepted, so runtime class names need not be unique.
    while (ZClassInfoTable::RegisterRuntimeClass("Filler"))
        ++registered;
    EXPECT_EQ(ZClassInfoTable::GetClassInfo(698)->GetClassName(), std::string("Filler"));
    EXPECT_EQ(ZClassInfoTable::RegisterRuntimeClass("Overflow"), nullptr);
    ZClassInfo extra(nullptr, "Extra", nullptr, 0);
    EXPECT_EQ(ZClassInfoTable::Register(&extra, -1), 0); // refused, nothing written
    EXPECT_EQ(ZClassInfoTable::Register(&extra, 699), 0);
    // The ids were given out without gaps up to 698: with a first id of 54 that makes 698 - 54 + 1
    // = 645 registrations.
    EXPECT_EQ(registered, 698 - id + 1);
    ZClassInfoTable::FreeRuntimeClasses();
    EXPECT_EQ(ZClassInfoTable::GetClassInfo(id), nullptr);
    EXPECT_EQ(ZClassInfoTable::FindClassId("RuntimeA"), 0);
    EXPECT_EQ(ZClassInfoTable::GetClassInfo(5)->GetClassName(), std::string("ZGenericObjectList"));
}

TEST(ZClassInfoTable, ReservedIdSeries)
{
    // -1 asks for the next number of the series, and another id comes back unchanged. The first
    // number is taken as found, since only the step of one matters.
    int a = ZClassInfoTable::NextReservedId(-1);
    EXPECT_EQ(ZClassInfoTable::NextReservedId(-1), a + 1);
    EXPECT_EQ(ZClassInfoTable::NextReservedId(42), 42);
}
