// The VYX 5 reader: the layout rule, the legacy hierarchy from "Children" lists, and meshes of
// the per-mesh form, on files laid field by field.
#include "LaidFile.h"
#include "sdk/character/ZCharacterPropertyDefinition.h"
#include "sdk/character/ZCharacterPropertyValues.h"
#include "sdk/character/ZVyxCharacter.h"
#include "sdk/formats/vyx/ZVyxReader5.h"
#include "sdk/io/IVyxObject.h"
#include "sdk/scene/ZVyxLayer.h"
#include "sdk/scene/ZVyxLimits.h"
#include "sdk/scene/ZVyxLink.h"
#include "sdk/scene/ZVyxMesh.h"
#include "sdk/scene/ZVyxPose.h"
#include "sdk/scene/ZVyxTexture.h"
#include "tests/support/CappedHooks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace vyxplugins_200602;
using namespace vyxplugins_200602_ZBaselib;
using vyxplugins_200602_ZCharacterDef::GetCharacterPropertyIndex;

namespace
{
// Lays a small VYX 5 file on disk, reads it back into the scene and leaves the reader in mVyx5, so
// that a test can check both the scene and the reader's warnings. Most tests build their file from
// Model and QuadMesh inside the body given to ReadVyx5, then look nodes up by their full "Model::"
// name. Option changes have to come before ReadVyx5, because the options are handed over in its
// last step. Where a test loops over rows, it lays and reads a new file for each one.
class Vyx5ReaderTest : public vyxtest::LaidFileTest
{
protected:
    // Lays a version-5800 main section with body and reads it with the VYX 5 reader.
    bool ReadVyx5(const std::function<void(vyxtest::Lay&)>& body)
    {
        // The path is the same for every call, so a test that loops lays its next file over the
        // one before. Nothing may still need the earlier file by then.
        const std::string path = mHome.Path() + "/laid5.vyx";
        {
            // The writer lives in a scope of its own, so it is closed and destroyed before the
            // reader opens the same path.
            ZVyx f;
            ZVyxFileHeaderInfo info;
            // At 5800 the version alone does not settle the layout. The bodies lay no definitions
            // section, which makes the file a legacy one; a body that laid one would turn it into
            // the newer layout.
            info.mFileVersion = 5800;
            EXPECT_TRUE(f.FileCreate(path.c_str(), false, false, &info));
            vyxtest::Lay lay{f};
            body(lay);
            EXPECT_TRUE(f.FileClose());
        }
        // Each read gets a new reader, so warnings never add up over the rows of a loop. EXPECT is
        // used here since gtest's ASSERT macros return without a value, which a function returning
        // bool cannot do.
        mVyx5 = std::make_unique<ZVyxReaderVyx>(mManager);
        EXPECT_TRUE(mVyx5->FileOpen(path.c_str())) << mVyx5->GetStatusText();
        // The result goes back unchecked, so the caller has to assert on it before looking at the
        // scene.
        return mVyx5->Read(mScene, mOptions);
    }
    // A model record holding the fields of body.
    static void Model(vyxtest::Lay& lay, const char* name, const std::function<void()>& body)
    {
        // The version is laid before the body's own fields. A body that needs another one lays a
        // second "Version" after it, as the camera records do.
        lay.Block("Model", {name}, [&] {
            lay.I("Version", {194});
            body();
        });
    }
    // A mesh model "M" of four points and two triangles (corners 0 1 2 and 0 2 3), with more fields.
    static void QuadMesh(vyxtest::Lay& lay, const std::function<void()>& more)
    {
        // A negative index closes its polygon and stands for corner -index - 1: -3 is corner 2 and
        // -4 is corner 3. The tests count on these sizes: four control points, two polygons and
        // six polygon corners. Changing the shape means changing the lengths of their groups,
        // colours and index lists too.
        Model(lay, "Model::M", [&] {
            lay.D("Vertices", {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0});
            lay.I("PolygonVertexIndex", {0, 1, -3, 0, 2, -4});
            more();
        });
    }
    // Gives null both when the node is missing and when it holds no mesh, so one ASSERT_NE on the
    // result covers the two cases.
    ZVyxMesh* MeshOf(const char* name)
    {
        ZVyxNode* node = Node(name);
        return node ? node->GetMesh() : nullptr;
    }
    // Kept after the read because warnings and status text are asked of the reader, not of the
    // scene. The next ReadVyx5 replaces it, and with it the strings it handed out.
    std::unique_ptr<ZVyxReaderVyx> mVyx5;
};

// Copies into a std::vector so that a whole index list is compared in one check and gtest prints
// both lists when they differ.
std::vector<int> Ints(const ZDynamicArrayTemplate<int>& array)
{
    return std::vector<int>(array.begin(), array.end());
}
} // namespace

// Definitions matter at exactly one version. The rows sit on each side of it: 5799 is legacy even
// without definitions, 5801 is not legacy even without them, and 5800 goes by whether they are
// there.
TEST(Vyx5Layout, VersionAndDefinitionsChooseTheLayout)
{
    struct Row
    {
        int version;
        bool definitions;
        bool legacy;
    } const rows[] = {
        {4200, true, true},   {5700, true, true},   {5799, false, true}, {5800, false, true},
        {5800, true, false},  {5801, false, false}, {5900, false, false}, {6000, false, false},
    };
    for (const Row& row : rows)
        EXPECT_EQ(ZVyxReaderVyx::IsLegacyLayout(row.version, row.definitions), row.legacy)
            << row.version << " definitions " << row.definitions;
}

