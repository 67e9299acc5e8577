/*
 * Checks helpers for path texts and for real files and folders. The PathTexts group compares
 * results with literal strings: a text with a drive or a share as its root is normalized with
 * backslashes, other texts with '/', and both separators are accepted on input. The FolderTest
 * group builds small trees in a temporary folder, runs an operation and looks at what is left
 * through the existence, size and iterator helpers. Tests that change the working directory or the
 * unnamed-temporaries switch set it back at their end, because both outlive a single test.
 */
#include "sdk/base/ZFileUtils.h"

#include "tests/support/TempFiles.h"

#include <gtest/gtest.h>

#include <climits>
#include <fcntl.h>
#include <cstring>
#include <fstream>
#include <set>
#include <string>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

using namespace vyxplugins_200602_ZBaselib;

namespace
{
struct TextCase
{
    const char* input;
    const char* expected;
};

// Opening the stream empties an existing file, so the path afterwards holds just the given bytes,
// or none by default. The stream is destroyed within the statement, so the bytes are written out
// before the function returns.
void Touch(const std::string& path, const std::string& bytes = "")
{
    std::ofstream(path, std::ios::binary) << bytes;
}
} // namespace

TEST(PathTexts, Extraction)
{
    // Without the extension only the part behind the last dot goes, so "file.tar.gz" keeps ".tar".
    EXPECT_STREQ(ExtractFileName("C:/dir\\file.tar.gz", false), "file.tar");
    EXPECT_STREQ(ExtractFileName("C:/dir\\file.tar.gz", true), "file.tar.gz");
    EXPECT_STREQ(ExtractFileName("plain", false), "plain");
    // A dot in a folder name does not start an extension; only the part behind the last separator
    // counts.
    EXPECT_STREQ(ExtractFileExtension("C:/dir.v2/file"), "");
    EXPECT_STREQ(ExtractFileExtension("a/b.VYX"), "VYX");
    EXPECT_TRUE(IsVyxFileName("a\\b.VYX"));
    EXPECT_FALSE(IsVyxFileName("a.vyx\\b"));
    // With both separators present the cut is made at the '/', giving "a" although a backslash
    // follows later. Without a '/', the last backslash decides.
    EXPECT_STREQ(ExtractFilePath("a/b\\c"), "a");
    EXPECT_STREQ(ExtractFilePath("a\\b\\c"), "a\\b");
    EXPECT_STREQ(ExtractFilePath("file"), "");
    // A text without a separator comes back whole from ExtractFolder, while ExtractFilePath gives
    // an empty text for it.
    EXPECT_STREQ(ExtractFolder("file"), "file");
    EXPECT_STREQ(ChangeFileExtension("scene.vyx", ".tmp"), "scene.tmp");
    EXPECT_STREQ(ChangeFileExtension("dir.x/scene", ".tmp"), "dir.x/scene.tmp");
    EXPECT_STREQ(ExtractPathRoot("\\\\srv\\share\\dir\\f"), "\\\\srv\\share");
    EXPECT_STREQ(ExtractPathRoot("\\\\srv\\share"), "\\\\srv\\share");
    EXPECT_STREQ(ExtractPathRoot("rel/dir"), "");
    EXPECT_STREQ(ExtractPathRoot("C:\\x\\y"), "C:");
    EXPECT_TRUE(IsRelativePath("a\\b"));
    // A drive alone makes a path absolute, even with no separator behind the colon. NormalizePath
    // agrees and turns "C:name" into "C:\\name".
    EXPECT_FALSE(IsRelativePath("C:a"));
    EXPECT_FALSE(IsRelativePath("\\\\srv\\x"));
    EXPECT_FALSE(IsRelativePath("/usr/x"));
    EXPECT_FALSE(IsRelativePath(nullptr));
}

