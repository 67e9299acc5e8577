// The envelope stage's bind poses: a file without one is reported and gets the SDK's, and a
// new scene's nodes take their local bind transforms as their host skin poses.
#include "plugin/import/VyxOrvImport.h"

#include "host/HostSkinPose.h"
#include "plugin/host/HostUtilities.h"
#include "plugin/common/VyxOrvNode.h"
#include "plugin/options/VyxOrvUserParams.h"
#include "sdk/scene/ZVyxGeometry.h"
#include "sdk/scene/ZVyxScene.h"

#include <cmath>
#include <vector>

namespace vyxplugins_200602
{
namespace
{
using orvhost::Matrix3;
using orvhost::Point3;
using vyxplugins_200602_ZBaselib::ZgeAffineMatrix;
using vyxplugins_200602_ZBaselib::ZgeMatrix;
using vyxplugins_200602_ZBaselib::ZgeTVector;

constexpr double kSkinPoseDegToRad = 0.017453292519943295;

Point3 SkinPosePoint(const ZgeTVector& v, double factor = 1.0)
{
    return Point3(float(v.mData[0] * factor), float(v.mData[1] * factor), float(v.mData[2] * factor));
}
} // namespace

void VyxOrvImport::CountLinks(ZVyxNode* node, int& count)
{
    std::vector<ZVyxNode*> work{node};
    while (!work.empty()) {
        ZVyxNode* n = work.back();
        work.pop_back();
        if (auto* geometry = dynamic_cast<ZVyxGeometry*>(n->GetNodeAttribute())) count += geometry->GetLinkCount();
        for (int i = 0; i < n->GetChildCount(); ++i)
            work.push_back(n->GetChild(i));
    }
}

void VyxOrvImport::ImportEnvelopeStage()
{
    int poses = mManager.GetBindPoseCount(mScene);
    if (poses == 0) {
        int links = 0;
        CountLinks(mScene->GetRootNode(), links);
        if (links > 0) mWarnings->AddDetail(eWarningBindPoseImport, ZString(" "));
        mManager.CreateBindPose(mScene);
        poses = mManager.GetBindPoseCount(mScene);
    }
    ImportEnvelopes();
    if (mParams->GetImportMode() != kCreate || poses == 0) return;
    for (int i = 0; i < mManager.GetNodeCount(); ++i) {
        auto* node = static_cast<VyxOrvNode*>(mManager.GetNode(i));
        Matrix3 global;
        if (!node->GetHostNode() || !BindPoseMatrix(node, global)) continue;
        Matrix3 local = global;
        if (ZVyxNode* parent = node->GetParent()) {
            // A parent outside the pose stands where this import put its host counterpart (the
            // host root for a dropped file root, the import root for the scene root); the SDK's
            // default-take global of a file root misses the root conversion set after it.
            Matrix3 parentGlobal;
            INode* hostParent = node->GetHostNode()->GetParentNode();
            if (!BindPoseMatrix(parent, parentGlobal)) parentGlobal = hostParent ? hostParent->GetNodeTM(0) : Matrix3();
            local = global * orvhost::Inverse(parentGlobal);
        }
        SetSkinPose(node->GetHostNode(), local);
    }
}

void VyxOrvImport::SetSkinPose(INode* host, const Matrix3& matrix)
{
    auto* pose = static_cast<orvhost::ISkinPose*>(orvhost::GetNodeInterface(host, orvhost::kSkinPoseInterface));
    if (!pose) return;
    ZgeMatrix z;
    HostToZgeMatrix(z, matrix);
    const ZgeAffineMatrix affine(z);
    pose->SetSkinPoseMode(false);
    pose->SetSkinPoseEditing(true);
    pose->SetPositionEnabled(true);
    pose->SetRotationEnabled(true);
    pose->SetScaleEnabled(true);
    pose->SetSkinPosePosition(SkinPosePoint(affine.GetT()));
    pose->SetSkinPoseRotation(SkinPosePoint(affine.GetR(), kSkinPoseDegToRad));
    pose->SetSkinPoseScale(SkinPosePoint(affine.GetS()));
    pose->SetSkinPoseEditing(false);
}
} // namespace vyxplugins_200602
