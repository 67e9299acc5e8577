#include "plugin/export/VyxOrvExport.h"

#include "host/OrvScene.h"
#include "plugin/host/ClassDescs.h"
#include "plugin/host/ModuleDialogs.h"
#include "plugin/options/VyxOrvUserParams.h"
#include "platform/Registry.h"
#include "sdk/formats/vyx/ZVyxExporter.h"
#include "sdk/formats/vyx/ZVyxFormat.h"
#include "sdk/formats/vyx/ZVyxImporter.h"
#include "sdk/scene/ZVyxCamera.h"
#include "sdk/scene/ZVyxGlobalLightSettings.h"
#include "sdk/scene/ZVyxLight.h"
#include "sdk/scene/ZVyxNode.h"
#include "sdk/scene/ZVyxScene.h"
#include "sdk/scene/ZVyxSkeleton.h"
#include "tests/plugin/PluginSceneTest.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

namespace
{
using namespace vyxplugins_200602;
using namespace vyxplatform;


class Export : public vyxtest::PluginSceneTest
{
protected:
    orvhost::Interface* Host(const char* text = vyxtest::kTransferScene) { return LoadHost(text); }
    std::string LogText() const { return Log(kExportLogName); }
};

TEST_F(Export, SceneReadBackByTheSdk)
{
    orvhost::Interface* host = Host();
    VyxOrvExport exporter;
    ASSERT_EQ(exporter.DoExport(File().c_str(), nullptr, host, 1, 0), 1);
    ZVyxScene* scene = ReadBack(File());
    ZVyxNode* root = scene->GetRootNode();
    // No host Vyx_Root: a new one turns Z up into Y up at unit scale.
    ZVyxNode* vyxRoot = Find(root, "Vyx_Root");
    ASSERT_NE(vyxRoot, nullptr);
    EXPECT_EQ(ParentName(vyxRoot), std::string(root->GetNameWithoutPrefix().Buffer()));
    EXPECT_NEAR(vyxRoot->GetDefaultLclRotation().mData[0], -90.0, 1e-9);
    EXPECT_NEAR(vyxRoot->GetDefaultLclScaling().mData[0], 1.0, 1e-9);
    const struct
    {
        const char* node;
        const char* parent;
    } parents[] = {{"Helper", "Vyx_Root"}, {"Bone01", "Helper"},   {"Bone02", "Bone01"},
                   {"Leaf", "Helper"},     {"Camera01", "Vyx_Root"}, {"Spot01.Target", "Vyx_Root"}};
    for (const auto& p : parents)
        EXPECT_EQ(ParentName(Find(root, p.node)), p.parent) << p.node;

    // Bone02 sits at host (13, 2, 3): Y up it is (13, 3, -2).
    const ZgeTVector t = Find(root, "Bone02")->GetGlobalFromDefaultTake().GetT();
    EXPECT_NEAR(t.mData[0], 13.0, 1e-4);
    EXPECT_NEAR(t.mData[1], 3.0, 1e-4);
    EXPECT_NEAR(t.mData[2], -2.0, 1e-4);
    auto* bone = dynamic_cast<ZVyxSkeleton*>(Find(root, "Bone01")->GetNodeAttribute());
    ASSERT_NE(bone, nullptr);
    EXPECT_EQ(bone->GetSkeletonType(), ZVyxSkeleton::eLIMB_NODE);
    const ZVyxNodeAttribute* null = Find(root, "Helper")->GetNodeAttribute();
    EXPECT_TRUE(!null || null->GetAttributeType() == ZVyxNodeAttribute::eNULL);

    // Vertical field of view 45 degrees on a 4:3 render: 2 atan(tan(22.5) / (4/3)).
    auto* camera = dynamic_cast<ZVyxCamera*>(Find(root, "Camera01")->GetNodeAttribute());
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(camera->GetCameraProjectionType(), ZVyxCamera::ePERSPECTIVE);
    EXPECT_EQ(camera->GetApertureMode(), ZVyxCamera::eVERTICAL);
    EXPECT_NEAR(camera->GetDefaultFieldOfView(), 34.515877, 1e-4);
    EXPECT_TRUE(camera->GetViewFrustumNearFarPlane());
    EXPECT_NEAR(camera->GetNearPlane(), 10.0, 1e-4);
    EXPECT_NEAR(camera->GetFarPlane(), 4000.0, 1e-2);

    auto* light = dynamic_cast<ZVyxLight*>(Find(root, "Spot01")->GetNodeAttribute());
    ASSERT_NE(light, nullptr);
    EXPECT_EQ(light->GetLightType(), ZVyxLight::eSPOT);
    EXPECT_NEAR(light->GetDefaultConeAngle(), 35.0, 1e-4);
    EXPECT_NEAR(light->GetDefaultIntensity(), 150.0, 1e-4);
    ZVyxColor color;
    light->GetDefaultColor(color);
    EXPECT_NEAR(color.mGreen, 0.9, 1e-6);
    EXPECT_EQ(Find(root, "Spot01")->GetLookAtNode(), Find(root, "Spot01.Target"));

    // The VYX files carry no global light settings yet: the ambient colour is checked on the
    // scene built.
    const ZVyxColor ambient = exporter.GetScene()->GetGlobalLightSettings()->GetAmbientColor();
    EXPECT_NEAR(ambient.mRed, 0.2, 1e-6);
    EXPECT_NEAR(ambient.mBlue, 0.4, 1e-6);
    EXPECT_NEAR(ambient.mAlpha, 1.0, 1e-9);
    EXPECT_EQ(mCurrentTake, "Take 001");
}

// A host "Vyx_Root01" stands in for the root only when it already turns the scene Y up at the
// export's scale; clip planes follow the root's scale.
TEST_F(Export, HostRootRules)
{
    const char scene[] = R"(orvscene 1
node "Vyx_Root01" {
  controller 8197 0
  pos 0 0 0
  rot 0.70710677 0 0 0.70710677
  scale 1 1 1
  node "Cam" {
    controller 8197 0
    pos 0 0 0
    rot 0 0 0 1
    scale 1 1 1
    camera 0.7853982 0 0 0 1 10 4000
  }
}
)";
    const struct
    {
        double masterScale;
        bool newRoot;
        double near;
    } rows[] = {{1.0, false, 10.0}, {2.54, true, 25.4}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.masterScale);
        orvhost::Interface* host = Host(scene);
        GetVyxOrvUserParams()->SetMasterScale(row.masterScale, false);
        VyxOrvExport exporter;
        ASSERT_EQ(exporter.DoExport(File().c_str(), nullptr, host, 1, 0), 1);
        ZVyxScene* back = ReadBack(File());
        ZVyxNode* root = back->GetRootNode();
        EXPECT_EQ(Find(root, "Vyx_Root01"), nullptr);
        ZVyxNode* made = Find(root, "Vyx_Root");
        ASSERT_EQ(made != nullptr, row.newRoot);
        EXPECT_EQ(ParentName(Find(root, "Cam")), row.newRoot ? "Vyx_Root" : root->GetNameWithoutPrefix().Buffer());
        if (made) {
            EXPECT_NEAR(made->GetDefaultLclScaling().mData[1], 2.54, 1e-6);
            EXPECT_NEAR(made->GetDefaultLclRotation().mData[0], 0.0, 1e-4); // 90 - 90
        }
        auto* camera = dynamic_cast<ZVyxCamera*>(Find(root, "Cam")->GetNodeAttribute());
        ASSERT_NE(camera, nullptr);
        EXPECT_NEAR(camera->GetNearPlane(), row.near, 1e-4);
    }
}

