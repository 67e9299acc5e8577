#include "sdk/formats/motion/ZVyxMotionScene.h"

#include "sdk/base/ZFileUtils.h"
#include "sdk/base/ZStringArray.h"
#include "sdk/character/ZVyxMarker.h"
#include "sdk/fcurve/ZFCurveFilter.h"
#include "sdk/fcurve/ZFCurveFilterUnroll.h"
#include "sdk/fcurve/ZFCurveNode.h"
#include "sdk/fcurve/ZFCurveTangent.h"
#include "sdk/scene/ZVyxLimits.h"
#include "sdk/scene/ZVyxNode.h"
#include "sdk/scene/ZVyxNodeAttribute.h"
#include "sdk/scene/ZVyxNodeFinder.h"
#include "sdk/scene/ZVyxScene.h"
#include "sdk/scene/ZVyxSdkManager.h"
#include "sdk/scene/ZVyxSkeleton.h"
#include "sdk/scene/ZVyxTakeInfo.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace vyxplugins_200602
{
using namespace vyxplugins_200602_ZBaselib;
using namespace vyxplugins_200602_ZFCurve;

ZTime MotionFramePeriod(double rate)
{
    if (!(rate > 0.0) || !std::isfinite(rate)) return ZTime(0);
    const int mode = ZTime::GetTimeModeForFrameRate(rate, 0.001);
    if (mode > 0 && std::fabs(ZTime::GetFrameRate(mode) - rate) <= 0.001)
        return ZTime(static_cast<int64_t>(std::llround(ZTime::kTicksPerSecond / ZTime::GetFrameRate(mode))));
    const double ticks = ZTime::kTicksPerSecond / rate;
    return ZTime(ticks < 1.0 ? 1 : static_cast<int64_t>(std::llround(ticks)));
}

namespace
{
bool IsMadeUpReference(ZVyxNode* node)
{
    if (node->GetNodeAttribute()) return false;
    const char* name = node->GetName();
    const size_t length = std::strlen(name), suffix = std::strlen(":reference");
    return length > suffix && std::strcmp(name + length - suffix, ":reference") == 0;
}
} // namespace

bool HasFlaggedNode(ZVyxNode* node)
{
    bool flagged = node && node->IsFlagged(false);
    if (node && !flagged) ForEachNodeBelow(node, [&](ZVyxNode* each) { flagged = flagged || each->IsFlagged(false); });
    return flagged;
}

bool CollectNodesOfType(ZVyxNode* root, int attributeType, ZDynamicArrayTemplate<ZVyxNode*>& nodes)
{
    bool ok = true;
    const auto visit = [&](ZVyxNode* each) {
        const ZVyxNodeAttribute* a = each->GetNodeAttribute();
        if (a && a->GetAttributeType() == attributeType && nodes.Add(each) < 0) ok = false;
    };
    if (root) visit(root);
    if (root) ForEachNodeBelow(root, visit);
    return ok;
}

ZVyxNode* FindMotionRoot(ZVyxNode* flaggedRoot, ZVyxScene* scene)
{
    ZVyxNode* root = flaggedRoot;
    if (!root && scene && !HasFlaggedNode(scene->GetRootNode()))
        for (ZVyxNode* n = scene->GetRootNode(); n && n->GetChildCount() == 1 && !root;)
        {
            n = n->GetChild(0);
            if (n->GetSkeleton()) root = n;
        }
    while (root && IsMadeUpReference(root) && root->GetChildCount() == 1)
        root = root->GetChild(0);
    return root;
}

ZTime MotionFrameTime(const ZVyxMotionExportSettings& settings, int64_t n)
{
    const double rate = settings.mFrameRate;
    if (!(rate > 0.0) || !std::isfinite(rate)) return settings.mStart + settings.mFramePeriod * n;
    // Ticks of a long take pass 2^53: the product is taken in the wider type.
    const long double ticks = static_cast<long double>(n) * ZTime::kTicksPerSecond / rate;
    if (!(std::fabs(ticks) < 9.0e18L)) return settings.mStart + settings.mFramePeriod * n;
    return settings.mStart + ZTime(static_cast<int64_t>(std::llroundl(ticks)));
}

ZVyxNode* CreateOpticalMarkerNode(ZVyxSdkManager* manager, const char* name)
{
    ZVyxNode* node = manager->CreateNode(name);
    ZVyxMarker* marker = node ? manager->CreateMarker() : nullptr;
    if (!marker)
    {
        if (node) manager->DestroyNode(node, false);
        return nullptr;
    }
    marker->SetType(ZVyxMarker::eOptical);
    node->SetNodeAttribute(marker);
    return node;
}

ZVyxNode* CreateSkeletonNode(ZVyxSdkManager* manager, const char* name)
{
    ZVyxNode* node = manager->CreateNode(name);
    if (!node) return nullptr;
    ZVyxSkeleton* skeleton = manager->CreateSkeleton();
    if (!skeleton)
    {
        manager->DestroyNode(node, false);
        return nullptr;
    }
    skeleton->SetSkeletonType(ZVyxSkeleton::eLIMB_NODE);
    node->SetNodeAttribute(skeleton);
    return node;
}

ZVyxTakeNode* UseTakeNode(ZVyxNode* node, const char* name)
{
    // An empty name stands for the default take (the ASF skeleton's rest values).
    if (!name || !name[0])
    {
        node->SetCurrentTakeNode(0);
        return node->GetCurrentTakeNode();
    }
    int index = -1;
    for (int i = 0; i < node->GetTakeNodeCount() && index < 0; ++i)
        if (const char* n = node->GetTakeNodeName(i); n && std::strcmp(n, name) == 0) index = i;
    if (index < 0)
    {
        if (!node->CreateTakeNode(name)) return nullptr;
        index = node->GetTakeNodeCount() - 1;
    }
    if (!node->SetCurrentTakeNode(index)) return nullptr;
    return node->GetCurrentTakeNode();
}

ZFCurveNode* GetTransformChannel(ZVyxNode* node, const char* channel)
{
    ZVyxTakeNode* take = node->GetCurrentTakeNode();
    ZFCurveNode* root = take ? take->GetCurveNode() : nullptr;
    ZFCurveNode* transform = root ? root->FindByPath("Transform") : nullptr;
    return transform ? transform->FindByPath(channel) : nullptr;
}

void GetTransformCurves(ZVyxNode* node, const char* channel, ZFCurve** curves)
{
    static const char* const kAxes[3] = {"X", "Y", "Z"};
    ZFCurveNode* c = GetTransformChannel(node, channel);
    for (int a = 0; a < 3; ++a)
    {
        ZFCurveNode* axis = c ? c->FindByPath(kAxes[a]) : nullptr;
        curves[a] = axis ? axis->GetFCurve() : nullptr;
    }
}

// The axis length lives in the skeleton's limb-length property, which the scene keeps for limb
// nodes too (the attribute's own setter takes it for limbs only).
void SetAxisLength(ZVyxNode* node, double length)
{
    ZVyxSkeleton* skeleton = node->GetSkeleton();
    if (skeleton && skeleton->GetProperties()) skeleton->GetProperties()->SetLimbLength(length);
}

double GetAxisLength(ZVyxNode* node)
{
    ZVyxSkeleton* skeleton = node->GetSkeleton();
    return skeleton && skeleton->GetProperties() ? skeleton->GetProperties()->GetLimbLength()
                                                 : ZVyxSkeleton::GetLimbLengthDefaultValue();
}

void SetBoneOrientation(ZVyxNode* node, const double* angles, double length)
{
    ZVyxLimitsAccessor limits(&node->GetLimits());
    const ZgeTVector a(angles[0], angles[1], angles[2], 0.0);
    limits.SetAuto(eLIMIT_ROTATION, false);
    limits.SetDefault(eLIMIT_ROTATION, a);
    limits.SetRotationAxis(a);
    SetAxisLength(node, length);
    limits.SetRotationType(0);
    limits.SetMinimum(eLIMIT_ROTATION, ZgeTVector(-180.0, -150.0, -150.0, 0.0));
    limits.SetMaximum(eLIMIT_ROTATION, ZgeTVector(180.0, 150.0, 150.0, 0.0));
}

void NormalizeRows3(double* m)
{
    for (int row = 0; row < 3; ++row)
    {
        double* r = m + row * 4;
        const double length = std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]);
        if (length > 0.0)
            for (int c = 0; c < 3; ++c)
                r[c] /= length;
    }
}

