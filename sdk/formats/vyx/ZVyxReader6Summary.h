#pragma once
// Reading what a file holds before the scene is read: the "Summary" section (content counts,
// template and password flags, scene information, the take list), or, for a file without one,
// a scan of the main section; and writing a "Summary" from read options.
#include "sdk/formats/vyx/ZStreamOptionsVyx.h"
#include "sdk/formats/vyx/ZVyxReader6Takes.h"
#include "sdk/formats/vyx/ZVyxWriter6Takes.h"
#include "sdk/io/ZVyx.h"

namespace vyxplugins_200602
{
class ZVyxSdkManager;

// The take reader's view of the read options: their take list (changed in place), the current
// take and option 11.
ZVyxTakeReadOptions MakeTakeReadOptions(const ZStreamOptionsVyx& options);

class ZVyxReader6Summary
{
public:
    ZVyxReader6Summary(ZVyx& file, ZVyxSdkManager& manager, ZStreamOptionsVyx& options, ZVyxTakeProgress* progress)
        : mFile(file), mManager(manager), mOptions(options), mProgress(progress)
    {
    }

    // Finds the "Summary" in the sections after the first, the last first, and reads it into
    // the options; position is its index among those sections. False, the options untouched,
    // when there is none.
    bool ReadSummary(int& position);
    // The "Takes" field of the current field list into the options' take list and current take.
    void ReadTakeList();
    // The scan of the open main section for a file without "Summary" (the version-6 form).
    void RetrieveContentInformation();
    // A "Summary" section from the options, in place of the last section or appended; false,
    // with no error left in the file, when no section can be started (an ASCII, enciphered or
    // read-only file, or one with a section open).
    bool WriteSummary(bool replaceLast);

private:
    void ReadTakeDetails(ZVyx& from, ZVyxTakeInfo& info, bool withThumbnail);

    ZVyx& mFile;
    ZVyxSdkManager& mManager;
    ZStreamOptionsVyx& mOptions;
    ZVyxTakeProgress* mProgress;
};
} // namespace vyxplugins_200602
