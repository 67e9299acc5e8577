/*
 * Reads COLLADA documents into scenes and checks what arrives: nodes, transforms, meshes,
 * materials, cameras, lights, animation, skins and morphs. Documents come from three places:
 * scenes built in memory and written by the project's own writer, XML strings put together by the
 * document functions below, and sample files of other tools. Each goes to disk, through ReadBack
 * into the scene mRead, and is then looked at through Found, MeshOf and the Expect helpers.
 * Messages gathered during the read and the status text are checked along with the result.
 * Documents that must be refused run through tables of an input and the message expected for it.
 */
#include "sdk/formats/collada/ZVyxReaderCollada.h"
#include "sdk/formats/collada/ZColladaReaderInternal.h"

#include "sdk/scene/ZVyxCamera.h"
#include "sdk/scene/ZVyxLayer.h"
#include "sdk/scene/ZVyxLink.h"
#include "sdk/scene/ZVyxPose.h"
#include "sdk/scene/ZVyxShape.h"
#include "sdk/scene/ZVyxLight.h"
#include "sdk/scene/ZVyxMaterial.h"
#include "sdk/scene/ZVyxTexture.h"
#include "sdk/scene/ZVyxSkeleton.h"
#include "sdk/scene/ZVyxTakeInfo.h"
#include "sdk/scene/ZVyxTakeNode.h"
#include "tests/sdk/formats/collada/ColladaWriterFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>

using namespace vyxplugins_200602;
using namespace vyxplugins_200602_ZBaselib;

namespace
{
// The asset element is left open, so that a caller can add its unit and up axis; whoever uses this
// text has to close it with </asset> before the first library.
const std::string kHead = "<?xml version=\"1.0\"?>\n<COLLADA xmlns=\"http://www.collada.org/2005/11/COLLADASchema\" "
                          "version=\"1.4.1\"><asset><created>2026-01-01T00:00:00Z</created>"
                          "<modified>2026-01-01T00:00:00Z</modified>";

// A document of the asset's unit and up axis and one visual scene of the given nodes.
std::string Document(const std::string& nodes, const std::string& asset = "<unit meter=\"0.01\"/><up_axis>Y_UP</up_axis>")
{
    // The default asset, 0.01 metres and Y up, is the one for which the reader adds no root of its
    // own. Nodes passed in therefore stand directly under the scene's root, which the tests that
    // count children or levels depend on.
    return kHead + asset + "</asset><library_visual_scenes><visual_scene id=\"vs\">" + nodes +
           "</visual_scene></library_visual_scenes><scene><instance_visual_scene url=\"#vs\"/></scene></COLLADA>";
}

// Drives a read for the tests below. The writer fixture it builds on supplies both scenes, the
// temporary paths and ReadBack, which fills mRead, mReadMessages and mStatusText; the members here
// add reading from a string and the checks on messages.
class ColladaReader : public vyxtest::ColladaWriterFixture
{
protected:
    // Each call overwrites the same file and reads afresh. Nodes and meshes taken from mRead
    // belong to that one read, so callers look them up again after the next.
    bool ReadText(const std::string& text)
    {
        vyxtest::Spill(PathOf("hand.dae"), text);
        return ReadBack("hand.dae");
    }
    // Searches the whole tree below the root, not just its children, and gives null when no node
    // has the name. With a name used twice it gives one of the two, so such nodes have to be
    // reached through their parents.
    ZVyxNode* Found(const char* name) const { return mRead->GetRootNode()->FindChild(name, true); }
    // The message is matched as a piece of a longer one, so a row can give just the part that
    // matters to it. The name goes into the trace, to tell which document failed.
    struct FailingRead
    {
        const char* name;
        std::string document;
        const char* message;
    };
    // Each document fails to read, the message among the reader's.
    void ExpectFailures(const std::vector<FailingRead>& cases)
    {
        for (const FailingRead& c : cases)
        {
            SCOPED_TRACE(c.name);
            // These are EXPECT checks, so one row that goes wrong does not keep the later rows
            // from running.
            EXPECT_FALSE(ReadText(c.document));
            EXPECT_TRUE(Said(c.message)) << (mReadMessages.empty() ? "" : mReadMessages.front());
            // It is not enough that the cause was sent as a message: a caller who sees nothing but
            // the status text must find it there too.
            ExpectCauseInStatus(c.message);
        }
    }
    // The status text names the cause (a message's text without its line end).
    void ExpectCauseInStatus(std::string cause) const
    {
        while (!cause.empty() && cause.back() == '\n') cause.pop_back();
        // A row that can promise no more than the "ERROR:" prefix names no cause, so there is
        // nothing to look for in the status text. The loop above has already taken off line ends,
        // which the status text need not hold.
        if (cause == "ERROR:" || cause == "ERROR: ") return;
        EXPECT_NE(mStatusText.find(cause), std::string::npos) << mStatusText;
    }
    bool Said(const std::string& piece) const
    {
        // Looks through all messages, since the cause comes before the closing line that the
        // reader adds to a failed read.
        for (const std::string& m : mReadMessages)
            if (m.find(piece) != std::string::npos) return true;
        return false;
    }

};

// Strips the class prefix, so that a node the messages call "Model::n" compares as "n". A
// namespace such as "rig:" is part of the name and stays.
std::string Name(ZVyxNode* node)
{
    return node->GetNameWithoutPrefix().Buffer();
}

// Declared ahead because tests above its definition use it. Both places are in an unnamed
// namespace of the same translation unit, so they are one function.
std::string Tree(ZVyxNode* node);

// A hand-made document of the schema's forms is valid against it.
void ExpectSchemaValid(const std::string& text)
{
    // Without the schema this returns quietly instead of skipping, so the calling test still runs
    // its reading part.
    if (!vyxtest::HaveColladaSchema()) return;
    // The document is parsed a second time here, apart from the reader, so a verdict on the XML
    // does not depend on the code under test. Network access is turned off, which keeps the check
    // from fetching anything.
    xmlDoc* doc = xmlReadMemory(text.data(), static_cast<int>(text.size()), nullptr, nullptr, XML_PARSE_NONET);
    EXPECT_EQ(vyxtest::ColladaSchemaErrors(doc), "");
    xmlFreeDoc(doc);
}

// Compares three components and ignores the fourth. The tolerance leaves room for numbers that
// went through text with six decimals, which are off by up to 0.0000005 each before any matrix
// work.
void ExpectVector(const ZgeTVector& got, const ZgeTVector& want, const char* what)
{
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(got[i], want[i], 1e-5) << what << " " << i;
}

// Compares the finished global matrices and not the properties behind them. Two nodes that split a
// transform differently between pivots, offsets and rotations still pass when they put their
// content in the same place, so tests that care about the split check the properties as well.
void ExpectSameGlobal(ZVyxNode* got, ZVyxNode* want)
{
    const ZgeAffineMatrix a = want->GetGlobalFromDefaultTake();
    const ZgeAffineMatrix b = got->GetGlobalFromDefaultTake();
    for (int k = 0; k < 16; ++k)
        EXPECT_NEAR(b.mData[k], a.mData[k], 1e-5) << got->GetName() << " global element " << k;
}

// Filled by position in the table below, so a vector added or moved here shifts the meaning of
// every row.
struct NodeCase
{
    const char* name;
    ZgeTVector translation, rotation, scaling, rotationPivot, scalingPivot, rotationOffset, preRotation, postRotation;
};

TEST_F(ColladaReader, WrittenNodesReadBackWithTheirGlobalTransformsAndPivots)
{
    const ZgeTVector zero(0, 0, 0), one(1, 1, 1);
    // The first rows change one part of the transform at a time, so a failure points at the part
    // concerned. "Scaled" and "Pivoted" then combine several, because pivots have no effect on a
    // node that neither turns nor scales.
    const NodeCase cases[] = {
        {"Plain", zero, zero, one, zero, zero, zero, zero, zero},
        {"Moved", ZgeTVector(1, -2, 3.5), zero, one, zero, zero, zero, zero, zero},
        {"Turned", zero, ZgeTVector(10, 20, 30), one, zero, zero, zero, zero, zero},
        {"TurnedY", zero, ZgeTVector(0, 45, 0), one, zero, zero, zero, zero, zero},
        {"Scaled", ZgeTVector(1, 2, 3), ZgeTVector(0, 0, 15), ZgeTVector(2, 0.5, 3), zero, zero, zero, zero, zero},
        {"Pivoted", ZgeTVector(1, 0, 0), ZgeTVector(30, 0, 60), ZgeTVector(2, 2, 2), ZgeTVector(0.5, 1, -1),
         ZgeTVector(1, 2, 3), ZgeTVector(0.25, 0, 0), zero, zero},
        {"Oriented", zero, ZgeTVector(5, 0, 0), one, zero, zero, zero, ZgeTVector(0, 90, -30), zero},
        {"PostRotated", ZgeTVector(0, 1, 0), ZgeTVector(10, 0, 20), one, zero, zero, zero, zero, ZgeTVector(30, 0, -45)},
    };
    // The parent is moved and turned, so the children's global matrices come out right just when
    // the hierarchy is read along with the local transforms.
    ZVyxNode* parent = AddNode("Parent");
    parent->SetDefaultLclTranslation(ZgeTVector(0, 10, 0));
    parent->SetDefaultLclRotation(ZgeTVector(0, 0, 90));
    for (const NodeCase& c : cases)
    {
        ZVyxNode* node = AddNode(c.name, parent);
        node->SetDefaultLclTranslation(c.translation);
        node->SetDefaultLclRotation(c.rotation);
        node->SetDefaultLclScaling(c.scaling);
        node->SetRotationPivot(0, c.rotationPivot);
        node->SetScalingPivot(0, c.scalingPivot);
        node->SetRotationOffset(0, c.rotationOffset);
        node->SetPreRotation(0, c.preRotation);
        node->SetPostRotation(0, c.postRotation);
        node->SetRotationActive(true);
    }
    ASSERT_TRUE(WriteScene());
    // The message list can be empty on a failure, and back() on an empty vector is undefined,
    // hence the guard that is repeated throughout these tests.
    ASSERT_TRUE(ReadBack()) << (mReadMessages.empty() ? "" : mReadMessages.back());
    // Metres of 0.01 and Y up: no new root.
    ASSERT_EQ(mRead->GetRootNode()->GetChildCount(), 1);
    ZVyxNode* readParent = mRead->GetRootNode()->GetChild(0);
    EXPECT_EQ(Name(readParent), "Parent");
    // The loop pairs children by position, so it depends on this count and on the document keeping
    // the order in which they were added.
    ASSERT_EQ(readParent->GetChildCount(), static_cast<int>(std::size(cases)));
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        const NodeCase& c = cases[i];
        SCOPED_TRACE(c.name);
        ZVyxNode* got = readParent->GetChild(static_cast<int>(i));
        EXPECT_EQ(Name(got), c.name);
        // The global matrix alone would also agree if the pivots had been folded into the
        // translation. Each part is therefore compared by itself before the combined result.
        ExpectVector(got->GetRotationPivot(0), c.rotationPivot, "rotation pivot");
        ExpectVector(got->GetScalingPivot(0), c.scalingPivot, "scaling pivot");
        ExpectVector(got->GetRotationOffset(0), c.rotationOffset, "rotation offset");
        ExpectVector(got->GetPreRotation(0), c.preRotation, "pre-rotation");
        ExpectVector(got->GetPostRotation(0), c.postRotation, "post-rotation");
        ExpectSameGlobal(got, parent->GetChild(static_cast<int>(i)));
    }
    // The take is there although nothing in the scene was animated.
    EXPECT_STREQ(mRead->GetCurrentTakeName(), "Take 001");
}

// A mesh node's geometric offset moves its geometry alone; COLLADA has none, so the written points
// (and normals) carry it and the mesh reads back where it stood in the world, the node's own
// transform unchanged.
TEST_F(ColladaReader, WrittenGeometricOffsetReadsBackInThePoints)
{
    // The third point (2, 1, 1) is off every axis, so a wrong order of scaling, turning and moving
    // cannot cancel out for it.
    ZVyxMesh* mesh = AddMesh("Moved", {ZgeTVector(0, 0, 0), ZgeTVector(1, 0, 0), ZgeTVector(2, 1, 1)}, {{0, 1, 2}});
    ZVyxLayerElementNormal* normals = mesh->GetLayer(0)->GetOrCreateNormals();
    normals->SetMappingMode(eBY_VERTICE);
    for (int i = 0; i < 3; ++i) normals->GetDirectArray().Add(ZgeTVector(0, 0, 1));
    ZVyxNode* node = mesh->GetNode();
    node->SetDefaultLclTranslation(ZgeTVector(1, 2, 3));
    // These three make up the geometric offset. It applies to the mesh of this node and would not
    // be passed on to children, unlike the local translation set just before.
    node->SetGeometricTranslation(0, ZgeTVector(0, 0, 1));
    node->SetGeometricRotation(0, ZgeTVector(90, 0, 0));
    node->SetGeometricScaling(0, ZgeTVector(1, 1, 3));
    ASSERT_TRUE(WriteScene());
    ASSERT_TRUE(ReadBack()) << (mReadMessages.empty() ? "" : mReadMessages.back());
    ASSERT_EQ(mRead->GetRootNode()->GetChildCount(), 1);
    ZVyxNode* got = mRead->GetRootNode()->GetChild(0);
    ExpectSameGlobal(got, node);
    ZVyxMesh* read = got->GetMesh();
    ASSERT_NE(read, nullptr);
    ASSERT_EQ(read->GetControlPointCount(), 3);
    // Scaled by (1, 1, 3), turned 90 degrees about X, moved up 1, then by the node's (1, 2, 3).
    const ZgeTVector want[3] = {ZgeTVector(1, 2, 4), ZgeTVector(2, 2, 4), ZgeTVector(3, -1, 5)};
    // For the point (2, 1, 1): scaled by (1, 1, 3) it is (2, 1, 3), the quarter turn about X makes
    // it (2, -3, 1), the offset (2, -3, 2), and the node's translation (3, -1, 5). Any offset
    // still found on the read node is multiplied in, so the world position counts, whichever way
    // it is held.
    const ZgeAffineMatrix world = got->GetGlobalFromDefaultTake(0) *
                                  ZgeAffineMatrix(got->GetGeometricTranslation(0), got->GetGeometricRotation(0),
                                                  got->GetGeometricScaling(0));
    for (int i = 0; i < 3; ++i)
        ExpectVector(world.TransformPoint(read->GetControlPoints()[i]), want[i], "world point");
    // The normal (0, 0, 1) through the scaling's inverse and the quarter turn.
    ZVyxLayerElementNormal* readNormals = read->GetLayer(0) ? read->GetLayer(0)->GetNormals() : nullptr;
    ASSERT_NE(readNormals, nullptr);
    ASSERT_GT(readNormals->GetDirectArray().GetCount(), 0);
    // The inverse of the scaling takes (0, 0, 1) to (0, 0, 1/3), the quarter turn makes that (0,
    // -1/3, 0), and normalising gives (0, -1, 0). Without the normalising step the length would be
    // a third.
    ExpectVector(readNormals->GetDirectArray().GetAt(0), ZgeTVector(0, -1, 0), "normal");
}

TEST_F(ColladaReader, WrittenEmptySceneReadsBackEmpty)
{
    ASSERT_TRUE(WriteScene());
    ASSERT_TRUE(ReadBack()) << (mReadMessages.empty() ? "" : mReadMessages.back());
    // A root without children prints as its bare name, without brackets, so this also shows that
    // no extra root was put in.
    EXPECT_EQ(Tree(mRead->GetRootNode()), "RootNode");
    EXPECT_STREQ(mRead->GetCurrentTakeName(), "Take 001");
}

TEST_F(ColladaReader, WrittenRotationOrdersReadBack)
{
    // The same three angles are used with all six orders. They give six different orientations, so
    // an order lost on the way shows in the global matrix as well as in the order itself.
    for (int order = 0; order < 6; ++order)
    {
        ZVyxNode* node = AddNode(("Order" + std::to_string(order)).c_str());
        node->SetRotationOrder(0, order);
        node->SetDefaultLclRotation(ZgeTVector(10, 20, 30));
        node->SetRotationActive(true);
    }
    ASSERT_TRUE(WriteScene());
    ASSERT_TRUE(ReadBack()) << (mReadMessages.empty() ? "" : mReadMessages.back());
    for (int order = 0; order < 6; ++order)
    {
        const std::string name = "Order" + std::to_string(order);
        SCOPED_TRACE(name);
        // Starts at a value that is no order, so a call that left it untouched could not pass for
        // order 0.
        int read = -1;
        Found(name.c_str())->GetRotationOrder(0, read);
        EXPECT_EQ(read, order);
        ExpectSameGlobal(Found(name.c_str()), mScene->GetRootNode()->FindChild(name.c_str(), true));
    }
}

TEST_F(ColladaReader, JointsBecomeLimbNodesAndOtherNodesNulls)
{
    // Four nodes at the top level cover the sources of a name: an id, a name alone, neither of the
    // two, and a name already taken by the nested joint.
    ASSERT_TRUE(ReadText(Document("<node id=\"hip\" type=\"JOINT\"><node name=\"knee\" type=\"JOINT\"/></node>"
                                  "<node id=\"plain\"/><node/><node name=\"knee\"/>")));
    ZVyxNode* hip = Found("hip");
    ASSERT_NE(hip, nullptr);
    ASSERT_EQ(hip->GetNodeAttribute()->GetAttributeType(), ZVyxNodeAttribute::eSKELETON);
    EXPECT_EQ(static_cast<ZVyxSkeleton*>(hip->GetNodeAttribute())->GetSkeletonType(), 2);
    // A node without id takes its name; a taken or missing one a generated unique id.
    ASSERT_EQ(hip->GetChildCount(), 1);
    EXPECT_EQ(Name(hip->GetChild(0)), "knee");
    EXPECT_EQ(Found("plain")->GetNodeAttribute()->GetAttributeType(), ZVyxNodeAttribute::eNULL);
    std::vector<std::string> names;
    for (int i = 0; i < mRead->GetRootNode()->GetChildCount(); ++i) names.push_back(Name(mRead->GetRootNode()->GetChild(i)));
    // The node without id or name becomes "node1" and the second knee "knee2", while the first
    // knee keeps its name. The children are listed one by one because Found could return either of
    // two nodes with similar names.
    EXPECT_EQ(names, (std::vector<std::string>{"hip", "plain", "node1", "knee2"}));
}

TEST_F(ColladaReader, DefaultViewsAreLeftOut)
{
    const std::string camera = "<instance_camera url=\"#c\"/>";
    // The document gives no unit, so metres apply and the nodes hang below an added Vyx_Root.
    // "front" and "persp" carry cameras and are dropped, "front" together with its child "under".
    // "Front" stays, so the names compare by case, and "left" stays because it has no camera.
    ASSERT_TRUE(ReadText(kHead + "</asset><library_cameras><camera id=\"c\"><optics><technique_common><perspective>"
                                 "<yfov>40</yfov></perspective></technique_common></optics></camera></library_cameras>"
                                 "<library_visual_scenes><visual_scene id=\"vs\"><node id=\"front\">" +
                         camera + "<node id=\"under\"/></node><node id=\"Front\">" + camera + "</node><node id=\"persp\">" +
                         camera + "</node><node id=\"left\"/></visual_scene></library_visual_scenes>"
                                  "<scene><instance_visual_scene url=\"#vs\"/></scene></COLLADA>"));
    // A node of such a name without camera is kept.
    EXPECT_EQ(Tree(mRead->GetRootNode()), "RootNode(Vyx_Root(Front left))");
    EXPECT_TRUE(Said("Warning: Camera front will not be imported."));
    EXPECT_TRUE(Said("Warning: Camera persp will not be imported."));
}

