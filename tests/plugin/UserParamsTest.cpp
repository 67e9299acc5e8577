/*
 * Checks how the plugin's options are created, turned into text, reset, converted between units
 * and carried through the registry and a settings file. A table of expected options drives most of
 * the tests, and its rows stand in id order because some loops index it by id. The base class is
 * tried alone with its 53 options, while the fixture works on the plugin's full set of 71 over a
 * fake host and a registry of its own. The plugin's set is shared by the whole module: the first
 * request creates it and loads the store, and dropping it saves. A test must therefore prepare the
 * host and the stored values before it asks for the set.
 */
#include "plugin/options/VyxOrvUserParams.h"

#include "host/HostApp.h"
#include "platform/Registry.h"
#include "sdk/base/ZIniFile.h"
#include "sdk/base/ZRegistry.h"
#include "sdk/io/ZMessageLog.h"
#include "tests/support/TempFiles.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <vector>
#include <memory>
#include <string>

namespace
{
using namespace vyxplugins_200602;

// Reset groups of an option: export (options 2-28) and import (2, 3, 30-52).
enum : int
{
    // Bits, so an option can belong to both groups: kShowWarnings has 1 | 2 = 3 and is restored by
    // either reset.
    Ex = 1,
    Im = 2,
};
// What one option must look like; the row is compared with the definition table and with a freshly
// built set.
struct OptionRow
{
    // Serves as the option's name in the registry and in the settings file too, so a changed
    // spelling loses values already stored.
    const char* key;
    // Equals the row's index in kOptions; the settings file test relies on this when it reads
    // kOptions[id].
    int id;
    // 0 is a boolean, 1 a number and 2 a text; the tests choose the setter and the expected
    // registry form by it.
    int type;
    // The text right after construction. Numbers are not yet in their six-decimal form here:
    // "30.0" becomes "30.000000" only once it is set or loaded.
    const char* initial;
    // Differs from the id in places: kExportFileVersion has id 16 but position 4, which moves ids
    // 4 to 15 one place down the list.
    int position; // in the list after construction
    // 0 marks an option that neither reset touches, such as kImportLoadMode.
    int groups;
};
// Texts of unit code 0, which are also the initial values of options 0 and 1.
const char* const kSource0 = "Detected source world unit = Unit\n1 unit = 1 centimeter";
const char* const kDestination0 = "Detected destination world unit = Unit\n1 centimeter = 1 unit";
// The 71 options.
const OptionRow kOptions[] = {
    {"kExportMasterUnitStr", 0, 2, kSource0, 0, 0},
    {"kImportMasterUnitStr", 1, 2, kDestination0, 1, 0},
    {"kShowWarnings", 2, 0, "true", 2, Ex | Im},
    {"kAsciiVyx", 3, 0, "false", 3, Ex | Im},
    {"kExportMasterScale", 4, 1, "1.0", 5, Ex},
    {"kExportSamplingRate", 5, 1, "30.0", 6, Ex},
    {"kExportAnimation", 6, 0, "true", 7, Ex},
    {"kExportEmbedTextures", 7, 0, "false", 8, Ex},
    {"kExportConvert_2Tiff", 8, 0, "false", 9, Ex},
    {"kExportCameras", 9, 0, "true", 10, Ex},
    {"kExportLights", 10, 0, "true", 11, Ex},
    {"kExportGeometries", 11, 0, "true", 12, Ex},
    {"kExportSkins", 12, 0, "true", 13, Ex},
    {"kExportShapes", 13, 0, "true", 14, Ex},
    {"kExportBindPose", 14, 0, "true", 15, Ex},
    {"kExportPivotToNull", 15, 0, "false", 16, Ex},
    {"kExportFileVersion", 16, 2, "VYX200602_QP75", 4, Ex},
    {"kExportApplyCstKeyRed", 17, 0, "true", 17, Ex},
    {"kExportCstKeyRedOPrec", 18, 1, "0.009", 21, Ex},
    {"kExportCstKeyRedTPrec", 19, 1, "0.00009", 18, Ex},
    {"kExportCstKeyRedRPrec", 20, 1, "0.009", 19, Ex},
    {"kExportCstKeyRedSPrec", 21, 1, "0.004", 20, Ex},
    {"kExportApplyKeyReduce", 22, 0, "false", 22, Ex},
    {"kExportKeyReducePrec", 23, 1, "1.0000", 23, Ex},
    {"kExportApplyKeySync", 24, 0, "false", 24, Ex},
    {"kExportApplyKeysOnFrm", 25, 0, "false", 25, Ex},
    {"kExportApplyUnroll", 26, 0, "true", 26, Ex},
    {"kExportUnrollPrec", 27, 1, "0.25", 27, Ex},
    {"kExportUnrollPath", 28, 0, "true", 28, Ex},
    {"kImportLoadMode", 29, 2, "kCreate", 29, 0},
    {"kImportMasterScale", 30, 1, "1.0", 30, Im},
    {"kImportSamplingRate", 31, 1, "30.0", 31, Im},
    {"kImportAnimation", 32, 0, "true", 32, Im},
    {"kImportCameras", 33, 0, "true", 33, Im},
    {"kImportLights", 34, 0, "true", 34, Im},
    {"kImportGeometries", 35, 0, "true", 35, Im},
    {"kImportSkins", 36, 0, "true", 36, Im},
    {"kImportShapes", 37, 0, "true", 37, Im},
    {"kImportMarkers", 38, 0, "false", 38, Im},
    {"kImportNullsToPivot", 39, 0, "false", 39, Im},
    {"kImportQuatMode", 40, 2, "kEuler", 40, Im},
    {"kImportApplyCstKeyRed", 41, 0, "true", 41, Im},
    {"kImportCstKeyRedOPrec", 42, 1, "0.009", 45, Im},
    {"kImportCstKeyRedTPrec", 43, 1, "0.00009", 42, Im},
    {"kImportCstKeyRedRPrec", 44, 1, "0.009", 43, Im},
    {"kImportCstKeyRedSPrec", 45, 1, "0.004", 44, Im},
    {"kImportApplyKeyReduce", 46, 0, "false", 46, Im},
    {"kImportKeyReducePrec", 47, 1, "1.0000", 47, Im},
    {"kImportApplyKeySync", 48, 0, "false", 48, Im},
    {"kImportApplyKeysOnFrm", 49, 0, "true", 49, Im},
    {"kImportApplyUnroll", 50, 0, "true", 50, Im},
    {"kImportUnrollPrec", 51, 1, "0.25", 51, Im},
    {"kImportUnrollPath", 52, 0, "true", 52, Im},
    {"kImportZUPRotation", 53, 0, "true", 53, 0},
    {"kImportRescaleScene", 54, 0, "true", 54, 0},
    {"kImportTakeIndex", 55, 1, "-1", 55, 0},
    {"kImportCharacter", 56, 0, "false", 56, 0},
    {"kImportBoneWidthHeghtLock", 57, 0, "true", 57, 0},
    {"kImportAddMaterialToEdit", 58, 0, "true", 58, 0},
    {"kImportEnableTexDisplay", 59, 0, "true", 59, 0},
    {"kExportMRCustomAttributes", 60, 0, "false", 60, 0},
    {"kExportSmoothKeyAsUser", 61, 0, "false", 61, 0},
    {"kExportGeomNormalPerPoly", 62, 0, "false", 62, 0},
    {"kExportOrvBoneAsBone", 63, 0, "true", 63, 0},
    {"kEportYUPRotation", 64, 0, "true", 64, 0},
    {"kExportMeshPrimitive", 65, 0, "true", 65, 0},
    {"kExportMeshTriangle", 66, 0, "true", 66, 0},
    {"kExportMeshPoly", 67, 0, "true", 67, 0},
    {"kExportNurbs", 68, 0, "true", 68, 0},
    {"kExportPatch", 69, 0, "true", 69, 0},
    {"kExportWlk2Vyx", 70, 0, "false", 70, 0},
};
// Catches a row added or dropped, but not rows out of order; the order matters to the loops that
// stop at the first id of 53 or more, or index by id.
static_assert(std::size(kOptions) == 71);

// The base class alone, over a host unit given by the test.
class BaseParams : public ZVyxUserParams
{
public:
    // Load and Save do nothing, so a test on this class sees the base's own values without any
    // store behind them.
    void Load() override {}
    bool Save() override { return true; }
    int GetHostSystemUnit() override { return unitCode; }
    // Any code but the one reported answers -1, so a conversion that asks for the scale of the
    // wrong unit shows up as a wrong number.
    double GetUnitScale(int code) override { return code == unitCode ? unitScale : -1.0; }
    int unitCode = 0;
    double unitScale = 1.0;
};

// A fresh host and a private registry per test; the module's option set is dropped (and so
// saved into this test's registry) at the end.
class UserParams : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mHome is a member and so already exists here; the store is chosen anew before anything
        // opens it.
        vyxplatform::RegSetStoreFile(nullptr);
        orvhost::ResetHostForTests();
    }
    void TearDown() override
    {
        // Must come first: dropping the set saves it, and that save has to land in this test's
        // store, before the store is changed below.
        ResetVyxOrvUserParamsForTests();
        orvhost::ResetHostForTests();
        vyxplatform::RegSetStoreFile(nullptr);
    }
    // Reads one text through the same preferences class and path constants as the plugin; the
    // fallback tells a missing value from an empty one.
    static ZString Stored(const char* name, ZString fallback = "<none>")
    {
        vyxplugins_200602_ZBaselib::ZRegistryPreferences prefs;
        prefs.Open(kUserParamsRegistryPath, "Orv70");
        ZString text;
        prefs.GetString(kUserParamsRegistrySection, name, fallback, text);
        prefs.Close();
        return text;
    }
    static int StoredInt(const char* name)
    {
        vyxplugins_200602_ZBaselib::ZRegistryPreferences prefs;
        prefs.Open(kUserParamsRegistryPath, "Orv70");
        // -12345 stands for a missing value. For a number option the integer returned is the bit
        // pattern of a float, not its rounded value.
        int v = prefs.GetInt(kUserParamsRegistrySection, name, -12345);
        prefs.Close();
        return v;
    }
    // Every stored value as "name type bytes" lines, and their count.
    static std::string StoredValues(int* count = nullptr)
    {
        using namespace vyxplatform;
        std::string all;
        HKEY key = nullptr;
        // Goes past the preferences class to the key's full path, so the path itself is checked as
        // well. Without the key the result is empty and count is left as it was, which is why
        // callers set it to 0 first.
        if (RegOpenKeyExA(HKEY_CURRENT_USER, "SOFTWARE\\Ostra\\VYX_Plugins_current\\Orv70\\UserParams", 0, KEY_READ,
                          &key) != ERROR_SUCCESS)
            return all;
        DWORD i = 0;
        for (;; ++i) {
            char name[256];
            BYTE data[4096];
            // The two sizes are both input and output: each call overwrites them with the lengths
            // found, so they must be set back to the full buffer sizes every time round.
            DWORD nameLength = sizeof name, size = sizeof data, type = 0;
            if (RegEnumValueA(key, i, name, &nameLength, nullptr, &type, data, &size) != ERROR_SUCCESS) break;
            // The data is added with its size, not as a C string, because a DWORD such as 1
            // contains zero bytes that would cut it short.
            all += std::string(name) + " " + std::to_string(type) + " " + std::string(reinterpret_cast<char*>(data), size) +
                   "\n";
        }
        RegCloseKey(key);
        // The loop leaves at the first index without a value, so i is the number of values read.
        if (count) *count = int(i);
        return all;
    }
    // Puts a raw value in the store in any form, even a wrong one. Call it before the option set
    // is created, since the set reads the store at that moment.
    static void Store(const char* name, vyxplatform::DWORD type, const void* data, vyxplatform::DWORD size)
    {
        using namespace vyxplatform;
        HKEY key = nullptr;
        // Creates the key when it is missing, as it is in a test's fresh registry.
        ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "SOFTWARE\\Ostra\\VYX_Plugins_current\\Orv70\\UserParams", 0, "",
                                  0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        // The size is in bytes and for a text includes the closing zero, so callers pass sizeof
        // the array.
        ASSERT_EQ(RegSetValueExA(key, name, 0, type, static_cast<const BYTE*>(data), size), ERROR_SUCCESS);
        RegCloseKey(key);
    }
    vyxtest::TempHome mHome;
};

