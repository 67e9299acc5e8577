// The "Summary" section: written from a scene, read into read options, rewritten from them, and
// the take list of a file without one gathered from its main section without changing the file.
#include "sdk/formats/vyx/ZStreamOptionsVyx.h"
#include "sdk/formats/vyx/ZVyxReader6.h"
#include "sdk/formats/vyx/ZVyxReader6Summary.h"
#include "sdk/formats/vyx/ZVyxWriter5.h"
#include "sdk/formats/vyx/ZVyxWriter6.h"
#include "sdk/formats/vyx/ZVyxWriter6Summary.h"
#include "sdk/formats/vyx/ZVyxWriter6Takes.h"
#include "sdk/scene/ZVyxNode.h"
#include "sdk/scene/ZVyxScene.h"
#include "sdk/scene/ZVyxSdkManager.h"
#include "tests/support/CharacterClasses.h"
#include "tests/support/TempFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <sys/stat.h>

using namespace vyxplugins_200602;
using vyxtest::AddKey;
using vyxtest::Seconds;

namespace
{
// Owns one set of options for the length of a scope, so they are destroyed even when a failed
// ASSERT leaves the test early.
struct Options
{
    Options() : options(ZStreamOptionsVyx::Create()) {}
    ~Options() { options->Destroy(); }
    ZStreamOptionsVyx* options;
};

// Shared tools for the round trips: MakeScene builds the content, WriteFile or WriteLaidSummary
// puts it into a file, Rewrite changes that file's "Summary", and ReadBack reads it into new
// options. Files live in the directory behind PathOf, which FilesInHome counts.
class SummaryTest : public vyxtest::TempFileTest
{
protected:
    // The scenes hold a character and constraints.
    const vyxtest::CharacterClassesGuard mCharacterClasses;

    void SetUp() override { mManager = ZVyxSdkManager::Create(); }
    void TearDown() override { mManager->Destroy(); }

    // Hips > Spine, a node named nodeName, one character and two constraints; takes "Walk"
    // (comments, a thumbnail, keys from 1 to 2 s), "Hidden" (unselected) and "Loose" (no take
    // information).
    ZVyxScene* MakeScene(const char* nodeName)
    {
        ZVyxScene* scene = mManager->CreateScene();
        ZVyxNode* hips = mManager->CreateNode("Hips");
        scene->GetRootNode()->AddChild(hips);
        hips->AddChild(mManager->CreateNode("Spine"));
        scene->GetRootNode()->AddChild(mManager->CreateNode(nodeName));
        // EXPECT is used in this helper because ASSERT needs a function that returns void. 0 is
        // the index of the first character.
        EXPECT_EQ(scene->CreateCharacter("Biped"), 0);
        scene->AddConstraint(mManager->CreateConstraint("Aim", eConstraintAim));
        scene->AddConstraint(mManager->CreateConstraint("Parent", eConstraintParent));
        for (const char* take : {"Walk", "Hidden", "Loose"})
            EXPECT_TRUE(scene->CreateTake(take));
        // The keys go to the node's current take, so "Walk" is made current for the two AddKey
        // calls and take 0 is set again afterwards.
        hips->SetCurrentTakeNode("Walk");
        AddKey(hips->GetCurrentTakeNode()->GetLclTranslationX(), 1.0, 0.0f);
        AddKey(hips->GetCurrentTakeNode()->GetLclTranslationX(), 2.0, 1.0f);
        hips->SetCurrentTakeNode(0);
        ZVyxTakeInfo walk;
        walk.mName = "Walk";
        walk.mComments = "left foot first";
        // The local span (1 to 2 s) and the reference span (0 to 3 s) differ at both ends, so a
        // swap of the two shows up when they are read back.
        walk.mLocalTimeSpan.Set(Seconds(1), Seconds(2));
        walk.mReferenceTimeSpan.Set(Seconds(0), Seconds(3));
        ZVyxThumbnail* thumbnail = mManager->CreateThumbnail();
        thumbnail->SetSize(64);
        walk.SetTakeThumbnail(thumbnail);
        EXPECT_TRUE(scene->SetTakeInfo(walk));
        // Being unselected keeps "Hidden" out of the take list of a "Summary", which is why the
        // tests expect two takes and not three.
        ZVyxTakeInfo hidden;
        hidden.mName = "Hidden";
        hidden.mSelected = 0;
        EXPECT_TRUE(scene->SetTakeInfo(hidden));
        scene->SetCurrentTake("Walk");
        ZVyxSceneInfo* info = mManager->CreateSceneInfo();
        info->mTitle = "Run cycle";
        scene->SetSceneInfo(info);
        // "Loose" gets no SetTakeInfo call, so GetTakeInfo("Loose") is null in the finished scene.
        // Tests rely on that to see that writing leaves the scene unchanged.
        return scene;
    }
    // A file with a main section holding one field and, when summary is set, a "Summary".
    bool WriteFile(const std::string& path, bool binary, ZVyxScene* scene, ZStreamOptionsVyx& options, bool summary,
                   bool* written = nullptr)
    {
        // The order matters: WriteTakes fills the take list that WriteSummary needs, and the main
        // section is closed before the "Summary" gets a section of its own. The result tells
        // whether the file was created and closed; whether a "Summary" was written goes to
        // written. An ASCII file thus returns true with written set to false.
        ZVyx f;
        if (!f.FileCreateByPath(path.c_str(), binary, false, nullptr)) return false;
        f.FieldWriteNamedI("Main", 1);
        // Receives the take infos from WriteTakes, including one for "Loose", which the scene
        // itself has none for. They are deleted here, and only after WriteSummary has used them.
        ZDynamicArrayTemplate<ZVyxTakeInfo*> takes(16);
        if (scene) ZVyxWriter6Takes(f, nullptr).WriteTakes(*scene, takes);
        f.CloseSection();
        int counts[kSummaryCountCount] = {};
        if (scene) CountSummaryContents(*scene, options, counts);
        // The test of summary comes first, so a null scene is allowed as long as no "Summary" is
        // asked for. With summary set, scene must not be null.
        const bool ok = summary && WriteSummary(f, *scene, counts, options, takes);
        for (ZVyxTakeInfo* info : takes)
            delete info;
        if (written) *written = ok;
        return f.FileClose();
    }

