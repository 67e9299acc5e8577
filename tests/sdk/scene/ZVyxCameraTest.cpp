/*
 * Checks the camera attribute: its 66 properties, lens arithmetic, presets and clamps, and how it
 * behaves on and off a node. Detached, the camera's values live in its properties. Attaching it
 * adds nine channels to the node's takes and links those of the default take to the properties, so
 * a change to such a curve shows up in the camera. Later tests follow that link through detaching,
 * destruction, copying and properties that are made late. The tables at the top hold the expected
 * property list and enumeration names, and the fixture supplies a detached camera for each test.
 */
#include "tests/support/SceneFixture.h"
#include "sdk/object/ZDataType.h"
#include "sdk/object/ZPropertyType.h"
#include "sdk/scene/ZVyxCamera.h"
#include "sdk/scene/ZVyxNode.h"
#include "sdk/scene/ZVyxTexture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

using namespace vyxplugins_200602;
using namespace vyxplugins_200602_ZBaselib;

namespace
{
// One-letter names for the property types, so that a row of the table below fits on one line.
enum Kind
{
    B = ePropertyTypeBool,
    I = ePropertyTypeInt,
    E = ePropertyTypeEnum,
    D = ePropertyTypeDouble,
    C = ePropertyTypeColorRGB
};

// One expected property. A null dataType marks a property that is not animatable; any other value
// is the name its data type must be registered under.
struct Row
{
    const char* name;
    int type;
    const char* dataType; // dynamic properties only
    double x, y, z;       // a scalar's default in x
};

// The camera's property list as VYX files store it.
const Row kRows[] = {
    {"Roll", D, "Roll", 0, 0, 0},
    {"OpticalCenterX", D, "Real", 0, 0, 0},
    {"OpticalCenterY", D, "Real", 0, 0, 0},
    {"BackgroundColor", C, "Color", 0.63, 0.63, 0.63},
    {"TurnTable", D, "Real", 0, 0, 0},
    {"DisplayTurnTableIcon", B, nullptr, 1, 0, 0},
    {"Motion Blur Intensity", D, "Real", 1, 0, 0},
    {"UseMotionBlur", B, nullptr, 0, 0, 0},
    {"UseRealTimeMotionBlur", B, nullptr, 1, 0, 0},
    {"ResolutionMode", E, nullptr, 0, 0, 0},
    {"ApertureMode", E, nullptr, 2, 0, 0},
    {"GateFit", E, nullptr, 0, 0, 0},
    {"FieldOfView", D, "FieldOfView", 40, 0, 0},
    {"FieldOfViewX", D, "FieldOfView", 1, 0, 0},
    {"FieldOfViewY", D, "FieldOfView", 1, 0, 0},
    {"FocalLength", D, "Real", 0, 0, 0},
    {"CameraFormat", E, nullptr, 0, 0, 0},
    {"AspectW", D, nullptr, 320, 0, 0},
    {"AspectH", D, nullptr, 200, 0, 0},
    {"PixelAspectRatio", D, nullptr, 1, 0, 0},
    {"UseFrameColor", B, nullptr, 0, 0, 0},
    {"FrameColor", C, nullptr, 0.3, 0.3, 0.3},
    {"ShowName", B, nullptr, 1, 0, 0},
    {"ShowGrid", B, nullptr, 1, 0, 0},
    {"ShowOpticalCenter", B, nullptr, 0, 0, 0},
    {"ShowAzimut", B, nullptr, 1, 0, 0},
    {"ShowTimeCode", B, nullptr, 0, 0, 0},
    {"NearPlane", D, nullptr, 10, 0, 0},
    {"FarPlane", D, nullptr, 4000, 0, 0},
    {"FilmWidth", D, nullptr, 0.816, 0, 0},
    {"FilmHeight", D, nullptr, 0.612, 0, 0},
    {"FilmAspectRatio", D, nullptr, 0.816 / 0.612, 0, 0},
    {"FilmSqueezeRatio", D, nullptr, 1, 0, 0},
    {"FilmFormatIndex", E, nullptr, 4, 0, 0},
    {"ViewFrustum", B, nullptr, 1, 0, 0},
    {"ViewFrustumNearFarPlane", B, nullptr, 0, 0, 0},
    {"ViewFrustumBackPlaneMode", E, nullptr, 2, 0, 0},
    {"BackPlaneDistance", D, nullptr, 100, 0, 0},
    {"BackPlaneDistanceMode", E, nullptr, 0, 0, 0},
    {"ViewCameraToLookAt", B, nullptr, 1, 0, 0},
    {"LockMode", B, nullptr, 0, 0, 0},
    {"LockInterestNavigation", B, nullptr, 0, 0, 0},
    {"FitImage", B, nullptr, 0, 0, 0},
    {"Crop", B, nullptr, 0, 0, 0},
    {"Center", B, nullptr, 1, 0, 0},
    {"KeepRatio", B, nullptr, 1, 0, 0},
    {"BackgroundMode", E, nullptr, 0, 0, 0},
    {"BackgroundAlphaTreshold", D, nullptr, 0.5, 0, 0},
    {"ForegroundTransparent", B, nullptr, 1, 0, 0},
    {"DisplaySafeArea", B, nullptr, 0, 0, 0},
    {"SafeAreaDisplayStyle", E, nullptr, 1, 0, 0},
    {"SafeAreaAspectRatio", D, nullptr, 1.33333333333333, 0, 0},
    {"Use2DMagnifierZoom", B, nullptr, 0, 0, 0},
    {"2D Magnifier Zoom", D, "Real", 100, 0, 0},
    {"2D Magnifier X", D, "Real", 50, 0, 0},
    {"2D Magnifier Y", D, "Real", 50, 0, 0},
    {"CameraProjectionType", E, nullptr, 0, 0, 0},
    {"UseRealTimeDOFAndAA", B, nullptr, 0, 0, 0},
    {"UseDepthOfField", B, nullptr, 0, 0, 0},
    {"FocusSource", E, nullptr, 0, 0, 0},
    {"FocusAngle", D, nullptr, 3.5, 0, 0},
    {"FocusDistance", D, nullptr, 200, 0, 0},
    {"UseAntialiasing", B, nullptr, 0, 0, 0},
    {"AntialiasingIntensity", D, nullptr, 0.77777, 0, 0},
    {"UseAccumulationBuffer", B, nullptr, 0, 0, 0},
    {"FrameSamplingCount", I, nullptr, 7, 0, 0},
};
// The list test indexes the table from 0 to 65, so a row lost in an edit must stop the build
// instead of reading past the end.
static_assert(sizeof(kRows) / sizeof(kRows[0]) == 66);

// Each enumeration property with the names of its values, from 0; one past the end has none.
struct EnumRow
{
    // The position in names is the enumeration value, so a gap needs a null entry: CameraFormat
    // has none at 9, and "Full Screen" is 10.
    const char* property;
    std::vector<const char*> names;
};
const EnumRow kEnums[] = {
    {"ResolutionMode",
     {"Window Size", "Fixed Ratio", "Fixed Resolution", "Fixed Width Resolution", "Fixed Height Resolution"}},
    {"ApertureMode", {"Horizontal & Vertical", "Horizontal", "Vertical"}},
    {"GateFit", {"Horizontal Fit", "Vertical Fit", "Horizontal Fit", "Fill Fit", "Overscan Fit", "Stretch Fit"}},
    {"CameraFormat",
     {"Custom", "D1 NTSC", "NTSC", "PAL", "D1 PAL", "HD", "640x480", "320x200", "320x240", nullptr, "Full Screen"}},
    {"FilmFormatIndex",
     {"Custom", "16mm Theatrical", "Super 16mm", "35mm Academy", "35mm TV Projection", "35mm Full Aperture",
      "35mm 1.85 Projection", "35mm Anamorphic", "70mm Projection", "VistaVision", "Dynavision", "Imax"}},
    {"ViewFrustumBackPlaneMode", {"Disabled", "Always", "When Media"}},
    {"BackPlaneDistanceMode", {"Relative to Interest", "Relative to Camera"}},
    {"BackgroundMode", {"Background", "Foreground", "Background & Forground"}},
    {"SafeAreaDisplayStyle", {"Round Safe Area", "Square Safe Area"}},
    {"CameraProjectionType", {"Perspective", "Orthographic"}},
    {"FocusSource", {"Camera Interest", "Specific Distance"}},
};

// The animatable properties that become channels on a take. Motion Blur Intensity and the three 2D
// Magnifier properties are animatable too, but are not among them.
const char* const kChannels[] = {"FieldOfView",    "FieldOfViewX", "FieldOfViewY", "FocalLength",    "OpticalCenterX",
                                 "OpticalCenterY", "Roll",         "TurnTable",    "BackgroundColor"};

class ZVyxCameraTest : public vyxtest::SceneFixture
{
protected:
    void SetUp() override
    {
        // The base must run first, since it makes the manager that the camera comes from. The
        // camera is not released here: it goes with the manager in TearDown.
        SceneFixture::SetUp();
        mCamera = mManager->CreateCamera();
        ASSERT_NE(mCamera, nullptr);
    }
    ZProperty* Find(const char* name) { return mCamera->GetProperties()->FindProperty(name); }
    double Value(const char* name) { return Find(name)->GetValueAsDouble(); }
    // Makes a node and puts the fixture's camera on it. A null name leaves the first take's name
    // as it is.
    ZVyxNode* Attached(const char* takeName)
    {
        ZVyxNode* node = mManager->CreateNode("Cam");
        // Renaming has to come before the attachment, because the take's name at that moment
        // decides whether its channels are linked.
        if (takeName) node->GetTakeNode(0)->SetName(takeName);
        node->SetNodeAttribute(mCamera);
        return node;
    }
    ZVyxCamera* mCamera = nullptr;
};

int ChannelCount(ZVyxNode* node, int take)
{
    int count = 0;
    // The comparison adds 1 or 0, so a full take gives 9. BackgroundColor counts once although it
    // holds three component channels.
    for (const char* name : kChannels) count += node->GetTakeNode(take)->GetCurveNode()->FindIndex(name) >= 0;
    return count;
}
} // namespace

