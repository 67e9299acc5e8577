// Patch and NURBS surface evaluators: grids, bases, tangents, collapsed edges, mappings, and the
// NURBS points against an independent de Boor evaluation.
#include "SurfaceTestSupport.h"
#include "sdk/scene/ZVyxNurbsEvaluator.h"
#include "sdk/scene/ZVyxWeightedMapping.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

using namespace vyxplugins_200602;

namespace
{
// Lets unique_ptr release an evaluator through DeleteSurfaceEvaluator instead of a plain delete.
// unique_ptr skips the deleter for a null pointer, so an empty EvaluatorPtr needs no care.
struct EvaluatorDeleter
{
    void operator()(ZVYXSurfaceEvaluator* e) const { DeleteSurfaceEvaluator(e); }
};
using EvaluatorPtr = std::unique_ptr<ZVYXSurfaceEvaluator, EvaluatorDeleter>;

// A grid of control points, four doubles each; a bumpy, non-planar default.
struct Grid
{
    int u, v;
    std::vector<double> points;
    // The z term mixes a sine in i, a square in j and a product of both, so swapped directions or
    // a wrong index change the result. Point (1, 2) gets x = 1.5, y = 4 and z = sin(0.7) + 1.2 -
    // 0.2, about 1.644, with weight 1.
    Grid(int uCount, int vCount) : u(uCount), v(vCount), points(4 * uCount * vCount)
    {
        for (int j = 0; j < v; ++j)
            for (int i = 0; i < u; ++i)
                Set(i, j, i * 1.5, j * 2.0, std::sin(i * 0.7) + 0.3 * j * j - 0.1 * i * j);
    }
    // Points are stored with u running fastest: in a 4 x 4 grid, point (1, 2) starts at double 4 *
    // (2 * 4 + 1) = 36. Indices are not range-checked.
    void Set(int i, int j, double x, double y, double z, double w = 1.0)
    {
        double* p = &points[4 * (j * u + i)];
        p[0] = x, p[1] = y, p[2] = z, p[3] = w;
    }
    const double* At(int i, int j) const { return &points[4 * (j * u + i)]; }
};

// Output buffers sized from the evaluator's counts.
struct Output
{
    int u = 0, v = 0;
    std::vector<double> points, normals;
    // Sizes and attaches the buffers, then evaluates. The step, closed flags and control points
    // must be set beforehand, because they decide the sample counts. One Output can serve several
    // evaluators in turn, but P and N then index by the counts of the latest run.
    bool Run(ZVYXSurfaceEvaluator& e, ZVyxWeightedMapping* mapping = nullptr)
    {
        u = e.GetUSampleCount();
        v = e.GetVSampleCount();
        // The -7 fill makes a double the evaluator leaves alone recognisable afterwards. The four
        // spare doubles keep the buffers non-empty even when a sample count is 0, as for an open
        // direction with too few points.
        points.assign(4 * u * v + 4, -7.0);
        normals.assign(4 * u * v + 4, -7.0);
        // Attached on each run, after assign, since assign may move the vector's storage and leave
        // an earlier pointer dangling.
        e.SetPointBuffer(points.data());
        e.SetNormalBuffer(normals.data());
        return e.Evaluate(mapping);
    }
    const double* P(int i, int j) const { return &points[4 * (j * u + i)]; }
    const double* N(int i, int j) const { return &normals[4 * (j * u + i)]; }
};

// Compares x, y and z with an absolute tolerance. The fourth double is left out because the
// evaluator does not write it to its point buffer.
void ExpectNear3(const double* a, const double* b, double tolerance, const char* what)
{
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(a[k], b[k], tolerance) << what << " component " << k;
}

// Builds a configured patch evaluator that still has no output buffers; Output::Run supplies
// those. In these tests type 0 is matched against Bezier, 2 against cardinal, 3 against BSpline
// and 4 against linear results. The closed flags come after both steps, so closing a direction
// means spelling the steps out.
EvaluatorPtr Patch(int uType, int vType, const Grid& g, int uStep = 4, int vStep = 4, bool uClosed = false,
                   bool vClosed = false)
{
    EvaluatorPtr e(CreatePatchSurfaceEvaluator(uType, vType));
    e->SetUClosed(uClosed);
    e->SetVClosed(vClosed);
    e->SetUStep(uStep);
    e->SetVStep(vStep);
    EXPECT_EQ(e->SetControlPoints(g.points.data(), g.u, g.v), 0);
    return e;
}

// A linear 2 x 2 patch of the four corners (u fastest), evaluated with steps 4 into out.
EvaluatorPtr LinearQuad(Grid& g, const double (&corners)[4][3], Output& out)
{
    // Corner k goes to (k % 2, k / 2), so the order is (0,0), (1,0), (0,1), (1,1). The grid must
    // be 2 x 2 for these positions to be its whole content.
    for (int k = 0; k < 4; ++k) g.Set(k % 2, k / 2, corners[k][0], corners[k][1], corners[k][2]);
    EvaluatorPtr e = Patch(4, 4, g);
    // EXPECT is used because gtest's ASSERT macros need a function returning void. A failure
    // therefore does not stop the caller, which is why the callers assert 25 samples themselves
    // before indexing.
    EXPECT_TRUE(out.Run(*e));
    EXPECT_EQ(out.u, 5);
    EXPECT_EQ(out.v, 5);
    return e;
}
} // namespace

