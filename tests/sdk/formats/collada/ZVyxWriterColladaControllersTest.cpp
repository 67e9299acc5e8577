/*
 * Checks how deformed meshes come out as COLLADA controllers: skins with their joints, bind
 * matrices and weights, and morphs with their targets and weight animation. The fixture builds a
 * skinned or morphed triangle, the test writes it and reads the sources back by XPath. Index lists
 * and value arrays are compared apart, so an expected string makes sense only together with the
 * array it points into. The message count is part of the contract, because lost data has to be
 * reported once and supported data not at all.
 */
#include "sdk/fcurve/ZFCurve.h"
#include "sdk/scene/ZVyxLink.h"
#include "sdk/scene/ZVyxMesh.h"
#include "sdk/scene/ZVyxShape.h"
#include "sdk/scene/ZVyxSkeleton.h"
#include "tests/sdk/formats/collada/ColladaWriterFixture.h"

#include <gtest/gtest.h>

using namespace vyxplugins_200602;
using namespace vyxplugins_200602_ZBaselib;
using namespace vyxplugins_200602_ZFCurve;

namespace
{
class ColladaControllers : public vyxtest::ColladaWriterFixture
{
};

TEST_F(ColladaControllers, SkinWeightsAndBindMatrices)
{
    AddSkinnedTriangle();

    ASSERT_TRUE(WriteScene());
    ExpectValid();
    const std::string skin = "//c:controller[@id='SkinController']/c:skin";
    EXPECT_EQ(Text(skin + "/@source"), "#Skin-lib");
    // Matrices are written row by row with the translation in the last column, so this one moves
    // by (1, 2, 3).
    EXPECT_EQ(Text(skin + "/c:bind_shape_matrix"), "1.000000 0.000000 0.000000 1.000000 0.000000 1.000000 0.000000 "
                                                   "2.000000 0.000000 0.000000 1.000000 3.000000 0.000000 0.000000 "
                                                   "0.000000 1.000000\n");
    EXPECT_EQ(Text(skin + "/c:source[1]/c:Name_array"), "\n A B\n");
    // One inverse bind matrix per joint, in the order of the names above: A moves by -5 in Y, B is
    // the identity.
    EXPECT_EQ(Text(skin + "/c:source[2]/c:float_array"),
              "\n1.000000 0.000000 0.000000 0.000000 0.000000 1.000000 0.000000 -5.000000 0.000000 0.000000 1.000000 "
              "0.000000 0.000000 0.000000 0.000000 1.000000\n"
              "1.000000 0.000000 0.000000 0.000000 0.000000 1.000000 0.000000 0.000000 0.000000 0.000000 1.000000 "
              "0.000000 0.000000 0.000000 0.000000 1.000000\n");
    EXPECT_EQ(Text(skin + "/c:source[3]/c:float_array"), "\n1.000000 0.500000 0.500000 1.000000\n");
    EXPECT_EQ(Text(skin + "/c:vertex_weights/@count"), "3");
    EXPECT_EQ(Text(skin + "/c:vertex_weights/c:vcount"), "2 1 0");
    // Pairs of joint and weight index, dealt out by vcount "2 1 0". Point 0 takes (0 1) and (1 2),
    // joints A and B at 0.5 each; point 1 takes (0 3), joint A at 1.0; point 2 has no pair. No
    // pair uses weight 0, the leading 1.0 of the array.
    EXPECT_EQ(Text(skin + "/c:vertex_weights/c:v"), "0 1 1 2 0 3");
    EXPECT_EQ(Text("//c:node[@id='Skin']/c:instance_controller/@url"), "#SkinController");
    EXPECT_EQ(Count("//c:node[@id='Skin']/*[@sid]"), 0u);
    EXPECT_EQ(mMessageCount, 1);
}

// Normalized and total-1 skins are what a COLLADA skin sums, normalized weights divided by their
// sum; only an additive skin, which it cannot hold, is warned of, once, by the node's own name.
TEST_F(ColladaControllers, OnlyASkinModeTheFileCannotHoldIsWarnedOf)
{
    struct Case
    {
        ZVyxLink::ELinkMode mode;
        bool doubled; // every weight twice as large
        const char* weights;
        const char* warning; // empty: none but the link without a bone
    } const cases[] = {
        {ZVyxLink::eTOTAL1, false, "\n1.000000 0.500000 0.500000 1.000000\n", ""},
        {ZVyxLink::eNORMALIZE, true, "\n1.000000 0.500000 0.500000 1.000000\n", ""},
        {ZVyxLink::eADDITIVE, false, "\n1.000000 0.500000 0.500000 1.000000\n",
         "Warning: the skin of My Skin is additive, which COLLADA cannot hold"},
    };
    // The cases share one scene, so the nodes of the case before are destroyed first; the skin
    // query names no id and relies on a single skin.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mode);
        while (mScene->GetRootNode()->GetChildCount() > 0) mManager->DestroyNode(mScene->GetRootNode()->GetChild(0), true);
        ZVyxMesh* mesh = AddSkinnedTriangle();
        mesh->GetNode(0)->SetName("My Skin", false);
        for (int l = 0; l < mesh->GetLinkCount(); ++l) mesh->GetLink(l)->SetLinkMode(c.mode);
        // Links 1 and 2 are A and B. Point 0 now has 1.0 from both, a sum of 2, and point 1 has
        // 2.0 from A alone; divided by their sums they give 0.5, 0.5 and 1.0 again, the same text
        // as the undoubled cases.
        if (c.doubled)
        {
            mesh->GetLink(1)->AddControlPointIndex(0, 1.0); // a point's later weight counts
            mesh->GetLink(1)->AddControlPointIndex(1, 2.0);
            mesh->GetLink(2)->AddControlPointIndex(0, 1.0);
        }
        ASSERT_TRUE(WriteScene());
        EXPECT_EQ(Text("//c:skin/c:source[3]/c:float_array"), c.weights);
        const std::string log = vyxtest::Slurp(PathOf("logs/log.txt"));
        EXPECT_EQ(log.find("mode is not supported"), std::string::npos) << log;
        EXPECT_NE(log.find("links for mesh My Skin"), std::string::npos) << log;
        // The boneless link gives one message in every case and the additive mode a second; the
        // count does not carry over from the write before.
        EXPECT_EQ(mMessageCount, *c.warning ? 2 : 1) << log;
        if (*c.warning) { EXPECT_NE(log.find(c.warning), std::string::npos) << log; }
    }
}

