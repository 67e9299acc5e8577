// The BVH writer: the skeleton below the export root, sampled frame by frame from the nodes'
// local transforms (scene units and degrees, no conversion).
#include "sdk/base/ZgeEuler.h"
#include "sdk/base/ZgeMatrix.h"
#include "sdk/base/ZHookMemory.h"
#include "sdk/formats/motion/ZVyxMotionIO.h"
#include "sdk/scene/ZVyxLimits.h"
#include "sdk/scene/ZVyxNode.h"
#include "sdk/scene/ZVyxNodeFinder.h"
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

void ZVyxWriterBiovision::WriteJoint(ZVyxNode* top, int topDepth, bool rotationOnly,
                                     const ZgeTVector& topScaling)
{
    // Depth first with an explicit stack, a joint before its children in their order and its
    // end after them: a hierarchy a host built may be deeper than the call stack allows.
    struct Visit
    {
        ZVyxNode* node; // null: the end of the joint at depth
        int depth;
        ZgeTVector parentScaling;
    };
    ZHookVector<Visit> pending;
    pending.push_back(Visit{top, topDepth, topScaling});
    while (!pending.empty())
    {
        const Visit visit = pending.back();
        pending.pop_back();
        ZVyxNode* node = visit.node;
        const int depth = visit.depth;
        if (!node)
        {
            mFile->WriteJointEnd(depth);
            continue;
        }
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
        t = Times(t, visit.parentScaling);
        s = Times(s, visit.parentScaling);
        // The export root is always a joint: a file needs its ROOT.
        if (!root && IsEndSite(node))
        {
            mFile->WriteEndSite(t, depth);
            continue;
        }
        mFile->WriteJointHeader(node->GetNameWithoutPrefix().Buffer(), root, t, depth, rotationOnly);
        if (node->GetChildCount() > 0)
        {
            pending.push_back(Visit{nullptr, depth, s});
            for (int i = node->GetChildCount() - 1; i >= 0; --i)
                if (ZVyxNode* child = node->GetChild(i)) pending.push_back(Visit{child, depth + 1, s});
            continue;
        }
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
        mFile->WriteJointEnd(depth);
    }
}

void ZVyxWriterBiovision::WriteJointFrames(ZVyxNode* top, ZTime time, bool rotationOnly,
                                           const ZgeTVector& topScaling)
{
    // Depth first with an explicit stack, as WriteJoint: the channels in the order of the joints.
    struct Visit
    {
        ZVyxNode* node;
        ZgeTVector parentScaling;
    };
    ZHookVector<Visit> pending;
    pending.push_back(Visit{top, topScaling});
    while (!pending.empty())
    {
        const Visit visit = pending.back();
        pending.pop_back();
        ZVyxNode* node = visit.node;
        const bool root = node == mRoot;
        if (!root && IsEndSite(node)) continue;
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
        t = Times(t, visit.parentScaling);
        s = Times(s, visit.parentScaling);
        const ZgeRotationMatrix rotation(r);
        double yxz[3];
        ZgeMatrixToEulerOrder(yxz, rotation.GetConstData(), kBvhEulerOrderYXZ);
        mFile->WriteJointFrame(root, t, ZgeTVector(yxz[0], yxz[1], yxz[2], 0.0), rotationOnly);
        for (int i = node->GetChildCount() - 1; i >= 0; --i)
            if (ZVyxNode* child = node->GetChild(i)) pending.push_back(Visit{child, s});
    }
}

bool ZVyxWriterBiovision::Write(ZVyxScene* scene, ZStreamOptions* options)
{
    ZVyxNode* root = nullptr;
    // Blanks, tabs and line ends would split a name from its neighbours on its line.
    ZStreamOptionsMotion* motion = BeginNamedWrite(scene, options, root, "BVH", ZVyxBvhJoint::kNameSize - 1);
    if (!motion) return false;
    const ZVyxMotionExportSettings settings = MotionExportSettings(*motion);
    const bool rotationOnly = !settings.mTranslation;
    mRoot = root;
    // The reader counts the root as its first level; end sites are no level of their own.
    if (HasNodeDeeperThan(root, ZVyxFileBiovision::kMaxJointDepth - 1,
                          [](ZVyxNode* node) { return !IsEndSite(node); }))
    {
        mRoot = nullptr;
        return FailTooDeep("BVH", ZVyxFileBiovision::kMaxJointDepth);
    }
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