TEST_F(ColladaReader, RotationOrderFollowsTheDocumentsRotations)
{
    // COLLADA applies the last rotate of a node first, so Z, Y, X in the document is the order
    // XYZ, number 0. A single rotate leaves the order open: the reader takes the one whose
    // document form starts with that axis and goes on with the other two alphabetically, so Y
    // alone counts as Y, X, Z and gives 4.
    struct Case
    {
        const char* rotations;
        int order;
    } const cases[] = {
        {"", 0},
        {"<rotate>0 0 1 10</rotate><rotate>0 1 0 20</rotate><rotate>1 0 0 30</rotate>", 0},
        {"<rotate>1 0 0 10</rotate><rotate>0 1 0 20</rotate><rotate>0 0 1 30</rotate>", 5},
        {"<rotate>0 1 0 10</rotate><rotate>0 0 1 20</rotate><rotate>1 0 0 30</rotate>", 1},
        {"<rotate>1 0 0 10</rotate><rotate>0 0 1 20</rotate><rotate>0 1 0 30</rotate>", 2},
        {"<rotate>0 0 1 10</rotate><rotate>1 0 0 20</rotate><rotate>0 1 0 30</rotate>", 3},
        {"<rotate>0 1 0 10</rotate><rotate>1 0 0 20</rotate><rotate>0 0 1 30</rotate>", 4},
        {"<rotate>0 1 0 10</rotate>", 4},
        {"<rotate>0 0 1 10</rotate>", 3},
        {"<rotate>1 0 0 10</rotate>", 5},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.rotations);
        ASSERT_TRUE(ReadText(Document(std::string("<node id=\"n\">") + c.rotations + "</node>")));
        // Reset for each row to a value that is no order, so an earlier result cannot stand in for
        // a missing one.
        int order = -1;
        Found("n")->GetRotationOrder(0, order);
        EXPECT_EQ(order, c.order);
    }
}

TEST_F(ColladaReader, LookAtPlacesTheNodeAtTheEyeFacingTheInterest)
{
    // The nine numbers are the eye, the point of interest and the up direction. A node looks along
    // its negative Z axis: from (10, 0, 0) to the origin the direction is -X, which a turn of 90
    // degrees about Y produces. The last two rows have no usable frame, one because eye and
    // interest coincide, the other because the view runs along the up direction; the whole element
    // is then dropped, its translation included.
    struct Case
    {
        const char* lookat;
        ZgeTVector translation, rotation;
    } const cases[] = {
        {"0 0 10 0 0 0 0 1 0", ZgeTVector(0, 0, 10), ZgeTVector(0, 0, 0)},
        {"10 0 0 0 0 0 0 1 0", ZgeTVector(10, 0, 0), ZgeTVector(0, 90, 0)},
        {"0 5 0 0 0 0 0 0 -1", ZgeTVector(0, 5, 0), ZgeTVector(-90, 0, 0)},
        // No direction: left out.
        {"1 1 1 1 1 1 0 1 0", ZgeTVector(0, 0, 0), ZgeTVector(0, 0, 0)},
        {"0 5 0 0 0 0 0 1 0", ZgeTVector(0, 0, 0), ZgeTVector(0, 0, 0)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.lookat);
        ASSERT_TRUE(ReadText(Document(std::string("<node id=\"n\"><lookat>") + c.lookat + "</lookat></node>")));
        ExpectVector(Found("n")->GetDefaultLclTranslation(), c.translation, "translation");
        ExpectVector(Found("n")->GetDefaultLclRotation(), c.rotation, "rotation");
    }
}

// Nodes over the cube of side 100 about the origin: "n" with the given transform elements and
// "c" below it when child is set.
std::string CubeDocument(const std::string& transforms, bool child = false)
{
    // The eight corners are numbered with x changing fastest, then y, then z, which makes point 1
    // (50, -50, -50) and point 7 (50, 50, 50). One triangle is enough, as the tests look at points
    // and not at faces; its normal gives the reader a normal source to carry through a shear as
    // well.
    return kHead + "<unit meter=\"0.01\"/><up_axis>Y_UP</up_axis></asset><library_geometries><geometry id=\"g\"><mesh>"
                   "<source id=\"p\"><float_array id=\"pa\" count=\"24\">-50 -50 -50 50 -50 -50 -50 50 -50 50 50 -50 "
                   "-50 -50 50 50 -50 50 -50 50 50 50 50 50</float_array><technique_common><accessor source=\"#pa\" "
                   "count=\"8\" stride=\"3\"/></technique_common></source><source id=\"nm\"><float_array id=\"na\" "
                   "count=\"3\">0 0 1</float_array><technique_common><accessor source=\"#na\" count=\"1\" stride=\"3\"/>"
                   "</technique_common></source><vertices id=\"v\"><input semantic=\"POSITION\" source=\"#p\"/></vertices>"
                   "<triangles count=\"1\"><input semantic=\"VERTEX\" source=\"#v\" offset=\"0\"/><input "
                   "semantic=\"NORMAL\" source=\"#nm\" offset=\"1\"/><p>4 0 5 0 7 0</p></triangles></mesh></geometry>"
                   "</library_geometries><library_visual_scenes><visual_scene id=\"vs\"><node id=\"n\">" +
           transforms + "<instance_geometry url=\"#g\"/>" + (child ? "<node id=\"c\"/>" : "") +
           "</node></visual_scene></library_visual_scenes><scene><instance_visual_scene url=\"#vs\"/></scene></COLLADA>";
}

// The world position of the node's mesh point.
ZgeTVector WorldPoint(ZVyxNode* node, int point)
{
    // The cast is unchecked, so the node must carry a mesh. Just the node's global transform is
    // applied: a shear that went into the points shows in the result, one that was lost does not.
    ZVyxMesh* mesh = static_cast<ZVyxMesh*>(node->GetNodeAttribute());
    return node->GetGlobalFromDefaultTake().TransformPoint(mesh->GetControlPoints()[point]);
}

