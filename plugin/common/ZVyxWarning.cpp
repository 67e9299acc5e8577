/*
 * Collects the warnings of an export or import, shows them in a modal dialog and adds single notes
 * to the log. InitEntries loads the fixed texts; between OpenOutput and CloseOutput the Send
 * methods put entries into the show list and Show runs the dialog over it. The dialog procedure
 * reaches that list through module-wide state, which is set when the dialog starts and cleared
 * when it ends. An abort travels back as false from Show and the Send methods. Two small helpers,
 * for format labels and host scripts, stand apart from this.
 */
#include "plugin/common/ZVyxWarning.h"

#include "plugin/host/ModuleDialogs.h"

#include <cctype>
#include <cstdio>

namespace vyxplugins_200602
{
namespace
{
using namespace vyxplatform;

// One row of the table below. Rows must keep the order of EWarningEntry, because callers such as
// WriteScene name an entry by its enum value: eWarningExportFailed is 14 and belongs to the
// fifteenth row. A surplus row does not compile, but a missing one would leave null texts at the
// end.
struct WarningText
{
    const char* summary;
    const char* description;
};
// "VYX" is the file format's name, "Actorion" a character-animation application.
const WarningText kWarnings[eWarningEntryCount] = {
    {"VYX I/O Error", "The following error occurred while attempting to read the file."},
    {"Failed to import skinning information.",
     "Skin modifier creation is possible in TSQOrv 4.2 and later version only."},
    {"Object names duplicated.",
     "This plugin as detected two or more objects with the same name. Mergeback may have an erratic behaviour."},
    {"Import of nurbs.",
     "This plugin as detected nurbs geometries. Because for the time being the plugin cannot correctly handle "
     "nurbs, it has converted them to editable meshes. If these nurbs were deformed by envelopes, the skinning "
     "information is lost."},
    {"Modified rotation space.",
     "UseLimitsForRotationSpaceOnly is enabled in the VYX file.\nSince the feature is not supported by this "
     "plugin,\n the rotation limits for the following node(s) will be dropped.\n"},
    {"Failed to export morph on a Nurb geometry.",
     "Make sure the primitive geometries used to define the morph channels still exist at the moment of the "
     "export.  They are required to successfully export the nurbs control points to VYX."},
    {"Export of nurbs components with morphing.",
     "The nurbs components of the following nodes are exported in VYX as separate nurbs node.  In order to merge "
     "back properly, the shape animation curves of each nurbs component must be equivalent.  If the curves are "
     "different, a dialog will pop-up during the merge back process asking from which node the morpher weight "
     "curve animation is to be taken."},
    {"Export of skinned nurbs.", "Export of skinned nurbs is not supported presently."},
    {"Export of negative scale.", "Negative scales might give unpredicted results in Actorion."},
    {"Export of non uniform scale.", "Non-uniform scales might give unpredicted results in Actorion."},
    {"Export of texture", "Texture file not found.  Path saved to VYX file anyway."},
    {"Export of Texture", "Texture has U or V rotation.  These are not supported in Actorion."},
    {"Export geometry",
     "Incoherent internal state: the geometry seems to contain more vertices than required (possibly an "
     "optimization pass should be performed before exporting). The mesh will still be exported in any case. "
     "However, it is possible that some vertices may be corrupted."},
    {"Node naming",
     "Most of 3D packages will not allow trailing spaces in node names. The generated VYX file may not mergeback "
     "correctly if it has been manipulated by such packages."},
    {"Export", "Unable to create destination file.   *** Export failed! ***"},
    {"Export of BindPose",
     "Attempting to set a different matrix to an already binded node.\n Export of BindPose has failed."},
    {"Import of BindPose",
     "This .vyx file does not contain a BindPose section.\nExecuting the command 'Assume Skin Pose' may not give "
     "the expected results."},
    {"Resampling FCurves",
     "An unreasonnable time interval has been detected for the given node(s).\nThe animation curves have not been "
     "processed."},
};

// The open warnings dialog's entries and current index.
const ZVyxWarningShowList* gDialogEntries = nullptr;
// Counts from 0 and is kept below the number of entries by the Previous and Next cases of
// WarningsDialogProc.
int gDialogIndex = 0;

// Compares addresses, not texts: two entries with the same wording count as different.
bool Listed(const ZVyxWarningShowList& list, const ZVyxUserNotificationEntry* entry)
{
    for (const ZVyxUserNotificationEntry* e : list)
        if (e == entry) return true;
    return false;
}

void FillWarning(HWND dialog)
{
    const ZVyxUserNotificationEntry* entry = gDialogEntries->GetAt(gDialogIndex);
    if (!entry) return;
    SetDlgItemTextA(dialog, kWarningSummary, entry->GetSummary().Buffer());
    SetDlgItemTextA(dialog, kWarningDescription, entry->GetDescription().Buffer());
    // Emptied first, or the lines of the entry shown before would stay in the box.
    SendDlgItemMessageA(dialog, kWarningElements, CB_RESETCONTENT, 0, 0);
    for (int i = 0; i < entry->GetDetailCount(); ++i)
        if (const ZString* line = entry->GetDetail(i))
            SendDlgItemMessageA(dialog, kWarningElements, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line->Buffer()));
    char counter[96];
    // The index counts from 0 and the user from 1: index 0 of 3 entries reads "Warning 1 out of
    // 3."
    std::snprintf(counter, sizeof counter, "Warning %d out of %d.", gDialogIndex + 1, gDialogEntries->GetCount());
    SetDlgItemTextA(dialog, kWarningCounter, counter);
}
} // namespace

