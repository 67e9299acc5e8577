/*
 * Checks queries about the machine: serial ports, the info-tip setting, computer name, system
 * version, time, a global path and the choice of wide registers. The fixture gives its tests a
 * temporary settings folder and clears the remembered port list, since the ports are worked out on
 * the first request and then kept. A test must therefore prepare the registry and the settings
 * file before it asks for the first count. The settings folder, the port list and the register
 * choice are process-wide, which is why they are reset or restored around the tests.
 */
#include "sdk/base/ZSystemInfo.h"

#include "platform/Registry.h"
#include "sdk/base/ZIniFile.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

using namespace vyxplugins_200602_ZBaselib;
using namespace vyxplatform;

namespace
{
class SystemInfoTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RegSetStoreFile(nullptr);
        SetSettingsFolder(mHome.Path().c_str());
        ResetSerialPortState();
        char computer[256];
        GetLocalComputerName(computer, 255);
        // The settings file carries the computer name, so the expected path is built from the same
        // call that the library offers.
        mAppFile = mHome.Path() + "/" + computer + ".Application.txt";
    }
    // Runs before mHome is destroyed, so the settings folder no longer points into the temporary
    // directory when that goes away.
    void TearDown() override
    {
        ResetSerialPortState();
        SetSettingsFolder("");
        RegSetStoreFile(nullptr);
    }
    static void AddSerialPorts()
    {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, "", 0,
                                  KEY_ALL_ACCESS, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        // The sizes include the terminating zero, as REG_SZ data should: "COM3" is 4 + 1 bytes and
        // "COM12" is 5 + 1.
        RegSetValueExA(key, "\\Device\\Serial0", 0, REG_SZ, reinterpret_cast<const BYTE*>("COM3"), 5);
        RegSetValueExA(key, "\\Device\\Serial1", 0, REG_SZ, reinterpret_cast<const BYTE*>("COM12"), 6);
        RegCloseKey(key);
    }
    // Returns the whole file, or an empty text if it does not exist.
    std::string ReadApp() const
    {
        std::ifstream in(mAppFile);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    vyxtest::TempHome mHome;
    std::string mAppFile;
};
} // namespace

TEST_F(SystemInfoTest, SerialPortsFromTheRegistry)
{
    AddSerialPorts();
    EXPECT_EQ(GetSerialPortCount(), 2);
    // Asking for the count with no stored setting writes the default section with its hint. Under
    // the value "Test" the ports come from the registry, where "COM12" yields the number 12.
    EXPECT_EQ(ReadApp(),
              "[Serial Ports]\nAvailablePorts = Test ; Available option \"Test\" or list (ex: 1,3,4)\n\n");
    EXPECT_EQ(GetSerialPortNumber(0), 3);
    EXPECT_EQ(GetSerialPortNumber(1), 12);
    EXPECT_EQ(GetSerialPortNumber(2), -1);
    EXPECT_EQ(GetSerialPortNumber(-1), -1);
}

TEST_F(SystemInfoTest, SerialPortsWithoutRegistryKey)
{
    EXPECT_EQ(GetSerialPortCount(), 0);
    EXPECT_EQ(GetSerialPortNumber(0), -1);
}

TEST_F(SystemInfoTest, SerialPortsFromAList)
{
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // first count. The list replaces the registry ports 3 and 12, its empty entry is skipped and
    // the numbers come back sorted: 1, 3, 4.
    std::ofstream(mAppFile) << "[Serial Ports]\nAvailablePorts = 4,1,,3\n";
    AddSerialPorts();
    EXPECT_EQ(GetSerialPortCount(), 3);
    EXPECT_EQ(GetSerialPortNumber(0), 1);
    EXPECT_EQ(GetSerialPortNumber(1), 3);
    EXPECT_EQ(GetSerialPortNumber(2), 4);
    EXPECT_EQ(GetSerialPortNumber(3), -1);
    std::ofstream(mAppFile) << "[Serial Ports]\nAvailablePorts = 7\n";
    EXPECT_EQ(GetSerialPortCount(), 3); // read on the first call only
}

TEST_F(SystemInfoTest, InfoTipIsReadButNeverWritten)
{
    bool show = true;
    // Without a registry value the getter reports failure.
    EXPECT_FALSE(GetShowInfoTip(show));
    EXPECT_FALSE(SetShowInfoTip(false));
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER,
                              "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Advanced", 0, "", 0,
                              KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    DWORD one = 1;
    RegSetValueExA(key, "ShowInfoTip", 0, REG_DWORD, reinterpret_cast<BYTE*>(&one), 4);
    // Starts from the opposite value, so the true checked below can come only from the registry.
    show = false;
    EXPECT_TRUE(GetShowInfoTip(show));
    EXPECT_TRUE(show);
    EXPECT_FALSE(SetShowInfoTip(false));
    // Starts at 7, so reading 1 proves both that the query filled it in and that the refused
    // setter changed nothing.
    DWORD value = 7, size = 4;
    ASSERT_EQ(RegQueryValueExA(key, "ShowInfoTip", nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size),
              ERROR_SUCCESS);
    EXPECT_EQ(value, 1u);
    RegCloseKey(key);
}

