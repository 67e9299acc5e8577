#include "sdk/formats/motion/ZVyxSampledMotion.h"

#include "sdk/fcurve/ZFCurve.h"
#include "sdk/formats/motion/ZVyxMotionScene.h"
#include "sdk/scene/ZVyxNode.h"
#include "sdk/scene/ZVyxNodeAttribute.h"
#include "sdk/scene/ZVyxSdkManager.h"
#include "sdk/scene/ZVyxTakeNode.h"
#include "sdk/scene/ZVyxVideo.h"

namespace vyxplugins_200602
{
using namespace vyxplugins_200602_ZBaselib;
using namespace vyxplugins_200602_ZFCurve;

bool CollectSampledNodes(ZVyxNode* root, ZDynamicArrayTemplate<ZVyxNode*>& nodes)
{
    // Iterative: a deep tree cannot exhaust the stack.
    ZDynamicArrayTemplate<ZVyxNode*> stack(64);
    if (!root || AppendGrowing(stack, root) < 0) return false;
    while (stack.GetCount() > 0)
    {
        ZVyxNode* node = stack[stack.GetCount() - 1];
        stack.RemoveLast();
        ZVyxNodeAttribute* a = node->GetNodeAttribute();
        const bool reference = a && a->GetAttributeType() == ZVyxNodeAttribute::eOPTICAL_REFERENCE;
        if (node->IsFlagged(false) && !reference && AppendGrowing(nodes, node) < 0) return false;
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

ZgeAffineMatrix ZVyxFrameSampler::Relative(ZVyxNode* node) const
{
    ZgeAffineMatrix relative;
    ZgeMatrixInverseMultiply(relative.mData, mBase, node->GetGlobalFromCurrentTake(mTime).GetConstData());
    return relative;
}

ZVyxNode* CreateMarkerParent(ZVyxSdkManager* manager, const char* format, bool optical)
{
    if (!manager) return nullptr;
    const ZString name = ZString(format) + (optical ? ":optical" : ":reference");
    ZVyxNode* parent = manager->CreateNode(name.Buffer());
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
        curves[c] = (groups >> (c / 3)) & 1 ? all[c] : nullptr;
        if (!curves[c]) continue;
        curves[c]->KeyClear();
        if (reserve > 0) curves[c]->ResizeKeyBuffer(reserve);
        curves[c]->KeyModifyBegin();
    }
}

void EndTransformKeys(ZFCurve** curves)
{
    for (int c = 0; c < 9; ++c)
        if (curves[c]) curves[c]->KeyModifyEnd();
    FilterImportedCurves(curves[0] ? curves : nullptr, curves[3] ? curves + 3 : nullptr);
    if (curves[6]) FilterImportedCurves(curves + 6, nullptr);
}

bool RefuseSampledFile(ZErrorStatus& status, ZString& messageText, const char* reason)
{
    ZString text(reason && *reason ? reason : "The file is damaged.");
    while (!text.IsEmpty() && (text[text.GetLen() - 1] == '\n' || text[text.GetLen() - 1] == '\r'))
        text = text.Left(text.GetLen() - 1);
    status.SetErrorCodeWithText(0, text.Buffer());
    messageText += text;
    return false;
}
} // namespace vyxplugins_200602
