#pragma once
// The AMC motion file: per frame a frame number line, then one line per bone with the values of
// its degrees of freedom. Read and written against the ZVyxAsfScene of its ASF file.
#include "sdk/base/ZTime.h"
#include "sdk/formats/motion/ZTextFile.h"
#include "sdk/formats/motion/ZVyxMotionScene.h"
#include "sdk/formats/motion/ZVyxAsfScene.h"

namespace vyxplugins_200602
{
// What the header scan finds; the reader puts it into its motion options.
struct ZVyxAmcHeader
{
    bool mHasRate = false;
    double mFrameRate = 0.0;
    bool mHasRange = false;
    int mFirstFrame = 0; // the first frame of ":FRAME-RANGE", 0 without one
    int mLastFrame = 0;
    // Frame lines counted, cut to the range when there is one.
    int mFrameCount = 0;
};

class ZVyxFileAcclaimAmc : public ZTextFile
{
public:
    explicit ZVyxFileAcclaimAmc(bool messagesEnabled);
    ~ZVyxFileAcclaimAmc() override = default;

    // The motion onto the skeleton's nodes, in a take named after the file (made unique), below
    // the reference node when the settings ask for one.
    EMotionImportResult Import(ZVyxScene* scene, const char* path, ZVyxAsfScene* skeleton,
                               ZVyxMotionImportSettings& settings);
    // The header's rate, frame count and start into import settings.
    static void ApplyHeader(const ZVyxAmcHeader& header, ZVyxMotionImportSettings& settings);
    // The animation of the tree below rootNode, which the skeleton was built from (its pivots
    // are folded into the animation first). False when the file could not be written.
    bool Export(ZVyxNode* rootNode, ZVyxAsfScene* skeleton, const ZVyxMotionExportSettings& settings);
    // One frame: its number, then a line per bone with dofs; parent: the matrix of the root
    // node's parent, or null.
    void WriteFrame(ZVyxAsfScene* skeleton, vyxplugins_200602_ZBaselib::ZTime time, int frameNumber,
                    const double* parent);
    void WriteBoneFrame(ZVyxAsfScene* skeleton, ZVyxAsfBone* bone, vyxplugins_200602_ZBaselib::ZTime time,
                        const double* parent);

    // Scans the whole file for the rate, range and frame count.
    bool ReadHeader(ZVyxAmcHeader& header);
    // Creates the bones' curves and keys frame number F at start + period * (F - 1); at most
    // frameCount frames (0: no limit). The curves are closed (FinishCurves) in every case.
    bool ReadFrames(ZVyxAsfScene* scene, vyxplugins_200602_ZBaselib::ZTime start,
                    vyxplugins_200602_ZBaselib::ZTime period, int frameCount, int* framesRead = nullptr);
    // The bone lines of one frame, up to the next frame number line or the end of the file.
    bool ReadFrame(ZVyxAsfScene* scene, vyxplugins_200602_ZBaselib::ZTime time);
    // Reads lines up to a frame number line or the end; answers the lines read.
    int SkipFrame();
    // Whether the current line starts with a number.
    bool IsFrameNumberLine() const;

    void WriteHeader(bool writeRate, double frameRate, bool writeRange, int firstFrame, int lastFrame);
    void WriteFrameNumber(int frameNumber);
    // One bone line: the name, then one value per dof.
    void WriteBoneLine(const char* name, int dofCount, const double* values);

private:
    ZTextKeyword mHeaderKeys[11];
    ZVyxAsfBoneIndex mIndex;
};
} // namespace vyxplugins_200602
