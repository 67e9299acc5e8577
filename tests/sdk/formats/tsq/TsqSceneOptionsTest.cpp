// TSQ options that change the scene's shape: the reference node both ways, key reduction and
// unrolled rotations on reading, files without keyframer data, and one reader used twice.
#include "ObjTestSupport.h"
#include "TsqExchangeFixture.h"
#include "sdk/formats/exchange/ZExchangeGeometry.h"
#include "sdk/formats/tsq/ZVyxReaderTSQ.h"
#include "sdk/formats/tsq/ZVyxWriterTSQ.h"
#include "sdk/scene/ZVyxCamera.h"
#include "sdk/scene/ZVyxLight.h"
#include "sdk/scene/ZVyxTakeNode.h"
#include "TsqTestSupport.h"
#include "tsqftk/tsqftk.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <utility>
#include <vector>

namespace
{
using namespace vyxtest;
using namespace vyxplugins_200602_ZBaselib;

// Turns a frame number into a time with hours, minutes and seconds at 0. Keys and evaluations in
// these tests both use it, so a frame means the same moment on either side.
ZTime OptionsFrame(int frame)
{
    ZTime t;
    t.SetTime(0, 0, 0, frame, 0, 6);
    return t;
}

// Adds three helpers: one lays a triangle through the toolkit, one writes the fixture's scene, and
// one compares a mesh with known world points.
class TsqSceneOptions : public tsqtest::TsqExchangeFixture
{
protected:
    // Puts a triangle into the database, with a face group when "group" is not null. The group
    // carries a material's name only; no material is made, which lets a test name one the file
    // does not hold.
    static void PutTriangle(databasetsq* db, const char* name, const char* group)
    {
        meshtsq* mesh = nullptr;
        InitMeshtsq(&mesh, 3, 1, 0xffff);
        std::snprintf(mesh->name, sizeof mesh->name, "%s", name);
        mesh->vertices[1] = {1.0f, 0.0f, 0.0f};
        mesh->vertices[2] = {0.0f, 1.0f, 0.0f};
        mesh->faces[0] = {0, 1, 2, 7};
        // Three rows of a 3 x 3 identity and then a zero offset, so the object has no turn, scale
        // or shift of its own.
        const float identity[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
        std::memcpy(mesh->matrix, identity, sizeof identity);
        if (group)
        {
            // The count must be set before the arrays are allocated: the call below is given only
            // the mesh, so it can learn the number of groups from nowhere else.
            mesh->matgroupcount = 1;
            AllocMeshArraystsq(mesh, MESH_MATGROUPS);
            // Makes room for one face in group 0. The entry faces[0] below can be written only
            // after this.
            AllocMatGroupFacestsq(mesh, 0, 1);
            std::snprintf(mesh->matgroups[0].name, sizeof mesh->matgroups[0].name, "%s", group);
            mesh->matgroups[0].facecount = 1;
            mesh->matgroups[0].faces[0] = 0;
        }
        PutMeshtsq(db, mesh);
        ReleaseMeshtsq(&mesh);
    }
    // Returns false when the file cannot be created or the write fails. The writer is local, so it
    // is gone by the time a caller loads the same path. Options other than the reference node keep
    // their defaults.
    bool Export(const std::string& path, bool reference)
    {
        ZVyxWriterTSQ writer(mManager);
        if (!writer.FileCreate(path.c_str())) return false;
        ZStreamOptionstsq options;
        options.SetOptionValue(ZStreamOptionstsq::eCreateReferenceNode, reference ? 1 : 0);
        return writer.Write(mScene, &options);
    }
    // Every point of the mesh, placed in the world, is one of want.
    static void ExpectWorldPoints(ZVyxNode* node, const std::vector<ZgeTVector>& want, const char* what)
    {
        ZVyxMesh* mesh = MeshOf(node);
        // ASSERT_NE leaves only this helper, which therefore has to return void; the calling test
        // goes on after a failure here.
        ASSERT_NE(mesh, nullptr) << what;
        const ZgeAffineMatrix place = ComputeDefaultGlobalMatrix(node);
        for (int i = 0; i < mesh->GetControlPointCount(); ++i)
        {
            const ZgeTVector got = place.TransformPoint(mesh->GetControlPoints()[i]);
            // Takes any wanted point within 0.001 on all three axes, since the order of the points
            // may change on the way through the file. Wanted points that no mesh point reaches are
            // not reported.
            bool matched = false;
            for (const ZgeTVector& e : want)
                matched = matched || (std::fabs(got[0] - e[0]) < 1e-3 && std::fabs(got[1] - e[1]) < 1e-3 &&
                                      std::fabs(got[2] - e[2]) < 1e-3);
            EXPECT_TRUE(matched) << what << " point " << i << ": " << got[0] << " " << got[1] << " " << got[2];
        }
    }
};

// Writes with the switch on and off and reads each file with it on and off. The records in the
// file are checked first, then the scene; world positions must be the same in all four cases,
// however the scale is carried.
TEST_F(TsqSceneOptions, ReferenceNodeIsWrittenAndReadBothWays)
{
    // An imported scene: "Vyx_Root" scaled 5.08 (a master scale of 2), a box and a lamp below it.
    ZVyxNode* reference = mManager->CreateNode("Vyx_Root");
    mScene->GetRootNode()->AddChild(reference);
    reference->SetDefaultLclScaling(ZgeTVector(5.08, 5.08, 5.08));
    ZVyxMesh* cube = AddCube("box", false, reference);
    ZVyxNode* box = reference->GetChild(0);
    box->SetDefaultLclTranslation(ZgeTVector(1, 2, 3));
    // It moves along X from 1 to 4 over ten frames.
    for (const auto& [frame, x] : {std::pair<int, double>{0, 1.0}, {10, 4.0}})
    {
        // Linear keys make the value between them easy to predict: halfway, at frame 5, X is 2.5,
        // or 2.5 * 5.08 = 12.7 in the world.
        vyxplugins_200602_ZFCurve::ZFCurveKey key;
        key.Set(OptionsFrame(frame), float(x), vyxplugins_200602_ZFCurve::KFCURVE_INTERPOLATION_LINEAR);
        box->GetCurrentTakeNode()->GetLclTranslationX()->KeyAdd(OptionsFrame(frame), key);
    }
    ZVyxLight* light = mManager->CreateLight();
    light->SetLightType(ZVyxLight::ePOINT);
    ZVyxNode* lamp = mManager->CreateNode("lamp");
    lamp->SetNodeAttribute(light);
    reference->AddChild(lamp);
    lamp->SetDefaultLclTranslation(ZgeTVector(0, 1, 0));
    // World positions of the source, taken once and used for all rows. The cube's first point (0,
    // 0, 0) stands at (1, 2, 3) * 5.08 = (5.08, 10.16, 15.24).
    std::vector<ZgeTVector> world;
    for (int i = 0; i < 8; ++i)
        world.push_back(ComputeDefaultGlobalMatrix(box).TransformPoint(cube->GetControlPoints()[i]));
    const ZgeTVector lampAt = ComputeDefaultGlobalMatrix(lamp).GetT();

    struct Row
    {
        bool write, read;
        const char* parent; // of the box's and the lamp's keyframer records
    } rows[] = {{true, true, "$$$DUMMY.RootNod"}, {false, false, ""}, {false, true, ""}, {true, false, "$$$DUMMY.RootNod"}};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(std::string("write ") + (row.write ? "on" : "off") + ", read " + (row.read ? "on" : "off"));
        const std::string path = PathOf("reference.tsq");
        ASSERT_TRUE(Export(path, row.write));
        // Loads the raw records into mDb, so the writer's output is judged by itself before the
        // reader is involved.
        ASSERT_NE(Load(path), nullptr);
        meshsettingstsq* settings = nullptr;
        GetMeshSettingstsq(mDb, &settings);
        ASSERT_NE(settings, nullptr);
        // 5.08 / 2.54 = 2: the reference node's scale goes into the master scale whether or not
        // the switch is on.
        EXPECT_FLOAT_EQ(settings->masterscale, 2.0f);
        ReleaseMeshSettingstsq(&settings);
        kfmeshtsq* motion = nullptr;
        GetObjectMotionByNametsq(mDb, "box", &motion);
        ASSERT_NE(motion, nullptr);
        EXPECT_STREQ(motion->parent, row.parent);
        ReleaseObjectMotiontsq(&motion);
        kfomnitsq* omni = nullptr;
        GetOmnilightMotionByNametsq(mDb, "lamp", &omni);
        ASSERT_NE(omni, nullptr);
        EXPECT_STREQ(omni->parent, row.parent);
        ReleaseOmnilightMotiontsq(&omni);
        // The root is a dummy object with the switch on; the reference node never is one.
        int roots = 0, references = 0;
        for (uint32_t i = 0; i < GetObjectMotionCounttsq(mDb); ++i)
        {
            GetObjectMotionByIndextsq(mDb, i, &motion);
            ASSERT_NE(motion, nullptr);
            roots += std::strcmp(motion->instance, "RootNod") == 0;
            // Only seven characters are compared because names are cut in the file; "Vyx_Root"
            // could appear there as "Vyx_Roo". Both the name and the instance name are searched.
            references += std::strncmp(motion->instance, "Vyx_Roo", 7) == 0 || std::strncmp(motion->name, "Vyx_Roo", 7) == 0;
            ReleaseObjectMotiontsq(&motion);
        }
        EXPECT_EQ(roots, row.write ? 1 : 0);
        EXPECT_EQ(references, 0);
        // Points in the reference node's units: the box's first point (0, 0, 0) moved by (1, 2, 3).
        meshtsq* mesh = nullptr;
        GetMeshByNametsq(mDb, "box", &mesh);
        ASSERT_NE(mesh, nullptr);
        EXPECT_FLOAT_EQ(mesh->vertices[0].x, 1.0f);
        // Scene (1, 2, 3) becomes file (1, -3, 2): the file's Y is the scene's Z with its sign
        // turned, and the file's Z is the scene's Y.
        EXPECT_FLOAT_EQ(mesh->vertices[0].y, -3.0f);
        EXPECT_FLOAT_EQ(mesh->vertices[0].z, 2.0f);
        ReleaseMeshtsq(&mesh);
        // Releases the loaded database before the same path is imported.
        Unload();

        ZStreamOptionstsq options;
        options.SetOptionValue(ZStreamOptionstsq::eCreateReferenceNode, row.read ? 1 : 0);
        ZVyxScene* scene = nullptr;
        ASSERT_TRUE(Import(path, scene, nullptr, &options)) << mReadReport;
        ZVyxNode* root = scene->GetRootNode();
        ZVyxNode* backBox = Find(root, "box");
        ZVyxNode* backLamp = Find(root, "lamp");
        ASSERT_NE(backBox, nullptr);
        ASSERT_NE(backLamp, nullptr);
        if (row.read)
        {
            // The reference node must be the root's only child, with everything from the file
            // below it.
            ASSERT_EQ(root->GetChildCount(), 1);
            ZVyxNode* top = root->GetChild(0);
            EXPECT_STREQ(top->GetNameWithoutPrefix(), "Vyx_Root");
            EXPECT_NEAR(top->GetDefaultLclScaling()[1], 5.08, 1e-6);
            // Lengths below it stay in the file's units.
            EXPECT_NEAR(backBox->GetDefaultLclTranslation()[2], 3.0, 1e-5);
            ZVyxNode* parent = backBox->GetParent();
            // A root dummy written to the file comes back as a node of its own between "Vyx_Root"
            // and the box. Without it the box hangs directly from the reference node.
            EXPECT_STREQ(parent->GetNameWithoutPrefix(), row.write ? "$$$DUMMY.RootNod" : "Vyx_Root");
            EXPECT_EQ(backLamp->GetParent(), parent);
        }
        else
        {
            EXPECT_EQ(Find(root, "Vyx_Root"), nullptr);
            // Without the reference node there is nothing above the box to carry the scale, so it
            // goes into the lengths: 3 * 5.08 = 15.24.
            EXPECT_NEAR(backBox->GetDefaultLclTranslation()[2], 15.24, 1e-4);
        }
        ExpectWorldPoints(backBox, world, "box");
        for (int frame : {0, 5, 10})
        {
            // Compares with the source's own animation. Frame 5 lies between the two keys, so the
            // interpolation is tested as well as the key values.
            const ZgeTVector want = box->GetGlobalFromCurrentTake(OptionsFrame(frame)).GetT();
            const ZgeTVector at = backBox->GetGlobalFromCurrentTake(OptionsFrame(frame)).GetT();
            for (int a = 0; a < 3; ++a)
                EXPECT_NEAR(at[a], want[a], 1e-3) << "frame " << frame << " axis " << a;
        }
        const ZgeTVector got = ComputeDefaultGlobalMatrix(backLamp).GetT();
        // The lamp at (0, 1, 0) below a scale of 5.08 must stand at (0, 5.08, 0) in the world for
        // all four rows.
        for (int a = 0; a < 3; ++a)
            EXPECT_NEAR(got[a], lampAt[a], 1e-4) << a;
    }
}

// Unrolling is expected in both passes. Key reduction is switched, and may change the number of
// keys but not the values the curves give.
TEST_F(TsqSceneOptions, ReadKeysAreUnrolledAndReducedOnRequest)
{
    // A straight line of 11 position keys, and four rotation keys, each a further 100 degrees
    // about the file's Z: -100 degrees a key about the scene's Y.
    const std::string path = PutDatabase("keys.tsq", [](databasetsq* db) {
        kfmeshtsq* m = nullptr;
        // Sizes the tracks for 11 position, 4 rotation and 1 scale key. The loops below fill
        // exactly these counts.
        InitObjectMotiontsq(&m, 11, 4, 1, 0, 0);
        std::snprintf(m->name, sizeof m->name, "spin");
        for (uint32_t k = 0; k < 11; ++k)
        {
            m->pos.keys[k].time = k;
            // The values are untyped and run parallel to the keys, so they must be cast to the
            // track's own type. Here X equals the frame number, from 0 to 10.
            static_cast<pointtsq*>(m->pos.values)[k] = {float(k), 0.0f, 0.0f};
        }
        const float turn = float(100.0 * 3.14159265358979323846 / 180.0);
        for (uint32_t k = 0; k < 4; ++k)
        {
            m->rot.keys[k].time = k * 10;
            // A rotation key holds the turn since the key before it, in radians. Zero and then
            // three turns of 100 degrees add up to 0, 100, 200 and 300 at frames 0, 10, 20 and 30.
            static_cast<kfrotationtsq*>(m->rot.values)[k] = {k == 0 ? 0.0f : turn, 0.0f, 0.0f, 1.0f};
        }
        static_cast<pointtsq*>(m->scale.values)[0] = {1.0f, 1.0f, 1.0f};
        PutObjectMotiontsq(db, m);
        ReleaseObjectMotiontsq(&m);
    });
    for (const bool reduce : {false, true})
    {
        ZStreamOptionstsq options;
        options.SetOptionValue(ZStreamOptionstsq::eReduceKeys, reduce ? 1 : 0);
        // Rescaling is off so that positions keep the file's numbers and X can be compared
        // directly with the frame.
        options.SetOptionValue(ZStreamOptionstsq::eRescale, 0);
        ZVyxScene* scene = nullptr;
        ASSERT_TRUE(Import(path, scene, nullptr, &options)) << mReadReport;
        ZVyxNode* spin = Find(scene->GetRootNode(), "spin");
        ASSERT_NE(spin, nullptr);
        ZVyxTakeNode* take = spin->GetCurrentTakeNode();
        ZFCurve* x = take->GetLclTranslationX();
        if (reduce)
            EXPECT_EQ(x->KeyGetCount(), 2) << "a straight line needs its ends only";
        else
            EXPECT_EQ(x->KeyGetCount(), 11);
        // After reduction frames 3 and 5 have no key of their own and are interpolated, yet must
        // still give 3 and 5.
        for (int frame : {0, 3, 5, 10})
            EXPECT_NEAR(x->Evaluate(OptionsFrame(frame)), frame, 1e-3) << reduce << " frame " << frame;
        // Unrolled: Y runs on past a half turn, X and Z stay at 0.
        for (int k = 0; k < 4; ++k)
        {
            const ZTime at = OptionsFrame(k * 10);
            // At key 3 the curve must read -300. A curve kept within a half turn would read 60
            // there, the same direction but a jump on the way.
            EXPECT_NEAR(take->GetLclRotationY()->Evaluate(at), -100.0 * k, 1.0) << reduce << " key " << k;
            EXPECT_NEAR(take->GetLclRotationX()->Evaluate(at), 0.0, 1.0) << reduce << " key " << k;
            EXPECT_NEAR(take->GetLclRotationZ()->Evaluate(at), 0.0, 1.0) << reduce << " key " << k;
        }
    }
}

// The database gets objects but no motion records, so places, targets and look-at links have to
// come from the objects alone.
TEST_F(TsqSceneOptions, FileWithoutKeyframerDataPlacesEveryObject)
{
    const std::string path = PutDatabase("still.tsq", [](databasetsq* db) {
        PutTriangle(db, "tri", nullptr);
        lighttsq* light = nullptr;
        InitOmnilighttsq(&light);
        std::snprintf(light->name, sizeof light->name, "lamp");
        // File (1, 2, 3) turns into scene (1, 3, -2), as the row for "lamp" below expects.
        light->pos = {1.0f, 2.0f, 3.0f};
        light->color = {1.0f, 0.5f, 0.25f};
        PutOmnilighttsq(db, light);
        ReleaseLighttsq(&light);
        InitSpotlighttsq(&light);
        std::snprintf(light->name, sizeof light->name, "beam");
        light->spot->innercone = 30.0f;
        // The spot's target is given in the file's axes: (0, 0, -10) becomes scene (0, -10, 0),
        // where the node "beam.Target" is looked for.
        light->spot->target = {0.0f, 0.0f, -10.0f};
        PutSpotlighttsq(db, light);
        ReleaseLighttsq(&light);
        cameratsq* camera = nullptr;
        InitCameratsq(&camera);
        std::snprintf(camera->name, sizeof camera->name, "eye");
        // File (0, -5, 0) becomes scene (0, 0, 5), the place expected for "eye".
        camera->pos = {0.0f, -5.0f, 0.0f};
        camera->target = {0.0f, 0.0f, 0.0f};
        camera->fov = 48.0f;
        PutCameratsq(db, camera);
        ReleaseCameratsq(&camera);
    });
    ZStreamOptionstsq options;
    options.SetOptionValue(ZStreamOptionstsq::eRescale, 0);
    ZVyxScene* scene = nullptr;
    ASSERT_TRUE(Import(path, scene, nullptr, &options)) << mReadReport;
    ZVyxNode* root = scene->GetRootNode();
    const struct
    {
        const char* node;
        ZgeTVector at; // scene axes
        int attribute; // -1: not looked at (a marker needs the character classes)
    } kRows[] = {{"tri", ZgeTVector(0, 0, 0), ZVyxNodeAttribute::eMESH},
                 {"lamp", ZgeTVector(1, 3, -2), ZVyxNodeAttribute::eLIGHT},
                 {"beam", ZgeTVector(0, 0, 0), ZVyxNodeAttribute::eLIGHT},
                 {"beam.Target", ZgeTVector(0, -10, 0), -1},
                 {"eye", ZgeTVector(0, 0, 5), ZVyxNodeAttribute::eCAMERA},
                 {"eye.Target", ZgeTVector(0, 0, 0), -1}};
    for (const auto& row : kRows)
    {
        ZVyxNode* node = Find(root, row.node);
        ASSERT_NE(node, nullptr) << row.node;
        // With no keyframer data there is no hierarchy to rebuild, so all the objects, targets
        // included, hang directly from the root.
        EXPECT_EQ(node->GetParent(), root) << row.node;
        if (row.attribute >= 0)
        {
            ASSERT_NE(node->GetNodeAttribute(), nullptr) << row.node;
            EXPECT_EQ(node->GetNodeAttribute()->GetAttributeType(), row.attribute) << row.node;
        }
        const ZgeTVector got = node->GetDefaultLclTranslation();
        for (int a = 0; a < 3; ++a)
            EXPECT_NEAR(got[a], row.at[a], 1e-5) << row.node << " " << a;
    }
    ZVyxNode* beam = Find(root, "beam");
    // The target is a separate node, and the spot must be linked to it as well as placed
    // correctly.
    EXPECT_EQ(beam->GetLookAtNode(), Find(root, "beam.Target"));
    EXPECT_NEAR(beam->GetLight()->GetDefaultConeAngle(), 30.0, 1e-5);
    ZVyxColor colour;
    Find(root, "lamp")->GetLight()->GetDefaultColor(colour);
    EXPECT_NEAR(colour.mGreen, 0.5, 1e-6);
    ZVyxNode* eye = Find(root, "eye");
    EXPECT_EQ(eye->GetLookAtNode(), Find(root, "eye.Target"));
    // The focal length is 2400 divided by the field of view: 2400 / 48 = 50.
    EXPECT_NEAR(eye->GetCamera()->GetDefaultFocalLength(), 50.0, 1e-4);

    // Lights and cameras switched off: the file gives the mesh's node only.
    options.SetOptionValue(ZStreamOptionstsq::eLights, 0);
    options.SetOptionValue(ZStreamOptionstsq::eCamera, 0);
    ASSERT_TRUE(Import(path, scene, nullptr, &options)) << mReadReport;
    // One child means that the targets are left out together with the light or camera they belong
    // to. The options object is the one used above, so rescaling is still off.
    ASSERT_EQ(scene->GetRootNode()->GetChildCount(), 1);
    EXPECT_STREQ(scene->GetRootNode()->GetChild(0)->GetNameWithoutPrefix(), "tri");
}

// This file is the other way round: it holds motions and no objects, so the nodes come from the
// keyframer records and the switches must work on those too.
TEST_F(TsqSceneOptions, LightAndCameraMotionsAreLeftOutWithTheirSwitches)
{
    const std::string path = PutDatabase("moving.tsq", [](databasetsq* db) {
        kfomnitsq* omni = nullptr;
        InitOmnilightMotiontsq(&omni, 1, 1);
        std::snprintf(omni->name, sizeof omni->name, "lamp");
        PutOmnilightMotiontsq(db, omni);
        ReleaseOmnilightMotiontsq(&omni);
        kfspottsq* spot = nullptr;
        // One key per track is enough here, as the test looks only at which nodes are made.
        InitSpotlightMotiontsq(&spot, 1, 1, 1, 1, 1, 1);
        std::snprintf(spot->name, sizeof spot->name, "beam");
        PutSpotlightMotiontsq(db, spot);
        ReleaseSpotlightMotiontsq(&spot);
        kfcameratsq* camera = nullptr;
        InitCameraMotiontsq(&camera, 1, 1, 1, 1);
        std::snprintf(camera->name, sizeof camera->name, "eye");
        PutCameraMotiontsq(db, camera);
        ReleaseCameraMotiontsq(&camera);
    });
    // The lamp gives one node, the spot and the camera two each with their targets: 5 with
    // everything on, 2 for the camera alone, 3 for the lights and 0 with both off.
    const struct
    {
        bool lights, cameras;
        std::vector<const char*> nodes;
    } kRows[] = {{true, true, {"lamp", "beam", "beam.Target", "eye", "eye.Target"}},
                 {false, true, {"eye", "eye.Target"}},
                 {true, false, {"lamp", "beam", "beam.Target"}},
                 {false, false, {}}};
    for (const auto& row : kRows)
    {
        ZStreamOptionstsq options;
        options.SetOptionValue(ZStreamOptionstsq::eLights, row.lights ? 1 : 0);
        options.SetOptionValue(ZStreamOptionstsq::eCamera, row.cameras ? 1 : 0);
        ZVyxScene* scene = nullptr;
        ASSERT_TRUE(Import(path, scene, nullptr, &options)) << mReadReport;
        ZVyxNode* root = scene->GetRootNode();
        // The exact count is compared too, since finding the listed names would not reveal an
        // extra node.
        EXPECT_EQ(root->GetChildCount(), int(row.nodes.size())) << row.lights << row.cameras;
        for (const char* name : row.nodes)
            EXPECT_NE(Find(root, name), nullptr) << name;
    }
}

// Checks the roll written for a camera against its own turn, its "Roll" value and whether it is
// aimed at a node. The scene is built again for each row and the result read from the raw motion
// record.
TEST_F(TsqSceneOptions, CameraWithoutLookAtNodeGetsTheRollOfItsTurn)
{
    // A camera looks along its X axis: a turn of r about X rolls it by -r about its line of
    // sight, wherever it stands and whichever way it looks; a look-at node leaves the roll alone.
    const struct
    {
        ZgeTVector rotation, translation;
        double roll; // the camera's "Roll"
        bool aimed;
        // The expected roll is the camera's own value minus its turn about X: 5 - 30 = -25. For
        // the aimed camera the turn is not counted and 5 remains. At 150 degrees, -150 is measured
        // from the opposite side, which gives -150 + 180 = 30.
        float want;
    } kRows[] = {
        {ZgeTVector(0, 0, 0), ZgeTVector(0, 0, 0), 0, false, 0.0f},
        {ZgeTVector(30, 0, 0), ZgeTVector(0, 0, 0), 0, false, -30.0f},
        {ZgeTVector(30, 0, 0), ZgeTVector(0, 0, -1000), 0, false, -30.0f},
        {ZgeTVector(30, 0, 0), ZgeTVector(0, 0, 1000), 0, false, -30.0f},
        {ZgeTVector(-20, 90, 0), ZgeTVector(5, 5, 5), 0, false, 20.0f},
        {ZgeTVector(0, 45, 0), ZgeTVector(0, 0, 0), 0, false, 0.0f},
        // Upside down: Z leans 30 degrees the other way, measured from the side facing the camera's.
        {ZgeTVector(150, 0, 0), ZgeTVector(0, 0, 0), 0, false, 30.0f},
        {ZgeTVector(30, 0, 0), ZgeTVector(0, 0, 0), 5, false, -25.0f},
        {ZgeTVector(30, 0, 0), ZgeTVector(0, 0, 0), 5, true, 5.0f},
    };
    for (const auto& row : kRows)
    {
        // A new manager per row leaves exactly one camera to export. The scene must be made again
        // from the new manager, because the one in mScene belonged to the old.
        mManager->Destroy();
        mManager = ZVyxSdkManager::Create();
        mScene = mManager->CreateScene();
        ZVyxCamera* lens = mManager->CreateCamera();
        ZVyxNode* node = mManager->CreateNode("eye");
        node->SetNodeAttribute(lens);
        lens->SetRoll(row.roll);
        mScene->GetRootNode()->AddChild(node);
        node->SetDefaultLclRotation(row.rotation);
        node->SetDefaultLclTranslation(row.translation);
        // An aimed camera gets its direction from the target node, so the same turn of 30 degrees
        // must not add to the roll here.
        if (row.aimed)
        {
            ZVyxNode* target = mManager->CreateNode("at");
            mScene->GetRootNode()->AddChild(target);
            node->SetLookAtNode(target);
        }
        const std::string path = PathOf("roll.tsq");
        ASSERT_TRUE(Export(path, false));
        ASSERT_NE(Load(path), nullptr);
        kfcameratsq* motion = nullptr;
        GetCameraMotionByNametsq(mDb, "eye", &motion);
        ASSERT_NE(motion, nullptr);
        // Without animation the track holds a single key. The count is asserted before the untyped
        // values are read as floats.
        ASSERT_EQ(motion->roll.count, 1u);
        EXPECT_NEAR(static_cast<const float*>(motion->roll.values)[0], row.want, 1e-3)
            << row.rotation[0] << " " << row.rotation[1] << " at z " << row.translation[2];
        ReleaseCameraMotiontsq(&motion);
        Unload();
    }
}

// Checks the values in the file first and then the scene read back. Some values are not kept
// exactly by the format, so the second set of expectations follows from what the file holds, not
// from what was put in.
TEST_F(TsqSceneOptions, MaterialValuesAndTwoTurnedMapsRoundTrip)
{
    ZVyxMesh* cube = AddCube("box", false);
    ZVyxMaterial* shiny = Material("Shiny", 1, 0.5, 0.25);
    shiny->SetSpecularColor(ZVyxColor(0.6, 0.6, 0.6, 1));
    shiny->SetEmissiveColor(ZVyxColor(0.3, 0.15, 0.15, 1));
    shiny->SetShininessFactor(0.8);
    shiny->SetOpacityFactor(0.75);
    cube->InitMaterialIndices(eALL_SAME);
    cube->AddMaterial(shiny, 0);
    cube->InitTextureUVIndices(eBY_VERTICE);
    // One coordinate for each of the cube's eight control points.
    cube->InitTextureUV(8);
    for (int i = 0; i < 8; ++i)
        cube->GetTextureUV()[i] = ZgeVector2(i * 0.125, 1 - i * 0.125);
    // Layer 0 shows the second texture b, layer 1 the first, a, by polygon.
    ZVyxTexture* a = mManager->CreateTexture("a");
    a->SetFileName("a.bmp");
    a->SetDefaultScale(2, 2);
    a->SetDefaultTranslation(0.25, 0.1);
    a->SetDefaultRotation(0, 0, 30);
    ZVyxTexture* b = mManager->CreateTexture("b");
    b->SetFileName("b.bmp");
    b->SetDefaultScale(2, 1);
    b->SetDefaultTranslation(0.25, 0);
    b->SetDefaultAlpha(0.8);
    b->SetBlendMode(ZVyxTexture::eADDITIVE);
    cube->InitTextureIndices(eBY_POLYGON);
    // The order of these two calls fixes the indexes used below: a is 0 and b is 1.
    cube->AddTexture(a, 0);
    cube->AddTexture(b, 0);
    ZVyxLayerElementTexture* base = cube->GetLayer(0)->GetTextures();
    ASSERT_GE(cube->CreateLayer(), 1);
    ZVyxLayerElementTexture* over = cube->GetLayer(1)->GetOrCreateTextures();
    over->SetMappingMode(eBY_POLYGON);
    over->SetReferenceMode(eINDEX_TO_DIRECT);
    // The index array is emptied before one entry per polygon is added; entries left from before
    // would shift the polygons against their textures.
    base->GetIndexArray().Clear();
    for (int p = 0; p < cube->GetPolygonCount(); ++p)
    {
        base->GetIndexArray().Add(1);
        // The upper layer gets indexes only and no textures of its own: its 0 stands for a in the
        // list filled by AddTexture.
        over->GetIndexArray().Add(0);
    }

    const std::string path = PathOf("maps.tsq");
    ASSERT_TRUE(Export(path, false));
    ASSERT_NE(Load(path), nullptr);
    materialtsq* record = nullptr;
    GetMaterialByNametsq(mDb, "1.Mat0T0T1", &record);
    ASSERT_NE(record, nullptr);
    // The file holds half the shininess, 0.8 / 2 = 0.4, and the reader doubles it again to 0.8.
    EXPECT_FLOAT_EQ(record->shininess, 0.4f);
    // Three quarters of the specular 0.6 give 0.45.
    EXPECT_FLOAT_EQ(record->shin2pct, 0.45f);
    // The file stores transparency where the scene has opacity: 1 - 0.75 = 0.25.
    EXPECT_FLOAT_EQ(record->transparency, 0.25f);
    // The file has one number for self-illumination; 0.2 is the mean of the emissive 0.3, 0.15 and
    // 0.15, so its tint is not stored.
    EXPECT_FLOAT_EQ(record->selfilpct, 0.2f);
    EXPECT_EQ(record->twoside, 1);
    // The first map holds a, which layer 1 shows, and the second map holds b, which layer 0 shows.
    EXPECT_STREQ(record->texmap.name, "a.bmp");
    EXPECT_FLOAT_EQ(record->texmap.percent, 1.0f);
    // Rotation changes its sign on the way into the file: 30 degrees are stored as -30.
    EXPECT_FLOAT_EQ(record->texmap.angle, -30.0f);
    EXPECT_STREQ(record->tex2map.name, "b.bmp");
    EXPECT_FLOAT_EQ(record->tex2map.percent, 0.4f); // additive: half its alpha
    // The file's offset is not the texture's translation: with a scale of 2, a translation of 0.25
    // is stored as -0.375, and reading turns it back into 0.25.
    EXPECT_FLOAT_EQ(record->tex2map.uoffset, -0.375f);
    EXPECT_FLOAT_EQ(record->tex2map.angle, 0.0f);
    ReleaseMaterialtsq(&record);
    Unload();

    ZVyxScene* scene = nullptr;
    ASSERT_TRUE(Import(path, scene)) << mReadReport;
    ZVyxMesh* mesh = MeshOf(Find(scene->GetRootNode(), "box"));
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(mesh->GetMaterialCount(0), 1);
    ZVyxMaterial* material = mesh->GetMaterial(0, 0);
    EXPECT_NEAR(material->GetShininessFactor(), 0.8, 1e-6);
    EXPECT_NEAR(material->GetOpacityFactor(), 0.75, 1e-6);
    // Specular comes back as 0.6 * 0.45 * 4 / 3 = 0.36 and not as 0.6, because the stored strength
    // is applied to a colour that already has it.
    EXPECT_NEAR(material->GetSpecularColor().mRed, 0.6 * 0.45 * 4 / 3, 1e-6);
    // Emissive is rebuilt as diffuse times self-illumination: 0.5 * 0.2 = 0.1 in green, where the
    // source had 0.15.
    EXPECT_NEAR(material->GetEmissiveColor().mGreen, 0.5 * 0.2, 1e-3); // 24-bit diffuse
    ASSERT_EQ(mesh->GetTextureCount(0), 2);
    ASSERT_GE(mesh->GetLayerCount(), 2);
    const ZVyxLayerElementTexture* second = mesh->GetLayer(1)->GetTextures();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->GetBlendMode(), int(ZVyxTexture::eADDITIVE));
    ASSERT_NE(mesh->GetLayer(1)->GetUVs(), nullptr);
    // Layer 1 has texture coordinates by corner: 12 triangles with three corners each give 36
    // indexes.
    EXPECT_EQ(mesh->GetLayer(1)->GetUVs()->GetIndexArray().GetCount(), 36);
    ASSERT_EQ(second->GetIndexArray().GetCount(), mesh->GetPolygonCount());
    const ZVyxLayerElementTexture* first = mesh->GetLayer(0)->GetTextures();
    for (int p = 0; p < mesh->GetPolygonCount(); ++p)
    {
        // Layer 0 finds its texture through the mesh, layer 1 through the direct array of its own
        // element. Both must lead to the texture the polygon had before writing.
        const std::string shown = mesh->GetTexture(first->GetIndexArray()[p], 0)->GetFileName();
        const std::string under = second->GetDirectArray()[second->GetIndexArray()[p]]->GetFileName();
        // Only the last five characters are compared, the length of "b.bmp", so a folder put in
        // front of the name does not matter.
        EXPECT_EQ(shown.substr(shown.size() - 5), "b.bmp") << p;
        EXPECT_EQ(under.substr(under.size() - 5), "a.bmp") << p;
    }
    // a's placement comes back whole: a turn about the centre with an even scale.
    ZVyxTexture* backA = second->GetDirectArray()[second->GetIndexArray()[0]];
    EXPECT_NEAR(backA->GetDefaultRotationW(), 30.0, 1e-4);
    EXPECT_NEAR(backA->GetDefaultTranslationU(), 0.25, 1e-5);
    EXPECT_NEAR(backA->GetDefaultTranslationV(), 0.1, 1e-5);
    EXPECT_NEAR(backA->GetDefaultScaleU(), 2.0, 1e-6);
    ZVyxTexture* backB = mesh->GetTexture(first->GetIndexArray()[0], 0);
    EXPECT_NEAR(backB->GetDefaultTranslationU(), 0.25, 1e-5);
    // The half percentage written for an additive texture is read as it stands, so 0.8 comes back
    // as 0.4.
    EXPECT_NEAR(backB->GetDefaultAlpha(), 0.4, 1e-6);
}

