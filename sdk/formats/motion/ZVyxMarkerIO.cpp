/*
 * Turns optical marker files into scene nodes with keyed curves, and writes marked nodes back to
 * such files. One Read and one Write serve all the formats here, since they talk to the file
 * through IVyxFileMotionBase; a format class adds just its opener, default options and labels.
 * Reading goes from header to names to frames held in memory, and nodes and keys come last, so a
 * damaged file is noticed before the scene changes. Writing collects the nodes first, then sends
 * header, names, frames and the closing call in that order. The opened file is shared state in
 * mFile, so a FileOpen or FileCreate must come before the options or the transfer.
 */
#include "sdk/formats/motion/ZVyxMarkerIO.h"

#include "sdk/base/ZFileUtils.h"
#include "sdk/character/ZVyxMarker.h"
#include "sdk/fcurve/ZFCurve.h"
#include "sdk/scene/ZVyxReadGuard.h"
#include "sdk/formats/motion/ZVyxFileAdaptiveOptics.h"
#include "sdk/formats/motion/ZVyxFileMotionAnalysisTrc.h"
#include "sdk/formats/motion/ZVyxFileVicon.h"
#include "sdk/formats/motion/ZVyxMotionIO.h"
#include "sdk/formats/motion/ZVyxMotionScene.h"
#include "sdk/formats/vyx/ZVyxFormatClasses.h"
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

// The percentage travels as the bit pattern of a float inside an integer argument, so the receiver
// has to turn the bits back: 50.0f arrives as 0x42480000, not as 50. Going through uint32_t keeps
// the upper half of a 64-bit argument zero.
void ReportMarkerProgress(ZStreamOptions& options, const char* text, float percent)
{
    if (options.mCallback1)
        options.mCallback1(0, reinterpret_cast<intptr_t>(text), intptr_t(std::bit_cast<uint32_t>(percent)), 0, 0, 0);
}

// The answer argument serves twice: it is the result when no callback is set, and it is handed to
// the callback as its last argument. Callers therefore choose a value that is right for an
// unattended run.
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
    // The count comes from a file header, so zero and negative values are expected and make no
    // array.
    explicit MarkerNames(int count) : mNames(count > 0 ? new ZString[count] : nullptr), mCount(count) {}
    ~MarkerNames() { delete[] mNames; }
    // The destructor deletes the array, so a copy would delete it a second time.
    MarkerNames(const MarkerNames&) = delete;
    MarkerNames& operator=(const MarkerNames&) = delete;
    // A null array is acceptable only where no names were asked for.
    bool IsValid() const { return mCount <= 0 || mNames; }
    ZString* Get() { return mNames; }
    ZString& operator[](int i) { return mNames[i]; }

private:
    ZString* mNames;
    int mCount;
};

// Every frame of a read. The positions lie in chunks that stay below the size the default hooks
// lay on huge pages: a fresh huge page is zeroed whole when first touched, which on a virtual
// machine whose host takes free memory back costs tens of times what small pages do, and a
// long capture holds hundreds of megabytes of positions. A frame lies within one chunk.
class MarkerFrames
{
public:
    MarkerFrames() = default;
    MarkerFrames(const MarkerFrames&) = delete;
    MarkerFrames& operator=(const MarkerFrames&) = delete;
    // The array holds bare pointers, so the chunks have to be deleted one by one here.
    ~MarkerFrames()
    {
        for (ZMarkerPositions* chunk : mChunks)
            delete chunk;
    }

