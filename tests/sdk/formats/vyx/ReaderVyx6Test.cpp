// The VYX 6 reader against files laid out field by field in the tests.
#include "LaidFile.h"
#include "sdk/formats/vyx/ZStreamOptionsMotion.h"
#include "sdk/formats/vyx/ZStreamOptionsVyx.h"
#include "sdk/formats/vyx/ZVyxReader6.h"
#include "sdk/io/IVyxObject.h"
#include "sdk/scene/ZVyxCameraSwitcher.h"
#include "sdk/scene/ZVyxLayer.h"
#include "sdk/scene/ZVyxMesh.h"
#include "sdk/scene/ZVyxNode.h"
#include "sdk/scene/ZVyxNodeProperties.h"
#include "sdk/scene/ZVyxScene.h"
#include "sdk/scene/ZVyxSceneRoot.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

using namespace vyxplugins_200602;
using namespace vyxplugins_200602_ZBaselib;

namespace
{
using vyxtest::Lay;
using ReaderVyx6Test = vyxtest::LaidFileTest;

// Five points and a corner list as stored, each value written as it is given.
void PointsAndCorners(Lay& l, const std::vector<int>& corners)
{
    // Three values make a point, so corners 0 to 4 exist. A closing corner k is stored as -k-1: -5
    // closes on point 4, while -6 would close on point 5, which is not there.
    l.D("Vertices", {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 2, 2, 2});
    l.f.FieldWriteBegin("PolygonVertexIndex");
    for (int v : corners)
        l.f.FieldWriteI(v);
    l.f.FieldWriteEnd();
}

// Lays the mesh model shared by the hierarchy and layer tests. The extra callable runs last inside
// the same block, so a test can add layer records behind the geometry.
void Cube(Lay& l, const std::function<void()>& extra = [] {})
{
    l.Block("Model", {"Model::Cube", "Mesh"}, [&] {
        l.I("Version", {232});
        l.S("Hidden", {"true"});
        // Stored as a single character, which Lay has no helper for; the hierarchy test expects
        // 'F' to be read as shading mode 2.
        l.f.FieldWriteBegin("Shading");
        l.f.FieldWriteC('F');
        l.f.FieldWriteEnd();
        l.S("Culling", {"CullingOnCW"});
        l.D("Vertices", {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 2, 2, 2, 9});
        // -3 closes the triangle 0, 1, 2 and -6 closes the quad 2, 3, 4, 5. Point 5 does not
        // exist, so the quad loses that corner on reading.
        l.I("PolygonVertexIndex", {0, 1, -3, 2, 3, 4, -6});
        extra();
    });
}
} // namespace

// Reads two models, joins them through the connections and checks the fields Cube lays, so a
// failure here points at basic reading rather than at one special case.
TEST_F(ReaderVyx6Test, ModelsHierarchyAndMesh)
{
    ASSERT_TRUE(ReadLaid([](Lay& l) {
        l.Definitions({"Model"});
        l.Block("Objects", {}, [&] {
            Cube(l);
            l.Block("Model", {"Model::Child", "Null"}, [&] {
                l.I("Version", {232});
                // Switches off what is on without the field: the cube lays no "MultiLayer" and is
                // expected to have it set.
                l.I("MultiLayer", {0});
            });
        });
        l.Block("Connections", {}, [&] {
            // The object named first goes under the one named second. "Model::Scene" is laid
            // nowhere as a record; it stands for the scene's root node.
            l.S("Connect", {"OO", "Model::Cube", "Model::Scene"});
            l.S("Connect", {"OO", "Model::Child", "Model::Cube"});
            // Joins two properties, not two objects. The child must still report itself visible
            // although the cube's own visibility is off.
            l.S("Connect", {"PP", "Model::Child", "Visibility", "Model::Cube", "Visibility"});
        });
    })) << mReader->GetStatusText();
    ZVyxNode* cube = Node("Model::Cube");
    ZVyxNode* child = Node("Model::Child");
    ASSERT_NE(cube, nullptr);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(cube->GetParent(), mScene->GetRootNode());
    EXPECT_EQ(child->GetParent(), cube);
    EXPECT_FALSE(cube->GetVisibility());
    EXPECT_TRUE(child->GetVisibility());
    EXPECT_EQ(cube->GetShadingMode(), 2);
    EXPECT_EQ(cube->mCullingMode, 2);
    EXPECT_TRUE(cube->GetMultiLayer());
    EXPECT_FALSE(child->GetMultiLayer());
    auto* mesh = dynamic_cast<ZVyxMesh*>(cube->GetNodeAttribute());
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->GetControlPointCount(), 5); // 16 values: the sixteenth is ignored
    ASSERT_EQ(mesh->GetPolygonCount(), 2);
    EXPECT_EQ(mesh->GetPolygonSize(0), 3);
    // The quad's last corner, 5, lies outside the five points: it is dropped, not kept.
    EXPECT_EQ(mesh->GetPolygonSize(1), 3);
    EXPECT_EQ(mesh->GetPolygonVertex(1, 2), 4);
    // The one warning belongs to the refused corner; the loose sixteenth vertex value is ignored
    // without one.
    EXPECT_EQ(mReader->GetWarningCount(), 1);
}

