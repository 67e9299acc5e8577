/*
 * Checks that keyed animation survives export to a VYX file and import from it. A scene text goes
 * through the module in RoundTripThroughVyx, then the original and the returned text are each
 * loaded into the host and sampled frame by frame. Comparing sampled values, not keys, leaves the
 * keys free to differ as long as the motion is the same. The last test reads the saved text
 * instead. The host is shared by the whole process, so each sampler resets it before loading a
 * scene.
 */
#include "host/HostControl.h"
#include "host/HostCustAttrib.h"
#include "host/HostModifiers.h"
#include "host/OrvHostCommands.h"
#include "host/OrvScene.h"

#include "tests/host/RunWithModule.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace
{
using namespace orvhost;

// An animated scene: per-axis Bezier (user tangents), linear and TCB float keys, a TCB rotation,
// a linear position and rotation and Bezier scale over a child, and keyed
// visibility.
const char* kAnimatedScene = R"(orvscene 1
fps 30
range 0 3200
node "Mover" {
  controller 8197 0
  ctrl pos 36875 294616578 4293796746
  ctrl x 36867 8199 0
  key 0 5120 0 0.00200000009 0 0.333333343 0.333333343
  key 1600 5120 -0.00100000005 0.00100000005 6 0.333333343 0.333333343
  key 3200 5120 0 0 2 0.333333343 0.333333343
  ctrl y 36867 8193 0
  key 0 0 1
  key 3200 0 -3
  ctrl z 36867 4465425 0
  key 0 0 0 0 0 0 0 0
  key 1600 0 0 0 0 0 0 4
  key 3200 0 0 0 0 0 0 1
  ctrl rot 36876 4465427 0
  key 0 0 0 0 0 0 0 0 0 1 0
  key 1600 0 0 0 0 0 0 0 0 1 0.7
  key 3200 0 0 0 0 0 0 1 0 0 0.4
  ctrl scale 36877 294616065 4277019531
  ctrl x 36867 8199 0
  value 1
  ctrl y 36867 8199 0
  value 1
  ctrl z 36867 8199 0
  value 1
  ctrl vis 36867 8199 0
  key 0 0 0 0 1 0.333333343 0.333333343
  key 3200 0 0 0 0.5 0.333333343 0.333333343
}
node "Slider" {
  controller 8197 0
  ctrl pos 36875 8194 0
  key 0 0 0 0 0
  key 3200 0 20 -5 8
  ctrl rot 36876 8195 0
  key 0 0 0 0 0 1
  key 3200 0 0.382683426 0 0 0.923879504
  ctrl scale 36877 8208 0
  key 0 5120 0 0 0 0 0 0 1 1 1 0 0 0 1 0.333333343 0.333333343 0.333333343 0.333333343 0.333333343 0.333333343
  key 3200 5120 0 0 0 0 0 0 2 1 0.5 0 0 0 1 0.333333343 0.333333343 0.333333343 0.333333343 0.333333343 0.333333343
  node "Kid" {
    controller 8197 0
    pos 5 0 0
    rot 0 0 0 1
    scale 1 1 1
  }
}
)";

// World transforms and visibility of every node at every frame.
std::map<std::string, std::vector<float>> AnimationSamples(const std::string& text)
{
    // Nodes left from an earlier scene would otherwise be sampled along with this one.
    ResetHostForTests();
    std::string error;
    // EXPECT, because the ASSERT macros return without a value and cannot be used in a function
    // that returns one.
    EXPECT_TRUE(ReadOrvScene(GetCOREInterface(), text, error)) << error;
    std::map<std::string, std::vector<float>> out;
    // Both ends are included: 3200 / 160 gives 20 steps, so 21 samples for each node.
    for (TimeValue t = 0; t <= 3200; t += 160)
        ForEachWorldTM(GetCOREInterface()->GetRootNode(), t, [&](INode* node, const Matrix3& m) {
            // Samples are collected by node name, so the order in which nodes are visited may
            // change in the round trip. Two nodes of one name would share a vector, so scene names
            // have to be unique.
            std::vector<float>& v = out[node->GetName()];
            for (int r = 0; r < 4; ++r)
                for (int c = 0; c < 3; ++c)
                    v.push_back(m.m[r][c]);
            // The thirteenth value of a frame, after 4 rows of 3 from the matrix. The failure
            // message of the test divides by this 13.
            v.push_back(GetVisibility(node, t));
        });
    ResetHostForTests();
    return out;
}