    // The chunk the next frame goes into, with room for the positions expected; null when
    // memory ran out. The first chunk grows with what is read, so a header's frame count
    // reserves nothing; a full chunk is followed by a new one of a chunk's size.
    ZMarkerPositions* Begin(int expected)
    {
        ZMarkerPositions* chunk = mChunks.GetCount() > 0 ? mChunks[mChunks.GetCount() - 1] : nullptr;
        // Computed in 64 bits, because the positions already held plus those of another frame
        // could pass the range of an int.
        const long long need = (chunk ? chunk->GetCount() : 0) + static_cast<long long>(expected);
        if (chunk && need <= chunk->GetCapacity()) return chunk;
        if (chunk && need <= kChunkPositions)
        {
            // Doubling keeps the number of regrowths small, capped at the chunk limit but never
            // below what the frame needs. With a capacity of 4096, 4000 positions held and 200
            // expected, the need is 4200 and the new capacity 8192.
            long long capacity = 2LL * chunk->GetCapacity();
            if (capacity > kChunkPositions) capacity = kChunkPositions;
            if (capacity < need) capacity = need;
            // The capacity reached is compared with the need, so a failed growth gives null rather
            // than a chunk that is too small.
            return chunk->SetCapacity(static_cast<int>(capacity)) >= need ? chunk : nullptr;
        }
        // The first chunk asks for one frame's positions; later ones are made at full size, since
        // the capture has proved to be long. A frame wider than the limit gets a chunk of its own
        // width, which keeps it in one piece.
        const int capacity = chunk ? (expected > kChunkPositions ? expected : kChunkPositions) : expected;
        chunk = new ZMarkerPositions(kFirstChunkPositions);
        // The chunk enters the list last, so on failure it is not yet listed and the delete below
        // cannot be repeated by the destructor.
        if (!chunk || (capacity > 0 && chunk->SetCapacity(capacity) < capacity) || mChunks.Add(chunk) < 0)
        {
            delete chunk;
            return nullptr;
        }
        return chunk;
    }
    // Notes the frame ReadFrame has just appended to the chunk Begin gave.
    bool End(const ZMarkerPositions& chunk, int countBefore)
    {
        // The size is measured from what was really appended, because a frame may hold more
        // positions than the header's markers. With 300 positions before and 353 after, the frame
        // starts at 300 and has 53, even if the header said 50.
        return mFrames.Add(Frame{mChunks.GetCount() - 1, countBefore, chunk.GetCount() - countBefore}) >= 0;
    }
    int Count() const { return mFrames.GetCount(); }
    int Size(int j) const { return mFrames[j].mSize; }
    // The address is worked out anew from chunk and offset. Don't keep it across a call of Begin,
    // which may enlarge the chunk and move its positions.
    ZgeTVector* At(int j) { return mChunks[mFrames[j].mChunk]->AddressOf(mFrames[j].mStart); }

private:
    static constexpr int kChunkPositions = static_cast<int>(kZHugeBlockMin / 2 / sizeof(ZgeTVector));
    static constexpr int kFirstChunkPositions = 4096;
    // Indices rather than pointers, so that the entries stay right when a chunk is enlarged.
    struct Frame
    {
        int mChunk;
        int mStart;
        int mSize;
    };
    ZDynamicArrayTemplate<ZMarkerPositions*> mChunks{64};
    ZDynamicArrayTemplate<Frame> mFrames{1024};
};

// A node without an attribute is not a reference, so a flagged plain node still counts as a marker
// in Write.
bool IsOpticalReference(ZVyxNode* node)
{
    ZVyxNodeAttribute* a = node->GetNodeAttribute();
    return a && a->GetAttributeType() == ZVyxNodeAttribute::eOPTICAL_REFERENCE;
}

// The markers keyed together: the frame table is walked once per batch rather than once per
// marker, reading each frame's positions of the batch side by side instead of one position a
// frame apart (a cache miss per key on a long capture).
constexpr int kMarkerBatch = 32;

