// Reading and changing the two sides of a key: slopes, auto parameters, weights, velocities,
// Bezier handles and whole side descriptions, and mode changes that keep the slopes.
#include "sdk/fcurve/ZFCurve.h"
#include "sdk/fcurve/ZFCurveInternal.h"
#include "sdk/fcurve/ZFCurveTangent.h"

namespace vyxplugins_200602_ZFCurve
{
using namespace detail;

namespace
{

// Reads and edits the two sides of a key as slopes, auto parameters, weights, velocities or Bezier
// handle values. The right side of key i lives in key i and the left side in key i-1, so left
// setters need i to be at least 1 and report their change for i-1. Whether data 0 and data 1 hold
// a slope or an auto parameter depends on the modes of the keys involved, and the setters convert
// to match what the slope queries will read. The functions for many keys read all affected slopes
// before they change a mode, then write them back through these setters.
double SegmentSeconds(const ZFCurve& c, int a, int b)
{
    return SecondsBetween(Ticks(c.KeyGetPtr(a)->mTime), Ticks(c.KeyGetPtr(b)->mTime));
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Queries

bool ZFCurve::KeyIsRightWeighted(int i) const
{
    // The last key starts no segment, so it has no right weight.
    if (i < 0 || i >= mKeyCount - 1) return false;
    const ZFCurveKey& k = *KeyGetPtr(i);
    return IsCubic(k) && (k.mFlags & 0xD00) && (k.mFlags & KFCURVE_WEIGHTED_RIGHT);
}

// The answer comes from the flag in key i-1 alone; unlike the right side, the interpolation is not
// tested.
bool ZFCurve::KeyIsLeftWeighted(int i) const
{
    return i > 0 && i < mKeyCount && (KeyGetPtr(i - 1)->mFlags & KFCURVE_WEIGHTED_NEXT_LEFT);
}

float ZFCurve::KeyGetRightWeight(int i) const
{
    // The four 16-bit slots hold, in order, right weight, next left weight, right velocity and
    // next left velocity. A slot counts only while its flag is set; otherwise the default is
    // returned.
    return KeyIsRightWeighted(i) ? static_cast<float>(ZFCurveKey::ShortToDouble(KeyGetPtr(i)->mData16[0]))
                                 : KFCURVE_DEFAULT_WEIGHT_FLOAT;
}

float ZFCurve::KeyGetLeftWeight(int i) const
{
    return KeyIsLeftWeighted(i) ? static_cast<float>(ZFCurveKey::ShortToDouble(KeyGetPtr(i - 1)->mData16[1]))
                                : KFCURVE_DEFAULT_WEIGHT_FLOAT;
}

bool ZFCurve::KeyHasRightVelocity(int i) const
{
    if (i < 0 || i >= mKeyCount - 1) return false;
    const ZFCurveKey& k = *KeyGetPtr(i);
    return IsCubic(k) && (k.mFlags & 0xD00) && (k.mFlags & KFCURVE_VELOCITY_RIGHT);
}

bool ZFCurve::KeyHasLeftVelocity(int i) const
{
    return i > 0 && i < mKeyCount && (KeyGetPtr(i - 1)->mFlags & KFCURVE_VELOCITY_NEXT_LEFT);
}

float ZFCurve::KeyGetRightVelocity(int i) const
{
    return KeyHasRightVelocity(i) ? static_cast<float>(ZFCurveKey::ShortToDouble(KeyGetPtr(i)->mData16[2]))
                                  : 0.0f;
}

float ZFCurve::KeyGetLeftVelocity(int i) const
{
    return KeyHasLeftVelocity(i) ? static_cast<float>(ZFCurveKey::ShortToDouble(KeyGetPtr(i - 1)->mData16[3]))
                                 : 0.0f;
}

float ZFCurve::KeyGetRightBezierTangent(int i) const
{
    const int n = mKeyCount;
    if (n == 0) return 0.0f;
    if (n == 1) return KeyGetPtr(0)->mValue;
    // No segment follows the last key, so its handle sits at the key's own value.
    if (i >= n - 1) return KeyGetPtr(n - 1)->mValue;
    const ZFCurveKey& k = *KeyGetPtr(i);
    if (IsConstant(k)) return k.mValue;
    // A cubic's Bezier handle lies a third of the way along the segment. With value 10, slope 6
    // per second and a segment of 0.5 seconds, it is 10 + 6 * 0.5 / 3 = 11.
    if (IsLinear(k) || IsCubic(k))
        return static_cast<float>(k.mValue +
                                  KeyGetRightDerivative(i) * SegmentSeconds(*this, i, i + 1) / 3.0);
    return 0.0f;
}

float ZFCurve::KeyGetLeftBezierTangent(int i) const
{
    const int n = mKeyCount;
    if (n == 0) return 0.0f;
    if (n == 1 || i <= 0) return KeyGetPtr(0)->mValue;
    const ZFCurveKey& p = *KeyGetPtr(i - 1);
    const ZFCurveKey& k = *KeyGetPtr(i);
    if (IsConstant(p)) return k.mValue;
    // Same third of the segment, walked backwards: value 10, slope 6 and 0.5 seconds give 9.
    if (IsLinear(p) || IsCubic(p))
        return static_cast<float>(k.mValue - KeyGetLeftDerivative(i) * SegmentSeconds(*this, i - 1, i) / 3.0);
    return 0.0f;
}

ZFCurveTangentInfo ZFCurve::KeyGetRightTangentInfo(int i) const
{
    ZFCurveTangentInfo info;
    info.mDerivative = KeyGetRightDerivative(i);
    info.mWeight = KeyGetRightWeight(i);
    info.mWeighted = KeyIsRightWeighted(i);
    info.mVelocity = KeyGetRightVelocity(i);
    info.mHasVelocity = KeyHasRightVelocity(i);
    // The parameter is read without clamping so that the stored value survives a round trip
    // through the info. The slope in mDerivative does have the clamp applied, since
    // KeyGetRightDerivative checks for flat sides.
    info.mAuto = KeyGetRightAuto(i, false);
    return info;
}

ZFCurveTangentInfo ZFCurve::KeyGetLeftTangentInfo(int i) const
{
    ZFCurveTangentInfo info;
    info.mDerivative = KeyGetLeftDerivative(i);
    info.mWeight = KeyGetLeftWeight(i);
    info.mWeighted = KeyIsLeftWeighted(i);
    info.mVelocity = KeyGetLeftVelocity(i);
    info.mHasVelocity = KeyHasLeftVelocity(i);
    info.mAuto = KeyGetLeftAuto(i, false);
    return info;
}

// ---------------------------------------------------------------------------------------------
// Slopes and auto parameters

void ZFCurve::KeySetRightDerivative(int i, float slope)
{
    // Reset before the index test, so even a call that changes nothing drops the cached time.
    mCacheTime = KTIME_INFINITE;
    if (i < 0 || i >= mKeyCount - 1) return;
    ZFCurveKey& k = *KeyGetPtr(i);
    // Linear, constant and TCB slopes are computed, not stored, so there is nothing to set.
    if (!IsCubic(k) || IsTcb(k)) return;
    // An auto key stores the parameter that gives this slope now; if a neighbour moves later, the
    // slope follows the new secants.
    if (IsAuto(k))
        k.mData0 = static_cast<float>(KeyAutoRightParameter(*this, i, slope));
    else
        k.mData0 = slope;
    CallbackAddEvent(KFCURVEEVENT_EDITOTHER, i);
}

void ZFCurve::KeySetLeftDerivative(int i, float slope)
{
    mCacheTime = KTIME_INFINITE;
    if (i < 1 || i >= mKeyCount) return;
    Batch batch(*this);
    ZFCurveKey& p = *KeyGetPtr(i - 1);
    const ZFCurveKey& k = *KeyGetPtr(i);
    // Key i reads this side as a slope unless it is auto or TCB (a cubic key without a
    // tangent mode reads its stored slopes too).
    bool keyUser = IsCubic(k) && !IsAuto(k) && !IsTcb(k);
    // While key i-1 is not cubic, the slope queries ignore this value. It is kept as a plain
    // slope.
    if (!IsCubic(p))
    {
        p.mData1 = slope;
    }
    else if (IsTcb(p))
    {
        // TCB sides follow from the parameters alone.
    }
    else if (IsAuto(p))
    {
        // Key i decides how data 1 will be read. With secants 2 and 4, slope 3 is stored as 3 for
        // a user key but as parameter 0 for an auto key.
        p.mData1 = keyUser ? slope : static_cast<float>(KeyAutoLeftParameter(*this, i, slope));
    }
    else
    {
        // Differs from the auto case when key i is not cubic: key i-1 then decides, and a user key
        // there means a plain slope.
        p.mData1 =
            (keyUser || !IsCubic(k)) ? slope : static_cast<float>(KeyAutoLeftParameter(*this, i, slope));
    }
    CallbackAddEvent(KFCURVEEVENT_EDITOTHER, i - 1);
    // An unbroken user key has one slope for both sides, so the right one is updated too. After a
    // TCB key this is the write that counts, because KeyGetLeftDerivative then reads key i's data
    // 0.
    if (IsCubic(k) && k.GetTangentMode() == KFCURVE_TANGEANT_USER) KeySetRightDerivative(i, slope);
}

void ZFCurve::KeySetRightAuto(int i, float parameter)
{
    mCacheTime = KTIME_INFINITE;
    if (i < 0 || i >= mKeyCount) return;
    Batch batch(*this);
    ZFCurveKey& k = *KeyGetPtr(i);
    if (!IsCubic(k)) return;
    // The last key has no right segment, yet an auto key keeps its parameter there and
    // KeyGetRightAuto returns it.
    if (i == mKeyCount - 1)
    {
        if (IsAuto(k))
        {
            k.mData0 = parameter;
            CallbackAddEvent(KFCURVEEVENT_EDITOTHER, i);
        }
        return;
    }
    // Auto keys store the parameter as it is; user and broken keys store slopes, so it is
    // converted with the present secants. TCB keys are left alone.
    if (IsAuto(k))
        k.mData0 = parameter;
    else if (IsUserOrBreak(k))
        k.mData0 = static_cast<float>(KeyAutoRightDerivative(*this, i, parameter));
    else
        return;
    CallbackAddEvent(KFCURVEEVENT_EDITOTHER, i);
}

void ZFCurve::KeySetLeftAuto(int i, float parameter)
{
    mCacheTime = KTIME_INFINITE;
    // An index equal to the key count is accepted: it sets the data of the last key for a left
    // side whose key does not exist yet.
    if (i < 1 || i > mKeyCount) return;
    Batch batch(*this);
    ZFCurveKey& p = *KeyGetPtr(i - 1);
    bool atEnd = i >= mKeyCount;
    const ZFCurveKey* k = atEnd ? nullptr : KeyGetPtr(i);
    bool keyAuto = k && IsCubic(*k) && (k->mFlags & KFCURVE_TANGEANT_AUTO);
    if (!IsCubic(p))
    {
        p.mData1 = parameter;
    }
    else if (IsTcb(p))
    {
        return;
    }
    else if (IsAuto(p))
    {
        // The atEnd test must come first, since k is null in that case. Without a cubic key i, the
        // auto key i-1 decides and the raw parameter is stored.
        p.mData1 = (atEnd || keyAuto || !IsCubic(*k))
                       ? parameter
                       : static_cast<float>(KeyAutoLeftDerivative(*this, i, parameter));
    }
    else
    {
        // Key i-1 stores slopes here, so the parameter is kept raw only for an auto key i or at
        // the end of the curve.
        p.mData1 =
            (atEnd || keyAuto) ? parameter : static_cast<float>(KeyAutoLeftDerivative(*this, i, parameter));
    }
    CallbackAddEvent(KFCURVEEVENT_EDITOTHER, i - 1);
    if (k && IsCubic(*k) && k->GetTangentMode() == KFCURVE_TANGEANT_USER) KeySetRightAuto(i, parameter);
}

void ZFCurve::KeyIncRightDerivative(int i, float delta)
{
    // Adding a slope makes sense only where data 0 is a slope, which rules out auto and TCB keys.
    if (i < 0 || i >= mKeyCount - 1 || !IsCubicUserOrBreak(*KeyGetPtr(i))) return;
    KeyGetPtr(i)->mData0 += delta;
    mCacheTime = KTIME_INFINITE;
    CallbackAddEvent(KFCURVEEVENT_EDITOTHER, i);
}

void ZFCurve::KeyIncLeftDerivative(int i, float delta)
{
    // The mode tested is that of key i-1, which owns the changed value. Key i's right slope stays
    // as it is.
    if (i < 1 || i >= mKeyCount || !IsCubicUserOrBreak(*KeyGetPtr(i - 1))) return;
    KeyGetPtr(i - 1)->mData1 += delta;
    mCacheTime = KTIME_INFINITE;
    CallbackAddEvent(KFCURVEEVENT_EDITOTHER, i - 1);
}

void ZFCurve::KeyScaleDerivatives(int i, float factor)
{
    // The index must be valid, as the key is read without a range test.
    if (!(KeyGetPtr(i)->mFlags & (KFCURVE_TANGEANT_USER | KFCURVE_GENERIC_BREAK))) return;
    Batch batch(*this);
    // Both slopes are read before either is written, because writing one can change the other. A
    // broken user key between user keys with slopes 2 and 4 and factor 0.5 ends with 1 and 2; on
    // an unbroken user key the left write comes last and sets both sides.
    float right = KeyGetRightDerivative(i);
    float left = KeyGetLeftDerivative(i);
    KeySetRightDerivative(i, right * factor);
    KeySetLeftDerivative(i, left * factor);
}

void ZFCurve::KeySetRightBezierTangent(int i, float value)
{
    if (i < 0 || i >= mKeyCount - 1) return;
    double d = SegmentSeconds(*this, i, i + 1);
    // Inverse of KeyGetRightBezierTangent: handle 11 on a key of value 10 with 0.5 seconds to the
    // next key gives (11 - 10) / 0.5 * 3 = 6. The two keys must have different times, or the
    // division fails.
    KeySetRightDerivative(i, static_cast<float>((value - KeyGetPtr(i)->mValue) / d * 3.0));
}

void ZFCurve::KeySetLeftBezierTangent(int i, float value)
{
    if (i < 1 || i >= mKeyCount) return;
    double d = SegmentSeconds(*this, i - 1, i);
    KeySetLeftDerivative(i, static_cast<float>(-(value - KeyGetPtr(i)->mValue) / d * 3.0));
}

// ---------------------------------------------------------------------------------------------
// Weights and velocities

void ZFCurve::KeySetRightTangentWeightMode(int i, bool weighted)
{
    mCacheTime = KTIME_INFINITE;
    if (i < 0 || i >= mKeyCount - 1 || !IsCubic(*KeyGetPtr(i))) return;
    KeyGetPtr(i)->SetTangentWeightMode(weighted ? KFCURVE_WEIGHTED_RIGHT : 0, KFCURVE_WEIGHTED_RIGHT);
    CallbackAddEvent(KFCURVEEVENT_EDITOTHER, i);
}

void ZFCurve::KeySetLeftTangentWeightMode(int i, bool weighted)
{
    mCacheTime = KTIME_INFINITE;
    if (i < 1 || i >= mKeyCount || !IsCubic(*KeyGetPtr(i - 1))) return;
    KeyGetPtr(i - 1)->SetTangentWeightMode(weighted ? KFCURVE_WEIGHTED_NEXT_LEFT : 0,
                                           KFCURVE_WEIGHTED_NEXT_LEFT);
    CallbackAddEvent(KFCURVEEVENT_EDITOTHER, i - 1);
}

void ZFCurve::KeySetRightTangentWeight(int i, float weight)
{
    mCacheTime = KTIME_INFINITE;
    if (i < 0 || i >= mKeyCount - 1 || !IsCubic(*KeyGetPtr(i))) return;
    Batch batch(*this);
    ZFCurveKey& k = *KeyGetPtr(i);
    // Setting a weight also switches it on, since the query ignores the slot while the flag is
    // off.
    k.mFlags |= KFCURVE_WEIGHTED_RIGHT;
    k.mData16[0] = ZFCurveKey::WeightToShort(weight);
    CallbackAddEvent(KFCURVEEVENT_EDITOTHER, i);
}

void ZFCurve::KeySetLeftTangentWeight(int i, float weight)
{
    mCacheTime = KTIME_INFINITE;
    // A TCB key i-1 is refused here, while KeySetRightTangentWeight accepts TCB keys.
    if (i < 1 || i >= mKeyCount || !IsCubic(*KeyGetPtr(i - 1)) || IsTcb(*KeyGetPtr(i - 1))) return;
    Batch batch(*this);
    ZFCurveKey& p = *KeyGetPtr(i - 1);
    p.mFlags |= KFCURVE_WEIGHTED_NEXT_LEFT;
    p.mData16[1] = ZFCurveKey::WeightToShort(weight);
    CallbackAddEvent(KFCURVEEVENT_EDITOTHER, i - 1);
}

void ZFCurve::KeySetRightTangentVelocityMode(int i, bool on)
{
    mCacheTime = KTIME_INFINITE;
    if (i < 0 || i >= mKeyCount - 1 || !IsCubic(*KeyGetPtr(i))) return;
    KeyGetPtr(i)->SetTangentVelocityMode(on ? KFCURVE_VELOCITY_RIGHT : 0, KFCURVE_VELOCITY_RIGHT);
    CallbackAddEvent(KFCURVEEVENT_EDITOTHER, i);
}

void ZFCurve::KeySetLeftTangentVelocityMode(int i, bool on)
{
    mCacheTime = KTIME_INFINITE;
    if (i < 1 || i >= mKeyCount || !IsCubic(*KeyGetPtr(i - 1))) return;
    KeyGetPtr(i - 1)->SetTangentVelocityMode(on ? KFCURVE_VELOCITY_NEXT_LEFT : 0, KFCURVE_VELOCITY_NEXT_LEFT);
    CallbackAddEvent(KFCURVEEVENT_EDITOTHER, i - 1);
}

void ZFCurve::KeySetRightTangentVelocity(int i, float velocity)
{
    mCacheTime = KTIME_INFINITE;
    if (i < 0 || i >= mKeyCount - 1 || !IsCubic(*KeyGetPtr(i))) return;
    Batch batch(*this);
    ZFCurveKey& k = *KeyGetPtr(i);
    k.mFlags |= KFCURVE_VELOCITY_RIGHT;
    // Writes the value that KeyGetRightVelocity reads back from the third 16-bit slot.
    k.SetDataDouble(ZFCurveKey::RightVelocity, velocity);
    CallbackAddEvent(KFCURVEEVENT_EDITOTHER, i);
}

void ZFCurve::KeySetLeftTangentVelocity(int i, float velocity)
{
    mCacheTime = KTIME_INFINITE;
    if (i < 1 || i >= mKeyCount || !IsCubic(*KeyGetPtr(i - 1)) || IsTcb(*KeyGetPtr(i - 1))) return;
    Batch batch(*this);
    ZFCurveKey& p = *KeyGetPtr(i - 1);
    p.mFlags |= KFCURVE_VELOCITY_NEXT_LEFT;
    p.SetDataDouble(ZFCurveKey::NextLeftVelocity, velocity);
    CallbackAddEvent(KFCURVEEVENT_EDITOTHER, i - 1);
}

// ---------------------------------------------------------------------------------------------
// Side descriptions

void ZFCurve::KeySetRightTangentInfo(int i, const ZFCurveTangentInfo& info, bool forceSlope)
{
    mCacheTime = KTIME_INFINITE;
    if (i < 0 || i >= mKeyCount) return;
    ZFCurveKey& k = *KeyGetPtr(i);
    if (k.mFlags & KFCURVE_TANGEANT_TCB) return;
    Batch batch(*this);
    if (i < mKeyCount - 1)
    {
        // The value must be set before its mode: the value setters turn the flag on, and the mode
        // call then clears it if the info says so. In the reverse order, an info with mWeighted
        // false would leave the side weighted. The same holds for velocity.
        KeySetRightTangentWeight(i, info.mWeight);
        KeySetRightTangentWeightMode(i, info.mWeighted);
        KeySetRightTangentVelocity(i, info.mVelocity);
        KeySetRightTangentVelocityMode(i, info.mHasVelocity);
        // An auto key normally takes the parameter, so it keeps adapting to its neighbours in the
        // same proportion. With forceSlope the slope wins and is converted to a parameter for the
        // secants found here.
        if (forceSlope || !IsCubic(k) || !(k.mFlags & KFCURVE_TANGEANT_AUTO))
            KeySetRightDerivative(i, info.mDerivative);
        else
            KeySetRightAuto(i, info.mAuto);
    }
    else if (IsCubic(k) && (k.mFlags & KFCURVE_TANGEANT_AUTO))
    {
        // On the last key, only the auto parameter has a place to go.
        k.mData0 = info.mAuto;
        CallbackAddEvent(KFCURVEEVENT_EDITOTHER, i);
    }
}

void ZFCurve::KeySetLeftTangentInfo(int i, const ZFCurveTangentInfo& info, bool forceSlope)
{
    mCacheTime = KTIME_INFINITE;
    if (i < 1 || i >= mKeyCount) return;
    const ZFCurveKey& k = *KeyGetPtr(i);
    // Only key i's TCB flag is tested here; a TCB key i-1 is turned away by the individual
    // setters.
    if (k.mFlags & KFCURVE_TANGEANT_TCB) return;
    Batch batch(*this);
    KeySetLeftTangentWeight(i, info.mWeight);
    KeySetLeftTangentWeightMode(i, info.mWeighted);
    KeySetLeftTangentVelocity(i, info.mVelocity);
    KeySetLeftTangentVelocityMode(i, info.mHasVelocity);
    const ZFCurveKey& p = *KeyGetPtr(i - 1);
    // The same key decides as when the side is read: key i if it is cubic, otherwise key i-1.
    bool useAuto = IsCubic(k) ? (k.mFlags & KFCURVE_TANGEANT_AUTO) != 0
                              : (IsCubic(p) && (p.mFlags & KFCURVE_TANGEANT_AUTO) != 0);
    if (!forceSlope && useAuto)
        KeySetLeftAuto(i, info.mAuto);
    else
        KeySetLeftDerivative(i, info.mDerivative);
}

// ---------------------------------------------------------------------------------------------
// Many keys at once

void ZFCurve::KeySetInterpolationAll(bool selectedOnly, int interpolation)
{
    Batch batch(*this);
    // Going from back to front means key j + 1 already has its final type when its left slope is
    // stored again. The left slope saved for key j goes into key j-1 and is read from there on the
    // next round.
    for (int j = mKeyCount - 1; j >= 0; --j)
    {
        ZFCurveKey& k = *KeyGetPtr(j);
        // Keys that already have the requested type are skipped, so their data is not rewritten.
        if ((selectedOnly && !k.GetSelected()) ||
            k.GetInterpolation() == (interpolation & KFCURVE_INTERPOLATION_ALL))
            continue;
        bool last = j == mKeyCount - 1;
        // Everything that depends on key j's type is read first; after the change, the same data
        // would be interpreted differently.
        float r = last ? 0.0f : KeyGetRightDerivative(j);
        float l = last ? 0.0f : KeyGetLeftDerivative(j + 1);
        // The key's own left side is read through its type too: keep it as well.
        float own = j > 0 ? KeyGetLeftDerivative(j) : 0.0f;
        KeySetDataFloat(j, 0, 0.0f);
        KeySetDataFloat(j, 1, 0.0f);
        KeySetInterpolation(j, interpolation);
        KeySetStateBits(j, 0);
        if (!last)
        {
            KeySetStateBits(j + 1, 0);
            // Has an effect only if the new type is cubic and not TCB, since other types compute
            // their right slope.
            KeySetRightDerivative(j, r);
            KeySetLeftDerivative(j + 1, l);
        }
        if (j > 0) KeySetLeftDerivative(j, own);
    }
}

void ZFCurve::KeySetTangentModeAll(bool selectedOnly, int tangentMode)
{
    Batch batch(*this);
    for (int j = mKeyCount - 1; j >= 0; --j)
    {
        ZFCurveKey& k = *KeyGetPtr(j);
        if ((selectedOnly && !k.GetSelected()) || k.GetTangentMode() == (tangentMode & KFCURVE_TANGEANT_ALL))
            continue;
        bool last = j == mKeyCount - 1;
        // Also read for the last key, where it equals the left slope; the matching write below
        // ignores that key.
        float r = KeyGetRightDerivative(j);
        float l = last ? 0.0f : KeyGetLeftDerivative(j + 1);
        float own = j > 0 ? KeyGetLeftDerivative(j) : 0.0f;
        // Data 0 and 1 change meaning with the mode: slopes for user keys, parameters for auto
        // keys, tension and continuity for TCB keys. Clearing them keeps an old slope from being
        // taken for a tension.
        KeySetDataFloat(j, 0, 0.0f);
        KeySetDataFloat(j, 1, 0.0f);
        KeySetTangentMode(j, tangentMode);
        KeySetStateBits(j, 0);
        if (!last) KeySetStateBits(j + 1, 0);
        // The setter stores the old slope in the form the new mode needs. A slope of 3 between
        // secants 2 and 4 becomes parameter 0 on an auto key. A TCB key ignores the call, so its
        // slope changes to what its parameters give.
        KeySetRightDerivative(j, r);
        if (!last) KeySetLeftDerivative(j + 1, l);
        // This comes last, so a key that is now an unbroken user key ends with its former left
        // slope on both sides.
        if (j > 0) KeySetLeftDerivative(j, own);
    }
}

} // namespace vyxplugins_200602_ZFCurve
