/*
 * Exercises animation controllers: key kinds that must evaluate alike, sub-controller slots, keys
 * made by setting a value in animate mode, and the scene text that stores them. The first tests
 * build controllers in code through CreateControl and GetKeyControl; the later ones read text into
 * the shared host of GetCOREInterface, then sample nodes or dump the scene again. That host
 * outlives a single test, so the fixture resets it around each one. The tables of lines pin down
 * what the format accepts and refuses.
 */
#include "host/HostControl.h"
#include "host/OrvScene.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
using namespace orvhost;

class HostControl : public ::testing::Test
{
protected:
    // Resets before as well as after, because scene and animate mode live in the one host.
    // IntensityKeyedWhileAnimating, for one, turns the mode on and has no AnimateOff of its own.
    void SetUp() override { ResetHostForTests(); }
    void TearDown() override { ResetHostForTests(); }
};

// A float controller of the class with keys (time, value) and Bezier kinds (in, out).
std::shared_ptr<AnimControl> HostControlFloat(uint32_t classA, std::initializer_list<std::pair<TimeValue, float>> keys,
                                              int in = 0, int out = 0)
{
    auto c = CreateControl(CTRL_FLOAT_CLASS_ID, Class_ID{classA, 0});
    // The class must be one with keys: a class without them gives null here, and the result is
    // used unchecked.
    IKeyControl* k = GetKeyControl(c.get());
    k->SetNumKeys(int(keys.size()));
    int i = 0;
    for (auto [t, v] : keys) {
        // SetKey takes a pointer to the key, so the struct has to fit the class. Anything but
        // 0x2001 and 0x2007 is handed a TCB key, so a new key kind needs its own branch.
        if (classA == 0x2001) {
            ILinFloatKey key{{t, 0}, v};
            k->SetKey(i++, &key);
        } else if (classA == 0x2007) {
            IBezFloatKey key{{t, SetTanTypes(0, in, out)}, 0, 0, v, 0.3333f, 0.3333f};
            k->SetKey(i++, &key);
        } else {
            // The empty braces leave tension, continuity and bias at 0, the setting at which a TCB
            // curve is expected to match the smooth Bezier one.
            ITCBFloatKey key{};
            key.time = t, key.val = v;
            k->SetKey(i++, &key);
        }
    }
    return c;
}

// Five controllers share four keys and are compared in pairs: linear Bezier tangents against the
// linear class, TCB against smooth Bezier. The gaps of 800, 1600 and 800 ticks bring uneven
// spacing into the comparison.
TEST_F(HostControl, KeyKindsEvaluateConsistently)
{
    const std::initializer_list<std::pair<TimeValue, float>> keys = {{0, 0}, {800, 4}, {2400, 1}, {3200, 6}};
    auto linear = HostControlFloat(0x2001, keys);
    auto bezLinear = HostControlFloat(0x2007, keys, BEZKEY_LINEAR, BEZKEY_LINEAR);
    auto smooth = HostControlFloat(0x2007, keys, BEZKEY_SMOOTH, BEZKEY_SMOOTH);
    auto tcb = HostControlFloat(0x442311, keys);
    auto step = HostControlFloat(0x2007, keys, BEZKEY_STEP, BEZKEY_STEP);
    // Starts 160 ticks before the first key and ends 160 after the last, so the pairs must also
    // agree outside the keys.
    for (TimeValue t = -160; t <= 3360; t += 40) {
        EXPECT_NEAR(GetFloat(bezLinear.get(), t), GetFloat(linear.get(), t), 1e-5) << t;
        EXPECT_NEAR(GetFloat(tcb.get(), t), GetFloat(smooth.get(), t), 1e-4) << t;
    }
    // Hand values: linear halfway between 800 and 2400; step holds the key before.
    EXPECT_NEAR(GetFloat(linear.get(), 1600), 2.5f, 1e-6);
    // One tick before the key at 2400 the step still gives the 4 of the key at 800; on 2400 itself
    // it already gives 1.
    EXPECT_NEAR(GetFloat(step.get(), 2399), 4.0f, 1e-6);
    EXPECT_NEAR(GetFloat(step.get(), 2400), 1.0f, 1e-6);
    // The key interface reports the smooth slopes it evaluates with: the chord of the neighbours.
    IBezFloatKey k1{};
    GetKeyControl(smooth.get())->GetKey(1, &k1);
    // Key 1 lies between (0, 0) and (2400, 1), so its slope is 1 / 2400 per tick and its own value
    // of 4 does not enter. The in tangent has the opposite sign because it points back in time.
    EXPECT_NEAR(k1.outtan, (1.0f - 0.0f) / 2400.0f, 1e-7);
    EXPECT_NEAR(k1.intan, -(1.0f - 0.0f) / 2400.0f, 1e-7);
}

