// Both front ends over the format descriptors: every row reaches its descriptor by index and by
// extension, a second SetFileFormat changes the encoding written, GetReadOptions parses or not
// as asked, and a new format is one descriptor and one registration.
#include "tests/support/SceneFixture.h"
#include "SceneFiles.h"
#include "sdk/formats/vyx/ZStreamOptionsVyx.h"
#include "sdk/formats/vyx/ZVyxFormat.h"
#include "sdk/formats/vyx/ZVyxImporter.h"
#include "sdk/formats/vyx/ZVyxWriter6.h"
#include "sdk/scene/ZVyxNode.h"
#include "sdk/scene/ZVyxScene.h"
#include "tests/support/FormatGuard.h"
#include "tests/support/TempFiles.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

using namespace vyxplugins_200602;
using namespace vyxplugins_200602_ZBaselib;

namespace
{
// Puts exactly one child under the root. The dummy format stores only that number, so its file for
// this scene must read "dummy 1".
class FrontEndFormatsTest : public vyxtest::OneSceneFixture
{
protected:
    void SetUp() override
    {
        OneSceneFixture::SetUp();
        mScene->GetRootNode()->AddChild(mManager->CreateNode("Cube"));
    }
    std::string Path(const std::string& name) const { return mHome.Path() + "/" + name; }
    vyxtest::TempHome mHome;
};

// The dummy format: a text file "dummy <children of the root>", read back as that many nodes.
class DummyWriter : public ZVyxWriter
{
public:
    using ZVyxWriter::ZVyxWriter;
    // Only remembers the name; nothing is created on disk until FileClose.
    bool FileCreate(const char* name) override
    {
        mName = name;
        return mOpen = true;
    }
    bool FileClose() override
    {
        mOpen = false;
        // Writes the count that Write stored, so the calls must come in the order FileCreate,
        // Write, FileClose. Closing without a Write would store 0.
        std::ofstream(mName.Buffer()) << "dummy " << mCount;
        return true;
    }
    bool IsFileOpen() override { return mOpen; }
    ZStreamOptions* GetWriteOptions() override { return ZStreamOptionsVyx::Create(); }
    bool Write(ZVyxScene* scene, ZStreamOptions*) override
    {
        mCount = scene->GetRootNode()->GetChildCount();
        return true;
    }
    bool PreprocessScene(ZVyxScene*) override { return false; }
    bool PostprocessScene(ZVyxScene*) override { return false; }

private:
    ZString mName;
    bool mOpen = false;
    int mCount = 0;
};

// Reads the whole file while opening it and only builds nodes in Read. For "dummy 1" it keeps the
// word and the number 1, and Read then adds one node, Dummy0.
class DummyReader : public ZVyxReader
{
public:
    using ZVyxReader::ZVyxReader;
    // The stream converts to false if either the word or the number is missing, so a file of
    // another shape counts as not opened.
    bool FileOpen(const char* name) override { return mOpen = bool(std::ifstream(name) >> mWord >> mCount); }
    // Clears the flag and returns the opposite of the value just assigned, which is true each
    // time.
    bool FileClose() override { return !(mOpen = false); }
    bool IsFileOpen() override { return mOpen; }
    ZStreamOptions* GetReadOptions(bool) override { return ZStreamOptionsVyx::Create(); }
    bool Read(ZVyxScene* scene, ZStreamOptions*) override
    {
        for (int i = 0; i < mCount; ++i)
            scene->GetRootNode()->AddChild(GetSdkManager()->CreateNode(("Dummy" + std::to_string(i)).c_str()));
        return mWord == "dummy";
    }

private:
    bool mOpen = false;
    std::string mWord;
    int mCount = 0;
};

ZVyxWriter* MakeDummyWriter(ZVyxSdkManager* manager, const ZVyxFormatDescriptor&)
{
    return new DummyWriter(manager);
}

ZVyxReader* MakeDummyReader(ZVyxSdkManager* manager, const ZVyxFormatDescriptor&, int)
{
    return new DummyReader(manager);
}
} // namespace

