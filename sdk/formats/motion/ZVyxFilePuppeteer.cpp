/*
 * Reads and writes VPM motion files, where each segment is a block of header lines, two channel
 * lines and all its frames. Reading counts the segments, rewinds and lets ReadSegment make one
 * node per block under a common parent, which joins the scene only after the last check. Writing
 * refuses unfit names first, samples the nodes frame by frame into one buffer and then prints that
 * buffer node by node. Lengths are inches in the file and centimetres in memory.
 */
#include "sdk/formats/motion/ZVyxFilePuppeteer.h"

#include "sdk/base/ZMemoryHooks.h"
#include "sdk/fcurve/ZFCurve.h"
#include "sdk/scene/ZVyxReadGuard.h"
#include "sdk/formats/motion/ZVyxMotionScene.h"
#include "sdk/formats/motion/ZVyxSampledMotion.h"
#include "sdk/scene/ZVyxNode.h"
#include "sdk/scene/ZVyxScene.h"
#include "sdk/scene/ZVyxSdkManager.h"
#include "sdk/scene/ZVyxTakeNode.h"

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <strings.h>

namespace vyxplugins_200602
{
using namespace vyxplugins_200602_ZBaselib;
using namespace vyxplugins_200602_ZFCurve;

namespace
{
// The shortest frame line: nine one-digit numbers, their separators and the line end.
constexpr size_t kMinVpmFrameBytes = 18;
// The longest segment name the reader takes whole (a word of the line reader).
constexpr size_t kMaxVpmNameLength = 1023;

// One node at one frame, relative to the export root.
struct ZVpmRecord
{
    double mTranslation[3];
    double mRotation[3];
};

// The node's full name after its last ':'.
const char* SegmentName(ZVyxNode* node)
{
    // The result points into the node's own name and is no copy. "Actor:Hips" gives "Hips"; a name
    // that ends in a colon gives an empty string, which Write refuses.
    const char* full = node->GetName();
    const char* colon = std::strrchr(full, ':');
    return colon ? colon + 1 : full;
}
} // namespace

// ---- the file ----

ZVyxFilePuppeteer::ZVyxFilePuppeteer(bool messagesEnabled) : ZTextFile("VPM", " \t\r\n", "", true, messagesEnabled)
{
}

// Compares at the cursor instead of reading a word, because "Frame Time:" holds a blank that would
// end the word. The cursor moves only on a match, and then to the value.
bool ZVyxFilePuppeteer::ReadHeaderKeyword(const char* keyword)
{
    char* at = SkipWhiteSpaces(Cursor());
    const size_t length = std::strlen(keyword);
    if (!at || strncasecmp(at, keyword, length) != 0) return false;
    SetCursor(SkipWhiteSpaces(at + length));
    return true;
}

bool ZVyxFilePuppeteer::ReadHeader(ZString& name, int& frameCount, double& frameTime, bool fromStart)
{
    if (fromStart ? !Rewind() : !ReadLine()) return false;
    if (IsEnd() || !ReadHeaderKeyword("Segment:") || !ReadString(name) || name.IsEmpty()) return false;
    if (!ReadLine() || !ReadHeaderKeyword("Frames:") || !ReadInteger(frameCount) || frameCount < 0) return false;
    if (!ReadLine() || !ReadHeaderKeyword("Frame Time:") || !ReadDouble(frameTime, 1.0)) return false;
    // Zero, negative and NaN times are refused here, so GetReadOptions can divide by the result.
    return frameTime > 0.0;
}

int ZVyxFilePuppeteer::CountSegments(int most)
{
    int count = 0;
    // Stops at the first segment past the limit, so the result is at most most + 1: for a limit of
    // 10000, 10001 means too many. The cursor stays where the count ended, so the next read has to
    // rewind.
    for (bool more = Rewind(); more && count <= most; more = ReadLine())
        if (ReadHeaderKeyword("Segment:")) ++count;
    return count;
}

bool ZVyxFilePuppeteer::ReadChannelHeader()
{
    // The titles and units are passed over unchecked; ReadFrame takes the column order and inches
    // for granted.
    return ReadLine() && ReadLine();
}

bool ZVyxFilePuppeteer::ReadFrame(ZgeTVector& t, ZgeTVector& r, ZgeTVector& s)
{
    // All nine numbers must be there, but the last three are not used: the scale is set to 1 on
    // each axis.
    double v[9];
    if (!ReadLine() || !ReadDoubles(v, 9)) return false;
    t = ZgeTVector(v[0] * kInchesToCentimetres, v[1] * kInchesToCentimetres, v[2] * kInchesToCentimetres, 1.0);
    r = ZgeTVector(v[3], v[4], v[5], 1.0);
    s = ZgeTVector(1.0, 1.0, 1.0, 1.0);
    return true;
}

void ZVyxFilePuppeteer::WriteHeader(const char* name, int frameCount, double frameTime)
{
    Print(0, "%s\t%s\n", "Segment:", name);
    Print(0, "%s\t%d\n", "Frames:", frameCount);
    Print(0, "%s\t%.10g\n", "Frame Time:", frameTime);
}

void ZVyxFilePuppeteer::WriteChannelHeader()
{
    // Has to stay at two lines, the number ReadChannelHeader passes over, with the titles in the
    // order in which WriteFrame prints its numbers.
    Print(0, "%s\n", "XTRAN\tYTRAN\tZTRAN\tXROT\tYROT\tZROT\tXSCALE\tYSCALE\tZSCALE");
    Print(0, "%s\n", "INCHES\tINCHES\tINCHES\tDEGREES\tDEGREES\tDEGREES\tPERCENT\tPERCENT\tPERCENT");
}

void ZVyxFilePuppeteer::WriteFrame(const ZgeTVector& t, const ZgeTVector& r, const ZgeTVector& s)
{
    constexpr double kToInches = 1.0 / kInchesToCentimetres;
    Print(0, "%.10g\t%.10g\t%.10g\t%.10g\t%.10g\t%.10g\t%.10g\t%.10g\t%.10g\n", PrintableNumber(t[0] * kToInches),
          PrintableNumber(t[1] * kToInches), PrintableNumber(t[2] * kToInches), PrintableNumber(r[0]),
          PrintableNumber(r[1]), PrintableNumber(r[2]), PrintableNumber(s[0] * 100.0), PrintableNumber(s[1] * 100.0),
          PrintableNumber(s[2] * 100.0));
}

// ---- the reader ----

ZStreamOptions* ZVyxReaderPuppeteer::GetReadOptions(bool)
{
    ZStreamOptionsMotion* options = NewOptions();
    if (!options) return nullptr;
    ZString name;
    int frames = 0;
    double frameTime = 0.0;
    // Only the first segment's header is read, and its frame count and rate stand for the whole
    // file.
    if (!mFile->ReadHeader(name, frames, frameTime, true))
    {
        options->Destroy();
        RefuseSampledFile(mStatus, mMessageText,
                          mFile->IsEnd() && mFile->GetLineNumber() == 0
                              ? "The file is empty."
                              : "Line 1: a segment header (\"Segment:\", \"Frames:\", \"Frame Time:\") expected.");
        return nullptr;
    }
    options->SetStartTime(ZTime());
    options->SetFrameCount(frames);
    options->SetFrameRate(0, 1.0 / frameTime);
    options->SetOption(ZStreamOptionsMotion::eImportAsOpticalSegments, 0);
    return options;
}

// Returns 1 when another segment may follow, 0 when reading stops but the segments made so far
// stay, and -1 when a node, take, key or child could not be made, on which Read drops everything.
// The node joins parent only near the end, so an earlier way out has to destroy it.
int ZVyxReaderPuppeteer::ReadSegment(ZVyxNode* parent, const char* take, const ZVyxMotionImportSettings& settings,
                                     bool fromStart)
{
    ZString name;
    int frames = 0;
    double frameTime = 0.0;
    const int before = mFile->GetLineNumber();
    if (!mFile->ReadHeader(name, frames, frameTime, fromStart) || !mFile->ReadChannelHeader())
    {
        // The end of the file between segments is the normal end.
        if (!(mFile->IsEnd() && mFile->GetLineNumber() == before))
            Warn("line %d: the segment header or its channel lines are cut short or malformed; the segments "
                 "before it were read.",
                 mFile->GetLineNumber() - mLineBase);
        return 0;
    }
    // The smaller of the requested and the declared count, with a negative request taken as 0: 100
    // requested of 40 declared gives 40.
    const int n = settings.mFrameCount < frames ? (settings.mFrameCount > 0 ? settings.mFrameCount : 0) : frames;
    ZVyxSdkManager* manager = GetSdkManager();
    ZVyxNode* node = CreateOpticalMarkerNode(manager, name.Buffer());
    ZVyxTakeNode* current = node ? UseTakeNode(node, take) : nullptr;
    if (!current)
    {
        if (node) manager->DestroyNode(node, false);
        return -1;
    }
    // The header's count is only a claim: room for no more frames than the bytes left can hold.
    const size_t left = mFile->GetBytesLeft() / kMinVpmFrameBytes + 1;
    ZFCurve* curves[9];
    // Only the room is cut down, not the loop below: 1800 bytes left make room for 1800 / 18 + 1 =
    // 101 frames, whatever the header claims.
    BeginTransformKeys(current, 7, left < static_cast<size_t>(n) ? static_cast<int>(left) : n, curves);
    int j = 0;
    for (; j < n; ++j)
    {
        if (j % 64 == 0) ReportProgress(0, "Reading VPM nodes", nullptr, ProgressShare(j, n, 100));
        ZgeTVector v[3];
        if (!mFile->ReadFrame(v[0], v[1], v[2])) break;
        // Key times come from the settings and not from the segment's own frame time: with a
        // period of 1/30 second, j = 30 lies one second after mStart.
        const ZTime time = settings.mStart + settings.mFramePeriod * static_cast<int64_t>(j);
        bool stored = true;
        // c / 3 picks translation, rotation or scale and c % 3 the axis, so c = 4 is the rotation
        // about Y. KeyAppendFast stands to the left of &&, so a failure on one curve does not keep
        // the later ones from being tried.
        for (int c = 0; c < 9; ++c)
            stored = curves[c]->KeyAppendFast(time, static_cast<float>(v[c / 3][c % 3])) >= 0 && stored;
        if (!stored)
        {
            EndTransformKeys(curves);
            manager->DestroyNode(node, false);
            return -1;
        }
    }
    EndTransformKeys(curves);
    // A file that ends inside a segment (the last line short, or no line left) keeps the
    // segment's whole frames; a malformed frame line drops the segment.
    bool cut = false;
    if (j < n)
    {
        // Taken before the next test, whose ReadLine may move on to another line.
        const int line = mFile->GetLineNumber() - mLineBase;
        // A last line with only three numbers leaves the cursor at its end and no line after it,
        // so the segment is cut. If another line follows, the frame counts as malformed.
        cut = mFile->IsEnd() || (mFile->GetCursor() && !*mFile->GetCursor() && !mFile->ReadLine());
        if (cut)
            Warn("line %d: the file ends inside segment \"%.64s\", after %d of its %d frames; its whole frames "
                 "were read.",
                 line, name.Buffer(), j, n);
        else
            Warn("line %d: frame %d of segment \"%.64s\" is not nine numbers; the segments before it were read.",
                 line, j + 1, name.Buffer());
    }
    // A segment with n = 0 has j == n, so it passes and is kept as a node without keys.
    if (j < n && (!cut || j == 0))
    {
        manager->DestroyNode(node, false);
        return 0;
    }
    if (!parent->AddChild(node))
    {
        manager->DestroyNode(node, false);
        return -1;
    }
    if (j < n) return 0;
    // Frames not asked for are passed over, so the next segment is found.
    for (int skipped = n; skipped < frames && mFile->ReadLine(); ++skipped)
    {
    }
    return 1;
}

bool ZVyxReaderPuppeteer::Read(ZVyxScene* scene, ZStreamOptions* options)
{
    ZStreamOptionsMotion* motion = BeginRead(options);
    if (!motion) return false;
    if (!scene) return Finish(kMotionImportCorrupted, ZString());
    ZVyxReadGuard made(this->mManager, scene);
    const ZVyxMotionImportSettings settings = MotionImportSettings(*motion);
    const bool optical = motion->GetOption(ZStreamOptionsMotion::eImportAsOpticalSegments) == 1;
    ZVyxSdkManager* manager = GetSceneManager(scene);
    ZVyxNode* parent = CreateMarkerParent(manager, "VPM", optical);
    if (!parent) return Finish(kMotionImportCorrupted, ZString());
    // Segments are counted before any is made: a node each costs far more than its lines.
    if (mFile->CountSegments(kMaxMotionFileNodes) > kMaxMotionFileNodes)
    {
        manager->DestroyNode(parent, true);
        char text[96];
        std::snprintf(text, sizeof text, "More than the %d segments a file may hold.", kMaxMotionFileNodes);
        return RefuseSampledFile(mStatus, mMessageText, text);
    }
    const ZString take = MotionTakeName(mPath.Buffer());
    // Warn keeps only the first text, so one left from an earlier read would hide a new one.
    mWarning.Clear();
    mLineBase = mFile->GetLineNumber();
    int read = ReadSegment(parent, take.Buffer(), settings, true);
    while (read > 0)
        read = ReadSegment(parent, take.Buffer(), settings, false);
    ZString report;
    // The names are checked only when there are children and nothing failed, so report is still
    // empty in the other two cases and the choice of message below can rely on it.
    if (parent->GetChildCount() == 0 || read < 0 || !CheckImportedNames(parent, mPath.Buffer(), report))
    {
        // A failed read leaves nothing behind in the manager.
        manager->DestroyNode(parent, true);
        if (read < 0) return OutOfMemory();
        if (!report.IsEmpty()) return Finish(kMotionImportDuplicates, report);
        return RefuseSampledFile(mStatus, mMessageText,
                                 mWarning.IsEmpty() ? "No segment with a frame: the file is empty."
                                                    : mWarning.Buffer());
    }
    scene->GetRootNode()->AddChild(parent);
    if (!mWarning.IsEmpty()) mMessageText += ZString("VPM read warning: ") + mWarning + "\n";
    StoreImportTake(scene, take.Buffer(), settings);
    return made.Keep(true);
}

void ZVyxReaderPuppeteer::Warn(const char* format, ...)
{
    if (!mWarning.IsEmpty()) return;
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    mWarning = text;
}

// ---- the writer ----

ZStreamOptions* ZVyxWriterPuppeteer::GetWriteOptions()
{
    ZStreamOptionsMotion* options = ZStreamOptionsMotion::Create();
    if (options) options->SetOption(ZStreamOptionsMotion::eExportFromGlobalPosition, 0);
    return options;
}

bool ZVyxWriterPuppeteer::Write(ZVyxScene* scene, ZStreamOptions* options)
{
    ZVyxNode* root = nullptr;
    ZDynamicArrayTemplate<ZVyxNode*> nodes(64);
    ZStreamOptionsMotion* motion = BeginSampledWrite(scene, options, root, nodes);
    if (!motion) return false;
    const ZVyxMotionExportSettings settings = MotionExportSettings(*motion, scene);

    if (nodes.GetCount() > kMaxMotionFileNodes)
        return Fail(eUnidentifiedError, "A VPM file is read with at most 10000 segments.");
    // A segment name is one word: names that would break the file are refused before anything is written.
    for (ZVyxNode* node : nodes)
        if (std::strlen(SegmentName(node)) > kMaxVpmNameLength)
            return Fail(eUnidentifiedError, "A VPM segment name is read with at most 1023 characters.");
    ZString names = "Spaces are not allowed in VPM node names:";
    bool named = true;
    for (ZVyxNode* node : nodes)
    {
        const char* segment = SegmentName(node);
        // An empty name is listed too, because ReadHeader refuses a segment without one.
        if (*segment && !std::strpbrk(segment, " \t\r\n")) continue;
        names += "\n    ";
        names += node->GetName();
        named = false;
    }
    if (!named)
    {
        // The names go to the status too: a caller that shows only the status says why.
        mMessageText += names;
        return Fail(eUnidentifiedError, names.Buffer());
    }

    const size_t frames = settings.mFrameCount > 0 ? static_cast<size_t>(settings.mFrameCount) : 0;
    const size_t count = static_cast<size_t>(nodes.GetCount());
    // Frames x nodes records in one block; a product past what memory can address is refused.
    ZVpmRecord* records = nullptr;
    // count is tested for 0 first because it is a divisor. The extra byte means that even zero
    // records ask for some memory, so null can be taken as failure.
    if (count == 0 || frames <= SIZE_MAX / sizeof(ZVpmRecord) / count)
        records = static_cast<ZVpmRecord*>(ZAllocate(frames * count * sizeof(ZVpmRecord) + 1));
    if (!records)
    {
        mMessageText += "Not enough memory to allocate animation buffer.";
        return Fail(eUnidentifiedError, "Not enough memory to allocate animation buffer.");
    }
    // The sampler is set to one time for all nodes, while the file wants all frames of one node
    // together; the buffer turns one order into the other.
    ZVyxFrameSampler sampler(root);
    for (size_t i = 0; i < frames; ++i)
    {
        ReportProgress(0, "Computing VPM animation frames", nullptr, ProgressShare(i, frames, 50));
        sampler.SetTime(MotionFrameTime(settings, static_cast<int64_t>(i)));
        for (size_t j = 0; j < count; ++j)
        {
            const ZgeAffineMatrix m = sampler.Relative(nodes[static_cast<int>(j)]);
            const ZgeTVector t = m.GetT(), r = m.GetR();
            // Each frame fills a row of count records: with 3 nodes, frame 2 of node 1 is record 2
            // * 3 + 1 = 7. The printing loop uses the same index but walks down a column.
            ZVpmRecord& record = records[i * count + j];
            for (int a = 0; a < 3; ++a)
            {
                record.mTranslation[a] = t[a];
                record.mRotation[a] = r[a];
            }
        }
    }
    const double seconds = settings.mFramePeriod.GetSeconds();
    const ZgeTVector unit(1.0, 1.0, 1.0, 1.0);
    // A failed print ends the loop before the next node. A return from inside it would leak
    // records, which is freed only after the loop.
    for (size_t j = 0; j < count && !mFile->PrintFailed(); ++j)
    {
        ReportProgress(0, "Writing VPM nodes", nullptr, ProgressShare(j, count, 50, 50));
        mFile->WriteHeader(SegmentName(nodes[static_cast<int>(j)]), static_cast<int>(frames), seconds);
        mFile->WriteChannelHeader();
        for (size_t i = 0; i < frames; ++i)
        {
            const ZVpmRecord& record = records[i * count + j];
            mFile->WriteFrame(ZgeTVector(record.mTranslation[0], record.mTranslation[1], record.mTranslation[2], 1.0),
                              ZgeTVector(record.mRotation[0], record.mRotation[1], record.mRotation[2], 1.0), unit);
        }
    }
    ZFree(records);
    if (mFile->PrintFailed()) return Fail(eOutOfDiskSpace);
    PostprocessScene(scene);
    return true;
}
} // namespace vyxplugins_200602
