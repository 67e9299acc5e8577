/*
 * Checks a scene's global camera settings: the default camera's name, the viewing mode and seven
 * producer cameras that the scene owns outside its node tree. Each test starts with a new scene,
 * changes the settings in some way and then mostly compares them with the kProducers table through
 * ExpectProducerDefaults. Values can sit in a camera's property as a double and in the default
 * take's curve as a float, so a restore has to reach both places. RestoreDefaultSettings and the
 * scene's Clear are the two ways back to the defaults.
 */
#include "tests/support/SceneFixture.h"
#include "sdk/fcurve/ZFCurve.h"
#include "sdk/fcurve/ZFCurveNode.h"
#include "sdk/scene/ZVyxAttributeChannels.h"
#include "sdk/scene/ZVyxCamera.h"
#include "sdk/scene/ZVyxGlobalCameraSettings.h"
#include "sdk/scene/ZVyxNode.h"
#include "sdk/scene/ZVyxScene.h"

#include <gtest/gtest.h>

#include <functional>

using namespace vyxplugins_200602;
using namespace vyxplugins_200602_ZBaselib;

namespace
{
// The producer cameras after construction and after a restore.
struct Producer
{
    // Written without the "Model::" that the node's own name carries. SetDefaultCamera and
    // CopyProducerCamera take the name in this short form.
    const char* name;
    // Compared both with GetCameraProjectionType and with the CameraProjectionType property read
    // as a double.
    int projection;
    double nearPlane, farPlane;
    double position[3];
    // Three components; the fourth is the same for all seven cameras and is checked apart, as 1.0.
    double up[3];
};
// The order matters: entry i is compared with GetProducerCamera(i) and GetProducerNode(i). Top and
// Bottom sit on the y axis, so they use -z as up; y would run along the line from the camera to
// the origin.
const Producer kProducers[] = {
    {"Producer Perspective", 0, 10.0, 4000.0, {0, 71.3, 287.5}, {0, 1, 0}},
    {"Producer Top", 1, 1.0, 30000.0, {0, 4000, 0}, {0, 0, -1}},
    {"Producer Bottom", 1, 1.0, 30000.0, {0, -4000, 0}, {0, 0, -1}},
    {"Producer Front", 1, 1.0, 30000.0, {0, 0, 4000}, {0, 1, 0}},
    {"Producer Back", 1, 1.0, 30000.0, {0, 0, -4000}, {0, 1, 0}},
    {"Producer Right", 1, 1.0, 30000.0, {4000, 0, 0}, {0, 1, 0}},
    {"Producer Left", 1, 1.0, 30000.0, {-4000, 0, 0}, {0, 1, 0}}};

class ZVyxGlobalCameraSettingsTest : public vyxtest::SceneFixture
{
protected:
    void SetUp() override
    {
        // The base has to run first, because mManager is used on the next line.
        SceneFixture::SetUp();
        mScene = mManager->CreateScene();
        mSettings = mScene->GetGlobalCameraSettings();
        // A fatal failure in SetUp makes googletest skip the test body, so the tests can use
        // mSettings without checking it.
        ASSERT_NE(mSettings, nullptr);
    }
    // Compares the complete set of defaults, so a test can call it after any change and restore.
    // It leaves out roll and turntable, which the test that changes them checks itself. The ASSERT
    // lines return from this helper alone, and the calling test carries on.
    void ExpectProducerDefaults()
    {
        EXPECT_STREQ(mSettings->GetDefaultCamera(), "Producer Perspective");
        EXPECT_EQ(mSettings->GetDefaultViewingMode(), 0);
        for (int i = 0; i < 7; ++i)
        {
            const Producer& p = kProducers[i];
            SCOPED_TRACE(p.name);
            ZVyxCamera* camera = mSettings->GetProducerCamera(i);
            ZVyxNode* node = mSettings->GetProducerNode(i);
            ASSERT_NE(camera, nullptr);
            ASSERT_NE(node, nullptr);
            EXPECT_EQ(node->GetCamera(), camera);
            EXPECT_EQ(std::string(node->GetName()), std::string("Model::") + p.name);
            EXPECT_FALSE(node->GetVisibility());
            // Producer nodes have no parent, so a walk down from the scene's root does not meet
            // them.
            EXPECT_EQ(node->GetParent(), nullptr);
            EXPECT_EQ(camera->GetCameraProjectionType(), p.projection);
            EXPECT_EQ(camera->GetNearPlane(), p.nearPlane);
            EXPECT_EQ(camera->GetFarPlane(), p.farPlane);
            const ZgeTVector position = camera->GetPosition();
            const ZgeTVector up = camera->GetUpVector();
            for (int k = 0; k < 3; ++k)
            {
                // Exact comparison is intended: these numbers are set and read back, not computed.
                EXPECT_EQ(position.mData[k], p.position[k]);
                EXPECT_EQ(up.mData[k], p.up[k]);
            }
            EXPECT_EQ(up.mData[3], 1.0);
            // The property keeps the double, the curve its float; the default reads the double.
            EXPECT_EQ(camera->GetProperties()->GetFieldOfViewProperty()->GetValueAsDouble(), 40.0);
            EXPECT_EQ(camera->GetDefaultFieldOfView(), 40.0);
            // This number has no exact float form, so the check would fail if the value had passed
            // through the curve. The 40.0 above fits a float exactly and could not show that. The
            // number agrees with a 40 degree view of a film 0.612 inch high: 0.612 * 25.4 / 2 =
            // 7.7724, divided by tan(20 degrees), about 0.36397, gives about 21.3545.
            EXPECT_EQ(camera->GetProperties()->GetFocalLengthProperty()->GetValueAsDouble(), 21.354493494969105);
            EXPECT_EQ(camera->GetDefaultFocalLength(), 21.354493494969105);
        }
    }
    ZVyxScene* mScene = nullptr;
    ZVyxGlobalCameraSettings* mSettings = nullptr;
};
} // namespace

