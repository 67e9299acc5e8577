/*
 * Tests the helper functions that sit between the host and the SDK: choosing file formats,
 * detecting add-ons, finding modifiers, measuring bones and converting transforms. Most tests
 * arrange the host through its global interface, by adding nodes or switching add-ons, then call
 * one helper and compare the result with a table or a value worked out by hand. Because that host
 * is shared, the fixture resets it before and after each test. The last test needs no host and
 * creates its own SDK manager.
 */
#include "plugin/host/HostUtilities.h"

#include "sdk/fcurve/ZFCurve.h"
#include "sdk/formats/vyx/ZVyxExporter.h"
#include "sdk/formats/vyx/ZVyxFormat.h"
#include "tests/support/FormatGuard.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
using namespace vyxplugins_200602;
using orvhost::Point3;
using orvhost::Quat;

// Tests that change add-ons, the application id or the node tree rely on the resets here to start
// from the same host.
class HostUtilities : public ::testing::Test
{
protected:
    void SetUp() override { orvhost::ResetHostForTests(); }
    void TearDown() override { orvhost::ResetHostForTests(); }
    orvhost::Interface* Host() { return orvhost::GetCOREInterface(); }
    // The parent owns the new node and the returned pointer only refers to it. With controller set
    // to false, pos is not used and the node has no transform controller.
    INode* AddNode(INode* parent, const char* name, Point3 pos, bool controller = true)
    {
        INode* n = parent->AddChild(std::make_unique<INode>(name));
        if (controller) {
            auto c = std::make_unique<Control>();
            c->position = pos;
            // The position is set before this move, which leaves c empty.
            n->SetTMController(std::move(c));
        }
        return n;
    }
};

// The extension is matched without regard to case. A name with no dot returns false but still
// offers index 0, while an unknown or empty extension gives -1. The dot in "a.b/scene" is enough
// to rule out the index 0 case, although it belongs to the directory.
TEST_F(HostUtilities, WriterFormatFromTheFileName)
{
    struct Row
    {
        const char* name;
        bool found;
        int index;
    };
    const Row rows[] = {
        {"scene.VYX", true, 0}, {"scene", false, 0},     {"scene.xyz", false, -1},
        {"a.b/scene", false, -1}, {"scene.", false, -1}, {"/x/scene.vyx", true, 0},
    };
    for (const Row& r : rows) {
        // No row expects 99, so a function that left the index untouched on failure would be
        // noticed.
        int index = 99;
        EXPECT_EQ(GetWriterFormatIndex(r.name, index), r.found) << r.name;
        EXPECT_EQ(index, r.index) << r.name;
    }
}

// Rows are found among every registered writer, the standard ones and those registered after.
TEST_F(HostUtilities, WriterFormatOfARegisteredRow)
{
    const ZVyxFormatDescriptor extra = {"test-pts", "Points (*.pts)", nullptr, "pts", 0, eVyxEncodingNone,
                                        nullptr, nullptr, nullptr};
    // The extra format is registered through this guard, so the lookups have to come while it is
    // in scope.
    vyxtest::FormatGuard guard(extra);
    int index = -1;
    EXPECT_TRUE(GetWriterFormatIndex("cloud.PTS", index));
    // The lookup by extension and the lookup by id must agree on the row, and that row must also
    // be valid for the exporter's own list, as the next check shows.
    EXPECT_EQ(index, GetWriterRowOf("test-pts"));
    EXPECT_STREQ(ZVyxExporter::GetWriterFormat(index)->mId, "test-pts");
    EXPECT_EQ(GetWriterRowOf("no-such-format"), -1);
}

// The listed import extensions follow the descriptors: a format whose reader is gone leaves
// the list, and the next one takes its place.
TEST_F(HostUtilities, ImportExtensionsFollowTheReaders)
{
    // The count includes the add-on's formats only when the add-on is present; without it the
    // result would be 1.
    orvhost::SetAddOn(Host(), "limbra", true);
    // A copy is changed and registered under the same id; the dereference keeps the standard
    // descriptor itself untouched.
    ZVyxFormatDescriptor htr = *FindFormat("htr");
    htr.mReaderDescription = nullptr;
    vyxtest::FormatGuard guard(htr);
    EXPECT_EQ(GetImportExtensionCount(), 4);
    // With htr gone, asf moves from 3 to 2 and amc from 4 to 3. Index 4 is then past the end and
    // falls back to vyx.
    const char* const expected[] = {"vyx", "bvh", "asf", "amc", "vyx"};
    for (int i = 0; i < 5; ++i)
        EXPECT_STREQ(GetExtensionByIndex(i), expected[i]) << i;
}

