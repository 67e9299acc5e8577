#pragma once
// One scene: the tree under its root node and the objects registered with its scene root, its
// camera-switcher node, takes, characters and constraints, poses and scene-wide settings.
#include "sdk/base/ZDynamicArrayTemplate.h"
#include "sdk/base/ZErrorStatus.h"
#include "sdk/base/ZStringArray.h"
#include "sdk/scene/ZVyxGlobalLightSettings.h"
#include "sdk/scene/ZVyxGlobalTimeSettings.h"
#include "sdk/scene/ZVyxSceneRoot.h"
#include "sdk/scene/ZVyxTakeInfo.h"

namespace vyxplugins_200602
{
using vyxplugins_200602_ZBaselib::ZStringArray;

class ZVyxNode;
class ZVyxNodeAttribute;
class ZVyxObject;
class ZVyxPose;
class ZVyxSdkManager;
class ZVyxTakeNodeContainer;
class ZVyxGenericNode;
class ZVyxGlobalCameraSettings;

class ZVyxScene : public ZHookAllocated
{
public:
    explicit ZVyxScene(ZVyxSdkManager* manager);
    ~ZVyxScene();
    ZVyxScene(const ZVyxScene&) = delete;
    ZVyxScene& operator=(const ZVyxScene&) = delete;

    ZVyxNode* GetRootNode() const;
    ZVyxSceneRoot* GetSceneRoot() const { return mSceneRoot; }
    ZVyxNode* GetCameraSwitcherNode() const { return mCameraSwitcherNode; }
    // Destroys the current switcher node and keeps the given one; the current one itself is
    // kept as it is.
    void SetCameraSwitcherNode(ZVyxNode* node);
    // For a node about to be destroyed: a scene whose switcher node or producer camera node it
    // is lets go of it (Clear makes a new one).
    void ForgetNode(const ZVyxNode* node);
    // For an attribute about to be destroyed: a producer camera lets go of it.
    void ForgetNodeAttribute(const ZVyxNodeAttribute* attribute);
    ZVyxGlobalLightSettings* GetGlobalLightSettings() const { return mLightSettings; }
    ZVyxGlobalCameraSettings* GetGlobalCameraSettings() const { return mCameraSettings; }
    ZVyxGlobalTimeSettings* GetGlobalTimeSettings() const { return mTimeSettings; }
    ZVyxSceneInfo* GetSceneInfo() const { return mSceneInfo; }
    ZVyxSceneInfo* SetSceneInfo(ZVyxSceneInfo* info) { return mSceneInfo = info; }

    // Deformers, constraints and characters, kept by the scene root.
    int GetDeformerCount(int deformerType) { return mSceneRoot->GetDeformerCount(deformerType); }
    ZVyxObject* GetDeformer(int index, int deformerType) { return mSceneRoot->GetDeformer(index, deformerType); }
    ZVyxObject* FindDeformer(const char* fullName) { return mSceneRoot->FindDeformer(fullName); }
    bool AddDeformer(ZVyxObject* deformer) { return mSceneRoot->AddDeformer(deformer); }
    bool RemoveDeformer(ZVyxObject* deformer) { return mSceneRoot->RemoveDeformer(deformer); }
    // Lists the constraint with this scene's root and gives it that root.
    bool AddConstraint(ZVyxObject* constraint);
    int GetConstraintCount() { return mSceneRoot->GetConstraintCount(); }
    ZVyxObject* GetConstraint(int index) { return mSceneRoot->GetConstraint(index); }
    int GetConstraintCountOfType(int constraintType) { return mSceneRoot->GetConstraintCountOfType(constraintType); }
    ZVyxObject* GetConstraintPosition(int index) { return mSceneRoot->GetConstraintOfType(index, 1); }
    ZVyxObject* GetConstraintRotation(int index) { return mSceneRoot->GetConstraintOfType(index, 2); }
    ZVyxObject* GetConstraintScale(int index) { return mSceneRoot->GetConstraintOfType(index, 3); }
    ZVyxObject* GetConstraintSingleChainIK(int index) { return mSceneRoot->GetConstraintOfType(index, 5); }
    ZVyxObject* GetConstraintAim(int index) { return mSceneRoot->GetConstraintOfType(index, 6); }
    int GetCharacterCount() { return mSceneRoot->GetConstraintCountOfType(7); }
    ZVyxObject* GetCharacter(int index) { return mSceneRoot->GetConstraintOfType(index, 7); }
    // The index of the new character; -1 when none could be made.
    int CreateCharacter(const char* name);
    void DestroyCharacter(int index);
    int GetGenericNodeCount() const { return mSceneRoot->GetGenericNodeCount(); }
    ZVyxTakeNodeContainer* GetGenericNode(int index) { return mSceneRoot->GetGenericNode(index); }
    // Gives the generic node this scene's root (leaving its former one); false for null.
    bool AddGenericNode(ZVyxGenericNode* node);
    // Gives the generic node no root; false for null.
    bool RemoveGenericNode(ZVyxGenericNode* node);

    // Control-set plugs and character poses, owned by the scene; -1 when none could be made.
    int CreateControlSetPlug(const char* name);
    int GetControlSetPlugCount() const { return mControlSetPlugs.GetCount(); }
    ZVyxObject* GetControlSetPlug(int index) const { return mControlSetPlugs.GetAt(index); }
    void DestroyControlSetPlug(int index);
    // -1 with an error on a character pose's own scene: poses nest one level only.
    int CreateCharacterPose(const char* name);
    // Marks the scene a character pose owns.
    void SetCharacterPoseScene(bool on) { mCharacterPoseScene = on; }
    bool IsCharacterPoseScene() const { return mCharacterPoseScene; }
    int GetCharacterPoseCount() const { return mCharacterPoses.GetCount(); }
    ZVyxObject* GetCharacterPose(int index) const { return mCharacterPoses.GetAt(index); }
    void DestroyCharacterPose(int index);

