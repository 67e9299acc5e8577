/*
 * Turns a scene or motion file into host nodes. DoImport drives it: InitializeImport picks a
 * reader by the file's extension, asks the user unless prompts are suppressed, and reads the file
 * into mScene; ImportScene then carries that scene over in stages that create nodes, link parents,
 * fill attributes, add animation and bind envelopes. The stages share the host node bound to a
 * file node, the host's name map and mImportRoot, so their order matters. The host, options and
 * warnings pointers are lent for one DoImport call. The import dialog and its sub-dialogs write
 * the same option set the stages read.
 */
#include "plugin/import/VyxOrvImport.h"
#include "plugin/import/VyxOrvImportCustAttrib.h"
#include "plugin/common/VyxOrvLimbra.h"

#include "plugin/common/VyxOrvTextureConvert.h"

#include "plugin/host/ClassDescs.h"
#include "plugin/host/HostUtilities.h"
#include "plugin/host/ModuleDialogs.h"
#include "plugin/common/VyxOrvKeyChannels.h"
#include "plugin/common/VyxOrvNode.h"
#include "plugin/options/VyxOrvUserParams.h"
#include "sdk/fcurve/ZFCurve.h"
#include "sdk/formats/tsq/ZStreamOptionstsq.h"
#include "sdk/formats/tsq/ZTsqFormat.h"
#include "sdk/formats/vyx/ZStreamOptionsVyx.h"
#include "sdk/formats/vyx/ZVyxFormat.h"
#include "sdk/formats/vyx/ZVyxImporter.h"
#include "sdk/scene/ZVyxCamera.h"
#include "sdk/scene/ZVyxGlobalLightSettings.h"
#include "sdk/scene/ZVyxGlobalTimeSettings.h"
#include "sdk/scene/ZVyxLight.h"
#include "sdk/scene/ZVyxNodeFinder.h"
#include "sdk/scene/ZVyxRenaming.h"
#include "sdk/scene/ZVyxScene.h"
#include "sdk/scene/ZVyxSkeleton.h"
#include "sdk/scene/ZVyxTakeInfo.h"
#include "sdk/scene/ZVyxTakeNode.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace vyxplugins_200602
{
using namespace vyxplatform;
using orvhost::INode;
using orvhost::Point3;

namespace
{
// The host edition by its application id (1 and 2 differ in what they offer).
bool ImportAppIdIs(int id)
{
    return orvhost::GetCOREInterface()->GetAppID() == id;
}

constexpr double kDegToRad = 0.017453292519943295;
constexpr size_t kAmcBufferSize = 2048;
// Looked for anywhere in a node's name, in this order. PrefixNodeNames gives a BVH file's node
// "reference" the name "BVH:reference", which is how such a node comes to match.
const char* const kReferenceRoots[] = {"OrvToReelcan_Root", "BVH:reference", "HTR:reference", "ASF:reference",
                                       "AMC:reference"};

// Makes the keys of mHostNodes, so host nodes are matched without regard to case. The cast is
// needed because tolower is undefined for a negative char; a null text becomes an empty key.
std::string Lower(const char* text)
{
    std::string out(text ? text : "");
    for (char& c : out)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string NameOf(const ZVyxNode* node)
{
    return node->GetNameWithoutPrefix().Buffer();
}

// The node's default-take local transform as a host transform.
orvhost::Matrix3 LocalMatrix(ZVyxNode* node)
{
    const ZgeTVector t = node->GetDefaultLclTranslation();
    const ZgeTVector r = node->GetDefaultLclRotation();
    const ZgeTVector s = node->GetDefaultLclScaling();
    const orvhost::Quat q =
        orvhost::EulerToQuat(Point3(float(r.mData[0] * kDegToRad), float(r.mData[1] * kDegToRad), float(r.mData[2] * kDegToRad)));
    return orvhost::MatrixFromTRS(Point3(float(t.mData[0]), float(t.mData[1]), float(t.mData[2])), q,
                                  Point3(float(s.mData[0]), float(s.mData[1]), float(s.mData[2])));
}

bool NearMatrix(const orvhost::Matrix3& a, const orvhost::Matrix3& b, float tolerance)
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c)
            if (!(std::fabs(a.m[r][c] - b.m[r][c]) <= tolerance)) return false; // NaN is never near
    return true;
}

// True for Ok in the import dialog; otherwise nothing is read and the log says why.
bool ImportDialogConfirmed(INT_PTR answer, ZVyxWarning& warnings)
{
    // ImportDialogProc ends with 1 for Ok and 0 for Cancel; callers also read a negative answer as
    // a dialog that could not be shown.
    if (answer == 1) return true;
    LogNote(warnings, "Import", answer == 0 ? "Cancelled in the import dialog: nothing was read."
                                            : "The import dialog could not be shown: nothing was read.");
    return false;
}

} // namespace

VyxOrvImport::VyxOrvImport()
{
    mScene = mManager.CreateScene();
}

// This body runs before mManager is destroyed, so its nodes can still be reached here; counting
// down keeps the indexes valid while children leave.
VyxOrvImport::~VyxOrvImport()
{
    // Each node's children let go from the last: a connection list gives up its last entry at
    // once, where the manager's teardown, first node first, would search and shift a wide
    // node's whole list for every child.
    for (int n = mManager.GetNodeCount() - 1; n >= 0; --n)
        if (ZVyxNode* node = mManager.GetNode(n))
            for (int i = node->GetChildCount() - 1; i >= 0; --i)
                node->RemoveChild(node->GetChild(i));
}

int VyxOrvImport::ExtCount()
{
    return GetImportExtensionCount();
}

const char* VyxOrvImport::Ext(int n)
{
    return GetExtensionByIndex(n);
}

// Takes a chooser's multiple selection: strings ended by a zero byte, with an empty one to close
// the list. The first is the folder, so "mocap", "a.amc", "b.amc" gives "mocap/a.amc" and
// "mocap/b.amc". Text without an ending zero inside size is dropped.
std::vector<std::string> VyxOrvImport::SplitAmcSelection(const char* buffer, size_t size)
{
    std::vector<std::string> strings;
    size_t start = 0;
    for (size_t i = 0; i < size; ++i) {
        if (buffer[i] != '\0') continue;
        if (i == start) break; // the second zero: the end of the list
        strings.emplace_back(buffer + start, i - start);
        start = i + 1;
    }
    // A single string is already a whole path, so it is returned as it is; an empty buffer gives
    // an empty list.
    if (strings.size() <= 1) return strings;
    std::vector<std::string> out;
    for (size_t i = 1; i < strings.size(); ++i)
        out.push_back(strings[0] + "/" + strings[i]);
    return out;
}

