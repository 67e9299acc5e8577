#include "sdk/formats/collada/ZVyxReaderCollada.h"

#include "sdk/scene/ZVyxLayer.h"
#include "sdk/scene/ZVyxSkeleton.h"
#include "sdk/scene/ZVyxTakeInfo.h"
#include "tests/sdk/formats/collada/ColladaWriterFixture.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace vyxplugins_200602;
using namespace vyxplugins_200602_ZBaselib;

namespace
{
const std::string kHead = "<?xml version=\"1.0\"?>\n<COLLADA xmlns=\"http://www.collada.org/2005/11/COLLADASchema\" "
                          "version=\"1.4.1\"><asset><created>2026-01-01T00:00:00Z</created>"
                          "<modified>2026-01-01T00:00:00Z</modified>";

// A document of the asset's unit and up axis and one visual scene of the given nodes.
std::string Document(const std::string& nodes, const std::string& asset = "<unit meter=\"0.01\"/><up_axis>Y_UP</up_axis>")
{
    return kHead + asset + "</asset><library_visual_scenes><visual_scene id=\"vs\">" + nodes +
           "</visual_scene></library_visual_scenes><scene><instance_visual_scene url=\"#vs\"/></scene></COLLADA>";
}

class ColladaReader : public vyxtest::ColladaWriterFixture
{
protected:
    void TearDown() override
    {
        if (mRead) mManager->DestroyScene(mRead, true);
        ColladaWriterFixture::TearDown();
    }

    // Reads the file into mRead; the reader's messages go to mReadMessages.
    bool ReadBack(const std::string& name = "scene.dae")
    {
        if (mRead) mManager->DestroyScene(mRead, true);
        mRead = mManager->CreateScene();
        ZVyxReaderCollada reader(mManager);
        bool ok = reader.FileOpen(PathOf(name).c_str());
        ZStreamOptions* options = ok ? reader.GetReadOptions(true) : nullptr;
        ok = ok && reader.Read(mRead, options);
        if (options) options->Destroy();
        mErrorCode = reader.GetStatusCode();
        mReadMessages.clear();
        for (int i = 0; i < reader.GetMessages().GetCount(); ++i)
            mReadMessages.emplace_back(reader.GetMessages().GetStringAt(i)->Buffer());
        reader.FileClose();
        return ok;
    }
    bool ReadText(const std::string& text)
    {
        vyxtest::Spill(PathOf("hand.dae"), text);
        return ReadBack("hand.dae");
    }
    ZVyxNode* Found(const char* name) const { return mRead->GetRootNode()->FindChild(name, true); }
    bool Said(const std::string& piece) const
    {
        for (const std::string& m : mReadMessages)
            if (m.find(piece) != std::string::npos) return true;
        return false;
    }

