#include "host/HostApp.h"
#include "host/OrvHostCommands.h"
#include "host/OrvScene.h"
#include "host/PluginLoader.h"
#include "platform/HeadlessDialogs.h"

#include "tests/host/RunWithModule.h"
#include "tests/support/TempFiles.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <elf.h>
#include <fcntl.h>
#include <pthread.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace
{
using namespace orvhost;

struct CommandLineResult
{
    int status = -1;
    std::string out, err;
};

// Runs orvhost in-process with the arguments after the program name.
CommandLineResult RunCommandLine(std::vector<std::string> args)
{
    args.insert(args.begin(), "orvhost");
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    char *o = nullptr, *e = nullptr;
    size_t on = 0, en = 0;
    FILE* of = open_memstream(&o, &on);
    FILE* ef = open_memstream(&e, &en);
    CommandLineResult r;
    r.status = RunOrvHost(int(argv.size()), argv.data(), of, ef);
    std::fclose(of);
    std::fclose(ef);
    r.out.assign(o, on);
    r.err.assign(e, en);
    std::free(o);
    std::free(e);
    return r;
}

// A private home for the registry, the module's logs and the files of one test; the working
// folder is put back at the end.
class OrvHostCommandLine : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char* cwd = getcwd(nullptr, 0);
        mOldCwd = cwd ? cwd : "/";
        std::free(cwd);
        ResetHostForTests();
        vyxplatform::ResetHeadlessDialogs();
    }
    void TearDown() override
    {
        vyxtest::SaveModuleOptionsNow();
        ResetHostForTests();
        vyxplatform::ResetHeadlessDialogs();
        EXPECT_EQ(chdir(mOldCwd.c_str()), 0);
    }
    std::string Path(const std::string& name) const { return mHome.Path() + "/" + name; }
    // Runs with the built module and this test's registry.
    CommandLineResult RunWithModule(std::vector<std::string> commands) const
    {
        std::vector<std::string> args = {"--registry", Path("registry"), "--plugin", VYX_ORV_MODULE};
        args.insert(args.end(), commands.begin(), commands.end());
        return RunCommandLine(args);
    }

    vyxtest::TempHome mHome;
    std::string mOldCwd;
};

// Each mistake on the command line is named on stderr with a non-zero status; --help and
// --version answer on stdout.
TEST_F(OrvHostCommandLine, UsageAndMissingArgumentsAreNamed)
{
    struct Row
    {
        std::vector<std::string> args;
        int status;
        const char* out; // start of stdout, or null for none
        const char* err; // a part of stderr, or null for none
    };
    const Row rows[] = {
        {{"--help"}, 0, "usage: orvhost [--plugin MODULE] [--registry DIR] COMMAND...\n", nullptr},
        {{"--version"}, 0, "orvhost 1.0 (host interface 0x1B580D00)\n", nullptr},
        {{"--frobnicate", "x"}, 1, nullptr, "orvhost: unknown option --frobnicate\nusage:"},
        {{"--registry"}, 1, nullptr, "orvhost: --registry needs a value"},
        {{"load"}, 1, nullptr, "orvhost: load needs FILE\nusage:"},
        {{"new", "save"}, 1, nullptr, "orvhost: save needs FILE"},
        {{"set", "fps"}, 1, nullptr, "orvhost: set needs WHAT VALUE"},
        {{"addon", "limbra"}, 1, nullptr, "orvhost: addon needs NAME on|off"},
        {{"export"}, 1, nullptr, "orvhost: export needs FILE"},
        {{"import"}, 1, nullptr, "orvhost: import needs FILE"},
        {{"script"}, 1, nullptr, "orvhost: script needs TEXT"},
        // The unit's type is 0 (inch) to 6 (kilometre), its scale a positive number.
        {{"set", "unit", "7", "1"}, 1, nullptr, "orvhost: bad set unit: TYPE 7 is not 0 to 6\n"},
        {{"set", "unit", "6", "1e999"}, 1, nullptr, "orvhost: bad set unit: SCALE 1e999 is not a positive number\n"},
        {{"set", "unit", "-1", "1"}, 1, nullptr, "orvhost: bad set unit: TYPE -1 is not 0 to 6\n"},
        {{"set", "unit", "6", "0"}, 1, nullptr, "orvhost: bad set unit: SCALE 0 is not a positive number\n"},
        {{"set", "unit", "6", "2x"}, 1, nullptr, "orvhost: bad set unit: SCALE 2x is not a positive number\n"},
        {{"set", "unit", "6", "1.5", "new"}, 0, nullptr, nullptr},
        // A script that cannot run ends the run with its reason; the plug-in's functions need it.
        {{"script", "x ("}, 1, nullptr, "orvhost: script x ( failed: no script function is named x (the plug-in's functions need --plugin)\n"},
        {{"script", "VYXExporterSetParam \"ASCII\" true"}, 1, nullptr,
         "orvhost: script VYXExporterSetParam \"ASCII\" true failed: no script function is named "
         "VYXExporterSetParam (the plug-in's functions need --plugin)\n"},
        {{"script", "3 +"}, 1, nullptr, "orvhost: script 3 + failed: cannot evaluate the statement at character 1: 3 +\n"},
    };
    for (const Row& r : rows) {
        const CommandLineResult got = RunCommandLine(r.args);
        EXPECT_EQ(got.status, r.status) << r.args[0];
        if (r.out)
            EXPECT_EQ(got.out.rfind(r.out, 0), 0u) << got.out;
        else
            EXPECT_EQ(got.out, "");
        if (r.err)
            EXPECT_NE(got.err.find(r.err), std::string::npos) << got.err;
        else
            EXPECT_EQ(got.err, "");
    }
}

