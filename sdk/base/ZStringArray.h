#pragma once
// Arrays of owned ZString pointers.
#include "sdk/base/ZDynamicArrayTemplate.h"
#include "sdk/base/ZString.h"

namespace vyxplugins_200602_ZBaselib
{
using ZStringArray = ZDynamicArrayTemplate<ZString*>;

// Deletes every string, last first, and clears the array (its buffer freed).
inline void ZStringArrayDeleteAll(ZStringArray& array)
{
    ZDynamicArrayDeleteAll(array);
}
} // namespace vyxplugins_200602_ZBaselib
