#pragma once
// The in-memory stream and an error sink for tests of the codec without files.
#include "sdk/io/ZVyxTokenWriter.h"
#include "tests/support/MemoryStream.h"

#include <string>

namespace vyxtest
{
inline const char* const kTestErrorTable[13] = {"0", "1", "2", "3",  "4",  "5", "6",
                                                "7", "8", "9", "10", "11", "12"};

// An error status and the codec's sink over it.
struct TestErrors : vyxplugins_200602::ZVyxErrorSink
{
    vyxplugins_200602_ZBaselib::ZErrorStatus mOwn{kTestErrorTable, 13};
    TestErrors() : ZVyxErrorSink(mOwn) {}
    int Code() const { return mOwn.GetErrorCode(); }
    std::string Text() const { return mOwn.GetErrorText(); }
};
} // namespace vyxtest
