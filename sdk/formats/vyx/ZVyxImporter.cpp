/*
 * Finds the format of a file, builds the matching reader and uses it to fill a scene, turning the
 * reader's errors into the importer's own status. Initialize opens VYX files at once; for other
 * files the reader is made when GetReadOptions or Import first needs it. Takes, scene info and
 * flags are copied out of the reader's options and kept until the next Reset or takeover, so the
 * take queries parse a file once. The overloads that receive an IVyxObject use a reader of their
 * own and leave the kept one alone.
 */
#include "sdk/formats/vyx/ZVyxImporter.h"

#include "sdk/base/ZFileUtils.h"
#include "sdk/formats/vyx/ZStreamOptionsVyx.h"
#include "sdk/formats/vyx/ZVyxFormat.h"
#include "sdk/formats/vyx/ZVyxFormatClasses.h"
#include "sdk/formats/vyx/ZVyxReader5.h"
#include "sdk/io/IVyxObject.h"
#include "sdk/scene/ZVyxReadGuard.h"
#include "sdk/scene/ZVyxScene.h"
#include "sdk/scene/ZVyxSdkManager.h"
#include "sdk/scene/ZVyxTakeInfo.h"

#include "sdk/base/ZHookMemory.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace vyxplugins_200602
{
using namespace vyxplugins_200602_ZBaselib;

namespace
{
// The option number of each importer flag.
const int kFlagOption[ZVyxImporter::kOptionFlagCount] = {0, 1, 2, 4, 5, 6, 7, 8, 9, 10, 13, 11};

// Stands in for the reader of a format this build cannot read: opens nothing, reads nothing.
class ZVyxReaderUnsupported : public ZVyxReader
{
public:
    ZVyxReaderUnsupported(ZVyxSdkManager* manager, const char* what) : ZVyxReader(manager), mWhat(what) {}
    bool FileOpen(const char*) override { return Refuse(); }
    bool FileClose() override
    {
        mStatus.SetErrorCode(eFileNotOpened);
        return false;
    }
    bool IsFileOpen() override { return false; }
    ZStreamOptions* GetReadOptions(bool) override
    {
        Refuse();
        return nullptr;
    }
    bool Read(ZVyxScene*, ZStreamOptions*) override { return Refuse(); }

private:
    // The text given at construction opens the sentence, as in "VYX 5 and older files is not
    // supported yet".
    bool Refuse()
    {
        ZString text(mWhat);
        text += " is not supported yet";
        mStatus.SetErrorCodeWithText(eFileVersionNotSupportedYet, text.Buffer());
        return false;
    }
    ZString mWhat;
};

// The importer's status for a reader's that refused to open or read its file: a damaged file,
// one of another version or one not there keeps its meaning, anything else is unidentified.
int ImporterStatusOfOpen(int readerStatus)
{
    // Reader codes are translated by meaning, not by number. A wrong password falls into the
    // default case, which is why Import checks for it before coming here.
    const ZVyxMeaning meaning = ZVyxReader::MeaningOf(readerStatus);
    switch (meaning)
    {
    case ZVyxMeaning::eFileCorrupted:
    case ZVyxMeaning::eVersionNotSupportedYet:
    case ZVyxMeaning::eVersionNotSupportedAnymore:
    case ZVyxMeaning::eFileNotOpened:
        return ZVyxIO::StatusOf(meaning);
    default: return ZVyxIO::eUnidentifiedError;
    }
}

// The first line of a text that holds more than blanks; empty when none does.
std::string_view FirstLine(const char* text)
{
    // The result points into the given text and lives no longer than it. From "\n  \r\nBad
    // key\r\n" the empty first line and the blank second one are passed over and "Bad key" is
    // returned without its line end.
    for (const char* line = text; line && *line;)
    {
        const char* end = std::strchr(line, '\n');
        std::string_view view(line, end ? size_t(end - line) : std::strlen(line));
        while (!view.empty() && (view.back() == '\r' || view.back() == ' ')) view.remove_suffix(1);
        // Trimming stops at a tab, so a line of tabs still has characters left and needs this
        // test.
        if (view.find_first_not_of(" \t") != std::string_view::npos) return view;
        line = end ? end + 1 : nullptr;
    }
    return {};
}

// The reason of a failed read: the first line of the reader's status text, or, when that is
// only its code's own table text (or empty), the first line of its log that reports an error.
ZString ReadFailureText(const ZString& readerText, const char* tableText, const ZString& log)
{
    // The reader's own words win unless they only repeat the table text. Otherwise a table text of
    // "File corrupted" and a log line "Error: no objects" give "File corrupted: Error: no
    // objects". With neither, the table text stands alone.
    const std::string_view first = FirstLine(readerText.Buffer());
    if (!first.empty() && first != tableText) return ZString(std::string(first).c_str());
    for (const char* line = log.Buffer(); line && *line;)
    {
        const char* end = std::strchr(line, '\n');
        // A copy of this one line, so that the search cannot run on into the lines after it.
        const std::string text(line, end ? size_t(end - line) : std::strlen(line));
        if (text.find("ERROR") != std::string::npos || text.find("Error") != std::string::npos)
        {
            ZString found(tableText);
            found += ": ";
            found += std::string(FirstLine(text.c_str())).c_str();
            return found;
        }
        line = end ? end + 1 : nullptr;
    }
    return ZString(tableText);
}

// Whether a file name's lower-case extension names a VYX file: it contains the extension of a
// VYX row.
bool NamesVyxFile(const ZString& extension)
{
    // Looser than IsVyxExtension: with a row extension of "vyx", "vyxold" passes here and fails
    // there. Initialize uses this test to decide whether to open the file at once.
    for (int i = 0; const ZVyxFormatDescriptor* format = ZVyxImporter::GetReaderFormat(i); ++i)
        if (format->mVyxVersion != 0 && extension.Find(format->mExtension, 0) >= 0) return true;
    return false;
}

bool IsVyxExtension(const ZString& extension)
{
    for (int i = 0; const ZVyxFormatDescriptor* format = ZVyxImporter::GetReaderFormat(i); ++i)
        if (format->mVyxVersion != 0 && extension == format->mExtension) return true;
    return false;
}

// The first row that reads VYX files of the encoding; -1 when none does.
int VyxRowOf(EVyxEncoding encoding)
{
    // Looks at the encoding and not at the version, so of two VYX rows with the same encoding the
    // earlier one is chosen.
    for (int i = 0; const ZVyxFormatDescriptor* format = ZVyxImporter::GetReaderFormat(i); ++i)
        if (format->mVyxVersion != 0 && format->mEncoding == encoding) return i;
    return -1;
}

// The first row of the extension; -1 when none.
int RowOfExtension(const ZString& extension)
{
    for (int i = 0; const ZVyxFormatDescriptor* format = ZVyxImporter::GetReaderFormat(i); ++i)
        if (extension == format->mExtension) return i;
    return -1;
}

// Goes by the last dot: "Scene.V2.VYX" gives "vyx", and a name without a dot gives an empty text.
// The cast matters because tolower is undefined for negative characters other than EOF.
ZString LowerExtension(const char* name)
{
    const char* dot = name ? std::strrchr(name, '.') : nullptr;
    ZString text(dot ? dot + 1 : "");
    for (int i = 0; i < text.GetLen(); ++i)
        text.Buffer()[i] = char(std::tolower(static_cast<unsigned char>(text.Buffer()[i])));
    return text;
}

// Whether a version-5.8 file lays its properties out as version 6 does: its models carry a
// "Properties60" block.
bool UsesVersion6Layout(IVyxObject& file)
{
    // Looks into a single "Model"; without one the answer is false. Whatever was opened is closed
    // in reverse order on the way out, which puts the file back for the caller.
    bool found = false;
    if (!file.OpenMainSection()) return false;
    if (file.FieldReadBegin("Objects"))
    {
        if (file.FieldReadBlockBegin())
        {
            if (file.FieldReadBegin("Model"))
            {
                if (file.FieldReadBlockBegin())
                {
                    found = file.FieldReadBegin("Properties60");
                    if (found) file.FieldReadEnd();
                    file.FieldReadBlockEnd();
                }
                file.FieldReadEnd();
            }
            file.FieldReadBlockEnd();
        }
        file.FieldReadEnd();
    }
    file.CloseSection();
    return found;
}
} // namespace

ZVyxImporter::ZVyxImporter(ZVyxSdkManager* manager) : ZVyxIO(manager)
{
    // Reset deletes the reader and releases the scene info, so both pointers must already be null
    // or valid when this body runs.
    Reset();
}

// Releasing a held scene info goes through the manager, so the manager has to outlive the
// importer.
ZVyxImporter::~ZVyxImporter()
{
    Reset();
}

const ZVyxFormatDescriptor* ZVyxImporter::GetReaderFormat(int index)
{
    return GetFormatRow(EVyxFormatTable::eReaders, index);
}

int ZVyxImporter::GetReaderCount()
{
    return GetFormatRowCount(EVyxFormatTable::eReaders);
}

const char* ZVyxImporter::GetReaderDescription(int index)
{
    const ZVyxFormatDescriptor* format = GetReaderFormat(index);
    return format ? format->mReaderDescription : "";
}

const char* ZVyxImporter::GetReaderExtension(int index)
{
    const ZVyxFormatDescriptor* format = GetReaderFormat(index);
    return format ? format->mExtension : "";
}

// Follows mFormat, which OpenReader may change to the row it detects.
bool ZVyxImporter::IsVyxFormat() const
{
    const ZVyxFormatDescriptor* format = GetReaderFormat(mFormat);
    return format && format->mVyxVersion != 0;
}

// The pointer is cleared because a null reader is the sign for GetReadOptions, Import and the take
// queries to open the file again.
void ZVyxImporter::DestroyReader()
{
    delete mReader;
    mReader = nullptr;
}

// The importer owns these takes; TakeOverOptions made them as copies.
void ZVyxImporter::ClearTakes()
{
    for (ZVyxTakeInfo* take : mTakes)
        delete take;
    mTakes.Clear();
}

// Clears what belongs to one file. File name, format row and password are left alone, so a
// password set before Initialize is still there afterwards.
void ZVyxImporter::Reset()
{
    DestroyReader();
    mTakesLoaded = false;
    ClearTakes();
    mCurrentTakeName = "";
    if (mSceneInfo && mManager) mManager->DestroySceneInfo(mSceneInfo);
    mSceneInfo = nullptr;
    ResetOptions();
    mVersion[0] = mVersion[1] = mVersion[2] = 0;
    mMessageText = "";
    mResolution = ZVyxRenderResolution();
}

void ZVyxImporter::ResetOptions()
{
    for (bool& flag : mFlags)
        flag = true;
}

// An index out of range is ignored here and reads as false in GetOption.
void ZVyxImporter::SetOption(int index, bool on)
{
    if (index >= 0 && index < kOptionFlagCount) mFlags[index] = on;
}

bool ZVyxImporter::GetOption(int index) const
{
    return index >= 0 && index < kOptionFlagCount && mFlags[index];
}

// The reset comes first and the name is stored next, because OpenReader takes the name from
// mFileName. For a file not named as VYX the result is true without a look at the disk; a problem
// with it shows up when the options are fetched or the import starts.
bool ZVyxImporter::Initialize(const char* fileName)
{
    Reset();
    ZVyxIO::Initialize(fileName);
    if (NamesVyxFile(LowerExtension(fileName))) return OpenReader();
    return true;
}

// A VYX file is opened to learn its version and encoding, while other formats are judged by
// extension alone and report version 0. When no row fits, format keeps the value it came in with.
bool ZVyxImporter::DetectFileFormat(const char* fileName, int& format, int& major, int& minor, int& revision)
{
    mStatus.ClearError();
    if (!fileName)
    {
        mStatus.SetErrorCode(eUninitializedFilename);
        return false;
    }
    major = minor = revision = 0;
    const ZString extension = std::strrchr(fileName, '.') ? LowerExtension(fileName) : ZString("");
    if (IsVyxExtension(extension))
    {
        IVyxObject* file = IVyxObject::Create();
        if (!file)
        {
            mStatus.SetErrorCode(eUnidentifiedError);
            return false;
        }
        ZString path = CombinePath(GetCurrentDirectoryPath().Buffer(), fileName);
        bool opened = file->FileOpen(path.Buffer(), false, false, nullptr);
        // Read before the result of the open is looked at, since a refused file can still have a
        // version. 5800 splits into 5, 8 and 0.
        int version = file->GetFileVersion();
        major = version / 1000;
        minor = (version % 1000) / 100;
        revision = version % 100;
        if (opened)
        {
            // Such a file is reported as 6.0.0, so OpenReader asks the reader maker for a version
            // 6 reader.
            if (major == 5 && minor == 8 && revision == 0 && UsesVersion6Layout(*file))
            {
                major = 6;
                minor = revision = 0;
            }
            const int row = VyxRowOf(VyxEncodingOf(file->IsBinary(), file->IsEnciphered()));
            if (row >= 0) format = row;
            file->FileClose();
        }
        else
        {
            // A refused newer version keeps its number for the caller's message.
            int code = file->GetLastErrorID();
            // After other failures the version goes back to 0, which OpenReader takes to mean that
            // the file could not be opened.
            if (code != ZVyxErrorCodes::eVersionNotSupportedYet && code != ZVyxErrorCodes::eVersionNotSupportedAnymore)
                major = minor = revision = 0;
            ZString text(file->GetLastErrorString());
            // When the file object has no error text, the message at least names the file.
            if (text.IsEmpty()) text = ZString(fileName);
            mStatus.SetErrorCodeWithText(StatusOf(MeaningOfFileError(code)), text.Buffer());
        }
        file->Destroy();
        return opened;
    }
    // VYX extensions were dealt with above, so the row found here belongs to another format.
    const int row = extension.IsEmpty() ? -1 : RowOfExtension(extension);
    if (row < 0)
    {
        ZString text("No file format reads \"");
        text += fileName;
        text += "\": its extension is none of those the formats take (";
        text += ExtensionList(&GetReaderFormat);
        text += ")";
        mStatus.SetErrorCodeWithText(eFileNotOpened, text.Buffer());
        return false;
    }
    format = row;
    return true;
}

// Versions 1 to 4 are reported as 5.0.0, so 3.1.0 comes out as 5, 0, 0. The stored version is not
// changed, and 0 still means that none is known.
void ZVyxImporter::GetFileVersion(int& major, int& minor, int& revision) const
{
    major = mVersion[0];
    minor = mVersion[1];
    revision = mVersion[2];
    if (major >= 1 && major <= 4)
    {
        major = 5;
        minor = revision = 0;
    }
}

// Replaces the present reader. Once the old one is destroyed, mReader stays null unless the new
// reader opened the file, so callers can test the pointer alone.
bool ZVyxImporter::OpenReader()
{
    if (mFileName.IsEmpty())
    {
        mStatus.SetErrorCode(eUninitializedFilename);
        return false;
    }
    DestroyReader();
    mTakesLoaded = false;
    if (!GetReaderFormat(mFormat)) return false;
    int major = 0;
    if (IsVyxFormat())
    {
        int format = mFormat;
        // The row follows the file: with the ASCII row selected and a binary file given, mFormat
        // moves to the binary row.
        const bool detected = DetectFileFormat(mFileName.Buffer(), format, mVersion[0], mVersion[1], mVersion[2]);
        mFormat = format;
        major = mVersion[0];
        // No version at all: the file could not be opened (missing, unreadable or damaged). The
        // VYX 6 reader's open reports which, rather than calling it an old version.
        if (!detected && major == 0) major = 6;
        // Newer versions are refused before a reader is made; a file version of 7500 gives a major
        // of 7 and ends here.
        if (major > 6)
        {
            char text[96];
            std::snprintf(text, sizeof text, "VYX File version %d is not supported in this product", major);
            mStatus.SetErrorCodeWithText(eFileVersionNotSupportedYet, text);
            return false;
        }
    }
    // Looked up again because the detection may have moved mFormat to another row.
    const ZVyxFormatDescriptor* format = GetReaderFormat(mFormat);
    if (!format) return false;
    // A row without a reader for this file gets a stand-in that says what cannot be read.
    ZVyxReader* reader = format->mMakeReader ? format->mMakeReader(mManager, *format, major) : nullptr;
    if (!reader)
        reader = new ZVyxReaderUnsupported(mManager, format->mVyxVersion != 0 ? "VYX 5 and older files"
                                                                              : format->mReaderDescription);
    if (!reader)
    {
        mStatus.SetErrorCode(eUnidentifiedError);
        return false;
    }
    mReader = reader;
    // Set before the open so that progress during it is forwarded too. ReportProgress drops these
    // reports while no options are current.
    mReader->SetProgressCallback(&ForwardProgress, this);
    if (mReader->FileOpen(mFileName.Buffer()))
    {
        // What the detection met on the way is no failure of an open that succeeded.
        mStatus.ClearError();
        mResolution.mPresent =
            mReader->GetDefaultRenderResolution(mResolution.mCamera, mResolution.mMode, mResolution.mWidth, mResolution.mHeight);
        return true;
    }
    const int code = mReader->GetStatusCode();
    if (code == ZVyxReader::eFileVersionNotSupportedYet || code == ZVyxReader::eFileVersionNotSupportedAnymore)
    {
        // The reader's own reading of the version, when it has one.
        int version[3] = {0, 0, 0};
        mReader->GetFileVersion(version[0], version[1], version[2]);
        // Copied only when the reader knows a version; otherwise the numbers found by the
        // detection stay for GetFileVersion.
        if (version[0] != 0) std::memcpy(mVersion, version, sizeof mVersion);
    }
    // The status text belongs to the reader, so it is handed over before the reader is destroyed.
    mStatus.SetErrorCodeWithText(ImporterStatusOfOpen(code), mReader->GetStatusText());
    DestroyReader();
    return false;
}

// The reader takes the opposite flag, hence the inversion. A null result sets an error when
// parsing was asked for; without parsing the status stays clear.
ZStreamOptions* ZVyxImporter::GetReadOptions(bool noParse)
{
    mStatus.ClearError();
    if (!mReader && !OpenReader()) return nullptr;
    const bool parse = !noParse;
    ZStreamOptions* options = mReader->GetReadOptions(parse);
    if (!options)
    {
        // The reader's reason when it gave one, as Import reports it.
        const int code = parse ? mReader->GetStatusCode() : -1;
        if (parse && code < 0)
            mStatus.SetErrorCode(eUnidentifiedError);
        else if (parse)
            mStatus.SetErrorCodeWithText(ImporterStatusOfOpen(code), mReader->GetStatusText());
        return nullptr;
    }
    if (options->Is(ZClassIdOf_ZStreamOptionsVyx)) TakeOverOptions(static_cast<ZStreamOptionsVyx*>(options));
    GivePassword(options);
    return options;
}

// A password already in the options wins over the importer's.
void ZVyxImporter::GivePassword(ZStreamOptions* options) const
{
    if (mPassword.IsEmpty() || !options || !options->Is(ZClassIdOf_ZStreamOptionsVyx)) return;
    auto* vyx = static_cast<ZStreamOptionsVyx*>(options);
    if (vyx->GetPassword().IsEmpty()) vyx->SetPassword(mPassword.Buffer());
}

// Parses once and answers from the kept copies afterwards. OpenReader and Reset make it parse
// again, and a failed attempt is not remembered, so the next query tries once more.
bool ZVyxImporter::LoadTakeInformation()
{
    if (!IsVyxFormat()) return false;
    if (mTakesLoaded) return true;
    if (!mReader && !OpenReader()) return false;
    ZStreamOptions* options = mReader->GetReadOptions(true);
    if (!options)
    {
        mStatus.SetErrorCode(eUnidentifiedError);
        return false;
    }
    if (options->Is(ZClassIdOf_ZStreamOptionsVyx)) TakeOverOptions(static_cast<ZStreamOptionsVyx*>(options));
    // The options can go at once because TakeOverOptions copied what it needs.
    DestroyStreamOptions(options);
    mTakesLoaded = true;
    return true;
}

int ZVyxImporter::GetTakeCount()
{
    return LoadTakeInformation() ? mTakes.GetCount() : 0;
}

// This can open and parse the file. The take stays the importer's and is deleted by the next Reset
// or takeover, so callers should not hold on to it.
ZVyxTakeInfo* ZVyxImporter::GetTakeInfo(int index)
{
    return LoadTakeInformation() ? mTakes.GetAt(index) : nullptr;
}

ZString ZVyxImporter::GetCurrentTakeName()
{
    return LoadTakeInformation() ? mCurrentTakeName : ZString("");
}

// The importer keeps ownership, as with the takes; the pointer ends with the next Reset or
// takeover.
ZVyxSceneInfo* ZVyxImporter::GetSceneInfo()
{
    return LoadTakeInformation() ? mSceneInfo : nullptr;
}

// The reverse of TakeOverOptions for takes, current take, password and flags. The password is
// replaced even by an empty one, unlike in GivePassword.
void ZVyxImporter::FillStreamOptions(ZStreamOptionsVyx* options) const
{
    if (!options) return;
    options->ClearTakeInfos();
    for (ZVyxTakeInfo* take : mTakes)
        options->AddTakeInfo(*take);
    options->SetCurrentTakeName(mCurrentTakeName.Buffer());
    options->SetPassword(mPassword.Buffer());
    // Flag positions are not option numbers: flag 3 is option 4 and flag 10 is option 13, so both
    // directions go through kFlagOption.
    for (int i = 0; i < kOptionFlagCount; ++i)
        options->SetOption(kFlagOption[i], mFlags[i]);
}

// Copies takes and scene info, so the caller may destroy the options straight after. What was held
// from an earlier takeover is released first.
void ZVyxImporter::TakeOverOptions(ZStreamOptionsVyx* options)
{
    if (!options) return;
    ClearTakes();
    for (int i = 0; i < options->GetTakeInfoCount(); ++i)
    {
        ZVyxTakeInfo* take = options->GetTakeInfo(i) ? new ZVyxTakeInfo(*options->GetTakeInfo(i)) : nullptr;
        // A negative result means the list did not take the pointer, so the copy is deleted here
        // or it would leak.
        if (take && mTakes.Add(take) < 0) delete take;
    }
    if (mSceneInfo && mManager) mManager->DestroySceneInfo(mSceneInfo);
    mSceneInfo = nullptr;
    if (options->GetSceneInfo() && mManager)
    {
        mSceneInfo = mManager->CreateSceneInfo();
        if (mSceneInfo) *mSceneInfo = *options->GetSceneInfo();
    }
    mCurrentTakeName = options->GetCurrentTakeName();
    // A file's options carry no password: the one the caller set stays.
    if (!options->GetPassword().IsEmpty()) mPassword = options->GetPassword();
    // The constraints flag is left out: it keeps the value set on the importer, whatever the
    // file's options say.
    for (int i = 0; i < kOptionFlagCount; ++i)
        if (kFlagOption[i] != ZStreamOptionsVyx::eConstraints) mFlags[i] = options->GetOption(kFlagOption[i]);
}

bool ZVyxImporter::Import(ZVyxScene* scene, ZStreamOptions* options)
{
    mStatus.ClearError();
    mMessageText = "";
    if (!mReader && !OpenReader()) return false;
    ZStreamOptions* obtained = nullptr;
    // Without options from the caller they are built from the kept takes or asked of the reader.
    // Only such options are destroyed at the end; the caller's own remain the caller's.
    if (!options)
    {
        if (IsVyxFormat() && mTakesLoaded)
        {
            // The takes are already known, so the file is not parsed again, and flags changed with
            // SetOption since then reach the reader this way.
            ZStreamOptionsVyx* defaults = ZStreamOptionsVyx::Create();
            FillStreamOptions(defaults);
            obtained = defaults;
        }
        else
        {
            obtained = mReader->GetReadOptions(true);
            if (!obtained)
            {
                // The reader's reason when it gave one.
                const int code = mReader->GetStatusCode();
                if (code < 0)
                    mStatus.SetErrorCode(eUnidentifiedError);
                else
                    mStatus.SetErrorCodeWithText(ImporterStatusOfOpen(code), mReader->GetStatusText());
                return false;
            }
            if (obtained->Is(ZClassIdOf_ZStreamOptionsVyx)) TakeOverOptions(static_cast<ZStreamOptionsVyx*>(obtained));
            GivePassword(obtained);
            mTakesLoaded = true;
        }
        options = obtained;
    }
    // ReportProgress sends its reports to the callback of these options, so they are current for
    // the length of the read. The pointer is cleared further down before the options are
    // destroyed.
    mCurrentOptions = options;
    // A VYX reader empties its target first: it reads into a scene of the importer's own, which
    // is handed over only when the whole file was read, so a refused file leaves the caller's.
    ZVyxScene* own = IsVyxFormat() && scene && mManager ? mManager->CreateScene() : nullptr;
    // The reader sees the temporary scene and not the caller's, so this property has to be carried
    // over before the read.
    if (own) own->SetCharacterPoseScene(scene->IsCharacterPoseScene());
    // What the manager held before, so that a refused read leaves it so (the scene of its own
    // goes after what was read into it).
    std::optional<ZVyxReadGuard> held;
    if (own) held.emplace(mManager, own);
    bool ok = mReader->Read(own ? own : scene, options);
    if (own)
    {
        // After the swap the temporary scene holds what the caller's scene held before, and
        // DestroyScene below disposes of it.
        if (ok) scene->SwapContents(*own);
        held->Keep(ok);
        mManager->DestroyScene(own, true);
    }
    if (ok && mSceneInfo && scene && mManager)
    {
        // The kept scene info is copied by value into the scene's own, which is created when there
        // is none; the importer keeps its copy.
        if (!scene->GetSceneInfo()) scene->SetSceneInfo(mManager->CreateSceneInfo());
        if (scene->GetSceneInfo()) *scene->GetSceneInfo() = *mSceneInfo;
    }
    // Fetched before the status is set, because ReadFailureText searches this log for an error
    // line.
    mReader->GetMessageText(mMessageText);
    mCurrentOptions = nullptr;
    if (!ok)
    {
        if (mReader->GetStatusCode() == ZVyxReader::eWrongPassword)
            mStatus.SetErrorCodeWithText(ePasswordError, "File is password protected and the provided password is wrong.");
        else
        {
            const int code = ImporterStatusOfOpen(mReader->GetStatusCode());
            ZString text(mReader->GetStatusText());
            // The reader emptied its own scene, not the caller's.
            static const char kEmptied[] = "; the scene was left empty";
            // The ending is 26 characters without its terminator. For "Bad node; the scene was
            // left empty", 34 characters, kept is 8 and "Bad node" remains. A shorter text gives a
            // negative number and is left as it is.
            const int kept = text.GetLen() - int(sizeof kEmptied - 1);
            if (own && kept >= 0 && std::strcmp(text.Buffer() + kept, kEmptied) == 0) text = text.Left(kept);
            mStatus.SetErrorCodeWithText(code, ReadFailureText(text, mStatus.GetErrorString(code), mMessageText).Buffer());
        }
    }
    // Null when the caller supplied the options, which DestroyStreamOptions ignores.
    DestroyStreamOptions(obtained);
    return ok;
}

// Does not open a file itself: without a reader left by an earlier call, or for a format other
// than VYX, the answer is false.
bool ZVyxImporter::RewriteFileSummary(ZStreamOptionsVyx* options)
{
    return IsVyxFormat() && mReader && mReader->RewriteSummary(options);
}

// Works on a file object the caller supplies. The options go out as the reader made them: takes,
// flags and password of the importer are neither updated nor added.
ZStreamOptions* ZVyxImporter::GetReadOptions(IVyxObject* file)
{
    mStatus.ClearError();
    if (!file)
    {
        mStatus.SetErrorCode(eFileNotCreated);
        return nullptr;
    }
    ZVyxReaderVyx reader(mManager);
    ZStreamOptions* options = reader.GetReadOptions(file, true);
    if (!options) mStatus.SetErrorCodeWithText(eUnidentifiedError, reader.GetStatusText());
    return options;
}

// Reads straight into the given scene, without the temporary one the other overload uses, and
// requires options because it does not ask the reader for any.
bool ZVyxImporter::Import(ZVyxScene* scene, ZStreamOptions* options, IVyxObject* file)
{
    mStatus.ClearError();
    if (!file)
    {
        mStatus.SetErrorCode(eFileNotCreated);
        return false;
    }
    if (!options)
    {
        mStatus.SetErrorCode(eStreamOptionsNotSet);
        return false;
    }
    ZVyxReaderVyx reader(mManager);
    reader.SetProgressCallback(&ForwardProgress, this);
    // Saved and put back instead of cleared, so that a call made during another import leaves that
    // import's progress reports working.
    ZStreamOptions* previous = mCurrentOptions;
    mCurrentOptions = options;
    const bool ok = reader.Read(scene, options, file);
    mCurrentOptions = previous;
    reader.GetMessageText(mMessageText);
    if (!ok)
    {
        const int code = ImporterStatusOfOpen(reader.GetStatusCode());
        mStatus.SetErrorCodeWithText(
            code, ReadFailureText(reader.GetStatusText(), mStatus.GetErrorString(code), mMessageText).Buffer());
    }
    return ok;
}
} // namespace vyxplugins_200602
