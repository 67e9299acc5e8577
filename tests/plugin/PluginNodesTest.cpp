/*
 * Checks the plug-in's own scene classes without running an export: what its manager makes, how
 * host nodes are bound to them, which names and transforms they remember, who frees character
 * data, how vertex normals are worked out, and how the shape-node dialog answers. The manager
 * tests share one fixture, so objects made through the manager are left to it and not deleted by
 * hand. The normal tests need no manager; they fill a vertex table and a face table from a mesh
 * built in memory and reuse both tables from call to call.
 */
#include "plugin/common/VyxOrvVyxSdkManager.h"
#include "plugin/host/ModuleDialogs.h"
#include "plugin/common/VyxOrvMaterial.h"
#include "plugin/common/VyxOrvNode.h"
#include "plugin/options/VyxOrvUserParams.h"
#include "platform/Registry.h"
#include "sdk/scene/ZVyxPose.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <string>
#include <vector>

namespace
{
using namespace vyxplugins_200602;
using orvhost::Point3;

// A manager of the plug-in, destroyed with the test.
class PluginManager : public ::testing::Test
{
protected:
    void TearDown() override { mManager->Destroy(); }
    // The 1 given here is what GetKind answers in the factory test. googletest builds a new
    // fixture for each test, so bindings and names do not carry over.
    VyxOrvVyxSdkManager* mManager = new VyxOrvVyxSdkManager(1);
};

TEST_F(PluginManager, TheFactoryMakesThePluginClasses)
{
    ZVyxNode* node = mManager->CreateNode("Cube");
    // An assertion that stops the test, because the static casts below are valid only if the node
    // really has this type.
    ASSERT_NE(dynamic_cast<VyxOrvNode*>(node), nullptr);
    EXPECT_STREQ(node->GetName(), "Model::Cube");
    EXPECT_EQ(static_cast<VyxOrvNode*>(node)->GetHostNode(), nullptr);
    EXPECT_TRUE(static_cast<VyxOrvNode*>(node)->GetExportFlag());
    // A node with no transform stored yet counts as in conflict; the first SetInitTM clears that,
    // as InitialTransformConflict shows.
    EXPECT_TRUE(static_cast<VyxOrvNode*>(node)->HasTransformConflict());
    EXPECT_NE(dynamic_cast<VyxOrvMesh*>(mManager->CreateMesh()), nullptr);
    ZVyxMaterial* material = mManager->CreateMaterial("Clay");
    ASSERT_NE(dynamic_cast<VyxOrvMaterial*>(material), nullptr);
    EXPECT_STREQ(material->GetName(), "Material::Clay");
    ZVyxTexture* texture = mManager->CreateTexture("Wood");
    ASSERT_NE(dynamic_cast<VyxOrvTexture*>(texture), nullptr);
    EXPECT_STREQ(texture->GetName(), "Texture::Wood");
    EXPECT_EQ(mManager->GetKind(), 1);
}

TEST_F(PluginManager, BoundNodes)
{
    // These host nodes are locals and are gone before TearDown destroys the manager, so for that
    // short time the plug-in nodes outlive the host nodes they are bound to.
    orvhost::INode a("A"), b("B"), c("C");
    orvhost::ImpNode imported(&c);
    mManager->CreateNode("Unbound");
    VyxOrvNode* first = mManager->CreateBoundNode("First", &a);
    VyxOrvNode* second = mManager->CreateBoundNode("Second", &a);
    VyxOrvNode* third = mManager->CreateBoundNode("Third", &b);
    ASSERT_TRUE(first && second && third);
    // Two nodes are bound to A; the lookup answers the one made first.
    EXPECT_EQ(mManager->FindBoundNode(&a), first);
    EXPECT_EQ(mManager->FindBoundNode(&b), third);
    EXPECT_EQ(mManager->FindBoundNode(&c), nullptr);
    // A null key finds nothing, although the node "Unbound" has a null host node and would match a
    // plain pointer comparison.
    EXPECT_EQ(mManager->FindBoundNode(nullptr), nullptr);
    // An import node binds its host node too.
    EXPECT_EQ(third->SetImpNode(&imported), nullptr);
    EXPECT_TRUE(third->HasImpNode());
    // Setting the import node moved this node from B to C.
    EXPECT_EQ(third->GetHostNode(), &c);
    EXPECT_EQ(mManager->FindBoundNode(&c), third);
    // The setter hands back the host node it replaces: second was bound to A until now.
    EXPECT_EQ(second->SetHostNode(&b), &a);
}

TEST_F(PluginManager, SyncInitialNamesAfterRenaming)
{
    ZVyxNode* node = mManager->CreateNode("Cube");
    ZVyxMaterial* material = mManager->CreateMaterial("Clay");
    ZVyxPose* pose = mManager->CreatePose("Bind", true);
    ASSERT_TRUE(node && material && pose);
    // The pose holds three kinds of entry: a prefixed name with a node, a name without a prefix,
    // and a prefix with nothing behind it.
    ASSERT_GE(pose->Add("Model::Cube", node, ZgeMatrix(), false), 0);
    ASSERT_GE(pose->Add("Loose", nullptr, ZgeMatrix(), false), 0);
    ASSERT_GE(pose->Add("Model::", nullptr, ZgeMatrix(), false), 0);
    node->SetName("Cube_1", true); // what a renamer does
    material->SetName("Clay_1", true);
    EXPECT_STREQ(node->GetInitialName(), "Model::Cube");
    // Until this call the initial name stays at the old value after SetName; the call copies the
    // current name into it and strips the prefix from the names in poses.
    mManager->SyncInitialNames();
    EXPECT_STREQ(node->GetInitialName(), "Model::Cube_1");
    EXPECT_STREQ(node->GetName(), "Model::Cube_1");
    EXPECT_STREQ(material->GetInitialName(), "Material::Clay_1");
    // The pose entry only loses its prefix: it does not take over the new name "Cube_1" of its
    // node.
    EXPECT_STREQ(pose->GetNodeName(0), "Cube");
    EXPECT_STREQ(pose->GetNodeName(1), "Loose");
    EXPECT_STREQ(pose->GetNodeName(2), "Model::"); // nothing left after the prefix: unchanged
}

TEST_F(PluginManager, InitialTransformConflict)
{
    struct Row
    {
        bool first;  // a transform stored before
        float delta; // added to one element of the second; NAN: the second is null
        bool conflict;
    };
    // The rows close in on the tolerance from both sides: a difference of 0.9e-6 is still equal,
    // 1.1e-6 is a conflict, and the sign does not matter.
    const Row rows[] = {{false, 0.5f, false}, {true, 0.0f, false}, {true, 0.9e-6f, false},
                        {true, 1.1e-6f, true}, {true, -2e-6f, true}, {true, NAN, false}};
    for (const Row& r : rows) {
        VyxOrvNode* node = mManager->CreateBoundNode("N", nullptr);
        orvhost::Matrix3 m;
        // The x part, which the delta is added to, is zero so that tiny deltas survive. Near 2
        // neighbouring floats lie about 2.4e-7 apart, and 0.9e-6 would be rounded.
        m.SetTrans(Point3(0, 2, 3));
        if (r.first) node->SetInitTM(&m);
        orvhost::Matrix3 other = m;
        other.m[3][0] += std::isnan(r.delta) ? 0.0f : r.delta;
        // A null transform clears the stored one and leaves no conflict, even though a transform
        // was there before.
        node->SetInitTM(std::isnan(r.delta) ? nullptr : &other);
        EXPECT_EQ(node->HasTransformConflict(), r.conflict) << r.delta;
        if (std::isnan(r.delta))
            EXPECT_EQ(node->GetInitTM(), nullptr);
        else
            EXPECT_EQ(node->GetInitTM()->m[3][0], other.m[3][0]);
    }
}

TEST_F(PluginManager, OwnedCharacterDataIsDeletedOnce)
{
    // Static because a member function of a local class cannot use the automatic variables of the
    // function around it; hence also the explicit reset below.
    static int deleted;
    struct Data : VyxOrvCharacterData
    {
        ~Data() override { ++deleted; }
    };
    deleted = 0;
    VyxOrvNode* node = mManager->CreateBoundNode("N", nullptr);
    Data* owned = new Data;
    // Lives on the stack, so the node must not delete it. Its own destructor raises the counter
    // only after the last check.
    Data kept;
    node->SetCharacterData(owned, true);
    node->SetCharacterData(owned, true); // the same pointer again: kept
    EXPECT_EQ(deleted, 0);
    // Replacing the data frees the owned object, which takes the count to 1.
    node->SetCharacterData(&kept, false);
    EXPECT_EQ(deleted, 1);
    node->SetCharacterData(new Data, true);
    // Destroying the node frees the data it still owns, so the count goes from 1 to 2; the
    // borrowed object has added nothing.
    mManager->DestroyNode(node, false);
    EXPECT_EQ(deleted, 2);
}

// A unit cube: 8 corners, 6 quads, each face in its own smoothing group.
orvhost::MNMesh Cube(bool ownGroups)
{
    orvhost::MNMesh mesh;
    // The bits of i are the coordinates: corner 5 is binary 101, so x is 1, y is 0 and z is 1.
    for (int i = 0; i < 8; ++i)
        mesh.NewVert(Point3(float(i & 1), float((i >> 1) & 1), float((i >> 2) & 1)));
    // The corner order makes the normals point outwards. For {0, 2, 3, 1} the edges (0,1,0) and
    // (1,1,0) have the cross product (0,0,-1), which is the bottom face.
    const std::vector<std::vector<int>> faces = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                                                 {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    for (size_t f = 0; f < faces.size(); ++f)
        mesh.NewFace(faces[f], ownGroups ? 1u << f : 1u);
    return mesh;
}

TEST(VertexNormals, CubeWithSixSmoothingGroups)
{
    const orvhost::MNMesh mesh = Cube(true);
    VyxOrvVertexNormalTable table;
    VyxOrvFaceNormalTable faces(16);
    ASSERT_TRUE(ComputeVertexNormals(mesh, table, faces, true));
    // The count follows the faces of the mesh, not the 16 given to the constructor.
    ASSERT_EQ(faces.GetCount(), 6);
    const float expected[6][3] = {{0, 0, -1}, {0, 0, 1}, {0, -1, 0}, {0, 1, 0}, {-1, 0, 0}, {1, 0, 0}};
    for (int f = 0; f < 6; ++f)
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(faces[f].normal[i], expected[f][i]) << f;
    // Three records per corner, numbered vertex by vertex along each chain.
    EXPECT_EQ(table.GetRecordCount(), 24);
    // Runs on across the vertices, so the chain of corner v holds the indices 3v to 3v + 2; corner
    // 2 has 6, 7 and 8.
    int index = 0;
    for (int v = 0; v < 8; ++v) {
        int n = 0;
        for (const VyxOrvVertexNormal* r = table.GetHead(v); r; r = table.GetNext(*r), ++n) {
            EXPECT_EQ(r->index, index++);
            EXPECT_TRUE(r->initialized);
            // Holds for a normal along one axis. An average of three faces would give 3 / sqrt(3),
            // about 1.73, so this also shows that nothing was merged.
            EXPECT_EQ(std::fabs(r->normal[0]) + std::fabs(r->normal[1]) + std::fabs(r->normal[2]), 1.0f);
        }
        EXPECT_EQ(n, 3) << v;
    }

    // Averaged: one record per corner, the mean of its three face normals.
    ASSERT_TRUE(ComputeVertexNormals(mesh, table, faces, false));
    // The second call replaces the contents of the tables: 8 records, not 8 on top of the 24.
    EXPECT_EQ(table.GetRecordCount(), 8);
    const float k = 1.0f / std::sqrt(3.0f);
    for (int v = 0; v < 8; ++v) {
        const VyxOrvVertexNormal* r = table.GetHead(v);
        EXPECT_EQ(r->index, v);
        EXPECT_EQ(table.GetNext(*r), nullptr);
        // Three perpendicular unit normals add up to a vector of length sqrt(3), hence k. Corner 5
        // lies on the +x, -y and +z faces and gets (k, -k, k).
        const float want[3] = {v & 1 ? k : -k, v & 2 ? k : -k, v & 4 ? k : -k};
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(r->normal[i], want[i], 1e-6f) << v;
    }

    // One smoothing group for all faces: one record per corner in the smoothing variant too.
    ASSERT_TRUE(ComputeVertexNormals(Cube(false), table, faces, true));
    EXPECT_EQ(table.GetRecordCount(), 8);
}

TEST(VertexNormals, AveragedCountsEqualNormalsOnce)
{
    orvhost::MNMesh mesh;
    const Point3 points[] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1},
                             {5, 0, 0}, {6, 0, 0}, {5, 1, 0}, {9, 9, 9}};
    for (const Point3& p : points)
        mesh.NewVert(p);
    mesh.NewFace({0, 1, 2}); // +z
    mesh.NewFace({0, 2, 3}); // +z again, exactly
    mesh.NewFace({0, 4, 1}); // +y
    mesh.NewFace({5, 6, 7}); // +z
    mesh.NewFace({5, 7, 6}); // -z: the sum vanishes, the first normal stays
    mesh.NewFace({8, 1, 99}); // a corner outside the mesh: no normal, no part
    mesh.NewFace({8, 1});     // two corners only
    VyxOrvVertexNormalTable table;
    VyxOrvFaceNormalTable faces(16);
    ASSERT_TRUE(ComputeVertexNormals(mesh, table, faces, false));
    // Vertex 0 sees +z twice and +y once. Counted once each they give (0, 1, 1) / sqrt(2); counted
    // per face they would give (0, 1, 2) / sqrt(5), about (0, 0.45, 0.89).
    const float h = 1.0f / std::sqrt(2.0f);
    struct Row
    {
        int vertex;
        float normal[3];
        bool initialized;
    };
    const Row rows[] = {{0, {0, h, h}, true},   {2, {0, 0, 1}, true}, {4, {0, 1, 0}, true},
                        {5, {0, 0, 1}, true},   {8, {0, 0, 0}, false}};
    for (const Row& r : rows) {
        const VyxOrvVertexNormal* rec = table.GetHead(r.vertex);
        EXPECT_EQ(rec->initialized, r.initialized) << r.vertex;
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(rec->normal[i], r.normal[i], 1e-6f) << r.vertex;
    }
    // Faces without a usable normal keep their place in the table with a zero normal, so face
    // numbers and table positions still agree.
    for (int f : {5, 6})
        EXPECT_EQ(faces[f].normal[0] == 0 && faces[f].normal[1] == 0 && faces[f].normal[2] == 0, true) << f;
    // The smoothing variant of the same faces (group 0 shares with nothing): a record per face.
    ASSERT_TRUE(ComputeVertexNormals(mesh, table, faces, true));
    int n = 0;
    for (const VyxOrvVertexNormal* r = table.GetHead(0); r; r = table.GetNext(*r))
        ++n;
    // Faces 0, 1 and 2 meet at vertex 0. The first two have equal normals but still get separate
    // records here, unlike in the averaged variant.
    EXPECT_EQ(n, 3);
}