TEST_F(ZVyxCameraTest, NewCameraHasTheSixtySixPropertiesInOrder)
{
    ZDynamicArrayTemplate<ZProperty*> list;
    mCamera->GetPropertyList(list);
    // Must be fatal: the loop below reads list[i] up to 65.
    ASSERT_EQ(list.GetCount(), 66);
    for (int i = 0; i < 66; ++i)
    {
        const Row& row = kRows[i];
        ZProperty* p = list[i];
        SCOPED_TRACE(row.name);
        ASSERT_NE(p, nullptr);
        EXPECT_STREQ(p->GetName(), row.name);
        EXPECT_EQ(p->GetPropertyType(), row.type);
        // One fact drives three checks: a row with a data type must be animatable, carry the
        // animated state flag and report that type; a row without one must have no state flags at
        // all.
        const bool dynamic = row.dataType != nullptr;
        EXPECT_EQ(p->IsAnimatable(), dynamic);
        EXPECT_EQ(p->GetStateFlags(), dynamic ? ZProperty::kStateAnimated : 0u);
        if (dynamic) { EXPECT_EQ(p->GetDataType(), ZDataType::FindByName(row.dataType)); }
        // The -7 filler is no default in the table, so a component that the property fails to
        // write shows up as a mismatch.
        double v[8] = {-7, -7, -7, -7};
        if (row.type == C)
        {
            ASSERT_TRUE(p->GetValueAsDoubles(v));
            EXPECT_EQ(v[0], row.x);
            EXPECT_EQ(v[1], row.y);
            EXPECT_EQ(v[2], row.z);
        }
        else
            EXPECT_EQ(p->GetValueAsDouble(), row.x);
    }
    EXPECT_STREQ(mCamera->GetTypeName().Buffer(), "Camera");
    ZStringList flags = mCamera->GetTypeFlags();
    ASSERT_EQ(flags.GetCount(), 1);
    EXPECT_STREQ(flags.GetStringAt(0)->Buffer(), "Camera");
    EXPECT_EQ(mCamera->GetAttributeType(), ZVyxNodeAttribute::eCAMERA);
}

TEST_F(ZVyxCameraTest, EnumerationNames)
{
    for (const EnumRow& e : kEnums)
    {
        SCOPED_TRACE(e.property);
        ZProperty* p = Find(e.property);
        ASSERT_NE(p, nullptr);
        for (size_t v = 0; v < e.names.size(); ++v)
        {
            const char* name = p->GetEnumName(static_cast<int>(v));
            if (e.names[v])
                EXPECT_STREQ(name, e.names[v]);
            else
                EXPECT_EQ(name, nullptr);
        }
        // Both ends are probed: the first value past the names and -1 must give null, not a
        // neighbouring string.
        EXPECT_EQ(p->GetEnumName(static_cast<int>(e.names.size())), nullptr);
        EXPECT_EQ(p->GetEnumName(-1), nullptr);
    }
}

