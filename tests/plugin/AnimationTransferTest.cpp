/*
 * Tests how animation moves between the host's controllers and the SDK's curves, in both
 * directions. For export, a scene is loaded from text, one node is bound and exported, and the
 * curves of its animated take are compared with the keys given. For import, curves are built by
 * hand in a take and the host node's controllers are read afterwards. A recurring question is
 * whether keys are copied one to one or the motion is sampled at each step. The last test sends
 * files through the whole exporter and importer. The user parameters are shared with the code
 * under test, so a test sets them before it runs a transfer.
 */
#include "plugin/common/VyxOrvKeyChannels.h"

#include "host/HostControl.h"
#include "plugin/export/VyxOrvExport.h"
#include "plugin/common/VyxOrvVyxSdkManager.h"
#include "plugin/common/ZVyxWarning.h"
#include "plugin/import/VyxOrvImport.h"
#include "plugin/common/VyxOrvNode.h"
#include "plugin/options/VyxOrvUserParams.h"
#include "sdk/scene/ZVyxCamera.h"
#include "sdk/scene/ZVyxLight.h"
#include "sdk/scene/ZVyxMesh.h"
#include "sdk/scene/ZVyxShape.h"
#include "sdk/scene/ZVyxTakeNode.h"
#include "tests/plugin/PluginSceneTest.h"
#include "tests/support/CappedHooks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

namespace
{
using namespace vyxplugins_200602;
using namespace vyxplugins_200602_ZFCurve;
using orvhost::Point3;

// One second of scene: the host counts 4800 ticks a second, so a frame at 30 a second is 160
// ticks. Sampling the whole range, both ends included, gives 4800 / 160 + 1 = 31 keys, the count
// expected in many tests below.
constexpr char kAnimHead[] = "orvscene 1\nfps 30\nrange 0 4800\n";
// A transform controller with per-axis Bezier float sub-controllers; the lines of each axis
// given (keys or a value).
std::string AnimPrs(const std::string tx[3], const std::string rx[3], const std::string sx[3])
{
    const char* axes[] = {"x", "y", "z"};
    // The text of an axis is put directly after its controller line and before the next one, so it
    // has to end with a line break, as AnimValue and AnimKeys do.
    std::string out = "  controller 8197 0\n  ctrl pos 36875 294616578 4293796746\n";
    for (int i = 0; i < 3; ++i)
        out += std::string("  ctrl ") + axes[i] + " 36867 8199 0\n" + tx[i];
    out += "  ctrl rot 36876 8210 0\n";
    for (int i = 0; i < 3; ++i)
        out += std::string("  ctrl ") + axes[i] + " 36867 8199 0\n" + rx[i];
    out += "  ctrl scale 36877 294616065 4277019531\n";
    for (int i = 0; i < 3; ++i)
        out += std::string("  ctrl ") + axes[i] + " 36867 8199 0\n" + sx[i];
    return out;
}

std::string AnimValue(float v)
{
    // std::to_string writes six decimals, so 1.5707964 reaches the scene as 1.570796; comparisons
    // of such values need a tolerance.
    return "  value " + std::to_string(v) + "\n";
}

// Two smooth Bezier keys: a at 0, b at 1 s.
std::string AnimKeys(float a, float b)
{
    return "  key 0 0 0 0 " + std::to_string(a) + " 0.3333 0.3333\n  key 4800 0 0 0 " + std::to_string(b) +
           " 0.3333 0.3333\n";
}

// Holds what both directions need: a manager for each, the warnings that a transfer reports to,
// and the parameters. mParams is the same object that Export and Import pass on, so a change made
// through it takes effect at the next call without being handed over.
class AnimationTransfer : public vyxtest::PluginSceneTest
{
protected:
    void SetUp() override
    {
        // The base is set up first and taken down last, so the warnings live entirely within the
        // base's scene and module.
        PluginSceneTest::SetUp();
        mWarnings = std::make_unique<ZVyxWarning>(kExportLogName, kExportLogTitle, mModule, nullptr);
        mWarnings->Initialize();
        mParams = GetVyxOrvUserParams();
    }
    void TearDown() override
    {
        mWarnings->Shutdown();
        mWarnings.reset();
        PluginSceneTest::TearDown();
    }
    // The host node of that name exported alone (a node of the export manager bound to it).
    VyxOrvNode* Export(const char* name, ZVyxNodeAttribute* attribute = nullptr, VyxOrvNode* parent = nullptr)
    {
        orvhost::INode* host = orvhost::GetCOREInterface()->FindNode(name);
        EXPECT_NE(host, nullptr) << name;
        VyxOrvNode* node = mExportManager.CreateBoundNode(name, host);
        // Parent and attribute are attached before the export because it depends on them: a
        // camera's scaling is worked out against its parent, and cone or field of view curves need
        // the light or camera.
        if (parent) parent->AddChild(node);
        if (attribute) node->SetNodeAttribute(attribute);
        VyxOrvAnimation animation(orvhost::GetCOREInterface(), &mExportManager, mWarnings.get(),
                                  *GetVyxOrvUserParams());
        animation.ExportNodeAnimation(node, 0, HostToZTime(0), HostToZTime(4800));
        return node;
    }
    // Take 0 is the default one that holds standing values; the export adds the animated take at
    // index 1. Null therefore means that nothing was animated, which one test below expects.
    static ZVyxTakeNode* Take(ZVyxNode* node)
    {
        return node->GetTakeNodeCount() > 1 ? node->GetTakeNode(1) : nullptr;
    }

