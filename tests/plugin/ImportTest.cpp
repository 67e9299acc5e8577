#include "plugin/import/VyxOrvImport.h"

#include "plugin/export/VyxOrvExport.h"
#include "sdk/formats/vyx/ZVyxExporter.h"
#include "tests/plugin/PluginSceneTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <string>

namespace
{
using namespace vyxplugins_200602;
using namespace vyxplatform;


std::map<std::string, orvhost::Matrix3> WorldTransforms(orvhost::Interface* host)
{
    std::map<std::string, orvhost::Matrix3> out;
    orvhost::ForEachWorldTM(host->GetRootNode(), 0,
                            [&](orvhost::INode* node, const orvhost::Matrix3& m) { out[node->GetName()] = m; });
    return out;
}

class Import : public vyxtest::PluginSceneTest
{
protected:
    // The scene exported to a VYX file, prompts suppressed.
    std::string ExportScene(const char* text)
    {
        orvhost::Interface* host = LoadHost(text);
        VyxOrvExport exporter;
        EXPECT_EQ(exporter.DoExport(File().c_str(), nullptr, host, 1, 0), 1);
        return File();
    }
    int RunImport(const std::string& path, int mode, int suppress = 1)
    {
        GetVyxOrvUserParams()->SetImportMode(mode);
        orvhost::ImpInterface ii(orvhost::GetCOREInterface());
        VyxOrvImport importer;
        const int answer = importer.DoImport(path.c_str(), &ii, orvhost::GetCOREInterface(), suppress);
        mTake = importer.GetTakeIndex();
        mNewSceneRequests = ii.newSceneRequests;
        return answer;
    }
    int mTake = 0;
    int mNewSceneRequests = 0;
};

// Export, then import into an empty host: the same tree, world transforms, kinds and targets.
TEST_F(Import, RoundTripIntoAnEmptyHost)
{
    for (int mode : {kCreate, kMerge}) {
        SCOPED_TRACE(mode);
        const std::string file = ExportScene(vyxtest::kTransferScene);
        orvhost::Interface* host = orvhost::GetCOREInterface();
        const auto before = WorldTransforms(host);
        host->ResetScene();
        host->progressLog.clear();
        host->SetTime(160);
        ASSERT_EQ(RunImport(file, mode), 1);
        // A new scene starts at time 0; a merge keeps the host's time.
        const orvhost::TimeValue t = mode == kCreate ? 0 : 160;
        EXPECT_EQ(host->GetTime(), t);
        const std::vector<std::pair<orvhost::TimeValue, int>> redraws = {{t + 1, 8}, {t, 8}};
        EXPECT_EQ(host->redrawLog, redraws);
        const auto after = WorldTransforms(host);
        ASSERT_EQ(after.size(), before.size()) << orvhost::WriteOrvScene(host);
        for (const auto& [name, m] : before) {
            ASSERT_TRUE(after.count(name)) << name;
            for (int r = 0; r < 4; ++r)
                for (int c = 0; c < 3; ++c)
                    EXPECT_NEAR(after.at(name).m[r][c], m.m[r][c], 1e-4) << name << " " << r << c;
        }
        EXPECT_EQ(host->FindNode("Bone02")->GetParentNode()->GetName(), "Bone01");
        auto* dummy = dynamic_cast<orvhost::DummyObject*>(host->FindNode("Helper")->GetObjectRef());
        ASSERT_NE(dummy, nullptr);
        EXPECT_FLOAT_EQ(dummy->size, 1.0f);
        EXPECT_FLOAT_EQ(dummy->color.y, 0.8f);
        auto* bone = dynamic_cast<orvhost::BoneObject*>(host->FindNode("Bone01")->GetObjectRef());
        ASSERT_NE(bone, nullptr);
        EXPECT_NEAR(bone->length, 12.0f, 1e-4);
        auto* camera = dynamic_cast<orvhost::GenCamera*>(host->FindNode("Camera01")->GetObjectRef());
        ASSERT_NE(camera, nullptr);
        EXPECT_FALSE(camera->manualClip); // 10 and 4000 are the defaults
        EXPECT_NEAR(camera->fov, 0.7853982f, 1e-5);
        EXPECT_EQ(host->FindNode("Camera01")->target, host->FindNode("Camera01.Target"));
        auto* light = dynamic_cast<orvhost::GenLight*>(host->FindNode("Spot01")->GetObjectRef());
        ASSERT_NE(light, nullptr);
        EXPECT_EQ(light->kind, 1);
        EXPECT_NEAR(light->hotspot, 35.0f, 1e-4);
        EXPECT_NEAR(light->intensity, 1.5f, 1e-5);
        EXPECT_EQ(host->FindNode("Spot01")->target, host->FindNode("Spot01.Target"));
        EXPECT_EQ(host->FindNode("Vyx_Root"), nullptr); // the file's root undone by the conversion
        const auto count = [&](const char* word) {
            return std::count_if(host->progressLog.begin(), host->progressLog.end(),
                                 [&](const std::string& line) { return line.rfind(word, 0) == 0; });
        };
        EXPECT_EQ(count("start "), count("end"));
        EXPECT_EQ(host->AnimateSuspendDepth(), 0u);
        EXPECT_EQ(host->unmatchedResumes, 0);
    }
}

// The three modes: exclusive merge changes matching nodes only; merge also creates the others.
TEST_F(Import, MergeModes)
{
    const std::string file = ExportScene(R"(orvscene 1
node "Box01" {
  controller 8197 0
  pos 5 0 0
  rot 0 0 0 1
  scale 1 1 1
}
node "Sphere01" {
  controller 8197 0
  pos 0 7 0
  rot 0 0 0 1
  scale 1 1 1
}
)");
    const char host[] = R"(orvscene 1
node "Group" {
  node "box01" {
    controller 8197 0
    pos 1 1 1
    rot 0 0 0 1
    scale 1 1 1
  }
}
node "Box02" {
}
)";
    const struct
    {
        int mode;
        bool sphere;
    } rows[] = {{kExclusiveMerge, false}, {kMerge, true}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.mode);
        orvhost::Interface* h = LoadHost(host);
        ASSERT_EQ(RunImport(file, row.mode), 1);
        orvhost::INode* box = h->FindNode("box01");
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->GetParentNode()->GetName(), "Group");
        EXPECT_NEAR(box->GetTMController()->position.x, 5.0f, 1e-5);
        EXPECT_EQ(h->FindNode("Sphere01") != nullptr, row.sphere);
        EXPECT_NE(h->FindNode("Box02"), nullptr);
        EXPECT_EQ(mNewSceneRequests, 0);
    }
}