TEST_F(ColladaControllers, MorphTargetsAndTheirWeightCurve)
{
    ASSERT_NE(AddMorphedTriangle(), nullptr);

    ASSERT_TRUE(WriteScene());
    ExpectValid();
    const std::string morph = "//c:controller[@id='Face-lib-morph']/c:morph";
    EXPECT_EQ(Text(morph + "/@source"), "#Face-lib");
    EXPECT_EQ(Text(morph + "/c:source[1]/c:IDREF_array"), "\n smile-lib blink-lib\n");
    EXPECT_EQ(Text(morph + "/c:source[1]//c:param/@type"), "IDREF");
    // The base mesh stands before its targets.
    EXPECT_EQ(Texts("//c:geometry/@id"), (std::vector<std::string>{"Face-lib", "smile-lib", "blink-lib"}));
    EXPECT_EQ(Texts(morph + "/c:targets/c:input/@semantic"), (std::vector<std::string>{"MORPH_TARGET", "MORPH_WEIGHT"}));
    EXPECT_EQ(Count(morph + "/c:targets/c:input/@offset"), 0u);
    EXPECT_EQ(Text("//c:geometry[@id='blink-lib']//c:source[1]/c:float_array"),
              "\n0.000000 0.000000 0.000000\n0.000000 4.000000 0.000000\n0.000000 0.000000 0.000000\n");
    EXPECT_EQ(Texts("//c:visual_scene/c:node/@id"), (std::vector<std::string>{"Face", "smile", "blink"}));
    EXPECT_EQ(Text("//c:node[@id='Face']/c:instance_controller/@url"), "#Face-lib-morph");
    // The number in brackets is the index of the target in the list above, counted from 0, so the
    // curve drives blink and not smile.
    EXPECT_EQ(Text("//c:animation/c:channel/@target"), "Face-lib-morph-weights(1)");
    EXPECT_EQ(Text("//c:animation/c:source[2]/c:float_array"), "\n0.000000 1.000000\n");
}
} // namespace