TEST(ZVyxPatchEvaluatorTest, BezierGridHitsTheCornersAndMatchesBernstein)
{
    Grid g(4, 4);
    EvaluatorPtr e = Patch(0, 0, g);
    Output out;
    ASSERT_TRUE(out.Run(*e));
    // Four points with step 4 give 3 * 4 + 1 = 13 samples for the one cubic segment, so sample i
    // lies at parameter i / 12.
    ASSERT_EQ(out.u, 13);
    ASSERT_EQ(out.v, 13);
    ExpectNear3(out.P(0, 0), g.At(0, 0), 1e-12, "first sample");
    ExpectNear3(out.P(12, 12), g.At(3, 3), 1e-12, "last sample");
    ExpectNear3(out.P(12, 0), g.At(3, 0), 1e-12, "u end");
    // Visits j = 0, 5, 10 and i = 0, 4, 8, 12, which covers edges and interior with different
    // strides, so a transposed result would not match.
    for (int j = 0; j < 13; j += 5)
        for (int i = 0; i < 13; i += 4)
        {
            // The tensor-product sum: r runs over the rows with the v basis and c over the columns
            // with the u basis, hence At(c, r).
            double expected[3] = {};
            for (int r = 0; r < 4; ++r)
                for (int c = 0; c < 4; ++c)
                    for (int k = 0; k < 3; ++k)
                        expected[k] += vyxtest::Bernstein(r, j / 12.0) * vyxtest::Bernstein(c, i / 12.0) * g.At(c, r)[k];
            ExpectNear3(out.P(i, j), expected, 1e-12, "interior sample");
        }
    EXPECT_EQ(out.points[3], -7.0) << "the fourth double is never written";
}

TEST(ZVyxPatchEvaluatorTest, LinearPatchIsBilinearWithItsCentreTheAverage)
{
    Grid g(2, 2);
    Output out;
    EvaluatorPtr e = LinearQuad(g, {{0, 0, 0}, {4, 0, 1}, {0, 8, 2}, {4, 8, 7}}, out);
    ASSERT_EQ(out.u * out.v, 25);
    // With five samples each way, (2, 2) is the parameter midpoint, where all four corners weigh
    // 1/4: z = (0 + 1 + 2 + 7) / 4 = 2.5.
    const double centre[3] = {2.0, 4.0, 2.5};
    ExpectNear3(out.P(2, 2), centre, 1e-12, "centre");
    // (u, v) = (1/4, 3/4): z = (1 - v)((1 - u) 0 + u 1) + v((1 - u) 2 + u 7)
    const double q[3] = {1.0, 6.0, 0.25 * (0.25 * 1) + 0.75 * (0.75 * 2 + 0.25 * 7)};
    ExpectNear3(out.P(1, 3), q, 1e-12, "quarter");
}

