#pragma once
// The base of the node attributes, which say what a node is: it knows its node and manager and
// adds its channels to every take of its node.
#include "sdk/base/ZDynamicArrayTemplate.h"
#include "sdk/base/ZString.h"
#include "sdk/base/ZStringList.h"
#include "sdk/object/ZProperty.h"
#include "sdk/scene/ZVyxObject.h"

namespace vyxplugins_200602
{
class ZVyxNode;
class ZVyxSdkManager;
class ZVyxTakeNode;

class ZVyxNodeAttribute : public ZHookAllocated
{
public:
    enum EAttributeType
    {
        eUNIDENTIFIED = 0,
        eNULL = 1,
        eMARKER = 2,
        eSKELETON = 3,
        eMESH = 4,
        eNURB = 5,
        ePATCH = 6,
        eCAMERA = 7,
        eCAMERA_SWITCHER = 8,
        eLIGHT = 9,
        eOPTICAL_REFERENCE = 10,
    };

    explicit ZVyxNodeAttribute(ZVyxSdkManager* manager) : mManager(manager) {}
    ZVyxNodeAttribute(const ZVyxNodeAttribute&) = delete;
    ZVyxNodeAttribute& operator=(const ZVyxNodeAttribute&) = delete;

    virtual EAttributeType GetAttributeType() const = 0;
    // Does not detach: the node drops its attribute before the manager destroys it.
    virtual ~ZVyxNodeAttribute() = default;
    virtual void ConnectToNode(ZVyxNode* node);
    virtual void DisconnectFromNode();
    virtual void TakeNodeAdded(ZVyxTakeNode*) {}
    virtual void TakeNodeRemoved(ZVyxTakeNode*) {}
    virtual void GetPropertyList(ZDynamicArrayTemplate<ZProperty*>&) const {}
    virtual ZString GetTypeName() const { return ZString(""); }
    virtual ZStringList GetTypeFlags() const { return ZStringList(); }

    // The owner: the node the attribute was attached to, whose takes hold its channels.
    ZVyxNode* GetNode() const { return mNode; }
    // Every node that shows the attribute: the owner, then the nodes that share it
    // (ZVyxNode::ShareNodeAttribute).
    int GetNodeCount() const { return mNode ? 1 + mSharers.GetCount() : 0; }
    ZVyxNode* GetNode(int index) const
    {
        return index == 0 ? mNode : mNode && mSharers.IsValidIndex(index - 1) ? mSharers[index - 1] : nullptr;
    }
    ZVyxSdkManager* GetSdkManager() const { return mManager; }

private:
    friend class ZVyxNode;
    // Nodes leave mostly in the reverse order they came (last child first): searched from the end.
    bool RemoveSharer(ZVyxNode* node);

    ZVyxNode* mNode = nullptr;
    // Large blocks: room doubles from 16 up to a block, so that a mesh many thousand nodes show
    // is not copied once for every 16 of them.
    ZDynamicArrayTemplate<ZVyxNode*> mSharers{4096};
    ZVyxSdkManager* mManager;
};

// Appends the properties of a property object in order.
void AppendPropertiesOf(ZObject* object, ZDynamicArrayTemplate<ZProperty*>& properties);
} // namespace vyxplugins_200602
