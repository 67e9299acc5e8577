// The VYX 5 writer's frame: the file, the order of the top-level records of the main section,
// "SceneGenericPersistence" and the "Summary" section.
#include "sdk/formats/vyx/ZVyxWriter5.h"

#include "sdk/base/ZFileUtils.h"
#include "sdk/base/ZStringList.h"
#include "sdk/formats/vyx/ZStreamOptionsVyx.h"
#include "sdk/formats/vyx/ZVyxCameraRecord5.h"
#include "sdk/formats/vyx/ZVyxGlobalSettingsBlocks.h"
#include "sdk/formats/vyx/ZVyxRecords5.h"
#include "sdk/formats/vyx/ZVyxRecords6Material.h"
#include "sdk/formats/vyx/ZVyxRecords6CharacterPose.h"
#include "sdk/formats/vyx/ZVyxSceneInfoBlocks.h"
#include "sdk/formats/vyx/ZVyxWriteFrame.h"
#include "sdk/formats/vyx/ZVyxWriter6.h"
#include "sdk/formats/vyx/ZVyxWriter6Summary.h"
#include "sdk/formats/vyx/ZVyxWriter6Takes.h"
#include "sdk/io/IVyxObject.h"
#include "sdk/scene/ZVyxCamera.h"
#include "sdk/scene/ZVyxGlobalCameraSettings.h"
#include "sdk/scene/ZVyxGlobalLightSettings.h"
#include "sdk/scene/ZVyxGlobalTimeSettings.h"
#include "sdk/scene/ZVyxNode.h"
#include "sdk/scene/ZVyxScene.h"
#include "sdk/scene/ZVyxSceneRoot.h"
#include "sdk/scene/ZVyxVideo.h"