// Keys the markers first .. first + count - 1 (count at most kMarkerBatch) from the frames into
// the take of their nodes: X, Y and Z, and the occlusion as constant keys. Each curve gets its
// keys in the order of the frames, as when keyed alone.
void KeyMarkers(ZVyxNode* const* nodes, int first, int count, const char* take, MarkerFrames& frames,
                double scale, ZTime start, ZTime period)
{
    // Entries start as null and stay so when a node has no take node or lacks a curve; the loops
    // below skip those and still key the rest of the batch.
    ZFCurve* curves[kMarkerBatch][4] = {};
    const int n = frames.Count();
    for (int m = 0; m < count; ++m)
    {
        ZVyxTakeNode* t = UseTakeNode(nodes[m], take);
        if (!t) continue;
        ZFCurve* c[4] = {t->GetLclTranslationX(), t->GetLclTranslationY(), t->GetLclTranslationZ(),
                         t->GetOcclusion()};
        for (int a = 0; a < 4; ++a)
        {
            curves[m][a] = c[a];
            if (!c[a]) continue;
            // Old keys go first, because the appending below relies on an empty curve and rising
            // times. The buffer is sized for all frames at once, and the KeyModifyBegin is matched
            // by the KeyModifyEnd at the bottom.
            c[a]->KeyClear();
            c[a]->ResizeKeyBuffer(n);
            c[a]->KeyModifyBegin();
        }
    }
    for (int j = 0; j < n; ++j)
    {
        // Key times come from the frame's index and not from the time ReadFrame reported, so the
        // keys are evenly spaced: frame 240 lies exactly 240 periods after the start.
        const ZTime time = start + period * static_cast<int64_t>(j);
        const ZgeTVector* positions = frames.At(j);
        const int size = frames.Size(j);
        for (int m = 0; m < count; ++m)
        {
            const int marker = first + m;
            // The value for a marker this frame does not hold: the origin with the fourth
            // component at 1, meaning occluded. It is needed for unnamed markers, which may appear
            // in some frames and not in others.
            ZgeTVector p(0.0, 0.0, 0.0, 1.0);
            if (marker < size)
            {
                // Scaling stops at the third component, as the fourth is the occlusion flag and
                // not a coordinate.
                p = positions[marker];
                for (int a = 0; a < 3; ++a)
                    p.mData[a] *= scale;
            }
            for (int a = 0; a < 3; ++a)
                if (curves[m][a]) curves[m][a]->KeyAppendFast(time, static_cast<float>(p.mData[a]));
            if (ZFCurve* occlusion = curves[m][3])
            {
                // Constant interpolation keeps the flag a step. A linear segment from 0 to 1 would
                // pass through 0.5 halfway, where a marker is neither seen nor hidden.
                const int k = occlusion->KeyAppendFast(time, static_cast<float>(p.mData[3]));
                if (k >= 0) occlusion->KeySetInterpolation(k, KFCURVE_INTERPOLATION_CONSTANT);
            }
        }
    }
    for (int m = 0; m < count; ++m)
        for (ZFCurve* c : curves[m])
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
    // Opening again replaces the file held, so a reader can be used for several files in turn.
    if (mFile) FileClose();
    mFile = OpenMotionFile(fileName);
    if (!mFile)
    {
        mStatus.SetErrorCode(eFileNotOpened);
        return false;
    }
    // The path is kept because later steps use it: the take name, the name check and the search
    // for a time code file.
    mPath = fileName;
    return true;
}

// Takes over a file object that is already open; FileClose deletes it, so the caller must not. It
// must not be the object already held, since that one is deleted first. A null path is stored as
// an empty one.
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

// Closing without an open file counts as an error, which is why the other methods test mFile
// before calling this.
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
        Corrupted();
        return nullptr;
    }
    ZStreamOptionsMotion* options = ZStreamOptionsMotion::Create();
    if (!options) return nullptr;
    options->SetStartTime(start);
    options->SetFrameCount(frames);
    options->SetFrameRate(0, rate);
    // Comes last on purpose: a format may replace the start time taken from the header with one
    // from a time code, and an earlier call would be overwritten.
    SetDefaultReadOptions(*options);
    return options;
}

// Gives false in all cases, so callers can return its result directly. The file's own reason, if
// it has one, goes to both the status and the message text.
bool ZVyxReaderMotionBase::Corrupted()
{
    const char* reason = mFile ? mFile->GetReadMessage() : "";
    if (*reason)
    {
        mStatus.SetErrorCodeWithText(eFileCorrupted, reason);
        mMessageText += reason;
    }
    else
        mStatus.SetErrorCode(eFileCorrupted);
    return false;
}

