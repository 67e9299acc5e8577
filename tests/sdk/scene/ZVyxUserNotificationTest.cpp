/*
 * Checks the collector of user messages: entries with details are added, sent to an output and
 * gathered for a log file that is written at shutdown. The order is Initialize, then adding and
 * sending, then Shutdown; before and after that the counts read -1. A small subclass keeps the
 * sent lines in memory, while other tests use the file-writing variant with a real path, a link or
 * standard output. The fixture points the log at a temporary folder and fixes the clock, so whole
 * log files can be compared as text. The last tests cover the folders used for logs.
 */
#include "tests/support/SceneFixture.h"
#include "sdk/io/ZMessageLog.h"
#include "sdk/object/ZStream.h"
#include "sdk/scene/ZVyxUserNotification.h"
#include "tests/support/FixedLogClock.h"
#include "tests/support/TempFiles.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace vyxplugins_200602;
using vyxtest::Slurp;
using vyxtest::Spill;

namespace
{
// Keeps what reaches the output.
class Recorder : public ZVyxUserNotification
{
public:
    // The first text is the name of the log file, the second the heading written under the date in
    // the log.
    Recorder(const char* logName) : ZVyxUserNotification(ZString(logName), ZString("Export")) {}
    // Index -1 stands for the whole entry: with details P and Q it gives one line for each,
    // without details a single line. An index of 0 or more gives the line of that detail alone.
    // Pending entries are skipped with true, since having nothing to send is not a failure.
    bool SendEntry(bool output, const ZVyxUserNotificationEntry& entry, int detailIndex) override
    {
        if (!output || entry.IsPending()) return true;
        const ZString* line = detailIndex >= 0 ? entry.GetDetail(detailIndex) : nullptr;
        if (detailIndex == -1 && entry.GetDetailCount() > 0)
            for (int i = 0; i < entry.GetDetailCount(); ++i)
                sent.push_back(entry.GetMessage(entry.GetDetail(i)).Buffer());
        else
            sent.push_back(entry.GetMessage(line).Buffer());
        return true;
    }
    // Grows with every output, so tests clear it before checking the next one.
    std::vector<std::string> sent;
};

class ZVyxUserNotificationTest : public vyxtest::TempFileTest
{
protected:
    void SetUp() override
    {
        // The folder is only named here, not created; the collector has to make it when it writes
        // a log.
        mFolder = mHome.Path() + "/state/vyx";
        ZVyxUserNotification::SetLogFolderSetting(mFolder.c_str());
    }
    void TearDown() override
    {
        // Both folder settings outlive the test object, so they are cleared to keep them from
        // reaching the next test.
        ZVyxUserNotification::SetLogFolderSetting(nullptr);
        SetMessageLogFolder(nullptr);
    }
    // Entries: 0 warning with P and Q, 1 error with an empty detail, 2 pending information.
    static void Fill(ZVyxUserNotification& n)
    {
        // AddEntry returns the index that AddDetail and AddEmptyDetail need to find the entry
        // again.
        const int warning = n.AddEntry(ZString("S"), ZString("D"), eWARNING);
        n.AddDetail(warning, ZString("P"));
        n.AddDetail(warning, ZString("Q"));
        const int error = n.AddEntry(ZString("Missing"), ZString("texture"), eERROR);
        n.AddEmptyDetail(error);
        // Without even an empty detail this entry stays pending, so it is neither sent nor found
        // in the expected log.
        n.AddEntry(ZString("Unused"), ZString("never detailed"), eINFORMATION);
    }
    // The file name has to match the one given to the collectors in the tests.
    std::string LogPath() const { return mFolder + "/export.log"; }
    std::string mFolder;
    // The log writes these numbers without leading zeros, as "14/12/2026 9:5".
    vyxtest::FixedLogClock mClock{2026, 12, 14, 9, 5};
};
} // namespace

