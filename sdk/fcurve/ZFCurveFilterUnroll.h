#pragma once
// Rotation-channel filters: the unroll filter moves every key to the Euler triple nearest its
// predecessor; the gimbal filter also inserts keys, interpolated on the orientation, where two
// keys stay far apart. And the plain whole-turn unroll of one angle curve.
#include "sdk/fcurve/ZFCurveFilter.h"

namespace vyxplugins_200602_ZFCurve
{

class ZFCurveFilterUnroll : public ZFCurveFilter
{
public:
    ZFCurveFilterUnroll();
    ~ZFCurveFilterUnroll() override;

    VYX_DECLARE_CLASS_IDENTITY()

    bool Apply(ZFCurve& curve) override;
    bool Apply(ZFCurve** curves, int count) override;
    bool Apply(ZFCurveNode& node, bool recursive) override;
    void Reset() override;

    double GetPrecision() const { return mPrecision; }
    void SetPrecision(double precision) { mPrecision = precision; }
    bool GetPrecisionTest() const { return mPrecisionTest; }
    void SetPrecisionTest(bool on) { mPrecisionTest = on; }

private:
    // The closest-Euler pass over keys i0..i1 of three curves in step; writes the new values when
    // write is set, else stops at the first that would change. True when some value changes.
    bool UnrollKeys(ZFCurve** curves, int i0, int i1, int order, bool write) const;

    double mPrecision;
    bool mPrecisionTest;
};

class ZFCurveFilterGimbleKiller : public ZFCurveFilter
{
public:
    ZFCurveFilterGimbleKiller();
    ~ZFCurveFilterGimbleKiller() override;

    VYX_DECLARE_CLASS_IDENTITY()

    bool Apply(ZFCurve& curve) override;
    bool Apply(ZFCurve** curves, int count) override;
    bool Apply(ZFCurveNode& node, bool recursive) override;
    void Reset() override;

    bool GetKeySync() const { return mKeySync; }
    void SetKeySync(bool on) { mKeySync = on; }

private:
    bool mKeySync;
};

// Ratio of the true rotation angle between two Euler XYZ triples to their Euclidean distance.
double ZgeRotationChangeRatio(const double* a, const double* b);
inline bool ZgeNearlyEqual(double a, double b, double tolerance)
{
    return ZFCurveFloatEqual(a, b, tolerance);
}
// Unrolls one angle curve by whole turns: a step of more than half a turn is undone.
void ZFCurveUnrollAngles(ZFCurve& curve);

} // namespace vyxplugins_200602_ZFCurve
