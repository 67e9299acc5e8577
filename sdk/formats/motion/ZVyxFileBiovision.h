#pragma once
// The BVH (Biovision hierarchy) file: a HIERARCHY of nested joints with offsets and channel
// lists, then a MOTION section of one line of channel values per frame.
#include "sdk/base/ZDynamicArrayTemplate.h"
#include "sdk/base/ZTime.h"
#include "sdk/base/ZgeVector.h"
#include "sdk/fcurve/ZFCurve.h"
#include "sdk/formats/motion/ZTextFile.h"
#include "sdk/formats/motion/ZVyxMotionScene.h"

namespace vyxplugins_200602
{
class ZVyxNode;
class ZVyxScene;
class ZVyxSdkManager;

// Channel kinds in the order of the channel keyword table.
enum EBvhChannel
{
    kBvhXposition = 0,
    kBvhYposition,
    kBvhZposition,
    kBvhXrotation,
    kBvhYrotation,
    kBvhZrotation
};

// One ROOT, JOINT or End Site; the file's joint list owns every record.
class ZVyxBvhJoint : public vyxplugins_200602_ZBaselib::ZHookAllocated
{
public:
    static constexpr int kMaxChannels = 6;
    static constexpr int kNameSize = 128;

    ZVyxBvhJoint();
    ~ZVyxBvhJoint() = default;

    // values: this joint's channel values in channel order. Sets the translation and the
    // Euler XYZ rotation (degrees) of the current frame.
    void ApplyChannels(const double* values);
    // Appends key keyIndex at time to the curves set on the joint (translation curves only for a
    // joint with a position channel); the rotation is first made continuous with the previous key's.
    void AddFrameKeys(int keyIndex, vyxplugins_200602_ZBaselib::ZTime time);
    // The bone's orientation towards its only child: the Euler XYZ angles (degrees) of the turn
    // that takes X onto the child's offset (a half turn about Z for -X) and the offset's
    // length; the scene builder makes them the node's pre- and post-rotation and axis length.
    // False unless the joint has exactly one child, at a non-zero offset.
    bool GetBoneOrientation(double* angles, double* length) const;
    // True when a channel of the joint is a position channel, wherever it stands: its
    // translation is then keyed.
    bool HasPositionChannels() const;

    ZVyxBvhJoint* mParent = nullptr;
    vyxplugins_200602_ZBaselib::ZDynamicArrayTemplate<ZVyxBvhJoint*> mChildren;
    char mName[kNameSize] = {};
    int mChannelCount = 0;
    int mChannelOrder[kMaxChannels] = {};
    bool mEndSite = false;
    vyxplugins_200602_ZBaselib::ZgeTVector mOffset{0.0, 0.0, 0.0, 1.0};
    vyxplugins_200602_ZBaselib::ZgeTVector mTranslation{0.0, 0.0, 0.0, 1.0};
    double mRotation[3] = {};
    double mPreviousRotation[3] = {};
    ZVyxNode* mNode = nullptr; // set by the scene builder; not owned
    vyxplugins_200602_ZFCurve::ZFCurve* mTranslationCurves[3] = {};
    vyxplugins_200602_ZFCurve::ZFCurve* mRotationCurves[3] = {};
};

class ZVyxFileBiovision : public ZTextFile
{
public:
    // Deeper joint nesting is refused: the hierarchy is read recursively.
    static constexpr int kMaxJointDepth = 1000;
    // More joints (end sites counted) are refused as they are met: each becomes a scene node of
    // some tens of kilobytes, so a small file of many siblings would otherwise take gigabytes.
    static constexpr int kMaxJoints = 4096;

    explicit ZVyxFileBiovision(bool messagesEnabled);
    ~ZVyxFileBiovision() override;

    // The whole header: hierarchy and motion header; stops behind the "Frame Time:" line.
    bool ReadSkeleton();
    // Only the motion header (frame count and time); the options of a reader take their frame
    // count and rate from GetFrameCount and GetFrameRate.
    bool ReadHeader();
    bool ReadMotionHeader();
    bool ReadHierarchy();
    bool ReadJoint(ZVyxBvhJoint* parent, int depth);
    // lineCurrent: true when the line behind "End Site" was no "{" and is already current.
    bool ReadEndSite(ZVyxBvhJoint* parent, bool& lineCurrent);
    bool ReadOffset(ZVyxBvhJoint* joint);
    bool ReadChannels(ZVyxBvhJoint* joint);

