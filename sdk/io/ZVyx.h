#pragma once
// ZVyx: the tokenised VYX file. One object per file written or read: it creates and opens files
// (binary, ASCII or enciphered), keeps their sections with the integrity fields, writes fields
// through its token writer and reads them back through field parsers.
//
// Files are never changed in place: a created file is written under a temporary name beside its
// target and renamed over it by FileClose when nothing failed; FileOpen reads only, and changes
// to an existing file (a replaced last section, the upgrade of an old file) are made on a working
// copy opened by FileOpenForUpdate, renamed over the original by FileClose.
#include "platform/Folders.h"
#include "sdk/base/ZChainedFile.h"
#include "sdk/base/ZErrorStatus.h"
#include "sdk/base/ZHookMemory.h"
#include "sdk/base/ZNamePointerMap.h"
#include "sdk/base/ZString.h"
#include "sdk/base/ZStringList.h"
#include "sdk/base/ZTime.h"
#include "sdk/io/ZVyxErrors.h"
#include "sdk/io/ZVyxFieldParser.h"
#include "sdk/io/ZVyxFormat.h"
#include "sdk/io/ZVyxTokenWriter.h"

#include <cstdint>

namespace vyxplugins_200602
{
using vyxplugins_200602_ZBaselib::ZChainedFile;
using vyxplugins_200602_ZBaselib::ZErrorStatus;
using vyxplugins_200602_ZBaselib::ZNamePointerMap;
using vyxplugins_200602_ZBaselib::ZString;
using vyxplugins_200602_ZBaselib::ZTime;

// What a writer passes to FileCreate and a reader gets back from FileOpen.
class ZVyxFileHeaderInfo
{
public:
    ZVyxFileHeaderInfo() = default;

    bool mCameraResolutionPresent = false;
    ZString mCameraName;
    ZString mCameraResolutionMode;
    double mCameraResolutionW = 0.0;
    double mCameraResolutionH = 0.0;
    bool mTimeStampPresent = false;
    int mYear = 0, mMonth = 0, mDay = 0, mHour = 0, mMinute = 0, mSecond = 0, mMillisecond = 0;
    ZString mCreator;
    int mFileVersion = 6000; // only 6000 and 5800 are written
    bool mFlagPLE = false;
};

class ZVyxChainedStream;

// Error codes: ZVyx::eCorrupted ... ZVyx::eWrongPassword (sdk/io/ZVyxErrors.h).
class ZVyx : public vyxplugins_200602_ZBaselib::ZHookAllocated, public ZVyxErrorCodes
{
public:
    ZVyx();
    virtual ~ZVyx();
    ZVyx(const ZVyx&) = delete;
    ZVyx& operator=(const ZVyx&) = delete;

    // --- File object --------------------------------------------------------------------------
    // Creates name (".vyx" appended unless it ends in ".vyx" or ".tmp"). The old file and the
    // data folder beside it stay until FileClose puts the new file in their place.
    bool FileCreate(const char* name, bool binary, bool enciphered, ZVyxFileHeaderInfo* info);
    // The same without the name rules and without taking the local time.
    bool FileCreateByPath(const char* path, bool binary, bool enciphered, ZVyxFileHeaderInfo* info);
    // Writes into a caller's buffer (which never grows: running out of room is error 11);
    // after FileClose, GetWrittenSize tells how many bytes of it the file takes.
    bool FileCreateMemory(void* buffer, size_t size, bool binary, bool enciphered, ZVyxFileHeaderInfo* info);
    // Opens name (".vyx" appended unless present; the project folder layout "<name>.rld" is
    // read when it exists) for reading only.
    bool FileOpen(const char* name, bool checkCrc, bool openMainSection, ZVyxFileHeaderInfo* info);
    // Opens a path for reading; an unrecognised file is taken as old ASCII (version 1000).
    bool FileOpenByPath(const char* path, bool checkCrc, bool openMainSection, ZVyxFileHeaderInfo* info);
    // Opens a caller's buffer for reading; the buffer is never written.
    bool FileOpen(const void* buffer, size_t size, bool checkCrc, bool openMainSection,
                  ZVyxFileHeaderInfo* info);
    // Opens a working copy of name for update (sections may be added, replaced or removed, an
    // old file is upgraded when its main section is closed); FileClose renames the copy over
    // the original when nothing failed, and otherwise removes it.
    bool FileOpenForUpdate(const char* name, bool checkCrc, bool openMainSection, ZVyxFileHeaderInfo* info);
    // Adds the identity fields, check block and footer to an old file that has none, through a
    // working copy; the original is untouched when anything fails.
    bool UpgradeFile(const char* name);
    // Closes the current section and the file; false when the file could not be put in place.
    bool FileClose();
    // The size of the file last written and closed (memory or disk); 0 before that.
    uint64_t GetWrittenSize() const { return mWrittenSize; }

