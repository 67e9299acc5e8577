/*
 * Checks how VyxOrvAnimation carries animation between host controllers and ZFCurve objects, in
 * both directions. Each copying test fills a controller or some curves with keys, asks
 * CreateChannel for a channel on the controller, and hands that channel to a Copy method.
 * CreateChannel also reports through its second argument whether the keys can be copied one for
 * one or the motion must be sampled at a fixed step. Host times are in ticks, 4800 to the second,
 * so the 160 seen throughout is one step of 1/30 s. The last test is separate: it compares
 * GetTakeTransformCurves with the take's own curve lookup.
 */
#include "plugin/common/VyxOrvKeyChannels.h"

#include "host/HostControl.h"
#include "plugin/common/ZVyxWarning.h"
#include "plugin/options/VyxOrvUserParams.h"
#include "sdk/fcurve/ZFCurveNode.h"
#include "sdk/scene/ZVyxNode.h"
#include "sdk/scene/ZVyxTakeNode.h"
#include "tests/plugin/PluginSceneTest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

namespace
{
using namespace vyxplugins_200602;
using namespace vyxplugins_200602_ZFCurve;
using orvhost::AnimControl;
using orvhost::Class_ID;
using orvhost::Point3;
using orvhost::Quat;

class KeyChannels : public vyxtest::PluginSceneTest
{
protected:
    // mAnimation is handed a raw pointer to the warnings object, so the warnings are created and
    // initialized first.
    void SetUp() override
    {
        PluginSceneTest::SetUp();
        mHost = orvhost::GetCOREInterface();
        mWarnings = std::make_unique<ZVyxWarning>(kExportLogName, kExportLogTitle, mModule, nullptr);
        mWarnings->Initialize();
        // SamplingBoundAndRateRefuseAndNoteTheNode changes the sampling rate after this
        // construction and expects mAnimation to follow the change.
        mAnimation = std::make_unique<VyxOrvAnimation>(mHost, nullptr, mWarnings.get(), *GetVyxOrvUserParams());
    }
    void TearDown() override
    {
        // Reverse of SetUp: the animation goes while the warnings object it was given still
        // exists, and the warnings are shut down before they are freed.
        mAnimation.reset();
        mWarnings->Shutdown();
        mWarnings.reset();
        PluginSceneTest::TearDown();
    }
    orvhost::Interface* mHost = nullptr;
    // Declared before mAnimation so that, if TearDown does not get to reset them, member
    // destruction still removes the animation first.
    std::unique_ptr<ZVyxWarning> mWarnings;
    std::unique_ptr<VyxOrvAnimation> mAnimation;
};

// The controller's value at t as up to nine floats: a value, a point, or a rotation matrix.
std::vector<float> KeyChannelsValue(AnimControl* c, orvhost::TimeValue t)
{
    // The size of the result depends on the kind: one float, three for a point or scale, nine for
    // a rotation. KeyChannelsCurveValue returns the same layout, so the two vectors can be
    // compared index by index.
    switch (c->Kind()) {
    case orvhost::ValueKind::Float: return {orvhost::GetFloat(c, t)};
    case orvhost::ValueKind::Point3: {
        const Point3 p = orvhost::GetPoint3(c, t);
        return {p.x, p.y, p.z};
    }
    case orvhost::ValueKind::Scale: {
        // Only the three factors are compared; the quaternion that belongs to a ScaleValue is left
        // out, and the curves have no component for it.
        const Point3 p = orvhost::GetScale(c, t).s;
        return {p.x, p.y, p.z};
    }
    // Rotations are compared as matrices because q and -q are the same rotation, and so are
    // different Euler triples; comparing those numbers directly would report false differences.
    default: {
        orvhost::Matrix3 m;
        orvhost::GetRotation(c, t).MakeMatrix(m);
        std::vector<float> out;
        for (int r = 0; r < 3; ++r)
            for (int k = 0; k < 3; ++k)
                out.push_back(m.m[r][k]);
        return out;
    }
    }
}

// The curves' values at t in the controller's units (rotations from Euler degrees).
std::vector<float> KeyChannelsCurveValue(AnimControl* c, ZFCurve** curves, int count, orvhost::TimeValue t)
{
    const ZTime time = HostToZTime(t);
    std::vector<float> v;
    for (int i = 0; i < count; ++i)
        v.push_back(float(curves[i]->Evaluate(time)));
    // Floats, points and scales are stored in the curves in the controller's own units. Only a
    // rotation goes on to the conversion below, which reads v[0] to v[2] and so needs count to be
    // 3.
    if (c->Kind() != orvhost::ValueKind::Rotation) return v;
    // The curves hold degrees and EulerToQuat takes radians, hence the factor pi/180: 90 becomes
    // about 1.5708.
    const Quat q = orvhost::EulerToQuat(Point3(float(v[0] * 0.017453292519943295), float(v[1] * 0.017453292519943295),
                                               float(v[2] * 0.017453292519943295)));
    orvhost::Matrix3 m;
    q.MakeMatrix(m);
    std::vector<float> out;
    for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 3; ++k)
            out.push_back(m.m[r][k]);
    return out;
}