// Runs the four combinations of a file with or without definitions and a section that
// DetermineLayout must open itself or finds already open. The layout answer must depend on the
// first only, and the section state afterwards on the second only.
TEST_F(Vyx5ReaderTest, DetermineLayoutLooksForDefinitionsInA580File)
{
    for (bool definitions : {false, true})
        for (bool mayOpen : {false, true})
        {
            // The file is laid in memory, within 65536 bytes. Only the written size, taken after
            // the close, is passed to the reading side, so the unused rest of the buffer is not
            // taken for content.
            std::vector<char> buffer(size_t(1) << 16);
            size_t size = 0;
            {
                ZVyx f;
                ZVyxFileHeaderInfo info;
                info.mFileVersion = 5800;
                ASSERT_TRUE(f.FileCreateMemory(buffer.data(), buffer.size(), true, false, &info));
                vyxtest::Lay lay{f};
                // This is the only difference between the two files; the "Model" record after it
                // is in both.
                if (definitions) lay.Definitions({"Model"});
                lay.S("Model", {"Model::A"});
                ASSERT_TRUE(f.FileClose());
                size = size_t(f.GetWrittenSize());
            }
            IVyxObject file;
            // With mayOpen false the section is opened here along with the file and must still be
            // current after the call. With mayOpen true none is open beforehand, and none may be
            // left open.
            ASSERT_TRUE(file.FileOpen(buffer.data(), size, false, !mayOpen, nullptr));
            // Starts the flag at the opposite of the expected answer: with definitions it is set
            // to true and must come back false. A DetermineLayout that left the flag alone would
            // therefore fail in both cases.
            file.SetLegacyProperties(definitions);
            ZVyxReaderVyx reader(mManager);
            reader.DetermineLayout(file, mayOpen);
            EXPECT_EQ(file.UsesLegacyProperties(), !definitions) << definitions << mayOpen;
            EXPECT_EQ(file.GetCurrentSection() >= 0, !mayOpen) << "a section opened for the test is finished";
        }
}

// Parents come from the lists alone. A takes B; B skips the missing name and takes C, found
// although the list leaves out "Model::"; A's list ends at its empty second entry, so Loose is
// never taken and goes under the scene's root after A.
TEST_F(Vyx5ReaderTest, ChildrenListsBuildTheHierarchy)
{
    ASSERT_TRUE(ReadVyx5([](vyxtest::Lay& lay) {
        // "B" lists a missing child and "C" without its prefix; "Loose" is named by no list.
        Model(lay, "Model::A", [&] { lay.S("Children", {"Model::B", "", "Model::Loose"}); });
        Model(lay, "Model::B", [&] { lay.S("Children", {"Model::Missing", "C"}); });
        Model(lay, "Model::C", [] {});
        Model(lay, "Model::Loose", [] {});
    })) << mVyx5->GetStatusText();
    ZVyxNode* root = mScene->GetRootNode();
    ASSERT_EQ(root->GetChildCount(), 2);
    EXPECT_STREQ(root->GetChild(0)->GetName(), "Model::A");
    EXPECT_STREQ(root->GetChild(1)->GetName(), "Model::Loose") << "the list stops at the empty name";
    ASSERT_NE(Node("Model::C"), nullptr);
    EXPECT_EQ(Node("Model::C")->GetParent(), Node("Model::B"));
    EXPECT_EQ(Node("Model::B")->GetParent(), Node("Model::A"));
    EXPECT_EQ(Node("Model::Missing"), nullptr);
    // An unknown child name and a list cut short by an empty name are both passed over silently,
    // unlike a child refused for making a cycle.
    EXPECT_EQ(mVyx5->GetWarningCount(), 0);
}

// Two refusals are expected. A naming itself is the direct case. The other goes through the chain
// A, B, C, where C names A, which is already its ancestor. The valid links A to B and B to C must
// survive both.
TEST_F(Vyx5ReaderTest, ChildrenNamingTheNodeOrAnAncestorAreRefusedWithAWarning)
{
    ASSERT_TRUE(ReadVyx5([](vyxtest::Lay& lay) {
        Model(lay, "Model::A", [&] { lay.S("Children", {"Model::A", "Model::B"}); });
        Model(lay, "Model::B", [&] { lay.S("Children", {"Model::C"}); });
        Model(lay, "Model::C", [&] { lay.S("Children", {"Model::A"}); });
    }));
    ZVyxNode* root = mScene->GetRootNode();
    // Only A is left without a parent, so the root has one child; a cycle let through would leave
    // A under C and the root with none.
    ASSERT_EQ(root->GetChildCount(), 1);
    EXPECT_EQ(root->GetChild(0), Node("Model::A"));
    EXPECT_EQ(Node("Model::C")->GetParent(), Node("Model::B"));
    EXPECT_EQ(Node("Model::C")->GetChildCount(), 0);
    ASSERT_EQ(mVyx5->GetWarningCount(), 2);
    // Both refusals concern the child A, so this text holds whichever of the two was met first.
    EXPECT_STREQ(mVyx5->GetWarning(0), "Child refused, it would make a cycle: Model::A");
}

