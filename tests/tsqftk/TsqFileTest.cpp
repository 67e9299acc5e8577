/*
 * Checks the table of open file records: how names and modes share records, how slots are reused,
 * and when an open or close is refused. A written file is kept apart from its target and takes its
 * place only when closed without trouble, so a failed save leaves the old contents. Reads and
 * writes go to one current file, which must be set before them. A pending error affects later
 * opens and closes, so tests clear it between cases.
 */
#include "TsqTestSupport.h"

#include "platform/Folders.h"

#include <dirent.h>
#include <functional>
#include <unistd.h>

using namespace tsqtest;

namespace
{
class TsqFiles : public TsqTest
{
};

// The count includes the two dot entries and the descriptor of the listing itself. That is the
// same in each call, so only differences between calls mean anything.
int OpenDescriptors()
{
    int n = 0;
    DIR* d = opendir("/proc/self/fd");
    while (d && readdir(d))
        ++n;
    if (d) closedir(d);
    return n;
}

int FailingRename(const char*, const char*) { return -1; }
} // namespace

TEST_F(TsqFiles, SameNameAndModeShareOneRecord)
{
    std::string path = Put("a.tsq", {1, 2, 3});
    filetsq* a = OpenFiletsq(path.c_str(), "rb");
    // The b makes no difference: rb and r both become TSQ_MODE_READ, so the second open returns
    // the first record.
    filetsq* b = OpenFiletsq(path.c_str(), "r");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, b);
    EXPECT_EQ(GetFileCounttsq(), 1);
    EXPECT_EQ(a->mode, uint32_t(TSQ_MODE_READ));
    EXPECT_EQ(a->buffersize, 8192);
}

TEST_F(TsqFiles, LowestFreeSlotIsReused)
{
    filetsq* f[3];
    for (int i = 0; i < 3; ++i)
    {
        std::string name = "f" + std::to_string(i);
        f[i] = OpenFiletsq(Put(name.c_str(), {0}).c_str(), "rb");
        ASSERT_NE(f[i], nullptr);
        EXPECT_EQ(f[i]->index, i);
    }
    CloseFiletsq(f[0]);
    CloseFiletsq(f[1]);
    EXPECT_EQ(GetFileByIndextsq(0), nullptr);
    EXPECT_FALSE(IsFileIndexValidtsq(1));
    filetsq* g = OpenFiletsq(Put("g", {0}).c_str(), "rb");
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->index, 0);
    // Only slots 0 and 2 are in use, yet the count is 3: it covers the slots up to the last used
    // one, gaps included.
    EXPECT_EQ(GetFileCounttsq(), 3);
    EXPECT_EQ(FindFileByNametsq(PathOf("g").c_str()), g);
    EXPECT_EQ(FindFileByNametsq(PathOf("G").c_str()), nullptr);
}

TEST_F(TsqFiles, ModesAndRefusals)
{
    std::string path = Put("m.tsq", {0});
    // The last mode ends in r but is refused for its length of 32 characters, which adds a code
    // ahead of ERR_INIT_FAILED. An unknown letter alone does no harm: qr further down opens for
    // reading.
    struct
    {
        const char* mode;
        std::vector<int> errors;
    } rows[] = {
        {"x+b", {ERR_INIT_FAILED}},
        {"", {ERR_INIT_FAILED}},
        {"0123456789012345678901234567890r", {ERR_STRING_TOO_LONG, ERR_INIT_FAILED}},
    };
    for (auto& row : rows)
    {
        EXPECT_EQ(OpenFiletsq(path.c_str(), row.mode), nullptr) << row.mode;
        EXPECT_EQ(ErrorCodes(), row.errors) << row.mode;
        ClearErrorstsq();
    }
    EXPECT_EQ(OpenFiletsq(nullptr, "rb"), nullptr);
    EXPECT_EQ(ErrorCodes(), std::vector<int>{ERR_INVALID_ARG});
    ClearErrorstsq();
    EXPECT_EQ(OpenFiletsq(PathOf("missing.tsq").c_str(), "rb"), nullptr);
    EXPECT_EQ(ErrorCodes(), std::vector<int>{ERR_OPENING_FILE});
    ClearErrorstsq();
    // a refused open leaves no record behind: the name opens normally afterwards
    filetsq* f = OpenFiletsq(path.c_str(), "qr");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->mode, uint32_t(TSQ_MODE_READ));
    EXPECT_EQ(GetFileCounttsq(), 1);
}