// The definition table covers all 71 ids, but the base creates options for 0 to 52 only; the rest
// are looked up in the definitions and must not be found in the set.
TEST(UserParamSet, TheOptionTable)
{
    BaseParams base;
    ASSERT_EQ(base.GetCount(), 53);
    for (const OptionRow& r : kOptions) {
        const ZVyxUserParamDefinition& d = kUserParamDefinitions[r.id];
        EXPECT_STREQ(d.key, r.key);
        EXPECT_EQ(d.id, r.id);
        EXPECT_EQ(d.type, r.type) << r.key;
        EXPECT_STREQ(d.initial, r.initial) << r.key;
        if (r.id >= 53) {
            EXPECT_EQ(base.Find(r.id), nullptr) << r.key;
            continue;
        }
        // Found by id whatever its position; the position is the creation order.
        ZVyxUserParamEntry* e = base.Find(r.id);
        // Stops the test here, since the lines below read through the pointer.
        ASSERT_NE(e, nullptr) << r.key;
        EXPECT_EQ(base.GetAt(r.position), e) << r.key;
        EXPECT_STREQ(e->mName.Buffer(), r.key);
        EXPECT_STREQ(e->mValue.Buffer(), r.initial) << r.key;
    }
    EXPECT_TRUE(base.GetBool(kShowWarnings));
    EXPECT_EQ(base.GetNumber(kExportSamplingRate), 30.0);
    EXPECT_STREQ(base.GetText(kImportLoadMode).Buffer(), "kCreate");
    EXPECT_STREQ(base.GetText(kExportFileVersion).Buffer(), "VYX200602_QP75");
}

