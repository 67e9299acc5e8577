// The global settings records: written and read back value for value and byte for byte in both
// encodings, the time-mode tables, and the clamps and caps of reading.
#include "sdk/formats/vyx/ZVyxGlobalSettingsBlocks.h"
#include "sdk/scene/ZVyxGlobalCameraSettings.h"
#include "sdk/scene/ZVyxGlobalLightSettings.h"
#include "sdk/scene/ZVyxGlobalTimeSettings.h"
#include "sdk/scene/ZVyxLight.h"
#include "sdk/scene/ZVyxNode.h"
#include "sdk/scene/ZVyxScene.h"
#include "tests/support/FixedFormatClock.h"
#include "tests/support/MemoryVyx.h"
#include "tests/support/SceneFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace vyxplugins_200602;
using namespace vyxplugins_200602_ZBaselib;
using vyxtest::MemoryVyx;

namespace
{
class GlobalSettingsBlocks : public vyxtest::OneSceneFixture
{
protected:
    ZVyxGlobalLightSettings& Lights(ZVyxScene* s) { return *s->GetGlobalLightSettings(); }
    ZVyxGlobalTimeSettings& Time(ZVyxScene* s) { return *s->GetGlobalTimeSettings(); }
    ZVyxGlobalCameraSettings& Cameras(ZVyxScene* s) { return *s->GetGlobalCameraSettings(); }
    // Every record of the scene's settings into a new file of the encoding.
    void WriteAll(MemoryVyx& mem, ZVyxScene* scene, EVyxSettingsForm form = EVyxSettingsForm::eVyx6)
    {
        ASSERT_TRUE(mem.Write(
            [&](ZVyx& f)
            {
                WriteAmbientRenderSettings(f, Lights(scene));
                WriteFogOptions(f, Lights(scene));
                WriteShadowPlanes(f, Lights(scene));
                f.FieldWriteBegin("Settings");
                f.FieldWriteBlockBegin();
                WriteTimeSettingFields(f, Time(scene), form);
                f.FieldWriteBlockEnd();
                f.FieldWriteEnd();
                WriteRendererSetting(f, Cameras(scene));
            }));
    }
    void ReadAll(MemoryVyx& mem, ZVyxScene* scene)
    {
        ZVyx f;
        ASSERT_TRUE(mem.Open(f));
        Lights(scene).RestoreDefaultSettings();
        ReadAmbientRenderSettings(f, Lights(scene));
        ReadFogOptions(f, Lights(scene));
        ReadShadowPlanes(f, Lights(scene));
        ReadTimeSettings(f, Time(scene));
        ReadRendererSetting(f, Cameras(scene));
    }
    // Lays fields with the writer's calls and reads them into a new scene.
    ZVyxScene* ReadLaidSettings(const std::function<void(ZVyx&)>& lay)
    {
        MemoryVyx mem(false);
        EXPECT_TRUE(mem.Write(lay));
        ZVyxScene* scene = mManager->CreateScene();
        ReadAll(mem, scene);
        return scene;
    }
};

void Block(ZVyx& f, const char* name, const std::function<void()>& body)
{
    f.FieldWriteBegin(name);
    f.FieldWriteBlockBegin();
    body();
    f.FieldWriteBlockEnd();
    f.FieldWriteEnd();
}
} // namespace

