// Saves that run out of room or are killed: every writer that replaces a file (VYX binary,
// ASCII and enciphered, the settings file, the registry store) either succeeds whole or reports
// the failure with the old file byte-identical and no temporary left beside it.
#include "platform/Folders.h"
#include "platform/Registry.h"
#include "sdk/base/ZIniFile.h"
#include "sdk/io/ZVyx.h"
#include "tests/support/FixedFormatClock.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace vyxplugins_200602;
namespace fs = std::filesystem;
using SafetyBytes = std::vector<char>;

namespace
{
// Exit codes of a saving child.
enum
{
    kSaved = 0,
    kReported = 1,   // failed with the writer's failure answer and error code
    kUnreported = 2, // failed without telling the caller why
};

SafetyBytes ReadAll(const std::string& name)
{
    std::ifstream in(name, std::ios::binary);
    return SafetyBytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteAll(const std::string& name, const std::string& text)
{
    std::ofstream(name, std::ios::binary | std::ios::trunc) << text;
}

std::vector<std::string> Entries(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A VYX save of about 40 KB whose last records are small, so that cut points near the end fall
// inside the closing records, the check block and the footer.
int SaveVyx(const std::string& target, bool binary, bool enciphered)
{
    ZVyx f;
    if (!f.FileCreateByPath(target.c_str(), binary, enciphered, nullptr)) return kUnreported;
    for (int i = 0; i < 400; ++i)
    {
        f.FieldWriteBegin("Channel");
        f.FieldWriteS("Take");
        f.FieldWriteBlockBegin();
        f.FieldWriteNamedI("Index", i);
        f.FieldWriteNamedD("Value", i * 0.25);
        f.FieldWriteNamedS("Name", "a channel of the tree");
        f.FieldWriteBlockEnd();
        f.FieldWriteEnd();
    }
    f.FieldWriteNamedS("Summary", "last");
    if (f.FileClose()) return kSaved;
    // Only the limit stops a save here: it is a write error with the system's reason, not a
    // full disk.
    int code = f.GetLastErrorID();
    if (code == ZVyx::eNotCreated) return kReported;
    return code == ZVyx::eWriteError && std::strstr(f.GetLastErrorString(), std::strerror(EFBIG)) ? kReported
                                                                                                    : kUnreported;
}

int SaveSettingsCached(const std::string& target)
{
    fs::path p(target);
    vyxplugins_200602_ZBaselib::SetSettingsFolder(p.parent_path().c_str());
    vyxplugins_200602_ZBaselib::ZIniFile ini(p.filename().c_str(), true);
    for (int i = 0; i < 600; ++i)
        ini.SetValue("Section", ("Key" + std::to_string(i)).c_str(), "a value of some length", nullptr);
    return ini.SaveAll() ? kSaved : kReported;
}

int SaveSettingsDirect(const std::string& target)
{
    fs::path p(target);
    vyxplugins_200602_ZBaselib::ZIniFile ini(p.filename().c_str(), p.parent_path().c_str());
    return ini.SetValue("Last", "Key", "a new value", nullptr) ? kSaved : kReported;
}

int SaveRegistry(const std::string& target)
{
    using namespace vyxplatform;
    RegSetStoreFile(target.c_str());
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Vyx", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                        nullptr) != ERROR_SUCCESS)
        return kReported; // creating the key saves the store as well
    const std::string text(6000, 'r');
    LONG rc = RegSetValueExA(key, "Big", 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                             DWORD(text.size() + 1));
    RegCloseKey(key);
    return rc == ERROR_SUCCESS ? kSaved : rc == ERROR_WRITE_FAULT ? kReported : kUnreported;
}

// Runs a save in a child whose files may not grow beyond limit bytes (no limit: -1); its exit
// code.
int RunLimited(long limit, const std::function<int()>& save)
{
    fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0)
    {
        signal(SIGXFSZ, SIG_IGN);
        if (limit >= 0)
        {
            rlimit r{rlim_t(limit), rlim_t(limit)};
            if (setrlimit(RLIMIT_FSIZE, &r) != 0) _exit(3);
        }
        _exit(save());
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}

struct Writer
{
    const char* name;
    const char* file;
    // The file replaced, as the user had it.
    std::string old;
    std::function<int(const std::string&)> save;
};

std::vector<Writer> Writers()
{
    std::string oldIni = "[Section]\nKey0 = old\n\n[Last]\nKey = old value\n";
    std::string oldStore =
        "; vyx registry store\n\n[HKEY_CURRENT_USER\\Software\\Vyx]\n\"Old\"=dword:00000007\n";
    return {
        {"binary", "scene.vyx", "old binary bytes",
         [](const std::string& t) { return SaveVyx(t, true, false); }},
        {"ascii", "scene.vyx", "old ascii text\n",
         [](const std::string& t) { return SaveVyx(t, false, false); }},
        {"enciphered", "scene.vyx", "old secret",
         [](const std::string& t) { return SaveVyx(t, true, true); }},
        {"settings", "Application.txt", oldIni, SaveSettingsCached},
        {"settings direct", "Application.txt", oldIni + std::string(30000, ';') + "\n", SaveSettingsDirect},
        {"registry", "registry.txt", oldStore, SaveRegistry},
    };
}

class WriteSafety : public testing::TestWithParam<bool>
{
protected:
    vyxtest::TempHome mHome;

    vyxtest::FixedFormatClock mClock;

    void SetUp() override
    {
        vyxplatform::SetUnnamedTemporariesAllowed(GetParam());
    }
    void TearDown() override
    {
        vyxplatform::SetUnnamedTemporariesAllowed(true);
        ZVyxResetFormatSettings();
    }
};
} // namespace

TEST_P(WriteSafety, SaveUnderAFileSizeLimitSucceedsWholeOrLeavesTheOldFile)
{
    for (const Writer& w : Writers())
    {
        SCOPED_TRACE(w.name);
        const std::string folder = mHome.Path() + "/" + w.name;
        fs::create_directories(folder);
        const std::string target = folder + "/" + w.file;
        // The size of the new file, from a save without limit.
        WriteAll(target, w.old);
        ASSERT_EQ(RunLimited(-1, [&] { return w.save(target); }), kSaved);
        const long size = long(fs::file_size(target));
        ASSERT_GT(size, 4096);
        std::vector<long> cuts = {0, 1, size / 2};
        for (long back : {1, 2, 3, 4, 7, 8, 15, 16, 17, 31, 32, 33, 64, 100, 255, 512, 1000, 4096, 4097})
            cuts.push_back(size - back);
        for (long cut : cuts)
        {
            SCOPED_TRACE(cut);
            WriteAll(target, w.old);
            const SafetyBytes before = ReadAll(target);
            EXPECT_EQ(RunLimited(cut, [&] { return w.save(target); }), kReported);
            EXPECT_EQ(ReadAll(target), before);
            EXPECT_EQ(Entries(folder), std::vector<std::string>{w.file});
        }
        WriteAll(target, w.old);
        EXPECT_EQ(RunLimited(size, [&] { return w.save(target); }), kSaved);
        EXPECT_EQ(long(fs::file_size(target)), size);
        EXPECT_EQ(Entries(folder), std::vector<std::string>{w.file});
    }
}

INSTANTIATE_TEST_SUITE_P(Temporaries, WriteSafety, testing::Values(true, false),
                         [](const testing::TestParamInfo<bool>& info)
                         { return std::string(info.param ? "Unnamed" : "Named"); });

TEST(WriteSafetyKill, KilledSavesLeaveAWholeOldOrNewFileAndNothingElse)
{
    vyxtest::TempHome home;
    vyxtest::FixedFormatClock clock;
    const std::string folder = home.Path() + "/kill";
    fs::create_directories(folder);
    const std::string target = folder + "/scene.vyx";
    const std::string old = "old file";
    WriteAll(target, old);
    // One save's duration sets the range of the kill delays, so that kills fall before, during
    // and after the first save whatever the build's speed.
    timespec t0, t1;
    clock_gettime(CLOCK_MONOTONIC, &t0);
    ASSERT_EQ(SaveVyx(target, true, false), kSaved);
    clock_gettime(CLOCK_MONOTONIC, &t1);
    const long saveMicros = std::max(100L, (t1.tv_sec - t0.tv_sec) * 1000000L + (t1.tv_nsec - t0.tv_nsec) / 1000);
    const SafetyBytes saved = ReadAll(target);
    vyxplatform::ReplacementFile probe;
    ASSERT_TRUE(probe.Create(target.c_str()));
    const bool unnamed = probe.IsUnnamed();
    probe.Abort();

    std::mt19937 random(20261214);
    int sawOld = 0, sawNew = 0, leftBehind = 0;
    // At least 50 kills; on a loaded machine one save can take much longer than the measured
    // one, so until both outcomes were seen the delays widen (no new file yet) or narrow (no
    // old file yet), up to 400 kills.
    long span = 4 * saveMicros;
    for (int round = 0; round < 400 && (round < 50 || sawOld == 0 || sawNew == 0); ++round)
    {
        if (round >= 50) span = sawNew == 0 ? std::min(span * 2, 2000000L) : std::max(1L, span / 2);
        SCOPED_TRACE(round);
        WriteAll(target, old);
        fflush(nullptr);
        pid_t pid = fork();
        if (pid == 0)
        {
            for (;;)
                SaveVyx(target, true, false);
        }
        const long delay = std::uniform_int_distribution<long>(0, span)(random);
        timespec wait{delay / 1000000, (delay % 1000000) * 1000};
        nanosleep(&wait, nullptr);
        kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
        const SafetyBytes now = ReadAll(target);
        const bool isOld = now == SafetyBytes(old.begin(), old.end());
        EXPECT_TRUE(isOld || now == saved);
        (isOld ? sawOld : sawNew)++;
        // An unnamed temporary vanishes with its process; only a kill between linking it and
        // renaming it (or any kill with named temporaries) leaves one hidden temporary. How often
        // a kill lands there depends on the disk's journal, which a busy machine holds up.
        std::vector<std::string> names = Entries(folder);
        ASSERT_LE(names.size(), 2u);
        EXPECT_EQ(names.back(), "scene.vyx");
        if (names.size() == 2)
        {
            EXPECT_EQ(names[0].rfind(".scene.vyx.", 0), 0u) << names[0];
            EXPECT_EQ(names[0].size(), std::string(".scene.vyx.XXXXXX.vyxtmp").size()) << names[0];
            EXPECT_EQ(names[0].substr(names[0].size() - 7), ".vyxtmp");
            // An unnamed temporary gets its name only once its bytes are whole and synced.
            if (unnamed)
            {
                EXPECT_TRUE(ReadAll(folder + "/" + names[0]) == saved) << names[0];
            }
            ++leftBehind;
        }
    }
    // The next save removes what killed saves left.
    ASSERT_EQ(SaveVyx(target, true, false), kSaved);
    EXPECT_EQ(Entries(folder), std::vector<std::string>{"scene.vyx"});
    ZVyxResetFormatSettings();
    // The delays span a few saves, so both outcomes occur.
    EXPECT_GT(sawOld, 0);
    EXPECT_GT(sawNew, 0);
    std::printf("kills: %d old, %d new, %d left a hidden temporary (%s temporaries)\n", sawOld, sawNew,
                leftBehind, unnamed ? "unnamed" : "named");
}
