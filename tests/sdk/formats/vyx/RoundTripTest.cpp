// A scene written by the VYX 6 writer and read back by the VYX 6 reader: written again with a
// fixed clock it gives the same bytes; ASCII and encrypted files give the same scene.
#include "tests/support/SceneFixture.h"
#include "SceneFiles.h"
#include "sdk/formats/vyx/ZStreamOptionsVyx.h"
#include "sdk/formats/vyx/ZVyxReader6.h"
#include "sdk/formats/vyx/ZVyxWriter6.h"
#include "sdk/io/ZVyxFormat.h"
#include "sdk/object/ZProperty.h"
#include "sdk/scene/ZVyxCamera.h"
#include "sdk/scene/ZVyxGlobalCameraSettings.h"
#include "sdk/scene/ZVyxLayer.h"
#include "sdk/scene/ZVyxLight.h"
#include "sdk/scene/ZVyxMaterial.h"
#include "sdk/scene/ZVyxMesh.h"
#include "sdk/scene/ZVyxNode.h"
#include "sdk/scene/ZVyxNull.h"
#include "sdk/scene/ZVyxScene.h"
#include "sdk/scene/ZVyxSceneRoot.h"
#include "sdk/scene/ZVyxTexture.h"
#include "sdk/scene/ZVyxVideo.h"
#include "tests/support/FixedFormatClock.h"
#include "tests/support/TempFiles.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>

using namespace vyxplugins_200602;
using namespace vyxplugins_200602_ZBaselib;
using vyxtest::Slurp;

namespace
{
// Shared fixture for the tests below. SetUp builds one scene that mixes a mesh, a null, a light
// and a camera; Write and Read pass scenes through files in a temporary directory. The clock is
// held for the whole life of the fixture, because two files can match byte for byte only if no
// running time gets into them.
class RoundTrip : public vyxtest::SceneFixture
{
protected:
    void SetUp() override
    {
        // mManager is inherited, so the base set-up runs before the first use of it here.
        SceneFixture::SetUp();
        mScene = mManager->CreateScene();
        // BuildScene returns void so that it can use ASSERT macros. A fatal failure inside it ends
        // that function and makes googletest skip the test body, so no test runs on a half-built
        // scene.
        BuildScene(mScene);
    }
    vyxtest::FixedFormatClock mClock;
    void BuildScene(ZVyxScene* scene)
    {
        // The tree is root with children Cube and Lamp, Cube with child Handle, and Handle with
        // child Shot. The tests reach nodes by child index, so the order of the AddChild calls
        // matters: Cube has to stay child 0 of the root and Lamp child 1.
        ZVyxNode* root = scene->GetRootNode();
        ZVyxNode* cube = mManager->CreateNode("Cube");
        ASSERT_TRUE(root->AddChild(cube));
        cube->SetDefaultLclTranslation(ZgeTVector(1.5, -2.0, 3.25, 0.0));
        cube->SetShadingMode(4);
        ZVyxMesh* mesh = mManager->CreateMesh();
        cube->SetNodeAttribute(mesh);
        ASSERT_TRUE(mesh->InitControlPoints(5));
        // Point i is (i, i/2, -i), so point 4 is (4, 2, -4). These halves and integers are exact
        // in binary floating point.
        for (int i = 0; i < 5; ++i)
            mesh->GetControlPoints()[i] = ZgeTVector(i, 0.5 * i, -i, 0.0);
        // The -1 pads the triangle to the row width and is skipped when the corners are added. The
        // result is a triangle and a quad, 3 + 4 = 7 polygon corners, and that sum is the 7 in the
        // normal and UV loops below.
        const int polygons[2][4] = {{0, 1, 2, -1}, {1, 2, 3, 4}};
        for (const auto& p : polygons)
        {
            mesh->BeginPolygon();
            for (int v : p)
                if (v >= 0) mesh->AddPolygon(v);
            mesh->EndPolygon();
        }
        // The layer has to exist before GetLayer(0) is used for the normals and UVs.
        mesh->CreateLayer();
        ZVyxLayerElementNormal* normals = mesh->GetLayer(0)->GetOrCreateNormals();
        // Mapping by polygon vertex takes one entry per corner, not per control point: seven
        // normals for five points. They alternate between -z and +z, beginning with -z, so
        // shifting them by one changes the data.
        normals->SetMappingMode(eBY_POLYGON_VERTEX);
        for (int i = 0; i < 7; ++i)
            normals->GetDirectArray().Add(ZgeTVector(0, 0, i % 2 ? 1 : -1, 0));
        ZVyxLayerElementUV* uvs = mesh->GetLayer(0)->GetOrCreateUVs();
        uvs->SetMappingMode(eBY_POLYGON_VERTEX);
        // With index-to-direct reference the two coordinates are stored once and the corners
        // select them through the index array, here 0, 1, 0, 1, 0, 1, 0. This covers the indexed
        // form of a layer element, which the normals above do not use.
        uvs->SetReferenceMode(eINDEX_TO_DIRECT);
        uvs->GetDirectArray().Add(ZgeVector2(0, 0));
        uvs->GetDirectArray().Add(ZgeVector2(1, 0.5));
        for (int i = 0; i < 7; ++i)
            uvs->GetIndexArray().Add(i % 2);
        ZVyxNode* child = mManager->CreateNode("Handle");
        ASSERT_TRUE(cube->AddChild(child));
        child->SetVisibility(false);
        child->SetNodeAttribute(mManager->CreateNull());
        ZVyxNode* lamp = mManager->CreateNode("Lamp");
        ASSERT_TRUE(root->AddChild(lamp));
        lamp->SetNodeAttribute(ZVyxNode::CreateLightOf(mManager));
        ZVyxNode* camera = mManager->CreateNode("Shot");
        ASSERT_TRUE(child->AddChild(camera));
        camera->SetNodeAttribute(ZVyxNode::CreateCameraOf(mManager));
    }
    std::string Path(const char* name) { return mHome.Path() + "/" + name; }
    // Writes with the helper's own writer and options. Tests that have to set or inspect the
    // export options drive a ZVyxWriterVyx6 themselves.
    bool Write(ZVyxScene* scene, const std::string& path, int mode, const char* password = nullptr)
    {
        return vyxtest::WriteSceneFile(mManager, scene, path, mode, password);
    }
    // Without a password the options keep their defaults. An encrypted file has to be read with
    // the password it was written with.
    ZVyxScene* Read(const std::string& path, const char* password = nullptr)
    {
        ZStreamOptionsVyx options;
        if (password) options.SetPassword(password);
        return vyxtest::ReadSceneFile(mManager, path, options);
    }
    vyxtest::TempHome mHome;
    ZVyxScene* mScene = nullptr;
};
} // namespace

