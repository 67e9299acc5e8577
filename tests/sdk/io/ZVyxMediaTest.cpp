/*
 * Embedded files are written into a scene file, reopened for reading and extracted to disk, and
 * the tests check where the bytes land and which names come back. Open builds the scene in a
 * per-test folder and Extract then takes its "Content" fields in the order they were written, so a
 * test's file list is also its script. The reader under test carries state from one extraction to
 * the next: the sources already written and the count of warnings. The last test leaves extraction
 * aside and checks how a finished temporary file takes the place of its target.
 */
#include "sdk/io/ZVyx.h"

#include "sdk/base/ZFileUtils.h"
#include "sdk/io/ZVyxObjectManager.h"
#include "tests/support/TempFiles.h"

#include <gtest/gtest.h>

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
// One embedded file as a test describes it. Both names are handed to the extraction as they stand,
// so they may be Windows paths or malformed on purpose.
struct Embedded
{
    std::string source;   // the stored source name
    std::string relative; // its stored relative form
    std::string bytes;
};

class ZVyxMedia : public vyxtest::TempFileTest
{
protected:
    // A binary scene file holding one "Content" field per embedded file, opened for reading.
    void Open(ZVyx& f, const std::vector<Embedded>& files)
    {
        // The media and data folders are named after this path: scene.vyx gives scene.rlm/ and
        // scene.rld/ beside it.
        mScene = PathOf("scene.vyx");
        {
            // The writer lives in its own block, so it is closed and destroyed before the same
            // path is opened for reading.
            ZVyx w;
            ASSERT_TRUE(w.FileCreate(mScene.c_str(), true, false, nullptr));
            for (const Embedded& e : files)
            {
                w.FieldWriteBegin("Content");
                w.FieldWriteR(e.bytes.data(), int(e.bytes.size()));
                w.FieldWriteEnd();
            }
            ASSERT_TRUE(w.FileClose());
        }
        // A fatal assertion can only be used in a function returning void, and it leaves this
        // helper, not the calling test.
        ASSERT_TRUE(f.FileOpen(mScene.c_str(), false, true, nullptr)) << f.GetLastErrorString();
    }
    // Extracts the next "Content" field under the stored names.
    bool Extract(ZVyx& f, const Embedded& e, std::string& file, std::string& relative, bool& extracted,
                 const char* folder = "")
    {
        // False here means no field was left, and file and relative keep their former values. A
        // failed extraction also gives false but does fill them.
        if (!f.FieldReadBegin("Content")) return false;
        ZString name(e.source.c_str()), rel(e.relative.c_str());
        // Both strings go in as the stored names and come back as the names of the extracted file,
        // which is why they are copied out afterwards.
        bool ok = f.ExtractEmbeddedMedia(name, rel, folder, &extracted);
        // The field is ended after a failed extraction too, so the next call moves on to the
        // following "Content" field.
        f.FieldReadEnd();
        file = name.Buffer();
        relative = rel.Buffer();
        return ok;
    }
    std::string mScene;
};
} // namespace

TEST_F(ZVyxMedia, FoldersBesideTheFile)
{
    ZVyx f;
    Open(f, {});
    // Asked without creating, the folder is an empty string while it does not exist. This check
    // has to precede the next one, which creates it.
    EXPECT_STREQ(f.GetMediaFolder(false).Buffer(), "");
    EXPECT_EQ(std::string(f.GetMediaFolder(true).Buffer()), PathOf("scene.rlm/"));
    EXPECT_TRUE(std::filesystem::is_directory(PathOf("scene.rlm")));
    EXPECT_EQ(std::string(f.GetDataFolder(true).Buffer()), PathOf("scene.rld/"));
    EXPECT_EQ(std::string(f.GetRelativeFilePath(PathOf("scene.rlm/a.tif").c_str())), "scene.rlm/a.tif");
    EXPECT_EQ(std::string(f.GetRelativeFilePath(PathOf("b.tif").c_str())), "b.tif");
    EXPECT_EQ(std::string(f.GetFullFilePath("scene.rlm/a.tif")), PathOf("scene.rlm/a.tif"));
    // The .vyx extension is replaced, while another extension is kept and .tmp is added after it.
    EXPECT_STREQ(ZVyx::GetTemporaryFileName("dir/scene.vyx"), "dir/scene.tmp");
    EXPECT_STREQ(ZVyx::GetTemporaryFileName("dir/scene.orvscene"), "dir/scene.orvscene.tmp");
}