// The first two connections put A under the root and B under A, and the two after them must change
// nothing. A refused connection costs a warning, not the whole read.
TEST_F(ReaderVyx6Test, CycleInConnectionsIsRefused)
{
    ASSERT_TRUE(ReadLaid([](Lay& l) {
        l.Definitions({"Model"});
        l.Block("Objects", {}, [&] {
            l.Block("Model", {"Model::A", "Null"}, [] {});
            l.Block("Model", {"Model::B", "Null"}, [] {});
        });
        l.Block("Connections", {}, [&] {
            l.S("Connect", {"OO", "Model::A", "Model::Scene"});
            l.S("Connect", {"OO", "Model::B", "Model::A"});
            l.S("Connect", {"OO", "Model::A", "Model::B"}); // A would become its own ancestor
            // The shortest cycle, a node under itself.
            l.S("Connect", {"OO", "Model::B", "Model::B"});
        });
    }));
    ZVyxNode* a = Node("Model::A");
    ZVyxNode* b = Node("Model::B");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(a->GetParent(), mScene->GetRootNode());
    EXPECT_EQ(b->GetParent(), a);
    // A lower bound, so the test does not settle whether each of the two refused connections warns
    // separately.
    EXPECT_GE(mReader->GetWarningCount(), 1);
}

// The texture record is laid, but the definitions name only "Model". The read must succeed all the
// same and leave the scene without a texture.
TEST_F(ReaderVyx6Test, KindsMissingFromDefinitionsAreNotRead)
{
    ASSERT_TRUE(ReadLaid([](Lay& l) {
        l.Definitions({"Model"});
        l.Block("Objects", {}, [&] { l.Block("Texture", {"Texture::t", "TextureVideoClip"}, [] {}); });
    }));
    EXPECT_EQ(mScene->GetSceneRoot()->GetTextureCount(), 0);
}

// The two textures differ in name alone, so the second is dropped in favour of the first. A
// connection that still names the dropped one has to reach the one kept, or the model would end up
// without its texture.
TEST_F(ReaderVyx6Test, DuplicateTexturesMergeAndTheirConnectionsLandOnTheTwin)
{
    ASSERT_TRUE(ReadLaid([](Lay& l) {
        l.Definitions({"Model", "Texture"});
        l.Block("Objects", {}, [&] {
            l.Block("Model", {"Model::M", "Null"}, [] {});
            l.Block("Texture", {"Texture::wood", "TextureVideoClip"}, [] {});
            l.Block("Texture", {"Texture::wood1", "TextureVideoClip"}, [] {});
        });
        l.Block("Connections", {}, [&] {
            l.S("Connect", {"OO", "Model::M", "Model::Scene"});
            l.S("Connect", {"OO", "Texture::wood1", "Model::M"}); // the removed twin's name
        });
    }));
    ZVyxSceneRoot* root = mScene->GetSceneRoot();
    ASSERT_EQ(root->GetTextureCount(), 1);
    EXPECT_STREQ(root->GetTexture(0)->GetName(), "Texture::wood");
    // A texture is joined to a model through their property handlers, so the connection shows up
    // as a source of the model's handler and not among its child nodes.
    ZObject* handler = Node("Model::M")->GetPropertyHandler();
    ASSERT_EQ(handler->GetSrcCount(), 1);
    EXPECT_EQ(handler->GetSrc(0), root->GetTexture(0)->GetPropertyHandler());
}

// Both records carry the same name, and only the second lays a "MultiTake". Reading 7 back
// therefore shows that the later record is the one the scene holds.
TEST_F(ReaderVyx6Test, TwoCameraSwitchersKeepTheLater)
{
    ASSERT_TRUE(ReadLaid([](Lay& l) {
        l.Definitions({"Model"});
        l.Block("Objects", {}, [&] {
            l.Block("Model", {"Model::Camera Switcher", ""}, [] {});
            l.Block("Model", {"Model::Camera Switcher", ""}, [&] { l.I("MultiTake", {7}); });
        });
        l.Block("Connections", {}, [&] { l.S("Connect", {"OO", "Model::Camera Switcher", "Model::Scene"}); });
    }));
    ZVyxNode* switcher = mScene->GetCameraSwitcherNode();
    ASSERT_NE(switcher, nullptr);
    EXPECT_EQ(switcher->GetMultiTake(), 7);
    // The records give an empty type string, yet the node must still carry its switcher attribute.
    ASSERT_NE(switcher->GetCameraSwitcher(), nullptr);
}

