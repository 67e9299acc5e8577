#pragma once
// Key synchronisation of sibling curves, and the curve checks that report through one
// process-wide status object.
#include "sdk/fcurve/ZFCurveFilter.h"

namespace vyxplugins_200602_ZFCurve
{

class ZFCurveFilterKeySync : public ZFCurveFilter
{
public:
    // The node forms refuse nodes with more children than this.
    static constexpr int kMaxChildren = 19;

    ZFCurveFilterKeySync();
    ~ZFCurveFilterKeySync() override;

    VYX_DECLARE_CLASS_IDENTITY()

    bool NeedApply(ZFCurve& curve) override;
    bool NeedApply(ZFCurve** curves, int count) override;
    bool NeedApply(ZFCurveNode& node, bool recursive) override;
    bool Apply(ZFCurve& curve) override;
    bool Apply(ZFCurve** curves, int count) override;
    bool Apply(ZFCurveNode& node, bool recursive) override;

private:
    // The curves of the node's children in child order; false (code 4) above the limit.
    bool CollectChildCurves(ZFCurveNode& node, ZFCurve** curves, int& count);
};

// Counts of keys by type.
struct ZFCurveKeyTypeCounts
{
    int mConstant = 0;
    int mLinear = 0;
    int mCubicAuto = 0;
    int mCubicAutoBreak = 0;
    int mCubicUser = 0;
    int mCubicBreak = 0;
    int mCubicTcb = 0;
};

bool ZFCurveIsEqual(const ZFCurve& a, const ZFCurve& b);
bool ZFCurveGetInterpolationType(int& out, const ZFCurve& curve);
bool ZFCurveGetTangentMode(int& out, const ZFCurve& curve);
bool ZFCurveCountKeyTypes(const ZFCurve& curve, ZFCurveKeyTypeCounts& counts);
ZFCurveNode* ZFCurveNodeSetKeyTypes(int interpolation, int tangentMode, ZFCurveNode* node);
// Both expect a curve with at least one key.
ZTime ZFCurveGetStartGap(const ZFCurve& curve, ZTime time);
ZTime ZFCurveGetEndGap(const ZFCurve& curve, ZTime time);
vyxplugins_200602_ZBaselib::ZErrorStatus& ZFCurveUtilGetStatus();
int ZFCurveUtilGetLastErrorCode();
const char* ZFCurveUtilGetLastErrorText();

} // namespace vyxplugins_200602_ZFCurve
