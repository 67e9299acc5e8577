#pragma once
// The marker-file interface: what the marker reader and writer bases ask of a marker format
// (AOA/MCD, C3D, TRC). A position is a ZgeTVector whose fourth component is the occlusion flag
// (1.0 occluded, 0.0 valid).
#include "sdk/base/ZDynamicArrayTemplate.h"
#include "sdk/base/ZMemoryHooks.h"
#include "sdk/base/ZString.h"
#include "sdk/base/ZTime.h"
#include "sdk/base/ZgeVector.h"

#include <cstdarg>
#include <cstdio>

namespace vyxplugins_200602
{
// The most nodes (markers, segments, sensors) one marker or sampled-motion file may make. A node
// with its take and curves costs tens of kilobytes while a file names it in a few bytes: beyond
// this a small file would ask for gigabytes. Captures hold tens to a few thousand.
inline constexpr int kMaxMotionFileNodes = 10000;

using ZMarkerPositions = vyxplugins_200602_ZBaselib::ZDynamicArrayTemplate<vyxplugins_200602_ZBaselib::ZgeTVector>;

// Room for n more positions at the end of frame (zeroed), or null when memory ran out. The
// capacity doubles, so a frame table of millions of positions grows in few steps.
inline vyxplugins_200602_ZBaselib::ZgeTVector* AppendPositions(ZMarkerPositions& frame, int n)
{
    const long long need = static_cast<long long>(frame.GetCount()) + n;
    if (need > frame.GetCapacity())
    {
        long long capacity = frame.GetCapacity() * 2LL;
        if (capacity < need) capacity = need;
        if (capacity > 0x7fffffffLL) capacity = need;
        if (need > 0x7fffffffLL || frame.SetCapacity(static_cast<int>(capacity)) < need) return nullptr;
    }
    // Added one by one into the capacity: Grow would clear the whole free tail each time.
    const int at = frame.GetCount();
    const vyxplugins_200602_ZBaselib::ZgeTVector zero;
    for (int i = 0; i < n; ++i)
        if (frame.Add(zero) < 0) return nullptr;
    return frame.AddressOf(at);
}

class IVyxFileMotionBase
{
public:
    static constexpr int kInterfaceId = 39402;
    virtual ~IVyxFileMotionBase() = default;

    virtual bool Open(const char* path, const char* mode) = 0;
    // False when no file was open or when what was written did not reach it; a file being
    // written then keeps its old contents.
    virtual bool Close() = 0;
    // Drops a file being written: its target keeps its old contents.
    virtual void Abort() = 0;

    virtual bool ReadHeader(int& markerCount, vyxplugins_200602_ZBaselib::ZTime& start, int& frameCount,
                            double& rate, double& scale) = 0;
    // names holds count strings, one per marker.
    virtual bool ReadMarkerNames(vyxplugins_200602_ZBaselib::ZString* names, int count, bool actorPrefix) = 0;
    // Appends one frame's positions to frame.
    virtual bool ReadFrame(ZMarkerPositions& frame, int markerCount, vyxplugins_200602_ZBaselib::ZTime& time,
                           int& frameIndex, vyxplugins_200602_ZBaselib::ZTime period, bool exactZeroOccluded) = 0;
    virtual bool HasMoreFrames() { return true; }
    // False when the file's bytes cannot hold frameCount frames of markerCount markers, or
    // otherwise cannot back that many markers: a caller checks before making anything per
    // marker, since a small damaged file may declare tens of thousands. True where the format
    // cannot tell.
    virtual bool CanHoldFrames(int markerCount, int frameCount)
    {
        (void)markerCount;
        (void)frameCount;
        return true;
    }

    // The writing side answers false when the data cannot be stored or did not reach the stream;
    // GetWriteMessage then says why when the format refused it.
    virtual bool WriteHeader(int markerCount, vyxplugins_200602_ZBaselib::ZTime start, int frameCount, double rate,
                             double scale) = 0;
    virtual bool WriteMarkerNames(const vyxplugins_200602_ZBaselib::ZString* names, int count) = 0;
    virtual bool WriteFrame(const vyxplugins_200602_ZBaselib::ZgeTVector* positions, int count,
                            vyxplugins_200602_ZBaselib::ZTime time, int frameNumber) = 0;
    virtual bool EndWrite() = 0;
    const char* GetWriteMessage() const { return mWriteMessage.Buffer(); }
    // What a write that succeeded changed on the way (names written as others); empty when nothing.
    const char* GetWriteNotice() const { return mWriteNotice.Buffer(); }
    // Why the last read refused the file, and where; empty when it gave no reason.
    const char* GetReadMessage() const { return mReadMessage.Buffer(); }

protected:
    // Keeps the reason of a refused read (the first given since the last ClearReadMessage); false.
    bool Refuse(const char* format, ...) __attribute__((format(printf, 2, 3)))
    {
        if (!mReadMessage.IsEmpty()) return false;
        char text[512];
        va_list args;
        va_start(args, format);
        std::vsnprintf(text, sizeof text, format, args);
        va_end(args);
        mReadMessage = text;
        return false;
    }
    void ClearReadMessage() { mReadMessage.Clear(); }

    vyxplugins_200602_ZBaselib::ZString mWriteMessage;
    vyxplugins_200602_ZBaselib::ZString mWriteNotice;
    vyxplugins_200602_ZBaselib::ZString mReadMessage;
};
} // namespace vyxplugins_200602