// Equal bytes alone would not reveal data that the writer drops, since it would be absent from
// both files. That is why the scene read back is also checked against the values set in
// BuildScene.
TEST_F(RoundTrip, BinaryWrittenAgainIsByteIdentical)
{
    ASSERT_TRUE(Write(mScene, Path("a.vyx"), ZVyxWriterVyx6::eBinary));
    ZVyxScene* back = Read(Path("a.vyx"));
    ASSERT_TRUE(Write(back, Path("b.vyx"), ZVyxWriterVyx6::eBinary));
    const std::string a = Slurp(Path("a.vyx")), b = Slurp(Path("b.vyx"));
    // Keeps the comparison from passing on two empty or nearly empty strings.
    ASSERT_GT(a.size(), 1000u);
    // Compared as a bool so that a failure prints the two sizes and not the binary contents.
    EXPECT_TRUE(a == b) << "sizes " << a.size() << " and " << b.size();

    // What came back, checked by hand.
    ZVyxNode* root = back->GetRootNode();
    ASSERT_EQ(root->GetChildCount(), 2);
    ZVyxNode* cube = root->GetChild(0);
    // The node was created as "Cube"; the name expected back carries the "Model::" prefix, which
    // Find further down also relies on.
    EXPECT_STREQ(cube->GetName(), "Model::Cube");
    EXPECT_EQ(cube->GetShadingMode(), 4);
    // Exact equality is fine here: 3.25 has an exact double representation and the file is binary.
    EXPECT_EQ(cube->GetDefaultLclTranslation()[2], 3.25);
    auto* mesh = dynamic_cast<ZVyxMesh*>(cube->GetNodeAttribute());
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->GetControlPointCount(), 5);
    ASSERT_EQ(mesh->GetPolygonCount(), 2);
    EXPECT_EQ(mesh->GetPolygonSize(1), 4);
    // Corner 3 of the second polygon {1, 2, 3, 4} is control point 4. The polygon's last corner is
    // also the mesh's last, so a lost or shifted index would show here.
    EXPECT_EQ(mesh->GetPolygonVertex(1, 3), 4);
    ASSERT_NE(mesh->GetLayer(0)->GetUVs(), nullptr);
    EXPECT_EQ(mesh->GetLayer(0)->GetUVs()->GetIndexArray().GetCount(), 7);
    ASSERT_EQ(cube->GetChildCount(), 1);
    EXPECT_FALSE(cube->GetChild(0)->GetVisibility());
    ASSERT_EQ(cube->GetChild(0)->GetChildCount(), 1);
    // Follows Cube, Handle, Shot down to the deepest node, so the nesting is checked along with
    // the camera attribute.
    EXPECT_NE(cube->GetChild(0)->GetChild(0)->GetCamera(), nullptr);
    EXPECT_NE(root->GetChild(1)->GetLight(), nullptr);
}

