#include "sdk/object/ZClassInfo.h"
#include "sdk/object/ZPlug.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

using namespace vyxplugins_200602_ZBaselib;

namespace
{
struct TableRow
{
    int mId;
    const char* mName;
    const char* mParent; // null for none
};

// The start-up class table, ids, names and parents.
const TableRow kTable[] = {
    {-1, "None", nullptr},
    {1, "ZObject", "ZPlug"},
    {2, "ZPlug", nullptr},
    {3, "ZFCurveFilter", "ZObject"},
    {4, "ZFCurveFilterConstantKeyReducer", "ZFCurveFilter"},
    {5, "ZGenericObjectList", "ZObject"},
    {6, "ZObjectList", "ZGenericObjectList"},
    {7, "ZPlugList", "ZPlug"},
    {8, "ZDataPlug", "ZPlug"},
    {9, "ZFCurveFilterGimbleKiller", "ZFCurveFilter"},
    {10, "ZVyxNodeProperties", "ZVyxPropertyHandler"},
    {11, "ZVyxLightProperties", "ZObject"},
    {12, "ZFCurveFilterKeySync", "ZFCurveFilter"},
    {13, "ZVyxCameraProperties", "ZObject"},
    {14, "ZFCurveFilterResample", "ZFCurveFilter"},
    {15, "ZFCurveFilterKeyReducer", "ZFCurveFilter"},
    {16, "ZFCurveFilterUnroll", "ZFCurveFilter"},
    {17, "ZVyxCharacterProperties", "ZVyxConstraintProperty"},
    {18, "ZVyxControlSetPlugProperties", "ZVyxPropertyHandler"},
    {19, "ZVyxMarkerProperties", "ZObject"},
    {20, "ZVyxTextureProperties", "ZVyxPropertyHandler"},
    {21, "ZVyxSkeletonProperties", "ZObject"},
    {22, "ZVyxPoseProperties", "ZVyxPropertyHandler"},
    {23, "ZStreamOptionsVyx", "ZStreamOptions"},
    {24, "ZVyxMaterialProperties", "ZVyxPropertyHandler"},
    {25, "ZProperty", "ZPlug"},
    {26, "ZPropertyObjectList", "ZProperty"},
    {27, "ZEntity", "ZObjectSet"},
    {28, "ZEntityList", "ZGenericObjectList"},
    {29, "ZVyxPropertyHandler", "ZObject"},
    {30, "ZVyxNullProperties", "ZObject"},
    {31, "ZFCurveFilterMatrixConverter", "ZFCurveFilter"},
    {32, "ZVyxConstraintProperty", "ZVyxPropertyHandler"},
    {33, "ZVyxVideoProperties", "ZVyxPropertyHandler"},
    {34, "ZVyxGenericNodeProperties", "ZVyxPropertyHandler"},
    {35, "ZVyxDeformerProperties", "ZVyxPropertyHandler"},
    {36, "ZVyxConstraintPositionProperties", "ZVyxConstraintProperty"},
    {37, "ZVyxConstraintRotationProperties", "ZVyxConstraintProperty"},
    {38, "ZVyxConstraintScaleProperties", "ZVyxConstraintProperty"},
    {39, "ZVyxConstraintParentProperties", "ZVyxConstraintProperty"},
    {40, "ZVyxConstraintSingleChainIKProperties", "ZVyxConstraintProperty"},
    {41, "ZVyxConstraintAimProperties", "ZVyxConstraintProperty"},
    {42, "ZStreamOptionsCollada", "ZStreamOptionsBase"},
    {43, "ZStreamOptionsObj", "ZStreamOptionsBase"},
    {44, "ZStreamOptionstsq", "ZStreamOptionsBase"},
    {45, "ZStreamOptionsDxf", "ZStreamOptionsBase"},
    {46, "ZStream", "ZObject"},
    {47, "ZStreamOptions", "ZObject"},
    {48, "ZObjectSet", "ZRLObject"},
    {49, "ZRLObject", "ZObject"},
    {50, "ZStreamOptionsMotion", "ZStreamOptions"},
    {51, "ZStreamOptionsBase", "ZStreamOptions"},
    {52, "ZVyxAsfScene", "ZObject"},
    {53, "ZFCurveFilterTimeShiftAndScale", "ZFCurveFilter"},
};
} // namespace

