/*
 * Writes scenes with keyed curves to COLLADA and compares the animation part of the document, text
 * for text, with what the keys must give. A test hangs nodes in the fixture's scene, keys channels
 * of the current take node, writes the scene and queries the result by XPath. The order matters: a
 * take has to be created and made current before its channels are fetched, since keys set without
 * one yield no animation library. The expected strings fix the number format as well as the
 * values.
 */
#include "sdk/fcurve/ZFCurve.h"
#include "sdk/formats/collada/ZDaeDocument.h"
#include "sdk/scene/ZVyxCamera.h"
#include "sdk/scene/ZVyxLight.h"
#include "tests/sdk/formats/collada/ColladaWriterFixture.h"

#include <gtest/gtest.h>

using namespace vyxplugins_200602;
using namespace vyxplugins_200602_ZBaselib;
using namespace vyxplugins_200602_ZFCurve;

namespace
{
class ColladaAnimation : public vyxtest::ColladaWriterFixture
{
protected:
    // Puts two linear keys on the curve, the first value at 0 seconds and the second at 1 second,
    // so slopes are easy to work out: 0 to 10 is 10 a second. A null curve fails the test but
    // returns from this helper alone, and the caller carries on.
    static void AddLinearKeys(ZFCurve* curve, float first, float second)
    {
        ASSERT_NE(curve, nullptr);
        for (int i = 0; i < 2; ++i)
        {
            ZFCurveKey key;
            key.Set(vyxtest::Seconds(i), i ? second : first, KFCURVE_INTERPOLATION_LINEAR);
            curve->KeyAdd(vyxtest::Seconds(i), key);
        }
    }
};

TEST_F(ColladaAnimation, CurvesOfTheCurrentTake)
{
    ZVyxNode* box = AddNode("Box");
    ZVyxNode* lamp = AddNode("Lamp");
    ZVyxLight* light = mManager->CreateLight();
    lamp->SetNodeAttribute(light);
    ZVyxNode* cam = AddNode("Cam");
    cam->SetNodeAttribute(mManager->CreateCamera());
    AddNode("Still");
    ASSERT_TRUE(mScene->CreateTake("Take 001"));
    ASSERT_TRUE(mScene->SetCurrentTake("Take 001"));
    AddLinearKeys(box->GetCurrentTakeNode()->GetLclTranslationX(), 0.0f, 10.0f);
    vyxtest::AddKey(box->GetCurrentTakeNode()->GetLclRotationY(), 0.0, 5.0f); // one key: no curve
    // The light's intensity is keyed as a percentage: 0 and 100 here must come out as 0 and 1.
    AddLinearKeys(lamp->GetCurrentTakeNode()->GetIntensity(), 0.0f, 100.0f);
    AddLinearKeys(cam->GetCurrentTakeNode()->GetFieldOfView(), 40.0f, 50.0f);
    // Both field of view channels carry the same keys, yet a single channel, yfov, is expected
    // from the camera.
    AddLinearKeys(cam->GetCurrentTakeNode()->GetFieldOfViewY(), 40.0f, 50.0f);

    ASSERT_TRUE(WriteScene());
    ExpectValid();
    EXPECT_EQ(Texts("//c:animation/@id"), (std::vector<std::string>{"Box-anim", "Lamp-anim", "Cam-anim"}));
    const std::string box_ = "//c:animation[@id='Box-anim']";
    EXPECT_EQ(Texts(box_ + "/c:source/@id"),
              (std::vector<std::string>{"Box-translate-animation-inputX", "Box-translate-animation-outputX",
                                        "Box-translate-animation-intanX", "Box-translate-animation-outtanX",
                                        "Box-translate-animation-interpolationX"}));
    EXPECT_EQ(Text(box_ + "/c:source[1]/c:float_array"), "\n0 1\n");
    EXPECT_EQ(Text(box_ + "/c:source[1]//c:param/@name"), "TIME");
    EXPECT_EQ(Text(box_ + "/c:source[2]/c:float_array"), "\n0.000000 10.000000\n");
    EXPECT_EQ(Text(box_ + "/c:source[2]//c:param/@name"), "X");
    EXPECT_EQ(Text(box_ + "/c:source[5]/c:Name_array"), "\n LINEAR LINEAR\n");
    // Tangents are (time, value) points a third of the way to the next key, on the slope of
    // 10 a second; the first key's in-handle and the last key's out-handle lie flat.
    EXPECT_EQ(Text(box_ + "/c:source[3]//c:accessor/@stride"), "2");
    EXPECT_EQ(Text(box_ + "/c:source[3]//c:accessor/@count"), "2");
    // The key at 0 s has its flat in-handle at (0 - 1/3, 0); the key at 1 s has its in-handle at
    // (1 - 1/3, 10 - 10/3), which is (0.666667, 6.666667).
    EXPECT_EQ(Text(box_ + "/c:source[3]/c:float_array"), "\n-0.333333 0.000000 0.666667 6.666667\n");
    EXPECT_EQ(Text(box_ + "/c:source[4]/c:float_array"), "\n0.333333 3.333333 1.333333 10.000000\n");
    EXPECT_EQ(Text(box_ + "/c:sampler/@id"), "Box-translate-animationX");
    EXPECT_EQ(Text(box_ + "/c:channel/@source"), "#Box-translate-animationX");
    EXPECT_EQ(Text(box_ + "/c:channel/@target"), "Box/translate.X");
    // Rotated by a one-key curve: the element is there for the channel, the curve is not written.
    EXPECT_EQ(Text("//c:node[@id='Box']/c:rotate/@sid"), "rotateY");

    EXPECT_EQ(Text("//c:animation[@id='Lamp-anim']/c:source[2]/c:float_array"), "\n0.000000 1.000000\n");
    // Light and camera channels address the library element by its "-lib" id, whereas the box's
    // channel addresses the node and the sid of its transform element.
    EXPECT_EQ(Text("//c:animation[@id='Lamp-anim']/c:channel/@target"), "Lamp-lib/intensity");
    EXPECT_EQ(Texts("//c:animation[@id='Cam-anim']/c:channel/@target"), std::vector<std::string>{"Cam-lib/yfov"});
}

TEST_F(ColladaAnimation, FocalLengthBecomesFieldOfView)
{
    ZVyxCamera* camera = mManager->CreateCamera();
    ZVyxNode* cam = AddNode("Lens");
    cam->SetNodeAttribute(camera);
    ASSERT_TRUE(mScene->CreateTake("Take 001"));
    ASSERT_TRUE(mScene->SetCurrentTake("Take 001"));
    AddLinearKeys(cam->GetCurrentTakeNode()->GetFocalLength(), 35.0f, 50.0f);
    ASSERT_TRUE(WriteScene());
    ExpectValid();
    // The camera converts both focal lengths itself, so the test holds no copy of the formula and
    // checks that the keyed values pass through the same conversion.
    const DaeText expected =
        "\n" + DaeDoubleText(camera->ComputeFieldOfView(35.0)) + " " + DaeDoubleText(camera->ComputeFieldOfView(50.0)) + "\n";
    EXPECT_EQ(Text("//c:animation/c:source[2]/c:float_array"), expected.c_str());
    EXPECT_EQ(Text("//c:animation/c:channel/@target"), "Lens-lib/yfov");
    EXPECT_EQ(mMessageCount, 1);
}

TEST_F(ColladaAnimation, DefaultTakeWritesNoAnimation)
{
    ZVyxNode* box = AddNode("Box");
    AddLinearKeys(box->GetCurrentTakeNode()->GetLclTranslationX(), 0.0f, 10.0f);
    ASSERT_TRUE(WriteScene());
    ExpectValid();
    EXPECT_EQ(Count("//c:library_animations"), 0u);
    // The translation was left at zero, which alone writes no element; it is there because the
    // curve has keys.
    EXPECT_EQ(Text("//c:node[@id='Box']/c:translate/@sid"), "translate");
}
} // namespace
