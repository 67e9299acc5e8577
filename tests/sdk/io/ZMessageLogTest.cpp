/*
 * Logs are written into a temporary home and their bytes, path and permissions compared with
 * expected values. A log collects its messages in memory; Flush(-1) sends them with a date and
 * title header to the log's own file, while Flush with a descriptor sends them there instead. The
 * constructor's third argument chooses appending, and its fourth makes the destructor flush, which
 * is why several tests close a scope before reading the file. The log folder and the switch for
 * log files are shared by the whole process, so tests that change them put them back.
 */
#include "sdk/io/ZMessageLog.h"

#include "platform/Folders.h"
#include "platform/LoggedText.h"
#include "sdk/base/ZFileUtils.h"
#include "tests/support/FixedLogClock.h"
#include "tests/support/TempFiles.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

using namespace vyxplugins_200602;
using vyxtest::Slurp;
using vyxtest::Spill;

namespace
{
class MessageLogTest : public vyxtest::TempFileTest
{
protected:
    void SetUp() override
    {
        // The slash at the end matters, since the tests join file names straight onto this string.
        // Setting the folder does not create it; a log's first flush to its file does.
        mFolder = mHome.Path() + "/logs/";
        SetMessageLogFolder(mFolder.c_str());
    }
    void TearDown() override { SetMessageLogFolder(nullptr); }
    std::string mFolder;
    // These numbers print as "5/3/2006 9:7": day before month, no padding zeros, and the 41
    // seconds dropped.
    vyxtest::FixedLogClock mClock{2006, 3, 5, 9, 7, 41};
};
} // namespace