// Records "A" and "Model::A" make two nodes of one name; "A" lists "Model::P", which lists
// "Model::A": the subtree from "A" clashes with itself and the scene refuses it whole. Its nodes
// waited for look-at and up-vector targets and one held a camera waiting for its background:
// those waits go with them (under the sanitizers a pending node read after its destruction
// fails), and a survivor aiming at a destroyed node aims at nothing.
TEST_F(Vyx5ReaderTest, ARefusedSubtreeTakesItsPendingTargetsWithIt)
{
    ASSERT_TRUE(ReadVyx5([](vyxtest::Lay& lay) {
        Model(lay, "Model::A", [&] { lay.S("LookAtModel", {"Model::S"}); });
        Model(lay, "Model::P", [&] {
            lay.S("Type", {"Camera"});
            // A camera record below version 200 names a texture as its background, so at 150 this
            // camera is left waiting for "Texture::Old" when its subtree is refused.
            lay.I("Version", {150});
            lay.S("BackgroundTexture", {"Texture::Old"});
            lay.S("Children", {"Model::A"});
            lay.S("UpVectorModel", {"Model::S"});
        });
        Model(lay, "A", [&] {
            lay.S("Children", {"Model::P"});
            lay.S("LookAtModel", {"Model::S"});
            lay.S("UpVectorModel", {"Model::S"});
        });
        // The survivor aims at two nodes of the refused subtree, one through each kind of target,
        // so both lists of waiting targets are tested for entries that point into it.
        Model(lay, "Model::S", [&] {
            lay.S("Type", {"Null"});
            lay.S("LookAtModel", {"Model::P"});
            lay.S("UpVectorModel", {"Model::A"});
        });
        lay.Block("Texture", {"Texture::Old"}, [] {});
    }));
    std::vector<std::string> warnings;
    for (int i = 0; i < mVyx5->GetWarningCount(); ++i)
        warnings.push_back(mVyx5->GetWarning(i));
    // Comparing the whole list also shows that the refusal is reported once for the subtree, and
    // that targets lost with it add no warnings of their own.
    EXPECT_EQ(warnings, std::vector<std::string>{"Model refused by the scene: Model::A"});
    ZVyxNode* root = mScene->GetRootNode();
    ASSERT_EQ(root->GetChildCount(), 1);
    ZVyxNode* survivor = root->GetChild(0);
    EXPECT_STREQ(survivor->GetName(), "Model::S");
    EXPECT_EQ(survivor->GetLookAtNode(), nullptr);
    EXPECT_EQ(survivor->GetUpVectorNode(), nullptr);
}

// Covers fields that are present, fields that are absent and names that do not resolve. The
// look-at target B is laid after A, so it can be found only once the later record has been read;
// the unknown up-vector name simply leaves no node.
TEST_F(Vyx5ReaderTest, ModelFieldsComeBackWithTheirDefaults)
{
    ASSERT_TRUE(ReadVyx5([](vyxtest::Lay& lay) {
        Model(lay, "Model::A", [&] {
            lay.S("Hidden", {"true"});
            lay.S("LookAtModel", {"Model::B"});
            lay.S("UpVectorModel", {"Model::Nowhere"});
            lay.Block("Limits", {}, [&] {
                // Only the X default is laid. Y must then come back as 1, the neutral value for a
                // scaling, and not as 0.
                lay.D("SXDefault", {2});
                lay.D("TXMin", {5});
            });
        });
        Model(lay, "Model::B", [&] { lay.S("Type", {"Null"}); });
    }));
    ZVyxNode* a = Node("Model::A");
    ASSERT_NE(a, nullptr);
    EXPECT_FALSE(a->GetVisibility());
    EXPECT_TRUE(a->IsOlderVersion());
    EXPECT_EQ(a->GetLookAtNode(), Node("Model::B"));
    EXPECT_EQ(a->GetUpVectorNode(), nullptr);
    ZVyxLimitsAccessor limits(&a->GetLimits());
    const ZgeTVector scaling = limits.GetDefault(eLIMIT_SCALING);
    EXPECT_EQ(scaling[0], 2.0);
    EXPECT_EQ(scaling[1], 1.0);
    EXPECT_EQ(limits.GetDefault(eLIMIT_TRANSLATION)[0], 0.0) << "minimum fields are not read";
    // Neither the rotation type nor the axis length is laid, so these two values are what a
    // "Limits" block without them gives.
    EXPECT_EQ(limits.GetRotationType(), 1);
    EXPECT_EQ(limits.GetAxisLength(), 1.0);
    // A record without "Type" is a mesh; one with "Type" "Null" a null.
    EXPECT_NE(a->GetMesh(), nullptr);
    EXPECT_NE(Node("Model::B")->GetNull(), nullptr);
}

// The mesh has two polygons, so {4, 7} is accepted and polygon 1 reads 7. The single value {4} is
// one short: the whole element is dropped rather than padded, and polygon 1 reads 0.
TEST_F(Vyx5ReaderTest, PolygonGroupsNeedOneValuePerPolygon)
{
    for (bool complete : {true, false})
    {
        ASSERT_TRUE(ReadVyx5([&](vyxtest::Lay& lay) {
            QuadMesh(lay, [&] {
                if (complete)
                    lay.I("PolygonGroup", {4, 7});
                else
                    lay.I("PolygonGroup", {4});
            });
        }));
        ZVyxMesh* mesh = MeshOf("Model::M");
        ASSERT_NE(mesh, nullptr);
        EXPECT_EQ(mesh->GetPolygonGroup(1), complete ? 7 : 0);
        ZVyxLayerElementPolygonGroup* groups = mesh->GetLayer(0)->GetPolygonGroups();
        ASSERT_EQ(groups != nullptr, complete);
        if (complete) { EXPECT_EQ(Ints(groups->GetIndexArray()), (std::vector<int>{4, 7})); }
    }
}

