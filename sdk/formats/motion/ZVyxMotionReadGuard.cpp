#include "sdk/formats/motion/ZVyxMotionReadGuard.h"

#include "sdk/base/ZDynamicArrayTemplate.h"
#include "sdk/scene/ZVyxNode.h"
#include "sdk/scene/ZVyxNodeAttribute.h"
#include "sdk/scene/ZVyxScene.h"
#include "sdk/scene/ZVyxSdkManager.h"

#include <algorithm>

namespace vyxplugins_200602
{
using namespace vyxplugins_200602_ZBaselib;

ZVyxMotionReadGuard::ZVyxMotionReadGuard(ZVyxScene* scene)
    : mManager(scene && scene->GetRootNode() ? scene->GetRootNode()->GetSdkManager() : nullptr), mAdded(scene)
{
    if (!mManager) return;
    mNodes = mManager->GetNodeCount();
    mAttributes = mManager->GetNodeAttributeCount();
    mLastNode = mNodes > 0 ? mManager->GetNode(mNodes - 1) : nullptr;
    mLastAttribute = mAttributes > 0 ? mManager->GetNodeAttribute(mAttributes - 1) : nullptr;
}

bool ZVyxMotionReadGuard::Keep(bool read)
{
    if (mDone) return read;
    mDone = true;
    if (!read) TakeOut();
    return read;
}

void ZVyxMotionReadGuard::TakeOut()
{
    mAdded.Keep(false, mManager);
    if (!mManager) return;
    // Where the objects made since begin: behind the last one held before (still there, as a
    // read destroys only what it made).
    int from = 0;
    if (mLastNode)
    {
        from = mNodes - 1;
        while (from >= 0 && mManager->GetNode(from) != mLastNode)
            --from;
        if (from < 0) return;
        ++from;
    }
    ZDynamicArrayTemplate<ZVyxNode*> made(64);
    for (int i = from; i < mManager->GetNodeCount(); ++i)
        if (made.Add(mManager->GetNode(i)) < 0) return;
    std::sort(made.begin(), made.end());
    const auto isMade = [&](ZVyxNode* node) { return std::binary_search(made.begin(), made.end(), node); };
    // Cut the made nodes loose from the nodes held before, either way, then destroy each tree.
    ZDynamicArrayTemplate<ZVyxNode*> tops(64);
    for (ZVyxNode* node : made)
    {
        ZVyxNode* parent = node->GetParent();
        if (parent && !isMade(parent)) parent->RemoveChild(node);
        for (int c = node->GetChildCount(false) - 1; c >= 0; --c)
            if (ZVyxNode* child = node->GetChild(c); !isMade(child)) node->RemoveChild(child);
    }
    for (ZVyxNode* node : made)
        if (!node->GetParent() && tops.Add(node) < 0) return;
    for (ZVyxNode* top : tops)
        mManager->DestroyNode(top, true);
    // Attributes made for no node that was kept.
    int first = 0;
    if (mLastAttribute)
    {
        first = mAttributes - 1;
        while (first >= 0 && first < mManager->GetNodeAttributeCount() &&
               mManager->GetNodeAttribute(first) != mLastAttribute)
            --first;
        if (first < 0 || first >= mManager->GetNodeAttributeCount()) return;
        ++first;
    }
    while (mManager->GetNodeAttributeCount() > first)
    {
        if (!mManager->DestroyNodeAttribute(
                mManager->GetNodeAttribute(mManager->GetNodeAttributeCount() - 1)))
            return;
    }
}

ZString OneLineReport(const ZString& report)
{
    ZString out;
    bool blank = false;
    for (int i = 0; i < report.GetLen(); ++i)
    {
        const char c = report[i];
        if (c == '\n' || c == '\r' || c == ' ' || c == '\t')
        {
            blank = !out.IsEmpty();
            continue;
        }
        if (blank) out += " ";
        blank = false;
        out += c;
    }
    return out;
}
} // namespace vyxplugins_200602
