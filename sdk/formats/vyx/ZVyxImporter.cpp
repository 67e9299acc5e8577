#include "sdk/formats/vyx/ZVyxImporter.h"

#include "sdk/base/ZFileUtils.h"
#include "sdk/formats/vyx/ZStreamOptionsVyx.h"
#include "sdk/formats/vyx/ZVyxIORowTableInternal.h"
#include "sdk/formats/vyx/ZVyxReader6.h"
#include "sdk/io/IVyxObject.h"
#include "sdk/scene/ZVyxScene.h"
#include "sdk/scene/ZVyxSdkManager.h"
#include "sdk/scene/ZVyxTakeInfo.h"

#include <cctype>
#include <cstdio>
#include <cstring>

namespace vyxplugins_200602
{
using namespace vyxplugins_200602_ZBaselib;

namespace
{
using ReaderTable = ZVyxIORowTable<ZVyxReaderFactory, ZVyxImporter::kFormatCount>;

const ZVyxIORow kReaderRows[ZVyxImporter::kFormatCount] = {
    {"VYX binary (*.vyx)", "vyx"},
    {"VYX ascii (*.vyx)", "vyx"},
    {"VYX encrypted (*.vyx)", "vyx"},
    {"Plotvan DXF (*.dxf)", "dxf"},
    {"Lumarc TSQ (*.tsq)", "tsq"},
    {"Ostra OBJ (*.obj)", "obj"},
    {"COLLADA DAE (*.dae)", "dae"},
    {"Biovision (*.bvh)", "bvh"},
    {"Motion Analysis (*.htr)", "htr"},
    {"Motion Analysis (*.trc)", "trc"},
    {"Acclaim ASF (*.asf)", "asf"},
    {"Acclaim AMC (*.amc)", "amc"},
    {"Vicon C3D (*.c3d)", "c3d"},
    {"Adaptive Optics AOA (*.aoa)", "aoa"},
    {"Superfluo MCD (*.mcd)", "mcd"},
    {"Puppeteer VPM (*.vpm)", "vpm"},
    {"Rollcrest MOV (*.mov)", "mov"},
    {"Ascension BRD (*.brd)", "brd"},
};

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
    bool Refuse()
    {
        ZString text(mWhat);
        text += " is not supported yet";
        mStatus.SetErrorCodeWithText(eFileVersionNotSupportedYet, text.Buffer());
        return false;
    }
    ZString mWhat;
};

bool BuildBuiltInReader(ZVyxSdkManager* manager, ZVyxImporter* owner, int index, int major, ZVyxReader** reader)
{
    if (!ReaderTable::Contains(index)) return false;
    if (index <= 2 && major == 6)
        *reader = new ZVyxReaderVyx6(manager, owner);
    else if (index <= 2)
        *reader = new ZVyxReaderUnsupported(manager, "VYX 5 and older files");
    else
        *reader = new ZVyxReaderUnsupported(manager, ZVyxImporter::GetReaderDescription(index));
    return *reader != nullptr;
}

constinit ReaderTable gReaders(kReaderRows, &BuildBuiltInReader);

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
    Reset();
}

ZVyxImporter::~ZVyxImporter()
{
    Reset();
}

bool ZVyxImporter::SetReaderFactory(int index, ZVyxReaderFactory factory)
{
    return gReaders.SetFactory(index, factory);
}

const char* ZVyxImporter::GetReaderDescription(int index)
{
    return gReaders.GetDescription(index);
}

const char* ZVyxImporter::GetReaderExtension(int index)
{
    return gReaders.GetExtension(index);
}

void ZVyxImporter::DestroyReader()
{
    delete mReader;
    mReader = nullptr;
}

void ZVyxImporter::ClearTakes()
{
    for (ZVyxTakeInfo* take : mTakes)
        delete take;
    mTakes.Clear();
}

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

void ZVyxImporter::SetOption(int index, bool on)
{
    if (index >= 0 && index < kOptionFlagCount) mFlags[index] = on;
}

bool ZVyxImporter::GetOption(int index) const
{
    return index >= 0 && index < kOptionFlagCount && mFlags[index];
}

