#pragma once
// The camera attribute: its settings are properties of its property object (file vocabulary, in
// a fixed order); nine of them are also animation channels of every take of its node. Its
// position is the translation of that node.
#include "sdk/base/ZgeVector.h"
#include "sdk/object/ZObject.h"
#include "sdk/object/ZProperty.h"
#include "sdk/object/ZVyxColor.h"
#include "sdk/scene/ZVyxNodeAttribute.h"
#include "sdk/scene/ZVyxTakeNode.h"

namespace vyxplugins_200602
{
using vyxplugins_200602_ZBaselib::ZgeRGBVector;
using vyxplugins_200602_ZBaselib::ZgeTVector;
using vyxplugins_200602_ZBaselib::ZPropertyTemplate;

// The 66 camera properties in the order of the property list. D: dynamic and animatable
// (member, name, data type); B: bound (value type, name); E: bound enumeration (name, name
// function).
#define VYX_CAMERA_PROPERTIES(D, B, E)                                                                       \
    D(Roll, "Roll", "Roll")                                                                                   \
    D(OpticalCenterX, "OpticalCenterX", "Real")                                                               \
    D(OpticalCenterY, "OpticalCenterY", "Real")                                                               \
    D(BackgroundColor, "BackgroundColor", "Color")                                                            \
    D(TurnTable, "TurnTable", "Real")                                                                         \
    B(bool, DisplayTurnTableIcon)                                                                             \
    D(MotionBlurIntensity, "Motion Blur Intensity", "Real")                                                   \
    B(bool, UseMotionBlur)                                                                                    \
    B(bool, UseRealTimeMotionBlur)                                                                            \
    E(ResolutionMode, GetAspectRatioModeName)                                                                 \
    E(ApertureMode, GetApertureModeName)                                                                      \
    E(GateFit, GetGateFitName)                                                                                \
    D(FieldOfView, "FieldOfView", "FieldOfView")                                                              \
    D(FieldOfViewX, "FieldOfViewX", "FieldOfView")                                                            \
    D(FieldOfViewY, "FieldOfViewY", "FieldOfView")                                                            \
    D(FocalLength, "FocalLength", "Real")                                                                     \
    E(CameraFormat, GetFormatName)                                                                            \
    B(double, AspectW)                                                                                        \
    B(double, AspectH)                                                                                        \
    B(double, PixelAspectRatio)                                                                               \
    B(bool, UseFrameColor)                                                                                    \
    B(ZgeRGBVector, FrameColor)                                                                               \
    B(bool, ShowName)                                                                                         \
    B(bool, ShowGrid)                                                                                         \
    B(bool, ShowOpticalCenter)                                                                                \
    B(bool, ShowAzimut)                                                                                       \
    B(bool, ShowTimeCode)                                                                                     \
    B(double, NearPlane)                                                                                      \
    B(double, FarPlane)                                                                                       \
    B(double, FilmWidth)                                                                                      \
    B(double, FilmHeight)                                                                                     \
    B(double, FilmAspectRatio)                                                                                \
    B(double, FilmSqueezeRatio)                                                                               \
    E(FilmFormatIndex, GetApertureFormatName)                                                                 \
    B(bool, ViewFrustum)                                                                                      \
    B(bool, ViewFrustumNearFarPlane)                                                                          \
    E(ViewFrustumBackPlaneMode, GetBackgroundDisplayModeName)                                                 \
    B(double, BackPlaneDistance)                                                                              \
    E(BackPlaneDistanceMode, GetBackgroundDistanceModeName)                                                   \
    B(bool, ViewCameraToLookAt)                                                                               \
    B(bool, LockMode)                                                                                         \
    B(bool, LockInterestNavigation)                                                                           \
    B(bool, FitImage)                                                                                         \
    B(bool, Crop)                                                                                             \
    B(bool, Center)                                                                                           \
    B(bool, KeepRatio)                                                                                        \
    E(BackgroundMode, GetBackgroundDrawingModeName)                                                           \
    B(double, BackgroundAlphaTreshold)                                                                        \
    B(bool, ForegroundTransparent)                                                                            \
    B(bool, DisplaySafeArea)                                                                                  \
    E(SafeAreaDisplayStyle, GetSafeAreaStyleName)                                                             \
    B(double, SafeAreaAspectRatio)                                                                            \
    B(bool, Use2DMagnifierZoom)                                                                               \
    D(MagnifierZoom, "2D Magnifier Zoom", "Real")                                                             \
    D(MagnifierX, "2D Magnifier X", "Real")                                                                   \
    D(MagnifierY, "2D Magnifier Y", "Real")                                                                   \
    E(CameraProjectionType, GetProjectionTypeName)                                                            \
    B(bool, UseRealTimeDOFAndAA)                                                                              \
    B(bool, UseDepthOfField)                                                                                  \
    E(FocusSource, GetFocusDistanceSourceName)                                                                \
    B(double, FocusAngle)                                                                                     \
    B(double, FocusDistance)                                                                                  \
    B(bool, UseAntialiasing)                                                                                  \
    B(double, AntialiasingIntensity)                                                                          \
    B(bool, UseAccumulationBuffer)                                                                            \
    B(int, FrameSamplingCount)

// Expansions that leave one kind out (the camera source uses them too).
#define VYX_CAMERA_NO_DYNAMIC(Member, name, dataType)
#define VYX_CAMERA_NO_BOUND(T, Name)
#define VYX_CAMERA_NO_ENUM(Name, names)

// Names of the camera format (null for format 9, the 128 by 128 one) and of the aperture format;
// null outside the enumeration.
const char* GetCameraFormatName(int value);
const char* GetCameraApertureFormatName(int value);

class ZVyxCameraProperties : public ZObject
{
public:
    ZVyxCameraProperties();
    ~ZVyxCameraProperties() override;
    VYX_DECLARE_CLASS_IDENTITY()

