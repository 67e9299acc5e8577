#include "host/OrvHostCommands.h"

#include "tests/host/RunWithModule.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace
{
using vyxtest::RunWithModule;
TEST(OrvHostScript, PipelinesSetOptionsThatTheNextRunFinds)
{
    vyxtest::TempHome home;
    const std::string registry = home.Path() + "/registry";
    int status = -1;
    // The module stays loaded in this process: what this test sets is put back for the others.
    std::istringstream before(RunWithModule(
        registry, {"script", "VYXExporterGetParam \"Resampling\"", "script", "VYXImporterGetParam \"Mode\""}, status));
    std::string rate, mode;
    before >> rate >> mode;
    EXPECT_EQ(RunWithModule(registry,
                            {"script", "VYXExporterSetParam \"Resampling\" 24", "script",
                             "VYXImporterSetParam \"Mode\" \"merge\"", "script", "VYXImporterGetParam \"Mode\"",
                             "script", "VYXImporterSetParam \"Mode\" \"other\""},
                            status),
              "OK\nOK\n#merge\nfalse\n");
    EXPECT_EQ(status, 1); // a mode of no such name is refused, and ends the run
    // The module's option set was saved when the module was unloaded.
    EXPECT_EQ(RunWithModule(registry,
                            {"script", "VYXExporterGetParam \"Resampling\"", "script", "VYXImporterGetParam \"Mode\""},
                            status),
              "24\n#merge\n");
    RunWithModule(registry,
                  {"script", "VYXExporterSetParam \"Resampling\" " + rate, "script",
                   "VYXImporterSetParam \"Mode\" \"" + mode.substr(mode.rfind('#') + 1) + "\""},
                  status);
    EXPECT_EQ(status, 0);
    vyxtest::SaveModuleOptionsNow();
}
// Words of two dumps equal, numbers within 1e-4 of each other; the first difference, or "".
std::string FirstDumpDifference(const std::string& a, const std::string& b)
{
    std::istringstream left(a), right(b);
    std::string x, y;
    while (true) {
        const bool more = bool(left >> x), moreRight = bool(right >> y);
        if (!more || !moreRight) return more == moreRight ? "" : "lengths differ";
        char* endX = nullptr;
        char* endY = nullptr;
        const double u = std::strtod(x.c_str(), &endX), v = std::strtod(y.c_str(), &endY);
        const bool numbers = !*endX && !*endY && endX != x.c_str() && endY != y.c_str();
        if (numbers ? std::fabs(u - v) > 1e-4 : x != y) return x + " against " + y;
    }
}

// The README's main example: the bundled scene exported to VYX and imported into an empty host
// gives the same scene, its ambient light included.
TEST(OrvHostScript, MainExampleComesBackFromVyx)
{
    vyxtest::TempHome home;
    const std::string registry = home.Path() + "/registry";
    const std::string file = home.Path() + "/example.vyx";
    int status = -1;
    std::string original = RunWithModule(registry, {"load", VYX_ORV_EXAMPLE, "dump"}, status);
    ASSERT_EQ(status, 0);
    std::string back = RunWithModule(registry, {"load", VYX_ORV_EXAMPLE, "export", file, "new", "import", file, "dump"},
                                     status);
    ASSERT_EQ(status, 0) << back;
    const std::string head = "export " + file + ": 1\nimport " + file + ": 1\n";
    ASSERT_EQ(back.compare(0, head.size(), head), 0) << back;
    back.erase(0, head.size());
    EXPECT_NE(original.find("ambient 0.200000003 0.300000012 0.400000006\n"), std::string::npos) << original;
    EXPECT_EQ(FirstDumpDifference(original, back), "") << original << "\n----\n" << back;
    EXPECT_NE(original.find("node \"Spot01\""), std::string::npos);
}

// The demo's scenes for the rows that cannot carry the whole example: a mesh for OBJ, one
// skeleton for BVH; each goes out and comes back with its nodes.
TEST(OrvHostScript, DemoScenesGoThroughTheirRows)
{
    vyxtest::TempHome home;
    const std::string registry = home.Path() + "/registry";
    const std::string folder = std::string(VYX_ORV_EXAMPLE).substr(0, std::string(VYX_ORV_EXAMPLE).rfind('/') + 1);
    const struct
    {
        const char* scene;
        const char* extension;
        std::vector<const char*> nodes;
    } rows[] = {{"orv_mesh.orvscene", "obj", {"node \"OBJ:Box\""}},
                {"orv_skeleton.orvscene", "bvh", {"node \"BVH:Helper\"", "node \"BVH:Bone01\""}}};
    for (const auto& row : rows) {
        const std::string file = home.Path() + "/demo." + row.extension;
        int status = -1;
        const std::string back = RunWithModule(registry,
                                               {"script", "VYXImporterSetParam \"Mode\" \"create\"", "load",
                                                folder + row.scene, "export", file, "new", "import", file, "dump"},
                                               status);
        EXPECT_EQ(status, 0) << row.scene << "\n" << back;
        for (const char* node : row.nodes)
            EXPECT_NE(back.find(node), std::string::npos) << node << "\n" << back;
    }
    vyxtest::SaveModuleOptionsNow();
}

// One Ok in the export dialog stores the host unit's master scale (30.48 centimetres a foot);
// every later unattended export writes it into the file's root, and the import undoes it: the
// example comes back as it was, not under a root scaled 30.48.
TEST(OrvHostScript, MainExampleComesBackWithTheMasterScaleOfTheDialog)
{
    vyxtest::TempHome home;
    const std::string registry = home.Path() + "/registry";
    const std::string file = home.Path() + "/scaled.vyx", answers = home.Path() + "/ok.txt";
    std::ofstream(answers) << "dialog 2009\npress 1\nend\n";
    int status = -1;
    const std::string original = RunWithModule(registry, {"load", VYX_ORV_EXAMPLE, "dump"}, status);
    ASSERT_EQ(status, 0);
    RunWithModule(registry, {"load", VYX_ORV_EXAMPLE, "answers", answers, "export", file, "--prompts"}, status);
    ASSERT_EQ(status, 0);
    vyxtest::SaveModuleOptionsNow();
    std::ifstream store(registry + "/vyx/registry.txt");
    const std::string stored((std::istreambuf_iterator<char>(store)), std::istreambuf_iterator<char>());
    ASSERT_NE(stored.find("\"kExportMasterScale\"=dword:41f3d70a"), std::string::npos) << stored; // 30.48f
    std::string back =
        RunWithModule(registry, {"load", VYX_ORV_EXAMPLE, "export", file, "new", "import", file, "dump"}, status);
    ASSERT_EQ(status, 0) << back;
    back.erase(0, back.find("orvscene 1"));
    EXPECT_EQ(back.find("Vyx_Root"), std::string::npos) << back;
    EXPECT_EQ(FirstDumpDifference(original, back), "") << original << "\n----\n" << back;
    vyxtest::SaveModuleOptionsNow();
}

// Custom attributes on the example's bone, camera and light leave through VYX user properties
// and come back as the same attributes, values included (attributes made by script carry the
// scripted class, which the scene gives them from the start).
TEST(OrvHostScript, CustomAttributesComeBackFromVyx)
{
    vyxtest::TempHome home;
    const std::string registry = home.Path() + "/registry";
    const std::string file = home.Path() + "/attributes.vyx";
    const std::string scene = home.Path() + "/attributes.orvscene";
    std::ifstream in(VYX_ORV_EXAMPLE);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const struct
    {
        const char* after;
        const char* lines;
    } inserts[] = {
        {"    bone 0.840000093 0.840000093 0.899999976 12\n",
         "    custattrib \"Props\" 1554448385 51824\n    param 0 float \"Height\" 1.5\n"
         "    param 1 int \"Count\" -3\n    param 2 bool \"On\" 1\n"},
        {"  camera 0.785398185 0 0 0 0 10 4000\n",
         "  custattrib \"Look\" 1554448385 51824\n  param 0 color \"Tint\" 1 0.25 0.5\n"},
        {"  light 1 1 1 0.899999976 0.800000012 1.5 40 40\n",
         "  custattrib \"A\" 1554448385 51824\n  param 0 float \"X\" 2\n"
         "  custattrib \"B\" 1554448385 51824\n  param 0 int \"Y\" 7\n"},
    };
    for (const auto& insert : inserts) {
        const size_t at = text.find(insert.after);
        ASSERT_NE(at, std::string::npos) << insert.after;
        text.insert(at + std::strlen(insert.after), insert.lines);
    }
    std::ofstream(scene) << text;
    int status = -1;
    std::string original = RunWithModule(registry, {"load", scene, "dump"}, status);
    ASSERT_EQ(status, 0) << original;
    ASSERT_EQ(original, text);
    // Merge keeps the attributes' names (a new scene gathers them all in "Custom_Attributes").
    std::string back = RunWithModule(registry,
                                     {"load", scene, "export", file, "new", "script",
                                      "VYXImporterSetParam \"Mode\" \"merge\"", "import", file, "dump"},
                                     status);
    ASSERT_EQ(status, 0) << back;
    back.erase(0, back.find("orvscene 1"));
    EXPECT_EQ(FirstDumpDifference(original, back), "") << original << "\n----\n" << back;
    EXPECT_NE(back.find("custattrib \"B\""), std::string::npos);
}
} // namespace