TEST_F(ReaderVyx6Test, ReadProducerCamerasGoWithTheSceneWhereverTheyHang)
{
    // Taken after SetUp made the scene, so the nodes and attributes a new scene brings along are
    // already in both counts.
    const int nodes = mManager->GetNodeCount();
    const int attributes = mManager->GetNodeAttributeCount();
    ASSERT_TRUE(ReadLaid([](Lay& l) {
        l.Definitions({"Model"});
        l.Block("Objects", {}, [&] {
            l.Block("Model", {"Model::Producer Top", "Camera"}, [] {});
            l.Block("Model", {"Model::Producer Front", "Camera"}, [] {});
            l.Block("Model", {"Model::Producer Left", "Camera"}, [] {});
        });
        // One joins the tree, one hangs under another read copy, which stays outside it.
        l.Block("Connections", {}, [&] {
            l.S("Connect", {"OO", "Model::Producer Top", "Model::Scene"});
            l.S("Connect", {"OO", "Model::Producer Left", "Model::Producer Front"});
        });
    }));
    // The three cameras read are added beside the scene's own nodes and do not replace them, hence
    // exactly three more.
    ASSERT_EQ(mManager->GetNodeCount(), nodes + 3);
    EXPECT_NE(Node("Model::Producer Top"), nullptr);
    // Each goes once: with the tree, with its parent, or on its own.
    ASSERT_TRUE(mManager->DestroyScene(mScene, true));
    // The scene is destroyed, so the fixture must not go on holding a pointer to it.
    mScene = nullptr;
    // Below the starting count, since the scene's own nodes go too: from nodes + 3 down to nodes -
    // 9, twelve nodes in all. A read camera left behind would make the result higher.
    EXPECT_EQ(mManager->GetNodeCount(), nodes - 9);
    EXPECT_EQ(mManager->GetNodeAttributeCount(), attributes - 8);
}

TEST_F(ReaderVyx6Test, WrongPasswordGivesItsStatusAndLeavesTheSceneAlone)
{
    // A marker for the scene's content before the read. The password has to be refused before the
    // scene is cleared, or this node would be gone.
    ZVyxNode* old = mManager->CreateNode("Old");
    ASSERT_TRUE(mScene->GetRootNode()->AddChild(old));
    mOptions->SetPassword("wrong");
    EXPECT_FALSE(ReadLaid(
        [](Lay& l) {
            l.Definitions({"Model"});
            l.Block("Objects", {}, [&] { l.Block("Model", {"Model::A", "Null"}, [] {}); });
        },
        true, "right"));
    EXPECT_EQ(mReader->GetStatusCode(), ZVyxReader::eWrongPassword);
    ASSERT_EQ(mScene->GetRootNode()->GetChildCount(), 1);
    EXPECT_EQ(mScene->GetRootNode()->GetChild(0), old);
    mOptions->SetPassword("right");
    // The same reader reads again without a new FileOpen, so a refused password must leave the
    // file open and readable from its start.
    EXPECT_TRUE(mReader->Read(mScene, mOptions)) << mReader->GetStatusText();
}

// Null options and options of another class get the same answer: no read, the same status code and
// an untouched scene.
TEST_F(ReaderVyx6Test, OptionsOfAnotherClassAreRefused)
{
    ASSERT_TRUE(ReadLaid([](Lay& l) {
        l.Definitions({"Model"});
        l.Block("Objects", {}, [&] { l.Block("Model", {"Model::A", "Null"}, [] {}); });
        l.Block("Connections", {}, [&] { l.S("Connect", {"OO", "Model::A", "Model::Scene"}); });
    }));
    // The first read leaves one child under the root, which gives the refused reads below
    // something they could destroy.
    EXPECT_EQ(mScene->GetRootNode()->GetChildCount(), 1);
    ZStreamOptionsMotion* motion = ZStreamOptionsMotion::Create();
    // Both entries are cast to the base pointer because a braced list in a range-for needs a
    // single element type.
    for (ZStreamOptions* options : {static_cast<ZStreamOptions*>(nullptr), static_cast<ZStreamOptions*>(motion)})
    {
        EXPECT_FALSE(mReader->Read(mScene, options));
        EXPECT_EQ(mScene->GetRootNode()->GetChildCount(), 1) << "the scene is left as it was";
        EXPECT_EQ(mReader->GetStatusCode(), ZVyxReader::eStreamOptionsNotSet);
    }
    motion->Destroy();
}