TEST_F(RoundTrip, AReadSceneTakesTheProducerCamerasOfItsFileAlong)
{
    ASSERT_TRUE(Write(mScene, Path("a.vyx"), ZVyxWriterVyx6::eBinary));
    // The baseline is taken after the write and before the read. It includes the fixture's own
    // scene, which stays alive, so what is measured is the effect of reading and destroying the
    // second scene.
    const int nodes = mManager->GetNodeCount();
    const int attributes = mManager->GetNodeAttributeCount();
    ZVyxScene* back = Read(Path("a.vyx"));
    const int readNodes = mManager->GetNodeCount();
    // Read again into the same scene: the first read's nodes go with its contents.
    ZStreamOptionsVyx options;
    ZVyxReaderVyx6 reader(mManager);
    ASSERT_TRUE(reader.FileOpen(Path("a.vyx").c_str()));
    ASSERT_TRUE(reader.Read(back, &options));
    // An equal count means that the second read replaced the nodes of the first. If they piled up,
    // the count would be higher by a whole set of nodes.
    EXPECT_EQ(mManager->GetNodeCount(), readNodes);
    // The read producer cameras still give the scene's own their settings.
    EXPECT_EQ(back->GetGlobalCameraSettings()->GetProducerTopCamera()->GetFarPlane(), 30000.0);
    // Destroying the read scene has to bring both counts back to the baseline. A producer camera
    // left behind would show up as a surplus node or attribute.
    ASSERT_TRUE(mManager->DestroyScene(back, true));
    EXPECT_EQ(mManager->GetNodeCount(), nodes);
    EXPECT_EQ(mManager->GetNodeAttributeCount(), attributes);
}

TEST_F(RoundTrip, AsciiAndEncryptedGiveTheSameScene)
{
    ASSERT_TRUE(Write(mScene, Path("ref.vyx"), ZVyxWriterVyx6::eBinary));
    ASSERT_TRUE(Write(mScene, Path("text.vyx"), ZVyxWriterVyx6::eAscii));
    // The encrypted file is never compared directly, because its salt changes with every write. It
    // is decoded first and compared through a binary copy.
    ASSERT_TRUE(Write(mScene, Path("locked.vyx"), ZVyxWriterVyx6::eEncrypted, "secret"));
    // The scene read from the encrypted file, written as binary, is the reference byte for byte.
    ASSERT_TRUE(Write(Read(Path("locked.vyx"), "secret"), Path("from-locked.vyx"), ZVyxWriterVyx6::eBinary));
    EXPECT_TRUE(Slurp(Path("from-locked.vyx")) == Slurp(Path("ref.vyx")));
    // ASCII keeps fifteen digits, so its scene is compared in its own form: the same text.
    ASSERT_TRUE(Write(Read(Path("text.vyx")), Path("text2.vyx"), ZVyxWriterVyx6::eAscii));
    EXPECT_TRUE(Slurp(Path("text2.vyx")) == Slurp(Path("text.vyx")));
}

