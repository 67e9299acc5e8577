#pragma once
// The stand-in host's animation controllers: keyframe controllers of the TCB, Bezier and linear
// kinds over float, Point3, rotation and scale values with their key interface (0x1060), and the
// position, Euler rotation and scale controllers with X, Y and Z sub-controllers.
#include "host/HostApp.h"
#include "host/HostRotation.h"

#include <cstdint>
#include <memory>

namespace orvhost
{
// Super-class ids of controllers, by the value they animate.
inline constexpr SClass_ID CTRL_FLOAT_CLASS_ID = 0x9003;
inline constexpr SClass_ID CTRL_POINT3_CLASS_ID = 0x9005;
inline constexpr SClass_ID CTRL_POSITION_CLASS_ID = 0x900B;
inline constexpr SClass_ID CTRL_ROTATION_CLASS_ID = 0x900C;
inline constexpr SClass_ID CTRL_SCALE_CLASS_ID = 0x900D;

// The key interface of keyframe controllers.
inline constexpr Interface_ID I_KEYCONTROL{0x1060, 0};

inline constexpr Class_ID kPositionXYZClass{0x118f7e02, 0xffee238a};
inline constexpr Class_ID kEulerXYZClass{0x2012, 0};
inline constexpr Class_ID kScaleXYZClass{0x118f7c01, 0xfeee238b};

enum GetSetMethod
{
    CTRL_ABSOLUTE,
    CTRL_RELATIVE,
};

struct ScaleValue
{
    Point3 s{1, 1, 1};
    Quat q;
};

// Component c (0-2) of a key value: the value itself, a point's coordinate or a scale factor.
inline float ValueComponent(float v, int)
{
    return v;
}
inline float ValueComponent(const Point3& p, int c)
{
    return p[c];
}
inline float ValueComponent(const ScaleValue& s, int c)
{
    return s.s[c];
}
inline void SetValueComponent(float& v, int, float x)
{
    v = x;
}
inline void SetValueComponent(Point3& p, int c, float x)
{
    (c == 0 ? p.x : c == 1 ? p.y : p.z) = x;
}
inline void SetValueComponent(ScaleValue& s, int c, float x)
{
    SetValueComponent(s.s, c, x);
}

// Key records: time and flags first, the fields in the order the plug-in reads them.
struct IKey
{
    TimeValue time = 0;
    uint32_t flags = 0;
};
struct ITCBKey : IKey
{
    float tens = 0, cont = 0, bias = 0, easeIn = 0, easeOut = 0;
};
struct ITCBFloatKey : ITCBKey
{
    float val = 0;
};
struct ITCBPoint3Key : ITCBKey
{
    Point3 val;
};
struct ITCBRotKey : ITCBKey
{
    AngAxis val; // relative to the previous key
};
struct ITCBScaleKey : ITCBKey
{
    ScaleValue val;
};
struct IBezFloatKey : IKey
{
    float intan = 0, outtan = 0, val = 0, inLength = 0, outLength = 0;
};
struct IBezPoint3Key : IKey
{
    Point3 intan, outtan, val, inLength, outLength;
};
struct IBezQuatKey : IKey
{
    Quat val;
};
struct IBezScaleKey : IKey
{
    Point3 intan, outtan;
    ScaleValue val;
    Point3 inLength, outLength;
};
struct ILinFloatKey : IKey
{
    float val = 0;
};
struct ILinPoint3Key : IKey
{
    Point3 val;
};
struct ILinRotKey : IKey
{
    Quat val;
};
struct ILinScaleKey : IKey
{
    ScaleValue val;
};

// Bezier key flags: the in-tangent kind in bits 7-9, the out-tangent kind in bits 10-12.
enum BezTangentKind
{
    BEZKEY_SMOOTH = 0,
    BEZKEY_LINEAR = 1,
    BEZKEY_STEP = 2,
    BEZKEY_FAST = 3,
    BEZKEY_SLOW = 4,
    BEZKEY_USER = 5,
    BEZKEY_FLAT = 6,
};
inline int GetInTanType(uint32_t flags)
{
    return int((flags >> 7) & 7);
}
inline int GetOutTanType(uint32_t flags)
{
    return int((flags >> 10) & 7);
}
inline uint32_t SetTanTypes(uint32_t flags, int in, int out)
{
    return (flags & ~0x1f80u) | (uint32_t(in & 7) << 7) | (uint32_t(out & 7) << 10);
}

class IKeyControl
{
public:
    virtual ~IKeyControl() = default;
    virtual int GetNumKeys() = 0;
    // Keys past the count are dropped, new ones zeroed at time 0.
    virtual void SetNumKeys(int n) = 0;
    // The key record of the controller's own type; an index out of range leaves it alone.
    virtual void GetKey(int i, IKey* key) = 0;
    virtual void SetKey(int i, IKey* key) = 0;
};

// The value kinds a controller animates; GetValue and SetValue take a float, a Point3, a Quat
// or a ScaleValue.
enum class ValueKind
{
    Float,
    Point3,
    Rotation,
    Scale,
};

class AnimControl : public InterfaceServer
{
public:
    AnimControl(SClass_ID super, Class_ID id) : mSuper(super), mClassId(id) {}
    SClass_ID SuperClassID() const { return mSuper; }
    Class_ID ClassID() const { return mClassId; }
    ValueKind Kind() const;
    virtual void GetValue(TimeValue t, void* val, Interval& valid, GetSetMethod method = CTRL_ABSOLUTE) = 0;
    // Keyless: the value itself; keyed: a key at t while the host animates, else the key at t
    // when there is one (otherwise nothing).
    virtual void SetValue(TimeValue t, void* val, int commit = 1, GetSetMethod method = CTRL_ABSOLUTE) = 0;
    // X, Y, Z sub-controllers (position, Euler and scale XYZ controllers only).
    virtual AnimControl* GetSubController(int) const { return nullptr; }
    virtual bool SetSubController(int, std::shared_ptr<AnimControl>) { return false; }
    // The rotation representation the local-components query reports: the Euler order (0-5)
    // for an Euler controller, 9 (quaternion) for other rotation controllers.
    virtual int GetRotationRep() const { return 9; }
    // True: every SetSubController and SetXXXController call taking this as parent refuses.
    bool refuseSubControllers = false;

private:
    SClass_ID mSuper;
    Class_ID mClassId;
};

// A controller of a known class id (keyframe, XYZ); any other makes a keyless controller that
// answers no key interface. Null for a super-class that is no controller's.
std::shared_ptr<AnimControl> CreateControl(SClass_ID super, Class_ID id);
// The key interface of a controller, or null.
IKeyControl* GetKeyControl(AnimControl* c);

// Convenience values.
float GetFloat(AnimControl* c, TimeValue t);
Point3 GetPoint3(AnimControl* c, TimeValue t);
Quat GetRotation(AnimControl* c, TimeValue t);
ScaleValue GetScale(AnimControl* c, TimeValue t);
} // namespace orvhost