TEST_F(ZVyxMedia, SameNameTwiceTakesANumberedFolderSameSourceIsWrittenOnce)
{
    // Entries 0 and 2 share a source, while entry 1 has another source but the same file name.
    // That separates a name clash from a repeated file.
    std::vector<Embedded> files = {{"C:\\one\\tex.tif", "tex.tif", "first"},
                                   {"C:\\two\\tex.tif", "tex.tif", "second"},
                                   {"C:\\one\\tex.tif", "tex.tif", "first"}};
    ZVyx f;
    Open(f, files);
    std::string file, relative;
    bool extracted = false;
    ASSERT_TRUE(Extract(f, files[0], file, relative, extracted));
    EXPECT_TRUE(extracted);
    EXPECT_EQ(file, PathOf("scene.rlm/tex.tif"));
    EXPECT_EQ(relative, "scene.rlm/tex.tif");
    ASSERT_TRUE(Extract(f, files[1], file, relative, extracted));
    EXPECT_TRUE(extracted);
    // tex.tif is already taken by another source, so the file goes into subfolder 1 under its own
    // name.
    EXPECT_EQ(file, PathOf("scene.rlm/1/tex.tif"));
    EXPECT_EQ(relative, "scene.rlm/1/tex.tif");
    ASSERT_TRUE(Extract(f, files[2], file, relative, extracted));
    // The call succeeds without writing: the known source is answered with the path of its first
    // extraction.
    EXPECT_FALSE(extracted);
    EXPECT_EQ(file, PathOf("scene.rlm/tex.tif"));
    EXPECT_EQ(Slurp(PathOf("scene.rlm/tex.tif")), "first");
    EXPECT_EQ(Slurp(PathOf("scene.rlm/1/tex.tif")), "second");
    EXPECT_TRUE(f.IsMediaExtracted());
}

TEST_F(ZVyxMedia, HostileNamesStayInsideTheMediaFolder)
{
    // Only the last part of a name counts, with slash and backslash both separating: a\..\b gives
    // b. Names ending in nothing, a dot or two dots, or holding a control character, are refused.
    // The accepted results x, abs and b differ, so no numbered folder comes into play.
    struct Case
    {
        const char* source;
        bool refused;
        const char* written; // below the media folder
    } cases[] = {{"..", true, nullptr},          {".", true, nullptr},        {"", true, nullptr},
                 {"../x", false, "x"},           {"/abs", false, "abs"},      {"a\\..\\b", false, "b"},
                 {"dir/", true, nullptr},        {"bad\x01name", true, nullptr}, {"/etc/..", true, nullptr}};
    std::vector<Embedded> files;
    for (const Case& c : cases)
        files.push_back({c.source, c.source, "data"});
    ZVyx f;
    Open(f, files);
    int refusals = 0;
    for (size_t i = 0; i < files.size(); ++i)
    {
        std::string file, relative;
        bool extracted = false;
        bool ok = Extract(f, files[i], file, relative, extracted);
        EXPECT_EQ(ok, !cases[i].refused) << cases[i].source;
        if (cases[i].refused)
        {
            ++refusals;
            EXPECT_FALSE(extracted);
            continue;
        }
        EXPECT_EQ(file, PathOf("scene.rlm/") + cases[i].written) << cases[i].source;
    }
    // Each refused name adds one warning, and the accepted ones add none.
    EXPECT_EQ(f.GetMediaWarningCount(), refusals);
    // Nothing appeared beside the scene but the file and its media folder.
    std::vector<std::string> beside;
    for (const auto& entry : std::filesystem::directory_iterator(mHome.Path()))
        if (entry.path().filename() != "config") beside.push_back(entry.path().filename().string());
    // Directory iteration has no set order, so the names are sorted before they are compared.
    std::sort(beside.begin(), beside.end());
    EXPECT_EQ(beside, (std::vector<std::string>{"scene.rlm", "scene.vyx", "tmp"}));
}

TEST_F(ZVyxMedia, ExistingFileOrLinkIsNeverOverwritten)
{
    std::vector<Embedded> files = {{"tex.tif", "tex.tif", "new"}, {"pic.tif", "pic.tif", "new"}};
    ZVyx f;
    Open(f, files);
    std::filesystem::create_directories(PathOf("scene.rlm"));
    Spill(PathOf("scene.rlm/tex.tif"), "old");
    Spill(PathOf("victim"), "keep");
    // Writing through this link would change the victim file, so its content shows whether the
    // link was followed.
    ASSERT_EQ(symlink(PathOf("victim").c_str(), PathOf("scene.rlm/pic.tif").c_str()), 0);
    std::string file, relative;
    bool extracted = false;
    ASSERT_TRUE(Extract(f, files[0], file, relative, extracted));
    // The file was on disk before this reader extracted anything, yet its name counts as taken.
    EXPECT_EQ(file, PathOf("scene.rlm/1/tex.tif"));
    EXPECT_EQ(Slurp(PathOf("scene.rlm/tex.tif")), "old");
    ASSERT_TRUE(Extract(f, files[1], file, relative, extracted));
    // Subfolder 1 exists by now but holds no pic.tif, so the same number serves again.
    EXPECT_EQ(file, PathOf("scene.rlm/1/pic.tif"));
    EXPECT_EQ(Slurp(PathOf("victim")), "keep");
}

