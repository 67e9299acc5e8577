/*
 * Turns tracker records into animated marker nodes and back. Reading goes through
 * ZVyxBrdSamples::Load, which pulls records one by one, groups them by sensor, sorts them and
 * derives the frame span, rate and start. The reader keeps that one loaded set for both
 * GetReadOptions and Read until FileClose drops it, and KeySensor makes curves from each sensor,
 * filling the frames that have no sample. Writing runs the other way: the nodes are sampled frame
 * by frame relative to the export root, and each pose becomes one WriteRecord line.
 */
#include "sdk/formats/motion/ZVyxFileAscension.h"

#include "sdk/base/ZgeEuler.h"
#include "sdk/base/ZgeMatrix.h"
#include "sdk/fcurve/ZFCurve.h"
#include "sdk/scene/ZVyxReadGuard.h"
#include "sdk/formats/motion/ZVyxMotionScene.h"
#include "sdk/scene/ZVyxGlobalTimeSettings.h"
#include "sdk/scene/ZVyxNode.h"
#include "sdk/scene/ZVyxNodeAttribute.h"
#include "sdk/scene/ZVyxScene.h"
#include "sdk/scene/ZVyxSdkManager.h"
#include "sdk/scene/ZVyxTakeNode.h"
#include "sdk/scene/ZVyxVideo.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace vyxplugins_200602
{
using namespace vyxplugins_200602_ZBaselib;
using namespace vyxplugins_200602_ZFCurve;

namespace
{
// Times beyond this many seconds do not fit the tick count.
constexpr double kMaxBrdSeconds = 1.0e8;
} // namespace

// ---- the file ----

ZVyxFileAscension::ZVyxFileAscension(bool messagesEnabled)
    : ZTextFile("BRD", " \t\r\n", "", true, messagesEnabled)
{
}

void ZVyxFileAscension::WriteRecord(int frame, int sensor, const ZgeTVector& position,
                                    const ZgeQuaternion& orientation, ZTime time)
{
    const int64_t ticks = time.Get();
    const int64_t seconds = ticks / ZTime::kTicksPerSecond; // toward zero
    // The remainder keeps the sign of the ticks, so the two numbers simply add up again in
    // ReadRecord: 2.5 s is written as 2 and 500000, -0.25 s as 0 and -250000.
    const double micro = static_cast<double>(ticks % ZTime::kTicksPerSecond) * 1.0e6 / ZTime::kTicksPerSecond;
    // Ten digits: six would move a sensor by more than float rounding.
    Print(0, "%d\t%d\tP\t%.10g\t%.10g\t%.10g\tQ\t%.10g\t%.10g\t%.10g\t%.10g\t%g\t%g\n", frame, sensor,
          position[0], position[1], position[2], orientation[0], orientation[1], orientation[2], orientation[3],
          static_cast<double>(seconds), micro);
}

// False stands for the end of the file as well as for a bad record; Load tells them apart
// afterwards with IsEnd and the cursor.
bool ZVyxFileAscension::ReadRecord(ZVyxBrdSample& sample, int& sensor, bool fromStart)
{
    if (fromStart ? !Rewind() : !ReadLine()) return false;
    if (IsEnd()) return false;
    char mark[4];
    double p[3], q[4], seconds = 0.0, micro = 0.0;
    if (!ReadInteger(sample.mFrame) || !ReadInteger(sensor))
        return !Error("Can't read frame and sensor numbers\n");
    if (!ReadWord(mark, 2) || std::strcmp(mark, "P") != 0 || !ReadDoubles(p, 3))
        return !Error("Can't read the position of frame %d\n", sample.mFrame);
    if (!ReadWord(mark, 2) || std::strcmp(mark, "Q") != 0 || !ReadDoubles(q, 4))
        return !Error("Can't read the orientation of frame %d\n", sample.mFrame);
    if (!ReadDouble(seconds, 1.0) || !ReadDouble(micro, 1.0))
        return !Error("Can't read the time of frame %d\n", sample.mFrame);
    const double total = seconds + micro * 1.0e-6;
    // Checked before the conversion to ticks, because llround has no defined result for NaN,
    // infinity or a value too large for its type. Testing the sum covers both numbers at once.
    if (!std::isfinite(total) || std::fabs(total) > kMaxBrdSeconds)
        return !Error("Time of frame %d out of range\n", sample.mFrame);
    sample.mPosition = ZgeTVector(p[0], p[1], p[2], 1.0);
    sample.mOrientation = ZgeQuaternion(q[0], q[1], q[2], q[3]);
    sample.mTime = ZTime(std::llround(total * static_cast<double>(ZTime::kTicksPerSecond)));
    return true;
}

// ---- the samples ----

void ZVyxBrdSamples::Clear()
{
    for (ZVyxBrdSensor* s : mSensors)
        delete s;
    mSensors.Clear();
    mRecords = 0;
    mFirstFrame = mLastFrame = mFrameCount = 0;
    mFirstTime = mLastTime = mStart = ZTime();
    mFrameRate = 0.0;
    mLoaded = false;
    mWarning.Clear();
}

// Files the sample under its sensor, which is created at its first record. False means either too
// many sensors or no memory; the caller tells which from the sensor count.
bool ZVyxBrdSamples::Append(int number, const ZVyxBrdSample& sample)
{
    // Binary search for the first sensor whose number is not below the wanted one. That is also
    // the place to insert a new one so that the table stays ascending: with sensors 1, 3 and 7,
    // number 5 ends at index 2, before the 7.
    int lo = 0, hi = mSensors.GetCount();
    while (lo < hi)
    {
        const int mid = lo + (hi - lo) / 2;
        if (mSensors[mid]->mNumber < number)
            lo = mid + 1;
        else
            hi = mid;
    }
    if (lo == mSensors.GetCount() || mSensors[lo]->mNumber != number)
    {
        if (mSensors.GetCount() >= kMaxMotionFileNodes) return false;
        // Grown by doubling: blocks of 16 would copy the table once per 16 sensors.
        if (mSensors.GetCount() == mSensors.GetCapacity()) mSensors.SetCapacity(2 * mSensors.GetCount() + 16);
        auto* made = new ZVyxBrdSensor(number);
        if (!made || mSensors.InsertAt(lo, made) < 0)
        {
            // The table did not take the new sensor, so nothing else would free it.
            delete made;
            return false;
        }
    }
    ZVyxBrdSensor& sensor = *mSensors[lo];
    const int count = sensor.mSamples.GetCount();
    // An equal frame counts as out of order too, since only SortSamples removes duplicates and it
    // skips the sensors still marked as in order.
    if (count > 0 && sensor.mSamples[count - 1].mFrame >= sample.mFrame) sensor.mInOrder = false;
    return AppendGrowing(sensor.mSamples, sample) >= 0;
}

void ZVyxBrdSamples::SortSamples()
{
    for (ZVyxBrdSensor* sensor : mSensors)
    {
        if (sensor->mInOrder) continue;
        // std::sort may swap samples of equal frame, so the record number breaks the tie and makes
        // the order definite.
        auto& samples = sensor->mSamples;
        // Of equal frames the one read last comes last, and is the one kept.
        std::sort(samples.begin(), samples.end(),
                  [](const ZVyxBrdSample& a, const ZVyxBrdSample& b)
                  { return a.mFrame != b.mFrame ? a.mFrame < b.mFrame : a.mRecord < b.mRecord; });
        // Compacts in place: kept never passes i, so no sample is overwritten before it is read.
        // Frames 3, 5, 5, 8 become 3, 5, 8 with the values of the second 5.
        int kept = 0;
        for (int i = 0; i < samples.GetCount(); ++i)
        {
            if (kept > 0 && samples[kept - 1].mFrame == samples[i].mFrame)
                samples[kept - 1] = samples[i];
            else
                samples[kept++] = samples[i];
        }
        samples.SetCount(kept);
        sensor->mInOrder = true;
    }
}

bool ZVyxBrdSamples::Load(ZVyxFileAscension& file)
{
    Clear();
    mLineBase = file.GetLineNumber();
    ZVyxBrdSample sample;
    int sensor = 0;
    // The loop stops for an end of file, a bad record or an overlong line alike; the checks after
    // it sort out which it was.
    for (bool first = true; file.ReadRecord(sample, sensor, first); first = false)
    {
        sample.mRecord = mRecords;
        if (!Append(sensor, sample))
        {
            // Taken before Clear, which empties the sensor table.
            const bool many = mSensors.GetCount() >= kMaxMotionFileNodes;
            Clear();
            if (many) return !file.Error("Sensor %d: more than the %d sensors a file may hold\n", sensor, kMaxMotionFileNodes);
            return !file.Error("Out of memory\n");
        }
        // The count goes up inside this test, so the first record is seen as 0 here and as 1 in
        // the test below, and sets both ends of the range. Both comparisons are strict: of several
        // records with the same outermost frame, the first one read gives the time.
        if (mRecords++ == 0 || sample.mFrame < mFirstFrame)
        {
            mFirstFrame = sample.mFrame;
            mFirstTime = sample.mTime;
        }
        if (mRecords == 1 || sample.mFrame > mLastFrame)
        {
            mLastFrame = sample.mFrame;
            mLastTime = sample.mTime;
        }
    }
    if (file.IsLineTooLong())
    {
        Clear();
        return !file.Error("A line is longer than %d bytes\n", ZTextFile::kMaxLineLength);
    }
    if (!file.IsEnd())
    {
        // A last line that ends before its record does is a record cut short: the whole records
        // before it stay, with a warning. A wrong field, or lines after it, refuse the file.
        const int line = file.GetLineNumber() - mLineBase;
        // A cursor on the terminating null means the line's text was used up before the record was
        // complete.
        const bool ranOut = file.GetCursor() && !*file.GetCursor();
        if (mRecords == 0 || !ranOut || file.ReadLine())
        {
            Clear();
            return false;
        }
        char text[160];
        std::snprintf(text, sizeof text,
                      "BRD read warning (line %d): the file ends inside a record; the %lld whole records before it "
                      "were read.\n",
                      line, static_cast<long long>(mRecords));
        mWarning = text;
        // The failed record left its error text behind; the load goes on to succeed, so that text
        // must not stay as the file's first error.
        file.ClearFirstError();
    }
    if (mRecords == 0)
    {
        Clear();
        return !file.Error("No record: the file holds no line of one\n");
    }
    // KeySensor walks the samples with a cursor that only moves forward, so frames must ascend and
    // be unique from here on.
    SortSamples();
    // In 64 bits: frames of opposite signs span more than an int holds.
    const int64_t span = static_cast<int64_t>(mLastFrame) - mFirstFrame + 1;
    // The keys an import of the full span would make: 2 sensors over frames 0 to 999 ask for 2000.
    // The span is at most 2^32, so its product with an int count fits 64 bits.
    const int64_t keys = span * (mSensors.GetCount() > 0 ? mSensors.GetCount() : 1);
    if (span > INT_MAX || !FitsFileContent(keys, mRecords))
    {
        // Copied for the message, as Clear sets the count back to 0.
        const int64_t records = mRecords;
        Clear();
        return !file.Error("%lld records cannot span frames %lld\n", static_cast<long long>(records),
                           static_cast<long long>(span));
    }
    mFrameCount = static_cast<int>(span);
    // The rate comes from the times of the first and last frame: 101 frames over 2 seconds have
    // 100 steps, so 50 a second. With one frame, or equal times at both ends, there is nothing to
    // divide and the rate of time mode 0 is used.
    const double d = (mLastTime - mFirstTime).GetSeconds();
    mFrameRate = d != 0.0 && mFrameCount >= 2 ? (mFrameCount - 1) / d : ZTime::GetFrameRate(0);
    // A file that begins at frame 0 starts at time 0, whatever time that record carries; any other
    // starts at the time of its first frame.
    mStart = mFirstFrame == 0 ? ZTime() : mFirstTime;
    mLoaded = true;
    return true;
}

// ---- the reader ----

namespace
{
// Keys frames first .. first + n - 1 of the sensor on the node's current take.
void KeySensor(ZVyxTakeNode* take, const ZVyxBrdSensor& sensor, int first, int n, ZTime start, ZTime period,
               bool holdLast)
{
    // The order matters twice: it matches the values in v below, and the filter at the end takes
    // the first three as translation and the next three as rotation.
    ZFCurve* curves[7] = {take->GetLclTranslationX(), take->GetLclTranslationY(), take->GetLclTranslationZ(),
                          take->GetLclRotationX(),    take->GetLclRotationY(),    take->GetLclRotationZ(),
                          take->GetOcclusion()};
    for (ZFCurve* c : curves)
        if (c)
        {
            c->KeyClear();
            c->ResizeKeyBuffer(n);
            c->KeyModifyBegin();
        }
    // Zeros until the sensor's first sample, so frames before it get 0 even when the last position
    // is to be held.
    double last[6] = {};
    int cursor = 0;
    const int count = sensor.mSamples.GetCount();
    for (int j = 0; j < n; ++j)
    {
        const int64_t frame = static_cast<int64_t>(first) + j;
        // Passes over samples of earlier frames; the cursor is not reset between frames, so the
        // whole sensor is walked once.
        while (cursor < count && sensor.mSamples[cursor].mFrame < frame)
            ++cursor;
        double v[7] = {};
        if (cursor < count && sensor.mSamples[cursor].mFrame == frame)
        {
            const ZVyxBrdSample& s = sensor.mSamples[cursor];
            double m[16];
            ZgeMatrixSetIdentity(m);
            ZgeQuaternionToMatrix(m, s.mOrientation.mData);
            double angles[3];
            ZgeMatrixToEuler(angles, m);
            for (int a = 0; a < 3; ++a)
            {
                v[a] = s.mPosition[a];
                v[3 + a] = angles[a];
            }
        }
        else
        {
            // No sample for this frame: it is keyed as occluded. With samples at frames 0 and 3
            // and holdLast, frames 1 and 2 repeat the pose of frame 0; without it they get zeros.
            v[6] = 1.0;
            for (int a = 0; a < 6; ++a)
                v[a] = holdLast ? last[a] : 0.0;
        }
        // Copies the six pose values and leaves out the occlusion. A filled frame is copied as
        // well, which carries a held pose across gaps of any length.
        std::memcpy(last, v, sizeof last);
        // Keys are spaced evenly by the import period; the samples' own times do not place them.
        const ZTime time = start + period * j;
        for (int c = 0; c < 7; ++c)
        {
            if (!curves[c]) continue;
            const int k = curves[c]->KeyAppendFast(time, static_cast<float>(v[c]));
            // Occlusion is a switch: interpolated between 0 and 1 it would take values in between,
            // which the writer's 0.5 threshold would cut at an arbitrary moment.
            if (c == 6 && k >= 0) curves[c]->KeySetInterpolation(k, KFCURVE_INTERPOLATION_CONSTANT);
        }
    }
    for (ZFCurve* c : curves)
        if (c) c->KeyModifyEnd();
    FilterImportedCurves(curves, curves + 3);
}
} // namespace

bool ZVyxReaderAscension::LoadSamples()
{
    // The file is parsed once, by whichever of GetReadOptions and Read comes first.
    if (mSamples.IsLoaded()) return true;
    return mSamples.Load(*mFile);
}

const char* ZVyxReaderAscension::Reason() const
{
    // A line count of 0 means that no line was read, and the plain text says so better than Load's
    // message about missing records.
    return mFile->GetLineNumber() == 0 ? "The file is empty." : mFile->GetFirstError();
}

bool ZVyxReaderAscension::FileClose()
{
    // The samples belong to the open file. If they stayed, LoadSamples would find them loaded and
    // hand them out for the next file.
    mSamples.Clear();
    return ZVyxMotionReader::FileClose();
}

// Loads every sample, because the start, frame count and rate offered as defaults are only known
// from the whole file. On failure it returns null with the reason in the status and message.
ZStreamOptions* ZVyxReaderAscension::GetReadOptions(bool)
{
    ZStreamOptionsMotion* options = NewOptions();
    if (!options) return nullptr;
    if (!LoadSamples())
    {
        // The caller gets null, so the options must be released here.
        options->Destroy();
        RefuseSampledFile(mStatus, mMessageText, Reason());
        return nullptr;
    }
    options->SetStartTime(mSamples.GetStart());
    options->SetFrameCount(mSamples.GetFrameCount());
    options->SetFrameRate(0, mSamples.GetFrameRate());
    options->SetOption(ZStreamOptionsMotion::eImportAsOpticalSegments, 0);
    options->SetOption(ZStreamOptionsMotion::eImportSetOccludedToLastValidPosition, 1);
    return options;
}

bool ZVyxReaderAscension::Read(ZVyxScene* scene, ZStreamOptions* options)
{
    // Tested first, since LoadSamples dereferences the file.
    if (!mFile)
    {
        mStatus.SetErrorCode(eFileNotOpened);
        return false;
    }
    if (!LoadSamples()) return RefuseSampledFile(mStatus, mMessageText, Reason());
    ZStreamOptionsMotion* motion = BeginRead(options);
    if (!motion || !scene) return false;
    ZVyxReadGuard made(this->mManager, scene);
    ZVyxMotionImportSettings settings = MotionImportSettings(*motion);
    // Never more frames than the file spans.
    if (settings.mFrameCount > mSamples.GetFrameCount()) settings.mFrameCount = mSamples.GetFrameCount();
    // A negative count becomes 0: the marker nodes are still made, but without keys.
    if (settings.mFrameCount < 0) settings.mFrameCount = 0;
    const bool holdLast = motion->GetOption(ZStreamOptionsMotion::eImportSetOccludedToLastValidPosition) == 1;

    ZVyxSdkManager* manager = GetSceneManager(scene);
    const bool optical = motion->GetOption(ZStreamOptionsMotion::eImportAsOpticalSegments) == 1;
    ZVyxNode* parent = CreateMarkerParent(manager, "BRD", optical);
    if (!parent) return Finish(kMotionImportCorrupted, ZString());
    const ZString take = MotionTakeName(mPath.Buffer());
    for (int i = 0; i < mSamples.GetSensorCount(); ++i)
    {
        ReportProgress(0, "Loading BRD animation frames in nodes", nullptr,
                       ProgressShare(i, mSamples.GetSensorCount(), 100));
        const ZVyxBrdSensor& sensor = *mSamples.GetSensor(i);
        char name[32];
        std::snprintf(name, sizeof name, "Marker%d", sensor.mNumber);
        ZVyxNode* node = CreateOpticalMarkerNode(manager, name);
        // A node that was not made, a refused child and a missing take all end as null here, so
        // one check covers the three.
        ZVyxTakeNode* current = node && parent->AddChild(node) ? UseTakeNode(node, take.Buffer()) : nullptr;
        if (!current)
        {
            manager->DestroyNode(parent, true);
            return Finish(kMotionImportCorrupted, ZString());
        }
        // Every sensor is keyed from the file's first frame, not from its own first sample, so
        // frame j falls on the same time for all of them.
        KeySensor(current, sensor, mSamples.GetFirstFrame(), settings.mFrameCount, settings.mStart,
                  settings.mFramePeriod, holdLast);
    }
    // Attached only once all sensors are keyed, so a failure in the loop never leaves a partial
    // tree below the scene's root.
    scene->GetRootNode()->AddChild(parent);
    mMessageText += mSamples.GetWarning();
    // Gives the caller the count after clamping, which may be smaller than the one asked for.
    motion->SetFrameCount(settings.mFrameCount);
    StoreImportTake(scene, take.Buffer(), settings);
    if (motion->GetTimeMode() != 0 && scene->GetGlobalTimeSettings())
        scene->GetGlobalTimeSettings()->SetTimeMode(motion->GetTimeMode());
    return made.Keep(true);
}

// ---- the writer ----

namespace
{
// The sensor of a node named "Marker<n>" (after its last ':'), n a plain decimal number; -1 else.
int SensorOfName(const char* full)
{
    // Only the part after the last ':' counts: "BRD:Marker12" gives 12, while "Marker" and
    // "Marker1a" give -1.
    const char* colon = std::strrchr(full, ':');
    const char* name = colon ? colon + 1 : full;
    if (std::strncmp(name, "Marker", 6) != 0 || !name[6]) return -1;
    long long n = 0;
    for (const char* p = name + 6; *p; ++p)
    {
        // The limit is tested before the digit is added, so n stays only slightly above INT_MAX at
        // worst; long long holds that and the last line refuses it.
        if (*p < '0' || *p > '9' || n > INT_MAX / 10) return -1;
        n = n * 10 + (*p - '0');
    }
    // "Marker007" would read back as "Marker7".
    if (name[6] == '0' && name[7]) return -1;
    return n <= INT_MAX ? static_cast<int>(n) : -1;
}
} // namespace

// All or nothing: Marker3 and Marker7 keep 3 and 7, but one other name or a repeated number makes
// every node take its index, so kept numbers and indices cannot collide.
bool ZVyxWriterAscension::SensorNumbers(const ZDynamicArrayTemplate<ZVyxNode*>& nodes, ZDynamicArrayTemplate<int>& sensors)
{
    const int count = nodes.GetCount();
    if (count > 0 && sensors.SetCount(count) < count) return false;
    bool named = true;
    for (int j = 0; j < count && named; ++j)
    {
        // The loop stops at the first name that does not fit and leaves the later entries unset;
        // the fallback below then overwrites them all.
        sensors[j] = SensorOfName(nodes[j]->GetName());
        named = sensors[j] >= 0;
    }
    if (named && count > 0)
    {
        // Two nodes of one number would merge into one sensor.
        ZDynamicArrayTemplate<int> sorted(64);
        if (count > 0 && sorted.SetCount(count) < count) return false;
        // Sorted in a copy, because sensors[j] must stay paired with nodes[j]. Once sorted, equal
        // numbers are neighbours.
        std::memcpy(sorted.Data(), sensors.Data(), sizeof(int) * static_cast<size_t>(count));
        std::sort(sorted.begin(), sorted.end());
        named = std::adjacent_find(sorted.begin(), sorted.end()) == sorted.end();
    }
    if (!named)
        for (int j = 0; j < count; ++j)
            sensors[j] = j;
    return true;
}

ZStreamOptions* ZVyxWriterAscension::GetWriteOptions()
{
    ZStreamOptionsMotion* options = ZStreamOptionsMotion::Create();
    if (!options) return nullptr;
    // By default occluded frames are written like the others; Write leaves them out only when this
    // option is 0.
    options->SetOption(ZStreamOptionsMotion::eExportGapsAsValidData, 1);
    options->SetOption(ZStreamOptionsMotion::eExportFromGlobalPosition, 0);
    return options;
}

bool ZVyxWriterAscension::Write(ZVyxScene* scene, ZStreamOptions* options)
{
    ZVyxNode* root = nullptr;
    ZDynamicArrayTemplate<ZVyxNode*> nodes(64);
    ZStreamOptionsMotion* motion = BeginSampledWrite(scene, options, root, nodes);
    if (!motion) return false;
    const ZVyxMotionExportSettings settings = MotionExportSettings(*motion, scene);
    const bool skipGaps = motion->GetOption(ZStreamOptionsMotion::eExportGapsAsValidData) == 0;

    // The same limit that Append sets when reading, so a file that could not be loaded again is
    // refused before any record is written.
    if (nodes.GetCount() > kMaxMotionFileNodes)
        return Fail(eUnidentifiedError, "A BRD file is read with at most 10000 sensors.");
    // The sensor numbers: those of nodes named as the reader names them ("Marker<sensor>"), so
    // that a file read and written again keeps its sensors and names; else the nodes' order.
    ZDynamicArrayTemplate<int> sensors(64);
    if (!SensorNumbers(nodes, sensors)) return Fail(eUnidentifiedError);

    const int n = settings.mFrameCount > 0 ? settings.mFrameCount : 0;
    ZVyxFrameSampler sampler(root);
    // A failed print ends the loop at the next frame, and the check after the loop reports it.
    for (int i = 0; i < n && !mFile->PrintFailed(); ++i)
    {
        const ZTime time = MotionFrameTime(settings, i);
        if (i % 64 == 0) ReportProgress(0, "Writing BRD animation frames", nullptr, ProgressShare(i, n, 100));
        // Set once a frame, before any node is asked for, so that all sensors of a frame are
        // sampled at one time.
        sampler.SetTime(time);
        for (int j = 0; j < nodes.GetCount(); ++j)
        {
            ZVyxNode* node = nodes[j];
            if (skipGaps)
            {
                ZVyxTakeNode* take = node->GetCurrentTakeNode();
                ZFCurve* occlusion = take ? take->GetOcclusion() : nullptr;
                // An occluded sensor gets no line in this frame. Reading the file back, KeySensor
                // finds the sample missing and keys the frame as occluded again. Nodes without a
                // take or an occlusion curve are always written.
                if (occlusion && occlusion->Evaluate(time) >= 0.5) continue;
            }
            ZgeAffineMatrix relative = sampler.Relative(node);
            const ZgeTVector t = relative.GetT();
            // Scale is taken out of the rows before GetQ, as a rotation quaternion can only be
            // drawn from rows of unit length. The record has no field for scale, so it is lost.
            NormalizeRows3(relative.mData);
            // Frames are numbered from 0 whatever the start time, which only shows in the time
            // fields.
            mFile->WriteRecord(i, sensors[j], t, relative.GetQ(), time);
        }
    }
    if (mFile->PrintFailed()) return Fail(eOutOfDiskSpace);
    PostprocessScene(scene);
    return true;
}
} // namespace vyxplugins_200602
