#pragma once
// The finder of scaling the host cannot take over well: scaled skeleton nodes, negative and
// non-uniform scaling, in the default and the current take, from the scaling defaults and the
// sampled scaling curves.
#include "sdk/base/ZTime.h"
#include "sdk/scene/ZVyxNodeFinder.h"

namespace vyxplugins_200602_ZFCurve
{
class ZFCurve;
class ZFCurveNode;
} // namespace vyxplugins_200602_ZFCurve

namespace vyxplugins_200602
{
class ZVyxNodeFinderBadScale : public ZVyxNodeFinder
{
public:
    // Codes of the scale tests.
    enum EScaleCode
    {
        eScaleFine = 0,
        eScaleSkeleton = 1,    // a component differs from 1
        eScaleNegative = 2,    // a component is below 0
        eScaleNonUniform = 3,  // the components differ from each other
    };
    // Sampling stops after this many steps, so that keys far apart cannot hold the walk for hours
    // (at one twenty-fourth of a second, 48 hours of animation).
    static constexpr int64_t kMaxSamples = int64_t(1) << 22;

    ZVyxNodeFinderBadScale();
    void Reset() override;
    bool CheckNode(ZVyxNode* node) override;

    bool GetCheckSkeletonScaling() const { return mCheckSkeleton; }
    void SetCheckSkeletonScaling(bool on) { mCheckSkeleton = on; }
    bool GetCheckNegativeScaling() const { return mCheckNegative; }
    void SetCheckNegativeScaling(bool on) { mCheckNegative = on; }
    bool GetCheckNonUniformScaling() const { return mCheckNonUniform; }
    void SetCheckNonUniformScaling(bool on) { mCheckNonUniform = on; }
    double GetTolerance() const { return mTolerance; }
    void SetTolerance(double tolerance) { mTolerance = tolerance; }

    ZDynamicArrayTemplate<ZVyxNode*>& GetDefaultTakeSkeletonScaling() { return mDefaultSkeleton; }
    ZDynamicArrayTemplate<ZVyxNode*>& GetCurrentTakeSkeletonScaling() { return mCurrentSkeleton; }
    ZDynamicArrayTemplate<ZVyxNode*>& GetDefaultTakeNegativeScaling() { return mDefaultNegative; }
    ZDynamicArrayTemplate<ZVyxNode*>& GetCurrentTakeNegativeScaling() { return mCurrentNegative; }
    ZDynamicArrayTemplate<ZVyxNode*>& GetDefaultTakeNonUniformScaling() { return mDefaultNonUniform; }
    ZDynamicArrayTemplate<ZVyxNode*>& GetCurrentTakeNonUniformScaling() { return mCurrentNonUniform; }

    // The curves of "S/X", "S/Y" and "S/Z"; null where missing.
    static void GetScaleCurves(vyxplugins_200602_ZFCurve::ZFCurveNode* tree, vyxplugins_200602_ZFCurve::ZFCurve* curves[3]);
    int CheckScaleValues(const double* values, int count) const;
    int CheckScaleCurves(vyxplugins_200602_ZFCurve::ZFCurve* const curves[3]) const;
    bool CheckTake(ZVyxNode* node, vyxplugins_200602_ZFCurve::ZFCurveNode* tree, ZDynamicArrayTemplate<ZVyxNode*>& skeleton,
                   ZDynamicArrayTemplate<ZVyxNode*>& negative, ZDynamicArrayTemplate<ZVyxNode*>& nonUniform);

    // What a Find with only one check on finds, for each check that is on, in one walk that
    // looks up each take's curves once: found[0] the scaled skeleton nodes, [1] the negative,
    // [2] the non-uniform ones, each in walk order (a list whose check is off stays as it was).
    // The per-take lists gain what those separate Finds would add; the found nodes stay as
    // they were.
    void FindEachKind(ZVyxNode* node, ZDynamicArrayTemplate<ZVyxNode*> (&found)[3]);

private:
    bool CheckTakeCurves(ZVyxNode* node, vyxplugins_200602_ZFCurve::ZFCurve* const curves[3],
                         ZDynamicArrayTemplate<ZVyxNode*>& skeleton, ZDynamicArrayTemplate<ZVyxNode*>& negative,
                         ZDynamicArrayTemplate<ZVyxNode*>& nonUniform);
    void CheckEachKind(ZVyxNode* node);

    // Set while FindEachKind walks: where CheckNode files each kind.
    ZDynamicArrayTemplate<ZVyxNode*>* mEachKind = nullptr;
    vyxplugins_200602_ZBaselib::ZTime mStep;
    bool mCheckSkeleton = true;
    ZDynamicArrayTemplate<ZVyxNode*> mDefaultSkeleton{16};
    ZDynamicArrayTemplate<ZVyxNode*> mCurrentSkeleton{16};
    bool mCheckNegative = true;
    ZDynamicArrayTemplate<ZVyxNode*> mDefaultNegative{16};
    ZDynamicArrayTemplate<ZVyxNode*> mCurrentNegative{16};
    bool mCheckNonUniform = true;
    ZDynamicArrayTemplate<ZVyxNode*> mDefaultNonUniform{16};
    ZDynamicArrayTemplate<ZVyxNode*> mCurrentNonUniform{16};
    double mTolerance = 2.220446049250313e-16;
};
} // namespace vyxplugins_200602