TEST_F(Export, SelectionKeepsAncestorsAndPrunesLeaves)
{
    orvhost::Interface* host = Host();
    VyxOrvExport exporter;
    ASSERT_EQ(exporter.DoExport(File().c_str(), nullptr, host, 1, orvhost::kExportSelected), 1);
    ZVyxNode* root = ReadBack(File())->GetRootNode();
    for (const char* kept : {"Vyx_Root", "Helper", "Bone01", "Bone02"})
        EXPECT_NE(Find(root, kept), nullptr) << kept;
    for (const char* pruned : {"Leaf", "Camera01", "Spot01", "Spot01.Target"})
        EXPECT_EQ(Find(root, pruned), nullptr) << pruned;
}

// Warnings: a name ending in a blank is listed (entry 13); the dialog shows only when prompts
// are on and kShowWarnings is true.
TEST_F(Export, NamingWarningAndTheDialog)
{
    const char scene[] = "orvscene 1\nnode \"Box01 \" {\n}\n";
    for (bool show : {true, false}) {
        SCOPED_TRACE(show);
        orvhost::Interface* host = Host(scene);
        GetVyxOrvUserParams()->SetBool(kShowWarnings, show);
        QueueDialogAnswers({kExportDialog, {DialogAction(DialogAction::Press, IDOK)}});
        if (show) QueueDialogAnswers({kWarningsDialog, {DialogAction(DialogAction::Press, IDOK)}});
        VyxOrvExport exporter;
        EXPECT_EQ(exporter.DoExport(File().c_str(), nullptr, host, 0, 0), 1);
        EXPECT_NE(LogText().find("Box01 "), std::string::npos);
        EXPECT_TRUE(std::filesystem::exists(File()));
    }
}

