/*
 * Keeps one process-wide set of options in memory, fills it from the registry on first use and
 * writes it back when it is deleted. Construction first gives every value a default and only then
 * loads, because each stored value is read with the current one as its fallback. Part of the state
 * sits in the base class's option entries, addressed by id, and part in plain members, so saving
 * and loading treat both. Sampling rates carry a flag beside their number: while it is clear, the
 * host's frame rate is answered instead.
 */
#include "plugin/options/VyxOrvUserParams.h"

#include "host/HostApp.h"
#include "platform/Registry.h"
#include "sdk/base/ZRegistry.h"
#include "sdk/io/ZMessageLog.h"

#include <cstdlib>
#include <iterator>
#include <string>

namespace vyxplugins_200602
{
using vyxplugins_200602_ZBaselib::ZRegistryPreferences;

namespace
{
// Ordered by form index, as are the two tables below. These are the names the values are stored
// under, so a renamed one no longer finds what an earlier run saved and falls back to the reset
// value.
const char* const kGeometryFormNames[VyxOrvUserParams::eGeometryFormCount] = {
    "eEXPORT_GEOMETRY_MESH_PRIMITIVE_AS", "eEXPORT_GEOMETRY_MESH_TRIANGLE_AS", "eEXPORT_GEOMETRY_MESH_POLY_AS",
    "eEXPORT_GEOMETRY_NURBS_AS", "eEXPORT_GEOMETRY_PATCH_AS"};
const int kGeometryFormResets[VyxOrvUserParams::eGeometryFormCount] = {1, 0, 2, 0, 0};
// The on/off option of each geometry class, by form index.
const int kGeometryFormOptions[VyxOrvUserParams::eGeometryFormCount] = {
    kExportMeshPrimitive, kExportMeshTriangle, kExportMeshPoly, kExportNurbs, kExportPatch};
constexpr char kEnvelopeName[] = "eIMPORT_PREFERED_ENVELOPPE_SYSTEM";
constexpr char kBoneWidthName[] = "eIMPORT_ORV4BONE_WIDTH";
constexpr char kBoneHeightName[] = "eIMPORT_ORV4BONE_HEIGHT";
constexpr char kBoneTaperName[] = "eIMPORT_ORV4BONE_TAPER";
constexpr char kNurbsStepName[] = "eEXPORT_NURBS_STEP";
// Whether the user gave each sampling rate (export, import); a rate not given follows the scene.
const char* const kRateSetNames[2] = {"eEXPORT_SAMPLING_RATE_SET", "eIMPORT_SAMPLING_RATE_SET"};

// Host unit types 0-6 (inch ... kilometer) and their unit codes.
const int kHostTypeToCode[] = {1, 2, 4, 5, 6, 7, 8};

VyxOrvUserParams* gUserParams = nullptr;
// Stays true after the set is deleted: the handler already registered also covers a set made
// later, and finds a null pointer harmless.
bool gExitHandlerSet = false;

int HostFrameRate()
{
    orvhost::Interface* host = orvhost::GetCOREInterface();
    return host ? host->GetFrameRate() : 30;
}

void LogSaveFailure(const char* why)
{
    ZMessageLog log(kUserParamsLogName, "Options:", true, false);
    log.AddMessage((std::string("The options could not be saved: ") + why + ".").c_str());
    log.Flush();
}

// The pointer is cleared first, so nothing reached while the destructor saves can pick up a set
// that is half destroyed.
void DeleteUserParams()
{
    VyxOrvUserParams* params = gUserParams;
    gUserParams = nullptr;
    delete params;
}
} // namespace

VyxOrvUserParams::VyxOrvUserParams() : mSubKey(ZString("Orv") + ZString(70))
{
    ZVyxUserParams::ResetAll();
    AddPluginParams();
    ResetImportParams();
    ResetBoneParams();
    ResetGeometryExportForms();
    ResetExportParams();
    Load();
}

// Saving must happen here, while the members still exist and the call still reaches this class's
// version. The result has nowhere to go, so a failure shows only in the log.
VyxOrvUserParams::~VyxOrvUserParams()
{
    Save();
}

// Repeats the constructor's defaults without the load. The store keeps its old values until the
// next save.
void VyxOrvUserParams::ResetAll()
{
    ZVyxUserParams::ResetAll();
    AddPluginParams();
    ResetImportParams();
    ResetBoneParams();
    ResetExportParams();
    ResetGeometryExportForms();
}

void VyxOrvUserParams::AddPluginParams()
{
    ZVyxUserParamEntryList list(16);
    for (int id = kBaseUserParamCount; id < kUserParamCount; ++id) {
        const ZVyxUserParamDefinition& d = kUserParamDefinitions[id];
        ZVyxUserParamEntry* entry = new ZVyxUserParamEntry(d.key, d.type, d.initial, d.id);
        // An entry the list did not take is freed at once, since the loop at the end frees only
        // those in the list.
        if (entry && list.Add(entry) < 0) delete entry;
    }
    // The entries remain this function's to free after the call, so it relies on the option set
    // not keeping these pointers.
    AddParams(list);
    for (ZVyxUserParamEntry* entry : list)
        delete entry;
}

void VyxOrvUserParams::ResetImportParams()
{
    ZVyxUserParams::ResetImportParams();
    mImportMode = kMerge;
    mEnvelopeSystem = 0;
    SetNumber(kImportSamplingRate, HostFrameRate());
    // With the flag clear, the number just stored is not what GetSamplingRate answers: it asks the
    // host each time, and so follows a later change of the scene's rate.
    SetSamplingRateSet(true, false);
    ZVyxUserParams::UpdateUnitConversion(true, true);
}

void VyxOrvUserParams::ResetExportParams()
{
    ZVyxUserParams::ResetExportParams();
    mNurbsStep = 3;
    SetNumber(kExportSamplingRate, HostFrameRate());
    SetSamplingRateSet(false, false);
    ZVyxUserParams::UpdateUnitConversion(false, true);
}

void VyxOrvUserParams::ResetBoneParams()
{
    mBoneWidth = 1.0;
    mBoneHeight = 1.0;
    SetBool(kImportBoneWidthHeghtLock, true);
    mBoneTaper = 0.9;
}

// Also switches each geometry class back on, so a class the user turned off does not survive a
// reset of the forms.
void VyxOrvUserParams::ResetGeometryExportForms()
{
    for (int i = 0; i < eGeometryFormCount; ++i) {
        SetBool(kGeometryFormOptions[i], true);
        mGeometryForms[i] = kGeometryFormResets[i];
    }
}

void VyxOrvUserParams::UpdateUnitConversion(bool import)
{
    ZVyxUserParams::UpdateUnitConversion(import, false);
}

// The 0 for a bad index is also a real form: after a reset, index 1 and index 5 both read 0.
int VyxOrvUserParams::GetGeometryExportForm(int index) const
{
    return index >= 0 && index < eGeometryFormCount ? mGeometryForms[index] : 0;
}

void VyxOrvUserParams::SetGeometryExportForm(int index, int form)
{
    if (index >= 0 && index < eGeometryFormCount) mGeometryForms[index] = form;
}

double VyxOrvUserParams::GetSamplingRate(bool import) const
{
    return IsSamplingRateSet(import) ? ZVyxUserParams::GetSamplingRate(import) : double(HostFrameRate());
}

// Compared in single precision, the precision rates are saved in, so 29.97 held as a double equals
// the same rate read back from the store.
void VyxOrvUserParams::SetSamplingRateIfChanged(double value, bool import)
{
    // A dialog's field that still shows the rate in use gives none.
    if (float(value) != float(GetSamplingRate(import))) SetSamplingRate(value, import);
}

// Host type 2 gives code 4. Without a host the type stays -1 and the answer is 0, as for a type
// past the table.
int VyxOrvUserParams::GetHostSystemUnit()
{
    int type = -1;
    if (orvhost::Interface* host = orvhost::GetCOREInterface()) host->GetMasterUnitInfo(&type, nullptr);
    return type >= 0 && type < int(std::size(kHostTypeToCode)) ? kHostTypeToCode[type] : 0;
}

// Turns the code back into the host's type by its place in the table: code 5 is found at index 3.
// A code not in the table is passed on unchanged, and without a host the scale is 1.0.
double VyxOrvUserParams::GetUnitScale(int unitCode)
{
    int type = unitCode;
    for (int t = 0; t < int(std::size(kHostTypeToCode)); ++t)
        if (kHostTypeToCode[t] == unitCode) type = t;
    orvhost::Interface* host = orvhost::GetCOREInterface();
    return host ? host->GetMasterScale(type) : 1.0;
}

bool VyxOrvUserParams::Save()
{
    ZRegistryPreferences prefs;
    if (!prefs.Open(kUserParamsRegistryPath, mSubKey)) {
        LogSaveFailure("the registry key could not be opened");
        return false;
    }
    // One write of the store for the whole set rather than one per value.
    vyxplatform::RegBeginBatch();
    // The mode is stored as the text of an option, so it must be copied there before the loop
    // writes the options out.
    SetText(kImportLoadMode, ImportModeToText(mImportMode));
    const char* section = kUserParamsRegistrySection;
    // Each write below stands to the left of "&& set", so one failure is remembered without
    // skipping the values after it.
    bool set = true;
    for (int id = 0; id < GetCount(); ++id) {
        const ZVyxUserParamEntry* entry = Find(id);
        if (!entry) continue;
        switch (entry->mType) {
        case eUserParamBool: set = prefs.SetInt(section, entry->mName, GetBool(id) ? 1 : 0) && set; break;
        case eUserParamNumber:
            set = prefs.SetFloat(section, entry->mName, static_cast<float>(GetNumber(id))) && set;
            break;
        default: set = prefs.SetString(section, entry->mName, entry->mValue) && set; break;
        }
    }
    for (int i = 0; i < eGeometryFormCount; ++i)
        set = prefs.SetInt(section, kGeometryFormNames[i], mGeometryForms[i]) && set;
    set = prefs.SetInt(section, kEnvelopeName, mEnvelopeSystem) && set;
    set = prefs.SetFloat(section, kBoneWidthName, static_cast<float>(mBoneWidth)) && set;
    set = prefs.SetFloat(section, kBoneHeightName, static_cast<float>(mBoneHeight)) && set;
    set = prefs.SetFloat(section, kBoneTaperName, static_cast<float>(mBoneTaper)) && set;
    set = prefs.SetInt(section, kNurbsStepName, mNurbsStep) && set;
    for (int i = 0; i < 2; ++i)
        set = prefs.SetInt(section, kRateSetNames[i], IsSamplingRateSet(i == 1) ? 1 : 0) && set;
    // The batch's one write of the store file: when it fails the store keeps what it held.
    const bool written = vyxplatform::RegEndBatch() == vyxplatform::ERROR_SUCCESS;
    // Closed before any result is tested, so the key is released on the failure paths too.
    const bool closed = prefs.Close();
    if (!set || !written || !closed) {
        LogSaveFailure(!set      ? "a value could not be set"
                       : !written ? "the registry store could not be written"
                                  : "the registry key could not be closed");
        return false;
    }
    return true;
}

// A key that cannot be opened, or a value missing from it, leaves the present value in place.
void VyxOrvUserParams::Load()
{
    ZRegistryPreferences prefs;
    if (!prefs.Open(kUserParamsRegistryPath, mSubKey)) return;
    const char* section = kUserParamsRegistrySection;
    for (int id = 0; id < GetCount(); ++id) {
        ZVyxUserParamEntry* entry = Find(id);
        if (!entry) continue;
        switch (entry->mType) {
        case eUserParamBool: SetBool(id, prefs.GetInt(section, entry->mName, GetBool(id) ? 1 : 0) != 0); break;
        case eUserParamNumber:
            SetNumber(id, prefs.GetFloat(section, entry->mName, static_cast<float>(GetNumber(id))));
            break;
        default: {
            // Read into a separate text because the entry's own value is passed as the fallback in
            // the same call.
            ZString text;
            prefs.GetString(section, entry->mName, entry->mValue, text);
            entry->mValue = text;
            break;
        }
        }
    }
    for (int i = 0; i < eGeometryFormCount; ++i)
        mGeometryForms[i] = prefs.GetInt(section, kGeometryFormNames[i], mGeometryForms[i]);
    mEnvelopeSystem = prefs.GetInt(section, kEnvelopeName, mEnvelopeSystem);
    // Must follow the loop, which has just read the option text this is derived from.
    mImportMode = ImportModeFromText(GetText(kImportLoadMode));
    mBoneWidth = prefs.GetFloat(section, kBoneWidthName, static_cast<float>(mBoneWidth));
    mBoneHeight = prefs.GetFloat(section, kBoneHeightName, static_cast<float>(mBoneHeight));
    mBoneTaper = prefs.GetFloat(section, kBoneTaperName, static_cast<float>(mBoneTaper));
    mNurbsStep = prefs.GetInt(section, kNurbsStepName, mNurbsStep);
    // A store written before the rates could follow the scene holds the first run's rate as
    // if given: it follows the scene unless the store says the rate was given.
    for (int i = 0; i < 2; ++i)
        SetSamplingRateSet(i == 1, prefs.GetInt(section, kRateSetNames[i], 0) != 0);
    prefs.Close();
}

// The flag is set only when registration succeeds; otherwise the next set made tries again.
VyxOrvUserParams* GetVyxOrvUserParams()
{
    if (!gUserParams) {
        gUserParams = new VyxOrvUserParams;
        // Registered after the registry's own state was made (by the first load), so that the
        // set is saved before that state goes away at exit or when the module is unloaded.
        if (gUserParams && !gExitHandlerSet) gExitHandlerSet = std::atexit(DeleteUserParams) == 0;
    }
    return gUserParams;
}

void ResetVyxOrvUserParamsForTests()
{
    DeleteUserParams();
}
} // namespace vyxplugins_200602
