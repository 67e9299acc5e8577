#pragma once
// The key record of a function curve and its flag vocabulary.
#include "sdk/base/ZTime.h"

#include <cstdint>

namespace vyxplugins_200602_ZFCurve
{
using vyxplugins_200602_ZBaselib::ZTime;

// Interpolation of the segment that starts at a key.
enum : int
{
    KFCURVE_INTERPOLATION_CONSTANT = 0x00000002,
    KFCURVE_INTERPOLATION_LINEAR = 0x00000004,
    KFCURVE_INTERPOLATION_CUBIC = 0x00000008,
    KFCURVE_INTERPOLATION_ALL = 0x0000000E,

    // Constant keys: hold the next key's value over the segment.
    KFCURVE_CONSTANT_STANDARD = 0x00000000,
    KFCURVE_CONSTANT_NEXT = 0x00000100,
    KFCURVE_CONSTANT_ALL = 0x00000100,

    KFCURVE_TANGEANT_AUTO = 0x00000100,
    KFCURVE_TANGEANT_TCB = 0x00000200,
    KFCURVE_TANGEANT_USER = 0x00000400,
    KFCURVE_GENERIC_BREAK = 0x00000800,
    KFCURVE_GENERIC_CLAMP = 0x00001000,
    KFCURVE_TANGEANT_BREAK = KFCURVE_TANGEANT_USER | KFCURVE_GENERIC_BREAK,
    KFCURVE_TANGEANT_AUTO_BREAK = KFCURVE_TANGEANT_AUTO | KFCURVE_GENERIC_BREAK,
    KFCURVE_TANGEANT_ALL = 0x00000F00,
    KFCURVE_TANGEANT_ALL_CLAMP = 0x00001F00,

    KFCURVE_SELECT_POINT = 0x00010000,
    KFCURVE_SELECT_LEFT = 0x00020000,
    KFCURVE_SELECT_RIGHT = 0x00040000,
    KFCURVE_SELECT_ALL = 0x00070000,
    KFCURVE_MARKED = 0x00080000,
    KFCURVE_STATE_BITS = 0x00300000,

    KFCURVE_WEIGHTED_NONE = 0x00000000,
    KFCURVE_WEIGHTED_RIGHT = 0x01000000,
    KFCURVE_WEIGHTED_NEXT_LEFT = 0x02000000,
    KFCURVE_WEIGHTED_ALL = 0x03000000,

    KFCURVE_VELOCITY_NONE = 0x00000000,
    KFCURVE_VELOCITY_RIGHT = 0x10000000,
    KFCURVE_VELOCITY_NEXT_LEFT = 0x20000000,
    KFCURVE_VELOCITY_ALL = 0x30000000,
};

// Weights and velocities are kept as 16-bit fixed point values (x 9999).
constexpr double KFCURVE_WEIGHT_DIVIDER = 9999.0;
constexpr double KFCURVE_WEIGHT_FACTOR = 0.00010001;
constexpr double KFCURVE_MIN_WEIGHT = 0.00010001;
constexpr double KFCURVE_MAX_WEIGHT = 0.99;
constexpr int16_t KFCURVE_DEFAULT_WEIGHT = 3333;
constexpr float KFCURVE_DEFAULT_WEIGHT_FLOAT = 0.33333334f;

class ZFCurveKey
{
public:
    // Data indices of the double accessors.
    enum
    {
        RightSlope = 0,
        NextLeftSlope = 1,
        RightWeight = 2,
        NextLeftWeight = 3,
        RightVelocity = 4,
        NextLeftVelocity = 5,
        TCBTension = 0,
        TCBContinuity = 1,
        TCBBias = 2,
    };

    void Init(float value = 0.0f, ZTime time = ZTime());

    void Set(ZTime time, float value, int interpolation = KFCURVE_INTERPOLATION_CUBIC,
             int tangentMode = KFCURVE_TANGEANT_AUTO, float data0 = 0.0f, float data1 = 0.0f,
             int weightMode = KFCURVE_WEIGHTED_NONE, float rightWeight = KFCURVE_DEFAULT_WEIGHT_FLOAT,
             float nextLeftWeight = KFCURVE_DEFAULT_WEIGHT_FLOAT, float rightVelocity = 0.0f,
             float nextLeftVelocity = 0.0f);
    void SetTCB(ZTime time, float value, float tension = 0.0f, float continuity = 0.0f, float bias = 0.0f);

    float GetValue() const { return mValue; }
    void SetValue(float value) { mValue = value; }
    void IncValue(float delta) { mValue += delta; }
    void MultValue(float factor) { mValue *= factor; }

