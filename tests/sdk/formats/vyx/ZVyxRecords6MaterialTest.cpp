// Materials and textures written by the VYX 6 writer and read back: every material and texture
// value, the mesh's material and texture indices by polygon and the node's connections; the
// name tables both ways, the record bytes of each form and the legacy records read.
#include "tests/support/SceneFixture.h"
#include "SceneFiles.h"
#include "fuzz/VyxSceneFuzzCommon.h"
#include "sdk/formats/vyx/ZVyxRecords6Material.h"
#include "sdk/object/ZProperty.h"
#include "sdk/scene/ZVyxLayer.h"
#include "sdk/scene/ZVyxMaterial.h"
#include "sdk/scene/ZVyxMesh.h"
#include "sdk/scene/ZVyxNode.h"
#include "sdk/scene/ZVyxScene.h"
#include "sdk/scene/ZVyxSceneRoot.h"
#include "sdk/scene/ZVyxTexture.h"
#include "sdk/scene/ZVyxVideo.h"
#include "tests/support/CappedHooks.h"
#include "tests/support/TempFiles.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

using namespace vyxplugins_200602;
using namespace vyxplugins_200602_ZBaselib;

namespace
{
// Seventeen significant digits are enough to tell any two doubles apart, so two texts match only
// if the values match exactly. Each number brings its own leading space, and callers rely on that:
// an empty string in front of the numbers leaves two spaces in a row. The longest output, such as
// -1.7976931348623157e+308, is 24 characters and fits the buffer with room to spare.
std::string MaterialNumbers(const std::vector<double>& values)
{
    std::string text;
    char number[40];
    for (double v : values)
    {
        std::snprintf(number, sizeof number, " %.17g", v);
        text += number;
    }
    return text;
}

// Every property of an object, by name, with up to four doubles.
std::string MaterialProperties(const ZVyxObject& object)
{
    ZDynamicArrayTemplate<ZProperty*> properties(16);
    object.GetPropertyList(properties);
    std::string text;
    for (ZProperty* property : properties)
    {
        // An object-typed property has no numbers to print, so it is passed over and its
        // connections show up in the node's line instead.
        if (!property || property->GetPropertyType() == ePropertyTypeObject) continue;
        // Zeroed for each property, so components that a one- or two-value property doesn't fill
        // print as 0 and not as whatever the last property left.
        double v[4] = {0, 0, 0, 0};
        property->GetValueAsDoubles(v);
        text += std::string("  ") + property->GetName() + MaterialNumbers({v[0], v[1], v[2], v[3]}) + "\n";
    }
    return text;
}

// The materials, textures and the one mesh of a scene as text: every value compared at once.
std::string DescribeMaterialScene(ZVyxScene* scene)
{
    // Materials and textures come from the scene root's lists, in list order, and meshes from the
    // nodes. A material that a mesh uses but that was not added to the root appears only by name
    // in the layer lines. Order is part of the text, so a reordered list counts as a difference.
    ZVyxSceneRoot* root = scene->GetSceneRoot();
    std::string text;
    for (int i = 0; i < root->GetMaterialCount(); ++i)
    {
        auto* m = static_cast<ZVyxMaterial*>(root->GetMaterial(i));
        ZgeRGBVector a, d, s, e;
        m->GetAmbient(a), m->GetDiffuse(d), m->GetSpecular(s), m->GetEmissive(e);
        text += std::string(m->GetName()) + " " + m->GetShadingModel() + " " + std::to_string(m->GetMultiLayer()) +
                MaterialNumbers({a[0], a[1], a[2], d[0], d[1], d[2], s[0], s[1], s[2], e[0], e[1], e[2],
                                 m->GetOpacity(), m->GetReflectivity(), m->GetShininess()}) +
                "\n" + MaterialProperties(*m);
    }
    for (int i = 0; i < root->GetTextureCount(); ++i)
    {
        auto* t = static_cast<ZVyxTexture*>(root->GetTexture(i));
        // With no media name the text reads " media " followed directly by the leading space of
        // the first number. The round trip test searches for exactly that double space, so a
        // change of layout here has to be made there too.
        text += std::string(t->GetName()) + " " + t->GetTypeString().Buffer() + " file " + t->GetFileName() +
                " relative " + t->GetRelativeFileName() + " media " + t->GetMediaName().Buffer() +
                MaterialNumbers({t->GetUVTranslation()[0], t->GetUVTranslation()[1], t->GetUVScaling()[0],
                                 t->GetUVScaling()[1], double(t->GetAlphaSource()), double(t->GetCropping1()),
                                 double(t->GetCropping2()), double(t->GetCropping3()), double(t->GetCropping4()),
                                 t->GetDefaultAlpha()}) +
                "\n" + MaterialProperties(*t);
    }
    ZDynamicArrayTemplate<ZVyxNode*> nodes(16);
    scene->FillNodeArray(nodes);
    for (ZVyxNode* node : nodes)
    {
        // Nodes that carry no mesh, the scene's root node among them, give no text.
        ZVyxMesh* mesh = node ? node->GetMesh() : nullptr;
        if (!mesh) continue;
        text += std::string(node->GetName()) + " connects";
        ZObject* handler = node->GetPropertyHandler();
        // Connected objects are listed in connection order. A source plug without an owning object
        // adds nothing.
        for (int i = 0; i < handler->GetSrcCount(); ++i)
            if (ZVyxObject* source = GetOwnerOfPlug(handler->GetSrc(i))) text += std::string(" ") + source->GetName();
        text += "\n";
        // What each polygon uses, layer by layer, by name.
        for (int l = 0; l < mesh->GetLayerCount(); ++l)
        {
            ZVyxLayer* layer = mesh->GetLayer(l);
            // A generic lambda, since the material and texture elements are different types with
            // the same accessors. A layer without the element gets no line at all: in the scene
            // built below, layer 1 has textures but no materials line.
            auto names = [&](auto* element, const char* what) {
                if (!element) return;
                text += "  layer " + std::to_string(l) + " " + what + " mapping " +
                        std::to_string(element->GetMappingMode()) + ":";
                const auto& direct = element->GetDirectArray();
                // Indices are printed as the names they lead to, so a reader may not shift the
                // direct array without the text changing. An index outside the array, such as -1
                // for "no texture", prints as "-"; layer 1 of the built scene gives "Texture::Sky
                // -".
                for (int index : element->GetIndexArray())
                    text += std::string(" ") + (index >= 0 && index < direct.GetCount() ? direct[index]->GetName() : "-");
                text += "\n";
            };
            names(layer->GetMaterials(), "materials");
            names(layer->GetTextures(), "textures");
        }
    }
    return text;
}

class MaterialRoundTrip : public vyxtest::SceneFixture
{
protected:
    // The base value lands in a different component of each colour, so swapped colours or
    // components change the description. All inputs used are sums of powers of two, such as 0.25
    // or 0.0625, and therefore exact as doubles; the round trip can be compared without a
    // tolerance.
    ZVyxMaterial* MakeMaterial(const char* name, double base)
    {
        ZVyxMaterial* m = mManager->CreateMaterial(name);
        m->SetShadingModel("Lambert");
        // Differs between the two materials: 0.25 gives false for Red, 0.5 gives true for Blue.
        m->SetMultiLayer(base > 0.3);
        m->SetAmbient(ZgeRGBVector(base, 0.5, 0.25));
        m->SetDiffuse(ZgeRGBVector(0.75, base, 0.125));
        m->SetSpecular(ZgeRGBVector(0.0625, 0.25, base));
        m->SetEmissive(ZgeRGBVector(base, base, 0.5));
        m->SetOpacity(0.5);
        m->SetReflectivity(base);
        m->SetShininess(0.25);
        return m;
    }
    // The shift, 0 or 1, makes the two textures differ. With 0 the scaling is 2, 0.5 and the alpha
    // source 1; with 1 they are 3, 0.5 and 2. A reader that mixes up the textures is noticed.
    ZVyxTexture* MakeTexture(const char* name, const char* file, int shift)
    {
        ZVyxTexture* t = mManager->CreateTexture(name);
        t->SetFileName((mHome.Path() + "/" + file).c_str());
        t->SetRelativeFileName(file);
        t->SetUVTranslation(ZgeVector2(0.25, 0.75));
        t->SetUVScaling(ZgeVector2(2.0 + shift, 0.5));
        t->SetAlphaSource(1 + shift);
        t->SetCropping(1 + shift, 2, 3, 4);
        // The default translation is kept apart from the UV translation set above, so the two get
        // different values.
        t->SetDefaultTranslationVector(ZgeTVector(0.5, 0.25 * shift, 0.0));
        t->SetDefaultAlpha(0.75);
        t->SetWrapMode(1, shift);
        t->SetBlendMode(2);
        t->SetTextureUse(shift + 1);
        return t;
    }
    // A box of two polygons with two materials by polygon and textures on two layers.
    ZVyxScene* BuildScene()
    {
        // The node is not connected to its materials and textures here, so its "connects" line is
        // empty before the write. The write test depends on this when it builds the text it
        // expects.
        ZVyxScene* scene = mManager->CreateScene();
        ZVyxNode* node = mManager->CreateNode("Box");
        scene->GetRootNode()->AddChild(node);
        ZVyxMesh* mesh = mManager->CreateMesh();
        node->SetNodeAttribute(mesh);
        mesh->InitControlPoints(4);
        // The points are (0,0), (1,1), (2,0) and (3,1); the two triangles share the edge from 1 to
        // 2.
        for (int i = 0; i < 4; ++i)
            mesh->GetControlPoints()[i] = ZgeTVector(i, i % 2, 0.0, 0.0);
        for (const auto& polygon : {std::vector<int>{0, 1, 2}, std::vector<int>{1, 2, 3}})
        {
            mesh->BeginPolygon();
            for (int v : polygon)
                mesh->AddPolygon(v);
            mesh->EndPolygon();
        }
        ZVyxMaterial* red = MakeMaterial("Red", 0.25);
        ZVyxMaterial* blue = MakeMaterial("Blue", 0.5);
        // Layer 0 is used before the CreateLayer call below, which adds layer 1 for the second
        // texture.
        ZVyxLayerElementMaterial* materials = mesh->GetLayer(0)->GetOrCreateMaterials();
        materials->SetMappingMode(eBY_POLYGON);
        materials->SetReferenceMode(eINDEX_TO_DIRECT);
        materials->GetDirectArray().Add(red);
        materials->GetDirectArray().Add(blue);
        // The indices run against the array order: the first polygon uses entry 1, Blue, and the
        // second entry 0, Red. Indices lost or replaced by 0, 1 would change the description.
        materials->GetIndexArray().Add(1);
        materials->GetIndexArray().Add(0);
        mesh->CreateLayer();
        ZVyxTexture* textures[2] = {MakeTexture("Wood", "wood.png", 0), MakeTexture("Sky", "sky.png", 1)};
        for (int l = 0; l < 2; ++l)
        {
            ZVyxLayerElementTexture* element = mesh->GetLayer(l)->GetOrCreateTextures();
            element->SetMappingMode(eBY_POLYGON);
            element->SetReferenceMode(eINDEX_TO_DIRECT);
            element->GetDirectArray().Add(textures[l]);
            element->GetIndexArray().Add(0);
            // On layer 0 both polygons use the texture; on layer 1 the second polygon has none,
            // which covers a negative index in the file.
            element->GetIndexArray().Add(l == 0 ? 0 : -1);
            scene->GetSceneRoot()->AddTexture(textures[l]);
        }
        // Added after the mesh has been filled, Red first. The root's order decides the order of
        // the materials in the description.
        scene->GetSceneRoot()->AddMaterial(red);
        scene->GetSceneRoot()->AddMaterial(blue);
        return scene;
    }
    vyxtest::TempHome mHome;
};
} // namespace