// A percentage that is NaN or infinite must not make the read fail, and must not reach the
// material's colours or factors. The last row holds an ordinary 0.5 to show that valid values are
// still taken.
TEST_F(TsqSceneOptions, PercentagesThatAreNoNumbersAreNotTaken)
{
    // A material laid by hand with one float percentage that is no number, and a triangle of it.
    using namespace tsqtest;
    const float nan = std::nanf(""), inf = std::numeric_limits<float>::infinity();
    // One percentage is tried at a time, so a failure points to a single chunk; the tag is printed
    // in hexadecimal with the message.
    const struct
    {
        uint16_t tag;
        float value;
    } kRows[] = {{MAT_SELF_ILPCT, nan}, {MAT_SELF_ILPCT, inf}, {MAT_SHIN2PCT, nan}, {MAT_SHIN2PCT, -inf},
                 {MAT_SHININESS, nan},  {MAT_TRANSPARENCY, inf}, {MAT_SELF_ILPCT, 0.5f}};
    for (const auto& row : kRows)
    {
        // 128 of 255 is about 0.502 in each channel. Both colours need to be other than black, or
        // a strength multiplied into them could hardly be told from none.
        const Bytes grey = Chunk(COLOR_24, {U8(128), U8(128), U8(128)});
        const Bytes material = Chunk(MAT_ENTRY, {Chunk(MAT_NAME, {Str("Odd")}), Chunk(MAT_DIFFUSE, {grey}),
                                                 Chunk(MAT_SPECULAR, {grey}),
                                                 Chunk(row.tag, {Chunk(FLOAT_PERCENTAGE, {F32(row.value)})})});
        const Bytes points = Chunk(POINT_ARRAY, {U16(3), F32(0), F32(0), F32(0), F32(1), F32(0), F32(0), F32(0), F32(1), F32(0)});
        const Bytes faces = Chunk(FACE_ARRAY, {U16(1), U16(0), U16(1), U16(2), U16(7),
                                               Chunk(MSH_MAT_GROUP, {Str("Odd"), U16(1), U16(0)})});
        const Bytes object = Chunk(NAMED_OBJECT, {Str("tri"), Chunk(N_TRI_OBJECT, {points, faces})});
        const std::string path = PathOf("odd.tsq");
        WriteBytes(path, Chunk(M3DMAGIC, {Chunk(MDATA, {material, object})}));
        ZVyxScene* scene = nullptr;
        ASSERT_TRUE(Import(path, scene)) << mReadReport;
        ZVyxMesh* mesh = MeshOf(Find(scene->GetRootNode(), "tri"));
        ASSERT_NE(mesh, nullptr);
        // The triangle's group names the material, so exactly one must be attached before its
        // values can be looked at.
        ASSERT_EQ(mesh->GetMaterialCount(0), 1);
        const ZVyxMaterial* back = mesh->GetMaterial(0, 0);
        for (const ZVyxColor& c : {back->GetSpecularColor(), back->GetEmissiveColor()})
            for (double v : {c.mRed, c.mGreen, c.mBlue})
                EXPECT_TRUE(std::isfinite(v)) << std::hex << row.tag << " " << row.value;
        EXPECT_TRUE(std::isfinite(back->GetShininessFactor())) << std::hex << row.tag;
        EXPECT_TRUE(std::isfinite(back->GetOpacityFactor())) << std::hex << row.tag;
        // Only the ordinary row has a value to compare: 128 / 255 * 0.5 is about 0.251, the
        // diffuse grey times the self-illumination.
        if (row.value == 0.5f) { EXPECT_NEAR(back->GetEmissiveColor().mRed, 128 / 255.0 * 0.5, 1e-6); }
    }
}

