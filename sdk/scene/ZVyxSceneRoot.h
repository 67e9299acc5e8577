#pragma once
// The part of a scene that knows what belongs to it: the root node, the registry of every node
// of the scene's tree, the counted registries of the materials, textures, videos and generic
// nodes its nodes use, and the object list of its constraints, characters and deformers.
#include "sdk/base/ZDynamicArrayTemplate.h"
#include "sdk/base/ZErrorStatus.h"
#include "sdk/base/ZHookMemory.h"
#include "sdk/base/ZMemoryHooks.h"
#include "sdk/object/ZObjectList.h"

#include <cstdint>
#include <functional>
#include <string_view>
#include <unordered_map>


namespace vyxplugins_200602
{
using vyxplugins_200602_ZBaselib::ZDynamicArrayTemplate;
using vyxplugins_200602_ZBaselib::ZErrorStatus;
using vyxplugins_200602_ZBaselib::ZHookAllocated;

class ZVyxNode;
class ZVyxObject;
class ZVyxSdkManager;
class ZVyxTakeNodeContainer;

// One entry of a counted registry.
struct ZVyxRegistryEntry : public ZHookAllocated
{
    ZVyxTakeNodeContainer* mObject;
    int mUseCount;
};

// True for the constraint type codes 1 to 7 (7 the character).
bool IsValidConstraintType(int code);
// The class id of the property class of a constraint type; -1 (any class) for an unknown code.
int GetConstraintPropertyClassId(int code);

class ZVyxSceneRoot : public ZHookAllocated
{
public:
    enum EError
    {
        eNodeIsNull = 0,
        eNodeAlreadyOwned = 1,
        eNodeNotOwned = 2,
        eOutOfRange = 3,
        eMaterialInUse = 4,
        eMaterialNotFound = 5,
        eTextureInUse = 6,
        eTextureNotFound = 7,
        eVideoInUse = 8,
        eVideoNotFound = 9,
        eVideoNameClash = 10,
        eGenericNodeInUse = 11,
        eGenericNodeNotFound = 12,
        eDeformerNotFound = 15,
        eConstraintNotFound = 17,
        eErrorCount = 18
    };

    // Creates "Model::RootNode" through the manager and makes it the root node.
    explicit ZVyxSceneRoot(ZVyxSdkManager* manager);
    ~ZVyxSceneRoot();
    ZVyxSceneRoot(const ZVyxSceneRoot&) = delete;
    ZVyxSceneRoot& operator=(const ZVyxSceneRoot&) = delete;

    ZVyxNode* GetRootNode() const { return mRootNode; }
    // Called by the node that becomes the root node of this root.
    void SetRootNode(ZVyxNode* node) { mRootNode = node; }

    bool AddNode(ZVyxNode* node);
    bool RemoveNode(ZVyxNode* node);
    // Removes every registered node of the array in one pass; others are ignored.
    void RemoveNodes(const ZDynamicArrayTemplate<ZVyxNode*>& nodes);
    bool IsNodeRegistered(const ZVyxNode* node) const;
    int GetNodeCount() const { return mNodes.GetCount(); }
    ZVyxNode* GetNode(int index);
    // Empties the array, then appends the nodes whose attribute has the type: from the root node
    // in pre-order, or in registry order.
    void FillNodeArrayByAttributeType(ZDynamicArrayTemplate<ZVyxNode*>& nodes, int attributeType, bool fromRootNode);

    // Forgets the nodes, the materials and textures and the listed objects.
    void Clear();
    // Lets go of the registered materials, textures and videos and of the listed objects
    // (constraints, characters, deformers); the manager keeps them. The nodes stay.
    void ReleaseObjects();

