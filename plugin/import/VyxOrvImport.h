#pragma once
// The plug-in's scene importer: File > Import (or a script) runs DoImport, which reads the file
// into a scene of the importer's own SDK manager and builds host nodes from it as the import
// mode says (exclusive merge, merge, or a new scene).
#include "host/SceneIO.h"
#include "plugin/host/VyxOrvSceneIO.h"
#include "plugin/export/VyxOrvVyxSdkManager.h"
#include "plugin/export/ZVyxWarning.h"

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

class VyxOrvImport : public VyxOrvSceneIO<orvhost::SceneImport>
{
public:
    VyxOrvImport();
    ~VyxOrvImport() override;

    int ExtCount() override;
    const char* Ext(int n) override;
    // 1 when the import ran or the user cancelled it; 0 when the file could not be read (the
    // host scene is then untouched).
    int DoImport(const char* name, orvhost::ImpInterface* ii, orvhost::Interface* i, int suppressPrompts = 0) override;

    // The take read: 0 none, t the t-th take; -1 when nothing was read.
    int GetTakeIndex() const { return mTakeIndex; }
    ZVyxScene* GetScene() const { return mScene; }
    // Joins the AMC names of a multiple-selection buffer (folder, then names, each ended by a
    // zero byte, a second zero byte at the end) to their folder; one name is a full path. The
    // buffer is read only inside its size.
    static std::vector<std::string> SplitAmcSelection(const char* buffer, size_t size);

private:
    enum EInit
    {
        eInitFailed,
        eInitCancelled,
        eInitRead,
    };
    EInit InitializeImport(const char* name);
    void PrefixNodeNames(const char* extension);
    bool ImportScene();
    bool IsFileRoot(ZVyxNode* node) const;
    bool UndoneByConversion(ZVyxNode* node) const;
    void CreateNodes(ZVyxNode* node);
    orvhost::INode* CreateHostNode(VyxOrvNode* node);
    orvhost::INode* CreateImportRoot();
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
    // Host nodes by lower-case name (the first of equal names), and the nodes made here.
    std::unordered_map<std::string, orvhost::INode*> mHostNodes;
    std::unordered_map<std::string, orvhost::INode*> mCreatedNodes;
    int mTakeIndex = 0;
    double mMasterScale = 1.0;
    double mRootRotation = 0.0; // degrees
    orvhost::Matrix3 mRootConversion;
    orvhost::INode* mImportRoot = nullptr;
    std::vector<ZVyxNode*> mTopLevel, mDroppedRoots, mCreatedBones;
    float mRootScale = 1.0f;
    ZVyxWarning* mWarnings = nullptr;
    VyxOrvAnimation* mAnimation = nullptr;
};

// The import dialog (101) and the three it opens: bone parameters (107), envelope system (108)
// and animation filters (110).
vyxplatform::INT_PTR ImportDialogProc(vyxplatform::HWND dialog, vyxplatform::UINT message,
                                      vyxplatform::WPARAM wParam, vyxplatform::LPARAM lParam);
vyxplatform::INT_PTR BoneParametersDialogProc(vyxplatform::HWND dialog, vyxplatform::UINT message,
                                              vyxplatform::WPARAM wParam, vyxplatform::LPARAM lParam);
vyxplatform::INT_PTR EnvelopeSystemDialogProc(vyxplatform::HWND dialog, vyxplatform::UINT message,
                                              vyxplatform::WPARAM wParam, vyxplatform::LPARAM lParam);
vyxplatform::INT_PTR AnimationFilterDialogProc(vyxplatform::HWND dialog, vyxplatform::UINT message,
                                               vyxplatform::WPARAM wParam, vyxplatform::LPARAM lParam);
} // namespace vyxplugins_200602
