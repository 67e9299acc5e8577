/*
 * Reads and writes text files of sampled node transforms, one line per frame, and turns them into
 * keyed marker nodes or back. A read counts the columns of the first line, gathers the numbers
 * into one flat array with an index of where lines start, and then builds nodes and curves from
 * it. The enabled groups fix how many columns a node takes, so reader and writer both derive them
 * through EnabledGroups and keep the order translation, rotation, scaling. The file class works on
 * one current line, which counting moves, so a new pass has to start with a rewind.
 */
#include "sdk/formats/motion/ZVyxFileRollcrestMov.h"

#include "sdk/fcurve/ZFCurve.h"
#include "sdk/scene/ZVyxReadGuard.h"
#include "sdk/formats/motion/ZVyxMotionScene.h"
#include "sdk/formats/motion/ZVyxSampledMotion.h"
#include "sdk/scene/ZVyxGlobalTimeSettings.h"
#include "sdk/scene/ZVyxNode.h"
#include "sdk/scene/ZVyxScene.h"
#include "sdk/scene/ZVyxSdkManager.h"
#include "sdk/scene/ZVyxTakeNode.h"

#include <climits>
#include <cmath>
#include <cstdio>

namespace vyxplugins_200602
{
using namespace vyxplugins_200602_ZBaselib;
using namespace vyxplugins_200602_ZFCurve;

namespace
{
// Times beyond this many seconds do not fit the tick count.
constexpr double kMaxMovSeconds = 1.0e8;
// Lines whose first times give the rate.
constexpr int kRateLines = 10;

// Bit g stands for option eTranslation + g, so translation and scaling alone give 1 + 4 = 5. A
// result of 0 is refused by both Read and Write.
int EnabledGroups(const ZStreamOptionsMotion& options)
{
    int groups = 0;
    for (int g = 0; g < 3; ++g)
        if (options.GetOption(ZStreamOptionsMotion::eTranslation + g) == 1) groups |= 1 << g;
    return groups;
}

// Adds up the three bits: 5 gives 2 groups, which makes 6 columns a node.
int GroupCount(int groups)
{
    return (groups & 1) + ((groups >> 1) & 1) + ((groups >> 2) & 1);
}
} // namespace

// ---- the file ----

ZVyxFileRollcrestMov::ZVyxFileRollcrestMov(bool messagesEnabled)
    : ZTextFile("MOV", " \t\r\n", "", true, messagesEnabled)
{
}

bool ZVyxFileRollcrestMov::CountLines(int& count)
{
    // After the rewind the first line is already current, so a file that is not at its end starts
    // at 1 and each further line adds one. The 64-bit count cannot wrap before it is capped.
    if (!Rewind()) return false;
    int64_t lines = IsEnd() ? 0 : 1;
    while (ReadLine())
        ++lines;
    count = lines > INT_MAX ? INT_MAX : static_cast<int>(lines);
    return true;
}

bool ZVyxFileRollcrestMov::CountColumns(int& count)
{
    // On an empty file count stays untouched, so callers set it to 0 beforehand.
    if (!Rewind() || IsEnd()) return false;
    int n = 0;
    double v = 0.0;
    while (ReadDouble(v, 1.0))
        ++n;
    count = n;
    // True only when parsing reached the end of the line. count is set either way, so a false
    // answer may come with a count above 0.
    return !*GetCursor();
}

bool ZVyxFileRollcrestMov::ReadValues(double* values, int count, bool fromStart)
{
    if (fromStart ? !Rewind() : !ReadLine()) return false;
    if (IsEnd()) return false;
    int i = 0;
    // Stops at the first item that does not parse: "0.5 7 x 3" with count 4 gives 0.5, 7, 0, 0,
    // and the 3 is not reached.
    while (i < count && ReadDouble(values[i], 1.0))
        ++i;
    for (; i < count; ++i)
        values[i] = 0.0;
    return true;
}

// Unlike ReadValues this pads nothing: a short line appends fewer numbers. A line without a
// leading number answers 0, which is distinct from the -1 that ends a read.
int ZVyxFileRollcrestMov::AppendValues(ZDynamicArrayTemplate<double>& values, int maximum, bool fromStart)
{
    if (fromStart ? !Rewind() : !ReadLine()) return -1;
    if (IsEnd()) return -1;
    int n = 0;
    double v = 0.0;
    for (; n < maximum && ReadDouble(v, 1.0); ++n)
        if (AppendGrowing(values, v) < 0) return -1;
    return n;
}

void ZVyxFileRollcrestMov::WriteTime(double seconds)
{
    Print(0, "%.10g\t", PrintableNumber(seconds));
}

void ZVyxFileRollcrestMov::WriteGroup(const ZgeTVector& v)
{
    Print(0, "%.10g\t%.10g\t%.10g\t", PrintableNumber(v[0]), PrintableNumber(v[1]), PrintableNumber(v[2]));
}

void ZVyxFileRollcrestMov::EndLine()
{
    Print(0, "\n");
}

// ---- the reader ----

int ZVyxReaderRollcrestMov::NodeCount(int columns, int groups)
{
    // Column 0 is the time, hence columns - 1 below. 19 columns make 18 / 9 = 2 nodes with three
    // groups and 18 / 3 = 6 with one; a remainder too small for a node is dropped.
    const int per = 3 * GroupCount(groups);
    if (per == 0 || columns < 1) return 0;
    const int nodes = (columns - 1) / per;
    return nodes > kMaxNodes ? -1 : nodes;
}

ZStreamOptions* ZVyxReaderRollcrestMov::GetReadOptions(bool)
{
    ZStreamOptionsMotion* options = NewOptions();
    if (!options) return nullptr;
    int columns = 0, lines = 0;
    double times[kRateLines];
    int m = 0;
    // Only the time of up to ten lines is needed here. CountLines has run to the end of the file,
    // so the first ReadValues must rewind.
    if (mFile->CountColumns(columns) && mFile->CountLines(lines))
        for (const int most = lines < kRateLines ? lines : kRateLines; m < most; ++m)
            if (!mFile->ReadValues(times + m, 1, m == 0)) break;
    // The negated comparison also refuses a first time that is not a number.
    if (columns == 0 || (m > 0 && !(std::fabs(times[0]) <= kMaxMovSeconds)))
    {
        options->Destroy();
        RefuseSampledFile(mStatus, mMessageText, EmptyOrFirstLine(columns));
        return nullptr;
    }
    double rate = 0.0;
    // Times 0, 0.04 and 0.08 give 1 / 0.04 = 25, then (25 + 25) / 2 = 25. Each new step counts for
    // half of the result, so late steps weigh more than early ones.
    for (int j = 1; j < m; ++j)
    {
        // Steps that do not move forward give no rate (an infinite or negative one otherwise).
        const double step = times[j] - times[j - 1];
        if (!(times[j] > times[0]) || !(step > 0.0)) continue;
        rate = rate > 0.0 ? (rate + 1.0 / step) / 2.0 : 1.0 / (times[j] - times[0]);
    }
    options->SetStartTime(m > 0 ? ZTime(std::llround(times[0] * static_cast<double>(ZTime::kTicksPerSecond))) : ZTime());
    options->SetFrameCount(lines);
    // Without a usable rate, as in a file of one line, the global time mode decides.
    if (rate > 0.0 && std::isfinite(rate))
        options->SetFrameRate(0, rate);
    else
        options->SetFrameRate(ZTime::GetGlobalTimeMode(), 0.0);
    for (int g = 0; g < 3; ++g)
        options->SetOption(ZStreamOptionsMotion::eTranslation + g, 1);
    options->SetOption(ZStreamOptionsMotion::eImportAsOpticalSegments, 0);
    return options;
}

bool ZVyxReaderRollcrestMov::Read(ZVyxScene* scene, ZStreamOptions* options)
{
    if (!mFile)
    {
        mStatus.SetErrorCode(eFileNotOpened);
        return false;
    }
    int columns = 0;
    if (!mFile->CountColumns(columns) || columns == 0)
        return RefuseSampledFile(mStatus, mMessageText, EmptyOrFirstLine(columns));
    ZStreamOptionsMotion* motion = BeginRead(options);
    if (!motion) return false;
    const int groups = EnabledGroups(*motion);
    if (groups == 0)
    {
        mStatus.SetErrorCodeWithText(eUnidentifiedError, "No animation to import.");
        return false;
    }
    if (!scene) return Finish(kMotionImportCorrupted, ZString());
    ZVyxReadGuard made(this->mManager, scene);
    const ZVyxMotionImportSettings settings = MotionImportSettings(*motion);
    // Asked before any line is stored, so a first line that is too wide is refused early.
    const int nodeCount = NodeCount(columns, groups);
    if (nodeCount < 0)
    {
        mFile->Error("%d columns make more than %d nodes\n", columns, kMaxNodes);
        return RefuseSampledFile(mStatus, mMessageText, mFile->GetFirstError());
    }

    // Only the numbers a line holds are kept; the ones it lacks read as 0.
    ZDynamicArrayTemplate<double> values(1024);
    // starts[j] is the index in values of line j's first number, needed because lines may differ
    // in length. The total is appended after the loop as one more entry, so starts[j + 1] -
    // starts[j] gives the length of the last line too.
    ZDynamicArrayTemplate<int64_t> starts(1024);
    const int n = settings.mFrameCount;
    for (int j = 0; j < n; ++j)
    {
        ReportProgress(0, "Reading MOV animation frames", nullptr, ProgressShare(j, n, 50));
        if (AppendGrowing(starts, static_cast<int64_t>(values.GetCount())) < 0) return OutOfMemory();
        if (mFile->AppendValues(values, columns, j == 0) < 0)
        {
            // The entry was added before the line was read, so it goes again when no line came.
            starts.RemoveLast();
            break;
        }
    }
    int lines = starts.GetCount();
    // A last line with fewer numbers than the first, with no line after it, is a frame cut short:
    // the whole frames before it stay, with a warning.
    ZString warning;
    // ReadLine moves the file on, so it is tested last, once the last line is known to be short.
    // With 10 columns and 4 numbers in it, the line is dropped if the file ends there; if another
    // line follows, it stays and its 6 missing values read as 0.
    if (lines > 1 && values.GetCount() - starts[lines - 1] < columns && !mFile->ReadLine())
    {
        char text[160];
        std::snprintf(text, sizeof text,
                      "MOV read warning: line %d: the file ends inside a frame; the %d whole frames before it were "
                      "read.\n",
                      lines, lines - 1);
        warning = text;
        values.SetCount(static_cast<int>(starts[lines - 1]));
        starts.RemoveLast();
        --lines;
    }
    // The column count comes from the first line alone, so one wide line before many short ones
    // would ask for far more keys than the file has numbers. The product is taken in 64 bits
    // because both factors are ints.
    if (lines == 0 || !FitsFileContent(static_cast<int64_t>(columns) * lines, values.GetCount()))
    {
        if (lines > 0) mFile->Error("%d lines cannot hold %d columns each\n", lines, columns);
        return RefuseSampledFile(mStatus, mMessageText,
                                 lines > 0 ? mFile->GetFirstError() : "No line of numbers: the file is empty.");
    }
    if (AppendGrowing(starts, static_cast<int64_t>(values.GetCount())) < 0) return OutOfMemory();

    ZVyxSdkManager* manager = GetSceneManager(scene);
    ZVyxNode* parent = CreateMarkerParent(manager, "MOV",
                                          motion->GetOption(ZStreamOptionsMotion::eImportAsOpticalSegments) == 1);
    if (!parent) return OutOfMemory();
    const ZString take = MotionTakeName(mPath.Buffer());
    int column = 1; // column 0 is the time, which the keys do not use
    for (int i = 0; i < nodeCount; ++i)
    {
        ReportProgress(0, "Loading MOV animation frames in nodes", nullptr, ProgressShare(i, nodeCount, 50, 50));
        char name[32];
        std::snprintf(name, sizeof name, "Marker%d", i);
        ZVyxNode* node = CreateOpticalMarkerNode(manager, name);
        ZVyxTakeNode* current = node && parent->AddChild(node) ? UseTakeNode(node, take.Buffer()) : nullptr;
        if (!current)
        {
            // A node that was not attached cannot be reached through parent, so it is destroyed on
            // its own first.
            if (node && !node->GetParent()) manager->DestroyNode(node, false);
            manager->DestroyNode(parent, true);
            return OutOfMemory();
        }
        ZFCurve* curves[9];
        BeginTransformKeys(current, groups, lines, curves);
        bool stored = true;
        for (int j = 0; j < lines; ++j)
        {
            // Line j is keyed at the start plus j periods, even where the file's own times are
            // uneven.
            const ZTime time = settings.mStart + settings.mFramePeriod * static_cast<int64_t>(j);
            const int64_t first = starts[j], present = starts[j + 1] - first;
            int c = column;
            for (int k = 0; k < 9; ++k)
            {
                // A disabled group has a null curve and no columns, so c moves on only for curves
                // that exist.
                if (!curves[k]) continue;
                const double v = c < present ? values[static_cast<int>(first + c)] : 0.0;
                // The append stands before "&& stored" so that it still runs after an earlier
                // failure and the curves keep being filled until EndTransformKeys.
                stored = curves[k]->KeyAppendFast(time, static_cast<float>(v)) >= 0 && stored;
                ++c;
            }
        }
        EndTransformKeys(curves);
        if (!stored)
        {
            manager->DestroyNode(parent, true);
            return OutOfMemory();
        }
        column += 3 * GroupCount(groups);
    }
    // The parent joins the scene only after its nodes are keyed, so the failure paths above
    // destroy a tree the root node does not hold yet.
    scene->GetRootNode()->AddChild(parent);
    mMessageText += warning;
    StoreImportTake(scene, take.Buffer(), settings);
    if (motion->GetTimeMode() != 0 && scene->GetGlobalTimeSettings())
        scene->GetGlobalTimeSettings()->SetTimeMode(motion->GetTimeMode());
    return made.Keep(true);
}

// Judges by the file's current position, so call it before another pass moves that.
const char* ZVyxReaderRollcrestMov::EmptyOrFirstLine(int columns) const
{
    if (mFile->IsEnd() && mFile->GetLineNumber() <= 1) return "The file is empty.";
    return columns == 0 ? "Line 1: numbers expected (a time, then three per group and node)."
                        : "Line 1: the first time is out of range.";
}

// ---- the writer ----

ZStreamOptions* ZVyxWriterRollcrestMov::GetWriteOptions()
{
    ZStreamOptionsMotion* options = ZStreamOptionsMotion::Create();
    if (!options) return nullptr;
    for (int g = 0; g < 3; ++g)
        options->SetOption(ZStreamOptionsMotion::eTranslation + g, 1);
    options->SetOption(ZStreamOptionsMotion::eExportFromGlobalPosition, 0);
    return options;
}

bool ZVyxWriterRollcrestMov::Write(ZVyxScene* scene, ZStreamOptions* options)
{
    ZVyxNode* root = nullptr;
    ZDynamicArrayTemplate<ZVyxNode*> nodes(64);
    ZStreamOptionsMotion* motion = BeginSampledWrite(scene, options, root, nodes);
    if (!motion) return false;
    const ZVyxMotionExportSettings settings = MotionExportSettings(*motion, scene);
    const int groups = EnabledGroups(*motion);
    if (groups == 0) return Fail(eFileNotCreated, "No animation to export.");
    if (nodes.GetCount() > kMaxMotionFileNodes)
        return Fail(eUnidentifiedError, "A MOV file is read with at most 10000 nodes.");

    // A negative frame count writes no lines.
    const int n = settings.mFrameCount > 0 ? settings.mFrameCount : 0;
    ZVyxFrameSampler sampler(root);
    // The loop ends at the first failed print; the check after it turns that into the error.
    for (int i = 0; i < n && !mFile->PrintFailed(); ++i)
    {
        if (i % 64 == 0) ReportProgress(0, "Writing MOV animation frames", nullptr, ProgressShare(i, n, 100));
        const ZTime time = MotionFrameTime(settings, i);
        sampler.SetTime(time);
        mFile->WriteTime(time.GetSeconds());
        for (ZVyxNode* node : nodes)
        {
            const ZgeAffineMatrix m = sampler.Relative(node);
            // The file does not record this order or the groups, so it must stay the one Read's
            // column walk expects.
            if (groups & 1) mFile->WriteGroup(m.GetT());
            if (groups & 2) mFile->WriteGroup(m.GetR());
            if (groups & 4) mFile->WriteGroup(m.GetS());
        }
        mFile->EndLine();
    }
    if (mFile->PrintFailed()) return Fail(eOutOfDiskSpace);
    PostprocessScene(scene);
    return true;
}
} // namespace vyxplugins_200602
