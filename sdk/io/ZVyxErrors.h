#pragma once
// The VYX container's error codes (what ZVyx::GetLastErrorID answers, -1 for none), their table
// texts, and the sink through which the token writer and the field parser report into the file
// object's error status.
#include "sdk/base/ZErrorStatus.h"

namespace vyxplugins_200602
{
struct ZVyxErrorCodes
{
    enum
    {
        eCorrupted = 0,
        eVersionNotSupportedYet = 1,
        eVersionNotSupportedAnymore = 2,
        eNotOpened = 3,
        eNotCreated = 4,
        eDirectoryNotCreated = 5,
        eCrcCheckFailed = 6,
        eSectionNotFound = 7,
        eCanceled = 8,
        eCountError = 9,
        eInvalidData = 10,
        eNoSpace = 11,
        eReadError = 12,
        // Set by a refused CheckPassword; after the design's twelve, so no other code moves.
        eWrongPassword = 13,
        // A write, flush or close failed for a reason other than a full disk.
        eWriteError = 14
    };
    static constexpr int kCount = 15;
};

// The table texts, one per code in order.
extern const char* const kVyxFileErrors[ZVyxErrorCodes::kCount];

// Where the codec reports its errors: the file object's error status.
class ZVyxErrorSink
{
public:
    explicit ZVyxErrorSink(vyxplugins_200602_ZBaselib::ZErrorStatus& status) : mStatus(status) {}
    // The current code, -1 when none.
    int GetErrorCode() const { return mStatus.GetErrorCode(); }
    // Sets the code with a detail text (null: the table text of the code).
    void SetError(int code, const char* detail)
    {
        if (detail)
            mStatus.SetErrorCodeWithText(code, detail);
        else
            mStatus.SetErrorCode(code);
    }
    // A failed write, flush or close with the system's reason (errno, 0 when none is known):
    // "no space" for a full disk or quota, or a memory buffer that is full; else the write
    // error with the reason in its text.
    void SetWriteFailure(int reason);
    vyxplugins_200602_ZBaselib::ZErrorStatus& GetStatus() const { return mStatus; }

private:
    vyxplugins_200602_ZBaselib::ZErrorStatus& mStatus;
};
} // namespace vyxplugins_200602