    // A file with a main section holding one field and a "Summary" whose block body lays.
    bool WriteLaidSummary(const std::string& path, const std::function<void(ZVyx&)>& body)
    {
        // Lets a test put fields into a "Summary" that the regular writer would not produce, such
        // as one without "SceneInfo". body runs while the block is open and must leave it open,
        // because the block, the field and the section are closed here in that order.
        ZVyx f;
        if (!f.FileCreateByPath(path.c_str(), true, false, nullptr)) return false;
        f.FieldWriteNamedI("Main", 1);
        f.CloseSection();
        if (!f.CreateSection(false)) return false;
        f.FieldWriteBegin("Summary");
        f.FieldWriteBlockBegin();
        body(f);
        f.FieldWriteBlockEnd();
        f.FieldWriteEnd();
        f.CloseSection();
        return f.FileClose();
    }

    // RewriteSummary through a reader opened on path, with the given options.
    bool Rewrite(const std::string& path, ZStreamOptionsVyx& options)
    {
        // The reader is opened but no section of the file is, as RewriteSummary requires. The
        // reader lives just for this call, so a later ReadBack opens the path anew.
        ZVyxReaderVyx6 reader(mManager);
        EXPECT_TRUE(reader.FileOpen(path.c_str())) << reader.GetStatusText();
        return reader.RewriteSummary(&options);
    }
    // The "Summary" of path; sections gets the file's section count, last whether it is last.
    Options ReadBack(const std::string& path, int* sections = nullptr, bool* last = nullptr)
    {
        // position is the index among the extension sections, which do not include the main one.
        // The "Summary" is therefore last when position equals the extension section count less
        // one.
        Options read;
        ZVyx f;
        EXPECT_TRUE(f.FileOpenByPath(path.c_str(), true, false, nullptr));
        if (sections) *sections = f.GetSectionCount();
        int position = -1;
        EXPECT_TRUE(ZVyxReader6Summary(f, *mManager, *read.options, nullptr).ReadSummary(position));
        if (last) *last = position == f.GetExtensionSectionCount() - 1;
        f.FileClose();
        return read;
    }
    // Counts regular files directly in the test's directory and not those in subdirectories. A
    // result of 1 after a rewrite shows that no working copy was left beside the file.
    int FilesInHome() const
    {
        int count = 0;
        for (const auto& entry : std::filesystem::directory_iterator(PathOf("")))
            count += entry.is_regular_file() ? 1 : 0;
        return count;
    }

    ZVyxSdkManager* mManager = nullptr;
};
} // namespace

