// What a written COLLADA document means to a reader that follows the schema, and how it reads
// back: morph methods, a skin over a morph, camera angles, texture names and node names.
#include "tests/sdk/formats/collada/ColladaWriterFixture.h"

#include "sdk/fcurve/ZFCurve.h"
#include "sdk/formats/collada/ZVyxReaderCollada.h"
#include "sdk/formats/exchange/ZExchangeNames.h"
#include "sdk/scene/ZVyxTakeNode.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include <unistd.h>

using namespace vyxplugins_200602;
using namespace vyxplugins_200602_ZBaselib;

namespace
{
class ColladaMeaning : public vyxtest::ColladaWriterFixture
{
protected:
    ZVyxNode* ReadNode(const char* name) const { return mRead->GetRootNode()->FindChild(name, true); }
};

void ExpectMeaningPoint(const ZgeTVector& got, const ZgeTVector& expected, const char* what)
{
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(got[c], expected[c], 1e-9) << what << " component " << c;
}

// A triangle "g" (0 0 0, 1 0 0, 0 1 0) morphed towards "t" (every point raised by 1 in z) at
// weight 1, under the given method attribute and asset contributor.
std::string MeaningMorphDocument(const std::string& method, const std::string& contributor)
{
    auto geometry = [](const char* id, const char* points) {
        return std::string("<geometry id=\"") + id + "\"><mesh><source id=\"" + id + "p\"><float_array id=\"" + id +
               "pa\" count=\"9\">" + points + "</float_array><technique_common><accessor source=\"#" + id +
               "pa\" count=\"3\" stride=\"3\"><param name=\"X\" type=\"float\"/><param name=\"Y\" type=\"float\"/>"
               "<param name=\"Z\" type=\"float\"/></accessor></technique_common></source><vertices id=\"" + id +
               "v\"><input semantic=\"POSITION\" source=\"#" + id + "p\"/></vertices><triangles count=\"1\">"
               "<input semantic=\"VERTEX\" source=\"#" + id + "v\" offset=\"0\"/><p>0 1 2</p></triangles></mesh></geometry>";
    };
    return "<?xml version=\"1.0\"?>\n<COLLADA xmlns=\"http://www.collada.org/2005/11/COLLADASchema\" version=\"1.4.1\">"
           "<asset>" + contributor + "<created>2026-01-01T00:00:00Z</created><modified>2026-01-01T00:00:00Z</modified>"
           "<unit meter=\"0.01\"/><up_axis>Y_UP</up_axis></asset><library_controllers><controller id=\"m\"><morph source=\"#g\"" +
           method +
           "><source id=\"mt\"><IDREF_array id=\"mta\" count=\"1\">t</IDREF_array><technique_common><accessor source=\"#mta\" "
           "count=\"1\"><param name=\"MORPH_TARGET\" type=\"IDREF\"/></accessor></technique_common></source><source id=\"mw\">"
           "<float_array id=\"mwa\" count=\"1\">1</float_array><technique_common><accessor source=\"#mwa\" count=\"1\">"
           "<param name=\"MORPH_WEIGHT\" type=\"float\"/></accessor></technique_common></source><targets>"
           "<input semantic=\"MORPH_TARGET\" source=\"#mt\"/><input semantic=\"MORPH_WEIGHT\" source=\"#mw\"/></targets>"
           "</morph></controller></library_controllers><library_geometries>" +
           geometry("g", "0 0 0 1 0 0 0 1 0") + geometry("t", "0 0 1 0 0 1 0 0 1") +
           "</library_geometries><library_visual_scenes><visual_scene id=\"vs\"><node id=\"n\"><instance_controller url=\"#m\"/>"
           "</node></visual_scene></library_visual_scenes><scene><instance_visual_scene url=\"#vs\"/></scene></COLLADA>";
}

// NORMALIZED targets (the schema's default) are whole shapes, RELATIVE ones offsets from the
// base; what this project wrote under RELATIVE before (whole shapes) reads as it always did.
TEST_F(ColladaMeaning, MorphTargetsReadByTheirMethod)
{
    const std::string ours = "<contributor><authoring_tool>VYX COLLADA exporter</authoring_tool></contributor>";
    struct Case
    {
        const char* name;
        std::string method, contributor;
        double x; // of the shape's point 1: the target gives (0, 0, 1), the base (1, 0, 0)
    } const cases[] = {
        {"no method", "", "", 0.0},
        {"normalized", " method=\"NORMALIZED\"", "", 0.0},
        {"relative: offsets added to the base", " method=\"RELATIVE\"", "", 1.0},
        {"relative, by this project's earlier writer", " method=\"RELATIVE\"", ours, 0.0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string text = MeaningMorphDocument(c.method, c.contributor);
        if (vyxtest::HaveColladaSchema())
        {
            xmlDoc* doc = xmlReadMemory(text.data(), static_cast<int>(text.size()), nullptr, nullptr, XML_PARSE_NONET);
            EXPECT_EQ(vyxtest::ColladaSchemaErrors(doc), "");
            xmlFreeDoc(doc);
        }
        vyxtest::Spill(PathOf("morph.dae"), text);
        ASSERT_TRUE(ReadBack("morph.dae")) << AllMessages();
        ZVyxMesh* mesh = ReadNode("n") ? ReadNode("n")->GetMesh() : nullptr;
        ASSERT_NE(mesh, nullptr);
        ASSERT_EQ(mesh->GetShapeCount(), 1);
        ExpectMeaningPoint(mesh->GetShape(0)->GetControlPoints()[1], ZgeTVector(c.x, 0, 1), "point 1");
        EXPECT_EQ(AllMessages().find("Warning: Morph"), std::string::npos) << AllMessages();
    }
}

// A written morph holds whole target shapes and says so: at weight 1 a schema reader gets the
// target, not base plus target.
TEST_F(ColladaMeaning, WrittenMorphIsNormalized)
{
    ASSERT_NE(AddMorphedTriangle(), nullptr);
    ASSERT_TRUE(WriteScene());
    ExpectValid();
    EXPECT_EQ(Text("//c:controller[@id='Face-lib-morph']/c:morph/@method"), "NORMALIZED");
    ASSERT_TRUE(ReadBack());
    ZVyxMesh* mesh = ReadNode("Face")->GetMesh();
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(mesh->GetShapeCount(), 2);
    ExpectMeaningPoint(mesh->GetShape(1)->GetControlPoints()[1], ZgeTVector(0, 4, 0), "blink point 1");
}

// A mesh with links and shapes: the skin deforms the morph, the node instances the skin, and
// both come back.
TEST_F(ColladaMeaning, SkinOverAMorphKeepsBoth)
{
    ZVyxMesh* mesh = AddSkinnedTriangle();
    ZVyxShape* shape = mManager->CreateShape();
    shape->InitControlPoints(3);
    shape->GetControlPoints()[1] = ZgeTVector(0, 4, 0, 0);
    ASSERT_GE(mesh->AddShape(shape, "smile"), 0);
    mesh->SetDefaultShapeChannel(0, 25.0);
    ASSERT_TRUE(WriteScene());
    ExpectValid();
    EXPECT_EQ(Text("//c:controller[@id='SkinController']/c:skin/@source"), "#Skin-lib-morph");
    EXPECT_EQ(Text("//c:controller[@id='Skin-lib-morph']/c:morph/@source"), "#Skin-lib");
    EXPECT_EQ(Text("//c:node[@id='Skin']/c:instance_controller/@url"), "#SkinController");
    ASSERT_TRUE(ReadBack()) << AllMessages();
    ZVyxMesh* read = ReadNode("Skin") ? ReadNode("Skin")->GetMesh() : nullptr;
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->GetLinkCount(), 2);
    ASSERT_EQ(read->GetShapeCount(), 1);
    EXPECT_STREQ(read->GetShapeName(0), "smile");
    EXPECT_NEAR(read->GetDefaultShapeChannel(0), 25.0, 1e-4);
    ExpectMeaningPoint(read->GetShape(0)->GetControlPoints()[1], ZgeTVector(0, 4, 0), "smile point 1");
    ExpectMeaningPoint(read->GetControlPoints()[2], ZgeTVector(2, 1, 0), "base point 2");
}

// A camera's angle comes back as the angle of its aperture mode, static or keyed; a 4:3 film
// tells a horizontal 45 degrees from a vertical one by 57.8 against 45.
TEST_F(ColladaMeaning, CameraAnglesKeepTheirMeaning)
{
    struct Case
    {
        const char* name;
        ZVyxCamera::ECameraApertureMode mode;
        double angle;
        bool keyed;
        const char* element; // the angle the document holds
    } const cases[] = {
        {"Horizontal", ZVyxCamera::eHORIZONTAL, 45.0, false, "xfov"},
        {"Vertical", ZVyxCamera::eVERTICAL, 45.0, false, "yfov"},
        {"KeyedHorizontal", ZVyxCamera::eHORIZONTAL, 45.0, true, "xfov"},
        {"KeyedVertical", ZVyxCamera::eVERTICAL, 30.0, true, "yfov"},
    };
    for (const Case& c : cases)
    {
        ZVyxCamera* camera = mManager->CreateCamera();
        ZVyxNode* node = AddNode(c.name);
        node->SetNodeAttribute(camera);
        camera->SetApertureWidth(1.2);
        camera->SetApertureHeight(0.9);
        camera->SetApertureMode(c.mode);
        camera->SetFieldOfView(c.angle);
    }
    // The take's nodes are made for the nodes there are.
    ASSERT_TRUE(mScene->CreateTake("Take 001") && mScene->SetCurrentTake("Take 001"));
    for (const Case& c : cases)
        if (c.keyed)
        {
            ZVyxTakeNode* take = mScene->GetRootNode()->FindChild(c.name, true)->GetCurrentTakeNode();
            vyxtest::AddKey(take->GetFieldOfView(), 0.0, static_cast<float>(c.angle));
            vyxtest::AddKey(take->GetFieldOfView(), 1.0, 60.0f);
        }
    // Two angles at once: both written, no ratio beside them.
    ZVyxCamera* both = mManager->CreateCamera();
    AddNode("Both")->SetNodeAttribute(both);
    both->SetApertureMode(ZVyxCamera::eHORIZONTAL_AND_VERTICAL);
    both->SetFieldOfViewX(50.0);
    both->SetFieldOfViewY(40.0);
    ASSERT_TRUE(WriteScene());
    ExpectValid();
    EXPECT_EQ(Text("//c:camera[@id='Both-lib']//c:xfov"), "50.000000");
    EXPECT_EQ(Text("//c:camera[@id='Both-lib']//c:yfov"), "40.000000");
    ASSERT_TRUE(ReadBack()) << AllMessages();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string camera = std::string("//c:camera[@id='") + c.name + "-lib']//c:perspective/c:";
        EXPECT_EQ(Count(camera + "xfov") + Count(camera + "yfov"), 1u);
        EXPECT_EQ(Count(camera + c.element), 1u);
        ZVyxNode* node = ReadNode(c.name);
        ASSERT_NE(node, nullptr);
        ZVyxCamera* read = node->GetCamera();
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->GetApertureMode(), c.mode);
        EXPECT_NEAR(read->GetDefaultFieldOfView(), c.angle, 1e-5);
        if (!c.keyed) continue;
        ZFCurve* curve = node->GetCurrentTakeNode() ? node->GetCurrentTakeNode()->GetFieldOfView() : nullptr;
        ASSERT_NE(curve, nullptr);
        ASSERT_EQ(curve->KeyGetCount(), 2);
        EXPECT_NEAR(curve->Evaluate(vyxtest::Seconds(0.0)), c.angle, 1e-5);
        EXPECT_NEAR(curve->Evaluate(vyxtest::Seconds(1.0)), 60.0, 1e-5);
    }
    ZVyxCamera* read = ReadNode("Both") ? ReadNode("Both")->GetCamera() : nullptr;
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->GetApertureMode(), ZVyxCamera::eHORIZONTAL_AND_VERTICAL);
    EXPECT_NEAR(read->GetDefaultFieldOfViewX(), 50.0, 1e-5);
    EXPECT_NEAR(read->GetDefaultFieldOfViewY(), 40.0, 1e-5);
}

