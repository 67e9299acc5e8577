/*
 * Tests the collector that gathers plug-in warnings, its dialog and its log file, as well as the
 * evaluation of host scripts. The fixture points the state folder at a temporary home and
 * registers the module's dialogs, so logs land below that home and dialogs take their answers from
 * a queue. A test uses a collector between Initialize and Shutdown, and queues the presses before
 * the Output call that shows the dialog. Environment and dialog state belong to the whole process,
 * so the fixture resets both around each test.
 */
#include "plugin/common/ZVyxWarning.h"

#include "plugin/host/ModuleDialogs.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
using namespace vyxplugins_200602;
using namespace vyxplatform;

// A file that cannot be opened reads as an empty string, so a missing log shows up as a failed
// search in the caller.
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// A private state home for the logs, the module's dialogs, strict headless prompts.
class Warnings : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const char* old = std::getenv("XDG_STATE_HOME");
        // Unset and empty are different states of the variable; the flag lets TearDown unset it
        // again instead of leaving an empty value. The text is copied because setenv may
        // invalidate the pointer from getenv.
        mHadState = old != nullptr;
        mOldState = old ? old : "";
        setenv("XDG_STATE_HOME", (mHome.Path() + "/state").c_str(), 1);
        ResetHeadlessDialogs();
        mModule = CreateModuleHandle("vyx_orv.so");
        SetModuleDialogs(mModule, kModuleDialogs, std::size(kModuleDialogs));
    }
    void TearDown() override
    {
        // The message is evaluated only when the expectation fails, so front() is not reached with
        // an empty list. The check has to come before the reset, which clears the failures.
        EXPECT_TRUE(HeadlessFailures().empty()) << HeadlessFailures().front();
        ResetHeadlessDialogs();
        DestroyModuleHandle(mModule);
        if (mHadState)
            setenv("XDG_STATE_HOME", mOldState.c_str(), 1);
        else
            unsetenv("XDG_STATE_HOME");
    }
    std::string LogFolder() const { return mHome.Path() + "/state/vyx"; }
    // The actions answer one showing of the dialog, so a test queues once for each showing it
    // expects.
    static void Queue(std::vector<DialogAction> actions) { QueueDialogAnswers({kWarningsDialog, std::move(actions)}); }
    static DialogAction Press(int id) { return DialogAction(DialogAction::Press, id); }

    vyxtest::TempHome mHome;
    HINSTANCE mModule = nullptr;
    bool mHadState = false;
    std::string mOldState;
};

TEST_F(Warnings, TheEighteenEntries)
{
    ZVyxWarning w(kImportLogName, kImportLogTitle, mModule, nullptr);
    w.Initialize();
    // Fatal on a mismatch, because the rows below index entries up to 17.
    ASSERT_EQ(w.GetEntryCount(), 18);
    struct Row
    {
        int index;
        const char* summary;
        const char* descriptionStart;
    };
    // Entries 10 and 11 differ in the case of one letter, and the summaries are compared with
    // case, so the rows tell the two apart.
    const Row rows[] = {{0, "VYX I/O Error", "The following error occurred while attempting to read the file."},
                        {4, "Modified rotation space.", "UseLimitsForRotationSpaceOnly is enabled in the VYX file.\n"},
                        {10, "Export of texture", "Texture file not found."},
                        {11, "Export of Texture", "Texture has U or V rotation."},
                        {17, "Resampling FCurves", "An unreasonnable time interval"}};
    for (const Row& r : rows) {
        const ZVyxUserNotificationEntry* e = w.GetEntry(r.index);
        EXPECT_STREQ(e->GetSummary().Buffer(), r.summary);
        // With position 0, rfind can match only at the start, which makes this a prefix test: 0
        // when the description begins with the text, npos otherwise.
        EXPECT_EQ(std::string(e->GetDescription().Buffer()).rfind(r.descriptionStart, 0), 0u) << r.index;
    }
    for (int i = 0; i < 18; ++i)
        EXPECT_EQ(w.GetEntry(i)->GetClass(), eWARNING) << i;
    w.Shutdown();
}

TEST_F(Warnings, NothingAffectedShowsNoDialog)
{
    ZVyxWarning w(kExportLogName, kExportLogTitle, mModule, nullptr);
    w.Initialize();
    ASSERT_NE(w.GetShowList(), nullptr);
    EXPECT_TRUE(w.Output(0, -1, false)); // strict prompts: a dialog would be a failure
    w.AddEmptyDetail(eWarningNodeNaming); // an empty detail marks the entry all the same
    // The entry now counts as affected, so this time Output shows the dialog and needs an answer.
    Queue({Press(IDOK)});
    EXPECT_TRUE(w.Output(0, -1, false));
    w.Shutdown();
    EXPECT_EQ(w.GetShowList(), nullptr);
}

// Runs the warnings dialog procedure and notes the counter, the summary and the count of
// affected elements after each step.
std::vector<std::string> gSeen;
// Each message handled adds one string, so the first comes from the initialization and the press
// that ends the dialog is recorded as well. The dialog takes a plain function, which leaves the
// global gSeen as the way to hand out the results.
INT_PTR RecordingProc(HWND dialog, UINT message, WPARAM w, LPARAM l)
{
    INT_PTR r = WarningsDialogProc(dialog, message, w, l);
    gSeen.push_back(GetWindowText(GetDlgItem(dialog, kWarningCounter)) + " " +
                    GetWindowText(GetDlgItem(dialog, kWarningSummary)) + " [" +
                    std::to_string(SendDlgItemMessageA(dialog, kWarningElements, CB_GETCOUNT, 0, 0)) + "]");
    return r;
}

