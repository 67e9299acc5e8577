// The export's scene build: the host's node tree, its cameras, lights and bones, into the VYX
// scene of the exporter's manager.
#include "plugin/export/VyxOrvExport.h"
#include "plugin/export/VyxOrvExportCharacters.h"
#include "plugin/common/VyxOrvCustAttrib.h"
#include "plugin/common/VyxOrvKeyChannels.h"
#include "plugin/common/VyxOrvTextureConvert.h"

#include "plugin/host/HostUtilities.h"
#include "plugin/common/VyxOrvNode.h"
#include "plugin/options/VyxOrvUserParams.h"
#include "sdk/fcurve/ZFCurve.h"
#include "sdk/scene/ZVyxCamera.h"
#include "sdk/scene/ZVyxGlobalLightSettings.h"
#include "sdk/scene/ZVyxGlobalTimeSettings.h"
#include "sdk/scene/ZVyxLight.h"
#include "sdk/scene/ZVyxNodeFinder.h"
#include "sdk/scene/ZVyxNodeFinderBadScale.h"
#include "sdk/scene/ZVyxRenaming.h"
#include "sdk/scene/ZVyxScene.h"
#include "sdk/scene/ZVyxSkeleton.h"
#include "sdk/scene/ZVyxTakeNode.h"

#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

