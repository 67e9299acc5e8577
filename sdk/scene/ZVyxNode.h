#pragma once
// The node of the scene graph: hierarchy through its property object's connections, node
// attribute, look-at and up-vector targets, display settings, per-take transform channels and
// the back-references of the characters that use it.
#include "sdk/base/ZErrorStatus.h"
#include "sdk/base/ZStringArray.h"
#include "sdk/base/ZgeVector.h"
#include "sdk/scene/ZVyxNodeAttribute.h"
#include "sdk/scene/ZVyxNodeProperties.h"
#include "sdk/scene/ZVyxNodeTransform.h"
#include "sdk/scene/ZVyxTakeNodeContainer.h"

namespace vyxplugins_200602
{
using vyxplugins_200602_ZBaselib::ZStringArray;

class ZVyxSceneRoot;
class ZVyxCharacter;
class ZVyxNull;
class ZVyxSkeleton;
class ZVyxCameraSwitcher;
class ZVyxMarker;
class ZVyxCamera;
class ZVyxLight;
class ZVyxGeometry;
class ZVyxMesh;
class ZVyxNurb;
class ZVyxPatch;
class ZVyxOpticalReference;

// The deepest hierarchy a reader builds: the root's children stand at depth 1. Every walk of a
// node tree is iterative, but host applications and their plug-ins recurse over hierarchies;
// no real rig comes near this (the deepest sample skeleton has under 20 levels), while a file
// may describe a chain of any length.
constexpr int kVyxMaxHierarchyDepth = 10000;

class ZVyxNode : public ZVyxTakeNodeContainer
{
public:
    enum EError
    {
        eTakeNodeError = 0,
        eNodeNameClash = 1,
        eMaterialNameClash = 2,
        eTextureNameClash = 3,
        eVideoNameClash = 4,
        eIndexOutOfRange = 5,
        eChildRefused = 6,
        eCyclicGraph = 7,
        eErrorCount = 8
    };
    // Attach modes of SetSceneRoot.
    enum ESceneRootMode
    {
        eAddSubtree = 0,
        eMakeRootNode = 1
    };

    ZVyxNode(ZVyxSdkManager* manager, const char* name);
    ~ZVyxNode() override;

    void PrepareForDestroy() override;
    int GetObjectType() const override { return eVyxObjectNode; }
    ZObject* GetPropertyHandler() const override { return mProperties; }
    void GetPropertyList(ZDynamicArrayTemplate<ZProperty*>& properties) const override;
    // The same without the bound properties while they are not made (they stay unmade).
    void GetMadePropertyList(ZDynamicArrayTemplate<ZProperty*>& properties) const;
    // False only when no property handle of the node can be a user property's: the bound
    // properties (never user ones) and the handles are not made, and no made property is one.
    bool MayHaveUserProperties() const;
    // The made ones while the bound properties are not made and no channel bears their names.
    void GetChannelPropertyList(ZDynamicArrayTemplate<ZProperty*>& properties, HasChannel hasChannel,
                                void* data) const override;
    ZString GetTypeName() const override;
    ZStringList GetTypeFlags() const override;
    // The interval of this node and all its descendants in their current takes.
    bool GetAnimationInterval(ZTime& start, ZTime& stop) override;
    void InitTakeNodeChannels(ZVyxTakeNode* takeNode) override;
    ZVyxProperty* CreatePropertyHandle(ZProperty* property) override;
    void CreatePropertyHandlesFor(ZProperty* const* properties, int n, ZVyxProperty** handles) override;

    ZVyxNodeProperties* GetProperties() const { return mProperties; }
    void ResetTransformProperties();
    // Whether the default take is still to be made from the node's defaults, and its four
    // properties (translation, rotation, scaling, visibility) hold those defaults yet: copying
    // their values into the take would change nothing.
    bool IsDefaultTakeAsBuilt() const;

    // Hierarchy.
    int GetChildCount(bool recursive = false) const;
    ZVyxNode* GetChild(int index) const;
    ZVyxNode* GetParent() const { return mParentKnown ? mParent : FindParent(); }
    // Moves the child here; refuses (false) itself, an ancestor, and a subtree that cannot
    // enter this node's scene.
    bool AddChild(ZVyxNode* child);
    ZVyxNode* RemoveChild(ZVyxNode* child);
    ZVyxNode* FindChild(const char* name, bool recursive = false, bool initialName = false) const;
    void AddChildName(const char* name);
    int GetChildNameCount() const { return mChildNames.GetCount(); }
    const char* GetChildName(int index) const;
    // Whether a connection of the child below this node may be made (the property object asks).
    bool AcceptsChild(ZVyxNode* child);