// Every material and texture value, the polygons' materials and textures and the node's
// connections come back in both encodings; the scene written is as it was before the write.
TEST_F(MaterialRoundTrip, MaterialsTexturesAndIndicesComeBackInBothEncodings)
{
    ZVyxScene* scene = BuildScene();
    const std::string before = DescribeMaterialScene(scene);
    // Checks the description itself before it serves as the reference: the crossed indices must be
    // in it, or comparing two equally incomplete texts would prove nothing. The 3 is eBY_POLYGON
    // printed as a number.
    ASSERT_NE(before.find("  layer 0 materials mapping 3: Material::Blue Material::Red\n"), std::string::npos) << before;
    for (int mode : {ZVyxWriterVyx6::eBinary, ZVyxWriterVyx6::eAscii})
    {
        SCOPED_TRACE(mode);
        const std::string path = mHome.Path() + "/materials.vyx";
        // Taken before each write, because the scene read back in the first pass leaves its own
        // videos in the same manager.
        const int videos = mManager->GetVideoCount();
        ASSERT_TRUE(vyxtest::WriteSceneFile(mManager, scene, path, mode));
        // The videos made for the file went with the write.
        EXPECT_EQ(DescribeMaterialScene(scene), before);
        EXPECT_EQ(scene->GetSceneRoot()->GetVideoCount(), 0);
        EXPECT_EQ(mManager->GetVideoCount(), videos);
        ZStreamOptionsVyx options;
        ZVyxScene* back = vyxtest::ReadSceneFile(mManager, path, options);
        const std::string read = DescribeMaterialScene(back);
        // The file adds what the writer made for it: the node connected to its materials and
        // textures, and a video per texture file, which the texture then names as its media.
        // Shading models are stored in lower case.
        std::string expected = before;
        // The replacement has the same nine characters and no longer matches the case-sensitive
        // search, so the loop ends. The spaces on both sides limit it to the shading model column.
        for (size_t at; (at = expected.find(" Lambert ")) != std::string::npos;)
            expected.replace(at, 9, " lambert ");
        // The names must follow the order of the textures. Each search finds the first media still
        // empty: Wood's in the first turn, and Sky's in the second, since Wood's is filled by
        // then. " media  0.25" becomes " media Video::Wood 0.25".
        for (const char* media : {"Wood", "Sky"})
        {
            const std::string from = std::string(" media ") + " ", to = std::string(" media Video::") + media + " ";
            expected.replace(expected.find(from), from.size(), to);
        }
        // 20 is the length of the text searched for, newline included. The connections follow the
        // order of the direct arrays, materials before textures, and not the order in which
        // polygons use them, so Red comes before Blue.
        expected.replace(expected.find("Model::Box connects\n"), 20,
                         "Model::Box connects Material::Red Material::Blue Texture::Wood Texture::Sky\n");
        EXPECT_EQ(read, expected);
        // Fatal on a wrong count, since the next line takes video 0 without a check.
        ASSERT_EQ(back->GetSceneRoot()->GetVideoCount(), 2);
        EXPECT_EQ(static_cast<ZVyxVideo*>(back->GetSceneRoot()->GetVideo(0))->GetFileName(), mHome.Path() + "/wood.png");
    }
}