TEST(PathTexts, NormalizeTable)
{
    // A ".." removes the name before it. In a relative path with nothing left to remove it is
    // kept: "a\\..\\..\\b" loses the a and becomes "../b". Under a root it cannot be kept, so
    // "C:\\..\\x" and "/.." give an empty text. "./." gives an empty text too, so an empty result
    // alone does not prove a bad path.
    const TextCase cases[] = {
        {"C:/a/./b/../c/", "C:\\a\\c"},
        {"a\\..\\..\\b", "../b"},
        {"\\\\srv\\share\\x\\..\\y", "\\\\srv\\share\\y"},
        {"C:\\..\\x", ""},
        {"C:", "C:\\"},
        {"C:\\a\\..", "C:\\"},
        {"a//b///c", "a/b/c"},
        // This system's relative paths stay relative and are joined with '/'; a backslash
        // from a file written elsewhere separates too; a ':' is a drive only in "C:".
        {"w/geometry.mtl", "w/geometry.mtl"},
        {"./w/./x/../geometry.obj", "w/geometry.obj"},
        {"maps\\sub\\wood.tga", "maps/sub/wood.tga"},
        {"../up/a:b.obj", "../up/a:b.obj"},
        {"ab:c\\d", "ab:c/d"},
        {"/home/u\\maps\\..\\w.tga", "/home/u/w.tga"},
        {"C:name", "C:\\name"},
        {"C:x", "C:\\x"},
        {"C:a\\b", "C:\\a\\b"},
        {"./.", ""},
        {"/home/u/../v/./w/", "/home/v/w"},
        {"/..", ""},
        {"/", "/"},
    };
    for (const TextCase& c : cases)
        EXPECT_STREQ(NormalizePath(c.input), c.expected) << c.input;
}

TEST(PathTexts, CombineAndRelative)
{
    // The joined text is normalized, so "C:\\a" and "..\\b.txt" meet as "C:\\a\\..\\b.txt" and
    // come out as "C:\\b.txt". A name with its own root replaces the folder entirely.
    EXPECT_STREQ(CombinePath("C:\\a", "..\\b.txt"), "C:\\b.txt");
    EXPECT_STREQ(CombinePath("C:\\a", "D:\\x"), "D:\\x");
    EXPECT_STREQ(CombinePath("C:\\a\\", "b"), "C:\\a\\b");
    EXPECT_STREQ(CombinePath("/home/u/proj", "maps\\wood.tga"), "/home/u/proj/maps/wood.tga");
    EXPECT_STREQ(CombinePath("/home/u", "/etc/x"), "/etc/x");
    // Relative folders: joined with '/', never made absolute or turned into one name.
    const struct
    {
        const char* folder;
        const char* name;
        const char* expected;
    } joins[] = {
        {"w", "geometry.mtl", "w/geometry.mtl"},
        {"w/", "geometry.mtl", "w/geometry.mtl"},
        {"./w", "./maps/../geometry.mtl", "w/geometry.mtl"},
        {"w", "..\\..\\t.tga", "../t.tga"},
        {"", "ab:c.obj", "ab:c.obj"},
        {"w", "ab:c.obj", "w/ab:c.obj"},
        {"/abs/w", "xy:z\\t.tga", "/abs/w/xy:z/t.tga"},
        {"w", "C:\\maps\\t.tga", "C:\\maps\\t.tga"},
    };
    for (const auto& c : joins)
        EXPECT_STREQ(CombinePath(c.folder, c.name), c.expected) << c.folder << " + " << c.name;
    // The colon stands third here, so "ab:" is part of a file name and not a drive.
    EXPECT_TRUE(IsRelativePath("ab:c.obj"));
    EXPECT_STREQ(ExtractPathRoot("dir/a:b"), "");
    // The first argument names a file, so its last part does not count as a folder. From C:\p\q to
    // C:\p\r\t.tga the common part is C:\p, which takes one step up and then r/t.tga.
    EXPECT_STREQ(GetRelativePath("C:\\p\\q\\s.vyx", "C:\\p\\r\\t.tga"), "../r/t.tga");
    // Letter case is ignored when drive paths are compared, so both folders are the same and no
    // step up is needed.
    EXPECT_STREQ(GetRelativePath("C:\\P\\Q\\s.vyx", "C:\\p\\q\\t.tga"), "t.tga");
    // No relative path leads from one drive to another, so the target comes back whole.
    EXPECT_STREQ(GetRelativePath("C:\\p\\s.vyx", "D:\\p\\t.tga"), "D:\\p\\t.tga");
    EXPECT_STREQ(GetRelativePath("/p/q/s.vyx", "/p/r/t.tga"), "../r/t.tga");
    EXPECT_STREQ(MakeRelativeFileName("C:\\proj\\scene.vyx", "C:\\proj\\maps\\wood.tga"), "maps/wood.tga");
    EXPECT_STREQ(MakeRelativeFileName("C:\\proj\\scene.vyx", "E:\\maps\\wood.tga"), "E:\\maps\\wood.tga");
    EXPECT_STREQ(MakeRelativeFileName("/proj/scene.vyx", "/proj/maps/wood.tga"), "maps/wood.tga");
}

