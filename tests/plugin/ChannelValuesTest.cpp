// The channels' key and value reads: key i's value and the controller's value at a time, as
// one float on float channels and as three on the others (rotations as Euler angles).
#include "plugin/common/VyxOrvKeyChannels.h"

#include "host/HostControl.h"
#include "plugin/common/ZVyxWarning.h"
#include "tests/plugin/PluginSceneTest.h"

#include "plugin/options/VyxOrvUserParams.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace
{
using namespace vyxplugins_200602;

struct ChannelValueRow
{
    const char* name;
    orvhost::SClass_ID super;
    uint32_t classA;
    std::function<void(orvhost::IKeyControl*)> fill;
    // Key 1's value and the value at tick 800 (half-way between keys at 0 and 1600): one float
    // or three; rotations in radians except evaluated on the TCB rotation channel (degrees).
    std::vector<float> key1, at800;
};

class ChannelValues : public vyxtest::PluginSceneTest
{
};

TEST_F(ChannelValues, KeysAndValuesByKind)
{
    using namespace orvhost;
    ZVyxWarning warnings(kExportLogName, kExportLogTitle, mModule, nullptr);
    warnings.Initialize();
    VyxOrvAnimation animation(GetCOREInterface(), nullptr, &warnings, *GetVyxOrvUserParams());
    const float quarter = 1.5707964f;
    const ChannelValueRow rows[] = {
        {"linear float", CTRL_FLOAT_CLASS_ID, 0x2001,
         [](IKeyControl* k) {
             k->SetNumKeys(2);
             ILinFloatKey a{{0, 0}, 1.0f}, b{{1600, 0}, 4.0f};
             k->SetKey(0, &a), k->SetKey(1, &b);
         },
         {4.0f}, {2.5f}},
        {"linear point3", CTRL_POSITION_CLASS_ID, 0x2002,
         [](IKeyControl* k) {
             k->SetNumKeys(2);
             ILinPoint3Key a{{0, 0}, Point3(1, 2, 3)}, b{{1600, 0}, Point3(-3, 6, 3)};
             k->SetKey(0, &a), k->SetKey(1, &b);
         },
         {-3, 6, 3}, {-1, 4, 3}},
        {"linear scale", CTRL_SCALE_CLASS_ID, 0x2004,
         [](IKeyControl* k) {
             k->SetNumKeys(2);
             ILinScaleKey a{{0, 0}, ScaleValue{Point3(1, 1, 1), Quat()}},
                 b{{1600, 0}, ScaleValue{Point3(3, 2, 0.5f), Quat()}};
             k->SetKey(0, &a), k->SetKey(1, &b);
         },
         {3, 2, 0.5f}, {2, 1.5f, 0.75f}},
        {"linear rotation", CTRL_ROTATION_CLASS_ID, 0x2003,
         [quarter](IKeyControl* k) {
             k->SetNumKeys(2);
             ILinRotKey a{{0, 0}, Quat()}, b{{1600, 0}, EulerToQuat(Point3(quarter, 0, 0))};
             k->SetKey(0, &a), k->SetKey(1, &b);
         },
         {quarter, 0, 0}, {quarter / 2, 0, 0}},
        {"bezier quaternion", CTRL_ROTATION_CLASS_ID, 0x2009,
         [quarter](IKeyControl* k) {
             k->SetNumKeys(2);
             IBezQuatKey a{{0, 0}, Quat()}, b{{1600, 0}, EulerToQuat(Point3(0, 0, quarter))};
             k->SetKey(0, &a), k->SetKey(1, &b);
         },
         {0, 0, quarter}, {0, 0, quarter / 2}},
        {"tcb rotation", CTRL_ROTATION_CLASS_ID, 0x442313,
         [](IKeyControl* k) {
             k->SetNumKeys(2);
             ITCBRotKey a{}, b{};
             b.time = 1600, b.val = AngAxis(Point3(0, 1, 0), 1.0f);
             k->SetKey(0, &a), k->SetKey(1, &b);
         },
         // The key's own turn: 1 rad about Y (the angle sign follows the host's angle-axis).
         {}, {}},
        {"tcb float", CTRL_FLOAT_CLASS_ID, 0x442311,
         [](IKeyControl* k) {
             k->SetNumKeys(2);
             ITCBFloatKey a{}, b{};
             a.time = 0, a.val = 2;
             b.time = 1600, b.val = 2;
             k->SetKey(0, &a), k->SetKey(1, &b);
         },
         {2.0f}, {2.0f}},
    };
    for (const ChannelValueRow& r : rows) {
        SCOPED_TRACE(r.name);
        auto controller = CreateControl(r.super, Class_ID{r.classA, 0});
        ASSERT_NE(controller, nullptr);
        r.fill(GetKeyControl(controller.get()));
        bool mustSample = false;
        std::unique_ptr<VyxOrvChannel> channel(animation.CreateChannel(controller.get(), mustSample));
        ASSERT_NE(channel, nullptr);
        const ZTime at800 = HostToZTime(800);
        float v[3] = {-7, -7, -7};
        if (channel->GetComponentCount() == 1) {
            EXPECT_FALSE(channel->GetKeyVector(1, v));
            EXPECT_FALSE(channel->EvaluateVector(at800, v));
            EXPECT_EQ(v[0], -7.0f); // untouched
            EXPECT_NEAR(channel->GetKeyFloat(1), r.key1[0], 1e-6);
            EXPECT_NEAR(channel->EvaluateFloat(at800), r.at800[0], 1e-5);
            continue;
        }
        EXPECT_EQ(channel->GetKeyFloat(1), 0.0f);
        EXPECT_EQ(channel->EvaluateFloat(at800), 0.0f);
        ASSERT_TRUE(channel->GetKeyVector(1, v));
        if (r.key1.empty()) {
            // The TCB key: a turn of 1 rad about Y alone, read in radians; evaluated at the key
            // in degrees (57.29578 per radian).
            EXPECT_NEAR(v[0], 0.0f, 1e-6);
            EXPECT_NEAR(std::fabs(v[1]), 1.0f, 1e-6);
            EXPECT_NEAR(v[2], 0.0f, 1e-6);
            float e[3];
            ASSERT_TRUE(channel->EvaluateVector(HostToZTime(1600), e));
            EXPECT_NEAR(e[1], v[1] * 57.29578f, 1e-3) << "degrees";
            continue;
        }
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(v[c], r.key1[size_t(c)], 1e-6) << c;
        ASSERT_TRUE(channel->EvaluateVector(at800, v));
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(v[c], r.at800[size_t(c)], 1e-5) << c;
    }
    warnings.Shutdown();
}
} // namespace
