#pragma once
// The stand-in host's skin pose of a node (interface 0x66F226DE, 0x37FF3962): the local
// transform at which skins bind the node, kept beside its animated one. The values take writes
// only while editing is on, and only the enabled parts of them.
#include "host/HostApp.h"

namespace orvhost
{
inline constexpr Interface_ID kSkinPoseInterface{0x66F226DE, 0x37FF3962};

class ISkinPose
{
public:
    // First setting: the node shows its skin pose instead of its own transform.
    void SetSkinPoseMode(bool on) { mMode = on; }
    bool SkinPoseMode() const { return mMode; }
    // Second setting: writes reach the skin pose.
    void SetSkinPoseEditing(bool on) { mEditing = on; }
    bool SkinPoseEditing() const { return mEditing; }
    void SetPositionEnabled(bool on) { mPositionOn = on; }
    void SetRotationEnabled(bool on) { mRotationOn = on; }
    void SetScaleEnabled(bool on) { mScaleOn = on; }
    bool PositionEnabled() const { return mPositionOn; }
    bool RotationEnabled() const { return mRotationOn; }
    bool ScaleEnabled() const { return mScaleOn; }
    // False, nothing changed, unless editing is on and the part is enabled.
    bool SetSkinPosePosition(const Point3& p);
    bool SetSkinPoseRotation(const Point3& eulerRadians);
    bool SetSkinPoseScale(const Point3& s);
    const Point3& SkinPosePosition() const { return mPosition; }
    const Point3& SkinPoseRotation() const { return mRotation; }
    const Point3& SkinPoseScale() const { return mScale; }
    // The number of writes taken, for tests.
    int writes = 0;

private:
    bool mMode = false, mEditing = false;
    bool mPositionOn = false, mRotationOn = false, mScaleOn = false;
    Point3 mPosition, mRotation, mScale{1, 1, 1};
};

// A node's interface by id, made on first request: the skin pose for kSkinPoseInterface; null
// for another id or no node.
void* GetNodeInterface(INode* node, Interface_ID id);
// The node's skin pose when one was requested before, else null (nothing made).
const ISkinPose* FindSkinPose(const INode* node);
} // namespace orvhost
