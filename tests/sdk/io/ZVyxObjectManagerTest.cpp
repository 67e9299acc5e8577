/*
 * Covers the shared event dispatcher and the temporary file manager that reacts to it. A receiver
 * is registered with a callback under one event id, and Post then passes it a code and a file
 * pointer. The temporary file manager collects names with a delete flag. Its release, called
 * directly or caused by an event, empties the list and deletes flagged files unless it is set to
 * keep them.
 */
#include "sdk/io/ZVyxObjectManager.h"

#include "sdk/base/ZFileUtils.h"
#include "tests/support/TempFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

using namespace vyxplugins_200602;
using vyxtest::Spill;

namespace
{
// What the callback last received. The starting values differ from what the test posts, so a
// callback that never ran is noticed.
struct Seen
{
    int calls = 0;
    int code = -1;
    void* file = nullptr;
};

// The receiver comes back as the untyped pointer given to Register, so that must have been a Seen
// for the cast to hold.
void Record(void* receiver, int event, void* argument)
{
    auto* seen = static_cast<Seen*>(receiver);
    auto* e = static_cast<ZVyxObjectManagerEvent*>(argument);
    EXPECT_EQ(event, kVyxObjectManagerEventId);
    ++seen->calls;
    seen->code = e->mCode;
    seen->file = e->mFileObject;
}

bool Exists(const std::string& path)
{
    // The status is taken without following links, so a link whose target is gone still counts as
    // existing.
    return std::filesystem::exists(std::filesystem::symlink_status(path));
}
} // namespace

TEST(ZVyxObjectManager, ServesOnlyItsEventId)
{
    ZVyxObjectManager* manager = ZVyxObjectManager::GetInstance();
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(manager, ZVyxObjectManager::GetInstance());
    EXPECT_EQ(manager->GetInterface(3), manager);
    EXPECT_EQ(manager->GetInterface(7), nullptr);

    Seen seen, other;
    EXPECT_FALSE(manager->Register(1234, &other, Record, 0x7fffffff));
    ASSERT_TRUE(manager->Register(kVyxObjectManagerEventId, &seen, Record, 0x7fffffff));
    // Only the address matters: it stands in for a file object and is compared, not read.
    int file = 0;
    ZVyxObjectManager::Post(&file, kVyxEventWrongPassword);
    EXPECT_EQ(seen.calls, 1);
    EXPECT_EQ(seen.code, kVyxEventWrongPassword);
    EXPECT_EQ(seen.file, &file);
    EXPECT_EQ(other.calls, 0);

    // A wrong id removes nothing, so the registration is still there for the next call to remove.
    EXPECT_FALSE(manager->Unregister(1234, &seen, Record));
    EXPECT_TRUE(manager->Unregister(kVyxObjectManagerEventId, &seen, Record));
    // The count stays at 1, which shows that the callback is no longer called.
    ZVyxObjectManager::Post(&file, kVyxEventWrongPassword);
    EXPECT_EQ(seen.calls, 1);
}

class TemporaryFiles : public vyxtest::TempFileTest
{
};

TEST_F(TemporaryFiles, AddKeepsTheFirstEntryOfAName)
{
    ZTemporaryFileManager files;
    std::string name = PathOf("media/a.tif");
    std::filesystem::create_directories(PathOf("media"));
    Spill(name, "x");
    files.Add(name.c_str(), true);
    files.Add(name.c_str(), false);
    EXPECT_EQ(files.GetCount(), 1);
    files.SetKeepFiles(false);
    files.ReleaseAll(); // the first flag (delete) holds
    EXPECT_EQ(files.GetCount(), 0);
    EXPECT_FALSE(Exists(name));
}

TEST_F(TemporaryFiles, ReleaseDeletesFlaggedFilesAndTheFolderOnceEmpty)
{
    std::filesystem::create_directories(PathOf("m1"));
    std::filesystem::create_directories(PathOf("m2"));
    const std::string a = PathOf("m1/a.tif"), b = PathOf("m1/b.tif"), c = PathOf("m2/c.tif");
    for (const std::string& name : {a, b, c})
        Spill(name, "x");
    {
        // This manager leaves a.tif on disk, and the second one below can then delete it.
        ZTemporaryFileManager files; // kept by default: nothing touched
        files.Add(a.c_str(), true);
        files.ReleaseAll();
        EXPECT_TRUE(Exists(a));
    }
    ZTemporaryFileManager files;
    files.SetKeepFiles(false);
    files.Add(a.c_str(), true);
    files.Add(b.c_str(), true);
    // Without the delete flag c.tif stays, and so does its folder m2, while m1 goes once both of
    // its files are deleted.
    files.Add(c.c_str(), false);
    files.ReleaseAll();
    EXPECT_FALSE(Exists(a));
    EXPECT_FALSE(Exists(b));
    EXPECT_FALSE(Exists(PathOf("m1")));
    EXPECT_TRUE(Exists(c));
}

TEST_F(TemporaryFiles, ReleaseEventEmptiesTheManagerOtherCodesDoNot)
{
    ZTemporaryFileManager files;
    files.Add(PathOf("nothing.tif").c_str(), false);
    // The test registers nothing itself, so the manager must have signed up for the events on its
    // own. This code reaches it and must leave the list alone.
    ZVyxObjectManager::Post(nullptr, kVyxEventWrongPassword);
    EXPECT_EQ(files.GetCount(), 1);
    ZVyxObjectManager::Post(nullptr, kVyxEventReleaseTemporaryFiles);
    EXPECT_EQ(files.GetCount(), 0);
}
