// The front ends as a program using the SDK meets them, through the installed headers only:
// nodes of one name, takes after an import, the exporter's and importer's own password, the row
// a file name asks for, statuses and the reader's warnings.
#include "sdk/formats/vyx/ZStreamOptionsVyx.h"
#include "sdk/formats/vyx/ZVyxExporter.h"
#include "sdk/formats/vyx/ZVyxFormat.h"
#include "sdk/formats/vyx/ZVyxImporter.h"
#include "sdk/scene/ZVyxNode.h"
#include "sdk/scene/ZVyxScene.h"
#include "sdk/scene/ZVyxSdkManager.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

using namespace vyxplugins_200602;
using namespace vyxplugins_200602_ZBaselib;

namespace
{
class CallerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RegisterStandardFormats();
        mManager = ZVyxSdkManager::Create();
    }
    void TearDown() override { mManager->Destroy(); }
    std::string Path(const char* name) const { return mHome.Path() + "/" + name; }
    // Exports through a new exporter; row -1 leaves the row to the exporter.
    bool Export(ZVyxScene* scene, const std::string& path, int row, ZVyxExporter** kept = nullptr)
    {
        ZVyxExporter* exporter = mManager->CreateExporter();
        if (kept) *kept = exporter;
        if (!exporter->Initialize(path.c_str())) return false;
        if (row >= 0) exporter->SetFileFormat(row);
        return exporter->Export(scene);
    }
    ZVyxScene* Import(const std::string& path)
    {
        ZVyxScene* scene = mManager->CreateScene();
        ZVyxImporter* importer = mManager->CreateImporter();
        return importer->Initialize(path.c_str()) && importer->Import(scene) ? scene : nullptr;
    }
    vyxtest::TempHome mHome;
    ZVyxSdkManager* mManager = nullptr;
};
} // namespace

// Two children of the root named alike, the second one moved and with a child of its own: both
// come back, each with what it held, and the caller's scene keeps its names.
TEST_F(CallerTest, NodesOfOneNameAllComeBack)
{
    for (int row : {0, 1})
    {
        SCOPED_TRACE(row);
        ZVyxScene* scene = mManager->CreateScene();
        ZVyxNode* first = mManager->CreateNode("Dup");
        ZVyxNode* second = mManager->CreateNode("Dup");
        ASSERT_TRUE(scene->GetRootNode()->AddChild(first));
        ASSERT_TRUE(scene->GetRootNode()->AddChild(second));
        ASSERT_TRUE(second->AddChild(mManager->CreateNode("Leaf")));
        second->SetDefaultLclTranslation(ZgeTVector(1.0, 2.0, 3.0, 0.0));
        const std::string path = Path("dup.vyx");
        ZVyxExporter* exporter = nullptr;
        ASSERT_TRUE(Export(scene, path, row, &exporter)) << exporter->GetStatusText();
        EXPECT_STREQ(first->GetName(), second->GetName());
        // The caller hears under which name the second was written.
        EXPECT_NE(exporter->GetMessageText().Find("Dup", 0), -1) << exporter->GetMessageText().Buffer();

        ZVyxScene* back = Import(path);
        ASSERT_NE(back, nullptr);
        ZVyxNode* root = back->GetRootNode();
        ASSERT_EQ(root->GetChildCount(), 2);
        EXPECT_STRNE(root->GetChild(0)->GetName(), root->GetChild(1)->GetName());
        EXPECT_EQ(root->GetChild(0)->GetChildCount(), 0);
        ASSERT_EQ(root->GetChild(1)->GetChildCount(), 1);
        EXPECT_NE(std::strstr(root->GetChild(1)->GetChild(0)->GetName(), "Leaf"), nullptr);
        const ZgeTVector moved = root->GetChild(1)->GetDefaultLclTranslation();
        EXPECT_DOUBLE_EQ(moved[0], 1.0);
        EXPECT_DOUBLE_EQ(moved[1], 2.0);
        EXPECT_DOUBLE_EQ(moved[2], 3.0);
        EXPECT_DOUBLE_EQ(root->GetChild(0)->GetDefaultLclTranslation()[0], 0.0);
    }
}

