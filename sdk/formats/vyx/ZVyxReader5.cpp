// The VYX 5 reader's frame: the layout rule, the read order of the legacy layout, its model
// records and the hierarchy built from their "Children" lists. Files of the newer layout go to
// the version-6 reader.
#include "sdk/formats/vyx/ZVyxReader5.h"

#include "sdk/base/ZFileUtils.h"
#include "sdk/base/ZHookMemory.h"
#include "sdk/character/ZVyxMarker.h"
#include "sdk/fcurve/ZFCurve.h"
#include "sdk/fcurve/ZFCurveNode.h"
#include "sdk/formats/vyx/ZStreamOptionsVyx.h"
#include "sdk/formats/vyx/ZVyxCameraRecord5.h"
#include "sdk/formats/vyx/ZVyxFormatClasses.h"
#include "sdk/formats/vyx/ZVyxGlobalSettingsBlocks.h"
#include "sdk/formats/vyx/ZVyxReader6.h"
#include "sdk/formats/vyx/ZVyxRecords5.h"
#include "sdk/formats/vyx/ZVyxRecords6CharacterPose.h"
#include "sdk/formats/vyx/ZVyxSceneInfoBlocks.h"
#include "sdk/formats/vyx/ZVyxWriter5.h"
#include "sdk/io/IVyxObject.h"
#include "sdk/io/ZVyxObjectManager.h"
#include "sdk/object/ZClassInfo.h"
#include "sdk/scene/ZVyxCamera.h"
#include "sdk/scene/ZVyxCameraSwitcher.h"
#include "sdk/scene/ZVyxGlobalCameraSettings.h"
#include "sdk/scene/ZVyxLight.h"
#include "sdk/scene/ZVyxLimits.h"
#include "sdk/scene/ZVyxMesh.h"
#include "sdk/scene/ZVyxNode.h"
#include "sdk/scene/ZVyxNodeFinder.h"
#include "sdk/scene/ZVyxNull.h"
#include "sdk/scene/ZVyxNurb.h"
#include "sdk/scene/ZVyxVideo.h"
#include "sdk/scene/ZVyxScene.h"
#include "sdk/scene/ZVyxSceneRoot.h"
#include "sdk/scene/ZVyxTexture.h"
#include "sdk/scene/ZVyxSdkManager.h"
#include "sdk/scene/ZVyxSkeleton.h"
#include "sdk/scene/ZVyxTakeNode.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>

