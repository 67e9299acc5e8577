#include "plugin/options/ScriptFunctions.h"

#include "plugin/options/VyxOrvUserParams.h"
#include "sdk/formats/vyx/ZVyxImporter.h"
#include "sdk/scene/ZVyxSdkManager.h"

#include <strings.h>

namespace vyxplugins_200602
{
namespace
{
using orvhost::ScriptArgs;
using orvhost::Value;

struct BoolParam
{
    const char* name;
    int option;
};

const BoolParam kExporterBools[] = {
    {"Geometries", kExportGeometries},     {"Cameras", kExportCameras},
    {"Lights", kExportLights},             {"GeomAsBone", kExportOrvBoneAsBone},
    {"Shape", kExportShapes},              {"Skin", kExportSkins},
    {"Animation", kExportAnimation},       {"NormalsPerPoly", kExportGeomNormalPerPoly},
    {"FilterKeyReducer", kExportApplyCstKeyRed}, {"ShowWarnings", kShowWarnings},
    {"EmbedTextures", kExportEmbedTextures}, {"Convert2Tiff", kExportConvert_2Tiff},
    {"Wlk2Vyx", kExportWlk2Vyx},
};
const BoolParam kImporterBools[] = {
    {"Geometries", kImportGeometries},       {"Skin", kImportSkins},
    {"Cameras", kImportCameras},             {"Lights", kImportLights},
    {"Markers", kImportMarkers},             {"Shape", kImportShapes},
    {"Limbra", kImportCharacter},            {"RescaleRoot", kImportRescaleScene},
    {"YUpZUp", kImportZUPRotation},          {"Animation", kImportAnimation},
    {"FilterKeyReducer", kImportApplyCstKeyRed}, {"FilterUnroll", kImportApplyUnroll},
    {"FilterKeySync", kImportApplyKeySync},
};
// Import modes 0-2 and envelope systems 0-1 by their script names.
const char* const kModeNames[] = {"exmerge", "merge", "create"};
const char* const kEnvelopeNames[] = {"skin", "carnix"};

bool Is(const std::string& a, const char* b)
{
    return strcasecmp(a.c_str(), b) == 0;
}

template <size_t N> const BoolParam* FindBool(const BoolParam (&table)[N], const std::string& name)
{
    for (const BoolParam& p : table)
        if (Is(name, p.name)) return &p;
    return nullptr;
}

// The index of the name in the list (letter case ignored), or -1.
template <size_t N> int FindName(const char* const (&names)[N], const std::string& text)
{
    for (size_t i = 0; i < N; ++i)
        if (Is(text, names[i])) return int(i);
    return -1;
}

template <size_t N> Value NameOf(const char* const (&names)[N], int index)
{
    return index >= 0 && size_t(index) < N ? Value::MakeName(names[index]) : Value::MakeUnsupplied();
}

// The takes of a file, or -1 when it cannot be opened.
int CountTakes(const std::string& fileName)
{
    ZVyxSdkManager* manager = ZVyxSdkManager::Create();
    if (!manager) return -1;
    int count = -1;
    if (ZVyxImporter* importer = manager->CreateImporter()) {
        if (importer->Initialize(fileName.c_str())) count = importer->GetTakeCount();
        manager->DestroyImporter(importer);
    }
    manager->Destroy();
    return count;
}

// Registered when the module loads, before its entry point runs.
orvhost::Primitive gExporterSetParam("VYXExporterSetParam", ExporterSetParam);
orvhost::Primitive gExporterGetParam("VYXExporterGetParam", ExporterGetParam);
orvhost::Primitive gImporterSetParam("VYXImporterSetParam", ImporterSetParam);
orvhost::Primitive gImporterGetParam("VYXImporterGetParam", ImporterGetParam);
} // namespace

Value ExporterSetParam(const ScriptArgs& args)
{
    if (args.positional.size() != 2) return Value::MakeUnsupplied();
    VyxOrvUserParams* params = GetVyxOrvUserParams();
    if (!params) return Value::MakeUnsupplied();
    const std::string name = args.positional[0].AsText();
    const Value& value = args.positional[1];
    if (const BoolParam* p = FindBool(kExporterBools, name))
        params->SetBool(p->option, value.AsBool());
    else if (Is(name, "Resampling"))
        params->SetNumber(kExportSamplingRate, static_cast<float>(value.AsFloat()));
    return Value::MakeOk();
}

Value ExporterGetParam(const ScriptArgs& args)
{
    if (args.positional.size() != 1) return Value::MakeUnsupplied();
    VyxOrvUserParams* params = GetVyxOrvUserParams();
    if (!params) return Value::MakeUnsupplied();
    const std::string name = args.positional[0].AsText();
    if (const BoolParam* p = FindBool(kExporterBools, name)) return Value::MakeBool(params->GetBool(p->option));
    if (Is(name, "Resampling")) return Value::MakeFloat(static_cast<float>(params->GetNumber(kExportSamplingRate)));
    return Value::MakeUnsupplied();
}

Value ImporterSetParam(const ScriptArgs& args)
{
    if (args.positional.size() != 2) return Value::MakeUnsupplied();
    VyxOrvUserParams* params = GetVyxOrvUserParams();
    if (!params) return Value::MakeUnsupplied();
    const std::string name = args.positional[0].AsText();
    const Value& value = args.positional[1];
    if (Is(name, "Mode")) {
        const int mode = FindName(kModeNames, value.AsText());
        if (mode < 0) return Value::MakeUnsupplied();
        params->SetImportMode(mode);
    } else if (Is(name, "SkinModifier")) {
        const int system = FindName(kEnvelopeNames, value.AsText());
        if (system < 0) return Value::MakeUnsupplied();
        params->SetEnvelopeSystem(system);
    } else if (const BoolParam* p = FindBool(kImporterBools, name)) {
        params->SetBool(p->option, value.AsBool());
    } else if (Is(name, "Resampling")) {
        params->SetNumber(kImportSamplingRate, static_cast<float>(value.AsFloat()));
    } else if (Is(name, "TakeIndex")) {
        params->SetNumber(kImportTakeIndex, static_cast<float>(value.AsFloat()));
    }
    return Value::MakeOk();
}

Value ImporterGetParam(const ScriptArgs& args)
{
    const size_t count = args.positional.size();
    const std::string name = count > 0 ? args.positional[0].AsText() : std::string();
    if (count != (Is(name, "TakeCount") ? 2u : 1u)) return Value::MakeUnsupplied();
    if (Is(name, "TakeCount")) {
        const int takes = CountTakes(args.positional[1].AsText());
        return takes < 0 ? Value::MakeUnsupplied() : Value::MakeInt(takes);
    }
    VyxOrvUserParams* params = GetVyxOrvUserParams();
    if (!params) return Value::MakeUnsupplied();
    if (Is(name, "Mode")) return NameOf(kModeNames, params->GetImportMode());
    if (Is(name, "SkinModifier")) return NameOf(kEnvelopeNames, params->GetEnvelopeSystem());
    if (const BoolParam* p = FindBool(kImporterBools, name)) return Value::MakeBool(params->GetBool(p->option));
    if (Is(name, "Resampling")) return Value::MakeFloat(static_cast<float>(params->GetNumber(kImportSamplingRate)));
    return Value::MakeUnsupplied();
}
} // namespace vyxplugins_200602