// The four named settings, both ways: a value outside a table, a name in another letter case.
TEST(TextureSettingNames, WrittenAndReadByTheTables)
{
    struct Row
    {
        ETextureSetting setting;
        int value;
        const char* name;
        int parsed; // the value the name reads back as
    };
    // Values outside a table are written as its fallback name, and so don't read back as
    // themselves: mapping type 9 is written "UV" and returns as 6. For the other three settings
    // the fallback name reads back as 0.
    const Row rows[] = {
        {ETextureSetting::eMappingType, 1, "Planar", 1},
        {ETextureSetting::eMappingType, 7, "Environment", 7},
        {ETextureSetting::eMappingType, 8, "UV", 6},
        {ETextureSetting::eMappingType, 9, "UV", 6},
        {ETextureSetting::eMappingType, -1, "UV", 6},
        {ETextureSetting::eAlphaSource, 2, "Alpha_Black", 2},
        {ETextureSetting::eAlphaSource, 3, "None", 0},
        {ETextureSetting::eAlphaSource, 5, "None", 0},
        {ETextureSetting::ePlanarNormal, 2, "Z", 2},
        {ETextureSetting::ePlanarNormal, 3, "X", 0},
        {ETextureSetting::eTextureUse, 5, "BumpNormalMap", 5},
        {ETextureSetting::eTextureUse, 6, "Standard", 0},
        {ETextureSetting::eTextureUse, 7, "Standard", 0},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.value);
        EXPECT_STREQ(GetTextureSettingName(row.setting, row.value), row.name);
        EXPECT_EQ(ParseTextureSetting(row.setting, row.name), row.parsed);
    }
    // Letter case counts; an unknown or empty name is 0.
    for (const char* name : {"planar", "uv", "", "Cube"})
        EXPECT_EQ(ParseTextureSetting(ETextureSetting::eMappingType, name), 0) << name;
    EXPECT_EQ(ParseTextureSetting(ETextureSetting::eTextureUse, nullptr), 0);
}