TEST(ZVyxPatchEvaluatorTest, BSplineAndCardinalSamples)
{
    Grid g(4, 2);
    EvaluatorPtr bspline = Patch(3, 4, g);
    Output out;
    ASSERT_TRUE(out.Run(*bspline));
    EXPECT_EQ(out.u, 5); // one segment
    double expected[3];
    // At the start of a segment the uniform cubic BSpline weighs its points 1/6, 4/6, 1/6 and 0.
    // For x that gives (0 + 4 * 1.5 + 3) / 6 = 1.5, so the curve starts off its first control
    // point.
    for (int k = 0; k < 3; ++k) expected[k] = (g.At(0, 0)[k] + 4 * g.At(1, 0)[k] + g.At(2, 0)[k]) / 6;
    ExpectNear3(out.P(0, 0), expected, 1e-12, "first BSpline sample");

    // Six points make three cardinal segments. The curve runs from point 1 to point 4, and every
    // fourth sample lands on a control point; points 0 and 5 just shape the ends.
    Grid h(6, 2);
    EvaluatorPtr cardinal = Patch(2, 4, h);
    ASSERT_TRUE(out.Run(*cardinal));
    ASSERT_EQ(out.u, 3 * 4 + 1);
    for (int s = 0; s < 3; ++s) ExpectNear3(out.P(4 * s, 0), h.At(s + 1, 0), 1e-12, "cardinal through its points");
    ExpectNear3(out.P(12, 4), h.At(4, 1), 1e-12, "cardinal end");
}

TEST(ZVyxPatchEvaluatorTest, FlatPatchNormalsAreVTangentCrossUTangent)
{
    Grid g(2, 2);
    Output out;
    EvaluatorPtr e = LinearQuad(g, {{0, 0, 0}, {2, 0, 0}, {0, 3, 0}, {2, 3, 0}}, out);
    ASSERT_EQ(out.u * out.v, 25);
    // dP/du = (2, 0, 0) and dP/dv = (0, 3, 0), scaled by 0.5 / 4.
    const double tu[3] = {0.25, 0, 0}, tv[3] = {0, 0.375, 0}, n[3] = {0, 0, -0.25 * 0.375};
    // The tangents carry the factor 0.5 / 4 = 0.125, which turns 2 into 0.25 and 3 into 0.375. V
    // cross U then points along negative z with length 0.09375, so the normal is neither unit
    // length nor flipped to face up.
    ExpectNear3(e->GetUTangent(3, 1), tu, 1e-12, "U tangent");
    ExpectNear3(e->GetVTangent(3, 1), tv, 1e-12, "V tangent");
    ExpectNear3(out.N(3, 1), n, 1e-12, "normal");
    // The U samples are 0 to 4, so index 5 is the first one out of range and yields null.
    EXPECT_EQ(e->GetUTangent(5, 0), nullptr);
}

TEST(ZVyxPatchEvaluatorTest, ClosedBSplineWrapsItsLastWindows)
{
    Grid g(6, 2);
    EvaluatorPtr e = Patch(3, 4, g, 4, 4, true, false);
    Output out;
    // The first argument matches the 12 control points, the second the 24 x 5 samples.
    ZVyxWeightedMapping mapping(12, 24 * 5);
    ASSERT_TRUE(out.Run(*e, &mapping));
    // A closed direction has one segment per control point and no extra closing sample: 6 * 4 =
    // 24, where an open one would add 1.
    ASSERT_EQ(out.u, 24);
    // Segment 5 (samples 20 to 23) uses control points 5, 0, 1 and 2; its first sample is
    // (P5 + 4 P0 + P1) / 6.
    double expected[3];
    for (int k = 0; k < 3; ++k) expected[k] = (g.At(5, 0)[k] + 4 * g.At(0, 0)[k] + g.At(1, 0)[k]) / 6;
    ExpectNear3(out.P(20, 0), expected, 1e-12, "wrapped window");
    // Sample 23 belongs to the last segment, whose window wraps to point 2 but stops short of
    // point 3. FindEntry gives -1 for a pair that has no entry.
    EXPECT_GE(mapping.FindEntry(ZVyxWeightedMapping::eDESTINATION_SIDE, 23, 2), 0);
    EXPECT_EQ(mapping.FindEntry(ZVyxWeightedMapping::eDESTINATION_SIDE, 23, 3), -1);
    // Samples are numbered with u fastest: 0 and 23 are the ends of row 0, and 60 = 2 * 24 + 12
    // lies in the middle of row 2.
    for (int s : {0, 23, 60})
        EXPECT_NEAR(mapping.GetWeightSum(ZVyxWeightedMapping::eDESTINATION_SIDE, s, false), 1.0, 1e-12);
}

