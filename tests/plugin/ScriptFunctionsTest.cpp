#include "plugin/options/ScriptFunctions.h"

#include "host/HostApp.h"
#include "plugin/options/VyxOrvUserParams.h"
#include "platform/Registry.h"
#include "sdk/formats/vyx/ZVyxExporter.h"
#include "sdk/formats/vyx/ZVyxFormat.h"
#include "sdk/scene/ZVyxScene.h"
#include "sdk/scene/ZVyxSdkManager.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
using namespace vyxplugins_200602;

class ScriptFunctions : public ::testing::Test
{
protected:
    void SetUp() override
    {
        vyxplatform::RegSetStoreFile(nullptr);
        orvhost::ResetHostForTests();
        RegisterStandardFormats();
        // The four names reach their handlers through the engine (a wrong count answers
        // unsupplied from each handler alone).
        const std::pair<const char*, orvhost::Value (*)(const orvhost::ScriptArgs&)> functions[] = {
            {"VYXExporterSetParam", ExporterSetParam}, {"VYXExporterGetParam", ExporterGetParam},
            {"VYXImporterSetParam", ImporterSetParam}, {"VYXImporterGetParam", ImporterGetParam}};
        for (const auto& [name, handler] : functions) {
            ASSERT_NE(orvhost::FindPrimitive(name), nullptr) << name;
            EXPECT_EQ(handler(orvhost::ScriptArgs{}).ToText(), "unsupplied");
        }
        mParams = GetVyxOrvUserParams();
        ASSERT_NE(mParams, nullptr);
    }
    void TearDown() override
    {
        ResetVyxOrvUserParamsForTests();
        vyxplatform::RegSetStoreFile(nullptr);
    }
    static std::string Run(const std::string& text) { return orvhost::EvaluateHostScript(text).ToText(); }
    vyxtest::TempHome mHome;
    VyxOrvUserParams* mParams = nullptr;
};

TEST_F(ScriptFunctions, BooleanParametersByTable)
{
    struct Row
    {
        const char* function; // "Exporter" or "Importer"
        const char* name;
        int option;
    };
    const Row rows[] = {
        {"Exporter", "Geometries", kExportGeometries},       {"Exporter", "Cameras", kExportCameras},
        {"Exporter", "Lights", kExportLights},               {"Exporter", "GeomAsBone", kExportOrvBoneAsBone},
        {"Exporter", "Shape", kExportShapes},                {"Exporter", "Skin", kExportSkins},
        {"Exporter", "Animation", kExportAnimation},         {"Exporter", "NormalsPerPoly", kExportGeomNormalPerPoly},
        {"Exporter", "FilterKeyReducer", kExportApplyCstKeyRed}, {"Exporter", "ShowWarnings", kShowWarnings},
        {"Exporter", "EmbedTextures", kExportEmbedTextures}, {"Exporter", "Convert2Tiff", kExportConvert_2Tiff},
        {"Exporter", "Wlk2Vyx", kExportWlk2Vyx},             {"Exporter", "ASCII", kAsciiVyx},
        {"Importer", "Geometries", kImportGeometries},       {"Importer", "Skin", kImportSkins},
        {"Importer", "Cameras", kImportCameras},             {"Importer", "Lights", kImportLights},
        {"Importer", "Markers", kImportMarkers},             {"Importer", "Shape", kImportShapes},
        {"Importer", "Limbra", kImportCharacter},            {"Importer", "RescaleRoot", kImportRescaleScene},
        {"Importer", "YUpZUp", kImportZUPRotation},          {"Importer", "Animation", kImportAnimation},
        {"Importer", "FilterKeyReducer", kImportApplyCstKeyRed}, {"Importer", "FilterUnroll", kImportApplyUnroll},
        {"Importer", "FilterKeySync", kImportApplyKeySync},
    };
    for (const Row& r : rows) {
        const std::string set = std::string("VYX") + r.function + "SetParam ";
        const std::string get = std::string("VYX") + r.function + "GetParam ";
        for (bool on : {false, true}) {
            // Names in any letter case.
            std::string name = r.name;
            if (on) for (char& c : name) c = char(std::toupper(static_cast<unsigned char>(c)));
            EXPECT_EQ(Run(set + "\"" + name + "\" " + (on ? "true" : "false")), "OK") << r.name;
            EXPECT_EQ(mParams->GetBool(r.option), on) << r.name;
            EXPECT_EQ(Run(get + "\"" + name + "\""), on ? "true" : "false") << r.name;
        }
        // Anything but a true boolean sets false.
        EXPECT_EQ(Run(set + "\"" + r.name + "\" 1"), "OK");
        EXPECT_FALSE(mParams->GetBool(r.option)) << r.name;
    }
}

