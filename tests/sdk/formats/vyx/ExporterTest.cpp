// The exporter: its 20-row table, writers of registered formats, the statuses of its failures,
// and files that are either written whole or not at all.
#include "tests/support/SceneFixture.h"
#include "sdk/formats/vyx/ZStreamOptionsMotion.h"
#include "sdk/formats/vyx/ZStreamOptionsVyx.h"
#include "sdk/formats/vyx/ZVyxExporter.h"
#include "sdk/formats/vyx/ZVyxFormatClasses.h"
#include "sdk/formats/vyx/ZVyxWriter.h"
#include "sdk/formats/vyx/ZVyxWriter6.h"
#include "sdk/io/ZVyx.h"
#include "sdk/scene/ZVyxNode.h"
#include "sdk/scene/ZVyxScene.h"
#include "tests/support/FormatGuard.h"
#include "tests/support/TempFiles.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <utility>

using namespace vyxplugins_200602;
using namespace vyxplugins_200602_ZBaselib;

namespace
{
// Gives the names of the folder's entries as a set, so that a test can compare the whole folder at
// once and catch leftovers as well as missing files. Names starting with a dot are skipped, which
// drops "." and "..". A folder that can't be opened gives the same empty set as an empty one.
std::set<std::string> FilesIn(const std::string& folder)
{
    std::set<std::string> names;
    if (DIR* dir = opendir(folder.c_str()))
    {
        while (dirent* entry = readdir(dir))
            if (entry->d_name[0] != '.') names.insert(entry->d_name);
        closedir(dir);
    }
    return names;
}

// Gives each test a scene with a single node named Cube under the root and an output folder inside
// a temporary home. The name matters: a test looks for the text "Cube" in the bytes of the written
// files.
class ExporterTest : public vyxtest::SceneFixture
{
protected:
    void SetUp() override
    {
        SceneFixture::SetUp();
        mScene = mManager->CreateScene();
        ZVyxNode* cube = mManager->CreateNode("Cube");
        mScene->GetRootNode()->AddChild(cube);
    }
    // Outputs go to a folder of their own, so that what a test leaves behind can be listed.
    std::string Folder() const { return mHome.Path() + "/out"; }
    // Creates the output folder as a side effect, so a path from here can be written to at once.
    // The result of mkdir is ignored because each call after the first finds the folder already
    // there.
    std::string PathOf(const std::string& name) const
    {
        mkdir(Folder().c_str(), 0755);
        return Folder() + "/" + name;
    }
    vyxtest::TempHome mHome;
    ZVyxScene* mScene = nullptr;
};

// A writer installed through the factory seam for a row; counts what it was asked to do.
int gWrites = 0;
// Its file methods touch no disk; only Write has a result that depends on its input. IsFileOpen
// answers false throughout, in contrast to the derived writer below.
class SeamWriter : public ZVyxWriter
{
public:
    using ZVyxWriter::ZVyxWriter;
    bool FileCreate(const char*) override { return true; }
    bool FileClose() override { return true; }
    bool IsFileOpen() override { return false; }
    // Hands out a new options object of the motion class, the same class that Write insists on, so
    // a successful export shows that the options came from this writer.
    ZStreamOptions* GetWriteOptions() override { return ZStreamOptionsMotion::Create(); }
    bool Write(ZVyxScene*, ZStreamOptions* options) override
    {
        ++gWrites;
        // Null options or options of another class make the write fail, although the call has been
        // counted by then.
        return options && options->Is(ZClassIdOf_ZStreamOptionsMotion);
    }
    bool PreprocessScene(ZVyxScene*) override { return false; }
    bool PostprocessScene(ZVyxScene*) override { return false; }
};
// Writes, then cannot finish its file, for the reason of gCloseStatus.
int gCloseStatus = 0;
// Set together with gCloseStatus before an export; FileClose reads both only when it runs. It
// holds a bare pointer, so the text must outlive the export, as the string literals used here do.
const char* gCloseText = "";
// Inherits a Write that succeeds with motion options and reports its file as open, so the failure
// appears only at FileClose, after the scene has been written. This is how a full disk can show up
// when buffered data is flushed last.
class LateFailingWriter : public SeamWriter
{
public:
    using SeamWriter::SeamWriter;
    bool IsFileOpen() override { return true; }
    bool FileClose() override
    {
        mStatus.SetErrorCodeWithText(gCloseStatus, gCloseText);
        return false;
    }
};
ZVyxWriter* MakeLateFailingWriter(ZVyxSdkManager* manager, const ZVyxFormatDescriptor&)
{
    return new LateFailingWriter(manager);
}
ZVyxWriter* MakeSeamWriter(ZVyxSdkManager* manager, const ZVyxFormatDescriptor&)
{
    return new SeamWriter(manager);
}
} // namespace