    // A setter and a getter per bound property, on its own stored value; the property object,
    // made with the others of its kind on first use.
#define VYX_CAMERA_ACCESSORS(T, Name)                                                                        \
    virtual void Set##Name(T value) { mValue##Name = value; }                                                 \
    virtual T Get##Name() { return mValue##Name; }                                                            \
    T& Stored##Name() { return mValue##Name; }                                                                \
    ZPropertyTemplate<T>* Get##Name##Property();
#define VYX_CAMERA_ENUM_ACCESSORS(Name, names) VYX_CAMERA_ACCESSORS(int, Name)
    VYX_CAMERA_PROPERTIES(VYX_CAMERA_NO_DYNAMIC, VYX_CAMERA_ACCESSORS, VYX_CAMERA_ENUM_ACCESSORS)
#undef VYX_CAMERA_ENUM_ACCESSORS
#undef VYX_CAMERA_ACCESSORS

    // The animatable property objects, made on first use of any of them (a take's channels link
    // to them) or of the property list; the bound ones wait for the list.
#define VYX_CAMERA_DYNAMIC_GETTER(Member, name, dataType)                                                    \
    ZProperty* Get##Member##Property() const                                                                  \
    {                                                                                                         \
        MakeDynamicPropertiesNow();                                                                           \
        return mDynamic[eDynamic##Member];                                                                    \
    }
    VYX_CAMERA_PROPERTIES(VYX_CAMERA_DYNAMIC_GETTER, VYX_CAMERA_NO_BOUND, VYX_CAMERA_NO_ENUM)
#undef VYX_CAMERA_DYNAMIC_GETTER

    // The animatable values by index: through the property objects once made, their stored
    // values before (the background colour's red, green and blue; the others' one double).
    enum EDynamicValue
    {
#define VYX_CAMERA_DYNAMIC_INDEX(Member, name, dataType) eDynamic##Member,
        VYX_CAMERA_PROPERTIES(VYX_CAMERA_DYNAMIC_INDEX, VYX_CAMERA_NO_BOUND, VYX_CAMERA_NO_ENUM)
#undef VYX_CAMERA_DYNAMIC_INDEX
            eDynamicCount
    };
    double GetDynamicValue(EDynamicValue which) const;
    void SetDynamicValue(EDynamicValue which, double value);
    // False when the made colour property cannot be read; alpha is neither read nor written.
    bool GetBackgroundColorValues(double* rgb) const;
    void SetBackgroundColorValues(double red, double green, double blue);

    // Whether the bound property objects are still to be made: nothing can listen to them yet.
    bool AreBoundPropertiesDeferred() const { return ArePropertiesDeferred(); }
    // Stores a bound value as the property's Set would: through the property (its value events)
    // once the properties are made, straight into the stored value before.
#define VYX_CAMERA_ASSIGN(T, Name) void Assign##Name(const T& value);
#define VYX_CAMERA_ENUM_ASSIGN(Name, names) VYX_CAMERA_ASSIGN(int, Name)
    VYX_CAMERA_PROPERTIES(VYX_CAMERA_NO_DYNAMIC, VYX_CAMERA_ASSIGN, VYX_CAMERA_ENUM_ASSIGN)
#undef VYX_CAMERA_ENUM_ASSIGN
#undef VYX_CAMERA_ASSIGN

    // Names of the enumeration values; null for a value without a name.
    const char* GetAspectRatioModeName(int value);
    const char* GetApertureModeName(int value);
    const char* GetGateFitName(int value);
    const char* GetFormatName(int value);
    const char* GetApertureFormatName(int value);
    const char* GetBackgroundDisplayModeName(int value);
    const char* GetBackgroundDistanceModeName(int value);
    const char* GetBackgroundDrawingModeName(int value);
    const char* GetSafeAreaStyleName(int value);
    const char* GetProjectionTypeName(int value);
    const char* GetFocusDistanceSourceName(int value);

private:
    // The bound property objects, made when the property array is first read or changed: the
    // producer cameras of every scene are built and destroyed without anyone asking for them.
    struct BoundProperties;
    void MakeDeferredProperties() override;

    BoundProperties* mBound = nullptr;
    ZProperty* DynamicProperty(EDynamicValue which) const;
    void MakeDynamicPropertiesNow() const
    {
        if (!mDynamicMade) const_cast<ZVyxCameraProperties*>(this)->MakeDynamicProperties();
    }
    void MakeDynamicProperties();
    bool mDynamicMade = false;
    // The animatable values until their property objects are made (the background colour's red
    // at its index, green and blue after the others), the objects after: a camera nobody attaches
    // or lists stays small.
    union
    {
        double mDynamicValues[eDynamicCount + 2] = {};
        ZProperty* mDynamic[eDynamicCount];
    };
#define VYX_CAMERA_MEMBERS(T, Name) T mValue##Name{};
#define VYX_CAMERA_ENUM_MEMBERS(Name, names) VYX_CAMERA_MEMBERS(int, Name)
    VYX_CAMERA_PROPERTIES(VYX_CAMERA_NO_DYNAMIC, VYX_CAMERA_MEMBERS, VYX_CAMERA_ENUM_MEMBERS)
#undef VYX_CAMERA_ENUM_MEMBERS
#undef VYX_CAMERA_MEMBERS
};

class ZVyxCamera : public ZVyxNodeAttribute
{
public:
    enum ECameraProjectionType { ePERSPECTIVE = 0, eORTHOGONAL = 1 };
    enum ECameraFormat
    {
        eCUSTOM_FORMAT = 0, eD1_NTSC = 1, eNTSC = 2, ePAL = 3, eD1_PAL = 4, eHD = 5,
        e640x480 = 6, e320x200 = 7, e320x240 = 8, eFULL_SCREEN = 10
    };
    enum ECameraAspectRatioMode
    {
        eWINDOW_SIZE = 0, eFIXED_RATIO = 1, eFIXED_RESOLUTION = 2, eFIXED_WIDTH = 3, eFIXED_HEIGHT = 4
    };
    enum ECameraApertureFormat
    {
        eCUSTOM_APERTURE_FORMAT = 0, e16MM_THEATRICAL = 1, eSUPER_16MM = 2, e35MM_ACADEMY = 3,
        e35MM_TV_PROJECTION = 4, e35MM_FULL_APERTURE = 5, e35MM_185_PROJECTION = 6, e35MM_ANAMORPHIC = 7,
        e70MM_PROJECTION = 8, eVISTAVISION = 9, eDYNAVISION = 10, eIMAX = 11
    };
    enum ECameraApertureMode { eHORIZONTAL_AND_VERTICAL = 0, eHORIZONTAL = 1, eVERTICAL = 2 };
    enum ECameraGateFit { eNO_FIT = 0, eVERTICAL_FIT = 1, eHORIZONTAL_FIT = 2, eFILL_FIT = 3, eOVERSCAN_FIT = 4, eSTRETCH_FIT = 5 };
    enum ECameraBackgroundDisplayMode { eDISABLED = 0, eALWAYS = 1, eWHEN_MEDIA = 2 };
    enum ECameraBackgroundDistanceMode { eRELATIVE_TO_INTEREST = 0, eRELATIVE_TO_CAMERA = 1 };
    enum ECameraBackgroundDrawingMode { eBACKGROUND = 0, eFOREGROUND = 1, eBACKGROUND_AND_FOREGROUND = 2 };
    enum ECameraSafeAreaStyle { eROUND = 0, eSQUARE = 1 };
    enum ECameraFocusDistanceSource { eCAMERA_INTEREST = 0, eSPECIFIC_DISTANCE = 1 };

