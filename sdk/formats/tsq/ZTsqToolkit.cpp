/*
 * Guards the toolkit's shared file table and error stack around each transfer, and turns its
 * errors into status codes and report text. OpenTsqFile resets everything first, so opening a
 * second file closes one still in use. ReportTsqError reads the error stack and must therefore run
 * before any reset.
 */
#include "sdk/formats/tsq/ZTsqToolkit.h"

#include "sdk/base/ZErrorStatus.h"
#include "tsqftk/tsqftk.h"

#include <cstdio>
#include <cstring>

namespace vyxplugins_200602
{
using namespace vyxplugins_200602_ZBaselib;

void ResetTsqToolkit()
{
    ClearErrorstsq();
    CloseAllFilestsq();
    ReleaseFileTabletsq();
    // Drops any error raised while closing the files or releasing the table.
    ClearErrorstsq();
}

void DiscardTsqFile(filetsq* file)
{
    // The pointer is only compared with the table's entries until one matches, so a stale one is
    // never written through.
    for (uint8_t i = 0; file && i < GetFileCounttsq(); ++i)
        if (GetFileByIndextsq(i) == file) file->failed = 1;
    ResetTsqToolkit();
}

filetsq* OpenTsqFile(const char* name, const char* mode)
{
    ResetTsqToolkit();
    filetsq* file = OpenFiletsq(name, mode);
    // A file handed back with an error pending counts as a failed open and is discarded.
    if (file && !IsErrorPendingtsq()) return file;
    DiscardTsqFile(file);
    return nullptr;
}

ZString GetTsqErrorText()
{
    // The stack fills from the bottom: entry 0 is the first failure, the cause of the rest.
    const errorentrytsq* stack = GetErrorStacktsq();
    return ZString(stack[0].code != 0 ? GetErrorTexttsq(stack[0].code) : "");
}

namespace
{
// "<the code's message>: chunk 0x4110 at byte 38: <reason>", the parts known.
void SetPlacedText(ZErrorStatus& status, int code, uint32_t tag, int64_t position, const char* reason)
{
    status.SetErrorCode(code);
    // The code's own message is fetched first, because the final call sets the code together with
    // the extended text.
    ZString text = status.GetErrorString(code);
    if (position >= 0)
    {
        char place[64];
        std::snprintf(place, sizeof place, ": chunk 0x%04X at byte %lld", unsigned(tag), static_cast<long long>(position));
        text += place;
    }
    if (reason && *reason)
    {
        text += ": ";
        text += reason;
    }
    status.SetErrorCodeWithText(code, text.Buffer());
}
} // namespace

void ReportTsqError(ZErrorStatus& status, int code, ZString& report)
{
    const errorentrytsq& first = GetErrorStacktsq()[0];
    const ZString reason = GetTsqErrorText();
    // The status names the error's kind, the toolkit's text up to its first colon.
    const char* text = reason.Buffer() ? reason.Buffer() : "";
    // A text such as "bad size: 12" gives the kind "bad size"; without a colon the whole text is
    // used, cut to 63 bytes by the buffer. The report still receives the full reason.
    const char* colon = std::strchr(text, ':');
    char kind[64];
    std::snprintf(kind, sizeof kind, "%.*s", colon ? int(colon - text) : int(std::strlen(text)), text);
    SetPlacedText(status, code, first.tag, first.code != 0 ? first.position : -1, kind);
    if (reason.IsEmpty()) return;
    report += reason;
    report += "\n";
}

void RefuseTsqFile(ZErrorStatus& status, int code, const char* reason)
{
    uint32_t tag = 0;
    const int64_t position = GetErrorPlacetsq(&tag);
    SetPlacedText(status, code, tag, position, reason);
}

bool IsTsqErrorPending(int32_t code)
{
    const errorentrytsq* stack = GetErrorStacktsq();
    // A zero code marks the end of the used entries, and the size bound covers a full stack.
    for (int i = 0; i < TSQ_ERROR_STACK_SIZE && stack[i].code != 0; ++i)
        if (stack[i].code == code) return true;
    return false;
}
} // namespace vyxplugins_200602