TEST(ZVyxUserNotificationEntry, MessagesAndLevels)
{
    struct Case
    {
        int notificationClass;
        const char* message;
    };
    // Tags are padded to seven characters so that the texts line up. Class 6 is worded as a
    // warning, while 0, 7 and 8 are worded as errors.
    const Case cases[] = {
        {eWARNING, "[WARNING] S - D"}, {6, "[WARNING] S - D"}, {0, "[ERROR  ] S - D"},
        {eINFORMATION, "[INFO   ] S - D"}, {7, "[ERROR  ] S - D"}, {8, "[ERROR  ] S - D"},
    };
    for (const Case& c : cases)
    {
        ZVyxUserNotificationEntry entry(c.notificationClass, ZString("S"), ZString("D"), ZString(""), false);
        EXPECT_STREQ(entry.GetMessage(nullptr).Buffer(), c.message) << c.notificationClass;
    }
    // The fourth argument is already the first detail and the last one sets the pending flag, so
    // adding Q makes two details.
    ZVyxUserNotificationEntry entry(eWARNING, ZString("S"), ZString("D"), ZString("P"), true);
    entry.AddDetail(ZString("Q"));
    const ZVyxUserNotificationEntry copy(entry);
    EXPECT_TRUE(copy.IsPending());
    ASSERT_EQ(copy.GetDetailCount(), 2);
    EXPECT_STREQ(copy.GetMessage(copy.GetDetail(1)).Buffer(), "[WARNING] S - D Q");
    // An index outside 0 to 1 gives null, on either side.
    EXPECT_EQ(copy.GetDetail(2), nullptr);
    EXPECT_EQ(copy.GetDetail(-1), nullptr);
}

TEST_F(ZVyxUserNotificationTest, NothingBeforeInitialize)
{
    Recorder n("export.log");
    EXPECT_EQ(n.GetEntryCount(), -1);
    EXPECT_EQ(n.GetDetailCount(), -1);
    EXPECT_FALSE(n.Output(0, -1, false));
    EXPECT_FALSE(n.SendImmediately(ZString("S"), ZString("D"), eERROR, false));
    // A pointer that is certainly not null, used only to show that GetDetail clears it; it is
    // never followed.
    ZVyxUserNotificationEntry* entry = reinterpret_cast<ZVyxUserNotificationEntry*>(&n);
    // The result 0 alone could be taken for the first detail, so a caller has to look at the null
    // entry to see that there is none.
    EXPECT_EQ(n.GetDetail(0, entry), 0);
    EXPECT_EQ(entry, nullptr);
    n.Shutdown();
    EXPECT_FALSE(std::filesystem::exists(LogPath()));
}