    // Poses, owned by the manager.
    bool AddPose(ZVyxPose* pose);
    bool RemovePose(ZVyxPose* pose);
    bool RemovePoseAt(int index);
    int GetPoseCount() const { return mPoses.GetCount(); }
    ZVyxPose* GetPose(int index) const { return mPoses.GetAt(index); }

    // Each empties the array first, then appends in registry order.
    void FillNodeArray(ZDynamicArrayTemplate<ZVyxNode*>& nodes) const;
    void FillMaterialArray(ZDynamicArrayTemplate<ZVyxTakeNodeContainer*>& materials) const;
    void FillTextureArray(ZDynamicArrayTemplate<ZVyxTakeNodeContainer*>& textures) const;
    void FillPoseArray(ZDynamicArrayTemplate<ZVyxPose*>& poses) const;

    // Takes across the switcher, the nodes, textures and materials (and, to make one current,
    // generic nodes and the objects of the object list).
    bool CreateTake(const char* name);
    bool RemoveTake(const char* name);
    // False, and nothing changed, for a take that no object and no take information has; an
    // object without the take falls back to its take node 0; "" makes no take current.
    bool SetCurrentTake(const char* name);
    const char* GetCurrentTakeName() const { return mCurrentTakeName.Buffer(); }
    // Deletes the strings the array holds, then appends a new string per distinct take name.
    void FillTakeNameArray(ZStringArray& names) const;
    bool HasTakeName(const ZString& name) const;
    ZVyxTakeInfo* GetTakeInfo(const ZString& name) const;
    bool SetTakeInfo(const ZVyxTakeInfo& info);
    int GetTakeInfoCount() const { return mTakeInfos.GetCount(); }

    // Back to the scene as made: what it holds goes, settings and takes are the defaults, and a
    // switcher node given by SetCameraSwitcherNode gives way to a new one.
    void Clear();
    // Trades everything the scene holds with another scene of the same manager: a read made
    // into a scene of its own is handed over whole, or not at all. The pose-scene mark and the
    // error status stay with each scene.
    void SwapContents(ZVyxScene& other);

    // Before a file is written: layer materials and textures become node connections, image
    // files become videos, links become skin and cluster deformers (ZVyxSceneFilePasses.cpp).
    void ConnectLayerMaterialsToNodes();
    void ConnectLayerTexturesToNodes();
    void CreateVideosForFiles();
    void ConvertLinksToDeformers();
    // After a file is read: the other way.
    void BuildLayerMaterialsFromConnections();
    void BuildLayerTexturesFromConnections();
    void ConvertDeformersToLinks();
    void DestroyAllDeformers();
    // Skeleton children of non-skeleton parents in nodes read from older files inherit "RSrs".
    void FixLegacyInheritType(ZVyxNode* node);

    bool IsNameUnique(const ZVyxObject* object, const char* name) { return mSceneRoot->IsNameFree(object, name); }

    ZErrorStatus& GetError() { return mError; }
    int GetLastErrorID() const { return mError.GetErrorCode(); }
    const char* GetLastErrorString() const { return mError.GetErrorText(); }

private:
    // The take-bearing objects in visiting order; with all, also generic nodes and the objects of
    // the object list.
    void CollectTakeContainers(ZDynamicArrayTemplate<ZVyxTakeNodeContainer*>& containers, bool all) const;
    // Runs the container operation on every take-bearing object, even after a failure; on any
    // failure reports the text followed by the name.
    template <class Operation> bool ForEachTakeContainer(bool all, const char* name, const char* error, Operation operation);
    void DestroyOwnedObjects(ZDynamicArrayTemplate<ZVyxObject*>& objects);
    // Takes every generic node out of the scene root, destroying those the manager made when asked.
    void ReleaseGenericNodes(bool destroy);
    static void DestroyOwnedObjectAt(ZDynamicArrayTemplate<ZVyxObject*>& objects, int index);
    static int AppendOwned(ZDynamicArrayTemplate<ZVyxObject*>& objects, ZVyxObject* object);

    ZVyxSdkManager* mManager;
    ZVyxSceneRoot* mSceneRoot = nullptr;
    ZVyxNode* mCameraSwitcherNode = nullptr;
    bool mSwitcherMadeHere = true; // false once SetCameraSwitcherNode gave it another
    ZDynamicArrayTemplate<ZVyxObject*> mControlSetPlugs{16};
    ZDynamicArrayTemplate<ZVyxObject*> mCharacterPoses{16};
    ZDynamicArrayTemplate<ZVyxPose*> mPoses{16};
    ZVyxGlobalLightSettings* mLightSettings = nullptr;
    ZVyxGlobalCameraSettings* mCameraSettings = nullptr;
    ZVyxGlobalTimeSettings* mTimeSettings = nullptr;
    ZString mCurrentTakeName;
    ZDynamicArrayTemplate<ZVyxTakeInfo*> mTakeInfos{16};
    ZVyxSceneInfo* mSceneInfo = nullptr;
    bool mCharacterPoseScene = false;
    ZErrorStatus mError;
};
} // namespace vyxplugins_200602