// Answers 0 for a missing argument, a file that was not read or a failed ImportScene. It answers 1
// for a finished import, and also when the user cancels or the host declines NewScene, where no
// nodes are imported.
int VyxOrvImport::DoImport(const char* name, orvhost::ImpInterface* ii, orvhost::Interface* host, int suppressPrompts)
{
    VyxOrvUserParams* params = GetVyxOrvUserParams();
    if (!params || !host || !ii || !name) return 0;
    mSuppressPrompts = suppressPrompts != 0;
    // Lives on this stack frame; mWarnings points to it until just before the return, and Refuse
    // and the stages write through that pointer.
    ZVyxWarning warnings(kImportLogName, kImportLogTitle, ImportSlot().instance, host);
    warnings.Initialize();
    mWarnings = &warnings;
    mImpInterface = ii;
    mHost = host;
    mParams = params;
    int result = 0;
    const EInit init = InitializeImport(name);
    if (init == eInitCancelled) {
        result = 1; // the user's choice: the host scene stays as it was, the log says so
    } else if (init == eInitRead) {
        bool run = true;
        // The host is emptied only now, after the file was read, so an unreadable file does not
        // cost the user the open scene. If NewScene answers 0, nothing is imported but the result
        // stays 1.
        if (params->GetImportMode() == kCreate) run = ii->NewScene() != 0;
        if (run && params->GetImportMode() == kCreate) TakeFileFrameRate();
        result = 1;
        if (run) {
            if (IsLimbraBridgeAvailable()) EvaluateHostScript("LBR_PreMergeAnimation()");
            result = ImportScene() ? 1 : 0;
            // The log gets the warnings whether or not the dialog shows them.
            if (!mSuppressPrompts && params->GetBool(kShowWarnings))
                warnings.Output(0, -1, false);
            else
                warnings.WriteLog(0, -1);
            if (mMarkersLeftOut > 0) {
                // The file's markers were read and not made: say so, and what brings them.
                const std::string note = "The " + FormatLabelOf(name) + " file's " + std::to_string(mMarkersLeftOut) +
                                         " marker node(s) were left out: the import's \"Markers\" option "
                                         "(VYXImporterSetParam \"Markers\" true) brings them.";
                LogNote(warnings, "Import", note.c_str());
            }
            if (result && IsLimbraBridgeAvailable()) {
                ImportLimbraCharacters(mScene, host);
                EvaluateHostScript("LBR_PostMergeAnimation()");
            }
        }
        // A tick ahead and back, so that views showing time-dependent state draw afresh.
        host->RedrawViews(host->GetTime() + 1, 8);
        host->RedrawViews(host->GetTime(), 8);
    } else {
        // A file that could not be read: reported, and the host scene is left alone.
        if (!mSuppressPrompts && params->GetBool(kShowWarnings))
            warnings.Output(0, -1, false);
        else
            warnings.WriteLog(0, -1);
        // The log's last line, which a host reports, names the format and the cause.
        const std::string label = FormatLabelOf(name);
        const std::string cause = "The " + (label.empty() ? std::string("VYX") : label) + " file " + name +
                                  " was not read: " + (mFailure.empty() ? "the reader gave no reason" : mFailure);
        LogNote(warnings, "Import", cause.c_str());
        result = 0;
    }
    mHost = nullptr;
    mImpInterface = nullptr;
    mParams = nullptr;
    // The scene is imported whatever the store does: a failed save of the options is a warning
    // in the import's log, not a failed import.
    if (!params->Save()) LogOptionsNotSaved(warnings);
    warnings.Shutdown();
    mWarnings = nullptr;
    return result;
}

// Records a cause twice: as a warning detail for the dialog or log, and in mFailure for DoImport's
// closing line. A later refusal replaces mFailure but adds to the details. It does not stop
// anything; the caller has to return or leave read false.
void VyxOrvImport::Refuse(const std::string& why)
{
    mWarnings->AddDetail(eWarningIoError, ZString(why.c_str()));
    mFailure = why;
}