// Each key holds a turn from the key before it, not an absolute orientation. Turns of 0.5 and then
// 0.25 about Z give 0.5 + 0.25 = 0.75 at 1600 and 0.5 + 0.125 = 0.625 halfway; absolute keys would
// give 0.25 and 0.375.
TEST_F(HostControl, TcbRotationKeysAreRelative)
{
    auto c = CreateControl(CTRL_ROTATION_CLASS_ID, Class_ID{0x442313, 0});
    IKeyControl* k = GetKeyControl(c.get());
    k->SetNumKeys(2);
    ITCBRotKey a{}, b{};
    a.val = AngAxis(Point3(0, 0, 1), 0.5f);
    b.time = 1600, b.val = AngAxis(Point3(0, 0, 1), 0.25f);
    k->SetKey(0, &a), k->SetKey(1, &b);
    EXPECT_NEAR(QuatToEuler(GetRotation(c.get(), 1600)).z, 0.75f, 1e-5);
    EXPECT_NEAR(QuatToEuler(GetRotation(c.get(), 800)).z, 0.625f, 1e-5);
}

TEST_F(HostControl, SubControllersRefusedAndLocalComponents)
{
    Control tm;
    auto euler = CreateControl(CTRL_ROTATION_CLASS_ID, Class_ID{0x2012, 0});
    auto bezFloat = CreateControl(CTRL_FLOAT_CLASS_ID, Class_ID{0x2007, 0});
    // By super-class: a float controller is no rotation controller.
    EXPECT_FALSE(SetRotationController(&tm, bezFloat));
    EXPECT_TRUE(SetRotationController(&tm, euler));
    // For an XYZ rotation this is the Euler order, 0 here and 2 in the scene below with its "order
    // 2". After the swap to class 0x2009 it becomes 9.
    EXPECT_EQ(GetLocalRotationRep(&tm, 0), 0);
    EXPECT_TRUE(euler->SetSubController(0, bezFloat));
    euler->refuseSubControllers = true;
    EXPECT_FALSE(euler->SetSubController(1, CreateControl(CTRL_FLOAT_CLASS_ID, Class_ID{0x2007, 0})));
    tm.refuseSubControllers = true;
    EXPECT_FALSE(SetRotationController(&tm, CreateControl(CTRL_ROTATION_CLASS_ID, Class_ID{0x2009, 0})));
    // A refused install must leave the earlier controller in place. The pointer is still valid to
    // compare, as the local euler holds its own reference.
    EXPECT_EQ(GetRotationController(&tm), euler.get());
    tm.refuseSubControllers = false;
    EXPECT_TRUE(SetRotationController(&tm, CreateControl(CTRL_ROTATION_CLASS_ID, Class_ID{0x2009, 0})));
    EXPECT_EQ(GetLocalRotationRep(&tm, 0), 9);
    // A class without keys answers no key interface; an XYZ class of the wrong super-class is none.
    EXPECT_EQ(GetKeyControl(CreateControl(CTRL_SCALE_CLASS_ID, Class_ID{0x7777, 1}).get()), nullptr);
    EXPECT_EQ(CreateControl(CTRL_ROTATION_CLASS_ID, kPositionXYZClass), nullptr);
    EXPECT_EQ(CreateControl(0x10, Class_ID{0x2007, 0}), nullptr);
}

