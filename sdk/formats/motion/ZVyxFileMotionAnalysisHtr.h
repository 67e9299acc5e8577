#pragma once
// The HTR (hierarchical translation-rotation) file: a header, segments with parent names, a
// base position per segment and per segment a block of frames relative to its base position.
// Lengths and angles are converted to centimetres and degrees while lines are parsed.
#include "sdk/base/ZDynamicArrayTemplate.h"
#include "sdk/base/ZTime.h"
#include "sdk/base/ZgeMatrix.h"
#include "sdk/base/ZgeVector.h"
#include "sdk/fcurve/ZFCurve.h"
#include "sdk/formats/motion/ZTextFile.h"
#include "sdk/formats/motion/ZVyxMotionScene.h"

namespace vyxplugins_200602
{
class ZVyxNode;
class ZVyxScene;
class ZVyxSdkManager;

class ZVyxHtrSegment : public vyxplugins_200602_ZBaselib::ZHookAllocated
{
public:
    static constexpr int kNameSize = 256;

    void SetNames(const char* name, const char* parentName, int dataType);
    // rotation: the three values of a line in degrees; orderCode: the rotation-order code the
    // file's Euler order keyword maps to.
    void SetBase(const vyxplugins_200602_ZBaselib::ZgeTVector& translation, const double* rotation, int orderCode,
                 double boneLength);
    // Opens a change batch on each curve set on the segment. Nothing is reserved: the keys
    // grow with the frame lines actually read.
    void BeginKeys();
    void EndKeys();
    // Appends one key to each of the nine curves set on the segment (T, R, S; X, Y, Z each).
    void AddFrameKeys(vyxplugins_200602_ZBaselib::ZTime time, const double* translation, const double* rotation,
                      const double* scaling);
    // The segment's rest-pose entry: base translation, Euler XYZ angles of the base rotation,
    // scaling 1.
    double* GetRestMatrix(double* m) const;

    char mName[kNameSize] = {};
    char mParentName[kNameSize] = {};
    int mDataType = -1;
    int mLine = 0; // the hierarchy line that names it
    vyxplugins_200602_ZBaselib::ZgeTVector mBaseTranslation{0.0, 0.0, 0.0, 1.0};
    vyxplugins_200602_ZBaselib::ZgeAffineMatrix mBaseRotation;
    double mBoneLength = 0.0;
    vyxplugins_200602_ZBaselib::ZgeAffineMatrix mRestFrame;
    ZVyxNode* mNode = nullptr; // set by the scene builder; not owned
    vyxplugins_200602_ZFCurve::ZFCurve* mCurves[9] = {};
    // Whether a frame section of this segment was read (a second one is refused).
    bool mFramesRead = false;
};

class ZVyxFileMotionAnalysisHtr : public ZTextFile
{
public:
    enum ESection
    {
        kSectionIgnore = -1,
        kSectionHeader = 0,
        kSectionHierarchy = 1,
        kSectionBasePosition = 2,
        kSectionComplete = 100
    };

    // Reads the "MinimizeRotationOffset" switch from the settings file.
    explicit ZVyxFileMotionAnalysisHtr(bool messagesEnabled);
    ~ZVyxFileMotionAnalysisHtr() override;

    // The header alone; the reader's options take GetFrameCount and GetFrameRate from it.
    bool ReadHeader();
    // Header, hierarchy and base positions; stops on the first line of the frame data.
    bool ReadSkeleton();
    bool ReadHeaderLine();
    bool ReadHierarchyLine();
    bool ReadBasePositionLine();

    // The first segment of that name (case counts), in list order.
    ZVyxHtrSegment* FindSegment(const char* name) const;
    int FindSegmentIndex(const char* name) const;
    ZVyxHtrSegment* FindSegmentByNode(const ZVyxNode* node) const;
    // The segment whose bracketed name is the word at the cursor; null when none.
    ZVyxHtrSegment* ReadFrameSectionName();
    // One frame line's own values, converted to centimetres and degrees (the base not
    // applied). False with a message when a value is missing.
    bool ReadFrameValues(double* translation, double* rotation);
    // ReadFrameValues composed with the segment's base: translation in centimetres, rotation
    // as Euler XYZ degrees (the frame's rotation applied before the base rotation).
    bool ReadFrameTransform(const ZVyxHtrSegment* segment, double* translation, double* angles);
    // ReadFrameTransform, then AddFrameKeys on the segment's curves at time.
    bool ReadFrameLine(ZVyxHtrSegment* segment, vyxplugins_200602_ZBaselib::ZTime time);
    // Every frame section from the current line (as ReadSkeleton leaves it): limit frames of
    // each (at most the file's frame count) keyed at start + j * period, the rest of a section
    // skipped. False when the data type is not "HTRS", a section names no segment or is short.
    bool ReadFrameSections(int limit, vyxplugins_200602_ZBaselib::ZTime start,
                           vyxplugins_200602_ZBaselib::ZTime period);

    int GetSegmentCount() const { return mSegments.GetCount(); }
    ZVyxHtrSegment* GetSegment(int index) const { return mSegments.GetAt(index); }
    // The segment's parent segment, null for a root.
    ZVyxHtrSegment* GetParent(const ZVyxHtrSegment* segment) const { return FindSegment(segment->mParentName); }
    void DeleteSegments();