// The scene text loaded, exported, imported into a new host and saved: the saved text. The
// module's option set outlives a run in this process: the commands set what a test relies on.
std::string RoundTripThroughVyx(const char* text, const std::vector<std::string>& exportOptions,
                                const std::vector<std::string>& importOptions)
{
    vyxtest::TempHome home;
    const std::string scene = home.Path() + "/scene.orvscene", file = home.Path() + "/scene.vyx";
    const std::string back = home.Path() + "/back.orvscene";
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // module loads it.
    std::ofstream(scene) << text;
    std::vector<std::string> commands = exportOptions;
    // Options come before the command they affect. "new" empties the host between export and
    // import, so what is saved later can come only from the VYX file.
    for (const std::string& c : {std::string("load"), scene, std::string("export"), file, std::string("new")})
        commands.push_back(c);
    commands.insert(commands.end(), importOptions.begin(), importOptions.end());
    for (const std::string& c : {std::string("import"), file, std::string("save"), back})
        commands.push_back(c);
    // Starts as a failure, so a run that does not set it cannot pass for a success.
    int status = -1;
    const std::string output = vyxtest::RunWithModule(home.Path() + "/registry", commands, status);
    EXPECT_EQ(status, 0) << output;
    // If nothing was saved, the stream yields an empty string and the caller's checks fail on
    // that.
    std::ifstream in(back);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Covers transforms, visibility and a child that inherits its parent's motion. It passes no
// options of its own to either direction.
TEST(AnimationRoundTrip, AnimatedSceneSamplesEqualAfterExportAndImport)
{
    const std::string backText = RoundTripThroughVyx(kAnimatedScene, {}, {});
    const auto want = AnimationSamples(kAnimatedScene);
    const auto got = AnimationSamples(backText);
    // Mover, Slider and Kid. Without this check, a scene that failed to load would leave the loop
    // below nothing to compare.
    ASSERT_EQ(want.size(), 3u);
    for (const auto& [name, values] : want) {
        // Checked first because at() throws for a name that is not in the map.
        ASSERT_TRUE(got.count(name)) << name << "\n" << backText;
        // Equal lengths keep the index below within both vectors.
        ASSERT_EQ(got.at(name).size(), values.size()) << name;
        // Index 30 is frame 2, element 4, which is row 1, column 1 of the matrix; element 12 is
        // the visibility.
        for (size_t i = 0; i < values.size(); ++i)
            EXPECT_NEAR(got.at(name)[i], values[i], 1e-4) << name << " frame " << i / 13 << " element " << i % 13;
    }
}

// A morph channel whose weight is keyed and a custom attribute parameter with keys (float and
// colour), on one mesh.
const char* kDeformedScene = R"(orvscene 1
fps 30
range 0 3200
node "Box01" {
  controller 8197 0
  pos 0 0 0
  rot 0 0 0 1
  scale 1 1 1
  trimesh 9 0
  v 0 0 0
  v 4 0 0
  v 4 0 4
  f 0 1 0 1 2
  derived
  morph on
  channel 0 "smile" 1 0 ""
  cpt 0 0 1 0
  cpt 0 4 1 0
  cpt 0 4 1 4
  custattrib "Props" 1 2
  param 0 float "Height" 1.5
  param 1 color "Tint" 0.5 0.5 0.5
  ctrl morph0 36867 8193 0
  key 0 0 0
  key 1600 0 100
  key 3200 0 20
  ctrl ca0.0 36867 8193 0
  key 0 0 1
  key 3200 0 3
  ctrl ca0.1 36869 8194 0
  key 800 0 0 0.5 1
  key 2400 0 1 0.5 0
}
)";

// The morph weight and the two parameters' values at every frame.
std::vector<float> DeformedSamples(const std::string& text)
{
    ResetHostForTests();
    std::string error;
    EXPECT_TRUE(ReadOrvScene(GetCOREInterface(), text, error)) << error;
    std::vector<float> out;
    INode* node = GetCOREInterface()->FindNode("Box01");
    // Each lookup from here on yields null when the step before it found nothing, so a scene that
    // came back incomplete reaches the check below instead of crashing.
    auto* derived = node ? dynamic_cast<DerivedObject*>(node->GetObjectRef()) : nullptr;
    MorphModifier* morph = nullptr;
    // Takes the first morph modifier in the stack.
    for (int i = 0; derived && i < derived->NumModifiers(); ++i)
        if (!morph) morph = dynamic_cast<MorphModifier*>(derived->GetModifier(i));
    ICustAttribContainer* container = node ? GetCustAttribContainer(node, false) : nullptr;
    // Exactly one attribute is accepted, so a doubled one counts as a failure too.
    IParamBlock2* block = container && container->GetNumCustAttribs() == 1 ? container->GetCustAttrib(0)->GetParamBlock(0)
                                                                           : nullptr;
    AnimControl* weight = morph ? morph->channels[0].weightController.get() : nullptr;
    AnimControl* height = block && block->NumParams() == 2 ? block->GetParam(0)->controller.get() : nullptr;
    AnimControl* tint = block && block->NumParams() == 2 ? block->GetParam(1)->controller.get() : nullptr;
    // A value that came back without its controller fails here, even if the number itself is
    // right.
    EXPECT_TRUE(weight && height && tint) << text;
    // The host stays loaded on this path; the reset at the start of the next sampling clears it.
    if (!weight || !height || !tint) return out;
    for (TimeValue t = 0; t <= 3200; t += 160) {
        const Point3 c = GetPoint3(tint, t);
        // Five values a frame, 105 in all: weight, height, then the three colour components. The
        // test's failure message relies on this order.
        out.insert(out.end(), {GetFloat(weight, t), GetFloat(height, t), c.x, c.y, c.z});
    }
    ResetHostForTests();
    return out;
}