TEST(PathTexts, AbsoluteAndCurrent)
{
    vyxtest::TempHome home;
    char old[4096];
    ASSERT_NE(getcwd(old, sizeof old), nullptr);
    ASSERT_EQ(chdir(home.Path().c_str()), 0);
    char real[4096];
    // The expected folder is asked from the system rather than taken from home.Path(), because
    // getcwd returns a path with symbolic links resolved and the two may differ.
    ASSERT_NE(getcwd(real, sizeof real), nullptr);
    EXPECT_STREQ(GetCurrentDirectoryPath(), real);
    EXPECT_STREQ(MakeAbsolutePath("sub/../f.txt"), (std::string(real) + "/f.txt").c_str());
    EXPECT_STREQ(MakeAbsolutePath("C:\\x\\..\\y"), "C:\\y");
    // The working directory belongs to the whole process, so leaving it changed would alter how
    // later tests resolve relative names.
    ASSERT_EQ(chdir(old), 0);
}

TEST(PathTexts, ComponentsRebaseAndNumbers)
{
    // Components are counted from 0 behind the root, so neither "C:" nor "\\\\srv\\share" is one
    // of them. An index past the last gives an invalid string.
    EXPECT_STREQ(GetPathComponent("C:\\a\\b\\f.txt", 0), "a");
    EXPECT_STREQ(GetPathComponent("C:\\a\\b\\f.txt", 2), "f.txt");
    EXPECT_FALSE(GetPathComponent("C:\\a\\b\\f.txt", 3).IsValid());
    EXPECT_STREQ(GetPathComponent("\\\\srv\\share\\dir\\f", 0), "dir");
    EXPECT_STREQ(GetPathComponent("/home/u", 0), "home");
    // Index -1 gives everything except the last component.
    EXPECT_STREQ(GetPathComponent("a/b/c", -1), "a/b");
    // The largest index must be found out of range and not wrap round to a valid one while the
    // root is skipped.
    EXPECT_FALSE(GetPathComponent("\\\\srv\\share\\dir", INT_MAX).IsValid());

    ZString out("untouched");
    // An empty path is refused before the output is written, so the old text stays.
    EXPECT_FALSE(RebasePath(out, "", "/old", "/new/f"));
    EXPECT_STREQ(out, "untouched");
    // The path is taken relative to the old file's folder, which gives maps/a.tga, and is then
    // joined to the new file's folder.
    EXPECT_TRUE(RebasePath(out, "/old/maps/a.tga", "/old/scene.vyx", "/new/place/scene.vyx"));
    EXPECT_STREQ(out, "/new/place/maps/a.tga");
    // A new file name without an absolute folder gives nothing to rebase onto. The call fails, but
    // here the output receives the original path, so callers cannot take false to mean an
    // unchanged output.
    EXPECT_FALSE(RebasePath(out, "/old/maps/a.tga", "/old/scene.vyx", "scene.vyx"));
    EXPECT_STREQ(out, "/old/maps/a.tga");

    ZString text;
    int number = -1;
    SplitNameNumber("Cube(12)", text, number);
    EXPECT_STREQ(text, "Cube");
    EXPECT_EQ(number, 12);
    // The number exceeds the int range, so it stops at INT_MAX; the name is still split off.
    SplitNameNumber("Cube(99999999999)", text, number);
    EXPECT_STREQ(text, "Cube");
    EXPECT_EQ(number, INT_MAX);
    // Without the closing parenthesis nothing is split, and the number is set to 0 instead of
    // keeping the earlier INT_MAX.
    SplitNameNumber("Cube(12", text, number);
    EXPECT_STREQ(text, "Cube(12");
    EXPECT_EQ(number, 0);
}

using FolderTest = vyxtest::TempFileTest;

