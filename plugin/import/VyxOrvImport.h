#pragma once
// The plug-in's scene importer: File > Import (or a script) runs DoImport, which reads the file
// into a scene of the importer's own SDK manager and builds host nodes from it as the import
// mode says (exclusive merge, merge, or a new scene).
#include "host/SceneIO.h"
#include "plugin/host/VyxOrvSceneIO.h"
#include "plugin/common/VyxOrvVyxSdkManager.h"
#include "plugin/common/ZVyxWarning.h"
#include "sdk/formats/vyx/ZVyxPluginBase.h"

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace vyxplugins_200602
{
class ZVyxImporter;
class ZVyxScene;
class ZVyxNode;
class VyxOrvNode;
class VyxOrvAnimation;
class VyxOrvUserParams;
}
namespace orvhost
{
class SkinModifier;
}
namespace vyxplugins_200602
{

// Its second base sorts the file's extra roots before the host nodes are made.
class VyxOrvImport : public VyxOrvSceneIO<orvhost::SceneImport>, public ZVyxPluginImportBase
{
public:
    VyxOrvImport();
    ~VyxOrvImport() override;

    int ExtCount() override;
    const char* Ext(int n) override;
    // 1 when the import ran or the user cancelled the import dialog; 0 when the file could not
    // be read or the dialog could not be shown. The host scene is untouched but by a run.
    int DoImport(const char* name, orvhost::ImpInterface* ii, orvhost::Interface* i, int suppressPrompts = 0) override;

    // The take read: 0 none, t the t-th take; -1 when nothing was read.
    int GetTakeIndex() const { return mTakeIndex; }
    ZVyxScene* GetScene() const { return mScene; }
    // Joins the AMC names of a multiple-selection buffer (folder, then names, each ended by a
    // zero byte, a second zero byte at the end) to their folder; one name is a full path. The
    // buffer is read only inside its size.
    static std::vector<std::string> SplitAmcSelection(const char* buffer, size_t size);

    // The host triangle-mesh object of a mesh node (NURBS and patches triangulated first) and
    // the host materials its faces' ids index; null when the node has no mesh.
    std::unique_ptr<orvhost::HostObject> CreateMesh(VyxOrvNode* node,
                                                    std::vector<std::shared_ptr<orvhost::Mtl>>& materials);
    // The mesh's host materials and, when its faces differ, each polygon's index in them; false
    // when the mesh gets no material.
    bool BuildMeshMaterials(VyxOrvNode* node, std::vector<std::shared_ptr<orvhost::Mtl>>& list,
                            std::vector<int>& perPolygon);
    // One material becomes the host node's, several a multi-material named after the node.
    bool AssignMaterials(VyxOrvNode* node, orvhost::INode* host,
                         const std::vector<std::shared_ptr<orvhost::Mtl>>& list);
    // The created host materials into the editor's slots, in scene order, 24 at most.
    void FillMaterialEditor(ZVyxScene* scene);

    // Envelopes and morphs (VyxOrvImportDeformers.cpp).
    struct SkinRecord
    {
        VyxOrvNode* node;
        bool created;
        orvhost::SkinModifier* skin;
        int boneCount;
    };
    void ImportEnvelopes();
    // The node's links into its Carnix modifier (made when missing): one bone a vertex rigid,
    // others blended; false when the modifier refused a vertex.
    bool ImportCarnixEnvelope(VyxOrvNode* node);
    void GetSkinModifier(SkinRecord& record);
    int AddSkinBones(SkinRecord& record);
    void SetSkinWeights(SkinRecord& record);
    // The bind pose's matrix of the node, the root conversion after it; false without one.
    bool BindPoseMatrix(ZVyxNode* node, orvhost::Matrix3& out);
    // The envelope stage with its bind poses (VyxOrvImportSkinPose.cpp).
    void ImportEnvelopeStage();
    void CountLinks(ZVyxNode* node, int& count);
    void SetSkinPose(orvhost::INode* host, const orvhost::Matrix3& matrix);
    // A morph modifier over the host node's object, one channel per shape; null when the
    // node gets none.
    orvhost::HostObject* CreateMorpher(VyxOrvNode* node, orvhost::INode* host);
    // The controller of the n-th active channel of the host node's morph modifier, or null.
    orvhost::AnimControl* GetMorphChannelController(orvhost::INode* host, int n);
    // The shape curves of the node's current take into the morph channel weights of the host
    // node (a keyed curve gives its channel a float controller when it has none).
    void ImportShapeAnimation(VyxOrvNode* node, orvhost::INode* host);
    // The scene node whose shapes drive a host node's morph: the node itself, or for a NURBS
    // host node without attribute one of its surface children (dialog 106 when their shape
    // curves differ and prompts are not suppressed, else the first).
    static ZVyxNode* ChooseShapeNodeOf(ZVyxNode* node, orvhost::INode* host, bool suppressPrompts);

private:
    enum EInit
    {
        eInitFailed,
        eInitCancelled,
        eInitRead,
    };
    EInit InitializeImport(const char* name);
    // Notes why the file could not be read (the warning's detail and the log's last line).
    void Refuse(const std::string& why);
    void PrefixNodeNames(const char* extension);
    void TakeDxfHolderUnturned();
    bool ImportScene();
    // The root preparation's answers: the reference roots of older files (renamed after the root
    // name), the top-level nodes that go under the import root, the root conversion.
    bool IsOtherRootNode(ZVyxNode* node) override;
    bool AcceptNode(ZVyxNode* node) override;
    void GetConversionMatrix(vyxplugins_200602_ZBaselib::ZgeAffineMatrix& matrix) override;
    double FileUnitScale();
    void TakeCentimetresIntoHostUnits();
    void TakeFileFrameRate();
    void CreateNodes(ZVyxNode* node);
    orvhost::INode* CreateHostNode(VyxOrvNode* node);
    orvhost::INode* CreateImportRoot();
    // The import root, made on first need.
    orvhost::INode* ImportRoot();
    void BuildHierarchy(ZVyxNode* node, orvhost::INode* currentParent);
    void ApplyTransform(VyxOrvNode* node, bool fileRoot);
    void ImportAttributes();
    void SetBoneParameters();
    // The animation stage (plain nodes first, then Limbra rig nodes).
    void ImportAnimation(ZVyxNode* root);
    void CollectAnimatedNodes(ZVyxNode* node, std::vector<ZVyxNode*>& plain, std::vector<ZVyxNode*>& limbra);
    void ImportPlainNodeAnimation(ZVyxNode* node, int& counter);
    void ImportCharacterNodeAnimation(ZVyxNode* node, int& counter);

