// A material and a texture whose default take has not made its channels yet, or made them from
// what was set up meanwhile, are written by every exporter row as the same files, to the byte, as
// when the channels were made before they were set up.
#include "sdk/formats/collada/ZColladaFormat.h"
#include "sdk/formats/collada/ZVyxWriterCollada.h"
#include "sdk/formats/dxf/ZDxfFormat.h"
#include "sdk/formats/obj/ZObjFormat.h"
#include "sdk/formats/tsq/ZTsqFormat.h"
#include "sdk/formats/vyx/ZVyxExporter.h"
#include "sdk/scene/ZVyxMaterial.h"
#include "sdk/scene/ZVyxTexture.h"
#include "tests/support/FixedFormatClock.h"
#include "tests/support/FormatRows.h"
#include "tests/support/TempFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

using namespace vyxplugins_200602;

namespace
{
enum class LookChannels
{
    Waiting,   // never made
    MadeFirst, // made before the set-up
    MadeAfter  // made from what the set-up left
};

// A triangle whose material and texture are set up through their setters.
ZVyxScene* SceneWithLook(ZVyxSdkManager* manager, const std::string& image, LookChannels channels)
{
    ZVyxScene* scene = manager->CreateScene();
    vyxtest::AddTriangleNode(manager, scene);
    ZVyxMesh* mesh = vyxtest::FirstMesh(scene->GetRootNode());
    ZVyxMaterial* material = manager->CreateMaterial("Paint");
    ZVyxTexture* texture = manager->CreateTexture("Grain");
    const auto make = [&]
    {
        material->GetDefaultTakeNode()->GetCurveNode();
        texture->GetDefaultTakeNode()->GetCurveNode();
    };
    if (channels == LookChannels::MadeFirst) make();
    material->SetDiffuse(ZgeRGBVector(0.1, 0.45, 0.7));
    material->SetAmbientColor(ZVyxColor(0.3, 0.2, 0.1));
    material->SetSpecular(ZgeRGBVector(0.9, 0.9, 0.95));
    material->SetEmissive(ZgeRGBVector(0.05, 0.0, 0.01));
    material->SetOpacity(0.6);
    material->SetReflectivity(0.15);
    material->SetShininess(0.35);
    texture->SetFileName(image.c_str());
    texture->SetDefaultTranslation(0.1, 0.3);
    texture->SetDefaultRotation(0.0, 0.0, 12.5);
    texture->SetDefaultScale(2.0, 0.5);
    texture->SetDefaultAlpha(0.8);
    mesh->InitMaterialIndices(eALL_SAME);
    mesh->AddMaterial(material, 0);
    mesh->InitTextureIndices(eALL_SAME);
    mesh->AddTexture(texture, 0);
    if (channels == LookChannels::MadeAfter) make();
    return scene;
}

// Every file the row writes in an empty folder by name, and the export's refusal if any.
std::map<std::string, std::string> ExportRowFiles(ZVyxSdkManager* manager, ZVyxScene* scene,
                                                  const std::string& folder, int row)
{
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    std::map<std::string, std::string> files;
    ZVyxExporter exporter(manager);
    const std::string path = folder + "/look." + ZVyxExporter::GetWriterExtension(row);
    if (!exporter.Initialize(path.c_str())) return {{"status", "not initialised"}};
    exporter.SetFileFormat(row);
    if (!exporter.Export(scene)) files["status"] = exporter.GetStatusText() ? exporter.GetStatusText() : "?";
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        files[entry.path().filename().string()] = vyxtest::Slurp(entry.path().string());
    return files;
}
} // namespace

TEST(DeferredChannelsWrite, EveryWriterWritesAWaitingLookAsAMadeOne)
{
    vyxtest::TempHome home;
    vyxtest::FixedFormatClock clock;
    // A COLLADA document's stamps too: two writes a second apart would differ, and the row
    // would be passed over.
    SetColladaWriterClock([] { return std::time_t(1765717528); });
    for (void (*registerFormat)() :
         {&RegisterColladaFormat, &RegisterObjFormat, &RegisterDxfFormat, &RegisterTsqFormat})
        registerFormat();
    const std::string image = home.Path() + "/grain.png";
    vyxtest::Spill(image, "not really an image");
    const std::string folder = home.Path() + "/out";
    int compared = 0;
    for (int row = 0; row < ZVyxExporter::GetWriterCount(); ++row)
    {
        SCOPED_TRACE(ZVyxExporter::GetWriterDescription(row));
        // Made first twice, waiting, made after: a row whose files differ from one write to the
        // next (the encrypted one) shows nothing here.
        const LookChannels kinds[4] = {LookChannels::MadeFirst, LookChannels::MadeFirst,
                                       LookChannels::Waiting, LookChannels::MadeAfter};
        std::map<std::string, std::string> files[4];
        for (int i = 0; i < 4; ++i)
        {
            ZVyxSdkManager* manager = ZVyxSdkManager::Create();
            files[i] = ExportRowFiles(manager, SceneWithLook(manager, image, kinds[i]), folder, row);
            manager->Destroy();
        }
        if (files[0] != files[1]) continue;
        EXPECT_TRUE(files[2] == files[0]) << "waiting";
        EXPECT_TRUE(files[3] == files[0]) << "made after";
        compared += files[0].count("status") == 0;
    }
    // VYX 6 and 5 in both encodings, DXF, TSQ, OBJ and COLLADA at least.
    EXPECT_GE(compared, 8);
    SetColladaWriterClock(nullptr);
    RegisterStandardFormats();
}
