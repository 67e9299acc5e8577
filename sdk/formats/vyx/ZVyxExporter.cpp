#include "sdk/formats/vyx/ZVyxExporter.h"

#include "sdk/formats/vyx/ZStreamOptionsVyx.h"
#include "sdk/formats/vyx/ZVyxIORowTableInternal.h"
#include "sdk/formats/vyx/ZVyxWriter.h"
#include "sdk/formats/vyx/ZVyxWriter6.h"

namespace vyxplugins_200602
{
using namespace vyxplugins_200602_ZBaselib;

namespace
{
using WriterTable = ZVyxIORowTable<ZVyxWriterFactory, ZVyxExporter::kFormatCount>;

const ZVyxIORow kWriterRows[ZVyxExporter::kFormatCount] = {
    {"VYX binary (*.vyx)", "vyx"},
    {"VYX ascii (*.vyx)", "vyx"},
    {"VYX encrypted (*.vyx)", "vyx"},
    {"VYX 5.0 binary (*.vyx)", "vyx"},
    {"VYX 5.0 ascii (*.vyx)", "vyx"},
    {"Plotvan DXF (*.dxf)", "dxf"},
    {"Lumarc TSQ (*.tsq)", "tsq"},
    {"Ostra OBJ (*.obj)", "obj"},
    {"Collada (*.dae)", "dae"},
    {"Biovision (*.bvh)", "bvh"},
    {"Motion Analysis HTR (*.htr)", "htr"},
    {"Motion Analysis TRC (*.trc)", "trc"},
    {"Acclaim ASF (*.asf)", "asf"},
    {"Acclaim AMC (*.amc)", "amc"},
    {"Vicon C3D (*.c3d)", "c3d"},
    {"Adaptive Optics AOA (*.aoa)", "aoa"},
    {"Superfluo MCD (*.mcd)", "mcd"},
    {"Puppeteer VPM (*.vpm)", "vpm"},
    {"Rollcrest MOV (*.mov)", "mov"},
    {"Ascension BRD (*.brd)", "brd"},
};

// Stands in for the writer of a row whose format this build cannot write: creates no file and
// writes nothing.
class ZVyxWriterUnsupported : public ZVyxWriter
{
public:
    ZVyxWriterUnsupported(ZVyxSdkManager* manager, int index) : ZVyxWriter(manager), mIndex(index) {}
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
        ZString text(ZVyxExporter::GetWriterDescription(mIndex));
        text += " cannot be written by this build";
        mStatus.SetErrorCodeWithText(eUnidentifiedError, text.Buffer());
    }
    int mIndex;
};

bool BuildBuiltInWriter(ZVyxSdkManager* manager, ZVyxExporter* owner, int index, ZVyxWriter** writer,
                        ZStreamOptions** options)
{
    if (!WriterTable::Contains(index)) return false;
    if (index <= 2)
    {
        ZVyxWriterVyx6* vyx = new ZVyxWriterVyx6(manager, owner);
        if (!vyx) return false;
        vyx->SetFileMode(index == 0 ? ZVyxWriterVyx6::eBinary
                                    : index == 1 ? ZVyxWriterVyx6::eAscii : ZVyxWriterVyx6::eEncrypted);
        *writer = vyx;
    }
    else
    {
        *writer = new ZVyxWriterUnsupported(manager, index);
        if (!*writer) return false;
    }
    // The option classes of the DXF, TSQ, OBJ and COLLADA rows come with their writers.
    *options = index <= 4 ? ZStreamOptionsVyx::Create() : nullptr;
    return true;
}

constinit WriterTable gWriters(kWriterRows, &BuildBuiltInWriter);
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

bool ZVyxExporter::SetWriterFactory(int index, ZVyxWriterFactory factory)
{
    return gWriters.SetFactory(index, factory);
}

const char* ZVyxExporter::GetWriterDescription(int index)
{
    return gWriters.GetDescription(index);
}

const char* ZVyxExporter::GetWriterExtension(int index)
{
    return gWriters.GetExtension(index);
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
    mFormat = index;
    if (!mWriter) CreateWriter();
}

void ZVyxExporter::ResetOptions()
{
    for (int i = 0; i < kLegacyOptionCount; ++i)
        mLegacyOptions[i] = i != 3;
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
    options->SetOption(ZStreamOptionsVyx::eEmbedMedia, mLegacyOptions[3]);
    for (int i = 4; i <= 10; ++i)
        options->SetOption(i, mLegacyOptions[i]);
}

ZStreamOptions* ZVyxExporter::CreateStreamOptions()
{
    if (!mWriter)
    {
        mStatus.SetErrorCode(eFileNotCreated);
        return nullptr;
    }
    ZStreamOptions* options = mWriter->GetWriteOptions();
    if (!options) mStatus.SetErrorCode(eUnidentifiedError);
    return options;
}

bool ZVyxExporter::CreateWriter()
{
    if (mFileName.IsEmpty())
    {
        mStatus.SetErrorCode(eUninitializedFilename);
        return false;
    }
    ZVyxWriterFactory factory = gWriters.GetFactory(mFormat);
    if (!factory) return false;
    ZVyxWriter* writer = nullptr;
    ZStreamOptions* options = nullptr;
    if (!factory(mManager, this, mFormat, &writer, &options) || !writer)
    {
        delete writer;
        DestroyStreamOptions(options);
        mStatus.SetErrorCode(eUnidentifiedError);
        return false;
    }
    if (options || mFormat <= 8)
    {
        DestroyStreamOptions(mDefaultOptions);
        mDefaultOptions = options;
    }
    if (!writer->IsSupported())
    {
        ZString detail(GetWriterDescription(mFormat));
        detail += " is not supported yet";
        mStatus.SetErrorCodeWithText(eFileVersionNotSupportedYet, detail.Buffer());
        delete writer;
        return false;
    }
    if (writer->FileCreate(mFileName.Buffer()))
    {
        mWriter = writer;
        return true;
    }
    const int code = writer->GetStatusCode();
    const int status = code == ZVyxWriter::eFileCorrupted    ? eFileCorrupted
                       : code == ZVyxWriter::eFileNotCreated ? eFileNotCreated
                                                             : eUnidentifiedError;
    mStatus.SetErrorCodeWithText(status, writer->GetStatusText());
    delete writer;
    return false;
}

bool ZVyxExporter::Export(ZVyxScene* scene, ZStreamOptions* options)
{
    if (!mWriter && !CreateWriter())
    {
        // A format this build cannot write keeps its own status.
        if (GetStatusCode() != eFileVersionNotSupportedYet)
        {
            ZString detail(GetStatusText());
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
    mCurrentOptions = used;
    bool ok = mWriter->Write(scene, used);
    mCurrentOptions = nullptr;
    mMessageText = "";
    mWriter->GetMessageText(mMessageText);
    // The file is closed here, not by the destructor, so that a failure to finish it (a late
    // write error, the new file not put in place) is reported as well; a failed write is
    // discarded by the close and leaves any earlier file in place.
    ZString detail(ok ? "" : mWriter->GetStatusText());
    if (mWriter->IsFileOpen() && !mWriter->FileClose() && ok)
    {
        ok = false;
        detail = mWriter->GetStatusText();
    }
    DestroyWriter();
    if (!ok) mStatus.SetErrorCodeWithText(eOutOfDiskSpace, detail.Buffer());
    return ok;
}
} // namespace vyxplugins_200602
