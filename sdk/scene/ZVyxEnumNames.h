#pragma once
// The text of an enumeration value from its table of names.
#include <cstddef>

namespace vyxplugins_200602
{
// Null for a value outside the table.
template <size_t N> const char* NameAt(const char* const (&names)[N], int value)
{
    return value >= 0 && static_cast<size_t>(value) < N ? names[value] : nullptr;
}
} // namespace vyxplugins_200602
