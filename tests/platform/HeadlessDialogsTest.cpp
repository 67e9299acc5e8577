#include "platform/HeadlessDialogs.h"

#include <gtest/gtest.h>

#include <iterator>

namespace
{
using namespace vyxplatform;

enum
{
    kAnimation = 1001,
    kName = 1002,
    kFormat = 1003,
    kDialogId = 2009,
};
const DialogControlTemplate kControls[] = {{kAnimation, ControlKind::Check, "Animation"},
                                           {kName, ControlKind::Edit, ""},
                                           {kFormat, ControlKind::Combo, ""},
                                           {IDOK, ControlKind::Button, "OK"},
                                           {IDCANCEL, ControlKind::Button, "Cancel"}};
const DialogTemplate kDialogs[] = {{kDialogId, "Export options", kControls, std::size(kControls)}};

struct Options
{
    bool animation = false;
    std::string name;
    int format = 0;
    std::string titleSeen;
    int changes = 0;
};
// The procedure has no other way to reach its caller's data. WM_INITDIALOG sets it, so that
// message has to arrive before any command that uses it.
Options* gOptions = nullptr;

// The name is editable only with animation on; OK stores the controls.
INT_PTR OptionsProc(HWND dlg, UINT msg, WPARAM w, LPARAM l)
{
    if (msg == WM_INITDIALOG) {
        gOptions = reinterpret_cast<Options*>(l);
        SetWindowTextA(dlg, "VYX Export");
        // The order of adding fixes the indices: Binary is 0, ASCII 1 and Version 5 is 2. The
        // items must be in the list before one can be selected.
        for (const char* item : {"Binary", "ASCII", "Version 5"})
            SendDlgItemMessageA(dlg, kFormat, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
        SendDlgItemMessageA(dlg, kFormat, CB_SETCURSEL, WPARAM(gOptions->format), 0);
        CheckDlgButton(dlg, kAnimation, gOptions->animation ? BST_CHECKED : BST_UNCHECKED);
        // Checking the box from code does not go through the command branch below, so the name's
        // state is set here as well.
        EnableWindow(GetDlgItem(dlg, kName), gOptions->animation);
        return 1;
    }
    if (msg != WM_COMMAND) return 0;
    // WM_COMMAND packs two values in w: the control id in the low 16 bits and the notification
    // code, such as EN_CHANGE, in the high 16 bits.
    int id = int(w & 0xFFFF);
    if (id == kAnimation) EnableWindow(GetDlgItem(dlg, kName), IsDlgButtonChecked(dlg, kAnimation) == BST_CHECKED);
    if (id == kName && (w >> 16) == EN_CHANGE) ++gOptions->changes;
    if (id == IDOK) {
        gOptions->animation = IsDlgButtonChecked(dlg, kAnimation) == BST_CHECKED;
        // Deliberately small: 8 bytes hold 7 characters and the terminator, so a longer name comes
        // back cut.
        char text[8];
        GetDlgItemTextA(dlg, kName, text, sizeof text);
        gOptions->name = text;
        gOptions->format = int(SendDlgItemMessageA(dlg, kFormat, CB_GETCURSEL, 0, 0));
        gOptions->titleSeen = GetWindowText(dlg);
        // The value given here becomes the result of DialogBoxParamA, and so of Run. The controls
        // are read first, while the dialog is still open.
        EndDialog(dlg, IDOK);
    }
    if (id == IDCANCEL) EndDialog(dlg, IDCANCEL);
    return 1;
}

class HeadlessDialogs : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetHeadlessDialogs();
        mModule = CreateModuleHandle("test.so");
        SetModuleDialogs(mModule, kDialogs, std::size(kDialogs));
    }
    void TearDown() override
    {
        DestroyModuleHandle(mModule);
        ResetHeadlessDialogs();
    }
    // Passes the address of o through the LPARAM. That works because the call returns only when
    // the dialog is over, so o outlives its use.
    INT_PTR Run(Options& o) { return DialogBoxParamA(mModule, kDialogId, nullptr, OptionsProc, reinterpret_cast<LPARAM>(&o)); }
    HINSTANCE mModule = nullptr;
};

TEST_F(HeadlessDialogs, QueuedAnswersDriveTheControls)
{
    // The order matters: the name is disabled at first, and checking the animation box makes the
    // procedure enable it. With the first two actions swapped, SetText would hit a disabled
    // control.
    QueueDialogAnswers({kDialogId,
                        {{DialogAction::Check, kAnimation, 1},
                         {DialogAction::SetText, kName, 0, "Take 001 long"},
                         {DialogAction::Select, kFormat, 2},
                         {DialogAction::Press, IDOK}}});
    Options o;
    EXPECT_EQ(Run(o), IDOK);
    EXPECT_TRUE(o.animation);
    EXPECT_EQ(o.name, "Take 00"); // cut to the buffer the procedure gave
    EXPECT_EQ(o.format, 2);
    EXPECT_EQ(o.changes, 1);
    EXPECT_EQ(o.titleSeen, "VYX Export");
    EXPECT_TRUE(HeadlessFailures().empty());
}