// Reads the file into mScene and says whether it was read, cancelled or failed, without making
// host nodes. Once mImporter exists, an exit has to destroy it and set it to null, as the refusals
// and the common end do.
VyxOrvImport::EInit VyxOrvImport::InitializeImport(const char* name)
{
    mFailure.clear();
    mNamePrefix.clear();
    mFileIsVyx = false;
    mMarkersLeftOut = 0;
    VyxOrvUserParams* params = mParams;
    int take = -1;
    RegisterMediaConverters(&mManager);
    mImporter = mManager.CreateImporter();
    if (!mImporter) return eInitFailed;
    struct stat info;
    if (stat(name, &info) == 0 && S_ISDIR(info.st_mode)) {
        // A folder opens for reading on some systems and would then read as a damaged file.
        Refuse(std::string(name) + " is a folder, not a file.");
        mManager.DestroyImporter(mImporter);
        mImporter = nullptr;
        return eInitFailed;
    }
    // An empty file holds no scene in any format: refused before any reader, so that it never
    // replaces the host's scene.
    if (stat(name, &info) == 0 && S_ISREG(info.st_mode) && info.st_size == 0) {
        Refuse("the file is empty");
        mManager.DestroyImporter(mImporter);
        mImporter = nullptr;
        return eInitFailed;
    }
    // A path that stat cannot reach passes both tests above and is left to Initialize, whose
    // status text, when there is one, becomes the recorded cause.
    if (!mImporter->Initialize(name)) {
        Refuse(mImporter->GetStatusText() ? mImporter->GetStatusText() : "");
        mManager.DestroyImporter(mImporter);
        mImporter = nullptr;
        return eInitFailed;
    }
    // Opened after the last early return, so the one ProgressEnd near the end closes it on the
    // remaining paths.
    mHost->ProgressStart("VYX Project Import Initialisation");
    const char* dot = std::strrchr(name, '.');
    // The row of the first reader with the name's extension, in any case: "WALK.BVH" finds "bvh".
    // The content is not looked at, and -1 means no dot or no reader.
    int kind = -1;
    for (int i = 0; dot && i < ZVyxImporter::GetReaderCount() && kind < 0; ++i)
        if (strcasecmp(dot + 1, ZVyxImporter::GetReaderExtension(i)) == 0) kind = i;
    bool cancelled = false;
    bool dialogFailed = false; // the dialog could not be shown: a failure, not the user's choice
    bool read = false;
    if (kind < 0) {
        const std::string why = std::string("No reader for the file type of \"") + name + "\".";
        Refuse(why);
    }
    // The motion files that name the unit of their lengths.
    mCentimetreFile = false;
    // GetReaderRowOf answers -1 for a format without a reader, and kind is -1 when nothing
    // matched; the kind >= 0 test keeps those two from being taken for a match.
    for (const char* id : {"trc", "c3d", "htr", "asf", "amc"})
        mCentimetreFile = mCentimetreFile || (kind >= 0 && kind == GetReaderRowOf(id));
    if (kind >= 0) {
        mImporter->SetFileFormat(kind);
        // The read whose outcome decides the import: it sets read and records the reader's reason.
        // Companion files are read by calling Import directly, so they leave read alone.
        auto readWith = [&](ZStreamOptions* options) {
            read = mImporter->Import(mScene, options);
            if (!read) Refuse(mImporter->GetStatusText() ? mImporter->GetStatusText() : "");
        };
        mFileIsVyx = mImporter->IsVyxFormat();
        if (mFileIsVyx) {
            const int n = mImporter->GetTakeCount();
            if (mSuppressPrompts) {
                // Takes count from 1, and the last one is the fallback. With 3 takes a stored
                // index of 2 is kept, while 0, 3 and 7 give 3; with no takes the result is 0, no
                // animation.
                const int x = int(params->GetNumber(kImportTakeIndex));
                take = x >= 1 && x < n ? x : n;
            } else {
                ImportDialogData data{params, mImporter, true};
                const INT_PTR answer = DialogBoxParamA(ImportSlot().instance, kImportDialog, nullptr,
                                                       ImportDialogProc, reinterpret_cast<LPARAM>(&data));
                cancelled = !ImportDialogConfirmed(answer, *mWarnings);
                dialogFailed = answer < 0;
                // The combo box puts "No animation" at 0 and the takes after it, so its index is
                // already the take number counted from 1.
                take = cancelled ? 0 : data.choice;
            }
            if (!cancelled) {
                mTakeIndex = take;
                ZString takeName("Default");
                mHost->ProgressUpdate(0, "");
                mHost->ProgressUpdate(50, "");
                // Take 0, or one past the list, finds no take info: the name stays "Default" and
                // the selection flags are not changed. Otherwise take 2 is entry 1, and it alone
                // is marked as selected.
                if (ZVyxTakeInfo* chosen = take > 0 && take - 1 < n ? mImporter->GetTakeInfo(take - 1) : nullptr) {
                    takeName = chosen->mSecondName.IsEmpty() ? chosen->mName : chosen->mSecondName;
                    for (int i = 0; i < n; ++i)
                        if (ZVyxTakeInfo* info = mImporter->GetTakeInfo(i)) info->mSelected = i == take - 1 ? 1 : 0;
                }
                ZStreamOptions* options = mImporter->GetReadOptions();
                // This only switches characters off; when the option is set, the stream options
                // are left as they came.
                if (auto* vyx = dynamic_cast<ZStreamOptionsVyx*>(options); vyx && !params->GetBool(kImportCharacter))
                    vyx->SetOption(ZStreamOptionsVyx::eCharacters, false);
                readWith(options);
                ZVyxIO::DestroyStreamOptions(options);
                mScene->SetCurrentTake(takeName.Buffer());
            }
        } else {
            // ASF and AMC go together: a skeleton, and the motions that move it.
            const int asfRow = GetReaderRowOf("asf");
            const int amcRow = GetReaderRowOf("amc");
            const bool asf = kind == asfRow;
            std::vector<std::string> amcFiles;
            if (asf && !mSuppressPrompts) {
                std::string chosen;
                if (GetOpenFileNameHeadless("Select Acclaim's motion file", chosen)) {
                    // The chooser's buffer: always ended by two zero bytes inside its size.
                    char buffer[kAmcBufferSize] = {};
                    std::memcpy(buffer, chosen.data(), std::min(chosen.size(), kAmcBufferSize - 2));
                    amcFiles = SplitAmcSelection(buffer, kAmcBufferSize);
                    if (amcFiles.empty() && buffer[0]) amcFiles.emplace_back(buffer);
                }
            }
            mHost->ProgressUpdate(0, "");
            mHost->ProgressUpdate(50, "");
            take = 0;
            if (!mSuppressPrompts) {
                ImportDialogData data{params, mImporter, false};
                const INT_PTR answer = DialogBoxParamA(ImportSlot().instance, kImportDialog, nullptr,
                                                       ImportDialogProc, reinterpret_cast<LPARAM>(&data));
                cancelled = !ImportDialogConfirmed(answer, *mWarnings);
                dialogFailed = answer < 0;
            }
            if (!cancelled) {
                // With prompts suppressed the take is 0 as well, so that pipelines import motion files.
                ZStreamOptions* options = mImporter->GetReadOptions();
                if (kind == amcRow) {
                    // An AMC file moves the skeleton of the ASF file beside it, read first into
                    // the same options.
                    std::string skeleton = name;
                    // Keeps the name up to and with the last dot: "walk.amc" becomes "walk." and
                    // the ASF reader's extension. A dot is certain, since kind came from one.
                    skeleton = skeleton.substr(0, skeleton.rfind('.') + 1) +
                               ZVyxImporter::GetReaderExtension(asfRow);
                    mImporter->SetFileFormat(asfRow);
                    // The importer is set to one file and format at a time, so it goes to the
                    // skeleton and then has to be set and initialized again for the motion. Both
                    // reads share options and mScene.
                    if (mImporter->Initialize(skeleton.c_str()) && mImporter->Import(mScene, options)) {
                        mImporter->SetFileFormat(amcRow);
                        if (mImporter->Initialize(name)) readWith(options);
                    } else {
                        Refuse("The skeleton file " + skeleton + " beside it was not read: " +
                               mImporter->GetStatusText());
                    }
                } else {
                    // A TSQ file's master scale is its unit: kept on the reader's root, which the
                    // import undoes, rather than multiplied into every length.
                    if (auto* tsq = dynamic_cast<ZStreamOptionstsq*>(options))
                        tsq->SetOptionValue(ZStreamOptionstsq::eCreateReferenceNode, 1);
                    readWith(options);
                    if (read && kind == GetReaderRowOf("dxf")) TakeDxfHolderUnturned();
                    // TSQ files are Z up like the host: the file's own axes, under the root turn.
                    if (read && kind == GetReaderRowOf("tsq")) TakeTsqSceneInFileAxes(*mScene);
                }
                // A motion that cannot be read leaves read as it was, so the skeleton is still
                // imported.
                if (read && asf)
                    for (const std::string& amc : amcFiles) {
                        mImporter->SetFileFormat(amcRow);
                        if (mImporter->Initialize(amc.c_str())) mImporter->Import(mScene, options);
                    }
                ZVyxIO::DestroyStreamOptions(options);
                // Done once, after the extra motions have been read: earlier it would miss their
                // curves, and a call per read would scale the first ones twice.
                if (read && mCentimetreFile) TakeCentimetresIntoHostUnits();
                if (read) {
                    // Uses kind and not the importer's present format, which stands at AMC after a
                    // skeleton was read with its motions.
                    std::string upper = ZVyxImporter::GetReaderExtension(kind);
                    for (char& c : upper)
                        c = char(std::toupper(static_cast<unsigned char>(c)));
                    PrefixNodeNames(upper.c_str());
                }
            }
        }
    }
    mHost->ProgressEnd();
    mManager.DestroyImporter(mImporter);
    mImporter = nullptr;
    // ImportDialogConfirmed is false for both a cancel and a dialog that failed, so cancelled
    // covers the two; dialogFailed makes the second a failure, which DoImport reports as one.
    if (cancelled) return dialogFailed ? eInitFailed : eInitCancelled;
    return read ? eInitRead : eInitFailed;
}

// Puts the format in front of the names, "Hips" becoming "BVH:Hips", for the scene root's first
// child and what hangs under it. The prefix is kept in mNamePrefix even when nothing is renamed,
// for FileUnitScale to recognise a prefixed root.
void VyxOrvImport::PrefixNodeNames(const char* extension)
{
    ZVyxNode* first = mScene->GetRootNode()->GetChildCount() > 0 ? mScene->GetRootNode()->GetChild(0) : nullptr;
    const std::string prefix = std::string(extension) + ":";
    mNamePrefix = prefix;
    std::vector<ZVyxNode*> work;
    if (first) work.push_back(first);
    while (!work.empty()) {
        ZVyxNode* node = work.back();
        work.pop_back();
        const std::string name = NameOf(node);
        if (name.compare(0, prefix.size(), prefix) != 0) node->SetName((prefix + name).c_str(), true);
        for (int i = 0; i < node->GetChildCount(); ++i)
            work.push_back(node->GetChild(i));
    }
}

// A new scene runs at the VYX file's frame rate (a whole number of frames a second).
void VyxOrvImport::TakeFileFrameRate()
{
    const ZVyxGlobalTimeSettings* time = mFileIsVyx ? mScene->GetGlobalTimeSettings() : nullptr;
    const double rate = time ? ZTime::GetFrameRate(time->GetTimeMode()) : 0.0;
    // The host takes an int, so 24 or 30 is passed on while 29.97 leaves the host's rate as it is;
    // so does a file that is not VYX, whose rate counts as 0.
    if (rate >= 1.0 && rate <= 1000.0 && rate == std::floor(rate)) mHost->SetFrameRate(int(rate));
}

// A motion file's reader turns the unit the file names into centimetres; the export wrote them
// from the host's units by its master scale, the centimetres of a host unit. Every length read
// is taken back by it, so that a node keeps its own scale.
void VyxOrvImport::TakeCentimetresIntoHostUnits()
{
    // Written as a negated range so that NaN is refused along with zero, negative and extreme
    // scales. With 2.54 centimetres to a unit, f is 0.3937 and a length of 25.4 becomes 10.
    const double centimetres = mParams->GetMasterScale(false);
    if (!(centimetres > 1e-9 && centimetres < 1e9) || centimetres == 1.0) return;
    const double f = 1.0 / centimetres;
    // The default take's curves hold the default translation too.
    ForEachNodeBelow(mScene->GetRootNode(), [f](ZVyxNode* node) {
        for (int i = 0; i < node->GetTakeNodeCount(); ++i)
            if (ZVyxTakeNode* take = node->GetTakeNode(i))
                for (ZFCurve* curve : {take->GetLclTranslationX(), take->GetLclTranslationY(), take->GetLclTranslationZ()})
                    if (curve) curve->ScaleValues(false, float(f));
    });
}

