/*
 * Evaluates animation controllers at a tick, writes values back into them, and turns them into
 * scene file lines and back. CreateControl picks one of three classes by super-class and class id;
 * the typed getters check a controller's kind before they hand GetValue an untyped pointer. Node,
 * camera and light functions prefer a controller where one is set and otherwise use the plain
 * field. The host's animate mode decides whether a set value becomes a constant or a new key.
 * WriteNodeControllers emits lines in an order that OrvControlReader::Line depends on.
 */
#include "host/HostControl.h"
#include "host/HostCustAttrib.h"
#include "host/HostModifiers.h"

#include "host/OrvTextInternal.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <type_traits>

namespace orvhost
{
// ---------------------------------------------------------------------------------------------
// Rotations
void AngAxis::Set(const Quat& q)
{
    // The length is divided out below, so the quaternion need not be a unit one. An all-zero one
    // is divided by 1 and ends with a zero axis, which QuatFromAngAxis turns into the identity.
    double n = std::sqrt(double(q.x) * q.x + double(q.y) * q.y + double(q.z) * q.z + double(q.w) * q.w);
    if (n <= 0) n = 1;
    // Rounding can push w just past 1, where acos gives NaN; hence the clamp. For (0, 0, 0.7071,
    // 0.7071), w is 0.7071, the angle 2 * acos(w) = pi/2, s = 0.7071 and the axis (0, 0, 1).
    double w = std::clamp(q.w / n, -1.0, 1.0);
    double s = std::sqrt(std::max(0.0, 1.0 - w * w));
    angle = float(2.0 * std::acos(w));
    // s is the sine of half the angle. Near zero the axis cannot be told from rounding noise, and
    // dividing by s would blow up; the rotation is then none or a full turn, so angle 0 about z
    // stands for both.
    if (s < 1e-9) {
        axis = Point3(0, 0, 1);
        angle = 0;
        return;
    }
    axis = Point3(float(q.x / n / s), float(q.y / n / s), float(q.z / n / s));
}

// The axis may have any length, since the sine is divided by it. A zero axis has no direction and
// gives the identity whatever the angle.
Quat QuatFromAngAxis(const AngAxis& a)
{
    const double len = std::sqrt(double(a.axis.x) * a.axis.x + double(a.axis.y) * a.axis.y + double(a.axis.z) * a.axis.z);
    if (len <= 0) return Quat();
    const double s = std::sin(a.angle / 2.0) / len;
    return Quat(float(a.axis.x * s), float(a.axis.y * s), float(a.axis.z * s), float(std::cos(a.angle / 2.0)));
}

namespace
{
// The Hamilton product p * q (q acts first on column vectors).
Quat ControlHamilton(const Quat& p, const Quat& q)
{
    // The product is not normalised: unit inputs give a unit result up to rounding, and the length
    // of other inputs carries through.
    return Quat(p.w * q.x + p.x * q.w + p.y * q.z - p.z * q.y, p.w * q.y - p.x * q.z + p.y * q.w + p.z * q.x,
                p.w * q.z + p.x * q.y - p.y * q.x + p.z * q.w, p.w * q.w - p.x * q.x - p.y * q.y - p.z * q.z);
}
} // namespace

// The rotation a followed by b. The operands swap because in the Hamilton product the right-hand
// one acts first.
Quat QuatThen(const Quat& a, const Quat& b)
{
    return ControlHamilton(b, a);
}

// The rotation that leads from b to a, so that QuatThen(b, QuatRelative(a, b)) is a again. The
// conjugate stands in for the inverse, which holds for a unit b.
Quat QuatRelative(const Quat& a, const Quat& b)
{
    return ControlHamilton(a, Quat(-b.x, -b.y, -b.z, b.w));
}

// Blends along the arc with sine weights. From the identity to 90 degrees about z at u = 0.5, the
// angle between the quaternions is 45 degrees, both weights are 0.5412, and the result (z 0.3827,
// w 0.9239) is a turn of 45 degrees.
Quat Slerp(const Quat& a, const Quat& b0, float u)
{
    Quat b = b0;
    double d = double(a.x) * b.x + double(a.y) * b.y + double(a.z) * b.z + double(a.w) * b.w;
    // q and -q are the same rotation. With a negative dot product the blend would take the long
    // way round, so b is negated first.
    if (d < 0) {
        d = -d;
        b = Quat(-b.x, -b.y, -b.z, -b.w);
    }
    double wa = 1.0 - u, wb = u;
    // For nearly equal quaternions sin(th) goes to zero and the division loses its precision; the
    // linear weights set above are close enough there, and the normalising at the end corrects the
    // length.
    if (d < 0.9999) {
        const double th = std::acos(std::min(d, 1.0));
        const double s = std::sin(th);
        wa = std::sin((1.0 - u) * th) / s;
        wb = std::sin(u * th) / s;
    }
    Quat q(float(wa * a.x + wb * b.x), float(wa * a.y + wb * b.y), float(wa * a.z + wb * b.z),
           float(wa * a.w + wb * b.w));
    const double n = std::sqrt(double(q.x) * q.x + double(q.y) * q.y + double(q.z) * q.z + double(q.w) * q.w);
    return n > 0 ? Quat(float(q.x / n), float(q.y / n), float(q.z / n), float(q.w / n)) : Quat();
}

// ---------------------------------------------------------------------------------------------
// Controllers
ValueKind AnimControl::Kind() const
{
    // Point3 and position controllers have different super-classes but share one kind, which the
    // default case answers.
    switch (mSuper) {
    case CTRL_FLOAT_CLASS_ID: return ValueKind::Float;
    case CTRL_ROTATION_CLASS_ID: return ValueKind::Rotation;
    case CTRL_SCALE_CLASS_ID: return ValueKind::Scale;
    default: return ValueKind::Point3;
    }
}

namespace
{
// The floats a value of the kind takes in ControlValue, which is also the number written on and
// expected from a "value" line; a scale has 7, three factors and a quaternion.
int ControlFloatCount(ValueKind k)
{
    switch (k) {
    case ValueKind::Float: return 1;
    case ValueKind::Point3: return 3;
    case ValueKind::Rotation: return 4;
    default: return 7;
    }
}

// A value of any kind as up to seven floats: value, Point3, quaternion, or scale + axis.
struct ControlValue
{
    float f[7] = {0, 0, 0, 0, 0, 0, 0};
};

// out must point to the type that belongs to the kind: float, Point3, Quat or ScaleValue. Nothing
// here can check that, which is why GetFloat and its siblings compare the kind before they call
// GetValue.
void ToCaller(ValueKind k, const ControlValue& v, void* out)
{
    switch (k) {
    case ValueKind::Float: *static_cast<float*>(out) = v.f[0]; break;
    case ValueKind::Point3: *static_cast<Point3*>(out) = Point3(v.f[0], v.f[1], v.f[2]); break;
    case ValueKind::Rotation: *static_cast<Quat*>(out) = Quat(v.f[0], v.f[1], v.f[2], v.f[3]); break;
    case ValueKind::Scale: {
        auto* s = static_cast<ScaleValue*>(out);
        s->s = Point3(v.f[0], v.f[1], v.f[2]);
        s->q = Quat(v.f[3], v.f[4], v.f[5], v.f[6]);
        break;
    }
    }
}

// The reverse of ToCaller, with the same rule for what the pointer refers to. Floats beyond the
// kind's count stay zero.
ControlValue FromCaller(ValueKind k, const void* in)
{
    ControlValue v;
    switch (k) {
    case ValueKind::Float: v.f[0] = *static_cast<const float*>(in); break;
    case ValueKind::Point3: {
        const Point3& p = *static_cast<const Point3*>(in);
        v.f[0] = p.x, v.f[1] = p.y, v.f[2] = p.z;
        break;
    }
    case ValueKind::Rotation: {
        const Quat& q = *static_cast<const Quat*>(in);
        v.f[0] = q.x, v.f[1] = q.y, v.f[2] = q.z, v.f[3] = q.w;
        break;
    }
    case ValueKind::Scale: {
        const ScaleValue& s = *static_cast<const ScaleValue*>(in);
        const float f[7] = {s.s.x, s.s.y, s.s.z, s.q.x, s.q.y, s.q.z, s.q.w};
        std::copy(f, f + 7, v.f);
        break;
    }
    }
    return v;
}

// No rotation is w = 1 at index 3; no scaling is three factors of 1 and an axis quaternion with w
// = 1 at index 6. Float and Point3 start at zero.
ControlValue ControlIdentity(ValueKind k)
{
    ControlValue v;
    if (k == ValueKind::Rotation) v.f[3] = 1;
    if (k == ValueKind::Scale) v.f[0] = v.f[1] = v.f[2] = v.f[6] = 1;
    return v;
}

// A controller with a value of its own: the constant of a keyless controller, and what a
// keyframe controller answers before it has keys.
class LeafControl : public AnimControl
{
public:
    // Kind() can be called here because the AnimControl base, which holds the super-class it
    // switches on, is built before mConst.
    LeafControl(SClass_ID super, Class_ID id) : AnimControl(super, id), mConst(ControlIdentity(Kind())) {}
    const ControlValue& GetConstant() const { return mConst; }
    void SetConstant(const ControlValue& v) { mConst = v; }

protected:
    ControlValue mConst;
};

// Holds one constant and has no keys. CreateControl falls back to it for a class id it has no
// other class for, so such a controller still keeps and answers a value.
class ValueControl : public LeafControl
{
public:
    using LeafControl::LeafControl;
    void GetValue(TimeValue, void* val, Interval& valid, GetSetMethod) override
    {
        // The constant holds at every time, so the interval covers the whole tick range.
        valid = Interval{INT32_MIN, INT32_MAX};
        ToCaller(Kind(), mConst, val);
    }
    void SetValue(TimeValue, void* val, int, GetSetMethod) override { mConst = FromCaller(Kind(), val); }
};

// Key families and the value kinds of their keys.
enum class KeyFamily
{
    TCB,
    Bezier,
    Linear,
};

// Counts a record's floats from its size alone, so a key type may hold nothing but floats after
// its IKey part. The assertion in KeyPayload fails to compile if the rest is not a whole number of
// floats or is more than kMaxKeyFloats.
template <typename K> constexpr int kKeyFloats = int((sizeof(K) - sizeof(IKey)) / sizeof(float));
// The longest key record (IBezScaleKey) in floats after its time and flags.
constexpr int kMaxKeyFloats = 19;

// The floats after a key's time and flags, in declaration order.
template <typename K> void KeyPayload(const K& key, float* out)
{
    static_assert(sizeof(K) == sizeof(IKey) + kKeyFloats<K> * sizeof(float) && kKeyFloats<K> <= kMaxKeyFloats);
    std::memcpy(out, reinterpret_cast<const char*>(&key) + sizeof(IKey), sizeof(float) * size_t(kKeyFloats<K>));
}

// Where the fields of a key record lie among the floats after its time and flags. The twelve
// key types differ only there, so one controller class serves them all (instead of one
// instantiation of every member per type).
struct KeyLayout
{
    KeyFamily family = KeyFamily::Linear;
    ValueKind kind = ValueKind::Float;
    // The number of floats per key, and so the step between two keys in KeyframeControl's flat
    // array.
    int floats = 0; // after time and flags
    int val = 0; // the value's first float
    // In this and the next line -1 means that the record has no such field; KeyTangent and
    // TcbTangents test for it before they index.
    int tens = -1; // TCB keys: tension, continuity and bias
    int inTan = -1, outTan = -1, inLen = -1, outLen = -1; // Bezier keys of Float, Point3 and Scale
    // Taken from a default-built record, so that a key made by SetNumKeys or SetValue starts with
    // the same tangent lengths and other settings as one the caller declares.
    float blank[kMaxKeyFloats] = {}; // the floats of a new key: the record's defaults
};

// Turns a member's byte distance from the start of its record into a float index; a member right
// after the IKey part gives 0. The member must belong to that very key object.
template <typename K, typename M> int KeyFloatAt(const K& key, const M& member)
{
    return int((reinterpret_cast<const char*>(&member) - reinterpret_cast<const char*>(&key) - sizeof(IKey)) /
               sizeof(float));
}

template <typename K> KeyLayout MakeKeyLayout(KeyFamily family, ValueKind kind)
{
    const K k{};
    KeyLayout l;
    l.family = family;
    l.kind = kind;
    l.floats = kKeyFloats<K>;
    l.val = KeyFloatAt(k, k.val);
    // The requires tests look for the field names in K at compile time, so a record without them
    // keeps the -1 offsets and no per-type code is needed.
    if constexpr (requires { k.tens; }) l.tens = KeyFloatAt(k, k.tens);
    if constexpr (requires { k.intan; }) {
        l.inTan = KeyFloatAt(k, k.intan);
        l.outTan = KeyFloatAt(k, k.outtan);
        l.inLen = KeyFloatAt(k, k.inLength);
        l.outLen = KeyFloatAt(k, k.outLength);
    }
    KeyPayload(k, l.blank);
    return l;
}

// The key layout of a keyframe controller's class (its first id word), or null.
const KeyLayout* KeyLayoutOf(uint32_t classA)
{
    struct Layouts
    {
        KeyLayout linFloat = MakeKeyLayout<ILinFloatKey>(KeyFamily::Linear, ValueKind::Float);
        KeyLayout linPoint3 = MakeKeyLayout<ILinPoint3Key>(KeyFamily::Linear, ValueKind::Point3);
        KeyLayout linRot = MakeKeyLayout<ILinRotKey>(KeyFamily::Linear, ValueKind::Rotation);
        KeyLayout linScale = MakeKeyLayout<ILinScaleKey>(KeyFamily::Linear, ValueKind::Scale);
        KeyLayout bezFloat = MakeKeyLayout<IBezFloatKey>(KeyFamily::Bezier, ValueKind::Float);
        KeyLayout bezPoint3 = MakeKeyLayout<IBezPoint3Key>(KeyFamily::Bezier, ValueKind::Point3);
        KeyLayout bezQuat = MakeKeyLayout<IBezQuatKey>(KeyFamily::Bezier, ValueKind::Rotation);
        KeyLayout bezScale = MakeKeyLayout<IBezScaleKey>(KeyFamily::Bezier, ValueKind::Scale);
        KeyLayout tcbFloat = MakeKeyLayout<ITCBFloatKey>(KeyFamily::TCB, ValueKind::Float);
        KeyLayout tcbPoint3 = MakeKeyLayout<ITCBPoint3Key>(KeyFamily::TCB, ValueKind::Point3);
        KeyLayout tcbRot = MakeKeyLayout<ITCBRotKey>(KeyFamily::TCB, ValueKind::Rotation);
        KeyLayout tcbScale = MakeKeyLayout<ITCBScaleKey>(KeyFamily::TCB, ValueKind::Scale);
    };
    // Built once on first use and kept for the life of the process. Each KeyframeControl holds a
    // reference into it, so the layouts must not be made per call.
    static const Layouts k;
    switch (classA) {
    case 0x2001: return &k.linFloat;
    case 0x2002: return &k.linPoint3;
    case 0x2003: return &k.linRot;
    case 0x2004: return &k.linScale;
    case 0x2007: return &k.bezFloat;
    // Several class ids lead to one layout where their keys have the same record; MakeKeyframe
    // then checks that the super-class suits the layout's kind.
    case 0x2008:
    case 0x200A:
    case 0x2011: return &k.bezPoint3;
    case 0x2009: return &k.bezQuat;
    case 0x2010: return &k.bezScale;
    case 0x442311: return &k.tcbFloat;
    case 0x442312:
    case 0x442314: return &k.tcbPoint3;
    case 0x442313: return &k.tcbRot;
    case 0x442315: return &k.tcbScale;
    default: return nullptr;
    }
}

// Cubic 2D Bezier segment: handles at fractions l0 and l1 of the span, slopes s0 and s1 (value
// per tick); lengths of 1/3 give the plain Hermite curve.
double ControlBezierSegment(double v0, double v1, double dt, double s0, double s1, double l0, double l1, double x)
{
    // With both handles inside the span, time never runs backwards along the curve, so one u
    // belongs to each x and the bisection below finds it. The lower bound keeps a handle from
    // shrinking to nothing.
    l0 = std::clamp(l0, 0.0001, 1.0);
    l1 = std::clamp(l1, 0.0001, 1.0);
    const double x1 = l0 * dt, x2 = dt - l1 * dt;
    // The handles' values follow from their slopes, so a longer handle keeps its direction and
    // pulls harder. The in slope is subtracted because its handle lies before the second key.
    const double y1 = v0 + s0 * l0 * dt, y2 = v1 - s1 * l1 * dt;
    auto bx = [&](double u) {
        const double m = 1 - u;
        return 3 * m * m * u * x1 + 3 * m * u * u * x2 + u * u * u * dt;
    };
    // Looks for the curve parameter whose time is x. With handles of 1/3 time is linear in u and
    // the first guess x / dt is already right; otherwise the bracket is halved up to 60 times. dt
    // must be above zero.
    double lo = 0, hi = 1, u = x / dt;
    for (int i = 0; i < 60; ++i) {
        const double f = bx(u) - x;
        if (std::fabs(f) < 1e-9 * std::max(1.0, dt)) break;
        if (f > 0)
            hi = u;
        else
            lo = u;
        u = 0.5 * (lo + hi);
    }
    // From 0 to 10 over 1600 ticks, with flat slopes and handles of 1/3, x = 400 gives u = 0.25
    // and the value 3 * 0.75 * 0.0625 * 10 + 0.015625 * 10 = 1.5625.
    const double m = 1 - u;
    return m * m * m * v0 + 3 * m * m * u * y1 + 3 * m * u * u * y2 + u * u * u * v1;
}

// Bezier tangent data of component c: in and out slopes (per tick) and lengths.
struct BezTangent
{
    // The defaults, flat slopes and thirds, are what KeyTangent answers for a record without
    // tangents.
    float in = 0, out = 0, inLen = 1.0f / 3, outLen = 1.0f / 3;
};

// A keyframe controller of any key type: the keys' times and flags, and their other floats laid
// out as the type's record (its KeyLayout), so that a key goes to and from the record by copy.
class KeyframeControl : public LeafControl, public IKeyControl
{
public:
    // The layout is kept by reference and must outlive the controller. Its kind must match the
    // super-class, which MakeKeyframe checks before it calls this.
    KeyframeControl(SClass_ID super, Class_ID id, const KeyLayout& layout) : LeafControl(super, id), mLayout(layout)
    {
    }