    // Counted registries. Materials, textures, videos and generic nodes are take node containers;
    // the registries hold them by that base until their own classes exist.
    bool AddMaterial(ZVyxTakeNodeContainer* material) { return AddCounted(mMaterials, mMaterialIndex, material, -1); }
    bool RemoveMaterial(ZVyxTakeNodeContainer* material) { return RemoveCounted(mMaterials, mMaterialIndex, material, eMaterialInUse, eMaterialNotFound); }
    int GetMaterialCount() const { return mMaterials.GetCount(); }
    ZVyxTakeNodeContainer* GetMaterial(int index) { return GetCounted(mMaterials, index); }
    ZVyxTakeNodeContainer* FindMaterial(const char* fullName) { return FindCounted(mMaterials, mMaterialIndex, fullName, eMaterialNotFound); }
    int FindMaterialIndex(const char* fullName);
    bool AddTexture(ZVyxTakeNodeContainer* texture) { return AddCounted(mTextures, mTextureIndex, texture, -1); }
    bool RemoveTexture(ZVyxTakeNodeContainer* texture) { return RemoveCounted(mTextures, mTextureIndex, texture, eTextureInUse, eTextureNotFound); }
    int GetTextureCount() const { return mTextures.GetCount(); }
    ZVyxTakeNodeContainer* GetTexture(int index) { return GetCounted(mTextures, index); }
    ZVyxTakeNodeContainer* FindTexture(const char* fullName) { return FindCounted(mTextures, mTextureIndex, fullName, eTextureNotFound); }
    // A video whose name another registered video has is refused ("Video name clash.").
    bool AddVideo(ZVyxTakeNodeContainer* video) { return AddCounted(mVideos, mVideoIndex, video, eVideoNameClash); }
    bool RemoveVideo(ZVyxTakeNodeContainer* video) { return RemoveCounted(mVideos, mVideoIndex, video, eVideoInUse, eVideoNotFound); }
    int GetVideoCount() const { return mVideos.GetCount(); }
    ZVyxTakeNodeContainer* GetVideo(int index) { return GetCounted(mVideos, index); }
    ZVyxTakeNodeContainer* FindVideo(const char* fullName) { return FindCounted(mVideos, mVideoIndex, fullName, eVideoNotFound); }
    bool AddGenericNode(ZVyxTakeNodeContainer* node) { return AddCounted(mGenericNodes, mGenericNodeIndex, node, -1); }
    bool RemoveGenericNode(ZVyxTakeNodeContainer* node) { return RemoveCounted(mGenericNodes, mGenericNodeIndex, node, eGenericNodeInUse, eGenericNodeNotFound); }
    int GetGenericNodeCount() const { return mGenericNodes.GetCount(); }
    ZVyxTakeNodeContainer* GetGenericNode(int index) { return GetCounted(mGenericNodes, index); }
    // Null without a code when none has the name.
    ZVyxTakeNodeContainer* FindGenericNode(const char* fullName);
    // For an object about to be destroyed: takes it out of every counted registry whatever its use
    // count, and a material or texture out of the layers of the nodes' geometries; false when no
    // registry held it.
    bool Forget(const ZVyxTakeNodeContainer* object);

    // Object list: constraints and characters, deformers (their property objects).
    bool AddDeformer(ZVyxObject* deformer) { return AddListed(deformer); }
    bool RemoveDeformer(ZVyxObject* deformer) { return RemoveListed(deformer, eDeformerNotFound); }
    // Type 0 every deformer, 1 skin, 2 cluster; 0 for other types.
    int GetDeformerCount(int deformerType);
    ZVyxObject* GetDeformer(int index, int deformerType);
    ZVyxObject* FindDeformer(const char* fullName);
    bool AddConstraint(ZVyxObject* constraint) { return AddListed(constraint); }
    bool RemoveConstraint(ZVyxObject* constraint) { return RemoveListed(constraint, eConstraintNotFound); }
    int GetConstraintCount() { return GetConstraintCountOfType(0); }
    ZVyxObject* GetConstraint(int index) { return GetConstraintOfType(index, 0); }
    // A type outside 1 to 7 stands for every constraint and character.
    int GetConstraintCountOfType(int constraintType);
    ZVyxObject* GetConstraintOfType(int index, int constraintType);
    ZVyxObject* FindConstraint(const char* fullName);
    // The scene objects of the object list, alive, in list order.
    int GetListedObjectCount();
    ZVyxObject* GetListedObject(int index);

