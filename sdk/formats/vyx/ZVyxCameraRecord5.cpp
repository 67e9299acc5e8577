// The VYX 5 camera record, written and read side by side; its name tables and display-mode bits.
#include "sdk/formats/vyx/ZVyxCameraRecord5.h"

#include "sdk/io/IVyxObject.h"
#include "sdk/scene/ZVyxCamera.h"
#include "sdk/scene/ZVyxNode.h"

#include <cstdlib>
#include <cstring>

namespace vyxplugins_200602
{
namespace
{
// The file's texts are the camera's enumeration names, but for format 9 (128 by 128), which has
// none there: it is written "Custom" and read from "128x128".
constexpr int kFormat128 = 9;
// The aperture format taken when a record names none.
constexpr int kApertureTVProjection = 4;
// Both counts are one past the last index and include entry 0, which the name search skips:
// formats run to 10, apertures to 11.
constexpr int kCameraFormatCount = 11;
constexpr int kCameraApertureCount = 12;

// The value whose name is the text, from 1 up; 0 when none.
int IndexOfName(const char* (*nameOf)(int), int count, const char* name)
{
    // The null test stands in the loop condition, so a null name falls straight through to 0.
    // Entries without a name are stepped over, and the first match wins.
    for (int i = 1; name && i < count; ++i)
        if (const char* known = nameOf(i); known && std::strcmp(known, name) == 0) return i;
    return 0;
}

void WriteCameraTriple(IVyxObject& file, const char* name, double a, double b, double c)
{
    // The three values carry no names of their own; their order within the field is what tells
    // them apart on reading.
    file.FieldWriteBegin(name);
    file.FieldWriteD(a);
    file.FieldWriteD(b);
    file.FieldWriteD(c);
    file.FieldWriteEnd();
}

// Three doubles of a field when it is there (the values it lacks read 0).
bool ReadCameraTriple(IVyxObject& file, const char* name, double (&values)[3])
{
    // When the field is absent the array is left as it was, so callers must test the result before
    // using it.
    if (!file.FieldReadBegin(name)) return false;
    // Callers reuse one array for several fields. Without this clearing, a field with too few
    // values would keep numbers from the field read before it.
    values[0] = values[1] = values[2] = 0.0;
    file.FieldReadDoubles(values, 3);
    file.FieldReadEnd();
    return true;
}

// An enumeration value read from a file: one outside the enumeration's count gives the default.
template <class E> E ReadCameraEnum(IVyxObject& file, const char* name, int defaultValue, int count)
{
    // With a count of 3 and a default of 2, a stored 1 is kept, while 7 or -1 gives 2. The default
    // itself is not checked, so it must lie within the enumeration.
    const int value = file.FieldReadNamedI(name, defaultValue);
    return E(value >= 0 && value < count ? value : defaultValue);
}

bool ReadCameraFlag(IVyxObject& file, const char* name, int defaultValue)
{
    // Any nonzero number counts as on, though the writer stores 1.
    return file.FieldReadNamedI(name, defaultValue) != 0;
}
} // namespace

const char* GetCameraFormatFieldName(int format)
{
    // Values of 0 and below skip the table, and an entry without a name gives null; both end as
    // "Custom".
    const char* name = format > 0 ? GetCameraFormatName(format) : nullptr;
    return name ? name : "Custom";
}

int GetCameraFormatFromFieldName(const char* name)
{
    // Tested before the search because the name table has no text for this format, so the search
    // could not find it.
    if (name && std::strcmp(name, "128x128") == 0) return kFormat128;
    return IndexOfName(&GetCameraFormatName, kCameraFormatCount, name);
}

const char* GetCameraApertureFieldName(int format)
{
    const char* name = format > 0 ? GetCameraApertureFormatName(format) : nullptr;
    return name ? name : "Custom";
}

int GetCameraApertureFromFieldName(const char* name)
{
    // An empty name and an unknown one differ: the first gives 4, the second falls through the
    // search to 0. ReadCameraVyx5 passes an empty text when the field is absent, so such a record
    // gets 4.
    if (!name || !*name) return kApertureTVProjection;
    return IndexOfName(&GetCameraApertureFormatName, kCameraApertureCount, name);
}

int GetCameraDisplayMode(const ZVyxCamera& camera)
{
    // Center and KeepRatio on with the other two off gives 2 + 4 = 6, the value the reader assumes
    // when the field is absent. The bit values must match those in SetCameraDisplayMode.
    ZVyxCameraProperties& p = *camera.GetProperties();
    return (p.StoredFitImage() ? 1 : 0) | (p.StoredCenter() ? 2 : 0) | (p.StoredKeepRatio() ? 4 : 0) |
           (p.StoredCrop() ? 8 : 0);
}

void SetCameraDisplayMode(ZVyxCamera& camera, int mode)
{
    // All four settings are overwritten, so a clear bit turns its setting off. Mode 9, for
    // example, turns on FitImage (1) and Crop (8) and turns off the other two; higher bits are
    // ignored.
    ZVyxCameraProperties& p = *camera.GetProperties();
    p.StoredFitImage() = (mode & 1) != 0;
    p.StoredCenter() = (mode & 2) != 0;
    p.StoredKeepRatio() = (mode & 4) != 0;
    p.StoredCrop() = (mode & 8) != 0;
}

void WriteCameraVectors(IVyxObject& file, const ZVyxCamera& camera)
{
    // Three components go to the file; the fourth is left out, and ReadCameraVectors puts 1.0 in
    // its place.
    const ZgeTVector position = camera.GetPosition(), up = camera.GetUpVector(), at = camera.GetLookAt();
    WriteCameraTriple(file, "Position", position[0], position[1], position[2]);
    WriteCameraTriple(file, "Up", up[0], up[1], up[2]);
    WriteCameraTriple(file, "LookAt", at[0], at[1], at[2]);
}

void ReadCameraVectors(IVyxObject& file, ZVyxCamera& camera)
{
    // Before the camera is on its node, the position reaches only the camera: the node's own
    // fields hold it.
    double v[3];
    // An absent field leaves the camera's present vector alone, with no default put in its place.
    if (ReadCameraTriple(file, "Position", v)) camera.SetPosition(ZgeTVector(v[0], v[1], v[2], 1.0));
    if (ReadCameraTriple(file, "Up", v)) camera.SetUpVector(ZgeTVector(v[0], v[1], v[2], 1.0));
    if (ReadCameraTriple(file, "LookAt", v)) camera.SetLookAt(ZgeTVector(v[0], v[1], v[2], 1.0));
}

void WriteCameraColorField(IVyxObject& file, const char* name, const ZVyxColor& color)
{
    // The alpha is not stored; the colours read back in this file are given an alpha of 1.0.
    WriteCameraTriple(file, name, color.mRed, color.mGreen, color.mBlue);
}

void ReadCameraAudioAndZoom(IVyxObject& file, ZVyxCamera& camera)
{
    double v[3];
    // Unlike the vectors, both settings are assigned even when their fields are absent, so
    // whatever the camera held before is replaced by the default.
    ZVyxColor audio(0.0, 1.0, 0.0, 1.0);
    if (ReadCameraTriple(file, "AudioColor", v)) audio = ZVyxColor(v[0], v[1], v[2], 1.0);
    camera.SetAudioColor(audio);
    camera.SetOrthoZoom(file.FieldReadNamedD("CameraOrthoZoom", 1.0));
}

void WriteCameraVyx5(IVyxObject& file, const ZVyxCamera& camera, bool omitType)
{
    // This text shares its field name with the integer projection written further down.
    // ReadCameraVyx5 tells the two apart by their content, so the projection must remain a number.
    if (!omitType) file.FieldWriteNamedS("Type", "Camera");
    file.FieldWriteNamedS("TypeFlags", "Camera");
    // The reader chooses its branches by this number. 220 is past its limits of 117, 200 and 210,
    // so the aspect is read as doubles, the background as a media name and the lens as a focal
    // length. A change here must keep the fields below in step with those branches.
    file.FieldWriteNamedI("Version", 220);
    // A camera that is not on a node is written with an empty name.
    file.FieldWriteNamedS("Name", camera.GetNode() ? camera.GetNode()->GetName() : "");
    WriteCameraVectors(file, camera);
    file.FieldWriteNamedD("Roll", camera.GetDefaultRoll());
    file.FieldWriteNamedD("TurnTable", camera.GetDefaultTurnTable());
    // The second "Type" of a full record, and the sole one when omitType is set.
    file.FieldWriteNamedI("Type", int(camera.GetCameraProjectionType()));
    file.FieldWriteNamedS("FormatName", GetCameraFormatFieldName(int(camera.GetCameraFormat())));
    file.FieldWriteNamedI("AspectType", int(camera.GetResolutionMode()));
    file.FieldWriteNamedD("AspectW", camera.GetAspectW());
    file.FieldWriteNamedD("AspectH", camera.GetAspectH());
    file.FieldWriteNamedD("PixelRatio", camera.GetPixelRatio());
    file.FieldWriteNamedD("NearPlane", camera.GetNearPlane());
    file.FieldWriteNamedD("FarPlane", camera.GetFarPlane());
    file.FieldWriteNamedI("CameraLock", camera.GetLockMode() ? 1 : 0);
    file.FieldWriteNamedS("ApertureFormat", GetCameraApertureFieldName(int(camera.GetFilmFormatIndex())));
    file.FieldWriteNamedI("ApertureMode", int(camera.GetApertureMode()));
    // Width comes first, then height; the reader takes them by position.
    file.FieldWriteBegin("CameraAperture");
    file.FieldWriteD(camera.GetFilmWidth());
    file.FieldWriteD(camera.GetFilmHeight());
    file.FieldWriteEnd();
    file.FieldWriteNamedD("SqueezeRatio", camera.GetFilmSqueezeRatio());
    // The lens is stored in two ways. At the version written above, the reader takes
    // "FocalLength"; "Aperture", which holds the field of view and not the film size, is what it
    // uses for versions below 210.
    file.FieldWriteNamedD("FocalLength", camera.GetDefaultFocalLength());
    file.FieldWriteNamedD("Aperture", camera.GetDefaultFieldOfView());
    file.FieldWriteNamedD("FieldOfViewXProperty", camera.GetDefaultFieldOfViewX());
    file.FieldWriteNamedD("FieldOfViewYProperty", camera.GetDefaultFieldOfViewY());
    file.FieldWriteNamedD("OpticalCenterXProperty", camera.GetDefaultOpticalCenterX());
    file.FieldWriteNamedD("OpticalCenterYProperty", camera.GetDefaultOpticalCenterY());
    // Left out when there is no media; the reader then falls back to an empty name.
    if (const char* media = camera.GetBackgroundMediaName(); media && *media)
        file.FieldWriteNamedS("Media", media);
    file.FieldWriteNamedI("ViewFrustumPlane", int(camera.GetViewFrustumBackPlaneMode()));
    file.FieldWriteNamedI("BackgroundMode", int(camera.GetBackgroundMode()));
    file.FieldWriteNamedI("ForegroundTransparent", camera.GetForegroundTransparent() ? 1 : 0);
    file.FieldWriteNamedD("BackgroundTreshold", camera.GetBackgroundAlphaTreshold());
    file.FieldWriteNamedI("DisplayMode", GetCameraDisplayMode(camera));
    file.FieldWriteNamedD("ViewFrustumPlaneDistance", camera.GetBackPlaneDistance());
    file.FieldWriteNamedI("ViewFrustumPlaneDistanceMode", int(camera.GetBackPlaneDistanceMode()));
    // Each entry becomes one field holding 0 or 1. The names must match those in ReadCameraVyx5,
    // which asks for them in a somewhat different order, so the name and not the place identifies
    // a flag.
    const struct
    {
        const char* mName;
        bool mOn;
    } flags[] = {{"ViewLookAt", camera.GetViewCameraToLookAt()},
                 {"ViewFrustum", camera.GetViewFrustumNearFarPlane()},
                 {"ShowGrid", camera.GetShowGrid()},
                 {"ShowAzimut", camera.GetShowAzimut()},
                 {"ShowName", camera.GetShowName()},
                 {"ShowInfoOnMoving", camera.GetShowInfoOnMoving()},
                 {"ShowTimeCode", camera.GetShowTimeCode()},
                 {"DisplaySafeArea", camera.GetDisplaySafeArea()}};
    for (const auto& flag : flags)
        file.FieldWriteNamedI(flag.mName, flag.mOn ? 1 : 0);
    file.FieldWriteNamedI("SafeAreaStyle", int(camera.GetSafeAreaDisplayStyle()));
    file.FieldWriteNamedI("DisplaySafeAreaOnRender", camera.GetDisplaySafeAreaOnRender() ? 1 : 0);
    file.FieldWriteNamedI("ShowAudio", camera.GetShowAudio() ? 1 : 0);
    WriteCameraColorField(file, "BackGroundColor", camera.GetDefaultBackgroundColor());
    WriteCameraColorField(file, "AudioColor", camera.GetAudioColor());
    file.FieldWriteNamedI("UseFrameColor", camera.GetUseFrameColor() ? 1 : 0);
    WriteCameraColorField(file, "FrameColor", camera.GetFrameColor());

    // Opens a field whose content is a nested block. The block must be closed before the field, as
    // is done at the end of this function.
    file.FieldWriteBegin("CameraAndLens");
    file.FieldWriteBlockBegin();
    file.FieldWriteBegin("DepthOfField");
    // The values in this field and the next two have no names. Their order and their integer or
    // double kind must stay in step with the reads at the end of ReadCameraVyx5.
    file.FieldWriteI(camera.GetUseDepthOfField() ? 1 : 0);
    file.FieldWriteI(int(camera.GetFocusSource()));
    file.FieldWriteD(camera.GetFocusAngle());
    file.FieldWriteD(camera.GetFocusDistance());
    file.FieldWriteEnd();
    file.FieldWriteBegin("Antialiasing");
    file.FieldWriteI(camera.GetUseAntialiasing() ? 1 : 0);
    file.FieldWriteI(camera.GetAntialiasingMode());
    file.FieldWriteD(camera.GetAntialiasingIntensity());
    file.FieldWriteEnd();
    file.FieldWriteBegin("OverSampling");
    file.FieldWriteI(camera.GetFrameSamplingCount());
    file.FieldWriteI(camera.GetOverSamplingType());
    file.FieldWriteI(camera.GetUseAccumulationBuffer() ? 1 : 0);
    file.FieldWriteEnd();
    // Written as the number the camera holds, not reduced to 0 or 1, and read back the same way.
    file.FieldWriteNamedI("UseOverSamplingTime", camera.GetUseOverSamplingTime());
    file.FieldWriteBlockEnd();
    file.FieldWriteEnd();
}

void ReadCameraVyx5(IVyxObject& file, ZVyxCamera& camera, bool legacyLayout, ZString* backgroundTexture)
{
    // A record without a version counts as 0 and so takes the oldest branch at each test below:
    // aspect in whole pixels, field of view for the lens, texture names for the background.
    const int version = file.FieldReadNamedI("Version", 0);
    double v[3];
    ReadCameraVectors(file, camera);
    if (legacyLayout)
    {
        camera.SetRoll(file.FieldReadNamedD("Roll", 0.0));
        // The projection is the integer "Type"; the record's leading "Type" "Camera" is text.
        int projection = 0;
        // An ASCII file types no value: there the projection is the "Type" whose text is a number.
        while (file.FieldReadBegin("Type"))
        {
            // Each pass handles one "Type" field. The loop relies on the next FieldReadBegin going
            // on to the following field of that name, and it ends at the first number found or
            // when no such field is left, with the projection then still 0.
            bool integer = file.FieldReadGetType() == 'I';
            if (integer)
                projection = file.FieldReadI();
            else if (const char* text = file.FieldReadS(); text && *text)
            {
                char* end = nullptr;
                // The whole text must be a number. For "Camera" the conversion stops at the "C",
                // so the field is passed over; for "1" it stops at the terminating zero, and the
                // projection becomes 1.
                const long value = std::strtol(text, &end, 10);
                integer = end && *end == '\0';
                if (integer) projection = int(value);
            }
            file.FieldReadEnd();
            // Tested after FieldReadEnd, so the field is closed on the way out of the loop too.
            if (integer) break;
        }
        // Any number other than 1 is taken as projection 0.
        camera.SetCameraProjectionType(ZVyxCamera::ECameraProjectionType(projection == 1 ? 1 : 0));

        // Before version 117 the aspect was stored in whole pixels.
        const double aspectH =
            version < 117 ? double(file.FieldReadNamedI("AspectH", 0)) : file.FieldReadNamedD("AspectH", 0.0);
        const double aspectW =
            version < 117 ? double(file.FieldReadNamedI("AspectW", 0)) : file.FieldReadNamedD("AspectW", 0.0);
        const int aspectType = file.FieldReadNamedI("AspectType", 0);
        // The mode is checked by hand against the last enumerator, and one outside the range
        // becomes 0. Mode, width and height go to the camera in a single call, which is why all
        // three are read first.
        camera.SetAspect(aspectType >= 0 && aspectType <= ZVyxCamera::eFIXED_HEIGHT ? aspectType : 0, aspectW,
                         aspectH);
        camera.SetPixelRatio(file.FieldReadNamedD("PixelRatio", 1.0));
        camera.SetFormat(GetCameraFormatFromFieldName(file.FieldReadNamedS("FormatName", "")));
        camera.SetLockMode(ReadCameraFlag(file, "CameraLock", 0));

        camera.SetApertureMode(ReadCameraEnum<ZVyxCamera::ECameraApertureMode>(file, "ApertureMode", 0, 3));
        // Without this field the camera keeps its aperture size. When the field is there but holds
        // a single value, the height becomes 0.
        if (file.FieldReadBegin("CameraAperture"))
        {
            double size[2] = {0.0, 0.0};
            file.FieldReadDoubles(size, 2);
            file.FieldReadEnd();
            camera.SetApertureWidth(size[0]);
            camera.SetApertureHeight(size[1]);
        }
        camera.SetSqueezeRatio(file.FieldReadNamedD("SqueezeRatio", 0.0));
        // The empty default matters here: it makes GetCameraApertureFromFieldName return 4 for a
        // record without the field.
        camera.SetApertureFormat(GetCameraApertureFromFieldName(file.FieldReadNamedS("ApertureFormat", "")));
        camera.SetNearPlane(file.FieldReadNamedD("NearPlane", 10.0));
        camera.SetFarPlane(file.FieldReadNamedD("FarPlane", 4000.0));

        // From version 210 the lens is the focal length; before, the field of view.
        if (version >= 210)
            camera.SetDefaultFocalLength(file.FieldReadNamedD("FocalLength", 35.0));
        else
            camera.SetFieldOfView(file.FieldReadNamedD("Aperture", 0.0));
        // Fields with no default: a setter runs when its field is found, and otherwise the camera
        // keeps its value. Reading them with FieldReadNamedD would force some number on the camera
        // instead. A further field of this kind needs just a line in the table, provided its
        // setter takes one double.
        const struct
        {
            const char* mName;
            void (ZVyxCamera::*mSet)(double);
        } present[] = {{"FieldOfViewXProperty", &ZVyxCamera::SetFieldOfViewX},
                       {"FieldOfViewYProperty", &ZVyxCamera::SetFieldOfViewY},
                       {"OpticalCenterXProperty", &ZVyxCamera::SetDefaultOpticalCenterX},
                       {"OpticalCenterYProperty", &ZVyxCamera::SetDefaultOpticalCenterY},
                       {"TurnTable", &ZVyxCamera::SetDefaultTurnTable}};
        for (const auto& field : present)
            if (file.FieldReadBegin(field.mName))
            {
                const double value = file.FieldReadD();
                file.FieldReadEnd();
                (camera.*field.mSet)(value);
            }

        // From version 200 the background is a media name; before, a texture of the scene.
        if (version >= 200)
            camera.SetBackgroundMediaName(file.FieldReadNamedS("Media", ""));
        else
        {
            // Both names are tried; when a record has both, "VideoClipTexture" comes second and
            // replaces the first.
            for (const char* field : {"BackgroundTexture", "VideoClipTexture"})
                if (file.FieldReadBegin(field))
                {
                    camera.SetBackgroundTextureName(file.FieldReadS());
                    file.FieldReadEnd();
                }
            // The name is taken back from the camera, so it covers either field. The caller may
            // pass null, and its string is left untouched when there is no name.
            const char* texture = camera.GetBackgroundTextureName();
            if (backgroundTexture && texture && *texture) *backgroundTexture = texture;
        }

        // The last two arguments are the default and the count: 0 to 2 are accepted, and anything
        // else becomes 2.
        camera.SetViewFrustumBackPlaneMode(
            ReadCameraEnum<ZVyxCamera::ECameraBackgroundDisplayMode>(file, "ViewFrustumPlane", 2, 3));
        camera.SetBackgroundMode(
            ReadCameraEnum<ZVyxCamera::ECameraBackgroundDrawingMode>(file, "BackgroundMode", 0, 3));
        camera.SetForegroundTransparent(ReadCameraFlag(file, "ForegroundTransparent", 1));
        camera.SetBackgroundAlphaTreshold(file.FieldReadNamedD("BackgroundTreshold", 0.5));
        // The default 6 is 2 + 4: centred with the ratio kept, neither fitted nor cropped.
        SetCameraDisplayMode(camera, file.FieldReadNamedI("DisplayMode", 6));
        camera.SetBackPlaneDistance(file.FieldReadNamedD("ViewFrustumPlaneDistance", 100.0));
        camera.SetBackPlaneDistanceMode(ReadCameraEnum<ZVyxCamera::ECameraBackgroundDistanceMode>(
            file, "ViewFrustumPlaneDistanceMode", 0, 2));

        // An absent flag is set to the default given here and does not keep the camera's value.
        // Look-at view, grid, azimut, name and info on moving default to on; frustum, time code,
        // both safe area flags and audio default to off.
        camera.SetViewCameraToLookAt(ReadCameraFlag(file, "ViewLookAt", 1));
        camera.SetViewFrustumNearFarPlane(ReadCameraFlag(file, "ViewFrustum", 0));
        camera.SetShowGrid(ReadCameraFlag(file, "ShowGrid", 1));
        camera.SetShowAzimut(ReadCameraFlag(file, "ShowAzimut", 1));
        camera.SetShowName(ReadCameraFlag(file, "ShowName", 1));
        camera.SetShowTimeCode(ReadCameraFlag(file, "ShowTimeCode", 0));
        camera.SetDisplaySafeArea(ReadCameraFlag(file, "DisplaySafeArea", 0));
        camera.SetSafeAreaDisplayStyle(
            ReadCameraEnum<ZVyxCamera::ECameraSafeAreaStyle>(file, "SafeAreaStyle", 1, 2));
        camera.SetDisplaySafeAreaOnRender(ReadCameraFlag(file, "DisplaySafeAreaOnRender", 0));
        camera.SetShowInfoOnMoving(ReadCameraFlag(file, "ShowInfoOnMoving", 1));
        camera.SetShowAudio(ReadCameraFlag(file, "ShowAudio", 0));

        // Opaque black is assigned when the field is absent.
        ZVyxColor background(0.0, 0.0, 0.0, 1.0);
        if (ReadCameraTriple(file, "BackGroundColor", v)) background = ZVyxColor(v[0], v[1], v[2], 1.0);
        camera.SetBackgroundColor(background);
    }
    // Stands outside the legacy branch because these two settings are read from the record in both
    // layouts.
    ReadCameraAudioAndZoom(file, camera);
    // Splits the legacy reading in two: the frame colour and the lens block below belong to the
    // legacy layout as well.
    if (!legacyLayout) return;

    camera.SetUseFrameColor(ReadCameraFlag(file, "UseFrameColor", 0));
    // A dark grey, used when the record has no frame colour.
    ZVyxColor frame(0.3, 0.3, 0.3, 1.0);
    if (ReadCameraTriple(file, "FrameColor", v)) frame = ZVyxColor(v[0], v[1], v[2], 1.0);
    camera.SetFrameColor(frame);
    // Without this field the camera keeps its depth of field, antialiasing and sampling settings;
    // the same holds for each of the three inner fields on its own.
    if (file.FieldReadBegin("CameraAndLens"))
    {
        // The block may fail to open although the field exists. FieldReadEnd therefore stands
        // outside this test, while FieldReadBlockEnd stays within it.
        if (file.FieldReadBlockBegin())
        {
            if (file.FieldReadBegin("DepthOfField"))
            {
                // Read in the order written: flag, source, angle, distance. Swapping two reads
                // would put a value into the wrong setting.
                camera.SetUseDepthOfField(file.FieldReadI() != 0);
                const int source = file.FieldReadI();
                // A source other than 1 becomes 0, so no value outside those two reaches the cast.
                camera.SetFocusSource(ZVyxCamera::ECameraFocusDistanceSource(source == 1 ? 1 : 0));
                camera.SetFocusAngle(file.FieldReadD());
                camera.SetFocusDistance(file.FieldReadD());
                file.FieldReadEnd();
            }
            if (file.FieldReadBegin("Antialiasing"))
            {
                camera.SetUseAntialiasing(file.FieldReadI() != 0);
                camera.SetAntialiasingMode(file.FieldReadI());
                camera.SetAntialiasingIntensity(file.FieldReadD());
                file.FieldReadEnd();
            }
            if (file.FieldReadBegin("OverSampling"))
            {
                camera.SetFrameSamplingCount(file.FieldReadI());
                camera.SetOverSamplingType(file.FieldReadI());
                camera.SetUseAccumulationBuffer(file.FieldReadI() != 0);
                file.FieldReadEnd();
            }
            // Must be read before the block is closed, since the field lies inside it. It is kept
            // as a number, and is 1 when the block lacks it.
            camera.SetUseOverSamplingTime(file.FieldReadNamedI("UseOverSamplingTime", 1));
            file.FieldReadBlockEnd();
        }
        file.FieldReadEnd();
    }
}
} // namespace vyxplugins_200602
