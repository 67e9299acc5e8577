/*
 * Owns a scene's root, camera switcher node, settings and take information, and lists poses it
 * does not delete. Nodes, materials, textures and constraints are reached through mSceneRoot, and
 * nodes are destroyed through the manager. Take operations first gather the take containers into
 * one array and then act on each. Clear empties the scene without replacing its root, and
 * SwapContents exchanges the contents of two scenes by their pointers.
 */
#include "sdk/scene/ZVyxScene.h"

#include "sdk/scene/ZVyxCameraSwitcher.h"
#include "sdk/scene/ZVyxGlobalCameraSettings.h"
#include "sdk/scene/ZVyxNode.h"
#include "sdk/scene/ZVyxSceneClasses.h"
#include "sdk/scene/ZVyxSdkManager.h"
#include "sdk/scene/ZVyxTakeNodeContainer.h"
#include "sdk/scene/ZVyxVideo.h"

#include <cstring>
#include <utility>

namespace vyxplugins_200602
{
using namespace vyxplugins_200602_ZBaselib;

namespace
{
// The position in the array is the error code: 0 for take errors, which are reported with a fuller
// message where they arise, and 1 for kCharacterPoseNested. A new text must also raise the count
// of 2 given to mError.
const char* const kSceneErrors[2] = {"Take error.", "Character poses cannot nest"};
constexpr int kCharacterPoseNested = 1;

// The node is not hung under the root here, which is why the scene destroys it and adds it to take
// operations separately. Without a manager there is none, so users of mCameraSwitcherNode test it
// for null.
ZVyxNode* CreateSwitcherNode(ZVyxSdkManager* manager)
{
    ZVyxNode* node = manager ? manager->CreateNode("Camera Switcher") : nullptr;
    if (!node) return nullptr;
    node->SetVisibility(false);
    node->SetShadingMode(1);
    if (ZVyxCameraSwitcher* switcher = manager->CreateCameraSwitcher()) node->SetNodeAttribute(switcher);
    return node;
}
} // namespace

ZVyxScene::ZVyxScene(ZVyxSdkManager* manager)
    : mManager(manager), mSceneRoot(new ZVyxSceneRoot(manager)), mCameraSwitcherNode(CreateSwitcherNode(manager)),
      mLightSettings(new ZVyxGlobalLightSettings), mCameraSettings(new ZVyxGlobalCameraSettings(manager, this)),
      mTimeSettings(new ZVyxGlobalTimeSettings), mError(kSceneErrors, 2)
{
}

ZVyxScene::~ZVyxScene()
{
    // Done first, while mSceneRoot still exists. With false the generic nodes are only detached,
    // whereas Clear destroys them. The settings are deleted after the nodes, so a ForgetNode call
    // made while nodes go still finds mCameraSettings.
    ReleaseGenericNodes(false);
    delete mSceneRoot;
    mSceneRoot = nullptr;
    if (mCameraSwitcherNode && mManager) mManager->DestroyNode(mCameraSwitcherNode, true);
    mCameraSwitcherNode = nullptr;
    if (mSceneInfo && mManager) mManager->DestroySceneInfo(mSceneInfo);
    mSceneInfo = nullptr;
    DestroyOwnedObjects(mControlSetPlugs);
    DestroyOwnedObjects(mCharacterPoses);
    mPoses.Clear();
    delete mLightSettings;
    delete mCameraSettings;
    delete mTimeSettings;
    ClearTakeInfoArray(mTakeInfos);
}

ZVyxNode* ZVyxScene::GetRootNode() const
{
    return mSceneRoot ? mSceneRoot->GetRootNode() : nullptr;
}

void ZVyxScene::ForgetNode(const ZVyxNode* node)
{
    if (mCameraSettings) mCameraSettings->ForgetNode(node);
    if (!node || node != mCameraSwitcherNode) return;
    // The pointer is dropped without destroying the node. With mSwitcherMadeHere false, the next
    // Clear makes a new one.
    mCameraSwitcherNode = nullptr;
    mSwitcherMadeHere = false;
}

void ZVyxScene::ForgetNodeAttribute(const ZVyxNodeAttribute* attribute)
{
    if (mCameraSettings) mCameraSettings->ForgetNodeAttribute(attribute);
}

void ZVyxScene::SetCameraSwitcherNode(ZVyxNode* node)
{
    // Destroying the node that is to be kept would leave a dangling pointer.
    if (node == mCameraSwitcherNode) return;
    if (mCameraSwitcherNode && mManager) mManager->DestroyNode(mCameraSwitcherNode, true);
    mCameraSwitcherNode = node;
    // The scene owns the node from now on. The flag marks it as given from outside, which makes
    // Clear replace it instead of resetting it.
    mSwitcherMadeHere = false;
}

// ---------------------------------------------------------------- owned scene objects

int ZVyxScene::AppendOwned(ZDynamicArrayTemplate<ZVyxObject*>& objects, ZVyxObject* object)
{
    if (!object) return -1;
    // Takes ownership even when it fails: an object the array cannot hold is destroyed here, so
    // the caller gets -1 and must not delete it again.
    const int index = objects.Add(object);
    if (index < 0)
    {
        object->PrepareForDestroy();
        delete object;
    }
    return index;
}

void ZVyxScene::DestroyOwnedObjectAt(ZDynamicArrayTemplate<ZVyxObject*>& objects, int index)
{
    ZVyxObject* object = objects.GetAt(index);
    if (!object) return;
    objects.RemoveAt(index);
    object->PrepareForDestroy();
    delete object;
}

// Needs lists without null entries, which AppendOwned ensures: a null at index 0 would be skipped
// without being removed, and the loop would not end.
void ZVyxScene::DestroyOwnedObjects(ZDynamicArrayTemplate<ZVyxObject*>& objects)
{
    while (objects.GetCount() > 0) DestroyOwnedObjectAt(objects, 0);
}

bool ZVyxScene::AddConstraint(ZVyxObject* constraint)
{
    return GiveConstraintSceneRoot(constraint, mSceneRoot);
}

int ZVyxScene::CreateCharacter(const char* name)
{
    ZVyxObject* character = ConstructCharacter(mManager, MakePrefixedName("Constraint::", name).Buffer());
    if (!character) return -1;
    // The character joins the scene root before the manager adopts it, so a failed adoption has to
    // take it out of the root before deleting it, or the root would keep a dangling pointer.
    GiveConstraintSceneRoot(character, mSceneRoot);
    if (!mManager || !mManager->AdoptPlugObject(character))
    {
        mSceneRoot->RemoveConstraint(character);
        delete character;
        return -1;
    }
    // Relies on the root listing a new character last.
    return GetCharacterCount() - 1;
}

void ZVyxScene::DestroyCharacter(int index)
{
    ZVyxObject* character = index >= 0 && index < GetCharacterCount() ? GetCharacter(index) : nullptr;
    if (!character) return;
    mSceneRoot->RemoveConstraint(character);
    if (mManager) mManager->DestroyObject(character);
}

int ZVyxScene::CreateControlSetPlug(const char* name)
{
    return AppendOwned(mControlSetPlugs,
                       ConstructControlSetPlug(mManager, MakePrefixedName("ControlSetPlug::", name).Buffer()));
}

void ZVyxScene::DestroyControlSetPlug(int index)
{
    DestroyOwnedObjectAt(mControlSetPlugs, index);
}

int ZVyxScene::CreateCharacterPose(const char* name)
{
    // A pose inside a pose's scene would nest scenes without a bound (copying and destroying
    // recurse through them); files hold one level.
    if (mCharacterPoseScene)
    {
        mError.SetErrorCode(kCharacterPoseNested);
        return -1;
    }
    return AppendOwned(mCharacterPoses, ConstructCharacterPose(mManager, MakePrefixedName("Pose::", name).Buffer()));
}

void ZVyxScene::DestroyCharacterPose(int index)
{
    DestroyOwnedObjectAt(mCharacterPoses, index);
}

bool ZVyxScene::AddPose(ZVyxPose* pose)
{
    // Only the pointer is listed: Clear and the destructor empty this list without deleting the
    // poses.
    mPoses.Add(pose);
    return true;
}

bool ZVyxScene::RemovePose(ZVyxPose* pose)
{
    const int at = mPoses.Find(pose);
    return at >= 0 && RemovePoseAt(at);
}

bool ZVyxScene::RemovePoseAt(int index)
{
    if (!mPoses.IsValidIndex(index)) return false;
    mPoses.RemoveAt(index);
    return true;
}

// ---------------------------------------------------------------- arrays for callers

void ZVyxScene::FillNodeArray(ZDynamicArrayTemplate<ZVyxNode*>& nodes) const
{
    nodes.Clear();
    for (int i = 0; i < mSceneRoot->GetNodeCount(); ++i) nodes.Add(mSceneRoot->GetNode(i));
}

void ZVyxScene::FillMaterialArray(ZDynamicArrayTemplate<ZVyxTakeNodeContainer*>& materials) const
{
    materials.Clear();
    for (int i = 0; i < mSceneRoot->GetMaterialCount(); ++i) materials.Add(mSceneRoot->GetMaterial(i));
}

void ZVyxScene::FillTextureArray(ZDynamicArrayTemplate<ZVyxTakeNodeContainer*>& textures) const
{
    textures.Clear();
    for (int i = 0; i < mSceneRoot->GetTextureCount(); ++i) textures.Add(mSceneRoot->GetTexture(i));
}

void ZVyxScene::FillPoseArray(ZDynamicArrayTemplate<ZVyxPose*>& poses) const
{
    poses = mPoses;
}

// ---------------------------------------------------------------- takes

namespace
{
// The generic nodes and the listed objects (constraints, characters, deformers): they follow the
// current take, but CreateTake gives them none.
void CollectTakeFollowers(ZVyxSceneRoot* root, ZDynamicArrayTemplate<ZVyxTakeNodeContainer*>& containers)
{
    for (int i = 0; i < root->GetGenericNodeCount(); ++i) containers.Add(root->GetGenericNode(i));
    // Every listed object is a take node container.
    for (int i = 0; i < root->GetListedObjectCount(); ++i)
        containers.Add(static_cast<ZVyxTakeNodeContainer*>(root->GetListedObject(i)));
}
} // namespace

// Appends to the array without clearing it, which lets FillTakeNameArray add more kinds
// afterwards. With all false it gathers what CreateTake and RemoveTake act on; with true, as for
// SetCurrentTake, the followers come too. Users test the entries for null.
void ZVyxScene::CollectTakeContainers(ZDynamicArrayTemplate<ZVyxTakeNodeContainer*>& containers, bool all) const
{
    if (mCameraSwitcherNode) containers.Add(mCameraSwitcherNode);
    for (int i = 0; i < mSceneRoot->GetNodeCount(); ++i) containers.Add(mSceneRoot->GetNode(i));
    for (int i = 0; i < mSceneRoot->GetTextureCount(); ++i) containers.Add(mSceneRoot->GetTexture(i));
    for (int i = 0; i < mSceneRoot->GetMaterialCount(); ++i) containers.Add(mSceneRoot->GetMaterial(i));
    if (all) CollectTakeFollowers(mSceneRoot, containers);
}

template <class Operation>
bool ZVyxScene::ForEachTakeContainer(bool all, const char* name, const char* error, Operation operation)
{
    ZDynamicArrayTemplate<ZVyxTakeNodeContainer*> containers;
    CollectTakeContainers(containers, all);
    bool result = true;
    // A failure does not stop the loop, so the other containers still get the operation and one
    // message is reported at the end. Creating Run where one node has it already still gives Run
    // to the others, and the answer is false.
    for (ZVyxTakeNodeContainer* container : containers)
        if (container && !operation(container)) result = false;
    if (!result)
    {
        ZString message(error);
        message += name ? name : "";
        mError.SetErrorCodeWithText(0, message.Buffer());
    }
    return result;
}

bool ZVyxScene::CreateTake(const char* name)
{
    return ForEachTakeContainer(false, name, "At least one node, texture or material already has a take called ",
                                [name](ZVyxTakeNodeContainer* c) { return c->CreateTakeNode(name) != nullptr; });
}

bool ZVyxScene::RemoveTake(const char* name)
{
    return ForEachTakeContainer(false, name, "Not all nodes, textures and materials have a take called ",
                                [name](ZVyxTakeNodeContainer* c) { return c->RemoveTakeNode(name); });
}

bool ZVyxScene::SetCurrentTake(const char* name)
{
    // A take that neither an object nor the take information has is refused, and the call
    // changes nothing; an empty name makes none current. An object that lacks a take others
    // have falls back to its take node 0, as after CreateTake a follower does.
    ZDynamicArrayTemplate<ZVyxTakeNodeContainer*> containers;
    CollectTakeContainers(containers, true);
    const ZString wanted(name ? name : "");
    // Decided before anything changes. A null name makes wanted empty and known true, and the test
    // in the loop then stops short of HasTakeNode, so that call never sees null.
    bool known = wanted.IsEmpty() || GetTakeInfo(wanted) != nullptr;
    for (ZVyxTakeNodeContainer* container : containers)
        known = known || (container && container->HasTakeNode(name));
    if (!known)
    {
        ZString message("No node, texture or material has a take called ");
        message += wanted;
        mError.SetErrorCodeWithText(0, message.Buffer());
        return false;
    }
    mCurrentTakeName = wanted;
    for (ZVyxTakeNodeContainer* container : containers)
        if (container) container->SetCurrentTakeNode(wanted.Buffer());
    return true;
}

void ZVyxScene::FillTakeNameArray(ZStringArray& names) const
{
    // The strings put in the array belong to the caller, who frees them with ZStringArrayDeleteAll
    // as HasTakeName does; what it held before is freed here.
    ZStringArrayDeleteAll(names);
    ZDynamicArrayTemplate<ZVyxTakeNodeContainer*> containers;
    CollectTakeContainers(containers, false);
    for (int i = 0; i < mSceneRoot->GetGenericNodeCount(); ++i) containers.Add(mSceneRoot->GetGenericNode(i));
    // Constraints and characters; deformers are not visited.
    for (int i = 0; i < mSceneRoot->GetConstraintCount(); ++i)
        containers.Add(static_cast<ZVyxTakeNodeContainer*>(mSceneRoot->GetConstraint(i)));
    for (ZVyxTakeNodeContainer* container : containers)
    {
        for (int t = 0; container && t < container->GetTakeNodeCount(); ++t)
        {
            const char* name = container->GetTakeNodeName(t);
            bool known = false;
            // Each name is kept once, in the order first met: one container with Default and Run
            // and another with Run and Walk give Default, Run, Walk.
            for (const ZString* existing : names) known = known || *existing == name;
            if (known) continue;
            ZString* copy = new ZString(name);
            if (copy && names.Add(copy) < 0) delete copy;
        }
    }
}

bool ZVyxScene::HasTakeName(const ZString& name) const
{
    ZStringArray names;
    FillTakeNameArray(names);
    bool found = false;
    for (const ZString* existing : names) found = found || *existing == name;
    ZStringArrayDeleteAll(names);
    return found;
}

ZVyxTakeInfo* ZVyxScene::GetTakeInfo(const ZString& name) const
{
    for (ZVyxTakeInfo* info : mTakeInfos)
        if (info && info->mName == name) return info;
    return nullptr;
}

bool ZVyxScene::SetTakeInfo(const ZVyxTakeInfo& info)
{
    // A take has to exist on some container before information can be set for it. The check uses
    // HasTakeName, so a take held by deformers alone does not count.
    if (!HasTakeName(info.mName)) return false;
    // Existing information is overwritten in place, so pointers GetTakeInfo returned stay valid
    // and the list gets no second entry of that name.
    if (ZVyxTakeInfo* existing = GetTakeInfo(info.mName))
    {
        *existing = info;
        return true;
    }
    ZVyxTakeInfo* copy = new ZVyxTakeInfo(info);
    if (!copy || mTakeInfos.Add(copy) < 0)
    {
        delete copy;
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- generic nodes

bool ZVyxScene::AddGenericNode(ZVyxGenericNode* node)
{
    return node && node->SetSceneRoot(mSceneRoot);
}

bool ZVyxScene::RemoveGenericNode(ZVyxGenericNode* node)
{
    return node && node->SetSceneRoot(nullptr);
}

void ZVyxScene::ReleaseGenericNodes(bool destroy)
{
    // Each turn works on entry 0, so it must also remove that entry from the root, or the loop
    // would not end.
    while (mSceneRoot && mSceneRoot->GetGenericNodeCount() > 0)
    {
        ZVyxTakeNodeContainer* entry = mSceneRoot->GetGenericNode(0);
        ZObject* handler = entry ? entry->GetPropertyHandler() : nullptr;
        // The list is typed as take node containers, so the cast is made only when the property
        // handler shows the entry to be a generic node; other entries are released but not
        // destroyed.
        ZVyxGenericNode* generic = handler && handler->Is(ZClassIdOf_ZVyxGenericNodeProperties)
                                       ? static_cast<ZVyxGenericNode*>(entry)
                                       : nullptr;
        if (generic && generic->GetSceneRoot() == mSceneRoot) generic->SetSceneRoot(nullptr);
        ReleaseGenericNode(mSceneRoot, entry);
        if (destroy && generic && mManager) mManager->DestroyGenericNode(generic);
    }
}

// ---------------------------------------------------------------- clearing

void ZVyxScene::Clear()
{
    if (ZVyxNode* root = GetRootNode())
    {
        // Taken from the last child, with the count asked again since RemoveChild shortens the
        // list. The child is detached first, so the root holds no pointer to a destroyed node.
        for (int n = root->GetChildCount(false); n > 0; n = root->GetChildCount(false))
        {
            ZVyxNode* child = root->GetChild(n - 1);
            root->RemoveChild(child);
            if (mManager) mManager->DestroyNode(child, true);
        }
        while (root->GetTakeNodeCount() > 1) root->RemoveTakeNode(root->GetTakeNodeCount() - 1);
    }
    // A switcher node given to the scene (a read's) keeps what it was given; a new one has none of it.
    if (!mSwitcherMadeHere)
    {
        SetCameraSwitcherNode(CreateSwitcherNode(mManager));
        // Set after the call, since SetCameraSwitcherNode turns the flag off. Later calls of Clear
        // then keep this node and reset it below.
        mSwitcherMadeHere = true;
    }
    if (ZVyxNode* switcherNode = mCameraSwitcherNode)
    {
        switcherNode->SetName("Camera Switcher", true);
        switcherNode->SetVisibility(false);
        switcherNode->SetShadingMode(1);
        if (ZVyxCameraSwitcher* switcher = switcherNode->GetCameraSwitcher())
        {
            switcher->SetDefaultCameraIndex(ZVyxCameraSwitcher::kNewCameraIndex);
            switcher->ClearCameraNames();
        }
        while (switcherNode->GetTakeNodeCount() > 1) switcherNode->RemoveTakeNode(switcherNode->GetTakeNodeCount() - 1);
    }
    if (mSceneInfo && mManager) mManager->DestroySceneInfo(mSceneInfo);
    mSceneInfo = nullptr;
    DestroyOwnedObjects(mControlSetPlugs);
    DestroyOwnedObjects(mCharacterPoses);
    mPoses.Clear();
    ReleaseGenericNodes(true);
    // The settings objects stay and are reset in place, so pointers to them outlive Clear.
    mLightSettings->RestoreDefaultSettings();
    if (mCameraSettings)
    {
        mCameraSettings->DestroyReadProducerNodes();
        mCameraSettings->RestoreDefaultSettings();
    }
    mTimeSettings->RestoreDefaultSettings();
    mCurrentTakeName = "";
    ClearTakeInfoArray(mTakeInfos);
}

void ZVyxScene::SwapContents(ZVyxScene& other)
{
    if (&other == this) return;
    // Only pointers, lists and plain values change hands. The manager is not exchanged, although
    // teardown destroys nodes through it, so both scenes need the same manager.
    std::swap(mSceneRoot, other.mSceneRoot);
    std::swap(mCameraSwitcherNode, other.mCameraSwitcherNode);
    std::swap(mSwitcherMadeHere, other.mSwitcherMadeHere);
    mControlSetPlugs.Swap(other.mControlSetPlugs);
    mCharacterPoses.Swap(other.mCharacterPoses);
    mPoses.Swap(other.mPoses);
    std::swap(mLightSettings, other.mLightSettings);
    std::swap(mCameraSettings, other.mCameraSettings);
    std::swap(mTimeSettings, other.mTimeSettings);
    std::swap(mCurrentTakeName, other.mCurrentTakeName);
    mTakeInfos.Swap(other.mTakeInfos);
    std::swap(mSceneInfo, other.mSceneInfo);
    // The camera settings were built with a pointer to their scene, so after the swap each has to
    // be told which scene it now belongs to.
    if (mCameraSettings) mCameraSettings->SetScene(this);
    if (other.mCameraSettings) other.mCameraSettings->SetScene(&other);
}
} // namespace vyxplugins_200602
