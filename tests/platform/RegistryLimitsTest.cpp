// The registry store against files it cannot keep whole: a store over its 64 MB cap is refused,
// never loaded in part and saved without the rest; many values of one key load whole.
#include "platform/Registry.h"

#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iomanip>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

using namespace vyxplatform;

TEST(RegistryLimits, StoreOverTheCapIsRefusedAndLeftAlone)
{
    vyxtest::TempHome home;
    const std::string file = home.Path() + "/registry.txt";
    {
        std::ofstream out(file);
        out << "[HKEY_CURRENT_USER\\Software\\Vyx]\n\"Kept\"=dword:00000001\n";
    }
    // Sparse: 64 MB and one byte, the first lines readable.
    ASSERT_EQ(truncate(file.c_str(), (64L << 20) + 1), 0);
    struct stat before;
    ASSERT_EQ(stat(file.c_str(), &before), 0);
    RegSetStoreFile(file.c_str());
    HKEY key = nullptr;
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Vyx", 0, KEY_READ, &key), ERROR_BADDB);
    EXPECT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\New", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              &key, nullptr),
              ERROR_BADDB);
    DWORD value = 2;
    EXPECT_EQ(RegSetValueExA(HKEY_CURRENT_USER, "Root", 0, REG_DWORD, reinterpret_cast<BYTE*>(&value), 4),
              ERROR_BADDB);
    struct stat after;
    ASSERT_EQ(stat(file.c_str(), &after), 0);
    EXPECT_EQ(after.st_size, before.st_size);
    EXPECT_EQ(after.st_ino, before.st_ino); // not replaced
    RegSetStoreFile(nullptr);
}

TEST(RegistryLimits, ManyValuesOfOneKeyLoadWholeAndLaterOnesWin)
{
    vyxtest::TempHome home;
    const std::string file = home.Path() + "/registry.txt";
    {
        std::ofstream out(file);
        out << "[HKEY_CURRENT_USER\\Software\\Vyx]\n";
        for (int i = 0; i < 5000; ++i)
            out << "\"v" << i << "\"=dword:" << std::hex << std::setw(8) << std::setfill('0') << (0x1000 + i)
                << std::dec << "\n";
        out << "\"V17\"=dword:00000011\n"; // the same name in other case replaces the first
    }
    RegSetStoreFile(file.c_str());
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Vyx", 0, KEY_READ, &key), ERROR_SUCCESS);
    DWORD count = 0;
    ASSERT_EQ(RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &count, nullptr,
                               nullptr, nullptr, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(count, 5000u);
    for (int i : {0, 17, 4999})
    {
        DWORD value = 0, size = 4, type = 0;
        ASSERT_EQ(RegQueryValueExA(key, ("v" + std::to_string(i)).c_str(), nullptr, &type,
                                   reinterpret_cast<BYTE*>(&value), &size),
                  ERROR_SUCCESS);
        EXPECT_EQ(value, i == 17 ? 0x11u : DWORD(0x1000 + i));
    }
    char name[16];
    DWORD nameLength = sizeof name;
    ASSERT_EQ(RegEnumValueA(key, 17, name, &nameLength, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
    EXPECT_STREQ(name, "V17"); // in its first place, under the last name given
    RegCloseKey(key);
    RegSetStoreFile(nullptr);
}
