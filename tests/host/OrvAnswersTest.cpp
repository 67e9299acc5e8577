/*
 * Checks that a text of prepared answers can stand in for a user at dialogs, message boxes and
 * file prompts. The text is parsed into a queue first, and each prompt opened afterwards takes its
 * answer from there, so queueing must come before the prompt. A small dialog with a check box, an
 * edit field and an OK button records what it was given in a global string. The second test feeds
 * malformed and oversized texts and expects an error with a line number and an empty queue.
 */
#include "host/OrvAnswers.h"
#include "platform/HeadlessDialogs.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>

namespace
{
using namespace orvhost;
using namespace vyxplatform;

const DialogControlTemplate kControls[] = {{1001, ControlKind::Check, "Animation"},
                                           {1002, ControlKind::Edit, ""},
                                           {IDOK, ControlKind::Button, "OK"}};
const DialogTemplate kDialogs[] = {{101, "Import", kControls, std::size(kControls)}};

std::string gSeen;
INT_PTR Proc(HWND dlg, UINT msg, WPARAM w, LPARAM)
{
    // The low 16 bits of the WM_COMMAND parameter hold the control's id. The controls are read
    // before EndDialog, while the dialog still has its state.
    if (msg == WM_COMMAND && (w & 0xFFFF) == IDOK) {
        char text[64];
        GetDlgItemTextA(dlg, 1002, text, sizeof text);
        gSeen = std::to_string(IsDlgButtonChecked(dlg, 1001)) + " " + text;
        EndDialog(dlg, IDOK);
    }
    return 1;
}

class OrvAnswers : public ::testing::Test
{
protected:
    void SetUp() override { ResetHeadlessDialogs(); }
    void TearDown() override { ResetHeadlessDialogs(); }
};

TEST_F(OrvAnswers, QueuedFromTextTheyDriveDialogsAndBoxes)
{
    std::string error;
    ASSERT_TRUE(QueueAnswersText("# answers\nmessage 7\ndialog 101\n  check 1001 1\n  text 1002 \"a \\\"b\\\"\"\n"
                                 "  press 1\nend\nfile \"/x/y.amc\"\n",
                                 error))
        << error;
    // The 7 of "message 7" is the button's own code, which is IDNO.
    EXPECT_EQ(MessageBoxA(nullptr, "t", "c", 0), IDNO);
    HINSTANCE m = CreateModuleHandle("m.so");
    SetModuleDialogs(m, kDialogs, std::size(kDialogs));
    EXPECT_EQ(DialogBoxParamA(m, 101, nullptr, Proc, 0), IDOK);
    DestroyModuleHandle(m);
    EXPECT_EQ(gSeen, "1 a \"b\"");
    std::string path;
    EXPECT_TRUE(GetOpenFileNameHeadless("AMC", path));
    EXPECT_EQ(path, "/x/y.amc");
    EXPECT_TRUE(HeadlessFailures().empty());
}

std::string Actions(size_t n)
{
    std::string s = "dialog 1\n";
    for (size_t i = 0; i < n; ++i)
        s += "press 1\n";
    return s + "end\n";
}

TEST_F(OrvAnswers, BadFilesQueueNothingAndNameTheirLine)
{
    struct Row
    {
        const char* name;
        std::string text;
        const char* error; // null: reads
    };
    const Row rows[] = {
        {"unknown", "frob 1\n", "line 1: bad answer \"frob\""},
        {"unended", "message 6\ndialog 5\npress 1\n", "line 4: dialog 5 has no end"},
        {"check value", "dialog 5\ncheck 1 2\nend\n", "line 2: bad dialog answer \"check\""},
        {"id too large", "dialog 65536\nend\n", "line 1: bad answer \"dialog\""},
        {"unquoted text", "dialog 5\ntext 3 abc\nend\n", "line 2: bad dialog answer \"text\""},
        {"unquoted file", "file /a\n", "line 1: bad answer \"file\""},
        {"actions at limit", Actions(OrvAnswersLimits::kMaxActions), nullptr},
        {"actions one past", Actions(OrvAnswersLimits::kMaxActions + 1), "line 1026: too many answers for one dialog"},
        {"text at limit", "file \"" + std::string(OrvAnswersLimits::kMaxText, 'a') + "\"\n", nullptr},
        {"text one past", "file \"" + std::string(OrvAnswersLimits::kMaxText + 1, 'a') + "\"\n", "line 1: name longer"},
        {"line one past", "message 6" + std::string(OrvAnswersLimits::kMaxLine - 8, ' ') + "\n", "line 1: line too long"},
    };
    for (const Row& r : rows) {
        // Rows that read well leave their file answers queued, so each row starts from an empty
        // queue.
        ResetHeadlessDialogs();
        std::string error;
        bool ok = QueueAnswersText(r.text, error);
        if (!r.error) {
            EXPECT_TRUE(ok) << r.name << ": " << error;
            continue;
        }
        EXPECT_FALSE(ok) << r.name;
        // Finding the text at position 0 makes this a prefix check, so a message may go on after
        // the expected part.
        EXPECT_EQ(error.rfind(r.error, 0), 0u) << r.name << ": " << error;
        // Nothing from the refused file was queued: the next box finds no answer.
        EXPECT_EQ(MessageBoxA(nullptr, "t", "c", 0), 0) << r.name;
    }
}
} // namespace