// Every option first gets a text that is no initial value, so after one reset exactly the options
// of that group may differ from "changed".
TEST(UserParamSet, ResetGroupsRestoreTheirOptionsOnly)
{
    for (int group : {int(Ex), int(Im)}) {
        BaseParams base;
        for (const OptionRow& r : kOptions)
            if (r.id < 53) base.SetText(r.id, "changed");
        group == Ex ? base.ResetExportParams() : base.ResetImportParams();
        for (const OptionRow& r : kOptions) {
            if (r.id >= 53) continue;
            // For the export reset, kExportCameras (1 & 1) is back at "true", while kImportCameras
            // (2 & 1 = 0) and the ungrouped kImportLoadMode stay "changed".
            const char* expected = (r.groups & group) ? r.initial : "changed";
            EXPECT_STREQ(base.GetText(r.id).Buffer(), expected) << r.key << " group " << group;
        }
    }
}

// Options are held as text, so the typed getters parse and the setters format; this pins both
// directions and what happens to text that does not fit.
TEST(UserParamSet, TextFormsOfValues)
{
    BaseParams base;
    struct BoolRow
    {
        const char* text;
        bool value;
    };
    // Only the exact lower-case word counts as true; another case, "1" or a trailing space reads
    // as false.
    for (const BoolRow& r : {BoolRow{"true", true}, {"True", false}, {"TRUE", false}, {"1", false}, {"", false},
                             {"true ", false}}) {
        base.SetText(kExportCameras, r.text);
        EXPECT_EQ(base.GetBool(kExportCameras), r.value) << '"' << r.text << '"';
    }
    base.SetBool(kExportCameras, false);
    EXPECT_STREQ(base.GetText(kExportCameras).Buffer(), "false");

    struct NumberRow
    {
        double value;
        const char* text;
    };
    // "%f" of the single-precision value wherever it reads back to that value; the shortest
    // text that does where "%f" loses it (the miles factor).
    const NumberRow numbers[] = {
        {29.97, "29.969999"},     {30, "30.000000"},         {0.00009, "0.000090"}, {-1, "-1.000000"},
        {0.000006213, "0.000006213"}, {0.0000005, "0.0000005"}, {1e-7, "0.0000001"},  {0.01, "0.010000"},
        {100000, "100000.000000"},
    };
    // For 0.000006213 "%f" would give 0.000006, which reads back as another number, so the longer
    // text is expected. 29.97 shows as 29.969999 because the value goes through single precision
    // first.
    for (const NumberRow& r : numbers) {
        base.SetNumber(kExportSamplingRate, r.value);
        EXPECT_STREQ(base.GetText(kExportSamplingRate).Buffer(), r.text) << r.value;
        // Compared as floats, since the text promises to keep single precision and no more.
        EXPECT_EQ(float(base.GetNumber(kExportSamplingRate)), float(r.value)) << r.value;
    }
    // Text that is no number reads as 0 and raises no error.
    base.SetText(kExportSamplingRate, "abc");
    EXPECT_EQ(base.GetNumber(kExportSamplingRate), 0.0);

    // Each text goes through both converters, so the names of one kind also test the fallback of
    // the other.
    struct ModeRow
    {
        const char* text;
        int import, quaternion;
    };
    // An unknown text, a wrong case or an empty one falls back to import mode 1 (merge) and
    // quaternion mode 0.
    for (const ModeRow& r : {ModeRow{"kExclusiveMerge", 0, 0}, {"kMerge", 1, 0}, {"kCreate", 2, 0},
                             {"kcreate", 1, 0}, {"kEuler", 1, 1}, {"kResample", 1, 2}, {"", 1, 0}}) {
        EXPECT_EQ(ZVyxUserParams::ImportModeFromText(r.text), r.import) << r.text;
        EXPECT_EQ(ZVyxUserParams::QuaternionModeFromText(r.text), r.quaternion) << r.text;
    }
    // A code outside the list gives an empty text, not a fallback name.
    EXPECT_STREQ(ZVyxUserParams::ImportModeToText(3).Buffer(), "");
    EXPECT_STREQ(ZVyxUserParams::QuaternionModeToText(-1).Buffer(), "");
    EXPECT_STREQ(ZVyxUserParams::QuaternionModeToText(2).Buffer(), "kResample");
    // Ids without an option.
    EXPECT_EQ(base.Find(70), nullptr);
    EXPECT_EQ(base.Find(-1), nullptr);
    // Setting an id the set does not hold is ignored, and reading it gives false.
    base.SetBool(70, true);
    EXPECT_FALSE(base.GetBool(70));
}

