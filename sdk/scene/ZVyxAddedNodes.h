#pragma once
// The nodes a read appends under a scene's root, taken out again when the read is refused, so
// that a refused file leaves the caller's scene as it was.
#include "sdk/scene/ZVyxNode.h"
#include "sdk/scene/ZVyxScene.h"
#include "sdk/scene/ZVyxSdkManager.h"

namespace vyxplugins_200602
{
class ZVyxAddedNodes
{
public:
    explicit ZVyxAddedNodes(ZVyxScene* scene)
        : mRoot(scene ? scene->GetRootNode() : nullptr), mKept(mRoot ? mRoot->GetChildCount() : 0)
    {
    }
    // The read's answer; when it is false, the nodes appended since are destroyed, last first.
    bool Keep(bool read, ZVyxSdkManager* manager)
    {
        while (!read && mRoot && manager && mRoot->GetChildCount() > mKept)
        {
            ZVyxNode* added = mRoot->GetChild(mRoot->GetChildCount() - 1);
            mRoot->RemoveChild(added);
            manager->DestroyNode(added, true);
        }
        return read;
    }

private:
    ZVyxNode* mRoot;
    int mKept;
};
} // namespace vyxplugins_200602
