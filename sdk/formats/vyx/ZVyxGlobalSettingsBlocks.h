#pragma once
// The global settings records of both VYX writers and readers: ambient light, fog, shadow planes,
// the time settings and the renderer setting. Each works at the file's current position, in its
// open field list; VYX 6 keeps them in its "Version5" block, VYX 5 at the top level.
#include "sdk/io/ZVyx.h"

namespace vyxplugins_200602
{
class ZVyxGlobalCameraSettings;
class ZVyxGlobalLightSettings;
class ZVyxGlobalTimeSettings;
class ZVyxScene;

// The VYX 5 time fields carry the legacy "TimeMode" code beside "FrameRate".
enum class EVyxSettingsForm
{
    eVyx5,
    eVyx6
};

void WriteAmbientRenderSettings(ZVyx& file, const ZVyxGlobalLightSettings& lights);
void WriteFogOptions(ZVyx& file, const ZVyxGlobalLightSettings& lights);
// Nothing when the settings hold no shadow plane.
void WriteShadowPlanes(ZVyx& file, ZVyxGlobalLightSettings& lights);
// The time fields of a "Settings" block (the VYX 5 writer puts its producer cameras before them).
void WriteTimeSettingFields(ZVyx& file, ZVyxGlobalTimeSettings& time, EVyxSettingsForm form);
void WriteRendererSetting(ZVyx& file, const ZVyxGlobalCameraSettings& cameras);

// Each reads its record when the field list holds it with a block; missing fields keep the
// defaults of the reading rules.
void ReadAmbientRenderSettings(ZVyx& file, ZVyxGlobalLightSettings& lights);
void ReadFogOptions(ZVyx& file, ZVyxGlobalLightSettings& lights);
// The planes go first, whether or not the file has the record.
void ReadShadowPlanes(ZVyx& file, ZVyxGlobalLightSettings& lights);
// Resets the time settings, then reads the "Settings" block's time fields.
void ReadTimeSettings(ZVyx& file, ZVyxGlobalTimeSettings& time);
// The time fields of an open "Settings" block.
void ReadTimeSettingFields(ZVyx& file, ZVyxGlobalTimeSettings& time);
void ReadRendererSetting(ZVyx& file, ZVyxGlobalCameraSettings& cameras);
// The VYX 5 "GoboManager" block: one "Gobo" per distinct gobo of the scene's lights (path and draw
// flags) and one "LightGobo" per light with a gobo, named "gobo-0", "gobo-1"... from the last light
// of the registry to the first.
void WriteGoboManager(ZVyx& file, ZVyxScene& scene);
// The content of an open "GoboManager" block: each "LightGobo" gives its light (found under the
// root by name) the path and flags of the first "Gobo" of its name; other lines change nothing.
void ReadGobos(ZVyx& file, ZVyxScene& scene);
// Whether a light of the scene has a gobo.
bool HasGobos(ZVyxScene& scene);

// "Model::" and a producer camera's or the camera switcher's name become the bare name; any other
// name stays.
const char* MapProducerCameraName(const char* name);
} // namespace vyxplugins_200602