    ZVyxImporter* mImporter = nullptr;
    orvhost::Interface* mHost = nullptr;
    orvhost::ImpInterface* mImpInterface = nullptr;
    bool mSuppressPrompts = false;
    VyxOrvVyxSdkManager mManager{1};
    ZVyxScene* mScene = nullptr;
    // Host nodes by lower-case name (the first of equal names).
    std::unordered_map<std::string, orvhost::INode*> mHostNodes;
    // The host object made for a mesh that several nodes show, with the materials its faces
    // take: their host nodes show it together, as instances.
    struct SharedHostMesh
    {
        std::shared_ptr<orvhost::HostObject> object;
        std::vector<std::shared_ptr<orvhost::Mtl>> materials;
    };
    std::unordered_map<const void*, SharedHostMesh> mSharedMeshes;
    int mTakeIndex = 0;
    std::string mFailure;   // why the file could not be read
    int mMarkersLeftOut = 0; // marker nodes read and not made (the "Markers" option off)
    double mMasterScale = 1.0;
    // The unit scale the file's root records, or 0 when it records none.
    double mFileUnitScale = 0.0;
    // What the import put in front of the file's node names ("DAE:"), empty for VYX files.
    std::string mNamePrefix;
    // The file read is a motion file whose reader gives centimetres.
    bool mCentimetreFile = false;
    bool mFileIsVyx = false;
    double mRootRotation = 0.0; // degrees
    orvhost::Matrix3 mRootConversion;
    orvhost::INode* mImportRoot = nullptr;
    std::vector<ZVyxNode*> mCreatedBones;
    float mRootScale = 1.0f;
    ZVyxWarning* mWarnings = nullptr;
    VyxOrvAnimation* mAnimation = nullptr;
    // The option set DoImport was handed: every stage of the import reads its options here.
    VyxOrvUserParams* mParams = nullptr;
};

// What the import dialog (101) is opened with (a pointer to it is its parameter): the option
// set it shows and stores, the importer whose kind and takes it shows (may be null), whether
// it offers the takes, and on Ok the combo box's chosen index.
struct ImportDialogData
{
    VyxOrvUserParams* params;
    ZVyxImporter* importer;
    bool takes;
    int choice = 0;
};

// The import dialog (101) and the three it opens, each with the option set as its parameter:
// bone parameters (107), envelope system (108) and animation filters (110).
vyxplatform::INT_PTR ImportDialogProc(vyxplatform::HWND dialog, vyxplatform::UINT message,
                                      vyxplatform::WPARAM wParam, vyxplatform::LPARAM lParam);
vyxplatform::INT_PTR BoneParametersDialogProc(vyxplatform::HWND dialog, vyxplatform::UINT message,
                                              vyxplatform::WPARAM wParam, vyxplatform::LPARAM lParam);
vyxplatform::INT_PTR EnvelopeSystemDialogProc(vyxplatform::HWND dialog, vyxplatform::UINT message,
                                              vyxplatform::WPARAM wParam, vyxplatform::LPARAM lParam);
vyxplatform::INT_PTR AnimationFilterDialogProc(vyxplatform::HWND dialog, vyxplatform::UINT message,
                                               vyxplatform::WPARAM wParam, vyxplatform::LPARAM lParam);
} // namespace vyxplugins_200602