TEST_F(ZVyxGlobalCameraSettingsTest, ProducersAfterConstruction)
{
    ExpectProducerDefaults();
    // The named getters and the indexed ones must lead to the same objects, not to equal copies.
    EXPECT_EQ(mSettings->GetProducerTopCamera(), mSettings->GetProducerCamera(ZVyxGlobalCameraSettings::eTop));
    EXPECT_EQ(mSettings->GetProducerLeftNode(), mSettings->GetProducerNode(ZVyxGlobalCameraSettings::eLeft));
    // Indices run from 0 to 6, so 7 is the first one out of range and gives null.
    EXPECT_EQ(mSettings->GetProducerCamera(7), nullptr);
}

TEST_F(ZVyxGlobalCameraSettingsTest, RestoreDefaultSettingsAfterChanges)
{
    // Every new value differs from its default for at least some of the seven cameras; the
    // perspective projection, for instance, changes the six orthogonal ones but not the first.
    for (int i = 0; i < 7; ++i)
    {
        ZVyxCamera* camera = mSettings->GetProducerCamera(i);
        camera->SetCameraProjectionType(ZVyxCamera::ePERSPECTIVE);
        camera->SetFarPlane(20);
        camera->SetNearPlane(15);
        camera->SetPosition(ZgeTVector(1, 2, 3, 1));
        camera->SetUpVector(ZgeTVector(1, 0, 0, 1));
        camera->SetFieldOfView(100);
        camera->SetFocalLength(5);
        camera->SetApertureFormat(11); // the film the focal length is computed from
    }
    mSettings->SetDefaultViewingMode(3);
    ASSERT_TRUE(mSettings->SetDefaultCamera("Producer Top"));
    // The restore covers the viewing mode and the camera name as well as the cameras. The film
    // format has to go back too, or the focal length would be worked out from the wrong film.
    mSettings->RestoreDefaultSettings();
    ExpectProducerDefaults();
    // Clearing the scene restores them too.
    mSettings->GetProducerFrontCamera()->SetNearPlane(100);
    mScene->Clear();
    ExpectProducerDefaults();
}

// Accepted names are "Camera Switcher", the seven producer names and the name of any node below
// the scene's root. A refused name sets the error and leaves the current choice alone.
TEST_F(ZVyxGlobalCameraSettingsTest, DefaultCameraNames)
{
    EXPECT_TRUE(mSettings->SetDefaultCamera("Camera Switcher"));
    EXPECT_STREQ(mSettings->GetDefaultCamera(), "Camera Switcher");
    EXPECT_FALSE(mSettings->SetDefaultCamera(nullptr));
    EXPECT_EQ(mSettings->GetLastErrorID(), ZVyxGlobalCameraSettings::eNullParameter);
    EXPECT_STREQ(mSettings->GetLastErrorString(), "Null parameter.");
    // Refused because case matters and no scene node has this name yet. The same string is
    // accepted at the end of the test, once such a node exists.
    EXPECT_FALSE(mSettings->SetDefaultCamera("producer top"));
    EXPECT_EQ(mSettings->GetLastErrorID(), ZVyxGlobalCameraSettings::eUnknownCameraName);
    EXPECT_STREQ(mSettings->GetLastErrorString(), "Unknown camera name.");
    EXPECT_STREQ(mSettings->GetDefaultCamera(), "Camera Switcher");
    for (const Producer& p : kProducers) EXPECT_TRUE(mSettings->SetDefaultCamera(p.name)) << p.name;
    // A node of the scene, anywhere below its root.
    ZVyxNode* arm = mManager->CreateNode("Arm");
    // The node carries no camera, so the look-up goes by the name alone. It hangs two levels below
    // the root to show that the search goes deeper than the root's children.
    ZVyxNode* cam = mManager->CreateNode("producer top");
    ASSERT_TRUE(mScene->GetRootNode()->AddChild(arm));
    ASSERT_TRUE(arm->AddChild(cam));
    EXPECT_TRUE(mSettings->SetDefaultCamera("producer top"));
    EXPECT_STREQ(mSettings->GetDefaultCamera(), "producer top");
}

