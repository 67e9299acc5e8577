/*
 * Checks how bind poses travel between host scenes and files, in both directions. The export tests
 * build a small skinned rig in the host, run the exporter, read the file back and compare the
 * names and matrices in its bind pose. The import tests write a file through the SDK, import it
 * and look at the skin poses left on the host nodes. The last test chains the two, from host scene
 * to file to new host scene. Host scene, user parameters, dialog queues and log files outlive a
 * single pass, so loops over rows reset or delete what they depend on before each pass.
 */
#include "host/HostModifiers.h"
#include "host/HostSkinPose.h"
#include "plugin/export/VyxOrvExport.h"
#include "plugin/host/HostUtilities.h"
#include "plugin/host/ModuleDialogs.h"
#include "plugin/import/VyxOrvImport.h"
#include "sdk/formats/vyx/ZVyxExporter.h"
#include "sdk/scene/ZVyxLink.h"
#include "sdk/scene/ZVyxMesh.h"
#include "sdk/scene/ZVyxSkeleton.h"
#include "sdk/scene/ZVyxPose.h"
#include "tests/plugin/PluginSceneTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace
{
using namespace vyxplugins_200602;
using orvhost::Matrix3;
using orvhost::Point3;
using vyxplugins_200602_ZBaselib::ZgeMatrix;

// Adds a child whose controller holds a placement relative to the parent, with the rotation given
// as Euler angles in radians. The parent owns the new node; the returned pointer is only borrowed.
orvhost::INode* BindPoseNode(orvhost::INode* parent, const char* name, Point3 at, Point3 eulerRadians = {})
{
    orvhost::INode* node = parent->AddChild(std::make_unique<orvhost::INode>(name));
    auto control = std::make_unique<orvhost::Control>();
    control->position = at;
    control->rotation = orvhost::EulerToQuat(eulerRadians);
    node->SetTMController(std::move(control));
    return node;
}

// A skinned triangle at the top level whose skin binds the given bones at their world
// transform moved by (0, 1, 0), so a bind matrix read back is told from a current one.
orvhost::SkinModifier* BindPoseSkinned(orvhost::Interface* host, const char* name, std::vector<orvhost::INode*> bones,
                                       Point3 bindShift = Point3(0, 1, 0))
{
    // The node stands away from the origin, so its base transform can't be mistaken for an
    // identity matrix when the pose is checked.
    orvhost::INode* node = BindPoseNode(host->GetRootNode(), name, Point3(1, 2, 3));
    auto tri = std::make_unique<orvhost::TriObject>();
    for (Point3 p : {Point3(0, 0, 0), Point3(1, 0, 0), Point3(0, 1, 0)})
        tri->mesh.NewVert(p);
    tri->mesh.NewFace({0, 1, 2}, 1);
    auto skin = std::make_unique<orvhost::SkinModifier>();
    // Ownership moves on to the derived object and then to the node, so the plain pointer has to
    // be taken before the first move.
    orvhost::SkinModifier* s = skin.get();
    auto derived = std::make_unique<orvhost::DerivedObject>(std::move(tri));
    derived->AddModifier(std::move(skin));
    node->SetObjectRef(std::move(derived));
    for (orvhost::INode* bone : bones) {
        // Only the translation is shifted; the bone's rotation stays in the bind matrix.
        Matrix3 bind = bone->GetNodeTM(0);
        bind.SetTrans(Point3(bind.GetTrans().x + bindShift.x, bind.GetTrans().y + bindShift.y,
                             bind.GetTrans().z + bindShift.z));
        s->bones.push_back(bone);
        s->boneInitTMs.push_back(bind);
    }
    // The base transform is not shifted: it is the skinned node's own world transform at time 0.
    s->baseTM = node->GetNodeTM(0);
    // The first vertex follows the first bone, the last vertex the last bone, and the middle one
    // takes half of each. With a single bone both halves name index 0 and still add up to 1. The
    // list of bones must not be empty, or the index becomes -1.
    s->points = {{{0, 1.0f}}, {{0, 0.5f}, {int(bones.size()) - 1, 0.5f}}, {{int(bones.size()) - 1, 1.0f}}};
    return s;
}

// Hips > Spine > Arm; Body is skinned by Arm alone, so Spine and Hips have no init transform.
struct BindPoseRig
{
    // Borrowed pointers into the host scene; they are of no use once the host is reset, so each
    // pass that resets it builds a new rig.
    orvhost::INode *hips, *spine, *arm;
    orvhost::SkinModifier* skin;
};
// Placements add up along the chain: Hips is at height 10 and Spine at 10 + 5 = 15. Arm is also at
// 15, but 3 units off the axis in a direction turned by Spine's quarter turn, so a matrix with a
// parent left out would differ.
BindPoseRig BindPoseBuildRig(orvhost::Interface* host)
{
    BindPoseRig rig;
    rig.hips = BindPoseNode(host->GetRootNode(), "Hips", Point3(0, 0, 10));
    rig.spine = BindPoseNode(rig.hips, "Spine", Point3(0, 0, 5), Point3(0, 0, 1.5707964f));
    rig.arm = BindPoseNode(rig.spine, "Arm", Point3(3, 0, 0));
    rig.skin = BindPoseSkinned(host, "Body", {rig.arm});
    return rig;
}

class BindPose : public vyxtest::PluginSceneTest
{
protected:
    // The file's one bind pose, or null when it has none.
    ZVyxPose* ReadPose(ZVyxScene* scene)
    {
        // The first pose flagged as a bind pose wins; other kinds of pose are passed over.
        for (int i = 0; i < scene->GetPoseCount(); ++i)
            if (scene->GetPose(i)->IsBindPose()) return scene->GetPose(i);
        return nullptr;
    }
    static std::set<std::string> Names(ZVyxPose* pose)
    {
        // A null pose gives an empty set, so callers can pass the result of ReadPose unchecked.
        // Being a set, it hides a node entered twice.
        std::set<std::string> out;
        for (int i = 0; pose && i < pose->GetCount(); ++i)
            out.insert(pose->GetNodeName(i));
        return out;
    }
    // The host's world transform followed by the exported root's.
    static Matrix3 Rooted(ZVyxScene* scene, const Matrix3& world)
    {
        // Without that root node the world transform is expected unchanged.
        ZVyxNode* root = Find(scene->GetRootNode(), "Vyx_Root");
        if (!root) return world;
        Matrix3 r;
        // Translation sits in the last row, so the left factor applies first: the node's world
        // transform, then the root's.
        ZgeToHostMatrix(r, ZgeMatrix(root->GetGlobalFromDefaultTake(0)));
        return world * r;
    }
    static void ExpectMatrix(const ZgeMatrix& got, const Matrix3& expected, const char* name)
    {
        // The host matrix has four rows of three, the SDK's four of four. The extra column must
        // read 0, 0, 0, 1, which is checked apart and with a tighter tolerance.
        for (int r = 0; r < 4; ++r) {
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(got.Get(r, c), expected.m[r][c], 1e-4) << name << " " << r << c;
            EXPECT_NEAR(got.Get(r, 3), r == 3 ? 1.0 : 0.0, 1e-9) << name << " " << r;
        }
    }
    static int BindPoseBoxes()
    {
        const auto& log = vyxplatform::MessageBoxLog();
        // Comparing rfind from position 0 with 0 matches only texts that begin with the prefix, so
        // other message boxes are not counted.
        return int(std::count_if(log.begin(), log.end(),
                                 [](const std::string& m) { return m.rfind("Export BindPose: ", 0) == 0; }));
    }
};

// Unattended: the pose holds the skinned node and its bone at their bind transforms, and the
// bone's ancestors at their current ones; every matrix is the world one after the root's.
TEST_F(BindPose, ExportHoldsTheWorldBindPose)
{
    orvhost::Interface* host = orvhost::GetCOREInterface();
    const BindPoseRig rig = BindPoseBuildRig(host);
    VyxOrvExport exporter;
    ASSERT_EQ(exporter.DoExport(File().c_str(), nullptr, host, 1, 0), 1);
    ZVyxScene* scene = ReadBack(File());
    ZVyxPose* pose = ReadPose(scene);
    ASSERT_NE(pose, nullptr);
    EXPECT_EQ(pose->GetNameWithoutPrefix(), ZString("BIND_POSES"));
    EXPECT_EQ(Names(pose), (std::set<std::string>{"Model::Arm", "Model::Body", "Model::Hips", "Model::Spine"}));
    // Body and Arm are expected at the matrices stored in the skin. Arm's is one unit off its
    // current place in Y, so an export of the current transform would fail here. Spine and Hips
    // have no stored matrix and are compared with their node transforms.
    const struct
    {
        const char* name;
        Matrix3 world;
    } rows[] = {{"Model::Body", rig.skin->baseTM},
                {"Model::Arm", rig.skin->boneInitTMs[0]},
                {"Model::Spine", rig.spine->GetNodeTM(0)},
                {"Model::Hips", rig.hips->GetNodeTM(0)}};
    for (const auto& row : rows) {
        const int at = pose->Find(row.name);
        // The index is used right below, so a missing entry has to end the test here.
        ASSERT_GE(at, 0) << row.name;
        ExpectMatrix(pose->GetMatrix(at), Rooted(scene, row.world), row.name);
    }
    // Spine and Hips both lack an init transform, yet an unattended export must not ask about
    // them.
    EXPECT_EQ(BindPoseBoxes(), 0);
}

// The question for an ancestor without init transform: Yes silences the rest, No asks again,
// Cancel drops the init transforms of the ancestor's subtree and stops the walk.
TEST_F(BindPose, ExportQuestionsForAncestors)
{
    // The walk climbs from Arm, so Spine is asked about first and Hips second. Cancel at either
    // one drops Arm, which lies below both, and leaves just Body, which stands outside that
    // branch. In the last row the No given for Spine doesn't keep it, because Spine is below Hips
    // too.
    const struct
    {
        const char* name;
        std::vector<int> answers;
        int boxes;
        std::set<std::string> held;
    } rows[] = {
        {"yes once", {vyxplatform::IDYES}, 1, {"Model::Arm", "Model::Body", "Model::Hips", "Model::Spine"}},
        {"no twice", {vyxplatform::IDNO, vyxplatform::IDNO}, 2, {"Model::Arm", "Model::Body", "Model::Hips", "Model::Spine"}},
        {"cancel at spine", {vyxplatform::IDCANCEL}, 1, {"Model::Body"}},
        {"cancel at hips", {vyxplatform::IDNO, vyxplatform::IDCANCEL}, 2, {"Model::Body"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row counts its own boxes and queues its own answers, so both the scene and the
        // dialog state must start fresh.
        orvhost::ResetHostForTests();
        vyxplatform::ResetHeadlessDialogs();
        orvhost::Interface* host = orvhost::GetCOREInterface();
        BindPoseBuildRig(host);
        GetVyxOrvUserParams()->SetBool(kShowWarnings, false);
        // This export is attended (the fourth argument of DoExport is 0), so the export dialog
        // needs its OK queued beforehand. The message box answers that follow are given in the
        // order in which the boxes appear.
        vyxplatform::QueueDialogAnswers({kExportDialog, {vyxplatform::DialogAction(vyxplatform::DialogAction::Press, vyxplatform::IDOK)}});
        for (int answer : row.answers)
            vyxplatform::QueueMessageBoxAnswer(answer);
        VyxOrvExport exporter;
        ASSERT_EQ(exporter.DoExport(File().c_str(), nullptr, host, 0, 0), 1);
        EXPECT_EQ(BindPoseBoxes(), row.boxes);
        EXPECT_EQ(Names(ReadPose(ReadBack(File()))), row.held);
    }
    // The log now holds the last row's boxes. Its very first entry must name Spine, which proves
    // that the walk starts at the nearest ancestor.
    EXPECT_NE(vyxplatform::MessageBoxLog().front().find("The node 'Spine' does not have a valid InitTM."), std::string::npos);
}

// A bone bound at two different places by two skins: entry 15 and no pose; kExportBindPose
// false: no pose either.
TEST_F(BindPose, ExportWithoutPose)
{
    // In the conflict row Body binds Arm moved by (0, 1, 0) and Cape binds it moved by (0, 0, 7),
    // so no single matrix fits both skins.
    const struct
    {
        const char* name;
        bool conflict;
        bool option;
    } rows[] = {{"conflict", true, true}, {"option off", false, false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        orvhost::ResetHostForTests();
        // Without this, the entry logged by the conflict row would still be found in the option
        // row, which expects none.
        std::filesystem::remove(mHome.Path() + "/state/vyx/orv70exp.log");
        orvhost::Interface* host = orvhost::GetCOREInterface();
        const BindPoseRig rig = BindPoseBuildRig(host);
        if (row.conflict) BindPoseSkinned(host, "Cape", {rig.arm}, Point3(0, 0, 7));
        GetVyxOrvUserParams()->SetBool(kExportBindPose, row.option);
        VyxOrvExport exporter;
        // Leaving out the pose doesn't fail the export: it still returns 1.
        ASSERT_EQ(exporter.DoExport(File().c_str(), nullptr, host, 1, 0), 1);
        EXPECT_EQ(ReadPose(ReadBack(File())), nullptr);
        EXPECT_EQ(Log("orv70exp.log").find("Export of BindPose") != std::string::npos, row.conflict);
    }
}
} // namespace

namespace
{
using vyxplugins_200602_ZBaselib::ZgeAffineMatrix;
using vyxplugins_200602_ZBaselib::ZgeTVector;

// Parent > Bone and Plain > Tip, Body skinned by Bone. With a pose: Parent bound turned 90
// degrees about Z at (10, 0, 0), Bone scaled 2 at (10, 5, 0) with the same turn, Tip at
// (0, 0, 7) while its parent Plain, not in the pose, stands at (0, 0, 3).
void BindPoseWriteFile(ZVyxSdkManager* manager, const std::string& path, bool withPose)
{
    ZVyxScene* scene = manager->CreateScene();
    // Makes a skeleton node under the given parent; its transform stays at the default unless set
    // later.
    auto node = [&](const char* name, ZVyxNode* parent) {
        ZVyxNode* n = manager->CreateNode(name);
        parent->AddChild(n);
        n->SetNodeAttribute(manager->CreateSkeleton());
        return n;
    };
    ZVyxNode* parent = node("Parent", scene->GetRootNode());
    ZVyxNode* bone = node("Bone", parent);
    ZVyxNode* plain = node("Plain", scene->GetRootNode());
    ZVyxNode* tip = node("Tip", plain);
    // Plain gets no pose entry, so this translation is the one Tip's local bind transform has to
    // be measured against.
    plain->SetDefaultLclTranslation(ZgeTVector(0, 0, 3, 0));
    ZVyxNode* body = manager->CreateNode("Body");
    scene->GetRootNode()->AddChild(body);
    ZVyxMesh* mesh = manager->CreateMesh();
    mesh->InitControlPoints(3);
    mesh->BeginPolygon();
    for (int c : {0, 1, 2})
        mesh->AddPolygon(c);
    mesh->EndPolygon();
    ZVyxLink* link = manager->CreateLink();
    // Bone alone carries the mesh, with weight 1 on all three points; Parent and Tip are tied to
    // the bind only through the pose.
    link->SetLink(bone);
    for (int c : {0, 1, 2})
        link->AddControlPointIndex(c, 1.0);
    mesh->AddLink(link);
    body->SetNodeAttribute(mesh);
    if (withPose) {
        ZVyxPose* pose = manager->CreatePose("BIND_POSES", true);
        // The matrices are global, not relative to the parent, so the importer has to work out the
        // local ones.
        const struct
        {
            ZVyxNode* node;
            ZgeAffineMatrix matrix;
        } entries[] = {
            {parent, ZgeAffineMatrix(ZgeTVector(10, 0, 0, 1), ZgeTVector(0, 0, 90, 0), ZgeTVector(1, 1, 1, 1))},
            {bone, ZgeAffineMatrix(ZgeTVector(10, 5, 0, 1), ZgeTVector(0, 0, 90, 0), ZgeTVector(2, 2, 2, 1))},
            {tip, ZgeAffineMatrix(ZgeTVector(0, 0, 7, 1), ZgeTVector(0, 0, 0, 0), ZgeTVector(1, 1, 1, 1))},
        };
        // ASSERT macros need a function returning void, and a failure ends only this helper, not
        // the test that called it.
        for (const auto& e : entries)
            ASSERT_GE(pose->Add(e.node->GetName(), e.node, ZgeMatrix(e.matrix), false), 0);
        scene->AddPose(pose);
    }
    ZVyxExporter exporter(manager);
    ASSERT_TRUE(exporter.Initialize(path.c_str()) && exporter.Export(scene));
}

class SkinPoseImport : public vyxtest::PluginSceneTest
{
protected:
    // Sets the options on the shared user parameters before importing, since the importer takes no
    // options as arguments. Returns DoImport's result, which the tests expect to be 1.
    int RunImport(const std::string& path, int mode, bool zUp)
    {
        GetVyxOrvUserParams()->SetImportMode(mode);
        GetVyxOrvUserParams()->SetBool(kImportZUPRotation, zUp);
        orvhost::ImpInterface ii(orvhost::GetCOREInterface());
        VyxOrvImport importer;
        return importer.DoImport(path.c_str(), &ii, orvhost::GetCOREInterface(), 1);
    }
};

// A new scene takes the local bind transforms as skin poses, whatever the root conversion;
// a merge writes none.
TEST_F(SkinPoseImport, LocalBindTransforms)
{
    BindPoseWriteFile(mManager, File("pose.vyx"), true);
    constexpr float kQuarter = 1.5707964f;
    // Parent has no parent node, so its local transform equals the global one. Bone lies (0, 5, 0)
    // from Parent in the world; undoing Parent's quarter turn gives (5, 0, 0), the equal turns
    // cancel to 0 and the scale is 2 / 1 = 2. Tip is 7 - 3 = 4 above Plain.
    const struct
    {
        const char* node;
        Point3 position, rotation, scale;
    } expected[] = {
        {"Parent", {10, 0, 0}, {0, 0, kQuarter}, {1, 1, 1}},
        {"Bone", {5, 0, 0}, {0, 0, 0}, {2, 2, 2}},
        {"Tip", {0, 0, 4}, {0, 0, 0}, {1, 1, 1}},
    };
    const struct
    {
        const char* name;
        int mode;
        bool zUp;
    } rows[] = {{"create", kCreate, false}, {"create Z up", kCreate, true}, {"merge", kMerge, false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        orvhost::Interface* host = orvhost::GetCOREInterface();
        // Nodes are looked up by name, so those of an earlier row must be gone; otherwise the
        // merge row could find skin poses written by a create row.
        host->ResetScene();
        ASSERT_EQ(RunImport(File("pose.vyx"), row.mode, row.zUp), 1);
        // The whole log is compared: one suspend and one resume for each mode per import, resumed
        // in reverse order.
        EXPECT_EQ(host->modeLog, (std::vector<std::string>{"SuspendSetKeyMode", "SuspendAnimate", "ResumeAnimate",
                                                          "ResumeSetKeyMode"}));
        EXPECT_EQ(host->unmatchedResumes, 0);
        // A node outside the pose gets no skin pose, even when its child has one.
        EXPECT_EQ(orvhost::FindSkinPose(host->FindNode("Plain")), nullptr);
        for (const auto& e : expected) {
            const orvhost::ISkinPose* pose = orvhost::FindSkinPose(host->FindNode(e.node));
            if (row.mode != kCreate) {
                EXPECT_EQ(pose, nullptr) << e.node;
                continue;
            }
            ASSERT_NE(pose, nullptr) << e.node;
            // As many writes as there are parts compared below; writing a node's pose a second
            // time would raise the count.
            EXPECT_EQ(pose->writes, 3) << e.node;
            EXPECT_FALSE(pose->SkinPoseEditing()) << e.node;
            for (int k = 0; k < 3; ++k) {
                EXPECT_NEAR(pose->SkinPosePosition()[k], e.position[k], 1e-4) << e.node << k;
                EXPECT_NEAR(pose->SkinPoseRotation()[k], e.rotation[k], 1e-4) << e.node << k;
                EXPECT_NEAR(pose->SkinPoseScale()[k], e.scale[k], 1e-4) << e.node << k;
            }
        }
    }
}

// Links without a bind pose: entry 16 is logged and the SDK's pose stands in; a file with a
// pose logs nothing.
TEST_F(SkinPoseImport, MissingBindPoseIsReported)
{
    for (bool withPose : {false, true}) {
        SCOPED_TRACE(withPose);
        orvhost::GetCOREInterface()->ResetScene();
        // The first pass logs an entry and the second must find none, so the old log has to go
        // first.
        std::filesystem::remove(mHome.Path() + "/state/vyx/orv70imp.log");
        BindPoseWriteFile(mManager, File("pose.vyx"), withPose);
        ASSERT_EQ(RunImport(File("pose.vyx"), kCreate, false), 1);
        EXPECT_EQ(Log("orv70imp.log").find("Import of BindPose") != std::string::npos, !withPose);
        // Bone gets a skin pose in both passes, with or without a pose in the file.
        EXPECT_EQ(orvhost::FindSkinPose(orvhost::GetCOREInterface()->FindNode("Bone")) != nullptr, true);
    }
}
} // namespace

namespace
{
// Body skinned by Spine (bound at its place) under Hips (no init transform): exported, then
// imported into a new scene; the dump carries each node's local bind transform as its skin pose.
constexpr char kSkinPoseScene[] = R"(orvscene 1
node "Hips" {
  controller 8197 0
  pos 0 0 20
  rot 0 0 0 1
  scale 1 1 1
  object 16 9069504 0
  node "Spine" {
    controller 8197 0
    pos 0 0 10
    rot 0 0 0.707106769 0.707106769
    scale 1 1 1
    object 16 9069504 0
  }
}
node "Body" {
  controller 8197 0
  pos 0 0 0
  rot 0 0 0 1
  scale 1 1 1
  trimesh 9 0
  v 0 0 0
  v 1 0 0
  v 0 1 0
  f 0 1 0 1 2
  derived
  skin on
  skinbase 1 0 0 0 1 0 0 0 1 0 0 0
  skinbone "Spine" 0 1 0 -1 0 0 0 0 1 0 0 30
  skinpoint 0 1
  skinpoint 0 1
  skinpoint 0 1
}
)";

TEST_F(SkinPoseImport, ExportedBindPoseComesBackAsSkinPoses)
{
    orvhost::Interface* host = LoadHost(kSkinPoseScene);
    {
        // The exporter is gone before the scene it worked on is reset.
        VyxOrvExport exporter;
        ASSERT_EQ(exporter.DoExport(File().c_str(), nullptr, host, 1, 0), 1);
    }
    // Empties the scene so that the nodes in the dump can only come from the file.
    host->ResetScene();
    ASSERT_EQ(RunImport(File(), kCreate, true), 1);
    const std::string dump = orvhost::WriteOrvScene(host);
    // Settings and enables, then position, rotation (radians) and scale.
    const struct
    {
        const char* node;
        std::vector<double> values;
    } rows[] = {
        {"Hips", {0, 0, 1, 1, 1, 0, 0, 20, 0, 0, 0, 1, 1, 1}},
        {"Spine", {0, 0, 1, 1, 1, 0, 0, 10, 0, 0, 1.5707963, 1, 1, 1}},
        {"Body", {0, 0, 1, 1, 1, 0, 0, 0, 0, 0, 0, 1, 1, 1}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.node);
        const size_t at = dump.find("node \"" + std::string(row.node) + "\"");
        ASSERT_NE(at, std::string::npos) << dump;
        // Takes the first such line after the node's header. Spine is nested in Hips, so this
        // relies on a node's own line being written before its children.
        const size_t line = dump.find("skinpose ", at);
        ASSERT_NE(line, std::string::npos) << dump;
        // 9 is the length of the search word with its space; the text runs from there to the end
        // of the line.
        std::istringstream words(dump.substr(line + 9, dump.find('\n', line) - line - 9));
        std::vector<double> got;
        for (double v; words >> v;)
            got.push_back(v);
        // Checked before the loop, which indexes both lists by the same position.
        ASSERT_EQ(got.size(), row.values.size()) << dump;
        for (size_t k = 0; k < got.size(); ++k)
            EXPECT_NEAR(got[k], row.values[k], 1e-4) << k;
    }
}
} // namespace