// SetIntensity has two paths. With animate mode off it writes the light's plain field and no
// controller appears; with it on, the first call creates the controller and each call adds a key
// at its time.
TEST_F(HostControl, IntensityKeyedWhileAnimating)
{
    GenLight light;
    SetIntensity(&light, 0, 0.5f);
    EXPECT_EQ(GetLightController(&light, kLightIntensity), nullptr);
    EXPECT_FLOAT_EQ(light.intensity, 0.5f);
    GetCOREInterface()->AnimateOn();
    SetIntensity(&light, 160, 2.0f);
    SetIntensity(&light, 320, 4.0f);
    AnimControl* c = GetLightController(&light, kLightIntensity);
    ASSERT_NE(c, nullptr);
    // Two calls, two keys: the earlier 0.5 does not become an extra key at time 0.
    EXPECT_EQ(GetKeyControl(c)->GetNumKeys(), 2);
    EXPECT_FLOAT_EQ(GetIntensity(&light, 160), 2.0f);
    EXPECT_FLOAT_EQ(GetIntensity(&light, 320), 4.0f);
}

// Canonical: dump gives these bytes back.
const char* kControlScene = R"(orvscene 1
fps 30
unit 1 1
app-id 1
range 0 16000
time 0
ambient 0 0 0
render 640 480
node "Animated" {
  controller 8197 0
  pos 0 0 0
  rot 0 0 0 1
  scale 1 1 1
  offset 0 0 0 0 0 0 1 1 1 1
  ctrl pos 36875 294616578 4293796746
  ctrl x 36867 8199 0
  key 0 5120 0 0.00100000005 1 0.5 0.5
  key 1600 5120 -0.00200000009 0.00200000009 3 0.5 0.5
  ctrl y 36867 8193 0
  key 0 0 1
  key 3200 0 -2
  ctrl z 36867 8199 0
  value 4
  ctrl rot 36876 8210 0
  order 2
  ctrl x 36867 8199 0
  value 0
  ctrl y 36867 8199 0
  value 0.5
  ctrl z 36867 8199 0
  value 0
  ctrl scale 36877 8208 0
  key 0 0 0 0 0 0 0 0 1 1 1 0 0 0 1 0.333299994 0.333299994 0.333299994 0.333299994 0.333299994 0.333299994
  ctrl vis 36867 4465425 0
  key 0 0 0 0 0 0 0 1
  key 4800 0 0 0 0 0 0 0
}
node "Cam" {
  controller 1310871312 1326265360
  pos 0 0 0
  rot 0 0 0 1
  scale 1 1 1
  camera 0.785398185 0 0 0 0 1 1000
  offset 0 0 0 0 0 0 1 1 1 1
  limbra 1
  ctrl roll 36867 8199 0
  value 0.200000003
  tdist 250
  ctrl fov 36867 8193 0
  key 0 0 0.785398185
  key 1600 0 1.20000005
}
node "Spot" {
  light 1 1 1 1 1 1 30 40
  offset 0 0 0 0 0 0 1 1 1 1
  ctrl color 36869 8209 0
  value 1 0.5 0.25
  ctrl intensity 36867 30720 1
  value 2
}
)";

