/*
 * Samples node transforms for the sampled-motion writers and handles transform keys and refusals
 * for the readers. On the writing side CollectSampledNodes gives the nodes, then SetTime stores a
 * time and the root's matrix, which every later Relative call uses, so SetTime comes first for
 * each frame. On the reading side BeginTransformKeys fills an array of nine curve pointers; keys
 * are added, and EndTransformKeys takes the same array back.
 */
#include "sdk/formats/motion/ZVyxSampledMotion.h"

#include "sdk/base/ZgeEuler.h"
#include "sdk/fcurve/ZFCurve.h"
#include "sdk/formats/motion/ZVyxMotionScene.h"
#include "sdk/scene/ZVyxNode.h"
#include "sdk/scene/ZVyxNodeAttribute.h"
#include "sdk/scene/ZVyxSdkManager.h"
#include "sdk/scene/ZVyxTakeNode.h"
#include "sdk/scene/ZVyxVideo.h"

#include <cmath>

namespace vyxplugins_200602
{
using namespace vyxplugins_200602_ZBaselib;
using namespace vyxplugins_200602_ZFCurve;

bool CollectSampledNodes(ZVyxNode* root, ZDynamicArrayTemplate<ZVyxNode*>& nodes)
{
    // Iterative: a deep tree cannot exhaust the stack.
    ZDynamicArrayTemplate<ZVyxNode*> stack(64);
    // A null root also answers false. Nodes appended before a failure stay in the list.
    if (!root || AppendGrowing(stack, root) < 0) return false;
    while (stack.GetCount() > 0)
    {
        ZVyxNode* node = stack[stack.GetCount() - 1];
        stack.RemoveLast();
        ZVyxNodeAttribute* a = node->GetNodeAttribute();
        const bool reference = a && a->GetAttributeType() == ZVyxNodeAttribute::eOPTICAL_REFERENCE;
        // Only the node itself is left out here: its children are still visited, so a flagged node
        // below an unflagged one is found.
        if (node->IsFlagged(false) && !reference && AppendGrowing(nodes, node) < 0) return false;
        // Pushed last to first because the stack gives back the newest entry: for children A and
        // B, A and all below it come out before B.
        for (int c = node->GetChildCount() - 1; c >= 0; --c)
            if (AppendGrowing(stack, node->GetChild(c)) < 0) return false;
    }
    return true;
}

void ZVyxFrameSampler::SetTime(ZTime time)
{
    mTime = time;
    ZgeMatrixCopyAll(mBase, mRoot->GetGlobalFromCurrentTake(time).GetConstData());
}

namespace
{
// A camera's or light's post-rotation turns the view axis of the scene's convention onto the
// node: a sampled file holds the node's own frame, that of a plain node of its translation and
// rotation. The rows of the global matrix are the node's turned axes, each scaled.
void TakeOffViewTurn(const ZVyxNode* node, double* g)
{
    const ZVyxNodeAttribute* a = node->GetNodeAttribute();
    if (!a || !node->GetRotationActive()) return;
    const int type = a->GetAttributeType();
    if (type != ZVyxNodeAttribute::eCAMERA && type != ZVyxNodeAttribute::eLIGHT) return;
    const ZgeTVector post = node->GetPostRotation(0);
    if (post[0] == 0.0 && post[1] == 0.0 && post[2] == 0.0) return;
    double turn[16];
    ZgeEulerToMatrix(turn, post[0], post[1], post[2]);
    double axes[3][3], lengths[3];
    for (int i = 0; i < 3; ++i)
    {
        // The scale is taken out before the turn mixes the axes and put back row by row. With
        // lengths 2, 1, 1 a quarter turn would otherwise carry the 2 to another axis. The
        // translation row is not touched.
        lengths[i] = std::sqrt(g[4 * i] * g[4 * i] + g[4 * i + 1] * g[4 * i + 1] + g[4 * i + 2] * g[4 * i + 2]);
        // A zero row becomes a zero axis instead of a division by zero, and its length of 0 keeps
        // the row zero.
        for (int c = 0; c < 3; ++c)
            axes[i][c] = lengths[i] > 0.0 ? g[4 * i + c] / lengths[i] : 0.0;
    }
    // The rotation was the post-rotation's inverse times the node's own: put the post-rotation back
    // in front.
    for (int i = 0; i < 3; ++i)
        for (int c = 0; c < 3; ++c)
            g[4 * i + c] = lengths[i] * (turn[4 * i] * axes[0][c] + turn[4 * i + 1] * axes[1][c] +
                                         turn[4 * i + 2] * axes[2][c]);
}
} // namespace

ZgeAffineMatrix ZVyxFrameSampler::Relative(ZVyxNode* node) const
{
    double global[16];
    ZgeMatrixCopyAll(global, node->GetGlobalFromCurrentTake(mTime).GetConstData());
    TakeOffViewTurn(node, global);
    ZgeAffineMatrix relative;
    // Cancels the root's transform at the stored time, so motion of the root itself does not show
    // in the result.
    ZgeMatrixInverseMultiply(relative.mData, mBase, global);
    return relative;
}

ZVyxNode* CreateMarkerParent(ZVyxSdkManager* manager, const char* format, bool optical)
{
    if (!manager) return nullptr;
    const ZString name = ZString(format) + (optical ? ":optical" : ":reference");
    ZVyxNode* parent = manager->CreateNode(name.Buffer());
    // The new node has no parent yet; placing it is left to the caller.
    if (parent) parent->SetNodeAttribute(manager->CreateOpticalReference());
    return parent;
}

void BeginTransformKeys(ZVyxTakeNode* take, int groups, int reserve, ZFCurve** curves)
{
    ZFCurve* all[9] = {take->GetLclTranslationX(), take->GetLclTranslationY(), take->GetLclTranslationZ(),
                       take->GetLclRotationX(),    take->GetLclRotationY(),    take->GetLclRotationZ(),
                       take->GetLclScalingX(),     take->GetLclScalingY(),     take->GetLclScalingZ()};
    for (int c = 0; c < 9; ++c)
    {
        // c / 3 is the group of a curve. With groups 5 (bits 0 and 2), curves 0 to 2 and 6 to 8
        // are set and 3 to 5 are null.
        curves[c] = (groups >> (c / 3)) & 1 ? all[c] : nullptr;
        if (!curves[c]) continue;
        curves[c]->KeyClear();
        if (reserve > 0) curves[c]->ResizeKeyBuffer(reserve);
        curves[c]->KeyModifyBegin();
    }
}

void EndTransformKeys(ZFCurve** curves)
{
    // Every batch is closed before the first filter runs, so the filters see finished curves.
    for (int c = 0; c < 9; ++c)
        if (curves[c]) curves[c]->KeyModifyEnd();
    FilterImportedCurves(curves[0] ? curves : nullptr, curves[3] ? curves + 3 : nullptr);
    // Scaling goes in as a translation: its reducer band follows the size of the values, while the
    // rotation filters expect angles.
    if (curves[6]) FilterImportedCurves(curves + 6, nullptr);
}

bool RefuseSampledFile(ZErrorStatus& status, ZString& messageText, const char* reason)
{
    ZString text(reason && *reason ? reason : "The file is damaged.");
    // "Bad header\r\n" becomes "Bad header"; a reason of line ends alone becomes empty.
    while (!text.IsEmpty() && (text[text.GetLen() - 1] == '\n' || text[text.GetLen() - 1] == '\r'))
        text = text.Left(text.GetLen() - 1);
    status.SetErrorCodeWithText(0, text.Buffer());
    messageText += text;
    return false;
}
} // namespace vyxplugins_200602
