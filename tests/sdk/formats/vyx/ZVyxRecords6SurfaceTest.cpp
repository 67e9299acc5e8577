// NURBS, patches and shapes through a VYX 6 file: written and read back field for field, the
// swapped copy of a NURBS written while the scene keeps its own, and the problems and hostile
// counts of hand-laid records.
#include "LaidFile.h"
#include "SceneFiles.h"
#include "sdk/io/IVyxObject.h"
#include "sdk/scene/ZVyxLayer.h"
#include "sdk/scene/ZVyxMesh.h"
#include "sdk/scene/ZVyxNurb.h"
#include "sdk/scene/ZVyxShape.h"
#include "tests/support/CappedHooks.h"
#include "tests/support/TempFiles.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace vyxplugins_200602;
using namespace vyxplugins_200602_ZBaselib;

namespace
{
// Builds surfaces in the fixture's scene, sends that scene through a file and hands back the scene
// read. The original attributes stay at hand, so a test compares the two objects directly.
class SurfaceRoundTrip : public vyxtest::OneSceneFixture
{
protected:
    // Returns the attribute with its own type, so a caller can create, attach and keep it in one
    // expression. A failed AddChild is recorded with EXPECT_TRUE, since ASSERT can't be used in a
    // function that returns a value.
    template <class T> T* Attach(const char* name, T* attribute)
    {
        ZVyxNode* node = mManager->CreateNode(name);
        EXPECT_TRUE(mScene->GetRootNode()->AddChild(node));
        node->SetNodeAttribute(attribute);
        return attribute;
    }
    // Closed in U, open in V, order 4 both ways, 5 x 6 points: ten knots each way.
    ZVyxNurb* MakeNurb(const char* name)
    {
        ZVyxNurb* nurb = Attach(name, mManager->CreateNurb());
        // U has order 4 and V has order 3. With different orders, counts and forms in the two
        // directions, an exchange of U and V can't go unnoticed.
        EXPECT_TRUE(nurb->SetOrder(4, 3));
        // The grid has to exist before the points, knots and multiplicities below are filled, as
        // they are written straight into its arrays.
        EXPECT_TRUE(nurb->InitControlPoints(5, ZVyxNurb::eCLOSED, 6, ZVyxNurb::eOPEN));
        nurb->SetStep(7, 9);
        nurb->SetSurfaceMode(2);
        // U runs fastest in the point array: point 7 is column 2 of row 1 and becomes (2, 1, 3.5,
        // 1).
        for (int i = 0; i < 30; ++i)
            nurb->GetControlPoints()[i] = ZgeTVector(i % 5, i / 5, 0.5 * i, 1.0);
        // The U knots run from 0 to 4.5 in steps of 0.5 and the V knots start at 10, so the ranges
        // don't overlap and a single knot tells which direction it came from.
        for (int i = 0; i < nurb->GetUKnotVectorSize(); ++i)
            nurb->GetUKnotVector()[i] = i * 0.5;
        for (int i = 0; i < nurb->GetVKnotVectorSize(); ++i)
            nurb->GetVKnotVector()[i] = 10.0 + i;
        // One marked entry per direction, at a different index and with a different value, lets
        // the swap test follow each multiplicity array.
        nurb->GetUMultiplicity()[2] = 2;
        nurb->GetVMultiplicity()[5] = 3;
        return nurb;
    }
    // Compares the whole name, so callers pass it with the "Model::" prefix. Null means no such
    // node, which the round-trip test checks before it uses the result.
    ZVyxNode* FindIn(ZVyxScene* scene, const char* name)
    {
        ZVyxSceneRoot* root = scene->GetSceneRoot();
        for (int i = 0; i < root->GetNodeCount(); ++i)
            if (std::string(root->GetNode(i)->GetName()) == name) return root->GetNode(i);
        return nullptr;
    }
    // Version 5 goes through its own helper, and any other number takes the VYX 6 path. Each call
    // uses the same path, so the scene returned by one call has to be read before the next call
    // writes.
    ZVyxScene* WriteAndRead(int mode, int version = 6)
    {
        const std::string path = mHome.Path() + "/surfaces.vyx";
        if (version == 5) return vyxtest::ThroughVyx5(mManager, mScene, path, mode);
        EXPECT_TRUE(vyxtest::WriteSceneFile(mManager, mScene, path, mode));
        ZStreamOptionsVyx options;
        return vyxtest::ReadSceneFile(mManager, path, options);
    }
    vyxtest::TempHome mHome;
};

// Takes the written NURBS as a and the one read as b. Values are compared exactly, in ASCII files
// too, which works because MakeNurb uses small whole numbers and halves.
void ExpectSameNurb(ZVyxNurb* a, ZVyxNurb* b)
{
    EXPECT_EQ(b->GetUOrder(), a->GetUOrder());
    EXPECT_EQ(b->GetVOrder(), a->GetVOrder());
    EXPECT_EQ(b->GetUCount(), a->GetUCount());
    EXPECT_EQ(b->GetVCount(), a->GetVCount());
    EXPECT_EQ(b->GetNurbUType(), a->GetNurbUType());
    EXPECT_EQ(b->GetNurbVType(), a->GetNurbVType());
    EXPECT_EQ(b->GetUStep(), a->GetUStep());
    EXPECT_EQ(b->GetVStep(), a->GetVStep());
    EXPECT_EQ(b->GetSurfaceMode(), a->GetSurfaceMode());
    // ASSERT rather than EXPECT, because the loop below indexes b with a's count. A failure leaves
    // this helper but not the test that called it.
    ASSERT_EQ(b->GetControlPointCount(), a->GetControlPointCount());
    for (int i = 0; i < a->GetControlPointCount(); ++i)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(b->GetControlPoints()[i].mData[c], a->GetControlPoints()[i].mData[c]) << i;
    // The knot loops also run by a's sizes, so both sizes have to agree before an element of b is
    // read.
    ASSERT_EQ(b->GetUKnotVectorSize(), a->GetUKnotVectorSize());
    ASSERT_EQ(b->GetVKnotVectorSize(), a->GetVKnotVectorSize());
    for (int i = 0; i < a->GetUKnotVectorSize(); ++i)
        EXPECT_EQ(b->GetUKnotVector()[i], a->GetUKnotVector()[i]);
    for (int i = 0; i < a->GetVKnotVectorSize(); ++i)
        EXPECT_EQ(b->GetVKnotVector()[i], a->GetVKnotVector()[i]);
    for (int i = 0; i < a->GetUMultiplicitySize(); ++i)
        EXPECT_EQ(b->GetUMultiplicity()[i], a->GetUMultiplicity()[i]);
    for (int i = 0; i < a->GetVMultiplicitySize(); ++i)
        EXPECT_EQ(b->GetVMultiplicity()[i], a->GetVMultiplicity()[i]);
}
} // namespace