    const KeyLayout& Layout() const { return mLayout; }
    const IKey& Head(size_t i) const { return mHeads[i]; }
    // Points into the shared array, so a call that adds or removes keys can leave it dangling.
    const float* Floats(size_t i) const { return mFloats.data() + i * size_t(mLayout.floats); }

    void* GetInterface(Interface_ID id) override
    {
        // The pointer is converted to IKeyControl before it becomes void*. With two bases that
        // part may lie at another address than the object, and GetKeyControl casts the void*
        // straight back to IKeyControl.
        return id == I_KEYCONTROL ? static_cast<void*>(static_cast<IKeyControl*>(this)) : nullptr;
    }
    int GetNumKeys() override { return int(mHeads.size()); }
    void SetNumKeys(int n) override
    {
        // A negative count clears the keys. Shrinking drops keys from the end, and growing appends
        // default ones, whose times the caller must then set in rising order through SetKey.
        const size_t count = size_t(std::max(n, 0)), old = mHeads.size();
        mHeads.resize(count, IKey{});
        mFloats.resize(count * size_t(mLayout.floats));
        for (size_t i = old; i < count; ++i)
            std::copy_n(mLayout.blank, mLayout.floats, MutableFloats(i));
        mAbsoluteValid = false;
    }
    // The caller's record is of the controller's own key type: its floats follow the time and
    // flags.
    void GetKey(int i, IKey* key) override
    {
        if (i < 0 || i >= GetNumKeys()) return;
        // A copy, so that the computed tangents reach the caller without replacing the stored
        // ones. An index out of range leaves the caller's record as it was.
        float f[kMaxKeyFloats];
        std::copy_n(Floats(size_t(i)), mLayout.floats, f);
        // Linear and TCB records have no tangent fields, and Bezier rotation keys are blended by
        // Slerp without them; their offsets are -1 and must not be used.
        if (mLayout.family == KeyFamily::Bezier && mLayout.kind != ValueKind::Rotation)
            FillComputedTangents(size_t(i), f);
        *key = mHeads[size_t(i)];
        std::memcpy(reinterpret_cast<char*>(key) + sizeof(IKey), f, sizeof(float) * size_t(mLayout.floats));
    }
    void SetKey(int i, IKey* key) override
    {
        if (i < 0 || i >= GetNumKeys()) return;
        // Copies just the IKey part; the memcpy below takes the rest. The time is stored as given,
        // and Evaluate and SetValue rely on the keys staying in rising time order for their binary
        // searches.
        mHeads[size_t(i)] = *key;
        std::memcpy(MutableFloats(size_t(i)), reinterpret_cast<const char*>(key) + sizeof(IKey),
                    sizeof(float) * size_t(mLayout.floats));
        mAbsoluteValid = false;
    }
    // Appends a key after the last (the scene reader checks the order).
    void AppendKey(const IKey& head, const float* f)
    {
        // f must hold as many floats as the layout states. Both arrays grow together, since key i
        // is found by the same index in each.
        mHeads.push_back(head);
        mFloats.insert(mFloats.end(), f, f + mLayout.floats);
        mAbsoluteValid = false;
    }

