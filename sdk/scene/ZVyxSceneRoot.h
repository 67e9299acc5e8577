#pragma once
// The part of a scene that knows what belongs to it: the root node and the registry of every
// node of the scene's tree.
#include "sdk/base/ZDynamicArrayTemplate.h"
#include "sdk/base/ZErrorStatus.h"
#include "sdk/base/ZHookMemory.h"
#include "sdk/base/ZMemoryHooks.h"

#include <functional>
#include <unordered_set>

namespace vyxplugins_200602
{
using vyxplugins_200602_ZBaselib::ZDynamicArrayTemplate;
using vyxplugins_200602_ZBaselib::ZErrorStatus;
using vyxplugins_200602_ZBaselib::ZHookAllocated;

class ZVyxNode;
class ZVyxSdkManager;

class ZVyxSceneRoot : public ZHookAllocated
{
public:
    enum EError
    {
        eNodeIsNull = 0,
        eNodeAlreadyOwned = 1,
        eNodeNotOwned = 2,
        eOutOfRange = 3,
        eMaterialInUse = 4,
        eMaterialNotFound = 5,
        eTextureInUse = 6,
        eTextureNotFound = 7,
        eVideoInUse = 8,
        eVideoNotFound = 9,
        eVideoNameClash = 10,
        eGenericNodeInUse = 11,
        eGenericNodeNotFound = 12,
        eDeformerNotFound = 15,
        eConstraintNotFound = 17,
        eErrorCount = 18
    };

    // Creates "Model::RootNode" through the manager and makes it the root node.
    explicit ZVyxSceneRoot(ZVyxSdkManager* manager);
    ~ZVyxSceneRoot();
    ZVyxSceneRoot(const ZVyxSceneRoot&) = delete;
    ZVyxSceneRoot& operator=(const ZVyxSceneRoot&) = delete;

    ZVyxNode* GetRootNode() const { return mRootNode; }
    // Called by the node that becomes the root node of this root.
    void SetRootNode(ZVyxNode* node) { mRootNode = node; }

    bool AddNode(ZVyxNode* node);
    bool RemoveNode(ZVyxNode* node);
    // Removes every registered node of the array in one pass; others are ignored.
    void RemoveNodes(const ZDynamicArrayTemplate<ZVyxNode*>& nodes);
    bool IsNodeRegistered(const ZVyxNode* node) const { return mNodeSet.count(node) > 0; }
    int GetNodeCount() const { return mNodes.GetCount(); }
    ZVyxNode* GetNode(int index);

    void Clear();

    ZErrorStatus& GetError() { return mError; }
    int GetLastErrorID() const { return mError.GetErrorCode(); }
    const char* GetLastErrorString() const { return mError.GetErrorText(); }

private:
    using NodeSet = std::unordered_set<const ZVyxNode*, std::hash<const ZVyxNode*>, std::equal_to<const ZVyxNode*>,
                                       vyxplugins_200602_ZBaselib::ZHookAllocator<const ZVyxNode*>>;

    ZVyxNode* mRootNode = nullptr;
    ZDynamicArrayTemplate<ZVyxNode*> mNodes{16};
    NodeSet mNodeSet; // the same nodes, for constant-time membership
    ZErrorStatus mError;
};
} // namespace vyxplugins_200602