// A rotation about any axis turns the node; a shear that translate, rotate and scale cannot
// hold goes, with a warning naming the node, into the points of a leaf node's own geometry.
// Points 1 (50, -50, -50) and 7 (50, 50, 50) are checked where the elements put them.
TEST_F(ColladaReader, RotationsAboutAnyAxisAndShearedMatrices)
{
    // The sine and cosine of 45 degrees, and also the components of a unit vector along a diagonal
    // of two axes.
    const double h = std::sqrt(0.5);
    // A NAN in the first point means that the row has no position to check, and a null warning
    // means that the read must not say anything at all.
    struct Case
    {
        const char* name;
        std::string transforms;
        bool child;
        ZgeTVector point1, point7;
        const char* warning;
    } const cases[] = {
        // About -Z by 30: (x, y) turns by -30 degrees.
        {"about -Z", "<rotate>0 0 -1 30</rotate>", false,
         ZgeTVector(50 * std::cos(M_PI / 6) - 50 * std::sin(M_PI / 6), -50 * std::sin(M_PI / 6) - 50 * std::cos(M_PI / 6), -50),
         ZgeTVector(50 * std::cos(M_PI / 6) + 50 * std::sin(M_PI / 6), -50 * std::sin(M_PI / 6) + 50 * std::cos(M_PI / 6), 50),
         nullptr},
        // About (1, 1, 0) by 45: v' = c v + s (n x v) + (1 - c)(n . v) n with n = (h, h, 0) and
        // c = s = h. Point 1: n . v = 0, n x v = (-50h, 50h, -100h). Point 7: n . v = 100h,
        // n x v = (50h, -50h, 0).
        {"about (1, 1, 0)", "<rotate>1 1 0 45</rotate>", false, ZgeTVector(50 * h - 25, 25 - 50 * h, -50 * h - 50),
         ZgeTVector(75, 25, 50 * h), nullptr},
        // Rows (1 0 0 0), (0 1 -1.73205 0), (0 2.59808 1.5 100): y' = y - 1.73205 z and
        // z' = 2.59808 y + 1.5 z + 100.
        {"sheared matrix on a leaf", "<matrix>1 0 0 0 0 1 -1.73205 0 0 2.59808 1.5 100 0 0 0 1</matrix>", false,
         ZgeTVector(50, -50 + 86.6025, -129.904 - 75 + 100), ZgeTVector(50, 50 - 86.6025, 129.904 + 75 + 100),
         "Warning: the transform of node Model::n is sheared; what translate, rotate and scale cannot hold is put into its "
         "geometry's points"},
        // Twice as long along the diagonal d = (h, h, 0): v' = v + (v . d) d, a shear for
        // translate, rotate and scale.
        {"scale along turned axes", "<rotate>0 0 1 45</rotate><scale>2 1 1</scale><rotate>0 0 1 -45</rotate>", false,
         ZgeTVector(50, -50, -50), ZgeTVector(100, 100, 50),
         "Warning: the transform of node Model::n is sheared"},
        {"sheared matrix above a child", "<matrix>1 0 0 0 0 1 -1.73205 0 0 2.59808 1.5 100 0 0 0 1</matrix>", true,
         ZgeTVector(NAN, 0, 0), ZgeTVector(NAN, 0, 0),
         "Warning: the transform of node Model::n is sheared; translate, rotate and scale cannot hold the shear, which is lost"},
        {"no axis", "<rotate>0 0 0 30</rotate>", false, ZgeTVector(50, -50, -50), ZgeTVector(50, 50, 50),
         "Warning: rotate of node Model::n has no axis; it is left out"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The first row by hand: turning (50, -50) by -30 degrees gives x = 43.30 - 25 = 18.30 and
        // y = -25 - 43.30 = -68.30, with z unchanged.
        ASSERT_TRUE(ReadText(CubeDocument(c.transforms, c.child))) << mStatusText;
        ZVyxNode* node = Found("n");
        ASSERT_NE(node, nullptr);
        // With a child below the node the shear cannot go into the points, because the child would
        // not get it; it is lost, and the warning is all there is to check.
        if (!std::isnan(c.point1[0]))
        {
            // Two opposite corners are compared because a shear moves them by different amounts.
            // For the sheared matrix, point 1 goes to y = -50 + 86.60 = 36.60 and z = -129.90 - 75
            // + 100 = -104.90, while point 7 goes to y = -36.60 and z = 304.90.
            ExpectVector(WorldPoint(node, 1), c.point1, "point 1");
            ExpectVector(WorldPoint(node, 7), c.point7, "point 7");
        }
        if (c.warning) { EXPECT_TRUE(Said(c.warning)) << (mReadMessages.empty() ? "" : mReadMessages.front()); }
        else { EXPECT_TRUE(mReadMessages.empty()) << mReadMessages.front(); }
    }
}

TEST_F(ColladaReader, UpAxisAndUnitTurnAndScaleANewRoot)
{
    // The scale of the added root is the document's unit over the scene's 0.01 metres: 0.001 gives
    // 0.1 and 1 gives 100. The rotation brings the document's up axis onto Y: -90 degrees about X
    // turns Z into Y, and 90 degrees about Z turns X into Y. A unit of 0.001 is still applied
    // although it draws a warning.
    struct Case
    {
        const char* asset;
        bool newRoot;
        ZgeTVector rotation, scaling;
        const char* warning;
    } const cases[] = {
        {"<unit meter=\"0.01\"/><up_axis>Y_UP</up_axis>", false, {}, {}, nullptr},
        {"<unit meter=\"0.01\"/><up_axis>Z_UP</up_axis>", true, ZgeTVector(-90, 0, 0), ZgeTVector(1, 1, 1), nullptr},
        {"<unit meter=\"0.01\"/><up_axis>X_UP</up_axis>", true, ZgeTVector(0, 0, 90), ZgeTVector(1, 1, 1), nullptr},
        {"<unit meter=\"0.001\"/><up_axis>Y_UP</up_axis>", true, ZgeTVector(0, 0, 0), ZgeTVector(0.1, 0.1, 0.1),
         "Meter conversion factor is too small or invalid: 0.001"},
        // The schema's defaults: metres and Y up.
        {"", true, ZgeTVector(0, 0, 0), ZgeTVector(100, 100, 100), nullptr},
        {"<unit name=\"m\"/><up_axis>Z_UP</up_axis>", true, ZgeTVector(-90, 0, 0), ZgeTVector(100, 100, 100), nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.asset);
        ASSERT_TRUE(ReadText(Document("<node id=\"a\"/><node id=\"b\"/>", c.asset)));
        ZVyxNode* root = mRead->GetRootNode();
        // A document already in the scene's unit and axis puts its two nodes straight under the
        // root.
        if (!c.newRoot)
        {
            EXPECT_EQ(root->GetChildCount(), 2);
            continue;
        }
        // Otherwise a single added node holds both of them, so that the conversion is stated once
        // and the nodes keep their own transforms.
        ASSERT_EQ(root->GetChildCount(), 1);
        ZVyxNode* top = root->GetChild(0);
        // The reader's root keeps its name through the renaming after the read.
        EXPECT_EQ(Name(top), "Vyx_Root");
        EXPECT_EQ(top->GetChildCount(), 2);
        ExpectVector(top->GetDefaultLclRotation(), c.rotation, "rotation");
        ExpectVector(top->GetDefaultLclScaling(), c.scaling, "scaling");
        if (c.warning) { EXPECT_TRUE(Said(c.warning)); }
    }
}

TEST_F(ColladaReader, SchemaFormsOutsideTheNodeTreeWarnInsteadOfFailing)
{
    // Collects things that are valid COLLADA but have no place in the scene: a library of nodes,
    // an instance of such a node, and extra elements inside nodes and after the scene. None of
    // them may stop the read.
    ASSERT_TRUE(ReadText(kHead +
                         "</asset><library_nodes><node id=\"x\"/></library_nodes><library_visual_scenes>"
                         "<visual_scene id=\"vs\"><node id=\"n\"><instance_node url=\"#x\"/><extra/></node>"
                         "<node id=\"m\"><extra/></node></visual_scene></library_visual_scenes>"
                         "<scene><instance_visual_scene url=\"#vs\"/></scene><extra/></COLLADA>"));
    EXPECT_NE(Found("n"), nullptr);
    EXPECT_TRUE(Said("Warning: library type not supported: library_nodes"));
    int extras = 0;
    // The full message is compared, and each match adds one. Two nodes hold an extra element, yet
    // the warning is expected once, so a large document does not repeat it for each node.
    for (const std::string& m : mReadMessages) extras += m == "Warning: Extra node is not supported in node";
    EXPECT_EQ(extras, 1);
}

std::string Nested(int depth)
{
    // All opening tags come first and all closing tags after them, so each node is the only child
    // of the one before. They have no id, which leaves their names to the reader.
    std::string text;
    for (int i = 0; i < depth; ++i) text += "<node>";
    for (int i = 0; i < depth; ++i) text += "</node>";
    return text;
}

// Entities e0 to eN, each ten of the one before.
std::string EntityLevels(int levels)
{
    // Every level multiplies the expanded length by ten: e0 stands for 10 characters, e1 for 100
    // and e2 for 1000, while the declarations themselves grow by one short line each.
    std::string text = "<!ENTITY e0 \"aaaaaaaaaa\">";
    for (int i = 1; i <= levels; ++i)
    {
        text += "<!ENTITY e" + std::to_string(i) + " \"";
        for (int j = 0; j < 10; ++j) text += "&e" + std::to_string(i - 1) + ";";
        text += "\">";
    }
    return text;
}

TEST_F(ColladaReader, BadDocumentsFailWithAMessage)
{
    // Several rows are made by cutting a good document. The substr(22) takes off the XML
    // declaration and its line end, 21 and 1 characters, so that a DOCTYPE can go between a new
    // declaration and the rest. The insert ten characters before the end lands just ahead of
    // </COLLADA>. A change to kHead's first line has to be carried over to that 22.
    struct Case
    {
        const char* name;
        std::string text;
        const char* message;
    } const cases[] = {
        {"not xml", "COLLADA", "not well-formed XML: line 1: Start tag expected, '<' not found"},
        {"cut", Document("<node id=\"n\"/>").substr(0, 200), "not well-formed"},
        {"other root", "<?xml version=\"1.0\"?>\n\n<scene/>",
         "ERROR: the root element is <scene> on line 3, not <COLLADA>: no COLLADA document"},
        {"no asset", "<COLLADA><scene/></COLLADA>", "<asset> node not found, at node: <scene>"},
        {"unknown scene", kHead + "</asset><scene><instance_visual_scene url=\"#none\"/></scene></COLLADA>",
         "Scene not found: #none"},
        {"short matrix", Document("<node id=\"n\"><matrix>1 0 0</matrix></node>"), "holds fewer than 16 numbers"},
        {"short translate", Document("<node id=\"n\"><translate>1 2</translate></node>"), "holds fewer than 3 numbers"},
        {"unknown element", Document("<node id=\"n\"><perspective/></node>"), "ERROR: structure perspective unknown"},
        {"after scene", Document("").insert(Document("").size() - 10, "<library_cameras/>"),
         "ERROR: extra structure at the end of the main structure: <library_cameras>"},
        {"entity bomb",
         "<?xml version=\"1.0\"?><!DOCTYPE COLLADA [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
         "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\"><!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">"
         "<!ENTITY e \"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\"><!ENTITY f \"&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;\">]>" +
             Document("<node id=\"n\"><translate>&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;</translate></node>").substr(22),
         "entity declarations are not supported"},
        // Nine levels ask for 10^9 characters, in an attribute value that is expanded even
        // without entity substitution; a parameter entity is declared the same way.
        {"entity bomb in an attribute", "<?xml version=\"1.0\"?><!DOCTYPE COLLADA [" + EntityLevels(9) + "]>" +
             Document("<node id=\"n\" name=\"&e9;&e9;\"/>").substr(22),
         "entity declarations are not supported"},
        {"parameter entity", "<?xml version=\"1.0\"?><!DOCTYPE COLLADA [<!ENTITY % p \"x\">]>" + Document("").substr(22),
         "entity declarations are not supported"},
        {"external entity",
         "<?xml version=\"1.0\"?><!DOCTYPE COLLADA [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>" +
             Document("<node id=\"n\"><translate>&x;</translate></node>").substr(22),
         "entity declarations are not supported"},
        {"10000 nested nodes", Document(Nested(10000)), "ERROR: nodes nested too deeply"},
        {"one past the deepest nesting", Document(Nested(ZVyxReaderCollada::kMaxNodeDepth + 1)), "ERROR: nodes nested too deeply"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(ReadText(c.text));
        // The refusal is told by the return value, the messages and the status text; the error
        // code stays 0 for all of these documents.
        EXPECT_EQ(mErrorCode, 0);
        EXPECT_TRUE(Said(c.message)) << (mReadMessages.empty() ? "" : mReadMessages.front());
        // The general line has to come last, after the specific cause, so that a listener who
        // prints the messages in order ends with the verdict.
        EXPECT_EQ(mReadMessages.back(), "ERROR: Unable to parse xml/dae file\n");
        ExpectCauseInStatus(c.message);
    }
}

TEST_F(ColladaReader, NestingAtTheLimitReads)
{
    // Together with the row one level deeper in the table above, this fixes the limit from both
    // sides.
    ASSERT_TRUE(ReadText(Document(Nested(ZVyxReaderCollada::kMaxNodeDepth))));
    int depth = 0;
    // Each node has one child at most, so following the first child visits the whole chain. No
    // added root is counted, since the document uses the scene's unit and axis.
    for (ZVyxNode* node = mRead->GetRootNode(); node->GetChildCount() > 0; node = node->GetChild(0)) ++depth;
    EXPECT_EQ(depth, ZVyxReaderCollada::kMaxNodeDepth);
}

// The writer nests as deep as the reader reads and refuses one level more, with no file.
TEST_F(ColladaReader, WrittenNestingStopsAtTheReadersLimit)
{
    // The second round asks for one level too many, and both rounds run through the same code up
    // to the check on the result.
    for (const int levels : {ZVyxReaderCollada::kMaxNodeDepth, ZVyxReaderCollada::kMaxNodeDepth + 1})
    {
        SCOPED_TRACE(levels);
        // Empties the scene of the round before, or the new chain would stand beside the old one.
        // Child 0 is taken each time because the remaining children move up.
        while (mScene->GetRootNode()->GetChildCount() > 0)
            mManager->DestroyNode(mScene->GetRootNode()->GetChild(0), true);
        ZVyxNode* parent = nullptr;
        for (int i = 0; i < levels; ++i)
            parent = AddNode(("n" + std::to_string(i)).c_str(), parent);
        const std::string path = PathOf("deep.dae");
        // A file left from the first round would still be there in the second and spoil the check
        // that a refused write leaves none.
        std::remove(path.c_str());
        ZVyxWriterCollada writer(mManager);
        ZStreamOptions* options = writer.GetWriteOptions();
        // The chain stops at the first step that fails, so after a refused Write the writer is not
        // closed here.
        const bool written =
            writer.FileCreate(path.c_str()) && writer.Write(mScene, options) && writer.FileClose();
        options->Destroy();
        if (levels > ZVyxReaderCollada::kMaxNodeDepth)
        {
            EXPECT_FALSE(written);
            // The message spells out the limit as 256, so changing kMaxNodeDepth means changing
            // this text too.
            EXPECT_EQ(writer.GetStatusCode(), ZVyxWriter::eUnidentifiedError);
            EXPECT_STREQ(writer.GetStatusText(),
                         "Nodes nested deeper than 256 levels cannot be written as COLLADA.");
            // A stream that could not open its file converts to false, which is what shows that
            // the file is missing.
            EXPECT_FALSE(std::ifstream(path));
            continue;
        }
        ASSERT_TRUE(written) << writer.GetStatusText();
        ASSERT_TRUE(ReadBack("deep.dae")) << (mReadMessages.empty() ? "" : mReadMessages.back());
        ZVyxNode* deepest = Found(("n" + std::to_string(levels - 1)).c_str());
        ASSERT_NE(deepest, nullptr);
        // Counted upwards from the deepest node to the root. The chain has one node per level, so
        // the number of steps is the number of levels written.
        int depth = 0;
        for (ZVyxNode* node = deepest; node != mRead->GetRootNode(); node = node->GetParent())
            ++depth;
        EXPECT_EQ(depth, levels);
    }
}

TEST_F(ColladaReader, ReadNeedsAnOpenFileAndOptions)
{
    // Walks through the calls in the wrong order first: options cannot be had and a close fails
    // before a file is open. After a successful open, a read without options is refused with a
    // status of its own, so a caller can tell the two mistakes apart.
    ZVyxReaderCollada reader(mManager);
    EXPECT_EQ(reader.GetReadOptions(true), nullptr);
    EXPECT_EQ(reader.GetStatusCode(), ZVyxReader::eFileNotOpened);
    EXPECT_FALSE(reader.FileClose());
    vyxtest::Spill(PathOf("e.dae"), Document(""));
    ASSERT_TRUE(reader.FileOpen(PathOf("e.dae").c_str()));
    EXPECT_FALSE(reader.Read(mScene, nullptr));
    EXPECT_EQ(reader.GetStatusCode(), ZVyxReader::eStreamOptionsNotSet);
}
} // namespace

namespace
{
// The node tree below node as "name(child child)", children in order.
std::string Tree(ZVyxNode* node)
{
    // Calls itself for each child, so a leaf is its bare name and a root with the children a and
    // b, where b holds c, gives "root(a b(c))". One string then checks names, order and nesting
    // together.
    std::string text = Name(node);
    if (node->GetChildCount() == 0) return text;
    text += "(";
    for (int i = 0; i < node->GetChildCount(); ++i) text += (i ? " " : "") + Tree(node->GetChild(i));
    return text + ")";
}

// Adds the sample files to the reader's fixture. Its tests skip when the COLLADA schema is absent,
// which they take as the sign that the samples are absent too.
class ColladaSamples : public ColladaReader
{
protected:
    bool ReadSample(const char* name)
    {
        // The sample is copied into the test's own folder and read from there, so the read takes
        // the same way as the other documents and works on a copy.
        const std::string path = std::string(VYX_SAMPLES_DIR) + "/dae/" + name;
        vyxtest::Spill(PathOf(name), vyxtest::Slurp(path));
        return ReadBack(name);
    }
};

TEST_F(ColladaSamples, OtherToolsDocumentsGiveTheirNodeTrees)
{
    if (!vyxtest::HaveColladaSchema()) GTEST_SKIP() << "the COLLADA samples are absent";
    // The rotation and scaling are those of the added root and are left empty where the document
    // needs none.
    struct Case
    {
        const char* file;
        const char* tree;
        ZgeTVector rotation, scaling;
    } const cases[] = {
        // Metres, Y up; a node without id or name takes a generated one.
        {"trifans.dae", "RootNode(Vyx_Root(node1))", ZgeTVector(0, 0, 0), ZgeTVector(100, 100, 100)},
        // A unit without meter is in metres.
        {"cube_tristrips.dae", "RootNode(Vyx_Root(sceneRoot(Collada visual scene group(Camera Light Box testCamera pointLight1))))",
         ZgeTVector(-90, 0, 0), ZgeTVector(100, 100, 100)},
        // Centimetres and Y up: no new root.
        {"cts_id_3_lights.dae", "RootNode(testCamera pTorus1 directionalLight1 pointLight1 spotLight1)", {}, {}},
        {"gz_box_nested_animation.dae", "RootNode(Vyx_Root(Armature(Armature:Bone Cube)))", ZgeTVector(-90, 0, 0),
         ZgeTVector(100, 100, 100)},
        {"gz_box_with_double_skeleton.dae",
         "RootNode(Vyx_Root(Camera Armature(Armature:Bone(Armature:Bone:001) Armature:Bone:003(Armature:Bone:004)) Cube))",
         ZgeTVector(-90, 0, 0), ZgeTVector(100, 100, 100)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.file);
        ASSERT_TRUE(ReadSample(c.file)) << (mReadMessages.empty() ? "" : mReadMessages.front());
        EXPECT_EQ(Tree(mRead->GetRootNode()), c.tree);
        ZVyxNode* top = mRead->GetRootNode()->GetChild(0);
        // Without an added root the first child is one of the document's own nodes, whose
        // transform the table does not give, so the row ends here.
        if (Name(top) != "Vyx_Root") continue;
        ExpectVector(top->GetDefaultLclRotation(), c.rotation, "root rotation");
        ExpectVector(top->GetDefaultLclScaling(), c.scaling, "root scaling");
    }
    ASSERT_TRUE(ReadSample("gz_box_with_double_skeleton.dae"));
    // The colons and numbers in these names come from the other tool and have to survive, because
    // the animation and skin tests further down look the joints up by the same names.
    for (const char* joint : {"Armature:Bone", "Armature:Bone:001", "Armature:Bone:003", "Armature:Bone:004"})
    {
        ZVyxNode* node = Found(joint);
        ASSERT_NE(node, nullptr) << joint;
        EXPECT_EQ(node->GetNodeAttribute()->GetAttributeType(), ZVyxNodeAttribute::eSKELETON) << joint;
    }
}
} // namespace

namespace
{
// Gives null for a missing node, a node without attribute and an attribute of another type alike.
// A test can pass the result of Found straight in and check once; the cast happens after the type
// is known.
ZVyxMesh* MeshOf(ZVyxNode* node)
{
    ZVyxNodeAttribute* attribute = node ? node->GetNodeAttribute() : nullptr;
    return attribute && attribute->GetAttributeType() == ZVyxNodeAttribute::eMESH ? static_cast<ZVyxMesh*>(attribute) : nullptr;
}

// The polygons as "a b c|d e f".
std::string Polygons(ZVyxMesh* mesh)
{
    // The bar parts polygons and the blank parts corners, so "0 1 2 3|0 1 4" is a quad followed by
    // a triangle. The string shows order and winding, which counts alone would miss.
    std::string text;
    for (int p = 0; p < mesh->GetPolygonCount(); ++p)
    {
        if (p) text += "|";
        for (int c = 0; c < mesh->GetPolygonSize(p); ++c) text += (c ? " " : "") + std::to_string(mesh->GetPolygonVertex(p, c));
    }
    return text;
}

TEST_F(ColladaSamples, MeshesOfOtherTools)
{
    if (!vyxtest::HaveColladaSchema()) GTEST_SKIP() << "the COLLADA samples are absent";
    // The last three numbers are the points, the polygons and the corners of each polygon, all
    // three being triangle meshes by the time they are read.
    struct Case
    {
        const char* file;
        const char* node;
        int points, polygons, sizes; // sizes: the corners of every polygon
    } const cases[] = {
        {"trifans.dae", "node1", 7, 6, 3},
        {"cube_tristrips.dae", "Box", 24, 12, 3},
        {"cts_id_3_lights.dae", "pTorus1", 400, 800, 3},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.file);
        ASSERT_TRUE(ReadSample(c.file)) << (mReadMessages.empty() ? "" : mReadMessages.front());
        ZVyxMesh* mesh = MeshOf(Found(c.node));
        ASSERT_NE(mesh, nullptr);
        EXPECT_EQ(mesh->GetControlPointCount(), c.points);
        // The count is asserted rather than expected, because the loop after it runs to the
        // expected number and would otherwise ask for polygons that do not exist.
        ASSERT_EQ(mesh->GetPolygonCount(), c.polygons);
        for (int p = 0; p < c.polygons; ++p) ASSERT_EQ(mesh->GetPolygonSize(p), c.sizes) << p;
    }
    ASSERT_TRUE(ReadSample("trifans.dae"));
    ZVyxLayerElementNormal* normals = MeshOf(Found("node1"))->GetLayer(0)->GetNormals();
    ASSERT_NE(normals, nullptr);
    // Makes sure that the loop has something to compare; with an empty array it would pass without
    // checking a single normal.
    ASSERT_GT(normals->GetDirectArray().GetCount(), 0);
    for (int i = 0; i < normals->GetDirectArray().GetCount(); ++i)
        ExpectVector(normals->GetDirectArray()[i], ZgeTVector(0, 0, 1), "normal");
}

TEST_F(ColladaReader, WrittenMeshReadsBackWithItsPointsAndPolygons)
{
    // Mixes a quad with triangles, so the polygon sizes have to be written and read along with the
    // indices. The mesh has no materials to be grouped by, and the polygons are expected in the
    // order given.
    AddMesh("Shape", {ZgeTVector(0, 0, 0), ZgeTVector(1, 0, 0), ZgeTVector(1, 1, 0), ZgeTVector(0, 1, 0), ZgeTVector(0, 0, 1)},
            {{0, 1, 2, 3}, {0, 1, 4}, {1, 2, 4}});
    ASSERT_TRUE(WriteScene());
    ASSERT_TRUE(ReadBack()) << (mReadMessages.empty() ? "" : mReadMessages.back());
    ZVyxMesh* mesh = MeshOf(Found("Shape"));
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(mesh->GetControlPointCount(), 5);
    ExpectVector(mesh->GetControlPoints()[4], ZgeTVector(0, 0, 1), "point 4");
    EXPECT_EQ(Polygons(mesh), "0 1 2 3|0 1 4|1 2 4");
}

// A geometry "g" of four points and the given primitive element, instanced by node "n".
std::string MeshDocument(const std::string& primitive, const std::string& count = "4")
{
    // The count argument goes into the accessor alone; the array below it always says 12 numbers.
    // That lets a test claim more points than the text holds. The normal source has one item, so
    // index 0 is its last valid one.
    return kHead + "<unit meter=\"0.01\"/><up_axis>Y_UP</up_axis></asset><library_geometries><geometry id=\"g\"><mesh>"
                   "<source id=\"p\"><float_array id=\"pa\" count=\"12\">0 0 0 1 0 0 1 1 0 0 1 0</float_array>"
                   "<technique_common><accessor source=\"#pa\" count=\"" +
           count +
           "\" stride=\"3\"/></technique_common></source>"
           "<source id=\"nm\"><float_array id=\"na\" count=\"3\">0 0 1</float_array>"
           "<technique_common><accessor source=\"#na\" count=\"1\" stride=\"3\"/></technique_common></source>"
           "<vertices id=\"v\"><input semantic=\"POSITION\" source=\"#p\"/></vertices>" +
           primitive +
           "</mesh></geometry></library_geometries><library_visual_scenes><visual_scene id=\"vs\"><node id=\"n\">"
           "<instance_geometry url=\"#g\"/></node></visual_scene></library_visual_scenes>"
           "<scene><instance_visual_scene url=\"#vs\"/></scene></COLLADA>";
}

TEST_F(ColladaReader, PrimitiveElementsBecomePolygons)
{
    const std::string vertex = "<input semantic=\"VERTEX\" source=\"#v\" offset=\"0\"/>";
    // Fans share their first corner, so 0 1 2 3 gives 0 1 2 and 0 2 3. In a strip every second
    // triangle has two corners swapped, giving 2 1 3 instead of 1 2 3, which keeps all faces
    // turned the same way. With a normal at offset 1 the numbers come in pairs, and 0 0 1 0 2 0
    // names the points 0, 1 and 2.
    struct Case
    {
        const char* name;
        std::string primitive;
        const char* polygons;
    } const cases[] = {
        {"triangles", "<triangles count=\"2\">" + vertex + "<p>0 1 2 0 2 3</p></triangles>", "0 1 2|0 2 3"},
        {"polylist of mixed sizes", "<polylist count=\"2\">" + vertex + "<vcount>4 3</vcount><p>0 1 2 3 0 1 3</p></polylist>",
         "0 1 2 3|0 1 3"},
        {"polygons", "<polygons count=\"2\">" + vertex + "<p>0 1 2 3</p><p>3 2 1</p></polygons>", "0 1 2 3|3 2 1"},
        {"trifans", "<trifans count=\"2\">" + vertex + "<p>0 1 2 3</p></trifans>", "0 1 2|0 2 3"},
        {"tristrips", "<tristrips count=\"2\">" + vertex + "<p>0 1 2 3</p></tristrips>", "0 1 2|2 1 3"},
        {"lines skipped", "<lines count=\"1\">" + vertex + "<p>0 1</p></lines><triangles count=\"1\">" + vertex +
                              "<p>1 2 3</p></triangles>",
         "1 2 3"},
        {"normals at offset 1",
         "<triangles count=\"1\">" + vertex + "<input semantic=\"NORMAL\" source=\"#nm\" offset=\"1\"/><p>0 0 1 0 2 0</p></triangles>",
         "0 1 2"},
        {"last index of the points", "<triangles count=\"1\">" + vertex + "<p>1 2 3</p></triangles>", "1 2 3"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(ReadText(MeshDocument(c.primitive))) << (mReadMessages.empty() ? "" : mReadMessages.back());
        ZVyxMesh* mesh = MeshOf(Found("n"));
        ASSERT_NE(mesh, nullptr);
        // Lines give no polygons, but the points stay: all four are there even where a row uses
        // three.
        EXPECT_EQ(mesh->GetControlPointCount(), 4);
        EXPECT_EQ(Polygons(mesh), c.polygons);
    }
}

// A set past the 16 layers leaves that input out with a warning; the set below is read.
TEST_F(ColladaReader, SetsPastTheLastLayerAreLeftOut)
{
    // 16 is the first set beyond the layers, counted from 0, and 100 is far beyond. The second
    // colour input uses the same source and offset with set 15, so the set number is the one thing
    // that decides between them.
    for (const char* set : {"16", "100"})
    {
        SCOPED_TRACE(set);
        ASSERT_TRUE(ReadText(MeshDocument(
            "<triangles count=\"1\"><input semantic=\"VERTEX\" source=\"#v\" offset=\"0\"/>"
            "<input semantic=\"COLOR\" source=\"#nm\" offset=\"1\" set=\"" + std::string(set) + "\"/>"
            "<input semantic=\"COLOR\" source=\"#nm\" offset=\"1\" set=\"15\"/><p>0 0 1 0 2 0</p></triangles>")))
            << (mReadMessages.empty() ? "" : mReadMessages.back());
        ZVyxMesh* mesh = MeshOf(Found("n"));
        ASSERT_NE(mesh, nullptr);
        EXPECT_EQ(Polygons(mesh), "0 1 2");
        // A set goes to the layer of the same number, so set 15 brings the mesh to sixteen layers
        // even though the ones below hold no colours.
        ASSERT_EQ(mesh->GetLayerCount(), 16);
        ZVyxLayerElementColor* colors = mesh->GetLayer(15)->GetVertexColors();
        ASSERT_NE(colors, nullptr);
        EXPECT_EQ(colors->GetDirectArray().GetCount(), 1);
        // The colour source is the normal (0, 0, 1), whose third number becomes blue.
        EXPECT_EQ(colors->GetDirectArray().GetAt(0)[2], 1.0);
        EXPECT_TRUE(Said("Warning: input COLOR of set " + std::string(set) + " in triangles of g is beyond the 16 layers"));
    }
}

// The document with the accessor of the given count and stride 3 given stride 2.
std::string Narrowed(std::string document, const std::string& accessor)
{
    // The accessor text ends in the stride's digit and a quotation mark, so the digit is the
    // second character from its end. With the text not found the document comes back unchanged,
    // and the row fails because the read then succeeds.
    const size_t at = document.find(accessor);
    return at == std::string::npos ? document : document.replace(at + accessor.size() - 2, 1, "2");
}

TEST_F(ColladaReader, BadIndicesAndCountsFailTheRead)
{
    const std::string vertex = "<input semantic=\"VERTEX\" source=\"#v\" offset=\"0\"/>";
    const std::string normal = "<input semantic=\"NORMAL\" source=\"#nm\" offset=\"1\"/>";
    // Most rows sit one step past a limit. Four points allow the indices 0 to 3, so 4 is the first
    // bad one. Sizes 4 and 4 need eight indices where seven are given; size 3 leaves one of four
    // over. Five numbers do not divide into corners of two. A claimed count of 2147483648, more
    // than a 32-bit int holds, must not make index 4 acceptable.
    const std::vector<FailingRead> cases = {
        {"index one past the points", MeshDocument("<triangles count=\"1\">" + vertex + "<p>1 2 4</p></triangles>"),
         "index out of range in triangles of g"},
        {"negative index", MeshDocument("<triangles count=\"1\">" + vertex + "<p>-1 2 3</p></triangles>"), "index out of range"},
        {"texture coordinate index one past its source",
         MeshDocument("<triangles count=\"1\">" + vertex + "<input semantic=\"TEXCOORD\" source=\"#nm\" offset=\"1\"/>"
                      "<p>0 0 1 0 2 1</p></triangles>"),
         "index out of range"},
        {"normal index one past its source",
         MeshDocument("<triangles count=\"1\">" + vertex + normal + "<p>0 0 1 1 2 0</p></triangles>"), "index out of range"},
        // A count of 2^31 is bounded by the four points the text holds.
        {"count 2^31", MeshDocument("<triangles count=\"1\">" + vertex + "<p>1 2 4</p></triangles>", "2147483648"),
         "index out of range"},
        {"vcount beyond p", MeshDocument("<polylist count=\"2\">" + vertex + "<vcount>4 4</vcount><p>0 1 2 3 0 1 3</p></polylist>"),
         "vcount and p of a polylist do not agree"},
        {"vcount short of p", MeshDocument("<polylist count=\"1\">" + vertex + "<vcount>3</vcount><p>0 1 2 3</p></polylist>"),
         "vcount and p of a polylist do not agree"},
        {"part of a triangle", MeshDocument("<triangles count=\"1\">" + vertex + "<p>0 1 2 3</p></triangles>"),
         "part of a triangle"},
        {"part of a corner", MeshDocument("<triangles count=\"1\">" + vertex + normal + "<p>0 0 1 0 2</p></triangles>"),
         "not a whole number of corners"},
        {"missing normal source",
         MeshDocument("<triangles count=\"1\">" + vertex + "<input semantic=\"NORMAL\" source=\"#none\" offset=\"1\"/><p>0 0 1 0 2 0</p></triangles>"),
         "source #none not source in <input>"},
        {"no vertex input", MeshDocument("<triangles count=\"1\"><p>0 1 2</p></triangles>"), "No vertices defined in mesh g"},
        // Sources too narrow for their input say so, not only which source.
        {"positions of two numbers",
         Narrowed(MeshDocument("<triangles count=\"1\">" + vertex + "<p>0 1 2</p></triangles>"), "count=\"4\" stride=\"3\""),
         "ERROR: positions have 2 values per point; 3 expected (source #p in g)"},
        {"normals of two numbers",
         Narrowed(MeshDocument("<triangles count=\"1\">" + vertex + normal + "<p>0 0 1 0 2 0</p></triangles>"),
                  "count=\"1\" stride=\"3\""),
         "ERROR: normals have 2 values per item; 3 expected (source #nm in g)"},
        {"fan of two corners", MeshDocument("<trifans count=\"1\">" + vertex + "<p>0 1</p></trifans>"), "fewer than 3 corners"},
        {"unknown geometry", Document("<node id=\"n\"><instance_geometry url=\"#none\"/></node>"), "Library not found: #none"},
    };
    ExpectFailures(cases);
}
} // namespace

namespace
{
// The polygon's corners as "a b c".
std::string Corners(ZVyxMesh* mesh, int p)
{
    // Serves as a polygon's identity: the faces of the test cube have different corner lists, so a
    // face can be found again after its place in the mesh has changed.
    std::string text;
    for (int c = 0; c < mesh->GetPolygonSize(p); ++c) text += (c ? " " : "") + std::to_string(mesh->GetPolygonVertex(p, c));
    return text;
}

// The item of a by-polygon-vertex element at corner q (the polygon's first corner plus c).
template <class E> auto CornerItem(E* element, int q)
{
    // Goes through the index array to the item itself. The corner is counted over the whole mesh
    // and not within its polygon. An index of -1 marks a corner without an item, so this is for
    // corners known to have one.
    return element->GetDirectArray().GetAt(element->GetIndexArray().GetAt(q));
}

ZVyxMaterial* PolygonMaterial(ZVyxMesh* mesh, int p)
{
    // A mesh of one material holds a single index for all of its polygons, so the polygon number
    // must not be used there. Layer 0 has to hold materials.
    ZVyxLayerElementMaterial* materials = mesh->GetLayer(0)->GetMaterials();
    const int at = materials->GetMappingMode() == eALL_SAME ? 0 : p;
    return materials->GetDirectArray().GetAt(materials->GetIndexArray().GetAt(at));
}

TEST_F(ColladaReader, WrittenMaterialsTexturesAndLayersReadBack)
{
    // The cube has six faces of four corners, 24 in all. The second layer gets its own texture
    // coordinates and three colours, red, green and blue at an alpha of 0.5, given to the corners
    // in turn, so that a shift by one corner would show.
    ZVyxMesh* written = AddMaterialCube();
    AddUVs(written, 1, "map2");
    ZVyxLayerElementColor* colors = written->GetLayer(1)->SetVertexColors(ZNew<ZVyxLayerElementColor>());
    colors->SetMappingMode(eBY_POLYGON_VERTEX);
    colors->SetReferenceMode(eINDEX_TO_DIRECT);
    for (int i = 0; i < 3; ++i) colors->GetDirectArray().Add(ZgeRGBAVector(i == 0, i == 1, i == 2, 0.5));
    for (int q = 0; q < 24; ++q) colors->GetIndexArray().Add(q % 3);
    ASSERT_TRUE(WriteScene());
    // Both scenes share one manager, so the written scene's materials and textures are counted
    // before the read and the growth is compared afterwards.
    const int materials = mManager->GetMaterialCount(), textures = mManager->GetTextureCount();
    ASSERT_TRUE(ReadBack()) << (mReadMessages.empty() ? "" : mReadMessages.back());
    // The document's two materials and the one texture of an effect stay; the effects' looks
    // and the image records are let go.
    EXPECT_EQ(mManager->GetMaterialCount(), materials + 2);
    EXPECT_EQ(mManager->GetTextureCount(), textures + 1);
    ZVyxMesh* mesh = MeshOf(Found("Box"));
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(mesh->GetPolygonCount(), 6);
    ASSERT_GE(mesh->GetLayerCount(), 2);
    EXPECT_STREQ(mesh->GetLayer(0)->GetUVs()->GetName().Buffer(), "map1");
    EXPECT_STREQ(mesh->GetLayer(1)->GetUVs()->GetName().Buffer(), "map2");
    // The polygons come back grouped by material: each is matched to the written one.
    int corner = 0;
    // Here p counts the polygons as read and o finds the same face as written. The values expected
    // below depend on the written number: faces with an even o have the half-transparent, textured
    // material and the odd ones the other.
    for (int p = 0; p < 6; ++p)
    {
        int o = 0;
        while (o < 6 && Corners(written, o) != Corners(mesh, p)) ++o;
        // An o of 6 means that no written face has these corners; the test stops, as the lookups
        // below would have nothing to compare with.
        ASSERT_LT(o, 6) << Corners(mesh, p);
        SCOPED_TRACE(o);
        ZVyxMaterial* material = PolygonMaterial(mesh, p);
        ASSERT_NE(material, nullptr);
        EXPECT_NEAR(material->GetOpacity(), o % 2 ? 1.0 : 0.25, 1e-6);
        EXPECT_NEAR(material->GetShininess(), o % 2 ? 1.0 : 0.5, 1e-6);
        // The document shows the texture through the first material it is seen with.
        ZVyxTexture* texture = mesh->GetLayer(0)->GetTextures()->GetDirectArray().GetAt(
            mesh->GetLayer(0)->GetTextures()->GetIndexArray().GetAt(p));
        // A face of the untextured material must give null here, so the texture must not spread
        // from its own material's faces to the others.
        EXPECT_EQ(texture != nullptr, o % 2 == 0);
        if (texture) { EXPECT_STREQ(texture->GetFileName(), "C:/maps/wood.tif"); }
        // Two counters run side by side: corner goes on through the faces in the order read, q is
        // the same corner in the order written.
        for (int c = 0; c < 4; ++c, ++corner)
        {
            const int q = 4 * o + c;
            for (int l = 0; l < 2; ++l)
            {
                const ZgeVector2 uv = CornerItem(mesh->GetLayer(l)->GetUVs(), corner);
                // The remainder is taken before the bit operations, so corners 0 to 3 of a face
                // expect (0, 0), (1, 0), (0, 1) and (1, 1).
                EXPECT_EQ(uv[0], q % 4 & 1) << "layer " << l << " corner " << c;
                EXPECT_EQ(uv[1], q % 4 >> 1) << "layer " << l << " corner " << c;
            }
            const ZgeRGBAVector color = CornerItem(mesh->GetLayer(1)->GetVertexColors(), corner);
            for (int k = 0; k < 3; ++k) EXPECT_EQ(color[k], q % 3 == k) << "corner " << c;
            EXPECT_EQ(color[3], 0.5);
        }
    }
}

TEST_F(ColladaReader, WrittenCamerasAndLightsReadBack)
{
    AddCamerasAndLights();
    ASSERT_TRUE(WriteScene());
    ASSERT_TRUE(ReadBack()) << (mReadMessages.empty() ? "" : mReadMessages.back());
    ZVyxCamera* cam = Found("Cam")->GetCamera();
    ASSERT_NE(cam, nullptr);
    EXPECT_EQ(cam->GetCameraProjectionType(), ZVyxCamera::ePERSPECTIVE);
    EXPECT_NEAR(cam->GetDefaultFieldOfView(), 45.0, 1e-5);
    // Inches to centimetres and back, each cut to five decimals.
    EXPECT_NEAR(cam->GetFilmWidth(), 1.417, 2e-5);
    EXPECT_NEAR(cam->GetFilmHeight(), 0.945, 2e-5);
    ASSERT_NE(Found("Ortho")->GetCamera(), nullptr);
    EXPECT_EQ(Found("Ortho")->GetCamera()->GetCameraProjectionType(), ZVyxCamera::eORTHOGONAL);
    // The position in this list is the expected light type, 0 for a point light, 1 for a
    // directional one and 2 for a spot, so the names cannot be reordered freely.
    const char* const names[] = {"Point", "Sun", "Spot"};
    for (int type = 0; type < 3; ++type)
    {
        SCOPED_TRACE(names[type]);
        ZVyxLight* light = Found(names[type])->GetLight();
        ASSERT_NE(light, nullptr);
        EXPECT_EQ(light->GetLightType(), type);
        ZVyxColor color;
        light->GetDefaultColor(color);
        EXPECT_NEAR(color.mRed, 1.0, 1e-6);
        EXPECT_NEAR(color.mGreen, 0.5, 1e-6);
        EXPECT_NEAR(color.mBlue, 0.0, 1e-6);
        EXPECT_NEAR(light->GetDefaultIntensity(), 100.0, 1e-4);
    }
    // The turn the writer gives cameras and directed lights is taken back.
    for (const char* name : {"Cam", "Ortho", "Point", "Sun", "Spot"})
    {
        // The extra turn could be left in the post-rotation and still give a matching picture in
        // some cases, so it is checked to be gone and the global matrix to agree as well.
        ExpectVector(Found(name)->GetPostRotation(0), ZgeTVector(0, 0, 0), name);
        ExpectSameGlobal(Found(name), mScene->GetRootNode()->FindChild(name, true));
    }
    // This node comes back as a plain null node, carrying neither a camera nor a light.
    EXPECT_EQ(Found("Odd")->GetNodeAttribute()->GetAttributeType(), ZVyxNodeAttribute::eNULL);
}

// A triangle bound to material "mat" of effect "fx"; the image "img" declared where given
// (library, effect or profile), the texture naming what is given.
std::string TextureDocument(const std::string& where, const std::string& texture, bool chain)
{
    const std::string image = "<image id=\"img\"><init_from>maps/a.png</init_from></image>";
    // With chain set, the texture name leads to a sampler, the sampler to a surface and the
    // surface to the image, the way the 1.4.1 schema has it. Without it the texture has to name
    // the image directly. The triangle's material is the symbol "s", which the node's instance
    // binds to "mat".
    const std::string params = chain ? "<newparam sid=\"surf\"><surface type=\"2D\"><init_from>img</init_from></surface></newparam>"
                                       "<newparam sid=\"samp\"><sampler2D><source>surf</source></sampler2D></newparam>"
                                     : "";
    return kHead + "<unit meter=\"0.01\"/><up_axis>Y_UP</up_axis></asset>" +
           (where == "library" ? "<library_images>" + image + "</library_images>" : "") +
           "<library_materials><material id=\"mat\"><instance_effect url=\"#fx\"/></material></library_materials>"
           "<library_effects><effect id=\"fx\">" + (where == "effect" ? image : "") + "<profile_COMMON>" +
           (where == "profile" ? image : "") + params +
           "<technique sid=\"t\"><phong><diffuse><texture texture=\"" + texture +
           "\" texcoord=\"uv\"/></diffuse></phong></technique></profile_COMMON></effect></library_effects>"
           "<library_geometries><geometry id=\"g\"><mesh>"
           "<source id=\"p\"><float_array id=\"pa\" count=\"9\">0 0 0 1 0 0 1 1 0</float_array>"
           "<technique_common><accessor source=\"#pa\" count=\"3\" stride=\"3\"/></technique_common></source>"
           "<vertices id=\"v\"><input semantic=\"POSITION\" source=\"#p\"/></vertices>"
           "<triangles count=\"1\" material=\"s\"><input semantic=\"VERTEX\" source=\"#v\" offset=\"0\"/><p>0 1 2</p></triangles>"
           "</mesh></geometry></library_geometries><library_visual_scenes><visual_scene id=\"vs\"><node id=\"n\">"
           "<instance_geometry url=\"#g\"><bind_material><technique_common><instance_material symbol=\"s\" target=\"#mat\"/>"
           "</technique_common></bind_material></instance_geometry></node></visual_scene></library_visual_scenes>"
           "<scene><instance_visual_scene url=\"#vs\"/></scene></COLLADA>";
}

TEST_F(ColladaReader, ImagesWhereverDeclaredAndTexturesOfEitherForm)
{
    // One image is declared in three different places and reached in two ways, and the same file
    // must come out each time. Rows in the older direct form are read but not held against the
    // schema.
    struct Case
    {
        const char* where;
        const char* texture;
        bool chain;
        bool schemaValid; // a texture naming the image itself is an older form
    } const cases[] = {
        {"library", "samp", true, true}, {"effect", "samp", true, true}, {"profile", "samp", true, true},
        {"library", "img", false, false}, {"profile", "img", false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.where) + " " + c.texture);
        const std::string text = TextureDocument(c.where, c.texture, c.chain);
        if (c.schemaValid) ExpectSchemaValid(text);
        ASSERT_TRUE(ReadText(text)) << mStatusText;
        ZVyxLayerElementTexture* textures = MeshOf(Found("n"))->GetLayer(0)->GetTextures();
        ASSERT_NE(textures, nullptr);
        ZVyxTexture* texture = textures->GetDirectArray().GetAt(textures->GetIndexArray().GetAt(0));
        ASSERT_NE(texture, nullptr);
        // The document says "maps/a.png", and the reader completes it with the folder in which the
        // document lies.
        EXPECT_EQ(std::string(texture->GetFileName()), PathOf("maps/a.png"));
    }
    // The texcoord "uv" bound to set 1 puts the texture on layer 1.
    std::string bound = TextureDocument("library", "samp", true);
    const std::string plain = "target=\"#mat\"/>";
    // Opens up the self-closing instance_material to put a binding inside. It ties the effect's
    // texcoord name "uv" to set 1.
    bound.replace(bound.find(plain), plain.size(),
                  "target=\"#mat\"><bind_vertex_input semantic=\"uv\" input_semantic=\"TEXCOORD\" input_set=\"1\"/>"
                  "</instance_material>");
    ExpectSchemaValid(bound);
    ASSERT_TRUE(ReadText(bound)) << mStatusText;
    ZVyxMesh* mesh = MeshOf(Found("n"));
    ASSERT_GE(mesh->GetLayerCount(), 2);
    // The texture has to move to layer 1, not appear on both layers.
    EXPECT_EQ(mesh->GetLayer(0)->GetTextures(), nullptr);
    ASSERT_NE(mesh->GetLayer(1)->GetTextures(), nullptr);
    EXPECT_EQ(std::string(mesh->GetLayer(1)->GetTextures()->GetDirectArray().GetAt(0)->GetFileName()), PathOf("maps/a.png"));
    // A texture of no image is left out with a warning naming it; the mesh and its material read.
    ASSERT_TRUE(ReadText(TextureDocument("library", "collada_jpg", false))) << mStatusText;
    EXPECT_TRUE(Said("Warning: Image not found: collada_jpg (texture collada_jpg of effect fx); the texture is left out"));
    mesh = MeshOf(Found("n"));
    ASSERT_NE(mesh, nullptr);
    // No empty texture element may be left behind, while the material in the next lines is read as
    // usual.
    EXPECT_EQ(mesh->GetLayer(0)->GetTextures(), nullptr);
    ASSERT_NE(mesh->GetLayer(0)->GetMaterials(), nullptr);
    EXPECT_STREQ(mesh->GetLayer(0)->GetMaterials()->GetDirectArray().GetAt(0)->GetNameWithoutPrefix().Buffer(), "mat");
}

// Instances of one geometry under one material, one reading its texture from set 1 and one
// from no set given (set 0), each get a mesh of their own, the texture on their layer.
TEST_F(ColladaReader, InstancesReadingAnotherTextureSetGetTheirOwnMesh)
{
    // The node's text is cut out of a finished document and varied: one copy gets the binding to
    // set 1, the other a new id. The 7 is the length of </node>, so the cut takes in the closing
    // tag, and the 6 below that of the id attribute.
    const std::string document = TextureDocument("library", "samp", true);
    const size_t nodeAt = document.find("<node id=\"n\">");
    const size_t nodeEnd = document.find("</node>", nodeAt) + 7;
    const std::string plain = document.substr(nodeAt, nodeEnd - nodeAt);
    std::string bound = plain;
    const std::string unbound = "target=\"#mat\"/>";
    bound.replace(bound.find(unbound), unbound.size(),
                  "target=\"#mat\"><bind_vertex_input semantic=\"uv\" input_semantic=\"TEXCOORD\" input_set=\"1\"/>"
                  "</instance_material>");
    std::string copy = plain;
    copy.replace(copy.find("id=\"n\""), 6, "id=\"m\"");
    // The second instance must not inherit the mesh made for the first, whichever of the two comes
    // first, so both orders are read.
    for (const bool boundFirst : {true, false})
    {
        SCOPED_TRACE(boundFirst ? "n first" : "m first");
        std::string text = document;
        // The positions were found in the untouched document, and they fit because each round
        // starts from a fresh copy of it.
        text.replace(nodeAt, nodeEnd - nodeAt, boundFirst ? bound + copy : copy + bound);
        ExpectSchemaValid(text);
        ASSERT_TRUE(ReadText(text)) << mStatusText;
        ZVyxMesh* n = MeshOf(Found("n"));
        ZVyxMesh* m = MeshOf(Found("m"));
        ASSERT_TRUE(n && m);
        // One mesh for both would have to show its texture on both layers or on the wrong one for
        // one of the nodes.
        EXPECT_NE(n, m);
        ASSERT_GE(n->GetLayerCount(), 2);
        EXPECT_EQ(n->GetLayer(0)->GetTextures(), nullptr);
        ASSERT_NE(n->GetLayer(1)->GetTextures(), nullptr);
        EXPECT_EQ(std::string(n->GetLayer(1)->GetTextures()->GetDirectArray().GetAt(0)->GetFileName()), PathOf("maps/a.png"));
        ASSERT_GE(m->GetLayerCount(), 1);
        ASSERT_NE(m->GetLayer(0)->GetTextures(), nullptr);
        EXPECT_EQ(std::string(m->GetLayer(0)->GetTextures()->GetDirectArray().GetAt(0)->GetFileName()), PathOf("maps/a.png"));
        // The node without binding may have a second layer, but no texture on it.
        EXPECT_TRUE(m->GetLayerCount() < 2 || m->GetLayer(1)->GetTextures() == nullptr);
    }
}

TEST_F(ColladaReader, SchemaFormsOfMaterialsBindingsAndTextures)
{
    // Two symbols bound by technique_common; a texture reached through sampler2D and surface;
    // a blinn effect shared by two materials; colours and texture coordinates by set.
    const std::string text =
        kHead + "<unit meter=\"0.01\"/><up_axis>Y_UP</up_axis></asset>"
                "<library_images><image id=\"img\"><init_from>./maps/my%20wood.png</init_from></image></library_images>"
                "<library_materials><material id=\"matA\"><instance_effect url=\"#fx\"/></material>"
                "<material id=\"matB\"><instance_effect url=\"#fx\"/></material>"
                "<material id=\"red\"><instance_effect url=\"#plain\"/></material></library_materials>"
                "<library_effects><effect id=\"fx\"><profile_COMMON>"
                "<newparam sid=\"surf\"><surface type=\"2D\"><init_from>img</init_from></surface></newparam>"
                "<newparam sid=\"samp\"><sampler2D><source>surf</source></sampler2D></newparam>"
                "<technique sid=\"t\"><blinn><diffuse><texture texture=\"samp\" texcoord=\"uv\"/></diffuse>"
                "<specular><color>0.1 0.2 0.3 1</color></specular></blinn></technique></profile_COMMON></effect>"
                "<effect id=\"plain\"><profile_COMMON><technique sid=\"t\"><lambert><diffuse><color>1 0 0 1</color></diffuse>"
                "<transparent><color>1 1 1 1</color></transparent><transparency><float>0.25</float></transparency>"
                "</lambert></technique></profile_COMMON></effect></library_effects>"
                "<library_geometries><geometry id=\"g\"><mesh>"
                "<source id=\"p\"><float_array id=\"pa\" count=\"12\">0 0 0 1 0 0 1 1 0 0 1 0</float_array>"
                "<technique_common><accessor source=\"#pa\" count=\"4\" stride=\"3\"/></technique_common></source>"
                "<source id=\"t\" name=\"st\"><float_array id=\"ta\" count=\"4\">0 0 1 1</float_array>"
                "<technique_common><accessor source=\"#ta\" count=\"2\" stride=\"2\"/></technique_common></source>"
                "<source id=\"c\"><float_array id=\"ca\" count=\"12\">0 0 0 0 0 0 0 0.25 0 0 0 0</float_array>"
                "<technique_common><accessor source=\"#ca\" count=\"4\" stride=\"3\"/></technique_common></source>"
                "<vertices id=\"v\"><input semantic=\"POSITION\" source=\"#p\"/></vertices>"
                "<triangles count=\"1\" material=\"front\"><input semantic=\"VERTEX\" source=\"#v\" offset=\"0\"/>"
                "<input semantic=\"TEXCOORD\" source=\"#t\" offset=\"1\" set=\"0\"/><p>0 0 1 1 2 1</p></triangles>"
                "<triangles count=\"1\" material=\"back\"><input semantic=\"VERTEX\" source=\"#v\" offset=\"0\"/>"
                "<input semantic=\"COLOR\" source=\"#c\" offset=\"0\" set=\"1\"/><p>0 2 3</p></triangles>"
                "</mesh></geometry></library_geometries>"
                "<library_visual_scenes><visual_scene id=\"vs\"><node id=\"n\"><instance_geometry url=\"#g\"><bind_material>"
                "<technique_common><instance_material symbol=\"front\" target=\"#matB\"/>"
                "<instance_material symbol=\"back\" target=\"#red\"/></technique_common></bind_material>"
                "</instance_geometry></node><node id=\"m\"><instance_geometry url=\"#g\"><bind_material><technique_common>"
                "<instance_material symbol=\"front\" target=\"#matA\"/></technique_common></bind_material></instance_geometry>"
                "</node></visual_scene></library_visual_scenes><scene><instance_visual_scene url=\"#vs\"/></scene></COLLADA>";
    // The document is long, so it is checked against the schema first; a slip in the hand-written
    // XML then shows as such and not as a fault of the reader.
    ExpectSchemaValid(text);
    ASSERT_TRUE(ReadText(text)) << (mReadMessages.empty() ? "" : mReadMessages.front());
    ZVyxMesh* mesh = MeshOf(Found("n"));
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(mesh->GetPolygonCount(), 2);
    // Two triangle groups under two symbols make one mesh, with a material for each polygon.
    EXPECT_EQ(mesh->GetLayer(0)->GetMaterials()->GetMappingMode(), eBY_POLYGON);
    ZgeRGBVector color;
    // Polygon 0 has the symbol "front", which node "n" binds to "matB". That material shares its
    // effect with "matA", so the specular colour found here comes from the shared blinn effect.
    // Polygon 1 is "back" and gets the red lambert material.
    PolygonMaterial(mesh, 0)->GetSpecular(color);
    EXPECT_NEAR(color.mData[2], 0.3, 1e-6);
    PolygonMaterial(mesh, 1)->GetDiffuse(color);
    EXPECT_NEAR(color.mData[0], 1.0, 1e-6);
    EXPECT_NEAR(color.mData[1], 0.0, 1e-6);
    // A transparency of 0.25 under a white transparent colour comes back as an opacity of 1 - 0.25
    // = 0.75.
    EXPECT_NEAR(PolygonMaterial(mesh, 1)->GetOpacity(), 0.75, 1e-6);
    // The sampler's image on the bound material's polygon only; both materials of the effect.
    for (const char* name : {"n", "m"})
    {
        SCOPED_TRACE(name);
        ZVyxLayerElementTexture* textures = MeshOf(Found(name))->GetLayer(0)->GetTextures();
        ASSERT_NE(textures, nullptr);
        ZVyxTexture* texture = textures->GetDirectArray().GetAt(textures->GetIndexArray().GetAt(0));
        ASSERT_NE(texture, nullptr);
        // The leading "./" is dropped and "%20" becomes a blank. The relative name is cleaned in
        // the same way but without the folder.
        EXPECT_EQ(std::string(texture->GetFileName()), PathOf("maps/my wood.png"));
        EXPECT_STREQ(texture->GetRelativeFileName(), "maps/my wood.png");
        // The second polygon's material has no texture, which is kept as the index -1.
        EXPECT_EQ(textures->GetIndexArray().GetAt(1), -1);
    }
    // Texture coordinates on layer 0 for the first triangle; colours on layer 1 for the second.
    ZVyxLayerElementUV* uvs = mesh->GetLayer(0)->GetUVs();
    ASSERT_NE(uvs, nullptr);
    EXPECT_STREQ(uvs->GetName().Buffer(), "st");
    // The first triangle's pairs are 0 0, 1 1 and 2 1, so its corner 1 uses item 1 of the source,
    // the coordinates (1, 1).
    EXPECT_EQ(CornerItem(uvs, 1)[0], 1.0);
    // Corner 3 is the first of the second triangle, whose group has no texture coordinates. The
    // index array still covers it, as it runs over all corners of the mesh.
    EXPECT_EQ(uvs->GetIndexArray().GetAt(3), -1);
    ZVyxLayerElementColor* colors = mesh->GetLayer(1)->GetVertexColors();
    ASSERT_NE(colors, nullptr);
    EXPECT_EQ(colors->GetIndexArray().GetAt(0), -1);
    // Corner 4 is the second of the second triangle and lies on point 2. The colours share the
    // vertex offset, so item 2 applies, and its second number is 0.25.
    EXPECT_EQ(CornerItem(colors, 4)[1], 0.25);
}
} // namespace

