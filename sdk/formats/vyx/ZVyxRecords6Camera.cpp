// The camera fields of a VYX 6 model record, written and read: the vectors and the plain camera
// members; every other camera setting travels in the node's properties block.
#include "sdk/formats/vyx/ZVyxReader6.h"
#include "sdk/formats/vyx/ZVyxWriter6.h"
#include "sdk/io/IVyxObject.h"
#include "sdk/scene/ZVyxCamera.h"
#include "sdk/scene/ZVyxNode.h"

namespace vyxplugins_200602
{
namespace
{
void WriteCameraVector(IVyxObject* file, const char* name, const ZgeTVector& v)
{
    file->FieldWriteBegin(name);
    for (int k = 0; k < 3; ++k)
        file->FieldWriteD(v[k]);
    file->FieldWriteEnd();
}

void WriteCameraColor(IVyxObject* file, const char* name, const ZVyxColor& color)
{
    file->FieldWriteBegin(name);
    file->FieldWriteD(color.mRed);
    file->FieldWriteD(color.mGreen);
    file->FieldWriteD(color.mBlue);
    file->FieldWriteEnd();
}

// Three doubles into a point (fourth component 1); false, the point untouched, when missing.
bool ReadCameraVector(IVyxObject* file, const char* name, ZgeTVector& v)
{
    if (!file->FieldReadBegin(name)) return false;
    double d[3] = {0.0, 0.0, 0.0};
    file->FieldReadDoubles(d, 3);
    file->FieldReadEnd();
    v = ZgeTVector(d[0], d[1], d[2], 1.0);
    return true;
}
} // namespace

void ZVyxWriterVyx6::WriteCamera(ZVyxNode* node)
{
    ZVyxCamera* camera = node ? node->GetCamera() : nullptr;
    if (!camera) return;
    WriteTypeFlags(node->GetTypeFlags());
    mFile->FieldWriteNamedI("GeometryVersion", 124);
    WriteCameraVector(mFile, "Position", camera->GetPosition());
    WriteCameraVector(mFile, "Up", camera->GetUpVector());
    WriteCameraVector(mFile, "LookAt", camera->GetLookAt());
    mFile->FieldWriteNamedI("ShowInfoOnMoving", camera->GetShowInfoOnMoving() ? 1 : 0);
    mFile->FieldWriteNamedI("ShowAudio", camera->GetShowAudio() ? 1 : 0);
    WriteCameraColor(mFile, "AudioColor", camera->GetAudioColor());
    mFile->FieldWriteNamedD("CameraOrthoZoom", camera->GetOrthoZoom());
}

void ZVyxReaderVyx6::ReadCamera(ZVyxCamera* camera)
{
    mFile->FieldReadNamedI("Version", 0);
    ZgeTVector v;
    // Not on its node yet: the position reaches only the camera; the node's own fields hold it.
    if (ReadCameraVector(mFile, "Position", v)) camera->SetPosition(v);
    if (ReadCameraVector(mFile, "Up", v)) camera->SetUpVector(v);
    if (ReadCameraVector(mFile, "LookAt", v)) camera->SetLookAt(v);
    camera->SetShowInfoOnMoving(mFile->FieldReadNamedI("ShowInfoOnMoving", 1) != 0);
    camera->SetShowAudio(mFile->FieldReadNamedI("ShowAudio", 0) != 0);
    ZVyxColor audio(0.0, 1.0, 0.0, 1.0);
    if (mFile->FieldReadBegin("AudioColor"))
    {
        double rgb[3] = {0.0, 0.0, 0.0};
        mFile->FieldReadDoubles(rgb, 3);
        mFile->FieldReadEnd();
        audio = ZVyxColor(rgb[0], rgb[1], rgb[2], 1.0);
    }
    camera->SetAudioColor(audio);
    camera->SetOrthoZoom(mFile->FieldReadNamedD("CameraOrthoZoom", 1.0));
}
} // namespace vyxplugins_200602