// Every setting comes back (a reference index past the first marker too), and the settings read
// write the same bytes again.
TEST_F(GlobalSettingsBlocks, EverySettingComesBackByteIdentical)
{
    vyxtest::FixedFormatClock clock;
    ZVyxGlobalLightSettings& lights = Lights(mScene);
    lights.SetAmbientColor(ZVyxColor(0.25, 0.5, 0.75, 0.125));
    lights.SetFogEnable(true);
    lights.SetFogMode(2);
    lights.SetFogDensity(0.0625);
    lights.SetFogEnd(3000.0);
    lights.SetFogStart(2000.0);
    lights.SetFogColor(ZVyxColor(0.5, 0.25, 1.0, 0.5));
    lights.SetShadowEnable(true);
    lights.SetShadowIntensity(75.5);
    for (int i = 0; i < 2; ++i)
    {
        ZVyxShadowPlane plane;
        plane.mEnable = i == 0;
        plane.mOrigin = ZgeTVector(i, 2.0 * i, -3.0, 1.0);
        plane.mNormal = ZgeTVector(0.0, 0.0, 1.0, 1.0);
        lights.AddShadowPlane(plane);
    }
    ZVyxGlobalTimeSettings& time = Time(mScene);
    time.SetTimeMode(5);
    time.SetTimeFormat(3);
    time.SetSnapOnFrames(2);
    for (int i = 0; i < 3; ++i)
    {
        ZVyxTimeMarker marker;
        marker.mName = i == 1 ? "Land" : "Jump";
        marker.mTime = vyxtest::Seconds(0.5 * (i + 1));
        marker.mLoop = i == 2;
        time.AddTimeMarker(marker);
    }
    ASSERT_TRUE(time.SetReferenceTimeIndex(1));
    ASSERT_TRUE(Cameras(mScene).SetDefaultCamera("Producer Bottom"));
    Cameras(mScene).SetDefaultViewingMode(2);

    for (bool binary : {true, false})
    {
        SCOPED_TRACE(binary);
        MemoryVyx first(binary);
        WriteAll(first, mScene);
        ZVyxScene* read = mManager->CreateScene();
        ReadAll(first, read);
        const ZVyxGlobalLightSettings& l = Lights(read);
        EXPECT_EQ(l.GetAmbientColor().mBlue, 0.75);
        EXPECT_EQ(l.GetAmbientColor().mAlpha, 0.125);
        EXPECT_TRUE(l.GetFogEnable());
        EXPECT_EQ(l.GetFogMode(), 2);
        EXPECT_EQ(l.GetFogDensity(), 0.0625);
        // A start past the default end of 1000 is not cut to it.
        EXPECT_EQ(l.GetFogStart(), 2000.0);
        EXPECT_EQ(l.GetFogEnd(), 3000.0);
        EXPECT_EQ(l.GetFogColor().mGreen, 0.25);
        EXPECT_EQ(l.GetFogColor().mAlpha, 1.0); // written as 1.0 whatever the colour held
        EXPECT_TRUE(l.GetShadowEnable());
        EXPECT_EQ(l.GetShadowIntensity(), 75.5);
        ASSERT_EQ(Lights(read).GetShadowPlaneCount(), 2);
        EXPECT_TRUE(Lights(read).GetShadowPlane(0)->mEnable);
        EXPECT_FALSE(Lights(read).GetShadowPlane(1)->mEnable);
        EXPECT_EQ(Lights(read).GetShadowPlane(1)->mOrigin.mData[1], 2.0);
        EXPECT_EQ(Time(read).GetTimeMode(), 5);
        EXPECT_EQ(Time(read).GetTimeFormat(), 3);
        EXPECT_EQ(Time(read).GetSnapOnFrames(), 2);
        ASSERT_EQ(Time(read).GetTimeMarkerCount(), 3);
        EXPECT_STREQ(Time(read).GetTimeMarker(1)->mName.Buffer(), "Land");
        EXPECT_EQ(Time(read).GetTimeMarker(2)->mTime.Get(), vyxtest::Seconds(1.5).Get());
        EXPECT_TRUE(Time(read).GetTimeMarker(2)->mLoop);
        EXPECT_EQ(Time(read).GetReferenceTimeIndex(), 1);
        EXPECT_STREQ(Cameras(read).GetDefaultCamera(), "Producer Bottom");
        EXPECT_EQ(Cameras(read).GetDefaultViewingMode(), 2);

        MemoryVyx second(binary);
        WriteAll(second, read);
        EXPECT_EQ(second.Text(), first.Text());
    }
}