    ZTime GetTime() const { return mTime; }
    void SetTime(ZTime time) { mTime = time; }
    void IncTime(ZTime delta) { mTime = mTime + delta; }

    int GetFlags() const { return mFlags; }
    void SetFlags(int flags) { mFlags = flags; }

    int GetInterpolation() const { return mFlags & KFCURVE_INTERPOLATION_ALL; }
    void SetInterpolation(int interpolation);
    int GetConstantMode() const { return mFlags & KFCURVE_CONSTANT_ALL; }
    void SetConstantMode(int mode)
    {
        mFlags = (mFlags & ~KFCURVE_CONSTANT_ALL) | (mode & KFCURVE_CONSTANT_ALL);
    }
    int GetTangentMode(bool includeClamp = false) const
    {
        return mFlags & (includeClamp ? KFCURVE_TANGEANT_ALL_CLAMP : KFCURVE_TANGEANT_ALL);
    }
    void SetTangentMode(int mode)
    {
        mFlags = (mFlags & ~KFCURVE_TANGEANT_ALL_CLAMP) | (mode & KFCURVE_TANGEANT_ALL_CLAMP);
    }
    int GetTangentWeightMode() const { return mFlags & KFCURVE_WEIGHTED_ALL; }
    void SetTangentWeightMode(int bits, int mask = KFCURVE_WEIGHTED_ALL)
    {
        mask &= KFCURVE_WEIGHTED_ALL;
        mFlags = (mFlags & ~mask) | (bits & mask);
    }
    int GetTangentVelocityMode() const { return mFlags & KFCURVE_VELOCITY_ALL; }
    void SetTangentVelocityMode(int bits, int mask = KFCURVE_VELOCITY_ALL)
    {
        mask &= KFCURVE_VELOCITY_ALL;
        mFlags = (mFlags & ~mask) | (bits & mask);
    }
    bool GetSelected() const { return (mFlags & KFCURVE_SELECT_POINT) != 0; }
    void SetSelected(bool selected)
    {
        mFlags = selected ? ((mFlags & ~KFCURVE_SELECT_ALL) | KFCURVE_SELECT_POINT)
                          : (mFlags & ~KFCURVE_SELECT_ALL);
    }
    bool GetBreak() const { return (mFlags & KFCURVE_GENERIC_BREAK) != 0; }
    void SetBreak(bool on)
    {
        mFlags = on ? (mFlags | KFCURVE_GENERIC_BREAK) : (mFlags & ~KFCURVE_GENERIC_BREAK);
    }
    bool GetMark() const { return (mFlags & KFCURVE_MARKED) != 0; }
    void SetMark(bool on) { mFlags = on ? (mFlags | KFCURVE_MARKED) : (mFlags & ~KFCURVE_MARKED); }
    int GetStateBits() const { return mFlags & KFCURVE_STATE_BITS; }
    void SetStateBits(int bits) { mFlags = (mFlags & ~KFCURVE_STATE_BITS) | (bits & KFCURVE_STATE_BITS); }

    // Data 0..5: 0 and 1 are the floats, 2..5 the 16-bit fields scaled by 9999.
    double GetDataDouble(int index) const;
    void SetDataDouble(int index, double value);
    // Raw floats: 0, 1, and 2 for the float laid over data 2 and 3 (the TCB bias).
    float GetDataFloat(int index) const;
    void SetDataFloat(int index, float value);
    int16_t GetDataShort(int index) const { return mData16[index - 2]; }
    void SetDataShort(int index, int16_t value) { mData16[index - 2] = value; }

    // Stored slopes of user and break keys scaled (only those modes store slopes).
    void MultDerivative(float factor);

    // Resets both weights to 1/3 and both velocities to 0.
    void ResetWeightsAndVelocities();

    static int16_t WeightToShort(double weight);
    static double ShortToDouble(int16_t v) { return v * KFCURVE_WEIGHT_FACTOR; }

    // A key made without Init holds what Init gives: Set changes only some of the flags, so
    // a key made and Set must not carry stray bits into a curve or a file.
    float mValue = 0.0f;
    ZTime mTime;
    int mFlags = 0;
    float mData0 = 0.0f;
    float mData1 = 0.0f;
    int16_t mData16[4] = {KFCURVE_DEFAULT_WEIGHT, KFCURVE_DEFAULT_WEIGHT, 0, 0}; // right weight, next-left weight, right velocity, next-left velocity
};

} // namespace vyxplugins_200602_ZFCurve
