/*
 * Exercises what meshes and nurbs share as geometry: named shapes with their animation channels,
 * links to control points, and the pivot. Shapes live in the geometry, while their channels live
 * in the takes of the node that holds it, so most tests attach the geometry with SetNodeAttribute
 * and then look at both sides. Objects come from the fixture's mManager, whose counts show whether
 * a call destroyed something or merely let go of it. The writing tests follow a fixed order: clear
 * the saved names, rename for each take, restore for each take, clear again.
 */
#include "GeometryTestSupport.h"
#include "tests/support/SceneFixture.h"
#include "sdk/scene/ZVyxLink.h"
#include "sdk/scene/ZVyxMaterial.h"
#include "sdk/scene/ZVyxMesh.h"
#include "sdk/scene/ZVyxNode.h"
#include "sdk/scene/ZVyxNurb.h"
#include "sdk/scene/ZVyxSceneRoot.h"
#include "sdk/scene/ZVyxShape.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace vyxplugins_200602;

namespace
{
class ZVyxGeometryTest : public vyxtest::SceneFixture
{
protected:
    // The manager makes the shape, so it also counts in mManager->GetShapeCount(). With the
    // default of 0 points it serves tests that look at names and channels alone; tests that write
    // to GetControlPoints() must pass a count above the highest index they use.
    ZVyxShape* Shape(int points = 0)
    {
        ZVyxShape* shape = mManager->CreateShape();
        shape->InitControlPoints(points);
        return shape;
    }
    // The names of the take's top-level channels, in order.
    static std::vector<std::string> Channels(ZVyxTakeNode* take)
    {
        std::vector<std::string> names;
        for (int i = 0; i < take->GetCurveNode()->GetCount(); ++i)
            names.push_back(take->GetCurveNode()->Get(i)->GetName());
        return names;
    }
    static bool HasChannel(ZVyxTakeNode* take, const char* name)
    {
        // FindIndex gives a negative number when the name is missing, so index 0 is a hit.
        return take->GetCurveNode()->FindIndex(name) >= 0;
    }
};

using vyxtest::ExpectVector;
} // namespace

// Runs the rows in order against one mesh, so a row depends on those before it: "Other" is refused
// because smile went in one row earlier, and the second "Smile" because that name is then taken.
TEST_F(ZVyxGeometryTest, AddShapeRefusals)
{
    ZVyxMesh* mesh = mManager->CreateMesh();
    ZVyxShape* smile = Shape();
    struct Case
    {
        ZVyxShape* shape;
        const char* name;
        int result;
        // The error expected after the call, which a successful AddShape does not reset. The row
        // that returns 0 still sees eParameterIsNull from the first row, and the last row returns
        // 1 yet still sees eShapeNameAlreadyUsed.
        int error;
    } cases[] = {
        {nullptr, "A", -1, ZVyxGeometry::eParameterIsNull},
        {smile, "Smile", 0, ZVyxGeometry::eParameterIsNull},
        {smile, "Other", -1, ZVyxGeometry::eShapeAlreadyAdded},
        {Shape(), "", -1, ZVyxGeometry::eShapeNameInvalid},
        {Shape(), nullptr, -1, ZVyxGeometry::eShapeNameInvalid},
        {Shape(), "Smile", -1, ZVyxGeometry::eShapeNameAlreadyUsed},
        {Shape(), "smile", 1, ZVyxGeometry::eShapeNameAlreadyUsed},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(mesh->AddShape(c.shape, c.name), c.result) << (c.name ? c.name : "null");
        EXPECT_EQ(mesh->GetLastErrorID(), c.error) << (c.name ? c.name : "null");
    }
    // Two of the seven rows succeed, "Smile" and "smile": names that differ in case count as
    // different, and refused calls use up no index.
    EXPECT_EQ(mesh->GetShapeCount(), 2);
    EXPECT_STREQ(mesh->GetShapeName(1), "smile");
    EXPECT_EQ(mesh->GetShape(0), smile);
    // Valid indices are 0 and 1 here, so 2 is the first one past the end.
    EXPECT_EQ(mesh->GetShape(2), nullptr);
    EXPECT_EQ(mesh->GetLastErrorID(), ZVyxGeometry::eParameterOutOfRange);
    EXPECT_STREQ(mesh->GetLastErrorString(), "Parameter out of range.");
}

