// The importer: its 18-row reader table, the choice of reader by extension and file version,
// status codes, and an import through the version-6 reader.
#include "tests/support/SceneFixture.h"
#include "SceneFiles.h"
#include "sdk/formats/vyx/ZStreamOptionsMotion.h"
#include "sdk/formats/vyx/ZStreamOptionsVyx.h"
#include "sdk/formats/vyx/ZVyxFormatClasses.h"
#include "sdk/formats/vyx/ZVyxImporter.h"
#include "sdk/formats/vyx/ZVyxReader5.h"
#include "sdk/formats/vyx/ZVyxReader6.h"
#include "sdk/formats/vyx/ZVyxWriter6.h"
#include "sdk/io/ZVyx.h"
#include "sdk/scene/ZVyxNode.h"
#include "sdk/scene/ZVyxScene.h"
#include "tests/support/TempFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

using namespace vyxplugins_200602;
using namespace vyxplugins_200602_ZBaselib;
using vyxtest::Slurp;
using vyxtest::Spill;

namespace
{
// Tests share one manager from the base fixture. Files to read are built in a temporary folder
// through WriteScene, while mScene stays empty until a test imports into it or fills it by hand.
class ImporterTest : public vyxtest::SceneFixture
{
protected:
    void SetUp() override
    {
        // The base set-up has to come first, because the next line already uses mManager.
        SceneFixture::SetUp();
        mScene = mManager->CreateScene();
    }
    std::string Path(const std::string& name) { return mHome.Path() + "/" + name; }
    // A scene of one node written by the VYX 6 writer in the mode.
    std::string WriteScene(const std::string& name, int mode, const char* password = nullptr)
    {
        // The written scene is separate from mScene, so nodes found in mScene later come from an
        // import and not from the writing.
        ZVyxScene* scene = mManager->CreateScene();
        // EXPECT is used here because an ASSERT returns without a value, which a function
        // returning a string does not allow.
        EXPECT_TRUE(scene->GetRootNode()->AddChild(mManager->CreateNode("Only")));
        EXPECT_TRUE(vyxtest::WriteSceneFile(mManager, scene, Path(name), mode, password));
        return Path(name);
    }
    vyxtest::TempHome mHome;
    ZVyxScene* mScene = nullptr;
};
} // namespace

TEST_F(ImporterTest, ReaderTableHasEighteenRows)
{
    // The order is part of the contract: callers pass the row number as the file format. The first
    // three rows share the extension "vyx" and differ by encoding, so an extension alone does not
    // settle the row for them.
    const char* const rows[18][2] = {
        {"VYX binary (*.vyx)", "vyx"},          {"VYX ascii (*.vyx)", "vyx"},
        {"VYX encrypted (*.vyx)", "vyx"},       {"Plotvan DXF (*.dxf)", "dxf"},
        {"Lumarc TSQ (*.tsq)", "tsq"},          {"Ostra OBJ (*.obj)", "obj"},
        {"COLLADA DAE (*.dae)", "dae"},         {"Biovision (*.bvh)", "bvh"},
        {"Motion Analysis (*.htr)", "htr"},     {"Motion Analysis (*.trc)", "trc"},
        {"Acclaim ASF (*.asf)", "asf"},         {"Acclaim AMC (*.amc)", "amc"},
        {"Vicon C3D (*.c3d)", "c3d"},           {"Adaptive Optics AOA (*.aoa)", "aoa"},
        {"Superfluo MCD (*.mcd)", "mcd"},       {"Puppeteer VPM (*.vpm)", "vpm"},
        {"Rollcrest MOV (*.mov)", "mov"},       {"Ascension BRD (*.brd)", "brd"}};
    for (int i = 0; i < 18; ++i)
    {
        EXPECT_STREQ(ZVyxImporter::GetReaderDescription(i), rows[i][0]) << i;
        EXPECT_STREQ(ZVyxImporter::GetReaderExtension(i), rows[i][1]) << i;
    }
}

