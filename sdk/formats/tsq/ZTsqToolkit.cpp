#include "sdk/formats/tsq/ZTsqToolkit.h"

#include "sdk/base/ZErrorStatus.h"
#include "tsqftk/tsqftk.h"

namespace vyxplugins_200602
{
using namespace vyxplugins_200602_ZBaselib;

void ResetTsqToolkit()
{
    ClearErrorstsq();
    CloseAllFilestsq();
    ReleaseFileTabletsq();
    ClearErrorstsq();
}

void DiscardTsqFile(filetsq* file)
{
    for (uint8_t i = 0; file && i < GetFileCounttsq(); ++i)
        if (GetFileByIndextsq(i) == file) file->failed = 1;
    ResetTsqToolkit();
}

filetsq* OpenTsqFile(const char* name, const char* mode)
{
    ResetTsqToolkit();
    filetsq* file = OpenFiletsq(name, mode);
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

void ReportTsqError(ZErrorStatus& status, int code, ZString& report)
{
    status.SetErrorCode(code);
    const ZString reason = GetTsqErrorText();
    if (reason.IsEmpty()) return;
    report += reason;
    report += "\n";
}

bool IsTsqErrorPending(int32_t code)
{
    const errorentrytsq* stack = GetErrorStacktsq();
    for (int i = 0; i < TSQ_ERROR_STACK_SIZE && stack[i].code != 0; ++i)
        if (stack[i].code == code) return true;
    return false;
}
} // namespace vyxplugins_200602