    ZVyxScene* mRead = nullptr;
    int mErrorCode = -1;
    std::vector<std::string> mReadMessages;
};

std::string Name(ZVyxNode* node)
{
    return node->GetNameWithoutPrefix().Buffer();
}

void ExpectVector(const ZgeTVector& got, const ZgeTVector& want, const char* what)
{
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(got[i], want[i], 1e-5) << what << " " << i;
}

void ExpectSameGlobal(ZVyxNode* got, ZVyxNode* want)
{
    const ZgeAffineMatrix a = want->GetGlobalFromDefaultTake();
    const ZgeAffineMatrix b = got->GetGlobalFromDefaultTake();
    for (int k = 0; k < 16; ++k)
        EXPECT_NEAR(b.mData[k], a.mData[k], 1e-5) << got->GetName() << " global element " << k;
}

struct NodeCase
{
    const char* name;
    ZgeTVector translation, rotation, scaling, rotationPivot, scalingPivot, rotationOffset, preRotation;
};

TEST_F(ColladaReader, WrittenNodesReadBackWithTheirGlobalTransformsAndPivots)
{
    const ZgeTVector zero(0, 0, 0), one(1, 1, 1);
    const NodeCase cases[] = {
        {"Plain", zero, zero, one, zero, zero, zero, zero},
        {"Moved", ZgeTVector(1, -2, 3.5), zero, one, zero, zero, zero, zero},
        {"Turned", zero, ZgeTVector(10, 20, 30), one, zero, zero, zero, zero},
        {"TurnedY", zero, ZgeTVector(0, 45, 0), one, zero, zero, zero, zero},
        {"Scaled", ZgeTVector(1, 2, 3), ZgeTVector(0, 0, 15), ZgeTVector(2, 0.5, 3), zero, zero, zero, zero},
        {"Pivoted", ZgeTVector(1, 0, 0), ZgeTVector(30, 0, 60), ZgeTVector(2, 2, 2), ZgeTVector(0.5, 1, -1),
         ZgeTVector(1, 2, 3), ZgeTVector(0.25, 0, 0), zero},
        {"Oriented", zero, ZgeTVector(5, 0, 0), one, zero, zero, zero, ZgeTVector(0, 90, -30)},
    };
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
        node->SetRotationActive(true);
    }
    ASSERT_TRUE(WriteScene());
    ASSERT_TRUE(ReadBack()) << (mReadMessages.empty() ? "" : mReadMessages.back());
    // Metres of 0.01 and Y up: no new root.
    ASSERT_EQ(mRead->GetRootNode()->GetChildCount(), 1);
    ZVyxNode* readParent = mRead->GetRootNode()->GetChild(0);
    EXPECT_EQ(Name(readParent), "Parent");
    ASSERT_EQ(readParent->GetChildCount(), static_cast<int>(std::size(cases)));
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        const NodeCase& c = cases[i];
        SCOPED_TRACE(c.name);
        ZVyxNode* got = readParent->GetChild(static_cast<int>(i));
        EXPECT_EQ(Name(got), c.name);
        ExpectVector(got->GetRotationPivot(0), c.rotationPivot, "rotation pivot");
        ExpectVector(got->GetScalingPivot(0), c.scalingPivot, "scaling pivot");
        ExpectVector(got->GetRotationOffset(0), c.rotationOffset, "rotation offset");
        ExpectVector(got->GetPreRotation(0), c.preRotation, "pre-rotation");
        ExpectSameGlobal(got, parent->GetChild(static_cast<int>(i)));
    }
    EXPECT_STREQ(mRead->GetCurrentTakeName(), "Take 001");
}

TEST_F(ColladaReader, JointsBecomeLimbNodesAndOtherNodesNulls)
{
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
    EXPECT_EQ(names, (std::vector<std::string>{"hip", "plain", "node1", "knee2"}));
}

TEST_F(ColladaReader, RotationOrderFollowsTheDocumentsRotations)
{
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
        int order = -1;
        Found("n")->GetRotationOrder(0, order);
        EXPECT_EQ(order, c.order);
    }
}

TEST_F(ColladaReader, RotationAboutOtherAxesWarnsAndChangesNothing)
{
    ASSERT_TRUE(ReadText(Document("<node id=\"n\"><rotate>0 0 -1 30</rotate></node>")));
    ExpectVector(Found("n")->GetDefaultLclRotation(), ZgeTVector(0, 0, 0), "rotation");
    EXPECT_TRUE(Said("Warning: Cannot rotate around this axis: (0.000000, 0.000000, -1.000000)"));
}

TEST_F(ColladaReader, UpAxisAndUnitTurnAndScaleANewRoot)
{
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
        if (!c.newRoot)
        {
            EXPECT_EQ(root->GetChildCount(), 2);
            continue;
        }
        ASSERT_EQ(root->GetChildCount(), 1);
        ZVyxNode* top = root->GetChild(0);
        // The renaming after the read turns the document's "_" into the namespace mark.
        EXPECT_EQ(Name(top), "Vyx:Root");
        EXPECT_EQ(top->GetChildCount(), 2);
        ExpectVector(top->GetDefaultLclRotation(), c.rotation, "rotation");
        ExpectVector(top->GetDefaultLclScaling(), c.scaling, "scaling");
        if (c.warning) { EXPECT_TRUE(Said(c.warning)); }
    }
}

