/*
 * Keeps a scene's record of what belongs to it, in three forms. Nodes sit in an array and carry a
 * back pointer, mRegistry, which decides membership. Materials, textures, videos and generic nodes
 * go through one shared set of counted routines, which work on an ordered array of entries, a map
 * from object to entry and a name index made on demand. Constraints, characters and deformers hang
 * as property handlers on one object list, which a single filtering walk counts and indexes. The
 * registries hold bare pointers, so an object must pass through Forget before it is destroyed.
 */
#include "sdk/scene/ZVyxSceneRoot.h"

#include "sdk/object/ZVyxPropertyHandler.h"
#include "sdk/scene/ZVyxArrays.h"
#include "sdk/scene/ZVyxDeformer.h"
#include "sdk/scene/ZVyxGeometry.h"
#include "sdk/scene/ZVyxNode.h"
#include "sdk/scene/ZVyxSceneClasses.h"
#include "sdk/scene/ZVyxSdkManager.h"
#include "sdk/scene/ZVyxTakeNodeContainer.h"

#include <cstring>

namespace vyxplugins_200602
{
namespace
{
// The position of a text is its EError value, so eVideoNameClash (10) picks the eleventh. A new
// code needs its text at the matching place and a larger eErrorCount.
const char* const kSceneRootErrors[ZVyxSceneRoot::eErrorCount] = {
    "Node is null.",
    "Node is already owned by the entity.",
    "Node does not belong to the entity.",
    "Parameter is out of range.",
    "Material still in use.",
    "Material not found.",
    "Texture still in use.",
    "Texture not found.",
    "Video still in use.",
    "Video not found.",
    "Video name clash.",
    "", "", "", "", "", "", ""};

using vyxplugins_200602_ZBaselib::ZObject;
using vyxplugins_200602_ZBaselib::ZPlug;

ZVyxObject* OwnerOf(ZPlug* plug)
{
    // The class test has to come first: the cast below is valid only for a property handler.
    if (!plug || !plug->Is(vyxplugins_200602_ZBaselib::ZClassIdOf_ZVyxPropertyHandler)) return nullptr;
    return static_cast<ZVyxPropertyHandler*>(plug)->GetOwnerObject();
}
} // namespace

int GetConstraintPropertyClassId(int code)
{
    using namespace vyxplugins_200602_ZBaselib;
    switch (code)
    {
    case 1: return ZClassIdOf_ZVyxConstraintPositionProperties;
    case 2: return ZClassIdOf_ZVyxConstraintRotationProperties;
    case 3: return ZClassIdOf_ZVyxConstraintScaleProperties;
    case 4: return ZClassIdOf_ZVyxConstraintParentProperties;
    case 5: return ZClassIdOf_ZVyxConstraintSingleChainIKProperties;
    case 6: return ZClassIdOf_ZVyxConstraintAimProperties;
    case 7: return ZClassIdOf_ZVyxCharacterProperties;
    // FindListed takes -1 as "any class", so callers that want constraints only must check the
    // code before they ask here.
    default: return -1;
    }
}

bool IsValidConstraintType(int code)
{
    // The range must match the cases of GetConstraintPropertyClassId.
    return code >= 1 && code <= 7;
}

ZVyxSceneRoot::ZVyxSceneRoot(ZVyxSdkManager* manager)
    : mObjectList(vyxplugins_200602_ZBaselib::ZObjectList::Create()), mError(kSceneRootErrors, eErrorCount)
{
    ZVyxNode* node = manager ? manager->CreateNode("RootNode") : nullptr;
    // mRootNode is set only when the node accepts this root; without a manager, or when either
    // step fails, it stays null and later code has to allow for that.
    if (node && node->SetSceneRoot(this, 1)) mRootNode = node;
    // The manager takes an object it destroys out of this root's registries too.
    if (manager)
    {
        mManager = manager;
        manager->AddSceneRoot(this);
    }
}

ZVyxSceneRoot::~ZVyxSceneRoot()
{
    // The manager is told first, while the registries are still whole.
    if (mManager) mManager->RemoveSceneRoot(this);
    Clear();
    // Clear leaves videos and generic nodes registered, so their entries are freed here.
    ClearCounted(mVideos, mVideoIndex);
    ClearCounted(mGenericNodes, mGenericNodeIndex);
    // Destroyed last, since Clear still walks and disconnects the list.
    if (mObjectList) mObjectList->Destroy();
}

bool ZVyxSceneRoot::AddNode(ZVyxNode* node)
{
    if (!node)
    {
        mError.SetErrorCode(eNodeIsNull);
        return false;
    }
    // A node held by another scene's registry too would leave only one of them when destroyed.
    if (node->mRegistry)
    {
        mError.SetErrorCode(eNodeAlreadyOwned);
        return false;
    }
    // The back pointer is set only after the append succeeded, so a failed append leaves the node
    // free to be added again.
    if (AppendGrowing(mNodes, node) < 0) return false;
    node->mRegistry = this;
    return true;
}

bool ZVyxSceneRoot::RemoveNode(ZVyxNode* node)
{
    if (!node)
    {
        mError.SetErrorCode(eNodeIsNull);
        return false;
    }
    if (node->mRegistry != this)
    {
        mError.SetErrorCode(eNodeNotOwned);
        return false;
    }
    node->mRegistry = nullptr;
    // The root node is an ordinary registered node as well; leaving the pointer would make
    // GetRootNode return a node that no longer belongs here.
    if (node == mRootNode) mRootNode = nullptr;
    // From the end: the nodes registered last usually leave first.
    const int at = mNodes.FindPrevious(mNodes.GetCount(), node);
    if (at >= 0) mNodes.RemoveAt(at);
    return true;
}

// Works in two steps: first the leaving nodes lose their back pointer, then one pass over mNodes
// drops whatever no longer points here. With A, B, C, D registered and B, D passed, A and C move
// to positions 0 and 1 and the count becomes 2. This avoids a search of the registry for each
// node.
void ZVyxSceneRoot::RemoveNodes(const ZDynamicArrayTemplate<ZVyxNode*>& nodes)
{
    if (nodes.GetCount() == 1)
    {
        // The membership test before the call keeps RemoveNode from setting an error code, as
        // foreign and null nodes are ignored here.
        if (nodes[0] && nodes[0]->mRegistry == this) RemoveNode(nodes[0]);
        return;
    }
    int removed = 0;
    for (ZVyxNode* node : nodes)
    {
        // A node listed twice fails this test the second time, because its back pointer is already
        // null.
        if (!node || node->mRegistry != this) continue;
        node->mRegistry = nullptr;
        if (node == mRootNode) mRootNode = nullptr;
        ++removed;
    }
    if (removed == 0) return;
    // One compacting pass keeps the order of the nodes that stay.
    int kept = 0;
    for (int i = 0; i < mNodes.GetCount(); ++i)
        if (mNodes[i]->mRegistry == this) mNodes[kept++] = mNodes[i];
    mNodes.SetCount(kept);
}

bool ZVyxSceneRoot::IsNodeRegistered(const ZVyxNode* node) const
{
    // The back pointer answers without a search, which is why each change to mNodes must keep it
    // in step.
    return node && node->mRegistry == this;
}

ZVyxNode* ZVyxSceneRoot::GetNode(int index)
{
    if (!mNodes.IsValidIndex(index))
    {
        mError.SetErrorCode(eOutOfRange);
        return nullptr;
    }
    return mNodes[index];
}

void ZVyxSceneRoot::Clear()
{
    // Nodes are cut loose directly rather than through RemoveNode, which would search and shrink
    // the array while this loop runs over it.
    for (ZVyxNode* node : mNodes)
        if (node)
        {
            node->mRegistry = nullptr;
            node->ForgetSceneRoot();
            // The node's attribute is told separately from the node, so that neither keeps this
            // root.
            ForgetSceneRootOfAttribute(node->GetNodeAttribute());
        }
    mRootNode = nullptr;
    mNodes.Clear();
    ReleaseRegistered();
}

void ZVyxSceneRoot::ReleaseObjects()
{
    // Unlike Clear, this also lets videos go; generic nodes stay registered in both.
    ReleaseRegistered();
    ClearCounted(mVideos, mVideoIndex);
}

void ZVyxSceneRoot::ReleaseRegistered()
{
    ClearCounted(mMaterials, mMaterialIndex);
    ClearCounted(mTextures, mTextureIndex);
    // Listed deformers forget this root, which they would otherwise leave later.
    for (int i = 0; mObjectList && i < mObjectList->GetSrcCount(); ++i)
    {
        ZPlug* plug = mObjectList->GetSrc(i);
        if (plug && plug->Is(vyxplugins_200602_ZBaselib::ZClassIdOf_ZVyxDeformerProperties))
            if (ZVyxDeformer* deformer = static_cast<ZVyxDeformerProperties*>(plug)->GetDeformer())
                deformer->ForgetSceneRoot();
    }
    // Disconnecting comes after the loop, which can reach the deformers only while they are still
    // listed.
    if (mObjectList) mObjectList->DisconnectAllSrc();
}

// ---------------------------------------------------------------- counted registries

bool ZVyxSceneRoot::AddCounted(Registry& registry, CountedIndex& index, ZVyxTakeNodeContainer* object, int clashCode)
{
    if (!object) return false;
    // A registry that refuses clashing names meets, in its order, either the object or a clash:
    // the first entry of the object's name is another object's.
    if (clashCode >= 0)
    {
        // Adding a registered video again finds its own entry first and only raises its count; a
        // different object under that name is refused. A clashCode of -1 skips the test, so the
        // other registries accept equal names.
        const int first = FindCountedPosition(registry, index, object->GetName());
        if (first >= 0 && registry[first]->mObject != object)
        {
            mError.SetErrorCode(clashCode);
            return false;
        }
    }
    const auto known = index.mEntries.find(object);
    if (known != index.mEntries.end())
    {
        ++known->second->mUseCount;
        return true;
    }
    object->MarkNameIndexed();
    // The entry belongs to the registry and starts with one use. It is freed by EraseCounted or
    // ClearCounted, or just below when the append fails; the object itself is never deleted here.
    ZVyxRegistryEntry* entry = new ZVyxRegistryEntry{{}, object, 1};
    if (!entry) return false;
    const int position = AppendGrowing(registry, entry);
    if (position < 0)
    {
        delete entry;
        return false;
    }
    index.mEntries.emplace(object, entry);
    // The index stays whole: a name it already has keeps its earlier position. Made before a name
    // changed, its views may be stale: it is made again when next asked.
    if (index.mMade && index.mNameChanges == GetVyxNameChangeCount())
        index.mPositions.emplace(std::string_view(object->GetName()), position);
    else
        index.mMade = false;
    return true;
}

// Gives back one use. For an object added twice, the first call lowers the count from 2 to 1, sets
// inUseCode and returns false; the second reaches 0, drops the entry and returns true. So false
// with the in-use code still means that a use was released.
bool ZVyxSceneRoot::RemoveCounted(Registry& registry, CountedIndex& index, ZVyxTakeNodeContainer* object, int inUseCode,
                                  int notFoundCode)
{
    const auto known = index.mEntries.find(object);
    if (known == index.mEntries.end())
    {
        mError.SetErrorCode(notFoundCode);
        return false;
    }
    if (--known->second->mUseCount > 0)
    {
        mError.SetErrorCode(inUseCode);
        return false;
    }
    EraseCounted(registry, index, known);
    return true;
}

void ZVyxSceneRoot::EraseCounted(Registry& registry, CountedIndex& index,
                                 CountedIndex::Entries::iterator known)
{
    // Read before the erase, which makes the iterator invalid.
    ZVyxRegistryEntry* entry = known->second;
    index.mEntries.erase(known);
    registry.RemoveAt(registry.Find(entry));
    delete entry;
    // Removal shifts later entries down by one and may leave a view of a dying object's name, so
    // the positions can't be kept. Resetting the search count as well puts off the next rebuild
    // during a run of removals.
    index.mMade = false;
    index.mSearchesSinceChange = 0;
}

bool ZVyxSceneRoot::Forget(const ZVyxTakeNodeContainer* object)
{
    bool found = false;
    // An object absent from a registry is simply passed over, so the lambda can be tried on each
    // in turn without setting an error.
    const auto forget = [object, &found](Registry& registry, CountedIndex& index)
    {
        const auto known = index.mEntries.find(object);
        if (known == index.mEntries.end()) return;
        EraseCounted(registry, index, known);
        found = true;
    };
    forget(mMaterials, mMaterialIndex);
    forget(mTextures, mTextureIndex);
    // The layers of this scene register what they use: one not registered needs no walk.
    if (found)
        for (ZVyxNode* node : mNodes)
            if (ZVyxGeometry* geometry = GetGeometryOf(node)) geometry->ForgetObject(object);
    // Tried after the geometry walk, so that finding a video or generic node doesn't start it.
    forget(mVideos, mVideoIndex);
    forget(mGenericNodes, mGenericNodeIndex);
    return found;
}

void ZVyxSceneRoot::ClearCounted(Registry& registry, CountedIndex& index)
{
    vyxplugins_200602_ZBaselib::ZDynamicArrayDeleteAll(registry);
    // The map holds pointers to the entries just deleted, so it must be emptied together with the
    // array.
    index.mEntries.clear();
    index.mMade = false;
}

ZVyxTakeNodeContainer* ZVyxSceneRoot::GetCounted(Registry& registry, int index)
{
    if (!registry.IsValidIndex(index))
    {
        mError.SetErrorCode(eOutOfRange);
        return nullptr;
    }
    return registry[index]->mObject;
}

// Answers from the name index when it is current, otherwise by a linear search that counts towards
// making one. With 20 entries and no changes, the first four lookups search, the fifth builds the
// index and later ones use it. Both ways give the first entry of a repeated name, because emplace
// keeps the position stored first.
int ZVyxSceneRoot::FindCountedPosition(const Registry& registry, CountedIndex& index, const char* fullName)
{
    if (!fullName) return -1;
    const uint64_t changes = GetVyxNameChangeCount();
    if (index.mMade && index.mNameChanges != changes) index.mMade = false;
    if (!index.mMade)
    {
        if (index.mNameChanges != changes)
        {
            index.mNameChanges = changes;
            index.mSearchesSinceChange = 0;
        }
        // While names change, a search costs less than an index made again each time.
        constexpr int kSearchesBeforeIndex = 4;
        // Below 8 entries the index is not built here, however many lookups come.
        if (registry.GetCount() < 8 || index.mSearchesSinceChange < kSearchesBeforeIndex)
        {
            if (index.mSearchesSinceChange < kSearchesBeforeIndex) ++index.mSearchesSinceChange;
            for (int i = 0; i < registry.GetCount(); ++i)
                if (std::strcmp(registry[i]->mObject->GetName(), fullName) == 0) return i;
            return -1;
        }
        index.mPositions.clear();
        index.mPositions.reserve(static_cast<size_t>(registry.GetCount()));
        for (int i = 0; i < registry.GetCount(); ++i)
            index.mPositions.emplace(std::string_view(registry[i]->mObject->GetName()), i);
        index.mMade = true;
    }
    const auto found = index.mPositions.find(std::string_view(fullName));
    return found == index.mPositions.end() ? -1 : found->second;
}

ZVyxTakeNodeContainer* ZVyxSceneRoot::FindCounted(Registry& registry, CountedIndex& index, const char* fullName,
                                                  int notFoundCode)
{
    const int position = FindCountedPosition(registry, index, fullName);
    if (position >= 0) return registry[position]->mObject;
    // A negative code means a miss is no error and leaves mError as it was.
    if (notFoundCode >= 0) mError.SetErrorCode(notFoundCode);
    return nullptr;
}

// The position fits GetMaterial, but only until a removal, which shifts the later materials down.
int ZVyxSceneRoot::FindMaterialIndex(const char* fullName)
{
    const int position = FindCountedPosition(mMaterials, mMaterialIndex, fullName);
    if (position < 0) mError.SetErrorCode(eMaterialNotFound);
    return position;
}

ZVyxTakeNodeContainer* ZVyxSceneRoot::FindGenericNode(const char* fullName)
{
    return FindCounted(mGenericNodes, mGenericNodeIndex, fullName, -1);
}

// ---------------------------------------------------------------- object list

bool ZVyxSceneRoot::AddListed(ZVyxObject* object)
{
    ZObject* handler = object ? object->GetPropertyHandler() : nullptr;
    // The list isn't counted: a second add of the same object returns false, and one removal is
    // enough to take it out.
    if (!handler || !mObjectList || mObjectList->IsSrcConnected(handler)) return false;
    return mObjectList->ConnectSrc(handler, 0);
}

bool ZVyxSceneRoot::RemoveListed(ZVyxObject* object, int notFoundCode)
{
    // Null counts as already removed and sets no code.
    if (!object) return true;
    ZObject* handler = object->GetPropertyHandler();
    if (!handler || !mObjectList || !mObjectList->DisconnectSrc(handler))
    {
        mError.SetErrorCode(notFoundCode);
        return false;
    }
    return true;
}

// Counts and fetches with the same filters, so an index below the reported count finds an object.
// For skins in the list skin, cluster, skin, index 1 passes the first, skips the cluster and
// returns the last. An index of -1 never matches, so the walk runs to the end and writes the
// total; count is not written when an object is returned.
ZVyxObject* ZVyxSceneRoot::FindListed(int classId, int deformerType, int index, int* count)
{
    int seen = 0;
    for (int i = 0; mObjectList && i < mObjectList->GetSrcCount(); ++i)
    {
        ZPlug* plug = mObjectList->GetSrc(i);
        if (!plug || (classId >= 0 && !plug->Is(classId))) continue;
        // The callers ask for a deformer type only along with the deformer class, so the class
        // test above has already vetted the plug.
        if (deformerType != 0 && GetDeformerTypeOf(static_cast<ZObject*>(plug)) != deformerType) continue;
        ZVyxObject* owner = OwnerOf(plug);
        // Handlers without an owner are not counted, so indices have no gaps.
        if (!owner) continue;
        if (seen++ == index) return owner;
    }
    if (count) *count = seen;
    return nullptr;
}

int ZVyxSceneRoot::GetDeformerCount(int deformerType)
{
    if (deformerType < 0 || deformerType > 2) return 0;
    int count = 0;
    FindListed(vyxplugins_200602_ZBaselib::ZClassIdOf_ZVyxDeformerProperties, deformerType, -1, &count);
    return count;
}

ZVyxObject* ZVyxSceneRoot::GetDeformer(int index, int deformerType)
{
    if (index < 0 || deformerType < 0 || deformerType > 2) return nullptr;
    return FindListed(vyxplugins_200602_ZBaselib::ZClassIdOf_ZVyxDeformerProperties, deformerType, index, nullptr);
}

int ZVyxSceneRoot::GetConstraintCountOfType(int constraintType)
{
    // An invalid type is turned into the common constraint class here; passing on the -1 of the
    // lookup would count deformers too.
    const int classId = IsValidConstraintType(constraintType) ? GetConstraintPropertyClassId(constraintType)
                                                         : vyxplugins_200602_ZBaselib::ZClassIdOf_ZVyxConstraintProperty;
    int count = 0;
    FindListed(classId, 0, -1, &count);
    return count;
}

ZVyxObject* ZVyxSceneRoot::GetConstraintOfType(int index, int constraintType)
{
    if (index < 0) return nullptr;
    // Must choose the class as GetConstraintCountOfType does, or indices and counts would
    // disagree.
    const int classId = IsValidConstraintType(constraintType) ? GetConstraintPropertyClassId(constraintType)
                                                         : vyxplugins_200602_ZBaselib::ZClassIdOf_ZVyxConstraintProperty;
    return FindListed(classId, 0, index, nullptr);
}

ZVyxObject* ZVyxSceneRoot::FindDeformer(const char* fullName)
{
    ZObject* found = mObjectList && fullName ? mObjectList->FindSrcObject(fullName, 0) : nullptr;
    // The name lookup covers the whole mixed list, so the class is checked afterwards: a name that
    // leads to a constraint gives null.
    return found && found->Is(vyxplugins_200602_ZBaselib::ZClassIdOf_ZVyxDeformerProperties) ? OwnerOf(found) : nullptr;
}

ZVyxObject* ZVyxSceneRoot::FindConstraint(const char* fullName)
{
    ZObject* found = mObjectList && fullName ? mObjectList->FindSrcObject(fullName, 0) : nullptr;
    return found && found->Is(vyxplugins_200602_ZBaselib::ZClassIdOf_ZVyxConstraintProperty) ? OwnerOf(found) : nullptr;
}

void ZVyxSceneRoot::FillNodeArrayByAttributeType(ZDynamicArrayTemplate<ZVyxNode*>& nodes, int attributeType,
                                                 bool fromRootNode)
{
    nodes.Clear();
    ZDynamicArrayTemplate<ZVyxNode*> candidates{16};
    if (fromRootNode)
    {
        // Pre-order without recursion.
        ZDynamicArrayTemplate<ZVyxNode*> todo{16};
        if (mRootNode) todo.Add(mRootNode);
        while (todo.GetCount() > 0)
        {
            ZVyxNode* node = todo.GetLast();
            todo.RemoveAt(todo.GetCount() - 1);
            candidates.Add(node);
            // The last child is pushed first, so the first child is popped next and its subtree is
            // finished before its siblings.
            for (int i = node->GetChildCount(false) - 1; i >= 0; --i) todo.Add(node->GetChild(i));
        }
    }
    else
        candidates = mNodes;
    for (ZVyxNode* node : candidates)
    {
        ZVyxNodeAttribute* attribute = node ? node->GetNodeAttribute() : nullptr;
        if (attribute && attribute->GetAttributeType() == attributeType) nodes.Add(node);
    }
}

// Compares exact names by a plain search, without the name index. The object supplies only its
// type and is not left out of the search, so the current name of a registered object counts as in
// use. Null arguments count as not in use.
bool ZVyxSceneRoot::IsNameInUse(const ZVyxObject* object, const char* name)
{
    if (!object || !name) return false;
    const int type = object->GetObjectType();
    const bool generic = type == 1 || type == 2 || type == 3 || type == 10;
    if (!generic) return false;
    auto inRegistry = [name](const Registry& registry) {
        for (const ZVyxRegistryEntry* entry : registry)
            if (std::strcmp(entry->mObject->GetName(), name) == 0) return true;
        return false;
    };
    if (inRegistry(mGenericNodes)) return true;
    if (type == 1 || type == 10)
        for (const ZVyxNode* node : mNodes)
            if (std::strcmp(node->GetName(), name) == 0) return true;
    if ((type == 2 || type == 10) && inRegistry(mTextures)) return true;
    if ((type == 3 || type == 10) && inRegistry(mMaterials)) return true;
    return false;
}

int ZVyxSceneRoot::GetListedObjectCount()
{
    int count = 0;
    FindListed(-1, 0, -1, &count);
    return count;
}

ZVyxObject* ZVyxSceneRoot::GetListedObject(int index)
{
    return index < 0 ? nullptr : FindListed(-1, 0, index, nullptr);
}
} // namespace vyxplugins_200602