// Updating the units rewrites one direction's text and, unless only the text is asked for, that
// direction's master scale.
TEST(UserParamSet, UnitConversion)
{
    struct Row
    {
        int code;
        // What the host answers for its unit scale; with code 0 on export it passes straight into
        // the master scale, 2.0 giving "2.000000".
        double scale;
        // import picks the destination text and the import scale over the source text and the
        // export scale; textOnly leaves the scale as it was.
        bool import, textOnly;
        int option;           // the text option expected to change
        const char* text;     // its text; null: unchanged
        int scaleOption;      // -1 when no scale is set
        const char* scaleText;
    };
    const Row rows[] = {
        {7, 1.0, false, false, 0, "Detected source world unit = Meter\n1 meter = 100 centimeters", 4, "100.000000"},
        {7, 0.5, false, true, 0, "Detected source world unit = Meter\n1 meter = 100 centimeters", -1, nullptr},
        {7, 1.0, true, false, 1, "Detected destination world unit = Meter\n1 centimeter = 0.01 meter", 30, "0.010000"},
        {1, 1.0, false, false, 0, "Detected source world unit = Inch\n1 inch = 2.54 centimeters", 4, "2.540000"},
        {1, 1.0, true, false, 1, "Detected destination world unit = Inches\n1 centimeter = 0.3937000 inches", 30,
         "0.393700"},
        {4, 1.0, true, false, 1, "Detected destination world unit = Miles\n1 centimeter = 0.0000062 miles", 30,
         "0.000006213"},
        {8, 1.0, true, true, 1, "Detected destination world unit = Kilometer\n1 centimeter = 0.00001 kilometer", -1,
         nullptr},
        {0, 2.0, false, false, 0, kSource0, 4, "2.000000"},
        // A code outside the table: text unchanged, the host's scale as it is.
        {12, 3.0, false, false, 0, nullptr, 4, "3.000000"},
        {12, 3.0, true, false, 1, nullptr, 30, "1.000000"},
    };
    // Each row gets a new set, so a scale written by one row cannot hide a missing write in the
    // next.
    for (const Row& r : rows) {
        BaseParams base;
        // Marker texts that no unit produces, so an untouched option can be told from one
        // rewritten with its initial text.
        base.SetText(0, "before 0");
        base.SetText(1, "before 1");
        base.unitCode = r.code;
        base.unitScale = r.scale;
        base.UpdateUnitConversion(r.import, r.textOnly);
        const int other = r.option == 0 ? 1 : 0;
        EXPECT_STREQ(base.GetText(r.option).Buffer(), r.text ? r.text : (r.option ? "before 1" : "before 0"))
            << r.code;
        EXPECT_STREQ(base.GetText(other).Buffer(), other ? "before 1" : "before 0") << r.code;
        // The scale of the other direction must keep its initial spelling: "1.0" instead of
        // "1.000000" shows that it was not written at all, even with the same number.
        const int otherScale = r.import ? kExportMasterScale : kImportMasterScale;
        EXPECT_STREQ(base.GetText(otherScale).Buffer(), "1.0") << r.code;
        // Without a scale option the row's own direction must keep "1.0" too.
        if (r.scaleOption >= 0)
            EXPECT_STREQ(base.GetText(r.scaleOption).Buffer(), r.scaleText) << r.code;
        else
            EXPECT_STREQ(base.GetText(r.import ? kImportMasterScale : kExportMasterScale).Buffer(), "1.0");
    }
}