void PlaceEndNode(ZVyxNode* end, const ZgeTVector& offset)
{
    ZVyxLimitsAccessor limits(&end->GetLimits());
    limits.SetAuto(eLIMIT_TRANSLATION, false);
    limits.SetAuto(eLIMIT_ROTATION, false);
    limits.SetEnable(eLIMIT_TRANSLATION, true);
    end->SetDefaultLclTranslation(offset);
    limits.SetDefault(eLIMIT_TRANSLATION, offset);
    SetAxisLength(end, 0.0);
}

namespace
{
// The reducer's band on lengths, as a share of the largest value of the three curves: a band in
// absolute units would let a skeleton in metres lose a hundred times more than one in centimetres.
constexpr double kLengthBandShare = 1e-6;
// The band on angles, in degrees: small enough that a limb keeps its place within a millionth of
// its length per joint, so that a file written and read back again stays where it was.
constexpr double kAngleBand = 5e-5;

double LargestKeyValue(ZFCurve** curves)
{
    double largest = 0.0;
    for (int a = 0; a < 3; ++a)
        for (int k = 0; curves[a] && k < curves[a]->KeyGetCount(); ++k)
            largest = std::max(largest, std::fabs(static_cast<double>(curves[a]->KeyGetValue(k))));
    return largest;
}
} // namespace

