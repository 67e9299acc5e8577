#include "sdk/formats/motion/ZVyxMarkerIO.h"

#include "sdk/base/ZFileUtils.h"
#include "sdk/character/ZVyxMarker.h"
#include "sdk/fcurve/ZFCurve.h"
#include "sdk/formats/motion/ZVyxFileAdaptiveOptics.h"
#include "sdk/formats/motion/ZVyxFileMotionAnalysisTrc.h"
#include "sdk/formats/motion/ZVyxFileVicon.h"
#include "sdk/formats/motion/ZVyxMotionIO.h"
#include "sdk/formats/motion/ZVyxMotionScene.h"
#include "sdk/object/ZNameTable.h"
#include "sdk/scene/ZVyxGlobalTimeSettings.h"
#include "sdk/scene/ZVyxNode.h"
#include "sdk/scene/ZVyxNodeAttribute.h"
#include "sdk/scene/ZVyxScene.h"
#include "sdk/scene/ZVyxSdkManager.h"
#include "sdk/scene/ZVyxTakeNode.h"
#include "sdk/scene/ZVyxVideo.h"

#include <bit>
#include <initializer_list>
#include <cstdio>
#include <cstring>

namespace vyxplugins_200602
{
using namespace vyxplugins_200602_ZBaselib;
using namespace vyxplugins_200602_ZFCurve;

namespace
{
struct MarkerOption
{
    int mIndex;
    int mValue;
};

void SetMarkerOptions(ZStreamOptionsMotion& options, std::initializer_list<MarkerOption> values)
{
    for (const MarkerOption& o : values)
        options.SetOption(o.mIndex, o.mValue);
}

void ReportMarkerProgress(ZStreamOptions& options, const char* text, float percent)
{
    if (options.mCallback1)
        options.mCallback1(0, reinterpret_cast<intptr_t>(text), intptr_t(std::bit_cast<uint32_t>(percent)), 0, 0, 0);
}

intptr_t AskMarkerOptions(ZStreamOptions::Callback6 callback, const char* title, const char* text,
                          const char* first, const char* second, intptr_t answer)
{
    if (!callback) return answer;
    return callback(reinterpret_cast<intptr_t>(title), reinterpret_cast<intptr_t>(text),
                    reinterpret_cast<intptr_t>(first), reinterpret_cast<intptr_t>(second), 0, answer);
}

// The names of one read, one ZString per marker.
class MarkerNames
{
public:
    explicit MarkerNames(int count) : mNames(count > 0 ? new ZString[count] : nullptr), mCount(count) {}
    ~MarkerNames() { delete[] mNames; }
    MarkerNames(const MarkerNames&) = delete;
    MarkerNames& operator=(const MarkerNames&) = delete;
    bool IsValid() const { return mCount <= 0 || mNames; }
    ZString* Get() { return mNames; }
    ZString& operator[](int i) { return mNames[i]; }

private:
    ZString* mNames;
    int mCount;
};

// Every frame of a read: the positions in one array, each frame's first index in another.
struct MarkerFrames
{
    ZMarkerPositions mPositions{4096};
    ZDynamicArrayTemplate<int> mStarts{1024};

