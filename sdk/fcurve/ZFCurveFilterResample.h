#pragma once
// The resample filter and the curve sampling utilities it shares with the key reducer.
#include "sdk/fcurve/ZFCurveFilter.h"

namespace vyxplugins_200602_ZFCurve
{

class ZFCurveFilterResample : public ZFCurveFilter
{
public:
    ZFCurveFilterResample();
    ~ZFCurveFilterResample() override;

    VYX_DECLARE_CLASS_IDENTITY()

    bool Apply(ZFCurve& curve) override;
    bool Apply(ZFCurve** curves, int count) override;
    bool Apply(ZFCurveNode& node, bool recursive) override;
    void Reset() override;

    virtual void SetAlignToPeriod(bool on);
    virtual bool GetAlignToPeriod() const;
    virtual ZTime GetPeriod() const;
    virtual void SetPeriod(const ZTime& period);
    void SetKeepTangents(bool on) { mKeepTangents = on; }
    bool GetKeepTangents() const { return mKeepTangents; }

private:
    void ResetFields();

    bool mAlignToPeriod;
    ZTime mPeriod;
    bool mKeepTangents;
};

// Fills target with keys every period from start (and at stop when asked and off the grid),
// each with the source's value there and the given interpolation and tangent mode.
void ZFCurveResample(ZFCurve& source, ZFCurve& target, ZTime start, ZTime stop, ZTime period,
                     int interpolation, int tangentMode, bool addStopKey);
// The same, with each key's type taken from the source key at or before its time, and the
// source's derivatives for user and break tangents.
void ZFCurveResampleKeepTangents(ZFCurve& source, ZFCurve& target, ZTime start, ZTime stop, ZTime period,
                                 bool addStopKey);
// Replaces the curve's keys in [start, stop] by keys sampled from the curve itself.
void ZFCurveResampleRange(ZFCurve& curve, ZTime period, ZTime start, ZTime stop, bool alignToPeriod);
// target = source with every key turned into the given interpolation and tangent mode,
// sampled at the period where a conversion cannot keep the shape.
void ZFCurveConvertKeyTypes(ZFCurve& source, ZFCurve& target, int interpolation, int tangentMode,
                            ZTime period);
// result = a with its keys inside b's time range replaced by b's keys, slopes kept at the seams.
void ZFCurveMerge(ZFCurve& a, ZFCurve& b, ZFCurve& result);

// The first sample time when aligned to the period: a start off the grid moves up to the next
// multiple, unless it lies before the first period.
ZTime ZFCurveAlignStartToPeriod(ZTime start, ZTime period);

} // namespace vyxplugins_200602_ZFCurve