// Follows two shapes through the life of their owner: added while the mesh has no node, then
// attached, then detached. Channels come and go with the attachment, whereas the node's properties
// are made on attaching and remain afterwards.
TEST_F(ZVyxGeometryTest, DetachedShapesGetChannelsAndPropertiesWhenAttached)
{
    ZVyxNode* node = mManager->CreateNode("Face");
    // An extra take made before attaching, so that the loops below show the channels reaching more
    // than the default take.
    node->CreateTakeNode("Walk");
    ZVyxMesh* mesh = mManager->CreateMesh();
    ASSERT_EQ(mesh->AddShape(Shape(), "Smile"), 0);
    ASSERT_EQ(mesh->AddShape(Shape(), "Frown"), 1);
    // Without a node there is nowhere to put a property or a channel, so adding the shapes must
    // leave this node untouched.
    EXPECT_EQ(node->GetPropertyHandler()->FindProperty("Smile"), nullptr);
    for (int t = 0; t < node->GetTakeNodeCount(); ++t) EXPECT_FALSE(HasChannel(node->GetTakeNode(t), "Smile"));

    node->SetNodeAttribute(mesh);
    ZProperty* property = node->GetPropertyHandler()->FindProperty("Frown");
    ASSERT_NE(property, nullptr);
    EXPECT_TRUE(property->IsAnimatable());
    EXPECT_TRUE(property->IsAnimated());
    EXPECT_STREQ(property->GetDataType()->GetName(), "Shape");
    for (int t = 0; t < node->GetTakeNodeCount(); ++t)
        for (int i = 0; i < 2; ++i)
        {
            ZFCurve* curve = mesh->GetShapeChannelCurve(node->GetTakeNode(t), i);
            ASSERT_NE(curve, nullptr) << t << i;
            // The channel's colour follows the shape's index: shape 0 is checked for full red
            // (component 0) and shape 1 for full green (component 1).
            EXPECT_EQ(curve->GetColor()[i == 0 ? 0 : 1], 1.0f);
        }
    // A take made later gets the channels as well; removing it leaves the others alone.
    ZVyxTakeNode* run = node->CreateTakeNode("Run");
    EXPECT_NE(mesh->GetShapeChannel(run, 1), nullptr);
    mesh->SetDefaultShapeChannel(1, 0.25);
    EXPECT_FLOAT_EQ(mesh->GetDefaultShapeChannel(1), 0.25);

    // Detaching has to take the channels out of all the takes, including "Run", which was made
    // after the mesh was attached.
    node->SetNodeAttribute(nullptr);
    for (int t = 0; t < node->GetTakeNodeCount(); ++t) EXPECT_FALSE(HasChannel(node->GetTakeNode(t), "Smile"));
    EXPECT_NE(node->GetPropertyHandler()->FindProperty("Smile"), nullptr) << "the properties stay";
    EXPECT_EQ(mesh->GetDefaultShapeChannel(0), 0.0);
}

// Checks the colour table directly and then through a real channel. The table wraps after 20
// entries, so index 23 gives the colour of 23 - 20 = 3, which is yellow, and 19 is the last index
// before the repeat.
TEST_F(ZVyxGeometryTest, ShapeChannelColoursRepeatEveryTwentyShapes)
{
    struct Case
    {
        int index;
        float rgb[3];
    } cases[] = {{0, {1.0f, 0.0f, 0.0f}}, {3, {1.0f, 1.0f, 0.0f}}, {14, {0.65f, 0.49f, 0.31f}},
                 {19, {0.65f, 0.65f, 0.0f}}, {23, {1.0f, 1.0f, 0.0f}}};
    for (const Case& c : cases)
        for (int i = 0; i < 3; ++i) EXPECT_EQ(ZVyxGeometry::GetShapeChannelColor(c.index)[i], c.rgb[i]) << c.index;

    ZVyxNode* node = mManager->CreateNode("Face");
    ZVyxMesh* mesh = mManager->CreateMesh();
    node->SetNodeAttribute(mesh);
    // 24 shapes are needed to reach index 23. The names S0 to S23 differ because a repeated name
    // would be refused.
    for (int i = 0; i < 24; ++i) ASSERT_EQ(mesh->AddShape(Shape(), ("S" + std::to_string(i)).c_str()), i);
    const float* color = mesh->GetShapeChannelCurve(node->GetDefaultTakeNode(), 23)->GetColor();
    EXPECT_EQ(color[0], 1.0f);
    EXPECT_EQ(color[1], 1.0f);
    EXPECT_EQ(color[2], 0.0f);
}

