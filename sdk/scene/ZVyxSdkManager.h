#pragma once
// The factory and owner of everything in the scene model. Virtual allocation operations only
// construct (a subclass overrides them to make its own classes); the public creation operations
// name, allocate and register. What the manager made dies with it unless destroyed before.
#include "sdk/base/ZDynamicArrayTemplate.h"
#include "sdk/base/ZErrorStatus.h"
#include "sdk/base/ZHookMemory.h"
#include "sdk/base/ZMemoryHooks.h"
#include "sdk/object/ZObjectList.h"
#include "sdk/object/ZProperty.h"
#include "sdk/scene/ZVyxArrays.h"
#include "sdk/scene/ZVyxObject.h"

#include <cstdint>
#include <cstring>
#include <functional>
#include <string_view>
#include <unordered_map>

namespace vyxplugins_200602
{
using vyxplugins_200602_ZBaselib::ZAllocatorRecord;
using vyxplugins_200602_ZBaselib::ZDynamicArrayTemplate;
using vyxplugins_200602_ZBaselib::ZErrorStatus;
using vyxplugins_200602_ZBaselib::ZHookAllocated;
using vyxplugins_200602_ZBaselib::ZObjectList;
using vyxplugins_200602_ZBaselib::ZProperty;

class ZVyxObject;
class ZVyxScene;
class ZVyxThumbnail;
class ZVyxSceneInfo;
class ZVyxNode;
class ZVyxNodeAttribute;
class ZVyxNull;
class ZVyxSkeleton;
class ZVyxCameraSwitcher;
class ZVyxMesh;
class ZVyxNurb;
class ZVyxPatch;
class ZVyxLink;
class ZVyxShape;
class ZVyxMaterial;
class ZVyxTexture;
class ZVyxDeformer;
class ZVyxCamera;
class ZVyxLight;
class ZVyxOpticalReference;
class ZVyxVideo;
class ZVyxPose;
class ZVyxGeometry;
class ZVyxGenericNode;
class ZVyxProperty;
class ZVyxCharacter;
class ZVyxSceneRoot;
class ZVyxTakeNodeContainer;
// Classes of the characters, constraints and I/O front ends, built on the scene model; their
// allocation slots are declared here and reach them through the tables below
// (ZVyxSdkManagerFactory.cpp).
class ZVyxMarker;
class ZVyxConstraint;
class ZMediaConverterRegistry;
class ZVyxGeometryConverter;
class ZVyxExporter;
class ZVyxImporter;
class ZVyxSdkManager;

// How the manager makes and deletes the I/O front ends. Their classes live in the VYX format
// library, which is linked after the scene model and installs the table at start-up
// (RegisterStandardFormats); until then CreateExporter and CreateImporter answer null.
struct ZVyxFrontEndFactory
{
    ZVyxExporter* (*mNewExporter)(ZVyxSdkManager* manager);
    ZVyxImporter* (*mNewImporter)(ZVyxSdkManager* manager);
    void (*mDeleteExporter)(ZVyxExporter* exporter);
    void (*mDeleteImporter)(ZVyxImporter* importer);
};

// How the manager makes the classes of the characters library (markers, constraints, characters,
// control-set plugs, character poses) and asks them what a node needs. That library is built on
// the scene model and installs the table at start-up (RegisterCharacterClasses, which
// RegisterStandardFormats also calls); until then the slots answer null (-1 for a scene's index).
struct ZVyxCharacterFactory
{
    ZVyxMarker* (*mNewMarker)(ZVyxSdkManager* manager);
    // The marker as its node attribute, and back (null for an attribute that is no marker).
    ZVyxNodeAttribute* (*mMarkerAttribute)(ZVyxMarker* marker);
    ZVyxMarker* (*mMarkerOf)(ZVyxNodeAttribute* attribute);
    // The marker type of an attribute; -1 for one that is no marker.
    int (*mMarkerTypeOf)(const ZVyxNodeAttribute* attribute);
    // Constraint types 1 to 6.
    ZVyxObject* (*mNewConstraint)(ZVyxSdkManager* manager, int constraintType, const char* name);
    ZVyxObject* (*mNewCharacter)(ZVyxSdkManager* manager, const char* name);
    ZVyxObject* (*mNewControlSetPlug)(ZVyxSdkManager* manager, const char* name);
    ZVyxObject* (*mNewCharacterPose)(ZVyxSdkManager* manager, const char* name);
    // Clears the character's slot that still points at a node being destroyed.
    void (*mClearCharacterSlot)(ZVyxCharacter* character, int kind, int index, int subIndex, const ZVyxNode* node);
    // Gives a constraint or character the scene root it is listed under (see GiveConstraintSceneRoot).
    bool (*mGiveConstraintSceneRoot)(ZVyxObject* constraint, ZVyxSceneRoot* root);
};

// Constraint types; 7 is the character.
enum EVyxConstraintType
{
    eConstraintPosition = 1,
    eConstraintRotation = 2,
    eConstraintScale = 3,
    eConstraintParent = 4,
    eConstraintSingleChainIK = 5,
    eConstraintAim = 6,
    eConstraintCharacter = 7,
};

class ZVyxSdkManager : public ZHookAllocated
{
public:
    enum EError
    {
        eObjectNotFound = 0,
        eSceneRootNode = 1,
        eErrorCount = 2
    };

