#include "host/OrvHostCommands.h"

#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// Runs orvhost with the built module and a registry folder; its output after the module's
// description lines.
std::string RunWithModule(const std::string& registry, std::vector<std::string> commands, int& status)
{
    std::vector<std::string> args = {"orvhost", "--registry", registry, "--plugin", VYX_ORV_MODULE};
    args.insert(args.end(), commands.begin(), commands.end());
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    char* out = nullptr;
    size_t size = 0;
    FILE* outFile = open_memstream(&out, &size);
    FILE* errFile = std::tmpfile();
    status = orvhost::RunOrvHost(int(argv.size()), argv.data(), outFile, errFile);
    std::fclose(outFile);
    std::fclose(errFile);
    std::string text(out, size);
    std::free(out);
    const size_t classes = text.find("class 1 ");
    const size_t end = classes == std::string::npos ? 0 : text.find('\n', classes) + 1;
    return text.substr(end);
}

TEST(OrvHostScript, PipelinesSetOptionsThatTheNextRunFinds)
{
    vyxtest::TempHome home;
    const std::string registry = home.Path() + "/registry";
    int status = -1;
    EXPECT_EQ(RunWithModule(registry,
                            {"script", "VYXExporterSetParam \"Resampling\" 24", "script",
                             "VYXImporterSetParam \"Mode\" \"merge\"", "script", "VYXImporterGetParam \"Mode\"",
                             "script", "VYXImporterSetParam \"Mode\" \"other\""},
                            status),
              "OK\nOK\n#merge\nunsupplied\n");
    EXPECT_EQ(status, 0);
    // The module's option set was saved when the module was unloaded.
    EXPECT_EQ(RunWithModule(registry,
                            {"script", "VYXExporterGetParam \"Resampling\"", "script", "VYXImporterGetParam \"Mode\""},
                            status),
              "24\n#merge\n");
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

// Takes the "ambient" line out of a dump: VYX files do not carry the ambient light yet.
bool EraseAmbientLine(std::string& dump)
{
    const size_t at = dump.find("ambient ");
    if (at == std::string::npos) return false;
    dump.erase(at, dump.find('\n', at) - at + 1);
    return true;
}

// The README's main example: the bundled scene exported to VYX and imported into an empty host
// gives the same scene. The ambient light is left out: VYX files do not carry it yet.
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
    for (std::string* dump : {&original, &back})
        ASSERT_TRUE(EraseAmbientLine(*dump)) << *dump;
    EXPECT_EQ(FirstDumpDifference(original, back), "") << original << "\n----\n" << back;
    EXPECT_NE(original.find("node \"Spot01\""), std::string::npos);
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
    for (std::string* dump : {&original, &back})
        ASSERT_TRUE(EraseAmbientLine(*dump)) << *dump;
    EXPECT_EQ(FirstDumpDifference(original, back), "") << original << "\n----\n" << back;
    EXPECT_NE(back.find("custattrib \"B\""), std::string::npos);
}
} // namespace