// The order of the rows is part of the contract: callers choose a format by its index, and the
// other tests use the numbers directly, such as 1 for VYX ascii, 9 for bvh and 10 for htr.
TEST_F(ExporterTest, TableHoldsTwentyDescriptionsAndExtensions)
{
    const char* const rows[20][2] = {
        {"VYX binary (*.vyx)", "vyx"},          {"VYX ascii (*.vyx)", "vyx"},
        {"VYX encrypted (*.vyx)", "vyx"},       {"VYX 5.0 binary (*.vyx)", "vyx"},
        {"VYX 5.0 ascii (*.vyx)", "vyx"},       {"Plotvan DXF (*.dxf)", "dxf"},
        {"Lumarc TSQ (*.tsq)", "tsq"},          {"Ostra OBJ (*.obj)", "obj"},
        {"Collada (*.dae)", "dae"},             {"Biovision (*.bvh)", "bvh"},
        {"Motion Analysis HTR (*.htr)", "htr"}, {"Motion Analysis TRC (*.trc)", "trc"},
        {"Acclaim ASF (*.asf)", "asf"},         {"Acclaim AMC (*.amc)", "amc"},
        {"Vicon C3D (*.c3d)", "c3d"},           {"Adaptive Optics AOA (*.aoa)", "aoa"},
        {"Superfluo MCD (*.mcd)", "mcd"},       {"Puppeteer VPM (*.vpm)", "vpm"},
        {"Rollcrest MOV (*.mov)", "mov"},       {"Ascension BRD (*.brd)", "brd"}};
    for (int i = 0; i < 20; ++i)
    {
        EXPECT_STREQ(ZVyxExporter::GetWriterDescription(i), rows[i][0]) << i;
        EXPECT_STREQ(ZVyxExporter::GetWriterExtension(i), rows[i][1]) << i;
    }
    // One past the last row gives an empty string and not null, since EXPECT_STREQ tells the two
    // apart.
    EXPECT_STREQ(ZVyxExporter::GetWriterDescription(20), "");
}

TEST_F(ExporterTest, BinaryFormatIndices)
{
    ZVyxExporter exporter(mManager);
    for (int i = 0; i < 20; ++i)
    {
        exporter.SetFileFormat(i);
        // Only the version 6 and version 5 binary rows count as binary; the encrypted row 2 does
        // not.
        EXPECT_EQ(exporter.IsFileFormatBinary(), i == 0 || i == 3) << i;
    }
    // The loop has left the exporter at row 19, which is not a VYX row. Choosing an encoding from
    // there goes to the version 6 pair, row 1 for ascii and row 0 for binary, whatever row was set
    // before.
    exporter.SetFileFormatBinary(false);
    EXPECT_EQ(exporter.GetFileFormat(), 1);
    exporter.SetFileFormatBinary(true);
    EXPECT_EQ(exporter.GetFileFormat(), 0);
}

// SetFileFormat can't build a writer without a file name and records that as its own status.
// Export and CreateStreamOptions both need the writer, so each then replaces the status with
// eFileNotCreated.
TEST_F(ExporterTest, ExportBeforeInitializeIsFileNotCreated)
{
    ZVyxExporter exporter(mManager);
    exporter.SetFileFormat(0);
    EXPECT_FALSE(exporter.HasWriter()) << "no file name yet";
    EXPECT_EQ(exporter.GetStatusCode(), ZVyxIO::eUninitializedFilename);
    EXPECT_FALSE(exporter.Export(mScene));
    EXPECT_EQ(exporter.GetStatusCode(), ZVyxIO::eFileNotCreated);
    EXPECT_EQ(exporter.CreateStreamOptions(), nullptr);
    EXPECT_EQ(exporter.GetStatusCode(), ZVyxIO::eFileNotCreated);
}

