// The HTR file turned into skeleton nodes with end nodes, limits and one take of keys.
#include "sdk/base/ZHookMemory.h"
#include "sdk/base/ZgeEuler.h"
#include "sdk/formats/motion/ZVyxFileMotionAnalysisHtr.h"
#include "sdk/formats/motion/ZVyxMotionScene.h"
#include "sdk/scene/ZVyxLimits.h"
#include "sdk/scene/ZVyxNode.h"
#include "sdk/scene/ZVyxPose.h"
#include "sdk/scene/ZVyxScene.h"
#include "sdk/scene/ZVyxSdkManager.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace vyxplugins_200602
{
using namespace vyxplugins_200602_ZBaselib;
using namespace vyxplugins_200602_ZFCurve;

// Turns the segments parsed from an HTR file into linked skeleton nodes, keys them from the frame
// sections and adds a rest pose. Import reads the skeleton first, since the frame data is read on
// from where that stops. CreateNodes then stores a node and nine curves on the segments, which
// ReadAnimation fills and MinimizeRotationOffsets may rewrite. Rest rotations gathered in
// SetupSegmentNode (mRestFrame) are what that rewrite measures from, so nodes must be set up
// before it runs. Both CreateNodes and the rewrite go by ParentFirstOrder, which sorts segment
// indexes by their depth below the root.
bool ZVyxFileMotionAnalysisHtr::ParentFirstOrder(ZDynamicArrayTemplate<int>& order,
                                                 ZDynamicArrayTemplate<int>& parents)
{
    const int n = mSegments.GetCount();
    ZDynamicArrayTemplate<int> depth(n > 0 ? n : 1);
    if (parents.SetCount(n) != n || depth.SetCount(n) != n || order.SetCount(n) != n) return false;
    for (int i = 0; i < n; ++i)
    {
        parents[i] = FindSegmentIndex(mSegments[i]->mParentName);
        depth[i] = -1;
    }
    // Depths without recursion: walk up to a segment of known depth, then count back down. The
    // file layer has refused cycles, so every walk ends.
    for (int i = 0; i < n; ++i)
    {
        // With parents {1, 2, -1}, the walk from 0 stops at 2 after two steps. Segment 2 gets
        // depth 0, and the second walk writes 2 for segment 0 and 1 for segment 1. Later walks
        // stop at these known depths, so a long chain is not climbed again for each member.
        int top = i, steps = 0;
        while (depth[top] < 0 && parents[top] >= 0)
        {
            top = parents[top];
            if (++steps > n) return false;
        }
        int d = depth[top] < 0 ? 0 : depth[top];
        if (depth[top] < 0) depth[top] = 0;
        d += steps;
        for (int walk = i; depth[walk] < 0; walk = parents[walk], --d)
            depth[walk] = d;
        // The root has depth 0, so a segment at depth 1000 still passes and one at 1001 is
        // refused.
        if (depth[i] > kMaxSegmentDepth)
            return !Error("Segment %s nests deeper than %d levels\n", mSegments[i]->mName, kMaxSegmentDepth);
    }
    for (int i = 0; i < n; ++i)
        order[i] = i;
    // A parent's depth is one less than its child's, so sorting by depth is enough to put it
    // first. The stable sort keeps segments of equal depth in file order.
    std::stable_sort(order.begin(), order.end(), [&depth](int a, int b) { return depth[a] < depth[b]; });
    return true;
}

// Works in three passes: make the nodes with their curves, link them, then set them up. A parent
// may be listed after its child in the file, so linking waits until every segment has a node.
bool ZVyxFileMotionAnalysisHtr::CreateNodes(ZVyxSdkManager* manager, ZVyxNode* reference, const char* takeName)
{
    const int n = mSegments.GetCount();
    if (n == 0) return false;
    ZDynamicArrayTemplate<int> order(16), parents(16);
    if (!ParentFirstOrder(order, parents)) return false;
    int root = -1;
    for (int i = 0; i < n; ++i)
    {
        ZVyxHtrSegment* segment = mSegments[i];
        if (parents[i] < 0)
        {
            if (root >= 0) return false;
            root = i;
        }
        ZVyxNode* node = CreateSkeletonNode(manager, segment->mName);
        if (!node) return false;
        segment->mNode = node;
        double angles[3];
        // The file's base rotation may use another Euler order, so it goes through the matrix and
        // comes back as the XYZ angles the node takes.
        ZgeMatrixToEuler(angles, segment->mBaseRotation.mData);
        node->SetDefaultLclTranslation(segment->mBaseTranslation);
        node->SetDefaultLclRotation(ZgeTVector(angles[0], angles[1], angles[2], 0.0));
        node->SetDefaultLclScaling(ZgeTVector(1.0, 1.0, 1.0, 0.0));
        if (!UseTakeNode(node, takeName)) return false;
        // Fills the nine curve slots as T in 0-2, R in 3-5 and S in 6-8. The key rewriting and the
        // filtering rely on this layout.
        GetTransformCurves(node, "T", segment->mCurves);
        GetTransformCurves(node, "R", segment->mCurves + 3);
        GetTransformCurves(node, "S", segment->mCurves + 6);
    }
    if (root < 0) return false;
    // Linking in list order, not in depth order, keeps siblings under a parent in the order of the
    // file.
    for (int i = 0; i < n; ++i)
    {
        ZVyxNode* parent = parents[i] >= 0 ? mSegments[parents[i]]->mNode : reference;
        if (!parent->AddChild(mSegments[i]->mNode)) return false;
    }
    // Parents first, so that every global rest transform is complete when it is asked for.
    for (int k = 0; k < n; ++k)
    {
        ZVyxHtrSegment* segment = mSegments[order[k]];
        SetupSegmentNode(segment);
        // Only a leaf gets an end node. The test holds because all segments are already linked and
        // an end node is added to its own leaf alone.
        if (segment->mNode->GetChildCount() > 0) continue;
        // A name of up to 255 characters, "_End" and the terminator need 260 bytes, which fit in
        // the 264.
        char name[ZVyxHtrSegment::kNameSize + 8];
        std::snprintf(name, sizeof name, "%s_End", segment->mName);
        ZVyxNode* end = CreateSkeletonNode(manager, name);
        if (!end || !segment->mNode->AddChild(end)) return false;
        SetupEndNode(segment);
    }
    return true;
}

// Needs the node linked and its ancestors' defaults in place, because it works from the global
// rest transform.
void ZVyxFileMotionAnalysisHtr::SetupSegmentNode(ZVyxHtrSegment* segment)
{
    ZVyxNode* node = segment->mNode;
    double r[16], a[16], angles[3];
    ZgeMatrixCopyAll(r, node->GetGlobalFromDefaultTake().GetConstData());
    // Unit rows take the scaling out, so that the transpose below is the inverse of the rest
    // rotation. mRestFrame keeps that inverse without a translation.
    NormalizeRows3(r);
    ZgeMatrixSetIdentity(segment->mRestFrame.mData);
    ZgeMatrixTranspose3x3(segment->mRestFrame.mData, r);
    ZgeMatrixSetIdentity(a);
    ZgeMatrixMultiply3x3(a, r, mBoneAxisMatrix.mData); // the bone axis, then the rest rotation
    ZgeMatrixToEuler(angles, a);
    ZVyxLimitsAccessor limits(&node->GetLimits());
    limits.SetAuto(eLIMIT_TRANSLATION, false);
    limits.SetDefault(eLIMIT_TRANSLATION, node->GetDefaultLclTranslation());
    SetBoneOrientation(node, angles, segment->mBoneLength);
}

void ZVyxFileMotionAnalysisHtr::SetupEndNode(ZVyxHtrSegment* segment)
{
    // The end node is the first child only on a leaf segment, the one case in which CreateNodes
    // calls this.
    ZVyxNode* end = segment->mNode->GetChild(0);
    if (!end) return;
    double offset[3];
    GetEndOffset(segment, offset);
    PlaceEndNode(end, ZgeTVector(offset[0], offset[1], offset[2], 0.0));
}

bool ZVyxFileMotionAnalysisHtr::ReadAnimation(ZVyxMotionImportSettings& settings)
{
    if (GetDataType() != 0) return false;
    // The cut count is written back to the settings, so the caller sees the number used: 500 asked
    // of a file with 120 frames becomes 120.
    if (settings.mFrameCount > GetFrameCount()) settings.mFrameCount = GetFrameCount();
    if (settings.mFrameCount < 0) settings.mFrameCount = 0;
    if (!ReadFrameSections(settings.mFrameCount, settings.mStart, settings.mFramePeriod)) return false;
    if (GetMinimizeRotationOffset() && !MinimizeRotationOffsets(settings.mFrameCount)) return false;
    // Filtering comes last because the offset rewrite addresses keys by frame number and needs key
    // j to be frame j. Only translation and rotation curves are passed on.
    for (int i = 0; i < mSegments.GetCount(); ++i)
        FilterImportedCurves(mSegments[i]->mCurves, mSegments[i]->mCurves + 3);
    return true;
}

// For each frame, rebuilds the old globals, takes the rest rotation out of them and derives new
// local keys. With a rest rotation of 90 degrees about Z, a frame at 120 becomes 30; under a
// parent whose new global is 10, the key is 20. A frame in the rest orientation gets zero
// rotation.
bool ZVyxFileMotionAnalysisHtr::MinimizeRotationOffsets(int frameCount)
{
    const int n = mSegments.GetCount();
    ZDynamicArrayTemplate<int> order(16), parents(16);
    if (!ParentFirstOrder(order, parents)) return false;
    // Checks the six curves used below before changing any key, so a short or absent curve leaves
    // the animation as it was.
    for (int i = 0; i < n; ++i)
        for (int c = 0; c < 6; ++c)
            if (!mSegments[i]->mCurves[c] || mSegments[i]->mCurves[c]->KeyGetCount() < frameCount) return false;
    // Per segment, this frame's old global G and new global H, which its children start from.
    ZHookBuffer<double> old = ZMakeHookBuffer<double>(static_cast<size_t>(n) * 16);
    ZHookBuffer<double> now = ZMakeHookBuffer<double>(static_cast<size_t>(n) * 16);
    if (!old || !now) return false;
    double identity[16];
    ZgeMatrixSetIdentity(identity);
    for (int j = 0; j < frameCount; ++j)
    {
        for (int k = 0; k < n; ++k)
        {
            const int i = order[k];
            ZVyxHtrSegment* s = mSegments[i];
            // The parent's matrices were written earlier in this same frame, which is why the loop
            // follows order. The root has no parent and starts from identity.
            const double* p = parents[i] >= 0 ? old.get() + parents[i] * 16 : identity;
            const double* q = parents[i] >= 0 ? now.get() + parents[i] * 16 : identity;
            double* g = old.get() + i * 16;
            double* h = now.get() + i * 16;
            double t[3], r[3], l[16], lp[16];
            for (int a = 0; a < 3; ++a)
            {
                t[a] = s->mCurves[a]->KeyGetValue(j);
                r[a] = s->mCurves[3 + a]->KeyGetValue(j);
            }
            ZgeMatrixSetIdentity(l);
            ZgeEulerToMatrix(l, r);
            ZgeMatrixSetTranslation(l, t);
            ZgeMatrixSetIdentity(g);
            ZgeMatrixMultiply(g, p, l); // the frame's local, then the parent's old global
            ZgeMatrixSetIdentity(h);
            // The rest frame carries no translation, so the segment's axes turn while its global
            // position stays.
            ZgeMatrixMultiply(h, g, s->mRestFrame.mData);
            ZgeMatrixSetIdentity(lp);
            ZgeMatrixInverseMultiply(lp, q, h);
            ZgeMatrixGetRotation(r, lp);
            for (int a = 0; a < 3; ++a)
            {
                // Overwriting the keys in place is harmless to the children, which read the
                // parent's old and new matrices and not its curves.
                s->mCurves[a]->KeySetValue(j, static_cast<float>(lp[12 + a]));
                s->mCurves[3 + a]->KeySetValue(j, static_cast<float>(r[a]));
            }
        }
    }
    // The rest pose in the same terms as the keys: every frame turned to the scene's axes, so
    // each node rests unturned at its place relative to its parent's. Writers that take offsets
    // from the rest pose and turns from the keys then agree with the keys.
    ZHookBuffer<double> places = ZMakeHookBuffer<double>(static_cast<size_t>(n) * 3);
    if (!places) return false;
    for (int i = 0; i < n; ++i)
    {
        // All global rest positions are copied before any default changes, since a changed parent
        // would move the globals of the nodes below it.
        const double* g = mSegments[i]->mNode->GetGlobalFromDefaultTake().GetConstData();
        for (int a = 0; a < 3; ++a)
            places[static_cast<size_t>(i) * 3 + a] = g[12 + a];
    }
    for (int i = 0; i < n; ++i)
    {
        ZVyxNode* node = mSegments[i]->mNode;
        // The root's keys are taken from the scene's origin, as above.
        double from[3] = {0.0, 0.0, 0.0};
        if (parents[i] >= 0)
            for (int a = 0; a < 3; ++a)
                from[a] = places[static_cast<size_t>(parents[i]) * 3 + a];
        // With every rest rotation zero, a local offset is the plain difference of global
        // positions: a parent at (0, 90, 0) and a child at (0, 140, 0) give (0, 50, 0).
        const ZgeTVector t(places[static_cast<size_t>(i) * 3] - from[0], places[static_cast<size_t>(i) * 3 + 1] - from[1],
                           places[static_cast<size_t>(i) * 3 + 2] - from[2], 0.0);
        node->SetDefaultLclTranslation(t);
        node->SetDefaultLclRotation(ZgeTVector(0.0, 0.0, 0.0, 0.0));
        ZVyxLimitsAccessor limits(&node->GetLimits());
        limits.SetDefault(eLIMIT_TRANSLATION, t);
    }
    // The end nodes lie along their bones' new axes.
    ZDynamicArrayTemplate<int> childCount(n > 0 ? n : 1);
    if (childCount.SetCount(n) != n) return false;
    for (int i = 0; i < n; ++i)
        if (parents[i] >= 0) ++childCount[parents[i]];
    for (int i = 0; i < n; ++i)
    {
        ZVyxNode* node = mSegments[i]->mNode;
        ZVyxNode* end = node ? node->GetChild(0) : nullptr;
        // Segments with child segments are skipped, as their first child is another segment's node
        // and must not be moved as an end node.
        if (!end || childCount[i] > 0) continue;
        ZVyxLimitsAccessor parentLimits(&node->GetLimits());
        const ZgeTVector axis = parentLimits.GetRotationAxis();
        double m[16];
        ZgeMatrixSetIdentity(m);
        ZgeEulerToMatrix(m, axis[0], axis[1], axis[2]);
        const double length = GetAxisLength(node);
        // The first row of the matrix is where X lands. For axis angles (0, 0, 90) and length 5
        // the end node goes to (0, 5, 0).
        PlaceEndNode(end, ZgeTVector(m[0] * length, m[1] * length, m[2] * length, 0.0));
    }
    return true;
}

EMotionImportResult ZVyxFileMotionAnalysisHtr::Import(ZVyxScene* scene, const char* path,
                                                      ZVyxMotionImportSettings& settings, ZString& report)
{
    if (!scene || !ReadSkeleton()) return kMotionImportCorrupted;
    const EMotionImportResult result = ImportSkeleton(*this, scene, path, "HTR:reference", settings, report);
    if (result != kMotionImportDone) return result;
    // The rest pose is named after the node the skeleton hangs from; its result is not used.
    for (int i = 0; i < mSegments.GetCount(); ++i)
    {
        // Looks for the root segment whose node hangs below another node; the break leaves one
        // rest pose per import.
        if (GetParent(mSegments[i]) || !mSegments[i]->mNode || !mSegments[i]->mNode->GetParent()) continue;
        CreateRestPose(GetSceneManager(scene), scene, mSegments[i]->mNode->GetParent()->GetNameWithoutPrefix().Buffer());
        break;
    }
    return result;
}

// Takes its matrices from the segments' base values and not from the nodes, so the defaults
// rewritten by MinimizeRotationOffsets do not show in the pose. A null name gives "_RESTPOSE"
// alone.
bool ZVyxFileMotionAnalysisHtr::CreateRestPose(ZVyxSdkManager* manager, ZVyxScene* scene, const char* name)
{
    if (!manager || !scene) return false;
    ZVyxPose* pose = manager->CreatePose((ZString(name ? name : "") + "_RESTPOSE").Buffer(), false);
    if (!pose) return false;
    for (int i = 0; i < mSegments.GetCount(); ++i)
    {
        double m[16];
        mSegments[i]->GetRestMatrix(m);
        // The entry is given no node, so the segment name is what identifies it; the last argument
        // marks the matrix as local.
        if (pose->Add(mSegments[i]->mName, nullptr, ZgeMatrix(m), true) < 0) return false;
    }
    return scene->AddPose(pose);
}
} // namespace vyxplugins_200602