// Values written by one set must reach a second one through the file, apart from the two pivot
// options, which are left out of the exchange.
TEST(UserParamSet, SettingsFileExchange)
{
    vyxtest::TempHome home;
    const std::string folder = home.Path();
    BaseParams out;
    out.SetText(kExportFileVersion, "VYX60_QP60");
    out.SetNumber(kImportSamplingRate, 24);
    out.SetBool(kExportPivotToNull, true); // not exchanged
    {
        // The block ends the writing file object before the same file is opened again for reading.
        ZIniFile file("params.ini", folder.c_str());
        out.WriteToIniFile(file, "Options");
    }
    BaseParams in;
    ZIniFile file("params.ini", folder.c_str());
    in.ReadFromIniFile(file, "Options");
    EXPECT_STREQ(in.GetText(kExportFileVersion).Buffer(), "VYX60_QP60");
    EXPECT_STREQ(in.GetText(kImportSamplingRate).Buffer(), "24.000000");
    // The writer had true and the initial value is false, so false here means that the option did
    // not travel.
    EXPECT_FALSE(in.GetBool(kExportPivotToNull));
    // A null default tells a missing key from one stored with the initial value.
    EXPECT_EQ(file.GetValue("Options", "kExportPivotToNull", nullptr), nullptr);
    EXPECT_EQ(file.GetValue("Options", "kImportNullsToPivot", nullptr), nullptr);
}

// With an empty store the set starts from the initial texts, takes its sampling rates from the
// scene and brings its numbers into one form.
TEST_F(UserParams, FirstRunWithoutStoredValues)
{
    // Has to precede the first request for the set, which loads at once; 25 differs from the
    // table's 30.0, so the source of the rate can be seen.
    orvhost::GetCOREInterface()->SetFrameRate(25);
    VyxOrvUserParams* p = GetVyxOrvUserParams();
    ASSERT_NE(p, nullptr);
    // A second request returns the same object, not a new one.
    EXPECT_EQ(GetVyxOrvUserParams(), p);
    EXPECT_EQ(p->GetCount(), 71);
    for (const OptionRow& r : kOptions)
        EXPECT_EQ(p->GetAt(r.position), p->Find(r.id)) << r.key;
    EXPECT_EQ(p->GetImportMode(), kCreate);
    EXPECT_EQ(p->GetEnvelopeSystem(), 0);
    EXPECT_EQ(p->GetNurbsStep(), 3);
    EXPECT_EQ(p->GetBoneWidth(), 1.0);
    EXPECT_EQ(p->GetBoneHeight(), 1.0);
    // The taper is held in single precision, so it equals 0.9f widened to double and not the
    // double 0.9.
    EXPECT_EQ(p->GetBoneTaper(), double(0.9f));
    const int forms[] = {1, 0, 2, 0, 0};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(p->GetGeometryExportForm(i), forms[i]);
    EXPECT_STREQ(p->GetText(kExportSamplingRate).Buffer(), "25.000000");
    EXPECT_STREQ(p->GetText(kImportSamplingRate).Buffer(), "25.000000");
    // The initial "-1" has been rewritten as a number by the load.
    EXPECT_STREQ(p->GetText(kImportTakeIndex).Buffer(), "-1.000000");
    // Every number option is in its "%f" form (six decimals) after the load.
    for (const OptionRow& r : kOptions)
        if (r.type == 1) {
            const ZString text = p->GetText(r.id);
            // The tail from the point on is 7 characters long: the point and six decimals, as in
            // ".000090".
            const char* dot = std::strchr(text.Buffer(), '.');
            EXPECT_TRUE(dot && std::strlen(dot) == 7) << r.key;
        }
    EXPECT_STREQ(p->GetText(kExportCstKeyRedTPrec).Buffer(), "0.000090");
    // The host unit type 1 (feet) gives code 2's texts.
    EXPECT_STREQ(p->GetUnitText(false).Buffer(), "Detected source world unit = Feet\n1 feet = 30.48 centimeters");
    // The reset moves the import mode to merge, yet the option's text stays, because
    // kImportLoadMode belongs to no reset group.
    p->ResetImportParams();
    EXPECT_EQ(p->GetImportMode(), kMerge);
    EXPECT_STREQ(p->GetText(kImportLoadMode).Buffer(), "kCreate");
}

