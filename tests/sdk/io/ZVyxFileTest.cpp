// ZVyx as a file object: byte layouts of created files, sections and their integrity fields,
// passwords and the enciphered layer, round trips and damaged files.
#include "sdk/io/ZVyx.h"
#include "VyxTestTree.h"
#include "tests/support/Bytes.h"
#include "tests/support/FixedFormatClock.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace vyxplugins_200602;
using namespace vyxtest;
using vyxtest::Bytes;

namespace
{
Bytes ReadFile(const std::string& name)
{
    return vyxtest::ReadBytes(name);
}

void WriteFile(const std::string& name, const Bytes& bytes)
{
    vyxtest::WriteBytes(name, bytes);
}

// Gives the offset from the start of b, also when the search begins later, or npos when the text
// is not there. The caller keeps from within the size of b, since it is added to an iterator
// unchecked.
size_t Find(const Bytes& b, const std::string& text, size_t from = 0)
{
    auto it = std::search(b.begin() + long(from), b.end(), text.begin(), text.end());
    return it == b.end() ? std::string::npos : size_t(it - b.begin());
}

// Writes the fields in order, each with its values first and then its block, calling itself for
// the fields inside the block. CheckTree reads in the same order, so a change to the order or to
// the value kinds here needs the same change there.
void WriteTree(ZVyx& f, const std::vector<Field>& fields)
{
    for (const Field& field : fields)
    {
        f.FieldWriteBegin(field.name.c_str());
        // The kind a value holds picks the typed call, so an int32_t and an int64_t of the same
        // number are stored as different kinds. Strings go through c_str(), so a zero byte inside
        // one would end it early.
        for (const Value& v : field.values)
        {
            if (auto c = std::get_if<char>(&v))
                f.FieldWriteC(*c);
            else if (auto i = std::get_if<int32_t>(&v))
                f.FieldWriteI(*i);
            else if (auto l = std::get_if<int64_t>(&v))
                f.FieldWriteL(*l);
            else if (auto fl = std::get_if<float>(&v))
                f.FieldWriteF(*fl);
            else if (auto d = std::get_if<double>(&v))
                f.FieldWriteD(*d);
            else if (auto s = std::get_if<std::string>(&v))
                f.FieldWriteS(s->c_str());
            else if (auto r = std::get_if<Raw>(&v))
                f.FieldWriteR(r->bytes.data(), int(r->bytes.size()));
        }
        // The flag decides, not the list of children: a block without children is still opened and
        // closed, and CheckTree expects to be able to enter it.
        if (field.block)
        {
            f.FieldWriteBlockBegin();
            WriteTree(f, field.children);
            f.FieldWriteBlockEnd();
        }
        f.FieldWriteEnd();
    }
}

// Reads back what WriteTree wrote and compares value by value. A failed ASSERT leaves only the
// current call: when a nested call stops, the caller goes on with the end of the block and the
// next field, so one fault can show up as several failures.
void CheckTree(ZVyx& f, const std::vector<Field>& fields, bool binary)
{
    for (const Field& field : fields)
    {
        ASSERT_TRUE(f.FieldReadBegin(field.name.c_str())) << field.name;
        for (const Value& v : field.values)
        {
            if (auto c = std::get_if<char>(&v))
            {
                EXPECT_EQ(f.FieldReadC(), *c);
            }
            else if (auto i = std::get_if<int32_t>(&v))
            {
                EXPECT_EQ(f.FieldReadI(), *i);
            }
            else if (auto l = std::get_if<int64_t>(&v))
            {
                EXPECT_EQ(f.FieldReadL(), *l);
            }
            else if (auto fl = std::get_if<float>(&v))
            {
                float got = f.FieldReadF();
                // A binary file keeps the four bytes of a float, so the match must be exact. Text
                // goes through decimal digits and may be off by up to 1e-6, whatever the size of
                // the number.
                EXPECT_NEAR(got, *fl, binary ? 0.0 : 1e-6);
            }
            else if (auto d = std::get_if<double>(&v))
            {
                double got = f.FieldReadD();
                // For text the margin grows with the value: 1000.0 may be off by 1e-11, while 0.0
                // must come back as 0.0.
                EXPECT_NEAR(got, *d, binary ? 0.0 : std::fabs(*d) * 1e-14);
            }
            else if (auto s = std::get_if<std::string>(&v))
            {
                EXPECT_STREQ(f.FieldReadS(), s->c_str());
            }
            else if (auto r = std::get_if<Raw>(&v); r && binary)
            {
                // Raw bytes are compared in binary files only. In a text file the value is passed
                // over without a read, and the check below that nothing remains still holds, so
                // the text form must not count it as a value to be read.
                int n = 0;
                const void* bytes = f.FieldReadR(&n);
                ASSERT_EQ(size_t(n), r->bytes.size());
                // The length is compared first, so the memory compare stays within both buffers,
                // and an empty value is not compared at all.
                EXPECT_TRUE(n == 0 || std::memcmp(bytes, r->bytes.data(), size_t(n)) == 0);
            }
        }
        // Catches a field that holds more values than were written; too few would already show as
        // wrong values above.
        EXPECT_EQ(f.FieldReadGetRemain(), 0) << field.name;
        if (field.block)
        {
            ASSERT_TRUE(f.FieldReadBlockBegin()) << field.name;
            CheckTree(f, field.children, binary);
            f.FieldReadBlockEnd();
        }
        f.FieldReadEnd();
    }
}

// Gives each test a fixed clock and a folder of its own. The clock is a member, so it stays fixed
// from before SetUp until after TearDown, and the stamps in files written at any point of a test
// are equal: 2026-12-14 13:05:28:456. The tests that compare whole files or look for the time text
// rest on this.
class ZVyxFile : public testing::Test
{
protected:
    vyxtest::FixedFormatClock mClock;
    TempHome mHome;
    std::string mDir;

    void SetUp() override
    {
        // With an empty home path the folder below would become "/files" at the root of the disk,
        // so the test stops here instead.
        ASSERT_FALSE(mHome.Path().empty());
        mDir = mHome.Path() + "/files";
        ASSERT_TRUE(std::filesystem::create_directories(mDir));
    }
    void TearDown() override { ZVyxResetFormatSettings(); }
    std::string Path(const char* name) const { return mDir + "/" + name; }

    // A small binary file with one field "Model" holding a string of the given length.
    std::string Small(const char* name, size_t length, bool binary = true, bool enciphered = false)
    {
        ZVyx f;
        // EXPECT and not ASSERT, because a fatal check needs a function that returns nothing and
        // this one returns the path. After a failed create the helper runs on, and the caller's
        // own checks fail next.
        EXPECT_TRUE(f.FileCreate(Path(name).c_str(), binary, enciphered, nullptr));
        f.FieldWriteBegin("Model");
        // The text length is the one thing that moves the later parts of the file: each letter
        // more shifts the null record and the check block by one byte, which the tests of padding
        // and cuts use.
        f.FieldWriteS(std::string(length, 'x').c_str());
        f.FieldWriteI(3);
        f.FieldWriteEnd();
        EXPECT_TRUE(f.FileClose());
        return Path(name);
    }
};
} // namespace