void FilterImportedCurves(ZFCurve** translation, ZFCurve** rotation)
{
    const bool reduce = GetUseConstantKeyReducer();
    // Imported keys are the file's values: the reducer may drop only keys the curve still passes.
    if (translation && translation[0] && reduce)
    {
        ZFCurveFilterConstantKeyReducer reducer;
        reducer.SetKeepShape(true);
        reducer.SetKeyValuePrecision(kLengthBandShare * LargestKeyValue(translation));
        reducer.Apply(translation, 3);
    }
    if (!rotation || !rotation[0]) return;
    if (GetRotationFilter() == 2)
    {
        ZFCurveFilterUnroll unroll;
        unroll.Apply(rotation, 3);
    }
    else if (GetRotationFilter() == 1)
    {
        ZFCurveFilterGimbleKiller killer;
        killer.Apply(rotation, 3);
    }
    if (reduce)
    {
        ZFCurveFilterConstantKeyReducer reducer;
        reducer.SetKeepShape(true);
        reducer.SetKeyValuePrecision(kAngleBand);
        reducer.Apply(rotation, 3);
    }
}

ZString MotionTakeName(const char* path)
{
    return ExtractFileName(path ? path : "", false);
}

ZString UniqueTakeName(ZVyxScene* scene, const char* name)
{
    ZString candidate(name);
    for (int n = 1; scene->HasTakeName(candidate) && n > 0; ++n)
    {
        candidate = name;
        candidate += " ";
        candidate += n;
    }
    return candidate;
}

bool StoreImportTake(ZVyxScene* scene, const char* name, const ZVyxMotionImportSettings& settings)
{
    const ZTime start = settings.mStart;
    ZTime stop = start;
    if (settings.mFrameCount > 0) stop = start + settings.mFramePeriod * static_cast<int64_t>(settings.mFrameCount - 1);
    ZVyxTakeInfo info;
    info.mName = name;
    // The rate the file gives, kept so that a write with default options samples the take at it.
    info.mFrameRate = settings.mFrameRate > 0.0 && MotionFramePeriod(settings.mFrameRate) == settings.mFramePeriod
                          ? settings.mFrameRate
                          : ZTime::kTicksPerSecond / static_cast<double>(settings.mFramePeriod.Get());
    info.mLocalTimeSpan.Set(start, stop);
    info.mReferenceTimeSpan.Set(start, stop);
    scene->SetTakeInfo(info);
    return scene->SetCurrentTake(name);
}