TEST_F(SummaryTest, SummaryLayoutAndCounts)
{
    // The template name is recognized behind its "Model::" prefix, so "Template" is expected to be
    // 1 below.
    ZVyxScene* scene = MakeScene("Model::~vyxexport~");
    Options write;
    write.options->SetPasswordEnabled(true); // with an empty password: not protected
    bool written = false;
    ASSERT_TRUE(WriteFile(PathOf("s.vyx"), true, scene, *write.options, true, &written));
    ASSERT_TRUE(written);
    // The file says it is a template and lists "Loose"; the caller's options and scene stay
    // as they were.
    EXPECT_FALSE(write.options->IsTemplate());
    EXPECT_EQ(scene->GetTakeInfo("Loose"), nullptr);
    // Spans computed for "Loose" made it current for a while; the scene has "Walk" back.
    EXPECT_STREQ(scene->GetCurrentTakeName(), "Walk");

    ZVyx f;
    ASSERT_TRUE(f.FileOpenByPath(PathOf("s.vyx").c_str(), true, false, nullptr));
    // The main section is not counted here, so the "Summary" sits at extension index 0.
    ASSERT_EQ(f.GetExtensionSectionCount(), 1);
    ASSERT_TRUE(f.OpenExtensionSection(0));
    ASSERT_TRUE(f.FieldReadBegin("Summary"));
    ASSERT_TRUE(f.FieldReadBlockBegin());
    EXPECT_EQ(f.FieldReadNamedI("Version", 0), 101);
    EXPECT_EQ(f.FieldReadNamedI("Template", -1), 1);
    EXPECT_EQ(f.FieldReadNamedI("PasswordProtection", -1), 0);
    ASSERT_TRUE(f.FieldReadBegin("ContentCount"));
    ASSERT_TRUE(f.FieldReadBlockBegin());
    // Read as text, while the "Version" of the "Summary" itself is read as a number.
    EXPECT_STREQ(f.FieldReadNamedS("Version", ""), "100");
    // One character; "Constraint" counts it with the aim and parent constraints.
    const int expected[6] = {3, 0, 1, 0, 3, 0};
    // Three models are Hips, Spine and the named node; the root node is not counted. expected
    // follows the order of kSummaryCountNames.
    for (int c = 0; c < 6; ++c)
        EXPECT_EQ(f.FieldReadNamedI(kSummaryCountNames[c], -1), expected[c]) << kSummaryCountNames[c];
    // Field searches work inside the open block, so "ContentCount" has to be left before
    // "SceneInfo" beside it can be found.
    f.FieldReadBlockEnd();
    f.FieldReadEnd();
    ASSERT_TRUE(f.FieldReadBegin("SceneInfo"));
    EXPECT_EQ(f.FieldReadGetCount(), 2); // the VYX 6 form
    f.FieldReadEnd();
    ASSERT_TRUE(f.FieldReadBegin("Takes"));
    ASSERT_TRUE(f.FieldReadBlockBegin());
    EXPECT_EQ(f.FieldReadNamedI("Version", 0), 101);
    EXPECT_STREQ(f.FieldReadNamedS("Current", ""), "Walk");
    // "Hidden" is unselected; "Loose" got its take information from the "Takes" section.
    ASSERT_EQ(f.FieldGetInstanceCount("Take"), 2);
    ASSERT_TRUE(f.FieldReadBegin("Take"));
    EXPECT_STREQ(f.FieldReadS(), "Walk");
    ASSERT_TRUE(f.FieldReadBlockBegin());
    EXPECT_STREQ(f.FieldReadNamedS("Comments", ""), "left foot first");
    ZTime start, stop;
    f.FieldReadNamedTimeSpan("ReferenceTime", start, stop);
    // The reference span ends at 3 s and the local one at 2 s, so this also proves that the right
    // span was read.
    EXPECT_EQ(stop.Get(), Seconds(3).Get());
    EXPECT_EQ(f.FieldGetInstanceCount("Thumbnail"), 1);
    f.FieldReadBlockEnd();
    f.FieldReadEnd();
    // After the first "Take" is closed, the same call moves on to the next one. "Loose" coming
    // directly after "Walk" shows that "Hidden" was passed over.
    ASSERT_TRUE(f.FieldReadBegin("Take"));
    EXPECT_STREQ(f.FieldReadS(), "Loose");
}

