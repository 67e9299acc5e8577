/*
 * Carries a file's summary between an open ZVyx file and the read options, in both directions. The
 * options are filled either from a Summary section or from a scan of the open section, and both
 * routes pass through ReadTakeList, which replaces the take list instead of adding to it. The
 * file's read position is shared by the methods, so a helper looks up fields in whatever list its
 * caller has entered, and each field or block entered must be left again before the next lookup.
 */
#include "sdk/formats/vyx/ZVyxReader6Summary.h"

#include "sdk/formats/vyx/ZVyxSceneInfoBlocks.h"
#include "sdk/formats/vyx/ZVyxTakeFiles.h"
#include "sdk/formats/vyx/ZVyxWriter6Summary.h"
#include "sdk/scene/ZVyxSdkManager.h"
#include "sdk/scene/ZVyxTakeInfo.h"

#include <cstring>

namespace vyxplugins_200602
{
// ReadSummary indexes kSummaryCountNames up to the options' count, while WriteSummary indexes the
// options up to kSummaryCountCount. Were the two to differ, one of these loops would run past its
// end.
static_assert(ZStreamOptionsVyx::eIntOptionCount == kSummaryCountCount, "the options keep the Summary's counts");

ZVyxTakeReadOptions MakeTakeReadOptions(const ZStreamOptionsVyx& options)
{
    ZVyxTakeReadOptions read;
    // These are the options' own entries, so ReadTakeList, which clears them, must not run while
    // the result is in use.
    for (int i = 0; i < options.GetTakeInfoCount(); ++i)
        read.mTakes.Add(options.GetTakeInfo(i));
    read.mCurrentTakeName = options.GetCurrentTakeName().Buffer();
    read.mBakeTimeWarps = options.GetOption(ZStreamOptionsVyx::eBakeTimeWarps);
    return read;
}

bool ZVyxReader6Summary::ReadSummary(int& position)
{
    int found = -1;
    // With three sections the order is 2, 1, 0; a Summary in 1 gives position 1, and section 0 is
    // not opened.
    for (int i = mFile.GetExtensionSectionCount() - 1; i >= 0; --i)
    {
        if (!mFile.OpenExtensionSection(i)) continue;
        if (mFile.FieldGetInstanceCount("Summary") > 0)
        {
            found = i;
            // Leaving here skips the CloseSection below: the section found stays open for the
            // reading that follows.
            break;
        }
        mFile.CloseSection();
    }
    if (found < 0) return false;
    position = found;

    if (mFile.FieldReadBegin("Summary"))
    {
        if (mFile.FieldReadBlockBegin())
        {
            // A record without a version counts as 100 and leaves the options' scene information
            // as it was; WriteSummary stores 101, so its own records pass the test below.
            const int version = mFile.FieldReadNamedI("Version", 100);
            mOptions.SetTemplate(mFile.FieldReadNamedI("Template", 0) != 0);
            mOptions.SetPasswordEnabled(mFile.FieldReadNamedI("PasswordProtection", 0) != 0);
            if (mFile.FieldReadBegin("ContentCount"))
            {
                if (mFile.FieldReadBlockBegin())
                {
                    for (int c = 0; c < ZStreamOptionsVyx::eIntOptionCount; ++c)
                        mOptions.SetIntOption(c, mFile.FieldReadNamedI(kSummaryCountNames[c], 0));
                    mFile.FieldReadBlockEnd();
                }
                mFile.FieldReadEnd();
            }
            if (version > 100)
            {
                // The old information is destroyed through the manager first, as its pointer is
                // about to be replaced.
                if (ZVyxSceneInfo* old = mOptions.GetSceneInfo()) mManager.DestroySceneInfo(old);
                mOptions.SetSceneInfo(ReadSceneInfoField(mFile, mManager));
            }
            ReadTakeList();
            mFile.FieldReadBlockEnd();
        }
        mFile.FieldReadEnd();
    }
    mFile.CloseSection();
    return true;
}

// The caller has already entered the take's field list in the given file, so the same code serves
// a take kept in a file of its own and one kept in the main file.
void ZVyxReader6Summary::ReadTakeDetails(ZVyx& from, ZVyxTakeInfo& info, bool withThumbnail)
{
    info.mComments = from.FieldReadNamedS("Comments", "");
    ZTime start, stop;
    from.FieldReadNamedTimeSpan("LocalTime", start, stop);
    info.mLocalTimeSpan.Set(start, stop);
    // Both still hold the local span; clearing them keeps it out of the reference span if the next
    // read sets nothing.
    start = stop = ZTime();
    from.FieldReadNamedTimeSpan("ReferenceTime", start, stop);
    info.mReferenceTimeSpan.Set(start, stop);
    if (withThumbnail) info.SetTakeThumbnail(ReadThumbnailField(from, mManager));
}

void ZVyxReader6Summary::ReadTakeList()
{
    // Cleared before the lookup, so a file without takes ends with an empty list and no current
    // take.
    mOptions.ClearTakeInfos();
    mOptions.SetCurrentTakeName("");
    if (!mFile.FieldReadBegin("Takes")) return;
    ZString current;
    bool currentFound = false;
    if (mFile.FieldReadBlockBegin())
    {
        current = mFile.FieldReadNamedS("Current", "");
        while (mFile.FieldReadBegin("Take"))
        {
            ZVyxTakeInfo info;
            info.mName = mFile.FieldReadS();
            if (mFile.FieldReadBlockBegin())
            {
                ZVyx takeFile;
                const ETakeSource source = OpenTakeSource(mFile, takeFile);
                if (source == ETakeSource::eTakeFile)
                {
                    ReadTakeDetails(takeFile, info, false);
                    takeFile.FileClose();
                }
                else if (source == ETakeSource::eMainFile)
                    ReadTakeDetails(mFile, info, true);
                mFile.FieldReadBlockEnd();
            }
            mFile.FieldReadEnd();
            info.mSecondName = info.mName;
            if (info.mName == current) currentFound = true;
            mOptions.AddTakeInfo(info);
        }
        mFile.FieldReadBlockEnd();
    }
    mFile.FieldReadEnd();
    // A current name that matches no take falls back to the first: "Run" with takes "Walk" and
    // "Idle" becomes "Walk", and with no takes it becomes empty.
    if (!currentFound)
        current = mOptions.GetTakeInfoCount() > 0 ? mOptions.GetTakeInfo(0)->mName : ZString("");
    mOptions.SetCurrentTakeName(current.Buffer());
}

void ZVyxReader6Summary::RetrieveContentInformation()
{
    mFile.FieldReadResetPosition();
    mOptions.SetPasswordEnabled(mFile.IsPasswordProtected());
    if (mProgress) mProgress->ReportProgress(0, "Retrieving content information", "", 0.0f);
    mOptions.SetIntOption(ZStreamOptionsVyx::eModelCount, mFile.FieldGetInstanceCount("Model"));
    while (mFile.FieldReadBegin("Model"))
    {
        const char* name = mFile.FieldReadS();
        // Only the part after the last colon counts: "Model::~vyxexport~" matches, and so does the
        // bare name.
        const char* colon = std::strrchr(name, ':');
        const bool isTemplate = !std::strcmp(colon ? colon + 1 : name, "~vyxexport~");
        mFile.FieldReadEnd();
        if (isTemplate)
        {
            mOptions.SetTemplate(true);
            break;
        }
    }
    mOptions.SetIntOption(ZStreamOptionsVyx::eDeviceCount, mFile.FieldGetInstanceCount("Device"));
    ReadTakeList();
    // The scan moved the read position; the next reader starts from the beginning again.
    mFile.FieldReadResetPosition();
}

bool ZVyxReader6Summary::WriteSummary(bool replaceLast)
{
    if (!mFile.CreateSection(replaceLast))
    {
        mFile.GetErrorStatus().ClearError();
        return false;
    }
    mFile.FieldWriteBegin("Summary");
    mFile.FieldWriteBlockBegin();
    mFile.FieldWriteNamedI("Version", 101);
    mFile.FieldWriteNamedI("Template", mOptions.IsTemplate() ? 1 : 0);
    mFile.FieldWriteNamedI("PasswordProtection", mOptions.IsPasswordEnabled() ? 1 : 0);
    int counts[kSummaryCountCount];
    for (int c = 0; c < kSummaryCountCount; ++c)
        counts[c] = mOptions.GetIntOption(c);
    WriteSummaryContentCount(mFile, counts);
    WriteSceneInfoBlock(mFile, mOptions.GetSceneInfo(), EVyxSceneInfoForm::eVyx5);
    mFile.FieldWriteBegin("Takes");
    mFile.FieldWriteBlockBegin();
    mFile.FieldWriteNamedI("Version", 101);
    mFile.FieldWriteNamedS("Current", mOptions.GetCurrentTakeName());
    for (int i = 0; i < mOptions.GetTakeInfoCount(); ++i)
    {
        const ZVyxTakeInfo* info = mOptions.GetTakeInfo(i);
        if (!info) continue;
        WriteSummaryTake(mFile, info->mName, *info);
    }
    mFile.FieldWriteBlockEnd();
    mFile.FieldWriteEnd();
    mFile.FieldWriteBlockEnd();
    mFile.FieldWriteEnd();
    mFile.CloseSection();
    return true;
}
} // namespace vyxplugins_200602
