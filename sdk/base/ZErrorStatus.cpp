/*
 * Keeps an error code and its text together, with -1 as the cleared state. Lookups read a borrowed
 * message table, which has to outlive the object.
 */
#include "sdk/base/ZErrorStatus.h"

namespace vyxplugins_200602_ZBaselib
{
// A negative count becomes 0, so every code then counts as unknown.
ZErrorStatus::ZErrorStatus(const char* const* messages, int count)
    : mCode(-1), mCount(count < 0 ? 0 : count), mMessages(messages)
{
}

const char* ZErrorStatus::GetErrorString(int code) const
{
    if (!mMessages || code < 0 || code >= mCount) return kUnknownErrorText;
    return mMessages[code] ? mMessages[code] : "";
}

void ZErrorStatus::SetErrorCode(int code)
{
    mCode = code;
    mText = GetErrorString(code);
}

void ZErrorStatus::SetErrorCodeWithText(int code, const char* text)
{
    mCode = code;
    mText = text;
}

void ZErrorStatus::ClearError()
{
    mCode = -1;
    mText.Clear();
}
} // namespace vyxplugins_200602_ZBaselib