// Covers a bad index, a null take and a channel that has been removed while its shape is still in
// the mesh.
TEST_F(ZVyxGeometryTest, ShapeChannelErrors)
{
    ZVyxNode* node = mManager->CreateNode("Face");
    ZVyxMesh* mesh = mManager->CreateMesh();
    node->SetNodeAttribute(mesh);
    mesh->AddShape(Shape(), "Smile");
    EXPECT_EQ(mesh->GetShapeChannel(node->GetDefaultTakeNode(), -1), nullptr);
    EXPECT_EQ(mesh->GetLastErrorID(), ZVyxGeometry::eParameterOutOfRange);
    EXPECT_EQ(mesh->GetShapeChannel(nullptr, 0), nullptr);
    EXPECT_EQ(mesh->GetLastErrorID(), ZVyxGeometry::eParameterIsNull);
    // Removes the channel from this take but leaves the shape, so index 0 stays in range and the
    // next look-up fails with the missing curve error instead of the range error.
    mesh->RemoveShapeChannel(node->GetDefaultTakeNode(), 0);
    EXPECT_EQ(mesh->GetShapeChannelCurve(node->GetDefaultTakeNode(), 0), nullptr);
    EXPECT_STREQ(mesh->GetLastErrorString(), "No shape curve found.");
    // Setting a default does not bring the removed channel back: the 1.0 is dropped and the
    // default still reads 0.0.
    mesh->SetDefaultShapeChannel(0, 1.0);
    EXPECT_EQ(mesh->GetDefaultShapeChannel(0), 0.0);
}

// A shape may be called "X" or "Visibility" like one of the node's own channels. Adding, renaming,
// restoring and clearing shapes must then act on the shapes' channels and never on the node's
// curves of the same name.
TEST_F(ZVyxGeometryTest, ShapesNamedLikeNodeChannelsLeaveThoseChannelsAlone)
{
    ZVyxNode* node = mManager->CreateNode("Face");
    ZVyxNurb* nurb = mManager->CreateNurb();
    node->SetNodeAttribute(nurb);
    ZVyxTakeNode* take = node->GetDefaultTakeNode();
    // The node's curves are fetched before any shape is added, so the later pointer comparisons
    // can tell whether a look-up by name has started to find a shape's channel instead.
    ZFCurve* visibility = take->GetVisibility();
    ZFCurve* translationX = take->GetLclTranslationX();
    ASSERT_EQ(nurb->AddShape(Shape(), "X"), 0);
    ASSERT_EQ(nurb->AddShape(Shape(), "Visibility"), 1);
    ZFCurve* shapeX = nurb->GetShapeChannelCurve(take, 0);
    ASSERT_NE(shapeX, nullptr);
    EXPECT_NE(shapeX, translationX);
    EXPECT_NE(nurb->GetShapeChannelCurve(take, 1), visibility);

    nurb->ClearSavedShapeNames();
    // Renaming by name alone could catch the node's translation or visibility channel here; both
    // getters must go on returning the curves fetched at the start.
    nurb->RenameShapesForWriting(take);
    EXPECT_EQ(take->GetLclTranslationX(), translationX);
    EXPECT_EQ(take->GetVisibility(), visibility);
    nurb->RestoreShapeNames(take);
    nurb->ClearSavedShapeNames();
    EXPECT_EQ(take->GetLclTranslationX(), translationX);
    EXPECT_EQ(take->GetVisibility(), visibility);
    // The same curve object comes back after the round trip, so restoring renames the channel and
    // does not build a new one.
    EXPECT_EQ(nurb->GetShapeChannelCurve(take, 0), shapeX);
    // Clearing removes the shapes' channels, the last step at which a same-named node channel
    // could be deleted by mistake.
    nurb->ClearShapes();
    EXPECT_EQ(take->GetLclTranslationX(), translationX);
    EXPECT_EQ(take->GetVisibility(), visibility);
}

