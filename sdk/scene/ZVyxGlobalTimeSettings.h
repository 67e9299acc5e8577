#pragma once
// The scene-wide time state: time mode, time format, snapping, named time markers and the
// index of a reference marker.
#include "sdk/base/ZDynamicArrayTemplate.h"
#include "sdk/base/ZErrorStatus.h"
#include "sdk/base/ZString.h"
#include "sdk/base/ZTime.h"

namespace vyxplugins_200602
{
using vyxplugins_200602_ZBaselib::ZDynamicArrayTemplate;
using vyxplugins_200602_ZBaselib::ZErrorStatus;
using vyxplugins_200602_ZBaselib::ZHookAllocated;
using vyxplugins_200602_ZBaselib::ZString;
using vyxplugins_200602_ZBaselib::ZTime;

struct ZVyxTimeMarker : public ZHookAllocated
{
    ZString mName;
    ZTime mTime;
    bool mLoop = false;
};

class ZVyxGlobalTimeSettings : public ZHookAllocated
{
public:
    ZVyxGlobalTimeSettings();
    ~ZVyxGlobalTimeSettings();
    ZVyxGlobalTimeSettings(const ZVyxGlobalTimeSettings&) = delete;
    ZVyxGlobalTimeSettings& operator=(const ZVyxGlobalTimeSettings& other);

    void SetTimeMode(int mode) { mTimeMode = mode; }
    // The stored mode; 0 stands for the process-wide default (6 when that is 0 too).
    int GetTimeMode() const;
    void SetTimeFormat(int format) { mTimeFormat = format; }
    // The stored format; 2 stands for the process-wide default (1 when that is 2 too).
    int GetTimeFormat() const;
    void SetSnapOnFrames(int value) { mSnapOnFrames = value; }
    int GetSnapOnFrames() const { return mSnapOnFrames; }
    void SetSnapOnFramesFlag(bool on) { mSnapOnFrames = on ? 1 : 0; }
    bool GetSnapOnFramesFlag() const { return mSnapOnFrames != 0; }

    int GetTimeMarkerCount() const { return mMarkers.GetCount(); }
    ZVyxTimeMarker* GetTimeMarker(int index);
    void AddTimeMarker(ZVyxTimeMarker marker);
    void RemoveAllTimeMarkers();
    bool SetReferenceTimeIndex(int index);
    int GetReferenceTimeIndex() const { return mReferenceTimeIndex; }
    void RestoreDefaultSettings();

    ZErrorStatus& GetError() { return mError; }
    int GetLastErrorID() const { return mError.GetErrorCode(); }
    const char* GetLastErrorString() const { return mError.GetErrorText(); }

private:
    int mTimeMode = 6;
    int mTimeFormat = 1;
    int mSnapOnFrames = 0;
    ZDynamicArrayTemplate<ZVyxTimeMarker*> mMarkers{16};
    int mReferenceTimeIndex = -1;
    ZErrorStatus mError;
};
} // namespace vyxplugins_200602