// The list of materials found by name must start empty with each file. If it were kept, "two"
// would get the red material of the first file.
TEST_F(TsqSceneOptions, OneReaderTwiceLooksUpOnlyTheSecondFilesMaterials)
{
    // The first file holds material "Mat"; the second names "Mat" in a face group but holds no
    // such material: nothing of the first read may stand in for it.
    const std::string first = PutDatabase("first.tsq", [](databasetsq* db) {
        materialtsq* material = nullptr;
        InitMaterialtsq(&material);
        std::snprintf(material->name, sizeof material->name, "Mat");
        material->diffuse = {1.0f, 0.0f, 0.0f};
        PutMaterialtsq(db, material);
        ReleaseMaterialtsq(&material);
        PutTriangle(db, "one", "Mat");
    });
    // Uses the same group name without putting a material in the database, so there is nothing in
    // this file for the name to lead to.
    const std::string second = PutDatabase("second.tsq", [](databasetsq* db) { PutTriangle(db, "two", "Mat"); });
    // The reader has to be the same object for both files, as only then could something be carried
    // over from the first read.
    ZVyxReaderTSQ reader(mManager);
    ZStreamOptionstsq options;
    // Both files into one scene, where the first file's material could be attached.
    ASSERT_TRUE(reader.FileOpen(first.c_str()));
    ASSERT_TRUE(reader.Read(mScene, &options));
    ASSERT_TRUE(reader.FileOpen(second.c_str()));
    ASSERT_TRUE(reader.Read(mScene, &options));
    ZVyxMesh* one = MeshOf(Find(mScene->GetRootNode(), "one"));
    ZVyxMesh* two = MeshOf(Find(mScene->GetRootNode(), "two"));
    ASSERT_NE(one, nullptr);
    ASSERT_NE(two, nullptr);
    // Checked after the second read, so it also shows that the first mesh keeps its material.
    EXPECT_EQ(one->GetMaterialCount(0), 1);
    EXPECT_EQ(two->GetMaterialCount(0), 0);
}
} // namespace