// A texture named relative to the working folder is written so that the document finds it:
// relative to the document's folder beneath it, else absolute; read back, it names the file.
TEST_F(ColladaMeaning, RelativeTextureNamesFollowTheDocument)
{
    namespace fs = std::filesystem;
    for (const char* folder : {"textures", "out/sub/maps"}) fs::create_directories(PathOf(folder));
    vyxtest::Spill(PathOf("textures/wood.png"), "png");
    vyxtest::Spill(PathOf("out/sub/maps/near.png"), "png");
    ZVyxMesh* mesh = AddCube("Box");
    mesh->CreateLayer();
    ZVyxLayerElementTexture* textures = mesh->GetLayer(0)->GetOrCreateTextures();
    textures->SetMappingMode(eALL_SAME);
    const char* const names[][2] = {{"wood", "textures/wood.png"}, {"near", "./out/sub/maps/near.png"}};
    for (const auto& name : names)
    {
        ZVyxTexture* texture = mManager->CreateTexture(name[0]);
        texture->SetFileName(name[1]);
        texture->SetMaterialMode(1);
        textures->GetDirectArray().Add(texture);
    }
    char old[4096];
    ASSERT_NE(getcwd(old, sizeof old), nullptr);
    ASSERT_EQ(chdir(PathOf("").c_str()), 0);
    const bool written = WriteScene("out/sub/geometry.dae");
    ASSERT_EQ(chdir(old), 0);
    ASSERT_TRUE(written);
    ExpectValid();
    const std::string home = fs::path(PathOf("")).lexically_normal().generic_string();
    EXPECT_EQ(Text("//c:image[@id='wood-image']/c:init_from"), "file://" + home + "textures/wood.png");
    EXPECT_EQ(Text("//c:image[@id='near-image']/c:init_from"), "maps/near.png");
    // The textures the read makes follow the written ones in the manager.
    const int before = mManager->GetTextureCount();
    ASSERT_TRUE(ReadBack("out/sub/geometry.dae")) << AllMessages();
    int found = 0;
    for (int i = before; i < mManager->GetTextureCount(); ++i)
    {
        const std::string file = mManager->GetTexture(i)->GetFileName();
        SCOPED_TRACE(file);
        EXPECT_TRUE(fs::exists(file));
        ++found;
    }
    EXPECT_EQ(found, 2);
}

