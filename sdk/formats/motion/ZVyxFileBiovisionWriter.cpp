// The BVH writer: the skeleton below the export root, sampled frame by frame from the nodes'
// global transforms (scene units and degrees, no conversion).
#include "sdk/base/ZgeEuler.h"
#include "sdk/base/ZgeMatrix.h"
#include "sdk/base/ZHookMemory.h"
#include "sdk/formats/motion/ZVyxMotionIO.h"
#include "sdk/scene/ZVyxLimits.h"
#include "sdk/scene/ZVyxNode.h"
#include "sdk/scene/ZVyxNodeFinder.h"
#include "sdk/scene/ZVyxScene.h"
#include "sdk/scene/ZVyxSkeleton.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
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

// A node's place and axes with its scaling taken out (rows of unit length). BVH has no scaling:
// a joint is written in these axes, so that every joint lands where the scene puts it whatever
// scaling, pivots or rest rotations the nodes above carry.
struct BvhFrame
{
    double r[9];
    double p[3];
};

BvhFrame BvhFrameOf(const double* m)
{
    BvhFrame f;
    for (int row = 0; row < 3; ++row)
    {
        const double* v = m + row * 4;
        const double length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        for (int c = 0; c < 3; ++c)
            f.r[row * 3 + c] = length > 0.0 ? v[c] / length : (row == c ? 1.0 : 0.0);
        f.p[row] = m[12 + row];
    }
    return f;
}

BvhFrame BvhIdentityFrame()
{
    double m[16];
    ZgeMatrixSetIdentity(m);
    return BvhFrameOf(m);
}

// A point given in the scene's units, in the axes of frame f, relative to its place.
ZgeTVector BvhPointIn(const BvhFrame& f, const double* point)
{
    double d[3], t[3];
    for (int i = 0; i < 3; ++i)
        d[i] = point[i] - f.p[i];
    for (int k = 0; k < 3; ++k)
        t[k] = d[0] * f.r[k * 3] + d[1] * f.r[k * 3 + 1] + d[2] * f.r[k * 3 + 2];
    return ZgeTVector(t[0], t[1], t[2], 1.0);
}

// The child's axes in the parent's as BVH angles: Y, X, Z (Y applied first), which the channels
// Zrotation Xrotation Yrotation spell.
ZgeTVector BvhAnglesIn(const BvhFrame& parent, const BvhFrame& child)
{
    double m[16];
    ZgeMatrixSetIdentity(m);
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col)
            m[row * 4 + col] = child.r[row * 3] * parent.r[col * 3] + child.r[row * 3 + 1] * parent.r[col * 3 + 1] +
                               child.r[row * 3 + 2] * parent.r[col * 3 + 2];
    double yxz[3];
    ZgeMatrixToEulerOrder(yxz, m, kBvhEulerOrderYXZ);
    return ZgeTVector(yxz[0], yxz[1], yxz[2], 0.0);
}

// One entry of the written hierarchy, in file order.
struct BvhEntry
{
    ZVyxNode* node;
    int parent; // index of the parent joint; -1 for the root
    int depth;
    bool endSite;
    bool madeUpEnd; // a leaf joint, closed by an End Site along its rotation axis
};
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

