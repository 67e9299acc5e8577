#include "sdk/io/ZVyx.h"

#include "sdk/base/ZEncryptedFile.h"
#include "sdk/base/ZFile.h"
#include "sdk/base/ZFileUtils.h"
#include "sdk/base/ZHookMemory.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <initializer_list>
#include <utility>
#include <strings.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace vyxplugins_200602_ZBaselib;

namespace vyxplugins_200602
{
using namespace ZVyxFormat;

// The buffered stream over the file object's top layer.
class ZVyxChainedStream : public ZVyxStream
{
public:
    ZChainedFile* mFile = nullptr;

protected:
    size_t BackRead(void* bytes, size_t count) override { return mFile ? mFile->Read(bytes, count) : 0; }
    size_t BackWrite(const void* bytes, size_t count) override
    {
        return mFile ? mFile->Write(bytes, count) : 0;
    }
    bool BackSeek(uint64_t position) override
    {
        return mFile && position <= uint64_t(INT64_MAX) && mFile->SeekAbsolute(ZFilePos(position));
    }
    uint64_t BackSize() override
    {
        if (!mFile) return 0;
        // The seek flushes what the C library holds: its failure is a failed write.
        if (!mFile->Seek(kSeekFromEnd, 0))
        {
            SetWriteError();
            return 0;
        }
        ZFilePos size = mFile->Tell();
        return size < 0 ? 0 : uint64_t(size);
    }
    bool BackSetSize(uint64_t size) override { return mFile && mFile->SetSize(ZFilePos(size)) == 0; }
    bool BackIsOpen() override { return mFile && mFile->IsOpen(); }
};

const char* const kVyxFileErrors[ZVyxErrorCodes::kCount] = {"File is corrupted",
                                                             "File version is not supported yet",
                                                             "File version is not supported anymore",
                                                             "File not opened",
                                                             "File not created",
                                                             "Directory not created",
                                                             "CRC check failed",
                                                             "Section does not exist",
                                                             "Operation canceled",
                                                             "Count error",
                                                             "Invalid data",
                                                             "No space left on device",
                                                             "Read error",
                                                             "Wrong password"};

namespace
{
constexpr int kClearBlockSize = 160;
constexpr int kKeyOffset = 38;

ZString gSdkLogFolder;
} // namespace

const ZString& GetSdkLogFolder()
{
    return gSdkLogFolder;
}
void SetSdkLogFolder(const char* path)
{
    gSdkLogFolder = path ? path : "";
}

ZVyx::ZVyx() : mStatus(kVyxFileErrors, ZVyxErrorCodes::kCount)
{
    mWriter.Attach(nullptr, &mSink);
    Reset();
}

ZVyx::~ZVyx()
{
    if (mTopStream && mTopStream->IsOpen()) FileClose();
    Reset();
}

void ZVyx::SetErrorf(int code, const char* format, const char* text)
{
    ZString detail(format);
    int at = detail.Find("%s");
    if (at >= 0)
    {
        ZString out = detail.Left(at);
        out += text ? text : "";
        out += detail.Mid(at + 2);
        detail = out;
    }
    mStatus.SetErrorCodeWithText(code, detail.Buffer());
}

void ZVyx::Reset()
{
    ResetSectionState();
    delete mKeptMain;
    mKeptMain = nullptr;
    mBinary = mSwap = mEnciphered = mVersionAtLeast2000 = false;
    mFileVersion = 6000;
    mOpenMode = 0;
    mWriter.Attach(nullptr, &mSink);
    mStream.reset();
    mTopStream.reset(); // owns the layers below it
    mBaseStream = nullptr;
    mFolder.Clear();
    mTargetName.Clear();
    mFileNamePart.Clear();
    mOpenedName.Clear();
    mScratch.Clear();
    mSectionStarts.Empty();
    mSectionVersions.Empty();
    mEmbedded.Clear();
    mMediaExtracted = false;
    mPasswordWritten = false;
    mWorking.Abort();
    mRemoveDataFolder = false;
}

void ZVyx::ResetSectionState()
{
    if (mRoot && mRoot == mKeptMain)
        mKeptMain->Rewind();
    else
        delete mRoot;
    mRoot = mCurrent = nullptr;
    mCurrentSection = -1;
    mSectionWritten = 0;
    mProtected = false;
    mStoredPassword.Release();
    mWriter.ResetState();
}

bool ZVyx::NewBaseStream()
{
    // Both or neither: a failure frees what was made before it.
    ZHookUniquePtr<ZChainedFile> base = ZMakeHookUnique<ZChainedFile>(0, nullptr, kAccessClosed, false);
    ZHookUniquePtr<ZVyxChainedStream> stream = ZMakeHookUnique<ZVyxChainedStream>();
    if (!base || !stream) return false;
    mBaseStream = base.get();
    mTopStream = std::move(base);
    mStream = std::move(stream);
    mStream->mFile = mBaseStream;
    return true;
}

bool ZVyx::AttachEnciphered(const uint8_t* key, uint64_t start, int access)
{
    // The layer owns the base stream once made; until then the top still does.
    ZHookUniquePtr<ZChainedFile> layer =
        ZMakeHookUnique<ZEncryptedFile>(key, ZFilePos(start), mBaseStream, access, true);
    if (!layer) return false;
    mStream->Invalidate();
    mStream->SetView(nullptr, 0); // enciphered bytes are not the data
    (void)mTopStream.release();
    mTopStream = std::move(layer);
    mStream->mFile = mTopStream.get();
    return true;
}

// --- Creating ------------------------------------------------------------------------------------

bool ZVyx::FileCreate(const char* name, bool binary, bool enciphered, ZVyxFileHeaderInfo* info)
{
    Reset();
    mStatus.ClearError(); // a new file starts without the last one's error
    if (!name || !*name)
    {
        SetErrorf(eNotCreated, "Unable to create file %s", "");
        return false;
    }
    ZVyxGetFormatSettings().mClock(mTimeStamp);
    ZString target(name);
    if (!HasFileExtension(name, "vyx") && !HasFileExtension(name, "tmp")) target += ".vyx";
    mTargetName = target;
    mRemoveDataFolder = true;
    return CreateCommon(binary, enciphered, info, nullptr, 0);
}

bool ZVyx::FileCreateByPath(const char* path, bool binary, bool enciphered, ZVyxFileHeaderInfo* info)
{
    int stamp[7];
    std::memcpy(stamp, mTimeStamp, sizeof stamp);
    Reset();
    mStatus.ClearError(); // a new file starts without the last one's error
    std::memcpy(mTimeStamp, stamp, sizeof stamp);
    if (!path || !*path)
    {
        SetErrorf(eNotCreated, "Unable to create file %s", "");
        return false;
    }
    mTargetName = path;
    return CreateCommon(binary, enciphered, info, nullptr, 0);
}

bool ZVyx::FileCreateMemory(void* buffer, size_t size, bool binary, bool enciphered, ZVyxFileHeaderInfo* info)
{
    Reset();
    mStatus.ClearError(); // a new file starts without the last one's error
    ZVyxGetFormatSettings().mClock(mTimeStamp);
    if (!buffer)
    {
        SetErrorf(eNotCreated, "Unable to create file %s", "in memory");
        return false;
    }
    return CreateCommon(binary, enciphered, info, buffer, size);
}

bool ZVyx::CreateCommon(bool binary, bool enciphered, ZVyxFileHeaderInfo* info, void* buffer, size_t size)
{
    mWrittenSize = 0;
    mBinary = binary;
    mEnciphered = binary && enciphered;
    if (info)
    {
        if (info->mFileVersion != 6000 && info->mFileVersion != 5800) info->mFileVersion = 6000;
        mFileVersion = info->mFileVersion;
    }
    if (!NewBaseStream())
    {
        SetErrorf(eNotCreated, "Unable to create file %s", mTargetName.Buffer());
        return false;
    }
    bool opened;
    if (buffer)
        opened = mBaseStream->OpenMemory(buffer, size);
    else
    {
        mOpenedName = mTargetName;
        mFolder = ExtractFilePath(mTargetName.Buffer());
        mFileNamePart = ExtractFileName(mTargetName.Buffer(), true);
        // The new file is written beside its target and put in its place by FileClose, so a
        // failed write leaves the old file as it was.
        opened = mWorking.Create(mTargetName.Buffer()) &&
                 mBaseStream->Open(mWorking.OpenPath().c_str(), binary ? "w+b" : "w+t");
    }
    mOpenMode = 1;
    if (!opened)
    {
        SetErrorf(eNotCreated, "Unable to create file %s", mTargetName.Buffer());
        return false;
    }
    mWriter.Attach(mStream.get(), &mSink);
    mWriter.SetEncoding(mBinary, false);
    mWriter.ResetState();
    if (mBinary)
    {
        uint8_t header[kHeaderSize];
        WriteBinaryHeader(header, mFileVersion);
        mWriter.WriteBytes(header, sizeof header);
    }
    else
    {
        char banner[512];
        int n = FormatAsciiBanner(banner, sizeof banner, mFileVersion);
        mWriter.WriteBytes(banner, size_t(n));
    }
    mSectionWritten = 1;
    WriteHeaderExtension(info);
    if (mEnciphered && GetLastErrorID() < 0)
    {
        mWriter.WriteNullRecord();
        mWriter.ForgetPending(0);
        // The clear block carries the key: random bytes from the system's source.
        uint8_t clear[kClearBlockSize];
        size_t got = 0;
        while (got < sizeof clear)
        {
            ssize_t n = getrandom(clear + got, sizeof clear - got, 0);
            if (n <= 0) break;
            got += size_t(n);
        }
        if (got != sizeof clear)
        {
            SetErrorf(eNotCreated, "Unable to create file %s", mTargetName.Buffer());
            return false;
        }
        mWriter.WriteBytes(clear, sizeof clear);
        mStream->Flush();
        if (!AttachEnciphered(clear + kKeyOffset, mStream->Tell(), kAccessWrite))
        {
            SetErrorf(eNotCreated, "Unable to create file %s", mTargetName.Buffer());
            return false;
        }
    }
    if (GetLastErrorID() >= 0)
    {
        if (GetLastErrorID() != eNoSpace && GetLastErrorID() != eInvalidData) mStatus.SetErrorCode(eNoSpace);
        return false;
    }
    if (mSectionStarts.Add(mStream->Tell()) < 0 || mSectionVersions.Add(mFileVersion) < 0)
    {
        // No section to close: FileClose must not write its end from a missing entry.
        mSectionWritten = 0;
        SetErrorf(eNotCreated, "Unable to create file %s", mTargetName.Buffer());
        return false;
    }
    mCurrentSection = 0;
    WriteIdentityFields();
    return GetLastErrorID() < 0;
}

void ZVyx::WriteHeaderExtension(const ZVyxFileHeaderInfo* info)
{
    FieldWriteBegin("VYXHeaderExtension");
    FieldWriteBlockBegin();
    FieldWriteNamedI("VYXHeaderVersion", 1003);
    FieldWriteNamedI("VYXVersion", mFileVersion);
    if (mBinary) FieldWriteNamedI("EncryptionType", mEnciphered ? 1 : 0);
    if (info && info->mCameraResolutionPresent && !info->mCameraResolutionMode.IsEmpty())
    {
        FieldWriteBegin("CurrentCameraResolution");
        FieldWriteBlockBegin();
        FieldWriteNamedS("CameraName", info->mCameraName);
        FieldWriteNamedS("CameraResolutionMode", info->mCameraResolutionMode);
        FieldWriteNamedD("CameraResolutionW", info->mCameraResolutionW);
        FieldWriteNamedD("CameraResolutionH", info->mCameraResolutionH);
        FieldWriteBlockEnd();
        FieldWriteEnd();
    }
    FieldWriteBegin("CreationTimeStamp");
    FieldWriteBlockBegin();
    FieldWriteNamedI("Version", 1000);
    static const char* const kParts[7] = {"Year", "Month", "Day", "Hour", "Minute", "Second", "Millisecond"};
    for (int i = 0; i < 7; ++i)
        FieldWriteNamedI(kParts[i], mTimeStamp[i]);
    FieldWriteBlockEnd();
    FieldWriteEnd();
    FieldWriteNamedS("Creator", kCreator);
    FieldWriteBegin("OtherFlags");
    FieldWriteBlockBegin();
    FieldWriteNamedI("FlagPLE", 0);
    FieldWriteBlockEnd();
    FieldWriteEnd();
    FieldWriteBlockEnd();
    FieldWriteEnd();
}

void ZVyx::WriteIdentityFields()
{
    if (mBinary)
    {
        uint8_t id[16];
        MakeFileId(mTimeStamp, id);
        FieldWriteNamedR("FileId", id, 16);
    }
    char text[96];
    FormatCreationTime(mTimeStamp, text);
    FieldWriteNamedS("CreationTime", text);
    FieldWriteNamedS("Creator", kCreator);
}

void ZVyx::WriteFooter(uint64_t distance, int version)
{
    static const uint8_t kZeros[16] = {0};
    uint64_t position = mStream->Tell();
    mWriter.WriteBytes(kZeros, 16 - size_t(position % 16));
    uint8_t footer[kFooterBlockSize] = {0};
    Store32(footer, static_cast<uint32_t>(distance), mSwap);
    Store32(footer + 4, static_cast<uint32_t>(version), mSwap);
    mWriter.WriteBytes(footer, sizeof footer);
    mWriter.WriteBytes(kFooterMagic, 16);
}

void ZVyx::WriteSectionEnd()
{
    if (mWriter.GetDepth() != 0 && GetLastErrorID() < 0)
        mStatus.SetErrorCodeWithText(eInvalidData, "Write field error : a block is still open");
    if (!mWriter.Guard()) return;
    mWriter.WriteNullRecord();
    uint8_t check[16];
    MakeCheckBlock(mTimeStamp, check);
    mWriter.WriteBytes(check, 16);
    uint64_t position = mStream->Tell();
    uint64_t footerStart = position + (16 - position % 16);
    uint64_t start = mSectionStarts[uint32_t(mCurrentSection)];
    WriteFooter(mCurrentSection == 0 ? 0 : footerStart - start, mSectionVersions[uint32_t(mCurrentSection)]);
}

// --- Closing -------------------------------------------------------------------------------------

bool ZVyx::FinishWorkingCopy(bool keep)
{
    if (!mWorking.IsActive()) return true;
    if (!keep)
    {
        mWorking.Abort();
        return false;
    }
    ZString target(mWorking.TargetPath().c_str());
    if (!mWorking.Commit())
    {
        SetErrorf(eNotCreated, "Unable to create file %s", target.Buffer());
        return false;
    }
    if (mRemoveDataFolder)
    {
        ZString data = ChangeFileExtension(target.Buffer(), ".rld");
        DeleteDirectoryFiles(data.Buffer());
    }
    return true;
}

bool ZVyx::FileClose()
{
    bool ok = true;
    if (mTopStream && mTopStream->IsOpen())
    {
        const bool writing = mOpenMode != 0;
        CloseSection();
        if (mStream && writing)
        {
            mStream->Flush();
            // Measuring the file seeks to its end, which is where a late write failure shows.
            uint64_t size = mStream->GetSize();
            if (mStream->HasWriteError() && GetLastErrorID() < 0) mStatus.SetErrorCode(eNoSpace);
            mWrittenSize = size;
        }
        if (!mTopStream->Close() && writing && GetLastErrorID() < 0) mStatus.SetErrorCode(eNoSpace);
        if (writing) MeasureWrittenSize();
    }
    if (mWorking.IsActive())
        ok = FinishWorkingCopy(GetLastErrorID() < 0);
    else if (mOpenMode != 0 && GetLastErrorID() >= 0)
        ok = false;
    Reset();
    return ok;
}

void ZVyx::MeasureWrittenSize()
{
    // After closing, so that an enciphered file's last block is counted: the end of what was
    // written into a memory file (not the size of its buffer), else the size of the new file.
    ZFile* end = mBaseStream ? mBaseStream->GetEndFile() : nullptr;
    if (ZMemoryFile* memory = dynamic_cast<ZMemoryFile*>(end))
        mWrittenSize = uint64_t(memory->GetWrittenEnd());
    else if (mWorking.IsActive())
    {
        struct stat st;
        if (fstat(mWorking.Descriptor(), &st) == 0) mWrittenSize = uint64_t(st.st_size);
    }
}

// --- Opening -------------------------------------------------------------------------------------

bool ZVyx::FileOpen(const char* name, bool checkCrc, bool openMainSection, ZVyxFileHeaderInfo* info)
{
    Reset();
    mStatus.ClearError(); // a new file starts without the last one's error
    if (!name || !*name || !NewBaseStream())
    {
        SetErrorf(eNotOpened, "Unable to open file %s", name ? name : "");
        return false;
    }
    ZString target(name);
    if (!HasFileExtension(name, "vyx")) target += ".vyx";
    mTargetName = target;
    ZString data = ChangeFileExtension(target.Buffer(), ".rld");
    data += "/";
    bool opened = false;
    if (DirectoryExists(data.Buffer()))
    {
        // The older project layout: the scene lives in the folder beside the name.
        mFileNamePart = "Project";
        for (const char* extension : {".txt", ".bin"})
        {
            mOpenedName = data;
            mOpenedName += "Project";
            mOpenedName += extension;
            if ((opened = mBaseStream->Open(mOpenedName.Buffer(), "rb"))) break;
        }
        mFolder = data;
    }
    else
    {
        mOpenedName = target;
        opened = mBaseStream->Open(target.Buffer(), "rb");
        mFolder = ExtractFilePath(target.Buffer());
        mFileNamePart = ExtractFileName(target.Buffer(), true);
    }
    mOpenMode = 0;
    if (!opened)
    {
        SetErrorf(eNotOpened, "Unable to open file %s", mOpenedName.Buffer());
        return false;
    }
    return OpenSteps(checkCrc, openMainSection, info, false);
}

bool ZVyx::FileOpenByPath(const char* path, bool checkCrc, bool openMainSection, ZVyxFileHeaderInfo* info)
{
    Reset();
    mStatus.ClearError(); // a new file starts without the last one's error
    if (!path || !*path || !NewBaseStream() || !mBaseStream->Open(path, "rb"))
    {
        SetErrorf(eNotOpened, "Unable to open file %s", path ? path : "");
        return false;
    }
    mTargetName = mOpenedName = path;
    mFolder = ExtractFilePath(path);
    mFileNamePart = ExtractFileName(path, true);
    mOpenMode = 0;
    return OpenSteps(checkCrc, openMainSection, info, true);
}

bool ZVyx::FileOpen(const void* buffer, size_t size, bool checkCrc, bool openMainSection,
                    ZVyxFileHeaderInfo* info)
{
    Reset();
    mStatus.ClearError(); // a new file starts without the last one's error
    // The memory file never writes here: reading leaves the caller's buffer as it is.
    if (!buffer || !NewBaseStream() || !mBaseStream->OpenMemory(const_cast<void*>(buffer), size))
    {
        SetErrorf(eNotOpened, "Unable to open file %s", "in memory");
        return false;
    }
    mOpenMode = 0;
    mStream->SetView(buffer, size);
    return OpenSteps(checkCrc, openMainSection, info, false);
}

bool ZVyx::FileOpenForUpdate(const char* name, bool checkCrc, bool openMainSection, ZVyxFileHeaderInfo* info)
{
    Reset();
    mStatus.ClearError(); // a new file starts without the last one's error
    if (!name || !*name || !NewBaseStream())
    {
        SetErrorf(eNotOpened, "Unable to open file %s", name ? name : "");
        return false;
    }
    ZString target(name);
    if (!HasFileExtension(name, "vyx") && !HasFileExtension(name, "tmp")) target += ".vyx";
    mTargetName = mOpenedName = target;
    mFolder = ExtractFilePath(target.Buffer());
    mFileNamePart = ExtractFileName(target.Buffer(), true);
    if (!mWorking.Create(target.Buffer()) || !CopyFileContents(mWorking.OpenPath().c_str(), target.Buffer()) ||
        !mBaseStream->Open(mWorking.OpenPath().c_str(), "r+b"))
    {
        SetErrorf(eNotOpened, "Unable to open file %s", target.Buffer());
        return false;
    }
    mOpenMode = 2;
    return OpenSteps(checkCrc, openMainSection, info, false);
}

bool ZVyx::UpgradeFile(const char* name)
{
    if (!FileOpenForUpdate(name, false, true, nullptr))
    {
        FileClose();
        return false;
    }
    return FileClose();
}

bool ZVyx::OpenSteps(bool checkCrc, bool openMainSection, ZVyxFileHeaderInfo* info, bool byPath)
{
    if (info)
    {
        info->mCameraResolutionPresent = false;
        info->mTimeStampPresent = false;
    }
    uint64_t position = 0;
    uint8_t header[kHeaderSize];
    int version = 0;
    bool swap = false;
    if (mStream->ReadAt(0, header, sizeof header) && ReadBinaryHeader(header, &swap, &version))
    {
        mBinary = true;
        mSwap = swap;
        position = kHeaderSize;
    }
    else
    {
        char line[64] = {0};
        mStream->Seek(0);
        size_t n = mStream->Read(line, 63);
        line[n] = 0;
        if (char* end = std::strchr(line, '\n')) end[1] = 0;
        mBinary = false;
        if (!ParseAsciiHeaderLine(line, &version))
        {
            if (!byPath)
            {
                SetErrorf(eCorrupted, "File is corrupted %s", mOpenedName.Buffer());
                return false;
            }
            version = 1000;
        }
    }
    mFileVersion = version;
    mVersionAtLeast2000 = version >= 2000;
    if (!ReadHeaderExtension(&position, info)) return false;
    if (mFileVersion / 1000 > 6)
    {
        int major, minor, revision;
        SplitFileVersion(mFileVersion, &major, &minor, &revision);
        char text[128];
        std::snprintf(text, sizeof text, "VYX file version %d.%d.%d is not supported in this product", major,
                      minor, revision);
        mStatus.SetErrorCodeWithText(eVersionNotSupportedYet, text);
        mSectionStarts.Empty();
        mSectionVersions.Empty();
        mSectionStarts.Add(position);
        mSectionVersions.Add(mFileVersion);
        return false;
    }
    if (mEnciphered)
    {
        if (checkCrc)
        {
            mStream->Invalidate();
            ZCrcFile crc(0, mBaseStream, kAccessRead, false);
            if (!crc.CheckCrc())
            {
                mStatus.SetErrorCode(eCrcCheckFailed);
                return false;
            }
        }
        uint8_t clear[kClearBlockSize];
        if (!mStream->ReadAt(position, clear, sizeof clear))
        {
            mStatus.SetErrorCodeWithText(eCorrupted, "File is corrupted : the clear block is missing");
            return false;
        }
        position += kClearBlockSize;
        mStream->Invalidate();
        mBaseStream->SeekAbsolute(ZFilePos(position));
        if (!AttachEnciphered(clear + kKeyOffset, position, kAccessRead))
        {
            mStatus.SetErrorCode(eReadError);
            return false;
        }
    }
    if (!FindSections(position)) return false;
    if (openMainSection) return OpenSection(0);
    return true;
}

bool ZVyx::ReadHeaderExtension(uint64_t* position, ZVyxFileHeaderInfo* info)
{
    uint64_t size = mStream->GetSize();
    ZHookUniquePtr<ZVyxFieldParser> parser =
        ZMakeHookUnique<ZVyxFieldParser>(mStream.get(), &mSink, *position, size, mBinary, mSwap, nullptr, 1);
    if (!parser)
    {
        mStatus.SetErrorCode(eReadError);
        return false;
    }
    uint64_t after = *position;
    if (!parser->FindBlock("VYXHeaderExtension", &after)) return true;
    if (!parser->Parse())
    {
        mStatus.SetErrorCodeWithText(eCorrupted, "File is corrupted : damaged header extension");
        return false;
    }
    ZVyxFieldParser* saved = mCurrent;
    mCurrent = parser.get();
    int headerVersion = FieldReadNamedI("VYXHeaderVersion", 0);
    mFileVersion = FieldReadNamedI("VYXVersion", 0);
    mVersionAtLeast2000 = mFileVersion >= 2000;
    bool badEncryption = false;
    if (mBinary)
    {
        int type = FieldReadNamedI("EncryptionType", 0);
        if (type == 0 || type == 1)
            mEnciphered = type == 1;
        else
            badEncryption = true;
    }
    if (info && headerVersion > 1000 && FieldReadBegin("CurrentCameraResolution"))
    {
        if (FieldReadBlockBegin())
        {
            info->mCameraName = FieldReadNamedS("CameraName", "");
            info->mCameraResolutionMode = FieldReadNamedS("CameraResolutionMode", "");
            info->mCameraResolutionW = FieldReadNamedD("CameraResolutionW", 0.0);
            info->mCameraResolutionH = FieldReadNamedD("CameraResolutionH", 0.0);
            info->mCameraResolutionPresent = true;
            FieldReadBlockEnd();
        }
        FieldReadEnd();
    }
    if (info && headerVersion >= 1002)
    {
        if (FieldReadBegin("CreationTimeStamp"))
        {
            if (FieldReadBlockBegin())
            {
                if (FieldReadNamedI("Version", 0) >= 1000)
                {
                    int* parts[7] = {&info->mYear,   &info->mMonth,  &info->mDay,        &info->mHour,
                                     &info->mMinute, &info->mSecond, &info->mMillisecond};
                    static const char* const kParts[7] = {"Year",   "Month",  "Day",        "Hour",
                                                          "Minute", "Second", "Millisecond"};
                    for (int i = 0; i < 7; ++i)
                        *parts[i] = FieldReadNamedI(kParts[i], 0);
                    info->mTimeStampPresent = true;
                }
                FieldReadBlockEnd();
            }
            FieldReadEnd();
        }
        info->mCreator = FieldReadNamedS("Creator", "");
    }
    if (info && headerVersion >= 1003 && FieldReadBegin("OtherFlags"))
    {
        if (FieldReadBlockBegin())
        {
            info->mFlagPLE = FieldReadNamedI("FlagPLE", 0) == 1;
            FieldReadBlockEnd();
        }
        FieldReadEnd();
    }
    mCurrent = saved;
    parser.reset();
    if (mBinary) *position = after;
    if (badEncryption)
    {
        mStatus.SetErrorCodeWithText(eVersionNotSupportedYet, "Encryption type is not supported");
        return false;
    }
    return true;
}

int ZVyx::ReadFooter(uint64_t end, uint64_t* start, int* version)
{
    if (end < kFooterSize + end % 16) return 0;
    uint64_t at = end - end % 16 - kFooterSize;
    uint8_t footer[kFooterSize];
    if (!mStream->ReadAt(at, footer, sizeof footer) ||
        std::memcmp(footer + kFooterBlockSize, kFooterMagic, 16) != 0)
        return 0;
    uint32_t distance = Load32(footer, mSwap);
    *version = static_cast<int>(Load32(footer + 4, mSwap));
    if (distance == 0)
    {
        *start = 0;
        return 1;
    }
    if (distance > at || (CountOf(mSectionStarts) && at - distance < mSectionStarts[0])) return -1;
    *start = at - distance;
    return 1;
}

bool ZVyx::FindSections(uint64_t start)
{
    mSectionStarts.Empty();
    mSectionVersions.Empty();
    mSectionStarts.Add(start);
    mSectionVersions.Add(mFileVersion);
    if (!mBinary) return true;
    uint64_t end = mStream->GetSize();
    for (;;)
    {
        uint64_t sectionStart = 0;
        int version = 0;
        int found = ReadFooter(end, &sectionStart, &version);
        if (found < 0)
        {
            mStatus.SetErrorCodeWithText(eCorrupted,
                                         "File is corrupted : a footer points before the first section");
            return false;
        }
        if (found == 0 || (sectionStart >= end && sectionStart != 0)) break;
        if (sectionStart == 0)
        {
            if (version > 0) mSectionVersions[0] = version;
            break;
        }
        // Found from the last section back: appended here, put in file order at the end.
        if (mSectionStarts.Add(sectionStart) < 0 || mSectionVersions.Add(version ? version : 4000) < 0)
        {
            mStatus.SetErrorCode(eReadError);
            return false;
        }
        end = sectionStart;
    }
    for (uint32_t i = 1, j = CountOf(mSectionStarts) - 1; i < j; ++i, --j)
    {
        std::swap(mSectionStarts[i], mSectionStarts[j]);
        std::swap(mSectionVersions[i], mSectionVersions[j]);
    }
    mStream->Seek(mSectionStarts[0]);
    return true;
}

// --- Sections ------------------------------------------------------------------------------------

int ZVyx::GetSectionVersion(int index) const
{
    if (index < 0 || uint32_t(index) >= CountOf(mSectionVersions)) return 0;
    return mSectionVersions[uint32_t(index)];
}

bool ZVyx::OpenSection(int index)
{
    if (mCurrentSection >= 0) return false;
    if (index < 0 || uint32_t(index) >= CountOf(mSectionStarts) || !mStream)
    {
        mStatus.SetErrorCode(eSectionNotFound);
        return false;
    }
    mCurrentSection = index;
    if (index == 0 && mKeptMain)
        mRoot = mCurrent = mKeptMain;
    else
    {
        uint64_t limit = uint32_t(index) + 1 < CountOf(mSectionStarts) ? mSectionStarts[uint32_t(index) + 1]
                                                                       : mStream->GetSize();
        ZVyxFieldParser* parser = new ZVyxFieldParser(mStream.get(), &mSink, mSectionStarts[uint32_t(index)], limit,
                                                      mBinary, mSwap, nullptr, 1);
        mRoot = mCurrent = parser;
        bool ok = parser && parser->Parse();
        if (ok && mBinary) ok = CheckIdentityFields(index);
        if (!ok)
        {
            ResetSectionState();
            mStatus.SetErrorCode(eCorrupted);
            return false;
        }
        if (index == 0) mKeptMain = parser;
    }
    if (mBinary && !ReadPasswordField())
    {
        ResetSectionState();
        mStatus.SetErrorCodeWithText(eCorrupted, "File is corrupted : the password field holds no text");
        return false;
    }
    mSectionWritten = 0;
    return true;
}

bool ZVyx::CheckIdentityFields(int index)
{
    uint8_t id[16] = {0};
    bool hasId = false, hasTime = false;
    if (FieldReadBegin("FileId"))
    {
        int count = 0;
        const void* bytes = FieldReadR(&count);
        if (bytes && count >= 16) std::memcpy(id, bytes, 16);
        hasId = true;
        FieldReadEnd();
    }
    else if (FieldReadBegin("Source"))
    {
        size_t length = 0;
        const char* text = mCurrent->PeekStringBytes(&length);
        if (text) std::memcpy(id, text, length < 16 ? length : 16);
        hasId = true;
        FieldReadEnd();
    }
    if (FieldReadBegin("CreationTime"))
    {
        size_t length = 0;
        const char* text = mCurrent->PeekStringBytes(&length);
        ParseCreationTime(text ? text : "", text ? length : 0, mTimeStamp);
        hasTime = true;
        FieldReadEnd();
    }
    uint8_t check[16];
    mStream->Seek(mRoot->GetEndPosition());
    size_t n = mStream->Read(check, 16);
    if (hasId && hasTime) return n == 16 && VerifyCheckBlock(id, mTimeStamp, check);
    if (hasId || hasTime) return false;
    bool last = uint32_t(index) + 1 == CountOf(mSectionStarts);
    return !(last && n > 0);
}

bool ZVyx::ReadPasswordField()
{
    mStoredPassword.Release();
    mProtected = false;
    if (!mRoot) return true;
    const char* names[2] = {"NodeId", "Param2a"};
    for (const char* name : names)
    {
        int entry = mRoot->FindEntry(name);
        if (entry < 0 || !mRoot->Begin(entry, 0)) continue;
        size_t length = 0;
        const char* bytes = mRoot->PeekStringBytes(&length);
        mRoot->CloseOpen();
        mProtected = true;
        // A password field without its text would be unlocked by the empty password.
        if (!bytes || !mStoredPassword.Append(bytes, length)) return false;
        return true;
    }
    return true;
}

void ZVyx::CloseSection()
{
    if (mSectionWritten == 1)
    {
        if (mBinary && mCurrentSection >= 0 && mStream) WriteSectionEnd();
    }
    else if (mBinary && !mEnciphered && mOpenMode == 2 && mCurrentSection == 0 &&
             CountOf(mSectionStarts) == 1 && mRoot && mRoot->GetEndPosition() == mStream->GetSize())
    {
        mRoot->Rewind();
        if (mRoot->FindEntry("FileId") < 0 && mRoot->FindEntry("Source") < 0 &&
            mRoot->FindEntry("CreationTime") < 0)
        {
            // An old file without identity fields gets them, its check block and its footer,
            // written over its closing null record.
            mSectionWritten = 1;
            mWriter.Attach(mStream.get(), &mSink);
            mWriter.SetEncoding(true, mSwap);
            mWriter.ResetState();
            mStream->Seek(mStream->GetSize() - kNullRecordSize);
            WriteIdentityFields();
            WriteSectionEnd();
        }
    }
    ResetSectionState();
}

bool ZVyx::CreateSection(bool replaceLast)
{
    if (!mBinary || mCurrentSection >= 0 || !mTopStream || !mTopStream->IsOpen()) return false;
    mWriter.Attach(mStream.get(), &mSink);
    mWriter.SetEncoding(true, mSwap);
    mWriter.ResetState();
    bool replaced = false;
    if (mOpenMode == 2 && !mEnciphered)
    {
        uint64_t size = mStream->GetSize();
        uint64_t start = 0;
        int version = 0;
        int found = ReadFooter(size, &start, &version);
        if (found > 0 && replaceLast && start != 0 && CountOf(mSectionStarts) >= 2)
        {
            if (!mStream->SetSize(start)) return false;
            mStream->Seek(start);
            mCurrentSection = int(CountOf(mSectionStarts) - 1);
            mSectionVersions[uint32_t(mCurrentSection)] = mFileVersion;
            replaced = true;
        }
        else if (found == 0)
        {
            // A file from an older writer: its main section gets a footer first.
            mStream->Seek(size);
            WriteFooter(0, mFileVersion);
            if (GetLastErrorID() >= 0) return false;
        }
    }
    else if (mOpenMode != 1)
        return false;
    if (!replaced)
    {
        mStream->Seek(mOpenMode == 1 ? mStream->Tell() : mStream->GetSize());
        if (mSectionStarts.Add(mStream->Tell()) < 0 || mSectionVersions.Add(mFileVersion) < 0) return false;
        mCurrentSection = int(CountOf(mSectionStarts) - 1);
    }
    mSectionWritten = 1;
    WriteIdentityFields();
    if (GetLastErrorID() >= 0)
    {
        if (!replaced)
        {
            mSectionStarts.SetCount(CountOf(mSectionStarts) - 1);
            mSectionVersions.SetCount(CountOf(mSectionVersions) - 1);
        }
        mCurrentSection = -1;
        mSectionWritten = 0;
        return false;
    }
    return true;
}

bool ZVyx::RemoveLastSection()
{
    if (!mBinary || mOpenMode != 2 || mEnciphered || mCurrentSection >= 0 || !mTopStream ||
        !mTopStream->IsOpen() || CountOf(mSectionStarts) < 2)
        return false;
    if (!mStream->SetSize(mSectionStarts[CountOf(mSectionStarts) - 1]))
    {
        mTopStream->ClearError();
        return false;
    }
    mSectionStarts.SetCount(CountOf(mSectionStarts) - 1);
    mSectionVersions.SetCount(CountOf(mSectionVersions) - 1);
    return true;
}

// --- Password --------------------------------------------------------------------------------------

bool ZVyx::WritePassword(const char* password)
{
    if (mPasswordWritten || !mBinary || !password || mCurrent != mRoot || !mWriter.Guard()) return false;
    size_t length = std::strlen(password);
    ZVyxBytes scrambled;
    if (!scrambled.Reserve(length + 1)) return false;
    ScramblePassword(reinterpret_cast<const uint8_t*>(password), length,
                     reinterpret_cast<uint8_t*>(scrambled.mData));
    // The stored form marks a split name with 00 01; a scrambled text holding that pair could
    // not be told apart from one, so such a password is refused rather than stored wrong.
    if (FindStoredSeparator(reinterpret_cast<const uint8_t*>(scrambled.mData), length) >= 0)
    {
        mStatus.SetErrorCodeWithText(eInvalidData, "Write field error : this password cannot be stored");
        return false;
    }
    FieldWriteBegin("NodeId");
    mWriter.WriteS(scrambled.mData, length);
    FieldWriteEnd();
    mPasswordWritten = true;
    mProtected = true;
    return GetLastErrorID() < 0;
}

bool ZVyx::CheckPassword(const char* password)
{
    if (!mProtected) return true;
    size_t length = password ? std::strlen(password) : 0;
    bool match = length == mStoredPassword.mSize;
    ZVyxBytes plain;
    if (match && !plain.Reserve(length + 1))
    {
        mStatus.SetErrorCode(eReadError);
        return false;
    }
    if (match)
    {
        DescramblePassword(reinterpret_cast<const uint8_t*>(mStoredPassword.mData), length,
                           reinterpret_cast<uint8_t*>(plain.mData));
        match = length == 0 || std::memcmp(plain.mData, password, length) == 0;
    }
    if (!match)
    {
        mStatus.SetErrorCodeWithText(eWrongPassword,
                                     "File is password protected and the provided password is wrong.");
        return false;
    }
    // A later right password (a handler unlocking the file) clears what the wrong one set.
    if (GetLastErrorID() == eWrongPassword) mStatus.ClearError();
    mProtected = false;
    return true;
}

int ZVyx::Peek16(void* buffer)
{
    if (!mStream) return 0;
    uint64_t at = mStream->Tell();
    int n = int(mStream->Read(buffer, 16));
    mStream->Seek(at);
    return n;
}

// --- Writing -------------------------------------------------------------------------------------

void ZVyx::FieldWriteD3(const double* xyz)
{
    for (int i = 0; i < 3; ++i)
        mWriter.WriteD(xyz ? xyz[i] : 0.0);
}

void ZVyx::FieldWriteS(const char* text)
{
    mWriter.WriteS(text, text ? std::strlen(text) : 0);
}

void ZVyx::FieldWriteT(ZTime time)
{
    if (GetCurrentSectionVersion() >= 2001)
        mWriter.WriteL(time.Get());
    else
        mWriter.WriteD(time.GetSeconds());
}

void ZVyx::FieldWriteTimeSpan(ZTime start, ZTime stop)
{
    FieldWriteT(start);
    FieldWriteT(stop);
}

bool ZVyx::FieldWriteFileContent(const ZString& absoluteName, const ZString& relativeName)
{
    if (!mBinary || !mWriter.Guard()) return false;
    ZFile file;
    if (!file.Open(absoluteName.Buffer(), "rb") && !file.Open(relativeName.Buffer(), "rb")) return false;
    int index = -1;
    mEmbedded.Find(absoluteName.Buffer(), &index);
    if (index >= 0)
    {
        file.Close();
        return true;
    }
    mEmbedded.Add(absoluteName.Buffer(), this);
    file.Seek(kSeekFromEnd, 0);
    ZFilePos size = file.Tell();
    file.SeekAbsolute(0);
    if (size < 0 || !mWriter.WriteRawHead(uint64_t(size)))
    {
        file.Close();
        return false;
    }
    char* piece = static_cast<char*>(ZMalloc(kCopyPiece));
    uint64_t left = uint64_t(size);
    while (piece && left > 0)
    {
        size_t want = left < uint64_t(kCopyPiece) ? size_t(left) : size_t(kCopyPiece);
        size_t got = file.Read(piece, want);
        if (got < want)
        {
            // The file shrank while being copied: keep the record whole and report it.
            std::memset(piece + got, 0, want - got);
            mWriter.WriteRawBytes(piece, want);
            mStatus.SetErrorCode(eReadError);
            break;
        }
        mWriter.WriteRawBytes(piece, want);
        left -= want;
    }
    if (!piece) mStatus.SetErrorCode(eNoSpace);
    ZFree(piece);
    file.Close();
    return GetLastErrorID() < 0;
}

void ZVyx::FieldWriteNamedS(const char* name, const ZString& value)
{
    FieldWriteBegin(name);
    FieldWriteS(value);
    FieldWriteEnd();
}

void ZVyx::FieldWriteNamedS(const char* name, const char* value)
{
    FieldWriteBegin(name);
    FieldWriteS(value);
    FieldWriteEnd();
}

void ZVyx::FieldWriteNamedR(const char* name, const void* data, int count)
{
    FieldWriteBegin(name);
    if (mBinary) mWriter.WriteR(data, count);
    FieldWriteEnd();
}

void ZVyx::FieldWriteNamedC(const char* name, char value)
{
    FieldWriteBegin(name);
    mWriter.WriteC(value);
    FieldWriteEnd();
}

void ZVyx::FieldWriteNamedI(const char* name, int value)
{
    FieldWriteBegin(name);
    mWriter.WriteI(value);
    FieldWriteEnd();
}

void ZVyx::FieldWriteNamedL(const char* name, int64_t value)
{
    FieldWriteBegin(name);
    mWriter.WriteL(value);
    FieldWriteEnd();
}

void ZVyx::FieldWriteNamedD(const char* name, double value)
{
    FieldWriteBegin(name);
    mWriter.WriteD(value);
    FieldWriteEnd();
}

void ZVyx::FieldWriteObjectBegin(const char* name, const char* value, const char* type)
{
    FieldWriteBegin(name);
    FieldWriteS(value);
    FieldWriteBlockBegin();
    if (type) FieldWriteNamedS("Type", type);
}

void ZVyx::FieldWriteObjectEnd()
{
    FieldWriteBlockEnd();
    FieldWriteEnd();
}

void ZVyx::FieldWriteNamedB(const char* name, unsigned char value)
{
    FieldWriteBegin(name);
    FieldWriteB(value);
    FieldWriteEnd();
}

void ZVyx::FieldWriteNamedT(const char* name, ZTime time)
{
    FieldWriteBegin(name);
    FieldWriteT(time);
    FieldWriteEnd();
}

void ZVyx::FieldWriteNamedTimeSpan(const char* name, ZTime start, ZTime stop)
{
    FieldWriteBegin(name);
    FieldWriteTimeSpan(start, stop);
    FieldWriteEnd();
}

void ZVyx::FieldWriteDn(const double* values, unsigned count)
{
    mWriter.WriteDn(values, count);
}

void ZVyx::FieldWriteNamedDn(const char* name, const double* values, unsigned count)
{
    FieldWriteBegin(name);
    FieldWriteDn(values, count);
    FieldWriteEnd();
}

void ZVyx::FieldWriteNamed3D(const char* name, const double* xyz)
{
    FieldWriteNamedDn(name, xyz, 3);
}

// --- Reading -------------------------------------------------------------------------------------

bool ZVyx::FieldReadBegin(const char* name)
{
    return mCurrent && mCurrent->BeginNext(name);
}

bool ZVyx::FieldReadBegin(const char* name, int instance)
{
    return mCurrent && mCurrent->Begin(mCurrent->FindEntry(name), instance);
}

bool ZVyx::FieldReadBegin(int entry, int instance)
{
    return mCurrent && mCurrent->Begin(entry, instance);
}

void ZVyx::FieldReadEnd()
{
    if (mCurrent) mCurrent->End();
}

bool ZVyx::FieldReadIsBlock()
{
    return mCurrent && mCurrent->IsBlock();
}

bool ZVyx::FieldReadBlockBegin()
{
    if (!mCurrent) return false;
    bool damaged = false;
    ZVyxFieldParser* child = mCurrent->CreateChild(&damaged);
    if (!child)
    {
        if (damaged) mStatus.SetErrorCode(eCorrupted);
        return false;
    }
    mCurrent = child;
    return true;
}

void ZVyx::FieldReadBlockEnd()
{
    if (!mCurrent || !mCurrent->GetParent()) return;
    ZVyxFieldParser* parent = mCurrent->GetParent();
    parent->DestroyChild();
    mCurrent = parent;
}

void ZVyx::FieldReadResetPosition()
{
    if (mCurrent) mCurrent->Rewind();
}

int ZVyx::FieldGetCount()
{
    return mCurrent ? mCurrent->GetEntryCount() : 0;
}

int ZVyx::FieldGetInstanceCount(const char* name)
{
    return mCurrent ? mCurrent->GetInstanceCount(mCurrent->FindEntry(name)) : 0;
}

const char* ZVyx::FieldGetName(int entry)
{
    return mCurrent ? mCurrent->GetEntryName(entry) : "";
}

const void* ZVyx::FieldReadR(int* count)
{
    uint32_t n = 0;
    const void* bytes = mCurrent ? mCurrent->ReadR(&n) : nullptr;
    if (count) *count = int(n > uint32_t(INT32_MAX) ? INT32_MAX : n);
    return bytes;
}

ZTime ZVyx::FieldReadT()
{
    ZTime time;
    if (!mCurrent) return time;
    bool ticks = mBinary ? mCurrent->NextIsLong() : GetCurrentSectionVersion() > 2000;
    if (ticks)
        time.Set(mCurrent->ReadL());
    else
        time.SetSeconds(mCurrent->ReadD());
    return time;
}

void ZVyx::FieldReadTimeSpan(ZTime& start, ZTime& stop)
{
    start = FieldReadT();
    stop = FieldReadT();
}

void ZVyx::FieldReadFn(float* values, int count)
{
    for (int i = 0; i < count; ++i)
        values[i] = FieldReadF();
}

void ZVyx::FieldReadDn(double* values, int count)
{
    for (int i = 0; i < count; ++i)
        values[i] = FieldReadD();
}

char ZVyx::FieldReadNamedC(const char* name, char defaultValue)
{
    if (!FieldReadBegin(name)) return defaultValue;
    char v = FieldReadC();
    FieldReadEnd();
    return v;
}

const char* ZVyx::FieldReadNamedS(const char* name, const char* defaultValue)
{
    if (!FieldReadBegin(name)) return defaultValue;
    const char* v = FieldReadS();
    FieldReadEnd();
    return v;
}

int ZVyx::FieldReadNamedI(const char* name, int defaultValue)
{
    if (!FieldReadBegin(name)) return defaultValue;
    int v = FieldReadI();
    FieldReadEnd();
    return v;
}

int64_t ZVyx::FieldReadNamedL(const char* name, int64_t defaultValue)
{
    if (!FieldReadBegin(name)) return defaultValue;
    int64_t v = FieldReadL();
    FieldReadEnd();
    return v;
}

float ZVyx::FieldReadNamedF(const char* name, float defaultValue)
{
    if (!FieldReadBegin(name)) return defaultValue;
    float v = FieldReadF();
    FieldReadEnd();
    return v;
}

double ZVyx::FieldReadNamedD(const char* name, double defaultValue)
{
    if (!FieldReadBegin(name)) return defaultValue;
    double v = FieldReadD();
    FieldReadEnd();
    return v;
}

ZTime ZVyx::FieldReadNamedT(const char* name)
{
    if (!FieldReadBegin(name)) return ZTime();
    ZTime v = FieldReadT();
    FieldReadEnd();
    return v;
}

void ZVyx::FieldReadNamedTimeSpan(const char* name, ZTime& start, ZTime& stop)
{
    start = ZTime();
    stop = ZTime();
    if (!FieldReadBegin(name)) return;
    FieldReadTimeSpan(start, stop);
    FieldReadEnd();
}

const void* ZVyx::FieldReadNamedR(const char* name, int* count)
{
    if (count) *count = 0;
    if (!FieldReadBegin(name)) return nullptr;
    const void* v = FieldReadR(count);
    FieldReadEnd();
    return v;
}

void ZVyx::FieldReadNamedFn(const char* name, float* values, const float* defaults, int count)
{
    if (!FieldReadBegin(name))
    {
        for (int i = 0; i < count; ++i)
            values[i] = defaults ? defaults[i] : 0.0f;
        return;
    }
    FieldReadFn(values, count);
    FieldReadEnd();
}

void ZVyx::FieldReadNamedDn(const char* name, double* values, const double* defaults, int count)
{
    if (!FieldReadBegin(name))
    {
        for (int i = 0; i < count; ++i)
            values[i] = defaults ? defaults[i] : 0.0;
        return;
    }
    FieldReadDn(values, count);
    FieldReadEnd();
}
} // namespace vyxplugins_200602
