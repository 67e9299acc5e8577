#pragma once
// Shared pieces of the object implementation files.

namespace vyxplugins_200602_ZBaselib
{
// Name-space parents, owner chains and destination chains are walked at most this deep: a
// chain that loops must end.
constexpr int kObjectMaxChainDepth = 256;
} // namespace vyxplugins_200602_ZBaselib