bool ZVyxImporter::Initialize(const char* fileName)
{
    Reset();
    ZVyxIO::Initialize(fileName);
    if (LowerExtension(fileName).Find("vyx", 0) >= 0) return OpenReader();
    return true;
}

bool ZVyxImporter::DetectFileFormat(const char* fileName, int& format, int& major, int& minor, int& revision)
{
    if (!fileName) return false;
    major = minor = revision = 0;
    if (!std::strrchr(fileName, '.')) return false;
    const ZString extension = LowerExtension(fileName);
    if (extension == "vyx")
    {
        IVyxObject* file = IVyxObject::Create();
        if (!file) return false;
        ZString path = CombinePath(GetCurrentDirectoryPath().Buffer(), fileName);
        bool opened = file->FileOpen(path.Buffer(), false, false, nullptr);
        int version = file->GetFileVersion();
        major = version / 1000;
        minor = (version % 1000) / 100;
        revision = version % 100;
        if (opened)
        {
            if (major == 5 && minor == 8 && revision == 0 && UsesVersion6Layout(*file))
            {
                major = 6;
                minor = revision = 0;
            }
            format = file->IsEnciphered() ? 2 : (file->IsBinary() ? 0 : 1);
            file->FileClose();
        }
        else
        {
            // A refused newer version keeps its number for the caller's message.
            int code = file->GetLastErrorID();
            if (code != ZVyxErrorCodes::eVersionNotSupportedYet && code != ZVyxErrorCodes::eVersionNotSupportedAnymore)
                major = minor = revision = 0;
        }
        file->Destroy();
        return opened;
    }
    const int row = gReaders.Find(extension.Buffer());
    if (row < 0) return false;
    format = row;
    return true;
}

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

bool ZVyxImporter::OpenReader()
{
    if (mFileName.IsEmpty())
    {
        mStatus.SetErrorCode(eUninitializedFilename);
        return false;
    }
    DestroyReader();
    mTakesLoaded = false;
    if (!ReaderTable::Contains(mFormat)) return false;
    int major = 0;
    if (IsVyxFormat())
    {
        int format = mFormat;
        const bool detected = DetectFileFormat(mFileName.Buffer(), format, mVersion[0], mVersion[1], mVersion[2]);
        mFormat = format;
        major = mVersion[0];
        // No version at all: the file could not be opened (missing, unreadable or damaged). The
        // VYX 6 reader's open reports which, rather than calling it an old version.
        if (!detected && major == 0) major = 6;
        if (major > 6)
        {
            char text[96];
            std::snprintf(text, sizeof text, "VYX File version %d is not supported in this product", major);
            mStatus.SetErrorCodeWithText(eFileVersionNotSupportedYet, text);
            return false;
        }
    }
    ZVyxReaderFactory factory = gReaders.GetFactory(mFormat);
    ZVyxReader* reader = nullptr;
    if (!factory(mManager, this, mFormat, major, &reader) || !reader)
    {
        delete reader;
        mStatus.SetErrorCode(eUnidentifiedError);
        return false;
    }
    mReader = reader;
    auto* vyx6 = dynamic_cast<ZVyxReaderVyx6*>(mReader);
    if (mReader->FileOpen(mFileName.Buffer()))
    {
        if (vyx6) mResolution = vyx6->GetRenderResolution();
        return true;
    }
    int code = mReader->GetStatusCode();
    if (vyx6 && (code == 1 || code == 2)) vyx6->GetFileVersion(mVersion[0], mVersion[1], mVersion[2]);
    mStatus.SetErrorCodeWithText(code >= 0 && code <= 3 ? code : int(eUnidentifiedError), mReader->GetStatusText());
    DestroyReader();
    return false;
}

ZStreamOptions* ZVyxImporter::GetReadOptions(bool noParse)
{
    if (!mReader && !OpenReader()) return nullptr;
    ZStreamOptions* options = mReader->GetReadOptions(!noParse);
    if (!options)
    {
        if (!noParse) mStatus.SetErrorCode(eUnidentifiedError);
        return nullptr;
    }
    if (options->Is(ZClassIdOf_ZStreamOptionsVyx)) TakeOverOptions(static_cast<ZStreamOptionsVyx*>(options));
    return options;
}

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
    DestroyStreamOptions(options);
    mTakesLoaded = true;
    return true;
}