TEST_F(ImporterTest, RowsWithoutAReaderFailCleanly)
{
    // Rows 3 to 17: each opens nothing and reads nothing until its reader is installed.
    for (int i = 3; i < ZVyxImporter::kFormatCount; ++i)
    {
        std::string name = Path(std::string("file.") + ZVyxImporter::GetReaderExtension(i));
        // The file exists and has known bytes, so a failure below cannot come from a missing file,
        // and the last check can tell whether the bytes were touched.
        Spill(name, "not read");
        ZVyxImporter importer(mManager);
        // Initialize accepts a file whose reader is absent; the refusal comes later, from Import.
        // Code that needs to know whether a format can be read must not rely on Initialize alone.
        ASSERT_TRUE(importer.Initialize(name.c_str()));
        // The -1 values match no row, so a call that returned true without filling in the format
        // would fail the comparison with i.
        int format = -1, major = -1, minor = -1, revision = -1;
        ASSERT_TRUE(importer.DetectFileFormat(name.c_str(), format, major, minor, revision));
        EXPECT_EQ(format, i);
        importer.SetFileFormat(i);
        EXPECT_EQ(importer.GetTakeCount(), 0);
        EXPECT_FALSE(importer.Import(mScene));
        EXPECT_EQ(importer.GetStatusCode(), ZVyxIO::eFileVersionNotSupportedYet) << i;
        // The text is built from the row's description: for row 7 it reads "Biovision (*.bvh) is
        // not supported yet".
        EXPECT_EQ(std::string(importer.GetStatusText()),
                  std::string(ZVyxImporter::GetReaderDescription(i)) + " is not supported yet");
        EXPECT_EQ(importer.GetReader(), nullptr);
        EXPECT_EQ(Slurp(name), "not read");
    }
}

TEST_F(ImporterTest, ExtensionsAreFoundWithoutRegardToCase)
{
    ZVyxImporter importer(mManager);
    int format = -1, major = 0, minor = 0, revision = 0;
    // No such file is written, so the answer comes from the name alone. Counting from 0, "bvh" is
    // row 7 and "amc" is row 11.
    EXPECT_TRUE(importer.DetectFileFormat("walk.BVH", format, major, minor, revision));
    EXPECT_EQ(format, 7);
    // The folder name has a dot too. The extension must be taken after the last dot, giving "Amc";
    // taking it after the first would give "x/take.Amc" and match no row.
    EXPECT_TRUE(importer.DetectFileFormat("dir.x/take.Amc", format, major, minor, revision));
    EXPECT_EQ(format, 11);
    EXPECT_FALSE(importer.DetectFileFormat("noextension", format, major, minor, revision));
    EXPECT_FALSE(importer.DetectFileFormat("file.xyz", format, major, minor, revision));

    // This file has to exist, unlike the names above: "vyx" fits rows 0, 1 and 2, and the contents
    // decide between them. An ASCII file gives row 1.
    std::string upper = WriteScene("UPPER.VYX", ZVyxWriterVyx6::eAscii);
    ASSERT_TRUE(importer.Initialize(upper.c_str())) << importer.GetStatusText();
    EXPECT_EQ(importer.GetFileFormat(), 1);
    ASSERT_TRUE(importer.Import(mScene)) << importer.GetStatusText();
    ASSERT_EQ(mScene->GetRootNode()->GetChildCount(), 1);
    // The node was created as "Only"; GetName answers with the type prefix in front.
    EXPECT_STREQ(mScene->GetRootNode()->GetChild(0)->GetName(), "Model::Only");
}