namespace
{
// The fields fill() writes, as the text of an ASCII file after its banner.
std::string MaterialRecordText(const std::function<void(IVyxObject&)>& fill)
{
    // The file writes straight into this memory, so it has to outlive the file object and be large
    // enough for the header and the record together.
    std::vector<char> buffer(1 << 16);
    IVyxObject* file = IVyxObject::Create();
    // EXPECT and not ASSERT, as googletest's fatal assertions can only be used in functions that
    // return void.
    EXPECT_TRUE(file->FileCreateMemory(buffer.data(), buffer.size(), false, false, nullptr));
    fill(*file);
    // Closed before the size is taken, so that the text holds everything the file writes.
    EXPECT_TRUE(file->FileClose());
    const std::string text(buffer.data(), size_t(file->GetWrittenSize()));
    file->Destroy();
    // After the header's own fields, which end with the creator's line.
    const size_t at = text.find('\n', text.rfind("\nCreator: ") + 1);
    return at == std::string::npos ? text : text.substr(at + 1);
}

// A hand-laid ASCII file of the given version, opened; read() runs on it.
void ReadMaterialText(const char* version, const std::string& fields, const std::function<void(IVyxObject&)>& read)
{
    // The banner carries the version that the file reports for its sections. The string is
    // declared before the file object because the file is opened on its memory.
    const std::string text = std::string("; VYX ") + version + " project file\n\n" + fields;
    IVyxObject* file = IVyxObject::Create();
    ASSERT_TRUE(file->FileOpen(text.data(), text.size(), false, true, nullptr));
    // A fatal assertion inside read() leaves only that callback, so the file is still destroyed
    // and the caller's own checks still run.
    read(*file);
    file->Destroy();
}

using MaterialRecordTest = vyxtest::SceneFixture;
} // namespace

