/*
 * Answers questions about the machine by asking the platform layer, the registry and a settings
 * file, and copying the result out. Serial ports have two sources, the registry or a hand-written
 * list, and the first GetSerialPortCount call picks one and stores the choice in gPorts.
 * GetSerialPortNumber relies on that stored choice and does not read the settings itself, so the
 * count has to be asked first. Apart from the atomic wide-register flag, the state kept here is
 * plain static data with no lock around it.
 */
#include "sdk/base/ZSystemInfo.h"

#include "platform/SystemInfo.h"
#include "sdk/base/ZFileUtils.h"
#include "sdk/base/ZIniFile.h"
#include "sdk/base/ZMemoryHooks.h"
#include "sdk/base/ZRegistry.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace vyxplugins_200602_ZBaselib
{
namespace
{
const char kExplorerKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Advanced";
const char kSerialKey[] = "HARDWARE\\DEVICEMAP\\SERIALCOMM";

bool gShowInfoTip = false;

// mFirstCall stays true until the settings have been read. mPorts is owned here and used only when
// the choice is a written list.
struct SerialPortState
{
    bool mUseRegistry = true;
    bool mFirstCall = true;
    int mCount = 0;
    int* mPorts = nullptr;
};
SerialPortState gPorts;

// Being local to the function, the string is built on first use, so static initialisers elsewhere
// may call this too.
ZString& GlobalPath()
{
    static ZString path;
    return path;
}
bool gGlobalPathSet = false;

// Parses "4,1,3" into a sorted list of numbers.
void ParsePortList(const char* text)
{
    // The old list goes first, so each early return below leaves a null pointer with a count of 0.
    ZFree(gPorts.mPorts);
    gPorts.mPorts = nullptr;
    gPorts.mCount = 0;
    // The first pass only counts the non-empty pieces to size the array: ",4,,1" counts 2.
    int tokens = 0;
    for (const char* p = text; *p;)
    {
        while (*p == ',')
            ++p;
        if (!*p) break;
        ++tokens;
        while (*p && *p != ',')
            ++p;
    }
    if (tokens == 0) return;
    gPorts.mPorts = static_cast<int*>(ZMalloc(sizeof(int) * static_cast<size_t>(tokens)));
    if (!gPorts.mPorts) return;
    for (const char* p = text; *p;)
    {
        while (*p == ',')
            ++p;
        if (!*p) break;
        // atoi stops at the comma, so the piece needs no copy; a piece without digits becomes 0.
        gPorts.mPorts[gPorts.mCount++] = std::atoi(p);
        while (*p && *p != ',')
            ++p;
    }
    // Bubble sort: each pass moves the largest remaining number to the end, so 4,1,3 becomes 1,4,3
    // and then 1,3,4.
    for (int i = 0; i < gPorts.mCount; ++i)
        for (int j = 0; j + 1 < gPorts.mCount - i; ++j)
            if (gPorts.mPorts[j] > gPorts.mPorts[j + 1])
            {
                int t = gPorts.mPorts[j];
                gPorts.mPorts[j] = gPorts.mPorts[j + 1];
                gPorts.mPorts[j + 1] = t;
            }
}
} // namespace

bool GetLocalComputerName(char* buffer, int capacity)
{
    if (!buffer || capacity <= 0) return false;
    vyxplatform::DWORD size = static_cast<vyxplatform::DWORD>(capacity);
    if (vyxplatform::GetComputerNameA(buffer, &size)) return true;
    snprintf(buffer, static_cast<size_t>(capacity), "%s", "?");
    return false;
}

bool GetOsVersionText(char* buffer, int size)
{
    if (!buffer || size <= 0) return false;
    int major = 0, minor = 0;
    vyxplatform::GetOsVersionNumbers(&major, &minor);
    snprintf(buffer, static_cast<size_t>(size), "%d.%2d", major, minor);
    return true;
}

int GetProcessorCount()
{
    return vyxplatform::GetProcessorCount();
}

namespace
{
bool HasWideRegisters()
{
#if VYX_WIDE_REGISTERS
    // The processor check needs this when it runs before constructors have, as from an early
    // initialiser.
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
#else
    return false;
#endif
}
} // namespace

namespace cpu
{
// Relaxed order is enough because no other data is published through this flag.
std::atomic<int> gUseWideRegisters{-1};

bool FindWideRegisters()
{
    // VYX_WIDE_REGISTERS=0 keeps the 128-bit variants: tools that run the code on an emulated
    // processor (valgrind 3.19) stop at some 256-bit instructions the processor itself runs.
    const char* setting = std::getenv("VYX_WIDE_REGISTERS");
    // Only the exact text "0" turns the wide variants off; an unset or empty variable leaves the
    // choice to the processor.
    const bool wide = HasWideRegisters() && !(setting && std::strcmp(setting, "0") == 0);
    gUseWideRegisters.store(wide ? 1 : 0, std::memory_order_relaxed);
    return wide;
}
} // namespace cpu

void SetUseWideRegisters(bool on)
{
    // Turning it on has no effect on a processor without the registers. The stored value is never
    // -1, so later queries skip FindWideRegisters and its environment variable.
    cpu::gUseWideRegisters.store(on && HasWideRegisters() ? 1 : 0, std::memory_order_relaxed);
}

bool GetShowInfoTip(bool& show)
{
    ZRegistryKey key;
    // The first step that fails skips the rest, yet Close is still reached; show is written only
    // on success.
    bool ok = key.Connect(vyxplatform::HKEY_CURRENT_USER, nullptr) &&
              key.OpenKey(kExplorerKey, vyxplatform::KEY_READ);
    DWORD value = 0;
    ok = ok && key.ReadDWORD("ShowInfoTip", value);
    key.Close();
    if (!ok) return false;
    show = value != 0;
    gShowInfoTip = show;
    return true;
}

bool SetShowInfoTip(bool)
{
    return false;
}

int GetSerialPortCount()
{
    ZString list;
    // The settings are read once; later calls go straight to the stored choice until
    // ResetSerialPortState.
    if (gPorts.mFirstCall)
    {
        ZIniFile settings("@Application.txt", false);
        settings.SetDefaultValue("Serial Ports", "AvailablePorts", "Test",
                                 "Available option \"Test\" or list (ex: 1,3,4)");
        const char* value = settings.GetValue("Serial Ports", "AvailablePorts", "Test");
        list = value ? value : "Test";
        gPorts.mUseRegistry = strcasecmp(list, "Test") == 0;
    }
    if (gPorts.mUseRegistry)
    {
        // Lowered before the registry is opened, so a failed open answers 0 without causing the
        // settings to be read again.
        gPorts.mFirstCall = false;
        ZRegistryKey key;
        if (!key.Connect(vyxplatform::HKEY_LOCAL_MACHINE, nullptr) ||
            !key.OpenKey(kSerialKey, vyxplatform::KEY_READ))
        {
            key.Close();
            return 0;
        }
        // Counted afresh on each call, so the answer follows the registry as its values change.
        int count = static_cast<int>(key.GetValueCount());
        key.Close();
        return count;
    }
    if (gPorts.mFirstCall) ParsePortList(list);
    gPorts.mFirstCall = false;
    return gPorts.mCount;
}

int GetSerialPortNumber(int index)
{
    if (index < 0) return -1;
    if (!gPorts.mUseRegistry) return index < gPorts.mCount ? gPorts.mPorts[index] : -1;
    HKEY key = nullptr;
    if (vyxplatform::RegOpenKeyExA(vyxplatform::HKEY_LOCAL_MACHINE, kSerialKey, 0, vyxplatform::KEY_READ,
                                   &key) != 0)
        return -1;
    int result = -1;
    // Values are walked in enumeration order, unsorted, until the index is reached; running out of
    // values leaves -1.
    for (DWORD i = 0;; ++i)
    {
        // Zeroed buffers with a length one short of their size keep a final zero byte, so strlen
        // stops even if the data has no terminator.
        char name[256] = {}, data[256] = {};
        DWORD nameLength = 255, dataLength = 255, type = 0;
        if (vyxplatform::RegEnumValueA(key, i, name, &nameLength, nullptr, &type,
                                       reinterpret_cast<uint8_t*>(data), &dataLength) != 0)
            break;
        if (static_cast<int>(i) == index)
        {
            // Skips a three-character prefix: "COM12" gives 12. Data of three characters or fewer
            // gives 0.
            result = std::strlen(data) > 3 ? std::atoi(data + 3) : 0;
            break;
        }
    }
    vyxplatform::RegCloseKey(key);
    return result;
}

void ResetSerialPortState()
{
    // Freed before the assignment, which overwrites the only pointer to the list.
    ZFree(gPorts.mPorts);
    gPorts = SerialPortState();
}

ZLocalDateTime& GetLocalDateTime(ZLocalDateTime& record)
{
    vyxplatform::SYSTEMTIME t{};
    vyxplatform::GetLocalTime(&t);
    record.mYear = t.wYear;
    record.mMonth = t.wMonth;
    record.mDay = t.wDay;
    record.mHour = t.wHour;
    record.mMinute = t.wMinute;
    record.mSecond = t.wSecond;
    record.mMillisecond = t.wMilliseconds;
    return record;
}

bool SetLocalDateTime(const ZLocalDateTime&)
{
    return false;
}

bool SetGlobalPath(const char* path)
{
    // Any earlier call counts as having set a path, whatever its text was.
    bool before = gGlobalPathSet;
    GlobalPath() = NormalizePath(path);
    gGlobalPathSet = true;
    return before;
}

const char* GetGlobalPath()
{
    // The pointer belongs to the static string, so copy the text if it must outlast the next
    // SetGlobalPath.
    return GlobalPath().Buffer();
}
} // namespace vyxplugins_200602_ZBaselib