TEST_F(ImporterTest, KindAndVersionOfVyxFiles)
{
    // The writer's mode and the importer's row are kept in separate columns, so the test does not
    // assume that the two numberings agree.
    struct Case
    {
        const char* name;
        int mode;
        int format;
    } cases[] = {{"b.vyx", ZVyxWriterVyx6::eBinary, 0},
                 {"a.vyx", ZVyxWriterVyx6::eAscii, 1},
                 {"e.vyx", ZVyxWriterVyx6::eEncrypted, 2}};
    for (const Case& c : cases)
    {
        std::string path = WriteScene(c.name, c.mode);
        ZVyxImporter importer(mManager);
        int format = -1, major = 0, minor = 0, revision = 0;
        ASSERT_TRUE(importer.DetectFileFormat(path.c_str(), format, major, minor, revision)) << c.name;
        EXPECT_EQ(format, c.format);
        // The three parts are folded into one number for a single comparison: 6, 0, 0 gives 600,
        // and 5, 8, 0 would give 580.
        EXPECT_EQ(major * 100 + minor * 10 + revision, 600);
        ASSERT_TRUE(importer.Initialize(path.c_str()));
        // The cast gives null for a reader of another class, so this checks the choice of reader
        // as well as its presence before it is used below.
        auto* reader = dynamic_cast<ZVyxReaderVyx6*>(importer.GetReader());
        ASSERT_NE(reader, nullptr);
        // Values of two different enumerations are compared as numbers here. Renumbering the
        // writer's modes or the reader's encodings has to be done on both sides.
        EXPECT_EQ(reader->GetFileKind(), c.mode) << "the writer's file mode is the reader's encoding";
    }
}

TEST_F(ImporterTest, Version7IsRefusedWithTheDetailText)
{
    // Starting from a valid version-6 file leaves the version as the one difference, so nothing
    // else can explain the refusal.
    std::string text = Slurp(WriteScene("v6.vyx", ZVyxWriterVyx6::eAscii));
    // The version stands in two places, the heading text and the version field, and both are
    // changed. Each replacement is as long as what it replaces, so the rest of the text keeps its
    // position.
    for (const auto& [from, to] : {std::pair<std::string, std::string>{"VYX 6.0.0", "VYX 7.0.0"},
                                   {"VYXVersion: 6000", "VYXVersion: 7000"}})
    {
        size_t at = text.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        text.replace(at, from.size(), to);
    }
    Spill(Path("v7.vyx"), text);
    ZVyxImporter importer(mManager);
    EXPECT_FALSE(importer.Initialize(Path("v7.vyx").c_str()));
    EXPECT_EQ(importer.GetStatusCode(), ZVyxIO::eFileVersionNotSupportedYet);
    EXPECT_STREQ(importer.GetStatusText(), "VYX File version 7 is not supported in this product");
    EXPECT_EQ(importer.GetReader(), nullptr);
    int major = 0, minor = 0, revision = 0;
    // The version stays available after the refusal, so a caller can report which version the file
    // has.
    importer.GetFileVersion(major, minor, revision);
    EXPECT_EQ(major, 7);
}

