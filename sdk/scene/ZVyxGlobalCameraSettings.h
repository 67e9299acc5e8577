#pragma once
// The scene-wide camera state: seven producer cameras (the fixed views of the scene) on hidden
// nodes of their own, the name of the default camera and a default viewing mode.
#include "sdk/base/ZErrorStatus.h"
#include "sdk/base/ZHookMemory.h"
#include "sdk/base/ZString.h"
#include "sdk/object/ZHandle.h"
#include "sdk/scene/ZVyxObject.h"

namespace vyxplugins_200602
{
using vyxplugins_200602_ZBaselib::ZErrorStatus;
using vyxplugins_200602_ZBaselib::ZString;

class ZVyxCamera;
class ZVyxNode;
class ZVyxNodeAttribute;
class ZVyxScene;
class ZVyxSdkManager;

class ZVyxGlobalCameraSettings : public ZHookAllocated
{
public:
    enum EError
    {
        eNullParameter = 0,
        eUnknownCameraName = 1,
        eErrorCount
    };
    // The producer places, in their order.
    enum EProducer
    {
        ePerspective = 0,
        eTop,
        eBottom,
        eFront,
        eBack,
        eRight,
        eLeft,
        eProducerCount
    };

    ZVyxGlobalCameraSettings(ZVyxSdkManager* manager, ZVyxScene* scene);
    ~ZVyxGlobalCameraSettings();
    ZVyxGlobalCameraSettings(const ZVyxGlobalCameraSettings&) = delete;
    // Copies the default camera name, the viewing mode and each producer camera; the nodes stay.
    ZVyxGlobalCameraSettings& operator=(const ZVyxGlobalCameraSettings& other);

    // Also makes the producer cameras that are missing.
    void RestoreDefaultSettings();
    // A producer camera, "Camera Switcher" or a node of the scene; false with the reason otherwise.
    bool SetDefaultCamera(const char* name);
    const char* GetDefaultCamera() const { return mDefaultCamera.Buffer(); }
    void SetDefaultViewingMode(int mode) { mDefaultViewingMode = mode; }
    int GetDefaultViewingMode() const { return mDefaultViewingMode; }

    ZVyxCamera* GetProducerCamera(int place) const;
    ZVyxNode* GetProducerNode(int place) const;
    ZVyxCamera* GetProducerPerspectiveCamera() const { return GetProducerCamera(ePerspective); }
    ZVyxCamera* GetProducerTopCamera() const { return GetProducerCamera(eTop); }
    ZVyxCamera* GetProducerBottomCamera() const { return GetProducerCamera(eBottom); }
    ZVyxCamera* GetProducerFrontCamera() const { return GetProducerCamera(eFront); }
    ZVyxCamera* GetProducerBackCamera() const { return GetProducerCamera(eBack); }
    ZVyxCamera* GetProducerRightCamera() const { return GetProducerCamera(eRight); }
    ZVyxCamera* GetProducerLeftCamera() const { return GetProducerCamera(eLeft); }
    ZVyxNode* GetProducerPerspectiveNode() const { return GetProducerNode(ePerspective); }
    ZVyxNode* GetProducerTopNode() const { return GetProducerNode(eTop); }
    ZVyxNode* GetProducerBottomNode() const { return GetProducerNode(eBottom); }
    ZVyxNode* GetProducerFrontNode() const { return GetProducerNode(eFront); }
    ZVyxNode* GetProducerBackNode() const { return GetProducerNode(eBack); }
    ZVyxNode* GetProducerRightNode() const { return GetProducerNode(eRight); }
    ZVyxNode* GetProducerLeftNode() const { return GetProducerNode(eLeft); }

    // Copies the camera into the producer camera of that name; other names change nothing.
    void CopyProducerCamera(ZString name, const ZVyxCamera* camera);
    // A node read from a file under a producer camera's name has given that camera its settings;
    // it stays with the scene's contents (the file's takes and links may name it) and goes when
    // they go: DestroyReadProducerNodes, called by the scene's Clear and at its end, destroys
    // those that did not join the scene's tree and are not destroyed yet.
    void KeepReadProducerNode(ZVyxNode* node);
    void DestroyReadProducerNodes();
    // A node or attribute about to be destroyed: a producer place holding it is empty from then
    // on (its getters answer null) until RestoreDefaultSettings makes it again.
    void ForgetNode(const ZVyxNode* node);
    void ForgetNodeAttribute(const ZVyxNodeAttribute* attribute);

    ZErrorStatus& GetError() { return mError; }
    int GetLastErrorID() const { return mError.GetErrorCode(); }
    const char* GetLastErrorString() const { return mError.GetErrorText(); }

    // The scene whose root the default camera is looked for under (a scene's contents traded).
    void SetScene(ZVyxScene* scene) { mScene = scene; }

private:
    void MakeMissingProducers();

    ZVyxSdkManager* mManager;
    ZVyxScene* mScene;
    ZString mDefaultCamera;
    int mDefaultViewingMode = 0;
    ZVyxCamera* mCameras[eProducerCount] = {};
    ZVyxNode* mNodes[eProducerCount] = {};
    // Their properties objects, held weakly: a node may be destroyed by anyone meanwhile.
    vyxplugins_200602_ZBaselib::ZHookVector<vyxplugins_200602_ZBaselib::HdlZObject> mReadNodes;
    ZErrorStatus mError;
};
} // namespace vyxplugins_200602
