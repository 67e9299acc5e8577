// The VYX 5 camera record: its name tables both ways, the display-mode bits, a write-then-read
// round trip of every setting, and the version gates and defaults of hand-laid older records.
#include "sdk/formats/vyx/ZVyxCameraRecord5.h"
#include "sdk/io/IVyxObject.h"
#include "sdk/object/ZProperty.h"
#include "sdk/scene/ZVyxCamera.h"
#include "sdk/scene/ZVyxNode.h"
#include "tests/support/SceneFixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

using namespace vyxplugins_200602;
using namespace vyxplugins_200602_ZBaselib;

namespace
{
// One "Model" block written by fill into a file in memory, then read by read inside that block.
void CameraRecordInMemory(const std::function<void(IVyxObject&)>& fill,
                          const std::function<void(IVyxObject&)>& read)
{
    // ASSERT_TRUE returns only from the function it stands in, so a failed open or close here
    // marks the test as failed but lets the caller run on. Its comparison may then report a second
    // failure whose real cause is the one logged here. The buffer is declared outside the inner
    // scope because the writer and then the reader work on the same bytes.
    std::vector<char> buffer(1 << 16);
    size_t size = 0;
    {
        // The inner scope destroys the writing object before a second one opens the same memory
        // for reading.
        IVyxObject file;
        ASSERT_TRUE(file.FileCreateMemory(buffer.data(), buffer.size(), true, false, nullptr));
        file.FieldWriteBegin("Model");
        file.FieldWriteBlockBegin();
        fill(file);
        file.FieldWriteBlockEnd();
        file.FieldWriteEnd();
        ASSERT_TRUE(file.FileClose());
        // The reader is given the written length, not the full 65536 bytes, so the zeros behind
        // the record are not part of the file it parses.
        size = size_t(file.GetWrittenSize());
    }
    IVyxObject file;
    ASSERT_TRUE(file.FileOpen(buffer.data(), size, true, true, nullptr));
    ASSERT_TRUE(file.FieldReadBegin("Model"));
    ASSERT_TRUE(file.FieldReadBlockBegin());
    // The block is still open here, so the callback finds the fields that fill wrote directly and
    // need not look for "Model" itself.
    read(file);
    file.FieldReadBlockEnd();
    file.FieldReadEnd();
}

// Every property of the camera to the last bit, and its plain values.
std::string CameraText(ZVyxCamera* camera)
{
    ZDynamicArrayTemplate<ZProperty*> properties(16);
    camera->GetPropertyList(properties);
    std::string out;
    auto add = [&out](double d)
    {
        char text[32];
        // Seventeen significant digits tell any two different finite doubles apart, so comparing
        // the texts is as strict as comparing the values: 1.0 / 3.0 prints as 0.33333333333333331.
        // The longest result, with blank, sign, point and a three-digit exponent, takes 25
        // characters and fits the 32.
        std::snprintf(text, sizeof text, " %.17g", d);
        out += text;
    };
    for (int i = 0; i < properties.GetCount(); ++i)
    {
        // Cleared for each property, because all four values are printed whatever the property's
        // type. A component that GetValueAsDoubles leaves alone then shows as 0 and not as a
        // leftover of the property before.
        double v[4] = {0, 0, 0, 0};
        properties[i]->GetValueAsDoubles(v);
        out += std::string("\n") + properties[i]->GetName();
        for (double d : v)
            add(d);
    }
    out += "\nmembers";
    // Only the first three components are added, so a difference in the fourth component of these
    // vectors would not show in the text.
    for (const ZgeTVector& v : {camera->GetPosition(), camera->GetUpVector(), camera->GetLookAt()})
        for (int k = 0; k < 3; ++k)
            add(v[k]);
    const ZVyxColor audio = camera->GetAudioColor();
    for (double d :
         {audio.mRed, audio.mGreen, audio.mBlue, camera->GetOrthoZoom(), double(camera->GetShowAudio()),
          double(camera->GetShowInfoOnMoving()), double(camera->GetDisplaySafeAreaOnRender()),
          double(camera->GetAntialiasingMode()), double(camera->GetOverSamplingType())})
        add(d);
    // A null name prints as "-" and an empty one as nothing, which keeps the two apart in the
    // comparison.
    const char* media = camera->GetBackgroundMediaName();
    return out + "\nmedia " + (media ? media : "-");
}

class CameraRecord5Test : public vyxtest::SceneFixture
{
protected:
    // Makes a new camera on a new node at every call, even when the name was used before, so a
    // test can ask for "Cam" or "Back" repeatedly and start from an untouched camera each time.
    ZVyxCamera* CameraOnNode(const char* name)
    {
        auto* camera = static_cast<ZVyxCamera*>(ZVyxNode::CreateCameraOf(mManager));
        mManager->CreateNode(name)->SetNodeAttribute(camera);
        return camera;
    }
};
} // namespace

