#pragma once
// One character's modes and values of the 177 character property definitions.
#include "sdk/base/ZMemoryHooks.h"
#include "sdk/character/ZCharacterPropertyDefinition.h"

#include <array>
#include <cstdint>

namespace vyxplugins_200602
{
class ZCharacterPropertyValues : public vyxplugins_200602_ZBaselib::ZHookAllocated
{
public:
    // Every entry holds the converted default mode and default value of its definition.
    ZCharacterPropertyValues();
    ZCharacterPropertyValues(const ZCharacterPropertyValues&) = default;
    // Copies the mode and the value of all entries.
    ZCharacterPropertyValues& operator=(const ZCharacterPropertyValues&) = default;

    void Reset();

    // An index outside 0 to 176 reads 0 and writes nothing. The component is ignored: every
    // entry keeps one value.
    int GetMode(int index) const;
    // Stores a mode the entry's mode type accepts (0-1 for switch and Auto/User, 0-2 for
    // Off/Auto/User); any other mode, and any mode of a value-only entry, is ignored.
    void SetMode(int index, int mode);
    double GetValue(int index, int component) const;
    // Stored as given; clamping is the caller's.
    void SetValue(int index, double value, int component);

    bool IsAuto(int index) const;
    // The value on a 0 to 1 scale (an Auto entry follows its parent), or -1 when it has none.
    double GetNormalizedValue(int index) const;
    // Gives every Auto entry with a unit the value its parent implies, in index order.
    void ApplyAutoValues();
    // -1 (no parent) is active; otherwise by mode type and the parent's activity.
    bool IsActive(int index) const;

private:
    struct Entry
    {
        int32_t mMode;
        double mValue;
    };
    static bool IsValidIndex(int index)
    {
        return index >= 0 && index < vyxplugins_200602_ZCharacterDef::kCharacterPropertyCount;
    }

    // Fixed size, so kept in place: no allocation can fail.
    std::array<Entry, vyxplugins_200602_ZCharacterDef::kCharacterPropertyCount> mEntries;
};
} // namespace vyxplugins_200602