// A NURBS, a patch and a mesh with two shapes (one moving points 3 and 7, one identical) come back
// value for value, from a VYX 6 and a VYX 5 file; the shapes as absolute targets, their normals as
// changed.
TEST_F(SurfaceRoundTrip, NurbPatchAndShapesComeBackInBothEncodings)
{
    ZVyxNurb* nurb = MakeNurb("Sheet");
    EXPECT_EQ(nurb->GetUKnotVectorSize(), 10);
    // An open direction needs as many knots as points plus order: 6 + 3 = 9 in V. The closed U
    // direction, with 5 points and order 4, has ten.
    EXPECT_EQ(nurb->GetVKnotVectorSize(), 9);
    ZVyxPatch* patch = Attach("Lid", mManager->CreatePatch());
    ASSERT_TRUE(patch->InitControlPoints(3, ZVyxPatch::eBEZIER, 4, ZVyxPatch::eBSPLINE));
    for (int i = 0; i < 12; ++i)
        patch->GetControlPoints()[i] = ZgeTVector(i, -i, 2.0 * i, 1.0);
    patch->SetStep(3, 5);
    // The closed and capped flags differ between U and V, so flags stored for the wrong direction
    // would fail the checks below.
    patch->SetClosed(true, false);
    patch->SetUCapped(false, true);
    patch->SetVCapped(true, true);
    patch->SetSurfaceMode(1);
    ZVyxMesh* mesh = Attach("Face", mManager->CreateMesh());
    ASSERT_TRUE(mesh->InitControlPoints(10));
    ASSERT_EQ(mesh->CreateLayer(), 0);
    ZVyxLayerElementNormal* normals = mesh->GetLayer(0)->GetOrCreateNormals();
    // One normal per control point, held directly without an index array, so normal i belongs to
    // point i.
    normals->SetMappingMode(eBY_VERTICE);
    normals->SetReferenceMode(eDIRECT);
    for (int i = 0; i < 10; ++i)
    {
        mesh->GetControlPoints()[i] = ZgeTVector(i, 2.0 * i, 0.0, 0.0);
        normals->GetDirectArray().Add(ZgeTVector(0.0, 0.0, 1.0, 0.0));
    }
    // All ten points form a single polygon, one corner each.
    mesh->BeginPolygon(-1, -1, -1);
    for (int i = 0; i < 10; ++i)
        mesh->AddPolygon(i, -1);
    mesh->EndPolygon();
    // Both shapes begin as exact copies of the mesh points. "Smile" is changed after this loop,
    // while "Same" stays equal to the mesh.
    for (const char* name : {"Smile", "Same"})
    {
        ZVyxShape* shape = mManager->CreateShape();
        ASSERT_TRUE(shape->InitControlPoints(10));
        for (int i = 0; i < 10; ++i)
            shape->GetControlPoints()[i] = mesh->GetControlPoints()[i];
        ASSERT_GE(mesh->AddShape(shape, name), 0);
    }
    // Shape 0 is "Smile". Its point 3 goes from y = 6 to 7 and its point 7 from y = 14 to 15, so
    // the file should list exactly these two positions.
    mesh->GetShape(0)->GetControlPoints()[3].mData[1] += 1.0;
    mesh->GetShape(0)->GetControlPoints()[7].mData[1] += 1.0;

    ZVyxShape* mismatched = mManager->CreateShape();
    // Three points against the mesh's ten, so this shape has no point-by-point match with the
    // mesh.
    ASSERT_TRUE(mismatched->InitControlPoints(3));
    ASSERT_GE(mesh->AddShape(mismatched, "Odd"), 0);
    {
        // The moved shape lists its two points; the identical and the mismatched ones position 0
        // with no change.
        const std::string path = mHome.Path() + "/shapes.vyx";
        // Written as ASCII so that the record can be checked as text, before any reader is
        // involved.
        ASSERT_TRUE(vyxtest::WriteSceneFile(mManager, mScene, path, ZVyxWriterVyx6::eAscii));
        const std::string text = vyxtest::Slurp(path);
        // Vertices holds changes from the mesh and not positions, three numbers for each listed
        // index: (0, 1, 0) for point 3 and again for point 7. The match includes the indentation
        // and line breaks, so a change in the text layout fails here too.
        EXPECT_NE(
            text.find("Shape: \"Smile\" {\n            Indexes: 3,7\n            Vertices: 0,1,0,0,1,0\n"
                      "            Normals: 0,0,0,0,0,0\n"),
            std::string::npos);
        for (const char* name : {"Same", "Odd"})
            EXPECT_NE(text.find(std::string("Shape: \"") + name +
                                "\" {\n            Indexes: 0\n            Vertices: 0,0,0\n"),
                      std::string::npos)
                << name;
    }

    // Four passes in all, each version in both encodings, reading the same unchanged source scene.
    for (int version : {6, 5})
    for (int mode : {ZVyxWriterVyx6::eBinary, ZVyxWriterVyx6::eAscii})
    {
        SCOPED_TRACE(mode);
        SCOPED_TRACE(version);
        ZVyxScene* scene = WriteAndRead(mode, version);
        ZVyxNode* sheet = FindIn(scene, "Model::Sheet");
        ASSERT_NE(sheet, nullptr);
        // The type has to be confirmed before the static_cast, which doesn't check it.
        ASSERT_EQ(sheet->GetNodeAttribute()->GetAttributeType(), ZVyxNodeAttribute::eNURB);
        ExpectSameNurb(nurb, static_cast<ZVyxNurb*>(sheet->GetNodeAttribute()));

        ZVyxNode* lid = FindIn(scene, "Model::Lid");
        ASSERT_NE(lid, nullptr);
        ASSERT_EQ(lid->GetNodeAttribute()->GetAttributeType(), ZVyxNodeAttribute::ePATCH);
        auto* p = static_cast<ZVyxPatch*>(lid->GetNodeAttribute());
        EXPECT_EQ(p->GetPatchUType(), ZVyxPatch::eBEZIER);
        EXPECT_EQ(p->GetPatchVType(), ZVyxPatch::eBSPLINE);
        EXPECT_EQ(p->GetUCount(), 3);
        EXPECT_EQ(p->GetVCount(), 4);
        EXPECT_EQ(p->GetUStep(), 3);
        EXPECT_EQ(p->GetVStep(), 5);
        EXPECT_EQ(p->GetSurfaceMode(), 1);
        EXPECT_TRUE(p->GetUClosed());
        EXPECT_FALSE(p->GetVClosed());
        // The first argument of SetUCapped comes back as the bottom cap and the second as the top
        // cap.
        EXPECT_FALSE(p->GetUCappedBottom());
        EXPECT_TRUE(p->GetUCappedTop());
        EXPECT_TRUE(p->GetVCappedBottom() && p->GetVCappedTop());
        ASSERT_EQ(p->GetControlPointCount(), 12);
        // Three components are compared here, leaving out w.
        for (int i = 0; i < 12; ++i)
            for (int c = 0; c < 3; ++c)
                EXPECT_EQ(p->GetControlPoints()[i].mData[c], patch->GetControlPoints()[i].mData[c]);

        ZVyxNode* face = FindIn(scene, "Model::Face");
        ASSERT_NE(face, nullptr);
        auto* m = static_cast<ZVyxMesh*>(face->GetNodeAttribute());
        // The mismatched shape counts as well: it is written with no change and is read back as a
        // third shape.
        ASSERT_EQ(m->GetShapeCount(), 3);
        EXPECT_STREQ(m->GetShapeName(0), "Smile");
        EXPECT_STREQ(m->GetShapeName(1), "Same");
        // The first two shapes are compared point by point. The third was created with three
        // points, so its source has no ten points to compare with.
        for (int s = 0; s < 2; ++s)
        {
            ZVyxShape* written = mesh->GetShape(s);
            ZVyxShape* read = m->GetShape(s);
            // The file lists only two positions for "Smile", yet the shape read has all ten
            // points, as unlisted ones take the mesh's own position.
            ASSERT_EQ(read->GetControlPointCount(), 10);
            for (int i = 0; i < 10; ++i)
                for (int c = 0; c < 3; ++c)
                    EXPECT_EQ(read->GetControlPoints()[i].mData[c], written->GetControlPoints()[i].mData[c])
                        << s << " " << i;
            // The shapes were given no normals of their own. The ones read back match the mesh in
            // number, ten, and normal 3 keeps the mesh's z of 1 because the change stored for it
            // is zero.
            ZVyxLayer* layer = read->GetLayer(0);
            ASSERT_NE(layer, nullptr);
            ASSERT_NE(layer->GetNormals(), nullptr);
            ASSERT_EQ(layer->GetNormals()->GetDirectArray().GetCount(), 10);
            EXPECT_EQ(layer->GetNormals()->GetDirectArray()[3].mData[2], 1.0);
        }
    }
}