namespace vyxplugins_200602
{
using namespace vyxplugins_200602_ZBaselib;
using vyxplugins_200602_ZFCurve::ZFCurveNode;

// Look-at and up-vector targets named by the models read: the name, with the waiting node as
// the reference.
struct ZVyxReaderVyx::Pending
{
    ZStringList mLookAt;
    ZStringList mUpVector;
    // Cameras whose older record named a background texture (the name is on the camera).
    ZDynamicArrayTemplate<ZVyxCamera*> mBackground{16};
};

// The version-6 reader made here does the file access, holds the warnings and reads the record
// parts both layouts share, so it is needed from FileOpen to the last read and goes with this
// object.
ZVyxReaderVyx::ZVyxReaderVyx(ZVyxSdkManager* manager) : ZVyxReader(manager)
{
    // Names are looked up exactly, in line with ReadLegacyModels, which tells a duplicate by its
    // whole name.
    mNodes.mExact = true;
    mTexturesByName.mExact = true;
    mMaterialsByName.mExact = true;
    mShared = new ZVyxReaderVyx6(manager);
    mPending = new Pending;
}

ZVyxReaderVyx::~ZVyxReaderVyx()
{
    delete mShared;
    delete mPending;
}

// Warn puts this reader's own warnings into the shared reader too, so one list, counted here and
// read with GetWarning, holds those of both.
int ZVyxReaderVyx::GetWarningCount() const
{
    return mShared ? mShared->GetWarningCount() : 0;
}

const char* ZVyxReaderVyx::GetWarning(int index) const
{
    return mShared ? mShared->GetWarning(index) : nullptr;
}

void ZVyxReaderVyx::Warn(const char* text, const char* detail)
{
    mShared->Warn(text, detail);
}

// Copies the shared reader's code and text into this reader's status. The callers do it after a
// failed call only, so a success leaves the earlier status as it was.
void ZVyxReaderVyx::TakeSharedStatus()
{
    mStatus.SetErrorCodeWithText(mShared->GetStatusCode(), mShared->GetStatusText());
}

// ---------------------------------------------------------------------------------------------
// File: as in the version-6 reader

bool ZVyxReaderVyx::FileOpen(const char* fileName)
{
    if (!mShared)
    {
        mStatus.SetErrorCode(eUnidentifiedError);
        return false;
    }
    const bool ok = mShared->FileOpen(fileName);
    if (!ok) TakeSharedStatus();
    return ok;
}

bool ZVyxReaderVyx::FileClose()
{
    const bool ok = mShared && mShared->FileClose();
    if (!ok && mShared) TakeSharedStatus();
    return ok;
}

bool ZVyxReaderVyx::IsFileOpen()
{
    return mShared && mShared->IsFileOpen();
}

void ZVyxReaderVyx::GetFileVersion(int& major, int& minor, int& revision) const
{
    if (mShared)
        mShared->GetFileVersion(major, minor, revision);
    else
        major = minor = revision = 0;
}

bool ZVyxReaderVyx::GetDefaultRenderResolution(ZString& camera, ZString& mode, double& width, double& height) const
{
    return mShared && mShared->GetDefaultRenderResolution(camera, mode, width, height);
}

bool ZVyxReaderVyx::RewriteSummary(ZStreamOptionsVyx* options)
{
    return mShared && mShared->RewriteSummary(options);
}

// A null file stands for the one FileOpen opened. The layout is set before the shared reader is
// asked, because its property readers depend on it. A file with no section open has its main
// section opened and closed again for this; one already in a section is judged where it stands.
ZStreamOptions* ZVyxReaderVyx::GetReadOptions(IVyxObject* file, bool parse)
{
    if (!mShared) return nullptr;
    IVyxObject* target = file ? file : mShared->mOwnFile;
    // The layout steers the content scan of the property readers.
    if (target) DetermineLayout(*target, target->GetCurrentSection() < 0);
    ZStreamOptions* options = mShared->GetReadOptions(file, parse);
    if (!options) TakeSharedStatus();
    return options;
}

// ---------------------------------------------------------------------------------------------
// Layout

bool ZVyxReaderVyx::IsLegacyLayout(int version, bool hasDefinitions)
{
    // The version is major * 1000 + minor * 100 + revision: 5800 gives 5, 8, 0 and 5799 gives 5,
    // 7, 99. Below 5.8.0 the layout is legacy (5799), above it the newer one (5801, 6100). At
    // exactly 5800 the version does not settle it, and the presence of "Definitions" decides.
    const int major = version / 1000, minor = (version % 1000) / 100, revision = version % 100;
    if (major != 5) return major < 5;
    if (minor != 8) return minor < 8;
    if (revision != 0) return false;
    return !hasDefinitions;
}

// The result is stored on the file object, where Read and ReadModel ask for it with
// UsesLegacyProperties. With mayOpen the main section is opened just for the look and closed
// again; if it does not open, the setting stays unchanged.
void ZVyxReaderVyx::DetermineLayout(IVyxObject& file, bool mayOpen)
{
    if (mayOpen)
    {
        if (!file.OpenMainSection()) return;
        file.SetLegacyProperties(IsLegacyLayout(file.GetCurrentSectionVersion(), file.FieldGetInstanceCount("Definitions") > 0));
        file.CloseSection();
        return;
    }
    file.SetLegacyProperties(IsLegacyLayout(file.GetCurrentSectionVersion(), file.FieldGetInstanceCount("Definitions") > 0));
}

// ---------------------------------------------------------------------------------------------
// Read

bool ZVyxReaderVyx::Read(ZVyxScene* scene, ZStreamOptions* options, IVyxObject* file)
{
    // Finds the layout, then either hands the whole read to the version-6 reader or runs
    // ReadLegacy here. In a legacy read the failures up to the password check return before the
    // scene is touched, since ReadLegacy is what clears it.
    mOptions = nullptr;
    if (!scene || !mShared) return false;
    mShared->mWarnings.Clear();
    mShared->ClearMessageText();
    // The shared reader's warnings are this reader's message text, however the read ends.
    struct TakeWarnings
    {
        ZVyxReaderVyx& mReader;
        ZString mMissing; // the sections a cut file lacks come first
        // Runs at each return below this point, once the shared reader has gathered its warnings.
        // StartMessageText overwrites the old text, so it has to come before the warnings are
        // added.
        ~TakeWarnings()
        {
            ZString warnings;
            mReader.mShared->GetMessageText(warnings);
            mReader.StartMessageText(mMissing.Buffer());
            mReader.mMessageText += warnings;
        }
    } takeWarnings{*this, ZString()};
    mShared->mRestoredMedia.Clear();
    mShared->mMediaFailure.Clear();
    // An options object of another class counts as none, and the read ends with
    // eStreamOptionsNotSet.
    auto* vyxOptions = options && options->Is(ZClassIdOf_ZStreamOptionsVyx) ? static_cast<ZStreamOptionsVyx*>(options)
                                                                          : nullptr;
    if (!vyxOptions)
    {
        mStatus.SetErrorCode(eStreamOptionsNotSet);
        return false;
    }
    IVyxObject* target = file ? file : mShared->mOwnFile;
    if (!target)
    {
        mStatus.SetErrorCode(eFileNotOpened);
        return false;
    }
    // Remembered because it decides three things: whether the main section is opened here, how the
    // layout is found and whether the read position is reset.
    const bool wasOpen = target->GetCurrentSection() >= 0;
    if (!wasOpen && !target->OpenMainSection())
    {
        const int code = target->GetLastErrorID();
        mStatus.SetErrorCodeWithText(StatusOfFileError(code), target->GetLastErrorString());
        return false;
    }
    takeWarnings.mMissing = target->GetMissingSectionsText();
    // A caller's file positioned in a section keeps its property layout; the records there say
    // which layout the scene has.
    bool legacy = false;
    // In a caller's section the version number is not asked: the scene is legacy when the section
    // holds neither "Objects" nor "Definitions". Otherwise the rule of IsLegacyLayout applies, and
    // its answer is read back from the file object.
    if (wasOpen && file)
        legacy = target->FieldGetInstanceCount("Objects") == 0 && target->FieldGetInstanceCount("Definitions") == 0;
    else
    {
        DetermineLayout(*target, false);
        legacy = target->UsesLegacyProperties();
    }
    if (!legacy)
    {
        // The newer layout is that of version 6.
        const bool ok = mShared->Read(scene, options, file);
        if (!ok) TakeSharedStatus();
        return ok;
    }
    // A file of the reader's own that was already open may stand past its first fields. ReadLegacy
    // does not reset the position before its position 0, so without this the first searches could
    // start too late.
    if (wasOpen && !file) target->FieldReadResetPosition();
    // The password is checked for the reader's own file, not for a caller's. On a mismatch an
    // event is posted and the protection asked again: if a handler has lifted it the read goes on,
    // otherwise it ends with eWrongPassword.
    if (!file && target->IsPasswordProtected() && !target->CheckPassword(vyxOptions->GetPassword().Buffer()))
    {
        ZVyxObjectManager::Post(target, kVyxEventWrongPassword);
        if (target->IsPasswordProtected())
        {
            mStatus.SetErrorCode(eWrongPassword);
            return false;
        }
    }
    // The shared reader's parts work on its own mFile and mOptions, so both point at this read's
    // file and options while ReadLegacy runs. Its former file is put back afterwards, which
    // matters when the caller gave a file object, and the options pointer is cleared because the
    // options are the caller's.
    IVyxObject* sharedFile = mShared->mFile;
    mLegacyLayout = true;
    mFile = mShared->mFile = target;
    mOptions = mShared->mOptions = vyxOptions;
    const bool ok = ReadLegacy(scene);
    mShared->mFile = sharedFile;
    mShared->mOptions = nullptr;
    mFile = nullptr;
    mOptions = nullptr;
    mLegacyLayout = false;
    return ok;
}

// Reads a whole legacy scene in place of what the scene held. The lists of an earlier read are
// emptied along with it, because they hold pointers to that read's objects.
bool ZVyxReaderVyx::ReadLegacy(ZVyxScene* scene)
{
    scene->Clear();
    mNodes.Clear();
    mFileOrder.Clear();
    mPending->mLookAt.Clear();
    mPending->mUpVector.Clear();
    mPending->mBackground.Clear();
    mTextures.Clear();
    mTexturesByName.Clear();
    mMaterialsByName.Clear();
    mUsedTextures.Clear();
    bool ok = true;
    // The order of reading is that of mReadPosition, not of the rows: the table is gone through
    // once per position. A row with position 2 is read after those with 0 and 1 wherever it
    // stands, and a row without a read function is passed over.
    for (int position = 0; position < int(kVyx5RecordCount); ++position)
        for (const ZVyx5RecordRow& row : ZVyx5RecordTable::kRows)
        {
            if (row.mReadPosition != position || !row.mRead) continue;
            if (position > 0) mFile->FieldReadResetPosition();
            // A row with a negative mOption is read in any case, another one when its option is
            // on. The call stands left of the && so that one failure does not keep later records
            // from being read, while ok stays false once it is.
            if (row.mOption < 0 || mOptions->GetOption(row.mOption)) ok = row.mRead(*this, scene) && ok;
        }
    // Damage to the file need not show in what a row's function returns, so the file's last error
    // is asked once at the end.
    if (mFile->GetLastErrorID() == ZVyxErrorCodes::eCorrupted)
    {
        mStatus.SetErrorCodeWithText(eFileCorrupted, mFile->GetLastErrorString());
        ok = false;
    }
    // Called after a failed read as well and told the outcome. Its own failure is taken over only
    // when nothing failed before, so that an earlier status is not overwritten.
    if (!mShared->SettleReadMedia(ok) && ok)
    {
        TakeSharedStatus();
        ok = false;
    }
    if (!ok)
    {
        // Half a scene is no scene: what was read goes, and the status says so.
        scene->Clear();
        mNodes.Clear();
        mFileOrder.Clear();
        ZString text(mStatus.GetErrorText());
        text += "; the scene was left empty";
        mStatus.SetErrorCodeWithText(mStatus.GetErrorCode(), text.Buffer());
    }
    return ok;
}

void ZVyxReaderVyx::ReadModelRecords(ZVyxScene* scene)
{
    // The order of the steps counts. Models refer to each other by name, so the records are all
    // read before ResolveChildren links them, and ResolveTargets comes later still because it
    // looks names up in the tree below the root.
    ReadLegacyModels();
    ZVyxNode* root = scene->GetRootNode();
    if (root)
    {
        // The name has to lead to this scene's root, so an object already registered under it is
        // taken out first.
        if (void* old = mFile->FindObject("Model::Scene")) mFile->UnregisterObject(old);
        mShared->Register("Model::Scene", root);
        ResolveChildren(root);
        if (mOptions->GetOption(ZStreamOptionsVyx::eDeformers)) ResolveLinks();
        ResolveTargets(root);
    }
    // The merge may destroy what the read's lists hold.
    mTexturesByName.Clear();
    mMaterialsByName.Clear();
    mUsedTextures.Clear();
    mShared->MergeDuplicates(scene, true);
    mShared->MergeDuplicates(scene, false);
    // After the merge, which may destroy a twin a camera would otherwise name.
    ResolveBackgroundTextures(scene);
}

void ZVyxReaderVyx::ReadLegacyModels()
{
    // Makes a node for each "Model" record it accepts, reads the record into it and registers it
    // under its name. A skipped record still passes through FieldReadEnd, so that the next
    // FieldReadBegin finds the record after it. Children are kept as names here; ResolveChildren
    // links them.
    const int count = mFile->FieldGetInstanceCount("Model");
    ReportProgress(0, "Retrieving models", nullptr, 0.0f);
    // The names read so far: asking the map after each record would sort it again each time.
    using Text = std::basic_string<char, std::char_traits<char>, vyxplugins_200602_ZBaselib::ZHookAllocator<char>>;
    struct TextHash
    {
        size_t operator()(const Text& text) const { return std::hash<std::string_view>()(text); }
    };
    std::unordered_set<Text, TextHash, std::equal_to<Text>, vyxplugins_200602_ZBaselib::ZHookAllocator<Text>> read;
    for (int i = 0; i < count; ++i)
    {
        // With 4 records the progress goes 0, 25, 50, 75. A count of 0 does not enter the loop, so
        // nothing is divided by it.
        ReportProgress(0, nullptr, nullptr, float(i) * 100.0f / float(count));
        if (!mFile->FieldReadBegin("Model")) break;
        const ZString name(mFile->FieldReadS());
        // A second record of one name would clash with the first in the scene.
        const bool duplicate = read.count(Text(name.Buffer())) > 0;
        if (duplicate) Warn("Model of a name already read skipped", name.Buffer());
        ZVyxNode* node = duplicate ? nullptr : mManager->CreateNode(name.Buffer());
        // A node has to be in both lists: mNodes finds it by name and mFileOrder keeps the order
        // of the records. When the second Add fails the first is undone, and the Find test makes
        // sure that the entry removed is this node's own. The node is then destroyed, and the rest
        // of the loop treats the record as skipped.
        if (node && (mNodes.Add(name.Buffer(), node) < 0 || mFileOrder.Add(node) < 0))
        {
            if (mNodes.Find(name.Buffer()) == node) mNodes.Remove(name.Buffer());
            mManager->DestroyNode(node, false);
            node = nullptr;
        }
        // Noted only for a node that was kept, so a later record of the same name is still read
        // when this one could not be stored.
        if (node) read.insert(Text(name.Buffer()));
        if (node && mFile->FieldReadBlockBegin())
        {
            ReadModel(node);
            mFile->FieldReadBlockEnd();
        }
        mFile->FieldReadEnd();
        if (node) mShared->Register(name.Buffer(), node);
    }
}

// A property's values fill at most its value buffer.
static_assert(sizeof(std::array<double, 8>) >= ZProperty::kValueBufferSize);

// Fills the node from the record the caller has opened. ReadNodeAttribute comes before the
// channels because it notes the attribute's values in mRecordValues, and the loop at the end
// compares them with what the channels left there.
bool ZVyxReaderVyx::ReadModel(ZVyxNode* node)
{
    // A record without "Version" counts as 100 and so as older; 231 is older too, 232 is not.
    node->SetOlderVersion(mFile->FieldReadNamedI("Version", 100) < 232);
    mShared->ReadVisibilityAndShading(node);
    mShared->ReadCulling(node);
    ReadLookAt(node);
    ReadChildren(node);
    ReadNodeAttribute(node);
    // The property layout need not match the record layout: for a caller's file already in a
    // section, Read leaves this setting alone and judges the records separately. A legacy record
    // can therefore carry the newer property block, which the shared reader reads.
    const bool legacy = mFile->UsesLegacyProperties();
    if (legacy)
    {
        ReadLimits(node);
        if (mOptions->GetOption(ZStreamOptionsVyx::ePivots)) ReadPivots(node);
        ReadUserProperties(node);
    }
    else
        mShared->ReadModelProperties(node);
    node->SetMultiLayer(mFile->FieldReadNamedI("MultiLayer", 1) != 0);
    node->SetMultiTake(mFile->FieldReadNamedI("MultiTake", 0));
    // Channels the record does not hold keep their defaults and do not override its fields.
    const bool channels = mFile->FieldGetInstanceCount("Channel") > 0;
    mShared->ReadDefaultTakeChannels(node);
    if (legacy && channels) CopyDefaultTakeToProperties(node);
    // A channel holds a float: a value it gave back only rounded to one is the record's double.
    for (RecordValue& record : mRecordValues)
    {
        // If the record says 0.1 and the channel gave back 0.10000000149011612, that equals
        // double(float(0.1)) and the component is set to 0.1 again. A channel value of 0.2 does
        // not match and stays. Components the property does not have are 0 on both sides and
        // change nothing.
        std::array<double, 8> now{};
        if (!record.mProperty->GetValueAsDoubles(now.data())) continue;
        bool rounded = false;
        for (size_t k = 0; k < now.size(); ++k)
            if (now[k] != record.mValue[k] && now[k] == double(float(record.mValue[k])))
            {
                now[k] = record.mValue[k];
                rounded = true;
            }
        if (rounded) record.mProperty->SetValueAsDoubles(now.data());
    }
    // Emptied here because the entries point into this node's attribute. A mesh record returns
    // from ReadNodeAttribute before the list is cleared there and would otherwise meet the entries
    // of the model before it.
    mRecordValues.clear();
    return true;
}

void ZVyxReaderVyx::ReadLookAt(ZVyxNode* node)
{
    if (mFile->FieldReadBegin("LookAtModel"))
    {
        // The target's record may come later in the file, so its name is kept with this node's
        // address as the list's integer reference. ResolveTargets turns the number back into a
        // node; ForgetPending sets it to 0 when the node is destroyed first.
        mPending->mLookAt.Add(mFile->FieldReadS(), reinterpret_cast<intptr_t>(node));
        mFile->FieldReadEnd();
    }
    mShared->ReadTargetRotations(node);
    if (mFile->FieldReadBegin("UpVectorModel"))
    {
        mPending->mUpVector.Add(mFile->FieldReadS(), reinterpret_cast<intptr_t>(node));
        mFile->FieldReadEnd();
    }
}

void ZVyxReaderVyx::ReadChildren(ZVyxNode* node)
{
    // The names are kept as written; ResolveChildren gives them the "Model::" prefix for its
    // lookup. Reading ends at the count or at the first empty name, whichever comes first, so
    // names behind an empty one are not taken.
    if (!mFile->FieldReadBegin("Children")) return;
    const int count = mFile->FieldReadGetCount();
    for (int i = 0; i < count; ++i)
    {
        const char* name = mFile->FieldReadS();
        if (!name || !*name) break;
        node->AddChildName(name);
    }
    mFile->FieldReadEnd();
}

void ZVyxReaderVyx::ReadLimits(ZVyxNode* node)
{
    if (!mFile->FieldReadBegin("Limits")) return;
    if (mFile->FieldReadBlockBegin())
    {
        ZVyxLimitsAccessor limits(&node->GetLimits());
        // Index c in these tables is also the channel ELimitChannel(c), in the order translation,
        // rotation, scaling. The rows have to stay in the order of that enum.
        static const char* const kAuto[] = {"TAuto", "RAuto", "SAuto"};
        static const char* const kEnable[] = {"TEnable", "REnable", "SEnable"};
        static const char* const kDefaults[3][3] = {{"TXDefault", "TYDefault", "TZDefault"},
                                                    {"RXDefault", "RYDefault", "RZDefault"},
                                                    {"SXDefault", "SYDefault", "SZDefault"}};
        for (int c = 0; c < 3; ++c)
            limits.SetAuto(ELimitChannel(c), mFile->FieldReadNamedI(kAuto[c], 1) != 0);
        for (int c = 0; c < 3; ++c)
            limits.SetEnable(ELimitChannel(c), mFile->FieldReadNamedI(kEnable[c], 0) != 0);
        for (int c = 0; c < 3; ++c)
        {
            // A default the record lacks is the value that changes nothing, 1 for scaling and 0
            // for the other two: a record with an SXDefault of 2 alone gives a scaling default of
            // (2, 1, 1).
            const double neutral = c == eLIMIT_SCALING ? 1.0 : 0.0;
            ZgeTVector v(neutral, neutral, neutral, 0.0);
            for (int a = 0; a < 3; ++a)
                v.mData[a] = mFile->FieldReadNamedD(kDefaults[c][a], neutral);
            limits.SetDefault(ELimitChannel(c), v);
        }
        limits.SetRotationType(mFile->FieldReadNamedI("RType", 1));
        limits.SetRotationClampType(mFile->FieldReadNamedI("RClampType", 0));
        ZgeTVector axis(0.0, 0.0, 0.0, 0.0);
        axis.mData[0] = mFile->FieldReadNamedD("RXAxis", 0.0);
        axis.mData[1] = mFile->FieldReadNamedD("RYAxis", 0.0);
        axis.mData[2] = mFile->FieldReadNamedD("RZAxis", 0.0);
        limits.SetRotationAxis(axis);
        limits.SetAxisLength(mFile->FieldReadNamedD("AxisLen", 1.0));
        mFile->FieldReadBlockEnd();
    }
    mFile->FieldReadEnd();
}

void ZVyxReaderVyx::ReadPivots(ZVyxNode* node)
{
    if (!mFile->FieldReadBegin("Pivots")) return;
    if (mFile->FieldReadBlockBegin())
    {
        // The two sets have the same fields under different block names. A set whose block is
        // missing keeps what the node already has, and the other one is still read.
        for (int set = 0; set < 2; ++set)
        {
            if (!mFile->FieldReadBegin(ZVyxWriterVyx::kPivotSetNames[set])) continue;
            if (mFile->FieldReadBlockBegin())
            {
                if (mFile->FieldReadBegin("PivotEnabled"))
                {
                    // The sense is turned round: a "PivotEnabled" of 0 stores state 1, and another
                    // value stores state 0.
                    node->SetPivotState(set, mFile->FieldReadI() == 0 ? 1 : 0);
                    mFile->FieldReadEnd();
                }
                for (const ZVyxWriterVyx::PivotField& field : ZVyxWriterVyx::kPivotFields)
                {
                    // In place: the fourth component stays.
                    ZgeTVector v = (node->*field.mGet)(set);
                    if (!mFile->FieldReadBegin(field.mName)) continue;
                    mFile->FieldReadDoubles(v.mData, 3);
                    mFile->FieldReadEnd();
                    (node->*field.mSet)(set, v);
                }
                mFile->FieldReadBlockEnd();
            }
            mFile->FieldReadEnd();
        }
        mFile->FieldReadBlockEnd();
    }
    mFile->FieldReadEnd();
}

namespace
{
// The "Size" and "Color" of a version-5 "Properties" block; false, outputs untouched, without one.
bool ReadVyx5Properties(IVyxObject& file, double& size, double* color)
{
    if (!file.FieldReadBegin("Properties")) return false;
    const bool block = file.FieldReadBlockBegin();
    if (block)
    {
        // The caller's values serve as defaults, so a block without "Size" or "Color" leaves them
        // as they came in. A null color means the attribute has none to set, and the field is not
        // looked for.
        size = file.FieldReadNamedD("Size", size);
        if (color && file.FieldReadBegin("Color"))
        {
            file.FieldReadDoubles(color, 3);
            file.FieldReadEnd();
        }
        file.FieldReadBlockEnd();
    }
    file.FieldReadEnd();
    return block;
}

enum class EVyx5Kind
{
    eNull,
    eNurb,
    ePatch,
    eMarker,
    eSkeleton,
    eLight,
    eCamera,
    eOptical
};

// A text of the "Type" field with the kind of attribute it stands for. mSubType is the marker or
// skeleton type to set; the other kinds do not use it and have 0.
struct Vyx5TypeText
{
    const char* mText;
    EVyx5Kind mKind;
    int mSubType;
};

// Compared byte for byte; "Mesh" is not here: a mesh record has no "Type".
constexpr Vyx5TypeText kVyx5TypeTexts[] = {
    {"Null", EVyx5Kind::eNull, 0},
    {"Marker", EVyx5Kind::eMarker, ZVyxMarker::eStandard},
    {"OpticalMarker", EVyx5Kind::eMarker, ZVyxMarker::eOptical},
    {"IKEffector", EVyx5Kind::eMarker, ZVyxMarker::eIKEffector},
    {"FKEffector", EVyx5Kind::eMarker, ZVyxMarker::eFKEffector},
    {"Root", EVyx5Kind::eSkeleton, ZVyxSkeleton::eROOT},
    {"Limb", EVyx5Kind::eSkeleton, ZVyxSkeleton::eLIMB},
    {"LimbNode", EVyx5Kind::eSkeleton, ZVyxSkeleton::eLIMB_NODE},
    {"Light", EVyx5Kind::eLight, 0},
    {"Camera", EVyx5Kind::eCamera, 0},
    {"Optical", EVyx5Kind::eOptical, 0},
    {"Nurb", EVyx5Kind::eNurb, 0},
    {"Patch", EVyx5Kind::ePatch, 0},
};
} // namespace

// Makes the attribute that the record's "Type" names, fills it and gives it to the node. An
// unknown type, or a surface while geometry is switched off, leaves the node without an attribute.
// That is not a failure, and the result is still true.
bool ZVyxReaderVyx::ReadNodeAttribute(ZVyxNode* node)
{
    if (!mFile->FieldReadBegin("Type"))
    {
        ZVyxMesh* mesh = mManager->CreateMesh();
        if (mesh)
        {
            ReadMesh(mesh);
            node->SetNodeAttribute(mesh);
        }
        // Emptied on both ways out of this method, so that nothing gathered for this record
        // reaches the next model.
        mTextures.Clear();
        return true;
    }
    const ZString type(mFile->FieldReadS());
    mFile->FieldReadEnd();
    const Vyx5TypeText* text = nullptr;
    for (const Vyx5TypeText& row : kVyx5TypeTexts)
        if (std::strcmp(row.mText, type.Buffer()) == 0) text = &row;
    ZVyxNodeAttribute* attribute = nullptr;
    // An unknown text is sent to eOptical, where the test of text keeps the attribute null. The
    // cases that use text->mSubType or text->mKind are therefore reached only with a row found.
    switch (text ? text->mKind : EVyx5Kind::eOptical)
    {
    case EVyx5Kind::eNull:
        if (ZVyxNull* null = mManager->CreateNull())
        {
            double size = null->GetSize();
            if (ReadVyx5Properties(*mFile, size, nullptr)) null->SetSize(size);
            attribute = null;
        }
        break;
    case EVyx5Kind::eMarker:
        if (ZVyxMarker* marker = mManager->CreateMarker())
        {
            marker->SetType(ZVyxMarker::EMarkerType(text->mSubType));
            attribute = marker;
        }
        break;
    case EVyx5Kind::eSkeleton:
        if (ZVyxSkeleton* skeleton = mManager->CreateSkeleton())
        {
            skeleton->SetSkeletonType(text->mSubType);
            // The length is read for "Limb" alone, not for "LimbNode" or "Root". Without the field
            // the skeleton's own length is set again.
            if (text->mSubType == ZVyxSkeleton::eLIMB)
                skeleton->SetLimbLength(mFile->FieldReadNamedD("LimbLength", skeleton->GetLimbLength()));
            // The skeleton's present size and color are the starting values, so a "Properties"
            // block that holds just one of them leaves the other unchanged. A "Root" takes the
            // size but not the color.
            double size = skeleton->GetSize();
            const ZVyxColor old = skeleton->GetLimbNodeColor();
            double color[3] = {old.mRed, old.mGreen, old.mBlue};
            if (ReadVyx5Properties(*mFile, size, color))
            {
                skeleton->SetSize(size);
                if (text->mSubType != ZVyxSkeleton::eROOT)
                    skeleton->SetLimbNodeColor(ZVyxColor(color[0], color[1], color[2], 1.0));
            }
            attribute = skeleton;
        }
        break;
    case EVyx5Kind::eLight:
        if (auto* light = static_cast<ZVyxLight*>(ZVyxNode::CreateLightOf(mManager)))
        {
            light->SetLightType(mFile->FieldReadNamedI("LightType", light->GetLightType()));
            light->SetCastLightOnObject(mFile->FieldReadNamedI("CastLight", 1) != 0);
            attribute = light;
        }
        break;
    case EVyx5Kind::eCamera:
        if (auto* camera = static_cast<ZVyxCamera*>(ZVyxNode::CreateCameraOf(mManager)))
        {
            // An older record names a texture of the scene as its background, found once all are read.
            ZString background;
            ReadCameraVyx5(*mFile, *camera, mLegacyLayout, &background);
            // Only the camera's address is listed, since ReadCameraVyx5 leaves the name on the
            // camera. ResolveBackgroundTextures works through this list after the merge, and
            // ForgetPending takes out cameras that were destroyed before that.
            if (!background.IsEmpty()) mPending->mBackground.Add(camera);
            attribute = camera;
        }
        break;
    case EVyx5Kind::eOptical:
        if (text) attribute = mManager->CreateOpticalReference();
        break;
    case EVyx5Kind::eNurb:
    case EVyx5Kind::ePatch:
    {
        // The surface's own fields as the shared reader reads them, then the VYX 5 geometry fields.
        auto surface = [this](auto* made, auto read) -> ZVyxNodeAttribute*
        {
            if (!made) return nullptr;
            (mShared->*read)(made);
            ReadSurfaceGeometry(made);
            return made;
        };
        if (!mOptions->GetOption(ZStreamOptionsVyx::eGeometry))
            break;
        else if (text->mKind == EVyx5Kind::eNurb)
            attribute = surface(mManager->CreateNurb(), &ZVyxReaderVyx6::ReadNurb);
        else
            attribute = surface(mManager->CreatePatch(), &ZVyxReaderVyx6::ReadPatch);
        break;
    }
    }
    // Taken once the record's fields are in the attribute and before ReadModel reads the channels,
    // so the values are the record's own doubles. A property that cannot give its value as doubles
    // is left out and keeps whatever a channel sets.
    mRecordValues.clear();
    if (attribute)
    {
        ZDynamicArrayTemplate<ZProperty*> properties(16);
        attribute->GetPropertyList(properties);
        for (ZProperty* property : properties)
        {
            RecordValue record{property, {}};
            if (property && property->GetValueAsDoubles(record.mValue.data()))
                mRecordValues.push_back(record);
        }
        node->SetNodeAttribute(attribute);
    }
    mTextures.Clear();
    return true;
}

void ZVyxReaderVyx::CopyDefaultTakeToProperties(ZVyxNode* node)
{
    // Carries the curve values of the default take over to the node's properties, finding each
    // channel by the path made from the property's name. A property without a channel keeps its
    // value, and without a take or its curve tree nothing is done.
    ZVyxTakeNode* take = node->GetDefaultTakeNode();
    ZFCurveNode* tree = take ? take->GetCurveNode() : nullptr;
    if (!tree) return;
    ZDynamicArrayTemplate<ZProperty*> properties(16);
    node->GetPropertyList(properties);
    for (ZProperty* property : properties)
    {
        if (!property) continue;
        const ZString path = ZVyxTakeNodeContainer::GetPropertyChannelName(property->GetName());
        ZFCurveNode* channel = tree->FindByPath(path.Buffer());
        if (!channel) continue;
        // Three children or more mean a curve for each component. The property's present value is
        // read first, so a component without a curve keeps it: with a curve of value 5 on the
        // second child alone, (1, 2, 3) becomes (1, 5, 3).
        if (channel->GetCount() >= 3)
        {
            double values[4] = {0.0, 0.0, 0.0, 0.0};
            if (!property->GetValueAsDoubles(values)) continue;
            for (int i = 0; i < 3; ++i)
                if (ZFCurveNode* child = channel->Get(i); child && child->GetFCurve())
                    values[i] = child->GetFCurve()->GetValue();
            property->SetValueAsDoubles(values);
        }
        else if (channel->GetFCurve())
            property->SetValueAsDouble(channel->GetFCurve()->GetValue());
    }
}

// ---------------------------------------------------------------------------------------------
// Hierarchy

bool ZVyxReaderVyx::ResolveChildren(ZVyxNode* root)
{
    // Links the nodes by the names ReadChildren kept, which needs mNodes to hold the whole file's
    // models. A name that no record had is passed over without a warning.
    for (int i = 0; i < mNodes.GetCount(); ++i)
    {
        auto* node = static_cast<ZVyxNode*>(mNodes.GetAt(i));
        for (int c = 0; node && c < node->GetChildNameCount(); ++c)
        {
            const ZString name = MakePrefixedName("Model::", node->GetChildName(c));
            auto* child = static_cast<ZVyxNode*>(mNodes.Find(name.Buffer()));
            if (!child) continue;
            // A list naming the node itself or one of its ancestors would make a cycle: the node
            // refuses it (the walk up is skipped for a child without children, so a chain
            // listed from the top costs one step per link).
            if (!node->AddChild(child)) Warn("Child refused, it would make a cycle", name.Buffer());
        }
    }
    // The nodes no list names, and those whose parent refused them, go below the root in the
    // order of their records, which is the order they had there.
    ZDynamicArrayTemplate<const void*> destroyed(16);
    for (int i = 0; i < mFileOrder.GetCount(); ++i)
    {
        auto* node = mFileOrder.GetAt(i);
        // A null entry is a node destroyed with the subtree of an earlier refused one. A node with
        // a parent was placed by that parent's list and needs nothing here.
        if (!node || node->GetParent()) continue;
        if (root->AddChild(node)) continue;
        Warn("Model refused by the scene", node->GetName());
        // The subtree goes with it: none of its nodes may stay in the map or the registry.
        for (int j = 0; j < mNodes.GetCount(); ++j)
        {
            auto* member = static_cast<ZVyxNode*>(mNodes.GetAt(j));
            bool inside = false;
            // Walks up from the member to see whether it is the refused node or lies below it. A
            // slot emptied by an earlier removal ends the walk at once with inside still false.
            for (ZVyxNode* up = member; up && !inside; up = up->GetParent())
                inside = up == node;
            if (!inside) continue;
            mFile->UnregisterObject(member->GetPropertyHandler());
            destroyed.Add(member);
            if (ZVyxCamera* camera = member->GetCamera()) destroyed.Add(camera);
            // The entries are set to null and not removed, so that the indexes of the two running
            // loops still fit both lists.
            mNodes[j] = nullptr;
            mFileOrder.SetAt(mFileOrder.Find(member), nullptr);
        }
        // Comes after the loop because that still reads the parents, cameras and property handlers
        // of the nodes destroyed here.
        mManager->DestroyNode(node, true);
    }
    if (destroyed.GetCount() > 0) ForgetPending(destroyed);
    // A chain deeper than the limit is cut; each piece cut off goes below the root, like a child
    // its parent refused.
    RefuseLinksPastDepthLimit(
        root, [this](ZVyxNode* node) { Warn("Child refused, the hierarchy would be too deep", node->GetName()); },
        true);
    return true;
}

void ZVyxReaderVyx::ForgetPending(ZDynamicArrayTemplate<const void*>& destroyed)
{
    // The addresses belong to objects that no longer exist, so they are compared but not followed.
    // Sorting them lets each waiting entry be tested with a binary search.
    std::sort(destroyed.Data(), destroyed.Data() + destroyed.GetCount());
    const void* const* begin = destroyed.Data();
    const void* const* end = begin + destroyed.GetCount();
    auto gone = [begin, end](const void* p) { return std::binary_search(begin, end, p); };
    // The entries stay in their lists with a reference of 0, which ResolveTargets passes over.
    for (ZStringList* list : {&mPending->mLookAt, &mPending->mUpVector})
        for (int i = 0; i < list->GetCount(); ++i)
            if (gone(reinterpret_cast<const void*>(list->GetReferenceAt(i)))) list->SetReferenceAt(i, 0);
    ZDynamicArrayTemplate<ZVyxCamera*>& cameras = mPending->mBackground;
    // Closes the gaps in place, keeping the order: of cameras A, B and C with B gone, A stays, C
    // moves to index 1 and the count becomes 2.
    int kept = 0;
    for (int i = 0; i < cameras.GetCount(); ++i)
        if (!gone(cameras[i])) cameras[kept++] = cameras[i];
    cameras.SetCount(kept);
}

void ZVyxReaderVyx::ResolveTargets(ZVyxNode* root)
{
    // Every target is looked up by name: one index of the tree, not a walk of it per target.
    std::optional<ZVyxNodeNameIndex> nodes;
    for (int pass = 0; pass < 2; ++pass)
    {
        const ZStringList& list = pass == 0 ? mPending->mLookAt : mPending->mUpVector;
        for (int i = 0; i < list.GetCount(); ++i)
        {
            auto* node = reinterpret_cast<ZVyxNode*>(list.GetReferenceAt(i));
            // A reference of 0 is a node that was destroyed, and a node without a scene root did
            // not end up in the scene. Neither gets a target.
            if (!node || !node->GetSceneRoot()) continue;
            // Built at the first entry that needs it, so a file without targets does not pay for
            // the index. The tree must not change while the passes run, or the index would no
            // longer fit it.
            if (!nodes) nodes.emplace(root);
            ZVyxNode* target = nodes->Find(list.GetStringAt(i)->Buffer());
            if (!target) continue;
            if (pass == 0)
                node->SetLookAtNode(target);
            else
                node->SetUpVectorNode(target);
        }
    }
}

void ZVyxReaderVyx::ResolveBackgroundTextures(ZVyxScene* scene)
{
    ZVyxSceneRoot* root = scene->GetSceneRoot();
    if (!root || mPending->mBackground.GetCount() == 0) return;
    // The textures by name, the last of a name counting; and the cameras asked for, sorted, so
    // that only cameras of nodes still in the scene are visited.
    ZNamePointerMap textures(20);
    textures.mExact = true;
    // Going down from the end and adding a name just once keeps the last of each: of textures
    // named A, B, A, the one at index 2 answers for A.
    for (int t = root->GetTextureCount() - 1; t >= 0; --t)
        if (ZVyxTakeNodeContainer* texture = root->GetTexture(t); texture && !textures.Find(texture->GetName()))
            textures.Add(texture->GetName(), texture);
    ZDynamicArrayTemplate<ZVyxCamera*>& asked = mPending->mBackground;
    std::sort(asked.Data(), asked.Data() + asked.GetCount());
    for (ZVyxNode* node : mFileOrder)
    {
        ZVyxCamera* camera = node ? node->GetCamera() : nullptr;
        if (!camera || !std::binary_search(asked.Data(), asked.Data() + asked.GetCount(), camera)) continue;
        const char* name = camera->GetBackgroundTextureName();
        auto* texture = static_cast<ZVyxTakeNodeContainer*>(name ? textures.Find(name) : nullptr);
        // A texture merged into its twin left its name in the file's registry, leading there.
        if (void* twin = !texture && name && *name ? mFile->FindObject(name) : nullptr)
            for (int t = 0; !texture && t < root->GetTextureCount(); ++t)
                if (ZVyxTakeNodeContainer* kept = root->GetTexture(t); kept && kept->GetPropertyHandler() == twin)
                    texture = kept;
        // A name found neither among the textures nor in the registry leaves the camera
        // unconnected, with the name still on it.
        if (texture) camera->ConnectBackgroundTexture(texture);
    }
    asked.Clear();
}

// ---------------------------------------------------------------------------------------------
// Media

ZString ZVyxReaderVyx::ResolveMediaPath(const ZString& fileName, const ZString& relativeName)
{
    // The first name whose full path exists on disk wins, fileName ahead of relativeName. When
    // neither exists a path is still returned, that of fileName if there is one, so the scene
    // keeps a name for the missing file. The result is empty when both names are.
    const ZString p = fileName.IsEmpty() ? ZString() : ZString(mFile->GetFullFilePath(fileName.Buffer()));
    const ZString q = relativeName.IsEmpty() ? ZString() : ZString(mFile->GetFullFilePath(relativeName.Buffer()));
    if (!p.IsEmpty() && FileExist(p.Buffer())) return p;
    if (!q.IsEmpty() && FileExist(q.Buffer())) return q;
    return p.IsEmpty() ? q : p;
}

ZString ZVyxReaderVyx::ReadVideoFile(const char* name)
{
    bool keepSource = true;
    ZString source;
    // These two fields are read only from records above version 100. In an older record, or one
    // without a version, keepSource stays true and source stays empty.
    if (mFile->FieldReadNamedI("Version", 100) > 100)
    {
        keepSource = mFile->FieldReadNamedI("OriginalFormat", 1) != 0;
        source = mFile->FieldReadNamedS("OriginalFilename", "");
    }
    ZString path(mFile->FieldReadNamedS("Filename", ""));
    ZString relative(mFile->FieldReadNamedS("RelativeFilename", ""));
    if (mFile->FieldReadBegin("Content") && mShared->ExtractMediaContent(path, relative, keepSource, source, name))
        return path;
    // Reached when the record held no content or none was extracted; the names are then looked for
    // on disk.
    return ResolveMediaPath(path, relative);
}

void ZVyxReaderVyx::ReadMedia(ZVyxScene* scene)
{
    // Media name -> position + 1 in paths: a looked-up name costs no scan of the list.
    ZNamePointerMap names(20);
    names.mExact = true;
    ZStringList paths;
    // Works in two steps: it lists the path of each "Clip" video under its media name, then puts
    // these paths in place of the media names that textures, cameras and lights hold. Objects
    // added to the scene afterwards are not visited, so they have to be there before this runs.
    if (mFile->FieldReadBegin("Media"))
    {
        if (mFile->FieldReadBlockBegin())
        {
            if (mFile->FieldReadBegin("Video"))
            {
                if (mFile->FieldReadBlockBegin())
                {
                    while (mFile->FieldReadBegin("Video"))
                    {
                        const ZString name(mFile->FieldReadS());
                        // A second record of one name is not read (nor extracted).
                        if (!name.IsEmpty() && !names.Find(name.Buffer()) && mFile->FieldReadBlockBegin())
                        {
                            if (ZString(mFile->FieldReadNamedS("Type", "")) == "Clip")
                            {
                                const ZString path = ReadVideoFile(name.Buffer());
                                // The position is stored plus 1 because a null from Find has to
                                // mean "not listed": the first path is kept as 1, and pathOf takes
                                // the 1 off again. A video that gave no path is not listed, and
                                // objects naming it stay as they are.
                                if (!path.IsEmpty() && paths.Add(path.Buffer()) >= 0)
                                    names.Add(name.Buffer(), reinterpret_cast<void*>(intptr_t(paths.GetCount())));
                            }
                            mFile->FieldReadBlockEnd();
                        }
                        mFile->FieldReadEnd();
                    }
                    mFile->FieldReadBlockEnd();
                }
                mFile->FieldReadEnd();
            }
            mFile->FieldReadBlockEnd();
        }
        mFile->FieldReadEnd();
    }
    if (paths.GetCount() == 0) return;
    // The listed path of a media name; null when the name is not listed.
    auto pathOf = [&names, &paths](const char* name) -> const ZString*
    {
        const auto at = name && *name ? reinterpret_cast<intptr_t>(names.Find(name)) : 0;
        return at > 0 ? paths.GetStringAt(int(at - 1)) : nullptr;
    };
    ZVyxSceneRoot* root = scene->GetSceneRoot();
    for (int i = 0; root && i < root->GetTextureCount(); ++i)
        if (ZVyxTakeNodeContainer* object = root->GetTexture(i); object && object->GetObjectType() == eVyxObjectTexture)
        {
            auto* texture = static_cast<ZVyxTexture*>(object);
            const ZString* listed = pathOf(texture->GetMediaName().Buffer());
            if (!listed) continue;
            const ZString path = NormalizePath(listed->Buffer());
            texture->SetFileName(path.Buffer());
            const char* relative = texture->GetRelativeFileName();
            // A relative name the texture already has is kept; otherwise one is worked out from
            // the new path.
            if (!relative || !*relative) texture->SetRelativeFileName(mFile->GetRelativeFilePath(path.Buffer()));
        }
    for (int i = 0; root && i < root->GetNodeCount(); ++i)
    {
        ZVyxNode* node = root->GetNode(i);
        if (ZVyxCamera* camera = node ? node->GetCamera() : nullptr)
        {
            // A camera has separate fields for the media name and the background name. A light has
            // one for both, so GetGoboPath gives the media name until the path replaces it.
            if (const ZString* listed = pathOf(camera->GetBackgroundMediaName()))
                camera->SetBackgroundTextureName(NormalizePath(listed->Buffer()).Buffer());
        }
        else if (ZVyxLight* light = node ? node->GetLight() : nullptr)
        {
            if (const ZString* listed = pathOf(light->GetGoboPath()))
                light->SetGoboPath(NormalizePath(listed->Buffer()).Buffer());
        }
    }
}

void ZVyxReaderVyx::ReadProducerCameras(ZVyxScene* scene)
{
    ZVyxGlobalCameraSettings* cameras = scene->GetGlobalCameraSettings();
    if (!cameras || !mFile->FieldReadBegin("Settings")) return;
    if (mFile->FieldReadBlockBegin())
    {
        // The model fields of a producer camera's block are not read: only its camera settings.
        while (mFile->FieldReadBegin("Camera"))
        {
            // No camera is made here: the record sets one of the producer cameras the scene
            // already has, found by comparing the mapped name with the node's name under an empty
            // prefix. A record that matches none is stepped over.
            const ZString name(MapProducerCameraName(mFile->FieldReadS()));
            ZVyxCamera* camera = nullptr;
            for (int place = 0; place < ZVyxGlobalCameraSettings::eProducerCount && !camera; ++place)
                if (ZVyxNode* node = cameras->GetProducerNode(place); node && MakePrefixedName("", node->GetName()) == name)
                    camera = cameras->GetProducerCamera(place);
            if (camera && mFile->FieldReadBlockBegin())
            {
                // No background name is asked for, so a producer camera does not join the list
                // that ResolveBackgroundTextures works through.
                ReadCameraVyx5(*mFile, *camera, true, nullptr);
                mFile->FieldReadBlockEnd();
            }
            mFile->FieldReadEnd();
        }
        mFile->FieldReadBlockEnd();
    }
    mFile->FieldReadEnd();
}

void ZVyxReaderVyx::ReadSwitcher(ZVyxScene* scene)
{
    // Without a switcher node in the scene the section is left unread. The shared reader can read
    // the fields here because Read has pointed its mFile at the same file.
    ZVyxNode* node = scene->GetCameraSwitcherNode();
    ZVyxCameraSwitcher* switcher = node ? node->GetCameraSwitcher() : nullptr;
    if (!switcher || !mFile->FieldReadBegin("Switcher")) return;
    if (mFile->FieldReadBlockBegin())
    {
        mShared->ReadCameraSwitcher(switcher);
        mFile->FieldReadBlockEnd();
    }
    mFile->FieldReadEnd();
}

void ZVyxReaderVyx::ReadSceneGenericPersistence(ZVyxScene* scene)
{
    if (!mFile->FieldReadBegin("SceneGenericPersistence")) return;
    if (mFile->FieldReadBlockBegin())
    {
        // The old scene information is destroyed only once a new one has been read, so a file
        // without it leaves the scene's own in place.
        if (ZVyxSceneInfo* info = ReadSceneInfoField(*mFile, *mManager))
        {
            if (ZVyxSceneInfo* old = scene->GetSceneInfo()) mManager->DestroySceneInfo(old);
            scene->SetSceneInfo(info);
        }
        // The call is made whether characters are switched on or off; the option only goes along
        // as a flag.
        ReadPoses(scene, mOptions->GetOption(ZStreamOptionsVyx::eCharacters));
        mFile->FieldReadBlockEnd();
    }
    mFile->FieldReadEnd();
}
} // namespace vyxplugins_200602