TEST_F(ColladaReader, SchemaFormsOutsideTheNodeTreeWarnInsteadOfFailing)
{
    ASSERT_TRUE(ReadText(kHead +
                         "</asset><library_nodes><node id=\"x\"/></library_nodes><library_visual_scenes>"
                         "<visual_scene id=\"vs\"><node id=\"n\"><instance_node url=\"#x\"/><extra/></node>"
                         "<node id=\"m\"><extra/></node></visual_scene></library_visual_scenes>"
                         "<scene><instance_visual_scene url=\"#vs\"/></scene><extra/></COLLADA>"));
    EXPECT_NE(Found("n"), nullptr);
    EXPECT_TRUE(Said("Warning: library type not supported: library_nodes"));
    int extras = 0;
    for (const std::string& m : mReadMessages) extras += m == "Warning: Extra node is not supported in node";
    EXPECT_EQ(extras, 1);
}

std::string Nested(int depth)
{
    std::string text;
    for (int i = 0; i < depth; ++i) text += "<node>";
    for (int i = 0; i < depth; ++i) text += "</node>";
    return text;
}

TEST_F(ColladaReader, BadDocumentsFailWithAMessage)
{
    struct Case
    {
        const char* name;
        std::string text;
        const char* message;
    } const cases[] = {
        {"not xml", "COLLADA", "not well-formed"},
        {"cut", Document("<node id=\"n\"/>").substr(0, 200), "not well-formed"},
        {"other root", "<?xml version=\"1.0\"?><scene/>", "Unable to parse"},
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
         "ERROR: "},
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
        EXPECT_EQ(mErrorCode, 0);
        EXPECT_TRUE(Said(c.message)) << (mReadMessages.empty() ? "" : mReadMessages.front());
        EXPECT_EQ(mReadMessages.back(), "ERROR: Unable to parse xml/dae file\n");
    }
}

TEST_F(ColladaReader, NestingAtTheLimitReads)
{
    ASSERT_TRUE(ReadText(Document(Nested(ZVyxReaderCollada::kMaxNodeDepth))));
    int depth = 0;
    for (ZVyxNode* node = mRead->GetRootNode(); node->GetChildCount() > 0; node = node->GetChild(0)) ++depth;
    EXPECT_EQ(depth, ZVyxReaderCollada::kMaxNodeDepth);
}

TEST_F(ColladaReader, ReadNeedsAnOpenFileAndOptions)
{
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
    std::string text = Name(node);
    if (node->GetChildCount() == 0) return text;
    text += "(";
    for (int i = 0; i < node->GetChildCount(); ++i) text += (i ? " " : "") + Tree(node->GetChild(i));
    return text + ")";
}

class ColladaSamples : public ColladaReader
{
protected:
    bool ReadSample(const char* name)
    {
        const std::string path = std::string(VYX_SAMPLES_DIR) + "/dae/" + name;
        vyxtest::Spill(PathOf(name), vyxtest::Slurp(path));
        return ReadBack(name);
    }
};