// The plugin translates the host's unit types to the option code numbers and multiplies the host's
// scale by the centimetres in the unit.
TEST_F(UserParams, HostUnitsGiveTheirCodesAndScales)
{
    struct Row
    {
        int hostType;
        double hostScale;
        int code;
        double exportScale;
    };
    // Host types 0-6 and an unknown one; the export scale is the host's scale times cm per unit.
    // The generic code asks the host for its scale in type 0 (inches), as every code outside
    // the host's types is passed on unchanged.
    const Row rows[] = {{0, 1.0, 1, 2.54}, {1, 1.0, 2, 30.48}, {2, 1.0, 4, 160934.4}, {3, 1.0, 5, 0.1},
                        {4, 1.0, 6, 1.0},  {5, 2.0, 7, 200.0}, {6, 1.0, 8, 100000.0}, {9, 4.0, 0, 4.0 / 2.54}};
    // The set is created once and the host changed afterwards, so the unit must be read from the
    // host at each call.
    VyxOrvUserParams* p = GetVyxOrvUserParams();
    orvhost::Interface* host = orvhost::GetCOREInterface();
    // Type 5 with scale 2.0 gives code 7 and 2.0 * 100 = 200; the unknown type 9 gives code 0 and
    // 4.0 / 2.54, about 1.5748.
    for (const Row& r : rows) {
        host->unitType = r.hostType;
        host->unitScale = r.hostScale;
        EXPECT_EQ(p->GetHostSystemUnit(), r.code) << r.hostType;
        p->UpdateUnitConversion(false);
        // The scale comes back from an option text that keeps single precision, so doubles would
        // not compare equal.
        EXPECT_EQ(float(p->GetMasterScale(false)), float(r.exportScale)) << r.hostType;
    }
    // A unit that maps to the generic code: generic texts, the other direction left alone.
    p->SetText(kImportMasterUnitStr, "kept");
    // The host still has the last row's unknown type 9, so this call runs with the generic code 0.
    p->UpdateUnitConversion(false);
    EXPECT_STREQ(p->GetUnitText(false).Buffer(), kSource0);
    EXPECT_STREQ(p->GetUnitText(true).Buffer(), "kept");
}

// Values given to the set must survive two ways of reloading: a second set built beside it, and
// the module's own set dropped and created again.
TEST_F(UserParams, SaveAndLoadKeepEveryValue)
{
    VyxOrvUserParams* p = GetVyxOrvUserParams();
    for (const OptionRow& r : kOptions) {
        // Even ids become true and odd ones false, so kShowWarnings (2) is true and kExportCameras
        // (9) false in the checks below.
        if (r.type == 0) p->SetBool(r.id, r.id % 2 == 0);
        // A quarter is exact in binary, so id 5 gives 5.25 without any rounding.
        if (r.type == 1) p->SetNumber(r.id, r.id + 0.25);
        // The load mode is left out because its text follows the import mode, which is set through
        // its own method below.
        if (r.type == 2 && r.id != kImportLoadMode) p->SetText(r.id, ZString("text ") + ZString(r.id));
    }
    p->SetImportMode(kExclusiveMerge);
    p->SetEnvelopeSystem(1);
    p->SetBoneWidth(2.5);
    p->SetBoneHeight(0.125);
    p->SetBoneTaper(0.75);
    p->SetNurbsStep(7);
    // Gives 3, 2, 1, 3, 2, each different from the first-run form at the same index.
    for (int i = 0; i < 5; ++i)
        p->SetGeometryExportForm(i, 3 - i % 3);
    p->SetNumber(kImportMasterScale, 0.000006213); // the miles factor keeps its single precision
    p->Save();
    // Built directly and not through the module's accessor, so it stands beside the shared set and
    // must be destroyed by the test.
    std::unique_ptr<VyxOrvUserParams> saved(new VyxOrvUserParams); // loads what was saved

    ResetVyxOrvUserParamsForTests(); // saves again
    VyxOrvUserParams* q = GetVyxOrvUserParams();
    // The text loop holds the recreated set against the directly built one; the settings after it
    // are checked against the numbers given above.
    for (const VyxOrvUserParams* back : {saved.get(), q}) {
        for (const OptionRow& r : kOptions)
            EXPECT_STREQ(back->GetText(r.id).Buffer(), saved->GetText(r.id).Buffer()) << r.key;
        EXPECT_EQ(back->GetImportMode(), kExclusiveMerge);
        EXPECT_EQ(back->GetEnvelopeSystem(), 1);
        EXPECT_EQ(back->GetBoneWidth(), 2.5);
        EXPECT_EQ(back->GetBoneHeight(), 0.125);
        EXPECT_EQ(back->GetBoneTaper(), 0.75);
        EXPECT_EQ(back->GetNurbsStep(), 7);
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(back->GetGeometryExportForm(i), 3 - i % 3);
    }
    // The mode was set by number, and its name has reached the text option by the time it is
    // loaded again.
    EXPECT_STREQ(q->GetText(kImportLoadMode).Buffer(), "kExclusiveMerge");
    EXPECT_STREQ(q->GetText(kImportMasterScale).Buffer(), "0.000006213");
    EXPECT_EQ(float(q->GetNumber(kImportMasterScale)), 0.000006213f);
    EXPECT_STREQ(q->GetText(kExportCameras).Buffer(), "false");
    EXPECT_STREQ(q->GetText(kExportSamplingRate).Buffer(), "5.250000");
    // A rate given stays given: it does not follow the scene in the next session.
    EXPECT_TRUE(q->IsSamplingRateSet(false) && q->IsSamplingRateSet(true));
    EXPECT_EQ(q->GetSamplingRate(false), 5.25);
    // Destroying a set saves it, so this must happen before the store is counted and read.
    saved.reset(); // saves the same values once more
    // 71 options and 12 settings, stored in their registry forms.
    int values = 0;
    StoredValues(&values);
    EXPECT_EQ(values, 83);
    EXPECT_EQ(StoredInt("eEXPORT_SAMPLING_RATE_SET"), 1);
    EXPECT_EQ(StoredInt("kExportCameras"), 0);
    EXPECT_EQ(StoredInt("kShowWarnings"), 1);
    EXPECT_EQ(StoredInt("eEXPORT_NURBS_STEP"), 7);
    // Option 27 was set to 27 + 0.25. The store keeps a number as the four bytes of a float in a
    // DWORD, so the bits are compared, not the value.
    const float unroll = 27.25f;
    uint32_t bits;
    std::memcpy(&bits, &unroll, 4);
    EXPECT_EQ(uint32_t(StoredInt("kExportUnrollPrec")), bits);
    EXPECT_STREQ(Stored("kImportLoadMode").Buffer(), "kExclusiveMerge");
}