// The name picks the producer that receives the values. A name that matches none of them, or a
// null camera, must change nothing.
TEST_F(ZVyxGlobalCameraSettingsTest, CopyProducerCameraByName)
{
    ZVyxCamera* read = mManager->CreateCamera();
    read->SetNearPlane(77);
    mSettings->CopyProducerCamera(ZString("Producer Bottom"), read);
    EXPECT_EQ(mSettings->GetProducerBottomCamera()->GetNearPlane(), 77.0);
    // A value none of the producers has yet, so any wrong copy in the loop would show. Bottom
    // still holds 77 from the copy above.
    read->SetNearPlane(55);
    for (const char* name : {"Producer Middle", "", "producer bottom"})
    {
        mSettings->CopyProducerCamera(ZString(name), read);
        for (int i = 0; i < 7; ++i) EXPECT_NE(mSettings->GetProducerCamera(i)->GetNearPlane(), 55.0) << name;
    }
    // With a valid name and no camera, Top has to keep its default near plane of 1.
    mSettings->CopyProducerCamera(ZString("Producer Top"), nullptr);
    EXPECT_EQ(mSettings->GetProducerTopCamera()->GetNearPlane(), 1.0);
}

// Assigning settings from one scene to another copies the viewing mode, the default camera and the
// cameras' projection, planes and position, but the field of view and focal length stay those of
// the target.
TEST_F(ZVyxGlobalCameraSettingsTest, AssignmentCopiesCamerasButNotTheirLenses)
{
    ZVyxScene* other = mManager->CreateScene();
    ZVyxGlobalCameraSettings* source = other->GetGlobalCameraSettings();
    source->SetDefaultViewingMode(2);
    ASSERT_TRUE(source->SetDefaultCamera("Producer Left"));
    ZVyxCamera* from = source->GetProducerPerspectiveCamera();
    from->SetCameraProjectionType(ZVyxCamera::eORTHOGONAL);
    from->SetNearPlane(3);
    from->SetPosition(ZgeTVector(9, 8, 7, 1));
    from->SetFieldOfView(90);
    from->SetFocalLength(12);
    *mSettings = *source;
    EXPECT_STREQ(mSettings->GetDefaultCamera(), "Producer Left");
    EXPECT_EQ(mSettings->GetDefaultViewingMode(), 2);
    ZVyxCamera* to = mSettings->GetProducerPerspectiveCamera();
    EXPECT_EQ(to->GetCameraProjectionType(), ZVyxCamera::eORTHOGONAL);
    EXPECT_EQ(to->GetNearPlane(), 3.0);
    // The camera's position is stored as its node's translation, so the copied x of 9 has to turn
    // up there.
    EXPECT_EQ(mSettings->GetProducerPerspectiveNode()->GetDefaultLclTranslation().mData[0], 9.0);
    // The source was set to 90 and 12; the target still has its own 40 and 21.354.
    EXPECT_EQ(to->GetDefaultFieldOfView(), 40.0);
    EXPECT_EQ(to->GetProperties()->GetFocalLengthProperty()->GetValueAsDouble(), 21.354493494969105);
    // The values are copied into the target's existing producers; the two scenes never come to
    // share a node.
    EXPECT_NE(mSettings->GetProducerPerspectiveNode(), source->GetProducerPerspectiveNode());
}