// A layer names its elements by type and typed index, which counts the records of that type in
// file order, leaving out dropped ones. The test lays usable, dropped and repeated elements and
// checks what each layer ends up with.
TEST_F(ReaderVyx6Test, LayerElementsByTypedIndexWithChecks)
{
    ASSERT_TRUE(ReadLaid([](Lay& l) {
        l.Definitions({"Model"});
        l.Block("Objects", {}, [&] {
            Cube(l, [&] {
                l.Block("LayerElementNormal", {}, [&] {
                    l.I("Version", {100});
                    // Not kept for normals, whose name is expected to stay empty, whereas the UV
                    // element below keeps its "map".
                    l.S("Name", {"ignored"});
                    l.S("MappingInformationType", {"ByVertice"});
                    l.S("ReferenceInformationType", {"Direct"});
                    // Seven values hold two whole normals; the seventh completes none, so the
                    // direct array has two entries.
                    l.D("Normals", {0, 0, 1, 0, 0, 1, 0});
                });
                // Two equal records take the typed indices 0 and 1, and layer 0 asks for index 1.
                for (const char* ref : {"IndexToDirect", "IndexToDirect"})
                    l.Block("LayerElementUV", {}, [&] {
                        l.I("Version", {101});
                        l.S("Name", {"map"});
                        // The lower case is deliberate input: mapping names are matched exactly,
                        // so this one is unknown and the element ends up with
                        // eNO_MAPPING_INFORMATION.
                        l.S("MappingInformationType", {"byvertice"});
                        l.S("ReferenceInformationType", {ref});
                        l.D("UV", {0, 0, 1, 1});
                        // Two UV pairs are laid, so 0 and 1 are the indices inside and this list
                        // is accepted whole.
                        l.I("UVIndex", {0, 1, 1});
                    });
                l.Block("LayerElementUV", {}, [&] { // an index past its two values: dropped
                    l.S("ReferenceInformationType", {"IndexToDirect"});
                    l.D("UV", {0, 0, 1, 1});
                    l.I("UVIndex", {0, 2});
                });
                l.Block("LayerElementTexture", {}, [&] { l.S("ReferenceInformationType", {"Direct"}); });
                l.Block("LayerElementTexture", {}, [&] {
                    l.S("ReferenceInformationType", {"IndexToDirect"});
                    l.S("BlendMode", {"Modulate2"});
                    // Above the upper limit; the element is expected to report 1.0.
                    l.D("TextureAlpha", {1.5});
                    l.I("TextureId", {0});
                });
                // Laid by hand because the layer's number is an int ahead of the block, and Lay's
                // Block writes only strings there.
                l.f.FieldWriteBegin("Layer");
                l.f.FieldWriteI(0);
                l.f.FieldWriteBlockBegin();
                auto element = [&](const char* type, int t) {
                    l.Block("LayerElement", {}, [&] {
                        l.S("Type", {type});
                        l.I("TypedIndex", {t});
                    });
                };
                element("LayerElementNormal", 0);
                element("LayerElementUV", 1);
                element("LayerElementTexture", 0);
                // No material record is laid at all. The layer must still get a material element,
                // mapped eALL_SAME.
                element("LayerElementMaterial", 0);
                l.f.FieldWriteBlockEnd();
                l.f.FieldWriteEnd();
                l.f.FieldWriteBegin("Layer"); // a second layer asks for the UV element layer 0 took
                l.f.FieldWriteI(1);
                l.f.FieldWriteBlockBegin();
                element("LayerElementUV", 1);
                // Would be the third UV record, but that one was dropped for its index 2 among two
                // pairs. Layer 1 thus gets no UVs from either of its entries.
                element("LayerElementUV", 2);
                l.f.FieldWriteBlockEnd();
                l.f.FieldWriteEnd();
                l.f.FieldWriteBegin("Layer"); // a gap in the numbers: skipped
                l.f.FieldWriteI(7);
                l.f.FieldWriteBlockBegin();
                element("LayerElementNormal", 0);
                l.f.FieldWriteBlockEnd();
                l.f.FieldWriteEnd();
            });
        });
        l.Block("Connections", {}, [&] { l.S("Connect", {"OO", "Model::Cube", "Model::Scene"}); });
    }));
    ASSERT_NE(Node("Model::Cube"), nullptr);
    auto* mesh = dynamic_cast<ZVyxMesh*>(Node("Model::Cube")->GetNodeAttribute());
    ASSERT_NE(mesh, nullptr);
    // Layers 0 and 1; the one numbered 7 creates neither itself nor the numbers between.
    ASSERT_EQ(mesh->GetLayerCount(), 2);
    ZVyxLayer* layer = mesh->GetLayer(0);
    ASSERT_NE(layer->GetNormals(), nullptr);
    EXPECT_EQ(layer->GetNormals()->GetDirectArray().GetCount(), 2);
    EXPECT_STREQ(layer->GetNormals()->GetName().Buffer(), "");
    ASSERT_NE(layer->GetUVs(), nullptr);
    EXPECT_STREQ(layer->GetUVs()->GetName().Buffer(), "map");
    EXPECT_EQ(layer->GetUVs()->GetMappingMode(), eNO_MAPPING_INFORMATION);
    ASSERT_NE(layer->GetTextures(), nullptr); // the Direct record was dropped: the second is 0
    EXPECT_EQ(layer->GetTextures()->GetBlendMode(), 3);
    EXPECT_EQ(layer->GetTextures()->GetAlpha(), 1.0);
    ASSERT_NE(layer->GetMaterials(), nullptr);
    EXPECT_EQ(layer->GetMaterials()->GetMappingMode(), eALL_SAME);
    ASSERT_NE(mesh->GetLayer(1), nullptr);
    EXPECT_EQ(mesh->GetLayer(1)->GetUVs(), nullptr);
}

