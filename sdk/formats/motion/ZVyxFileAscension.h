#pragma once
// The BRD file of six-degree-of-freedom trackers: one line per sample of one sensor, with frame
// number, sensor number, position, orientation quaternion and the time of the sample.
#include "sdk/base/ZDynamicArrayTemplate.h"
#include "sdk/base/ZgeQuaternion.h"
#include "sdk/base/ZgeVector.h"
#include "sdk/base/ZTime.h"
#include "sdk/formats/motion/ZTextFile.h"
#include "sdk/formats/motion/ZVyxSampledMotion.h"
#include "sdk/formats/motion/ZVyxMotionIO.h"

namespace vyxplugins_200602
{
struct ZVyxBrdSample
{
    int mFrame = 0;
    int64_t mRecord = 0; // the record's place in the file: of two of one frame the later stays
    vyxplugins_200602_ZBaselib::ZgeTVector mPosition{0.0, 0.0, 0.0, 1.0};
    vyxplugins_200602_ZBaselib::ZgeQuaternion mOrientation{0.0, 0.0, 0.0, 1.0}; // x, y, z, w
    vyxplugins_200602_ZBaselib::ZTime mTime;
};

class ZVyxFileAscension : public ZTextFile
{
public:
    explicit ZVyxFileAscension(bool messagesEnabled);
    ~ZVyxFileAscension() override = default;

    // time: whole seconds (truncated toward zero) and the rest in microseconds.
    void WriteRecord(int frame, int sensor, const vyxplugins_200602_ZBaselib::ZgeTVector& position,
                     const vyxplugins_200602_ZBaselib::ZgeQuaternion& orientation,
                     vyxplugins_200602_ZBaselib::ZTime time);
    // The next record (the first one with fromStart); false when there is none or it is malformed.
    bool ReadRecord(ZVyxBrdSample& sample, int& sensor, bool fromStart);
};

// One sensor's samples in ascending frame order.
class ZVyxBrdSensor : public vyxplugins_200602_ZBaselib::ZHookAllocated
{
public:
    explicit ZVyxBrdSensor(int number) : mNumber(number) {}
    int mNumber;
    // Small first blocks: a file of many sensors may give each a single record.
    vyxplugins_200602_ZBaselib::ZDynamicArrayTemplate<ZVyxBrdSample> mSamples{4};
    bool mInOrder = true; // every sample came after the one before it
};

// Every sample of a file by sensor, sensors in ascending number.
class ZVyxBrdSamples
{
public:
    // Keys a file may ask for (sensors x frames spanned): a few per record it holds, or this floor
    // for small files with gaps; two records claiming frames billions apart do not fit.
    static constexpr int64_t kKeysPerRecord = kFileCellsPerValue;
    static constexpr int64_t kMinKeys = kMinFileCells;

    ZVyxBrdSamples() = default;
    ~ZVyxBrdSamples() { Clear(); }
    ZVyxBrdSamples(const ZVyxBrdSamples&) = delete;
    ZVyxBrdSamples& operator=(const ZVyxBrdSamples&) = delete;

    void Clear();
    // Reads every record; false (and nothing kept) for a malformed line or a frame span the file
    // cannot fill; file's first error says why. Of two samples of one sensor and frame the later
    // one stays.
    bool Load(ZVyxFileAscension& file);

    bool IsLoaded() const { return mLoaded; }
    int GetSensorCount() const { return mSensors.GetCount(); }
    const ZVyxBrdSensor* GetSensor(int i) const { return mSensors.GetAt(i); }
    int GetFirstFrame() const { return mFirstFrame; }
    int GetFrameCount() const { return mFrameCount; }
    double GetFrameRate() const { return mFrameRate; }
    vyxplugins_200602_ZBaselib::ZTime GetStart() const { return mStart; }
    // What the load passed over (a last record cut short), or "".
    const char* GetWarning() const { return mWarning.Buffer(); }

private:
    // Appends to the sensor's samples; false when memory ran out.
    bool Append(int sensor, const ZVyxBrdSample& sample);
    // Puts the samples of sensors met out of order in frame order, the later of equal frames kept.
    void SortSamples();

    vyxplugins_200602_ZBaselib::ZDynamicArrayTemplate<ZVyxBrdSensor*> mSensors{16};
    int64_t mRecords = 0;
    int mFirstFrame = 0;
    int mLastFrame = 0;
    vyxplugins_200602_ZBaselib::ZTime mFirstTime;
    vyxplugins_200602_ZBaselib::ZTime mLastTime;
    int mFrameCount = 0;
    double mFrameRate = 0.0;
    vyxplugins_200602_ZBaselib::ZTime mStart;
    bool mLoaded = false;
    int mLineBase = 0; // the file's line count before the load: lines of messages count from it
    vyxplugins_200602_ZBaselib::ZString mWarning;
};

class ZVyxReaderAscension : public ZVyxMotionReader<ZVyxFileAscension>
{
public:
    using ZVyxMotionReader::ZVyxMotionReader;
    bool FileClose() override;
    ZStreamOptions* GetReadOptions(bool parse) override;
    // One marker node "Marker<sensor>" per sensor under "BRD:reference" ("BRD:optical" with
    // option "ImportAsOpticalSegments"), keyed with translation, rotation and occlusion.
    bool Read(ZVyxScene* scene, ZStreamOptions* options) override;
    const ZVyxBrdSamples& GetSamples() const { return mSamples; }

private:
    bool LoadSamples();
    // Why the samples did not load.
    const char* Reason() const;
    ZVyxBrdSamples mSamples;
};

// The flagged nodes of the scene (optical references left out), relative to the export root.
class ZVyxWriterAscension : public ZVyxMotionWriter<ZVyxFileAscension>
{
public:
    using ZVyxMotionWriter::ZVyxMotionWriter;
    ZStreamOptions* GetWriteOptions() override;
    bool Write(ZVyxScene* scene, ZStreamOptions* options) override;

private:
    // Each node's sensor number: n for nodes all named "Marker<n>" with distinct n, else their
    // index. False when memory ran out.
    static bool SensorNumbers(const vyxplugins_200602_ZBaselib::ZDynamicArrayTemplate<ZVyxNode*>& nodes,
                              vyxplugins_200602_ZBaselib::ZDynamicArrayTemplate<int>& sensors);
};
} // namespace vyxplugins_200602
