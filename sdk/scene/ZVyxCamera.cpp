/*
 * Stores a camera's settings and keeps its animatable values in step with the curves of its node's
 * takes. Plain settings are held as values, with property objects bound over them later; the
 * animatable ones start as an array of doubles and move into property objects when those are made.
 * Adding a take finds or makes the camera's channels under its curve root, linked to the
 * properties for the take named "Default". Setters of animatable defaults write the property side
 * first and the default curve second, while the matching getters prefer the curve. Aperture mode,
 * film size and squeeze ratio tie field of view to focal length.
 */
#include "sdk/scene/ZVyxCamera.h"
#include "sdk/scene/ZVyxEnumNames.h"

#include "sdk/fcurve/ZFCurveBlock.h"
#include "sdk/object/ZPropertyType.h"
#include "sdk/object/ZVyxPropertyHandler.h"
#include "sdk/scene/ZVyxAttributeChannels.h"
#include "sdk/scene/ZVyxLight.h"
#include "sdk/scene/ZVyxNode.h"
#include "sdk/scene/ZVyxSceneClasses.h"
#include "sdk/scene/ZVyxSdkManager.h"

#include <cmath>

namespace vyxplugins_200602
{
using namespace vyxplugins_200602_ZBaselib;

namespace
{
// In these name tables the position is the enum value, so moving an entry changes the name shown
// for values already stored.
const char* const kAspectRatioModeNames[] = {"Window Size", "Fixed Ratio", "Fixed Resolution",
                                             "Fixed Width Resolution", "Fixed Height Resolution"};
const char* const kApertureModeNames[] = {"Horizontal & Vertical", "Horizontal", "Vertical"};
const char* const kGateFitNames[] = {"Horizontal Fit", "Vertical Fit", "Horizontal Fit",
                                     "Fill Fit",       "Overscan Fit", "Stretch Fit"};
// Index 9 has neither a name here nor a size in kFormatPresets, so SetFormat treats it like a
// custom format.
const char* const kFormatNames[] = {"Custom", "D1 NTSC", "NTSC",    "PAL",     "D1 PAL",     "HD",
                                    "640x480", "320x200", "320x240", nullptr, "Full Screen"};
// Shares its index with kFilmPresets: entry 8 names the gate of 2.066 by 0.906 inches.
const char* const kApertureFormatNames[] = {"Custom",
                                            "16mm Theatrical",
                                            "Super 16mm",
                                            "35mm Academy",
                                            "35mm TV Projection",
                                            "35mm Full Aperture",
                                            "35mm 1.85 Projection",
                                            "35mm Anamorphic",
                                            "70mm Projection",
                                            "VistaVision",
                                            "Dynavision",
                                            "Imax"};
const char* const kBackgroundDisplayModeNames[] = {"Disabled", "Always", "When Media"};
const char* const kBackgroundDistanceModeNames[] = {"Relative to Interest", "Relative to Camera"};
const char* const kBackgroundDrawingModeNames[] = {"Background", "Foreground", "Background & Forground"};
const char* const kSafeAreaStyleNames[] = {"Round Safe Area", "Square Safe Area"};
const char* const kProjectionTypeNames[] = {"Perspective", "Orthographic"};
const char* const kFocusDistanceSourceNames[] = {"Camera Interest", "Specific Distance"};

// Resolution presets by camera format (index); a zero width marks a format without one.
struct FormatPreset
{
    double mWidth;
    double mHeight;
    double mPixelRatio;
};
// The pixel ratio is the screen ratio divided by width over height, as ComputePixelRatio works it
// out. For index 1 that is (4/3) / (720/486) = 0.9, and for index 4 it is (4/3) / (720/576) =
// 1.0667. Index 5 rests on a 16:9 screen, which gives 1.
const FormatPreset kFormatPresets[] = {
    {0, 0, 0},       {720, 486, 0.8999999999775},     {640, 480, 0.999999999975},
    {570, 486, 1.1368421052347366}, {720, 576, 1.06666666664}, {1920, 1080, 0.9999999999562499},
    {640, 480, 0.999999999975}, {320, 200, 0.8333333333124999}, {320, 240, 0.999999999975},
    {0, 0, 0},       {1280, 1024, 1.06666666664}};

// Film gates by aperture format (index), in inches.
struct FilmPreset
{
    double mWidth;
    double mHeight;
};
const FilmPreset kFilmPresets[] = {{0, 0},         {0.404, 0.295}, {0.493, 0.292}, {0.864, 0.63},
                                   {0.816, 0.612}, {0.98, 0.735},  {0.825, 0.446}, {0.864, 0.732},
                                   {2.066, 0.906}, {1.485, 0.991}, {2.08, 1.48},   {2.772, 2.072}};

const double kInchToMm = 25.4;
// The factor of two in this constant and the next is there because tan and atan work on half the
// angle of view.
const double kTwiceDegreesPerRadian = 114.59155902616465; // 360 / pi
const double kHalfRadiansPerDegree = 0.008726646259971648; // pi / 360
const double kMinimumFilm = 0.0001;

// The scalar channels in the order of the channel table, with their defaults and colours; the
// focal length's default is computed.
struct ScalarChannel
{
    const char* mName;
    double mDefault;
    float mColor[3];
};
// TakeNodeAdded uses one index for the property, the start value and the colour, so its property
// array must keep the order of these rows. The first three rows also match the entries of
// mFieldOfViewSet, and the fourth is the focal length it computes.
const ScalarChannel kScalarChannels[] = {{"FieldOfView", 25.115, {0.55f, 0.55f, 0.81f}},
                                         {"FieldOfViewX", 40.0, {0.06f, 0.06f, 0.94f}},
                                         {"FieldOfViewY", 40.0, {0.04f, 0.04f, 0.4f}},
                                         {"FocalLength", 0.0, {0.7f, 0.4f, 0.5f}},
                                         {"OpticalCenterX", 0.0, {0.5f, 0.88f, 0.73f}},
                                         {"OpticalCenterY", 0.0, {0.13f, 0.56f, 0.34f}},
                                         {"Roll", 0.0, {0.13f, 0.18f, 0.4f}},
                                         {"TurnTable", 0.0, {0.4f, 0.13f, 0.18f}}};
const char* const kBackgroundChannel = "BackgroundColor";

// A NaN fails both comparisons and is returned as it came.
double Clamp(double value, double low, double high)
{
    return value < low ? low : (value > high ? high : value);
}

// The default of an animatable value as GetAttributeDefault gives it, from the value the camera
// keeps, so that reading it does not make the property objects.
double CameraDefault(const ZVyxCamera* camera, ZVyxCameraProperties::EDynamicValue which,
                     ZVyxTakeCurveAccessor accessor)
{
    // Without a default take, or when that take lacks the curve, the stored value is the answer.
    // With a curve, ExactDefault chooses between the curve's float and the stored double.
    ZVyxTakeNode* take = GetDefaultTakeOf(camera);
    ZFCurve* curve = take ? (take->*accessor)() : nullptr;
    const double stored = camera->GetProperties()->GetDynamicValue(which);
    return curve ? ExactDefault(curve->GetValue(), stored) : stored;
}

// As SetAttributeDefault, into the value the camera keeps.
void SetCameraDefault(ZVyxCamera* camera, ZVyxCameraProperties::EDynamicValue which, ZVyxTakeCurveAccessor accessor,
                      double value)
{
    // The stored side takes the full double whether or not the camera is attached. The curve comes
    // second and gets its default without an echo; otherwise the link could replace the double
    // with the curve's rounded float.
    camera->GetProperties()->SetDynamicValue(which, value);
    ZVyxTakeNode* take = GetDefaultTakeOf(camera);
    if (take) ZVyxTakeNodeContainer::SetDefaultWithoutEcho((take->*accessor)(), value);
}
} // namespace

// ---------------------------------------------------------------- properties

VYX_DEFINE_CLASS_IDENTITY(ZVyxCameraProperties, ZObject, ZClassIdOf_ZVyxCameraProperties,
                          ZClassInfoOf_ZVyxCameraProperties)

struct ZVyxCameraProperties::BoundProperties : public ZHookAllocated
{
// One member for each non-animatable row of VYX_CAMERA_PROPERTIES. The same table makes the
// members here, the binding in MakeDeferredProperties and the accessors further down, so a new row
// reaches all three.
#define VYX_CAMERA_PROPERTY_OBJECT(T, Name) ZPropertyTemplate<T> mProperty##Name;
#define VYX_CAMERA_ENUM_PROPERTY_OBJECT(Name, names) VYX_CAMERA_PROPERTY_OBJECT(int, Name)
    VYX_CAMERA_PROPERTIES(VYX_CAMERA_NO_DYNAMIC, VYX_CAMERA_PROPERTY_OBJECT, VYX_CAMERA_ENUM_PROPERTY_OBJECT)
#undef VYX_CAMERA_ENUM_PROPERTY_OBJECT
#undef VYX_CAMERA_PROPERTY_OBJECT
};

// No property object is made here. The values are usable at once through the stored array and the
// Stored references, and a camera whose properties nobody lists or asks for does not pay for the
// objects.
ZVyxCameraProperties::ZVyxCameraProperties()
{
    DeferProperties();
}

ZVyxCameraProperties::~ZVyxCameraProperties()
{
    // The bound properties were put into this object's property list, so the teardown runs while
    // they still exist and they are deleted after it.
    TearDown();
    delete mBound;
    mBound = nullptr;
}

// Moves the animatable values from the plain array into property objects, once. Until then
// GetDynamicValue and SetDynamicValue work on the array; afterwards they work on the objects.
void ZVyxCameraProperties::MakeDynamicProperties()
{
    if (mDynamicMade) return;
    // The two extra slots hold green and blue of the background colour, whose red sits in its own
    // slot. All are copied out before mDynamic is written, because from here on the methods no
    // longer read mDynamicValues.
    double values[eDynamicCount + 2];
    for (int i = 0; i < eDynamicCount + 2; ++i) values[i] = mDynamicValues[i];
    // Set before anything is created, so that a call that comes back here during the creation
    // returns at once, and reads meanwhile go to mDynamic, whose entries are null until filled.
    mDynamicMade = true;
    for (int i = 0; i < eDynamicCount; ++i) mDynamic[i] = nullptr;
    // First in the list, holding the values stored meanwhile; the bound ones stay deferred. The
    // names are literals: kept by pointer, as a node keeps its own.
    ListWithoutMakingDeferred(
        [this]
        {
// Each animatable row creates its property and keeps the pointer under its eDynamic index; a null
// result is tolerated by the loops and accessors that follow.
#define VYX_CAMERA_CREATE_DYNAMIC(Member, name, dataType)                                                    \
    mDynamic[eDynamic##Member] = CreateAnimatedProperty(this, name, dataType, true);
            VYX_CAMERA_PROPERTIES(VYX_CAMERA_CREATE_DYNAMIC, VYX_CAMERA_NO_BOUND, VYX_CAMERA_NO_ENUM)
#undef VYX_CAMERA_CREATE_DYNAMIC
        });
    // The colour is left out because one double cannot carry it; SetColorProperty below puts its
    // three components back together.
    for (int i = 0; i < eDynamicCount; ++i)
        if (i != eDynamicBackgroundColor && mDynamic[i]) mDynamic[i]->SetValueAsDouble(values[i]);
    SetColorProperty(mDynamic[eDynamicBackgroundColor], values[eDynamicBackgroundColor], values[eDynamicCount],
                     values[eDynamicCount + 1]);
}

// Makes the animatable properties first, then the bound ones, and merges the two into the order of
// the VYX_CAMERA_PROPERTIES table. A second call finds mBound set and changes nothing.
void ZVyxCameraProperties::MakeDeferredProperties()
{
    MakeDynamicProperties();
    if (mBound) return;
    mBound = new BoundProperties;
    // Without the bound objects the plain values stay in use: the Assign functions write them
    // directly and the property getters return null.
    if (!mBound) return;
    BoundProperties& b = *mBound;
    // Between the dynamic properties, at the places of the list's order.
    int at = 0;
// An animatable property that could not be made is not in the list, so it must not advance the
// position either.
#define VYX_CAMERA_STEP_DYNAMIC(Member, name, dataType)                                                      \
    if (mDynamic[eDynamic##Member]) ++at;
// The position walks along the list as it grows. For rows dynamic, bound, dynamic, the list starts
// with the two dynamic ones; the first moves the position to 1, the bound one is inserted there,
// and the second dynamic one, now at 2, moves it to 3.
#define VYX_CAMERA_BIND(T, Name)                                                                             \
    b.mProperty##Name.BindTo(#Name, this, &ZVyxCameraProperties::Get##Name, &ZVyxCameraProperties::Set##Name); \
    InsertDeclaredProperty(at++, &b.mProperty##Name);
// An enum is bound as an int and then retyped, with a callback that turns its value into a name
// from the tables above.
#define VYX_CAMERA_BIND_ENUM(Name, names)                                                                    \
    VYX_CAMERA_BIND(int, Name)                                                                                \
    b.mProperty##Name.SetPropertyType(ePropertyTypeEnum);                                                     \
    b.mProperty##Name.GetInfo().SetEnumNameCallback(static_cast<ZEnumNameCallback>(&ZVyxCameraProperties::names));
    // The expansion follows the table's row order, which the position counting depends on.
    VYX_CAMERA_PROPERTIES(VYX_CAMERA_STEP_DYNAMIC, VYX_CAMERA_BIND, VYX_CAMERA_BIND_ENUM)
#undef VYX_CAMERA_BIND_ENUM
#undef VYX_CAMERA_BIND
#undef VYX_CAMERA_STEP_DYNAMIC
}

// Null before MakeDynamicProperties has run, for an index out of range, and for a property that
// could not be made.
ZProperty* ZVyxCameraProperties::DynamicProperty(EDynamicValue which) const
{
    return mDynamicMade && which >= 0 && which < eDynamicCount ? mDynamic[which] : nullptr;
}

// Reads the array or the property object, whichever holds the values now. An index out of range
// and a missing property both give 0. For the background colour's index the array holds red alone,
// so the whole colour goes through GetBackgroundColorValues.
double ZVyxCameraProperties::GetDynamicValue(EDynamicValue which) const
{
    if (!mDynamicMade) return which >= 0 && which < eDynamicCount ? mDynamicValues[which] : 0.0;
    ZProperty* property = DynamicProperty(which);
    return property ? property->GetValueAsDouble() : 0.0;
}

void ZVyxCameraProperties::SetDynamicValue(EDynamicValue which, double value)
{
    // Once the objects exist the array is no longer written, even when the property is missing;
    // the value is then dropped.
    if (mDynamicMade)
    {
        if (ZProperty* property = DynamicProperty(which)) property->SetValueAsDouble(value);
    }
    else if (which >= 0 && which < eDynamicCount)
        mDynamicValues[which] = value;
}

// Fills three doubles. When it returns false, the colour property is missing or could not be read,
// and the caller's array has not been written.
bool ZVyxCameraProperties::GetBackgroundColorValues(double* rgb) const
{
    if (!mDynamicMade)
    {
        rgb[0] = mDynamicValues[eDynamicBackgroundColor];
        rgb[1] = mDynamicValues[eDynamicCount];
        rgb[2] = mDynamicValues[eDynamicCount + 1];
        return true;
    }
    // The buffer has the full size of a ZProperty value rather than three doubles, since
    // GetValueAsDoubles is told no length; the first three entries are then copied.
    double values[ZProperty::kValueBufferSize / sizeof(double)] = {};
    ZProperty* color = mDynamic[eDynamicBackgroundColor];
    if (!color || !color->GetValueAsDoubles(values)) return false;
    for (int i = 0; i < 3; ++i) rgb[i] = values[i];
    return true;
}

void ZVyxCameraProperties::SetBackgroundColorValues(double red, double green, double blue)
{
    if (mDynamicMade)
    {
        SetColorProperty(mDynamic[eDynamicBackgroundColor], red, green, blue);
        return;
    }
    // Red uses the colour's own slot, green and blue the two behind the last index, the same
    // layout that MakeDynamicProperties reads when it builds the property.
    mDynamicValues[eDynamicBackgroundColor] = red;
    mDynamicValues[eDynamicCount] = green;
    mDynamicValues[eDynamicCount + 1] = blue;
}

// The property getter has the deferred objects made before it answers, so asking for one property
// makes them all. Assign does not force that: it goes through the property's Set when the object
// exists and otherwise writes the plain value.
#define VYX_CAMERA_PROPERTY_ACCESS(T, Name)                                                                  \
    ZPropertyTemplate<T>* ZVyxCameraProperties::Get##Name##Property()                                        \
    {                                                                                                         \
        MakeDeferredPropertiesNow();                                                                          \
        return mBound ? &mBound->mProperty##Name : nullptr;                                                   \
    }                                                                                                         \
    void ZVyxCameraProperties::Assign##Name(const T& value)                                                   \
    {                                                                                                         \
        if (mBound)                                                                                           \
            mBound->mProperty##Name.Set(value);                                                               \
        else                                                                                                  \
            mValue##Name = value;                                                                             \
    }
#define VYX_CAMERA_ENUM_PROPERTY_ACCESS(Name, names) VYX_CAMERA_PROPERTY_ACCESS(int, Name)
// Animatable rows are skipped, as their values go through GetDynamicValue and SetDynamicValue.
VYX_CAMERA_PROPERTIES(VYX_CAMERA_NO_DYNAMIC, VYX_CAMERA_PROPERTY_ACCESS, VYX_CAMERA_ENUM_PROPERTY_ACCESS)
#undef VYX_CAMERA_ENUM_PROPERTY_ACCESS
#undef VYX_CAMERA_PROPERTY_ACCESS

const char* ZVyxCameraProperties::GetAspectRatioModeName(int value)
{
    // The name functions of the class have the shape of ZEnumNameCallback, and
    // MakeDeferredProperties hands them to the enum properties. The enum value is the index into
    // the table.
    return NameAt(kAspectRatioModeNames, value);
}

const char* ZVyxCameraProperties::GetApertureModeName(int value)
{
    return NameAt(kApertureModeNames, value);
}

const char* ZVyxCameraProperties::GetGateFitName(int value)
{
    return NameAt(kGateFitNames, value);
}

// A free function over the same table that the class member GetFormatName uses, so the two cannot
// give different texts.
const char* GetCameraFormatName(int value)
{
    return NameAt(kFormatNames, value);
}

const char* GetCameraApertureFormatName(int value)
{
    return NameAt(kApertureFormatNames, value);
}

const char* ZVyxCameraProperties::GetFormatName(int value)
{
    return GetCameraFormatName(value);
}

const char* ZVyxCameraProperties::GetApertureFormatName(int value)
{
    return GetCameraApertureFormatName(value);
}

const char* ZVyxCameraProperties::GetBackgroundDisplayModeName(int value)
{
    return NameAt(kBackgroundDisplayModeNames, value);
}

const char* ZVyxCameraProperties::GetBackgroundDistanceModeName(int value)
{
    return NameAt(kBackgroundDistanceModeNames, value);
}

const char* ZVyxCameraProperties::GetBackgroundDrawingModeName(int value)
{
    return NameAt(kBackgroundDrawingModeNames, value);
}

const char* ZVyxCameraProperties::GetSafeAreaStyleName(int value)
{
    return NameAt(kSafeAreaStyleNames, value);
}

const char* ZVyxCameraProperties::GetProjectionTypeName(int value)
{
    return NameAt(kProjectionTypeNames, value);
}

const char* ZVyxCameraProperties::GetFocusDistanceSourceName(int value)
{
    return NameAt(kFocusDistanceSourceNames, value);
}

// ---------------------------------------------------------------- camera

ZVyxCamera::ZVyxCamera(ZVyxSdkManager* manager)
    : ZVyxNodeAttribute(manager), mProperties(new ZVyxCameraProperties), mAudioColor(1.0, 1.0, 1.0, 1.0)
{
    // Reset writes through mProperties, which the initializer list has already made.
    Reset();
}

ZVyxCamera::~ZVyxCamera()
{
    if (mProperties) mProperties->Destroy();
}

ZStringList ZVyxCamera::GetTypeFlags() const
{
    ZStringList flags;
    flags.Add("Camera");
    return flags;
}

void ZVyxCamera::GetPropertyList(ZDynamicArrayTemplate<ZProperty*>& properties) const
{
    AppendPropertiesOf(mProperties, properties);
}


// Finds or makes the camera's channels in a take, then gives the curves their start values and
// colours. Values are set after the channels are linked, so in the default take they can reach the
// properties too.
void ZVyxCamera::TakeNodeAdded(ZVyxTakeNode* takeNode)
{
    ZVyxNodeAttribute::TakeNodeAdded(takeNode);
    ZFCurveNode* root = takeNode ? takeNode->GetCurveNode() : nullptr;
    if (!root) return;
    // Null for a take not named "Default". AddChannelCurve then makes the same curves without
    // linking them, so such a take does not drive the camera's properties.
    ZVyxTakeNodeContainer* linker = GetChannelLinker(this, takeNode);
    // Same order as kScalarChannels, since the loops below use one index for both.
    ZProperty* scalarProperties[8] = {
        mProperties->GetFieldOfViewProperty(),    mProperties->GetFieldOfViewXProperty(),
        mProperties->GetFieldOfViewYProperty(),   mProperties->GetFocalLengthProperty(),
        mProperties->GetOpticalCenterXProperty(), mProperties->GetOpticalCenterYProperty(),
        mProperties->GetRollProperty(),           mProperties->GetTurnTableProperty()};
    // The 12 channels and 11 curves in one allocation (each still deleted alone): every producer
    // camera of every scene makes them.
    using vyxplugins_200602_ZFCurve::ZFCurveBlock;
    // Twelve nodes are the eight scalar channels, the background channel and its X, Y and Z;
    // eleven curves are the eight scalars and the three axes, as the background channel has no
    // curve of its own. Without a block, the channels are created one by one.
    ZFCurveBlock* block = ZFCurveBlock::Open(12 * ZFCurveBlock::SlotBytes(sizeof(ZFCurveNode)) +
                                             11 * ZFCurveBlock::SlotBytes(sizeof(ZFCurve)));
    // The default take keeps a field of view the caller gave the camera before it was
    // attached; everything else starts from the channel defaults.
    const bool own = takeNode == GetDefaultTakeOf(this);
    // The start values are worked out before any curve is linked, because a linked curve drives
    // its property and a caller's angle has to be read before that. Angles not set by a caller use
    // the table. With the 0.612 inch film height of Reset and a vertical aperture, 25.115 degrees
    // gives a focal length of about 34.89 mm.
    double start[8];
    for (int i = 0; i < 8; ++i)
        start[i] = i < 3 && own && mFieldOfViewSet[i] ? scalarProperties[i]->GetValueAsDouble()
                   : i == 3                           ? ComputeFocalLength(static_cast<float>(25.115))
                                                      : kScalarChannels[i].mDefault;
    // An entry stays null when its channel or curve could not be made, and the loops below pass
    // over it.
    ZFCurve* scalars[8] = {};
    for (int i = 0; i < 8; ++i)
        scalars[i] = AddChannelCurve(root, kScalarChannels[i].mName, linker, scalarProperties[i], 0, block);
    ZFCurve* axes[3] = {};
    AddVectorChannel(root, kBackgroundChannel, linker, mProperties->GetBackgroundColorProperty(), axes, block);
    if (block) block->Close();

    // The colour comes from the default take; while that take is the one being made, its curves
    // hold nothing yet, so the camera's own colour is taken instead of black.
    const ZVyxColor color = own ? GetBackgroundColor() : GetDefaultBackgroundColor();
    for (int i = 0; i < 8; ++i)
        if (scalars[i]) scalars[i]->SetValue(static_cast<float>(start[i]));
    // Alpha has no curve; the channel carries red, green and blue as X, Y and Z.
    const double rgb[3] = {color.mRed, color.mGreen, color.mBlue};
    for (int i = 0; i < 3; ++i)
        if (axes[i]) axes[i]->SetValue(static_cast<float>(rgb[i]));
    for (int i = 0; i < 8; ++i)
        if (scalars[i]) scalars[i]->SetColor(kScalarChannels[i].mColor);
    SetAxisColors(axes);
}

void ZVyxCamera::TakeNodeRemoved(ZVyxTakeNode* takeNode)
{
    // The eight scalar names and the background channel, nine in all. X, Y and Z are not listed
    // because they sit under the background channel and go with it.
    static const char* const kChannels[] = {"FieldOfView",    "FieldOfViewX", "FieldOfViewY", "FocalLength",
                                            "OpticalCenterX", "OpticalCenterY", "Roll",       "TurnTable",
                                            kBackgroundChannel};
    RemoveTakeChannels(takeNode, kChannels, 9);
    // The base class comes last here and first in TakeNodeAdded, so the camera's channels are
    // removed while the base part is still in place.
    ZVyxNodeAttribute::TakeNodeRemoved(takeNode);
}

void ZVyxCamera::Reset()
{
    Reset(ZgeTVector(0.0, 0.0, -50.0, 1.0));
}

// Puts the settings back to their defaults. It serves the constructor too, so it has to work
// without a node: the position is then not stored, and roll and turntable reach the properties
// alone.
void ZVyxCamera::Reset(const ZgeTVector& position)
{
    ZVyxCameraProperties& p = *mProperties;
    SetPosition(position);
    mUpVector = ZgeTVector(0.0, 1.0, 0.0, 1.0);
    mLookAt = ZgeTVector(0.0, 0.0, 0.0, 1.0);
    p.StoredCameraProjectionType() = ePERSPECTIVE;
    SetDefaultRoll(0.0);
    // Written to the stored side, not through SetFieldOfView, so the angle does not count as given
    // by a caller and TakeNodeAdded still starts from the channel defaults. The default take's
    // curves are not written directly either.
    p.SetDynamicValue(ZVyxCameraProperties::eDynamicFieldOfView, 40.0);
    p.SetDynamicValue(ZVyxCameraProperties::eDynamicFieldOfViewX, 1.0);
    p.SetDynamicValue(ZVyxCameraProperties::eDynamicFieldOfViewY, 1.0);
    // From the film values held now: 0 on a new camera, whose film is not set yet.
    p.SetDynamicValue(ZVyxCameraProperties::eDynamicFocalLength, ComputeFocalLength(40.0));
    p.SetDynamicValue(ZVyxCameraProperties::eDynamicOpticalCenterX, 0.0);
    p.SetDynamicValue(ZVyxCameraProperties::eDynamicOpticalCenterY, 0.0);
    p.SetBackgroundColorValues(0.63, 0.63, 0.63);
    SetDefaultTurnTable(0.0);
    p.StoredDisplayTurnTableIcon() = true;
    // This value and the magnifier values at the end have no row in kScalarChannels, so
    // TakeNodeAdded makes no curves for them.
    p.SetDynamicValue(ZVyxCameraProperties::eDynamicMotionBlurIntensity, 1.0);
    p.StoredUseMotionBlur() = false;
    p.StoredUseRealTimeMotionBlur() = true;
    p.StoredCameraFormat() = eCUSTOM_FORMAT;
    p.StoredResolutionMode() = eWINDOW_SIZE;
    p.StoredAspectW() = 320.0;
    p.StoredAspectH() = 200.0;
    p.StoredPixelAspectRatio() = 1.0;
    p.StoredLockMode() = false;
    p.StoredFilmFormatIndex() = e35MM_TV_PROJECTION;
    p.StoredFilmWidth() = 0.816;
    p.StoredFilmHeight() = 0.612;
    p.StoredFilmSqueezeRatio() = 1.0;
    // Has to follow the film width and height, from which it works out 0.816 / 0.612 = 1.3333.
    UpdateFilmAspectRatio();
    p.StoredApertureMode() = eVERTICAL;
    p.StoredGateFit() = eNO_FIT;
    p.StoredNearPlane() = 10.0;
    p.StoredFarPlane() = 4000.0;
    mBackgroundMediaName = "";
    mBackgroundTextureName = "";
    p.StoredViewFrustumBackPlaneMode() = eWHEN_MEDIA;
    p.StoredBackgroundMode() = eBACKGROUND;
    p.StoredForegroundTransparent() = true;
    p.StoredBackgroundAlphaTreshold() = 0.5;
    p.StoredFitImage() = false;
    p.StoredCenter() = true;
    p.StoredKeepRatio() = true;
    p.StoredCrop() = false;
    p.StoredBackPlaneDistance() = 100.0;
    p.StoredBackPlaneDistanceMode() = eRELATIVE_TO_INTEREST;
    p.StoredViewFrustum() = true;
    p.StoredViewFrustumNearFarPlane() = false;
    p.StoredViewCameraToLookAt() = true;
    p.StoredShowGrid() = true;
    p.StoredShowAzimut() = true;
    p.StoredShowName() = true;
    mShowInfoOnMoving = true;
    p.StoredShowTimeCode() = false;
    p.StoredShowOpticalCenter() = false;
    p.StoredDisplaySafeArea() = false;
    p.StoredSafeAreaDisplayStyle() = eSQUARE;
    // Assign goes through the property's Set once the object exists; the Stored references around
    // it write the value itself.
    p.AssignSafeAreaAspectRatio(1.33333333333333);
    mDisplaySafeAreaOnRender = false;
    mShowAudio = false;
    mAudioColor = ZVyxColor(0.0, 1.0, 0.0, 1.0);
    p.StoredUseFrameColor() = false;
    p.AssignFrameColor(ZgeRGBVector(0.3, 0.3, 0.3));
    mOrthoZoom = 1.0;
    p.StoredUseRealTimeDOFAndAA() = false;
    p.StoredUseAntialiasing() = false;
    p.StoredAntialiasingIntensity() = 0.77777;
    mAntialiasingMode = 0;
    p.StoredFrameSamplingCount() = 7;
    mOverSamplingType = 1;
    p.StoredUseAccumulationBuffer() = false;
    p.StoredUseDepthOfField() = false;
    p.StoredFocusSource() = eCAMERA_INTEREST;
    p.StoredFocusDistance() = 200.0;
    p.StoredFocusAngle() = 3.5;
    p.StoredUse2DMagnifierZoom() = false;
    p.SetDynamicValue(ZVyxCameraProperties::eDynamicMagnifierZoom, 100.0);
    p.SetDynamicValue(ZVyxCameraProperties::eDynamicMagnifierX, 50.0);
    p.SetDynamicValue(ZVyxCameraProperties::eDynamicMagnifierY, 50.0);
}

ZVyxCamera& ZVyxCamera::operator=(const ZVyxCamera& other)
{
    if (&other == this) return *this;
    // Values are copied between the two property objects one at a time. The objects are not
    // shared, as each camera destroys its own.
    ZVyxCameraProperties& p = *mProperties;
    ZVyxCameraProperties& o = *other.mProperties;
    mUpVector = other.mUpVector;
    mLookAt = other.mLookAt;
    for (int i = 0; i < 3; ++i)
        mFieldOfViewSet[i] = other.mFieldOfViewSet[i];
    // Goes to the nodes: without a node on this side nothing is stored, and without one on the
    // other side the vector read is a default-constructed one.
    SetPosition(other.GetPosition());
    // Taken from the other camera's stored value, not its curve, and written to both the property
    // and the default curve of this camera.
    SetDefaultRoll(o.GetDynamicValue(ZVyxCameraProperties::eDynamicRoll));
    SetDefaultTurnTable(o.GetDynamicValue(ZVyxCameraProperties::eDynamicTurnTable));
// Copies through the references, so the other camera's property objects need not be made.
#define VYX_CAMERA_COPY(Name) p.Stored##Name() = o.Stored##Name();
    VYX_CAMERA_COPY(CameraProjectionType)
    VYX_CAMERA_COPY(CameraFormat)
    VYX_CAMERA_COPY(ResolutionMode)
    VYX_CAMERA_COPY(AspectW)
    VYX_CAMERA_COPY(AspectH)
    VYX_CAMERA_COPY(PixelAspectRatio)
    VYX_CAMERA_COPY(NearPlane)
    VYX_CAMERA_COPY(FarPlane)
    VYX_CAMERA_COPY(LockMode)
    VYX_CAMERA_COPY(FilmFormatIndex)
    VYX_CAMERA_COPY(ApertureMode)
    VYX_CAMERA_COPY(FilmWidth)
    VYX_CAMERA_COPY(FilmHeight)
    VYX_CAMERA_COPY(FilmSqueezeRatio)
    VYX_CAMERA_COPY(GateFit)
    mBackgroundMediaName = other.mBackgroundMediaName;
    mBackgroundTextureName = other.mBackgroundTextureName;
    VYX_CAMERA_COPY(ViewFrustumBackPlaneMode)
    VYX_CAMERA_COPY(BackgroundMode)
    VYX_CAMERA_COPY(ForegroundTransparent)
    VYX_CAMERA_COPY(BackgroundAlphaTreshold)
    VYX_CAMERA_COPY(FitImage)
    VYX_CAMERA_COPY(Center)
    VYX_CAMERA_COPY(KeepRatio)
    VYX_CAMERA_COPY(Crop)
    VYX_CAMERA_COPY(BackPlaneDistance)
    VYX_CAMERA_COPY(BackPlaneDistanceMode)
    VYX_CAMERA_COPY(ViewFrustum)
    VYX_CAMERA_COPY(ViewFrustumNearFarPlane)
    VYX_CAMERA_COPY(ShowGrid)
    VYX_CAMERA_COPY(ShowAzimut)
    VYX_CAMERA_COPY(ShowName)
    mShowInfoOnMoving = other.mShowInfoOnMoving;
    VYX_CAMERA_COPY(ShowTimeCode)
    VYX_CAMERA_COPY(DisplaySafeArea)
    VYX_CAMERA_COPY(SafeAreaDisplayStyle)
    mDisplaySafeAreaOnRender = other.mDisplaySafeAreaOnRender;
    mShowAudio = other.mShowAudio;
    // Read from the other camera's default curves when it is attached, then written to this
    // camera's stored colour and its default curves.
    SetBackgroundColor(other.GetDefaultBackgroundColor());
    mAudioColor = other.mAudioColor;
    VYX_CAMERA_COPY(UseFrameColor)
    VYX_CAMERA_COPY(FrameColor)
    mOrthoZoom = other.mOrthoZoom;
    VYX_CAMERA_COPY(UseRealTimeDOFAndAA)
    VYX_CAMERA_COPY(UseAntialiasing)
    VYX_CAMERA_COPY(AntialiasingIntensity)
    mAntialiasingMode = other.mAntialiasingMode;
    VYX_CAMERA_COPY(FrameSamplingCount)
    mOverSamplingType = other.mOverSamplingType;
    VYX_CAMERA_COPY(UseAccumulationBuffer)
    VYX_CAMERA_COPY(UseDepthOfField)
    VYX_CAMERA_COPY(FocusSource)
    VYX_CAMERA_COPY(FocusDistance)
    VYX_CAMERA_COPY(FocusAngle)
#undef VYX_CAMERA_COPY
    return *this;
}

// ---------------------------------------------------------------- orientation

void ZVyxCamera::SetPosition(const ZgeTVector& position)
{
    // The camera keeps no position of its own; the node's default translation is the one place for
    // it, so a detached camera drops the call.
    if (ZVyxNode* node = GetNode()) node->SetDefaultLclTranslation(position);
}

ZgeTVector ZVyxCamera::GetPosition() const
{
    return GetNode() ? GetNode()->GetDefaultLclTranslation() : ZgeTVector();
}

// ---------------------------------------------------------------- animatable values

double ZVyxCamera::GetDefaultFieldOfView() const
{
    // This getter and the seven after it differ in two things: the index of the stored value and
    // the accessor of the curve. The two must name the same quantity, as ExactDefault compares one
    // with the other.
    return CameraDefault(this, ZVyxCameraProperties::eDynamicFieldOfView, &ZVyxTakeNode::GetFieldOfView);
}

double ZVyxCamera::GetDefaultFieldOfViewX() const
{
    return CameraDefault(this, ZVyxCameraProperties::eDynamicFieldOfViewX, &ZVyxTakeNode::GetFieldOfViewX);
}

double ZVyxCamera::GetDefaultFieldOfViewY() const
{
    return CameraDefault(this, ZVyxCameraProperties::eDynamicFieldOfViewY, &ZVyxTakeNode::GetFieldOfViewY);
}

double ZVyxCamera::GetDefaultFocalLength() const
{
    return CameraDefault(this, ZVyxCameraProperties::eDynamicFocalLength, &ZVyxTakeNode::GetFocalLength);
}

double ZVyxCamera::GetDefaultOpticalCenterX() const
{
    return CameraDefault(this, ZVyxCameraProperties::eDynamicOpticalCenterX, &ZVyxTakeNode::GetOpticalCenterX);
}

double ZVyxCamera::GetDefaultOpticalCenterY() const
{
    return CameraDefault(this, ZVyxCameraProperties::eDynamicOpticalCenterY, &ZVyxTakeNode::GetOpticalCenterY);
}

double ZVyxCamera::GetDefaultRoll() const
{
    return CameraDefault(this, ZVyxCameraProperties::eDynamicRoll, &ZVyxTakeNode::GetRoll);
}

double ZVyxCamera::GetDefaultTurnTable() const
{
    return CameraDefault(this, ZVyxCameraProperties::eDynamicTurnTable, &ZVyxTakeNode::GetTurnTable);
}

double ZVyxCamera::GetRoll() const
{
    // Reads the stored side alone, without asking the default curve as GetDefaultRoll does.
    return mProperties->GetDynamicValue(ZVyxCameraProperties::eDynamicRoll);
}

double ZVyxCamera::GetTurnTable() const
{
    return mProperties->GetDynamicValue(ZVyxCameraProperties::eDynamicTurnTable);
}

void ZVyxCamera::SetFieldOfView(double angle)
{
    // Marks the angle as given by a caller, so that a default take added later starts from it and
    // not from the channel default. The angle is kept within 1 to 179 degrees, since the tangent
    // of half the angle vanishes at 0 and grows without bound towards 180.
    mFieldOfViewSet[0] = true;
    SetCameraDefault(this, ZVyxCameraProperties::eDynamicFieldOfView, &ZVyxTakeNode::GetFieldOfView, Clamp(angle, 1.0, 179.0));
}

void ZVyxCamera::SetFieldOfViewX(double angle)
{
    mFieldOfViewSet[1] = true;
    SetCameraDefault(this, ZVyxCameraProperties::eDynamicFieldOfViewX, &ZVyxTakeNode::GetFieldOfViewX, Clamp(angle, 1.0, 179.0));
}

void ZVyxCamera::SetFieldOfViewY(double angle)
{
    mFieldOfViewSet[2] = true;
    SetCameraDefault(this, ZVyxCameraProperties::eDynamicFieldOfViewY, &ZVyxTakeNode::GetFieldOfViewY, Clamp(angle, 1.0, 179.0));
}

void ZVyxCamera::SetDefaultFocalLength(double length)
{
    SetCameraDefault(this, ZVyxCameraProperties::eDynamicFocalLength, &ZVyxTakeNode::GetFocalLength, length);
}

void ZVyxCamera::SetDefaultOpticalCenterX(double value)
{
    SetCameraDefault(this, ZVyxCameraProperties::eDynamicOpticalCenterX, &ZVyxTakeNode::GetOpticalCenterX, value);
}

void ZVyxCamera::SetDefaultOpticalCenterY(double value)
{
    SetCameraDefault(this, ZVyxCameraProperties::eDynamicOpticalCenterY, &ZVyxTakeNode::GetOpticalCenterY, value);
}

void ZVyxCamera::SetDefaultRoll(double value)
{
    SetCameraDefault(this, ZVyxCameraProperties::eDynamicRoll, &ZVyxTakeNode::GetRoll, value);
}

void ZVyxCamera::SetDefaultTurnTable(double value)
{
    SetCameraDefault(this, ZVyxCameraProperties::eDynamicTurnTable, &ZVyxTakeNode::GetTurnTable, value);
}

void ZVyxCamera::SetBackgroundColor(const ZVyxColor& color)
{
    // The stored colour keeps the doubles and the three curves their floats, in the same order as
    // SetCameraDefault. The colour's alpha is not stored.
    mProperties->SetBackgroundColorValues(color.mRed, color.mGreen, color.mBlue);
    ZVyxTakeNode* take = GetDefaultTakeOf(this);
    if (!take) return;
    ZVyxTakeNodeContainer::SetDefaultWithoutEcho(take->GetBackgroundColorX(), color.mRed);
    ZVyxTakeNodeContainer::SetDefaultWithoutEcho(take->GetBackgroundColorY(), color.mGreen);
    ZVyxTakeNodeContainer::SetDefaultWithoutEcho(take->GetBackgroundColorZ(), color.mBlue);
}

ZVyxColor ZVyxCamera::GetDefaultBackgroundColor() const
{
    ZVyxTakeNode* take = GetDefaultTakeOf(this);
    // A detached camera has no curves to ask, so the stored colour is the answer.
    if (!take) return GetBackgroundColor();
    ZFCurve* curves[3] = {take->GetBackgroundColorX(), take->GetBackgroundColorY(), take->GetBackgroundColorZ()};
    const ZVyxColor stored = GetBackgroundColor();
    const double exact[3] = {stored.mRed, stored.mGreen, stored.mBlue};
    // A component whose curve is missing stays at 1. The others are compared with the stored
    // doubles, so an unchanged component keeps its precision.
    double rgb[3] = {1.0, 1.0, 1.0};
    for (int i = 0; i < 3; ++i)
        if (curves[i]) rgb[i] = ExactDefault(curves[i]->GetValue(), exact[i]);
    return ZVyxColor(rgb[0], rgb[1], rgb[2], 1.0);
}

ZVyxColor ZVyxCamera::GetBackgroundColor() const
{
    // White is the answer when the colour property cannot be read.
    ZVyxColor color(1.0, 1.0, 1.0, 1.0);
    double rgb[3];
    if (mProperties->GetBackgroundColorValues(rgb)) color.Set(rgb[0], rgb[1], rgb[2], 1.0);
    return color;
}

// ---------------------------------------------------------------- planes

void ZVyxCamera::SetNearPlane(double distance)
{
    double& nearPlane = mProperties->StoredNearPlane();
    nearPlane = Clamp(distance, 0.001, 600000.0);
    // The limit is applied first, so the far plane can be moved no further than 600000 from here.
    if (nearPlane > mProperties->StoredFarPlane()) mProperties->StoredFarPlane() = nearPlane;
}

// The counterpart of SetNearPlane: here the near plane gives way. With near at 10, a far plane of
// 5 sets both to 5.
void ZVyxCamera::SetFarPlane(double distance)
{
    double& farPlane = mProperties->StoredFarPlane();
    farPlane = Clamp(distance, 0.001, 600000.0);
    if (mProperties->StoredNearPlane() >= farPlane) mProperties->StoredNearPlane() = farPlane;
}

// ---------------------------------------------------------------- background

const char* ZVyxCamera::GetBackgroundMediaName() const
{
    // An empty name is reported as null. Otherwise the pointer leads into the camera's own string,
    // so a later change of the name can end its use.
    return mBackgroundMediaName.IsEmpty() ? nullptr : mBackgroundMediaName.Buffer();
}

const char* ZVyxCamera::GetBackgroundTextureName() const
{
    return mBackgroundTextureName.IsEmpty() ? nullptr : mBackgroundTextureName.Buffer();
}

void ZVyxCamera::ConnectBackgroundTexture(ZVyxObject* texture)
{
    // The texture is connected to the node's property handler, not to the camera, so the call has
    // no effect while the camera is detached. The check for an existing connection keeps a
    // repeated call from adding a second one.
    ZObject* source = texture ? texture->GetPropertyHandler() : nullptr;
    ZObject* target = GetNode() ? GetNode()->GetPropertyHandler() : nullptr;
    if (source && target && !target->IsSrcConnected(source)) target->ConnectSrc(source);
}

void ZVyxCamera::SetBackgroundPlacementOptions(int options)
{
    // Each option has its own bit, and a bit that is not set clears its option. Bits above 8 are
    // ignored.
    mProperties->StoredFitImage() = (options & 1) != 0;
    mProperties->StoredCenter() = (options & 2) != 0;
    mProperties->StoredKeepRatio() = (options & 4) != 0;
    mProperties->StoredCrop() = (options & 8) != 0;
}

int ZVyxCamera::GetBackgroundPlacementOptions() const
{
    // Builds the same bits that SetBackgroundPlacementOptions reads. After Reset, centre and keep
    // ratio are on, which gives 2 + 4 = 6.
    return (mProperties->StoredFitImage() ? 1 : 0) + (mProperties->StoredCenter() ? 2 : 0) +
           (mProperties->StoredKeepRatio() ? 4 : 0) + (mProperties->StoredCrop() ? 8 : 0);
}

// ---------------------------------------------------------------- stored values

void ZVyxCamera::SetFrameColor(const ZVyxColor& color)
{
    // The property holds three components: alpha has no place in it.
    ZgeRGBVector& stored = mProperties->StoredFrameColor();
    stored.mData[0] = color.mRed;
    stored.mData[1] = color.mGreen;
    stored.mData[2] = color.mBlue;
}

ZVyxColor ZVyxCamera::GetFrameColor() const
{
    const ZgeRGBVector& stored = mProperties->StoredFrameColor();
    ZVyxColor color;
    color.mRed = stored.mData[0];
    color.mGreen = stored.mData[1];
    color.mBlue = stored.mData[2];
    color.mAlpha = 1.0;
    return color;
}

void ZVyxCamera::SetUseOverSamplingTime(int mode)
{
    // Mode 0 turns the flag on and mode 1 turns it off; any other mode leaves it as it was.
    if (mode == 0 || mode == 1) mProperties->StoredUseRealTimeDOFAndAA() = mode == 0;
}

// ---------------------------------------------------------------- format, film gate and lens

void ZVyxCamera::SetPixelRatio(double ratio)
{
    // A ratio equal to the stored one returns before the format is touched, so a preset stays in
    // force. Any other ratio makes the format custom, even if the limits bring it back to the
    // stored value.
    if (ratio == mProperties->StoredPixelAspectRatio()) return;
    mProperties->StoredPixelAspectRatio() = Clamp(ratio, 0.05, 20.0);
    mProperties->StoredCameraFormat() = eCUSTOM_FORMAT;
}

// Applies a preset's size and pixel ratio, then expresses that size in the resolution mode that
// was in force. Format 0, index 9 and values outside the table just mark the format custom and
// leave size, ratio and mode alone.
void ZVyxCamera::SetFormat(int format)
{
    ZVyxCameraProperties& p = *mProperties;
    // Kept now, because the mode is overwritten with eFIXED_RESOLUTION before the switch needs it.
    const int previousMode = p.StoredResolutionMode();
    const bool known = format >= 1 && format <= 10 && kFormatPresets[format].mWidth > 0.0;
    p.StoredCameraFormat() = eCUSTOM_FORMAT;
    if (!known) return;
    const FormatPreset& preset = kFormatPresets[format];
    p.StoredAspectW() = preset.mWidth;
    p.StoredAspectH() = preset.mHeight;
    p.StoredResolutionMode() = eFIXED_RESOLUTION;
    // SetPixelRatio turns the format to custom when the ratio changes, so the format is stored
    // after it.
    SetPixelRatio(preset.mPixelRatio);
    p.StoredCameraFormat() = format;
    switch (previousMode)
    {
    case eFIXED_RATIO:
        // The width is worked out while the height still holds the preset's lines. For 320x200 it
        // is 0.8333 / 200 * 320 = 1.3333, and only then does the height become 1.
        p.StoredAspectW() = p.StoredPixelAspectRatio() / p.StoredAspectH() * p.StoredAspectW();
        p.StoredAspectH() = 1.0;
        p.StoredResolutionMode() = eFIXED_RATIO;
        break;
    case eFIXED_WIDTH:
        // The width stays in pixels and the height becomes a fraction of it: 320x200 gives 320 and
        // 0.625.
        p.StoredAspectH() = p.StoredAspectH() / p.StoredAspectW();
        p.StoredResolutionMode() = eFIXED_WIDTH;
        break;
    case eFIXED_HEIGHT:
        // The height stays in pixels and the width becomes a multiple of it: 320x200 gives 1.6 and
        // 200.
        p.StoredAspectW() = p.StoredAspectW() / p.StoredAspectH();
        p.StoredResolutionMode() = eFIXED_HEIGHT;
        break;
    // In window size and fixed resolution mode the preset ends up as a fixed resolution in pixels.
    default: break;
    }
}

void ZVyxCamera::SetAspect(int mode, double width, double height)
{
    // The two sizes are pixels or ratios depending on the mode, so each case sets its own lower
    // limits: 1 for pixels and 0.001 for ratios. In window size mode they are stored as given.
    double& w = mProperties->StoredAspectW();
    double& h = mProperties->StoredAspectH();
    // Unlike Clamp, this turns a NaN into the lower limit, because the comparison fails.
    auto atLeast = [](double value, double low) { return value > low ? value : low; };
    switch (mode)
    {
    case eWINDOW_SIZE:
        w = width;
        h = height;
        break;
    case eFIXED_RATIO:
        w = atLeast(width, 0.001);
        h = 1.0;
        break;
    case eFIXED_RESOLUTION:
        w = atLeast(width, 1.0);
        h = atLeast(height, 1.0);
        break;
    case eFIXED_WIDTH:
        w = atLeast(width, 1.0);
        h = atLeast(height, 0.001);
        break;
    case eFIXED_HEIGHT:
        w = atLeast(width, 0.001);
        h = atLeast(height, 1.0);
        break;
    default: break;
    }
    // The custom format has no preset, so SetFormat returns early and the sizes just stored
    // survive.
    SetFormat(eCUSTOM_FORMAT);
    mProperties->StoredResolutionMode() = mode;
}

// Has to run after each change of the film width or height, as the ratio is stored and not
// computed on reading. A film without height gives 0, which avoids the division.
void ZVyxCamera::UpdateFilmAspectRatio()
{
    const double height = mProperties->StoredFilmHeight();
    const double ratio = height > 0.0 ? mProperties->StoredFilmWidth() / height : 0.0;
    mProperties->AssignFilmAspectRatio(ratio);
}

void ZVyxCamera::SetApertureFormat(int format)
{
    ZVyxCameraProperties& p = *mProperties;
    // Index 0 holds no size, so it falls through to the custom branch, which keeps the film size
    // and squeeze ratio as they are. Format 8 sets 2.066 by 0.906 inches, and the aspect ratio
    // becomes about 2.28.
    if (format >= 1 && format <= 11)
    {
        p.StoredFilmWidth() = kFilmPresets[format].mWidth;
        p.StoredFilmHeight() = kFilmPresets[format].mHeight;
        p.StoredFilmFormatIndex() = format;
        p.StoredFilmSqueezeRatio() = format == e35MM_ANAMORPHIC ? 2.0 : 1.0;
    }
    else
        p.StoredFilmFormatIndex() = eCUSTOM_APERTURE_FORMAT;
    UpdateFilmAspectRatio();
}

namespace
{
// Stores a film value kept above the minimum; false when it equals the stored one.
bool StoreFilmValue(double& stored, double value)
{
    // The comparison uses the value as given, before the minimum is applied. A value of -1 is
    // therefore stored as 0.0001 and reported as a change.
    if (value == stored) return false;
    stored = value > kMinimumFilm ? value : kMinimumFilm;
    return true;
}
} // namespace

void ZVyxCamera::SetApertureWidth(double inches)
{
    // An unchanged width returns here, so setting the width a preset already has does not turn the
    // film format to custom. Height and squeeze ratio follow the same rule.
    if (!StoreFilmValue(mProperties->StoredFilmWidth(), inches)) return;
    mProperties->StoredFilmFormatIndex() = eCUSTOM_APERTURE_FORMAT;
    UpdateFilmAspectRatio();
}

void ZVyxCamera::SetApertureHeight(double inches)
{
    if (!StoreFilmValue(mProperties->StoredFilmHeight(), inches)) return;
    mProperties->StoredFilmFormatIndex() = eCUSTOM_APERTURE_FORMAT;
    UpdateFilmAspectRatio();
}

void ZVyxCamera::SetSqueezeRatio(double ratio)
{
    if (!StoreFilmValue(mProperties->StoredFilmSqueezeRatio(), ratio)) return;
    mProperties->StoredFilmFormatIndex() = eCUSTOM_APERTURE_FORMAT;
    UpdateFilmAspectRatio();
}

// Twice the arctangent of half the film size over the focal length, in degrees. A vertical
// aperture uses the film height; the other modes use the width times the squeeze ratio. A height
// of 0.612 inches is 15.5448 mm, and with a focal length of 21.35 mm that gives about 40 degrees.
double ZVyxCamera::ComputeFieldOfView(double focalLength) const
{
    if (focalLength == 0.0) return 0.0;
    ZVyxCameraProperties& p = *mProperties;
    if (p.StoredApertureMode() == eVERTICAL)
        return kTwiceDegreesPerRadian * std::atan(p.StoredFilmHeight() * kInchToMm / focalLength * 0.5);
    return kTwiceDegreesPerRadian *
           std::atan(p.StoredFilmWidth() * kInchToMm * (p.StoredFilmSqueezeRatio() / focalLength) * 0.5);
}

// The inverse of ComputeFieldOfView, with the same choice of film side. For a vertical aperture
// and 0.612 inches, 40 degrees gives 15.5448 / tan(20 degrees) / 2, about 21.35 mm.
double ZVyxCamera::ComputeFocalLength(double angle) const
{
    if (angle == 0.0) return 0.0;
    ZVyxCameraProperties& p = *mProperties;
    const double aperture = p.StoredApertureMode() == eVERTICAL
                                ? p.StoredFilmHeight() * kInchToMm
                                : p.StoredFilmWidth() * kInchToMm * p.StoredFilmSqueezeRatio();
    const double tangent = std::tan(angle * kHalfRadiansPerDegree);
    // A film without size, or an angle whose tangent vanishes, has no focal length.
    if (aperture == 0.0 || tangent == 0.0 || !std::isfinite(tangent)) return 0.0;
    return aperture / tangent * 0.5;
}

void ZVyxCamera::SetFocalLengthFromFieldOfView(double angle)
{
    // Changes the focal length alone; the stored field of view is left as it is. The film values
    // are read now, so a later change of the film does not update the result.
    SetDefaultFocalLength(ComputeFocalLength(Clamp(angle, 1.0, 179.0)));
}

double ZVyxCamera::GetFieldOfViewFromFocalLength() const
{
    // A focal length of 0 gives an angle of 0, which the limits turn into 1 degree.
    return Clamp(ComputeFieldOfView(GetDefaultFocalLength()), 1.0, 179.0);
}

double ZVyxCamera::ComputePixelRatio(unsigned width, unsigned height, double screenRatio)
{
    // A size of 0 counts as 1, so neither division can have a zero divisor. A 4:3 screen at
    // 720x576 gives 1.3333 / 1.25 = 1.0667.
    const double w = width == 0 ? 1.0 : static_cast<double>(width);
    const double h = height == 0 ? 1.0 : static_cast<double>(height);
    return screenRatio / (w / h);
}
} // namespace vyxplugins_200602

namespace vyxplugins_200602
{
ZVyxCamera* ZVyxNode::GetCamera() const
{
    // The cast rests on the attribute type checked next to it; a node without an attribute, or
    // with one of another type, gives null.
    ZVyxNodeAttribute* attribute = GetNodeAttribute();
    return attribute && attribute->GetAttributeType() == ZVyxNodeAttribute::eCAMERA
               ? static_cast<ZVyxCamera*>(attribute)
               : nullptr;
}
} // namespace vyxplugins_200602

namespace vyxplugins_200602
{
ZVyxNodeAttribute* ZVyxNode::CreateCameraOf(ZVyxSdkManager* manager)
{
    // The manager makes the camera; nothing here attaches it to a node.
    return manager ? manager->CreateCamera() : nullptr;
}

// Copies settings between attributes that both nodes already have, and creates none. Each part
// needs the same kind on both sides, so a camera facing a light is left unchanged. A node answers
// with one attribute, so at most one of the two parts applies.
void ZVyxNode::CopyCameraOrLight(ZVyxNode& target, const ZVyxNode& source)
{
    if (ZVyxCamera* camera = target.GetCamera())
        if (const ZVyxCamera* from = source.GetCamera()) *camera = *from;
    if (ZVyxLight* light = target.GetLight())
        if (const ZVyxLight* from = source.GetLight()) *light = *from;
}
} // namespace vyxplugins_200602
