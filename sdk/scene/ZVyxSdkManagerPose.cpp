// The manager's poses, its lookups by name and the bind pose it builds for skinned geometry that
// no bind pose covers.
#include "sdk/object/ZVyxProperty.h"
#include "sdk/scene/ZVyxGeometry.h"
#include "sdk/scene/ZVyxLink.h"
#include "sdk/scene/ZVyxMaterial.h"
#include "sdk/scene/ZVyxNode.h"
#include "sdk/scene/ZVyxPose.h"
#include "sdk/scene/ZVyxRenaming.h"
#include "sdk/scene/ZVyxScene.h"
#include "sdk/scene/ZVyxSceneRoot.h"
#include "sdk/scene/ZVyxSdkManager.h"
#include "sdk/scene/ZVyxTexture.h"

#include <cstring>

namespace vyxplugins_200602
{
using namespace vyxplugins_200602_ZBaselib;

namespace
{
// Matrices of skin links count as equal within this (rows 0 to 3, columns 0 to 2).
constexpr double kLinkMatrixTolerance = 0.5;
} // namespace

ZVyxGeometry* GetGeometryOf(const ZVyxNode* node)
{
    ZVyxNodeAttribute* attribute = node ? node->GetNodeAttribute() : nullptr;
    if (!attribute) return nullptr;
    switch (attribute->GetAttributeType())
    {
    // The downcast relies on these three attribute types being geometry classes. A type added to
    // this list must derive from ZVyxGeometry too; a null node, a node without an attribute or
    // another type gives null.
    case ZVyxNodeAttribute::eMESH:
    case ZVyxNodeAttribute::eNURB:
    case ZVyxNodeAttribute::ePATCH: return static_cast<ZVyxGeometry*>(attribute);
    default: return nullptr;
    }
}

ZVyxPose* ZVyxSdkManager::AllocatePose(const char* name, bool isBindPose)
{
    return new ZVyxPose(this, ZString(name), isBindPose);
}

ZVyxPose* ZVyxSdkManager::CreatePose(const char* name, bool isBindPose)
{
    ZVyxPose* pose = AllocatePose(MakePrefixedName("Pose::", name).Buffer(), isBindPose);
    // A pose that cannot be registered is taken apart here, so the caller never receives one that
    // the manager does not hold.
    if (pose && !Register(mPoses, pose))
    {
        pose->PrepareForDestroy();
        delete pose;
        return nullptr;
    }
    return pose;
}

// RemovePose is repeated until it returns false, so a scene that lists the pose twice loses both
// entries: two calls succeed and the third ends the loop.
bool ZVyxSdkManager::DestroyPose(ZVyxPose* pose)
{
    if (!Unregister(mPoses, pose)) return false;
    // A scene that still listed the pose would hand out a freed pointer.
    for (ZVyxScene* scene : mScenes)
        if (scene)
            while (scene->RemovePose(pose))
            {
            }
    pose->PrepareForDestroy();
    delete pose;
    return true;
}

void ZVyxSdkManager::DestroyPoses()
{
    // Unlike DestroyPose, this does not take the poses out of the scenes' lists, so no scene may
    // use its poses afterwards.
    for (ZVyxPose* pose : mPoses)
        if (pose)
        {
            pose->PrepareForDestroy();
            delete pose;
        }
    mPoses.Clear();
}

// Poses and scenes refer to nodes by pointer, so this has to run before the node's memory is
// released.
void ZVyxSdkManager::ForgetNode(const ZVyxNode* node)
{
    for (ZVyxPose* pose : mPoses)
        if (pose) pose->ForgetNode(node);
    for (ZVyxScene* scene : mScenes)
        if (scene) scene->ForgetNode(node);
}

ZVyxNode* ZVyxSdkManager::FindNode(const char* name, int occurrence)
{
    return FindPrefixed(mNodes, "Model::", name, occurrence);
}

// Returns the first object in array order whose full name, prefix included, matches, or null. It
// sets no error code; the callers do that.
template <class T>
T* ZVyxSdkManager::FindFirstNamed(const ZDynamicArrayTemplate<T*>& array, NameIndex& index, const char* fullName)
{
    const uint64_t changes = GetVyxNameChangeCount();
    // The index is good for one value of the name change count. Any change makes its keys
    // doubtful, so it is dropped and the new count noted.
    if (index.mNameChanges != changes)
    {
        index.Drop();
        index.mNameChanges = changes;
    }
    if (!index.mMade)
    {
        // While names change, a search costs less than an index made again each time.
        constexpr int kSearchesBeforeIndex = 4;
        // With 100 objects, steady names and the counter at 0, searches one to four scan the array
        // and the fifth builds the index. An array of fewer than 8 is scanned each time.
        if (array.GetCount() < 8 || index.mSearchesSinceChange < kSearchesBeforeIndex)
        {
            // The counter stops at 4, so it cannot overflow, and an array that later grows to 8 is
            // indexed at its next search.
            if (index.mSearchesSinceChange < kSearchesBeforeIndex) ++index.mSearchesSinceChange;
            for (T* object : array)
                if (object && std::strcmp(object->GetName(), fullName) == 0) return object;
            return nullptr;
        }
        index.mMade = true;
        index.mIndexed = 0;
        index.mPositions.reserve(static_cast<size_t>(array.GetCount()));
    }
    // Objects appended since: a name already indexed keeps its earlier position.
    for (; index.mIndexed < array.GetCount(); ++index.mIndexed)
        if (T* object = array[index.mIndexed])
        {
            object->MarkNameIndexed();
            // The key is a view, not a copy of the name. A duplicate does not replace the earlier
            // entry: for names A, B, A the index holds A at 0 and B at 1, the same answer a scan
            // gives.
            index.mPositions.emplace(std::string_view(object->GetName()), index.mIndexed);
        }
    // Marking may not change a name: the count read above still holds.
    const auto found = index.mPositions.find(std::string_view(fullName));
    // Stored positions are usable because DestroyLayerObject drops the index whenever a removal
    // shifts the array.
    return found == index.mPositions.end() ? nullptr : array[found->second];
}

ZVyxMaterial* ZVyxSdkManager::FindMaterial(const char* name, int occurrence)
{
    // The index knows only the first object of each name, so any other occurrence goes to
    // FindPrefixed.
    if (occurrence != 0) return FindPrefixed(mMaterials, "Material::", name, occurrence);
    // Held in a local so that the buffer stays valid throughout the search.
    const ZString fullName = MakePrefixedName("Material::", name);
    ZVyxMaterial* found = FindFirstNamed(mMaterials, mMaterialNames, fullName.Buffer());
    if (!found) mError.SetErrorCode(eObjectNotFound);
    return found;
}

ZVyxTexture* ZVyxSdkManager::FindTexture(const char* name, int occurrence)
{
    // Works as in FindMaterial: only occurrence 0 can be answered from the index.
    if (occurrence != 0) return FindPrefixed(mTextures, "Texture::", name, occurrence);
    const ZString fullName = MakePrefixedName("Texture::", name);
    ZVyxTexture* found = FindFirstNamed(mTextures, mTextureNames, fullName.Buffer());
    if (!found) mError.SetErrorCode(eObjectNotFound);
    return found;
}

ZVyxPose* ZVyxSdkManager::FindPose(const char* fullName)
{
    return FindFullName(mPoses, fullName);
}

ZVyxProperty* ZVyxSdkManager::FindUserProperty(const char* name)
{
    // A null name matches nothing, and among handles with equal names the first one wins.
    for (ZVyxProperty* handle : mPropertyHandles)
        if (handle && name && handle->GetName() == name) return handle;
    return nullptr;
}

int ZVyxSdkManager::GetConstraintCountOfType(int constraintType) const
{
    const int classId = GetConstraintPropertyClassId(constraintType);
    // A negative class id means the type has no property class, so there is nothing to count.
    if (classId < 0) return 0;
    int count = 0;
    // The list is tested in the loop condition, so a manager without one yields 0.
    for (int i = 0; mObjectList && i < mObjectList->GetCount(); ++i)
    {
        ZObject* object = mObjectList->GetObjectAt(i);
        if (object && object->Is(classId)) ++count;
    }
    return count;
}

ZVyxObject* ZVyxSdkManager::GetConstraintOfType(int index, int constraintType) const
{
    const int classId = GetConstraintPropertyClassId(constraintType);
    if (classId < 0 || index < 0) return nullptr;
    for (int i = 0; mObjectList && i < mObjectList->GetCount(); ++i)
    {
        ZObject* object = mObjectList->GetObjectAt(i);
        // The index is decremented only for objects of the class, since the earlier tests
        // short-circuit. With index 1 and matches at positions 2 and 5, position 2 lowers it to 0
        // and position 5 is chosen.
        if (!object || !object->Is(classId) || index-- != 0) continue;
        // The list holds property objects, so the result is the handler's owner, the constraint
        // itself.
        return object->Is(ZClassIdOf_ZVyxPropertyHandler) ? static_cast<ZVyxPropertyHandler*>(object)->GetOwnerObject()
                                                          : nullptr;
    }
    return nullptr;
}

int ZVyxSdkManager::GetBindPoseCount(const ZVyxScene* scene) const
{
    int count = 0;
    for (int i = 0; scene && i < scene->GetPoseCount(); ++i)
        if (scene->GetPose(i) && scene->GetPose(i)->IsBindPose()) ++count;
    return count;
}

// Gathers all geometry that lacks a bind pose into one new pose, made only when the first such
// geometry turns up.
void ZVyxSdkManager::CreateBindPose(ZVyxScene* scene)
{
    if (!scene) return;
    ZVyxPose* pose = nullptr;
    const ZgeAffineMatrix identity;
    // Nodes are read by index: the array does not change during the pass, but a copy is not needed.
    for (int n = 0; n < mNodes.GetCount(); ++n)
    {
        ZVyxNode* node = mNodes[n];
        ZVyxGeometry* geometry = GetGeometryOf(node);
        if (!geometry) continue;
        ZDynamicArrayTemplate<ZVyxPose*> covering{16};
        ZDynamicArrayTemplate<int> indices{16};
        const bool covered = ZVyxPose::FindBindPosesWithNode(this, node->GetInitialName(), covering, indices);
        // A node may already be in the pose being built, for instance as a bone of earlier
        // geometry. That must not exclude its own skin, so only coverage by other poses alone
        // skips it.
        const bool ours = pose && covering.Find(pose) >= 0;
        const int linkCount = geometry->GetLinkCount();
        if (linkCount == 0 || (covered && !ours)) continue;

        bool identityLinks = true;
        bool sameTransforms = true;
        // The first link's matrix is the yardstick for the rest; identity stands in if that link
        // is null.
        const ZgeAffineMatrix first = geometry->GetLink(0) ? geometry->GetLink(0)->GetTransformMatrix() : identity;
        for (int j = 0; j < linkCount; ++j)
        {
            ZVyxLink* link = geometry->GetLink(j);
            if (!link) continue;
            // A nonzero result means the matrices differ beyond the tolerance, so a single such
            // link is enough to clear the flag.
            if (ZgeMatrixCompare(link->GetTransformLinkMatrix().mData, identity.mData, kLinkMatrixTolerance) != 0)
                identityLinks = false;
            if (ZgeMatrixCompare(link->GetTransformMatrix().mData, first.mData, kLinkMatrixTolerance) != 0)
                sameTransforms = false;
        }
        // Links that carry no bind matrices of their own while their skins moved apart give no
        // usable pose: this geometry is left out, and the pass goes on with the next node.
        if (identityLinks && !sameTransforms) continue;

        if (!pose)
        {
            // Reached only after a geometry has passed every test, so a scene with nothing to
            // cover gains no empty pose.
            pose = CreatePose("VyxSDKBindPose", true);
            if (!pose) return;
            scene->AddPose(pose);
        }
        // Entries are added in a second loop, after all links were judged, so rejected geometry
        // leaves nothing behind in the pose.
        for (int j = 0; j < linkCount; ++j)
        {
            ZVyxLink* link = geometry->GetLink(j);
            if (!link) continue;
            // The geometry's node is entered once, with the matrix of link 0, even if the other
            // links carry different ones.
            if (j == 0)
                pose->Add(StripClassPrefix(node->GetInitialName()), node, ZgeMatrix(link->GetTransformMatrix()), false);
            // Each bone is entered with its own link matrix; a link without a node adds no bone.
            if (ZVyxNode* bone = link->GetLink())
                pose->Add(StripClassPrefix(bone->GetInitialName()), bone, ZgeMatrix(link->GetTransformLinkMatrix()),
                          false);
        }
    }
}
} // namespace vyxplugins_200602
