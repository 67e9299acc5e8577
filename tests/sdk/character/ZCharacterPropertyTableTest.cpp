/*
 * Checks the tables that describe a character's properties and the functions that use them. A
 * property name leads to a position in the declaration table, and the declaration there names an
 * entry in ZCharacterPropertyValues, whose value or mode the property reads and writes. Separate
 * tables give the order of accessor slots, the object lists, the link names, and the mapping
 * between property names and the differently spelled definition names. Expected rows and totals
 * are counted by hand, so adding or moving a property means updating several of these tests
 * together.
 */
#include "sdk/character/ZCharacterPropertyTable.h"
#include "sdk/character/ZCharacterPropertyDefinition.h"
#include "sdk/character/ZCharacterPropertyValues.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>
#include <string>

using namespace vyxplugins_200602;
using namespace vyxplugins_200602_ZCharacterDef;
using vyxplugins_200602_ZBaselib::ZString;

namespace
{
// Finds a declaration by name in two steps, name to position and position to row. An unknown name
// gives -1 and then null, which is reported as a failure. The caller still gets a usable row and
// can go on with its other checks.
const ZCharacterPropertyDeclaration& Declared(const char* name)
{
    // Static, because the function returns a reference that must outlive the call.
    static const ZCharacterPropertyDeclaration kMissing = {
        "", eCharacterPropertyBool, eCharacterEnumTableCount, eCharacterPropertyPlain, false,
        -1, eCharacterMirrorNone};
    const ZCharacterPropertyDeclaration* property =
        GetCharacterPropertyDeclaration(FindCharacterPropertyDeclaration(name));
    // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a
    // function that returns something.
    EXPECT_NE(property, nullptr) << name;
    return property ? *property : kMissing;
}

// One expected row of the declaration table. The fields from mType to mMirror are compared one by
// one with the row found under mName.
struct DeclarationCase
{
    int mIndex; // registration position, counted by hand
    const char* mName;
    ECharacterPropertyType mType;
    // Compared just for enumerations. Other rows carry kNoEnum as a filler.
    ECharacterEnumTable mEnum;
    ECharacterPropertyAccess mAccess;
    bool mAnimatable;
    // The entry in ZCharacterPropertyValues, or -1 for properties such as "Active" that are tied
    // to none.
    int mEntry;
    // Says which half of the entry the property stands for: its value, its mode, or nothing when
    // there is no entry.
    ECharacterPropertyMirror mMirror;
};

constexpr ECharacterEnumTable kNoEnum = eCharacterEnumTableCount;
// A value and its mode are two properties on one entry: "ScaleCompensation" and
// "ScaleCompensationMode" both name entry 3 and differ in their mirror kind. A vector takes three
// entries in a row, which is why "HipsTOffset" is at 38 and "ChestTOffset" at 41. Positions and
// entries follow different orders, as "RollExtractionMode" shows with position 63 and entry 66.
const DeclarationCase kDeclarationCases[] = {
    {0, "Active", eCharacterPropertyBool, kNoEnum, eCharacterPropertyPlain, false, -1, eCharacterMirrorNone},
    {2, "Weight", eCharacterPropertyDouble, kNoEnum, eCharacterPropertyPlain, true, -1, eCharacterMirrorNone},
    {3, "PullIterationCount", eCharacterPropertyDouble, kNoEnum, eCharacterPropertyClamped, false, 0,
     eCharacterMirrorValue},
    {4, "Posture", eCharacterPropertyEnum, eCharacterEnumPosture, eCharacterPropertyWriteBack, false, 1,
     eCharacterMirrorValue},
    {5, "ForceActorSpace", eCharacterPropertyBool, kNoEnum, eCharacterPropertyWriteBack, false, 2,
     eCharacterMirrorMode},
    {6, "ScaleCompensation", eCharacterPropertyDouble, kNoEnum, eCharacterPropertyPlain, true, 3,
     eCharacterMirrorValue},
    {7, "ScaleCompensationMode", eCharacterPropertyEnum, eCharacterEnumOffAutoUser,
     eCharacterPropertyWriteBack, false, 3, eCharacterMirrorMode},
    {9, "HipsHeightCompensationMode", eCharacterPropertyEnum, eCharacterEnumOffAutoUser,
     eCharacterPropertyWriteBack, false, 4, eCharacterMirrorMode},
    {10, "AnkleHeightCompensation", eCharacterPropertyDouble, kNoEnum, eCharacterPropertyPlain, true, 5,
     eCharacterMirrorValue},
    {14, "MassCenterCompensation", eCharacterPropertyDouble, kNoEnum, eCharacterPropertyGetterOnly, true, 7,
     eCharacterMirrorValue},
    {44, "ReachActorLowerChestRotation", eCharacterPropertyDouble, kNoEnum, eCharacterPropertyGetterOnly,
     true, 37, eCharacterMirrorValue},
    {45, "HipsTOffset", eCharacterPropertyVector, kNoEnum, eCharacterPropertyGetterOnly, true, 38,
     eCharacterMirrorValue},
    {46, "ChestTOffset", eCharacterPropertyVector, kNoEnum, eCharacterPropertyGetterOnly, true, 41,
     eCharacterMirrorValue},
    {47, "LeftUpLegRoll", eCharacterPropertyDouble, kNoEnum, eCharacterPropertyPlain, true, 67,
     eCharacterMirrorValue},
    {48, "LeftUpLegRollMode", eCharacterPropertyBool, kNoEnum, eCharacterPropertyWriteBack, false, 67,
     eCharacterMirrorMode},
    {62, "RightForeArmRollMode", eCharacterPropertyBool, kNoEnum, eCharacterPropertyWriteBack, false, 74,
     eCharacterMirrorMode},
    {63, "RollExtractionMode", eCharacterPropertyEnum, eCharacterEnumRollExtractionMode,
     eCharacterPropertyWriteBack, false, 66, eCharacterMirrorValue},
    {64, "FootFloorContact", eCharacterPropertyBool, kNoEnum, eCharacterPropertyWriteBack, false, 44,
     eCharacterMirrorMode},
    {66, "FootFloorPivot", eCharacterPropertyEnum, eCharacterEnumFootFloorPivot, eCharacterPropertyWriteBack,
     false, 53, eCharacterMirrorValue},
    {67, "FootBottomToAnkle", eCharacterPropertyDouble, kNoEnum, eCharacterPropertyClamped, false, 45,
     eCharacterMirrorValue},
    {73, "FootContactSize", eCharacterPropertyDouble, kNoEnum, eCharacterPropertyClamped, false, 51,
     eCharacterMirrorValue},
    {75, "FootFingerContactRollStiffness", eCharacterPropertyDouble, kNoEnum, eCharacterPropertyGetterOnly,
     true, 173, eCharacterMirrorValue},
    {78, "HandFloorPivot", eCharacterPropertyEnum, eCharacterEnumHandFloorPivot, eCharacterPropertyWriteBack,
     false, 64, eCharacterMirrorValue},
    {104, "CtrlEnforceGravity", eCharacterPropertyDouble, kNoEnum, eCharacterPropertyGetterOnly, true, 105,
     eCharacterMirrorValue},
    {124, "MirrorMode", eCharacterPropertyBool, kNoEnum, eCharacterPropertyWriteBack, false, 125,
     eCharacterMirrorMode},
    {130, "HipsTranslationMode", eCharacterPropertyEnum, eCharacterEnumHipsTranslationMode,
     eCharacterPropertyWriteBack, false, 132, eCharacterMirrorValue},
    {132, "SyncMode", eCharacterPropertyBool, kNoEnum, eCharacterPropertyWriteBack, false, 176,
     eCharacterMirrorMode},
    {133, "Damping", eCharacterPropertyDouble, kNoEnum, eCharacterPropertyGetterOnly, true, 75,
     eCharacterMirrorValue},
    {139, "DisplacementMemoryMode", eCharacterPropertyEnum, eCharacterEnumAutoUser,
     eCharacterPropertyWriteBack, false, 78, eCharacterMirrorMode},
    {158, "AnkleStabilizationRecoveryTimeMode", eCharacterPropertyEnum, eCharacterEnumOffAutoUser,
     eCharacterPropertyWriteBack, false, 88, eCharacterMirrorMode},
    {159, "LeftHandThumbTip", eCharacterPropertyDouble, kNoEnum, eCharacterPropertyClamped, false, 141,
     eCharacterMirrorValue},
    {182, "RightFootExtraFingerTip", eCharacterPropertyDouble, kNoEnum, eCharacterPropertyClamped, false, 164,
     eCharacterMirrorValue},
    {183, "FingerSolving", eCharacterPropertyBool, kNoEnum, eCharacterPropertyWriteBack, false, 165,
     eCharacterMirrorMode},
    {185, "FootContactType", eCharacterPropertyEnum, eCharacterEnumFootFloorContactType,
     eCharacterPropertyWriteBack, false, 170, eCharacterMirrorValue},
    {188, "HandContactType", eCharacterPropertyEnum, eCharacterEnumHandFloorContactType,
     eCharacterPropertyWriteBack, false, 166, eCharacterMirrorValue},
    {190, "ContactBehaviour", eCharacterPropertyEnum, eCharacterEnumContactBehaviour,
     eCharacterPropertyWriteBack, false, 174, eCharacterMirrorValue},
};
} // namespace

