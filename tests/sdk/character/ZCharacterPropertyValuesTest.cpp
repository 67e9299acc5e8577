/*
 * Checks a table of 177 character property definitions and the store of modes and values that
 * starts from it. The raw table is compared with rows and tallies read by hand, then with a
 * converted copy in which ratios from 0 to 1 become 0 to 100. The store tests change modes or
 * values and read the result back directly, as normalized values, or after ApplyAutoValues has
 * written values driven by parents or defaults. Properties are addressed by table index, so
 * inserting or reordering rows shifts the expectations.
 */
#include "sdk/character/ZCharacterPropertyValues.h"
#include "sdk/character/ZCharacterPropertyDefinition.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using namespace vyxplugins_200602;
using namespace vyxplugins_200602_ZCharacterDef;

namespace
{
// A row of the definition table as read off by hand (raw values).
struct DefinitionCase
{
    int mIndex;
    const char* mName;
    // Index of the parent row, or -1 for none: row 45 has parent 44, "FloorContact".
    int mParent;
    // 0 is value only, 1 a switch, 2 Off/Auto/User with modes 0 to 2, and 3 Auto/User with modes 0
    // and 1. Mode 1 therefore means Auto under type 2 but User under type 3.
    int mModeType;
    int mUnit;
    // Range and default as stored before conversion, so a ratio is entered as 0 to 1 and not as
    // the 0 to 100 that the getters return.
    float mMinimum;
    float mMaximum;
    int mDefaultMode;
    float mDefaultValue;
    bool mInverted;
};

// First, last and the rows where the columns change.
const DefinitionCase kDefinitionCases[] = {
    {0, "PullIterationCount", -1, 0, 6, 0, 30, 0, 10, false},
    {1, "Posture", -1, 0, 5, 0, 2, 0, 0, false},
    {3, "ScaleCompensation", -1, 2, 6, 1, 1000, 1, 100, false},
    {6, "AnkleProximityCompensation", -1, 2, 3, -1000, 1000, 1, 0, false},
    {7, "MassCenterCompensation", -1, 1, 6, 0, 120, 1, 80, false},
    {8, "ApplyLimits", -1, 1, 0, 0, 100, 0, 0, false},
    {13, "ReachActorLeftAnkle", -1, 0, 1, 0, 1, 0, 1, false},
    {31, "ReachActorLeftAnkleRotationRotation", -1, 0, 1, 0, 1, 0, 1, false},
    {43, "ChestTOffsetZ", -1, 0, 3, -1000, 1000, 1, 0, false},
    {45, "FootBottomToAnkle", 44, 0, 3, 0, 10000, 1, 7.5f, false},
    {51, "ContactSize", 44, 0, 6, 10, 1000, 1, 100, false},
    {54, "ParamFootContactStiffness", -1, 0, 1, 0, 1, 0, 0, false},
    {62, "HandContactSize", 55, 0, 6, 10, 1000, 1, 100, false},
    {67, "LeftUpLegRoll", -1, 1, 1, 0, 1, 0, 0.6f, false},
    {74, "RightForeArmRoll", -1, 1, 1, 0, 1, 0, 0.6f, false},
    {76, "Orientation", 75, 2, 2, 0, 0.25f, 1, 0, false},
    {78, "DisplacementMemory", 77, 3, 2, 0, 0.25f, 0, 0, false},
    {81, "WristDisplacementDamping", 77, 3, 6, 0, 100, 0, 0, false},
    {83, "AnkleStabilizationTime", 82, 3, 2, 0, 1, 0, 0, true},
    {84, "AnkleStabilizationPerimeter", 82, 3, 3, 0, 15, 0, 0, false},
    {85, "AnkleStabilizationAngularPerimeter", 82, 2, 4, 0, 60, 1, 0, false},
    {87, "AnkleStabilizationDamping", 82, 2, 2, 0, 10, 0, 0, false},
    {88, "AnkleStabilizationRecoveryTime", 82, 2, 2, 0, 1, 1, 0, false},
    {105, "CtrlEnforceGravity", -1, 0, 1, 0, 1, 0, 0.6f, false},
    {122, "CtrlResistCompressionFactorRightElbow", -1, 0, 1, 0, 1, 0, 0.5f, false},
    {126, "GameMode", -1, 1, 0, 0, 100, 0, 0, false},
    {140, "RightShoulderDownAngle", -1, 0, 4, 0, 180, 0, 150, false},
    {164, "RightFootExtraFingerTip", -1, 0, 3, 0, 1000, 0, 0.5f, false},
    {168, "HandFingerContactMode", -1, 0, 5, 0, 3, 0, 1, false},
    {173, "ParamFootFingerContactRollStiffness", -1, 0, 1, 0, 1, 0, 0, false},
    {176, "SyncMode", -1, 1, 0, 0, 0, 1, 0, false},
};

const float kSixtyAndABit = 60.0f + std::ldexp(1.0f, -18);
} // namespace