// A skeleton node that inherits "Rrs" under a node that is not a skeleton came from an older
// writer that meant "RrSs": below "Version" 232 it is read as 1, from 232 on as written.
TEST_F(ReaderVyx6Test, OldSkeletonRecordsUnderANonSkeletonInheritRrSs)
{
    struct Case
    {
        int version;
        const char* parentType;
        int inherit;
    };
    // Versions 231 and 232 stand on either side of the limit under the same parent. The last case
    // keeps an old version but puts the leg under another skeleton node, so the stored 2 stays.
    const Case cases[] = {{194, "Null", 1}, {231, "Null", 1}, {232, "Null", 2}, {194, "LimbNode", 2}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.version);
        SCOPED_TRACE(c.parentType);
        ASSERT_TRUE(ReadLaid([&](Lay& l) {
            l.Definitions({"Model"});
            l.Block("Objects", {}, [&] {
                l.Block("Model", {"Model::Hips", c.parentType}, [] {});
                l.Block("Model", {"Model::Leg", "LimbNode"}, [&] {
                    l.I("Version", {c.version});
                    l.Block("Properties60", {}, [&] {
                        // A property line is its name, its type and a flag string, followed by the
                        // values. Strings and an int in one field are more than Lay's helpers
                        // write, so the field is built by hand.
                        l.f.FieldWriteBegin("Property");
                        for (const char* v : {"InheritType", "enum", ""})
                            l.f.FieldWriteS(v);
                        l.f.FieldWriteI(2);
                        l.f.FieldWriteEnd();
                    });
                });
            });
            l.Block("Connections", {}, [&] {
                l.S("Connect", {"OO", "Model::Hips", "Model::Scene"});
                // The leg's parent is known only from this line, which follows the leg's record in
                // the file. The inherit type can therefore not be settled from the record alone.
                l.S("Connect", {"OO", "Model::Leg", "Model::Hips"});
            });
        })) << mReader->GetStatusText();
        // The cases reuse one scene and the same names, and the lookup returns the first match, so
        // it relies on the read having removed the nodes of the case before.
        ZVyxNode* leg = Node("Model::Leg");
        ASSERT_NE(leg, nullptr);
        // Depends on the version alone: it is also true for the leg under "LimbNode", whose
        // inherit type is left as written.
        EXPECT_EQ(leg->IsOlderVersion(), c.version < 232);
        // Neither expected value, so a getter that set nothing would fail the check below.
        int inherit = -1;
        leg->GetTransformInheritType(inherit);
        EXPECT_EQ(inherit, c.inherit);
    }
}

