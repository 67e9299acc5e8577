// A failed write names its real reason: "no space" only for a full disk or quota, the write
// error with the system's text for any other failure.
#include "sdk/io/ZVyx.h"
#include "sdk/io/ZVyxChainedStream.h"
#include "sdk/io/ZVyxErrors.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/stat.h>

using namespace vyxplugins_200602;
using namespace vyxplugins_200602_ZBaselib;

TEST(ZVyxWriteFailure, TheSinkKeepsNoSpaceForAFullDiskOnly)
{
    const struct
    {
        int reason;
        int code;
        const char* text;
    } cases[] = {
        {0, ZVyxErrorCodes::eNoSpace, "No space left on device"}, // a full memory buffer
        {ENOSPC, ZVyxErrorCodes::eNoSpace, "No space left on device"},
        {EDQUOT, ZVyxErrorCodes::eNoSpace, "No space left on device"},
        {EIO, ZVyxErrorCodes::eWriteError, "Write error: Input/output error"},
        {EFBIG, ZVyxErrorCodes::eWriteError, "Write error: File too large"},
    };
    for (const auto& c : cases)
    {
        ZErrorStatus status(kVyxFileErrors, ZVyxErrorCodes::kCount);
        ZVyxErrorSink sink(status);
        sink.SetWriteFailure(c.reason);
        EXPECT_EQ(status.GetErrorCode(), c.code) << c.reason;
        EXPECT_STREQ(status.GetErrorText(), c.text);
    }
}

// The stream keeps the reason of the layer below, whether the failure shows in a large write
// that goes straight down or only when the C library's buffer is flushed at the end.
TEST(ZVyxWriteFailure, TheStreamRecordsTheSystemsReason)
{
    vyxtest::TempHome home;
    const std::string readOnly = home.Path() + "/kept.bin";
    std::ofstream(readOnly) << "old contents";
    const struct
    {
        const char* path;
        const char* mode;
        size_t count;
        int reason;
    } cases[] = {
        {"/dev/full", "wb", 10, ENOSPC},
        {"/dev/full", "wb", ZVyxStream::kBufferSize + 1, ENOSPC},
        {readOnly.c_str(), "rb", 10, EBADF},
        {readOnly.c_str(), "rb", ZVyxStream::kBufferSize + 1, EBADF},
    };
    const std::vector<char> bytes(ZVyxStream::kBufferSize + 1, 'x');
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.path) + " " + std::to_string(c.count));
        ZChainedFile file(0, nullptr, kAccessClosed, false);
        ASSERT_TRUE(file.Open(c.path, c.mode));
        ZVyxChainedStream stream;
        stream.mFile = &file;
        stream.Write(bytes.data(), c.count);
        stream.Flush();
        stream.GetSize();
        EXPECT_TRUE(stream.HasWriteError());
        EXPECT_EQ(stream.GetWriteReason(), c.reason);
        file.Close();
        stream.ClearWriteError();
        EXPECT_EQ(stream.GetWriteReason(), 0);
    }
    std::ifstream in(readOnly);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "old contents");
}

// A folder that takes the target's name while the file is written: the close cannot put the file
// in its place and says so, leaving the folder and no stray file.
TEST(ZVyxWriteFailure, AFolderMadeAtTheTargetMeanwhileIsFileNotCreated)
{
    vyxtest::TempHome home;
    const std::string folder = home.Path() + "/out";
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    const std::string target = folder + "/scene.vyx";
    ZVyx file;
    ASSERT_TRUE(file.FileCreate(target.c_str(), true, false, nullptr));
    ASSERT_EQ(mkdir(target.c_str(), 0755), 0);
    file.FieldWriteNamedI("Main", 1);
    EXPECT_FALSE(file.FileClose());
    EXPECT_EQ(file.GetLastErrorID(), ZVyxErrorCodes::eNotCreated);
    EXPECT_NE(std::string(file.GetLastErrorString()).find(target), std::string::npos) << file.GetLastErrorString();
    struct stat st{};
    ASSERT_EQ(stat(target.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        left.push_back(entry.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"scene.vyx"});
}
