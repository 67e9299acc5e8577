/*
 * Checks how NURBS and patch surfaces size and keep their control points, knot vectors and
 * multiplicities. The tests get surfaces from the fixture's manager, set orders and a point grid,
 * then read back counts and arrays. Order and grid together fix the knot array length, so either
 * call may come last and the array must match the new count. Refused input has to leave the
 * earlier state whole, and a copy has to own its arrays.
 */
#include "tests/support/SceneFixture.h"
#include "sdk/scene/ZVyxNurb.h"

#include <gtest/gtest.h>

#include <vector>

using namespace vyxplugins_200602;

namespace
{
using ZVyxNurbTest = vyxtest::SceneFixture;
} // namespace

TEST_F(ZVyxNurbTest, KnotAndSpanCountsByForm)
{
    // Expected knots are count + order when open, count + order + 1 when closed and count + 2 *
    // order - 1 when periodic: 6 points of order 4 give 11 closed and 13 periodic. Spans are count
    // - order + 1 when open, one more when closed, and count when periodic. With no points in U
    // both span counts are -1, although V has three points.
    struct Case
    {
        int uCount, uOrder;
        ZVyxNurb::ENurbType uType;
        int vCount, vOrder;
        ZVyxNurb::ENurbType vType;
        int uKnots, vKnots, uSpans, vSpans;
    } cases[] = {
        {4, 4, ZVyxNurb::eOPEN, 5, 3, ZVyxNurb::eOPEN, 8, 8, 1, 3},
        {6, 4, ZVyxNurb::ePERIODIC, 6, 4, ZVyxNurb::eCLOSED, 13, 11, 6, 4},
        {0, 4, ZVyxNurb::eOPEN, 3, 2, ZVyxNurb::ePERIODIC, 4, 6, -1, -1},
    };
    for (const Case& c : cases)
    {
        ZVyxNurb* nurb = mManager->CreateNurb();
        ASSERT_TRUE(nurb->SetOrder(c.uOrder, c.vOrder));
        ASSERT_TRUE(nurb->InitControlPoints(c.uCount, c.uType, c.vCount, c.vType));
        EXPECT_EQ(nurb->GetUKnotCount(), c.uKnots);
        EXPECT_EQ(nurb->GetVKnotCount(), c.vKnots);
        EXPECT_EQ(nurb->GetUKnotVectorSize(), c.uKnots);
        EXPECT_EQ(nurb->GetVKnotVectorSize(), c.vKnots);
        EXPECT_EQ(nurb->GetUSpanCount(), c.uSpans);
        EXPECT_EQ(nurb->GetVSpanCount(), c.vSpans);
    }
}

TEST_F(ZVyxNurbTest, InitControlPointsMakesZeroPointsAndUnitMultiplicities)
{
    ZVyxNurb* nurb = mManager->CreateNurb();
    // No order has been set, so points and multiplicities must not depend on one. The grid gives 3
    // * 2 = 6 points, with one multiplicity per U and per V position.
    ASSERT_TRUE(nurb->InitControlPoints(3, ZVyxNurb::eOPEN, 2, ZVyxNurb::eCLOSED));
    ASSERT_EQ(nurb->GetControlPointCount(), 6);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(nurb->GetControlPoints()[i], ZgeTVector(0, 0, 0, 0));
    EXPECT_EQ(std::vector<int>(nurb->GetUMultiplicity(), nurb->GetUMultiplicity() + 3), (std::vector<int>{1, 1, 1}));
    EXPECT_EQ(std::vector<int>(nurb->GetVMultiplicity(), nurb->GetVMultiplicity() + 2), (std::vector<int>{1, 1}));
    EXPECT_EQ(nurb->GetUMultiplicitySize(), 3);
    EXPECT_EQ(nurb->GetNurbVType(), ZVyxNurb::eCLOSED);
    EXPECT_EQ(nurb->GetVCount(), 2);
}