// A NURBS that asks for a U/V swap is written swapped (counts, orders, forms, knots and
// multiplicities exchanged, each knot vector as long as its own direction needs); the scene's
// NURBS keeps its own values and flags.
TEST_F(SurfaceRoundTrip, SwappedCopyIsWrittenAndTheSceneKeepsItsNurb)
{
    ZVyxNurb* nurb = MakeNurb("Sheet");
    // The flag asks for the exchange at writing time, so nothing in the scene's NURBS should move
    // when it is set or when the file is written.
    nurb->SetApplyFlipUV(true);
    ZVyxScene* scene = WriteAndRead(ZVyxWriterVyx6::eBinary);
    // These checks come after the write, to show that the exchange was made on a copy: flag,
    // count, order and form are as MakeNurb left them.
    EXPECT_TRUE(nurb->GetApplyFlipUV());
    EXPECT_EQ(nurb->GetUCount(), 5);
    EXPECT_EQ(nurb->GetUOrder(), 4);
    EXPECT_EQ(nurb->GetNurbUType(), ZVyxNurb::eCLOSED);
    auto* read = static_cast<ZVyxNurb*>(FindIn(scene, "Model::Sheet")->GetNodeAttribute());
    // From here each U value read is the scene's V value and the other way round, so 5 x 6 points
    // come back as 6 x 5.
    EXPECT_EQ(read->GetUCount(), 6);
    EXPECT_EQ(read->GetVCount(), 5);
    EXPECT_EQ(read->GetUOrder(), 3);
    EXPECT_EQ(read->GetVOrder(), 4);
    EXPECT_EQ(read->GetNurbUType(), ZVyxNurb::eOPEN);
    EXPECT_EQ(read->GetNurbVType(), ZVyxNurb::eCLOSED);
    // The knot vectors change length along with their direction: nine knots now belong to U and
    // ten to V.
    ASSERT_EQ(read->GetUKnotVectorSize(), 9);
    ASSERT_EQ(read->GetVKnotVectorSize(), 10);
    // The first U knot is the old V knot 10.0, and the last V knot is the old U knot 9 * 0.5 =
    // 4.5.
    EXPECT_EQ(read->GetUKnotVector()[0], 10.0);
    EXPECT_EQ(read->GetVKnotVector()[9], 4.5);
    // The marked multiplicities keep their index and change direction: V's 3 at index 5 is now in
    // U, and U's 2 at index 2 is in V.
    EXPECT_EQ(read->GetUMultiplicity()[5], 3);
    EXPECT_EQ(read->GetVMultiplicity()[2], 2);
    EXPECT_EQ(read->GetControlPointCount(), 30);
}