// Corners and material and texture ids at their bounds: the last one inside is kept, the first
// one outside is refused with a warning, and the smallest int is a corner like any other.
TEST_F(ReaderVyx6Test, CornersAndLayerIdsAtTheirBounds)
{
    struct Case
    {
        const char* what;
        std::vector<int> corners; // over five points
        std::vector<int> materials; // one material connected
        std::vector<int> textures;  // one texture connected
        int polygonSize;            // of the first polygon
        int materialIds;            // ids kept
        int textureIds;
        int warnings;
    };
    // A corner outside is dropped alone: 0, 1, -6 leaves a polygon of two. An id outside empties
    // its whole list: materials 0, 1 with one material connected keep none, not just the 0.
    // Material -1 is allowed, -2 is not. INT32_MIN closes on point 2147483647 and must be decoded
    // without negating it first, which would overflow an int.
    const Case cases[] = {
        {"all inside", {0, 1, -5}, {0, -1}, {0}, 3, 2, 1, 0},
        {"corner one past", {0, 1, -6}, {0}, {0}, 2, 1, 1, 1},
        {"smallest int corner", {0, 1, 2, INT32_MIN}, {0}, {0}, 3, 1, 1, 1},
        {"material id at the count", {0, 1, -5}, {0, 1}, {0}, 3, 0, 1, 1},
        {"material id below -1", {0, 1, -5}, {-2}, {0}, 3, 0, 1, 1},
        {"texture id at the count", {0, 1, -5}, {0}, {1}, 3, 1, 0, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        mScene->Clear();
        ASSERT_TRUE(ReadLaid([&](Lay& l) {
            l.Definitions({"Model", "Material", "Texture"});
            l.Block("Objects", {}, [&] {
                l.Block("Model", {"Model::Cube", "Mesh"}, [&] {
                    PointsAndCorners(l, c.corners);
                    // Lays one element record with its id list. The field's name is passed in
                    // because materials and textures store their ids under different names.
                    auto ids = [&](const char* record, const char* field, const std::vector<int>& values) {
                        l.Block(record, {}, [&] {
                            // The number of ids is not held against the number of polygons: the
                            // first case has a single polygon and two material ids, and both are
                            // kept without a warning.
                            l.S("MappingInformationType", {"ByPolygon"});
                            l.S("ReferenceInformationType", {"IndexToDirect"});
                            l.f.FieldWriteBegin(field);
                            for (int v : values)
                                l.f.FieldWriteI(v);
                            l.f.FieldWriteEnd();
                        });
                    };
                    ids("LayerElementMaterial", "Materials", c.materials);
                    ids("LayerElementTexture", "TextureId", c.textures);
                    l.f.FieldWriteBegin("Layer");
                    l.f.FieldWriteI(0);
                    l.f.FieldWriteBlockBegin();
                    for (const char* type : {"LayerElementMaterial", "LayerElementTexture"})
                        l.Block("LayerElement", {}, [&] {
                            l.S("Type", {type});
                            l.I("TypedIndex", {0});
                        });
                    l.f.FieldWriteBlockEnd();
                    l.f.FieldWriteEnd();
                });
                l.Block("Material", {"Material::paint", ""}, [] {});
                l.Block("Texture", {"Texture::wood", "TextureVideoClip"}, [] {});
            });
            l.Block("Connections", {}, [&] {
                l.S("Connect", {"OO", "Model::Cube", "Model::Scene"});
                // This line and the next set the upper bound for the ids: with one material and
                // one texture connected, 0 is the last id inside. They come after the ids in the
                // file, so the bound is not known when the ids are laid.
                l.S("Connect", {"OO", "Material::paint", "Model::Cube"});
                l.S("Connect", {"OO", "Texture::wood", "Model::Cube"});
            });
        })) << mReader->GetStatusText();
        ZVyxNode* cube = Node("Model::Cube");
        ASSERT_NE(cube, nullptr);
        auto* mesh = dynamic_cast<ZVyxMesh*>(cube->GetNodeAttribute());
        ASSERT_NE(mesh, nullptr);
        ASSERT_GE(mesh->GetPolygonCount(), 1);
        EXPECT_EQ(mesh->GetPolygonSize(0), c.polygonSize);
        ZVyxLayer* layer = mesh->GetLayer(0);
        ASSERT_NE(layer, nullptr);
        // The element outlives its ids: when a list is refused, the layer still holds the element,
        // with an empty index array.
        ASSERT_NE(layer->GetMaterials(), nullptr);
        ASSERT_NE(layer->GetTextures(), nullptr);
        EXPECT_EQ(layer->GetMaterials()->GetIndexArray().GetCount(), c.materialIds);
        EXPECT_EQ(layer->GetTextures()->GetIndexArray().GetCount(), c.textureIds);
        EXPECT_EQ(mReader->GetWarningCount(), c.warnings);
    }
}

// The corner list decoded into polygons: each ends at its negative corner, a list without a
// closing corner leaves its last polygon open, and a refused corner (outside the five points)
// is dropped with the polygons after it starting at the corners kept.
TEST_F(ReaderVyx6Test, CornerListsBecomeTheirPolygons)
{
    struct Case
    {
        const char* what;
        std::vector<int> stored;
        std::vector<int> sizes;   // per polygon
        std::vector<int> corners; // all kept, in order
        int warnings;
    };
    // In the third case 5 is dropped, so 3, -5 becomes a polygon of the points 3 and 4, and the
    // next begins right behind it. In the fourth, 7 and -8 both mean point 7; their polygon stays
    // with size 0, so later polygons keep their numbers. Its two refused corners share a single
    // warning.
    const Case cases[] = {
        {"two closed", {0, 1, -3, 2, 3, 4, -5}, {3, 4}, {0, 1, 2, 2, 3, 4, 4}, 0},
        {"last one open", {0, 1, -3, 2, 3}, {3, 2}, {0, 1, 2, 2, 3}, 0},
        {"a point one past in the middle", {0, 1, -3, 5, 3, -5, 1, 2, -1}, {3, 2, 3}, {0, 1, 2, 3, 4, 1, 2, 0}, 1},
        {"every corner of one refused", {0, 1, -3, 7, -8, 4, 3, -1}, {3, 0, 3}, {0, 1, 2, 4, 3, 0}, 1},
        {"one closing corner", {-5}, {1}, {4}, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        mScene->Clear();
        ASSERT_TRUE(ReadLaid([&](Lay& l) {
            l.Definitions({"Model"});
            l.Block("Objects", {}, [&] {
                l.Block("Model", {"Model::Cube", "Mesh"}, [&] {
                    PointsAndCorners(l, c.stored);
                });
            });
            l.Block("Connections", {}, [&] { l.S("Connect", {"OO", "Model::Cube", "Model::Scene"}); });
        })) << mReader->GetStatusText();
        ZVyxNode* cube = Node("Model::Cube");
        ASSERT_NE(cube, nullptr);
        auto* mesh = dynamic_cast<ZVyxMesh*>(cube->GetNodeAttribute());
        ASSERT_NE(mesh, nullptr);
        ASSERT_EQ(mesh->GetPolygonCount(), int(c.sizes.size()));
        std::vector<int> corners;
        for (int p = 0; p < mesh->GetPolygonCount(); ++p)
        {
            EXPECT_EQ(mesh->GetPolygonSize(p), c.sizes[size_t(p)]) << p;
            // A polygon of size 0 adds nothing here but has still been checked against its place
            // in the sizes.
            for (int k = 0; k < mesh->GetPolygonSize(p); ++k)
                corners.push_back(mesh->GetPolygonVertex(p, k));
        }
        EXPECT_EQ(corners, c.corners);
        // Counts the corners kept, not those stored: the fourth case stores eight, drops two and
        // must report six.
        EXPECT_EQ(mesh->GetPolygonVertexCount(), int(c.corners.size()));
        // No "Layer" is laid, yet the mesh is expected to have one.
        EXPECT_EQ(mesh->GetLayerCount(), 1);
        EXPECT_EQ(mReader->GetWarningCount(), c.warnings);
    }
}

// A kind no row knows is skipped with a warning; a known kind whose records are not read yet is
// skipped quietly; the models around them are read.
TEST_F(ReaderVyx6Test, UnknownObjectKindsAreSkippedWithAWarning)
{
    ASSERT_TRUE(ReadLaid([](Lay& l) {
        // All three kinds are announced, so a kind missing from the definitions cannot be the
        // reason for a skip.
        l.Definitions({"Gizmo", "Pose", "Model"});
        l.Block("Objects", {}, [&] {
            l.Block("Gizmo", {"Gizmo::g", ""}, [] {});
            l.Block("Pose", {"Pose::p", "BindPose"}, [] {});
            l.Block("Model", {"Model::A", "Null"}, [] {});
        });
        l.Block("Connections", {}, [&] { l.S("Connect", {"OO", "Model::A", "Model::Scene"}); });
    }));
    EXPECT_NE(Node("Model::A"), nullptr);
    // Exactly one, which also shows that the skipped pose added no warning of its own.
    ASSERT_EQ(mReader->GetWarningCount(), 1);
    EXPECT_STREQ(mReader->GetWarning(0), "Unknown object kind skipped: Gizmo");
}

// A file holding fewer records of a kind than its definitions announce lost some: the read is
// refused as corrupted, naming the kind. The seven producer cameras a "Model" count includes
// may be missing (the global settings may hold them); one model more may not. A kind listed
// more than once announces the sum of its counts.
TEST_F(ReaderVyx6Test, FewerRecordsThanTheDefinitionsAnnounceAreCorruption)
{
    // A "Model" count of 9 with 2 written lacks seven and is read; 10 with 2 lacks eight and is
    // refused. More records than announced are fine, as with one texture announced and three
    // written. With two lists the counts add up: two entries of 2 announce 4, so 3 textures are
    // too few.
    const struct
    {
        const char* kind;
        int announced; // in each of `lists` entries
        int written;
        bool read;
        // Defaults to one entry, so only the rows that announce a kind twice spell it out.
        int lists = 1;
    } rows[] = {
        {"Texture", 2, 2, true},      {"Texture", 2, 1, false},    {"Texture", 1, 3, true},
        {"Model", 9, 2, true},        {"Model", 10, 2, false},     {"Texture", 1, 0, false},
        {"Material", 1, 1, false, 2}, {"Material", 1, 2, true, 2}, {"Texture", 2, 3, false, 2},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(testing::Message()
                     << row.kind << " " << row.announced << " " << row.written << " x" << row.lists);
        const bool model = std::string(row.kind) == "Model";
        const bool material = std::string(row.kind) == "Material";
        const bool read = ReadLaid([&](Lay& l) {
            l.Block("Definitions", {}, [&] {
                l.I("Version", {100});
                for (int i = 0; i < row.lists; ++i)
                    l.Block("ObjectType", {row.kind}, [&] { l.I("Count", {row.announced}); });
            });
            l.Block("Objects", {}, [&] {
                for (int i = 0; i < row.written; ++i)
                {
                    const std::string name = std::string(model      ? "Model::M"
                                                         : material ? "Material::m"
                                                                    : "Texture::t") +
                                             std::to_string(i);
                    l.Block(row.kind,
                            {name.c_str(), model      ? "Null"
                                           : material ? ""
                                                      : "TextureVideoClip"},
                            [] {});
                }
            });
        });
        EXPECT_EQ(read, row.read) << mReader->GetStatusText();
        // The rest concerns refused reads only: their status code and message.
        if (read) continue;
        EXPECT_EQ(mReader->GetStatusCode(), ZVyxReader::eFileCorrupted);
        // The announced number is the sum over the entries: one "Material" written under two
        // entries of 1 reads as 1 record where 2 are announced.
        const std::string expected = "File is corrupted : the objects hold " + std::to_string(row.written) +
                                     " \"" + row.kind + "\" records where the definitions announce " +
                                     std::to_string(row.announced * row.lists);
        // rfind from position 0 finds the text only at the very start, so this checks a prefix and
        // the message may go on after it.
        EXPECT_EQ(std::string(mReader->GetStatusText()).rfind(expected, 0), 0u) << mReader->GetStatusText();
    }
}

// A node's bound properties stay values through a read: each line goes into them as the made
// property object would take it (conversions between the line's type and the property's, the
// last of two lines winning, an object reference line creating nothing), checked against a node
// whose objects were made by its first line.
TEST_F(ReaderVyx6Test, BoundPropertyLinesGoIntoTheNodeAsTheirObjectsTakeThem)
{
    struct Line
    {
        const char* name;
        const char* type;
        std::vector<double> values;
        // Picks the stored form of the values, int or double, independently of the type named in
        // the line.
        bool asInt;
    };
    // The order matters for "AxisLen": its first line sets 2.5, the first of three values, and its
    // last one replaces that with 6. "GeometricScaling" gets four values, of which the first
    // three, 2, 3 and 4, go into the vector.
    const Line lines[] = {
        {"QuaternionInterpolate", "bool", {1}, true},
        {"RotationPivot", "Vector3D", {1.5, -2, 3}, false},
        {"ScalingOffset", "ColorRGB", {4, 5, 6}, false},
        {"GeometricScaling", "ColorRGBA", {2, 3, 4, 5}, false},
        {"PreRotation", "double", {7}, false},         // one number sets no vector
        {"AxisLen", "Vector3D", {2.5, 8, 9}, false},    // the first of three sets a number
        {"RotationOrder", "enum", {4}, true},
        {"InheritType", "double", {1.9}, false},        // truncated
        {"RotationStiffnessX", "int", {3}, true},
        {"TranslationMinX", "double", {0.4}, false},    // truncated to 0: off
        {"TranslationMaxY", "enum", {2}, true},         // on
        {"PostRotation", "ZTime", {5}, true},           // no time property: nothing
        {"LookAtProperty", "object", {}, false},
        {"Show", "bool", {0}, true},
        {"AxisLen", "double", {6}, false},              // the later line wins
    };
    // Lays the same lines for both nodes; only the optional first line differs, so a difference in
    // the results comes from the way the lines were taken in.
    auto model = [&](Lay& l, const char* name, bool makeFirst)
    {
        l.Block("Model", {name, "Null"}, [&] {
            l.I("Version", {232});
            l.Block("Properties60", {}, [&] {
                if (makeFirst)
                {
                    // An animated line goes to the object: all of them are made for it.
                    l.f.FieldWriteBegin("Property");
                    for (const char* v : {"MinDampRangeX", "double", "A+"})
                        l.f.FieldWriteS(v);
                    // Laid for one node only, so 0 has to agree with what the other node holds
                    // without the line, or the comparisons below could fail.
                    l.f.FieldWriteD(0);
                    l.f.FieldWriteEnd();
                }
                for (const Line& line : lines)
                {
                    l.f.FieldWriteBegin("Property");
                    for (const char* v : {line.name, line.type, ""})
                        l.f.FieldWriteS(v);
                    // The object reference line has no values, so its field ends after the three
                    // strings.
                    for (double v : line.values)
                        line.asInt ? l.f.FieldWriteI(int(v)) : l.f.FieldWriteD(v);
                    l.f.FieldWriteEnd();
                }
            });
        });
    };
    ASSERT_TRUE(ReadLaid([&](Lay& l) {
        l.Definitions({"Model"});
        l.Block("Objects", {}, [&] {
            model(l, "Model::Plain", false);
            model(l, "Model::Made", true);
        });
        l.Block("Connections", {}, [&] {
            l.S("Connect", {"OO", "Model::Plain", "Model::Scene"});
            l.S("Connect", {"OO", "Model::Made", "Model::Scene"});
        });
    })) << mReader->GetStatusText();
    ZVyxNode* plain = Node("Model::Plain");
    ZVyxNode* made = Node("Model::Made");
    ASSERT_TRUE(plain && made);
    // Makes sure the two nodes really took different ways. If both were deferred or both made,
    // comparing them would prove nothing.
    EXPECT_TRUE(plain->GetProperties()->AreBoundPropertiesDeferred());
    EXPECT_FALSE(made->GetProperties()->AreBoundPropertiesDeferred());

    std::vector<std::string> plainValues, madeValues;
    // Turns each saved value into a line of text: the name, then three numbers, or the name alone
    // when the value pointer is null. Comparing the lists then covers names, values and order,
    // with the numbers taken to six decimals.
    auto collect = [](ZVyxNode* node, std::vector<std::string>& out)
    {
        node->GetProperties()->ForEachSavedBoundValue([&](const char* name, int, const double* v) {
            out.push_back(std::string(name) + (v ? " " + std::to_string(v[0]) + " " + std::to_string(v[1]) + " " +
                                                       std::to_string(v[2])
                                                 : ""));
        });
    };
    collect(plain, plainValues);
    collect(made, madeValues);
    EXPECT_EQ(plainValues, madeValues);
    // A few by hand.
    EXPECT_EQ(plain->GetProperties()->GetAxisLen(), 6.0);
    // 1.9 is cut to 1; rounding would have given 2.
    EXPECT_EQ(plain->GetProperties()->GetInheritType(), 1);
    EXPECT_FALSE(plain->GetProperties()->GetTranslationMinX());
    EXPECT_TRUE(plain->GetProperties()->GetTranslationMaxY());
    // Still zero, because the single 7 of the "double" line does not set a vector.
    EXPECT_EQ(plain->GetProperties()->GetPreRotation()[0], 0.0);
    EXPECT_EQ(plain->GetProperties()->GetGeometricScaling()[2], 4.0);

    // Made afterwards, the objects list what the other node's do: no property was added for a line.
    ZDynamicArrayTemplate<ZProperty*> plainList(16), madeList(16);
    // Listing needs the property objects, so it comes after the checks of the plain node's
    // deferred values.
    plain->GetPropertyList(plainList);
    made->GetPropertyList(madeList);
    ASSERT_EQ(plainList.GetCount(), madeList.GetCount());
    for (int i = 0; i < plainList.GetCount(); ++i)
    {
        EXPECT_STREQ(plainList[i]->GetName(), madeList[i]->GetName());
        // Equal names at equal positions are not enough: each newly made object must also carry
        // the value that was held for it.
        EXPECT_EQ(plainList[i]->GetValueAsDouble(), madeList[i]->GetValueAsDouble()) << plainList[i]->GetName();
    }
}