TEST_F(MessageLogTest, WritesDateTitleAndTabbedMessagesToTheFolderFile)
{
    ZMessageLog log("collada.log", "COLLADA reader", false, false);
    EXPECT_EQ(std::string(log.GetPath().Buffer()), mFolder + "collada.log");
    log.AddMessage("first");
    log.AddMessage("second line");
    ASSERT_TRUE(log.Flush(-1));
    EXPECT_EQ(Slurp(mFolder + "collada.log"), "Date: 5/3/2006 9:7\nCOLLADA reader\n\n\tfirst\n\tsecond line\n");
    struct stat st;
    ASSERT_EQ(stat((mFolder + "collada.log").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // The messages stay: a second flush without append replaces the file with the same text.
    ASSERT_TRUE(log.Flush(-1));
    EXPECT_EQ(Slurp(mFolder + "collada.log"), "Date: 5/3/2006 9:7\nCOLLADA reader\n\n\tfirst\n\tsecond line\n");
}

// Files off: no log writes its file, a descriptor given still gets the text.
TEST_F(MessageLogTest, FilesOffWritesNoFileButTheDescriptor)
{
    SetMessageLogFilesEnabled(false);
    {
        ZMessageLog log("off.log", "title", false, true);
        log.AddMessage("kept");
        // With files off, a flush to the log's own file still reports success.
        EXPECT_TRUE(log.Flush(-1));
        const std::string copy = mFolder + "copy.txt";
        // No log file was written, so the folder has to be made here before the copy can be opened
        // in it.
        vyxplatform::MakeFolderPath(mFolder);
        const int fd = ::open(copy.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(fd, 0);
        EXPECT_TRUE(log.Flush(fd));
        ::close(fd);
        EXPECT_NE(Slurp(copy).find("\tkept\n"), std::string::npos);
    }
    // The log above also flushes when destroyed, so its scope must end while files are still off,
    // or off.log would appear.
    SetMessageLogFilesEnabled(true);
    EXPECT_FALSE(vyxplugins_200602_ZBaselib::FileExist((mFolder + "off.log").c_str()));
}

TEST_F(MessageLogTest, EmptyLogWritesNothing)
{
    {
        ZMessageLog log("empty.log", "title", false, true);
    }
    EXPECT_FALSE(vyxplugins_200602_ZBaselib::FileExist((mFolder + "empty.log").c_str()));
}

TEST_F(MessageLogTest, AppendBeginsEveryEntryWithTwoEmptyLines)
{
    {
        ZMessageLog log("a.log", "T", true, true); // written by its destructor
        log.AddMessage("m");
    }
    // The two line breaks lead even the first entry of a new file.
    EXPECT_EQ(Slurp(mFolder + "a.log"), "\n\nDate: 5/3/2006 9:7\nT\n\n\tm\n");
    {
        ZMessageLog log("a.log", "T", true, true);
        log.AddMessage("n");
    }
    EXPECT_EQ(Slurp(mFolder + "a.log"), "\n\nDate: 5/3/2006 9:7\nT\n\n\tm\n\n\nDate: 5/3/2006 9:7\nT\n\n\tn\n");
}

TEST_F(MessageLogTest, PlantedLinkIsNotFollowed)
{
    ASSERT_TRUE(vyxplatform::MakeFolderPath(mFolder));
    std::string victim = mHome.Path() + "/victim.txt";
    Spill(victim, "keep");
    ASSERT_EQ(symlink(victim.c_str(), (mFolder + "x.log").c_str()), 0);
    ZMessageLog log("x.log", "T", false, false);
    log.AddMessage("m");
    // A link standing at the log's name makes the flush fail, rather than being written through.
    EXPECT_FALSE(log.Flush(-1));
    EXPECT_EQ(Slurp(victim), "keep");
}

TEST_F(MessageLogTest, DescriptorFlushLeavesTheDescriptorOpen)
{
    std::string path = mHome.Path() + "/out.txt";
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    ZMessageLog log("unused.log", "T", false, false);
    log.AddMessage("m");
    ASSERT_TRUE(log.Flush(fd));
    // The extra byte lands straight after the log's text, showing that the descriptor is still
    // open and positioned at the end.
    EXPECT_EQ(::write(fd, "!", 1), 1);
    ::close(fd);
    EXPECT_EQ(Slurp(path), "Date: 5/3/2006 9:7\nT\n\n\tm\n!");
}

TEST_F(MessageLogTest, DefaultFolderIsThePerUserStateFolderMadePrivate)
{
    std::string state = mHome.Path() + "/state";
    setenv("XDG_STATE_HOME", state.c_str(), 1);
    SetMessageLogFolder(nullptr);
    EXPECT_EQ(std::string(GetMessageLogFolder().Buffer()), state + "/vyx/");
    {
        ZMessageLog log("w.log", "T", false, true);
        log.AddMessage("m");
    }
    unsetenv("XDG_STATE_HOME");
    EXPECT_EQ(Slurp(state + "/vyx/w.log"), "Date: 5/3/2006 9:7\nT\n\n\tm\n");
    struct stat st;
    ASSERT_EQ(stat((state + "/vyx").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

// Without a folder set, the default is the per-user state folder of the moment: a process that
// moves it (a test's own home) is not left writing to the one it had first.
TEST_F(MessageLogTest, TheDefaultFolderFollowsTheEnvironment)
{
    SetMessageLogFolder(nullptr);
    EXPECT_EQ(std::string(GetMessageLogFolder().Buffer()), mHome.Path() + "/state/vyx/");
    setenv("XDG_STATE_HOME", (mHome.Path() + "/moved").c_str(), 1);
    // This log has no messages and no flush at destruction, so only its path is worked out.
    EXPECT_EQ(std::string(ZMessageLog("m.log", "T", false, false).GetPath().Buffer()),
              mHome.Path() + "/moved/vyx/m.log");
    unsetenv("XDG_STATE_HOME");
    EXPECT_EQ(std::string(GetMessageLogFolder().Buffer()), std::string(getenv("HOME")) + "/.local/state/vyx/");
}

// What a log writes to its own file the process keeps while a capture listens (the host reports
// it), written there or not; what goes to a caller's descriptor is the caller's.
TEST_F(MessageLogTest, WhatTheLogFileGetsIsNotedForTheProcess)
{
    // The capture has to exist before the logs flush, as it gathers text only while it listens.
    vyxplatform::LoggedTextCapture capture;
    {
        ZMessageLog log("noted.log", "T", true, true);
        log.AddMessage("m");
    }
    {
        SetMessageLogFolder((mHome.Path() + "/not-a-folder/").c_str());
        // A plain file now stands where the folder should be, so the folder cannot be made and the
        // flush below fails.
        Spill(mHome.Path() + "/not-a-folder", "a file");
        ZMessageLog log("lost.log", "U", false, false);
        log.AddMessage("n");
        EXPECT_FALSE(log.Flush());
        // mFolder exists by now because noted.log was written into it.
        const int fd = ::open((mFolder + "other.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(fd, 0);
        EXPECT_TRUE(log.Flush(fd));
        ::close(fd);
    }
    EXPECT_EQ(Slurp(mFolder + "noted.log"), "\n\nDate: 5/3/2006 9:7\nT\n\n\tm\n");
    // The text of lost.log is captured although its file failed, and appears once because the
    // descriptor flush adds nothing. It lacks the leading line breaks since that log does not
    // append.
    EXPECT_EQ(capture.Text(), "\n\nDate: 5/3/2006 9:7\nT\n\n\tm\nDate: 5/3/2006 9:7\nU\n\n\tn\n");
}
