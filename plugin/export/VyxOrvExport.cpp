#include "plugin/export/VyxOrvExport.h"
#include "plugin/common/VyxOrvLimbra.h"

#include "plugin/host/ClassDescs.h"
#include "plugin/host/HostUtilities.h"
#include "plugin/host/ModuleDialogs.h"
#include "plugin/options/VyxOrvUserParams.h"
#include "sdk/formats/vyx/ZVyxExporter.h"
#include "sdk/formats/vyx/ZVyxFormat.h"
#include "sdk/formats/vyx/ZStreamOptionsMotion.h"
#include "sdk/formats/vyx/ZStreamOptionsVyx.h"
#include "sdk/formats/vyx/ZVyxFormatClasses.h"
#include "plugin/common/VyxOrvNode.h"
#include "sdk/scene/ZVyxLight.h"
#include "sdk/scene/ZVyxNode.h"
#include "sdk/scene/ZVyxNodeFinder.h"
#include "sdk/scene/ZVyxScene.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace vyxplugins_200602
{
using namespace vyxplatform;

const char* VyxOrvExport::Ext(int n)
{
    return GetExtensionByIndex(n);
}

int VyxOrvExport::SupportsOptions(int ext, unsigned long options)
{
    return ext == 0 ? int(options & orvhost::kExportSelected) : 0;
}

int VyxOrvExport::ChooseWriterIndex(const char* fileName, bool asciiVyx)
{
    int index = 0;
    if (!GetWriterFormatIndex(fileName, index)) index = GetWriterRowOf("vyx-binary");
    const ZVyxFormatDescriptor* format = ZVyxExporter::GetWriterFormat(index);
    if (!asciiVyx || !format || format->mVyxVersion == 0) return index;
    for (int i = 0; i < ZVyxExporter::GetWriterCount(); ++i) {
        const ZVyxFormatDescriptor* row = ZVyxExporter::GetWriterFormat(i);
        if (row && row->mVyxVersion == 6 && row->mEncoding == eVyxEncodingAscii) return i;
    }
    return index;
}

VyxOrvExport::VyxOrvExport() = default;

VyxOrvExport::~VyxOrvExport() = default;

int VyxOrvExport::DoExport(const char* name, orvhost::ExpInterface* ei, orvhost::Interface* host, int suppressPrompts,
                           unsigned long options)
{
    VyxOrvUserParams* params = GetVyxOrvUserParams();
    if (!params || !host || !name) return 0;
    ZVyxWarning warnings(kExportLogName, kExportLogTitle, ExportSlot().instance, host);
    warnings.Initialize();
    mWarnings = &warnings;
    mExpInterface = ei;
    mSuppressPrompts = suppressPrompts == 1;
    mHost = host;
    mParams = params;
    mSelectedOnly = (options & orvhost::kExportSelected) != 0;

    int answer = 0;
    // The options dialog is for VYX files alone.
    const ZVyxFormatDescriptor* format = ZVyxExporter::GetWriterFormat(ChooseWriterIndex(name, false));
    bool run = true;
    if (!mSuppressPrompts && format && format->mVyxVersion == 6) {
        const INT_PTR shown = DialogBoxParamA(ExportSlot().instance, kExportDialog, nullptr, ExportDialogProc,
                                              reinterpret_cast<LPARAM>(params));
        run = shown > 0;
        // Nothing is written, and the log says why. Cancel is the user's choice, not a failure:
        // it answers 1 as the host expects, so that no failure is reported; a dialog that could
        // not be shown answers 0.
        if (shown == 0) answer = 1;
        if (!run)
            LogNote(warnings, "Export", shown == 0 ? "Cancelled in the export dialog: nothing was written."
                                                   : "The export dialog could not be shown: nothing was written.");
    }
    if (run) {
        mCurrentTime = host->GetTime();
        const orvhost::Interval range = host->GetAnimRange();
        const int frameTicks = orvhost::kTicksPerSecond / (host->GetFrameRate() > 0 ? host->GetFrameRate() : 30);
        auto snap = [frameTicks](orvhost::TimeValue t) {
            vyxplugins_200602_ZBaselib::ZTime z;
            const int64_t frames = int64_t(t) / (frameTicks > 0 ? frameTicks : 1);
            z.SetSeconds(double(frames * frameTicks) * orvhost::kSecondsPerTick);
            return z;
        };
        mStart = snap(range.start);
        mEnd = snap(range.end);
        host->ProgressStart("VYXplugin File Export");
        host->ProgressUpdate(0, "Initialisation.");
        if (ExportScene()) {
            PostProcessScene();
            host->ProgressUpdate(80, "Writing VYX File.");
            answer = WriteScene(name, *params) ? 1 : 0;
        } else {
            answer = 0; // aborted in the warnings dialog
        }
        host->ProgressUpdate(100, "");
        host->ProgressEnd();
    }
    mHost = nullptr;
    mExpInterface = nullptr;
    mParams = nullptr;
    // The file stands whole whatever the store does: a failed save of the options is a warning
    // in the export's log, not a failed export.
    if (!params->Save()) LogOptionsNotSaved(warnings);
    warnings.Shutdown();
    mWarnings = nullptr;
    return answer;
}

namespace
{
// Why a writer refused: its status, with the report it gave beside it (a motion writer names
// the node names it cannot hold in its report and answers only "Unidentified error").
// A writer's report on one line: its title, then each listed name without its class prefix
// ("names: Hip Bone, Left Arm"), so that a log line holds it whole.
std::string OneLineReport(const std::string& report)
{
    std::string line;
    size_t at = 0;
    for (bool first = true; at < report.size(); first = false) {
        size_t end = report.find('\n', at);
        if (end == std::string::npos) end = report.size();
        std::string part = report.substr(at, end - at);
        at = end + 1;
        const size_t text = part.find_first_not_of(" \t\r");
        if (text == std::string::npos) continue;
        part.erase(0, text);
        if (!first && part.rfind("Model::", 0) == 0) part.erase(0, 7);
        if (!line.empty()) line += line.back() == ':' ? " " : ", ";
        line += part;
    }
    return line;
}

ZString WriterReason(ZVyxExporter& exporter)
{
    // A status may hold the report itself, lines and all.
    const std::string status = OneLineReport(exporter.GetStatusText() ? exporter.GetStatusText() : "");
    const std::string report =
        OneLineReport(exporter.GetMessageText().Buffer() ? exporter.GetMessageText().Buffer() : "");
    if (report.empty()) return ZString(status.c_str());
    if (status.empty() || status == "Unidentified error" || status == report) return ZString(report.c_str());
    return ZString((status + ": " + report).c_str());
}
} // namespace

ZString VyxOrvExport::UnknownExtension(const char* name)
{
    // A file name's extension picks its writer: one that no writer takes is refused, not
    // written as a VYX file under another name.
    const std::string file = name;
    const size_t dot = file.rfind('.'), slash = file.rfind('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return ZString();
    int row = 0;
    if (GetWriterFormatIndex(file.c_str() + (slash == std::string::npos ? 0 : slash + 1), row)) return ZString();
    std::string listed;
    for (int i = 0; const ZVyxFormatDescriptor* format = ZVyxExporter::GetWriterFormat(i); ++i)
        if (format->mExtension && listed.find(std::string(".") + format->mExtension + ",") == std::string::npos)
            listed += std::string(".") + format->mExtension + ", ";
    if (listed.size() >= 2) listed.resize(listed.size() - 2);
    return ZString(("no writer takes ." + file.substr(dot + 1) + " files (the writers take " + listed + ")").c_str());
}

ZString VyxOrvExport::NothingToWrite(int row) const
{
    const ZVyxFormatDescriptor* format = ZVyxExporter::GetWriterFormat(row);
    if (!format || format->mVyxVersion != 0 || !mScene) return ZString();
    // A mesh file without a mesh, or a motion file without a node, would read back as nothing:
    // the export says so instead of writing it.
    const bool meshes = std::strcmp(format->mId, "obj") == 0 || std::strcmp(format->mId, "dxf") == 0;
    const bool motion = format->mOptionsClass == &vyxplugins_200602_ZBaselib::ZClassIdOf_ZStreamOptionsMotion;
    if (!meshes && !motion) return ZString();
    bool found = false;
    ForEachNodeBelow(mScene->GetRootNode(), [&](ZVyxNode* node) {
        found = found || (meshes ? node->GetGeometry() != nullptr : node->IsFlagged(false));
    });
    if (found) return ZString();
    std::string upper = format->mExtension;
    for (char& c : upper)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return ZString((std::string("The scene holds no ") + (meshes ? "mesh" : "node") + " to write as " + upper + ".").c_str());
}

void VyxOrvExport::NoteUnitlessScale(int row, const char* name)
{
    // The files that name no unit: the numbers of a scaled root come back as they are.
    const ZVyxFormatDescriptor* format = ZVyxExporter::GetWriterFormat(row);
    const double scale = mRootNode ? mRootNode->GetDefaultLclScaling().mData[0] : 1.0;
    if (!format || std::fabs(scale - 1.0) < 1e-6) return;
    bool unitless = false;
    for (const char* id : {"obj", "dxf", "bvh"})
        unitless = unitless || std::strcmp(format->mId, id) == 0;
    if (!unitless) return;
    char factor[32];
    std::snprintf(factor, sizeof factor, "%g", scale);
    const std::string note = "The " + FormatLabelOf(name) + " file " + name +
                             " names no unit: its lengths were scaled by the master scale " + factor +
                             " (kExportMasterScale) and are read back as they are.";
    LogNote(*mWarnings, "Export", note.c_str());
}

void VyxOrvExport::NoteLightsLost(int row, const char* name)
{
    // VYX and COLLADA hold every light, TSQ its points and spots; the other files none.
    const ZVyxFormatDescriptor* format = ZVyxExporter::GetWriterFormat(row);
    if (!format || format->mVyxVersion != 0 || std::strcmp(format->mId, "dae") == 0) return;
    const bool tsq = std::strcmp(format->mId, "tsq") == 0;
    std::string lost;
    for (int i = 0; i < mManager.GetNodeCount(); ++i) {
        auto* node = static_cast<VyxOrvNode*>(mManager.GetNode(i));
        const ZVyxLight* light = node->GetExportFlag() ? node->GetLight() : nullptr;
        if (!light || (tsq && light->GetLightType() != ZVyxLight::eINFINITE)) continue;
        lost += (lost.empty() ? "" : ", ") + std::string(node->GetNameWithoutPrefix().Buffer());
    }
    if (lost.empty()) return;
    const std::string note = "The " + FormatLabelOf(name) + " file " + name + " holds no light: " + lost +
                             (lost.find(',') == std::string::npos ? " lost its light." : " lost their lights.");
    LogNote(*mWarnings, "Export", note.c_str());
}

void VyxOrvExport::FillMotionOptions(ZStreamOptions* options) const
{
    auto* motion = dynamic_cast<ZStreamOptionsMotion*>(options);
    if (!motion) return;
    // Motion files are sampled: every frame of the host's animation range at its rate.
    const int rate = mHost->GetFrameRate() > 0 ? mHost->GetFrameRate() : 30;
    const ZTime period = ZTime(ZTime::kTicksPerSecond / rate);
    const int64_t frames = period.Get() > 0 ? (mEnd.Get() - mStart.Get()) / period.Get() + 1 : 1;
    motion->SetStartTime(mStart);
    motion->SetFrameRate(0, double(rate));
    motion->SetFrameCount(int(frames > 0 && frames < 1000000 ? frames : 1));
    // Motion files hold their root in world space: the root node's axis turn and scale are in
    // it, as the importer expects, though the root node is no joint.
    motion->SetOption(ZStreamOptionsMotion::eExportFromGlobalPosition, 1);
}

ZStreamOptions* VyxOrvExport::WriteSkeletonBeside(const char* name, ZString& reason)
{
    const int row = GetWriterRowOf("asf");
    const ZVyxFormatDescriptor* format = ZVyxExporter::GetWriterFormat(row);
    std::string path = name;
    const size_t dot = path.rfind('.');
    if (format) path = path.substr(0, dot == std::string::npos ? path.size() : dot) + "." + format->mExtension;
    ZVyxExporter* exporter = format ? mManager.CreateExporter() : nullptr;
    if (!exporter) {
        const std::string why = std::string("The skeleton file beside ") + name + " was not written: no ASF writer.";
        reason = ZString(why.c_str());
        return nullptr;
    }
    ZStreamOptions* options = nullptr;
    if (exporter->Initialize(path.c_str())) {
        exporter->SetFileFormat(row);
        options = exporter->CreateStreamOptions();
        FillMotionOptions(options);
        if (options && !exporter->Export(mScene, options)) {
            ZVyxIO::DestroyStreamOptions(options);
            options = nullptr;
        }
    }
    if (!options)
        reason = ZString((std::string("The skeleton file ") + path + " was not written: " +
                          WriterReason(*exporter).Buffer())
                             .c_str());
    mManager.DestroyExporter(exporter);
    return options;
}

bool VyxOrvExport::WriteScene(const char* name, VyxOrvUserParams& params)
{
    ZVyxExporter* exporter = mManager.CreateExporter();
    bool ok = false;
    ZString reason;
    if (exporter) {
        if (IsLimbraBridgeAvailable()) ExportLimbraCharacters(mScene, mHost);
        const int row = ChooseWriterIndex(name, params.GetBool(kAsciiVyx));
        reason = UnknownExtension(name);
        if (reason.IsEmpty()) reason = NothingToWrite(row);
        // An AMC file holds the motion of the skeleton of an ASF file: the ASF file is written
        // beside it first, and its skeleton travels to the AMC writer in the options.
        ZStreamOptions* skeleton = nullptr;
        if (reason.IsEmpty() && row >= 0 && row == GetWriterRowOf("amc"))
            skeleton = WriteSkeletonBeside(name, reason);
        if (reason.IsEmpty() && exporter->Initialize(name)) {
            // The format is set once the file is named (initialising drops any writer and resets
            // the flags): it makes the writer, whose options come from it; then one flag asks
            // for texture media embedded.
            exporter->SetFileFormat(row);
            exporter->SetOption(ZVyxExporter::kLegacyOptionEmbedMedia, params.GetBool(kExportEmbedTextures));
            // The writer's own options, filled from the flags above; other formats keep theirs.
            ZStreamOptions* options = skeleton ? skeleton : exporter->CreateStreamOptions();
            skeleton = nullptr;
            if (auto* vyxOptions = dynamic_cast<ZStreamOptionsVyx*>(options)) exporter->FillStreamOptions(vyxOptions);
            FillMotionOptions(options);
            ok = exporter->Export(mScene, options);
            ZVyxIO::DestroyStreamOptions(options);
        }
        if (skeleton) ZVyxIO::DestroyStreamOptions(skeleton);
        if (ok) NoteUnitlessScale(row, name);
        if (ok) NoteLightsLost(row, name);
        // What a writer says of a file it wrote (a label it had to change) goes in the log too.
        if (ok) {
            const std::string said = OneLineReport(exporter->GetMessageText().Buffer() ? exporter->GetMessageText().Buffer() : "");
            if (!said.empty())
                LogNote(*mWarnings, "Export", ("The " + FormatLabelOf(name) + " file " + name + ": " + said).c_str());
        }
        if (!ok && reason.IsEmpty()) reason = WriterReason(*exporter);
        mManager.DestroyExporter(exporter);
    }
    if (!ok) {
        // The cause in the format's name comes first; the fixed warning's "Unable to create
        // destination file" is not the cause of most refusals.
        const std::string label = FormatLabelOf(name);
        const std::string cause = "The " + (label.empty() ? std::string("VYX") : label) + " file " + name +
                                  " was not written: " +
                                  (reason.IsEmpty() ? std::string("the writer gave no reason") : reason.Buffer());
        // Exports with prompts show the warning's dialog (which logs it); the log's last line,
        // which a host reports, is the cause either way.
        if (!mSuppressPrompts) {
            mWarnings->AddDetail(eWarningExportFailed, ZString(cause.c_str()));
            mWarnings->Output(0, eWarningExportFailed, false);
        }
        LogNote(*mWarnings, "Export", cause.c_str());
    }
    return ok;
}

namespace
{
// The host edition by its application id (1 and 2 differ in what they offer).
bool ExportAppIdIs(int id)
{
    return orvhost::GetCOREInterface()->GetAppID() == id;
}

struct ExportCheckRow
{
    int control;
    int option;
};
// The check boxes stored on Ok whatever the edition (1242, 1060 and 1050 follow their rules).
const ExportCheckRow kExportChecks[] = {
    {2040, kExportGeometries}, {1228, kExportGeomNormalPerPoly}, {2046, kExportCameras},
    {2047, kExportLights},     {2045, kExportOrvBoneAsBone},     {1110, kExportAnimation},
    {1243, kExportApplyCstKeyRed}, {1111, kShowWarnings},        {1240, kAsciiVyx},
    {1112, kExportEmbedTextures},  {1241, kExportConvert_2Tiff},
};

void ApplyGeometriesRule(HWND dialog)
{
    const bool geometries = IsDlgButtonChecked(dialog, 2040) != 0;
    for (int id : {1210, 1228, 2046, 2047, 2045, 1110})
        EnableWindow(GetDlgItem(dialog, id), geometries);
    if (ExportAppIdIs(1)) {
        EnableWindow(GetDlgItem(dialog, 1060), geometries);
        if (IsMorphInstalled()) EnableWindow(GetDlgItem(dialog, 1050), geometries);
        EnableWindow(GetDlgItem(dialog, 1242), IsWalkonInstalled());
    }
}

void ApplyAsciiRule(HWND dialog, VyxOrvUserParams& params)
{
    const bool ascii = IsDlgButtonChecked(dialog, 1240) != 0;
    EnableWindow(GetDlgItem(dialog, 1112), !ascii);
    EnableWindow(GetDlgItem(dialog, 1241), !ascii);
    CheckDlgButton(dialog, 1112, !ascii && params.GetBool(kExportEmbedTextures) ? 1 : 0);
}

void FillExportDialog(HWND dialog, VyxOrvUserParams& params)
{
    SetDlgItemTextA(dialog, 1170, "Build Number: 20060228");
    std::string title = GetWindowText(dialog);
    if (title.find("2006.02") == std::string::npos) SetWindowTextA(dialog, (title + " 2006.02").c_str());
    char text[64];
    std::snprintf(text, sizeof text, "%f", params.GetMasterScale(false));
    SetDlgItemTextA(dialog, 1229, text);
    SetDlgItemTextA(dialog, 1230, params.GetUnitText(false).Buffer());
    if (ExportAppIdIs(2)) {
        params.SetBool(kExportSkins, false);
        params.SetBool(kExportShapes, false);
        params.SetBool(kExportWlk2Vyx, false);
        for (int id : {1060, 1050, 1242})
            EnableWindow(GetDlgItem(dialog, id), false);
    } else {
        if (!IsMorphInstalled()) {
            params.SetBool(kExportShapes, false);
            EnableWindow(GetDlgItem(dialog, 1050), false);
        }
        if (!IsWalkonInstalled()) {
            params.SetBool(kExportWlk2Vyx, false);
            EnableWindow(GetDlgItem(dialog, 1242), false);
        }
    }
    for (const ExportCheckRow& row : kExportChecks)
        CheckDlgButton(dialog, row.control, params.GetBool(row.option) ? 1 : 0);
    CheckDlgButton(dialog, 1060, params.GetBool(kExportSkins) ? 1 : 0);
    CheckDlgButton(dialog, 1050, params.GetBool(kExportShapes) ? 1 : 0);
    CheckDlgButton(dialog, 1242, params.GetBool(kExportWlk2Vyx) ? 1 : 0);
    std::snprintf(text, sizeof text, "%f", params.GetSamplingRate(false));
    SetDlgItemTextA(dialog, 1227, text);
    ApplyGeometriesRule(dialog);
    ShowWindow(GetDlgItem(dialog, 1240), true);
    EnableWindow(GetDlgItem(dialog, 1240), true);
    ApplyAsciiRule(dialog, params);
}

void StoreExportDialog(HWND dialog, VyxOrvUserParams& params)
{
    params.UpdateUnitConversion(false);
    for (const ExportCheckRow& row : kExportChecks)
        params.SetBool(row.option, IsDlgButtonChecked(dialog, row.control) != 0);
    if (ExportAppIdIs(1)) {
        params.SetBool(kExportWlk2Vyx, IsDlgButtonChecked(dialog, 1242) != 0);
        params.SetBool(kExportSkins, IsDlgButtonChecked(dialog, 1060) != 0);
        if (IsMorphInstalled()) params.SetBool(kExportShapes, IsDlgButtonChecked(dialog, 1050) != 0);
    }
    char text[21];
    GetDlgItemTextA(dialog, 1227, text, sizeof text);
    params.SetSamplingRateIfChanged(std::atof(text), false);
}
struct GeometryClassRow
{
    int check;
    int option;
    int radios[3];
    int forms[3];
};
const GeometryClassRow kGeometryClassRows[VyxOrvUserParams::eGeometryFormCount] = {
    {1214, kExportMeshPrimitive, {1212, 1213, 0}, {0, 1, 0}},
    {1215, kExportMeshTriangle, {1216, 1217, 0}, {0, 1, 0}},
    {1218, kExportMeshPoly, {1219, 1220, 0}, {0, 2, 0}},
    {1224, kExportNurbs, {1225, 1226, 1227}, {3, 0, 1}},
    {1221, kExportPatch, {1222, 1223, 0}, {0, 1, 0}},
};

void FillAdvancedDialog(HWND dialog, VyxOrvUserParams& params)
{
    for (int c = 0; c < VyxOrvUserParams::eGeometryFormCount; ++c) {
        const GeometryClassRow& row = kGeometryClassRows[c];
        const bool on = params.GetBool(row.option);
        CheckDlgButton(dialog, row.check, on ? 1 : 0);
        const int form = params.GetGeometryExportForm(c);
        bool known = false;
        for (int r = 0; r < 3 && row.radios[r]; ++r)
            known = known || row.forms[r] == form;
        for (int r = 0; r < 3 && row.radios[r]; ++r) {
            EnableWindow(GetDlgItem(dialog, row.radios[r]), on);
            if (known) CheckDlgButton(dialog, row.radios[r], row.forms[r] == form ? 1 : 0);
        }
    }
}
// The option set a dialog was opened with (its parameter, kept in the dialog's own word).
VyxOrvUserParams* ExportDialogParams(HWND dialog, UINT message, LPARAM lParam)
{
    if (message == WM_INITDIALOG) SetWindowLongPtrA(dialog, DWLP_USER, lParam);
    return reinterpret_cast<VyxOrvUserParams*>(GetWindowLongPtrA(dialog, DWLP_USER));
}
} // namespace

INT_PTR AdvancedExportDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    VyxOrvUserParams* params = ExportDialogParams(dialog, message, lParam);
    if (!params) return 0;
    if (message == WM_INITDIALOG) {
        FillAdvancedDialog(dialog, *params);
        return 1;
    }
    if (message != WM_COMMAND) return 0;
    const int id = int(wParam & 0xFFFF);
    if (id == IDOK) {
        for (int c = 0; c < VyxOrvUserParams::eGeometryFormCount; ++c) {
            const GeometryClassRow& row = kGeometryClassRows[c];
            params->SetBool(row.option, IsDlgButtonChecked(dialog, row.check) != 0);
            for (int r = 0; r < 3 && row.radios[r]; ++r)
                if (IsDlgButtonChecked(dialog, row.radios[r])) params->SetGeometryExportForm(c, row.forms[r]);
        }
        EndDialog(dialog, 1);
        return 1;
    }
    if (id == IDCANCEL) {
        params->ResetGeometryExportForms();
        FillAdvancedDialog(dialog, *params);
        return 1;
    }
    for (const GeometryClassRow& row : kGeometryClassRows)
        if (id == row.check) {
            const bool on = IsDlgButtonChecked(dialog, row.check) != 0;
            for (int r = 0; r < 3 && row.radios[r]; ++r)
                EnableWindow(GetDlgItem(dialog, row.radios[r]), on);
            return 1;
        }
    return 0;
}

INT_PTR ExportDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    VyxOrvUserParams* params = ExportDialogParams(dialog, message, lParam);
    if (!params) return 0;
    if (message == WM_INITDIALOG) {
        FillExportDialog(dialog, *params);
        return 1;
    }
    if (message != WM_COMMAND) return 0;
    switch (int(wParam & 0xFFFF)) {
    case IDOK:
        StoreExportDialog(dialog, *params);
        EndDialog(dialog, 1);
        return 1;
    case IDCANCEL: EndDialog(dialog, 0); return 1;
    case 3: // Reset
        params->ResetExportParams();
        FillExportDialog(dialog, *params);
        return 1;
    case 1112: EnableWindow(GetDlgItem(dialog, 1241), IsDlgButtonChecked(dialog, 1112) != 0); return 1;
    case 1240: ApplyAsciiRule(dialog, *params); return 1;
    case 2040: ApplyGeometriesRule(dialog); return 1;
    case 1210:
        DialogBoxParamA(ExportSlot().instance, kAdvancedExportDialog, dialog, AdvancedExportDialogProc,
                        reinterpret_cast<LPARAM>(params));
        return 1;
    default: return 0;
    }
}
} // namespace vyxplugins_200602