    // Scene membership.
    ZVyxSceneRoot* GetSceneRoot() const { return mSceneRoot; }
    bool SetSceneRoot(ZVyxSceneRoot* root, int mode);
    // The scene root clearing its registry drops the node's reference without registry work.
    void ForgetSceneRoot() { mSceneRoot = nullptr; }
    // A property leaving the property object: its handle (which the manager keeps) forgets it.
    void ForgetPropertyHandleOf(const ZProperty* property);
    // A property joining the property object: the handles of the node as built are made first,
    // so that they stay those of the properties it was built with.
    void MakePropertyHandlesBeforeChange() { MakeDeferredPropertyHandlesNow(); }
    // The node's properties call it on every change of their connections: the parent is then
    // looked up again.
    void ForgetParent()
    {
        mParentKnown = false;
        ZVyxNodeTransform::ParentsChanged();
    }

    // Attribute. Setting one takes it from every node that holds it, and answers the attribute
    // the node held, which the caller may destroy; null when that one stays with other nodes.
    ZVyxNodeAttribute* SetNodeAttribute(ZVyxNodeAttribute* attribute);
    // Shows the mesh another node holds without copying it (instances of one geometry); the
    // nodes keep it together until each sets another attribute or is destroyed. False, changing
    // nothing, when this node holds an attribute or the attribute is not a mesh held by a node,
    // or has shapes or links (they belong to one node).
    bool ShareNodeAttribute(ZVyxNodeAttribute* attribute);
    // Gives the node a copy of its own of a shared mesh, before it is changed for this node
    // alone; false when the copy cannot be made (nothing changes).
    bool UnshareNodeAttribute();
    // Takes the attribute from every node that holds it.
    static void DetachFromAllNodes(ZVyxNodeAttribute* attribute);
    ZVyxNodeAttribute* GetNodeAttribute() const { return mAttribute; }
    ZVyxNull* GetNull() const;
    ZVyxSkeleton* GetSkeleton() const;
    ZVyxCameraSwitcher* GetCameraSwitcher() const;
    // A mesh, NURBS or patch; each typed getter answers null for another attribute kind.
    ZVyxGeometry* GetGeometry() const;
    ZVyxMesh* GetMesh() const;
    ZVyxNurb* GetNurb() const;
    ZVyxPatch* GetPatch() const;
    ZVyxOpticalReference* GetOpticalReference() const;
    // Defined with the marker's factory slot (ZVyxSdkManagerFactory.cpp).
    ZVyxMarker* GetMarker() const;
    // Defined with their classes (ZVyxCamera.cpp, ZVyxLight.cpp).
    ZVyxCamera* GetCamera() const;
    ZVyxLight* GetLight() const;
    // Copying a node's camera or light, and making one (ZVyxCamera.cpp, ZVyxLight.cpp).
    static void CopyCameraOrLight(ZVyxNode& target, const ZVyxNode& source);
    static ZVyxNodeAttribute* CreateCameraOf(ZVyxSdkManager* manager);
    static ZVyxNodeAttribute* CreateLightOf(ZVyxSdkManager* manager);

    // Targets.
    bool SetLookAtNode(ZVyxNode* target);
    bool SetUpVectorNode(ZVyxNode* target);
    ZVyxNode* GetLookAtNode() const;
    ZVyxNode* GetUpVectorNode() const;
    void SetPostTargetRotation(const ZgeTVector& rotation) { mPostTargetRotation = rotation; }
    ZgeTVector GetPostTargetRotation() const { return mPostTargetRotation; }
    void SetUpTargetRotation(const ZgeTVector& rotation) { mUpTargetRotation = rotation; }
    ZgeTVector GetUpTargetRotation() const { return mUpTargetRotation; }