namespace
{
// Pivots, rotation order and one limit kind per node; each node differs from the others.
struct PivotNode
{
    // Given without the "Model::" prefix; Find adds it when looking the node up.
    const char* name;
    // Rows are built from top to bottom, so a parent has to stand above its children.
    int parent; // index of an earlier row, -1 for the root
    ZgeTVector t, r, s, offset, pivot, pre, post, scalingPivot;
    int order;
    int limited; // 0 translation, 1 rotation, 2 scaling
    int inherit;
};

// Hips, Spine and Head form a chain, so the global matrix of Head depends on the pivots, orders
// and inherit types of all three. Prop hangs from the root with zero offsets and pivots. The
// limited column runs through 0, 1 and 2, so every limit kind is covered.
const PivotNode kPivotNodes[] = {
    {"Hips", -1, {1, 2, 3, 0}, {10, 20, 30, 0}, {1, 2, 1, 0}, {1, 2, 3, 0}, {0.5, 0, -1, 0}, {90, 0, -45, 0},
     {0, 15, 0, 0}, {0, 1, 0, 0}, 4, 0, 0},
    {"Spine", 0, {0, 5, 0, 0}, {-30, 0, 60, 0}, {1, 1, 0.5, 0}, {0, 0, 0, 0}, {1, 1, 1, 0}, {0, 0, 0, 0},
     {45, 0, 0, 0}, {2, 0, 0, 0}, 2, 1, 1},
    {"Head", 1, {0, 3, 0.25, 0}, {0, -90, 0, 0}, {2, 2, 2, 0}, {-1, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 30, 0},
     {0, 0, 0, 0}, {0, 0, 1, 0}, 5, 2, 2},
    {"Prop", -1, {-4, 0, 8, 0}, {0, 0, 0, 0}, {1, 1, 1, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0},
     {0, 0, 0, 0}, {0, 0, 0, 0}, 1, 0, 0},
};

// Tests on this class build their own scenes from the table; the scene from the inherited SetUp
// still exists beside them in the same manager.
class PivotRoundTrip : public RoundTrip
{
protected:
    // Makes a new scene on every call. It returns a value, so it has to use EXPECT: the ASSERT
    // macros work only in functions that return void.
    ZVyxScene* BuildPivotScene()
    {
        ZVyxScene* scene = mManager->CreateScene();
        // Runs parallel to the table. Entries not yet reached are null, so a row naming a later
        // row as its parent would call AddChild through a null pointer.
        ZVyxNode* made[std::size(kPivotNodes)] = {};
        for (size_t i = 0; i < std::size(kPivotNodes); ++i)
        {
            const PivotNode& row = kPivotNodes[i];
            ZVyxNode* node = mManager->CreateNode(row.name);
            made[i] = node;
            ZVyxNode* parent = row.parent < 0 ? scene->GetRootNode() : made[row.parent];
            EXPECT_TRUE(parent->AddChild(node));
            node->SetNodeAttribute(mManager->CreateNull());
            node->SetDefaultLclTranslation(row.t);
            node->SetDefaultLclRotation(row.r);
            node->SetDefaultLclScaling(row.s);
            node->SetPivotState(0, 0);
            // The pivot values and the rotation order go into pivot set 0, the same set the test
            // reads back.
            node->SetRotationOffset(0, row.offset);
            node->SetRotationPivot(0, row.pivot);
            node->SetPreRotation(0, row.pre);
            node->SetPostRotation(0, row.post);
            node->SetScalingPivot(0, row.scalingPivot);
            node->SetRotationOrder(0, row.order);
            node->SetTransformInheritType(row.inherit);
            ZVyxNodeLimitSet& limits = node->GetLimits();
            // The order of these pointers has to match the numbering of PivotNode::limited. They
            // point into the node's own limit set, so the calls below change the node directly.
            ZVyxLimits* limit[3] = {&limits.mTranslationLimits, &limits.mRotationLimits, &limits.mScalingLimits};
            if (row.limited == 0) limits.SetTranslationActive(true);
            if (row.limited == 1) limits.SetRotationActive(true);
            if (row.limited == 2) limits.SetScalingActive(true);
            // The minimum is active on x and z, the maximum on y alone. The masks are opposites,
            // so mixing up minimum and maximum gives a visible difference.
            limit[row.limited]->SetLimitMinimumActive(true, false, true);
            limit[row.limited]->SetLimitMaximumActive(false, true, false);
            // Values are set for all three axes, including those whose limit is inactive. The test
            // expects the full maximum (4, 5.25, 6) back although only its y is active.
            limit[row.limited]->SetLimitMinimum(ZgeTVector(-1.5, -2, -3, 0));
            limit[row.limited]->SetLimitMaximum(ZgeTVector(4, 5.25, 6, 0));
        }
        return scene;
    }
    // Searches the tree depth first with an explicit stack and returns null if no node has the
    // name. The last child is visited first, so with duplicate names the match need not be the
    // first in child order; the table's names are unique.
    static ZVyxNode* Find(ZVyxScene* scene, const char* name)
    {
        const std::string full = std::string("Model::") + name;
        ZDynamicArrayTemplate<ZVyxNode*> stack(16);
        stack.Add(scene->GetRootNode());
        while (stack.GetCount() > 0)
        {
            ZVyxNode* node = stack[stack.GetCount() - 1];
            // The entry has to go before the children are added, while it is still the last one.
            stack.RemoveAt(stack.GetCount() - 1);
            if (full == node->GetName()) return node;
            for (int i = 0; i < node->GetChildCount(); ++i)
                stack.Add(node->GetChild(i));
        }
        return nullptr;
    }
};

// Compares x, y and z and ignores the fourth component. The absolute tolerance of 1e-9 leaves room
// for the decimal rounding of ASCII files. It uses EXPECT, so one call can report several wrong
// components.
void ExpectNear(const ZgeTVector& a, const ZgeTVector& b, const char* what)
{
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(a[k], b[k], 1e-9) << what << " component " << k;
}
} // namespace