namespace
{
using SurfaceRecordRead = vyxtest::LaidFileTest;

// The model record of one node under the scene root, its fields laid by body.
void LayModel(vyxtest::Lay& l, const char* name, const char* type, const std::function<void()>& body)
{
    // Lays the definitions, then the objects, then the connections. The body runs inside the open
    // Model block, so the fields it writes become part of that record.
    l.Definitions({"Model"});
    l.Block("Objects", {}, [&] { l.Block("Model", {name, type}, body); });
    // Links the node to the scene root by name, so the name here has to be the same as the one in
    // the Model block.
    l.Block("Connections", {}, [&] { l.S("Connect", {"OO", name, "Model::Scene"}); });
}

struct NurbRow
{
    const char* what;
    int version;
    // The names written to "Form", U first and then V.
    std::vector<const char*> form;
    // Written for both directions, so a row can't give U and V different orders.
    int order;
    int u, v;
    int pointValues; // -1: no "Points"
    double weight;   // of every point
    int knotsU;      // values of "KnotVectorU", -1: none
    int error;       // the file's error code, -1 none
    // Null when no error is expected, in which case the text isn't compared.
    const char* text;
    // The types expected after reading, as numbers: the rows show 0 for periodic, 1 for closed and
    // 2 for open, with 0 also for an unknown name.
    int uType, vType;
    int points; // control points of the NURBS read
};
} // namespace