TEST_F(ZVyxCameraTest, NewCameraDefaults)
{
    // A detached camera has no node to take a translation from and reads zeros.
    const ZgeTVector position = mCamera->GetPosition();
    EXPECT_EQ(position.mData[0], 0.0);
    EXPECT_EQ(position.mData[2], 0.0);
    EXPECT_EQ(mCamera->GetUpVector().mData[1], 1.0);
    EXPECT_EQ(mCamera->GetLookAt().mData[2], 0.0);
    EXPECT_EQ(mCamera->GetDefaultFieldOfView(), 40.0);
    EXPECT_EQ(mCamera->GetDefaultFieldOfViewX(), 1.0);
    EXPECT_EQ(mCamera->GetDefaultFieldOfViewY(), 1.0);
    EXPECT_EQ(mCamera->GetFocalLength(), 0.0); // derived before the film was set
    EXPECT_EQ(mCamera->GetRoll(), 0.0);
    EXPECT_EQ(mCamera->GetTurnTable(), 0.0);
    EXPECT_EQ(mCamera->GetDefaultOpticalCenterX(), 0.0);
    EXPECT_EQ(mCamera->GetBackgroundColor(), ZVyxColor(0.63, 0.63, 0.63, 1.0));
    EXPECT_EQ(mCamera->GetNearPlane(), 10.0);
    EXPECT_EQ(mCamera->GetFarPlane(), 4000.0);
    EXPECT_EQ(mCamera->GetApertureMode(), ZVyxCamera::eVERTICAL);
    EXPECT_EQ(mCamera->GetFilmWidth(), 0.816);
    EXPECT_EQ(mCamera->GetFilmHeight(), 0.612);
    EXPECT_EQ(mCamera->GetBackgroundMediaName(), nullptr);
    EXPECT_EQ(mCamera->GetBackgroundTextureName(), nullptr);
    EXPECT_EQ(mCamera->GetUseOverSamplingTime(), 1);
    // The options are a sum of bits. Of the placement properties, Center and KeepRatio start on
    // and FitImage and Crop off, which makes 2 + 4 = 6.
    EXPECT_EQ(mCamera->GetBackgroundPlacementOptions(), 6);
    EXPECT_EQ(mCamera->GetAudioColor(), ZVyxColor(0, 1, 0, 1));
    EXPECT_EQ(mCamera->GetOrthoZoom(), 1.0);
    EXPECT_EQ(mCamera->GetOverSamplingType(), 1);
    EXPECT_TRUE(mCamera->GetShowInfoOnMoving());
}

TEST_F(ZVyxCameraTest, LensGoldensAndRoundTrip)
{
    // The new camera is in vertical mode, so film height counts: 0.612 inches is 15.5448 mm, half
    // of that is 7.7724, and divided by tan(20 degrees) it gives 21.3545. The exact comparison
    // also pins the order of the floating-point steps.
    EXPECT_EQ(mCamera->ComputeFocalLength(40), 21.354493494969105);
    // The angle goes through float because the default take's channel holds it that way; the same
    // focal length turns up again in the attachment test.
    EXPECT_NEAR(mCamera->ComputeFocalLength(static_cast<float>(25.115)), 34.893276545137304, 1e-12);
    // Zero has no meaningful lens, and both directions answer 0 instead of dividing by it.
    EXPECT_EQ(mCamera->ComputeFocalLength(0), 0.0);
    EXPECT_EQ(mCamera->ComputeFieldOfView(0), 0.0);
    // The two functions must undo each other over the whole range that the field of view setters
    // accept, 1 to 179 degrees.
    for (double angle : {1.0, 10.0, 25.115, 40.0, 90.0, 120.0, 179.0})
        EXPECT_NEAR(mCamera->ComputeFieldOfView(mCamera->ComputeFocalLength(angle)), angle, 1e-12) << angle;
    // Horizontal modes use the film width times the squeeze: 0.816 squeezed by 2 is 1.632 unsqueezed.
    mCamera->SetApertureMode(ZVyxCamera::eHORIZONTAL_AND_VERTICAL);
    mCamera->SetApertureWidth(0.816);
    mCamera->SetSqueezeRatio(2.0);
    const double squeezed = mCamera->ComputeFocalLength(40);
    const double squeezedAngle = mCamera->ComputeFieldOfView(35);
    // The width is doubled and the squeeze halved, so their product, and with it both results,
    // must stay the same.
    mCamera->SetApertureWidth(1.632);
    mCamera->SetSqueezeRatio(1.0);
    EXPECT_NEAR(mCamera->ComputeFocalLength(40), squeezed, 1e-12);
    EXPECT_NEAR(mCamera->ComputeFieldOfView(35), squeezedAngle, 1e-12);
    // Starting from the vertical result, the horizontal one grows by the squeezed width over the
    // height: 21.3545 * 2 * 0.816 / 0.612 is about 56.945.
    EXPECT_NEAR(squeezed, 2.0 * 21.354493494969105 * 0.816 / 0.612, 1e-9);
}

TEST_F(ZVyxCameraTest, FilmWithoutHeightGivesClearResults)
{
    // Stored through the property, as a file reader would.
    ZPropertyTemplate<double>* height = mCamera->GetProperties()->GetFilmHeightProperty();
    // SetApertureHeight would raise zero to 0.0001, so the property is written directly to get a
    // height of exactly zero.
    height->Set(0.0);
    ASSERT_EQ(mCamera->GetFilmHeight(), 0.0);
    EXPECT_EQ(mCamera->ComputeFocalLength(40), 0.0);
    EXPECT_EQ(mCamera->ComputeFieldOfView(35), 0.0);
    mCamera->SetApertureWidth(1.0); // recomputes the film aspect ratio
    EXPECT_EQ(Value("FilmAspectRatio"), 0.0);
    // Format 12 has no preset and leaves the height at zero, so the aspect ratio must still come
    // out as 0 and not as infinity.
    mCamera->SetApertureFormat(12);
    EXPECT_EQ(Value("FilmAspectRatio"), 0.0);
    mCamera->SetFocalLengthFromFieldOfView(40);
    EXPECT_EQ(mCamera->GetFocalLength(), 0.0);
    // The result itself is left open here; what counts is that no infinity or NaN comes out.
    EXPECT_TRUE(std::isfinite(mCamera->GetFieldOfViewFromFocalLength()));
}

TEST_F(ZVyxCameraTest, AnglesAndPlanesAreClamped)
{
    // The limits are inclusive: 1 and 179 pass unchanged, 0.5 rises to 1 and 200 falls to 179. The
    // three fields of view share the same range.
    const struct
    {
        double in, out;
    } angles[] = {{0.5, 1.0}, {200, 179.0}, {1, 1}, {179, 179}, {33.3, 33.3}};
    for (const auto& c : angles)
    {
        mCamera->SetFieldOfView(c.in);
        mCamera->SetFieldOfViewX(c.in);
        mCamera->SetFieldOfViewY(c.in);
        EXPECT_EQ(Value("FieldOfView"), c.out);
        EXPECT_EQ(Value("FieldOfViewX"), c.out);
        EXPECT_EQ(Value("FieldOfViewY"), c.out);
    }
    mCamera->SetFocalLength(-5); // no clamp
    EXPECT_EQ(Value("FocalLength"), -5.0);

    mCamera->SetNearPlane(0);
    EXPECT_EQ(mCamera->GetNearPlane(), 0.001);
    // The planes push each other instead of refusing a value, which keeps near <= far: near at
    // 5000 carries the far plane up from 4000, and far at 5 then pulls near down from 10.
    mCamera->SetNearPlane(5000); // beyond the far plane at 4000
    EXPECT_EQ(mCamera->GetNearPlane(), 5000.0);
    EXPECT_EQ(mCamera->GetFarPlane(), 5000.0);
    mCamera->SetNearPlane(10);
    mCamera->SetFarPlane(5);
    EXPECT_EQ(mCamera->GetNearPlane(), 5.0);
    EXPECT_EQ(mCamera->GetFarPlane(), 5.0);
    // The far plane has an upper limit of 600000; reaching it leaves the near plane alone.
    mCamera->SetFarPlane(700000);
    EXPECT_EQ(mCamera->GetFarPlane(), 600000.0);
    EXPECT_EQ(mCamera->GetNearPlane(), 5.0);
}