// What a file stores of a node's transform is what an import gives back, in every encoding:
// the default take, pivot set 0, the rotation order and the limits, and an export of the
// imported scene is the first file again.
TEST_F(PivotRoundTrip, PivotsOrdersAndLimitsComeBackInEveryEncoding)
{
    struct Case
    {
        int mode;
        // Null for the unencrypted modes; this also decides below whether the files are compared.
        const char* password;
    };
    const Case cases[] = {{ZVyxWriterVyx6::eBinary, nullptr},
                          {ZVyxWriterVyx6::eAscii, nullptr},
                          {ZVyxWriterVyx6::eEncrypted, "secret"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mode);
        ZVyxScene* original = BuildPivotScene();
        ASSERT_TRUE(Write(original, Path("first.vyx"), c.mode, c.password));
        ZVyxScene* back = Read(Path("first.vyx"), c.password);
        for (const PivotNode& row : kPivotNodes)
        {
            SCOPED_TRACE(row.name);
            ZVyxNode* a = Find(original, row.name);
            ZVyxNode* b = Find(back, row.name);
            ASSERT_NE(b, nullptr);
            // The expected values come from the table and not from the original scene, so a value
            // lost while building the original would also fail.
            ExpectNear(b->GetLocalTFromDefaultTake(), row.t, "default-take T");
            ExpectNear(b->GetLocalRFromDefaultTake(), row.r, "default-take R");
            ExpectNear(b->GetLocalSFromDefaultTake(), row.s, "default-take S");
            ExpectNear(b->GetRotationOffset(0), row.offset, "rotation offset");
            ExpectNear(b->GetRotationPivot(0), row.pivot, "rotation pivot");
            ExpectNear(b->GetPreRotation(0), row.pre, "pre-rotation");
            ExpectNear(b->GetPostRotation(0), row.post, "post-rotation");
            ExpectNear(b->GetScalingPivot(0), row.scalingPivot, "scaling pivot");
            // No row uses -1, so a getter that leaves its argument untouched fails the check. The
            // same holds for inherit below.
            int order = -1;
            b->GetRotationOrder(0, order);
            EXPECT_EQ(order, row.order);
            int inherit = -1;
            b->GetTransformInheritType(inherit);
            EXPECT_EQ(inherit, row.inherit);
            ZVyxNodeLimitSet& limits = b->GetLimits();
            const bool active[3] = {limits.GetTranslationActive(), limits.GetRotationActive(),
                                    limits.GetScalingActive()};
            ZVyxLimits* limit[3] = {&limits.mTranslationLimits, &limits.mRotationLimits, &limits.mScalingLimits};
            // Exactly one kind may be active. For Spine, with limited at 1, the expected flags are
            // false, true, false; a limit switched on by the import would fail as well.
            for (int k = 0; k < 3; ++k)
                EXPECT_EQ(active[k], k == row.limited) << "limit " << k;
            // The starting values are the opposite of the expected true, false, true, so flags
            // that were not filled in cannot pass.
            bool x = false, y = true, z = false;
            limit[row.limited]->GetLimitMinimumActive(x, y, z);
            EXPECT_TRUE(x && !y && z);
            ExpectNear(limit[row.limited]->GetLimitMaximum(), ZgeTVector(4, 5.25, 6, 0), "limit maximum");
            // The one comparison that needs the original node. It checks that the restored values
            // combine to the same global transform through the parents, not just that they match
            // one by one.
            const ZgeAffineMatrix& want = a->GetGlobalFromDefaultTake();
            const ZgeAffineMatrix& got = b->GetGlobalFromDefaultTake();
            for (int k = 0; k < 16; ++k)
                EXPECT_NEAR(got.mData[k], want.mData[k], 1e-9) << "global matrix element " << k;
        }
        ASSERT_TRUE(Write(back, Path("second.vyx"), c.mode, c.password));
        if (c.password) continue; // every enciphered write draws a fresh salt
        EXPECT_TRUE(Slurp(Path("first.vyx")) == Slurp(Path("second.vyx")));
    }
}