// The NURBS problems and caps: each sets the file's error (count error 9 or invalid data 10)
// with its text, the NURBS keeps what could be read, and no count sizes anything that the file
// does not hold (under a 64 MB allocation cap).
TEST_F(SurfaceRecordRead, NurbProblemsAndCaps)
{
    const char* kPoints = "Control point definition error (wrong number of data).";
    const char* kWeight = "Weight of control point must be greater than 0 (invalid data).";
    const char* kForm = "Type of nurb unknown (invalid data).";
    const char* kKnots = "U knot vector definition error (wrong number of data).";
    const char* kOrder = "Order of nurb out of range (invalid data).";
    // Four values make a point, so 5 x 6 points need 120 and 2 x 2 need 16. The cap is 65536
    // points, reached exactly by 256 x 256. The row with 65536 x 65537 gives 4295032832, whose low
    // 32 bits are 65536 again, so a product cut to 32 bits would look like a grid within the cap.
    // The row with 2000000000 x 0 has a product of 0, so it is refused by its side and not by its
    // product.
    const NurbRow rows[] = {
        {"closed in version 200", 200, {"Closed", "Open"}, 4, 5, 6, 120, 1.0, 10, -1, nullptr, 1, 2, 30},
        {"closed in version 100 is periodic",
         100,
         {"Closed", "Open"},
         4,
         5,
         6,
         120,
         1.0,
         12,
         -1,
         nullptr,
         0,
         2,
         30},
        {"lower-case names", 200, {"periodic", "open"}, 2, 2, 2, 16, 1.0, -1, -1, nullptr, 0, 2, 4},
        {"unknown V form", 200, {"Open", "Wavy"}, 2, 2, 2, 16, 1.0, -1, 10, kForm, 2, 0, 4},
        {"15 values for 2 x 2", 200, {"Open", "Open"}, 2, 2, 2, 15, 1.0, -1, 9, kPoints, 2, 2, 4},
        {"weight at the limit", 200, {"Open", "Open"}, 2, 2, 2, 16, 0.00001, -1, 10, kWeight, 2, 2, 4},
        {"weight just above", 200, {"Open", "Open"}, 2, 2, 2, 16, 0.0000101, -1, -1, nullptr, 2, 2, 4},
        {"short knot vector", 200, {"Open", "Open"}, 2, 2, 2, 16, 1.0, 3, 9, kKnots, 2, 2, 4},
        {"grid at the cap without points",
         200,
         {"Open", "Open"},
         2,
         256,
         256,
         -1,
         1.0,
         -1,
         -1,
         nullptr,
         2,
         2,
         65536},
        {"grid one past the cap", 200, {"Open", "Open"}, 2, 65537, 1, -1, 1.0, -1, 9, kPoints, 2, 2, 0},
        {"product past 32 bits", 200, {"Open", "Open"}, 2, 65536, 65537, 16, 1.0, -1, 9, kPoints, 2, 2, 0},
        {"one side past the cap, other 0",
         200,
         {"Open", "Open"},
         2,
         2000000000,
         0,
         -1,
         1.0,
         -1,
         9,
         kPoints,
         2,
         2,
         0},
        {"negative count", 200, {"Open", "Open"}, 2, -5, 2, 16, 1.0, -1, 9, kPoints, 2, 2, 0},
        {"order at the cap", 200, {"Open", "Open"}, 1024, 2, 2, 16, 1.0, -1, -1, nullptr, 2, 2, 4},
        {"order past the cap", 200, {"Open", "Open"}, 2000000000, 2, 2, 16, 1.0, -1, 10, kOrder, 2, 2, 4},
        {"negative order", 200, {"Open", "Open"}, -3, 2, 2, 16, 1.0, -1, 10, kOrder, 2, 2, 4},
    };
    // Stays in force for the whole loop, so each row is read under the same limit of 67108864
    // bytes.
    vyxtest::CappedHooks cap(64u << 20);
    for (const NurbRow& row : rows)
    {
        SCOPED_TRACE(row.what);
        // A new scene for each row, since all rows use the same node name and Node has to find the
        // one just read.
        mScene = mManager->CreateScene();
        // The read succeeds for the rows with a problem too. The problem shows in the file's last
        // error, checked below, and not in this result.
        ASSERT_TRUE(ReadLaid(
            [&](vyxtest::Lay& l)
            {
                LayModel(l, "Model::Sheet", "Nurb",
                         [&]
                         {
                             l.I("NurbVersion", {row.version});
                             l.I("NurbOrder", {row.order, row.order});
                             l.I("Dimensions", {row.u, row.v});
                             l.f.FieldWriteBegin("Form");
                             for (const char* f : row.form)
                                 l.f.FieldWriteS(f);
                             l.f.FieldWriteEnd();
                             // -1 leaves the field out altogether, while 0 would write a field
                             // without values.
                             if (row.pointValues >= 0)
                             {
                                 l.f.FieldWriteBegin("Points");
                                 // Each fourth value is the weight and the others are their own
                                 // index, so point 1 is laid as 4, 5, 6 and the weight.
                                 for (int i = 0; i < row.pointValues; ++i)
                                     l.f.FieldWriteD(i % 4 == 3 ? row.weight : double(i));
                                 l.f.FieldWriteEnd();
                             }
                             // The closed row writes 10 knots and the periodic one 12, for the
                             // same grid and order. The row with 3 knots is too short for 2 points
                             // of order 2.
                             if (row.knotsU >= 0)
                             {
                                 l.f.FieldWriteBegin("KnotVectorU");
                                 for (int i = 0; i < row.knotsU; ++i)
                                     l.f.FieldWriteD(0.25 * i);
                                 l.f.FieldWriteEnd();
                             }
                         });
            }))
            << mReader->GetStatusText();
        // Shows that the refused grids were turned down by their counts, before an allocation of
        // that size was tried.
        EXPECT_EQ(vyxtest::CappedHooks::sRefused, 0);
        EXPECT_EQ(mReader->GetFile()->GetLastErrorID(), row.error);
        if (row.text)
        {
            ASSERT_STREQ(mReader->GetFile()->GetLastErrorString(), row.text);
        }
        ZVyxNode* node = Node("Model::Sheet");
        ASSERT_NE(node, nullptr);
        // A refused grid still leaves a NURBS on the node, with its types set and no control
        // points.
        ASSERT_NE(node->GetNodeAttribute(), nullptr);
        auto* nurb = static_cast<ZVyxNurb*>(node->GetNodeAttribute());
        EXPECT_EQ(nurb->GetNurbUType(), row.uType);
        EXPECT_EQ(nurb->GetNurbVType(), row.vType);
        ASSERT_EQ(nurb->GetControlPointCount(), row.points);
        // Points of a refused "Points" stay zero; accepted ones carry their values.
        if (row.points == 4)
        {
            // The x of point 1 is the value with index 4, so 4.0 when the field was accepted. The
            // row with 15 values is refused as a whole, which leaves 0.0 even though this value
            // was in the file.
            EXPECT_EQ(nurb->GetControlPoints()[1].mData[0], row.pointValues == 15 ? 0.0 : 4.0);
        }
        // Holds for the first row alone, whose last knot is 9 * 0.25 = 2.25.
        if (row.knotsU == 10)
        {
            EXPECT_EQ(nurb->GetUKnotVector()[9], 2.25);
        }
    }
}