TEST_F(ImporterTest, Version58InTheVersion6LayoutGoesToTheVersion6Reader)
{
    // A 5.8.0 header over version-6 records.
    {
        ZVyx f;
        ZVyxFileHeaderInfo info;
        // The header holds the version as one number, with thousands for the major part and
        // hundreds for the minor: 5800 is 5.8.0.
        info.mFileVersion = 5800;
        ASSERT_TRUE(f.FileCreate(Path("v58.vyx").c_str(), true, false, &info));
        // Calls nest like brackets: a field is begun, its values are written, then its block is
        // opened, filled and closed before the field is ended. "Model" therefore gets its two
        // strings before its block begins.
        f.FieldWriteBegin("Objects");
        f.FieldWriteBlockBegin();
        f.FieldWriteBegin("Model");
        f.FieldWriteS("Model::A");
        f.FieldWriteS("Null");
        f.FieldWriteBlockBegin();
        // The block is left empty, so telling the layouts apart cannot depend on anything inside
        // it.
        f.FieldWriteBegin("Properties60");
        f.FieldWriteBlockBegin();
        f.FieldWriteBlockEnd();
        f.FieldWriteEnd();
        f.FieldWriteBlockEnd();
        f.FieldWriteEnd();
        f.FieldWriteBlockEnd();
        f.FieldWriteEnd();
        ASSERT_TRUE(f.FileClose());
    }
    ZVyxImporter importer(mManager);
    int format = -1, major = 0, minor = 0, revision = 0;
    ASSERT_TRUE(importer.DetectFileFormat(Path("v58.vyx").c_str(), format, major, minor, revision));
    // The layout outweighs the header: taken from the header, 5.8.0 would give 580, but the
    // version reported is the 6.0.0 of the reader that fits the records.
    EXPECT_EQ(major * 100 + minor * 10 + revision, 600);
    ASSERT_TRUE(importer.Initialize(Path("v58.vyx").c_str())) << importer.GetStatusText();
    EXPECT_NE(dynamic_cast<ZVyxReaderVyx6*>(importer.GetReader()), nullptr);

    // Without "Properties60" it is a version-5 file, read by the version-5 reader.
    {
        ZVyx f;
        ZVyxFileHeaderInfo info;
        info.mFileVersion = 5800;
        ASSERT_TRUE(f.FileCreate(Path("v5.vyx").c_str(), true, false, &info));
        f.FieldWriteBegin("Model");
        f.FieldWriteS("Model::A");
        f.FieldWriteEnd();
        ASSERT_TRUE(f.FileClose());
    }
    // The same importer is used again after a version-6 file, so the earlier result must not
    // linger. The variables still hold 6, 0, 0 here, and 580 is reached only if the call
    // overwrites them.
    ASSERT_TRUE(importer.DetectFileFormat(Path("v5.vyx").c_str(), format, major, minor, revision));
    EXPECT_EQ(major * 100 + minor * 10 + revision, 580);
    ASSERT_TRUE(importer.Initialize(Path("v5.vyx").c_str())) << importer.GetStatusText();
    EXPECT_NE(dynamic_cast<ZVyxReaderVyx*>(importer.GetReader()), nullptr);
    ZVyxScene* scene = mManager->CreateScene();
    ASSERT_TRUE(importer.Import(scene)) << importer.GetStatusText();
    ASSERT_EQ(scene->GetRootNode()->GetChildCount(), 1);
    EXPECT_STREQ(scene->GetRootNode()->GetChild(0)->GetName(), "Model::A");
}

TEST_F(ImporterTest, WrongPasswordIsAPasswordError)
{
    std::string path = WriteScene("locked.vyx", ZVyxWriterVyx6::eBinary, "right");
    ZVyxImporter importer(mManager);
    // Opening a protected file succeeds without the password; the check is made when the contents
    // are imported.
    ASSERT_TRUE(importer.Initialize(path.c_str()));
    importer.SetPassword("wrong");
    ZStreamOptions* options = importer.GetReadOptions(false);
    ASSERT_NE(options, nullptr);
    // The password is set on the options as well as on the importer, since options passed to
    // Import carry their own. The cast relies on a VYX file's reader answering with VYX options.
    static_cast<ZStreamOptionsVyx*>(options)->SetPassword("wrong");
    EXPECT_FALSE(importer.Import(mScene, options));
    EXPECT_EQ(importer.GetStatusCode(), ZVyxIO::ePasswordError);
    EXPECT_STREQ(importer.GetStatusText(), "File is password protected and the provided password is wrong.");
    // The importer itself still holds "wrong", so success here shows that the password in the
    // options decides. It also shows that a refused import can be repeated without a new
    // Initialize.
    static_cast<ZStreamOptionsVyx*>(options)->SetPassword("right");
    EXPECT_TRUE(importer.Import(mScene, options)) << importer.GetStatusText();
    // Options obtained from GetReadOptions belong to the caller, who releases them through this
    // call.
    ZVyxImporter::DestroyStreamOptions(options);
    EXPECT_EQ(mScene->GetRootNode()->GetChildCount(), 1);
}