// Letters of any script stay in ids and names; what an NCName cannot hold is escaped and the
// reader gives every name back as it was.
TEST_F(ColladaMeaning, NamesComeBackAsTheyWere)
{
    struct Case
    {
        const char* name;
        const char* id;
    } const cases[] = {
        {"B\xC3\xB8ne_\xC3\xA9", "B\xC3\xB8ne_\xC3\xA9"},
        {"\xE8\x8A\x82\xE7\x82\xB9", "\xE8\x8A\x82\xE7\x82\xB9"},
        {"My Box", "My_x0020_Box"},
        {"a-b:c", "a_x002D_b_x003A_c"},
        {"1st", "_x0031_st"},
        {"x_x0041_y", "x_x005F_x0041_y"},
        {"Caf\xC3\xA9 #2", "Caf\xC3\xA9_x0020__x0023_2"},
        // Past U+FFFF the escape takes eight digits.
        {"a\xF0\x9F\x98\x80", "a_x0001F600_"},
    };
    ZVyxNode* parent = nullptr;
    for (const Case& c : cases)
    {
        parent = AddNode(c.name, parent);
        parent->SetNodeAttribute(mManager->CreateSkeleton());
    }
    ASSERT_TRUE(WriteScene());
    ExpectValid();
    ASSERT_TRUE(ReadBack()) << AllMessages();
    ZVyxNode* node = mRead->GetRootNode();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(Count(std::string("//c:node[@id='") + c.id + "' and @name='" + c.id + "']"), 1u);
        ASSERT_EQ(node->GetChildCount(), 1);
        node = node->GetChild(0);
        EXPECT_STREQ(node->GetNameWithoutPrefix().Buffer(), c.name);
    }
    // A document without the writer's mark reads as before: each "_" a namespace mark, no
    // escape decoded.
    std::string text = vyxtest::Slurp(PathOf("scene.dae"));
    const size_t mark = text.find("<extra>");
    ASSERT_NE(mark, std::string::npos);
    text.erase(mark, text.find("</extra>") + 8 - mark);
    vyxtest::Spill(PathOf("unmarked.dae"), text);
    ASSERT_TRUE(ReadBack("unmarked.dae")) << AllMessages();
    EXPECT_NE(ReadNode("My:x0020:Box"), nullptr);
}
} // namespace

namespace
{
// Names that are not UTF-8 (read from a file of another code page) leave as the Windows-1252
// they most likely are: the document stays UTF-8 and reads back.
TEST_F(ColladaMeaning, NamesThatAreNotUtf8AreWrittenAsWindows1252)
{
    AddNode("Caf\xE9")->SetNodeAttribute(mManager->CreateSkeleton());
    AddNode("\x80 Box")->SetNodeAttribute(mManager->CreateSkeleton());
    ASSERT_TRUE(WriteScene());
    const std::string text = vyxtest::Slurp(PathOf("scene.dae"));
    EXPECT_TRUE(exchangenames::IsUtf8(text.c_str()));
    ExpectValid();
    ASSERT_TRUE(ReadBack()) << AllMessages();
    ZVyxNode* root = mRead->GetRootNode();
    ASSERT_EQ(root->GetChildCount(), 2);
    EXPECT_STREQ(root->GetChild(0)->GetNameWithoutPrefix().Buffer(), "Caf\xC3\xA9");
    EXPECT_STREQ(root->GetChild(1)->GetNameWithoutPrefix().Buffer(), "\xE2\x82\xAC Box");
}
} // namespace