// Mapping by vertex needs one colour for each of the four control points. With four, the array is
// kept and its components are brought into 0 to 1: 1.5 becomes 1 and -1 becomes 0. With three, the
// element stays on the layer but its array is empty.
TEST_F(Vyx5ReaderTest, VertexColoursAreCountedAndClamped)
{
    for (int colours : {4, 3})
    {
        ASSERT_TRUE(ReadVyx5([&](vyxtest::Lay& lay) {
            QuadMesh(lay, [&] {
                lay.Block("VertexColorInfo", {}, [&] {
                    lay.S("MappingInformationType", {"ByVertice"});
                    // The field is written value by value because its length depends on the row:
                    // four components a colour, so 16 values for four colours and 12 for three.
                    lay.f.FieldWriteBegin("Colors");
                    for (int i = 0; i < colours; ++i)
                        for (double c : {1.5, 0.25, -1.0, 1.0})
                            lay.f.FieldWriteD(c);
                    lay.f.FieldWriteEnd();
                });
            });
        }));
        ZVyxLayerElementColor* colors = MeshOf("Model::M")->GetLayer(0)->GetVertexColors();
        ASSERT_NE(colors, nullptr);
        if (colours == 3)
        {
            EXPECT_EQ(colors->GetDirectArray().GetCount(), 0) << "one colour short: emptied";
            continue;
        }
        EXPECT_EQ(colors->GetMappingMode(), eBY_VERTICE);
        EXPECT_EQ(colors->GetReferenceMode(), eDIRECT);
        ASSERT_EQ(colors->GetDirectArray().GetCount(), 4);
        EXPECT_EQ(colors->GetDirectArray()[2].mData[0], 1.0);
        EXPECT_EQ(colors->GetDirectArray()[2].mData[2], 0.0);
    }
}

// The two indices match the two polygons, so their count is no reason to drop them. What they lack
// is a material to point at, and the layer must then have no material element at all rather than
// one with dangling indices.
TEST_F(Vyx5ReaderTest, MaterialIndicesWithoutMaterialsLeaveNoElement)
{
    ASSERT_TRUE(ReadVyx5([](vyxtest::Lay& lay) {
        QuadMesh(lay, [&] {
            lay.S("MaterialAssignation", {"ByPolygon"});
            lay.I("Materials", {0, 1});
        });
    }));
    EXPECT_EQ(MeshOf("Model::M")->GetLayer(0)->GetMaterials(), nullptr);
}

// The same values are laid under the older and the newer field names and have to give the same
// element, so one set of checks serves both passes.
TEST_F(Vyx5ReaderTest, OlderUVFieldNamesReadAsTheNewOnes)
{
    for (bool older : {true, false})
    {
        ASSERT_TRUE(ReadVyx5([&](vyxtest::Lay& lay) {
            QuadMesh(lay, [&] {
                lay.Block("Texture", {"Texture::Wood"}, [] {});
                auto uvs = [&] {
                    lay.S("MappingInformationType", {"ByPolygon"});
                    lay.D(older ? "TexturePUV" : "TextureUV", {0, 0, 1, 0.5});
                    // One index for each of the six polygon corners. There are two UVs, (0, 0) and
                    // (1, 0.5), so only 0 and 1 are valid; the last index, 7, is replaced by 0 and
                    // the list keeps its length.
                    lay.I(older ? "TextureVertexIndex" : "TextureUVVerticeIndex", {0, 1, 1, 0, 1, 7});
                };
                // The older files have the fields in the model's own block.
                if (older)
                    uvs();
                else
                    lay.Block("GeometryUVInfo", {}, uvs);
            });
        }));
        ZVyxLayerElementUV* uvs = MeshOf("Model::M")->GetLayer(0)->GetUVs();
        ASSERT_NE(uvs, nullptr) << older;
        EXPECT_EQ(uvs->GetMappingMode(), eBY_POLYGON_VERTEX) << "\"ByPolygon\" is per polygon vertex";
        ASSERT_EQ(uvs->GetDirectArray().GetCount(), 2);
        EXPECT_EQ(uvs->GetDirectArray()[1].mData[1], 0.5);
        EXPECT_EQ(Ints(uvs->GetIndexArray()), (std::vector<int>{0, 1, 1, 0, 1, 0})) << "7 is past the UVs";
    }
}

// The element is still made, so a caller has to look at the mapping mode and not only at whether
// the layer has UVs.
TEST_F(Vyx5ReaderTest, UVTypeTwoMeansNoMapping)
{
    ASSERT_TRUE(ReadVyx5([](vyxtest::Lay& lay) {
        QuadMesh(lay, [&] {
            lay.Block("Texture", {"Texture::Wood"}, [] {});
            lay.Block("GeometryUVInfo", {}, [&] { lay.I("UVType", {2}); });
        });
    }));
    ZVyxLayerElementUV* uvs = MeshOf("Model::M")->GetLayer(0)->GetUVs();
    ASSERT_NE(uvs, nullptr);
    EXPECT_EQ(uvs->GetMappingMode(), eNO_MAPPING_INFORMATION);
}

// Texture ids are positions in the model's texture list, but the element gets an array of its own:
// ids {2, 0} put C first and A second, and the indices become {0, 1}. The UV ids keep their
// numbers, except that 5, past the two UVs, becomes 0.
TEST_F(Vyx5ReaderTest, GeometryLayersTakeTexturesByListPosition)
{
    ASSERT_TRUE(ReadVyx5([](vyxtest::Lay& lay) {
        QuadMesh(lay, [&] {
            // 124 is the first version whose layer textures are taken as the record has them, so
            // the direct array holds just the textures used here.
            lay.I("GeometryVersion", {124});
            for (const char* name : {"Texture::A", "Texture::B", "Texture::C"})
                lay.Block("Texture", {name}, [] {});
            lay.Block("GeometryLayer", {}, [&] {
                lay.I("LayerIndex", {5});
                lay.Block("LayerTextureInfo", {}, [&] {
                    lay.I("TextureMode", {6});
                    lay.I("TextureId", {2, 0});
                    lay.I("UVMode", {8});
                    lay.I("UVCount", {2});
                    lay.D("UV", {0, 0, 1, 1});
                    lay.I("UVId", {0, 5, 1, 1, 1, 1});
                });
            });
        });
    }));
    ZVyxMesh* mesh = MeshOf("Model::M");
    ASSERT_EQ(mesh->GetLayerCount(), 2) << "whatever its index, the record fills the next layer";
    ZVyxLayerElementTexture* textures = mesh->GetLayer(1)->GetTextures();
    ASSERT_NE(textures, nullptr);
    EXPECT_EQ(textures->GetMappingMode(), eBY_POLYGON);
    ASSERT_EQ(textures->GetDirectArray().GetCount(), 2);
    EXPECT_STREQ(textures->GetDirectArray()[0]->GetName(), "Texture::C");
    EXPECT_EQ(Ints(textures->GetIndexArray()), (std::vector<int>{0, 1}));
    ZVyxLayerElementUV* uvs = mesh->GetLayer(1)->GetUVs();
    ASSERT_NE(uvs, nullptr);
    EXPECT_EQ(uvs->GetMappingMode(), eBY_POLYGON_VERTEX);
    EXPECT_EQ(Ints(uvs->GetIndexArray()), (std::vector<int>{0, 0, 1, 1, 1, 1}));
}