// Trailing blanks are cut before " (Shape)" is added, and a name that already ends in the suffix
// does not get a second one. Numbered names count from one with at least two digits, so index 0
// gives 01 and index 11 gives 12; a negative index gives an empty name.
TEST_F(ZVyxGeometryTest, ChannelNames)
{
    EXPECT_STREQ(ZVyxGeometry::GetShapeChannelName("Smile  ").Buffer(), "Smile (Shape)");
    EXPECT_STREQ(ZVyxGeometry::GetShapeChannelName("Smile (Shape)").Buffer(), "Smile (Shape)");
    EXPECT_STREQ(ZVyxGeometry::GetNumberedShapeChannelName(0).Buffer(), "Shape 01 (Shape)");
    EXPECT_STREQ(ZVyxGeometry::GetNumberedShapeChannelName(11).Buffer(), "Shape 12 (Shape)");
    EXPECT_STREQ(ZVyxGeometry::GetNumberedShapeChannelName(-1).Buffer(), "");
}

// While a nurb is written, its shapes themselves and their channels carry numbered names;
// afterwards the original names return. Two takes are used because the shape names are shared by
// both, while the channels have to be renamed in each take separately.
TEST_F(ZVyxGeometryTest, NurbShapesAreNumberedWhileWrittenInEveryTake)
{
    ZVyxNode* node = mManager->CreateNode("Surface");
    ZVyxTakeNode* second = node->CreateTakeNode("Second");
    ZVyxNurb* nurb = mManager->CreateNurb();
    node->SetNodeAttribute(nurb);
    nurb->AddShape(Shape(), "Up");
    nurb->AddShape(Shape(), "Down");
    ZVyxTakeNode* first = node->GetDefaultTakeNode();
    // One key on "Down" in the second take marks that channel, so the end of the test can tell a
    // renamed channel from an empty replacement.
    vyxtest::AddKey(nurb->GetShapeChannelCurve(second, 1), 1.0, 0.5f);

    // Starts the round trip with no saved names, so the names put back later are the ones this
    // pass saves.
    nurb->ClearSavedShapeNames();
    // On the second pass the shapes are already called "Shape 01" and "Shape 02", yet the channels
    // of that take are still "Up" and "Down". The renaming therefore has to work from the saved
    // names and must not save the numbered ones over them.
    for (ZVyxTakeNode* take : {first, second}) nurb->RenameShapesForWriting(take);
    EXPECT_STREQ(nurb->GetShapeName(0), "Shape 01");
    EXPECT_STREQ(nurb->GetShapeName(1), "Shape 02");
    for (ZVyxTakeNode* take : {first, second})
    {
        EXPECT_TRUE(HasChannel(take, "Shape 01 (Shape)"));
        EXPECT_TRUE(HasChannel(take, "Shape 02 (Shape)"));
        EXPECT_FALSE(HasChannel(take, "Up"));
    }
    // The saved names are cleared after the loop and not inside it, because the second take still
    // needs them to get its channels back.
    for (ZVyxTakeNode* take : {first, second}) nurb->RestoreShapeNames(take);
    nurb->ClearSavedShapeNames();
    EXPECT_STREQ(nurb->GetShapeName(0), "Up");
    EXPECT_STREQ(nurb->GetShapeName(1), "Down");
    for (ZVyxTakeNode* take : {first, second})
    {
        EXPECT_TRUE(HasChannel(take, "Up"));
        EXPECT_TRUE(HasChannel(take, "Down"));
        EXPECT_FALSE(HasChannel(take, "Shape 01 (Shape)"));
    }
    EXPECT_EQ(nurb->GetShapeChannelCurve(second, 1)->KeyGetCount(), 1) << "the keys travel with the channel";
}