bool ZVyxReaderMotionBase::Read(ZVyxScene* scene, ZStreamOptions* options)
{
    if (!mFile)
    {
        mStatus.SetErrorCode(eFileNotOpened);
        return false;
    }
    // The class test has to come before the static_cast below, which checks nothing itself.
    if (!options || !options->Is(ZClassIdOf_ZStreamOptionsMotion) || !scene || !GetSceneManager(scene))
    {
        mStatus.SetErrorCode(eStreamOptionsNotSet);
        return false;
    }
    auto& motion = *static_cast<ZStreamOptionsMotion*>(options);
    // The paths that succeed leave through made.Keep(true); the failing ones return without it.
    ZVyxReadGuard made(this->mManager, scene);
    int markers = 0, fileFrames = 0;
    ZTime fileStart;
    double rate = 0.0, scale = 1.0;
    // A file class must allow its header to be read more than once, since GetReadOptions has
    // normally read it before.
    if (!mFile->ReadHeader(markers, fileStart, fileFrames, rate, scale)) return Corrupted();
    // A file without markers is a success that adds no nodes.
    if (markers == 0) return made.Keep(true);
    // The options may shorten the take but not run past the file: 500 frames asked of a file with
    // 300 become 300. This must precede the settings, which are derived from the options.
    if (motion.GetFrameCount() > fileFrames) motion.SetFrameCount(fileFrames);
    const ZVyxMotionImportSettings settings = MotionImportSettings(motion);
    const int n = settings.mFrameCount;

    // A count the file's bytes cannot back fails here, before names, frames or nodes are made
    // for each marker it declares.
    if (!mFile->CanHoldFrames(markers, n)) return Corrupted();
    MarkerNames names(markers);
    if (!names.IsValid() || !mFile->ReadMarkerNames(names.Get(), markers,
                                                     motion.GetOption(ZStreamOptionsMotion::eImportActorPrefix) == 1))
        return Corrupted();
    if (motion.GetOption(ZStreamOptionsMotion::eRenameDuplicateNames) == 1)
    {
        ZNameTable table(8, 64);
        ZString report;
        for (int i = 0; i < markers; ++i)
        {
            // The marker's index plus one is stored as the entry's pointer, so that the first
            // marker does not get a null one.
            const char* unique = table.AddUnique(names[i].Buffer(), reinterpret_cast<void*>(intptr_t(i) + 1));
            // Without a unique name the marker keeps the file's name and is left out of the
            // report, as is a name that did not change.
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
    bool ok = true;
    int unnamed = 0;
    const bool exactZero = motion.GetOption(ZStreamOptionsMotion::eImportExactZeroAsOccluded) == 1;
    const bool keepLast = motion.GetOption(ZStreamOptionsMotion::eImportSetOccludedToLastValidPosition) == 1;
    for (int j = 0; ok && j < n; ++j)
    {
        // Reading covers the first half of the progress and keying the second: frame 100 of 200
        // reports 25. With no frames the loop is not entered, so the division by n cannot meet
        // zero.
        ReportMarkerProgress(motion, "Reading animation frames", static_cast<float>(j) * 50.0f / n);
        ZTime time;
        int index = 0;
        ZMarkerPositions* chunk = frames.Begin(markers);
        const int before = chunk ? chunk->GetCount() : 0;
        // The order matters: ReadFrame appends to the chunk, and End then measures the growth
        // against the count taken before it.
        if (!chunk || !mFile->ReadFrame(*chunk, markers, time, index, settings.mFramePeriod, exactZero) ||
            !frames.End(*chunk, before))
        {
            ok = false;
            break;
        }
        const int size = frames.Size(j);
        // Keeps the largest surplus over the declared markers. With 50 declared and frames of 52
        // and 55 positions, 5 unnamed markers result; shorter frames give a negative number and
        // change nothing.
        if (size - markers > unnamed) unnamed = size - markers;
        if (j > 0 && keepLast)
        {
            // The previous frame has already been filled in, so a position carries through a gap
            // of any length: seen in frame 10 and hidden in 11 to 14, a marker stays where frame
            // 10 had it. Its flag remains 1. A marker hidden from frame 0 keeps the file's values
            // until it is first seen.
            ZgeTVector* now = frames.At(j);
            const ZgeTVector* before = frames.At(j - 1);
            const int common = size < frames.Size(j - 1) ? size : frames.Size(j - 1);
            for (int i = 0; i < common; ++i)
                if (now[i].mData[3] == 1.0)
                    for (int a = 0; a < 3; ++a)
                        now[i].mData[a] = before[i].mData[a];
        }
    }
    // The file object is asked once more after the loop, and a false answer fails the read even if
    // all frames came through. No node exists yet at this point.
    if (!ok || !mFile->HasMoreFrames()) return Corrupted();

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
            // Numbering goes on from the named markers: after 50 of them the first extra one is
            // "*Unnamed_51".
            name += i + 1;
        }
        ZVyxNode* node = CreateOpticalMarkerNode(manager, name.Buffer());
        if (!node || nodes.Add(node) < 0)
        {
            for (ZVyxNode* made : nodes)
                manager->DestroyNode(made, true);
            // A node that could not be added to the array is missed by the loop above and has to
            // be destroyed by itself.
            if (node) manager->DestroyNode(node, true);
            mStatus.SetErrorCode(eUnidentifiedError);
            return false;
        }
    }
    // The format's label starts the parent's name, as in "C3D:optical".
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
        // The markers hang below the parent by now, so they are destroyed one at a time only when
        // there is no parent.
        if (parent) manager->DestroyNode(parent, true);
        else
            for (ZVyxNode* node : nodes)
                manager->DestroyNode(node, true);
        mMessageText += report;
        // The report is empty when the parent could not be made, and then the plain error code has
        // to do.
        if (report.IsEmpty())
            mStatus.SetErrorCode(eFileCorrupted);
        else
            mStatus.SetErrorCodeWithText(eFileCorrupted, OneLineReport(report).Buffer());
        return false;
    }
    // The parent joins the scene only after the name check has passed.
    scene->GetRootNode()->AddChild(parent);

    const ZString take = MotionTakeName(mPath.Buffer());
    // Steps through the markers in batches: 70 of them are keyed as 32, 32 and 6.
    for (int first = 0; first < total; first += kMarkerBatch)
    {
        const int count = total - first < kMarkerBatch ? total - first : kMarkerBatch;
        for (int i = first; i < first + count; ++i)
            ReportMarkerProgress(motion, "Loading animation frames in nodes",
                                 50.0f + static_cast<float>(i) * 50.0f / total);
        // The node pointer is already moved on to the batch, while first is still needed to find
        // the batch's columns within a frame. The header's scale is applied here, as the stored
        // frames keep the file's units.
        KeyMarkers(nodes.AddressOf(first), first, count, take.Buffer(), frames, scale, settings.mStart,
                   settings.mFramePeriod);
    }
    StoreImportTake(scene, take.Buffer(), settings);
    // A time mode of 0 leaves the scene's own setting alone.
    if (motion.GetTimeMode() != 0 && scene->GetGlobalTimeSettings())
        scene->GetGlobalTimeSettings()->SetTimeMode(motion.GetTimeMode());
    return made.Keep(true);
}

