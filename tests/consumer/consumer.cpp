// Writes a curve into a VYX file in memory and reads it back, then exports a scene through the
// SDK manager's exporter and imports it again, all through the installed SDK.
#include "sdk/fcurve/ZFCurve.h"
#include "sdk/formats/motion/ZVyxMotionIO.h"
#include "sdk/formats/vyx/ZVyxExporter.h"
#include "sdk/formats/vyx/ZVyxFormat.h"
#include "sdk/formats/vyx/ZVyxImporter.h"
#include "sdk/io/ZVyx.h"
#include "sdk/scene/ZVyxNode.h"
#include "sdk/scene/ZVyxScene.h"
#include "sdk/scene/ZVyxSdkManager.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{
using namespace vyxplugins_200602;

// A file of this process in $TMPDIR (or /tmp), named by the stem.
std::string TempPath(const char* stem)
{
    const char* folder = std::getenv("TMPDIR");
    return std::string(folder && *folder ? folder : "/tmp") + "/" + stem + std::to_string(getpid()) + ".vyx";
}

// A scene of one node "Cube" exported as a binary VYX file and imported into a second scene.
bool SceneComesBack()
{
    RegisterStandardFormats();
    RegisterMotionFormats();
    const std::string path = TempPath("vyx_consumer_");
    ZVyxSdkManager* manager = ZVyxSdkManager::Create();
    ZVyxScene* scene = manager->CreateScene();
    scene->GetRootNode()->AddChild(manager->CreateNode("Cube"));
    ZVyxExporter* exporter = manager->CreateExporter();
    bool ok = exporter && exporter->Initialize(path.c_str());
    if (ok) exporter->SetFileFormat(0);
    ok = ok && exporter->Export(scene);
    ZVyxScene* back = manager->CreateScene();
    ZVyxImporter* importer = manager->CreateImporter();
    ok = ok && importer && importer->Initialize(path.c_str()) && importer->Import(back);
    ok = ok && back->GetRootNode()->GetChildCount() == 1 &&
         std::strcmp(back->GetRootNode()->GetChild(0)->GetName(), "Model::Cube") == 0;
    // The motion formats reached the importer's rows.
    const ZVyxFormatDescriptor* bvh = FindFormat("bvh");
    ok = ok && bvh && bvh->mMakeReader;
    std::printf("consumer: scene exported and imported: %s\n", ok ? "same" : "DIFFERENT");
    manager->Destroy();
    std::remove(path.c_str());
    return ok;
}

// Two children of the root named alike, written to a binary VYX file: both come back, each under
// a name of its own, and the exporter says under which.
bool NodesOfOneNameComeBack()
{
    const std::string path = TempPath("vyx_consumer_dup_");
    ZVyxSdkManager* manager = ZVyxSdkManager::Create();
    ZVyxScene* scene = manager->CreateScene();
    scene->GetRootNode()->AddChild(manager->CreateNode("Dup"));
    scene->GetRootNode()->AddChild(manager->CreateNode("Dup"));
    ZVyxExporter* exporter = manager->CreateExporter();
    bool ok = exporter && exporter->Initialize(path.c_str()) && exporter->Export(scene);
    ok = ok && exporter->GetMessageText().Find("Dup", 0) >= 0;
    ZVyxScene* back = manager->CreateScene();
    ZVyxImporter* importer = manager->CreateImporter();
    ok = ok && importer && importer->Initialize(path.c_str()) && importer->Import(back);
    ZVyxNode* root = back->GetRootNode();
    ok = ok && root->GetChildCount() == 2 &&
         std::strcmp(root->GetChild(0)->GetName(), root->GetChild(1)->GetName()) != 0;
    std::printf("consumer: nodes of one name exported and imported: %s\n", ok ? "all back" : "LOST");
    manager->Destroy();
    std::remove(path.c_str());
    return ok;
}
} // namespace

using namespace vyxplugins_200602_ZFCurve;
using vyxplugins_200602::ZVyx;

int main()
{
    ZFCurve curve;
    curve.SetValue(2.5f);
    for (int i = 0; i < 4; ++i)
    {
        ZTime t;
        t.SetSeconds(i * 0.5);
        curve.KeySet(i, t, float(i * i), KFCURVE_INTERPOLATION_LINEAR, 0);
    }
    std::vector<char> buffer(1 << 16);
    ZVyx out;
    if (!out.FileCreateMemory(buffer.data(), buffer.size(), true, false, nullptr)) return 1;
    curve.Store(out);
    if (!out.FileClose()) return 1;

    ZVyx in;
    ZFCurve back;
    if (!in.FileOpen(buffer.data(), static_cast<size_t>(out.GetWrittenSize()), true, true, nullptr) ||
        !back.RetrieveIfPresent(in))
        return 1;
    const bool same = back.KeyGetCount() == curve.KeyGetCount() && back.GetValue() == curve.GetValue() &&
                      back.KeyGetValue(3) == 9.0f;
    std::printf("consumer: %d keys, default %.2f read back: %s\n", back.KeyGetCount(), back.GetValue(),
                same ? "same" : "DIFFERENT");
    return same && SceneComesBack() && NodesOfOneNameComeBack() ? 0 : 1;
}