TEST(ZCharacterPropertyTableTest, DeclaredRowsAsWritten)
{
    for (const DeclarationCase& c : kDeclarationCases)
    {
        SCOPED_TRACE(c.mName);
        EXPECT_EQ(FindCharacterPropertyDeclaration(c.mName), c.mIndex);
        const ZCharacterPropertyDeclaration& p = Declared(c.mName);
        EXPECT_EQ(p.mType, c.mType);
        if (c.mType == eCharacterPropertyEnum)
        {
            EXPECT_EQ(p.mEnumTable, c.mEnum);
        }
        EXPECT_EQ(p.mAccess, c.mAccess);
        EXPECT_EQ(p.mAnimatable, c.mAnimatable);
        EXPECT_EQ(p.mEntry, c.mEntry);
        EXPECT_EQ(p.mMirror, c.mMirror);
    }
}

TEST(ZCharacterPropertyTableTest, TalliesOverTheDeclaredProperties)
{
    // Counted by hand, row by row of the declaration table.
    int animatable = 0, getterOnly = 0, clamped = 0, writeBack = 0, plain = 0;
    // Indexed by the property type itself, so the four types must have the values 0 to 3.
    int types[4] = {};
    std::set<std::string> names;
    for (int i = 0; i < kCharacterDeclaredPropertyCount; ++i)
    {
        const ZCharacterPropertyDeclaration* p = GetCharacterPropertyDeclaration(i);
        ASSERT_NE(p, nullptr);
        names.insert(p->mName);
        // Each of these lines adds 1 when its condition holds and 0 otherwise.
        animatable += p->mAnimatable;
        getterOnly += p->mAccess == eCharacterPropertyGetterOnly;
        clamped += p->mAccess == eCharacterPropertyClamped;
        writeBack += p->mAccess == eCharacterPropertyWriteBack;
        plain += p->mAccess == eCharacterPropertyPlain;
        ++types[p->mType];
        // Only doubles and vectors are animatable, and every animatable property is a plain
        // value or getter-only.
        if (p->mAnimatable)
        {
            EXPECT_TRUE(p->mAccess == eCharacterPropertyPlain || p->mAccess == eCharacterPropertyGetterOnly);
        }
    }
    // Positions run from 0 to 190, so 191 is the first one past the end.
    EXPECT_EQ(GetCharacterPropertyDeclaration(191), nullptr);
    EXPECT_EQ(GetCharacterPropertyDeclaration(-1), nullptr);
    EXPECT_EQ(names.size(), 191u);
    // The tallies check each other. By access, 75 + 39 + 27 + 50 = 191, and by type, 26 + 26 + 2 +
    // 137 = 191. Plain and getter-only rows make 102 together, so two of them are not animatable,
    // "Active" being one. A new property therefore changes one access count, one type count and
    // the total.
    EXPECT_EQ(animatable, 100);
    EXPECT_EQ(getterOnly, 75);
    // 39 in all. The 24 are the finger and toe tips at positions 159 to 182.
    EXPECT_EQ(clamped, 1 + 7 + 7 + 24);
    EXPECT_EQ(plain, 3 + 1 + 3 + 8 + 2 + 4 + 2 + 4); // the constraint's three, then values paired with a mode
    EXPECT_EQ(writeBack, 50);
    EXPECT_EQ(types[eCharacterPropertyBool], 26);
    EXPECT_EQ(types[eCharacterPropertyEnum], 26);
    EXPECT_EQ(types[eCharacterPropertyVector], 2);
    EXPECT_EQ(types[eCharacterPropertyDouble], 137);
    EXPECT_EQ(FindCharacterPropertyDeclaration("GameMode"), -1); // lives only in the values
    EXPECT_EQ(FindCharacterPropertyDeclaration("syncmode"), -1);
    EXPECT_EQ(FindCharacterPropertyDeclaration(nullptr), -1);
}