TEST_F(ScriptFunctions, CountsNamesAndNumbers)
{
    struct Row
    {
        const char* text;
        const char* result;
    };
    const Row rows[] = {
        // Wrong counts.
        {"VYXExporterSetParam \"Cameras\"", "unsupplied"},
        {"VYXExporterSetParam \"Cameras\" true 1", "unsupplied"},
        {"VYXExporterGetParam", "unsupplied"},
        {"VYXExporterGetParam \"Cameras\" 1", "unsupplied"},
        {"VYXImporterSetParam \"Mode\"", "unsupplied"},
        {"VYXImporterGetParam \"Mode\" 1", "unsupplied"},
        {"VYXImporterGetParam", "unsupplied"},
        // Unknown names: set accepts and changes nothing, get is unsupplied.
        {"VYXExporterSetParam \"Nothing\" true", "OK"},
        {"VYXImporterSetParam \"Nothing\" true", "OK"},
        {"VYXExporterGetParam \"Nothing\"", "unsupplied"},
        {"VYXImporterGetParam \"Nothing\"", "unsupplied"},
        // Numbers.
        {"VYXExporterSetParam \"Resampling\" 24", "OK"},
        {"VYXExporterGetParam \"resampling\"", "24"},
        {"VYXImporterSetParam \"Resampling\" 29.97", "OK"},
        {"VYXImporterGetParam \"Resampling\"", "29.9699993"},
        // The take index is set but not got.
        {"VYXImporterSetParam \"TakeIndex\" 2", "OK"},
        {"VYXImporterGetParam \"TakeIndex\"", "unsupplied"},
        // Names.
        {"VYXImporterSetParam \"Mode\" \"EXMERGE\"", "OK"},
        {"VYXImporterGetParam \"Mode\"", "#exmerge"},
        {"VYXImporterSetParam \"Mode\" \"replace\"", "unsupplied"},
        {"VYXImporterGetParam \"mode\"", "#exmerge"},
        {"VYXImporterSetParam \"SkinModifier\" \"Carnix\"", "OK"},
        {"VYXImporterGetParam \"SkinModifier\"", "#carnix"},
        {"VYXImporterSetParam \"SkinModifier\" \"bones\"", "unsupplied"},
        {"VYXImporterGetParam \"SkinModifier\"", "#carnix"},
    };
    const ZString before = mParams->GetText(kExportCameras);
    for (const Row& r : rows)
        EXPECT_EQ(Run(r.text), r.result) << r.text;
    EXPECT_STREQ(mParams->GetText(kExportSamplingRate).Buffer(), "24.000000");
    EXPECT_STREQ(mParams->GetText(kImportSamplingRate).Buffer(), "29.969999");
    EXPECT_STREQ(mParams->GetText(kImportTakeIndex).Buffer(), "2.000000");
    EXPECT_EQ(mParams->GetImportMode(), kExclusiveMerge);
    EXPECT_EQ(mParams->GetEnvelopeSystem(), 1);
    EXPECT_EQ(mParams->GetText(kExportCameras), before);
    // Modes and envelope systems outside their names.
    mParams->SetImportMode(7);
    mParams->SetEnvelopeSystem(-1);
    EXPECT_EQ(Run("VYXImporterGetParam \"Mode\""), "unsupplied");
    EXPECT_EQ(Run("VYXImporterGetParam \"SkinModifier\""), "unsupplied");
    for (const char* mode : {"create", "merge", "exmerge"}) {
        EXPECT_EQ(Run(std::string("VYXImporterSetParam \"Mode\" \"") + mode + "\""), "OK");
        EXPECT_EQ(Run("VYXImporterGetParam \"Mode\""), std::string("#") + mode);
    }
}

TEST_F(ScriptFunctions, TakeCountOfAFile)
{
    const std::string path = mHome.Path() + "/three.vyx";
    {
        ZVyxSdkManager* manager = ZVyxSdkManager::Create();
        ASSERT_NE(manager, nullptr);
        ZVyxScene* scene = manager->CreateScene();
        for (const char* take : {"Walk", "Run", "Jump"})
            scene->CreateTake(take);
        ZVyxExporter* exporter = manager->CreateExporter();
        ASSERT_NE(exporter, nullptr);
        ASSERT_TRUE(exporter->Initialize(path.c_str()));
        ASSERT_TRUE(exporter->Export(scene));
        manager->DestroyExporter(exporter);
        manager->Destroy();
    }
    EXPECT_EQ(Run("VYXImporterGetParam \"TakeCount\" \"" + path + "\""), "3");
    EXPECT_EQ(Run("VYXImporterGetParam \"takecount\" \"" + mHome.Path() + "/missing.vyx\""), "unsupplied");
    EXPECT_EQ(Run("VYXImporterGetParam \"TakeCount\""), "unsupplied");
}
} // namespace