namespace
{
// Everything of a scene that an export could touch, as text: names, every property value,
// the take informations and the current take.
std::string Describe(ZVyxScene* scene)
{
    // The text is compared before and after an export, so it has to depend on the scene's state
    // alone. Nodes are listed in registry order, which means that an added, removed or reordered
    // node changes it too.
    std::string text = std::string("current ") + scene->GetCurrentTakeName() + "\n";
    ZVyxSceneRoot* registry = scene->GetSceneRoot();
    for (int i = 0; i < registry->GetNodeCount(); ++i)
    {
        ZVyxNode* node = registry->GetNode(i);
        text += std::string("node ") + node->GetName() + "\n";
        ZObject* handler = node->GetPropertyHandler();
        for (int p = 0; p < handler->GetPropertyCount(); ++p)
        {
            ZProperty* property = handler->GetProperty(p);
            // Reset for every property, so a property that fills fewer than four values prints
            // zeros and not leftovers from the one before.
            double values[4] = {0, 0, 0, 0};
            property->GetValueAsDoubles(values);
            text += std::string("  ") + property->GetName() + " " + property->GetValueAsText().Buffer();
            for (double v : values)
                text += " " + std::to_string(v);
            text += "\n";
        }
    }
    text += "take informations " + std::to_string(scene->GetTakeInfoCount()) + "\n";
    return text;
}
} // namespace

// An export leaves the caller's scene and options as they were: the properties are not
// refreshed from the pivots in the scene, no take information is added, the root keeps its
// name and the options keep their template flag, though the file says it is a template.
TEST_F(PivotRoundTrip, AnExportLeavesTheSceneAndItsOptionsAlone)
{
    ZVyxScene* scene = BuildPivotScene();
    ZVyxNode* marker = mManager->CreateNode("~vyxexport~");
    ASSERT_TRUE(scene->GetRootNode()->AddChild(marker));
    ASSERT_TRUE(scene->CreateTake("Walk"));
    scene->GetSceneRoot()->AddMaterial(mManager->CreateMaterial("paint"));
    // Copied into a string, so the comparison does not depend on the name buffer inside the node.
    const std::string rootName = scene->GetRootNode()->GetName();
    // Taken after the last change to the scene; anything added later would be counted against the
    // export.
    const std::string before = Describe(scene);
    for (int mode : {ZVyxWriterVyx6::eBinary, ZVyxWriterVyx6::eAscii})
    {
        // New options for each mode, so the template flag is checked from its default both times.
        // The writer is driven directly because the options have to be inspected after the write.
        ZStreamOptionsVyx options;
        ZVyxWriterVyx6 writer(mManager);
        writer.SetFileMode(mode);
        ASSERT_TRUE(writer.FileCreate(Path("alone.vyx").c_str()));
        ASSERT_TRUE(writer.Write(scene, &options));
        ASSERT_TRUE(writer.FileClose());
        EXPECT_EQ(Describe(scene), before);
        EXPECT_EQ(scene->GetRootNode()->GetName(), rootName);
        EXPECT_FALSE(options.IsTemplate());
    }
    // What the file needed was still written: the pivots, read back.
    ZVyxScene* back = Read(Path("alone.vyx"));
    // Both modes write to the same path, so this reads the ASCII file, the last one written. Row 0
    // is Hips, with the offset (1, 2, 3).
    ExpectNear(Find(back, "Hips")->GetRotationOffset(0), kPivotNodes[0].offset, "rotation offset");
}

