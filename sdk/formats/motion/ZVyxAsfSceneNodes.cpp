// The ASF skeleton and AMC motion to and from scene nodes: nodes, curves and limits from bones,
// bones from a node tree, and the AMC values of a bone computed from its node's channels.
#include "sdk/base/ZFileUtils.h"
#include "sdk/base/ZgeEuler.h"
#include "sdk/base/ZgeMatrix.h"
#include "sdk/fcurve/ZFCurveNode.h"
#include "sdk/formats/motion/ZVyxAsfScene.h"
#include "sdk/formats/motion/ZVyxFileAcclaimAmc.h"
#include "sdk/formats/motion/ZVyxFileAcclaimAsf.h"
#include "sdk/formats/motion/ZVyxMotionScene.h"
#include "sdk/scene/ZVyxLimits.h"
#include "sdk/scene/ZVyxNode.h"
#include "sdk/scene/ZVyxScene.h"
#include "sdk/scene/ZVyxSdkManager.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace vyxplugins_200602
{
using namespace vyxplugins_200602_ZBaselib;
using namespace vyxplugins_200602_ZFCurve;

namespace
{
constexpr double kInchesPerCentimetre = 0.39370078740157477;

ZgeTVector RotateRow(const double* v, const double* m)
{
    // Only the turn is applied here. A caller that needs the matrix's translation adds it itself,
    // as WriteBoneFrame does with parent[12 + a].
    ZgeTVector out(0.0, 0.0, 0.0, 1.0);
    ZgeMatrixRotateVector(out.mData, m, v);
    return out;
}

// a then b for row vectors (v a b), 3x3 parts.
void Then(double* out, const double* a, const double* b)
{
    // The product is built in a scratch matrix so that out may be one of the inputs, as in Then(e,
    // e, unit). Only the 3x3 part is copied back, so out's fourth row and column must be set
    // beforehand; callers start from an identity.
    double r[16];
    ZgeMatrixSetIdentity(r);
    ZgeMatrixMultiply3x3(r, b, a);
    ZgeMatrixCopy3x3(out, r);
}

// Hands three curves to the X, Y, Z children of a channel; the channel's former curves go.
void HandOver(ZFCurveNode* channel, ZFCurve** curves)
{
    static const char* const kAxes[3] = {"X", "Y", "Z"};
    for (int a = 0; a < 3; ++a)
    {
        // Where the channel or its axis child is missing, the curve stays in the array and the
        // bone goes on owning it.
        ZFCurveNode* axis = channel ? channel->FindByPath(kAxes[a]) : nullptr;
        if (axis)
        {
            axis->SetFCurve(curves[a], true);
            // The node owns the curve from here on. Without the null, the bone's destructor would
            // delete it a second time.
            curves[a] = nullptr;
        }
    }
}

// Writes the value to the curves the channel holds at the time of the call; an axis without a
// curve is passed over.
void SetChannelDefaults(ZFCurveNode* channel, const double* values)
{
    ZFCurve* curves[3];
    static const char* const kAxes[3] = {"X", "Y", "Z"};
    for (int a = 0; a < 3; ++a)
    {
        ZFCurveNode* axis = channel ? channel->FindByPath(kAxes[a]) : nullptr;
        curves[a] = axis ? axis->GetFCurve() : nullptr;
        if (curves[a]) curves[a]->SetValue(static_cast<float>(values[a]));
    }
}

bool HasKeys(const ZFCurveNode* channel)
{
    return channel && channel->KeyGetCount(true) > 0;
}
// Appends after "\n    " each bone name of the tree longer than maximum; true when none is.
bool FindLongAsfBoneNames(ZVyxAsfBone* root, int maximum, ZString& report)
{
    bool none = true;
    // An explicit stack replaces recursion, so the depth of the tree costs no call stack.
    ZDynamicArrayTemplate<ZVyxAsfBone*> pending(64);
    if (root) pending.Add(root);
    while (pending.GetCount() > 0)
    {
        ZVyxAsfBone* bone = pending[pending.GetCount() - 1];
        pending.RemoveLast();
        // The length counts bytes, and a name of exactly maximum passes.
        if (std::strlen(bone->mName) > size_t(maximum))
        {
            report += "\n    ";
            report += bone->mName;
            none = false;
        }
        // Pushed last to first so that the first child is popped next: for children A and B the
        // report lists A, A's subtree, then B.
        for (int i = bone->mChildren.GetCount() - 1; i >= 0; --i) pending.Add(bone->mChildren[i]);
    }
    return none;
}
} // namespace

// ---- bones to nodes ----

ZVyxNode* ZVyxAsfBone::CreateNodes(ZVyxSdkManager* manager, const char* takeName, bool limits)
{
    // Builds the subtree top down: each node takes its bone's curves before its children are made.
    // The curves move rather than being copied, so a second call on the same bones would find none
    // to hand over.
    ZVyxNode* node = CreateSkeletonNode(manager, mName);
    if (!node || !AttachCurves(node, takeName)) return nullptr;
    if (limits) SetLimits(node);
    for (int i = 0; i < mChildren.GetCount(); ++i)
    {
        ZVyxNode* child = mChildren[i]->CreateNodes(manager, takeName, limits);
        if (!child || !node->AddChild(child)) return nullptr;
    }
    // A leaf has no child whose position would show its length, so an end node marks the tip.
    if (mChildren.GetCount() == 0 && mLength > 0.0)
    {
        // A name has at most 255 characters, so with "_End" and the terminator it needs 260 of the
        // 264 bytes.
        char name[kNameSize + 8];
        std::snprintf(name, sizeof name, "%s_End", mName);
        ZVyxNode* end = CreateSkeletonNode(manager, name);
        if (!end || !node->AddChild(end)) return nullptr;
        // mOffset is held in the skeleton's axes; the inverse axis turns it into the bone's own,
        // in which a child's local translation is given.
        end->SetDefaultLclTranslation(RotateRow(mOffset.mData, mAxisInverse.mData));
    }
    return node;
}

// Walks bones and nodes in step. Where a skeleton node of the bone's name exists it receives the
// curves; otherwise the whole remaining branch is created. Limits are set on created nodes only,
// so a node that was found keeps the ones it has.
bool ZVyxAsfBone::MergeNodes(ZVyxSdkManager* manager, ZVyxNode* parent, const char* takeName, bool limits)
{
    ZVyxNode* node = parent->FindChild(mName, false);
    // A node that has the name but no skeleton attribute does not count as a match; a new branch
    // is then added under the same parent.
    if (node && node->GetSkeleton())
    {
        if (!AttachCurves(node, takeName)) return false;
        for (int i = 0; i < mChildren.GetCount(); ++i)
            if (!mChildren[i]->MergeNodes(manager, node, takeName, limits)) return false;
        return true;
    }
    node = CreateNodes(manager, takeName, limits);
    return node && parent->AddChild(node);
}

bool ZVyxAsfBone::AttachCurves(ZVyxNode* node, const char* takeName)
{
    node->SetDefaultLclTranslation(mRestTranslation);
    node->SetDefaultLclRotation(ZgeTVector(mRestRotation[0], mRestRotation[1], mRestRotation[2], 0.0));
    // The take has to be current before the channels are fetched, since T and R are looked up in
    // the node's current take.
    if (!UseTakeNode(node, takeName)) return false;
    ZFCurveNode* t = GetTransformChannel(node, "T");
    ZFCurveNode* r = GetTransformChannel(node, "R");
    SetChannelDefaults(t, mRestTranslation.mData);
    SetChannelDefaults(r, mRestRotation);
    // The first curve stands for the set of three: when it is null, the channel keeps the curves
    // it already has.
    if (mTranslationCurves[0]) HandOver(t, mTranslationCurves);
    if (mRotationCurves[0]) HandOver(r, mRotationCurves);
    return true;
}

void ZVyxAsfBone::SetLimits(ZVyxNode* node)
{
    // The root has no parent axis to measure a rest turn against, so it gets no limits.
    if (!mParent) return;
    double r0[16], pm[16], d[16];
    ZgeMatrixSetIdentity(r0);
    // The bone's axis followed by the inverse of its parent's gives the rest turn as seen from the
    // parent.
    Then(r0, mAxisMatrix.mData, mParentAxisInverse.mData);
    // The bone starts at the tip of its parent, so the parent's offset, turned into the parent's
    // axes, is the fixed local translation.
    const ZgeTVector t0 = RotateRow(mParentOffset.mData, mParentAxisInverse.mData);
    const int code = GetRotationOrderFromDofs(mDofCount, mDof);
    ZgeMatrixSetIdentity(pm);
    GetAxisPermutationMatrix(pm, code);
    ZgeMatrixSetIdentity(d);
    // The limits are stated in permuted axes: pm is handed over as the rotation axis, and the
    // default turn is therefore pm followed by the rest turn.
    Then(d, pm, r0);
    double dAngles[3], xAngles[3];
    ZgeMatrixToEuler(dAngles, d);
    ZgeMatrixToEuler(xAngles, pm);
    ZgeTVector minimum(0.0, 0.0, 0.0, 0.0), maximum(0.0, 0.0, 0.0, 0.0);
    int rotations = 0;
    for (int i = 0; i < mDofCount; ++i)
    {
        if (mDof[i] < kAsfRz || rotations >= 3) continue;
        // Slots fill from the last backwards, and unfilled ones stay locked at 0. Two rotation
        // dofs give a minimum of (0, -180, -180) and a maximum of (0, 180, 180).
        minimum[2 - rotations] = -180.0;
        maximum[2 - rotations] = 180.0;
        ++rotations;
    }
    ZVyxLimitsAccessor limits(&node->GetLimits());
    // Without a translation dof the bone must stay at its parent's tip, so the translation is
    // limited with t0 as its default.
    if (!HasDof(kAsfTx, kAsfTz))
    {
        limits.SetAuto(eLIMIT_TRANSLATION, false);
        limits.SetEnable(eLIMIT_TRANSLATION, true);
        limits.SetDefault(eLIMIT_TRANSLATION, t0);
    }
    // With three rotation dofs nothing needs locking, so the rotation limits are left alone.
    if (rotations < 3)
    {
        limits.SetAuto(eLIMIT_ROTATION, false);
        limits.SetEnable(eLIMIT_ROTATION, true);
        limits.SetDefault(eLIMIT_ROTATION, ZgeTVector(dAngles[0], dAngles[1], dAngles[2], 0.0));
        limits.SetMinimum(eLIMIT_ROTATION, minimum);
        limits.SetMaximum(eLIMIT_ROTATION, maximum);
        limits.SetRotationAxis(ZgeTVector(xAngles[0], xAngles[1], xAngles[2], 0.0));
        SetAxisLength(node, mLength);
    }
}

ZVyxNode* ZVyxAsfScene::CreateNodes(ZVyxSdkManager* manager, const char* takeName, bool limits)
{
    return mRoot ? mRoot->CreateNodes(manager, takeName, limits) : nullptr;
}

bool ZVyxAsfScene::MergeIntoNodes(ZVyxSdkManager* manager, ZVyxNode* parent, const char* takeName, bool limits)
{
    if (!mRoot) return false;
    ZVyxNode* found = parent->FindChild(mRoot->mName, true);
    // The parent of the node found is passed on, not the node itself, because MergeNodes looks the
    // root bone up again by name beneath it.
    if (found && found->GetParent()) return mRoot->MergeNodes(manager, found->GetParent(), takeName, limits);
    ZVyxNode* node = mRoot->CreateNodes(manager, takeName, limits);
    return node && parent->AddChild(node);
}

ZString ZVyxAsfScene::GetReferenceName() const
{
    // An unnamed skeleton yields "ASF:reference". Both importers build the name here, which is how
    // the motion import finds the reference node made by the skeleton import.
    ZString name(mName[0] ? mName : "ASF");
    name += ":reference";
    return name;
}

// ---- nodes to bones ----

bool ZVyxAsfBone::AdoptChild(ZVyxAsfBone* child)
{
    if (!AddChild(child)) return false;
    // These are copies taken at this moment, so this bone's offset and axis must be final before a
    // child is adopted. BuildFromNode therefore calls SetBoneFromTransform on the holder first.
    child->mParentOffset = mOffset;
    ZgeMatrixSetIdentity(child->mParentAxis.mData);
    ZgeMatrixCopy3x3(child->mParentAxis.mData, mAxisMatrix.mData);
    ZgeMatrixSetIdentity(child->mParentAxisInverse.mData);
    ZgeMatrixCopy3x3(child->mParentAxisInverse.mData, mAxisInverse.mData);
    return true;
}

ZVyxAsfBone* ZVyxAsfBone::CreateRoot(ZVyxNode* node)
{
    ZVyxAsfBone* root = new ZVyxAsfBone;
    if (!root) return nullptr;
    std::snprintf(root->mName, sizeof root->mName, "%s", "root");
    // The order matters twice: values are written in dof order, and the last two rotation dofs,
    // here ry and rz, decide the rotation order.
    const int dofs[6] = {kAsfTx, kAsfTy, kAsfTz, kAsfRx, kAsfRy, kAsfRz};
    std::memcpy(root->mDof, dofs, sizeof dofs);
    root->mDofCount = 6;
    root->CacheChannels(node);
    return root;
}

void ZVyxAsfBone::CacheChannels(ZVyxNode* node)
{
    mTranslationChannel = mRotationChannel = mScalingChannel = nullptr;
    // Index 0 or below means the default take. The channels then stay null, and WriteBoneFrame
    // falls back to 0 for translation and rotation and 1 for scaling.
    if (node->GetCurrentTakeNodeIndex() <= 0) return;
    mTranslationChannel = GetTransformChannel(node, "T");
    mRotationChannel = GetTransformChannel(node, "R");
    mScalingChannel = GetTransformChannel(node, "S");
}

void ZVyxAsfBone::PruneStillLeaves()
{
    // Runs backwards because removing a child shifts those after it, which have already been
    // visited.
    for (int i = mChildren.GetCount() - 1; i >= 0; --i)
    {
        ZVyxAsfBone* child = mChildren[i];
        // The exact comparison with 0 works because BuildFromNode gives a childless node a zero
        // offset, hence a length of exactly 0.
        if (child->mChildren.GetCount() > 0 || child->mLength != 0.0) continue;
        if (HasKeys(child->mTranslationChannel) || HasKeys(child->mRotationChannel)) continue;
        // Detached before deletion; otherwise the parent would keep a dangling pointer and delete
        // the child again in its destructor.
        RemoveChild(child);
        delete child;
    }
    for (int i = 0; i < mChildren.GetCount(); ++i)
        mChildren[i]->PruneStillLeaves();
}

// The reference is the nearest bone above that matched a node. A Dummy is passed through with the
// reference unchanged, so its child takes the axis of the bone whose node really is the parent.
// mParentOffset is left alone and still holds the Dummy's offset.
void ZVyxAsfBone::MatchChildren(ZVyxNode* node, ZVyxAsfBone* reference)
{
    for (int i = 0; i < mChildren.GetCount(); ++i)
    {
        ZVyxAsfBone* child = mChildren[i];
        ZVyxNode* found = node->FindChild(child->mName, true);
        if (!found)
        {
            child->MatchChildren(node, reference); // a Dummy bone stands for no node
            continue;
        }
        ZgeMatrixCopy3x3(child->mParentAxis.mData, reference->mAxisMatrix.mData);
        ZgeMatrixCopy3x3(child->mParentAxisInverse.mData, reference->mAxisInverse.mData);
        child->CacheChannels(found);
        child->MatchChildren(found, child);
    }
}

void ZVyxAsfScene::MatchBonesToScene(ZVyxNode* rootNode)
{
    if (!mRoot) return;
    // The root bone is paired with rootNode directly, whatever that node is called; the bones
    // below are matched by name.
    mRoot->CacheChannels(rootNode);
    mRoot->MatchChildren(rootNode, mRoot);
}

// Here t is the way from this bone's start to its tip in the bone's own axes, that is, the local
// translation of its child, and r is the bone's own turn. mParentAxis must already be filled in,
// as AdoptChild does.
void ZVyxAsfScene::SetBoneFromTransform(ZVyxAsfBone* bone, const double* t, const double* r, const double* scale)
{
    double e[16];
    ZgeMatrixSetIdentity(e);
    ZgeEulerToMatrix(e, r);
    ZgeMatrixSetIdentity(bone->mAxisMatrix.mData);
    // The local turn followed by the parent's axis gives the bone's axis in the skeleton's frame.
    Then(bone->mAxisMatrix.mData, e, bone->mParentAxis.mData);
    ZgeMatrixSetIdentity(bone->mAxisInverse.mData);
    // The axis is a pure rotation, so its transpose is its inverse.
    ZgeMatrixTranspose3x3(bone->mAxisInverse.mData, bone->mAxisMatrix.mData);
    ZgeMatrixToEuler(bone->mAxis, bone->mAxisMatrix.mData);
    const double scaled[3] = {t[0] * scale[0], t[1] * scale[1], t[2] * scale[2]};
    bone->mOffset = RotateRow(scaled, bone->mAxisMatrix.mData);
    const double length = bone->mOffset.Length();
    // The length is in file units while mOffset stays in scene units: an offset of 10 with a
    // length unit of 1 is written as about 3.937.
    bone->mLength = length * mLengthUnit * kInchesPerCentimetre;
    bone->mDirection = ZgeTVector(0.0, 0.0, 0.0, 1.0);
    // A bone of no length keeps the direction (0, 0, 0) instead of dividing by zero.
    if (length > 0.0)
        for (int a = 0; a < 3; ++a)
            bone->mDirection[a] = bone->mOffset[a] / length;
}

bool ZVyxAsfScene::BuildFromNode(ZVyxNode* node, ZVyxAsfBone* bone, bool translation, const double* scale,
                                 const ZTime* pose, int depth, bool& tooDeep)
{
    // The ASF reader refuses trees deeper than kMaxBoneDepth (the root at depth 0); one level
    // more is built, as a still leaf there is pruned before the depth is judged.
    tooDeep = depth > ZVyxFileAcclaimAsf::kMaxBoneDepth + 1;
    if (tooDeep) return false;
    const int n = node->GetChildCount();
    // Offsets and scaling of the pose the motion is sampled from: a bone without translation
    // dofs is read back at its offset, whether the scene holds it in the rest pose or in keys.
    const auto offsetOf = [pose](ZVyxNode* c) {
        return pose ? c->EvaluateLocalTranslation(*pose) : c->GetDefaultLclTranslation();
    };
    const ZgeTVector s = pose ? node->EvaluateLocalScaling(*pose) : node->GetDefaultLclScaling();
    // Scaling accumulates per axis on the way down: 2 above and 3 here make 6 for the children's
    // offsets.
    const double scaled[3] = {s[0] * scale[0], s[1] * scale[1], s[2] * scale[2]};
    bool split = false;
    if (bone == mRoot)
    {
        // The root's bones start where the root stands: a child placed away from it hangs from
        // a Dummy bone that reaches it, however many children there are.
        for (int i = 0; i < n && !split; ++i)
            split = offsetOf(node->GetChild(i)).Length() > 0.0;
    }
    else if (n > 1)
    {
        // A bone has one tip, so children can share it only if they start at the same place.
        // Children at (0, 5, 0) and (0, 5, 0) need no split; (0, 5, 0) and (1, 5, 0) do.
        const ZgeTVector first = offsetOf(node->GetChild(0));
        for (int i = 1; i < n && !split; ++i)
        {
            const ZgeTVector t = offsetOf(node->GetChild(i));
            for (int a = 0; a < 3; ++a)
                split = split || std::fabs(t[a] - first[a]) > 1e-6;
        }
    }
    {
        // Every bone takes its node's rest turn, the root's and a leaf's too, so that the
        // directions and axes below are the skeleton's own and a leaf rests as its node did.
        const double zero[3] = {0.0, 0.0, 0.0};
        const ZgeTVector t = n >= 1 ? offsetOf(node->GetChild(0)) : ZgeTVector();
        const ZgeTVector r = node->GetDefaultLclRotation();
        // With a split the Dummy bones carry the offsets, so the bone itself gets none, as a leaf
        // does. The root's turn comes from mRestRotation, which BuildFromScene has set from either
        // the scene or the parent's frame.
        SetBoneFromTransform(bone, split || n == 0 ? zero : t.mData,
                             bone == mRoot ? mRoot->mRestRotation : r.mData, scaled);
    }
    for (int i = 0; i < n; ++i)
    {
        ZVyxNode* childNode = node->GetChild(i);
        ZVyxAsfBone* child = new ZVyxAsfBone;
        if (!child) return false;
        std::snprintf(child->mName, sizeof child->mName, "%s", childNode->GetNameWithoutPrefix().Buffer());
        ZVyxAsfBone* holder = bone;
        if (split)
        {
            ZVyxAsfBone* dummy = new ZVyxAsfBone;
            // A Dummy that could not be attached still belongs to this function and is deleted
            // here. Once adopted it belongs to the tree, so the later failure path deletes just
            // the child.
            if (!dummy || !bone->AdoptChild(dummy))
            {
                delete dummy;
                delete child;
                return false;
            }
            // The cut at 240 characters leaves room for "Dummy" and the terminator in the 256
            // bytes, so the suffix survives a long name.
            std::snprintf(dummy->mName, sizeof dummy->mName, "%.240sDummy", child->mName);
            const double zero[3] = {0.0, 0.0, 0.0};
            // With no turn of its own the Dummy inherits the axis of the bone above. It lists no
            // dofs, so WriteBoneFrame writes no line for it but still visits its child.
            SetBoneFromTransform(dummy, offsetOf(childNode).mData, zero, scaled);
            holder = dummy;
        }
        if (!holder->AdoptChild(child))
        {
            delete child;
            return false;
        }
        child->CacheChannels(childNode);
        child->mDofCount = 0;
        // Three translation and three rotation dofs exactly fill the kMaxDofs entries of mDof.
        if (translation)
            for (int d : {kAsfTx, kAsfTy, kAsfTz})
                child->mDof[child->mDofCount++] = d;
        for (int d : {kAsfRx, kAsfRy, kAsfRz})
            child->mDof[child->mDofCount++] = d;
        // A Dummy takes up a level of its own, so a split moves the child two levels down. On
        // failure the partial tree stays attached to mRoot for the caller to destroy.
        if (!BuildFromNode(childNode, child, translation, scaled, pose, depth + (split ? 2 : 1), tooDeep))
            return false;
    }
    return true;
}

bool ZVyxAsfScene::BuildFromScene(ZVyxNode* rootNode, bool translation, bool fromGlobal, const double* scale,
                                  const ZTime* pose, bool& tooDeep)
{
    tooDeep = false;
    std::snprintf(mName, sizeof mName, "%s", "ASF");
    // Set before any bone is built, because SetBoneFromTransform multiplies the lengths by it.
    mLengthUnit = 1.0;
    SetRoot(ZVyxAsfBone::CreateRoot(rootNode));
    if (mRoot)
    {
        // The root's rest place and turn, written as its position and orientation: in the scene
        // when the motion is taken from there, as the AMC root lines then are.
        if (fromGlobal && rootNode->GetParent())
        {
            double g[16];
            ZgeMatrixCopyAll(g, rootNode->GetGlobalFromDefaultTake().GetConstData());
            // Row 3 of the global matrix is the translation. It already contains the scaling above
            // the root, so scale is not applied as it is in the other branch.
            mRoot->mRestTranslation = ZgeTVector(g[12], g[13], g[14], 1.0);
            // Scaling is taken out of the rows first, since the angles must come from a pure
            // rotation.
            NormalizeRows3(g);
            ZgeMatrixToEuler(mRoot->mRestRotation, g);
        }
        else
        {
            const ZgeTVector t = rootNode->GetDefaultLclTranslation();
            const ZgeTVector r = rootNode->GetDefaultLclRotation();
            mRoot->mRestTranslation = ZgeTVector(t[0] * scale[0], t[1] * scale[1], t[2] * scale[2], 1.0);
            for (int a = 0; a < 3; ++a)
                mRoot->mRestRotation[a] = r[a];
        }
    }
    if (!mRoot || !BuildFromNode(rootNode, mRoot, translation, scale, pose, 0, tooDeep)) return false;
    // Pruning must come before the height is taken, or a still leaf on the one extra level would
    // have the skeleton refused.
    mRoot->PruneStillLeaves();
    // A skeleton the reader cannot read back is not written.
    tooDeep = mRoot->GetHeight() > ZVyxFileAcclaimAsf::kMaxBoneDepth;
    return !tooDeep;
}

// ---- the files ----

EMotionImportResult ZVyxFileAcclaimAsf::Import(ZVyxScene* scene, const char* path,
                                               const ZVyxMotionImportSettings& settings, ZString& report,
                                               ZVyxAsfScene*& skeleton)
{
    skeleton = nullptr;
    if (!scene) return kMotionImportCorrupted;
    ZVyxAsfScene* read = new ZVyxAsfScene;
    if (!read) return kMotionImportCorrupted;
    ZVyxSdkManager* manager = scene->GetRootNode()->GetSdkManager();
    // The empty take name puts the rest pose on the default take. Reading and node creation report
    // failure the same way, through a null root.
    ZVyxNode* root = Read(read, !settings.mDummyNodes) ? read->CreateNodes(manager, "", settings.mLimits) : nullptr;
    if (!root)
    {
        read->Destroy();
        return kMotionImportCorrupted;
    }
    // Names are checked before the new tree is attached, so a refusal adds no node below the
    // scene's root.
    if (!CheckImportedNames(root, path, report))
    {
        read->Destroy();
        return kMotionImportDuplicates;
    }
    ZVyxNode* parent = scene->GetRootNode();
    if (settings.mCreateReferenceNode)
    {
        ZVyxNode* reference = manager->CreateNode(read->GetReferenceName().Buffer());
        if (!reference || !parent->AddChild(reference))
        {
            read->Destroy();
            return kMotionImportCorrupted;
        }
        parent = reference;
    }
    parent->AddChild(root);
    // Set on success alone; on the other paths the skeleton is destroyed and the caller keeps the
    // null from the start.
    skeleton = read;
    return kMotionImportDone;
}

EMotionExportResult ZVyxFileAcclaimAsf::Export(ZVyxNode* rootNode, const ZVyxMotionExportSettings& settings,
                                               ZString& message, ZVyxAsfScene*& skeleton)
{
    skeleton = nullptr;
    ZString names("Spaces are not allowed in ASF node names:");
    if (!FindSpacesInNodeNames(rootNode, names))
    {
        message = names;
        return kMotionExportNames;
    }
    // CreateRoot names the exported root bone "root" whatever its node is called, so a node of
    // that name below it would make the name ambiguous.
    if (rootNode->FindChild("root", true))
    {
        message = "Model name \"root\" is only allowed for the ASF root node.";
        return kMotionExportNames;
    }
    double scale[3] = {1.0, 1.0, 1.0};
    // Parent scaling counts only when positions are taken from the scene; a local export leaves
    // out everything above rootNode.
    if (settings.mFromGlobalPosition && rootNode->GetParent())
        ZgeMatrixGetScaling(scale, rootNode->GetParent()->GetGlobalFromDefaultTake().GetConstData());
    ZVyxAsfScene* built = new ZVyxAsfScene;
    if (!built) return kMotionExportWriteFailed;
    bool tooDeep = false;
    // The motion file samples the scene with its pivots folded in, from the first frame written.
    rootNode->BakePivotsIntoAnimation();
    // With no frames to sample there is no pose, and the offsets come from the nodes' default
    // transforms.
    const ZTime* pose = settings.mFrameCount > 0 ? &settings.mStart : nullptr;
    if (!built->BuildFromScene(rootNode, settings.mTranslation, settings.mFromGlobalPosition, scale, pose, tooDeep))
    {
        built->Destroy();
        if (!tooDeep) return kMotionExportWriteFailed;
        char text[96];
        std::snprintf(text, sizeof text, "Skeleton nested deeper than %d levels cannot be written as ASF.",
                      kMaxBoneDepth);
        message = text;
        return kMotionExportTooDeep;
    }
    // The bones' names, "Dummy" ones included, as the reader takes them.
    names = LongNamesTitle(kMaxNameLength, "ASF");
    // Checked on the bones rather than the nodes, because a Dummy's name is five characters
    // longer: a node name that just fits may still fail here.
    if (!FindLongAsfBoneNames(built->GetRoot(), kMaxNameLength, names))
    {
        built->Destroy();
        message = names;
        return kMotionExportNames;
    }
    if (!Write(built) || PrintFailed())
    {
        built->Destroy();
        return kMotionExportWriteFailed;
    }
    skeleton = built;
    return kMotionExportDone;
}

void ZVyxFileAcclaimAmc::ApplyHeader(const ZVyxAmcHeader& header, ZVyxMotionImportSettings& settings)
{
    // A period that is not positive is ignored, and the one already in the settings stays in
    // force.
    if (header.mHasRate)
        if (const ZTime period = MotionFramePeriod(header.mFrameRate); period > ZTime(0)) settings.mFramePeriod = period;
    // Uses the period chosen just above, so the order matters: first frame 31 at 30 frames per
    // second starts at 31/30 seconds.
    settings.mStart = settings.mFramePeriod * static_cast<int64_t>(header.mFirstFrame);
    settings.mFrameCount = header.mFrameCount;
}

EMotionImportResult ZVyxFileAcclaimAmc::Import(ZVyxScene* scene, const char* path, ZVyxAsfScene* skeleton,
                                               ZVyxMotionImportSettings& settings)
{
    if (!scene || !skeleton || !skeleton->GetRoot()) return kMotionImportCorrupted;
    // The motion is read into the bones' curves before the scene is touched, so an unreadable file
    // leaves it as it was.
    if (!ReadFrames(skeleton, settings.mStart, settings.mFramePeriod, settings.mFrameCount)) return kMotionImportCorrupted;
    const ZString take = UniqueTakeName(scene, MotionTakeName(path).Buffer());
    ZVyxSdkManager* manager = scene->GetRootNode()->GetSdkManager();
    ZVyxNode* parent = scene->GetRootNode();
    if (settings.mCreateReferenceNode)
    {
        const ZString name = skeleton->GetReferenceName();
        ZVyxNode* reference = parent->FindChild(name.Buffer(), true);
        if (!reference) reference = manager->CreateNode(name.Buffer());
        if (!reference || !parent->AddChild(reference)) return kMotionImportCorrupted;
        parent = reference;
    }
    // Hands the bones' curves over to the nodes under the new take, so the skeleton no longer
    // holds this motion afterwards.
    if (!skeleton->MergeIntoNodes(manager, parent, take.Buffer(), settings.mLimits)) return kMotionImportCorrupted;
    StoreImportTake(scene, take.Buffer(), settings);
    return kMotionImportDone;
}

// Writes the bone's values and then its subtree. A null parent means local values; for the root it
// may be a full global matrix, while the bones below receive p, which carries scaling alone.
void ZVyxFileAcclaimAmc::WriteBoneFrame(ZVyxAsfScene* skeleton, ZVyxAsfBone* bone, ZTime time, const double* parent)
{
    double p[16];
    ZgeMatrixSetIdentity(p);
    if (parent)
    {
        double s[3];
        ZgeMatrixGetScaling(s, parent);
        // Indices 0, 5 and 10 are the diagonal. The parent's rotation and translation are not
        // passed on, as the children's channels are relative to this bone.
        for (int a = 0; a < 3; ++a)
            p[a * 5] = s[a];
    }
    // A bone without dofs gets no line, yet its children are still visited with the scaling from
    // above.
    if (bone->mDofCount > 0)
    {
        double t[3] = {0.0, 0.0, 0.0}, r[3] = {0.0, 0.0, 0.0}, s[3] = {1.0, 1.0, 1.0};
        if (bone->mTranslationChannel) bone->mTranslationChannel->EvaluateChannels(t, time);
        if (bone->mRotationChannel) bone->mRotationChannel->EvaluateChannels(r, time);
        if (bone->mScalingChannel)
        {
            bone->mScalingChannel->EvaluateChannels(s, time);
            for (int row = 0; row < 3; ++row)
                for (int c = 0; c < 3; ++c)
                    p[row * 4 + c] *= s[row];
        }
        double e[16];
        ZgeMatrixSetIdentity(e);
        ZgeEulerToMatrix(e, r);
        if (parent)
        {
            ZgeTVector moved = RotateRow(t, parent);
            for (int a = 0; a < 3; ++a)
                t[a] = moved[a] + parent[12 + a];
            // The scaling has already acted on the translation; it must be stripped here so that
            // the combined matrix stays a rotation for the angle extraction.
            double unit[16];
            ZgeMatrixCopyAll(unit, parent);
            NormalizeRows3(unit);
            Then(e, e, unit);
        }
        double u[16], j[16], q[16];
        ZgeMatrixSetIdentity(u);
        ZgeMatrixSetIdentity(j);
        ZgeMatrixCopy3x3(j, bone->mAxisInverse.mData);
        ZgeTVector v(0.0, 0.0, 0.0, 1.0);
        // The root has no parent values, so u stays the identity and v zero, and its translation
        // is not measured from any offset.
        if (bone->mParent)
        {
            ZgeMatrixCopy3x3(u, bone->mParentAxis.mData);
            v = bone->mParentOffset;
        }
        const int code = GetRotationOrderFromDofs(bone->mDofCount, bone->mDof);
        ZgeMatrixSetIdentity(q);
        // Local turn, then parent axis, then inverse bone axis. At rest the first two together
        // equal the bone's axis, so the product is the identity and the angles written are 0.
        Then(q, e, u);
        Then(q, q, j);
        double angles[3];
        ZgeMatrixToEulerOrder(angles, q, code);
        ConvertEulerToAxes(angles, code);
        ZgeTVector tu = RotateRow(t, u);
        // Subtracting the parent's offset leaves the movement away from its tip: a child sitting
        // where the skeleton expects it gives 0.
        for (int a = 0; a < 3; ++a)
            tu[a] -= v[a];
        ZgeTVector tj = RotateRow(tu.mData, j);
        const double factor = skeleton->mLengthUnit * kInchesPerCentimetre;
        double values[ZVyxAsfBone::kMaxDofs];
        for (int i = 0; i < bone->mDofCount; ++i)
        {
            const int dof = bone->mDof[i];
            // Translation dofs 0 to 2 index tj directly. Rotation dofs run backwards, so kAsfRx -
            // dof maps rx to 0, ry to 1 and rz to 2 in the x, y, z angles. Angles take no unit
            // factor.
            values[i] = dof <= kAsfTz ? tj[dof] * factor : angles[kAsfRx - dof];
        }
        WriteBoneLine(bone->mName, bone->mDofCount, values);
    }
    for (int i = 0; i < bone->mChildren.GetCount(); ++i)
        WriteBoneFrame(skeleton, bone->mChildren[i], time, p);
}

void ZVyxFileAcclaimAmc::WriteFrame(ZVyxAsfScene* skeleton, ZTime time, int frameNumber, const double* parent)
{
    WriteFrameNumber(frameNumber);
    if (skeleton->GetRoot()) WriteBoneFrame(skeleton, skeleton->GetRoot(), time, parent);
}

bool ZVyxFileAcclaimAmc::Export(ZVyxNode* rootNode, ZVyxAsfScene* skeleton, const ZVyxMotionExportSettings& settings)
{
    if (!rootNode || !skeleton || !skeleton->GetRoot()) return false;
    rootNode->BakePivotsIntoAnimation();
    // The bones' cached channels belong to whichever take was current when they were looked up, so
    // they are fetched anew, after the pivots are baked.
    skeleton->MatchBonesToScene(rootNode);
    const int n = settings.mFrameCount > 0 ? settings.mFrameCount : 0;
    // Rounded, not truncated: a start just under 31/30 seconds at 30 frames per second still
    // counts as frame 31.
    const int first = static_cast<int>(std::lround(settings.mStart.GetSeconds() * settings.mFrameRate));
    WriteHeader(settings.mWriteFrameRate, settings.mFrameRate, settings.mWriteFrameRange, first, first + n - 1);
    ZVyxNode* parentNode = settings.mFromGlobalPosition ? rootNode->GetParent() : nullptr;
    double identity[16];
    ZgeMatrixSetIdentity(identity);
    for (int i = 1; i <= n; ++i)
    {
        const ZTime time = MotionFrameTime(settings, i - 1);
        // Three cases: null for local values, the identity for scene positions when rootNode has
        // no parent, and otherwise the parent's global matrix, evaluated anew for each frame
        // because the parent may move.
        const double* parent = settings.mFromGlobalPosition ? identity : nullptr;
        if (parentNode) parent = parentNode->GetGlobalFromCurrentTake(time).GetConstData();
        WriteFrame(skeleton, time, i, parent);
    }
    return !PrintFailed();
}
} // namespace vyxplugins_200602