// Each writer's "Summary" counts what its own file holds: a version-5 file keeps its character as
// its only constraint, and gives the scene information in its own form (one value).
TEST_F(SummaryTest, EachWriterCountsWhatItsFileHolds)
{
    // A generic lambda, since the two writers are different types with the same calls. It builds a
    // new scene on each call, so the second writer cannot see changes made by the first.
    auto write = [this](auto& writer, const std::string& path) {
        Options options;
        EXPECT_TRUE(writer.FileCreate(path.c_str())) << writer.GetStatusText();
        EXPECT_TRUE(writer.Write(MakeScene("Plain"), options.options)) << writer.GetStatusText();
        EXPECT_TRUE(writer.FileClose());
    };
    ZVyxWriterVyx6 six(mManager);
    write(six, PathOf("six.vyx"));
    ZVyxWriterVyx five(mManager);
    write(five, PathOf("five.vyx"));
    const struct Case
    {
        // The columns follow kSummaryCountNames. The files differ in the constraint column alone:
        // aim, parent and the character make 3 in the version-6 file, the character alone makes 1
        // in the version-5 file.
        const char* file;
        int counts[kSummaryCountCount];
        int sceneInfoValues;
    } cases[] = {{"six.vyx", {3, 0, 1, 0, 3, 0}, 2}, {"five.vyx", {3, 0, 1, 0, 1, 0}, 1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.file);
        ZVyx f;
        ASSERT_TRUE(f.FileOpenByPath(PathOf(c.file).c_str(), true, false, nullptr));
        // Both writers are expected to put the "Summary" in the last extension section.
        ASSERT_TRUE(f.OpenExtensionSection(f.GetExtensionSectionCount() - 1));
        ASSERT_TRUE(f.FieldReadBegin("Summary"));
        ASSERT_TRUE(f.FieldReadBlockBegin());
        ASSERT_TRUE(f.FieldReadBegin("ContentCount"));
        ASSERT_TRUE(f.FieldReadBlockBegin());
        for (int i = 0; i < kSummaryCountCount; ++i)
            EXPECT_EQ(f.FieldReadNamedI(kSummaryCountNames[i], -1), c.counts[i]) << kSummaryCountNames[i];
        f.FieldReadBlockEnd();
        f.FieldReadEnd();
        ASSERT_TRUE(f.FieldReadBegin("SceneInfo"));
        EXPECT_EQ(f.FieldReadGetCount(), c.sceneInfoValues);
        f.FieldReadEnd();
    }
}

TEST_F(SummaryTest, TemplateAndPasswordCases)
{
    // A node marks a template when its name after the prefix is exactly the template name:
    // "x:~vyxexport~" does, "~vyxexport~x" does not. Protection needs the flag and a password that
    // is not empty, so the flag with "" and "secret" without the flag both give 0.
    struct Case
    {
        const char* node;
        bool passwordFlag;
        const char* password;
        int isTemplate, protection;
    } cases[] = {{"~vyxexport~", true, "secret", 1, 1},
                 {"~vyxexport~x", true, "", 0, 0},
                 {"x:~vyxexport~", false, "secret", 1, 0},
                 {"Plain", false, "", 0, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.node);
        ZVyxScene* scene = MakeScene(c.node);
        Options write;
        write.options->SetPasswordEnabled(c.passwordFlag);
        write.options->SetPassword(c.password);
        ASSERT_TRUE(WriteFile(PathOf("c.vyx"), true, scene, *write.options, true));
        ZVyx f;
        ASSERT_TRUE(f.FileOpenByPath(PathOf("c.vyx").c_str(), true, false, nullptr));
        Options read;
        int position = -1;
        ASSERT_TRUE(ZVyxReader6Summary(f, *mManager, *read.options, nullptr).ReadSummary(position));
        // WriteFile lays one extension section, so the "Summary" must be found at index 0.
        EXPECT_EQ(position, 0);
        EXPECT_EQ(read.options->IsTemplate(), c.isTemplate == 1);
        EXPECT_EQ(read.options->IsPasswordEnabled(), c.protection == 1);
    }
}

TEST_F(SummaryTest, AsciiFilesHaveNoSummary)
{
    ZVyxScene* scene = MakeScene("Plain");
    Options write;
    // Starts as true so that the false expected below must have come from WriteFile. Writing the
    // file still succeeds; it just has no "Summary".
    bool written = true;
    ASSERT_TRUE(WriteFile(PathOf("a.vyx"), false, scene, *write.options, true, &written));
    EXPECT_FALSE(written);
    EXPECT_EQ(vyxtest::Slurp(PathOf("a.vyx")).find("Summary"), std::string::npos);
}