// One controller class with its keys and what the copy to curves must give. The controller is
// created from super and Class_ID{classA, 0}.
struct KeyChannelRow
{
    const char* name;
    orvhost::SClass_ID super;
    uint32_t classA;
    // The answer expected from CreateChannel: true when the keys cannot be taken over one for one.
    bool sampled;
    // Key 1 of the first curve after the copy.
    int interpolation;
    int tangentMode; // -1: not checked
    // Values leaving the key. The slope is per second while the host's tangents are per tick, so a
    // host tangent of 0.002 is expected as 0.002 * 4800 = 9.6.
    float rightSlope, rightWeight; // NaN: not checked
    // The curves follow the host between keys too (else at key times only).
    bool curvesEverywhere;
    // Writes the host keys. The test relies on a first key at 0, at least two keys, and a last key
    // on a multiple of 160.
    std::function<void(orvhost::IKeyControl*)> fill;
};

// NaN compares unequal even to itself, so this mark has to be tested with std::isnan and not with
// ==.
constexpr float kNoCheck = NAN;

// Copies each row's keys to curves, then from the curves into a new controller of the same class,
// and compares both results with the source at steps of 160 ticks.
TEST_F(KeyChannels, HostKeysToCurvesAndBackOverEveryClass)
{
    using namespace orvhost;
    // Marks both the incoming and outgoing tangent as user-set; without these flags the tangent
    // values written in the Bezier rows would not be the ones that shape the curve.
    const uint32_t user = SetTanTypes(0, BEZKEY_USER, BEZKEY_USER);
    const KeyChannelRow rows[] = {
        {"linear float", CTRL_FLOAT_CLASS_ID, 0x2001, false, KFCURVE_INTERPOLATION_LINEAR, -1, kNoCheck, kNoCheck, true,
         [](IKeyControl* k) {
             k->SetNumKeys(3);
             ILinFloatKey a{{0, 0}, 1.0f}, b{{1600, 0}, 4.0f}, c{{3200, 0}, -2.0f};
             k->SetKey(0, &a), k->SetKey(1, &b), k->SetKey(2, &c);
         }},
        {"linear point3", CTRL_POSITION_CLASS_ID, 0x2002, false, KFCURVE_INTERPOLATION_LINEAR, -1, kNoCheck, kNoCheck,
         true,
         [](IKeyControl* k) {
             k->SetNumKeys(2);
             ILinPoint3Key a{{0, 0}, Point3(1, 2, 3)}, b{{3200, 0}, Point3(-4, 5, 0)};
             k->SetKey(0, &a), k->SetKey(1, &b);
         }},
        {"linear rotation", CTRL_ROTATION_CLASS_ID, 0x2003, true, KFCURVE_INTERPOLATION_LINEAR, -1, kNoCheck, kNoCheck,
         false,
         [](IKeyControl* k) {
             // Blending two quaternions does not move each Euler angle linearly, so two linear
             // keys in the curves would leave the host's path. The row therefore expects sampling:
             // 3200 / 160 + 1 = 21 keys.
             k->SetNumKeys(2);
             ILinRotKey a{{0, 0}, Quat()}, b{{3200, 0}, EulerToQuat(Point3(1.0f, 0.5f, -0.25f))};
             k->SetKey(0, &a), k->SetKey(1, &b);
         }},
        {"linear scale", CTRL_SCALE_CLASS_ID, 0x2004, false, KFCURVE_INTERPOLATION_LINEAR, -1, kNoCheck, kNoCheck, true,
         [](IKeyControl* k) {
             k->SetNumKeys(2);
             ILinScaleKey a{{0, 0}, ScaleValue{Point3(1, 1, 1), Quat()}}, b{{1600, 0}, ScaleValue{Point3(2, 3, 0.5f), Quat()}};
             k->SetKey(0, &a), k->SetKey(1, &b);
         }},
        {"bezier float", CTRL_FLOAT_CLASS_ID, 0x2007, false, KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_USER,
         0.002f * 4800, 0.5f, true,
         [user](IKeyControl* k) {
             k->SetNumKeys(3);
             IBezFloatKey a{{0, user}, 0, 0.001f, 1.0f, 0.5f, 0.5f};
             // This is the key the row checks: its outgoing tangent of 0.002 per tick must read
             // 9.6 per second, and its outgoing length of 0.5 must arrive as the right weight.
             IBezFloatKey b{{1600, user}, -0.002f, 0.002f, 3.0f, 0.5f, 0.5f};
             IBezFloatKey c{{3200, user}, 0.0f, 0.0f, 2.0f, 0.5f, 0.5f};
             k->SetKey(0, &a), k->SetKey(1, &b), k->SetKey(2, &c);
         }},
        {"bezier point3", CTRL_POSITION_CLASS_ID, 0x2008, false, KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_USER,
         0.003f * 4800, kNoCheck, true,
         [user](IKeyControl* k) {
             k->SetNumKeys(2);
             const Point3 third(0.3333f, 0.3333f, 0.3333f);
             IBezPoint3Key a{{0, user}, Point3(), Point3(0.001f, 0, -0.001f), Point3(0, 1, 2), third, third};
             // Only X has a slope here, and X is the first curve, the one whose key 1 is checked:
             // 0.003 * 4800 = 14.4.
             IBezPoint3Key b{{1600, user}, Point3(-0.003f, 0, 0), Point3(0.003f, 0, 0), Point3(4, 1, 0), third, third};
             k->SetKey(0, &a), k->SetKey(1, &b);
         }},
        {"bezier quaternion", CTRL_ROTATION_CLASS_ID, 0x2009, false, KFCURVE_INTERPOLATION_CUBIC,
         KFCURVE_TANGEANT_BREAK, 0.0f, kNoCheck, false,
         [](IKeyControl* k) {
             k->SetNumKeys(2);
             // Turns about X alone. The curves are checked at multiples of 1600, which includes
             // tick 1600, halfway between these keys; there both sides pass 45 degrees. A turn
             // about several axes could differ at that point.
             IBezQuatKey a{{0, 0}, Quat()}, b{{3200, 0}, EulerToQuat(Point3(1.5707964f, 0, 0))};
             k->SetKey(0, &a), k->SetKey(1, &b);
         }},
        {"bezier scale", CTRL_SCALE_CLASS_ID, 0x2010, false, KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_USER,
         0.0005f * 4800, kNoCheck, true,
         [user](IKeyControl* k) {
             k->SetNumKeys(2);
             const Point3 third(0.3333f, 0.3333f, 0.3333f);
             IBezScaleKey a{{0, user}, Point3(), Point3(0.0005f, 0, 0), ScaleValue{Point3(1, 1, 1), Quat()}, third, third};
             IBezScaleKey b{{1600, user}, Point3(-0.0005f, 0, 0), Point3(0.0005f, 0, 0),
                            ScaleValue{Point3(2, 1, 3), Quat()}, third, third};
             k->SetKey(0, &a), k->SetKey(1, &b);
         }},
        {"tcb float", CTRL_FLOAT_CLASS_ID, 0x442311, true, KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_AUTO, kNoCheck,
         kNoCheck, false,
         [](IKeyControl* k) {
             k->SetNumKeys(3);
             // Fields not assigned below keep their defaults. The middle key gets a tension so
             // that the motion differs from a plain smooth curve and the samples have something to
             // reproduce.
             ITCBFloatKey a{}, b{}, c{};
             a.time = 0, a.val = 0;
             b.time = 1600, b.val = 10, b.tens = 0.5f;
             c.time = 3200, c.val = 5;
             k->SetKey(0, &a), k->SetKey(1, &b), k->SetKey(2, &c);
         }},
        {"tcb point3", CTRL_POSITION_CLASS_ID, 0x442312, true, KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_AUTO,
         kNoCheck, kNoCheck, false,
         [](IKeyControl* k) {
             k->SetNumKeys(3);
             ITCBPoint3Key a{}, b{}, c{};
             a.time = 0, a.val = Point3(0, 0, 0);
             b.time = 1600, b.val = Point3(5, -5, 1), b.cont = 0.3f;
             c.time = 3200, c.val = Point3(10, 0, 2);
             k->SetKey(0, &a), k->SetKey(1, &b), k->SetKey(2, &c);
         }},
        {"tcb rotation", CTRL_ROTATION_CLASS_ID, 0x442313, true, KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_AUTO,
         kNoCheck, kNoCheck, false,
         [](IKeyControl* k) {
             k->SetNumKeys(3);
             ITCBRotKey a{}, b{}, c{};
             a.time = 0;
             // The keys turn about different axes, so more than one Euler curve has to move and a
             // mix-up between the curves would show.
             b.time = 1600, b.val = AngAxis(Point3(0, 0, 1), 0.8f);
             c.time = 3200, c.val = AngAxis(Point3(1, 0, 0), 0.6f);
             k->SetKey(0, &a), k->SetKey(1, &b), k->SetKey(2, &c);
         }},
        {"tcb scale", CTRL_SCALE_CLASS_ID, 0x442315, true, KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_AUTO, kNoCheck,
         kNoCheck, false,
         [](IKeyControl* k) {
             k->SetNumKeys(2);
             ITCBScaleKey a{}, b{};
             a.time = 0, a.val.s = Point3(1, 1, 1);
             b.time = 3200, b.val.s = Point3(2, 0.5f, 1);
             k->SetKey(0, &a), k->SetKey(1, &b);
         }},
    };
    for (const KeyChannelRow& r : rows) {
        SCOPED_TRACE(r.name);
        auto source = CreateControl(r.super, Class_ID{r.classA, 0});
        ASSERT_TRUE(source);
        r.fill(GetKeyControl(source.get()));
        // Output of CreateChannel, passed on to the copy so that the copy follows the channel's
        // own answer.
        bool sample = false;
        std::unique_ptr<VyxOrvChannel> channel(mAnimation->CreateChannel(source.get(), sample));
        ASSERT_TRUE(channel);
        EXPECT_EQ(sample, r.sampled);
        const int count = channel->GetComponentCount();
        ZFCurve curveStore[3];
        ZFCurve* curves[3] = {&curveStore[0], &curveStore[1], &curveStore[2]};
        // A controller with one component uses the single-curve call; the others use the call that
        // takes an array of three curves.
        const int written = count == 1 ? mAnimation->CopyControllerToCurve(curves[0], channel.get(), sample)
                                       : mAnimation->CopyControllerToCurves(curves, channel.get(), sample);
        const int hostKeys = GetKeyControl(source.get())->GetNumKeys();
        // The channel is indexed by host keys, not by samples, so the last index comes from the
        // host's key count even when the copy was sampled.
        const orvhost::TimeValue end = ZTimeToHost(channel->GetKeyTime(hostKeys - 1));
        // Sampling writes both ends of the span, hence the + 1: keys from 0 to 3200 give 21. A
        // direct copy writes one curve key for each host key.
        EXPECT_EQ(written, sample ? end / 160 + 1 : hostKeys);
        // In a direct copy this is the host's second key; in a sampled one it is the sample at
        // tick 160, long before the host's second key.
        const ZFCurveKey k1 = curves[0]->KeyGet(1);
        EXPECT_EQ(k1.GetInterpolation(), r.interpolation);
        if (r.tangentMode >= 0) {
            EXPECT_EQ(k1.GetTangentMode(), r.tangentMode);
        }
        if (!std::isnan(r.rightSlope)) {
            EXPECT_NEAR(k1.GetDataFloat(0), r.rightSlope, 1e-4);
        }
        if (!std::isnan(r.rightWeight)) {
            EXPECT_NEAR(k1.GetDataDouble(ZFCurveKey::RightWeight), r.rightWeight, 2e-4);
        }

        // A new, empty controller, so whatever it plays back can only have come from the curves.
        auto back = CreateControl(r.super, Class_ID{r.classA, 0});
        // The same flag variable is passed again, so the check inside the loop below reads what
        // this second call leaves in it, not the answer for the source.
        std::unique_ptr<VyxOrvChannel> backChannel(mAnimation->CreateChannel(back.get(), sample));
        if (count == 1)
            mAnimation->CopyCurveToController(curves[0], backChannel.get());
        else
            mAnimation->CopyCurvesToController(curves, backChannel.get());
        // The step equals the sampling step, so a sampled curve is compared exactly on its keys
        // and not between them.
        for (orvhost::TimeValue t = 0; t <= end; t += 160) {
            const std::vector<float> want = KeyChannelsValue(source.get(), t);
            const std::vector<float> got = KeyChannelsValue(back.get(), t);
            const bool atKey = t % 1600 == 0;
            const std::vector<float> curve = KeyChannelsCurveValue(source.get(), curves, count, t);
            for (size_t i = 0; i < want.size(); ++i) {
                EXPECT_NEAR(got[i], want[i], 1e-4) << "t " << t << " component " << i;
                // The trip back has to match at each step, but a curve that was copied key by key
                // without following the host in between is held to it only at multiples of 1600.
                if (r.curvesEverywhere || sample || atKey) {
                    EXPECT_NEAR(curve[i], want[i], 1e-4) << "curve, t " << t << " component " << i;
                }
            }
        }
    }
}