// A file without a root gets one "Vyx_Root" turned Y up to Z up; a host "Vyx_Root" that already
// is that turn serves as it, one with another transform does not.
TEST_F(Import, ImportRootReusedWhenItIsTheConversion)
{
    {
        ZVyxScene* scene = mManager->CreateScene();
        ZVyxNode* box = mManager->CreateNode("Box01");
        scene->GetRootNode()->AddChild(box);
        ZVyxExporter exporter(mManager);
        ASSERT_TRUE(exporter.Initialize(File("noroot.vyx").c_str()) && exporter.Export(scene));
    }
    const struct
    {
        const char* rotation;
        bool reused;
    } rows[] = {{"0.70710677 0 0 0.70710677", true}, {"0 0 0 1", false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.rotation);
        orvhost::Interface* host = LoadHost((std::string("orvscene 1\nnode \"Vyx_Root\" {\n  controller 8197 0\n"
                                                         "  pos 0 0 0\n  rot ") +
                                             row.rotation + "\n  scale 1 1 1\n}\n")
                                                .c_str());
        orvhost::INode* hostRoot = host->FindNode("Vyx_Root");
        ASSERT_EQ(RunImport(File("noroot.vyx"), kMerge), 1);
        orvhost::INode* parent = host->FindNode("Box01")->GetParentNode();
        EXPECT_EQ(parent->GetName(), "Vyx_Root");
        EXPECT_EQ(parent == hostRoot, row.reused);
        const orvhost::Quat q = parent->GetTMController()->rotation;
        EXPECT_NEAR(q.x, 0.70710677f, 1e-5);
        EXPECT_EQ(host->GetRootNode()->NumberOfChildren(), row.reused ? 1 : 2);
    }
}

// Duplicate host names are reported in merge mode when equal exactly, not when only the case
// differs.
TEST_F(Import, DuplicateHostNames)
{
    const std::string file = ExportScene("orvscene 1\nnode \"Other\" {\n}\n");
    const struct
    {
        const char* second;
        bool warned;
    } rows[] = {{"Bone01", true}, {"bone01", false}};
    for (const auto& row : rows) {
        std::filesystem::remove(mHome.Path() + "/state/vyx/" + kImportLogName);
        LoadHost(("orvscene 1\nnode \"Bone01\" {\n}\nnode \"" + std::string(row.second) + "\" {\n}\n").c_str());
        ASSERT_EQ(RunImport(file, kMerge), 1);
        EXPECT_EQ(Log(kImportLogName).find("Object names duplicated.") != std::string::npos, row.warned)
            << row.second;
    }
}

