/*
 * Holds one stdio stream from open to close and vets a read before parsing starts. FileOpen sets
 * the stream and path, StartRead depends on that stream, and both leave the reason for a failure
 * in mStatus.
 */
#include "sdk/formats/exchange/ZExchangeFileReader.h"

#include "sdk/object/ZStream.h"
#include "sdk/scene/ZVyxScene.h"

#include <sys/stat.h>

namespace vyxplugins_200602
{
ZExchangeFileReader::~ZExchangeFileReader()
{
    // The qualified call binds to this class's version, since the derived part is already
    // destroyed here.
    ZExchangeFileReader::FileClose();
}

bool ZExchangeFileReader::FileOpen(const char* fileName)
{
    if (mFile) FileClose();
    mFile = fileName ? fopen(fileName, "rb") : nullptr;
    if (!mFile)
    {
        mStatus.SetErrorCode(eFileNotOpened);
        return false;
    }
    mPath = fileName;
    return true;
}

bool ZExchangeFileReader::FileClose()
{
    bool ok = true;
    if (mFile) ok = fclose(mFile) == 0;
    // Cleared even when fclose fails, because the stream may not be used again after either
    // outcome.
    mFile = nullptr;
    mPath = "";
    return ok;
}

ZVyxNode* ZExchangeFileReader::StartRead(ZVyxScene* scene, ZStreamOptions* options, int optionsClassId)
{
    if (!mFile)
    {
        mStatus.SetErrorCode(eFileNotOpened);
        return nullptr;
    }
    if (!options || !options->Is(optionsClassId))
    {
        mStatus.SetErrorCode(eStreamOptionsNotSet);
        return nullptr;
    }
    ZVyxNode* root = scene ? scene->GetRootNode() : nullptr;
    if (!root)
    {
        mStatus.SetErrorCodeWithText(eUnidentifiedError,
                                     "No scene to read into: the scene given is null or has no root node");
        return nullptr;
    }
    // An empty file holds no scene: refused, as the other formats refuse one, rather than read
    // as a scene of nothing.
    struct stat info;
    // Size is judged for regular files only: a pipe can report 0 and still deliver data, so it
    // passes.
    if (fstat(fileno(mFile), &info) == 0 && S_ISREG(info.st_mode) && info.st_size == 0)
    {
        mStatus.SetErrorCodeWithText(eFileCorrupted, "The file is empty");
        return nullptr;
    }
    return root;
}
} // namespace vyxplugins_200602