// The take an import made current can be made current again; a take no node has fails and
// changes nothing, neither the scene's current take nor any node's.
TEST_F(CallerTest, SettingATakeAfterAnImport)
{
    ZVyxScene* scene = mManager->CreateScene();
    ASSERT_TRUE(scene->GetRootNode()->AddChild(mManager->CreateNode("Walker")));
    ASSERT_TRUE(scene->CreateTake("Walk"));
    ASSERT_TRUE(scene->SetCurrentTake("Walk"));
    const std::string path = Path("take.vyx");
    ASSERT_TRUE(Export(scene, path, 0));

    ZVyxScene* back = Import(path);
    ASSERT_NE(back, nullptr);
    const std::string current = back->GetCurrentTakeName();
    ASSERT_EQ(current, "Walk");
    EXPECT_TRUE(back->SetCurrentTake(current.c_str())) << back->GetError().GetErrorText();
    ZVyxNode* walker = back->GetRootNode()->GetChild(0);
    ASSERT_NE(walker, nullptr);
    const int before = walker->GetCurrentTakeNodeIndex();

    EXPECT_FALSE(back->SetCurrentTake("Run"));
    EXPECT_EQ(std::string(back->GetCurrentTakeName()), "Walk");
    EXPECT_EQ(walker->GetCurrentTakeNodeIndex(), before);
}

// The exporter's password protects the file it writes, and the importer's opens it, also after
// the take list was asked for; a row whose files hold no password refuses to write one.
TEST_F(CallerTest, PasswordsSetOnTheFrontEndsApply)
{
    ZVyxScene* scene = mManager->CreateScene();
    ASSERT_TRUE(scene->GetRootNode()->AddChild(mManager->CreateNode("Safe")));
    const std::string path = Path("locked.vyx");
    ZVyxExporter* exporter = mManager->CreateExporter();
    ASSERT_TRUE(exporter->Initialize(path.c_str()));
    exporter->SetPassword("secret");
    ASSERT_TRUE(exporter->Export(scene)) << exporter->GetStatusText();

    EXPECT_EQ(Import(path), nullptr);
    ZVyxImporter* importer = mManager->CreateImporter();
    ASSERT_TRUE(importer->Initialize(path.c_str()));
    EXPECT_FALSE(importer->Import(mManager->CreateScene()));
    EXPECT_EQ(importer->GetStatusCode(), ZVyxIO::ePasswordError);
    for (bool askTakes : {false, true})
    {
        SCOPED_TRACE(askTakes);
        ASSERT_TRUE(importer->Initialize(path.c_str()));
        importer->SetPassword("secret");
        if (askTakes) importer->GetTakeCount();
        ZVyxScene* back = mManager->CreateScene();
        ASSERT_TRUE(importer->Import(back)) << importer->GetStatusText();
        EXPECT_EQ(back->GetRootNode()->GetChildCount(), 1);
    }

    // ASCII, asked through the exporter or through options: refused, nothing written.
    for (bool throughOptions : {false, true})
    {
        SCOPED_TRACE(throughOptions);
        const std::string plain = Path("plain.vyx");
        ZVyxExporter* ascii = mManager->CreateExporter();
        ASSERT_TRUE(ascii->Initialize(plain.c_str()));
        ascii->SetFileFormatBinary(false);
        ZStreamOptionsVyx* options = nullptr;
        if (throughOptions)
        {
            options = static_cast<ZStreamOptionsVyx*>(ascii->CreateStreamOptions());
            ASSERT_NE(options, nullptr);
            options->SetPasswordEnabled(true);
            options->SetPassword("secret");
        }
        else
            ascii->SetPassword("secret");
        EXPECT_FALSE(ascii->Export(scene, options));
        EXPECT_EQ(ascii->GetStatusCode(), ZVyxIO::ePasswordError);
        EXPECT_NE(std::strstr(ascii->GetStatusText(), "cannot hold a password"), nullptr) << ascii->GetStatusText();
        EXPECT_EQ(Import(plain), nullptr);
        ZVyxIO::DestroyStreamOptions(options);
    }
}

