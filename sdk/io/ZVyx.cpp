/*
 * Creates, opens and closes token files on disk or in caller memory, in binary, text or enciphered
 * form. Each create or open begins with Restart and builds a base stream wrapped by mStream.
 * Creation then runs through CreateCommon, which writes the header, its extension and the start of
 * section 0; opening runs through OpenSteps, which passes one byte position from header to
 * extension to section search. Failures meet in mStatus, where a negative code means no error, and
 * the write path tests it between steps instead of checking each field write. FileClose uses that
 * same status to decide whether the working copy replaces the target.
 */
#include "sdk/io/ZVyx.h"
#include "sdk/io/ZVyxChainedStream.h"

#include "sdk/base/ZEncryptedFile.h"
#include "sdk/base/ZFile.h"
#include "sdk/base/ZFileUtils.h"
#include "sdk/base/ZHookMemory.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <initializer_list>
#include <strings.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

using namespace vyxplugins_200602_ZBaselib;

namespace vyxplugins_200602
{
using namespace ZVyxFormat;

// The position in this table is the error code, so the order must match ZVyxErrorCodes: code 0 is
// the corrupted file, code 11 the full device. A new code needs its text at the same position, or
// later codes report the wrong one.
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
                                                            "Wrong password",
                                                            "Write error"};

// Turns an errno value into one of two codes: lack of room gets its fixed text, while another
// reason is spelled out with the system's own message.
void ZVyxErrorSink::SetWriteFailure(int reason)
{
    // A reason of 0 means the write failed without leaving an errno, and is reported as lack of
    // space like a full disk or an exhausted quota.
    if (reason == 0 || reason == ENOSPC || reason == EDQUOT)
    {
        mStatus.SetErrorCode(ZVyxErrorCodes::eNoSpace);
        return;
    }
    char text[256];
    std::snprintf(text, sizeof text, "Write error: %s", std::strerror(reason));
    mStatus.SetErrorCodeWithText(ZVyxErrorCodes::eWriteError, text);
}

namespace
{
ZString gSdkLogFolder;
} // namespace

const ZString& GetSdkLogFolder()
{
    // A reference to the process-wide text itself, so a later SetSdkLogFolder changes what an
    // earlier caller sees through it.
    return gSdkLogFolder;
}
void SetSdkLogFolder(const char* path)
{
    // Null empties the folder text; no default is filled in here.
    gSdkLogFolder = path ? path : "";
}

// Binds the status to the error table, and the writer to the sink before there is a stream, so
// that write errors have a place to go from the start.
ZVyx::ZVyx() : mStatus(kVyxFileErrors, ZVyxErrorCodes::kCount)
{
    mWriter.Attach(nullptr, &mSink);
    Reset();
}

// Destroying the object with a file still open closes it in full, which puts a file written
// without error in its target's place. The result of that close is lost, so a caller that needs it
// calls FileClose itself.
ZVyx::~ZVyx()
{
    if (mTopStream && mTopStream->IsOpen()) FileClose();
    Reset();
}

// Puts text in place of the first "%s" by cutting the string at that point, not through printf: a
// file name that contains percent signs stays as it is. A format without "%s" is used whole, and a
// null text counts as empty.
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

// Returns the object to the state of one with no file. The error status, the time stamp, the
// written size and the media warnings are left alone, which is why GetLastErrorID and
// GetWrittenSize still answer after FileClose.
void ZVyx::Reset()
{
    // Must come before the kept parser is deleted: mRoot may be that same parser, and
    // ResetSectionState compares the two and may rewind it.
    ResetSectionState();
    delete mKeptMain;
    mKeptMain = nullptr;
    mBinary = mSwap = mEnciphered = mVersionAtLeast2000 = false;
    mFileVersion = 6000;
    mOpenMode = 0;
    // The writer lets go of the stream before the stream is destroyed, and the stream goes before
    // the file layers it points to.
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
    mExtractedTargets.Clear();
    mExtractedSources.Clear();
    mMadeMediaFolders.Clear();
    mMediaFailure.Clear();
    mMissingSections.Clear();
    mMediaExtracted = false;
    mPasswordWritten = false;
    // A working copy still pending at this point is given up, so starting another file on this
    // object without FileClose abandons the one being written.
    mWorking.Abort();
    mRemoveDataFolder = false;
}

