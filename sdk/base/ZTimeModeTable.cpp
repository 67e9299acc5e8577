/*
 * Answers lookups on time modes (rate, names, file code) by linear search in one constant table.
 * Lookups by mode go through FindEntry, while those by name, file code or text format walk the
 * entries themselves. A search that finds nothing gives a fallback value, not an error, so a
 * caller cannot tell a fallback of 6 from a real match. The table itself never changes; the
 * default mode and format are asked of ZTime at each call that needs them. The ZTime statics at
 * the end forward to the same table object.
 */
#include "sdk/base/ZTimeModeTable.h"

#include "sdk/base/ZString.h"
#include "sdk/base/ZTime.h"

#include <cstring>

namespace vyxplugins_200602_ZBaselib
{
namespace
{
constexpr double kNtscRate = 46186158000.0 / 1541078334.0;

// Table order matters: name and file-code lookups answer the first match.
constexpr ZTimeModeEntry kEntries[ZTimeModeTable::kEntryCount] = {
    {120.0, "120", 1, 8, "120 fps", 3, 1, 1},
    {100.0, "100", 2, 7, "100 fps", 3, 1, 1},
    {60.0, "60", 3, 6, "60 fps", 3, 1, 1},
    {50.0, "50", 4, 5, "50 fps", 3, 1, 1},
    {48.0, "48", 5, 3, "48 fps", 3, 1, 0},
    {30.0, "30", 6, 3, "30 fps", 3, 1, 1},
    {kNtscRate, "29.97 drop", 8, 4, "NTSC Drop", 3, 1, 1},
    {kNtscRate, "29.97 full", 9, 9, "NTSC Full", 3, 1, 1},
    {25.0, "25", 10, 2, "PAL", 3, 1, 1},
    {24.0, "24", 11, 1, "24 fps", 3, 1, 1},
    {30.0, "30 Drop", 7, 10, "30 Drop", 0, 1, 1},
    {23.976, "23.976", 13, 10, "23.976 fps", 3, 1, 0},
};

// Holds just a pointer to kEntries, which has static storage too, so the pointer stays valid for
// the whole run.
constinit const ZTimeModeTable gTimeModeTable(kEntries);

constexpr int kFirstMode = 1;
constexpr int kLastMode = 13;
constexpr double kFallbackRate = 30.0;
constexpr int kFallbackMode = 6;
constexpr int kFallbackFileCode = 3;
} // namespace

const ZTimeModeTable& ZTimeModeTable::GetInstance()
{
    return gTimeModeTable;
}

// Compares the stored mode because table order is not mode order: mode 7 sits at index 10.
const ZTimeModeEntry* ZTimeModeTable::FindEntry(int mode) const
{
    for (int i = 0; i < kEntryCount; ++i)
        if (mEntries[i].mTimeMode == mode) return &mEntries[i];
    return nullptr;
}

double ZTimeModeTable::GetFrameRate(int mode) const
{
    // Mode 0 is resolved here alone; the name and file-code lookups treat it as a mode without an
    // entry.
    if (mode == 0) mode = ZTime::GetGlobalTimeMode();
    const ZTimeModeEntry* entry = FindEntry(mode);
    return entry ? entry->mFrameRate : kFallbackRate;
}

int ZTimeModeTable::GetTimeModeForFrameRate(double rate, double tolerance) const
{
    // Goes by mode number, not table order, so the lowest matching mode wins. With tolerance 0.01,
    // 30.0 gives 6 and not 7, and 29.97 gives 8 and not 9. A tolerance of 0.05 would already turn
    // 29.97 into 6.
    for (int mode = kFirstMode; mode <= kLastMode; ++mode)
    {
        const ZTimeModeEntry* entry = FindEntry(mode);
        double modeRate = entry ? entry->mFrameRate : kFallbackRate;
        if (modeRate - tolerance <= rate && rate <= modeRate + tolerance) return mode;
    }
    return 0;
}

const char* ZTimeModeTable::GetTimeModeName(int mode) const
{
    const ZTimeModeEntry* entry = FindEntry(mode);
    return entry ? entry->mShortName : "";
}

const char* ZTimeModeTable::GetTimeModeDescription(int mode) const
{
    const ZTimeModeEntry* entry = FindEntry(mode);
    return entry ? entry->mLongName : "";
}

int ZTimeModeTable::GetTimeModeFromName(const char* name) const
{
    if (name)
        for (int i = 0; i < kEntryCount; ++i)
            if (std::strcmp(mEntries[i].mShortName, name) == 0 ||
                std::strcmp(mEntries[i].mLongName, name) == 0)
                return mEntries[i].mTimeMode;
    return kFallbackMode;
}

int ZTimeModeTable::GetFileTimeModeCode(int mode) const
{
    const ZTimeModeEntry* entry = FindEntry(mode);
    return entry ? entry->mFileCode : kFallbackFileCode;
}

int ZTimeModeTable::GetTimeModeFromFileCode(int code) const
{
    // The readable flag settles shared codes: 3 belongs to modes 5 and 6 and reads as 6, 10
    // belongs to 7 and 13 and reads as 7.
    for (int i = 0; i < kEntryCount; ++i)
        if (mEntries[i].mFileCode == code && mEntries[i].mReadableFromFile) return mEntries[i].mTimeMode;
    return kFallbackMode;
}

ZString ZTimeModeTable::GetTimeModeList(int format) const
{
    if (format == ZTime::kDefaultFormat) format = ZTime::GetGlobalTimeFormat();
    ZString list;
    if (format != ZTime::kTimecodeFormat && format != ZTime::kFrameFormat) return list;
    const int bit = format == ZTime::kTimecodeFormat ? 1 : 2;
    for (int i = 0; i < kEntryCount; ++i)
    {
        // An entry with mask 0, such as "30 Drop", appears in neither list.
        if (!(mEntries[i].mTextFormatMask & bit)) continue;
        if (!list.IsEmpty()) list += "~";
        list += mEntries[i].mLongName;
    }
    return list;
}

// The single-table forms.
double ZTime::GetFrameRate(int mode)
{
    return gTimeModeTable.GetFrameRate(mode);
}
int ZTime::GetTimeModeForFrameRate(double rate, double tolerance)
{
    return gTimeModeTable.GetTimeModeForFrameRate(rate, tolerance);
}
const char* ZTime::GetTimeModeName(int mode)
{
    return gTimeModeTable.GetTimeModeName(mode);
}
const char* ZTime::GetTimeModeDescription(int mode)
{
    return gTimeModeTable.GetTimeModeDescription(mode);
}
int ZTime::GetTimeModeFromName(const char* name)
{
    return gTimeModeTable.GetTimeModeFromName(name);
}
int ZTime::GetFileTimeModeCode(int mode)
{
    return gTimeModeTable.GetFileTimeModeCode(mode);
}
int ZTime::GetTimeModeFromFileCode(int code)
{
    return gTimeModeTable.GetTimeModeFromFileCode(code);
}
ZString ZTime::GetTimeModeList(int format)
{
    return gTimeModeTable.GetTimeModeList(format);
}
} // namespace vyxplugins_200602_ZBaselib