    void GetValue(TimeValue t, void* val, Interval& valid, GetSetMethod) override
    {
        valid = Interval{INT32_MIN, INT32_MAX};
        ToCaller(mLayout.kind, Evaluate(t), val);
    }

    void SetValue(TimeValue t, void* val, int, GetSetMethod) override
    {
        // There are four outcomes. Without keys and outside animate mode the constant changes; a
        // key exactly at t is overwritten in either mode; in animate mode a new key goes in at t;
        // with keys but none at t, and outside animate mode, the value is dropped.
        const ControlValue v = FromCaller(mLayout.kind, val);
        if (mHeads.empty() && !GetCOREInterface()->IsAnimating()) {
            mConst = v;
            return;
        }
        auto it = std::lower_bound(mHeads.begin(), mHeads.end(), t, [](const IKey& k, TimeValue x) { return k.time < x; });
        // Kept as a number because the insertion below invalidates the iterator, while the float
        // array and SetFromAbsolute still need the position.
        const size_t index = size_t(it - mHeads.begin());
        if (it != mHeads.end() && it->time == t) {
            SetFromAbsolute(index, v);
        } else if (GetCOREInterface()->IsAnimating()) {
            IKey k{};
            k.time = t;
            mHeads.insert(it, k);
            // The new key's floats go in at the same position as its head, starting from the
            // record's defaults, so that the fields besides the value are usable at once.
            mFloats.insert(mFloats.begin() + std::ptrdiff_t(index * size_t(mLayout.floats)), mLayout.blank,
                           mLayout.blank + mLayout.floats);
            SetFromAbsolute(index, v);
        }
        // Cleared after SetFromAbsolute, not before: that call may rebuild the cache from the
        // key's old or blank value and mark it valid. It reads just the entry before the index,
        // which this change does not touch.
        mAbsoluteValid = false;
    }

private:
    float* MutableFloats(size_t i) { return mFloats.data() + i * size_t(mLayout.floats); }
    bool IsTcbRotation() const { return mLayout.family == KeyFamily::TCB && mLayout.kind == ValueKind::Rotation; }
    // A TCB rotation key's value: an angle and axis.
    AngAxis KeyAngAxis(size_t i) const
    {
        const float* v = Floats(i) + mLayout.val;
        return AngAxis(Point3(v[0], v[1], v[2]), v[3]);
    }

    void SetFromAbsolute(size_t index, const ControlValue& v)
    {
        float* out = MutableFloats(index) + mLayout.val;
        // A TCB rotation key stores the turn from the key before it, the first one from the
        // identity. If the key before stands at 30 degrees about z and the wanted rotation is 90
        // degrees about z, the key gets 60 degrees about z.
        if (IsTcbRotation()) {
            Absolutes();
            const Quat prev = index > 0 ? mAbsolute[index - 1] : Quat();
            const AngAxis a(QuatRelative(Quat(v.f[0], v.f[1], v.f[2], v.f[3]), prev));
            out[0] = a.axis.x, out[1] = a.axis.y, out[2] = a.axis.z, out[3] = a.angle;
        } else {
            std::copy_n(v.f, ControlFloatCount(mLayout.kind), out);
        }
    }

    // TCB rotation keys are relative to the key before; the absolute rotations, kept.
    const std::vector<Quat>& Absolutes()
    {
        // Each key's turn is applied on top of the sum so far: turns of 30 and 60 degrees about z
        // become absolute rotations of 30 and 90 degrees. The sum is rebuilt only after a change,
        // as evaluating would otherwise walk all keys again.
        if (IsTcbRotation() && !mAbsoluteValid) {
            mAbsolute.resize(mHeads.size());
            Quat q;
            for (size_t i = 0; i < mHeads.size(); ++i)
                mAbsolute[i] = q = QuatThen(q, QuatFromAngAxis(KeyAngAxis(i)));
            mAbsoluteValid = true;
        }
        return mAbsolute;
    }

