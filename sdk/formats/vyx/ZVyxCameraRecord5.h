#pragma once
// The camera record of VYX 5 files, written and read: every camera setting as a field, for the
// cameras of model records and the producer cameras of the "Settings" block; and the fields the
// VYX 6 camera fields share with it. The file is
// positioned inside the record's block; the frame that calls these owns everything around it.
#include "sdk/base/ZString.h"

namespace vyxplugins_200602
{
class IVyxObject;
class ZVyxCamera;
class ZVyxColor;

// "FormatName" texts: "Custom" for 0, 9 (128 by 128) and any value outside the table; on read,
// the index of a text (9 for "128x128"), 0 for any other text.
const char* GetCameraFormatFieldName(int format);
int GetCameraFormatFromFieldName(const char* name);
// "ApertureFormat" texts: "Custom" for 0 and any value outside 1 to 11; on read, 1 to 11 for the
// table's texts, 4 for an empty text or none, 0 for any other.
const char* GetCameraApertureFieldName(int format);
int GetCameraApertureFromFieldName(const char* name);
// "DisplayMode": bit 0 "FitImage", bit 1 "Center", bit 2 "KeepRatio", bit 3 "Crop".
int GetCameraDisplayMode(const ZVyxCamera& camera);
void SetCameraDisplayMode(ZVyxCamera& camera, int mode);

// Fields both forms share: "Position", "Up" and "LookAt" (each read only when present); a colour
// as three doubles; "AudioColor" (green when missing) and "CameraOrthoZoom" (1 when missing).
void WriteCameraVectors(IVyxObject& file, const ZVyxCamera& camera);
void ReadCameraVectors(IVyxObject& file, ZVyxCamera& camera);
void WriteCameraColorField(IVyxObject& file, const char* name, const ZVyxColor& color);
void ReadCameraAudioAndZoom(IVyxObject& file, ZVyxCamera& camera);

// The VYX 5 record: "Type" "Camera" first unless omitted (producer cameras), then the settings.
void WriteCameraVyx5(IVyxObject& file, const ZVyxCamera& camera, bool omitType);
// Reads the record into the camera: the vectors, the audio colour and the orthographic zoom
// always; everything else only from files of the legacy property layout (the newer layout
// carries it in the properties block). The background texture name of records before version
// 200 goes to backgroundTexture, for the frame to resolve against the scene's textures.
void ReadCameraVyx5(IVyxObject& file, ZVyxCamera& camera, bool legacyLayout,
                    vyxplugins_200602_ZBaselib::ZString* backgroundTexture);
} // namespace vyxplugins_200602