namespace
{
TEST_F(ColladaSamples, MaterialsCamerasAndLightsOfOtherTools)
{
    // The numbers in this test are those of the sample files, so replacing a sample means going
    // through them again.
    if (!vyxtest::HaveColladaSchema()) GTEST_SKIP() << "the COLLADA samples are absent";
    ASSERT_TRUE(ReadSample("cube_tristrips.dae")) << (mReadMessages.empty() ? "" : mReadMessages.front());
    ZVyxMesh* box = MeshOf(Found("Box"));
    ASSERT_NE(box, nullptr);
    ZVyxMaterial* material = PolygonMaterial(box, 0);
    ASSERT_NE(material, nullptr);
    EXPECT_STREQ(material->GetNameWithoutPrefix().Buffer(), "material");
    ZgeRGBVector diffuse;
    material->GetDiffuse(diffuse);
    ExpectVector(ZgeTVector(diffuse.mData[0], diffuse.mData[1], diffuse.mData[2]), ZgeTVector(0.137255, 0.403922, 0.870588), "diffuse");
    ASSERT_NE(Found("testCamera")->GetCamera(), nullptr);
    EXPECT_NEAR(Found("testCamera")->GetCamera()->GetDefaultFieldOfView(), 37.8501, 1e-4);
    // A repeated id takes its first definition.
    ASSERT_NE(Found("Camera")->GetCamera(), nullptr);
    // Another camera than the one checked above, with a slightly different angle: a reader that
    // mixed up the two definitions would show here, the tolerance being smaller than the
    // difference of 0.0008.
    EXPECT_NEAR(Found("Camera")->GetCamera()->GetDefaultFieldOfView(), 37.8493, 1e-4);
    ASSERT_NE(Found("pointLight1")->GetLight(), nullptr);

    ASSERT_TRUE(ReadSample("cts_id_3_lights.dae")) << (mReadMessages.empty() ? "" : mReadMessages.front());
    ZVyxCamera* camera = Found("testCamera")->GetCamera();
    ASSERT_NE(camera, nullptr);
    EXPECT_NEAR(camera->GetDefaultFieldOfView(), 39.8873, 1e-4);
    // Compares the ratio, since the same aspect can be held as different pairs of width and
    // height.
    EXPECT_NEAR(camera->GetAspectW() / camera->GetAspectH(), 1.0, 1e-9);
    EXPECT_NEAR(camera->GetNearPlane(), 1.0, 1e-9);
    EXPECT_NEAR(camera->GetFarPlane(), 1000.0, 1e-9);
    ZVyxMesh* torus = MeshOf(Found("pTorus1"));
    ASSERT_NE(torus, nullptr);
    // The torus has 400 points but 441 texture coordinates, as coordinates can differ between the
    // two sides of a seam. The 2400 indices are three for each of its 800 triangles.
    EXPECT_EQ(torus->GetLayer(0)->GetUVs()->GetDirectArray().GetCount(), 441);
    EXPECT_EQ(torus->GetLayer(0)->GetUVs()->GetIndexArray().GetCount(), 2400);
    EXPECT_STREQ(PolygonMaterial(torus, 0)->GetNameWithoutPrefix().Buffer(), "lambert1");
    // Three ids that differ in their separators stay three lights.
    const struct
    {
        // The lights are found through their nodes, and the type tells them apart: 1 is
        // directional, 0 point and 2 spot.
        const char* node;
        int type;
    } lights[] = {{"directionalLight1", 1}, {"pointLight1", 0}, {"spotLight1", 2}};
    for (const auto& l : lights)
    {
        ASSERT_NE(Found(l.node)->GetLight(), nullptr) << l.node;
        EXPECT_EQ(Found(l.node)->GetLight()->GetLightType(), l.type) << l.node;
    }

    ASSERT_TRUE(ReadSample("gz_box_with_double_skeleton.dae")) << (mReadMessages.empty() ? "" : mReadMessages.front());
    camera = Found("Camera")->GetCamera();
    ASSERT_NE(camera, nullptr);
    EXPECT_NEAR(camera->GetDefaultFieldOfView(), 49.13434, 1e-4);
    EXPECT_NEAR(camera->GetAspectW() / camera->GetAspectH(), 1.777778, 1e-6);
}

TEST_F(ColladaReader, WrittenRootAndNamespacesKeepTheirNames)
{
    // The written scene has a node with the very name that the reader gives to the root it adds.
    // It must come back once, neither renamed nor wrapped in another, and the colon in the child's
    // name must stay as well.
    ZVyxNode* root = AddNode("Vyx_Root");
    AddNode("rig:hip", root);
    ASSERT_TRUE(WriteScene());
    ASSERT_TRUE(ReadBack()) << (mReadMessages.empty() ? "" : mReadMessages.back());
    EXPECT_EQ(Tree(mRead->GetRootNode()), "RootNode(Vyx_Root(rig:hip))");
}
} // namespace

