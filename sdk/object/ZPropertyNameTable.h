#pragma once
// Positions in a list of properties filed by name (case matters): an open-addressed table of one
// position per name, never more than half full so that every probe ends at an empty slot. The
// names are read from the list itself, which every call passes in.
#include "sdk/base/ZHookMemory.h"

#include <cstddef>

namespace vyxplugins_200602_ZBaselib
{
class ZProperty;

class ZPropertyNameTable
{
public:
    // Empty slots for count names; false (and no table) when memory runs out.
    bool Reserve(int count);
    // Files the first position of every name of the list.
    bool Build(ZProperty* const* items, int count);
    bool IsBuilt() const { return mSlotCount != 0; }
    // The slot holding the name's position, or the empty slot where it goes.
    size_t Slot(ZProperty* const* items, const char* name) const;
    int At(size_t slot) const { return mSlots[slot]; } // -1: empty
    void Put(size_t slot, int at);
    // The position filed for the name, or -1.
    int Find(ZProperty* const* items, const char* name) const
    {
        return name && IsBuilt() ? mSlots[Slot(items, name)] : -1;
    }

    // Kept right through changes of the list (count: its length when called). File: items[at]
    // joins, after any shift for it; its name keeps its earliest position. Unfile: items[at] is
    // about to leave or change name; its name goes to its next position in the list, if any.
    // Shift: positions from `from` on move by delta.
    void File(ZProperty* const* items, int count, int at);
    void Unfile(ZProperty* const* items, int count, int at);
    void Shift(int from, int delta);

private:
    void Erase(ZProperty* const* items, size_t slot);
    ZHookBuffer<int> mSlots;
    size_t mSlotCount = 0;
    int mFiled = 0;
    bool mShadows = false; // a name was met again at a later position
};
} // namespace vyxplugins_200602_ZBaselib
