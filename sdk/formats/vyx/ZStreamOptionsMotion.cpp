/*
 * Holds the settings of two kinds of stream options: one for motion files with timing, switches
 * and an optional attached object, and one generic table of per-index properties. In the motion
 * options, Reset() sets the starting state and is reused by the constructor, the destructor and
 * Unlink(). A requested frame rate goes through ResolveFrameRate(), which settles a mode and rate
 * pair, and FramePeriodOf() later turns that pair into the length of one frame. In both classes
 * the indexed setters ignore an index out of range and the getters answer it with a fixed
 * fallback.
 */
#include "sdk/formats/vyx/ZStreamOptionsMotion.h"

#include "sdk/formats/vyx/ZVyxFormatClasses.h"
#include "sdk/object/ZClassInfo.h"

namespace vyxplugins_200602
{
using namespace vyxplugins_200602_ZBaselib;

namespace
{
// Entry i names mSwitches[i], so the order must follow the switch enumeration. A string missing
// here would leave a null entry at the end, which GetOptionName() would hand to ZString.
const char* const kSwitchNames[ZStreamOptionsMotion::eSwitchCount] = {
    "Translation",
    "Rotation",
    "Scaling",
    "UnusedSegments",
    "ImportAsOpticalSegments",
    "ImportExactZeroAsOccluded",
    "ImportSetOccludedToLastValidPosition",
    "ImportActorPrefix",
    "ImportCreateReferenceNode",
    "ImportDummyNodes",
    "ImportLimits",
    "ExportGapsAsValidData",
    "ExportC3DRealFormat",
    "ExportFromGlobalPosition",
    "ExportRequireSingleRootNode",
    "ExportFrameRate",
    "ExportFrameRange",
    "RenameDuplicateNames",
};
} // namespace

ZStreamOptionsMotion::ZStreamOptionsMotion()
{
    // Reset() tests mOwnsAttached before it assigns it, so that member needs its initial value
    // before this body runs.
    ZStreamOptionsMotion::Reset();
}

ZStreamOptionsMotion::~ZStreamOptionsMotion()
{
    TearDown();
    ZStreamOptionsMotion::Reset();
}

ZStreamOptionsMotion* ZStreamOptionsMotion::Create()
{
    ZStreamOptionsMotion* options = new ZStreamOptionsMotion();
    // Destroy() deletes only objects that carry this flag.
    if (options) options->SetDestroyable(true);
    return options;
}

void ZStreamOptionsMotion::Destroy()
{
    if (IsDestroyable()) delete this;
}

void ZStreamOptionsMotion::Unlink()
{
    // Resetting first means an owned attached object is already deleted when the base class
    // unlinks.
    Reset();
    ZStreamOptions::Unlink();
}

VYX_DEFINE_CLASS_IDENTITY(ZStreamOptionsMotion, ZStreamOptions, ZClassIdOf_ZStreamOptionsMotion,
                          ZClassInfoOf_ZStreamOptionsMotion)

void ZStreamOptionsMotion::Reset()
{
    ZStreamOptions::Reset();
    mStartTime = ZTime();
    mFrameCount = 0;
    // The global mode is read at this moment; a later change of it does not reach these options
    // until the next Reset().
    mTimeMode = ZTime::GetGlobalTimeMode();
    mFrameRate = ZTime::GetFrameRate(mTimeMode);
    mFramesSet = false;
    // Clearing both pointer and flag after the delete lets Reset() run repeatedly, as it does on
    // destruction, without a second delete.
    if (mOwnsAttached) delete mAttached;
    mAttached = nullptr;
    mOwnsAttached = false;
    // -1 means not set. GetOption() also returns -1 for a bad index, so callers cannot tell the
    // two apart.
    for (int& value : mSwitches)
        value = -1;
}

void ZStreamOptionsMotion::CopyFrom(const ZStreamOptionsMotion& other)
{
    // Without this exit, a self-copy would clear mOwnsAttached below and an owned object would
    // never be deleted.
    if (&other == this) return;
    ZStreamOptions::operator=(other);
    mStartTime = other.mStartTime;
    mFrameCount = other.mFrameCount;
    mTimeMode = other.mTimeMode;
    mFrameRate = other.mFrameRate;
    mFramesSet = other.mFramesSet;
    // The copy shares the object and never owns it.
    if (mOwnsAttached && mAttached != other.mAttached) delete mAttached;
    mAttached = other.mAttached;
    mOwnsAttached = false;
    for (int i = 0; i < eSwitchCount; ++i)
        mSwitches[i] = other.mSwitches[i];
}

// A nonzero mode wins and the given rate is then ignored; with mode 0 a nonzero rate decides; with
// both zero the global mode applies.
void ResolveFrameRate(int timeMode, double rate, int& keptMode, double& keptRate)
{
    if (timeMode != 0)
    {
        keptMode = timeMode;
        keptRate = ZTime::GetFrameRate(timeMode);
    }
    else if (rate != 0.0)
    {
        keptMode = ZTime::GetTimeModeForFrameRate(rate, 0.001);
        // The caller's own rate is kept, so if the lookup yields mode 0, FramePeriodOf() can still
        // work from the rate.
        keptRate = rate;
    }
    else
    {
        keptMode = ZTime::GetGlobalTimeMode();
        keptRate = ZTime::GetFrameRate(keptMode);
    }
}

// The mode takes precedence over the rate. For example, mode 0 with rate 12.5 gives 1 / 12.5 =
// 0.08 seconds; mode 0 with rate 0 skips the division and returns a default ZTime.
ZTime FramePeriodOf(int keptMode, double keptRate)
{
    ZTime period;
    if (keptMode != 0)
        period.SetTime(0, 0, 0, 1, 0, keptMode);
    else if (keptRate != 0.0)
        period.SetSeconds(1.0 / keptRate);
    return period;
}

void ZStreamOptionsMotion::SetFrameRate(int timeMode, double rate)
{
    ResolveFrameRate(timeMode, rate, mTimeMode, mFrameRate);
    mFramesSet = true;
}

ZTime ZStreamOptionsMotion::GetFramePeriod() const
{
    return FramePeriodOf(mTimeMode, mFrameRate);
}

void ZStreamOptionsMotion::SetOption(int index, int value)
{
    if (index >= 0 && index < eSwitchCount) mSwitches[index] = value;
}

int ZStreamOptionsMotion::GetOption(int index) const
{
    return index >= 0 && index < eSwitchCount ? mSwitches[index] : -1;
}

ZString ZStreamOptionsMotion::GetOptionName(int index)
{
    return ZString(index >= 0 && index < eSwitchCount ? kSwitchNames[index] : "");
}

// ---------------------------------------------------------------------------------------------

ZStreamOptionsBase::ZStreamOptionsBase()
{
    for (int i = 0; i < kOptionCount; ++i)
    {
        mDirections[i] = 2;
        // Option 0 starts with style 0, the others with style 1.
        mStyles[i] = i == 0 ? 0 : 1;
    }
}

ZStreamOptionsBase::~ZStreamOptionsBase()
{
    TearDown();
}

void ZStreamOptionsBase::Destroy()
{
    if (IsDestroyable()) delete this;
}

VYX_DEFINE_CLASS_IDENTITY(ZStreamOptionsBase, ZStreamOptions, ZClassIdOf_ZStreamOptionsBase,
                          ZClassInfoOf_ZStreamOptionsBase)

void ZStreamOptionsBase::CopyFrom(const ZStreamOptionsBase& other)
{
    if (&other == this) return;
    ZStreamOptions::operator=(other);
    for (int i = 0; i < kOptionCount; ++i)
    {
        mValues[i] = other.mValues[i];
        mDefined[i] = other.mDefined[i];
        mDirections[i] = other.mDirections[i];
        mStyles[i] = other.mStyles[i];
        mLabels[i] = other.mLabels[i];
        mParents[i] = other.mParents[i];
    }
}

// Storing a value leaves the defined flag alone; SetOptionDefined() has to be called separately.
void ZStreamOptionsBase::SetOptionValue(int index, int value)
{
    if (IsOption(index)) mValues[index] = value;
}

void ZStreamOptionsBase::SetOptionDefined(int index, bool defined)
{
    if (IsOption(index)) mDefined[index] = defined;
}

void ZStreamOptionsBase::SetOptionDirection(int index, int direction)
{
    if (IsOption(index)) mDirections[index] = direction;
}

void ZStreamOptionsBase::SetOptionStyle(int index, int style)
{
    if (IsOption(index)) mStyles[index] = style;
}

void ZStreamOptionsBase::SetOptionLabel(int index, const ZString& label)
{
    if (IsOption(index)) mLabels[index] = label;
}

void ZStreamOptionsBase::SetOptionParent(int index, int parent)
{
    if (IsOption(index)) mParents[index] = parent;
}

int ZStreamOptionsBase::GetOptionValue(int index) const
{
    // A bad index reads like a stored 0.
    return IsOption(index) ? mValues[index] : 0;
}

bool ZStreamOptionsBase::IsOptionDefined(int index) const
{
    return IsOption(index) && mDefined[index];
}

int ZStreamOptionsBase::GetOptionDirection(int index) const
{
    return IsOption(index) ? mDirections[index] : 2;
}

int ZStreamOptionsBase::GetOptionStyle(int index) const
{
    return IsOption(index) ? mStyles[index] : 0;
}

ZString ZStreamOptionsBase::GetOptionLabel(int index) const
{
    return IsOption(index) ? mLabels[index] : ZString("");
}

int ZStreamOptionsBase::GetOptionParent(int index) const
{
    return IsOption(index) ? mParents[index] : 0;
}

void ZStreamOptionsBase::SetTakeName(const char* text)
{
    // Null text clears the name; without take name support the call changes nothing.
    if (SupportsTakeName()) mTakeName = text ? text : "";
}

const char* ZStreamOptionsBase::GetTakeName() const
{
    // Null here means take names are unsupported, while an unset name is not reported as null by
    // this test, so callers check before using the text.
    return SupportsTakeName() ? mTakeName.Buffer() : nullptr;
}
} // namespace vyxplugins_200602