namespace
{
using vyxplugins_200602_ZFCurve::ZFCurve;
using vyxplugins_200602_ZFCurve::ZFCurveKey;

// A key of the interpolation at the time; cubic keys get user slopes (left, right).
void AddAnimationKey(ZFCurve* curve, double seconds, float value, int interpolation, float left = 0, float right = 0)
{
    // Adds a key at the time and sets its slopes afterwards, through the index that KeyAdd
    // returns. Only cubic keys have slopes. The first key gets no left one, because there is no
    // segment before it; the tests add their keys in the order of time.
    ZFCurveKey key;
    key.Set(vyxtest::Seconds(seconds), value, interpolation, vyxplugins_200602_ZFCurve::KFCURVE_TANGEANT_USER);
    const int index = curve->KeyAdd(vyxtest::Seconds(seconds), key);
    if (interpolation != vyxplugins_200602_ZFCurve::KFCURVE_INTERPOLATION_CUBIC) return;
    if (index > 0) curve->KeySetLeftDerivative(index, left);
    curve->KeySetRightDerivative(index, right);
}

// Both curves agree at the keys and between them.
void ExpectSameCurve(ZFCurve* got, ZFCurve* want, const char* what)
{
    // An ASSERT in a helper leaves the helper and not the test, so a caller goes on with its next
    // curve after a failure here.
    ASSERT_NE(got, nullptr) << what;
    ASSERT_EQ(got->KeyGetCount(), want->KeyGetCount()) << what;
    for (int i = 0; i < want->KeyGetCount(); ++i)
        EXPECT_EQ(got->KeyGetInterpolation(i), want->KeyGetInterpolation(i)) << what << " key " << i;
    // Samples between the keys as well, where wrong slopes or a wrong interpolation show even
    // though the key values agree. The step of 0.125 is exact in binary, so the loop does reach
    // 2.0.
    for (double t = 0.0; t <= 2.0; t += 0.125)
        EXPECT_NEAR(got->Evaluate(vyxtest::Seconds(t)), want->Evaluate(vyxtest::Seconds(t)), 1e-3) << what << " at " << t;
}

TEST_F(ColladaReader, WrittenKeysReadBackOnTake001)
{
    using namespace vyxplugins_200602_ZFCurve;
    // Supplies the camera and lights whose curves are keyed further down, next to the box made
    // here.
    AddCamerasAndLights();
    ZVyxNode* box = AddNode("Box");
    box->SetDefaultLclTranslation(ZgeTVector(0, 3, 0));
    // The take must exist and be current before the take nodes are fetched, since the keys go to
    // the node's current take.
    ASSERT_TRUE(mScene->CreateTake("Take 001"));
    ASSERT_TRUE(mScene->SetCurrentTake("Take 001"));
    ZVyxTakeNode* take = box->GetCurrentTakeNode();
    // This curve holds two cubic keys and a linear one, with slopes that differ left and right of
    // the middle key, so each segment has to carry its own interpolation and both of its ends.
    AddAnimationKey(take->GetLclTranslationX(), 0.0, 0.0f, KFCURVE_INTERPOLATION_CUBIC, 0.0f, 2.0f);
    AddAnimationKey(take->GetLclTranslationX(), 1.0, 10.0f, KFCURVE_INTERPOLATION_CUBIC, 5.0f, -3.0f);
    AddAnimationKey(take->GetLclTranslationX(), 2.0, 4.0f, KFCURVE_INTERPOLATION_LINEAR);
    AddAnimationKey(take->GetLclRotationY(), 0.5, 0.0f, KFCURVE_INTERPOLATION_CUBIC, 0.0f, 90.0f);
    AddAnimationKey(take->GetLclRotationY(), 1.5, 45.0f, KFCURVE_INTERPOLATION_CUBIC, 30.0f, 0.0f);
    AddAnimationKey(take->GetLclScalingZ(), 0.0, 1.0f, KFCURVE_INTERPOLATION_CONSTANT);
    AddAnimationKey(take->GetLclScalingZ(), 1.0, 2.0f, KFCURVE_INTERPOLATION_CONSTANT);
    ASSERT_NE(take->GetVisibility(), nullptr);
    // Visibility is keyed with constant keys, so the value has to jump at 1.5 s and not slide
    // towards 0.
    AddAnimationKey(take->GetVisibility(), 0.0, 1.0f, KFCURVE_INTERPOLATION_CONSTANT);
    AddAnimationKey(take->GetVisibility(), 1.5, 0.0f, KFCURVE_INTERPOLATION_CONSTANT);
    ZVyxTakeNode* spot = mScene->GetRootNode()->FindChild("Spot", true)->GetCurrentTakeNode();
    AddAnimationKey(spot->GetIntensity(), 0.0, 100.0f, KFCURVE_INTERPOLATION_LINEAR);
    AddAnimationKey(spot->GetIntensity(), 1.0, 50.0f, KFCURVE_INTERPOLATION_LINEAR);
    AddAnimationKey(spot->GetColorY(), 0.0, 0.5f, KFCURVE_INTERPOLATION_LINEAR);
    AddAnimationKey(spot->GetColorY(), 2.0, 1.0f, KFCURVE_INTERPOLATION_LINEAR);
    ZVyxTakeNode* cam = mScene->GetRootNode()->FindChild("Cam", true)->GetCurrentTakeNode();
    AddAnimationKey(cam->GetFieldOfView(), 0.0, 45.0f, KFCURVE_INTERPOLATION_LINEAR);
    AddAnimationKey(cam->GetFieldOfView(), 1.0, 30.0f, KFCURVE_INTERPOLATION_LINEAR);

    ASSERT_TRUE(WriteScene());
    ASSERT_TRUE(ReadBack()) << (mReadMessages.empty() ? "" : mReadMessages.back());
    EXPECT_STREQ(mRead->GetCurrentTakeName(), "Take 001");
    const ZVyxTakeInfo* info = mRead->GetTakeInfo("Take 001");
    ASSERT_NE(info, nullptr);
    // The span runs from the earliest key to the latest of all curves. The rotation alone would
    // give 0.5 to 1.5 s, so the 0 and the 2 come from the other curves.
    EXPECT_NEAR(info->mLocalTimeSpan.GetStart().GetSeconds(), 0.0, 1e-9);
    EXPECT_NEAR(info->mLocalTimeSpan.GetStop().GetSeconds(), 2.0, 1e-9);
    ZVyxTakeNode* read = Found("Box")->GetCurrentTakeNode();
    ASSERT_STREQ(Found("Box")->GetCurrentTakeNodeName(), "Take 001");
    ExpectSameCurve(read->GetLclTranslationX(), take->GetLclTranslationX(), "translation X");
    ExpectSameCurve(read->GetLclRotationY(), take->GetLclRotationY(), "rotation Y");
    ExpectSameCurve(read->GetLclScalingZ(), take->GetLclScalingZ(), "scaling Z");
    ExpectSameCurve(read->GetVisibility(), take->GetVisibility(), "visibility");
    // Curves without keys keep the node's default value.
    EXPECT_NEAR(read->GetLclTranslationY()->Evaluate(vyxtest::Seconds(1.0)), 3.0, 1e-6);
    ZVyxTakeNode* readSpot = Found("Spot")->GetCurrentTakeNode();
    ExpectSameCurve(readSpot->GetIntensity(), spot->GetIntensity(), "intensity");
    ExpectSameCurve(readSpot->GetColorY(), spot->GetColorY(), "colour G");
    ExpectSameCurve(Found("Cam")->GetCurrentTakeNode()->GetFieldOfView(), cam->GetFieldOfView(), "field of view");
}

// Keys a tick off a frame, or on no frame at all, come back on their very ticks: a time
// printed short of its tick reads back a tick early.
TEST_F(ColladaReader, KeysOnOddTicksComeBackOnTheirTicks)
{
    using namespace vyxplugins_200602_ZFCurve;
    // A frame at 30 per second, in ticks. The times lie one tick after a frame, a few ticks before
    // one, and just beyond three seconds, so rounding to frames anywhere on the way would move
    // them.
    const int64_t frame = ZTime::kTicksPerSecond / 30;
    const int64_t ticks[] = {1, frame + 1, 7 * frame - 3, 49 * frame - 1, 3 * ZTime::kTicksPerSecond + 7};
    ZVyxNode* box = AddNode("Box");
    ASSERT_TRUE(mScene->CreateTake("Take 001"));
    ASSERT_TRUE(mScene->SetCurrentTake("Take 001"));
    ZFCurve* x = box->GetCurrentTakeNode()->GetLclTranslationX();
    for (int i = 0; i < 5; ++i)
    {
        ZFCurveKey key;
        // The values are squares of the key number, 0, 1, 4, 9 and 16, so a key that took its
        // neighbour's place would be noticed by its value too.
        key.Set(ZTime(ticks[i]), float(i * i), KFCURVE_INTERPOLATION_LINEAR);
        x->KeyAdd(ZTime(ticks[i]), key);
    }
    ASSERT_TRUE(WriteScene());
    ASSERT_TRUE(ReadBack()) << AllMessages();
    const ZVyxTakeInfo* info = mRead->GetTakeInfo("Take 001");
    ASSERT_NE(info, nullptr);
    // The span starts at tick 1 and not at 0, and it is compared in whole ticks without a
    // tolerance.
    EXPECT_EQ(info->mLocalTimeSpan.GetStart().Get(), ticks[0]);
    EXPECT_EQ(info->mLocalTimeSpan.GetStop().Get(), ticks[4]);
    ZFCurve* read = Found("Box")->GetCurrentTakeNode()->GetLclTranslationX();
    ASSERT_NE(read, nullptr);
    ASSERT_EQ(read->KeyGetCount(), 5);
    for (int i = 0; i < 5; ++i)
    {
        // Times are compared as integers. A tolerance in seconds would hide the loss of a single
        // tick, which is the very thing looked for.
        EXPECT_EQ(read->KeyGetTime(i).Get(), ticks[i]) << "key " << i;
        EXPECT_NEAR(read->Evaluate(ZTime(ticks[i])), i * i, 1e-6) << "key " << i;
    }
}

// An animation library of one channel on node "n" (translate "t", rotate "r" about Y, matrix
// "m" on node "k"); sources as given.
std::string AnimationDocument(const std::string& target, const std::string& sources, const std::string& inputs)
{
    // The target is made of a node's id, a slash, the sid of one of its transform elements and, if
    // wanted, a point and a member, as in "n/t.X". Sources are found through the inputs, so the
    // ids used in both arguments have to match.
    return kHead + "<unit meter=\"0.01\"/><up_axis>Y_UP</up_axis></asset><library_animations><animation id=\"a\">" + sources +
           "<sampler id=\"s\">" + inputs + "</sampler><channel source=\"#s\" target=\"" + target +
           "\"/></animation></library_animations><library_visual_scenes><visual_scene id=\"vs\"><node id=\"n\">"
           "<translate sid=\"t\">1 2 3</translate><rotate sid=\"r\">0 1 0 0</rotate></node>"
           "<node id=\"k\"><matrix sid=\"m\">1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1</matrix></node></visual_scene>"
           "</library_visual_scenes><scene><instance_visual_scene url=\"#vs\"/></scene></COLLADA>";
}

std::string FloatSource(const char* id, const std::string& numbers, int count, int stride)
{
    // The count is in items and the array's own count in numbers, so two items of stride 3 declare
    // six numbers. The array takes the source's id with "-a" added, which keeps ids apart as long
    // as the sources' own are.
    return std::string("<source id=\"") + id + "\"><float_array id=\"" + id + "-a\" count=\"" +
           std::to_string(count * stride) + "\">" + numbers + "</float_array><technique_common><accessor source=\"#" + id +
           "-a\" count=\"" + std::to_string(count) + "\" stride=\"" + std::to_string(stride) + "\"/></technique_common></source>";
}

std::string NameSource(const char* id, const std::string& names, int count)
{
    // The counterpart for words, used for interpolation names. Each item is one word, so array and
    // accessor have the same count.
    return std::string("<source id=\"") + id + "\"><Name_array id=\"" + id + "-a\" count=\"" + std::to_string(count) + "\">" +
           names + "</Name_array><technique_common><accessor source=\"#" + id + "-a\" count=\"" + std::to_string(count) +
           "\" stride=\"1\"/></technique_common></source>";
}

// The two inputs that every sampler here has. They expect sources with the ids "in" and "out",
// which the documents must supply.
const std::string kTimesAndValues = "<input semantic=\"INPUT\" source=\"#in\"/><input semantic=\"OUTPUT\" source=\"#out\"/>";

TEST_F(ColladaReader, ChannelFormsBecomeCurves)
{
    // Nearly all rows have keys at 0 s and 1 s, so the value at 0.5 s tells the interpolation:
    // halfway for linear, still the first value for a step.
    const std::string times = FloatSource("in", "0 1", 2, 1);
    const std::string interpolation = "<input semantic=\"INTERPOLATION\" source=\"#ip\"/>";
    struct Case
    {
        const char* name;
        std::string document;
        const char* node;
        // Points to the getter of the curve to look at, so one loop can check translation,
        // rotation and scaling channels.
        ZFCurve* (ZVyxTakeNode::*curve)();
        // Without a member the outputs come as one triple for each key, so 1 2 3 4 5 6 moves Z
        // from 3 to 6 and gives 4.5 halfway. The Bezier row has flat handles and gives (0 + 0 + 9
        // + 3) / 8 = 1.5. In the matrix rows the scale goes from 1 to 2 and X from 0 to 4; with
        // STEP on the first key the scale stays 1 until the second. A single output for two keys
        // holds for both.
        double at[2];    // values at 0.5 s and 1 s
        const char* said; // a message expected, or null
    } const cases[] = {
        {"member X", AnimationDocument("n/t.X", times + FloatSource("out", "5 7", 2, 1), kTimesAndValues), "n",
         &ZVyxTakeNode::GetLclTranslationX, {6.0, 7.0}, nullptr},
        {"no member: three curves, key-major",
         AnimationDocument("n/t", times + FloatSource("out", "1 2 3 4 5 6", 2, 3), kTimesAndValues), "n",
         &ZVyxTakeNode::GetLclTranslationZ, {4.5, 6.0}, nullptr},
        {"rotation angle by the element's axis",
         AnimationDocument("n/r.ANGLE", times + FloatSource("out", "0 90", 2, 1) + NameSource("ip", "LINEAR LINEAR", 2),
                           kTimesAndValues + interpolation),
         "n", &ZVyxTakeNode::GetLclRotationY, {45.0, 90.0}, nullptr},
        {"step", AnimationDocument("n/t.Y", times + FloatSource("out", "2 8", 2, 1) + NameSource("ip", "STEP STEP", 2),
                                   kTimesAndValues + interpolation),
         "n", &ZVyxTakeNode::GetLclTranslationY, {2.0, 8.0}, nullptr},
        {"bezier of two-dimensional tangents",
         AnimationDocument("n/t.X",
                           times + FloatSource("out", "0 3", 2, 1) + NameSource("ip", "BEZIER BEZIER", 2) +
                               FloatSource("it", "-0.333333 0 0.666667 3", 2, 2) + FloatSource("ot", "0.333333 0 1.333333 3", 2, 2),
                           kTimesAndValues + interpolation + "<input semantic=\"IN_TANGENT\" source=\"#it\"/>"
                                                             "<input semantic=\"OUT_TANGENT\" source=\"#ot\"/>"),
         "n", &ZVyxTakeNode::GetLclTranslationX, {1.5, 3.0}, nullptr},
        {"unknown interpolation is cubic",
         AnimationDocument("n/t.X", times + FloatSource("out", "0 4", 2, 1) + NameSource("ip", "HERMITE HERMITE", 2),
                           kTimesAndValues + interpolation),
         "n", &ZVyxTakeNode::GetLclTranslationX, {2.0, 4.0}, "Warning: this interpolation type is not supported: HERMITE"},
        {"whole matrix",
         AnimationDocument("k/m", times + FloatSource("out", "1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1 2 0 0 4 0 2 0 0 0 0 2 0 0 0 0 1", 2, 16) +
                                      NameSource("ip", "LINEAR LINEAR", 2),
                           kTimesAndValues + interpolation),
         "k", &ZVyxTakeNode::GetLclScalingY, {1.5, 2.0}, nullptr},
        {"whole matrix, one interpolation per key",
         AnimationDocument("k/m", times + FloatSource("out", "1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1 2 0 0 4 0 2 0 0 0 0 2 0 0 0 0 1", 2, 16) +
                                      NameSource("ip", "STEP LINEAR", 2),
                           kTimesAndValues + interpolation),
         "k", &ZVyxTakeNode::GetLclScalingY, {1.0, 2.0}, nullptr},
        {"whole matrix translation",
         AnimationDocument("k/m", times + FloatSource("out", "1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1 2 0 0 4 0 2 0 0 0 0 2 0 0 0 0 1", 2, 16) +
                                      NameSource("ip", "LINEAR LINEAR", 2),
                           kTimesAndValues + interpolation),
         "k", &ZVyxTakeNode::GetLclTranslationX, {2.0, 4.0}, nullptr},
        {"fewer outputs than keys", AnimationDocument("n/t.X", times + FloatSource("out", "5", 1, 1), kTimesAndValues), "n",
         &ZVyxTakeNode::GetLclTranslationX, {5.0, 5.0}, "Warning: Number of outputs (1) not the number expected (2)."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(ReadText(c.document)) << (mReadMessages.empty() ? "" : mReadMessages.front());
        ZVyxNode* node = Found(c.node);
        // A channel of any of these forms must lead to the take being made and set on the node.
        ASSERT_STREQ(node->GetCurrentTakeNodeName(), "Take 001");
        ZFCurve* curve = (node->GetCurrentTakeNode()->*c.curve)();
        ASSERT_NE(curve, nullptr);
        EXPECT_NEAR(curve->Evaluate(vyxtest::Seconds(0.5)), c.at[0], 1e-3);
        EXPECT_NEAR(curve->Evaluate(vyxtest::Seconds(1.0)), c.at[1], 1e-3);
        if (c.said) { EXPECT_TRUE(Said(c.said)); }
    }
}

// Angles taken from matrix keys run on from key to key: a turn about Z through 180 degrees
// and one about Y through 90 come back as the angles keyed, not wrapped or flipped.
TEST_F(ColladaReader, AnglesOfMatrixChannelsAreContinuous)
{
    // Angles taken from a matrix lie within a half turn, so 190 degrees would come out as -170,
    // and a turn about Y beyond 90 would come out as half turns about X and Z with another Y. The
    // steps between the keys listed are all below 180 degrees, so the choice nearest to the
    // previous key is clear.
    struct Case
    {
        const char* name;
        int axis;
        std::vector<double> angles;
    } const cases[] = {
        {"about Z", 2, {0.0, 170.0, 190.0, 350.0, 370.0}},
        {"about Y", 1, {0.0, 80.0, 100.0, 150.0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::string times, matrices, interpolations;
        for (size_t i = 0; i < c.angles.size(); ++i)
        {
            // Key i stands at i seconds, and its matrix is built straight from sine and cosine, so
            // the expected angle does not depend on any conversion of the library's own.
            const double a = c.angles[i] * M_PI / 180.0, cs = std::cos(a), sn = std::sin(a);
            // Row-major: about Z rows (c -s 0), (s c 0), (0 0 1); about Y rows (c 0 s), (0 1 0), (-s 0 c).
            const double r[9] = {c.axis == 2 ? cs : cs, c.axis == 2 ? -sn : 0.0, c.axis == 2 ? 0.0 : sn,
                                 c.axis == 2 ? sn : 0.0, c.axis == 2 ? cs : 1.0, 0.0,
                                 c.axis == 2 ? 0.0 : -sn, 0.0, c.axis == 2 ? 1.0 : cs};
            times += std::to_string(i) + " ";
            // Three numbers of the rotation and a 0 for the translation make a row; the fixed last
            // row follows below. The text has six decimals, which the tolerance of 1e-3 degrees
            // allows for.
            for (int row = 0; row < 3; ++row)
                matrices += std::to_string(r[row * 3]) + " " + std::to_string(r[row * 3 + 1]) + " " + std::to_string(r[row * 3 + 2]) + " 0 ";
            matrices += "0 0 0 1 ";
            interpolations += "LINEAR ";
        }
        const int n = static_cast<int>(c.angles.size());
        ASSERT_TRUE(ReadText(AnimationDocument("k/m", FloatSource("in", times, n, 1) + FloatSource("out", matrices, n, 16) +
                                                          NameSource("ip", interpolations, n),
                                               kTimesAndValues + "<input semantic=\"INTERPOLATION\" source=\"#ip\"/>")))
            << mStatusText;
        ZVyxTakeNode* take = Found("k")->GetCurrentTakeNode();
        ZFCurve* curves[3] = {take->GetLclRotationX(), take->GetLclRotationY(), take->GetLclRotationZ()};
        // The two other axes are checked to stay at 0, because a flipped solution describes the
        // same orientation and would betray itself there.
        for (int axis = 0; axis < 3; ++axis)
        {
            ASSERT_EQ(curves[axis]->KeyGetCount(), n);
            for (int i = 0; i < n; ++i)
                EXPECT_NEAR(curves[axis]->KeyGetValue(i), axis == c.axis ? c.angles[i] : 0.0, 1e-3) << "axis " << axis << " key " << i;
        }
    }
}

// Keys (0 s, 0) and (1 s, 3) whose handles leave the first key with slope 6 and reach the
// second with slope -3: as (time, value) points, or as rises over handles a third of the way.
TEST_F(ColladaReader, TangentsOfBothFormsGiveTheSlopes)
{
    // Both rows share keys and inputs and differ in the tangent sources alone, so equal slopes
    // mean that the two forms are understood alike.
    const std::string inputs = kTimesAndValues +
                               "<input semantic=\"INTERPOLATION\" source=\"#ip\"/><input semantic=\"IN_TANGENT\" source=\"#it\"/>"
                               "<input semantic=\"OUT_TANGENT\" source=\"#ot\"/>";
    const std::string keys = FloatSource("in", "0 1", 2, 1) + FloatSource("out", "0 3", 2, 1) + NameSource("ip", "BEZIER BEZIER", 2);
    struct Case
    {
        const char* name;
        // As points, the first key's handle goes from (0, 0) to (0.333333, 2), a slope of 2 /
        // (1/3) = 6, and the second's comes from (0.666667, 4) to (1, 3), a slope of -1 / (1/3) =
        // -3. As rises, the same 2 and -1 stand alone over a third of the second between the keys.
        // The reader has to tell the forms apart by their stride.
        std::string tangents;
    } const cases[] = {
        {"points", FloatSource("it", "-0.333333 0 0.666667 4", 2, 2) + FloatSource("ot", "0.333333 2 1.333333 3", 2, 2)},
        {"rises", FloatSource("it", "0 -1", 2, 1) + FloatSource("ot", "2 0", 2, 1)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(ReadText(AnimationDocument("n/t.X", keys + c.tangents, inputs)))
            << (mReadMessages.empty() ? "" : mReadMessages.front());
        ZFCurve* curve = Found("n")->GetCurrentTakeNode()->GetLclTranslationX();
        ASSERT_EQ(curve->KeyGetCount(), 2);
        EXPECT_NEAR(curve->KeyGetRightDerivative(0), 6.0, 1e-4);
        EXPECT_NEAR(curve->KeyGetLeftDerivative(1), -3.0, 1e-4);
        // The cubic of control values 0, 2, 4, 3 at t = 0.5: (0 + 3*2 + 3*4 + 3) / 8.
        EXPECT_NEAR(curve->Evaluate(vyxtest::Seconds(0.5)), 21.0 / 8.0, 1e-3);
    }
}

TEST_F(ColladaReader, NestedAnimationsAreReadWithoutRecursion)
{
    // A channel at the bottom of 1,000,000 nested animations.
    std::string open, close;
    // At this depth a function calling itself for each level would run out of stack, so the reader
    // has to keep its own list of what is open.
    for (int i = 0; i < 1000000; ++i)
    {
        open += "<animation>";
        close += "</animation>";
    }
    const std::string flat = AnimationDocument("n/t.X", FloatSource("in", "0 1", 2, 1) + FloatSource("out", "5 7", 2, 1), kTimesAndValues);
    // The document is split around its one animation, which ends up innermost. The cut stops at
    // the library's end tag, so the closing tags can go between.
    const size_t at = flat.find("<animation id=\"a\">");
    const size_t end = flat.find("</library_animations>");
    ASSERT_TRUE(ReadText(flat.substr(0, at) + open + flat.substr(at, end - at) + close + flat.substr(end)))
        << (mReadMessages.empty() ? "" : mReadMessages.front());
    // The two keys show that the innermost animation was reached and not just that the nesting did
    // no harm.
    EXPECT_EQ(Found("n")->GetCurrentTakeNode()->GetLclTranslationX()->KeyGetCount(), 2);
}

TEST_F(ColladaReader, BadChannelsWarnOrFail)
{
    const std::string times = FloatSource("in", "0 1", 2, 1);
    const std::string values = FloatSource("out", "5 7", 2, 1);
    // The flag tells the two outcomes apart. A channel whose target cannot be found or understood
    // is dropped with a warning, and the rest of the document is read. A sampler input of unknown
    // meaning or a key time beyond the bound refuses the whole document. The time 1e999 is too
    // large for a double and has to be caught by the same check as 1e8.
    struct Case
    {
        const char* name;
        std::string document;
        bool reads;
        const char* message;
    } const cases[] = {
        {"unknown node", AnimationDocument("nobody/t.X", times + values, kTimesAndValues), true,
         "Warning: node channel not found for animation: nobody/t.X"},
        {"unknown member", AnimationDocument("n/t.W", times + values, kTimesAndValues), true,
         "Warning: unknown target in animation channel: W"},
        {"no slash", AnimationDocument("weights(1)", times + values, kTimesAndValues), true,
         "Warning: unknown animation channel: weights(1)"},
        {"unknown source semantic", AnimationDocument("n/t.X", times + values, kTimesAndValues + "<input semantic=\"SPEED\" source=\"#in\"/>"),
         false, "ERROR: unknown animation source: SPEED"},
        {"time past the bound", AnimationDocument("n/t.X", FloatSource("in", "0 1e8", 2, 1) + values, kTimesAndValues), false,
         "ERROR: key time out of range in animation channel n/t.X"},
        {"time not a number", AnimationDocument("n/t.X", FloatSource("in", "0 1e999", 2, 1) + values, kTimesAndValues), false,
         "ERROR: key time out of range"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Uses EXPECT, so the message is checked also when the outcome was not the one expected.
        EXPECT_EQ(ReadText(c.document), c.reads);
        EXPECT_TRUE(Said(c.message)) << (mReadMessages.empty() ? "" : mReadMessages.front());
    }
}
} // namespace

namespace
{
TEST_F(ColladaSamples, AnimationsOfOtherTools)
{
    if (!vyxtest::HaveColladaSchema()) GTEST_SKIP() << "the COLLADA samples are absent";
    using namespace vyxplugins_200602_ZFCurve;
    // The matrix channel is spread over nine curves, three each for translation, rotation and
    // scaling.
    ASSERT_TRUE(ReadSample("gz_box_nested_animation.dae")) << (mReadMessages.empty() ? "" : mReadMessages.front());
    ZVyxNode* bone = Found("Armature:Bone");
    ASSERT_NE(bone, nullptr);
    ASSERT_STREQ(bone->GetCurrentTakeNodeName(), "Take 001");
    ZVyxTakeNode* take = bone->GetCurrentTakeNode();
    // The whole-matrix channel: every key's matrix is the bone's transform at that time.
    ZFCurve* curves[9] = {take->GetLclTranslationX(), take->GetLclTranslationY(), take->GetLclTranslationZ(),
                          take->GetLclRotationX(),    take->GetLclRotationY(),    take->GetLclRotationZ(),
                          take->GetLclScalingX(),     take->GetLclScalingY(),     take->GetLclScalingZ()};
    const int keys = curves[0]->KeyGetCount();
    EXPECT_GT(keys, 1);
    for (ZFCurve* curve : curves)
    {
        // Every curve must have a key wherever the matrix had one. A curve with fewer would mix
        // values of different times when the transform is put together again.
        ASSERT_EQ(curve->KeyGetCount(), keys);
        EXPECT_EQ(curve->KeyGetInterpolation(0), KFCURVE_INTERPOLATION_LINEAR);
    }
    ExpectVector(ZgeTVector(curves[6]->KeyGetValue(0), curves[7]->KeyGetValue(0), curves[8]->KeyGetValue(0)), ZgeTVector(1, 1, 1),
                 "scaling at the first key");
    // The cube is skinned to the one joint by eight weights, its polylist of 12 polygons.
    ZVyxMesh* cube = MeshOf(Found("Cube"));
    ASSERT_NE(cube, nullptr);
    EXPECT_EQ(cube->GetPolygonCount(), 12);
    // One link to the bone itself, found by comparing pointers: the skin has to refer to the node
    // in this scene and not to a second one made for the joint.
    ASSERT_EQ(cube->GetLinkCount(), 1);
    EXPECT_EQ(cube->GetLink(0)->GetLink(), bone);
    EXPECT_EQ(cube->GetLink(0)->GetControlPointIndicesCount(), 8);

    ASSERT_TRUE(ReadSample("gz_box_with_double_skeleton.dae")) << (mReadMessages.empty() ? "" : mReadMessages.front());
    for (const char* joint : {"Armature:Bone", "Armature:Bone:001", "Armature:Bone:003", "Armature:Bone:004"})
        EXPECT_GT(Found(joint)->GetCurrentTakeNode()->GetLclRotationX()->KeyGetCount(), 1) << joint;
    // "location" channels of a node placed by a matrix move its translation, Bezier keys with
    // two-dimensional tangents.
    ZFCurve* x = Found("Armature")->GetCurrentTakeNode()->GetLclTranslationX();
    // These channels move the armature although the document places it by a matrix, so the reader
    // has to find the translation within that transform.
    ASSERT_EQ(x->KeyGetCount(), 2);
    EXPECT_EQ(x->KeyGetInterpolation(0), KFCURVE_INTERPOLATION_CUBIC);
    EXPECT_NEAR(x->KeyGetValue(0), -1.030722, 1e-5);
    EXPECT_NEAR(x->KeyGetValue(1), -3.303963, 1e-5);
    // The second key is at 0.8333333 s, which is 20 frames at 24 per second.
    EXPECT_NEAR(x->KeyGetTime(1).GetSeconds(), 0.8333333, 1e-6);
}
} // namespace

namespace
{
// The link's (point, weight) pairs as "p:w p:w".
std::string Influences(ZVyxLink* link)
{
    // Gives "0:0.5 1:1" for two points; the %g drops trailing zeros, so whole weights have no
    // decimals. The pairs keep the link's order, which the comparisons depend on.
    std::string text;
    for (int k = 0; k < link->GetControlPointIndicesCount(); ++k)
    {
        char pair[64];
        std::snprintf(pair, sizeof pair, "%s%d:%g", k ? " " : "", link->GetControlPointIndices()[k], link->GetControlPointWeights()[k]);
        text += pair;
    }
    return text;
}

void ExpectSameMatrix(const ZgeAffineMatrix& got, const ZgeAffineMatrix& want, const char* what)
{
    // All sixteen elements count, so a matrix that was transposed on the way differs as soon as it
    // holds a translation.
    for (int k = 0; k < 16; ++k) EXPECT_NEAR(got.mData[k], want.mData[k], 1e-5) << what << " element " << k;
}

TEST_F(ColladaReader, WrittenSkinReadsBackWithWeightsAndBindMatrices)
{
    ZVyxMesh* written = AddSkinnedTriangle();
    ASSERT_TRUE(WriteScene());
    ASSERT_TRUE(ReadBack()) << (mReadMessages.empty() ? "" : mReadMessages.back());
    ZVyxMesh* mesh = MeshOf(Found("Skin"));
    ASSERT_NE(mesh, nullptr);
    // The link without bone and the point of no mesh are not written.
    ASSERT_EQ(mesh->GetLinkCount(), 2);
    // Point 0 is shared by both bones at one half each, and point 1 belongs to "A" alone, so the
    // weights of each point add up to 1.
    const char* const bones[] = {"A", "B"};
    const char* const influences[] = {"0:0.5 1:1", "0:0.5"};
    for (int l = 0; l < 2; ++l)
    {
        SCOPED_TRACE(bones[l]);
        ZVyxLink* link = mesh->GetLink(l);
        ASSERT_EQ(link->GetLink(), Found(bones[l]));
        EXPECT_EQ(Influences(link), influences[l]);
        EXPECT_EQ(link->GetLinkMode(), ZVyxLink::eTOTAL1);
        // The written link without a bone stands first and is left out, so link l as read is link
        // l + 1 as written. The mesh matrix is the same for the whole skin and can be taken from
        // any link.
        ExpectSameMatrix(link->GetTransformLinkMatrix(), written->GetLink(l + 1)->GetTransformLinkMatrix(), "link matrix");
        ExpectSameMatrix(link->GetTransformMatrix(), written->GetLink(0)->GetTransformMatrix(), "mesh matrix");
    }
    // There is a single bind pose for the whole skin, and it has to hold the bone and the skinned
    // mesh's own node.
    ASSERT_EQ(mRead->GetPoseCount(), 1);
    EXPECT_TRUE(mRead->GetPose(0)->IsBindPose());
    EXPECT_GE(mRead->GetPose(0)->Find(Found("A")->GetName()), 0);
    EXPECT_GE(mRead->GetPose(0)->Find(Found("Skin")->GetName()), 0);
}

// "Rig" at (0, 10, 0) holds "Skin" at (1, 0, 0) turned 90 degrees about Z, bound where it
// stands to the bone "A" at (0, 5, 0). A point (x, y, z) of the mesh stands in the world at
// (1 - y, 10 + x, z), through its node and through its bind shape alike.
TEST_F(ColladaReader, WrittenSkinOnAMovedNodeKeepsItsNodeAndItsPointsInTheWorld)
{
    ZVyxNode* rig = AddNode("Rig");
    rig->SetDefaultLclTranslation(ZgeTVector(0, 10, 0));
    ZVyxMesh* written = AddTriangle("Skin");
    ZVyxNode* skin = written->GetNode();
    // Puts the mesh's node below the rig. A skin read back under the scene's root would lose the
    // rig's move by 10, which the check of the parent further down looks for.
    ASSERT_TRUE(rig->AddChild(skin));
    skin->SetDefaultLclTranslation(ZgeTVector(1, 0, 0));
    skin->SetDefaultLclRotation(ZgeTVector(0, 0, 90));
    ZVyxNode* bone = AddBone("A");
    bone->SetDefaultLclTranslation(ZgeTVector(0, 5, 0));
    ZVyxLink* link = AddLink(written, bone, {{0, 1.0}, {1, 1.0}, {2, 1.0}});
    // Both bind matrices are taken from the global transforms, so the rig, the mesh's node and the
    // bone must have their places before this.
    link->SetTransformMatrix(skin->GetGlobalFromDefaultTake());
    link->SetTransformLinkMatrix(bone->GetGlobalFromDefaultTake());
    ASSERT_TRUE(WriteScene());
    ASSERT_TRUE(ReadBack()) << (mReadMessages.empty() ? "" : mReadMessages.back());

    ZVyxNode* got = Found("Skin");
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(got->GetParent(), Found("Rig"));
    ExpectVector(got->GetDefaultLclTranslation(), ZgeTVector(1, 0, 0), "translation");
    ExpectVector(got->GetDefaultLclRotation(), ZgeTVector(0, 0, 90), "rotation");
    ZVyxMesh* mesh = MeshOf(got);
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(mesh->GetControlPointCount(), 3);
    ASSERT_EQ(mesh->GetLinkCount(), 1);
    const ZgeAffineMatrix global = got->GetGlobalFromDefaultTake();
    const ZgeAffineMatrix bindShape = mesh->GetLink(0)->GetTransformMatrix();
    // The third point (2, 1, 0) by the formula above: x = 1 - 1 = 0, y = 10 + 2 = 12 and z = 0.
    const ZgeTVector world[] = {ZgeTVector(1, 10, 0), ZgeTVector(1, 11, 0), ZgeTVector(0, 12, 0)};
    for (int i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(i);
        ExpectVector(global.TransformPoint(mesh->GetControlPoints()[i]), world[i], "point through its node");
        // The second way leaves the node out: the bind shape alone must lead to the same place. If
        // the node's transform were built into the points and kept on the node too, one of the two
        // checks would fail.
        ExpectVector(bindShape.TransformPoint(mesh->GetControlPoints()[i]), world[i], "point through its bind shape");
    }
}

TEST_F(ColladaReader, WrittenMorphReadsBackAsShapesWithTheirWeightCurve)
{
    ZFCurve* weight = AddMorphedTriangle();
    ASSERT_NE(weight, nullptr);
    // The first shape has a fixed weight and the second a curve, so both ways of giving a weight
    // are covered by one mesh. Channels count in percent.
    MeshOf(mScene->GetRootNode()->FindChild("Face", true))->SetDefaultShapeChannel(0, 40.0);
    ASSERT_TRUE(WriteScene());
    ASSERT_TRUE(ReadBack()) << (mReadMessages.empty() ? "" : mReadMessages.back());
    // The nodes that only showed the targets are gone.
    EXPECT_EQ(Tree(mRead->GetRootNode()), "RootNode(Face)");
    ZVyxMesh* mesh = MeshOf(Found("Face"));
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(mesh->GetShapeCount(), 2);
    EXPECT_STREQ(mesh->GetShapeName(0), "smile");
    EXPECT_STREQ(mesh->GetShapeName(1), "blink");
    ExpectVector(mesh->GetShape(1)->GetControlPoints()[1], ZgeTVector(0, 4, 0), "shape point");
    // A default channel of 40 percent is written as the weight 0.4.
    EXPECT_NEAR(mesh->GetDefaultShapeChannel(0), 40.0, 1e-4);
    EXPECT_NEAR(mesh->GetDefaultShapeChannel(1), 0.0, 1e-6);
    // Asks for channel 1, "blink", on the node's current take. The curve is in percent on both
    // sides, so a factor of 100 lost between file and scene would show at once.
    ZFCurve* read = mesh->GetShapeChannelCurve(Found("Face")->GetCurrentTakeNode(), 1);
    ASSERT_NE(read, nullptr);
    ASSERT_EQ(read->KeyGetCount(), 2);
    for (double t : {0.0, 0.5, 1.0})
        EXPECT_NEAR(read->Evaluate(vyxtest::Seconds(t)), weight->Evaluate(vyxtest::Seconds(t)), 1e-3) << t;
}

// A document of a triangle "g", its controller "c" (the given content) and node "n" instancing
// it beside the joints "j0" and "j1".
std::string ControllerDocument(const std::string& controller, const std::string& geometries = "")
{
    // The controllers stand before the geometries they refer to, so the reader has to resolve
    // references to things further down. The joint "j1" also has the sid "s1", which lets a skin
    // name it in either way.
    return kHead + "<unit meter=\"0.01\"/><up_axis>Y_UP</up_axis></asset><library_controllers><controller id=\"c\">" +
           controller +
           "</controller></library_controllers><library_geometries><geometry id=\"g\"><mesh>"
           "<source id=\"p\"><float_array id=\"pa\" count=\"9\">0 0 0 1 0 0 0 1 0</float_array>"
           "<technique_common><accessor source=\"#pa\" count=\"3\" stride=\"3\"/></technique_common></source>"
           "<vertices id=\"v\"><input semantic=\"POSITION\" source=\"#p\"/></vertices>"
           "<triangles count=\"1\"><input semantic=\"VERTEX\" source=\"#v\" offset=\"0\"/><p>0 1 2</p></triangles></mesh></geometry>" +
           geometries +
           "</library_geometries><library_visual_scenes><visual_scene id=\"vs\"><node id=\"j0\" type=\"JOINT\">"
           "<node id=\"j1\" sid=\"s1\" type=\"JOINT\"/></node><node id=\"n\"><instance_controller url=\"#c\"/></node>"
           "</visual_scene></library_visual_scenes><scene><instance_visual_scene url=\"#vs\"/></scene></COLLADA>";
}

// A skin of the two joints (by sid for the second) with the weights 0.25, 0.75 and 1.
std::string Skin(const std::string& vcount, const std::string& v, const std::string& bindShape = "")
{
    // The inverse bind matrices are plain moves by (0, -2, 0) and (-3, 0, 0), which puts the
    // joints at (0, 2, 0) and (3, 0, 0) when bound. The numbers in v come in pairs of joint index
    // and weight index, as many pairs for a point as its vcount says.
    return "<skin source=\"#g\">" + bindShape +
           "<source id=\"jn\"><Name_array id=\"jna\" count=\"2\">j0 s1</Name_array><technique_common>"
           "<accessor source=\"#jna\" count=\"2\"><param name=\"JOINT\" type=\"name\"/></accessor></technique_common></source>"
           "<source id=\"ib\"><float_array id=\"iba\" count=\"32\">1 0 0 0 0 1 0 -2 0 0 1 0 0 0 0 1 1 0 0 -3 0 1 0 0 0 0 1 0 0 0 0 1"
           "</float_array><technique_common><accessor source=\"#iba\" count=\"2\" stride=\"16\">"
           "<param name=\"TRANSFORM\" type=\"float4x4\"/></accessor></technique_common></source>"
           "<source id=\"w\"><float_array id=\"wa\" count=\"3\">0.25 0.75 1</float_array><technique_common>"
           "<accessor source=\"#wa\" count=\"3\"><param name=\"WEIGHT\" type=\"float\"/></accessor></technique_common></source>"
           "<joints><input semantic=\"JOINT\" source=\"#jn\"/><input semantic=\"INV_BIND_MATRIX\" source=\"#ib\"/></joints>"
           "<vertex_weights count=\"2\"><input semantic=\"JOINT\" source=\"#jn\" offset=\"0\"/>"
           "<input semantic=\"WEIGHT\" source=\"#w\" offset=\"1\"/><vcount>" +
           vcount + "</vcount><v>" + v + "</v></vertex_weights></skin>";
}

TEST_F(ColladaReader, SkinsAndMorphsOfTheSchemasForms)
{
    const std::string skin = ControllerDocument(Skin("2 1", "0 0 1 1 0 2"));
    ExpectSchemaValid(skin);
    ASSERT_TRUE(ReadText(skin)) << (mReadMessages.empty() ? "" : mReadMessages.front());
    ZVyxMesh* mesh = MeshOf(Found("n"));
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(mesh->GetLinkCount(), 2);
    // vcount 2 1 with v 0 0 1 1 0 2: joint 0 takes point 0 (weight 0) and point 1 (weight 2),
    // joint 1 point 0 (weight 1); the second joint is named by its sid.
    EXPECT_EQ(Influences(mesh->GetLink(0)), "0:0.25 1:1");
    EXPECT_EQ(Influences(mesh->GetLink(1)), "0:0.75");
    EXPECT_EQ(mesh->GetLink(1)->GetLink(), Found("j1"));
    // The inverse bind matrix moves by -3 along X, so the joint's own matrix has to move by 3.
    ExpectVector(mesh->GetLink(1)->GetTransformLinkMatrix().GetT(), ZgeTVector(3, 0, 0), "bind of j1");
    // Without bind_shape_matrix the mesh is bound where it is.
    ExpectSameMatrix(mesh->GetLink(0)->GetTransformMatrix(), ZgeAffineMatrix(), "bind shape");

    const std::string morph =
        ControllerDocument("<morph source=\"#g\" method=\"NORMALIZED\"><source id=\"t\"><IDREF_array id=\"ta\" count=\"1\">up</IDREF_array>"
                           "<technique_common><accessor source=\"#ta\" count=\"1\"><param name=\"MORPH_TARGET\" type=\"IDREF\"/>"
                           "</accessor></technique_common></source><source id=\"mw\"><float_array id=\"mwa\" count=\"1\">0.5"
                           "</float_array><technique_common><accessor source=\"#mwa\" count=\"1\"><param name=\"MORPH_WEIGHT\" "
                           "type=\"float\"/></accessor></technique_common></source><targets><input semantic=\"MORPH_TARGET\" "
                           "source=\"#t\"/><input semantic=\"MORPH_WEIGHT\" source=\"#mw\"/></targets></morph>",
                           "<geometry id=\"up\"><mesh><source id=\"q\"><float_array id=\"qa\" count=\"9\">0 0 1 1 0 1 0 1 1"
                           "</float_array><technique_common><accessor source=\"#qa\" count=\"3\" stride=\"3\"/></technique_common>"
                           "</source><vertices id=\"qv\"><input semantic=\"POSITION\" source=\"#q\"/></vertices></mesh></geometry>");
    ExpectSchemaValid(morph);
    ASSERT_TRUE(ReadText(morph)) << (mReadMessages.empty() ? "" : mReadMessages.front());
    mesh = MeshOf(Found("n"));
    // A node that only shows the target goes once, whatever it instances after that.
    const size_t nodeEnd = morph.find("<node id=\"n\">");
    // The extra node instances the target geometry twice. A reader that noted it once for each
    // instance would try to remove it twice.
    ASSERT_TRUE(ReadText(morph.substr(0, nodeEnd) +
                         "<node id=\"shown\"><instance_geometry url=\"#up\"/><instance_geometry url=\"#up\"/></node>" +
                         morph.substr(nodeEnd)))
        << (mReadMessages.empty() ? "" : mReadMessages.front());
    EXPECT_EQ(Found("shown"), nullptr);
    mesh = MeshOf(Found("n"));
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(mesh->GetShapeCount(), 1);
    EXPECT_STREQ(mesh->GetShapeName(0), "up");
    // The third point of the target lies at z = 1 where the base has z = 0, so this value can come
    // from the target alone.
    ExpectVector(mesh->GetShape(0)->GetControlPoints()[2], ZgeTVector(0, 1, 1), "target point");
}

// A morph of the targets (ids of geometries "up" and "down") with their weights.
std::string MorphDocument(const std::string& targets, const std::string& weights, int count)
{
    // The two targets differ in one number: the third point lies at z = 1 in "up" and at z = -1 in
    // "down", while the base has it at 0. The count applies to target names and weights alike.
    const std::string n = std::to_string(count);
    std::string geometries;
    for (const char* id : {"up", "down"})
        geometries += std::string("<geometry id=\"") + id + "\"><mesh><source id=\"" + id + "q\"><float_array id=\"" + id +
                      "qa\" count=\"9\">0 0 1 1 0 1 0 1 " + (id[0] == 'u' ? "1" : "-1") +
                      "</float_array><technique_common><accessor source=\"#" + id +
                      "qa\" count=\"3\" stride=\"3\"/></technique_common></source><vertices id=\"" + id +
                      "qv\"><input semantic=\"POSITION\" source=\"#" + id + "q\"/></vertices></mesh></geometry>";
    return ControllerDocument("<morph source=\"#g\" method=\"NORMALIZED\"><source id=\"t\"><IDREF_array id=\"ta\" count=\"" + n + "\">" +
                                  targets + "</IDREF_array><technique_common><accessor source=\"#ta\" count=\"" + n +
                                  "\"><param name=\"MORPH_TARGET\" type=\"IDREF\"/></accessor></technique_common></source>"
                                  "<source id=\"mw\"><float_array id=\"mwa\" count=\"" + n + "\">" + weights +
                                  "</float_array><technique_common><accessor source=\"#mwa\" count=\"" + n +
                                  "\"><param name=\"MORPH_WEIGHT\" type=\"float\"/></accessor></technique_common></source>"
                                  "<targets><input semantic=\"MORPH_TARGET\" source=\"#t\"/><input semantic=\"MORPH_WEIGHT\" "
                                  "source=\"#mw\"/></targets></morph>",
                              geometries);
}

// The weights give the shapes' default channels (in percent); a target named again weighs the
// sum of its entries, as the blend adds every entry.
TEST_F(ColladaReader, MorphWeightsAndRepeatedTargets)
{
    // "up up down" with 0.5, 0.75 and 1 gives "up" 1.25, so 125 percent, which is not cut at 100.
    // "down up down down" gives "down" 0.1 + 0.3 + 0.4 = 0.8. The shapes stand in the order in
    // which their names first appear, so "down" comes first there.
    struct Case
    {
        const char* name;
        std::string targets, weights;
        int count;
        std::vector<std::string> shapes;
        std::vector<double> defaults;
        const char* warning;
    } const cases[] = {
        {"two targets", "up down", "0.5 0.25", 2, {"up", "down"}, {50.0, 25.0}, nullptr},
        {"a target twice", "up up down", "0.5 0.75 1", 3, {"up", "down"}, {125.0, 100.0}, nullptr},
        {"a target twice at a quarter", "up up", "0.25 0.25", 2, {"up"}, {50.0}, nullptr},
        {"a target three times", "down up down down", "0.1 0.2 0.3 0.4", 4, {"down", "up"}, {80.0, 20.0}, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string text = MorphDocument(c.targets, c.weights, c.count);
        ExpectSchemaValid(text);
        ASSERT_TRUE(ReadText(text)) << (mReadMessages.empty() ? "" : mReadMessages.front());
        ZVyxMesh* mesh = MeshOf(Found("n"));
        ASSERT_NE(mesh, nullptr);
        ASSERT_EQ(mesh->GetShapeCount(), static_cast<int>(c.shapes.size()));
        for (int i = 0; i < mesh->GetShapeCount(); ++i)
        {
            EXPECT_EQ(mesh->GetShapeName(i), c.shapes[i]);
            EXPECT_NEAR(mesh->GetDefaultShapeChannel(i), c.defaults[i], 1e-4);
        }
        // The z that marks the geometry of the last shape, which shows that the shape's points
        // belong to its name.
        const double last = c.shapes.back() == "up" ? 1.0 : -1.0;
        ExpectVector(mesh->GetShape(c.shapes.size() - 1)->GetControlPoints()[2], ZgeTVector(0, 1, last), "last target point");
        if (c.warning) { EXPECT_TRUE(Said(c.warning)); }
        // The blend by hand: base + sum of weight * (target - base) over the entries, against
        // base + channel * (shape - base) over the shapes read.
        const ZgeTVector base = mesh->GetControlPoints()[2];
        std::istringstream targets(c.targets), weights(c.weights);
        std::string target;
        double weight = 0.0, want = base[2], got = base[2];
        // Takes names and weights in step. For "up up down" the entries add 0.5 + 0.75 - 1 = 0.25,
        // and the two shapes read give 1.25 - 1 = 0.25 as well.
        while (targets >> target && weights >> weight)
            want += weight * ((target == "up" ? 1.0 : -1.0) - base[2]);
        for (int i = 0; i < mesh->GetShapeCount(); ++i)
            got += mesh->GetDefaultShapeChannel(i) / 100.0 * (mesh->GetShape(i)->GetControlPoints()[2][2] - base[2]);
        EXPECT_NEAR(got, want, 1e-6);
    }
}

// Entries naming one target, keyed or not: the shape's channel is the sum of their weights at
// every time.
TEST_F(ColladaReader, KeyedWeightsOfOneTargetAdd)
{
    // Entry 0 from 0 to 1 over the first second, entry 1 from 0.2 to 0.6 between 0.5 s and
    // 1.5 s, both linear; entry 2 (the other target) stays at 1.
    auto channel = [](int entry, const char* times, const char* values) {
        // The entry's number is added to every id, so two of these animations can stand in one
        // document. It is also the index in the target "mw(1)", which picks one weight of the
        // array.
        const std::string e = std::to_string(entry);
        return "<animation>" + FloatSource(("i" + e).c_str(), times, 2, 1) +
               FloatSource(("o" + e).c_str(), values, 2, 1) + NameSource(("l" + e).c_str(), "LINEAR LINEAR", 2) +
               "<sampler id=\"s" + e + "\"><input semantic=\"INPUT\" source=\"#i" + e +
               "\"/><input semantic=\"OUTPUT\" source=\"#o" + e + "\"/><input semantic=\"INTERPOLATION\" source=\"#l" +
               e + "\"/></sampler><channel source=\"#s" + e +
               "\" target=\"mw(" + e + ")\"/></animation>";
    };
    // The clamps hold the curve at its first and last value outside its keys. At 1 s the first
    // entry is at 1 and the second at 0.2 + 0.4 * 0.5 = 0.4.
    auto first = [](double t) { return std::clamp(t, 0.0, 1.0); };
    auto second = [](double t) { return 0.2 + 0.4 * std::clamp(t - 0.5, 0.0, 1.0); };
    struct Case
    {
        const char* name;
        std::string animations;
        // An entry without an animation adds its fixed weight from the document: 0.5 for entry 0
        // and 0.75 for entry 1. With both keyed, the fixed weights must not be added on top.
        std::function<double(double)> up; // the weight of "up" at a time
    } const cases[] = {
        {"both keyed", channel(0, "0 1", "0 1") + channel(1, "0.5 1.5", "0.2 0.6"),
         [&](double t) { return first(t) + second(t); }},
        {"the second keyed", channel(1, "0.5 1.5", "0.2 0.6"), [&](double t) { return 0.5 + second(t); }},
        {"the first keyed", channel(0, "0 1", "0 1"), [&](double t) { return first(t) + 0.75; }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::string text = MorphDocument("up up down", "0.5 0.75 1", 3);
        // The animations go in ahead of the visual scenes, as in the other documents here, and
        // therefore stand after the controllers whose weights they drive.
        text.insert(text.find("<library_visual_scenes>"), "<library_animations>" + c.animations + "</library_animations>");
        ASSERT_TRUE(ReadText(text)) << AllMessages();
        ZVyxNode* node = Found("n");
        ZVyxMesh* mesh = MeshOf(node);
        ASSERT_NE(mesh, nullptr);
        ASSERT_EQ(mesh->GetShapeCount(), 2);
        ZFCurve* up = mesh->GetShapeChannelCurve(node->GetCurrentTakeNode(), 0);
        ASSERT_NE(up, nullptr);
        // The samples pass through stretches where one entry moves, where both do and where
        // neither does. The keys of the two entries lie at different times, so adding them key by
        // key would be wrong between 0 and 1.5 s.
        for (double t = 0.0; t <= 2.0; t += 0.125)
            EXPECT_NEAR(up->Evaluate(vyxtest::Seconds(t)), 100.0 * c.up(t), 1e-3) << "at " << t;
    }
}

// A refused read takes out of the caller's scene what it had added: its nodes and bind poses.
TEST_F(ColladaReader, ARefusedReadLeavesTheCallersSceneAsItWas)
{
    // A document that is good up to its sampler, so that the nodes are in the scene by the time
    // the read is refused.
    const std::string unknownSemantic =
        AnimationDocument("n/t.X", FloatSource("in", "0 1", 2, 1) + FloatSource("out", "5 7", 2, 1),
                          kTimesAndValues + "<input semantic=\"OTHER\" source=\"#in\"/>");
    struct Case
    {
        const char* name;
        std::string document;
    } const cases[] = {
        {"unknown sampler semantic", unknownSemantic},
        {"skin and its bind pose, then an unknown sampler semantic", ControllerDocument(Skin("2 1", "0 0 1 1 0 2"))},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::string document = c.document;
        // The skin's document has no animation yet. It gets the faulty one from the first row, and
        // its node gets the translate element that the channel names. The 13 is the length of the
        // node's opening tag.
        if (document.find("<skin") != std::string::npos)
        {
            // The animations are read after the skins have made their bind pose.
            document.replace(document.find("<node id=\"n\">"), 13, "<node id=\"n\"><translate sid=\"t\">0 0 0</translate>");
            const size_t animation = unknownSemantic.find("<library_animations>");
            document.insert(document.find("<library_visual_scenes>"),
                            unknownSemantic.substr(animation, unknownSemantic.find("<library_visual_scenes>") - animation));
        }
        vyxtest::Spill(PathOf("refused.dae"), document);
        if (mRead) mManager->DestroyScene(mRead, true);
        // Sets up the scene by hand instead of using ReadBack, because the point is what becomes
        // of a node that was in the scene before the read.
        mRead = mManager->CreateScene();
        ZVyxNode* keep = mManager->CreateNode("Keep");
        mRead->GetRootNode()->AddChild(keep);
        ZVyxReaderCollada reader(mManager);
        ASSERT_TRUE(reader.FileOpen(PathOf("refused.dae").c_str()));
        ZStreamOptions* options = reader.GetReadOptions(true);
        EXPECT_FALSE(reader.Read(mRead, options));
        options->Destroy();
        // "Keep" must still be there and must be alone: the clean-up takes out the document's
        // nodes without touching the caller's.
        EXPECT_EQ(Tree(mRead->GetRootNode()), "RootNode(Keep)");
        EXPECT_EQ(mRead->GetPoseCount(), 0);
        // The general line alone would not tell the caller why, so the status text has to say more
        // than that.
        EXPECT_STRNE(reader.GetStatusText(), "ERROR: Unable to parse xml/dae file");
    }
}

// The older "library type=..." form holds the same items as the libraries of their own names.
TEST_F(ColladaReader, LibrariesOfTheOlderTypedForm)
{
    // Every library used here has the older tag, except the visual scenes. The texture names its
    // image directly and not through a sampler, and the physics library stands for a type that the
    // reader passes over.
    const std::string text =
        kHead + "<unit meter=\"0.01\"/><up_axis>Y_UP</up_axis></asset>"
                "<library type=\"IMAGE\"><image id=\"img\"><init_from>a.png</init_from></image></library>"
                "<library type=\"MATERIAL\"><material id=\"mat\"><instance_effect url=\"#fx\"/></material></library>"
                "<library type=\"EFFECT\"><effect id=\"fx\"><profile_COMMON><technique sid=\"t\"><phong><diffuse>"
                "<texture texture=\"img\" texcoord=\"uv\"/></diffuse></phong></technique></profile_COMMON></effect></library>"
                "<library type=\"GEOMETRY\"><geometry id=\"g\"><mesh><source id=\"p\"><float_array id=\"pa\" count=\"9\">"
                "0 0 0 4 0 0 0 4 0</float_array><technique_common><accessor source=\"#pa\" count=\"3\" stride=\"3\"/>"
                "</technique_common></source><vertices id=\"v\"><input semantic=\"POSITION\" source=\"#p\"/></vertices>"
                "<triangles count=\"1\" material=\"s\"><input semantic=\"VERTEX\" source=\"#v\" offset=\"0\"/><p>0 1 2</p>"
                "</triangles></mesh></geometry></library>"
                "<library type=\"CAMERA\"><camera id=\"cam\"><optics><technique_common><perspective><yfov>30</yfov>"
                "</perspective></technique_common></optics></camera></library>"
                "<library type=\"LIGHT\"><light id=\"lamp\"><technique_common><point><color>1 1 1</color></point>"
                "</technique_common></light></library>"
                "<library type=\"PHYSICS\"/>"
                "<library type=\"ANIMATION\"><animation id=\"a\">" +
        FloatSource("in", "0 1", 2, 1) + FloatSource("out", "5 7", 2, 1) +
        "<sampler id=\"s\">" + kTimesAndValues +
        "</sampler><channel source=\"#s\" target=\"n/t.X\"/></animation></library>"
        "<library_visual_scenes><visual_scene id=\"vs\"><node id=\"n\"><translate sid=\"t\">1 2 3</translate>"
        "<instance_geometry url=\"#g\"><bind_material><technique_common><instance_material symbol=\"s\" target=\"#mat\"/>"
        "</technique_common></bind_material></instance_geometry></node><node id=\"c\"><instance_camera url=\"#cam\"/></node>"
        "<node id=\"l\"><instance_light url=\"#lamp\"/></node></visual_scene></library_visual_scenes>"
        "<scene><instance_visual_scene url=\"#vs\"/></scene></COLLADA>";
    ASSERT_TRUE(ReadText(text)) << mStatusText;
    ZVyxMesh* mesh = MeshOf(Found("n"));
    ASSERT_NE(mesh, nullptr);
    // The point comes from the geometry library, the texture from three others together: material,
    // effect and image. Each check below therefore needs the links between libraries to work as
    // they do in the newer form.
    ExpectVector(mesh->GetControlPoints()[1], ZgeTVector(4, 0, 0), "point 1");
    ZVyxLayerElementTexture* textures = mesh->GetLayer(0)->GetTextures();
    ASSERT_NE(textures, nullptr);
    EXPECT_EQ(std::string(textures->GetDirectArray().GetAt(0)->GetFileName()), PathOf("a.png"));
    EXPECT_EQ(Found("c")->GetNodeAttribute()->GetAttributeType(), ZVyxNodeAttribute::eCAMERA);
    EXPECT_EQ(Found("l")->GetNodeAttribute()->GetAttributeType(), ZVyxNodeAttribute::eLIGHT);
    // The animation moves X from the node's 1 to 7 at one second, which shows that its library was
    // read too.
    EXPECT_NEAR(Found("n")->GetCurrentTakeNode()->GetLclTranslationX()->Evaluate(vyxtest::Seconds(1.0)), 7.0, 1e-4);
    EXPECT_TRUE(Said("Warning: structure library is deprecated in Collada 1.4."));
    EXPECT_TRUE(Said("Warning: library type not supported: library PHYSICS"));
}

TEST_F(ColladaReader, BadControllersFailTheRead)
{
    // Three weights allow the indices 0 to 2 and two joints 0 and 1, so 3 and 2 are the first bad
    // ones. A vcount of 2 2 asks for eight numbers where v has six. A vcount of 2147483647 asks
    // for twice as many numbers, more than a 32-bit int holds, so the comparison must not overflow
    // into agreement. The row with the bare "ERROR: " checks that the read fails with a message,
    // without fixing its wording.
    const std::vector<FailingRead> cases = {
        {"weight index one past the weights", ControllerDocument(Skin("2 1", "0 0 1 1 0 3")), "index out of range in the vertex weights"},
        {"joint index one past the joints", ControllerDocument(Skin("2 1", "0 0 2 1 0 2")), "index out of range in the vertex weights"},
        {"vcount past v", ControllerDocument(Skin("2 2", "0 0 1 1 0 2")), "vcount and v of a skin do not agree"},
        {"count of 2^31", ControllerDocument(Skin("2147483647", "0 0")), "vcount and v of a skin do not agree"},
        {"no source", ControllerDocument("<extra/>"), "ERROR: Controller is missing a source"},
        {"unknown geometry", ControllerDocument("<morph source=\"#none\"><targets/></morph>"), "ERROR: "},
        {"missing joints", ControllerDocument("<skin source=\"#g\"><vertex_weights count=\"0\"/></skin>"),
         "<joints> node not found in controller\n"},
    };
    ExpectFailures(cases);
}
} // namespace

namespace
{
TEST(DaeImageFiles, NamesFromInitFrom)
{
    // An absolute file URI gives the same name twice and ignores the folder. The host "localhost"
    // is dropped, and "C|" is an old spelling of "C:". A relative URI is joined to "/docs/", after
    // "./" is taken off and escapes are decoded, "%23" being "#". In "100%.png" no two hex digits
    // follow the percent sign, and "a%2" ends after one, so both stay as they are.
    struct Case
    {
        const char* uri;
        const char* file;
        const char* relative;
    } const cases[] = {
        {"file:///C|/maps/wood.tga", "C:/maps/wood.tga", "C:/maps/wood.tga"},
        {"file:///C:/maps/wood.tga", "C:/maps/wood.tga", "C:/maps/wood.tga"},
        {"file:///home/me/wood.tga", "/home/me/wood.tga", "/home/me/wood.tga"},
        {"file://localhost/home/me/wood.tga", "/home/me/wood.tga", "/home/me/wood.tga"},
        {"./wood.tga", "/docs/wood.tga", "wood.tga"},
        {"maps/my%20wood%231.png", "/docs/maps/my wood#1.png", "maps/my wood#1.png"},
        // A bad escape stays as written.
        {"maps/100%.png", "/docs/maps/100%.png", "maps/100%.png"},
        {"maps/a%2", "/docs/maps/a%2", "maps/a%2"},
    };
    for (const Case& c : cases)
    {
        // Filled by the call below as its second result. It is made anew for each row, so a name
        // left from the row before cannot pass.
        DaeText relative;
        EXPECT_EQ(DaeImageFileName(c.uri, "/docs/", relative), c.file) << c.uri;
        EXPECT_EQ(relative, c.relative) << c.uri;
    }
}
} // namespace
