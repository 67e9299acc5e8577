/*
 * Runs dialogs, message boxes and file prompts without a display, against window objects in memory
 * and answers queued beforehand. DialogBoxParamA builds the controls from a template, lets the
 * procedure initialise them, then replays the queued actions as WM_COMMAND messages until the
 * procedure calls EndDialog. Queues, logs and the strict flag sit in one shared state, so answers
 * must be queued before the code that opens the dialog runs. Unexpected prompts and answers that
 * do not fit are recorded as failures.
 */
#include "platform/HeadlessDialogs.h"

#include <cstring>
#include <deque>
#include <memory>

namespace vyxplatform
{
// Serves as both dialog and control; an HWND is a pointer to one.
struct Window
{
    bool isDialog = false;
    int id = 0;
    ControlKind kind = ControlKind::Label;
    std::string text;
    bool checked = false;
    bool enabled = true;
    bool visible = true;
    std::vector<std::string> items;
    // Index into items, or -1 for no selection.
    int selection = -1;
    // Dialogs only.
    std::vector<std::unique_ptr<Window>> controls;
    // Set by EndDialog and tested after the procedure returns from a message.
    bool ended = false;
    INT_PTR result = 0;
    LPARAM user = 0;
};

namespace
{
struct HeadlessState
{
    std::deque<DialogAnswers> dialogs;
    std::deque<int> messageBoxes;
    std::deque<std::string> files;
    std::vector<std::string> failures;
    std::vector<std::string> messageLog;
    // When set, a prompt with no queued answer is a failure; otherwise it gets a default result.
    bool strict = true;
};

HeadlessState& State()
{
    static HeadlessState state;
    return state;
}

// Null for an unknown id, and for a null dialog; with duplicate ids the first control in template
// order wins.
Window* Control(HWND dialog, int id)
{
    if (!dialog) return nullptr;
    for (auto& c : dialog->controls)
        if (c->id == id) return c.get();
    return nullptr;
}

// Applies one answer to the model and tells the dialog procedure, as a click or edit would.
bool Apply(HWND dialog, DLGPROC proc, const DialogAction& a, std::string& why)
{
    Window* c = Control(dialog, a.control);
    if (!c) {
        why = "has no control " + std::to_string(a.control);
        return false;
    }
    // A user could not operate such a control, so the answer is rejected before the model changes.
    if (!c->enabled || !c->visible) {
        why = "control " + std::to_string(a.control) + " is disabled or hidden";
        return false;
    }
    UINT code = BN_CLICKED;
    switch (a.kind) {
    case DialogAction::Check: c->checked = a.value != 0; break;
    case DialogAction::SetText:
        c->text = a.text;
        code = EN_CHANGE;
        break;
    case DialogAction::Select:
        // With three items, 0 to 2 are accepted and 3 fails; the sign is tested first because the
        // cast would turn a negative value into a huge one.
        if (a.value < 0 || size_t(a.value) >= c->items.size()) {
            why = "control " + std::to_string(a.control) + " has no item " + std::to_string(a.value);
            return false;
        }
        c->selection = a.value;
        code = CBN_SELCHANGE;
        break;
    case DialogAction::Press: break;
    }
    // Sent after the model is updated, so a handler that reads the control back sees the new
    // value.
    proc(dialog, WM_COMMAND, MakeCommand(a.control, code), 0);
    return true;
}
} // namespace

INT_PTR DialogBoxParamA(HINSTANCE module, int templateId, HWND, DLGPROC proc, LPARAM param)
{
    HeadlessState& st = State();
    const DialogTemplate* t = FindModuleDialog(module, templateId);
    if (!t || !proc) {
        st.failures.push_back("dialog " + std::to_string(templateId) + " has no template");
        return -1;
    }
    // Lives on this stack frame, so the dialog's handle and those of its controls are invalid once
    // this function returns.
    Window dialog;
    dialog.isDialog = true;
    dialog.id = templateId;
    dialog.text = t->title ? t->title : "";
    for (size_t i = 0; i < t->count; ++i) {
        auto c = std::make_unique<Window>();
        c->id = t->controls[i].id;
        c->kind = t->controls[i].kind;
        c->text = t->controls[i].text ? t->controls[i].text : "";
        dialog.controls.push_back(std::move(c));
    }
    // The controls must exist by now, because the procedure fills and reads them while handling
    // this message.
    proc(&dialog, WM_INITDIALOG, 0, param);
    // A dialog that ends itself during initialisation uses up no queued answers.
    if (dialog.ended) return dialog.result;
    if (st.dialogs.empty() || st.dialogs.front().dialogId != templateId) {
        std::string why = st.dialogs.empty() ? "no answers queued"
                                              : "answers queued for dialog " + std::to_string(st.dialogs.front().dialogId);
        // Only an empty queue in non-strict mode counts as a cancel. An entry for another dialog
        // is a failure in both modes and stays at the front of the queue.
        if (st.strict || !st.dialogs.empty()) {
            st.failures.push_back("dialog " + std::to_string(templateId) + " opened with " + why);
            return -1;
        }
        return IDCANCEL;
    }
    // Taken off the queue before the actions run, so a dialog opened from within a handler finds
    // the next entry at the front.
    DialogAnswers answers = std::move(st.dialogs.front());
    st.dialogs.pop_front();
    for (const DialogAction& a : answers.actions) {
        std::string why;
        if (!Apply(&dialog, proc, a, why)) {
            st.failures.push_back("dialog " + std::to_string(templateId) + " " + why);
            return -1;
        }
        // Actions left over after the dialog ends are dropped.
        if (dialog.ended) return dialog.result;
    }
    st.failures.push_back("dialog " + std::to_string(templateId) + " did not end after its answers");
    return -1;
}

// Only marks the dialog: the calling handler runs on, and DialogBoxParamA returns the result after
// the procedure does.
bool EndDialog(HWND dialog, INT_PTR result)
{
    if (!dialog || !dialog->isDialog) return false;
    dialog->ended = true;
    dialog->result = result;
    return true;
}

// Returns the previous value, as the system call does, so 0 may mean either an earlier 0 or a
// rejected handle or index.
LPARAM SetWindowLongPtrA(HWND dialog, int index, LPARAM value)
{
    if (!dialog || !dialog->isDialog || index != DWLP_USER) return 0;
    const LPARAM previous = dialog->user;
    dialog->user = value;
    return previous;
}

LPARAM GetWindowLongPtrA(HWND dialog, int index)
{
    return dialog && dialog->isDialog && index == DWLP_USER ? dialog->user : 0;
}

HWND GetDlgItem(HWND dialog, int id)
{
    return Control(dialog, id);
}

int GetDlgCtrlID(HWND control)
{
    return control ? control->id : 0;
}

// Changes the model without sending WM_COMMAND, unlike a queued Check action.
bool CheckDlgButton(HWND dialog, int id, UINT state)
{
    Window* c = Control(dialog, id);
    if (!c) return false;
    c->checked = state == BST_CHECKED;
    return true;
}

UINT IsDlgButtonChecked(HWND dialog, int id)
{
    Window* c = Control(dialog, id);
    return c && c->checked ? BST_CHECKED : BST_UNCHECKED;
}

bool SetDlgItemTextA(HWND dialog, int id, const char* text)
{
    return SetWindowTextA(Control(dialog, id), text);
}

// Truncates to fit and always terminates: "hello" into a buffer of 4 stores "hel" and returns 3. A
// missing control yields an empty string.
UINT GetDlgItemTextA(HWND dialog, int id, char* buffer, int size)
{
    Window* c = Control(dialog, id);
    if (!buffer || size <= 0) return 0;
    size_t len = c ? c->text.size() : 0;
    if (len > size_t(size - 1)) len = size_t(size - 1);
    if (len) std::memcpy(buffer, c->text.data(), len);
    buffer[len] = '\0';
    return UINT(len);
}

bool SetWindowTextA(HWND window, const char* text)
{
    if (!window) return false;
    window->text = text ? text : "";
    return true;
}

std::string GetWindowText(HWND window)
{
    return window ? window->text : std::string();
}

bool EnableWindow(HWND window, bool enable)
{
    if (!window) return false;
    bool was = window->enabled;
    window->enabled = enable;
    return !was; // as the system call: whether it was disabled before
}

// Looks at the window's own flag only; a control's dialog is not consulted.
bool IsWindowEnabled(HWND window)
{
    return window && window->enabled;
}

bool ShowWindow(HWND window, bool show)
{
    if (!window) return false;
    bool was = window->visible;
    window->visible = show;
    return was;
}

bool IsWindowVisible(HWND window)
{
    return window && window->visible;
}

// Lists and combos share the CB_ messages here; other kinds of control get CB_ERR.
LPARAM SendDlgItemMessageA(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam)
{
    Window* c = Control(dialog, id);
    if (!c || (c->kind != ControlKind::Combo && c->kind != ControlKind::List)) return LPARAM(int32_t(CB_ERR));
    switch (message) {
    case CB_ADDSTRING:
        // lParam carries a pointer to the text, which is copied into the item.
        c->items.emplace_back(lParam ? reinterpret_cast<const char*>(lParam) : "");
        return LPARAM(c->items.size() - 1);
    case CB_SETCURSEL:
        // WPARAM is unsigned, so -1 also lands here and clears the selection.
        if (wParam >= c->items.size()) {
            c->selection = -1;
            return LPARAM(int32_t(CB_ERR));
        }
        c->selection = int(wParam);
        return LPARAM(wParam);
    case CB_GETCURSEL: return c->selection;
    case CB_GETCOUNT: return LPARAM(c->items.size());
    case CB_RESETCONTENT:
        c->items.clear();
        // Reset with the items, else the old index would point into an empty list.
        c->selection = -1;
        return 0;
    default: return LPARAM(int32_t(CB_ERR));
    }
}

void QueueDialogAnswers(DialogAnswers answers)
{
    State().dialogs.push_back(std::move(answers));
}

void QueueMessageBoxAnswer(int answer)
{
    State().messageBoxes.push_back(answer);
}

void QueueFileDialogAnswer(std::string path)
{
    State().files.push_back(std::move(path));
}

void SetStrictDialogs(bool strict)
{
    State().strict = strict;
}

// Refers to the live list: later failures appear in it and ResetHeadlessDialogs empties it.
const std::vector<std::string>& HeadlessFailures()
{
    return State().failures;
}

// Drops unused answers and both logs, and turns strict mode back on.
void ResetHeadlessDialogs()
{
    State() = HeadlessState();
}

int MessageBoxA(HWND, const char* text, const char* caption, UINT)
{
    HeadlessState& st = State();
    // Logged before an answer is looked up, so unanswered boxes appear too.
    st.messageLog.push_back(std::string(caption ? caption : "") + ": " + (text ? text : ""));
    if (!st.messageBoxes.empty()) {
        int answer = st.messageBoxes.front();
        st.messageBoxes.pop_front();
        return answer;
    }
    if (st.strict) {
        st.failures.push_back(std::string("message box \"") + (caption ? caption : "") + "\" opened with no answer queued");
        return 0;
    }
    return IDOK;
}

const std::vector<std::string>& MessageBoxLog()
{
    return State().messageLog;
}

// Leaves path unchanged when it returns false, which without strict mode reads as a cancelled
// dialog.
bool GetOpenFileNameHeadless(const char* title, std::string& path)
{
    HeadlessState& st = State();
    if (!st.files.empty()) {
        path = std::move(st.files.front());
        st.files.pop_front();
        return true;
    }
    if (st.strict)
        st.failures.push_back(std::string("file dialog \"") + (title ? title : "") + "\" opened with no answer queued");
    return false;
}
} // namespace vyxplatform
