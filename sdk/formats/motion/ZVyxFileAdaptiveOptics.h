#pragma once
// AOA marker files (also read and written under the MCD extension): a header line with the
// frame count, marker count and rate, then one line of x, y and z per marker per frame. The
// markers have no names, the file no start time, units or occlusion marks.
#include "sdk/formats/motion/ZTextFile.h"
#include "sdk/formats/motion/ZVyxFileMotionBase.h"

namespace vyxplugins_200602
{
class ZVyxFileAdaptiveOptics : public ZTextFile, public IVyxFileMotionBase
{
public:
    explicit ZVyxFileAdaptiveOptics(bool messagesEnabled = false);
    ~ZVyxFileAdaptiveOptics() override;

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
    bool WriteMarkerNames(const vyxplugins_200602_ZBaselib::ZString*, int) override { return true; }
    bool WriteFrame(const vyxplugins_200602_ZBaselib::ZgeTVector* positions, int count,
                    vyxplugins_200602_ZBaselib::ZTime time, int frameNumber) override;
    bool EndWrite() override { return !PrintFailed(); }

private:
    int mLineBase = 0; // the line count before the header's read, lines of reasons counting from it
};
} // namespace vyxplugins_200602