    static ZVyxSdkManager* Create();
    // Installs allocator hooks; refused (false) while any manager lives, since blocks it holds
    // would be given back to hooks that did not make them.
    static bool SetMemoryAllocator(const ZAllocatorRecord* record);
    static int GetLiveManagerCount();
    // The front ends' table (null: none); the VYX format library installs it.
    static void SetFrontEndFactory(const ZVyxFrontEndFactory* factory);
    // The characters library's table (null: none); RegisterCharacterClasses installs it.
    static void SetCharacterFactory(const ZVyxCharacterFactory* factory);
    static const ZVyxCharacterFactory* GetCharacterFactory();

    ZVyxSdkManager();
    ZVyxSdkManager(const ZVyxSdkManager&) = delete;
    ZVyxSdkManager& operator=(const ZVyxSdkManager&) = delete;

    virtual void Destroy();
    virtual ZVyxScene* AllocateScene();
    virtual ZVyxNode* AllocateNode(const char* name);
    virtual ZVyxNull* AllocateNull();
    virtual ZVyxMarker* AllocateMarker();
    virtual ZVyxSkeleton* AllocateSkeleton();
    virtual ZVyxMesh* AllocateMesh();
    virtual ZVyxPatch* AllocatePatch();
    virtual ZVyxNurb* AllocateNurb();
    virtual ZVyxLink* AllocateLink();
    virtual ZVyxMaterial* AllocateMaterial(const char* name);
    virtual ZVyxShape* AllocateShape();
    virtual ZVyxTexture* AllocateTexture(const char* name);
    virtual ZVyxDeformer* AllocateDeformer(const char* name, const char* typeName);
    virtual ZVyxCamera* AllocateCamera();
    virtual ZVyxLight* AllocateLight();
    virtual ZVyxOpticalReference* AllocateOpticalReference();
    virtual ZVyxVideo* AllocateVideo(const char* name);
    virtual ZVyxPose* AllocatePose(const char* name, bool isBindPose);
    // Null for a null name.
    virtual ZVyxGenericNode* AllocateGenericNode(const char* name);
    virtual ZVyxProperty* AllocatePropertyHandle(ZProperty* property);
    virtual ZVyxProperty* AllocateUserProperty(const char* name, const char* typeName, const char* label);
    virtual ZVyxThumbnail* AllocateThumbnail();
    virtual ZVyxSceneInfo* AllocateSceneInfo();
    virtual ZVyxGeometryConverter* AllocateGeometryConverter();
    virtual ZMediaConverterRegistry* AllocateMediaConverterRegistry();
    virtual ZVyxExporter* AllocateExporter();
    virtual ZVyxImporter* AllocateImporter();
    virtual ZVyxObject* AllocateConstraintPosition(const char* name);
    virtual ZVyxObject* AllocateConstraintRotation(const char* name);
    virtual ZVyxObject* AllocateConstraintScale(const char* name);
    virtual ZVyxObject* AllocateConstraintParent(const char* name);
    virtual ZVyxObject* AllocateConstraintSingleChainIK(const char* name);
    virtual ZVyxObject* AllocateConstraintAim(const char* name);
    virtual bool DestroyScene(ZVyxScene* scene, bool recursive);
    // Refused (false, eSceneRootNode) for the root node of a scene of this manager.
    virtual bool DestroyNode(ZVyxNode* node, bool recursive);
    virtual bool DestroyNodeAttribute(ZVyxNodeAttribute* attribute);
    virtual bool DestroyLink(ZVyxLink* link);
    virtual bool DestroyMaterial(ZVyxMaterial* material);
    virtual bool DestroyShape(ZVyxShape* shape);
    virtual bool DestroyTexture(ZVyxTexture* texture);
    // As DestroyMaterial and DestroyTexture, for one that no layer was ever given (a record read
    // twice, a library object copied out): the layers of the geometries and shapes are not walked.
    bool DestroyUnplacedMaterial(ZVyxMaterial* material);
    bool DestroyUnplacedTexture(ZVyxTexture* texture);
    virtual bool DestroyVideo(ZVyxVideo* video);
    // Also takes the pose out of every scene that lists it.
    virtual bool DestroyPose(ZVyxPose* pose);
    virtual bool DestroyGenericNode(ZVyxGenericNode* node);
    virtual bool DestroyPropertyHandle(ZVyxProperty* handle);
    virtual bool DestroyPlugObject(ZVyxObject* object);
    virtual bool DestroyThumbnail(ZVyxThumbnail* thumbnail);
    virtual bool DestroySceneInfo(ZVyxSceneInfo* info);
    virtual ~ZVyxSdkManager();
    virtual void DestroyAllObjects();