TEST(VertexNormals, TheOptionChoosesTheVariant)
{
    vyxtest::TempHome home;
    vyxplatform::RegSetStoreFile(nullptr);
    VyxOrvVertexNormalTable table;
    VyxOrvFaceNormalTable faces(16);
    for (bool perPoly : {true, false}) {
        GetVyxOrvUserParams()->SetBool(kExportGeomNormalPerPoly, perPoly);
        // This overload takes the variant from the option set: 8 corners with 3 records each make
        // 24, averaged ones make 8.
        ASSERT_TRUE(ComputeVertexNormals(Cube(true), table, faces, *GetVyxOrvUserParams()));
        EXPECT_EQ(table.GetRecordCount(), perPoly ? 24 : 8);
    }
    ResetVyxOrvUserParamsForTests();
    vyxplatform::RegSetStoreFile(nullptr);
}

// What the shape-node dialog shows once opened: its description's start and its list.
std::string gShapeDialogSeen;
// Passes each message to ShapeNodeDialogProc first, so that on WM_INITDIALOG the description and
// the list are already filled when they are read. The real answer is handed on unchanged.
vyxplatform::INT_PTR RecordingShapeProc(vyxplatform::HWND dialog, vyxplatform::UINT message, vyxplatform::WPARAM w,
                                        vyxplatform::LPARAM l)
{
    using namespace vyxplatform;
    const INT_PTR r = ShapeNodeDialogProc(dialog, message, w, l);
    if (message == WM_INITDIALOG)
        gShapeDialogSeen = GetWindowText(GetDlgItem(dialog, kShapeNodeDescription)).substr(0, 31) + " | " +
                           std::to_string(SendDlgItemMessageA(dialog, kShapeNodeList, CB_GETCOUNT, 0, 0)) + " items, " +
                           std::to_string(SendDlgItemMessageA(dialog, kShapeNodeList, CB_GETCURSEL, 0, 0)) + " selected";
    return r;
}