// Patch types by name in any case, a name outside the table linear; a grid past its points is
// refused without allocating it.
TEST_F(SurfaceRecordRead, PatchTypesAndGrid)
{
    vyxtest::CappedHooks cap(64u << 20);
    // The types expected are those after reading, so a name that isn't known appears here as
    // linear. The third row asks for 100000 x 100000, or 10000000000 points, with five values in
    // the file.
    struct Row
    {
        const char* u;
        const char* v;
        int du, dv;
        int uType, vType, points;
    } rows[] = {
        {"bspline", "Spiral", 2, 1, ZVyxPatch::eBSPLINE, ZVyxPatch::eLINEAR, 2},
        {"BEZIERQUADRIC", "cardinal", 1, 2, ZVyxPatch::eBEZIER_QUADRIC, ZVyxPatch::eCARDINAL, 2},
        {"Bezier", "Linear", 100000, 100000, ZVyxPatch::eLINEAR, ZVyxPatch::eLINEAR, 0},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.u);
        mScene = mManager->CreateScene();
        ASSERT_TRUE(ReadLaid(
            [&](vyxtest::Lay& l)
            {
                LayModel(l, "Model::Lid", "Patch",
                         [&]
                         {
                             l.S("PatchType", {row.u, row.v});
                             l.I("Dimensions", {row.du, row.dv});
                             // Five values for two points of three values each: the first point is
                             // complete and the second has just 4 and 5. A patch record holds no
                             // weights, unlike the NURBS record.
                             l.D("Points", {1, 2, 3, 4, 5});
                         });
            }))
            << mReader->GetStatusText();
        EXPECT_EQ(vyxtest::CappedHooks::sRefused, 0);
        auto* patch = static_cast<ZVyxPatch*>(Node("Model::Lid")->GetNodeAttribute());
        ASSERT_NE(patch, nullptr);
        ASSERT_EQ(patch->GetControlPointCount(), row.points);
        // The refused grid has no points, so the checks below would index an empty array.
        if (row.points == 0) continue;
        EXPECT_EQ(patch->GetPatchUType(), row.uType);
        EXPECT_EQ(patch->GetPatchVType(), row.vType);
        // The second point lacks its last value: 0, with w 1.
        EXPECT_EQ(patch->GetControlPoints()[1].mData[1], 5.0);
        // The missing value is filled with zero and the point is kept, where a NURBS with too few
        // values has its whole field refused.
        EXPECT_EQ(patch->GetControlPoints()[1].mData[2], 0.0);
        EXPECT_EQ(patch->GetControlPoints()[1].mData[3], 1.0);
    }
}

