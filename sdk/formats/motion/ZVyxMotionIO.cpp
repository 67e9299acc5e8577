/*
 * Carries motion between files and a scene, and registers the makers for these motion formats and
 * the marker formats. A reader or writer owns one format's file object, opened by FileOpen or
 * FileCreate. Each Read or Write checks the file and the options, turns the options into plain
 * settings, lets the file object import or export, and turns the result into a status. ASF and AMC
 * work as a pair: the ASF pass leaves its skeleton attached to the options, and the AMC pass needs
 * those same options afterwards, as it fails without the skeleton.
 */
#include "sdk/formats/motion/ZVyxMotionIO.h"
#include "sdk/scene/ZVyxReadGuard.h"
#include "sdk/formats/motion/ZVyxFileAscension.h"
#include "sdk/formats/motion/ZVyxFilePuppeteer.h"
#include "sdk/formats/motion/ZVyxFileRollcrestMov.h"
#include "sdk/formats/motion/ZVyxMarkerIO.h"
#include "sdk/formats/motion/ZVyxMotionScene.h"
#include "sdk/formats/motion/ZVyxSampledMotion.h"

#include "sdk/formats/vyx/ZVyxExporter.h"
#include "sdk/formats/vyx/ZVyxFormat.h"
#include "sdk/formats/vyx/ZVyxFormatClasses.h"
#include "sdk/formats/vyx/ZVyxImporter.h"
#include "sdk/scene/ZVyxNode.h"
#include "sdk/scene/ZVyxNodeAttribute.h"
#include "sdk/scene/ZVyxGlobalTimeSettings.h"
#include "sdk/scene/ZVyxScene.h"
#include "sdk/scene/ZVyxTakeInfo.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace vyxplugins_200602
{
using namespace vyxplugins_200602_ZBaselib;

// ---- the skeleton carried by the options ----

void ZVyxAsfSkeletonAttachment::Replace(ZVyxAsfScene* skeleton)
{
    // The attachment owns its skeleton, so the old one is destroyed here and pointers got earlier
    // from Find go stale. Storing the skeleton already held must skip this, or the pointer kept
    // below would be to a destroyed object.
    if (mSkeleton && mSkeleton != skeleton) mSkeleton->Destroy();
    mSkeleton = skeleton;
}

// Lends the skeleton without giving it up. Null options, no attached object and an attached object
// of another class all give null, which the AMC reader and writer report as eStreamOptionsNotSet.
ZVyxAsfScene* ZVyxAsfSkeletonAttachment::Find(ZStreamOptionsMotion* options)
{
    auto* held = options ? dynamic_cast<ZVyxAsfSkeletonAttachment*>(options->GetAttachedObject()) : nullptr;
    return held ? held->mSkeleton : nullptr;
}

// Hands the skeleton over to the options, which must not be null. An attachment already there is
// reused, so a second ASF pass with the same options replaces the first skeleton. On false the
// skeleton still belongs to the caller, who has to destroy it.
bool ZVyxAsfSkeletonAttachment::Store(ZStreamOptionsMotion* options, ZVyxAsfScene* skeleton)
{
    if (auto* held = dynamic_cast<ZVyxAsfSkeletonAttachment*>(options->GetAttachedObject()))
    {
        held->Replace(skeleton);
        return true;
    }
    auto* made = new ZVyxAsfSkeletonAttachment(skeleton);
    if (!made) return false;
    options->SetAttachedObject(made, true);
    return true;
}

// ---- settings from options ----

namespace
{
// Keeps the period above zero for both kinds of settings; MotionExportSettings also divides by it
// when the options have no rate.
ZTime PeriodOf(const ZStreamOptionsMotion& options)
{
    // Options without a rate give every frame the same time, which no curve can hold: the
    // default time mode's frame stands in.
    const ZTime period = options.GetFramePeriod();
    return period > ZTime(0) ? period : MotionFramePeriod(ZTime::GetFrameRate(0));
}
} // namespace

// Copies the options into plain values, so that an import can change its settings without touching
// the options. What has to go back, such as a shortened frame count, is written back by the
// caller. A switch is on only at exactly 1.
ZVyxMotionImportSettings MotionImportSettings(const ZStreamOptionsMotion& options)
{
    ZVyxMotionImportSettings s;
    s.mStart = options.GetStartTime();
    s.mFrameCount = options.GetFrameCount();
    s.mFramePeriod = PeriodOf(options);
    s.mFrameRate = options.GetFrameRate();
    s.mCreateReferenceNode = options.GetOption(ZStreamOptionsMotion::eImportCreateReferenceNode) == 1;
    s.mDummyNodes = options.GetOption(ZStreamOptionsMotion::eImportDummyNodes) == 1;
    s.mLimits = options.GetOption(ZStreamOptionsMotion::eImportLimits) == 1;
    return s;
}

// Starts from the options' own frames, then replaces start, rate, period and count together with
// those of the current take if the options' frames were never set. The scene may be null; the
// options' values then stay.
ZVyxMotionExportSettings MotionExportSettings(const ZStreamOptionsMotion& options, ZVyxScene* scene)
{
    ZVyxMotionExportSettings s;
    s.mStart = options.GetStartTime();
    s.mFrameCount = options.GetFrameCount();
    s.mFramePeriod = PeriodOf(options);
    // A missing rate is worked out from the period so that the two agree: a period of a thirtieth
    // of kTicksPerSecond gives 30.
    s.mFrameRate = options.GetFrameRate() > 0.0 ? options.GetFrameRate()
                                                : ZTime::kTicksPerSecond / static_cast<double>(s.mFramePeriod.Get());
    // Options whose frames were never set (a writer's own) sample the scene's current take at its
    // rate: the rate of the file it was read from, else the scene's time mode.
    const ZVyxTakeInfo* take = scene && scene->GetCurrentTakeName()[0]
                                   ? scene->GetTakeInfo(ZString(scene->GetCurrentTakeName()))
                                   : nullptr;
    if (take && !options.AreFramesSet())
    {
        // The last resort of 0 is not meant as a rate: it leaves the decision to the period test
        // below.
        const double rate = take->mFrameRate > 0.0 ? take->mFrameRate
                            : scene->GetGlobalTimeSettings() ? ZTime::GetFrameRate(scene->GetGlobalTimeSettings()->GetTimeMode())
                                                             : 0.0;
        const ZTime start = take->mLocalTimeSpan.GetStart(), stop = take->mLocalTimeSpan.GetStop();
        // Both ends of the span are sampled, hence the added 1: one second at 30 frames per second
        // gives floor(30.5) + 1 = 31 frames, and a span of no length gives 1. The half rounds to
        // the nearest frame, so a tiny error in the seconds loses none.
        const double frames = std::floor((stop - start).GetSeconds() * rate + 0.5) + 1.0;
        // The take is used whole or not at all. A rate without a usable period, a span that runs
        // backwards or a count too large for the int cast below leaves the options' values in
        // place.
        if (MotionFramePeriod(rate) > ZTime(0) && stop >= start && frames < 2147483647.0)
        {
            s.mStart = start;
            s.mFrameRate = rate;
            s.mFramePeriod = MotionFramePeriod(rate);
            s.mFrameCount = static_cast<int>(frames);
        }
    }
    s.mTranslation = options.GetOption(ZStreamOptionsMotion::eTranslation) == 1;
    s.mFromGlobalPosition = options.GetOption(ZStreamOptionsMotion::eExportFromGlobalPosition) == 1;
    // These two switches are on for anything but 0, unlike the two above, which need exactly 1.
    s.mWriteFrameRate = options.GetOption(ZStreamOptionsMotion::eExportFrameRate) != 0;
    s.mWriteFrameRange = options.GetOption(ZStreamOptionsMotion::eExportFrameRange) != 0;
    return s;
}

// ---- readers ----

template <class File> bool ZVyxMotionReader<File>::FileOpen(const char* fileName)
{
    // A file still open is closed first, so a failed open leaves the reader with no file rather
    // than with the previous one.
    if (mFile) FileClose();
    mFile = new File(false);
    if (!mFile || !fileName || !mFile->Open(fileName, "r"))
    {
        delete mFile;
        mFile = nullptr;
        mStatus.SetErrorCode(eFileNotOpened);
        return false;
    }
    // Kept because the imports are given the path as well as the opened file. It is set only on
    // success and emptied again by FileClose.
    mPath = fileName;
    return true;
}

// Closing with nothing open is an error, not a silent success. The file object goes with the
// close, and so does its first error text, which Corrupted reads.
template <class File> bool ZVyxMotionReader<File>::FileClose()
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

// The common gate of the Read methods: it returns the caller's own options under their real type,
// or null with the status set. The class check comes before the static_cast, which checks nothing
// itself.
template <class File> ZStreamOptionsMotion* ZVyxMotionReader<File>::BeginRead(ZStreamOptions* options)
{
    if (!mFile)
    {
        mStatus.SetErrorCode(eFileNotOpened);
        return nullptr;
    }
    if (!options || !options->Is(ZClassIdOf_ZStreamOptionsMotion))
    {
        mStatus.SetErrorCode(eStreamOptionsNotSet);
        return nullptr;
    }
    return static_cast<ZStreamOptionsMotion*>(options);
}

// Options are made only while a file is open, so the callers that go on to read a header can use
// mFile without a test of their own.
template <class File> ZStreamOptionsMotion* ZVyxMotionReader<File>::NewOptions()
{
    if (!mFile)
    {
        mStatus.SetErrorCode(eFileNotOpened);
        return nullptr;
    }
    return ZStreamOptionsMotion::Create();
}

// Sets eFileCorrupted with the file's first error as its text, or with the code alone when the
// file gave none.
template <class File> void ZVyxMotionReader<File>::Corrupted()
{
    const char* error = mFile ? mFile->GetFirstError() : "";
    size_t length = std::strlen(error);
    // Line ends are cut so that the status stays on one line: "Bad value\r\n" becomes "Bad value".
    // A text of nothing but line ends counts as no text.
    while (length > 0 && (error[length - 1] == '\n' || error[length - 1] == '\r'))
        --length;
    if (length == 0)
    {
        mStatus.SetErrorCode(eFileCorrupted);
        return;
    }
    mStatus.SetErrorCodeWithText(eFileCorrupted, std::string(error, length).c_str());
}

// Turns an import's result into the return value of Read. It uses mFile without a test, so it may
// be called only after BeginRead has succeeded.
template <class File> bool ZVyxMotionReader<File>::Finish(EMotionImportResult result, const ZString& report)
{
    if (result == kMotionImportDone) return true;
    Corrupted();
    // For duplicates the status set by Corrupted is replaced by a one-line form of the report,
    // while the message text gets the report in full.
    if (result == kMotionImportDuplicates)
    {
        mStatus.SetErrorCodeWithText(eFileCorrupted, OneLineReport(report).Buffer());
        mMessageText += report;
    }
    else if (mFile->GetFirstError()[0])
        mMessageText += mFile->GetFirstError();
    return false;
}

// Reads the header to fill in the frame count and rate a Read would start from. When the header is
// bad, the new options are destroyed here and the caller gets null.
template <class File> ZStreamOptions* ZVyxMotionReader<File>::HeaderOptions()
{
    ZStreamOptionsMotion* options = NewOptions();
    if (!options) return nullptr;
    const bool ok = mFile->ReadHeader();
    options->SetOption(ZStreamOptionsMotion::eImportCreateReferenceNode, 1);
    if (!ok)
    {
        Corrupted();
        options->Destroy();
        return nullptr;
    }
    options->SetFrameCount(mFile->GetFrameCount());
    // A file without a rate above zero leaves the rate that the new options came with.
    if (mFile->GetFrameRate() > 0) options->SetFrameRate(0, mFile->GetFrameRate());
    return options;
}

// The whole Read of BVH and HTR. The guard is set up before the import touches the scene, and is
// told through Keep whether the read succeeded.
template <class File> bool ZVyxMotionReader<File>::ReadSkeletonFile(ZVyxScene* scene, ZStreamOptions* options)
{
    ZStreamOptionsMotion* motion = BeginRead(options);
    if (!motion) return false;
    ZVyxMotionImportSettings settings = MotionImportSettings(*motion);
    ZString report;
    ZVyxReadGuard made(this->mManager, scene);
    const EMotionImportResult result = mFile->Import(scene, mPath.Buffer(), settings, report);
    // This is written back even when the import failed, since it comes before the result is looked
    // at.
    motion->SetFrameCount(settings.mFrameCount); // cut to what the file holds
    return made.Keep(Finish(result, report));
}

ZStreamOptions* ZVyxReaderBiovision::GetReadOptions(bool)
{
    return HeaderOptions();
}

bool ZVyxReaderBiovision::Read(ZVyxScene* scene, ZStreamOptions* options)
{
    return ReadSkeletonFile(scene, options);
}

ZStreamOptions* ZVyxReaderMotionAnalysisHtr::GetReadOptions(bool)
{
    return HeaderOptions();
}

bool ZVyxReaderMotionAnalysisHtr::Read(ZVyxScene* scene, ZStreamOptions* options)
{
    return ReadSkeletonFile(scene, options);
}

namespace
{
// Lets a null from NewOptions through, so that a caller can wrap the call and test once.
ZStreamOptionsMotion* AcclaimOptions(ZStreamOptionsMotion* options)
{
    if (!options) return nullptr;
    options->SetOption(ZStreamOptionsMotion::eImportCreateReferenceNode, 1);
    options->SetOption(ZStreamOptionsMotion::eImportDummyNodes, 0);
    options->SetOption(ZStreamOptionsMotion::eImportLimits, 0);
    return options;
}
} // namespace

// Nothing is read from the file here, though it must be open; a damaged ASF file therefore shows
// only in Read.
ZStreamOptions* ZVyxReaderAcclaimAsf::GetReadOptions(bool)
{
    return AcclaimOptions(NewOptions());
}

bool ZVyxReaderAcclaimAsf::Read(ZVyxScene* scene, ZStreamOptions* options)
{
    ZStreamOptionsMotion* motion = BeginRead(options);
    if (!motion) return false;
    ZString report;
    ZVyxAsfScene* skeleton = nullptr;
    ZVyxReadGuard made(this->mManager, scene);
    const EMotionImportResult result =
        mFile->Import(scene, mPath.Buffer(), MotionImportSettings(*motion), report, skeleton);
    // The skeleton passes to the options only after a finished import. If it cannot be stored it
    // is destroyed here, and the read fails although the file itself was good, because an AMC read
    // would later find no skeleton.
    if (result == kMotionImportDone && !ZVyxAsfSkeletonAttachment::Store(motion, skeleton))
    {
        skeleton->Destroy();
        mStatus.SetErrorCode(eUnidentifiedError);
        return made.Keep(false);
    }
    return made.Keep(Finish(result, report));
}

// Unlike the ASF reader this one reads the header, as start, rate and frame count come from it.
ZStreamOptions* ZVyxReaderAcclaimAmc::GetReadOptions(bool)
{
    ZStreamOptionsMotion* options = AcclaimOptions(NewOptions());
    if (!options) return nullptr;
    ZVyxAmcHeader header;
    if (!mFile->ReadHeader(header))
    {
        Corrupted();
        options->Destroy();
        return nullptr;
    }
    ZVyxMotionImportSettings settings = MotionImportSettings(*options);
    // The order matters: settings was filled before the header's rate was known, so its period is
    // fetched again once the rate is set. Only then does ApplyHeader work on settings, and its
    // start and count go back into the options.
    if (header.mHasRate) options->SetFrameRate(0, header.mFrameRate);
    settings.mFramePeriod = options->GetFramePeriod();
    ZVyxFileAcclaimAmc::ApplyHeader(header, settings);
    options->SetStartTime(settings.mStart);
    options->SetFrameCount(settings.mFrameCount);
    return options;
}

bool ZVyxReaderAcclaimAmc::Read(ZVyxScene* scene, ZStreamOptions* options)
{
    ZStreamOptionsMotion* motion = BeginRead(options);
    if (!motion) return false;
    // Looked up before the guard is made and the scene is touched: without an earlier ASF read
    // into these options there are no bones to put the motion on.
    ZVyxAsfScene* skeleton = ZVyxAsfSkeletonAttachment::Find(motion);
    if (!skeleton)
    {
        mStatus.SetErrorCode(eStreamOptionsNotSet);
        return false;
    }
    ZVyxMotionImportSettings settings = MotionImportSettings(*motion);
    ZVyxReadGuard made(this->mManager, scene);
    return made.Keep(Finish(mFile->Import(scene, mPath.Buffer(), skeleton, settings), ZString()));
}

// The members every reader has; HeaderOptions and ReadSkeletonFile serve BVH and HTR only.
#define VYX_MOTION_READER_MEMBERS(File)                                                                     \
    template bool ZVyxMotionReader<File>::FileOpen(const char*);                                          \
    template bool ZVyxMotionReader<File>::FileClose();                                                     \
    template ZStreamOptionsMotion* ZVyxMotionReader<File>::BeginRead(ZStreamOptions*);                      \
    template ZStreamOptionsMotion* ZVyxMotionReader<File>::NewOptions();                                   \
    template bool ZVyxMotionReader<File>::Finish(EMotionImportResult, const ZString&);                     \
    template void ZVyxMotionReader<File>::Corrupted();
// These instances let other sources use templates whose bodies stand only here. The members are
// listed singly because instantiating a whole class would also compile HeaderOptions and
// ReadSkeletonFile, whose ReadHeader and Import calls take other arguments than those made on the
// ASF and AMC files.
VYX_MOTION_READER_MEMBERS(ZVyxFileBiovision)
VYX_MOTION_READER_MEMBERS(ZVyxFileMotionAnalysisHtr)
VYX_MOTION_READER_MEMBERS(ZVyxFileAcclaimAsf)
VYX_MOTION_READER_MEMBERS(ZVyxFileAcclaimAmc)
VYX_MOTION_READER_MEMBERS(ZVyxFileAscension)
VYX_MOTION_READER_MEMBERS(ZVyxFilePuppeteer)
VYX_MOTION_READER_MEMBERS(ZVyxFileRollcrestMov)
#undef VYX_MOTION_READER_MEMBERS

// ---- writers ----

void ReportFileNotCreatable(ZErrorStatus& status, const char* fileName)
{
    char text[1100];
    // The name is cut at 1024 characters so that the words after it always fit: 18 before it, 14
    // after it and the closing zero make 1057 of the 1100 bytes.
    std::snprintf(text, sizeof text, "Cannot open file \"%.1024s\" for writing.", fileName ? fileName : "");
    status.SetErrorCodeWithText(ZVyxWriter::eFileNotOpened, text);
}

template <class File> bool ZVyxMotionWriter<File>::FileCreate(const char* fileName)
{
    if (mFile) FileClose();
    // Cleared only after the close above, which still needs the flag of the previous file.
    mFailed = false;
    mFile = new File(false);
    if (!mFile || !fileName || !mFile->Open(fileName, "w"))
    {
        delete mFile;
        mFile = nullptr;
        ReportFileNotCreatable(mStatus, fileName);
        return false;
    }
    return true;
}

template <class File> bool ZVyxMotionWriter<File>::FileClose()
{
    // mFailed goes along so that the close knows whether a Write on this file failed.
    return CloseWrittenFile(mFile, mFailed, mStatus);
}

// Needs no open file, unlike the readers' options. The frames are left unset on purpose:
// MotionExportSettings then samples the scene's current take.
template <class File> ZStreamOptions* ZVyxMotionWriter<File>::GetWriteOptions()
{
    ZStreamOptionsMotion* options = ZStreamOptionsMotion::Create();
    if (!options) return nullptr;
    options->SetOption(ZStreamOptionsMotion::eTranslation, 0);
    options->SetOption(ZStreamOptionsMotion::eExportFromGlobalPosition, 0);
    options->SetOption(ZStreamOptionsMotion::eExportRequireSingleRootNode, 1);
    options->SetOption(ZStreamOptionsMotion::eExportFrameRate, 1);
    options->SetOption(ZStreamOptionsMotion::eExportFrameRange, 0);
    return options;
}

// Marks the open file as failed until the next FileCreate, and returns false so that callers can
// return the call itself. A missing file is reported without it, as there is nothing to mark.
template <class File> bool ZVyxMotionWriter<File>::Fail(int status, const char* text)
{
    mFailed = true;
    if (text)
        mStatus.SetErrorCodeWithText(status, text);
    else
        mStatus.SetErrorCode(status);
    return false;
}

template <class File> bool ZVyxMotionWriter<File>::FailTooDeep(const char* format, int limit)
{
    char text[128];
    std::snprintf(text, sizeof text, "Skeleton nested deeper than %d levels cannot be written as %s.", limit,
                  format);
    return Fail(eUnidentifiedError, text);
}

namespace
{
// Why a skeleton writer found no root, after its own words: the nodes where the scene's line of
// nodes splits (its roots) and what to flag.
ZString NoRootReport(const char* noRootText, ZVyxScene* scene, const char* format)
{
    ZVyxNode* node = scene ? scene->GetRootNode() : nullptr;
    // Steps down through single children to the first node that branches. If the scene's root
    // holds one node, and that node holds A and B, the report names the 2 roots A and B.
    while (node && node->GetChildCount() == 1)
        node = node->GetChild(0);
    const int n = node ? node->GetChildCount() : 0;
    ZString text(noRootText);
    // Reached with a null scene too, and when the line of single children ends in a leaf.
    if (n == 0) return text + " The scene holds no node to write.";
    text += " The scene has ";
    text += n;
    text += " roots: ";
    constexpr int kNamed = 8;
    for (int i = 0; i < n && i < kNamed; ++i)
    {
        if (i > 0) text += ", ";
        text += node->GetChild(i)->GetNameWithoutPrefix();
    }
    // With 10 roots the first 8 are named and the dots stand for the other 2.
    if (n > kNamed) text += ", ...";
    text += "; ";
    text += format;
    text += " holds one skeleton: flag the root node of the one to write for export.";
    return text;
}
} // namespace

// The common gate of the skeleton writers. It returns the options under their real type and the
// node to write in root; root may be used only when the result is not null, since it can be set
// although the options were refused.
template <class File>
ZStreamOptionsMotion* ZVyxMotionWriter<File>::BeginWrite(ZVyxScene* scene, ZStreamOptions* options, ZVyxNode*& root,
                                                         const char* format, const char* noRootText)
{
    PreprocessScene(scene);
    root = nullptr;
    if (!mFile)
    {
        mStatus.SetErrorCode(eFileNotOpened);
        return nullptr;
    }
    root = FindMotionRoot(FindRootNode(scene), scene);
    if (!root)
    {
        Fail(eFileNotCreated, NoRootReport(noRootText, scene, format).Buffer());
        return nullptr;
    }
    if (!options || !options->Is(ZClassIdOf_ZStreamOptionsMotion))
    {
        Fail(eStreamOptionsNotSet);
        return nullptr;
    }
    return static_cast<ZStreamOptionsMotion*>(options);
}

// BeginWrite for formats that restrict node names. Both searches return true when they find
// nothing wrong and otherwise add the offending names to the list. Lengths are checked only once
// no name holds a space, so a report is about one kind of fault.
template <class File>
ZStreamOptionsMotion* ZVyxMotionWriter<File>::BeginNamedWrite(ZVyxScene* scene, ZStreamOptions* options,
                                                              ZVyxNode*& root, const char* format,
                                                              int maxName)
{
    ZStreamOptionsMotion* motion = BeginWrite(scene, options, root, format, "Can not find root node.");
    if (!motion) return nullptr;
    ZString names = ZString("Spaces are not allowed in ") + format + " node names:";
    if (FindSpacesInNodeNames(root, names))
    {
        names = LongNamesTitle(maxName, format);
        if (FindLongNodeNames(root, maxName, names)) return motion;
    }
    // The names go to the status too: a caller that shows only the status says why.
    mMessageText += names;
    Fail(eUnidentifiedError, names.Buffer());
    return nullptr;
}

// The gate of the writers that sample a list of nodes instead of one skeleton. It expects nodes to
// come in empty: the test for markers goes by its count, and an entry already there would keep the
// joints from being collected.
template <class File>
ZStreamOptionsMotion* ZVyxMotionWriter<File>::BeginSampledWrite(ZVyxScene* scene, ZStreamOptions* options,
                                                                ZVyxNode*& root, ZDynamicArrayTemplate<ZVyxNode*>& nodes)
{
    PreprocessScene(scene);
    root = nullptr;
    if (!mFile)
    {
        mStatus.SetErrorCode(eFileNotOpened);
        return nullptr;
    }
    if (!scene || !options || !options->Is(ZClassIdOf_ZStreamOptionsMotion))
    {
        Fail(eStreamOptionsNotSet);
        return nullptr;
    }
    auto* motion = static_cast<ZStreamOptionsMotion*>(options);
    // With the global position option on, the search for a root is skipped and the whole scene is
    // covered; the same happens when no root is found.
    if (motion->GetOption(ZStreamOptionsMotion::eExportFromGlobalPosition) != 1) root = FindRootNode(scene);
    if (!root) root = scene->GetRootNode();
    // With no node flagged, the nodes a motion reader makes (markers), else the skeleton's joints.
    const bool flagged = HasFlaggedNode(root);
    // False here means that collecting itself failed. Finding no nodes is not a failure at this
    // point and gets its own message below.
    if (!(flagged ? CollectSampledNodes(root, nodes)
                  : CollectNodesOfType(root, ZVyxNodeAttribute::eMARKER, nodes) &&
                        (nodes.GetCount() > 0 || CollectNodesOfType(root, ZVyxNodeAttribute::eSKELETON, nodes))))
    {
        Fail(eUnidentifiedError);
        return nullptr;
    }
    if (nodes.GetCount() == 0)
    {
        Fail(eFileNotCreated, "No node to write: flag the nodes to write for export.");
        return nullptr;
    }
    return motion;
}

template class ZVyxMotionWriter<ZVyxFileAcclaimAsf>;
template class ZVyxMotionWriter<ZVyxFileAcclaimAmc>;
template class ZVyxMotionWriter<ZVyxFileBiovision>;
template class ZVyxMotionWriter<ZVyxFileMotionAnalysisHtr>;
template class ZVyxMotionWriter<ZVyxFileAscension>;
template class ZVyxMotionWriter<ZVyxFilePuppeteer>;
template class ZVyxMotionWriter<ZVyxFileRollcrestMov>;

// Writes the skeleton file and leaves the skeleton on the options for the AMC writer. The skeleton
// is used only after kMotionExportDone; the other results return before it is touched.
bool ZVyxWriterAcclaimAsf::Write(ZVyxScene* scene, ZStreamOptions* options)
{
    ZVyxNode* root = nullptr;
    ZStreamOptionsMotion* motion = BeginWrite(scene, options, root, "ASF");
    if (!motion) return false;
    ZString message;
    ZVyxAsfScene* skeleton = nullptr;
    switch (mFile->Export(root, MotionExportSettings(*motion, scene), message, skeleton))
    {
    case kMotionExportDone:
        break;
    case kMotionExportNames:
        mMessageText += message;
        return Fail(eUnidentifiedError, message.Buffer());
    case kMotionExportTooDeep:
        return FailTooDeep("ASF", ZVyxFileAcclaimAsf::kMaxBoneDepth);
    default:
        // A failed print is reported as a full disk; other failures have no closer reason to give.
        return Fail(mFile->PrintFailed() ? eOutOfDiskSpace : eUnidentifiedError);
    }
    // The reader refuses more bones than its cap: so does the writer (its file then goes).
    int bones = 0;
    ZDynamicArrayTemplate<ZVyxAsfBone*> pending(64);
    if (skeleton->GetRoot()) pending.Add(skeleton->GetRoot());
    // Walks the tree with a stack of its own instead of recursion. Bones are counted as children,
    // so the root is left out: a root with two children that have one child each counts 4. The
    // walk stops once the cap is passed, as the exact number is not needed.
    while (pending.GetCount() > 0 && bones <= ZVyxFileAcclaimAsf::kMaxBones)
    {
        ZVyxAsfBone* bone = pending[pending.GetCount() - 1];
        pending.RemoveLast();
        for (int i = 0; i < bone->mChildren.GetCount(); ++i, ++bones)
            pending.Add(bone->mChildren[i]);
    }
    if (bones > ZVyxFileAcclaimAsf::kMaxBones)
    {
        skeleton->Destroy();
        char text[128];
        std::snprintf(text, sizeof text, "Skeleton of more than %d bones cannot be written as ASF.",
                      ZVyxFileAcclaimAsf::kMaxBones);
        return Fail(eUnidentifiedError, text);
    }
    if (!ZVyxAsfSkeletonAttachment::Store(motion, skeleton))
    {
        skeleton->Destroy();
        return Fail(eUnidentifiedError);
    }
    PostprocessScene(scene);
    return true;
}

// Must follow an ASF write with the same options, since the skeleton stored there tells Export
// which bones to write.
bool ZVyxWriterAcclaimAmc::Write(ZVyxScene* scene, ZStreamOptions* options)
{
    ZVyxNode* root = nullptr;
    ZStreamOptionsMotion* motion = BeginWrite(scene, options, root, "AMC");
    if (!motion) return false;
    ZVyxAsfScene* skeleton = ZVyxAsfSkeletonAttachment::Find(motion);
    if (!skeleton) return Fail(eStreamOptionsNotSet);
    if (!mFile->Export(root, skeleton, MotionExportSettings(*motion, scene))) return Fail(eOutOfDiskSpace);
    PostprocessScene(scene);
    return true;
}
// ---- the formats' descriptors ----

namespace
{
// The class is fixed by the template argument, so the descriptor is not needed; the parameter is
// there to fit the maker type.
template <class Writer> ZVyxWriter* MakeMotionWriter(ZVyxSdkManager* manager, const ZVyxFormatDescriptor&)
{
    return new Writer(manager);
}

template <class Reader> ZVyxReader* MakeMotionReader(ZVyxSdkManager* manager, const ZVyxFormatDescriptor&, int)
{
    return new Reader(manager);
}

// One maker serves the four marker formats and picks the class by the descriptor's extension,
// which must be in lower case. Any other extension gives null.
ZVyxWriter* MakeMarkerWriter(ZVyxSdkManager* manager, const ZVyxFormatDescriptor& format)
{
    return CreateMarkerWriter(manager, format.mExtension);
}

ZVyxReader* MakeMarkerReader(ZVyxSdkManager* manager, const ZVyxFormatDescriptor& format, int)
{
    return CreateMarkerReader(manager, format.mExtension);
}

// Ties each format to the options class that BeginRead and BeginWrite insist on.
void RegisterMotionFormat(const char* id, ZVyxWriterMaker writer, ZVyxReaderMaker reader)
{
    RegisterFormatMakers(id, &ZClassIdOf_ZStreamOptionsMotion, writer, reader);
}
} // namespace

void RegisterMotionFormats()
{
    RegisterMotionFormat("bvh", &MakeMotionWriter<ZVyxWriterBiovision>, &MakeMotionReader<ZVyxReaderBiovision>);
    RegisterMotionFormat("htr", &MakeMotionWriter<ZVyxWriterMotionAnalysisHtr>,
                         &MakeMotionReader<ZVyxReaderMotionAnalysisHtr>);
    RegisterMotionFormat("brd", &MakeMotionWriter<ZVyxWriterAscension>, &MakeMotionReader<ZVyxReaderAscension>);
    RegisterMotionFormat("vpm", &MakeMotionWriter<ZVyxWriterPuppeteer>, &MakeMotionReader<ZVyxReaderPuppeteer>);
    RegisterMotionFormat("mov", &MakeMotionWriter<ZVyxWriterRollcrestMov>, &MakeMotionReader<ZVyxReaderRollcrestMov>);
    RegisterMotionFormat("asf", &MakeMotionWriter<ZVyxWriterAcclaimAsf>, &MakeMotionReader<ZVyxReaderAcclaimAsf>);
    RegisterMotionFormat("amc", &MakeMotionWriter<ZVyxWriterAcclaimAmc>, &MakeMotionReader<ZVyxReaderAcclaimAmc>);
    for (const char* marker : {"trc", "c3d", "aoa", "mcd"})
        RegisterMotionFormat(marker, &MakeMarkerWriter, &MakeMarkerReader);
}
} // namespace vyxplugins_200602
