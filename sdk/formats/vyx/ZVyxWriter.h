#pragma once
// ZVyxWriter, the base of every format's writer, and what it shares with the readers' base
// (ZVyxReader.h): the SDK manager, a status over the class's own numbers (ZVyxStatus.h), the message text
// the front end copies after each write or read, and the progress callback the front end gives.
// The writer also keeps the export-version tags it supports and the tag chosen.
#include "sdk/base/ZDynamicArrayTemplate.h"
#include "sdk/base/ZErrorStatus.h"
#include "sdk/base/ZMemoryHooks.h"
#include "sdk/base/ZString.h"
#include "sdk/base/ZStringArray.h"
#include "sdk/formats/vyx/ZVyxStatus.h"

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

class ZStreamOptionsVyx;
class ZVyxNode;
class ZVyxScene;
class ZVyxSdkManager;

// Receives a writer's or reader's progress: step, text, detail (either may be null) and value.
using ZVyxProgressFunction = void (*)(void* context, int step, const char* text, const char* detail, float value);

// What a writer and a reader both keep: the manager, the status over the class's own message
// table, the message text the front end copies after each write or read, and where progress goes.
class ZVyxStatusHolder : public ZHookAllocated
{
public:
    // Null stops the reports.
    void SetProgressCallback(ZVyxProgressFunction function, void* context)
    {
        mProgress = function;
        mProgressContext = context;
    }
    void ReportProgress(int step, const char* text, const char* detail, float value) const
    {
        if (mProgress) mProgress(mProgressContext, step, text, detail, value);
    }
    ZErrorStatus& GetStatus() { return mStatus; }
    int GetStatusCode() const { return mStatus.GetErrorCode(); }
    const char* GetStatusText() const { return mStatus.GetErrorText(); }
    void GetMessageText(ZString& target) const { target = mMessageText; }
    void ClearMessageText() { mMessageText = ""; }
    ZVyxSdkManager* GetSdkManager() const { return mManager; }

protected:
    ZVyxStatusHolder(ZVyxSdkManager* manager, const char* const* messages, int count)
        : mManager(manager), mStatus(messages, count)
    {
    }

    ZVyxSdkManager* mManager;
    ZErrorStatus mStatus;
    ZString mMessageText;

private:
    ZVyxProgressFunction mProgress = nullptr;
    void* mProgressContext = nullptr;
};

class ZVyxWriter : public ZVyxStatusHolder
{
public:
    // The writer's numbers for what went wrong, in order.
    static constexpr ZVyxStatusNumbers<7> kStatusNumbers{
        {ZVyxMeaning::eFileCorrupted, ZVyxMeaning::eFileNotOpened, ZVyxMeaning::eFileNotCreated,
         ZVyxMeaning::eOutOfDiskSpace, ZVyxMeaning::eStreamOptionsNotSet, ZVyxMeaning::eUnidentifiedError,
         ZVyxMeaning::eWriteError}};
    static constexpr int StatusOf(ZVyxMeaning meaning) { return kStatusNumbers.NumberOf(meaning); }
    static constexpr ZVyxMeaning MeaningOf(int status) { return kStatusNumbers.MeaningOf(status); }
    enum EStatus
    {
        eFileCorrupted = kStatusNumbers.NumberOf(ZVyxMeaning::eFileCorrupted),
        eFileNotOpened = kStatusNumbers.NumberOf(ZVyxMeaning::eFileNotOpened),
        eFileNotCreated = kStatusNumbers.NumberOf(ZVyxMeaning::eFileNotCreated),
        eOutOfDiskSpace = kStatusNumbers.NumberOf(ZVyxMeaning::eOutOfDiskSpace),
        eStreamOptionsNotSet = kStatusNumbers.NumberOf(ZVyxMeaning::eStreamOptionsNotSet),
        eUnidentifiedError = kStatusNumbers.NumberOf(ZVyxMeaning::eUnidentifiedError),
        eWriteError = kStatusNumbers.NumberOf(ZVyxMeaning::eWriteError),
        eStatusCount = kStatusNumbers.kCount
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
    // The status for a file object's error: out of disk space only when the file says so.
    static int StatusOfFileError(int fileError) { return StatusOf(MeaningOfFileError(fileError)); }
    // The VYX options a VYX writer uses: VYX options as given; motion options as local set to
    // write the models and the takes only; null for anything else.
    static ZStreamOptionsVyx* SelectVyxOptions(ZStreamOptions* options, ZStreamOptionsVyx& local);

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

protected:
    // Write(scene, options) of the VYX writers: the renaming by export-version tag before and
    // after the main write into the writer's own file.
    template <class VyxWriter> static bool WriteOwnFile(VyxWriter& writer, ZVyxScene* scene, ZStreamOptions* options)
    {
        writer.PreprocessScene(scene);
        const bool ok = writer.Write(scene, options, nullptr);
        writer.PostprocessScene(scene);
        return ok;
    }

private:
    vyxplugins_200602_ZBaselib::ZStringArray mVersions{16};
    ZString mExportVersion;
    double mPivotFrameRate = 0.0;
    int mRenamingMode = 0;
};

} // namespace vyxplugins_200602