// The VYX 5 records: colours, shininess on a scale of 100, the animated lists; no property block.
TEST_F(MaterialRecordTest, Vyx5RecordsAsLaidOut)
{
    ZVyxMaterial* material = mManager->CreateMaterial("Wood");
    material->SetShadingModel("PHONG");
    material->SetAmbient(ZgeRGBVector(0.5, 0.25, 0.125));
    material->SetDiffuse(ZgeRGBVector(0.25, 0.5, 1.0));
    material->SetSpecular(ZgeRGBVector(0.0, 0.125, 0.25));
    material->SetShininess(0.5);
    material->SetOpacity(0.75);
    material->SetReflectivity(0.25);
    ZVyxAnimatedChannels animated;
    animated.mFlags[1] = animated.mFlags[6] = true; // ambient and shininess
    // Compared as a whole, so the order of the fields and the absence of others count too.
    // Shininess 0.5 is written as 0.5 * 100 = 50, while opacity goes out unscaled as "Alpha". The
    // shading model is lowered to "phong", and both animated lists carry the same names.
    EXPECT_EQ(MaterialRecordText([&](IVyxObject& f) { WriteMaterialRecord(f, *material, EVyxRecordForm::eVyx5, &animated); }),
              "Material: \"Material::Wood\" {\n"
              "    Version: 100\n"
              "    ShadingModel: \"phong\"\n"
              "    Ambient: 0.5,0.25,0.125\n"
              "    Diffuse: 0.25,0.5,1\n"
              "    Specular: 0,0.125,0.25\n"
              "    Emissive: 0,0,0\n"
              "    Shininess: 50\n"
              "    Alpha: 0.75\n"
              "    Reflectivity: 0.25\n"
              "    AnimatedProperty: \"Ambient\", \"Shininess\"\n"
              "    Animated: \"Ambient\", \"Shininess\"\n"
              "}\n");
    ZVyxTexture* texture = mManager->CreateTexture("Bark");
    texture->SetMediaName("bark");
    // The setter's second and third arguments change places in the record: 1, 3, 2, 4 is written
    // as 1,2,3,4.
    texture->SetCropping(1, 3, 2, 4);
    // This value and the next two lie outside their name tables, so the record must show the
    // fallback names "UV", "None" and "Standard".
    texture->SetMappingType(9);
    texture->SetAlphaSource(5);
    texture->SetTextureUse(7);
    ZVyxAnimatedChannels rotation;
    // What a flag stands for depends on the record: index 1 is "Ambient" for a material and
    // "Rotation" for a texture.
    rotation.mFlags[1] = true;
    const std::string text =
        MaterialRecordText([&](IVyxObject& f) { WriteTextureRecord(f, *texture, EVyxRecordForm::eVyx5, &rotation); });
    // One search across three lines, so these fields must be neighbours in this order. The media
    // name is written as given, without the "Video::" prefix that the VYX 6 form adds.
    EXPECT_NE(text.find("    Media: \"bark\"\n    Translation: 0,0\n    Scaling: 1,1\n"), std::string::npos) << text;
    // Each line is looked for on its own; their order in the record is not checked.
    for (const char* line : {"    Rotation: 0,0,0\n", "    Cropping: 1,2,3,4\n", "    Texture_Mapping_Type: \"UV\"\n",
                             "    Texture_Alpha_Source: \"None\"\n", "    TextureUse: \"Standard\"\n",
                             "    AnimatedProperty: \"Rotation\"\n    Animated: \"Rotation\"\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line;
    EXPECT_EQ(text.find("Properties60"), std::string::npos);
    // Without animated channels no list at all.
    EXPECT_EQ(MaterialRecordText([&](IVyxObject& f) { WriteTextureRecord(f, *texture, EVyxRecordForm::eVyx5); })
                  .find("Animated"),
              std::string::npos);
}

// The VYX 6 texture object: the media name gets its prefix, "Video::Name" when empty; the
// cropping values in their stored order; the material object's empty second value.
TEST_F(MaterialRecordTest, Vyx6MediaNamesAndCropping)
{
    const struct
    {
        const char* media;
        // A foreign prefix is replaced, not kept behind the new one: "Texture::Sky" becomes
        // "Video::Sky".
        const char* written;
    } rows[] = {{"Sky", "Video::Sky"}, {"Video::Sky", "Video::Sky"}, {"", "Video::Name"}, {"Texture::Sky", "Video::Sky"}};
    ZVyxTexture* texture = mManager->CreateTexture("Sky");
    texture->SetCropping(1, 3, 2, 4);
    for (const auto& row : rows)
    {
        texture->SetMediaName(row.media);
        const std::string text =
            MaterialRecordText([&](IVyxObject& f) { WriteTextureRecord(f, *texture, EVyxRecordForm::eVyx6); });
        EXPECT_NE(text.find(std::string("    Media: \"") + row.written + "\"\n"), std::string::npos) << text;
        EXPECT_NE(text.find("    Cropping: 1,2,3,4\n"), std::string::npos);
    }
    ZVyxMaterial* material = mManager->CreateMaterial("Red");
    // rfind with position 0 can match only at the start, so this tests how the record begins and
    // leaves its remaining fields open.
    EXPECT_EQ(MaterialRecordText([&](IVyxObject& f) { WriteMaterialRecord(f, *material, EVyxRecordForm::eVyx6); })
                  .rfind("Material: \"Material::Red\", \"\" {\n    Version: 101\n    ShadingModel: \"phong\"\n    MultiLayer: 0\n", 0),
              0u);
}

// Legacy records: shininess by section version, missing colours kept, two-value vectors, alpha
// clamped, names matched with their letter case.
TEST_F(MaterialRecordTest, LegacyRecordsRead)
{
    const struct
    {
        const char* version;
        // The stored 50 is divided by 100 for versions 3.0.0 and 5.0.0, giving 0.5, and by 128 for
        // 2.9.99 and 2.0.1, giving 0.390625. The two middle rows sit on either side of the change.
        double shininess;
    } rows[] = {{"5.0.0", 0.5}, {"3.0.0", 0.5}, {"2.9.99", 50.0 / 128.0}, {"2.0.1", 50.0 / 128.0}};
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.version);
        ZVyxMaterial* material = mManager->CreateMaterial("");
        ReadMaterialText(row.version, "Material: \"Old\" {\n Shininess: 50\n Diffuse: 0.5,0.25,0\n Alpha: 1.5\n ShadingModel: \"Blinn\"\n}\n",
                         [&](IVyxObject& f) {
                             // The field has to be entered first; the record reader continues from
                             // inside it. The version is passed in because it selects the
                             // shininess scale.
                             ASSERT_TRUE(f.FieldReadBegin("Material"));
                             ReadLegacyMaterialRecord(f, *material, f.GetCurrentSectionVersion());
                         });
        EXPECT_STREQ(material->GetName(), "Material::Old");
        EXPECT_NEAR(material->GetShininess(), row.shininess, 1e-6);
        ZgeRGBVector ambient, diffuse;
        material->GetAmbient(ambient);
        material->GetDiffuse(diffuse);
        EXPECT_NEAR(ambient[0], 0.2, 1e-6); // no "Ambient": the default stays
        EXPECT_EQ(diffuse[1], 0.25);
        // The record's "Alpha: 1.5" is cut to the upper limit.
        EXPECT_EQ(material->GetOpacity(), 1.0);
        EXPECT_STREQ(material->GetShadingModel(), "blinn");
    }
    const struct
    {
        const char* fields;
        double alpha;
        int mapping;
    } textures[] = {{"TextureAlpha: -0.5\n Texture_Mapping_Type: \"planar\"\n", 0.0, 0},
                    {"TextureAlpha: 1.5\n Texture_Mapping_Type: \"Planar\"\n", 1.0, 1}};
    for (const auto& row : textures)
    {
        SCOPED_TRACE(row.fields);
        ZVyxTexture* texture = mManager->CreateTexture("");
        ReadMaterialText("5.0.0",
                         std::string("Texture: \"Bark\" {\n Scaling: 2,3\n Translation: 2,3\n Cropping: 1,2,3,4\n "
                                     "ModelUVTranslation: 0.25,0.75\n") +
                             row.fields + "}\n",
                         [&](IVyxObject& f) {
                             ASSERT_TRUE(f.FieldReadBegin("Texture"));
                             ReadLegacyTextureRecord(f, *texture);
                         });
        EXPECT_STREQ(texture->GetName(), "Texture::Bark");
        // The record gives only two values for each vector. The third is filled with the one that
        // changes nothing: 1 for scaling and 0 for translation.
        const ZgeTVector scaling = texture->GetDefaultScalingVector(), translation = texture->GetDefaultTranslationVector();
        EXPECT_EQ(std::vector<double>({scaling[0], scaling[1], scaling[2]}), std::vector<double>({2, 3, 1}));
        EXPECT_EQ(std::vector<double>({translation[0], translation[1], translation[2]}), std::vector<double>({2, 3, 0}));
        EXPECT_EQ(texture->GetDefaultAlpha(), row.alpha);
        EXPECT_EQ(texture->GetMappingType(), row.mapping);
        EXPECT_EQ(std::vector<int>({texture->GetCropping1(), texture->GetCropping2(), texture->GetCropping3(),
                                    texture->GetCropping4()}),
                  std::vector<int>({1, 2, 3, 4}));
        // "ModelUVTranslation" fills the UV translation, and "Translation" the default vector
        // checked above; neither overwrites the other.
        EXPECT_EQ(texture->GetUVTranslation()[1], 0.75);
    }
}

