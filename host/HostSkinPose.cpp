/*
 * Creates a node's skin pose on the first request for its interface and lets each setter write
 * only while editing and its own part are on.
 */
#include "host/HostSkinPose.h"

namespace orvhost
{
bool ISkinPose::SetSkinPosePosition(const Point3& p)
{
    if (!mEditing || !mPositionOn) return false;
    mPosition = p;
    ++writes;
    return true;
}

bool ISkinPose::SetSkinPoseRotation(const Point3& eulerRadians)
{
    if (!mEditing || !mRotationOn) return false;
    mRotation = eulerRadians;
    ++writes;
    return true;
}

bool ISkinPose::SetSkinPoseScale(const Point3& s)
{
    if (!mEditing || !mScaleOn) return false;
    mScale = s;
    ++writes;
    return true;
}

void* GetNodeInterface(INode* node, Interface_ID id)
{
    if (!node || !(id == kSkinPoseInterface)) return nullptr;
    // Later requests return this same object. The node holds it, so callers must not delete the
    // pointer.
    if (!node->skinPose) node->skinPose = std::make_shared<ISkinPose>();
    return node->skinPose.get();
}

const ISkinPose* FindSkinPose(const INode* node)
{
    return node ? node->skinPose.get() : nullptr;
}
} // namespace orvhost