    VyxOrvVyxSdkManager mExportManager{0};
    VyxOrvVyxSdkManager mImportManager{1};
    std::unique_ptr<ZVyxWarning> mWarnings;
    VyxOrvUserParams* mParams = nullptr;
};

// The plain case: axis controllers with readable keys are copied key by key. Axes with a bare
// value get no keys, just that value on the curve. Angles change from radians to degrees,
// 1.5707964 to 90.
TEST_F(AnimationTransfer, PerAxisBezierKeysCopyOneToOneInDegrees)
{
    const std::string t[3] = {AnimKeys(0, 10), AnimValue(2), AnimValue(3)};
    const std::string r[3] = {AnimValue(0), AnimValue(0), AnimKeys(0, 1.5707964f)};
    const std::string s[3] = {AnimValue(1), AnimValue(1), AnimValue(1)};
    LoadHost((std::string(kAnimHead) + "node \"Box\" {\n" + AnimPrs(t, r, s) + "}\n").c_str());
    VyxOrvNode* node = Export("Box");
    ZVyxTakeNode* take = Take(node);
    ASSERT_NE(take, nullptr);
    EXPECT_STREQ(node->GetCurrentTakeNodeName(), "Take 001");
    ASSERT_EQ(take->GetLclTranslationX()->KeyGetCount(), 2);
    EXPECT_FLOAT_EQ(take->GetLclTranslationX()->KeyGetValue(1), 10.0f);
    EXPECT_EQ(take->GetLclTranslationY()->KeyGetCount(), 0);
    EXPECT_FLOAT_EQ(take->GetLclTranslationY()->GetValue(), 2.0f);
    ASSERT_EQ(take->GetLclRotationZ()->KeyGetCount(), 2);
    EXPECT_NEAR(take->GetLclRotationZ()->KeyGetValue(1), 90.0f, 1e-3);
    // Halfway in time must also be halfway in value, 45 of 90 degrees: the tangents have to
    // survive the copy, not just the two keys.
    EXPECT_NEAR(take->GetLclRotationZ()->Evaluate(HostToZTime(2400)), 45.0f, 1e-3);
}

// The rotation here is one controller for all three axes, with no per-axis keys to copy, so it is
// sampled over its own keys' span and not over the scene's range.
TEST_F(AnimationTransfer, TcbRotationSampledFromTheRoundedDownFirstKey)
{
    // Switched off so that every sample stays a key and the counts below are exact.
    mParams->SetBool(kExportApplyCstKeyRed, false);
    const std::string t[3] = {AnimValue(0), AnimValue(0), AnimValue(0)};
    const std::string s[3] = {AnimValue(1), AnimValue(1), AnimValue(1)};
    std::string scene = std::string(kAnimHead) + "node \"Spin\" {\n  controller 8197 0\n" +
                        "  ctrl pos 36875 294616578 4293796746\n  ctrl x 36867 8199 0\n  value 0\n" +
                        "  ctrl y 36867 8199 0\n  value 0\n  ctrl z 36867 8199 0\n  value 0\n" +
                        "  ctrl rot 36876 4465427 0\n  key 100 0 0 0 0 0 0 0 0 1 0\n" +
                        "  key 1700 0 0 0 0 0 0 0 0 1 1\n" +
                        "  ctrl scale 36877 294616065 4277019531\n  ctrl x 36867 8199 0\n  value 1\n" +
                        "  ctrl y 36867 8199 0\n  value 1\n  ctrl z 36867 8199 0\n  value 1\n}\n";
    LoadHost(scene.c_str());
    VyxOrvNode* node = Export("Spin");
    ZVyxTakeNode* take = Take(node);
    ASSERT_NE(take, nullptr);
    ZFCurve* z = take->GetLclRotationZ();
    // From 0 (100 rounded down to the 160-tick step) while earlier than 1700 + 160.
    ASSERT_EQ(z->KeyGetCount(), 12);
    EXPECT_EQ(ZTimeToHost(z->KeyGetTime(0)), 0);
    // The next step would be 1920, past the limit of 1860, so the samples run from 0 to 1760: 1760
    // / 160 + 1 = 12.
    EXPECT_EQ(ZTimeToHost(z->KeyGetTime(11)), 1760);
    // The last sample lies after the last key at 1700 and holds its value, 1 radian or 57.29578
    // degrees.
    EXPECT_NEAR(z->KeyGetValue(11), 57.29578f, 1e-3);
    // Position curves were not sampled: the controller alone was.
    EXPECT_EQ(take->GetLclTranslationX()->KeyGetCount(), 0);
}

// One scale axis whose controller has no readable keys is enough to have the whole transform
// sampled from the node's matrix. Translation X then gets 31 keys too, although its own two keys
// could have been copied.
TEST_F(AnimationTransfer, MatrixSamplingForScaleWithoutKeysAndMirrors)
{
    mParams->SetBool(kExportApplyCstKeyRed, false);
    const struct
    {
        const char* name;
        const char* scaleX; // the scale X sub-controller's lines
        // Expected on all three scale axes, not just on X. A matrix mirrored along X equals one
        // with -1 on every axis and a half turn about X, and the split of the matrix gives the
        // second form.
        float wantScale;
    } rows[] = {
        {"keyless class", "  ctrl x 36867 30000 7\n  value 1\n", 1.0f},
        {"mirrored", "  ctrl x 36867 30000 7\n  value -1\n", -1.0f},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        const std::string t[3] = {AnimKeys(0, 5), AnimValue(0), AnimValue(0)};
        const std::string rot[3] = {AnimValue(0), AnimValue(0), AnimValue(0)};
        const std::string s[3] = {r.scaleX, AnimValue(1), AnimValue(1)};
        LoadHost((std::string(kAnimHead) + "node \"M\" {\n" + AnimPrs(t, rot, s) + "}\n").c_str());
        VyxOrvNode* node = Export("M");
        ZVyxTakeNode* take = Take(node);
        ASSERT_NE(take, nullptr);
        // The whole export span, every step: 0 to 4800 ticks.
        ASSERT_EQ(take->GetLclTranslationX()->KeyGetCount(), 31);
        // Key 30 is at 30 * 160 = 4800 ticks, the end of the range, where the translation reaches
        // 5.
        EXPECT_NEAR(take->GetLclTranslationX()->KeyGetValue(30), 5.0f, 1e-4);
        for (ZFCurve* c : {take->GetLclScalingX(), take->GetLclScalingY(), take->GetLclScalingZ()}) {
            ASSERT_EQ(c->KeyGetCount(), 31);
            EXPECT_NEAR(c->KeyGetValue(0), r.wantScale, 1e-4);
        }
    }
}

// Visibility goes its own way, apart from the transform: its controller has no readable keys and
// is sampled over the range, while the translation curves stay without keys.
TEST_F(AnimationTransfer, VisibilityWithoutKeysIsSampled)
{
    mParams->SetBool(kExportApplyCstKeyRed, false);
    LoadHost("orvscene 1\nrange 0 4800\nnode \"Fading\" {\n  controller 8197 0\n  ctrl vis 36867 30000 7\n"
             "  value 0.25\n}\n");
    VyxOrvNode* node = Export("Fading");
    ZVyxTakeNode* take = Take(node);
    ASSERT_NE(take, nullptr);
    ZFCurve* vis = take->GetVisibility();
    ASSERT_EQ(vis->KeyGetCount(), 31);
    // The host's 0.25 becomes 25, as the SDK curve counts in percent.
    EXPECT_FLOAT_EQ(vis->KeyGetValue(30), 25.0f);
    EXPECT_EQ(vis->KeyGetInterpolation(0), KFCURVE_INTERPOLATION_LINEAR);
    EXPECT_EQ(take->GetLclTranslationX()->KeyGetCount(), 0);
}

TEST_F(AnimationTransfer, SamplingRefusedLeavesTheNodeAndNotesIt)
{
    // A rate of zero gives no usable step. The scene needs sampling because of its scale
    // controller, so the node must be left without an animated take and noted once, rather than
    // looped over.
    mParams->SetNumber(kExportSamplingRate, 0.0);
    const std::string t[3] = {AnimKeys(0, 5), AnimValue(0), AnimValue(0)};
    const std::string rot[3] = {AnimValue(0), AnimValue(0), AnimValue(0)};
    const std::string s[3] = {"  ctrl x 36867 30000 7\n  value 1\n", AnimValue(1), AnimValue(1)};
    LoadHost((std::string(kAnimHead) + "node \"M\" {\n" + AnimPrs(t, rot, s) + "}\n").c_str());
    VyxOrvNode* node = Export("M");
    EXPECT_EQ(Take(node), nullptr);
    ASSERT_EQ(mWarnings->GetEntry(eWarningResampling)->GetDetailCount(), 1);
}

// One scene for what a camera or light needs beyond its transform: scaling against the parent, the
// field of view in the aperture's direction, the turn between the two sets of axes, the look-at
// point and the cone angle.
TEST_F(AnimationTransfer, CamerasAndLights)
{
    mParams->SetBool(kExportApplyCstKeyRed, false);
    const char* scene = R"(orvscene 1
range 0 4800
render 640 480
node "Parent" {
  controller 8197 0
  pos 0 0 0
  rot 0 0 0 1
  scale 2 4 0.5
  node "Cam" {
    controller 8197 0
    pos 1 2 3
    rot 0 0 0 1
    scale 1 1 1
    camera 1.57079637 1 0 0 0 1 1000
    tdist 50
    ctrl fov 36867 8199 0
    key 0 0 0 0 1.57079637 0.3333 0.3333
    key 4800 0 0 0 1.57079637 0.3333 0.3333
  }
}
node "Target" {
}
node "Aimed" {
  controller 8197 0
  pos 0 0 0
  rot 0 0 0 1
  scale 1 1 1
  camera 0.785398185 0 0 0 0 1 1000
  target "Target"
}
node "SpotA" {
  controller 8197 0
  pos 0 0 0
  rot 0 0 0 1
  scale 1 1 1
  light 3 1 1 1 1 1 40 50
}
node "SpotB" {
  controller 8197 0
  pos 0 0 0
  rot 0 0 0 1
  scale 1 1 1
  light 3 1 1 1 1 1 50 40
}
)";
    LoadHost(scene);
    orvhost::GetCOREInterface()->FindNode("Target")->SetTMController(std::make_unique<orvhost::Control>());
    // Set directly, because the scene text gives Target no controller. The aimed camera has to
    // take its look-at point from here.
    orvhost::GetCOREInterface()->FindNode("Target")->GetTMController()->position = Point3(7, 8, 9);
    VyxOrvNode* parent = Export("Parent");
    ZVyxCamera* camera = mExportManager.CreateCamera();
    // Set before the export, which converts the host's horizontal angle for this aperture mode.
    camera->SetApertureMode(ZVyxCamera::eVERTICAL);
    VyxOrvNode* cam = Export("Cam", camera, parent);
    // Default scaling cancels the parent's.
    ZVyxTakeNode* d = cam->GetDefaultTakeNode();
    // The parent scales by 2, 4 and 0.5, so the camera gets the inverse: 0.5, 0.25 and 2.
    EXPECT_NEAR(d->GetLclScalingX()->GetValue(), 0.5f, 1e-6);
    EXPECT_NEAR(d->GetLclScalingY()->GetValue(), 0.25f, 1e-6);
    EXPECT_NEAR(d->GetLclScalingZ()->GetValue(), 2.0f, 1e-6);
    // 90 degrees horizontal at 4:3 is 73.74 degrees vertical.
    ZVyxTakeNode* take = Take(cam);
    ASSERT_NE(take, nullptr);
    ASSERT_EQ(take->GetFieldOfView()->KeyGetCount(), 2);
    // The half angle of 45 degrees has the tangent 1; times 480 / 640 that is 0.75, whose arc
    // tangent is 36.87 degrees, and twice that is 73.74.
    EXPECT_NEAR(take->GetFieldOfView()->KeyGetValue(0), 73.7397953f, 1e-3);
    EXPECT_NEAR(take->GetFieldOfViewX()->KeyGetValue(1), 73.7397953f, 1e-3);
    // The post-rotation turns the host's camera axes into the SDK's: the inverse of 90 about Y.
    EXPECT_NEAR(cam->GetPostRotation(0)[1], -90.0, 1e-6);
    EXPECT_NEAR(cam->GetPostRotation(0)[0], 0.0, 1e-6);
    // A free camera looks along its X axis at its target distance.
    const ZgeTVector lookAt = camera->GetLookAt();
    // The camera stands at 1, 2, 3 with no rotation and a target distance of 50, so the point is 1
    // + 50 = 51 along X, with Y and Z unchanged.
    EXPECT_NEAR(lookAt[0], 51.0, 1e-4);
    EXPECT_NEAR(lookAt[1], 2.0, 1e-4);
    EXPECT_NEAR(lookAt[2], 3.0, 1e-4);