// Pins down the Euler numbers themselves, which the matrix comparison above cannot do: (90, 0, 0)
// and (-90, 180, 180) are the same rotation.
TEST_F(KeyChannels, BezierQuaternionOfNinetyAboutXReadsNinetyZeroZero)
{
    auto c = orvhost::CreateControl(orvhost::CTRL_ROTATION_CLASS_ID, Class_ID{0x2009, 0});
    orvhost::IKeyControl* k = orvhost::GetKeyControl(c.get());
    k->SetNumKeys(1);
    orvhost::IBezQuatKey key{{0, 0}, orvhost::QuatFromAngAxis(orvhost::AngAxis(Point3(1, 0, 0), 1.5707963f))};
    k->SetKey(0, &key);
    bool sample = false;
    std::unique_ptr<VyxOrvChannel> channel(mAnimation->CreateChannel(c.get(), sample));
    ZFCurve x, y, z;
    ZFCurve* curves[3] = {&x, &y, &z};
    ASSERT_EQ(mAnimation->CopyControllerToCurves(curves, channel.get(), false), 1);
    EXPECT_NEAR(x.KeyGetValue(0), 90.0f, 1e-4);
    EXPECT_NEAR(y.KeyGetValue(0), 0.0f, 1e-4);
    EXPECT_NEAR(z.KeyGetValue(0), 0.0f, 1e-4);
}