// The DXF reader holds the file's meshes, already turned to Y up, under a "Vyx_Root" turned back
// to the file's Z up. The import's own conversion turns Y up to Z up, so that holder is taken
// without its turn: kept, the meshes would be turned twice.
void VyxOrvImport::TakeDxfHolderUnturned()
{
    // Looks at the last child of the root alone, and by its bare name, so it has to run before
    // PrefixNodeNames.
    ZVyxNode* root = mScene->GetRootNode();
    ZVyxNode* holder = root->GetChildCount() > 0 ? root->GetChild(root->GetChildCount() - 1) : nullptr;
    if (holder && NameOf(holder) == GetRootName().Buffer())
        holder->SetDefaultLclRotation(ZgeTVector(0, 0, 0, 1));
}

// Asking changes the node: the matched part of its name becomes the import root's name,
// "BVH:reference" turning into "Vyx_Root", and the initial name follows. Text around the match is
// kept, so "Old BVH:reference" becomes "Old Vyx_Root".
bool VyxOrvImport::IsOtherRootNode(ZVyxNode* node)
{
    const std::string name = NameOf(node);
    for (const char* reference : kReferenceRoots) {
        const size_t at = name.find(reference);
        if (at == std::string::npos) continue;
        std::string renamed = name;
        renamed.replace(at, std::strlen(reference), GetRootName().Buffer());
        node->SetName(renamed.c_str(), true);
        node->SetInitialName(node->GetName());
        return true;
    }
    return false;
}

// HasImpNode tells nodes this import made from nodes bound to one that was in the host before; the
// latter are refused here, so they are not moved under the import root.
bool VyxOrvImport::AcceptNode(ZVyxNode* node)
{
    return ZVyxPluginImportBase::AcceptNode(node) && static_cast<VyxOrvNode*>(node)->HasImpNode();
}

// Turned Y up to Z up when asked, then scaled by the master scale.
void VyxOrvImport::GetConversionMatrix(ZgeAffineMatrix& matrix)
{
    const VyxOrvUserParams* params = mParams;
    mMasterScale = params->GetMasterScale(true);
    // Has to be set before FileUnitScale, which compares the file root's turn with it.
    mRootRotation = params->GetBool(kImportZUPRotation) ? 90.0 : 0.0;
    // A file's root records the unit it was written in (the export's master scale): undone, the
    // file's nodes come back in the units they left, whatever master scale the export used.
    mFileUnitScale = FileUnitScale();
    // A unit found in the file takes the place of the option's scale: a root scaled by 2.54 gives
    // 0.3937, and 0 means none was found.
    if (mFileUnitScale > 0.0) mMasterScale = 1.0 / mFileUnitScale;

    const float s = float(mMasterScale);
    // CreateImportRoot puts the same turn and scale on its node, so the root of an earlier import
    // with equal settings can pass the NearMatrix test in ImportScene.
    mRootConversion = orvhost::MatrixFromTRS(
        Point3(), orvhost::EulerToQuat(Point3(float(mRootRotation * kDegToRad), 0, 0)), Point3(s, s, s));
    vyxplugins_200602_ZBaselib::ZgeMatrix conversion;
    HostToZgeMatrix(conversion, mRootConversion);
    matrix = ZgeAffineMatrix(conversion);
}

// Answers the scale of an export's own root, or 0 when the file has none that qualifies. 0 can
// serve as "none" because an accepted scale lies above 1e-9.
double VyxOrvImport::FileUnitScale()
{
    ZVyxNode* root = nullptr;
    ZVyxNode* sceneRoot = mScene->GetRootNode();
    // An exchange file's root carries its reader's prefix ("DAE:Vyx_Root").
    const std::string name = GetRootName().Buffer();
    for (int i = 0; sceneRoot && i < sceneRoot->GetChildCount() && !root; ++i)
        if (const std::string found = NameOf(sceneRoot->GetChild(i)); found == name || found == mNamePrefix + name)
            root = sceneRoot->GetChild(i);
    if (!root) return 0.0;
    // Only a root as an export makes it: at the origin, the axis turn this import undoes, one
    // positive scale on every axis.
    const ZgeTVector t = root->GetDefaultLclTranslation();
    const ZgeTVector r = root->GetDefaultLclRotation();
    const ZgeTVector s = root->GetDefaultLclScaling();
    const double k = s.mData[0];
    if (!(k > 1e-9 && k < 1e9)) return 0.0;
    for (int i = 0; i < 3; ++i) {
        if (!(std::fabs(t.mData[i]) <= 1e-4 * k)) return 0.0;
        // An import that turns by 90 expects the file's root at -90 about X and 0 about Y and Z,
        // within 0.0001 degrees; with the Z-up option off it expects 0 on the three axes.
        if (!(std::fabs(r.mData[i] - (i == 0 ? -mRootRotation : 0.0)) <= 1e-4)) return 0.0;
        if (!(std::fabs(s.mData[i] - k) <= 1e-6 * k)) return 0.0;
    }
    return k;
}