TEST(ZCharacterPropertyTableTest, ClampRanges)
{
    const ZCharacterPropertyDeclaration& pull = Declared("PullIterationCount");
    // The pull count may be 0, while the lengths below start at 0.01, so that clamping never
    // yields a length of zero.
    EXPECT_EQ(pull.mMinimum, 0.0);
    EXPECT_EQ(pull.mMaximum, 30.0);
    for (const char* name :
         {"FootBottomToAnkle", "HandContactSize", "LeftHandThumbTip", "RightFootExtraFingerTip"})
    {
        EXPECT_EQ(Declared(name).mMinimum, 0.01) << name;
        EXPECT_EQ(Declared(name).mMaximum, 1000.0) << name;
    }
}

// Accessor slots, read off the slot list by hand: the first 47 match the registration order,
// then "RollExtractionMode" comes before the rolls and "ContactBehaviour" after them.
TEST(ZCharacterPropertyTableTest, SlotOrder)
{
    struct Case
    {
        int mSlot;
        const char* mName;
    };
    // The cases sit on both sides of each place where the orders part. "RollExtractionMode" is
    // registered at 63 but has slot 47, which moves "LeftUpLegRoll" from 47 to 48.
    // "ContactBehaviour", registered last at 190, has slot 64 and pushes "FootFloorContact" from
    // 64 to 65. Later blocks move further: "SyncMode" goes from 132 to 164.
    const Case cases[] = {
        {0, "Active"},
        {46, "ChestTOffset"},
        {47, "RollExtractionMode"},
        {48, "LeftUpLegRoll"},
        {63, "RightForeArmRollMode"},
        {64, "ContactBehaviour"},
        {65, "FootFloorContact"},
        {75, "FootFingerContact"},
        {79, "FootFingerContactRollStiffness"},
        {92, "HandFingerContactMode"},
        {95, "LeftHandThumbTip"},
        {118, "RightFootExtraFingerTip"},
        {119, "FingerSolving"},
        {120, "CtrlPullLeftToeBase"},
        {164, "SyncMode"},
        {165, "Damping"},
        {178, "Stabilization"},
        {190, "AnkleStabilizationRecoveryTimeMode"},
    };
    for (const Case& c : cases)
    {
        const ZCharacterPropertyDeclaration* p =
            GetCharacterPropertyDeclaration(GetCharacterPropertyIndexOfSlot(c.mSlot));
        ASSERT_NE(p, nullptr) << c.mSlot;
        EXPECT_STREQ(p->mName, c.mName) << c.mSlot;
    }
    // 191 different positions with 0 as the smallest and 190 as the largest leave no gap. The
    // slots are thus a reordering of the whole table, with nothing lost or used twice.
    std::set<int> indexes;
    for (int slot = 0; slot < kCharacterDeclaredPropertyCount; ++slot)
        indexes.insert(GetCharacterPropertyIndexOfSlot(slot));
    EXPECT_EQ(indexes.size(), 191u);
    EXPECT_EQ(*indexes.begin(), 0);
    EXPECT_EQ(*indexes.rbegin(), 190);
    EXPECT_EQ(GetCharacterPropertyIndexOfSlot(191), -1);
}