    // Lookups by the current name, byte for byte; null with "Object not found" when nothing
    // matches (FindUserProperty sets no error). Names of the first four get their class prefix.
    virtual ZVyxNode* FindNode(const char* name, int occurrence = 0);
    virtual ZVyxMaterial* FindMaterial(const char* name, int occurrence = 0);
    virtual ZVyxTexture* FindTexture(const char* name, int occurrence = 0);
    virtual ZVyxVideo* FindVideo(const char* name, int occurrence = 0);
    virtual ZVyxPose* FindPose(const char* fullName);
    virtual ZVyxProperty* FindUserProperty(const char* name);
    virtual ZVyxGenericNode* FindGenericNode(const char* fullName);

    // Creation.
    ZVyxScene* CreateScene();
    ZVyxNode* CreateNode(const char* name);
    ZVyxNull* CreateNull();
    ZVyxMarker* CreateMarker();
    ZVyxSkeleton* CreateSkeleton();
    ZVyxCameraSwitcher* CreateCameraSwitcher();
    ZVyxMesh* CreateMesh();
    ZVyxPatch* CreatePatch();
    ZVyxNurb* CreateNurb();
    ZVyxLink* CreateLink();
    ZVyxMaterial* CreateMaterial(const char* name);
    // Constructs a ZVyxShape itself, not through AllocateShape.
    ZVyxShape* CreateShape();
    ZVyxTexture* CreateTexture(const char* name);
    // Named "SubDeformer::" for the type name "Cluster" in any letter case, else "Deformer::".
    ZVyxDeformer* CreateDeformer(const char* name, const char* typeName);
    ZVyxCamera* CreateCamera();
    ZVyxLight* CreateLight();
    ZVyxOpticalReference* CreateOpticalReference();
    ZVyxVideo* CreateVideo(const char* name);
    ZVyxPose* CreatePose(const char* name, bool isBindPose);
    // Keeps the name as it is (no class prefix).
    ZVyxGenericNode* CreateGenericNode(const char* name);
    ZVyxProperty* CreateProperty(ZProperty* property);
    // CreateProperty for n properties, their handles in one allocation: handles[i] is the
    // handle of properties[i], null where none could be made.
    void CreateProperties(ZProperty* const* properties, int n, ZVyxProperty** handles);
    ZVyxProperty* CreateUserProperty(const char* name, const char* typeName, const char* label);
    ZVyxGeometryConverter* CreateGeometryConverter();
    ZMediaConverterRegistry* CreateMediaConverterRegistry();
    ZVyxExporter* CreateExporter();
    ZVyxImporter* CreateImporter();
    ZVyxObject* CreateConstraint(const char* name, int constraintType);
    ZVyxThumbnail* CreateThumbnail();
    ZVyxSceneInfo* CreateSceneInfo();
    // Lists a character the scene made, so that the manager destroys it with the constraints.
    bool AdoptPlugObject(ZVyxObject* object);