TEST(ZCharacterPropertyDefinitionTest, RawRowsAsWritten)
{
    const ZCharacterPropertyDefinition* raw = GetCharacterPropertyDefinitionTable();
    for (const DefinitionCase& c : kDefinitionCases)
    {
        SCOPED_TRACE(c.mName);
        // There is no bounds check here, so each case needs an index from 0 to 176.
        const ZCharacterPropertyDefinition& d = raw[c.mIndex];
        EXPECT_STREQ(d.mName, c.mName);
        EXPECT_EQ(d.mParent, c.mParent);
        EXPECT_EQ(d.mModeType, c.mModeType);
        EXPECT_EQ(d.mUnit, c.mUnit);
        EXPECT_EQ(d.mValueKind, 0);
        EXPECT_EQ(d.mMinimum, c.mMinimum);
        EXPECT_EQ(d.mMaximum, c.mMaximum);
        EXPECT_EQ(d.mDefaultMode, c.mDefaultMode);
        EXPECT_EQ(d.mDefaultValue, c.mDefaultValue);
        EXPECT_EQ(d.mInverted != 0, c.mInverted);
        // Closes the circle from name back to index, which also fails if the lookup lands on
        // another row with the same name.
        EXPECT_EQ(FindCharacterPropertyDefinition(raw, c.mName), c.mIndex);
    }
}

TEST(ZCharacterPropertyDefinitionTest, CountsOverTheWholeTable)
{
    // Tallies read off the table by hand, row group by row group.
    int ratio = 0, inverted = 0, secondFlag = 0, withParent = 0;
    // Indexed by mode type, so the loop relies on each row holding a type from 0 to 3; another
    // value would write outside the array.
    int modeTypes[4] = {};
    const ZCharacterPropertyDefinition* raw = GetCharacterPropertyDefinitionTable();
    for (int i = 0; i < kCharacterPropertyCount; ++i)
    {
        ratio += raw[i].mUnit == kCharacterUnitRatio;
        // Adds the stored flag itself, so the sum equals the number of flagged rows only while a
        // set flag is stored as 1.
        inverted += raw[i].mInverted;
        secondFlag += raw[i].mSecondFlag;
        withParent += raw[i].mParent >= 0;
        ++modeTypes[raw[i].mModeType];
    }
    EXPECT_EQ(GetCharacterPropertyCount(), 177);
    EXPECT_EQ(inverted, 1);
    EXPECT_EQ(secondFlag, 1 + 7 + 7 + 33 + 3);
    EXPECT_EQ(withParent, 7 + 7 + 2 + 4 + 6);
    EXPECT_EQ(ratio, 4 + 2 + 16 + 2 + 5 + 1 + 1 + 8 + 34 + 2 + 1 + 1 + 1);
    // The three mode tallies are 26, 10 and 6. Together they make 42 of the 177 rows, which leaves
    // 135 that have a value only.
    EXPECT_EQ(modeTypes[kCharacterModeSwitch], 3 + 4 + 8 + 2 + 4 + 5);
    EXPECT_EQ(modeTypes[kCharacterModeOffAutoUser], 4 + 2 + 4);
    EXPECT_EQ(modeTypes[kCharacterModeAutoUser], 4 + 2);
}

