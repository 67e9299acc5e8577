#pragma once
// The VPM file of segment animation: segments one after the other, each a name, a frame count,
// a frame time, two channel lines and one line per frame of translation (inches), Euler XYZ
// rotation (degrees) and scaling (percent).
#include "sdk/base/ZString.h"
#include "sdk/base/ZgeVector.h"
#include "sdk/formats/motion/ZTextFile.h"
#include "sdk/formats/motion/ZVyxMotionIO.h"

namespace vyxplugins_200602
{
class ZVyxFilePuppeteer : public ZTextFile
{
public:
    static constexpr double kInchesToCentimetres = 2.54;

    explicit ZVyxFilePuppeteer(bool messagesEnabled);
    ~ZVyxFilePuppeteer() override = default;

    // The next segment's three header lines (the file's first with fromStart). False when a line
    // or keyword is missing, a value does not parse, the name is empty, the frame count is
    // negative or the frame time not above 0.
    bool ReadHeader(vyxplugins_200602_ZBaselib::ZString& name, int& frameCount, double& frameTime, bool fromStart);
    // The lines that begin with "Segment:", counted up to one past most; the file is rewound.
    int CountSegments(int most);
    // The channel name and unit lines; their words are not checked.
    bool ReadChannelHeader();
    // One frame line: translation in centimetres; the scaling columns must parse but the
    // scaling answered is always 1.
    bool ReadFrame(vyxplugins_200602_ZBaselib::ZgeTVector& t, vyxplugins_200602_ZBaselib::ZgeTVector& r,
                   vyxplugins_200602_ZBaselib::ZgeTVector& s);

    void WriteHeader(const char* name, int frameCount, double frameTime);
    void WriteChannelHeader();
    // Translation in centimetres, scaling as a factor (1 is written as 100).
    void WriteFrame(const vyxplugins_200602_ZBaselib::ZgeTVector& t, const vyxplugins_200602_ZBaselib::ZgeTVector& r,
                    const vyxplugins_200602_ZBaselib::ZgeTVector& s);

private:
    // Moves the cursor past keyword at the start of the line (any case); false when it is not there.
    bool ReadHeaderKeyword(const char* keyword);
};

class ZVyxReaderPuppeteer : public ZVyxMotionReader<ZVyxFilePuppeteer>
{
public:
    using ZVyxMotionReader::ZVyxMotionReader;
    // Start 0, the first segment's frame count and the rate 1 / its frame time.
    ZStreamOptions* GetReadOptions(bool parse) override;
    // One optical marker node per segment, with translation, rotation and scaling keys, under
    // "VPM:reference" ("VPM:optical" with option "ImportAsOpticalSegments").
    bool Read(ZVyxScene* scene, ZStreamOptions* options) override;

private:
    // 1 read, 0 no segment (the end, or one cut short), -1 out of memory.
    int ReadSegment(ZVyxNode* parent, const char* take, const ZVyxMotionImportSettings& settings, bool fromStart);
    // Keeps the first thing a read passed over ("line N: ...").
    void Warn(const char* format, ...) __attribute__((format(printf, 2, 3)));

    vyxplugins_200602_ZBaselib::ZString mWarning;
    int mLineBase = 0; // the file's line count before the read: lines of messages count from it
};

// One segment per flagged node below the export root, sampled relative to it.
class ZVyxWriterPuppeteer : public ZVyxMotionWriter<ZVyxFilePuppeteer>
{
public:
    using ZVyxMotionWriter::ZVyxMotionWriter;
    ZStreamOptions* GetWriteOptions() override;
    bool Write(ZVyxScene* scene, ZStreamOptions* options) override;
};
} // namespace vyxplugins_200602