TEST(ZVyxPatchEvaluatorTest, CollapsedFirstRowTakesOneNormal)
{
    Grid g(4, 4);
    // Putting the whole first row on one point makes the U tangent vanish there, so a normal
    // computed from row 0 alone would be zero.
    for (int i = 0; i < 4; ++i) g.Set(i, 0, 1, 1, 1);
    EvaluatorPtr e = Patch(0, 0, g);
    EXPECT_TRUE(e->IsVStartCollapsed());
    EXPECT_FALSE(e->IsUStartCollapsed());
    EXPECT_FALSE(e->IsVEndCollapsed());
    Output out;
    ASSERT_TRUE(out.Run(*e));
    double expected[3];
    const double* tv = e->GetVTangent(0, 0);
    // The U tangent comes from row 1, the nearest row where it does not vanish, while the V
    // tangent is still taken from row 0.
    const double* tu = e->GetUTangent(0, 1);
    expected[0] = tv[1] * tu[2] - tv[2] * tu[1];
    expected[1] = tv[2] * tu[0] - tv[0] * tu[2];
    expected[2] = tv[0] * tu[1] - tv[1] * tu[0];
    // Guards the comparison below: if the expected normal were itself about zero, an evaluator
    // that wrote zeros would pass.
    ASSERT_GT(std::fabs(expected[0]) + std::fabs(expected[1]) + std::fabs(expected[2]), 1e-6);
    for (int i = 0; i < out.u; ++i) ExpectNear3(out.N(i, 0), expected, 1e-12, "row 0 normal");
}

TEST(ZVyxPatchEvaluatorTest, TablesAreReusedForNewPointsAndRebuiltForANewStep)
{
    Grid g(4, 4), h(4, 4);
    // This doubles the fourth component too, but the later check compares x, y and z alone.
    for (double& d : h.points) d *= 2.0;
    EvaluatorPtr e = Patch(0, 0, g);
    Output out;
    ASSERT_TRUE(out.Run(*e));
    EXPECT_EQ(e->GetTableBuildCount(), 1);
    // New points with the same counts leave the basis tables valid, so the build count stays at 1.
    // A new step changes the sample parameters and forces a rebuild, giving 3 * 2 + 1 = 7 samples.
    e->SetControlPoints(h.points.data(), 4, 4);
    ASSERT_TRUE(out.Run(*e));
    EXPECT_EQ(e->GetTableBuildCount(), 1);
    ExpectNear3(out.P(12, 12), h.At(3, 3), 1e-12, "new points");
    e->SetUStep(2);
    ASSERT_TRUE(out.Run(*e));
    EXPECT_EQ(e->GetTableBuildCount(), 2);
    EXPECT_EQ(out.u, 7);
    // A refused type must leave the direction untouched, so the step and the order are read back
    // afterwards.
    EXPECT_FALSE(e->SetUType(7));
    EXPECT_EQ(e->GetUStep(), 2);
    EXPECT_EQ(e->GetUOrder(), 4);
}

// Steps of 0 (the patch default) are taken as 1; closed directions of one or two control points
// wrap within them; open directions with fewer points than the order evaluate nothing.
TEST(ZVyxPatchEvaluatorTest, ZeroStepsShortClosedDirectionsAndShortOpenDirections)
{
    Grid g(4, 4);
    EvaluatorPtr e = Patch(0, 0, g, 0, 0);
    EXPECT_EQ(e->GetUStep(), 1);
    Output out;
    ASSERT_TRUE(out.Run(*e));
    EXPECT_EQ(out.u, 4);
    ExpectNear3(out.P(3, 3), g.At(3, 3), 1e-12, "step 1 end");

    // With fewer points than the four a cubic window needs, the window meets the same point more
    // than once. Step 2 gives 2 * count samples each way, hence 4 * count * count for the mapping;
    // sample 1 exists even for a single point.
    for (int count : {1, 2})
    {
        Grid s(count, count);
        EvaluatorPtr closed = Patch(3, 3, s, 2, 2, true, true);
        ZVyxWeightedMapping mapping(count * count, 4 * count * count);
        ASSERT_TRUE(out.Run(*closed, &mapping));
        EXPECT_EQ(out.u, 2 * count);
        // Every window entry is one of the points; their weights still add up to 1.
        EXPECT_NEAR(mapping.GetWeightSum(ZVyxWeightedMapping::eDESTINATION_SIDE, 1, false), 1.0, 1e-12);
    }

    // Three points cannot fill a cubic window in U, so that direction has no samples and the
    // evaluation fails although V has enough points.
    Grid shortGrid(3, 4);
    EvaluatorPtr open = Patch(0, 0, shortGrid);
    EXPECT_EQ(open->GetUSampleCount(), 0);
    EXPECT_FALSE(out.Run(*open));
    EXPECT_EQ(open->SetControlPoints(nullptr, 4, 4), -1);
    EXPECT_EQ(open->SetControlPoints(shortGrid.points.data(), 0, 4), -1);
}