// With no row chosen the file name's extension picks it; a name no row takes is refused with
// the extensions they take. No file other than the one named is ever written.
TEST_F(CallerTest, TheFileNamedIsTheFileWritten)
{
    ZVyxScene* scene = mManager->CreateScene();
    ASSERT_TRUE(scene->GetRootNode()->AddChild(mManager->CreateNode("Named")));
    struct Case
    {
        const char* name;
        const char* extension; // of the row taken; null: refused
    };
    for (const Case& c : {Case{"a.dae", "dae"}, Case{"b.OBJ", "obj"}, Case{"c.vyx", "vyx"}, Case{"d.xyz", nullptr},
                          Case{"noextension", nullptr}})
    {
        SCOPED_TRACE(c.name);
        const std::string path = Path(c.name);
        ZVyxExporter* exporter = nullptr;
        const bool written = Export(scene, path, -1, &exporter);
        EXPECT_NE(access((path + ".vyx").c_str(), F_OK), 0);
        if (c.extension)
        {
            EXPECT_STREQ(ZVyxExporter::GetWriterExtension(exporter->GetFileFormat()), c.extension);
            EXPECT_EQ(access(path.c_str(), F_OK) == 0, written) << exporter->GetStatusText();
            continue;
        }
        EXPECT_FALSE(written);
        EXPECT_EQ(exporter->GetStatusCode(), ZVyxIO::eFileNotCreated);
        EXPECT_NE(std::strstr(exporter->GetStatusText(), "vyx, dxf, tsq, obj, dae"), nullptr) << exporter->GetStatusText();
        EXPECT_NE(access(path.c_str(), F_OK), 0);
    }
}

// A success leaves no failure of an earlier call behind (-1, no text); every failure leaves its
// code and a text that says what failed.
TEST_F(CallerTest, StatusesTellOfTheLastCall)
{
    ZVyxScene* scene = mManager->CreateScene();
    ASSERT_TRUE(scene->GetRootNode()->AddChild(mManager->CreateNode("Told")));
    const std::string path = Path("told.vyx");
    ZVyxExporter* exporter = mManager->CreateExporter();
    exporter->SetFileFormat(1); // no file name yet
    EXPECT_EQ(exporter->GetStatusCode(), ZVyxIO::eUninitializedFilename);
    ASSERT_TRUE(exporter->Initialize(path.c_str()));
    ASSERT_TRUE(exporter->Export(scene));
    EXPECT_EQ(exporter->GetStatusCode(), -1);
    EXPECT_STREQ(exporter->GetStatusText(), "");

    ZVyxImporter* importer = mManager->CreateImporter();
    for (const char* name : {"missing.vyx", "other.xyz", "noextension"})
    {
        SCOPED_TRACE(name);
        int format = 0, major = 0, minor = 0, revision = 0;
        EXPECT_FALSE(importer->DetectFileFormat(Path(name).c_str(), format, major, minor, revision));
        EXPECT_EQ(importer->GetStatusCode(), ZVyxIO::eFileNotOpened);
        EXPECT_STRNE(importer->GetStatusText(), "");
    }
    EXPECT_FALSE(importer->Initialize(Path("missing.vyx").c_str()));
    EXPECT_NE(importer->GetStatusCode(), -1);
    ASSERT_TRUE(importer->Initialize(path.c_str()));
    EXPECT_EQ(importer->GetStatusCode(), -1);
    ASSERT_TRUE(importer->Import(mManager->CreateScene()));
    EXPECT_EQ(importer->GetStatusCode(), -1);
    EXPECT_STREQ(importer->GetStatusText(), "");
}

// What a VYX read skipped reaches the caller as the importer's message text.
TEST_F(CallerTest, ReadWarningsReachTheImporter)
{
    ZVyxScene* scene = mManager->CreateScene();
    ASSERT_TRUE(scene->GetRootNode()->AddChild(mManager->CreateNode("Held")));
    const std::string path = Path("warned.vyx");
    ASSERT_TRUE(Export(scene, path, 1));
    std::ifstream in(path);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string link = "\"Model::Held\", \"Model::Scene\"";
    const size_t at = text.find(link);
    ASSERT_NE(at, std::string::npos);
    text.replace(at, link.size(), "\"Model::Ghost\", \"Model::Scene\"");
    std::ofstream(path, std::ios::trunc) << text;

    ZVyxImporter* importer = mManager->CreateImporter();
    ASSERT_TRUE(importer->Initialize(path.c_str()));
    ASSERT_TRUE(importer->Import(mManager->CreateScene())) << importer->GetStatusText();
    EXPECT_NE(importer->GetMessageText().Find("Model::Ghost", 0), -1) << importer->GetMessageText().Buffer();
}