// An index outside 0 to 4, negative ones included, gives vyx. No add-on is switched on here, so
// the names can be looked up even while the count is 1.
TEST_F(HostUtilities, ExtensionsByIndex)
{
    const std::pair<int, const char*> rows[] = {{0, "vyx"}, {1, "bvh"}, {2, "htr"}, {3, "asf"},
                                                {4, "amc"}, {5, "vyx"}, {7, "vyx"}, {-1, "vyx"}};
    for (const auto& [index, ext] : rows)
        EXPECT_STREQ(GetExtensionByIndex(index), ext) << index;
}

// Each half of the add-on is removed in turn, and losing either one drops the count from 5 back to
// 1.
TEST_F(HostUtilities, ImportExtensionsNeedTheLimbraClassAndInterface)
{
    EXPECT_EQ(GetImportExtensionCount(), 1);
    orvhost::SetAddOn(Host(), "limbra", true);
    EXPECT_EQ(GetImportExtensionCount(), 5);
    Host()->UnpublishInterface(kLimbraAddOnInterface);
    EXPECT_EQ(GetImportExtensionCount(), 1);
    // Publishes the interface again, so that the class is the only part missing in the next check.
    orvhost::SetAddOn(Host(), "limbra", true);
    Host()->GetDllDir().RemoveClass(0x1020, kLimbraAddOnClass);
    EXPECT_EQ(GetImportExtensionCount(), 1);
}

TEST_F(HostUtilities, AddOnTestsFollowTheClassDirectory)
{
    // A freshly reset host has morph but not walkon. Both are then flipped, so a helper with a
    // fixed answer would fail.
    EXPECT_TRUE(IsMorphInstalled());
    EXPECT_FALSE(IsWalkonInstalled());
    orvhost::SetAddOn(Host(), "walkon", true);
    orvhost::SetAddOn(Host(), "morph", false);
    EXPECT_FALSE(IsMorphInstalled());
    EXPECT_TRUE(IsWalkonInstalled());
}

TEST_F(HostUtilities, CurveColoursWrapAtTwenty)
{
    struct Row
    {
        int index;
        float r, g, b;
    };
    // The table has twenty colours and the index wraps: 23 gives entry 3, 39 gives entry 19, and
    // -1 also lands on 19.
    const Row rows[] = {{0, 1, 0, 0}, {3, 1, 1, 0}, {23, 1, 1, 0}, {13, 1.0f, 0.98f, 0.61f},
                        {19, 0.65f, 0.65f, 0}, {20, 1, 0, 0}, {39, 0.65f, 0.65f, 0},
                        {-1, 0.65f, 0.65f, 0}}; // a negative index stays inside the table
    for (const Row& r : rows) {
        // A new curve for each row, so a colour set by an earlier row cannot make a later one
        // pass.
        vyxplugins_200602_ZFCurve::ZFCurve curve;
        SetCurveColorByIndex(curve, r.index);
        EXPECT_EQ(curve.GetColor()[0], r.r) << r.index;
        EXPECT_EQ(curve.GetColor()[1], r.g) << r.index;
        EXPECT_EQ(curve.GetColor()[2], r.b) << r.index;
    }
}

