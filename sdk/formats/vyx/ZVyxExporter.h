#pragma once
// ZVyxIO, the base of the import and export front ends, and ZVyxExporter, which builds the writer
// of a row of its format table, creates the output file through it and writes a scene.
//
// The rows are the registered formats that are written (ZVyxFormat.h), the 20 standard ones
// first. The VYX 6 rows build ZVyxWriterVyx6; a format library registers its own descriptor. A
// row without a writer builds a stand-in that refuses, and Export fails with status 1 and the
// format named in the detail.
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
using vyxplugins_200602_ZBaselib::ZErrorStatus;
using vyxplugins_200602_ZBaselib::ZHookAllocated;
using vyxplugins_200602_ZBaselib::ZStreamOptions;
using vyxplugins_200602_ZBaselib::ZString;

class IVyxObject;
class ZStreamOptionsVyx;
class ZVyxScene;
class ZVyxSdkManager;
class ZVyxWriter;
class ZVyxExporter;
struct ZVyxFormatDescriptor;

// Statuses. After each call of a front end GetStatusCode tells of that call: -1, with no text,
// when it succeeded; else one of EStatus, with its message and, where there is one, a detail
// that names what failed (GetStatusText):
//   0 eFileCorrupted                   the file read is damaged
//   1 eFileVersionNotSupportedYet      a file version, or a format, this build cannot read or write
//   2 eFileVersionNotSupportedAnymore  a file version no longer read
//   3 eFileNotOpened                   the file could not be opened, or no format reads its name
//   4 eFileNotCreated                  the output could not be made, or no format writes its name
//   5 eOutOfDiskSpace                  the disk was full
//   6 eUninitializedFilename           no file name yet: Initialize first
//   7 eUnidentifiedError               any other failure; the detail says which
//   8 eIndexOutOfRange                 a row outside the table
//   9 ePasswordError                   the password is not the file's, or a password was asked of
//                                      a format whose files hold none
//  10 eStreamOptionsNotSet             no options the operation can use
//  11 eWriteError                      a write or close failed other than for a full disk
// Warnings of a read or write that succeeded are in GetMessageText, one a line.
class ZVyxIO : public ZHookAllocated
{
public:
    // The front ends' numbers for what went wrong, in order.
    static constexpr ZVyxStatusNumbers<12> kStatusNumbers{
        {ZVyxMeaning::eFileCorrupted, ZVyxMeaning::eVersionNotSupportedYet,
         ZVyxMeaning::eVersionNotSupportedAnymore, ZVyxMeaning::eFileNotOpened, ZVyxMeaning::eFileNotCreated,
         ZVyxMeaning::eOutOfDiskSpace, ZVyxMeaning::eUninitializedFilename, ZVyxMeaning::eUnidentifiedError,
         ZVyxMeaning::eIndexOutOfRange, ZVyxMeaning::ePasswordError, ZVyxMeaning::eStreamOptionsNotSet,
         ZVyxMeaning::eWriteError}};
    static constexpr int StatusOf(ZVyxMeaning meaning) { return kStatusNumbers.NumberOf(meaning); }
    static constexpr ZVyxMeaning MeaningOf(int status) { return kStatusNumbers.MeaningOf(status); }
    enum EStatus
    {
        eFileCorrupted = kStatusNumbers.NumberOf(ZVyxMeaning::eFileCorrupted),
        eFileVersionNotSupportedYet = kStatusNumbers.NumberOf(ZVyxMeaning::eVersionNotSupportedYet),
        eFileVersionNotSupportedAnymore = kStatusNumbers.NumberOf(ZVyxMeaning::eVersionNotSupportedAnymore),
        eFileNotOpened = kStatusNumbers.NumberOf(ZVyxMeaning::eFileNotOpened),
        eFileNotCreated = kStatusNumbers.NumberOf(ZVyxMeaning::eFileNotCreated),
        eOutOfDiskSpace = kStatusNumbers.NumberOf(ZVyxMeaning::eOutOfDiskSpace),
        eUninitializedFilename = kStatusNumbers.NumberOf(ZVyxMeaning::eUninitializedFilename),
        eUnidentifiedError = kStatusNumbers.NumberOf(ZVyxMeaning::eUnidentifiedError),
        eIndexOutOfRange = kStatusNumbers.NumberOf(ZVyxMeaning::eIndexOutOfRange),
        ePasswordError = kStatusNumbers.NumberOf(ZVyxMeaning::ePasswordError),
        eStreamOptionsNotSet = kStatusNumbers.NumberOf(ZVyxMeaning::eStreamOptionsNotSet),
        eWriteError = kStatusNumbers.NumberOf(ZVyxMeaning::eWriteError),
        eStatusCount = kStatusNumbers.kCount
    };

    explicit ZVyxIO(ZVyxSdkManager* manager);
    virtual ~ZVyxIO();
    ZVyxIO(const ZVyxIO&) = delete;
    ZVyxIO& operator=(const ZVyxIO&) = delete;