TEST_F(ZVyxMedia, EmptyValueLeavesNoFileAndUnwritableFolderFailsWithoutFallback)
{
    std::vector<Embedded> files = {{"empty.tif", "empty.tif", ""}, {"tex.tif", "tex.tif", "x"}};
    ZVyx f;
    Open(f, files);
    std::string file, relative;
    // Starts as true so that the check below proves the failed call sets it to false.
    bool extracted = true;
    EXPECT_FALSE(Extract(f, files[0], file, relative, extracted));
    EXPECT_FALSE(extracted);
    EXPECT_FALSE(std::filesystem::exists(PathOf("scene.rlm/empty.tif")));
    // Permission bits do not stop root, so the read-only case would prove nothing there. The skip
    // ends the test at this point.
    if (geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
    std::filesystem::create_directories(PathOf("ro"));
    // Mode 0500 lets the owner list and enter the folder but not create files in it.
    chmod(PathOf("ro").c_str(), 0500);
    EXPECT_FALSE(Extract(f, files[1], file, relative, extracted, PathOf("ro").c_str()));
    chmod(PathOf("ro").c_str(), 0700);
    EXPECT_TRUE(std::filesystem::is_empty(PathOf("tmp")));
}

TEST_F(ZVyxMedia, ExtractedFilesAreHandedToTheTemporaryFileManager)
{
    std::vector<Embedded> files = {{"t.tif", "t.tif", "x"}};
    ZVyx f;
    Open(f, files);
    ZTemporaryFileManager& manager = ZTemporaryFileManager::GetInstance();
    // The manager is one shared instance, so entries left by earlier tests must go before the
    // count is checked.
    manager.ReleaseAll();
    std::string file, relative;
    bool extracted = false;
    ASSERT_TRUE(Extract(f, files[0], file, relative, extracted));
    EXPECT_EQ(manager.GetCount(), 1);
    manager.SetKeepFiles(false);
    manager.ReleaseAll();
    // The setting outlives this test, so it is put back to keeping files.
    manager.SetKeepFiles(true);
    EXPECT_FALSE(std::filesystem::exists(file));
}

TEST_F(ZVyxMedia, ReplaceWithTemporaryFile)
{
    char message[512] = "";
    // The call is given only the target and derives s.tmp from s.vyx, so temp must have exactly
    // this name.
    const std::string target = PathOf("s.vyx"), temp = PathOf("s.tmp");
    // No target yet: the temporary is renamed.
    Spill(temp, "v1");
    EXPECT_TRUE(ZVyx::ReplaceWithTemporaryFile(target.c_str(), message, sizeof message));
    EXPECT_EQ(Slurp(target), "v1");
    // An existing target and its old data folder are replaced.
    Spill(temp, "v2");
    // The nested folder makes the data folder non-empty, so removing it takes a recursive delete.
    std::filesystem::create_directories(PathOf("s.rld/sub"));
    EXPECT_TRUE(ZVyx::ReplaceWithTemporaryFile(target.c_str(), message, sizeof message));
    EXPECT_EQ(Slurp(target), "v2");
    EXPECT_FALSE(std::filesystem::exists(PathOf("s.rld")));
    // A read-only target stays, so does the temporary.
    Spill(temp, "v3");
    // On POSIX a rename needs write permission on the folder, not on the file it replaces, so the
    // refusal has to come from looking at the target itself.
    chmod(target.c_str(), 0400);
    EXPECT_FALSE(ZVyx::ReplaceWithTemporaryFile(target.c_str(), message, sizeof message));
    EXPECT_EQ(std::string(message), "Can't overwrite " + target + ". File is read-only.");
    EXPECT_EQ(Slurp(target), "v2");
    EXPECT_EQ(Slurp(temp), "v3");
    // The target is writable again, so the next failure comes from the rename and not from the
    // read-only check.
    chmod(target.c_str(), 0600);
    // A rename that fails (the temporary is a folder here) leaves the target as it was.
    std::filesystem::remove(temp);
    // Creating s.tmp/x makes s.tmp itself a folder, and a folder cannot be renamed onto a regular
    // file.
    std::filesystem::create_directories(temp + "/x");
    EXPECT_FALSE(ZVyx::ReplaceWithTemporaryFile(target.c_str(), message, sizeof message));
    EXPECT_EQ(Slurp(target), "v2");
    // Neither file: the renaming message.
    EXPECT_FALSE(ZVyx::ReplaceWithTemporaryFile(PathOf("none.vyx").c_str(), message, sizeof message));
    EXPECT_EQ(std::string(message), "Failed at renaming the new saved " + PathOf("none.tmp") + " file to " +
                                        PathOf("none.vyx") + "   Current saved file will be named " + PathOf("none.tmp"));
}