int ZVyxImporter::GetTakeCount()
{
    return LoadTakeInformation() ? mTakes.GetCount() : 0;
}

ZVyxTakeInfo* ZVyxImporter::GetTakeInfo(int index)
{
    return LoadTakeInformation() ? mTakes.GetAt(index) : nullptr;
}

ZString ZVyxImporter::GetCurrentTakeName()
{
    return LoadTakeInformation() ? mCurrentTakeName : ZString("");
}

ZVyxSceneInfo* ZVyxImporter::GetSceneInfo()
{
    return LoadTakeInformation() ? mSceneInfo : nullptr;
}

void ZVyxImporter::FillStreamOptions(ZStreamOptionsVyx* options) const
{
    if (!options) return;
    options->ClearTakeInfos();
    for (ZVyxTakeInfo* take : mTakes)
        options->AddTakeInfo(*take);
    options->SetCurrentTakeName(mCurrentTakeName.Buffer());
    options->SetPassword(mPassword.Buffer());
    for (int i = 0; i < kOptionFlagCount; ++i)
        options->SetOption(kFlagOption[i], mFlags[i]);
}

void ZVyxImporter::TakeOverOptions(ZStreamOptionsVyx* options)
{
    if (!options) return;
    ClearTakes();
    for (int i = 0; i < options->GetTakeInfoCount(); ++i)
    {
        ZVyxTakeInfo* take = options->GetTakeInfo(i) ? new ZVyxTakeInfo(*options->GetTakeInfo(i)) : nullptr;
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
    mPassword = options->GetPassword();
    for (int i = 0; i < kOptionFlagCount; ++i)
        if (kFlagOption[i] != ZStreamOptionsVyx::eConstraints) mFlags[i] = options->GetOption(kFlagOption[i]);
}

bool ZVyxImporter::Import(ZVyxScene* scene, ZStreamOptions* options)
{
    if (!mReader && !OpenReader()) return false;
    ZStreamOptions* obtained = nullptr;
    if (!options)
    {
        if (IsVyxFormat() && mTakesLoaded)
        {
            ZStreamOptionsVyx* defaults = ZStreamOptionsVyx::Create();
            FillStreamOptions(defaults);
            obtained = defaults;
        }
        else
        {
            obtained = mReader->GetReadOptions(true);
            if (!obtained)
            {
                mStatus.SetErrorCode(eUnidentifiedError);
                return false;
            }
            if (obtained->Is(ZClassIdOf_ZStreamOptionsVyx)) TakeOverOptions(static_cast<ZStreamOptionsVyx*>(obtained));
            mTakesLoaded = true;
        }
        options = obtained;
    }
    mCurrentOptions = options;
    bool ok = mReader->Read(scene, options);
    if (ok && mSceneInfo && scene && mManager)
    {
        if (!scene->GetSceneInfo()) scene->SetSceneInfo(mManager->CreateSceneInfo());
        if (scene->GetSceneInfo()) *scene->GetSceneInfo() = *mSceneInfo;
    }
    mReader->GetMessageText(mMessageText);
    mCurrentOptions = nullptr;
    if (!ok)
    {
        if (mReader->GetStatusCode() == ZVyxReader::eWrongPassword)
            mStatus.SetErrorCodeWithText(ePasswordError, "File is password protected and the provided password is wrong.");
        else
            mStatus.SetErrorCodeWithText(eUnidentifiedError, mReader->GetStatusText());
    }
    DestroyStreamOptions(obtained);
    return ok;
}

bool ZVyxImporter::RewriteFileSummary(ZStreamOptionsVyx* options)
{
    auto* vyx6 = dynamic_cast<ZVyxReaderVyx6*>(mReader);
    return IsVyxFormat() && vyx6 && vyx6->RewriteSummary(options);
}
} // namespace vyxplugins_200602