TEST_F(ExporterTest, WritesEachVyxFormDroppingNothingBeside)
{
    // Rows 0 to 2 the version-6 binary, ASCII and enciphered files, rows 3 and 4 the version-5
    // binary and ASCII files.
    for (int format : {0, 1, 2, 3, 4})
    {
        const std::string target = PathOf("scene" + std::to_string(format) + ".vyx");
        ZVyxExporter exporter(mManager);
        exporter.SetFileFormat(format);
        ASSERT_TRUE(exporter.Initialize(target.c_str()));
        ASSERT_TRUE(exporter.Export(mScene)) << exporter.GetStatusText();
        const std::string bytes = vyxtest::Slurp(target);
        EXPECT_GT(bytes.size(), 1000u) << format;
        // Each of these checks compares two truth values, so it fails both when a text is missing
        // where it should be and when it appears where it should not. For row 2 the node name must
        // not be found; for the other four it must.
        EXPECT_EQ(bytes.find("Cube") != std::string::npos, format != 2) << "enciphered files hide it";
        EXPECT_EQ(bytes.find("; Object definitions") != std::string::npos, format == 1);
        EXPECT_EQ(bytes.find("Definitions") != std::string::npos, format <= 1) << "none in a version-5 file";
        EXPECT_EQ(bytes.find("Version: 194") != std::string::npos, format == 4) << format;
        ZVyx file;
        ASSERT_TRUE(file.FileOpen(target.c_str(), false, format != 2, nullptr)) << format;
        // Reading the file back shows the version really stored in it: 5800 for rows 3 and 4, 6000
        // for rows 0 to 2.
        EXPECT_EQ(file.GetFileVersion(), format >= 3 ? 5800 : 6000) << format;
        file.FileClose();
    }
    // The comparison covers the whole folder, so a working file left beside any of the five
    // targets under a visible name would fail it.
    EXPECT_EQ(FilesIn(Folder()),
              (std::set<std::string>{"scene0.vyx", "scene1.vyx", "scene2.vyx", "scene3.vyx", "scene4.vyx"}));
}

// Covers rows 5 to 19, which have a description and an extension but no writer by default.
// Choosing such a row is allowed; the failure comes at Export, and its text must name the format.
TEST_F(ExporterTest, RowsWithoutAWriterFailAsNotSupportedAndCreateNothing)
{
    for (int format = 5; format < 20; ++format)
    {
        const std::string target = PathOf(std::string("out.") + ZVyxExporter::GetWriterExtension(format));
        ZVyxExporter exporter(mManager);
        ASSERT_TRUE(exporter.Initialize(target.c_str()));
        exporter.SetFileFormat(format);
        EXPECT_FALSE(exporter.HasWriter());
        EXPECT_FALSE(exporter.Export(mScene)) << format;
        EXPECT_EQ(exporter.GetStatusCode(), ZVyxIO::eFileVersionNotSupportedYet) << format;
        EXPECT_NE(std::string(exporter.GetStatusText()).find(ZVyxExporter::GetWriterDescription(format)),
                  std::string::npos)
            << exporter.GetStatusText();
    }
    EXPECT_TRUE(FilesIn(Folder()).empty());
}

TEST_F(ExporterTest, AFormatLibraryRegistersItsWriterOverTheStandardRow)
{
    // The counter is global and the late failing writer inherits the Write that raises it, so it
    // is reset here to keep the test independent of the order of tests.
    gWrites = 0;
    ZVyxExporter exporter(mManager);
    {
        // The registration lasts as long as this guard. The inner block ends it while the exporter
        // lives on, so the last checks see the same exporter without the registered writer.
        vyxtest::FormatGuard bvh(vyxtest::WithMakers("bvh", &MakeSeamWriter, nullptr));
        ASSERT_TRUE(exporter.Initialize(PathOf("take.bvh").c_str()));
        exporter.SetFileFormat(9);
        EXPECT_TRUE(exporter.HasWriter());
        ZStreamOptions* options = exporter.CreateStreamOptions();
        ASSERT_NE(options, nullptr);
        EXPECT_TRUE(options->Is(ZClassIdOf_ZStreamOptionsMotion));
        // The options belong to the caller and are released before Export, which is then called
        // without any and has to obtain its own from the writer.
        ZVyxExporter::DestroyStreamOptions(options);
        EXPECT_TRUE(exporter.Export(mScene)) << "with the default options built beside the writer";
        EXPECT_EQ(gWrites, 1);
    }
    // With the guard gone the bvh row has no writer again, so the same file name that was exported
    // a moment ago is now refused as not supported.
    ASSERT_TRUE(exporter.Initialize(PathOf("take.bvh").c_str()));
    EXPECT_FALSE(exporter.Export(mScene));
    EXPECT_EQ(exporter.GetStatusCode(), ZVyxIO::eFileVersionNotSupportedYet);
}

