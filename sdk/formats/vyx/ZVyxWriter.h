#pragma once
// ZVyxWriter and ZVyxReader: the bases of every format's writer and reader. Each keeps the SDK
// manager, a status over its own message table and a message text the front end copies after
// each write or read; the writer also the export-version tags it supports and the tag chosen.
#include "sdk/base/ZDynamicArrayTemplate.h"
#include "sdk/base/ZErrorStatus.h"
#include "sdk/base/ZMemoryHooks.h"
#include "sdk/base/ZString.h"
#include "sdk/base/ZStringArray.h"

namespace vyxplugins_200602_ZBaselib
{
class ZStreamOptions;
}

namespace vyxplugins_200602
{
using vyxplugins_200602_ZBaselib::ZDynamicArrayTemplate;
using vyxplugins_200602_ZBaselib::ZErrorStatus;
using vyxplugins_200602_ZBaselib::ZHookAllocated;
using vyxplugins_200602_ZBaselib::ZStreamOptions;
using vyxplugins_200602_ZBaselib::ZString;

class ZVyxNode;
class ZVyxScene;
class ZVyxSdkManager;

class ZVyxWriter : public ZHookAllocated
{
public:
    enum EStatus
    {
        eFileCorrupted = 0,
        eFileNotOpened = 1,
        eFileNotCreated = 2,
        eOutOfDiskSpace = 3,
        eStreamOptionsNotSet = 4,
        eUnidentifiedError = 5,
        eStatusCount
    };

    explicit ZVyxWriter(ZVyxSdkManager* manager);
    virtual ~ZVyxWriter();
    ZVyxWriter(const ZVyxWriter&) = delete;
    ZVyxWriter& operator=(const ZVyxWriter&) = delete;

    virtual bool FileCreate(const char* fileName) = 0;
    virtual bool FileClose() = 0;
    virtual bool IsFileOpen() = 0;
    // New options owned by the caller; null when the format has none.
    virtual ZStreamOptions* GetWriteOptions() = 0;
    virtual bool Write(ZVyxScene* scene, ZStreamOptions* options) = 0;
    virtual bool PreprocessScene(ZVyxScene* scene) = 0;
    virtual bool PostprocessScene(ZVyxScene* scene) = 0;
    virtual ZVyxNode* FindRootNode(ZVyxScene* scene);
    virtual bool CheckSpaceInNodeNames(ZVyxNode* node, ZString& report);
    // False for a writer that stands in for a format this build cannot write.
    virtual bool IsSupported() const { return true; }

    ZErrorStatus& GetStatus() { return mStatus; }
    int GetStatusCode() const { return mStatus.GetErrorCode(); }
    const char* GetStatusText() const { return mStatus.GetErrorText(); }
    void GetMessageText(ZString& target) const { target = mMessageText; }
    void ClearMessageText() { mMessageText = ""; }

    // Appends a copy of every text of the null-terminated array.
    void SetSupportedVersions(const char* const* versions);
    // Appends a new copy of every supported tag to out (the caller owns them: ZStringArrayDeleteAll).
    void GetSupportedVersions(vyxplugins_200602_ZBaselib::ZStringArray& out) const;
    int GetSupportedVersionCount() const { return mVersions.GetCount(); }
    const ZString* GetSupportedVersion(int index) const { return mVersions.GetAt(index); }
    // True, and the tag made current, when it equals one of the supported tags exactly.
    bool SetExportVersion(const ZString& tag);
    const ZString& GetExportVersion() const { return mExportVersion; }
    void SetRenamingMode(int mode) { mRenamingMode = mode; }
    int GetRenamingMode() const { return mRenamingMode; }
    void SetPivotFrameRate(double rate) { mPivotFrameRate = rate; }
    double GetPivotFrameRate() const { return mPivotFrameRate; }
    ZVyxSdkManager* GetSdkManager() const { return mManager; }

protected:
    ZVyxSdkManager* mManager;
    ZErrorStatus mStatus;
    ZString mMessageText;

private:
    vyxplugins_200602_ZBaselib::ZStringArray mVersions{16};
    ZString mExportVersion;
    double mPivotFrameRate = 0.0;
    int mRenamingMode = 0;
};

class ZVyxReader : public ZHookAllocated
{
public:
    enum EStatus
    {
        eFileCorrupted = 0,
        eFileVersionNotSupportedYet = 1,
        eFileVersionNotSupportedAnymore = 2,
        eFileNotOpened = 3,
        eFileNotCreated = 4,
        eWrongPassword = 5,
        eStreamOptionsNotSet = 6,
        eUnidentifiedError = 7,
        eStatusCount
    };

    explicit ZVyxReader(ZVyxSdkManager* manager);
    virtual ~ZVyxReader();
    ZVyxReader(const ZVyxReader&) = delete;
    ZVyxReader& operator=(const ZVyxReader&) = delete;

    virtual bool FileOpen(const char* fileName) = 0;
    virtual bool FileClose() = 0;
    virtual bool IsFileOpen() = 0;
    virtual ZStreamOptions* GetReadOptions(bool parse) = 0;
    virtual bool Read(ZVyxScene* scene, ZStreamOptions* options) = 0;
    virtual bool CheckDuplicateNodeNames(ZVyxNode* node, ZString& report);

    ZErrorStatus& GetStatus() { return mStatus; }
    int GetStatusCode() const { return mStatus.GetErrorCode(); }
    const char* GetStatusText() const { return mStatus.GetErrorText(); }
    void GetMessageText(ZString& target) const { target = mMessageText; }
    void ClearMessageText() { mMessageText = ""; }
    ZVyxSdkManager* GetSdkManager() const { return mManager; }

protected:
    ZVyxSdkManager* mManager;
    ZErrorStatus mStatus;
    ZString mMessageText;
};
} // namespace vyxplugins_200602
