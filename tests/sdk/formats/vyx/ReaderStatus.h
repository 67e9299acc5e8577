#pragma once
// A status object over the VYX readers' message table, for tests of the reading pieces.
#include "sdk/base/ZErrorStatus.h"

namespace vyxtest
{
inline const char* const kVyxReaderTexts[8] = {"File is corrupted",
                                               "File version is not supported yet",
                                               "File version is not supported anymore",
                                               "File not opened",
                                               "File not created",
                                               "Wrong password",
                                               "Stream options not set",
                                               "Unidentified error"};
struct ReaderStatus : vyxplugins_200602_ZBaselib::ZErrorStatus
{
    ReaderStatus() : ZErrorStatus(kVyxReaderTexts, 8) {}
};
} // namespace vyxtest