// The counterpart of the nurb case: a mesh keeps its shape names during writing, and just the
// channels change, from "Up" to "Up (Shape)" instead of "Shape 01 (Shape)".
TEST_F(ZVyxGeometryTest, MeshShapesKeepTheirNamesAndChannelsGetTheSuffix)
{
    ZVyxNode* node = mManager->CreateNode("Face");
    ZVyxMesh* mesh = mManager->CreateMesh();
    node->SetNodeAttribute(mesh);
    mesh->AddShape(Shape(), "Up");
    mesh->AddShape(Shape(), "Down");
    ZVyxTakeNode* take = node->GetDefaultTakeNode();
    mesh->ClearSavedShapeNames();
    mesh->RenameShapesForWriting(take);
    EXPECT_STREQ(mesh->GetShapeName(0), "Up");
    EXPECT_TRUE(HasChannel(take, "Up (Shape)"));
    EXPECT_TRUE(HasChannel(take, "Down (Shape)"));
    EXPECT_FALSE(HasChannel(take, "Up"));
    mesh->RestoreShapeNames(take);
    mesh->ClearSavedShapeNames();
    EXPECT_TRUE(HasChannel(take, "Up"));
    EXPECT_FALSE(HasChannel(take, "Down (Shape)"));
}

// After reading, a nurb's curves sit in channels with written names, and ConvertShapeChannels
// moves their keys into the shapes' own channels and removes the read ones. A mesh is left as it
// was.
TEST_F(ZVyxGeometryTest, ReadChannelsMoveIntoTheShapeChannels)
{
    ZVyxNode* node = mManager->CreateNode("Surface");
    ZVyxNurb* nurb = mManager->CreateNurb();
    node->SetNodeAttribute(nurb);
    nurb->AddShape(Shape(), "Up");
    nurb->AddShape(Shape(), "Down");
    ZVyxTakeNode* take = node->GetDefaultTakeNode();
    // As a reader leaves them: one channel by the shape's name with the suffix, one numbered.
    ZFCurveNode* root = take->GetCurveNode();
    // "Up (Shape)" matches shape 0 by name, and "Shape 02 (Shape)" matches shape 1, "Down", by its
    // number, 02 being index 1 plus one.
    for (const char* name : {"Up (Shape)", "Shape 02 (Shape)"})
    {
        ZFCurveNode* read = root->FindOrCreate(name, true);
        vyxtest::AddKey(read->GetFCurve(), 2.0, 0.75f);
    }
    nurb->ConvertShapeChannels(take);
    EXPECT_FALSE(HasChannel(take, "Up (Shape)"));
    EXPECT_FALSE(HasChannel(take, "Shape 02 (Shape)"));
    // The shape channels had no keys before the conversion, so a count of 1 shows that the read
    // key arrived, once, at the right index.
    for (int i = 0; i < 2; ++i) EXPECT_EQ(nurb->GetShapeChannelCurve(take, i)->KeyGetCount(), 1) << i;

    // A mesh keeps what it read.
    ZVyxNode* meshNode = mManager->CreateNode("Face");
    ZVyxMesh* mesh = mManager->CreateMesh();
    meshNode->SetNodeAttribute(mesh);
    mesh->AddShape(Shape(), "Up");
    meshNode->GetDefaultTakeNode()->GetCurveNode()->FindOrCreate("Up (Shape)", true);
    mesh->ConvertShapeChannels(meshNode->GetDefaultTakeNode());
    EXPECT_TRUE(HasChannel(meshNode->GetDefaultTakeNode(), "Up (Shape)"));
}