// A node's target rotations come back from a VYX 6 file in either encoding; zero ones are not
// written at all.
TEST_F(RoundTrip, TargetRotationsComeBack)
{
    // The rows cover both rotations set, the up rotation alone, and neither.
    const struct
    {
        ZgeTVector post, up;
    } rows[] = {{ZgeTVector(10, 20, 30, 0), ZgeTVector(0, 0, 90, 0)},
                {ZgeTVector(0, 0, 0, 0), ZgeTVector(-45, 0, 0, 0)},
                {ZgeTVector(0, 0, 0, 0), ZgeTVector(0, 0, 0, 0)}};
    for (int mode : {int(ZVyxWriterVyx6::eBinary), int(ZVyxWriterVyx6::eAscii)})
        for (const auto& row : rows)
        {
            SCOPED_TRACE(testing::Message() << mode << " " << row.post[0] << " " << row.up[0]);
            ZVyxScene* scene = mManager->CreateScene();
            ZVyxNode* aim = mManager->CreateNode("Aim");
            ASSERT_TRUE(scene->GetRootNode()->AddChild(aim));
            aim->SetPostTargetRotation(row.post);
            aim->SetUpTargetRotation(row.up);
            ASSERT_TRUE(Write(scene, Path("aim.vyx"), mode));
            const std::string bytes = Slurp(Path("aim.vyx"));
            // Looks at the first components only, which is enough for these rows. The first row's
            // up rotation (0, 0, 90) starts with 0, but its post rotation starts with 10, so the
            // row counts as non-zero. A new row with a zero post rotation needs a non-zero first
            // component in its up rotation.
            const bool zero = row.post[0] == 0 && row.up[0] == 0;
            // The property name is searched for in the raw bytes, in binary as well as ASCII
            // files. Neither of the two names contains the other, so the searches do not disturb
            // each other.
            EXPECT_EQ(bytes.find("PostTargetRotation") != std::string::npos, row.post[0] != 0);
            EXPECT_EQ(bytes.find("UpTargetRotation") != std::string::npos, !zero);
            ZVyxScene* back = Read(Path("aim.vyx"));
            ZVyxNode* read = back->GetRootNode()->FindChild("Model::Aim", true);
            ASSERT_NE(read, nullptr);
            for (int c = 0; c < 3; ++c)
            {
                // Exact even for ASCII, since these whole numbers fit easily into its fifteen
                // digits.
                EXPECT_EQ(read->GetPostTargetRotation()[c], row.post[c]) << c;
                EXPECT_EQ(read->GetUpTargetRotation()[c], row.up[c]) << c;
            }
        }
}

// A light's gobo path and draw flags come back from a VYX 6 file in either encoding.
TEST_F(RoundTrip, GobosComeBack)
{
    for (int mode : {int(ZVyxWriterVyx6::eBinary), int(ZVyxWriterVyx6::eAscii)})
    {
        SCOPED_TRACE(mode);
        ZVyxScene* scene = mManager->CreateScene();
        ZVyxNode* lamp = mManager->CreateNode("Lamp");
        ASSERT_TRUE(scene->GetRootNode()->AddChild(lamp));
        auto* light = static_cast<ZVyxLight*>(ZVyxNode::CreateLightOf(mManager));
        lamp->SetNodeAttribute(light);
        light->SetGoboPath("/gobos/leaves.tif");
        // The three flags are mixed, true, false, true, so a reader that gave them all one value
        // would fail.
        light->SetDrawGroundProjection(true);
        light->SetDrawVolumetricLight(false);
        light->SetDrawFrontFacingVolumetricLight(true);
        ASSERT_TRUE(Write(scene, Path("gobo.vyx"), mode));
        ZVyxScene* back = Read(Path("gobo.vyx"));
        ZVyxNode* read = back->GetRootNode()->FindChild("Model::Lamp", true);
        ASSERT_NE(read, nullptr);
        ASSERT_NE(read->GetLight(), nullptr);
        ASSERT_NE(read->GetLight()->GetGoboPath(), nullptr);
        EXPECT_STREQ(read->GetLight()->GetGoboPath(), "/gobos/leaves.tif");
        EXPECT_TRUE(read->GetLight()->GetDrawGroundProjection());
        EXPECT_FALSE(read->GetLight()->GetDrawVolumetricLight());
        EXPECT_TRUE(read->GetLight()->GetDrawFrontFacingVolumetricLight());
    }
}

