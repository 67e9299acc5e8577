#include "sdk/scene/ZVyxSceneRoot.h"

#include "sdk/scene/ZVyxArrays.h"
#include "sdk/scene/ZVyxNode.h"
#include "sdk/scene/ZVyxSdkManager.h"

namespace vyxplugins_200602
{
namespace
{
const char* const kSceneRootErrors[ZVyxSceneRoot::eErrorCount] = {
    "Node is null.",
    "Node is already owned by the entity.",
    "Node does not belong to the entity.",
    "Parameter is out of range.",
    "Material still in use.",
    "Material not found.",
    "Texture still in use.",
    "Texture not found.",
    "Video still in use.",
    "Video not found.",
    "Video name clash.",
    "", "", "", "", "", "", ""};
} // namespace

ZVyxSceneRoot::ZVyxSceneRoot(ZVyxSdkManager* manager) : mError(kSceneRootErrors, eErrorCount)
{
    ZVyxNode* node = manager ? manager->CreateNode("RootNode") : nullptr;
    if (node && node->SetSceneRoot(this, 1)) mRootNode = node;
}

ZVyxSceneRoot::~ZVyxSceneRoot()
{
    Clear();
}

bool ZVyxSceneRoot::AddNode(ZVyxNode* node)
{
    if (!node)
    {
        mError.SetErrorCode(eNodeIsNull);
        return false;
    }
    if (mNodeSet.count(node))
    {
        mError.SetErrorCode(eNodeAlreadyOwned);
        return false;
    }
    if (AppendGrowing(mNodes, node) < 0) return false;
    mNodeSet.insert(node);
    return true;
}

bool ZVyxSceneRoot::RemoveNode(ZVyxNode* node)
{
    if (!node)
    {
        mError.SetErrorCode(eNodeIsNull);
        return false;
    }
    if (!mNodeSet.erase(node))
    {
        mError.SetErrorCode(eNodeNotOwned);
        return false;
    }
    if (node == mRootNode) mRootNode = nullptr;
    // From the end: the nodes registered last usually leave first.
    const int at = mNodes.FindPrevious(mNodes.GetCount(), node);
    if (at >= 0) mNodes.RemoveAt(at);
    return true;
}

void ZVyxSceneRoot::RemoveNodes(const ZDynamicArrayTemplate<ZVyxNode*>& nodes)
{
    if (nodes.GetCount() == 1)
    {
        if (mNodeSet.count(nodes[0])) RemoveNode(nodes[0]);
        return;
    }
    int removed = 0;
    for (ZVyxNode* node : nodes)
    {
        if (!node || !mNodeSet.erase(node)) continue;
        if (node == mRootNode) mRootNode = nullptr;
        ++removed;
    }
    if (removed == 0) return;
    // One compacting pass keeps the order of the nodes that stay.
    int kept = 0;
    for (int i = 0; i < mNodes.GetCount(); ++i)
        if (mNodeSet.count(mNodes[i])) mNodes[kept++] = mNodes[i];
    mNodes.SetCount(kept);
}

ZVyxNode* ZVyxSceneRoot::GetNode(int index)
{
    if (!mNodes.IsValidIndex(index))
    {
        mError.SetErrorCode(eOutOfRange);
        return nullptr;
    }
    return mNodes[index];
}

void ZVyxSceneRoot::Clear()
{
    for (ZVyxNode* node : mNodes)
        if (node) node->ForgetSceneRoot();
    mRootNode = nullptr;
    mNodes.Clear();
    mNodeSet.clear();
}
} // namespace vyxplugins_200602