    // Counts and getters; null for an index out of range.
    int GetSceneCount() const { return mScenes.GetCount(); }
    ZVyxScene* GetScene(int index) const { return mScenes.GetAt(index); }
    int GetThumbnailCount() const { return mThumbnails.GetCount(); }
    int GetSceneInfoCount() const { return mSceneInfos.GetCount(); }
    int GetNodeCount() const { return mNodes.GetCount(); }
    ZVyxNode* GetNode(int index) const { return mNodes.GetAt(index); }
    int GetNodeAttributeCount() const { return mAttributes.GetCount(); }
    ZVyxNodeAttribute* GetNodeAttribute(int index) const { return mAttributes.GetAt(index); }
    int GetPropertyHandleCount() const { return mPropertyHandles.GetCount(); }
    ZVyxProperty* GetPropertyHandle(int index) const { return mPropertyHandles.GetAt(index); }
    int GetLinkCount() const { return mLinks.GetCount(); }
    ZVyxLink* GetLink(int index) const { return mLinks.GetAt(index); }
    int GetMaterialCount() const { return mMaterials.GetCount(); }
    ZVyxMaterial* GetMaterial(int index) const { return mMaterials.GetAt(index); }
    int GetShapeCount() const { return mShapes.GetCount(); }
    ZVyxShape* GetShape(int index) const { return mShapes.GetAt(index); }
    int GetTextureCount() const { return mTextures.GetCount(); }
    ZVyxTexture* GetTexture(int index) const { return mTextures.GetAt(index); }
    int GetVideoCount() const { return mVideos.GetCount(); }
    ZVyxVideo* GetVideo(int index) const { return mVideos.GetAt(index); }
    int GetGenericNodeCount() const { return mGenericNodes.GetCount(); }
    ZVyxGenericNode* GetGenericNode(int index) const { return mGenericNodes.GetAt(index); }
    int GetPoseCount() const { return mPoses.GetCount(); }
    ZVyxPose* GetPose(int index) const { return mPoses.GetAt(index); }
    int GetConstraintCount() const;
    // 0 (null) for a type outside 1 to 7.
    int GetConstraintCountOfType(int constraintType) const;
    ZVyxObject* GetConstraintOfType(int index, int constraintType) const;
    int GetBindPoseCount(const ZVyxScene* scene) const;
    // Makes "Pose::VyxSDKBindPose" for the skinned geometry that no bind pose covers.
    void CreateBindPose(ZVyxScene* scene);
    int GetGeometryConverterCount() const { return mGeometryConverters.GetCount(); }
    int GetMediaConverterRegistryCount() const { return mMediaRegistries.GetCount(); }
    ZMediaConverterRegistry* GetMediaConverterRegistry(int index) const { return mMediaRegistries.GetAt(index); }
    int GetExporterCount() const { return mExporters.GetCount(); }
    int GetImporterCount() const { return mImporters.GetCount(); }

    // Destruction of the kinds that are not virtual.
    bool DestroyObject(ZVyxObject* object) { return object && DestroyPlugObject(object); }
    bool DestroyGeometryConverter(ZVyxGeometryConverter* converter);
    bool DestroyMediaConverterRegistry(ZMediaConverterRegistry* registry);
    bool DestroyExporter(ZVyxExporter* exporter);
    bool DestroyImporter(ZVyxImporter* importer);