// The material, texture and video records cut and bit-flipped: read without a crash, a hang or
// a large allocation.
TEST_F(MaterialRoundTrip, CutAndFlippedRecordsNeverCrash)
{
    ZVyxScene* scene = BuildScene();
    // The limit is 64 MiB. The object stays in scope through all the reads, and the last line
    // expects that nothing was refused.
    vyxtest::CappedHooks cap(size_t(64) << 20);
    for (int mode : {ZVyxWriterVyx6::eBinary, ZVyxWriterVyx6::eAscii})
    {
        SCOPED_TRACE(mode);
        std::vector<uint8_t> bytes(size_t(1) << 20);
        {
            ZStreamOptionsVyx options;
            ZVyxWriterVyx6 writer(mManager);
            writer.SetFileMode(mode);
            ASSERT_TRUE(writer.FileCreateMemory(bytes.data(), bytes.size()));
            ASSERT_TRUE(writer.Write(scene, &options));
            ASSERT_TRUE(writer.FileClose());
            // Cut to the written size, so the unused zero bytes of the 1 MiB buffer are not read
            // as part of the file.
            bytes.resize(size_t(writer.GetWrittenSize()));
        }
        // The undamaged file must read first; if it failed, the damaged variants might stop early
        // and never reach the records.
        ASSERT_TRUE(vyxfuzz::RunSceneInput(bytes.data(), bytes.size()).read);
        // From the first material record (just before its first field) to the relations after
        // the last texture.
        const std::string text(bytes.begin(), bytes.end());
        const size_t shading = text.find("ShadingModel"), to = text.find("Relations", shading);
        ASSERT_NE(shading, std::string::npos);
        const size_t from = shading - 48;
        ASSERT_NE(to, std::string::npos);
        // Every byte of the material's header and first fields, then cuts spread over the rest
        // (the fuzzer tries the others).
        for (size_t cut = from; cut < to; cut += cut < from + 96 ? 1 : (to - from) / 60 + 1)
            vyxfuzz::RunSceneInput(bytes.data(), cut);
        std::vector<uint8_t> flipped = bytes;
        for (size_t at = from; at < to; at += (to - from) / 25 + 1)
        {
            // The position picks the bit: offset 1003 gives 1003 % 8 = 3, mask 8. The byte is
            // restored after the read, so each variant differs from the good file by a single bit.
            flipped[at] ^= uint8_t(1u << (at % 8));
            vyxfuzz::RunSceneInput(flipped.data(), flipped.size());
            flipped[at] = bytes[at];
        }
    }
    EXPECT_EQ(vyxtest::CappedHooks::sRefused, 0);
}

