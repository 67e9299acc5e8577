/*
 * Keeps one character pose in a scene of its own, which the manager creates and destroys on the
 * pose's behalf. The constructor and Reset bring that scene to the same starting point, cleared
 * and with a newly created character. Assignment then fills it from another pose in two steps that
 * share the pose's root node: the nodes are duplicated first, and the character is copied
 * afterwards with its node pointers translated to the duplicates by name.
 */
#include "sdk/character/ZVyxCharacterPose.h"

#include "sdk/character/ZVyxCharacter.h"
#include "sdk/scene/ZVyxNode.h"
#include "sdk/scene/ZVyxScene.h"
#include "sdk/scene/ZVyxSdkManager.h"

namespace vyxplugins_200602
{
using namespace vyxplugins_200602_ZBaselib;
using namespace vyxplugins_200602_ZCharacterDef;

namespace
{
const char* const kPoseCharacterName = "PoseCharacter";

// The namesake of a source node below the root; null for no node or no namesake.
ZVyxNode* LookUp(ZVyxNode* root, const ZVyxNode* node)
{
    return root && node ? root->FindChild(node->GetName(), true) : nullptr;
}
} // namespace

ZVyxCharacterPose::ZVyxCharacterPose(ZVyxSdkManager* manager, const char* name) : ZVyxObject(manager, name)
{
    mScene = manager ? manager->CreateScene() : nullptr;
    // Without a manager or a scene the pose stays empty: the getters answer null, Reset answers -1
    // and the copy methods return on their null arguments.
    if (!mScene) return;
    mScene->Clear();
    mScene->SetCharacterPoseScene(true);
    mScene->CreateCharacter(kPoseCharacterName);
}

ZVyxCharacterPose::~ZVyxCharacterPose()
{
    if (mScene && GetSdkManager()) GetSdkManager()->DestroyScene(mScene, true);
    mScene = nullptr;
}

int ZVyxCharacterPose::Reset()
{
    if (!mScene) return -1;
    mScene->Clear();
    // The index is taken from the count after the creation, so a count of 1 answers 0.
    return mScene->CreateCharacter(kPoseCharacterName) < 0 ? -1 : mScene->GetCharacterCount() - 1;
}

ZVyxNode* ZVyxCharacterPose::GetRootNode() const
{
    return mScene ? mScene->GetRootNode() : nullptr;
}

ZVyxCharacter* ZVyxCharacterPose::GetCharacter() const
{
    return mScene ? static_cast<ZVyxCharacter*>(mScene->GetCharacter(0)) : nullptr;
}

void ZVyxCharacterPose::CopyHierarchy(ZVyxNode* source, ZVyxNode* target)
{
    ZVyxSdkManager* manager = GetSdkManager();
    if (!source || !target || !manager) return;
    // An explicit stack: hierarchies from files can be deeper than the call stack allows. Each
    // parent's children are still made and added in index order.
    struct Pair
    {
        ZVyxNode* mSource;
        ZVyxNode* mTarget;
    };
    ZDynamicArrayTemplate<Pair> pending(16);
    if (pending.Add(Pair{source, target}) < 0) return;
    while (pending.GetCount() > 0)
    {
        // Taken by value, because the entry is removed at once and the Adds below reuse the array.
        // The last pair goes first: with children A and B, both are copied, then B's children,
        // then A's.
        const Pair pair = pending.GetAt(pending.GetCount() - 1);
        pending.RemoveAt(pending.GetCount() - 1);
        // Counted first: copying into a subtree of the source must not chase its own copies.
        const int count = pair.mSource->GetChildCount();
        for (int i = 0; i < count; ++i)
        {
            ZVyxNode* child = pair.mSource->GetChild(i);
            ZVyxNode* copy = child ? manager->CreateNode(child->GetName()) : nullptr;
            // A child that cannot be made is never pushed, so its whole subtree is left out while
            // its siblings go on.
            if (!copy) continue;
            copy->CopyFrom(*child);
            if (!pair.mTarget->AddChild(copy))
            {
                // A refused copy has no parent to hold it, so it is destroyed here.
                manager->DestroyNode(copy, false);
                continue;
            }
            // If the stack cannot grow, the copy ends early and the nodes already added stay under
            // the target.
            if (pending.Add(Pair{child, copy}) < 0) return;
        }
    }
}

void ZVyxCharacterPose::CopyCharacter(ZVyxCharacter* source, ZVyxCharacter* target, ZVyxNode* root)
{
    if (!source || !target || source == target) return;
    target->SetInput(source->GetInputType(), source->GetInputObject());
    for (int id = 0; id < kCharacterNodeIdCount; ++id)
    {
        ZVyxCharacterLink link;
        if (!source->GetCharacterLink(id, &link)) continue;
        // A link that holds only a name has no node to look up: it is copied as it is.
        if (link.mNode)
        {
            link.mNode = LookUp(root, link.mNode);
            // Without a namesake the target keeps the link it had for this id; the source's own
            // node must not get in, as it belongs to another hierarchy.
            if (!link.mNode) continue;
        }
        target->SetCharacterLink(id, link, true);
    }
    target->GetPropertyValues() = source->GetPropertyValues();

    const ZVyxControlSet& from = source->GetControlSet();
    ZVyxControlSet& to = target->GetControlSet();
    to.SetType(from.GetType());
    to.SetLockXForm(from.GetLockXForm());
    to.SetLockPick(from.GetLockPick());
    for (int id = 0; id < kCharacterNodeIdCount; ++id)
    {
        ZVyxControlSetLink link;
        if (!from.GetControlSetLink(id, &link)) continue;
        // Unlike the character links above, a control set link without a namesake is still
        // written, with a null node.
        if (link.mNode) link.mNode = LookUp(root, link.mNode);
        to.SetControlSetLink(id, link);
    }
    for (int id = 0; id < kEffectorCount; ++id)
    {
        ZVyxEffector effector;
        if (from.GetEffector(id, &effector))
            if (ZVyxNode* node = LookUp(root, effector.mNode))
                to.SetEffector(id, node,
                               ZVyxEffectorFlags{effector.mShow, effector.mTActive, effector.mRActive,
                                                 effector.mCandidateTActive},
                               effector.mCandidateRActive);
        // Only the first auxiliary effector is copied.
        ZVyxNode* aux = nullptr;
        if (from.GetEffectorAux(id, &aux, 1))
            if (ZVyxNode* node = LookUp(root, aux)) to.SetEffectorAux(id, node, 1);
    }
}

ZVyxCharacterPose& ZVyxCharacterPose::operator=(const ZVyxCharacterPose& other)
{
    if (this == &other) return *this;
    CopyName(other);
    // The nodes must exist before the character is copied: CopyCharacter looks them up below this
    // root and would skip the links of nodes it cannot find.
    CopyHierarchy(other.GetRootNode(), GetRootNode());
    CopyCharacter(other.GetCharacter(), GetCharacter(), GetRootNode());
    return *this;
}
} // namespace vyxplugins_200602