TEST_F(SummaryTest, SummaryReadsBackIntoTheOptions)
{
    ZVyxScene* scene = MakeScene("Plain");
    Options write;
    ASSERT_TRUE(WriteFile(PathOf("r.vyx"), true, scene, *write.options, true));
    ZVyx f;
    ASSERT_TRUE(f.FileOpenByPath(PathOf("r.vyx").c_str(), true, false, nullptr));
    Options read;
    int position = -1;
    ASSERT_TRUE(ZVyxReader6Summary(f, *mManager, *read.options, nullptr).ReadSummary(position));
    // The same three nodes that SummaryLayoutAndCounts finds in the file, now taken from the
    // options.
    EXPECT_EQ(read.options->GetIntOption(ZStreamOptionsVyx::eModelCount), 3);
    // The aim and parent constraints and the character.
    EXPECT_EQ(read.options->GetIntOption(ZStreamOptionsVyx::eConstraintCount), 3);
    EXPECT_EQ(read.options->GetIntOption(ZStreamOptionsVyx::eCharacterCount), 1);
    ASSERT_NE(read.options->GetSceneInfo(), nullptr);
    EXPECT_STREQ(read.options->GetSceneInfo()->mTitle.Buffer(), "Run cycle");
    EXPECT_STREQ(read.options->GetCurrentTakeName().Buffer(), "Walk");
    // "Walk" and "Loose"; the unselected "Hidden" is not in the file's list, so "Loose" has index
    // 1.
    ASSERT_EQ(read.options->GetTakeInfoCount(), 2);
    const ZVyxTakeInfo* walk = read.options->GetTakeInfo(0);
    EXPECT_STREQ(walk->mName.Buffer(), "Walk");
    // MakeScene sets mName alone, yet the take info read back carries the same text as its second
    // name.
    EXPECT_STREQ(walk->mSecondName.Buffer(), "Walk");
    EXPECT_STREQ(walk->mComments.Buffer(), "left foot first");
    EXPECT_EQ(walk->mLocalTimeSpan.GetStart().Get(), Seconds(1).Get());
    ASSERT_NE(walk->GetTakeThumbnail(), nullptr);
    EXPECT_EQ(walk->GetTakeThumbnail()->GetSize(), 64);
    EXPECT_STREQ(read.options->GetTakeInfo(1)->mName.Buffer(), "Loose");
}

TEST_F(SummaryTest, TakeListCurrentTakeRules)
{
    // A current take that the list does not hold is replaced by the first take, so "Nope" gives
    // "A". With no takes in the list, or no "Takes" field, the name becomes empty even if the file
    // gives one.
    struct Case
    {
        const char* takes;
        const char* current;
    } cases[] = {
        {"Takes: {\n Current: \"Nope\"\n Take: \"A\" {\n }\n Take: \"B\" {\n }\n}\n", "A"},
        {"Takes: {\n Current: \"B\"\n Take: \"A\" {\n }\n Take: \"B\" {\n }\n}\n", "B"},
        {"Takes: {\n Current: \"B\"\n}\n", ""},
        {"Other: 1\n", ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.takes);
        vyxtest::Spill(PathOf("t.vyx"), std::string("; VYX 6.0.0 project file\n\n") + c.takes);
        ZVyx f;
        ASSERT_TRUE(f.FileOpenByPath(PathOf("t.vyx").c_str(), false, true, nullptr));
        Options read;
        // An old name is set first, to prove that ReadTakeList clears it also when the file has no
        // "Takes" field.
        read.options->SetCurrentTakeName("stale");
        ZVyxReader6Summary(f, *mManager, *read.options, nullptr).ReadTakeList();
        EXPECT_STREQ(read.options->GetCurrentTakeName().Buffer(), c.current);
    }
}