TEST_F(HostUtilities, FindModifierLooksOnlyAtATopDerivedObject)
{
    // This node has an object but no derived object around it, and the "empty" node below has no
    // object at all. Both must give null rather than fail.
    INode* plain = AddNode(Host()->GetRootNode(), "plain", {});
    plain->SetObjectRef(std::make_unique<orvhost::HostObject>(0x10, Class_ID{9, 0}));
    EXPECT_EQ(FindModifier(plain, kMorphModifierClass), nullptr);
    EXPECT_EQ(GetModifierCount(plain), 0);
    EXPECT_EQ(FindModifier(AddNode(Host()->GetRootNode(), "empty", {}), kMorphModifierClass), nullptr);

    INode* stacked = AddNode(Host()->GetRootNode(), "stacked", {});
    // A morph inside a nested derived object is not found from the node.
    auto inner = std::make_unique<orvhost::DerivedObject>(std::make_unique<orvhost::HostObject>(0x10, Class_ID{9, 0}));
    inner->AddModifier(std::make_unique<Modifier>(kMorphModifierClass));
    auto outer = std::make_unique<orvhost::DerivedObject>(std::move(inner));
    outer->AddModifier(std::make_unique<Modifier>(Class_ID{1, 2}));
    // This id and the next differ only in their second part, so a search that compared just the
    // first would return the wrong modifier.
    outer->AddModifier(std::make_unique<Modifier>(Class_ID{3, 4}));
    outer->AddModifier(std::make_unique<Modifier>(Class_ID{3, 5}));
    // Taken before the move, because outer is empty once the node owns the object.
    auto* outerPtr = outer.get();
    stacked->SetObjectRef(std::move(outer));
    EXPECT_EQ(FindModifier(stacked, kMorphModifierClass), nullptr);
    // Only the outer object's three modifiers count; the nested morph is left out.
    EXPECT_EQ(GetModifierCount(stacked), 3);
    EXPECT_EQ(FindModifier(stacked, Class_ID{3, 5}), outerPtr->GetModifier(2));
    EXPECT_EQ(FindModifier(stacked, Class_ID{3, 6}), nullptr);
}

TEST_F(HostUtilities, BoneSizeFromChildWithControllerElseParent)
{
    // The bone lies at (3, 4, 0) from its parent, a distance of 5. With scale 2 the size is 5 *
    // 0.07 * 2 * 100 = 70.
    INode* parent = AddNode(Host()->GetRootNode(), "parent", {0, 0, 0});
    INode* bone = AddNode(parent, "bone", {3, 4, 0});
    INode* child = AddNode(bone, "child", {0, 0, 10}, false);
    (void)child;
    // The only child has no controller: the distance to the parent, 5.
    EXPECT_FLOAT_EQ(ComputeBoneSize(bone, 2.0f), 5.0f * 0.07f * 2.0f * 100.0f);
    // Added after the child without a controller, so the search has to pass over that one instead
    // of stopping at the first child.
    AddNode(bone, "child2", {0, 0, 1});
    // The first child with a controller (world position (3, 4, 1)) is 1 away.
    EXPECT_FLOAT_EQ(ComputeBoneSize(bone, 1.0f), 1.0f * 0.07f * 100.0f);
}

TEST_F(HostUtilities, HostEditionFollowsTheAppId)
{
    // Each row holds the application id, the edition asked about and the expected answer. Id 1
    // goes with edition 0 and id 2 with edition 1; the other pairs give false.
    const int rows[][3] = {{1, 0, 1}, {1, 1, 0}, {2, 0, 0}, {2, 1, 1}, {1, 2, 0}, {3, 1, 0}};
    for (const auto& r : rows) {
        Host()->SetAppID(r[0]);
        EXPECT_EQ(IsHostEdition(r[1]), r[2] == 1) << r[0] << " " << r[1];
    }
}

TEST_F(HostUtilities, MatricesConvertRowForRow)
{
    Matrix3 m;
    // Fills the rows with 1 to 12, all different, so that swapped rows or columns would show up.
    for (int r = 0; r < 4; ++r)
        m.SetRow(r, Point3(float(r * 3 + 1), float(r * 3 + 2), float(r * 3 + 3)));
    vyxplugins_200602_ZBaselib::ZgeMatrix z;
    HostToZgeMatrix(z, m);
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(z.Get(r, c), r * 3 + c + 1);
        // The host matrix has three columns. The fourth is filled in as 0, 0, 0, 1, which leaves
        // the translation in the last row.
        EXPECT_EQ(z.Get(r, 3), r == 3 ? 1.0 : 0.0);
    }
    Matrix3 back;
    ZgeToHostMatrix(back, z);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(back.m[r][c], m.m[r][c]);
}

