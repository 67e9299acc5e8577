/*
 * Checks the COLLADA stream options on their own and then through the writer. The first test walks
 * one options object through its defaults, its clamping of odd values, Reset and assignment, so
 * its steps build on each other. The second writes one scene under both values of an option and
 * compares the files byte for byte.
 */
#include "sdk/formats/collada/ZStreamOptionsCollada.h"

#include "sdk/formats/vyx/ZVyxFormatClasses.h"
#include "sdk/object/ZClassInfo.h"
#include "tests/sdk/formats/collada/ColladaWriterFixture.h"

#include <gtest/gtest.h>

using namespace vyxplugins_200602;
using namespace vyxplugins_200602_ZBaselib;

namespace
{
TEST(ZStreamOptionsCollada, DefaultsCopiesAndOwnValues)
{
    ZStreamOptionsCollada* options = ZStreamOptionsCollada::Create();
    ASSERT_NE(options, nullptr);
    // The expected labels are compared as text, so rewording an option fails here.
    const struct
    {
        int index, value;
        const char* label;
    } defaults[] = {{1, 1, "Create Reference Node"},
                    {2, 0, "Force Triangulation"},
                    {3, 1, "Evaluate Link/Shape deformations"}};
    for (const auto& d : defaults)
    {
        EXPECT_EQ(options->GetOptionValue(d.index), d.value);
        EXPECT_STREQ(options->GetOptionLabel(d.index).Buffer(), d.label);
    }
    EXPECT_TRUE(options->Is(ZClassIdOf_ZStreamOptionsCollada));
    EXPECT_TRUE(options->Is(ZClassIdOf_ZStreamOptionsBase));
    EXPECT_STREQ(options->GetText().Buffer(), "");
    EXPECT_EQ(options->GetTime().Get(), 0);

    options->SetCount(-5);
    EXPECT_EQ(options->GetCount(), 0);
    // Mode 0 together with a rate of 17 is kept as a frame period of 1/17 s. With a rate of 0
    // there is nothing to derive a period from, and the options fall back to the global time mode.
    options->SetTimeMode(0, 17.0);
    EXPECT_EQ(options->GetTimeMode(), 0);
    ZTime period;
    period.SetSeconds(1.0 / 17.0);
    EXPECT_EQ(options->GetFramePeriod().Get(), period.Get());
    options->SetTimeMode(0, 0.0);
    EXPECT_EQ(options->GetTimeMode(), ZTime::GetGlobalTimeMode());
    EXPECT_EQ(options->GetFrameRate(), ZTime::GetFrameRate(ZTime::GetGlobalTimeMode()));

    // Reset restores the labelled options only; assignment copies values and labels.
    options->SetText("kept");
    options->SetOptionValue(2, 1);
    // The copy is taken before Reset, so it must still hold the 1 that Reset then clears in the
    // original.
    ZStreamOptionsCollada copy;
    copy = *options;
    EXPECT_EQ(copy.GetOptionValue(2), 1);
    options->Reset();
    EXPECT_EQ(options->GetOptionValue(2), 0);
    EXPECT_STREQ(options->GetText().Buffer(), "kept");
    options->Destroy();
}

class ColladaOptions : public vyxtest::ColladaWriterFixture
{
};

TEST_F(ColladaOptions, ValuesDoNotChangeTheDocument)
{
    AddNode("Box")->SetDefaultLclTranslation(ZgeTVector(1, 2, 3, 0));
    std::string documents[2];
    // Both rounds write to the same path, so the text is read into memory before the next round
    // replaces it.
    for (int triangulate = 0; triangulate < 2; ++triangulate)
    {
        ZVyxWriterCollada writer(mManager);
        ZStreamOptionsCollada options;
        options.SetOptionValue(ZStreamOptionsCollada::eForceTriangulation, triangulate);
        const std::string path = PathOf("t.dae");
        ASSERT_TRUE(writer.FileCreate(path.c_str()));
        ASSERT_TRUE(writer.Write(mScene, &options));
        documents[triangulate] = vyxtest::Slurp(path);
    }
    EXPECT_FALSE(documents[0].empty());
    EXPECT_EQ(documents[0], documents[1]);
}
} // namespace
