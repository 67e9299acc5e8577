/*
 * Answers two fixed lookups: the flags an effector starts with, and the description of a
 * control-set plug property at a given index. The property list is not stored; each description is
 * computed from the index, which runs through two declared properties, then the named nodes, then
 * the effectors. Names and node ids come from the character definition tables, so the order here
 * follows theirs.
 */
#include "sdk/character/ZControlSetTables.h"

#include "sdk/character/ZCharacterDef.h"

namespace vyxplugins_200602
{
using namespace vyxplugins_200602_ZCharacterDef;

namespace
{
struct ZEffectorDefault
{
    int mEffectorId;
    ZEffectorFlags mFlags;
};
constexpr ZEffectorFlags kPlainEffector = {true, false, false, false, false};
constexpr ZEffectorDefault kEffectorDefaults[] = {
    {0, {true, true, true, false, false}}, // "HipsEffector"
    {1, {true, true, true, true, true}},   // "LeftAnkleEffector"
    {2, {true, true, true, true, true}},   // "RightAnkleEffector"
    {3, {true, true, false, true, false}}, // "LeftWristEffector"
    {4, {true, true, false, true, false}}, // "RightWristEffector"
};

constexpr int kDeclaredCount = 2;
// Ties the three index ranges to the published total of 2 + 187 + 44 = 233; changing one count
// alone stops the build.
static_assert(kDeclaredCount + kCharacterNamedNodeCount + kEffectorCount == kControlSetPlugPropertyCount);
} // namespace

ZEffectorFlags GetEffectorDefaultFlags(int effectorId)
{
    for (const ZEffectorDefault& entry : kEffectorDefaults)
        if (entry.mEffectorId == effectorId) return entry.mFlags;
    return kPlainEffector;
}

bool GetControlSetPlugProperty(int index, ZControlSetPlugProperty& property)
{
    // On false the caller's property is left untouched.
    if (index < 0 || index >= kControlSetPlugPropertyCount) return false;
    if (index == 0)
        property = {"UseAxis", eControlSetPlugUseAxis, -1, 0};
    else if (index == 1)
        property = {"ControlSetType", eControlSetPlugType, -1, 0};
    else if (index < kDeclaredCount + kCharacterNamedNodeCount)
    {
        // The position among the named nodes is not itself a node id, so it is translated: index 2
        // asks for named node 0, index 188 for named node 186.
        const int nodeId = GetCharacterNamedNodeId(index - kDeclaredCount);
        const char* name = nullptr;
        GetCharacterNodeNameFromNodeId(nodeId, name);
        property = {name, eControlSetPlugNodeList, nodeId, kControlSetPlugNodeListMaximum};
    }
    else
    {
        // Effector ids are consecutive, so subtraction is enough: index 189 gives 189 - 2 - 187 =
        // 0, index 232 gives 43.
        const int effectorId = index - kDeclaredCount - kCharacterNamedNodeCount;
        property = {GetEffectorNameFromId(effectorId), eControlSetPlugEffectorList, effectorId,
                    kControlSetPlugEffectorListMaximum};
    }
    return true;
}
} // namespace vyxplugins_200602