TEST_F(FolderTest, TempNamesAreUniqueAndCreated)
{
    std::set<std::string> names;
    for (int i = 0; i < 20; ++i)
    {
        ZString name = MakeTempFileName(mHome.Path().c_str(), "vyx");
        ASSERT_TRUE(name.IsValid());
        // rfind with position 0 can match only at the start, so this asks whether the name begins
        // with the folder and the prefix.
        EXPECT_EQ(std::string(name.Buffer()).rfind(mHome.Path() + "/vyx", 0), 0u);
        EXPECT_TRUE(FileExist(name));
        names.insert(name.Buffer());
    }
    EXPECT_EQ(names.size(), 20u);
    // A null folder selects the temporary folder, which in this fixture is tmp under the test's
    // home.
    ZString inTemp = MakeTempFileName(nullptr, "t");
    EXPECT_EQ(std::string(inTemp.Buffer()).rfind(mHome.Path() + "/tmp/t", 0), 0u);
    // A prefix that contains a path would place the file outside the given folder, so it is
    // refused.
    EXPECT_FALSE(MakeTempFileName(mHome.Path().c_str(), "../escape").IsValid());
    ZString dir = MakeTempDirectory(nullptr, "d");
    EXPECT_TRUE(DirectoryExists(dir));
}

TEST_F(FolderTest, TempFolderText)
{
    char buf[64];
    setenv("TMPDIR", "/tmp", 1);
    // "/tmp" gets a closing '/', so 5 characters and a terminator need 6 bytes; with 5 the call
    // returns 0. The result counts the characters without the terminator. A folder that already
    // ends in '/' gets no second one.
    EXPECT_EQ(GetTempFolder(buf, 5), 0);
    EXPECT_EQ(GetTempFolder(buf, 6), 5);
    EXPECT_STREQ(buf, "/tmp/");
    setenv("TMPDIR", "/var/x/", 1);
    EXPECT_EQ(GetTempFolder(buf, sizeof buf), 7);
    EXPECT_STREQ(buf, "/var/x/");
    unsetenv("TMPDIR");
    EXPECT_GT(GetTempFolder(buf, sizeof buf), 0);
    EXPECT_EQ(buf[0], '/');
}

TEST_F(FolderTest, DeleteNeverFollowsLinks)
{
    std::string outside = PathOf("outside"), victim = PathOf("victim");
    ASSERT_TRUE(CreateDirectoryPath((outside + "/").c_str()));
    Touch(outside + "/keep.txt", "precious");
    ASSERT_TRUE(CreateDirectoryPath((victim + "/sub/deeper/").c_str()));
    Touch(victim + "/a.txt");
    Touch(victim + "/sub/b.txt");
    Touch(victim + "/sub/deeper/c.txt");
    // One link lies at the top and one inside a subfolder, so both the first level and the
    // recursion meet a link to a folder. They must remove the link itself and leave keep.txt
    // behind it alone.
    ASSERT_EQ(symlink(outside.c_str(), (victim + "/link").c_str()), 0);
    ASSERT_EQ(symlink(outside.c_str(), (victim + "/sub/link2").c_str()), 0);

    // Without recursion the subfolder stays, so the folder cannot go.
    EXPECT_FALSE(DeleteDirectory(victim.c_str(), false));
    EXPECT_FALSE(FileExist((victim + "/a.txt").c_str()));
    EXPECT_TRUE(DirectoryExists((victim + "/sub").c_str()));
    EXPECT_TRUE(DeleteDirectory(victim.c_str(), true));
    EXPECT_FALSE(DirectoryExists(victim.c_str()));
    EXPECT_TRUE(FileExist((outside + "/keep.txt").c_str()));

    // A folder given as a link is refused.
    std::string link = PathOf("link");
    ASSERT_EQ(symlink(outside.c_str(), link.c_str()), 0);
    EXPECT_FALSE(DeleteDirectory(link.c_str(), true));
    EXPECT_FALSE(DeleteDirectoryFiles(link.c_str()));
    EXPECT_TRUE(FileExist((outside + "/keep.txt").c_str()));
}

TEST(DeleteDirectory, RefusesEmptyNames)
{
    EXPECT_FALSE(DeleteDirectory(nullptr, true));
    EXPECT_FALSE(DeleteDirectory("", true));
    EXPECT_FALSE(DeleteDirectoryFiles(nullptr));
}

