// COLLADA documents refused late, after their materials, textures, nodes, skin links and bind
// poses were made: through the importer and through the reader, each refusal says what and
// where and leaves the caller's scene and manager as they were.
#include "sdk/formats/collada/ZColladaFormat.h"
#include "sdk/formats/collada/ZVyxReaderCollada.h"
#include "sdk/formats/vyx/ZVyxFormat.h"
#include "tests/support/ReadCensus.h"
#include "tests/support/TempFiles.h"

#include <gtest/gtest.h>

namespace
{
using namespace vyxplugins_200602;

// A textured material on a triangle "g" shown by node "Plain", and skinned to joints "j0" and
// "j1" by controller "skin" on node "Body"; the rows add a controller, a node and animations.
std::string ColladaRefusalDocument(const std::string& controller, const std::string& node,
                                   const std::string& animations)
{
    // The three arguments land at fixed places: controller after "skin" in the controller library,
    // animations between the controllers and the visual scenes, node last in the scene after
    // "Body". Each must be whole elements or empty, since it is joined in unchecked. Counts inside
    // the text must agree by hand: the bind array holds 32 numbers, two joints of 16, and the
    // pairs "0 0 1 0 1 0" bind point 0 to "j0" and points 1 and 2 to "j1", each with weight entry
    // 0.
    return "<?xml version=\"1.0\"?>\n<COLLADA xmlns=\"http://www.collada.org/2005/11/COLLADASchema\" "
           "version=\"1.4.1\"><asset><unit meter=\"0.01\"/><up_axis>Y_UP</up_axis></asset>"
           "<library_images><image id=\"img\"><init_from>wood.png</init_from></image></library_images>"
           "<library_effects><effect id=\"fx\"><profile_COMMON>"
           "<newparam sid=\"surf\"><surface type=\"2D\"><init_from>img</init_from></surface></newparam>"
           "<newparam sid=\"samp\"><sampler2D><source>surf</source></sampler2D></newparam>"
           "<technique sid=\"t\"><lambert><diffuse><texture texture=\"samp\" "
           "texcoord=\"uv\"/></diffuse></lambert>"
           "</technique></profile_COMMON></effect></library_effects>"
           "<library_materials><material id=\"wood\"><instance_effect "
           "url=\"#fx\"/></material></library_materials>"
           "<library_geometries><geometry id=\"g\"><mesh>"
           "<source id=\"p\"><float_array id=\"pa\" count=\"9\">0 0 0 1 0 0 0 1 0</float_array>"
           "<technique_common><accessor source=\"#pa\" count=\"3\" stride=\"3\"/></technique_common></source>"
           "<vertices id=\"v\"><input semantic=\"POSITION\" source=\"#p\"/></vertices>"
           "<triangles count=\"1\" material=\"front\"><input semantic=\"VERTEX\" source=\"#v\" offset=\"0\"/>"
           "<p>0 1 2</p></triangles></mesh></geometry></library_geometries>"
           "<library_controllers><controller id=\"skin\"><skin source=\"#g\">"
           "<source id=\"jn\"><Name_array id=\"jna\" count=\"2\">j0 j1</Name_array><technique_common>"
           "<accessor source=\"#jna\" count=\"2\"><param name=\"JOINT\" "
           "type=\"name\"/></accessor></technique_common>"
           "</source><source id=\"ib\"><float_array id=\"iba\" count=\"32\">1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1 "
           "1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1</float_array><technique_common><accessor source=\"#iba\" "
           "count=\"2\" "
           "stride=\"16\"><param name=\"TRANSFORM\" "
           "type=\"float4x4\"/></accessor></technique_common></source>"
           "<source id=\"w\"><float_array id=\"wa\" count=\"1\">1</float_array><technique_common>"
           "<accessor source=\"#wa\" count=\"1\"><param name=\"WEIGHT\" "
           "type=\"float\"/></accessor></technique_common>"
           "</source><joints><input semantic=\"JOINT\" source=\"#jn\"/><input semantic=\"INV_BIND_MATRIX\" "
           "source=\"#ib\"/></joints><vertex_weights count=\"3\"><input semantic=\"JOINT\" source=\"#jn\" "
           "offset=\"0\"/>"
           "<input semantic=\"WEIGHT\" source=\"#w\" offset=\"1\"/><vcount>1 1 1</vcount><v>0 0 1 0 1 0</v>"
           "</vertex_weights></skin></controller>" +
           controller + "</library_controllers>" + animations +
           "<library_visual_scenes><visual_scene id=\"vs\"><node id=\"j0\" type=\"JOINT\"><node id=\"j1\" "
           "type=\"JOINT\"/></node><node id=\"Plain\"><translate sid=\"t\">0 0 "
           "0</translate><instance_geometry url=\"#g\"><bind_material><technique_common>"
           "<instance_material symbol=\"front\" target=\"#wood\"/></technique_common></bind_material>"
           "</instance_geometry></node><node id=\"Twin\"><instance_geometry url=\"#g\"><bind_material>"
           "<technique_common><instance_material symbol=\"front\" target=\"#wood\"/></technique_common>"
           "</bind_material></instance_geometry></node><node id=\"Body\"><instance_controller url=\"#skin\"><bind_material>"
           "<technique_common><instance_material symbol=\"front\" target=\"#wood\"/></technique_common>"
           "</bind_material></instance_controller></node>" +
           node +
           "</visual_scene></library_visual_scenes><scene><instance_visual_scene "
           "url=\"#vs\"/></scene></COLLADA>";
}

struct ColladaRefusalRow
{
    // Serves as the trace label and as the file's stem, so "matrix" is written to matrix.dae;
    // names must differ and be fit for a file name.
    const char* name;
    std::string document;
    // The full text expected, prefix and offending name included, so rewording a message in the
    // reader means changing it here too.
    const char* reason;
};

// Builds the rows anew on each call; the range loops keep the returned vector alive until they
// end.
std::vector<ColladaRefusalRow> ColladaRefusalRows()
{
    // The morph's base "#g" exists and its weight is well formed; the target list names "nothing",
    // which is the id of no geometry, and that name comes back in the expected reason.
    const std::string morph =
        "<controller id=\"morph\"><morph source=\"#g\" method=\"NORMALIZED\"><source id=\"t\">"
        "<IDREF_array id=\"ta\" count=\"1\">nothing</IDREF_array><technique_common><accessor source=\"#ta\" "
        "count=\"1\"><param name=\"MORPH_TARGET\" type=\"IDREF\"/></accessor></technique_common></source>"
        "<source id=\"mw\"><float_array id=\"mwa\" count=\"1\">0.5</float_array><technique_common>"
        "<accessor source=\"#mwa\" count=\"1\"><param name=\"MORPH_WEIGHT\" type=\"float\"/></accessor>"
        "</technique_common></source><targets><input semantic=\"MORPH_TARGET\" source=\"#t\"/>"
        "<input semantic=\"MORPH_WEIGHT\" source=\"#mw\"/></targets></morph></controller>";
    // The channel target "Plain/t.X" fits the translate with sid "t" on node "Plain", and the
    // source "s-in" exists, so the input semantic SPEED, which COLLADA samplers do not define, is
    // left as the ground for refusal.
    const std::string animation =
        "<library_animations><animation id=\"a\"><source id=\"s-in\"><float_array id=\"s-in-a\" count=\"1\">0"
        "</float_array></source><sampler id=\"s\"><input semantic=\"INPUT\" source=\"#s-in\"/>"
        "<input semantic=\"SPEED\" source=\"#s-in\"/></sampler><channel source=\"#s\" target=\"Plain/t.X\"/>"
        "</animation></library_animations>";
    return {
        {"matrix", ColladaRefusalDocument("", "<node id=\"Bad\"><matrix>1 2 3</matrix></node>", ""),
         "ERROR: matrix of node Model::Bad holds fewer than 16 numbers"},
        {"morph",
         ColladaRefusalDocument(morph, "<node id=\"Face\"><instance_controller url=\"#morph\"/></node>", ""),
         "ERROR: morph target nothing is no geometry of the document"},
        {"animation", ColladaRefusalDocument("", "", animation), "ERROR: unknown animation source: SPEED"},
        {"root", "<?xml version=\"1.0\"?>\n<scene><node/></scene>\n",
         "ERROR: the root element is <scene> on line 2, not <COLLADA>: no COLLADA document"},
    };
}

class ColladaRefusal : public vyxtest::TempFileTest
{
protected:
    void SetUp() override
    {
        mManager = ZVyxSdkManager::Create();
        mScene = mManager->CreateScene();
    }
    // Destroying the manager is the whole cleanup: neither mScene nor the further scene made by
    // the first test is destroyed on its own.
    void TearDown() override { mManager->Destroy(); }
    ZVyxSdkManager* mManager = nullptr;
    ZVyxScene* mScene = nullptr;
};

TEST_F(ColladaRefusal, ALateRefusalSaysWhereAndLeavesTheSceneAndManagerAsTheyWere)
{
    // Neither registration takes a manager, so what they set up is not bound to this test's
    // objects; the test ends with the standard registration alone.
    RegisterStandardFormats();
    RegisterColladaFormat();
    // Furnished before the first refusal, so that there is earlier content a refused read could
    // damage; the next test covers the empty case.
    vyxtest::FurnishForCensus(mManager, mScene);
    // The document of the rows, whole: read, it makes what the rows refuse late.
    const std::string sound = PathOf("sound.dae");
    // With all three additions empty this is the control: once it reads, a refusal of the matrix,
    // morph or animation row comes from the piece that row adds.
    vyxtest::Spill(sound, ColladaRefusalDocument("", "", ""));
    // A scene of its own keeps mScene as furnished, while the manager is shared and the rows below
    // run against it with this scene still in place.
    ZVyxScene* read = mManager->CreateScene();
    const std::string empty = vyxtest::ReadCensus(mManager, read);
    ASSERT_EQ(vyxtest::CensusImport(mManager, read, sound), "read");
    // Shows that the census notices what a read makes; if it did not, comparing it before and
    // after a refusal would prove nothing.
    ASSERT_NE(vyxtest::ReadCensus(mManager, read), empty);
    // Plain and its twin share a mesh, which a refused read must take out once.
    ZVyxNode* plain = read->GetRootNode()->FindChild("Plain", true);
    ZVyxNode* twin = read->GetRootNode()->FindChild("Twin", true);
    // The mesh is checked for null as well, since two missing meshes would compare equal on the
    // next line.
    ASSERT_TRUE(plain && twin && plain->GetMesh());
    EXPECT_EQ(plain->GetMesh(), twin->GetMesh());
    for (const ColladaRefusalRow& row : ColladaRefusalRows())
    {
        SCOPED_TRACE(row.name);
        const std::string path = PathOf(std::string(row.name) + ".dae");
        vyxtest::Spill(path, row.document);
        // A new reader for each row, so that no status of an earlier refusal can pass for this
        // one's.
        ZVyxReaderCollada reader(mManager);
        vyxtest::ExpectRefusedWhole(mManager, mScene, reader, path, row.reason);
    }
    RegisterStandardFormats();
}

// The same rows into a manager that holds nothing but the scene read into: what the read made
// goes whatever the manager held before it (no material, no texture, no node).
TEST_F(ColladaRefusal, ALateRefusalLeavesABareManagerBare)
{
    RegisterStandardFormats();
    RegisterColladaFormat();
    for (const ColladaRefusalRow& row : ColladaRefusalRows())
    {
        SCOPED_TRACE(row.name);
        // Each row gets its own manager, so leftovers of one row can neither hide nor cause a
        // failure in the next.
        ZVyxSdkManager* bare = ZVyxSdkManager::Create();
        ZVyxScene* scene = bare->CreateScene();
        // The zero counts are the precondition of this test: they hold after the scene is made and
        // before anything is read.
        ASSERT_EQ(bare->GetMaterialCount(), 0);
        ASSERT_EQ(bare->GetTextureCount(), 0);
        const std::string path = PathOf(std::string(row.name) + ".dae");
        vyxtest::Spill(path, row.document);
        {
            // The inner block ends the reader's life before the manager it was built on is
            // destroyed.
            ZVyxReaderCollada reader(bare);
            vyxtest::ExpectRefusedWhole(bare, scene, reader, path, row.reason);
        }
        bare->Destroy();
    }
    RegisterStandardFormats();
}

TEST_F(ColladaRefusal, NoSceneToReadIntoSaysSo)
{
    // The document is the sound one, so the null scene is what remains to be refused.
    vyxtest::Spill(PathOf("sound.dae"), ColladaRefusalDocument("", "", ""));
    // The reader is used directly here, without the importer, and so the test registers no
    // formats.
    ZVyxReaderCollada reader(mManager);
    // Opening has to succeed first, or the failure below could come from the file and not from the
    // missing scene.
    ASSERT_TRUE(reader.FileOpen(PathOf("sound.dae").c_str()));
    ZStreamOptions* options = reader.GetReadOptions(true);
    EXPECT_FALSE(reader.Read(nullptr, options));
    // Compared in full, and unlike the reasons of the rows it has no "ERROR: " in front. The text
    // names two cases, of which the null scene is the one tried here.
    EXPECT_STREQ(reader.GetStatusText(),
                 "No scene to read into: the scene given is null or has no root node");
    // The options stay with the caller when the read fails, so they are released here.
    ZVyxIO::DestroyStreamOptions(options);
}
} // namespace
