/*
 * Ties a node attribute to its owner node. Connecting hands the node's existing takes to
 * TakeNodeAdded and disconnecting hands them to TakeNodeRemoved, the hooks through which a derived
 * attribute keeps its channels in step.
 */
#include "sdk/scene/ZVyxNodeAttribute.h"

#include "sdk/scene/ZVyxNode.h"

namespace vyxplugins_200602
{
void ZVyxNodeAttribute::ConnectToNode(ZVyxNode* node)
{
    // Set before the loop, so that a TakeNodeAdded override can already reach the node through
    // GetNode().
    mNode = node;
    if (!node) return;
    // The count is read again after each call: a take may be added meanwhile.
    for (int i = 0; i < node->GetTakeNodeCount(); ++i) TakeNodeAdded(node->GetTakeNode(i));
}

void ZVyxNodeAttribute::DisconnectFromNode()
{
    if (!mNode) return;
    for (int i = 0; i < mNode->GetTakeNodeCount(); ++i) TakeNodeRemoved(mNode->GetTakeNode(i));
    // Cleared last: the loop reads the takes through it.
    mNode = nullptr;
}

bool ZVyxNodeAttribute::RemoveSharer(ZVyxNode* node)
{
    for (int i = mSharers.GetCount() - 1; i >= 0; --i)
        if (mSharers[i] == node)
        {
            mSharers.RemoveAt(i);
            return true;
        }
    return false;
}

void AppendPropertiesOf(ZObject* object, ZDynamicArrayTemplate<ZProperty*>& properties)
{
    if (!object) return;
    const int n = object->GetPropertyCount();
    ReserveItems(properties, n);
    for (int i = 0; i < n; ++i) properties.Add(object->GetProperty(i));
}
} // namespace vyxplugins_200602