// Host Bezier float keys of given tangent kinds (in, out per key).
std::shared_ptr<AnimControl> KeyChannelsBezier(std::initializer_list<std::pair<int, int>> kinds)
{
    auto c = orvhost::CreateControl(orvhost::CTRL_FLOAT_CLASS_ID, Class_ID{0x2007, 0});
    orvhost::IKeyControl* k = orvhost::GetKeyControl(c.get());
    k->SetNumKeys(int(kinds.size()));
    int i = 0;
    for (auto [in, out] : kinds) {
        orvhost::IBezFloatKey key{};
        key.time = i * 1600;
        // Alternates 0, 1, 0 so that neighbouring keys differ and no segment is flat.
        key.val = float(i % 2);
        key.flags = orvhost::SetTanTypes(0, in, out);
        key.inLength = key.outLength = 0.3333f;
        k->SetKey(i++, &key);
    }
    return c;
}

// What counts is each segment: the outgoing kind of one key together with the incoming kind of the
// next. The last key's outgoing kind starts no segment, so kind 3 there changes nothing, while on
// an earlier key it forces sampling.
TEST_F(KeyChannels, MustBeSampledByTangentKinds)
{
    const struct
    {
        const char* name;
        // These lists live as long as rows because they are written in its initializer. A row
        // copied to somewhere that outlives rows would refer to freed arrays.
        std::initializer_list<std::pair<int, int>> kinds;
        bool sampled;
    } rows[] = {
        {"smooth out before a linear in", {{0, 0}, {1, 0}}, true},
        {"linear out before a linear in", {{1, 1}, {1, 1}}, false},
        {"smooth out before a smooth in", {{0, 0}, {0, 0}}, false},
        {"kind 3 on the last key only", {{0, 0}, {0, 3}}, false},
        {"kind 3 before the last key", {{0, 3}, {0, 0}}, true},
        {"kind 4 before the last key", {{5, 4}, {5, 5}, {5, 5}}, true},
    };
    for (const auto& r : rows) {
        auto c = KeyChannelsBezier(r.kinds);
        bool sample = false;
        std::unique_ptr<VyxOrvChannel> channel(mAnimation->CreateChannel(c.get(), sample));
        ASSERT_TRUE(channel) << r.name;
        EXPECT_EQ(sample, r.sampled) << r.name;
    }
}