TEST_F(HeadlessDialogs, UnscriptedOrMisdrivenDialogsFailNamingTheirId)
{
    struct Row
    {
        const char* name;
        std::vector<DialogAnswers> queued;
        const char* failure;
    };
    // Each row breaks one rule and expects one failure text. The combo has three items, so index 3
    // is the first that does not exist.
    const Row rows[] = {
        {"nothing queued", {}, "dialog 2009 opened with no answers queued"},
        {"another dialog's answers", {{105, {{DialogAction::Press, IDOK}}}}, "dialog 2009 opened with answers queued for dialog 105"},
        // The name is disabled until animation is checked.
        {"disabled control", {{kDialogId, {{DialogAction::SetText, kName, 0, "x"}}}}, "dialog 2009 control 1002 is disabled or hidden"},
        {"no such control", {{kDialogId, {{DialogAction::Press, 4242}}}}, "dialog 2009 has no control 4242"},
        {"item past the list", {{kDialogId, {{DialogAction::Select, kFormat, 3}}}}, "dialog 2009 control 1003 has no item 3"},
        {"never ended", {{kDialogId, {{DialogAction::Check, kAnimation, 1}}}}, "dialog 2009 did not end after its answers"},
    };
    for (const Row& r : rows) {
        // Drops the failures and any unused answers of the previous row, which would otherwise
        // upset the count of one below. The module keeps its dialog templates across this reset.
        ResetHeadlessDialogs();
        for (const DialogAnswers& a : r.queued)
            QueueDialogAnswers(a);
        Options o;
        EXPECT_EQ(Run(o), -1) << r.name;
        ASSERT_EQ(HeadlessFailures().size(), 1u) << r.name;
        EXPECT_EQ(HeadlessFailures()[0], r.failure) << r.name;
    }
}

TEST_F(HeadlessDialogs, LenientModeCancelsAnUnscriptedDialog)
{
    SetStrictDialogs(false);
    Options o;
    // With strict mode off, a dialog without answers counts as cancelled by the user and is not a
    // failure.
    EXPECT_EQ(Run(o), IDCANCEL);
    EXPECT_TRUE(HeadlessFailures().empty());
    // A missing template is a failure even in lenient mode. The LPARAM of 0 would reach the
    // procedure as a null Options, so the test relies on the dialog never starting.
    EXPECT_EQ(DialogBoxParamA(mModule, 7, nullptr, OptionsProc, 0), -1);
    EXPECT_EQ(HeadlessFailures().at(0), "dialog 7 has no template");
}

TEST_F(HeadlessDialogs, MessageBoxesAndFileDialogsTakeQueuedAnswers)
{
    QueueMessageBoxAnswer(IDNO);
    QueueFileDialogAnswer("/data/walk.amc");
    EXPECT_EQ(MessageBoxA(nullptr, "Overwrite?", "Export:", 0), IDNO);
    std::string path;
    EXPECT_TRUE(GetOpenFileNameHeadless("AMC files", path));
    EXPECT_EQ(path, "/data/walk.amc");
    EXPECT_TRUE(HeadlessFailures().empty());
    // Each queued answer serves one opening. The queues are empty now, so the message box returns
    // 0, which is no button, and the file dialog reports that nothing was chosen.
    EXPECT_EQ(MessageBoxA(nullptr, "Again?", "Import:", 0), 0);
    EXPECT_FALSE(GetOpenFileNameHeadless("AMC files", path));
    ASSERT_EQ(HeadlessFailures().size(), 2u);
    EXPECT_EQ(HeadlessFailures()[0], "message box \"Import:\" opened with no answer queued");
    EXPECT_EQ(HeadlessFailures()[1], "file dialog \"AMC files\" opened with no answer queued");
    // The log counts both message boxes, the answered and the unanswered one, but not the file
    // dialogs.
    EXPECT_EQ(MessageBoxLog().size(), 2u);
}

TEST(ModuleStrings, LoadStringCutsToTheBuffer)
{
    static const StringResource kStrings[] = {{30000, "Error in VYX export"}, {7, ""}};
    HINSTANCE m = CreateModuleHandle("x.so");
    SetModuleStrings(m, kStrings, std::size(kStrings));
    char buf[6] = "zzzzz";
    struct Row
    {
        unsigned id;
        int size;
        int length;
        const char* text;
    };
    // A size of 6 leaves room for 5 characters, "Error", and the terminator. A size of 1 leaves
    // room for the terminator alone, so the text from the row before must be wiped. String 7
    // exists but is empty, while 8 does not exist; both give 0.
    const Row rows[] = {{30000, 6, 5, "Error"}, {30000, 1, 0, ""}, {7, 6, 0, ""}, {8, 6, 0, ""}};
    for (const Row& r : rows) {
        EXPECT_EQ(LoadStringA(m, r.id, buf, r.size), r.length) << r.id << " " << r.size;
        EXPECT_STREQ(buf, r.text);
    }
    // With no room at all, or with no module, the length is 0 as well.
    EXPECT_EQ(LoadStringA(m, 30000, buf, 0), 0);
    EXPECT_EQ(LoadStringA(nullptr, 30000, buf, 6), 0);
    DestroyModuleHandle(m);
}
} // namespace
