// The BVH writer: the skeleton below the export root, sampled frame by frame from the nodes'
// local transforms (scene units and degrees, no conversion).
#include "sdk/base/ZgeEuler.h"
#include "sdk/base/ZgeMatrix.h"
#include "sdk/formats/motion/ZVyxMotionIO.h"
#include "sdk/scene/ZVyxLimits.h"
#include "sdk/scene/ZVyxNode.h"
#include "sdk/scene/ZVyxScene.h"
#include "sdk/scene/ZVyxSkeleton.h"

#include <cstring>

namespace vyxplugins_200602
{
using namespace vyxplugins_200602_ZBaselib;
using namespace vyxplugins_200602_ZFCurve;

namespace
{
// Euler order Y, X, Z (Y applied first): the rotation the channels Zrotation Xrotation
// Yrotation spell.
constexpr int kBvhEulerOrderYXZ = 6;

ZgeTVector Times(ZgeTVector v, const ZgeTVector& by)
{
    for (int a = 0; a < 3; ++a)
        v[a] *= by[a];
    return v;
}

bool HasTransformKeys(ZVyxNode* node)
{
    for (const char* channel : {"T", "R"})
    {
        ZFCurve* curves[3] = {};
        GetTransformCurves(node, channel, curves);
        for (ZFCurve* curve : curves)
            if (curve && curve->KeyGetCount() > 0) return true;
    }
    return false;
}

ZgeTVector ScalingOf(const ZgeAffineMatrix& m)
{
    const ZgeTVector s = m.GetS();
    return ZgeTVector(s[0], s[1], s[2], 1.0);
}
} // namespace

bool ZVyxWriterBiovision::IsEndSite(ZVyxNode* node)
{
    if (!node || node->GetChildCount() > 0) return false;
    ZVyxNode* parent = node->GetParent();
    if (parent && parent->GetChildCount() != 1) return false;
    ZVyxSkeleton* skeleton = node->GetSkeleton();
    if (!skeleton || skeleton->GetSkeletonType() != ZVyxSkeleton::eLIMB_NODE) return true;
    if (node->GetCurrentTakeNode() == node->GetDefaultTakeNode()) return true;
    if (!HasTransformKeys(node)) return true;
    return std::strstr(node->GetNameWithoutPrefix().Buffer(), "_EndSite") != nullptr;
}

void ZVyxWriterBiovision::WriteJoint(ZVyxNode* node, int depth, bool rotationOnly,
                                     const ZgeTVector& parentScaling)
{
    const bool root = node == mRoot;
    ZgeTVector t, s;
    if (root && mFromGlobal)
    {
        const ZgeAffineMatrix& global = node->GetGlobalFromDefaultTake();
        t = global.GetT();
        s = ScalingOf(global);
    }
    else
    {
        t = node->GetLocalTFromDefaultTake(false);
        s = node->GetLocalSFromDefaultTake(false);
    }
    t = Times(t, parentScaling);
    s = Times(s, parentScaling);
    // The export root is always a joint: a file needs its ROOT.
    if (!root && IsEndSite(node))
    {
        mFile->WriteEndSite(t, depth);
        return;
    }
    mFile->WriteJointHeader(node->GetNameWithoutPrefix().Buffer(), root, t, depth, rotationOnly);
    if (node->GetChildCount() > 0)
    {
        for (int i = 0; i < node->GetChildCount(); ++i)
            WriteJoint(node->GetChild(i), depth + 1, rotationOnly, s);
    }
    else
    {
        // A leaf joint gets an end one axis length along its rotation axis.
        ZVyxLimitsAccessor limits(&node->GetLimits());
        limits.ComputeAutoLimits(node);
        const ZgeTVector axis = limits.GetRotationAxis();
        double m[16];
        ZgeMatrixSetIdentity(m);
        ZgeEulerToMatrix(m, axis[0], axis[1], axis[2]);
        const double length = GetAxisLength(node);
        const ZgeTVector end(m[0] * length, m[1] * length, m[2] * length, 1.0);
        mFile->WriteEndSite(Times(end, s), depth + 1);
    }
    mFile->WriteJointEnd(depth);
}

void ZVyxWriterBiovision::WriteJointFrames(ZVyxNode* node, ZTime time, bool rotationOnly,
                                           const ZgeTVector& parentScaling)
{
    const bool root = node == mRoot;
    if (!root && IsEndSite(node)) return;
    ZgeTVector t, r, s;
    if (root && mFromGlobal)
    {
        const ZgeAffineMatrix& global = node->GetGlobalFromCurrentTake(time);
        t = global.GetT();
        r = global.GetR();
        s = ScalingOf(global);
    }
    else
    {
        t = node->EvaluateLocalTranslation(time, false);
        r = node->EvaluateLocalRotation(time, false);
        s = node->EvaluateLocalScaling(time, false);
    }
    t = Times(t, parentScaling);
    s = Times(s, parentScaling);
    const ZgeRotationMatrix rotation(r);
    double yxz[3];
    ZgeMatrixToEulerOrder(yxz, rotation.GetConstData(), kBvhEulerOrderYXZ);
    mFile->WriteJointFrame(root, t, ZgeTVector(yxz[0], yxz[1], yxz[2], 0.0), rotationOnly);
    for (int i = 0; i < node->GetChildCount(); ++i)
        WriteJointFrames(node->GetChild(i), time, rotationOnly, s);
}

bool ZVyxWriterBiovision::Write(ZVyxScene* scene, ZStreamOptions* options)
{
    ZVyxNode* root = nullptr;
    // Blanks, tabs and line ends would split a name from its neighbours on its line.
    ZStreamOptionsMotion* motion = BeginNamedWrite(scene, options, root, "BVH");
    if (!motion) return false;
    const ZVyxMotionExportSettings settings = MotionExportSettings(*motion);
    const bool rotationOnly = !settings.mTranslation;
    mRoot = root;
    mFromGlobal = settings.mFromGlobalPosition;
    root->BakePivotsIntoAnimation();
    const ZgeTVector unit(1.0, 1.0, 1.0, 1.0);
    WriteJoint(root, 0, rotationOnly, unit);
    const int n = settings.mFrameCount > 0 ? settings.mFrameCount : 0;
    mFile->WriteMotionHeader(n, settings.mFramePeriod.GetSeconds());
    ZTime time = settings.mStart;
    for (int i = 0; i < n && !mFile->PrintFailed(); ++i, time = time + settings.mFramePeriod)
    {
        ReportProgress(0, "Writing BVH nodes", nullptr, ProgressShare(i, n, 100));
        WriteJointFrames(root, time, rotationOnly, unit);
        mFile->WriteFrameEnd();
    }
    mRoot = nullptr;
    if (mFile->PrintFailed()) return Fail(eOutOfDiskSpace);
    PostprocessScene(scene);
    return true;
}
} // namespace vyxplugins_200602