    // The rotation at key i as an absolute one, whichever way the key stores it, so that Evaluate
    // can blend two keys directly.
    Quat RotationOf(size_t i)
    {
        if (IsTcbRotation()) return Absolutes()[i];
        if (mLayout.kind != ValueKind::Rotation) return Quat();
        const float* v = Floats(i) + mLayout.val;
        return Quat(v[0], v[1], v[2], v[3]);
    }

    // c runs from 0 to 2 for Point3 and the scale factors and is 0 for a float. Rotations are not
    // interpolated by component and answer 0.
    float ComponentOf(size_t i, int c) const
    {
        return mLayout.kind == ValueKind::Rotation ? 0.0f : Floats(i)[mLayout.val + c];
    }

    BezTangent KeyTangent(size_t i, int c) const
    {
        if (mLayout.inTan < 0) return {};
        const float* f = Floats(i);
        return {f[mLayout.inTan + c], f[mLayout.outTan + c], f[mLayout.inLen + c], f[mLayout.outLen + c]};
    }

    // The smooth slope (value per tick) at key i: the chord of its neighbours, one-sided at the
    // ends.
    double SmoothSlope(size_t i, int c) const
    {
        const size_t n = mHeads.size();
        if (n < 2) return 0.0;
        // Keys at ticks 0, 1600 and 4800 with values 0, 10 and 40 give the middle key (40 - 0) /
        // 4800 = 0.00833 per tick, the first 10 / 1600 and the last 30 / 3200. Fewer than two
        // keys, or no time between them, give a flat slope.
        const size_t a = i > 0 ? i - 1 : i, b = i + 1 < n ? i + 1 : i;
        const double dt = double(mHeads[b].time) - double(mHeads[a].time);
        return dt > 0 ? (double(ComponentOf(b, c)) - ComponentOf(a, c)) / dt : 0.0;
    }

    // The slopes a Bezier key's kinds give: smooth and linear computed, the others stored.
    void Slopes(size_t i, int c, double& in, double& out) const
    {
        const IKey& k = mHeads[i];
        const BezTangent tan = KeyTangent(i, c);
        // The two sides of a key are chosen separately, so it can arrive smoothly and leave in a
        // straight line. A stored in tangent points back in time, so its sign is turned to make
        // both slopes run forward.
        const int inKind = GetInTanType(k.flags), outKind = GetOutTanType(k.flags);
        in = -double(tan.in);
        out = tan.out;
        if (inKind == BEZKEY_SMOOTH) in = SmoothSlope(i, c);
        if (outKind == BEZKEY_SMOOTH) out = SmoothSlope(i, c);
        // A linear side takes the slope of the segment it borders, or 0 at an end without one. A
        // step side gets the same slope; the holding itself is done in Evaluate, by the out kind
        // of the segment's first key.
        if (inKind == BEZKEY_LINEAR || inKind == BEZKEY_STEP)
            in = i > 0 ? (double(ComponentOf(i, c)) - ComponentOf(i - 1, c)) /
                             std::max(1.0, double(k.time) - double(mHeads[i - 1].time))
                       : 0.0;
        if (outKind == BEZKEY_LINEAR || outKind == BEZKEY_STEP)
            out = i + 1 < mHeads.size() ? (double(ComponentOf(i + 1, c)) - ComponentOf(i, c)) /
                                              std::max(1.0, double(mHeads[i + 1].time) - double(k.time))
                                        : 0.0;
    }

    // The tangents of Bezier key i as its kinds give them, into f (the key's floats).
    void FillComputedTangents(size_t i, float* f) const
    {
        // For a scale just the three factors have tangents, not the axis quaternion. The lengths
        // in f are left as stored.
        for (int c = 0; c < (mLayout.kind == ValueKind::Float ? 1 : 3); ++c) {
            double in, out;
            Slopes(i, c, in, out);
            // Negated back to the stored direction, so that a key read with GetKey and written
            // with SetKey gives the same slopes again.
            f[mLayout.inTan + c] = float(-in);
            f[mLayout.outTan + c] = float(out);
        }
    }

    // Kochanek-Bartels tangents of component c at key i (value per segment of its own span).
    void TcbTangents(size_t i, int c, double& in, double& out) const
    {
        const size_t n = mHeads.size();
        double t = 0, co = 0, b = 0;
        // A record without these fields counts as tension, continuity and bias 0, where both
        // tangents are the mean of the two chords. A tension of 1 makes both tangents zero.
        if (mLayout.tens >= 0) {
            const float* f = Floats(i) + mLayout.tens;
            t = f[0], co = f[1], b = f[2];
        }
        const double p = ComponentOf(i, c);
        // At an end the missing chord is replaced by the one on the other side; a single key has
        // neither and gets 0.
        const double dPrev = i > 0 ? p - ComponentOf(i - 1, c) : (i + 1 < n ? ComponentOf(i + 1, c) - p : 0.0);
        const double dNext = i + 1 < n ? ComponentOf(i + 1, c) - p : dPrev;
        out = (1 - t) * (1 + co) * (1 + b) / 2 * dPrev + (1 - t) * (1 - co) * (1 - b) / 2 * dNext;
        in = (1 - t) * (1 - co) * (1 + b) / 2 * dPrev + (1 - t) * (1 + co) * (1 - b) / 2 * dNext;
        // Tangents are per segment, so unequal spans need scaling to keep the speed through the
        // key the same on both sides. With 1600 ticks before and 3200 after, out is multiplied by
        // 4/3 and in by 2/3, and out / 3200 equals in / 1600 where the unscaled tangents were
        // equal.
        if (i > 0 && i + 1 < n) {
            const double a = double(mHeads[i].time) - mHeads[i - 1].time, d = double(mHeads[i + 1].time) - mHeads[i].time;
            out *= 2 * d / (a + d);
            in *= 2 * a / (a + d);
        }
    }

    ControlValue Evaluate(TimeValue t)
    {
        const size_t n = mHeads.size();
        if (n == 0) return mConst;
        size_t i = 0;
        double u = 0;
        // Before the first key and after the last the end value holds. u stays 0 there, which
        // tells the code below to read key i alone; for the last key there is no key i + 1.
        if (t <= mHeads.front().time) {
            i = 0;
        } else if (t >= mHeads.back().time) {
            i = n - 1;
        } else {
            // Finds the first key later than t; the one before it starts the segment. With keys at
            // 0, 1600 and 3200, t = 2000 gives i = 1 and u = 400 / 1600 = 0.25. A t exactly on a
            // key gives that key and u = 0.
            auto it = std::upper_bound(mHeads.begin(), mHeads.end(), t, [](TimeValue x, const IKey& k) { return x < k.time; });
            i = size_t(it - mHeads.begin()) - 1;
            u = (double(t) - mHeads[i].time) / (double(mHeads[i + 1].time) - mHeads[i].time);
        }
        ControlValue v = ControlIdentity(mLayout.kind);
        if (mLayout.kind == ValueKind::Rotation) {
            // Rotation keys of the three families are blended the same way, along the shorter arc;
            // tangent kinds and TCB settings have no part in it.
            const Quat q = u > 0 ? Slerp(RotationOf(i), RotationOf(i + 1), float(u)) : RotationOf(i);
            v.f[0] = q.x, v.f[1] = q.y, v.f[2] = q.z, v.f[3] = q.w;
            return v;
        }
        const int comps = mLayout.kind == ValueKind::Float ? 1 : 3;
        for (int c = 0; c < comps; ++c) {
            const double p0 = ComponentOf(i, c);
            if (u <= 0) {
                v.f[c] = float(p0);
                continue;
            }
            const double p1 = ComponentOf(i + 1, c);
            const double dt = double(mHeads[i + 1].time) - mHeads[i].time;
            double r = p0;
            if (mLayout.family == KeyFamily::Linear) {
                r = p0 + (p1 - p0) * u;
            } else if (mLayout.family == KeyFamily::TCB) {
                double in0, out0, in1, out1;
                TcbTangents(i, c, in0, out0);
                TcbTangents(i + 1, c, in1, out1);
                const double u2 = u * u, u3 = u2 * u;
                // The cubic Hermite curve with tangents measured per segment, as TcbTangents gives
                // them. With zero tangents, 0 to 10 at u = 0.25 gives 0.15625 * 10 = 1.5625.
                r = (2 * u3 - 3 * u2 + 1) * p0 + (u3 - 2 * u2 + u) * out0 + (-2 * u3 + 3 * u2) * p1 + (u3 - u2) * in1;
            } else if (GetOutTanType(mHeads[i].flags) != BEZKEY_STEP) {
                double in0, out0, in1, out1;
                Slopes(i, c, in0, out0);
                Slopes(i + 1, c, in1, out1);
                const BezTangent a = KeyTangent(i, c), b = KeyTangent(i + 1, c);
                const int ko = GetOutTanType(mHeads[i].flags), ki = GetInTanType(mHeads[i + 1].flags);
                // Stored lengths count for kinds from BEZKEY_FAST up, which relies on the order of
                // those constants; the lower kinds use thirds. ControlBezierSegment then limits
                // the length to the span.
                const double l0 = ko >= BEZKEY_FAST ? std::fabs(a.outLen) : 1.0 / 3;
                const double l1 = ki >= BEZKEY_FAST ? std::fabs(b.inLen) : 1.0 / 3;
                r = ControlBezierSegment(p0, p1, dt, out0, in1, l0, l1, u * dt);
            }
            v.f[c] = float(r);
        }
        if (mLayout.kind == ValueKind::Scale) {
            v.f[3] = v.f[4] = v.f[5] = 0;
            v.f[6] = 1;
        }
        return v;
    }