namespace
{
void CollectNodes(ZVyxNode* node, ZDynamicArrayTemplate<ZVyxNode*>& nodes)
{
    // Iterative, so a deep tree cannot exhaust the stack.
    ZDynamicArrayTemplate<ZVyxNode*> work(64);
    if (!node || work.Add(node) < 0) return;
    while (work.GetCount() > 0)
    {
        ZVyxNode* n = work.GetAt(work.GetCount() - 1);
        work.RemoveAt(work.GetCount() - 1);
        if (nodes.Add(n) < 0) return;
        for (int i = n->GetChildCount() - 1; i >= 0; --i)
            if (work.Add(n->GetChild(i)) < 0) return;
    }
}

void AppendName(ZString& report, const char* name)
{
    report += "\n    ";
    report += name;
}
} // namespace

bool FindDuplicateNodeNames(ZVyxNode* node, ZString& report)
{
    ZDynamicArrayTemplate<ZVyxNode*> nodes(64);
    CollectNodes(node, nodes);
    std::stable_sort(nodes.begin(), nodes.end(),
                     [](const ZVyxNode* a, const ZVyxNode* b) { return std::strcmp(a->GetName(), b->GetName()) < 0; });
    bool none = true;
    for (int i = 1; i < nodes.GetCount(); ++i)
    {
        if (std::strcmp(nodes[i - 1]->GetName(), nodes[i]->GetName()) != 0) continue;
        if (i == 1 || std::strcmp(nodes[i - 2]->GetName(), nodes[i]->GetName()) != 0)
            AppendName(report, nodes[i]->GetName());
        none = false;
    }
    return none;
}

namespace
{
// Appends the names (without class prefix) of the tree that fail the test; true when none does.
template <class Test> bool FindNodeNamesFailing(ZVyxNode* node, ZString& report, Test fails)
{
    ZDynamicArrayTemplate<ZVyxNode*> nodes(64);
    CollectNodes(node, nodes);
    bool none = true;
    for (ZVyxNode* n : nodes)
    {
        const ZString name = n->GetNameWithoutPrefix();
        if (!fails(name.Buffer())) continue;
        AppendName(report, name.Buffer());
        none = false;
    }
    return none;
}
} // namespace

bool FindSpacesInNodeNames(ZVyxNode* node, ZString& report)
{
    const auto spaced = [](const char* name) { return std::strpbrk(name, " \t\n\r\v\f") != nullptr; };
    return FindNodeNamesFailing(node, report, spaced);
}

ZString LongNamesTitle(int maximum, const char* format)
{
    char text[128];
    std::snprintf(text, sizeof text, "Names longer than %d characters are not allowed in %s files:", maximum,
                  format);
    return ZString(text);
}

bool FindLongNodeNames(ZVyxNode* node, int maximum, ZString& report)
{
    return FindNodeNamesFailing(node, report,
                                [maximum](const char* name) { return std::strlen(name) > size_t(maximum); });
}

ZVyxNode* CreateReferenceNode(ZVyxScene* scene, const char* name)
{
    ZVyxSdkManager* manager = GetSceneManager(scene);
    return manager ? manager->CreateNode(name) : nullptr;
}

ZVyxSdkManager* GetSceneManager(ZVyxScene* scene)
{
    return scene && scene->GetRootNode() ? scene->GetRootNode()->GetSdkManager() : nullptr;
}

bool CheckImportedNames(ZVyxNode* node, const char* path, ZString& report)
{
    ZString duplicates("Duplicate names found in ");
    duplicates += ExtractFileName(path ? path : "", true);
    duplicates += ":";
    if (FindDuplicateNodeNames(node, duplicates)) return true;
    report += duplicates;
    return false;
}

ZVyxNode* PlaceSkeleton(ZVyxScene* scene, ZVyxNode* reference, bool keepReference)
{
    ZVyxNode* root = scene->GetRootNode();
    if (keepReference)
    {
        root->AddChild(reference);
        return reference;
    }
    while (reference->GetChildCount() > 0)
        root->AddChild(reference->GetChild(0));
    reference->GetSdkManager()->DestroyNode(reference, true);
    return root;
}
ZString OneLineReport(const ZString& report)
{
    ZString out;
    bool blank = false;
    for (int i = 0; i < report.GetLen(); ++i)
    {
        const char c = report[i];
        if (c == '\n' || c == '\r' || c == ' ' || c == '\t')
        {
            blank = !out.IsEmpty();
            continue;
        }
        if (blank) out += " ";
        blank = false;
        out += c;
    }
    return out;
}
} // namespace vyxplugins_200602
