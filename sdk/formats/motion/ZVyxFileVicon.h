#pragma once
// C3D files as marker files: header words give count, start, rate and length; the POINT
// parameters give names, units and screen axes; written files carry the POINT group only.
#include "sdk/formats/motion/ZViconLoader.h"
#include "sdk/formats/motion/ZVyxFileMotionBase.h"

namespace vyxplugins_200602
{
class ZStreamOptionsMotion;

class ZVyxFileVicon : public ZViconLoaderBase, public IVyxFileMotionBase
{
public:
    explicit ZVyxFileVicon(bool messagesEnabled = false);
    ~ZVyxFileVicon() override;

    bool Open(const char* path, const char* mode) override;
    bool OpenMemory(const void* data, size_t size) { return OpenMemoryStream(data, size); }
    bool Close() override;
    void Abort() override { AbortStream(); }
    bool ReadHeader(int& markerCount, vyxplugins_200602_ZBaselib::ZTime& start, int& frameCount, double& rate,
                    double& scale) override;
    bool ReadMarkerNames(vyxplugins_200602_ZBaselib::ZString* names, int count, bool actorPrefix) override;
    bool ReadFrame(ZMarkerPositions& frame, int markerCount, vyxplugins_200602_ZBaselib::ZTime& time,
                   int& frameIndex, vyxplugins_200602_ZBaselib::ZTime period, bool exactZeroOccluded) override;
    // The point data from the data block on: every frame holds its points and analog samples.
    // A header of no frames has its points backed by their labels' rows instead.
    bool CanHoldFrames(int markerCount, int frameCount) override;
    bool WriteHeader(int markerCount, vyxplugins_200602_ZBaselib::ZTime start, int frameCount, double rate,
                     double scale) override;
    bool WriteMarkerNames(const vyxplugins_200602_ZBaselib::ZString* names, int count) override;
    bool WriteFrame(const vyxplugins_200602_ZBaselib::ZgeTVector* positions, int count,
                    vyxplugins_200602_ZBaselib::ZTime time, int frameNumber) override;
    bool EndWrite() override;

    // Adds the TIMECODES parameter's time to the options' start time (nothing without one).
    void ReadTimeCode(ZStreamOptionsMotion& options);

    // The most markers a written file holds: one label row each, and the rows' count is a byte.
    static constexpr int kMaxWrittenMarkers = 255;
    // Reading state that the parameters set.
    int mPointGroup = 1;
    bool mKeepPrefixes = false;
    double mUnit = 0.1;
    // For the scene's x, y and z: which file axis (1 to 3) gives it, the sign its direction.
    int mAxisMap[3] = {-1, 3, 2};

private:
    void ResetReadingState();
    // The map that takes the Y_SCREEN axis up and the X_SCREEN axis to the scene's x, the third
    // completing a rotation; an absent or unusable text leaves its axis at the default.
    void ApplyScreenAxes(const vyxplugins_200602_ZBaselib::ZString& xText,
                         const vyxplugins_200602_ZBaselib::ZString& yText);
    // The number of the group named POINT (1 when there is none).
    int FindPointGroup();
    // The rows of the point group's labels that their entries' bytes hold.
    long long LabelRowsHeld();

    long long mSectionStartAt = -1; // the parameter section's block-count byte
    long long mDataStartAt = -1;    // the DATA_START value
    long long mFirstWordAt = 0;
    long long mDataWordAt = 16;
};
} // namespace vyxplugins_200602