// Only a name whose last character is a blank is listed, whatever its prefix or inner blanks.
TEST_F(Export, NamingWarningOnlyForATrailingBlank)
{
    const struct
    {
        const char* name;
        bool listed;
    } rows[] = {{"Box01 ", true}, {" ", true}, {"Model:: ", true}, {"Box01", false}, {"Box 01", false}, {"Box01\t", false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        std::filesystem::remove(mHome.Path() + "/state/vyx/orv70exp.log");
        orvhost::Interface* host = Host("orvscene 1\n");
        host->GetRootNode()->AddChild(std::make_unique<orvhost::INode>(row.name));
        VyxOrvExport exporter;
        ASSERT_EQ(exporter.DoExport(File().c_str(), nullptr, host, 1, 0), 1);
        EXPECT_EQ(LogText().find("Node naming") != std::string::npos, row.listed) << LogText();
    }
}

// Cancel in the export dialog writes no file and answers 1 (the user's choice, no failure for
// the host to report); a dialog that could not be shown, Abort in the warnings dialog and a
// failed write answer 0 and write no file. The log says why, and Cancel leaves the stored
// options as they were.
TEST_F(Export, AnswersOfCancelAbortAndFailedWrites)
{
    const char scene[] = "orvscene 1\nnode \"Box01 \" {\n}\n";
    orvhost::Interface* host = Host(scene);
    GetVyxOrvUserParams()->SetBool(kExportCameras, false);
    ResetVyxOrvUserParamsForTests(); // stored
    const struct
    {
        bool queued;
        int answer;
        const char* logged;
    } dialogRows[] = {{true, 1, "Cancelled in the export dialog: nothing was written."},
                      {false, 0, "The export dialog could not be shown: nothing was written."}};
    for (const auto& row : dialogRows) {
        SCOPED_TRACE(row.logged);
        if (row.queued)
            QueueDialogAnswers({kExportDialog,
                                {DialogAction(DialogAction::Check, 2046, 1), DialogAction(DialogAction::Press, IDCANCEL)}});
        VyxOrvExport exporter;
        EXPECT_EQ(exporter.DoExport(File().c_str(), nullptr, host, 0, 0), row.answer);
        EXPECT_FALSE(std::filesystem::exists(File()));
        EXPECT_NE(LogText().find(row.logged), std::string::npos) << LogText();
        ResetVyxOrvUserParamsForTests();
        EXPECT_FALSE(GetVyxOrvUserParams()->GetBool(kExportCameras));
        ResetHeadlessDialogs(); // the unanswered dialog was noted
    }
    {
        QueueDialogAnswers({kExportDialog, {DialogAction(DialogAction::Press, IDOK)}});
        QueueDialogAnswers({kWarningsDialog, {DialogAction(DialogAction::Press, IDCANCEL)}});
        VyxOrvExport exporter;
        EXPECT_EQ(exporter.DoExport(File().c_str(), nullptr, host, 0, 0), 0);
        EXPECT_FALSE(std::filesystem::exists(File()));
    }
    {
        // Prompts suppressed: the failure goes to the log, no dialog is asked for.
        const std::string bad = mHome.Path() + "/missing/folder/out.vyx";
        VyxOrvExport exporter;
        EXPECT_EQ(exporter.DoExport(bad.c_str(), nullptr, host, 1, 0), 0);
        // The log's last line names the format, the file and the writer's cause.
        EXPECT_NE(LogText().find("Export - The VYX file " + bad + " was not written: Unable to create file " + bad),
                  std::string::npos)
            << LogText();
    }
    {
        // The ASCII form has no escapes: a name holding a double quote fails the write, the
        // log says why, and no file is left.
        std::filesystem::remove(mHome.Path() + "/state/vyx/orv70exp.log");
        host->GetRootNode()->AddChild(std::make_unique<orvhost::INode>("Root \"one\""));
        GetVyxOrvUserParams()->SetBool(kAsciiVyx, true);
        VyxOrvExport exporter;
        EXPECT_EQ(exporter.DoExport(File().c_str(), nullptr, host, 1, 0), 0);
        GetVyxOrvUserParams()->SetBool(kAsciiVyx, false);
        EXPECT_NE(LogText().find("Export - The VYX file " + File() + " was not written: "), std::string::npos)
            << LogText();
        EXPECT_NE(LogText().find("double quote"), std::string::npos) << LogText();
        EXPECT_FALSE(std::filesystem::exists(File()));
    }
}

// kAsciiVyx makes VYX rows ASCII and leaves the other formats' rows alone.
TEST_F(Export, WriterRowOfAFileName)
{
    auto rowOf = [](const char* extension) {
        for (int i = 0; i < ZVyxExporter::GetWriterCount(); ++i)
            if (ZString(ZVyxExporter::GetWriterExtension(i)) == ZString(extension)) return i;
        return -1;
    };
    int asciiRow = -1;
    for (int i = 0; i < ZVyxExporter::GetWriterCount() && asciiRow < 0; ++i)
        if (ZVyxExporter::GetWriterFormat(i)->mVyxVersion == 6 &&
            ZVyxExporter::GetWriterFormat(i)->mEncoding == eVyxEncodingAscii)
            asciiRow = i;
    ASSERT_GE(asciiRow, 0);
    const struct
    {
        const char* name;
        int plain;
        int ascii;
    } rows[] = {{"scene.VYX", 0, asciiRow},         {"scene", 0, asciiRow},
                {"scene.obj", rowOf("obj"), rowOf("obj")}, {"scene.dae", rowOf("dae"), rowOf("dae")},
                {"scene.dxf", rowOf("dxf"), rowOf("dxf")}, {"scene.c3d", rowOf("c3d"), rowOf("c3d")}};
    for (const auto& row : rows) {
        EXPECT_EQ(VyxOrvExport::ChooseWriterIndex(row.name, false), row.plain) << row.name;
        EXPECT_EQ(VyxOrvExport::ChooseWriterIndex(row.name, true), row.ascii) << row.name;
    }
    // The written file follows: ASCII with the option, binary without.
    for (bool ascii : {false, true}) {
        orvhost::Interface* host = Host();
        GetVyxOrvUserParams()->SetBool(kAsciiVyx, ascii);
        VyxOrvExport exporter;
        ASSERT_EQ(exporter.DoExport(File().c_str(), nullptr, host, 1, 0), 1);
        std::ifstream in(File(), std::ios::binary);
        std::string head(18, '\0');
        in.read(head.data(), 18);
        EXPECT_EQ(head == "Veltrix VYX Binary", !ascii);
    }
}
} // namespace

