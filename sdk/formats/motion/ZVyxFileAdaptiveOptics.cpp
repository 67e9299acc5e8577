/*
 * Carries unnamed marker positions between AOA text and the caller's arrays. ReadHeader looks for
 * the line of counts and rate and leaves the cursor on it, so ReadFrame, which moves to a new line
 * before each marker, can only follow it. One ReadFrame call takes as many lines as the header
 * gave markers. Writing follows the same order, and WriteHeader turns down values that ReadHeader
 * would refuse.
 */
#include "sdk/formats/motion/ZVyxFileAdaptiveOptics.h"

#include "sdk/formats/motion/ZVyxFileMotionAnalysisTrc.h"

#include <cmath>

namespace vyxplugins_200602
{
using namespace vyxplugins_200602_ZBaselib;

namespace
{
bool ExpectAoaWord(ZTextFile& file, const char* word)
{
    ZString read;
    return file.ReadString(read) && read.CompareNoCase(word) == 0;
}

// The shortest marker line ("0 0 0" and its end).
constexpr size_t kShortestAoaLine = 6;
} // namespace

ZVyxFileAdaptiveOptics::ZVyxFileAdaptiveOptics(bool messagesEnabled)
    : ZTextFile("AOA", " \t\r\n", "", true, messagesEnabled)
{
}

ZVyxFileAdaptiveOptics::~ZVyxFileAdaptiveOptics()
{
    ZTextFile::Close();
}

bool ZVyxFileAdaptiveOptics::ReadHeader(int& markerCount, ZTime& start, int& frameCount, double& rate, double& scale)
{
    ClearReadMessage();
    if (!Rewind() || IsEnd()) return Refuse("The file is empty.");
    for (;;)
    {
        ZString word;
        // The first word is only tried: the cursor goes back before the next line is read, so text
        // above the header is skipped. On a match it stays behind "frames", where the checks below
        // go on.
        char* line = Cursor();
        if (ReadString(word) && word.CompareNoCase("frames") == 0) break;
        SetCursor(line);
        if (!ReadLine()) return Refuse("No line begins with \"frames\": the header is missing.");
    }
    const int line = GetLineNumber();
    if (!ExpectAoaWord(*this, "=") || !ReadInteger(frameCount) || frameCount < 0)
        return Refuse("Line %d: \"frames =\" and a count expected.", line);
    if (!ExpectAoaWord(*this, "markers") || !ExpectAoaWord(*this, "=") || !ReadInteger(markerCount) ||
        markerCount < 0 || markerCount > kMaxMarkerCount)
        return Refuse("Line %d: \"markers =\" and a count of at most %d expected.", line, kMaxMarkerCount);
    // The negated comparison also refuses NaN, for which every comparison is false.
    if (!ExpectAoaWord(*this, "Hz") || !ExpectAoaWord(*this, "=") || !ReadDouble(rate, 1.0) || !(rate > 0.0) ||
        !std::isfinite(rate))
        return Refuse("Line %d: \"Hz =\" and a rate above 0 expected.", line);
    start = ZTime(0);
    scale = 1.0;
    // Lines are counted from the rewind on.
    mLineBase = 0;
    // A header that announces more marker lines than the file could hold is damaged.
    const size_t left = GetBytesLeft();
    // One frame's lines are weighed against the bytes left: 1000 markers need at least 6000 bytes.
    // The product is taken in 64 bits so that it cannot wrap.
    if (left == 0 || frameCount == 0 || static_cast<unsigned long long>(markerCount) * kShortestAoaLine <= left)
        return true;
    return Refuse("Line %d: %d markers a frame need more lines than the %zu bytes after it hold.", line, markerCount,
                  left);
}

bool ZVyxFileAdaptiveOptics::ReadMarkerNames(ZString* names, int count, bool)
{
    for (int i = 0; i < count; ++i)
    {
        // The numbers begin at 1, so index 0 becomes "Marker1".
        names[i] = "Marker";
        names[i] += i + 1;
    }
    return true;
}

bool ZVyxFileAdaptiveOptics::ReadFrame(ZMarkerPositions& frame, int markerCount, ZTime& time, int& frameIndex,
                                       ZTime period, bool exactZeroOccluded)
{
    ZgeTVector* p = AppendPositions(frame, markerCount);
    // A null result is a failure only when there were positions to append.
    if (!p && markerCount > 0) return false;
    for (int i = 0; i < markerCount; ++i)
    {
        double xyz[3];
        if (!ReadLine())
            return Refuse("The file ends after line %d, before the header's frame count.", GetLineNumber() - mLineBase);
        if (!ReadVector(xyz, 1.0)) return Refuse("Line %d: three coordinates expected.", GetLineNumber() - mLineBase);
        // Only three exact zeros count as occluded, and only on request; the mark goes into the
        // fourth component as 1.0.
        const bool zero = xyz[0] == 0.0 && xyz[1] == 0.0 && xyz[2] == 0.0;
        p[i].Set(xyz[0], xyz[1], xyz[2], exactZeroOccluded && zero ? 1.0 : 0.0);
    }
    // Time and index move on only after a whole frame; a failed one leaves both as they were.
    time += period;
    ++frameIndex;
    return true;
}

bool ZVyxFileAdaptiveOptics::WriteHeader(int markerCount, ZTime, int frameCount, double rate, double)
{
    // What the reader would refuse is not written.
    mWriteMessage.Clear();
    if (markerCount > kMaxMarkerCount)
    {
        mWriteMessage = "An AOA file is read with at most 10000 markers.";
        return false;
    }
    if (!(rate > 0.0) || !std::isfinite(rate) || frameCount < 0)
    {
        mWriteMessage = "An AOA file needs a frame rate above 0.";
        return false;
    }
    Print(0, "frames = %d markers = %d Hz = %g\n", frameCount, markerCount, rate);
    return !PrintFailed();
}

bool ZVyxFileAdaptiveOptics::WriteFrame(const ZgeTVector* positions, int count, ZTime, int)
{
    // The fourth component, the occlusion mark, has no place in the line and is dropped.
    for (int i = 0; i < count; ++i)
        Print(0, "%.10g %.10g %.10g\n", positions[i].mData[0], positions[i].mData[1], positions[i].mData[2]);
    return !PrintFailed();
}
} // namespace vyxplugins_200602