TEST_F(HostUtilities, LocalTransformsUndoTheParent)
{
    // The parent is moved by 1, doubled in size and turned a quarter about Z, which puts the node
    // at (1, 2, 0) in the world. Undoing the whole parent gives back (1, 0, 0); undoing only its
    // move and turn leaves (2, 0, 0).
    INode* parent = AddNode(Host()->GetRootNode(), "parent", {1, 0, 0});
    parent->GetTMController()->scale = Point3(2, 2, 2);
    parent->GetTMController()->rotation = orvhost::EulerToQuat(Point3(0, 0, 1.5707964f));
    INode* node = AddNode(parent, "node", {1, 0, 0});
    Matrix3 local = GetLocalTransform(node, 0);
    EXPECT_NEAR(local.GetTrans().x, 1.0f, 1e-5f);
    EXPECT_NEAR(local.GetTrans().y, 0.0f, 1e-5f);
    // Without scale the child's offset doubles (the parent's scale stays in the node's world).
    Matrix3 noScale = GetLocalTransformWithoutScale(node, 0);
    EXPECT_NEAR(noScale.GetTrans().x, 2.0f, 1e-5f);
    EXPECT_NEAR(noScale.GetTrans().y, 0.0f, 1e-5f);
    // The parent's first row has length 2 until RemoveScale brings it back to unit length.
    EXPECT_NEAR(RemoveScale(parent->GetNodeTM(0)).GetRow(0).Length(), 1.0f, 1e-6f);
}

TEST_F(HostUtilities, ObjectOffsetTranslatesRotatesThenScales)
{
    INode* node = AddNode(Host()->GetRootNode(), "n", {});
    // The three parts are chosen so that the order shows: scaling before the move would send the
    // point below to (1, 4, 3) instead of (2, 6, 6).
    node->objOffsetPos = Point3(1, 2, 3);
    node->objOffsetRot = orvhost::EulerToQuat(Point3(0, 0, 1.5707964f));
    node->objOffsetScale = Point3(2, 2, 2);
    Matrix3 m;
    GetObjectOffsetTransform(node, m);
    // (1, 0, 0): rotated to (0, 1, 0), moved to (1, 3, 3), scaled to (2, 6, 6).
    Point3 p = m.Transform(Point3(1, 0, 0));
    EXPECT_NEAR(p.x, 2.0f, 1e-5f);
    EXPECT_NEAR(p.y, 6.0f, 1e-5f);
    EXPECT_NEAR(p.z, 6.0f, 1e-5f);
}

TEST_F(HostUtilities, FindPointerInArrayComparesWholePointers)
{
    // Two keys that agree in their low 32 bits must not match each other.
    int a = 0;
    const void* k1 = &a;
    // Only the address value is used and k2 is not dereferenced. The shift by 32 needs a 64-bit
    // uintptr_t.
    const void* k2 = reinterpret_cast<const void*>(reinterpret_cast<uintptr_t>(&a) + (uintptr_t(1) << 32));
    // The record with k2 comes first, so a comparison of the low halves alone would return 0 for
    // k1 instead of 1.
    PointerRecord r0{k2}, r1{k1};
    const PointerRecord* records[] = {&r0, &r1};
    EXPECT_EQ(FindPointerInArray(records, 2, k1), 1);
    EXPECT_EQ(FindPointerInArray(records, 2, k2), 0);
    // A key that is not found, an empty count and a null array all give -1.
    EXPECT_EQ(FindPointerInArray(records, 2, nullptr), -1);
    EXPECT_EQ(FindPointerInArray(records, 0, k1), -1);
    EXPECT_EQ(FindPointerInArray(nullptr, 2, k1), -1);
}
} // namespace

#include "sdk/scene/ZVyxMesh.h"
#include "sdk/scene/ZVyxSdkManager.h"

namespace
{
// A mesh without polygons gives 0. The sizes added afterwards are 3, 5 and 4, with the largest in
// the middle, so taking the first or last polygon would not pass.
TEST(HostUtilitiesMesh, LargestPolygonSize)
{
    ZVyxSdkManager* manager = ZVyxSdkManager::Create();
    ZVyxMesh* mesh = manager->CreateMesh();
    mesh->InitControlPoints(6);
    EXPECT_EQ(GetLargestPolygonSize(*mesh), 0);
    for (const auto& polygon : {std::vector<int>{0, 1, 2}, {0, 1, 2, 3, 4}, {2, 3, 4, 5}}) {
        mesh->BeginPolygon();
        for (int corner : polygon)
            mesh->AddPolygon(corner);
        mesh->EndPolygon();
    }
    EXPECT_EQ(GetLargestPolygonSize(*mesh), 5);
    // Comes last because the mesh, made by this manager, is still read just above.
    manager->Destroy();
}
} // namespace