    // Visibility and display.
    void SetVisibility(bool visible);
    bool GetVisibility() const;
    void SetVisibilityValue(double value);
    double GetVisibilityValue() const;
    void SetShadingMode(int mode) { mShadingMode = mode; }
    int GetShadingMode() const { return mShadingMode; }
    void SetMultiLayer(bool on) { mMultiLayer = on; }
    bool GetMultiLayer() const { return mMultiLayer; }
    void SetMultiTake(int value) { mMultiTake = value; }
    // Set by the readers on a node of a file version below 232.
    void SetOlderVersion(bool on) { mOlderVersion = on; }
    bool IsOlderVersion() const { return mOlderVersion; }
    int GetMultiTake() const { return mMultiTake; }
    void SetRotationStiffness(const ZgeTVector& v);
    ZgeTVector GetRotationStiffness() const;
    void SetMinDampRange(const ZgeTVector& v);
    ZgeTVector GetMinDampRange() const;
    void SetMaxDampRange(const ZgeTVector& v);
    ZgeTVector GetMaxDampRange() const;
    void SetMinDampStrength(const ZgeTVector& v);
    ZgeTVector GetMinDampStrength() const;
    void SetMaxDampStrength(const ZgeTVector& v);
    ZgeTVector GetMaxDampStrength() const;
    void SetPreferedAngle(const ZgeTVector& v);
    ZgeTVector GetPreferedAngle() const;
    void SetDefaultLclTranslation(const ZgeTVector& v) { SetDefaultVector("Lcl Translation", v); }
    void SetDefaultLclRotation(const ZgeTVector& v) { SetDefaultVector("Lcl Rotation", v); }
    void SetDefaultLclScaling(const ZgeTVector& v) { SetDefaultVector("Lcl Scaling", v); }
    ZgeTVector GetDefaultLclTranslation() const { return GetDefaultVector("Lcl Translation"); }
    ZgeTVector GetDefaultLclRotation() const { return GetDefaultVector("Lcl Rotation"); }
    ZgeTVector GetDefaultLclScaling() const { return GetDefaultVector("Lcl Scaling"); }

    void SetFlagged(bool value, bool recursive = false);
    bool IsFlagged(bool recursive = false) const;

    // Character links (kinds 0 to 3).
    void AddCharacterLink(ZVyxCharacter* character, int kind, int index, int subIndex);
    int RemoveCharacterLink(ZVyxCharacter* character, int kind, int index, int subIndex);
    int FindCharacterLink(ZVyxCharacter* character, int kind, int index, int subIndex) const;
    bool GetCharacterLink(int position, ZVyxCharacter** character, int* kind, int* index, int* subIndex) const;
    int GetCharacterLinkCount() const { return mCharacterLinks.GetCount(); }

    ZErrorStatus& GetError() { return mError; }
    int GetLastErrorID() const { return mError.GetErrorCode(); }
    const char* GetLastErrorString() const { return mError.GetErrorText(); }

    ZVyxNode& CopyFrom(const ZVyxNode& source);

    // Culling: 0 off, 1 counter-clockwise faces, 2 clockwise faces.
    int mCullingMode = 0;

    // ---- Transforms: pivot sets, limits, evaluation, pivot conversion and snapshots
    // (ZVyxNodeTransform.cpp, ZVyxPivotConversion.cpp). Every pivot-set accessor takes the set
    // (0 or 1) first; the set-0 setters of evaluated values also update the evaluation state.
    void SetRotationOffset(int set, const ZgeTVector& v);
    ZgeTVector GetRotationOffset(int set) const;
    void SetRotationPivot(int set, const ZgeTVector& v);
    ZgeTVector GetRotationPivot(int set) const;
    void SetRotationPivotUpdateOffset(int set, const ZgeTVector& v);
    ZgeTVector GetRotationPivotUpdateOffset(int set) const;
    void SetPreRotation(int set, const ZgeTVector& v);
    ZgeTVector GetPreRotation(int set) const;
    void SetPostRotation(int set, const ZgeTVector& v);
    ZgeTVector GetPostRotation(int set) const;
    void SetScalingOffset(int set, const ZgeTVector& v);
    ZgeTVector GetScalingOffset(int set) const;
    void SetScalingPivot(int set, const ZgeTVector& v);
    ZgeTVector GetScalingPivot(int set) const;
    void SetScalingPivotUpdateOffset(int set, const ZgeTVector& v);
    ZgeTVector GetScalingPivotUpdateOffset(int set) const;
    void SetGeometricTranslation(int set, const ZgeTVector& v);
    ZgeTVector GetGeometricTranslation(int set) const;
    void SetGeometricRotation(int set, const ZgeTVector& v);
    ZgeTVector GetGeometricRotation(int set) const;
    void SetGeometricScaling(int set, const ZgeTVector& v);
    ZgeTVector GetGeometricScaling(int set) const;
    void SetRotationOrder(int set, int order);
    void GetRotationOrder(int set, int& order) const;
    void SetRotationSpaceForLimitOnly(int set, bool on);
    bool GetRotationSpaceForLimitOnly(int set) const;
    void SetQuaternionInterpolate(int set, bool on);
    bool GetQuaternionInterpolate(int set) const;
    void SetPivotState(int set, int state);
    void GetPivotState(int set, int& state) const;
    void ApplyPivotSet(int set);
    void SetTransformInheritType(int type);
    void GetTransformInheritType(int& type) const;
    void SetRotationActive(bool on);
    bool GetRotationActive() const;

