/*
 * Checks how a take's name becomes a file name, which names count as bare, and how the named file
 * is opened beside the scene. The first two tests work on strings alone. The fixture puts real
 * files on disk, so that a name can be refused although the file it points to exists.
 */
#include "sdk/formats/vyx/ZVyxTakeFiles.h"
#include "tests/support/TempFiles.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace vyxplugins_200602;

TEST(ZVyxTakeFiles, FileNameReplacesBlanksAndTabs)
{
    // Blanks and tabs are replaced one for one, not collapsed: two spaces give two underscores. An
    // empty name still gets the extension.
    EXPECT_STREQ(MakeTakeFileName("Walk  fast\tloop").Buffer(), "Walk__fast_loop.tak");
    EXPECT_STREQ(MakeTakeFileName("Take 001").Buffer(), "Take_001.tak");
    EXPECT_STREQ(MakeTakeFileName("").Buffer(), ".tak");
}

TEST(ZVyxTakeFiles, OnlyBareNamesAreTaken)
{
    struct Case
    {
        // A leading ".." is fine as part of a longer name; only "." and ".." as the whole name are
        // refused. A backslash counts as a separator just as a slash does.
        const char* name;
        bool bare;
    } cases[] = {{"Walk.tak", true},     {"..walk.tak", true},     {"../x.tak", false},
                 {"/etc/passwd", false}, {"sub/x.tak", false},     {"..\\x.tak", false},
                 {"..", false},          {".", false},             {"", false},
                 {"C:\\x.tak", false}};
    for (const Case& c : cases)
        EXPECT_EQ(IsBareFileName(c.name), c.bare) << c.name;
    EXPECT_FALSE(IsBareFileName(nullptr));
}

class ZVyxTakeFilesOnDisk : public vyxtest::TempFileTest
{
protected:
    // A scene file "main.vyx" in the home and a take file "Walk.tak" beside it; a file one folder up.
    void SetUp() override
    {
        ASSERT_TRUE(Make(PathOf("main.vyx"), "Main"));
        ASSERT_TRUE(Make(PathOf("Walk.tak"), "Take"));
        ASSERT_EQ(mkdir(PathOf("sub").c_str(), 0700), 0);
        ASSERT_TRUE(mMain.FileOpenByPath(PathOf("main.vyx").c_str(), false, true, nullptr));
    }
    static bool Make(const std::string& path, const char* marker)
    {
        ZVyx f;
        if (!f.FileCreateByPath(path.c_str(), false, false, nullptr)) return false;
        f.FieldWriteNamedS("Marker", marker);
        return f.FileClose();
    }
    ZVyx mMain;
};

TEST_F(ZVyxTakeFilesOnDisk, BareNameOpensBesideTheSceneForReading)
{
    ZVyx take;
    ASSERT_TRUE(OpenTakeFile(mMain, "Walk.tak", take));
    EXPECT_STREQ(take.FieldReadNamedS("Marker", ""), "Take");
    EXPECT_EQ(take.GetOpenMode(), 0); // read only
    const std::string before = vyxtest::Slurp(PathOf("Walk.tak"));
    EXPECT_TRUE(take.FileClose());
    // Closing must not write anything back, so the bytes are compared after the close.
    EXPECT_EQ(vyxtest::Slurp(PathOf("Walk.tak")), before);
}

TEST_F(ZVyxTakeFilesOnDisk, ClimbingAbsoluteAndMissingNamesAreRefused)
{
    // "../main.vyx" from the sub folder's point of view would reach a real file.
    ZVyx inSub;
    ASSERT_TRUE(Make(PathOf("sub/inner.vyx"), "Inner"));
    ASSERT_TRUE(inSub.FileOpenByPath(PathOf("sub/inner.vyx").c_str(), false, true, nullptr));
    // The last name is the full path of a take file that exists, so its refusal comes from the
    // form of the name.
    for (const std::string& name : {std::string("../main.vyx"), std::string("../Walk.tak"), std::string("/etc/passwd"),
                                    PathOf("Walk.tak")})
    {
        ZVyx take;
        EXPECT_FALSE(OpenTakeFile(inSub, name.c_str(), take)) << name;
        EXPECT_EQ(take.GetLastErrorID(), ZVyx::eNotOpened) << name;
    }
    ZVyx missing;
    // This name is bare and passes the name check, but no such file exists; the error is the same
    // as for a refused name.
    EXPECT_FALSE(OpenTakeFile(mMain, "Run.tak", missing));
    EXPECT_EQ(missing.GetLastErrorID(), ZVyx::eNotOpened);
}