TEST_F(ZVyxFile, BinaryHeaderAndHeaderExtension)
{
    std::string name = Small("scene.vyx", 4);
    Bytes b = ReadFile(name);
    ASSERT_GT(b.size(), 27u);
    // A text of 21 bytes ending in zero, then 0x1A, then the byte order (0 here, 1 in
    // BigEndianFileOpens), then the version with its low byte first: 70 17 00 00 is 0x1770 = 6000.
    const unsigned char header[27] = {'V', 'e', 'l',  't',  'r',  'i',  'x',  ' ',  'V',
                                      'Y', 'X', ' ',  'B',  'i',  'n',  'a',  'r',  'y',
                                      ' ', ' ', 0x00, 0x1A, 0x00, 0x70, 0x17, 0x00, 0x00};
    EXPECT_EQ(0, std::memcmp(b.data(), header, 27));
    // The header extension is the first record.
    EXPECT_EQ(b[27 + 12], 18);
    // A record head is three numbers of four bytes (end offset, value count, value length) and one
    // byte of name length, 13 in all. The first record starts at 27, so its name starts at 40 and,
    // being 18 letters long, ends at 58.
    EXPECT_EQ(std::string(b.begin() + 40, b.begin() + 58), "VYXHeaderExtension");

    ZVyx f;
    ZVyxFileHeaderInfo info;
    // The third argument opens the main section along with the file, so its fields can be read at
    // once. Tests that pass false open a section themselves, which lets them tell a fault in the
    // file from a fault in a section.
    ASSERT_TRUE(f.FileOpen(name.c_str(), false, true, &info)) << f.GetLastErrorString();
    EXPECT_TRUE(f.IsBinary());
    EXPECT_EQ(f.GetFileVersion(), 6000);
    EXPECT_TRUE(info.mTimeStampPresent);
    EXPECT_EQ(info.mYear, 2026);
    EXPECT_EQ(info.mMillisecond, 456);
    EXPECT_STREQ(info.mCreator.Buffer(), "VYX SDK/VYX Plugins build 28/02/2006");
    EXPECT_EQ(f.GetOpenMode(), 0);
    EXPECT_STREQ(f.FieldReadNamedS("Creator", ""), "VYX SDK/VYX Plugins build 28/02/2006");
    EXPECT_FALSE(f.FieldReadBegin("FileId")); // read by the identity check
    ASSERT_TRUE(f.FieldReadBegin("Model"));
    EXPECT_STREQ(f.FieldReadS(), "xxxx");
    EXPECT_EQ(f.FieldReadI(), 3);
}

TEST_F(ZVyxFile, NameRulesAndIdenticalFiles)
{
    // The four names cover the rules: no extension gets ".vyx", an unknown one is kept and ".vyx"
    // added after it, ".tmp" is left alone, and ".VYX" counts as the extension in capitals too.
    for (const char* n : {"scene", "scene.abc", "scene.tmp", "SCENE.VYX"})
    {
        ZVyx f;
        ASSERT_TRUE(f.FileCreate(Path(n).c_str(), true, false, nullptr));
        EXPECT_TRUE(f.FileClose());
    }
    struct stat st;
    for (const char* n : {"scene.vyx", "scene.abc.vyx", "scene.tmp", "SCENE.VYX"})
        EXPECT_EQ(stat(Path(n).c_str(), &st), 0) << n;
    EXPECT_NE(stat(Path("scene.tmp.vyx").c_str(), &st), 0);
    // With the clock fixed, two writes give the same bytes.
    EXPECT_EQ(ReadFile(Path("scene.vyx")), ReadFile(Path("SCENE.VYX")));
}

TEST_F(ZVyxFile, SectionEndForEveryPadding)
{
    // Sixteen lengths in a row put the end of the check block at each position within 16 bytes
    // once, so each padding from 1 to 16 must turn up once. With no letters the check block ends
    // at byte 731 and needs 5 zeros to reach 736; with five letters it ends right at 736 and gets
    // 16.
    std::vector<int> pads;
    for (size_t length = 0; length < 16; ++length)
    {
        std::string name = Small("pad.vyx", length);
        Bytes b = ReadFile(name);
        ASSERT_EQ(b.size() % 16, 0u);
        // The footer is 4 bytes of distance, 4 of version, 120 zeros and 16 of magic: 144, itself
        // a multiple of 16. The file size can therefore be a multiple of 16 only if the padding
        // before the footer is right.
        size_t footer = b.size() - 144;
        // Footer block: distance 0, version 6000, 120 zeros; then the magic.
        EXPECT_EQ(b[footer], 0);
        // The shift binds tighter than the or, so this joins the two low bytes of the version:
        // 0x70 | 0x17 << 8 = 6000.
        EXPECT_EQ(b[footer + 4] | b[footer + 5] << 8, 6000);
        EXPECT_TRUE(std::all_of(b.begin() + long(footer) + 8, b.begin() + long(footer) + 128,
                                [](unsigned char c) { return c == 0; }));
        EXPECT_EQ(0, std::memcmp(b.data() + footer + 128, ZVyxFormat::kFooterMagic, 16));
        // Before it: the null record, the check block and 1 to 16 zero bytes.
        ZVyx f;
        // Opening the section as well shows that the reader finds the check block behind every
        // length of padding, not only that the bytes look right.
        ASSERT_TRUE(f.FileOpen(name.c_str(), false, false, nullptr));
        ASSERT_TRUE(f.OpenMainSection());
        int stamp[7];
        // The check block depends on the time of creation. The clock is fixed, so the block can be
        // computed again here from the same stamp and then looked for in the file.
        vyxtest::FixedFormatClock::Read(stamp);
        uint8_t check[16];
        ZVyxFormat::MakeCheckBlock(stamp, check);
        // Stays 0 when no position fits. The sorted list must run from 1 to 16, so a single 0
        // makes the test fail at the end.
        int found = 0;
        for (int pad = 1; pad <= 16; ++pad)
        {
            // Tries each padding in turn: for 1 the check block would start 17 bytes before the
            // footer, for 16 it would start 32 before it. The 13 zero bytes required in front are
            // the null record, an empty record head that closes the list of fields.
            size_t at = footer - size_t(pad) - 16;
            if (std::memcmp(b.data() + at, check, 16) == 0 &&
                std::all_of(b.begin() + long(at) - 13, b.begin() + long(at),
                            [](unsigned char c) { return c == 0; }))
            {
                found = pad;
                EXPECT_TRUE(std::all_of(b.begin() + long(at) + 16, b.begin() + long(footer),
                                        [](unsigned char c) { return c == 0; }));
            }
        }
        pads.push_back(found);
    }
    // The lengths do not yield the paddings in rising order (5, 4, 3, 2, 1, 16, 15 and so on), so
    // they are sorted before they are compared.
    std::sort(pads.begin(), pads.end());
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(pads[size_t(i)], i + 1); // the aligned case gets 16 zero bytes
}

TEST_F(ZVyxFile, ExtensionSectionsAndTheFooterWalk)
{
    std::string name = Path("two.vyx");
    {
        ZVyx f;
        ASSERT_TRUE(f.FileCreate(name.c_str(), true, false, nullptr));
        f.FieldWriteNamedI("Main", 1);
        f.CloseSection();
        ASSERT_TRUE(f.CreateSection(false));
        f.FieldWriteBegin("Summary");
        f.FieldWriteBlockBegin();
        f.FieldWriteNamedI("Version", 100);
        f.FieldWriteBlockEnd();
        f.FieldWriteEnd();
        ASSERT_TRUE(f.FileClose());
    }
    ZVyx f;
    ASSERT_TRUE(f.FileOpen(name.c_str(), false, false, nullptr));
    // The count is known although no section has been opened yet. Section 0 is the main one, so
    // extension section 0 is section 1, and asking for the version of section 2, which is not
    // there, gives 0.
    EXPECT_EQ(f.GetExtensionSectionCount(), 1);
    EXPECT_EQ(f.GetSectionVersion(1), 6000);
    EXPECT_EQ(f.GetSectionVersion(2), 0);
    ASSERT_TRUE(f.OpenExtensionSection(0)) << f.GetLastErrorString();
    // Names are looked up in the open section only: a field of the main section is not found from
    // here.
    EXPECT_FALSE(f.FieldReadBegin("Main"));
    ASSERT_TRUE(f.FieldReadBegin("Summary"));
    ASSERT_TRUE(f.FieldReadBlockBegin());
    EXPECT_EQ(f.FieldReadNamedI("Version", 0), 100);
    f.FieldReadBlockEnd();
    f.FieldReadEnd();
    EXPECT_FALSE(f.OpenMainSection()); // one is open
    f.CloseSection();
    ASSERT_TRUE(f.OpenMainSection());
    EXPECT_EQ(f.FieldReadNamedI("Main", 0), 1);
    EXPECT_EQ(f.FieldReadNamedI("Main", 0), 0); // the second read finds no second occurrence
    // Closed first, so that the failure below comes from the number 5 and not from a section that
    // is still open, as it did above.
    f.CloseSection();
    EXPECT_FALSE(f.OpenSection(5));
    EXPECT_EQ(f.GetLastErrorID(), ZVyx::eSectionNotFound);
}

