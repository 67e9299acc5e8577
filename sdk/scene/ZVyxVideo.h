#pragma once
// Media objects: the video clip behind textures and light gobos, the generic node (a named take
// node container with user properties only) and the optical reference attribute.
#include "sdk/base/ZTime.h"
#include "sdk/object/ZProperty.h"
#include "sdk/object/ZVyxPropertyHandler.h"
#include "sdk/scene/ZVyxNodeAttribute.h"
#include "sdk/scene/ZVyxTakeNodeContainer.h"

namespace vyxplugins_200602
{
using vyxplugins_200602_ZBaselib::ZPlugChain;
using vyxplugins_200602_ZBaselib::ZPropertyTemplate;
using vyxplugins_200602_ZBaselib::ZTime;

class ZVyxVideo;
class ZVyxGenericNode;
class ZVyxSceneRoot;

// The declared properties of a video after "Path", in the order of its property list (value
// type, name); "Path" goes between "Height" and "StartFrame".
#define VYX_VIDEO_PROPERTIES_BEFORE_PATH(X)                                                                  \
    X(double, FrameRate)                                                                                      \
    X(int, LastFrame)                                                                                         \
    X(int, Width)                                                                                             \
    X(int, Height)
#define VYX_VIDEO_PROPERTIES_AFTER_PATH(X)                                                                   \
    X(int, StartFrame)                                                                                        \
    X(int, StopFrame)                                                                                         \
    X(double, PlaySpeed)                                                                                      \
    X(ZTime, Offset)                                                                                          \
    X(int, InterlaceMode)                                                                                     \
    X(bool, FreeRunning)                                                                                      \
    X(bool, Loop)                                                                                             \
    X(int, AccessMode)

class ZVyxVideoProperties : public ZVyxPropertyHandler
{
public:
    explicit ZVyxVideoProperties(ZVyxVideo* owner);
    ~ZVyxVideoProperties() override;
    VYX_DECLARE_CLASS_IDENTITY()

    void OnPropertyChanged(ZVyxProperty* handle) override;
    ZVyxObject* GetOwnerObject() override;
    bool HandleEvent(const ZPlugChain* chain, int code, ZPlug* plug, int index, ZPlug* other, int flags,
                     void* data) override;
    // Frees the file name before unlinking.
    void Unlink() override;

#define VYX_VIDEO_ACCESSORS(T, Name)                                                                         \
    virtual void Set##Name(T value) { mValue##Name = value; }                                                 \
    virtual T Get##Name() { return mValue##Name; }                                                            \
    ZPropertyTemplate<T>& Get##Name##Property() { return mProperty##Name; }
    VYX_VIDEO_PROPERTIES_BEFORE_PATH(VYX_VIDEO_ACCESSORS)
    // The setter and getter of "Path": a copy of the text, null until one is set.
    virtual void SetFileName(char* name);
    virtual char* GetFileName() { return mFileName; }
    VYX_VIDEO_PROPERTIES_AFTER_PATH(VYX_VIDEO_ACCESSORS)
#undef VYX_VIDEO_ACCESSORS

    const char* GetInterlaceModeName(int value);
    const char* GetAccessModeName(int value);

    ZString mRelativeFileName;
    bool mUseMipMap = false;
    bool mOriginalFormat = true;
    ZString mOriginalFilename;

private:
    void FreeFileName();

    ZVyxVideo* mOwner;
    char* mFileName = nullptr;
    size_t mFileNameSize = 0;
    ZPropertyTemplate<char*> mPropertyPath;
#define VYX_VIDEO_MEMBERS(T, Name)                                                                           \
    ZPropertyTemplate<T> mProperty##Name;                                                                     \
    T mValue##Name{};
    VYX_VIDEO_PROPERTIES_BEFORE_PATH(VYX_VIDEO_MEMBERS)
    VYX_VIDEO_PROPERTIES_AFTER_PATH(VYX_VIDEO_MEMBERS)
#undef VYX_VIDEO_MEMBERS
};

class ZVyxVideo : public ZVyxTakeNodeContainer
{
public:
    ZVyxVideo(ZVyxSdkManager* manager, const char* name);
    ~ZVyxVideo() override;

    int GetObjectType() const override { return eVyxObjectVideo; }
    ZObject* GetPropertyHandler() const override { return mProperties; }
    ZString GetTypeName() const override { return ZString("Clip"); }
    ZStringList GetTypeFlags() const override;
    void InitTakeNodeChannels(ZVyxTakeNode* takeNode) override;
    ZVyxProperty* CreatePropertyHandle(ZProperty* property) override;

    ZVyxVideoProperties* GetProperties() const { return mProperties; }

    // False for a null or empty name; a new name reaches every texture the video feeds.
    bool SetFileName(const char* name);
    bool SetRelativeFileName(const char* name);
    const char* GetFileName() const { return mProperties->GetFileName(); }
    const char* GetRelativeFileName() const { return mProperties->mRelativeFileName.Buffer(); }
    void SetUseMipMap(bool on) { mProperties->mUseMipMap = on; }
    bool GetUseMipMap() const { return mProperties->mUseMipMap; }
    void SetOriginalFormat(bool on) { mProperties->mOriginalFormat = on; }
    bool GetOriginalFormat() const { return mProperties->mOriginalFormat; }
    void SetOriginalFilename(const char* name) { mProperties->mOriginalFilename = name ? name : ""; }
    const char* GetOriginalFilename() const { return mProperties->mOriginalFilename.Buffer(); }

