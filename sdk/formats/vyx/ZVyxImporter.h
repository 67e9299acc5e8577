#pragma once
// ZVyxImporter: the front end through which a file is read into a scene. It picks the reader of
// a row of its 18-row table by the file's extension and, for VYX files, by the file's version,
// takes the file's options, takes and scene information over before the import, and turns a
// reader's failure into a ZVyxIO status.
//
// Rows are built through a factory per row (the seam): the VYX rows build the version-6 reader
// for version-6 files; a format library installs its own factory with SetReaderFactory. Until
// then a row builds a stand-in that opens nothing, and the import fails with status 1 and the
// format named in the detail.
#include "sdk/base/ZDynamicArrayTemplate.h"
#include "sdk/formats/vyx/ZVyxExporter.h"
#include "sdk/formats/vyx/ZVyxReader6.h"

namespace vyxplugins_200602
{
class ZVyxImporter;
class ZVyxReader;
class ZVyxSceneInfo;
class ZVyxTakeInfo;

// Builds the reader of a table row for a file of the given major version (VYX rows only; 0 for
// the others). False when nothing could be built.
using ZVyxReaderFactory = bool (*)(ZVyxSdkManager* manager, ZVyxImporter* owner, int index, int major,
                                   ZVyxReader** reader);

class ZVyxImporter : public ZVyxIO
{
public:
    static constexpr int kFormatCount = 18;
    static constexpr int kOptionFlagCount = 12;

    explicit ZVyxImporter(ZVyxSdkManager* manager);
    ~ZVyxImporter() override;

    void Reset();
    bool Initialize(const char* fileName) override;
    void SetFileFormat(int index) { mFormat = index; }
    int GetFileFormat() const { return mFormat; }
    bool IsVyxFormat() const { return mFormat >= 0 && mFormat <= 2; }
    static const char* GetReaderDescription(int index);
    static const char* GetReaderExtension(int index);
    bool DetectFileFormat(const char* fileName, int& format, int& major, int& minor, int& revision);
    void GetFileVersion(int& major, int& minor, int& revision) const;
    bool GetDefaultRenderResolution(ZString& camera, ZString& mode, double& width, double& height) const
    {
        return mResolution.Get(camera, mode, width, height);
    }

    // A new options object owned by the caller, or null. Without parsing the options come from
    // the file's "Summary" alone: a file without one (every ASCII file) answers null, and only a
    // null after parsing sets status 7.
    ZStreamOptions* GetReadOptions(bool noParse = false);
    int GetTakeCount();
    ZVyxTakeInfo* GetTakeInfo(int index);
    ZString GetCurrentTakeName();
    ZVyxSceneInfo* GetSceneInfo();
    void SetPassword(const char* text) { mPassword = text ? text : ""; }
    void SetOption(int index, bool on);
    bool GetOption(int index) const;
    void ResetOptions();
    void FillStreamOptions(ZStreamOptionsVyx* options) const;
    void TakeOverOptions(ZStreamOptionsVyx* options);
    bool Import(ZVyxScene* scene, ZStreamOptions* options = nullptr);
    bool RewriteFileSummary(ZStreamOptionsVyx* options);

    // The factory of a row; null restores the built-in one. False for an index outside 0-17.
    static bool SetReaderFactory(int index, ZVyxReaderFactory factory);
    ZVyxReader* GetReader() const { return mReader; }

private:
    bool OpenReader();
    void DestroyReader();
    void ClearTakes();
    bool LoadTakeInformation();

    int mFormat = 0;
    ZVyxReader* mReader = nullptr;
    bool mTakesLoaded = false;
    ZString mPassword;
    vyxplugins_200602_ZBaselib::ZDynamicArrayTemplate<ZVyxTakeInfo*> mTakes{16};
    ZVyxSceneInfo* mSceneInfo = nullptr;
    ZString mCurrentTakeName;
    bool mFlags[kOptionFlagCount];
    int mVersion[3] = {0, 0, 0};
    ZVyxRenderResolution mResolution;
};
} // namespace vyxplugins_200602