    const KeyLayout& mLayout;
    // In rising time order, one entry per key; entry i belongs to the floats that start at i *
    // mLayout.floats in mFloats.
    std::vector<IKey> mHeads;
    std::vector<float> mFloats; // mLayout.floats per key
    // A cache of absolute rotations, filled for TCB rotation keys alone and trusted while
    // mAbsoluteValid is set; code that changes mHeads or mFloats must clear the flag.
    std::vector<Quat> mAbsolute;
    bool mAbsoluteValid = false;
};

// Position, Euler rotation and scale controllers built from three float controllers.
class XYZControl : public AnimControl
{
public:
    XYZControl(SClass_ID super, Class_ID id) : AnimControl(super, id)
    {
        const float initial = super == CTRL_SCALE_CLASS_ID ? 1.0f : 0.0f;
        // The initial values are constants, whatever the animate mode.
        for (auto& s : mSubs) {
            s = CreateControl(CTRL_FLOAT_CLASS_ID, Class_ID{0x2007, 0});
            // The cast holds because class 0x2007 with the float super-class makes a
            // KeyframeControl, which is a LeafControl. SetConstant is used since SetValue would
            // make a key while the host is animating.
            static_cast<LeafControl*>(s.get())->SetConstant(ControlValueOf(initial));
        }
    }
    AnimControl* GetSubController(int i) const override { return i >= 0 && i < 3 ? mSubs[i].get() : nullptr; }
    bool SetSubController(int i, std::shared_ptr<AnimControl> c) override
    {
        // An axis must be a float controller, because GetValue reads it with GetFloat, which would
        // answer 0 for another kind. A refused controller leaves the old one in place, so the
        // three axes are never null.
        if (refuseSubControllers || i < 0 || i > 2 || !c || c->SuperClassID() != CTRL_FLOAT_CLASS_ID) return false;
        mSubs[i] = std::move(c);
        return true;
    }
    int GetRotationRep() const override { return SuperClassID() == CTRL_ROTATION_CLASS_ID ? order : 9; }
    void GetValue(TimeValue t, void* val, Interval& valid, GetSetMethod) override
    {
        valid = Interval{INT32_MIN, INT32_MAX};
        // The three axes are read at the same tick and combined afterwards, so each can have its
        // own keys and key family.
        const Point3 p(GetFloat(mSubs[0].get(), t), GetFloat(mSubs[1].get(), t), GetFloat(mSubs[2].get(), t));
        switch (Kind()) {
        case ValueKind::Rotation: *static_cast<Quat*>(val) = EulerToQuat(p); break;
        case ValueKind::Scale: *static_cast<ScaleValue*>(val) = ScaleValue{p, Quat()}; break;
        default: *static_cast<Point3*>(val) = p; break;
        }
    }
    void SetValue(TimeValue t, void* val, int commit, GetSetMethod method) override
    {
        Point3 p;
        switch (Kind()) {
        case ValueKind::Rotation: p = QuatToEuler(*static_cast<Quat*>(val)); break;
        case ValueKind::Scale: p = static_cast<ScaleValue*>(val)->s; break;
        default: p = *static_cast<Point3*>(val); break;
        }
        // Each axis gets its number through its own SetValue and decides for itself between
        // constant and key; in animate mode an axis may gain a key while another overwrites one.
        float f[3] = {p.x, p.y, p.z};
        for (int i = 0; i < 3; ++i)
            mSubs[i]->SetValue(t, &f[i], commit, method);
    }
    int order = 0;

private:
    static ControlValue ControlValueOf(float f)
    {
        ControlValue v;
        v.f[0] = f;
        return v;
    }
    std::shared_ptr<AnimControl> mSubs[3];
};

bool KindFits(SClass_ID super, ValueKind kind)
{
    switch (kind) {
    case ValueKind::Float: return super == CTRL_FLOAT_CLASS_ID;
    case ValueKind::Rotation: return super == CTRL_ROTATION_CLASS_ID;
    case ValueKind::Scale: return super == CTRL_SCALE_CLASS_ID;
    // Position and Point3 controllers share their key records, so either super-class suits a
    // Point3 layout.
    default: return super == CTRL_POINT3_CLASS_ID || super == CTRL_POSITION_CLASS_ID;
    }
}

bool IsControlSuper(SClass_ID super)
{
    return super == CTRL_FLOAT_CLASS_ID || super == CTRL_POINT3_CLASS_ID || super == CTRL_POSITION_CLASS_ID ||
           super == CTRL_ROTATION_CLASS_ID || super == CTRL_SCALE_CLASS_ID;
}

std::shared_ptr<AnimControl> MakeKeyframe(SClass_ID super, Class_ID id, const KeyLayout& layout)
{
    // The record's kind decides what GetValue writes through the caller's pointer, while the
    // getters go by the super-class. Class 0x2007 holds float keys, so asking for it as a position
    // controller gives null.
    if (!KindFits(super, layout.kind)) return nullptr;
    return std::make_shared<KeyframeControl>(super, id, layout);
}
} // namespace

// Returns null for a super-class that is no controller's and for a known class under the wrong
// super-class. An unknown class id under a valid super-class is no failure: it gets a constant
// controller of the right kind.
std::shared_ptr<AnimControl> CreateControl(SClass_ID super, Class_ID id)
{
    if (!IsControlSuper(super)) return nullptr;
    if (id.b == 0) {
        if (const KeyLayout* layout = KeyLayoutOf(id.a)) return MakeKeyframe(super, id, *layout);
        if (id.a == 0x2012) return super == CTRL_ROTATION_CLASS_ID ? std::make_shared<XYZControl>(super, id) : nullptr;
    }
    if ((id == kPositionXYZClass && super == CTRL_POSITION_CLASS_ID) ||
        (id == kScaleXYZClass && super == CTRL_SCALE_CLASS_ID))
        return std::make_shared<XYZControl>(super, id);
    // A known three-axis class with the wrong super-class must stop here; it would otherwise end
    // up as a constant controller below.
    if (id == kPositionXYZClass || id == kScaleXYZClass) return nullptr;
    return std::make_shared<ValueControl>(super, id);
}

IKeyControl* GetKeyControl(AnimControl* c)
{
    return c ? static_cast<IKeyControl*>(c->GetInterface(I_KEYCONTROL)) : nullptr;
}

// Answers 0 for null and for a controller of another kind. The kind is tested because GetValue
// writes the full value of its own kind, and a quaternion would overrun the single float here. The
// three getters below work the same way with their own defaults.
float GetFloat(AnimControl* c, TimeValue t)
{
    float v = 0;
    Interval valid;
    if (c && c->Kind() == ValueKind::Float) c->GetValue(t, &v, valid);
    return v;
}

Point3 GetPoint3(AnimControl* c, TimeValue t)
{
    Point3 v;
    Interval valid;
    // Position controllers pass this test too, as their kind is Point3.
    if (c && c->Kind() == ValueKind::Point3) c->GetValue(t, &v, valid);
    return v;
}

Quat GetRotation(AnimControl* c, TimeValue t)
{
    Quat v;
    Interval valid;
    if (c && c->Kind() == ValueKind::Rotation) c->GetValue(t, &v, valid);
    return v;
}

ScaleValue GetScale(AnimControl* c, TimeValue t)
{
    ScaleValue v;
    Interval valid;
    if (c && c->Kind() == ValueKind::Scale) c->GetValue(t, &v, valid);
    return v;
}

// ---------------------------------------------------------------------------------------------
// The transform controller
Matrix3 Control::GetValue(TimeValue t) const
{
    // Each part is decided separately: an animated position can go with the fixed rotation and
    // scale. The roll slot, sub[3], takes no part, and a scale controller gives its factors
    // without its axis.
    const Point3 p = sub[0] ? GetPoint3(sub[0].get(), t) : position;
    const Quat q = sub[1] ? GetRotation(sub[1].get(), t) : rotation;
    const Point3 s = sub[2] ? GetScale(sub[2].get(), t).s : scale;
    return MatrixFromTRS(p, q, s);
}

void Control::SetValue(const Matrix3& m)
{
    AffineParts parts;
    decomp_affine(m, &parts);
    position = parts.t;
    rotation = parts.q;
    // decomp_affine keeps the sign of the determinant apart, in f. Multiplied in, it preserves
    // mirroring: f = -1 with factors (1, 2, 1) gives the scale (-1, -2, -1).
    scale = Point3(parts.k.x * parts.f, parts.k.y * parts.f, parts.k.z * parts.f);
    if (sub[0]) sub[0]->SetValue(0, &position);
    if (sub[1]) sub[1]->SetValue(0, &rotation);
    if (sub[2]) {
        ScaleValue s{scale, Quat()};
        sub[2]->SetValue(0, &s);
    }
}

namespace
{
// The common check for the four slots: the super-class must match exactly, as the readers expect
// the slot's kind. On success the old controller is released; on refusal the slot is untouched.
bool SetTmSlot(Control* tm, int slot, SClass_ID super, std::shared_ptr<AnimControl> c)
{
    if (!tm || !c || tm->refuseSubControllers || c->SuperClassID() != super) return false;
    tm->sub[slot] = std::move(c);
    return true;
}
} // namespace

AnimControl* GetPositionController(Control* tm)
{
    return tm ? tm->sub[0].get() : nullptr;
}
AnimControl* GetRotationController(Control* tm)
{
    return tm ? tm->sub[1].get() : nullptr;
}
AnimControl* GetScaleController(Control* tm)
{
    return tm ? tm->sub[2].get() : nullptr;
}
AnimControl* GetRollController(Control* tm)
{
    return tm ? tm->sub[3].get() : nullptr;
}
bool SetPositionController(Control* tm, std::shared_ptr<AnimControl> c)
{
    return SetTmSlot(tm, 0, CTRL_POSITION_CLASS_ID, std::move(c));
}
bool SetRotationController(Control* tm, std::shared_ptr<AnimControl> c)
{
    return SetTmSlot(tm, 1, CTRL_ROTATION_CLASS_ID, std::move(c));
}
bool SetScaleController(Control* tm, std::shared_ptr<AnimControl> c)
{
    return SetTmSlot(tm, 2, CTRL_SCALE_CLASS_ID, std::move(c));
}
bool SetRollController(Control* tm, std::shared_ptr<AnimControl> c)
{
    return SetTmSlot(tm, 3, CTRL_FLOAT_CLASS_ID, std::move(c));
}

int GetLocalRotationRep(Control* tm, TimeValue)
{
    AnimControl* r = GetRotationController(tm);
    // 9 is also what an XYZControl that is not a rotation answers, so the caller sees one value
    // for a transform without an Euler order.
    return r ? r->GetRotationRep() : 9;
}

AnimControl* GetVisController(INode* node)
{
    return node ? node->visController.get() : nullptr;
}

bool SetVisController(INode* node, std::shared_ptr<AnimControl> c)
{
    if (!node || !c || c->SuperClassID() != CTRL_FLOAT_CLASS_ID) return false;
    node->visController = std::move(c);
    return true;
}

float GetVisibility(INode* node, TimeValue t)
{
    // A controller outranks the hidden flag, so a hidden node with one reports what the controller
    // says. A null node counts as visible.
    if (AnimControl* c = GetVisController(node)) return GetFloat(c, t);
    return node && node->hidden ? 0.0f : 1.0f;
}

namespace
{
// Makes the node's world transform equal world by working out the local one. Parents have to be
// placed before their children, since moving a parent afterwards carries the child along.
void ControlSetWorld(INode* node, TimeValue t, const Matrix3& world)
{
    if (!node) return;
    if (!node->GetTMController()) node->SetTMController(std::make_unique<Control>());
    INode* parent = node->GetParentNode();
    // The world transform is local * parent, so the parent's inverse goes on the right. With an
    // unrotated, unscaled parent at (10, 0, 0), a world position of (15, 0, 0) becomes the local
    // (5, 0, 0).
    const Matrix3 local = parent ? world * Inverse(parent->GetNodeTM(t)) : world;
    node->GetTMController()->SetValue(local);
}
} // namespace

void SetNodeTM(INode* node, TimeValue t, const Matrix3& world)
{
    if (!node) return;
    // Counted here and not in ControlSetWorld, so that transforms set through SetImpNodeTransform
    // show up in that node's own counter instead.
    ++node->nodeTMSets;
    ControlSetWorld(node, t, world);
}

void SetImpNodeTransform(ImpNode* node, TimeValue t, const Matrix3& world)
{
    if (!node) return;
    ++node->transformSets;
    ControlSetWorld(node->GetINode(), t, world);
}

AnimControl* GetFOVController(GenCamera* camera)
{
    return camera ? camera->fovController.get() : nullptr;
}

bool SetFOVController(GenCamera* camera, std::shared_ptr<AnimControl> c)
{
    if (!camera || !c || c->SuperClassID() != CTRL_FLOAT_CLASS_ID) return false;
    camera->fovController = std::move(c);
    return true;
}

float GetFOV(GenCamera* camera, TimeValue t)
{
    // The controller, once set, hides the camera's fov field; the field is not updated from it. A
    // null camera gives 0.
    if (AnimControl* c = GetFOVController(camera)) return GetFloat(c, t);
    return camera ? camera->fov : 0.0f;
}

// The distance has no controller, so the time makes no difference.
float GetTDist(GenCamera* camera, TimeValue)
{
    return camera ? camera->targetDistance : 0.0f;
}

AnimControl* GetLightController(GenLight* light, LightControllerSlot slot)
{
    const int i = int(slot);
    // The enum value is used as an index, so its order must match the order of the light's
    // controllers array.
    return light && i >= 0 && i < 4 ? light->controllers[i].get() : nullptr;
}

bool SetLightController(GenLight* light, LightControllerSlot slot, std::shared_ptr<AnimControl> c)
{
    const int i = int(slot);
    if (!light || !c || i < 0 || i > 3) return false;
    // Colour needs exactly the Point3 super-class; a position controller is refused although its
    // kind is the same. The other three slots take floats.
    const SClass_ID want = slot == kLightColor ? CTRL_POINT3_CLASS_ID : CTRL_FLOAT_CLASS_ID;
    if (c->SuperClassID() != want) return false;
    light->controllers[i] = std::move(c);
    return true;
}

Point3 GetLightColor(GenLight* light, TimeValue t)
{
    if (AnimControl* c = GetLightController(light, kLightColor)) return GetPoint3(c, t);
    return light ? light->color : Point3();
}

float GetIntensity(GenLight* light, TimeValue t)
{
    if (AnimControl* c = GetLightController(light, kLightIntensity)) return GetFloat(c, t);
    return light ? light->intensity : 0.0f;
}

void SetIntensity(GenLight* light, TimeValue t, float value)
{
    if (!light) return;
    AnimControl* c = GetLightController(light, kLightIntensity);
    // In animate mode a light without a controller is given one first, so that the value can be
    // stored as a key at t. Outside it, the plain field is enough.
    if (!c && GetCOREInterface()->IsAnimating()) {
        auto made = CreateControl(CTRL_FLOAT_CLASS_ID, Class_ID{0x2007, 0});
        float v = light->intensity;
        // While animate mode is suspended, SetValue stores the present intensity as the new
        // controller's constant instead of making a key. The mode must be resumed before the last
        // SetValue, which is to make the key at t.
        GetCOREInterface()->SuspendAnimate();
        made->SetValue(0, &v);
        GetCOREInterface()->ResumeAnimate();
        // The light now shares ownership, which keeps c valid after made goes out of scope.
        light->controllers[kLightIntensity] = made;
        c = made.get();
    }
    if (c)
        c->SetValue(t, &value);
    else
        light->intensity = value;
}

float GetHotspot(GenLight* light, TimeValue t)
{
    if (AnimControl* c = GetLightController(light, kLightHotspot)) return GetFloat(c, t);
    return light ? light->hotspot : 0.0f;
}

float GetFalloff(GenLight* light, TimeValue t)
{
    if (AnimControl* c = GetLightController(light, kLightFalloff)) return GetFloat(c, t);
    return light ? light->falloff : 0.0f;
}

// ---------------------------------------------------------------------------------------------
// Limbra
void* LimbraControl::GetInterface(Interface_ID id)
{
    // Converted to the requested interface before it becomes void*, since the caller casts
    // straight back to that type and each base can lie at its own address.
    if (id == kLimbraNodeInterfaceId) return static_cast<void*>(static_cast<ILimbraNodeInterface*>(this));
    if (id == kLimbraRigInterfaceId) return static_cast<void*>(static_cast<ILimbraRigInterface*>(this));
    return Control::GetInterface(id);
}

void LimbraControl::Begin(INode* node)
{
    ++begins;
    // Begin and End may nest. open is the current depth, while begins and ends count the calls.
    ++open;
    log.push_back("begin " + (node ? node->GetName() : std::string()));
}

void LimbraControl::End(INode* node)
{
    ++ends;
    // An End without a Begin is still counted and logged but does not take the depth below zero.
    if (open > 0) --open;
    log.push_back("end " + (node ? node->GetName() : std::string()));
}

// ---------------------------------------------------------------------------------------------
// Scene file lines
namespace
{
std::string ControlFloat(float v)
{
    char buf[32];
    // Nine significant digits are enough for a float to come back with the same value when the
    // file is read.
    std::snprintf(buf, sizeof buf, "%.9g", double(v));
    return buf;
}

std::string ControlFloats(const float* f, int n)
{
    std::string out;
    for (int i = 0; i < n; ++i)
        out += " " + ControlFloat(f[i]);
    return out;
}

MorphModifier* ControlNodeMorph(const INode* node)
{
    // The modifiers are searched from the top of the stack and the first morph modifier wins, for
    // writing and reading alike, so channel numbers in a file refer to the same one.
    auto* derived = dynamic_cast<DerivedObject*>(node->GetObjectRef());
    for (int i = 0; derived && i < derived->NumModifiers(); ++i)
        if (auto* morph = dynamic_cast<MorphModifier*>(derived->GetModifier(i))) return morph;
    return nullptr;
}

// The holder of a morph channel's weight controller ("morphN") or of a custom attribute
// parameter's controller ("caA.P"), with the value kind it takes; null for no such slot.
std::shared_ptr<AnimControl>* ControlOwnedSlot(INode* node, const std::string& slot, ValueKind& kind)
{
    long long a, p;
    if (slot.rfind("morph", 0) == 0) {
        MorphModifier* morph = ControlNodeMorph(node);
        // The digits after "morph" are the channel: "morph12" is channel 12. Numbers outside the
        // channel range give null and so never index the array.
        if (!morph || !ParseInt(slot.substr(5), 0, kMorphChannels - 1, a)) return nullptr;
        kind = ValueKind::Float;
        return &morph->channels[a].weightController;
    }
    const size_t dot = slot.find('.');
    ICustAttribContainer* container = GetCustAttribContainer(node, false);
    // The order of these tests matters: dot - 2 is worked out only for a slot that starts with
    // "ca" and has a dot, so the dot is at 2 or later. In "ca1.3" it is at 3, which gives
    // attribute 1 and parameter 3.
    if (slot.rfind("ca", 0) != 0 || dot == std::string::npos || !container ||
        !ParseInt(slot.substr(2, dot - 2), 0, container->GetNumCustAttribs() - 1, a))
        return nullptr;
    IParamBlock2* block = container->GetCustAttrib(int(a))->GetParamBlock(0);
    if (!block || !ParseInt(slot.substr(dot + 1), 0, block->NumParams() - 1, p)) return nullptr;
    ParamDef* param = block->GetParam(int(p));
    if (param->type == TYPE_STRING) return nullptr;
    // A colour parameter takes a Point3 controller and the other types a float one. String
    // parameters were turned away above.
    kind = param->type == TYPE_RGBA ? ValueKind::Point3 : ValueKind::Float;
    return &param->controller;
}

// Writes one "ctrl" line and then what belongs to it: the axes of a three-axis controller, the
// keys, or a single value. A null controller writes nothing, so callers pass their slots without a
// check.
void WriteControllerLines(AnimControl* c, const char* slot, const std::string& in, std::string& out)
{
    if (!c) return;
    out += in + "ctrl " + slot + " " + std::to_string(c->SuperClassID()) + " " + std::to_string(c->ClassID().a) + " " +
           std::to_string(c->ClassID().b) + "\n";
    if (auto* xyz = dynamic_cast<XYZControl*>(c)) {
        // Written before the axes and directly after the controller's own line, as the reader
        // applies it to the controller opened last in a main slot. Order 0 is the default and is
        // left out.
        if (xyz->order != 0) out += in + "order " + std::to_string(xyz->order) + "\n";
        static const char* const kAxes[] = {"x", "y", "z"};
        for (int i = 0; i < 3; ++i)
            WriteControllerLines(xyz->GetSubController(i), kAxes[i], in, out);
        return;
    }
    // Tested before LeafControl, which is its base class; the other way round, keys would be lost
    // and a constant written instead.
    if (auto* k = dynamic_cast<KeyframeControl*>(c)) {
        for (int i = 0; i < k->GetNumKeys(); ++i) {
            const IKey& key = k->Head(size_t(i));
            // The stored floats are written, not the tangents GetKey computes, so that reading the
            // file gives back the same key.
            out += in + "key " + std::to_string(key.time) + " " + std::to_string(key.flags) +
                   ControlFloats(k->Floats(size_t(i)), k->Layout().floats) + "\n";
        }
        // Evaluate uses the constant only while there are no keys, so it is written just then.
        if (k->GetNumKeys() == 0)
            out += in + "value" + ControlFloats(k->GetConstant().f, ControlFloatCount(c->Kind())) + "\n";
    } else if (auto* leaf = dynamic_cast<LeafControl*>(c)) {
        out += in + "value" + ControlFloats(leaf->GetConstant().f, ControlFloatCount(c->Kind())) + "\n";
    }
}
} // namespace

void WriteNodeControllers(const INode* node, const std::string& in, std::string& out)
{
    Control* tm = node->GetTMController();
    // Must come before the slots: the reader replaces the whole transform controller on this line
    // and refuses it once a sub-controller is set.
    if (auto* limbra = dynamic_cast<LimbraControl*>(tm)) out += in + "limbra " + std::to_string(limbra->state) + "\n";
    if (tm) {
        static const char* const kSlots[] = {"pos", "rot", "scale", "roll"};
        for (int i = 0; i < 4; ++i)
            WriteControllerLines(tm->sub[i].get(), kSlots[i], in, out);
    }
    WriteControllerLines(node->visController.get(), "vis", in, out);
    HostObject* o = node->GetObjectRef();
    if (auto* cam = dynamic_cast<GenCamera*>(o)) {
        // 160 is the distance a new GenCamera starts with, so leaving it out loses nothing; the
        // two numbers must stay equal.
        if (cam->targetDistance != 160.0f) out += in + "tdist " + ControlFloat(cam->targetDistance) + "\n";
        WriteControllerLines(cam->fovController.get(), "fov", in, out);
    } else if (auto* light = dynamic_cast<GenLight*>(o)) {
        static const char* const kSlots[] = {"color", "intensity", "hotspot", "falloff"};
        for (int i = 0; i < 4; ++i)
            WriteControllerLines(light->controllers[i].get(), kSlots[i], in, out);
    }
    if (const MorphModifier* morph = ControlNodeMorph(node))
        for (int i = 0; i < kMorphChannels; ++i)
            WriteControllerLines(morph->channels[i].weightController.get(), ("morph" + std::to_string(i)).c_str(), in,
                                 out);
    if (ICustAttribContainer* container = GetCustAttribContainer(const_cast<INode*>(node), false))
        for (int a = 0; a < container->GetNumCustAttribs(); ++a)
            if (IParamBlock2* block = container->GetCustAttrib(a)->GetParamBlock(0))
                for (int p = 0; p < block->NumParams(); ++p)
                    WriteControllerLines(block->GetParam(p)->controller.get(),
                                         ("ca" + std::to_string(a) + "." + std::to_string(p)).c_str(), in, out);
}

bool OrvControlReader::IsControlLine(const std::string& k)
{
    // Must name the words that Line handles. A word listed here without a branch there would be
    // treated as a "key" line.
    return k == "ctrl" || k == "key" || k == "value" || k == "limbra" || k == "tdist" || k == "order";
}

namespace
{
bool ControlParseU32(const std::string& w, uint32_t& out)
{
    // Parsed in 64 bits, because the upper half of the unsigned range does not fit a signed 32-bit
    // number.
    long long v;
    if (!ParseInt(w, 0, 0xFFFFFFFFll, v)) return false;
    out = uint32_t(v);
    return true;
}

bool ControlParseFloats(const std::vector<std::string>& w, size_t first, int count, float* out)
{
    // The line must hold exactly count numbers after the first words; extra ones are an error too.
    // On failure out may be partly filled.
    if (w.size() != first + size_t(count)) return false;
    for (int i = 0; i < count; ++i)
        if (!ParseFloat(w[first + size_t(i)], out[i])) return false;
    return true;
}
} // namespace

bool OrvControlReader::Line(INode* node, const std::vector<std::string>& w, std::string& err)
{
    // The open controllers and the per-node count belong to one node, so a node's control lines
    // have to come together. The scene-wide counts of controllers and keys run on.
    if (node != mNode) {
        mNode = node;
        mLast = mParent = nullptr;
        mControllers = 0;
    }
    const std::string& k = w[0];
    if (k == "limbra") {
        long long state;
        Control* tm = node->GetTMController();
        // The transform must exist, must not be of this type already and must have no
        // sub-controllers, because replacing it would discard them.
        if (w.size() != 2 || !ParseInt(w[1], 0, 1000, state) || !tm || dynamic_cast<LimbraControl*>(tm) ||
            tm->sub[0] || tm->sub[1] || tm->sub[2] || tm->sub[3]) {
            err = "bad limbra line";
            return false;
        }
        auto limbra = std::make_unique<LimbraControl>();
        // The values read so far for the plain controller are carried over, since the new one
        // takes its place.
        limbra->position = tm->position;
        limbra->rotation = tm->rotation;
        limbra->scale = tm->scale;
        limbra->state = int(state);
        node->SetTMController(std::move(limbra));
        return true;
    }
    if (k == "tdist") {
        auto* cam = dynamic_cast<GenCamera*>(node->GetObjectRef());
        float f;
        if (!cam || !ControlParseFloats(w, 1, 1, &f)) {
            err = "bad tdist line";
            return false;
        }
        cam->targetDistance = f;
        return true;
    }
    if (k == "order") {
        long long order;
        // mParent is the controller opened last in a slot other than an axis, so the line still
        // works after "x" lines but not once another slot is opened.
        auto* xyz = dynamic_cast<XYZControl*>(mParent);
        if (!xyz || xyz->SuperClassID() != CTRL_ROTATION_CLASS_ID || w.size() != 2 ||
            !ParseInt(w[1], 0, 5, order)) {
            err = "bad order line";
            return false;
        }
        xyz->order = int(order);
        return true;
    }
    if (k == "ctrl") {
        uint32_t u[3];
        if (w.size() != 5 || !ControlParseU32(w[2], u[0]) || !ControlParseU32(w[3], u[1]) ||
            !ControlParseU32(w[4], u[2])) {
            err = "expected ctrl SLOT SUPER A B";
            return false;
        }
        // The limits are checked before the controller is made, so a file that goes over them
        // costs no further memory.
        if (++mControllers > OrvControlLimits::kMaxControllers) {
            err = "more than " + std::to_string(OrvControlLimits::kMaxControllers) + " controllers on a node";
            return false;
        }
        if (++mSceneControllers > OrvControlLimits::kMaxSceneControllers) {
            err = "more than " + std::to_string(OrvControlLimits::kMaxSceneControllers) + " controllers in a scene";
            return false;
        }
        std::shared_ptr<AnimControl> c = CreateControl(u[0], Class_ID{u[1], u[2]});
        if (!c) {
            err = "bad controller class";
            return false;
        }
        const std::string& slot = w[1];
        Control* tm = node->GetTMController();
        HostObject* o = node->GetObjectRef();
        auto* cam = dynamic_cast<GenCamera*>(o);
        auto* light = dynamic_cast<GenLight*>(o);
        static const char* const kLightSlots[] = {"color", "intensity", "hotspot", "falloff"};
        bool ok = false, taken = false;
        AnimControl* made = c.get();
        if (slot == "x" || slot == "y" || slot == "z") {
            // Axis lines leave mParent alone, so "y" after "x" still goes to the same three-axis
            // controller, while the keys that follow go to the axis through mLast.
            const int axis = slot[0] - 'x';
            taken = !mParent;
            ok = mParent && mParent->SetSubController(axis, c);
        } else if (slot == "pos" || slot == "rot" || slot == "scale" || slot == "roll") {
            const int i = slot == "pos" ? 0 : slot == "rot" ? 1 : slot == "scale" ? 2 : 3;
            // A slot that is already filled is refused rather than replaced, so a file that names
            // one twice fails to load.
            taken = tm && tm->sub[i];
            ok = !taken && (i == 0 ? SetPositionController(tm, c)
                            : i == 1 ? SetRotationController(tm, c)
                            : i == 2 ? SetScaleController(tm, c)
                                     : SetRollController(tm, c));
            mParent = made;
        } else if (slot == "vis") {
            taken = node->visController != nullptr;
            ok = !taken && SetVisController(node, c);
            mParent = made;
        } else if (slot == "fov") {
            taken = cam && cam->fovController;
            ok = !taken && SetFOVController(cam, c);
            mParent = made;
        } else if (ValueKind kind; auto* owned = ControlOwnedSlot(node, slot, kind)) {
            taken = *owned != nullptr;
            // The kind is compared here, not the super-class, so a colour parameter also takes a
            // position controller.
            ok = !taken && c->Kind() == kind;
            if (ok) *owned = c;
            mParent = made;
        } else {
            // The names are in the order of LightControllerSlot. A slot name found nowhere leaves
            // ok false and ends in the error below.
            for (int i = 0; i < 4; ++i)
                if (slot == kLightSlots[i]) {
                    taken = light && light->controllers[i];
                    ok = !taken && SetLightController(light, LightControllerSlot(i), c);
                    mParent = made;
                }
        }
        if (!ok) {
            err = "controller slot \"" + slot + "\" not taken";
            return false;
        }
        mLast = made;
        return true;
    }
    // "key" and "value": the last opened controller.
    if (!mLast) {
        err = "\"" + k + "\" without a controller";
        return false;
    }
    if (k == "value") {
        auto* leaf = dynamic_cast<LeafControl*>(mLast);
        IKeyControl* keys = GetKeyControl(mLast);
        const int n = ControlFloatCount(mLast->Kind());
        ControlValue v;
        // A constant is accepted while the controller has no keys, which matches what
        // WriteControllerLines emits. Three-axis controllers are not leaves and take their values
        // on the axes.
        if (!leaf || (keys && keys->GetNumKeys() > 0) || !ControlParseFloats(w, 1, n, v.f)) {
            err = "bad value line";
            return false;
        }
        leaf->SetConstant(v);
        return true;
    }
    auto* kc = dynamic_cast<KeyframeControl*>(mLast);
    if (!kc) {
        err = "\"key\" on a controller without keys";
        return false;
    }
    const int n = kc->Layout().floats;
    long long t;
    IKey key;
    float f[kMaxKeyFloats];
    // The word count is tested first, so that the words read next exist and the floats fit into f,
    // which is sized for the longest record.
    if (w.size() != 3 + size_t(n) || !ParseInt(w[1], INT32_MIN, INT32_MAX, t) || !ControlParseU32(w[2], key.flags) ||
        !ControlParseFloats(w, 3, n, f)) {
        err = "bad key line";
        return false;
    }
    // Equal times are refused as well: Evaluate divides by the time between neighbouring keys and
    // searches them by time, so the times must rise strictly.
    if (kc->GetNumKeys() > 0 && kc->Head(size_t(kc->GetNumKeys() - 1)).time >= t) {
        err = "key times not increasing";
        return false;
    }
    if (mKeys >= OrvControlLimits::kMaxKeys) {
        err = "more than " + std::to_string(OrvControlLimits::kMaxKeys) + " keys in a scene";
        return false;
    }
    key.time = TimeValue(t);
    kc->AppendKey(key, f);
    ++mKeys;
    return true;
}
} // namespace orvhost