ZVyxWarning::ZVyxWarning(const ZString& logName, const ZString& title, vyxplatform::HINSTANCE instance,
                         orvhost::Interface* host)
    : ZVyxUserNotification(logName, title), mInstance(instance), mHost(host)
{
}

// Covers a collector destroyed while its output is still open; after CloseOutput the pointer is
// null and the delete does nothing.
ZVyxWarning::~ZVyxWarning()
{
    delete mShowList;
}

void ZVyxWarning::InitEntries()
{
    for (const WarningText& w : kWarnings)
        AddEntry(ZString(w.summary), ZString(w.description), eWARNING);
}

void ZVyxWarning::OpenOutput()
{
    // Opening twice starts again with an empty list instead of leaking the first.
    delete mShowList;
    mShowList = new ZVyxWarningShowList(16);
}

void ZVyxWarning::CloseOutput()
{
    delete mShowList;
    // Null is what marks the output as closed for SendEntry and SendEntries.
    mShowList = nullptr;
}

bool ZVyxWarning::SendEntry(bool output, const ZVyxUserNotificationEntry& entry, int)
{
    if (!mShowList) return true;
    // Drops whatever earlier calls gathered, so the dialog shows this entry alone. The list keeps
    // the entry's address, so the entry must live as long as it is listed. A pending entry leaves
    // the list empty, and Show then answers true without a dialog.
    mShowList->Empty();
    if (!entry.IsPending()) mShowList->Add(&entry);
    return Show(output);
}

bool ZVyxWarning::SendEntries(bool output, const ZVyxUserNotificationEntryList& entries)
{
    if (!mShowList) return true;
    // Unlike SendEntry, this adds to what is already listed, so a second call shows the earlier
    // entries again, each of them once.
    for (const ZVyxUserNotificationEntry* entry : entries)
        if (entry && !entry->IsPending() && !Listed(*mShowList, entry)) mShowList->Add(entry);
    return Show(output);
}

// Needs an open output, which both callers test first. True means carry on, the opposite sense of
// ShowWarningsDialog, hence the negation.
bool ZVyxWarning::Show(bool output)
{
    if (mShowList->GetCount() == 0 || !output) return true;
    (void)mHost; // the host's main window owns the dialog; the stand-in has none
    return !ShowWarningsDialog(*mShowList, mInstance, nullptr);
}

bool ShowWarningsDialog(const ZVyxWarningShowList& entries, vyxplatform::HINSTANCE instance,
                        vyxplatform::HWND owner)
{
    // The call returns only when the dialog has ended, so passing the address of the caller's list
    // is enough.
    const INT_PTR result =
        DialogBoxParamA(instance, kWarningsDialog, owner, WarningsDialogProc, reinterpret_cast<LPARAM>(&entries));
    gDialogEntries = nullptr;
    // Only 0, the value IDCANCEL ends the dialog with, is an abort. IDOK gives 1, and a negative
    // result from a dialog that could not open also lets the work go on.
    return result == 0;
}

INT_PTR WarningsDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        gDialogEntries = reinterpret_cast<const ZVyxWarningShowList*>(lParam);
        gDialogIndex = 0;
        if (!gDialogEntries) return 0;
        FillWarning(dialog);
        // With a single entry there is nowhere to step to. With more, both buttons stay enabled
        // and a press at either end changes nothing.
        if (gDialogEntries->GetCount() == 1) {
            EnableWindow(GetDlgItem(dialog, kWarningPrevious), false);
            EnableWindow(GetDlgItem(dialog, kWarningNext), false);
        }
        return 1;
    }
    // Messages can arrive before WM_INITDIALOG has set the list; they are left to the default
    // handling.
    if (message != WM_COMMAND || !gDialogEntries) return 0;
    // The low word holds the control's id; the high word, a notification code, is masked off.
    switch (int(wParam & 0xFFFF)) {
    case kWarningPrevious:
        if (gDialogIndex >= 1) {
            --gDialogIndex;
            FillWarning(dialog);
        }
        return 1;
    case kWarningNext:
        if (gDialogIndex < gDialogEntries->GetCount() - 1) {
            ++gDialogIndex;
            FillWarning(dialog);
        }
        return 1;
    case IDOK: EndDialog(dialog, 1); return 1;
    case IDCANCEL: EndDialog(dialog, 0); return 1;
    default: return 0;
    }
}

void LogNote(ZVyxWarning& warnings, const char* summary, const char* description)
{
    // A passing entry that is never added to the collector, so the fixed entries keep their
    // indices. DoExport calls this between Initialize and Shutdown.
    const ZVyxUserNotificationEntry entry(eWARNING, ZString(summary), ZString(description), ZString(""), false);
    warnings.WriteEntryToLog(&entry, -1);
}

void LogOptionsNotSaved(ZVyxWarning& warnings)
{
    LogNote(warnings, "Options",
            "The options could not be saved (see the options' log): the next session starts from those "
            "stored before.");
}

std::string FormatLabelOf(const char* fileName)
{
    const std::string name = fileName ? fileName : "";
    const size_t dot = name.rfind('.'), slash = name.rfind('/');
    // A dot before the last slash belongs to a folder: in "/a.b/file" the dot is at 2 and the
    // slash at 4, so the label is empty. "take.1.vyx" gives "VYX", as the last dot counts.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
    std::string label = name.substr(dot + 1);
    for (char& c : label)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return label == "DAE" ? "COLLADA" : label;
}

orvhost::Value EvaluateHostScript(const char* text)
{
    if (!text) return orvhost::Value();
    // The orvhost qualifier is needed: without it the call would find this very function and never
    // end.
    return orvhost::EvaluateHostScript(text);
}
} // namespace vyxplugins_200602
