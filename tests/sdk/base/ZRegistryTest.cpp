/*
 * Drives registry access through ZRegistryKey and ZRegistryPreferences against a store kept in a
 * file under a temporary home. The fixture resets the store path around each test, while KeyExists
 * looks at the store through the plain registry calls, independent of the classes under test. A
 * key object has to Connect to a root before it creates or opens a key, whereas preferences go
 * straight to Open. The last test points the store at its own file again to prove that values were
 * really written out.
 */
#include "sdk/base/ZRegistry.h"

#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <unistd.h>

using namespace vyxplugins_200602_ZBaselib;
using namespace vyxplatform;

namespace
{
// GoogleTest builds a new fixture object for each test, so mHome is constructed before SetUp and
// destroyed after TearDown. Both store resets therefore run while the temporary home is in place.
class RegistryTest : public ::testing::Test
{
protected:
    void SetUp() override { RegSetStoreFile(nullptr); } // under the temporary XDG_CONFIG_HOME
    void TearDown() override { RegSetStoreFile(nullptr); }
    // RegOpenKeyExA opens but never creates, so asking whether a key exists cannot bring it into
    // being. The tests for "a read must not create the group" depend on that.
    static bool KeyExists(const char* path)
    {
        HKEY key = nullptr;
        if (RegOpenKeyExA(HKEY_CURRENT_USER, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
        RegCloseKey(key);
        return true;
    }
    vyxtest::TempHome mHome;
};
} // namespace

TEST_F(RegistryTest, Connect)
{
    ZRegistryKey key;
    // A machine name is refused with 6, ERROR_INVALID_HANDLE, and leaves no root key behind; a
    // null name means the local machine.
    EXPECT_FALSE(key.Connect(HKEY_CURRENT_USER, "remote"));
    EXPECT_EQ(key.GetLastError(), 6);
    EXPECT_EQ(key.GetRootKey(), nullptr);
    ASSERT_TRUE(key.Connect(HKEY_LOCAL_MACHINE, nullptr));
    char host[256] = {};
    // One byte is held back because gethostname need not terminate a name it had to cut; the
    // zeroed last byte then ends the string.
    gethostname(host, sizeof host - 1);
    EXPECT_STREQ(key.GetMachineName(), host);
    EXPECT_STREQ(key.GetRootName(), "HKEY_LOCAL_MACHINE");
    EXPECT_TRUE(key.Close());
    EXPECT_TRUE(key.Close());
    EXPECT_FALSE(key.Connect(HKEY_LOCAL_MACHINE, "elsewhere"));
    EXPECT_EQ(key.GetLastError(), 6);
    // The null path is reported as 87, ERROR_INVALID_PARAMETER, replacing the 6 left by the failed
    // Connect.
    EXPECT_FALSE(key.CreateKey(nullptr, nullptr, 0, KEY_ALL_ACCESS, nullptr, nullptr));
    EXPECT_EQ(key.GetLastError(), 87);
}

TEST_F(RegistryTest, KeyValuesAndInformation)
{
    ZRegistryKey key;
    ASSERT_TRUE(key.Connect(HKEY_CURRENT_USER, nullptr));
    DWORD disposition = 0;
    ASSERT_TRUE(key.CreateKey("Software\\VyxTest", "cls", 0, KEY_ALL_ACCESS, nullptr, &disposition));
    EXPECT_EQ(disposition, DWORD(REG_CREATED_NEW_KEY));
    EXPECT_STREQ(key.GetSubKeyPath(), "Software\\VyxTest");
    EXPECT_TRUE(key.WriteDWORD("n", 42));
    EXPECT_TRUE(key.WriteString("s", "text"));
    // The refused null must not disturb the stored value: the count below is still 2 and "s" still
    // reads "text".
    EXPECT_FALSE(key.WriteString("s", nullptr));
    EXPECT_EQ(key.GetLastError(), 87);
    // The same object moves from the created key to a read-only one with no Close in between.
    ASSERT_TRUE(key.OpenKey("Software\\VyxTest", KEY_READ));
    EXPECT_EQ(key.GetValueCount(), 2u);
    EXPECT_STREQ(key.GetClassName(), "cls");
    DWORD n = 0;
    EXPECT_TRUE(key.ReadDWORD("n", n));
    EXPECT_EQ(n, 42u);
    ZString s;
    EXPECT_TRUE(key.ReadString("s", s));
    EXPECT_STREQ(s, "text");
    EXPECT_FALSE(key.ReadDWORD("s", n)); // not a number
    EXPECT_FALSE(key.ReadString("missing", s));
    // Error 2 is ERROR_FILE_NOT_FOUND. The failed read also empties s, which held "text" from the
    // read before.
    EXPECT_EQ(key.GetLastError(), 2);
    EXPECT_STREQ(s, "");
    EXPECT_TRUE(key.Close());
    EXPECT_EQ(key.GetOpenKey(), nullptr);
}

TEST_F(RegistryTest, LongStringFailsAndEmpties)
{
    ZRegistryKey key;
    ASSERT_TRUE(key.Connect(HKEY_CURRENT_USER, nullptr));
    ASSERT_TRUE(key.CreateKey("Software\\VyxTest", nullptr, 0, KEY_ALL_ACCESS, nullptr, nullptr));
    // 2047 characters and a terminator make 2048 bytes, the most ReadString takes. One character
    // more can still be written, but not read back.
    std::string fits(2047, 'a'), tooLong(2048, 'b');
    ASSERT_TRUE(key.WriteString("fits", fits.c_str()));
    ASSERT_TRUE(key.WriteString("long", tooLong.c_str()));
    ZString out("old");
    EXPECT_TRUE(key.ReadString("fits", out));
    EXPECT_EQ(std::string(out.Buffer()), fits);
    EXPECT_FALSE(key.ReadString("long", out));
    EXPECT_STREQ(out, "");
    key.Close();
}

TEST_F(RegistryTest, PreferencesPathsDefaultsAndBitExactFloats)
{
    ZRegistryPreferences prefs;
    // An empty second name adds nothing to the base path, not even a trailing backslash.
    ASSERT_TRUE(prefs.Open("Software\\Vyx", ""));
    EXPECT_STREQ(prefs.GetBasePath(), "Software\\Vyx");
    EXPECT_TRUE(KeyExists("Software\\Vyx"));
    ASSERT_TRUE(prefs.Open("Software\\Vyx", "Plugin"));
    EXPECT_STREQ(prefs.GetGroupPath("Export"), "Software\\Vyx\\Plugin\\Export");
    EXPECT_TRUE(KeyExists("Software\\Vyx\\Plugin"));

    EXPECT_EQ(prefs.GetInt("Export", "eEXPORT_NURBS_STEP", 17), 17);
    EXPECT_FALSE(KeyExists("Software\\Vyx\\Plugin\\Export")) << "a read must not create the group";
    ZString text;
    EXPECT_STREQ(prefs.GetString("Export", "Name", "dflt", text), "dflt");

    EXPECT_TRUE(prefs.SetInt("Export", "eEXPORT_NURBS_STEP", -5));
    EXPECT_TRUE(KeyExists("Software\\Vyx\\Plugin\\Export"));
    EXPECT_EQ(prefs.GetInt("Export", "eEXPORT_NURBS_STEP", 17), -5);
    // These are values that a conversion through decimal text or a comparison with == could spoil:
    // negative zero, the smallest denormal, a value near the float maximum and NaN.
    const float floats[] = {1.5f, -0.0f, std::numeric_limits<float>::denorm_min(), 3.4e38f,
                            std::numeric_limits<float>::quiet_NaN()};
    for (float f : floats)
    {
        ASSERT_TRUE(prefs.SetFloat("Import", "f", f));
        float back = prefs.GetFloat("Import", "f", 0.25f);
        // Bytes are compared because NaN differs from itself under == while -0.0f equals 0.0f. The
        // default 0.25f is not in the list, so falling back to it would show.
        EXPECT_EQ(std::memcmp(&back, &f, 4), 0) << f;
    }
    EXPECT_TRUE(prefs.SetString("Import", "Path", "C:\\maps\\a b"));
    EXPECT_TRUE(prefs.Close());
    EXPECT_TRUE(prefs.Close());

    // A new store on the same file, as after a restart.
    char file[1024];
    RegGetStoreFile(file, sizeof file);
    RegSetStoreFile(file);
    ZRegistryPreferences again;
    ASSERT_TRUE(again.Open("Software\\Vyx", "Plugin"));
    EXPECT_EQ(again.GetInt("Export", "eEXPORT_NURBS_STEP", 17), -5);
    // The loop stored NaN last under "f". With a default of 0.0f, a NaN here can only have come
    // from the file.
    float back = again.GetFloat("Import", "f", 0.0f);
    EXPECT_TRUE(std::isnan(back));
    EXPECT_STREQ(again.GetString("Import", "Path", "", text), "C:\\maps\\a b");
    again.Close();
}
