#pragma once
// Options of the exchange formats other than VYX: ZStreamOptionsMotion for the motion-capture
// readers and writers (a sampled time span, 18 switches, an object handed from one file of a
// pair to the next), ZStreamOptionsBase for the COLLADA, OBJ, DXF and TSQ option sets (options 1
// to 17, each with a value and its description).
#include "sdk/base/ZString.h"
#include "sdk/base/ZTime.h"
#include "sdk/object/ZStream.h"

namespace vyxplugins_200602
{
using vyxplugins_200602_ZBaselib::ZClassInfo;
using vyxplugins_200602_ZBaselib::ZStreamOptions;
using vyxplugins_200602_ZBaselib::ZString;
using vyxplugins_200602_ZBaselib::ZTime;

// A frame rate given by a time mode, or else by a rate (0 and 0: the global mode), as the options
// keep it: the mode and the rate of frames per second.
void ResolveFrameRate(int timeMode, double rate, int& keptMode, double& keptRate);
// One frame of a kept mode (or, without one, of the kept rate); zero when neither is set.
ZTime FramePeriodOf(int keptMode, double keptRate);

// What the motion options may carry from one reader or writer to the next; the options destroy
// it when they own it.
class ZStreamOptionsAttachment : public vyxplugins_200602_ZBaselib::ZHookAllocated
{
public:
    virtual ~ZStreamOptionsAttachment() = default;
};

class ZStreamOptionsMotion : public ZStreamOptions
{
public:
    enum ESwitch
    {
        eTranslation = 0,
        eRotation,
        eScaling,
        eUnusedSegments,
        eImportAsOpticalSegments,
        eImportExactZeroAsOccluded,
        eImportSetOccludedToLastValidPosition,
        eImportActorPrefix,
        eImportCreateReferenceNode,
        eImportDummyNodes,
        eImportLimits,
        eExportGapsAsValidData,
        eExportC3DRealFormat,
        eExportFromGlobalPosition,
        eExportRequireSingleRootNode,
        eExportFrameRate,
        eExportFrameRange,
        eRenameDuplicateNames,
        eSwitchCount
    };

    ZStreamOptionsMotion();
    ~ZStreamOptionsMotion() override;
    ZStreamOptionsMotion(const ZStreamOptionsMotion&) = delete;
    ZStreamOptionsMotion& operator=(const ZStreamOptionsMotion&) = delete;
    static ZStreamOptionsMotion* Create();
    void Destroy() override;
    void Unlink() override;
    VYX_DECLARE_CLASS_IDENTITY()

    void Reset() override;
    // The object model's property copy stays reachable beside the options copy.
    using ZStreamOptions::CopyFrom;
    void CopyFrom(const ZStreamOptionsMotion& other);

    void SetStartTime(ZTime time)
    {
        mStartTime = time;
        mFramesSet = true;
    }
    ZTime GetStartTime() const { return mStartTime; }
    void SetFrameCount(int count)
    {
        mFrameCount = count < 0 ? 0 : count;
        mFramesSet = true;
    }
    int GetFrameCount() const { return mFrameCount; }
    void SetFrameRate(int timeMode, double rate);
    int GetTimeMode() const { return mTimeMode; }
    double GetFrameRate() const { return mFrameRate; }
    ZTime GetFramePeriod() const;
    // False until the start, the frame count or the rate is set (Reset clears it): a writer then
    // samples the scene's current take at its own rate.
    bool AreFramesSet() const { return mFramesSet; }
    // Setting does not destroy an object attached before.
    void SetAttachedObject(ZStreamOptionsAttachment* object, bool owned)
    {
        mAttached = object;
        mOwnsAttached = owned;
    }
    ZStreamOptionsAttachment* GetAttachedObject() const { return mAttached; }

    // -1: the format does not offer the switch; 0 off; 1 on.
    void SetOption(int index, int value);
    int GetOption(int index) const;
    static ZString GetOptionName(int index);

private:
    ZTime mStartTime;
    int mFrameCount = 0;
    int mTimeMode = 0;
    double mFrameRate = 0.0;
    bool mFramesSet = false;
    ZStreamOptionsAttachment* mAttached = nullptr;
    bool mOwnsAttached = false;
    int mSwitches[eSwitchCount];
};

class ZStreamOptionsBase : public ZStreamOptions
{
public:
    static constexpr int kOptionCount = 18; // entry 0 is never used: options are 1 to 17

    ZStreamOptionsBase();
    ~ZStreamOptionsBase() override;
    ZStreamOptionsBase(const ZStreamOptionsBase&) = delete;
    ZStreamOptionsBase& operator=(const ZStreamOptionsBase&) = delete;
    void Destroy() override;
    VYX_DECLARE_CLASS_IDENTITY()

    virtual bool SupportsTakeName() const { return false; }
    using ZStreamOptions::CopyFrom;
    void CopyFrom(const ZStreamOptionsBase& other);

    void SetOptionValue(int index, int value);
    void SetOptionDefined(int index, bool defined);
    // 0 reading, 1 writing, 2 both.
    void SetOptionDirection(int index, int direction);
    // 0 caption, 1 on/off, 2 a choice among the "~"-separated names of the label.
    void SetOptionStyle(int index, int style);
    void SetOptionLabel(int index, const ZString& label);
    void SetOptionParent(int index, int parent);
    int GetOptionValue(int index) const;
    bool IsOptionDefined(int index) const;
    int GetOptionDirection(int index) const;
    int GetOptionStyle(int index) const;
    ZString GetOptionLabel(int index) const;
    int GetOptionParent(int index) const;

    void SetTakeName(const char* text);
    // Null when the class keeps no take name.
    const char* GetTakeName() const;

private:
    static bool IsOption(int index) { return index >= 1 && index < kOptionCount; }

    int mValues[kOptionCount] = {};
    bool mDefined[kOptionCount] = {};
    int mDirections[kOptionCount];
    int mStyles[kOptionCount];
    ZString mLabels[kOptionCount];
    int mParents[kOptionCount] = {};
    ZString mTakeName;
};
} // namespace vyxplugins_200602