TEST_F(ZVyxNurbTest, KnotVectorsFollowTheOrderSetAfterTheGrid)
{
    ZVyxNurb* nurb = mManager->CreateNurb();
    nurb->SetOrder(2, 2);
    nurb->InitControlPoints(4, ZVyxNurb::eOPEN, 4, ZVyxNurb::ePERIODIC);
    ASSERT_EQ(nurb->GetUKnotVectorSize(), 6);
    // Distinct values show which knots survive the two resizes below.
    for (int i = 0; i < 6; ++i) nurb->GetUKnotVector()[i] = i;
    // Raising the orders now must not leave the arrays shorter than the counts callers read.
    ASSERT_TRUE(nurb->SetOrder(4, 5));
    EXPECT_EQ(nurb->GetUKnotCount(), 8);
    EXPECT_EQ(nurb->GetUKnotVectorSize(), 8);
    EXPECT_EQ(nurb->GetVKnotVectorSize(), nurb->GetVKnotCount());
    // Growing from 6 to 8 knots keeps values 0 to 5 and fills the two new ones with zero.
    for (int i = 0; i < 8; ++i) EXPECT_EQ(nurb->GetUKnotVector()[i], i < 6 ? i : 0.0) << i;
    // Shrinking to 4 + 1 = 5 knots cuts off the tail and leaves the front, so index 4 still holds
    // 4.
    ASSERT_TRUE(nurb->SetOrder(1, 1));
    EXPECT_EQ(nurb->GetUKnotVectorSize(), 5);
    EXPECT_EQ(nurb->GetUKnotVector()[4], 4.0);
}

TEST_F(ZVyxNurbTest, BadOrdersAndCountsAreRefused)
{
    ZVyxNurb* nurb = mManager->CreateNurb();
    nurb->SetOrder(3, 3);
    nurb->InitControlPoints(2, ZVyxNurb::eOPEN, 2, ZVyxNurb::eOPEN);
    struct Order
    {
        // One order below 1 is enough to refuse the pair.
        int u, v;
    } orders[] = {{0, 3}, {3, 0}, {-2, 4}};
    for (const Order& o : orders)
    {
        EXPECT_FALSE(nurb->SetOrder(o.u, o.v));
        EXPECT_EQ(nurb->GetLastErrorID(), ZVyxGeometry::eParameterOutOfRange);
        EXPECT_EQ(nurb->GetUOrder(), 3);
        EXPECT_EQ(nurb->GetUKnotVectorSize(), 5);
    }
    struct Grid
    {
        // 65536 * 65536 is 2^32, which a 32-bit int cannot hold; the point total would wrap round
        // to 0 and pass as a small grid.
        int u, v;
    } grids[] = {{-1, 4}, {4, -1}, {1 << 16, 1 << 16}};
    for (const Grid& g : grids)
    {
        EXPECT_FALSE(nurb->InitControlPoints(g.u, ZVyxNurb::eOPEN, g.v, ZVyxNurb::eOPEN));
        EXPECT_EQ(nurb->GetControlPointCount(), 4);
        EXPECT_EQ(nurb->GetUCount(), 2);
    }
    ZVyxPatch* patch = mManager->CreatePatch();
    EXPECT_FALSE(patch->InitControlPoints(-3, ZVyxPatch::eBEZIER, 2, ZVyxPatch::eBEZIER));
    EXPECT_EQ(patch->GetControlPointCount(), 0);
}

