// The class table of a process that holds every layer, as the module does: each layer's
// initialiser has entered its start-up classes beside the object layer's own
// (tests/sdk/object/ZClassInfoTest.cpp), at the ids they have always had.
#include "sdk/object/ZClassInfo.h"
#include "tests/support/ClassTableRows.h"

#include <gtest/gtest.h>

using namespace vyxplugins_200602_ZBaselib;

namespace
{
// Each row is an id, a class name and its parent's name. The ids missing here, 5 to 8, 25 to 29
// and 46 to 49, are left to the object layer, as are parents without a row such as
// ZVyxPropertyHandler and ZStreamOptions. A parent may have a higher id than its child:
// ZVyxCharacterProperties is 17 and its parent ZVyxConstraintProperty is 32. Ids therefore say
// nothing about the order of derivation.
const vyxtest::ClassTableRow kLayerClasses[] = {
    {3, "ZFCurveFilter", "ZObject"},
    {4, "ZFCurveFilterConstantKeyReducer", "ZFCurveFilter"},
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
    {50, "ZStreamOptionsMotion", "ZStreamOptions"},
    {51, "ZStreamOptionsBase", "ZStreamOptions"},
    {52, "ZVyxAsfScene", "ZObject"},
    {53, "ZFCurveFilterTimeShiftAndScale", "ZFCurveFilter"},
};
} // namespace

// The rows check the name and parent behind each listed id, while the loop after them only checks
// that no id from 3 up to the first run-time id is empty. A new start-up class needs a row of its
// own here, or it is covered by that weaker check alone.
TEST(ClassTable, EveryLayerEntersItsStartUpClasses)
{
    for (const vyxtest::ClassTableRow& row : kLayerClasses)
        vyxtest::ExpectClassTableRow(row);
    // With the object layer's, every start-up id is taken, and the run-time ids follow.
    for (int id = 3; id < ZClassInfoTable::kFirstRuntimeClassId; ++id)
        EXPECT_NE(ZClassInfoTable::GetClassInfo(id), nullptr) << id;
    // The first run-time id has to be still free, so this holds only as long as nothing in the
    // same process has registered a class at run time before this test.
    EXPECT_EQ(ZClassInfoTable::GetClassInfo(ZClassInfoTable::kFirstRuntimeClassId), nullptr);
}
