#pragma once
// ZVyxImporter: the front end through which a file is read into a scene. It picks the reader of
// a row of its format table by the file's extension and, for VYX files, by the file's version,
// takes the file's options, takes and scene information over before the import, and turns a
// reader's failure into a ZVyxIO status.
//
// The rows are the registered formats that are read (ZVyxFormat.h), the 18 standard ones first.
// The VYX rows build the version-6 reader for version-6 files; a format library registers its
// own descriptor. A row without a reader builds a stand-in that opens nothing, and the import
// fails with status 1 and the format named in the detail.
//
// Statuses are those of ZVyxIO (ZVyxExporter.h): -1 after a call that succeeded, else the code
// of what failed with its text. A read's warnings (what was skipped or refused and why) are in
// GetMessageText after Import, one a line, whether or not they also went to a log file.
#include "sdk/base/ZDynamicArrayTemplate.h"
#include "sdk/formats/vyx/ZVyxExporter.h"
#include "sdk/formats/vyx/ZVyxReader.h"

namespace vyxplugins_200602
{
class ZVyxImporter;
class ZVyxReader;
class ZVyxSceneInfo;
class ZVyxTakeInfo;

class ZVyxImporter : public ZVyxIO
{
public:
    // The standard rows; registered formats follow them (GetReaderCount).
    static constexpr int kFormatCount = 18;
    static constexpr int kOptionFlagCount = 12;

    explicit ZVyxImporter(ZVyxSdkManager* manager);
    ~ZVyxImporter() override;

    void Reset();
    bool Initialize(const char* fileName) override;
    void SetFileFormat(int index) { mFormat = index; }
    int GetFileFormat() const { return mFormat; }
    // True for the rows of VYX files.
    bool IsVyxFormat() const;
    static int GetReaderCount();
    // "" for an index outside the table.
    static const char* GetReaderDescription(int index);
    static const char* GetReaderExtension(int index);
    // The descriptor of a row; null outside the table.
    static const ZVyxFormatDescriptor* GetReaderFormat(int index);
    // Reads the header of a VYX file (version, encoding); other formats by extension alone.
    bool DetectFileFormat(const char* fileName, int& format, int& major, int& minor, int& revision);
    void GetFileVersion(int& major, int& minor, int& revision) const;
    bool GetDefaultRenderResolution(ZString& camera, ZString& mode, double& width, double& height) const
    {
        return mResolution.Get(camera, mode, width, height);
    }

    // A new options object owned by the caller, or null. Opens the file's reader when there is
    // none. With noParse true the options come from the file's "Summary" alone: a file without
    // one (every ASCII file) answers null. With noParse false a file without a "Summary" is
    // parsed, and a binary one gets a "Summary" appended; only a null then sets status 7.
    ZStreamOptions* GetReadOptions(bool noParse = false);
    // These four open the file's reader when there is none and read its "Summary" once per file.
    int GetTakeCount();
    ZVyxTakeInfo* GetTakeInfo(int index);
    ZString GetCurrentTakeName();
    ZVyxSceneInfo* GetSceneInfo();
    // The password of protected files: the reads that follow use it (the options the importer
    // makes or hands out carry it, unless they carry one of their own).
    void SetPassword(const char* text) { mPassword = text ? text : ""; }
    void SetOption(int index, bool on);
    bool GetOption(int index) const;
    void ResetOptions();
    void FillStreamOptions(ZStreamOptionsVyx* options) const;
    void TakeOverOptions(ZStreamOptionsVyx* options);
    bool Import(ZVyxScene* scene, ZStreamOptions* options = nullptr);
    // The same through a VYX 5 reader made for the call, from a file object of the caller's
    // (positioned in the section to read, or with none open): a scene kept inside another file.
    ZStreamOptions* GetReadOptions(IVyxObject* file);
    bool Import(ZVyxScene* scene, ZStreamOptions* options, IVyxObject* file);
    // Writes the options into the open VYX file's "Summary".
    bool RewriteFileSummary(ZStreamOptionsVyx* options);

    ZVyxReader* GetReader() const { return mReader; }

private:
    bool OpenReader();
    void DestroyReader();
    void ClearTakes();
    bool LoadTakeInformation();
    // Options the importer obtained take the password the caller set, unless they carry one.
    void GivePassword(ZStreamOptions* options) const;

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