// Compares the dump byte for byte, then samples the controllers to show that the values also
// reached the right slots. Floats in the text carry up to nine significant digits, enough to give
// a 32-bit float back exactly.
TEST_F(HostControl, ScenesWithControllersLoadAndDumpCanonically)
{
    std::string error;
    ASSERT_TRUE(ReadOrvScene(GetCOREInterface(), kControlScene, error)) << error;
    EXPECT_EQ(WriteOrvScene(GetCOREInterface()), kControlScene);
    INode* animated = GetCOREInterface()->FindNode("Animated");
    // Position X from its Bezier keys, Y linear halfway, Z a constant.
    const Point3 p = GetPoint3(GetPositionController(animated->GetTMController()), 1600);
    // 1600 is the time of the second X key, so the result is that key's 3 whatever the tangents. Y
    // falls from 1 to -2 over 3200 ticks, so halfway it is 1 - 1.5 = -0.5.
    EXPECT_FLOAT_EQ(p.x, 3.0f);
    EXPECT_FLOAT_EQ(p.y, -0.5f);
    EXPECT_FLOAT_EQ(p.z, 4.0f);
    EXPECT_EQ(GetLocalRotationRep(animated->GetTMController(), 0), 2);
    // The node's transform has to come from the position controller, not from the static "pos 0 0
    // 0" line of the same node.
    EXPECT_FLOAT_EQ(animated->GetNodeTM(1600).GetTrans().x, 3.0f);
    EXPECT_NEAR(GetVisibility(animated, 2400), 0.5f, 1e-5);
    INode* cam = GetCOREInterface()->FindNode("Cam");
    // The cast gives null unless the "limbra 1" line made the node's transform controller a
    // LimbraControl.
    auto* limbra = dynamic_cast<LimbraControl*>(cam->GetTMController());
    ASSERT_NE(limbra, nullptr);
    EXPECT_NE(limbra->GetInterface(kLimbraRigInterfaceId), nullptr);
    EXPECT_FLOAT_EQ(GetFOV(static_cast<GenCamera*>(cam->GetObjectRef()), 800), (0.785398185f + 1.2f) / 2);
    EXPECT_FLOAT_EQ(GetIntensity(static_cast<GenLight*>(GetCOREInterface()->FindNode("Spot")->GetObjectRef()), 0), 2.0f);
}

TEST_F(HostControl, HostileControllerLinesFailWithTheirLine)
{
    // The rows go into a node with a transform controller and a camera, so the roll slot exists
    // while a colour slot does not.
    const std::string head = "orvscene 1\nnode \"n\" {\n  controller 8197 0\n  camera 1 0 0 0 0 1 10\n";
    const struct
    {
        // A linear key is time, flags, value; Bezier keys put tangents before the value and
        // lengths after it. The two overflow rows sit just past their ranges: 2147483648 is 2^31,
        // one more than a signed 32-bit time holds, and 4294967296 is 2^32, one more than 32 bits
        // of flags hold.
        const char* lines;
        bool ok;
    } rows[] = {
        {"  ctrl pos 36875 8200 0\n  key 0 0 0 0 0 0 0 0 1 2 3 0 0 0 0 0 0\n", true},
        {"  key 0 0 1\n", false},                                          // no controller
        {"  ctrl pos 36867 8199 0\n", false},                              // float class in the position slot
        {"  ctrl pos 36875 8200 0\n  ctrl pos 36875 8200 0\n", false},     // slot taken
        {"  ctrl x 36867 8199 0\n", false},                                // no parent
        {"  ctrl wing 36867 8199 0\n", false},                             // unknown slot
        {"  ctrl roll 36867 8193 0\n  key 10 0 1\n  key 10 0 2\n", false}, // times not increasing
        {"  ctrl roll 36867 8193 0\n  key 10 0 1 2\n", false},             // field count
        {"  ctrl roll 36867 8193 0\n  key 10 0 nan\n", false},             // not finite
        {"  ctrl roll 36867 8193 0\n  key 2147483648 0 1\n", false},       // time past 32 bits
        {"  ctrl roll 36867 8193 0\n  key 0 4294967296 1\n", false},       // flags past 32 bits
        {"  ctrl roll 36867 8193 0\n  key 0 0 1\n  value 1\n", false},     // value of a keyed controller
        {"  ctrl roll 36867 1 2\n  key 0 0 1\n", false},                   // keys of a keyless controller
        {"  ctrl roll 36867 1 2\n  value 1 2\n", false},                   // value count
        {"  ctrl rot 36876 8201 0\n  order 1\n", false},                   // order of a non-Euler controller
        {"  ctrl pos 36875 294616578 4293796746\n  order 1\n", false},     // order of a position XYZ controller
        {"  ctrl pos 36875 294616578 4293796746\n  value 1 2 3\n", false}, // an XYZ controller has no value
        {"  ctrl pos 36875 294616578 4293796746\n  key 0 0 1 2 3\n", false}, // nor keys
        {"  ctrl color 36869 8209 0\n", false},                            // a camera has no colour
        {"  limbra 1\n  limbra 1\n", false},                               // twice
    };
    for (const auto& r : rows) {
        std::string text = head + r.lines + "}\n";
        std::string error;
        EXPECT_EQ(ReadOrvScene(GetCOREInterface(), text, error), r.ok) << r.lines;
        if (!r.ok) {
            EXPECT_EQ(error.rfind("line ", 0), 0u) << error;
        }
    }
    // The controller cap per node: at the cap, one past it.
    for (int n : {OrvControlLimits::kMaxControllers, OrvControlLimits::kMaxControllers + 1}) {
        std::string text = head + "  ctrl pos 36875 294616578 4293796746\n";
        // Starts at 1 because the position XYZ controller already counts as the first of the n.
        for (int i = 1; i < n; ++i)
            text += "  ctrl x 36867 8199 0\n";
        text += "}\n";
        std::string error;
        EXPECT_EQ(ReadOrvScene(GetCOREInterface(), text, error), n <= OrvControlLimits::kMaxControllers) << n;
    }
}

