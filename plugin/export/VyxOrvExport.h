#pragma once
// The plug-in's scene exporter: File > Export (or a script) runs DoExport, which shows the
// export dialog, builds a VYX scene from the host's scene through the plug-in's SDK manager and
// writes it in the format the file's extension names.
#include "host/SceneIO.h"
#include "plugin/host/VyxOrvSceneIO.h"
#include "plugin/common/VyxOrvVyxSdkManager.h"
#include "plugin/common/ZVyxWarning.h"
#include "host/HostMaterial.h"
#include "host/HostModifiers.h"
#include "host/HostMesh.h"
#include "sdk/base/ZTime.h"

#include <strings.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vyxplugins_200602_ZBaselib
{
class ZStreamOptions;
}

namespace vyxplugins_200602
{
class ZVyxScene;
class ZVyxNode;
class VyxOrvNode;
class VyxOrvUserParams;
class ZVyxMesh;
class ZVyxLink;

class VyxOrvExport : public VyxOrvSceneIO<orvhost::SceneExport>
{
public:
    VyxOrvExport();
    ~VyxOrvExport() override;

    int ExtCount() override { return 1; }
    const char* Ext(int n) override;
    // 1 when the file was written or the user cancelled the export dialog; 0 when the dialog
    // could not be shown, the user aborted in the warnings dialog, or the write failed.
    int DoExport(const char* name, orvhost::ExpInterface* ei, orvhost::Interface* i, int suppressPrompts = 0,
                 unsigned long options = 0) override;
    int SupportsOptions(int ext, unsigned long options) override;

    // The writer row a file name gets: its extension's row, 0 when it has none we know;
    // kAsciiVyx turns the VYX rows (those with the extension "vyx") into the ASCII row.
    static int ChooseWriterIndex(const char* fileName, bool asciiVyx);
    // Why the writer row has nothing to write of the built scene; empty when it has something.
    ZString NothingToWrite(int row) const;
    static ZString UnknownExtension(const char* name);

    // The scene build; false when the user aborted in the warnings dialog.
    bool ExportScene();
    // Detaches, children before parents, every node below node whose export flag is clear;
    // without recursion, however deep the tree.
    void PruneUnselected(ZVyxNode* node);
    ZVyxScene* GetScene() const { return mScene; }
    ZVyxNode* GetRootNodeField() const { return mRootNode; }
    VyxOrvVyxSdkManager& GetManager() { return mManager; }

    // Geometry: the node's host object as a mesh, as its class and export form say.
    void ExportGeometry(VyxOrvNode* node);
    void ConvertAndExportMesh(VyxOrvNode* node, orvhost::HostObject* object, int form);
    bool ExportMesh(VyxOrvNode* node, const orvhost::MNMesh& mesh);

    // Materials and textures of a mesh (VyxOrvExportMaterials.cpp).
    struct SubMaterial
    {
        orvhost::Mtl* material;
        bool first;
        int index;
    };
    bool ExportMaterials(int& kind, orvhost::Mtl* material, std::vector<SubMaterial>& subs, ZVyxMesh* mesh);
    void ExportTextures(orvhost::INode* hostNode, ZVyxMesh* mesh, std::vector<int>* textureIndex,
                        orvhost::Mtl* material);
    void ExportTexture(const std::shared_ptr<orvhost::BitmapTex>& bitmap, orvhost::INode* hostNode, ZVyxMesh* mesh,
                       std::vector<int>* textureIndex, orvhost::Mtl* owner);
    // Morphs and envelopes (VyxOrvExportDeformers.cpp).
    bool ExportMorphTree(ZVyxNode* node);
    bool ExportMorphs(VyxOrvNode* node, orvhost::INode* hostNode);
    bool ExportMeshShape(VyxOrvNode* node, const char* name, const orvhost::MorphChannel& channel, int index);
    bool ExportNurbsShape(VyxOrvNode* node, const char* name, const orvhost::MorphChannel& channel, int index);
    // The hook through which a shape channel's weight controller reaches the animation stage.
    void ExportShapeWeight(VyxOrvNode* node, const orvhost::MorphChannel& channel, int shapeIndex);
    bool ExportEnvelopeTree(ZVyxNode* node);
    // Carnix bones by the name of their scene node, compared without regard to case: the host
    // bone and its link.
    struct CarnixKeyLess
    {
        bool operator()(const std::string& a, const std::string& b) const { return strcasecmp(a.c_str(), b.c_str()) < 0; }
    };
    using CarnixBones = std::map<std::string, std::pair<orvhost::INode*, ZVyxLink*>, CarnixKeyLess>;
    // True when the Carnix path took the node (the skin path is then not tried).
    bool ExportCarnixEnvelope(orvhost::INode* hostNode);
    bool CollectCarnixBones(orvhost::CarnixModifier& context, CarnixBones& bones);
    bool ExportCarnixLinks(orvhost::INode* hostNode, orvhost::CarnixModifier& carnix, CarnixBones& bones);
    bool ExportCarnixWeights(orvhost::INode* hostNode, orvhost::CarnixModifier& context, CarnixBones& bones);
    // A bind transform as the Carnix path takes it: the bind pose's or the current one, without
    // scale for a Walkon bone.
    orvhost::Matrix3 CarnixBindTransform(orvhost::INode* node, orvhost::CarnixModifier& carnix);
    void ExportSkinEnvelope(VyxOrvNode* node, orvhost::INode* hostNode);
    // A host transform followed by the root node's global transform (itself without a root).
    orvhost::Matrix3 Rooted(const orvhost::Matrix3& m);
    // The scene's bind pose from the nodes' init transforms (VyxOrvExportBindPose.cpp).
    void ExportBindPose();

