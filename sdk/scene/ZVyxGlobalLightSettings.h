/*
 * Declares a holder of values in which most setters store what they are given, while fog distances
 * and shadow intensity pass through limiting setters. Shadow planes are kept by value in an array
 * and handed out by pointer, so a caller can edit one in place. A bad plane index is reported
 * through the error status as well as by a null result.
 */
#pragma once
// The scene-wide lighting state: ambient colour, fog, shadows and shadow planes.
#include "sdk/base/ZDynamicArrayTemplate.h"
#include "sdk/base/ZErrorStatus.h"
#include "sdk/base/ZgeVector.h"
#include "sdk/object/ZVyxColor.h"

namespace vyxplugins_200602
{
using vyxplugins_200602_ZBaselib::ZDynamicArrayTemplate;
using vyxplugins_200602_ZBaselib::ZErrorStatus;
using vyxplugins_200602_ZBaselib::ZgeTVector;
using vyxplugins_200602_ZBaselib::ZHookAllocated;

// As made, a plane is enabled, passes through the origin and faces up the Y axis.
struct ZVyxShadowPlane
{
    bool mEnable = true;
    ZgeTVector mOrigin{0.0, 0.0, 0.0, 1.0};
    ZgeTVector mNormal{0.0, 1.0, 0.0, 1.0};
};

class ZVyxGlobalLightSettings : public ZHookAllocated
{
public:
    ZVyxGlobalLightSettings();
    // Settings cannot be copy-constructed; make an object with its defaults first and then assign
    // to it.
    ZVyxGlobalLightSettings(const ZVyxGlobalLightSettings&) = delete;
    ZVyxGlobalLightSettings& operator=(const ZVyxGlobalLightSettings& other);

    void SetAmbientColor(ZVyxColor color) { mAmbientColor = color; }
    ZVyxColor GetAmbientColor() const { return mAmbientColor; }
    void SetFogEnable(bool on) { mFogEnable = on; }
    bool GetFogEnable() const { return mFogEnable; }
    void SetFogColor(ZVyxColor color) { mFogColor = color; }
    ZVyxColor GetFogColor() const { return mFogColor; }
    // Stored as given, with no range check; the same holds for the density.
    void SetFogMode(int mode) { mFogMode = mode; }
    int GetFogMode() const { return mFogMode; }
    void SetFogDensity(double density) { mFogDensity = density; }
    double GetFogDensity() const { return mFogDensity; }
    // The start stays within 0 and the end; the end at or above the start.
    void SetFogStart(double start);
    double GetFogStart() const { return mFogStart; }
    void SetFogEnd(double end);
    double GetFogEnd() const { return mFogEnd; }
    void SetShadowEnable(bool on) { mShadowEnable = on; }
    bool GetShadowEnable() const { return mShadowEnable; }
    // Kept within 0 and 300.
    void SetShadowIntensity(double intensity);
    double GetShadowIntensity() const { return mShadowIntensity; }
    // The plane is taken by value, so later changes to the caller's own do not reach the stored
    // one; use GetShadowPlane for that.
    void AddShadowPlane(ZVyxShadowPlane plane) { mShadowPlanes.Add(plane); }
    int GetShadowPlaneCount() const { return mShadowPlanes.GetCount(); }
    ZVyxShadowPlane* GetShadowPlane(int index);
    void RemoveAllShadowPlanes() { mShadowPlanes.Clear(); }
    void RestoreDefaultSettings();

    ZErrorStatus& GetError() { return mError; }
    int GetLastErrorID() const { return mError.GetErrorCode(); }
    const char* GetLastErrorString() const { return mError.GetErrorText(); }

private:
    ZVyxColor mAmbientColor;
    bool mFogEnable = false;
    ZVyxColor mFogColor;
    int mFogMode = 0;
    // These zeros last only until the constructor's body runs RestoreDefaultSettings, which is
    // where a default has to be changed.
    double mFogStart = 0.0;
    double mFogEnd = 0.0;
    double mFogDensity = 0.0;
    bool mShadowEnable = false;
    double mShadowIntensity = 0.0;
    ZDynamicArrayTemplate<ZVyxShadowPlane> mShadowPlanes{16};
    // Left out of operator=, so an assignment keeps the target's own error state.
    ZErrorStatus mError;
};
} // namespace vyxplugins_200602
