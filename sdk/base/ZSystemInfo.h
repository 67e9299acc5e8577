#pragma once
// What the SDK needs to know about the machine: its name, system version, processors, serial
// ports, the desktop's info-tip setting, and the local date and time.
#include "sdk/base/ZString.h"

#include <atomic>

// Whether this compiler and processor family build the variants for 256-bit vector registers.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define VYX_WIDE_REGISTERS 1
#else
#define VYX_WIDE_REGISTERS 0
#endif

namespace vyxplugins_200602_ZBaselib
{
struct ZLocalDateTime
{
    int mYear = 0;
    int mMonth = 0; // 1-12
    int mDay = 0;
    int mHour = 0;
    int mMinute = 0;
    int mSecond = 0;
    int mMillisecond = 0;
};

// The computer's name into a buffer of the given capacity; "?" (when it fits) and false on
// failure.
bool GetLocalComputerName(char* buffer, int capacity);
// "%d.%2d" of the system's major and minor version ("6. 1"); at most size bytes written.
bool GetOsVersionText(char* buffer, int size);
int GetProcessorCount();
// Code that has a variant for the processor's 256-bit vector registers (x86-64 with AVX2) runs
// it where UseWideRegisters() answers true: where the processor has them, unless turned off.
// Both variants give the same bits; tests turn the wide one off to check that. Worked out on
// the first call, inline: evaluation asks at every batch. The environment variable
// VYX_WIDE_REGISTERS=0 turns the wide variants off for the process (for valgrind, say).
namespace cpu
{
// -1 until first asked, then 0 or 1.
extern std::atomic<int> gUseWideRegisters;
bool FindWideRegisters();
} // namespace cpu
inline bool UseWideRegisters()
{
    const int use = cpu::gUseWideRegisters.load(std::memory_order_relaxed);
    return use < 0 ? cpu::FindWideRegisters() : use != 0;
}
void SetUseWideRegisters(bool on);
// Reads "ShowInfoTip" under HKEY_CURRENT_USER
// "Software\Microsoft\Windows\CurrentVersion\Explorer\Advanced"; false when it is not there.
bool GetShowInfoTip(bool& show);
// Desktop settings are no business of this library: nothing is written, the answer is false.
bool SetShowInfoTip(bool show);
// Ports from the per-computer "@Application.txt" ("Serial Ports", "AvailablePorts": "Test" for
// the system's list under HKEY_LOCAL_MACHINE "HARDWARE\DEVICEMAP\SERIALCOMM", or a list such
// as "1,3,4"). The choice is read on the first call.
int GetSerialPortCount();
// The port number at an index (sorted when listed); -1 outside the list or on failure.
int GetSerialPortNumber(int index);
// Forgets the port choice so the next call reads the settings again.
void ResetSerialPortState();
ZLocalDateTime& GetLocalDateTime(ZLocalDateTime& record);
// Setting the computer's clock is no business of this library: always false, nothing changed.
bool SetLocalDateTime(const ZLocalDateTime& record);
// A process-wide path, normalised; answers whether one had been set before.
bool SetGlobalPath(const char* path);
const char* GetGlobalPath();
} // namespace vyxplugins_200602_ZBaselib