namespace
{
using namespace vyxplugins_200602;
using namespace vyxplatform;

// The export dialog: Reset brings the export options back; in host edition 2 the skin, shape
// and Walkon boxes are disabled and their options cleared.
TEST_F(Export, DialogResetAndHostEdition)
{
    orvhost::Interface* host = Host("orvscene 1\n");
    VyxOrvUserParams* params = GetVyxOrvUserParams();
    params->SetBool(kExportCameras, false);
    QueueDialogAnswers({kExportDialog, {DialogAction(DialogAction::Press, 3), DialogAction(DialogAction::Press, IDOK)}});
    VyxOrvExport reset;
    EXPECT_EQ(reset.DoExport(File().c_str(), nullptr, host, 0, 0), 1);
    EXPECT_TRUE(params->GetBool(kExportCameras));

    host->SetAppID(2);
    params->SetBool(kExportSkins, true);
    bool disabled = false;
    QueueDialogAnswers({kExportDialog, {DialogAction(DialogAction::Press, IDCANCEL)}});
    // The dialog's state is read while it is open, through a procedure that wraps the real one.
    static bool* sDisabled = nullptr;
    sDisabled = &disabled;
    auto proc = [](HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) -> INT_PTR {
        const INT_PTR r = ExportDialogProc(dialog, message, wParam, lParam);
        if (message == WM_INITDIALOG)
            *sDisabled = !IsWindowEnabled(GetDlgItem(dialog, 1060)) && !IsWindowEnabled(GetDlgItem(dialog, 1050)) &&
                         !IsWindowEnabled(GetDlgItem(dialog, 1242));
        return r;
    };
    EXPECT_EQ(DialogBoxParamA(mModule, kExportDialog, nullptr, proc, reinterpret_cast<LPARAM>(params)), 0);
    EXPECT_TRUE(disabled);
    EXPECT_FALSE(params->GetBool(kExportSkins));
}

// Progress texts come in the order of the stages, and every start has its end.
TEST_F(Export, ProgressInOrder)
{
    orvhost::Interface* host = Host();
    host->progressLog.clear();
    VyxOrvExport exporter;
    ASSERT_EQ(exporter.DoExport(File().c_str(), nullptr, host, 1, 0), 1);
    const std::vector<std::string> expected = {"start VYXplugin File Export", "update 0 Initialisation.",
                                               "update 0 ", "update 15 Exporting Node Hierarchy.",
                                               "update 30 Exporting TRS Animation.", "update 45 Exporting Morphers.",
                                               "update 60 Exporting Envelopes.", "update 80 Writing VYX File.",
                                               "update 100 ", "end"};
    EXPECT_EQ(host->progressLog, expected);
    EXPECT_EQ(host->progressDepth, 0);
}
} // namespace