    ZVyxNodeLimitSet& GetLimits();
    ZVyxEvaluationState* GetEvaluationState();

    ZgeTVector EvaluateLocalTranslation(ZTime time, bool applyLimits = false);
    ZgeTVector EvaluateLocalRotation(ZTime time, bool applyLimits = false);
    ZgeTVector EvaluateLocalScaling(ZTime time, bool applyLimits = false);
    void GetLocalStateFromCurrentTake(ZTime time, bool applyLimits = false);
    ZgeTVector GetLocalTFromDefaultTake(bool applyLimits = false);
    ZgeTVector GetLocalRFromDefaultTake(bool applyLimits = false);
    ZgeTVector GetLocalSFromDefaultTake(bool applyLimits = false);
    void GetLocalStateFromDefaultTake(bool applyLimits = false);
    const ZgeAffineMatrix& GetGlobalFromDefaultTake(int pivotSet = 0);
    // Asked again at the same time (exporters ask every node of a chain): answered inline.
    const ZgeAffineMatrix& GetGlobalFromCurrentTake(ZTime time, int pivotSet = 0)
    {
        const ZVyxGlobalTransform& own = Transform()->mCurrentGlobal;
        return own.Holds(time, pivotSet, false) ? own.mMatrix : EvaluateGlobalChain(this, false, time, pivotSet);
    }
    // The curves evaluated for T, R and S so far (three per channel evaluation).
    int64_t GetTransformCurveEvaluationCount() const;
    // Setting the current take clears the transform caches.
    bool SetCurrentTakeNode(const char* name) override;
    bool SetCurrentTakeNode(int index) override;

    void UpdatePivotsAndLimitsFromProperties();
    void UpdatePropertiesFromPivotsAndLimits();
    void ResetPivotSet(int set);
    void ConvertPivotAnimation(int targetSet, double frameRate, bool reduceKeys);
    void BakePivotsIntoAnimation();
    // The older conversion: rotation pivots and offsets shift the translation curves directly.
    void ConvertPivotTranslations(int targetSet, double frameRate, bool reduceKeys);

    void SetLocalSnapshotFromDefaultTake(bool recursive, bool applyLimits);
    void SetLocalSnapshotFromTake(ZTime time, bool recursive, bool applyLimits);
    void SetLocalSnapshot(const ZgeTVector& t, const ZgeTVector& r, const ZgeTVector& s);
    void GetLocalSnapshot(ZgeTVector& t, ZgeTVector& r, ZgeTVector& s) const;
    void SetGlobalSnapshot(const ZgeAffineMatrix& matrix);
    void ComputeGlobalSnapshot(int stamp, bool recursive, int pivotSet = 0);
    void ComputeLocalSnapshot(int stamp, bool recursive);
    void SetGlobalSnapshotStamp(int stamp, bool recursive);
    void SetLocalSnapshotStamp(int stamp, bool recursive);
    void WriteLocalSnapshotToProperties(bool recursive);
    void WriteLocalSnapshotToTake(ZTime time, bool recursive);
    const ZgeAffineMatrix& GetGlobalSnapshotMatrix() const;
    int GetGlobalSnapshotStamp() const;
    int GetLocalSnapshotStamp() const;

    // The node as the look-at baking of the curve library sees it.
    vyxplugins_200602_ZFCurve::ZFCurveBakeLookAtNode& GetLookAtBakingNode();

private:
    struct CharacterLink
    {
        ZVyxCharacter* mCharacter;
        int mKind;
        int mIndex;
        int mSubIndex;
    };