// The defaults the declaration table gives, reached through a fresh character's values.
TEST(ZCharacterPropertyTableTest, DefaultsFromFreshValues)
{
    struct Case
    {
        const char* mName;
        // Which component of a vector to read. It is 0 for the other types.
        int mComponent;
        double mExpected;
    };
    // Exactly 60 + 2^-18, the next single-precision number above 60. The comparison below is
    // exact, so a plain 60.0 would fail.
    const double sixty = 60.0 + std::ldexp(1.0, -18);
    // The values of a pair are given apart from their modes: "ScaleCompensation" starts at 100 and
    // its mode at 1. Component 3 of "HipsTOffset" reads 1.0, although the offset has just the
    // three entries X, Y and Z, so that number is the fourth component of the vector and not an
    // entry's default.
    const Case cases[] = {
        {"Active", 0, 1.0},
        {"Lock", 0, 0.0},
        {"Weight", 0, 100.0},
        {"PullIterationCount", 0, 10.0},
        {"Posture", 0, 0.0},
        {"ScaleCompensation", 0, 100.0},
        {"ScaleCompensationMode", 0, 1.0},
        {"MassCenterCompensation", 0, 80.0},
        {"ReachActorLeftAnkle", 0, 100.0},
        {"ReachActorLeftKnee", 0, 0.0},
        {"ReachActorRightAnkleRotation", 0, 100.0},
        {"HipsTOffset", 0, 0.0},
        {"HipsTOffset", 3, 1.0},
        {"ChestTOffset", 2, 0.0},
        {"LeftUpLegRoll", 0, sixty},
        {"RightForeArmRoll", 0, sixty},
        {"LeftUpLegRollMode", 0, 0.0},
        {"FootBottomToAnkle", 0, 7.5},
        {"FootBackToAnkle", 0, 4.5},
        {"FootMiddleToAnkle", 0, 13.0},
        {"FootFrontToMiddle", 0, 7.0},
        {"FootOutToAnkle", 0, 5.0},
        {"FootContactSize", 0, 100.0},
        {"HandContactSize", 0, 100.0},
        {"CtrlPullLeftFoot", 0, 100.0},
        {"CtrlPullLeftToeBase", 0, 0.0},
        {"CtrlChestPullRightHand", 0, 100.0},
        {"CtrlEnforceGravity", 0, sixty},
        {"CtrlResistHipsOrientation", 0, 0.0},
        {"CtrlResistCompressionFactorRightElbow", 0, 50.0},
        {"SyncMode", 0, 1.0},
        {"WriteReference", 0, 0.0},
        {"OrientationDampingMode", 0, 1.0},
        {"DisplacementMemoryMode", 0, 0.0},
        {"AnkleStabilizationFloorProximityMode", 0, 1.0},
        {"AnkleStabilizationDampingMode", 0, 0.0},
        {"AnkleStabilizationRecoveryTimeMode", 0, 1.0},
        {"LeftHandThumbTip", 0, 0.5},
        {"FingerSolving", 0, 1.0},
        {"FootFingerContactMode", 0, 1.0},
        {"HandFingerContactMode", 0, 1.0},
        {"ContactBehaviour", 0, 0.0},
    };
    const ZCharacterPropertyValues values;
    for (const Case& c : cases)
        EXPECT_EQ(ReadCharacterPropertyValue(Declared(c.mName), values, c.mComponent), c.mExpected)
            << c.mName << " " << c.mComponent;
}