TEST_F(ZVyxNurbTest, ResetAndCopy)
{
    ZVyxNurb* nurb = mManager->CreateNurb();
    EXPECT_EQ(nurb->GetSurfaceMode(), 4);
    EXPECT_EQ(nurb->GetNurbUType(), ZVyxNurb::eOPEN);
    EXPECT_EQ(nurb->GetUOrder(), 0);
    EXPECT_STREQ(nurb->GetTypeName().Buffer(), "Nurb");
    EXPECT_EQ(nurb->GetAttributeType(), ZVyxNodeAttribute::eNURB);
    nurb->SetOrder(3, 2);
    nurb->InitControlPoints(3, ZVyxNurb::ePERIODIC, 2, ZVyxNurb::eOPEN);
    // Three periodic points of order 3 need 3 + 6 - 1 = 8 knots, so the last one holds 0.5 * 7 =
    // 3.5.
    for (int i = 0; i < nurb->GetUKnotCount(); ++i) nurb->GetUKnotVector()[i] = 0.5 * i;
    nurb->GetVMultiplicity()[1] = 3;
    nurb->GetControlPoints()[5] = ZgeTVector(1, 2, 3);
    nurb->SetStep(7, 8);
    nurb->SetSurfaceMode(2);
    nurb->SetApplyFlipLinks(true);

    ZVyxNurb* copy = mManager->CreateNurb();
    copy->Copy(*nurb);
    EXPECT_EQ(copy->GetUOrder(), 3);
    EXPECT_EQ(copy->GetVStep(), 8);
    EXPECT_EQ(copy->GetSurfaceMode(), 2);
    EXPECT_TRUE(copy->GetApplyFlipLinks());
    EXPECT_FALSE(copy->GetApplyFlipUV());
    // Flipped links alone make the surface count as flipped; the UV flag is off.
    EXPECT_TRUE(copy->IsFlipped());
    ASSERT_EQ(copy->GetUKnotVectorSize(), 8);
    // Different addresses show that the copy has its own array, so later edits or a Reset of the
    // source cannot reach it.
    EXPECT_NE(copy->GetUKnotVector(), nurb->GetUKnotVector());
    EXPECT_EQ(copy->GetUKnotVector()[7], 3.5);
    EXPECT_EQ(copy->GetVMultiplicity()[1], 3);
    EXPECT_EQ(copy->GetControlPoints()[5], ZgeTVector(1, 2, 3));
    nurb->Reset();
    // The array getters return null after Reset, so callers must not index them until a new grid
    // is set.
    EXPECT_EQ(nurb->GetUKnotVector(), nullptr);
    EXPECT_EQ(nurb->GetUMultiplicity(), nullptr);
    EXPECT_EQ(nurb->GetUStep(), 0);
}

TEST_F(ZVyxNurbTest, PatchDefaultsAndCopy)
{
    ZVyxPatch* patch = mManager->CreatePatch();
    EXPECT_EQ(patch->GetPatchUType(), ZVyxPatch::eLINEAR);
    EXPECT_EQ(patch->GetPatchVType(), ZVyxPatch::eLINEAR);
    EXPECT_EQ(patch->GetSurfaceMode(), 4);
    EXPECT_STREQ(patch->GetTypeName().Buffer(), "Patch");
    EXPECT_EQ(patch->GetAttributeType(), ZVyxNodeAttribute::ePATCH);
    ASSERT_TRUE(patch->InitControlPoints(4, ZVyxPatch::eBEZIER, 3, ZVyxPatch::eBSPLINE));
    EXPECT_EQ(patch->GetControlPointCount(), 12);
    patch->GetControlPoints()[11] = ZgeTVector(4, 5, 6);
    patch->SetStep(2, 3);
    patch->SetClosed(true, false);
    // The arguments are bottom, then top, as the getters below show.
    patch->SetUCapped(false, true);
    patch->SetVCapped(true, false);
    ZVyxPatch* copy = mManager->CreatePatch();
    copy->Copy(*patch);
    EXPECT_EQ(copy->GetPatchVType(), ZVyxPatch::eBSPLINE);
    EXPECT_EQ(copy->GetUCount(), 4);
    EXPECT_EQ(copy->GetVStep(), 3);
    EXPECT_TRUE(copy->GetUClosed());
    EXPECT_FALSE(copy->GetVClosed());
    EXPECT_TRUE(copy->GetUCappedTop());
    EXPECT_FALSE(copy->GetUCappedBottom());
    EXPECT_TRUE(copy->GetVCappedBottom());
    EXPECT_EQ(copy->GetControlPoints()[11], ZgeTVector(4, 5, 6));
    patch->Reset();
    EXPECT_EQ(patch->GetControlPointCount(), 12) << "Reset keeps the points";
    // With the U count at 0 and 12 points kept, the point count is no longer the product of the
    // two grid counts.
    EXPECT_EQ(patch->GetUCount(), 0);
}
