#pragma once
// Replaces the keys of a curve inside the span by as few cubic keys as keep every source key
// value within a precision, refining at the key of largest error.
#include "sdk/fcurve/ZFCurveFilter.h"

namespace vyxplugins_200602_ZFCurve
{

class ZFCurveFilterKeyReducer : public ZFCurveFilter
{
public:
    ZFCurveFilterKeyReducer();
    ~ZFCurveFilterKeyReducer() override;

    VYX_DECLARE_CLASS_IDENTITY()

    bool Apply(ZFCurve& curve) override;
    bool Apply(ZFCurve** curves, int count) override;
    bool Apply(ZFCurveNode& node, bool recursive) override;
    void Reset() override;

    double GetPrecision() const { return mPrecision; }
    void SetPrecision(double precision) { mPrecision = precision; }
    bool GetKeySync() const { return mKeySync; }
    void SetKeySync(bool on) { mKeySync = on; }

private:
    bool Seed(ZFCurve& source, ZFCurve& fit, ZTime t0, ZTime t1);
    // Refines the fit between source keys a and b; true when it inserted a key.
    bool Fit(ZFCurve& source, ZFCurve& fit, int a, int b);
    // One refinement step on [a, b]: the index of the inserted key, or -1.
    int RefineOnce(ZFCurve& source, ZFCurve& fit, int a, int b);

    double mPrecision;
    int mDepth;
    int mFitHint;
    bool mKeySync;
};

} // namespace vyxplugins_200602_ZFCurve