TEST_F(Warnings, TheDialogPagesThroughItsEntries)
{
    ZVyxWarning w(kExportLogName, kExportLogTitle, mModule, nullptr);
    w.Initialize();
    w.AddDetail(eWarningNegativeScale, ZString("Box01"));
    w.AddDetail(eWarningNonUniformScale, ZString("Box02"));
    // Two details on one entry: the counter counts entries and stays at 3, while the element list
    // counts details and shows 2.
    w.AddDetail(eWarningNodeNaming, ZString("Box03 "));
    w.AddDetail(eWarningNodeNaming, ZString("Box04 "));
    ZVyxWarningShowList list(16);
    for (int i : {eWarningNegativeScale, eWarningNonUniformScale, eWarningNodeNaming})
        list.Add(w.GetEntry(i));
    gSeen.clear();
    Queue({Press(kWarningNext), Press(kWarningNext), Press(kWarningNext), Press(kWarningPrevious), Press(IDOK)});
    // The hand-built list travels as the initialization parameter, which allows the recording
    // procedure in place of the real one. Output, further down, works from the collector's own
    // entries.
    EXPECT_EQ(DialogBoxParamA(mModule, kWarningsDialog, nullptr, RecordingProc, reinterpret_cast<LPARAM>(&list)), 1);
    // Two presses reach 3 out of 3, a third does nothing; the list box is refilled, not added to.
    const std::vector<std::string> expected = {
        "Warning 1 out of 3. Export of negative scale. [1]",    "Warning 2 out of 3. Export of non uniform scale. [1]",
        "Warning 3 out of 3. Node naming [2]",                  "Warning 3 out of 3. Node naming [2]",
        "Warning 2 out of 3. Export of non uniform scale. [1]", "Warning 2 out of 3. Export of non uniform scale. [1]"};
    EXPECT_EQ(gSeen, expected);

    // Through the collector: Continue goes on, Abort makes the output answer false.
    Queue({Press(kWarningNext), Press(IDOK)});
    EXPECT_TRUE(w.Output(0, -1, false));
    Queue({Press(IDCANCEL)});
    EXPECT_FALSE(w.Output(0, -1, false));
    // One entry alone: "<" and ">" are off.
    Queue({Press(kWarningNext)});
    // An entry index as second argument shows that entry alone, where -1 takes all the affected
    // ones.
    EXPECT_TRUE(w.Output(0, eWarningNodeNaming, false));
    ASSERT_EQ(HeadlessFailures().size(), 1u);
    EXPECT_NE(HeadlessFailures()[0].find("control 1199 is disabled"), std::string::npos) << HeadlessFailures()[0];
    // The press on the disabled button was an expected failure; it is cleared here because
    // TearDown demands an empty list.
    ResetHeadlessDialogs();
    w.Shutdown();
}

TEST_F(Warnings, TheLogIsPrivate)
{
    {
        // The inner scope shuts down and destroys the collector before the log is read, so the
        // test sees the finished file.
        ZVyxWarning w(kExportLogName, kExportLogTitle, mModule, nullptr);
        w.Initialize();
        w.AddDetail(eWarningTextureNotFound, ZString("wood.tga"));
        Queue({Press(IDOK)});
        EXPECT_TRUE(w.Output(0, -1, false));
        w.Shutdown();
    }
    const std::string log = LogFolder() + "/orv70exp.log";
    const std::string text = ReadAll(log);
    EXPECT_NE(text.find("Export:"), std::string::npos) << text;
    EXPECT_NE(text.find("Texture file not found."), std::string::npos) << text;
    EXPECT_NE(text.find("wood.tga"), std::string::npos) << text;
    struct stat st;
    ASSERT_EQ(stat(LogFolder().c_str(), &st), 0);
    // The mask keeps the permission bits and drops the file type that st_mode also carries.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_EQ(stat(log.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // A link planted under the importer's log name is not followed.
    const std::string target = mHome.Path() + "/target.txt";
    // The unnamed stream closes at the end of this statement, so the text is on disk before the
    // link is made.
    std::ofstream(target) << "keep";
    // The link needs the log folder, which the exporter's run above has created.
    ASSERT_EQ(symlink(target.c_str(), (LogFolder() + "/orv70imp.log").c_str()), 0);
    {
        ZVyxWarning w(kImportLogName, kImportLogTitle, mModule, nullptr);
        w.Initialize();
        w.AddDetail(eWarningIoError, ZString("scene.vyx"));
        Queue({Press(IDOK)});
        // The answer is left unchecked; what counts is that the link's target keeps its content.
        w.Output(0, -1, false);
        w.Shutdown();
    }
    EXPECT_EQ(ReadAll(target), "keep");
}

TEST_F(Warnings, ScriptEvaluation)
{
    orvhost::Primitive answer("TestWarningsAnswer", [](const orvhost::ScriptArgs& a) {
        return orvhost::Value::MakeInt(a.positional.empty() ? 0 : a.positional[0].i * 2);
    });
    struct Row
    {
        const char* text;
        const char* result;
    };
    // One error makes the whole result undefined: the last statement of the third row alone would
    // give 4, but the unknown function before it decides.
    const Row rows[] = {{"TestWarningsAnswer 21", "42"},
                        {"TestWarningsAnswer 1 +", "undefined"},
                        {"NoSuchFunction 1; TestWarningsAnswer 2", "undefined"},
                        {"", "undefined"}};
    for (const Row& r : rows)
        EXPECT_EQ(vyxplugins_200602::EvaluateHostScript(r.text).ToText(), r.result) << r.text;
    EXPECT_EQ(vyxplugins_200602::EvaluateHostScript(nullptr).ToText(), "undefined");
}
} // namespace