// ---- writer ----

ZVyxWriterMotionBase::ZVyxWriterMotionBase(ZVyxSdkManager* manager) : ZVyxWriter(manager)
{
    // The list is empty, ended by its null entry, and static so that it outlives the constructor.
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
    // Cleared for the new file, so that a failure with an earlier one does not count against it.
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
    // The failure flag goes along, so the closing step can tell a complete file from one whose
    // writing broke off.
    return CloseWrittenFile(mFile, mFailed, mStatus);
}

ZStreamOptions* ZVyxWriterMotionBase::GetWriteOptions()
{
    ZStreamOptionsMotion* options = ZStreamOptionsMotion::Create();
    if (options) SetDefaultWriteOptions(*options);
    return options;
}

// Marks the file as failed for the later FileClose and gives false, so Write can return its result
// directly. An empty or null text leaves just the status code.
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
    const ZVyxMotionExportSettings settings = MotionExportSettings(motion, scene);
    // Without the global option the positions are taken relative to the root node found; if none
    // is found, the scene's root stands in, as it does with the option.
    ZVyxNode* root = settings.mFromGlobalPosition ? nullptr : FindRootNode(scene);
    if (!root) root = scene->GetRootNode();

    // The markers: flagged nodes from the root down, parents first, optical references left out.
    ZDynamicArrayTemplate<ZVyxNode*> markers(64);
    // A stack instead of recursion, so the depth of the scene does not use up the call stack.
    ZDynamicArrayTemplate<ZVyxNode*> work(64);
    work.Add(root);
    while (work.GetCount() > 0)
    {
        ZVyxNode* node = work[work.GetCount() - 1];
        work.RemoveAt(work.GetCount() - 1);
        // An unflagged node is not taken, but its children are still visited, so flagged nodes
        // below it are found.
        if (node->IsFlagged() && !IsOpticalReference(node) && markers.Add(node) < 0) return Fail(eUnidentifiedError);
        // Pushed from last to first, because the stack hands them back reversed: children A, B, C
        // come out as A, then all below A, then B. This fixes the markers' order in the file.
        for (int i = node->GetChildCount() - 1; i >= 0; --i)
            if (work.Add(node->GetChild(i)) < 0) return Fail(eUnidentifiedError);
    }
    // With no node flagged, the markers of the scene (those a marker reader makes).
    if (markers.GetCount() == 0 && !HasFlaggedNode(root) &&
        !CollectNodesOfType(root, ZVyxNodeAttribute::eMARKER, markers))
        return Fail(eUnidentifiedError);
    const int count = markers.GetCount();
    // A file of a header alone holds nothing of the scene: refused as a skeleton without a root is.
    if (count == 0)
        return Fail(eFileNotCreated, "No marker to write: flag the nodes to write as markers for export.");
    MarkerNames names(count);
    ZMarkerPositions positions(count > 0 ? count : 1);
    // The positions are appended up front so that the frame loop can set them by index.
    if (!names.IsValid() || (count > 0 && !AppendPositions(positions, count))) return Fail(eUnidentifiedError);
    for (int i = 0; i < count; ++i)
    {
        const char* name = markers[i]->GetName();
        // Cuts all up to the last colon, so "actor:arm:wrist" is written as "wrist"; a name
        // without a colon stays whole.
        const char* colon = std::strrchr(name, ':');
        names[i] = colon ? colon + 1 : name;
    }

    // With gaps exported as valid data the occlusion curves are not looked at, and all positions
    // are written as seen.
    const bool gapsValid = motion.GetOption(ZStreamOptionsMotion::eExportGapsAsValidData) == 1;
    // The sign selects the storage: in C3D a negative scale means that points are stored as
    // floating-point numbers.
    const double scale = motion.GetOption(ZStreamOptionsMotion::eExportC3DRealFormat) == 1 ? -1.0 : 1.0;
    const int frames = settings.mFrameCount;
    // A file that gives no message of its own is taken to have run out of disk space.
    auto failed = [&]() {
        return Fail(mFile->GetWriteMessage()[0] ? eUnidentifiedError : eOutOfDiskSpace, mFile->GetWriteMessage());
    };
    if (!mFile->WriteHeader(count, settings.mStart, frames, settings.mFrameRate, scale) ||
        !mFile->WriteMarkerNames(names.Get(), count))
        return failed();
    // Frame numbers passed to the file start at 1 while times count from 0, hence the i - 1 below.
    // Progress reaches 100 at the last frame.
    for (int i = 1; i <= frames; ++i)
    {
        ReportMarkerProgress(motion, "Writing animation frames", static_cast<float>(i) * 100.0f / frames);
        const ZTime time = MotionFrameTime(settings, i - 1);
        // Positions relative to the root: its own transform is left out.
        const ZgeAffineMatrix toRoot = root->GetGlobalFromCurrentTake(time).Inverse();
        for (int m = 0; m < count; ++m)
        {
            ZVyxNode* node = markers[m];
            // The root's inverse is taken anew per frame, since the root may be animated too.
            const ZgeTVector t = toRoot.TransformPoint(node->GetGlobalFromCurrentTake(time).GetT());
            double occluded = 0.0;
            if (!gapsValid)
            {
                // A marker without a take node or an occlusion curve counts as seen.
                ZVyxTakeNode* take = node->GetCurrentTakeNode();
                ZFCurve* occlusion = take ? take->GetOcclusion() : nullptr;
                if (occlusion && occlusion->Evaluate(time) > 0.5) occluded = 1.0;
            }
            // The fourth component carries the occlusion, the same layout the reader keys from.
            positions[m].Set(t.mData[0], t.mData[1], t.mData[2], occluded);
        }
        if (!mFile->WriteFrame(positions.Data(), count, time, i)) return failed();
    }
    if (!mFile->EndWrite()) return failed();
    // A notice is passed on to the user but does not make the write fail.
    if (*mFile->GetWriteNotice()) mMessageText += mFile->GetWriteNotice();
    PostprocessScene(scene);
    return true;
}

