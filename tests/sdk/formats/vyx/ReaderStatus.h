#pragma once
// The status object of a VYX reader (its message table), for tests of the reading pieces that
// report through it.
#include "sdk/formats/vyx/ZVyxReader.h"

namespace vyxtest
{
class ReaderStatus : public vyxplugins_200602::ZVyxReader
{
public:
    ReaderStatus() : ZVyxReader(nullptr) {}
    bool FileOpen(const char*) override { return false; }
    bool FileClose() override { return false; }
    bool IsFileOpen() override { return false; }
    vyxplugins_200602_ZBaselib::ZStreamOptions* GetReadOptions(bool) override { return nullptr; }
    bool Read(vyxplugins_200602::ZVyxScene*, vyxplugins_200602_ZBaselib::ZStreamOptions*) override { return false; }

    operator vyxplugins_200602_ZBaselib::ZErrorStatus&() { return GetStatus(); }
    int GetErrorCode() const { return GetStatusCode(); }
    const char* GetErrorText() const { return GetStatusText(); }
};
} // namespace vyxtest