TEST_F(TsqFiles, PendingErrorRefusesEveryOpen)
{
    PushErrortsq(ERR_NO_MEM);
    EXPECT_EQ(OpenFiletsq(Put("p", {0}).c_str(), "rb"), nullptr);
    EXPECT_EQ(ErrorCodes(), (std::vector<int>{ERR_NO_MEM, ERR_INIT_FAILED}));
    EXPECT_EQ(GetFileCounttsq(), 0);
}

TEST_F(TsqFiles, TheTwoHundredFiftyThirdOpenIsRefusedAndLeavesNothingOpen)
{
    std::string path = Put("many", {0});
    std::vector<filetsq*> files;
    for (int i = 0; i < TSQ_MAX_FILES; ++i)
    {
        // one name per slot: links to the same file
        std::string name = PathOf(("l" + std::to_string(i)).c_str());
        // Each slot needs its own name, because a repeated name and mode would share one record
        // and never fill the table.
        ASSERT_EQ(link(path.c_str(), name.c_str()), 0);
        filetsq* f = OpenFiletsq(name.c_str(), "rb");
        ASSERT_NE(f, nullptr) << i;
        files.push_back(f);
    }
    int before = OpenDescriptors();
    EXPECT_EQ(OpenFiletsq(path.c_str(), "rb"), nullptr);
    EXPECT_EQ(ErrorCodes(), std::vector<int>{ERR_TOO_MANY_FILES});
    EXPECT_EQ(OpenDescriptors(), before);
    EXPECT_EQ(GetFileCounttsq(), TSQ_MAX_FILES);
}

TEST_F(TsqFiles, PendingErrorStopsCloseAllAfterTheFirstSlot)
{
    filetsq* a = OpenFiletsq(Put("a", {0}).c_str(), "rb");
    filetsq* b = OpenFiletsq(Put("b", {0}).c_str(), "rb");
    ASSERT_TRUE(a && b);
    PushErrortsq(ERR_NO_MEM);
    // With an error pending, slot 0 is still closed but the loop then stops, so b keeps its record
    // and its stream until the next call.
    CloseAllFilestsq();
    EXPECT_EQ(GetFileByIndextsq(0), nullptr);
    EXPECT_EQ(GetFileByIndextsq(1), b);
    EXPECT_NE(b->stream, nullptr);
    ClearErrorstsq();
    CloseAllFilestsq();
    EXPECT_EQ(GetFileCounttsq(), 0);
}

