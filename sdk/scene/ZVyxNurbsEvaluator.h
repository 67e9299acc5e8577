#pragma once
// Samples a rational B-spline surface: the basis of each direction comes from its knot vector
// through the Cox-de Boor recursion, every control point carries a weight, and the samples follow
// the knot spans (step samples per span of non-zero length, one more at the end of an open
// direction). Everything else (grid order, buffers, collapsed edges, mapping) is the patch
// evaluator's.
#include "sdk/scene/ZVyxPatchEvaluator.h"

namespace vyxplugins_200602
{
class ZVYXNURBSurfaceEvaluator : public ZVYXSurfaceEvaluator
{
public:
    ZVYXNURBSurfaceEvaluator();
    ~ZVYXNURBSurfaceEvaluator() override = default;

    // Kind 0 the weights (one per control point; without them the control points' fourth
    // components), 1 the U and 2 the V knot vector, 5 the work buffer, 3 and 4 kept unread. A knot
    // vector given here is taken to hold the knots that the direction's form needs (count + order
    // for an open direction, count + 2 * order - 1 for a closed one).
    void SetArray(int kind, double* array) override;
    // A knot vector (kind 1 or 2) of a known length: no knot past it is read; knots that the
    // basis would read past its end repeat the last one, and a direction whose spans need more
    // knots than it holds gives no samples.
    void SetKnotArray(int kind, double* knots, int knotCount);

    // The indices i with order <= i <= end - order whose knot interval is longer than 1e-8.
    static int CountSpans(const double* knots, int end, int order);
    // N(i, order)(t) and its derivative, reading no knot at or past knotCount.
    static double BasisValue(double t, int i, int order, const double* knots, int knotCount);
    static double BasisDerivative(double t, int i, int order, const double* knots, int knotCount);

protected:
    int CountSamples(const Direction& direction) const override;
    bool BuildDirection(Direction& direction) override;
    bool FillHomogeneous() override;
    double GetMappingFactor(int point) const override;

private:
    struct Knots
    {
        const double* mValues = nullptr;
        int mCount = -1; // -1: the length the form needs
    };
    const Knots& KnotsOf(const Direction& direction) const { return &direction == &mU ? mUKnots : mVKnots; }
    // The knots the direction holds; 0 when it has none.
    int KnotLength(const Direction& direction) const;
    double GetWeight(int point) const;

    Knots mUKnots;
    Knots mVKnots;
    const double* mWeights = nullptr;
    double* mWork = nullptr;
    double* mUnread[2] = {nullptr, nullptr};
};

// A NURBS evaluator of the two orders, open directions and steps 4; null for an order outside 1
// to 4 or when memory runs out. Delete it with DeleteSurfaceEvaluator.
ZVYXNURBSurfaceEvaluator* CreateNurbSurfaceEvaluator(int uOrder, int vOrder);
} // namespace vyxplugins_200602
