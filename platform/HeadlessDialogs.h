#pragma once
// Modal dialogs without a screen: a dialog is a model of its controls built from the module's
// template, its dialog procedure runs on that model, and a driver replays the answers queued
// for it (check, set text, select, press). In strict mode (the default) a dialog or message box
// that opens with nothing queued fails: it answers -1 (0 for a message box) and is noted in
// the failure list, naming its id, so that a test sees every prompt it did not expect.
#include "platform/Module.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace vyxplatform
{
struct Window;
using HWND = Window*;
using UINT = unsigned;
using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using INT_PTR = intptr_t;
using DLGPROC = INT_PTR (*)(HWND, UINT, WPARAM, LPARAM);

enum : UINT
{
    WM_INITDIALOG = 0x0110,
    WM_COMMAND = 0x0111,
    BN_CLICKED = 0,
    EN_CHANGE = 0x0300,
    CBN_SELCHANGE = 1,
    BST_UNCHECKED = 0,
    BST_CHECKED = 1,
    CB_ADDSTRING = 0x0143,
    CB_GETCURSEL = 0x0147,
    CB_SETCURSEL = 0x014E,
    CB_GETCOUNT = 0x0146,
    CB_RESETCONTENT = 0x014B,
    CB_ERR = 0xFFFFFFFFu,
};
enum : int
{
    IDOK = 1,
    IDCANCEL = 2,
    IDABORT = 3,
    IDYES = 6,
    IDNO = 7,
};
inline constexpr WPARAM MakeCommand(int id, UINT code)
{
    return WPARAM((uint32_t(code) << 16) | (uint32_t(id) & 0xFFFFu));
}

enum class ControlKind
{
    Button,
    Check,
    Edit,
    Combo,
    List,
    Label,
};
struct DialogControlTemplate
{
    int id;
    ControlKind kind;
    const char* text;
};
struct DialogTemplate
{
    int id;
    const char* title;
    const DialogControlTemplate* controls;
    size_t count;
};
// The module's dialog templates; the table must outlive the handle.
void SetModuleDialogs(HINSTANCE module, const DialogTemplate* table, size_t count);
const DialogTemplate* FindModuleDialog(HINSTANCE module, int id);

// Runs the dialog with template id from module: builds its controls, sends WM_INITDIALOG with
// param, then replays the next queued answers. Answers the EndDialog result, or -1 when the
// template is missing, nothing is queued for it (strict mode) or the answers did not end it.
INT_PTR DialogBoxParamA(HINSTANCE module, int templateId, HWND parent, DLGPROC proc, LPARAM param);
bool EndDialog(HWND dialog, INT_PTR result);
// A dialog's own word (DWLP_USER): where its procedure keeps the data it was opened with.
enum : int
{
    DWLP_USER = 16,
};
LPARAM SetWindowLongPtrA(HWND dialog, int index, LPARAM value);
LPARAM GetWindowLongPtrA(HWND dialog, int index);

HWND GetDlgItem(HWND dialog, int id);
int GetDlgCtrlID(HWND control);
bool CheckDlgButton(HWND dialog, int id, UINT state);
UINT IsDlgButtonChecked(HWND dialog, int id);
bool SetDlgItemTextA(HWND dialog, int id, const char* text);
// Copies the text (cut to size - 1) and answers its length.
UINT GetDlgItemTextA(HWND dialog, int id, char* buffer, int size);
bool SetWindowTextA(HWND window, const char* text);
std::string GetWindowText(HWND window);
bool EnableWindow(HWND window, bool enable);
bool IsWindowEnabled(HWND window);
bool ShowWindow(HWND window, bool show);
bool IsWindowVisible(HWND window);
// Combo and list boxes: CB_ADDSTRING (text in lParam), CB_SETCURSEL, CB_GETCURSEL, CB_GETCOUNT,
// CB_RESETCONTENT.
LPARAM SendDlgItemMessageA(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam);

// One queued step of a dialog's answers.
struct DialogAction
{
    enum Kind
    {
        Check,   // value 0 or 1, then BN_CLICKED
        SetText, // text, then EN_CHANGE
        Select,  // value, then CBN_SELCHANGE
        Press,   // BN_CLICKED
    };
    DialogAction(Kind k, int c, int v = 0, std::string t = {}) : kind(k), control(c), value(v), text(std::move(t)) {}
    Kind kind;
    int control;
    int value;
    std::string text;
};
struct DialogAnswers
{
    int dialogId;
    std::vector<DialogAction> actions;
};
void QueueDialogAnswers(DialogAnswers answers);
void QueueMessageBoxAnswer(int answer);
void QueueFileDialogAnswer(std::string path);
void SetStrictDialogs(bool strict);
// Prompts that found no answers (or answers for another dialog), one message each.
const std::vector<std::string>& HeadlessFailures();
// Test hook: empties the queues and the failure list, strict mode on.
void ResetHeadlessDialogs();

// A message box without an owner: the next queued answer; strict mode fails without one
// (0), otherwise IDOK. Every box shown is logged with its caption and text.
int MessageBoxA(HWND owner, const char* text, const char* caption, UINT type);
const std::vector<std::string>& MessageBoxLog();
// The next queued file name, or false (the user cancelled; in strict mode also a failure).
bool GetOpenFileNameHeadless(const char* title, std::string& path);
} // namespace vyxplatform
