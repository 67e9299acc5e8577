#pragma once
// The module-wide table of time modes: frame rate, names, the code the VYX file stores and the
// text formats each mode is offered in. Mode 12 (1000 per second) has no entry.
#include "sdk/base/ZString.h"

#include <cstddef>
#include <cstdint>

namespace vyxplugins_200602_ZBaselib
{
struct ZTimeModeEntry
{
    double mFrameRate;
    const char* mShortName;
    int mTimeMode;
    int mFileCode;
    const char* mLongName;
    int mTextFormatMask;       // bit 0: offered in timecode form, bit 1: in frame form
    uint8_t mEnabled;          // set by every entry
    uint8_t mReadableFromFile; // the file code maps back to this mode
};

class ZTimeModeTable
{
public:
    static constexpr int kEntryCount = 12;

    // The single table, constant-initialised so it is usable from any static initialiser.
    static const ZTimeModeTable& GetInstance();

    int GetEntryCount() const { return kEntryCount; }
    const ZTimeModeEntry& GetEntry(int index) const { return mEntries[index]; }
    // The entry of a mode (0 is not resolved here), or null.
    const ZTimeModeEntry* FindEntry(int mode) const;

    // Mode 0 is the default mode; 30.0 when the mode has no entry.
    double GetFrameRate(int mode) const;
    // First mode from 1 to 13 within the tolerance of the rate (a mode without entry counts
    // as 30.0), or 0.
    int GetTimeModeForFrameRate(double rate, double tolerance) const;
    // Short and long names; the empty text when not found.
    const char* GetTimeModeName(int mode) const;
    const char* GetTimeModeDescription(int mode) const;
    // Exact, case-sensitive match against short or long names; 6 when not found.
    int GetTimeModeFromName(const char* name) const;
    // File code of a mode (3 when not found) and its inverse over readable entries (6).
    int GetFileTimeModeCode(int mode) const;
    int GetTimeModeFromFileCode(int code) const;
    // The long names of the modes offered in a text format (2 = the default format), joined
    // by "~" in table order; empty for any other format.
    ZString GetTimeModeList(int format) const;

    constexpr explicit ZTimeModeTable(const ZTimeModeEntry* entries) : mEntries(entries) {}

private:
    const ZTimeModeEntry* mEntries;
};
} // namespace vyxplugins_200602_ZBaselib