TEST_F(FolderTest, DeleteDirectoryFilesKeepsSubfolders)
{
    std::string dir = PathOf("d");
    ASSERT_TRUE(CreateDirectoryPath((dir + "/sub/").c_str()));
    Touch(dir + "/x");
    Touch(dir + "/.hidden");
    // The call also tries to remove the folder itself, which fails while sub exists. That both
    // files, the dot-named one included, went anyway shows once sub is removed by hand and the
    // folder counts as empty.
    EXPECT_FALSE(DeleteDirectoryFiles(dir.c_str()));
    EXPECT_TRUE(IsDirectoryEmpty((dir + "/sub").c_str()));
    EXPECT_FALSE(IsDirectoryEmpty(dir.c_str()));
    rmdir((dir + "/sub").c_str());
    EXPECT_TRUE(IsDirectoryEmpty(dir.c_str()));
    EXPECT_TRUE(DeleteDirectoryFiles(dir.c_str()));
    EXPECT_FALSE(DirectoryExists(dir.c_str()));
}

TEST_F(FolderTest, CreateDirectoryPathMakesEveryStep)
{
    std::string deep = PathOf("a/b\\c/file.txt");
    // The text behind the last separator is taken as a file name and not created, so a/b/c becomes
    // a folder and file.txt does not. A path that is to be created whole must therefore end in a
    // separator.
    EXPECT_TRUE(CreateDirectoryPath(deep.c_str()));
    EXPECT_TRUE(DirectoryExists(PathOf("a/b/c").c_str()));
    EXPECT_FALSE(DirectoryExists(PathOf("a/b/c/file.txt").c_str()));
    EXPECT_TRUE(CreateDirectoryPath(deep.c_str())); // exists already
    Touch(PathOf("blocker"));
    // A plain file stands where a folder is needed, so the path cannot continue below it.
    EXPECT_FALSE(CreateDirectoryPath(PathOf("blocker/x/").c_str()));
    EXPECT_FALSE(CreateDirectoryPath("C:\\x\\"));
}

TEST_F(FolderTest, CopyRemoveRename)
{
    std::string src = PathOf("src.bin"), dst = PathOf("dst.bin"), empty = PathOf("empty");
    // The 17 extra bytes keep the size from being a multiple of 1 MiB, so a copy made in blocks
    // has to handle a short last one.
    std::string big(3 * 1048576 + 17, 'z');
    Touch(src, big);
    EXPECT_TRUE(CopyFileContents(dst.c_str(), src.c_str()));
    EXPECT_EQ(GetFileSizeBytes(dst.c_str()), static_cast<int64_t>(big.size()));
    Touch(empty);
    // The target still holds the big copy. Copying an empty file over it must cut it to 0 rather
    // than leave the old bytes.
    EXPECT_TRUE(CopyFileContents(dst.c_str(), empty.c_str()));
    EXPECT_EQ(GetFileSizeBytes(dst.c_str()), 0);
    EXPECT_FALSE(CopyFileContents(dst.c_str(), PathOf("none").c_str()));
    if (access("/dev/full", W_OK) == 0) // every write fails there
    {
        EXPECT_FALSE(CopyFileContents("/dev/full", src.c_str()));
    }
    EXPECT_TRUE(RenamePath(dst.c_str(), PathOf("moved").c_str()));
    // dst was moved away just above, so this rename has no source. RenameFile and RemoveFile
    // return 0 on success, the reverse of the bool helpers, so their results must not be tested as
    // truth values.
    EXPECT_EQ(RenameFile(dst.c_str(), PathOf("x").c_str()) == 0, false);
    EXPECT_EQ(RemoveFile(PathOf("moved").c_str()), 0);
    EXPECT_NE(RemoveFile(PathOf("moved").c_str()), 0);
    EXPECT_FALSE(FileExist(mHome.Path().c_str())); // a folder is not a file
    EXPECT_FALSE(FileExist(""));
}

