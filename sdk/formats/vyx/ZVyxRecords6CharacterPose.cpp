// Character poses written and read side by side. The pose's scene sits inside the "PoseScene"
// block in the VYX 5 layout, whichever version the surrounding file has.
#include "sdk/formats/vyx/ZVyxRecords6CharacterPose.h"

#include "sdk/character/ZVyxCharacterPose.h"
#include "sdk/formats/vyx/ZStreamOptionsVyx.h"
#include "sdk/formats/vyx/ZVyxReader5.h"
#include "sdk/formats/vyx/ZVyxWriter5.h"
#include "sdk/io/IVyxObject.h"
#include "sdk/scene/ZVyxNode.h"
#include "sdk/scene/ZVyxScene.h"

#include <cstring>

namespace vyxplugins_200602
{
using namespace vyxplugins_200602_ZBaselib;

namespace
{
// What a pose scene leaves out, on write and on read: geometry, materials, textures, shapes,
// gobos, pivots, animation and global settings.
constexpr int kPoseSceneOptionsOff[] = {
    ZStreamOptionsVyx::eGeometry, ZStreamOptionsVyx::eMaterials, ZStreamOptionsVyx::eTextures,
    ZStreamOptionsVyx::eShapes,   ZStreamOptionsVyx::eGobos,     ZStreamOptionsVyx::ePivots,
    ZStreamOptionsVyx::eAnimation, ZStreamOptionsVyx::eGlobalSettings};

// The character every pose holds, named as the pose itself names it.
const char* const kPoseSceneCharacter = "PoseCharacter";

void PoseSceneOptions(ZStreamOptionsVyx& options, bool write)
{
    for (int option : kPoseSceneOptionsOff)
        options.SetOption(option, false);
    // Media of a pose's scene are never embedded.
    if (write) options.SetOption(ZStreamOptionsVyx::eEmbedMedia, false);
}

void UnregisterObject(IVyxObject& file, ZVyxObject* object)
{
    if (!object) return;
    if (ZObject* handler = object->GetPropertyHandler()) file.UnregisterObject(handler);
    file.UnregisterObject(object);
}

// The nested read registers the pose scene's objects in the file's registry under the names the
// surrounding scene uses too; they leave it again so later lookups find the surrounding scene.
void UnregisterPoseScene(IVyxObject& file, ZVyxScene& poseScene, ZVyxScene& scene)
{
    ZDynamicArrayTemplate<ZVyxNode*> nodes(16);
    poseScene.FillNodeArray(nodes);
    for (ZVyxNode* node : nodes)
        UnregisterObject(file, node);
    UnregisterObject(file, poseScene.GetRootNode());
    for (int i = 0; i < poseScene.GetCharacterCount(); ++i)
        UnregisterObject(file, poseScene.GetCharacter(i));
    for (int i = 0; i < poseScene.GetControlSetPlugCount(); ++i)
        UnregisterObject(file, poseScene.GetControlSetPlug(i));
    ZVyxNode* root = scene.GetRootNode();
    if (root && !file.FindObject("Model::Scene") && root->GetPropertyHandler())
        file.RegisterObject("Model::Scene", root->GetPropertyHandler());
}

bool ImportPoseScene(IVyxObject& file, ZVyxSdkManager* manager, ZVyxScene& scene, ZVyxCharacterPose& pose,
                     ZStringList& warnings)
{
    ZVyxScene* poseScene = pose.GetScene();
    if (!poseScene) return false;
    // The pose is made with a blank character; the one the file holds, of the same name, takes
    // its place.
    while (poseScene->GetCharacterCount() > 0)
        poseScene->DestroyCharacter(0);
    ZStreamOptionsVyx options;
    PoseSceneOptions(options, false);
    const bool legacyProperties = file.UsesLegacyProperties();
    ZVyxReaderVyx reader(manager);
    const bool ok = reader.Read(poseScene, &options, &file);
    file.SetLegacyProperties(legacyProperties);
    UnregisterPoseScene(file, *poseScene, scene);
    for (int i = 0; i < reader.GetWarningCount(); ++i)
    {
        ZString line(pose.GetName());
        line += ": ";
        line += reader.GetWarning(i);
        warnings.Add(line.Buffer());
    }
    if (!ok)
    {
        ZString line("Character pose dropped, its scene could not be read: ");
        line += pose.GetName();
        line += ": ";
        line += reader.GetStatusText();
        warnings.Add(line.Buffer());
        return false;
    }
    if (poseScene->GetCharacterCount() == 0) poseScene->CreateCharacter(kPoseSceneCharacter);
    return true;
}
} // namespace

void WriteCharacterPoseRecords(IVyxObject& file, ZVyxSdkManager* manager, ZVyxScene& scene, bool vyx6)
{
    for (int i = 0; i < scene.GetCharacterPoseCount(); ++i)
    {
        auto* pose = static_cast<ZVyxCharacterPose*>(scene.GetCharacterPose(i));
        if (!pose || !pose->GetScene()) continue;
        file.FieldWriteBegin("Pose");
        file.FieldWriteS(pose->GetName());
        if (vyx6) file.FieldWriteS("CharacterPose");
        file.FieldWriteBlockBegin();
        file.FieldWriteNamedS("Type", "CharacterPose");
        file.FieldWriteBegin("PoseScene");
        file.FieldWriteBlockBegin();
        ZStreamOptionsVyx options;
        PoseSceneOptions(options, true);
        // A pose scene that cannot be written leaves its block short; the file stays readable.
        ZVyxWriterVyx writer(manager);
        writer.Write(pose->GetScene(), &options, &file);
        file.FieldWriteBlockEnd();
        file.FieldWriteEnd();
        file.FieldWriteBlockEnd();
        file.FieldWriteEnd();
    }
}

void ReadCharacterPoseScene(IVyxObject& file, ZVyxSdkManager* manager, ZVyxScene& scene, const char* name,
                            ZStringList& warnings)
{
    if (!file.FieldReadBegin("PoseScene")) return;
    if (file.FieldReadBlockBegin())
    {
        // Writers put no pose inside a pose's scene; a file that does is refused at that level,
        // which also bounds the nesting of readers.
        const int index = scene.IsCharacterPoseScene() ? -1 : scene.CreateCharacterPose(name);
        auto* pose = index >= 0 ? static_cast<ZVyxCharacterPose*>(scene.GetCharacterPose(index)) : nullptr;
        if (scene.IsCharacterPoseScene())
        {
            ZString line("Character pose inside a character pose's scene refused (poses nest one level): ");
            line += name ? name : "";
            warnings.Add(line.Buffer());
        }
        else if (pose && !ImportPoseScene(file, manager, scene, *pose, warnings))
            scene.DestroyCharacterPose(index);
        file.FieldReadBlockEnd();
    }
    file.FieldReadEnd();
}
} // namespace vyxplugins_200602