// Counts from the file ask for far more entries than the values present: the values answer.
TEST_F(Vyx5ReaderTest, CountsFromTheFileAreCutToTheValuesPresent)
{
    // The cap is 1048576, far below what memory sized by either of the large numbers in this file
    // would take. It is set before the read and has to stay in place until the refusals have been
    // counted.
    vyxtest::CappedHooks cap(size_t(1) << 20);
    ASSERT_TRUE(ReadVyx5([](vyxtest::Lay& lay) {
        QuadMesh(lay, [&] {
            lay.I("GeometryVersion", {123});
            for (const char* name : {"Texture::A", "Texture::B"})
                lay.Block("Texture", {name}, [] {});
            lay.I("TextureId", {1});
            lay.Block("GeometryLayer", {}, [&] {
                lay.Block("LayerTextureInfo", {}, [&] {
                    lay.I("UVMode", {3});
                    // Two billion UVs are announced while eight numbers follow, so the element
                    // must end up with four.
                    lay.I("UVCount", {2000000000});
                    lay.D("UV", {0, 0, 1, 1, 0.5, 0.5, 1, 0});
                });
            });
            lay.Block("GeometryLayer", {}, [&] {
                lay.Block("LayerTextureInfo", {}, [&] { lay.I("TextureId", {1}); });
            });
        });
        // The fix-up of old geometries is asked for an index of a billion.
        Model(lay, "Model::N", [&] {
            lay.D("Vertices", {0, 0, 0, 1, 0, 0, 1, 1, 0});
            lay.I("PolygonVertexIndex", {0, 1, -3});
            lay.I("GeometryVersion", {100});
            lay.Block("Texture", {"Texture::A"}, [] {});
            lay.Block("Texture", {"Texture::B"}, [] {});
            // At version 100 a layer's array is grown by list position to its largest index, which
            // here would mean a billion and one entries. Only two textures are listed, so the
            // array may hold two at most.
            lay.I("TextureId", {1000000000});
            lay.Block("GeometryLayer", {}, [&] {
                lay.Block("LayerTextureInfo", {}, [&] { lay.I("TextureId", {0}); });
            });
        });
    }));
    // Zero refusals means that the counts were cut before any memory was asked for. A read that
    // merely recovered from a failed allocation would not pass.
    EXPECT_EQ(vyxtest::CappedHooks::sRefused, 0);
    ZVyxMesh* mesh = MeshOf("Model::M");
    ASSERT_GE(mesh->GetLayerCount(), 2);
    ASSERT_NE(mesh->GetLayer(1)->GetUVs(), nullptr);
    EXPECT_EQ(mesh->GetLayer(1)->GetUVs()->GetDirectArray().GetCount(), 4);
    ZVyxMesh* old = MeshOf("Model::N");
    ASSERT_NE(old, nullptr);
    ZVyxLayerElementTexture* textures = old->GetLayer(0)->GetTextures();
    ASSERT_NE(textures, nullptr);
    EXPECT_LE(textures->GetDirectArray().GetCount(), 2);
    // Once the array has been cut, an index left at its old value would point past the end, so the
    // indices have to be brought down along with it.
    for (int v : textures->GetIndexArray())
        EXPECT_LT(v, textures->GetDirectArray().GetCount());
}

