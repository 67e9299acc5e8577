/*
 * Compares the system and folder calls with what the platform itself reports, and checks that a
 * file is replaced when its writer commits and not when it aborts. The folder tests change
 * environment variables of the whole process, so they work inside a temporary home and put values
 * back.
 */
#include "platform/SystemInfo.h"
#include "platform/Folders.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <unistd.h>

using namespace vyxplatform;

TEST(SystemInfo, ComputerNameAndBufferSize)
{
    // Zeroed and filled to one byte less than its size, so a host name that is cut short still
    // ends in a null.
    char host[256] = {};
    gethostname(host, sizeof host - 1);
    char name[256];
    DWORD size = sizeof name;
    ASSERT_TRUE(GetComputerNameA(name, &size));
    EXPECT_STREQ(name, host);
    EXPECT_EQ(size, std::strlen(host));
    char tiny[1];
    size = 1;
    EXPECT_FALSE(GetComputerNameA(tiny, &size));
    // On failure the size counts the closing null; on success above it does not.
    EXPECT_EQ(size, std::strlen(host) + 1);
}

TEST(SystemInfo, ProcessorsVersionAndClock)
{
    EXPECT_EQ(GetProcessorCount(), static_cast<int>(sysconf(_SC_NPROCESSORS_ONLN)));
    int major = -1, minor = -1;
    ASSERT_TRUE(GetOsVersionNumbers(&major, &minor));
    EXPECT_GT(major, 0);
    EXPECT_GE(minor, 0);
    SYSTEMTIME t{};
    GetLocalTime(&t);
    time_t now = time(nullptr);
    tm local;
    localtime_r(&now, &local);
    EXPECT_EQ(t.wYear, local.tm_year + 1900);
    EXPECT_GE(t.wMonth, 1);
    EXPECT_LE(t.wMonth, 12);
    EXPECT_LT(t.wMilliseconds, 1000);
    SYSTEMTIME before = t;
    EXPECT_FALSE(SetLocalTime(&before));
}

TEST(Folders, ConfigAndTempFolders)
{
    vyxtest::TempHome home;
    EXPECT_EQ(GetConfigHome(), home.Path() + "/config");
    EXPECT_EQ(GetTempDirectory(), home.Path() + "/tmp");
    // A relative path here is ignored, and the folder falls back to .config under HOME.
    setenv("XDG_CONFIG_HOME", "relative/not/allowed", 1);
    const char* oldHome = std::getenv("HOME");
    // Copied, because setenv below may invalidate the pointer from getenv.
    std::string savedHome = oldHome ? oldHome : "";
    setenv("HOME", home.Path().c_str(), 1);
    EXPECT_EQ(GetConfigHome(), home.Path() + "/.config");
    if (oldHome)
        setenv("HOME", savedHome.c_str(), 1);
    else
        unsetenv("HOME");
    unsetenv("TMPDIR");
    EXPECT_FALSE(GetTempDirectory().empty());
    setenv("TMPDIR", (home.Path() + "/tmp").c_str(), 1);
}

TEST(Folders, AtomicWriterReplacesOnlyOnCommit)
{
    vyxtest::TempHome home;
    std::string target = home.Path() + "/file.txt";
    {
        std::ofstream(target) << "old";
    }
    {
        AtomicFileWriter w;
        FILE* f = w.Begin(target.c_str());
        ASSERT_NE(f, nullptr);
        fputs("new", f);
        w.Abort();
    }
    std::ifstream in1(target);
    std::string s;
    in1 >> s;
    EXPECT_EQ(s, "old");
    AtomicFileWriter w;
    FILE* f = w.Begin(target.c_str());
    ASSERT_NE(f, nullptr);
    fputs("new", f);
    // Taken before the commit, to look for the file afterwards. It lies in the target's own
    // folder, so the final rename stays within one file system.
    std::string temp = w.TempPath();
    EXPECT_EQ(temp.rfind(home.Path() + "/.file.txt.", 0), 0u);
    ASSERT_TRUE(w.Commit());
    std::ifstream in2(target);
    in2 >> s;
    EXPECT_EQ(s, "new");
    EXPECT_NE(access(temp.c_str(), F_OK), 0);
}
