#pragma once
// The object layer's side of the object world: the calls ZObject makes, kept in one place.
namespace vyxplugins_200602_ZBaselib
{
class ZWorld;
class ZObject;

// The global world, or null before the SDK start-up.
ZWorld* ZGetObjectWorld();
void ZWorldAttach(ZWorld* world, ZObject* object);
void ZWorldDetach(ZWorld* world, ZObject* object);
} // namespace vyxplugins_200602_ZBaselib