// ---- the formats ----

using O = ZStreamOptionsMotion;

// Both extensions share this reader and its file class; the flag changes the labels alone, and
// with them the start of the parent node's name.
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
    // The last two work together: a point at exactly zero is treated as hidden and then held at
    // its last seen position, instead of jumping to the origin.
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

// Looks for a file of the same name beside the capture, so "walk.trc" leads to "walk.tc", and
// takes the start time from it. If it is missing, declined, unreadable or invalid, the header's
// start time stays and the import goes on.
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
        // An answer of 1 means yes; the 2 passed in is what an unattended run gets.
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
    // Opened as binary, since text mode may translate line-end bytes on Windows and so damage the
    // data.
    return OpenMarkerFile<ZVyxFileVicon>(path, "rb");
}

void ZVyxReaderVicon::SetDefaultReadOptions(ZStreamOptionsMotion& options)
{
    SetMarkerOptions(options, {{O::eUnusedSegments, 1},
                               {O::eImportAsOpticalSegments, 1},
                               {O::eImportSetOccludedToLastValidPosition, 1},
                               {O::eImportActorPrefix, 1}});
    // The cast needs mFile to be a ZVyxFileVicon. OpenMotionFile provides one, and a file handed
    // to FileOpen as an object must be one too.
    static_cast<ZVyxFileVicon*>(mFile)->ReadTimeCode(options);
}

