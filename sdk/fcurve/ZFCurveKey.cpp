/*
 * Packs a curve key's interpolation, tangent and weight settings into one flag word, two floats
 * and four 16-bit fields. The meaning of the data fields depends on the flags: user tangents keep
 * slopes in the floats, while TCB keys keep tension and continuity there and lay the bias over the
 * two weight fields. Setters therefore reset or overwrite fields in a fixed order when the mode
 * changes.
 */
#include "sdk/fcurve/ZFCurveKey.h"

#include <cstring>

namespace vyxplugins_200602_ZFCurve
{

void ZFCurveKey::Init(float value, ZTime time)
{
    mValue = value;
    mTime = time;
    mFlags = 0;
    mData0 = 0.0f;
    mData1 = 0.0f;
    mData16[0] = mData16[1] = KFCURVE_DEFAULT_WEIGHT;
    mData16[2] = mData16[3] = 0;
}

namespace
{
// x 9999 truncated toward zero. A stored value reads back as stored x 0.00010001, which is a
// hair below the stored count; the small allowance makes that read-back store the same count
// again instead of one less each time a side is saved and re-applied.
int16_t ToFixed(double value)
{
    double v = value * KFCURVE_WEIGHT_DIVIDER;
    // NaN and out-of-range values are caught before the cast, which would be undefined for them.
    if (!(v == v)) return 0;
    if (v > 32767.0) return 32767;
    if (v < -32768.0) return -32768;
    // For example, 3333 reads back as 0.33333333, which times 9999 is just under 3333; the
    // allowance lifts it over before truncation.
    return static_cast<int16_t>(v < 0 ? v - 0.001 : v + 0.001);
}

// Velocities are not clamped to a range of meaning, only to what 16 bits hold.
int16_t ClampVelocity(double velocity)
{
    return ToFixed(velocity);
}
} // namespace

int16_t ZFCurveKey::WeightToShort(double weight)
{
    // Stored weights thus run from 1 to 9899: a weight of 0 is raised to the minimum and 1.0 is
    // lowered to 0.99.
    if (!(weight >= KFCURVE_MIN_WEIGHT)) // NaN lands on the minimum too
        weight = KFCURVE_MIN_WEIGHT;
    if (weight > KFCURVE_MAX_WEIGHT) weight = KFCURVE_MAX_WEIGHT;
    return ToFixed(weight);
}

void ZFCurveKey::ResetWeightsAndVelocities()
{
    mFlags &= ~(KFCURVE_WEIGHTED_ALL | KFCURVE_VELOCITY_ALL);
    mData16[0] = mData16[1] = KFCURVE_DEFAULT_WEIGHT;
    mData16[2] = mData16[3] = 0;
}

void ZFCurveKey::SetInterpolation(int interpolation)
{
    // Tested before the flags are replaced, so only a change into cubic resets the fields; a key
    // that is already cubic keeps its weights.
    if (GetInterpolation() != KFCURVE_INTERPOLATION_CUBIC && interpolation == KFCURVE_INTERPOLATION_CUBIC)
        ResetWeightsAndVelocities();
    mFlags = (mFlags & ~KFCURVE_INTERPOLATION_ALL) | (interpolation & KFCURVE_INTERPOLATION_ALL);
}

void ZFCurveKey::Set(ZTime time, float value, int interpolation, int tangentMode, float data0, float data1,
                     int weightMode, float rightWeight, float nextLeftWeight, float rightVelocity,
                     float nextLeftVelocity)
{
    mTime = time;
    mValue = value;
    // This comes before the weights are stored, since a change to cubic resets them. The velocity
    // mode is no argument, so a key that stays cubic keeps those flags.
    SetInterpolation(interpolation);
    SetTangentMode(tangentMode);
    mData0 = data0;
    mData1 = data1;
    SetTangentWeightMode(weightMode);
    mData16[0] = WeightToShort(rightWeight);
    mData16[1] = WeightToShort(nextLeftWeight);
    mData16[2] = ClampVelocity(rightVelocity);
    mData16[3] = ClampVelocity(nextLeftVelocity);
    mFlags &= ~KFCURVE_STATE_BITS;
}

void ZFCurveKey::SetTCB(ZTime time, float value, float tension, float continuity, float bias)
{
    mTime = time;
    mValue = value;
    if (GetInterpolation() != KFCURVE_INTERPOLATION_CUBIC) ResetWeightsAndVelocities();
    // Clears constant, linear, auto, user, break and clamp, then sets cubic and TCB. Selection and
    // mark survive.
    mFlags = (mFlags & ~0x1D06) | 0x208;
    mData0 = tension;
    mData1 = continuity;
    // The bias takes the bytes of both weights, so it must follow the reset above, and a TCB key
    // has no readable weights.
    SetDataFloat(2, bias);
    mFlags &= ~KFCURVE_STATE_BITS;
}

double ZFCurveKey::GetDataDouble(int index) const
{
    switch (index)
    {
    case 0:
        return mData0;
    case 1:
        return mData1;
    case 2:
    case 3:
    case 4:
    case 5:
        // On a TCB key, indices 2 and 3 yield pieces of the bias; GetDataFloat(2) reads it whole.
        return ShortToDouble(mData16[index - 2]);
    default:
        return 0.0;
    }
}

void ZFCurveKey::SetDataDouble(int index, double value)
{
    switch (index)
    {
    case 0:
        mData0 = static_cast<float>(value);
        break;
    case 1:
        mData1 = static_cast<float>(value);
        break;
    case 2:
    case 3:
        mData16[index - 2] = WeightToShort(value);
        break;
    case 4:
    case 5:
        mData16[index - 2] = ClampVelocity(value);
        break;
    default:
        break;
    }
}

float ZFCurveKey::GetDataFloat(int index) const
{
    switch (index)
    {
    case 0:
        return mData0;
    case 1:
        return mData1;
    case 2:
    {
        float f;
        // Copying bytes reads the two 16-bit fields as one float without breaking the aliasing
        // rules.
        std::memcpy(&f, mData16, sizeof f);
        return f;
    }
    default:
        return 0.0f;
    }
}

void ZFCurveKey::SetDataFloat(int index, float value)
{
    switch (index)
    {
    case 0:
        mData0 = value;
        break;
    case 1:
        mData1 = value;
        break;
    case 2:
        std::memcpy(mData16, &value, sizeof value);
        break;
    default:
        break;
    }
}

void ZFCurveKey::MultDerivative(float factor)
{
    // Break keys pass as well, as their mode includes the user bit. TCB keys are left out, because
    // scaling would alter their tension and continuity.
    if (GetInterpolation() == KFCURVE_INTERPOLATION_CUBIC && (mFlags & KFCURVE_TANGEANT_USER))
    {
        mData0 *= factor;
        mData1 *= factor;
    }
}

} // namespace vyxplugins_200602_ZFCurve