void ZVyx::Restart()
{
    Reset();
    mStatus.ClearError(); // a new file starts without the last one's error
}

// Drops what belongs to the open section. The kept main parser is only rewound, so that it can
// serve again; another root parser is owned here and deleted. mCurrent is cleared along with the
// root, since it must not outlive the parsers it points into.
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

// Makes the bottom file layer and the stream over it. Until a cipher layer is added, mTopStream
// and mBaseStream are the same object: the first owns it, the second only points to it.
bool ZVyx::NewBaseStream()
{
    // Both or neither: a failure frees what was made before it.
    ZHookUniquePtr<ZChainedFile> base = ZMakeHookUnique<ZChainedFile>(0, nullptr, kAccessClosed, false);
    ZHookUniquePtr<ZVyxChainedStream> stream = ZMakeHookUnique<ZVyxChainedStream>();
    if (!base || !stream) return false;
    // Taken before the move below, which leaves base empty.
    mBaseStream = base.get();
    mTopStream = std::move(base);
    mStream = std::move(stream);
    mStream->mFile = mBaseStream;
    return true;
}

// Slides a cipher layer between mStream and the base file, from byte start onward. On failure the
// streams stay as they were.
bool ZVyx::AttachEnciphered(const uint8_t* key, uint64_t start, int access)
{
    // The layer owns the base stream once made; until then the top still does.
    ZHookUniquePtr<ZChainedFile> layer =
        ZMakeHookUnique<ZEncryptedFile>(key, ZFilePos(start), mBaseStream, access, true);
    if (!layer) return false;
    // Bytes the stream has buffered came from the bare file, so they are dropped before reads and
    // writes go through the layer.
    mStream->Invalidate();
    mStream->SetView(nullptr, 0); // enciphered bytes are not the data
    (void)mTopStream.release();
    // The release just above is needed: assigning over a top that still owned the base stream
    // would delete it, although the new layer now owns it.
    mTopStream = std::move(layer);
    mStream->mFile = mTopStream.get();
    return true;
}

// --- Creating ------------------------------------------------------------------------------------

bool ZVyx::FileCreate(const char* name, bool binary, bool enciphered, ZVyxFileHeaderInfo* info)
{
    Restart();
    if (!name || !*name)
    {
        SetErrorf(eNotCreated, "Unable to create file %s", "");
        return false;
    }
    // The local time goes into the creation stamp of the header extension, so it has to be taken
    // before CreateCommon writes that.
    ZVyxGetFormatSettings().mClock(mTimeStamp);
    ZString target(name);
    // "scene" becomes "scene.vyx" and "scene.v2" becomes "scene.v2.vyx", while "scene.tmp" keeps
    // its name for saves that go through a temporary file.
    if (!HasFileExtension(name, "vyx") && !HasFileExtension(name, "tmp")) target += ".vyx";
    mTargetName = target;
    // Set after Restart, which clears it. The other two create methods leave it false, so they do
    // not ask for the old data folder to be removed.
    mRemoveDataFolder = true;
    return CreateCommon(binary, enciphered, info, nullptr, 0);
}

bool ZVyx::FileCreateByPath(const char* path, bool binary, bool enciphered, ZVyxFileHeaderInfo* info)
{
    // No new time is taken here: the file carries the stamp this object already held, or seven
    // zeros when it never took one.
    int stamp[7];
    std::memcpy(stamp, mTimeStamp, sizeof stamp);
    Restart();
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
    Restart();
    ZVyxGetFormatSettings().mClock(mTimeStamp);
    // Size is not looked at here; a buffer too small for the file shows up as a write failure
    // while the header or a later field is written.
    if (!buffer)
    {
        SetErrorf(eNotCreated, "Unable to create file %s", "in memory");
        return false;
    }
    return CreateCommon(binary, enciphered, info, buffer, size);
}

