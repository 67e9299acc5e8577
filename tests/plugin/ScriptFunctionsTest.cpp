/*
 * Drives the four script functions that set and get the plug-in's import and export options.
 * Script text goes through the host's engine by way of Run, and the answer is compared as text;
 * the tests then look into the option set itself, so an "OK" is checked against what was really
 * stored. Refused calls must leave the options alone and leave a reason with the engine. The
 * option set is shared by the whole process, which is why it is dropped after each test.
 */
#include "plugin/options/ScriptFunctions.h"

#include "host/HostApp.h"
#include "host/HostScript.h"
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
        // The take count test writes a file and has it read again, which needs the formats to be
        // registered.
        RegisterStandardFormats();
        // The four names reach their handlers through the engine (a wrong count answers
        // unsupplied from each handler alone).
        const std::pair<const char*, orvhost::Value (*)(const orvhost::ScriptArgs&)> functions[] = {
            {"VYXExporterSetParam", ExporterSetParam}, {"VYXExporterGetParam", ExporterGetParam},
            {"VYXImporterSetParam", ImporterSetParam}, {"VYXImporterGetParam", ImporterGetParam}};
        // Two separate checks: the engine knows the name, and the handler called directly without
        // arguments answers unsupplied. A failed ASSERT here skips the test body.
        for (const auto& [name, handler] : functions) {
            ASSERT_NE(orvhost::FindPrimitive(name), nullptr) << name;
            EXPECT_EQ(handler(orvhost::ScriptArgs{}).ToText(), "unsupplied");
        }
        // Valid until TearDown resets the option set, so tests must not keep it longer.
        mParams = GetVyxOrvUserParams();
        ASSERT_NE(mParams, nullptr);
    }
    void TearDown() override
    {
        ResetVyxOrvUserParamsForTests();
        vyxplatform::RegSetStoreFile(nullptr);
    }
    // Gives the answer in the engine's text form: OK, true, a number, unsupplied, or a name such
    // as #exmerge.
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
    // The script names are not always those of the options: "GeomAsBone" sets kExportOrvBoneAsBone
    // and "Limbra" sets kImportCharacter.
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
        // The trailing space separates the function from its arguments, giving for example
        // VYXExporterSetParam "Cameras" true.
        const std::string set = std::string("VYX") + r.function + "SetParam ";
        const std::string get = std::string("VYX") + r.function + "GetParam ";
        // False comes first so that the option is left true. The refusal checks below depend on
        // this: a 0 or "false" taken by mistake would turn it off and be seen.
        for (bool on : {false, true}) {
            // Names in any letter case.
            std::string name = r.name;
            // The second round uses capitals only, for instance "CAMERAS". The cast is needed
            // because toupper is undefined for negative char values.
            if (on) for (char& c : name) c = char(std::toupper(static_cast<unsigned char>(c)));
            EXPECT_EQ(Run(set + "\"" + name + "\" " + (on ? "true" : "false")), "OK") << r.name;
            EXPECT_EQ(mParams->GetBool(r.option), on) << r.name;
            EXPECT_EQ(Run(get + "\"" + name + "\""), on ? "true" : "false") << r.name;
        }
        // Anything but a boolean is refused and changes nothing.
        for (const char* value : {"1", "0", "\"false\""}) {
            EXPECT_EQ(Run(set + "\"" + r.name + "\" " + value), "false") << r.name << " " << value;
            EXPECT_TRUE(mParams->GetBool(r.option)) << r.name << " " << value;
        }
    }
}

TEST_F(ScriptFunctions, CountsNamesAndNumbers)
{
    struct Row
    {
        const char* text;
        const char* result;
    };
    // The rows run in order and build on each other: a get reads what an earlier set stored, and
    // after a refused set the next get must still show the old value.
    const Row rows[] = {
        // Wrong counts.
        {"VYXExporterSetParam \"Cameras\"", "unsupplied"},
        {"VYXExporterSetParam \"Cameras\" true 1", "unsupplied"},
        {"VYXExporterGetParam", "unsupplied"},
        {"VYXExporterGetParam \"Cameras\" 1", "unsupplied"},
        {"VYXImporterSetParam \"Mode\"", "unsupplied"},
        {"VYXImporterGetParam \"Mode\" 1", "unsupplied"},
        {"VYXImporterGetParam", "unsupplied"},
        // Unknown names: set is refused (see RefusalsSayWhyAndNameWhatIsTaken), get is unsupplied.
        {"VYXExporterSetParam \"Nothing\" true", "false"},
        {"VYXImporterSetParam \"Nothing\" true", "false"},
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
        {"VYXImporterSetParam \"Mode\" \"replace\"", "false"},
        {"VYXImporterGetParam \"mode\"", "#exmerge"},
        {"VYXImporterSetParam \"SkinModifier\" \"Carnix\"", "OK"},
        {"VYXImporterGetParam \"SkinModifier\"", "#carnix"},
        {"VYXImporterSetParam \"SkinModifier\" \"bones\"", "false"},
        {"VYXImporterGetParam \"SkinModifier\"", "#carnix"},
    };
    // Taken before the rows run, because several of them name "Cameras" with a wrong number of
    // arguments and must not touch it.
    const ZString before = mParams->GetText(kExportCameras);
    for (const Row& r : rows)
        EXPECT_EQ(Run(r.text), r.result) << r.text;
    EXPECT_STREQ(mParams->GetText(kExportSamplingRate).Buffer(), "24.000000");
    // 29.97 has no exact float; the nearest is about 29.9699993. The engine shows it with nine
    // significant digits, the option set stores it with six decimals.
    EXPECT_STREQ(mParams->GetText(kImportSamplingRate).Buffer(), "29.969999");
    // The script cannot get the take index, so the stored text is the way to see that the set
    // worked.
    EXPECT_STREQ(mParams->GetText(kImportTakeIndex).Buffer(), "2.000000");
    EXPECT_EQ(mParams->GetImportMode(), kExclusiveMerge);
    // "Carnix" is envelope system 1, and the refused "bones" has not changed that.
    EXPECT_EQ(mParams->GetEnvelopeSystem(), 1);
    EXPECT_EQ(mParams->GetText(kExportCameras), before);
    // Modes and envelope systems outside their names.
    mParams->SetImportMode(7);
    mParams->SetEnvelopeSystem(-1);
    EXPECT_EQ(Run("VYXImporterGetParam \"Mode\""), "unsupplied");
    EXPECT_EQ(Run("VYXImporterGetParam \"SkinModifier\""), "unsupplied");
    // Also shows that a set by name recovers from the nameless mode 7 left above.
    for (const char* mode : {"create", "merge", "exmerge"}) {
        EXPECT_EQ(Run(std::string("VYXImporterSetParam \"Mode\" \"") + mode + "\""), "OK");
        EXPECT_EQ(Run("VYXImporterGetParam \"Mode\""), std::string("#") + mode);
    }
}

