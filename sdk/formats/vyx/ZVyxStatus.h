#pragma once
// ZVyxStatus: the one set of status codes of the format layer. Readers, writers and the import
// and export front ends all report these, so a front end keeps the code of the reader or writer
// it ran, and its reason, as they are. The classes that report them derive from it, which gives
// them the names (ZVyxReader::eFileCorrupted, ZVyxIO::EStatus).
namespace vyxplugins_200602
{
struct ZVyxStatus
{
    enum EStatus
    {
        eFileCorrupted = 0,
        eFileVersionNotSupportedYet = 1,
        eFileVersionNotSupportedAnymore = 2,
        eFileNotOpened = 3,
        eFileNotCreated = 4,
        eOutOfDiskSpace = 5,
        eUninitializedFilename = 6,
        eUnidentifiedError = 7,
        eIndexOutOfRange = 8,
        // The front end's: the file is protected and the password was not the file's.
        ePasswordError = 9,
        eStreamOptionsNotSet = 10,
        // A write or close failed for a reason other than a full disk.
        eWriteError = 11,
        // The reader's: the file refused the password.
        eWrongPassword = 12,
        eStatusCount
    };

    // The message of every code, in code order (the table a status object is made over).
    static const char* const kMessages[eStatusCount];

    // The message of a code; "Unknown error" for a code outside the table.
    static const char* Message(int code);
    // The code itself when it is one of the table's, else eUnidentifiedError (no code, or a
    // number that means nothing here).
    static int Known(int code);
    // The status of a file object's error (ZVyxErrorCodes); eUnidentifiedError for an error
    // that has no status of its own.
    static int StatusOfFileError(int fileError);
};
} // namespace vyxplugins_200602
