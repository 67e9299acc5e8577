#pragma once
// The 177 solver settings every character carries: their definitions (mode type, unit, range,
// defaults, parent) as one constant table, and a converted copy in which ratios are percentages.
#include <cstdint>

namespace vyxplugins_200602_ZCharacterDef
{
constexpr int kCharacterPropertyCount = 177;

// Mode types.
constexpr int kCharacterModeNone = 0;   // value only
constexpr int kCharacterModeSwitch = 1; // 0 off, 1 on
constexpr int kCharacterModeOffAutoUser = 2;
constexpr int kCharacterModeAutoUser = 3;

// Units.
constexpr int kCharacterUnitNone = 0;
constexpr int kCharacterUnitRatio = 1; // 0 to 1 in the raw table, a percentage once converted
constexpr int kCharacterUnitTime = 2;
constexpr int kCharacterUnitLength = 3;
constexpr int kCharacterUnitAngle = 4;
constexpr int kCharacterUnitEnum = 5;
constexpr int kCharacterUnitPercent = 6;

struct ZCharacterPropertyDefinition
{
    int32_t mParent; // -1 for none; always a smaller index
    int32_t mModeType;
    int32_t mUnit;
    int32_t mValueKind; // 1 for three components; 0 throughout
    float mMinimum;
    float mMaximum;
    uint8_t mInverted;   // an Auto value is one minus the parent's normalised value
    uint8_t mSecondFlag; // carried, read by nothing
    int32_t mDefaultMode;
    float mDefaultValue;
    const char* mName;
};

// The raw table and the converted copy, 177 entries each.
const ZCharacterPropertyDefinition* GetCharacterPropertyDefinitionTable();
const ZCharacterPropertyDefinition* GetCharacterPropertyDefinitions();
// Index of the first entry of the table with exactly that name; -1 when none.
int FindCharacterPropertyDefinition(const ZCharacterPropertyDefinition* table, const char* name);

// Over the converted copy. An index outside 0 to 176 answers null, 0 or -1 (for the mode type
// and unit), never a read outside the table.
int GetCharacterPropertyCount();
const char* GetCharacterPropertyName(int index);
int GetCharacterPropertyIndex(const char* name);
int GetCharacterPropertyParent(int index);
int GetCharacterPropertyModeType(int index);
int GetCharacterPropertyDefaultMode(int index);
int GetCharacterPropertyKind(int index);
int GetCharacterPropertyUnit(int index);
bool GetCharacterPropertyInverted(int index);
float GetCharacterPropertyDefaultValue(int index);
double GetCharacterPropertyMinimum(int index);
double GetCharacterPropertyMaximum(int index);
} // namespace vyxplugins_200602_ZCharacterDef
