/*
 * Opens an existing file for update through a working copy and later settles what becomes of that
 * copy. FileOpenForUpdate copies the target into the working file and opens the base stream on it,
 * so edits leave the original alone. FinishWorkingCopy then commits or drops the copy, and
 * UpgradeFile is an update open followed directly by a close.
 */
#include "sdk/io/ZVyx.h"
#include "sdk/io/ZVyxChainedStream.h"

// Changes to an existing file go to a working copy beside it, which replaces the original only
// when everything succeeded.
#include "sdk/base/ZFileUtils.h"

using namespace vyxplugins_200602_ZBaselib;

namespace vyxplugins_200602
{
using namespace ZVyxFormat;

bool ZVyx::FileOpenForUpdate(const char* name, bool checkCrc, bool openMainSection, ZVyxFileHeaderInfo* info)
{
    Restart();
    if (!name || !*name || !NewBaseStream())
    {
        SetErrorf(eNotOpened, "Unable to open file %s", name ? name : "");
        return false;
    }
    ZString target(name);
    // Any other extension is kept and extended: "a.txt" becomes "a.txt.vyx".
    if (!HasFileExtension(name, "vyx") && !HasFileExtension(name, "tmp")) target += ".vyx";
    mTargetName = mOpenedName = target;
    mFolder = ExtractFilePath(target.Buffer());
    mFileNamePart = ExtractFileName(target.Buffer(), true);
    if (!mWorking.Create(target.Buffer()) ||
        !CopyFileContents(mWorking.OpenPath().c_str(), target.Buffer()) ||
        !mBaseStream->Open(mWorking.OpenPath().c_str(), "r+b"))
    {
        SetErrorf(eNotOpened, "Unable to open file %s", target.Buffer());
        return false;
    }
    mOpenMode = 2;
    return OpenSteps(checkCrc, openMainSection, info, false);
}

bool ZVyx::UpgradeFile(const char* name)
{
    if (!FileOpenForUpdate(name, false, true, nullptr))
    {
        FileClose();
        return false;
    }
    return FileClose();
}

bool ZVyx::FinishWorkingCopy(bool keep)
{
    // With no working copy active there is nothing to settle, which counts as success.
    if (!mWorking.IsActive()) return true;
    if (!keep)
    {
        mWorking.Abort();
        return false;
    }
    ZString target(mWorking.TargetPath().c_str());
    if (!mWorking.Commit())
    {
        SetErrorf(eNotCreated, "Unable to create file %s", target.Buffer());
        return false;
    }
    // Reached only after a successful commit, so a failed one leaves the data files in place.
    if (mRemoveDataFolder)
    {
        ZString data = ChangeFileExtension(target.Buffer(), ".rld");
        DeleteDirectoryFiles(data.Buffer());
    }
    return true;
}
} // namespace vyxplugins_200602