IVyxFileMotionBase* ZVyxWriterVicon::OpenMotionFile(const char* path)
{
    return OpenMarkerFile<ZVyxFileVicon>(path, "wb");
}

void ZVyxWriterVicon::SetDefaultWriteOptions(ZStreamOptionsMotion& options)
{
    // With the real format on by default, Write passes a scale of -1.0.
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

// Expects the extension without its dot. Null counts as empty, and an extension not listed gives
// null, which callers must test for. The reader is made with new and has no file open yet.
ZVyxReaderMotionBase* CreateMarkerReader(ZVyxSdkManager* manager, const char* extension)
{
    const ZString e(extension ? extension : "");
    if (e == "aoa" || e == "mcd") return new ZVyxReaderAdaptiveOptics(manager, e == "mcd");
    if (e == "c3d") return new ZVyxReaderVicon(manager);
    if (e == "trc") return new ZVyxReaderMotionAnalysisTrc(manager);
    return nullptr;
}

// Accepts the same extensions as CreateMarkerReader, so the two lists should be changed together.
ZVyxWriterMotionBase* CreateMarkerWriter(ZVyxSdkManager* manager, const char* extension)
{
    const ZString e(extension ? extension : "");
    if (e == "aoa" || e == "mcd") return new ZVyxWriterAdaptiveOptics(manager, e == "mcd");
    if (e == "c3d") return new ZVyxWriterVicon(manager);
    if (e == "trc") return new ZVyxWriterMotionAnalysisTrc(manager);
    return nullptr;
}
} // namespace vyxplugins_200602
