/*
 * Holds the scene's lighting values and keeps fog distances and shadow intensity in range as they
 * are set. The two fog setters limit each other, so the order of calls matters when the range
 * moves.
 */
#include "sdk/scene/ZVyxGlobalLightSettings.h"

namespace vyxplugins_200602
{
namespace
{
const char* const kLightSettingsErrors[1] = {"Index out of range."};
} // namespace

ZVyxGlobalLightSettings::ZVyxGlobalLightSettings() : mError(kLightSettingsErrors, 1)
{
    RestoreDefaultSettings();
}

void ZVyxGlobalLightSettings::SetFogStart(double start)
{
    // With the default range of 0.3 to 1000, a start of 2000 is stored as 1000. To move to 2000
    // and 3000, set the end first; to move below the present start, set the start first.
    mFogStart = start > mFogEnd ? mFogEnd : (start < 0.0 ? 0.0 : start);
}

void ZVyxGlobalLightSettings::SetFogEnd(double end)
{
    mFogEnd = end < mFogStart ? mFogStart : end;
}

void ZVyxGlobalLightSettings::SetShadowIntensity(double intensity)
{
    mShadowIntensity = intensity < 0.0 ? 0.0 : (intensity > 300.0 ? 300.0 : intensity);
}

ZVyxShadowPlane* ZVyxGlobalLightSettings::GetShadowPlane(int index)
{
    if (!mShadowPlanes.IsValidIndex(index))
    {
        mError.SetErrorCode(0);
        return nullptr;
    }
    return mShadowPlanes.AddressOf(index);
}

void ZVyxGlobalLightSettings::RestoreDefaultSettings()
{
    mAmbientColor = ZVyxColor(0.4, 0.4, 0.4, 0.0);
    mFogEnable = false;
    mFogColor = ZVyxColor(1.0, 1.0, 1.0, 0.0);
    mFogMode = 0;
    // Written directly: on a new object SetFogStart would compare 0.3 with an end still at 0.0 and
    // store 0.0.
    mFogStart = 0.3;
    mFogEnd = 1000.0;
    mFogDensity = 0.002;
    mShadowEnable = false;
    mShadowIntensity = 0.0;
    mShadowPlanes.Clear();
}

ZVyxGlobalLightSettings& ZVyxGlobalLightSettings::operator=(const ZVyxGlobalLightSettings& other)
{
    if (&other == this) return *this;
    mAmbientColor = other.mAmbientColor;
    mFogEnable = other.mFogEnable;
    mFogColor = other.mFogColor;
    mFogMode = other.mFogMode;
    mFogStart = other.mFogStart;
    mFogEnd = other.mFogEnd;
    mFogDensity = other.mFogDensity;
    mShadowEnable = other.mShadowEnable;
    mShadowIntensity = other.mShadowIntensity;
    mShadowPlanes = other.mShadowPlanes;
    return *this;
}
} // namespace vyxplugins_200602