// A file that cannot be read answers 0 with the reader's reason in the log; so does a dialog
// that cannot be shown; Cancel in the import dialog answers 1 (the user's choice); each logs its
// own line, and none changes the host scene, in create mode either.
TEST_F(Import, FailureAndCancelLeaveTheHostAlone)
{
    const std::string file = ExportScene("orvscene 1\nnode \"FromFile\" {\n}\n");
    const std::string bad = File("bad.vyx");
    std::ofstream(bad) << "not a vyx file";
    orvhost::Interface* host = LoadHost("orvscene 1\nnode \"Kept\" {\n}\n");
    const std::string before = orvhost::WriteOrvScene(host);
    EXPECT_EQ(RunImport(bad, kCreate), 0);
    EXPECT_EQ(mNewSceneRequests, 0);
    EXPECT_EQ(orvhost::WriteOrvScene(host), before);
    EXPECT_NE(Log(kImportLogName).find("VYX I/O Error"), std::string::npos);

    // Cancel, then a dialog with no answers queued (it cannot be shown).
    for (bool queued : {true, false}) {
        SCOPED_TRACE(queued);
        if (queued) QueueDialogAnswers({kImportDialog, {DialogAction(DialogAction::Press, IDCANCEL)}});
        EXPECT_EQ(RunImport(file, kCreate, 0), queued ? 1 : 0);
        EXPECT_NE(Log(kImportLogName).find(queued ? "Cancelled in the import dialog: nothing was read."
                                                  : "The import dialog could not be shown: nothing was read."),
                  std::string::npos);
        EXPECT_EQ(mNewSceneRequests, 0);
        EXPECT_EQ(orvhost::WriteOrvScene(host), before);
        EXPECT_TRUE(host->redrawLog.empty());
    }
    ResetHeadlessDialogs(); // the unanswered dialog was noted
}

// An options store that cannot be written: the export and the import still answer 1 with their
// work done, and each log says the options were not saved.
TEST_F(Import, OptionsNotSavedIsAWarningInTheLog)
{
    const std::string file = ExportScene("orvscene 1\nnode \"FromFile\" {\n}\n");
    const std::string store = mHome.Path() + "/config/vyx";
    std::filesystem::remove_all(store);
    std::ofstream(store) << "a file where the store's folder would be";
    vyxplatform::RegSetStoreFile(nullptr);
    const char line[] = "[WARNING] Options - The options could not be saved";

    const std::string copy = File("copy.vyx");
    VyxOrvExport exporter;
    EXPECT_EQ(exporter.DoExport(copy.c_str(), nullptr, orvhost::GetCOREInterface(), 1, 0), 1);
    EXPECT_NE(Log(kExportLogName).find(line), std::string::npos) << Log(kExportLogName);

    orvhost::GetCOREInterface()->ResetScene();
    EXPECT_EQ(RunImport(copy, kMerge), 1);
    EXPECT_NE(orvhost::GetCOREInterface()->FindNode("FromFile"), nullptr);
    EXPECT_NE(Log(kImportLogName).find(line), std::string::npos) << Log(kImportLogName);

    std::filesystem::remove(store);
    vyxplatform::RegSetStoreFile(nullptr);
}

// With prompts suppressed kImportTakeIndex picks the take: 1 <= x < count, else the last.
TEST_F(Import, TakeChosenWithPromptsSuppressed)
{
    {
        ZVyxScene* scene = mManager->CreateScene();
        ZVyxNode* node = mManager->CreateNode("Box01");
        scene->GetRootNode()->AddChild(node);
        for (const char* take : {"A", "B", "C"})
            scene->CreateTake(take);
        ZVyxExporter exporter(mManager);
        ASSERT_TRUE(exporter.Initialize(File("SCENE.VYX").c_str()) && exporter.Export(scene));
    }
    const struct
    {
        double option;
        int take;
    } rows[] = {{-1, 3}, {2, 2}, {3, 3}, {7, 3}};
    for (const auto& row : rows) {
        LoadHost("orvscene 1\n");
        GetVyxOrvUserParams()->SetNumber(kImportTakeIndex, row.option);
        EXPECT_EQ(RunImport(File("SCENE.VYX"), kMerge), 1);
        EXPECT_EQ(mTake, row.take) << row.option;
    }
}

