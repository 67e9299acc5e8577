/*
 * Resolves time mode and format against the process-wide defaults and owns the time markers.
 * Markers are heap copies held by pointer, so the destructor, the restore and the assignment all
 * drop them through RemoveAllTimeMarkers.
 */
#include "sdk/scene/ZVyxGlobalTimeSettings.h"

namespace vyxplugins_200602
{
namespace
{
const char* const kTimeSettingsErrors[1] = {"Index out of range."};
} // namespace

ZVyxGlobalTimeSettings::ZVyxGlobalTimeSettings() : mError(kTimeSettingsErrors, 1) {}

ZVyxGlobalTimeSettings::~ZVyxGlobalTimeSettings()
{
    RemoveAllTimeMarkers();
}

int ZVyxGlobalTimeSettings::GetTimeMode() const
{
    // With 0 stored, a global mode of 3 answers 3 and a global 0 answers 6, so callers never get
    // 0.
    if (mTimeMode != 0) return mTimeMode;
    const int global = ZTime::GetGlobalTimeMode();
    return global != 0 ? global : 6;
}

int ZVyxGlobalTimeSettings::GetTimeFormat() const
{
    if (mTimeFormat != 2) return mTimeFormat;
    const int global = ZTime::GetGlobalTimeFormat();
    return global != 2 ? global : 1;
}

ZVyxTimeMarker* ZVyxGlobalTimeSettings::GetTimeMarker(int index)
{
    if (!mMarkers.IsValidIndex(index))
    {
        mError.SetErrorCode(0);
        return nullptr;
    }
    return mMarkers[index];
}

void ZVyxGlobalTimeSettings::AddTimeMarker(ZVyxTimeMarker marker)
{
    ZVyxTimeMarker* copy = new ZVyxTimeMarker(marker);
    // A negative result means the array did not take the pointer, so the copy has no owner and is
    // deleted here.
    if (copy && mMarkers.Add(copy) < 0) delete copy;
}

void ZVyxGlobalTimeSettings::RemoveAllTimeMarkers()
{
    vyxplugins_200602_ZBaselib::ZDynamicArrayDeleteAll(mMarkers);
    // The index would otherwise point at a marker that is gone.
    mReferenceTimeIndex = -1;
}

bool ZVyxGlobalTimeSettings::SetReferenceTimeIndex(int index)
{
    // A refused index leaves the earlier reference in place; -1 cannot be set this way.
    if (!mMarkers.IsValidIndex(index))
    {
        mError.SetErrorCode(0);
        return false;
    }
    mReferenceTimeIndex = index;
    return true;
}

void ZVyxGlobalTimeSettings::RestoreDefaultSettings()
{
    mTimeMode = 6;
    mTimeFormat = 1;
    mSnapOnFrames = 0;
    RemoveAllTimeMarkers();
}

ZVyxGlobalTimeSettings& ZVyxGlobalTimeSettings::operator=(const ZVyxGlobalTimeSettings& other)
{
    if (&other == this) return *this;
    mTimeMode = other.mTimeMode;
    mTimeFormat = other.mTimeFormat;
    mSnapOnFrames = other.mSnapOnFrames;
    RemoveAllTimeMarkers();
    for (const ZVyxTimeMarker* marker : other.mMarkers)
        if (marker) AddTimeMarker(*marker);
    // Must come after RemoveAllTimeMarkers, which resets the index to -1.
    mReferenceTimeIndex = other.mReferenceTimeIndex;
    return *this;
}
} // namespace vyxplugins_200602