    bool WritePassword(const char* password);
    // False for a wrong password, with eWrongPassword set; a right one clears that error.
    bool CheckPassword(const char* password);
    bool IsPasswordProtected() const { return mProtected; }

    int GetLastErrorID() const { return mStatus.GetErrorCode(); }
    const char* GetLastErrorString() const { return mStatus.GetErrorText(); }
    ZErrorStatus& GetErrorStatus() { return mStatus; }
    const char* GetFileName() const { return mFileNamePart.Buffer(); }
    const char* GetTargetName() const { return mTargetName.Buffer(); }
    const char* GetFolder() const { return mFolder.Buffer(); }
    int Peek16(void* buffer);

    bool IsBinary() const { return mBinary; }
    bool IsEnciphered() const { return mEnciphered; }
    bool IsByteSwapped() const { return mSwap; }
    bool IsVersionAtLeast2000() const { return mVersionAtLeast2000; }
    int GetFileVersion() const { return mFileVersion; }
    int GetOpenMode() const { return mOpenMode; }

    // --- Sections -----------------------------------------------------------------------------
    bool OpenSection(int index);
    bool OpenMainSection() { return OpenSection(0); }
    bool OpenExtensionSection(int index) { return OpenSection(index + 1); }
    void CloseSection();
    bool CreateSection(bool replaceLast);
    bool RemoveLastSection();
    int GetSectionVersion(int index) const;
    int GetCurrentSectionVersion() const { return GetSectionVersion(mCurrentSection); }
    int GetCurrentSection() const { return mCurrentSection; }
    int GetSectionCount() const { return int(CountOf(mSectionVersions)); }
    int GetExtensionSectionCount() const { return GetSectionCount() < 2 ? 0 : GetSectionCount() - 1; }
    // Empty, or for a binary file whose last whole section is followed by bytes that are not a
    // whole section (a file cut short in a later section): which sections are missing, from which
    // byte to the byte where the file ends. Known once the last section has been opened.
    const char* GetMissingSectionsText() const { return mMissingSections.Buffer(); }