bool ZVyxWriterBiovision::Write(ZVyxScene* scene, ZStreamOptions* options)
{
    ZVyxNode* root = nullptr;
    // Blanks, tabs and line ends would split a name from its neighbours on its line.
    ZStreamOptionsMotion* motion = BeginNamedWrite(scene, options, root, "BVH", ZVyxBvhJoint::kNameSize - 1);
    if (!motion) return false;
    const ZVyxMotionExportSettings settings = MotionExportSettings(*motion, scene);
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

    // The hierarchy in file order, depth first with an explicit stack: a hierarchy a host built
    // may be deeper than the call stack allows.
    ZHookVector<BvhEntry> joints;
    ZHookVector<BvhEntry> pending;
    pending.push_back(BvhEntry{root, -1, 0, false, false});
    while (!pending.empty())
    {
        BvhEntry e = pending.back();
        pending.pop_back();
        e.endSite = e.parent >= 0 && IsEndSite(e.node);
        e.madeUpEnd = !e.endSite && e.node->GetChildCount() == 0;
        const int index = static_cast<int>(joints.size());
        joints.push_back(e);
        if (e.endSite) continue;
        for (int i = e.node->GetChildCount() - 1; i >= 0; --i)
            if (ZVyxNode* child = e.node->GetChild(i)) pending.push_back(BvhEntry{child, index, e.depth + 1, false, false});
    }
    const size_t count = joints.size();
    // The reader counts end sites as joints, made-up ones too.
    size_t written = count;
    for (const BvhEntry& e : joints)
        written += e.madeUpEnd ? 1 : 0;
    if (written > static_cast<size_t>(ZVyxFileBiovision::kMaxJoints))
    {
        mRoot = nullptr;
        char text[128];
        std::snprintf(text, sizeof text, "Skeleton of more than %d joints cannot be written as BVH.",
                      ZVyxFileBiovision::kMaxJoints);
        return Fail(eUnidentifiedError, text);
    }
    ZVyxNode* above = mFromGlobal ? nullptr : root->GetParent();
    // Every entry's frame at a time (the rest pose without one); the slot past the entries is the
    // frame the root is placed in.
    ZHookVector<BvhFrame> frames(count + 1);
    const auto place = [&](const ZTime* time) {
        for (size_t j = 0; j < count; ++j)
        {
            ZVyxNode* node = joints[j].node;
            frames[j] = BvhFrameOf(time ? node->GetGlobalFromCurrentTake(*time).GetConstData()
                                     : node->GetGlobalFromDefaultTake().GetConstData());
        }
        frames[count] = !above ? BvhIdentityFrame()
                               : BvhFrameOf(time ? above->GetGlobalFromCurrentTake(*time).GetConstData()
                                              : above->GetGlobalFromDefaultTake().GetConstData());
    };
    const auto parentFrame = [&](size_t j) -> const BvhFrame& {
        return frames[joints[j].parent < 0 ? count : static_cast<size_t>(joints[j].parent)];
    };

    const int n = settings.mFrameCount > 0 ? settings.mFrameCount : 0;
    // Offsets are the joints' places in their parents' axes at the first frame written, where the
    // frames read back start.
    place(n > 0 ? &settings.mStart : nullptr);
    ZHookVector<ZgeTVector> offsets(count);
    double largest = 0.0;
    for (size_t j = 0; j < count; ++j)
    {
        offsets[j] = BvhPointIn(parentFrame(j), frames[j].p);
        const ZgeTVector& o = offsets[j];
        largest = std::max(largest, std::sqrt(o[0] * o[0] + o[1] * o[1] + o[2] * o[2]));
    }
    for (size_t j = 0; j < count; ++j)
    {
        const BvhEntry& e = joints[j];
        if (e.endSite)
        {
            mFile->WriteEndSite(offsets[j], e.depth);
        }
        else
        {
            // A joint with position channels has them hold its whole place: readers that add the
            // OFFSET to them and readers that do not then agree.
            const bool positioned = e.parent < 0 || !rotationOnly;
            const ZgeTVector zero(0.0, 0.0, 0.0, 1.0);
            mFile->WriteJointHeader(e.node->GetNameWithoutPrefix().Buffer(), e.parent < 0,
                                    positioned ? zero : offsets[j], e.depth, rotationOnly);
        }
        if (e.madeUpEnd)
        {
            ZVyxLimitsAccessor limits(&e.node->GetLimits());
            limits.ComputeAutoLimits(e.node);
            const ZgeTVector axis = limits.GetRotationAxis();
            double m[16];
            ZgeMatrixSetIdentity(m);
            ZgeEulerToMatrix(m, axis[0], axis[1], axis[2]);
            const double length = GetAxisLength(e.node);
            const double* g = n > 0 ? e.node->GetGlobalFromCurrentTake(settings.mStart).GetConstData()
                                    : e.node->GetGlobalFromDefaultTake().GetConstData();
            double end[3];
            for (int k = 0; k < 3; ++k)
                end[k] = (m[0] * g[k] + m[1] * g[4 + k] + m[2] * g[8 + k]) * length + g[12 + k];
            mFile->WriteEndSite(BvhPointIn(frames[j], end), e.depth + 1);
        }
        // Close every joint whose subtree ends here.
        const int next = j + 1 < count ? joints[j + 1].depth : 0;
        for (int d = e.endSite ? e.depth - 1 : e.depth; d >= next; --d)
            mFile->WriteJointEnd(d);
    }

    // The period of the rate as given: the period's whole ticks would drift from it.
    mFile->WriteMotionHeader(n, settings.mFrameRate > 0.0 ? 1.0 / settings.mFrameRate
                                                          : settings.mFramePeriod.GetSeconds());
    ZHookVector<char> moved(count, 0);
    const double tolerance = 1e-6 * largest;
    for (int i = 0; i < n && !mFile->PrintFailed(); ++i)
    {
        const ZTime time = MotionFrameTime(settings, i);
        ReportProgress(0, "Writing BVH nodes", nullptr, ProgressShare(i, n, 100));
        place(&time);
        for (size_t j = 0; j < count; ++j)
        {
            const BvhEntry& e = joints[j];
            if (e.endSite) continue;
            const ZgeTVector t = BvhPointIn(parentFrame(j), frames[j].p);
            if (rotationOnly && e.parent >= 0)
                for (int a = 0; a < 3; ++a)
                    if (std::fabs(t[a] - offsets[j][a]) > tolerance) moved[j] = 1;
            mFile->WriteJointFrame(e.parent < 0, t, BvhAnglesIn(parentFrame(j), frames[j]), rotationOnly);
        }
        mFile->WriteFrameEnd();
    }
    // Without translation channels a joint keeps its offset: say whose motion that drops.
    ZString dropped;
    for (size_t j = 0; j < count; ++j)
        if (moved[j]) dropped += ZString(dropped.GetLen() ? ", " : "") + joints[j].node->GetNameWithoutPrefix();
    if (dropped.GetLen())
    {
        mMessageText += ZString("Warning: the translation of these joints moves and is not written (option "
                                "Translation is off): ") +
                        dropped;
        mStatus.SetErrorText("Written with a warning: joint translations were dropped.");
    }
    mRoot = nullptr;
    if (mFile->PrintFailed()) return Fail(eOutOfDiskSpace);
    PostprocessScene(scene);
    return true;
}
} // namespace vyxplugins_200602
