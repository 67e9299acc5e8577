/*
 * Checks the host's matrix conventions and the transforms built on them: multiplication order,
 * Euler order, the affine decomposition and the inverse, then world transforms down a node tree
 * and the nesting of animate suspensions. Most comparisons rebuild a matrix and go through
 * ExpectMatrixNear, because one transform can have several equal sets of angles or stretch axes.
 * The tree tests hold the top-down ForEachWorldTM walk against each node's own GetNodeTM.
 */
#include "host/HostMath.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <numbers>

namespace
{
using namespace orvhost;
constexpr float kDeg = std::numbers::pi_v<float> / 180.0f;

// Compares all four rows of three, translation included. A tolerance of 0 asks for equal values,
// which the tree tests use.
void ExpectMatrixNear(const Matrix3& a, const Matrix3& b, float tol)
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(a.m[r][c], b.m[r][c], tol) << "row " << r << " col " << c;
}

TEST(HostMath, RowVectorsApplyTheLeftMatrixFirst)
{
    // 90 degrees about Z takes X to Y; a translation after it then moves the point.
    Matrix3 rot;
    EulerToQuat(Point3(0, 0, 90 * kDeg)).MakeMatrix(rot);
    Matrix3 move;
    move.SetTrans(Point3(10, 0, 0));
    Point3 p = (rot * move).Transform(Point3(1, 0, 0));
    EXPECT_NEAR(p.x, 10.0f, 1e-5f);
    EXPECT_NEAR(p.y, 1.0f, 1e-5f);
    // The same matrices the other way round: the move takes (1, 0, 0) to (11, 0, 0), then the turn
    // takes that to (0, 11, 0). Above, the turn came first and the result was (10, 1, 0).
    Point3 q = (move * rot).Transform(Point3(1, 0, 0));
    EXPECT_NEAR(q.x, 0.0f, 1e-4f);
    EXPECT_NEAR(q.y, 11.0f, 1e-4f);
}

TEST(HostMath, EulerAnglesApplyXThenYThenZ)
{
    // X by 90 takes Y to Z; then Y by 90 takes Z to X.
    Matrix3 m;
    // The order shows in the result: Y before X would leave (0, 1, 0) alone at first and end at
    // (0, 0, 1) instead of (1, 0, 0).
    EulerToQuat(Point3(90 * kDeg, 90 * kDeg, 0)).MakeMatrix(m);
    Point3 p = m.Transform(Point3(0, 1, 0));
    EXPECT_NEAR(p.x, 1.0f, 1e-5f);
    EXPECT_NEAR(p.y, 0.0f, 1e-5f);
    EXPECT_NEAR(p.z, 0.0f, 1e-5f);
}

struct TrsCase
{
    const char* name;
    Point3 t;
    Point3 eulerDeg;
    Point3 s;
    // True for an odd number of negative scales. Two of them, as in (-1, -2, 1), have a positive
    // product, so the decomposition reports a factor of +1.
    bool mirrored;
    bool otherAngles; // Y at +-90 or X at 180: the angles come back in another, equal form
};

const TrsCase kCases[] = {
    {"identity", {0, 0, 0}, {0, 0, 0}, {1, 1, 1}, false, false},
    {"plain", {1, -2, 3}, {10, 20, 30}, {1, 2, 3}, false, false},
    {"x90", {0, 5, 0}, {90, 0, 0}, {2, 2, 2}, false, false},
    {"z90", {4, 0, 0}, {0, 0, 90}, {1, 1, 1}, false, false},
    {"y90", {0, 0, 7}, {0, 90, 0}, {1, 1, 1}, false, true},
    {"y-90 with x", {1, 1, 1}, {30, -90, 0}, {1, 3, 1}, false, true},
    {"all 90", {0, 0, 0}, {90, 90, 90}, {1, 1, 1}, false, true},
    {"x180", {0, 0, 0}, {180, 0, 0}, {1, 1, 1}, false, true},
    {"mirrored x", {3, 2, 1}, {0, 0, 0}, {-1, 1, 1}, true, false},
    {"mirrored z rotated", {0, 1, 0}, {0, 45, 90}, {2, 1, -0.5f}, true, false},
    {"two negative scales", {0, 0, 0}, {15, 25, 35}, {-1, -2, 1}, false, false},
};

class TrsRoundTrip : public ::testing::TestWithParam<TrsCase>
{
};