    // Exported before the aimed camera, so that the node it must be linked to is already in the
    // manager.
    VyxOrvNode* target = Export("Target");
    ZVyxCamera* aimedCamera = mExportManager.CreateCamera();
    VyxOrvNode* aimed = Export("Aimed", aimedCamera);
    EXPECT_EQ(aimed->GetLookAtNode(), target);
    EXPECT_NEAR(aimedCamera->GetLookAt()[0], 7.0, 1e-5);
    EXPECT_NEAR(aimedCamera->GetLookAt()[2], 9.0, 1e-5);

    const struct
    {
        const char* name;
        // The scene gives two angles per light. With 40 and then 50 the cone is halfway, 45; with
        // 50 and then 40 it is the second angle, 40, and not the mean.
        float cone;
    } lights[] = {{"SpotA", 45.0f}, {"SpotB", 40.0f}};
    for (const auto& l : lights) {
        ZVyxLight* light = mExportManager.CreateLight();
        VyxOrvNode* node = Export(l.name, light);
        ZVyxTakeNode* lt = Take(node);
        ASSERT_NE(lt, nullptr) << l.name;
        ASSERT_GT(lt->GetConeAngle()->KeyGetCount(), 0) << l.name;
        EXPECT_FLOAT_EQ(lt->GetConeAngle()->KeyGetValue(0), l.cone) << l.name;
        EXPECT_FLOAT_EQ(lt->GetIntensity()->KeyGetValue(0), 100.0f) << l.name;
        // Lights are turned about X, unlike the camera above, whose turn is about Y.
        EXPECT_NEAR(node->GetPostRotation(0)[0], -90.0, 1e-6) << l.name;
    }
}

