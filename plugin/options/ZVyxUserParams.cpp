/*
 * Keeps the plug-in's import and export options as text entries and converts them to and from
 * booleans, numbers and mode names on access. A static table supplies key, type and initial text;
 * the constructor and ResetAll build the base entries from it, and the getters and setters reach
 * them by id through Find. Settings files exchange the same keys and texts unconverted. Setting a
 * number also maintains the sampling-rate flags, which resets and direct text changes leave alone.
 */
#include "plugin/options/ZVyxUserParams.h"

#include "sdk/base/ZIniFile.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

namespace vyxplugins_200602
{
namespace
{
constexpr int B = eUserParamBool;
constexpr int N = eUserParamNumber;
constexpr int T = eUserParamText;

// Texts and factors for one host unit. Export uses sourceText and centimetresPerUnit; import uses
// destinationText and factor, which is about the reciprocal: 1 / 2.54 is 0.3937 for inches. The
// row's position is the unit code, so rows cannot be reordered.
struct UnitRow
{
    const char* sourceText;
    double centimetresPerUnit;
    const char* destinationText;
    double factor;
};
// By unit code.
const UnitRow kUnits[] = {
    {"Detected source world unit = Unit\n1 unit = 1 centimeter", 1.0,
     "Detected destination world unit = Unit\n1 centimeter = 1 unit", 1.0},
    {"Detected source world unit = Inch\n1 inch = 2.54 centimeters", 2.54,
     "Detected destination world unit = Inches\n1 centimeter = 0.3937000 inches", 0.3937},
    {"Detected source world unit = Feet\n1 feet = 30.48 centimeters", 30.48,
     "Detected destination world unit = Feet\n1 centimeter = 0.0328080 feet", 0.0328084},
    {"Detected source world unit = Yard\n1 yard = 91.44 centimeters", 91.44,
     "Detected destination world unit = Yard\n1 centimeter = 0.010936 yards", 0.010936},
    {"Detected source world unit = Mile\n1 mile = 160934.4 centimeters", 160934.4,
     "Detected destination world unit = Miles\n1 centimeter = 0.0000062 miles", 0.000006213},
    {"Detected source world unit = Millimeter\n1 millimeter = 0.1 centimeters", 0.1,
     "Detected destination world unit = Millimeters\n1 centimeter = 10 millimeters", 10.0},
    {"Detected source world unit = Centimeter\n1 centimeter = 1 centimeter", 1.0,
     "Detected destination world unit = Centimeters\n1 centimeter = 1 centimeter", 1.0},
    {"Detected source world unit = Meter\n1 meter = 100 centimeters", 100.0,
     "Detected destination world unit = Meter\n1 centimeter = 0.01 meter", 0.01},
    {"Detected source world unit = Kilometer\n1 kilometer = 100000 centimeters", 100000.0,
     "Detected destination world unit = Kilometer\n1 centimeter = 0.00001 kilometer", 0.00001},
};
constexpr int kUnitCodeCount = int(std::size(kUnits));

// ResetAll's creation order of options 0-52.
const int kCreationOrder[kBaseUserParamCount] = {
    0,  1,  2,  3,  16, 4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 17, 19, 20, 21, 18, 22, 23, 24, 25, 26,
    27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 43, 44, 45, 42, 46, 47, 48, 49, 50, 51, 52};
// Leaves out the unit text (0), so a reset keeps the detected unit. Options 2 and 3 are in both
// reset lists, so resetting one direction also resets them for the other.
const int kExportResetOrder[] = {2,  3,  16, 4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14,
                                 15, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28};
const int kImportResetOrder[] = {2,  3,  30, 31, 32, 33, 34, 35, 36, 37, 38, 41, 42,
                                 43, 44, 45, 46, 47, 48, 49, 50, 51, 52, 39, 40};
// The options exchanged with a settings file, in order (15 and 39 are not).
const int kIniFileOrder[] = {2,  3,  16, 4,  0,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 17, 18,
                             19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 1,  31, 32, 33, 34,
                             35, 36, 37, 38, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51, 52, 40};
// 53 base options less the two left out. This catches a lost or extra id, not one listed twice in
// place of another.
static_assert(std::size(kIniFileOrder) == 51);

// Position equals the EImportMode value. The option stores these texts, so a changed name no
// longer matches settings saved earlier.
const char* const kImportModeNames[] = {"kExclusiveMerge", "kMerge", "kCreate"};
const char* const kQuaternionModeNames[] = {"kQuaternion", "kEuler", "kResample"};

// Matches the whole text, case included, and returns the position, which is the enum value. Null
// or unknown text gives the caller's fallback.
int ModeFromText(const char* const (&names)[3], const char* text, int otherwise)
{
    for (int i = 0; i < 3; ++i)
        if (text && std::strcmp(text, names[i]) == 0) return i;
    return otherwise;
}
} // namespace

// CreateParam and ResetParam index this table by id, so row n must hold id n. The keys are also
// the names looked up in a settings file, so changing one leaves its saved value unread. ResetAll
// does not create rows 53 and up.
const ZVyxUserParamDefinition kUserParamDefinitions[kUserParamCount] = {
    {0, "kExportMasterUnitStr", T, "Detected source world unit = Unit\n1 unit = 1 centimeter"},
    {1, "kImportMasterUnitStr", T, "Detected destination world unit = Unit\n1 centimeter = 1 unit"},
    {2, "kShowWarnings", B, "true"},
    {3, "kAsciiVyx", B, "false"},
    {4, "kExportMasterScale", N, "1.0"},
    {5, "kExportSamplingRate", N, "30.0"},
    {6, "kExportAnimation", B, "true"},
    {7, "kExportEmbedTextures", B, "false"},
    {8, "kExportConvert_2Tiff", B, "false"},
    {9, "kExportCameras", B, "true"},
    {10, "kExportLights", B, "true"},
    {11, "kExportGeometries", B, "true"},
    {12, "kExportSkins", B, "true"},
    {13, "kExportShapes", B, "true"},
    {14, "kExportBindPose", B, "true"},
    {15, "kExportPivotToNull", B, "false"},
    {16, "kExportFileVersion", T, "VYX200602_QP75"},
    {17, "kExportApplyCstKeyRed", B, "true"},
    {18, "kExportCstKeyRedOPrec", N, "0.009"},
    {19, "kExportCstKeyRedTPrec", N, "0.00009"},
    {20, "kExportCstKeyRedRPrec", N, "0.009"},
    {21, "kExportCstKeyRedSPrec", N, "0.004"},
    {22, "kExportApplyKeyReduce", B, "false"},
    {23, "kExportKeyReducePrec", N, "1.0000"},
    {24, "kExportApplyKeySync", B, "false"},
    {25, "kExportApplyKeysOnFrm", B, "false"},
    {26, "kExportApplyUnroll", B, "true"},
    {27, "kExportUnrollPrec", N, "0.25"},
    {28, "kExportUnrollPath", B, "true"},
    {29, "kImportLoadMode", T, "kCreate"},
    {30, "kImportMasterScale", N, "1.0"},
    {31, "kImportSamplingRate", N, "30.0"},
    {32, "kImportAnimation", B, "true"},
    {33, "kImportCameras", B, "true"},
    {34, "kImportLights", B, "true"},
    {35, "kImportGeometries", B, "true"},
    {36, "kImportSkins", B, "true"},
    {37, "kImportShapes", B, "true"},
    {38, "kImportMarkers", B, "false"},
    {39, "kImportNullsToPivot", B, "false"},
    {40, "kImportQuatMode", T, "kEuler"},
    {41, "kImportApplyCstKeyRed", B, "true"},
    {42, "kImportCstKeyRedOPrec", N, "0.009"},
    {43, "kImportCstKeyRedTPrec", N, "0.00009"},
    {44, "kImportCstKeyRedRPrec", N, "0.009"},
    {45, "kImportCstKeyRedSPrec", N, "0.004"},
    {46, "kImportApplyKeyReduce", B, "false"},
    {47, "kImportKeyReducePrec", N, "1.0000"},
    {48, "kImportApplyKeySync", B, "false"},
    {49, "kImportApplyKeysOnFrm", B, "true"},
    {50, "kImportApplyUnroll", B, "true"},
    {51, "kImportUnrollPrec", N, "0.25"},
    {52, "kImportUnrollPath", B, "true"},
    {53, "kImportZUPRotation", B, "true"},
    {54, "kImportRescaleScene", B, "true"},
    {55, "kImportTakeIndex", N, "-1"},
    {56, "kImportCharacter", B, "false"},
    {57, "kImportBoneWidthHeghtLock", B, "true"},
    {58, "kImportAddMaterialToEdit", B, "true"},
    {59, "kImportEnableTexDisplay", B, "true"},
    {60, "kExportMRCustomAttributes", B, "false"},
    {61, "kExportSmoothKeyAsUser", B, "false"},
    {62, "kExportGeomNormalPerPoly", B, "false"},
    {63, "kExportOrvBoneAsBone", B, "true"},
    {64, "kEportYUPRotation", B, "true"},
    {65, "kExportMeshPrimitive", B, "true"},
    {66, "kExportMeshTriangle", B, "true"},
    {67, "kExportMeshPoly", B, "true"},
    {68, "kExportNurbs", B, "true"},
    {69, "kExportPatch", B, "true"},
    {70, "kExportWlk2Vyx", B, "false"},
};

ZString FormatUserParamNumber(double value)
{
    const float single = static_cast<float>(value);
    // Ample for a float: the largest takes 39 digits before the point. to_chars gets one byte less
    // because it writes no terminator, which is added by hand.
    char text[400];
    std::snprintf(text, sizeof text, "%f", static_cast<double>(single));
    // NaN does not equal itself, so it is let through separately. 0.3937 gives "0.393700", which
    // reads back to the same float and is kept; one third gives "0.333333", which does not, and
    // becomes "0.33333334".
    if (std::isnan(single) || static_cast<float>(std::strtod(text, nullptr)) == single) return ZString(text);
    // Shortest fixed-point text that reads back to the same float (the "%f" text lost digits).
    const auto result = std::to_chars(text, text + sizeof text - 1, single, std::chars_format::fixed);
    *result.ptr = '\0';
    return ZString(text);
}

ZVyxUserParams::ZVyxUserParams()
{
    // During construction a derived ResetAll does not run, as the qualified call makes plain, so a
    // derived class has to create its own further options.
    ZVyxUserParams::ResetAll();
}

ZVyxUserParams::~ZVyxUserParams()
{
    DeleteAll();
}

// The list holds plain pointers owned by this class, so entries are deleted before the list is
// cleared. Pointers obtained earlier from Find or GetAt are invalid afterwards.
void ZVyxUserParams::DeleteAll()
{
    for (ZVyxUserParamEntry* entry : mParams)
        delete entry;
    mParams.Clear();
}

// The id must be 0 to 70, as it indexes the table unchecked. A second call with the same id adds a
// second entry.
bool ZVyxUserParams::CreateParam(int id)
{
    const ZVyxUserParamDefinition& d = kUserParamDefinitions[id];
    ZVyxUserParamEntry* entry = new ZVyxUserParamEntry(d.key, d.type, d.initial, d.id);
    if (!entry) return false;
    if (mParams.Add(entry) >= 0) return true;
    delete entry;
    return false;
}

void ZVyxUserParams::ResetAll()
{
    DeleteAll();
    for (int id : kCreationOrder)
        CreateParam(id);
    SetText(kImportLoadMode, ImportModeToText(kCreate));
}

void ZVyxUserParams::ResetParam(int id)
{
    if (id >= 0 && id < kUserParamCount)
        if (ZVyxUserParamEntry* entry = Find(id)) entry->mValue = kUserParamDefinitions[id].initial;
}

void ZVyxUserParams::ResetExportParams()
{
    for (int id : kExportResetOrder)
        ResetParam(id);
}

void ZVyxUserParams::ResetImportParams()
{
    for (int id : kImportResetOrder)
        ResetParam(id);
}

ZVyxUserParamEntry* ZVyxUserParams::Find(int id) const
{
    // Tries the position equal to the id first, which hits where creation followed id order. Id 16
    // sits at position 4 while position 16 holds id 15, so it takes the scan below.
    if (ZVyxUserParamEntry* entry = mParams.GetAt(id); entry && entry->mId == id) return entry;
    for (ZVyxUserParamEntry* entry : mParams)
        if (entry && entry->mId == id) return entry;
    return nullptr;
}

bool ZVyxUserParams::GetBool(int id) const
{
    const ZVyxUserParamEntry* entry = Find(id);
    // Exact comparison: "True" or "1" from a settings file reads as false.
    return entry && std::strcmp(entry->mValue.Buffer(), "true") == 0;
}

double ZVyxUserParams::GetNumber(int id) const
{
    const ZVyxUserParamEntry* entry = Find(id);
    return entry ? std::strtod(entry->mValue.Buffer(), nullptr) : 0.0;
}

ZString ZVyxUserParams::GetText(int id) const
{
    const ZVyxUserParamEntry* entry = Find(id);
    return entry ? entry->mValue : ZString("");
}

void ZVyxUserParams::SetBool(int id, bool value)
{
    if (ZVyxUserParamEntry* entry = Find(id)) entry->mValue = value ? "true" : "false";
}

void ZVyxUserParams::SetNumber(int id, double value)
{
    if (ZVyxUserParamEntry* entry = Find(id)) entry->mValue = FormatUserParamNumber(value);
    // Turns the id into the flag index, false for export and true for import. SetSamplingRate
    // comes through here as well.
    if (id == kExportSamplingRate || id == kImportSamplingRate) SetSamplingRateSet(id == kImportSamplingRate, true);
}

void ZVyxUserParams::SetText(int id, const ZString& text)
{
    if (ZVyxUserParamEntry* entry = Find(id)) entry->mValue = text;
}

// On failure the copies already appended stay in the list. Null entries are skipped, and ids are
// not compared with those already present.
bool ZVyxUserParams::AddParams(const ZVyxUserParamEntryList& list)
{
    for (const ZVyxUserParamEntry* from : list) {
        if (!from) continue;
        ZVyxUserParamEntry* entry = new ZVyxUserParamEntry(from->mName, from->mType, from->mValue, from->mId);
        if (!entry) return false;
        if (mParams.Add(entry) < 0) {
            delete entry;
            return false;
        }
    }
    return true;
}

ZString ZVyxUserParams::GetUnitText(bool import) const
{
    return GetText(import ? kImportMasterUnitStr : kExportMasterUnitStr);
}

double ZVyxUserParams::GetMasterScale(bool import) const
{
    return GetNumber(import ? kImportMasterScale : kExportMasterScale);
}

void ZVyxUserParams::SetMasterScale(double value, bool import)
{
    SetNumber(import ? kImportMasterScale : kExportMasterScale, value);
}

double ZVyxUserParams::GetSamplingRate(bool import) const
{
    return GetNumber(import ? kImportSamplingRate : kExportSamplingRate);
}

void ZVyxUserParams::SetSamplingRate(double value, bool import)
{
    SetNumber(import ? kImportSamplingRate : kExportSamplingRate, value);
}

// Takes over the host's current unit. An unknown code keeps the old unit text, and textOnly leaves
// the master scale as it is.
void ZVyxUserParams::UpdateUnitConversion(bool import, bool textOnly)
{
    const int code = GetHostSystemUnit();
    const bool known = code >= 0 && code < kUnitCodeCount;
    if (import) {
        if (known) SetText(kImportMasterUnitStr, kUnits[code].destinationText);
        if (!textOnly) SetNumber(kImportMasterScale, known ? kUnits[code].factor : 1.0);
        return;
    }
    const double base = GetUnitScale(code);
    if (known) SetText(kExportMasterUnitStr, kUnits[code].sourceText);
    // The host's scale is turned into centimetres: feet with a base of 2 give 2 * 30.48 = 60.96.
    // An unknown unit stores the base unconverted.
    if (!textOnly) SetNumber(kExportMasterScale, known ? base * kUnits[code].centimetresPerUnit : base);
}

// A key absent from the file leaves the option's current value, so defaults must be in place
// before reading. Values are taken as they stand, and a sampling rate read here is not marked as
// given.
void ZVyxUserParams::ReadFromIniFile(ZIniFile& file, const char* section)
{
    for (int id : kIniFileOrder)
        if (ZVyxUserParamEntry* entry = Find(id))
            if (const char* value = file.GetValue(section, entry->mName.Buffer(), nullptr)) entry->mValue = value;
}

void ZVyxUserParams::WriteToIniFile(ZIniFile& file, const char* section) const
{
    for (int id : kIniFileOrder)
        if (const ZVyxUserParamEntry* entry = Find(id))
            file.SetValue(section, entry->mName.Buffer(), entry->mValue.Buffer(), nullptr);
}

ZString ZVyxUserParams::ImportModeToText(int mode)
{
    return ZString(mode >= 0 && mode < 3 ? kImportModeNames[mode] : "");
}

int ZVyxUserParams::ImportModeFromText(const char* text)
{
    // Unknown text gives kMerge, although a fresh option set starts with kCreate.
    return ModeFromText(kImportModeNames, text, kMerge);
}

ZString ZVyxUserParams::QuaternionModeToText(int mode)
{
    return ZString(mode >= 0 && mode < 3 ? kQuaternionModeNames[mode] : "");
}

int ZVyxUserParams::QuaternionModeFromText(const char* text)
{
    // Unknown text gives kQuaternion, not the option's initial kEuler.
    return ModeFromText(kQuaternionModeNames, text, kQuaternion);
}
} // namespace vyxplugins_200602
