/*
 * Creates animation controllers by superclass and class id, and evaluates, edits and stores them.
 * CreateControl picks one of three kinds: a plain constant, a keyframe controller, or an XYZ
 * controller that delegates to three float controllers. Values cross the void pointer interface as
 * caller types and are held inside as up to seven floats, so the kind of a controller must match
 * the type its caller passes. Keyframe controllers share one class, with a KeyLayout saying where
 * the fields of a key lie; their keys must be in time order, because lookups are binary searches.
 * The stored-form functions at the end give raw access to constants, keys and Euler order, without
 * the computed tangents GetKey fills in.
 */
#include "host/HostAnimControl.h"
#include "host/HostControlStore.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>

namespace orvhost
{
// Derived from the superclass alone. Point3 and position controllers both fall to the default, so
// they exchange the same value type.
ValueKind AnimControl::Kind() const
{
    switch (mSuper) {
    case CTRL_FLOAT_CLASS_ID: return ValueKind::Float;
    case CTRL_ROTATION_CLASS_ID: return ValueKind::Rotation;
    case CTRL_SCALE_CLASS_ID: return ValueKind::Scale;
    default: return ValueKind::Point3;
    }
}

// How many floats of a ControlValue count for a kind. Scale has seven: three factors, then the
// four quaternion floats of its axis.
int ControlFloatCount(ValueKind k)
{
    switch (k) {
    case ValueKind::Float: return 1;
    case ValueKind::Point3: return 3;
    case ValueKind::Rotation: return 4;
    default: return 7;
    }
}

namespace
{
// A value of any kind as up to seven floats: value, Point3, quaternion, or scale + axis.
struct ControlValue
{
    // Quaternions lie in the order x, y, z, w: at 0 to 3 for a rotation, and at 3 to 6 for a
    // scale, after its factors.
    float f[7] = {0, 0, 0, 0, 0, 0, 0};
};

// The caller's pointer carries no type, so k must be the kind of the object behind out: a Scale
// written to a Float's address would overrun it.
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

// All zeros would be no rotation at all and a scale to nothing, so w is 1 for a rotation (index
// 3), and the three factors and w are 1 for a scale (indexes 0 to 2 and 6).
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
    // Kind() can be called here because the base, which holds the superclass it reads, is built
    // before mConst.
    LeafControl(SClass_ID super, Class_ID id) : AnimControl(super, id), mConst(ControlIdentity(Kind())) {}
    const ControlValue& GetConstant() const { return mConst; }
    void SetConstant(const ControlValue& v) { mConst = v; }

protected:
    ControlValue mConst;
};

class ValueControl : public LeafControl
{
public:
    using LeafControl::LeafControl;
    // The constant holds at all times, so the time is ignored and the validity is the whole range.
    void GetValue(TimeValue, void* val, Interval& valid, GetSetMethod) override
    {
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

// Counts a key's payload from its size: whatever follows the IKey head is taken to be floats.
template <typename K> constexpr int kKeyFloats = int((sizeof(K) - sizeof(IKey)) / sizeof(float));

// The floats after a key's time and flags, in declaration order.
template <typename K> void KeyPayload(const K& key, float* out)
{
    // The copies between records and float arrays rely on this: a payload that is a whole number
    // of floats directly after the head, and that fits the fixed buffers of kMaxKeyFloats.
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
    int floats = 0; // after time and flags
    int val = 0; // the value's first float
    int tens = -1; // TCB keys: tension, continuity and bias
    int inTan = -1, outTan = -1, inLen = -1, outLen = -1; // Bezier keys of Float, Point3 and Scale
    float blank[kMaxKeyFloats] = {}; // the floats of a new key: the record's defaults
};

// Measures a member's place in floats from the end of the IKey head: a member directly after the
// head is at 0, one that follows a three-float value is at 3.
template <typename K, typename M> int KeyFloatAt(const K& key, const M& member)
{
    return int((reinterpret_cast<const char*>(&member) - reinterpret_cast<const char*>(&key) - sizeof(IKey)) /
               sizeof(float));
}

template <typename K> KeyLayout MakeKeyLayout(KeyFamily family, ValueKind kind)
{
    // The value-initialized key serves twice: the offsets are measured on it, and its floats
    // become the blank that new keys start from.
    const K k{};
    KeyLayout l;
    l.family = family;
    l.kind = kind;
    l.floats = kKeyFloats<K>;
    l.val = KeyFloatAt(k, k.val);
    // A record type without these members leaves the offsets at -1, which TcbTangents and
    // KeyTangent test before they read.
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
    // Built once on first use and kept for the life of the program. Keyframe controllers hold
    // references into it, so it must not become a local or a temporary.
    static const Layouts k;
    switch (classA) {
    case 0x2001: return &k.linFloat;
    case 0x2002: return &k.linPoint3;
    case 0x2003: return &k.linRot;
    case 0x2004: return &k.linScale;
    case 0x2007: return &k.bezFloat;
    // Several class ids can share a layout, since the layout describes only the key record and not
    // which controller it belongs to.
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
    // With both handles inside the span, x rises steadily with u, so the bisection below has a
    // single answer to close in on. Lengths of zero or beyond the span are pulled into range.
    l0 = std::clamp(l0, 0.0001, 1.0);
    l1 = std::clamp(l1, 0.0001, 1.0);
    const double x1 = l0 * dt, x2 = dt - l1 * dt;
    // s1 is the slope arriving at the end, so the second handle steps back from v1. With v0 = 0,
    // v1 = 10, dt = 100, flat slopes and lengths of 1/3, the handles' heights are 0 and 10, and x
    // = 50 gives 5.
    const double y1 = v0 + s0 * l0 * dt, y2 = v1 - s1 * l1 * dt;
    auto bx = [&](double u) {
        const double m = 1 - u;
        return 3 * m * m * u * x1 + 3 * m * u * u * x2 + u * u * u * dt;
    };
    // The curve gives time and value both as functions of u, so u is first solved for the wanted
    // x. The first guess x / dt is already right for lengths of 1/3, where time is linear in u. dt
    // must be above zero.
    double lo = 0, hi = 1, u = x / dt;
    for (int i = 0; i < 60; ++i) {
        const double f = bx(u) - x;
        // The tolerance grows with the span but not below that of one tick; 60 halvings bound the
        // work if it is not met.
        if (std::fabs(f) < 1e-9 * std::max(1.0, dt)) break;
        if (f > 0)
            hi = u;
        else
            lo = u;
        u = 0.5 * (lo + hi);
    }
    const double m = 1 - u;
    return m * m * m * v0 + 3 * m * m * u * y1 + 3 * m * u * u * y2 + u * u * u * v1;
}

// Bezier tangent data of component c: in and out slopes (per tick) and lengths.
struct BezTangent
{
    float in = 0, out = 0, inLen = 1.0f / 3, outLen = 1.0f / 3;
};

// A keyframe controller of any key type: the keys' times and flags, and their other floats laid
// out as the type's record (its KeyLayout), so that a key goes to and from the record by copy.
class KeyframeControl : public LeafControl, public IKeyControl
{
public:
    KeyframeControl(SClass_ID super, Class_ID id, const KeyLayout& layout) : LeafControl(super, id), mLayout(layout)
    {
    }

    const KeyLayout& Layout() const { return mLayout; }
    size_t KeyCount() const { return mHeads.size(); }
    const IKey& Head(size_t i) const { return mHeads[i]; }
    // Points into the shared float array, so adding, inserting or resizing keys can leave the
    // pointer dangling.
    const float* Floats(size_t i) const { return mFloats.data() + i * size_t(mLayout.floats); }

    void* GetInterface(Interface_ID id) override
    {
        // The cast to IKeyControl comes before the cast to void, because this class has two bases
        // at different addresses. GetKeyControl casts the void pointer straight back to
        // IKeyControl and would otherwise get the wrong part of the object.
        return id == I_KEYCONTROL ? static_cast<void*>(static_cast<IKeyControl*>(this)) : nullptr;
    }
    int GetNumKeys() override { return int(mHeads.size()); }
    void SetNumKeys(int n) override
    {
        // A negative count clears the keys. The old count is taken before the resize so that just
        // the added keys get the blank; shrinking drops keys from the end.
        const size_t count = size_t(std::max(n, 0)), old = mHeads.size();
        mHeads.resize(count, IKey{});
        // The resize fills new floats with zeros, which need not be the record's defaults, so the
        // loop copies the blank over them.
        mFloats.resize(count * size_t(mLayout.floats));
        for (size_t i = old; i < count; ++i)
            std::copy_n(mLayout.blank, mLayout.floats, MutableFloats(i));
        mAbsoluteValid = false;
    }
    // The caller's record is of the controller's own key type: its floats follow the time and
    // flags.
    void GetKey(int i, IKey* key) override
    {
        // An index out of range leaves the caller's record untouched.
        if (i < 0 || i >= GetNumKeys()) return;
        // The tangents are computed in this copy, so reading a key does not change what is stored.
        // Rotation keys have no tangent fields to fill.
        float f[kMaxKeyFloats];
        std::copy_n(Floats(size_t(i)), mLayout.floats, f);
        if (mLayout.family == KeyFamily::Bezier && mLayout.kind != ValueKind::Rotation)
            FillComputedTangents(size_t(i), f);
        *key = mHeads[size_t(i)];
        std::memcpy(reinterpret_cast<char*>(key) + sizeof(IKey), f, sizeof(float) * size_t(mLayout.floats));
    }
    void SetKey(int i, IKey* key) override
    {
        if (i < 0 || i >= GetNumKeys()) return;
        // The key stays at index i whatever its time; nothing is sorted here, so the caller keeps
        // the times in order.
        mHeads[size_t(i)] = *key;
        std::memcpy(MutableFloats(size_t(i)), reinterpret_cast<const char*>(key) + sizeof(IKey),
                    sizeof(float) * size_t(mLayout.floats));
        // A TCB rotation key also moves the absolute rotation of the keys after it, so the whole
        // cache is dropped.
        mAbsoluteValid = false;
    }
    // Appends a key after the last (the scene reader checks the order).
    void AppendKey(const IKey& head, const float* f)
    {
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
        const ControlValue v = FromCaller(mLayout.kind, val);
        // Four cases follow: no keys and animate off sets the constant; a key exactly at t is
        // overwritten; with animate on a key is inserted at t, even as the first one; with keys
        // but animate off and none at t, nothing changes.
        if (mHeads.empty() && !GetCOREInterface()->IsAnimating()) {
            mConst = v;
            return;
        }
        auto it = std::lower_bound(mHeads.begin(), mHeads.end(), t, [](const IKey& k, TimeValue x) { return k.time < x; });
        // Kept as a number because the insertion below invalidates the iterator, while the index
        // still names the new key.
        const size_t index = size_t(it - mHeads.begin());
        if (it != mHeads.end() && it->time == t) {
            SetFromAbsolute(index, v);
        } else if (GetCOREInterface()->IsAnimating()) {
            IKey k{};
            k.time = t;
            mHeads.insert(it, k);
            // The floats go in at the matching place, or later keys would read their neighbour's
            // values. The blank supplies the fields SetFromAbsolute does not write, such as
            // tangents or tension.
            mFloats.insert(mFloats.begin() + std::ptrdiff_t(index * size_t(mLayout.floats)), mLayout.blank,
                           mLayout.blank + mLayout.floats);
            SetFromAbsolute(index, v);
        }
        // Cleared after SetFromAbsolute, which may itself have refilled the cache from the key's
        // old value.
        mAbsoluteValid = false;
    }

private:
    float* MutableFloats(size_t i) { return mFloats.data() + i * size_t(mLayout.floats); }
    bool IsTcbRotation() const { return mLayout.family == KeyFamily::TCB && mLayout.kind == ValueKind::Rotation; }
    // A TCB rotation key's value: an angle and axis.
    AngAxis KeyAngAxis(size_t i) const
    {
        // Four floats in the order axis x, y, z, angle, the same order SetFromAbsolute writes.
        const float* v = Floats(i) + mLayout.val;
        return AngAxis(Point3(v[0], v[1], v[2]), v[3]);
    }

    void SetFromAbsolute(size_t index, const ControlValue& v)
    {
        float* out = MutableFloats(index) + mLayout.val;
        if (IsTcbRotation()) {
            Absolutes();
            // Just the entry before index is read. It is right even if the cache dates from before
            // an insertion at index, since earlier keys do not depend on later ones.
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
        // Running product of the relative turns: keys of 30, 40 and 20 degrees about one axis give
        // 30, 70 and 90. For other controllers nothing is computed, so callers check IsTcbRotation
        // first.
        if (IsTcbRotation() && !mAbsoluteValid) {
            mAbsolute.resize(mHeads.size());
            Quat q;
            for (size_t i = 0; i < mHeads.size(); ++i)
                mAbsolute[i] = q = QuatThen(q, QuatFromAngAxis(KeyAngAxis(i)));
            mAbsoluteValid = true;
        }
        return mAbsolute;
    }

    Quat RotationOf(size_t i)
    {
        if (IsTcbRotation()) return Absolutes()[i];
        if (mLayout.kind != ValueKind::Rotation) return Quat();
        const float* v = Floats(i) + mLayout.val;
        return Quat(v[0], v[1], v[2], v[3]);
    }

    float ComponentOf(size_t i, int c) const
    {
        // Rotations are interpolated as whole quaternions, so they have no component to offer
        // here. For a scale, c from 0 to 2 picks a factor.
        return mLayout.kind == ValueKind::Rotation ? 0.0f : Floats(i)[mLayout.val + c];
    }

    BezTangent KeyTangent(size_t i, int c) const
    {
        // Keys without tangent fields get zero slopes and lengths of 1/3.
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
        // Keys at 0, 100 and 300 with values 0, 10 and 40 give 40 / 300 = 0.133 at the middle key
        // and 10 / 100 = 0.1 at the first. Neighbours at the same time give 0 rather than a
        // division by zero.
        const size_t a = i > 0 ? i - 1 : i, b = i + 1 < n ? i + 1 : i;
        const double dt = double(mHeads[b].time) - double(mHeads[a].time);
        return dt > 0 ? (double(ComponentOf(b, c)) - ComponentOf(a, c)) / dt : 0.0;
    }

    // The slopes a Bezier key's kinds give: smooth and linear computed, the others stored.
    void Slopes(size_t i, int c, double& in, double& out) const
    {
        const IKey& k = mHeads[i];
        // The stored in tangent has the opposite sign to the slope: a stored -0.2 means the curve
        // arrives rising by 0.2 a tick. FillComputedTangents negates it again on the way out.
        const BezTangent tan = KeyTangent(i, c);
        const int inKind = GetInTanType(k.flags), outKind = GetOutTanType(k.flags);
        in = -double(tan.in);
        out = tan.out;
        if (inKind == BEZKEY_SMOOTH) in = SmoothSlope(i, c);
        if (outKind == BEZKEY_SMOOTH) out = SmoothSlope(i, c);
        // Slope of the straight line to the neighbour: values 5 and 20 at times 0 and 50 give 0.3.
        // The span counts as at least one tick, so equal times do not divide by zero, and an end
        // key without that neighbour gets 0.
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
        // The layout must have tangent fields, which GetKey checks through family and kind. Slopes
        // of other kinds pass through with their sign turned twice, so they come out as stored;
        // lengths are left alone.
        for (int c = 0; c < (mLayout.kind == ValueKind::Float ? 1 : 3); ++c) {
            double in, out;
            Slopes(i, c, in, out);
            f[mLayout.inTan + c] = float(-in);
            f[mLayout.outTan + c] = float(out);
        }
    }

    // Kochanek-Bartels tangents of component c at key i (value per segment of its own span).
    void TcbTangents(size_t i, int c, double& in, double& out) const
    {
        const size_t n = mHeads.size();
        double t = 0, co = 0, b = 0;
        if (mLayout.tens >= 0) {
            const float* f = Floats(i) + mLayout.tens;
            t = f[0], co = f[1], b = f[2];
        }
        const double p = ComponentOf(i, c);
        // An end key borrows the difference from its other side; a lone key gets 0 for both.
        const double dPrev = i > 0 ? p - ComponentOf(i - 1, c) : (i + 1 < n ? ComponentOf(i + 1, c) - p : 0.0);
        const double dNext = i + 1 < n ? ComponentOf(i + 1, c) - p : dPrev;
        out = (1 - t) * (1 + co) * (1 + b) / 2 * dPrev + (1 - t) * (1 - co) * (1 - b) / 2 * dNext;
        in = (1 - t) * (1 - co) * (1 + b) / 2 * dPrev + (1 - t) * (1 + co) * (1 - b) / 2 * dNext;
        // Corrects for neighbouring spans of different length. Values 0, 10, 40 at times 0, 100,
        // 300 with zero tension, continuity and bias average to 20; scaling gives in = 13.3 over
        // 100 ticks and out = 26.7 over 200, the same 0.133 a tick on both sides.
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
        // Outside the keys the first or last value holds. u stays 0 there, and the code below
        // reads key i + 1 just when u is above 0, so it does not run past the last key.
        if (t <= mHeads.front().time) {
            i = 0;
        } else if (t >= mHeads.back().time) {
            i = n - 1;
        } else {
            // Finds the first key later than t and steps back one: keys at 0, 100 and 300 with t =
            // 150 give i = 1 and u = 0.25. Among keys of equal time the last is taken, so the span
            // divided by is above zero.
            auto it = std::upper_bound(mHeads.begin(), mHeads.end(), t, [](TimeValue x, const IKey& k) { return x < k.time; });
            i = size_t(it - mHeads.begin()) - 1;
            u = (double(t) - mHeads[i].time) / (double(mHeads[i + 1].time) - mHeads[i].time);
        }
        ControlValue v = ControlIdentity(mLayout.kind);
        if (mLayout.kind == ValueKind::Rotation) {
            // All key families turn by plain spherical interpolation; TCB parameters and tangent
            // kinds do not shape it.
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
            // Stays the result when the key's out kind is a step: the value holds until the next
            // key.
            double r = p0;
            if (mLayout.family == KeyFamily::Linear) {
                r = p0 + (p1 - p0) * u;
            } else if (mLayout.family == KeyFamily::TCB) {
                double in0, out0, in1, out1;
                TcbTangents(i, c, in0, out0);
                TcbTangents(i + 1, c, in1, out1);
                const double u2 = u * u, u3 = u2 * u;
                // Cubic Hermite form. TcbTangents gives value per segment, so unlike the Bezier
                // branch there is no factor of dt.
                r = (2 * u3 - 3 * u2 + 1) * p0 + (u3 - 2 * u2 + u) * out0 + (-2 * u3 + 3 * u2) * p1 + (u3 - u2) * in1;
            } else if (GetOutTanType(mHeads[i].flags) != BEZKEY_STEP) {
                double in0, out0, in1, out1;
                Slopes(i, c, in0, out0);
                Slopes(i + 1, c, in1, out1);
                const BezTangent a = KeyTangent(i, c), b = KeyTangent(i + 1, c);
                const int ko = GetOutTanType(mHeads[i].flags), ki = GetInTanType(mHeads[i + 1].flags);
                // Stored lengths count just for kinds from BEZKEY_FAST up; the others use 1/3, the
                // plain Hermite curve.
                const double l0 = ko >= BEZKEY_FAST ? std::fabs(a.outLen) : 1.0 / 3;
                const double l1 = ki >= BEZKEY_FAST ? std::fabs(b.inLen) : 1.0 / 3;
                r = ControlBezierSegment(p0, p1, dt, out0, in1, l0, l1, u * dt);
            }
            v.f[c] = float(r);
        }
        if (mLayout.kind == ValueKind::Scale) {
            // Only the three factors are interpolated; the axis is answered as 0, 0, 0, 1.
            v.f[3] = v.f[4] = v.f[5] = 0;
            v.f[6] = 1;
        }
        return v;
    }

    // Refers into the static table of KeyLayoutOf, which outlives the controller.
    const KeyLayout& mLayout;
    std::vector<IKey> mHeads;
    std::vector<float> mFloats; // mLayout.floats per key
    // Filled on demand by Absolutes, for TCB rotation controllers alone; each method that changes
    // keys clears the flag below.
    std::vector<Quat> mAbsolute;
    bool mAbsoluteValid = false;
};

// The three Bezier float controllers an XYZ controller starts with, in one allocation: each is
// handed out on its own and the three live while any of them does (an import makes three XYZ
// controllers a node).
struct FloatTrio
{
    static constexpr Class_ID kFloatId{0x2007, 0};
    explicit FloatTrio(const KeyLayout& layout)
        : x(CTRL_FLOAT_CLASS_ID, kFloatId, layout), y(CTRL_FLOAT_CLASS_ID, kFloatId, layout),
          z(CTRL_FLOAT_CLASS_ID, kFloatId, layout)
    {
    }
    KeyframeControl x, y, z;
};

// Position, Euler rotation and scale controllers built from three float controllers.
class XYZControl : public AnimControl
{
public:
    XYZControl(SClass_ID super, Class_ID id) : AnimControl(super, id)
    {
        const float initial = super == CTRL_SCALE_CLASS_ID ? 1.0f : 0.0f;
        // The result is used without a null check, so the id must stay one that KeyLayoutOf knows
        // as a float layout.
        auto trio = std::make_shared<FloatTrio>(*KeyLayoutOf(FloatTrio::kFloatId.a));
        KeyframeControl* made[3] = {&trio->x, &trio->y, &trio->z};
        // The initial values are constants, whatever the animate mode.
        for (int i = 0; i < 3; ++i) {
            made[i]->SetConstant(ControlValueOf(initial));
            // Points at one controller but shares ownership of the whole trio, so replacing one
            // axis leaves the other two valid.
            mSubs[i] = std::shared_ptr<AnimControl>(trio, made[i]);
        }
    }
    AnimControl* GetSubController(int i) const override { return i >= 0 && i < 3 ? mSubs[i].get() : nullptr; }
    bool SetSubController(int i, std::shared_ptr<AnimControl> c) override
    {
        // A refusal keeps the present controller. As null is refused too, the three slots are
        // filled from construction on, which SetValue relies on when it calls them unchecked.
        if (refuseSubControllers || i < 0 || i > 2 || !c || c->SuperClassID() != CTRL_FLOAT_CLASS_ID) return false;
        mSubs[i] = std::move(c);
        return true;
    }
    int GetRotationRep() const override { return SuperClassID() == CTRL_ROTATION_CLASS_ID ? order : 9; }
    void GetValue(TimeValue t, void* val, Interval& valid, GetSetMethod) override
    {
        valid = Interval{INT32_MIN, INT32_MAX};
        const Point3 p(GetFloat(mSubs[0].get(), t), GetFloat(mSubs[1].get(), t), GetFloat(mSubs[2].get(), t));
        switch (Kind()) {
        case ValueKind::Rotation: *static_cast<Quat*>(val) = EulerToQuat(p); break;
        case ValueKind::Scale: *static_cast<ScaleValue*>(val) = ScaleValue{p, Quat()}; break;
        default: *static_cast<Point3*>(val) = p; break;
        }
    }
    // Splits the value into three floats and lets each axis controller decide between constant and
    // key, so they follow the same animate rules as a lone float controller. A scale's axis is not
    // passed on.
    void SetValue(TimeValue t, void* val, int commit, GetSetMethod method) override
    {
        Point3 p;
        switch (Kind()) {
        case ValueKind::Rotation: p = QuatToEuler(*static_cast<Quat*>(val)); break;
        case ValueKind::Scale: p = static_cast<ScaleValue*>(val)->s; break;
        default: p = *static_cast<Point3*>(val); break;
        }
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

// The reverse of AnimControl::Kind, kept in step with it: Point3 keys fit both Point3 and position
// controllers.
bool KindFits(SClass_ID super, ValueKind kind)
{
    switch (kind) {
    case ValueKind::Float: return super == CTRL_FLOAT_CLASS_ID;
    case ValueKind::Rotation: return super == CTRL_ROTATION_CLASS_ID;
    case ValueKind::Scale: return super == CTRL_SCALE_CLASS_ID;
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
    // A linear float id such as 0x2001 asked for as a rotation gives null. Otherwise the layout's
    // kind and Kind() would disagree, and values would be written to the caller as the wrong type.
    if (!KindFits(super, layout.kind)) return nullptr;
    return std::make_shared<KeyframeControl>(super, id, layout);
}
} // namespace

std::shared_ptr<AnimControl> CreateControl(SClass_ID super, Class_ID id)
{
    // Null means a superclass that is no controller, or a known class under the wrong superclass.
    // An unknown class id is accepted and gets a controller that holds one constant.
    if (!IsControlSuper(super)) return nullptr;
    if (id.b == 0) {
        if (const KeyLayout* layout = KeyLayoutOf(id.a)) return MakeKeyframe(super, id, *layout);
        if (id.a == 0x2012) return super == CTRL_ROTATION_CLASS_ID ? std::make_shared<XYZControl>(super, id) : nullptr;
    }
    if ((id == kPositionXYZClass && super == CTRL_POSITION_CLASS_ID) ||
        (id == kScaleXYZClass && super == CTRL_SCALE_CLASS_ID))
        return std::make_shared<XYZControl>(super, id);
    // Without this line an XYZ class under the wrong superclass would fall through and become a
    // constant controller.
    if (id == kPositionXYZClass || id == kScaleXYZClass) return nullptr;
    return std::make_shared<ValueControl>(super, id);
}

// Null for a null controller and for one that offers no key interface, such as an XYZ controller.
IKeyControl* GetKeyControl(AnimControl* c)
{
    return c ? static_cast<IKeyControl*>(c->GetInterface(I_KEYCONTROL)) : nullptr;
}

float GetFloat(AnimControl* c, TimeValue t)
{
    float v = 0;
    Interval valid;
    // The kind is checked because GetValue writes through an untyped pointer: a rotation would put
    // four floats into this one. A null or non-float controller reads as 0.
    if (c && c->Kind() == ValueKind::Float) c->GetValue(t, &v, valid);
    return v;
}

Point3 GetPoint3(AnimControl* c, TimeValue t)
{
    Point3 v;
    Interval valid;
    // Position controllers pass this check too, as their kind is Point3.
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
// The stored form
const float* StoredConstant(const AnimControl* c)
{
    // The pointer leads into the controller and lasts as long as it does; ControlFloatCount tells
    // how many floats matter. Keyframe controllers answer even when they have keys, while XYZ
    // controllers give null.
    auto* leaf = dynamic_cast<const LeafControl*>(c);
    return leaf ? leaf->GetConstant().f : nullptr;
}

bool SetStoredConstant(AnimControl* c, const float* f)
{
    auto* leaf = dynamic_cast<LeafControl*>(c);
    if (!leaf) return false;
    ControlValue v;
    // f must hold as many floats as the controller's kind has; the rest of the value stays zero.
    std::copy_n(f, ControlFloatCount(c->Kind()), v.f);
    leaf->SetConstant(v);
    return true;
}

int StoredKeyFloats(const AnimControl* c)
{
    auto* k = dynamic_cast<const KeyframeControl*>(c);
    // -1 tells a controller without keys of its own from any real float count.
    return k ? k->Layout().floats : -1;
}

bool StoredKey(const AnimControl* c, int i, IKey& head, const float*& floats)
{
    auto* k = dynamic_cast<const KeyframeControl*>(c);
    if (!k || i < 0 || size_t(i) >= k->KeyCount()) return false;
    head = k->Head(size_t(i));
    // These are the floats as stored, and the pointer is good until the controller's keys next
    // change.
    floats = k->Floats(size_t(i));
    return true;
}

bool AppendStoredKey(AnimControl* c, const IKey& head, const float* f)
{
    auto* k = dynamic_cast<KeyframeControl*>(c);
    if (!k) return false;
    // f needs StoredKeyFloats(c) floats and must not point into this controller's own keys, since
    // the array may move while it is being appended to.
    k->AppendKey(head, f);
    return true;
}

int StoredXYZOrder(const AnimControl* c)
{
    auto* xyz = dynamic_cast<const XYZControl*>(c);
    return xyz ? xyz->order : -1;
}

bool SetStoredEulerOrder(AnimControl* c, int order)
{
    auto* xyz = dynamic_cast<XYZControl*>(c);
    // Position and scale XYZ controllers are refused, as an order has meaning just for rotations.
    if (!xyz || xyz->SuperClassID() != CTRL_ROTATION_CLASS_ID) return false;
    xyz->order = order;
    return true;
}
} // namespace orvhost