// Traces who owns a link by the manager's count: copying makes new links, removing one hands it
// back alive, and copying again or destroying the mesh destroys the links that mesh holds.
TEST_F(ZVyxGeometryTest, LinksAreListedAndCopied)
{
    ZVyxMesh* mesh = mManager->CreateMesh();
    ZVyxLink* first = mManager->CreateLink();
    ZVyxLink* second = mManager->CreateLink();
    first->AddControlPointIndex(3, 0.5);
    EXPECT_EQ(mesh->AddLink(first), 0);
    EXPECT_EQ(mesh->AddLink(second), 1);
    EXPECT_EQ(mesh->GetLink(2), nullptr);
    EXPECT_EQ(mesh->GetLastErrorID(), ZVyxGeometry::eParameterOutOfRange);

    ZVyxMesh* copy = mManager->CreateMesh();
    copy->CopyLinks(*mesh);
    ASSERT_EQ(copy->GetLinkCount(), 2);
    EXPECT_NE(copy->GetLink(0), first);
    EXPECT_EQ(copy->GetLink(0)->GetControlPointIndicesCount(), 1);
    // The two links made here plus two new ones for the copy.
    EXPECT_EQ(mManager->GetLinkCount(), 4);

    EXPECT_EQ(mesh->RemoveLink(1), second);
    EXPECT_EQ(mesh->GetLinkCount(), 1);
    EXPECT_EQ(mesh->RemoveLink(5), nullptr);
    EXPECT_EQ(mManager->GetLinkCount(), 4) << "a removed link stays alive";
    // The source now holds one link. The copy drops its two old links and makes one, so the count
    // goes 4 - 2 + 1 = 3.
    copy->CopyLinks(*mesh);
    EXPECT_EQ(mManager->GetLinkCount(), 3) << "the copy's old links were destroyed";
    mManager->DestroyNodeAttribute(copy);
    // The copy's single link goes with it; first and second remain, although second no longer
    // belongs to a mesh.
    EXPECT_EQ(mManager->GetLinkCount(), 2);
}

// Copying replaces the target's shapes with new objects that have the same names and points, and
// the target node's channels follow: "Old" goes and "Up" appears.
TEST_F(ZVyxGeometryTest, CopyShapesMakesNewShapesAndChannels)
{
    ZVyxNode* node = mManager->CreateNode("Face");
    ZVyxMesh* source = mManager->CreateMesh();
    source->AddShape(Shape(2), "Up");
    source->GetShape(0)->GetControlPoints()[1] = ZgeTVector(1, 2, 3);
    ZVyxMesh* target = mManager->CreateMesh();
    node->SetNodeAttribute(target);
    ZVyxShape* old = Shape();
    target->AddShape(old, "Old");
    // Taken when the source's shape and the old one both exist, so it is 2. The copy destroys one
    // and makes one, which leaves the number the same.
    const int shapes = mManager->GetShapeCount();
    target->Copy(*source);
    EXPECT_EQ(mManager->GetShapeCount(), shapes) << "one destroyed, one made";
    ASSERT_EQ(target->GetShapeCount(), 1);
    EXPECT_STREQ(target->GetShapeName(0), "Up");
    EXPECT_NE(target->GetShape(0), source->GetShape(0));
    EXPECT_EQ(target->GetShape(0)->GetControlPoints()[1], ZgeTVector(1, 2, 3));
    EXPECT_FALSE(HasChannel(node->GetDefaultTakeNode(), "Old"));
    EXPECT_TRUE(HasChannel(node->GetDefaultTakeNode(), "Up"));
}

// Unlike Copy, ClearShapes lets go of the shapes without destroying them. The channels go, but the
// mesh stays on its node.
TEST_F(ZVyxGeometryTest, ClearShapesKeepsTheShapesAlive)
{
    ZVyxNode* node = mManager->CreateNode("Face");
    ZVyxMesh* mesh = mManager->CreateMesh();
    node->SetNodeAttribute(mesh);
    ZVyxShape* shape = Shape();
    mesh->AddShape(shape, "Up");
    mesh->ClearShapes();
    EXPECT_EQ(mesh->GetShapeCount(), 0);
    EXPECT_FALSE(HasChannel(node->GetDefaultTakeNode(), "Up"));
    EXPECT_EQ(mesh->GetNode(), node) << "the owner stays";
    EXPECT_EQ(mManager->GetShape(mManager->GetShapeCount() - 1), shape);
    // The cleared shape can be added again under its old name: neither the shape nor the name
    // still counts as in use, numbering restarts at 0, and the channel is made anew.
    EXPECT_EQ(mesh->AddShape(shape, "Up"), 0);
    EXPECT_TRUE(HasChannel(node->GetDefaultTakeNode(), "Up"));
}