// A relative registry folder is taken from the working folder: the options land there.
TEST_F(OrvHostCommandLine, RelativeRegistryFolderHoldsTheOptions)
{
    ASSERT_EQ(chdir(mHome.Path().c_str()), 0);
    const CommandLineResult set = RunCommandLine(
        {"--registry", "relative", "--plugin", VYX_ORV_MODULE, "script", "VYXExporterSetParam \"Resampling\" 24"});
    ASSERT_EQ(set.status, 0) << set.err;
    vyxtest::SaveModuleOptionsNow();
    const std::string store = Path("relative/vyx/registry.txt");
    EXPECT_NE(vyxtest::Slurp(store).find("\"kExportSamplingRate\""), std::string::npos) << store;
    // The folder TempHome gave (the default when the option is ignored) got nothing.
    EXPECT_FALSE(std::filesystem::exists(Path("config/vyx/registry.txt")));
}

// What a failed or unanswered export or import says, and the file an export really wrote.
TEST_F(OrvHostCommandLine, ExportAndImportReportTheirFileOrTheirReason)
{
    const std::string missing = Path("no-such-folder/x.vyx");
    vyxtest::Spill(Path("scene.foo"), "orvscene 1\n");
    struct Row
    {
        std::vector<std::string> commands;
        int status;
        std::string out; // a part of stdout
        std::string err; // a part of stderr ("" for none)
    };
    const Row rows[] = {
        // A name without an extension gets the exporter's own, and the answer names that file.
        {{"load", VYX_ORV_EXAMPLE, "export", Path("scene")}, 0, "export " + Path("scene.vyx") + ": 1\n", ""},
        // A prompt with nothing queued fails the command and names the dialog.
        {{"load", VYX_ORV_EXAMPLE, "script", "VYXImporterSetParam \"Mode\" \"create\"", "export", Path("p.vyx"),
          "--prompts"},
         1, "export " + Path("p.vyx") + ": 0\n", "orvhost: export of " + Path("p.vyx") + " failed: dialog "},
        // The module's last logged message is the reason: the failure's most specific detail.
        {{"load", VYX_ORV_EXAMPLE, "export", missing}, 1, "export " + missing + ": 0\n",
         "orvhost: export of " + missing + " failed: "},
        {{"load", VYX_ORV_EXAMPLE, "export", Path("e.obj")}, 1, "export " + Path("e.obj") + ": 0\n",
         "orvhost: export of " + Path("e.obj") + " failed: [WARNING] Export - The OBJ file " + Path("e.obj") +
             " was not written: The scene holds no mesh"},
        // An extension no exporter lists is refused, and nothing is written under any name.
        {{"load", VYX_ORV_EXAMPLE, "export", Path("x.xyz")}, 1, "export " + Path("x.xyz") + ": 0\n",
         "orvhost: export of " + Path("x.xyz") + " failed: [WARNING] Export - The XYZ file " + Path("x.xyz") +
             " was not written: no writer takes .xyz files (the writers take .vyx, "},
        {{"import", Path("nothing.vyx")}, 1, "import " + Path("nothing.vyx") + ": 0\n",
         "orvhost: import of " + Path("nothing.vyx") + " failed: "},
        {{"import", Path("scene.foo")}, 1, "import " + Path("scene.foo") + ": 0\n",
         "orvhost: import of " + Path("scene.foo") + " failed: "},
    };
    for (const Row& r : rows) {
        const CommandLineResult got = RunWithModule(r.commands);
        EXPECT_EQ(got.status, r.status) << r.commands.back() << "\n" << got.err;
        EXPECT_NE(got.out.find(r.out), std::string::npos) << got.out;
        if (r.err.empty()) {
            EXPECT_EQ(got.err, "");
            continue;
        }
        ASSERT_EQ(got.err.rfind(r.err, 0), 0u) << got.err;
        // The reason is a whole line of its own after the prefix, not an empty one.
        EXPECT_GT(got.err.size(), r.err.size() + 1) << got.err;
        EXPECT_EQ(std::count(got.err.begin(), got.err.end(), '\n'), 1) << got.err;
    }
    EXPECT_TRUE(std::filesystem::is_regular_file(Path("scene.vyx")));
    EXPECT_FALSE(std::filesystem::exists(Path("scene")));
    EXPECT_FALSE(std::filesystem::exists(Path("p.vyx")));
    EXPECT_FALSE(std::filesystem::exists(Path("x.xyz.vyx")));
    EXPECT_FALSE(std::filesystem::exists(Path("x.xyz")));
    // The module's logs went to this test's own state folder, not the one of the user.
    EXPECT_NE(vyxtest::Slurp(Path("state/vyx/orv70exp.log")).find("The OBJ file " + Path("e.obj") + " was not written"),
              std::string::npos);
}

