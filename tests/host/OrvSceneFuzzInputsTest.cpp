// The scene-file fuzz target's property over its seeds and every committed regression: what
// reads writes back as text that reads to the same text.
#include "host/OrvScene.h"
#include "tests/support/TempFiles.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace
{
TEST(OrvSceneFuzzInputs, SeedsAndRegressionsWriteBackCanonically)
{
    const std::filesystem::path fuzz = (std::filesystem::path(VYX_TEST_DATA_DIR) / "../../../fuzz").lexically_normal();
    int seen = 0, read = 0;
    for (const char* dir : {"corpus/orvscene", "regressions/orvscene"}) {
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(fuzz / dir, ec)) {
            ++seen;
            orvhost::Interface host;
            std::string error;
            if (!orvhost::ReadOrvScene(&host, vyxtest::Slurp(entry.path().string()), error)) continue;
            ++read;
            std::string once = orvhost::WriteOrvScene(&host);
            orvhost::Interface again;
            ASSERT_TRUE(orvhost::ReadOrvScene(&again, once, error)) << entry.path() << ": " << error;
            EXPECT_EQ(orvhost::WriteOrvScene(&again), once) << entry.path();
        }
    }
    EXPECT_GE(seen, 2);
    EXPECT_GE(read, 2); // the seeds are valid scenes
}
} // namespace