// The time-mode texts and codes both ways: 48 fps writes "48" (and the legacy code 3 in the VYX 5
// form); "NTSC Drop" and "29.97 drop" read as 8; "0.0" takes the legacy "TimeMode" code, or
// keeps the reset mode 6 without one.
TEST_F(GlobalSettingsBlocks, TimeModeTables)
{
    Time(mScene).SetTimeMode(5);
    MemoryVyx mem(false);
    WriteAll(mem, mScene, EVyxSettingsForm::eVyx5);
    EXPECT_NE(mem.Text().find("TimeMode: 3\n    FrameRate: \"48\"\n"), std::string::npos);
    MemoryVyx six(false);
    WriteAll(six, mScene);
    EXPECT_EQ(six.Text().find("TimeMode"), std::string::npos);
    EXPECT_NE(six.Text().find("FrameRate: \"48\"\n"), std::string::npos);

    struct Row
    {
        const char* frameRate; // null: no "FrameRate"
        int legacyCode;        // -1: no "TimeMode"
        int mode;
    } rows[] = {
        {"NTSC Drop", -1, 8}, {"29.97 drop", -1, 8}, {"29.97", -1, 6}, {"PAL", -1, 10},  {"48", 1, 5},
        {"0.0", 6, 3},        {"0.0", 10, 7},        {"0.0", -1, 6},   {nullptr, 1, 11}, {"0.0", 99, 6},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(std::string(row.frameRate ? row.frameRate : "-") + " " + std::to_string(row.legacyCode));
        ZVyxScene* scene = ReadLaidSettings(
            [&](ZVyx& f)
            {
                Block(f, "Settings",
                      [&]
                      {
                          if (row.legacyCode >= 0) f.FieldWriteNamedI("TimeMode", row.legacyCode);
                          if (row.frameRate) f.FieldWriteNamedS("FrameRate", row.frameRate);
                      });
            });
        EXPECT_EQ(Time(scene).GetTimeMode(), row.mode);
    }
}

// Reading clamps and caps: fog start without end, shadow intensity above 300, a plane count past
// the planes present (boundary: as many as present, one more, the largest int), a count of 0 that
// reads nothing else, a reference index without markers, a marker without block, and the
// "DefaultCamera" mapping.
TEST_F(GlobalSettingsBlocks, ClampsAndCaps)
{
    ZVyxScene* scene = ReadLaidSettings(
        [](ZVyx& f)
        {
            Block(f, "FogOptions", [&] { f.FieldWriteNamedD("FogStart", 50.0); });
            Block(f, "Settings",
                  [&]
                  {
                      f.FieldWriteNamedI("ReferenceTimeIndex", 2);
                      f.FieldWriteNamedS("TimeMarker", "NoBlock");
                  });
            Block(f, "RendererSetting",
                  [&] { f.FieldWriteNamedS("DefaultCamera", "Model::Producer Bottom"); });
        });
    EXPECT_EQ(Lights(scene).GetFogStart(), 50.0);
    EXPECT_EQ(Lights(scene).GetFogEnd(), 50.0);
    EXPECT_EQ(Time(scene).GetTimeMarkerCount(), 0);
    EXPECT_EQ(Time(scene).GetReferenceTimeIndex(), -1);
    EXPECT_STREQ(Cameras(scene).GetDefaultCamera(), "Producer Bottom");
    EXPECT_STREQ(MapProducerCameraName("Model::Camera Switcher"), "Camera Switcher");
    EXPECT_STREQ(MapProducerCameraName("Model::Cube"), "Model::Cube");
    EXPECT_STREQ(MapProducerCameraName("Producer Top"), "Producer Top");

    struct Row
    {
        int count;
        int present;
        int planes;
        double intensity; // read
    } rows[] = {{2, 2, 2, 300.0}, {3, 2, 2, 300.0}, {0x7fffffff, 1, 1, 300.0},
                {1, 2, 1, 300.0}, {0, 2, 0, 0.0},   {-4, 2, 0, 0.0}};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.count);
        ZVyxScene* read = ReadLaidSettings(
            [&](ZVyx& f)
            {
                Block(f, "ShadowPlanes",
                      [&]
                      {
                          f.FieldWriteNamedI("Count", row.count);
                          for (int i = 0; i < row.present; ++i)
                          {
                              f.FieldWriteBegin("Plane");
                              for (double v : {1.0, 2.0, 3.0, 0.0, 1.0, 0.0})
                                  f.FieldWriteD(v);
                              f.FieldWriteI(1);
                              f.FieldWriteEnd();
                          }
                          f.FieldWriteNamedI("UseShadow", 1);
                          f.FieldWriteNamedD("ShadowIntensity", 500.0);
                      });
            });
        EXPECT_EQ(Lights(read).GetShadowPlaneCount(), row.planes);
        EXPECT_EQ(Lights(read).GetShadowIntensity(), row.intensity);
        EXPECT_EQ(Lights(read).GetShadowEnable(), row.planes > 0);
    }
}

