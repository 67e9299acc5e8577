/*
 * Works out, one surface direction at a time, the parameters to sample and the values and
 * derivatives of the B-spline basis functions there. CountSamples checks order, count and knot
 * length and predicts the number of samples; BuildDirection then walks the non-empty knot spans
 * and must arrive at the same number. A sample has room for four basis functions, hence the limit
 * of order 4. The setters keep the caller's pointers, so the arrays must outlive their use here.
 * FillHomogeneous separately prepares the weighted control points.
 */
#include "sdk/scene/ZVyxNurbsEvaluator.h"

#include <climits>

namespace vyxplugins_200602
{
namespace
{
// Knot gaps up to this size count as empty: such spans get no samples, and basis terms that would
// divide by them are dropped, as happens at repeated knots.
constexpr double kDegenerate = 1e-8;

// Knot i, the last knot standing in for any past the end.
inline double Knot(const double* knots, int count, int i)
{
    // Needs a count of at least 1 and an i that is not negative; only the upper end is clamped.
    return knots[i < count ? i : count - 1];
}
} // namespace

ZVYXNURBSurfaceEvaluator::ZVYXNURBSurfaceEvaluator()
{
    mRational = true;
}

void ZVYXNURBSurfaceEvaluator::SetArray(int kind, double* array)
{
    switch (kind)
    {
    case 0: mWeights = array; break;
    case 1:
    // The -1 says that the length was not given, so KnotLength derives it from the direction's
    // count and order.
    case 2: SetKnotArray(kind, array, -1); break;
    case 3:
    case 4: mUnread[kind - 3] = array; break;
    case 5: mWork = array; break;
    default: break;
    }
    mU.mSampleCount = mV.mSampleCount = -1;
}

void ZVYXNURBSurfaceEvaluator::SetKnotArray(int kind, double* knots, int knotCount)
{
    if (kind != 1 && kind != 2) return;
    Knots& target = kind == 1 ? mUKnots : mVKnots;
    target.mValues = knots;
    target.mCount = knotCount < 0 ? -1 : knotCount;
    MarkDirty(kind == 1 ? mU : mV);
}

// For knots 0 0 0 0 1 2 2 2 2 with order 4 and end 9, i runs over 4 and 5 and finds 2 spans. The
// highest index read is end - order, which the caller must have checked.
int ZVYXNURBSurfaceEvaluator::CountSpans(const double* knots, int end, int order)
{
    int spans = 0;
    for (int i = order; i <= end - order; ++i)
        if (knots[i] - knots[i - 1] > kDegenerate) ++spans;
    return spans;
}

// The Cox-de Boor recursion: two functions of the next lower order, blended by where t lies. On
// knots 0, 1, 2 with order 2, t = 0.25 gives 0.25 for i = 0. The order 1 intervals exclude their
// right end, so that a t on a knot is not counted in two spans.
double ZVYXNURBSurfaceEvaluator::BasisValue(double t, int i, int order, const double* knots, int knotCount)
{
    if (order <= 1) return Knot(knots, knotCount, i) <= t && t < Knot(knots, knotCount, i + 1) ? 1.0 : 0.0;
    const double ki = Knot(knots, knotCount, i);
    const double kip = Knot(knots, knotCount, i + order);
    double value = 0.0;
    const double left = Knot(knots, knotCount, i + order - 1) - ki;
    if (left > kDegenerate) value += (t - ki) / left * BasisValue(t, i, order - 1, knots, knotCount);
    const double right = kip - Knot(knots, knotCount, i + 1);
    if (right > kDegenerate) value += (kip - t) / right * BasisValue(t, i + 1, order - 1, knots, knotCount);
    return value;
}

// Applies the product rule to both terms of BasisValue's recursion, which is why it needs the
// value as well as the derivative of the lower order. Order 1 functions are steps, with slope 0.
double ZVYXNURBSurfaceEvaluator::BasisDerivative(double t, int i, int order, const double* knots, int knotCount)
{
    if (order <= 1) return 0.0;
    const double ki = Knot(knots, knotCount, i);
    const double kip = Knot(knots, knotCount, i + order);
    double value = 0.0;
    const double left = Knot(knots, knotCount, i + order - 1) - ki;
    if (left > kDegenerate)
        value += (BasisValue(t, i, order - 1, knots, knotCount) +
                  (t - ki) * BasisDerivative(t, i, order - 1, knots, knotCount)) /
                 left;
    const double right = kip - Knot(knots, knotCount, i + 1);
    if (right > kDegenerate)
        value += ((kip - t) * BasisDerivative(t, i + 1, order - 1, knots, knotCount) -
                  BasisValue(t, i + 1, order - 1, knots, knotCount)) /
                 right;
    return value;
}

// A derived length for 5 points and order 4 is 12 closed and 9 open. A missing array or an
// overflowing length gives 0, which CountSamples then refuses.
int ZVYXNURBSurfaceEvaluator::KnotLength(const Direction& d) const
{
    const Knots& knots = KnotsOf(d);
    if (!knots.mValues) return 0;
    if (knots.mCount >= 0) return knots.mCount;
    const long long needed = d.mClosed ? d.mCount + 2LL * d.mOrder - 1 : static_cast<long long>(d.mCount) + d.mOrder;
    return needed > INT_MAX ? 0 : static_cast<int>(needed);
}

int ZVYXNURBSurfaceEvaluator::CountSamples(const Direction& d) const
{
    const int o = d.mOrder;
    if (d.mCount < 1 || o < 1 || o > 4 || (!d.mClosed && d.mCount < o)) return 0;
    const int length = KnotLength(d);
    // The candidate intervals end at knot count - 1 + order (closed) or count (open).
    const long long lastEnd = d.mClosed ? d.mCount - 1LL + o : d.mCount;
    // lastEnd is the highest knot index that CountSpans and BuildDirection read directly, so a
    // shorter array has to be turned away here.
    if (lastEnd > length - 1LL) return 0;
    const int end = static_cast<int>(lastEnd + o);
    const int spans = CountSpans(KnotsOf(d).mValues, end, o);
    if (spans == 0) return 0;
    // An open direction gets one more sample to close its far end: 2 spans at step 3 make 7
    // samples open, 6 closed.
    const long long samples = static_cast<long long>(d.mStep) * spans + (d.mClosed ? 0 : 1);
    return samples > kMaxSamples ? 0 : static_cast<int>(samples);
}

bool ZVYXNURBSurfaceEvaluator::BuildDirection(Direction& d)
{
    d.ClearSamples();
    const int samples = CountSamples(d);
    if (samples == 0) return false;
    if (d.mWindow.SetCapacity(4 * samples) < 4 * samples || d.mValues.SetCapacity(4 * samples) < 4 * samples ||
        d.mDerivatives.SetCapacity(4 * samples) < 4 * samples)
        return false;
    const double* knots = KnotsOf(d).mValues;
    const int length = KnotLength(d);
    const int o = d.mOrder;
    const int last = d.mClosed ? d.mCount - 1 : d.mCount - o;
    int built = 0;
    for (int j = 0; j <= last; ++j)
    {
        const double a = knots[o + j - 1];
        const double b = knots[o + j];
        if (b - a <= kDegenerate) continue; // no samples; the next window starts further on
        // The divisor's 1e-8 keeps the closing sample of an open direction inside the span.
        const double dt = (b - a) / (d.mStep + 1e-8);
        // The last non-empty span is recognised by the running total, since empty spans may follow
        // it. With 7 samples at step 3, the first span takes 3 and the second, where 3 + 3 + 1 is
        // 7, takes 4.
        const int count = built + d.mStep + 1 == samples && !d.mClosed ? d.mStep + 1 : d.mStep;
        for (int k = 0; k < count; ++k)
        {
            const double t = a + k * dt;
            double values[4] = {}, derivatives[4] = {};
            // Only the order's basis functions are non-zero on the span.
            for (int c = 0; c < o; ++c)
            {
                // Entry c belongs to basis function j + c; entries from the order up to 3 stay
                // zero.
                values[c] = BasisValue(t, j + c, o, knots, length);
                derivatives[c] = BasisDerivative(t, j + c, o, knots, length);
            }
            if (!d.AddSample(j, values, derivatives)) return false;
        }
        built += count;
    }
    return built == samples;
}

double ZVYXNURBSurfaceEvaluator::GetWeight(int point) const
{
    // Without a separate weight array, the fourth component of the control point is its weight.
    return mWeights ? mWeights[point] : mControlPoints[4 * point + 3];
}

bool ZVYXNURBSurfaceEvaluator::FillHomogeneous()
{
    const int count = mU.mCount * mV.mCount;
    if (mHomogeneous.SetCount(4 * count) < 0) return false;
    for (int k = 0; k < count; ++k)
    {
        // Point (1, 2, 3) with weight 2 is stored as (2, 4, 6, 2).
        const double w = GetWeight(k);
        for (int c = 0; c < 3; ++c)
            mHomogeneous[4 * k + c] = w * mControlPoints[4 * k + c];
        mHomogeneous[4 * k + 3] = w;
    }
    return true;
}

double ZVYXNURBSurfaceEvaluator::GetMappingFactor(int point) const
{
    return GetWeight(point);
}

// Gives null for an order outside 1 to 4. The evaluator comes from new and is not kept here, so
// the caller owns it.
ZVYXNURBSurfaceEvaluator* CreateNurbSurfaceEvaluator(int uOrder, int vOrder)
{
    if (uOrder < 1 || uOrder > 4 || vOrder < 1 || vOrder > 4) return nullptr;
    ZVYXNURBSurfaceEvaluator* evaluator = new ZVYXNURBSurfaceEvaluator();
    if (!evaluator) return nullptr;
    evaluator->SetUOrder(uOrder);
    evaluator->SetVOrder(vOrder);
    return evaluator;
}
} // namespace vyxplugins_200602