TEST(SystemInfo, NameVersionProcessorsTime)
{
    char host[256] = {};
    // One byte less than the zeroed array, so a terminator remains even if the name is cut.
    gethostname(host, sizeof host - 1);
    char name[256];
    EXPECT_TRUE(GetLocalComputerName(name, sizeof name));
    EXPECT_STREQ(name, host);
    char tiny[2];
    // A name that does not fit is replaced by "?" and reported as a failure; the version text
    // below is shortened instead and still succeeds.
    EXPECT_FALSE(GetLocalComputerName(tiny, 2));
    EXPECT_STREQ(tiny, "?");

    char version[32];
    ASSERT_TRUE(GetOsVersionText(version, sizeof version));
    int major = -1;
    // "%2c" reads two characters without skipping blanks or adding a terminator, hence the zeroed
    // third byte. A minor version padded with a blank passes.
    char minorText[3] = {};
    ASSERT_EQ(std::sscanf(version, "%d.%2c", &major, minorText), 2) << version;
    EXPECT_GT(major, 0);
    EXPECT_TRUE(minorText[0] == ' ' || (minorText[0] >= '0' && minorText[0] <= '9')) << version;
    char small[3];
    EXPECT_TRUE(GetOsVersionText(small, sizeof small));
    EXPECT_EQ(std::strlen(small), 2u);

    EXPECT_EQ(GetProcessorCount(), static_cast<int>(sysconf(_SC_NPROCESSORS_ONLN)));

    ZLocalDateTime t;
    EXPECT_EQ(t.mYear, 0);
    time_t before = time(nullptr);
    GetLocalDateTime(t);
    tm local;
    localtime_r(&before, &local);
    EXPECT_EQ(t.mYear, local.tm_year + 1900);
    EXPECT_EQ(t.mMonth, local.tm_mon + 1);
    EXPECT_GE(t.mMillisecond, 0);
    EXPECT_LT(t.mMillisecond, 1000);
    EXPECT_FALSE(SetLocalDateTime(t));
}

TEST(SystemInfo, GlobalPath)
{
    // The cleaned path is stored although the call returns false, so the result does not tell
    // whether the path changed. A drive path gets backslashes; one starting with '/' keeps its
    // slashes.
    EXPECT_FALSE(SetGlobalPath("C:/a/./b/../c"));
    EXPECT_STREQ(GetGlobalPath(), "C:\\a\\c");
    EXPECT_TRUE(SetGlobalPath("/x/y/.."));
    EXPECT_STREQ(GetGlobalPath(), "/x");
}

// The wide variants are found once per process; VYX_WIDE_REGISTERS=0 keeps them off whatever the
// processor has, any other value leaves the choice to the processor.
TEST(SystemInfo, WideRegistersFollowTheProcessorUnlessTurnedOff)
{
    using namespace vyxplugins_200602_ZBaselib;
    const int before = cpu::gUseWideRegisters.load();
    const char* kept = std::getenv("VYX_WIDE_REGISTERS");
    // Copied because the environment changes below can invalidate the pointer from getenv.
    const std::string keptValue = kept ? kept : "";
    // -1 means not decided yet, so the next call has to look again; without it the earlier answer
    // would be returned.
    cpu::gUseWideRegisters.store(-1);
    unsetenv("VYX_WIDE_REGISTERS");
    const bool processor = UseWideRegisters();
    for (const char* value : {"0", "1", ""})
    {
        SCOPED_TRACE(value);
        setenv("VYX_WIDE_REGISTERS", value, 1);
        cpu::gUseWideRegisters.store(-1);
        EXPECT_EQ(UseWideRegisters(), std::strcmp(value, "0") != 0 && processor);
        // Asked again, the answer found stays, whatever the environment says now.
        unsetenv("VYX_WIDE_REGISTERS");
        EXPECT_EQ(UseWideRegisters(), std::strcmp(value, "0") != 0 && processor);
    }
    // The loop leaves the variable unset, so only a variable that existed before has to be put
    // back.
    if (kept) setenv("VYX_WIDE_REGISTERS", keptValue.c_str(), 1);
    cpu::gUseWideRegisters.store(before);
}