// Carries mScene over in a fixed order: nodes exist before parents are linked, and links before
// bones are measured; attributes wait for the nodes because lights and cameras may aim at a node
// made late. It answers true on reaching the end.
bool VyxOrvImport::ImportScene()
{
    const VyxOrvUserParams* params = mParams;
    mHost->ProgressStart("VYXplugin File Import");
    mHost->ProgressUpdate(0, "Initialisation.");
    ZVyxNode* sceneRoot = mScene->GetRootNode();
    PrepareRoots(sceneRoot);
    ZVyxSceneRenamer renamer(mScene);
    renamer.RenameFor(13);

    // Host nodes by name; duplicates are counted, not compared pairwise.
    mHostNodes.clear();
    mSharedMeshes.clear();
    mCreatedBones.clear();
    mImportRoot = nullptr;
    std::unordered_map<std::string, int> exact;
    std::vector<std::string> order;
    orvhost::ForEachWorldTM(mHost->GetRootNode(), 0, [&](INode* node, const orvhost::Matrix3&) {
        // The lower-case key lets "Box" in the file bind to "box" in the host, while the count
        // beside it goes by exact names.
        mHostNodes.emplace(Lower(node->GetName().c_str()), node);
        if (exact[node->GetName()]++ == 0) order.push_back(node->GetName());
    });
    // A name borne by three host nodes gives two warnings. The import root's name is left out, and
    // so is the create mode.
    if (params->GetImportMode() != kCreate)
        for (const std::string& name : order)
            for (int k = 1; name != GetRootName().Buffer() && k < exact[name]; ++k)
                mWarnings->AddDetail(eWarningDuplicateNames, ZString(name.c_str()));
    mHost->ProgressEnd();
    // Transforms set from here on are meant as plain values, not keys. The two Resume calls at the
    // end undo this in reverse order, so an added early return has to make them too.
    mHost->SuspendSetKeyMode();
    mHost->SuspendAnimate();
    mHost->AnimateOff();

    // The host's own import root is known before any node is made, so that each new node goes
    // straight under its parent: moving it there later from under the host's root costs a
    // search of the root's children per node.
    auto found = mHostNodes.find(Lower(GetRootName().Buffer()));
    // A root of that name with another turn or scale is not reused, as its children would be
    // converted by the wrong amount; ImportRoot then makes a new one on demand.
    if (found != mHostNodes.end() && NearMatrix(found->second->GetNodeTM(0), mRootConversion, 1e-4f))
        mImportRoot = found->second;
    mHost->ProgressStart("ORV Node Creation.");
    for (int i = 0; i < sceneRoot->GetChildCount(); ++i)
        CreateNodes(sceneRoot->GetChild(i));
    mHost->ProgressEnd();

    mHost->ProgressStart("Import Hierarchy.");
    bool rootMet = false;
    for (int i = 0; i < sceneRoot->GetChildCount(); ++i) {
        ZVyxNode* child = sceneRoot->GetChild(i);
        INode* parent = mHost->GetRootNode();
        if (!rootMet && IsRootNode(child)) {
            rootMet = true;
            mRootScale = float(child->GetDefaultLclScaling().mData[0]);
        }
        if (AcceptNode(child)) parent = ImportRoot();
        BuildHierarchy(child, parent);
    }
    mHost->ProgressEnd();

    mHost->ProgressStart("Import Node Attributes.");
    ImportAttributes();
    mHost->ProgressEnd();
    mHost->ProgressStart("Import Animation.");
    ImportAnimation(sceneRoot);
    mHost->ProgressEnd();
    if (params->GetBool(kImportSkins)) {
        mHost->ProgressStart("Import Envelopes.");
        ImportEnvelopeStage();
        mHost->ProgressEnd();
    }
    const ZVyxColor ambient = mScene->GetGlobalLightSettings()->GetAmbientColor();
    mHost->ambient = Point3(float(ambient.mRed), float(ambient.mGreen), float(ambient.mBlue));
    // Runs after the hierarchy and animation stages, because a bone's length is measured to its
    // children.
    SetBoneParameters();
    // The host's animation range becomes the span of the file's keys.
    if (params->GetBool(kImportAnimation)) {
        // Starts as an inverted span, so that with no keys found start stays after stop and the
        // host's range is kept; a single moment keeps it too, as start then equals stop.
        ZTime start(KTIME_INFINITE), stop(KTIME_MINUS_INFINITE);
        if (sceneRoot->GetAnimationInterval(start, stop) && start.Get() < stop.Get())
            mHost->SetAnimRange(orvhost::Interval{ZTimeToHost(start), ZTimeToHost(stop)});
    }
    if (params->GetBool(kImportAddMaterialToEdit)) {
        mHost->ProgressStart("Fill Material Editor.");
        FillMaterialEditor(mScene);
        mHost->ProgressEnd();
    }
    mHost->ResumeAnimate();
    mHost->ResumeSetKeyMode();
    return true;
}

// Finds host nodes for top and what is below it in one of two ways: a host node of the same name
// is bound and moved, or a new one is made in the merge and create modes. In kExclusiveMerge an
// unmatched node gets none.
void VyxOrvImport::CreateNodes(ZVyxNode* top)
{
    const VyxOrvUserParams* params = mParams;
    const int mode = params->GetImportMode();
    ZVyxNode* sceneRoot = mScene->GetRootNode();
    std::vector<ZVyxNode*> work{top};
    while (!work.empty()) {
        auto* node = static_cast<VyxOrvNode*>(work.back());
        work.pop_back();
        auto existing = mHostNodes.find(Lower(NameOf(node).c_str()));
        if (existing != mHostNodes.end()) {
            // Bound with SetHostNode but not SetImpNode, which later tells BuildHierarchy to leave
            // its parent alone.
            node->SetHostNode(existing->second);
            ApplyTransform(node, false);
            // A file node bound to the host's import root moves it: it serves only while it
            // still holds the root conversion.
            if (existing->second == mImportRoot && !NearMatrix(mImportRoot->GetNodeTM(0), mRootConversion, 1e-4f))
                mImportRoot = nullptr;
        } else if ((mode == kMerge || mode == kCreate) && !IsDroppedRoot(node) && CreateHostNode(node)) {
            // A file root kept as a node of its own stands under the host's root: it takes the
            // conversion itself.
            ApplyTransform(node, IsRootNode(node) && !ZVyxPluginImportBase::AcceptNode(node));
            // Placed at once where the hierarchy stage would put it, while it is the host
            // root's last child.
            auto* parent = static_cast<VyxOrvNode*>(node->GetParent());
            // The parent was handled before its children, so its host node, if it gets one, is
            // there already. When the parent has none, the node waits for BuildHierarchy.
            if (parent && parent != sceneRoot && parent->GetHostNode())
                orvhost::AttachChild(parent->GetHostNode(), node->GetHostNode(), false);
            else if (node == top && AcceptNode(node))
                orvhost::AttachChild(ImportRoot(), node->GetHostNode(), false);
        }
        // Pushed from last to first, so the stack gives them back in file order and new nodes are
        // made in that order.
        for (int i = node->GetChildCount() - 1; i >= 0; --i)
            work.push_back(node->GetChild(i));
    }
}

INode* VyxOrvImport::ImportRoot()
{
    if (!mImportRoot) mImportRoot = CreateImportRoot();
    return mImportRoot;
}

// Makes the host object for the node's attribute and wraps it in a new host node. Null means its
// kind is switched off, unsupported or could not be built; CreateNodes still goes on to the
// children.
INode* VyxOrvImport::CreateHostNode(VyxOrvNode* node)
{
    const VyxOrvUserParams* params = mParams;
    std::unique_ptr<orvhost::HostObject> object;
    std::shared_ptr<orvhost::HostObject> instanced; // a shared mesh's object
    std::vector<std::shared_ptr<orvhost::Mtl>> materials;
    const ZVyxNodeAttribute* attribute = node->GetNodeAttribute();
    const int type = attribute ? attribute->GetAttributeType() : 0;
    auto dummy = [] { return std::make_unique<orvhost::DummyObject>(); };
    switch (type) {
    case ZVyxNodeAttribute::eMARKER:
        if (params->GetBool(kImportMarkers))
            object = dummy();
        else
            ++mMarkersLeftOut;
        break;
    case ZVyxNodeAttribute::eSKELETON:
        // Bone objects are made under application id 1 alone; elsewhere the skeleton node gets no
        // host node. mCreatedBones is the work list of SetBoneParameters.
        if (ImportAppIdIs(1)) {
            object = std::make_unique<orvhost::BoneObject>();
            mCreatedBones.push_back(node);
        }
        break;
    case ZVyxNodeAttribute::eMESH:
    case ZVyxNodeAttribute::eNURB:
    case ZVyxNodeAttribute::ePATCH:
        if (!params->GetBool(kImportGeometries)) break;
        // Nodes that share an attribute share one host object and its materials: the first builds
        // them, the later ones take them from mSharedMeshes.
        if (attribute->GetNodeCount() > 1) {
            SharedHostMesh& shared = mSharedMeshes[attribute];
            if (!shared.object) {
                shared.object = CreateMesh(node, shared.materials);
                // A failed build is removed, so the next node tries again and no entry without an
                // object is met.
                if (!shared.object) mSharedMeshes.erase(attribute);
            }
            // Looked up afresh, because the reference shared is dangling once its entry was
            // erased.
            const auto made = mSharedMeshes.find(attribute);
            if (made != mSharedMeshes.end()) {
                instanced = made->second.object;
                materials = made->second.materials;
            }
        } else {
            object = CreateMesh(node, materials);
        }
        break;
    case ZVyxNodeAttribute::eCAMERA:
        if (params->GetBool(kImportCameras)) object = std::make_unique<orvhost::GenCamera>();
        break;
    case ZVyxNodeAttribute::eLIGHT:
        if (params->GetBool(kImportLights)) {
            const int lightType = static_cast<const ZVyxLight*>(attribute)->GetLightType();
            if (lightType >= 0 && lightType <= 2) object = std::make_unique<orvhost::GenLight>();
        }
        break;
    default: object = dummy(); break;
    }
    if (!object && !instanced) return nullptr;
    orvhost::ImpNode* imp = mImpInterface->CreateNode();
    node->SetImpNode(imp);
    INode* host = imp->GetINode();
    host->SetName(NameOf(node));
    if (instanced)
        host->ShareObjectRef(std::move(instanced));
    else
        host->SetObjectRef(std::move(object));
    AssignMaterials(node, host, materials);
    CreateMorpher(node, host);
    mImpInterface->AddNodeToScene(imp);
    return host;
}