// Characters are numbered from 0 in file order, and the first takes number 1, which is read after
// it, as its input, so inputs can be joined only once the later sections are known. Names get a
// number from the second character on, and the plug's name is made from its character's.
TEST_F(Vyx5ReaderTest, CharacterSectionsMakeCharactersPlugsAndInputs)
{
    ASSERT_TRUE(ReadVyx5([](vyxtest::Lay& lay) {
        // The first: a control set of type 1 and the second character as its input.
        lay.Block("CHARACTER", {}, [&] {
            lay.I("INPUTOUTPUTTYPE", {1});
            lay.I("CHARACTERINDEX", {1});
            lay.Block("FILTERSET", {}, [&] {
                lay.Block("PARAM", {}, [&] {
                    // One parameter with three values spreads over three properties, whose names
                    // add X, Y and Z to this one: VALUE0 goes to X, VALUE1 to Y and VALUE2 to Z.
                    lay.S("NAME", {"HipsTOffset"});
                    lay.D("VALUE0", {1});
                    lay.D("VALUE1", {2});
                    lay.D("VALUE2", {3});
                });
            });
            lay.Block("QP_CONTROLSET", {}, [&] { lay.I("TYPE", {1}); });
        });
        // The next two: an input of type 2 without a control set to make a plug of.
        for (int i = 0; i < 2; ++i)
            lay.Block("CHARACTER", {}, [&] { lay.I("INPUTOUTPUTTYPE", {2}); });
    })) << mVyx5->GetStatusText();
    ASSERT_EQ(mScene->GetCharacterCount(), 3);
    const char* const names[] = {"Constraint::Character", "Constraint::Character1", "Constraint::Character2"};
    for (int i = 0; i < 3; ++i)
        EXPECT_STREQ(mScene->GetCharacter(i)->GetName(), names[i]);
    auto* first = static_cast<ZVyxCharacter*>(mScene->GetCharacter(0));
    EXPECT_EQ(first->GetInputType(), 1);
    EXPECT_EQ(first->GetInputObject(), mScene->GetCharacter(1));
    // Only the first section holds a control set, so there is one plug for three characters;
    // asking for an input of type 2 does not create one.
    ASSERT_EQ(mScene->GetControlSetPlugCount(), 1);
    EXPECT_STREQ(mScene->GetControlSetPlug(0)->GetName(), "ControlSetPlug::Character_Ctrl");
    auto* second = static_cast<ZVyxCharacter*>(mScene->GetCharacter(1));
    EXPECT_EQ(second->GetInputObject(), nullptr) << "type 2 without a plug: no input";
    const double expected[] = {1.0, 2.0, 3.0};
    const char* const axes[] = {"HipsTOffsetX", "HipsTOffsetY", "HipsTOffsetZ"};
    for (int a = 0; a < 3; ++a)
        EXPECT_EQ(first->GetPropertyValues().GetValue(GetCharacterPropertyIndex(axes[a]), 0), expected[a]) << axes[a];
}

// A legacy link finds its bone and associate model by name once every model is read; a link
// naming a missing model goes with a warning, and so do the points past the mesh's four
// (boundary: 3 kept, 4 dropped). Without option 4 no link is read.
TEST_F(Vyx5ReaderTest, LinksFindTheirBonesByNameOrGo)
{
    // The rows differ in what a missing name costs. A missing bone removes the link with a
    // warning, while a missing associate model leaves a null pointer and says nothing. "Bone" is
    // found without its prefix. The last row is a valid link with the deformers option off, which
    // gives neither a link nor a warning.
    struct Row
    {
        const char* bone;
        const char* associate;
        std::vector<int> indexes;
        bool deformers;
        int links;
        std::vector<int> kept;
        const char* associateFound;
        std::vector<std::string> warnings;
    } const rows[] = {
        {"Model::Bone", "Model::Helper", {0, 3}, true, 1, {0, 3}, "Model::Helper", {}},
        {"Bone", "", {3, 4}, true, 1, {3}, nullptr, {"Point indices past the geometry dropped: Model::M"}},
        {"Model::Bone", "Model::Nowhere", {1}, true, 1, {1}, nullptr, {}},
        {"Model::Nowhere", "", {1}, true, 0, {}, nullptr, {"Link to a missing model removed: Model::Nowhere"}},
        {"Model::Bone", "", {1}, false, 0, {}, nullptr, {}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.bone);
        // Set for every row, because the options outlive a read and the last row turns this one
        // off.
        mOptions->SetOption(ZStreamOptionsVyx::eDeformers, row.deformers);
        ASSERT_TRUE(ReadVyx5([&](vyxtest::Lay& l) {
            QuadMesh(l, [&] {
                l.Block("Link", {row.bone}, [&] {
                    l.Values("Indexes", row.indexes);
                    // One weight for each index, so the only thing wrong with {3, 4} is that point
                    // 4 lies past the last point, 3.
                    l.Values("Weights", std::vector<double>(row.indexes.size(), 0.5));
                    if (*row.associate) l.Block("AssociateModel", {row.associate}, [] {});
                });
            });
            Model(l, "Model::Bone", [] {});
            Model(l, "Model::Helper", [] {});
        }));
        ZVyxMesh* mesh = MeshOf("Model::M");
        ASSERT_NE(mesh, nullptr);
        ASSERT_EQ(mesh->GetLinkCount(), row.links);
        std::vector<std::string> warnings;
        for (int i = 0; i < mVyx5->GetWarningCount(); ++i)
            warnings.push_back(mVyx5->GetWarning(i));
        EXPECT_EQ(warnings, row.warnings);
        if (row.links == 0) continue;
        ZVyxLink* link = mesh->GetLink(0);
        EXPECT_EQ(link->GetLink(), Node("Model::Bone"));
        EXPECT_EQ(link->GetAssociateModel(), row.associateFound ? Node(row.associateFound) : nullptr);
        EXPECT_EQ(std::vector<int>(link->GetControlPointIndices(), link->GetControlPointIndices() + link->GetControlPointIndicesCount()),
                  row.kept);
    }
}

