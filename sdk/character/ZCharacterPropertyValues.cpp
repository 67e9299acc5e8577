/*
 * Keeps a mode and a value for each character property entry and derives the values of Auto
 * entries from their parents. Reset fills the entries from the definition table, and the setters
 * then change them one at a time, filtering modes but not values. ApplyAutoValues writes derived
 * values back, using GetNormalizedValue to climb from an Auto entry to an ancestor with a value of
 * its own. The setters do not trigger this, so ApplyAutoValues has to run again after a parent's
 * value or a mode changes.
 */
#include "sdk/character/ZCharacterPropertyValues.h"

#include "sdk/character/ZCharacterDef.h"

namespace vyxplugins_200602
{
using namespace vyxplugins_200602_ZCharacterDef;

ZCharacterPropertyValues::ZCharacterPropertyValues()
{
    Reset();
}

void ZCharacterPropertyValues::Reset()
{
    for (int i = 0; i < kCharacterPropertyCount; ++i)
        mEntries[i] = {GetCharacterPropertyDefaultMode(i), GetCharacterPropertyDefaultValue(i)};
}

int ZCharacterPropertyValues::GetMode(int index) const
{
    return IsValidIndex(index) ? mEntries[index].mMode : 0;
}

void ZCharacterPropertyValues::SetMode(int index, int mode)
{
    int highest = -1;
    switch (GetCharacterPropertyModeType(index))
    {
    case kCharacterModeSwitch:
    case kCharacterModeAutoUser:
        highest = 1;
        break;
    case kCharacterModeOffAutoUser:
        highest = 2;
        break;
    default:
        return; // value-only, or no such entry
    }
    // A mode out of range is dropped, not clamped: 2 on a switch leaves the old mode in place.
    if (mode >= 0 && mode <= highest) mEntries[index].mMode = mode;
}

double ZCharacterPropertyValues::GetValue(int index, int /*component*/) const
{
    return IsValidIndex(index) ? mEntries[index].mValue : 0.0;
}

void ZCharacterPropertyValues::SetValue(int index, double value, int /*component*/)
{
    if (IsValidIndex(index)) mEntries[index].mValue = value;
}

bool ZCharacterPropertyValues::IsAuto(int index) const
{
    switch (GetCharacterPropertyModeType(index))
    {
    case kCharacterModeOffAutoUser:
        return mEntries[index].mMode == kCharacterOffAutoUserAuto;
    case kCharacterModeAutoUser:
        return mEntries[index].mMode == kCharacterAutoUserAuto;
    default:
        return false;
    }
}

double ZCharacterPropertyValues::GetNormalizedValue(int index) const
{
    if (!IsValidIndex(index)) return -1.0;
    if (IsAuto(index)) // only mode types 2 and 3 can be Auto
    {
        // Parents have smaller indexes, so this walk ends.
        const int parent = GetCharacterPropertyParent(index);
        // An Auto entry with no parent has nothing to follow, so ApplyAutoValues gives it its
        // default value.
        if (parent < 0) return -1.0;
        const double x = GetNormalizedValue(parent);
        return GetCharacterPropertyInverted(index) ? 1.0 - x : x;
    }
    const int unit = GetCharacterPropertyUnit(index);
    // A stored 30 becomes 0.3; entries in other units have no such scale and answer -1.
    if (unit == kCharacterUnitRatio || unit == kCharacterUnitPercent) return mEntries[index].mValue * 0.01;
    return -1.0;
}

void ZCharacterPropertyValues::ApplyAutoValues()
{
    // The result does not depend on the loop order: values are read from entries that are not Auto
    // and written to entries that are.
    for (int i = 0; i < kCharacterPropertyCount; ++i)
    {
        if (GetCharacterPropertyUnit(i) == kCharacterUnitNone || !IsAuto(i)) continue;
        const double x = GetNormalizedValue(i);
        if (x >= 0.0)
        {
            const double minimum = GetCharacterPropertyMinimum(i);
            // With x = 0.3 and a range of -10 to 90, the entry gets -10 + 0.3 * 100 = 20.
            mEntries[i].mValue = minimum + x * (GetCharacterPropertyMaximum(i) - minimum);
        }
        else
            mEntries[i].mValue = GetCharacterPropertyDefaultValue(i);
    }
}

bool ZCharacterPropertyValues::IsActive(int index) const
{
    // Tested before the range check, which would otherwise make each entry without a parent
    // inactive.
    if (index == -1) return true;
    if (!IsValidIndex(index)) return false;
    const int parent = GetCharacterPropertyParent(index);
    switch (GetCharacterPropertyModeType(index))
    {
    case kCharacterModeNone:
        // A value-only entry is active whatever its parent's state.
        return true;
    case kCharacterModeSwitch:
    case kCharacterModeOffAutoUser:
        // Parent -1 counts as active in both.
        return mEntries[index].mMode != 0 && IsActive(parent);
    default:
        // Auto/User has no off state, so mode 0 does not switch the entry off here; the parent
        // alone decides.
        return IsActive(parent);
    }
}
} // namespace vyxplugins_200602
