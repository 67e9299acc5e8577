#pragma once
// A controller's stored form, as the scene file keeps it: its own value as floats, its key
// records as set (time and flags, then the record's floats) and an Euler controller's order.
#include "host/HostAnimControl.h"

namespace orvhost
{
// The floats of a value of kind k: 1, 3, 4 (a quaternion) or 7 (scale and its axis).
int ControlFloatCount(ValueKind k);
// The longest key record (IBezScaleKey) in floats after its time and flags.
inline constexpr int kMaxKeyFloats = 19;

// The value of a controller with one of its own (ControlFloatCount floats), or null.
const float* StoredConstant(const AnimControl* c);
// False for a controller without a value of its own.
bool SetStoredConstant(AnimControl* c, const float* f);

// The floats of a keyframe controller's key records after time and flags; -1 for others.
int StoredKeyFloats(const AnimControl* c);
// Key i as stored (computed tangents not filled in); false for no such key.
bool StoredKey(const AnimControl* c, int i, IKey& head, const float*& floats);
// Appends a key after the last, the caller having checked the order; false for a controller
// without keys.
bool AppendStoredKey(AnimControl* c, const IKey& head, const float* f);

// The Euler order of a position, Euler rotation or scale XYZ controller; -1 for others.
int StoredXYZOrder(const AnimControl* c);
// False for any but an Euler rotation controller.
bool SetStoredEulerOrder(AnimControl* c, int order);
} // namespace orvhost