// Each value is placed in the store before the set is created, to show how the load treats a form
// it does not expect.
TEST_F(UserParams, StoredValuesThatAreNotTheExpectedForm)
{
    const char mode[] = "garbage";
    Store("kImportLoadMode", vyxplatform::REG_SZ, mode, sizeof mode);
    // Any non-zero DWORD loads as true, so 5 turns kAsciiVyx on; 0 turns off kExportCameras, which
    // starts as true.
    const vyxplatform::DWORD five = 5, zero = 0;
    Store("kExportCameras", vyxplatform::REG_DWORD, &zero, 4);
    Store("kAsciiVyx", vyxplatform::REG_DWORD, &five, 4);
    const float prec = 0.00009f;
    Store("kExportCstKeyRedOPrec", vyxplatform::REG_DWORD, &prec, 4);
    // A number stored as text is not a number: the current value stays.
    Store("kExportUnrollPrec", vyxplatform::REG_SZ, mode, sizeof mode);
    VyxOrvUserParams* p = GetVyxOrvUserParams();
    // An unknown mode name loads as merge, not as the first run's create.
    EXPECT_EQ(p->GetImportMode(), kMerge);
    EXPECT_FALSE(p->GetBool(kExportCameras));
    EXPECT_TRUE(p->GetBool(kAsciiVyx));
    EXPECT_STREQ(p->GetText(kExportCstKeyRedOPrec).Buffer(), "0.000090");
    // The initial "0.25" survived and only took on the six-decimal form.
    EXPECT_STREQ(p->GetText(kExportUnrollPrec).Buffer(), "0.250000");
    // Dropping the set saves it over the stored values, so the next mode must be stored after this
    // line or it would be overwritten.
    ResetVyxOrvUserParamsForTests();
    const char exclusive[] = "kExclusiveMerge";
    Store("kImportLoadMode", vyxplatform::REG_SZ, exclusive, sizeof exclusive);
    EXPECT_EQ(GetVyxOrvUserParams()->GetImportMode(), kExclusiveMerge);
}

// A store of an earlier version holds the first run's rates with nothing saying they were
// given: they follow the scene's frame rate, as a rate never given does.
TEST_F(UserParams, StoredRatesNotGivenFollowTheScene)
{
    const float thirty = 30.0f;
    // Writes the rate without eEXPORT_SAMPLING_RATE_SET, the value that marks a rate as given.
    Store("kExportSamplingRate", vyxplatform::REG_DWORD, &thirty, 4);
    Store("kImportSamplingRate", vyxplatform::REG_DWORD, &thirty, 4);
    orvhost::GetCOREInterface()->SetFrameRate(25);
    VyxOrvUserParams* p = GetVyxOrvUserParams();
    // 25 is the scene's rate; 30 would mean that the stored number had been taken as given.
    EXPECT_EQ(p->GetSamplingRate(false), 25.0);
    EXPECT_EQ(p->GetSamplingRate(true), 25.0);
    // The set is not reloaded here, so the rate has to be worked out from the scene when it is
    // asked for.
    orvhost::GetCOREInterface()->SetFrameRate(24);
    EXPECT_EQ(p->GetSamplingRate(false), 24.0);
}

