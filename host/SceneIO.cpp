/*
 * Implements node creation and insertion for importers, and reparenting within a scene. Ownership
 * travels by unique_ptr, from the pending list or the old parent into the new parent.
 */
#include "host/SceneIO.h"

namespace orvhost
{
ImpNode* ImpInterface::CreateNode()
{
    mPending.push_back(std::make_unique<INode>(""));
    mPending.back()->SetTMController(std::make_unique<Control>());
    mImpNodes.push_back(std::make_unique<ImpNode>(mPending.back().get()));
    return mImpNodes.back().get();
}

// Matches by node address; a null node or one already added changes nothing.
void ImpInterface::AddNodeToScene(ImpNode* node)
{
    for (size_t i = 0; node && i < mPending.size(); ++i)
        if (mPending[i].get() == node->GetINode()) {
            mHost->GetRootNode()->AddChild(std::move(mPending[i]));
            mPending.erase(mPending.begin() + std::ptrdiff_t(i));
            return;
        }
}

int ImpInterface::NewScene()
{
    ++newSceneRequests;
    if (refuseNewScene) return 0;
    mHost->ResetScene();
    return 1;
}

bool AttachChild(INode* parent, INode* child, bool keepWorld)
{
    // Starts at parent itself, so a node can go neither under itself nor under its own descendant,
    // which would close a loop.
    for (INode* p = parent; p; p = p->GetParentNode())
        if (p == child) return false;
    INode* old = child->GetParentNode();
    if (!old || old == parent) return old == parent;
    const Matrix3 world = child->GetNodeTM(0);
    std::unique_ptr<INode> taken;
    for (int i = 0; i < old->NumberOfChildren() && !taken; ++i)
        if (old->GetChildNode(i) == child) taken = old->TakeChild(i);
    parent->AddChild(std::move(taken));
    // A node's world transform is local * parent, so with plain offsets, world 10 under a parent
    // at 4 gives local 6.
    if (keepWorld && child->GetTMController())
        child->GetTMController()->SetValue(world * Inverse(parent->GetNodeTM(0)));
    return true;
}
} // namespace orvhost