namespace
{
class GoboBlocks : public GlobalSettingsBlocks
{
protected:
    ZVyxLight* AddLight(ZVyxScene* scene, const char* name, const char* gobo, bool ground = false)
    {
        ZVyxNode* node = mManager->CreateNode(name);
        EXPECT_TRUE(scene->GetRootNode()->AddChild(node));
        auto* light = static_cast<ZVyxLight*>(ZVyxNode::CreateLightOf(mManager));
        node->SetNodeAttribute(light);
        if (gobo) light->SetGoboPath(gobo);
        light->SetDrawGroundProjection(ground);
        return light;
    }
};
} // namespace

// Walking from the last light to the first: E (A's path, its own flags) is "gobo-0", D "gobo-1",
// C "gobo-2", B "gobo-3"; A, with D's path and flags, borrows "gobo-1" and adds no record. The
// records stand last made first, the light lines in the walk's order. Read back into lights
// without gobos, each gets its path and flags; a light no line names keeps its own.
TEST_F(GoboBlocks, NamingOrderSharingAndReadingBack)
{
    AddLight(mScene, "A", "/g/a.tif");
    AddLight(mScene, "B", "/g/b.tif");
    AddLight(mScene, "C", "/g/c.tif");
    AddLight(mScene, "D", "/g/a.tif");
    AddLight(mScene, "E", "/g/a.tif", true);
    AddLight(mScene, "Plain", nullptr);
    MemoryVyx mem(false);
    ASSERT_TRUE(mem.Write([&](ZVyx& f) { WriteGoboManager(f, *mScene); }));
    const std::string text = mem.Text();
    auto gobo = [&](const char* name, const char* path, const char* flags)
    {
        return text.find(std::string("GoboName: \"") + name + "\"\n        GoboPath: \"" + path +
                         "\"\n        DrawComponent: " + flags + "\n");
    };
    const size_t b = gobo("gobo-3", "/g/b.tif", "0,1,0"), c = gobo("gobo-2", "/g/c.tif", "0,1,0");
    const size_t d = gobo("gobo-1", "/g/a.tif", "0,1,0"), e = gobo("gobo-0", "/g/a.tif", "1,1,0");
    ASSERT_NE(e, std::string::npos);
    EXPECT_LT(b, c);
    EXPECT_LT(c, d);
    EXPECT_LT(d, e);
    EXPECT_EQ(text.find("gobo-4"), std::string::npos);
    EXPECT_NE(text.find("LightGobo: \"Model::E\", \"gobo-0\"\n    LightGobo: \"Model::D\", \"gobo-1\"\n"
                        "    LightGobo: \"Model::C\", \"gobo-2\"\n    LightGobo: \"Model::B\", \"gobo-3\"\n"
                        "    LightGobo: \"Model::A\", \"gobo-1\"\n}"),
              std::string::npos);

    ZVyxScene* read = mManager->CreateScene();
    ZVyxLight* a = AddLight(read, "A", nullptr);
    ZVyxLight* e2 = AddLight(read, "E", nullptr);
    ZVyxLight* plain = AddLight(read, "Plain", "/keep.tif");
    ZVyx f;
    ASSERT_TRUE(mem.Open(f));
    ASSERT_TRUE(f.FieldReadBegin("GoboManager"));
    ASSERT_TRUE(f.FieldReadBlockBegin());
    ReadGobos(f, *read);
    EXPECT_STREQ(a->GetGoboPath(), "/g/a.tif");
    EXPECT_FALSE(a->GetDrawGroundProjection());
    EXPECT_STREQ(e2->GetGoboPath(), "/g/a.tif");
    EXPECT_TRUE(e2->GetDrawGroundProjection());
    EXPECT_STREQ(plain->GetGoboPath(), "/keep.tif");
}

