#include "sdk/scene/ZVyxNodeFinder.h"

#include "sdk/scene/ZVyxNode.h"
#include "sdk/scene/ZVyxSceneRoot.h"

namespace vyxplugins_200602
{
int ZVyxNodeFinder::Apply(ZVyxNode* node)
{
    if (!node) return 0;
    if (CheckNode(node)) mFound.Add(node);
    int count = node->GetChildCount(false);
    for (int i = 0; i < count; count = node->GetChildCount(false), ++i) Apply(node->GetChild(i));
    return count;
}

ZDynamicArrayTemplate<ZVyxNode*>& ZVyxNodeFinder::Find(ZVyxNode* node)
{
    mStart = node;
    Apply(node);
    return mFound;
}

ZVyxNodeFinderDuplicateName::ZVyxNodeFinderDuplicateName(ZVyxSceneRoot* sceneRoot) : mSceneRoot(sceneRoot) {}

void ZVyxNodeFinderDuplicateName::Reset()
{
    mNodes.Clear();
    mDuplicatedNodes.Clear();
    mMaterials.Clear();
    mDuplicatedMaterials.Clear();
    mTextures.Clear();
    mDuplicatedTextures.Clear();
    mVideos.Clear();
    mDuplicatedVideos.Clear();
    mGenericNodes.Clear();
    mDuplicatedGenericNodes.Clear();
    mNamesMet.clear();
    mNodesMet.clear();
    mSceneNames.clear();
    mSceneNamesGathered = false;
    ClearFoundNodes();
}

bool ZVyxNodeFinderDuplicateName::CheckNode(ZVyxNode* node)
{
    // Materials, textures and videos hang on geometry layers; none are checked before geometry
    // attributes exist.
    return CheckNodeName(node);
}

void ZVyxNodeFinderDuplicateName::GatherSceneNames()
{
    mSceneNamesGathered = true;
    ZVyxNode* root = mSceneRoot ? mSceneRoot->GetRootNode() : nullptr;
    if (!root) return;
    // Below the root node, depth first, as a recursive FindChild from it would search.
    ZDynamicArrayTemplate<ZVyxNode*> todo{16};
    for (int i = root->GetChildCount(false) - 1; i >= 0; --i) todo.Add(root->GetChild(i));
    while (todo.GetCount() > 0)
    {
        ZVyxNode* node = todo.GetLast();
        todo.RemoveAt(todo.GetCount() - 1);
        if (!node) continue;
        mSceneNames.insert(HookText(node->GetName()));
        for (int i = node->GetChildCount(false) - 1; i >= 0; --i) todo.Add(node->GetChild(i));
    }
}

bool ZVyxNodeFinderDuplicateName::CheckNodeName(ZVyxNode* node)
{
    if (!node) return false;
    if (!mChecks[eCheckNodes])
    {
        mNodes.Add(node);
        return false;
    }
    const HookText name(node->GetName());
    bool found = false;
    if (mSceneRoot && mSceneRoot->GetRootNode())
    {
        if (!mSceneNamesGathered) GatherSceneNames();
        found = mSceneNames.count(name) > 0;
    }
    if (!found) found = mNamesMet.count(name) > 0;
    if (found) mDuplicatedNodes.Add(node);
    if (mNodesMet.insert(node).second)
    {
        mNodes.Add(node);
        mNamesMet.insert(name);
    }
    return found;
}
} // namespace vyxplugins_200602