TEST_F(FolderTest, SideFileCopiesTakeTheirNameOnlyWhenPlacedAndNeverReplace)
{
    // With unnamed temporaries and with hidden named ones: nothing under the target's name
    // before Place, the whole copy after it, an existing file kept, no temporary left.
    for (bool unnamed : {true, false})
    {
        SCOPED_TRACE(unnamed);
        vyxplatform::SetUnnamedTemporariesAllowed(unnamed);
        const std::string folder = PathOf("side" + std::to_string(unnamed));
        ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
        const std::string source = folder + "/source.bin";
        vyxtest::Spill(source, std::string(100000, 'S'));
        vyxtest::Spill(folder + "/taken.png", "MINE");
        const struct
        {
            const char* target;
            bool staged, placed;
            // What the target holds both before and after Place. The "taken.png" row expects Place
            // to return true while "MINE" stays, so true does not prove that the copy was stored
            // under that name.
            const char* content; // afterwards; null: no file
        } kRows[] = {{"new.png", true, true, nullptr}, {"taken.png", true, true, "MINE"}, {"no/such/dir.png", false, false, nullptr}};
        for (const auto& row : kRows)
        {
            const std::string target = folder + "/" + row.target;
            const int in = open(source.c_str(), O_RDONLY);
            ASSERT_GE(in, 0);
            ZSideFileCopy copy;
            // The -1 sets no size limit. When Stage fails, as for the missing folder, Place has
            // nothing to put down and returns false as well.
            EXPECT_EQ(copy.Stage(in, target.c_str(), -1), row.staged) << row.target;
            // The source is closed before Place, so Stage must already have taken over all the
            // bytes it needs.
            close(in);
            EXPECT_EQ(vyxtest::Slurp(target), row.content ? row.content : "") << row.target;
            EXPECT_EQ(copy.Place(), row.placed) << row.target;
            const std::string expected = row.content ? row.content : row.placed ? std::string(100000, 'S') : "";
            EXPECT_EQ(vyxtest::Slurp(target), expected) << row.target;
        }
        // A cap below the source's size refuses the copy.
        const int in = open(source.c_str(), O_RDONLY);
        ZSideFileCopy capped;
        // The source has 100000 bytes, one more than the cap allows.
        EXPECT_FALSE(capped.Stage(in, (folder + "/capped.png").c_str(), 99999));
        close(in);
        std::set<std::string> names;
        ZDirectoryIterator it;
        for (bool more = it.First(folder.c_str()); more; more = it.Next()) names.insert(it.GetName());
        // The exact list shows that no temporary name remains and that the refused capped.png was
        // not created.
        EXPECT_EQ(names, (std::set<std::string>{".", "..", "new.png", "source.bin", "taken.png"}));
    }
    // The switch is global, so later tests would otherwise run with unnamed temporaries turned
    // off.
    vyxplatform::SetUnnamedTemporariesAllowed(true);
}

TEST_F(FolderTest, SizeAndDateTexts)
{
    // Below 1024 the size is given in bytes. Kilobytes are rounded up, so 1025 gives 2 KB and
    // 1048575, one byte short of a megabyte, gives 1024 KB. Megabytes have one decimal: 1572864 /
    // 1048576 is 1.5.
    struct SizeCase
    {
        size_t size;
        const char* text;
    } cases[] = {{0, "0 bytes"}, {1023, "1023 bytes"}, {1024, "1 KB"},
                 {1025, "2 KB"}, {1572864, "1.5 MB"},  {1048576 - 1, "1024 KB"}};
    std::string p = PathOf("sized");
    for (const SizeCase& c : cases)
    {
        // The comma expression first empties the file with Touch; truncate then extends it to the
        // wanted size without writing the bytes.
        ASSERT_EQ(truncate((Touch(p), p.c_str()), static_cast<off_t>(c.size)), 0);
        EXPECT_STREQ(GetFileSizeText(p.c_str(), false), c.text) << c.size;
    }
    // The file still has the size from the last row; true asks for the plain byte count.
    EXPECT_STREQ(GetFileSizeText(p.c_str(), true), "1048575");
    EXPECT_STREQ(GetFileSizeText(PathOf("none").c_str(), false), "0 bytes");
    ASSERT_EQ(truncate(p.c_str(), 3LL << 30), 0); // sparse
    EXPECT_STREQ(GetFileSizeText(p.c_str(), false), "3.0 GB");

    struct DateCase
    {
        int hour, minute;
        const char* text;
    } dates[] = {{12, 5, "7/3/2005 12:05 PM"}, {0, 5, "7/3/2005 12:05 AM"}, {23, 59, "7/3/2005 11:59 PM"}};
    for (const DateCase& d : dates)
    {
        tm local{};
        // tm_year counts from 1900 and tm_mon from 0, so 105 and 6 mean July 2005.
        local.tm_year = 105;
        local.tm_mon = 6;
        local.tm_mday = 3;
        local.tm_hour = d.hour;
        local.tm_min = d.minute;
        // With -1 mktime works out for itself whether daylight saving applies. As the time is
        // built as local time, the expected text holds in whatever time zone the test runs.
        local.tm_isdst = -1;
        timeval times[2] = {{mktime(&local), 0}, {mktime(&local), 0}};
        ASSERT_EQ(utimes(p.c_str(), times), 0);
        EXPECT_STREQ(GetFileDateText(p.c_str()), d.text);
        EXPECT_EQ(GetFileModificationTime(p.c_str()), static_cast<int64_t>(mktime(&local)));
    }
    EXPECT_STREQ(GetFileDateText(PathOf("none").c_str()), "");
}