TEST_F(ZVyxCameraTest, FormatPresets)
{
    // The ratios are height / width times a picture aspect written with ten decimals, hence not
    // quite round: for format 1, 486 / 720 * 1.3333333333 = 0.8999999999775.
    const struct
    {
        int format;
        double w, h, ratio;
    } presets[] = {{1, 720, 486, 0.8999999999775},   {2, 640, 480, 0.999999999975},
                   {3, 570, 486, 1.1368421052347366}, {4, 720, 576, 1.06666666664},
                   {5, 1920, 1080, 0.9999999999562499}, {6, 640, 480, 0.999999999975},
                   {7, 320, 200, 0.8333333333124999}, {8, 320, 240, 0.999999999975},
                   {10, 1280, 1024, 1.06666666664}};
    for (const auto& p : presets)
    {
        SCOPED_TRACE(p.format);
        // A new camera each time, because SetFormat reads the resolution mode it finds and the
        // previous preset has already changed it to fixed resolution.
        ZVyxCamera* camera = mManager->CreateCamera();
        camera->SetFormat(p.format);
        EXPECT_EQ(camera->GetAspectW(), p.w);
        EXPECT_EQ(camera->GetAspectH(), p.h);
        EXPECT_EQ(camera->GetPixelRatio(), p.ratio);
        EXPECT_EQ(camera->GetResolutionMode(), ZVyxCamera::eFIXED_RESOLUTION);
        EXPECT_EQ(camera->GetCameraFormat(), p.format);
    }
    // From a fixed-ratio mode the preset becomes a ratio.
    mCamera->SetAspect(ZVyxCamera::eFIXED_RATIO, 2.0, 0.0);
    mCamera->SetFormat(2);
    EXPECT_EQ(mCamera->GetAspectW(), 0.999999999975 / 480 * 640);
    EXPECT_EQ(mCamera->GetAspectH(), 1.0);
    EXPECT_EQ(mCamera->GetResolutionMode(), ZVyxCamera::eFIXED_RATIO);
    EXPECT_EQ(mCamera->GetCameraFormat(), 2);
    // With a fixed width, the height becomes a fraction of it: 486 / 720 = 0.675. With a fixed
    // height, further down, it is the width that turns relative: 720 / 486, about 1.48.
    mCamera->SetAspect(ZVyxCamera::eFIXED_WIDTH, 100, 50);
    mCamera->SetFormat(1);
    EXPECT_EQ(mCamera->GetAspectW(), 720.0);
    EXPECT_EQ(mCamera->GetAspectH(), 486.0 / 720.0);
    EXPECT_EQ(mCamera->GetResolutionMode(), ZVyxCamera::eFIXED_WIDTH);
    mCamera->SetAspect(ZVyxCamera::eFIXED_HEIGHT, 100, 50);
    mCamera->SetFormat(1);
    EXPECT_EQ(mCamera->GetAspectW(), 720.0 / 486.0);
    EXPECT_EQ(mCamera->GetAspectH(), 486.0);
    EXPECT_EQ(mCamera->GetResolutionMode(), ZVyxCamera::eFIXED_HEIGHT);
    // Formats without a preset only clear the format.
    for (int format : {9, 0, 11, -1})
    {
        // Sets a real format first, so that the clearing to 0 can be seen and there are known
        // values that must survive it. Format 9 is the unnamed gap in the enumeration.
        mCamera->SetFormat(1);
        const double w = mCamera->GetAspectW(), ratio = mCamera->GetPixelRatio();
        mCamera->SetFormat(format);
        EXPECT_EQ(mCamera->GetCameraFormat(), 0);
        EXPECT_EQ(mCamera->GetAspectW(), w);
        EXPECT_EQ(mCamera->GetPixelRatio(), ratio);
    }
}

TEST_F(ZVyxCameraTest, PixelRatioAspectAndComputedRatio)
{
    // A format is chosen first, so that the change of pixel ratio has something to clear: a ratio
    // set by hand no longer matches the preset. The ratio itself is held to 0.05 to 20.
    mCamera->SetFormat(1);
    mCamera->SetPixelRatio(0.01);
    EXPECT_EQ(mCamera->GetPixelRatio(), 0.05);
    EXPECT_EQ(mCamera->GetCameraFormat(), 0);
    mCamera->SetPixelRatio(25);
    EXPECT_EQ(mCamera->GetPixelRatio(), 20.0);
    mCamera->SetFormat(1);
    mCamera->SetPixelRatio(0.8999999999775); // the same value: the format stays
    EXPECT_EQ(mCamera->GetCameraFormat(), 1);

    // The lower limits depend on the mode. A size in pixels may not fall below 1 and a relative
    // one not below 0.001, so mode 3, fixed width, turns 0.5 and 0.0005 into 1 and 0.001.
    mCamera->SetAspect(3, 0.5, 0.0005);
    EXPECT_EQ(mCamera->GetAspectW(), 1.0);
    EXPECT_EQ(mCamera->GetAspectH(), 0.001);
    // Mode 0 follows the window and applies no limit, so even a negative width is kept.
    mCamera->SetAspect(0, -4, 0);
    EXPECT_EQ(mCamera->GetAspectW(), -4.0);
    EXPECT_EQ(mCamera->GetAspectH(), 0.0);
    mCamera->SetAspect(2, 0, 0.5);
    EXPECT_EQ(mCamera->GetAspectW(), 1.0);
    EXPECT_EQ(mCamera->GetAspectH(), 1.0);
    mCamera->SetAspect(4, 0, 0);
    EXPECT_EQ(mCamera->GetAspectW(), 0.001);
    EXPECT_EQ(mCamera->GetAspectH(), 1.0);
    // As a fixed ratio the height is forced to 1 and the width is taken as the ratio: 16 and 9
    // store 16 and 1, not 16 / 9.
    mCamera->SetAspect(1, 16, 9);
    EXPECT_EQ(mCamera->GetAspectW(), 16.0);
    EXPECT_EQ(mCamera->GetAspectH(), 1.0);
    mCamera->SetAspect(2, 100, 100);
    mCamera->SetFormat(1);
    // An unknown mode is stored and clears the format, but the sizes given with it are ignored:
    // the width stays at the preset's 720 instead of 5.
    mCamera->SetAspect(7, 5, 5);
    EXPECT_EQ(mCamera->GetAspectW(), 720.0);
    EXPECT_EQ(mCamera->GetCameraFormat(), 0);
    EXPECT_EQ(static_cast<int>(mCamera->GetResolutionMode()), 7);

    // With no size to divide, the aspect passed in comes back unchanged.
    EXPECT_EQ(ZVyxCamera::ComputePixelRatio(0, 0, 1.5), 1.5);
    EXPECT_NEAR(ZVyxCamera::ComputePixelRatio(720, 486, 1.3333333333), 0.9, 1e-9);
    EXPECT_EQ(ZVyxCamera::ComputePixelRatio(720, 486, 1.3333333333), 0.8999999999775);
    // The width is beyond the range of a signed 32-bit integer; the sizes must be handled as
    // unsigned to give 2 / 4 = 0.5.
    EXPECT_EQ(ZVyxCamera::ComputePixelRatio(4000000000u, 2000000000u, 1.0), 0.5);
}