TEST_F(FrontEndFormatsTest, EveryRowReachesItsDescriptorByIndexAndByExtension)
{
    ZVyxImporter importer(mManager);
    // Holds the static functions of the exporter and the importer as pointers, so the same checks
    // run over both tables. The last member tells which of the two descriptions of a descriptor
    // belongs to that side.
    const struct
    {
        int (*count)();
        const ZVyxFormatDescriptor* (*at)(int);
        const char* (*description)(int);
        const char* (*extension)(int);
        int standard;
        bool reader;
    } sides[] = {{&ZVyxExporter::GetWriterCount, &ZVyxExporter::GetWriterFormat, &ZVyxExporter::GetWriterDescription,
                  &ZVyxExporter::GetWriterExtension, ZVyxExporter::kFormatCount, false},
                 {&ZVyxImporter::GetReaderCount, &ZVyxImporter::GetReaderFormat, &ZVyxImporter::GetReaderDescription,
                  &ZVyxImporter::GetReaderExtension, ZVyxImporter::kFormatCount, true}};
    for (const auto& side : sides)
    {
        // Fails if another test has left a format registered, which would also shift what the
        // later checks expect at the end of the table.
        ASSERT_EQ(side.count(), side.standard);
        for (int i = 0; i < side.count(); ++i)
        {
            const ZVyxFormatDescriptor* format = side.at(i);
            ASSERT_NE(format, nullptr) << i;
            EXPECT_STREQ(side.description(i), side.reader ? format->mReaderDescription : format->mWriterDescription);
            EXPECT_STREQ(side.extension(i), format->mExtension) << i;
            // Compares pointers: looking a format up by its id must lead to the very descriptor
            // that the row shows, not to an equal copy.
            EXPECT_EQ(FindFormat(format->mId), format) << format->mId;
            // The extension check is for the importer only and leaves out the VYX rows, because
            // several forms share the extension vyx and it can't tell them apart.
            if (!side.reader || format->mVyxVersion != 0) continue;
            // The importer's row of an extension is the first row with it.
            int row = -1, major = 0, minor = 0, revision = 0;
            const std::string name = std::string("scene.") + format->mExtension;
            // No such file is created, so for these formats the name alone has to decide the row.
            ASSERT_TRUE(importer.DetectFileFormat(name.c_str(), row, major, minor, revision)) << name;
            EXPECT_EQ(row, i) << name;
        }
        // An index one past the end and an index of -1 are both outside the table. They give a
        // null descriptor but empty texts, so a caller can print a text without checking it.
        EXPECT_EQ(side.at(side.count()), nullptr);
        EXPECT_EQ(side.at(-1), nullptr);
        EXPECT_STREQ(side.description(side.count()), "");
        EXPECT_STREQ(side.extension(-1), "");
    }
}

TEST_F(FrontEndFormatsTest, ASecondSetFileFormatChangesTheEncodingWritten)
{
    // Covers both directions between ascii and binary, a change away from the encrypted row, and
    // the same row set twice. The start of the file shows which encoding was really written.
    const struct
    {
        int first, second;
        bool binary; // of the second row
        const char* start; // of the file written
    } cases[] = {
        {0, 1, false, "; VYX 6.0.0 project file"},
        {1, 0, true, "Veltrix VYX Binary"},
        {2, 0, true, "Veltrix VYX Binary"},
        {0, 0, true, "Veltrix VYX Binary"},
    };
    for (const auto& c : cases)
    {
        const std::string target = Path("second" + std::to_string(c.first) + std::to_string(c.second) + ".vyx");
        ZVyxExporter exporter(mManager);
        ASSERT_TRUE(exporter.Initialize(target.c_str()));
        exporter.SetFileFormat(c.first);
        // Makes sure the first row has already built its writer; otherwise the second call would
        // have nothing to replace and the case would prove little.
        ASSERT_TRUE(exporter.HasWriter());
        exporter.SetFileFormat(c.second);
        EXPECT_EQ(exporter.IsFileFormatBinary(), c.binary);
        ASSERT_TRUE(exporter.Export(mScene)) << exporter.GetStatusText();
        const std::string bytes = vyxtest::Slurp(target);
        // Compares only as many bytes as the expected start has, so the rest of the file doesn't
        // matter.
        EXPECT_EQ(bytes.compare(0, std::strlen(c.start), c.start), 0) << c.first << "->" << c.second << ": "
                                                                      << bytes.substr(0, 40);
    }
}