    ZErrorStatus& GetError() { return mError; }
    int GetLastErrorID() const { return mError.GetErrorCode(); }
    const char* GetLastErrorString() const { return mError.GetErrorText(); }

protected:
    // Registering a made object; false (and nothing kept) when the array cannot grow.
    template <class T> bool Register(ZDynamicArrayTemplate<T*>& array, T* object)
    {
        return object && AppendGrowing(array, object) >= 0;
    }

private:
    // Finds the object by pointer (from the end: the newest objects usually go first) and takes
    // it out of the array; false with "Object not found" when it is not there.
    // hint (if any): the slot looked at first, then set to the slot before the one emptied; else
    // the search is from the end.
    template <class T> bool Unregister(ZDynamicArrayTemplate<T*>& array, const T* object, int* hint = nullptr);
    // A recursive DestroyNode empties the slots of the nodes and attributes it destroys and closes
    // the two arrays up once at its end: taking each out of a long array would move the rest of
    // it every time, and searching each from the end would pass the whole subtree (n x depth).
    struct RemovalBatch
    {
        bool mActive = false;
        int mHint = -1;  // the slot emptied last: the next node of a subtree usually lies beside it
        int mFirst = -1; // the lowest slot emptied
    };
    template <class T> bool Withdraw(ZDynamicArrayTemplate<T*>& array, const T* object, RemovalBatch& batch);
    template <class T> static void CloseUp(ZDynamicArrayTemplate<T*>& array, RemovalBatch& batch);
    // DestroyNode's work, with the batch (if any) already open.
    bool DestroyNodeWithdrawn(ZVyxNode* node, bool recursive);
    // Deleting the objects of the later subsystems (ZVyxSdkManagerFactory.cpp).
    static void DeleteMediaConverterRegistry(ZMediaConverterRegistry* registry);
    static void DeleteExporter(ZVyxExporter* exporter);
    static void DeleteImporter(ZVyxImporter* importer);
    // Destroys the links, materials, shapes, textures and geometry converters
    // (ZVyxSdkManagerGeometry.cpp).
    void DestroyGeometryObjects();
    // Destroys the videos and generic nodes (ZVyxSdkManagerMedia.cpp).
    void DestroyMediaObjects();
    // Destroys the poses (ZVyxSdkManagerPose.cpp).
    void DestroyPoses();
    // Clears the node from every pose's entries, and from the scene it is the switcher node of,
    // before it is destroyed.
    void ForgetNode(const ZVyxNode* node);
    // Takes a material, texture or video about to be destroyed out of the registries of every
    // scene root made for this manager (a scene's, or one made on its own), however many uses
    // they count: a root walked later would meet it freed.
    void ForgetInScenes(const ZVyxTakeNodeContainer* object);
    // Every live scene root made for this manager; a root comes and goes with its constructor and
    // destructor.
    friend class ZVyxSceneRoot;
    void AddSceneRoot(ZVyxSceneRoot* root) { AppendGrowing(mSceneRoots, root); }
    void RemoveSceneRoot(const ZVyxSceneRoot* root);
    // Empties the layer slots of every geometry and shape that hold a material or texture about to
    // be destroyed, in a scene or not: a layer may be filled directly, or hold it by index only,
    // and a scene counts neither.
    void ForgetInLayers(const ZVyxTakeNodeContainer* object);

    // The occurrence-th object of the array whose name is the prefixed name; error when none.
    // The first object of exactly that name; error when none.
    template <class T> T* FindFullName(const ZDynamicArrayTemplate<T*>& array, const char* fullName);
    template <class T> T* FindPrefixed(const ZDynamicArrayTemplate<T*>& array, const char* prefix, const char* name,
                                       int occurrence);
    // The position of the first material or texture of each full name, for readers that look up
    // every one they make. It covers the array's first mIndexed objects, and takes in those
    // appended since when next asked; it is dropped when one leaves the array, and made again
    // after a few searches when an indexed name changed.
    struct NameIndex
    {
        using Positions =
            std::unordered_map<std::string_view, int, std::hash<std::string_view>, std::equal_to<std::string_view>,
                               vyxplugins_200602_ZBaselib::ZHookAllocator<std::pair<const std::string_view, int>>>;
        Positions mPositions; // views of the indexed objects' names
        bool mMade = false;
        int mIndexed = 0;
        uint64_t mNameChanges = 0;
        int mSearchesSinceChange = 0;
        void Drop()
        {
            mPositions.clear();
            mMade = false;
            mSearchesSinceChange = 0;
        }
    };
    // Destroys a material or texture; placed: a layer may hold it (ForgetInLayers).
    template <class T> bool DestroyLayerObject(ZDynamicArrayTemplate<T*>& array, NameIndex& names, T* object, bool placed);
    // The first object of exactly the full name, or null.
    template <class T> static T* FindFirstNamed(const ZDynamicArrayTemplate<T*>& array, NameIndex& index,
                                                const char* fullName);