TEST_F(ZVyxCameraTest, FilmGatePresets)
{
    // One camera runs through the gates in turn, so a value that a preset failed to write would
    // still hold the one before. Squeeze shows this best: it is 2 for format 7 and must return to
    // 1 at format 8.
    const struct
    {
        int format;
        double w, h, squeeze;
    } gates[] = {{1, 0.404, 0.295, 1}, {2, 0.493, 0.292, 1}, {3, 0.864, 0.63, 1},   {4, 0.816, 0.612, 1},
                 {5, 0.98, 0.735, 1},   {6, 0.825, 0.446, 1}, {7, 0.864, 0.732, 2},  {8, 2.066, 0.906, 1},
                 {9, 1.485, 0.991, 1},  {10, 2.08, 1.48, 1},  {11, 2.772, 2.072, 1}};
    for (const auto& g : gates)
    {
        SCOPED_TRACE(g.format);
        mCamera->SetApertureFormat(g.format);
        EXPECT_EQ(mCamera->GetFilmWidth(), g.w);
        EXPECT_EQ(mCamera->GetFilmHeight(), g.h);
        EXPECT_EQ(mCamera->GetFilmSqueezeRatio(), g.squeeze);
        EXPECT_EQ(mCamera->GetFilmFormatIndex(), g.format);
        EXPECT_EQ(Value("FilmAspectRatio"), g.w / g.h);
    }
    // An unknown gate clears the index and keeps the film as it was, here the 2.772 width of
    // format 11.
    mCamera->SetApertureFormat(12);
    EXPECT_EQ(mCamera->GetFilmFormatIndex(), 0);
    EXPECT_EQ(mCamera->GetFilmWidth(), 2.772);
    EXPECT_EQ(mCamera->GetFilmSqueezeRatio(), 1.0);

    mCamera->SetApertureFormat(3);
    // Setting the same width is no change, so the gate's index must survive; a different width,
    // height or squeeze makes the film custom, index 0. Format 3 is therefore chosen again before
    // each such step.
    mCamera->SetApertureWidth(0.864); // the current width: nothing changes
    EXPECT_EQ(mCamera->GetFilmFormatIndex(), 3);
    mCamera->SetApertureWidth(0);
    EXPECT_EQ(mCamera->GetFilmWidth(), 0.0001);
    EXPECT_EQ(mCamera->GetFilmFormatIndex(), 0);
    mCamera->SetApertureFormat(3);
    // The height is raised to 0.0001 before the aspect ratio is derived, so the expected quotient
    // uses the limited height and not -1.
    mCamera->SetApertureHeight(-1);
    EXPECT_EQ(mCamera->GetFilmHeight(), 0.0001);
    EXPECT_EQ(Value("FilmAspectRatio"), 0.864 / 0.0001);
    mCamera->SetApertureFormat(3);
    mCamera->SetSqueezeRatio(1.5);
    EXPECT_EQ(mCamera->GetFilmSqueezeRatio(), 1.5);
    EXPECT_EQ(mCamera->GetFilmFormatIndex(), 0);
}

TEST_F(ZVyxCameraTest, FrameColorKeepsThreeComponentsAndAlphaReadsOne)
{
    // An alpha unlike 1 is passed on purpose: it must be dropped on the way in, not just hidden
    // when the colour is read.
    mCamera->SetFrameColor(ZVyxColor(0.1, 0.2, 0.3, 0.4));
    EXPECT_EQ(mCamera->GetFrameColor(), ZVyxColor(0.1, 0.2, 0.3, 1.0));
    // Nothing of the alpha reached the stored value.
    const ZgeRGBVector& stored = mCamera->GetProperties()->StoredFrameColor();
    EXPECT_EQ(stored.mData[3], 1.0);
    double v[4] = {};
    ASSERT_TRUE(Find("FrameColor")->GetValueAsDoubles(v));
    EXPECT_EQ(v[0], 0.1);
    EXPECT_EQ(v[2], 0.3);
}

TEST_F(ZVyxCameraTest, StoredValuesAndOwnFields)
{
    mCamera->SetUseOverSamplingTime(0);
    EXPECT_EQ(mCamera->GetUseOverSamplingTime(), 0);
    // Values other than 0 and 1 are ignored, not turned into true: after 0, a 2 leaves 0 in place.
    mCamera->SetUseOverSamplingTime(2);
    EXPECT_EQ(mCamera->GetUseOverSamplingTime(), 0);
    mCamera->SetUseOverSamplingTime(1);
    EXPECT_EQ(mCamera->GetUseOverSamplingTime(), 1);
    // 5 is 1 + 4: bit 1 turns FitImage on, bit 4 keeps KeepRatio, and the missing bit 2 turns
    // Center off. The getter puts the same sum together again from the properties.
    mCamera->SetBackgroundPlacementOptions(5);
    EXPECT_EQ(Value("FitImage"), 1.0);
    EXPECT_EQ(Value("KeepRatio"), 1.0);
    EXPECT_EQ(Value("Center"), 0.0);
    EXPECT_EQ(Value("Crop"), 0.0);
    EXPECT_EQ(mCamera->GetBackgroundPlacementOptions(), 5);
    mCamera->SetBackgroundTextureName("");
    // An empty name reads back as null, the same answer as a name never set.
    EXPECT_EQ(mCamera->GetBackgroundTextureName(), nullptr);
    mCamera->SetBackgroundMediaName("clip.avi");
    EXPECT_STREQ(mCamera->GetBackgroundMediaName(), "clip.avi");
    // The audio colour is clamped per component to 0 to 1, so 2 becomes 1 and -1 becomes 0.
    mCamera->SetAudioColor(ZVyxColor(2, -1, 0.5, 1));
    EXPECT_EQ(mCamera->GetAudioColor(), ZVyxColor(1, 0, 0.5, 1));
    mCamera->SetGateFit(ZVyxCamera::eFILL_FIT);
    EXPECT_EQ(Value("GateFit"), 3.0);
    mCamera->SetFrameSamplingCount(12);
    EXPECT_EQ(Find("FrameSamplingCount")->GetValueAsInt(), 12);
}