TEST(CameraRecord5Names, FormatAndApertureNamesBothWays)
{
    // The two directions are not inverses: index 9 gives "Custom", while the text "128x128" below
    // gives 9. The rows -1 and 11 lie outside the named indices and must also give "Custom".
    const std::pair<int, const char*> formats[] = {{-1, "Custom"},      {0, "Custom"},  {1, "D1 NTSC"},
                                                   {2, "NTSC"},         {8, "320x240"}, {9, "Custom"},
                                                   {10, "Full Screen"}, {11, "Custom"}};
    for (const auto& [index, text] : formats)
        EXPECT_STREQ(GetCameraFormatFieldName(index), text) << index;
    const std::pair<const char*, int> formatTexts[] = {
        {"Custom", 0}, {"128x128", 9}, {"NTSC", 2}, {"Full Screen", 10}, {"ntsc", 0}, {"", 0}, {nullptr, 0}};
    for (const auto& [text, index] : formatTexts)
        EXPECT_EQ(GetCameraFormatFromFieldName(text), index) << (text ? text : "null");
    const std::pair<int, const char*> apertures[] = {
        {0, "Custom"}, {1, "16mm Theatrical"}, {4, "35mm TV Projection"},
        {11, "Imax"},  {12, "Custom"},         {-3, "Custom"}};
    for (const auto& [index, text] : apertures)
        EXPECT_STREQ(GetCameraApertureFieldName(index), text) << index;
    // A missing text and an unknown one differ here: null and "" give 4, but "imax", which fails
    // only on its case, gives 0. The format table above gives 0 for both kinds.
    const std::pair<const char*, int> apertureTexts[] = {{"", 4},       {nullptr, 4}, {"Imax", 11},
                                                         {"Custom", 0}, {"imax", 0},  {"16mm Theatrical", 1}};
    for (const auto& [text, index] : apertureTexts)
        EXPECT_EQ(GetCameraApertureFromFieldName(text), index) << (text ? text : "null");
}

TEST_F(CameraRecord5Test, DisplayModeBits)
{
    ZVyxCamera* camera = CameraOnNode("Cam");
    // 6 is 2 + 4, the centre and keep-ratio flags; 9 further down is 1 + 8, fit-image and crop.
    // Between them the two values cover all four flags in both states.
    SetCameraDisplayMode(*camera, 6);
    EXPECT_FALSE(camera->GetProperties()->StoredFitImage());
    EXPECT_TRUE(camera->GetProperties()->StoredCenter());
    EXPECT_TRUE(camera->GetProperties()->StoredKeepRatio());
    EXPECT_FALSE(camera->GetProperties()->StoredCrop());
    // The flags are set directly in the properties and not through SetCameraDisplayMode, so the
    // getter is checked on its own and a matching mistake in both functions cannot cancel out.
    camera->GetProperties()->StoredFitImage() = true;
    camera->GetProperties()->StoredCenter() = false;
    camera->GetProperties()->StoredKeepRatio() = false;
    camera->GetProperties()->StoredCrop() = true;
    EXPECT_EQ(GetCameraDisplayMode(*camera), 9);
}