    ZDynamicArrayTemplate<ZVyxScene*> mScenes{16};
    ZDynamicArrayTemplate<ZVyxSceneRoot*> mSceneRoots{16};
    ZDynamicArrayTemplate<ZVyxNode*> mNodes{16};
    ZDynamicArrayTemplate<ZVyxNodeAttribute*> mAttributes{16};
    ZDynamicArrayTemplate<ZVyxLink*> mLinks{16};
    ZDynamicArrayTemplate<ZVyxMaterial*> mMaterials{16};
    ZDynamicArrayTemplate<ZVyxShape*> mShapes{16};
    ZDynamicArrayTemplate<ZVyxTexture*> mTextures{16};
    NameIndex mMaterialNames;
    NameIndex mTextureNames;
    ZDynamicArrayTemplate<ZVyxVideo*> mVideos{16};
    ZDynamicArrayTemplate<ZVyxPose*> mPoses{16};
    ZDynamicArrayTemplate<ZVyxGenericNode*> mGenericNodes{16};
    ZDynamicArrayTemplate<ZVyxProperty*> mPropertyHandles{16};
    ZDynamicArrayTemplate<ZVyxThumbnail*> mThumbnails{16};
    ZDynamicArrayTemplate<ZVyxSceneInfo*> mSceneInfos{16};
    ZObjectList* mObjectList = nullptr; // property objects of constraints, characters, deformers
    ZDynamicArrayTemplate<ZVyxGeometryConverter*> mGeometryConverters{16};
    ZDynamicArrayTemplate<ZMediaConverterRegistry*> mMediaRegistries{16};
    ZDynamicArrayTemplate<ZVyxExporter*> mExporters{16};
    ZDynamicArrayTemplate<ZVyxImporter*> mImporters{16};
    ZErrorStatus mError;
    RemovalBatch mNodeRemovals;
    RemovalBatch mAttributeRemovals;
    // Where DestroyPropertyHandle looks first: the slot before the one it emptied last.
    int mHandleHint = -1;
};

template <class T> T* ZVyxSdkManager::FindFullName(const ZDynamicArrayTemplate<T*>& array, const char* fullName)
{
    for (T* object : array)
        if (object && fullName && strcmp(object->GetName(), fullName) == 0) return object;
    mError.SetErrorCode(eObjectNotFound);
    return nullptr;
}

template <class T>
T* ZVyxSdkManager::FindPrefixed(const ZDynamicArrayTemplate<T*>& array, const char* prefix, const char* name,
                                int occurrence)
{
    const ZString fullName = MakePrefixedName(prefix, name);
    for (T* object : array)
        if (object && fullName == object->GetName() && occurrence-- == 0) return object;
    mError.SetErrorCode(eObjectNotFound);
    return nullptr;
}

// The node's mesh, NURBS or patch; null for any other attribute or none.
ZVyxGeometry* GetGeometryOf(const ZVyxNode* node);

// What the node asks of the classes of later subsystems (ZVyxSdkManagerFactory.cpp): the marker
// type of a marker attribute (-1 while markers do not exist), and the clearing of a character's
// slot that still points at a node being destroyed.
int GetMarkerTypeOf(const ZVyxNodeAttribute* marker);
// The deformer type of a deformer's property object (1 skin, 2 cluster); 0 while deformers do
// not exist.
int GetDeformerTypeOf(const vyxplugins_200602_ZBaselib::ZObject* deformerProperties);
// The characters, control-set plugs and character poses a scene makes (null while their
// classes do not exist).
ZVyxObject* ConstructCharacter(ZVyxSdkManager* manager, const char* name);
ZVyxObject* ConstructControlSetPlug(ZVyxSdkManager* manager, const char* name);
ZVyxObject* ConstructCharacterPose(ZVyxSdkManager* manager, const char* name);
void ClearCharacterSlot(ZVyxCharacter* character, int kind, int index, int subIndex, const ZVyxNode* node);
// Lists a constraint or character with the scene root and makes that root its own (leaving its
// former one); false for null, another kind of object, or one the root lists already.
bool GiveConstraintSceneRoot(ZVyxObject* constraint, ZVyxSceneRoot* root);
} // namespace vyxplugins_200602