    explicit ZVyxCamera(ZVyxSdkManager* manager);
    ~ZVyxCamera() override;

    EAttributeType GetAttributeType() const override { return eCAMERA; }
    void TakeNodeAdded(ZVyxTakeNode* takeNode) override;
    void TakeNodeRemoved(ZVyxTakeNode* takeNode) override;
    void GetPropertyList(ZDynamicArrayTemplate<ZProperty*>& properties) const override;
    ZString GetTypeName() const override { return ZString("Camera"); }
    ZStringList GetTypeFlags() const override;

    void Reset();
    // As Reset, with the node at the position rather than at (0, 0, -50).
    void Reset(const ZgeTVector& position);
    // Copies what a copied camera keeps; the field of view, focal length, optical centre and a
    // few display settings stay this camera's own.
    ZVyxCamera& operator=(const ZVyxCamera& other);
    ZVyxCameraProperties* GetProperties() const { return mProperties; }

    // Orientation.
    void SetPosition(const ZgeTVector& position);
    ZgeTVector GetPosition() const;
    void SetUpVector(const ZgeTVector& up) { mUpVector = up; }
    ZgeTVector GetUpVector() const { return mUpVector; }
    void SetLookAt(const ZgeTVector& point) { mLookAt = point; }
    ZgeTVector GetLookAt() const { return mLookAt; }

