// The HTR writer: each joint's transform relative to its parent joint, without scaling, in
// millimetres; the base position is the rest pose, every frame line the change from it.
#include "sdk/base/ZgeEuler.h"
#include "sdk/base/ZgeMatrix.h"
#include "sdk/base/ZHookMemory.h"
#include "sdk/formats/motion/ZVyxMotionIO.h"
#include "sdk/scene/ZVyxLimits.h"
#include "sdk/scene/ZVyxNode.h"
#include "sdk/scene/ZVyxNodeFinder.h"
#include "sdk/scene/ZVyxScene.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace vyxplugins_200602
{
using namespace vyxplugins_200602_ZBaselib;

namespace
{
// The header's Euler order "ZYX" names the product Rz Ry Rx: X turns first, the rotation-order
// code of X, Y, Z.
constexpr int kHtrEulerOrderZYX = 0;
constexpr double kMillimetresPerUnit = 10.0;

struct HtrSegment
{
    ZVyxNode* mNode = nullptr;
    int mParent = -1;
    double mBase[16] = {};
    double mBoneLength = 0.0;
    bool mEnded = false; // the bone length is an end site's
    // A turn of the segment's axes (first, in its own) that lays its end site along Y, the
    // file's bone axis; the identity without one.
    double mTurn[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
};

// node's global transform relative to the reference (null: the scene), its rows of unit length:
// a rigid transform whose translation keeps the scaling of the nodes above.
void RigidGlobal(double* out, ZVyxNode* node, ZVyxNode* reference, bool rest, ZTime time)
{
    double g[16], r[16];
    ZgeMatrixCopyAll(
        g, (rest ? node->GetGlobalFromDefaultTake() : node->GetGlobalFromCurrentTake(time)).GetConstData());
    if (reference)
    {
        ZgeMatrixCopyAll(
            r, (rest ? reference->GetGlobalFromDefaultTake() : reference->GetGlobalFromCurrentTake(time))
                   .GetConstData());
        ZgeMatrixSetIdentity(out);
        ZgeMatrixInverseMultiply(out, r, g); // g, then the inverse of r
    }
    else
    {
        ZgeMatrixCopyAll(out, g);
    }
    NormalizeRows3(out);
}

// The transform of child relative to parent (null: child itself), both rigid.
void RelativeTo(double* out, const double* child, const double* parent)
{
    if (!parent)
    {
        ZgeMatrixCopyAll(out, child);
        return;
    }
    ZgeMatrixSetIdentity(out);
    ZgeMatrixInverseMultiply(out, parent, child);
}

// Rounding noise of the matrix products, printed as 0.
double HtrClean(double v)
{
    return std::fabs(v) < 1e-9 ? 0.0 : v;
}

// The file's three rotation values of a rotation matrix.
void FileAngles(double* angles, const double* m)
{
    ZgeMatrixToEulerOrder(angles, m, kHtrEulerOrderZYX);
    for (int a = 0; a < 3; ++a)
        angles[a] = HtrClean(angles[a]);
}

// The rest place of end relative to node, in node's rigid axes.
void HtrEndOffset(double* offset, ZVyxNode* node, ZVyxNode* end, ZVyxNode* reference)
{
    double g[16], e[16], local[16];
    RigidGlobal(g, node, reference, true, ZTime());
    RigidGlobal(e, end, reference, true, ZTime());
    RelativeTo(local, e, g);
    for (int a = 0; a < 3; ++a)
        offset[a] = local[12 + a];
}

// The rotation that takes the direction of v (of that length) onto +Y, as turn * v = (0, length, 0).
void HtrTurnOntoY(double* turn, const double* v, double length)
{
    const double u[3] = {v[0] / length, v[1] / length, v[2] / length};
    ZgeMatrixSetIdentity(turn);
    // The axis u x Y = (-u.z, 0, u.x); the angle's cosine u.y. Half a turn about X when u is -Y.
    double k[3] = {-u[2], 0.0, u[0]};
    const double sine = std::sqrt(k[0] * k[0] + k[2] * k[2]);
    const double cosine = u[1];
    if (sine < 1e-12)
    {
        if (cosine > 0.0) return;
        turn[5] = -1.0;
        turn[10] = -1.0;
        return;
    }
    k[0] /= sine;
    k[2] /= sine;
    const double cross[9] = {0.0, -k[2], k[1], k[2], 0.0, -k[0], -k[1], k[0], 0.0};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            turn[r * 4 + c] = (r == c ? cosine : 0.0) + sine * cross[r * 3 + c] + (1.0 - cosine) * k[r] * k[c];
}

// Depth-first, a node before its children. The only child that is an end site gives its
// parent's bone length, the parent's axes turned so that it lies along the bone axis; an end site
// among siblings is a segment of its own, so that it keeps its place.
bool CollectSegments(ZVyxNode* root, ZVyxNode* reference, ZDynamicArrayTemplate<HtrSegment>& segments)
{
    ZDynamicArrayTemplate<HtrSegment> stack(16);
    HtrSegment first;
    first.mNode = root;
    if (stack.Add(first) < 0) return false;
    while (stack.GetCount() > 0)
    {
        HtrSegment s = stack[stack.GetCount() - 1];
        stack.RemoveLast();
        const int index = segments.Add(s);
        if (index < 0) return false;
        for (int c = s.mNode->GetChildCount() - 1; c >= 0; --c)
        {
            ZVyxNode* child = s.mNode->GetChild(c);
            if (ZVyxWriterMotionAnalysisHtr::IsEndSite(child) && s.mNode->GetChildCount() == 1)
            {
                double t[3];
                HtrEndOffset(t, s.mNode, child, reference);
                HtrSegment& parent = segments[index];
                parent.mBoneLength = std::sqrt(t[0] * t[0] + t[1] * t[1] + t[2] * t[2]);
                parent.mEnded = true;
                if (parent.mBoneLength > 0.0) HtrTurnOntoY(parent.mTurn, t, parent.mBoneLength);
                continue;
            }
            HtrSegment next;
            next.mNode = child;
            next.mParent = index;
            if (stack.Add(next) < 0) return false;
        }
    }
    return true;
}
// The segment's written axes: its rigid global after its turn.
void HtrSegmentGlobal(double* out, const HtrSegment& s, ZVyxNode* reference, bool rest, ZTime time)
{
    double g[16];
    RigidGlobal(g, s.mNode, reference, rest, time);
    ZgeMatrixSetIdentity(out);
    ZgeMatrixMultiply(out, g, s.mTurn); // the turn, then the global
}
} // namespace

bool ZVyxWriterMotionAnalysisHtr::IsEndSite(ZVyxNode* node)
{
    if (!node || node->GetChildCount() > 0) return false;
    ZVyxLimitsAccessor limits(&node->GetLimits());
    return !limits.GetAuto(eLIMIT_ROTATION) && GetAxisLength(node) == 0.0;
}

bool ZVyxWriterMotionAnalysisHtr::Write(ZVyxScene* scene, ZStreamOptions* options)
{
    ZVyxNode* root = nullptr;
    // Blanks, tabs and line ends would split a name from its neighbours on its line; the reader
    // takes a frame section's "[name]" as one word of at most kNameSize - 1 characters.
    ZStreamOptionsMotion* motion =
        BeginNamedWrite(scene, options, root, "HTR", ZVyxHtrSegment::kNameSize - 3);
    if (!motion) return false;
    const ZVyxMotionExportSettings settings = MotionExportSettings(*motion, scene);
    if (HasNodeDeeperThan(root, ZVyxFileMotionAnalysisHtr::kMaxSegmentDepth,
                          [](ZVyxNode* node) { return !IsEndSite(node); }))
        return FailTooDeep("HTR", ZVyxFileMotionAnalysisHtr::kMaxSegmentDepth);
    root->BakePivotsIntoAnimation();
    ZVyxNode* reference = settings.mFromGlobalPosition ? nullptr : root->GetParent();

    ZDynamicArrayTemplate<HtrSegment> segments(64);
    if (!CollectSegments(root, reference, segments)) return Fail(eUnidentifiedError);
    const int n = segments.GetCount();
    if (n > ZVyxFileMotionAnalysisHtr::kMaxSegments)
    {
        char text[128];
        std::snprintf(text, sizeof text, "Skeleton of more than %d segments cannot be written as HTR.",
                      ZVyxFileMotionAnalysisHtr::kMaxSegments);
        return Fail(eUnidentifiedError, text);
    }
    const int frames = settings.mFrameCount > 0 ? settings.mFrameCount : 0;
    // Every frame of every joint is held until its section is printed: 6 values each.
    const size_t perFrame = static_cast<size_t>(n) * 6;
    if (frames > 0 && perFrame > SIZE_MAX / sizeof(double) / static_cast<size_t>(frames))
        return Fail(eUnidentifiedError);
    ZHookBuffer<double> globals = ZMakeHookBuffer<double>(static_cast<size_t>(n) * 16);
    ZHookBuffer<double> values = ZMakeHookBuffer<double>(perFrame * static_cast<size_t>(frames));
    if (!globals || !values) return Fail(eUnidentifiedError);

    // Base positions: each joint's rest place relative to its parent, its base axes turned only
    // by its bone turn (a turned segment has no segment below it, so its parent is unturned). A
    // reader takes every segment's base orientation out of its keys (the rotation offset it
    // minimises); base axes that differ from the scene's only by the turn give the joints back
    // their own orientation, end sites along the bone.
    for (int i = 0; i < n; ++i)
    {
        HtrSegment& s = segments[i];
        double* g = globals.get() + static_cast<size_t>(i) * 16;
        HtrSegmentGlobal(g, s, reference, true, ZTime());
        RelativeTo(s.mBase, g,
                   s.mParent >= 0 ? globals.get() + static_cast<size_t>(s.mParent) * 16 : nullptr);
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                s.mBase[r * 4 + c] = s.mTurn[r * 4 + c];
        if (!s.mEnded) s.mBoneLength = GetAxisLength(s.mNode);
    }
    for (int j = 0; j < frames; ++j)
    {
        const ZTime time = MotionFrameTime(settings, j);
        ReportProgress(0, "Converting HTR nodes", nullptr, ProgressShare(j, frames, 50));
        for (int i = 0; i < n; ++i)
        {
            const HtrSegment& s = segments[i];
            double* g = globals.get() + static_cast<size_t>(i) * 16;
            HtrSegmentGlobal(g, s, reference, false, time);
            double local[16], change[16];
            RelativeTo(local, g,
                       s.mParent >= 0 ? globals.get() + static_cast<size_t>(s.mParent) * 16 : nullptr);
            // The line's rotation comes first, the base rotation after it.
            ZgeMatrixSetIdentity(change);
            for (int r = 0; r < 3; ++r)
                for (int c = 0; c < 3; ++c)
                    change[r * 4 + c] = local[r * 4] * s.mBase[c * 4] +
                                        local[r * 4 + 1] * s.mBase[c * 4 + 1] +
                                        local[r * 4 + 2] * s.mBase[c * 4 + 2];
            double* v = values.get() + (static_cast<size_t>(i) * static_cast<size_t>(frames) + j) * 6;
            for (int a = 0; a < 3; ++a)
                v[a] = HtrClean((local[12 + a] - s.mBase[12 + a]) * kMillimetresPerUnit);
            FileAngles(v + 3, change);
        }
    }

    ReportProgress(0, "Writing HTR nodes", nullptr, 50.0f);
    // The rate as given (29.97 stays 29.97), not as the period's whole ticks give it back.
    const double rate = settings.mFrameRate;
    mFile->WriteHeader(n, frames, rate > 0.0 && rate < 2147483647.0 ? rate : 0.0);
    mFile->WriteHierarchyTitle();
    for (int i = 0; i < n; ++i)
    {
        const HtrSegment& s = segments[i];
        const ZString name = s.mNode->GetNameWithoutPrefix();
        const ZString parent = s.mParent >= 0 ? segments[s.mParent].mNode->GetNameWithoutPrefix() : ZString();
        mFile->WriteHierarchyLine(name.Buffer(), s.mParent >= 0 ? parent.Buffer() : nullptr);
    }
    mFile->WriteBasePositionTitle();
    for (int i = 0; i < n; ++i)
    {
        const HtrSegment& s = segments[i];
        double t[3], angles[3];
        for (int a = 0; a < 3; ++a)
            t[a] = s.mBase[12 + a] * kMillimetresPerUnit;
        FileAngles(angles, s.mBase);
        mFile->WriteBasePositionLine(s.mNode->GetNameWithoutPrefix().Buffer(), t, angles,
                                     s.mBoneLength * kMillimetresPerUnit);
    }
    for (int i = 0; i < n && !mFile->PrintFailed(); ++i)
    {
        ReportProgress(0, nullptr, nullptr, ProgressShare(i, n, 50, 50));
        mFile->WriteFrameTitle(segments[i].mNode->GetNameWithoutPrefix().Buffer());
        for (int j = 0; j < frames; ++j)
        {
            const double* v = values.get() + (static_cast<size_t>(i) * static_cast<size_t>(frames) + j) * 6;
            mFile->WriteFrameLine(j + 1, v, v + 3);
        }
    }
    mFile->WriteEndOfFile();
    if (mFile->PrintFailed()) return Fail(eOutOfDiskSpace);
    PostprocessScene(scene);
    return true;
}
} // namespace vyxplugins_200602
