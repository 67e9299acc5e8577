/*
 * Samples a surface over a grid of control points, taking four points in each direction per
 * sample. Setters only record settings and mark tables dirty; Evaluate then builds, per direction,
 * a table of control point indices, basis values and derivatives, and blends the points through
 * both tables into positions, tangents and normals. Samples and control points are both numbered
 * with u running fastest. Edges whose control points coincide get their normals from neighbouring
 * tangents, and a mapping can receive the weight of each control point in each sample.
 */
#include "sdk/scene/ZVyxPatchEvaluator.h"

#include "sdk/base/ZgeVector.h"
#include "sdk/scene/ZVyxWeightedMapping.h"

#include <climits>
#include <cmath>
#include <cstring>

namespace vyxplugins_200602
{
using vyxplugins_200602_ZBaselib::ZgeVectorCross;

namespace
{
// Rows are the window's control points, columns the coefficients of t^3, t^2, t and 1.
const double kBezier[16] = {-1, 3, -3, 1, 3, -6, 3, 0, -3, 3, 0, 0, 1, 0, 0, 0};
// The fourth row is zero because a quadratic segment has three points; the fourth window entry
// then adds nothing.
const double kBezierQuadric[16] = {0, 1, -2, 1, 0, -2, 2, 0, 0, 1, 0, 0, 0, 0, 0, 0};
// At t = 0 the four weights are 1/6, 2/3, 1/6 and 0, so the surface generally passes near its
// control points and not through them.
const double kBSpline[16] = {-1.0 / 6, 0.5, -0.5, 1.0 / 6, 0.5, -1, 0, 2.0 / 3,
                             -0.5,     0.5, 0.5,  1.0 / 6, 1.0 / 6, 0, 0, 0};
// The first two rows are 1 - t and t; the other two window entries weigh nothing.
const double kLinear[16] = {0, 0, -1, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0};

// Steps and strides past this make no sense for a grid of kMaxSamples and would overflow.
constexpr int kMaxStep = 1 << 20;
} // namespace

// Adds exactly four entries to each array, so sample s starts at 4 * s in all of them. With 5
// control points, first = 3 gives the window 3, 4, 0, 1. mCount must be at least 1.
bool ZVYXSurfaceEvaluator::Direction::AddSample(int first, const double* values, const double* derivatives)
{
    for (int c = 0; c < 4; ++c)
    {
        // Closed directions wrap; in open ones the wrapped entries have zero weight.
        const int point = static_cast<int>((static_cast<long long>(first) + c) % mCount);
        if (mWindow.Add(point) < 0 || mValues.Add(values[c]) < 0 || mDerivatives.Add(derivatives[c]) < 0)
            return false;
    }
    return true;
}

void ZVYXSurfaceEvaluator::Direction::ClearSamples()
{
    mWindow.Empty();
    mValues.Empty();
    mDerivatives.Empty();
}

// -1 stands for "not counted yet"; 0 is a real answer, that of a direction which can't be sampled.
ZVYXSurfaceEvaluator::ZVYXSurfaceEvaluator()
{
    mU.mSampleCount = mV.mSampleCount = -1;
}

ZVYXSurfaceEvaluator::~ZVYXSurfaceEvaluator() = default;

// The tables of both directions are built again together, but only this direction's sample count
// is forgotten.
void ZVYXSurfaceEvaluator::MarkDirty(Direction& direction)
{
    mTablesDirty = true;
    direction.mSampleCount = -1;
}

void ZVYXSurfaceEvaluator::SetClosed(Direction& direction, bool closed)
{
    if (direction.mClosed != closed) MarkDirty(direction);
    direction.mClosed = closed;
}

void ZVYXSurfaceEvaluator::SetStep(Direction& direction, int step)
{
    direction.mStep = step < 1 ? 1 : step > kMaxStep ? kMaxStep : step;
    MarkDirty(direction);
}

void ZVYXSurfaceEvaluator::SetUClosed(bool closed)
{
    SetClosed(mU, closed);
}

void ZVYXSurfaceEvaluator::SetVClosed(bool closed)
{
    SetClosed(mV, closed);
}

void ZVYXSurfaceEvaluator::SetUStep(int step)
{
    SetStep(mU, step);
}

void ZVYXSurfaceEvaluator::SetVStep(int step)
{
    SetStep(mV, step);
}

// Differentiates each row: a, b, c of t^3, t^2, t become 3a, 2b, c, so -1, 3, -3, 1 gives -3, 6,
// -3. It does not mark the tables dirty; the public setters do that.
void ZVYXSurfaceEvaluator::SetBasis(Direction& direction, const double* matrix)
{
    memcpy(direction.mBasis, matrix, sizeof direction.mBasis);
    for (int q = 0; q < 4; ++q)
    {
        direction.mDerivative[q * 3 + 0] = 3.0 * matrix[q * 4 + 0];
        direction.mDerivative[q * 3 + 1] = 2.0 * matrix[q * 4 + 1];
        direction.mDerivative[q * 3 + 2] = matrix[q * 4 + 2];
    }
    direction.mHasBasis = true;
}

// For any s the weights are 0, 1, 0, 0 at t = 0 and 0, 0, 1, 0 at t = 1, so a segment runs between
// the middle two points of its window. The tension only shapes the way between them; s = 1 is the
// Catmull-Rom basis.
void ZVYXSurfaceEvaluator::SetTension(Direction& direction, double s)
{
    const double h = s / 2.0;
    const double m[16] = {-h, s, -h, 0, 2 - h, h - 3, 0, 1, h - 2, 3 - s, h, 0, h, -h, 0, 0};
    SetBasis(direction, m);
    direction.mTension = s;
    direction.mOrder = 4;
    direction.mStride = 1;
}

// The order is the number of points a segment needs, the stride the distance to the next segment's
// first point. Cubic Bezier segments take 4 points and move by 3, so neighbours share an end
// point. An unknown type changes nothing.
bool ZVYXSurfaceEvaluator::SetType(Direction& direction, int type)
{
    switch (type)
    {
    case 0: SetBasis(direction, kBezier), direction.mOrder = 4, direction.mStride = 3; break;
    case 1: SetBasis(direction, kBezierQuadric), direction.mOrder = 3, direction.mStride = 2; break;
    case 2: SetTension(direction, 1.0); break;
    case 3: SetBasis(direction, kBSpline), direction.mOrder = 4, direction.mStride = 1; break;
    case 4: SetBasis(direction, kLinear), direction.mOrder = 2, direction.mStride = 1; break;
    default: return false;
    }
    return true;
}

bool ZVYXSurfaceEvaluator::SetUType(int type)
{
    if (!SetType(mU, type)) return false;
    // Besides resetting the step to 4, this call is what marks the tables dirty after a change of
    // type.
    SetUStep(4);
    return true;
}

bool ZVYXSurfaceEvaluator::SetVType(int type)
{
    if (!SetType(mV, type)) return false;
    SetVStep(4);
    return true;
}

// Takes 16 values, one row per window point, and keeps the order, stride and step that were set
// before.
void ZVYXSurfaceEvaluator::SetUBasis(const double* matrix)
{
    SetBasis(mU, matrix);
    MarkDirty(mU);
}

void ZVYXSurfaceEvaluator::SetVBasis(const double* matrix)
{
    SetBasis(mV, matrix);
    MarkDirty(mV);
}

bool ZVYXSurfaceEvaluator::SetUTension(double tension)
{
    SetTension(mU, tension);
    MarkDirty(mU);
    return true;
}

bool ZVYXSurfaceEvaluator::SetVTension(double tension)
{
    SetTension(mV, tension);
    MarkDirty(mV);
    return true;
}

bool ZVYXSurfaceEvaluator::SetUOrder(int order)
{
    if (order < 1 || order > 4) return false;
    mU.mOrder = order;
    MarkDirty(mU);
    return true;
}

bool ZVYXSurfaceEvaluator::SetVOrder(int order)
{
    if (order < 1 || order > 4) return false;
    mV.mOrder = order;
    MarkDirty(mV);
    return true;
}

void ZVYXSurfaceEvaluator::SetUStride(int stride)
{
    mU.mStride = stride < 1 ? 1 : stride > kMaxStep ? kMaxStep : stride;
    MarkDirty(mU);
}

void ZVYXSurfaceEvaluator::SetVStride(int stride)
{
    mV.mStride = stride < 1 ? 1 : stride > kMaxStep ? kMaxStep : stride;
    MarkDirty(mV);
}

// Keeps the pointer, so the points must outlive their use here. Each point is four doubles, and
// the limit keeps 4 * uCount * vCount within an int. Unchanged counts keep the tables, since these
// depend on the number of points and not on their positions. Call it again after moving points in
// place, or the collapsed edges stay as last detected.
int ZVYXSurfaceEvaluator::SetControlPoints(const double* points, int uCount, int vCount)
{
    if (!points || uCount < 1 || vCount < 1 || static_cast<long long>(uCount) * vCount > INT_MAX / 4) return -1;
    mControlPoints = points;
    if (uCount != mU.mCount) MarkDirty(mU);
    if (vCount != mV.mCount) MarkDirty(mV);
    mU.mCount = uCount;
    mV.mCount = vCount;
    mPointsChanged = true;
    return 0;
}

void ZVYXSurfaceEvaluator::SetArray(int, double*)
{
}

// Each segment gives stride * step samples, and an open direction adds one for its end. Seven open
// Bezier points at step 4 make (7 - 4) / 3 + 1 = 2 segments of 12, so 25 samples; five closed
// B-spline points make 5 * 4 = 20. The answer is 0 without a basis, with too few points or past
// kMaxSamples.
int ZVYXSurfaceEvaluator::CountSamples(const Direction& d) const
{
    if (!d.mHasBasis || d.mCount < 1) return 0;
    // Stride and step can each reach 2^20, so their product needs 64 bits.
    const long long n = static_cast<long long>(d.mStride) * d.mStep;
    long long samples;
    if (d.mClosed)
    {
        // Strides above 1 (the Bezier kinds) close with whole segments, at least one.
        const long long segments = d.mStride == 1 ? d.mCount : (d.mCount < d.mStride ? 1 : d.mCount / d.mStride);
        samples = n * segments;
    }
    else
    {
        if (d.mCount < d.mOrder) return 0;
        samples = n * ((d.mCount - d.mOrder) / d.mStride + 1) + 1;
    }
    return samples > kMaxSamples ? 0 : static_cast<int>(samples);
}

int ZVYXSurfaceEvaluator::SampleCount(Direction& direction)
{
    if (direction.mSampleCount < 0) direction.mSampleCount = CountSamples(direction);
    return direction.mSampleCount;
}

int ZVYXSurfaceEvaluator::GetUSampleCount()
{
    return SampleCount(mU);
}

int ZVYXSurfaceEvaluator::GetVSampleCount()
{
    return SampleCount(mV);
}

bool ZVYXSurfaceEvaluator::BuildDirection(Direction& d)
{
    d.ClearSamples();
    const int samples = CountSamples(d);
    if (samples == 0) return false;
    // Fits an int: the count above was not 0, so a segment's n samples are within kMaxSamples.
    const int n = d.mStride * d.mStep;
    const int segments = d.mClosed ? samples / n : (samples - 1) / n;
    // The basis at the n + 1 local parameters of a segment; tangents are scaled by 0.5 / n.
    ZDynamicArrayTemplate<double> local(256);
    // Each local parameter takes eight doubles, four basis values and then four derivatives, and
    // is computed once because the segments share them.
    if (local.SetCount(8 * (n + 1)) < 0) return false;
    for (int i = 0; i <= n; ++i)
    {
        const double t = static_cast<double>(i) / n;
        for (int q = 0; q < 4; ++q)
        {
            const double* m = d.mBasis + q * 4;
            const double* dm = d.mDerivative + q * 3;
            local[8 * i + q] = ((m[0] * t + m[1]) * t + m[2]) * t + m[3];
            local[8 * i + 4 + q] = ((dm[0] * t + dm[1]) * t + dm[2]) * 0.5 / n;
        }
    }
    if (d.mWindow.SetCapacity(4 * samples) < 4 * samples || d.mValues.SetCapacity(4 * samples) < 4 * samples ||
        d.mDerivatives.SetCapacity(4 * samples) < 4 * samples)
        return false;
    for (int segment = 0; segment < segments; ++segment)
    {
        // A segment leaves t = 1 to the next one, whose t = 0 is the same place. Only the last
        // segment of an open direction has no successor and takes it: two segments with n = 12
        // give 12 + 13 = 25 samples.
        const int last = segment == segments - 1 && !d.mClosed ? n : n - 1;
        for (int i = 0; i <= last; ++i)
            if (!d.AddSample(segment * d.mStride, local.AddressOf(8 * i), local.AddressOf(8 * i + 4))) return false;
    }
    return true;
}

bool ZVYXSurfaceEvaluator::BuildUTable()
{
    return BuildDirection(mU);
}

bool ZVYXSurfaceEvaluator::BuildVTable()
{
    return BuildDirection(mV);
}

// The grid is emptied first and the dirty flag cleared last, so after a failure there is no grid
// and the next Evaluate tries again.
bool ZVYXSurfaceEvaluator::PrepareTables()
{
    mGridU = mGridV = 0;
    mU.mSampleCount = mV.mSampleCount = -1;
    if (!BuildUTable() || !BuildVTable()) return false;
    // The size comes from the tables themselves, as a derived class may build them in its own way.
    const int a = mU.mValues.GetCount() / 4;
    const int b = mV.mValues.GetCount() / 4;
    // Each direction can be within the limit while their product is not.
    if (static_cast<long long>(a) * b > kMaxSamples) return false;
    if (mUTangents.Resize(4 * a * b) < 0 || mVTangents.Resize(4 * a * b) < 0) return false;
    mGridU = a;
    mGridV = b;
    mTablesDirty = false;
    ++mTableBuilds;
    return true;
}

// Gives every point the weight 1 and ignores its fourth component. The copy is refreshed on each
// Evaluate, so points moved in place are picked up.
bool ZVYXSurfaceEvaluator::FillHomogeneous()
{
    const int count = mU.mCount * mV.mCount;
    if (mHomogeneous.SetCount(4 * count) < 0) return false;
    for (int k = 0; k < count; ++k)
    {
        memcpy(mHomogeneous.AddressOf(4 * k), mControlPoints + 4 * k, 3 * sizeof(double));
        mHomogeneous[4 * k + 3] = 1.0;
    }
    return true;
}

double ZVYXSurfaceEvaluator::GetMappingFactor(int) const
{
    return 1.0;
}

// The order matters: the grid needs the tables and the homogeneous points, and it ends by
// correcting normals, for which the collapsed edges must be known. The mapping comes last and
// reads the same tables. mPoints must have room for four doubles per sample.
bool ZVYXSurfaceEvaluator::Evaluate(ZVyxWeightedMapping* mapping)
{
    if (!mControlPoints || !mPoints) return false;
    if (mTablesDirty && !PrepareTables()) return false;
    if (!FillHomogeneous()) return false;
    if (mPointsChanged) DetectCollapsedEdges();
    EvaluateGrid();
    if (mapping) FillMapping(mapping);
    return true;
}

// The homogeneous points must also match the present control point counts, since the tables index
// into them.
bool ZVYXSurfaceEvaluator::IsReady() const
{
    return !mTablesDirty && mHomogeneous.GetCount() == 4 * mU.mCount * mV.mCount;
}

void ZVYXSurfaceEvaluator::EvaluateGrid()
{
    if (!IsReady() || !mPoints) return;
    const double* h = mHomogeneous.Data();
    const int uCount = mU.mCount;
    for (int j = 0, sample = 0; j < mGridV; ++j)
    {
        const int* vw = mV.mWindow.AddressOf(4 * j);
        const double* bv = mV.mValues.AddressOf(4 * j);
        const double* dv = mV.mDerivatives.AddressOf(4 * j);
        for (int i = 0; i < mGridU; ++i, ++sample)
        {
            const int* uw = mU.mWindow.AddressOf(4 * i);
            const double* bu = mU.mValues.AddressOf(4 * i);
            const double* du = mU.mDerivatives.AddressOf(4 * i);
            double a[4] = {}, au[4] = {}, av[4] = {};
            for (int r = 0; r < 4; ++r)
            {
                if (bv[r] == 0.0 && dv[r] == 0.0) continue; // adds nothing
                const double* row = h + 4 * (static_cast<size_t>(vw[r]) * uCount);
                // Blends one row of the window in u; the v weights then combine the four rows. s
                // is the row's point and d its derivative along u.
                double s[4] = {}, d[4] = {};
                for (int c = 0; c < 4; ++c)
                {
                    if (bu[c] == 0.0 && du[c] == 0.0) continue;
                    const double* p = row + 4 * uw[c];
                    for (int k = 0; k < 4; ++k)
                    {
                        s[k] += bu[c] * p[k];
                        d[k] += du[c] * p[k];
                    }
                }
                for (int k = 0; k < 4; ++k)
                {
                    a[k] += bv[r] * s[k];
                    au[k] += bv[r] * d[k];
                    av[k] += dv[r] * s[k];
                }
            }
            double* point = mPoints + 4 * static_cast<size_t>(sample);
            double* tu = mUTangents.AddressOf(4 * sample);
            double* tv = mVTangents.AddressOf(4 * sample);
            for (int k = 0; k < 3; ++k)
            {
                // Quotient rule for P = A / w: P' = (A' - P * w') / w. With A = 6, w = 2, A' = 4
                // and w' = 1, P is 3 and P' is (4 - 3) / 2 = 0.5. A weight sum of 0 can't be
                // divided by, so the plain sums are kept.
                if (mRational && a[3] != 0.0)
                {
                    point[k] = a[k] / a[3];
                    tu[k] = (au[k] - point[k] * au[3]) / a[3];
                    tv[k] = (av[k] - point[k] * av[3]) / a[3];
                }
                else
                {
                    point[k] = a[k];
                    tu[k] = au[k];
                    tv[k] = av[k];
                }
            }
            tu[3] = tv[3] = 0.0;
            // The v tangent comes first, as in SetNormalFromTangents; swapping the two would turn
            // the normals to the other side.
            if (mNormals) ZgeVectorCross(mNormals + 4 * static_cast<size_t>(sample), tv, tu);
        }
    }
    mU.mSampleCount = mGridU;
    mV.mSampleCount = mGridV;
    // Has to follow the loop, because it reads tangents of samples other than the one it corrects.
    FixCollapsedEdgeNormals();
}

bool ZVYXSurfaceEvaluator::IsLineCollapsed(bool uLine, int line) const
{
    const int length = uLine ? mV.mCount : mU.mCount;
    if (line < 0 || line >= (uLine ? mU.mCount : mV.mCount)) return false;
    double sum[3] = {0.0, 0.0, 0.0};
    for (int k = 1; k < length; ++k)
    {
        const int at = uLine ? k * mU.mCount + line : line * mU.mCount + k;
        const int before = uLine ? at - mU.mCount : at - 1;
        for (int c = 0; c < 3; ++c)
            sum[c] += std::fabs(mControlPoints[4 * at + c] - mControlPoints[4 * before + c]);
    }
    return sum[0] < 1e-8 && sum[1] < 1e-8 && sum[2] < 1e-8;
}

// An edge also counts as collapsed when the line next to it is. The four flags are u start, u end,
// v start and v end, and hold until control points are set again.
void ZVYXSurfaceEvaluator::DetectCollapsedEdges()
{
    if (!mControlPoints) return;
    const int u = mU.mCount, v = mV.mCount;
    mCollapsed[0] = IsLineCollapsed(true, 0) || IsLineCollapsed(true, 1);
    mCollapsed[1] = IsLineCollapsed(true, u - 2) || IsLineCollapsed(true, u - 1);
    mCollapsed[2] = IsLineCollapsed(false, 0) || IsLineCollapsed(false, 1);
    mCollapsed[3] = IsLineCollapsed(false, v - 2) || IsLineCollapsed(false, v - 1);
    mPointsChanged = false;
}

// Detects on demand, so the answer is available before any Evaluate.
bool ZVYXSurfaceEvaluator::IsCollapsed(int edge)
{
    if (mPointsChanged) DetectCollapsedEdges();
    return mCollapsed[edge];
}

bool ZVYXSurfaceEvaluator::IsUStartCollapsed()
{
    return IsCollapsed(0);
}

bool ZVYXSurfaceEvaluator::IsUEndCollapsed()
{
    return IsCollapsed(1);
}

bool ZVYXSurfaceEvaluator::IsVStartCollapsed()
{
    return IsCollapsed(2);
}

bool ZVYXSurfaceEvaluator::IsVEndCollapsed()
{
    return IsCollapsed(3);
}

// All three arguments are sample numbers, j * mGridU + i, and not control points.
void ZVYXSurfaceEvaluator::SetNormalFromTangents(int target, int vTangent, int uTangent)
{
    ZgeVectorCross(mNormals + 4 * static_cast<size_t>(target), mVTangents.AddressOf(4 * vTangent),
                   mUTangents.AddressOf(4 * uTangent));
}

void ZVYXSurfaceEvaluator::FixCollapsedEdgeNormals()
{
    const int a = mGridU, b = mGridV;
    // Each rule borrows a tangent from the sample next to the edge, so both directions need at
    // least two samples.
    if (!mNormals || a < 2 || b < 2) return;
    // In this order, so that a corner takes the last rule that applies.
    if (mCollapsed[0])
        for (int j = 0; j < b; ++j)
            SetNormalFromTangents(j * a, 1, 0);
    // Along a collapsed edge the tangent in the edge's own direction vanishes and gives no normal.
    // The whole edge therefore shares one normal, made from the tangent across it at its first
    // sample and the missing tangent one sample inwards.
    if (mCollapsed[1])
        for (int j = 0; j < b; ++j)
            SetNormalFromTangents(j * a + a - 1, a - 2, a - 1);
    if (mCollapsed[2])
        for (int i = 0; i < a; ++i)
            SetNormalFromTangents(i, 0, a);
    // With a = 5 and b = 3, samples 10 to 14 take the v tangent of sample 10 and the u tangent of
    // sample 5.
    if (mCollapsed[3])
        for (int i = 0; i < a; ++i)
            SetNormalFromTangents((b - 1) * a + i, (b - 1) * a, (b - 2) * a);
}

// Points into the evaluator's own buffer, which later evaluations overwrite; null outside the
// grid.
const double* ZVYXSurfaceEvaluator::GetUTangent(int i, int j) const
{
    return i >= 0 && i < mGridU && j >= 0 && j < mGridV ? mUTangents.AddressOf(4 * (j * mGridU + i)) : nullptr;
}

const double* ZVYXSurfaceEvaluator::GetVTangent(int i, int j) const
{
    return i >= 0 && i < mGridU && j >= 0 && j < mGridV ? mVTangents.AddressOf(4 * (j * mGridU + i)) : nullptr;
}

// Writes 16 pairs, row by row in v. A closed direction with fewer than four points repeats an
// index: 3 points give 0, 1, 2, 0.
void ZVYXSurfaceEvaluator::GatherWindow(int i, int j, double* weights, int* indices) const
{
    const int* uw = mU.mWindow.AddressOf(4 * i);
    const int* vw = mV.mWindow.AddressOf(4 * j);
    const double* bu = mU.mValues.AddressOf(4 * i);
    const double* bv = mV.mValues.AddressOf(4 * j);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
        {
            const int point = vw[r] * mU.mCount + uw[c];
            indices[4 * r + c] = point;
            weights[4 * r + c] = bv[r] * bu[c] * GetMappingFactor(point);
        }
}

// Skipping zero weights keeps out the wrapped entries of open directions, which would otherwise
// link a sample to points that don't affect it.
void ZVYXSurfaceEvaluator::AddWindowToMapping(ZVyxWeightedMapping* mapping, const double* weights,
                                              const int* indices, int sample) const
{
    for (int k = 0; k < 16; ++k)
        if (weights[k] != 0.0) mapping->Add(indices[k], sample, weights[k]);
}

// Numbers the samples as EvaluateGrid does, so the mapping's targets match the points. It only
// adds to the mapping and does not empty it first.
void ZVYXSurfaceEvaluator::FillMapping(ZVyxWeightedMapping* mapping)
{
    if (!IsReady() || !mapping) return;
    double weights[16];
    int indices[16];
    for (int j = 0, sample = 0; j < mGridV; ++j)
        for (int i = 0; i < mGridU; ++i, ++sample)
        {
            GatherWindow(i, j, weights, indices);
            AddWindowToMapping(mapping, weights, indices, sample);
        }
}

// A type outside 0 to 4 sets no basis for its direction, and the evaluator is returned all the
// same.
ZVYXSurfaceEvaluator* CreatePatchSurfaceEvaluator(int uType, int vType)
{
    ZVYXSurfaceEvaluator* evaluator = new ZVYXSurfaceEvaluator();
    if (!evaluator) return nullptr;
    evaluator->SetUType(uType);
    evaluator->SetVType(vType);
    return evaluator;
}

// The destructor is virtual, so this also deletes derived evaluators; null is ignored.
void DeleteSurfaceEvaluator(ZVYXSurfaceEvaluator* evaluator)
{
    delete evaluator;
}
} // namespace vyxplugins_200602