INode* VyxOrvImport::CreateImportRoot()
{
    orvhost::ImpNode* imp = mImpInterface->CreateNode();
    INode* root = imp->GetINode();
    root->SetName(GetRootName().Buffer());
    auto dummy = std::make_unique<orvhost::DummyObject>();
    dummy->color = Point3(1.0f, 0.0f, 0.0f);
    root->SetObjectRef(std::move(dummy));
    mImpInterface->AddNodeToScene(imp);
    orvhost::Control* c = root->GetTMController();
    c->position = Point3();
    c->rotation = orvhost::EulerToQuat(Point3(float(mRootRotation * kDegToRad), 0, 0));
    c->scale = Point3(float(mMasterScale), float(mMasterScale), float(mMasterScale));
    return root;
}

// Second pass over nodes this import made: it moves the ones CreateNodes could not place. A node
// whose file parent has no host node, such as a marker left out, goes under currentParent, not
// under a higher ancestor. Nodes matched by name keep the parent they have in the host.
void VyxOrvImport::BuildHierarchy(ZVyxNode* top, INode* currentParent)
{
    ZVyxNode* sceneRoot = mScene->GetRootNode();
    std::vector<ZVyxNode*> work{top};
    while (!work.empty()) {
        auto* node = static_cast<VyxOrvNode*>(work.back());
        work.pop_back();
        if (node->GetHostNode() && node->HasImpNode()) {
            auto* parent = static_cast<VyxOrvNode*>(node->GetParent());
            INode* hostParent = parent && parent != sceneRoot && parent->GetHostNode() ? parent->GetHostNode()
                                                                                      : currentParent;
            // The local transform was set for its file parent: keep it, not the world one.
            if (node->GetHostNode()->GetParentNode() != hostParent)
                orvhost::AttachChild(hostParent, node->GetHostNode(), false);
        }
        for (int i = node->GetChildCount() - 1; i >= 0; --i)
            work.push_back(node->GetChild(i));
    }
}

// The transform of the default take (the animation stage adds the keys), and the object
// offset from pivot set 0's geometric transform.
void VyxOrvImport::ApplyTransform(VyxOrvNode* node, bool fileRoot)
{
    INode* host = node->GetHostNode();
    orvhost::Matrix3 local = LocalMatrix(node);
    // A file root kept as a node has no import root above it, so the conversion goes on the right,
    // where the parent's transform would stand.
    if (fileRoot) local = local * mRootConversion;
    if (orvhost::Control* c = host->GetTMController()) c->SetValue(local);
    const ZgeTVector t = node->GetGeometricTranslation(0);
    const ZgeTVector r = node->GetGeometricRotation(0);
    const ZgeTVector sc = node->GetGeometricScaling(0);
    host->objOffsetPos = Point3(float(t.mData[0]), float(t.mData[1]), float(t.mData[2]));
    const orvhost::Quat q = orvhost::EulerToQuat(
        Point3(float(r.mData[0] * kDegToRad), float(r.mData[1] * kDegToRad), float(r.mData[2] * kDegToRad)));
    // The host turns the object offset as it turns a node's own rotation, and the export wrote
    // both the same way (QuatToEuler): the angles come back as they are, not inverted.
    host->objOffsetRot = q;
    host->objOffsetScale = Point3(float(sc.mData[0]), float(sc.mData[1]), float(sc.mData[2]));
}

void VyxOrvImport::ImportAttributes()
{
    const VyxOrvUserParams* params = mParams;
    auto hostOf = [this](ZVyxNode* target) -> INode* {
        if (!target) return nullptr;
        if (INode* bound = static_cast<VyxOrvNode*>(target)->GetHostNode()) return bound;
        auto it = mHostNodes.find(Lower(NameOf(target).c_str()));
        return it != mHostNodes.end() ? it->second : nullptr;
    };
    VyxOrvScriptNames scriptNames(mWarnings);
    for (int i = 0; i < mManager.GetNodeCount(); ++i) {
        auto* node = static_cast<VyxOrvNode*>(mManager.GetNode(i));
        INode* host = node->GetHostNode();
        ZVyxNodeAttribute* attribute = node->GetNodeAttribute();
        if (!host || !attribute) continue;
        orvhost::HostObject* object = host->GetObjectRef();
        if (auto* light = dynamic_cast<ZVyxLight*>(attribute); light && params->GetBool(kImportLights)) {
            auto* hostLight = dynamic_cast<orvhost::GenLight*>(object);
            if (hostLight) {
                INode* target = hostOf(node->GetLookAtNode());
                const int type = light->GetLightType();
                // A light with a target and one without are different kinds: a spot is 1 or 3 and
                // an infinite light 4 or 2, the targeted kind first, while a point light is 0
                // either way. Types other than the two tested count as a spot.
                hostLight->kind = type == ZVyxLight::ePOINT ? 0
                                  : type == ZVyxLight::eINFINITE ? (target ? 4 : 2)
                                                                 : (target ? 1 : 3);
                if (type == ZVyxLight::eSPOT)
                    hostLight->hotspot = hostLight->falloff = float(light->GetDefaultConeAngle());
                hostLight->on = light->GetCastLightOnObject();
                ZVyxColor color;
                light->GetDefaultColor(color);
                hostLight->color = Point3(float(color.mRed), float(color.mGreen), float(color.mBlue));
                hostLight->intensity = float(light->GetDefaultIntensity() * 0.01);
                if (hostLight->kind == 1 || hostLight->kind == 4) host->target = target;
            }
        } else if (auto* camera = dynamic_cast<ZVyxCamera*>(attribute); camera && params->GetBool(kImportCameras)) {
            auto* hostCamera = dynamic_cast<orvhost::GenCamera*>(object);
            if (hostCamera) {
                const int projection = camera->GetCameraProjectionType();
                hostCamera->ortho = projection == ZVyxCamera::eORTHOGONAL;
                hostCamera->fovType = camera->GetApertureMode() == ZVyxCamera::eVERTICAL ? 1 : 0;
                // The exporter turned a vertical field of view into this angle; turn it back.
                double fov = camera->GetDefaultFieldOfView() * kDegToRad;
                // Scales the half angle's tangent by the aspect: 90 degrees in an 800 by 400
                // render becomes 2 * atan(1 * 800 / 400), about 126.9 degrees. A height of 0
                // leaves the angle as it was.
                if (hostCamera->fovType == 1 && mHost->renderHeight > 0)
                    fov = 2.0 * std::atan(std::tan(fov / 2.0) * double(mHost->renderWidth) / mHost->renderHeight);
                hostCamera->fov = float(fov);
                double nearPlane = camera->GetNearPlane(), farPlane = camera->GetFarPlane();
                // Exactly 10 and 4000 is taken as the default; other planes switch manual clipping
                // on.
                hostCamera->manualClip = !(nearPlane == 10.0 && farPlane == 4000.0);
                // The export scales manual planes by its root; the default ones it writes as they are.
                if (ZVyxNode* root = hostCamera->manualClip ? mManager.FindNode(GetRootName().Buffer()) : nullptr) {
                    const double scaleX = root->GetDefaultLclScaling().mData[0];
                    if (scaleX != 0.0) {
                        nearPlane /= scaleX;
                        farPlane /= scaleX;
                    }
                }
                hostCamera->hither = float(nearPlane);
                hostCamera->yon = float(farPlane);
                host->target = hostOf(node->GetLookAtNode());
            }
        }
        ImportCustomAttributes(node, mManager, scriptNames, *params);
        host->hidden = !node->GetVisibility();
    }
}

