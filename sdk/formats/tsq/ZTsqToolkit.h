#pragma once
// The toolkit keeps its files and errors in process-wide state: each transfer starts from a clean
// table and stack, so that one failed transfer does not fail every later one.
#include "sdk/base/ZString.h"

#include <cstdint>

struct filetsq;

namespace vyxplugins_200602_ZBaselib
{
class ZErrorStatus;
}

namespace vyxplugins_200602
{
// Closes every toolkit file, releases the file table and clears the error stack.
void ResetTsqToolkit();
// Marks the file failed, so that closing it keeps its target, then resets the toolkit; a file the
// toolkit no longer holds (a later transfer reset the table) is not touched.
void DiscardTsqFile(filetsq* file);
// Opens a file for a new transfer on a reset toolkit; null (the toolkit reset again) on failure.
filetsq* OpenTsqFile(const char* name, const char* mode);
// The text of the first error on the toolkit's stack ("" when none).
vyxplugins_200602_ZBaselib::ZString GetTsqErrorText();
// True when that toolkit error code is on the stack.
bool IsTsqErrorPending(int32_t code);
// Sets the code, with its own message followed by the chunk the toolkit failed in (its id and
// byte) and the toolkit's reason, and appends that reason to the report.
void ReportTsqError(vyxplugins_200602_ZBaselib::ZErrorStatus& status, int code,
                    vyxplugins_200602_ZBaselib::ZString& report);
// A refusal of the reader's own: the code, with its message followed by the chunk the toolkit
// last read (its id and byte) and the reason when one is given.
void RefuseTsqFile(vyxplugins_200602_ZBaselib::ZErrorStatus& status, int code, const char* reason);
} // namespace vyxplugins_200602