// "No animation" in the import dialog reads the take "Default".
TEST_F(Import, NoAnimationReadsDefault)
{
    const std::string file = ExportScene("orvscene 1\nnode \"Box01\" {\n}\n");
    LoadHost("orvscene 1\n");
    QueueDialogAnswers({kImportDialog, {DialogAction(DialogAction::Select, 1239, 0), DialogAction(DialogAction::Press, IDOK)}});
    EXPECT_EQ(RunImport(file, kMerge, 0), 1);
    EXPECT_EQ(mTake, 0);
}

// A BVH file with prompts suppressed is read (take 0) and its nodes carry "BVH:" once.
TEST_F(Import, MotionFileWithPromptsSuppressed)
{
    const std::string path = std::string(VYX_SAMPLES_DIR) + "/bvh/20tab_test_freebvh_ZYX.bvh";
    if (!std::filesystem::exists(path)) GTEST_SKIP() << "no samples";
    orvhost::Interface* host = LoadHost("orvscene 1\n");
    ASSERT_EQ(RunImport(path, kMerge), 1);
    EXPECT_EQ(mTake, 0);
    EXPECT_NE(host->FindNode("BVH:mixamorig:Hips"), nullptr) << orvhost::WriteOrvScene(host).substr(0, 400);
    EXPECT_EQ(host->FindNode("BVH:BVH:mixamorig:Hips"), nullptr);
}

// The AMC chooser's buffer: one name is a full path; a folder and names join with "/"; the
// count never leaves the buffer.
TEST(AmcSelection, SplitsInsideTheBuffer)
{
    const struct
    {
        std::string buffer;
        std::vector<std::string> files;
    } rows[] = {
        {std::string("/m/a.amc\0\0", 10), {"/m/a.amc"}},
        {std::string("/m\0a.amc\0b.amc\0\0", 16), {"/m/a.amc", "/m/b.amc"}},
        {std::string("/m\0a.amc\0b.am", 13), {"/m/a.amc"}}, // no end mark inside the size
        {std::string("\0\0", 2), {}},
    };
    for (const auto& row : rows)
        EXPECT_EQ(VyxOrvImport::SplitAmcSelection(row.buffer.data(), row.buffer.size()), row.files);
}
} // namespace

namespace
{
using namespace vyxplugins_200602;
using namespace vyxplatform;

// The three dialogs that "More..." opens store what they show.
TEST_F(Import, AdvancedDialogsStoreTheirValues)
{
    VyxOrvUserParams* params = GetVyxOrvUserParams();
    using A = DialogAction;
    QueueDialogAnswers({kBoneParametersDialog,
                        {A(A::Check, 1201, 1), A(A::SetText, 1202, 0, "2.5"), A(A::SetText, 1204, 0, "80"),
                         A(A::Press, IDOK)}});
    EXPECT_EQ(DialogBoxParamA(mModule, kBoneParametersDialog, nullptr, BoneParametersDialogProc, 
                              reinterpret_cast<LPARAM>(params)),
              1);
    EXPECT_DOUBLE_EQ(params->GetBoneWidth(), 2.5);
    EXPECT_DOUBLE_EQ(params->GetBoneHeight(), 2.5); // locked: the width's edit copied
    EXPECT_DOUBLE_EQ(params->GetBoneTaper(), 80.0);
    EXPECT_TRUE(params->GetBool(kImportBoneWidthHeghtLock));

    params->SetEnvelopeSystem(0);
    QueueDialogAnswers({kEnvelopeSystemDialog, {A(A::Check, 1208, 1), A(A::Press, IDOK)}});
    EXPECT_EQ(DialogBoxParamA(mModule, kEnvelopeSystemDialog, nullptr, EnvelopeSystemDialogProc, 
                              reinterpret_cast<LPARAM>(params)),
              1);
    EXPECT_EQ(params->GetEnvelopeSystem(), 1);

    params->SetBool(kImportApplyUnroll, false);
    QueueDialogAnswers({kAnimationFilterDialog, {A(A::Check, 1223, 1), A(A::SetText, 1227, 0, "24"), A(A::Press, IDOK)}});
    EXPECT_EQ(DialogBoxParamA(mModule, kAnimationFilterDialog, nullptr, AnimationFilterDialogProc, 
                              reinterpret_cast<LPARAM>(params)),
              1);
    EXPECT_TRUE(params->GetBool(kImportApplyUnroll));
    EXPECT_DOUBLE_EQ(params->GetSamplingRate(false), 24.0);
}
} // namespace