// The classes that share another's key records read as that one does; controllers without
// key records of a known class have no channel.
TEST_F(KeyChannels, SharedKeyRecordsAndClassesWithoutChannel)
{
    using namespace orvhost;
    IBezPoint3Key bez{};
    bez.time = 1600, bez.val = Point3(1, -2, 3);
    ITCBPoint3Key tcb{};
    tcb.time = 1600, tcb.val = Point3(4, 5, -6);
    const struct
    {
        SClass_ID super;
        Class_ID id;
        // The record must be of the type that the class in the same row reads, since SetKey
        // receives it only as a plain IKey pointer.
        IKey* key1; // null: no channel
        bool sampled;
        Point3 value;
    } rows[] = {
        {CTRL_POSITION_CLASS_ID, {0x200A, 0}, &bez, false, bez.val},
        {CTRL_POINT3_CLASS_ID, {0x2011, 0}, &bez, false, bez.val},
        {CTRL_POSITION_CLASS_ID, {0x442314, 0}, &tcb, true, tcb.val},
        {CTRL_FLOAT_CLASS_ID, {0x2007, 1}, nullptr, false, {}}, // a class of its own: no keys
        {CTRL_FLOAT_CLASS_ID, {0x2005, 0}, nullptr, false, {}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << std::hex << r.id.a << " " << r.id.b);
        auto c = CreateControl(r.super, r.id);
        ASSERT_TRUE(c);
        // The rows with a null key1 rely on GetKeyControl answering null here; otherwise SetKey
        // would be handed the null record.
        if (IKeyControl* k = GetKeyControl(c.get())) {
            k->SetNumKeys(2);
            k->SetKey(1, r.key1);
        }
        bool sample = false;
        const std::unique_ptr<VyxOrvChannel> channel = mAnimation->CreateChannel(c.get(), sample);
        EXPECT_EQ(sample, r.sampled);
        if (!r.key1) {
            EXPECT_FALSE(channel);
            continue;
        }
        ASSERT_TRUE(channel);
        float v[3] = {};
        ASSERT_TRUE(channel->GetKeyVector(1, v));
        // Compared exactly: positions pass from the key record to the channel without any change
        // of units.
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(v[i], r.value[i]) << i;
    }
}