TEST_F(ZVyxGlobalCameraSettingsTest, ScenesTakeTheirProducersAlong)
{
    const int nodes = mManager->GetNodeCount();
    const int attributes = mManager->GetNodeAttributeCount();
    ZVyxScene* second = mManager->CreateScene();
    // Seven producer nodes, the scene's root and one node for the switcher make nine.
    EXPECT_EQ(mManager->GetNodeCount(), nodes + 9);
    EXPECT_EQ(mManager->GetNodeAttributeCount(), attributes + 8); // seven cameras and a switcher
    // Since the producers have no parent, destroying the root's tree alone would leave them
    // behind; both counts must return to where they started.
    EXPECT_TRUE(mManager->DestroyScene(second, true));
    EXPECT_EQ(mManager->GetNodeCount(), nodes);
    EXPECT_EQ(mManager->GetNodeAttributeCount(), attributes);
}

// A producer's bound properties are put off until something asks for them. The restored values
// were set earlier, so the properties made later have to start from those and not from the general
// defaults of a camera.
TEST_F(ZVyxGlobalCameraSettingsTest, ProducerPropertiesMadeOnFirstUseHoldTheRestoredValues)
{
    for (int i = 0; i < 7; ++i)
    {
        const Producer& p = kProducers[i];
        SCOPED_TRACE(p.name);
        ZVyxCameraProperties* properties = mSettings->GetProducerCamera(i)->GetProperties();
        // A new scene has asked for none of them.
        EXPECT_TRUE(properties->AreBoundPropertiesDeferred());
        ZDynamicArrayTemplate<ZProperty*> list;
        // Asking for the whole list is what forces the properties to be made; the flag is checked
        // on both sides of the call.
        mSettings->GetProducerCamera(i)->GetPropertyList(list);
        EXPECT_FALSE(properties->AreBoundPropertiesDeferred());
        ASSERT_EQ(list.GetCount(), 66);
        // The place in the list is part of the check, as making properties late must not alter
        // their order.
        EXPECT_STREQ(list[5]->GetName(), "DisplayTurnTableIcon");
        EXPECT_EQ(list[5]->GetValueAsDouble(), 1.0);
        EXPECT_EQ(properties->FindProperty("CameraProjectionType")->GetValueAsDouble(), p.projection);
        EXPECT_EQ(properties->FindProperty("NearPlane")->GetValueAsDouble(), p.nearPlane);
        EXPECT_EQ(properties->FindProperty("FarPlane")->GetValueAsDouble(), p.farPlane);
        // The quotient and the 14 digit literal on the next line are different doubles, and the
        // comparison is exact, so one cannot stand in for the other.
        EXPECT_EQ(properties->FindProperty("FilmAspectRatio")->GetValueAsDouble(), 0.816 / 0.612);
        EXPECT_EQ(properties->FindProperty("SafeAreaAspectRatio")->GetValueAsDouble(), 1.33333333333333);
    }
}