TEST_F(FrontEndFormatsTest, GetReadOptionsParsesOnlyWhenAskedTo)
{
    // An ASCII file has no "Summary": only a parse finds its options.
    const std::string ascii = Path("a.vyx"), binary = Path("b.vyx");
    ASSERT_TRUE(vyxtest::WriteSceneFile(mManager, mScene, ascii, ZVyxWriterVyx6::eAscii, nullptr));
    ASSERT_TRUE(vyxtest::WriteSceneFile(mManager, mScene, binary, ZVyxWriterVyx6::eBinary, nullptr));
    // Of the four combinations only the ascii file read without parsing gives no options. A binary
    // file gives them either way.
    const struct
    {
        const std::string* file;
        bool noParse;
        bool found;
    } cases[] = {{&ascii, true, false}, {&ascii, false, true}, {&binary, true, true}, {&binary, false, true}};
    for (const auto& c : cases)
    {
        ZVyxImporter importer(mManager);
        ASSERT_TRUE(importer.Initialize(c.file->c_str())) << importer.GetStatusText();
        ZStreamOptions* options = importer.GetReadOptions(c.noParse);
        EXPECT_EQ(options != nullptr, c.found) << *c.file << " noParse " << c.noParse;
        // Null options are the expected answer to a skipped parse, so they must not be reported as
        // an error.
        EXPECT_NE(importer.GetStatusCode(), ZVyxIO::eUnidentifiedError) << "no status for a skipped parse";
        // Also reached with null, in the case where no options were found.
        ZVyxIO::DestroyStreamOptions(options);
    }
}

TEST_F(FrontEndFormatsTest, ANewFormatIsOneDescriptorAndOneRegistration)
{
    // Has a description and a maker for both directions, so one registration makes it appear in
    // the exporter's table and in the importer's.
    const ZVyxFormatDescriptor dummy = {"dummy",    "Dummy (*.dmy)", "Dummy (*.dmy)",  "dmy",           0,
                                        eVyxEncodingNone, nullptr, &MakeDummyWriter, &MakeDummyReader};
    // A new format is added at the end, so the counts taken before the registration are the rows
    // it will get. The two are kept apart because the tables can differ in length.
    const int writerRow = ZVyxExporter::GetWriterCount(), readerRow = ZVyxImporter::GetReaderCount();
    const std::string path = Path("scene.dmy");
    {
        // Registers the format for this block only; the checks after the block rely on it being
        // gone.
        vyxtest::FormatGuard registered(dummy);
        ASSERT_STREQ(ZVyxExporter::GetWriterDescription(writerRow), "Dummy (*.dmy)");
        ZVyxExporter exporter(mManager);
        ASSERT_TRUE(exporter.Initialize(path.c_str()));
        exporter.SetFileFormat(writerRow);
        ASSERT_TRUE(exporter.Export(mScene)) << exporter.GetStatusText();
        EXPECT_EQ(vyxtest::Slurp(path), "dummy 1");

        ZVyxImporter importer(mManager);
        ASSERT_TRUE(importer.Initialize(path.c_str()));
        int row = -1, major = 0, minor = 0, revision = 0;
        // Found by the extension dmy, which no standard format uses, so the row must be the one
        // just added.
        ASSERT_TRUE(importer.DetectFileFormat(path.c_str(), row, major, minor, revision));
        EXPECT_EQ(row, readerRow);
        importer.SetFileFormat(row);
        // Imports into a new scene, so the single child found under its root can only come from
        // the file.
        ZVyxScene* target = mManager->CreateScene();
        ASSERT_TRUE(importer.Import(target)) << importer.GetStatusText();
        ASSERT_EQ(target->GetRootNode()->GetChildCount(), 1);
        // The reader created the node as Dummy0; GetName gives it back with the Model:: prefix.
        EXPECT_STREQ(target->GetRootNode()->GetChild(0)->GetName(), "Model::Dummy0");
    }
    EXPECT_EQ(ZVyxExporter::GetWriterCount(), writerRow);
    EXPECT_STREQ(ZVyxExporter::GetWriterDescription(writerRow), "");
    EXPECT_EQ(FindFormat("dummy"), nullptr);
}

