#pragma once
// The error object SDK classes embed: operations answer failure by their result and leave the
// code and its text here. The message table belongs to the owner and is never copied.
#include "sdk/base/ZString.h"

namespace vyxplugins_200602_ZBaselib
{
class ZErrorStatus
{
public:
    // Text given for a code outside the owner's table.
    static constexpr const char* kUnknownErrorText = "Unknown error";

    ZErrorStatus(const char* const* messages, int count);

    // Sets the code and copies the table's message for it into the text.
    void SetErrorCode(int code);
    // Sets the code with a detail text in place of the table's message.
    void SetErrorCodeWithText(int code, const char* text);
    void SetErrorText(const char* text) { mText = text; }
    void ClearError();

    int GetErrorCode() const { return mCode; }
    const char* GetErrorText() const { return mText.Buffer(); }
    int GetErrorCount() const { return mCount; }
    // The table's message for a code; a code outside the table gets kUnknownErrorText and a
    // null table entry the empty text, so the answer is never null.
    const char* GetErrorString(int code) const;

private:
    int mCode;
    int mCount;
    ZString mText;
    const char* const* mMessages;
};
} // namespace vyxplugins_200602_ZBaselib