TEST_P(TrsRoundTrip, DecompositionRebuildsTheMatrix)
{
    const TrsCase& c = GetParam();
    Point3 e(c.eulerDeg.x * kDeg, c.eulerDeg.y * kDeg, c.eulerDeg.z * kDeg);
    Matrix3 m = MatrixFromTRS(c.t, EulerToQuat(e), c.s);
    AffineParts parts;
    decomp_affine(m, &parts);
    EXPECT_EQ(parts.f, c.mirrored ? -1.0f : 1.0f);
    EXPECT_NEAR(parts.t.x, c.t.x, 1e-6f);
    EXPECT_NEAR(parts.t.y, c.t.y, 1e-6f);
    EXPECT_NEAR(parts.t.z, c.t.z, 1e-6f);
    // The rotation is proper and the parts give the matrix back.
    Matrix3 q;
    parts.q.MakeMatrix(q);
    EXPECT_NEAR(q.Det3(), 1.0f, 1e-5f);
    ExpectMatrixNear(MatrixFromParts(parts), m, 2e-5f);
    // Back to TRS through the Euler angles: the same matrix.
    Point3 back = QuatToEuler(parts.q);
    Matrix3 again = MatrixFromTRS(parts.t, EulerToQuat(back), Point3(1, 1, 1));
    Matrix3 stretch;
    // The sign factor goes into all three stretch factors, as negating three axes flips the
    // determinant.
    stretch.Scale(Point3(parts.k.x * parts.f, parts.k.y * parts.f, parts.k.z * parts.f));
    Matrix3 u;
    parts.u.MakeMatrix(u);
    // Read from the left for row vectors: turn into the stretch axes, scale, turn back, then
    // rotate and move.
    Matrix3 rebuilt = Inverse(u) * stretch * u * again;
    ExpectMatrixNear(rebuilt, m, 2e-5f);
    // Angles and scales are compared directly just for cases with one natural answer. The others
    // can come back as different but equal parts, so the rebuilt matrix above is their check.
    if (!c.mirrored && !c.otherAngles && c.s.x > 0 && c.s.y > 0 && c.s.z > 0) {
        // A plain TRS comes back as itself.
        EXPECT_NEAR(back.x, e.x, 1e-4f);
        EXPECT_NEAR(back.y, e.y, 1e-4f);
        EXPECT_NEAR(back.z, e.z, 1e-4f);
        float k[3] = {parts.k.x, parts.k.y, parts.k.z};
        float sorted[3] = {c.s.x, c.s.y, c.s.z};
        // The stretch axes may come in any order; their factors are the scales.
        std::sort(k, k + 3);
        std::sort(sorted, sorted + 3);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(k[i], sorted[i], 1e-5f);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, TrsRoundTrip, ::testing::ValuesIn(kCases),
                         [](const auto& info) {
                             std::string n = info.param.name;
                             // Parameterised test names may hold letters, digits and underscores,
                             // so "y-90 with x" becomes "y_90_with_x". Names must stay distinct
                             // after this.
                             for (char& ch : n)
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return n;
                         });

TEST(HostMath, SheardMatrixDecomposesIntoStretchAxes)
{
    Matrix3 m;
    // Takes (0, 1, 0) to (0.5, 1, 0). The determinant stays 1, hence the factor of +1 below.
    m.m[1][0] = 0.5f; // shear: y feeds x
    AffineParts parts;
    decomp_affine(m, &parts);
    EXPECT_EQ(parts.f, 1.0f);
    ExpectMatrixNear(MatrixFromParts(parts), m, 2e-5f);
}

TEST(HostMath, InverseUndoesAnAffineMatrix)
{
    Matrix3 m = MatrixFromTRS(Point3(1, 2, 3), EulerToQuat(Point3(0.3f, -0.2f, 1.1f)), Point3(2, -1, 0.5f));
    ExpectMatrixNear(m * Inverse(m), Matrix3(), 1e-5f);
}
} // namespace

#include "host/HostApp.h"
#include "tests/support/SmallStack.h"

#include <memory>
#include <string>
#include <vector>