TEST_F(ImporterTest, OptionFlagsMapToStreamOptionsAndConstraintsAreNeverTakenOver)
{
    ZVyxImporter importer(mManager);
    // Flags and stream options are numbered differently: flag 3 stands for option 4 and flag 10
    // for option 13. An index from one side must not be used on the other.
    importer.SetOption(3, false);  // option 4, deformers
    importer.SetOption(10, false); // option 13, constraints
    ZStreamOptionsVyx options;
    importer.FillStreamOptions(&options);
    EXPECT_FALSE(options.GetOption(ZStreamOptionsVyx::eDeformers));
    EXPECT_FALSE(options.GetOption(ZStreamOptionsVyx::eConstraints));
    // Flag 3 is off, yet option 3 stays on. A mapping by equal numbers would have switched videos
    // off here.
    EXPECT_TRUE(options.GetOption(ZStreamOptionsVyx::eVideos)); // option 3 has no flag
    // Both options are turned on so that there is something to take over. The deformers flag
    // follows and becomes true; the constraints flag keeps its false.
    options.SetOption(ZStreamOptionsVyx::eConstraints, true);
    options.SetOption(ZStreamOptionsVyx::eDeformers, true);
    importer.TakeOverOptions(&options);
    EXPECT_TRUE(importer.GetOption(3));
    EXPECT_FALSE(importer.GetOption(10));
}

TEST_F(ImporterTest, RewriteFileSummaryReportsWhetherTheFileChanged)
{
    for (int mode : {int(ZVyxWriterVyx6::eBinary), int(ZVyxWriterVyx6::eAscii)})
    {
        const bool binary = mode == ZVyxWriterVyx6::eBinary;
        SCOPED_TRACE(binary ? "binary" : "ASCII");
        std::string path = WriteScene(binary ? "sb.vyx" : "sa.vyx", mode);
        const std::string before = Slurp(path);
        {
            // The inner block ends this importer's life before the file is compared or opened
            // again below.
            ZVyxImporter importer(mManager);
            ASSERT_TRUE(importer.Initialize(path.c_str()));
            // An ASCII file has no options to give without parsing, so in that pass they are
            // created directly. Otherwise the null check would stop the test before the rewrite is
            // tried.
            auto* options = binary ? static_cast<ZStreamOptionsVyx*>(importer.GetReadOptions(true))
                                   : ZStreamOptionsVyx::Create();
            ASSERT_NE(options, nullptr);
            ZVyxSceneInfo* info = mManager->CreateSceneInfo();
            info->mTitle = "Retitled";
            options->SetSceneInfo(info);
            // The result means "the file was changed", so false for an ASCII file is the expected
            // answer and the bytes are compared below to confirm it.
            EXPECT_EQ(importer.RewriteFileSummary(options), binary);
            ZVyxImporter::DestroyStreamOptions(options);
        }
        if (!binary)
        {
            EXPECT_EQ(Slurp(path), before);
            continue;
        }
        ZVyxImporter importer(mManager);
        // A fresh importer makes the title come from the file and not from options still held in
        // memory.
        ASSERT_TRUE(importer.Initialize(path.c_str()));
        auto* options = static_cast<ZStreamOptionsVyx*>(importer.GetReadOptions(false));
        ASSERT_NE(options, nullptr);
        ASSERT_NE(options->GetSceneInfo(), nullptr);
        EXPECT_STREQ(options->GetSceneInfo()->mTitle.Buffer(), "Retitled");
        ZVyxImporter::DestroyStreamOptions(options);
        // The rest of the file must survive the rewriting of its summary, so the scene is imported
        // as a whole too.
        EXPECT_TRUE(importer.Import(mScene, nullptr)) << importer.GetStatusText();
    }
}

