/*
 * Answers questions about skeleton elements from tables filled beforehand through AddElement,
 * SetRigData and SetPose. A position or rotation comes from a pose set for that node and frame,
 * else from a world transform built out of the controllers along the node's parent chain. Those
 * transforms are cached per node and frame until FillRigData or Clear empties the cache, so a
 * controller changed in between does not show. The tables hold plain node pointers and own none of
 * them.
 */
#include "host/HostWalkon.h"

namespace orvhost
{
const WalkonElementMatrix* WalkonRigData::FindMatrix(const std::string& name) const
{
    for (const WalkonElementMatrix& m : matrices)
        if (m.name == name) return &m;
    return nullptr;
}

const WalkonFrameList* WalkonRigData::FindFrameList(const std::string& element) const
{
    for (const WalkonFrameList& f : frameLists)
        if (f.element == element) return &f;
    return nullptr;
}

void WalkonAddOn::AddElement(INode* node, INode* root, int limb, int link)
{
    // Dropping the old entry first keeps one element per node, so adding a node again replaces its
    // root, limb and link.
    std::erase_if(mElements, [&](const Element& e) { return e.node == node; });
    mElements.push_back(Element{node, root, limb, link});
}

void WalkonAddOn::SetRigData(INode* root, WalkonRigData data)
{
    std::erase_if(mRigs, [&](const auto& r) { return r.first == root; });
    mRigs.emplace_back(root, std::move(data));
}

void WalkonAddOn::SetPose(INode* node, int frame, const Point3& position, const Quat& rotation)
{
    std::erase_if(mPoses, [&](const Pose& p) { return p.node == node && p.frame == frame; });
    mPoses.push_back(Pose{node, frame, position, rotation});
}

void WalkonAddOn::Clear()
{
    mElements.clear();
    mRigs.clear();
    mPoses.clear();
    mWorld.clear();
    fillCalls = 0;
}

const WalkonAddOn::Element* WalkonAddOn::Find(INode* node) const
{
    for (const Element& e : mElements)
        if (e.node == node) return &e;
    return nullptr;
}

const WalkonAddOn::Pose* WalkonAddOn::FindPose(INode* node, int frame) const
{
    for (const Pose& p : mPoses)
        if (p.node == node && p.frame == frame) return &p;
    return nullptr;
}

void WalkonAddOn::FillRigData(INode* root, WalkonRigData& data, Interface*)
{
    ++fillCalls;
    mWorld.clear();
    // A root without stored rig data leaves data as the caller passed it, though the call is still
    // counted and the cache still emptied.
    for (const auto& [r, rig] : mRigs)
        if (r == root) {
            data = rig;
            return;
        }
}

INode* WalkonAddOn::GetSkeletonRoot(INode* node)
{
    const Element* e = Find(node);
    return e ? e->root : nullptr;
}

namespace
{
TimeValue WalkonFrameTime(int frame)
{
    const int fps = GetCOREInterface()->GetFrameRate();
    // The product is taken in 64 bits because frame times ticks could overflow an int. A frame
    // rate of zero or less counts as 30, which avoids a division by zero.
    return TimeValue(int64_t(frame) * kTicksPerSecond / (fps > 0 ? fps : 30));
}
} // namespace

const Matrix3& WalkonAddOn::WorldAt(INode* node, int frame)
{
    // The node and its ancestors not known yet, nearest first, then worked out from the top
    // down: no stack frame per level.
    std::vector<INode*> pending;
    // Stops at the nearest ancestor already cached for this frame, since everything above it is
    // already contained in its transform.
    for (INode* n = node; n && !mWorld.count({n, frame}); n = n->GetParentNode())
        pending.push_back(n);
    for (size_t i = pending.size(); i-- > 0;) {
        INode* n = pending[i];
        Control* c = n->GetTMController();
        Matrix3 world = c ? c->GetValue(WalkonFrameTime(frame)) : Matrix3();
        // The parent is in the map by now: it was either cached before or handled in the previous
        // round. Local times parent is the order that carries a local transform into the world.
        if (INode* parent = n->GetParentNode()) world = world * mWorld.find({parent, frame})->second;
        mWorld.emplace(std::pair{n, frame}, world);
    }
    // References into a std::map survive later insertions, so this one holds until the cache is
    // emptied.
    return mWorld.find({node, frame})->second;
}

Point3 WalkonAddOn::GetElementPosition(INode* node, int frame)
{
    // A set pose replaces the answer for this node alone; its children are still computed from the
    // controllers.
    if (const Pose* p = FindPose(node, frame)) return p->position;
    return node ? WorldAt(node, frame).GetTrans() : Point3();
}

Quat WalkonAddOn::GetElementRotation(INode* node, int frame, int)
{
    if (const Pose* p = FindPose(node, frame)) return p->rotation;
    if (!node) return Quat();
    AffineParts parts;
    decomp_affine(WorldAt(node, frame), &parts);
    return parts.q;
}

void WalkonAddOn::GetLimbAndLink(INode* node, int& limb, int& link)
{
    const Element* e = Find(node);
    // A node that is no element yields -1 for both, which IsValidElement refuses as out of range.
    limb = e ? e->limb : -1;
    link = e ? e->link : -1;
}

bool WalkonAddOn::IsValidElement(INode* node, int limb, int link)
{
    const Element* e = Find(node);
    // The pair must match the stored one and also lie in range: limb 0 to 24, link 0 to 14.
    return e && e->limb == limb && e->link == link && limb >= 0 && limb < 25 && link >= 0 && link < 15;
}

WalkonAddOn& GetWalkonAddOn()
{
    static WalkonAddOn addOn;
    return addOn;
}

void PublishWalkonAddOn(Interface* host, bool on)
{
    if (on)
        host->PublishInterface(kWalkonExportInterface, static_cast<IWalkonExport*>(&GetWalkonAddOn()));
    else
        host->UnpublishInterface(kWalkonExportInterface);
}
} // namespace orvhost