TEST_F(SummaryTest, TakeListOfAFileWithoutSummaryLeavesTheFileAsItWas)
{
    ZVyxScene* scene = MakeScene("Model::~vyxexport~");
    Options write;
    // With summary set to false the file ends after its main section, which still holds the
    // "Takes" written by WriteTakes.
    ASSERT_TRUE(WriteFile(PathOf("n.vyx"), true, scene, *write.options, false));
    const std::string before = vyxtest::Slurp(PathOf("n.vyx"));

    ZVyx f;
    ASSERT_TRUE(f.FileOpenByPath(PathOf("n.vyx").c_str(), true, false, nullptr));
    Options read;
    ZVyxReader6Summary summary(f, *mManager, *read.options, nullptr);
    int position = -1;
    EXPECT_FALSE(summary.ReadSummary(position));
    // RetrieveContentInformation scans the section that is open, so in this binary file the main
    // section is opened for it and closed again afterwards.
    ASSERT_TRUE(f.OpenMainSection());
    summary.RetrieveContentInformation();
    f.CloseSection();
    // The file is open for reading only: no "Summary" is added to it, and no error is left.
    EXPECT_FALSE(summary.WriteSummary(false));
    // A negative ID means that no error is set. The refused WriteSummary must not leave one
    // behind, or closing the file could report a failure that has nothing to do with reading.
    EXPECT_LT(f.GetLastErrorID(), 0);
    EXPECT_TRUE(f.FileClose());
    EXPECT_EQ(vyxtest::Slurp(PathOf("n.vyx")), before);

    // The list now comes from the "Takes" of the main section, and the unselected "Hidden" is left
    // out here too.
    ASSERT_EQ(read.options->GetTakeInfoCount(), 2);
    EXPECT_STREQ(read.options->GetTakeInfo(0)->mName.Buffer(), "Walk");
    EXPECT_STREQ(read.options->GetTakeInfo(0)->mComments.Buffer(), "left foot first");
    EXPECT_STREQ(read.options->GetCurrentTakeName().Buffer(), "Walk");
    // These stay 0 although the scene has a character and constraints, because WriteFile puts just
    // "Main" and the takes into the main section.
    for (int c = 1; c < 6; ++c)
        EXPECT_EQ(read.options->GetIntOption(c), 0) << c;
}

TEST_F(SummaryTest, ModelNamedTemplateInTheScannedSectionSetsTheFlag)
{
    // The template name is on the second model, so the scan has to go on past "Cube" to set the
    // flag. Both models are counted, the template one included.
    vyxtest::Spill(PathOf("m.vyx"),
                   "; VYX 6.0.0 project file\n\nModel: \"Model::Cube\" {\n}\nModel: \"Model::~vyxexport~\" {\n}\n");
    ZVyx f;
    ASSERT_TRUE(f.FileOpenByPath(PathOf("m.vyx").c_str(), false, true, nullptr));
    Options read;
    ZVyxReader6Summary(f, *mManager, *read.options, nullptr).RetrieveContentInformation();
    EXPECT_TRUE(read.options->IsTemplate());
    EXPECT_EQ(read.options->GetIntOption(ZStreamOptionsVyx::eModelCount), 2);
}

TEST_F(SummaryTest, SummaryOfVersion100KeepsTheSceneInfo)
{
    // For version 100 a missing "SceneInfo" leaves the options as they were; for version 101 it
    // means that the file has none, and the options lose theirs.
    for (int version : {100, 101})
    {
        SCOPED_TRACE(version);
        // A binary file whose second section holds a hand-written "Summary" without "SceneInfo".
        ASSERT_TRUE(WriteLaidSummary(PathOf("v.vyx"), [&](ZVyx& f) { f.FieldWriteNamedI("Version", version); }));
        ZVyx f;
        ASSERT_TRUE(f.FileOpenByPath(PathOf("v.vyx").c_str(), true, false, nullptr));
        Options read;
        ZVyxSceneInfo* kept = mManager->CreateSceneInfo();
        read.options->SetSceneInfo(kept);
        int position = -1;
        ASSERT_TRUE(ZVyxReader6Summary(f, *mManager, *read.options, nullptr).ReadSummary(position));
        // Compares pointers: version 100 must keep the very object the caller set, not a copy of
        // it.
        EXPECT_EQ(read.options->GetSceneInfo(), version == 100 ? kept : nullptr);
    }
}