// Runs the orvhost program with the arguments, its output and errors going to the files; the
// process's id.
pid_t SpawnOrvHost(std::vector<std::string> args, const std::string& out, const std::string& err)
{
    args.insert(args.begin(), VYX_ORVHOST);
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&files, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = -1;
    if (posix_spawn(&pid, VYX_ORVHOST, &files, nullptr, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&files);
    return pid;
}

int ExitStatus(pid_t pid)
{
    int status = 0;
    if (pid <= 0 || waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Two orvhost processes of one user share the state folder, where the module's logs of both go.
// The first imports a document through a pipe, so the second runs from start to end (and fails)
// while the first's import waits; the first's import then warns and its export fails. Each
// prints its own messages only, and the shared logs keep both.
TEST_F(OrvHostCommandLine, ProcessesSideBySidePrintOnlyTheirOwnMessages)
{
    vyxtest::Spill(Path("blank.orvscene"), "orvscene 1\nnode \"Hip Bone\" {\n  controller 8197 0\n}\n");
    const std::string pipe = Path("pipe.dae");
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    const pid_t first = SpawnOrvHost({"--registry", Path("registry1"), "--plugin", VYX_ORV_MODULE, "import", pipe,
                                      "export", Path("a.obj")},
                                     Path("first.out"), Path("first.err"));
    ASSERT_GT(first, 0);
    // The pipe opens once the first is reading it, inside its import.
    int fd = -1;
    for (int tries = 0; fd < 0 && tries < 2000 && waitpid(first, nullptr, WNOHANG) == 0; ++tries) {
        fd = open(pipe.c_str(), O_WRONLY | O_NONBLOCK);
        if (fd < 0) usleep(5000);
    }
    const pid_t second = SpawnOrvHost({"--registry", Path("registry2"), "--plugin", VYX_ORV_MODULE, "load",
                                       Path("blank.orvscene"), "export", Path("b.bvh")},
                                      Path("second.out"), Path("second.err"));
    EXPECT_EQ(ExitStatus(second), 1);
    const std::string document = "<?xml version=\"1.0\"?>\n<COLLADA xmlns=\"http://www.collada.org/2005/11/COLLADASchema\" "
                                 "version=\"1.4.1\"><asset><created>2026-01-01T00:00:00Z</created><modified>2026-01-01T00:00:00Z"
                                 "</modified></asset><library_visual_scenes><visual_scene id=\"vs\"><node id=\"n\">"
                                 "<extra/></node></visual_scene></library_visual_scenes><scene><instance_visual_scene "
                                 "url=\"#vs\"/></scene></COLLADA>\n";
    if (fd < 0) {
        kill(first, SIGKILL);
        ExitStatus(first);
        FAIL() << "the first process never read its import";
    }
    EXPECT_EQ(write(fd, document.data(), document.size()), ssize_t(document.size()));
    close(fd);
    EXPECT_EQ(ExitStatus(first), 1);
    EXPECT_EQ(vyxtest::Slurp(Path("first.err")),
              "orvhost: import of " + pipe + ": Warning: Extra node is not supported in node\n"
              "orvhost: export of " + Path("a.obj") + " failed: [WARNING] Export - The OBJ file " + Path("a.obj") +
                  " was not written: The scene holds no mesh to write as OBJ.\n");
    EXPECT_EQ(vyxtest::Slurp(Path("second.err")),
              "orvhost: export of " + Path("b.bvh") + " failed: [WARNING] Export - The BVH file " + Path("b.bvh") +
                  " was not written: Spaces are not allowed in BVH node names: Hip Bone\n");
    const std::string exports = vyxtest::Slurp(Path("state/vyx/orv70exp.log"));
    EXPECT_NE(exports.find("The OBJ file " + Path("a.obj")), std::string::npos) << exports;
    EXPECT_NE(exports.find("The BVH file " + Path("b.bvh")), std::string::npos) << exports;
}

// A refusal names the format, the file and the writer's or reader's own cause on the first line
// a user reads: a motion writer's report of the names it cannot hold (not "Unidentified
// error"), and an empty file of any format ("the file is empty"), which leaves the host's scene
// as it was, in the default import mode that would have replaced it.
TEST_F(OrvHostCommandLine, RefusalsNameTheFormatAndTheirCause)
{
    vyxtest::Spill(Path("blank.orvscene"), "orvscene 1\nnode \"Hip Bone\" {\n  controller 8197 0\n  bone 1 1 0.9 10\n"
                                           "  bone-flag\n  node \"Left Arm\" {\n    controller 8197 0\n"
                                           "    bone 1 1 0.9 10\n    bone-flag\n  }\n}\n");
    const std::string names = " node names: Hip Bone, Left Arm\n";
    const struct
    {
        const char* file;
        std::string cause;
    } exports[] = {
        {"s.bvh", "The BVH file " + Path("s.bvh") + " was not written: Spaces are not allowed in BVH" + names},
        {"s.htr", "The HTR file " + Path("s.htr") + " was not written: Spaces are not allowed in HTR" + names},
        {"s.asf", "The ASF file " + Path("s.asf") + " was not written: Spaces are not allowed in ASF" + names},
        {"s.amc", "The AMC file " + Path("s.amc") + " was not written: The skeleton file " + Path("s.asf") +
                      " was not written: Spaces are not allowed in ASF" + names},
        {"s.vpm", "The VPM file " + Path("s.vpm") + " was not written: Spaces are not allowed in VPM" + names},
    };
    for (const auto& row : exports) {
        const CommandLineResult got = RunWithModule({"load", Path("blank.orvscene"), "export", Path(row.file)});
        EXPECT_EQ(got.status, 1) << row.file;
        EXPECT_EQ(got.err, "orvhost: export of " + Path(row.file) + " failed: [WARNING] Export - " + row.cause);
        EXPECT_FALSE(std::filesystem::exists(Path(row.file)));
    }
    const struct
    {
        const char* extension;
        const char* format;
    } empties[] = {{"vyx", "VYX"}, {"dae", "COLLADA"}, {"obj", "OBJ"}, {"dxf", "DXF"}, {"tsq", "TSQ"},
                   {"bvh", "BVH"}, {"htr", "HTR"},     {"asf", "ASF"}, {"amc", "AMC"}, {"trc", "TRC"},
                   {"c3d", "C3D"}, {"aoa", "AOA"},     {"vpm", "VPM"}, {"mov", "MOV"}, {"brd", "BRD"}};
    for (const auto& row : empties) {
        const std::string file = Path(std::string("empty.") + row.extension);
        vyxtest::Spill(file, "");
        const CommandLineResult got = RunWithModule({"load", VYX_ORV_EXAMPLE, "script",
                                                     "VYXImporterSetParam \"Mode\" \"create\"", "import", file});
        EXPECT_EQ(got.status, 1) << file;
        EXPECT_EQ(got.err, "orvhost: import of " + file + " failed: [WARNING] Import - The " + row.format + " file " +
                               file + " was not read: the file is empty\n");
        EXPECT_NE(GetCOREInterface()->FindNode("Spot01"), nullptr) << file;
        ResetHostForTests();
    }
}

// A marker file read with the "Markers" option off answers success, and says on stderr (and in
// the log) that its markers were left out and which option brings them.
TEST_F(OrvHostCommandLine, MarkersLeftOutAreNamedWithTheirOption)
{
    const std::string file = Path("m.trc");
    const CommandLineResult off = RunWithModule({"load", VYX_ORV_EXAMPLE, "export", file, "new", "script",
                                                 "VYXImporterSetParam \"Markers\" false", "import", file});
    ASSERT_EQ(off.status, 0) << off.err;
    // The export says the file holds no light (the example's spot is a marker in it).
    EXPECT_EQ(off.err, "orvhost: export of " + file + ": [WARNING] Export - The TRC file " + file +
                           " holds no light: Spot01 lost its light.\n"
                           "orvhost: import of " + file + ": [WARNING] Import - The TRC file's 7 marker node(s) were "
                           "left out: the import's \"Markers\" option (VYXImporterSetParam \"Markers\" true) brings "
                           "them.\n");
    const CommandLineResult on = RunWithModule({"new", "script", "VYXImporterSetParam \"Markers\" true", "import", file,
                                                "script", "VYXImporterSetParam \"Markers\" false"});
    ASSERT_EQ(on.status, 0) << on.err;
    EXPECT_EQ(on.err, "");
}

// A set of an option the module does not have, or of a value of another type, answers false and
// ends the run with the reason; the option keeps its value.
TEST_F(OrvHostCommandLine, RefusedOptionsEndTheRunWithTheirReason)
{
    const struct
    {
        const char* script;
        const char* why;
    } rows[] = {
        {"VYXImporterSetParam \"Marker\" true", "no option is named \"Marker\" (the options are Geometries, Skin, "},
        {"VYXImporterSetParam \"Markers\" 7", "the option \"Markers\" takes true or false, not 7\n"},
    };
    for (const auto& r : rows) {
        const CommandLineResult got = RunWithModule({"script", "VYXImporterSetParam \"Markers\" false", "script",
                                                     r.script, "script", "VYXImporterSetParam \"Markers\" true"});
        EXPECT_EQ(got.status, 1) << r.script;
        EXPECT_TRUE(got.out.ends_with("public 1\nOK\nfalse\n")) << got.out;
        EXPECT_EQ(got.err.rfind(std::string("orvhost: script ") + r.script + " failed: VYXImporterSetParam: " + r.why, 0),
                  0u)
            << got.err;
        EXPECT_TRUE(RunWithModule({"script", "VYXImporterGetParam \"Markers\""}).out.ends_with("public 1\nfalse\n"));
    }
}

// Objects the module made stay in the host's scene after the run unloaded it, and are freed
// later through code that must still be there.
TEST_F(OrvHostCommandLine, SceneMadeByTheModuleOutlivesItsUnload)
{
    const CommandLineResult run =
        RunWithModule({"load", VYX_ORV_EXAMPLE, "export", Path("kept.vyx"), "new", "import", Path("kept.vyx")});
    ASSERT_EQ(run.status, 0) << run.err;
    ASSERT_NE(GetCOREInterface()->FindNode("Spot01"), nullptr);
    ResetHostForTests();
    EXPECT_EQ(GetCOREInterface()->FindNode("Spot01"), nullptr);
}

// The loader refuses a module built for another interface version and one whose entry point
// answers other than 1; the answering module loads otherwise.
TEST(PluginLoaderChecks, VersionAndEntryAnswerAreChecked)
{
    struct Row
    {
        const char* entry;
        const char* version;
        const char* error; // null: loads
    };
    const Row rows[] = {
        {"1", "0x1B580D00", nullptr},
        {"0", "0x1B580D00", "the module's entry point failed"},
        {"2", "0x1B580D00", "the module's entry point failed"},
        {"1", "0x1B580C00", "the module was built for another host interface version"},
        {"1", "0x1B590D00", "the module was built for another host interface version"},
        {"1", "0", "the module was built for another host interface version"},
    };
    for (const Row& r : rows) {
        setenv("ORV_TEST_ENTRY_ANSWER", r.entry, 1);
        setenv("ORV_TEST_VERSION", r.version, 1);
        LoadedPlugin p;
        std::string error;
        const bool loaded = LoadPlugin(VYX_ANSWER_MODULE, p, error);
        EXPECT_EQ(loaded, r.error == nullptr) << r.entry << " " << r.version;
        if (r.error) {
            EXPECT_EQ(error, r.error);
        }
        if (loaded) {
            EXPECT_EQ(p.description, "answering module");
            EXPECT_EQ(p.version, 0x1B580D00ul);
            UnloadPlugin(p);
        }
        EXPECT_EQ(p.dl, nullptr);
    }
    unsetenv("ORV_TEST_ENTRY_ANSWER");
    unsetenv("ORV_TEST_VERSION");
}

// The names of the defined global symbols in an ELF file's dynamic symbol table.
std::set<std::string> DynamicSymbols(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::set<std::string> names;
    if (bytes.size() < sizeof(Elf64_Ehdr)) return names;
    const auto* header = reinterpret_cast<const Elf64_Ehdr*>(bytes.data());
    if (header->e_shoff + uint64_t(header->e_shnum) * sizeof(Elf64_Shdr) > bytes.size()) return names;
    const auto* sections = reinterpret_cast<const Elf64_Shdr*>(bytes.data() + header->e_shoff);
    for (int i = 0; i < header->e_shnum; ++i) {
        if (sections[i].sh_type != SHT_DYNSYM || sections[i].sh_link >= header->e_shnum) continue;
        const Elf64_Shdr& strings = sections[sections[i].sh_link];
        for (uint64_t at = sections[i].sh_offset; at + sizeof(Elf64_Sym) <= sections[i].sh_offset + sections[i].sh_size;
             at += sizeof(Elf64_Sym)) {
            const auto* symbol = reinterpret_cast<const Elf64_Sym*>(bytes.data() + at);
            const int binding = ELF64_ST_BIND(symbol->st_info);
            if (symbol->st_shndx == SHN_UNDEF || (binding != STB_GLOBAL && binding != STB_WEAK)) continue;
            if (strings.sh_offset + symbol->st_name < bytes.size())
                names.insert(bytes.c_str() + strings.sh_offset + symbol->st_name);
        }
    }
    return names;
}

// The module exports the host's entry points and the options' test hook, nothing else.
TEST(PluginModule, ExportsOnlyItsEntryPoints)
{
    const std::set<std::string> expected = {"DllMain",      "LibDescription", "LibNumberClasses",
                                            "LibClassDesc", "LibVersion",     "CanAutoDefer",
                                            "_ZN17vyxplugins_20060229ResetVyxOrvUserParamsForTestsEv"};
    EXPECT_EQ(DynamicSymbols(VYX_ORV_MODULE), expected);
}
} // namespace