// Every setting written in a legacy record comes back; the producer form starts with
// "TypeFlags", the other with "Type".
TEST_F(CameraRecord5Test, EverySettingComesBack)
{
    ZVyxCamera* camera = CameraOnNode("Shot");
    // Values such as 0.1 and 1.0 / 3.0 have no exact binary form, so digits lost on the way
    // through the file would change the text that CameraText builds.
    camera->SetPosition(ZgeTVector(0.1, 0.2, 1.0 / 3.0, 1.0));
    camera->SetUpVector(ZgeTVector(0.0, 0.5, 1.0, 1.0));
    camera->SetLookAt(ZgeTVector(10.0, 20.0, -30.0 / 7.0, 1.0));
    camera->SetRoll(1.0 / 3.0);
    camera->SetTurnTable(2.5);
    camera->SetCameraProjectionType(ZVyxCamera::eORTHOGONAL);
    camera->SetAspect(ZVyxCamera::eFIXED_RESOLUTION, 720.5, 486.25);
    camera->SetPixelRatio(1.25);
    camera->SetLockMode(true);
    camera->SetApertureMode(ZVyxCamera::eVERTICAL);
    camera->SetApertureFormat(7);
    camera->SetNearPlane(0.1);
    camera->SetFarPlane(12345.6);
    camera->SetDefaultFocalLength(51.1);
    camera->SetDefaultOpticalCenterX(0.3);
    camera->SetBackgroundMediaName("clip.avi");
    camera->SetBackgroundMode(ZVyxCamera::eFOREGROUND);
    camera->SetForegroundTransparent(false);
    camera->SetBackgroundAlphaTreshold(0.3);
    // 9 is the exact opposite of 6, the mode a record without these fields reads as, so a flag
    // that is lost in either direction shows.
    SetCameraDisplayMode(*camera, 9);
    camera->SetBackPlaneDistance(77.7);
    camera->SetShowGrid(false);
    camera->SetShowTimeCode(true);
    camera->SetSafeAreaDisplayStyle(ZVyxCamera::eROUND);
    camera->SetDisplaySafeAreaOnRender(true);
    camera->SetShowAudio(true);
    camera->SetShowInfoOnMoving(false);
    camera->SetBackgroundColor(ZVyxColor(0.1, 0.2, 0.3));
    camera->SetAudioColor(ZVyxColor(0.4, 0.5, 0.6));
    camera->SetUseFrameColor(true);
    camera->SetFrameColor(ZVyxColor(0.7, 0.8, 0.9));
    camera->SetUseDepthOfField(true);
    camera->SetFocusSource(ZVyxCamera::eSPECIFIC_DISTANCE);
    camera->SetFocusAngle(4.5);
    camera->SetFocusDistance(250.25);
    camera->SetUseAntialiasing(true);
    camera->SetAntialiasingMode(1);
    camera->SetAntialiasingIntensity(0.7);
    camera->SetFrameSamplingCount(9);
    camera->SetOverSamplingType(0);
    camera->SetUseAccumulationBuffer(true);
    camera->SetUseOverSamplingTime(0);
    const std::string written = CameraText(camera);
    // The record has no orthographic zoom: it reads 1, the camera's default.
    for (bool omitType : {false, true})
    {
        SCOPED_TRACE(omitType);
        // A new camera for each form keeps values read in the first round from hiding a field
        // missed in the second.
        ZVyxCamera* back = CameraOnNode("Back");
        CameraRecordInMemory([&](IVyxObject& f) { WriteCameraVyx5(f, *camera, omitType); },
                             [&](IVyxObject& f)
                             {
                                 // "Type" also occurs a second time in the record, so leaving out
                                 // the leading one lowers the count from 2 to 1, not to 0.
                                 EXPECT_EQ(f.FieldGetInstanceCount("Type"), omitType ? 1 : 2);
                                 ReadCameraVyx5(f, *back, true, nullptr);
                             });
        EXPECT_EQ(CameraText(back), written);
    }
}