    // --- Writing ------------------------------------------------------------------------------
    void FieldWriteBegin(const char* name) { mWriter.FieldWriteBegin(name); }
    void FieldWriteEnd() { mWriter.FieldWriteEnd(); }
    // A field opened with its first string values (ZVyxTokenWriter::FieldWriteBeginS).
    void FieldWriteBeginS(const char* name, const ZVyxKnownText* texts, int count)
    {
        mWriter.FieldWriteBeginS(name, texts, count);
    }
    // A field opened with a head laid by ZVyxTokenWriter::PrepareFieldHeadS; false (nothing
    // written) where that does not apply.
    bool FieldWriteBeginLaid(const char* head, size_t size, int count)
    {
        return mWriter.FieldWriteBeginLaid(head, size, count);
    }
    void FieldWriteBlockBegin() { mWriter.FieldWriteBlockBegin(); }
    void FieldWriteBlockEnd() { mWriter.FieldWriteBlockEnd(); }
    void FieldWriteC(char value) { mWriter.WriteC(value); }
    void FieldWriteI(int value) { mWriter.WriteI(value); }
    void FieldWriteL(int64_t value) { mWriter.WriteL(value); }
    void FieldWriteF(float value) { mWriter.WriteF(value); }
    void FieldWriteD(double value) { mWriter.WriteD(value); }
    void FieldWriteD3(const double* xyz);
    void FieldWriteS(const char* text);
    void FieldWriteS(const ZString& text) { mWriter.WriteS(text.Buffer(), size_t(text.GetLen())); }
    void FieldWriteT(ZTime time);
    void FieldWriteTimeSpan(ZTime start, ZTime stop);
    bool FieldWriteR(const void* data, int count) { return mWriter.WriteR(data, count); }
    bool FieldWriteFileContent(const ZString& absoluteName, const ZString& relativeName);
    void FieldWriteNamedS(const char* name, const ZString& value);
    void FieldWriteNamedS(const char* name, const char* value);
    void FieldWriteNamedR(const char* name, const void* data, int count);
    void FieldWriteNamedC(const char* name, char value);
    void FieldWriteNamedI(const char* name, int value);
    void FieldWriteNamedL(const char* name, int64_t value);
    void FieldWriteNamedD(const char* name, double value);
    void FieldWriteObjectBegin(const char* name, const char* value, const char* type);
    void FieldWriteObjectEnd();
    void WriteComment(const char* text) { mWriter.WriteComment(text); }
    // Shortcuts of the scene model.
    void FieldWriteB(unsigned char value) { mWriter.WriteI(int(value)); }
    void FieldWriteNamedB(const char* name, unsigned char value);
    void FieldWriteNamedT(const char* name, ZTime time);
    void FieldWriteNamedTimeSpan(const char* name, ZTime start, ZTime stop);
    void FieldWriteDn(const double* values, unsigned count);
    void FieldWriteNamedDn(const char* name, const double* values, unsigned count);
    void FieldWriteNamed3D(const char* name, const double* xyz);
    // Bulk: a run of values filled by the caller (ZVyxValueRun), written as one piece.
    void FieldWriteRun(const ZVyxValueRun& run) { mWriter.WriteRun(run); }
    // Bulk: count values made by valueAt(i) (T is int32_t or double), laid straight into the
    // file's buffer; the bytes are those of the values written one by one.
    template <class T, class F> void FieldWriteEach(size_t count, F&& valueAt)
    {
        mWriter.WriteEach<T>(count, static_cast<F&&>(valueAt));
    }
    // How FieldWriteT writes times in the current section: ticks in an 'L' from section version
    // 2001, else seconds in a 'D'.
    bool FieldWritesTimesAsTicks() const { return GetCurrentSectionVersion() >= 2001; }

    // --- Media folders, embedded files and saves through a temporary file (ZVyxMedia.cpp) --------
    // "<target stem>.rlm/" and "<target stem>.rld/"; "" when missing and not to be created. A
    // folder that cannot be made sets eNotCreated and is returned all the same.
    ZString GetMediaFolder(bool create);
    ZString GetDataFolder(bool create);
    // The path as seen from the file's folder, and a relative name joined to that folder; both
    // answer the file's scratch text, which the next call overwrites.
    const char* GetRelativeFilePath(const char* path);
    const char* GetFullFilePath(const char* relativeName);
    // Writes the open field's raw value into the folder (the media folder when empty; a private
    // temporary folder for a file without a name). The name part comes from the file: an unsafe
    // one is refused, files are created new and never through a link (a clash takes the next
    // numbered subfolder), and nothing outside the folder is written or pointed at. On success
    // the names become the target and its relative form; extracted tells whether a file was made.
    // Refusals are kept as media warnings.
    virtual bool ExtractEmbeddedMedia(ZString& fileName, ZString& relativeName, const char* folder, bool* extracted);
    // Why the last extraction could not write its file ("" when none failed): the disk refused
    // the bytes. Once set, this object extracts nothing more.
    const ZString& GetMediaFailure() const { return mMediaFailure; }
    // Gives a file staged beside its target the target's name, once its bytes are on the disk,
    // and only while no file has that name: a link never replaces. False (errno EEXIST for a
    // name taken) when it was not placed; the caller then tries another name or aborts.
    static bool PlaceStagedFile(vyxplatform::ReplacementFile& staged, const char* target);
    // Removes every file this object extracted, and the folders it made for them when empty:
    // a read failed by its media leaves none of them behind.
    void DiscardExtractedMedia();
    int GetMediaWarningCount() const { return mMediaWarnings.GetCount(); }
    const char* GetMediaWarning(int index) const;
    bool IsMediaExtracted() const { return mMediaExtracted; }
    // "<name>.tmp" (".vyx" added first when the name has another extension), in one shared text.
    static const char* GetTemporaryFileName(const char* name);
    // Renames the saved temporary file over the target, then removes the target's old data
    // folder. False, with the reason in the message (when given), the target as it was.
    static bool ReplaceWithTemporaryFile(const char* name, char* message, size_t messageSize);