// Checks the two places a morph weight goes to: the value at the host's current time becomes the
// standing one in the default take, and the keys go to the animated take.
TEST_F(AnimationTransfer, ShapeWeightDefaultAndKeys)
{
    LoadHost("orvscene 1\nnode \"Morphed\" {\n  controller 8197 0\n}\n");
    orvhost::INode* host = orvhost::GetCOREInterface()->FindNode("Morphed");
    VyxOrvNode* node = mExportManager.CreateBoundNode("Morphed", host);
    ZVyxMesh* mesh = mExportManager.CreateMesh();
    node->SetNodeAttribute(mesh);
    ZVyxShape* shape = mExportManager.CreateShape();
    // Takes index 0, so that the weight exported for index 1 would be missed if it went to the
    // wrong shape.
    mesh->AddShape(mExportManager.CreateShape(), "First");
    mesh->AddShape(shape, "Second");
    auto weight = orvhost::CreateControl(orvhost::CTRL_FLOAT_CLASS_ID, orvhost::Class_ID{0x2001, 0});
    orvhost::IKeyControl* k = orvhost::GetKeyControl(weight.get());
    k->SetNumKeys(2);
    orvhost::ILinFloatKey a{{0, 0}, 0.0f}, b{{4800, 0}, 100.0f};
    k->SetKey(0, &a), k->SetKey(1, &b);
    // Halfway between the keys at 0 and 4800, so the linear weight from 0 to 100 stands at 50. It
    // has to be set before the export reads it.
    orvhost::GetCOREInterface()->SetTime(2400);
    VyxOrvAnimation animation(orvhost::GetCOREInterface(), &mExportManager, mWarnings.get(),
                                  *GetVyxOrvUserParams());
    animation.ExportShapeWeight(node, weight.get(), 1);
    ZFCurve* standing = mesh->GetShapeChannelCurve(node->GetDefaultTakeNode(), 1);
    ASSERT_NE(standing, nullptr);
    EXPECT_FLOAT_EQ(standing->GetValue(), 50.0f);
    EXPECT_FLOAT_EQ(standing->GetColor()[1], 1.0f); // index 1: green
    ASSERT_NE(Take(node), nullptr);
    ZFCurve* animated = mesh->GetShapeChannelCurve(Take(node), 1);
    ASSERT_NE(animated, nullptr);
    ASSERT_EQ(animated->KeyGetCount(), 2);
    EXPECT_FLOAT_EQ(animated->KeyGetValue(1), 100.0f);
    EXPECT_EQ(animated->KeyGetInterpolation(0), KFCURVE_INTERPOLATION_LINEAR);
}