// Sizes the bones CreateHostNode listed. The file's skeleton size takes the place of the options'
// width and height, while the taper comes from the options.
void VyxOrvImport::SetBoneParameters()
{
    const VyxOrvUserParams* params = mParams;
    for (ZVyxNode* scene : mCreatedBones) {
        INode* host = static_cast<VyxOrvNode*>(scene)->GetHostNode();
        auto* bone = host ? dynamic_cast<orvhost::BoneObject*>(host->GetObjectRef()) : nullptr;
        if (!bone) continue;
        host->boneFlag = true;
        float w = float(params->GetBoneWidth()), h = float(params->GetBoneHeight());
        if (auto* skeleton = dynamic_cast<ZVyxSkeleton*>(scene->GetNodeAttribute())) {
            // Undoes a factor of 100 like the one in ComputeBoneSize: a size of 70 becomes 0.7,
            // and 0.35 when the root was scaled by 2.
            float size = float(skeleton->GetSize() * 0.01);
            if (mRootScale != 1.0f && mRootScale != 0.0f) size /= mRootScale;
            // A recorded file unit is undone by the root scale alone.
            w = h = size * float(mFileUnitScale > 0.0 ? 1.0 : mMasterScale);
        }
        bone->width = w;
        bone->height = h;
        bone->length = std::max(w, h);
        if (host->NumberOfChildren() > 0) {
            Point3 mean;
            for (int i = 0; i < host->NumberOfChildren(); ++i) {
                const Point3 p = host->GetChildNode(i)->GetNodeTM(0).GetTrans();
                mean = Point3(mean.x + p.x, mean.y + p.y, mean.z + p.z);
            }
            const float n = float(host->NumberOfChildren());
            const Point3 local = orvhost::Inverse(host->GetNodeTM(0)).Transform(Point3(mean.x / n, mean.y / n, mean.z / n));
            // Takes the children's mean as the bone's tip if it lies ahead on X and off the axis
            // by no more than 1 percent: at x = 10 an offset of 0.05 gives 0.000025 and a length
            // of 10, while 0.2 gives 0.0004 and keeps the larger of width and height. The x > 0
            // test also guards the division.
            if (local.x > 0 && (local.y * local.y + local.z * local.z) / (local.x * local.x) <= 0.0001f)
                bone->length = local.x;
        }
        bone->taper = float(params->GetBoneTaper());
    }
}
namespace
{
// Ties a check box to a boolean option; the import and the animation filter dialogs run their fill
// and store loops over such rows.
struct ImportCheckRow
{
    int control;
    int option;
};
// Fill and store both go through this table, so an option's check box added to kImportControls
// needs a row here to take effect. 1041, "Bones", has none: it shows the host edition and is not
// stored.
const ImportCheckRow kImportChecks[] = {
    {1040, kImportGeometries}, {1050, kImportShapes},    {1060, kImportSkins},     {1070, kImportCameras},
    {1080, kImportLights},     {1090, kImportMarkers},   {1061, kImportAnimation}, {1237, kImportCharacter},
    {1130, kImportZUPRotation}, {1120, kImportRescaleScene},
};
const struct
{
    int control;
    int mode;
} kImportModeRadios[] = {{1000, kMerge}, {1021, kExclusiveMerge}, {1020, kCreate}};

// Runs at the dialog's start and again on Reset. It also writes options: what the host cannot do
// is switched off in params first, so that the ticks set from params agree with the greyed
// controls.
void FillImportDialog(HWND dialog, const ImportDialogData& data)
{
    VyxOrvUserParams& params = *data.params;
    SetDlgItemTextA(dialog, 1170, "Build Number: 20060228");
    if (data.takes) {
        SetWindowTextA(dialog, (GetWindowText(dialog) + " 2006.02").c_str());
    } else if (data.importer) {
        std::string upper = ZVyxImporter::GetReaderExtension(data.importer->GetFileFormat());
        for (char& c : upper)
            c = char(std::toupper(static_cast<unsigned char>(c)));
        SetWindowTextA(dialog, ("Import " + upper + " File").c_str());
    }
    for (const auto& radio : kImportModeRadios)
        CheckDlgButton(dialog, radio.control, params.GetImportMode() == radio.mode ? 1 : 0);
    char text[64];
    std::snprintf(text, sizeof text, "%f", float(params.GetMasterScale(true)));
    SetDlgItemTextA(dialog, 1229, text);
    SetDlgItemTextA(dialog, 1230, params.GetUnitText(true).Buffer());
    if (ImportAppIdIs(2)) {
        params.SetBool(kImportSkins, false);
        params.SetBool(kImportShapes, false);
        for (int id : {1060, 1050, 1206, 1207})
            EnableWindow(GetDlgItem(dialog, id), false);
    }
    if (!IsMorphInstalled()) {
        params.SetBool(kImportShapes, false);
        EnableWindow(GetDlgItem(dialog, 1050), false);
    }
    for (const ImportCheckRow& row : kImportChecks)
        CheckDlgButton(dialog, row.control, params.GetBool(row.option) ? 1 : 0);
    CheckDlgButton(dialog, 1041, ImportAppIdIs(1) ? 1 : 0);
    EnableWindow(GetDlgItem(dialog, 1237), IsLimbraBridgeAvailable());
    SendDlgItemMessageA(dialog, 1239, CB_RESETCONTENT, 0, 0);
    EnableWindow(GetDlgItem(dialog, 1239), data.takes);
    if (data.takes && data.importer) {
        // Item 0 is no take, item i + 1 is take i. Selecting item n picks the last take, or "No
        // animation" when there are none.
        SendDlgItemMessageA(dialog, 1239, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("No animation"));
        const int n = data.importer->GetTakeCount();
        for (int i = 0; i < n; ++i)
            SendDlgItemMessageA(dialog, 1239, CB_ADDSTRING, 0,
                                reinterpret_cast<LPARAM>(data.importer->GetTakeInfo(i)->mName.Buffer()));
        SendDlgItemMessageA(dialog, 1239, CB_SETCURSEL, WPARAM(n), 0);
    }
}

// Copies the controls into the options on Ok. If no mode box is ticked, the mode stays as it was.
void StoreImportDialog(HWND dialog, ImportDialogData& data)
{
    VyxOrvUserParams& params = *data.params;
    for (const auto& radio : kImportModeRadios)
        if (IsDlgButtonChecked(dialog, radio.control)) {
            params.SetImportMode(radio.mode);
            break;
        }
    for (const ImportCheckRow& row : kImportChecks)
        if (row.control != 1050 || IsMorphInstalled()) params.SetBool(row.option, IsDlgButtonChecked(dialog, row.control) != 0);
    params.UpdateUnitConversion(true);
    // Comes after the unit update, so that the fixed scale of 1.0 is the one that stays.
    if (params.GetBool(kImportRescaleScene)) params.SetMasterScale(1.0, true);
    if (ImportAppIdIs(2)) {
        params.SetBool(kImportSkins, false);
        params.SetBool(kImportShapes, false);
    }
    data.choice = int(SendDlgItemMessageA(dialog, 1239, CB_GETCURSEL, 0, 0));
}
} // namespace