    // --- Reading ------------------------------------------------------------------------------
    bool FieldReadBegin(const char* name);
    bool FieldReadBegin(const char* name, int instance);
    bool FieldReadBegin(int entry, int instance);
    void FieldReadEnd();
    bool FieldReadIsBlock();
    bool FieldReadBlockBegin();
    void FieldReadBlockEnd();
    void FieldReadResetPosition();
    int FieldGetCount();
    int FieldGetInstanceCount(const char* name);
    const char* FieldGetName(int entry);
    // An entry's name with its length, which a zero byte in the name does not end.
    const char* FieldGetName(int entry, uint32_t* length)
    {
        *length = 0;
        return mCurrent ? mCurrent->GetEntryName(entry, length) : "";
    }
    // The entry of a name in the current list (for FieldReadBegin(entry, instance)); -1 if none.
    int FieldFindEntry(const char* name) { return mCurrent ? mCurrent->FindEntry(name) : -1; }
    int FieldReadGetCount() { return mCurrent ? mCurrent->GetValueCount() : 0; }
    // Values of the open occurrence not read yet; 0 with none open.
    int FieldReadGetRemain() { return mCurrent ? mCurrent->GetRemain() : 0; }
    // Type letter of the next value; 'S' for an ASCII file, past the last value or with none open.
    char FieldReadGetType() { return mCurrent ? mCurrent->GetType() : 'S'; }
    // The names the curve store's reading calls these two by: aliases, kept because it uses them.
    char FieldReadType() { return FieldReadGetType(); }
    int FieldReadValuesLeft() { return FieldReadGetRemain(); }
    char FieldReadC() { return mCurrent ? mCurrent->ReadC() : 0; }
    const char* FieldReadS() { return mCurrent ? mCurrent->ReadS() : ""; }
    // The next string into out when it is one and fits (see ZVyxFieldParser::ReadSInto).
    bool FieldReadSInto(char* out, size_t capacity) { return mCurrent && mCurrent->ReadSInto(out, capacity); }
    int FieldReadI() { return mCurrent ? mCurrent->ReadI() : 0; }
    int64_t FieldReadL() { return mCurrent ? mCurrent->ReadL() : 0; }
    float FieldReadF() { return mCurrent ? mCurrent->ReadF() : 0.0f; }
    double FieldReadD() { return mCurrent ? mCurrent->ReadD() : 0.0; }
    const void* FieldReadR(int* count);
    ZTime FieldReadT()
    {
        // Binary times are ticks in an 'L': inline; seconds and ASCII out of line.
        if (!mCurrent || !mCurrent->NextIsLong()) return FieldReadTSlow();
        ZTime time;
        time.Set(mCurrent->ReadL());
        return time;
    }
    void FieldReadTimeSpan(ZTime& start, ZTime& stop);
    void FieldReadFn(float* values, int count);
    void FieldReadDn(double* values, int count);
    // Bulk reads of a run of one type into a caller's array: up to count values, stopping before
    // the first of another type (binary: another letter; ASCII: a value that is not a number);
    // answer how many were read (0 with no field open or count below 1).
    int FieldReadDoubles(double* values, int count);
    int FieldReadFloats(float* values, int count);
    int FieldReadInts(int* values, int count);
    int FieldReadLongs(int64_t* values, int count);
    // Values read straight from the checked bytes of the open occurrence (see CheckedRun); no
    // other read of the file between taking a run and putting it back.
    ZVyxFieldParser::CheckedRun FieldReadTakeRun()
    {
        return mCurrent ? mCurrent->TakeCheckedRun() : ZVyxFieldParser::CheckedRun();
    }
    void FieldReadPutRun(const ZVyxFieldParser::CheckedRun& run)
    {
        if (mCurrent) mCurrent->PutCheckedRun(run);
    }
    char FieldReadNamedC(const char* name, char defaultValue);
    const char* FieldReadNamedS(const char* name, const char* defaultValue);
    int FieldReadNamedI(const char* name, int defaultValue);
    int64_t FieldReadNamedL(const char* name, int64_t defaultValue);
    float FieldReadNamedF(const char* name, float defaultValue);
    double FieldReadNamedD(const char* name, double defaultValue);
    ZTime FieldReadNamedT(const char* name);
    void FieldReadNamedTimeSpan(const char* name, ZTime& start, ZTime& stop);
    const void* FieldReadNamedR(const char* name, int* count);
    void FieldReadNamedFn(const char* name, float* values, const float* defaults, int count);
    void FieldReadNamedDn(const char* name, double* values, const double* defaults, int count);

private:
    ZTime FieldReadTSlow();
    void Reset();
    // Reset, and the error of the last file cleared: the start of every create and open.
    void Restart();
    void ResetSectionState();
    void SetErrorf(int code, const char* format, const char* text);
    bool NewBaseStream();
    // Puts the enciphering layer on top of the base stream; false when it could not be made.
    bool AttachEnciphered(const uint8_t* key, uint64_t start, int access);
    bool CreateCommon(bool binary, bool enciphered, ZVyxFileHeaderInfo* info, void* buffer, size_t size);
    void WriteHeaderExtension(const ZVyxFileHeaderInfo* info);
    void WriteIdentityFields();
    void WriteSectionEnd();
    bool OpenSteps(bool checkCrc, bool openMainSection, ZVyxFileHeaderInfo* info, bool byPath);
    // The clear block with its random key after the header extension, then the enciphering
    // layer; and on opening, the optional CRC check, the clear block read back and the layer.
    bool BeginEnciphering();
    bool OpenEnciphered(bool checkCrc, uint64_t* position);
    bool ReadHeaderExtension(uint64_t* position, ZVyxFileHeaderInfo* info);
    bool FindSections(uint64_t start);
    // 1 found, 0 none, -1 damaged (a distance before the file's first section).
    int ReadFooter(uint64_t end, uint64_t* start, int* version);
    void WriteFooter(uint64_t distance, int version);
    bool CheckIdentityFields(int index);
    bool ReadPasswordField();
    // After a verified check block ending at checkEnd: a refusal into text when the file ends
    // before the section's footer; the missing-sections note when bytes follow the last section.
    void CheckSectionEnd(int index, uint64_t checkEnd, char* text, size_t room);
    bool FinishWorkingCopy(bool keep);
    void MeasureWrittenSize();