// ---- NURBS ----

namespace
{
// de Boor's algorithm on one curve of control points of dimension 4 (homogeneous).
void DeBoor(double t, int order, const std::vector<double>& knots, const std::vector<const double*>& cps, double* out)
{
    const int p = order - 1;
    const int n = static_cast<int>(cps.size());
    // Finds the span k with knots[k] <= t < knots[k + 1]. For knots {0, 0, 0, 0, 0.5, 1.5, 3, 3,
    // 3, 3}, six points and t = 1, k moves from 3 to 4. Stopping at n - 1 keeps a t at the end
    // knot in the last span.
    int k = p;
    while (k < n - 1 && t >= knots[k + 1]) ++k;
    std::vector<std::vector<double>> d(p + 1, std::vector<double>(4));
    // Just the points k - p to k influence this span. They are copied because the rounds below
    // overwrite them.
    for (int j = 0; j <= p; ++j)
        for (int c = 0; c < 4; ++c) d[j][c] = cps[j + k - p][c];
    // j runs downwards so that d[j - 1] still holds the previous round's value when d[j] is
    // blended. With order 2, knots {0, 0, 1, 2, 2} and t = 0.5, k is 1 and alpha 0.5, so the
    // result is midway between points 0 and 1.
    for (int r = 1; r <= p; ++r)
        for (int j = p; j >= r; --j)
        {
            // This knot interval contains the span found above, so it has zero length just when
            // that span does; alpha is then 0 rather than 0 / 0.
            const double denominator = knots[j + 1 + k - r] - knots[j + k - p];
            const double alpha = denominator == 0.0 ? 0.0 : (t - knots[j + k - p]) / denominator;
            for (int c = 0; c < 4; ++c) d[j][c] = (1 - alpha) * d[j - 1][c] + alpha * d[j][c];
        }
    for (int c = 0; c < 4; ++c) out[c] = d[p][c];
}

// The rational surface at (s, t): de Boor along U on every row, then along V; weights applied.
void Surface(const Grid& g, int uOrder, int vOrder, const std::vector<double>& uk, const std::vector<double>& vk,
             double s, double t, double* out)
{
    // Sized up front and not resized later, so the row pointers collected in column stay valid.
    std::vector<std::vector<double>> rows(g.v, std::vector<double>(4));
    std::vector<std::vector<double>> homogeneous(g.u * g.v, std::vector<double>(4));
    for (int k = 0; k < g.u * g.v; ++k)
    {
        const double* p = &g.points[4 * k];
        // Coordinates are multiplied by the weight first, so that plain de Boor steps work on all
        // four components; the division by h[3] at the end turns the result back into a rational
        // point.
        homogeneous[k] = {p[0] * p[3], p[1] * p[3], p[2] * p[3], p[3]};
    }
    std::vector<const double*> column;
    for (int j = 0; j < g.v; ++j)
    {
        std::vector<const double*> row;
        for (int i = 0; i < g.u; ++i) row.push_back(homogeneous[j * g.u + i].data());
        DeBoor(s, uOrder, uk, row, rows[j].data());
        column.push_back(rows[j].data());
    }
    double h[4];
    DeBoor(t, vOrder, vk, column, h);
    for (int c = 0; c < 3; ++c) out[c] = h[c] / h[3];
}

// The sample parameters of an open direction as the evaluator spaces them.
std::vector<double> Parameters(const std::vector<double>& knots, int count, int order, int step)
{
    // Keeps the knot intervals longer than 1e-8. For order 4, six points and {0, 0, 0, 0, 1, 1, 2,
    // 2, 2, 2}, intervals 0 and 2 stay and the empty one between them is dropped, which gives 4 +
    // 5 = 9 samples at step 4.
    std::vector<int> spans;
    for (int j = 0; j <= count - order; ++j)
        if (knots[order + j] - knots[order + j - 1] > 1e-8) spans.push_back(j);
    std::vector<double> t;
    for (size_t n = 0; n < spans.size(); ++n)
    {
        const double a = knots[order + spans[n] - 1], b = knots[order + spans[n]];
        // The last span takes one sample more, for the end of the curve. Dividing by step + 1e-8
        // leaves it just short of the end knot: on [0, 1] with step 4 it lies about 2.5e-9 below
        // 1.
        const int samples = n + 1 == spans.size() ? step + 1 : step;
        for (int k = 0; k < samples; ++k) t.push_back(a + k * (b - a) / (step + 1e-8));
    }
    return t;
}

EvaluatorPtr Nurb(const Grid& g, int uOrder, int vOrder, std::vector<double>& uk, std::vector<double>& vk,
                  bool uClosed = false, bool vClosed = false, std::vector<double>* weights = nullptr)
{
    // The typed pointer is kept for SetKnotArray, while e owns the object from the next line on.
    // The orders must be ones the factory accepts, since it returns null for others and the calls
    // below would dereference that.
    ZVYXNURBSurfaceEvaluator* n = CreateNurbSurfaceEvaluator(uOrder, vOrder);
    EvaluatorPtr e(n);
    e->SetUClosed(uClosed);
    e->SetVClosed(vClosed);
    e->SetUStep(4);
    e->SetVStep(4);
    EXPECT_EQ(e->SetControlPoints(g.points.data(), g.u, g.v), 0);
    // Array 1 holds the U knots and 2 the V knots; the weights go to array 0. The knot length is
    // passed along, which lets the evaluator refuse a vector that is too short.
    n->SetKnotArray(1, uk.data(), static_cast<int>(uk.size()));
    n->SetKnotArray(2, vk.data(), static_cast<int>(vk.size()));
    if (weights) e->SetArray(0, weights->data());
    return e;
}
} // namespace