TEST(ZCharacterPropertyDefinitionTest, ConvertedCopyScalesRatios)
{
    EXPECT_EQ(GetCharacterPropertyMaximum(0), 30.0); // percentage, not a ratio: unchanged
    EXPECT_EQ(GetCharacterPropertyDefaultValue(0), 10.0f);
    // A ratio with a raw maximum of 1, so conversion multiplies it by 100.
    EXPECT_EQ(GetCharacterPropertyMaximum(9), 100.0); // "ChestReduction"
    EXPECT_EQ(GetCharacterPropertyMaximum(7), 120.0); // "MassCenterCompensation"
    EXPECT_EQ(GetCharacterPropertyDefaultValue(7), 80.0f);
    EXPECT_EQ(GetCharacterPropertyDefaultMode(7), 1);
    EXPECT_EQ(GetCharacterPropertyDefaultValue(13), 100.0f);        // "ReachActorLeftAnkle"
    EXPECT_EQ(GetCharacterPropertyDefaultValue(67), kSixtyAndABit); // 0.6f * 100 in single precision
    EXPECT_NE(GetCharacterPropertyDefaultValue(67), 60.0f);
    EXPECT_EQ(GetCharacterPropertyDefaultValue(105), kSixtyAndABit);
    EXPECT_EQ(GetCharacterPropertyDefaultValue(109), 50.0f);
    EXPECT_EQ(GetCharacterPropertyMinimum(3), 1.0);
    EXPECT_EQ(GetCharacterPropertyMaximum(76), 0.25); // time unit: unchanged
    // The raw table stays as written.
    EXPECT_EQ(GetCharacterPropertyDefinitionTable()[67].mDefaultValue, 0.6f);
    EXPECT_EQ(GetCharacterPropertyDefinitionTable()[9].mMaximum, 1.0f);
    // The raw maximum of row 67 is 1, so this accessor must hand out a different table from the
    // raw one. Converting in place would break the two raw checks above.
    EXPECT_EQ(GetCharacterPropertyDefinitions()[67].mMaximum, 100.0f);
}

TEST(ZCharacterPropertyDefinitionTest, NameLookups)
{
    EXPECT_EQ(GetCharacterPropertyIndex("SyncMode"), 176);
    // Matching is case-sensitive, and an unknown name gives the same -1 as a null one.
    EXPECT_EQ(GetCharacterPropertyIndex("syncmode"), -1);
    EXPECT_EQ(GetCharacterPropertyIndex("PullIterationCount"), 0);
    EXPECT_EQ(GetCharacterPropertyIndex(nullptr), -1);
    EXPECT_STREQ(GetCharacterPropertyName(126), "GameMode");
    // 177 is one past the last index. Outside the table the name getter answers null and the
    // integer getters -1.
    EXPECT_EQ(GetCharacterPropertyName(177), nullptr);
    EXPECT_EQ(GetCharacterPropertyName(-1), nullptr);
    EXPECT_EQ(GetCharacterPropertyModeType(177), -1);
    EXPECT_EQ(GetCharacterPropertyUnit(-1), -1);
    EXPECT_EQ(FindCharacterPropertyDefinition(nullptr, "SyncMode"), -1);
}

TEST(ZCharacterPropertyValuesTest, FreshStoreHoldsConvertedDefaults)
{
    ZCharacterPropertyValues values;
    EXPECT_EQ(values.GetMode(176), 1);
    EXPECT_EQ(values.GetValue(3, 0), 100.0);
    EXPECT_EQ(values.GetValue(67, 0), static_cast<double>(kSixtyAndABit));
    EXPECT_EQ(values.GetValue(13, 0), 100.0);
    EXPECT_EQ(values.GetValue(45, 0), 7.5);
    EXPECT_EQ(values.GetMode(3), 1);
    // Whether a mode counts as Auto depends on the mode type as well as on the number: entry 3 is
    // Auto at mode 1, entry 83 at mode 0.
    EXPECT_TRUE(values.IsAuto(3));
    EXPECT_FALSE(values.IsAuto(0));
    EXPECT_TRUE(values.IsAuto(83));  // Auto/User, mode 0
    EXPECT_FALSE(values.IsAuto(87)); // Off/Auto/User, mode 0 is Off
}

TEST(ZCharacterPropertyValuesTest, SetModeAcceptsOnlyTheModesOfItsType)
{
    struct Case
    {
        int mIndex;
        int mMode;
        // Mode read back after the call. Where the call is ignored this is the default, such as 1
        // for entry 3 or 0 for entry 83.
        int mExpected;
    };
    const Case cases[] = {
        {3, 2, 2},   // Off/Auto/User
        {3, 0, 0},   //
        {3, 3, 1},   // out of range: ignored
        {3, -1, 1},  //
        {2, 1, 1},   // switch
        {2, 2, 0},   // ignored
        {0, 1, 0},   // value only: ignored
        {83, 1, 1},  // Auto/User
        {83, 2, 0},  // ignored
        {176, 0, 0}, // switch
    };
    for (const Case& c : cases)
    {
        // A new store for each case, because a mode left over from the previous case would hide
        // whether a call was ignored.
        ZCharacterPropertyValues values;
        values.SetMode(c.mIndex, c.mMode);
        EXPECT_EQ(values.GetMode(c.mIndex), c.mExpected) << c.mIndex << " " << c.mMode;
    }
}