namespace
{
TEST(HostTree, WorldTransformsWalkedOnceMatchEachNodesOwn)
{
    INode root("root");
    INode* a = root.AddChild(std::make_unique<INode>("a"));
    INode* b = a->AddChild(std::make_unique<INode>("b"));
    INode* c = b->AddChild(std::make_unique<INode>("c")); // no controller: its parent's transform
    INode* d = root.AddChild(std::make_unique<INode>("d"));
    // Raw pointers are enough, as each parent owns its children. Node c is left out on purpose to
    // cover a node without a controller.
    for (INode* n : {a, b, d}) {
        auto ctl = std::make_unique<Control>();
        ctl->position = Point3(1, 2, 3);
        ctl->rotation = EulerToQuat(Point3(0.1f, 0.2f, 0.3f));
        ctl->scale = Point3(2, 1, -1);
        n->SetTMController(std::move(ctl));
    }
    std::vector<std::string> order;
    ForEachWorldTM(&root, 0, [&](INode* n, const Matrix3& world) {
        order.push_back(n->GetName());
        ExpectMatrixNear(world, n->GetNodeTM(0), 1e-5f);
    });
    // Parents come before their children, a whole branch is finished before the next, and the root
    // itself is not reported.
    EXPECT_EQ(order, (std::vector<std::string>{"a", "b", "c", "d"}));
    ExpectMatrixNear(c->GetNodeTM(0), b->GetNodeTM(0), 0);
}

// A chain as deep as a host scene may be, every level turned differently so that the order of
// the products shows: the world transforms read on a small stack are the top-down walk's, bit
// for bit.
TEST(HostTree, DeepChainWorldTransformsOnASmallStack)
{
    constexpr int kDepth = 10000;
    INode root("root");
    std::vector<INode*> chain;
    INode* parent = &root;
    for (int i = 0; i < kDepth; ++i) {
        parent = parent->AddChild(std::make_unique<INode>("n" + std::to_string(i)));
        auto ctl = std::make_unique<Control>();
        ctl->position = Point3(1, 0.5f * float(i % 3), 0);
        ctl->rotation = EulerToQuat(Point3(0.01f * float(i % 7), 0.02f * float(i % 5), 0.003f));
        // Scales of 0.5 and 2 alternate, so each pair multiplies to 1 and 10000 levels neither
        // overflow nor vanish.
        ctl->scale = i % 2 ? Point3(2, 2, 2) : Point3(0.5f, 0.5f, 0.5f);
        parent->SetTMController(std::move(ctl));
        chain.push_back(parent);
    }
    const std::vector<INode*> nodes{chain[0], chain[kDepth / 2], chain.back()};
    std::vector<Matrix3> worlds;
    // 64 KiB over 10000 levels is about 6 bytes a level, so a GetNodeTM that called itself for
    // each parent could not fit.
    ASSERT_TRUE(vyxtest::RunOnSmallStack(64 * 1024, [&] {
        for (INode* n : nodes)
            worlds.push_back(n->GetNodeTM(0));
    }));
    ASSERT_EQ(worlds.size(), nodes.size());
    size_t checked = 0;
    ForEachWorldTM(&root, 0, [&](INode* n, const Matrix3& world) {
        for (size_t i = 0; i < nodes.size(); ++i)
            if (n == nodes[i]) {
                SCOPED_TRACE(n->GetName());
                ExpectMatrixNear(worlds[i], world, 0);
                ++checked;
            }
    });
    // Without this count, a walk that missed one of the three nodes would pass with nothing
    // compared.
    EXPECT_EQ(checked, nodes.size());
}
} // namespace

namespace
{
// Each suspension saves the current mode and turns animation off; each resume restores what its
// own suspension saved. Changes made in between, such as the AnimateOff below, are lost at the
// resume.
TEST(HostTree, AnimateSuspensionsNest)
{
    Interface host;
    host.AnimateOn();
    host.SuspendAnimate();
    EXPECT_FALSE(host.IsAnimating());
    host.AnimateOn();
    host.SuspendAnimate();
    EXPECT_EQ(host.AnimateSuspendDepth(), 2u);
    host.ResumeAnimate();
    EXPECT_TRUE(host.IsAnimating()); // the mode saved by the inner suspension
    host.AnimateOff();
    host.ResumeAnimate();
    EXPECT_TRUE(host.IsAnimating()); // the outer one restores on
    host.ResumeAnimate();
    // A resume at depth 0 is counted and leaves the mode as it was.
    EXPECT_EQ(host.unmatchedResumes, 1);
    EXPECT_TRUE(host.IsAnimating());
}
} // namespace