TEST_F(PluginManager, ShapeNodeDialog)
{
    using namespace vyxplatform;
    ResetHeadlessDialogs();
    HINSTANCE module = CreateModuleHandle("vyx_orv.so");
    // The dialog templates have to be attached to the module before a dialog is opened from it.
    SetModuleDialogs(module, kModuleDialogs, std::size(kModuleDialogs));
    VyxOrvShapeNodeList list;
    ZVyxNode* a = mManager->CreateNode("NurbsA");
    ZVyxNode* b = mManager->CreateNode("NurbsB");
    list.Add(a);
    list.Add(b);
    // Adding a node again does not make a second entry, so the list indices stay 0 for a and 1 for
    // b.
    list.Add(a);
    EXPECT_EQ(list.GetCount(), 2);
    QueueDialogAnswers({kShapeNodeDialog, {DialogAction(DialogAction::Select, kShapeNodeList, 1),
                                           DialogAction(DialogAction::Press, IDOK)}});
    EXPECT_EQ(ChooseShapeNode(list, module, nullptr), b);
    // Ok at once keeps the first node, which is selected on opening.
    QueueDialogAnswers({kShapeNodeDialog, {DialogAction(DialogAction::Press, IDOK)}});
    EXPECT_EQ(ChooseShapeNode(list, module, nullptr), a);
    EXPECT_TRUE(HeadlessFailures().empty());
    QueueDialogAnswers({kShapeNodeDialog, {DialogAction(DialogAction::Press, IDOK)}});
    EXPECT_EQ(DialogBoxParamA(module, kShapeNodeDialog, nullptr, RecordingShapeProc, reinterpret_cast<LPARAM>(&list)),
              IDOK);
    // The first 31 characters of the description end in a space, which is why two spaces stand
    // before the bar.
    EXPECT_EQ(gShapeDialogSeen, "As explained during the export  | 2 items, 0 selected");
    // Closed without Ok (nothing queued, prompts not strict): the first node.
    SetStrictDialogs(false);
    EXPECT_EQ(ChooseShapeNode(list, module, nullptr), a);
    EXPECT_EQ(ChooseShapeNode(VyxOrvShapeNodeList(), module, nullptr), nullptr);
    ResetHeadlessDialogs();
    DestroyModuleHandle(module);
}
} // namespace