// The keys lie 90 ticks apart, less than the step of 160. The copy must answer 0 and also leave
// the curve's earlier content in place.
TEST_F(KeyChannels, SamplingKeysLessThanAStepApartWritesNothing)
{
    auto c = orvhost::CreateControl(orvhost::CTRL_FLOAT_CLASS_ID, Class_ID{0x442311, 0});
    orvhost::IKeyControl* k = orvhost::GetKeyControl(c.get());
    k->SetNumKeys(2);
    orvhost::ITCBFloatKey a{}, b{};
    a.time = 10, b.time = 100, b.val = 1;
    k->SetKey(0, &a), k->SetKey(1, &b);
    bool sample = false;
    std::unique_ptr<VyxOrvChannel> channel(mAnimation->CreateChannel(c.get(), sample));
    ZFCurve curve;
    // A key from before the copy, there to reveal a copy that clears the curve first and only then
    // finds nothing to write.
    curve.KeyAppendFast(ZTime(0), 7.0f);
    EXPECT_EQ(mAnimation->CopyControllerToCurve(&curve, channel.get(), true), 0);
    EXPECT_EQ(curve.KeyGetCount(), 1);
}

// A direct copy needs key i at the same time in all three curves. Here that fails, so the
// controller must be filled with samples over the whole keyed span.
TEST_F(KeyChannels, CurvesNotSharingKeyTimesAreSampledIntoTheController)
{
    // X keyed at 0, 1 and 2 s, Y at 0.5 s only, Z without keys: key i of Y and Z does not exist.
    ZFCurve x, y, z;
    const ZTime s1 = HostToZTime(4800), s2 = HostToZTime(9600);
    x.KeyAppendFast(ZTime(0), 0.0f);
    x.KeyAppendFast(s1, 3.0f);
    x.KeyAppendFast(s2, 1.0f);
    y.KeyAppendFast(HostToZTime(2400), 5.0f);
    // Without keys the curve keeps this constant, which has to reach every sampled key of the
    // controller.
    z.SetValue(2.0f);
    ZFCurve* curves[3] = {&x, &y, &z};
    auto c = orvhost::CreateControl(orvhost::CTRL_POSITION_CLASS_ID, Class_ID{0x2008, 0});
    bool sample = false;
    std::unique_ptr<VyxOrvChannel> channel(mAnimation->CreateChannel(c.get(), sample));
    mAnimation->CopyCurvesToController(curves, channel.get());
    // From 0 to 9600 in steps of 160, both ends included: 9600 / 160 + 1 = 61.
    EXPECT_EQ(orvhost::GetKeyControl(c.get())->GetNumKeys(), 61);
    for (orvhost::TimeValue t = 0; t <= 9600; t += 160) {
        const Point3 p = orvhost::GetPoint3(c.get(), t);
        const ZTime time = HostToZTime(t);
        EXPECT_NEAR(p.x, x.Evaluate(time), 1e-4) << t;
        // A curve with a single key holds its value before and after it, so Y is 5 even at time 0.
        EXPECT_NEAR(p.y, 5.0f, 1e-4) << t;
        EXPECT_NEAR(p.z, 2.0f, 1e-4) << t;
    }
}