// A producer camera changed through each route is restored by the scene's Clear: the properties
// and the default take's curves of its roll, turntable, field of view and focal length. The take
// may have lost a channel or gained one of the same name earlier in its tree meanwhile; the
// restore writes the curve a look-up by name finds then, as the setters do.
TEST_F(ZVyxGlobalCameraSettingsTest, ClearRestoresProducersChangedThroughEachRoute)
{
    using vyxplugins_200602_ZFCurve::ZFCurve;
    using vyxplugins_200602_ZFCurve::ZFCurveNode;
    struct Route
    {
        const char* name;
        // A std::function and not a plain function pointer, because the copy route captures this
        // to reach mManager.
        std::function<void(ZVyxCamera&, ZVyxTakeNode&)> change;
    };
    // The routes run one after the other on the same scene with just Clear between them. The one
    // that removes channels comes last, since Clear does not have to bring those channels back for
    // the routes after it.
    const Route routes[] = {
        {"setters",
         [](ZVyxCamera& c, ZVyxTakeNode&) {
             c.SetRoll(12);
             c.SetTurnTable(-3);
             c.SetFieldOfView(90);
             c.SetFocalLength(7);
         }},
        {"properties",
         [](ZVyxCamera& c, ZVyxTakeNode&) {
             // Goes to the properties directly, bypassing the camera's setters.
             c.GetProperties()->GetRollProperty()->SetValueAsDouble(5);
             c.GetProperties()->GetTurnTableProperty()->SetValueAsDouble(6);
             c.GetProperties()->GetFieldOfViewProperty()->SetValueAsDouble(70);
             c.GetProperties()->GetFocalLengthProperty()->SetValueAsDouble(8);
         }},
        {"curves",
         [](ZVyxCamera&, ZVyxTakeNode& t) {
             // Goes to the curves directly, so Clear cannot rely on a property having changed to
             // know that a restore is due.
             t.GetRoll()->SetValue(1.5f);
             t.GetTurnTable()->SetValue(2.5f);
             t.GetFieldOfView()->SetValue(33.0f);
             t.GetFocalLength()->SetValue(44.0f);
         }},
        {"copy of a read camera",
         [this](ZVyxCamera& c, ZVyxTakeNode&) {
             ZVyxCamera* read = mManager->CreateCamera();
             read->SetNearPlane(77);
             read->SetRoll(9);
             // Assigning the whole camera brings the near plane of 77 and the roll of 9 over in
             // one step, without separate setter calls on the producer.
             c = *read;
             c.SetPosition(ZgeTVector(5, 6, 7, 1));
         }},
        {"channels removed",
         [](ZVyxCamera& c, ZVyxTakeNode& t) {
             // Sets the roll while its channel still exists, so after the removal the property has
             // a value to restore but no curve to go with it.
             c.SetRoll(4);
             const char* const names[] = {"Roll", "FocalLength"};
             RemoveTakeChannels(&t, names, 2);
         }},
    };
    for (const Route& route : routes)
    {
        SCOPED_TRACE(route.name);
        for (int i = 0; i < 7; ++i)
        {
            ZVyxCamera* camera = mSettings->GetProducerCamera(i);
            ZVyxTakeNode* take = mSettings->GetProducerNode(i)->GetDefaultTakeNode();
            ASSERT_NE(take, nullptr);
            route.change(*camera, *take);
        }
        mScene->Clear();
        ExpectProducerDefaults();
        for (int i = 0; i < 7; ++i)
        {
            ZVyxCamera* camera = mSettings->GetProducerCamera(i);
            ZVyxTakeNode* take = mSettings->GetProducerNode(i)->GetDefaultTakeNode();
            EXPECT_EQ(camera->GetDefaultRoll(), 0.0);
            EXPECT_EQ(camera->GetDefaultTurnTable(), 0.0);
            // GetRoll is asked as well as GetDefaultRoll, and it has to give 0 even when the take
            // no longer has a roll channel.
            EXPECT_EQ(camera->GetRoll(), 0.0);
            EXPECT_EQ(take->GetTurnTable()->GetValue(), 0.0f);
            EXPECT_EQ(take->GetFieldOfView()->GetValue(), 40.0f);
            // Roll and FocalLength are the two channels the last route removes, so their curves
            // may be null here. TurnTable and FieldOfView are not removed by any route and are
            // read without a check.
            if (ZFCurve* roll = take->GetRoll())
            {
                EXPECT_EQ(roll->GetValue(), 0.0f);
            }
            if (ZFCurve* focal = take->GetFocalLength())
            {
                // The curve stores floats, so the expected double is narrowed first; compared as a
                // double it would not match.
                EXPECT_EQ(focal->GetValue(), static_cast<float>(21.354493494969105));
            }
        }
    }

    // A channel of the same name earlier in the tree is the one found, and the one written.
    ZVyxCamera* camera = mSettings->GetProducerTopCamera();
    ZVyxTakeNode* take = mSettings->GetProducerTopNode()->GetDefaultTakeNode();
    ZFCurveNode* root = take->GetCurveNode();
    // Fetched before the second channel is added, because afterwards the same path leads to the
    // other one.
    ZFCurveNode* own = root->FindByPath("TurnTable");
    ASSERT_NE(own, nullptr);
    own->GetFCurve()->SetValue(8.0f);
    ZFCurveNode* earlier = ZFCurveNode::Create("turntable", "Number");
    earlier->SetFCurve(ZFCurve::Create());
    earlier->GetFCurve()->SetValue(6.0f);
    // "T" comes before the camera's channels in the tree and the search goes into its children, so
    // the new node is found first. Its name is all lower case, which shows that the look-up
    // ignores case.
    root->FindByPath("T")->Add(earlier);
    ASSERT_EQ(root->FindByPath("TurnTable"), earlier);
    // The setter finds its curve by name too, so the 3 lands in the earlier channel and the
    // camera's own keeps its 8.
    camera->SetTurnTable(3);
    EXPECT_EQ(earlier->GetFCurve()->GetValue(), 3.0f);
    mScene->Clear();
    EXPECT_EQ(earlier->GetFCurve()->GetValue(), 0.0f);
    // Clear wrote 0 to the earlier channel, as SetTurnTable had written its 3 there. The 8 still
    // here proves that neither call touched the camera's own curve.
    EXPECT_EQ(own->GetFCurve()->GetValue(), 8.0f);
    EXPECT_EQ(camera->GetProperties()->GetTurnTableProperty()->GetValueAsDouble(), 0.0);
    ExpectProducerDefaults();
}