TEST_F(ExporterTest, AFileThatCannotBeFinishedFailsWithTheWritersReason)
{
    vyxtest::FormatGuard htr(vyxtest::WithMakers("htr", &MakeLateFailingWriter, nullptr));
    // Pairs each writer status with the exporter status it must become. A full disk and a write
    // error also get the file name added, so the first case reads: No space left on device: unable
    // to write, followed by the quoted path. The other two texts pass through unchanged.
    const struct
    {
        int writerStatus;
        const char* text;
        int status;
        bool namesTheFile; // a file that could not be written is named
    } cases[] = {
        {ZVyxWriter::eOutOfDiskSpace, "No space left on device", ZVyxIO::eOutOfDiskSpace, true},
        {ZVyxWriter::eUnidentifiedError, "Input/output error", ZVyxIO::eUnidentifiedError, false},
        {ZVyxWriter::eFileNotOpened, "File not opened", ZVyxIO::eFileNotOpened, false},
        {ZVyxWriter::eWriteError, "Write error: Input/output error", ZVyxIO::eWriteError, true},
    };
    for (const auto& c : cases)
    {
        gCloseStatus = c.writerStatus;
        gCloseText = c.text;
        ZVyxExporter exporter(mManager);
        ASSERT_TRUE(exporter.Initialize(PathOf("late.htr").c_str()));
        exporter.SetFileFormat(10);
        EXPECT_FALSE(exporter.Export(mScene));
        EXPECT_EQ(exporter.GetStatusCode(), c.status) << c.text;
        EXPECT_EQ(exporter.GetStatusText(),
                  std::string(c.text) + (c.namesTheFile ? ": unable to write \"" + PathOf("late.htr") + "\"" : ""));
        // A failed export must not keep the writer, whose file could not be finished.
        EXPECT_FALSE(exporter.HasWriter());
    }
}

TEST_F(ExporterTest, AFailedExportLeavesThePreviousFileAndNothingElse)
{
    const std::string target = PathOf("kept.vyx");
    vyxtest::Spill(target, "previous contents");
    ZVyxExporter exporter(mManager);
    ASSERT_TRUE(exporter.Initialize(target.c_str()));
    exporter.SetFileFormat(1);
    // The base options class is not what a VYX writer accepts, so the export fails after
    // SetFileFormat has already built the writer. The old file has to survive although a write to
    // the same path was under way.
    ZStreamOptionsBase wrongClass;
    EXPECT_FALSE(exporter.Export(mScene, &wrongClass));
    EXPECT_EQ(exporter.GetStatusCode(), ZVyxIO::eStreamOptionsNotSet);
    EXPECT_STREQ(exporter.GetStatusText(), "Stream options not set");
    EXPECT_EQ(vyxtest::Slurp(target), "previous contents");
    EXPECT_EQ(FilesIn(Folder()), std::set<std::string>{"kept.vyx"});
}