TEST(ZCharacterPropertyTableTest, ReadFollowsChangedValues)
{
    ZCharacterPropertyValues values;
    // "HipsTOffset" starts at entry 38 and component 1 lies one further, so reading the property's
    // Y must find this 4.0.
    values.SetValue(39, 4.0, 0); // "HipsTOffsetY"
    values.SetValue(1, 1.75, 0); // "Posture": an enumeration takes the int
    // Sets the mode of entry 3 and not its value. The property "ScaleCompensationMode" reads that
    // mode, and "ScaleCompensation" would still read the value.
    values.SetMode(3, 2);
    values.SetMode(176, 0);
    EXPECT_EQ(ReadCharacterPropertyValue(Declared("HipsTOffset"), values, 1), 4.0);
    EXPECT_EQ(ReadCharacterPropertyValue(Declared("Posture"), values, 0), 1.0);
    EXPECT_EQ(ReadCharacterPropertyValue(Declared("ScaleCompensationMode"), values, 0), 2.0);
    EXPECT_EQ(ReadCharacterPropertyValue(Declared("SyncMode"), values, 0), 0.0);
}

TEST(ZCharacterPropertyTableTest, WriteClampsAndWritesBack)
{
    // One write to a property, with two results to check: what the property itself stores and what
    // the entry behind it holds afterwards. They can differ, because not all kinds of access pass
    // the value on.
    struct Case
    {
        const char* mName;
        double mValue;
        double mStored;
        int mEntry;
        bool mMode;         // the entry's mode is written, not its value
        double mEntryAfter; // the entry's value or mode afterwards
    };
    // Clamped and write-back properties reach their entry, plain and getter-only ones do not. A
    // clamped value is limited first, so 45.0 becomes 30.0 in both places. A mode of 7 is stored
    // in the property but refused by the entry, which keeps its default 1. Fractions of an
    // enumeration are cut off and not rounded: 2.9 becomes 2.
    const Case cases[] = {
        {"PullIterationCount", 45.0, 30.0, 0, false, 30.0},
        {"PullIterationCount", -2.0, 0.0, 0, false, 0.0},
        {"PullIterationCount", 12.5, 12.5, 0, false, 12.5},
        {"FootBottomToAnkle", 0.0, 0.01, 45, false, 0.01},
        {"FootBottomToAnkle", 5000.0, 1000.0, 45, false, 1000.0},
        {"LeftHandThumbTip", 2000.0, 1000.0, 141, false, 1000.0},
        {"ScaleCompensation", 50.0, 50.0, 3, false, 100.0},   // plain: the entry keeps its value
        {"MassCenterCompensation", 5.0, 5.0, 7, false, 80.0}, // getter-only: nothing written
        {"ScaleCompensationMode", 2.0, 2.0, 3, true, 2.0},
        {"ScaleCompensationMode", 7.0, 7.0, 3, true, 1.0}, // out of range: kept, not written
        {"LeftUpLegRollMode", 1.0, 1.0, 67, true, 1.0},
        {"SyncMode", 0.0, 0.0, 176, true, 0.0},
        {"FingerSolving", 3.0, 1.0, 165, true, 1.0}, // a bool is 0 or 1
        {"Posture", 1.0, 1.0, 1, false, 1.0},
        {"FootFingerContactMode", 2.9, 2.0, 172, false, 2.0}, // an enumeration is an int
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        // New for each case, so an entry that was not written shows its default, such as 100 for
        // "ScaleCompensation" or 80 for "MassCenterCompensation". With shared values an earlier
        // case could hide a missing or unwanted write.
        ZCharacterPropertyValues values;
        EXPECT_EQ(WriteCharacterPropertyValue(Declared(c.mName), c.mValue, values), c.mStored);
        // Picks the half of the entry that the case is about, since value and mode are stored side
        // by side.
        EXPECT_EQ(c.mMode ? values.GetMode(c.mEntry) : values.GetValue(c.mEntry, 0), c.mEntryAfter);
    }
}