// The scaling warnings: every negatively scaled node, then every non-uniformly scaled node with
// children, each list in hierarchy order; a node of both kinds is in both lists.
TEST_F(Export, ScalingWarningsInOrder)
{
    const char scene[] = R"(orvscene 1
node "Wide" {
  controller 8197 0
  scale 1 2 1
  node "WideChild" {
  }
}
node "Flipped" {
  controller 8197 0
  scale -1 -1 -1
}
node "FlippedWide" {
  controller 8197 0
  scale 1 -1 2
  node "FlippedWideChild" {
  }
}
node "WideLeaf" {
  controller 8197 0
  scale 3 1 1
}
node "Tall" {
  controller 8197 0
  scale 1 1 4
  node "TallChild" {
  }
}
)";
    orvhost::Interface* host = Host(scene);
    VyxOrvExport exporter;
    ASSERT_EQ(exporter.DoExport(File().c_str(), nullptr, host, 1, 0), 1);
    // The warning lines of the log, each as its kind's first word and the node's name.
    std::istringstream log(LogText());
    std::string listed;
    for (std::string line; std::getline(log, line);) {
        const size_t kind = line.find("Export of ");
        const size_t name = line.rfind("Model::");
        if (kind != std::string::npos && name != std::string::npos && line.find("scale.") != std::string::npos)
            listed += line.substr(kind + 10, line.find(' ', kind + 10) - kind - 10) + " " + line.substr(name + 7) + "\n";
    }
    EXPECT_EQ(listed, "negative Flipped\nnegative FlippedWide\nnon Wide\nnon FlippedWide\nnon Tall\n");
}