// ------------------------------------------------------------------------------------------------
// Import: curves of a "Take 001" into the host node's controllers.
class AnimationImport : public AnimationTransfer
{
protected:
    // A node of the import manager bound to a fresh host node, with "Take 001" current.
    VyxOrvNode* Node(const char* name, orvhost::INode** hostOut)
    {
        orvhost::INode* root = orvhost::GetCOREInterface()->GetRootNode();
        orvhost::INode* host = root->AddChild(std::make_unique<orvhost::INode>(name));
        // A controller of its own, since the import puts its position and rotation controllers
        // inside it and the tests look for them there.
        host->SetTMController(std::make_unique<orvhost::Control>());
        VyxOrvNode* node = mImportManager.CreateBoundNode(name, host);
        node->CreateTakeNode("Take 001");
        // The import reads the curves of the current take, so creating the take is not enough. It
        // has index 1, after the default take.
        node->SetCurrentTakeNode("Take 001");
        *hostOut = host;
        return node;
    }
    void Import(VyxOrvNode* node)
    {
        VyxOrvAnimation animation(orvhost::GetCOREInterface(), &mImportManager, mWarnings.get(),
                                  *GetVyxOrvUserParams());
        animation.ImportNodeAnimation(node);
    }
    static void Key(ZFCurve* c, orvhost::TimeValue t, float v, int interpolation = KFCURVE_INTERPOLATION_CUBIC)
    {
        // The time is needed twice, in the key itself and as the place where the curve inserts it;
        // both come from the same conversion of host ticks.
        ZFCurveKey k;
        k.Set(HostToZTime(t), v, interpolation);
        c->KeyAdd(k.GetTime(), k);
    }
    // Gives -1 for a controller without a key interface, so that it cannot be mistaken for one
    // that can hold keys but has none.
    static int Keys(orvhost::AnimControl* c)
    {
        orvhost::IKeyControl* k = orvhost::GetKeyControl(c);
        return k ? k->GetNumKeys() : -1;
    }
};

TEST_F(AnimationImport, CubicRotationGoesToEulerAxesInRadians)
{
    // With it on, the curves would be replaced by one key per step, as the unroll test below
    // shows, and the count of two would not hold.
    mParams->SetBool(kImportApplyUnroll, false);
    orvhost::INode* host;
    VyxOrvNode* node = Node("Rot", &host);
    ZVyxTakeNode* take = node->GetCurrentTakeNode();
    for (ZFCurve* c : {take->GetLclRotationX(), take->GetLclRotationY(), take->GetLclRotationZ()}) {
        Key(c, 0, 0.0f);
        // X ends at a different angle from Y and Z, so that swapped axes would be noticed: 90
        // degrees is 1.5707963 radians and 10 degrees is 0.17453292.
        Key(c, 4800, c == take->GetLclRotationX() ? 90.0f : 10.0f);
    }
    Import(node);
    orvhost::AnimControl* rot = orvhost::GetRotationController(host->GetTMController());
    ASSERT_NE(rot, nullptr);
    EXPECT_EQ(rot->ClassID(), orvhost::kEulerXYZClass);
    orvhost::AnimControl* x = rot->GetSubController(0);
    ASSERT_EQ(Keys(x), 2);
    EXPECT_NEAR(orvhost::GetFloat(x, 4800), 1.5707963f, 1e-6);
    EXPECT_NEAR(orvhost::GetFloat(rot->GetSubController(2), 4800), 0.17453292f, 1e-6);
}

// A curve that mixes linear and constant keys is not copied key by key but sampled at each step.
// The two translation axes without keys get none.
TEST_F(AnimationImport, LoneMixedTranslationCurveIsResampled)
{
    mParams->SetBool(kImportApplyCstKeyRed, false);
    orvhost::INode* host;
    VyxOrvNode* node = Node("Pos", &host);
    // Old keys on Y and Z of an existing controller are removed.
    ZVyxTakeNode* take = node->GetCurrentTakeNode();
    Key(take->GetLclTranslationX(), 0, 0.0f, KFCURVE_INTERPOLATION_LINEAR);
    // A step in the middle of the curve: the value climbs to 6, stays there, and changes to 1 at
    // the last key.
    Key(take->GetLclTranslationX(), 2400, 6.0f, KFCURVE_INTERPOLATION_CONSTANT);
    Key(take->GetLclTranslationX(), 4800, 1.0f, KFCURVE_INTERPOLATION_LINEAR);
    Import(node);
    orvhost::AnimControl* pos = orvhost::GetPositionController(host->GetTMController());
    ASSERT_NE(pos, nullptr);
    EXPECT_EQ(Keys(pos->GetSubController(0)), 31);
    EXPECT_EQ(Keys(pos->GetSubController(1)), 0);
    EXPECT_EQ(Keys(pos->GetSubController(2)), 0);
    // Goes through all 31 samples and compares them with the source curve itself, so the jump at
    // the end is checked along with the slope before it.
    for (orvhost::TimeValue t = 0; t <= 4800; t += 160)
        EXPECT_NEAR(orvhost::GetFloat(pos->GetSubController(0), t),
                    take->GetLclTranslationX()->Evaluate(HostToZTime(t)), 1e-4)
            << t;
}

