#include "host/OrvHostCommands.h"

#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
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
} // namespace