TEST_F(ZVyxUserNotificationTest, OutputAndGoldenLog)
{
    {
        Recorder n("export.log");
        n.Initialize();
        Fill(n);
        EXPECT_EQ(n.GetEntryCount(), 3);
        // P, Q and the detail added without text are counted together.
        EXPECT_EQ(n.GetDetailCount(), 3);
        ZVyxUserNotificationEntry* entry = nullptr;
        // Details are numbered across all entries: 0 is P and 1 is Q, both in entry 0, and 2 is
        // the empty one in entry 1. Index 3 lies past the end and gives -2, as distinct from -1
        // for a detail without text.
        EXPECT_EQ(n.GetDetail(1, entry), 1);
        EXPECT_EQ(entry, n.GetEntry(0));
        EXPECT_EQ(n.GetDetail(2, entry), -1); // added without text
        EXPECT_EQ(n.GetDetail(3, entry), -2);
        EXPECT_EQ(entry, nullptr);
        // There are three entries, so index 3 is the first one that does not exist.
        EXPECT_EQ(n.AddDetail(3, ZString("x")), -1);
        EXPECT_EQ(n.AddDetail(-1, ZString("x")), -1);

        // Mode 0 addresses entries, mode 1 details, and -1 stands for all of them. With false as
        // the last argument the lines are also gathered for the log.
        EXPECT_TRUE(n.Output(0, -1, false));
        EXPECT_EQ(n.sent, (std::vector<std::string>{"[WARNING] S - D P", "[WARNING] S - D Q", "[ERROR  ] Missing - texture"}));
        n.sent.clear();
        EXPECT_TRUE(n.Output(1, 1, true)); // the detail Q alone, not logged
        EXPECT_EQ(n.sent, (std::vector<std::string>{"[WARNING] S - D Q"}));
        // Entry 3, detail 9, mode 2 and index -2 are all out of range, and each call must report
        // failure without sending.
        EXPECT_FALSE(n.Output(0, 3, true));
        EXPECT_FALSE(n.Output(1, 9, true));
        EXPECT_FALSE(n.Output(2, -1, true));
        EXPECT_FALSE(n.Output(0, -2, true));
        EXPECT_TRUE(n.SendImmediately(ZString("Done"), ZString("now"), eINFORMATION, false));
        EXPECT_EQ(n.GetEntryCount(), 3); // not kept
        EXPECT_FALSE(std::filesystem::exists(LogPath())); // written at shutdown
        n.Shutdown();
        EXPECT_EQ(n.GetEntryCount(), -1);
    }
    // Each entry, the first of a new file too, begins with two empty lines.
    const std::string golden = "\n\nDate: 14/12/2026 9:5\n"
                               "Export\n\n"
                               "\t[WARNING] S - D P\n"
                               "\t[WARNING] S - D Q\n"
                               "\t[ERROR  ] Missing - texture\n"
                               "\t[INFO   ] Done - now\n";
    // Q was sent twice but appears once, because the second output was kept out of the log. The
    // message sent immediately is there although it was never stored as an entry.
    EXPECT_EQ(Slurp(LogPath()), golden);
    struct stat st;
    ASSERT_EQ(stat(mFolder.c_str(), &st), 0);
    // The folder and the file must be open to their owner only; the mask leaves just the
    // permission bits to compare.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_EQ(stat(LogPath().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // A second collector appends after a blank line.
    Recorder again("export.log");
    again.Initialize();
    again.SendImmediately(ZString("Second"), ZString("run"), eWARNING, false);
    again.Shutdown();
    EXPECT_EQ(Slurp(LogPath()), golden + "\n\nDate: 14/12/2026 9:5\nExport\n\n\t[WARNING] Second - run\n");
}

TEST_F(ZVyxUserNotificationTest, PendingEntriesAndEmptyDetails)
{
    Recorder n("export.log");
    n.Initialize();
    const int entry = n.AddEntry(ZString("S"), ZString("D"), eWARNING);
    EXPECT_TRUE(n.GetEntry(entry)->IsPending());
    n.Output(0, -1, true);
    EXPECT_TRUE(n.sent.empty());
    // An empty detail ends the pending state without adding a text, so the entry is now sent as a
    // line of its own.
    n.AddEmptyDetail(entry);
    n.Output(0, -1, true);
    EXPECT_EQ(n.sent, (std::vector<std::string>{"[WARNING] S - D"}));
    n.sent.clear();
    // Once a real detail exists, only the line with "Box" is sent; the empty detail gives no extra
    // line.
    n.AddDetail(entry, ZString("Box"));
    n.Output(0, -1, true);
    EXPECT_EQ(n.sent, (std::vector<std::string>{"[WARNING] S - D Box"}));
    n.Shutdown();
}

TEST_F(ZVyxUserNotificationTest, WithoutLogNameNothingIsWritten)
{
    Recorder n("");
    n.Initialize();
    Fill(n);
    EXPECT_TRUE(n.Output(0, -1, false));
    EXPECT_EQ(n.sent.size(), 3u);
    n.Shutdown();
    // Not even the folder is made, although the output asked for logging.
    EXPECT_FALSE(std::filesystem::exists(mFolder));
}