TEST(ZClassInfoTable, MatchesTheStartUpTable)
{
    std::set<int> ids;
    for (const TableRow& row : kTable)
    {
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
        EXPECT_TRUE(ids.insert(row.mId).second);
    }
    EXPECT_EQ(ZClassInfoTable::GetClassInfo(0), nullptr);
    EXPECT_EQ(ZClassInfoTable::GetFilter(0), nullptr);
    EXPECT_EQ(ZClassInfoTable::GetClassInfo(54), nullptr);
    EXPECT_EQ(ZClassIdOf_ZPlugList, 7);
    EXPECT_EQ(ZClassIdOf_ZProperty, 25);
}

TEST(ZClassInfoTable, FindClassIdIsExact)
{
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
    EXPECT_EQ(ZClassInfoTable::GetClassInfo(-2), nullptr);
    EXPECT_EQ(ZClassInfoTable::GetClassInfo(699), nullptr);
    EXPECT_EQ(ZClassInfoTable::GetClassInfo(100000), nullptr);
    EXPECT_EQ(ZClassInfoTable::GetFilter(-5), nullptr);
}

TEST(ZPlugFilter, NoneAcceptsEverythingOthersRejectNull)
{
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
    for (int never : {-1, 0})
    {
        EXPECT_FALSE(plug.Is(never));
        EXPECT_FALSE(data->Is(never));
    }
    EXPECT_STREQ(data->GetClassName(), "ZDataPlug");
    EXPECT_EQ(data->GetClassId(), 8);
    EXPECT_EQ(data->GetClassInfo(), &ZClassInfoOf_ZDataPlug);
    EXPECT_EQ(data->GetClassFamilyId(), 2);
    EXPECT_STREQ(data->GetClassFamilyText(), "");
    EXPECT_STREQ(plug.GetClassName(), "ZPlug");
    EXPECT_EQ(ZClassIdRecordOf_ZObject.mFamily, 1);
    data->Destroy();
}

TEST(ZPlugIdentity, InterfacesAndCast)
{
    ZPlug plug;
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
    int id = first->GetClassId();
    EXPECT_GE(id, 54);
    EXPECT_TRUE(first->IsHeapAllocated());
    EXPECT_EQ(ZClassInfoTable::GetClassInfo(id), first);
    EXPECT_EQ(ZClassInfoTable::FindClassId("RuntimeA"), id);
    EXPECT_EQ(first->GetFilter()->GetClassId(), id);
    int registered = 1;
    while (ZClassInfoTable::RegisterRuntimeClass("Filler"))
        ++registered;
    EXPECT_EQ(ZClassInfoTable::GetClassInfo(698)->GetClassName(), std::string("Filler"));
    EXPECT_EQ(ZClassInfoTable::RegisterRuntimeClass("Overflow"), nullptr);
    ZClassInfo extra(nullptr, "Extra", nullptr, 0);
    EXPECT_EQ(ZClassInfoTable::Register(&extra, -1), 0); // refused, nothing written
    EXPECT_EQ(ZClassInfoTable::Register(&extra, 699), 0);
    EXPECT_EQ(registered, 698 - id + 1);
    ZClassInfoTable::FreeRuntimeClasses();
    EXPECT_EQ(ZClassInfoTable::GetClassInfo(id), nullptr);
    EXPECT_EQ(ZClassInfoTable::FindClassId("RuntimeA"), 0);
    EXPECT_EQ(ZClassInfoTable::GetClassInfo(5)->GetClassName(), std::string("ZGenericObjectList"));
}

TEST(ZClassInfoTable, ReservedIdSeries)
{
    int a = ZClassInfoTable::NextReservedId(-1);
    EXPECT_EQ(ZClassInfoTable::NextReservedId(-1), a + 1);
    EXPECT_EQ(ZClassInfoTable::NextReservedId(42), 42);
}