// GetSamplingStep refuses a span with too many samples and a rate that is not above zero. The
// refusals are logged under the current node.
TEST_F(KeyChannels, SamplingBoundAndRateRefuseAndNoteTheNode)
{
    VyxOrvUserParams* params = GetVyxOrvUserParams();
    ZVyxNode* node = mManager->CreateNode("Sampled");
    mAnimation->SetCurrentNode(node);
    ZTime step;
    step.SetSeconds(1.0 / 30.0);
    const struct
    {
        const char* name;
        double rate;
        // A span of n steps has n + 1 samples, as both ends count. So kMaxSamplesPerRun - 1 steps
        // just fit, and kMaxSamplesPerRun steps are one sample too many.
        int64_t stopSteps; // the span in steps of 1/30 s
        bool ok;
    } rows[] = {
        {"at the cap", 30.0, kMaxSamplesPerRun - 1, true},
        {"one past the cap", 30.0, kMaxSamplesPerRun, false},
        {"rate zero", 0.0, 10, false},
        {"rate below zero", -30.0, 10, false},
    };
    for (const auto& r : rows) {
        params->SetNumber(kExportSamplingRate, r.rate);
        ZTime got;
        EXPECT_EQ(mAnimation->GetSamplingStep(ZTime(0), step * r.stopSteps, got), r.ok) << r.name;
    }
    // Set again because the last row left the rate at -30.
    params->SetNumber(kExportSamplingRate, 0.0);
    // A sampled copy at rate 0 leaves the curve as it was.
    auto c = orvhost::CreateControl(orvhost::CTRL_FLOAT_CLASS_ID, Class_ID{0x442311, 0});
    orvhost::IKeyControl* k = orvhost::GetKeyControl(c.get());
    k->SetNumKeys(2);
    orvhost::ITCBFloatKey a{}, b{};
    b.time = 4800;
    k->SetKey(0, &a), k->SetKey(1, &b);
    bool sample = false;
    std::unique_ptr<VyxOrvChannel> channel(mAnimation->CreateChannel(c.get(), sample));
    ZFCurve curve;
    curve.KeyAppendFast(ZTime(0), 7.0f);
    EXPECT_EQ(mAnimation->CopyControllerToCurve(&curve, channel.get(), true), 0);
    // Asserted, not just expected, because the next line reads key 0.
    ASSERT_EQ(curve.KeyGetCount(), 1);
    EXPECT_EQ(curve.KeyGetValue(0), 7.0f);
    // The node is noted once under "Resampling FCurves".
    EXPECT_EQ(mWarnings->GetEntry(eWarningResampling)->GetDetailCount(), 1);
}

