/*
 * Runs the registry calls against a real store file in a temporary home and checks them from two
 * sides: what the calls hand back, and the text that ends up in the file. The store path is state
 * shared by the whole process, so the fixture points it at the default path before a test and
 * again after it. Setting the path anew also stands in for a restart, since it makes the store
 * read its file again. The later tests cover the failure side: a save that cannot finish, nested
 * batches and a damaged file.
 */
#include "platform/Registry.h"

#include "platform/Folders.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

using namespace vyxplatform;

namespace
{
// mHome is built with the fixture, before SetUp, so the folder environment is already the
// temporary one when the default store path is taken. It is destroyed after TearDown, which lets
// the store go back to its default path while the folder still exists.
class RegistryStore : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mFile = mHome.Path() + "/config/vyx/registry.txt";
        RegSetStoreFile(nullptr); // the default path, under the temporary XDG_CONFIG_HOME
    }
    void TearDown() override { RegSetStoreFile(nullptr); }
    // Gives the whole store file as text. A file that does not exist reads as an empty string, so
    // a failed find in the text can also mean that nothing was saved.
    std::string ReadFile() const
    {
        std::ifstream in(mFile);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    vyxtest::TempHome mHome;
    std::string mFile;
};
} // namespace

// RegSetStoreFile(nullptr) in SetUp selects the default path; this pins that path to the project's
// folder under the config home, which the other tests rely on when they read mFile directly.
TEST_F(RegistryStore, DefaultFileLivesUnderConfigHome)
{
    char path[1024];
    RegGetStoreFile(path, sizeof path);
    EXPECT_EQ(std::string(path), mFile);
    EXPECT_EQ(GetProjectConfigFolder(), mHome.Path() + "/config/vyx");
}

TEST_F(RegistryStore, CreateSetQueryAndSurviveRestart)
{
    HKEY key = nullptr;
    DWORD disposition = 0;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Vyx\\Options", 0, "", 0, KEY_ALL_ACCESS, nullptr,
                              &key, &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, DWORD(REG_CREATED_NEW_KEY));
    // The top bit is set, so a value that went through a signed number on its way to the file or
    // back would show up here.
    DWORD number = 0xDEADBEEF;
    ASSERT_EQ(RegSetValueExA(key, "Count", 0, REG_DWORD, reinterpret_cast<BYTE*>(&number), 4), ERROR_SUCCESS);
    // Holds a quote, a backslash and a line break, the characters that would break a quoted value
    // on one line of the file unless they are escaped. With its closing null it is 14 bytes.
    const char text[] = "say \"hi\"\\\nbye";
    ASSERT_EQ(RegSetValueExA(key, "Text", 0, REG_SZ, reinterpret_cast<const BYTE*>(text), sizeof text),
              ERROR_SUCCESS);
    const BYTE blob[] = {0, 1, 2, 255};
    ASSERT_EQ(RegSetValueExA(key, "Blob", 0, REG_BINARY, blob, 4), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    // The key line is followed directly by its first value, with the number as eight lower-case
    // hex digits.
    EXPECT_NE(ReadFile().find("[HKEY_CURRENT_USER\\Software\\Vyx\\Options]\n\"Count\"=dword:deadbeef\n"),
              std::string::npos)
        << ReadFile();

    RegSetStoreFile(mFile.c_str()); // a new store on the same file, as after a restart
    // Path and value name are given in another case than at creation: lookups ignore case, while
    // the file keeps the spelling first given.
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "software\\VYX\\options", 0, KEY_READ, &key), ERROR_SUCCESS);
    DWORD type = 0, size = 4, value = 0;
    ASSERT_EQ(RegQueryValueExA(key, "count", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size),
              ERROR_SUCCESS);
    EXPECT_EQ(type, DWORD(REG_DWORD));
    EXPECT_EQ(value, 0xDEADBEEFu);
    char buf[64] = {};
    // The size is both input and output: it goes in as the room in the buffer and comes back as
    // the bytes stored, so it has to be set again before the next query.
    size = sizeof buf;
    ASSERT_EQ(RegQueryValueExA(key, "Text", nullptr, &type, reinterpret_cast<BYTE*>(buf), &size),
              ERROR_SUCCESS);
    EXPECT_EQ(type, DWORD(REG_SZ));
    EXPECT_EQ(size, DWORD(sizeof text));
    EXPECT_STREQ(buf, text);
    BYTE got[8];
    size = sizeof got;
    ASSERT_EQ(RegQueryValueExA(key, "Blob", nullptr, &type, got, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, DWORD(REG_BINARY));
    ASSERT_EQ(size, 4u);
    EXPECT_EQ(std::memcmp(got, blob, 4), 0);
    // A small buffer reports the size needed.
    size = 3;
    EXPECT_EQ(RegQueryValueExA(key, "Text", nullptr, &type, reinterpret_cast<BYTE*>(buf), &size),
              ERROR_MORE_DATA);
    // The full 14 bytes with the closing null, not the 3 offered, so that a caller can allocate
    // and ask again.
    EXPECT_EQ(size, DWORD(sizeof text));
    // Opened for reading: writes are refused.
    EXPECT_EQ(RegSetValueExA(key, "Count", 0, REG_DWORD, reinterpret_cast<BYTE*>(&number), 4),
              ERROR_ACCESS_DENIED);
    RegCloseKey(key);
}

