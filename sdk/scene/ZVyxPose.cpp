/*
 * Keeps a list of per-node matrices for a bind or rest pose and searches the poses of a manager's
 * scenes by node name. Adding an entry first runs the consistency checks, which for a bind pose
 * reach into the other bind poses of the manager, and only then allocates. The pose owns its
 * entries but merely points at nodes, so a node that goes away has to be forgotten here first. The
 * static searches share one loop that filters by pose kind.
 */
#include "sdk/scene/ZVyxPose.h"

#include "sdk/scene/ZVyxScene.h"
#include "sdk/scene/ZVyxSceneClasses.h"
#include "sdk/scene/ZVyxSdkManager.h"

#include <cstring>

namespace vyxplugins_200602
{
using namespace vyxplugins_200602_ZBaselib;

namespace
{
const char* const kPoseErrors[] = {"Error"};
// Has static lifetime because GetMatrix returns a reference and needs an object to refer to when
// the index is bad.
const ZgeMatrix kIdentity;
} // namespace

VYX_DEFINE_CLASS_IDENTITY(ZVyxPoseProperties, ZVyxPropertyHandler, ZClassIdOf_ZVyxPoseProperties,
                          ZClassInfoOf_ZVyxPoseProperties)

ZVyxPoseProperties::~ZVyxPoseProperties()
{
    TearDown();
}

ZVyxPose::ZVyxPose(ZVyxSdkManager* manager, const ZString& name, bool isBindPose)
    : ZVyxTakeNodeContainer(manager, name.Buffer(), &mError), mError(kPoseErrors, 1), mType(isBindPose ? 'b' : 'r')
{
    mProperties = new ZVyxPoseProperties(this);
    if (mProperties) mProperties->SetName(GetName());
}

ZVyxPose::~ZVyxPose()
{
    DestroyOwnProperties(mProperties);
    // The entries are owned here; the nodes they point to are left alone.
    for (ZVyxPoseEntry* entry : mEntries)
        delete entry;
    mEntries.Clear();
}

void ZVyxPose::PrepareForDestroy()
{
    if (mProperties) mProperties->Unlink();
}

void ZVyxPose::InitTakeNodeChannels(ZVyxTakeNode* takeNode)
{
    if (!mProperties) return;
    AddAnimatableChannels(mProperties, takeNode);
}

ZVyxProperty* ZVyxPose::CreatePropertyHandle(ZProperty* property)
{
    return GetSdkManager() ? GetSdkManager()->CreateProperty(property) : nullptr;
}

// The first match decides. With A holding M1 at 0 and B holding M2 at 1, asking for B with M2
// gives true and position 1, B with M3 gives false and still position 1, and an absent C gives
// true and -1.
bool ZVyxPose::CheckEntry(const char* nodeName, const ZVyxNode* node, const ZgeMatrix& matrix, int& position) const
{
    position = -1;
    for (int i = 0; i < mEntries.GetCount(); ++i)
    {
        const ZVyxPoseEntry* entry = mEntries[i];
        // A given node is compared by pointer alone and its name is ignored. A null name counts as
        // "", which is also how Add stores it.
        const bool match = node ? entry->mNode == node : entry->mNodeName == (nodeName ? nodeName : "");
        if (!match) continue;
        position = i;
        return entry->mMatrix == matrix;
    }
    return true;
}

// A rest pose is checked against itself only. For a bind pose the others come first, and a
// conflict there returns before this pose is searched, so position is -1 even if the node is
// present here.
bool ZVyxPose::CheckEntryInBindPoses(const char* nodeName, const ZVyxNode* node, const ZgeMatrix& matrix,
                                     int& position) const
{
    ZVyxSdkManager* manager = GetSdkManager();
    if (IsBindPose() && manager)
        for (int s = 0; s < manager->GetSceneCount(); ++s)
        {
            ZVyxScene* scene = manager->GetScene(s);
            for (int p = 0; scene && p < scene->GetPoseCount(); ++p)
            {
                const ZVyxPose* other = scene->GetPose(p);
                int ignored;
                if (other && other != this && other->IsBindPose() && !other->CheckEntry(nodeName, node, matrix, ignored))
                {
                    position = -1;
                    return false;
                }
            }
        }
    return CheckEntry(nodeName, node, matrix, position);
}

int ZVyxPose::Add(const char* nodeName, ZVyxNode* node, const ZgeMatrix& matrix, bool local)
{
    int position;
    if (!CheckEntryInBindPoses(nodeName, node, matrix, position)) return -1;
    // The check passed, so this entry already has the same matrix. Its stored name and local flag
    // stay as they were, whatever the caller passed.
    if (position != -1) return position;
    ZVyxPoseEntry* entry = new ZVyxPoseEntry;
    if (!entry) return -1;
    entry->mNodeName = nodeName ? nodeName : "";
    entry->mMatrix = matrix;
    entry->mLocal = local;
    entry->mNode = node;
    const int at = mEntries.Add(entry);
    // The list did not take the entry, so nothing else would free it.
    if (at < 0) delete entry;
    return at;
}

void ZVyxPose::Remove(int index)
{
    if (!mEntries.IsValidIndex(index)) return;
    // The entry must be deleted while its slot still holds the pointer.
    delete mEntries[index];
    mEntries.RemoveAt(index);
}

const char* ZVyxPose::GetNodeName(int index) const
{
    return mEntries.IsValidIndex(index) ? mEntries[index]->mNodeName.Buffer() : "";
}

void ZVyxPose::SetNodeName(int index, const char* name)
{
    // A null or empty name leaves the old one. Neither the node pointer nor the other entries are
    // consulted, so a rename can produce two entries with the same name.
    if (mEntries.IsValidIndex(index) && name && *name) mEntries[index]->mNodeName = name;
}

ZVyxNode* ZVyxPose::GetNode(int index) const
{
    return mEntries.IsValidIndex(index) ? mEntries[index]->mNode : nullptr;
}

const ZgeMatrix& ZVyxPose::GetMatrix(int index) const
{
    return mEntries.IsValidIndex(index) ? mEntries[index]->mMatrix : kIdentity;
}

bool ZVyxPose::IsLocalMatrix(int index) const
{
    return mEntries.IsValidIndex(index) && mEntries[index]->mLocal;
}

int ZVyxPose::Find(const char* nodeName) const
{
    // Compares stored names only, never node pointers; a null name skips the loop and gives -1.
    for (int i = 0; nodeName && i < mEntries.GetCount(); ++i)
        if (mEntries[i]->mNodeName == nodeName) return i;
    return -1;
}

void ZVyxPose::ForgetNode(const ZVyxNode* node)
{
    for (ZVyxPoseEntry* entry : mEntries)
        if (node && entry->mNode == node) entry->mNode = nullptr;
}

// Results are appended without clearing the arrays, a pose and its entry index in step, so callers
// wanting only new hits pass empty arrays.
bool ZVyxPose::FindPoses(ZVyxSdkManager* manager, const char* nodeName, char kind,
                         ZDynamicArrayTemplate<ZVyxPose*>& poses, ZDynamicArrayTemplate<int>& indices)
{
    bool found = false;
    for (int s = 0; manager && nodeName && s < manager->GetSceneCount(); ++s)
    {
        ZVyxScene* scene = manager->GetScene(s);
        for (int p = 0; scene && p < scene->GetPoseCount(); ++p)
        {
            ZVyxPose* pose = scene->GetPose(p);
            if (!pose || (kind != 0 && pose->mType != kind)) continue;
            const int at = pose->Find(nodeName);
            if (at < 0) continue;
            if (poses.Add(pose) < 0 || indices.Add(at) < 0) return found;
            found = true;
        }
    }
    return found;
}

bool ZVyxPose::FindPosesWithNode(ZVyxSdkManager* manager, const char* nodeName,
                                 ZDynamicArrayTemplate<ZVyxPose*>& poses, ZDynamicArrayTemplate<int>& indices)
{
    return FindPoses(manager, nodeName, 0, poses, indices);
}

bool ZVyxPose::FindBindPosesWithNode(ZVyxSdkManager* manager, const char* nodeName,
                                     ZDynamicArrayTemplate<ZVyxPose*>& poses, ZDynamicArrayTemplate<int>& indices)
{
    return FindPoses(manager, nodeName, 'b', poses, indices);
}

bool ZVyxPose::FindRestPosesWithNode(ZVyxSdkManager* manager, const char* nodeName,
                                     ZDynamicArrayTemplate<ZVyxPose*>& poses, ZDynamicArrayTemplate<int>& indices)
{
    return FindPoses(manager, nodeName, 'r', poses, indices);
}
} // namespace vyxplugins_200602