// The nine transform curves are the ones the take's accessors find (at each level the first match
// in pre-order), in trees where an earlier or deeper channel of a name, or one of the type, comes
// first, and where a whole "Transform" stands earlier with only one curve.
TEST_F(KeyChannels, TakeTransformCurvesAsTheAccessorsFindThem)
{
    // Makes a leaf that carries a curve. The cast on the null pointer picks the Create overload
    // that takes a ZDataType, as a bare nullptr would also fit the one taking a type name.
    auto component = [](const char* name) {
        ZFCurveNode* node = ZFCurveNode::Create(name, static_cast<ZDataType*>(nullptr));
        node->SetFCurve(ZFCurve::Create());
        return node;
    };
    // Adds the first so many axes in the order X, Y, Z; with components = 1 only X is made. The
    // channel node itself gets no curve, which the check at the end of the test relies on.
    auto channel = [&](const char* name, const char* type, int components) {
        ZFCurveNode* node = ZFCurveNode::Create(name, type);
        for (const char* axis : {"X", "Y", "Z"})
            if (components-- > 0) node->Add(component(axis));
        return node;
    };
    // eShapes is the loop's end and must stay last.
    enum Shape { ePlain, eEarlierScaling, eTranslationByType, eDeeperY, eEarlierTransform, eShapes };
    // What GetLclTranslationX() ... GetLclScalingZ() ask for.
    const char* const channels[3] = {"T", "R", "S"};
    const char* const axes[3] = {"X", "Y", "Z"};
    for (int shape = ePlain; shape < eShapes; ++shape) {
        SCOPED_TRACE(shape);
        // A new node for each shape, so that nodes added for one shape cannot affect the next.
        ZVyxTakeNode* take = mManager->CreateNode("N")->GetDefaultTakeNode();
        ZFCurveNode* root = take->GetCurveNode();
        ZFCurveNode* transform = root->FindByPath("Transform");
        ASSERT_NE(transform, nullptr);
        ZFCurveNode* expected = nullptr; // the node whose X curve must be found, where the shape moves it
        // Index into the nine curves, three for each channel in the order of channels, then by
        // axis: 6 is "S" X and 1 is "T" Y. It stays -1 when the shape moves nothing.
        int moved = -1;
        switch (shape) {
        case eEarlierScaling: { // "Aux" sorts before "R", "S" and "T"
            ZFCurveNode* aux = ZFCurveNode::Create("Aux", static_cast<ZDataType*>(nullptr));
            aux->Add(expected = channel("S", nullptr, 3));
            transform->AddSorted(aux);
            moved = 6;
            break;
        }
        case eTranslationByType:
            // "Move" sorts before "R", "S" and "T" and matches by its type alone, so it must be
            // chosen over the later channel that has the right name.
            transform->AddSorted(expected = channel("Move", "Lcl Translation", 3));
            moved = 0;
            break;
        case eDeeperY: { // "W" sorts before "X": its "Y" comes before the channel's own
            ZFCurveNode* w = ZFCurveNode::Create("W", static_cast<ZDataType*>(nullptr));
            w->Add(expected = component("Y"));
            transform->FindByPath("T")->AddSorted(w);
            moved = 1;
            break;
        }
        case eEarlierTransform: {
            ZFCurveNode* aux = ZFCurveNode::Create("Aux", static_cast<ZDataType*>(nullptr));
            ZFCurveNode* early = ZFCurveNode::Create("Transform", static_cast<ZDataType*>(nullptr));
            // This earlier "Transform" wins although it holds only the X of "T". The search does
            // not fall back to the full one behind it, so the other eight curves must be null.
            early->Add(expected = channel("T", nullptr, 1));
            aux->Add(early);
            root->AddSorted(aux);
            moved = 0;
            break;
        }
        default: break;
        }
        // Left uninitialized: GetTakeTransformCurves has to write each of the nine entries, with
        // null where there is no curve.
        ZFCurve* curves[9];
        GetTakeTransformCurves(take, curves);
        for (int i = 0; i < 9; ++i) {
            ZFCurve* answer = take->GetCurve("Transform", channels[i / 3], axes[i % 3]);
            EXPECT_EQ(curves[i], answer) << i;
            EXPECT_EQ(answer == nullptr, shape == eEarlierTransform && i > 0) << i;
        }
        if (moved >= 0) {
            // expected is either a leaf with its own curve, as in eDeeperY, or a channel without
            // one, whose first child is the X leaf.
            ZFCurveNode* holder = expected->GetFCurve() ? expected : expected->Get(0);
            EXPECT_EQ(curves[moved], holder->GetFCurve());
        }
    }
}
} // namespace