// Exact-length knot vectors in std::vector, so a read past one shows under AddressSanitizer.
TEST(ZVyxNurbsEvaluatorTest, PointsEqualDeBoorForOrdersTwoToFour)
{
    // Each knot vector has count + order entries, for instance 6 + 4 = 10, so a new case must keep
    // that length for the comparison to read valid knots.
    struct Case
    {
        int uOrder, vOrder, uCount, vCount;
        std::vector<double> uk, vk;
    } cases[] = {
        {4, 4, 4, 4, {0, 0, 0, 0, 1, 1, 1, 1}, {0, 0, 0, 0, 1, 1, 1, 1}},
        {4, 3, 6, 5, {0, 0, 0, 0, 0.5, 1.5, 3, 3, 3, 3}, {0, 0, 0, 1, 2, 4, 4, 4}},
        {2, 2, 3, 2, {0, 0, 1, 2, 2}, {0, 0, 1, 1}},
        {3, 2, 4, 3, {0, 0, 0, 1, 2, 2, 2}, {0, 0, 0.25, 1, 1}},
        {4, 2, 6, 2, {0, 0, 0, 0, 1, 1, 2, 2, 2, 2}, {0, 0, 1, 1}}, // a degenerate interval
    };
    for (Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "orders " << c.uOrder << " x " << c.vOrder);
        Grid g(c.uCount, c.vCount);
        EvaluatorPtr e = Nurb(g, c.uOrder, c.vOrder, c.uk, c.vk);
        Output out;
        // 2000 is ample room rather than an exact count: the largest case here has 13 x 13 = 169
        // samples.
        ZVyxWeightedMapping mapping(g.u * g.v, 2000);
        ASSERT_TRUE(out.Run(*e, &mapping));
        const std::vector<double> s = Parameters(c.uk, c.uCount, c.uOrder, 4);
        const std::vector<double> t = Parameters(c.vk, c.vCount, c.vOrder, 4);
        // Must hold before the loop, which indexes s and t by the evaluator's own counts.
        ASSERT_EQ(out.u, static_cast<int>(s.size()));
        ASSERT_EQ(out.v, static_cast<int>(t.size()));
        for (int j = 0; j < out.v; ++j)
            for (int i = 0; i < out.u; ++i)
            {
                double expected[3];
                Surface(g, c.uOrder, c.vOrder, c.uk, c.vk, s[i], t[j], expected);
                ExpectNear3(out.P(i, j), expected, 1e-12, "point");
                // The weights of a sample sum to 1 here because every control point of the grid
                // has weight 1.
                ASSERT_NEAR(mapping.GetWeightSum(ZVyxWeightedMapping::eDESTINATION_SIDE, j * out.u + i, false), 1.0,
                            1e-12);
            }
    }
}