    virtual bool Initialize(const char* fileName);
    virtual ZString GetFileName() const { return mFileName; }
    // Calls the progress callback of the current options (the second of the four) with (step,
    // text, the bits of the float value, 0, 0, 0); the detail, when not empty, joins the text
    // after " - ". Nothing outside an operation.
    virtual void ReportProgress(int step, const char* text, const char* detail, float value);
    // A writer's or reader's progress callback that reaches ReportProgress of the front end
    // given as the context.
    static void ForwardProgress(void* frontEnd, int step, const char* text, const char* detail, float value);

    ZErrorStatus& GetStatus() { return mStatus; }
    int GetStatusCode() const { return mStatus.GetErrorCode(); }
    const char* GetStatusText() const { return mStatus.GetErrorText(); }
    ZString GetMessageText() const { return mMessageText; }
    void GetCurrentVersion(int& major, int& minor, int& revision) const;
    ZVyxSdkManager* GetSdkManager() const { return mManager; }
    void SetCurrentOptions(ZStreamOptions* options) { mCurrentOptions = options; }
    // Destroys an options object a front end or its reader or writer handed out; null is ignored.
    static void DestroyStreamOptions(ZStreamOptions* options);

protected:
    // The extensions of a table's rows, each once in the order of the rows ("vyx, dxf, ...").
    static ZString ExtensionList(const ZVyxFormatDescriptor* (*row)(int));

    ZErrorStatus mStatus;
    ZString mFileName;
    ZVyxSdkManager* mManager;
    ZStreamOptions* mCurrentOptions = nullptr;
    ZString mMessageText;
};

class ZVyxExporter : public ZVyxIO
{
public:
    // The standard rows; registered formats follow them (GetWriterCount).
    static constexpr int kFormatCount = 20;
    static constexpr int kLegacyOptionCount = 11;
    // The legacy flag that asks for texture media embedded in the file (off by default).
    static constexpr int kLegacyOptionEmbedMedia = 3;

    explicit ZVyxExporter(ZVyxSdkManager* manager);
    ~ZVyxExporter() override;

    bool Initialize(const char* fileName) override;
    // A row other than the current writer's replaces that writer (and the file it created).
    void SetFileFormat(int index);
    int GetFileFormat() const { return mFormat; }
    // The first VYX 6 row of the encoding.
    void SetFileFormatBinary(bool binary);
    // True for the rows of binary, not enciphered, VYX files.
    bool IsFileFormatBinary() const;
    static int GetWriterCount();
    // "" for an index outside the table.
    static const char* GetWriterDescription(int index);
    static const char* GetWriterExtension(int index);
    // The descriptor of a row; null outside the table.
    static const ZVyxFormatDescriptor* GetWriterFormat(int index);
    // Appends copies of the current writer's export-version tags (the caller owns them).
    void GetWriterVersions(vyxplugins_200602_ZBaselib::ZStringArray& out) const;
    bool SetFileExportVersion(const ZString& tag, int renamingMode);
    // Applies to the exports this exporter runs (see Export).
    void SetPassword(const char* text) { mPassword = text ? text : ""; }
    void SetOption(int index, bool on);
    bool GetOption(int index) const;
    void ResetOptions();
    void SetPivotFrameRate(double rate) { mPivotFrameRate = rate; }
    void FillStreamOptions(ZStreamOptionsVyx* options) const;
    ZStreamOptions* CreateStreamOptions();
    // Writes the scene to the file named by Initialize, through the row chosen by SetFileFormat
    // or, when none was chosen, the first row of the name's extension (a name no row takes is
    // refused with status 4). Without options the writer's own take the exporter's option flags
    // and password; options given take its password when they carry none (a copy, theirs stay
    // as they were). A password asked of a row whose files hold none (only the binary VYX 6
    // rows do) is refused with status 9, and nothing is written. Nodes that share a name are
    // written under names of their own, listed in GetMessageText.
    bool Export(ZVyxScene* scene, ZStreamOptions* options = nullptr);
    // The same through a VYX 5 writer made for the call, into a file object of the caller's
    // (left open, no "Summary"): a scene kept inside another file.
    ZStreamOptions* GetWriteOptions(IVyxObject* file);
    bool Export(ZVyxScene* scene, ZStreamOptions* options, IVyxObject* file);

    bool HasWriter() const { return mWriter != nullptr; }

private:
    void Reset();
    void DestroyWriter();
    bool CreateWriter();
    // The first row of the file name's extension, for a caller who chose none; false, and the
    // status says which extensions the rows take, when no row has it.
    bool ChooseFormatByName();
    // The options an export uses (see Export); false, with the status, when the row cannot keep
    // the password asked for. copy, when made, is the caller's to destroy.
    bool PrepareOptions(ZStreamOptions* given, ZStreamOptions*& used, ZStreamOptionsVyx*& copy);

    int mFormat = 0;
    bool mFormatChosen = false;
    ZVyxWriter* mWriter = nullptr;
    ZString mPassword;
    bool mLegacyOptions[kLegacyOptionCount];
    ZString mExportVersion;
    double mPivotFrameRate = 0.0;
    ZStreamOptions* mDefaultOptions = nullptr;
};
} // namespace vyxplugins_200602
