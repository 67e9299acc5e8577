/*
 * Moves light, fog, shadow plane, time, camera and gobo settings between the scene's settings
 * objects and named blocks of a VYX file. The writing and reading functions agree on field names
 * and value order, so a change on one side needs the same change on the other. Most readers open
 * their record with OpenSettingsBlock and leave through CloseSettingsBlock, while
 * ReadTimeSettingFields and ReadGobos work inside a block their caller has opened. Nothing is kept
 * between calls except the file's position and the objects handed in.
 */
#include "sdk/formats/vyx/ZVyxGlobalSettingsBlocks.h"

#include "sdk/base/ZHookMemory.h"
#include "sdk/base/ZTime.h"
#include "sdk/scene/ZVyxGlobalCameraSettings.h"
#include "sdk/scene/ZVyxGlobalLightSettings.h"
#include "sdk/scene/ZVyxGlobalTimeSettings.h"
#include "sdk/scene/ZVyxLight.h"
#include "sdk/scene/ZVyxNode.h"
#include "sdk/scene/ZVyxNodeFinder.h"
#include "sdk/scene/ZVyxScene.h"
#include "sdk/scene/ZVyxSceneRoot.h"

#include <algorithm>
#include <cstring>
#include <optional>

namespace vyxplugins_200602
{
using namespace vyxplugins_200602_ZBaselib;

namespace
{
// MapProducerCameraName compares these whole and case-sensitively, after taking off the "Model::"
// prefix.
const char* const kMappedCameraNames[] = {"Producer Perspective", "Producer Top",   "Producer Bottom",
                                          "Producer Front",       "Producer Back",  "Producer Right",
                                          "Producer Left",        "Camera Switcher"};

// Alpha is a separate argument because the callers differ: ambient light passes the colour's own,
// fog a fixed 1.0.
void WriteSettingsColor(ZVyx& file, const char* name, const ZVyxColor& color, double alpha)
{
    file.FieldWriteBegin(name);
    file.FieldWriteD(color.mRed);
    file.FieldWriteD(color.mGreen);
    file.FieldWriteD(color.mBlue);
    file.FieldWriteD(alpha);
    file.FieldWriteEnd();
}

// Four doubles of a named field, or (1, 1, 1, 1) when it is missing.
ZVyxColor ReadSettingsColor(ZVyx& file, const char* name)
{
    // These values stand when the field is absent, so a record without its colour gives opaque
    // white instead of keeping the old colour.
    double rgba[4] = {1.0, 1.0, 1.0, 1.0};
    if (file.FieldReadBegin(name))
    {
        file.FieldReadDoubles(rgba, 4);
        file.FieldReadEnd();
    }
    return ZVyxColor(rgba[0], rgba[1], rgba[2], rgba[3]);
}

// Opens a record's block; false, nothing left open, when the record or its block is missing.
bool OpenSettingsBlock(ZVyx& file, const char* name)
{
    if (!file.FieldReadBegin(name)) return false;
    if (file.FieldReadBlockBegin()) return true;
    // The first test opened the field, so it is closed here; the callers return at once on false
    // and would leave it open.
    file.FieldReadEnd();
    return false;
}

// Undoes OpenSettingsBlock from the inside out, block before field. It belongs after a call that
// returned true, since a false one has left nothing to close.
void CloseSettingsBlock(ZVyx& file)
{
    file.FieldReadBlockEnd();
    file.FieldReadEnd();
}
} // namespace

void WriteAmbientRenderSettings(ZVyx& file, const ZVyxGlobalLightSettings& lights)
{
    const ZVyxColor ambient = lights.GetAmbientColor();
    file.FieldWriteBegin("AmbientRenderSettings");
    file.FieldWriteBlockBegin();
    file.FieldWriteNamedI("Version", 101);
    WriteSettingsColor(file, "AmbientLightColor", ambient, ambient.mAlpha);
    file.FieldWriteBlockEnd();
    file.FieldWriteEnd();
}

void WriteFogOptions(ZVyx& file, const ZVyxGlobalLightSettings& lights)
{
    file.FieldWriteBegin("FogOptions");
    file.FieldWriteBlockBegin();
    // ReadFogOptions looks this field up under the same spelling, so the two names must stay
    // equal.
    file.FieldWriteNamedI("FlogEnable", lights.GetFogEnable() ? 1 : 0);
    file.FieldWriteNamedI("FogMode", lights.GetFogMode());
    file.FieldWriteNamedD("FogDensity", lights.GetFogDensity());
    file.FieldWriteNamedD("FogStart", lights.GetFogStart());
    file.FieldWriteNamedD("FogEnd", lights.GetFogEnd());
    WriteSettingsColor(file, "FogColor", lights.GetFogColor(), 1.0);
    file.FieldWriteBlockEnd();
    file.FieldWriteEnd();
}

void WriteShadowPlanes(ZVyx& file, ZVyxGlobalLightSettings& lights)
{
    // Without planes nothing is opened, so the shadow switch and intensity, which live in the same
    // block, are not stored either.
    const int count = lights.GetShadowPlaneCount();
    if (count <= 0) return;
    file.FieldWriteBegin("ShadowPlanes");
    file.FieldWriteBlockBegin();
    if (!file.IsBinary())
    {
        file.WriteComment("Shadow Planes Section ");
        file.WriteComment("----------------------------------------------------");
    }
    file.FieldWriteNamedI("Version", 108);
    // ReadShadowPlanes takes this count as the upper limit of its loop and ignores the planes when
    // it is absent or zero.
    file.FieldWriteNamedI("Count", count);
    for (int i = 0; i < count; ++i)
    {
        const ZVyxShadowPlane* plane = lights.GetShadowPlane(i);
        file.FieldWriteBegin("Plane");
        // A plane is seven values in fixed order: three of the origin, three of the normal, then
        // the switch. The fourth component of both vectors is dropped; the reader puts 1.0 there.
        for (int c = 0; c < 3; ++c)
            file.FieldWriteD(plane->mOrigin.mData[c]);
        for (int c = 0; c < 3; ++c)
            file.FieldWriteD(plane->mNormal.mData[c]);
        file.FieldWriteI(plane->mEnable ? 1 : 0);
        file.FieldWriteEnd();
    }
    file.FieldWriteNamedI("UseShadow", lights.GetShadowEnable() ? 1 : 0);
    file.FieldWriteNamedD("ShadowIntensity", lights.GetShadowIntensity());
    file.FieldWriteBlockEnd();
    file.FieldWriteEnd();
}

void WriteTimeSettingFields(ZVyx& file, ZVyxGlobalTimeSettings& time, EVyxSettingsForm form)
{
    const int mode = time.GetTimeMode();
    // The code stands beside the rate name for VYX 5. ReadTimeSettingFields turns to it when
    // "FrameRate" is absent or "0.0".
    if (form == EVyxSettingsForm::eVyx5) file.FieldWriteNamedI("TimeMode", ZTime::GetFileTimeModeCode(mode));
    file.FieldWriteNamedS("FrameRate", ZTime::GetTimeModeName(mode));
    file.FieldWriteNamedI("TimeFormat", time.GetTimeFormat());
    file.FieldWriteNamedI("SnapOnFrames", time.GetSnapOnFrames());
    file.FieldWriteNamedI("ReferenceTimeIndex", time.GetReferenceTimeIndex());
    // The markers go in both forms: the reading rules read them from either.
    for (int i = 0; i < time.GetTimeMarkerCount(); ++i)
    {
        const ZVyxTimeMarker* marker = time.GetTimeMarker(i);
        file.FieldWriteBegin("TimeMarker");
        // The name is a value of the field itself, ahead of the block with time and loop flag, so
        // the reader takes it before it opens the block.
        file.FieldWriteS(marker->mName);
        file.FieldWriteBlockBegin();
        file.FieldWriteNamedT("Time", marker->mTime);
        file.FieldWriteNamedI("Loop", marker->mLoop ? 1 : 0);
        file.FieldWriteBlockEnd();
        file.FieldWriteEnd();
    }
}

// The camera name is stored as held; shortening a "Model::" name happens on reading, in
// MapProducerCameraName.
void WriteRendererSetting(ZVyx& file, const ZVyxGlobalCameraSettings& cameras)
{
    file.FieldWriteBegin("RendererSetting");
    file.FieldWriteBlockBegin();
    file.FieldWriteNamedS("DefaultCamera", cameras.GetDefaultCamera());
    file.FieldWriteNamedI("DefaultViewingMode", cameras.GetDefaultViewingMode());
    file.FieldWriteBlockEnd();
    file.FieldWriteEnd();
}

void ReadAmbientRenderSettings(ZVyx& file, ZVyxGlobalLightSettings& lights)
{
    // A file without the record leaves the ambient colour as it was, while a record without the
    // colour field sets it to white.
    if (!OpenSettingsBlock(file, "AmbientRenderSettings")) return;
    lights.SetAmbientColor(ReadSettingsColor(file, "AmbientLightColor")); // the colour keeps within [0, 1]
    CloseSettingsBlock(file);
}

void ReadFogOptions(ZVyx& file, ZVyxGlobalLightSettings& lights)
{
    if (!OpenSettingsBlock(file, "FogOptions")) return;
    // Absent numbers count as 0 here, not as the present setting, so a record without this field
    // turns fog off.
    lights.SetFogEnable(file.FieldReadNamedI("FlogEnable", 0) != 0);
    lights.SetFogMode(file.FieldReadNamedI("FogMode", 0));
    lights.SetFogDensity(file.FieldReadNamedD("FogDensity", 0.0));
    const double start = file.FieldReadNamedD("FogStart", 0.0);
    const double end = file.FieldReadNamedD("FogEnd", 0.0);
    // The setters keep start within [0, end] and end not below start. A start past the current
    // end would be cut to it, so the end first makes room: a start of 2000 with an end of 3000
    // stays 2000 whatever the end was before.
    double room = end > start ? end : start;
    // Room must not fall below the present start either, or the end could not be set to it. With a
    // present start of 5000 and a file range of 100 to 200, room goes from 200 to 5000; then the
    // start drops to 100 and the last call brings the end down to 200.
    if (room < lights.GetFogStart()) room = lights.GetFogStart();
    lights.SetFogEnd(room);
    lights.SetFogStart(start);
    lights.SetFogEnd(end);
    lights.SetFogColor(ReadSettingsColor(file, "FogColor"));
    CloseSettingsBlock(file);
}

void ReadShadowPlanes(ZVyx& file, ZVyxGlobalLightSettings& lights)
{
    // Cleared before the record is looked for, so earlier planes do not survive a file that has
    // none.
    lights.RemoveAllShadowPlanes();
    if (!OpenSettingsBlock(file, "ShadowPlanes")) return;
    // Without a positive count the planes, the switch and the intensity are all passed over. The
    // loop tests the count before it opens a field: with a count of 2 and three planes present,
    // the third is not opened and so not left open.
    const int count = file.FieldReadNamedI("Count", 0);
    if (count > 0)
    {
        // The count never reaches past the "Plane" fields present.
        for (int i = 0; i < count && file.FieldReadBegin("Plane"); ++i)
        {
            double v[6] = {0, 0, 0, 0, 0, 0};
            // Takes the first six values of the field; the switch read further down is the
            // seventh.
            file.FieldReadDoubles(v, 6);
            ZVyxShadowPlane plane;
            plane.mOrigin = ZgeTVector(v[0], v[1], v[2], 1.0);
            plane.mNormal = ZgeTVector(v[3], v[4], v[5], 1.0);
            plane.mEnable = file.FieldReadI() != 0;
            lights.AddShadowPlane(plane);
            file.FieldReadEnd();
        }
        lights.SetShadowEnable(file.FieldReadNamedI("UseShadow", 0) != 0);
        lights.SetShadowIntensity(file.FieldReadNamedD("ShadowIntensity", 0.0));
    }
    CloseSettingsBlock(file);
}

void ReadTimeSettings(ZVyx& file, ZVyxGlobalTimeSettings& time)
{
    // The reset comes before the block is looked for, so a file without "Settings" ends with the
    // defaults. ReadTimeSettingFields resets nothing itself.
    time.RestoreDefaultSettings();
    if (!OpenSettingsBlock(file, "Settings")) return;
    ReadTimeSettingFields(file, time);
    CloseSettingsBlock(file);
}

void ReadTimeSettingFields(ZVyx& file, ZVyxGlobalTimeSettings& time)
{
    // "0.0" marks an absent rate, and a file that holds this very text is treated the same way:
    // the numeric "TimeMode" is tried, and without that the mode stays as it was.
    const ZString rate(file.FieldReadNamedS("FrameRate", "0.0"));
    if (rate == "0.0")
    {
        if (file.FieldReadBegin("TimeMode"))
        {
            time.SetTimeMode(ZTime::GetTimeModeFromFileCode(file.FieldReadI()));
            file.FieldReadEnd();
        }
    }
    else
        time.SetTimeMode(ZTime::GetTimeModeFromName(rate.Buffer()));
    // The present values serve as defaults, so absent fields change nothing.
    time.SetTimeFormat(file.FieldReadNamedI("TimeFormat", time.GetTimeFormat()));
    time.SetSnapOnFrames(file.FieldReadNamedI("SnapOnFrames", time.GetSnapOnFrames()));
    while (file.FieldReadBegin("TimeMarker"))
    {
        ZVyxTimeMarker marker;
        marker.mName = file.FieldReadS();
        // A marker without a block is dropped, but its field is still closed so that the loop can
        // go on to the next one.
        if (file.FieldReadBlockBegin())
        {
            marker.mTime = file.FieldReadNamedT("Time");
            marker.mLoop = file.FieldReadNamedI("Loop", 0) != 0;
            file.FieldReadBlockEnd();
            time.AddTimeMarker(marker);
        }
        file.FieldReadEnd();
    }
    // The index names a marker, so it is read once every marker is there: read after the first
    // one, an index past it would be refused and lost.
    if (time.GetTimeMarkerCount() > 0)
        time.SetReferenceTimeIndex(file.FieldReadNamedI("ReferenceTimeIndex", time.GetReferenceTimeIndex()));
}

void ReadRendererSetting(ZVyx& file, ZVyxGlobalCameraSettings& cameras)
{
    if (!OpenSettingsBlock(file, "RendererSetting")) return;
    // The mapped name may point into this string, which therefore has to live past the
    // SetDefaultCamera call. "Model::Producer Top" is set as "Producer Top".
    const ZString name(file.FieldReadNamedS("DefaultCamera", cameras.GetDefaultCamera()));
    cameras.SetDefaultCamera(MapProducerCameraName(name.Buffer()));
    cameras.SetDefaultViewingMode(
        file.FieldReadNamedI("DefaultViewingMode", cameras.GetDefaultViewingMode()));
    CloseSettingsBlock(file);
}

namespace
{
// A gobo as the file describes it. The writer merges records by path and flags; the reader sorts
// and finds them by name.
struct GoboRecord
{
    ZString mName;
    ZString mPath;
    bool mFlags[3];
};

// Fixes the order of the three flags. WriteGoboManager writes them in this order as
// "DrawComponent", and ReadGobos applies them by position.
void LightGoboFlags(const ZVyxLight& light, bool flags[3])
{
    flags[0] = light.GetDrawGroundProjection();
    flags[1] = light.GetDrawVolumetricLight();
    flags[2] = light.GetDrawFrontFacingVolumetricLight();
}
} // namespace

// Stops at the first light with a gobo path. WriteGoboManager writes its block even when it has
// nothing to list, so a caller that wants no empty block asks here first.
bool HasGobos(ZVyxScene& scene)
{
    ZDynamicArrayTemplate<ZVyxNode*> lights(16);
    scene.GetSceneRoot()->FillNodeArrayByAttributeType(lights, ZVyxNodeAttribute::eLIGHT, false);
    for (ZVyxNode* node : lights)
        if (const ZVyxLight* light = node ? node->GetLight() : nullptr; light && light->GetGoboPath()) return true;
    return false;
}

void WriteGoboManager(ZVyx& file, ZVyxScene& scene)
{
    ZDynamicArrayTemplate<ZVyxNode*> lights(16);
    scene.GetSceneRoot()->FillNodeArrayByAttributeType(lights, ZVyxNodeAttribute::eLIGHT, false);
    ZHookVector<GoboRecord> gobos;
    ZHookVector<std::pair<ZVyxNode*, ZString>> pairs;
    int counter = 0;
    // Goes from the last light to the first. Take lights A with path p and B and C with path q,
    // all with equal flags: C becomes gobo-0, B uses up the number 1 but borrows gobo-0, and A
    // becomes gobo-2. The file then lists gobo-2 before gobo-0, followed by the light lines for C,
    // B and A.
    for (int i = lights.GetCount() - 1; i >= 0; --i)
    {
        const ZVyxLight* light = lights[i] ? lights[i]->GetLight() : nullptr;
        if (!light || !light->GetGoboPath()) continue;
        GoboRecord record;
        record.mName = "gobo-";
        // The number rises for a light that shares a gobo too, so the written names can have gaps.
        record.mName += counter++;
        record.mPath = light->GetGoboPath();
        LightGoboFlags(*light, record.mFlags);
        // A gobo already listed with the same path and flags lends its name.
        const GoboRecord* same = nullptr;
        for (const GoboRecord& gobo : gobos)
            if (!same && gobo.mPath == record.mPath &&
                std::memcmp(gobo.mFlags, record.mFlags, sizeof record.mFlags) == 0)
                same = &gobo;
        pairs.emplace_back(lights[i], same ? same->mName : record.mName);
        if (!same) gobos.push_back(record);
    }
    file.FieldWriteBegin("GoboManager");
    file.FieldWriteBlockBegin();
    for (auto gobo = gobos.rbegin(); gobo != gobos.rend(); ++gobo)
    {
        file.FieldWriteBegin("Gobo");
        file.FieldWriteBlockBegin();
        file.FieldWriteNamedI("Version", 250);
        file.FieldWriteNamedS("GoboName", gobo->mName);
        file.FieldWriteNamedS("GoboPath", gobo->mPath);
        file.FieldWriteBegin("DrawComponent");
        for (bool flag : gobo->mFlags)
            file.FieldWriteI(flag ? 1 : 0);
        file.FieldWriteEnd();
        file.FieldWriteBlockEnd();
        file.FieldWriteEnd();
    }
    for (const auto& [node, name] : pairs)
    {
        file.FieldWriteBegin("LightGobo");
        // Node name first, gobo name second: ReadGobos tells the two strings apart by their order
        // alone.
        file.FieldWriteS(node->GetName());
        file.FieldWriteS(name);
        file.FieldWriteEnd();
    }
    file.FieldWriteBlockEnd();
    file.FieldWriteEnd();
}

// Two passes: the definitions are collected first and the light lines resolved after, so a line
// needs its gobo in the list before the second loop starts.
void ReadGobos(ZVyx& file, ZVyxScene& scene)
{
    // Each record costs its field in the file, so the list never outgrows it; sorted by name (file
    // order kept among equal names), every line finds the first record of its name in log time.
    ZHookVector<GoboRecord> gobos;
    while (file.FieldReadBegin("Gobo"))
    {
        if (file.FieldReadBlockBegin())
        {
            // The flags start as false, so a gobo without "DrawComponent" switches off all three
            // kinds of drawing on its lights.
            GoboRecord record{ZString(file.FieldReadNamedS("GoboName", "")),
                              ZString(file.FieldReadNamedS("GoboPath", "")),
                              {false, false, false}};
            if (file.FieldReadBegin("DrawComponent"))
            {
                int flags[3] = {0, 0, 0};
                file.FieldReadInts(flags, 3);
                file.FieldReadEnd();
                for (int k = 0; k < 3; ++k)
                    record.mFlags[k] = flags[k] != 0;
            }
            file.FieldReadBlockEnd();
            gobos.push_back(record);
        }
        file.FieldReadEnd();
    }
    // Looks at the names alone, which lets the search below use a record with nothing but its name
    // set. Sorting and searching must share this order.
    auto byName = [](const GoboRecord& a, const GoboRecord& b)
    { return std::strcmp(a.mName.Buffer(), b.mName.Buffer()) < 0; };
    std::stable_sort(gobos.begin(), gobos.end(), byName);
    // Each gobo's node is looked up by name: one index of the tree, not a walk of it per gobo.
    std::optional<ZVyxNodeNameIndex> nodes;
    while (file.FieldReadBegin("LightGobo"))
    {
        GoboRecord wanted;
        const ZString nodeName(file.FieldReadS());
        wanted.mName = file.FieldReadS();
        file.FieldReadEnd();
        const auto found = std::lower_bound(gobos.begin(), gobos.end(), wanted, byName);
        // The search gives the first name not less than the wanted one, which may be a different
        // name: with gobo-0 and gobo-2 listed, gobo-1 lands on gobo-2 and is rejected here.
        if (found == gobos.end() || found->mName != wanted.mName) continue;
        // The index is built at the first line whose gobo is known, so a file without such lines
        // costs no walk of the tree.
        if (!nodes && scene.GetRootNode()) nodes.emplace(scene.GetRootNode());
        ZVyxNode* node = nodes ? nodes->Find(nodeName.Buffer()) : nullptr;
        ZVyxLight* light = node ? node->GetLight() : nullptr;
        if (!light) continue;
        light->SetGoboPath(found->mPath.Buffer());
        light->SetDrawGroundProjection(found->mFlags[0]);
        light->SetDrawVolumetricLight(found->mFlags[1]);
        light->SetDrawFrontFacingVolumetricLight(found->mFlags[2]);
    }
}

// Returns the given pointer or a place seven characters into it, so the result lives as long as
// the argument. Null comes back as null, and "Model::" before a name outside the table is kept.
const char* MapProducerCameraName(const char* name)
{
    if (!name || std::strncmp(name, "Model::", 7) != 0) return name;
    for (const char* camera : kMappedCameraNames)
        if (std::strcmp(name + 7, camera) == 0) return name + 7;
    return name;
}
} // namespace vyxplugins_200602