// Both readers find a link's bone by its name as written, letter case included: a name that
// differs in case only binds no bone (the link goes with a warning), and of two bones whose names
// differ in case only, the link binds the one it names.
TEST_F(Vyx5ReaderTest, LinkBonesAreFoundByExactName)
{
    // The third and fourth rows hold both spellings, with the wanted bone laid second each time. A
    // search that ignored case and took the first match would bind the wrong one.
    struct Row
    {
        const char* link;
        std::vector<const char*> bones;
        const char* bound; // null: the link is removed
    } const rows[] = {
        {"Model::Bone", {"Model::Bone"}, "Model::Bone"},
        {"Model::bone", {"Model::Bone"}, nullptr},
        {"Model::BONE", {"Model::Bone", "Model::BONE"}, "Model::BONE"},
        {"Model::Bone", {"Model::BONE", "Model::Bone"}, "Model::Bone"},
    };
    // The rows run through both readers, so the two cannot drift apart in how they match names.
    // Each pass gets a new scene, which keeps the bones of an earlier row from being found.
    for (const bool legacy : {true, false})
        for (const Row& row : rows)
        {
            SCOPED_TRACE(std::string(legacy ? "VYX 5 " : "VYX 6 ") + row.link + " among " + row.bones.back());
            mScene = mManager->CreateScene();
            const auto link = [&](vyxtest::Lay& l)
            {
                l.Block("Link", {row.link},
                        [&]
                        {
                            l.Values("Indexes", std::vector<int>{0});
                            l.Values("Weights", std::vector<double>{1.0});
                        });
            };
            // The mesh and the bones as the records of each layout hold them.
            const auto legacyFile = [&](vyxtest::Lay& l)
            {
                QuadMesh(l, [&] { link(l); });
                for (const char* bone : row.bones)
                    Model(l, bone, [] {});
            };
            // The newer layout needs definitions, an "Objects" section and explicit connections:
            // the nodes are placed under the scene by "Connect" records instead of "Children"
            // lists. The mesh has no polygons here, since the link needs only control point 0.
            const auto objectsFile = [&](vyxtest::Lay& l)
            {
                l.Definitions({"Model"});
                l.Block("Objects", {},
                        [&]
                        {
                            l.Block("Model", {"Model::M", "Mesh"},
                                    [&]
                                    {
                                        l.D("Vertices", {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0});
                                        link(l);
                                    });
                            for (const char* bone : row.bones)
                                l.Block("Model", {bone, "Limb"}, [] {});
                        });
                l.Block("Connections", {},
                        [&]
                        {
                            l.S("Connect", {"OO", "Model::M", "Model::Scene"});
                            for (const char* bone : row.bones)
                                l.S("Connect", {"OO", bone, "Model::Scene"});
                        });
            };
            // Each path fills a different reader, mVyx5 or mReader, so the warnings below have to
            // be taken from the one that did this read.
            const bool read = legacy ? ReadVyx5(legacyFile) : ReadLaid(objectsFile);
            ASSERT_TRUE(read);
            std::vector<std::string> warnings;
            for (int i = 0; i < (legacy ? mVyx5->GetWarningCount() : mReader->GetWarningCount()); ++i)
                warnings.push_back(legacy ? mVyx5->GetWarning(i) : mReader->GetWarning(i));
            // Shows that the bones themselves were read, so a removed link can only be due to its
            // name. For the rows with two bones it also shows that names differing only in case
            // stay two nodes.
            for (const char* bone : row.bones)
                ASSERT_NE(Node(bone), nullptr) << bone;
            ZVyxMesh* mesh = MeshOf("Model::M");
            ASSERT_NE(mesh, nullptr);
            if (!row.bound)
            {
                EXPECT_EQ(mesh->GetLinkCount(), 0);
                EXPECT_EQ(warnings, std::vector<std::string>{
                                        std::string("Link to a missing model removed: ") + row.link});
                continue;
            }
            EXPECT_TRUE(warnings.empty());
            ASSERT_EQ(mesh->GetLinkCount(), 1);
            EXPECT_EQ(mesh->GetLink(0)->GetLink(), Node(row.bound));
        }
}

// "SceneGenericPersistence" keeps its bind and rest poses with option 8 on and off.
TEST_F(Vyx5ReaderTest, PosesAreReadWhateverTheCharacterOption)
{
    // Both passes expect the same two poses. "Pose::Odd" has a type that is neither bind nor rest
    // and is left out, so the rest pose moves up to position 1.
    for (bool characters : {true, false})
    {
        mOptions->SetOption(ZStreamOptionsVyx::eCharacters, characters);
        ASSERT_TRUE(ReadVyx5([&](vyxtest::Lay& l) {
            Model(l, "Model::A", [] {});
            l.Block("SceneGenericPersistence", {}, [&] {
                l.Block("Pose", {"Pose::Bind"}, [&] {
                    l.S("Type", {"BindPose"});
                    l.I("NbPoseNodes", {1});
                    l.Block("PoseNode", {}, [&] {
                        // The node is named without its prefix, and the pose gives it back as
                        // "Model::A".
                        l.S("Node", {"A"});
                        l.I("Local", {1});
                    });
                });
                l.Block("Pose", {"Pose::Odd"}, [&] { l.S("Type", {"OddPose"}); });
                l.Block("Pose", {"Pose::Rest"}, [&] { l.S("Type", {"RestPose"}); });
            });
        }));
        ASSERT_EQ(mScene->GetPoseCount(), 2) << characters;
        EXPECT_STREQ(mScene->GetPose(0)->GetName(), "Pose::Bind");
        EXPECT_TRUE(mScene->GetPose(0)->IsBindPose());
        ASSERT_EQ(mScene->GetPose(0)->GetCount(), 1);
        EXPECT_STREQ(mScene->GetPose(0)->GetNodeName(0), "Model::A");
        EXPECT_FALSE(mScene->GetPose(0)->IsLocalMatrix(0)) << "a bind pose's node is never local";
        EXPECT_FALSE(mScene->GetPose(1)->IsBindPose());
    }
}