TEST_F(ZVyxUserNotificationTest, LogIsNotWrittenThroughALink)
{
    std::filesystem::create_directories(mFolder);
    const std::string victim = mHome.Path() + "/victim.txt";
    Spill(victim, "keep");
    // The link stands where the log belongs, so a write that followed it at shutdown would change
    // the other file.
    ASSERT_EQ(symlink(victim.c_str(), LogPath().c_str()), 0);
    Recorder n("export.log");
    n.Initialize();
    n.SendImmediately(ZString("S"), ZString("D"), eERROR, false);
    n.Shutdown();
    EXPECT_EQ(Slurp(victim), "keep");
}

TEST_F(ZVyxUserNotificationTest, FileOutputToTheGivenPath)
{
    const std::string path = mHome.Path() + "/Out/Report.TXT";
    std::filesystem::create_directories(mHome.Path() + "/Out");
    // The file exists beforehand to show that opening it replaces the contents and does not append
    // to them.
    Spill(path, "old contents that are longer");
    {
        ZVyxUserNotificationFILE n(ZString(path.c_str()), ZString("export.log"), ZString("Export"));
        n.Initialize();
        ASSERT_TRUE(n.IsOutputOpen());
        Fill(n);
        EXPECT_TRUE(n.Output(0, -1, true));
        n.Shutdown();
    }
    EXPECT_EQ(Slurp(path), "[WARNING] S - D P\n[WARNING] S - D Q\n[ERROR  ] Missing - texture\n");
    // The path must be used with its capitals; a lower-case version would turn up under this name.
    EXPECT_FALSE(std::filesystem::exists(mHome.Path() + "/out/report.txt"));
    struct stat st;
    ASSERT_EQ(lstat(path.c_str(), &st), 0);
}

TEST_F(ZVyxUserNotificationTest, FileOutputRefusesALink)
{
    const std::string victim = mHome.Path() + "/victim.txt";
    const std::string link = mHome.Path() + "/out.txt";
    Spill(victim, "keep");
    ASSERT_EQ(symlink(victim.c_str(), link.c_str()), 0);
    {
        ZVyxUserNotificationFILE n(ZString(link.c_str()), ZString("export.log"), ZString("Export"));
        n.Initialize();
        EXPECT_FALSE(n.IsOutputOpen());
        Fill(n);
        // Entries can still be collected when the output did not open, but sending them reports
        // failure.
        EXPECT_FALSE(n.Output(0, -1, true));
        n.Shutdown();
    }
    EXPECT_EQ(Slurp(victim), "keep");
    const std::string log = Slurp(LogPath());
    // The failure to open is itself recorded in the log. Only the fixed beginning of the message
    // is searched for.
    EXPECT_NE(log.find("\t[ERROR  ] UserNotificationFILE class - Unable to open file handle "), std::string::npos) << log;
}

TEST_F(ZVyxUserNotificationTest, StandardOutputStaysOpen)
{
    // This name selects the standard output stream instead of a file, and the empty log name turns
    // the log off.
    ZVyxUserNotificationFILE n(ZString("STDOUT"), ZString(""), ZString(""));
    n.Initialize();
    EXPECT_TRUE(n.IsOutputOpen());
    n.CloseOutput();
    EXPECT_FALSE(n.IsOutputOpen());
    n.Shutdown();
    // fcntl returns -1 for a closed descriptor, so this shows that CloseOutput and Shutdown only
    // let go of the stream, which the rest of the program still needs.
    EXPECT_NE(fcntl(fileno(stdout), F_GETFD), -1);
    EXPECT_NE(fputs("", stdout), EOF);
    EXPECT_EQ(fflush(stdout), 0);
}

