#include "sdk/formats/vyx/ZVyxExporter.h"

#include "sdk/formats/vyx/ZVyxWriter5.h"

#include "sdk/base/ZFileUtils.h"
#include "sdk/formats/vyx/ZStreamOptionsVyx.h"
#include "sdk/formats/vyx/ZVyxFormat.h"
#include "sdk/formats/vyx/ZVyxFormatClasses.h"
#include "sdk/formats/vyx/ZVyxWriter.h"

#include <cstring>

namespace vyxplugins_200602
{
using namespace vyxplugins_200602_ZBaselib;

namespace
{
// Only the binary VYX 6 files keep a password; any other row would write the file unprotected.
bool HoldsPassword(const ZVyxFormatDescriptor* format)
{
    return format && format->mVyxVersion == 6 && format->mEncoding != eVyxEncodingAscii;
}

// A save that could not write its file says which file; a text that names it, or names
// another file (one beside the scene), is kept.
ZString NamingTheFile(const ZString& detail, int status, const ZString& fileName)
{
    const ZVyxMeaning meaning = ZVyxIO::MeaningOf(status);
    // A writer that refuses its scene leaves "File not created" with its own reason, which says
    // why nothing was written: only the bare text of that meaning is a failed write.
    const char* bare = Message(meaning);
    const bool refusal = meaning == ZVyxMeaning::eFileNotCreated && !detail.IsEmpty() &&
                         std::strncmp(detail.Buffer(), bare, std::strlen(bare)) != 0;
    if ((meaning != ZVyxMeaning::eFileNotCreated && meaning != ZVyxMeaning::eOutOfDiskSpace &&
         meaning != ZVyxMeaning::eWriteError) ||
        refusal || fileName.IsEmpty() || std::strchr(detail.Buffer(), '"') ||
        std::strstr(detail.Buffer(), ExtractFileName(fileName.Buffer(), true).Buffer()))
        return detail;
    ZString text(detail.IsEmpty() ? Message(meaning) : detail.Buffer());
    text += ": unable to write \"";
    text += fileName;
    text += "\"";
    return text;
}

// Stands in for the writer of a row whose format this build cannot write: creates no file and
// writes nothing.
class ZVyxWriterUnsupported : public ZVyxWriter
{
public:
    ZVyxWriterUnsupported(ZVyxSdkManager* manager, const char* description)
        : ZVyxWriter(manager), mDescription(description)
    {
    }
    bool FileCreate(const char*) override
    {
        Refuse();
        return false;
    }
    bool FileClose() override
    {
        mStatus.SetErrorCode(eFileNotOpened);
        return false;
    }
    bool IsFileOpen() override { return false; }
    ZStreamOptions* GetWriteOptions() override { return nullptr; }
    bool Write(ZVyxScene*, ZStreamOptions*) override
    {
        Refuse();
        return false;
    }
    bool PreprocessScene(ZVyxScene*) override { return false; }
    bool PostprocessScene(ZVyxScene*) override { return false; }
    bool IsSupported() const override { return false; }

private:
    void Refuse()
    {
        ZString text(mDescription);
        text += " cannot be written by this build";
        mStatus.SetErrorCodeWithText(eUnidentifiedError, text.Buffer());
    }
    ZString mDescription;
};
} // namespace

ZVyxExporter::ZVyxExporter(ZVyxSdkManager* manager) : ZVyxIO(manager)
{
    ResetOptions();
}

ZVyxExporter::~ZVyxExporter()
{
    DestroyWriter();
    DestroyStreamOptions(mDefaultOptions);
}

const ZVyxFormatDescriptor* ZVyxExporter::GetWriterFormat(int index)
{
    return GetFormatRow(EVyxFormatTable::eWriters, index);
}

int ZVyxExporter::GetWriterCount()
{
    return GetFormatRowCount(EVyxFormatTable::eWriters);
}

const char* ZVyxExporter::GetWriterDescription(int index)
{
    const ZVyxFormatDescriptor* format = GetWriterFormat(index);
    return format ? format->mWriterDescription : "";
}

const char* ZVyxExporter::GetWriterExtension(int index)
{
    const ZVyxFormatDescriptor* format = GetWriterFormat(index);
    return format ? format->mExtension : "";
}

void ZVyxExporter::SetFileFormatBinary(bool binary)
{
    mFormatChosen = true;
    const EVyxEncoding wanted = binary ? eVyxEncodingBinary : eVyxEncodingAscii;
    for (int row = 0; const ZVyxFormatDescriptor* format = GetWriterFormat(row); ++row)
        if (format->mVyxVersion == 6 && format->mEncoding == wanted) return SetFileFormat(row);
}

bool ZVyxExporter::IsFileFormatBinary() const
{
    const ZVyxFormatDescriptor* format = GetWriterFormat(mFormat);
    return format && format->mEncoding == eVyxEncodingBinary;
}

void ZVyxExporter::Reset()
{
    DestroyWriter();
    ResetOptions();
    mMessageText = "";
}

void ZVyxExporter::DestroyWriter()
{
    delete mWriter;
    mWriter = nullptr;
}

bool ZVyxExporter::Initialize(const char* fileName)
{
    Reset();
    return ZVyxIO::Initialize(fileName);
}

void ZVyxExporter::SetFileFormat(int index)
{
    // A writer of another row would write the file in its own format; it is dropped with the file
    // it created (a writer that wrote nothing leaves any earlier file in place).
    if (mWriter && index != mFormat) DestroyWriter();
    mFormat = index;
    mFormatChosen = true;
    if (!mWriter) CreateWriter();
}

void ZVyxExporter::ResetOptions()
{
    for (int i = 0; i < kLegacyOptionCount; ++i)
        mLegacyOptions[i] = i != kLegacyOptionEmbedMedia;
}

void ZVyxExporter::SetOption(int index, bool on)
{
    if (index >= 0 && index < kLegacyOptionCount) mLegacyOptions[index] = on;
}

bool ZVyxExporter::GetOption(int index) const
{
    return index >= 0 && index < kLegacyOptionCount && mLegacyOptions[index];
}

void ZVyxExporter::GetWriterVersions(ZStringArray& out) const
{
    if (mWriter) mWriter->GetSupportedVersions(out);
}

bool ZVyxExporter::SetFileExportVersion(const ZString& tag, int renamingMode)
{
    mExportVersion = tag;
    if (!mWriter) return false;
    mWriter->SetRenamingMode(renamingMode);
    mWriter->SetPivotFrameRate(mPivotFrameRate);
    return mWriter->SetExportVersion(tag);
}

void ZVyxExporter::FillStreamOptions(ZStreamOptionsVyx* options) const
{
    if (!options) return;
    options->Reset();
    if (!mPassword.IsEmpty())
    {
        options->SetPasswordEnabled(true);
        options->SetPassword(mPassword.Buffer());
    }
    options->SetOption(ZStreamOptionsVyx::eGeometry, mLegacyOptions[0]);
    options->SetOption(ZStreamOptionsVyx::eMaterials, mLegacyOptions[1]);
    options->SetOption(ZStreamOptionsVyx::eTextures, mLegacyOptions[2]);
    options->SetOption(ZStreamOptionsVyx::eEmbedMedia, mLegacyOptions[kLegacyOptionEmbedMedia]);
    for (int i = 4; i <= 10; ++i)
        options->SetOption(i, mLegacyOptions[i]);
}

ZStreamOptions* ZVyxExporter::CreateStreamOptions()
{
    mStatus.ClearError();
    if (!mWriter)
    {
        mStatus.SetErrorCode(eFileNotCreated);
        return nullptr;
    }
    ZStreamOptions* options = mWriter->GetWriteOptions();
    if (!options) mStatus.SetErrorCode(eUnidentifiedError);
    return options;
}

bool ZVyxExporter::ChooseFormatByName()
{
    const ZString extension = ExtractFileExtension(mFileName.Buffer());
    for (int row = 0; const ZVyxFormatDescriptor* format = GetWriterFormat(row); ++row)
        if (!extension.IsEmpty() && extension.CompareNoCase(format->mExtension) == 0)
        {
            mFormat = row;
            return true;
        }
    ZString text("No file format writes \"");
    text += mFileName;
    text += "\": choose one with SetFileFormat, or name the file with an extension the formats take (";
    text += ExtensionList(&GetWriterFormat);
    text += ")";
    mStatus.SetErrorCodeWithText(eFileNotCreated, text.Buffer());
    return false;
}

bool ZVyxExporter::CreateWriter()
{
    if (mFileName.IsEmpty())
    {
        mStatus.SetErrorCode(eUninitializedFilename);
        return false;
    }
    if (!mFormatChosen && !ChooseFormatByName()) return false;
    const ZVyxFormatDescriptor* format = GetWriterFormat(mFormat);
    if (!format)
    {
        mStatus.SetErrorCode(eIndexOutOfRange);
        return false;
    }
    ZVyxWriter* writer = format->mMakeWriter ? format->mMakeWriter(mManager, *format)
                                             : new ZVyxWriterUnsupported(mManager, format->mWriterDescription);
    if (!writer)
    {
        mStatus.SetErrorCode(eUnidentifiedError);
        return false;
    }
    if (!writer->IsSupported())
    {
        ZString detail(format->mWriterDescription);
        detail += " is not supported yet";
        mStatus.SetErrorCodeWithText(eFileVersionNotSupportedYet, detail.Buffer());
        delete writer;
        return false;
    }
    writer->SetProgressCallback(&ForwardProgress, this);
    DestroyStreamOptions(mDefaultOptions);
    mDefaultOptions = writer->GetWriteOptions();
    if (writer->FileCreate(mFileName.Buffer()))
    {
        mWriter = writer;
        return true;
    }
    const int code = writer->GetStatusCode();
    // A writer that could not create its file reports no other outcome than these three.
    const ZVyxMeaning meaning = ZVyxWriter::MeaningOf(code);
    const int status = meaning == ZVyxMeaning::eFileCorrupted || meaning == ZVyxMeaning::eFileNotCreated
                           ? StatusOf(meaning)
                           : int(eUnidentifiedError);
    mStatus.SetErrorCodeWithText(status, writer->GetStatusText());
    delete writer;
    return false;
}

bool ZVyxExporter::Export(ZVyxScene* scene, ZStreamOptions* options)
{
    mStatus.ClearError();
    mMessageText = "";
    if (!mWriter && !CreateWriter())
    {
        // A format this build cannot write keeps its own status.
        if (GetStatusCode() != eFileVersionNotSupportedYet)
        {
            ZString detail(NamingTheFile(GetStatusText(), eFileNotCreated, mFileName));
            mStatus.SetErrorCodeWithText(eFileNotCreated, detail.Buffer());
        }
        return false;
    }
    ZStreamOptions* used = options ? options : mDefaultOptions;
    if (!used)
    {
        mStatus.SetErrorCode(eStreamOptionsNotSet);
        DestroyWriter();
        return false;
    }
    // The exporter's own settings apply to the export it runs: options of its own take its
    // option flags and password, the caller's options its password when they carry none.
    ZStreamOptionsVyx* copy = nullptr;
    if (!PrepareOptions(options, used, copy))
    {
        DestroyWriter();
        return false;
    }
    mCurrentOptions = used;
    bool ok = mWriter->Write(scene, used);
    mCurrentOptions = nullptr;
    DestroyStreamOptions(copy);
    mWriter->GetMessageText(mMessageText);
    // The file is closed here, not by the destructor, so that a failure to finish it (a late
    // write error, the new file not put in place) is reported as well; a failed write is
    // discarded by the close and leaves any earlier file in place.
    ZString detail(ok ? "" : mWriter->GetStatusText());
    int code = mWriter->GetStatusCode();
    if (mWriter->IsFileOpen() && !mWriter->FileClose() && ok)
    {
        ok = false;
        detail = mWriter->GetStatusText();
        code = mWriter->GetStatusCode();
    }
    DestroyWriter();
    // The writer's own reason: out of disk space only when the writer says the disk is full.
    if (!ok)
    {
        const int status = StatusOf(ZVyxWriter::MeaningOf(code));
        mStatus.SetErrorCodeWithText(status, NamingTheFile(detail, status, mFileName).Buffer());
    }
    return ok;
}

bool ZVyxExporter::PrepareOptions(ZStreamOptions* given, ZStreamOptions*& used, ZStreamOptionsVyx*& copy)
{
    auto* vyx = used->Is(ZClassIdOf_ZStreamOptionsVyx) ? static_cast<ZStreamOptionsVyx*>(used) : nullptr;
    if (vyx && !given) FillStreamOptions(vyx);
    const bool askedHere = !mPassword.IsEmpty();
    const bool asked = askedHere || (vyx && vyx->IsPasswordEnabled() && !vyx->GetPassword().IsEmpty());
    if (!asked) return true;
    const ZVyxFormatDescriptor* format = GetWriterFormat(mFormat);
    if (!HoldsPassword(format) || !vyx)
    {
        ZString text(format ? format->mWriterDescription : "This format");
        text += HoldsPassword(format) ? ": the options given cannot carry the password; nothing was written"
                                      : " cannot hold a password: the file would not be protected; nothing was written";
        mStatus.SetErrorCodeWithText(ePasswordError, text.Buffer());
        return false;
    }
    if (!askedHere || (vyx->IsPasswordEnabled() && !vyx->GetPassword().IsEmpty())) return true;
    // The caller's options stay as they were: a copy of them carries the password.
    copy = ZStreamOptionsVyx::Create();
    if (!copy)
    {
        mStatus.SetErrorCode(eUnidentifiedError);
        return false;
    }
    copy->CopyFrom(*vyx);
    copy->SetPasswordEnabled(true);
    copy->SetPassword(mPassword.Buffer());
    used = copy;
    return true;
}

ZStreamOptions* ZVyxExporter::GetWriteOptions(IVyxObject* file)
{
    mStatus.ClearError();
    if (!file)
    {
        mStatus.SetErrorCode(eFileNotCreated);
        return nullptr;
    }
    ZVyxWriterVyx writer(mManager);
    ZStreamOptions* options = writer.GetWriteOptions(file);
    if (!options) mStatus.SetErrorCode(eUnidentifiedError);
    return options;
}

bool ZVyxExporter::Export(ZVyxScene* scene, ZStreamOptions* options, IVyxObject* file)
{
    mStatus.ClearError();
    if (!options)
    {
        mStatus.SetErrorCode(eStreamOptionsNotSet);
        return false;
    }
    if (!file)
    {
        mStatus.SetErrorCode(eFileNotCreated);
        return false;
    }
    ZVyxWriterVyx writer(mManager);
    writer.SetProgressCallback(&ForwardProgress, this);
    ZStreamOptions* previous = mCurrentOptions;
    mCurrentOptions = options;
    const bool ok = writer.Write(scene, options, file);
    mCurrentOptions = previous;
    writer.GetMessageText(mMessageText);
    if (!ok)
        mStatus.SetErrorCodeWithText(StatusOf(ZVyxWriter::MeaningOf(writer.GetStatusCode())),
                                     writer.GetStatusText());
    return ok;
}
} // namespace vyxplugins_200602