    // Animatable values: the default take's curves when attached, else the properties.
    double GetDefaultFieldOfView() const;
    double GetDefaultFieldOfViewX() const;
    double GetDefaultFieldOfViewY() const;
    double GetDefaultFocalLength() const;
    double GetDefaultOpticalCenterX() const;
    double GetDefaultOpticalCenterY() const;
    double GetDefaultRoll() const;
    double GetDefaultTurnTable() const;
    double GetFocalLength() const { return GetDefaultFocalLength(); }
    double GetRoll() const;
    double GetTurnTable() const;
    // Angles are kept within [1, 179].
    void SetFieldOfView(double angle);
    void SetFieldOfViewX(double angle);
    void SetFieldOfViewY(double angle);
    void SetDefaultFocalLength(double length);
    void SetFocalLength(double length) { SetDefaultFocalLength(length); }
    void SetDefaultOpticalCenterX(double value);
    void SetDefaultOpticalCenterY(double value);
    void SetDefaultRoll(double value);
    void SetRoll(double value) { SetDefaultRoll(value); }
    void SetDefaultTurnTable(double value);
    void SetTurnTable(double value) { SetDefaultTurnTable(value); }
    void SetBackgroundColor(const ZVyxColor& color);
    void SetDefaultBackgroundColor(const ZVyxColor& color) { SetBackgroundColor(color); }
    ZVyxColor GetDefaultBackgroundColor() const;
    ZVyxColor GetBackgroundColor() const;

