#include "plugin/options/ScriptFunctions.h"

#include "plugin/options/VyxOrvUserParams.h"
#include "sdk/formats/vyx/ZVyxImporter.h"
#include "sdk/scene/ZVyxSdkManager.h"

#include <strings.h>

#include <cmath>
#include <string>

namespace vyxplugins_200602
{
namespace
{
using orvhost::ScriptArgs;
using orvhost::Value;

// A parameter stored in an option: a boolean, or a number (single precision).
struct OptionParam
{
    const char* name;
    int option;
    bool number;
    bool gettable;
};

const OptionParam kExporterParams[] = {
    {"Geometries", kExportGeometries, false, true},
    {"Cameras", kExportCameras, false, true},
    {"Lights", kExportLights, false, true},
    {"GeomAsBone", kExportOrvBoneAsBone, false, true},
    {"Shape", kExportShapes, false, true},
    {"Skin", kExportSkins, false, true},
    {"Animation", kExportAnimation, false, true},
    {"NormalsPerPoly", kExportGeomNormalPerPoly, false, true},
    {"Resampling", kExportSamplingRate, true, true},
    {"FilterKeyReducer", kExportApplyCstKeyRed, false, true},
    {"ShowWarnings", kShowWarnings, false, true},
    {"EmbedTextures", kExportEmbedTextures, false, true},
    {"Convert2Tiff", kExportConvert_2Tiff, false, true},
    {"Wlk2Vyx", kExportWlk2Vyx, false, true},
    {"ASCII", kAsciiVyx, false, true}, // VYX files written as text
};
const OptionParam kImporterParams[] = {
    {"Geometries", kImportGeometries, false, true},
    {"Skin", kImportSkins, false, true},
    {"Cameras", kImportCameras, false, true},
    {"Lights", kImportLights, false, true},
    {"Markers", kImportMarkers, false, true},
    {"Shape", kImportShapes, false, true},
    {"Limbra", kImportCharacter, false, true},
    {"Resampling", kImportSamplingRate, true, true},
    {"RescaleRoot", kImportRescaleScene, false, true},
    {"YUpZUp", kImportZUPRotation, false, true},
    {"Animation", kImportAnimation, false, true},
    {"FilterKeyReducer", kImportApplyCstKeyRed, false, true},
    {"FilterUnroll", kImportApplyUnroll, false, true},
    {"FilterKeySync", kImportApplyKeySync, false, true},
    {"TakeIndex", kImportTakeIndex, true, false}, // set, never got
};
// Import modes 0-2 and envelope systems 0-1 by their script names.
const char* const kModeNames[] = {"exmerge", "merge", "create"};
const char* const kEnvelopeNames[] = {"skin", "carnix"};

bool Is(const std::string& a, const char* b)
{
    return strcasecmp(a.c_str(), b) == 0;
}

template <size_t N> const OptionParam* FindParam(const OptionParam (&table)[N], const std::string& name)
{
    for (const OptionParam& p : table)
        if (Is(name, p.name)) return &p;
    return nullptr;
}

// Answers false, the engine told why: the function's name, then the reason.
Value Refuse(const char* function, const std::string& why)
{
    orvhost::RefuseScriptCall(std::string(function) + ": " + why);
    return Value::MakeBool(false);
}

// The names a set takes, for the refusal of another: the table's, then the extra ones.
template <size_t N> std::string KnownNames(const OptionParam (&table)[N], const char* extra)
{
    std::string names;
    for (const OptionParam& p : table)
        names += (names.empty() ? "" : ", ") + std::string(p.name);
    return names + extra;
}

// The names of a list as a refusal lists them: "a", "b" or "c".
template <size_t N> std::string Alternatives(const char* const (&names)[N])
{
    std::string text;
    for (size_t i = 0; i < N; ++i)
        text += std::string(i == 0 ? "" : i + 1 == N ? " or " : ", ") + "\"" + names[i] + "\"";
    return text;
}

// Stores the value in the parameter's option: a boolean in a switch, a finite number in a
// number. Refuses a name not in the table (naming those that are) and a value of another type.
template <size_t N>
Value SetParam(const char* function, const OptionParam (&table)[N], VyxOrvUserParams& params, const std::string& name,
               const Value& value, const char* extraNames)
{
    const OptionParam* p = FindParam(table, name);
    if (!p)
        return Refuse(function, "no option is named \"" + name + "\" (the options are " +
                                    KnownNames(table, extraNames) + ")");
    if (p->number) {
        const bool number = value.kind == Value::Int || value.kind == Value::Float;
        if (!number || !std::isfinite(value.AsFloat()))
            return Refuse(function, "the option \"" + std::string(p->name) + "\" takes a number, not " + value.ToText());
        params.SetNumber(p->option, static_cast<float>(value.AsFloat()));
    } else {
        if (value.kind != Value::Bool)
            return Refuse(function,
                          "the option \"" + std::string(p->name) + "\" takes true or false, not " + value.ToText());
        params.SetBool(p->option, value.AsBool());
    }
    return Value::MakeOk();
}

// The option's value; unsupplied for a name not in the table or not to be got.
template <size_t N> Value GetParam(const OptionParam (&table)[N], const VyxOrvUserParams& params, const std::string& name)
{
    const OptionParam* p = FindParam(table, name);
    if (!p || !p->gettable) return Value::MakeUnsupplied();
    // A rate not given is the scene's.
    if (p->option == kExportSamplingRate || p->option == kImportSamplingRate)
        return Value::MakeFloat(static_cast<float>(params.GetSamplingRate(p->option == kImportSamplingRate)));
    return p->number ? Value::MakeFloat(static_cast<float>(params.GetNumber(p->option)))
                     : Value::MakeBool(params.GetBool(p->option));
}

// The module's option set for a call with that many arguments; null otherwise.
VyxOrvUserParams* ParamsFor(const ScriptArgs& args, size_t count)
{
    return args.positional.size() == count ? GetVyxOrvUserParams() : nullptr;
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
    VyxOrvUserParams* params = ParamsFor(args, 2);
    if (!params) return Value::MakeUnsupplied();
    return SetParam("VYXExporterSetParam", kExporterParams, *params, args.positional[0].AsText(), args.positional[1], "");
}

Value ExporterGetParam(const ScriptArgs& args)
{
    const VyxOrvUserParams* params = ParamsFor(args, 1);
    return params ? GetParam(kExporterParams, *params, args.positional[0].AsText()) : Value::MakeUnsupplied();
}

Value ImporterSetParam(const ScriptArgs& args)
{
    VyxOrvUserParams* params = ParamsFor(args, 2);
    if (!params) return Value::MakeUnsupplied();
    const std::string name = args.positional[0].AsText();
    const Value& value = args.positional[1];
    constexpr char kFunction[] = "VYXImporterSetParam";
    const bool text = value.kind == Value::String || value.kind == Value::Name;
    if (Is(name, "Mode")) {
        const int mode = text ? FindName(kModeNames, value.AsText()) : -1;
        if (mode < 0)
            return Refuse(kFunction, "the option \"Mode\" takes " + Alternatives(kModeNames) + ", not " + value.ToText());
        params->SetImportMode(mode);
    } else if (Is(name, "SkinModifier")) {
        const int system = text ? FindName(kEnvelopeNames, value.AsText()) : -1;
        if (system < 0)
            return Refuse(kFunction, "the option \"SkinModifier\" takes " + Alternatives(kEnvelopeNames) + ", not " +
                                         value.ToText());
        params->SetEnvelopeSystem(system);
    } else {
        return SetParam(kFunction, kImporterParams, *params, name, value, ", Mode, SkinModifier");
    }
    return Value::MakeOk();
}

Value ImporterGetParam(const ScriptArgs& args)
{
    const std::string name = args.positional.empty() ? std::string() : args.positional[0].AsText();
    if (Is(name, "TakeCount")) {
        if (args.positional.size() != 2) return Value::MakeUnsupplied();
        const int takes = CountTakes(args.positional[1].AsText());
        return takes < 0 ? Value::MakeUnsupplied() : Value::MakeInt(takes);
    }
    const VyxOrvUserParams* params = ParamsFor(args, 1);
    if (!params) return Value::MakeUnsupplied();
    if (Is(name, "Mode")) return NameOf(kModeNames, params->GetImportMode());
    if (Is(name, "SkinModifier")) return NameOf(kEnvelopeNames, params->GetEnvelopeSystem());
    return GetParam(kImporterParams, *params, name);
}
} // namespace vyxplugins_200602