TEST(ZVyxNurbsEvaluatorTest, ClampedCubicGivesFiveByFiveFromTheCorner)
{
    Grid g(4, 4);
    std::vector<double> k = {0, 0, 0, 0, 1, 1, 1, 1}, k2 = k;
    EvaluatorPtr e = Nurb(g, 4, 4, k, k2);
    Output out;
    ASSERT_TRUE(out.Run(*e));
    EXPECT_EQ(out.u, 5);
    EXPECT_EQ(out.v, 5);
    ExpectNear3(out.P(0, 0), g.At(0, 0), 1e-15, "first sample");
    // The last parameter stops slightly before the end knot, so the sample is close to the corner
    // without equalling it; hence the looser 1e-6.
    ExpectNear3(out.P(4, 4), g.At(3, 3), 1e-6, "last sample next to the corner");
}

TEST(ZVyxNurbsEvaluatorTest, WeightsRationalAndScaleFree)
{
    Grid g(5, 4);
    // Weights cycle through 0.5 to 2.0 in steps of 0.25. They must differ, since equal weights
    // would cancel and hide a missing division.
    for (int k = 0; k < 20; ++k) g.points[4 * k + 3] = 0.5 + (k % 7) * 0.25;
    std::vector<double> uk = {0, 0, 0, 0, 1, 2, 2, 2, 2}, vk = {0, 0, 0, 1, 2, 2, 2};
    std::vector<double> weights(20), doubled(20);
    for (int k = 0; k < 20; ++k) weights[k] = g.points[4 * k + 3], doubled[k] = 2 * weights[k];
    EvaluatorPtr e = Nurb(g, 4, 3, uk, vk, false, false, &weights);
    Output a, b;
    ASSERT_TRUE(a.Run(*e));
    // Doubling every weight scales numerator and denominator alike, so the points must not move.
    // The loop below also compares the unwritten -7 entries, which match in both buffers.
    e->SetArray(0, doubled.data());
    ASSERT_TRUE(b.Run(*e));
    for (size_t k = 0; k < a.points.size(); ++k) EXPECT_NEAR(a.points[k], b.points[k], 1e-12);
    const std::vector<double> s = Parameters(uk, 5, 4, 4), t = Parameters(vk, 4, 3, 4);
    double expected[3];
    // Sample 3 in U is near 0.75 and sample 5 in V near 1.25, so the check falls inside a
    // different span in each direction.
    Surface(g, 4, 3, uk, vk, s[3], t[5], expected);
    ExpectNear3(a.P(3, 5), expected, 1e-12, "rational point");
    // A mapping weight is the basis product times the control point's weight.
    ZVyxWeightedMapping mapping(20, a.u * a.v);
    // Puts the original weights back, because the doubled ones are still attached and would also
    // double the mapping's entries.
    e->SetArray(0, weights.data());
    ASSERT_TRUE(a.Run(*e, &mapping));
    // At sample 0 the clamped basis is 1 for the first control point, so the entry is that point's
    // bare weight, 0.5, not divided by any sum.
    EXPECT_DOUBLE_EQ(mapping.GetEntry(ZVyxWeightedMapping::eDESTINATION_SIDE, 0, 0).mWeight, weights[0]);
}