TEST_F(SummaryTest, TakeListReadsTakeFilesBesideTheSceneOnly)
{
    ASSERT_EQ(mkdir(PathOf("s").c_str(), 0700), 0);
    // A.tak lies in the same directory as main.vyx and B.tak one level above it. Their comments
    // differ from the inline ones, so the text read back tells which source was used.
    for (const auto& [path, comments] : {std::pair<std::string, const char*>{PathOf("s/A.tak"), "from the take file"},
                                         std::pair<std::string, const char*>{PathOf("B.tak"), "outside"}})
    {
        ZVyx f;
        ASSERT_TRUE(f.FileCreateByPath(path.c_str(), true, false, nullptr));
        f.FieldWriteNamedS("Comments", comments);
        f.FieldWriteNamedTimeSpan("LocalTime", Seconds(4), Seconds(5));
        ASSERT_TRUE(f.FileClose());
    }
    // "../B.tak" names a file that exists and can be read. Getting "inline B" therefore shows that
    // the path was refused for leaving the scene's directory, not that the file was missing.
    vyxtest::Spill(PathOf("s/main.vyx"), "; VYX 6.0.0 project file\n\nTakes: {\n Current: \"A\"\n"
                                         " Take: \"A\" {\n  FileName: \"A.tak\"\n  Comments: \"inline A\"\n }\n"
                                         " Take: \"B\" {\n  FileName: \"../B.tak\"\n  Comments: \"inline B\"\n }\n}\n");
    ZVyx f;
    ASSERT_TRUE(f.FileOpenByPath(PathOf("s/main.vyx").c_str(), false, true, nullptr));
    Options read;
    ZVyxReader6Summary(f, *mManager, *read.options, nullptr).ReadTakeList();
    ASSERT_EQ(read.options->GetTakeInfoCount(), 2);
    EXPECT_STREQ(read.options->GetTakeInfo(0)->mComments.Buffer(), "from the take file");
    // The inline "A" has no "LocalTime", so a start of 4 s can come from the take file alone.
    EXPECT_EQ(read.options->GetTakeInfo(0)->mLocalTimeSpan.GetStart().Get(), Seconds(4).Get());
    EXPECT_STREQ(read.options->GetTakeInfo(1)->mComments.Buffer(), "inline B");
}

TEST_F(SummaryTest, RewriteSummaryTakesTheCallersCommentsAndSceneInfo)
{
    for (bool summaryLast : {true, false})
    {
        SCOPED_TRACE(summaryLast ? "Summary last" : "section after the Summary");
        ZVyxScene* scene = MakeScene("Plain");
        Options write;
        const std::string path = PathOf(summaryLast ? "last.vyx" : "inner.vyx");
        ASSERT_TRUE(WriteFile(path, true, scene, *write.options, true));
        if (!summaryLast)
        {
            // Adding a section behind the "Summary" takes away its last place, which leads
            // RewriteSummary to the appending case.
            ZVyx f;
            ASSERT_TRUE(f.FileOpenForUpdate(path.c_str(), true, false, nullptr));
            ASSERT_TRUE(f.CreateSection(false));
            f.FieldWriteNamedI("Extra", 7);
            f.CloseSection();
            ASSERT_TRUE(f.FileClose());
        }
        int sectionsBefore = 0;
        bool last = false;
        // The caller's options start as what the file holds, so their take infos match the file's
        // takes in order: "Walk" at 0 and "Loose" at 1. The changes below are then the only
        // differences to be written.
        Options given = ReadBack(path, &sectionsBefore, &last);
        EXPECT_EQ(last, summaryLast);
        given.options->GetTakeInfo(0)->mComments = "right foot first";
        given.options->GetSceneInfo()->mTitle = "Walk cycle";
        ZVyxTakeInfo extra; // more take infos than the file has: the rest are ignored
        extra.mName = "Extra";
        given.options->AddTakeInfo(extra);

        EXPECT_TRUE(Rewrite(path, *given.options));
        EXPECT_EQ(FilesInHome(), 1);
        int sectionsAfter = 0;
        Options read = ReadBack(path, &sectionsAfter, &last);
        // In the appending case the count grows by one, so no section was removed. ReadSummary
        // must then pick the new "Summary" at the end, and the changed comments below confirm that
        // it does.
        EXPECT_TRUE(last);
        // Replaced when it was last, else appended after the other section.
        EXPECT_EQ(sectionsAfter, sectionsBefore + (summaryLast ? 0 : 1));
        ASSERT_EQ(read.options->GetTakeInfoCount(), 2);
        EXPECT_STREQ(read.options->GetTakeInfo(0)->mComments.Buffer(), "right foot first");
        EXPECT_STREQ(read.options->GetTakeInfo(1)->mName.Buffer(), "Loose");
        ASSERT_NE(read.options->GetSceneInfo(), nullptr);
        EXPECT_STREQ(read.options->GetSceneInfo()->mTitle.Buffer(), "Walk cycle");
        EXPECT_EQ(read.options->GetIntOption(ZStreamOptionsVyx::eModelCount), 3);
        // The next pass uses another file name, and its check for one file in the directory would
        // fail if this file stayed.
        std::filesystem::remove(path);
    }
}

