// TSQ keyframer records: sampled by the writer, turned back into hierarchy and curves by the reader.
#include "ObjTestSupport.h"
#include "TsqExchangeFixture.h"
#include "sdk/formats/tsq/ZTsqFormat.h"
#include "sdk/formats/tsq/ZVyxReaderTSQ.h"
#include "sdk/formats/tsq/ZVyxWriterTSQ.h"
#include "sdk/scene/ZVyxCamera.h"
#include "sdk/scene/ZVyxLight.h"
#include "sdk/scene/ZVyxTakeNode.h"
#include "sdk/scene/ZVyxTexture.h"
#include "tests/support/SceneFixture.h"
#include "tsqftk/tsqftk.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>
#include <cstring>

namespace
{
using namespace vyxtest;
using namespace vyxplugins_200602_ZBaselib;

// Converts between the radians of the file's rotation keys and the degrees of the scene's
// rotations and angles of view.
constexpr double kPi = 3.14159265358979323846;

// Frames are counted at 30 a second, so Frame(30) is one second and a curve from Frame(0) to
// Frame(30) covers 31 whole frames. The sampling tests rely on the writer stepping at this same
// rate: it is what makes key k fall on frame k.
ZTime Frame(int frame)
{
    ZTime t;
    t.SetTime(0, 0, 0, frame, 0, 6);
    return t;
}

// Keys are linear, so the value at every frame between two keys can be worked out by hand: 0 at
// frame 0 and 90 at frame 30 give 3 degrees a frame. The value is narrowed to float on the way in,
// one reason why comparisons after a round trip allow a tolerance.
void AddKey(ZFCurve* curve, int frame, double value)
{
    vyxplugins_200602_ZFCurve::ZFCurveKey key;
    key.Set(Frame(frame), float(value), vyxplugins_200602_ZFCurve::KFCURVE_INTERPOLATION_LINEAR);
    curve->KeyAdd(Frame(frame), key);
}

// A keyframer record as another program would put it: position keys at the frames given, one
// rotation key per turn (angle, file axis).
struct MotionRow
{
    // The three names are borrowed pointers: whatever they point to has to outlive the row until
    // WriteMotions has copied them into the toolkit's records.
    const char* name;
    // May be empty. When it is not, the reader names the node "name.instance", and other records
    // must use that joined form to name it as their parent.
    const char* instance;
    const char* parent;
    // One position key for each entry, in this order. The same frame may appear twice, which is
    // how the merging of keys is tested.
    std::vector<uint32_t> frames;
    // Turn k is put at frame k * 10 whatever the frames above say, and each turn is relative to
    // the one before it. An empty list gives a record with no rotation keys.
    std::vector<kfrotationtsq> turns;
    // In file axes and file units, like the mesh's points. The reader moves the points by it and
    // not the node.
    pointtsq pivot = {0.0f, 0.0f, 0.0f};
    keyheadertsq spline = {}; // flags and spline values of every position key
};

// Tests run in two directions. Some build mScene, Export it and look at the raw records through
// Load or at the scene that Import makes; others lay records with WriteMotions or PutDatabase and
// only Import them. Import reads into a new scene of the same manager, so the nodes of mScene stay
// valid and can be compared with what came back.
class TsqMotion : public tsqtest::TsqExchangeFixture
{
protected:
    // A node of the name under the parent, holding the attribute when one is given.
    ZVyxNode* AddNode(const char* name, ZVyxNodeAttribute* attribute, ZVyxNode* parent)
    {
        ZVyxNode* node = mManager->CreateNode(name);
        // Without an attribute the node is a plain group, which the writer records as a "$$$DUMMY"
        // whose instance is the node's name.
        if (attribute) node->SetNodeAttribute(attribute);
        parent->AddChild(node);
        return node;
    }
    // Writes mScene, and returns false when the file cannot be created or the writer refuses the
    // scene. With anim off each track gets a single key, even where the node has curves.
    bool Export(const std::string& path, bool anim = true)
    {
        ZVyxWriterTSQ writer(mManager);
        if (!writer.FileCreate(path.c_str())) return false;
        ZStreamOptionstsq options;
        options.SetOptionValue(ZStreamOptionstsq::eAnim, anim ? 1 : 0);
        return writer.Write(mScene, &options);
    }
    // The records, and with box a one-triangle mesh "Box" with points (1, 2, 3), (0, 0, 0), (0, 1, 0).
    std::string WriteMotions(const std::vector<MotionRow>& rows, bool box = false)
    {
        // The file name is fixed, so a second call in the same test replaces the first file; a
        // test must import one file before it writes the next. The lambda may capture by reference
        // because PutDatabase runs it before returning.
        return PutDatabase("motion.tsq", [&](databasetsq* db) {
            if (box)
            {
                meshtsq* mesh = nullptr;
                InitMeshtsq(&mesh, 3, 1, 0xffff);
                std::snprintf(mesh->name, sizeof mesh->name, "Box");
                mesh->vertices[0] = {1.0f, 2.0f, 3.0f};
                mesh->vertices[1] = {0.0f, 0.0f, 0.0f};
                mesh->vertices[2] = {0.0f, 1.0f, 0.0f};
                mesh->faces[0] = {0, 1, 2, 7};
                // Three rows of an unturned, unscaled frame and then a zero origin. With it the
                // mesh's own matrix adds nothing, and only the pivot, the change of axes and the
                // unit scale move the points.
                const float identity[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
                std::memcpy(mesh->matrix, identity, sizeof identity);
                // The put has to come before the release: the local mesh is gone by the time
                // PutDatabase writes the file.
                PutMeshtsq(db, mesh);
                ReleaseMeshtsq(&mesh);
            }
            for (const MotionRow& row : rows)
            {
                kfmeshtsq* m = nullptr;
                const uint32_t turns = uint32_t(row.turns.size());
                // The counts size the key arrays, so the loops below must fill no more than
                // frames.size() position keys and turns.size() rotation keys. The scaling track
                // gets one key.
                InitObjectMotiontsq(&m, uint32_t(row.frames.size()), turns, 1, 0, 0);
                std::snprintf(m->name, sizeof m->name, "%s", row.name);
                std::snprintf(m->instance, sizeof m->instance, "%s", row.instance);
                std::snprintf(m->parent, sizeof m->parent, "%s", row.parent);
                m->pivot = row.pivot;
                for (size_t k = 0; k < row.frames.size(); ++k)
                {
                    // The whole header is copied first and its time set afterwards. The other way
                    // round the copy would put every key back at the time held in spline, which is
                    // 0 by default.
                    m->pos.keys[k] = row.spline;
                    m->pos.keys[k].time = row.frames[k];
                    // Key k stands at x = k, so the keys of a track differ from each other and a
                    // curve made from them is not flat. The values are an untyped pointer, and the
                    // cast has to match the kind of track.
                    static_cast<pointtsq*>(m->pos.values)[k] = {float(k), 0.0f, 0.0f};
                }
                for (uint32_t k = 0; k < turns; ++k)
                {
                    m->rot.keys[k].time = k * 10;
                    static_cast<kfrotationtsq*>(m->rot.values)[k] = row.turns[k];
                }
                // A unit scaling, so that the record itself does not change the size of anything.
                static_cast<pointtsq*>(m->scale.values)[0] = {1.0f, 1.0f, 1.0f};
                PutObjectMotiontsq(db, m);
                ReleaseObjectMotiontsq(&m);
            }
        });
    }
};

// Builds grp, wheel and hub, one below the other, and checks the exported records through the
// toolkit instead of the reader, so that an error made alike by writer and reader cannot cancel
// out. The same scene is exported with and without animation.
TEST_F(TsqMotion, WrittenRecordsCarryParentsAndPerFrameKeysInFileAxes)
{
    ZVyxNode* group = mManager->CreateNode("grp");
    mScene->GetRootNode()->AddChild(group);
    // Scene (x, y, z) is file (x, -z, y), as the file is Z up: (1, 2, 3) is expected below as (1,
    // -3, 2).
    group->SetDefaultLclTranslation(ZgeTVector(1, 2, 3));
    group->SetDefaultLclScaling(ZgeTVector(0, 0, 0));
    AddCube("wheel", false, group);
    ZVyxNode* wheel = group->GetChild(0);
    // Scaling swaps axes like a position but takes no sign: (2, 3, 4) is expected in the file as
    // (2, 4, 3).
    wheel->SetDefaultLclScaling(ZgeTVector(2, 3, 4));
    AddCube("hub", false, wheel);
    ZVyxTakeNode* take = wheel->GetCurrentTakeNode();
    // The curve holds 90 degrees throughout, so the pose never changes. Rotation keys are relative
    // to the one before, so the first has to carry the whole turn and the other thirty none.
    AddKey(take->GetLclRotationX(), 0, 90);
    AddKey(take->GetLclRotationX(), 30, 90); // a last key at one second: frames 0 to 30

    struct Row
    {
        bool anim;
        uint32_t wheelKeys;
        // The length written is the last sampled frame, 30, when animated; the still file is
        // expected to give 100.
        int32_t length;
    } rows[] = {{true, 31, 30}, {false, 1, 100}};
    for (const Row& row : rows)
    {
        const std::string path = PathOf(row.anim ? "anim.tsq" : "still.tsq");
        ASSERT_TRUE(Export(path, row.anim));
        ASSERT_NE(Load(path), nullptr);
        // An assert and not an expect, because the records are fetched by index below. They come
        // in hierarchy order: the parent before its child.
        ASSERT_EQ(GetObjectMotionCounttsq(mDb), 3u);
        kfmeshtsq* m = nullptr;
        GetObjectMotionByIndextsq(mDb, 0, &m);
        ASSERT_NE(m, nullptr);
        EXPECT_STREQ(m->name, "$$$DUMMY");
        EXPECT_STREQ(m->instance, "grp");
        EXPECT_STREQ(m->parent, "");
        // A dummy has no mesh to take a size from; its box is one unit wide and centred on the
        // origin.
        EXPECT_FLOAT_EQ(m->boxmin.x, -0.5f);
        EXPECT_FLOAT_EQ(m->boxmax.z, 0.5f);
        // The group has no curves, so one key is enough even in the animated export. Sampling is
        // decided node by node.
        ASSERT_EQ(m->pos.count, 1u);
        const pointtsq* p = static_cast<const pointtsq*>(m->pos.values);
        EXPECT_FLOAT_EQ(p[0].x, 1.0f);
        EXPECT_FLOAT_EQ(p[0].y, -3.0f);
        EXPECT_FLOAT_EQ(p[0].z, 2.0f);
        const pointtsq* s = static_cast<const pointtsq*>(m->scale.values);
        EXPECT_FLOAT_EQ(s[0].x, 1.0f); // a vanishing scaling is written as none
        EXPECT_FLOAT_EQ(s[0].y, 1.0f);
        ReleaseObjectMotiontsq(&m);

        GetObjectMotionByIndextsq(mDb, 1, &m);
        ASSERT_NE(m, nullptr);
        EXPECT_STREQ(m->name, "wheel");
        // A dummy is named as a parent by "$$$DUMMY." and its instance, since all dummies share
        // one record name. The hub's parent further down is a mesh and goes by its plain name.
        EXPECT_STREQ(m->parent, "$$$DUMMY.grp");
        ASSERT_EQ(m->rot.count, row.wheelKeys);
        // Only the rotation has a curve, yet the position is sampled at every frame as well.
        ASSERT_EQ(m->pos.count, row.wheelKeys);
        const kfrotationtsq* r = static_cast<const kfrotationtsq*>(m->rot.values);
        for (uint32_t k = 0; k < m->rot.count; ++k)
        {
            EXPECT_EQ(m->rot.keys[k].time, k);
            EXPECT_EQ(m->rot.keys[k].rflags, 7u);
            // The first key turns 90 degrees about X, every later one is no turn.
            EXPECT_NEAR(r[k].angle, k == 0 ? -kPi / 2 : 0.0, 1e-5) << k;
            EXPECT_NEAR(r[k].x, k == 0 ? 1.0 : -1.0, 1e-5) << k;
            EXPECT_NEAR(r[k].y, 0.0, 1e-5) << k;
        }
        s = static_cast<const pointtsq*>(m->scale.values);
        EXPECT_FLOAT_EQ(s[0].x, 2.0f);
        EXPECT_FLOAT_EQ(s[0].y, 4.0f);
        EXPECT_FLOAT_EQ(s[0].z, 3.0f);
        ReleaseObjectMotiontsq(&m);

        GetObjectMotionByIndextsq(mDb, 2, &m);
        ASSERT_NE(m, nullptr);
        EXPECT_STREQ(m->name, "hub");
        EXPECT_STREQ(m->parent, "wheel");
        ReleaseObjectMotiontsq(&m);

        kfsetstsq* sets = nullptr;
        GetKfSetstsq(mDb, &sets);
        ASSERT_NE(sets, nullptr);
        EXPECT_EQ(sets->animlength, row.length);
        ReleaseKfSetstsq(&sets);
        // Drops this round's database and closes its file before the next round exports again and
        // Load fills mDb anew.
        Unload();
    }
}

// Compares global transforms and not curves, because the writer samples every frame and the reader
// builds new curves from the samples: the keys may differ as long as each node stands in the same
// place.
TEST_F(TsqMotion, RoundTripKeepsGlobalTransformsAtEveryFrame)
{
    // A dummy turning about two axes, a mesh below it with motion of its own, a dummy below that.
    ZVyxNode* rig = mManager->CreateNode("rig");
    mScene->GetRootNode()->AddChild(rig);
    ZVyxTakeNode* take = rig->GetCurrentTakeNode();
    AddKey(take->GetLclRotationX(), 0, 0);
    AddKey(take->GetLclRotationX(), 29, 170);
    AddKey(take->GetLclRotationY(), 0, 10);
    AddKey(take->GetLclRotationY(), 29, -80);
    // Only Z is keyed; X and Y stay at their defaults and have to come through the sampling
    // unchanged.
    AddKey(take->GetLclTranslationZ(), 0, 1);
    AddKey(take->GetLclTranslationZ(), 29, 7);
    AddCube("arm", false, rig);
    ZVyxNode* arm = rig->GetChild(0);
    arm->SetDefaultLclTranslation(ZgeTVector(0, 3, 0));
    arm->SetDefaultLclScaling(ZgeTVector(1, 2, 1));
    take = arm->GetCurrentTakeNode();
    AddKey(take->GetLclRotationZ(), 0, 0);
    AddKey(take->GetLclRotationZ(), 29, 120);
    // The tip has no motion of its own. It moves only with rig and arm, so a wrong parent or a
    // wrong order of the two turns shows up here first.
    ZVyxNode* tip = mManager->CreateNode("tip");
    arm->AddChild(tip);
    tip->SetDefaultLclTranslation(ZgeTVector(2, 0, -1));

    const std::string path = PathOf("round.tsq");
    ASSERT_TRUE(Export(path));
    ZVyxScene* scene = nullptr;
    ASSERT_TRUE(Import(path, scene)) << mReadReport;
    // The dummies come back under the joined "$$$DUMMY.instance" name, while the mesh keeps its
    // plain one. This array and the one below must stay in the same order, as they are compared
    // index by index.
    ZVyxNode* back[3] = {Find(scene->GetRootNode(), "$$$DUMMY.rig"), Find(scene->GetRootNode(), "arm"),
                         Find(scene->GetRootNode(), "$$$DUMMY.tip")};
    ZVyxNode* source[3] = {rig, arm, tip};
    for (ZVyxNode* node : back)
        ASSERT_NE(node, nullptr);
    EXPECT_EQ(back[1]->GetParent(), back[0]);
    EXPECT_EQ(back[2]->GetParent(), back[1]);
    EXPECT_STREQ(scene->GetCurrentTakeName(), "default take");
    // One key for each of the frames 0 to 29, where the source curve had two.
    EXPECT_EQ(back[0]->GetCurrentTakeNode()->GetLclRotationX()->KeyGetCount(), 30);
    for (int frame = 0; frame < 30; ++frame)
        for (int n = 0; n < 3; ++n)
        {
            const ZgeAffineMatrix want = source[n]->GetGlobalFromCurrentTake(Frame(frame));
            const ZgeAffineMatrix got = back[n]->GetGlobalFromCurrentTake(Frame(frame));
            for (int r = 0; r < 4; ++r)
                for (int c = 0; c < 3; ++c)
                    ASSERT_NEAR(got.Get(r, c), want.Get(r, c), 1e-3) << "node " << n << " frame " << frame << " [" << r << "," << c << "]";
        }
    // The mesh's points stand where they stood in the world, at a frame other than the first.
    ZVyxMesh* mesh = MeshOf(back[1]);
    ASSERT_NE(mesh, nullptr);
    const ZgeAffineMatrix place = back[1]->GetGlobalFromCurrentTake(Frame(17));
    const ZgeAffineMatrix before = arm->GetGlobalFromCurrentTake(Frame(17));
    // Each point read back has to coincide with one of the cube's eight corners. The search goes
    // over all of them, so the test does not depend on the order in which the reader lays out its
    // control points.
    for (int i = 0; i < mesh->GetControlPointCount(); ++i)
    {
        const ZgeTVector got = place.TransformPoint(mesh->GetControlPoints()[i]);
        bool matched = false;
        for (int j = 0; j < 8; ++j)
        {
            const ZgeTVector e = before.TransformPoint(MeshOf(arm)->GetControlPoints()[j]);
            matched = matched || (std::fabs(got[0] - e[0]) < 1e-3 && std::fabs(got[1] - e[1]) < 1e-3 &&
                                  std::fabs(got[2] - e[2]) < 1e-3);
        }
        EXPECT_TRUE(matched) << i;
    }
}

// The holder's turn must neither reach the records nor be lost. The test looks at the file first,
// where the holder's content stands in its own axes, and then at the scene read back, where a
// "Vyx_Root" has to carry the turn again.
TEST_F(TsqMotion, AReferenceNodesTurnStaysOnWhatItHolds)
{
    // A Z-up scene held by a "Vyx_Root" that turns it to Y up, as a Z-up host exports it: the
    // file is Z up, so what the holder holds is written in its own axes, the offset of the mesh
    // in its points; read back and taken in the file's axes, every node stands where it stood.
    ZVyxNode* holder = mManager->CreateNode("Vyx_Root");
    mScene->GetRootNode()->AddChild(holder);
    // A turn of -90 degrees about X takes the Z axis (0, 0, 1) to (0, 1, 0), so that what was up
    // in the held scene is up in the outer one.
    holder->SetDefaultLclRotation(ZgeTVector(-90, 0, 0));
    ZVyxNode* rig = mManager->CreateNode("rig");
    holder->AddChild(rig);
    rig->SetDefaultLclTranslation(ZgeTVector(1, 2, 3));
    ZVyxTakeNode* take = rig->GetCurrentTakeNode();
    // X and Z turn together, and at frame 0 the curves give 30 degrees about Z where the default
    // rotation is zero. A writer that placed the mesh by the defaults would therefore miss the
    // points checked below.
    AddKey(take->GetLclRotationX(), 0, 0);
    AddKey(take->GetLclRotationX(), 29, 90);
    AddKey(take->GetLclRotationZ(), 0, 30);
    AddKey(take->GetLclRotationZ(), 29, -60);
    AddCube("arm", false, rig);
    ZVyxNode* arm = rig->GetChild(0);
    arm->SetDefaultLclTranslation(ZgeTVector(0, 4, 0));
    // The geometric offset applies to the arm's mesh alone and not to the tip below it. The writer
    // has to put it into the points: in the arm's motion it would displace the tip too.
    arm->SetGeometricTranslation(0, ZgeTVector(0, 0, 1));
    arm->SetGeometricRotation(0, ZgeTVector(90, 0, 0));
    arm->SetGeometricScaling(0, ZgeTVector(1, 1, 3));
    ZVyxNode* tip = mManager->CreateNode("tip");
    arm->AddChild(tip);
    tip->SetDefaultLclTranslation(ZgeTVector(2, 0, -1));

    const std::string path = PathOf("held.tsq");
    ASSERT_TRUE(Export(path));
    ASSERT_NE(Load(path), nullptr);
    kfmeshtsq* motion = nullptr;
    // The first record is already the rig's: the holder gets none of its own.
    GetObjectMotionByIndextsq(mDb, 0, &motion);
    ASSERT_NE(motion, nullptr);
    EXPECT_STREQ(motion->instance, "rig");
    // A copy, so it can still be read after the motion is released. The position is (1, 2, 3) as
    // set on the rig; without the holder the change of axes would have made it (1, -3, 2).
    const pointtsq at = static_cast<pointtsq*>(motion->pos.values)[0];
    EXPECT_FLOAT_EQ(at.x, 1.0f);
    EXPECT_FLOAT_EQ(at.y, 2.0f);
    EXPECT_FLOAT_EQ(at.z, 3.0f);
    ReleaseObjectMotiontsq(&motion);
    meshtsq* mesh = nullptr;
    GetMeshByNametsq(mDb, "arm", &mesh);
    ASSERT_NE(mesh, nullptr);
    const ZgeAffineMatrix offset(ZgeTVector(0, 0, 1), ZgeTVector(90, 0, 0), ZgeTVector(1, 1, 3));
    // Placed by the keys at frame 0, which differ from the defaults.
    const ZgeAffineMatrix inFile =
        holder->GetGlobalFromCurrentTake(Frame(0)).Inverse() * arm->GetGlobalFromCurrentTake(Frame(0)) * offset;
    // Here the points are compared by index, so this also requires the writer to keep the order of
    // the control points.
    for (int i = 0; i < 8; ++i)
    {
        const ZgeTVector want = inFile.TransformPoint(MeshOf(arm)->GetControlPoints()[i]);
        EXPECT_NEAR(mesh->vertices[i].x, want[0], 1e-5) << i;
        EXPECT_NEAR(mesh->vertices[i].y, want[1], 1e-5) << i;
        EXPECT_NEAR(mesh->vertices[i].z, want[2], 1e-5) << i;
    }
    ReleaseMeshtsq(&mesh);
    Unload();

    ZVyxScene* scene = nullptr;
    ASSERT_TRUE(Import(path, scene)) << mReadReport;
    // Import leaves the scene turned for Y up; this call takes it back to the file's axes under a
    // "Vyx_Root". The nodes are found by their plain names afterwards, without the "$$$DUMMY."
    // prefix that Import alone gives them.
    TakeTsqSceneInFileAxes(*scene);
    ASSERT_EQ(scene->GetRootNode()->GetChildCount(), 1);
    ZVyxNode* top = scene->GetRootNode()->GetChild(0);
    EXPECT_STREQ(top->GetNameWithoutPrefix().Buffer(), "Vyx_Root");
    ZVyxNode* back[3] = {Find(top, "rig"), Find(top, "arm"), Find(top, "tip")};
    ZVyxNode* source[3] = {rig, arm, tip};
    for (ZVyxNode* node : back)
        ASSERT_NE(node, nullptr);
    EXPECT_EQ(back[0]->GetParent(), top);
    EXPECT_EQ(back[1]->GetParent(), back[0]);
    EXPECT_EQ(back[2]->GetParent(), back[1]);
    // The first frame, one between the keys of the source, and the last.
    for (int frame : {0, 17, 29})
        for (int n = 0; n < 3; ++n)
        {
            const ZgeAffineMatrix want = source[n]->GetGlobalFromCurrentTake(Frame(frame));
            const ZgeAffineMatrix got = back[n]->GetGlobalFromCurrentTake(Frame(frame));
            for (int r = 0; r < 4; ++r)
                for (int c = 0; c < 3; ++c)
                    EXPECT_NEAR(got.Get(r, c), want.Get(r, c), 1e-4) << "node " << n << " frame " << frame << " [" << r << "," << c << "]";
        }
    // The points stand where the offset placed them.
    const ZgeAffineMatrix was = arm->GetGlobalFromCurrentTake(Frame(17)) * offset;
    // No offset on this side: the points read back already contain it, while the source's points
    // need it applied before the node's transform.
    const ZgeAffineMatrix now = back[1]->GetGlobalFromCurrentTake(Frame(17));
    ASSERT_EQ(MeshOf(back[1])->GetControlPointCount(), 8);
    for (int i = 0; i < 8; ++i)
    {
        const ZgeTVector want = was.TransformPoint(MeshOf(arm)->GetControlPoints()[i]);
        const ZgeTVector got = now.TransformPoint(MeshOf(back[1])->GetControlPoints()[i]);
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(got[c], want[c], 1e-4) << i;
    }
}

// Covers three rules of reading keys: turns add up along the track, keys on the same frame become
// one, and spline values count only where their flag is set. A record with a single key is checked
// at the end.
TEST_F(TsqMotion, TurnsAccumulateAndKeysOfOneFrameMerge)
{
    // Two quarter turns about the file's Z: a quarter, then a half turn about the scene's Y.
    const kfrotationtsq quarter{float(kPi / 2), 0.0f, 0.0f, 1.0f};
    // Four position keys with frame 10 twice, and turns at frames 0, 10 and 20. The turns are
    // none, a quarter and another quarter, which add up to 0, 90 and 180 degrees about the file's
    // Z.
    const std::string path = WriteMotions({{"spin", "", "", {0, 10, 10, 20}, {{0.0f, -1.0f, 0.0f, 0.0f}, quarter, quarter}},
                                           {"still", "", "", {5}, {quarter}}});
    ZVyxScene* scene = nullptr;
    ASSERT_TRUE(Import(path, scene)) << mReadReport;
    ZVyxNode* spin = Find(scene->GetRootNode(), "spin");
    ASSERT_NE(spin, nullptr);
    // Four keys in the file, three on the curve, since the two at frame 10 have merged.
    EXPECT_EQ(spin->GetCurrentTakeNode()->GetLclTranslationX()->KeyGetCount(), 3);
    // A positive turn about the file's Z comes out negative about the scene's Y, here -90 for each
    // quarter.
    const double angles[] = {0.0, -90.0, -180.0};
    for (int k = 0; k < 3; ++k)
    {
        ZgeAffineMatrix want;
        want.SetR(ZgeTVector(0, angles[k], 0));
        const ZgeAffineMatrix got = spin->GetGlobalFromCurrentTake(Frame(k * 10));
        // Only the turning part is compared: the node also moves along X in the meantime, which
        // the wanted matrix does not contain.
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(got.Get(r, c), want.Get(r, c), 1e-5) << k;
    }
    // Tension, continuity and bias are read where the key's flags say they are stored.
    struct Spline
    {
        uint32_t flags;
        float tension, continuity, bias;
    } splines[] = {{0x0005, 0.5f, 0.0f, 0.25f}, {0x0002, 0.0f, 0.75f, 0.0f}, {0x0007, 0.5f, 0.75f, 0.25f}};
    for (const Spline& spline : splines)
    {
        MotionRow row{"tcb", "", "", {0, 5}, {}};
        // The header holds all three values each time and only the flags change. With 0x0005 the
        // 0.75 of continuity is present in the struct but has to be read as 0.
        row.spline = {0, spline.flags, 0.5f, 0.75f, 0.25f, 0.0f, 0.0f};
        ZVyxScene* tcbScene = nullptr;
        ASSERT_TRUE(Import(WriteMotions({row}), tcbScene)) << mReadReport;
        ZFCurve* curve = Find(tcbScene->GetRootNode(), "tcb")->GetCurrentTakeNode()->GetLclTranslationX();
        ASSERT_EQ(curve->KeyGetCount(), 2);
        // Slots 0, 1 and 2 of a key's data hold tension, continuity and bias. The second key is
        // the one checked.
        EXPECT_FLOAT_EQ(curve->KeyGetDataFloat(1, 0), spline.tension) << spline.flags;
        EXPECT_FLOAT_EQ(curve->KeyGetDataFloat(1, 1), spline.continuity) << spline.flags;
        EXPECT_FLOAT_EQ(curve->KeyGetDataFloat(1, 2), spline.bias) << spline.flags;
    }

    // A single key gives the defaults and no curve.
    ZVyxNode* still = Find(scene->GetRootNode(), "still");
    ASSERT_NE(still, nullptr);
    EXPECT_EQ(still->GetCurrentTakeNode()->GetLclRotationY()->KeyGetCount(), 0);
    // The only key lies at frame 5 and not at 0, and still becomes the default: the file's quarter
    // turn is -90 degrees about the scene's Y.
    EXPECT_NEAR(still->GetDefaultLclRotation()[1], -90.0, 1e-4);
}

TEST_F(TsqMotion, AnInstanceNamesItsNodeAndItsPivotMovesThePoints)
{
    MotionRow row{"Box", "2", "", {0}, {}};
    // The pivot equals the mesh's first point, so that point has to land exactly on the node's
    // origin. The second, (0, 0, 0), becomes (-1, -2, -3) in the file, (-1, -3, 2) in scene axes
    // and (-2.54, -7.62, 5.08) once scaled.
    row.pivot = {1.0f, 2.0f, 3.0f};
    ZVyxScene* scene = nullptr;
    ASSERT_TRUE(Import(WriteMotions({row}, true), scene)) << mReadReport;
    ZVyxNode* node = Find(scene->GetRootNode(), "Box.2");
    ASSERT_NE(node, nullptr);
    ZVyxMesh* mesh = MeshOf(node);
    ASSERT_NE(mesh, nullptr);
    // Scale 2.54; the pivot (1, 2, 3) is (1, 3, -2) in scene axes.
    const double want[3][3] = {{0, 0, 0}, {-2.54, -7.62, 5.08}, {-2.54, -7.62, 2.54}};
    ASSERT_EQ(mesh->GetPolygonCount(), 1);
    for (int k = 0; k < 3; ++k)
    {
        // Looked up through the polygon's corners, so the test holds whatever order the control
        // points have.
        const ZgeTVector got = mesh->GetControlPoints()[mesh->GetPolygonVertex(0, k)];
        for (int a = 0; a < 3; ++a)
            EXPECT_NEAR(got[a], want[k][a], 1e-4) << k << "," << a;
    }
}

// Pins down two choices of the reader: the order of the nodes below the root, and which of several
// motions sharing a mesh's name receives the mesh.
TEST_F(TsqMotion, NodesKeepTheFileOrderAndAMeshGoesToTheFirstMotionOfItsName)
{
    // Meshes c, a, Box, b; motions Box.1, Box.2 below Box.1, b. Meshes without motion stand
    // under the root first, in file order; the motion nodes follow in theirs.
    const std::string path = PutDatabase("order.tsq", [](databasetsq* db) {
        for (const char* name : {"c", "a", "Box", "b"})
        {
            meshtsq* mesh = nullptr;
            InitMeshtsq(&mesh, 3, 1, 0xffff);
            std::snprintf(mesh->name, sizeof mesh->name, "%s", name);
            mesh->vertices[1] = {1.0f, 0.0f, 0.0f};
            mesh->vertices[2] = {0.0f, 1.0f, 0.0f};
            mesh->faces[0] = {0, 1, 2, 7};
            const float identity[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
            std::memcpy(mesh->matrix, identity, sizeof identity);
            PutMeshtsq(db, mesh);
            ReleaseMeshtsq(&mesh);
        }
        // The second record names its parent as "Box.1", the joined form; plain "Box" would not
        // tell the two instances apart.
        for (const MotionRow& row : {MotionRow{"Box", "1", "", {0}, {}}, MotionRow{"Box", "2", "Box.1", {0}, {}},
                                     MotionRow{"b", "", "", {0}, {}}})
        {
            kfmeshtsq* m = nullptr;
            InitObjectMotiontsq(&m, 1, 0, 1, 0, 0);
            std::snprintf(m->name, sizeof m->name, "%s", row.name);
            std::snprintf(m->instance, sizeof m->instance, "%s", row.instance);
            std::snprintf(m->parent, sizeof m->parent, "%s", row.parent);
            static_cast<pointtsq*>(m->scale.values)[0] = {1.0f, 1.0f, 1.0f};
            PutObjectMotiontsq(db, m);
            ReleaseObjectMotiontsq(&m);
        }
    });
    ZStreamOptionstsq options;
    // Without a reference node the objects are direct children of the root, so they can be counted
    // and compared by index.
    options.SetOptionValue(ZStreamOptionstsq::eCreateReferenceNode, 0);
    ZVyxScene* scene = nullptr;
    ASSERT_TRUE(Import(path, scene, nullptr, &options)) << mReadReport;
    ZVyxNode* root = scene->GetRootNode();
    const char* const top[] = {"c", "a", "Box.1", "b"};
    ASSERT_EQ(root->GetChildCount(), 4);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_STREQ(root->GetChild(i)->GetNameWithoutPrefix().Buffer(), top[i]) << i;
        EXPECT_NE(MeshOf(root->GetChild(i)), nullptr) << top[i];
    }
    ZVyxNode* second = Find(root, "Box.2");
    ASSERT_NE(second, nullptr);
    // Child 2 is Box.1, which received the mesh. Box.2 stands below it with no mesh of its own:
    // the mesh is neither shared nor copied.
    EXPECT_EQ(second->GetParent(), root->GetChild(2));
    EXPECT_EQ(MeshOf(second), nullptr);
}

// The first half checks the limit on key frames at its exact edge; the second checks that records
// whose parents form a loop are still read, with the loop broken.
TEST_F(TsqMotion, KeyFramesPastTheLimitAndParentCyclesAreRefused)
{
    struct Row
    {
        // The limit itself is still read and one more is refused. The largest 32-bit frame is
        // there as well, where arithmetic on the frame could wrap around.
        uint32_t frame;
        bool read;
    } rows[] = {{ZVyxReaderTSQ::kMaxKeyFrame, true}, {ZVyxReaderTSQ::kMaxKeyFrame + 1, false}, {0xFFFFFFFFu, false}};
    for (const Row& row : rows)
    {
        const std::string path = WriteMotions({{"far", "", "", {0, row.frame}, {}}});
        ZVyxScene* scene = nullptr;
        int status = 0;
        EXPECT_EQ(Import(path, scene, &status), row.read) << row.frame;
        if (!row.read)
        {
            EXPECT_EQ(status, ZVyxReader::eFileCorrupted) << row.frame;
            // The refusal names the chunk of the motion last read, and why.
            EXPECT_EQ(mStatusText.rfind("File is corrupted: chunk 0xB0", 0), 0u) << mStatusText;
            EXPECT_NE(mStatusText.find(" at byte "), std::string::npos) << mStatusText;
            EXPECT_NE(mStatusText.find(": Key frame out of range in the motion of far"), std::string::npos) << mStatusText;
        }
    }

    // Nodes naming themselves or each other as parents end in a tree below the root.
    const std::string path = WriteMotions({{"a", "", "b", {0}, {}}, {"b", "", "a", {0}, {}}, {"self", "", "self", {0}, {}},
                                           {"$$$DUMMY", "d", "$$$DUMMY.d", {0}, {}}});
    ZVyxScene* scene = nullptr;
    ASSERT_TRUE(Import(path, scene)) << mReadReport;
    for (const char* name : {"a", "b", "self", "$$$DUMMY.d"})
    {
        ZVyxNode* node = Find(scene->GetRootNode(), name);
        ASSERT_NE(node, nullptr) << name;
        int depth = 0;
        // The cap keeps this walk from running for ever if a loop had survived. These four nodes
        // cannot make a proper tree ten levels deep, so reaching the cap means a loop.
        for (ZVyxNode* up = node->GetParent(); up && depth < 10; up = up->GetParent())
            ++depth;
        EXPECT_LT(depth, 10) << name;
    }
}
// One scene with a point light, a keyed spot and a vertical camera goes out and comes back. The
// records are checked first through the toolkit and then the scene that Import builds from them.
TEST_F(TsqMotion, LightsAndCamerasAreWrittenWithTargetsAndReadBackInPlace)
{
    ZVyxNode* group = AddNode("grp", nullptr, mScene->GetRootNode());
    // The group is one unit up, which tells a target kept in its parent's frame from one kept in
    // the world.
    group->SetDefaultLclTranslation(ZgeTVector(0, 1, 0));
    ZVyxLight* lamp = mManager->CreateLight();
    lamp->SetLightType(ZVyxLight::ePOINT);
    ZVyxNode* omni = AddNode("lamp", lamp, mScene->GetRootNode());
    lamp->SetDefaultColor(ZVyxColor(1, 0.5, 0, 1));
    // The scene counts intensity in percent: 100 is a multiplier of 1 in the file, and comes back
    // as 100.
    lamp->SetDefaultIntensity(100);
    omni->SetDefaultLclTranslation(ZgeTVector(1, 2, 3));
    ZVyxLight* beam = mManager->CreateLight();
    beam->SetLightType(ZVyxLight::eSPOT);
    ZVyxNode* spot = AddNode("beam", beam, group);
    // The cone angle becomes the inner cone, and the outer one is expected at 45. Only the inner
    // angle is compared after reading.
    beam->SetDefaultConeAngle(30);
    // Turning about Z over the frames: the target, 10 below the light in its own frame, follows.
    AddKey(spot->GetCurrentTakeNode()->GetLclRotationZ(), 0, 0);
    AddKey(spot->GetCurrentTakeNode()->GetLclRotationZ(), 30, 90);
    ZVyxCamera* lens = mManager->CreateCamera();
    lens->SetBackgroundColor(ZVyxColor(0, 0, 1, 1));
    ZVyxNode* camera = AddNode("lens", lens, group);
    // A vertical 40 degrees on a 4:3 film is written as the horizontal 2 atan(tan 20 * 4/3).
    lens->SetApertureMode(ZVyxCamera::eVERTICAL);
    lens->SetApertureWidth(1.0);
    lens->SetApertureHeight(0.75);
    lens->SetFieldOfView(40);
    camera->SetDefaultLclTranslation(ZgeTVector(4, 0, -2));

    const std::string path = PathOf("lights.tsq");
    ASSERT_TRUE(Export(path));
    ASSERT_NE(Load(path), nullptr);
    lighttsq* light = nullptr;
    GetOmnilightByNametsq(mDb, "lamp", &light);
    ASSERT_NE(light, nullptr);
    EXPECT_FLOAT_EQ(light->pos.y, -3.0f);
    EXPECT_FLOAT_EQ(light->pos.z, 2.0f);
    EXPECT_FLOAT_EQ(light->color.green, 0.5f);
    EXPECT_FLOAT_EQ(light->multiplier, 1.0f);
    ReleaseLighttsq(&light);
    GetSpotlightByNametsq(mDb, "beam", &light);
    ASSERT_NE(light, nullptr);
    ASSERT_NE(light->spot, nullptr);
    EXPECT_FLOAT_EQ(light->spot->innercone, 30.0f);
    EXPECT_FLOAT_EQ(light->spot->outercone, 45.0f);
    ReleaseLighttsq(&light);
    kfspottsq* motion = nullptr;
    GetSpotlightMotionByNametsq(mDb, "beam", &motion);
    ASSERT_NE(motion, nullptr);
    EXPECT_STREQ(motion->parent, "$$$DUMMY.grp");
    EXPECT_STREQ(motion->tparent, "$$$DUMMY.grp");
    // Only the light's rotation is keyed, but its target swings round it, so the target's position
    // needs a key for each of the frames 0 to 30. The roll stays at one key.
    ASSERT_EQ(motion->tpos.count, 31u);
    ASSERT_EQ(motion->roll.count, 1u);
    EXPECT_EQ(static_cast<const float*>(motion->hot.values)[7], static_cast<const float*>(motion->fall.values)[7]);
    // Frame 0: (0, -10, 0), in the file (0, 0, -10); frame 30, a quarter turn on: (10, 0, 0).
    const pointtsq* targets = static_cast<const pointtsq*>(motion->tpos.values);
    const float want[2][3] = {{0, 0, -10}, {10, 0, 0}};
    for (int k = 0; k < 2; ++k)
    {
        // k * 30 picks keys 0 and 30, the first and the last.
        EXPECT_NEAR(targets[k * 30].x, want[k][0], 1e-4) << k;
        EXPECT_NEAR(targets[k * 30].y, want[k][1], 1e-4) << k;
        EXPECT_NEAR(targets[k * 30].z, want[k][2], 1e-4) << k;
    }
    ReleaseSpotlightMotiontsq(&motion);
    backgroundtsq* background = nullptr;
    GetBackgroundtsq(mDb, &background);
    ASSERT_NE(background, nullptr);
    EXPECT_FLOAT_EQ(background->solid.blue, 1.0f);
    ReleaseBackgroundtsq(&background);
    Unload();

    ZVyxScene* scene = nullptr;
    ASSERT_TRUE(Import(path, scene)) << mReadReport;
    ZVyxNode* back[3] = {Find(scene->GetRootNode(), "lamp"), Find(scene->GetRootNode(), "beam"),
                         Find(scene->GetRootNode(), "lens")};
    ZVyxNode* source[3] = {omni, spot, camera};
    for (ZVyxNode* node : back)
        ASSERT_NE(node, nullptr);
    ASSERT_NE(back[0]->GetLight(), nullptr);
    EXPECT_EQ(back[0]->GetLight()->GetLightType(), int(ZVyxLight::ePOINT));
    EXPECT_NEAR(back[0]->GetLight()->GetDefaultIntensity(), 100.0, 1e-4);
    ASSERT_NE(back[1]->GetLight(), nullptr);
    EXPECT_NEAR(back[1]->GetLight()->GetDefaultConeAngle(), 30.0, 1e-4);
    EXPECT_STREQ(back[1]->GetParent()->GetNameWithoutPrefix(), "$$$DUMMY.grp");
    ASSERT_NE(back[1]->GetLookAtNode(), nullptr);
    // The reader makes the target a node of its own, named after the light and placed beside it
    // below the same parent, and has the light look at it.
    EXPECT_STREQ(back[1]->GetLookAtNode()->GetNameWithoutPrefix(), "beam.Target");
    EXPECT_EQ(back[1]->GetLookAtNode()->GetParent(), back[1]->GetParent());
    ASSERT_NE(back[2]->GetCamera(), nullptr);
    // tan 20 is 0.36397; times 4/3 it is 0.48529, whose arc tangent is 25.887 degrees, and twice
    // that is 51.774.
    EXPECT_NEAR(back[2]->GetCamera()->GetDefaultFieldOfView(), 51.7740, 1e-3);
    EXPECT_NEAR(lens->GetDefaultFieldOfView(), 40.0, 1e-9); // the scene's own value is left alone
    EXPECT_NEAR(back[2]->GetCamera()->GetBackgroundColor().mBlue, 1.0, 1e-6);
    for (int n = 0; n < 3; n += 2) // the spot turns towards its target now
        for (int frame : {0, 12, 30})
        {
            const ZgeTVector want = source[n]->GetGlobalFromCurrentTake(Frame(frame)).GetT();
            const ZgeTVector got = back[n]->GetGlobalFromCurrentTake(Frame(frame)).GetT();
            for (int a = 0; a < 3; ++a)
                EXPECT_NEAR(got[a], want[a], 1e-3) << n << " " << frame;
        }
    // The last target position (10, 0, 0), raised by the group's (0, 1, 0).
    const ZgeTVector aim = back[1]->GetLookAtNode()->GetGlobalFromCurrentTake(Frame(30)).GetT();
    EXPECT_NEAR(aim[0], 10.0, 1e-3);
    EXPECT_NEAR(aim[1], 1.0, 1e-3);
}
// A camera or spot without a target is written with one made up along its line of sight, which
// its pre- and post-rotations turn as much as its rotation: read back, it looks where it looked.
TEST_F(TsqMotion, AFreeCameraAndAFreeSpotLookWhereTheyLooked)
{
    // Each kind appears once with no rotation of its own and once with an uneven one, so that a
    // writer which drops the post-rotation or applies it in the wrong order is caught.
    const struct
    {
        const char* name;
        bool camera;
        ZgeTVector rotation, post;
    } kFree[] = {
        {"cam", true, ZgeTVector(0, 0, 0), ZgeTVector(0, -90, 0)}, // looks down its local -Z
        {"tilt", true, ZgeTVector(20, -10, 35), ZgeTVector(0, -90, 0)},
        {"spot", false, ZgeTVector(0, 0, 0), ZgeTVector(-90, 0, 0)},
        {"tspot", false, ZgeTVector(15, 25, -40), ZgeTVector(-90, 0, 0)},
    };
    ZVyxNode* group = AddNode("grp", nullptr, mScene->GetRootNode());
    // The parent is turned as well, so the direction has to be carried through its frame and back.
    group->SetDefaultLclRotation(ZgeTVector(0, 30, 0));
    for (const auto& c : kFree)
    {
        ZVyxNodeAttribute* attribute = nullptr;
        if (c.camera)
            attribute = mManager->CreateCamera();
        else
        {
            ZVyxLight* light = mManager->CreateLight();
            light->SetLightType(ZVyxLight::eSPOT);
            attribute = light;
        }
        ZVyxNode* node = AddNode(c.name, attribute, group);
        node->SetDefaultLclTranslation(ZgeTVector(30, -30, 10));
        node->SetDefaultLclRotation(c.rotation);
        node->SetPostRotation(0, c.post);
        node->SetRotationActive(true);
    }
    const std::string path = PathOf("free.tsq");
    // Nothing is keyed here, so one key for each track is enough, and the comparison below uses
    // the default take.
    ASSERT_TRUE(Export(path, false));
    ZVyxScene* scene = nullptr;
    ASSERT_TRUE(Import(path, scene)) << mReadReport;
    // Only the direction counts, as the distance to a made-up target is the writer's choice. The
    // vector must not be zero, so the target has to stand apart from the node.
    const auto unit = [](ZgeTVector v) { return v * (1.0 / v.Length()); };
    for (const auto& c : kFree)
    {
        SCOPED_TRACE(c.name);
        const ZgeAffineMatrix world = Find(mScene->GetRootNode(), c.name)->GetGlobalFromDefaultTake();
        // A camera looks along its local +X and a light along its local -Y, before the
        // post-rotation. Transforming a point one unit out and taking away the node's position
        // leaves the direction alone. For "cam" the post-rotation takes +X to -Z.
        const ZgeTVector want = unit(world.TransformPoint(c.camera ? ZgeTVector(1, 0, 0) : ZgeTVector(0, -1, 0)) - world.GetT());
        ZVyxNode* back = Find(scene->GetRootNode(), c.name);
        ASSERT_NE(back, nullptr);
        ASSERT_NE(back->GetLookAtNode(), nullptr);
        const ZgeTVector got = unit(back->GetLookAtNode()->GetGlobalFromDefaultTake().GetT() - back->GetGlobalFromDefaultTake().GetT());
        for (int a = 0; a < 3; ++a)
            EXPECT_NEAR(got[a], want[a], 1e-6) << a;
    }
}

// The file's angle is horizontal: a camera's angle, keyed or not, is converted only where its
// aperture mode is vertical, and comes back as that horizontal angle at every frame.
TEST_F(TsqMotion, FieldOfViewIsConvertedOnlyForAVerticalCamera)
{
    // Halves the angle and takes it to radians in one step (pi / 360), widens its tangent by the
    // film's 1.0 to 0.75, and goes back to degrees. 40 becomes about 51.77 and 50 about 63.74.
    const auto horizontal = [](double vertical) { return 2.0 * std::atan(std::tan(vertical * kPi / 360.0) * 4.0 / 3.0) * 180.0 / kPi; };
    const struct
    {
        const char* name;
        ZVyxCamera::ECameraApertureMode mode;
        double at0, at30; // the camera's own angle; equal: no keys
        double want0, want30;
    } kCameras[] = {
        {"still_h", ZVyxCamera::eHORIZONTAL, 45, 45, 45, 45},
        {"still_v", ZVyxCamera::eVERTICAL, 40, 40, horizontal(40), horizontal(40)},
        {"keyed_h", ZVyxCamera::eHORIZONTAL, 45, 60, 45, 60},
        {"keyed_v", ZVyxCamera::eVERTICAL, 40, 50, horizontal(40), horizontal(50)},
        // Both angles: the horizontal one, which has a curve of its own, is the file's.
        {"keyed_b", ZVyxCamera::eHORIZONTAL_AND_VERTICAL, 45, 60, 45, 60},
    };
    for (const auto& c : kCameras)
    {
        ZVyxCamera* lens = mManager->CreateCamera();
        AddNode(c.name, lens, mScene->GetRootNode());
        lens->SetApertureMode(c.mode);
        lens->SetApertureWidth(1.0);
        lens->SetApertureHeight(0.75);
        // In this mode the two angles are set separately. The vertical one is 30, far from the
        // expected 45 to 60, so writing the wrong one of them cannot pass.
        const bool both = c.mode == ZVyxCamera::eHORIZONTAL_AND_VERTICAL;
        if (both)
        {
            lens->SetFieldOfViewX(c.at0);
            lens->SetFieldOfView(30); // the vertical angle, not written
        }
        else
            lens->SetFieldOfView(c.at0);
        if (c.at30 != c.at0)
        {
            ZVyxTakeNode* take = lens->GetNode()->GetCurrentTakeNode();
            // The key goes on the curve that belongs to the angle being written: the horizontal
            // one has its own curve when both are in use.
            ZFCurve* fov = both ? take->GetFieldOfViewX() : take->GetFieldOfView();
            AddKey(fov, 0, c.at0);
            AddKey(fov, 30, c.at30);
        }
    }
    const std::string path = PathOf("lenses.tsq");
    ASSERT_TRUE(Export(path));
    ZVyxScene* scene = nullptr;
    ASSERT_TRUE(Import(path, scene)) << mReadReport;
    for (const auto& c : kCameras)
    {
        SCOPED_TRACE(c.name);
        ZVyxNode* back = Find(scene->GetRootNode(), c.name);
        ASSERT_NE(back, nullptr);
        ASSERT_NE(back->GetCamera(), nullptr);
        EXPECT_NEAR(back->GetCamera()->GetDefaultFieldOfView(), c.want0, 1e-5);
        // Asked of the still cameras too: without keys the curve has to give the same angle at
        // both frames.
        ZFCurve* fov = back->GetCurrentTakeNode()->GetFieldOfView();
        ASSERT_NE(fov, nullptr);
        EXPECT_NEAR(fov->Evaluate(Frame(0)), c.want0, 1e-5);
        EXPECT_NEAR(fov->Evaluate(Frame(30)), c.want30, 1e-5);
    }
}

// Where a target node exists the writer has to use its place and not make one up. Its name decides
// whether the node is also written as an object of its own.
TEST_F(TsqMotion, ALookAtNodeComesBackWhereItStood)
{
    // A camera aiming at "<its name>.Target" and a spot aiming at a node of another name, each
    // target moved away from its parent's origin.
    ZVyxNode* group = AddNode("grp", nullptr, mScene->GetRootNode());
    group->SetDefaultLclTranslation(ZgeTVector(0, 1, 0));
    ZVyxNode* camera = AddNode("lens", mManager->CreateCamera(), group);
    camera->SetDefaultLclTranslation(ZgeTVector(4, 0, -2));
    ZVyxNode* aim = AddNode("lens.Target", nullptr, group);
    aim->SetDefaultLclTranslation(ZgeTVector(3, 1, 0));
    camera->SetLookAtNode(aim);
    ZVyxLight* beam = mManager->CreateLight();
    beam->SetLightType(ZVyxLight::eSPOT);
    ZVyxNode* spot = AddNode("beam", beam, mScene->GetRootNode());
    // The spot stands below the root and its target below the group, so the target's parent in the
    // record has to come from the target and not from the light.
    ZVyxNode* mark = AddNode("mark", nullptr, group);
    mark->SetDefaultLclTranslation(ZgeTVector(0, 0, 5));
    spot->SetLookAtNode(mark);

    const std::string path = PathOf("aims.tsq");
    ASSERT_TRUE(Export(path));
    ASSERT_NE(Load(path), nullptr);
    // The camera's target is its track alone; the other stays a dummy object of its own.
    EXPECT_EQ(GetObjectMotionCounttsq(mDb), 2u);
    kfcameratsq* lens = nullptr;
    GetCameraMotionByNametsq(mDb, "lens", &lens);
    ASSERT_NE(lens, nullptr);
    EXPECT_STREQ(lens->tparent, "$$$DUMMY.grp");
    ReleaseCameraMotiontsq(&lens);
    kfspottsq* beamMotion = nullptr;
    GetSpotlightMotionByNametsq(mDb, "beam", &beamMotion);
    ASSERT_NE(beamMotion, nullptr);
    EXPECT_STREQ(beamMotion->tparent, "$$$DUMMY.grp");
    ReleaseSpotlightMotiontsq(&beamMotion);
    Unload();

    ZVyxScene* scene = nullptr;
    ASSERT_TRUE(Import(path, scene)) << mReadReport;
    const struct
    {
        const char* aimer;
        const char* target;
        ZVyxNode* was;
    } kAims[] = {{"lens", "lens.Target", aim}, {"beam", "beam.Target", mark}};
    // In the world the targets stand at (3, 2, 0) and (0, 1, 5), the group's unit of height
    // included. The spot's comes back as "beam.Target", since the file has no room for the name
    // "mark" there.
    for (const auto& a : kAims)
    {
        ZVyxNode* aimer = Find(scene->GetRootNode(), a.aimer);
        ZVyxNode* target = Find(scene->GetRootNode(), a.target);
        ASSERT_NE(aimer, nullptr) << a.aimer;
        ASSERT_NE(target, nullptr) << a.target;
        EXPECT_EQ(aimer->GetLookAtNode(), target);
        EXPECT_STREQ(target->GetParent()->GetNameWithoutPrefix(), "$$$DUMMY.grp");
        const ZgeTVector want = a.was->GetGlobalFromCurrentTake(Frame(0)).GetT();
        const ZgeTVector got = target->GetGlobalFromCurrentTake(Frame(0)).GetT();
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(got[c], want[c], 1e-4) << a.target;
    }
    // A dummy of this name would mean the camera's target had been written twice.
    EXPECT_EQ(Find(scene->GetRootNode(), "$$$DUMMY.lens.Target"), nullptr);
}

// A map name in the file is used only as a plain name beside that file. Each row is tried as a
// material's texture and then as a spot's projector; a refused name leaves the path empty and a
// line in the report, and the read itself still succeeds.
TEST_F(TsqMotion, MapNamesStayInTheFileFolder)
{
    struct Row
    {
        const char* map;
        bool local;
    } rows[] = {{"brick.bmp", true},  {"/etc/passwd", false}, {"..", false},          {"C:wall.bmp", false},
                {"a\\b.bmp", false}, {"sub/b.bmp", false},   {"bad\x01.bmp", false}, {"sixteen_chars.ab", true}};
    for (const Row& row : rows)
    {
        const std::string path = PathOf("textured.tsq");
        {
            filetsq* f = OpenFiletsq(path.c_str(), "wb");
            databasetsq* db = nullptr;
            InitDatabasetsq(&db);
            CreateNewDatabasetsq(db, DB_MESH_FILE);
            materialtsq* material = nullptr;
            InitMaterialtsq(&material);
            std::snprintf(material->name, sizeof material->name, "Mat");
            std::snprintf(material->texmap.name, sizeof material->texmap.name, "%s", row.map);
            material->texmap.percent = 1.0f;
            PutMaterialtsq(db, material);
            ReleaseMaterialtsq(&material);
            meshtsq* mesh = nullptr;
            InitMeshtsq(&mesh, 3, 1, 0xffff);
            std::snprintf(mesh->name, sizeof mesh->name, "Tri");
            mesh->vertices[1] = {1.0f, 0.0f, 0.0f};
            mesh->vertices[2] = {0.0f, 1.0f, 0.0f};
            mesh->faces[0] = {0, 1, 2, 7};
            // The order matters: the count is set before the group array is allocated, as the call
            // is not told the size, and a group's face list can be allocated only once the group
            // exists.
            mesh->matgroupcount = 1;
            AllocMeshArraystsq(mesh, MESH_MATGROUPS);
            AllocMatGroupFacestsq(mesh, 0, 1);
            // The same name as the material above; this is what ties the face to the material and
            // so to its map.
            std::snprintf(mesh->matgroups[0].name, sizeof mesh->matgroups[0].name, "Mat");
            mesh->matgroups[0].facecount = 1;
            mesh->matgroups[0].faces[0] = 0;
            PutMeshtsq(db, mesh);
            ReleaseMeshtsq(&mesh);
            WriteDatabasetsq(f, db);
            ReleaseDatabasetsq(&db);
            CloseAllFilestsq();
            ASSERT_FALSE(IsErrorPendingtsq()) << row.map;
            ReleaseFileTabletsq();
        }
        ZVyxScene* scene = nullptr;
        ASSERT_TRUE(Import(path, scene)) << row.map << mReadReport;
        ZVyxNode* node = Find(scene->GetRootNode(), "Tri");
        ASSERT_NE(node, nullptr);
        ZVyxMesh* mesh = MeshOf(node);
        ASSERT_NE(mesh, nullptr);
        // The texture is made even when its name is refused; only its file name stays empty.
        ASSERT_EQ(mesh->GetTextureCount(0), 1) << row.map;
        ZVyxTexture* texture = mesh->GetTexture(0, 0);
        const std::string folder = path.substr(0, path.rfind('/'));
        EXPECT_EQ(std::string(texture->GetFileName()), row.local ? folder + "/" + row.map : "") << row.map;
        EXPECT_EQ(mReadReport.find("outside the file's folder") != std::string::npos, !row.local) << row.map;

        // The same name as a spot light's projector.
        {
            filetsq* f = OpenFiletsq(path.c_str(), "wb");
            databasetsq* db = nullptr;
            InitDatabasetsq(&db);
            CreateNewDatabasetsq(db, DB_MESH_FILE);
            lighttsq* light = nullptr;
            InitSpotlighttsq(&light);
            std::snprintf(light->name, sizeof light->name, "beam");
            light->spot->projector = 1;
            // The name is a pointer here and not an array inside the struct like texmap.name, so
            // it is given a copy of its own instead of the row's literal.
            light->spot->projectorname = tsqstrdup(row.map);
            PutSpotlighttsq(db, light);
            ReleaseLighttsq(&light);
            kfspottsq* motion = nullptr;
            InitSpotlightMotiontsq(&motion, 1, 1, 1, 1, 1, 1);
            std::snprintf(motion->name, sizeof motion->name, "beam");
            PutSpotlightMotiontsq(db, motion);
            ReleaseSpotlightMotiontsq(&motion);
            WriteDatabasetsq(f, db);
            ReleaseDatabasetsq(&db);
            CloseAllFilestsq();
            ASSERT_FALSE(IsErrorPendingtsq()) << row.map;
            ReleaseFileTabletsq();
        }
        ASSERT_TRUE(Import(path, scene)) << row.map << mReadReport;
        ZVyxNode* beam = Find(scene->GetRootNode(), "beam");
        ASSERT_NE(beam, nullptr);
        ASSERT_NE(beam->GetLight(), nullptr);
        const char* gobo = beam->GetLight()->GetGoboPath();
        // A projector name keeps at most 12 characters.
        EXPECT_EQ(std::string(gobo ? gobo : ""), row.local ? folder + "/" + std::string(row.map).substr(0, 12) : "")
            << row.map;
    }
}
// Each row gives a texture's source file, the map name expected in the material, the file expected
// beside the TSQ file, and a text the report has to hold. The write has to succeed even when the
// copy is refused.
TEST_F(TsqMotion, TexturesAreCopiedSafelyBesideTheFileUnderTheirBaseNames)
{
    const std::string sources = PathOf("maps"), out = PathOf("out");
    std::filesystem::create_directory(sources);
    std::filesystem::create_directory(out);
    std::ofstream(sources + "/brick.bmp") << "bricks";
    std::ofstream(sources + "/brick_wall_01.bmp") << "wall";
    ::mkfifo((sources + "/pipe.bmp").c_str(), 0600);
    // The link leads to a good file and is still not copied: what counts is the entry itself and
    // not what it points to.
    std::filesystem::create_symlink(sources + "/brick.bmp", sources + "/link.bmp");
    struct Row
    {
        std::string file;
        const char* map;
        const char* copied; // the file beside the TSQ file, or null
        const char* message;
        // With copying off nothing is put beside the file, and a missing source is not reported
        // either.
        bool copy = true; // "Copy Textures"
    } rows[] = {
        {sources + "/brick.bmp", "brick.bmp", "brick.bmp", nullptr},
        {sources + "/brick.bmp", "brick.bmp", nullptr, nullptr, false},
        {sources + "/missing.bmp", "missing.bmp", nullptr, nullptr, false},
        {sources + "/brick_wall_01.bmp", "Tex0", "brick_wall_01.bmp", "is too long"},
        {sources + "/missing.bmp", "missing.bmp", nullptr, "Unable to locate texture file"},
        {sources + "/pipe.bmp", "pipe.bmp", nullptr, "not a regular file"},
        {sources + "/link.bmp", "link.bmp", nullptr, "Unable to locate texture file"},
        {sources + "/..", "Tex0", nullptr, "not usable"},
        {"C:bad.bmp", "Tex0", nullptr, "not usable"},
    };
    for (const Row& row : rows)
    {
        // Destroying the manager ends the scene and all it held, so mScene has to be made anew
        // before the next cube is added.
        mManager->Destroy();
        mManager = ZVyxSdkManager::Create();
        mScene = mManager->CreateScene();
        ZVyxMesh* cube = AddCube("box", false);
        cube->InitMaterialIndices(eALL_SAME);
        cube->AddMaterial(Material("Wood", 0.5, 0.25, 0.125), 0);
        cube->InitTextureIndices(eALL_SAME);
        ZVyxTexture* texture = mManager->CreateTexture("t");
        texture->SetFileName(row.file.c_str());
        cube->AddTexture(texture, 0);
        // Emptied for each row, so that the files counted below come from this write alone.
        std::filesystem::remove_all(out);
        std::filesystem::create_directory(out);
        const std::string path = out + "/tex.tsq";
        ZVyxWriterTSQ writer(mManager);
        ASSERT_TRUE(writer.FileCreate(path.c_str()));
        ZStreamOptionstsq options;
        options.SetOptionValue(ZStreamOptionstsq::eCopyTextures, row.copy ? 1 : 0);
        ASSERT_TRUE(writer.Write(mScene, &options)) << row.file;
        ZString report;
        writer.GetMessageText(report);
        const std::string text = report.Buffer();
        ASSERT_NE(Load(path), nullptr);
        materialtsq* material = nullptr;
        GetMaterialByNametsq(mDb, "1.Mat0Tex0", &material);
        ASSERT_NE(material, nullptr) << row.file;
        // The map name and the copied file can differ: "brick_wall_01.bmp" is too long for the
        // material, which gets "Tex0", but the file is copied under its full name.
        EXPECT_STREQ(material->texmap.name, row.map) << row.file;
        ReleaseMaterialtsq(&material);
        Unload();
        size_t files = 0;
        for (const auto& entry : std::filesystem::directory_iterator(out))
            files += entry.path().filename() != "tex.tsq";
        EXPECT_EQ(files, row.copied ? 1u : 0u) << row.file;
        if (row.copied) { EXPECT_TRUE(std::filesystem::is_regular_file(out + "/" + row.copied)) << row.file; }
        // Rows without a message look for a control character instead, because find cannot be
        // given a null pointer; not finding it is then the expected result.
        EXPECT_EQ(text.find(row.message ? row.message : "\x01") != std::string::npos, row.message != nullptr)
            << row.file << ": " << text;
    }
    // A file already beside the TSQ file is kept as it is.
    std::ofstream(out + "/brick.bmp") << "mine";
    mManager->Destroy();
    mManager = ZVyxSdkManager::Create();
    mScene = mManager->CreateScene();
    ZVyxMesh* cube = AddCube("box", false);
    cube->InitTextureIndices(eALL_SAME);
    cube->InitMaterialIndices(eALL_SAME);
    cube->AddMaterial(Material("Wood", 0.5, 0.25, 0.125), 0);
    ZVyxTexture* texture = mManager->CreateTexture("t");
    texture->SetFileName((sources + "/brick.bmp").c_str());
    cube->AddTexture(texture, 0);
    ASSERT_TRUE(Export(out + "/again.tsq"));
    std::ifstream kept(out + "/brick.bmp");
    std::string content;
    // Reads one word, which is all either file holds: "mine" if it was left alone, "bricks" if the
    // source was copied over it.
    kept >> content;
    EXPECT_EQ(content, "mine");
}
} // namespace

// A chain of exactly the limit is read whole. One record longer, the last node is refused its
// parent, reported, and hung on the root instead, and nothing is lost.
TEST_F(TsqMotion, ParentChainsStopAtTheDepthLimit)
{
    const int limit = vyxplugins_200602::kVyxMaxHierarchyDepth;
    for (const int levels : {limit, limit + 1})
    {
        SCOPED_TRACE(levels);
        // "m1" below the root, each next record naming the one before as its parent.
        std::vector<std::string> names;
        for (int i = 1; i <= levels; ++i) names.push_back("m" + std::to_string(i));
        // The rows keep pointers into names, so names has to be complete before the first row is
        // made: a vector that grows moves its strings and would leave earlier pointers dangling.
        std::vector<MotionRow> rows;
        for (int i = 0; i < levels; ++i) rows.push_back({names[i].c_str(), "", i ? names[i - 1].c_str() : "", {0}, {}});
        ZVyxScene* scene = nullptr;
        ASSERT_TRUE(Import(WriteMotions(rows), scene)) << mReadReport;
        ZVyxNode* root = scene->GetRootNode();
        // The node at the deepest level allowed, "m" and the limit. It has to hang on the one
        // before it and have no child in either round.
        ZVyxNode* last = Find(root, names[limit - 1].c_str());
        ASSERT_NE(last, nullptr);
        EXPECT_EQ(last->GetParent(), Find(root, names[limit - 2].c_str()));
        EXPECT_EQ(last->GetChildCount(), 0);
        const bool past = levels > limit;
        // The text spells out the node's number, one past a limit of 10000; if the limit changes,
        // this name has to change with it.
        EXPECT_EQ(mReadReport.find("Parent refused (the hierarchy would be too deep) for Model::m10001") != std::string::npos, past)
            << mReadReport.substr(0, 300);
        // The second child is the refused node, next to the chain that starts at "m1".
        EXPECT_EQ(root->GetChildCount(), past ? 2 : 1);
        if (past) { EXPECT_EQ(Find(root, names[limit].c_str())->GetParent(), root); }
    }
}