// Two records of one name: the first in the file wins; a line naming no record or no light
// changes nothing.
TEST_F(GoboBlocks, FirstRecordOfANameWins)
{
    ZVyxLight* light = AddLight(mScene, "Lamp", "/own.tif");
    MemoryVyx mem(false);
    ASSERT_TRUE(mem.Write(
        [&](ZVyx& f)
        {
            Block(f, "GoboManager",
                  [&]
                  {
                      for (const char* path : {"/first.tif", "/second.tif"})
                          Block(f, "Gobo",
                                [&]
                                {
                                    f.FieldWriteNamedS("GoboName", "gobo-7");
                                    f.FieldWriteNamedS("GoboPath", path);
                                });
                      for (const char* line : {"gobo-8", "gobo-7"})
                      {
                          f.FieldWriteBegin("LightGobo");
                          f.FieldWriteS("Model::Lamp");
                          f.FieldWriteS(line);
                          f.FieldWriteEnd();
                      }
                      f.FieldWriteBegin("LightGobo");
                      f.FieldWriteS("Model::Nobody");
                      f.FieldWriteS("gobo-7");
                      f.FieldWriteEnd();
                  });
        }));
    ZVyx f;
    ASSERT_TRUE(mem.Open(f));
    ASSERT_TRUE(f.FieldReadBegin("GoboManager"));
    ASSERT_TRUE(f.FieldReadBlockBegin());
    ReadGobos(f, *mScene);
    EXPECT_STREQ(light->GetGoboPath(), "/first.tif");
    EXPECT_FALSE(light->GetDrawVolumetricLight()); // "DrawComponent" missing: every flag off
}

// "DrawComponent" holds ground projection, volumetric and front-facing volumetric in that
// order: each flag alone, read from a laid record, lands on its own switch of the light, and
// a light written with it alone lays it in its own place.
TEST_F(GoboBlocks, EachDrawComponentFlagIsItsOwnSwitch)
{
    const int rows[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (const auto& row : rows)
    {
        SCOPED_TRACE(testing::Message() << row[0] << row[1] << row[2]);
        ZVyxScene* scene = mManager->CreateScene();
        ZVyxLight* light = AddLight(scene, "Lamp", nullptr);
        MemoryVyx mem(false);
        ASSERT_TRUE(mem.Write(
            [&](ZVyx& f)
            {
                Block(f, "GoboManager",
                      [&]
                      {
                          Block(f, "Gobo",
                                [&]
                                {
                                    f.FieldWriteNamedS("GoboName", "gobo-0");
                                    f.FieldWriteNamedS("GoboPath", "/g.tif");
                                    f.FieldWriteBegin("DrawComponent");
                                    for (int k = 0; k < 3; ++k)
                                        f.FieldWriteI(row[k]);
                                    f.FieldWriteEnd();
                                });
                          f.FieldWriteBegin("LightGobo");
                          f.FieldWriteS("Model::Lamp");
                          f.FieldWriteS("gobo-0");
                          f.FieldWriteEnd();
                      });
            }));
        ZVyx f;
        ASSERT_TRUE(mem.Open(f));
        ASSERT_TRUE(f.FieldReadBegin("GoboManager"));
        ASSERT_TRUE(f.FieldReadBlockBegin());
        ReadGobos(f, *scene);
        EXPECT_EQ(light->GetDrawGroundProjection(), row[0] == 1);
        EXPECT_EQ(light->GetDrawVolumetricLight(), row[1] == 1);
        EXPECT_EQ(light->GetDrawFrontFacingVolumetricLight(), row[2] == 1);

        ZVyxScene* written = mManager->CreateScene();
        ZVyxLight* source = AddLight(written, "Lamp", "/g.tif", row[0] == 1);
        source->SetDrawVolumetricLight(row[1] == 1);
        source->SetDrawFrontFacingVolumetricLight(row[2] == 1);
        MemoryVyx out(false);
        ASSERT_TRUE(out.Write([&](ZVyx& w) { WriteGoboManager(w, *written); }));
        const std::string expected =
            "DrawComponent: " + std::to_string(row[0]) + "," + std::to_string(row[1]) + "," + std::to_string(row[2]) + "\n";
        EXPECT_NE(out.Text().find(expected), std::string::npos) << out.Text();
    }
}