TEST(AnimationRoundTrip, MorphWeightAndAttributeKeysSampleEqualAfterExportAndImport)
{
    // Shape and Animation are switched on for both directions, since the scene needs both to bring
    // its morph weight keys back.
    const std::string backText = RoundTripThroughVyx(
        kDeformedScene,
        {"script", "VYXExporterSetParam \"Shape\" true", "script", "VYXExporterSetParam \"Animation\" true"},
        {"script", "VYXImporterSetParam \"Mode\" \"create\"", "script", "VYXImporterSetParam \"Shape\" true", "script",
         "VYXImporterSetParam \"Animation\" true"});
    // The channel and the parameters come back as they were.
    for (const char* line :
         {"channel 0 \"smile\" 1 0", "param 0 float \"Height\" 1.5\n", "param 1 color \"Tint\" 0.5 0.5 0.5\n"})
        EXPECT_NE(backText.find(line), std::string::npos) << line << "\n" << backText;
    const std::vector<float> want = DeformedSamples(kDeformedScene);
    const std::vector<float> got = DeformedSamples(backText);
    // The samples of a text that lacks a controller are empty, and indexing them below would be
    // out of bounds.
    ASSERT_EQ(got.size(), want.size()) << backText;
    // Index 12 is frame 2, value 2, the first component of the tint.
    for (size_t i = 0; i < want.size(); ++i)
        EXPECT_NEAR(got[i], want[i], 1e-4) << "frame " << i / 5 << " value " << i % 5 << "\n" << backText;
}

// A channel's weight without a controller is the shape's value: 25 comes back 25. The file's
// keys span ticks 0 to 7872 (a frame time that is no whole number of seconds): the range comes
// back 0 7872, not a tick short.
TEST(AnimationRoundTrip, StaticMorphWeightAndKeyRangeComeBack)
{
    std::string scene = kDeformedScene;
    // Cuts the weight's controller line and its three keys, up to the next controller, so the
    // channel keeps only its plain value.
    const size_t keys = scene.find("  ctrl morph0");
    // Erasing from npos would throw, so a changed scene text is reported here instead.
    ASSERT_NE(keys, std::string::npos);
    scene.erase(keys, scene.find("  ctrl ca0.0") - keys);
    const std::string channel = "channel 0 \"smile\" 1 0 \"\"";
    scene.replace(scene.find(channel), channel.size(), "channel 0 \"smile\" 1 25 \"\"");
    // 15 is the length of the replaced line with its line break. That line belongs to Height,
    // whose last key is the latest in the scene, so keys and range end together at 7872.
    scene.replace(scene.find("  key 3200 0 3\n"), 15, "  key 7872 0 3\n");
    // At 160 ticks a frame, 7872 is 49.2 frames, so rounding down to a frame would show as 7840.
    scene.replace(scene.find("range 0 3200"), 12, "range 0 7872");
    const std::string backText = RoundTripThroughVyx(
        scene.c_str(), {"script", "VYXExporterSetParam \"Shape\" true", "script", "VYXExporterSetParam \"Animation\" true"},
        {"script", "VYXImporterSetParam \"Mode\" \"create\"", "script", "VYXImporterSetParam \"Shape\" true", "script",
         "VYXImporterSetParam \"Animation\" true"});
    // The space after 25 keeps 250 or 25.5 from matching.
    EXPECT_NE(backText.find("channel 0 \"smile\" 1 25 "), std::string::npos) << backText;
    // The line breaks on both sides make the whole line match, so 7871 or a shifted start fails.
    EXPECT_NE(backText.find("\nrange 0 7872\n"), std::string::npos) << backText;
}
} // namespace
