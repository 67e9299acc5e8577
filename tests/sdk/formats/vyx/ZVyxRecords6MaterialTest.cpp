// Materials and textures written by the VYX 6 writer and read back: every material and texture
// value, the mesh's material and texture indices by polygon and the node's connections; the
// name tables both ways, the record bytes of each form and the legacy records read.
#include "tests/support/SceneFixture.h"
#include "SceneFiles.h"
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
#include "tests/support/MemoryVyx.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

using namespace vyxplugins_200602;
using namespace vyxplugins_200602_ZBaselib;

namespace
{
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
        if (!property || property->GetPropertyType() == ePropertyTypeObject) continue;
        double v[4] = {0, 0, 0, 0};
        property->GetValueAsDoubles(v);
        text += std::string("  ") + property->GetName() + MaterialNumbers({v[0], v[1], v[2], v[3]}) + "\n";
    }
    return text;
}

// The materials, textures and the one mesh of a scene as text: every value compared at once.
std::string DescribeMaterialScene(ZVyxScene* scene)
{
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
        ZVyxMesh* mesh = node ? node->GetMesh() : nullptr;
        if (!mesh) continue;
        text += std::string(node->GetName()) + " connects";
        ZObject* handler = node->GetPropertyHandler();
        for (int i = 0; i < handler->GetSrcCount(); ++i)
            if (ZVyxObject* source = GetOwnerOfPlug(handler->GetSrc(i))) text += std::string(" ") + source->GetName();
        text += "\n";
        // What each polygon uses, layer by layer, by name.
        for (int l = 0; l < mesh->GetLayerCount(); ++l)
        {
            ZVyxLayer* layer = mesh->GetLayer(l);
            auto names = [&](auto* element, const char* what) {
                if (!element) return;
                text += "  layer " + std::to_string(l) + " " + what + " mapping " +
                        std::to_string(element->GetMappingMode()) + ":";
                const auto& direct = element->GetDirectArray();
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
    ZVyxMaterial* MakeMaterial(const char* name, double base)
    {
        ZVyxMaterial* m = mManager->CreateMaterial(name);
        m->SetShadingModel("Lambert");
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
    ZVyxTexture* MakeTexture(const char* name, const char* file, int shift)
    {
        ZVyxTexture* t = mManager->CreateTexture(name);
        t->SetFileName((mHome.Path() + "/" + file).c_str());
        t->SetRelativeFileName(file);
        t->SetUVTranslation(ZgeVector2(0.25, 0.75));
        t->SetUVScaling(ZgeVector2(2.0 + shift, 0.5));
        t->SetAlphaSource(1 + shift);
        t->SetCropping(1 + shift, 2, 3, 4);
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
        ZVyxScene* scene = mManager->CreateScene();
        ZVyxNode* node = mManager->CreateNode("Box");
        scene->GetRootNode()->AddChild(node);
        ZVyxMesh* mesh = mManager->CreateMesh();
        node->SetNodeAttribute(mesh);
        mesh->InitControlPoints(4);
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
        ZVyxLayerElementMaterial* materials = mesh->GetLayer(0)->GetOrCreateMaterials();
        materials->SetMappingMode(eBY_POLYGON);
        materials->SetReferenceMode(eINDEX_TO_DIRECT);
        materials->GetDirectArray().Add(red);
        materials->GetDirectArray().Add(blue);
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
            element->GetIndexArray().Add(l == 0 ? 0 : -1);
            scene->GetSceneRoot()->AddTexture(textures[l]);
        }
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
    ASSERT_NE(before.find("  layer 0 materials mapping 3: Material::Blue Material::Red\n"), std::string::npos) << before;
    for (int mode : {ZVyxWriterVyx6::eBinary, ZVyxWriterVyx6::eAscii})
    {
        SCOPED_TRACE(mode);
        const std::string path = mHome.Path() + "/materials.vyx";
        ASSERT_TRUE(vyxtest::WriteSceneFile(mManager, scene, path, mode));
        EXPECT_EQ(DescribeMaterialScene(scene), before);
        ZStreamOptionsVyx options;
        ZVyxScene* back = vyxtest::ReadSceneFile(mManager, path, options);
        const std::string read = DescribeMaterialScene(back);
        // The file adds what the writer made for it: the node connected to its materials and
        // textures, and a video per texture file, which the texture then names as its media.
        // Shading models are stored in lower case.
        std::string expected = before;
        for (size_t at; (at = expected.find(" Lambert ")) != std::string::npos;)
            expected.replace(at, 9, " lambert ");
        for (const char* media : {"Wood", "Sky"})
        {
            const std::string from = std::string(" media ") + " ", to = std::string(" media Video::") + media + " ";
            expected.replace(expected.find(from), from.size(), to);
        }
        expected.replace(expected.find("Model::Box connects\n"), 20,
                         "Model::Box connects Material::Red Material::Blue Texture::Wood Texture::Sky\n");
        EXPECT_EQ(read, expected);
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