TEST(ZCharacterPropertyValuesTest, OutsideTheTableNothingIsWritten)
{
    ZCharacterPropertyValues values;
    values.SetMode(177, 1);
    values.SetMode(-1, 1);
    values.SetValue(177, 5.0, 0);
    values.SetValue(-1, 5.0, 0);
    EXPECT_EQ(values.GetValue(177, 0), 0.0);
    EXPECT_EQ(values.GetMode(-1), 0);
    EXPECT_FALSE(values.IsAuto(177));
    // Values and modes fall back to 0 outside the table, but here the answer is -1, which keeps 0
    // free as a real normalized result.
    EXPECT_EQ(values.GetNormalizedValue(177), -1.0);
    EXPECT_FALSE(values.IsActive(177));
    // The nearest valid entry is untouched: had index 177 been clamped to 176, this would read
    // 5.0.
    EXPECT_EQ(values.GetValue(176, 0), 0.0);
    EXPECT_EQ(values.GetMode(0), 0);
}

// The store does no clamping, so range checks are left to the caller. The component argument
// selects nothing: a value written with 0 reads back the same with 2.
TEST(ZCharacterPropertyValuesTest, SetValueStoresUnchecked)
{
    ZCharacterPropertyValues values;
    values.SetValue(0, 45.0, 0); // above the maximum of 30
    EXPECT_EQ(values.GetValue(0, 2), 45.0);
    values.SetValue(0, -3.0, 1);
    EXPECT_EQ(values.GetValue(0, 0), -3.0); // one value per entry, whatever the component
}

TEST(ZCharacterPropertyValuesTest, NormalizedValues)
{
    ZCharacterPropertyValues values;
    // -1 means that there is no normalized value. In Auto the entry's own 100 is not used, and
    // there is no parent to ask.
    EXPECT_EQ(values.GetNormalizedValue(3), -1.0); // Auto without a parent
    values.SetMode(3, 2);
    EXPECT_DOUBLE_EQ(values.GetNormalizedValue(3), 1.0);  // 100 x 0.01
    EXPECT_DOUBLE_EQ(values.GetNormalizedValue(0), 0.1);  // percentage
    EXPECT_DOUBLE_EQ(values.GetNormalizedValue(13), 1.0); // ratio, converted to 100
    EXPECT_EQ(values.GetNormalizedValue(45), -1.0);       // a length has none
    EXPECT_EQ(values.GetNormalizedValue(44), -1.0);       // a switch has none

    // Auto follows the parent; "DisplacementMemory" (Auto) -> "Displacement" (Auto) -> "Damping".
    values.SetValue(75, 30.0, 0);
    // The walk passes through 78 and 77, both in Auto, and ends at 75, giving 30 x 0.01 = 0.3.
    EXPECT_DOUBLE_EQ(values.GetNormalizedValue(78), 0.3);
    values.SetMode(77, 2); // "Displacement" set by the user: its own value counts
    values.SetValue(77, 80.0, 0);
    // The walk now stops at 77 with 80 x 0.01, although 75 still holds 30.
    EXPECT_DOUBLE_EQ(values.GetNormalizedValue(78), 0.8);
}

TEST(ZCharacterPropertyValuesTest, StabilizationDrivesTheInvertedAnkleTime)
{
    ZCharacterPropertyValues values;
    values.SetValue(82, 40.0, 0); // "Stabilization"
    // Asserted because the results below come from the parent, which counts only while the entry
    // is in Auto.
    ASSERT_TRUE(values.IsAuto(83));
    // The parent gives 40 x 0.01 = 0.4, and the inverted flag turns it into 1 - 0.4.
    EXPECT_DOUBLE_EQ(values.GetNormalizedValue(83), 0.6);
    values.ApplyAutoValues();
    // The normalized value is spread over the entry's own range: 0 + 0.6 x (1 - 0). Entry 84 gets
    // 6 and entry 85 gets 24 in the same way.
    EXPECT_DOUBLE_EQ(values.GetValue(83, 0), 0.6);
    EXPECT_DOUBLE_EQ(values.GetValue(84, 0), 0.4 * 15.0); // "AnkleStabilizationPerimeter", not inverted
    EXPECT_DOUBLE_EQ(values.GetValue(85, 0), 0.4 * 60.0); // Off/Auto/User in Auto
    // Had Off been treated like Auto, the range of 0 to 10 would have given 4.
    EXPECT_EQ(values.GetValue(87, 0), 0.0);               // Off: untouched
}