// The common part of the three create methods. A non-null buffer selects memory, otherwise
// mTargetName must already be set and the file goes to a working copy beside it. True means that
// section 0 is open and its identity fields are written.
bool ZVyx::CreateCommon(bool binary, bool enciphered, ZVyxFileHeaderInfo* info, void* buffer, size_t size)
{
    // Cleared first, so that a failed creation does not answer with the size of the file before
    // it.
    mWrittenSize = 0;
    mBinary = binary;
    // Only binary files are enciphered; for a text file the request is dropped without an error.
    mEnciphered = binary && enciphered;
    if (info)
    {
        // A version other than the two that can be written becomes 6000, in the caller's structure
        // as well: a request for 5000 comes back as 6000. With no info the 6000 set by Reset
        // applies.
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
        if (opened) mStream->SetWritebackFile(mWorking.Descriptor());
    }
    // Set even when the open failed, so that a later FileClose does not answer true for a file
    // that was never written.
    mOpenMode = 1;
    if (!opened)
    {
        SetErrorf(eNotCreated, "Unable to create file %s", mTargetName.Buffer());
        return false;
    }
    // The writer needs its stream, its encoding and a fresh state before the first byte, because
    // the header or banner goes through it too.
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
    // From here on there is a section that needs an end when the file is closed.
    mSectionWritten = 1;
    WriteHeaderExtension(info);
    // The cipher starts after the header extension, which stays in clear: a reader has to find
    // EncryptionType there before it can know that a layer is needed.
    if (mEnciphered && GetLastErrorID() < 0 && !BeginEnciphering()) return false;
    if (GetLastErrorID() >= 0)
    {
        const int id = GetLastErrorID();
        // The three codes excepted here already say what went wrong. Another code is replaced by
        // the stream's own reason for the failed write.
        if (id != eNoSpace && id != eWriteError && id != eInvalidData) mSink.SetWriteFailure(mStream->GetWriteReason());
        return false;
    }
    // Section 0 starts at the present position, after the header extension and, when enciphered,
    // after the clear block. Both lists must grow together, since a section's start and version
    // share one index.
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

// Writes the block that ReadHeaderExtension reads back, so field names and nesting must stay the
// same in both. Each block and field is closed in the reverse order of its opening.
void ZVyx::WriteHeaderExtension(const ZVyxFileHeaderInfo* info)
{
    FieldWriteBegin("VYXHeaderExtension");
    FieldWriteBlockBegin();
    // The reader picks the parts it looks for by this number: the camera above 1000, the time
    // stamp and creator from 1002, the flags from 1003. Writing 1003 makes all of them readable.
    FieldWriteNamedI("VYXHeaderVersion", 1003);
    FieldWriteNamedI("VYXVersion", mFileVersion);
    if (mBinary) FieldWriteNamedI("EncryptionType", mEnciphered ? 1 : 0);
    // A camera without a resolution mode is left out whole, and the reader then reports no camera
    // resolution.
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
    // In the order of mTimeStamp, so part i names element i.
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

// --- Closing -------------------------------------------------------------------------------------

bool ZVyx::FileClose()
{
    // Everything is written out and the file closed before the working copy is judged: a failure
    // in the last buffered bytes must still keep the old target in place. An object with no file
    // open answers true unless a creation on it had failed.
    bool ok = true;
    if (mTopStream && mTopStream->IsOpen())
    {
        const bool writing = mOpenMode != 0;
        // Comes before the flush because ending a section can itself write to the stream.
        CloseSection();
        if (mStream && writing)
        {
            mStream->Flush();
            // Measuring the file seeks to its end, which is where a late write failure shows.
            uint64_t size = mStream->GetSize();
            // Only the first error is kept; a failure noticed here does not hide the one that
            // caused it.
            if (mStream->HasWriteError() && GetLastErrorID() < 0) mSink.SetWriteFailure(mStream->GetWriteReason());
            mWrittenSize = size;
        }
        // Cleared so that a failing Close reports its own reason and not a leftover from an
        // earlier call. If Close sets none, the 0 is reported as lack of space.
        errno = 0;
        if (!mTopStream->Close() && writing && GetLastErrorID() < 0) mSink.SetWriteFailure(errno);
        if (writing) MeasureWrittenSize();
    }
    // The working copy takes the target's place only when no error is recorded, including one set
    // by a field write long before the close.
    if (mWorking.IsActive())
        ok = FinishWorkingCopy(GetLastErrorID() < 0);
    else if (mOpenMode != 0 && GetLastErrorID() >= 0)
        ok = false;
    // Clears the file but keeps the error and the written size for the caller to ask about.
    Reset();
    return ok;
}

void ZVyx::MeasureWrittenSize()
{
    // After closing, so that an enciphered file's last block is counted: the end of what was
    // written into a memory file (not the size of its buffer), else the size of the new file.
    ZFile* end = mBaseStream ? mBaseStream->GetEndFile() : nullptr;
    // A null end makes the cast null as well, so the case falls through to the file on disk.
    if (ZMemoryFile* memory = dynamic_cast<ZMemoryFile*>(end))
        mWrittenSize = uint64_t(memory->GetWrittenEnd());
    else if (mWorking.IsActive())
    {
        // Measured through the working copy's own descriptor, hence before FinishWorkingCopy. If
        // fstat fails, the size that FileClose took from the stream before closing remains.
        struct stat st;
        if (fstat(mWorking.Descriptor(), &st) == 0) mWrittenSize = uint64_t(st.st_size);
    }
}

// --- Opening -------------------------------------------------------------------------------------

bool ZVyx::FileOpen(const char* name, bool checkCrc, bool openMainSection, ZVyxFileHeaderInfo* info)
{
    Restart();
    if (!name || !*name || !NewBaseStream())
    {
        SetErrorf(eNotOpened, "Unable to open file %s", name ? name : "");
        return false;
    }
    ZString target(name);
    // Unlike FileCreate, a ".tmp" name is not exempt here: "scene.tmp" is looked for as
    // "scene.tmp.vyx". FileOpenByPath takes such a name as it stands.
    if (!HasFileExtension(name, "vyx")) target += ".vyx";
    mTargetName = target;
    // "scene.vyx" gives "scene.rld/". When that folder exists it wins over a file of the target's
    // name, which is then not tried.
    ZString data = ChangeFileExtension(target.Buffer(), ".rld");
    data += "/";
    bool opened = false;
    if (DirectoryExists(data.Buffer()))
    {
        // The older project layout: the scene lives in the folder beside the name.
        mFileNamePart = "Project";
        // The text form is tried before the binary one. If neither opens, mOpenedName is left at
        // "Project.bin", the name the error message then shows.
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
    // Mode 0 marks reading: FileClose then skips the flush and size steps, and OpenSteps may hold
    // a text file in memory.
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
    // The path is used as given, with no extension added and no project folder looked for.
    Restart();
    if (!path || !*path || !NewBaseStream() || !mBaseStream->Open(path, "rb"))
    {
        SetErrorf(eNotOpened, "Unable to open file %s", path ? path : "");
        return false;
    }
    mTargetName = mOpenedName = path;
    mFolder = ExtractFilePath(path);
    mFileNamePart = ExtractFileName(path, true);
    mOpenMode = 0;
    // The final true lets an unrecognised header through as old text instead of refusing the file.
    return OpenSteps(checkCrc, openMainSection, info, true);
}

bool ZVyx::FileOpen(const void* buffer, size_t size, bool checkCrc, bool openMainSection,
                    ZVyxFileHeaderInfo* info)
{
    Restart();
    // The memory file never writes here: reading leaves the caller's buffer as it is.
    if (!buffer || !NewBaseStream() || !mBaseStream->OpenMemory(const_cast<void*>(buffer), size))
    {
        SetErrorf(eNotOpened, "Unable to open file %s", "in memory");
        return false;
    }
    mOpenMode = 0;
    // Lets the stream read from the caller's bytes directly. AttachEnciphered takes the view away
    // again, since reads must then pass through the cipher.
    mStream->SetView(buffer, size);
    return OpenSteps(checkCrc, openMainSection, info, false);
}

// The steps depend on each other: the header gives the encoding and byte order needed to parse the
// extension, the extension gives the final version and says whether a cipher is used, and the
// section search needs the stream in its final form. A failure leaves its reason in mStatus and
// the file open until FileClose or the next Restart.
bool ZVyx::OpenSteps(bool checkCrc, bool openMainSection, ZVyxFileHeaderInfo* info, bool byPath)
{
    if (info)
    {
        // A structure used for an earlier file must not pass on its old flags. The values
        // themselves are not cleared, so they count only when their flag is set.
        info->mCameraResolutionPresent = false;
        info->mTimeStampPresent = false;
    }
    uint64_t position = 0;
    uint8_t header[kHeaderSize];
    int version = 0;
    bool swap = false;
    // A file shorter than the binary header fails the read and is tried as text, as is one whose
    // header bytes are not recognised.
    if (mStream->ReadAt(0, header, sizeof header) && ReadBinaryHeader(header, &swap, &version))
    {
        mBinary = true;
        mSwap = swap;
        position = kHeaderSize;
    }
    else
    {
        // Holds 63 bytes and a closing zero. A newline can stand at index 62 at the latest, so the
        // cut one place after it lands on index 63, still inside the array.
        char line[64] = {0};
        mStream->Seek(0);
        size_t n = mStream->Read(line, 63);
        line[n] = 0;
        if (char* end = std::strchr(line, '\n')) end[1] = 0;
        mBinary = false;
        // A byte-order mark some editors put before the text is stepped over.
        const size_t mark = std::memcmp(line, "\xEF\xBB\xBF", 3) == 0 ? 3 : 0;
        // With a mark, the parsing that follows starts at byte 3, otherwise at byte 0.
        position = mark;
        if (!ParseAsciiHeaderLine(line + mark, &version))
        {
            if (!byPath)
            {
                ZString text(n == 0
                                 ? "File is corrupted : the file is empty, no header at byte 0"
                                 : "File is corrupted : neither a binary header nor a text banner at byte 0");
                if (!mOpenedName.IsEmpty())
                {
                    text += " of ";
                    text += mOpenedName;
                }
                mStatus.SetErrorCodeWithText(eCorrupted, text.Buffer());
                return false;
            }
            // Text without a banner counts as version 1000, and its content is parsed from the
            // same position.
            version = 1000;
        }
    }
    mFileVersion = version;
    mVersionAtLeast2000 = version >= 2000;
    // No version was ever below 1.0 (1000): a number under it is a damaged header, not an old file.
    if (mBinary && version < 1000)
    {
        char text[128];
        std::snprintf(text, sizeof text, "File is corrupted : damaged header, version %d at byte 23",
                      version);
        mStatus.SetErrorCodeWithText(eCorrupted, text);
        return false;
    }
    // A text file opened for reading is read once into memory and parsed where it lies.
    if (!mBinary && mOpenMode == 0) mStream->HoldInMemory();
    if (!ReadHeaderExtension(&position, info)) return false;
    // Judged on the version the extension may have replaced, by its thousands: 6999 / 1000 is 6
    // and passes, 7000 / 1000 is 7 and is refused.
    if (mFileVersion / 1000 > 6)
    {
        int major, minor, revision;
        SplitFileVersion(mFileVersion, &major, &minor, &revision);
        char text[128];
        std::snprintf(text, sizeof text, "VYX file version %d.%d.%d is not supported in this product", major,
                      minor, revision);
        mStatus.SetErrorCodeWithText(eVersionNotSupportedYet, text);
        // One section entry is recorded despite the refusal, so that the caller can still ask for
        // the version of the file it cannot read.
        mSectionStarts.Empty();
        mSectionVersions.Empty();
        mSectionStarts.Add(position);
        mSectionVersions.Add(mFileVersion);
        return false;
    }
    if (mEnciphered && !OpenEnciphered(checkCrc, &position)) return false;
    // The position has by now moved past the clear block of an enciphered file, so the search
    // starts at the first section's bytes.
    if (!FindSections(position)) return false;
    if (openMainSection) return OpenSection(0);
    return true;
}

// Reads the optional block after the header through a parser of its own. A file without one is not
// an error: the version from the header stands and position stays put.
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
    // On success, after receives the place where the block ends; it reaches position only for a
    // binary file, further down.
    if (!parser->FindBlock("VYXHeaderExtension", &after)) return true;
    if (!parser->Parse())
    {
        // The parse's reason says where; without one, where the extension starts.
        static const char kLead[] = "File is corrupted : ";
        const char* reason = mStatus.GetErrorCode() == eCorrupted ? mStatus.GetErrorText() : "";
        ZString text("File is corrupted : damaged header extension, ");
        // The parser's reason already begins with the words the new text begins with, so they are
        // cut off: "File is corrupted : X" becomes "File is corrupted : damaged header extension,
        // X".
        if (reason && std::strncmp(reason, kLead, sizeof kLead - 1) == 0 && reason[sizeof kLead - 1])
            text += reason + (sizeof kLead - 1);
        else
        {
            char where[64];
            std::snprintf(where, sizeof where, "starting at byte %llu", (unsigned long long)*position);
            text += where;
        }
        mStatus.SetErrorCodeWithText(eCorrupted, text.Buffer());
        return false;
    }
    // The field reading methods work on mCurrent, so it points to the local parser for a while.
    // Each way out from here must restore it before that parser is destroyed, or it would be left
    // dangling.
    ZVyxFieldParser* saved = mCurrent;
    mCurrent = parser.get();
    int headerVersion = FieldReadNamedI("VYXHeaderVersion", 0);
    // The extension's version stands for the file's; one that is no version is a damaged header.
    const bool hasVersion = FieldGetInstanceCount("VYXVersion") > 0;
    const int extensionVersion = hasVersion ? FieldReadNamedI("VYXVersion", 0) : mFileVersion;
    if (hasVersion && extensionVersion < 1000)
    {
        mCurrent = saved;
        char text[128];
        std::snprintf(
            text, sizeof text,
            "File is corrupted : damaged header, field \"VYXVersion\" of the header extension holds %d",
            extensionVersion);
        mStatus.SetErrorCodeWithText(eCorrupted, text);
        return false;
    }
    // Replaces the version from the header, so the flag derived from it is worked out again.
    mFileVersion = extensionVersion;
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
                    // Filled in the order of the names below, the same order WriteHeaderExtension
                    // writes. A missing part reads as 0.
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
    // Restored before the parser is destroyed on the next line.
    mCurrent = saved;
    parser.reset();
    // In a text file the position stays before the extension, and the section search begins there;
    // a binary file goes on behind the block.
    if (mBinary) *position = after;
    if (badEncryption)
    {
        mStatus.SetErrorCodeWithText(eVersionNotSupportedYet, "Encryption type is not supported");
        return false;
    }
    return true;
}

// Shows the next bytes without moving the read position. The buffer must have room for 16; the
// answer is how many were read, fewer near the end of the file and 0 with no file open.
int ZVyx::Peek16(void* buffer)
{
    if (!mStream) return 0;
    uint64_t at = mStream->Tell();
    int n = int(mStream->Read(buffer, 16));
    mStream->Seek(at);
    return n;
}

} // namespace vyxplugins_200602
