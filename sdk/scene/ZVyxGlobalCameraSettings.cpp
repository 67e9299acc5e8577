/*
 * Keeps the producer cameras and their hidden nodes in two parallel arrays indexed by place, and
 * fills them from one table of defaults. The constructor goes through RestoreDefaultSettings,
 * which first makes what is missing and then resets the cameras. The objects come from the SDK
 * manager and others may destroy them, so the Forget methods empty a place that the destructor
 * would otherwise destroy again. Nodes read from a file are tracked apart from these, by handle,
 * and go through DestroyReadProducerNodes.
 */
#include "sdk/scene/ZVyxGlobalCameraSettings.h"

#include "sdk/scene/ZVyxCamera.h"
#include "sdk/scene/ZVyxNode.h"
#include "sdk/scene/ZVyxNodeProperties.h"
#include "sdk/scene/ZVyxScene.h"
#include "sdk/scene/ZVyxSceneClasses.h"
#include "sdk/scene/ZVyxSdkManager.h"

#include <cstring>

namespace vyxplugins_200602
{
using namespace vyxplugins_200602_ZBaselib;

namespace
{
// Indexed by EError, so the texts must stay in the order of that enum.
const char* const kErrors[ZVyxGlobalCameraSettings::eErrorCount] = {"Null parameter.", "Unknown camera name."};

struct ProducerDefaults
{
    const char* mName;
    // Cast straight to ZVyxCamera::ECameraProjectionType when the defaults are applied.
    int mProjection;
    double mNear;
    double mFar;
    double mPosition[3];
    double mUp[3];
};
// Rows are read by place and must follow EProducer. Top and Bottom sit on the Y axis and take -Z
// as up, because a Y up vector would be parallel to a view along that axis.
const ProducerDefaults kProducers[ZVyxGlobalCameraSettings::eProducerCount] = {
    {"Producer Perspective", 0, 10.0, 4000.0, {0, 71.3, 287.5}, {0, 1, 0}},
    {"Producer Top", 1, 1.0, 30000.0, {0, 4000, 0}, {0, 0, -1}},
    {"Producer Bottom", 1, 1.0, 30000.0, {0, -4000, 0}, {0, 0, -1}},
    {"Producer Front", 1, 1.0, 30000.0, {0, 0, 4000}, {0, 1, 0}},
    {"Producer Back", 1, 1.0, 30000.0, {0, 0, -4000}, {0, 1, 0}},
    {"Producer Right", 1, 1.0, 30000.0, {4000, 0, 0}, {0, 1, 0}},
    {"Producer Left", 1, 1.0, 30000.0, {-4000, 0, 0}, {0, 1, 0}}};

// The order in which a read producer camera's name is compared.
const int kCopyOrder[ZVyxGlobalCameraSettings::eProducerCount] = {
    ZVyxGlobalCameraSettings::ePerspective, ZVyxGlobalCameraSettings::eTop,   ZVyxGlobalCameraSettings::eFront,
    ZVyxGlobalCameraSettings::eBack,        ZVyxGlobalCameraSettings::eRight, ZVyxGlobalCameraSettings::eLeft,
    ZVyxGlobalCameraSettings::eBottom};
} // namespace

// Both arrays start out null, so this first restore makes the whole set. With a null manager the
// places stay empty and the getters answer null.
ZVyxGlobalCameraSettings::ZVyxGlobalCameraSettings(ZVyxSdkManager* manager, ZVyxScene* scene)
    : mManager(manager), mScene(scene), mDefaultCamera(""), mError(kErrors, eErrorCount)
{
    RestoreDefaultSettings();
}

void ZVyxGlobalCameraSettings::MakeMissingProducers()
{
    if (!mManager) return;
    for (int i = 0; i < eProducerCount; ++i)
        if (!mCameras[i]) mCameras[i] = mManager->CreateCamera();
    // The cameras are made in a pass of their own before this one, so a new node finds its camera
    // ready to attach.
    for (int i = 0; i < eProducerCount; ++i)
    {
        if (mNodes[i]) continue;
        mNodes[i] = mManager->CreateNode(kProducers[i].mName);
        if (!mNodes[i]) continue;
        if (mCameras[i]) mNodes[i]->SetNodeAttribute(mCameras[i]);
        mNodes[i]->SetVisibility(false);
    }
}

void ZVyxGlobalCameraSettings::ForgetNode(const ZVyxNode* node)
{
    // The null test matters: a null node would match each place without a node and drop the camera
    // kept there.
    for (int i = 0; node && i < eProducerCount; ++i)
        if (mNodes[i] == node)
        {
            // Its camera goes with it, or stays with the manager unattached: not ours any more.
            mNodes[i] = nullptr;
            mCameras[i] = nullptr;
        }
}

void ZVyxGlobalCameraSettings::ForgetNodeAttribute(const ZVyxNodeAttribute* attribute)
{
    for (int i = 0; attribute && i < eProducerCount; ++i)
        if (static_cast<const ZVyxNodeAttribute*>(mCameras[i]) == attribute) mCameras[i] = nullptr;
}

ZVyxGlobalCameraSettings::~ZVyxGlobalCameraSettings()
{
    DestroyReadProducerNodes();
    for (int i = 0; i < eProducerCount; ++i)
    {
        // A camera is destroyed by itself only where no node holds the place.
        if (mNodes[i] && mManager) mManager->DestroyNode(mNodes[i], true);
        else if (mCameras[i] && mManager)
            mManager->DestroyNodeAttribute(mCameras[i]);
        mNodes[i] = nullptr;
        mCameras[i] = nullptr;
    }
}

ZVyxCamera* ZVyxGlobalCameraSettings::GetProducerCamera(int place) const
{
    return place >= 0 && place < eProducerCount ? mCameras[place] : nullptr;
}

ZVyxNode* ZVyxGlobalCameraSettings::GetProducerNode(int place) const
{
    return place >= 0 && place < eProducerCount ? mNodes[place] : nullptr;
}

void ZVyxGlobalCameraSettings::RestoreDefaultSettings()
{
    // Set directly rather than through SetDefaultCamera, so no lookup is needed and no error can
    // be recorded.
    mDefaultCamera = "Producer Perspective";
    mDefaultViewingMode = 0;
    // A producer camera a caller destroyed is made again: the defaults are a new scene's.
    MakeMissingProducers();
    for (int i = 0; i < eProducerCount; ++i)
    {
        ZVyxCamera* camera = mCameras[i];
        if (!camera) continue;
        const ProducerDefaults& d = kProducers[i];
        // The translation is written once, at the producer's place.
        camera->Reset(ZgeTVector(d.mPosition[0], d.mPosition[1], d.mPosition[2], 1.0));
        camera->SetFieldOfView(40.0);
        // Computed from the same 40 degrees as the field of view above; change both together or
        // the two will describe different lenses.
        camera->SetDefaultFocalLength(camera->ComputeFocalLength(40.0));
        camera->SetCameraProjectionType(static_cast<ZVyxCamera::ECameraProjectionType>(d.mProjection));
        camera->SetNearPlane(d.mNear);
        camera->SetFarPlane(d.mFar);
        camera->SetUpVector(ZgeTVector(d.mUp[0], d.mUp[1], d.mUp[2], 1.0));
    }
}

// Tries the fixed names first and searches the scene's tree only when none of them matches. On
// failure the earlier default camera stays; success records no error code.
bool ZVyxGlobalCameraSettings::SetDefaultCamera(const char* name)
{
    if (!name)
    {
        mError.SetErrorCode(eNullParameter);
        return false;
    }
    // The comparison is case-sensitive: "producer top" is not taken for "Producer Top" and is
    // accepted only if the scene has a node of that name.
    bool known = strcmp(name, "Camera Switcher") == 0;
    for (int i = 0; !known && i < eProducerCount; ++i) known = strcmp(name, kProducers[i].mName) == 0;
    if (!known)
    {
        ZVyxNode* root = mScene ? mScene->GetRootNode() : nullptr;
        known = root && root->FindChild(name, true);
    }
    if (!known)
    {
        mError.SetErrorCode(eUnknownCameraName);
        return false;
    }
    mDefaultCamera = name;
    return true;
}

ZVyxGlobalCameraSettings& ZVyxGlobalCameraSettings::operator=(const ZVyxGlobalCameraSettings& other)
{
    if (&other == this) return *this;
    mDefaultCamera = other.mDefaultCamera;
    mDefaultViewingMode = other.mDefaultViewingMode;
    // Settings are copied into the existing cameras, so pointers handed out earlier stay valid. A
    // place empty on either side is skipped.
    for (int i = 0; i < eProducerCount; ++i)
        if (mCameras[i] && other.mCameras[i]) *mCameras[i] = *other.mCameras[i];
    return *this;
}

void ZVyxGlobalCameraSettings::CopyProducerCamera(ZString name, const ZVyxCamera* camera)
{
    if (name.IsEmpty() || !camera) return;
    // The table's names all differ, so at most one place matches and the order does not change the
    // result.
    for (int place : kCopyOrder)
    {
        if (name != kProducers[place].mName) continue;
        if (mCameras[place]) *mCameras[place] = *camera;
        return;
    }
}

void ZVyxGlobalCameraSettings::KeepReadProducerNode(ZVyxNode* node)
{
    // A node without a property handler is not kept, since the handler is what leads back to the
    // node later.
    if (ZObject* handler = node ? node->GetPropertyHandler() : nullptr) mReadNodes.emplace_back(handler);
}

void ZVyxGlobalCameraSettings::DestroyReadProducerNodes()
{
    ZHookVector<HdlZObject> held;
    // The list is emptied before anything is destroyed, so the loop runs over a local copy that
    // calls made during the destruction cannot change.
    held.swap(mReadNodes);
    for (const HdlZObject& handle : held)
    {
        ZPlug* plug = handle.Get();
        // The handle may resolve to nothing or to another class, so the class is checked before
        // the downcast.
        ZVyxNode* node = plug && plug->Is(ZClassIdOf_ZVyxNodeProperties) ? static_cast<ZVyxNodeProperties*>(plug)->GetNode()
                                                                         : nullptr;
        // One that joined the tree goes with it.
        if (node && !node->GetParent() && mManager) mManager->DestroyNode(node, true);
    }
}
} // namespace vyxplugins_200602