// A camera record older than version 200 names a texture of the scene as its background: the
// camera's node gets that texture as a source once every model is read; a name no texture has
// links nothing, and a record of version 200 names media instead. A name whose texture was merged
// into its twin links the twin.
TEST_F(Vyx5ReaderTest, AnOlderCameraRecordLinksItsBackgroundTexture)
{
    // 199 and 200 are the two sides of the version edge. In the last row the camera names Old1,
    // which is merged into Old, so the link has to follow the merge rather than look for a texture
    // that is gone.
    struct Row
    {
        int version;
        const char* texture;
        bool linked;
        bool twins;
    } const rows[] = {{150, "Texture::Old", true, false},   {199, "Texture::Old", true, false},
                      {150, "Texture::Other", false, false}, {200, "Texture::Old", false, false},
                      {150, "Texture::Old1", true, true}};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(testing::Message() << row.version << " " << row.texture);
        ASSERT_TRUE(ReadVyx5([&](vyxtest::Lay& l) {
            // The camera comes first: its texture is read after it.
            Model(l, "Model::Shot", [&] {
                l.S("Type", {"Camera"});
                // This comes after the 194 that Model lays. The rows for 199 and 200 can differ
                // only if the value laid here is the one that counts.
                l.I("Version", {row.version});
                l.S("BackgroundTexture", {row.texture});
            });
            QuadMesh(l, [&] {
                l.Block("Texture", {"Texture::Old"}, [] {});
                if (row.twins) l.Block("Texture", {"Texture::Old1"}, [] {});
            });
        }));
        ZVyxNode* shot = Node("Model::Shot");
        ASSERT_NE(shot, nullptr);
        ASSERT_NE(shot->GetCamera(), nullptr);
        ZVyxSceneRoot* root = mScene->GetSceneRoot();
        // One texture is expected even in the row with twins, which shows that the merge took
        // place and that texture 0 is the survivor the camera must be linked to.
        ASSERT_EQ(root->GetTextureCount(), 1);
        ZObject* handler = shot->GetPropertyHandler();
        EXPECT_EQ(handler->IsSrcConnected(root->GetTexture(0)->GetPropertyHandler()), row.linked);
    }
}

// Geometries of version 123 and older have their layer textures fixed up (each layer's direct
// array grown, by list position, to the largest index it uses); newer ones keep what their
// records say. The versions on each side of the edge read alike.
TEST_F(Vyx5ReaderTest, LayerTextureFixUpReachesVersion123)
{
    // Each version's result is kept as text, so that whole layers can be compared between versions
    // after the loop. The entries follow the loop: 0 is 122, 1 is 123, 2 is 124 and 3 is 200.
    std::vector<std::string> seen;
    for (int version : {122, 123, 124, 200})
    {
        SCOPED_TRACE(version);
        mScene = mManager->CreateScene();
        ASSERT_TRUE(ReadVyx5([&](vyxtest::Lay& lay) {
            QuadMesh(lay, [&] {
                lay.I("GeometryVersion", {version});
                for (const char* name : {"Texture::A", "Texture::B", "Texture::C"})
                    lay.Block("Texture", {name}, [] {});
                lay.I("TextureId", {2});
                lay.Block("GeometryLayer", {}, [&] {
                    lay.Block("LayerTextureInfo", {}, [&] {
                        lay.I("TextureMode", {6});
                        // The ids {2, 1} become the array C, B with indices 0 and 1. The largest
                        // index is 1 and two entries are already there, so this layer needs no
                        // growing, whereas layer 0, whose index is 2, does.
                        lay.I("TextureId", {2, 1});
                    });
                });
            });
        }));
        ZVyxMesh* mesh = MeshOf("Model::M");
        ASSERT_NE(mesh, nullptr);
        std::string text;
        // Layers without textures are left out of the text, and an empty place in an array shows
        // as "-", so a gap in the array cannot pass for a shorter one.
        for (int l = 0; l < mesh->GetLayerCount(); ++l)
            if (ZVyxLayerElementTexture* textures = mesh->GetLayer(l)->GetTextures())
            {
                text += "layer " + std::to_string(l) + ":";
                for (ZVyxTexture* texture : textures->GetDirectArray())
                    text += std::string(" ") + (texture ? texture->GetName() : "-");
                text += " |";
                for (int index : textures->GetIndexArray())
                    text += " " + std::to_string(index);
                text += "\n";
            }
        seen.push_back(text);
    }
    EXPECT_EQ(seen[1], seen[0]) << "version 123 is fixed up as 122 is";
    EXPECT_EQ(seen[2], seen[3]) << "version 124 is read as 200 is";
    // Fixed up: layer 0's index 2 gets the list's first three textures.
    EXPECT_EQ(seen[1], "layer 0: Texture::A Texture::B Texture::C | 2\nlayer 1: Texture::C Texture::B | 0 1\n");
    // Without this check the test would also pass if the version made no difference at all.
    EXPECT_NE(seen[1], seen[2]);
}

// A link finds its bone by the exact name, letter case included, as the VYX 6 reader does.
TEST_F(Vyx5ReaderTest, LinksFindTheirBoneByTheExactName)
{
    // The last row changes the case of the prefix too, so the prefix is no more forgiving than the
    // rest of the name.
    const struct
    {
        const char* bone;
        int links;
    } rows[] = {{"Model::Bone", 1}, {"Model::BONE", 0}, {"model::bone", 0}};
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.bone);
        mScene = mManager->CreateScene();
        ASSERT_TRUE(ReadVyx5([&](vyxtest::Lay& lay) {
            QuadMesh(lay, [&] {
                lay.Block("Link", {row.bone}, [&] {
                    lay.I("Indexes", {0, 2});
                    lay.D("Weights", {0.5, 1});
                    // Both matrices are the identity, and the indices and weights are valid, so
                    // the spelling of the bone's name is all that can decide whether the link
                    // stays.
                    lay.D("Transform", {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
                    lay.D("TransformLink", {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
                });
            });
            Model(lay, "Model::Bone", [] {});
        })) << mVyx5->GetStatusText();
        ZVyxMesh* mesh = MeshOf("Model::M");
        ASSERT_NE(mesh, nullptr);
        ASSERT_EQ(mesh->GetLinkCount(), row.links);
        if (row.links)
        {
            EXPECT_EQ(mesh->GetLink(0)->GetLink(), Node("Model::Bone"));
        }
    }
}