    // A moved texture file: beside the scene, then in the host's directories; "" when not found.
    std::string FindTextureFile(const std::string& fileName) const;
    std::string FindInHostDirectory(int directory, const std::string& fileName) const;

private:
    bool WriteScene(const char* name, VyxOrvUserParams& params);
    // Says in the log when a file that names no unit holds lengths scaled by the master scale.
    void NoteUnitlessScale(int row, const char* name);
    // Says in the log which lights a file that holds none (or not of their kind) lost.
    void NoteLightsLost(int row, const char* name);
    // Motion options: the host's range and rate, the root in world space; others untouched.
    void FillMotionOptions(vyxplugins_200602_ZBaselib::ZStreamOptions* options) const;
    // The ASF file beside an AMC file name; the options holding its skeleton for the AMC writer
    // (the caller destroys them), or null with the reason.
    vyxplugins_200602_ZBaselib::ZStreamOptions* WriteSkeletonBeside(const char* name, ZString& reason);
    bool ExportHierarchy(ZVyxNode* sceneRoot, orvhost::INode* hostRoot);
    void ExportNodeTree(orvhost::INode* hostNode, ZVyxNode* parent);
    void MarkSelection(ZVyxNode* node);
    void ExportNodeAttributes();
    void ExportCamera(VyxOrvNode* node, orvhost::INode* hostNode);
    void ExportLight(VyxOrvNode* node, orvhost::INode* hostNode);
    // The attribute of a node whose object is no camera, light or helper, its skin and morph
    // switched off meanwhile.
    void ExportNodeGeometry(VyxOrvNode* node, orvhost::INode* hostNode);
    void PostProcessScene();
    bool PreparePivotSets(ZVyxNode* node);
    void CheckNodeNames();

    orvhost::Interface* mHost = nullptr;
    orvhost::ExpInterface* mExpInterface = nullptr;
    bool mSuppressPrompts = false;
    bool mSelectedOnly = false;
    VyxOrvVyxSdkManager mManager{0};
    ZVyxScene* mScene = nullptr;
    orvhost::TimeValue mCurrentTime = 0;
    vyxplugins_200602_ZBaselib::ZTime mStart, mEnd;
    ZVyxNode* mRootNode = nullptr;
    ZVyxWarning* mWarnings = nullptr;
    // The option set DoExport was handed: every stage of the export reads its options here.
    const VyxOrvUserParams* mParams = nullptr;
    // Objects made by conversions during the export, kept until the exporter goes.
    std::vector<std::unique_ptr<orvhost::HostObject>> mConvertedObjects;
    // The mesh made for host nodes that show one object (instances) with one material: the
    // instances share it.
    std::map<std::pair<const orvhost::HostObject*, const orvhost::Mtl*>, ZVyxMesh*> mInstancedMeshes;
};

// Removes the init transforms of a node and its subtree.
void ClearInitTMs(ZVyxNode* node);

// The export dialog (2009), opened with the option set (a VyxOrvUserParams*) as its parameter:
// options in, options out on Ok; Cancel stores nothing.
vyxplatform::INT_PTR ExportDialogProc(vyxplatform::HWND dialog, vyxplatform::UINT message,
                                      vyxplatform::WPARAM wParam, vyxplatform::LPARAM lParam);
// The advanced export dialog (109), opened with the option set as its parameter: the geometry
// classes and their export forms.
vyxplatform::INT_PTR AdvancedExportDialogProc(vyxplatform::HWND dialog, vyxplatform::UINT message,
                                              vyxplatform::WPARAM wParam, vyxplatform::LPARAM lParam);
} // namespace vyxplugins_200602
