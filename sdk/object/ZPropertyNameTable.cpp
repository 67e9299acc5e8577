/*
 * Finds a property's list position from its name by hashing and linear probing. Build sizes the
 * table and files the list, then File, Unfile and Shift follow its changes. Since Slot compares
 * names read from the list, positions and list must agree at each call: to remove item 2, call
 * Unfile first, take it out, then Shift(3, -1).
 */
#include "sdk/object/ZPropertyNameTable.h"
#include "sdk/object/ZProperty.h"

#include <cstdint>
#include <cstring>

namespace vyxplugins_200602_ZBaselib
{
namespace
{
const char* NameAt(ZProperty* const* items, int at)
{
    const char* name = items[at]->GetName();
    // Properties without a name count as named "", so they all share one slot.
    return name ? name : "";
}

size_t Hash(const char* name)
{
    // The length and the first and last eight bytes: names rarely share all three, and a
    // shared hash costs only a comparison more.
    const size_t length = std::strlen(name);
    uint64_t head = 0, tail = 0;
    if (length >= 8)
    {
        std::memcpy(&head, name, 8);
        std::memcpy(&tail, name + length - 8, 8);
    }
    else
        for (size_t k = 0; k < length; ++k)
            head = head << 8 | static_cast<unsigned char>(name[k]);
    uint64_t hash = (head ^ length) * 0xFF51AFD7ED558CCDull;
    hash = (hash ^ (hash >> 29) ^ tail) * 0xC4CEB9FE1A85EC53ull;
    // Slot keeps only the low bits, so the high half is folded onto them.
    return static_cast<size_t>(hash ^ (hash >> 32));
}
} // namespace

bool ZPropertyNameTable::Reserve(int count)
{
    size_t slots = 16;
    // Doubling from 16 keeps the size a power of two, which the probe mask needs: 20 names need 40
    // slots and get 64.
    while (slots < static_cast<size_t>(count > 0 ? count : 0) * 2)
        slots *= 2;
    mSlots = ZMakeHookBuffer<int>(slots);
    mSlotCount = mSlots ? slots : 0;
    mFiled = 0;
    mShadows = false;
    for (size_t i = 0; i < mSlotCount; ++i)
        mSlots[i] = -1;
    return IsBuilt();
}

bool ZPropertyNameTable::Build(ZProperty* const* items, int count)
{
    if (!Reserve(count)) return false;
    for (int i = 0; i < count; ++i)
        if (items[i]) File(items, count, i);
    return true;
}

size_t ZPropertyNameTable::Slot(ZProperty* const* items, const char* name) const
{
    const size_t mask = mSlotCount - 1;
    for (size_t slot = Hash(name) & mask;; slot = (slot + 1) & mask)
    {
        const int at = mSlots[slot];
        if (at < 0 || std::strcmp(NameAt(items, at), name) == 0) return slot;
    }
}

void ZPropertyNameTable::Put(size_t slot, int at)
{
    if (mSlots[slot] < 0) ++mFiled;
    mSlots[slot] = at;
}

void ZPropertyNameTable::File(ZProperty* const* items, int count, int at)
{
    if (!IsBuilt() || !items[at]) return;
    // With 16 slots the ninth name makes 18 > 16 and forces a rebuild. Build files the whole list,
    // this item included, and sizes the table so that this test cannot fire again inside it.
    if (static_cast<size_t>(mFiled + 1) * 2 > mSlotCount)
    {
        Build(items, count);
        return;
    }
    const size_t slot = Slot(items, NameAt(items, at));
    const int filed = mSlots[slot];
    if (filed >= 0) mShadows = true;
    if (filed < 0 || at < filed) Put(slot, at);
}

void ZPropertyNameTable::Unfile(ZProperty* const* items, int count, int at)
{
    if (!IsBuilt() || !items[at]) return;
    const char* name = NameAt(items, at);
    const size_t slot = Slot(items, name);
    if (mSlots[slot] != at) return; // an earlier one of the name stays
    if (mShadows)
        for (int next = at + 1; next < count; ++next)
            if (items[next] && std::strcmp(NameAt(items, next), name) == 0)
            {
                // The name is the same, so its slot and the filed count stay as they are.
                mSlots[slot] = next;
                return;
            }
    Erase(items, slot);
}

void ZPropertyNameTable::Erase(ZProperty* const* items, size_t slot)
{
    // The entries after the hole that probed past it move back into it, so that no probe stops
    // short of its entry.
    const size_t mask = mSlotCount - 1;
    size_t hole = slot;
    for (size_t next = (hole + 1) & mask; mSlots[next] >= 0; next = (next + 1) & mask)
    {
        const size_t home = Hash(NameAt(items, mSlots[next])) & mask;
        // An entry moves only if its home is not after the hole. With the hole at 5 and an entry
        // at 7, home 4 gives 3 >= 2 and moves; home 6 gives 1 < 2 and stays. The mask keeps the
        // distances right across the table's end.
        if (((next - home) & mask) >= ((next - hole) & mask))
        {
            mSlots[hole] = mSlots[next];
            hole = next;
        }
    }
    mSlots[hole] = -1;
    --mFiled;
}

void ZPropertyNameTable::Shift(int from, int delta)
{
    // Slots depend on names alone, so only the stored positions change. A from of 0 or more leaves
    // the empty slots' -1 untouched.
    for (size_t i = 0; i < mSlotCount; ++i)
        if (mSlots[i] >= from) mSlots[i] += delta;
}
} // namespace vyxplugins_200602_ZBaselib