    // Lets go of the attribute: a sharer just leaves, an owner hands it to a sharer.
    // True when other nodes keep it.
    bool LeaveAttribute();
    // The owner of a shared attribute leaving the scene root gives it to a sharer still there;
    // false when none is.
    bool HandOverAttributeWithin(ZVyxSceneRoot* root);
    // A sharer becomes the owner, and the owner a sharer.
    void TakeOverAttribute();
    // The display flags that follow the attribute's kind.
    void AttributeKindChanged();
    // The node is going: every handle forgets its property before the properties go.
    void ForgetPropertyHandles();
    // The handles of the node as built, made when first asked for.
    void MakeDeferredPropertyHandles() override;
    int IndexOfCharacterLink(const ZVyxCharacter* character, int kind, int index, int subIndex) const;
    void SetDefaultVector(const char* name, const ZgeTVector& v);
    // One of the four animatable properties of the node as built, by name.
    ZProperty* FindAnimatableProperty(const char* name) const;
    // Runs use on the handle of that property by name (or on a stand-in while the node's handles
    // are not made).
    template <class Use> void WithHandleOf(const char* name, Use&& use) const;
    ZgeTVector GetDefaultVector(const char* name) const;
    bool IsAncestorOrSelf(const ZVyxNode* node) const;
    void CollectSubtree(ZDynamicArrayTemplate<ZVyxNode*>& nodes);
    // The channel made, or null when it could not be added.
    ZFCurveNode* CreateTransformChannel(vyxplugins_200602_ZFCurve::ZFCurveBlock* block, ZFCurveNode* transform,
                                        const char* name, const char* dataType, int layerType, ZProperty* property,
                                        double fallback, bool defaultTake, bool asBuilt);
    void InitChannels(ZVyxTakeNode* takeNode, bool asBuilt);
    static void FillBuiltDefaultTake(void* owner, ZVyxTakeNode* take);
    // channels: "T", "R" and "S" of the take just built (null where missing), then "Visibility".
    void ReplayBuiltHandleCopies(ZFCurveNode* const channels[4]);

    ZVyxNodeProperties* mProperties = nullptr;
    ZStringArray mChildNames{16};
    ZVyxSceneRoot* mSceneRoot = nullptr;
    // The scene root whose node registry holds this node (it sets and clears it): membership is
    // asked of the node instead of a hash set of a scene's nodes.
    ZVyxSceneRoot* mRegistry = nullptr;
    friend class ZVyxSceneRoot;
    ZgeTVector mPostTargetRotation;
    ZgeTVector mUpTargetRotation;
    ZVyxNodeAttribute* mAttribute = nullptr;
    int mShadingMode = 3;
    bool mMultiLayer = false;
    int mMultiTake = 1;
    bool mOlderVersion = false;
    bool mFlagged = false;
    bool mHandlesForgotten = false;
    ZDynamicArrayTemplate<CharacterLink> mCharacterLinks{16};
    ZErrorStatus mError;
    // The transform data, made on first use: a node that nothing evaluates, converts or gives
    // pivots or limits keeps none.
    ZVyxNodeTransform* Transform() const
    {
        if (!mTransform) MakeTransform();
        return mTransform;
    }
    void MakeTransform() const;
    mutable ZVyxNodeTransform* mTransform = nullptr;
    // The properties' limits were taken while the transform was not made, and were those of
    // reset properties (no bound on, every value zero): the transform takes them when made.
    mutable bool mResetLimitsPending = false;
    // Other limits taken while the transform was not made, for the transform to take when made
    // (after the reset limits above, if those were taken first).
    mutable ZVyxPendingLimits* mPendingLimits = nullptr;
    // The parent as the properties' connections last gave it (evaluations ask for it often).
    mutable ZVyxNode* mParent = nullptr;
    mutable bool mParentKnown = false;
    // GetParent when the parent is not known yet.
    ZVyxNode* FindParent() const;
    ZVyxPivotSet* PivotSetOf(int set);
    const ZVyxPivotSet* PivotSetOf(int set) const;
    const ZgeTVector& EvaluateLocal(int channel, ZTime time, bool applyLimits);
    const ZgeTVector& DefaultLocal(int channel, bool applyLimits);
    // Global evaluation of nodes from the top of a chain down (ZVyxNodeTransform.cpp).
    friend struct ZVyxGlobalChain;
    void RelinkDefaultTransform();
    void CollectSubtreeOrSelf(ZDynamicArrayTemplate<ZVyxNode*>& nodes, bool recursive);
    static const ZgeAffineMatrix& EvaluateGlobalChain(ZVyxNode* node, bool defaultTake, ZTime time, int pivotSet);
};
} // namespace vyxplugins_200602
