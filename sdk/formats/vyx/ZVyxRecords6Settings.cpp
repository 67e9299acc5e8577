// The "Version5" block of a VYX 6 file, written and read: the global light, time and camera
// settings in the records both VYX forms share; and the generic-node records of "Objects".
#include "sdk/formats/vyx/ZStreamOptionsVyx.h"
#include "sdk/formats/vyx/ZVyxGlobalSettingsBlocks.h"
#include "sdk/formats/vyx/ZVyxReader6.h"
#include "sdk/formats/vyx/ZVyxWriter6.h"
#include "sdk/io/IVyxObject.h"
#include "sdk/scene/ZVyxGlobalCameraSettings.h"
#include "sdk/scene/ZVyxGlobalLightSettings.h"
#include "sdk/scene/ZVyxGlobalTimeSettings.h"
#include "sdk/scene/ZVyxScene.h"
#include "sdk/scene/ZVyxSdkManager.h"
#include "sdk/scene/ZVyxVideo.h"

namespace vyxplugins_200602
{
using namespace vyxplugins_200602_ZBaselib;

// Writes and reads generic nodes, one record per node, and the scene-wide light, time and camera
// settings. The settings methods hand each settings object to shared record functions, light
// first, then time, then camera, and pass over an object the scene does not have. ReadVersion5
// opens the enclosing field and block itself and then calls ReadGlobalSettingsRecords, while
// WriteVersion5Settings writes at whatever position its caller has opened. Each field or block
// begun here is ended on the same path, which keeps the nesting of the file matched.
void ZVyxWriterVyx6::WriteGenericNodes(ZVyxScene* scene)
{
    for (int i = 0; i < scene->GetGenericNodeCount(); ++i)
    {
        ZVyxTakeNodeContainer* node = scene->GetGenericNode(i);
        if (!node) continue;
        mFile->FieldWriteBegin("GenericNode");
        mFile->FieldWriteS(node->GetName());
        mFile->FieldWriteS(node->GetTypeName());
        mFile->FieldWriteBlockBegin();
        mFile->FieldWriteNamedI("Version", 100);
        ZDynamicArrayTemplate<ZProperty*> properties(16);
        node->GetPropertyList(properties);
        mFile->WriteProperties(properties);
        mFile->FieldWriteBlockEnd();
        mFile->FieldWriteEnd();
    }
}

void ZVyxReaderVyx6::ReadGenericNodeObject(ZVyxScene* scene, const char* name)
{
    // The node is made from the name alone; when none comes back, the record's properties stay
    // unread and nothing is registered.
    ZVyxGenericNode* node = mManager->CreateGenericNode(name);
    if (!node) return;
    // Only read past: the value changes nothing below.
    mFile->FieldReadNamedI("Version", 100);
    ZDynamicArrayTemplate<ZProperty*> properties(16);
    node->GetPropertyList(properties);
    mFile->ReadProperties(properties, node->GetPropertyHandler());
    node->CreatePropertyHandles();
    // The scene and the name registry get the node only after its properties are read.
    scene->AddGenericNode(node);
    Register(name, node);
}

void ZVyxWriterVyx6::WriteVersion5Settings(ZVyxScene* scene)
{
    if (ZVyxGlobalLightSettings* lights = scene->GetGlobalLightSettings())
    {
        WriteAmbientRenderSettings(*mFile, *lights);
        WriteFogOptions(*mFile, *lights);
        WriteShadowPlanes(*mFile, *lights);
    }
    if (ZVyxGlobalTimeSettings* time = scene->GetGlobalTimeSettings())
    {
        mFile->FieldWriteBegin("Settings");
        mFile->FieldWriteBlockBegin();
        WriteTimeSettingFields(*mFile, *time, EVyxSettingsForm::eVyx6);
        mFile->FieldWriteBlockEnd();
        mFile->FieldWriteEnd();
    }
    if (ZVyxGlobalCameraSettings* cameras = scene->GetGlobalCameraSettings())
        WriteRendererSetting(*mFile, *cameras);
}

void ZVyxReaderVyx6::ReadVersion5(ZVyxScene* scene)
{
    // Without options both parts are read.
    const bool settings = !mOptions || mOptions->GetOption(ZStreamOptionsVyx::eGlobalSettings);
    const bool gobos = !mOptions || mOptions->GetOption(ZStreamOptionsVyx::eGobos);
    // With both options off the field is never opened, so no matching end is due. With only gobos
    // wanted, the block is still entered but the settings records are left alone.
    if ((!settings && !gobos) || !mFile->FieldReadBegin("Version5")) return;
    if (mFile->FieldReadBlockBegin())
    {
        if (settings) ReadGlobalSettingsRecords(scene);
        if (gobos && mFile->FieldReadBegin("GoboManager"))
        {
            if (mFile->FieldReadBlockBegin())
            {
                ReadGobos(*mFile, *scene);
                mFile->FieldReadBlockEnd();
            }
            mFile->FieldReadEnd();
        }
        mFile->FieldReadBlockEnd();
    }
    mFile->FieldReadEnd();
}

void ZVyxReaderVyx6::ReadGlobalSettingsRecords(ZVyxScene* scene)
{
    if (ZVyxGlobalLightSettings* lights = scene->GetGlobalLightSettings())
    {
        // Cleared first, so that light values the scene held before do not survive where the
        // records set none.
        lights->RestoreDefaultSettings();
        ReadAmbientRenderSettings(*mFile, *lights);
        ReadFogOptions(*mFile, *lights);
        ReadShadowPlanes(*mFile, *lights);
    }
    if (ZVyxGlobalTimeSettings* time = scene->GetGlobalTimeSettings()) ReadTimeSettings(*mFile, *time);
    if (ZVyxGlobalCameraSettings* cameras = scene->GetGlobalCameraSettings()) ReadRendererSetting(*mFile, *cameras);
}
} // namespace vyxplugins_200602