// Without parsing, the options come from the file's "Summary" only. An ASCII file has none (no
// section can be appended to it), so it answers null and leaves the status alone, while the
// binary file of the same scene answers its options; with parsing both answer them.
TEST_F(ImporterTest, ReadOptionsWithoutParsingNeedTheSummary)
{
    for (int mode : {int(ZVyxWriterVyx6::eBinary), int(ZVyxWriterVyx6::eAscii)})
    {
        const bool binary = mode == ZVyxWriterVyx6::eBinary;
        SCOPED_TRACE(binary ? "binary" : "ASCII");
        const std::string path = WriteScene(binary ? "ob.vyx" : "oa.vyx", mode);
        const std::string before = Slurp(path);
        ZVyxImporter importer(mManager);
        ASSERT_TRUE(importer.Initialize(path.c_str()));
        ZStreamOptions* quick = importer.GetReadOptions(true);
        EXPECT_EQ(quick != nullptr, binary);
        // A null answer is not recorded as an error, so a caller has to test the pointer and not
        // the status.
        EXPECT_EQ(importer.GetStatusCode(), -1);
        // In the ASCII pass this is called with null and has to accept it.
        ZVyxImporter::DestroyStreamOptions(quick);
        // The same importer is asked again, so the quick attempt must leave the file in a state
        // from which it can still be parsed.
        ZStreamOptions* parsed = importer.GetReadOptions(false);
        ASSERT_NE(parsed, nullptr);
        EXPECT_TRUE(parsed->Is(ZClassIdOf_ZStreamOptionsVyx));
        ZVyxImporter::DestroyStreamOptions(parsed);
        EXPECT_EQ(Slurp(path), before) << "asking never writes into the file";
    }
}

// A .vyx name that leads to no file is a file that cannot be opened, whatever its folder.
TEST_F(ImporterTest, AMissingFileIsFileNotOpened)
{
    for (const std::string& path : {Path("missing.vyx"), Path("no-folder/missing.vyx")})
    {
        SCOPED_TRACE(path);
        ZVyxImporter importer(mManager);
        EXPECT_FALSE(importer.Initialize(path.c_str()));
        EXPECT_EQ(importer.GetStatusCode(), ZVyxIO::eFileNotOpened);
        EXPECT_EQ(std::string(importer.GetStatusText()), "Unable to open file " + path);
        EXPECT_EQ(importer.GetReader(), nullptr);
    }
}

// An import refused before reading leaves the target scene's nodes as they were: a missing file,
// an unsupported version, a wrong password, options of another class.
TEST_F(ImporterTest, AnImportRefusedBeforeReadingLeavesTheTargetScene)
{
    std::string text = Slurp(WriteScene("v6.vyx", ZVyxWriterVyx6::eAscii));
    // Only the version field is changed here and the heading text still says 6.0.0, so the field
    // alone must be enough for the refusal. The 16 below is the length of "VYXVersion: 6000".
    const size_t at = text.find("VYXVersion: 6000");
    ASSERT_NE(at, std::string::npos);
    Spill(Path("v7.vyx"), text.replace(at, 16, "VYXVersion: 7000"));
    const std::string locked = WriteScene("locked.vyx", ZVyxWriterVyx6::eBinary, "right");
    const std::string plain = WriteScene("plain.vyx", ZVyxWriterVyx6::eBinary);
    // This object belongs to the test, not to an importer. The loop therefore leaves it out when
    // it releases options, and it is destroyed once at the end.
    ZStreamOptionsMotion* motion = ZStreamOptionsMotion::Create();
    const struct
    {
        const char* what;
        std::string path;
        bool initialized;
        // The options are made by a function because those for the wrong password can be had only
        // from an importer that has already opened its file.
        std::function<ZStreamOptions*(ZVyxImporter&)> options;
    } rows[] = {
        {"missing file", Path("missing.vyx"), false, [](ZVyxImporter&) { return nullptr; }},
        {"version 7", Path("v7.vyx"), false, [](ZVyxImporter&) { return nullptr; }},
        {"wrong password", locked, true,
         [](ZVyxImporter& importer) {
             auto* options = static_cast<ZStreamOptionsVyx*>(importer.GetReadOptions(false));
             if (options) options->SetPassword("wrong");
             return options;
         }},
        {"options of another class", plain, true, [motion](ZVyxImporter&) { return motion; }},
    };
    // Two levels of nodes are used so that a loss below the top level shows as well.
    ZVyxNode* arm = mManager->CreateNode("Arm");
    ASSERT_TRUE(mScene->GetRootNode()->AddChild(arm));
    ASSERT_TRUE(arm->AddChild(mManager->CreateNode("Hand")));
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.what);
        ZVyxImporter importer(mManager);
        // The rows are refused at different stages: the first two already fail here, the last two
        // open normally and fail in Import.
        EXPECT_EQ(importer.Initialize(row.path.c_str()), row.initialized) << importer.GetStatusText();
        ZStreamOptions* options = row.options(importer);
        // Import is called even when Initialize has failed, and must then refuse without emptying
        // the scene first.
        EXPECT_FALSE(importer.Import(mScene, options));
        if (options && options != motion) ZVyxImporter::DestroyStreamOptions(options);
        ASSERT_EQ(mScene->GetRootNode()->GetChildCount(), 1);
        // Pointers are compared, so a new node of the same name in place of the old one would not
        // pass. All rows share this scene, so each starts from what the row before it left.
        EXPECT_EQ(mScene->GetRootNode()->GetChild(0), arm);
        ASSERT_EQ(arm->GetChildCount(), 1);
        EXPECT_STREQ(arm->GetChild(0)->GetName(), "Model::Hand");
    }
    motion->Destroy();
}