TEST_F(ZVyxCameraTest, AttachingToDefaultTakeLinksItsChannels)
{
    ZVyxNode* node = mManager->CreateNode("Cam");
    // Taken before the attachment, because a node may hold links of its own; the later checks
    // count relative to this number.
    const int links = node->GetPropertyLinkCount();
    node->SetNodeAttribute(mCamera);
    EXPECT_EQ(ChannelCount(node, 0), 9);
    // Eight scalar channels give one link each and the background colour one per component: 8 + 3
    // = 11.
    EXPECT_EQ(node->GetPropertyLinkCount(), links + 11);
    ZFCurveNode* background = node->GetTakeNode(0)->GetCurveNode()->FindByPath("BackgroundColor");
    ASSERT_NE(background, nullptr);
    // The colour channel is just a parent: it has no curve itself, and its three children carry
    // the components.
    EXPECT_EQ(background->GetFCurve(), nullptr);
    EXPECT_EQ(background->GetCount(), 3);
    // The links wrote the channel defaults into the properties.
    EXPECT_EQ(Value("FieldOfView"), static_cast<double>(static_cast<float>(25.115)));
    EXPECT_EQ(Value("FieldOfViewX"), 40.0);
    // The tolerance covers the trip through a float curve. The value is the focal length that
    // belongs to 25.115 degrees.
    EXPECT_NEAR(mCamera->GetDefaultFocalLength(), 34.893276545137304, 1e-5);
    // The camera's background colour survives the attachment.
    EXPECT_NEAR(mCamera->GetDefaultBackgroundColor().mRed, 0.63, 1e-6);
    EXPECT_NEAR(mCamera->GetBackgroundColor().mGreen, 0.63, 1e-6);
    ZVyxTakeNode* take = node->GetDefaultTakeNode();
    EXPECT_EQ(take->GetFieldOfView()->GetColor()[2], 0.81f);
    EXPECT_EQ(take->GetBackgroundColorY()->GetColor()[1], 1.0f);

    // A setter on an attached camera must change both the property and the curve, and must leave
    // the neighbouring fields of view untouched.
    mCamera->SetFieldOfViewX(30);
    EXPECT_EQ(Value("FieldOfViewX"), 30.0);
    EXPECT_EQ(take->GetFieldOfViewX()->GetValue(), 30.0f);
    EXPECT_EQ(Value("FieldOfView"), static_cast<double>(static_cast<float>(25.115)));
    // A curve changed directly reaches its property through the link.
    take->GetRoll()->SetValue(12.5f);
    EXPECT_EQ(mCamera->GetRoll(), 12.5);
    take->GetBackgroundColorY()->SetValue(0.25f);
    EXPECT_EQ(mCamera->GetBackgroundColor().mGreen, 0.25);
    mCamera->SetBackgroundColor(ZVyxColor(0.5, 0.5, 0.5, 1));
    EXPECT_EQ(take->GetBackgroundColorZ()->GetValue(), 0.5f);

    // Attached, the position is the node's translation.
    mCamera->SetPosition(ZgeTVector(1, 2, 3, 1));
    EXPECT_EQ(node->GetDefaultLclTranslation().mData[1], 2.0);
    // Reset moves the attached camera's node to z = -50 and returns the roll curve to 0, but the
    // FieldOfViewX curve keeps its 30 while the property behind it goes to 1. The last check of
    // the test depends on that difference.
    mCamera->Reset();
    EXPECT_EQ(mCamera->GetPosition().mData[2], -50.0);
    EXPECT_EQ(take->GetFieldOfViewX()->GetValue(), 30.0f);
    EXPECT_EQ(take->GetRoll()->GetValue(), 0.0f);

    // A second take gets the channels without links.
    ASSERT_NE(node->CreateTakeNode("Take 001"), nullptr);
    EXPECT_EQ(ChannelCount(node, 1), 9);
    EXPECT_EQ(node->GetPropertyLinkCount(), links + 11);

    node->SetNodeAttribute(nullptr);
    EXPECT_EQ(ChannelCount(node, 0), 0);
    EXPECT_EQ(ChannelCount(node, 1), 0);
    EXPECT_EQ(node->GetPropertyLinkCount(), links);
    // Detached, the property counts, which the reset set without touching the curve.
    EXPECT_EQ(mCamera->GetDefaultFieldOfViewX(), 1.0);
}

TEST_F(ZVyxCameraTest, TakeNamesAreComparedWithoutCase)
{
    // Whichever name the take has, it gets nine channels; the name decides just the links, with
    // "default" in either case giving 11.
    const struct
    {
        const char* take;
        int links;
    } cases[] = {{"default", 11}, {"DEFAULT", 11}, {"Take 001", 0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.take);
        ZVyxCamera* camera = mManager->CreateCamera();
        ZVyxNode* node = mManager->CreateNode(c.take);
        node->GetTakeNode(0)->SetName(c.take);
        const int before = node->GetPropertyLinkCount();
        node->SetNodeAttribute(camera);
        EXPECT_EQ(ChannelCount(node, 0), 9);
        EXPECT_EQ(node->GetPropertyLinkCount() - before, c.links);
        // Destroying the attribute must clean the node as detaching does. The camera pointer is
        // dead from here on, so what follows asks only the node.
        EXPECT_TRUE(mManager->DestroyNodeAttribute(camera));
        EXPECT_EQ(ChannelCount(node, 0), 0);
        EXPECT_EQ(node->GetPropertyLinkCount(), before);
    }
}

TEST_F(ZVyxCameraTest, OutlivesItsDestroyedNodeUnlinkedAndJoinsAnother)
{
    ZVyxCamera* camera = mManager->CreateCamera();
    ZVyxNode* node = mManager->CreateNode("Going");
    node->SetNodeAttribute(camera);
    camera->SetFieldOfView(30.0);
    // A camera curve taken out of the tree outlives the node; its link to the camera must not.
    ZFCurveNode* channel = node->GetDefaultTakeNode()->GetCurveNode()->FindByPath("FieldOfView");
    ASSERT_NE(channel, nullptr);
    ZFCurve* curve = channel->GetFCurve();
    // Passing false leaves the old curve alive, so this test now owns it and has to destroy it
    // itself.
    channel->SetFCurve(nullptr, false);
    EXPECT_TRUE(mManager->DestroyNode(node, false)); // the camera stays with the manager
    EXPECT_EQ(camera->GetNode(), nullptr);
    // Were the link still there, this write would reach the camera and the check below would read
    // 55 instead of 30. Changing the curve has to come after the node is gone.
    curve->SetValue(55.0f);
    ZFCurve::Destroy(curve);
    EXPECT_EQ(camera->GetDefaultFieldOfView(), 30.0);

    // A new node must get the full set of channels and links again, with nothing left over in the
    // camera from the destroyed one.
    ZVyxNode* next = mManager->CreateNode("Next");
    const int links = next->GetPropertyLinkCount();
    next->SetNodeAttribute(camera);
    EXPECT_EQ(ChannelCount(next, 0), 9);
    EXPECT_EQ(next->GetPropertyLinkCount(), links + 11);
}

