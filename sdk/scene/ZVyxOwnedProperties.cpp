/*
 * Finds the scene object, node or scene root behind a plug by testing the plug's class id before
 * casting it, and answers null when the plug is of another kind.
 */
#include "sdk/scene/ZVyxOwnedProperties.h"

#include "sdk/scene/ZVyxNode.h"
#include "sdk/scene/ZVyxNodeProperties.h"
#include "sdk/scene/ZVyxSceneClasses.h"

namespace vyxplugins_200602
{
using namespace vyxplugins_200602_ZBaselib;

ZVyxObject* GetOwnerOfPlug(ZPlug* plug)
{
    if (!plug || !plug->Is(ZClassIdOf_ZVyxPropertyHandler)) return nullptr;
    return static_cast<ZVyxPropertyHandler*>(plug)->GetOwnerObject();
}

ZVyxNode* GetNodeOfProperties(ZPlug* other)
{
    return other && other->Is(ZClassIdOf_ZVyxNodeProperties) ? static_cast<ZVyxNodeProperties*>(other)->GetNode()
                                                              : nullptr;
}

// The event has to concern self as its plug; the other party is then the user whose scene root is
// wanted.
ZVyxSceneRoot* GetSceneRootOfNewUser(int code, const ZPlug* self, const ZPlug* plug, ZPlug* other)
{
    // Only a node's property object has a node behind it: anything else registers nothing.
    ZVyxNode* node = code == kPlugEventDstConnected && plug == self ? GetNodeOfProperties(other) : nullptr;
    return node ? node->GetSceneRoot() : nullptr;
}
} // namespace vyxplugins_200602