    // Clipping planes, kept within [0.001, 600000] with the near plane not beyond the far one.
    void SetNearPlane(double distance);
    void SetFarPlane(double distance);
    double GetNearPlane() const { return mProperties->StoredNearPlane(); }
    double GetFarPlane() const { return mProperties->StoredFarPlane(); }

    // Background.
    void SetBackgroundMediaName(const char* name) { mBackgroundMediaName = name ? name : ""; }
    void SetBackgroundTextureName(const char* name) { mBackgroundTextureName = name ? name : ""; }
    const char* GetBackgroundMediaName() const;
    const char* GetBackgroundTextureName() const;
    void ConnectBackgroundTexture(ZVyxObject* texture);
    void SetBackgroundPlacementOptions(int options);
    int GetBackgroundPlacementOptions() const;

    // Direct accessors of stored values: no range check, no events.
#define VYX_CAMERA_DIRECT(Name, T)                                                                           \
    void Set##Name(T value) { mProperties->Stored##Name() = value; }                                          \
    T Get##Name() const { return static_cast<T>(mProperties->Stored##Name()); }
#define VYX_CAMERA_DIRECT_GET(Name, T)                                                                       \
    T Get##Name() const { return static_cast<T>(mProperties->Stored##Name()); }
    VYX_CAMERA_DIRECT(CameraProjectionType, ECameraProjectionType)
    VYX_CAMERA_DIRECT_GET(CameraFormat, ECameraFormat)
    VYX_CAMERA_DIRECT_GET(ResolutionMode, ECameraAspectRatioMode)
    VYX_CAMERA_DIRECT_GET(AspectW, double)
    VYX_CAMERA_DIRECT_GET(AspectH, double)
    double GetPixelRatio() const { return mProperties->StoredPixelAspectRatio(); }
    VYX_CAMERA_DIRECT(LockMode, bool)
    VYX_CAMERA_DIRECT_GET(FilmFormatIndex, ECameraApertureFormat)
    VYX_CAMERA_DIRECT(ApertureMode, ECameraApertureMode)
    VYX_CAMERA_DIRECT(GateFit, ECameraGateFit)
    VYX_CAMERA_DIRECT_GET(FilmWidth, double)
    VYX_CAMERA_DIRECT_GET(FilmHeight, double)
    VYX_CAMERA_DIRECT_GET(FilmSqueezeRatio, double)
    VYX_CAMERA_DIRECT(ViewFrustumBackPlaneMode, ECameraBackgroundDisplayMode)
    VYX_CAMERA_DIRECT(BackgroundMode, ECameraBackgroundDrawingMode)
    VYX_CAMERA_DIRECT(ForegroundTransparent, bool)
    VYX_CAMERA_DIRECT(BackgroundAlphaTreshold, double)
    VYX_CAMERA_DIRECT(BackPlaneDistance, double)
    VYX_CAMERA_DIRECT(BackPlaneDistanceMode, ECameraBackgroundDistanceMode)
    VYX_CAMERA_DIRECT(ViewCameraToLookAt, bool)
    VYX_CAMERA_DIRECT(ViewFrustumNearFarPlane, bool)
    VYX_CAMERA_DIRECT(ShowGrid, bool)
    VYX_CAMERA_DIRECT(ShowAzimut, bool)
    VYX_CAMERA_DIRECT(ShowName, bool)
    VYX_CAMERA_DIRECT(ShowTimeCode, bool)
    VYX_CAMERA_DIRECT(DisplaySafeArea, bool)
    VYX_CAMERA_DIRECT(SafeAreaDisplayStyle, ECameraSafeAreaStyle)
    VYX_CAMERA_DIRECT(UseFrameColor, bool)
    VYX_CAMERA_DIRECT(UseAntialiasing, bool)
    VYX_CAMERA_DIRECT(AntialiasingIntensity, double)
    VYX_CAMERA_DIRECT(FrameSamplingCount, int)
    VYX_CAMERA_DIRECT(UseAccumulationBuffer, bool)
    VYX_CAMERA_DIRECT(UseDepthOfField, bool)
    VYX_CAMERA_DIRECT(FocusSource, ECameraFocusDistanceSource)
    VYX_CAMERA_DIRECT(FocusDistance, double)
    VYX_CAMERA_DIRECT(FocusAngle, double)
#undef VYX_CAMERA_DIRECT_GET
#undef VYX_CAMERA_DIRECT