TEST_F(ZVyxFile, AlteredCreationTimeIsDetected)
{
    std::string name = Small("alter.vyx", 3);
    Bytes b = ReadFile(name);
    // The header extension holds its time as separate numbers, so the first place where this text
    // occurs is the "CreationTime" field of the section.
    size_t at = Find(b, "2026-12-14 13:05:28:456");
    ASSERT_NE(at, std::string::npos);
    // Position 18 is the last digit of the seconds, so 28 becomes 29. The text keeps its length
    // and no offset in the file changes; only the agreement between the time and the check block
    // is lost.
    b[at + 18] = '9';
    WriteFile(name, b);
    ZVyx f;
    ASSERT_TRUE(f.FileOpen(name.c_str(), false, false, nullptr));
    // The file itself has opened, as its records and footer are sound. The altered time is met
    // only when the section is opened and its identity fields are held against the check block.
    EXPECT_FALSE(f.OpenMainSection());
    EXPECT_EQ(f.GetLastErrorID(), ZVyx::eCorrupted);
}

TEST_F(ZVyxFile, NewerVersionIsRefused)
{
    std::string name = Small("v7.vyx", 3);
    Bytes b = ReadFile(name);
    size_t at = Find(b, "VYXVersion");
    ASSERT_NE(at, std::string::npos);
    ASSERT_EQ(b[at + 10], 'I');
    // The name is 10 letters long, then comes the 'I' and then the value, low byte first: 0x1B58 =
    // 7000. The version in the first 27 bytes of the file still says 6000, so it is the field in
    // the header extension that causes the refusal.
    b[at + 11] = 0x58; // 7000
    b[at + 12] = 0x1B;
    WriteFile(name, b);
    ZVyx f;
    EXPECT_FALSE(f.FileOpen(name.c_str(), false, true, nullptr));
    EXPECT_EQ(f.GetLastErrorID(), ZVyx::eVersionNotSupportedYet);
    EXPECT_STREQ(f.GetLastErrorString(), "VYX file version 7.0.0 is not supported in this product");
    // The version remains available after the failed open, so a caller can tell the user what the
    // file is.
    EXPECT_EQ(f.GetSectionVersion(0), 7000);
    // 0x1964 = 6500. A version above the 6000 written here is thus not refused as such; the same
    // file with only this number changed opens without error.
    b[at + 11] = 0x64; // 6500 opens
    b[at + 12] = 0x19;
    WriteFile(name, b);
    ZVyx g;
    EXPECT_TRUE(g.FileOpen(name.c_str(), false, true, nullptr)) << g.GetLastErrorString();
}

TEST_F(ZVyxFile, SectionsAddedReplacedAndRemovedOnACopy)
{
    std::string name = Small("upd.vyx", 3);
    Bytes original = ReadFile(name);
    {
        ZVyx f;
        // The update works on a copy that takes the place of the file in FileClose. Without a
        // successful close the file on disk keeps its old bytes, which the comparison below checks
        // while the new section is already being written.
        ASSERT_TRUE(f.FileOpenForUpdate(name.c_str(), false, false, nullptr));
        ASSERT_TRUE(f.CreateSection(false));
        f.FieldWriteNamedI("Summary", 1);
        EXPECT_EQ(ReadFile(name), original); // the original stays as it was until the close
        ASSERT_TRUE(f.FileClose());
    }
    // Reads the number from the last section. A section that does not open gives -1 and a missing
    // field gives 0, so neither can pass for the 1 or 2 that the tests write.
    auto summary = [&](int expectedSections) -> int
    {
        ZVyx f;
        EXPECT_TRUE(f.FileOpen(name.c_str(), false, false, nullptr));
        EXPECT_EQ(f.GetSectionCount(), expectedSections);
        if (!f.OpenSection(f.GetSectionCount() - 1)) return -1;
        return f.FieldReadNamedI("Summary", 0);
    };
    EXPECT_EQ(summary(2), 1);
    {
        ZVyx f;
        ASSERT_TRUE(f.FileOpenForUpdate(name.c_str(), false, false, nullptr));
        // With true the new section takes the place of the last one instead of following it: the
        // count stays at 2 while the value goes from 1 to 2.
        ASSERT_TRUE(f.CreateSection(true));
        f.FieldWriteNamedI("Summary", 2);
        ASSERT_TRUE(f.FileClose());
    }
    EXPECT_EQ(summary(2), 2);
    {
        ZVyx f;
        ASSERT_TRUE(f.FileOpenForUpdate(name.c_str(), false, false, nullptr));
        ASSERT_TRUE(f.RemoveLastSection());
        EXPECT_FALSE(f.RemoveLastSection()); // never the only one
        ASSERT_TRUE(f.FileClose());
    }
    // Byte for byte the same, so adding, replacing and removing a later section leaves the bytes
    // of the first one and its footer as they were.
    EXPECT_EQ(ReadFile(name), original);
    // A file opened for reading cannot change.
    ZVyx r;
    ASSERT_TRUE(r.FileOpen(name.c_str(), false, false, nullptr));
    EXPECT_FALSE(r.CreateSection(false));
    EXPECT_FALSE(r.RemoveLastSection());
}

namespace
{
// A binary file as older writers made it: no identity fields, no check block, no footer.
Bytes OldFile()
{
    Bytes b(27);
    ZVyxFormat::WriteBinaryHeader(b.data(), 6000);
    // Appends a record head as the file stores it: the three numbers low byte first, then the
    // length of the name and the name itself. The caller gives the end offset, counted from the
    // start of the file.
    auto head = [&](const std::string& name, uint32_t end, uint32_t count, uint32_t length)
    {
        for (uint32_t v : {end, count, length})
            for (int i = 0; i < 4; ++i)
                b.push_back(uint8_t(v >> (8 * i)));
        b.push_back(uint8_t(name.size()));
        b.insert(b.end(), name.begin(), name.end());
    };
    // The record starts at 27, its head takes 12 + 1 + 3 = 16 bytes and its value 5 ('I' and four
    // bytes), so it ends at 48.
    head("Old", 27 + 16 + 5, 1, 5);
    b.insert(b.end(), {'I', 42, 0, 0, 0});
    b.insert(b.end(), 13, 0);
    return b;
}
} // namespace

TEST_F(ZVyxFile, OldFileIsUpgradedOnACopy)
{
    std::string name = Path("old.vyx");
    WriteFile(name, OldFile());
    {
        ZVyx f;
        ASSERT_TRUE(f.FileOpen(name.c_str(), false, true, nullptr)) << f.GetLastErrorString();
        EXPECT_EQ(f.FieldReadNamedI("Old", 0), 42);
        EXPECT_TRUE(f.FileClose());
    }
    EXPECT_EQ(ReadFile(name), OldFile()); // reading never writes
    ZVyx u;
    // The upgrade takes a closed file by name. The result must have grown, since it gains the
    // header extension, the identity fields, the check block and the footer, and it must end on a
    // multiple of 16 as a new file does.
    ASSERT_TRUE(u.UpgradeFile(name.c_str())) << u.GetLastErrorString();
    Bytes upgraded = ReadFile(name);
    EXPECT_GT(upgraded.size(), OldFile().size());
    EXPECT_EQ(upgraded.size() % 16, 0u);
    ZVyx f;
    ASSERT_TRUE(f.FileOpen(name.c_str(), false, true, nullptr)) << f.GetLastErrorString();
    EXPECT_EQ(f.FieldReadNamedI("Old", 0), 42);
    // The old file does not say when it was made, so the upgraded one carries an empty time rather
    // than the time of the upgrade. The open above succeeded, so a section with an empty time
    // still passes its identity check.
    EXPECT_STREQ(f.FieldReadNamedS("CreationTime", ""), "");
    EXPECT_STREQ(f.FieldReadNamedS("Creator", ""), "VYX SDK/VYX Plugins build 28/02/2006");

    // A damaged old file: the upgrade fails and leaves it as it was.
    Bytes damaged = OldFile();
    // The end offset was 48, or 0x30 in its low byte. With 0x10 the record would end at byte 16,
    // before its own start at 27.
    damaged[27] = 0x10; // end offset backwards
    WriteFile(name, damaged);
    ZVyx d;
    EXPECT_FALSE(d.UpgradeFile(name.c_str()));
    EXPECT_EQ(ReadFile(name), damaged);
    // No working copy left behind: the folder holds the file alone.
    auto entries = std::distance(std::filesystem::directory_iterator(mDir), std::filesystem::directory_iterator());
    EXPECT_EQ(entries, 1);
}