// Channels the take holds already are linked as they are; only the missing ones are made.
TEST_F(ZVyxCameraTest, AttachingKeepsTheChannelsATakeHolds)
{
    ZVyxNode* node = mManager->CreateNode("Held");
    ZFCurveNode* root = node->GetDefaultTakeNode()->GetCurveNode();
    // Makes a Roll channel with a curve and a colour component without one, to cover both states a
    // held channel can be in.
    ZFCurveNode* roll = root->FindOrCreate("Roll", true);
    ZFCurve* rollCurve = roll->GetFCurve();
    rollCurve->SetValue(7.0f);
    ZFCurveNode* green = root->FindOrCreate("BackgroundColor")->FindOrCreate("Y", false);
    const int before = root->GetCount();
    node->SetNodeAttribute(mCamera);
    EXPECT_EQ(ChannelCount(node, 0), 9);
    // Two of the nine, Roll and BackgroundColor, are there already and are part of the count
    // before, so 9 - 2 = 7 are added.
    EXPECT_EQ(root->GetCount(), before + 7);
    EXPECT_EQ(root->FindByPath("Roll"), roll);
    EXPECT_EQ(roll->GetFCurve(), rollCurve);
    // The held channel got its curve and the camera's colour, which reaches the property.
    ASSERT_EQ(root->FindByPath("BackgroundColor")->FindByPath("Y"), green);
    ASSERT_NE(green->GetFCurve(), nullptr);
    // Component Y had no curve and is given one, which starts from the camera's 0.63 and not from
    // zero.
    EXPECT_EQ(green->GetFCurve()->GetValue(), 0.63f);
    rollCurve->SetValue(3.0f);
    EXPECT_EQ(mCamera->GetRoll(), 3.0);
    // Detached, the channels go, those made together and those held alike.
    node->SetNodeAttribute(nullptr);
    // The count before included the two held channels; they are removed as well, so the root ends
    // two below it.
    EXPECT_EQ(root->GetCount(), before - 2);
}

TEST_F(ZVyxCameraTest, CopyTakesWhatItShouldAndNoMore)
{
    ZVyxCamera* other = mManager->CreateCamera();
    ZVyxNode* source = mManager->CreateNode("Source");
    source->SetNodeAttribute(other);
    // Both cameras sit on nodes, so the copied position has a translation to come from and one to
    // go to.
    ZVyxNode* target = Attached(nullptr);
    other->SetPosition(ZgeTVector(5, 6, 7, 1));
    other->SetUpVector(ZgeTVector(0, 0, 1, 1));
    other->SetRoll(15);
    other->SetTurnTable(4);
    other->SetCameraProjectionType(ZVyxCamera::eORTHOGONAL);
    other->SetNearPlane(2);
    other->SetFarPlane(9000);
    other->SetApertureFormat(7);
    other->SetFrameColor(ZVyxColor(0.9, 0.8, 0.7, 0.1));
    other->SetBackgroundColor(ZVyxColor(0.25, 0.5, 0.75, 1));
    other->SetOrthoZoom(3.0);
    other->SetFocusDistance(12);
    other->SetFieldOfView(90);
    other->SetFocalLength(77);
    other->SetDefaultOpticalCenterX(3);
    other->GetProperties()->StoredShowOpticalCenter() = true;
    other->GetProperties()->StoredLockInterestNavigation() = true;
    // Read after attaching, since the links have by then replaced the camera's own defaults, and
    // before the assignment that must leave them alone.
    const double fov = mCamera->GetDefaultFieldOfView();
    const double focal = mCamera->GetDefaultFocalLength();

    *mCamera = *other;
    // The copy works through the nodes: the target node itself moves to the source's position.
    EXPECT_EQ(target->GetDefaultLclTranslation().mData[0], 5.0);
    EXPECT_EQ(mCamera->GetUpVector().mData[2], 1.0);
    EXPECT_EQ(mCamera->GetRoll(), 15.0);
    EXPECT_EQ(mCamera->GetDefaultTurnTable(), 4.0);
    EXPECT_EQ(mCamera->GetCameraProjectionType(), ZVyxCamera::eORTHOGONAL);
    EXPECT_EQ(mCamera->GetNearPlane(), 2.0);
    EXPECT_EQ(mCamera->GetFarPlane(), 9000.0);
    EXPECT_EQ(mCamera->GetFilmSqueezeRatio(), 2.0);
    EXPECT_EQ(mCamera->GetFrameColor(), ZVyxColor(0.9, 0.8, 0.7, 1.0));
    EXPECT_EQ(mCamera->GetDefaultBackgroundColor(), ZVyxColor(0.25, 0.5, 0.75, 1.0));
    EXPECT_EQ(mCamera->GetOrthoZoom(), 3.0);
    EXPECT_EQ(mCamera->GetFocusDistance(), 12.0);
    // Not copied.
    EXPECT_EQ(mCamera->GetDefaultFieldOfView(), fov);
    EXPECT_EQ(mCamera->GetDefaultFocalLength(), focal);
    EXPECT_EQ(mCamera->GetDefaultOpticalCenterX(), 0.0);
    // The gate's film is copied but the derived ratio is not: it still shows the target's old
    // 0.816 / 0.612, not the 0.864 / 0.732 of gate 7.
    EXPECT_EQ(Value("FilmAspectRatio"), 0.816 / 0.612);
    EXPECT_EQ(Value("ShowOpticalCenter"), 0.0);
    EXPECT_EQ(Value("LockInterestNavigation"), 0.0);
    // A detached camera copies no position and leaves none.
    ZVyxCamera* loose = mManager->CreateCamera();
    *loose = *other;
    EXPECT_EQ(loose->GetPosition().mData[0], 0.0);
    EXPECT_EQ(loose->GetRoll(), 15.0);
}

TEST_F(ZVyxCameraTest, BackgroundTextureConnectsOnceToTheCameraNode)
{
    ZVyxTexture* texture = mManager->CreateTexture("Back");
    mCamera->ConnectBackgroundTexture(texture); // detached: no node to connect to
    EXPECT_EQ(texture->GetPropertyHandler()->GetDstCount(), 0);
    ZVyxNode* node = Attached(nullptr);
    // A null texture must be ignored, and connecting the same one twice must leave a single
    // connection.
    mCamera->ConnectBackgroundTexture(nullptr);
    mCamera->ConnectBackgroundTexture(texture);
    mCamera->ConnectBackgroundTexture(texture);
    EXPECT_EQ(texture->GetPropertyHandler()->GetDstCount(), 1);
    EXPECT_TRUE(node->GetPropertyHandler()->IsSrcConnected(texture->GetPropertyHandler()));
}