// A material, a texture and a video written with the export option of its kind off are still
// records of the file, announced as such: a reader with every option on gets them all back.
TEST_F(RoundTrip, RecordsWrittenWithTheirOptionOffComeBack)
{
    // Child 0 of the root is Cube from BuildScene. The material, texture and video are added once,
    // before the loops, and the same scene is then written six times: three options in two modes.
    auto* mesh = dynamic_cast<ZVyxMesh*>(mScene->GetRootNode()->GetChild(0)->GetNodeAttribute());
    ASSERT_NE(mesh, nullptr);
    ZVyxMaterial* paint = mManager->CreateMaterial("Paint");
    paint->SetDiffuse(ZgeRGBVector(0.25, 0.5, 0.75));
    // The result is the index of the added entry, 0 for the first material; the texture below is
    // checked the same way.
    ASSERT_EQ(mesh->AddMaterial(paint, 0), 0);
    ZVyxTexture* wood = mManager->CreateTexture("Wood");
    wood->SetFileName("/maps/wood.jpg");
    ASSERT_EQ(mesh->AddTexture(wood, 0), 0);
    ZVyxVideo* clip = mManager->CreateVideo("Clip");
    clip->SetFileName("/maps/clip.avi");
    // The video goes straight to the scene root, whereas the material and texture are attached
    // through the mesh.
    ASSERT_TRUE(mScene->GetSceneRoot()->AddVideo(clip));
    for (int option : {int(ZStreamOptionsVyx::eMaterials), int(ZStreamOptionsVyx::eTextures),
                       int(ZStreamOptionsVyx::eVideos)})
        for (int mode : {int(ZVyxWriterVyx6::eBinary), int(ZVyxWriterVyx6::eAscii)})
        {
            SCOPED_TRACE(testing::Message() << option << " " << mode);
            ZStreamOptionsVyx options;
            // Switched off for the writer alone; Read makes its own options.
            options.SetOption(option, false);
            {
                // The block ends the writer's life before the file is read.
                ZVyxWriterVyx6 writer(mManager);
                writer.SetFileMode(mode);
                ASSERT_TRUE(writer.FileCreate(Path("off.vyx").c_str()));
                ASSERT_TRUE(writer.Write(mScene, &options)) << writer.GetStatusText();
                ASSERT_TRUE(writer.FileClose());
            }
            ZVyxScene* back = Read(Path("off.vyx"));
            ZVyxSceneRoot* root = back->GetSceneRoot();
            ASSERT_EQ(root->GetMaterialCount(), 1);
            ZgeRGBVector color;
            static_cast<ZVyxMaterial*>(root->GetMaterial(0))->GetDiffuse(color);
            EXPECT_EQ(color[1], 0.5);
            ASSERT_EQ(root->GetTextureCount(), 1);
            EXPECT_STREQ(static_cast<ZVyxTexture*>(root->GetTexture(0))->GetFileName(), "/maps/wood.jpg");
            // A lower bound, unlike the exact counts for materials and textures: the scene may
            // hold further videos besides the one added here.
            EXPECT_GE(root->GetVideoCount(), 1);
            auto* read = dynamic_cast<ZVyxMesh*>(back->GetRootNode()->GetChild(0)->GetNodeAttribute());
            ASSERT_NE(read, nullptr);
            // Compares pointers: the mesh has to refer to the very material registered in the
            // scene, not to an equal copy. The texture is held to the same rule.
            EXPECT_EQ(read->GetMaterial(0, 0), root->GetMaterial(0));
            EXPECT_EQ(read->GetTexture(0, 0), root->GetTexture(0));
        }
}