TEST_F(ZVyxFile, CreateReplacesTheDataFolderAndKeepsPermissions)
{
    std::string name = Path("perm.vyx");
    ASSERT_EQ(mkdir(Path("perm.rld").c_str(), 0755), 0);
    // Puts a file into the folder, so that removing it takes more than deleting an empty folder.
    WriteFile(Path("perm.rld/Project.txt"), Bytes{'x'});
    Small("perm.vyx", 1);
    struct stat st;
    EXPECT_NE(stat(Path("perm.rld").c_str(), &st), 0); // the older layout beside it is gone
    ASSERT_EQ(stat(name.c_str(), &st), 0);
    // The mask can only be read by setting it, so it is set to 0 and put back at once. It belongs
    // to the whole process: a file made between the two calls would get wider permissions.
    mode_t mask = umask(0);
    umask(mask);
    // A new file gets read and write for everyone less what the mask takes away: a mask of 022
    // leaves 0644.
    EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);
    ASSERT_EQ(chmod(name.c_str(), 0640), 0);
    // Now the file exists with permissions of its own. The new content must take them over,
    // although it replaces the file instead of writing into it.
    Small("perm.vyx", 2);
    ASSERT_EQ(stat(name.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

// The names lie in a folder whose name holds a dot, which is no extension (said here rather
// than left to the temporary folder's name).
TEST_F(ZVyxFile, OlderProjectFolderIsRead)
{
    std::string name = Small("proj.vyx", 7);
    ASSERT_EQ(mkdir(Path("v1.5").c_str(), 0755), 0);
    ASSERT_EQ(mkdir(Path("v1.5/layout.rld").c_str(), 0755), 0);
    // Builds the older layout out of a sound file: a folder "layout.rld" with the content in
    // "Project.bin". There is no "layout.vyx" beside it, so opening "layout" can only succeed
    // through the folder.
    ASSERT_EQ(rename(name.c_str(), Path("v1.5/layout.rld/Project.bin").c_str()), 0);
    ZVyx f;
    ASSERT_TRUE(f.FileOpen(Path("v1.5/layout").c_str(), false, true, nullptr)) << f.GetLastErrorString();
    EXPECT_STREQ(f.GetFileName(), "Project");
    ASSERT_TRUE(f.FieldReadBegin("Model"));
    EXPECT_STREQ(f.FieldReadS(), "xxxxxxx");
    ZVyx g;
    EXPECT_FALSE(g.FileOpen(Path("v1.5/missing").c_str(), false, true, nullptr));
    EXPECT_EQ(g.GetLastErrorID(), ZVyx::eNotOpened);
    // The message names the path with ".vyx" added. Had the dot in "v1.5" been taken for an
    // extension, the name would have been left as it was.
    EXPECT_NE(std::string(g.GetLastErrorString()).find("v1.5/missing.vyx"), std::string::npos);
}

TEST_F(ZVyxFile, FailedCreateKeepsTheOldFile)
{
    std::string name = Small("keep.vyx", 5);
    Bytes before = ReadFile(name);
    {
        ZVyx f;
        ASSERT_TRUE(f.FileCreate(name.c_str(), true, false, nullptr));
        f.FieldWriteBegin("A");
        // "A" is still open and no block was begun in it, so a second field may not start here.
        // The error is kept, and FileClose then fails instead of putting the new content in the
        // place of the old file.
        f.FieldWriteBegin("B"); // error 10
        EXPECT_FALSE(f.FileClose());
    }
    EXPECT_EQ(ReadFile(name), before);
    // The working copy is gone too.
    auto entries = std::distance(std::filesystem::directory_iterator(mDir), std::filesystem::directory_iterator());
    EXPECT_EQ(entries, 1);
}

TEST_F(ZVyxFile, PasswordIsCaseSensitive)
{
    std::string name = Path("pw.vyx");
    {
        ZVyx f;
        ASSERT_TRUE(f.FileCreate(name.c_str(), true, false, nullptr));
        ASSERT_TRUE(f.WritePassword("abc"));
        // A file takes one password: the second call is refused, and the checks further down show
        // that the first one still holds.
        EXPECT_FALSE(f.WritePassword("again"));
        ASSERT_TRUE(f.FileClose());
    }
    ZVyx f;
    ASSERT_TRUE(f.FileOpen(name.c_str(), false, true, nullptr));
    EXPECT_TRUE(f.IsPasswordProtected());
    ASSERT_TRUE(f.FieldReadBegin("NodeId"));
    EXPECT_EQ(f.FieldReadGetType(), 'S');
    int n = 0;
    // The value has the type of a string but is fetched as raw bytes, which also gives its length.
    // The scrambled bytes are no text, so they are compared as bytes.
    const void* stored = f.FieldReadR(&n);
    ASSERT_EQ(n, 3);
    // 'a' ^ 0xA7, then each previous byte ^ the letter ^ the key "Vx3#q" at i mod 5.
    const Bytes scrambled = {0xC6, 0xDC, 0x8C};
    EXPECT_EQ(Bytes(static_cast<const unsigned char*>(stored), static_cast<const unsigned char*>(stored) + 3),
              scrambled);
    f.FieldReadEnd();
    // Wrong case and a mere beginning of the password are both refused, and the failed tries do
    // not spoil the right one after them.
    EXPECT_FALSE(f.CheckPassword("ABC"));
    EXPECT_FALSE(f.CheckPassword("ab"));
    EXPECT_TRUE(f.CheckPassword("abc"));
    // Tells whether a password is still wanted, not whether the file holds one: it turns false
    // once the right password has been given.
    EXPECT_FALSE(f.IsPasswordProtected());

    ZVyx a;
    ASSERT_TRUE(a.FileCreate(Path("pw.txt").c_str(), false, false, nullptr));
    EXPECT_FALSE(a.WritePassword("abc")); // ASCII files carry none
}

class ZVyxFileRoundTrip : public ZVyxFile, public testing::WithParamInterface<int>
{
};

TEST_P(ZVyxFileRoundTrip, TreesComeBackEqual)
{
    // Case 0 is a plain binary file, 1 a text file and 2 an enciphered binary one. The suite at
    // the end of the test names the cases in the same order, so a new number has to be handled in
    // both places.
    bool binary = GetParam() != 1;
    bool enciphered = GetParam() == 2;
    std::string name = Path("round.vyx");
    std::vector<Field> tree = SampleTree();
    {
        ZVyx f;
        ASSERT_TRUE(f.FileCreate(name.c_str(), binary, enciphered, nullptr));
        EXPECT_EQ(f.IsEnciphered(), enciphered);
        f.FieldWriteBegin("Time");
        // Three seconds and 7 ticks: a time rounded to seconds on the way through any of the forms
        // would lose the 7 and fail the comparison.
        f.FieldWriteT(ZTime(ZTime::kTicksPerSecond * 3 + 7));
        f.FieldWriteEnd();
        WriteTree(f, tree);
        ASSERT_TRUE(f.FileClose()) << f.GetLastErrorString();
    }
    ZVyx f;
    ASSERT_TRUE(f.FileOpen(name.c_str(), false, true, nullptr)) << f.GetLastErrorString();
    EXPECT_EQ(f.IsBinary(), binary);
    EXPECT_EQ(f.IsEnciphered(), enciphered);
    ASSERT_TRUE(f.FieldReadBegin("Time"));
    EXPECT_EQ(f.FieldReadT().Get(), ZTime::kTicksPerSecond * 3 + 7);
    f.FieldReadEnd();
    CheckTree(f, tree, binary);
    // -1 stands for no error. The reads above could give the right values and still leave an error
    // behind, which this would show.
    EXPECT_EQ(f.GetLastErrorID(), -1) << f.GetLastErrorString();
}

INSTANTIATE_TEST_SUITE_P(Encodings, ZVyxFileRoundTrip, testing::Values(0, 1, 2),
                         [](const testing::TestParamInfo<int>& i) {
                             return std::string(i.param == 0   ? "Binary"
                                                : i.param == 1 ? "Ascii"
                                                               : "Enciphered");
                         });

TEST_F(ZVyxFile, EncipheredDiffersAfterTheClearBlock)
{
    std::string plain = Small("plain.vyx", 40);
    std::string secret = Small("secret.vyx", 40, true, true);
    Bytes p = ReadFile(plain), s = ReadFile(secret);
    size_t ext = Find(s, "EncryptionType");
    ASSERT_NE(ext, std::string::npos);
    // The name takes 14 bytes and the 'I' one more, so the low byte of the value lies 15 after the
    // start of the name. The same position serves for the plain file, because the two do not
    // differ in length before it.
    EXPECT_EQ(s[ext + 15], 1);
    EXPECT_EQ(p[ext + 15], 0);
    // The header extension record is the same length in both; the clear block follows.
    size_t afterClear = 27 + (s[27] | s[28] << 8) + 13 + 160;
    EXPECT_EQ(Find(s, "Model", afterClear), std::string::npos);
    EXPECT_EQ(Find(s, "CreationTime", afterClear), std::string::npos);
    // The counterpart of the search above: in the plain file the name can be found, so not finding
    // it in the other is the work of the cipher.
    EXPECT_NE(Find(p, "Model"), std::string::npos);
    ZVyx f;
    ASSERT_TRUE(f.FileOpen(secret.c_str(), false, true, nullptr)) << f.GetLastErrorString();
    ASSERT_TRUE(f.FieldReadBegin("Model"));
    EXPECT_EQ(std::string(f.FieldReadS()), std::string(40, 'x'));
}

TEST_F(ZVyxFile, AsciiFileHasBannerAndNoEncryption)
{
    // Asks for text and for enciphering at once. Text wins: the file is readable, has no
    // "EncryptionType" field and does not report itself as enciphered.
    std::string name = Small("text.vyx", 2, false, true);
    Bytes b = ReadFile(name);
    std::string text(b.begin(), b.end());
    EXPECT_EQ(text.rfind("; VYX 6.0.0 project file\n", 0), 0u);
    EXPECT_NE(text.find("VYXHeaderExtension:  {\n    VYXHeaderVersion: 1003\n    VYXVersion: 6000\n"),
              std::string::npos);
    EXPECT_EQ(text.find("EncryptionType"), std::string::npos);
    EXPECT_NE(text.find("CreationTime: \"2026-12-14 13:05:28:456\"\n"), std::string::npos);
    EXPECT_NE(text.find("Model: \"xx\",3\n"), std::string::npos);
    ZVyx f;
    ASSERT_TRUE(f.FileOpen(name.c_str(), false, true, nullptr));
    EXPECT_FALSE(f.IsBinary());
    EXPECT_FALSE(f.IsEnciphered());
    EXPECT_EQ(f.GetFileVersion(), 6000);
    EXPECT_EQ(f.FieldReadNamedI("Model", 0), 0); // the first value is a text
}

TEST_F(ZVyxFile, MemoryFilesAndNamedWriters)
{
    std::vector<unsigned char> buffer(4096);
    ZVyx w;
    ASSERT_TRUE(w.FileCreateMemory(buffer.data(), buffer.size(), true, false, nullptr));
    // The highest value of a byte must come back as 255 and not as -1, which a signed byte would
    // give.
    w.FieldWriteNamedB("Byte", 255);
    double xyz[3] = {1, 2, 3};
    w.FieldWriteNamed3D("POST", xyz);
    // A count of 0 still writes the field, only without values. It can be opened for reading below
    // and reports a count of 0, unlike a field that is not there.
    w.FieldWriteNamedDn("None", xyz, 0);
    w.FieldWriteNamedTimeSpan("Span", ZTime(5), ZTime(9));
    w.FieldWriteNamedC("Char", 'Q');
    ASSERT_TRUE(w.FileClose());
    size_t size = size_t(w.GetWrittenSize());
    ASSERT_GT(size, 0u);
    // Only the written part is copied, as the rest of the buffer does not belong to the file. The
    // reader works on the copy, and the buffer is kept to compare against at the end.
    Bytes copy(buffer.begin(), buffer.begin() + long(size));
    ZVyx r;
    ASSERT_TRUE(r.FileOpen(copy.data(), copy.size(), false, true, nullptr)) << r.GetLastErrorString();
    EXPECT_EQ(r.FieldReadNamedI("Byte", 0), 255);
    double got[3];
    r.FieldReadNamedDn("POST", got, nullptr, 3);
    EXPECT_EQ(got[2], 3.0);
    ASSERT_TRUE(r.FieldReadBegin("None"));
    EXPECT_EQ(r.FieldReadGetCount(), 0);
    r.FieldReadEnd();
    ZTime a, b;
    r.FieldReadNamedTimeSpan("Span", a, b);
    EXPECT_EQ(a.Get(), 5);
    EXPECT_EQ(b.Get(), 9);
    EXPECT_EQ(r.FieldReadNamedC("Char", 0), 'Q');
    EXPECT_EQ(copy, Bytes(buffer.begin(), buffer.begin() + long(size))); // reading wrote nothing

    // Far too little: the header and its extension alone take 520 bytes, as WholeBinaryFileGolden
    // lays them out. The writes run past the room without a result being looked at, and the error
    // is asked for at the close.
    std::vector<unsigned char> tiny(100);
    ZVyx t;
    t.FileCreateMemory(tiny.data(), tiny.size(), true, false, nullptr);
    EXPECT_FALSE(t.FileClose()); // the buffer is too small
    EXPECT_EQ(t.GetLastErrorID(), ZVyx::eNoSpace);
}

TEST_F(ZVyxFile, DamagedFilesGiveErrorsNotCrashes)
{
    std::string name = Small("dmg.vyx", 6);
    Bytes golden = ReadFile(name);
    // Goes through whatever the damaged file still offers. The inner loop opens one name until no
    // further occurrence is found, and values are read as strings whatever their type, since only
    // the survival of the reads counts here and not what they return.
    auto walk = [](ZVyx& f)
    {
        for (int i = 0; i < f.FieldGetCount(); ++i)
            while (f.FieldReadBegin(f.FieldGetName(i)))
            {
                while (f.FieldReadGetRemain() > 0)
                    f.FieldReadS();
                if (f.FieldReadBlockBegin()) f.FieldReadBlockEnd();
                f.FieldReadEnd();
            }
    };
    // Cuts the file at every length from 0 up. With six letters the check block ends at byte 737,
    // 15 zeros follow and the footer runs from 752 to 896: a cut at 737 may open as an older file,
    // while cuts from 752 on must name the footer.
    for (size_t n = 0; n < golden.size(); ++n)
    {
        Bytes cut(golden.begin(), golden.begin() + long(n));
        ZVyx f;
        if (f.FileOpen(cut.data(), cut.size(), false, true, nullptr))
        {
            // Only a cut right after the check block, which leaves a file without a footer as
            // older writers made them.
            EXPECT_EQ(golden[n], 0) << n;
            EXPECT_LT(n, golden.size() - 144) << n;
            walk(f);
        }
        else
            EXPECT_GE(f.GetLastErrorID(), 0) << n;
        // Bytes after a check block say that a footer follows: a file that ends before it says
        // where.
        if (n >= golden.size() - 144)
        {
            EXPECT_NE(std::string(f.GetLastErrorString()).find("ends at byte " + std::to_string(n) + ", inside the footer"),
                      std::string::npos)
                << f.GetLastErrorString();
        }
    }
    // A footer whose distance points before the first section.
    Bytes bad = golden;
    // Makes the distance at least 65535, far more than the whole file of 896 bytes holds, so the
    // start of the section would lie before the start of the file.
    bad[bad.size() - 144] = 0xFF;
    bad[bad.size() - 143] = 0xFF;
    ZVyx f;
    EXPECT_FALSE(f.FileOpen(bad.data(), bad.size(), false, true, nullptr));
    EXPECT_EQ(f.GetLastErrorID(), ZVyx::eCorrupted);
}

TEST_F(ZVyxFile, HeaderInfoEmbeddedFilesAndCrc)
{
    std::string media = Path("tex.tif");
    WriteFile(media, Bytes{1, 2, 3, 4, 5});
    std::string name = Path("info.vyx");
    {
        ZVyxFileHeaderInfo info;
        info.mCameraResolutionPresent = true;
        info.mCameraName = "Producer Perspective";
        info.mCameraResolutionMode = "Fixed";
        info.mCameraResolutionW = 640;
        info.mCameraResolutionH = 480;
        info.mFileVersion = 1234; // only 6000 and 5800 are written
        ZVyx f;
        ASSERT_TRUE(f.FileCreate(name.c_str(), true, true, &info));
        // The version asked for is corrected in the caller's own struct, so the caller can see
        // there which one was really written.
        EXPECT_EQ(info.mFileVersion, 6000);
        for (int i = 0; i < 2; ++i)
        {
            // Both fields name the same file. The first one takes its five bytes; the second is
            // written without a value, so a reader finds two "Content" fields and has to take the
            // bytes from the first.
            f.FieldWriteBegin("Content");
            EXPECT_TRUE(f.FieldWriteFileContent(ZString(media.c_str()), ZString("tex.tif")));
            f.FieldWriteEnd();
        }
        ASSERT_TRUE(f.FileClose());
    }
    ZVyx f;
    ZVyxFileHeaderInfo info;
    ASSERT_TRUE(f.FileOpen(name.c_str(), false, true, &info)) << f.GetLastErrorString();
    EXPECT_TRUE(info.mCameraResolutionPresent);
    EXPECT_STREQ(info.mCameraName.Buffer(), "Producer Perspective");
    // The height was given as a whole number and is read back as a floating one; a text file in
    // HeaderExtensionVersionsGateTheInfo holds 480.5.
    EXPECT_EQ(info.mCameraResolutionH, 480.0);
    EXPECT_EQ(f.FieldGetInstanceCount("Content"), 2);
    ASSERT_TRUE(f.FieldReadBegin("Content", 0));
    int n = 0;
    const unsigned char* bytes = static_cast<const unsigned char*>(f.FieldReadR(&n));
    ASSERT_EQ(n, 5);
    EXPECT_EQ(bytes[4], 5);
    ASSERT_TRUE(f.FieldReadBegin("Content", 1));
    EXPECT_EQ(f.FieldReadGetCount(), 0); // a file is embedded once
    EXPECT_FALSE(f.FieldReadBegin("Content", 2));
    // Files written here carry no CRC trailer: a checked open of an enciphered file fails.
    ZVyx c;
    // The second argument asks for the CRC check. The same file opened without it above, so the
    // refusal comes from the check alone.
    EXPECT_FALSE(c.FileOpen(name.c_str(), true, true, nullptr));
    EXPECT_EQ(c.GetLastErrorID(), ZVyx::eCrcCheckFailed);
}

TEST(ZVyxFolders, ProcessWideFolderTexts)
{
    EXPECT_TRUE(GetSdkLogFolder().IsEmpty());
    SetSdkLogFolder("/tmp/logs");
    EXPECT_STREQ(GetSdkLogFolder().Buffer(), "/tmp/logs");
    // A null pointer clears the text. The folder is shared by the whole process, so this also
    // keeps it from reaching tests that run later.
    SetSdkLogFolder(nullptr);
    EXPECT_TRUE(GetSdkLogFolder().IsEmpty());
}

TEST_F(ZVyxFile, DoubleArraysAcrossBufferPieces)
{
    // In a binary file each value takes 9 bytes, 900000 in all, which is several times the 256 KB
    // write buffer. Values are therefore split across the ends of the buffer.
    std::vector<double> values(100000);
    // Steps of an eighth are exact in binary and need few decimal digits (the last value is
    // 12492.875), so the text file too can be held to an exact match.
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = double(i) * 0.125 - 7;
    for (bool binary : {true, false})
    {
        std::string name = Path(binary ? "arr.vyx" : "arr.txt");
        ZVyx w;
        ASSERT_TRUE(w.FileCreate(name.c_str(), binary, false, nullptr));
        w.FieldWriteNamedI("Before", 1);
        w.FieldWriteNamedDn("Values", values.data(), unsigned(values.size()));
        w.FieldWriteNamedI("After", 2);
        ASSERT_TRUE(w.FileClose());
        ZVyx r;
        ASSERT_TRUE(r.FileOpen(name.c_str(), false, true, nullptr)) << r.GetLastErrorString();
        ASSERT_TRUE(r.FieldReadBegin("Values"));
        ASSERT_EQ(r.FieldReadGetCount(), int(values.size()));
        std::vector<double> back(values.size());
        r.FieldReadDn(back.data(), int(back.size()));
        EXPECT_EQ(back, values);
        r.FieldReadEnd();
        // Fields are found by name and not by position: the one after the list is read before the
        // one in front of it. Finding it also shows that the long list ended where its record
        // says.
        EXPECT_EQ(r.FieldReadNamedI("After", 0), 2);
        EXPECT_EQ(r.FieldReadNamedI("Before", 0), 1);
    }
}

TEST_F(ZVyxFile, BigEndianFileOpens)
{
    // Made by hand: a big-endian header, header extension and one field, as an older writer on
    // a big-endian machine left it (no footer, no identity fields).
    Bytes b(ZVyxFormat::kBinaryMagic, ZVyxFormat::kBinaryMagic + 21);
    // After 0x1A the 1 says that the high byte comes first, and the version follows in that order:
    // 00 00 17 70 is 6000.
    b.insert(b.end(), {0x1A, 0x01, 0x00, 0x00, 0x17, 0x70});
    auto be32 = [&](uint32_t v)
    {
        for (int i = 3; i >= 0; --i)
            b.push_back(uint8_t(v >> (8 * i)));
    };
    auto head = [&](uint32_t end, uint32_t count, uint32_t length, const std::string& name)
    {
        be32(end);
        be32(count);
        be32(length);
        b.push_back(uint8_t(name.size()));
        b.insert(b.end(), name.begin(), name.end());
    };
    // The offsets have to be worked out before the records are laid, as each head starts with its
    // own end: the extension starts at 27, its version field at 27 + 13 + 18 = 58, and the
    // extension ends at 58 + 13 + 10 + 5 + 13 = 99, its null record included.
    const uint32_t ext = 27, version = ext + 13 + 18, extEnd = version + 13 + 10 + 5 + 13;
    head(extEnd, 0, 0, "VYXHeaderExtension");
    head(version + 13 + 10 + 5, 1, 5, "VYXVersion");
    b.push_back('I');
    be32(6000);
    b.insert(b.end(), 13, 0);
    // Starts at 99 and ends at 99 + 13 + 6 + 5 + 9 = 132. Two values make up the 14 bytes, an 'I'
    // with four and a 'D' with eight.
    head(extEnd + 13 + 6 + 5 + 9, 2, 14, "Values");
    b.push_back('I');
    be32(0x01020304);
    b.insert(b.end(), {'D', 0x40, 0x09, 0x21, 0xFB, 0x54, 0x44, 0x2D, 0x18}); // pi
    b.insert(b.end(), 13, 0);
    std::string name = Path("be.vyx");
    WriteFile(name, b);
    ZVyx f;
    ASSERT_TRUE(f.FileOpen(name.c_str(), false, true, nullptr)) << f.GetLastErrorString();
    EXPECT_TRUE(f.IsByteSwapped());
    EXPECT_EQ(f.GetFileVersion(), 6000);
    ASSERT_TRUE(f.FieldReadBegin("Values"));
    // The four bytes all differ, so bytes taken in the wrong order would show: unswapped the
    // number would be 0x04030201.
    EXPECT_EQ(f.FieldReadI(), 0x01020304);
    EXPECT_DOUBLE_EQ(f.FieldReadD(), 3.141592653589793);
}

namespace
{
// A record tree laid out by hand, independently of the writer: head, values, block, null record.
struct Rec
{
    std::string name;
    Bytes values;
    // The number of values, not of bytes. Lay writes it as it stands and does not derive it from
    // the values, so code that appends a value has to raise it too.
    uint32_t count = 0;
    // Kept apart from the children, so that a block without any still gets the null record that
    // closes it.
    bool block = false;
    std::vector<Rec> children;
};

void Le32(Bytes& b, uint32_t v)
{
    vyxtest::Put32(b, v);
}

Rec RecI(const char* name, int32_t v)
{
    Rec r{name, {'I'}, 1, false, {}};
    Le32(r.values, uint32_t(v));
    return r;
}

Rec RecS(const char* name, const std::string& v)
{
    // The value is the letter, a length of four bytes and the text without a closing zero, so text
    // with any byte in it can be laid.
    Rec r{name, {'S'}, 1, false, {}};
    Le32(r.values, uint32_t(v.size()));
    r.values.insert(r.values.end(), v.begin(), v.end());
    return r;
}

Rec RecBlock(const char* name, std::vector<Rec> children)
{
    return Rec{name, {}, 0, true, std::move(children)};
}

// Appends the record and, for a block, its children by calling itself. The end offset is the size
// of b after the record, so b must already hold everything that comes before it in the file,
// header included.
void Lay(Bytes& b, const Rec& r)
{
    size_t at = b.size();
    // The end is not known until the values and children are laid, so a zero holds its place and
    // is overwritten below.
    Le32(b, 0);
    Le32(b, r.count);
    Le32(b, uint32_t(r.values.size()));
    b.push_back(uint8_t(r.name.size()));
    b.insert(b.end(), r.name.begin(), r.name.end());
    b.insert(b.end(), r.values.begin(), r.values.end());
    if (r.block)
    {
        for (const Rec& c : r.children)
            Lay(b, c);
        b.insert(b.end(), 13, 0);
    }
    uint32_t end = uint32_t(b.size());
    // The place is kept as an index and not as a pointer, because b may have moved in memory while
    // it grew.
    std::memcpy(b.data() + at, &end, 4);
}
} // namespace

// Every byte of a small file, laid out by hand from the fixed clock and the default constants.
TEST_F(ZVyxFile, WholeBinaryFileGolden)
{
    std::string name = Small("golden.vyx", 4);
    Bytes e = {'V', 'e', 'l', 't', 'r', 'i', 'x', ' ', 'V', 'Y', 'X', ' ', 'B', 'i',
               'n', 'a', 'r', 'y', ' ', ' ', 0x00, 0x1A, 0x00, 0x70, 0x17, 0x00, 0x00};
    const char* creator = "VYX SDK/VYX Plugins build 28/02/2006";
    Lay(e, RecBlock("VYXHeaderExtension",
                    {RecI("VYXHeaderVersion", 1003), RecI("VYXVersion", 6000), RecI("EncryptionType", 0),
                     RecBlock("CreationTimeStamp",
                              {RecI("Version", 1000), RecI("Year", 2026), RecI("Month", 12), RecI("Day", 14),
                               RecI("Hour", 13), RecI("Minute", 5), RecI("Second", 28),
                               RecI("Millisecond", 456)}),
                     RecS("Creator", creator), RecBlock("OtherFlags", {RecI("FlagPLE", 0)})}));
    // FileId: the first constant mixed with "2026121413052856" from the start byte 0x5A.
    const Bytes fileId = {0x54, 0xF5, 0x99, 0xA8, 0x3B, 0x42, 0xAB, 0xF9,
                          0xD7, 0x07, 0x47, 0x5B, 0xDC, 0x68, 0x59, 0xB5};
    Rec id{"FileId", {'R'}, 1, false, {}};
    Le32(id.values, 16);
    id.values.insert(id.values.end(), fileId.begin(), fileId.end());
    Lay(e, id);
    Lay(e, RecS("CreationTime", "2026-12-14 13:05:28:456"));
    Lay(e, RecS("Creator", creator));
    Rec model = RecS("Model", "xxxx");
    // A second value is added to the record made by RecS, which counted one. The value length
    // follows from the bytes, but the count has to be set by hand below.
    model.values.push_back('I');
    Le32(model.values, 3);
    model.count = 2;
    Lay(e, model);
    e.insert(e.end(), 13, 0);
    // The check block: FileId mixed with the time text, the second constant, the time text.
    e.insert(e.end(), {0x17, 0xA3, 0x48, 0x9C, 0x2C, 0xF2, 0x6F, 0x38, 0x14, 0x58, 0x42, 0xBB, 0x1E, 0x93, 0xBA,
                       0x38});
    // The check block ends at byte 735, and 735 % 16 is 15, so one zero is added. A size that is
    // already a multiple of 16 gives 16 - 0 = 16 zeros, so there is at least one.
    e.insert(e.end(), 16 - e.size() % 16, 0);
    // The footer: distance 0 in the first section, the version, 120 zeros and the magic, 144 bytes
    // that bring the file to 880.
    Le32(e, 0);
    Le32(e, 6000);
    e.insert(e.end(), 120, 0);
    e.insert(e.end(), {0xf8, 0x5a, 0x8c, 0x6a, 0xde, 0xf5, 0xd9, 0x7e, 0xec, 0xe9, 0x0c, 0xe3, 0x75, 0x8f, 0x29,
                       0x0b});
    Bytes b = ReadFile(name);
    // Equal sizes are required first, so the loop cannot run past the end of either, and it stops
    // at the first byte that differs and names it.
    ASSERT_EQ(b.size(), e.size());
    for (size_t i = 0; i < e.size(); ++i)
        ASSERT_EQ(b[i], e[i]) << "byte " << i;
}

// The footer of a later section holds the distance from the section's first byte.
TEST_F(ZVyxFile, SecondFooterHoldsItsDistance)
{
    std::string name = Path("dist.vyx");
    {
        ZVyx f;
        ASSERT_TRUE(f.FileCreate(name.c_str(), true, false, nullptr));
        f.CloseSection();
        ASSERT_TRUE(f.CreateSection(false));
        f.FieldWriteNamedI("Summary", 1);
        ASSERT_TRUE(f.FileClose());
    }
    Bytes b = ReadFile(name);
    const uint8_t* magic = ZVyxFormat::kFooterMagic;
    auto first = std::search(b.begin(), b.end(), magic, magic + 16);
    ASSERT_NE(first, b.end());
    // The first magic found closes the first footer, so the next section starts right behind its
    // 16 bytes. As both the padding and the footer end on a multiple of 16, so does this start.
    size_t secondStart = size_t(first - b.begin()) + 16;
    ASSERT_EQ(secondStart % 16, 0u);
    size_t footer = b.size() - 144;
    uint32_t distance, version;
    std::memcpy(&distance, b.data() + footer, 4);
    std::memcpy(&version, b.data() + footer + 4, 4);
    // Counted from the start of the section to the start of its footer, so a reader coming from
    // the end of the file can step back to where the section begins. The first section's footer
    // holds 0 instead.
    EXPECT_EQ(distance, footer - secondStart);
    EXPECT_EQ(version, 6000u);
    // The section starts with its own identity fields.
    EXPECT_EQ(b[secondStart + 12], 6);
    // The first record of the section is already "FileId": the 27 header bytes and the header
    // extension stand once, at the start of the file, and are not repeated.
    EXPECT_EQ(std::string(b.begin() + long(secondStart) + 13, b.begin() + long(secondStart) + 19), "FileId");
}

// A file of two sections cut anywhere after the first one's footer: the first is read whole and
// the file says that the second is missing and where the file ends; the whole file says nothing.
TEST_F(ZVyxFile, ACutSecondSectionIsNamedMissing)
{
    std::string name = Path("cut.vyx");
    {
        ZVyx f;
        ASSERT_TRUE(f.FileCreate(name.c_str(), true, false, nullptr));
        f.FieldWriteNamedI("Main", 7);
        f.CloseSection();
        ASSERT_TRUE(f.CreateSection(false));
        f.FieldWriteNamedI("Summary", 1);
        ASSERT_TRUE(f.FileClose());
    }
    Bytes b = ReadFile(name);
    const uint8_t* magic = ZVyxFormat::kFooterMagic;
    const size_t firstEnd = size_t(std::search(b.begin(), b.end(), magic, magic + 16) - b.begin()) + 16;
    // Runs from a file that ends right after the first footer up to the whole file, both ends
    // included, so that the two cases without a note are tried along with all the cuts between
    // them.
    for (size_t n = firstEnd; n <= b.size(); ++n)
    {
        Bytes cut(b.begin(), b.begin() + long(n));
        ZVyx f;
        ASSERT_TRUE(f.FileOpen(cut.data(), cut.size(), false, true, nullptr)) << n << ": " << f.GetLastErrorString();
        EXPECT_EQ(f.FieldReadNamedI("Main", 0), 7);
        const std::string note = f.GetMissingSectionsText();
        // A cut exactly at the end of the first footer leaves a sound file of one section, in
        // which nothing tells that another followed. One byte more is enough for the note.
        if (n == firstEnd || n == b.size())
        {
            EXPECT_EQ(note, "") << n;
        }
        else
            EXPECT_EQ(note, "The file is cut short: it ends at byte " + std::to_string(n) +
                                " inside section 1, which starts at byte " + std::to_string(firstEnd) +
                                "; section 1 and any after it are missing");
    }
}

// Every character of a small ASCII file.
TEST_F(ZVyxFile, WholeAsciiFileGolden)
{
    // Unlike the binary file, the text holds no "EncryptionType", no "FileId", no check block and
    // no footer; the time and the creator are written in both.
    Bytes b = ReadFile(Small("golden.vyx", 2, false));
    std::string expected = "; VYX 6.0.0 project file\n"
                           "; Created by VYX SDK/VYX Plugins\n"
                           "; ----------------------------------------------------\n"
                           "\n"
                           "VYXHeaderExtension:  {\n"
                           "    VYXHeaderVersion: 1003\n"
                           "    VYXVersion: 6000\n"
                           "    CreationTimeStamp:  {\n"
                           "        Version: 1000\n"
                           "        Year: 2026\n"
                           "        Month: 12\n"
                           "        Day: 14\n"
                           "        Hour: 13\n"
                           "        Minute: 5\n"
                           "        Second: 28\n"
                           "        Millisecond: 456\n"
                           "    }\n"
                           "    Creator: \"VYX SDK/VYX Plugins build 28/02/2006\"\n"
                           "    OtherFlags:  {\n"
                           "        FlagPLE: 0\n"
                           "    }\n"
                           "}\n"
                           "CreationTime: \"2026-12-14 13:05:28:456\"\n"
                           "Creator: \"VYX SDK/VYX Plugins build 28/02/2006\"\n"
                           "Model: \"xx\",3\n";
    EXPECT_EQ(std::string(b.begin(), b.end()), expected);
}

// What the header extension yields grows with its "VYXHeaderVersion".
TEST_F(ZVyxFile, HeaderExtensionVersionsGateTheInfo)
{
    struct Case
    {
        int headerVersion;
        // What each header version must bring into the info: camera from 1001, time stamp and
        // creator from 1002, the flag from 1003. The text below holds all of them every time, so a
        // value that stays empty was held back because of the version and not because it is
        // missing.
        bool camera, stamp, ple;
    } cases[] = {{1000, false, false, false}, {1001, true, false, false}, {1002, true, true, false},
                 {1003, true, true, true}};
    for (const Case& k : cases)
    {
        std::string text = "; VYX 6.0.0 project file\n"
                           "VYXHeaderExtension:  {\n"
                           "    VYXHeaderVersion: " +
                           std::to_string(k.headerVersion) +
                           "\n"
                           "    VYXVersion: 5800\n"
                           "    CurrentCameraResolution:  {\n"
                           "        CameraName: \"cam\"\n"
                           "        CameraResolutionMode: \"Fixed\"\n"
                           "        CameraResolutionW: 640\n"
                           "        CameraResolutionH: 480.5\n"
                           "    }\n"
                           "    CreationTimeStamp:  {\n"
                           "        Version: 1000\n"
                           "        Year: 2020\n"
                           "        Millisecond: 7\n"
                           "    }\n"
                           "    Creator: \"someone\"\n"
                           "    OtherFlags:  {\n"
                           "        FlagPLE: 1\n"
                           "    }\n"
                           "}\n"
                           "A: 1\n";
        ZVyx f;
        ZVyxFileHeaderInfo info;
        ASSERT_TRUE(f.FileOpen(text.data(), text.size(), false, true, &info)) << f.GetLastErrorString();
        // The banner on the first line says 6.0.0 while the field says 5800: the version is taken
        // from the field.
        EXPECT_EQ(f.GetFileVersion(), 5800);
        EXPECT_EQ(f.FieldReadNamedI("A", 0), 1);
        EXPECT_EQ(info.mCameraResolutionPresent, k.camera) << k.headerVersion;
        EXPECT_STREQ(info.mCameraName.Buffer(), k.camera ? "cam" : "") << k.headerVersion;
        EXPECT_STREQ(info.mCameraResolutionMode.Buffer(), k.camera ? "Fixed" : "") << k.headerVersion;
        EXPECT_EQ(info.mCameraResolutionH, k.camera ? 480.5 : 0.0) << k.headerVersion;
        EXPECT_EQ(info.mTimeStampPresent, k.stamp) << k.headerVersion;
        EXPECT_EQ(info.mYear, k.stamp ? 2020 : 0) << k.headerVersion;
        EXPECT_EQ(info.mMillisecond, k.stamp ? 7 : 0) << k.headerVersion;
        // The stamp in the text has no month, so the month is 0 even where the stamp counts as
        // present.
        EXPECT_EQ(info.mMonth, 0) << k.headerVersion;
        EXPECT_STREQ(info.mCreator.Buffer(), k.stamp ? "someone" : "") << k.headerVersion;
        EXPECT_EQ(info.mFlagPLE, k.ple) << k.headerVersion;
    }
}

// Older files name the id "Source" (a string) and the password "Param2a".
TEST_F(ZVyxFile, OlderIdentityAndPasswordNames)
{
    Bytes b = {'V', 'e', 'l', 't', 'r', 'i', 'x', ' ', 'V', 'Y', 'X', ' ', 'B', 'i',
               'n', 'a', 'r', 'y', ' ', ' ', 0x00, 0x1A, 0x00, 0x70, 0x17, 0x00, 0x00};
    const std::string id = {'\x54', '\xF5', '\x99', '\xA8', '\x3B', '\x42', '\xAB', '\xF9',
                            '\xD7', '\x07', '\x47', '\x5B', '\xDC', '\x68', '\x59', '\xB5'};
    // The id is followed by four more letters, and the file still passes with the check block that
    // belongs to the 16 bytes alone, so what follows them takes no part in the check.
    Lay(b, RecS("Source", id + "tail"));
    Lay(b, RecS("CreationTime", "2026-12-14 13:05:28:456"));
    Lay(b, RecS("Param2a", "\xC6\xDC\x8C")); // "abc" scrambled
    b.insert(b.end(), 13, 0);
    // Marks where the check block starts, so the same bytes can be used twice more: once with the
    // block altered and once cut off before it.
    size_t checkAt = b.size();
    b.insert(b.end(), {0x17, 0xA3, 0x48, 0x9C, 0x2C, 0xF2, 0x6F, 0x38, 0x14, 0x58, 0x42, 0xBB, 0x1E, 0x93, 0xBA,
                       0x38});
    {
        ZVyx f;
        ASSERT_TRUE(f.FileOpen(b.data(), b.size(), false, true, nullptr)) << f.GetLastErrorString();
        EXPECT_TRUE(f.IsPasswordProtected());
        EXPECT_FALSE(f.CheckPassword("abd"));
        EXPECT_TRUE(f.CheckPassword("abc"));
        EXPECT_FALSE(f.FieldReadBegin("Source")); // read by the identity check
    }
    Bytes altered = b;
    // Turns one bit in the sixth byte of the check block. The id and the time stay as they were
    // but no longer agree with it, which has to count as corruption.
    altered[checkAt + 5] ^= 0x40;
    ZVyx f;
    EXPECT_FALSE(f.FileOpen(altered.data(), altered.size(), false, true, nullptr));
    EXPECT_EQ(f.GetLastErrorID(), ZVyx::eCorrupted);
    // Without the check block the id and time cannot be checked: the section fails.
    Bytes cut(b.begin(), b.begin() + long(checkAt));
    ZVyx g;
    EXPECT_FALSE(g.FileOpen(cut.data(), cut.size(), false, true, nullptr));
}
