// The OBJ fuzz target's run over its seeds and every committed regression.
#include "ExchangeFuzzReplay.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

TEST(ExchangeFuzzInputs, ObjSeedsAndRegressionsReadCleanly)
{
    long corners = 0;
    EXPECT_GE(vyxtest::ReplayInputs("obj", "fuzz_obj", exchangefuzz::RunObjInput, corners), 2);
    EXPECT_GT(corners, 0); // the seeds hold faces that are read
}

// The folder a run spills its inputs into goes with the process, files and all. The child is a
// new run of this binary, so that it makes a folder of its own under the temporary folder given.
TEST(ExchangeFuzzInputs, SpillFolderIsRemovedAtExit)
{
    namespace fs = std::filesystem;
    // The child runs this test from its start: it takes the parent's folder from the environment.
    const char* const given = getenv("VYX_SPILL_TEST_DIR");
    const fs::path tmp = given ? fs::path(given) : fs::temp_directory_path() / ("vyx_spill_test_" + std::to_string(getpid()));
    fs::create_directories(tmp);
    setenv("VYX_SPILL_TEST_DIR", tmp.c_str(), 1);
    const char* const old = getenv("TMPDIR");
    const std::string kept = old ? old : "";
    setenv("TMPDIR", tmp.c_str(), 1);
    const std::string style = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            const uint8_t face[] = "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n";
            exchangefuzz::RunObjInput(face, sizeof face - 1);
            exchangefuzz::Spill("input.dxf", face, 4);
            exchangefuzz::Spill(".input.dxf.tmp", face, 4); // as a writer's hidden temporary
            // Made where asked, with the files in it, before the exit.
            if (exchangefuzz::Folder().rfind(tmp.string(), 0) != 0 || fs::is_empty(exchangefuzz::Folder())) _exit(2);
            exit(0);
        },
        testing::ExitedWithCode(0), "");
    GTEST_FLAG_SET(death_test_style, style);
    unsetenv("VYX_SPILL_TEST_DIR");
    if (old) setenv("TMPDIR", kept.c_str(), 1);
    else unsetenv("TMPDIR");
    EXPECT_TRUE(fs::is_empty(tmp)) << fs::begin(fs::directory_iterator(tmp))->path();
    fs::remove_all(tmp);
}
