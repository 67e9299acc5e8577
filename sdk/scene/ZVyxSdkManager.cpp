#include "sdk/scene/ZVyxSdkManager.h"

#include "sdk/io/ZMessageLog.h"
#include "sdk/object/ZStream.h"
#include "sdk/object/ZVyxProperty.h"
#include "sdk/object/ZVyxPropertyHandler.h"
#include "sdk/object/ZWorld.h"
#include "sdk/scene/ZVyxCameraSwitcher.h"
#include "sdk/scene/ZVyxNode.h"
#include "sdk/scene/ZVyxNull.h"
#include "sdk/scene/ZVyxScene.h"
#include "sdk/scene/ZVyxSceneClasses.h"
#include "sdk/scene/ZVyxTakeInfo.h"
#include "sdk/scene/ZVyxSkeleton.h"

namespace vyxplugins_200602
{
using namespace vyxplugins_200602_ZBaselib;

namespace
{
const char* const kManagerErrors[ZVyxSdkManager::eErrorCount] = {
    "Object not found", "The root node of a scene is destroyed with its scene (DestroyScene)"};

// Managers share the SDK's global services; the first starts them, the last ends them.
int sLiveManagers = 0;

// The property object of a constraint, character or deformer: the classes whose scene objects
// the manager's object list holds.
bool IsListedPlugClass(const ZObject* object)
{
    if (!object) return false;
    for (int classId : {ZClassIdOf_ZVyxConstraintProperty, ZClassIdOf_ZVyxDeformerProperties})
        if (object->Is(classId)) return true;
    return false;
}

// Stream logs go where the message logs go: the per-user state folder (or the folder set), never
// a folder derived from nothing.
ZString StreamLogFolder()
{
    ZString folder = GetMessageLogFolder();
    if (folder.GetLen() > 1 && folder[folder.GetLen() - 1] == '/') folder = folder.Left(folder.GetLen() - 1);
    return folder;
}

ZVyxObject* OwnerOf(ZObject* object)
{
    if (!object || !object->Is(ZClassIdOf_ZVyxPropertyHandler)) return nullptr;
    return static_cast<ZVyxPropertyHandler*>(object)->GetOwnerObject();
}
// Keeps a made object in its array, or deletes it when the array cannot take it.
template <class T, class Base> T* Keep(ZDynamicArrayTemplate<Base*>& array, T* object)
{
    if (object && AppendGrowing(array, static_cast<Base*>(object)) < 0)
    {
        delete object;
        return nullptr;
    }
    return object;
}
} // namespace

ZVyxSdkManager* ZVyxSdkManager::Create()
{
    return new ZVyxSdkManager();
}

bool ZVyxSdkManager::SetMemoryAllocator(const ZAllocatorRecord* record)
{
    if (sLiveManagers > 0) return false;
    return ZInstallAllocator(record);
}

int ZVyxSdkManager::GetLiveManagerCount()
{
    return sLiveManagers;
}

ZVyxSdkManager::ZVyxSdkManager() : mError(kManagerErrors, eErrorCount)
{
    if (sLiveManagers == 0)
    {
        InitSdkBase();
        SetStreamLogFolderProvider(&StreamLogFolder);
    }
    ++sLiveManagers;
    mObjectList = ZObjectList::Create();
}

ZVyxSdkManager::~ZVyxSdkManager()
{
    // Subclasses have run their own destructors by now, so only this class's destruction order
    // applies; a subclass that adds kinds destroys them in its own destructor.
    ZVyxSdkManager::DestroyAllObjects();
    // A root made on its own and still alive no longer reaches this manager.
    for (ZVyxSceneRoot* root : mSceneRoots)
        root->mManager = nullptr;
    if (mObjectList) mObjectList->Destroy();
    mObjectList = nullptr;
    if (--sLiveManagers == 0) ShutdownSdkBase();
}

void ZVyxSdkManager::Destroy()
{
    delete this;
}

// ---------------------------------------------------------------- allocation

ZVyxScene* ZVyxSdkManager::AllocateScene()
{
    return new ZVyxScene(this);
}

ZVyxThumbnail* ZVyxSdkManager::AllocateThumbnail()
{
    return new ZVyxThumbnail();
}

ZVyxSceneInfo* ZVyxSdkManager::AllocateSceneInfo()
{
    return new ZVyxSceneInfo();
}

ZVyxNode* ZVyxSdkManager::AllocateNode(const char* name)
{
    return new ZVyxNode(this, name);
}

ZVyxNull* ZVyxSdkManager::AllocateNull()
{
    return new ZVyxNull(this);
}

ZVyxSkeleton* ZVyxSdkManager::AllocateSkeleton()
{
    return new ZVyxSkeleton(this);
}

ZVyxProperty* ZVyxSdkManager::AllocatePropertyHandle(ZProperty* property)
{
    return property ? new ZVyxProperty(this, property) : nullptr;
}

ZVyxProperty* ZVyxSdkManager::AllocateUserProperty(const char* name, const char* typeName, const char* label)
{
    return name && label ? new ZVyxProperty(this, name, typeName, label) : nullptr;
}

// ---------------------------------------------------------------- creation

ZVyxScene* ZVyxSdkManager::CreateScene()
{
    return Keep(mScenes, AllocateScene());
}

ZVyxThumbnail* ZVyxSdkManager::CreateThumbnail()
{
    return Keep(mThumbnails, AllocateThumbnail());
}

ZVyxSceneInfo* ZVyxSdkManager::CreateSceneInfo()
{
    return Keep(mSceneInfos, AllocateSceneInfo());
}

bool ZVyxSdkManager::AdoptPlugObject(ZVyxObject* object)
{
    ZObject* handler = object ? object->GetPropertyHandler() : nullptr;
    return handler && mObjectList && mObjectList->Add(HdlZObject(handler)) >= 0;
}

ZVyxNode* ZVyxSdkManager::CreateNode(const char* name)
{
    return Keep(mNodes, AllocateNode(MakePrefixedName("Model::", name).Buffer()));
}

ZVyxNull* ZVyxSdkManager::CreateNull()
{
    return Keep(mAttributes, AllocateNull());
}

ZVyxSkeleton* ZVyxSdkManager::CreateSkeleton()
{
    return Keep(mAttributes, AllocateSkeleton());
}

ZVyxCameraSwitcher* ZVyxSdkManager::CreateCameraSwitcher()
{
    return Keep(mAttributes, new ZVyxCameraSwitcher(this));
}

ZVyxProperty* ZVyxSdkManager::CreateProperty(ZProperty* property)
{
    return Keep(mPropertyHandles, AllocatePropertyHandle(property));
}

void ZVyxSdkManager::CreateProperties(ZProperty* const* properties, int n, ZVyxProperty** handles)
{
    bool together = n > 1;
    for (int i = 0; together && i < n; ++i) together = properties[i] != nullptr;
    ZVyxProperty* block = together ? ZVyxProperty::CreateBlock(this, properties, n) : nullptr;
    if (block) ReserveItems(mPropertyHandles, n);
    for (int i = 0; i < n; ++i)
    {
        ZVyxProperty* handle = !properties[i] ? nullptr : block ? block + i : AllocatePropertyHandle(properties[i]);
        handles[i] = Keep(mPropertyHandles, handle);
    }
}

ZVyxProperty* ZVyxSdkManager::CreateUserProperty(const char* name, const char* typeName, const char* label)
{
    return Keep(mPropertyHandles, AllocateUserProperty(name, typeName, label));
}

ZVyxObject* ZVyxSdkManager::CreateConstraint(const char* name, int constraintType)
{
    using Allocate = ZVyxObject* (ZVyxSdkManager::*)(const char*);
    static const Allocate kAllocate[] = {
        &ZVyxSdkManager::AllocateConstraintPosition, &ZVyxSdkManager::AllocateConstraintRotation,
        &ZVyxSdkManager::AllocateConstraintScale,    &ZVyxSdkManager::AllocateConstraintParent,
        &ZVyxSdkManager::AllocateConstraintSingleChainIK, &ZVyxSdkManager::AllocateConstraintAim};
    if (constraintType < eConstraintPosition || constraintType > eConstraintAim) return nullptr;
    ZVyxObject* constraint = (this->*kAllocate[constraintType - 1])(MakePrefixedName("Constraint::", name).Buffer());
    if (constraint && !AdoptPlugObject(constraint))
    {
        delete constraint;
        return nullptr;
    }
    return constraint;
}

// ---------------------------------------------------------------- counts

int ZVyxSdkManager::GetConstraintCount() const
{
    int count = 0;
    for (int i = 0; mObjectList && i < mObjectList->GetCount(); ++i)
    {
        ZObject* object = mObjectList->GetObjectAt(i);
        if (object && object->Is(ZClassIdOf_ZVyxConstraintProperty)) ++count;
    }
    return count;
}

// ---------------------------------------------------------------- destruction

template <class T> bool ZVyxSdkManager::Unregister(ZDynamicArrayTemplate<T*>& array, const T* object, int* hint)
{
    const int n = array.GetCount();
    int at = -1;
    if (object && hint && *hint >= 0 && *hint < n && array[*hint] == object)
        at = *hint;
    else if (object)
        at = array.FindPrevious(n, const_cast<T*>(object));
    if (at < 0)
    {
        mError.SetErrorCode(eObjectNotFound);
        return false;
    }
    array.RemoveAt(at);
    if (hint) *hint = at - 1;
    return true;
}

namespace
{
// The slot of object, searched outward from hint (every slot once), or from the end without one.
template <class T> int FindNearSlot(const ZDynamicArrayTemplate<T*>& array, const T* object, int hint)
{
    const int n = array.GetCount();
    if (hint < 0 || hint >= n) return array.FindPrevious(n, const_cast<T*>(object));
    for (int d = 0; hint - d >= 0 || hint + d < n; ++d)
    {
        if (hint + d < n && array[hint + d] == object) return hint + d;
        if (d > 0 && hint - d >= 0 && array[hint - d] == object) return hint - d;
    }
    return -1;
}
} // namespace

template <class T>
bool ZVyxSdkManager::Withdraw(ZDynamicArrayTemplate<T*>& array, const T* object, RemovalBatch& batch)
{
    if (!batch.mActive) return Unregister(array, object);
    const int at = object ? FindNearSlot(array, object, batch.mHint) : -1;
    if (at < 0)
    {
        mError.SetErrorCode(eObjectNotFound);
        return false;
    }
    array[at] = nullptr;
    batch.mHint = at;
    if (batch.mFirst < 0 || at < batch.mFirst) batch.mFirst = at;
    return true;
}

template <class T> void ZVyxSdkManager::CloseUp(ZDynamicArrayTemplate<T*>& array, RemovalBatch& batch)
{
    // The arrays hold no null otherwise: every empty slot is one the batch made.
    if (batch.mFirst >= 0)
    {
        int kept = batch.mFirst;
        for (int i = batch.mFirst; i < array.GetCount(); ++i)
            if (array[i]) array[kept++] = array[i];
        array.SetCount(kept);
    }
    batch = RemovalBatch();
}

bool ZVyxSdkManager::DestroyScene(ZVyxScene* scene, bool recursive)
{
    if (!Unregister(mScenes, scene)) return false;
    ZVyxNode* root = recursive ? scene->GetRootNode() : nullptr;
    delete scene;
    return !recursive || !root || DestroyNode(root, true);
}

void ZVyxSdkManager::ForgetInScenes(const ZVyxTakeNodeContainer* object)
{
    for (ZVyxSceneRoot* root : mSceneRoots)
        root->Forget(object);
}

void ZVyxSdkManager::RemoveSceneRoot(const ZVyxSceneRoot* root)
{
    for (int i = mSceneRoots.GetCount() - 1; i >= 0; --i)
        if (mSceneRoots[i] == root)
        {
            mSceneRoots.RemoveAt(i);
            return;
        }
}

bool ZVyxSdkManager::DestroyThumbnail(ZVyxThumbnail* thumbnail)
{
    if (!Unregister(mThumbnails, thumbnail)) return false;
    delete thumbnail;
    return true;
}

bool ZVyxSdkManager::DestroySceneInfo(ZVyxSceneInfo* info)
{
    if (!Unregister(mSceneInfos, info)) return false;
    delete info;
    return true;
}

bool ZVyxSdkManager::DestroyNode(ZVyxNode* node, bool recursive)
{
    // A scene's root goes with its scene: a scene without one could neither be walked nor saved.
    for (const ZVyxScene* scene : mScenes)
        if (node && scene && scene->GetRootNode() == node)
        {
            mError.SetErrorCode(eSceneRootNode);
            return false;
        }
    const bool outermost = recursive && !mNodeRemovals.mActive;
    if (outermost) mNodeRemovals.mActive = mAttributeRemovals.mActive = true;
    const bool result = DestroyNodeWithdrawn(node, recursive);
    if (outermost)
    {
        CloseUp(mNodes, mNodeRemovals);
        CloseUp(mAttributes, mAttributeRemovals);
    }
    return result;
}

bool ZVyxSdkManager::DestroyNodeWithdrawn(ZVyxNode* node, bool recursive)
{
    if (!Withdraw(mNodes, node, mNodeRemovals)) return false;
    ForgetNode(node);
    bool result = true;
    // Children go before their parent, last child first, with an explicit stack: destroying a
    // deep chain never recurses once per level.
    ZDynamicArrayTemplate<ZVyxNode*> pending{16};
    pending.Add(node);
    while (pending.GetCount() > 0)
    {
        ZVyxNode* top = pending.GetLast();
        if (recursive)
        {
            if (const int n = top->GetChildCount(false); n > 0)
            {
                ZVyxNode* child = top->GetChild(n - 1);
                if (Withdraw(mNodes, child, mNodeRemovals))
                {
                    ForgetNode(child);
                    pending.Add(child);
                }
                else
                {
                    result = false;
                    // A child this manager does not hold still leaves the node, so the walk ends.
                    top->RemoveChild(child);
                }
                continue;
            }
            if (ZVyxNodeAttribute* attribute = top->GetNodeAttribute())
            {
                // The node's takes go now rather than with it, and the attribute's channels in
                // them, so that detaching does not take those out one by one.
                top->ClearTakeNodes();
                // A mesh other nodes share stays with them.
                top->SetNodeAttribute(nullptr);
                if (attribute->GetNodeCount() == 0 && !DestroyNodeAttribute(attribute)) result = false;
            }
        }
        pending.RemoveAt(pending.GetCount() - 1);
        top->PrepareForDestroy();
        delete top;
    }
    return result;
}

bool ZVyxSdkManager::DestroyNodeAttribute(ZVyxNodeAttribute* attribute)
{
    if (!Withdraw(mAttributes, attribute, mAttributeRemovals)) return false;
    for (ZVyxScene* scene : mScenes)
        if (scene) scene->ForgetNodeAttribute(attribute);
    // An attached attribute leaves its nodes first, so that none keeps a pointer to it.
    ZVyxNode::DetachFromAllNodes(attribute);
    delete attribute;
    return true;
}

bool ZVyxSdkManager::DestroyPropertyHandle(ZVyxProperty* handle)
{
    // An object's handles were made together and go together, last first: the next one lies
    // just before the slot the last one left, however many newer objects' handles follow (a
    // search from the end passed them all for every handle of every control set plug).
    if (!Unregister(mPropertyHandles, handle, &mHandleHint)) return false;
    delete handle;
    return true;
}

bool ZVyxSdkManager::DestroyPlugObject(ZVyxObject* object)
{
    ZObject* handler = object ? object->GetPropertyHandler() : nullptr;
    const int at = handler && mObjectList ? mObjectList->IndexOf(HdlZObject(handler)) : -1;
    if (at < 0)
    {
        mError.SetErrorCode(eObjectNotFound);
        return false;
    }
    mObjectList->RemoveAt(at);
    delete object;
    return true;
}

bool ZVyxSdkManager::DestroyMediaConverterRegistry(ZMediaConverterRegistry* registry)
{
    if (!Unregister(mMediaRegistries, registry)) return false;
    DeleteMediaConverterRegistry(registry);
    return true;
}

bool ZVyxSdkManager::DestroyExporter(ZVyxExporter* exporter)
{
    if (!Unregister(mExporters, exporter)) return false;
    DeleteExporter(exporter);
    return true;
}

bool ZVyxSdkManager::DestroyImporter(ZVyxImporter* importer)
{
    if (!Unregister(mImporters, importer)) return false;
    DeleteImporter(importer);
    return true;
}

void ZVyxSdkManager::DestroyAllObjects()
{
    // The front ends go first: an importer gives its scene information back to the manager.
    for (ZVyxExporter* exporter : mExporters) DeleteExporter(exporter);
    mExporters.Clear();
    for (ZVyxImporter* importer : mImporters) DeleteImporter(importer);
    mImporters.Clear();
    // A scene destroys its switcher node through the manager, so the node array is still whole.
    while (mScenes.GetCount() > 0)
    {
        ZVyxScene* scene = mScenes[0];
        mScenes.RemoveAt(0);
        delete scene;
    }
    for (ZVyxNodeAttribute* attribute : mAttributes)
    {
        // Detached first, so that the nodes destroyed next find no freed attribute.
        if (attribute) ZVyxNode::DetachFromAllNodes(attribute);
        delete attribute;
    }
    mAttributes.Clear();
    for (ZVyxNode* node : mNodes)
        if (node) node->PrepareForDestroy();
    for (ZVyxNode* node : mNodes) delete node;
    mNodes.Clear();
    DestroyGeometryObjects();
    DestroyMediaObjects();
    DestroyPoses();
    for (ZVyxThumbnail* thumbnail : mThumbnails) delete thumbnail;
    mThumbnails.Clear();
    for (ZVyxSceneInfo* info : mSceneInfos) delete info;
    mSceneInfos.Clear();
    for (ZMediaConverterRegistry* registry : mMediaRegistries) DeleteMediaConverterRegistry(registry);
    mMediaRegistries.Clear();
    for (int i = mObjectList ? mObjectList->GetCount() - 1 : -1; i >= 0; --i)
    {
        ZObject* object = mObjectList->GetObjectAt(i);
        ZVyxObject* owner = IsListedPlugClass(object) ? OwnerOf(object) : nullptr;
        mObjectList->RemoveAt(i);
        delete owner;
    }
    // Last: the objects above let go of their handles as they go.
    for (ZVyxProperty* handle : mPropertyHandles) delete handle;
    mPropertyHandles.Clear();
}

// The geometry kinds unregister through the same template (ZVyxSdkManagerGeometry.cpp).
template bool ZVyxSdkManager::Unregister(ZDynamicArrayTemplate<ZVyxLink*>&, const ZVyxLink*, int*);
template bool ZVyxSdkManager::Unregister(ZDynamicArrayTemplate<ZVyxGeometryConverter*>&,
                                         const ZVyxGeometryConverter*, int*);
template bool ZVyxSdkManager::Unregister(ZDynamicArrayTemplate<ZVyxMaterial*>&, const ZVyxMaterial*, int*);
template bool ZVyxSdkManager::Unregister(ZDynamicArrayTemplate<ZVyxShape*>&, const ZVyxShape*, int*);
template bool ZVyxSdkManager::Unregister(ZDynamicArrayTemplate<ZVyxTexture*>&, const ZVyxTexture*, int*);
template bool ZVyxSdkManager::Unregister(ZDynamicArrayTemplate<ZVyxVideo*>&, const ZVyxVideo*, int*);
template bool ZVyxSdkManager::Unregister(ZDynamicArrayTemplate<ZVyxGenericNode*>&, const ZVyxGenericNode*, int*);
template bool ZVyxSdkManager::Unregister(ZDynamicArrayTemplate<ZVyxPose*>&, const ZVyxPose*, int*);
} // namespace vyxplugins_200602