    int mFileVersion = 6000;
    int mOpenMode = 0;
    // The top layer owns the layers below it; the base is the bottom one (the top itself when
    // nothing is layered on it).
    vyxplugins_200602_ZBaselib::ZHookUniquePtr<ZChainedFile> mTopStream;
    ZChainedFile* mBaseStream = nullptr;
    vyxplugins_200602_ZBaselib::ZHookUniquePtr<ZVyxChainedStream> mStream;
    bool mVersionAtLeast2000 = false;
    bool mBinary = false;
    bool mSwap = false;
    bool mEnciphered = false;
    ZString mFolder;
    ZString mTargetName;
    ZString mFileNamePart;
    ZString mOpenedName;
    ZString mScratch;
    vyxplugins_200602_ZBaselib::ZDynamicArrayTemplate<uint64_t> mSectionStarts{16};
    vyxplugins_200602_ZBaselib::ZDynamicArrayTemplate<int> mSectionVersions{16};
    int mCurrentSection = -1;
    int mSectionWritten = 0;
    int mTimeStamp[7] = {0, 0, 0, 0, 0, 0, 0};
    bool mProtected = false;
    bool mPasswordWritten = false;
    ZVyxBytes mStoredPassword;
    ZNamePointerMap mEmbedded{20};
    ZVyxFieldParser* mRoot = nullptr;
    ZVyxFieldParser* mCurrent = nullptr;
    ZVyxFieldParser* mKeptMain = nullptr;
    ZVyxTokenWriter mWriter;
    ZErrorStatus mStatus;
    ZVyxErrorSink mSink{mStatus};
    bool mMediaExtracted = false;
    vyxplugins_200602_ZBaselib::ZStringList mMediaWarnings;
    vyxplugins_200602_ZBaselib::ZStringList mExtractedTargets; // "" once discarded
    vyxplugins_200602_ZBaselib::ZStringList mExtractedSources; // by the same position
    vyxplugins_200602_ZBaselib::ZStringList mMadeMediaFolders;
    ZString mMediaFailure;
    ZString mPrivateMediaFolder;
    ZString mMissingSections;
    // The file a created or updated file is written to until it takes its target's place.
    vyxplatform::ReplacementFile mWorking;
    bool mRemoveDataFolder = false;
    uint64_t mWrittenSize = 0;
};

// The process-wide folder that the user notification and the message log write into (the
// settings folder is the base library's, GetSettingsFolder).
const ZString& GetSdkLogFolder();
void SetSdkLogFolder(const char* path);
} // namespace vyxplugins_200602