TEST(ZCharacterPropertyValuesTest, ApplyAutoValuesWithoutParentTakesTheDefault)
{
    ZCharacterPropertyValues values;
    values.SetValue(3, 5.0, 0);  // "ScaleCompensation", Auto without a parent
    values.SetValue(4, 12.0, 0); // "HipsHeightCompensation", likewise
    values.SetValue(2, 7.0, 0);  // unit 0: never touched
    values.ApplyAutoValues();
    EXPECT_EQ(values.GetValue(3, 0), 100.0);
    EXPECT_EQ(values.GetValue(4, 0), 0.0);
    EXPECT_EQ(values.GetValue(2, 0), 7.0);
    // In User mode the same 5.0 survives the pass that replaced it with 100 above.
    values.SetMode(3, 2);
    values.SetValue(3, 5.0, 0);
    values.ApplyAutoValues();
    EXPECT_EQ(values.GetValue(3, 0), 5.0); // User: kept
}

TEST(ZCharacterPropertyValuesTest, ApplyAutoValuesFollowsAChainInIndexOrder)
{
    ZCharacterPropertyValues values;
    values.SetValue(75, 50.0, 0); // "Damping"
    values.ApplyAutoValues();
    // "Displacement" (Auto) becomes 0 + 0.5 x 100; "HipsDisplacementDamping" (Auto) follows it.
    EXPECT_DOUBLE_EQ(values.GetValue(77, 0), 50.0);
    EXPECT_DOUBLE_EQ(values.GetValue(79, 0), 50.0);
    EXPECT_DOUBLE_EQ(values.GetValue(76, 0), 0.5 * 0.25); // "Orientation"
    EXPECT_DOUBLE_EQ(values.GetValue(78, 0), 0.5 * 0.25); // "DisplacementMemory"
}

TEST(ZCharacterPropertyValuesTest, IsActive)
{
    ZCharacterPropertyValues values;
    // -1 is what a row without a parent stores, so passing a parent index straight in yields true,
    // unlike index 177, which yields false.
    EXPECT_TRUE(values.IsActive(-1));
    EXPECT_FALSE(values.IsActive(44)); // "FloorContact" off
    // Its parent 44 is off at this point, so a value-only entry does not look at its parent.
    EXPECT_TRUE(values.IsActive(45));  // value only: always
    values.SetMode(44, 1);
    EXPECT_TRUE(values.IsActive(44));
    EXPECT_TRUE(values.IsActive(176)); // switch on, no parent
    EXPECT_TRUE(values.IsActive(83));  // Auto/User: follows "Stabilization", value only
    EXPECT_TRUE(values.IsActive(85));  // Off/Auto/User in Auto
    EXPECT_FALSE(values.IsActive(87)); // Off
    EXPECT_TRUE(values.IsActive(78));  // parent "Displacement" Auto
    values.SetMode(77, 0);             // "Displacement" Off
    EXPECT_FALSE(values.IsActive(77));
    // 78 is Auto/User and has no Off mode of its own, so its inactivity comes from 77.
    EXPECT_FALSE(values.IsActive(78)); // its children follow
    EXPECT_FALSE(values.IsActive(81));
}

TEST(ZCharacterPropertyValuesTest, ResetAndAssignment)
{
    ZCharacterPropertyValues values;
    values.SetMode(3, 2);
    values.SetValue(100, 12.5, 0);
    ZCharacterPropertyValues copy;
    copy = values;
    EXPECT_EQ(copy.GetMode(3), 2);
    EXPECT_EQ(copy.GetValue(100, 0), 12.5);
    values.Reset();
    EXPECT_EQ(values.GetMode(3), 1);
    EXPECT_EQ(values.GetValue(100, 0), 0.0);
    // Resetting the source leaves the copy alone, so the two share no storage after assignment.
    EXPECT_EQ(copy.GetMode(3), 2);
}