// A write stopped by the process's file size limit fails with the system's reason at the
// writer and at the exporter, not as a full disk; the previous file stays whole.
TEST_F(ExporterTest, AWriteFailureOtherThanAFullDiskIsTheWriteErrorWithItsReason)
{
    const std::string target = PathOf("kept.vyx");
    // Taken from the system rather than written out, because the wording of EFBIG depends on the
    // platform and locale.
    const std::string reason = std::strerror(EFBIG);
    const struct
    {
        const char* layer;
        int status;
        // Each case saves in its own way but returns the same pair of status code and text, so one
        // loop can check both layers. The lambdas refer to the target path and run in the child
        // process.
        std::function<std::pair<int, std::string>()> save;
    } cases[] = {
        {"writer", ZVyxWriter::eWriteError,
         [&]
         {
             ZVyxWriterVyx6 writer(mManager);
             ZStreamOptionsVyx options;
             // The chain stops at the first step that fails, so the status read afterwards is the
             // one that step left behind.
             if (writer.FileCreate(target.c_str()) && writer.Write(mScene, &options)) writer.FileClose();
             return std::make_pair(writer.GetStatusCode(), std::string(writer.GetStatusText()));
         }},
        {"exporter", ZVyxIO::eWriteError,
         [&]
         {
             ZVyxExporter exporter(mManager);
             if (exporter.Initialize(target.c_str())) exporter.Export(mScene);
             return std::make_pair(exporter.GetStatusCode(), std::string(exporter.GetStatusText()));
         }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.layer);
        vyxtest::Spill(target, "previous contents");
        // Flushes pending output before the fork; otherwise the child would inherit a copy of the
        // unwritten buffers and the same text could be printed twice.
        fflush(nullptr);
        // The limit is set in a child process because it applies to everything a process writes,
        // and a lowered hard limit can't be raised again without privilege. The parent goes on to
        // write test files and results.
        const pid_t pid = fork();
        if (pid == 0)
        {
            // By default SIGXFSZ ends the process. When it is ignored, the write call fails with
            // EFBIG instead, and that is the error under test.
            signal(SIGXFSZ, SIG_IGN);
            // Sets both the soft and the hard limit to 100 bytes. A VYX file of this scene takes
            // more than 1000, so the save can't complete.
            const rlimit limit{100, 100};
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(98);
            const auto [code, text] = c.save();
            // Passes the outcome to the parent as an exit code: 98 when the limit could not be
            // set, 99 when the text lacks the reason, otherwise the status code. _exit skips
            // destructors and exit handlers, so the child doesn't run the parent's cleanup or
            // finish its test run.
            _exit(text.find(reason) == std::string::npos ? 99 : code);
        }
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        // A child ended by a signal has no exit code to compare, so that case stops the test here.
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), c.status) << "99: the text lacks the reason";
        EXPECT_EQ(vyxtest::Slurp(target), "previous contents");
        EXPECT_EQ(FilesIn(Folder()), std::set<std::string>{"kept.vyx"});
    }
}

TEST_F(ExporterTest, AWriterBuiltAndDroppedWithoutWritingLeavesThePreviousFile)
{
    const std::string target = PathOf("kept.vyx");
    vyxtest::Spill(target, "previous contents");
    ZVyxExporter exporter(mManager);
    ASSERT_TRUE(exporter.Initialize(target.c_str()));
    exporter.SetFileFormat(0); // creates the writer and its file
    EXPECT_TRUE(exporter.HasWriter());
    ZStringArray tags;
    exporter.GetWriterVersions(tags);
    EXPECT_EQ(tags.GetCount(), 3);
    // The strings are released before the array is used again. The version 5 writer then has to
    // leave exactly one tag, not one added to the three from before.
    ZStringArrayDeleteAll(tags);
    exporter.SetFileFormat(3);
    EXPECT_TRUE(exporter.HasWriter()) << "the version-5 writer takes the place of the version-6 one";
    exporter.GetWriterVersions(tags);
    ASSERT_EQ(tags.GetCount(), 1);
    EXPECT_STREQ(tags.GetAt(0)->Buffer(), "VYX53_QP55");
    ZStringArrayDeleteAll(tags);
    EXPECT_EQ(vyxtest::Slurp(target), "previous contents");
    exporter.SetFileFormat(1);
    EXPECT_TRUE(exporter.HasWriter());
    // A second Initialize drops the writer that SetFileFormat(1) made, and dropping it must not
    // put an unfinished file in place of the old one.
    ASSERT_TRUE(exporter.Initialize(target.c_str()));
    EXPECT_FALSE(exporter.HasWriter());
    EXPECT_EQ(vyxtest::Slurp(target), "previous contents");
    EXPECT_EQ(FilesIn(Folder()), std::set<std::string>{"kept.vyx"});
}