// A refused read keeps the reader's status and the first line of its reason: a garbled number
// in a VYX text file names its field and line, a cut binary file the byte, and a row whose
// reader is not installed says so with its own code.
TEST_F(ImporterTest, ARefusedReadKeepsTheReadersStatusAndReason)
{
    std::string text = Slurp(WriteScene("a.vyx", ZVyxWriterVyx6::eAscii));
    const size_t at = text.find("Model: \"Model::Only\"");
    ASSERT_NE(at, std::string::npos);
    // The search starts at the model's record. From the start of the text it would stop inside
    // "VYXVersion: ", which also contains "Version: ", and garble the file's version instead.
    const size_t version = text.find("Version: ", at);
    ASSERT_NE(version, std::string::npos);
    // "Version: " has 9 characters, so this replaces the first digit of the number. The digits
    // after it stay, which gives the "1x32" expected in the message.
    text.replace(version + 9, 1, "1x");
    const int line = 1 + int(std::count(text.begin(), text.begin() + long(version), '\n'));
    Spill(Path("garbled.vyx"), text);
    const std::string binary = Slurp(WriteScene("b.vyx", ZVyxWriterVyx6::eBinary));
    Spill(Path("cut.vyx"), binary.substr(0, binary.size() / 2));
    // This XML is unfinished as well, but the expected status speaks of the missing reader, since
    // nothing parses the contents.
    Spill(Path("broken.dae"), "<?xml version=\"1.0\"?><COLLADA version=\"1.4.1\"><library_geometries>");
    const struct
    {
        const char* file;
        int code;
        // Only the start is compared because the messages go on with a position, a line or a byte,
        // that depends on the file written.
        std::string reason; // the text's start
    } rows[] = {
        {"garbled.vyx", ZVyxIO::eFileCorrupted, "File is corrupted : field \"Version\" holds \"1x32\" where a number belongs"},
        {"cut.vyx", ZVyxIO::eFileCorrupted,
         "File is corrupted : a record ends past the end of its block or file (cut short?) at byte "},
        {"broken.dae", ZVyxIO::eFileVersionNotSupportedYet, "COLLADA DAE (*.dae) is not supported yet"},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.file);
        ZVyxImporter importer(mManager);
        // A file may be refused on opening or on reading; both count. Import is skipped when
        // Initialize fails, so the status checked belongs to the first refusal.
        const bool ok = importer.Initialize(Path(row.file).c_str()) && importer.Import(mScene);
        EXPECT_FALSE(ok);
        EXPECT_EQ(importer.GetStatusCode(), row.code) << importer.GetStatusText();
        const std::string got = importer.GetStatusText();
        // With position 0 as its limit, rfind can match only at the very start, so this tests for
        // a prefix without searching the rest.
        EXPECT_EQ(got.rfind(row.reason, 0), 0u) << got;
        EXPECT_EQ(got.find('\n'), std::string::npos) << got;
        EXPECT_FALSE(got.empty());
        if (std::string(row.file) == "garbled.vyx")
        {
            EXPECT_NE(got.find(" at line " + std::to_string(line)), std::string::npos) << got;
        }
    }
}
