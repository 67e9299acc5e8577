// A one-cube scene written as ASCII against a golden file (tests/data, see its README for how it
// was checked). The header, which carries the time of writing, is left out of the comparison.
// A node whose bound property objects nobody asked for is written from its values: the same bytes
// as once the objects are made, the node's values as they were and its objects still unmade.
#include "WriterFixture.h"
#include "sdk/scene/ZVyxLimits.h"
#include "sdk/scene/ZVyxMesh.h"
#include "sdk/scene/ZVyxNodeProperties.h"
#include "tests/support/FixedFormatClock.h"
#include "tests/support/TempFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

using namespace vyxplugins_200602;
using namespace vyxplugins_200602_ZBaselib;

namespace
{
class WriterGoldenTest : public vyxtest::WriterFixture
{
};
} // namespace

TEST_F(WriterGoldenTest, OneCubeSceneMatchesTheGoldenFile)
{
    ZVyxNode* node = AddNode(mScene->GetRootNode(), "Cube");
    ZVyxMesh* mesh = mManager->CreateMesh();
    node->SetNodeAttribute(mesh);
    ASSERT_TRUE(mesh->InitControlPoints(8));
    for (int i = 0; i < 8; ++i)
        mesh->GetControlPoints()[i] = ZgeTVector(i & 1 ? 50.0 : -50.0, i & 2 ? 50.0 : -50.0, i & 4 ? 50.0 : -50.0, 1.0);
    const int faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    for (const auto& face : faces)
    {
        mesh->BeginPolygon();
        for (int v : face)
            mesh->AddPolygon(v);
        mesh->EndPolygon();
    }
    const std::string text = Write();
    const size_t body = text.find("; Object definitions");
    ASSERT_NE(body, std::string::npos);
    std::string golden = VYX_TEST_DATA_DIR;
    golden += "/one_cube.vyx.txt";
    if (std::getenv("VYX_WRITE_GOLDEN")) vyxtest::Spill(golden, text.substr(body));
    EXPECT_EQ(text.substr(body), vyxtest::Slurp(golden));
}

namespace
{
enum class UnmadeSetup
{
    Defaults,
    PivotsAndLimits, // kept by the transform, refreshed into the properties for the write only
    Values,          // kept by the properties alone
    Target,          // a look-at target, whose reference is made alone
};

struct UnmadeRow
{
    const char* name;
    UnmadeSetup setup;
    int mode;
    const char* line; // a line of the ASCII file, checked by hand
};

const UnmadeRow kUnmadeRows[] = {
    {"defaults, ASCII", UnmadeSetup::Defaults, ZVyxWriterVyx6::eAscii,
     "Property: \"InheritType\", \"enum\", \"\",0"},
    {"defaults, binary", UnmadeSetup::Defaults, ZVyxWriterVyx6::eBinary, nullptr},
    {"pivots and limits, ASCII", UnmadeSetup::PivotsAndLimits, ZVyxWriterVyx6::eAscii,
     "Property: \"RotationPivot\", \"Vector3D\", \"\",1.5,-2,3"},
    {"pivots and limits, binary", UnmadeSetup::PivotsAndLimits, ZVyxWriterVyx6::eBinary, nullptr},
    {"values, ASCII", UnmadeSetup::Values, ZVyxWriterVyx6::eAscii, "Property: \"AxisLen\", \"double\", \"\",4.5"},
    {"values, binary", UnmadeSetup::Values, ZVyxWriterVyx6::eBinary, nullptr},
    {"look-at target, ASCII", UnmadeSetup::Target, ZVyxWriterVyx6::eAscii, "Connect: \"OP\", \"Model::Aim\""},
    {"look-at target, binary", UnmadeSetup::Target, ZVyxWriterVyx6::eBinary, nullptr},
};

void SetUpUnmadeNode(ZVyxNode* node, UnmadeSetup setup)
{
    ZVyxNodeProperties* p = node->GetProperties();
    switch (setup)
    {
    case UnmadeSetup::Defaults: break;
    case UnmadeSetup::PivotsAndLimits:
    {
        node->SetRotationPivot(0, ZgeTVector(1.5, -2.0, 3.0, 1.0));
        node->SetPreRotation(0, ZgeTVector(10.0, 20.0, 30.0, 1.0));
        node->SetGeometricScaling(0, ZgeTVector(2.0, 2.0, 2.0, 1.0));
        node->SetRotationOrder(0, 4);
        node->SetQuaternionInterpolate(0, true);
        node->SetRotationSpaceForLimitOnly(0, true);
        ZVyxLimitsAccessor limits(&node->GetLimits());
        limits.SetEnable(eLIMIT_ROTATION, true);
        limits.SetMinimum(eLIMIT_ROTATION, ZgeTVector(-45.0, -30.0, 0.0, 1.0));
        node->GetLimits().mRotationLimits.SetLimitMinimumActive(true, false, true);
        break;
    }
    case UnmadeSetup::Values:
        p->SetAxisLen(4.5);
        p->SetInheritType(2);
        p->SetShow(false);
        p->SetNegativePercentShapeSupport(false);
        p->SetRotationStiffnessY(0.25);
        p->SetPreferedAngleZ(-12.5);
        p->SetMaxDampStrengthX(3.0);
        break;
    case UnmadeSetup::Target:
    {
        ZVyxNode* aim = node->GetSdkManager()->CreateNode("Aim");
        ASSERT_TRUE(node->GetParent()->AddChild(aim));
        ASSERT_TRUE(node->SetLookAtNode(aim));
        break;
    }
    }
}

// Every saved bound value of the node, in order.
std::vector<double> SavedBoundValues(const ZVyxNodeProperties* p)
{
    std::vector<double> all;
    p->ForEachSavedBoundValue([&](const char*, int type, const double* values) {
        all.push_back(type);
        for (int i = 0; values && i < 3; ++i) all.push_back(values[i]);
    });
    return all;
}

class WriterUnmadePropertiesTest : public vyxtest::WriterFixture
{
protected:
    vyxtest::FixedFormatClock mClock;
};
} // namespace

TEST_F(WriterUnmadePropertiesTest, UnmadeBoundPropertiesWriteAsMadeOnes)
{
    for (const UnmadeRow& row : kUnmadeRows)
    {
        SCOPED_TRACE(row.name);
        mScene = mManager->CreateScene();
        ZVyxNode* node = AddNode(mScene->GetRootNode(), "Arm");
        SetUpUnmadeNode(node, row.setup);
        ZVyxNodeProperties* p = node->GetProperties();
        ASSERT_TRUE(p->AreBoundPropertiesDeferred());
        const std::vector<double> before = SavedBoundValues(p);

        const std::string unmade = Write(row.mode);
        EXPECT_TRUE(p->AreBoundPropertiesDeferred());
        EXPECT_EQ(SavedBoundValues(p), before);
        if (row.line)
        {
            EXPECT_NE(unmade.find(row.line), std::string::npos) << Block(unmade, "Model: \"Model::Arm\"");
        }

        EXPECT_EQ(p->GetPropertyCount(), 69);
        const std::string made = Write(row.mode);
        EXPECT_EQ(SavedBoundValues(p), before);
        ASSERT_EQ(unmade.size(), made.size());
        EXPECT_TRUE(unmade == made) << "first difference at byte "
                                    << std::mismatch(unmade.begin(), unmade.end(), made.begin()).first - unmade.begin();
    }
}