// Shape records on a ten-point mesh: changes land at their listed positions; a position outside
// the points (boundary: 9 kept, 10 and -1 skipped with a warning) and triples past the list are
// skipped; with option 5 off no shape is read.
TEST_F(SurfaceRecordRead, ShapePositions)
{
    struct Row
    {
        // Each index goes with three numbers in the vertices list, in the same order.
        std::vector<int> indexes;
        std::vector<double> vertices;
        bool shapesOn;
        // Empty when no point should move, either because the index was skipped or because shapes
        // are off.
        std::vector<std::pair<int, double>> movedY; // position, y change
        bool warns;
    } rows[] = {
        {{3, 7}, {0, 1, 0, 0, 1, 0}, true, {{3, 1.0}, {7, 1.0}}, false},
        {{9, 10, -1}, {0, 2, 0, 0, 3, 0, 0, 4, 0}, true, {{9, 2.0}}, true},
        // The position equal to the count alone: one past the points, skipped with the warning.
        {{10}, {0, 3, 0}, true, {}, true},
        {{4}, {0, 1, 0, 0, 5, 0}, true, {{4, 1.0}}, false},
        {{3, 7}, {0, 1, 0, 0, 1, 0}, false, {}, false},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.indexes.size());
        mScene = mManager->CreateScene();
        // Set in each row, both on and off, because the same options object is used for all rows.
        mOptions->SetOption(ZStreamOptionsVyx::eShapes, row.shapesOn);
        ASSERT_TRUE(ReadLaid(
            [&](vyxtest::Lay& l)
            {
                LayModel(l, "Model::Face", "Mesh",
                         [&]
                         {
                             // The integer division gives each point its own index three times:
                             // values 9, 10 and 11 are all 3, so point 3 is (3, 3, 3). The check
                             // at the end relies on y being equal to the position.
                             l.f.FieldWriteBegin("Vertices");
                             for (int i = 0; i < 30; ++i)
                                 l.f.FieldWriteD(i / 3);
                             l.f.FieldWriteEnd();
                             l.Block("Shape", {"Blink"},
                                     [&]
                                     {
                                         // For the row with index 4 and two triples, the first
                                         // triple belongs to position 4 and the second has no
                                         // index, so it is dropped without a warning.
                                         l.Values("Indexes", row.indexes);
                                         l.Values("Vertices", row.vertices);
                                     });
                         });
            }))
            << mReader->GetStatusText();
        EXPECT_EQ(mReader->GetWarningCount() > 0, row.warns);
        auto* mesh = static_cast<ZVyxMesh*>(Node("Model::Face")->GetNodeAttribute());
        ASSERT_NE(mesh, nullptr);
        // With the option off the mesh is read all the same, just without its shape, and there is
        // nothing further to compare.
        if (!row.shapesOn)
        {
            EXPECT_EQ(mesh->GetShapeCount(), 0);
            continue;
        }
        ASSERT_EQ(mesh->GetShapeCount(), 1);
        ZVyxShape* shape = mesh->GetShape(0);
        ASSERT_EQ(shape->GetControlPointCount(), 10);
        for (int i = 0; i < 10; ++i)
        {
            // Stays zero for a position the row doesn't list, so the loop also proves that a
            // skipped change landed nowhere else. In the second row point 9 is expected at 9 + 2 =
            // 11 and the other nine at their own index.
            double moved = 0.0;
            for (const auto& [at, dy] : row.movedY)
                if (at == i) moved = dy;
            EXPECT_EQ(shape->GetControlPoints()[i].mData[1], i + moved) << i;
        }
    }
}
