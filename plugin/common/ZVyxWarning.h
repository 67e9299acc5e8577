#pragma once
// The plug-in's collector of problems that do not stop an export or import: 18 fixed warning
// entries, shown one at a time in the warnings dialog (105), where the user continues or
// aborts; the entries also go to the collector's log in the per-user log folder.
#include "host/HostApp.h"
#include "host/HostScript.h"
#include "platform/HeadlessDialogs.h"
#include "sdk/scene/ZVyxUserNotification.h"

#include <string>

namespace vyxplugins_200602
{
// Log names and titles of the exporter and the importer.
inline constexpr char kExportLogName[] = "orv70exp.log";
inline constexpr char kExportLogTitle[] = "Export:";
inline constexpr char kImportLogName[] = "orv70imp.log";
inline constexpr char kImportLogTitle[] = "Import:";

enum EWarningEntry
{
    eWarningIoError = 0,
    eWarningSkinImport,
    eWarningDuplicateNames,
    eWarningNurbsImport,
    eWarningRotationSpace,
    eWarningNurbsMorphExport,
    eWarningNurbsComponentsExport,
    eWarningSkinnedNurbsExport,
    eWarningNegativeScale,
    eWarningNonUniformScale,
    eWarningTextureNotFound,
    eWarningTextureRotation,
    eWarningGeometry,
    eWarningNodeNaming,
    eWarningExportFailed,
    eWarningBindPoseExport,
    eWarningBindPoseImport,
    eWarningResampling,
    eWarningEntryCount
};

using ZVyxWarningShowList = ZDynamicArrayTemplate<const ZVyxUserNotificationEntry*>;

class ZVyxWarning : public ZVyxUserNotification
{
public:
    ZVyxWarning(const ZString& logName, const ZString& title, vyxplatform::HINSTANCE instance,
                orvhost::Interface* host);
    ~ZVyxWarning() override;

    void InitEntries() override;
    void OpenOutput() override;
    // With the output open: the entry alone (when it has an affected element) is shown; false
    // when the user aborts.
    bool SendEntry(bool output, const ZVyxUserNotificationEntry& entry, int detailIndex) override;
    using ZVyxUserNotification::SendEntries;
    // Adds each entry with an affected element not shown yet, then shows the list.
    bool SendEntries(bool output, const ZVyxUserNotificationEntryList& entries) override;
    void CloseOutput() override;

    // The entries to show; null while the output is closed.
    const ZVyxWarningShowList* GetShowList() const { return mShowList; }

private:
    bool Show(bool output);

    ZVyxWarningShowList* mShowList = nullptr;
    vyxplatform::HINSTANCE mInstance;
    orvhost::Interface* mHost;
};

// Runs the warnings dialog over the entries (module-wide state: one dialog at a time); true
// when the user pressed Abort.
bool ShowWarningsDialog(const ZVyxWarningShowList& entries, vyxplatform::HINSTANCE instance,
                        vyxplatform::HWND owner);
vyxplatform::INT_PTR WarningsDialogProc(vyxplatform::HWND dialog, vyxplatform::UINT message,
                                        vyxplatform::WPARAM wParam, vyxplatform::LPARAM lParam);

// Writes one line to the collector's log outside its fixed entries: for what the caller should
// read there (an operation given up, an options save that failed), not for the warnings dialog.
void LogNote(ZVyxWarning& warnings, const char* summary, const char* description);
// The line a failed save of the option set leaves in an export's or import's log.
void LogOptionsNotSaved(ZVyxWarning& warnings);
// A file's format as a user names it, from the file's extension: "COLLADA" for .dae, else the
// extension in capitals ("BVH", "VYX"); "" without one.
std::string FormatLabelOf(const char* fileName);

// Runs host script text through the host's engine: the resulting value, or undefined when the
// text fails (or is null).
orvhost::Value EvaluateHostScript(const char* text);
} // namespace vyxplugins_200602