// A set that cannot be done answers false, changes nothing and tells the engine why: an unknown
// name with the names taken, a value of another type with the type taken.
TEST_F(ScriptFunctions, RefusalsSayWhyAndNameWhatIsTaken)
{
    // The order matters: the refusal lists the names in exactly this sequence.
    const std::string importerNames = "Geometries, Skin, Cameras, Lights, Markers, Shape, Limbra, Resampling, "
                                      "RescaleRoot, YUpZUp, Animation, FilterKeyReducer, FilterUnroll, FilterKeySync, "
                                      "TakeIndex, Mode, SkinModifier";
    const struct
    {
        const char* text;
        std::string why;
    } rows[] = {
        {"VYXImporterSetParam \"Marker\" true",
         "VYXImporterSetParam: no option is named \"Marker\" (the options are " + importerNames + ")"},
        {"VYXExporterSetParam \"Camera\" true",
         "VYXExporterSetParam: no option is named \"Camera\" (the options are Geometries, Cameras, Lights, GeomAsBone, "
         "Shape, Skin, Animation, NormalsPerPoly, Resampling, FilterKeyReducer, ShowWarnings, EmbedTextures, "
         "Convert2Tiff, Wlk2Vyx, ASCII)"},
        {"VYXImporterSetParam \"Markers\" 7", "VYXImporterSetParam: the option \"Markers\" takes true or false, not 7"},
        {"VYXExporterSetParam \"Resampling\" \"24\"",
         "VYXExporterSetParam: the option \"Resampling\" takes a number, not \"24\""},
        {"VYXImporterSetParam \"TakeIndex\" true", "VYXImporterSetParam: the option \"TakeIndex\" takes a number, not true"},
        {"VYXImporterSetParam \"Mode\" 2",
         "VYXImporterSetParam: the option \"Mode\" takes \"exmerge\", \"merge\" or \"create\", not 2"},
        {"VYXImporterSetParam \"SkinModifier\" \"bones\"",
         "VYXImporterSetParam: the option \"SkinModifier\" takes \"skin\" or \"carnix\", not \"bones\""},
    };
    // Markers starts as false so that a 7 wrongly taken as true would show at the end.
    mParams->SetBool(kImportMarkers, false);
    mParams->SetImportMode(kMerge);
    for (const auto& r : rows) {
        EXPECT_EQ(Run(r.text), "false") << r.text;
        // Read right after the call, because the next call changes it. The refused value appears
        // as written in the script: the string "24" keeps its quotes, the number 7 has none.
        EXPECT_EQ(orvhost::LastScriptRefusal(), r.why);
    }
    EXPECT_FALSE(mParams->GetBool(kImportMarkers));
    EXPECT_EQ(mParams->GetImportMode(), kMerge);
    // A set that is done leaves no refusal.
    EXPECT_EQ(Run("VYXImporterSetParam \"Markers\" true"), "OK");
    // The refusals of the rows above are gone too, so an empty text means that the last set was
    // done.
    EXPECT_EQ(orvhost::LastScriptRefusal(), "");
    EXPECT_TRUE(mParams->GetBool(kImportMarkers));
}

TEST_F(ScriptFunctions, TakeCountOfAFile)
{
    const std::string path = mHome.Path() + "/three.vyx";
    {
        // The file is written with a manager of its own. Exporter and manager are destroyed at the
        // end of this block, so the script function finds a finished file.
        ZVyxSdkManager* manager = ZVyxSdkManager::Create();
        ASSERT_NE(manager, nullptr);
        ZVyxScene* scene = manager->CreateScene();
        // Three takes are made, which is the "3" expected from the script below.
        for (const char* take : {"Walk", "Run", "Jump"})
            scene->CreateTake(take);
        ZVyxExporter* exporter = manager->CreateExporter();
        ASSERT_NE(exporter, nullptr);
        ASSERT_TRUE(exporter->Initialize(path.c_str()));
        ASSERT_TRUE(exporter->Export(scene));
        manager->DestroyExporter(exporter);
        manager->Destroy();
    }
    // TakeCount needs the path as a second argument; other names such as "Mode" answer unsupplied
    // when given one.
    EXPECT_EQ(Run("VYXImporterGetParam \"TakeCount\" \"" + path + "\""), "3");
    // A file that cannot be opened gives unsupplied, not a count of 0.
    EXPECT_EQ(Run("VYXImporterGetParam \"takecount\" \"" + mHome.Path() + "/missing.vyx\""), "unsupplied");
    EXPECT_EQ(Run("VYXImporterGetParam \"TakeCount\""), "unsupplied");
}
} // namespace
