// Documents of the schema's forms that other tools write and the reader once read wrong or
// refused: sources read through their accessors, samplers and surfaces declared on the effect,
// and nodes that show a morph target. Every fixture is checked against the 1.4.1 schema.
#include <libxml/tree.h>

#include "sdk/formats/collada/ZDaeDocument.h"
#include "sdk/formats/collada/ZVyxReaderCollada.h"

#include "sdk/scene/ZVyxLayer.h"
#include "sdk/scene/ZVyxMaterial.h"
#include "sdk/scene/ZVyxMesh.h"
#include "sdk/scene/ZVyxNode.h"
#include "sdk/scene/ZVyxScene.h"
#include "sdk/scene/ZVyxSceneRoot.h"
#include "sdk/scene/ZVyxTexture.h"
#include "tests/sdk/formats/collada/ColladaWriterFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace vyxplugins_200602;
using namespace vyxplugins_200602_ZBaselib;

namespace
{
// Opens the COLLADA element and leaves it open; AsWrittenDocument appends the closing tag. The
// Z-up case below swaps the text "Y_UP" for one of the same length, so that text must stay and
// must not occur earlier in the string.
const std::string kAsWrittenHead =
    "<?xml version=\"1.0\"?>\n<COLLADA xmlns=\"http://www.collada.org/2005/11/COLLADASchema\" version=\"1.4.1\"><asset>"
    "<created>2026-01-01T00:00:00Z</created><modified>2026-01-01T00:00:00Z</modified><unit meter=\"0.01\"/>"
    "<up_axis>Y_UP</up_axis></asset>";

// Libraries, then a visual scene of the nodes.
std::string AsWrittenDocument(const std::string& libraries, const std::string& nodes)
{
    // The libraries go straight after the asset, so a caller passes whole library elements. The
    // instance of "vs" is searched for by its exact text in the test that reads the scene twice;
    // change the two together.
    return kAsWrittenHead + libraries + "<library_visual_scenes><visual_scene id=\"vs\">" + nodes +
           "</visual_scene></library_visual_scenes><scene><instance_visual_scene url=\"#vs\"/></scene></COLLADA>";
}

// Geometry "g": the sources given, vertices "v" of the position source "p", one triangle of the
// extra inputs.
std::string AsWrittenGeometry(const std::string& sources, const std::string& inputs = "", const std::string& p = "0 1 2",
                              const std::string& id = "g")
{
    // From the id "g" come "gv" for the vertices and a reference to "gp", which the sources must
    // declare. The material symbol "s" is the one the bindings below name. An extra input at
    // offset 0 shares the vertex's index, so three numbers in p still serve three corners; an
    // input at offset 1 would need six.
    return "<geometry id=\"" + id + "\"><mesh>" + sources + "<vertices id=\"" + id + "v\"><input semantic=\"POSITION\" source=\"#" +
           id + "p\"/></vertices><triangles count=\"1\" material=\"s\"><input semantic=\"VERTEX\" source=\"#" + id +
           "v\" offset=\"0\"/>" + inputs + "<p>" + p + "</p></triangles></mesh></geometry>";
}

// The counts are fixed at nine numbers in three points, so values must hold exactly nine. The
// array's id is the given id plus "pa": "gpa" for "g", which another source below reads by that
// name.
std::string AsWrittenPositions(const std::string& id = "g", const std::string& values = "0 0 0 1 0 0 0 1 0")
{
    return "<source id=\"" + id + "p\"><float_array id=\"" + id + "pa\" count=\"9\">" + values +
           "</float_array><technique_common><accessor source=\"#" + id +
           "pa\" count=\"3\" stride=\"3\"><param name=\"X\" type=\"float\"/><param name=\"Y\" type=\"float\"/>"
           "<param name=\"Z\" type=\"float\"/></accessor></technique_common></source>";
}

// Keeps one document at a time: the lookups search the scene of the latest read, so pointers they
// gave for one document say nothing of the next.
class ColladaReadAsWritten : public vyxtest::ColladaWriterFixture
{
protected:
    // The document checked against the schema, then read into mRead.
    bool ReadValid(const std::string& text)
    {
        // Without the schema in the samples the check is skipped and the document is still read.
        // With it, a schema error marks the test failed but does not stop it, so the reader's
        // result is seen as well.
        if (vyxtest::HaveColladaSchema())
        {
            // XML_PARSE_NONET keeps the parser from fetching anything over the network. The tree
            // serves the schema check alone and is freed here; the reader parses the file for
            // itself.
            xmlDoc* doc = xmlReadMemory(text.data(), static_cast<int>(text.size()), nullptr, nullptr, XML_PARSE_NONET);
            EXPECT_EQ(vyxtest::ColladaSchemaErrors(doc), "");
            xmlFreeDoc(doc);
        }
        // The reader works from a file, and the place of that file matters: the texture test
        // expects the image's relative path to come back joined to this same directory.
        vyxtest::Spill(PathOf("as-written.dae"), text);
        return ReadBack("as-written.dae");
    }
    // Gives null for a node the reader left out, which the morph target test relies on for "Bare".
    // A read must have succeeded first, as mRead is used unchecked.
    ZVyxNode* Node(const char* name) const { return mRead->GetRootNode()->FindChild(name, true); }
    ZVyxMesh* MeshOfNode(const char* name) const
    {
        // Null stands both for a missing node and for a node without a mesh, so a caller that must
        // tell them apart asks Node as well.
        ZVyxNode* node = Node(name);
        return node ? node->GetMesh() : nullptr;
    }
};

// Each case moves the wanted numbers away from where a plain front-to-back read of the array would
// find them, so a reader that ignores offset, stride or param names gets wrong values.
TEST_F(ColladaReadAsWritten, SourcesAreReadThroughTheirAccessors)
{
    // Points: the accessor starts 3 numbers into its array. Texture coordinates: a stride of 3
    // whose first param has no name, and an accessor reading the positions' array from a source
    // of its own.
    const std::string offsetPositions =
        "<source id=\"gp\"><float_array id=\"gpa\" count=\"12\">100 100 100 0 0 0 1 0 0 0 1 0</float_array><technique_common>"
        "<accessor source=\"#gpa\" count=\"3\" offset=\"3\" stride=\"3\"><param name=\"X\" type=\"float\"/>"
        "<param name=\"Y\" type=\"float\"/><param name=\"Z\" type=\"float\"/></accessor></technique_common></source>";
    // The 9 at the head of each item belongs to the param without a name and must be skipped: 9
    // 0.5 0.25 gives (0.5, 0.25), 9 0 1 gives (0, 1) and 9 0.75 0 gives (0.75, 0).
    const std::string skippedFirst =
        "<source id=\"uv\"><float_array id=\"uva\" count=\"9\">9 0.5 0.25 9 0 1 9 0.75 0</float_array><technique_common>"
        "<accessor source=\"#uva\" count=\"3\" stride=\"3\"><param type=\"float\"/><param name=\"S\" type=\"float\"/>"
        "<param name=\"T\" type=\"float\"/></accessor></technique_common></source>";
    // This source has no array of its own. Its stride of 3 steps over whole positions while two
    // params take the first two numbers of each, so Z is dropped: 0 0 0, 1 0 0, 0 1 0 read as (0,
    // 0), (1, 0), (0, 1).
    const std::string otherArray =
        "<source id=\"uv\"><technique_common><accessor source=\"#gpa\" count=\"3\" stride=\"3\"><param name=\"S\" "
        "type=\"float\"/><param name=\"T\" type=\"float\"/></accessor></technique_common></source>";
    // Both texture coordinate sources carry the id "uv", so this one input fits either; a document
    // may hold just one of them.
    const std::string uvInput = "<input semantic=\"TEXCOORD\" source=\"#uv\" offset=\"0\" set=\"0\"/>";
    struct Case
    {
        const char* name;
        std::string geometry;
        std::vector<ZgeTVector> points;
        // Left empty, it demands that the mesh has no UVs at all, not merely that they go
        // unchecked.
        std::vector<ZgeVector2> uvs; // by corner
    } const cases[] = {
        {"offset", AsWrittenGeometry(offsetPositions), {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {}},
        {"unnamed param", AsWrittenGeometry(AsWrittenPositions() + skippedFirst, uvInput),
         {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0.5, 0.25}, {0, 1}, {0.75, 0}}},
        {"another source's array", AsWrittenGeometry(AsWrittenPositions("g", "0 0 0 1 0 0 0 1 0") + otherArray, uvInput),
         {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 0}, {1, 0}, {0, 1}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(ReadValid(AsWrittenDocument("<library_geometries>" + c.geometry + "</library_geometries>",
                                                "<node id=\"n\"><instance_geometry url=\"#g\"/></node>")))
            << mStatusText;
        ZVyxMesh* mesh = MeshOfNode("n");
        ASSERT_NE(mesh, nullptr);
        // Stops the test on a wrong count, since the loop below indexes the expected points by the
        // mesh's own count.
        ASSERT_EQ(mesh->GetControlPointCount(), static_cast<int>(c.points.size()));
        for (int i = 0; i < mesh->GetControlPointCount(); ++i)
            for (int k = 0; k < 3; ++k) EXPECT_DOUBLE_EQ(mesh->GetControlPoints()[i][k], c.points[i][k]) << "point " << i;
        // A mesh may come back with no layer, so the layer count is asked before layer 0 is
        // touched.
        ZVyxLayerElementUV* uvs = mesh->GetLayerCount() > 0 ? mesh->GetLayer(0)->GetUVs() : nullptr;
        // After this line uvs is null only where c.uvs is empty, and then the loop below makes no
        // pass, so its use of uvs needs no check.
        ASSERT_EQ(uvs != nullptr, !c.uvs.empty());
        for (int corner = 0; corner < static_cast<int>(c.uvs.size()); ++corner)
        {
            // The index array has an entry per corner that points into the direct array. Going
            // through it compares what a corner ends up with, however the reader orders or shares
            // the stored pairs.
            const ZgeVector2 uv = uvs->GetDirectArray().GetAt(uvs->GetIndexArray().GetAt(corner));
            EXPECT_DOUBLE_EQ(uv[0], c.uvs[corner][0]) << "corner " << corner;
            EXPECT_DOUBLE_EQ(uv[1], c.uvs[corner][1]) << "corner " << corner;
        }
    }
}

// An effect of the texture "samp" whose sampler and surface are declared where given; the
// surface made from "img" by init_from or init_planar.
std::string AsWrittenTextureDocument(bool onEffect, bool planar, const std::string& surfaceOf = "img")
{
    // The two forms name the image differently: init_planar by the ref attribute of its child,
    // init_from by its text.
    const std::string init = planar ? "<init_planar><all ref=\"" + surfaceOf + "\"/></init_planar>"
                                    : "<init_from>" + surfaceOf + "</init_from>";
    // The reader has to follow a chain of names: the texture names "samp", the sampler's source
    // names "surf", and the surface names the image's id.
    const std::string params = "<newparam sid=\"surf\"><surface type=\"2D\">" + init +
                               "</surface></newparam><newparam sid=\"samp\"><sampler2D><source>surf</source></sampler2D></newparam>";
    // The same params stand either before profile_COMMON, in the effect's scope, or inside it, in
    // the profile's. The texture's own name does not change, so the lookup must try both scopes.
    const std::string effect = "<effect id=\"fx\">" + (onEffect ? params : "") + "<profile_COMMON>" + (onEffect ? "" : params) +
                               "<technique sid=\"t\"><lambert><diffuse><texture texture=\"samp\" texcoord=\"uv\"/></diffuse>"
                               "</lambert></technique></profile_COMMON></effect>";
    // The node "n" binds the symbol "s" to "mat", which brings the effect and its texture to the
    // mesh. The node "other" has no part in that; it shows that the nodes are still read when the
    // texture fails.
    return AsWrittenDocument(
        "<library_images><image id=\"img\"><init_from>maps/a.png</init_from></image></library_images><library_materials>"
        "<material id=\"mat\"><instance_effect url=\"#fx\"/></material></library_materials><library_effects>" +
            effect + "</library_effects><library_geometries>" + AsWrittenGeometry(AsWrittenPositions()) + "</library_geometries>",
        "<node id=\"n\"><instance_geometry url=\"#g\"><bind_material><technique_common><instance_material symbol=\"s\" "
        "target=\"#mat\"/></technique_common></bind_material></instance_geometry></node><node id=\"other\">"
        "<translate>1 2 3</translate></node>");
}

TEST_F(ColladaReadAsWritten, SamplersAndSurfacesOfTheEffectAndPlanarSurfacesFindTheirImage)
{
    struct Case
    {
        // The names tell where the params are declared, then how the surface is made; the flags
        // repeat this in the same order.
        const char* name;
        bool onEffect, planar;
    } const cases[] = {{"effect, init_from", true, false}, {"effect, init_planar", true, true}, {"profile, init_planar", false, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(ReadValid(AsWrittenTextureDocument(c.onEffect, c.planar))) << mStatusText;
        ZVyxMesh* mesh = MeshOfNode("n");
        ASSERT_NE(mesh, nullptr);
        ZVyxLayerElementTexture* textures = mesh->GetLayer(0)->GetTextures();
        ASSERT_NE(textures, nullptr);
        ASSERT_EQ(textures->GetDirectArray().GetCount(), 1);
        // The document says "maps/a.png"; the texture must hold that path joined to the directory
        // of the document.
        EXPECT_EQ(std::string(textures->GetDirectArray().GetAt(0)->GetFileName()), PathOf("maps/a.png"));
    }
    // A surface of an image the document lacks: the texture is left out and named, the rest reads.
    ASSERT_TRUE(ReadValid(AsWrittenTextureDocument(true, true, "none"))) << mStatusText;
    // The message has to name the image, the texture and the effect, so that a user can find the
    // broken reference in the file.
    EXPECT_NE(AllMessages().find("Warning: Image not found: none (texture samp of effect fx); the texture is left out"), std::string::npos)
        << AllMessages();
    ZVyxMesh* mesh = MeshOfNode("n");
    ASSERT_NE(mesh, nullptr);
    // No texture element may be made for the lost image, while the material that used it must stay
    // on the layer.
    EXPECT_EQ(mesh->GetLayer(0)->GetTextures(), nullptr);
    ASSERT_NE(mesh->GetLayer(0)->GetMaterials(), nullptr);
    EXPECT_STREQ(mesh->GetLayer(0)->GetMaterials()->GetDirectArray().GetAt(0)->GetNameWithoutPrefix().Buffer(), "mat");
    ASSERT_NE(Node("other"), nullptr);
    // The 3 is the last number of the node's translate 1 2 3, so the node was read with its
    // placement, not just created.
    EXPECT_DOUBLE_EQ(Node("other")->GetDefaultLclTranslation()[2], 3.0);
}

TEST_F(ColladaReadAsWritten, NodesShowingAMorphTargetStayUnlessTheyHoldNothingElse)
{
    // "t" is the target of the morph on "m". "Shown" is placed by a translate of its own and
    // "Parent" holds a child: both stay. "Bare" holds nothing but the target: it goes, named.
    const std::string libraries =
        "<library_geometries>" + AsWrittenGeometry(AsWrittenPositions()) +
        AsWrittenGeometry(AsWrittenPositions("t", "0 0 1 1 0 1 0 1 1"), "", "0 1 2", "t") +
        "</library_geometries><library_controllers><controller id=\"c\"><morph source=\"#g\"><source id=\"mt\">"
        "<IDREF_array id=\"mta\" count=\"1\">t</IDREF_array><technique_common><accessor source=\"#mta\" count=\"1\">"
        "<param name=\"MORPH_TARGET\" type=\"IDREF\"/></accessor></technique_common></source><source id=\"mw\">"
        "<float_array id=\"mwa\" count=\"1\">0.5</float_array><technique_common><accessor source=\"#mwa\" count=\"1\">"
        "<param name=\"MORPH_WEIGHT\" type=\"float\"/></accessor></technique_common></source><targets>"
        "<input semantic=\"MORPH_TARGET\" source=\"#mt\"/><input semantic=\"MORPH_WEIGHT\" source=\"#mw\"/></targets>"
        "</morph></controller></library_controllers>";
    ASSERT_TRUE(ReadValid(AsWrittenDocument(
        libraries, "<node id=\"m\"><instance_controller url=\"#c\"/></node><node id=\"Shown\"><translate>5 0 0</translate>"
                   "<instance_geometry url=\"#t\"/></node><node id=\"Parent\"><instance_geometry url=\"#t\"/><node id=\"Child\"/>"
                   "</node><node id=\"Bare\"><instance_geometry url=\"#t\"/></node>")))
        << mStatusText;
    // The morph must keep its target as a shape, whatever becomes of the nodes that show the same
    // geometry.
    ASSERT_NE(MeshOfNode("m"), nullptr);
    EXPECT_EQ(MeshOfNode("m")->GetShapeCount(), 1);
    ZVyxMesh* shown = MeshOfNode("Shown");
    ASSERT_NE(shown, nullptr);
    EXPECT_DOUBLE_EQ(Node("Shown")->GetDefaultLclTranslation()[0], 5.0);
    ASSERT_EQ(shown->GetControlPointCount(), 3);
    // The first point of "t" is (0, 0, 1) and that of "g" is (0, 0, 0), so a Z of 1 proves that
    // the node shows the target and not the base mesh.
    EXPECT_DOUBLE_EQ(shown->GetControlPoints()[0][2], 1.0);
    EXPECT_NE(MeshOfNode("Parent"), nullptr);
    EXPECT_EQ(Node("Bare"), nullptr);
    EXPECT_NE(AllMessages().find("Warning: node Bare shows only the morph target t and is left out"), std::string::npos) << AllMessages();
    // A node that stays must not be named in a warning, so the text is searched for the node and
    // not for one whole message.
    EXPECT_EQ(AllMessages().find("node Shown"), std::string::npos) << AllMessages();
}
} // namespace

namespace
{
// Meshes on the nodes below node, itself included.
int AsWrittenMeshesBelow(ZVyxNode* node)
{
    // Counts by node, so a mesh on two nodes counts twice. AsWrittenMeshesHeld walks the manager's
    // attributes instead; with two nodes of one mesh each, equal results mean that no mesh is held
    // outside the scene.
    int count = node->GetMesh() ? 1 : 0;
    for (int i = 0; i < node->GetChildCount(); ++i) count += AsWrittenMeshesBelow(node->GetChild(i));
    return count;
}

// The meshes the manager holds.
int AsWrittenMeshesHeld(ZVyxSdkManager* manager)
{
    // Takes in the meshes of all scenes of the manager, so callers count before and after a read
    // and compare the difference.
    int count = 0;
    for (int i = 0; i < manager->GetNodeAttributeCount(); ++i)
        if (manager->GetNodeAttribute(i)->GetAttributeType() == ZVyxNodeAttribute::eMESH) ++count;
    return count;
}

std::string AsWrittenBinding(const char* material)
{
    // The symbol must match the material attribute of the triangles in AsWrittenGeometry; the
    // target is the id of a material in the document.
    return std::string("<bind_material><technique_common><instance_material symbol=\"s\" target=\"#") + material +
           "\"/></technique_common></bind_material>";
}

const char* AsWrittenMaterialOf(ZVyxMesh* mesh)
{
    // A null mesh, a missing layer and a missing material all end in an empty text, so a
    // comparison with a name fails cleanly instead of crashing. Only the first material is looked
    // at.
    ZVyxLayerElementMaterial* materials = mesh && mesh->GetLayerCount() > 0 ? mesh->GetLayer(0)->GetMaterials() : nullptr;
    return materials && materials->GetDirectArray().GetCount() > 0 ? materials->GetDirectArray().GetAt(0)->GetNameWithoutPrefix().Buffer()
                                                                    : "";
}
} // namespace

// Nodes instancing a geometry under other bindings get a mesh each; the last is given the library
// mesh itself, the others copies made before it, and the manager keeps no mesh beside the nodes'.
// Under one binding they share a mesh.
TEST_F(ColladaReadAsWritten, InstancesOfOneGeometryShareAMeshUnderOneBinding)
{
    // Both materials use the same plain effect, so their names are all that tells the two bindings
    // apart.
    const std::string looks =
        "<library_materials><material id=\"matA\"><instance_effect url=\"#fx\"/></material><material id=\"matB\">"
        "<instance_effect url=\"#fx\"/></material></library_materials><library_effects><effect id=\"fx\"><profile_COMMON>"
        "<technique sid=\"t\"><lambert/></technique></profile_COMMON></effect></library_effects>";
    const std::string nodes = "<node id=\"a\"><instance_geometry url=\"#g\">" + AsWrittenBinding("matA") +
                              "</instance_geometry></node><node id=\"b\"><translate>1 0 0</translate><instance_geometry "
                              "url=\"#g\">" + AsWrittenBinding("matB") + "</instance_geometry></node>";
    const int before = AsWrittenMeshesHeld(mManager);
    ASSERT_TRUE(ReadValid(AsWrittenDocument(looks + "<library_geometries>" + AsWrittenGeometry(AsWrittenPositions()) +
                                                "</library_geometries>",
                                            nodes)))
        << mStatusText;
    ASSERT_NE(MeshOfNode("a"), nullptr);
    ASSERT_NE(MeshOfNode("b"), nullptr);
    EXPECT_NE(MeshOfNode("a"), MeshOfNode("b"));
    EXPECT_STREQ(AsWrittenMaterialOf(MeshOfNode("a")), "matA");
    EXPECT_STREQ(AsWrittenMaterialOf(MeshOfNode("b")), "matB");
    // Two nodes under two bindings need two meshes: a third would be a library mesh left behind,
    // and one would mean that the bindings were mixed.
    EXPECT_EQ(AsWrittenMeshesHeld(mManager) - before, 2);
    EXPECT_EQ(AsWrittenMeshesBelow(mRead->GetRootNode()), 2);

    // The visual scene read twice (the schema allows it once): each node of the second reading
    // shares the mesh of its twin in the first.
    std::string twice = AsWrittenDocument(looks + "<library_geometries>" + AsWrittenGeometry(AsWrittenPositions()) +
                                              "</library_geometries>",
                                          nodes);
    const std::string once = "<instance_visual_scene url=\"#vs\"/>";
    // The instance is put in front of itself, so the scene element holds it twice. The schema
    // forbids this, which is why the file is spilled and read directly and not through ReadValid.
    twice.insert(twice.find(once), once);
    vyxtest::Spill(PathOf("twice.dae"), twice);
    // The first scene is destroyed before the meshes are counted, so the difference taken later
    // holds only what the second reading makes. The pointer is cleared as its scene is gone.
    mManager->DestroyScene(mRead, true);
    mRead = nullptr;
    const int beforeTwice = AsWrittenMeshesHeld(mManager);
    ASSERT_TRUE(ReadBack("twice.dae")) << mStatusText;
    // The children come in reading order: a, b, a, b. Even places are therefore bound to matA and
    // odd ones to matB, and the twin of child i is child i + 2.
    ASSERT_EQ(mRead->GetRootNode()->GetChildCount(), 4);
    for (int i = 0; i < 4; ++i)
    {
        ZVyxMesh* mesh = mRead->GetRootNode()->GetChild(i)->GetMesh();
        ASSERT_NE(mesh, nullptr) << i;
        EXPECT_EQ(mesh->GetControlPointCount(), 3);
        EXPECT_STREQ(AsWrittenMaterialOf(mesh), i % 2 ? "matB" : "matA");
        // The mesh must list both nodes that carry it, so the sharing is known from the mesh's
        // side too.
        EXPECT_EQ(mesh->GetNodeCount(), 2) << i;
    }
    EXPECT_EQ(mRead->GetRootNode()->GetChild(0)->GetMesh(), mRead->GetRootNode()->GetChild(2)->GetMesh());
    EXPECT_EQ(mRead->GetRootNode()->GetChild(1)->GetMesh(), mRead->GetRootNode()->GetChild(3)->GetMesh());
    // Four nodes but two meshes: the second reading adds none.
    EXPECT_EQ(AsWrittenMeshesHeld(mManager) - beforeTwice, 2);

    // Z up: the reader moves every node below a node that turns the scene, out of the scene and
    // back. The nodes keep sharing, and the scene keeps listing the shared meshes' materials.
    std::string turned = twice;
    // Only the first "Y_UP" is replaced, and that is the up axis in the head.
    turned.replace(turned.find("Y_UP"), 4, "Z_UP");
    vyxtest::Spill(PathOf("turned.dae"), turned);
    ASSERT_TRUE(ReadBack("turned.dae")) << mStatusText;
    // The root now has one child, the node that turns the scene, and the four nodes of the
    // document hang below it.
    ASSERT_EQ(mRead->GetRootNode()->GetChildCount(), 1);
    ZVyxNode* turn = mRead->GetRootNode()->GetChild(0);
    ASSERT_EQ(turn->GetChildCount(), 4);
    EXPECT_EQ(turn->GetChild(0)->GetMesh(), turn->GetChild(2)->GetMesh());
    EXPECT_EQ(turn->GetChild(1)->GetMesh(), turn->GetChild(3)->GetMesh());
    // Four nodes with two shared meshes still give two materials: none is lost when the nodes are
    // moved, and none is listed twice.
    EXPECT_EQ(mRead->GetSceneRoot()->GetMaterialCount(), 2);

    // A geometry a controller deforms stays in the library: the node that instances it last
    // bakes its shear into its own points, not into those the controller's node is given.
    const std::string morph =
        "<library_controllers><controller id=\"c\"><morph source=\"#g\"><source id=\"mt\"><IDREF_array id=\"mta\" "
        "count=\"1\">t</IDREF_array><technique_common><accessor source=\"#mta\" count=\"1\"><param name=\"MORPH_TARGET\" "
        "type=\"IDREF\"/></accessor></technique_common></source><source id=\"mw\"><float_array id=\"mwa\" count=\"1\">0"
        "</float_array><technique_common><accessor source=\"#mwa\" count=\"1\"><param name=\"MORPH_WEIGHT\" type=\"float\"/>"
        "</accessor></technique_common></source><targets><input semantic=\"MORPH_TARGET\" source=\"#mt\"/><input "
        "semantic=\"MORPH_WEIGHT\" source=\"#mw\"/></targets></morph></controller></library_controllers>";
    // The matrix is written row by row, so its first row gives x + y for the new x. Such a shear
    // has no translate, rotate and scale of its own, so it must go into the points.
    ASSERT_TRUE(ReadValid(AsWrittenDocument(
        "<library_geometries>" + AsWrittenGeometry(AsWrittenPositions()) +
            AsWrittenGeometry(AsWrittenPositions("t", "0 0 1 1 0 1 0 1 1"), "", "0 1 2", "t") + "</library_geometries>" + morph,
        "<node id=\"sheared\"><matrix>1 1 0 0 0 1 0 0 0 0 1 0 0 0 0 1</matrix><instance_geometry url=\"#g\"/></node>"
        "<node id=\"m\"><instance_controller url=\"#c\"/></node>")))
        << mStatusText;
    ASSERT_NE(MeshOfNode("sheared"), nullptr);
    ASSERT_NE(MeshOfNode("m"), nullptr);
    EXPECT_DOUBLE_EQ(MeshOfNode("sheared")->GetControlPoints()[2][0], 1.0); // (0, 1, 0) sheared to (1, 1, 0)
    // The same point in the morph's base stays at (0, 1, 0). If the sheared node had been handed
    // the library's mesh, the base would have moved with it.
    EXPECT_DOUBLE_EQ(MeshOfNode("m")->GetControlPoints()[2][0], 0.0);
}

// The accessor's numbers read from the document size nothing: a huge stride, an offset past the
// array and a count past it give no items, never an allocation of their size.
TEST(ColladaAccessorLayout, ItemsOfTheAccessorAndNothingPastTheArray)
{
    struct Case
    {
        const char* name;
        const char* accessor; // attributes and params, the array "a" being 0 1 2 3 4 5 6 7 8 9
        // What DaeReadFloatSource must return. False is expected for a negative offset and for a
        // zero stride; an accessor that merely reaches past the array is read with the items that
        // fit.
        bool read;
        // The stride is that of the values read, not always the attribute: two named params in a
        // stride of 4 leave 2. The count is of whole items within the array: ten numbers at stride
        // 3 give 3, and the last number is dropped.
        int stride, count;
        // For "second and fourth of four", offset 1 puts the first item at 1 2 3 4, of which 2 and
        // 4 are named, and the next at 5 6 7 8, giving 6 and 8. A third would start at 9 and run
        // out. The float2x2 takes four numbers of each five, so 4 and 9 are skipped.
        const char* values; // the items' numbers, one after the other
    } const cases[] = {
        {"whole stride", "count=\"5\" stride=\"2\"", true, 2, 5, "0 1 2 3 4 5 6 7 8 9"},
        {"count past the array", "count=\"1000000000\" stride=\"3\"", true, 3, 3, "0 1 2 3 4 5 6 7 8"},
        {"huge stride", "count=\"1000000000\" stride=\"2147483647\"", true, 2147483647, 0, ""},
        {"offset past the array", "count=\"3\" offset=\"2000000000\" stride=\"1\"", true, 1, 0, ""},
        {"negative offset", "count=\"3\" offset=\"-1\" stride=\"1\"", false, 0, 0, ""},
        {"offset, no params", "count=\"3\" offset=\"1\" stride=\"3\"", true, 3, 3, "1 2 3 4 5 6 7 8 9"},
        {"zero stride", "count=\"3\" stride=\"0\"", false, 0, 0, ""},
        {"second and fourth of four", "count=\"3\" offset=\"1\" stride=\"4\"><param type=\"float\"/><param name=\"A\" "
                                      "type=\"float\"/><param/><param name=\"B\" type=\"float\"/></accessor",
         true, 2, 2, "2 4 6 8"},
        {"a matrix param", "count=\"2\" stride=\"5\"><param name=\"M\" type=\"float2x2\"/></accessor", true, 4, 2,
         "0 1 2 3 5 6 7 8"},
        {"params past the stride", "count=\"4\" stride=\"2\"><param name=\"S\" type=\"float\"/><param name=\"T\" "
                                   "type=\"float\"/><param name=\"P\" type=\"float\"/></accessor",
         true, 2, 4, "0 1 2 3 4 5 6 7"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::string accessor = std::string("<accessor source=\"#a\" ") + c.accessor;
        // Cases with params end in "</accessor" and lack just the closing bracket, which the text
        // below supplies. The others end in a quote and need the slash first to become an empty
        // element.
        if (accessor.back() != 'r') accessor += "/";
        const std::string text = "<source id=\"s\"><float_array id=\"a\" count=\"10\">0 1 2 3 4 5 6 7 8 9</float_array>"
                                 "<technique_common>" + accessor + "></technique_common></source>";
        xmlDoc* doc = xmlReadMemory(text.data(), static_cast<int>(text.size()), nullptr, nullptr, XML_PARSE_NONET);
        ASSERT_NE(doc, nullptr);
        DaeFloatSource source;
        EXPECT_EQ(DaeReadFloatSource(xmlDocGetRootElement(doc), source), c.read);
        // For a refused accessor nothing is asked of the source's fields.
        if (c.read)
        {
            EXPECT_EQ(source.stride, c.stride);
            EXPECT_EQ(source.count, c.count);
            std::string got;
            // The product is taken in 64 bits, since a stride of 2147483647 leaves no room in an
            // int for more than one item. With a count of 0 the loop makes no pass and the text
            // stays empty.
            for (long long i = 0; i < static_cast<long long>(source.count) * source.stride; ++i)
                got += (got.empty() ? "" : " ") + std::to_string(static_cast<int>(source.values[static_cast<int>(i)]));
            EXPECT_EQ(got, c.values);
        }
        xmlFreeDoc(doc);
    }
}
