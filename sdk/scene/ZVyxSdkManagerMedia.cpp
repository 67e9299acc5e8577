// The manager's creation and destruction of cameras, lights, optical references, videos and
// generic nodes.
#include "sdk/scene/ZVyxCamera.h"
#include "sdk/scene/ZVyxLight.h"
#include "sdk/scene/ZVyxSdkManager.h"
#include "sdk/scene/ZVyxVideo.h"

#include <cstring>

namespace vyxplugins_200602
{
namespace
{
// Deletes a made object the manager could not keep; a scene object leaves its connections first.
template <class T> T* Unkept(T* object)
{
    if constexpr (std::is_base_of_v<ZVyxPlug, T>) object->PrepareForDestroy();
    delete object;
    return nullptr;
}
} // namespace

ZVyxCamera* ZVyxSdkManager::AllocateCamera()
{
    return new ZVyxCamera(this);
}

ZVyxLight* ZVyxSdkManager::AllocateLight()
{
    return new ZVyxLight(this);
}

ZVyxOpticalReference* ZVyxSdkManager::AllocateOpticalReference()
{
    return new ZVyxOpticalReference(this);
}

ZVyxVideo* ZVyxSdkManager::AllocateVideo(const char* name)
{
    return new ZVyxVideo(this, name);
}

ZVyxGenericNode* ZVyxSdkManager::AllocateGenericNode(const char* name)
{
    return name ? new ZVyxGenericNode(this, name) : nullptr;
}

ZVyxCamera* ZVyxSdkManager::CreateCamera()
{
    ZVyxCamera* camera = AllocateCamera();
    return !camera || Register(mAttributes, static_cast<ZVyxNodeAttribute*>(camera)) ? camera : Unkept(camera);
}

ZVyxLight* ZVyxSdkManager::CreateLight()
{
    ZVyxLight* light = AllocateLight();
    return !light || Register(mAttributes, static_cast<ZVyxNodeAttribute*>(light)) ? light : Unkept(light);
}

ZVyxOpticalReference* ZVyxSdkManager::CreateOpticalReference()
{
    ZVyxOpticalReference* reference = AllocateOpticalReference();
    return !reference || Register(mAttributes, static_cast<ZVyxNodeAttribute*>(reference)) ? reference
                                                                                            : Unkept(reference);
}

ZVyxVideo* ZVyxSdkManager::CreateVideo(const char* name)
{
    ZVyxVideo* video = AllocateVideo(MakePrefixedName("Video::", name).Buffer());
    return !video || Register(mVideos, video) ? video : Unkept(video);
}

ZVyxGenericNode* ZVyxSdkManager::CreateGenericNode(const char* name)
{
    ZVyxGenericNode* node = AllocateGenericNode(name);
    return !node || Register(mGenericNodes, node) ? node : Unkept(node);
}

bool ZVyxSdkManager::DestroyVideo(ZVyxVideo* video)
{
    if (!Unregister(mVideos, video)) return false;
    ForgetInScenes(video);
    Unkept(video);
    return true;
}

bool ZVyxSdkManager::DestroyGenericNode(ZVyxGenericNode* node)
{
    if (!Unregister(mGenericNodes, node)) return false;
    // A node still registered with a scene root leaves it, so the registry keeps no freed pointer.
    if (ZVyxSceneRoot* root = node->GetSceneRoot())
    {
        node->SetSceneRoot(nullptr);
        ReleaseGenericNode(root, node);
    }
    Unkept(node);
    return true;
}

ZVyxVideo* ZVyxSdkManager::FindVideo(const char* name, int occurrence)
{
    return FindPrefixed(mVideos, "Video::", name, occurrence);
}

ZVyxGenericNode* ZVyxSdkManager::FindGenericNode(const char* fullName)
{
    return FindFullName(mGenericNodes, fullName);
}

void ZVyxSdkManager::DestroyMediaObjects()
{
    for (ZVyxVideo* video : mVideos)
        if (video) Unkept(video);
    mVideos.Clear();
    // Before the property handles, which a generic node's properties may still name.
    for (ZVyxGenericNode* node : mGenericNodes)
        if (node) Unkept(node);
    mGenericNodes.Clear();
}
} // namespace vyxplugins_200602
