// Skin links and blend shapes baked into copies of the points, worked out by hand: a point at
// the origin reached by a link whose bone stands at (1, 0, 0) with weight 0.5 and by a link
// whose bone stands at the origin with weight 1.0.
#include "ObjTestSupport.h"
#include "sdk/formats/exchange/ZExchangeGeometry.h"
#include "sdk/scene/ZVyxLink.h"
#include "sdk/scene/ZVyxShape.h"

#include <charconv>
#include <cstring>

using namespace vyxtest;

namespace
{
class ExchangeGeometry : public ExchangeFixture
{
};

// The short path for plain decimals must give the very double, and stop at the very character,
// that the full parser does: the rows sit on both sides of its 15-digit limit, lack digits on
// one side of the point, carry exponents, names and signs.
TEST(ExchangeNumbers, ParseDoubleMatchesTheFullParser)
{
    const char* rows[] = {"0.1",  "-0.0", "1.", "-.5", ".", "-", "123456789012345", "1234567890123456",
                          "0.000000000000001", "0.0000000000000001", "9007199254740993", "3.14159265358979",
                          "2.5e3", "1E-2", "inf", "-nan", "0.1x", "7/8", "+4.25", "1.5 2", "0.30000000000000004",
                          "", "abc", "12.", "00012.5000"};
    for (const char* text : rows)
    {
        SCOPED_TRACE(text);
        const char* start = *text == '+' ? text + 1 : text;
        double expected = 0.0;
        const std::from_chars_result r = std::from_chars(start, start + std::strlen(start), expected);
        const char* expectedEnd = r.ec == std::errc() ? r.ptr : text;
        if (r.ec != std::errc()) expected = 0.0;
        const char* end = nullptr;
        const double value = ParseDouble(text, &end);
        EXPECT_EQ(end, expectedEnd);
        if (std::isnan(expected))
            EXPECT_TRUE(std::isnan(value));
        else
        {
            EXPECT_EQ(std::memcmp(&value, &expected, sizeof value), 0) << value << " vs " << expected;
        }
    }
}

TEST_F(ExchangeGeometry, LinkModesWeighTheirLinks)
{
    const struct
    {
        ZVyxLink::ELinkMode mode;
        double x, w;
    } rows[] = {
        {ZVyxLink::eNORMALIZE, 0.5 / 1.5, 1.0}, // (0.5 B + I) p divided by the weights' sum 1.5
        {ZVyxLink::eADDITIVE, 0.5, 1.0},        // (0.5 B + 0.5 I) then I: the sum is taken as 1
        {ZVyxLink::eTOTAL1, 0.5, 1.0},          // (0.5 B + I) p + p (1 - 1.5)
    };
    ZVyxNode* moved = mManager->CreateNode("moved");
    moved->SetDefaultLclTranslation(ZgeTVector(1, 0, 0, 1));
    ZVyxNode* still = mManager->CreateNode("still");
    for (const auto& r : rows)
    {
        ZVyxMesh* mesh = mManager->CreateMesh();
        mesh->InitControlPoints(2);
        mesh->GetControlPoints()[0] = ZgeTVector(0, 0, 0, 1);
        mesh->GetControlPoints()[1] = ZgeTVector(0, 0, 5, 1); // in no link: stays
        const struct
        {
            ZVyxNode* bone;
            double weight;
        } links[] = {{moved, 0.5}, {still, 1.0}};
        for (const auto& l : links)
        {
            ZVyxLink* link = mManager->CreateLink();
            link->SetLink(l.bone);
            link->SetLinkMode(r.mode);
            link->AddControlPointIndex(0, l.weight);
            mesh->AddLink(link);
        }
        ZgeTVector points[2] = {mesh->GetControlPoints()[0], mesh->GetControlPoints()[1]};
        ApplyLinkDeformation(ZgeAffineMatrix(), mesh, points, 2);
        EXPECT_NEAR(points[0][0], r.x, 1e-12) << r.mode;
        EXPECT_NEAR(points[0][3], r.w, 1e-12) << r.mode;
        EXPECT_EQ(points[1][2], 5.0) << r.mode;
        EXPECT_EQ(mesh->GetControlPoints()[0][0], 0.0) << r.mode; // the mesh's own points stay
        mManager->DestroyNodeAttribute(mesh);
    }
}

TEST_F(ExchangeGeometry, ShapesAddTheirWeightedOffsets)
{
    ZVyxMesh* mesh = AddCube("blend", false);
    const double weights[] = {25.0, 50.0}; // percent
    for (int s = 0; s < 2; ++s)
    {
        ZVyxShape* shape = mManager->CreateShape();
        shape->InitControlPoints(8);
        for (int j = 0; j < 8; ++j)
        {
            shape->GetControlPoints()[j] = mesh->GetControlPoints()[j];
            shape->GetControlPoints()[j][s] += 2.0; // shape 0 moves x, shape 1 moves y
        }
        ASSERT_GE(mesh->AddShape(shape, s ? "up" : "side"), 0);
        mesh->SetDefaultShapeChannel(s, weights[s]);
    }
    ZExchangeMesh copy(mManager, mScene->GetRootNode()->GetChild(0), false);
    copy.BakeDeformations(ZgeAffineMatrix());
    for (int j = 0; j < 8; ++j)
    {
        EXPECT_EQ(copy.GetPoints()[j][0], mesh->GetControlPoints()[j][0] + 2.0 * 0.25) << j;
        EXPECT_EQ(copy.GetPoints()[j][1], mesh->GetControlPoints()[j][1] + 2.0 * 0.5) << j;
    }
}
} // namespace