// Runs the import dialog. WM_INITDIALOG brings the ImportDialogData, a local of InitializeImport
// that outlives the modal call, and its address is kept in the dialog. Messages that arrive before
// it find null and get 0, not handled.
INT_PTR ImportDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG) SetWindowLongPtrA(dialog, DWLP_USER, lParam);
    auto* data = reinterpret_cast<ImportDialogData*>(GetWindowLongPtrA(dialog, DWLP_USER));
    VyxOrvUserParams* params = data ? data->params : nullptr;
    if (!params) return 0;
    if (message == WM_INITDIALOG) {
        FillImportDialog(dialog, *data);
        return 1;
    }
    if (message != WM_COMMAND) return 0;
    const int id = int(wParam & 0xFFFF);
    switch (id) {
    case IDOK:
        StoreImportDialog(dialog, *data);
        EndDialog(dialog, 1);
        return 1;
    case IDCANCEL: EndDialog(dialog, 0); return 1;
    case 3:
        params->ResetImportParams();
        FillImportDialog(dialog, *data);
        return 1;
    default: break;
    }
    // The "More..." buttons. These dialogs are opened with the option set itself as their
    // parameter, not the ImportDialogData, since ImportOptionsOf reads it as that type.
    const struct
    {
        int button;
        int dialog;
        DLGPROC proc;
    } more[] = {{1206, kBoneParametersDialog, BoneParametersDialogProc},
                {1207, kEnvelopeSystemDialog, EnvelopeSystemDialogProc},
                {1208, kAnimationFilterDialog, AnimationFilterDialogProc}};
    for (const auto& m : more)
        if (id == m.button) {
            DialogBoxParamA(ImportSlot().instance, m.dialog, dialog, m.proc, reinterpret_cast<LPARAM>(params));
            return 1;
        }
    for (const auto& radio : kImportModeRadios)
        if (id == radio.control) {
            params->SetImportMode(radio.mode);
            for (const auto& other : kImportModeRadios)
                CheckDlgButton(dialog, other.control, other.control == id ? 1 : 0);
            return 1;
        }
    return 0;
}
namespace
{
// The option set a dialog was opened with (its parameter, kept in the dialog's own word).
VyxOrvUserParams* ImportOptionsOf(HWND dialog, UINT message, LPARAM lParam)
{
    if (message == WM_INITDIALOG) SetWindowLongPtrA(dialog, DWLP_USER, lParam);
    return reinterpret_cast<VyxOrvUserParams*>(GetWindowLongPtrA(dialog, DWLP_USER));
}

// While the width and height are locked, an edit of one copies into the other; the flag keeps
// the copy from echoing back.
bool gBoneEchoing = false;

void FillBoneParameters(HWND dialog, VyxOrvUserParams& params)
{
    const struct
    {
        int control;
        double value;
    } fields[] = {{1202, params.GetBoneWidth()}, {1203, params.GetBoneHeight()}, {1204, params.GetBoneTaper()}};
    // Without the flag, setting the height would copy it over the width just shown when the lock
    // is ticked during a Reset.
    gBoneEchoing = true;
    for (const auto& field : fields) {
        char text[64];
        std::snprintf(text, sizeof text, "%g", field.value);
        SetDlgItemTextA(dialog, field.control, text);
    }
    gBoneEchoing = false;
    CheckDlgButton(dialog, 1201, params.GetBool(kImportBoneWidthHeghtLock) ? 1 : 0);
}

// Reads at most 20 characters, the last byte being for the closing zero. Text that is no number
// gives 0.
double ReadNumberField(HWND dialog, int control)
{
    char text[21];
    GetDlgItemTextA(dialog, control, text, sizeof text);
    return std::atof(text);
}

void CopyLockedField(HWND dialog, int from, int to)
{
    if (gBoneEchoing || !IsDlgButtonChecked(dialog, 1201)) return;
    char text[64];
    GetDlgItemTextA(dialog, from, text, sizeof text);
    gBoneEchoing = true;
    SetDlgItemTextA(dialog, to, text);
    gBoneEchoing = false;
}
} // namespace

// Edits reach params on Ok alone. IDCANCEL is the Reset button here: it resets the options at once
// and keeps the dialog open.
INT_PTR BoneParametersDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    VyxOrvUserParams* params = ImportOptionsOf(dialog, message, lParam);
    if (!params) return 0;
    if (message == WM_INITDIALOG) {
        FillBoneParameters(dialog, *params);
        return 1;
    }
    if (message != WM_COMMAND) return 0;
    switch (int(wParam & 0xFFFF)) {
    case IDOK:
        params->SetBoneWidth(ReadNumberField(dialog, 1202));
        params->SetBoneHeight(ReadNumberField(dialog, 1203));
        params->SetBoneTaper(ReadNumberField(dialog, 1204));
        params->SetBool(kImportBoneWidthHeghtLock, IsDlgButtonChecked(dialog, 1201) != 0);
        EndDialog(dialog, 1);
        return 1;
    case IDCANCEL: // Reset
        params->ResetBoneParams();
        FillBoneParameters(dialog, *params);
        return 1;
    // A click on the lock copies the width into the height; when the click took the tick away,
    // CopyLockedField returns at once.
    case 1201: CopyLockedField(dialog, 1202, 1203); return 1;
    case 1202: CopyLockedField(dialog, 1202, 1203); return 1;
    case 1203: CopyLockedField(dialog, 1203, 1202); return 1;
    default: return 0;
    }
}

// Envelope system 0 is the Skin modifier, box 1207, and 1 is Carnix, box 1208. With neither box
// ticked, Ok stores 1.
INT_PTR EnvelopeSystemDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    VyxOrvUserParams* params = ImportOptionsOf(dialog, message, lParam);
    if (!params) return 0;
    if (message == WM_INITDIALOG) {
        CheckDlgButton(dialog, 1207, params->GetEnvelopeSystem() == 0 ? 1 : 0);
        CheckDlgButton(dialog, 1208, params->GetEnvelopeSystem() == 1 ? 1 : 0);
        return 1;
    }
    if (message != WM_COMMAND) return 0;
    const int id = int(wParam & 0xFFFF);
    if (id == 1207 || id == 1208) {
        // Clears the other box, so that a click leaves at most one ticked.
        CheckDlgButton(dialog, id == 1207 ? 1208 : 1207, 0);
        return 1;
    }
    if (id != IDOK) return 0;
    params->SetEnvelopeSystem(IsDlgButtonChecked(dialog, 1207) ? 0 : 1);
    EndDialog(dialog, 1);
    return 1;
}

// Shows the filter options and the resampling rate, and writes them back on Ok, the one command it
// handles; until then params is unchanged.
INT_PTR AnimationFilterDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    VyxOrvUserParams* params = ImportOptionsOf(dialog, message, lParam);
    if (!params) return 0;
    const ImportCheckRow filters[] = {{1224, kImportApplyCstKeyRed}, {1223, kImportApplyUnroll}, {1225, kImportApplyKeySync}};
    if (message == WM_INITDIALOG) {
        for (const ImportCheckRow& row : filters)
            CheckDlgButton(dialog, row.control, params->GetBool(row.option) ? 1 : 0);
        char text[64];
        std::snprintf(text, sizeof text, "%f", params->GetSamplingRate(false));
        SetDlgItemTextA(dialog, 1227, text);
        return 1;
    }
    if (message != WM_COMMAND || int(wParam & 0xFFFF) != IDOK) return 0;
    for (const ImportCheckRow& row : filters)
        params->SetBool(row.option, IsDlgButtonChecked(dialog, row.control) != 0);
    params->SetSamplingRateIfChanged(ReadNumberField(dialog, 1227), false);
    EndDialog(dialog, 1);
    return 1;
}
} // namespace vyxplugins_200602