// On a node, the defaults read back the doubles set, not the floats of their curves; a curve
// changed on its own gives its own value.
TEST_F(ZVyxCameraTest, DefaultsKeepEveryDouble)
{
    Attached(nullptr);
    // One third has no exact float, so reading the curve back would give a slightly different
    // double and fail the exact comparison.
    mCamera->SetRoll(1.0 / 3.0);
    mCamera->SetDefaultFocalLength(51.1);
    mCamera->SetDefaultOpticalCenterX(0.3);
    mCamera->SetBackgroundColor(ZVyxColor(0.1, 0.2, 1.0 / 3.0));
    EXPECT_EQ(mCamera->GetDefaultRoll(), 1.0 / 3.0);
    EXPECT_EQ(mCamera->GetDefaultFocalLength(), 51.1);
    EXPECT_EQ(mCamera->GetDefaultOpticalCenterX(), 0.3);
    EXPECT_EQ(mCamera->GetDefaultBackgroundColor(), ZVyxColor(0.1, 0.2, 1.0 / 3.0));
    // Written past the camera, the curve must win over the double remembered from SetRoll. 5.5 is
    // exact in float, so the comparison can be exact too.
    mCamera->GetNode()->GetDefaultTakeNode()->GetRoll()->SetValue(5.5f);
    EXPECT_EQ(mCamera->GetDefaultRoll(), 5.5);
}

// A field of view given before the camera is attached is the default take's after it; one
// never given is the channel default.
TEST_F(ZVyxCameraTest, AttachingKeepsAFieldOfViewGivenBefore)
{
    const struct
    {
        // A pointer to member lets one loop run the three setters. The angles are exact in float,
        // so they survive the curve unchanged.
        void (ZVyxCamera::*set)(double);
        const char* channel;
        double given;
        // In the row that sets X this is the given 33; in the other two X was never given and
        // reads its channel default, 40.
        double untouchedX; // FieldOfViewX afterwards
    } rows[] = {
        {&ZVyxCamera::SetFieldOfView, "FieldOfView", 60.0, 40.0},
        {&ZVyxCamera::SetFieldOfViewX, "FieldOfViewX", 33.0, 33.0},
        {&ZVyxCamera::SetFieldOfViewY, "FieldOfViewY", 21.5, 40.0},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.channel);
        ZVyxCamera* camera = mManager->CreateCamera();
        (camera->*row.set)(row.given);
        ZVyxNode* node = mManager->CreateNode("Cam");
        node->SetNodeAttribute(camera);
        ZFCurveNode* channel = node->GetTakeNode(0)->GetCurveNode()->FindByPath(row.channel);
        ASSERT_NE(channel, nullptr);
        ASSERT_NE(channel->GetFCurve(), nullptr);
        EXPECT_EQ(channel->GetFCurve()->GetValue(), float(row.given));
        EXPECT_EQ(node->GetDefaultTakeNode()->GetFieldOfViewX()->GetValue(), float(row.untouchedX));
        // Just one row sets FieldOfView itself. In the others it must read the channel default of
        // 25.115 in float precision, which shows that giving X or Y does not count as giving this
        // one.
        if (std::string(row.channel) == "FieldOfView")
        {
            EXPECT_EQ(camera->GetDefaultFieldOfView(), row.given);
        }
        else
        {
            EXPECT_EQ(camera->GetDefaultFieldOfView(), double(float(25.115)));
        }
    }
}

// A camera makes its property objects when first asked for them (the list, a property, a take
// to link): values set before then are the properties' afterwards, each in its own place, and
// its list reads as that of a camera whose properties were made first.
TEST_F(ZVyxCameraTest, ValuesSetBeforeThePropertiesAreMadeLandInTheirOwn)
{
    // Gives a different number to every value, so that two of them stored in each other's place
    // cannot pass unnoticed.
    auto setValues = [](ZVyxCamera* c)
    {
        c->SetFieldOfView(31.5);
        c->SetFieldOfViewX(32.25);
        c->SetFieldOfViewY(33.125);
        c->SetDefaultFocalLength(1.0 / 3.0);
        c->SetDefaultOpticalCenterX(0.1);
        c->SetDefaultOpticalCenterY(-0.2);
        c->SetRoll(7.5);
        c->SetTurnTable(-8.25);
        c->SetBackgroundColor(ZVyxColor(0.1, 0.2, 0.3));
    };
    auto listed = [](ZVyxCamera* c)
    {
        ZDynamicArrayTemplate<ZProperty*> list;
        c->GetPropertyList(list);
        std::vector<std::pair<std::string, std::vector<double>>> out;
        for (ZProperty* p : list)
        {
            // Cleared first, because a scalar property fills fewer than the four components kept
            // for the comparison; leftovers would make equal lists differ.
            double values[ZProperty::kValueBufferSize / sizeof(double)] = {};
            p->GetValueAsDoubles(values);
            out.emplace_back(p->GetName(), std::vector<double>(values, values + 4));
        }
        return out;
    };
    ZVyxCamera* late = mManager->CreateCamera();
    // Asking for the number made does not make any, unlike GetPropertyCount further down. The
    // second check shows that the setters do not make them either.
    EXPECT_EQ(late->GetProperties()->GetMadePropertyCount(), 0);
    setValues(late);
    EXPECT_EQ(late->GetProperties()->GetMadePropertyCount(), 0);
    EXPECT_EQ(late->GetDefaultFocalLength(), 1.0 / 3.0);
    EXPECT_EQ(late->GetBackgroundColor(), ZVyxColor(0.1, 0.2, 0.3));

    ZVyxCamera* early = mManager->CreateCamera();
    // This call makes the property objects before the values are set, so the two cameras take
    // opposite orders and must end with equal lists.
    ASSERT_EQ(early->GetProperties()->GetPropertyCount(), 66);
    setValues(early);
    EXPECT_EQ(listed(late), listed(early));

    const ZVyxCameraProperties* p = late->GetProperties();
    const struct
    {
        ZProperty* property;
        double value;
    } rows[] = {{p->GetFieldOfViewProperty(), 31.5},       {p->GetFieldOfViewXProperty(), 32.25},
                {p->GetFieldOfViewYProperty(), 33.125},    {p->GetFocalLengthProperty(), 1.0 / 3.0},
                {p->GetOpticalCenterXProperty(), 0.1},     {p->GetOpticalCenterYProperty(), -0.2},
                {p->GetRollProperty(), 7.5},               {p->GetTurnTableProperty(), -8.25},
                {p->GetMotionBlurIntensityProperty(), 1.0}, {p->GetMagnifierZoomProperty(), 100.0},
                {p->GetMagnifierXProperty(), 50.0},        {p->GetMagnifierYProperty(), 50.0}};
    for (const auto& row : rows)
    {
        ASSERT_NE(row.property, nullptr);
        EXPECT_EQ(row.property->GetValueAsDouble(), row.value) << row.property->GetName();
    }
    double rgb[ZProperty::kValueBufferSize / sizeof(double)] = {};
    ASSERT_TRUE(p->GetBackgroundColorProperty()->GetValueAsDoubles(rgb));
    EXPECT_EQ(rgb[0], 0.1);
    EXPECT_EQ(rgb[1], 0.2);
    EXPECT_EQ(rgb[2], 0.3);
    // Changed through a property, read back through the camera.
    p->GetRollProperty()->SetValueAsDouble(-1.5);
    EXPECT_EQ(late->GetRoll(), -1.5);
}