TEST_F(AnimationImport, AnimationOffRemovesKeys)
{
    orvhost::INode* host;
    VyxOrvNode* node = Node("Off", &host);
    ZVyxTakeNode* take = node->GetCurrentTakeNode();
    Key(take->GetLclTranslationX(), 0, 0.0f);
    Key(take->GetLclTranslationX(), 4800, 3.0f);
    Import(node);
    orvhost::AnimControl* pos = orvhost::GetPositionController(host->GetTMController());
    // Makes sure that there were keys to lose before the import with animation off.
    ASSERT_EQ(Keys(pos->GetSubController(0)), 2);
    mParams->SetBool(kImportAnimation, false);
    // A second import replaces the controllers again; no keys are written.
    Import(node);
    // Fetched again, because the second import has replaced the controllers and the earlier
    // pointer refers to the old one.
    pos = orvhost::GetPositionController(host->GetTMController());
    EXPECT_EQ(Keys(pos->GetSubController(0)), 0);
    EXPECT_EQ(Keys(orvhost::GetRotationController(host->GetTMController())->GetSubController(0)), 0);
}

// The three rotation curves are sampled together over the span that covers all their keys, here 0
// to 3200 ticks, not X's own 800 to 1600. At 160 ticks a step that makes 3200 / 160 + 1 = 21 keys.
TEST_F(AnimationImport, UnrollGivesOneKeyPerStepOverTheCommonSpan)
{
    mParams->SetBool(kImportApplyUnroll, true);
    mParams->SetBool(kImportApplyCstKeyRed, false);
    orvhost::INode* host;
    VyxOrvNode* node = Node("Unrolled", &host);
    ZVyxTakeNode* take = node->GetCurrentTakeNode();
    Key(take->GetLclRotationX(), 800, 0.0f);
    Key(take->GetLclRotationX(), 1600, 30.0f);
    Key(take->GetLclRotationY(), 0, 5.0f);
    Key(take->GetLclRotationY(), 3200, 15.0f);
    Import(node);
    // The SDK's own curves are rewritten, not just the host's controllers. Z had no keys at all
    // and still gets 21, so that every step has a full set of angles.
    for (ZFCurve* c : {take->GetLclRotationX(), take->GetLclRotationY(), take->GetLclRotationZ()}) {
        ASSERT_EQ(c->KeyGetCount(), 21);
        EXPECT_EQ(ZTimeToHost(c->KeyGetTime(0)), 0);
        EXPECT_EQ(ZTimeToHost(c->KeyGetTime(20)), 3200);
    }
    EXPECT_EQ(Keys(orvhost::GetRotationController(host->GetTMController())->GetSubController(1)), 21);
}

TEST_F(AnimationImport, VisibilityOnlyFromATakeOtherThanTheDefault)
{
    const struct
    {
        const char* take;
        bool controller;
    } rows[] = {{"Take 001", true}, {"Default", false}};
    for (const auto& r : rows) {
        orvhost::INode* host;
        VyxOrvNode* node = Node(r.take, &host);
        // Both takes get the same keys, so the rows differ just in which take is current; the
        // result cannot come from missing keys.
        Key(node->GetTakeNode(1)->GetVisibility(), 0, 100.0f);
        Key(node->GetTakeNode(1)->GetVisibility(), 4800, 0.0f);
        Key(node->GetDefaultTakeNode()->GetVisibility(), 0, 100.0f);
        Key(node->GetDefaultTakeNode()->GetVisibility(), 4800, 0.0f);
        // Index 0 is the default take. Its keys describe standing values here, and no visibility
        // controller may come of them.
        node->SetCurrentTakeNode(r.take == std::string("Default") ? 0 : 1);
        Import(node);
        EXPECT_EQ(orvhost::GetVisController(host) != nullptr, r.controller) << r.take;
    }
}

// The Bezier key records go only into controllers whose class keeps them: an existing linear
// visibility controller is left as it was, not filled with records of another layout.
TEST_F(AnimationImport, KeysOnlyIntoControllersOfTheirRecordType)
{
    orvhost::INode* host;
    VyxOrvNode* node = Node("Linear", &host);
    auto vis = orvhost::CreateControl(orvhost::CTRL_FLOAT_CLASS_ID, orvhost::Class_ID{0x2001, 0});
    orvhost::IKeyControl* k = orvhost::GetKeyControl(vis.get());
    k->SetNumKeys(1);
    // Time 80 and value 0.5 match neither of the keys offered below, at 0 and 4800 with 1 and 0,
    // so an overwritten key would be noticed.
    orvhost::ILinFloatKey only{{80, 0}, 0.5f};
    k->SetKey(0, &only);
    ASSERT_TRUE(orvhost::SetVisController(host, vis));
    Key(node->GetCurrentTakeNode()->GetVisibility(), 0, 1.0f);
    Key(node->GetCurrentTakeNode()->GetVisibility(), 4800, 0.0f);
    Import(node);
    // k still refers to the controller put on the node before the import, so the count and the
    // record read below show whether that very controller was touched.
    ASSERT_EQ(k->GetNumKeys(), 1);
    orvhost::ILinFloatKey after{};
    k->GetKey(0, &after);
    EXPECT_EQ(after.time, 80);
    EXPECT_FLOAT_EQ(after.val, 0.5f);
}