    // "FrameColor" holds red, green and blue only: alpha is not stored and reads 1.
    void SetFrameColor(const ZVyxColor& color);
    ZVyxColor GetFrameColor() const;
    // 0: real-time depth of field and antialiasing; 1: not; other values change nothing.
    void SetUseOverSamplingTime(int mode);
    int GetUseOverSamplingTime() const { return mProperties->StoredUseRealTimeDOFAndAA() ? 0 : 1; }

    // Own fields.
    void SetShowInfoOnMoving(bool on) { mShowInfoOnMoving = on; }
    bool GetShowInfoOnMoving() const { return mShowInfoOnMoving; }
    void SetDisplaySafeAreaOnRender(bool on) { mDisplaySafeAreaOnRender = on; }
    bool GetDisplaySafeAreaOnRender() const { return mDisplaySafeAreaOnRender; }
    void SetShowAudio(bool on) { mShowAudio = on; }
    bool GetShowAudio() const { return mShowAudio; }
    void SetAudioColor(const ZVyxColor& color) { mAudioColor = color; }
    ZVyxColor GetAudioColor() const { return mAudioColor; }
    void SetOrthoZoom(const double& zoom) { mOrthoZoom = zoom; }
    double GetOrthoZoom() const { return mOrthoZoom; }
    void SetAntialiasingMode(int mode) { mAntialiasingMode = mode; }
    int GetAntialiasingMode() const { return mAntialiasingMode; }
    void SetOverSamplingType(int type) { mOverSamplingType = type; }
    int GetOverSamplingType() const { return mOverSamplingType; }

    // Format, film gate and lens.
    void SetFormat(int format);
    void SetPixelRatio(double ratio);
    void SetAspect(int mode, double width, double height);
    void SetApertureFormat(int format);
    void SetApertureWidth(double inches);
    void SetApertureHeight(double inches);
    void SetSqueezeRatio(double ratio);
    // Degrees from millimetres and back, from the film and aperture mode held now; 0 for 0.
    double ComputeFieldOfView(double focalLength) const;
    double ComputeFocalLength(double angle) const;
    void SetFocalLengthFromFieldOfView(double angle);
    double GetFieldOfViewFromFocalLength() const;
    static double ComputePixelRatio(unsigned width, unsigned height, double screenRatio);

private:
    // FilmWidth / FilmHeight through the property's Set; 0 for a film without height.
    void UpdateFilmAspectRatio();

    ZVyxCameraProperties* mProperties;
    ZgeTVector mUpVector{0.0, 0.0, 0.0, 0.0};
    ZgeTVector mLookAt{0.0, 0.0, 0.0, 0.0};
    ZString mBackgroundMediaName;
    ZString mBackgroundTextureName;
    double mOrthoZoom = 1.0;
    bool mShowInfoOnMoving = true;
    bool mDisplaySafeAreaOnRender = false;
    bool mShowAudio = false;
    // Fields of view (plain, X, Y) given by the caller: attaching keeps them. Beside the other
    // flags, where they fill what would be padding.
    bool mFieldOfViewSet[3] = {false, false, false};
    ZVyxColor mAudioColor;
    int mAntialiasingMode = 0;
    int mOverSamplingType = 1;
};
} // namespace vyxplugins_200602
