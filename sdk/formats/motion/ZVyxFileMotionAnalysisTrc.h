#pragma once
// TRC marker files: three header lines, two column-title lines, then one tab-separated line per
// frame with x, y and z of every marker (an occluded marker leaves its three fields empty).
#include "sdk/formats/motion/ZTextFile.h"
#include "sdk/formats/motion/ZVyxFileMotionBase.h"

#include <cstdio>

namespace vyxplugins_200602
{
class ZVyxFileMotionAnalysisTrc : public ZTextFile, public IVyxFileMotionBase
{
public:
    // The most groups a frame line may hold beyond the header's markers; more are not read.
    static constexpr int kMaxUnnamedMarkers = 1000;
    // The longest name the reader takes as one column title (a word of the line reader).
    static constexpr int kMaxNameLength = 1023;
    explicit ZVyxFileMotionAnalysisTrc(bool messagesEnabled = false);
    ~ZVyxFileMotionAnalysisTrc() override;

    bool Open(const char* path, const char* mode) override { return ZTextFile::Open(path, mode); }
    bool Close() override { return ZTextFile::Close(); }
    void Abort() override { ZTextFile::Abort(); }
    bool ReadHeader(int& markerCount, vyxplugins_200602_ZBaselib::ZTime& start, int& frameCount, double& rate,
                    double& scale) override;
    bool ReadMarkerNames(vyxplugins_200602_ZBaselib::ZString* names, int count, bool actorPrefix) override;
    bool ReadFrame(ZMarkerPositions& frame, int markerCount, vyxplugins_200602_ZBaselib::ZTime& time,
                   int& frameIndex, vyxplugins_200602_ZBaselib::ZTime period, bool exactZeroOccluded) override;
    bool WriteHeader(int markerCount, vyxplugins_200602_ZBaselib::ZTime start, int frameCount, double rate,
                     double scale) override;
    bool WriteMarkerNames(const vyxplugins_200602_ZBaselib::ZString* names, int count) override;
    bool WriteFrame(const vyxplugins_200602_ZBaselib::ZgeTVector* positions, int count,
                    vyxplugins_200602_ZBaselib::ZTime time, int frameNumber) override;
    bool EndWrite() override { return !PrintFailed(); }

    // The start time of a time-code file ("tc": the time code, the standard and the frame rate,
    // one line each); false when it is not one.
    static bool ReadTimeCodeFile(FILE* stream, vyxplugins_200602_ZBaselib::ZTime& time);

private:
    // The next word of the names or axes lines, continuing on the next line; false at the end.
    bool NextColumnWord(vyxplugins_200602_ZBaselib::ZString& word);
    // One frame field: a number, or nothing (occluded) when a blank comes first.
    bool ReadField(double& value, bool& empty);
    bool ReadBlank();
    // The marker count of a header that gives 0, from the column titles or, without any, from the
    // first frame line that holds values; false (with the reason) past the unnamed markers' cap.
    bool CountMarkerColumns(int& markerCount);
    // The line of the file the cursor is on, counted from its first.
    int Line() const;

    int mLineBase = 0;
    bool mCountedMarkers = false;
    // Counted from the values of the frame lines: the file has no axes titles to read.
    bool mCountedFromFrames = false;
};

// The most markers a marker file may announce; more is refused.
constexpr int kMaxMarkerCount = kMaxMotionFileNodes;
} // namespace vyxplugins_200602