TEST_F(TsqFiles, WritingReplacesTheTargetOnlyWhenClosed)
{
    std::string path = Put("w.tsq", {9, 9});
    filetsq* f = OpenFiletsq(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    SetCurrentFiletsq(f);
    WriteDWordtsq(0x01020304);
    // Pushes buffered bytes out, so the check below would notice if they went to the target.
    fflush(f->stream);
    EXPECT_EQ(ReadBytes(path), (Bytes{9, 9})); // the old file stays until the close
    // The new contents wait in an unnamed file, or where the file system has none, in a hidden
    // one beside the target.
    for (const std::string& name : Files())
        EXPECT_TRUE(name == "w.tsq" || (name[0] == '.' && name.ends_with(".vyxtmp"))) << name;
    CloseFiletsq(f);
    EXPECT_EQ(GetCurrentFiletsq(), nullptr); // no dangling current file
    EXPECT_EQ(ReadBytes(path), U32(0x01020304));
    EXPECT_EQ(Files(), std::vector<std::string>{"w.tsq"});
    EXPECT_FALSE(IsErrorPendingtsq());
}

TEST_F(TsqFiles, OpeningForReadingClosesTheWriterFirst)
{
    std::string path = PathOf("rw.tsq");
    filetsq* w = OpenFiletsq(path.c_str(), "wb");
    ASSERT_NE(w, nullptr);
    SetCurrentFiletsq(w);
    WriteWordtsq(0x0102);
    // The writer is still open here. Opening the name for reading has to close it first, or the
    // two bytes would not be in the file yet.
    filetsq* r = OpenFiletsq(path.c_str(), "rb");
    ASSERT_NE(r, nullptr);
    SetCurrentFiletsq(r);
    EXPECT_EQ(ReadWordtsq(), 0x0102);
    EXPECT_EQ(GetFileCounttsq(), 1);
}

TEST_F(TsqFiles, FailedSavesLeaveTheOldFileAndNoTemporary)
{
    // Each row spoils the save in its own way and lists the codes left behind. A failed write adds
    // none: the target is kept, but the stack stays empty.
    struct
    {
        const char* what;
        std::function<void(filetsq*)> close;
        std::vector<int> errors;
    } rows[] = {
        {"error pending at the close", [](filetsq* f) { PushErrortsq(ERR_NO_MEM); CloseFiletsq(f); }, {ERR_NO_MEM}},
        {"a failed write", [](filetsq* f) { f->failed = 1; CloseFiletsq(f); }, {}},
        {"close all with an error pending",
         [](filetsq*) { PushErrortsq(ERR_NO_MEM); CloseAllFilestsq(); }, {ERR_NO_MEM}},
        {"the rename fails",
         [](filetsq* f) {
             vyxplatform::SetAtomicRenameFunction(&FailingRename);
             CloseFiletsq(f);
             // The replaced rename is shared by later closes, so it must be put back within the
             // row.
             vyxplatform::SetAtomicRenameFunction(nullptr);
         },
         {ERR_CLOSING_FILE}},
    };
    for (auto& row : rows)
    {
        std::string path = Put("keep.tsq", {7, 7, 7});
        filetsq* reader = OpenFiletsq(path.c_str(), "rb"); // takes slot 0, so the writer is not first
        filetsq* f = OpenFiletsq(path.c_str(), "wb");
        ASSERT_NE(f, nullptr) << row.what;
        SetCurrentFiletsq(f);
        WriteDWordtsq(1);
        row.close(f);
        EXPECT_EQ(ErrorCodes(), row.errors) << row.what;
        EXPECT_EQ(ReadBytes(path), (Bytes{7, 7, 7})) << row.what;
        EXPECT_EQ(Files(), std::vector<std::string>{"keep.tsq"}) << row.what;
        (void)reader;
        // The next row needs slot 0 free again and no pending error, which would refuse its opens.
        Reset();
    }
}

// Positions reached forward, backward, by a short step read over or a long one sought, and past
// the end: each read gives the byte there, and a step past the end fails the next read.
TEST_F(TsqFiles, EveryMoveOfTheReadPositionReadsTheByteThere)
{
    const std::string path = PathOf("bytes.tsq");
    Bytes bytes(3000);
    // The pattern repeats only after 251 bytes, so a read slightly off gives another value.
    // Position 100 holds 700 % 251 = 198.
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = uint8_t(i * 7 % 251);
    WriteBytes(path, bytes);
    filetsq* r = OpenFiletsq(path.c_str(), "rb");
    ASSERT_NE(r, nullptr);
    SetCurrentFiletsq(r);
    // A read moves on by one, so going from 0 to 1 is no move at all. The last two entries are
    // both 1513, which makes the final step one byte back.
    for (int32_t at : {0, 1, 7, 7 + 512, 100, 2999, 5, 1000 + 513, 1513})
    {
        SCOPED_TRACE(at);
        SetFilePositiontsq(at);
        EXPECT_EQ(GetFilePositiontsq(), at);
        EXPECT_EQ(ReadUBytetsq(), bytes[size_t(at)]);
        ASSERT_FALSE(IsErrorPendingtsq());
    }
    // The file ends at 3000, so 3100 lies 100 past the end. Setting the position raises nothing;
    // the read does.
    SetFilePositiontsq(2990);
    SetFilePositiontsq(3100); // a short step over the end
    EXPECT_FALSE(IsErrorPendingtsq());
    ReadUBytetsq();
    EXPECT_TRUE(IsErrorPendingtsq());
    ClearErrorstsq();
    SetFilePositiontsq(4);
    EXPECT_EQ(ReadUBytetsq(), bytes[4]);
    EXPECT_FALSE(IsErrorPendingtsq());
}