// The three descriptors have no makers either, but that isn't why they are refused: the next test
// registers formats without makers and succeeds. What is required is an id that is neither null
// nor empty, and an extension.
TEST_F(FrontEndFormatsTest, RegistrationRefusesDescriptorsWithoutIdOrExtension)
{
    const int count = GetFormatCount();
    const ZVyxFormatDescriptor noId = {nullptr, "X", "X", "x", 0, eVyxEncodingNone, nullptr, nullptr, nullptr};
    const ZVyxFormatDescriptor emptyId = {"", "X", "X", "x", 0, eVyxEncodingNone, nullptr, nullptr, nullptr};
    const ZVyxFormatDescriptor noExtension = {"x", "X", "X", nullptr, 0, eVyxEncodingNone, nullptr, nullptr, nullptr};
    for (const ZVyxFormatDescriptor* format : {&noId, &emptyId, &noExtension})
        EXPECT_FALSE(RegisterFormat(*format));
    EXPECT_EQ(GetFormatCount(), count);
    EXPECT_FALSE(UnregisterFormat("no such format"));
}

TEST_F(FrontEndFormatsTest, TheTableTakesSixtyFourFormatsAndRefusesTheNext)
{
    // A descriptor holds only a pointer to its id, so each format needs a buffer of its own that
    // stays valid while it is registered. One shared buffer would give them all the same id.
    static char ids[64][16];
    const int count = GetFormatCount();
    int added = 0;
    // Fills whatever room is left: with the 20 standard formats in place it adds 44, named f0 to
    // f43.
    for (; count + added < 64; ++added)
    {
        std::snprintf(ids[added], sizeof ids[added], "f%d", added);
        ASSERT_TRUE(RegisterFormat({ids[added], "F", "F", "f", 0, eVyxEncodingNone, nullptr, nullptr, nullptr}));
    }
    EXPECT_EQ(GetFormatCount(), 64);
    EXPECT_FALSE(RegisterFormat({"one more", "F", "F", "f", 0, eVyxEncodingNone, nullptr, nullptr, nullptr}));
    // An id that is already in the table replaces its entry and needs no free place, so this works
    // where the new id above was refused.
    EXPECT_TRUE(RegisterFormat({ids[0], "G", "G", "g", 0, eVyxEncodingNone, nullptr, nullptr, nullptr}))
        << "a full table still takes a replacement";
    EXPECT_STREQ(FindFormat(ids[0])->mExtension, "g");
    // Takes the added formats out again, since the table is shared by the tests that run later and
    // some of them check its size.
    for (int i = 0; i < added; ++i)
        EXPECT_TRUE(UnregisterFormat(ids[i]));
    EXPECT_EQ(GetFormatCount(), count);
}

TEST_F(FrontEndFormatsTest, UnregisteringAStandardFormatRestoresItsBuiltInDescriptor)
{
    // Works on a copy with the same id, so registering it replaces row 5 in place instead of
    // adding a row.
    ZVyxFormatDescriptor replaced = *FindFormat("dxf");
    replaced.mWriterDescription = "Replaced";
    ASSERT_TRUE(RegisterFormat(replaced));
    EXPECT_STREQ(ZVyxExporter::GetWriterDescription(5), "Replaced");
    // Removing a standard id takes away the replacement and not the row: the built-in description
    // returns at row 5 and the count stays the same. An added format such as the dummy disappears
    // altogether.
    EXPECT_TRUE(UnregisterFormat("dxf"));
    EXPECT_STREQ(ZVyxExporter::GetWriterDescription(5), "Plotvan DXF (*.dxf)");
    EXPECT_EQ(GetFormatCount(), ZVyxExporter::kFormatCount) << "still in its place";
}