// Key spans from a file are outside input: past the sample cap nothing is sampled (no hang, no
// allocation by the span), the node is noted, and key-by-key copies still run.
TEST_F(AnimationImport, SpansPastTheSampleCapAreNotSampled)
{
    mParams->SetBool(kImportApplyCstKeyRed, false);
    ZTime step;
    step.SetSeconds(1.0 / 30.0);
    // The two settings reach sampling by different ways: without unroll the linear translation
    // needs it, and with unroll the rotation asks for it as well.
    for (bool unroll : {false, true}) {
        SCOPED_TRACE(unroll);
        mParams->SetBool(kImportApplyUnroll, unroll);
        orvhost::INode* host;
        VyxOrvNode* node = Node(unroll ? "Unrolled" : "Plain", &host);
        ZVyxTakeNode* take = node->GetCurrentTakeNode();
        // A span of as many steps as the cap allows samples; counting both ends it needs one
        // sample more, so it is just over the limit.
        const ZTime far = step * kMaxSamplesPerRun;
        ZFCurveKey k;
        k.Set(ZTime(0), 0.0f, KFCURVE_INTERPOLATION_LINEAR);
        take->GetLclTranslationX()->KeyAdd(k.GetTime(), k);
        k.Set(far, 1.0f, KFCURVE_INTERPOLATION_LINEAR);
        take->GetLclTranslationX()->KeyAdd(k.GetTime(), k);
        // Without an interpolation argument the keys are of a kind that can be copied, unlike the
        // linear ones on the translation. Rotation can therefore still arrive when sampling is
        // refused.
        k.Set(ZTime(0), 0.0f);
        take->GetLclRotationX()->KeyAdd(k.GetTime(), k);
        k.Set(far, 30.0f);
        take->GetLclRotationX()->KeyAdd(k.GetTime(), k);
        // The warnings live across both rows, so the check below compares with this count instead
        // of a fixed number.
        const int before = mWarnings->GetEntry(eWarningResampling)->GetDetailCount();
        {
            // Key storage for the span would be far above this.
            vyxtest::CappedHooks hooks(64u << 20);
            // The hooks are in force just around the import, so that the request refused, if there
            // is one, is the import's and not the test's own.
            Import(node);
            EXPECT_EQ(vyxtest::CappedHooks::sRefused, 0);
        }
        orvhost::Control* tm = host->GetTMController();
        EXPECT_EQ(Keys(orvhost::GetPositionController(tm)->GetSubController(0)), 0);
        // With unroll on, the source curve must also be left as it was: a refused run may not
        // clear the two keys first.
        EXPECT_EQ(take->GetLclRotationX()->KeyGetCount(), 2);
        EXPECT_EQ(Keys(orvhost::GetRotationController(tm)->GetSubController(0)), 2);
        // One note per node, even in the second row, where both translation and rotation are
        // turned down.
        EXPECT_EQ(mWarnings->GetEntry(eWarningResampling)->GetDetailCount(), before + 1);
    }
}

TEST_F(AnimationImport, CameraRollAndFieldOfView)
{
    orvhost::INode* host;
    VyxOrvNode* node = Node("Cam", &host);
    // The field of view is written to the host's camera object, so the node must have one; the
    // cast near the end relies on this type.
    host->SetObjectRef(std::make_unique<orvhost::GenCamera>());
    orvhost::INode* targetHost;
    VyxOrvNode* target = Node("CamTarget", &targetHost);
    ZVyxCamera* camera = mImportManager.CreateCamera();
    camera->SetApertureMode(ZVyxCamera::eVERTICAL);
    node->SetNodeAttribute(camera);
    node->SetLookAtNode(target);
    ZVyxTakeNode* take = node->GetCurrentTakeNode();
    // A standing value without keys. It still has to reach the host, as a single key in the roll
    // controller.
    take->GetRoll()->SetValue(10.0f);
    Key(take->GetFieldOfView(), 0, 73.7397953f);
    Key(take->GetFieldOfView(), 4800, 73.7397953f);
    mParams->SetBool(kImportZUPRotation, true);
    Import(node);
    orvhost::AnimControl* roll = orvhost::GetRollController(host->GetTMController());
    ASSERT_NE(roll, nullptr);
    EXPECT_EQ(Keys(roll), 1);
    // 10 degrees is 0.17453292 radians, and the sign is reversed, as the host rolls the other way.
    EXPECT_NEAR(orvhost::GetFloat(roll, 0), -0.17453292f, 1e-7);
    auto* hostCamera = static_cast<orvhost::GenCamera*>(host->GetObjectRef());
    // The way back from the export test: 73.74 degrees vertical at 4:3 is 90 degrees horizontal.
    // It is read at 2400, between the two equal keys, to check that the curve stays level.
    EXPECT_NEAR(orvhost::GetFOV(hostCamera, 2400) * 57.29577951308232, 90.0, 1e-3);
}
} // namespace