TEST(ZVyxNurbsEvaluatorTest, ClosedDirectionsWrapWithinShortKnotVectors)
{
    Grid g(6, 2);
    // Periodic: count + 2 order - 1 = 13 knots.
    std::vector<double> periodic(13), vk = {0, 0, 1, 1};
    for (int i = 0; i < 13; ++i) periodic[i] = i;
    EvaluatorPtr e = Nurb(g, 4, 2, periodic, vk, true, false);
    Output out;
    ZVyxWeightedMapping mapping(12, 24 * 5);
    ASSERT_TRUE(out.Run(*e, &mapping));
    EXPECT_EQ(out.u, 24);
    EXPECT_GE(mapping.FindEntry(ZVyxWeightedMapping::eDESTINATION_SIDE, 23, 2), 0);
    // "Closed" form: count + order + 1 = 11 knots, shorter than the basis reads; no knot past it
    // is read and the windows still sum to 1.
    std::vector<double> closed(periodic.begin(), periodic.begin() + 11);
    EvaluatorPtr c = Nurb(g, 4, 2, closed, vk, true, false);
    ZVyxWeightedMapping second(12, 24 * 5);
    ASSERT_TRUE(out.Run(*c, &second));
    EXPECT_EQ(out.u, 24);
    EXPECT_NEAR(second.GetWeightSum(ZVyxWeightedMapping::eDESTINATION_SIDE, 0, false), 1.0, 1e-12);
    // Orders 2 and 3 closed, with the exact knot counts of their forms.
    for (int order : {2, 3})
    {
        // The periodic length for six points: 9 knots for order 2 and 11 for order 3. The sample
        // count is 24 for both, as it follows from points and step, not from the order.
        std::vector<double> knots(6 + 2 * order - 1);
        for (size_t i = 0; i < knots.size(); ++i) knots[i] = static_cast<double>(i);
        EvaluatorPtr low = Nurb(g, order, 2, knots, vk, true, false);
        ASSERT_TRUE(out.Run(*low));
        EXPECT_EQ(out.u, 24);
    }
}

TEST(ZVyxNurbsEvaluatorTest, LinearDirectionHasAConstantTangentOverASpan)
{
    Grid g(3, 2);
    std::vector<double> uk = {0, 0, 1, 2, 2}, vk = {0, 0, 1, 1};
    EvaluatorPtr e = Nurb(g, 2, 2, uk, vk);
    Output out;
    ASSERT_TRUE(out.Run(*e));
    // Samples 0 to 3 share the first span, a straight piece of the curve. Sample 4 already starts
    // the second span, where the direction may change, so the loop stops before it.
    for (int i = 1; i < 4; ++i) ExpectNear3(e->GetUTangent(i, 0), e->GetUTangent(0, 0), 1e-12, "tangent");
}

TEST(ZVyxNurbsEvaluatorTest, RefusesWhatItCannotEvaluate)
{
    // The factory answers an unsupported order in either direction with null, so these calls
    // bypass the Nurb helper.
    EXPECT_EQ(CreateNurbSurfaceEvaluator(5, 4), nullptr);
    EXPECT_EQ(CreateNurbSurfaceEvaluator(4, 0), nullptr);
    Grid g(3, 4);
    std::vector<double> uk = {0, 0, 0, 0, 1, 1, 1}, vk = {0, 0, 0, 0, 1, 1, 1, 1};
    EvaluatorPtr e = Nurb(g, 4, 4, uk, vk); // 3 points below order 4
    Output out;
    EXPECT_FALSE(out.Run(*e));
    Grid h(4, 4);
    // An open direction of 4 points reads knots up to index 4: five knots do, four do not.
    std::vector<double> shortKnots = {0, 0, 0, 0, 1};
    EvaluatorPtr f = Nurb(h, 4, 4, shortKnots, vk);
    EXPECT_TRUE(out.Run(*f));
    shortKnots.resize(4);
    EvaluatorPtr tooShort = Nurb(h, 4, 4, shortKnots, vk);
    EXPECT_FALSE(out.Run(*tooShort));
    // All knots are equal, so no interval has any length and the U direction yields no samples,
    // although the vector is long enough.
    std::vector<double> flat = {0, 0, 0, 0, 0, 0, 0, 0};
    EvaluatorPtr noSpan = Nurb(h, 4, 4, flat, vk);
    EXPECT_EQ(noSpan->GetUSampleCount(), 0);
}