TEST_F(RegistryStore, MissingKeysAndValues)
{
    // Starts as a non-null value, so the null check below proves that the failed open cleared the
    // handle itself.
    HKEY key = reinterpret_cast<HKEY>(1);
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Nothing", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(key, nullptr);
    struct stat st;
    EXPECT_NE(stat(mFile.c_str(), &st), 0) << "a failed open must not create the store";
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "A", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    DWORD size = 4, v = 0;
    EXPECT_EQ(RegQueryValueExA(key, "none", nullptr, nullptr, reinterpret_cast<BYTE*>(&v), &size),
              ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    // A closed handle is recognised as such: both a second close and a query through it return an
    // error instead of reaching the key.
    EXPECT_EQ(RegCloseKey(key), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegQueryValueExA(key, "none", nullptr, nullptr, reinterpret_cast<BYTE*>(&v), &size),
              ERROR_INVALID_HANDLE);
}

// A machine name is refused and leaves the result null. A null name means the local machine and
// gives back the predefined root itself, not a new handle.
TEST_F(RegistryStore, RemoteConnectionRefused)
{
    HKEY root = nullptr;
    EXPECT_EQ(RegConnectRegistryA("\\\\other", HKEY_LOCAL_MACHINE, &root), ERROR_INVALID_HANDLE);
    EXPECT_EQ(root, nullptr);
    EXPECT_EQ(RegConnectRegistryA(nullptr, HKEY_LOCAL_MACHINE, &root), ERROR_SUCCESS);
    EXPECT_EQ(root, HKEY_LOCAL_MACHINE);
}

TEST_F(RegistryStore, InfoAndEnumeration)
{
    HKEY key = nullptr, sub = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, "cls", 0,
                              KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(RegCreateKeyExA(key, "Child1", 0, "", 0, KEY_ALL_ACCESS, nullptr, &sub, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(sub);
    // Creates two levels in one call. Deeper is a grandchild of key, so it must not add to the
    // count of two subkeys.
    ASSERT_EQ(RegCreateKeyExA(key, "Child22\\Deeper", 0, "", 0, KEY_ALL_ACCESS, nullptr, &sub, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(sub);
    RegSetValueExA(key, "\\Device\\Serial0", 0, REG_SZ, reinterpret_cast<const BYTE*>("COM3"), 5);
    RegSetValueExA(key, "\\Device\\Serial1", 0, REG_SZ, reinterpret_cast<const BYTE*>("COM12"), 6);
    char cls[16];
    DWORD clsLen = sizeof cls, subKeys = 0, maxSub = 0, values = 0, maxName = 0, maxData = 0;
    FILETIME ft{};
    ASSERT_EQ(RegQueryInfoKeyA(key, cls, &clsLen, nullptr, &subKeys, &maxSub, nullptr, &values, &maxName,
                               &maxData, nullptr, &ft),
              ERROR_SUCCESS);
    EXPECT_STREQ(cls, "cls");
    EXPECT_EQ(subKeys, 2u);
    // Lengths of names leave out the closing null: "Child22" is 7 and "\Device\Serial0" is 15.
    // Data sizes include it: "COM12" is 5 characters and a null, so 6.
    EXPECT_EQ(maxSub, 7u);
    EXPECT_EQ(values, 2u);
    EXPECT_EQ(maxName, 15u);
    EXPECT_EQ(maxData, 6u);
    EXPECT_NE(ft.dwHighDateTime, 0u);
    char name[32];
    BYTE data[32];
    DWORD nameLen, dataLen, type;
    std::string seen;
    for (DWORD i = 0;; ++i)
    {
        // Both sizes are overwritten by the call with the lengths found, so they are set back to
        // the full buffers on each pass.
        nameLen = sizeof name;
        dataLen = sizeof data;
        LONG rc = RegEnumValueA(key, i, name, &nameLen, nullptr, &type, data, &dataLen);
        // The end of the list is told by this code alone; another error stops the test at the
        // assertion below, so the loop cannot run on.
        if (rc == ERROR_NO_MORE_ITEMS) break;
        ASSERT_EQ(rc, ERROR_SUCCESS);
        EXPECT_EQ(nameLen, std::strlen(name));
        seen += std::string(reinterpret_cast<char*>(data)) + ";";
    }
    EXPECT_EQ(seen, "COM3;COM12;");
    RegCloseKey(key);
}

TEST_F(RegistryStore, FailedSaveChangesNothing)
{
    // A folder in place of the store file: the rename fails, the change is undone.
    ASSERT_TRUE(MakeFolderPath(mFile));
    RegSetStoreFile(mFile.c_str());
    HKEY key = nullptr;
    EXPECT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "X", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_WRITE_FAULT);
    // The key must be gone from memory too, or the program would go on with a key that the next
    // start does not find.
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "X", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
}

// Batches nest: changes are visible to queries at once, but the file is written when the outermost
// batch ends. The test then repeats a batch without a real change, and one whose write fails.
TEST_F(RegistryStore, BatchWritesTheFileOnceAtItsEnd)
{
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "B", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    const std::string before = ReadFile();
    EXPECT_EQ(RegEndBatch(), ERROR_INVALID_PARAMETER); // none open
    ASSERT_EQ(RegBeginBatch(), ERROR_SUCCESS);
    ASSERT_EQ(RegBeginBatch(), ERROR_SUCCESS);
    DWORD one = 1, two = 2, v = 0, size = 4;
    EXPECT_EQ(RegSetValueExA(key, "one", 0, REG_DWORD, reinterpret_cast<BYTE*>(&one), 4), ERROR_SUCCESS);
    EXPECT_EQ(RegSetValueExA(key, "two", 0, REG_DWORD, reinterpret_cast<BYTE*>(&two), 4), ERROR_SUCCESS);
    // Still inside both batches, so this value can come from memory alone; the file does not have
    // it yet.
    EXPECT_EQ(RegQueryValueExA(key, "two", nullptr, nullptr, reinterpret_cast<BYTE*>(&v), &size), ERROR_SUCCESS);
    EXPECT_EQ(v, 2u);
    EXPECT_EQ(RegEndBatch(), ERROR_SUCCESS);
    EXPECT_EQ(ReadFile(), before); // the inner end writes nothing
    EXPECT_EQ(RegEndBatch(), ERROR_SUCCESS);
    const std::string written = ReadFile();
    EXPECT_NE(written.find("\"two\"=dword:00000002"), std::string::npos);
    // The same values again: the file is not rewritten, not even its write times.
    ASSERT_EQ(RegBeginBatch(), ERROR_SUCCESS);
    EXPECT_EQ(RegSetValueExA(key, "one", 0, REG_DWORD, reinterpret_cast<BYTE*>(&one), 4), ERROR_SUCCESS);
    EXPECT_EQ(RegEndBatch(), ERROR_SUCCESS);
    EXPECT_EQ(ReadFile(), written);
    RegCloseKey(key);

    // A batch whose write fails leaves the store as the file holds it.
    SetAtomicRenameFunction([](const char*, const char*) { return -1; });
    ASSERT_EQ(RegBeginBatch(), ERROR_SUCCESS);
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "B", 0, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
    // Changes "one" from 1 to 2 in memory; the failed end below has to take it back to 1.
    EXPECT_EQ(RegSetValueExA(key, "one", 0, REG_DWORD, reinterpret_cast<BYTE*>(&two), 4), ERROR_SUCCESS);
    EXPECT_EQ(RegEndBatch(), ERROR_WRITE_FAULT);
    // The replaced rename function would stay in force for later saves, so it is put back as soon
    // as the failing one is done.
    SetAtomicRenameFunction(nullptr);
    size = 4;
    // The handle opened inside the failed batch still works after the store has been taken back.
    EXPECT_EQ(RegQueryValueExA(key, "one", nullptr, nullptr, reinterpret_cast<BYTE*>(&v), &size), ERROR_SUCCESS);
    EXPECT_EQ(v, 1u);
    RegCloseKey(key);
}

TEST_F(RegistryStore, DamagedFileLinesAreSkipped)
{
    ASSERT_TRUE(MakeFolderPath(mHome.Path() + "/config/vyx"));
    {
        std::ofstream out(mFile);
        // One kind of damage per line: text before a key, a bad digit in a number, a string
        // without its end, a bad digit in hex data, an unknown root, and a name without its end.
        // "b" alone is whole. "e" is well formed, but it stands under the refused root and must
        // not fall to K before it.
        out << "garbage\n[HKEY_CURRENT_USER\\K]\n\"a\"=dword:0000000x\n\"b\"=dword:00000010\n\"c\"="
               "\"unterminated\n"
               "\"d\"=hex(3):0g\n[NOROOT\\K]\n\"e\"=dword:00000001\n\"f\n";
    }
    RegSetStoreFile(mFile.c_str());
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "K", 0, KEY_READ, &key), ERROR_SUCCESS);
    // Starts at a wrong count, so the 1 expected below must have been written by the query.
    DWORD values = 9;
    RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, nullptr, nullptr,
                     nullptr, nullptr);
    EXPECT_EQ(values, 1u);
    DWORD v = 0, size = 4;
    EXPECT_EQ(RegQueryValueExA(key, "b", nullptr, nullptr, reinterpret_cast<BYTE*>(&v), &size),
              ERROR_SUCCESS);
    EXPECT_EQ(v, 16u);
    RegCloseKey(key);
}
