#pragma once
// Runs a check once in each register width the processor has: in 256-bit registers where it has
// them, then in 128-bit ones; the setting is back as it was afterwards.
#include "sdk/base/ZSystemInfo.h"

#include <gtest/gtest.h>

namespace vyxtest
{
template <class F> void ForEachRegisterWidth(F&& check)
{
    using namespace vyxplugins_200602_ZBaselib;
    const bool before = UseWideRegisters();
    for (bool wide : {true, false})
    {
        SetUseWideRegisters(wide);
        if (UseWideRegisters() != wide) continue; // the processor has no 256-bit registers
        SCOPED_TRACE(wide ? "256-bit registers" : "128-bit registers");
        check();
    }
    SetUseWideRegisters(before);
}
} // namespace vyxtest