    // Whether a full name is taken among the registries that share a name space with the
    // object's type: nodes (1), textures (2) and materials (3) with the generic nodes, generic
    // nodes and deformers (10) with all four. Other types are always free.
    bool IsNameInUse(const ZVyxObject* object, const char* name);
    bool IsNameFree(const ZVyxObject* object, const char* name) { return !IsNameInUse(object, name); }

    ZErrorStatus& GetError() { return mError; }
    int GetLastErrorID() const { return mError.GetErrorCode(); }
    const char* GetLastErrorString() const { return mError.GetErrorText(); }

private:
    friend class ZVyxSdkManager;
    ZVyxSdkManager* mManager = nullptr; // told of this root's end
    using Registry = ZDynamicArrayTemplate<ZVyxRegistryEntry*>;
    // The entry of each object of a counted registry, and the position of the first entry of each
    // name. Looking a name up searches the registry while it or any object's name changed lately;
    // a few lookups without a change make the name index, which then answers until the next
    // change. A take's blocks look up every material and texture of the scene by name.
    struct CountedIndex
    {
        using Entries = std::unordered_map<
            const ZVyxTakeNodeContainer*, ZVyxRegistryEntry*, std::hash<const ZVyxTakeNodeContainer*>,
            std::equal_to<const ZVyxTakeNodeContainer*>,
            vyxplugins_200602_ZBaselib::ZHookAllocator<std::pair<const ZVyxTakeNodeContainer* const, ZVyxRegistryEntry*>>>;
        using Positions =
            std::unordered_map<std::string_view, int, std::hash<std::string_view>, std::equal_to<std::string_view>,
                               vyxplugins_200602_ZBaselib::ZHookAllocator<std::pair<const std::string_view, int>>>;
        Entries mEntries;
        Positions mPositions; // views of the registered objects' names
        bool mMade = false;
        uint64_t mNameChanges = 0;
        int mSearchesSinceChange = 0;
    };
    bool AddCounted(Registry& registry, CountedIndex& index, ZVyxTakeNodeContainer* object, int clashCode);
    // Empties the registry and its index.
    static void ClearCounted(Registry& registry, CountedIndex& index);
    bool RemoveCounted(Registry& registry, CountedIndex& index, ZVyxTakeNodeContainer* object, int inUseCode,
                       int notFoundCode);
    // Drops the object's entry, whatever its count.
    static void EraseCounted(Registry& registry, CountedIndex& index, CountedIndex::Entries::iterator known);
    ZVyxTakeNodeContainer* GetCounted(Registry& registry, int index);
    ZVyxTakeNodeContainer* FindCounted(Registry& registry, CountedIndex& index, const char* fullName, int notFoundCode);
    // The position of the first entry of the name, or -1.
    static int FindCountedPosition(const Registry& registry, CountedIndex& index, const char* fullName);
    // What Clear forgets besides the nodes.
    void ReleaseRegistered();
    bool AddListed(ZVyxObject* object);
    bool RemoveListed(ZVyxObject* object, int notFoundCode);
    // The index-th listed object of the class (-1: any) and deformer type (0: any).
    ZVyxObject* FindListed(int classId, int deformerType, int index, int* count);

    ZVyxNode* mRootNode = nullptr;
    ZDynamicArrayTemplate<ZVyxNode*> mNodes{16};
    Registry mMaterials{16};
    Registry mTextures{16};
    Registry mVideos{16};
    Registry mGenericNodes{16};
    CountedIndex mMaterialIndex;
    CountedIndex mTextureIndex;
    CountedIndex mVideoIndex;
    CountedIndex mGenericNodeIndex;
    vyxplugins_200602_ZBaselib::ZObjectList* mObjectList = nullptr;
    ZErrorStatus mError;
};
} // namespace vyxplugins_200602