TEST_F(ColladaSamples, OtherToolsDocumentsGiveTheirNodeTrees)
{
    if (!vyxtest::HaveColladaSchema()) GTEST_SKIP() << "the COLLADA samples are absent";
    struct Case
    {
        const char* file;
        const char* tree;
        ZgeTVector rotation, scaling;
    } const cases[] = {
        // Metres, Y up; a node without id or name takes a generated one.
        {"trifans.dae", "RootNode(Vyx:Root(node1))", ZgeTVector(0, 0, 0), ZgeTVector(100, 100, 100)},
        // A unit without meter is in metres.
        {"cube_tristrips.dae", "RootNode(Vyx:Root(sceneRoot(Collada visual scene group(Camera Light Box testCamera pointLight1))))",
         ZgeTVector(-90, 0, 0), ZgeTVector(100, 100, 100)},
        // Centimetres and Y up: no new root.
        {"cts_id_3_lights.dae", "RootNode(testCamera pTorus1 directionalLight1 pointLight1 spotLight1)", {}, {}},
        {"gz_box_nested_animation.dae", "RootNode(Vyx:Root(Armature(Armature:Bone Cube)))", ZgeTVector(-90, 0, 0),
         ZgeTVector(100, 100, 100)},
        {"gz_box_with_double_skeleton.dae",
         "RootNode(Vyx:Root(Camera Armature(Armature:Bone(Armature:Bone:001) Armature:Bone:003(Armature:Bone:004)) Cube))",
         ZgeTVector(-90, 0, 0), ZgeTVector(100, 100, 100)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.file);
        ASSERT_TRUE(ReadSample(c.file)) << (mReadMessages.empty() ? "" : mReadMessages.front());
        EXPECT_EQ(Tree(mRead->GetRootNode()), c.tree);
        ZVyxNode* top = mRead->GetRootNode()->GetChild(0);
        if (Name(top) != "Vyx:Root") continue;
        ExpectVector(top->GetDefaultLclRotation(), c.rotation, "root rotation");
        ExpectVector(top->GetDefaultLclScaling(), c.scaling, "root scaling");
    }
    ASSERT_TRUE(ReadSample("gz_box_with_double_skeleton.dae"));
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
ZVyxMesh* MeshOf(ZVyxNode* node)
{
    ZVyxNodeAttribute* attribute = node ? node->GetNodeAttribute() : nullptr;
    return attribute && attribute->GetAttributeType() == ZVyxNodeAttribute::eMESH ? static_cast<ZVyxMesh*>(attribute) : nullptr;
}

// The polygons as "a b c|d e f".
std::string Polygons(ZVyxMesh* mesh)
{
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
        ASSERT_EQ(mesh->GetPolygonCount(), c.polygons);
        for (int p = 0; p < c.polygons; ++p) ASSERT_EQ(mesh->GetPolygonSize(p), c.sizes) << p;
    }
    ASSERT_TRUE(ReadSample("trifans.dae"));
    ZVyxLayerElementNormal* normals = MeshOf(Found("node1"))->GetLayer(0)->GetNormals();
    ASSERT_NE(normals, nullptr);
    ASSERT_GT(normals->GetDirectArray().GetCount(), 0);
    for (int i = 0; i < normals->GetDirectArray().GetCount(); ++i)
        ExpectVector(normals->GetDirectArray()[i], ZgeTVector(0, 0, 1), "normal");
}

TEST_F(ColladaReader, WrittenMeshReadsBackWithItsPointsAndPolygons)
{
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
        EXPECT_EQ(mesh->GetControlPointCount(), 4);
        EXPECT_EQ(Polygons(mesh), c.polygons);
    }
}

TEST_F(ColladaReader, BadIndicesAndCountsFailTheRead)
{
    const std::string vertex = "<input semantic=\"VERTEX\" source=\"#v\" offset=\"0\"/>";
    const std::string normal = "<input semantic=\"NORMAL\" source=\"#nm\" offset=\"1\"/>";
    struct Case
    {
        const char* name;
        std::string document;
        const char* message;
    } const cases[] = {
        {"index one past the points", MeshDocument("<triangles count=\"1\">" + vertex + "<p>1 2 4</p></triangles>"),
         "index out of range in triangles of g"},
        {"negative index", MeshDocument("<triangles count=\"1\">" + vertex + "<p>-1 2 3</p></triangles>"), "index out of range"},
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
        {"fan of two corners", MeshDocument("<trifans count=\"1\">" + vertex + "<p>0 1</p></trifans>"), "fewer than 3 corners"},
        {"unknown geometry", Document("<node id=\"n\"><instance_geometry url=\"#none\"/></node>"), "Library not found: #none"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(ReadText(c.document));
        EXPECT_TRUE(Said(c.message)) << (mReadMessages.empty() ? "" : mReadMessages.front());
    }
}
} // namespace