// Morph weights ("morphN") and attribute parameters ("caA.P") take controllers of their kind,
// inside the channels and parameters the node has.
TEST_F(HostControl, MorphAndAttributeSlotsStayInsideTheNode)
{
    // A triangle under a modifier stack with a morph modifier, plus one attribute block with a
    // float, a colour and a text parameter. In the slot names, ca0.1 means block 0, parameter 1,
    // the colour.
    const std::string head = "orvscene 1\nnode \"n\" {\n  controller 8197 0\n  trimesh 9 0\n  v 0 0 0\n  v 1 0 0\n"
                             "  v 0 1 0\n  f 0 1 0 1 2\n  derived\n  morph on\n  custattrib \"P\" 1 2\n"
                             "  param 0 float \"F\" 1\n  param 1 color \"C\" 0 0 0\n  param 2 string \"S\" \"x\"\n";
    const struct
    {
        const char* lines;
        bool ok;
    } rows[] = {
        {"  ctrl morph0 36867 8193 0\n  key 0 0 1\n", true},
        {"  ctrl morph99 36867 8193 0\n", true},                          // the last channel
        {"  ctrl morph100 36867 8193 0\n", false},                        // one past it
        {"  ctrl morph 36867 8193 0\n", false},                           // no channel number
        {"  ctrl morph0 36867 8193 0\n  ctrl morph0 36867 8193 0\n", false}, // taken
        {"  ctrl morph0 36869 8194 0\n", false},                          // a point controller
        {"  ctrl ca0.0 36867 8199 0\n", true},
        {"  ctrl ca0.1 36869 8209 0\n", true},                            // colour: a point controller
        {"  ctrl ca0.1 36867 8199 0\n", false},                           // colour: not a float one
        {"  ctrl ca0.2 36867 8199 0\n", false},                           // a text parameter
        {"  ctrl ca0.3 36867 8199 0\n", false},                           // one past the parameters
        {"  ctrl ca1.0 36867 8199 0\n", false},                           // one past the attributes
        {"  ctrl ca0 36867 8199 0\n", false},                             // no parameter
    };
    for (const auto& r : rows) {
        std::string error;
        EXPECT_EQ(ReadOrvScene(GetCOREInterface(), head + r.lines + "}\n", error), r.ok) << r.lines << error;
        if (!r.ok) {
            EXPECT_EQ(error.rfind("line ", 0), 0u) << error;
        }
    }
    // Written back in the same words.
    std::string error;
    const std::string keyed = head + "  ctrl morph7 36867 8193 0\n  key 0 0 1\n  ctrl ca0.1 36869 8209 0\n  value 1 2 3\n}\n";
    ASSERT_TRUE(ReadOrvScene(GetCOREInterface(), keyed, error)) << error;
    const std::string out = WriteOrvScene(GetCOREInterface());
    // Looks for the controller lines instead of comparing the whole text, because this head leaves
    // out header lines such as fps and range that a canonical dump contains.
    EXPECT_NE(out.find("  ctrl morph7 36867 8193 0\n  key 0 0 1\n  ctrl ca0.1 36869 8209 0\n  value 1 2 3\n"),
              std::string::npos)
        << out;
}
} // namespace

