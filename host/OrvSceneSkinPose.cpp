/*
 * Stores a node's skin pose as one line of fifteen words: the keyword, five flags and nine reals.
 * The reader parses the whole line before it touches the node, then sets the values through the
 * pose's interface; the writer gives the same words in the same order.
 */
#include "host/OrvSceneSkinPose.h"

#include "host/HostSkinPose.h"
#include "host/OrvTextInternal.h"

namespace orvhost
{
bool ReadOrvSkinPoseLine(INode* node, const std::vector<std::string>& w, std::string& err)
{
    long long flags[5];
    float v[9];
    // A node that already has a pose is refused, so the line can occur once per node.
    bool ok = w.size() == 15 && !FindSkinPose(node);
    for (size_t i = 0; ok && i < 5; ++i)
        ok = ParseInt(w[1 + i], 0, 1, flags[i]);
    for (size_t i = 0; ok && i < 9; ++i)
        ok = ParseFloat(w[6 + i], v[i]);
    if (!ok) {
        err = "bad skinpose line";
        return false;
    }
    auto* pose = static_cast<ISkinPose*>(GetNodeInterface(node, kSkinPoseInterface));
    // Editing and the three enables are on while the values are set, and the line's own flags
    // follow after, so a line with all flags 0 still hands over its values under the same
    // conditions.
    pose->SetSkinPoseEditing(true);
    pose->SetPositionEnabled(true);
    pose->SetRotationEnabled(true);
    pose->SetScaleEnabled(true);
    pose->SetSkinPosePosition(Point3(v[0], v[1], v[2]));
    pose->SetSkinPoseRotation(Point3(v[3], v[4], v[5]));
    pose->SetSkinPoseScale(Point3(v[6], v[7], v[8]));
    pose->SetSkinPoseMode(flags[0] != 0);
    pose->SetSkinPoseEditing(flags[1] != 0);
    pose->SetPositionEnabled(flags[2] != 0);
    pose->SetRotationEnabled(flags[3] != 0);
    pose->SetScaleEnabled(flags[4] != 0);
    // Reset last, so the setter calls above leave no count behind.
    pose->writes = 0;
    return true;
}

void WriteOrvSkinPose(const INode* node, const std::string& indent, std::string& out)
{
    const ISkinPose* pose = FindSkinPose(node);
    if (!pose) return;
    out += indent + "skinpose";
    for (bool flag : {pose->SkinPoseMode(), pose->SkinPoseEditing(), pose->PositionEnabled(), pose->RotationEnabled(),
                      pose->ScaleEnabled()})
        out += flag ? " 1" : " 0";
    for (const Point3* p : {&pose->SkinPosePosition(), &pose->SkinPoseRotation(), &pose->SkinPoseScale()})
        out += " " + FormatOrvFloat(p->x) + " " + FormatOrvFloat(p->y) + " " + FormatOrvFloat(p->z);
    out += "\n";
}
} // namespace orvhost