TEST_F(ExporterTest, AFolderThatCannotTakeTheFileFailsAndLeavesNothing)
{
    // A read-only folder; root writes anywhere, so then a folder path that is a file stands in.
    const std::string folder = PathOf("locked");
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    std::string target = folder + "/scene.vyx";
    // Permission bits don't stop root, so the target is placed below a regular file instead. A
    // path that goes through a file can't be opened by any user.
    if (geteuid() == 0)
    {
        vyxtest::Spill(folder + "/plain", "x");
        target = folder + "/plain/scene.vyx";
    }
    // The permissions are removed only after the folder has its contents, and before the exporter
    // tries to create its file there.
    ASSERT_EQ(chmod(folder.c_str(), 0555), 0);
    ZVyxExporter exporter(mManager);
    ASSERT_TRUE(exporter.Initialize(target.c_str()));
    exporter.SetFileFormat(0);
    EXPECT_FALSE(exporter.Export(mScene));
    EXPECT_EQ(exporter.GetStatusCode(), ZVyxIO::eFileNotCreated);
    EXPECT_STRNE(exporter.GetStatusText(), "File not created") << "the detail says why";
    chmod(folder.c_str(), 0755);
    EXPECT_EQ(FilesIn(folder), geteuid() == 0 ? std::set<std::string>{"plain"} : std::set<std::string>{});
}

TEST_F(ExporterTest, LegacyFlagsFillTheVyxOptions)
{
    ZVyxExporter exporter(mManager);
    // Of the eleven flags only number 3 is off by default. The checks below show that 3 stands for
    // embedding media, 1 for materials and 8 for characters.
    for (int i = 0; i < 11; ++i)
        EXPECT_EQ(exporter.GetOption(i), i != 3) << i;
    exporter.SetOption(3, true);
    exporter.SetOption(1, false);
    exporter.SetOption(8, false);
    exporter.SetPassword("pw");
    ZStreamOptionsVyx options;
    // Turned off on purpose: it must come back on, which shows that FillStreamOptions resets the
    // options before it applies the exporter's flags.
    options.SetOption(ZStreamOptionsVyx::eConstraints, false);
    exporter.FillStreamOptions(&options);
    EXPECT_TRUE(options.GetOption(ZStreamOptionsVyx::eEmbedMedia));
    EXPECT_FALSE(options.GetOption(ZStreamOptionsVyx::eMaterials));
    EXPECT_FALSE(options.GetOption(ZStreamOptionsVyx::eCharacters));
    EXPECT_TRUE(options.GetOption(ZStreamOptionsVyx::eConstraints)) << "reset first";
    EXPECT_TRUE(options.IsPasswordEnabled());
    EXPECT_STREQ(options.GetPassword().Buffer(), "pw");
    ASSERT_TRUE(exporter.Initialize("x.vyx"));
    EXPECT_TRUE(exporter.GetOption(1)) << "Initialize restores the defaults";
}

TEST_F(ExporterTest, ProgressTextJoinsTheDetail)
{
    // Static because the member function of a local struct can't use the automatic variables of
    // the function around it.
    static std::string seen;
    struct Recorder
    {
        static intptr_t Call(intptr_t, intptr_t text, intptr_t, intptr_t, intptr_t, intptr_t sixth)
        {
            seen = reinterpret_cast<const char*>(text);
            return sixth;
        }
    };
    ZVyxIO io(mManager);
    // Without current options there is no callback to call, and the report must simply return.
    io.ReportProgress(0, "ignored", nullptr, 0.0f); // no operation in progress
    ZStreamOptionsVyx options;
    options.mCallback1 = &Recorder::Call;
    io.SetCurrentOptions(&options);
    // An empty detail adds no separator, so the text arrives alone; with a detail the two are
    // joined by a dash.
    io.ReportProgress(0, "Storing models", "", 1.0f);
    EXPECT_EQ(seen, "Storing models");
    io.ReportProgress(0, "Storing models", "Cube", 1.0f);
    EXPECT_EQ(seen, "Storing models - Cube");
    int major = 0, minor = 0, revision = 0;
    io.GetCurrentVersion(major, minor, revision);
    // Folds the three parts into one number, so 6, 0 and 0 give 600.
    EXPECT_EQ(major * 100 + minor * 10 + revision, 600);
}
