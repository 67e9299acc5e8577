/*
 * Gives a scene test a known start and end. SetUp renews the state that outlives a single test,
 * such as the host, the dialog answers and the export and import slots, and TearDown puts it back.
 * In between a test can load scene text into the host with LoadHost, have a file written to the
 * path from File, read it with ReadBack, and look at the result through Find, ParentName, the
 * current take and Log.
 */
#pragma once
// The fixture of the export and import tests: a private home (registry, logs, files), a fresh
// host, strict headless dialogs with the module's templates, the standard formats and an SDK
// manager for reading files back.
#include "host/HostApp.h"
#include "host/OrvScene.h"
#include "plugin/host/ClassDescs.h"
#include "plugin/host/ModuleDialogs.h"
#include "plugin/options/VyxOrvUserParams.h"
#include "platform/Registry.h"
#include "sdk/formats/motion/ZVyxMotionIO.h"
#include "sdk/formats/vyx/ZVyxFormat.h"
#include "sdk/formats/vyx/ZVyxImporter.h"
#include "sdk/scene/ZVyxNode.h"
#include "sdk/scene/ZVyxScene.h"
#include "sdk/scene/ZVyxSdkManager.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

namespace vyxtest
{
// A null over a two-bone chain, a target camera and a target spot light, Z up.
inline constexpr char kTransferScene[] = R"(orvscene 1
ambient 0.2 0.3 0.4
render 640 480
node "Helper" {
  controller 8197 0
  pos 1 2 3
  rot 0 0 0 1
  scale 1 1 1
  dummy 1 0.6 0.8 1
  node "Bone01" {
    controller 8197 0
    pos 0 0 0
    rot 0 0 0 1
    scale 1 1 1
    object 16 9069504 0
    node "Bone02" {
      controller 8197 0
      pos 12 0 0
      rot 0 0 0 1
      scale 1 1 1
      object 16 9069504 0
      selected
    }
  }
  node "Leaf" {
    controller 8197 0
    pos 0 0 1
    rot 0 0 0 1
    scale 1 1 1
  }
}
node "Camera01" {
  controller 8197 0
  pos 0 -100 50
  rot 0 0 0 1
  scale 1 1 1
  camera 0.7853982 1 0 0 1 10 4000
  target "Camera01.Target"
}
node "Camera01.Target" {
}
node "Spot01" {
  controller 8197 0
  pos 50 50 100
  rot 0 0 0 1
  scale 1 1 1
  light 1 1 1 0.9 0.8 1.5 30 40
  target "Spot01.Target"
}
node "Spot01.Target" {
}
)";

class PluginSceneTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Set before anything runs that may write a log, since Log later looks under this folder.
        setenv("XDG_STATE_HOME", (mHome.Path() + "/state").c_str(), 1);
        vyxplatform::RegSetStoreFile(nullptr);
        orvhost::ResetHostForTests();
        vyxplatform::ResetHeadlessDialogs();
        vyxplugins_200602::RegisterStandardFormats();
        vyxplugins_200602::RegisterMotionFormats();
        mModule = vyxplatform::CreateModuleHandle("vyx_orv.so");
        vyxplatform::SetModuleDialogs(mModule, vyxplugins_200602::kModuleDialogs,
                                      std::size(vyxplugins_200602::kModuleDialogs));
        // Both slots share the handle that has just received the templates. TearDown clears them
        // before it destroys the handle, so neither slot is left pointing at a dead one.
        vyxplugins_200602::ExportSlot().instance = mModule;
        vyxplugins_200602::ImportSlot().instance = mModule;
        mManager = vyxplugins_200602::ZVyxSdkManager::Create();
    }
    void TearDown() override
    {
        if (mManager) mManager->Destroy();
        // Has to come before the reset below, which clears the dialog state. googletest evaluates
        // the streamed message only on failure, so front() is not reached with an empty list.
        EXPECT_TRUE(vyxplatform::HeadlessFailures().empty()) << vyxplatform::HeadlessFailures().front();
        vyxplatform::ResetHeadlessDialogs();
        vyxplugins_200602::ExportSlot().instance = nullptr;
        vyxplugins_200602::ImportSlot().instance = nullptr;
        vyxplatform::DestroyModuleHandle(mModule);
        vyxplugins_200602::ResetVyxOrvUserParamsForTests();
        orvhost::ResetHostForTests();
        vyxplatform::RegSetStoreFile(nullptr);
        unsetenv("XDG_STATE_HOME");
    }
    // The one host with the scene of text.
    orvhost::Interface* LoadHost(const char* text)
    {
        orvhost::Interface* host = orvhost::GetCOREInterface();
        std::string error;
        // An ASSERT cannot be used in a function that returns a value, so after a failed read the
        // test goes on with whatever the host holds.
        EXPECT_TRUE(orvhost::ReadOrvScene(host, text, error)) << error;
        return host;
    }
    std::string File(const char* name = "out.vyx") const { return mHome.Path() + "/" + name; }
    // The file read back by the SDK's importer into a fresh scene.
    vyxplugins_200602::ZVyxScene* ReadBack(const std::string& path)
    {
        // The importer ends with this function, so the take name is copied into mCurrentTake
        // first. The scene was made by the manager and stays usable until TearDown.
        vyxplugins_200602::ZVyxImporter importer(mManager);
        vyxplugins_200602::ZVyxScene* scene = mManager->CreateScene();
        // Import runs only if Initialize succeeded; either failure reports the importer's status
        // text.
        EXPECT_TRUE(importer.Initialize(path.c_str()) && importer.Import(scene)) << importer.GetStatusText();
        mCurrentTake = importer.GetCurrentTakeName().Buffer();
        return scene;
    }
    static vyxplugins_200602::ZVyxNode* Find(vyxplugins_200602::ZVyxNode* node, const char* name)
    {
        // Searches depth first and tests the node before its children, so the topmost match on the
        // first matching branch wins. Names are compared without prefix, and the starting node
        // must not be null.
        if (node->GetNameWithoutPrefix() == vyxplugins_200602_ZBaselib::ZString(name)) return node;
        for (int i = 0; i < node->GetChildCount(); ++i)
            if (vyxplugins_200602::ZVyxNode* found = Find(node->GetChild(i), name)) return found;
        return nullptr;
    }
    static std::string ParentName(vyxplugins_200602::ZVyxNode* node)
    {
        vyxplugins_200602::ZVyxNode* parent = node ? node->GetParent() : nullptr;
        return parent ? parent->GetNameWithoutPrefix().Buffer() : "<none>";
    }
    // The collector's log of that name ("" when none was written).
    std::string Log(const char* name) const
    {
        std::ifstream in(mHome.Path() + "/state/vyx/" + name);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }

    // The folder is removed with the fixture object, after TearDown has run, so cleaning up can
    // still use the files in it.
    TempHome mHome;
    vyxplatform::HINSTANCE mModule = nullptr;
    vyxplugins_200602::ZVyxSdkManager* mManager = nullptr;
    std::string mCurrentTake;
};
} // namespace vyxtest