namespace
{
// ------------------------------------------------------------------------------------------------
// The import's animation stage, through a whole import.
class AnimationStage : public AnimationTransfer
{
protected:
    // Loads the text as the host scene and writes it out with the real exporter. This replaces the
    // scene in the host, so a merge target has to be loaded after this call.
    std::string ExportFile(const std::string& text)
    {
        orvhost::Interface* host = LoadHost(text.c_str());
        VyxOrvExport exporter;
        EXPECT_EQ(exporter.DoExport(File().c_str(), nullptr, host, 1, 0), 1);
        return File();
    }
    int RunImport(const std::string& path)
    {
        // Merging matches nodes of the file to those in the scene by name, which is what separates
        // the merged nodes from the created ones in the test below.
        mParams->SetImportMode(kMerge);
        orvhost::ImpInterface ii(orvhost::GetCOREInterface());
        VyxOrvImport importer;
        return importer.DoImport(path.c_str(), &ii, orvhost::GetCOREInterface(), 1);
    }
};

// The order and bracket of the animation stage: plain nodes come before Limbra nodes, even when a
// plain node is the child of a Limbra one, and Limbra changes are enclosed by one begin and one
// end. The rows vary whether animation is imported and whether the file's root already exists in
// the scene.
TEST_F(AnimationStage, PlainNodesFirstRootTransformsAndTheLimbraBracket)
{
    const std::string t[3] = {AnimKeys(0, 10), AnimValue(2), AnimValue(3)};
    const std::string r[3] = {AnimValue(0), AnimValue(0), AnimValue(0)};
    const std::string s[3] = {AnimValue(1), AnimValue(1), AnimValue(1)};
    const std::string prs = AnimPrs(t, r, s);
    // "Rigged" is a Limbra node in the host merged into, and the parent of a plain node.
    const std::string exported = std::string(kAnimHead) + "node \"Rigged\" {\n" + prs + "node \"Child\" {\n" + prs +
                                 "}\n}\nnode \"Plain\" {\n" + prs + "}\n";
    const struct
    {
        bool animation;
        bool rootInHost;
    } rows[] = {{true, false}, {true, true}, {false, false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(std::to_string(row.animation) + " " + std::to_string(row.rootInHost));
        // Off for the export and on for the import, so that the turn of the root checked below is
        // the import's work.
        mParams->SetBool(kEportYUPRotation, false);
        const std::string file = ExportFile(exported);
        orvhost::Interface* host = orvhost::GetCOREInterface();
        // The merge target leaves out Child, so the import has to create it, while Rigged and
        // Plain are merged into nodes that exist.
        std::string target = "orvscene 1\nnode \"Rigged\" {\n  controller 8197 0\n  limbra 1\n}\n"
                             "node \"Plain\" {\n  controller 8197 0\n}\n";
        if (row.rootInHost) target += "node \"Vyx_Root\" {\n  controller 8197 0\n}\n";
        LoadHost(target.c_str());
        // Cleared after the export and the load, so that the log holds the import's steps alone.
        host->progressLog.clear();
        mParams->SetBool(kImportAnimation, row.animation);
        mParams->SetBool(kImportZUPRotation, true);
        ASSERT_EQ(RunImport(file), 1);
        auto* limbra = dynamic_cast<orvhost::LimbraControl*>(host->FindNode("Rigged")->GetTMController());
        // Null would mean that the merge had replaced the node's Limbra controller by another
        // kind.
        ASSERT_NE(limbra, nullptr);
        EXPECT_EQ(limbra->begins, row.animation ? 1 : 0);
        EXPECT_EQ(limbra->ends, limbra->begins);
        // Begin and end have to balance, or the controller would stay in its changing state after
        // the import; with animation off, neither is called.
        EXPECT_EQ(limbra->open, 0);
        // Every plain node's progress step before the first Limbra one.
        size_t firstLimbra = host->progressLog.size(), lastPlain = 0;
        for (size_t i = 0; i < host->progressLog.size(); ++i) {
            const std::string& line = host->progressLog[i];
            if (line.find(" LBR: Rigged") != std::string::npos) firstLimbra = std::min(firstLimbra, i);
            // Both names with their leading space are 6 characters long. The size test comes
            // first, since a shorter line would make size() - 6 wrap round to a huge offset and
            // substr throw.
            if (line.size() > 6 && (line.substr(line.size() - 6) == " Child" || line.substr(line.size() - 6) == " Plain"))
                lastPlain = std::max(lastPlain, i);
        }
        EXPECT_GT(lastPlain, 0u);
        if (row.animation) {
            EXPECT_LT(lastPlain, firstLimbra);
        }
        // Merged nodes take their transform on the host node; created ones through the import node.
        orvhost::INode* root = host->FindNode("Vyx_Root");
        ASSERT_NE(root, nullptr);
        // The counter rises when the transform is set on the host node directly, so it tells a
        // root found in the scene from one that the import created.
        EXPECT_EQ(root->nodeTMSets > 0, row.rootInHost);
        EXPECT_GT(host->FindNode("Plain")->nodeTMSets, 0);
        EXPECT_EQ(host->FindNode("Child")->nodeTMSets, 0);
        // The file root gets the root conversion (Z up: 90 degrees about X) after its own transform.
        const orvhost::Matrix3 world = root->GetNodeTM(0);
        // Turning by 90 degrees about X sends Y to Z and Z to minus Y, which are the second and
        // third rows of the matrix.
        EXPECT_NEAR(world.m[1][2], 1.0f, 1e-5);
        EXPECT_NEAR(world.m[2][1], -1.0f, 1e-5);
        // The animation itself: Plain's X translation goes from 0 to 10 in its per-axis controller.
        orvhost::AnimControl* pos = orvhost::GetPositionController(host->FindNode("Plain")->GetTMController());
        ASSERT_NE(pos, nullptr);
        // With animation off the translation stays at 0 at the end of the range, the value of the
        // first key, and not at the 10 of the last.
        EXPECT_NEAR(orvhost::GetFloat(pos->GetSubController(0), 4800), row.animation ? 10.0f : 0.0f, 1e-4);
        host->ResetScene();
    }
}
} // namespace