namespace vyxplugins_200602
{
using namespace vyxplugins_200602_ZBaselib;

namespace
{
const char* const kVyx5VersionTags[] = {"VYX53_QP55", nullptr};
} // namespace

ZVyxWriterVyx::ZVyxWriterVyx(ZVyxSdkManager* manager) : ZVyxWriter(manager)
{
    SetSupportedVersions(kVyx5VersionTags);
    mShared = new ZVyxWriterVyx6(manager);
    if (!mShared) return;
    // The shared writer creates the file and holds the options of a write, so it is given this
    // writer's version and mode here, before FileCreate or FileCreateMemory can run.
    mShared->mFileVersion = 5800;
    mShared->SetFileMode(mMode);
}

ZVyxWriterVyx::~ZVyxWriterVyx()
{
    // The take infos are held as plain pointers, so the array's own destructor would not delete
    // them.
    ClearTakeInfos();
    // The shared writer owns the file: one that no write completed does not take the place of an
    // earlier one.
    if (mShared) mShared->mWritten = mWritten;
    delete mShared;
}

void ZVyxWriterVyx::SetFileMode(int mode)
{
    // The enciphered mode of the format table gives a binary file here.
    if (mode >= eAscii && mode <= eVyxEncodingEnciphered) mMode = mode == eAscii ? eAscii : eBinary;
    // The mode is passed on even when the argument was out of range: mMode then keeps its earlier
    // value and both writers still agree.
    if (mShared) mShared->SetFileMode(mMode);
}

// ---------------------------------------------------------------------------------------------
// File

bool ZVyxWriterVyx::TakeCreatedFile(bool created)
{
    // Both callers test mShared before they come here, so it can be used unchecked. On failure the
    // error is copied, because callers ask this writer for the status, and mFile stays as it was.
    if (!created)
    {
        mStatus.SetErrorCodeWithText(mShared->GetStatusCode(), mShared->GetStatusText());
        return false;
    }
    // Objects of a version-5 file keep their settings in "Properties" blocks.
    mFile = mShared->mFile;
    // The switch is set on the new file before any record goes into it, so the whole file has one
    // layout.
    mFile->SetLegacyProperties(true);
    mWritten = mShared->mWritten = false;
    return true;
}

bool ZVyxWriterVyx::FileCreate(const char* fileName)
{
    // The && keeps the order: without a shared writer no file is created and the result is false.
    return mShared && TakeCreatedFile(mShared->FileCreate(fileName));
}

bool ZVyxWriterVyx::FileCreateMemory(void* buffer, size_t size)
{
    return mShared && TakeCreatedFile(mShared->FileCreateMemory(buffer, size));
}

bool ZVyxWriterVyx::FileClose()
{
    if (!mShared || !mFile)
    {
        mStatus.SetErrorCode(eFileNotOpened);
        return false;
    }
    const bool ok = mShared->FileClose();
    // The size is read after the close and is kept even when the close failed. mFile is dropped in
    // both cases, so IsFileOpen turns false and a second FileClose ends in eFileNotOpened.
    mWrittenSize = mShared->GetWrittenSize();
    if (!ok) mStatus.SetErrorCodeWithText(mShared->GetStatusCode(), mShared->GetStatusText());
    mFile = nullptr;
    return ok;
}

ZStreamOptions* ZVyxWriterVyx::GetWriteOptions(IVyxObject*)
{
    return ZStreamOptionsVyx::Create();
}

// ---------------------------------------------------------------------------------------------
// Renaming by export-version tag

bool ZVyxWriterVyx::PreprocessScene(ZVyxScene*)
{
    // The renaming for older readers is not applied: the caller's scene stays as it was.
    return false;
}

bool ZVyxWriterVyx::PostprocessScene(ZVyxScene*)
{
    // The scene is not touched; the result only says whether the export version is the one tag of
    // kVyx5VersionTags. A change of that tag has to be made here too.
    return GetExportVersion() == "VYX53_QP55";
}

// ---------------------------------------------------------------------------------------------
// Main write

bool ZVyxWriterVyx::Write(ZVyxScene* scene, ZStreamOptions* options)
{
    return WriteOwnFile(*this, scene, options);
}

// The shared writer holds the file and the options of the write under way.
bool ZVyxWriterVyx::Option(int index) const
{
    // Without a shared writer each option reads as off. The answer comes from the options
    // WriteMainSection lent to it, so it has meaning only while a write is under way.
    return mShared && mShared->Option(index);
}

bool ZVyxWriterVyx::CheckFile()
{
    // The failure is latched: once mFailed is set the file is not asked again, and the status
    // keeps the first error. Only WriteMainSection resets it.
    if (!mFailed && !mShared->CheckFile())
    {
        mStatus.SetErrorCodeWithText(mShared->GetStatusCode(), mShared->GetStatusText());
        mFailed = true;
    }
    return !mFailed;
}

bool ZVyxWriterVyx::Write(ZVyxScene* scene, ZStreamOptions* options, IVyxObject* file)
{
    // Tells whether the frame got as far as the main section. If it did not, no options were lent
    // for this write and there is nothing to take back.
    bool ran = false;
    const bool ok = ZVyxWriteFrame::Run(
        *this, scene, options, file, mShared != nullptr,
        [&] {
            ran = true;
            WriteMainSection(scene);
        },
        [&] { WriteSummary(scene); });
    if (!ran) return ok;
    // WriteMainSection lent the shared writer the file of this write. It gets the one this writer
    // holds now, since FileClose works through the shared writer. The take infos can go only at
    // this point, because WriteSummary still reads them.
    mShared->mFile = mFile;
    mShared->mOptions = nullptr;
    ClearTakeInfos();
    mOptions = nullptr;
    return ok;
}

void ZVyxWriterVyx::WriteMainSection(ZVyxScene* scene)
{
    // Both failure flags are reset, or an error of an earlier write would stop this one at the
    // first row.
    mFailed = mShared->mFailed = false;
    ClearTakeInfos();
    // File and options are lent before the loop, because CheckFile and Option both ask the shared
    // writer.
    mShared->mFile = mFile;
    mShared->mOptions = mOptions;
    mMediaWritten = 0;
    for (const ZVyx5RecordRow& row : ZVyx5RecordTable::kRows)
    {
        // The table's order is the order of the records in the file. A failed file ends the loop
        // before the next row; a row with a negative mOption is written whatever the options say.
        if (!CheckFile()) break;
        if (row.mOption < 0 || Option(row.mOption)) row.mWrite(*this, scene);
    }
    // The loop checks only before a row, so an error of the last row is caught here.
    CheckFile();
}

void ZVyxWriterVyx::WriteModelRecords(ZVyxScene* scene)
{
    ZVyxNode* root = scene->GetRootNode();
    ReportProgress(0, "Storing models", nullptr, 0.0f);
    mModelsWritten = 0;
    // The total for the progress is counted before the first model is written. A scene without a
    // root node writes no models and has a total of 0.
    mModelsTotal = root ? root->GetChildCount(true) : 0;
    if (root) WriteModels(root);
}

int ZVyxWriterVyx::WriteMedia(ZVyxScene* scene)
{
    // The textures and camera backgrounds name their files by these media names from here on.
    ZStringList files, names;
    // The two lists run in parallel: entry i of names is the media name of entry i of files. This
    // must come before records that refer to media by name.
    AssignVyx5MediaNames(*scene, files, names);
    // Contents are embedded only in a binary file; in an ASCII file the option has no effect.
    const bool embedding = Option(ZStreamOptionsVyx::eEmbedMedia) && mFile->IsBinary();
    // The names may come from an imported file: only files inside the folder written to go in.
    const ZString folder = ExtractFilePath(mFile->GetTargetName());
    ZStringList copies;
    mFile->FieldWriteBegin("Media");
    mFile->FieldWriteBlockBegin();
    mFile->FieldWriteBegin("Video");
    mFile->FieldWriteBlockBegin();
    for (int i = 0; i < files.GetCount(); ++i)
    {
        mFile->FieldWriteBegin("Video");
        mFile->FieldWriteS(*names.GetStringAt(i));
        mFile->FieldWriteBlockBegin();
        mFile->FieldWriteNamedS("Type", "Clip");
        const ZString& file = *files.GetStringAt(i);
        mShared->WriteMediaFileFields(file, embedding,
                                      embedding && ZVyxVideo::IsFileInsideFolder(file.Buffer(), folder.Buffer()), copies);
        mFile->FieldWriteBlockEnd();
        mFile->FieldWriteEnd();
    }
    mFile->FieldWriteBlockEnd();
    mFile->FieldWriteEnd();
    mFile->FieldWriteBlockEnd();
    mFile->FieldWriteEnd();
    // The files listed in copies are deleted from disk after the last record. A path entered there
    // is lost, so the list must never hold a file the user wants to keep.
    for (int i = 0; i < copies.GetCount(); ++i)
        RemoveFile(copies.GetStringAt(i)->Buffer());
    return files.GetCount();
}

void ZVyxWriterVyx::WriteGlobalSettings(ZVyxScene* scene)
{
    // Top-level records here; a VYX 6 file wraps the same ones in "Version5".
    if (ZVyxGlobalLightSettings* lights = scene->GetGlobalLightSettings())
    {
        WriteAmbientRenderSettings(*mFile, *lights);
        WriteFogOptions(*mFile, *lights);
        WriteShadowPlanes(*mFile, *lights);
    }
    if (ZVyxGlobalCameraSettings* cameras = scene->GetGlobalCameraSettings()) WriteRendererSetting(*mFile, *cameras);
    if (ZVyxGlobalTimeSettings* time = scene->GetGlobalTimeSettings())
    {
        mFile->FieldWriteBegin("Settings");
        mFile->FieldWriteBlockBegin();
        // The producer cameras sit inside the "Settings" block, which depends on the time
        // settings: a scene without those writes no producer cameras either.
        if (ZVyxGlobalCameraSettings* cameras = scene->GetGlobalCameraSettings()) WriteProducerCameras(*cameras);
        WriteTimeSettingFields(*mFile, *time, EVyxSettingsForm::eVyx5);
        mFile->FieldWriteBlockEnd();
        mFile->FieldWriteEnd();
    }
}

void ZVyxWriterVyx::WriteProducerCameras(const ZVyxGlobalCameraSettings& cameras)
{
    using C = ZVyxGlobalCameraSettings;
    // The array fixes the order of the "Camera" records, independent of the values of the
    // enumeration. A place that lacks its node or its camera is left out and the others still
    // follow.
    static const C::EProducer kOrder[] = {C::ePerspective, C::eTop, C::eFront,
                                          C::eRight, C::eLeft, C::eBack, C::eBottom};
    for (C::EProducer place : kOrder)
    {
        ZVyxNode* node = cameras.GetProducerNode(place);
        ZVyxCamera* camera = cameras.GetProducerCamera(place);
        if (!node || !camera) continue;
        mFile->FieldWriteBegin("Camera");
        mFile->FieldWriteS(MakePrefixedName("", node->GetName()));
        mFile->FieldWriteBlockBegin();
        mFile->FieldWriteNamedI("Version", 194);
        mShared->WriteMultiLayerAndTake(node);
        // A producer camera is stored hidden and wire-frame; its node is left as it is.
        mFile->FieldWriteNamedS("Hidden", "True");
        mFile->FieldWriteNamedC("Shading", 'W');
        mShared->WriteCulling(node);
        WriteLimits(node);
        WriteAnimatedProperties(node);
        WriteCameraVyx5(*mFile, *camera, true);
        mFile->FieldWriteBlockEnd();
        mFile->FieldWriteEnd();
    }
}

void ZVyxWriterVyx::WriteSwitcher(ZVyxScene* scene)
{
    ZVyxNode* node = scene->GetCameraSwitcherNode();
    ZVyxSceneRoot* root = scene->GetSceneRoot();
    if (!node || !root) return;
    ZDynamicArrayTemplate<ZVyxNode*> cameras(16);
    root->FillNodeArrayByAttributeType(cameras, ZVyxNodeAttribute::eCAMERA, true);
    // A switcher without cameras would have an empty name list, so the whole record is left out.
    if (cameras.GetCount() == 0) return;
    mFile->FieldWriteBegin("Switcher");
    mFile->FieldWriteBlockBegin();
    WriteModelBody(node);
    mFile->FieldWriteBegin("CameraIndexName");
    // The names carry no numbers; a camera is identified by its position, which is the order
    // FillNodeArrayByAttributeType found it in.
    for (ZVyxNode* camera : cameras)
        mFile->FieldWriteS(camera->GetName());
    mFile->FieldWriteEnd();
    mFile->FieldWriteBlockEnd();
    mFile->FieldWriteEnd();
}

void ZVyxWriterVyx::WriteSceneGenericPersistence(ZVyxScene* scene)
{
    // Character poses count only when their option is on. A scene that has nothing else and the
    // option off thus gets no section, rather than an empty one.
    const bool characterPoses = Option(ZStreamOptionsVyx::eCharacters) && scene->GetCharacterPoseCount() > 0;
    if (!scene->GetSceneInfo() && !characterPoses && scene->GetPoseCount() == 0) return;
    mFile->FieldWriteBegin("SceneGenericPersistence");
    mFile->FieldWriteBlockBegin();
    if (characterPoses) WriteCharacterPoseRecords(*mFile, mManager, *scene, false);
    WritePoses(scene);
    if (scene->GetSceneInfo()) WriteSceneInfoBlock(*mFile, scene->GetSceneInfo(), EVyxSceneInfoForm::eVyx5);
    mFile->FieldWriteBlockEnd();
    mFile->FieldWriteEnd();
}

void ZVyxWriterVyx::WriteSummary(ZVyxScene* scene)
{
    int counts[kSummaryCountCount];
    // The scene's contents are counted first, then the table's rows adjust the same array. In the
    // other order the count would overwrite what the rows set.
    CountSummaryContents(*scene, *mOptions, counts);
    for (const ZVyx5RecordRow& row : ZVyx5RecordTable::kRows)
        if (row.mSummary) row.mSummary(*this, counts);
    // The namespace is spelled out because the member function of the same name hides the free
    // one.
    vyxplugins_200602::WriteSummary(*mFile, *scene, counts, *mOptions, mTakeInfos, EVyxSceneInfoForm::eVyx5);
}

void ZVyxWriterVyx::ClearTakeInfos()
{
    // The array owns the objects. It is cleared right after the deletes, so that a repeated call,
    // as in the destructor after a write, finds nothing to delete twice.
    for (ZVyxTakeInfo* info : mTakeInfos)
        delete info;
    mTakeInfos.Clear();
}
} // namespace vyxplugins_200602