TEST_F(ZVyxGeometryTest, ShapesShareTheGeometrysSceneRoot)
{
    ZVyxSceneRoot* root = new ZVyxSceneRoot(mManager);
    ZVyxNode* node = mManager->CreateNode("Face");
    root->GetRootNode()->AddChild(node);
    ASSERT_EQ(node->GetSceneRoot(), root);
    ZVyxMesh* mesh = mManager->CreateMesh();
    ZVyxShape* shape = Shape();
    // The material is put on the shape before the shape has any tie to a scene, so it can reach
    // the root only through the mesh and the node later on.
    shape->AddMaterial(mManager->CreateMaterial("Skin"), 0);
    mesh->AddShape(shape, "Up");
    EXPECT_EQ(root->GetMaterialCount(), 0);
    // Attaching hands the node's scene root to the mesh and on to its shapes, and that is when the
    // shape's material gets listed in the root. Detaching undoes both.
    node->SetNodeAttribute(mesh);
    EXPECT_EQ(shape->GetSceneRoot(), root);
    EXPECT_EQ(root->GetMaterialCount(), 1);
    node->SetNodeAttribute(nullptr);
    EXPECT_EQ(shape->GetSceneRoot(), nullptr);
    EXPECT_EQ(root->GetMaterialCount(), 0);
    delete root;
}

// ApplyPivot writes the stored pivot into the points of the mesh and its shapes and into the
// normals. Points are scaled, rotated and then moved; the fourth component is kept as it was.
TEST_F(ZVyxGeometryTest, ApplyPivotTransformsPointsShapesAndNormals)
{
    ZVyxMesh* mesh = mManager->CreateMesh();
    mesh->InitControlPoints(2);
    mesh->GetControlPoints()[0] = ZgeTVector(1.0, 0.0, 0.0, 7.0);
    mesh->GetControlPoints()[1] = ZgeTVector(0.0, 2.0, 0.0, 1.0);
    mesh->InitNormals(0);
    mesh->GetNormals()[0] = ZgeTVector(1.0, 0.0, 0.0, 1.0);
    // One shape has more points than the mesh's two and the other has fewer, to pin down where the
    // loop over shape points stops in either case.
    ZVyxShape* longer = Shape(3);
    longer->GetControlPoints()[2] = ZgeTVector(1.0, 0.0, 0.0);
    ZVyxShape* shorter = Shape(1);
    shorter->GetControlPoints()[0] = ZgeTVector(1.0, 0.0, 0.0);
    mesh->AddShape(longer, "Long");
    mesh->AddShape(shorter, "Short");
    // A quarter turn about z, scaled by 2, then moved by (10, 0, 0).
    ZgeAffineMatrix pivot(ZgeTVector(10.0, 0.0, 0.0), ZgeTVector(0.0, 0.0, 90.0), ZgeTVector(2.0, 2.0, 2.0));
    mesh->SetPivot(pivot);
    mesh->ApplyPivot();
    // (1, 0, 0) scales to (2, 0, 0), turns to (0, 2, 0) and moves to (10, 2, 0). The 7 is neither
    // used as a weight nor changed.
    ExpectVector(mesh->GetControlPoints()[0], 10.0, 2.0, 0.0, 7.0);
    // (0, 2, 0) scales to (0, 4, 0), turns to (-4, 0, 0) and moves to (6, 0, 0).
    ExpectVector(mesh->GetControlPoints()[1], 6.0, 0.0, 0.0, 1.0);
    // A point never set since InitControlPoints is all zeros, fourth component included, and still
    // gets the full move to x = 10.
    ExpectVector(longer->GetControlPoints()[0], 10.0, 0.0, 0.0, 0.0);
    ExpectVector(longer->GetControlPoints()[2], 1.0, 0.0, 0.0, 1.0); // past the geometry's count
    ExpectVector(shorter->GetControlPoints()[0], 10.0, 2.0, 0.0, 1.0);
    // The normal turns from x to y but keeps length 1: neither the scale of 2 nor the move of 10
    // shows in it.
    ExpectVector(mesh->GetNormals()[0], 0.0, 1.0, 0.0, 1.0);
    ZgeAffineMatrix kept;
    // Applying the pivot does not clear it; ResetPivot is the separate step that sets it back to a
    // default matrix.
    mesh->GetPivot(kept);
    EXPECT_EQ(kept, pivot);
    mesh->ResetPivot();
    mesh->GetPivot(kept);
    EXPECT_EQ(kept, ZgeAffineMatrix());
}