// The dump holds names, types and bytes in the store's order, so a second save may neither add,
// change nor reorder anything.
TEST_F(UserParams, SavingTwiceWritesTheSameValues)
{
    VyxOrvUserParams* p = GetVyxOrvUserParams();
    p->Save();
    int count = 0;
    const std::string first = StoredValues(&count);
    EXPECT_EQ(count, 83);
    p->Save();
    EXPECT_EQ(StoredValues(), first);
}
// Every option by its name: set to a value other than its initial one, saved, found in the
// store under its name in its registry form, and read back by a new set.
TEST_F(UserParams, EveryOptionTravelsThroughTheStoreByName)
{
    VyxOrvUserParams* p = GetVyxOrvUserParams();
    for (const OptionRow& r : kOptions) {
        // The opposite of the initial value, so a boolean lost on the way would come back visibly
        // wrong.
        if (r.type == 0) p->SetBool(r.id, std::strcmp(r.initial, "true") != 0);
        if (r.type == 1) p->SetNumber(r.id, r.id + 0.5);
        if (r.type == 2 && r.id != kImportLoadMode) p->SetText(r.id, ZString("text of ") + ZString(r.key));
    }
    p->SetImportMode(kExclusiveMerge);
    std::vector<std::string> texts;
    // The load mode's text is expected from the mode set above; the other texts are taken as they
    // stand before the save.
    for (const OptionRow& r : kOptions)
        texts.push_back(r.id == kImportLoadMode ? "kExclusiveMerge" : p->GetText(r.id).Buffer());
    ASSERT_TRUE(p->Save());
    for (size_t i = 0; i < std::size(kOptions); ++i) {
        const OptionRow& r = kOptions[i];
        // Guards the test itself: a value equal to its initial one would seem to arrive even if it
        // had never been stored.
        EXPECT_STRNE(texts[i].c_str(), r.initial) << r.key;
        if (r.type == 0) {
            EXPECT_EQ(StoredInt(r.key), texts[i] == "true" ? 1 : 0) << r.key;
        }
        if (r.type == 1) {
            // Half steps are exact in a float, so the bit patterns can be compared directly.
            const float value = float(r.id + 0.5);
            uint32_t bits;
            std::memcpy(&bits, &value, 4);
            EXPECT_EQ(uint32_t(StoredInt(r.key)), bits) << r.key;
        }
        if (r.type == 2) {
            EXPECT_STREQ(Stored(r.key).Buffer(), texts[i].c_str()) << r.key;
        }
    }
    // A new set loads in its constructor, so its texts come from the store and not from the set
    // that saved them.
    std::unique_ptr<VyxOrvUserParams> back(new VyxOrvUserParams);
    for (size_t i = 0; i < std::size(kOptions); ++i)
        EXPECT_STREQ(back->GetText(kOptions[i].id).Buffer(), texts[i].c_str()) << kOptions[i].key;
    EXPECT_EQ(back->GetImportMode(), kExclusiveMerge);
}

// The same through a settings file: every option but 15 and 39 under its name, read back.
TEST(UserParamSet, EveryOptionTravelsThroughTheSettingsFileByName)
{
    vyxtest::TempHome home;
    BaseParams out;
    std::vector<std::string> texts;
    for (const OptionRow& r : kOptions) {
        // Rows are in id order, so the first id the base does not hold ends the loop after 53
        // texts.
        if (r.id >= out.GetCount()) break;
        if (r.type == 0) out.SetBool(r.id, std::strcmp(r.initial, "true") != 0);
        if (r.type == 1) out.SetNumber(r.id, r.id + 0.5);
        // Here the load mode can take a free text, as the base treats it like any other text
        // option.
        if (r.type == 2) out.SetText(r.id, ZString("text of ") + ZString(r.key));
        texts.push_back(out.GetText(r.id).Buffer());
    }
    ASSERT_EQ(texts.size(), 53u);
    {
        // Scoped so that the writer is gone before the file is opened again.
        ZIniFile file("every.ini", home.Path().c_str());
        out.WriteToIniFile(file, "Options");
    }
    ZIniFile file("every.ini", home.Path().c_str());
    BaseParams in;
    in.ReadFromIniFile(file, "Options");
    for (int id = 0; id < 53; ++id) {
        const OptionRow& r = kOptions[id];
        const bool exchanged = id != kExportPivotToNull && id != kImportNullsToPivot;
        const char* stored = file.GetValue("Options", r.key, nullptr);
        // An option left out of the exchange must be missing from the file and keep its initial
        // text in the reading set.
        if (!exchanged) {
            EXPECT_EQ(stored, nullptr) << r.key;
            EXPECT_STREQ(in.GetText(id).Buffer(), r.initial) << r.key;
            continue;
        }
        ASSERT_NE(stored, nullptr) << r.key;
        EXPECT_STREQ(stored, texts[size_t(id)].c_str()) << r.key;
        EXPECT_STREQ(in.GetText(id).Buffer(), texts[size_t(id)].c_str()) << r.key;
    }
}

// A save the store cannot take answers false and says so in the options' log; the store
// file is not made.
TEST_F(UserParams, FailedSaveIsReportedAndLogged)
{
    const std::string config = std::getenv("XDG_CONFIG_HOME");
    std::filesystem::create_directories(config);
    // A plain file with the name of the store's folder makes it impossible to create that folder,
    // so opening the key fails.
    vyxtest::Spill(config + "/vyx", "a file where the store's folder would be");
    // Chooses the store again now that the obstacle is in place and before the set first opens it.
    vyxplatform::RegSetStoreFile(nullptr);
    const std::string logs = mHome.Path() + "/logs/";
    // Sends the message log to this test's folder; it is set back right after the save, before the
    // log is read.
    SetMessageLogFolder(logs.c_str());
    VyxOrvUserParams* p = GetVyxOrvUserParams();
    p->SetBool(kExportCameras, false);
    const bool saved = p->Save();
    SetMessageLogFolder(nullptr);
    EXPECT_FALSE(saved);
    const std::string log = vyxtest::Slurp(logs + kUserParamsLogName);
    EXPECT_NE(log.find("Options:\n\n\tThe options could not be saved: the registry key could not be opened.\n"),
              std::string::npos)
        << log;
    EXPECT_FALSE(std::filesystem::exists(config + "/vyx/registry.txt"));
    // With the obstacle gone and the store chosen again, the same set must save: an earlier
    // failure does not stick. The drop at the end of the test also saves and needs a working
    // store.
    std::remove((config + "/vyx").c_str());
    vyxplatform::RegSetStoreFile(nullptr);
    EXPECT_TRUE(p->Save());
}
} // namespace