// Enumerations and modes hold ints: values beyond their range saturate rather than convert
// undefinedly (on x86 a bare conversion gives INT_MIN for both signs).
TEST(ZCharacterPropertyTableTest, OutOfRangeEnumerationValuesSaturate)
{
    ZCharacterPropertyValues values;
    // 1e20 is far above the largest int, 2147483647, so the write stops there. A double holds that
    // number exactly, which lets the comparison be exact too.
    EXPECT_EQ(WriteCharacterPropertyValue(Declared("Posture"), 1e20, values), 2147483647.0);
    EXPECT_EQ(values.GetValue(1, 0), 2147483647.0);
    EXPECT_EQ(ReadCharacterPropertyValue(Declared("Posture"), values, 0), 2147483647.0);
    // The property stores the smallest int, but that is no mode the entry accepts, so the next
    // line still finds the default.
    EXPECT_EQ(WriteCharacterPropertyValue(Declared("ScaleCompensationMode"), -1e300, values), -2147483648.0);
    EXPECT_EQ(values.GetMode(3), 1); // out of range for the mode: ignored
    // NaN is neither above nor below the range, so limiting alone would not settle it. It becomes
    // 0.
    EXPECT_EQ(WriteCharacterPropertyValue(Declared("HipsTranslationMode"), std::nan(""), values), 0.0);
    // Goes past the property and puts the number straight into the entry. The read has to saturate
    // as well, since it cannot assume that the entry was filled through a property.
    values.SetValue(53, -5e15, 0); // "FloorPivot", as a file could set it
    EXPECT_EQ(ReadCharacterPropertyValue(Declared("FootFloorPivot"), values, 0), -2147483648.0);
}

TEST(ZCharacterPropertyTableTest, LinkPropertyNames)
{
    int count = 0;
    for (int id = 0; id < kCharacterNodeIdCount; ++id)
    {
        ZString name;
        // Ids without a node name return false and are not counted, so the total is the number of
        // link properties a character has and not the number of ids.
        if (GetCharacterLinkPropertyName(id, name)) ++count;
    }
    EXPECT_EQ(count, kCharacterLinkPropertyCount);
    struct Case
    {
        int mNodeId;
        const char* mName;
    };
    for (const Case& c : {Case{0, "HipsLink"}, Case{12, "LeftArmLink"}, Case{67, "ReferenceLink"},
                          Case{190, "RightFootExtraFinger4Link"}})
    {
        ZString name;
        ASSERT_TRUE(GetCharacterLinkPropertyName(c.mNodeId, name));
        EXPECT_STREQ(static_cast<const char*>(name), c.mName);
    }
    // Shared by all the failing ids on purpose: if one of them wrote to it, the check after the
    // loop would no longer find "x".
    ZString untouched("x");
    for (int id : {68, 69, 88, 89, 191, -1})
        EXPECT_FALSE(GetCharacterLinkPropertyName(id, untouched));
    EXPECT_STREQ(static_cast<const char*>(untouched), "x");
}

TEST(ZCharacterPropertyTableTest, InputLists)
{
    const char* names[kCharacterInputListCount] = {"SourceObject", "DestinationObject", "Actor", "Character",
                                                   "ControlSet"};
    // Just the first two lists, source and destination, carry a connect flag.
    const int connectFlags[kCharacterInputListCount] = {8, 8, 0, 0, 0};
    // 0x1 marks the source side and 0x2 the destination side, the same bits that KindOf reads from
    // a live list's flags. "DestinationObject" is the one list on the destination side.
    const uint32_t sides[kCharacterInputListCount] = {0x1, 0x2, 0x1, 0x1, 0x1};
    for (int i = 0; i < kCharacterInputListCount; ++i)
    {
        const ZCharacterInputList* list = GetCharacterInputList(i);
        ASSERT_NE(list, nullptr);
        EXPECT_STREQ(list->mName, names[i]);
        EXPECT_EQ(list->mConnectFlag, connectFlags[i]);
        EXPECT_EQ(list->mSideBits, sides[i]);
    }
    EXPECT_EQ(GetCharacterInputList(5), nullptr);
}

TEST(ZCharacterPropertyTableTest, InputTypes)
{
    struct Case
    {
        int mObjectType;
        int mInputType;
        const char* mExtraList;
    };
    // Three object types can act as input, numbered 0 to 2. The last two also have a list of their
    // own, named here, and the first has none.
    const Case cases[] = {{6, 0, nullptr}, {8, 1, "Character"}, {12, 2, "ControlSet"}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(GetCharacterInputTypeFromObjectType(c.mObjectType), c.mInputType);
        EXPECT_EQ(GetCharacterInputObjectType(c.mInputType), c.mObjectType);
        if (c.mExtraList)
        {
            EXPECT_STREQ(GetCharacterInputExtraListName(c.mInputType), c.mExtraList);
        }
        else
        {
            EXPECT_EQ(GetCharacterInputExtraListName(c.mInputType), nullptr);
        }
    }
    // Any other object type gives input type 4, not -1, so a caller must compare with 4 to detect
    // it.
    for (int objectType : {0, 7, 9, 11, 13, -1})
        EXPECT_EQ(GetCharacterInputTypeFromObjectType(objectType), 4);
    // The way back is different: input types without an object type, 4 included, give -1.
    // Converting an unsupported object type there and back therefore ends at -1 and not at the
    // original number.
    for (int inputType : {3, 4, -1})
        EXPECT_EQ(GetCharacterInputObjectType(inputType), -1);
    EXPECT_EQ(GetCharacterInputExtraListName(3), nullptr);
}