    int GetFileType() const { return mFileType; }
    int GetDataType() const { return mDataType; }
    int GetFileVersion() const { return mFileVersion; }
    int GetClaimedSegmentCount() const { return mSegmentCount; }
    int GetFrameCount() const { return mFrameCount; }
    double GetFrameRate() const { return mFrameRate; }
    int GetEulerOrder() const { return mEulerOrder; }
    // The rotation-order code of the Euler order (0 XYZ, 2 XZY, 4 YZX, 6 YXZ, 8 ZXY, 10 ZYX).
    int GetRotationOrder() const { return mRotationOrder; }
    int GetCalibrationUnits() const { return mCalibrationUnits; }
    int GetRotationUnits() const { return mRotationUnits; }
    int GetGravityAxis() const { return mGravityAxis; }
    int GetBoneLengthAxis() const { return mBoneLengthAxis; }
    double GetScaleFactor() const { return mScaleFactor; }
    double GetLengthFactor() const { return mLengthFactor; }
    double GetAngleFactor() const { return mAngleFactor; }
    const vyxplugins_200602_ZBaselib::ZgeAffineMatrix& GetBoneAxisMatrix() const { return mBoneAxisMatrix; }
    bool GetMinimizeRotationOffset() const { return mMinimizeRotationOffset; }

    // ---- the scene (ZVyxFileMotionAnalysisHtrScene.cpp) ----
    // Deeper segment chains are refused: node transforms are evaluated along the chain.
    static constexpr int kMaxSegmentDepth = 1000;
    // Each segment becomes a node of tens of kilobytes: a count past this is refused where it is
    // met, so a small file cannot ask for gigabytes.
    static constexpr int kMaxSegments = 4096;
    // One skeleton node per segment below reference (the root segment's), an end node below
    // each leaf, a take of that name on each with the segment's nine curves. False without
    // segments, with two roots, or a chain deeper than kMaxSegmentDepth.
    bool CreateNodes(ZVyxSdkManager* manager, ZVyxNode* reference, const char* takeName);
    void SetupSegmentNode(ZVyxHtrSegment* segment);
    void SetupEndNode(ZVyxHtrSegment* segment);
    // Every frame section keyed (at most the settings' count, cut to the file's), the rotation
    // offsets minimised when the settings file asks for it, the curves filtered.
    bool ReadAnimation(ZVyxMotionImportSettings& settings);
    // Re-expresses every frame so that each segment's rotation is measured from its rest
    // orientation, parents before children; the end nodes go to their bones' ends.
    bool MinimizeRotationOffsets(int frameCount);
    // A rest pose named name + "_RESTPOSE" (not a bind pose) with one local entry per segment,
    // named after it, holding its rest matrix; added to the scene. False when any step fails
    // (a pose left unattached stays with the manager).
    bool CreateRestPose(ZVyxSdkManager* manager, ZVyxScene* scene, const char* name);
    // The whole import: skeleton, nodes under "HTR:reference" placed in the scene, keys and
    // the take named after the path's file name and the rest pose. report receives the duplicate names.
    EMotionImportResult Import(ZVyxScene* scene, const char* path, ZVyxMotionImportSettings& settings,
                               vyxplugins_200602_ZBaselib::ZString& report);

    // Printers of the writer.
    void WriteHeader(int segmentCount, int frameCount, double frameRate);
    void WriteHierarchyTitle();
    void WriteHierarchyLine(const char* name, const char* parentName);
    void WriteBasePositionTitle();
    void WriteBasePositionLine(const char* name, const double* translation, const double* rotation, double boneLength);
    void WriteFrameTitle(const char* name);
    void WriteFrameLine(int frameNumber, const double* translation, const double* rotation);
    void WriteEndOfFile();

    // Where a segment's end node sits: the bone-length axis times the segment's bone length.
    void GetEndOffset(const ZVyxHtrSegment* segment, double* offset) const;
    // The rotation of three values of a line (degrees) by the Euler-order rule.
    static void RotationMatrix(double* m, const double* values, int orderCode);

private:
    // Segment indexes with every parent before its children and their parent indexes (-1 for
    // the root); false when memory runs out or a chain is deeper than kMaxSegmentDepth.
    bool ParentFirstOrder(vyxplugins_200602_ZBaselib::ZDynamicArrayTemplate<int>& order,
                          vyxplugins_200602_ZBaselib::ZDynamicArrayTemplate<int>& parents);
    // The axis index and the rotation that takes X onto it.
    void SetBoneLengthAxis(int index);
    bool BuildIndex();
    bool CheckHierarchy();
    double LengthScale() const { return mLengthFactor / mScaleFactor; }

    int mFileType = 0;
    int mDataType = 0;
    int mFileVersion = 1;
    int mSegmentCount = 0;
    int mFrameCount = 0;
    double mFrameRate = 60.0;
    int mEulerOrder = 0;
    int mCalibrationUnits = 0;
    int mRotationUnits = 0;
    int mGravityAxis = 1;
    int mBoneLengthAxis = 1;
    double mScaleFactor = 1.0;
    int mRotationOrder = 0;
    double mLengthFactor = 0.1;
    double mAngleFactor = 1.0;
    vyxplugins_200602_ZBaselib::ZgeAffineMatrix mBoneAxisMatrix;
    int mSectionState = kSectionIgnore;
    vyxplugins_200602_ZBaselib::ZDynamicArrayTemplate<ZVyxHtrSegment*> mSegments;
    int mCurrentSegment = 0;
    bool mMinimizeRotationOffset = true;
    // Segment indexes sorted by name (then index), for lookups in a large file; rebuilt when the
    // hierarchy is complete, empty (linear lookups) before.
    vyxplugins_200602_ZBaselib::ZDynamicArrayTemplate<int> mNameIndex;
    ZTextKeyword mSections[5];
    ZTextKeyword mHeaderKeys[13];
};
} // namespace vyxplugins_200602