    int Count() const { return mStarts.GetCount() > 0 ? mStarts.GetCount() - 1 : 0; }
    int Size(int j) const { return mStarts[j + 1] - mStarts[j]; }
    ZgeTVector* At(int j) { return mPositions.AddressOf(mStarts[j]); }
};

bool IsOpticalReference(ZVyxNode* node)
{
    ZVyxNodeAttribute* a = node->GetNodeAttribute();
    return a && a->GetAttributeType() == ZVyxNodeAttribute::eOPTICAL_REFERENCE;
}

void KeyMarker(ZVyxNode* node, const char* take, MarkerFrames& frames, int marker, double scale, ZTime start,
               ZTime period)
{
    ZVyxTakeNode* t = UseTakeNode(node, take);
    if (!t) return;
    ZFCurve* curves[4] = {t->GetLclTranslationX(), t->GetLclTranslationY(), t->GetLclTranslationZ(),
                          t->GetOcclusion()};
    const int n = frames.Count();
    for (ZFCurve* c : curves)
    {
        if (!c) continue;
        c->KeyClear();
        c->ResizeKeyBuffer(n);
        c->KeyModifyBegin();
    }
    for (int j = 0; j < n; ++j)
    {
        const ZTime time = start + period * static_cast<int64_t>(j);
        ZgeTVector p(0.0, 0.0, 0.0, 1.0);
        if (marker < frames.Size(j))
        {
            p = frames.At(j)[marker];
            for (int a = 0; a < 3; ++a)
                p.mData[a] *= scale;
        }
        for (int a = 0; a < 3; ++a)
            if (curves[a]) curves[a]->KeyAppendFast(time, static_cast<float>(p.mData[a]));
        if (curves[3])
        {
            const int k = curves[3]->KeyAppendFast(time, static_cast<float>(p.mData[3]));
            if (k >= 0) curves[3]->KeySetInterpolation(k, KFCURVE_INTERPOLATION_CONSTANT);
        }
    }
    for (ZFCurve* c : curves)
        if (c) c->KeyModifyEnd();
}
} // namespace

// ---- reader ----

ZVyxReaderMotionBase::~ZVyxReaderMotionBase()
{
    if (mFile) FileClose();
}

bool ZVyxReaderMotionBase::FileOpen(const char* fileName)
{
    if (mFile) FileClose();
    mFile = OpenMotionFile(fileName);
    if (!mFile)
    {
        mStatus.SetErrorCode(eFileNotOpened);
        return false;
    }
    mPath = fileName;
    return true;
}

bool ZVyxReaderMotionBase::FileOpen(IVyxFileMotionBase* file, const char* path)
{
    if (mFile) FileClose();
    mFile = file;
    if (!mFile)
    {
        mStatus.SetErrorCode(eFileNotOpened);
        return false;
    }
    mPath = path ? path : "";
    return true;
}

bool ZVyxReaderMotionBase::FileClose()
{
    if (!mFile)
    {
        mStatus.SetErrorCode(eFileNotOpened);
        return false;
    }
    delete mFile;
    mFile = nullptr;
    mPath = "";
    return true;
}

ZStreamOptions* ZVyxReaderMotionBase::GetReadOptions(bool)
{
    if (!mFile)
    {
        mStatus.SetErrorCode(eFileNotOpened);
        return nullptr;
    }
    int markers = 0, frames = 0;
    ZTime start;
    double rate = 0.0, scale = 1.0;
    if (!mFile->ReadHeader(markers, start, frames, rate, scale))
    {
        mStatus.SetErrorCode(eFileCorrupted);
        return nullptr;
    }
    ZStreamOptionsMotion* options = ZStreamOptionsMotion::Create();
    if (!options) return nullptr;
    options->SetStartTime(start);
    options->SetFrameCount(frames);
    options->SetFrameRate(0, rate);
    SetDefaultReadOptions(*options);
    return options;
}

bool ZVyxReaderMotionBase::Read(ZVyxScene* scene, ZStreamOptions* options)
{
    if (!mFile)
    {
        mStatus.SetErrorCode(eFileNotOpened);
        return false;
    }
    if (!options || !options->Is(ZClassIdOf_ZStreamOptionsMotion) || !scene || !GetSceneManager(scene))
    {
        mStatus.SetErrorCode(eStreamOptionsNotSet);
        return false;
    }
    auto& motion = *static_cast<ZStreamOptionsMotion*>(options);
    int markers = 0, fileFrames = 0;
    ZTime fileStart;
    double rate = 0.0, scale = 1.0;
    if (!mFile->ReadHeader(markers, fileStart, fileFrames, rate, scale))
    {
        mStatus.SetErrorCode(eFileCorrupted);
        return false;
    }
    if (markers == 0) return true;
    if (motion.GetFrameCount() > fileFrames) motion.SetFrameCount(fileFrames);
    const ZVyxMotionImportSettings settings = MotionImportSettings(motion);
    const int n = settings.mFrameCount;

    MarkerNames names(markers);
    if (!names.IsValid() || !mFile->ReadMarkerNames(names.Get(), markers,
                                                     motion.GetOption(ZStreamOptionsMotion::eImportActorPrefix) == 1))
    {
        mStatus.SetErrorCode(eFileCorrupted);
        return false;
    }
    if (motion.GetOption(ZStreamOptionsMotion::eRenameDuplicateNames) == 1)
    {
        ZNameTable table(8, 64);
        ZString report;
        for (int i = 0; i < markers; ++i)
        {
            const char* unique = table.AddUnique(names[i].Buffer(), reinterpret_cast<void*>(intptr_t(i) + 1));
            if (!unique || names[i] == unique) continue;
            report += names[i];
            report += "  -->  ";
            report += unique;
            report += "\n";
            names[i] = unique;
        }
        if (!report.IsEmpty())
        {
            ZString text("Some objects have been renamed due to naming conflicts:\n");
            text += report;
            text += "\n\n";
            AskMarkerOptions(motion.mCallback3, "Warning", text.Buffer(), "Ok", nullptr, 0);
        }
    }

    // The frames are read before any node is made, so a damaged file leaves the scene as it was.
    // The table grows as frames come: a header's frame count reserves nothing.
    MarkerFrames frames;
    bool ok = frames.mStarts.Add(0) >= 0;
    int unnamed = 0;
    const bool exactZero = motion.GetOption(ZStreamOptionsMotion::eImportExactZeroAsOccluded) == 1;
    const bool keepLast = motion.GetOption(ZStreamOptionsMotion::eImportSetOccludedToLastValidPosition) == 1;
    for (int j = 0; ok && j < n; ++j)
    {
        ReportMarkerProgress(motion, "Reading animation frames", static_cast<float>(j) * 50.0f / n);
        ZTime time;
        int index = 0;
        if (!mFile->ReadFrame(frames.mPositions, markers, time, index, settings.mFramePeriod, exactZero) ||
            frames.mStarts.Add(frames.mPositions.GetCount()) < 0)
        {
            ok = false;
            break;
        }
        const int size = frames.Size(j);
        if (size - markers > unnamed) unnamed = size - markers;
        if (j > 0 && keepLast)
        {
            ZgeTVector* now = frames.At(j);
            const ZgeTVector* before = frames.At(j - 1);
            const int common = size < frames.Size(j - 1) ? size : frames.Size(j - 1);
            for (int i = 0; i < common; ++i)
                if (now[i].mData[3] == 1.0)
                    for (int a = 0; a < 3; ++a)
                        now[i].mData[a] = before[i].mData[a];
        }
    }
    if (!ok || !mFile->HasMoreFrames())
    {
        mStatus.SetErrorCode(eFileCorrupted);
        return false;
    }

    ZVyxSdkManager* manager = GetSceneManager(scene);
    const int total = markers + unnamed;
    ZDynamicArrayTemplate<ZVyxNode*> nodes(64);
    for (int i = 0; i < total; ++i)
    {
        ZString name;
        if (i < markers)
            name = names[i];
        else
        {
            name = "*Unnamed_";
            name += i + 1;
        }
        ZVyxNode* node = CreateOpticalMarkerNode(manager, name.Buffer());
        if (!node || nodes.Add(node) < 0)
        {
            for (ZVyxNode* made : nodes)
                manager->DestroyNode(made, true);
            if (node) manager->DestroyNode(node, true);
            mStatus.SetErrorCode(eUnidentifiedError);
            return false;
        }
    }
    ZString parentName(mKindName);
    parentName += motion.GetOption(ZStreamOptionsMotion::eImportAsOpticalSegments) == 1 ? ":optical" : ":reference";
    ZVyxNode* parent = manager->CreateNode(parentName.Buffer());
    if (parent) parent->SetNodeAttribute(manager->CreateOpticalReference());
    for (ZVyxNode* node : nodes)
        if (parent) parent->AddChild(node);
    ZString report;
    if (!parent || !CheckImportedNames(parent, mPath.Buffer(), report))
    {
        if (parent) AskMarkerOptions(motion.mCallback3, "Error", report.Buffer(), "Ok", nullptr, 0);
        if (parent) manager->DestroyNode(parent, true);
        else
            for (ZVyxNode* node : nodes)
                manager->DestroyNode(node, true);
        mMessageText += report;
        mStatus.SetErrorCode(eFileCorrupted);
        return false;
    }
    scene->GetRootNode()->AddChild(parent);

    const ZString take = MotionTakeName(mPath.Buffer());
    for (int i = 0; i < total; ++i)
    {
        ReportMarkerProgress(motion, "Loading animation frames in nodes", 50.0f + static_cast<float>(i) * 50.0f / total);
        KeyMarker(nodes[i], take.Buffer(), frames, i, scale, settings.mStart, settings.mFramePeriod);
    }
    StoreImportTake(scene, take.Buffer(), settings);
    if (motion.GetTimeMode() != 0 && scene->GetGlobalTimeSettings())
        scene->GetGlobalTimeSettings()->SetTimeMode(motion.GetTimeMode());
    return true;
}

// ---- writer ----

ZVyxWriterMotionBase::ZVyxWriterMotionBase(ZVyxSdkManager* manager) : ZVyxWriter(manager)
{
    static const char* const kNone[] = {nullptr};
    SetSupportedVersions(kNone);
}

ZVyxWriterMotionBase::~ZVyxWriterMotionBase()
{
    if (mFile) FileClose();
}

bool ZVyxWriterMotionBase::FileCreate(const char* fileName)
{
    if (mFile) FileClose();
    mFailed = false;
    mFile = OpenMotionFile(fileName);
    if (!mFile)
    {
        ReportFileNotCreatable(mStatus, fileName);
        return false;
    }
    return true;
}

bool ZVyxWriterMotionBase::FileClose()
{
    return CloseWrittenFile(mFile, mFailed, mStatus);
}

ZStreamOptions* ZVyxWriterMotionBase::GetWriteOptions()
{
    ZStreamOptionsMotion* options = ZStreamOptionsMotion::Create();
    if (options) SetDefaultWriteOptions(*options);
    return options;
}

bool ZVyxWriterMotionBase::Fail(int status, const char* text)
{
    mFailed = true;
    if (text && *text)
        mStatus.SetErrorCodeWithText(status, text);
    else
        mStatus.SetErrorCode(status);
    return false;
}

bool ZVyxWriterMotionBase::Write(ZVyxScene* scene, ZStreamOptions* options)
{
    PreprocessScene(scene);
    if (!mFile)
    {
        mStatus.SetErrorCode(eFileNotOpened);
        return false;
    }
    if (!options || !options->Is(ZClassIdOf_ZStreamOptionsMotion) || !scene || !scene->GetRootNode())
        return Fail(eStreamOptionsNotSet);
    auto& motion = *static_cast<ZStreamOptionsMotion*>(options);
    const ZVyxMotionExportSettings settings = MotionExportSettings(motion);
    ZVyxNode* root = settings.mFromGlobalPosition ? nullptr : FindRootNode(scene);
    if (!root) root = scene->GetRootNode();

    // The markers: flagged nodes from the root down, parents first, optical references left out.
    ZDynamicArrayTemplate<ZVyxNode*> markers(64);
    ZDynamicArrayTemplate<ZVyxNode*> work(64);
    work.Add(root);
    while (work.GetCount() > 0)
    {
        ZVyxNode* node = work[work.GetCount() - 1];
        work.RemoveAt(work.GetCount() - 1);
        if (node->IsFlagged() && !IsOpticalReference(node) && markers.Add(node) < 0) return Fail(eUnidentifiedError);
        for (int i = node->GetChildCount() - 1; i >= 0; --i)
            if (work.Add(node->GetChild(i)) < 0) return Fail(eUnidentifiedError);
    }
    const int count = markers.GetCount();
    MarkerNames names(count);
    ZMarkerPositions positions(count > 0 ? count : 1);
    if (!names.IsValid() || (count > 0 && !AppendPositions(positions, count))) return Fail(eUnidentifiedError);
    for (int i = 0; i < count; ++i)
    {
        const char* name = markers[i]->GetName();
        const char* colon = std::strrchr(name, ':');
        names[i] = colon ? colon + 1 : name;
    }

    const bool gapsValid = motion.GetOption(ZStreamOptionsMotion::eExportGapsAsValidData) == 1;
    const double scale = motion.GetOption(ZStreamOptionsMotion::eExportC3DRealFormat) == 1 ? -1.0 : 1.0;
    const int frames = settings.mFrameCount;
    auto failed = [&]() {
        return Fail(mFile->GetWriteMessage()[0] ? eUnidentifiedError : eOutOfDiskSpace, mFile->GetWriteMessage());
    };
    if (!mFile->WriteHeader(count, settings.mStart, frames, settings.mFrameRate, scale) ||
        !mFile->WriteMarkerNames(names.Get(), count))
        return failed();
    for (int i = 1; i <= frames; ++i)
    {
        ReportMarkerProgress(motion, "Writing animation frames", static_cast<float>(i) * 100.0f / frames);
        const ZTime time = settings.mStart + settings.mFramePeriod * static_cast<int64_t>(i - 1);
        // Positions relative to the root: its own transform is left out.
        const ZgeAffineMatrix toRoot = root->GetGlobalFromCurrentTake(time).Inverse();
        for (int m = 0; m < count; ++m)
        {
            ZVyxNode* node = markers[m];
            const ZgeTVector t = toRoot.TransformPoint(node->GetGlobalFromCurrentTake(time).GetT());
            double occluded = 0.0;
            if (!gapsValid)
            {
                ZVyxTakeNode* take = node->GetCurrentTakeNode();
                ZFCurve* occlusion = take ? take->GetOcclusion() : nullptr;
                if (occlusion && occlusion->Evaluate(time) > 0.5) occluded = 1.0;
            }
            positions[m].Set(t.mData[0], t.mData[1], t.mData[2], occluded);
        }
        if (!mFile->WriteFrame(positions.Data(), count, time, i)) return failed();
    }
    if (!mFile->EndWrite()) return failed();
    PostprocessScene(scene);
    return true;
}

// ---- the formats ----

using O = ZStreamOptionsMotion;

ZVyxReaderAdaptiveOptics::ZVyxReaderAdaptiveOptics(ZVyxSdkManager* manager, bool mcd) : ZVyxReaderMotionBase(manager)
{
    mKindName = mcd ? "MCD" : "AOA";
    mDescription = mcd ? "Superfluo MCD File Importer" : "Adaptive Optics AOA File Importer";
}

IVyxFileMotionBase* ZVyxReaderAdaptiveOptics::OpenMotionFile(const char* path)
{
    return OpenMarkerFile<ZVyxFileAdaptiveOptics>(path, "r");
}

void ZVyxReaderAdaptiveOptics::SetDefaultReadOptions(ZStreamOptionsMotion& options)
{
    SetMarkerOptions(options, {{O::eImportAsOpticalSegments, 1},
                               {O::eImportExactZeroAsOccluded, 1},
                               {O::eImportSetOccludedToLastValidPosition, 1}});
}

ZVyxReaderMotionAnalysisTrc::ZVyxReaderMotionAnalysisTrc(ZVyxSdkManager* manager) : ZVyxReaderMotionBase(manager)
{
    mKindName = "TRC";
    mDescription = "Motion Analysis TRC File Importer";
}

IVyxFileMotionBase* ZVyxReaderMotionAnalysisTrc::OpenMotionFile(const char* path)
{
    return OpenMarkerFile<ZVyxFileMotionAnalysisTrc>(path, "r");
}

void ZVyxReaderMotionAnalysisTrc::SetDefaultReadOptions(ZStreamOptionsMotion& options)
{
    SetMarkerOptions(options, {{O::eUnusedSegments, 1},
                               {O::eImportAsOpticalSegments, 1},
                               {O::eImportSetOccludedToLastValidPosition, 1}});
    LoadTimeCodeFile(options);
}

void ZVyxReaderMotionAnalysisTrc::LoadTimeCodeFile(ZStreamOptionsMotion& options)
{
    const ZString path = ChangeFileExtension(mPath.Buffer(), ".tc");
    if (mPath.IsEmpty() || !FileExist(path.Buffer())) return;
    const ZString name = ExtractFileName(path.Buffer(), true);
    if (!mLoadTimeCodeFile)
    {
        // Asked, with no as the answer when nobody answers: a file that merely lies beside the
        // TRC file does not move the take on its own.
        ZString text("Load ");
        text += name;
        text += "?";
        if (AskMarkerOptions(options.mCallback2, "Time Code File", text.Buffer(), "Yes", "No", 2) != 1) return;
    }
    FILE* stream = std::fopen(path.Buffer(), "rt");
    if (!stream)
    {
        const ZString text = ZString("Unable to open ") + name;
        AskMarkerOptions(options.mCallback2, "Time Code File", text.Buffer(), "Ok", nullptr, 0);
        return;
    }
    ZTime time;
    if (ZVyxFileMotionAnalysisTrc::ReadTimeCodeFile(stream, time))
        options.SetStartTime(time);
    else
        AskMarkerOptions(options.mCallback2, "Time Code File", (name + " is invalid").Buffer(), "Ok", nullptr, 0);
    std::fclose(stream);
}

ZVyxReaderVicon::ZVyxReaderVicon(ZVyxSdkManager* manager) : ZVyxReaderMotionBase(manager)
{
    mKindName = "C3D";
    mDescription = "Vicon C3D File Importer";
}

IVyxFileMotionBase* ZVyxReaderVicon::OpenMotionFile(const char* path)
{
    return OpenMarkerFile<ZVyxFileVicon>(path, "rb");
}

void ZVyxReaderVicon::SetDefaultReadOptions(ZStreamOptionsMotion& options)
{
    SetMarkerOptions(options, {{O::eUnusedSegments, 1},
                               {O::eImportAsOpticalSegments, 1},
                               {O::eImportSetOccludedToLastValidPosition, 1},
                               {O::eImportActorPrefix, 1}});
    static_cast<ZVyxFileVicon*>(mFile)->ReadTimeCode(options);
}

IVyxFileMotionBase* ZVyxWriterVicon::OpenMotionFile(const char* path)
{
    return OpenMarkerFile<ZVyxFileVicon>(path, "wb");
}

void ZVyxWriterVicon::SetDefaultWriteOptions(ZStreamOptionsMotion& options)
{
    SetMarkerOptions(options, {{O::eUnusedSegments, 1},
                               {O::eExportGapsAsValidData, 0},
                               {O::eExportC3DRealFormat, 1},
                               {O::eExportFromGlobalPosition, 0}});
}

IVyxFileMotionBase* ZVyxWriterAdaptiveOptics::OpenMotionFile(const char* path)
{
    return OpenMarkerFile<ZVyxFileAdaptiveOptics>(path, "w");
}

void ZVyxWriterAdaptiveOptics::SetDefaultWriteOptions(ZStreamOptionsMotion& options)
{
    options.SetOption(ZStreamOptionsMotion::eExportFromGlobalPosition, 0);
}

IVyxFileMotionBase* ZVyxWriterMotionAnalysisTrc::OpenMotionFile(const char* path)
{
    return OpenMarkerFile<ZVyxFileMotionAnalysisTrc>(path, "w");
}

void ZVyxWriterMotionAnalysisTrc::SetDefaultWriteOptions(ZStreamOptionsMotion& options)
{
    SetMarkerOptions(options,
                     {{O::eUnusedSegments, 1}, {O::eExportGapsAsValidData, 0}, {O::eExportFromGlobalPosition, 0}});
}

ZVyxReaderMotionBase* CreateMarkerReader(ZVyxSdkManager* manager, const char* extension)
{
    const ZString e(extension ? extension : "");
    if (e == "aoa" || e == "mcd") return new ZVyxReaderAdaptiveOptics(manager, e == "mcd");
    if (e == "c3d") return new ZVyxReaderVicon(manager);
    if (e == "trc") return new ZVyxReaderMotionAnalysisTrc(manager);
    return nullptr;
}

ZVyxWriterMotionBase* CreateMarkerWriter(ZVyxSdkManager* manager, const char* extension)
{
    const ZString e(extension ? extension : "");
    if (e == "aoa" || e == "mcd") return new ZVyxWriterAdaptiveOptics(manager, e == "mcd");
    if (e == "c3d") return new ZVyxWriterVicon(manager);
    if (e == "trc") return new ZVyxWriterMotionAnalysisTrc(manager);
    return nullptr;
}
} // namespace vyxplugins_200602
