#include "sdk/formats/vyx/ZVyxStatus.h"

#include "sdk/base/ZErrorStatus.h"
#include "sdk/io/ZVyxErrors.h"

namespace vyxplugins_200602
{
const char* const ZVyxStatus::kMessages[eStatusCount] = {
    "File is corrupted",
    "File version is not supported yet",
    "File version is not supported anymore",
    "File not opened",
    "File not created",
    "Out of disk space",
    "Uninitialized filename, use method Initialize(char* pFilename) first",
    "Unidentified error",
    "Index out of range",
    "Password error",
    "Stream options not set",
    "Write error",
    "Wrong password"};

const char* ZVyxStatus::Message(int code)
{
    return code >= 0 && code < eStatusCount ? kMessages[code]
                                            : vyxplugins_200602_ZBaselib::ZErrorStatus::kUnknownErrorText;
}

int ZVyxStatus::Known(int code)
{
    return code >= 0 && code < eStatusCount ? code : eUnidentifiedError;
}

int ZVyxStatus::StatusOfFileError(int fileError)
{
    switch (fileError)
    {
    case ZVyxErrorCodes::eCorrupted: return eFileCorrupted;
    case ZVyxErrorCodes::eVersionNotSupportedYet: return eFileVersionNotSupportedYet;
    case ZVyxErrorCodes::eVersionNotSupportedAnymore: return eFileVersionNotSupportedAnymore;
    case ZVyxErrorCodes::eNotOpened: return eFileNotOpened;
    case ZVyxErrorCodes::eNotCreated: return eFileNotCreated;
    case ZVyxErrorCodes::eNoSpace: return eOutOfDiskSpace;
    case ZVyxErrorCodes::eWriteError: return eWriteError;
    default: return eUnidentifiedError;
    }
}
} // namespace vyxplugins_200602
