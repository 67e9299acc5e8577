/*
 * Checks the skinpose line of a scene file: a valid line must come back byte for byte, and a
 * malformed one must be refused with its line number. SkinPoseScene wraps the line in an otherwise
 * canonical one-node scene, so the whole text can be compared with what WriteOrvScene returns.
 * Both tests share the one host from GetCOREInterface and reset it before each row.
 */
#include "host/HostSkinPose.h"
#include "host/OrvScene.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
using namespace orvhost;

std::string SkinPoseScene(const std::string& line)
{
    return "orvscene 1\nfps 30\nunit 1 1\napp-id 1\nrange 0 16000\ntime 0\nambient 0 0 0\nrender 640 480\n"
           "node \"a\" {\n  offset 0 0 0 0 0 0 1 1 1 1\n" + line + "}\n";
}

// The line reads back as written, settings and enables included; a node whose skin pose was
// never asked for writes none.
TEST(OrvSceneSkinPose, ReadThenWriteGivesTheSameBytes)
{
    for (const char* line : {"", "  skinpose 0 0 1 1 1 5 0 -2.5 0 0 1.57079637 2 2 2\n",
                             "  skinpose 1 1 0 1 0 0 0 0 0.5 0 0 1 1 1\n"}) {
        SCOPED_TRACE(line);
        ResetHostForTests();
        std::string error;
        ASSERT_TRUE(ReadOrvScene(GetCOREInterface(), SkinPoseScene(line), error)) << error;
        EXPECT_EQ(WriteOrvScene(GetCOREInterface()), SkinPoseScene(line));
    }
    // The host still holds the last row. Its 14 values are five flags and three triples, so 0.5,
    // the ninth, opens the second triple, the rotation.
    const ISkinPose* pose = FindSkinPose(GetCOREInterface()->FindNode("a"));
    ASSERT_NE(pose, nullptr);
    EXPECT_TRUE(pose->SkinPoseMode());
    EXPECT_FALSE(pose->PositionEnabled());
    EXPECT_FLOAT_EQ(pose->SkinPoseRotation().x, 0.5f);
    ResetHostForTests();
}

TEST(OrvSceneSkinPose, BadLinesAreRefusedWithTheirLine)
{
    const struct
    {
        const char* name;
        const char* line;
    } rows[] = {
        {"one value short", "skinpose 0 0 1 1 1 0 0 0 0 0 0 1 1\n"},
        {"one value over", "skinpose 0 0 1 1 1 0 0 0 0 0 0 1 1 1 1\n"},
        {"flag 2", "skinpose 0 2 1 1 1 0 0 0 0 0 0 1 1 1\n"},
        {"nan", "skinpose 0 0 1 1 1 nan 0 0 0 0 0 1 1 1\n"},
        {"twice", "skinpose 0 0 1 1 1 0 0 0 0 0 0 1 1 1\nskinpose 0 0 1 1 1 0 0 0 0 0 0 1 1 1\n"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ResetHostForTests();
        std::string error;
        EXPECT_FALSE(ReadOrvScene(GetCOREInterface(), SkinPoseScene(row.line), error));
        EXPECT_EQ(error.rfind(std::string(row.name) == "twice" ? "line 12: bad skinpose line" : "line 11: bad skinpose line", 0), 0u)
            << error;
    }
    ResetHostForTests();
}
} // namespace
