#pragma once
// The options of the VYX writers and readers: which families of objects are written or read,
// the take list with the takes chosen, the scene information, content counts and password.
#include "sdk/base/ZDynamicArrayTemplate.h"
#include "sdk/base/ZString.h"
#include "sdk/object/ZStream.h"

namespace vyxplugins_200602
{
using vyxplugins_200602_ZBaselib::ZClassInfo;
using vyxplugins_200602_ZBaselib::ZDynamicArrayTemplate;
using vyxplugins_200602_ZBaselib::ZStreamOptions;
using vyxplugins_200602_ZBaselib::ZString;

class ZVyxTakeInfo;
class ZVyxSceneInfo;

class ZStreamOptionsVyx : public ZStreamOptions
{
public:
    // Boolean options.
    enum EOption
    {
        eGeometry = 0,
        eMaterials = 1,
        eTextures = 2,
        eVideos = 3,
        eDeformers = 4,
        eShapes = 5,
        eGobos = 6,
        eAnimation = 7,
        eCharacters = 8,
        eGlobalSettings = 9,
        ePivots = 10,
        eBakeTimeWarps = 11,
        eEmbedMedia = 12,
        eConstraints = 13,
        eOptionCount = 14
    };
    // Content counts of a file, in the "Summary" order.
    enum EIntOption
    {
        eModelCount = 0,
        eDeviceCount,
        eCharacterCount,
        eActorCount,
        eConstraintCount,
        eMediaCount,
        eIntOptionCount
    };

    ZStreamOptionsVyx();
    ~ZStreamOptionsVyx() override;
    ZStreamOptionsVyx(const ZStreamOptionsVyx&) = delete;
    ZStreamOptionsVyx& operator=(const ZStreamOptionsVyx&) = delete;
    // A new object with its defaults; null when memory runs out.
    static ZStreamOptionsVyx* Create();
    void Destroy() override;
    void Unlink() override;
    VYX_DECLARE_CLASS_IDENTITY()

    void Reset() override;
    // The object model's property copy stays reachable beside the options copy.
    using ZStreamOptions::CopyFrom;
    void CopyFrom(const ZStreamOptionsVyx& other);

    void SetOption(int index, bool value);
    bool GetOption(int index) const;
    void SetIntOption(int index, int value);
    int GetIntOption(int index) const;

    // The take list owns its items; Add copies the item given. False when memory runs out.
    bool AddTakeInfo(const ZVyxTakeInfo& info);
    int GetTakeInfoCount() const { return mTakes.GetCount(); }
    ZVyxTakeInfo* GetTakeInfo(int index) const { return mTakes.GetAt(index); }
    int GetSelectedTakeCount() const;
    void ClearTakeInfos();

    void SetCurrentTakeName(const char* name) { mCurrentTakeName = name ? name : ""; }
    const ZString& GetCurrentTakeName() const { return mCurrentTakeName; }
    void SetSceneInfo(ZVyxSceneInfo* info) { mSceneInfo = info; }
    ZVyxSceneInfo* GetSceneInfo() const { return mSceneInfo; }
    void SetPasswordEnabled(bool on) { mPasswordEnabled = on; }
    bool IsPasswordEnabled() const { return mPasswordEnabled; }
    void SetPassword(const char* text) { mPassword = text ? text : ""; }
    const ZString& GetPassword() const { return mPassword; }
    void SetTemplate(bool on) { mTemplate = on; }
    bool IsTemplate() const { return mTemplate; }

private:
    ZDynamicArrayTemplate<ZVyxTakeInfo*> mTakes{16};
    ZString mCurrentTakeName;
    ZVyxSceneInfo* mSceneInfo = nullptr;
    bool mPasswordEnabled = false;
    ZString mPassword;
    bool mTemplate = false;
    bool mOptions[eOptionCount] = {};
    int mIntOptions[eIntOptionCount] = {};
};
} // namespace vyxplugins_200602