TEST(ZCharacterPropertyTableTest, MappingRows)
{
    struct Case
    {
        int mRow;
        const char* mDefinition;
        const char* mMode;
        const char* mValue;
        int mComponent;
    };
    // A row ties one definition name to a mode property, a value property or both, and null marks
    // the one it lacks. Row 3 has both, row 2 just a mode and row 0 just a value. The names need
    // not match: "FloorPivot" belongs to the property "FootFloorPivot". Nor is the row number
    // always the entry number, since "LeftUpLegRoll" is row 44 but entry 67.
    const Case cases[] = {
        {0, "PullIterationCount", nullptr, "PullIterationCount", 0},
        {2, "ForceActorSpace", "ForceActorSpace", nullptr, 0},
        {3, "ScaleCompensation", "ScaleCompensationMode", "ScaleCompensation", 0},
        {31, "ReachActorLeftAnkleRotationRotation", nullptr, "ReachActorLeftAnkleRotation", 0},
        {39, "HipsTOffsetY", nullptr, "HipsTOffset", 1},
        {43, "ChestTOffsetZ", nullptr, "ChestTOffset", 2},
        {44, "LeftUpLegRoll", "LeftUpLegRollMode", "LeftUpLegRoll", 0},
        {52, "RollExtractionMode", nullptr, "RollExtractionMode", 0},
        {53, "FloorContact", "FootFloorContact", nullptr, 0},
        {54, "AutomaticToes", "FootAutomaticToes", nullptr, 0},
        {55, "FloorPivot", nullptr, "FootFloorPivot", 0},
        {167, "ContactBehaviour", nullptr, "ContactBehaviour", 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mDefinition);
        const ZCharacterPropertyMapping* row = GetCharacterPropertyMapping(c.mRow);
        ASSERT_NE(row, nullptr);
        EXPECT_STREQ(row->mDefinitionName, c.mDefinition);
        if (c.mMode)
            EXPECT_STREQ(row->mModePropertyName, c.mMode);
        else
            EXPECT_EQ(row->mModePropertyName, nullptr);
        if (c.mValue)
            EXPECT_STREQ(row->mValuePropertyName, c.mValue);
        else
            EXPECT_EQ(row->mValuePropertyName, nullptr);
        // Rows of a vector name the same property and differ here: "HipsTOffsetY" is component 1
        // of "HipsTOffset".
        EXPECT_EQ(row->mComponent, c.mComponent);
    }
    // The last row is 167, so the table has 168.
    EXPECT_EQ(GetCharacterPropertyMapping(168), nullptr);
    EXPECT_EQ(GetCharacterPropertyMapping(-1), nullptr);
}

TEST(ZCharacterPropertyTableTest, EveryMirroredDefinitionHasOneRow)
{
    int found = 0;
    for (int i = 0; i < kCharacterPropertyCount; ++i)
    {
        const char* value = nullptr;
        const char* mode = nullptr;
        int component = -1;
        const bool has = FindCharacterPropertyNames(GetCharacterPropertyName(i), value, mode, component);
        // Nine definitions have no property: one at 126 and eight from 133 to 140. The others must
        // each be found, and their number must equal the number of rows, which also rules out rows
        // for unknown definitions.
        const bool unmirrored = i == 126 || (i >= 133 && i <= 140); // "GameMode", the shoulder angles
        EXPECT_EQ(has, !unmirrored) << i;
        if (has)
        {
            EXPECT_TRUE(value || mode) << i;
        }
        found += has;
    }
    EXPECT_EQ(found, kCharacterPropertyMappingCount);
}

