#include "host/OrvHostCommands.h"

#include "tests/host/RunWithModule.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <cstdio>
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
    for (std::string* dump : {&original, &back}) {
        const size_t at = dump->find("ambient ");
        ASSERT_NE(at, std::string::npos);
        dump->erase(at, dump->find('\n', at) - at + 1);
    }
    EXPECT_EQ(FirstDumpDifference(original, back), "") << original << "\n----\n" << back;
    EXPECT_NE(original.find("node \"Spot01\""), std::string::npos);
}
} // namespace