// Options 1 and 2 govern the relations, not the records: with them off, "Objects" still holds
// the material and the texture, "Definitions" announces them (so a reader takes them) and
// "Relations" leaves them out.
TEST_F(MaterialRoundTrip, OptionsOffLeaveOutTheRelationsOnly)
{
    ZVyxScene* scene = BuildScene();
    for (bool on : {true, false})
    {
        SCOPED_TRACE(on);
        ZStreamOptionsVyx options;
        options.SetOption(ZStreamOptionsVyx::eMaterials, on);
        options.SetOption(ZStreamOptionsVyx::eTextures, on);
        ZVyxWriterVyx6 writer(mManager);
        writer.SetFileMode(ZVyxWriterVyx6::eAscii);
        const std::string path = mHome.Path() + "/options.vyx";
        ASSERT_TRUE(writer.FileCreate(path.c_str()));
        ASSERT_TRUE(writer.Write(scene, &options));
        ASSERT_TRUE(writer.FileClose());
        const std::string text = vyxtest::Slurp(path);
        // The leading newline limits the match to headings at the start of a line; indented fields
        // with the same name are skipped.
        const size_t objects = text.find("\nObjects:"), relations = text.find("\nRelations:"),
                     connections = text.find("\nConnections:");
        // Looks only at the first occurrence from the start position on, which must begin before
        // the end position. A section start that was not found is npos, and the result is then
        // false.
        auto between = [&](const char* what, size_t from, size_t to) {
            const size_t at = text.find(what, from);
            return at != std::string::npos && at < to;
        };
        EXPECT_TRUE(between("ObjectType: \"Material\" {\n        Count: 2", 0, objects));
        EXPECT_TRUE(between("ObjectType: \"Texture\"", 0, objects));
        EXPECT_TRUE(between("    Material: \"Material::Red\", \"\" {\n        Version: 101", objects, relations));
        EXPECT_TRUE(between("    Texture: \"Texture::Wood\"", objects, relations));
        // In "Relations" an entry has an empty body, which sets it apart from the full record in
        // "Objects" that starts with its version. It must be there exactly when the option is on.
        EXPECT_EQ(between("    Material: \"Material::Red\", \"\" {\n    }", relations, connections), on);
        EXPECT_EQ(between("    Texture: \"Texture::Wood\"", relations, connections), on);
        // Read back, the mesh's ids name the materials and textures again, whatever the options.
        ZVyxScene* back = mManager->CreateScene();
        ZVyxReaderVyx6 reader(mManager);
        ASSERT_TRUE(reader.FileOpen(path.c_str()));
        // Reading uses default options in both passes, so only the options of the write differ.
        ZStreamOptionsVyx readOptions;
        EXPECT_TRUE(reader.Read(back, &readOptions));
        EXPECT_EQ(back->GetSceneRoot()->GetMaterialCount(), 2);
        EXPECT_EQ(reader.GetWarningCount(), 0) << (reader.GetWarningCount() ? reader.GetWarning(0) : "");
    }
}