TEST_F(SummaryTest, RewriteSummaryRemovesTheSceneInfoTheCallerHasNot)
{
    ZVyxScene* scene = MakeScene("Plain");
    Options write;
    ASSERT_TRUE(WriteFile(PathOf("s.vyx"), true, scene, *write.options, true));
    Options given = ReadBack(PathOf("s.vyx"));
    // The object is destroyed through the pointer the options still hold, and the pointer is
    // cleared right after, so RewriteSummary sees no scene information instead of a destroyed
    // object.
    mManager->DestroySceneInfo(given.options->GetSceneInfo());
    given.options->SetSceneInfo(nullptr);
    EXPECT_TRUE(Rewrite(PathOf("s.vyx"), *given.options));
    Options read = ReadBack(PathOf("s.vyx"));
    EXPECT_EQ(read.options->GetSceneInfo(), nullptr);
    // Dropping the scene information must not touch the take list.
    EXPECT_EQ(read.options->GetTakeInfoCount(), 2);
}

TEST_F(SummaryTest, FailedRewriteLeavesTheFileAsItWas)
{
    // Two ways to have no "Summary" to rewrite: an ASCII file gets none even though it is asked
    // for, and the binary file is written without one.
    struct Case
    {
        const char* name;
        bool binary, summary;
    } cases[] = {{"ascii.vyx", false, true}, {"nosummary.vyx", true, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ZVyxScene* scene = MakeScene("Plain");
        Options write;
        ASSERT_TRUE(WriteFile(PathOf(c.name), c.binary, scene, *write.options, c.summary));
        const std::string before = vyxtest::Slurp(PathOf(c.name));
        // Built by hand because ReadBack expects to find a "Summary", and these files have none.
        // The changed comment would show up in the file if the rewrite went ahead.
        Options given;
        ZVyxTakeInfo walk;
        walk.mName = "Walk";
        walk.mComments = "changed";
        given.options->AddTakeInfo(walk);
        EXPECT_FALSE(Rewrite(PathOf(c.name), *given.options));
        EXPECT_EQ(vyxtest::Slurp(PathOf(c.name)), before);
        EXPECT_EQ(FilesInHome(), 1);
        // Keeps the directory at one file for the check in the next pass.
        std::filesystem::remove(PathOf(c.name));
    }
}

TEST_F(SummaryTest, RewriteSummaryNeedsAnOpenFileWithNoSectionOpen)
{
    ZVyxScene* scene = MakeScene("Plain");
    Options write;
    ASSERT_TRUE(WriteFile(PathOf("o.vyx"), true, scene, *write.options, true));
    const std::string before = vyxtest::Slurp(PathOf("o.vyx"));
    // These options would be good for a rewrite, so the first refusal is due to the reader having
    // no open file. The second reader is open and is refused for the null options.
    Options given = ReadBack(PathOf("o.vyx"));
    given.options->GetTakeInfo(0)->mComments = "changed";
    ZVyxReaderVyx6 closed(mManager);
    EXPECT_FALSE(closed.RewriteSummary(given.options));
    ZVyxReaderVyx6 reader(mManager);
    ASSERT_TRUE(reader.FileOpen(PathOf("o.vyx").c_str()));
    EXPECT_FALSE(reader.RewriteSummary(nullptr));
    EXPECT_EQ(vyxtest::Slurp(PathOf("o.vyx")), before);
}

// The content counts of a "Summary" laid with every count set come back into the options.
TEST_F(SummaryTest, ContentCountsReadBackIntoTheOptions)
{
    // The body lays the counts alone, without a "Version", and ReadSummary still succeeds. The
    // first value is the model count and the fifth the constraint count; 4 and 3 differ, so mixing
    // up the two would fail.
    ASSERT_TRUE(WriteLaidSummary(PathOf("c.vyx"), [](ZVyx& f) { WriteSummaryContentCount(f, {4, 0, 1, 0, 3, 0}); }));
    ZVyx f;
    ASSERT_TRUE(f.FileOpenByPath(PathOf("c.vyx").c_str(), true, false, nullptr));
    Options read;
    int position = -1;
    ASSERT_TRUE(ZVyxReader6Summary(f, *mManager, *read.options, nullptr).ReadSummary(position));
    EXPECT_EQ(read.options->GetIntOption(ZStreamOptionsVyx::eModelCount), 4);
    EXPECT_EQ(read.options->GetIntOption(ZStreamOptionsVyx::eConstraintCount), 3);
}