// Older records: the aspect in whole pixels before version 117, the lens as a field of view before
// 210, a background texture before 200; a record of the newer layout reads no "Roll"; defaults
// of missing fields.
TEST_F(CameraRecord5Test, VersionGatesAndDefaults)
{
    struct Case
    {
        const char* what;
        bool legacy;
        std::function<void(IVyxObject&)> lay;
        // The second argument is the texture name that ReadCameraVyx5 hands out through its last
        // parameter.
        std::function<void(ZVyxCamera&, const ZString&)> check;
    };
    // Declared before the cases because their lambdas hold it by reference and call it only in the
    // loop at the end.
    auto version = [](IVyxObject& f, int v) { f.FieldWriteNamedI("Version", v); };
    const Case cases[] = {
        {"aspect in pixels at 116", true,
         [&](IVyxObject& f)
         {
             // 116 and 117 are the two sides of the gate. The fractions 640.5 and 480.25 in the
             // next case would be lost if the sizes were still read as whole numbers.
             version(f, 116);
             f.FieldWriteNamedI("AspectType", ZVyxCamera::eWINDOW_SIZE);
             f.FieldWriteNamedI("AspectW", 640);
             f.FieldWriteNamedI("AspectH", 480);
         },
         [](ZVyxCamera& c, const ZString&)
         {
             EXPECT_EQ(c.GetAspectW(), 640.0);
             EXPECT_EQ(c.GetAspectH(), 480.0);
         }},
        {"aspect as doubles at 117", true,
         [&](IVyxObject& f)
         {
             version(f, 117);
             f.FieldWriteNamedD("AspectW", 640.5);
             f.FieldWriteNamedD("AspectH", 480.25);
         },
         [](ZVyxCamera& c, const ZString&)
         {
             EXPECT_EQ(c.GetAspectW(), 640.5);
             EXPECT_EQ(c.GetAspectH(), 480.25);
         }},
        {"field of view at 205", true,
         [&](IVyxObject& f)
         {
             // This record and the one at 210 hold the same two fields, so the version alone
             // decides whether "Aperture" is taken as the field of view or "FocalLength" as the
             // lens.
             version(f, 205);
             f.FieldWriteNamedD("FocalLength", 80.0);
             f.FieldWriteNamedD("Aperture", 45.0);
         },
         [](ZVyxCamera& c, const ZString&) { EXPECT_DOUBLE_EQ(c.GetDefaultFieldOfView(), 45.0); }},
        {"focal length at 210", true,
         [&](IVyxObject& f)
         {
             version(f, 210);
             f.FieldWriteNamedD("FocalLength", 80.0);
             f.FieldWriteNamedD("Aperture", 45.0);
         },
         [](ZVyxCamera& c, const ZString&) { EXPECT_DOUBLE_EQ(c.GetDefaultFocalLength(), 80.0); }},
        {"background texture at 150", true,
         [&](IVyxObject& f)
         {
             // Below 200 "VideoClipTexture" wins over "BackgroundTexture", and "Media" is passed
             // over, leaving the camera's media name null. The case at 200 expects the reverse:
             // the media name is set and the texture stays empty.
             version(f, 150);
             f.FieldWriteNamedS("Media", "movie.avi");
             f.FieldWriteNamedS("BackgroundTexture", "Old");
             f.FieldWriteNamedS("VideoClipTexture", "Clip");
         },
         [](ZVyxCamera& c, const ZString& texture)
         {
             EXPECT_STREQ(texture.Buffer(), "Clip");
             EXPECT_EQ(c.GetBackgroundMediaName(), nullptr);
         }},
        {"media at 200", true,
         [&](IVyxObject& f)
         {
             version(f, 200);
             f.FieldWriteNamedS("Media", "movie.avi");
             f.FieldWriteNamedS("VideoClipTexture", "Clip");
         },
         [](ZVyxCamera& c, const ZString& texture)
         {
             EXPECT_STREQ(texture.Buffer(), "");
             EXPECT_STREQ(c.GetBackgroundMediaName(), "movie.avi");
         }},
        {"defaults of a legacy record", true, [&](IVyxObject& f) { version(f, 220); },
         [](ZVyxCamera& c, const ZString&)
         {
             // The same 4 that GetCameraApertureFromFieldName gives for a null or empty text.
             EXPECT_EQ(int(c.GetFilmFormatIndex()), 4);
             EXPECT_EQ(int(c.GetCameraFormat()), 0);
             EXPECT_EQ(GetCameraDisplayMode(c), 6);
             EXPECT_EQ(c.GetAudioColor(), ZVyxColor(0.0, 1.0, 0.0));
             EXPECT_EQ(c.GetFrameColor(), ZVyxColor(0.3, 0.3, 0.3));
             EXPECT_EQ(c.GetDefaultBackgroundColor(), ZVyxColor(0.0, 0.0, 0.0));
             EXPECT_EQ(c.GetOrthoZoom(), 1.0);
             EXPECT_EQ(c.GetNearPlane(), 10.0);
             EXPECT_EQ(c.GetFarPlane(), 4000.0);
         }},
        {"enumerations outside their range", true,
         [&](IVyxObject& f)
         {
             version(f, 220);
             // Bad values are not cut to the nearest valid one; each field falls back to its own
             // default. So 3 becomes 0, 7 becomes 1 and -1 becomes 2.
             f.FieldWriteNamedI("ApertureMode", 3);
             f.FieldWriteNamedI("SafeAreaStyle", 7);
             f.FieldWriteNamedI("ViewFrustumPlane", -1);
         },
         [](ZVyxCamera& c, const ZString&)
         {
             EXPECT_EQ(int(c.GetApertureMode()), 0);
             EXPECT_EQ(int(c.GetSafeAreaDisplayStyle()), 1);
             EXPECT_EQ(int(c.GetViewFrustumBackPlaneMode()), 2);
         }},
        {"newer layout reads no roll", false,
         [&](IVyxObject& f)
         {
             version(f, 220);
             f.FieldWriteNamedD("Roll", 30.0);
             // Reading 3.5 back proves that the record itself was read, so the roll of 0 means
             // that "Roll" was skipped.
             f.FieldWriteNamedD("CameraOrthoZoom", 3.5);
         },
         [](ZVyxCamera& c, const ZString&)
         {
             EXPECT_EQ(c.GetRoll(), 0.0);
             EXPECT_EQ(c.GetOrthoZoom(), 3.5);
         }},
        {"over-sampling time 2 changes nothing", true,
         [&](IVyxObject& f)
         {
             version(f, 220);
             f.FieldWriteBegin("CameraAndLens");
             f.FieldWriteBlockBegin();
             f.FieldWriteNamedI("UseOverSamplingTime", 2);
             f.FieldWriteBlockEnd();
             f.FieldWriteEnd();
         },
         [](ZVyxCamera& c, const ZString&) { EXPECT_EQ(c.GetUseOverSamplingTime(), 0); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ZVyxCamera* camera = CameraOnNode("Cam");
        // Gives the over-sampling case a known start: a 2 in the record must leave this 0
        // standing.
        camera->SetUseOverSamplingTime(0);
        ZString texture;
        CameraRecordInMemory(c.lay, [&](IVyxObject& f) { ReadCameraVyx5(f, *camera, c.legacy, &texture); });
        // The file and its buffer are gone by now, so the media name checked here has to be held
        // by the camera itself.
        c.check(*camera, texture);
    }
}