namespace
{
// The lines of a dump that begin (after blanks) with one of the words, in order.
std::string CharacterLines(const std::string& dump, std::initializer_list<const char*> words)
{
    std::istringstream in(dump);
    std::string line, out;
    while (std::getline(in, line)) {
        const size_t at = line.find_first_not_of(' ');
        for (const char* word : words)
            if (at != std::string::npos && line.compare(at, std::strlen(word) + 1, std::string(word) + " ") == 0)
                out += line.substr(at) + "\n";
    }
    return out;
}

// A skinned, morphed and textured character exported with its texture embedded and imported
// into a new host after the texture file is gone: the same mesh, skin weights and morph targets,
// the material with its bitmap, the texture extracted beside the file. Modifier order and the
// normals the import sets are the host's own; the rest is compared line by line.
TEST(OrvHostScript, CharacterComesBackFromVyx)
{
    vyxtest::TempHome home;
    const std::string registry = home.Path() + "/registry";
    const std::string texture = home.Path() + "/skin.tga", file = home.Path() + "/character.vyx";
    const std::string scene = home.Path() + "/character.orvscene";
    {
        // A 2 x 2 true-colour TGA: the converter embeds pictures it can read.
        const unsigned char tga[18 + 12] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 2, 0, 24, 0,
                                            255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255};
        std::ofstream(texture, std::ios::binary).write(reinterpret_cast<const char*>(tga), sizeof tga);
        std::ofstream out(scene);
        out << "orvscene 1\n"
               "bitmap 0 \"Skin\" \""
            << texture
            << "\" 0 1 1 0 0 0 0 0 0 0\n"
               "stdmtl 0 2 0 \"Body\" 1 0.5 0.5 0.5 0.5 0.5 0.5 1 1 1 0.25 1 1 0 0 0 0 0 0 0\n"
               "stdmap 0 1 0 1 1\n"
               "node \"Hips\" {\n  controller 8197 0\n  pos 0 0 0\n  rot 0 0 0 1\n  scale 1 1 1\n"
               "  object 16 9069504 0\n"
               "  node \"Spine\" {\n    controller 8197 0\n    pos 0 0 10\n    rot 0 0 0 1\n    scale 1 1 1\n"
               "    object 16 9069504 0\n  }\n}\n"
               "node \"Body\" {\n  controller 8197 0\n  pos 0 0 0\n  rot 0 0 0 1\n  scale 1 1 1\n"
               "  trimesh 9 0\n  v 0 0 0\n  v 4 0 0\n  v 4 0 20\n  v 0 0 20\n  f 0 1 0 1 2\n  f 0 1 0 2 3\n"
               "  mv 1\n  mv 1 0 0 0\n  mv 1 1 0 0\n  mv 1 1 1 0\n  mv 1 0 1 0\n  mf 1 0 1 2\n  mf 1 0 2 3\n"
               "  derived\n  morph on\n  channel 0 \"Body_smile\" 1 0 \"\"\n"
               "  cpt 0 0 1 0\n  cpt 0 4 1 0\n  cpt 0 4 1 20\n  cpt 0 0 1 20\n"
               "  skin on\n  skinbase 1 0 0 0 1 0 0 0 1 0 0 0\n"
               "  skinbone \"Hips\" 1 0 0 0 1 0 0 0 1 0 0 0\n  skinbone \"Spine\" 1 0 0 0 1 0 0 0 1 0 0 10\n"
               "  skinpoint 0 1\n  skinpoint 0 0.75 1 0.25\n  skinpoint 1 1\n  skinpoint 0 0.5 1 0.5\n"
               "  mtl 0\n}\n";
    }
    int status = -1;
    const std::string original = RunWithModule(registry, {"load", scene, "dump"}, status);
    ASSERT_EQ(status, 0) << original;
    const std::string out = RunWithModule(
        registry, {"script", "VYXExporterSetParam \"EmbedTextures\" true", "load", scene, "export", file}, status);
    ASSERT_EQ(status, 0) << out;
    ASSERT_EQ(std::remove(texture.c_str()), 0);
    // The module's option set outlives a run in this process: the mode is set here.
    const std::string back =
        RunWithModule(registry, {"script", "VYXImporterSetParam \"Mode\" \"create\"", "import", file, "dump"}, status);
    ASSERT_EQ(status, 0) << back;
    for (const char* word : {"v", "f", "skinpoint", "cpt"})
        EXPECT_EQ(CharacterLines(back, {word}), CharacterLines(original, {word})) << back;
    EXPECT_NE(back.find("skinbone \"Hips\""), std::string::npos) << back;
    EXPECT_NE(back.find("skinbone \"Spine\""), std::string::npos) << back;
    EXPECT_NE(back.find("channel 0 \"sBody_smile\" 1"), std::string::npos) << back;
    // The one host material made from "Body" takes its name back in the material editor.
    EXPECT_NE(back.find("stdmtl 0 2 0 \"Body\""), std::string::npos) << back;
    EXPECT_NE(back.find("stdmap 0 1 0 1 1"), std::string::npos) << back;
    // The bitmap points at the texture taken out of the file, a regular file beside it.
    const std::string bitmap = CharacterLines(back, {"bitmap"});
    const size_t open = bitmap.find('"', bitmap.find('"', bitmap.find('"') + 1) + 1);
    ASSERT_NE(open, std::string::npos) << bitmap;
    const std::string extracted = bitmap.substr(open + 1, bitmap.find('"', open + 1) - open - 1);
    EXPECT_NE(extracted, texture);
    EXPECT_EQ(extracted.rfind(home.Path(), 0), 0u) << extracted;
    struct stat info;
    EXPECT_TRUE(stat(extracted.c_str(), &info) == 0 && S_ISREG(info.st_mode)) << extracted;
}

// A skeleton format refuses a scene of several skeletons, and the line orvhost prints names the
// roots it found and what to flag.
TEST(OrvHostScript, SkeletonRefusalNamesTheRoots)
{
    vyxtest::TempHome home;
    const std::string scene = home.Path() + "/two.orvscene";
    std::ofstream(scene) << "orvscene 1\nnode \"Left\" {\n  controller 8197 0\n  bone 1 1 0.9 10\n  bone-flag\n}\n"
                            "node \"Right\" {\n  controller 8197 0\n  bone 1 1 0.9 10\n  bone-flag\n}\n";
    for (const char* format : {"BVH", "HTR"})
    {
        const std::string file = home.Path() + "/two." + (format[0] == 'B' ? "bvh" : "htr");
        int status = -1;
        std::string err;
        vyxtest::RunWithModule(home.Path() + "/registry", {"load", scene, "export", file}, status, &err);
        EXPECT_EQ(status, 1) << format;
        EXPECT_NE(err.find(std::string("was not written: Can not find root node. The scene has 2 roots: Left, Right; ") +
                           format + " holds one skeleton: flag the root node of the one to write for export.\n"),
                  std::string::npos)
            << err;
    }
    vyxtest::SaveModuleOptionsNow();
}
} // namespace
