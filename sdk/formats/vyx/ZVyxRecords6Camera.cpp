// The camera fields of a VYX 6 model record, written and read: the vectors and the plain camera
// members; every other camera setting travels in the node's properties block.
#include "sdk/formats/vyx/ZVyxCameraRecord5.h"
#include "sdk/formats/vyx/ZVyxReader6.h"
#include "sdk/formats/vyx/ZVyxWriter6.h"
#include "sdk/io/IVyxObject.h"
#include "sdk/scene/ZVyxCamera.h"
#include "sdk/scene/ZVyxNode.h"

namespace vyxplugins_200602
{
void ZVyxWriterVyx6::WriteCamera(ZVyxNode* node)
{
    ZVyxCamera* camera = node ? node->GetCamera() : nullptr;
    if (!camera) return;
    WriteTypeFlags(node->GetTypeFlags());
    mFile->FieldWriteNamedI("GeometryVersion", 124);
    WriteCameraVectors(*mFile, *camera);
    mFile->FieldWriteNamedI("ShowInfoOnMoving", camera->GetShowInfoOnMoving() ? 1 : 0);
    mFile->FieldWriteNamedI("ShowAudio", camera->GetShowAudio() ? 1 : 0);
    WriteCameraColorField(*mFile, "AudioColor", camera->GetAudioColor());
    mFile->FieldWriteNamedD("CameraOrthoZoom", camera->GetOrthoZoom());
}

void ZVyxReaderVyx6::ReadCamera(ZVyxCamera* camera)
{
    mFile->FieldReadNamedI("Version", 0);
    ReadCameraVectors(*mFile, *camera);
    camera->SetShowInfoOnMoving(mFile->FieldReadNamedI("ShowInfoOnMoving", 1) != 0);
    camera->SetShowAudio(mFile->FieldReadNamedI("ShowAudio", 0) != 0);
    ReadCameraAudioAndZoom(*mFile, *camera);
}
} // namespace vyxplugins_200602