    // Through the properties' Get and Set, with their events.
    double GetFrameRate() const { return mProperties->GetFrameRateProperty().Get(); }
    int GetLastFrame() const { return mProperties->GetLastFrameProperty().Get(); }
    int GetWidth() const { return mProperties->GetWidthProperty().Get(); }
    int GetHeight() const { return mProperties->GetHeightProperty().Get(); }
    int GetStartFrame() const { return mProperties->GetStartFrameProperty().Get(); }
    void SetStartFrame(int frame) { mProperties->GetStartFrameProperty().Set(frame); }
    int GetStopFrame() const { return mProperties->GetStopFrameProperty().Get(); }
    void SetStopFrame(int frame) { mProperties->GetStopFrameProperty().Set(frame); }
    double GetPlaySpeed() const { return mProperties->GetPlaySpeedProperty().Get(); }
    void SetPlaySpeed(double speed) { mProperties->GetPlaySpeedProperty().Set(speed); }
    ZTime GetOffset() const { return mProperties->GetOffsetProperty().Get(); }
    void SetOffset(const ZTime& offset) { mProperties->GetOffsetProperty().Set(offset); }
    bool GetFreeRunning() const { return mProperties->GetFreeRunningProperty().Get(); }
    void SetFreeRunning(bool on) { mProperties->GetFreeRunningProperty().Set(on); }
    bool GetLoop() const { return mProperties->GetLoopProperty().Get(); }
    void SetLoop(bool on) { mProperties->GetLoopProperty().Set(on); }
    void SetInterlaceMode(int mode) { mProperties->GetInterlaceModeProperty().Set(mode); }
    int GetInterlaceMode() const { return mProperties->GetInterlaceMode(); }
    void SetAccessMode(int mode) { mProperties->GetAccessModeProperty().Set(mode); }
    int GetAccessMode() const { return mProperties->GetAccessMode(); }

    void InitDefaults();
    void Reset();

    // Where the file name came from: set directly, or taken over by the scene from a texture's
    // file name or a light's gobo path, texts that an imported file may have supplied
    // (ZVyxVideoOrigin.cpp).
    enum EPathOrigin
    {
        ePathSetDirectly = 0,
        ePathFromTexture = 1,
        ePathFromGobo = 2,
    };
    void SetPathOrigin(EPathOrigin origin, const char* objectName);
    EPathOrigin GetPathOrigin() const { return mPathOrigin; }
    // The full name of the texture, or of the node of the light, the path came from.
    const char* GetPathOriginObject() const { return mPathOriginObject.Buffer(); }
    // Whether a writer may copy the file into a file it writes in that folder: always for a path
    // set directly; a path taken from another object must name an existing file inside the folder
    // (links resolved, a relative path taken from the folder).
    bool MayEmbedFrom(const char* folder) const;
    // Whether the file exists inside the folder (links resolved, a relative name taken from it).
    static bool IsFileInsideFolder(const char* file, const char* folder);

    static int GetClassId();
    static ZErrorStatus& GetError();
    static int GetLastErrorID() { return GetError().GetErrorCode(); }
    static const char* GetLastErrorString() { return GetError().GetErrorText(); }

private:
    ZVyxVideoProperties* mProperties = nullptr;
    EPathOrigin mPathOrigin = ePathSetDirectly;
    ZString mPathOriginObject;
};

class ZVyxGenericNodeProperties : public ZVyxPropertyHandler
{
public:
    explicit ZVyxGenericNodeProperties(ZVyxGenericNode* owner) : mOwner(owner) {}
    ~ZVyxGenericNodeProperties() override;
    VYX_DECLARE_CLASS_IDENTITY()

    void OnPropertyChanged(ZVyxProperty* handle) override;
    ZVyxObject* GetOwnerObject() override;

private:
    ZVyxGenericNode* mOwner;
};

class ZVyxGenericNode : public ZVyxTakeNodeContainer
{
public:
    ZVyxGenericNode(ZVyxSdkManager* manager, const char* name);
    ~ZVyxGenericNode() override;

    void PrepareForDestroy() override;
    int GetObjectType() const override { return eVyxObjectGeneric; }
    ZObject* GetPropertyHandler() const override { return mProperties; }
    ZString GetTypeName() const override { return ZString("GenericNode"); }
    ZStringList GetTypeFlags() const override;
    void InitTakeNodeChannels(ZVyxTakeNode* takeNode) override;
    ZVyxProperty* CreatePropertyHandle(ZProperty* property) override;

    // Leaves the old root's registry and enters the new one's; true.
    bool SetSceneRoot(ZVyxSceneRoot* root);
    ZVyxSceneRoot* GetSceneRoot() const { return mSceneRoot; }

    ZErrorStatus& GetError() { return mError; }
    int GetLastErrorID() const { return mError.GetErrorCode(); }
    const char* GetLastErrorString() const { return mError.GetErrorText(); }

private:
    ZErrorStatus mError;
    ZVyxSceneRoot* mSceneRoot = nullptr;
    ZVyxGenericNodeProperties* mProperties = nullptr;
};

// Takes the generic node out of the root's registry whatever its use count.
void ReleaseGenericNode(ZVyxSceneRoot* root, ZVyxTakeNodeContainer* node);

class ZVyxOpticalReference : public ZVyxNodeAttribute
{
public:
    explicit ZVyxOpticalReference(ZVyxSdkManager* manager) : ZVyxNodeAttribute(manager) {}
    EAttributeType GetAttributeType() const override { return eOPTICAL_REFERENCE; }
    ZString GetTypeName() const override { return ZString("Optical"); }
    ZStringList GetTypeFlags() const override;
};
} // namespace vyxplugins_200602