TEST(ZCharacterPropertyTableTest, MappingLookupsByName)
{
    struct Pair
    {
        const char* mProperty;
        int mComponent;
        const char* mDefinition;
    };
    // The lookup in the other direction, from property to definition, for names that cannot be
    // derived from each other. A value and its mode lead to the same definition, as both
    // "OrientationDamping" and "OrientationDampingMode" do to "Orientation". For a vector the
    // component decides: 0 gives "HipsTOffsetX" and 2 gives "HipsTOffsetZ".
    const Pair pairs[] = {
        {"ReachActorLeftAnkleRotation", 0, "ReachActorLeftAnkleRotationRotation"},
        {"FootContactStiffness", 0, "ParamFootContactStiffness"},
        {"HandContactStiffness", 0, "ParamHandContactStiffness"},
        {"FootFingerContactRollStiffness", 0, "ParamFootFingerContactRollStiffness"},
        {"HandFingerContactRollStiffness", 0, "ParamHandFingerContactRollStiffness"},
        {"CtrlSpineStiffness", 0, "ParamCtrlSpineStiffness"},
        {"CtrlNeckStiffness", 0, "ParamCtrlNeckStiffness"},
        {"FootFloorContact", 0, "FloorContact"},
        {"FootAutomaticToes", 0, "AutomaticToes"},
        {"FootFloorPivot", 0, "FloorPivot"},
        {"FootContactSize", 0, "ContactSize"},
        {"HandAutomaticFingers", 0, "AutomaticFingers"},
        {"MirrorMode", 0, "Mirror"},
        {"OrientationDamping", 0, "Orientation"},
        {"OrientationDampingMode", 0, "Orientation"},
        {"DisplacementDampingMode", 0, "Displacement"},
        {"HipsTOffset", 0, "HipsTOffsetX"},
        {"HipsTOffset", 2, "HipsTOffsetZ"},
        {"ChestTOffset", 1, "ChestTOffsetY"},
        {"ScaleCompensationMode", 0, "ScaleCompensation"},
    };
    for (const Pair& p : pairs)
    {
        const char* definition = nullptr;
        ASSERT_TRUE(FindCharacterPropertyDefinitionName(p.mProperty, p.mComponent, definition))
            << p.mProperty;
        EXPECT_STREQ(definition, p.mDefinition);
    }
    // Starts out non-null to show that this lookup clears its output on failure, whereas the node
    // lookups leave theirs alone.
    const char* definition = "x";
    // An offset has components 0 to 2, so 3 finds nothing, even though reading component 3 of the
    // property's value does give a number.
    EXPECT_FALSE(FindCharacterPropertyDefinitionName("HipsTOffset", 3, definition));
    EXPECT_EQ(definition, nullptr);
    // A property with a single number is found under component 0 and no other.
    EXPECT_FALSE(FindCharacterPropertyDefinitionName("ScaleCompensation", 1, definition));
    // "Weight" is declared but tied to no entry, so there is no definition to name.
    EXPECT_FALSE(FindCharacterPropertyDefinitionName("Weight", 0, definition));
    EXPECT_FALSE(FindCharacterPropertyDefinitionName(nullptr, 0, definition));

    const char* value = nullptr;
    const char* mode = nullptr;
    int component = -1;
    ASSERT_TRUE(FindCharacterPropertyNames("Displacement", value, mode, component));
    EXPECT_STREQ(value, "DisplacementDamping");
    EXPECT_STREQ(mode, "DisplacementDampingMode");
    EXPECT_EQ(component, 0);
    ASSERT_TRUE(FindCharacterPropertyNames("ChestTOffsetZ", value, mode, component));
    EXPECT_STREQ(value, "ChestTOffset");
    // mode still held "DisplacementDampingMode" from the call above. A successful lookup therefore
    // writes null for a missing name, and callers need not clear the variables between calls.
    EXPECT_EQ(mode, nullptr);
    EXPECT_EQ(component, 2);
    // One of the definitions without a property. The next line fails for its lower-case spelling
    // instead.
    EXPECT_FALSE(FindCharacterPropertyNames("LeftShoulderFrontAngle", value, mode, component));
    EXPECT_FALSE(FindCharacterPropertyNames("displacement", value, mode, component));
}

// A node's link property name is its name and "Link", the one text for every call (properties
// point at it); ids without a name, or out of range, have none, and the copying form agrees.
TEST(CharacterLinkPropertyNames, NamedNodesOnlyOneTextEach)
{
    int named = 0;
    // Begins below 0 and ends above the last id, 190, so both out-of-range sides are covered along
    // with the unnamed ids between.
    for (int id = -2; id < 200; ++id)
    {
        SCOPED_TRACE(id);
        const char* nodeName = nullptr;
        const bool hasName = GetCharacterNodeNameFromNodeId(id, nodeName);
        const char* text = GetCharacterLinkPropertyName(id);
        // Made anew for each id, so a text found in it can just come from this turn's call.
        ZString copy("untouched");
        EXPECT_EQ(GetCharacterLinkPropertyName(id, copy), hasName);
        if (!hasName)
        {
            EXPECT_EQ(text, nullptr);
            EXPECT_STREQ(copy.Buffer(), "untouched");
            continue;
        }
        ++named;
        ASSERT_NE(text, nullptr);
        // Both sides are std::string, so this compares the characters.
        EXPECT_EQ(std::string(text), std::string(nodeName) + "Link");
        EXPECT_STREQ(copy.Buffer(), text);
        // Both sides are const char*, so this compares addresses and not characters. A second call
        // must return the very same text, because a property that points at it would be left
        // dangling if each call built its own.
        EXPECT_EQ(GetCharacterLinkPropertyName(id), text);
    }
    // The 186 group members and "Reference".
    EXPECT_EQ(named, 187);
    EXPECT_STREQ(GetCharacterLinkPropertyName(0), "HipsLink");
}
