/*
 * Retimes keys in place: the shift is added first and the sum is then scaled, so a key at 2 s with
 * shift 1 s and scale 2 lands at 6 s. The single-curve Apply holds this arithmetic, while the
 * array and node forms go through loops of the base class. A neutral setting or an empty curve
 * returns false with the reason in mStatus.
 */
#include "sdk/fcurve/ZFCurveFilterTimeShiftAndScale.h"

#include "sdk/fcurve/ZFCurveClasses.h"
#include "sdk/object/ZClassInfo.h"

#include <cstring>

namespace vyxplugins_200602_ZFCurve
{
using namespace vyxplugins_200602_ZBaselib;

namespace
{
const char* const kTimeShiftMessages[] = {"No key", "Left unchanged"};
} // namespace

ZFCurveFilterTimeShiftAndScale::ZFCurveFilterTimeShiftAndScale()
    : ZFCurveFilter("TimeShiftAndScaleFilter", kTimeShiftMessages, 2), mShift(0), mScale(1.0)
{
}

ZFCurveFilterTimeShiftAndScale::~ZFCurveFilterTimeShiftAndScale()
{
    TearDown();
}

VYX_DEFINE_CLASS_IDENTITY(ZFCurveFilterTimeShiftAndScale, ZFCurveFilter,
                          ZClassIdOf_ZFCurveFilterTimeShiftAndScale,
                          ZClassInfoOf_ZFCurveFilterTimeShiftAndScale)

ZTime& ZFCurveFilterTimeShiftAndScale::GetShift()
{
    return mShift;
}

void ZFCurveFilterTimeShiftAndScale::SetShift(const ZTime& shift)
{
    mShift = shift;
}

double ZFCurveFilterTimeShiftAndScale::GetScale()
{
    return mScale;
}

void ZFCurveFilterTimeShiftAndScale::SetScale(double scale)
{
    mScale = scale;
}

bool ZFCurveFilterTimeShiftAndScale::Apply(ZFCurve& curve)
{
    const double one = 1.0;
    // The bitwise test treats exactly 1.0 as neutral. A zero, negative or NaN scale fails the
    // second test and is ignored, so only the shift acts.
    const bool scaleActive = std::memcmp(&mScale, &one, sizeof(double)) != 0 && mScale > 0.0;
    if (mShift.Get() == 0 && !scaleActive)
    {
        mStatus.SetErrorCodeWithText(1, "TimeShiftAndScaleFilter, No key were changed by filter.");
        return false;
    }
    if (curve.KeyGetCount() == 0)
    {
        mStatus.SetErrorCodeWithText(0, "TimeShiftAndScaleFilter, No key to be filtered.");
        return false;
    }
    curve.KeyModifyBegin();
    for (int i = 0; i < curve.KeyGetCount(); ++i)
    {
        // Unsigned addition makes an overflowing sum wrap, where signed overflow would be
        // undefined.
        ZTime t(static_cast<int64_t>(static_cast<uint64_t>(curve.KeyGetTime(i).Get()) +
                                     static_cast<uint64_t>(mShift.Get())));
        // A pure shift stays in whole ticks and avoids rounding through seconds.
        if (scaleActive) t.SetSeconds(t.GetSeconds() * mScale);
        curve.KeySetTime(i, t);
    }
    curve.KeyModifyEnd();
    return true;
}

bool ZFCurveFilterTimeShiftAndScale::Apply(ZFCurve** curves, int count)
{
    return ApplyCurveArrayLoop(curves, count);
}

bool ZFCurveFilterTimeShiftAndScale::Apply(ZFCurveNode& node, bool recursive)
{
    return ApplyNodeLoop(node, recursive);
}

} // namespace vyxplugins_200602_ZFCurve
