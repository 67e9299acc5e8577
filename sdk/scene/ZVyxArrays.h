#pragma once
// Appending to the long registries of the scene model (every node of a manager or a scene, every
// property handle): the arrays keep their blocks of 16, but grow by doubling their capacity, so
// that filling one with n objects copies O(n) items rather than O(n²).
#include "sdk/base/ZDynamicArrayTemplate.h"

namespace vyxplugins_200602
{
// The index of the new item, or -1 when the array cannot grow.
template <class T> int AppendGrowing(vyxplugins_200602_ZBaselib::ZDynamicArrayTemplate<T>& array, const T& item)
{
    const int count = array.GetCount();
    if (count == array.GetCapacity() && count >= 64 && count <= (1 << 29))
        array.SetCapacity(count * 2); // when this fails, Add still tries one block more
    return array.Add(item);
}
} // namespace vyxplugins_200602