    // Reads the next line into values (GetChannelTotal doubles); false when there is no line
    // or it holds fewer values. Values past the channel total are ignored.
    bool ReadFrameValues(double* values);
    // Reads up to limit frames (all that remain for a negative limit) at start + i * period:
    // ApplyChannels and AddFrameKeys on every joint that is not an end site. Keys are reserved
    // once for the claimed frames, cut to what the bytes left can hold, and grow past that with
    // the frames actually read. framesRead (may be null)
    // receives the number read. False when a frame line failed before the limit was reached.
    bool ReadFrames(int limit, vyxplugins_200602_ZBaselib::ZTime start, vyxplugins_200602_ZBaselib::ZTime period,
                    int* framesRead);

    int GetJointCount() const { return mJoints.GetCount(); }
    ZVyxBvhJoint* GetJoint(int index) const { return mJoints.GetAt(index); }
    ZVyxBvhJoint* GetRoot() const { return mJoints.GetAt(0); }
    int GetChannelTotal() const { return mChannelTotal; }
    int GetFrameCount() const { return mFrameCount; }
    double GetFrameTime() const { return mFrameTime; }
    // 1 / frame time rounded (a half rounded down); 0 when the frame time is not a positive
    // finite number.
    double GetFrameRate() const { return mFrameRate; }
    void DeleteJoints();

    // ---- the scene (ZVyxFileBiovisionScene.cpp) ----
    // One skeleton node per joint and end site below reference, each with a take of that name
    // whose curves the joint keeps. Always true once the nodes exist.
    bool CreateNodes(ZVyxSdkManager* manager, ZVyxNode* reference, const char* takeName);
    // The frames (at most the settings' count, which is cut to the file's) keyed on the joints'
    // curves, then filtered. False when a frame line failed; the keys before it stay.
    bool ReadAnimation(ZVyxMotionImportSettings& settings);
    // The whole import: skeleton, nodes under "BVH:reference" placed in the scene, keys and the
    // take named after the path's file name. report receives the duplicate names.
    EMotionImportResult Import(ZVyxScene* scene, const char* path, ZVyxMotionImportSettings& settings,
                               vyxplugins_200602_ZBaselib::ZString& report);

    // Printers of the writer; depth is the indentation level.
    void WriteJointHeader(const char* name, bool root, const vyxplugins_200602_ZBaselib::ZgeTVector& offset, int depth,
                          bool rotationOnly);
    void WriteEndSite(const vyxplugins_200602_ZBaselib::ZgeTVector& offset, int depth);
    void WriteJointEnd(int depth);
    void WriteMotionHeader(int frameCount, double frameTime);
    // rotation: the Y, X and Z angles of the order YXZ, printed Z, X, Y.
    void WriteJointFrame(bool root, const vyxplugins_200602_ZBaselib::ZgeTVector& translation,
                         const vyxplugins_200602_ZBaselib::ZgeTVector& rotation, bool rotationOnly);
    void WriteFrameEnd();

private:
    ZVyxBvhJoint* NewJoint(ZVyxBvhJoint* parent);
    // Reserves each keyed curve's keys once for the frames still to come (at most limit, when
    // not negative): the claimed count, cut to what the bytes left can hold.
    void ReserveFrameKeys(int limit);
    bool ReadJointBody(ZVyxBvhJoint* joint, int depth);
    // ReadLine with an error report when the file ends.
    bool NextLine();

    vyxplugins_200602_ZBaselib::ZDynamicArrayTemplate<ZVyxBvhJoint*> mJoints;
    int mChannelTotal = 0;
    int mFrameCount = 0;
    double mFrameTime = 0.0;
    double mFrameRate = 0.0;
    ZTextKeyword mSections[3];
    ZTextKeyword mRootTable[2];
    ZTextKeyword mBody[7];
    ZTextKeyword mChannels[7];
    ZTextKeyword mMotion[3];
};
} // namespace vyxplugins_200602