TEST_F(ZVyxUserNotificationTest, FilteredIterator)
{
    Recorder n("export.log");
    n.Initialize();
    Fill(n);
    // The last argument chooses what is walked: 1 for single details, 0 for whole entries. The
    // warning with P and Q therefore gives two items, each with one detail.
    ZVyxUserNotificationFilteredIterator details(n, eWARNING, 1);
    ASSERT_EQ(details.GetCount(), 2);
    EXPECT_EQ(details.Next(), nullptr); // not started
    ZVyxUserNotificationEntry* first = details.First();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetDetailCount(), 1);
    EXPECT_STREQ(first->GetDetail(0)->Buffer(), "P");
    ZVyxUserNotificationEntry* second = details.Next();
    ASSERT_NE(second, nullptr);
    EXPECT_STREQ(second->GetDetail(0)->Buffer(), "Q");
    EXPECT_EQ(details.Next(), nullptr);
    EXPECT_EQ(details.Next(), nullptr);
    // The repeated Next calls stop just behind the last item and go no further, so one step back
    // reaches the second item again.
    EXPECT_EQ(details.Previous(), second);
    EXPECT_EQ(details.Previous(), first);
    EXPECT_EQ(details.Previous(), nullptr);

    // Classes can be combined in the filter; this takes the error and the pending information but
    // not the warning.
    ZVyxUserNotificationFilteredIterator entries(n, eERROR | eINFORMATION, 0);
    ASSERT_EQ(entries.GetCount(), 2);
    EXPECT_TRUE(entries.First()->GetDetailCount() == 0);
    EXPECT_TRUE(entries.Next()->IsPending()); // copies keep the pending flag
    // The filter class matches an entry, but 5 is not a known kind of walk, so the iterator stays
    // empty.
    ZVyxUserNotificationFilteredIterator none(n, eWARNING, 5);
    EXPECT_EQ(none.GetCount(), 0);
    EXPECT_EQ(none.First(), nullptr);

    n.sent.clear();
    EXPECT_TRUE(n.SendFiltered(details, true));
    EXPECT_EQ(n.sent, (std::vector<std::string>{"[WARNING] S - D P", "[WARNING] S - D Q"}));
    EXPECT_EQ(details.Next(), nullptr); // left not started
    // An empty iterator counts as a failure to send.
    EXPECT_FALSE(n.SendFiltered(none, true));
    n.Shutdown();
}

TEST_F(ZVyxUserNotificationTest, StreamLogsFollowTheStateFolderFromStartUp)
{
    // The folder is given with a closing slash, and the expected path below has just one slash
    // before "system".
    SetMessageLogFolder((mFolder + "/").c_str());
    // The stream folder is emptied before the manager is created, so the path found afterwards
    // must come from its start-up.
    vyxplugins_200602_ZBaselib::SetStreamSystemFolder("");
    ZVyxSdkManager* manager = ZVyxSdkManager::Create();
    EXPECT_EQ(std::string(vyxplugins_200602_ZBaselib::GetStreamSystemFolder().Buffer()), mFolder + "/system");
    manager->Destroy();
    vyxplugins_200602_ZBaselib::SetStreamSystemFolder("");
}

TEST_F(ZVyxUserNotificationTest, DefaultLogFolderIsPerUser)
{
    // Removes the folder set by SetUp, as it would otherwise be used instead of the default.
    ZVyxUserNotification::SetLogFolderSetting(nullptr);
    const char* old = getenv("XDG_STATE_HOME");
    // Copied at once, because setenv may make the text behind the getenv pointer invalid. Later
    // the pointer only tells whether the variable was set.
    const std::string saved = old ? old : "";
    const std::string state = mHome.Path() + "/xdg-state";
    setenv("XDG_STATE_HOME", state.c_str(), 1);
    Recorder n("export.log");
    ZString folder;
    n.GetLogFolder(folder);
    EXPECT_EQ(std::string(folder.Buffer()), state + "/vyx/");
    n.Initialize();
    n.SendImmediately(ZString("S"), ZString("D"), eWARNING, false);
    n.Shutdown();
    EXPECT_EQ(Slurp(state + "/vyx/export.log"), "\n\nDate: 14/12/2026 9:5\nExport\n\n\t[WARNING] S - D\n");
    struct stat st;
    ASSERT_EQ(stat((state + "/vyx").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // A variable that was not set before is removed again and not left as an empty one.
    if (old)
        setenv("XDG_STATE_HOME", saved.c_str(), 1);
    else
        unsetenv("XDG_STATE_HOME");
}
