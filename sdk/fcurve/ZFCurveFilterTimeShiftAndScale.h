#pragma once
// Moves every key of a curve by a time offset, then stretches the key times by a factor.
#include "sdk/fcurve/ZFCurveFilter.h"

namespace vyxplugins_200602_ZFCurve
{

class ZFCurveFilterTimeShiftAndScale : public ZFCurveFilter
{
public:
    ZFCurveFilterTimeShiftAndScale();
    ~ZFCurveFilterTimeShiftAndScale() override;

    VYX_DECLARE_CLASS_IDENTITY()

    // Every key is processed: the span is never read.
    bool Apply(ZFCurve& curve) override;
    bool Apply(ZFCurve** curves, int count) override;
    bool Apply(ZFCurveNode& node, bool recursive) override;

    virtual ZTime& GetShift();
    virtual void SetShift(const ZTime& shift);
    virtual double GetScale();
    virtual void SetScale(double scale);

private:
    ZTime mShift;
    double mScale;
};

} // namespace vyxplugins_200602_ZFCurve
