/*
 * Translates the error code of a file object into the meaning shared by readers and writers, which
 * a class then turns into its own number.
 */
#include "sdk/formats/vyx/ZVyxStatus.h"

#include "sdk/io/ZVyxErrors.h"

namespace vyxplugins_200602
{
ZVyxMeaning MeaningOfFileError(int fileError)
{
    switch (fileError)
    {
    case ZVyxErrorCodes::eCorrupted:
        return ZVyxMeaning::eFileCorrupted;
    case ZVyxErrorCodes::eVersionNotSupportedYet:
        return ZVyxMeaning::eVersionNotSupportedYet;
    case ZVyxErrorCodes::eVersionNotSupportedAnymore:
        return ZVyxMeaning::eVersionNotSupportedAnymore;
    case ZVyxErrorCodes::eNotOpened:
        return ZVyxMeaning::eFileNotOpened;
    case ZVyxErrorCodes::eNotCreated:
        return ZVyxMeaning::eFileNotCreated;
    case ZVyxErrorCodes::eNoSpace:
        return ZVyxMeaning::eOutOfDiskSpace;
    case ZVyxErrorCodes::eWriteError:
        return ZVyxMeaning::eWriteError;
    // ZVyxWriter has no number for this meaning, so its StatusOfFileError yields
    // eUnidentifiedError, 5.
    case ZVyxErrorCodes::eCanceled:
        return ZVyxMeaning::eCanceled;
    // The value for no error, -1, ends here too, so the result cannot tell success from failure.
    default:
        return ZVyxMeaning::eUnidentifiedError;
    }
}
} // namespace vyxplugins_200602
