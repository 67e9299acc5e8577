#include "sdk/scene/ZVyxReadGuard.h"

#include "sdk/base/ZDynamicArrayTemplate.h"
#include "sdk/scene/ZVyxNode.h"
#include "sdk/scene/ZVyxScene.h"
#include "sdk/scene/ZVyxSdkManager.h"

#include <algorithm>

namespace vyxplugins_200602
{
using namespace vyxplugins_200602_ZBaselib;

ZVyxReadGuard::ZVyxReadGuard(ZVyxSdkManager* manager, ZVyxScene* scene)
    : mManager(manager), mScene(scene)
{
    if (!mManager) return;
    mScenePoses = mScene ? mScene->GetPoseCount() : 0;
    for (int kind = 0; kind < eKindCount; ++kind)
    {
        mCount[kind] = Count(kind);
        mLast[kind] = mCount[kind] > 0 ? At(kind, mCount[kind] - 1) : nullptr;
    }
}

bool ZVyxReadGuard::Keep(bool read)
{
    if (mDone || !mManager) return read;
    mDone = true;
    if (read) return true;
    // The scene's poses first: they name nodes about to go.
    while (mScene && mScene->GetPoseCount() > mScenePoses)
        if (!mScene->RemovePoseAt(mScene->GetPoseCount() - 1)) break;
    int first[eKindCount];
    for (int kind = 0; kind < eKindCount; ++kind)
        first[kind] = FirstMade(kind);
    DestroyMade(ePoses, first[ePoses]);
    // The nodes take their attributes with them; what is left of the attributes, shapes and
    // links was made for none kept. Materials and textures go last, as unplaced: the read put
    // them only into the geometry it made, destroyed by then.
    if (first[eNodes] >= 0) TakeOutNodes(first[eNodes]);
    for (int kind = eAttributes; kind < eKindCount; ++kind)
        if (kind != ePoses) DestroyMade(kind, first[kind]);
    return false;
}

void ZVyxReadGuard::DestroyMade(int kind, int first) const
{
    // Last made first; one that cannot be destroyed stops the kind.
    while (first >= 0 && Count(kind) > first)
    {
        const int before = Count(kind);
        Destroy(kind, before - 1);
        if (Count(kind) == before) break;
    }
}

int ZVyxReadGuard::Count(int kind) const
{
    ZVyxSdkManager* m = mManager;
    switch (kind)
    {
    case eNodes:
        return m->GetNodeCount();
    case eAttributes:
        return m->GetNodeAttributeCount();
    case eShapes:
        return m->GetShapeCount();
    case eLinks:
        return m->GetLinkCount();
    case ePoses:
        return m->GetPoseCount();
    case eMaterials:
        return m->GetMaterialCount();
    case eTextures:
        return m->GetTextureCount();
    case eVideos:
        return m->GetVideoCount();
    case eGenericNodes:
        return m->GetGenericNodeCount();
    default:
        return 0;
    }
}

const void* ZVyxReadGuard::At(int kind, int index) const
{
    ZVyxSdkManager* m = mManager;
    switch (kind)
    {
    case eNodes:
        return m->GetNode(index);
    case eAttributes:
        return m->GetNodeAttribute(index);
    case eShapes:
        return m->GetShape(index);
    case eLinks:
        return m->GetLink(index);
    case ePoses:
        return m->GetPose(index);
    case eMaterials:
        return m->GetMaterial(index);
    case eTextures:
        return m->GetTexture(index);
    case eVideos:
        return m->GetVideo(index);
    case eGenericNodes:
        return m->GetGenericNode(index);
    default:
        return nullptr;
    }
}

void ZVyxReadGuard::Destroy(int kind, int index) const
{
    ZVyxSdkManager* m = mManager;
    switch (kind)
    {
    case eAttributes:
        m->DestroyNodeAttribute(m->GetNodeAttribute(index));
        break;
    case eShapes:
        m->DestroyShape(m->GetShape(index));
        break;
    case eLinks:
        m->DestroyLink(m->GetLink(index));
        break;
    case ePoses:
        m->DestroyPose(m->GetPose(index));
        break;
    case eMaterials:
        m->DestroyUnplacedMaterial(m->GetMaterial(index));
        break;
    case eTextures:
        m->DestroyUnplacedTexture(m->GetTexture(index));
        break;
    case eVideos:
        m->DestroyVideo(m->GetVideo(index));
        break;
    case eGenericNodes:
        m->DestroyGenericNode(m->GetGenericNode(index));
        break;
    default:
        break;
    }
}

int ZVyxReadGuard::FirstMade(int kind) const
{
    if (!mLast[kind]) return 0;
    // A read destroys only what it made: the last held object is where it was or before.
    for (int at = std::min(mCount[kind], Count(kind)) - 1; at >= 0; --at)
        if (At(kind, at) == mLast[kind]) return at + 1;
    return -1;
}

void ZVyxReadGuard::TakeOutNodes(int first) const
{
    ZDynamicArrayTemplate<ZVyxNode*> made(64), sorted(64);
    for (int i = first; i < mManager->GetNodeCount(); ++i)
        if (made.Add(mManager->GetNode(i)) < 0 || sorted.Add(mManager->GetNode(i)) < 0) return;
    std::sort(sorted.begin(), sorted.end());
    const auto isMade = [&](ZVyxNode* node)
    { return std::binary_search(sorted.begin(), sorted.end(), node); };
    // Cut the made nodes loose from the held ones, either way, then destroy each tree; last
    // made first, as lists of children and of the manager's nodes are searched from their end.
    for (int i = made.GetCount() - 1; i >= 0; --i)
    {
        ZVyxNode* node = made[i];
        ZVyxNode* parent = node->GetParent();
        if (parent && !isMade(parent)) parent->RemoveChild(node);
        for (int c = node->GetChildCount(false) - 1; c >= 0; --c)
            if (ZVyxNode* child = node->GetChild(c); !isMade(child)) node->RemoveChild(child);
    }
    // The tops are listed before any goes: a tree destroyed takes nodes of the list with it.
    ZDynamicArrayTemplate<ZVyxNode*> tops(64);
    for (ZVyxNode* node : made)
        if (!node->GetParent() && tops.Add(node) < 0) return;
    for (int i = tops.GetCount() - 1; i >= 0; --i)
        mManager->DestroyNode(tops[i], true);
}
} // namespace vyxplugins_200602