namespace vyxplugins_200602
{
namespace
{
using orvhost::HostObject;
using orvhost::Point3;
using orvhost::Quat;

constexpr float kRadToDeg = 57.29578f;
constexpr char kRootName[] = "Vyx_Root";
constexpr char kExportTakeName[] = "Take 001";

struct HostTRS
{
    Point3 t, r, s{1, 1, 1}; // r in degrees
};

// A node's local translation, rotation (degrees, about X, then Y, then Z) and scaling.
HostTRS ReadLocalTRS(INode* node)
{
    HostTRS out;
    if (const Control* c = node->GetTMController()) {
        const Point3 e = orvhost::QuatToEuler(c->rotation);
        out.t = c->position;
        out.r = Point3(e.x * kRadToDeg, e.y * kRadToDeg, e.z * kRadToDeg);
        out.s = c->scale;
    }
    return out;
}

ZgeTVector Vector(const Point3& p, double w = 0.0)
{
    return ZgeTVector(p.x, p.y, p.z, w);
}

HostObject* EvalObject(INode* node)
{
    HostObject* o = node->GetObjectRef();
    if (o && o->SuperClassID() == 2) o = static_cast<orvhost::DerivedObject*>(o)->GetBaseObject();
    return o;
}

// The default take's scaling curves take the values of "Lcl Scaling".
void SetScalingCurves(const ZgeTVector& s, ZFCurve* const curves[9])
{
    for (int i = 0; i < 3; ++i)
        if (curves[6 + i]) curves[6 + i]->SetValue(float(s.mData[i]));
}

// The node's local transform as the default values of its take and properties; the transform
// animation itself is the animation stage's.
void SetDefaultTransform(ZVyxNode* node, INode* hostNode)
{
    const HostTRS trs = ReadLocalTRS(hostNode);
    node->SetDefaultLclTranslation(Vector(trs.t));
    node->SetDefaultLclRotation(Vector(trs.r));
    node->SetDefaultLclScaling(Vector(trs.s));
    if (ZVyxTakeNode* take = node->GetDefaultTakeNode()) {
        ZFCurve* curves[9];
        GetTakeTransformCurves(take, curves);
        SetScalingCurves(Vector(trs.s), curves);
        for (int i = 0; i < 3; ++i) {
            if (curves[i]) curves[i]->SetValue(trs.t[i]);
            if (curves[3 + i]) curves[3 + i]->SetValue(trs.r[i]);
        }
    }
}

double RootScaleX(ZVyxSdkManager& manager)
{
    ZVyxNode* root = manager.FindNode(kRootName);
    return root ? root->GetDefaultLclScaling().mData[0] : 1.0;
}
} // namespace

bool VyxOrvExport::ExportScene()
{
    const VyxOrvUserParams* params = mParams;
    mHost->ProgressUpdate(0, "");
    INode* hostRoot = mHost->GetRootNode();
    mScene = mManager.CreateScene();
    mRootNode = nullptr;
    mInstancedMeshes.clear();
    RegisterMediaConverters(&mManager);
    if (!mScene || !params) return true; // nothing to build; the write reports it
    SetConvertTexturesToTiff(params->GetBool(kExportConvert_2Tiff));
    const Point3& a = mHost->ambient;
    mScene->GetGlobalLightSettings()->SetAmbientColor(ZVyxColor(a.x, a.y, a.z, 1.0));
    // The scene's frame rate, where a time mode names it (a rate no mode holds keeps the default).
    if (const int mode = ZTime::GetTimeModeForFrameRate(mHost->GetFrameRate(), 0.001); mode > 0)
        mScene->GetGlobalTimeSettings()->SetTimeMode(mode);

    mHost->ProgressUpdate(15, "Exporting Node Hierarchy.");
    ExportHierarchy(mScene->GetRootNode(), hostRoot);
    if (mSelectedOnly) {
        MarkSelection(mScene->GetRootNode());
        PruneUnselected(mScene->GetRootNode());
    }
    // The writers' own mark of what is exported (the motion writers find their root and take
    // their nodes by it): every node made from a host node and kept by the selection.
    for (int i = 0; i < mManager.GetNodeCount(); ++i) {
        auto* node = static_cast<VyxOrvNode*>(mManager.GetNode(i));
        node->SetFlagged(node->GetHostNode() && node->GetExportFlag());
    }
    ExportNodeAttributes();
    mHost->ProgressUpdate(30, "Exporting TRS Animation.");
    VyxOrvAnimation animation(mHost, &mManager, mWarnings, *mParams);
    for (int i = 0; i < mManager.GetNodeCount(); ++i)
        if (auto* node = static_cast<VyxOrvNode*>(mManager.GetNode(i)); node->GetExportFlag())
            animation.ExportNodeAnimation(node, mCurrentTime, mStart, mEnd);
    if (params->GetBool(kExportShapes)) {
        mHost->ProgressUpdate(45, "Exporting Morphers.");
        ExportMorphTree(mScene->GetRootNode());
    }
    if (params->GetBool(kExportSkins)) {
        mHost->ProgressUpdate(60, "Exporting Envelopes.");
        ExportEnvelopeTree(mScene->GetRootNode());
    }
    if (params->GetBool(kExportBindPose)) ExportBindPose();

    // Each kind of scaling listed on its own, the negative first.
    ZVyxNodeFinderBadScale finder;
    finder.SetCheckSkeletonScaling(false);
    // The scales come from single-precision host values: 1e-6 lies above their rounding (a unit
    // scale read back as 0.99999994 is uniform) and below any scale a user sets.
    finder.SetTolerance(1e-6);
    ZDynamicArrayTemplate<ZVyxNode*> scaled[3];
    finder.FindEachKind(mScene->GetRootNode(), scaled);
    for (const auto& [kind, entry] : {std::pair{1, eWarningNegativeScale}, std::pair{2, eWarningNonUniformScale}})
        for (ZVyxNode* found : scaled[kind])
            mWarnings->AddObjectDetail(entry, found);
    if (IsWalkonInstalled() && params->GetBool(kExportWlk2Vyx))
        ExportCharacters(mHost, &mManager, mScene, mRootNode ? mRootNode : mScene->GetRootNode());
    CheckNodeNames();

    bool answer = true;
    // The log gets the warnings whether or not the dialog shows them.
    if (!mSuppressPrompts && params->GetBool(kShowWarnings))
        answer = mWarnings->Output(0, -1, false);
    else
        mWarnings->WriteLog(0, -1);
    // The animation stage makes the take; without it the file still names it current.
    if (!mScene->HasTakeName(ZString(kExportTakeName))) mScene->CreateTake(kExportTakeName);
    mScene->SetCurrentTake(kExportTakeName);
    return answer;
}

void VyxOrvExport::CheckNodeNames()
{
    for (int i = 0; i < mManager.GetNodeCount(); ++i) {
        ZVyxNode* node = mManager.GetNode(i);
        // The name without its prefix ends where the whole name does, and a name ending in a
        // blank cannot end in its prefix: no copy of the name is needed to look.
        const char* name = node->GetName();
        const size_t length = name ? std::strlen(name) : 0;
        if (length > 0 && name[length - 1] == ' ') mWarnings->AddObjectDetail(eWarningNodeNaming, node);
    }
}

bool VyxOrvExport::ExportHierarchy(ZVyxNode* sceneRoot, INode* hostRoot)
{
    const VyxOrvUserParams* params = mParams;
    INode* hostVyxRoot = nullptr;
    for (int i = 0; i < hostRoot->NumberOfChildren() && !hostVyxRoot; ++i)
        if (hostRoot->GetChildNode(i)->GetName().rfind(kRootName, 0) == 0) hostVyxRoot = hostRoot->GetChildNode(i);
    HostTRS found;
    if (hostVyxRoot) found = ReadLocalTRS(hostVyxRoot);
    const double s = params->GetMasterScale(false);
    const bool yUp = params->GetBool(kEportYUPRotation);
    const double expectedX = yUp ? 90.0 : 0.0;
    bool needRoot = true;
    if (hostVyxRoot && std::fabs(found.r.x - expectedX) < 0.0001) {
        needRoot = false;
        for (int i = 0; i < 3; ++i)
            needRoot = needRoot || std::fabs(found.s[i] * s - 1.0) >= 0.0001;
    }
    ZVyxNode* parent = sceneRoot;
    if (needRoot) {
        mRootNode = mManager.CreateNode(kRootName);
        if (!mRootNode) return false;
        sceneRoot->AddChild(mRootNode);
        if (yUp) {
            const ZgeTVector r = hostVyxRoot ? ZgeTVector(found.r.x - 90.0, found.r.y, found.r.z, 0.0)
                                             : ZgeTVector(-90.0, 0.0, 0.0, 0.0);
            mRootNode->SetDefaultLclRotation(r);
            if (ZVyxTakeNode* take = mRootNode->GetDefaultTakeNode()) {
                ZFCurve* curves[3] = {take->GetLclRotationX(), take->GetLclRotationY(), take->GetLclRotationZ()};
                for (int i = 0; i < 3; ++i)
                    if (curves[i]) curves[i]->SetValue(float(r.mData[i]));
            }
        }
        const ZgeTVector scaling(found.s.x * s, found.s.y * s, found.s.z * s, 0.0);
        mRootNode->SetDefaultLclScaling(scaling);
        if (ZVyxTakeNode* take = mRootNode->GetDefaultTakeNode()) {
            ZFCurve* curves[9];
            GetTakeTransformCurves(take, curves);
            SetScalingCurves(scaling, curves);
        }
        parent = mRootNode;
    }
    for (int i = 0; i < hostRoot->NumberOfChildren(); ++i) {
        INode* child = hostRoot->GetChildNode(i);
        if (child == hostVyxRoot) {
            for (int j = 0; j < child->NumberOfChildren(); ++j)
                ExportNodeTree(child->GetChildNode(j), parent);
        } else {
            ExportNodeTree(child, parent);
        }
    }
    ZVyxSceneRenamer renamer(mScene);
    renamer.RenameFor(12);
    return true;
}

void VyxOrvExport::ExportNodeTree(INode* hostNode, ZVyxNode* parent)
{
    // Work list instead of recursion: host trees may be deep.
    struct Item
    {
        INode* host;
        ZVyxNode* parent;
    };
    std::vector<Item> work{{hostNode, parent}};
    while (!work.empty()) {
        const Item item = work.back();
        work.pop_back();
        const HostObject* o = EvalObject(item.host);
        if (o && o->ClassID() == Class_ID{0x197A51EF, 0x6BF26BFA}) continue;
        VyxOrvNode* node = mManager.CreateBoundNode(item.host->GetName().c_str(), item.host);
        if (!node) continue;
        item.parent->AddChild(node);
        if (mSelectedOnly) node->SetExportFlag(false);
        // Every node of a whole-scene export gets its default transform from the animation stage,
        // which sets all of it again: here the default take is only made, at the moment the
        // transform would have made it. A selection export keeps it for the nodes it drops.
        if (mSelectedOnly)
            SetDefaultTransform(node, item.host);
        else if (ZVyxTakeNode* take = node->GetDefaultTakeNode())
            take->GetCurveNode();
        for (int i = item.host->NumberOfChildren() - 1; i >= 0; --i)
            work.push_back(Item{item.host->GetChildNode(i), node});
    }
}

void VyxOrvExport::MarkSelection(ZVyxNode* root)
{
    for (int i = 0; i < mManager.GetNodeCount(); ++i) {
        auto* node = static_cast<VyxOrvNode*>(mManager.GetNode(i));
        if (!node->GetHostNode() || !node->GetHostNode()->selected) continue;
        for (ZVyxNode* n = node; n && n != root; n = n->GetParent()) {
            auto* orv = static_cast<VyxOrvNode*>(n);
            if (orv != node && orv->GetExportFlag()) break;
            orv->SetExportFlag(true);
        }
    }
}

void VyxOrvExport::PruneUnselected(ZVyxNode* node)
{
    // Children before their parent, each child list copied before it is changed; a work list
    // instead of recursion, since a host's hierarchy may be deeper than the call stack allows.
    struct Item
    {
        ZVyxNode* node;
        std::vector<ZVyxNode*> children;
        size_t next;
    };
    auto open = [](ZVyxNode* n) {
        Item item{n, {}, 0};
        item.children.reserve(size_t(n->GetChildCount()));
        for (int i = 0; i < n->GetChildCount(); ++i)
            item.children.push_back(n->GetChild(i));
        return item;
    };
    std::vector<Item> work;
    work.push_back(open(node));
    while (!work.empty()) {
        Item& top = work.back();
        if (top.next < top.children.size()) {
            ZVyxNode* child = top.children[top.next];
            work.push_back(open(child));
            continue;
        }
        ZVyxNode* done = top.node;
        work.pop_back();
        if (work.empty()) break;
        Item& parent = work.back();
        ++parent.next;
        if (!static_cast<VyxOrvNode*>(done)->GetExportFlag()) parent.node->RemoveChild(done);
    }
}

void VyxOrvExport::ExportNodeAttributes()
{
    const VyxOrvUserParams* params = mParams;
    const double rootScaleX = mRootNode ? mRootNode->GetDefaultLclScaling().mData[0] : 1.0;
    for (int i = 0; i < mManager.GetNodeCount(); ++i) {
        auto* node = static_cast<VyxOrvNode*>(mManager.GetNode(i));
        INode* host = node->GetHostNode();
        if (!host) continue;
        node->SetVisibility(!host->hidden);
        node->SetShadingMode(4);
        Control* controller = GetEffectiveTMController(host);
        const bool walkon = IsWalkonController(controller);
        node->SetWalkonBone(walkon);
        if (walkon) {
            node->SetGeometricTranslation(0, ZgeTVector(0, 0, 0, 1));
            node->SetGeometricRotation(0, ZgeTVector(0, 0, 0, 1));
            node->SetGeometricScaling(0, ZgeTVector(1, 1, 1, 1));
        } else {
            const Point3 e = orvhost::QuatToEuler(host->objOffsetRot);
            node->SetGeometricTranslation(0, Vector(host->objOffsetPos, 1.0));
            node->SetGeometricRotation(0, ZgeTVector(e.x * kRadToDeg, e.y * kRadToDeg, e.z * kRadToDeg, 1.0));
            node->SetGeometricScaling(0, Vector(host->objOffsetScale, 1.0));
        }
        const HostObject* ref = host->GetObjectRef();
        const HostObject* object = EvalObject(host);
        const Class_ID controllerClass = controller ? controller->ClassID() : Class_ID{};
        if (walkon && controllerClass == Class_ID{0x9156, 0}) {
            auto* skeleton = mManager.CreateSkeleton();
            skeleton->SetSkeletonType(ZVyxSkeleton::eROOT);
            node->SetNodeAttribute(skeleton);
            node->SetVisibility(false);
        } else if (walkon && controllerClass == Class_ID{0x3011, 0}) {
            // driven by the rig's root: no attribute
        } else if (walkon || (ref && ref->ClassID() == orvhost::kBoneObjectClass) ||
                   (params->GetBool(kExportOrvBoneAsBone) && host->boneFlag)) {
            auto* skeleton = mManager.CreateSkeleton();
            skeleton->SetSkeletonType(ZVyxSkeleton::eLIMB_NODE);
            skeleton->SetSize(ComputeBoneSize(host, float(rootScaleX)));
            node->SetNodeAttribute(skeleton);
        } else if (object && object->SuperClassID() == 0x20 && params->GetBool(kExportCameras)) {
            ExportCamera(node, host);
        } else if (object && object->SuperClassID() == 0x30 && params->GetBool(kExportLights)) {
            ExportLight(node, host);
        } else if (object && object->SuperClassID() != 0x20 && object->SuperClassID() != 0x30 &&
                   object->SuperClassID() != 0x50) {
            ExportNodeGeometry(node, host);
        }
        // Geometry (super-class 0x10 and mesh conversions) is the geometry stage's.
        ExportCustomAttributes(node, mManager, mHost, *params);
    }
}

void VyxOrvExport::ExportCamera(VyxOrvNode* node, INode* hostNode)
{
    const auto* host = static_cast<const orvhost::GenCamera*>(EvalObject(hostNode));
    ZVyxCamera* camera = mManager.CreateCamera();
    if (!camera) return;
    node->SetNodeAttribute(camera);
    camera->SetCameraProjectionType(host->ortho || host->projection == 2 ? ZVyxCamera::eORTHOGONAL
                                                                          : ZVyxCamera::ePERSPECTIVE);
    camera->SetAspect(0, 0.0, 0.0);
    double fov = host->fov * 57.29577951308232;
    if (host->fovType == 1 && mHost->renderHeight > 0) {
        const double aspect = double(mHost->renderWidth) / double(mHost->renderHeight);
        fov = 2.0 * std::atan(std::tan(host->fov / 2.0) / aspect) * 57.29577951308232;
        camera->SetApertureMode(ZVyxCamera::eVERTICAL);
        // The film takes the picture's aspect, by which the angle was made vertical: a format
        // that holds a horizontal angle (TSQ) widens it back by the film.
        const double squeeze = camera->GetFilmSqueezeRatio() > 0.0 ? camera->GetFilmSqueezeRatio() : 1.0;
        if (camera->GetFilmHeight() > 0.0) camera->SetApertureWidth(camera->GetFilmHeight() * aspect / squeeze);
    } else {
        camera->SetApertureMode(ZVyxCamera::eHORIZONTAL);
    }
    camera->SetFieldOfView(fov);
    camera->SetFieldOfView(fov);
    camera->SetViewFrustumNearFarPlane(host->manualClip);
    if (host->manualClip) {
        const double scale = RootScaleX(mManager);
        camera->SetNearPlane(host->hither * scale);
        camera->SetFarPlane(host->yon * scale);
    }
    camera->SetUseFrameColor(false);
    camera->SetShowTimeCode(false);
    camera->SetDisplaySafeArea(false);
    camera->SetUseAntialiasing(false);
    camera->SetUseAccumulationBuffer(false);
    camera->SetShowGrid(true);
    // A target camera keeps its target, as a target light does.
    if (hostNode->target)
        if (ZVyxNode* target = mManager.FindNode(hostNode->target->GetName().c_str())) node->SetLookAtNode(target);
}

void VyxOrvExport::ExportLight(VyxOrvNode* node, INode* hostNode)
{
    const auto* host = static_cast<const orvhost::GenLight*>(EvalObject(hostNode));
    if (!host->stateValid) return;
    ZVyxLight* light = mManager.CreateLight();
    if (!light) return;
    node->SetNodeAttribute(light);
    bool targeted = false;
    switch (host->kind) {
    case 0: light->SetLightType(ZVyxLight::ePOINT); break;
    case 1: light->SetLightType(ZVyxLight::eSPOT); targeted = true; break;
    case 2: light->SetLightType(ZVyxLight::eINFINITE); break;
    case 3: light->SetLightType(ZVyxLight::eSPOT); break; // a free spot: turned by its node
    case 4: light->SetLightType(ZVyxLight::eINFINITE); targeted = true; break;
    default: break;
    }
    if (targeted && hostNode->target)
        if (ZVyxNode* target = mManager.FindNode(hostNode->target->GetName().c_str())) node->SetLookAtNode(target);
    if (host->kind == 1 || host->kind == 3) light->SetDefaultConeAngle((host->hotspot + host->falloff) * 0.5);
    light->SetGoboPath(node->GetNameWithoutPrefix().Buffer());
    light->SetCastLightOnObject(host->on);
    light->SetDefaultColor(ZVyxColor(host->color.x, host->color.y, host->color.z, 1.0));
    light->SetDefaultIntensity(host->intensity * 100.0);
    light->SetDefaultFog(0.0);
}

void VyxOrvExport::PostProcessScene()
{
    if (!mScene) return;
    for (int i = 0; i < mManager.GetNodeCount(); ++i) {
        mManager.GetNode(i)->SetPivotState(0, 0);
        mManager.GetNode(i)->SetPivotState(1, 0);
    }
    if (PreparePivotSets(mScene->GetRootNode())) {
        const VyxOrvUserParams* params = mParams;
        mScene->GetRootNode()->ConvertPivotAnimation(0, params ? params->GetSamplingRate(false) : 30.0, true);
    }
}

namespace
{
// The pivot set 1 of one node made a copy of its set 0; true for a camera or a light, whose
// geometric offsets leave set 0.
bool PreparePivotSet(ZVyxNode* node)
{
    node->SetRotationSpaceForLimitOnly(0, false);
    node->SetRotationSpaceForLimitOnly(1, false);
    node->SetPostRotation(1, node->GetPostRotation(0));
    node->SetPreRotation(1, node->GetPreRotation(0));
    node->SetRotationOffset(1, node->GetRotationOffset(0));
    node->SetScalingOffset(1, node->GetScalingOffset(0));
    node->SetRotationPivot(1, node->GetRotationPivot(0));
    node->SetScalingPivot(1, node->GetScalingPivot(0));
    int order = 0;
    node->GetRotationOrder(0, order);
    node->SetRotationOrder(1, order);
    node->SetGeometricTranslation(1, node->GetGeometricTranslation(0));
    node->SetGeometricRotation(1, node->GetGeometricRotation(0));
    node->SetGeometricScaling(1, node->GetGeometricScaling(0));
    const ZVyxNodeAttribute* attribute = node->GetNodeAttribute();
    if (!attribute || (attribute->GetAttributeType() != ZVyxNodeAttribute::eCAMERA &&
                       attribute->GetAttributeType() != ZVyxNodeAttribute::eLIGHT))
        return false;
    node->SetGeometricTranslation(0, ZgeTVector(0, 0, 0, 1));
    node->SetGeometricRotation(0, ZgeTVector(0, 0, 0, 1));
    node->SetGeometricScaling(0, ZgeTVector(1, 1, 1, 1));
    return true;
}
} // namespace

bool VyxOrvExport::PreparePivotSets(ZVyxNode* node)
{
    bool has = PreparePivotSet(node);
    // Without recursion: a host's hierarchy may be deeper than the call stack allows.
    ForEachNodeBelow(node, [&has](ZVyxNode* child) { has = PreparePivotSet(child) || has; });
    return has;
}
} // namespace vyxplugins_200602