TEST_F(FolderTest, AttributesAndIteration)
{
    std::string dir = PathOf("it");
    ASSERT_TRUE(CreateDirectoryPath((dir + "/sub/").c_str()));
    Touch(dir + "/a.dll");
    Touch(dir + "/b.txt");
    Touch(dir + "/.c");
    chmod((dir + "/b.txt").c_str(), 0444);
    EXPECT_TRUE(IsFileReadOnly((dir + "/b.txt").c_str()));
    EXPECT_FALSE(IsFileReadOnly((dir + "/a.dll").c_str()));
    EXPECT_TRUE(IsFileHidden((dir + "/.c").c_str()));
    EXPECT_FALSE(IsFileHidden((dir + "/a.dll").c_str()));
    // A file that does not exist is reported as hidden, so this answer alone does not show that
    // the file is there.
    EXPECT_TRUE(IsFileHidden((dir + "/missing").c_str()));

    ZDirectoryIterator it;
    std::set<std::string> all, dirs;
    // First already stands on an entry, so the body runs before Next. The entries "." and ".." are
    // delivered too and count as folders; code that descends into folders must skip them or it
    // would never finish.
    for (bool ok = it.First(dir.c_str()); ok; ok = it.Next())
    {
        all.insert(it.GetName());
        if (it.IsDirectory()) dirs.insert(it.GetName());
    }
    EXPECT_EQ(all, (std::set<std::string>{".", "..", "sub", "a.dll", "b.txt", ".c"}));
    EXPECT_EQ(dirs, (std::set<std::string>{".", "..", "sub"}));
    // A last part with a wildcard filters the names inside the folder before it. Calling First
    // again restarts the same iterator on the new search.
    ASSERT_TRUE(it.First((dir + "/*.dll").c_str()));
    EXPECT_STREQ(it.GetName(), "a.dll");
    EXPECT_STREQ(it.GetExtension(), "dll");
    EXPECT_FALSE(it.Next());
    it.Close();
    EXPECT_FALSE(it.IsValid());
    EXPECT_FALSE(it.First(PathOf("none").c_str()));
    // CreateAndOpen makes the missing folder, where First on a missing one fails. The new folder
    // counts as empty although iteration delivers "." and "..".
    EXPECT_TRUE(it.CreateAndOpen(PathOf("made").c_str()));
    EXPECT_TRUE(ZDirectoryIterator::IsDirectoryEmpty(PathOf("made").c_str()));
}

TEST(ReadTextLine, LineEnds)
{
    const char bytes[] = "ab\r\ncd\rx\ny";
    // The size leaves out the literal's terminator, which would otherwise be read as one more byte
    // behind "y".
    FILE* f = fmemopen(const_cast<char*>(bytes), sizeof bytes - 1, "rb");
    ASSERT_NE(f, nullptr);
    char buf[16];
    EXPECT_STREQ(ReadTextLine(buf, sizeof buf, f), "ab\r\n");
    // After a carriage return the next byte must be looked at. Here it is 'x' and not a line feed,
    // so it has to remain for the next call.
    EXPECT_STREQ(ReadTextLine(buf, sizeof buf, f), "cd\r");
    EXPECT_STREQ(ReadTextLine(buf, sizeof buf, f), "x\n");
    // The last line has no line end and is still returned; only the call after it gives null.
    EXPECT_STREQ(ReadTextLine(buf, sizeof buf, f), "y");
    EXPECT_EQ(ReadTextLine(buf, sizeof buf, f), nullptr);
    EXPECT_EQ(ReadTextLine(buf, 0, f), nullptr);
    fclose(f);
    // Room for the carriage return only: the line feed starts the next call.
    f = fmemopen(const_cast<char*>(bytes), sizeof bytes - 1, "rb");
    // Size 4 holds 3 characters and the terminator, which "ab\r" fills exactly.
    EXPECT_STREQ(ReadTextLine(buf, 4, f), "ab\r");
    EXPECT_STREQ(ReadTextLine(buf, 4, f), "\n");
    fclose(f);
}
